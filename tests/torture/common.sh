# Batteries of cases that every program gets, each run through feed.

# feed PROG LABEL FILE [setting...]: runs the program once on FILE the way a user gives it,
# with the settings of t added. A program that takes its input otherwise than on standard
# input (a file argument, the document of a dialogue, several modes) has its own
# feed_PROG LABEL FILE [setting...] in its case file; the others read FILE as standard input.
feed()
{
    local prog=$1
    shift
    if declare -F "feed_$prog" >/dev/null; then
        "feed_$prog" "$@"
        return
    fi
    local label=$1 file=$2
    shift 2
    t "$prog" "$label" in="$file" "$@" --
}

# stdincases PROG [setting...]: the batteries of a program that reads standard input, and
# two runs of its own: standard input closed (the settings say what that run must show) and
# standard input a directory.
stdincases()
{
    local prog=$1
    shift
    battery "$prog"
    streams "$prog"
    oddargs "$prog"
    feed "$prog" "stdin closed" closed "$@"
    feed "$prog" "stdin is a directory" "$IN"
}

# filecases PROG [GOOD [BIG]]: the batteries of a program that reads a named file, GOOD and
# BIG the good inputs of its streams (a small and a big text unless given).
filecases()
{
    local prog=$1
    battery "$prog"
    streams "$prog" "${2:-$IN/text}" "${3:-$IN/bigtext}"
    fileargs "$prog" "${2:-$IN/text}"
    oddargs "$prog"
}

# The awkward contents: random bytes, NUL bytes, bytes 128 to 255, lone carriage returns, a
# Ctrl-Z in the middle, no final line end, empty input, control characters, a line of several
# megabytes, a word of a megabyte, many lines.
CONTENTS=(random random2 nul high cr ctrlz nofinal empty newlines allbytes controls longline
    bigword bigword-nofinal manylines text bigtext)

battery()
{
    local prog=$1 f
    for f in "${CONTENTS[@]}"; do
        feed "$prog" "$f" "$IN/$f"
    done
}

# Standard output to /dev/full, closed, and cut short by a reader that takes one line; the
# good runs first, to compare with. The good inputs are a small and a big text unless given.
streams()
{
    local prog=$1 small=${2:-$IN/text} big=${3:-$IN/bigtext}
    local exp=$W/exp/$prog
    mkdir -p "$exp"
    feed "$prog" "good text" "$small" status=0 save="$exp/text"
    feed "$prog" "good big text" "$big" status=0 save="$exp/bigtext"
    feed "$prog" "stdout /dev/full" "$small" out=full status=255 err="write error"
    feed "$prog" "stdout closed" "$small" out=closed status=255 err="write error"
    feed "$prog" "big text, stdout /dev/full" "$big" out=full status=255 err="write error"
    feed "$prog" "big text | head -1" "$big" out=head headof="$exp/bigtext"
}

# File arguments that cannot be read: missing, a directory, no permission, a name of a
# thousand characters (one component, which no file system holds), and a path of a thousand
# characters that does exist, which must work like any other.
LONGNAME=$(printf 'n%.0s' {1..1000})
longpath()
{
    local content=${1:-$IN/text}
    # One per program run (they run at once), so that none sees another's half-made path.
    local d=$W/long/$BASHPID.$(basename "$content") i
    if [ ! -d "$d" ]; then
        mkdir -p "$d"
        local p=$d
        while [ ${#p} -lt 900 ]; do
            p=$p/$(printf 'd%.0s' {1..99})
        done
        mkdir -p "$p"
        local f=$p/$(printf 'f%.0s' $(seq 1 $((1000 - ${#p} - 1))))
        cp "$content" "$f"
        echo "$f" >"$d/.name"
    fi
    cat "$d/.name"
}

fileargs()
{
    local prog=$1 good=${2:-$IN/text}
    feed "$prog" "missing file" "$W/no such file" status=255
    feed "$prog" "directory" "$IN" status=255
    feed "$prog" "name of 1000 characters" "$LONGNAME" status=255
    feed "$prog" "empty name" "" status=255
    feed "$prog" "path of 1000 characters" "$(longpath "$good")" status=0
    feed "$prog" "/dev/null" /dev/null
    cp "$good" "$W/locked.$prog"
    chmod 000 "$W/locked.$prog"
    if [ "$CANLOCK" = 1 ]; then
        feed "$prog" "unreadable file" "$W/locked.$prog" status=255
    elif [ "$CANNOBODY" = 1 ]; then
        # Root reads every file: the case runs as the user nobody instead.
        feed "$prog" "unreadable file, as nobody" "$W/locked.$prog" status=255 nobody=1
    else
        note "note $prog: running as root without a way to run as another user: unreadable-file case skipped"
    fi
}

# Replays the fuzzers' regression inputs through the real program: the inputs of the text
# input layer's target through every program, those of a program's own targets
# (fuzz/corpus/PROG and PROG-*/) through that program (replay_PROG TARGET FILE when it has
# one, feed else), and those of the option groups' target (arguments separated by NUL
# bytes) as command lines.
replay()
{
    local prog=$1 d f
    [ -d "$CORPUS" ] || return 0
    for d in "$CORPUS"/textin "$CORPUS"/"$prog" "$CORPUS"/"$prog"-*; do
        [ -d "$d" ] || continue
        for f in "$d"/*; do
            [ -f "$f" ] || continue
            if [ "$(basename "$d")" != textin ] && declare -F "replay_$prog" >/dev/null; then
                "replay_$prog" "$(basename "$d")" "$f"
            else
                feed "$prog" "$(basename "$d"):$(basename "$f")" "$f"
            fi
        done
    done
    if [ -d "$CORPUS/options" ]; then
        for f in "$CORPUS"/options/*; do
            [ -f "$f" ] || continue
            local -a args=()
            mapfile -d '' args <"$f"
            t "$prog" "options:$(basename "$f")" -- "${args[@]}"
        done
    fi
}

# Arguments every program must take in its stride: option characters of every kind, an empty
# argument, a lone "-", bytes above 127, an argument of 100 KB.
oddargs()
{
    local prog=$1 a
    for a in -v -V -? -x -vx -xv -- - "" -$'\xff' $'\x80' "-p" "-f" "-w"; do
        t "$prog" "argument '$a'" in="$IN/text" -- "$a"
    done
    t "$prog" "argument of 100 KB" in="$IN/text" -- "$(printf 'a%.0s' {1..100000})"
    t "$prog" "1000 arguments" in="$IN/text" -- $(seq 1 1000)
}
