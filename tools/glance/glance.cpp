// glance: shows any file, text or binary, as display lines of 40 characters, each after the
// hexadecimal address of its first byte, and pauses after every 23 lines until Enter is
// pressed at the console. In filter mode it writes the same mapped characters as one stream,
// without addresses, line ends or pauses.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "printmap.h"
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
printmap::rule showrule() { return {replacement, mask}; }

// Filter mode: every byte of the file, mapped, and nothing else. Each block is mapped where it
// lies and written out from there.
void filterall(textin &in, const printmap::rule &r)
{
    while (in.fill()) {
        std::size_t n = in.avail();
        printmap::map(r, in.data(), n, in.writabledata());
        tout.writestraight(in.data(), n);
        in.skip(n);
    }
}

// Display lines, "%04X: " with the address of the line's first byte, then the mapped bytes.
// The address is 64-bit, so it never wraps: beyond FFFF it simply has more digits.
class dumper {
public:
    dumper(const printmap::rule &r, bool pager) : rule_(r), pager_(pager) {}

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
        printmap::map(rule_, bytes, n, o);
        o += n;
        *o++ = '\n';
        tout.commit(static_cast<std::size_t>(o - start));
        addr_ += LINEWIDTH;
    }

private:
    // The address in upper-case hexadecimal, at least four digits. The lines step through it
    // by 40, so its last two digits are looked up in a table for each line, and the digits
    // before them (at least two) are made again only when they change.
    char *address(char *o)
    {
        static constexpr char hex[] = "0123456789ABCDEF";
        uint64_t high = addr_ >> 8;
        if (high != high_ || highdigits_ == 0) {
            high_ = high;
            highdigits_ = 2;
            while (highdigits_ < 14 && high >> (4 * highdigits_))
                ++highdigits_;
            for (int i = 0; i < highdigits_; ++i)
                hightext_[i] = hex[(high >> (4 * (highdigits_ - 1 - i))) & 0xF];
        }
        std::memcpy(o, hightext_, sizeof hightext_);  // the room has space for all 16 bytes
        o += highdigits_;
        unsigned low = addr_ & 0xFF;
        *o++ = hex[low >> 4];
        *o++ = hex[low & 0xF];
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

    const printmap::rule &rule_;
    bool pager_;
    uint64_t addr_ = 0;
    uint64_t high_ = 0;       // the address without its last two digits, as last written out
    int highdigits_ = 0;      // its digits in hightext_; 0 before the first line
    char hightext_[16] = {};
    int lines_ = 0;  // display lines since the start or the last pause
};

// Cuts the file into 40-byte pieces, whatever sizes the reads deliver; the last piece may be
// shorter.
void dumpall(textin &in, const printmap::rule &r, bool pager)
{
    dumper d(r, pager);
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
    printmap::rule r = showrule();
    if (filter)
        filterall(*in, r);
    else
        dumpall(*in, r, haveconsole());
    finish();
}
