// wordtree: the option groups, what a word is, the counts and their order.
#include "harness.h"

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;

namespace {

// Pins down what wordtree prints for given arguments and standard input. Each test lays out its
// runs as clicase rows, with arguments, input and the exact output expected, and hands them one by
// one to check under the program's name. The three strings here are shared by the option rows; the
// other tests write their expected counts out or build them beside the input. A change to the
// wording, the column width or the sort order therefore shows up as a byte difference.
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
// Built from help, so it has to stay below it: strings in one source file are initialized in the
// order they are defined.
const std::string invalid = "wordtree: invalid option\n" + help;

TEST(Wordtree, CommandLine)
{
    // The option rows still feed the word a, which would give "   1 a" if it were counted. An
    // expected output without that line shows that the option ended the run first.
    const clicase cases[] = {
        {.name = "-v gives the version line", .args = {"-v"}, .in = "a\n", .out = version},
        {.name = "-V gives the version line", .args = {"-V"}, .in = "a\n", .out = version},
        {.name = "-? gives the help screen", .args = {"-?"}, .in = "a\n", .out = help},
        {.name = "-x is an invalid option", .args = {"-x"}, .in = "a\n", .out = invalid},
        {.name = "-vx: the first option character ends the run", .args = {"-vx"}, .in = "a\n", .out = version},
        {.name = "-xv: the invalid character comes first", .args = {"-xv"}, .in = "a\n", .out = invalid},
        {.name = "-? after a passed-over - alone", .args = {"-", "-?"}, .in = "a\n", .out = help},
        {.name = "a file name is ignored and standard input read", .args = {"file.txt"}, .in = "b a\n",
         .files = {{"file.txt", "zz\n"}}, .out = "   1 a\n   1 b\n"},
        {.name = "options after a file name are ignored too", .args = {"file.txt", "-v"}, .in = "b\n",
         .out = "   1 b\n"},
    };
    for (const auto &c : cases)
        check("wordtree", c);
}

TEST(Wordtree, Words)
{
    // Counts are right-aligned in four columns, then a blank and the word. Order goes by byte
    // value, and a word comes before a longer one that it begins, so b stands before b2. The 0xFF
    // row splits its literal because a hex escape takes in every hex digit after it, and would
    // swallow the c and d of cd.
    const clicase cases[] = {
        {.name = "empty input gives no output"},
        {.name = "input without words gives no output", .in = "12 34 ... ?!\n"},
        {.name = "case is kept and ordered by character codes", .in = "The cat saw the CAT.\n",
         .out = "   1 CAT\n   1 The\n   1 cat\n   1 saw\n   1 the\n"},
        {.name = "an apostrophe splits a word", .in = "don't\n", .out = "   1 don\n   1 t\n"},
        {.name = "digits after a letter belong to the word", .in = "x2y\n", .out = "   1 x2y\n"},
        {.name = "digits before a letter are passed over", .in = "42abc\n", .out = "   1 abc\n"},
        {.name = "digits order before capitals, capitals before small letters", .in = "b B b b2 a1 Zz\n",
         .out = "   1 B\n   1 Zz\n   1 a1\n   2 b\n   1 b2\n"},
        {.name = "a word of 26 letters is counted whole", .in = "abcdefghijklmnopqrstuvwxyz\n",
         .out = "   1 abcdefghijklmnopqrstuvwxyz\n"},
        {.name = "a word of exactly 19 letters followed by a blank", .in = "abcdefghijklmnopqrs x\n",
         .out = "   1 abcdefghijklmnopqrs\n   1 x\n"},
        {.name = "the last word without a line end is counted", .in = "one two", .out = "   1 one\n   1 two\n"},
        {.name = "bytes above 0x7F separate words", .in = "caf\xE9s na\xEFve\n",
         .out = "   1 caf\n   1 na\n   1 s\n   1 ve\n"},
        {.name = "a byte 0xFF separates words and does not end the input", .in = "ab\xFF" "cd\xFF\xFF" "ab\n",
         .out = "   2 ab\n   1 cd\n"},
        {.name = "carriage returns are removed, also inside a word", .in = "ab\r\nc\rd\r\n",
         .out = "   1 ab\n   1 cd\n"},
        {.name = "a Ctrl-Z ends the input", .in = "one\x1Atwo\n", .out = "   1 one\n"},
    };
    for (const auto &c : cases)
        check("wordtree", c);
}

TEST(Wordtree, Counts)
{
    std::string many;
    for (int i = 0; i < 10000; ++i)
        many += "w\n";
    // Comes last in the input but first in the expected output, so the row checks sorting as well
    // as width: 2 is padded to four columns while 10000 takes five.
    many += "v v\n";
    // About 1.2 MB: the input comes in many reads, and words that straddle them stay whole.
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "alpha beta9 Gamma\n";
    // Runs longer than the 64 bytes the reader examines at a time.
    const std::string digits(150, '7');
    std::string spaced;
    // The indent runs through 0 to 69 blanks, which shifts each word's start and passes 64. With i
    // from 0 to 199, the remainders 0 and 1 turn up 67 times each and 2 turns up 66 times, hence
    // the expected counts.
    for (int i = 0; i < 200; ++i)
        spaced += std::string(static_cast<std::size_t>(i % 70), ' ') + "w" + std::to_string(i % 3) + "\n";
    std::string huge(300000, 'q'), megabyte(1 << 20, 'a');
    // A digit after the first letter stays in the word, so the 300000 characters must still come
    // out as one entry. It sorts after the plain q, which is its beginning.
    huge[1000] = '7';
    const clicase cases[] = {
        {.name = "a count of 10000 widens its column", .in = many, .out = "   2 v\n10000 w\n"},
        {.name = "words across read boundaries", .in = text, .out = "100000 Gamma\n100000 alpha\n100000 beta9\n"},
        {.name = "a long run of digits before a letter is passed over", .in = digits + "abc " + digits + "\n",
         .out = "   1 abc\n"},
        {.name = "a long run of digits after a letter belongs to the word", .in = "x" + digits + "y z\n",
         .out = "   1 x" + digits + "y\n   1 z\n"},
        {.name = "words at every position", .in = spaced, .out = "  67 w0\n  67 w1\n  66 w2\n"},
        {.name = "a word of 300000 characters", .in = "q " + huge + " q", .out = "   2 q\n   1 " + huge + "\n"},
        {.name = "a word of a megabyte", .in = megabyte + "\ntail words\n",
         .out = "   1 " + megabyte + "\n   1 tail\n   1 words\n"},
    };
    for (const auto &c : cases)
        check("wordtree", c);
}

TEST(Wordtree, SortedInput)
{
    // A sorted word list: every word is new and larger than the last.
    std::string in, out;
    // The nested loops produce the 26 * 26 * 26 = 17576 words already in byte order, so the
    // expected output can be built in the same pass without sorting. Ascending input is the worst
    // case for a binary tree that does not rebalance, since each new word goes one level deeper.
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            for (char c = 'a'; c <= 'z'; ++c) {
                std::string w{a, b, c};
                in += w + "\n";
                out += "   1 " + w + "\n";
            }
    check("wordtree", {.name = "17576 words in order", .in = in, .out = out});
}

}  // namespace
