# lineorder: sorts the lines of standard input without regard to case, each distinct line
# once; millions of lines in order, in reverse order and repeated.

feed_lineorder()
{
    local label=$1 file=$2
    shift 2
    t lineorder "$label" in="$file" "$@" --
}

cases_lineorder()
{
    battery lineorder
    streams lineorder
    oddargs lineorder
    feed_lineorder "stdin closed" closed status=0 noerr=1
    feed_lineorder "stdin is a directory" "$IN"

    local d=$W/exp/lineorder
    mkdir -p "$d"
    perl -e 'printf "record %07d\n", $_ for 1..2000000' >"$d/sorted"
    perl -e 'printf "RECORD %07d\n", 2000001 - $_ for 1..2000000' >"$d/reversed"
    perl -e 'printf "RECORD %07d\n", $_ for 1..2000000' >"$d/reversed.out"
    feed_lineorder "two million lines in order" "$d/sorted" status=0 same="$d/sorted" limit=90
    feed_lineorder "two million lines in reverse order" "$d/reversed" status=0 same="$d/reversed.out" limit=90
    perl -e 'print "Line Again\nline again\n" x 1000000' >"$d/same"
    printf 'Line Again\n' >"$d/same.out"
    feed_lineorder "one line two million times" "$d/same" status=0 same="$d/same.out" limit=60
    # Long lines are sorted whole.
    perl -e 'print "b" x 2000000, "\n", "a" x 3000000, "\n", "b" x 2000000, "\n"' >"$d/long"
    perl -e 'print "a" x 3000000, "\n", "b" x 2000000, "\n"' >"$d/long.out"
    feed_lineorder "lines of megabytes" "$d/long" status=0 same="$d/long.out"
}
