# lexease: a document named on the command line, personal words from the file $PERSFILE names.

feed_lexease()
{
    local label=$1 file=$2
    shift 2
    t lexease "$label" env=PERSFILE="$SHARE/personal.txt" "$@" -- "$file"
}

cases_lexease()
{
    filecases lexease
    local f=$IN/text

    # The personal-word file: missing, a directory, binary, empty, enormous, one huge word.
    local p
    for p in "" "$W/no such file" "$IN" "$LONGNAME"; do
        t lexease "PERSFILE='${p:0:40}'" env=PERSFILE="$p" status=0 -- "$f"
    done
    for p in random random2 nul high cr ctrlz allbytes controls bigword bigword-nofinal longline empty newlines; do
        t lexease "PERSFILE is $p" env=PERSFILE="$IN/$p" -- "$IN/bigtext"
    done
    t lexease "PERSFILE is /dev/null" env=PERSFILE=/dev/null status=0 -- "$f"
    perl -e 'print map { "w$_\n" } 1..5000' >"$W/pers-many"
    t lexease "PERSFILE of 5000 words: table full" env=PERSFILE="$W/pers-many" status=255 \
        err="lexease: hash table full" -- "$f"
    t lexease "PERSFILE is the document itself" env=PERSFILE="$IN/text" status=0 -- "$IN/text"
}

replay_lexease()
{
    local target=$1 file=$2
    if [ "$target" = lexease-pers ]; then
        t lexease "$target:$(basename "$file")" env=PERSFILE="$file" -- "$SHARE/sample.txt"
    else
        t lexease "$target:$(basename "$file")" env=PERSFILE="$SHARE/personal.txt" -- "$file"
    fi
}
