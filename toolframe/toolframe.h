// The tool frame: what every KITBAG program shares.
//
// A program names itself once with toolstart(), at the top of main. From then on the frame
// knows its name (for "<program>: write error"), its version date and its help screen, and
// every way out of the program (finish, die, helpscreen, version) flushes the buffered output
// streams and turns a failed write into status 255.
#ifndef KITBAG_TOOLFRAME_H
#define KITBAG_TOOLFRAME_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ascii.h"
#include "console.h"
#include "options.h"
#include "pendingout.h"
#include "textin.h"
#include "textout.h"

// The two exit statuses of the suite.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FATAL = 255;

// A help screen is a table of lines; the entry MOREPAUSE (compared by address) stands for the
// paging pause instead of a line.
extern const char MOREPAUSE[];

struct tool {
    const char *name;                    // the name the user types
    const char *date;                    // the version date, as month/day/year
    std::span<const char *const> help;   // the help screen, line by line
};

// Records the program's identity and readies the streams. Call once, first thing in main.
void toolstart(const tool &self);
const tool &thistool();

// Writes "<name> last change <date>" and a newline, then ends with status 0.
[[noreturn]] void version();

// Writes every help line followed by a newline, then ends with status 0. At MOREPAUSE it
// writes "--MORE--" instead and waits for one key at the console (no wait without one).
[[noreturn]] void helpscreen();
// The same after a line of its own and a newline: a usage line, or what was wrong with the
// command line.
[[noreturn]] void helpscreen(std::string_view firstline);

// Writes the message to the error stream exactly as given and ends with status 255. An output
// file still pending (pendingout.h) is left as it was.
[[noreturn]] void die(std::string_view message);

// The same with "<program>: " in front of what went wrong ("write error"). Nothing is
// allocated on the way, so that it serves when memory has run out too.
[[noreturn]] void dienamed(std::string_view what);

// Flushes every output stream and ends with the given status; a failed write makes it
// "<program>: write error" and status 255 instead.
[[noreturn]] void finish(int status = EXIT_OK);

// Writes text to the error stream at once, unbuffered.
void errwrite(std::string_view text);

// The three string routines. Case folding touches only the ASCII letters.
inline bool streq(std::string_view a, std::string_view b) { return a == b; }
inline bool strieq(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(static_cast<unsigned char>(a[i])) != upper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
void lowcase(std::string &s);

// Converts an argument as atoi does (leading white space, optional sign, decimal digits up to
// the first other character, 0 without digits), but a value beyond the 64-bit range is taken
// as the nearest representable one instead of overflowing.
int64_t argtoint(const char *s);

#endif
