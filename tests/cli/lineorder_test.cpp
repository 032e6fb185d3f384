// lineorder: the command line, case-insensitive order, the first spelling kept, and lines of
// any content and length.
#include "harness.h"

#include <algorithm>
#include <cstdlib>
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
        {"-? gives the help screen", {"-?"}, "b\na\n", {}, {}, help},
        {"-v gives the version line", {"-v"}, "b\na\n", {}, {}, version},
        {"-V gives the version line", {"-V"}, "", {}, {}, version},
        {"-vx: the first option character ends the run", {"-vx"}, "", {}, {}, version},
        {"an unknown option character", {"-x"}, "b\na\n", {}, {}, "lineorder: invalid option\n" + help},
        {"-xv: the unknown character comes first", {"-xv"}, "", {}, {}, "lineorder: invalid option\n" + help},
        {"a file name is ignored and standard input read", {"file.txt"}, "b\na\n", {{"file.txt", "z\n"}}, {},
         "a\nb\n"},
        {"arguments after a file name are not examined", {"file.txt", "-v"}, "b\na\n", {}, {}, "a\nb\n"},
        {"a lone - is passed over", {"-", "-v"}, "", {}, {}, version},
    };
    for (const auto &c : cases)
        check("lineorder", c);
}

TEST(Lineorder, OrderAndDuplicates)
{
    const clicase cases[] = {
        {"empty input writes nothing", {}, "", {}, {}, ""},
        {"one spelling of each line, the first seen", {}, "pear\nApple\napple\nPEAR\nbanana\n", {}, {},
         "Apple\nbanana\npear\n"},
        {"mixed-case variants of one line", {}, "apple\nApple\nAPPLE\n", {}, {}, "apple\n"},
        {"empty lines give one empty line, before all 7-bit text", {}, "b\n\n!\n\n\na\n", {}, {}, "\n!\na\nb\n"},
        {"a last line without a line end is written with one", {}, "b\na", {}, {}, "a\nb\n"},
        {"a trailing blank makes another line, after the line without it", {}, "ab \nab\n", {}, {}, "ab\nab \n"},
        {"letters fold up, so [ \\ ] ^ _ ` sort after them", {}, "a_b\naZ\n`\n[\nz\n^\n", {}, {},
         "aZ\na_b\nz\n[\n^\n`\n"},
        {"a prefix orders before the longer line", {}, "ABCD\nabc\n", {}, {}, "abc\nABCD\n"},
        {"digits before letters; the blank before digits", {}, "x1\nx\nxa\nx 2\n", {}, {}, "x\nx 2\nx1\nxa\n"},
        {"blanks, tabs and punctuation count like any character", {}, "a b\na\tb\na-b\n", {}, {},
         "a\tb\na b\na-b\n"},
        {"carriage returns never reach the comparison", {}, "b\r\nA\r\na\n", {}, {}, "A\nb\n"},
        {"Ctrl-Z ends the input", {}, "b\na\x1A" "c\n", {}, {}, "a\nb\n"},
    };
    for (const auto &c : cases)
        check("lineorder", c);
}

TEST(Lineorder, LongCommonBeginnings)
{
    // Lines that agree, ignoring case, over many characters and differ late or in length.
    check("lineorder", {"lines differing after a long equal beginning", {},
                        "ABCDEFGHIJKLMNOPq2\nabcdefghijklmnopQ1\nabcdefghijklmnop\nabcdefgh\n"
                        "ABCDEFGHIJKLMNOPQ1\nabcdefghijklmnopq\nabcdefghijklmnopQ\n",
                        {}, {}, "abcdefgh\nabcdefghijklmnop\nabcdefghijklmnopq\nabcdefghijklmnopQ1\n"
                                "ABCDEFGHIJKLMNOPq2\n"});
    // Word-and-line records: the fixed-width numbers sort numerically, and a record that
    // differs from an earlier one only in the case of its word is a duplicate.
    check("lineorder", {"word-and-line records", {},
                        "the         10\nThe          9\nthem          2\nTHE          9\nthe          9\n",
                        {}, {}, "The          9\nthe         10\nthem          2\n"});
}

TEST(Lineorder, HighBytesAndNuls)
{
    // Bytes 128 to 255 order before every 7-bit character and before the end of a line; a NUL
    // byte orders after the end of a line. Bytes 128 to 255 are never folded.
    check("lineorder", {"bytes 128 to 255", {}, "ab\nab\x80\n\xE9t\xE9\n\xC9T\xC9\nA\n", {}, {},
                        "\xC9T\xC9\n\xE9t\xE9\nA\nab\x80\nab\n"});
    check("lineorder", {"NUL bytes are characters of the line", {},
                        std::string("a\0\n", 3) + std::string("a\0\xFF\n", 4) + "a\nA\xFF\na\xFF\n", {}, {},
                        "A\xFF\na\n" + std::string("a\0\xFF\n", 4) + std::string("a\0\n", 3)});
}

TEST(Lineorder, LongLines)
{
    // Lines far longer than a read block are compared and written whole.
    std::string a(300000, 'a'), b = a, c = a;
    b.back() = 'B';
    c += 'c';
    check("lineorder", {"long lines", {}, c + "\n" + b + "\n" + a + "\n" + a + "\n", {}, {},
                        a + "\n" + c + "\n" + b + "\n"});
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
    check("lineorder", {"already sorted", {}, sorted, {}, {}, sorted});
    check("lineorder", {"sorted backwards", {}, reversed, {}, {}, sorted});
    check("lineorder", {"shuffled, then every line again in capitals", {}, shuffled + upper, {}, {}, sorted});
}

TEST(Lineorder, WriteErrorIsAFailure)
{
    clicase c{"output to a full disk", {}, "b\na\n", {}, {}, "", "lineorder: write error", 255};
    c.stdoutto = "/dev/full";
    check("lineorder", c);
}

TEST(Lineorder, OutOfMemoryIsAFailureWithNothingWritten)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    // 48 MB of distinct lines under a 48 MB address-space limit: the lines cannot all be kept.
    std::string lines;
    for (int i = 0; lines.size() < (48u << 20); ++i)
        lines += "line " + std::to_string(i) + " of a text too large to keep in the memory given\n";
    harness::result r = harness::run("lineorder", {"setup", {}, "", {{"in", lines}}});
    std::string cmd = "cd '" + r.dir + "' && ulimit -v 49152 && '" + harness::program("lineorder") +
                      "' <in >out 2>err";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(r.readfile("out"), "");
    std::string err = r.readfile("err");
    EXPECT_TRUE(err == "out of memory in strsave" || err == "out of memory in tree") << err;
#endif
}

TEST(Lineorder, ReadErrorIsAFailure)
{
    // Standard input opened on a directory: reading it fails. Nothing is written to standard
    // output, and the failure is reported.
    harness::result r = harness::run("lineorder", {"setup", {}, "", {{"d/x", ""}}});
    std::string cmd = "cd '" + r.dir + "' && '" + harness::program("lineorder") + "' <d >out 2>err";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(r.readfile("out"), "");
    EXPECT_EQ(r.readfile("err"), "lineorder: read error");
}

}  // namespace
