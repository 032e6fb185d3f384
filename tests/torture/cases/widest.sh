# widest: the longest line of standard input, shown whole however long.

feed_widest()
{
    local label=$1 file=$2
    shift 2
    t widest "$label" in="$file" "$@" --
}

cases_widest()
{
    battery widest
    streams widest
    oddargs widest
    feed_widest "stdin closed" closed status=255 err="widest: empty input"
    feed_widest "stdin is a directory" "$IN" status=255
    feed_widest "empty input" "$IN/empty" status=255 err="widest: empty input"
    feed_widest "empty lines only" "$IN/newlines" status=255 err="widest: empty input"

    local d=$W/exp/widest
    mkdir -p "$d"
    perl -e '$_ = <STDIN>; chomp; printf "longest line is %d characters long:\n%s\n", length, $_' \
        <"$IN/longline" >"$d/longline.out"
    feed_widest "a line of several megabytes" "$IN/longline" status=0 same="$d/longline.out"
    perl -e 'print "longest line is 1048576 characters long:\n", "Z" x 1048576' >"$d/nofinal.out"
    feed_widest "a megabyte line without a line end" "$IN/bigword-nofinal" status=0 same="$d/nofinal.out"
}
