// concord: the command line, the index layout, page numbers, and the records it cannot read.
#include "harness.h"

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;
using harness::onfile;
using harness::record;

namespace {

// The tabs, double spaces and last line end are part of what is compared. The text serves twice,
// alone for no arguments and -?, and as the tail of invalid, so a change to the help screen is
// made here once.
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

// The date stands here and again inside help as separate literals; a new date has to go into both.
const std::string version = "concord last change 8/8/89\n";
// This must stay below help: the strings of one source file are built in the order of their
// definitions, and higher up it would read a string that does not exist yet.
const std::string invalid = "concord: invalid option\n" + help;

// The cases also fix the order of the checks: options character by character, then the page
// length, then opening the input, then creating the output. So "-p 0 nosuch out" complains of the
// page length and not of the missing file, and "-px" gets past the p before the x is refused.
TEST(Concord, CommandLine)
{
    // Designated initializers have to follow the order in which clicase declares its fields, or
    // the table does not compile. Help, version and the invalid option text are expected on
    // standard output; the other failures expect a message on the error stream and status 255.
    const clicase cases[] = {
        {.name = "no arguments give the help screen", .out = help},
        {.name = "-? gives the help screen", .args = {"-?", "in", "out"}, .out = help},
        {.name = "-v gives the version line", .args = {"-v"}, .out = version},
        {.name = "-V gives the version line", .args = {"-V", "in", "out"}, .out = version},
        {.name = "-pv sets the page flag and then gives the version line", .args = {"-pv"}, .out = version},
        {.name = "an unknown option character", .args = {"-x", "in", "out"}, .out = invalid},
        {.name = "-px: the page flag, then the unknown character", .args = {"-px"}, .out = invalid},
        {.name = "-p60: the 6 is an option character", .args = {"-p60", "in", "out"}, .out = invalid},
        {.name = "a missing input file", .args = {"nosuch", "out"}, .err = "concord: can't open input file",
         .status = 255},
        {.name = "no input file name", .args = {"-"}, .err = "concord: can't open input file", .status = 255},
        {.name = "-p and nothing after it: no input file", .args = {"-p"}, .err = "concord: can't open input file",
         .status = 255},
        {.name = "-p n and nothing after it: no input file", .args = {"-p", "60"},
         .err = "concord: can't open input file", .status = 255},
        {.name = "an input file that is a directory", .args = {"d", "out"}, .files = {{"d/x", ""}},
         .err = "concord: can't open input file", .status = 255},
        {.name = "no output file name", .args = {"in"}, .files = {{"in", "a 1\n"}},
         .err = "concord: can't create output file", .status = 255},
        {.name = "an output file that cannot be created", .args = {"in", "no/out"}, .files = {{"in", "a 1\n"}},
         .err = "concord: can't create output file", .status = 255},
        {.name = "-p 0 is refused before any file is opened", .args = {"-p", "0", "nosuch", "out"},
         .err = "concord: lines per page must be 1 or more", .status = 255},
        {.name = "-p with a negative number (a blank first, or it would be an option)",
         .args = {"-p", " -60", "nosuch", "out"}, .err = "concord: lines per page must be 1 or more", .status = 255},
        {.name = "-p -60: the -60 is an option group", .args = {"-p", "-60", "in", "out"}, .out = invalid},
        {.name = "-p with no digits converts to 0", .args = {"-P", "sixty", "nosuch", "out"},
         .err = "concord: lines per page must be 1 or more", .status = 255},
    };
    for (const auto &c : cases)
        check("concord", c);
}

// Lines per page beyond every range: fewer than 1 is refused before the output file is
// created; a negative number begins with "-" and so is an option group, whose digits are
// invalid options; a number larger than every line number puts every line on page 1.
TEST(Concord, PageLengthsOutOfRange)
{
    // Both records are good, so a refusal below can only come from the page length.
    const std::string records = record("alpha", 3) + record("beta", 7);
    // Text without digits counts as 0 here, so "x", the empty string and a blank are refused just
    // like "0". The quotes in the case name keep the last two visible.
    for (const std::string n : {"0", "00", "+0", "x", "", " "})
        check("concord", onfile("in", {.name = "-p '" + n + "' is refused", .args = {"-p", n}, .in = records,
                                       .err = "concord: lines per page must be 1 or more", .status = 255,
                                       .outfiles = {{"out", harness::missing}}}, {"out"}));
    // The size of these numbers never matters, since the digit after the "-" is already an unknown
    // option. In CommandLine the blank in " -60" is what lets a negative number through to the
    // range check.
    for (const std::string n : {"-1", "-2147483648", "-9223372036854775808", "-99999999999999999999"})
        check("concord", onfile("in", {.name = "-p " + n + " is an option group", .args = {"-p", n}, .in = records,
                                       .out = invalid, .outfiles = {{"out", harness::missing}}}, {"out"}));
    // The values lie at and just past the signed 16, 32 and 64 bit limits. A conversion that
    // wrapped would turn 32768 or 2147483648 negative and have it refused; here 3 and 7 divided by
    // any of them give 0, hence page 1.
    for (const std::string n : {"32767", "32768", "2147483647", "2147483648", "9223372036854775807",
                                "99999999999999999999"})
        check("concord", onfile("in", {.name = "-p " + n + " is one page", .args = {"-p", n}, .in = records,
                                       .outfiles = {{"out", "alpha\n      1\n\nbeta\n      1\n"}}}, {"out"}));
}

// An entry is its word on a line of its own, then numbers right-aligned in seven columns. The next
// word first ends the number line and adds an empty one, while the end of the run writes a single
// line end. That closing line end comes even without entries, which is why an empty input gives
// "\n".
TEST(Concord, IndexLayout)
{
    // Repeats are found by looking at the previous number only, so 1 2 2 1 becomes 1 2 1, and a
    // new word starts afresh: "the" keeps its 4 although "The" ended with 4. Keep "\x1A" apart
    // from a following word: in "\x1Abeta" the letters b and e would be read as more hex digits.
    const clicase cases[] = {
        onfile("in", {.name = "two words",
                      .in = record("alpha", 3) + record("alpha", 5) + record("alpha", 12) + record("beta", 7),
                      .outfiles = {{"out", "alpha\n      3      5     12\n\nbeta\n      7\n"}}}, {"out"}),
        onfile("in", {.name = "an empty input gives one line end", .outfiles = {{"out", "\n"}}}, {"out"}),
        onfile("in", {.name = "the same line twice gives one number", .in = record("alpha", 5) + record("alpha", 5),
                      .outfiles = {{"out", "alpha\n      5\n"}}}, {"out"}),
        onfile("in", {.name = "upper and lower case make two entries", .in = record("The", 4) + record("the", 4),
                      .outfiles = {{"out", "The\n      4\n\nthe\n      4\n"}}}, {"out"}),
        onfile("in", {.name = "unsorted records: a word that comes back is a new entry",
                      .in = record("alpha", 3) + record("beta", 4) + record("alpha", 9),
                      .outfiles = {{"out", "alpha\n      3\n\nbeta\n      4\n\nalpha\n      9\n"}}}, {"out"}),
        onfile("in", {.name = "only a number equal to the one before it is dropped",
                      .in = record("w", 1) + record("w", 2) + record("w", 2) + record("w", 1),
                      .outfiles = {{"out", "w\n      1      2      1\n"}}}, {"out"}),
        onfile("in", {.name = "records are white-space separated items, not lines",
                      .in = "  alpha\t3 alpha\n\n 4\r\nbeta +5 beta -2\n",
                      .outfiles = {{"out", "alpha\n      3      4\n\nbeta\n      5     -2\n"}}}, {"out"}),
        onfile("in", {.name = "Ctrl-Z ends the input", .in = record("alpha", 1) + "\x1A" + record("beta", 2),
                      .outfiles = {{"out", "alpha\n      1\n"}}}, {"out"}),
    };
    for (const auto &c : cases)
        check("concord", c);
}

// The tenth number ends its line at once, before it is known whether an eleventh follows. The
// usual end of the entry then comes on top: two empty lines before another word, one at the end of
// the index. With eleven numbers the last line is open again and the layout is the normal one.
TEST(Concord, TenNumbersToALine)
{
    // The numbers must differ from their neighbours, as a repeated one would be dropped and the
    // line would not fill.
    std::string ten, eleven;
    for (int i = 1; i <= 10; ++i)
        ten += record("w", i);
    eleven = ten + record("w", 11);
    // The row carries its own line end, so each "\n" added after it in the expected texts is one
    // that the end of the entry writes.
    const std::string row = "      1      2      3      4      5      6      7      8      9     10\n";
    const clicase cases[] = {
        onfile("in", {.name = "ten numbers fill one line, and two empty lines follow", .in = ten + record("x", 1),
                      .outfiles = {{"out", "w\n" + row + "\n\nx\n      1\n"}}}, {"out"}),
        onfile("in", {.name = "ten numbers in the last entry leave an empty line at the end", .in = ten,
                      .outfiles = {{"out", "w\n" + row + "\n"}}}, {"out"}),
        onfile("in", {.name = "the eleventh number begins a new line", .in = eleven + record("x", 1),
                      .outfiles = {{"out", "w\n" + row + "     11\n\nx\n      1\n"}}}, {"out"}),
    };
    for (const auto &c : cases)
        check("concord", c);
}

TEST(Concord, Pages)
{
    const clicase cases[] = {
        onfile("in", {.name = "-p 60: lines 1 to 59 are page 1, 60 and 61 page 2", .args = {"-p", "60"},
                      .in = record("w", 1) + record("w", 59) + record("w", 60) + record("w", 61) + record("x", 119) +
                            record("x", 120),
                      .outfiles = {{"out", "w\n      1      2\n\nx\n      2      3\n"}}}, {"out"}),
        onfile("in", {.name = "-P 1: each line n is page n+1", .args = {"-P", "1"},
                      .in = record("w", 1) + record("w", 2), .outfiles = {{"out", "w\n      2      3\n"}}}, {"out"}),
        onfile("in", {.name = "-p -p 2: the flag twice, one number", .args = {"-p", "-p", "2"}, .in = record("w", 5),
                      .outfiles = {{"out", "w\n      3\n"}}}, {"out"}),
    };
    for (const auto &c : cases)
        check("concord", c);
}

TEST(Concord, LargeNumbersAndLongWords)
{
    // Each long word is given in two records, and the second number joins the first only if the
    // whole word is kept and found equal.
    const std::string longword(300, 'q'), megabyte(1 << 20, 'a');
    // 40000 is padded to seven columns, while 5000000000 has ten characters and takes one blank
    // more. Cut to 32 bits, 5000000000 would be 705032704, and the page case would show 1 instead
    // of 5 + 1.
    const clicase cases[] = {
        // Seven columns hold six characters and the blank before them; a wider number gets a
        // blank of its own, so that it never runs into the number before it.
        onfile("in", {.name = "numbers beyond 16 bits and beyond 32 bits",
                      .in = record("a", 40000) + record("a", 5000000000LL) + record("a", 12345678),
                      .outfiles = {{"out", "a\n  40000 5000000000 12345678\n"}}}, {"out"}),
        onfile("in", {.name = "from 1,000,000 on a number is still preceded by a blank",
                      .in = record("a", 999999) + record("a", 1000000) + record("a", 1000001),
                      .outfiles = {{"out", "a\n 999999 1000000 1000001\n"}}}, {"out"}),
        onfile("in", {.name = "a sign counts among the six characters",
                      .in = "a -99999 a -100000 a -1000000 a 32767 a -32768\n",
                      .outfiles = {{"out", "a\n -99999 -100000 -1000000  32767 -32768\n"}}}, {"out"}),
        onfile("in", {.name = "page numbers of 64-bit line numbers", .args = {"-p", "1000000000"},
                      .in = record("a", 5000000000LL), .outfiles = {{"out", "a\n      6\n"}}}, {"out"}),
        onfile("in", {.name = "a word of any length", .in = record(longword, 8) + record(longword, 9),
                      .outfiles = {{"out", longword + "\n      8      9\n"}}}, {"out"}),
        onfile("in", {.name = "a word of a megabyte", .in = record(megabyte, 1) + record(megabyte, 2) + record("b", 3),
                      .outfiles = {{"out", megabyte + "\n      1      2\n\nb\n      3\n"}}}, {"out"}),
    };
    for (const auto &c : cases)
        check("concord", c);
}

// A word is written only once its number has been read, so beta appears in the message but not in
// the index. The entries before it are closed with the usual line end, and gamma after it is not
// reached.
TEST(Concord, BadRecords)
{
    // Unlike the -p argument, a record's number without digits is an error and not 0. In "7 alpha"
    // the 7 is taken as the word, since a word may be any item, and alpha then fails as its
    // number.
    const clicase cases[] = {
        onfile("in", {.name = "a record without a number: the index so far, then the message",
                      .in = record("alpha", 3) + record("alpha", 4) + "beta x\n" + record("gamma", 1),
                      .err = "concord: no line number after the word beta", .status = 255,
                      .outfiles = {{"out", "alpha\n      3      4\n"}}}, {"out"}),
        onfile("in", {.name = "a word at the end of the input without its number", .in = record("alpha", 3) + "beta\n",
                      .err = "concord: no line number after the word beta", .status = 255,
                      .outfiles = {{"out", "alpha\n      3\n"}}}, {"out"}),
        onfile("in", {.name = "a bad first record leaves one line end", .in = "7 alpha\n",
                      .err = "concord: no line number after the word 7", .status = 255,
                      .outfiles = {{"out", "\n"}}}, {"out"}),
    };
    for (const auto &c : cases)
        check("concord", c);
}

// The index file is refused, before anything is written, when it is the input file by any
// name; the input stays as it was.
TEST(Concord, OutputFileThatIsTheInput)
{
    // The same text is the input's content beforehand and its expected content afterwards, so an
    // input emptied by opening it for writing would show.
    const std::string records = record("alpha", 3) + record("beta", 7);
    // The shell commands that make a second name of the file "in", and the two names given.
    struct naming {
        // A setup that is not empty ends in "&& ", so that concord does not run if the second name
        // could not be made.
        const char *what, *setup, *input, *output;
    };
    // Comparing the two names as text would catch only the first case; a hard link even has no
    // path that leads back to "in". The directory x has to exist for ./x/../in to resolve.
    const naming namings[] = {
        {"its own name", "", "in", "in"},
        {"a path through another directory", "mkdir x && ", "in", "./x/../in"},
        {"a hard link", "ln in link && ", "in", "link"},
        {"a symbolic link", "ln -s in link && ", "in", "link"},
        {"a symbolic link read as the input", "ln -s in link && ", "link", "in"},
    };
    // With exec the program takes the shell's place, so the status seen is its own.
    for (const naming &n : namings)
        check("concord", {.name = std::string("the input by ") + n.what,
                          .shell = std::string(n.setup) + "exec \"$0\" " + n.input + " " + n.output,
                          .files = {{"in", records}}, .err = "concord: the output file is the input file",
                          .status = 255, .outfiles = {{"in", records}}});
    // A device that is read and written is no loss: the index goes to standard output.
    check("concord", {.name = "the index on standard output, the records on standard input",
                      .shell = "exec \"$0\" /dev/stdin /dev/stdout <in", .files = {{"in", records}},
                      .out = "alpha\n      3\n\nbeta\n      7\n"});
}

// Reading this file fails at once (its first page is never mapped). The run ends there: the
// index file holds nothing, not even the line end that closes a whole index.
TEST(Concord, ReadErrorOnTheInputFile)
{
    // "self" is the process that opens the path, here concord. Opening succeeds, so the output
    // file has already been created when the first read fails; that is why it is expected to exist
    // and be empty, where a bad first record leaves "\n".
    check("concord", {.name = "an input file that cannot be read", .args = {"/proc/self/mem", "out"},
                      .err = "concord: read error on input file", .status = 255, .outfiles = {{"out", ""}}});
}

}  // namespace
