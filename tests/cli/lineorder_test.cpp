// lineorder: the command line, case-insensitive order, the first spelling kept, and lines of
// any content and length.
#include "harness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using harness::check;
using harness::clicase;

namespace {

const std::string help =
    "lineorder -- KITBAG. Binary tree sort of ascii file. Compact model.\n"
    "\t\t  No assumption re max lines to sort.\n"
    "\n"
    "     KITBAG text utilities, free software under the MIT licence\n"
    "     last change: 9/19/89\n"
    "\n"
    "     usage:  lineorder <infile >outfile\n"
    "\n"
    "     input:   STDIN\n"
    "     output:  STDOUT\n"
    "\n"
    "     notes:\ta. ignores case in line comparison\n"
    "\t\tb. no assumption as to max number of lines to sort\n"
    "\t\tc. does uniq on output: only one output line for\n"
    "\t\t   duplicate input lines\n"
    "\t\td. compact memory model\n";

const std::string version = "lineorder last change 9/19/89\n";

TEST(Lineorder, CommandLine)
{
    const clicase cases[] = {
        {.name = "-? gives the help screen", .args = {"-?"}, .in = "b\na\n", .out = help},
        {.name = "-v gives the version line", .args = {"-v"}, .in = "b\na\n", .out = version},
        {.name = "-V gives the version line", .args = {"-V"}, .out = version},
        {.name = "-vx: the first option character ends the run", .args = {"-vx"}, .out = version},
        {.name = "an unknown option character", .args = {"-x"}, .in = "b\na\n",
         .out = "lineorder: invalid option\n" + help},
        {.name = "-xv: the unknown character comes first", .args = {"-xv"},
         .out = "lineorder: invalid option\n" + help},
        {.name = "a file name is ignored and standard input read", .args = {"file.txt"}, .in = "b\na\n",
         .files = {{"file.txt", "z\n"}}, .out = "a\nb\n"},
        {.name = "arguments after a file name are not examined", .args = {"file.txt", "-v"}, .in = "b\na\n",
         .out = "a\nb\n"},
        {.name = "a lone - is passed over", .args = {"-", "-v"}, .out = version},
    };
    for (const auto &c : cases)
        check("lineorder", c);
}

TEST(Lineorder, OrderAndDuplicates)
{
    const clicase cases[] = {
        {.name = "empty input writes nothing"},
        {.name = "one spelling of each line, the first seen", .in = "pear\nApple\napple\nPEAR\nbanana\n",
         .out = "Apple\nbanana\npear\n"},
        {.name = "mixed-case variants of one line", .in = "apple\nApple\nAPPLE\n", .out = "apple\n"},
        {.name = "empty lines give one empty line, before all 7-bit text", .in = "b\n\n!\n\n\na\n",
         .out = "\n!\na\nb\n"},
        {.name = "a last line without a line end is written with one", .in = "b\na", .out = "a\nb\n"},
        {.name = "a trailing blank makes another line, after the line without it", .in = "ab \nab\n",
         .out = "ab\nab \n"},
        {.name = "letters fold up, so [ \\ ] ^ _ ` sort after them", .in = "a_b\naZ\n`\n[\nz\n^\n",
         .out = "aZ\na_b\nz\n[\n^\n`\n"},
        {.name = "a prefix orders before the longer line", .in = "ABCD\nabc\n", .out = "abc\nABCD\n"},
        {.name = "digits before letters; the blank before digits", .in = "x1\nx\nxa\nx 2\n",
         .out = "x\nx 2\nx1\nxa\n"},
        {.name = "blanks, tabs and punctuation count like any character", .in = "a b\na\tb\na-b\n",
         .out = "a\tb\na b\na-b\n"},
        {.name = "carriage returns never reach the comparison", .in = "b\r\nA\r\na\n", .out = "A\nb\n"},
        {.name = "Ctrl-Z ends the input", .in = "b\na\x1A" "c\n", .out = "a\nb\n"},
    };
    for (const auto &c : cases)
        check("lineorder", c);
}

TEST(Lineorder, LongCommonBeginnings)
{
    // Lines that agree, ignoring case, over many characters and differ late or in length.
    check("lineorder", {.name = "lines differing after a long equal beginning",
                        .in = "ABCDEFGHIJKLMNOPq2\nabcdefghijklmnopQ1\nabcdefghijklmnop\nabcdefgh\n"
                              "ABCDEFGHIJKLMNOPQ1\nabcdefghijklmnopq\nabcdefghijklmnopQ\n",
                        .out = "abcdefgh\nabcdefghijklmnop\nabcdefghijklmnopq\nabcdefghijklmnopQ1\n"
                               "ABCDEFGHIJKLMNOPq2\n"});
    // Word-and-line records: the fixed-width numbers sort numerically, and a record that
    // differs from an earlier one only in the case of its word is a duplicate.
    check("lineorder", {.name = "word-and-line records",
                        .in = "the         10\nThe          9\nthem          2\nTHE          9\nthe          9\n",
                        .out = "The          9\nthe         10\nthem          2\n"});
}

TEST(Lineorder, HighBytesAndNuls)
{
    // Bytes 128 to 255 order before every 7-bit character and before the end of a line; a NUL
    // byte orders after the end of a line. Bytes 128 to 255 are never folded.
    check("lineorder", {.name = "bytes 128 to 255", .in = "ab\nab\x80\n\xE9t\xE9\n\xC9T\xC9\nA\n",
                        .out = "\xC9T\xC9\n\xE9t\xE9\nA\nab\x80\nab\n"});
    check("lineorder", {.name = "NUL bytes are characters of the line",
                        .in = std::string("a\0\n", 3) + std::string("a\0\xFF\n", 4) + "a\nA\xFF\na\xFF\n",
                        .out = "A\xFF\na\n" + std::string("a\0\xFF\n", 4) + std::string("a\0\n", 3)});
}

TEST(Lineorder, LongLines)
{
    // Lines far longer than a read block are compared and written whole.
    std::string a(300000, 'a'), b = a, c = a;
    b.back() = 'B';
    c += 'c';
    std::string two(2000000, 'b'), three(3000000, 'a');
    const clicase cases[] = {
        {.name = "long lines", .in = c + "\n" + b + "\n" + a + "\n" + a + "\n", .out = a + "\n" + c + "\n" + b + "\n"},
        {.name = "lines of megabytes", .in = two + "\n" + three + "\n" + two + "\n", .out = three + "\n" + two + "\n"},
    };
    for (const auto &k : cases)
        check("lineorder", k);
}

TEST(Lineorder, SortedShuffledAndReversedInputGiveTheSameOutput)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 60000; ++i) {
        char b[32];
        std::snprintf(b, sizeof b, "line %07d %c", (i * 7919) % 100000, "aBcD"[i % 4]);
        lines.push_back(b);
    }
    std::sort(lines.begin(), lines.end());  // byte order equals folded order for these lines
    std::string sorted;
    for (const auto &l : lines)
        sorted += l + "\n";
    std::string reversed;
    for (auto l = lines.rbegin(); l != lines.rend(); ++l)
        reversed += *l + "\n";
    auto mixed = lines;
    std::shuffle(mixed.begin(), mixed.end(), std::mt19937(11));
    std::string shuffled, upper;
    for (const auto &l : mixed) {
        shuffled += l + "\n";
        std::string u = l;
        for (char &ch : u)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        upper += u + "\n";
    }
    check("lineorder", {.name = "already sorted", .in = sorted, .out = sorted});
    check("lineorder", {.name = "sorted backwards", .in = reversed, .out = sorted});
    check("lineorder", {.name = "shuffled, then every line again in capitals", .in = shuffled + upper, .out = sorted});
}

TEST(Lineorder, OutOfMemoryIsAFailureWithNothingWritten)
{
#ifdef KITBAG_SANITIZED
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    // 48 MB of distinct lines under a 48 MB address-space limit: the lines cannot all be kept.
    std::string lines;
    for (int i = 0; lines.size() < (48u << 20); ++i)
        lines += "line " + std::to_string(i) + " of a text too large to keep in the memory given\n";
    harness::result r = harness::run(
        "lineorder", {.name = "more lines than memory", .shell = "ulimit -v 49152 && \"$0\" <in >out 2>err",
                      .files = {{"in", lines}}});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.readfile("out"), "");
    std::string err = r.readfile("err");
    EXPECT_TRUE(err == "out of memory in strsave" || err == "out of memory in tree") << err;
}

// Millions of lines that are a few lines repeated, in no order: the memory is that of the few,
// whatever the repeated lines are.
TEST(Lineorder, FewLinesRepeatedInNoOrderNeedLittleMemory)
{
#ifdef KITBAG_SANITIZED
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    const char *const few[] = {"yes", "no", "maybe", "Perhaps", "maybe not"};
    std::string lines;
    uint32_t x = 12345;
    for (int i = 0; i < 4000000; ++i) {
        x = x * 1103515245 + 12345;
        lines += few[(x >> 16) % 5];
        lines += '\n';
    }
    check("lineorder", {.name = "4 million lines of 5 kinds", .shell = "ulimit -v 49152 && \"$0\" <in",
                        .files = {{"in", lines}}, .out = "maybe\nmaybe not\nno\nPerhaps\nyes\n"});
}

// Standard input opened on a directory: reading it fails. Nothing is written to standard
// output, and the failure is reported.
TEST(Lineorder, ReadErrorIsAFailure)
{
    check("lineorder", {.name = "standard input is a directory", .shell = "\"$0\" <d", .files = {{"d/x", ""}},
                        .err = "lineorder: read error", .status = 255});
}

}  // namespace
