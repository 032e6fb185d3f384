# starbar: a dialogue on standard input (a count, then a label and a value per entry) draws a
# chart to standard output and to the file named on the command line.

feed_starbar()
{
    local label=$1 file=$2
    shift 2
    t starbar "$label" in="$file" "$@" -- chart
}

# A chart run whose answers end in good order: status 0, every bar from 0 to 50 stars, and
# the file holding exactly the chart that ends standard output.
CHARTOK='[ -f chart ] && ! grep -q "\*\{51\}" chart && n=$(stat -c %s chart) && [ "$n" -gt 0 ] && tail -c "$n" .stdout | cmp -s - chart'

chartrun()
{
    local label=$1
    shift
    local a=$W/ans/starbar.$RUNS
    mkdir -p "$W/ans"
    printf '%s\n' "$@" >"$a"
    t starbar "$label" in="$a" status=0 check="$CHARTOK" -- chart
}

cases_starbar()
{
    mkdir -p "$W/ans"
    battery starbar
    oddargs starbar
    local d=$W/exp/starbar i
    mkdir -p "$d"

    # The good dialogue, and its output to compare the others with.
    local -a ans=(3 alpha 10 beta 5 gamma -2)
    printf '%s\n' "${ans[@]}" >"$d/good"
    t starbar "good dialogue" in="$d/good" status=0 noerr=1 save="$d/good.stdout" check="$CHARTOK" -- chart
    # Cut short after every single answer: status 255, the output file there and empty, the
    # questions so far as in the good run.
    for i in $(seq 0 $((${#ans[@]} - 1))); do
        if [ "$i" -eq 0 ]; then : >"$d/cut.$i"; else printf '%s\n' "${ans[@]:0:i}" >"$d/cut.$i"; fi
        t starbar "dialogue cut after $i answers" in="$d/cut.$i" status=255 \
            prefix="$d/good.stdout" check='[ -f chart ] && [ ! -s chart ]' -- chart
        { cat "$d/cut.$i"; printf '%s' "${ans[i]}"; } >"$d/cut.$i.partial"
        t starbar "dialogue cut inside answer $((i + 1))" in="$d/cut.$i.partial" \
            prefix="$d/good.stdout" -- chart
    done

    # Counts that are not whole numbers.
    local n
    for n in 1.5 1e3 0x10 "2 3" +3; do
        printf '%s\n' "$n" "${ans[@]}" >"$W/ans/count"
        t starbar "count '$n'" in="$W/ans/count" -- chart
    done
    # Values out of every range, alone and beside others.
    local v
    for v in 0 -0 1e308 -1e308 1e400 -1e400 1.7976931348623157e308 4.9e-324 1e-320 1e-300 \
        nan -nan inf -inf infinity 0x1p1023 1e-5 99999999999999999999; do
        chartrun "one value '$v'" 1 one "$v"
        chartrun "value '$v' beside 10 and 1e-320" 3 a "$v" b 10 c 1e-320
    done
    chartrun "a value that is no number, then 5" 1 one abc 5
    chartrun "all values negative" 3 a -1 b -2 c -1e308
    chartrun "all values zero" 2 a 0 b 0
    # Fifty entries, and labels of every kind.
    local -a many=(50)
    for i in $(seq 1 50); do many+=("label$i" "$i.5"); done
    chartrun "fifty entries" "${many[@]}"
    chartrun "labels empty and long" 3 "" 1 "$(printf 'L%.0s' {1..1000})" 2 "exactly10c" 3
    perl -e 'print "2\n", "x" x 1048576, "\n7\nlab\n3\n"' >"$d/biglabel"
    t starbar "label line of a megabyte" in="$d/biglabel" -- chart
    printf '2\n\0\0\0\n1\nab\0cd\n2\n' >"$d/nullabel"
    t starbar "labels with NUL bytes" in="$d/nullabel" status=0 check="$CHARTOK" -- chart

    # The output file: full, a directory, a name of 1000 characters, a long path.
    t starbar "chart to /dev/full" in="$d/good" status=255 err="write error" -- /dev/full
    t starbar "chart to a directory" in="$d/good" status=255 err="starbar: Can't open output file" -- "$IN"
    t starbar "chart name of 1000 characters" in="$d/good" status=255 err="starbar: Can't open output file" -- "$LONGNAME"
    t starbar "chart in a missing directory" in="$d/good" status=255 -- "$W/no such dir/chart"
    t starbar "stdout /dev/full" in="$d/good" out=full status=255 err="write error" -- chart
    t starbar "stdout closed" in="$d/good" out=closed status=255 err="write error" -- chart
    t starbar "stdout | head -1" in="$d/good" out=head -- chart
    t starbar "stdin closed" in=closed status=255 check='[ -f chart ] && [ ! -s chart ]' -- chart
}

replay_starbar()
{
    t starbar "$1:$(basename "$2")" in="$2" -- chart
}
