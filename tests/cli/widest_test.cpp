// widest: the command line, the longest line and its length, the printable copy.
#include "harness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

using harness::check;
using harness::clicase;

namespace {

const std::string help =
    "widest -- KITBAG.  find longest line in ascii file\n\n"
    "     KITBAG text utilities, free software under the MIT licence\n"
    "     last change:  10/2/89\n\n"
    "     usage:  widest  <infile >outfile\n\n"
    "     input:  STDIN\n"
    "     output: STDOUT\n\n"
    "     options: -v display version and quit\n"
    "\t      -? display help and quit\n";

const std::string version = "widest last change 10/2/89\n";

std::string report(int length, const std::string &line)
{
    return "longest line is " + std::to_string(length) + " characters long:\n" + line;
}

TEST(Widest, CommandLine)
{
    const clicase cases[] = {
        {.name = "-v gives the version line", .args = {"-v"}, .in = "abc\n", .out = version},
        {.name = "-V gives the version line", .args = {"-V"}, .in = "abc\n", .out = version},
        {.name = "-? gives the help screen", .args = {"-?"}, .in = "abc\n", .out = help},
        {.name = "-version is not -v: it is ignored and the input is read", .args = {"-version"}, .in = "abc\n",
         .out = report(3, "abc\n")},
        {.name = "-x is ignored", .args = {"-x"}, .in = "abc\n", .out = report(3, "abc\n")},
        {.name = "only the first argument is looked at", .args = {"name", "-v"}, .in = "abc\n",
         .out = report(3, "abc\n")},
        {.name = "a file name is ignored: the input is standard input", .args = {"abc"}, .in = "xy\n",
         .files = {{"abc", "longer line\n"}}, .out = report(2, "xy\n")},
    };
    for (const auto &c : cases)
        check("widest", c);
}

TEST(Widest, LongestLine)
{
    const clicase cases[] = {
        {.name = "of lines of 5, 9 and 9 characters the first of 9 is shown", .in = "12345\nsecond!!!\nthird!!!!\n",
         .out = report(9, "second!!!\n")},
        {.name = "a longer line later replaces the kept one", .in = "ab\nabc\nabcd\nx\n", .out = report(4, "abcd\n")},
        {.name = "one character without a line end", .in = "x", .out = report(1, "x")},
        {.name = "the longest line is the last and has no line end", .in = "ab\nabcdef", .out = report(6, "abcdef")},
        {.name = "a shorter last line without a line end leaves the kept line end", .in = "abcd\nab",
         .out = report(4, "abcd\n")},
        {.name = "a tab counts as one character and shows as a blank", .in = "a\tb\t\tc\nabc\n",
         .out = report(6, "a b  c\n")},
        {.name = "carriage returns are removed before measuring", .in = "abc\r\nab\r\r\n", .out = report(3, "abc\n")},
        {.name = "a Ctrl-Z ends the input", .in = "ab\nabc\x1A" "abcdefgh\n", .out = report(3, "abc")},
        {.name = "empty lines before the longest line are passed over", .in = "\n\n\nab\n\n",
         .out = report(2, "ab\n")},
    };
    for (const auto &c : cases)
        check("widest", c);
}

TEST(Widest, LongestWhereverItLies)
{
    // The line ends are looked at 64 bytes at a time: a longer line is found whether it begins
    // and ends among the same 64 bytes, begins at their first byte or ends at their last.
    const std::string a61(61, 'a'), b62(62, 'b'), c63(63, 'c'), d64(64, 'd');
    const clicase cases[] = {
        {.name = "62 characters between two line ends of the same 64 bytes, after 61",
         .in = a61 + "\nxx\n" + b62 + "\n", .out = report(62, b62 + "\n")},
        {.name = "a line that ends at the last of 64 bytes, then a longer one from the next",
         .in = c63 + "\n" + d64 + "\n", .out = report(64, d64 + "\n")},
        {.name = "a longer line that ends at the first of 64 bytes", .in = b62 + "\n" + c63 + "\nx\n",
         .out = report(63, c63 + "\n")},
    };
    for (const auto &c : cases)
        check("widest", c);

    // Lines of random lengths up to a bound that grows through the input, so that a longer
    // line turns up again and again, wherever it falls among the 64 bytes and the reader's
    // blocks; of equally long lines the first stays. With a small bound every line is short.
    std::mt19937 rng(5);
    for (std::size_t most : {20, 61, 62, 63, 64, 65, 90, 300}) {
        std::string in, longest;
        while (in.size() < 700000) {
            std::size_t bound = std::min(most, 10 + in.size() * most / 600000);
            std::string line(rng() % (bound + 1), ' ');
            for (char &c : line)
                c = static_cast<char>('a' + rng() % 26);
            if (line.size() > longest.size())
                longest = line;
            in += line + "\n";
        }
        check("widest", {.name = "lines of up to " + std::to_string(most) + " characters", .in = in,
                         .out = report(static_cast<int>(longest.size()), longest + "\n")});
    }
}

TEST(Widest, EmptyInput)
{
    const clicase cases[] = {
        {.name = "no input at all", .err = "widest: empty input", .status = 255},
        {.name = "empty lines only", .in = "\n\n\n", .err = "widest: empty input", .status = 255},
        {.name = "carriage returns only", .in = "\r\n\r\r\n", .err = "widest: empty input", .status = 255},
    };
    for (const auto &c : cases)
        check("widest", c);
}

TEST(Widest, PrintableCopy)
{
    // Each byte reduced to 7 bits; control characters and 127 show as blanks; 0x8D reduces to
    // a carriage return and 0x8A to a line feed, which are shown as they are.
    const clicase cases[] = {
        {.name = "bytes with the eighth bit set show as their 7-bit characters", .in = "caf\xE9 \xC1\xE2\n",
         .out = report(7, "cafi Ab\n")},
        {.name = "control characters and 127 show as blanks", .in = "a\x01\x1B\x7F\x0C" "b\n",
         .out = report(6, "a    b\n")},
        {.name = "0xFF reduces to 127 and shows as a blank", .in = "a\xFF" "b\n", .out = report(3, "a b\n")},
        {.name = "0x8D shows as a carriage return, 0x8A as a line feed", .in = "a\x8D" "b\x8A" "c\n",
         .out = report(5, "a\rb\nc\n")},
        {.name = "a NUL shows as a blank and the rest of the line stays", .in = std::string("ab\0cd\n", 6),
         .out = report(5, "ab cd\n")},
        {.name = "0x80 shows as a blank and the rest of the line stays", .in = "ab\x80" "cd\n",
         .out = report(5, "ab cd\n")},
        {.name = "the length is that of the line as read", .in = "\x81\x82\x83\nab\n", .out = report(3, "   \n")},
    };
    for (const auto &c : cases)
        check("widest", c);
}

TEST(Widest, LinesOfAnyLength)
{
    // Lines far beyond any buffer are measured and shown whole, not in pieces.
    std::string mid(5000, 'm'), megabyte(1 << 20, 'Z');
    // A line of several megabytes, of words, blanks and punctuation.
    std::string several;
    for (int i = 0; i < 600000; ++i)
        several += std::string(i ? " " : "") + (i % 3 ? "lorem" : "x2y") + (i % 7 ? "" : ".");
    std::string big(300000, 'b');
    big[150000] = '\t';
    std::string shown = big;
    shown[150000] = ' ';
    const clicase cases[] = {
        {.name = "a line of 5000 characters", .in = "short\n" + mid + "\nshort\n", .out = report(5000, mid + "\n")},
        {.name = "a line of 300000 characters with a tab in the middle", .in = mid + "\n" + big + "\n" + mid,
         .out = report(300000, shown + "\n")},
        {.name = "a long last line without a line end", .in = "ab\n" + mid, .out = report(5000, mid)},
        {.name = "a line of several megabytes", .in = "a\n" + several + "\nb\n",
         .out = report(static_cast<int>(several.size()), several + "\n")},
        {.name = "a last line of a megabyte without a line end", .in = "ab\n" + megabyte,
         .out = report(1 << 20, megabyte)},
    };
    for (const auto &c : cases)
        check("widest", c);
}

}  // namespace
