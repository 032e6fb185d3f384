// starbar: asks for up to 50 labelled values and draws a horizontal bar chart of them, the
// largest value's bar 50 stars long, on standard output and then identically in a file.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolframe.h"

namespace {

const char *const help[] = {
    "starbar -- Create histograms.",
    "",
    "     KITBAG text utilities",
    "     free software under the MIT licence",
    "     last change: 8/7/89",
    "",
    "     usage:  starbar outfile or",
    "             starbar <infile outfile",
    "",
    "     input: STDIN",
    "     output: STDOUT and file",
    "",
    "     options:  -v  display version and quit",
    "\t       -?  display help and quit",
    "",
    "     notes: 1.  prompts for number of entries [1 to 50]",
    "\t    2.  then, for each entry, prompts for a label [up to 10 char]",
    "\t\tand a value [double precision will be used]",
};
const tool self{"starbar", "8/7/89", help};

constexpr int MAXENTRIES = 50;
constexpr int LABELSIZE = 10;   // characters of a label kept
constexpr int FULLBAR = 50;     // stars of the largest value's bar

struct entry {
    std::string label;
    double value = 0;
};

// Only the first argument counts: a version or help request by its second character, or else
// the name of the output file. It is created, or emptied, before anything is asked; but the
// regular file that standard input reads the answers from (starbar a <a), by any name, is
// refused before it is emptied, and nothing is written.
std::unique_ptr<textout> commandline(int argc, char **argv)
{
    if (argc < 2)
        helpscreen("Usage: starbar outputname");
    optionbysecondchar(argc, argv);
    std::unique_ptr<pendingout> named = pendingout::open(argv[1]);
    if (!named)
        die("starbar: Can't open output file");
    if (named->isinput(0))
        die("starbar: the output file is the input file");
    std::unique_ptr<textout> file = named->take();
    if (!file)
        die("starbar: Can't open output file");
    return file;
}

// Moves earlier screen contents out of view.
void blanklines()
{
    for (int i = 0; i < 25; ++i)
        tout.put('\n');
}

// The dialogue's questions are shown before each reply is read.
void showquestion(const char *question)
{
    tout.write(question);
    tout.flush();
}

[[noreturn]] void inputended() { die("starbar: input ended before the dialogue was complete"); }

// Drops what is left of the current line, its line end too.
void dropline(textin &in)
{
    for (int c; (c = in.get()) >= 0 && c != '\n';)
        ;
}

// Reads at most LABELSIZE characters, stopping after a line end, which is kept; false when the
// input has ended before any character. Reading stops at the first NUL as a string would.
bool getpiece(textin &in, std::string &piece)
{
    piece.clear();
    bool nul = false;
    int c = 0;
    for (int n = 0; n < LABELSIZE && c != '\n'; ++n) {
        c = in.get();
        if (c < 0)
            return n > 0;
        nul = nul || c == 0;
        if (!nul)
            piece.push_back(static_cast<char>(c));
    }
    return true;
}

// The count, asked again after the range message while it lies outside 1 to 50 or is no
// number at all (whose line is then dropped).
int askcount(textin &in)
{
    showquestion("How Many Entries Will You Make? ");
    for (;;) {
        int64_t count = 0;
        textin::scan s = in.integer(count);
        if (s == textin::scan::end)
            inputended();
        if (s == textin::scan::ok && count >= 1 && count <= MAXENTRIES)
            return static_cast<int>(count);
        if (s == textin::scan::nomatch)
            dropline(in);
        tout.print("\n\tI Can Only Accept a Number Between 1 and %d!\n", MAXENTRIES);
        showquestion("\nHow Many Entries Will You Make? ");
    }
}

entry askentry(textin &in, int k)
{
    entry e;
    std::string piece;
    // What is left of the line of the previous number, at most a label's length of it.
    if (!getpiece(in, piece))
        inputended();
    tout.print("\nFor Entry %d, Type a Label (10 Chars Max): ", k);
    tout.flush();
    if (!getpiece(in, e.label))
        inputended();
    if (std::size_t nl = e.label.find('\n'); nl != std::string::npos)
        e.label.resize(nl);
    for (;;) {
        tout.print("\nFor Entry %d, Type a Value: ", k);
        tout.flush();
        textin::scan s = in.number(e.value);
        if (s == textin::scan::ok)
            return e;
        if (s == textin::scan::end)
            inputended();
        dropline(in);
    }
}

// 50 divided by the largest value, at extended precision, then rounded to a double. No value
// above 0 leaves the largest at 0 and the scale infinite. A largest value so small that the
// double scale overflows keeps the extended quotient instead, so its bars stay in proportion.
long double getscale(const std::vector<entry> &entries)
{
    double largest = 0.0;
    for (const entry &e : entries)
        if (e.value > largest)
            largest = e.value;
    if (largest == 0.0)
        return INFINITY;
    long double q = static_cast<long double>(FULLBAR) / largest;
    double scale = static_cast<double>(q);
    return std::isinf(scale) ? q : scale;
}

// The value times the scale, formed at extended precision and truncated toward zero. Whatever
// the product is (negative, not a number, infinite), the bar has from 0 to 50 stars.
int barlength(double value, long double scale)
{
    long double stars = static_cast<long double>(value) * scale;
    if (!(stars >= 1))
        return 0;
    if (stars >= FULLBAR)
        return FULLBAR;
    return static_cast<int>(stars);
}

void scaleline(textout &out)
{
    out.write("\n\t\tSCALE | ");
    for (int i = 0; i < 10; ++i)
        out.write("----+");
}

void drawbars(textout &out, const std::vector<entry> &entries, long double scale)
{
    for (const entry &e : entries) {
        out.print("%10s %10.1f | ", e.label.c_str(), e.value);
        for (int n = barlength(e.value, scale); n > 0; --n)
            out.put('*');
        out.put('\n');
    }
    scaleline(out);
}

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    std::unique_ptr<textout> file = commandline(argc, argv);

    blanklines();
    textin in(0);
    int count = askcount(in);
    std::vector<entry> entries;
    for (int k = 1; k <= count; ++k)
        entries.push_back(askentry(in, k));

    long double scale = getscale(entries);
    drawbars(tout, entries, scale);
    drawbars(*file, entries, scale);
    tout.flush();
    file->close();
    finish();
}
