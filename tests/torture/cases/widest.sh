# widest: the longest line of standard input, shown whole however long.

cases_widest()
{
    stdincases widest status=255 err="widest: empty input"
}
