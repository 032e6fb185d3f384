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
    t concord "index to /dev/full" status=255 err="write error" -- "$d/records" /dev/full
    t concord "index to a directory" status=255 err="concord: can't create output file" -- "$d/records" "$IN"
    t concord "index name of 1000 characters" status=255 err="concord: can't create output file" -- "$d/records" "$LONGNAME"
    t concord "index in a missing directory" status=255 -- "$d/records" "$W/no such dir/index"
    t concord "no index named" status=255 -- "$d/records"
    # Standard output, which concord never writes, makes no difference to the index.
    printf 'alpha\n      3      5     12\n\nbeta\n      7\n' >"$d/index"
    t concord "stdout /dev/full" out=full status=0 fsame=index@"$d/index" -- "$d/records" index
    t concord "stdout closed" out=closed status=0 fsame=index@"$d/index" -- "$d/records" index
    # A missing input leaves an existing index file alone.
    cp "$d/index" "$d/old-index"
    t concord "missing input, index kept" status=255 err="concord: can't open input file" \
        keep="$d/old-index" -- "$W/no such file" "$d/old-index"

    # Line numbers out of every range, in line and in page mode.
    local n
    perl -e 'print map { "w $_\n" } qw(-99999999999999999999 -9223372036854775808 -1 0 1
        32767 32768 65536 2147483648 9223372036854775806 9223372036854775807 99999999999999999999)' >"$d/numbers"
    t concord "line numbers out of range" status=0 -- "$d/numbers" index
    for n in 1 2 60 9223372036854775807; do
        t concord "line numbers out of range, -p $n" status=0 -- -p "$n" "$d/numbers" index
    done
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
