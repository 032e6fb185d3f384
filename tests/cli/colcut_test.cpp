// colcut: the command line, the four modes of the splitting rule, lines of any length, and the
// pause inside the help screen.
#include "harness.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;

namespace {

const std::string before =
    "/* colcut -- KITBAG. Vertically split a text file.\n"
    "\n"
    "     KITBAG text utilities, free software under the MIT licence\n"
    "     last change: 8/9/89\n"
    "\n"
    "     usage:    colcut cc col\n"
    "\n"
    "               colcut ll 80   (output first 80 cols of each line)\n"
    "               colcut lr 10   (delete first 10 cols, output rest)\n"
    "               colcut rl 10   (delete last 10 cols, output rest)\n"
    "               colcut rr 15   (output last 15 cols)\n"
    "\n"
    "     options:  ll   split from left, output left part\n"
    "               lr   split from left, output right part\n"
    "               rl   split from right, output left part\n"
    "\t       rr   split from right, output right part\n"
    "\n"
    "\t       -v   display version and quit\n"
    "\t       -?   display help and quit\n"
    "\n"
    "     input:    STDIN\n"
    "     output:   STDOUT\n"
    "--MORE--\n";
const std::string after =
    "     notes:    1. If input line contains only <cr><lf>, so will output\n"
    "               2. If ll and col > line length, output will be whole line\n"
    "               3. If lr and col > line length, output will be <cr><lf>\n"
    "               4. If ll and col <= 0, output will be <cr><lf>\n"
    "               5. If lr and col <= 0, output will be whole line\n"
    "               6. If rl and col > line length, output will be <cr><lf>\n"
    "               7. If rr and col > line length, output will be whole line\n"
    "               8. If rl and col <= 0, output will be whole line\n"
    "\t       9. If rr and col <= 0, output will be <cr><lf>\n";
const std::string help = before + after;
const std::string usage = "usage: colcut option col\n";
const std::string versionline = "colcut last change 8/9/89\n";
const std::string invalid = "colcut: valid options are ll lr rl rr";

TEST(Colcut, CommandLine)
{
    const clicase cases[] = {
        {.name = "no arguments: the usage line and the help screen", .out = usage + help},
        {.name = "one argument: the usage line and the help screen", .args = {"ll"}, .in = "abc\n",
         .out = usage + help},
        {.name = "-v alone is the version request", .args = {"-v"}, .out = versionline},
        {.name = "-V with a column after it", .args = {"-V", "3"}, .out = versionline},
        {.name = "any argument beginning with -v is the version request", .args = {"-version"}, .out = versionline},
        {.name = "-V1 is the version request too", .args = {"-V1"}, .out = versionline},
        {.name = "-? is the help request; with no console the pause does not wait", .args = {"-?"}, .out = help},
        {.name = "anything after -? is not looked at", .args = {"-?x", "3"}, .out = help},
        {.name = "an unknown option word ends the run before any input is read", .args = {"lx", "3"}, .in = "abc\n",
         .err = invalid, .status = 255},
        {.name = "an unknown dash option is no option word either", .args = {"-x", "3"}, .in = "abc\n", .err = invalid,
         .status = 255},
        {.name = "a longer word beginning with ll is not ll", .args = {"lll", "3"}, .in = "abc\n", .err = invalid,
         .status = 255},
        {.name = "the only argument being -x still gets the usage line", .args = {"-x"}, .out = usage + help},
        {.name = "upper case option word", .args = {"LL", "3"}, .in = "abcdef\n", .out = "abc\n"},
        {.name = "mixed case option word", .args = {"Rr", "3"}, .in = "abcdef\n", .out = "def\n"},
        {.name = "arguments after the column number are ignored", .args = {"ll", "2", "-v", "more"}, .in = "abcdef\n",
         .out = "ab\n"},
        {.name = "an empty first argument is no option word", .args = {"", "3"}, .in = "abc\n", .err = invalid,
         .status = 255},
    };
    for (const auto &c : cases)
        check("colcut", c);
}

// One row of the splitting table: the four modes on one input and column number.
struct row {
    std::string input, col, ll, lr, rl, rr;
};

// Runs the four modes on a row, each case named by its mode and what.
void checkmodes(const row &r, const std::string &what)
{
    const std::pair<const char *, std::string row::*> modes[] = {
        {"ll", &row::ll}, {"lr", &row::lr}, {"rl", &row::rl}, {"rr", &row::rr}};
    for (const auto &[mode, want] : modes)
        check("colcut", {.name = std::string(mode) + " " + what, .args = {mode, r.col}, .in = r.input, .out = r.*want});
}

TEST(Colcut, SplittingRule)
{
    const row rows[] = {
        {"abcdef\n", "2", "ab\n", "cdef\n", "abcd\n", "ef\n"},
        {"abc\n", "3", "abc\n", "\n", "\n", "abc\n"},
        {"abc\n", "0", "\n", "abc\n", "abc\n", "\n"},
        {"abc\n", "-4", "\n", "abc\n", "abc\n", "\n"},
        {"abc\n", "10", "abc\n", "\n", "\n", "abc\n"},
        {"abc\n", "1", "a\n", "bc\n", "ab\n", "c\n"},
        {"\n", "2", "\n", "\n", "\n", "\n"},
        {"\n", "0", "\n", "\n", "\n", "\n"},
        {"\n\n", "2", "\n\n", "\n\n", "\n\n", "\n\n"},
        {"a column that is no number is 0: x", "x", "\n", "a column that is no number is 0: x\n",
         "a column that is no number is 0: x\n", "\n"},
        {"abcdef\nxy\n\nabcd\n", "3", "abc\nxy\n\nabc\n", "def\n\n\nd\n", "abc\n\n\na\n", "def\nxy\n\nbcd\n"},
        {"the last line has no line end", "4", "the \n", "last line has no line end\n", "the last line has no line\n",
         " end\n"},
        {"", "2", "", "", "", ""},
        {"ab\r\ncd\rx\r\n", "9", "ab\ncdx\n", "\n\n", "\n\n", "ab\ncdx\n"},
        {"abcdef\nghij\x1Aklm\nnop\n", "2", "ab\ngh\n", "cdef\nij\n", "abcd\ngh\n", "ef\nij\n"},
        {"tab\there \xE9t\xE9\n", "3", "tab\n", "\there \xE9t\xE9\n", "tab\there \n", "\xE9t\xE9\n"},
        {"abcdef\n", " +2x", "ab\n", "cdef\n", "abcd\n", "ef\n"},
        {"abcdef\n", "--2", "\n", "abcdef\n", "abcdef\n", "\n"},
    };
    for (const row &r : rows)
        checkmodes(r, r.col + " on " + r.input);
}

TEST(Colcut, ColumnNumbersBeyondAnyRange)
{
    // A column number past 16 bits, or past 64 bits, is taken as the nearest value that is
    // held: beyond every line's length in both directions, so the rules still hold.
    const row rows[] = {
        {"abc\n", "40000", "abc\n", "\n", "\n", "abc\n"},
        {"abc\n", "99999999999999999999999", "abc\n", "\n", "\n", "abc\n"},
        {"abc\n", "-99999999999999999999999", "\n", "abc\n", "abc\n", "\n"},
        {"abc\n", "-32769", "\n", "abc\n", "abc\n", "\n"},
        {"abc\n", "9223372036854775807", "abc\n", "\n", "\n", "abc\n"},
        {"abc\n", "-9223372036854775808", "\n", "abc\n", "abc\n", "\n"},
    };
    for (const row &r : rows)
        checkmodes(r, r.col);
    // Whatever its size, a column number beyond the lines' length keeps the whole line (ll, rr)
    // or none of it (lr, rl); one of 0 or less, or no number at all, the other way round.
    for (const char *col : {"200", "32767", "32768", "65536", "2147483647", "2147483648", "4294967296",
                            "9223372036854775808", "+99999999999999999999", "  1000000"})
        checkmodes({"abc\n", col, "abc\n", "\n", "\n", "abc\n"}, col);
    for (const char *col : {"-1", "-32768", "-65536", "-2147483648", "-2147483649", "-9223372036854775809", "", " ",
                            "-", "+", "0x10"})
        checkmodes({"abc\n", col, "\n", "abc\n", "abc\n", "\n"}, std::string("'") + col + "'");
}

// A line of n characters that differ from their neighbours, so that a piece cut at the wrong
// place shows.
std::string pattern(std::size_t n, std::size_t seed = 0)
{
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('!' + (i * 7 + seed) % 90);
    return s;
}

// The splitting rule on one line, straight from its statement: the cut after the first n
// characters, n the column number from the left or the length minus it from the right.
std::string piece(const std::string &mode, int64_t col, const std::string &line)
{
    int64_t len = static_cast<int64_t>(line.size());
    int64_t n = mode[0] == 'l' ? col : len - col;
    std::string left, right;
    if (line.empty()) {
    } else if (n <= 0) {
        right = line;
    } else if (len < n) {
        left = line;
    } else {
        left = line.substr(0, static_cast<std::size_t>(n));
        right = line.substr(static_cast<std::size_t>(n));
    }
    return mode[1] == 'l' ? left : right;
}

TEST(Colcut, LongLinesStayWhole)
{
    // A line far beyond 134 characters gives one output line, cut at the right place.
    std::string line = pattern(1000);
    const clicase cases[] = {
        {.name = "ll 500 on a line of 1000", .args = {"ll", "500"}, .in = line + "\nab\n",
         .out = line.substr(0, 500) + "\nab\n"},
        {.name = "lr 134 on a line of 1000", .args = {"lr", "134"}, .in = line + "\n", .out = line.substr(134) + "\n"},
        {.name = "rl 1 on a line of 1000", .args = {"rl", "1"}, .in = line + "\n", .out = line.substr(0, 999) + "\n"},
        {.name = "rr 200 on a line of 1000", .args = {"rr", "200"}, .in = line + "\n", .out = line.substr(800) + "\n"},
    };
    for (const auto &c : cases)
        check("colcut", c);

    // Lines longer than the reader's block, and lines that straddle a block boundary, with
    // column numbers that fall before, inside and beyond the part in each block.
    std::vector<std::string> lines = {"first", pattern(600000, 3), pattern(300000, 5), "", "last"};
    for (int i = 1; i < 400; ++i)
        lines.push_back(pattern(static_cast<std::size_t>(i * 37 % 2000), static_cast<std::size_t>(i)));
    std::string in;
    for (const std::string &l : lines)
        in += l + "\n";
    for (const char *mode : {"ll", "lr", "rl", "rr"})
        for (int64_t col : {0, 3, 1500, 262144, 300000, 599999, 700000}) {
            std::string want;
            for (const std::string &l : lines)
                want += piece(mode, col, l) + "\n";
            check("colcut", {.name = std::string(mode) + " " + std::to_string(col) + " on lines across blocks",
                             .args = {mode, std::to_string(col)}, .in = in, .out = want});
        }

    // One line of several megabytes, cut a megabyte from either end.
    const std::string several = pattern(3600000, 7);
    for (const char *mode : {"ll", "lr", "rl", "rr"})
        check("colcut", {.name = std::string(mode) + " 1000000 on a line of megabytes", .args = {mode, "1000000"},
                         .in = several + "\n", .out = piece(mode, 1000000, several) + "\n"});
}

TEST(Colcut, ManyShortLinesAcrossBlocks)
{
    // Lines of 0 to 150 characters, many to each 64 bytes and across the reader's blocks, each
    // cut on its own, with column numbers on either side of the common lengths.
    std::mt19937 rng(3);
    std::vector<std::string> lines;
    std::string in;
    while (in.size() < 600000) {
        lines.push_back(pattern(rng() % 151, rng()));
        in += lines.back() + "\n";
    }
    for (const char *mode : {"ll", "lr", "rl", "rr"})
        for (int64_t col : {0, 1, 15, 16, 17, 40, 63, 64, 65, 200}) {
            std::string want;
            for (const std::string &l : lines)
                want += piece(mode, col, l) + "\n";
            check("colcut", {.name = std::string(mode) + " " + std::to_string(col) + " on many short lines",
                             .args = {mode, std::to_string(col)}, .in = in, .out = want});
        }

    // Runs of lines of 0 to 3 characters, so that 64 bytes hold up to 64 line ends, among
    // longer ones.
    lines.clear();
    in.clear();
    while (in.size() < 300000) {
        std::size_t run = rng() % 40;
        for (std::size_t i = 0; i < run; ++i) {
            lines.push_back(pattern(rng() % 4, rng()));
            in += lines.back() + "\n";
        }
        lines.push_back(pattern(rng() % 100, rng()));
        in += lines.back() + "\n";
    }
    for (const char *mode : {"ll", "lr", "rl", "rr"})
        for (int64_t col : {0, 1, 2, 64}) {
            std::string want;
            for (const std::string &l : lines)
                want += piece(mode, col, l) + "\n";
            check("colcut", {.name = std::string(mode) + " " + std::to_string(col) + " on runs of tiny lines",
                             .args = {mode, std::to_string(col)}, .in = in, .out = want});
        }
}

TEST(Colcut, LongLastLineWithoutLineEnd)
{
    std::string line = pattern(400000, 1);
    const clicase cases[] = {
        {.name = "rr 10 on a long unended line", .args = {"rr", "10"}, .in = line, .out = line.substr(399990) + "\n"},
        {.name = "rl 10 on a long unended line", .args = {"rl", "10"}, .in = line,
         .out = line.substr(0, 399990) + "\n"},
        {.name = "ll 300000 on a long unended line", .args = {"ll", "300000"}, .in = line,
         .out = line.substr(0, 300000) + "\n"},
        {.name = "lr 300000 on a long unended line", .args = {"lr", "300000"}, .in = line,
         .out = line.substr(300000) + "\n"},
        {.name = "ll beyond 32 bits on a long unended line", .args = {"ll", "99999999999"}, .in = line,
         .out = line + "\n"},
    };
    for (const auto &c : cases)
        check("colcut", c);
}

TEST(Colcut, HelpPausesForAKeyAtTheConsole)
{
    harness::session s("colcut", {.name = "help at a console", .args = {"-?"}}, true);
    ASSERT_TRUE(s.waitfor(1, "--MORE--\n"));
    // The notes stay unwritten until a key is typed.
    EXPECT_FALSE(s.waitfor(1, "notes", 300));
    EXPECT_EQ(harness::differ("standard output before the key", before, s.out()), "");
    s.type("x");
    harness::result r = s.wait();
    EXPECT_FALSE(r.timedout);
    EXPECT_EQ(harness::differ("standard output", help, r.out), "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Colcut, UsageAndHelpPauseForEnter)
{
    harness::session s("colcut", {.name = "usage at a console", .args = {"rr"}}, true);
    ASSERT_TRUE(s.waitfor(1, "--MORE--\n"));
    EXPECT_FALSE(s.waitfor(1, "notes", 300));
    s.type("\r");
    harness::result r = s.wait();
    EXPECT_EQ(harness::differ("standard output", usage + help, r.out), "");
    EXPECT_EQ(r.status, 0);
}

TEST(Colcut, HelpIntoAFileStillWaitsAtTheConsole)
{
    harness::session s("colcut", {.name = "help redirected to a file", .args = {"-?"}, .stdoutto = "help.txt"}, true);
    const std::string file = s.dir() + "/help.txt";
    // The pause writes "--MORE--" into the file, then waits at the console.
    for (int i = 0; i < 500 && harness::readfile(file) != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(harness::differ("the file before the key", before, harness::readfile(file)), "");
    s.type("q");
    harness::result r = s.wait();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(harness::differ("the file", help, harness::readfile(file)), "");
}

TEST(Colcut, KeyTypedAheadEndsThePauseAtOnce)
{
    harness::session s("colcut", {.name = "a key typed before the pause", .args = {"-?"}}, true);
    s.type("k");
    harness::result r = s.wait(5000);
    EXPECT_FALSE(r.timedout);
    EXPECT_EQ(harness::differ("standard output", help, r.out), "");
    EXPECT_EQ(r.status, 0);
}

}  // namespace
