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
    filecases glance
    # An input without end still ends when its reader goes away or its output fills.
    t glance "endless input, stdout /dev/full" out=full status=255 err="write error" -- -f /dev/zero
    t glance "endless input | head -1" out=head status=255 -- /dev/zero
}
