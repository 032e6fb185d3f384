// widest: the command line, the longest line and its length, the printable copy.
#include "harness.h"

#include <gtest/gtest.h>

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
        {"-v gives the version line", {"-v"}, "abc\n", {}, {}, version},
        {"-V gives the version line", {"-V"}, "abc\n", {}, {}, version},
        {"-? gives the help screen", {"-?"}, "abc\n", {}, {}, help},
        {"-version is not -v: it is ignored and the input is read", {"-version"}, "abc\n", {}, {},
         report(3, "abc\n")},
        {"-x is ignored", {"-x"}, "abc\n", {}, {}, report(3, "abc\n")},
        {"only the first argument is looked at", {"name", "-v"}, "abc\n", {}, {}, report(3, "abc\n")},
        {"a file name is ignored: the input is standard input", {"abc"}, "xy\n", {{"abc", "longer line\n"}}, {},
         report(2, "xy\n")},
    };
    for (const auto &c : cases)
        check("widest", c);
}

TEST(Widest, LongestLine)
{
    const clicase cases[] = {
        {"of lines of 5, 9 and 9 characters the first of 9 is shown", {}, "12345\nsecond!!!\nthird!!!!\n", {}, {},
         report(9, "second!!!\n")},
        {"a longer line later replaces the kept one", {}, "ab\nabc\nabcd\nx\n", {}, {}, report(4, "abcd\n")},
        {"one character without a line end", {}, "x", {}, {}, report(1, "x")},
        {"the longest line is the last and has no line end", {}, "ab\nabcdef", {}, {}, report(6, "abcdef")},
        {"a shorter last line without a line end leaves the kept line end", {}, "abcd\nab", {}, {},
         report(4, "abcd\n")},
        {"a tab counts as one character and shows as a blank", {}, "a\tb\t\tc\nabc\n", {}, {},
         report(6, "a b  c\n")},
        {"carriage returns are removed before measuring", {}, "abc\r\nab\r\r\n", {}, {}, report(3, "abc\n")},
        {"a Ctrl-Z ends the input", {}, "ab\nabc\x1A" "abcdefgh\n", {}, {}, report(3, "abc")},
        {"empty lines before the longest line are passed over", {}, "\n\n\nab\n\n", {}, {}, report(2, "ab\n")},
    };
    for (const auto &c : cases)
        check("widest", c);
}

TEST(Widest, EmptyInput)
{
    const clicase cases[] = {
        {"no input at all", {}, "", {}, {}, "", "widest: empty input", 255},
        {"empty lines only", {}, "\n\n\n", {}, {}, "", "widest: empty input", 255},
        {"carriage returns only", {}, "\r\n\r\r\n", {}, {}, "", "widest: empty input", 255},
    };
    for (const auto &c : cases)
        check("widest", c);
}

TEST(Widest, PrintableCopy)
{
    // Each byte reduced to 7 bits; control characters and 127 show as blanks; 0x8D reduces to
    // a carriage return and 0x8A to a line feed, which are shown as they are.
    const clicase cases[] = {
        {"bytes with the eighth bit set show as their 7-bit characters", {}, "caf\xE9 \xC1\xE2\n", {}, {},
         report(7, "cafi Ab\n")},
        {"control characters and 127 show as blanks", {}, "a\x01\x1B\x7F\x0C" "b\n", {}, {}, report(6, "a    b\n")},
        {"0xFF reduces to 127 and shows as a blank", {}, "a\xFF" "b\n", {}, {}, report(3, "a b\n")},
        {"0x8D shows as a carriage return, 0x8A as a line feed", {}, "a\x8D" "b\x8A" "c\n", {}, {},
         report(5, "a\rb\nc\n")},
        {"a NUL shows as a blank and the rest of the line stays", {}, std::string("ab\0cd\n", 6), {}, {},
         report(5, "ab cd\n")},
        {"0x80 shows as a blank and the rest of the line stays", {}, "ab\x80" "cd\n", {}, {}, report(5, "ab cd\n")},
        {"the length is that of the line as read", {}, "\x81\x82\x83\nab\n", {}, {}, report(3, "   \n")},
    };
    for (const auto &c : cases)
        check("widest", c);
}

TEST(Widest, LinesOfAnyLength)
{
    // Lines far beyond any buffer are measured and shown whole, not in pieces.
    std::string mid(5000, 'm');
    std::string big(300000, 'b');
    big[150000] = '\t';
    std::string shown = big;
    shown[150000] = ' ';
    const clicase cases[] = {
        {"a line of 5000 characters", {}, "short\n" + mid + "\nshort\n", {}, {}, report(5000, mid + "\n")},
        {"a line of 300000 characters with a tab in the middle", {}, mid + "\n" + big + "\n" + mid, {}, {},
         report(300000, shown + "\n")},
        {"a long last line without a line end", {}, "ab\n" + mid, {}, {}, report(5000, mid)},
    };
    for (const auto &c : cases)
        check("widest", c);
}

TEST(Widest, WriteErrorIsAFailure)
{
    clicase c{"output to a full disk", {}, "some line\n", {}, {}, "", "widest: write error", 255};
    c.stdoutto = "/dev/full";
    check("widest", c);
}

}  // namespace
