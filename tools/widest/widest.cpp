// widest: finds the longest line of standard input and writes its length and a printable copy
// of it.
#include <cstdint>
#include <string>
#include <string_view>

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

// Reads standard input line by line, each line of any length measured whole (its line end not
// counted); of equally long lines the first one stays.
longest findlongest(textin &in)
{
    longest l;
    std::string_view line;
    bool hadnl = false;
    while (in.getline(line, &hadnl)) {
        auto n = static_cast<int64_t>(line.size());
        if (n <= l.length)
            continue;
        l.length = n;
        l.kept.resize(line.size() + (hadnl ? 1 : 0));
        for (std::size_t i = 0; i < line.size(); ++i)
            l.kept[i] = printable(static_cast<unsigned char>(line[i]));
        if (hadnl)
            l.kept.back() = '\n';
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
