# splice: include lines replaced by the files they name, from a named file or standard input;
# deep and self-referencing includes end in good order with what was written kept.

feed_splice()
{
    local label=$1 file=$2
    shift 2
    t splice "$label" "$@" -- "$file"
}

cases_splice()
{
    filecases splice
    t splice "stdin closed" in=closed status=0 --
    t splice "stdin is a directory" in="$IN" --
    local f
    for f in c-good c-open-comment c-stars nul high; do
        t splice "$f on standard input" in="$IN/$f" --
    done

    local d=$W/exp/splice
    mkdir -p "$d/chain"
    # Includes by absolute names far deeper than the files that may be open at once: file i
    # says "level i", includes file i+1, says "end i". The run ends in good order after the
    # twentieth level, with what it wrote before.
    local i
    for i in $(seq 0 30); do
        printf 'level %d\n#include "%s"\nend %d\n' "$i" "$d/chain/f$((i + 1))" "$i" >"$d/chain/f$i"
    done
    for i in $(seq 0 19); do echo "level $i"; done >"$d/deep.out"
    feed splice "includes 30 deep" "$d/chain/f0" status=255 prefix="$d/deep.out"
    t splice "includes 30 deep, on standard input" in="$d/chain/f0" status=255 prefix="$d/deep.out" --
    # A file that includes itself by its absolute name.
    printf 'x\n#include "%s"\ny\n' "$d/self" >"$d/self"
    feed splice "a file that includes itself" "$d/self" status=255
    t splice "a file that includes itself, on standard input" in="$d/self" status=255 --

    # Awkward names on include lines.
    local name
    for name in "$IN" "" "$LONGNAME" "$IN/random" "$IN/nul" /dev/null "$(longpath)" "$IN/bigword-nofinal" "$IN/longline"; do
        printf 'top\n#include "%s"\nend\n' "$name" >"$d/name"
        feed splice "include of '${name:0:40}'" "$d/name"
    done

    # An include line after a megabyte of blanks.
    perl -e 'print " " x 1048576, "#include \"/dev/null\"\n"' >"$d/farinclude"
    feed splice "include line after a megabyte of blanks" "$d/farinclude"
}
