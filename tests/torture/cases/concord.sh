# concord: an index from the word-and-line records of the file named first, written to the
# file named second; page numbers with -p n.

feed_concord()
{
    local label=$1 file=$2
    shift 2
    VARIANT=lines t concord "$label" "$@" -- "$file" index
    VARIANT=pages t concord "$label, -p 60" "$@" -- -p 60 "$file" index
}

cases_concord()
{
    local d=$W/exp/concord
    mkdir -p "$d"
    printf 'alpha          3\nalpha          5\nalpha         12\nbeta           7\n' >"$d/records"
    battery concord
    fileargs concord "$d/records"
    oddargs concord
    printf 'alpha\n      3      5     12\n\nbeta\n      7\n' >"$d/index"
    t concord "good records" status=0 noerr=1 fsame=index@"$d/index" -- "$d/records" index
    t concord "index to /dev/full" status=255 err="write error" -- "$d/records" /dev/full
    t concord "index to a directory" status=255 err="concord: can't create output file" -- "$d/records" "$IN"
    t concord "index name of 1000 characters" status=255 err="concord: can't create output file" -- "$d/records" "$LONGNAME"
    t concord "index in a missing directory" status=255 -- "$d/records" "$W/no such dir/index"
    t concord "no index named" status=255 -- "$d/records"
    t concord "stdout /dev/full" out=full status=0 fsame=index@"$d/index" -- "$d/records" index
    t concord "stdout closed" out=closed status=0 fsame=index@"$d/index" -- "$d/records" index
    t concord "no arguments" status=0 --
    # A missing input leaves an existing index file alone.
    cp "$d/index" "$d/old-index"
    t concord "missing input, index kept" status=255 err="concord: can't open input file" \
        keep="$d/old-index" -- "$W/no such file" "$d/old-index"

    # A record that does not read ends the index there: what came before it is written
    # whole, then a message and status 255.
    printf 'alpha 3\nalpha 5\nbeta x\ngamma 9\n' >"$d/bad"
    printf 'alpha\n      3      5\n' >"$d/bad.index"
    t concord "bad record" status=255 fsame=index@"$d/bad.index" -- "$d/bad" index

    # Page lengths out of every range: below 1 is refused before any file is opened. (A
    # negative one begins with "-" and is read as an option group: its digits are invalid
    # options.)
    local n
    for n in 0 00 x "" " " +0; do
        t concord "-p '$n'" status=255 check='[ ! -e index ]' -- -p "$n" "$d/records" index
    done
    for n in -1 -60 -2147483648 -9223372036854775808 -99999999999999999999; do
        t concord "-p '$n'" status=0 check='grep -q "invalid option" .stdout && [ ! -e index ]' -- -p "$n" "$d/records" index
    done
    for n in 1 2 32767 32768 2147483647 2147483648 9223372036854775807 99999999999999999999; do
        t concord "-p $n" status=0 check='[ -s index ]' -- -p "$n" "$d/records" index
    done
    t concord "-p without a number or files" status=255 -- -p
    t concord "-pv" status=0 -- -pv

    # Line numbers out of every range, in line and in page mode.
    perl -e 'print map { "w $_\n" } qw(-99999999999999999999 -9223372036854775808 -1 0 1
        32767 32768 65536 2147483648 9223372036854775806 9223372036854775807 99999999999999999999)' >"$d/numbers"
    t concord "line numbers out of range" status=0 -- "$d/numbers" index
    for n in 1 2 60 9223372036854775807; do
        t concord "line numbers out of range, -p $n" status=0 -- -p "$n" "$d/numbers" index
    done
    # Words of any length.
    perl -e 'print "a" x 1048576, " 1\n", "a" x 1048576, " 2\nb 3\n"' >"$d/bigword"
    perl -e 'print "a" x 1048576, "\n      1      2\n\nb\n      3\n"' >"$d/bigword.index"
    t concord "a word of a megabyte" status=0 fsame=index@"$d/bigword.index" -- "$d/bigword" index
    # Many records.
    perl -e 'for $w (1..20000) { print "word$w $_\n" for 1..25 }' >"$d/many"
    t concord "half a million records" status=0 check='[ -s index ]' -- "$d/many" index
}

replay_concord()
{
    local target=$1 file=$2
    if [ "$target" = concord-pages ]; then
        t concord "$target:$(basename "$file")" -- -p 3 "$file" index
    else
        t concord "$target:$(basename "$file")" -- "$file" index
    fi
}
