# glance: a dump of any file, forty characters to a line, or as a filter (-f).

feed_glance()
{
    local label=$1 file=$2
    shift 2
    VARIANT=plain t glance "$label" "$@" -- "$file"
    VARIANT=f t glance "$label, -f" "$@" -- -f "$file"
    VARIANT=w t glance "$label, -w -." "$@" -- -w -. "$file"
}

cases_glance()
{
    battery glance
    streams glance
    fileargs glance
    oddargs glance
    t glance "no arguments" status=0 --
    t glance "only options" status=255 -- -w -f

    # In filter mode every byte that cannot be shown becomes the replacement character, and
    # nothing else changes: no text-stream rules, no line ends.
    local d=$W/exp/glance f
    mkdir -p "$d"
    for f in random allbytes nul cr ctrlz high longline; do
        perl -0777 -pe 's/[^\x20-\x7e]/ /g' <"$IN/$f" >"$d/$f"
        t glance "$f, -f, every byte mapped" status=0 same="$d/$f" -- -f "$IN/$f"
    done
    # Past 64 KiB the addresses go on.
    perl -e 'print "a" x 200000' >"$d/big"
    t glance "200 KB file, addresses beyond FFFF" status=0 check='tail -1 .stdout | grep -q 30D18' -- "$d/big"
    # An input without end still ends when its reader goes away or its output fills.
    t glance "endless input, stdout /dev/full" out=full status=255 err="write error" -- -f /dev/zero
    t glance "endless input | head -1" out=head status=255 -- /dev/zero
}
