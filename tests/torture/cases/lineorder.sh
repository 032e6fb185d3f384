# lineorder: sorts the lines of standard input without regard to case, each distinct line
# once; millions of lines in order, in reverse order and repeated.

cases_lineorder()
{
    stdincases lineorder status=0 noerr=1

    local d=$W/exp/lineorder
    mkdir -p "$d"
    perl -e 'printf "record %07d\n", $_ for 1..2000000' >"$d/sorted"
    perl -e 'printf "RECORD %07d\n", 2000001 - $_ for 1..2000000' >"$d/reversed"
    perl -e 'printf "RECORD %07d\n", $_ for 1..2000000' >"$d/reversed.out"
    feed lineorder "two million lines in order" "$d/sorted" status=0 same="$d/sorted" limit=90
    feed lineorder "two million lines in reverse order" "$d/reversed" status=0 same="$d/reversed.out" limit=90
    perl -e 'print "Line Again\nline again\n" x 1000000' >"$d/same"
    printf 'Line Again\n' >"$d/same.out"
    feed lineorder "one line two million times" "$d/same" status=0 same="$d/same.out" limit=60
}
