// wordtree: the option groups, what a word is, the counts and their order.
#include "harness.h"

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;

namespace {

const std::string help =
    "wordtree -- KITBAG. Word frequency count of ascii file (KITBAG text utilities).\n"
    "\n"
    "     free software under the MIT licence\n"
    "     last change: 9/19/89\n"
    "\n"
    "     usage:  wordtree <infile >outfile\n"
    "\n"
    "     input:   STDIN\n"
    "     output:  STDOUT\n"
    "\n"
    "     options: -v display version and quit\n"
    "\t      -? display help and quit\n"
    "\n"
    "     notes:   1. no assumptions as to max words\n"
    "\t      2. compact memory model\n"
    "\t      3. input should be ascii\n";

const std::string version = "wordtree last change 9/19/89\n";
const std::string invalid = "wordtree: invalid option\n" + help;

TEST(Wordtree, CommandLine)
{
    const clicase cases[] = {
        {"-v gives the version line", {"-v"}, "a\n", {}, {}, version},
        {"-V gives the version line", {"-V"}, "a\n", {}, {}, version},
        {"-? gives the help screen", {"-?"}, "a\n", {}, {}, help},
        {"-x is an invalid option", {"-x"}, "a\n", {}, {}, invalid},
        {"-vx: the first option character ends the run", {"-vx"}, "a\n", {}, {}, version},
        {"-xv: the invalid character comes first", {"-xv"}, "a\n", {}, {}, invalid},
        {"-? after a passed-over - alone", {"-", "-?"}, "a\n", {}, {}, help},
        {"a file name is ignored and standard input read", {"file.txt"}, "b a\n", {{"file.txt", "zz\n"}}, {},
         "   1 a\n   1 b\n"},
        {"options after a file name are ignored too", {"file.txt", "-v"}, "b\n", {}, {}, "   1 b\n"},
    };
    for (const auto &c : cases)
        check("wordtree", c);
}

TEST(Wordtree, Words)
{
    const clicase cases[] = {
        {"empty input gives no output", {}, "", {}, {}, ""},
        {"input without words gives no output", {}, "12 34 ... ?!\n", {}, {}, ""},
        {"case is kept and ordered by character codes", {}, "The cat saw the CAT.\n", {}, {},
         "   1 CAT\n   1 The\n   1 cat\n   1 saw\n   1 the\n"},
        {"an apostrophe splits a word", {}, "don't\n", {}, {}, "   1 don\n   1 t\n"},
        {"digits after a letter belong to the word", {}, "x2y\n", {}, {}, "   1 x2y\n"},
        {"digits before a letter are passed over", {}, "42abc\n", {}, {}, "   1 abc\n"},
        {"digits order before capitals, capitals before small letters", {}, "b B b b2 a1 Zz\n", {}, {},
         "   1 B\n   1 Zz\n   1 a1\n   2 b\n   1 b2\n"},
        {"a word of 26 letters is counted whole", {}, "abcdefghijklmnopqrstuvwxyz\n", {}, {},
         "   1 abcdefghijklmnopqrstuvwxyz\n"},
        {"a word of exactly 19 letters followed by a blank", {}, "abcdefghijklmnopqrs x\n", {}, {},
         "   1 abcdefghijklmnopqrs\n   1 x\n"},
        {"the last word without a line end is counted", {}, "one two", {}, {}, "   1 one\n   1 two\n"},
        {"bytes above 0x7F separate words", {}, "caf\xE9s na\xEFve\n", {}, {},
         "   1 caf\n   1 na\n   1 s\n   1 ve\n"},
        {"a byte 0xFF separates words and does not end the input", {}, "ab\xFF" "cd\xFF\xFF" "ab\n", {}, {},
         "   2 ab\n   1 cd\n"},
        {"carriage returns are removed, also inside a word", {}, "ab\r\nc\rd\r\n", {}, {}, "   1 ab\n   1 cd\n"},
        {"a Ctrl-Z ends the input", {}, "one\x1Atwo\n", {}, {}, "   1 one\n"},
    };
    for (const auto &c : cases)
        check("wordtree", c);
}

TEST(Wordtree, Counts)
{
    std::string many;
    for (int i = 0; i < 10000; ++i)
        many += "w\n";
    many += "v v\n";
    check("wordtree", {"a count of 10000 widens its column", {}, many, {}, {}, "   2 v\n10000 w\n"});

    // About 1.2 MB: the input comes in many reads, and words that straddle them stay whole.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "alpha beta9 Gamma\n";
    check("wordtree", {"words across read boundaries", {}, text, {}, {},
                       "100000 Gamma\n100000 alpha\n100000 beta9\n"});

    // Runs longer than the 64 bytes the reader examines at a time.
    const std::string digits(150, '7');
    check("wordtree", {"a long run of digits before a letter is passed over", {}, digits + "abc " + digits + "\n", {},
                       {}, "   1 abc\n"});
    check("wordtree", {"a long run of digits after a letter belongs to the word", {}, "x" + digits + "y z\n", {}, {},
                       "   1 x" + digits + "y\n   1 z\n"});
    std::string spaced;
    for (int i = 0; i < 200; ++i)
        spaced += std::string(static_cast<std::size_t>(i % 70), ' ') + "w" + std::to_string(i % 3) + "\n";
    check("wordtree", {"words at every position", {}, spaced, {}, {}, "  67 w0\n  67 w1\n  66 w2\n"});

    std::string huge(300000, 'q');
    huge[1000] = '7';
    check("wordtree", {"a word of 300000 characters", {}, "q " + huge + " q", {}, {},
                       "   2 q\n   1 " + huge + "\n"});
}

TEST(Wordtree, SortedInput)
{
    // A sorted word list: every word is new and larger than the last.
    std::string in, out;
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            for (char c = 'a'; c <= 'z'; ++c) {
                std::string w{a, b, c};
                in += w + "\n";
                out += "   1 " + w + "\n";
            }
    check("wordtree", {"17576 words in order", {}, in, {}, {}, out});
}

TEST(Wordtree, WriteErrorIsAFailure)
{
    clicase c{"output to a full disk", {}, "some words\n", {}, {}, "", "wordtree: write error", 255};
    c.stdoutto = "/dev/full";
    check("wordtree", c);
}

}  // namespace
