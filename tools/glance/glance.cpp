// glance: shows any file, text or binary, as display lines of 40 characters, each after the
// hexadecimal address of its first byte, and pauses after every 23 lines until Enter is
// pressed at the console. In filter mode it writes the same mapped characters as one stream,
// without addresses, line ends or pauses.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "toolframe.h"

namespace {

const char *const help[] = {
    "glance -- KITBAG; ascii dump of text or binary file, screen at a time.",
    "",
    "     KITBAG text utilities, free software under the MIT licence",
    "     last change: 10/25/89",
    "",
    "     usage:    glance [-c] file",
    "",
    "\t       glance -! file",
    "",
    "\t\t    built in \"more\"; <cr> to go forward a screen; anything",
    "\t\t    else to quit.  turned off by -f",
    "",
    "     options:  -c  display c for any non-printing characters",
    "\t\t   default is blank",
    "\t       -w  mask high bit before deciding whether character is",
    "\t\t   non-printing (e.g. wordstar doc file)",
    "\t       -f  filter mode; turn off character count prefix, \"more\"",
    "\t\t   feature, and <cr><lf> at the end of each screen line.",
    "\t\t   use this switch to convert wordstar 2000 doc files to",
    "\t\t   microsoft word",
    "\t       -v  display version and quit",
    "\t       -?  display help and quit",
    MOREPAUSE,
    "     input:    stdin",
    "     output:   stdout",
    "",
    "     notes:    1. Each 40 char display line prefaced by hex",
    "\t\t  character address (origin 0000 hex).  Turned off by -f",
};
const tool self{"glance", "10/25/89", help};

constexpr std::size_t LINEWIDTH = 40;  // bytes of the file per display line
// The most one display line takes: an address of up to 16 hex digits, ": ", the mapped bytes
// and the line end.
constexpr std::size_t LINEROOM = 16 + 2 + LINEWIDTH + 1;
constexpr int SCREENLINES = 23;        // display lines between two pauses

// The settings of the command line. Any option character that is not one of glance's own
// selects the replacement character, so the option loop hands it here.
char replacement = ' ';
bool mask = false;
bool filter = false;

void setreplacement(char c) { replacement = c; }

// Handles the option groups and returns the name of the file to dump: the first argument that
// is not an option group, or the last argument when every one of them is.
const char *commandline(int argc, char **argv)
{
    static const option table[] = {
        {'?', option::help},
        {'F', option::flag, &filter},
        {'V', option::version},
        {'W', option::flag, &mask},
    };
    int first = optiongroups(argc, argv, table, setreplacement);
    return first < argc ? argv[first] : argv[argc - 1];
}

// The character shown for every byte: with the mask flag the eighth bit is cleared first;
// then 32 to 126 show as themselves and everything else as the replacement character.
using showtable = std::array<char, 256>;

showtable maketable()
{
    showtable t;
    for (int b = 0; b < 256; ++b) {
        int c = mask ? b & 0x7F : b;
        t[static_cast<std::size_t>(b)] = isprintable(c) ? static_cast<char>(c) : replacement;
    }
    return t;
}

void showchars(const showtable &t, const char *from, std::size_t n, char *to)
{
    for (std::size_t i = 0; i < n; ++i)
        to[i] = t[static_cast<unsigned char>(from[i])];
}

// Filter mode: every byte of the file, mapped, and nothing else.
void filterall(textin &in, const showtable &t)
{
    while (in.fill()) {
        std::size_t n = in.avail();
        char *o = tout.room(n);
        showchars(t, in.data(), n, o);
        tout.commit(n);
        in.skip(n);
    }
}

// Display lines, "%04X: " with the address of the line's first byte, then the mapped bytes.
// The address is 64-bit, so it never wraps: beyond FFFF it simply has more digits.
class dumper {
public:
    dumper(const showtable &t, bool pager) : table_(t), pager_(pager) {}

    // Writes one display line, then pauses when it filled the screen. The pause follows the
    // line, before anything more is read, so a full screen ends in a pause even at the end of
    // the file.
    void line(const char *bytes, std::size_t n)
    {
        write(bytes, n);
        if (pager_ && ++lines_ >= SCREENLINES)
            pause();
    }

    // Writes one display line and no pause.
    void write(const char *bytes, std::size_t n)
    {
        char *start = tout.room(LINEROOM);
        char *o = address(start);
        *o++ = ':';
        *o++ = ' ';
        showchars(table_, bytes, n, o);
        o += n;
        *o++ = '\n';
        tout.commit(static_cast<std::size_t>(o - start));
        addr_ += LINEWIDTH;
    }

private:
    char *address(char *o)
    {
        static const char hex[] = "0123456789ABCDEF";
        int digits = 4;
        while (digits < 16 && addr_ >> (4 * digits))
            ++digits;
        for (int i = digits - 1; i >= 0; --i)
            *o++ = hex[(addr_ >> (4 * i)) & 0xF];
        return o;
    }

    // The screen is full: the lines so far are shown, the prompt goes to the error stream and
    // one key decides. Enter (carriage return, with or without the eighth bit) goes on; any
    // other key ends the run at once. A typed-ahead Enter can reach us as a line feed, since
    // the terminal translated it before the key mode began, so that is Enter too.
    void pause()
    {
        tout.flush();
        errwrite("-- more --\n");
        int key = consolekey();
        if (key < 0 || ((key & 0x7F) != 13 && (key & 0x7F) != 10))
            finish(EXIT_OK);
        lines_ = 0;
    }

    const showtable &table_;
    bool pager_;
    uint64_t addr_ = 0;
    int lines_ = 0;  // display lines since the start or the last pause
};

// Cuts the file into 40-byte pieces, whatever sizes the reads deliver; the last piece may be
// shorter.
void dumpall(textin &in, const showtable &t, bool pager)
{
    dumper d(t, pager);
    char piece[LINEWIDTH];
    std::size_t have = 0;
    while (in.fill()) {
        const char *p = in.data();
        std::size_t n = in.avail();
        in.skip(n);
        if (have > 0) {
            std::size_t take = std::min(n, LINEWIDTH - have);
            std::memcpy(piece + have, p, take);
            have += take;
            p += take;
            n -= take;
            if (have < LINEWIDTH)
                continue;
            d.line(piece, LINEWIDTH);
            have = 0;
        }
        for (; n >= LINEWIDTH; p += LINEWIDTH, n -= LINEWIDTH)
            d.line(p, LINEWIDTH);
        std::memcpy(piece, p, n);
        have = n;
    }
    if (have > 0)
        d.line(piece, have);
}

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    if (argc < 2)
        helpscreen();
    const char *name = commandline(argc, argv);

    std::unique_ptr<textin> in = textin::open(name, false);
    if (!in)
        die("glance: can't open file");
    showtable t = maketable();
    if (filter)
        filterall(*in, t);
    else
        dumpall(*in, t, haveconsole());
    finish();
}
