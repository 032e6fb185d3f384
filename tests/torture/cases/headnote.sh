# headnote: the documentation comments of a C source, from a named file or standard input.

feed_headnote()
{
    local label=$1 file=$2
    shift 2
    VARIANT=user t headnote "$label" "$@" -- "$file"
    VARIANT=p t headnote "$label, -p" "$@" -- -p "$file"
}

cases_headnote()
{
    # Comments to copy: the good C source, and one of 1.6 MB made of the big text.
    local d=$W/exp/headnote
    mkdir -p "$d"
    { echo "/* manual page"; sed 's/^/ * /' "$IN/bigtext"; echo " */"; echo "int x;"; } >"$d/bigc"
    filecases headnote "$IN/c-good" "$d/bigc"
    local f
    for f in c-good c-open-comment c-open-quote c-slash-end c-backslash-end c-stars c-deepcomments; do
        feed headnote "$f" "$IN/$f" status=0
        t headnote "$f on standard input" in="$IN/$f" status=0 --
    done
    t headnote "stdin closed" in=closed status=0 --
    t headnote "stdin is a directory" in="$IN" --

    # A preface comment of megabytes is copied whole.
    perl -e 'print "/* ", "x" x 2000000, "\n", " * second\n", "y" x 1000000, " */\n", "int main;\n"' >"$d/big"
    feed headnote "comment lines of megabytes" "$d/big" status=0
}

# An input that begins with an odd byte was fuzzed with -p.
replay_headnote()
{
    local file=$2
    if [ "$(head -c 1 "$file" | od -An -tu1 | tr -d ' ')" != "" ] && [ $(( $(head -c 1 "$file" | od -An -tu1) % 2 )) -eq 1 ]; then
        t headnote "$1:$(basename "$file")" -- -p "$file"
    else
        t headnote "$1:$(basename "$file")" -- "$file"
    fi
}
