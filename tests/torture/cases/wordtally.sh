# wordtally: counts the words of the file named on the command line.

feed_wordtally()
{
    local label=$1 file=$2
    shift 2
    t wordtally "$label" "$@" -- "$file"
}

cases_wordtally()
{
    filecases wordtally

    # More distinct words than the table holds: the report so far, then a message and 255.
    local d=$W/exp/wordtally
    mkdir -p "$d"
    perl -e 'for $i (1..3000) { $w = ""; $n = $i; while ($n) { $w .= chr(97 + $n % 26); $n = int($n / 26) } print "$w\n" }' >"$d/many"
    feed wordtally "table full" "$d/many" status=255 check='[ -s .stdout ]'
    perl -e 'print "word " x 100000, "\n"' >"$d/repeat"
    feed wordtally "one word 100000 times" "$d/repeat" status=0 check='grep -q 100000 .stdout'
}
