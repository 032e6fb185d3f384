# colcut: columns cut off the left or right of every line of standard input, in each of the
# four modes.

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
    stdincases colcut status=0 noerr=1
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
