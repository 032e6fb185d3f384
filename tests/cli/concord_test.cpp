// concord: the command line, the index layout, page numbers, and the records it cannot read.
#include "harness.h"

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;

namespace {

const std::string help =
    "concord -- formatter for general document cross reference\n"
    "\n"
    "     KITBAG text utilities, free software under the MIT licence\n"
    "     last change: 8/8/89\n"
    "\n"
    "     usage: concord [-p n] infile outfile\n"
    "\n"
    "     options: -p n   convert line number references to page number using n\n"
    "\t\t     lines per page\n"
    "\t      -v     display version and quit\n"
    "\t      -?     display help and quit\n"
    "\n"
    "     input:   file\n"
    "     output:  file\n"
    "\n"
    "     notes: a. input consists of lines with 2 items per line from wordlines\n"
    "\t\t- word\n"
    "\t\t- line number reference\n"
    "\t    b. input should be sorted and unique.  Use rankuniq -fu or lineorder\n";

const std::string version = "concord last change 8/8/89\n";
const std::string invalid = "concord: invalid option\n" + help;

// A record as the word-and-line lister writes it.
std::string rec(const std::string &word, long long n)
{
    char b[32];
    std::snprintf(b, sizeof b, " %10lld\n", n);
    return word + b;
}

// A run of concord in out on the records, with the options before the file names.
clicase index(std::string name, std::vector<std::string> options, std::string records, std::string want,
              std::string err = "", int status = 0)
{
    options.push_back("in");
    options.push_back("out");
    clicase c{std::move(name), std::move(options), "", {{"in", std::move(records)}}};
    c.outfiles = {{"out", std::move(want)}};
    c.err = std::move(err);
    c.status = status;
    return c;
}

TEST(Concord, CommandLine)
{
    const clicase cases[] = {
        {"no arguments give the help screen", {}, "", {}, {}, help},
        {"-? gives the help screen", {"-?", "in", "out"}, "", {}, {}, help},
        {"-v gives the version line", {"-v"}, "", {}, {}, version},
        {"-V gives the version line", {"-V", "in", "out"}, "", {}, {}, version},
        {"-pv sets the page flag and then gives the version line", {"-pv"}, "", {}, {}, version},
        {"an unknown option character", {"-x", "in", "out"}, "", {}, {}, invalid},
        {"-px: the page flag, then the unknown character", {"-px"}, "", {}, {}, invalid},
        {"-p60: the 6 is an option character", {"-p60", "in", "out"}, "", {}, {}, invalid},
        {"a missing input file", {"nosuch", "out"}, "", {}, {}, "", "concord: can't open input file", 255},
        {"no input file name", {"-"}, "", {}, {}, "", "concord: can't open input file", 255},
        {"-p and nothing after it: no input file", {"-p"}, "", {}, {}, "", "concord: can't open input file", 255},
        {"-p n and nothing after it: no input file", {"-p", "60"}, "", {}, {}, "",
         "concord: can't open input file", 255},
        {"an input file that is a directory", {"d", "out"}, "", {{"d/x", ""}}, {}, "",
         "concord: can't open input file", 255},
        {"no output file name", {"in"}, "", {{"in", "a 1\n"}}, {}, "", "concord: can't create output file", 255},
        {"an output file that cannot be created", {"in", "no/out"}, "", {{"in", "a 1\n"}}, {}, "",
         "concord: can't create output file", 255},
        {"-p 0 is refused before any file is opened", {"-p", "0", "nosuch", "out"}, "", {}, {}, "",
         "concord: lines per page must be 1 or more", 255},
        {"-p with a negative number (a blank first, or it would be an option)", {"-p", " -60", "nosuch", "out"},
         "", {}, {}, "", "concord: lines per page must be 1 or more", 255},
        {"-p -60: the -60 is an option group", {"-p", "-60", "in", "out"}, "", {}, {}, invalid},
        {"-p with no digits converts to 0", {"-P", "sixty", "nosuch", "out"}, "", {}, {}, "",
         "concord: lines per page must be 1 or more", 255},
    };
    for (const auto &c : cases)
        check("concord", c);
    // A refused -p n creates no output file.
    harness::result r = harness::run("concord", {"", {"-p", "0", "in", "out"}, "", {{"in", "a 1\n"}}});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.readfile("out"), "<no such file>") << "the output file was created";
}

TEST(Concord, IndexLayout)
{
    check("concord", index("two words", {}, rec("alpha", 3) + rec("alpha", 5) + rec("alpha", 12) + rec("beta", 7),
                           "alpha\n      3      5     12\n\nbeta\n      7\n"));
    check("concord", index("an empty input gives one line end", {}, "", "\n"));
    check("concord", index("the same line twice gives one number", {}, rec("alpha", 5) + rec("alpha", 5),
                           "alpha\n      5\n"));
    check("concord", index("upper and lower case make two entries", {}, rec("The", 4) + rec("the", 4),
                           "The\n      4\n\nthe\n      4\n"));
    check("concord", index("unsorted records: a word that comes back is a new entry", {},
                           rec("alpha", 3) + rec("beta", 4) + rec("alpha", 9),
                           "alpha\n      3\n\nbeta\n      4\n\nalpha\n      9\n"));
    check("concord", index("only a number equal to the one before it is dropped", {},
                           rec("w", 1) + rec("w", 2) + rec("w", 2) + rec("w", 1),
                           "w\n      1      2      1\n"));
    check("concord", index("records are white-space separated items, not lines", {},
                           "  alpha\t3 alpha\n\n 4\r\nbeta +5 beta -2\n",
                           "alpha\n      3      4\n\nbeta\n      5     -2\n"));
    check("concord", index("Ctrl-Z ends the input", {}, rec("alpha", 1) + "\x1A" + rec("beta", 2), "alpha\n      1\n"));
}

TEST(Concord, TenNumbersToALine)
{
    std::string ten, eleven;
    for (int i = 1; i <= 10; ++i)
        ten += rec("w", i);
    eleven = ten + rec("w", 11);
    const std::string row = "      1      2      3      4      5      6      7      8      9     10\n";
    check("concord", index("ten numbers fill one line, and two empty lines follow", {}, ten + rec("x", 1),
                           "w\n" + row + "\n\nx\n      1\n"));
    check("concord", index("ten numbers in the last entry leave an empty line at the end", {}, ten,
                           "w\n" + row + "\n"));
    check("concord", index("the eleventh number begins a new line", {}, eleven + rec("x", 1),
                           "w\n" + row + "     11\n\nx\n      1\n"));
}

TEST(Concord, Pages)
{
    check("concord", index("-p 60: lines 1 to 59 are page 1, 60 and 61 page 2", {"-p", "60"},
                           rec("w", 1) + rec("w", 59) + rec("w", 60) + rec("w", 61) + rec("x", 119) + rec("x", 120),
                           "w\n      1      2\n\nx\n      2      3\n"));
    check("concord", index("-P 1: each line n is page n+1", {"-P", "1"}, rec("w", 1) + rec("w", 2),
                           "w\n      2      3\n"));
    check("concord", index("-p -p 2: the flag twice, one number", {"-p", "-p", "2"}, rec("w", 5), "w\n      3\n"));
}

TEST(Concord, LargeNumbersAndLongWords)
{
    const std::string longword(300, 'q');
    check("concord", index("numbers beyond 16 bits and beyond 32 bits", {},
                           rec("a", 40000) + rec("a", 5000000000LL) + rec("a", 12345678),
                           "a\n  40000500000000012345678\n"));
    check("concord", index("page numbers of 64-bit line numbers", {"-p", "1000000000"},
                           rec("a", 5000000000LL), "a\n      6\n"));
    check("concord", index("a word of any length", {}, rec(longword, 8) + rec(longword, 9),
                           longword + "\n      8      9\n"));
}

TEST(Concord, BadRecords)
{
    check("concord", index("a record without a number: the index so far, then the message", {},
                           rec("alpha", 3) + rec("alpha", 4) + "beta x\n" + rec("gamma", 1),
                           "alpha\n      3      4\n", "concord: no line number after the word beta", 255));
    check("concord", index("a word at the end of the input without its number", {}, rec("alpha", 3) + "beta\n",
                           "alpha\n      3\n", "concord: no line number after the word beta", 255));
    check("concord", index("a bad first record leaves one line end", {}, "7 alpha\n", "\n",
                           "concord: no line number after the word 7", 255));
}

TEST(Concord, WriteAndReadErrors)
{
    clicase full{"an output file on a full disk", {"in", "/dev/full"}, "", {{"in", rec("a", 1)}}, {}, "",
                 "concord: write error", 255};
    check("concord", full);
    // Reading this file fails at once (its first page is never mapped).
    clicase unreadable{"an input file that cannot be read", {"/proc/self/mem", "out"}, "", {}, {}, "",
                       "concord: read error on input file", 255};
    unreadable.outfiles = {{"out", "\n"}};
    check("concord", unreadable);
}

}  // namespace
