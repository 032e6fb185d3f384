# barecode: C comments removed from standard input, quotes kept.

feed_barecode()
{
    local label=$1 file=$2
    shift 2
    t barecode "$label" in="$file" "$@" --
}

cases_barecode()
{
    battery barecode
    streams barecode
    oddargs barecode
    feed_barecode "stdin closed" closed status=0 noerr=1
    feed_barecode "stdin is a directory" "$IN"
    local f
    for f in c-good c-open-comment c-open-quote c-slash-end c-backslash-end c-stars c-deepcomments; do
        feed_barecode "$f" "$IN/$f" status=0 noerr=1
    done

    # Text without a slash or a quote goes through unchanged, however long or strange.
    for f in high text nofinal manylines bigtext longline bigword bigword-nofinal; do
        feed_barecode "$f copied unchanged" "$IN/$f" status=0 same="$IN/$f"
    done
    local d=$W/exp/barecode
    mkdir -p "$d"
    printf 'int x;\n' >"$d/open-comment.out"
    feed_barecode "comment open at the end" "$IN/c-open-comment" status=0 same="$d/open-comment.out"
    feed_barecode "quote open at the end" "$IN/c-open-quote" status=0 same="$IN/c-open-quote"
    feed_barecode "slash at the end" "$IN/c-slash-end" status=0 same="$IN/c-slash-end"
    feed_barecode "backslash in quotes at the end" "$IN/c-backslash-end" status=0 same="$IN/c-backslash-end"
    printf '\n' >"$d/deep.out"
    feed_barecode "comment of 200 KB of slashes and stars" "$IN/c-deepcomments" status=0 same="$d/deep.out"
    perl -e 'print "/* ", "x" x 3000000, " */kept\n"' >"$d/bigcomment"
    printf 'kept\n' >"$d/bigcomment.out"
    feed_barecode "comment of 3 MB" "$d/bigcomment" status=0 same="$d/bigcomment.out"
}
