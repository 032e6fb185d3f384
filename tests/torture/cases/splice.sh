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
    battery splice
    streams splice
    fileargs splice
    oddargs splice
    t splice "stdin closed" in=closed status=0 --
    t splice "stdin is a directory" in="$IN" --
    local f
    for f in c-good c-open-comment c-stars nul high; do
        t splice "$f on standard input" in="$IN/$f" --
    done

    local d=$W/exp/splice
    mkdir -p "$d/chain"
    # A chain of includes: file i says "level i", includes file i+1, says "end i". Twenty files
    # open at once work; twenty-one end with the can't-open message and what came before it.
    local i
    for i in $(seq 0 30); do
        printf 'level %d\n#include "%s"\nend %d\n' "$i" "$d/chain/f$((i + 1))" "$i" >"$d/chain/f$i"
    done
    chain() { # top depth: the top file of a chain whose last file is number depth-1
        local top=$1 n=$2 j
        for j in $(seq 0 $((n - 2))); do
            printf 'level %d\n#include "%s"\nend %d\n' "$j" "$d/$top.$((j + 1))" "$j" >"$d/$top.$j"
        done
        printf 'bottom\n' >"$d/$top.$((n - 1))"
    }
    chain deep20 20
    { for i in $(seq 0 18); do echo "level $i"; done; echo bottom; for i in $(seq 18 -1 0); do echo "end $i"; done; } >"$d/deep20.out"
    feed_splice "20 files open at once" "$d/deep20.0" status=0 same="$d/deep20.out"
    t splice "20 files open at once, top on standard input" in="$d/deep20.0" status=0 same="$d/deep20.out" --
    chain deep21 21
    for i in $(seq 0 19); do echo "level $i"; done >"$d/deep21.out"
    feed_splice "21 files open at once" "$d/deep21.0" status=255 same="$d/deep21.out" \
        err="splice: can't open $d/deep21.20"
    feed_splice "includes 30 deep" "$d/chain/f0" status=255 prefix="$d/deep21.out"

    # A file that includes itself, directly and through another.
    printf 'x\n#include "%s"\ny\n' "$d/self" >"$d/self"
    for i in $(seq 1 20); do echo x; done >"$d/self.out"
    feed_splice "a file that includes itself" "$d/self" status=255 same="$d/self.out" \
        err="splice: can't open $d/self"
    printf 'a\n  #include "%s"\n' "$d/mutual.b" >"$d/mutual.a"
    printf 'b\n\t#include <%s>\n' "$d/mutual.a" >"$d/mutual.b"
    feed_splice "two files that include each other" "$d/mutual.a" status=255 \
        err="splice: can't open $d/mutual."
    t splice "a file that includes itself, on standard input" in="$d/self" status=255 --

    # What was written before a failed include stays written.
    { cat "$IN/bigtext"; printf '#include "%s"\nafter\n' "$W/missing.h"; } >"$d/late"
    feed_splice "missing include after 1.6 MB" "$d/late" status=255 same="$IN/bigtext" \
        err="splice: can't open $W/missing.h"

    # Awkward names on include lines.
    local name
    for name in "$IN" "" "$LONGNAME" "$IN/random" "$IN/nul" /dev/null "$(longpath)" "$IN/bigword-nofinal" "$IN/longline"; do
        printf 'top\n#include "%s"\nend\n' "$name" >"$d/name"
        feed_splice "include of '${name:0:40}'" "$d/name"
    done
    printf '#include\n' >"$d/bare"
    feed_splice "include line without a name" "$d/bare" status=255 err="splice: can't open"
    printf '#include ""\n#include "x\n#include x\n' >"$d/short"
    feed_splice "include names too short" "$d/short" status=255

    # A "#include" in the middle of a line of megabytes is no include line.
    perl -e 'print "a" x 1048576, " #include \"missing\"\n", "#includes are fine\n"' >"$d/midline"
    feed_splice "include word in a long line" "$d/midline" status=0 same="$d/midline"
    perl -e 'print " " x 1048576, "#include \"/dev/null\"\n"' >"$d/farinclude"
    feed_splice "include line after a megabyte of blanks" "$d/farinclude"
}
