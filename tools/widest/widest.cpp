// widest: finds the longest line of standard input and writes its length and a printable copy
// of it.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "bytemasks.h"
#include "lineends.h"
#include "toolframe.h"

namespace {

const char *const help[] = {
    "widest -- KITBAG.  find longest line in ascii file\n",
    "     KITBAG text utilities, free software under the MIT licence",
    "     last change:  10/2/89\n",
    "     usage:  widest  <infile >outfile\n",
    "     input:  STDIN",
    "     output: STDOUT\n",
    "     options: -v display version and quit",
    "\t      -? display help and quit",
};
const tool self{"widest", "10/2/89", help};

// The longest line so far: its length as read, and its printable copy with its line end.
struct longest {
    int64_t length = 0;
    std::string kept;
};

// The mapping of the kept line: 7 bits; line feed and carriage return stay; every other
// control character, 127 too, becomes a blank. A byte that reduces to 0 is shown as a blank as
// well, so that no NUL cuts the printed copy short.
char printable(unsigned char c)
{
    c &= 0x7F;
    if (c == '\n' || c == '\r')
        return static_cast<char>(c);
    if (!isprintable(c))
        return ' ';
    return static_cast<char>(c);
}

// Makes the line of n characters at s the longest so far: its length and its printable copy,
// with a line end when it had one.
void keep(longest &l, const char *s, std::size_t n, bool hadnl)
{
    l.length = static_cast<int64_t>(n);
    l.kept.resize(n + (hadnl ? 1 : 0));
    for (std::size_t i = 0; i < n; ++i)
        l.kept[i] = printable(static_cast<unsigned char>(s[i]));
    if (hadnl)
        l.kept.back() = '\n';
}

// Measures the lines that end in the block [b, e), the first of them begun at b, and keeps the
// longest; returns where the line still open at the block's end begins. The line ends are
// taken 64 bytes at a time, each line measured by subtraction, until the longest is as long as
// a line that begins and ends among 64 bytes can be; from then on only the first and the last
// line end of each 64 bytes are looked at (lineends.h), and only a longer line is copied.
const char *measure(longest &l, const char *b, const char *e)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(b);
    std::size_t n = static_cast<std::size_t>(e - b), start = 0, at = 0;
    for (; at < n && l.length < static_cast<int64_t>(lineends::LONG); at += 64) {
        uint64_t ends = bytemask(bytes + at, std::min<std::size_t>(64, n - at), '\n');
        for (; ends != 0; ends &= ends - 1) {
            std::size_t nl = at + static_cast<std::size_t>(std::countr_zero(ends));
            if (static_cast<int64_t>(nl - start) > l.length)
                keep(l, b + start, nl - start, true);
            start = nl + 1;
        }
    }
    while (at < n) {
        std::size_t nl = lineends::firstlonger(b, at, n, start, static_cast<std::size_t>(l.length));
        if (nl == n)
            break;
        keep(l, b + start, nl - start, true);
        start = at = nl + 1;
    }
    return b + start;
}

// Reads standard input a block at a time, each line of any length measured whole (its line end
// not counted); of equally long lines the first one stays. A line that goes on past its block
// is gathered whole by the reader.
longest findlongest(textin &in)
{
    longest l;
    while (in.fill()) {
        const char *open = measure(l, in.data(), in.data() + in.avail());
        in.skip(static_cast<std::size_t>(open - in.data()));
        std::string_view line;
        bool hadnl = false;
        if (in.avail() > 0 && in.getline(line, &hadnl) && static_cast<int64_t>(line.size()) > l.length)
            keep(l, line.data(), line.size(), hadnl);
    }
    return l;
}

void report(const longest &l)
{
    if (l.length == 0)
        die("widest: empty input");
    tout.write("longest line is ");
    tout.number(l.length);
    tout.write(" characters long:\n");
    tout.write(l.kept);
}

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    // Only the first argument is looked at; anything else is ignored.
    optionbywholearg(argc, argv);

    textin in(0);
    longest l = findlongest(in);
    if (in.failed())
        die("widest: read error");  // not "empty input": the input could not be read
    report(l);
    finish();
}
