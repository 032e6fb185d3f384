# wordtree: counts the words of standard input; millions of words already in order, and in
# reverse order, must not make it slow or deep.

cases_wordtree()
{
    stdincases wordtree status=0 noerr=1

    # A million distinct words in order and in reverse: the same listing, each counted once.
    local d=$W/exp/wordtree
    mkdir -p "$d"
    perl -e 'printf "w%07d\n", $_ for 1..1000000' >"$d/sorted"
    perl -e 'printf "w%07d\n", 1000001 - $_ for 1..1000000' >"$d/reversed"
    perl -e 'printf "   1 w%07d\n", $_ for 1..1000000' >"$d/sorted.out"
    feed wordtree "a million words in order" "$d/sorted" status=0 same="$d/sorted.out" limit=90
    feed wordtree "a million words in reverse order" "$d/reversed" status=0 same="$d/sorted.out" limit=90
    perl -e 'print "Same same\n" x 500000' >"$d/same"
    printf '500000 Same\n500000 same\n' >"$d/same.out"
    feed wordtree "one word a million times" "$d/same" status=0 same="$d/same.out" limit=60
}
