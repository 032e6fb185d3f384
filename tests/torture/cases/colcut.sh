# colcut: columns cut off the left or right of every line of standard input; column numbers
# far beyond every integer range.

feed_colcut()
{
    local label=$1 file=$2 mode
    shift 2
    for mode in ll lr rl rr; do
        VARIANT=$mode t colcut "$label, $mode 5" in="$file" "$@" -- "$mode" 5
    done
}

cases_colcut()
{
    battery colcut
    streams colcut
    oddargs colcut
    feed_colcut "stdin closed" closed status=0 noerr=1
    t colcut "stdin is a directory" in="$IN" -- ll 3
    t colcut "no arguments" status=0 --
    t colcut "one argument" status=0 -- ll
    t colcut "bad option word" status=255 err="colcut: valid options are ll lr rl rr" -- lx 3

    # Column numbers out of every range act as the nearest end: a column beyond every line
    # keeps the whole line (ll, rr) or none of it (lr, rl); a column of 0 or below the other
    # way round. Every input line gives one output line.
    local d=$W/exp/colcut
    mkdir -p "$d"
    perl -pe 's/.*//' <"$IN/text" >"$d/emptylines"
    local n
    for n in 200 32767 32768 65536 2147483647 2147483648 4294967296 9223372036854775807 \
        9223372036854775808 99999999999999999999999 +99999999999999999999 "  1000000"; do
        t colcut "ll $n" in="$IN/text" status=0 same="$IN/text" -- ll "$n"
        t colcut "rr $n" in="$IN/text" status=0 same="$IN/text" -- rr "$n"
        t colcut "lr $n" in="$IN/text" status=0 same="$d/emptylines" -- lr "$n"
        t colcut "rl $n" in="$IN/text" status=0 same="$d/emptylines" -- rl "$n"
    done
    for n in 0 -1 -32768 -32769 -65536 -2147483648 -2147483649 -9223372036854775808 \
        -9223372036854775809 -99999999999999999999999 x "" " " - + 0x10; do
        t colcut "ll '$n'" in="$IN/text" status=0 same="$d/emptylines" -- ll "$n"
        t colcut "rr '$n'" in="$IN/text" status=0 same="$d/emptylines" -- rr "$n"
        t colcut "lr '$n'" in="$IN/text" status=0 same="$IN/text" -- lr "$n"
        t colcut "rl '$n'" in="$IN/text" status=0 same="$IN/text" -- rl "$n"
    done

    # A line of megabytes is cut as one line.
    perl -ne 'chomp; print substr($_, 0, 1000000), "\n"' <"$IN/longline" >"$d/ll"
    perl -ne 'chomp; print substr($_, 1000000), "\n"' <"$IN/longline" >"$d/lr"
    perl -ne 'chomp; print substr($_, -1000000), "\n"' <"$IN/longline" >"$d/rr"
    perl -ne 'chomp; print substr($_, 0, length($_) - 1000000), "\n"' <"$IN/longline" >"$d/rl"
    for n in ll lr rl rr; do
        t colcut "line of megabytes, $n 1000000" in="$IN/longline" status=0 same="$d/$n" -- "$n" 1000000
    done
    perl -e 'print "Z" x 1048576, "\n"' >"$d/nofinal"
    t colcut "megabyte line without a line end, ll huge" in="$IN/bigword-nofinal" status=0 \
        same="$d/nofinal" -- ll 99999999999
}

# The first line of a fuzzer's input holds the arguments, the rest is the input.
replay_colcut()
{
    local file=$2 line
    line=$(head -n 1 "$file" | tr -d '\0')
    tail -n +2 "$file" >"$W/replay.colcut.$RUNS"
    local -a args
    read -r -a args <<<"$line"
    t colcut "$1:$(basename "$file")" in="$W/replay.colcut.$RUNS" -- "${args[@]}"
}
