# barecode: C comments removed from standard input, quotes kept.

cases_barecode()
{
    stdincases barecode status=0 noerr=1
    local f
    for f in c-good c-open-comment c-open-quote c-slash-end c-backslash-end c-stars c-deepcomments; do
        feed barecode "$f" "$IN/$f" status=0 noerr=1
    done

    # Text without a slash or a quote goes through unchanged, however long or strange.
    for f in high text nofinal manylines bigtext longline bigword bigword-nofinal; do
        feed barecode "$f copied unchanged" "$IN/$f" status=0 same="$IN/$f"
    done
}
