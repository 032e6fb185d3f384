// wordtally: the command line, what a word is, the report's layout, the length table and the
// full word table.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>

using harness::check;
using harness::clicase;
using harness::onfile;

namespace {

// Runs wordtally on prepared input and compares its whole report, byte for byte, with text put
// together here. A report is the heading, the counted words in alphabetical order two to a line,
// and the table of word lengths, and the helpers entry and lengths build the last two parts. Some
// tests write entries out as literals instead, so that the layout does not rest on the helper
// alone. The last test fills the program's hash table on purpose, using a copy of its hash
// function to find words that collide.
const std::string help =
    "wordtally -- word frequency analyzer\n"
    "\n"
    "     KITBAG text utilities\n"
    "     free software under the MIT licence\n"
    "\n"
    "     last change:  8/9/89\n"
    "\n"
    "     usage:  wordtally infile\n"
    "\n"
    "     input:  file\n"
    "     output: STDOUT\n"
    "\n"
    "     options: -v  display version and quit\n"
    "\t      -?  display help and quit\n";

const std::string version = "wordtally last change 8/9/89\n";

// The titles appear twice because the entries are printed two to a line.
const std::string heading =
    "\tNumber of\t\t\t  Number of\n"
    "\tTimes Used:      Actual Word:     Times Used:       Actual Word:\n"
    "\t-----------------------------     ------------------------------ \n";

// The length table after the words: distinct words by length, the given lengths nonzero.
std::string lengths(const std::map<int, int> &n)
{
    // The line ends at the front also finish an entry line that holds a single word. With an odd
    // number of words one of the three is used up that way; with an even number the pair has
    // already ended its own line.
    std::string s = "\n\n\n\t\t  NumChars:    NumWords:\n\t\t  ---------    ---------\n";
    // All 19 rows are printed, also those with no words. Row 19 takes words of 19 letters and of
    // any greater length.
    for (int len = 1; len <= 19; ++len) {
        char row[64];
        auto it = n.find(len);
        // A length that is not in the map is shown as 0, so callers list just the lengths that
        // occur.
        std::snprintf(row, sizeof row, "\t\t\t %2d          %3d\n", len, it == n.end() ? 0 : it->second);
        s += row;
    }
    return s;
}

// One report entry: "\t%3d ... %-20s".
std::string entry(int count, const std::string &word)
{
    char head[32];
    std::snprintf(head, sizeof head, "\t%3d ... ", count);
    // The size test is needed because the subtraction is unsigned: for a word of 25 letters, 20 -
    // 25 would wrap to a huge count instead of giving no blanks. No line end is added; the caller
    // puts one after each second entry.
    return head + word + std::string(word.size() < 20 ? 20 - word.size() : 0, ' ');
}

TEST(Wordtally, CommandLine)
{
    const std::string cant = "wordtally: can't open input file";
    // An argument counts as an option by its second character alone, so "-version" acts as -v. A
    // dash followed by anything else, or by nothing, is treated as a file name, which is why "-x"
    // fails in one case and is read in another where such a file exists.
    const clicase cases[] = {
        {.name = "no argument: the usage line and the help screen", .out = "USAGE: wordtally infile\n" + help},
        {.name = "-v gives the version line", .args = {"-v"}, .out = version},
        {.name = "-V gives the version line", .args = {"-V"}, .out = version},
        {.name = "-version: only the second character is looked at", .args = {"-version"}, .out = version},
        {.name = "-? gives the help screen", .args = {"-?"}, .out = help},
        {.name = "-?x gives the help screen", .args = {"-?x"}, .out = help},
        {.name = "-x is a file name that cannot be opened", .args = {"-x"}, .err = cant, .status = 255},
        {.name = "- alone is a file name that cannot be opened", .args = {"-"}, .err = cant, .status = 255},
        {.name = "a missing file", .args = {"nofile"}, .err = cant, .status = 255},
        {.name = "a directory cannot be opened", .args = {"."}, .err = cant, .status = 255},
        {.name = "-x names an existing file, which is read", .args = {"-x"}, .files = {{"-x", "word "}},
         .out = heading + "\t  1 ... WORD                " + lengths({{4, 1}})},
        {.name = "only the first argument is looked at", .args = {"doc", "-v"}, .files = {{"doc", "b "}},
         .out = heading + entry(1, "B") + lengths({{1, 1}})},
    };
    for (const auto &c : cases)
        check("wordtally", c);
}

TEST(Wordtally, Report)
{
    // A count of four digits no longer fits the three columns of the entry, and the rest of the
    // line moves one place to the right.
    std::string go1000;
    for (int i = 0; i < 1000; ++i)
        go1000 += "Go\n";
    // In "don't e-mail" the apostrophe and the hyphen leave DON, T, E and MAIL, printed in sorted
    // order as DON, E, MAIL, T. The length table then has two words of length 1, one of 3 and one
    // of 4.
    const clicase cases[] = {
        onfile("doc", {.name = "an empty file: the headings and 19 rows of 0", .out = heading + lengths({})}),
        onfile("doc", {.name = "a file without letters", .in = "123 -- 456\n", .out = heading + lengths({})}),
        // One entry: the line holds it alone and the length table's heading ends it, so two
        // empty lines come before the NumChars heading.
        onfile("doc", {.name = "case is folded and words are shown in capitals", .in = "The the THE.\n",
                       .out = heading + "\t  3 ... THE                 " + lengths({{3, 1}})}),
        onfile("doc", {.name = "two entries to a line, in alphabetical order; apostrophes and hyphens split words",
                       .in = "don't e-mail\n",
                       .out = heading + "\t  1 ... DON                 \t  1 ... E                   \n"
                              "\t  1 ... MAIL                \t  1 ... T                   \n" +
                              lengths({{1, 2}, {3, 1}, {4, 1}})}),
        onfile("doc", {.name = "the last word is counted when the input ends with a letter", .in = "alpha beta alpha",
                       .out = heading + entry(2, "ALPHA") + entry(1, "BETA") + "\n" + lengths({{4, 1}, {5, 1}})}),
        onfile("doc", {.name = "digits split words", .in = "x2y 2x\n",
                       .out = heading + entry(2, "X") + entry(1, "Y") + "\n" + lengths({{1, 2}})}),
        onfile("doc", {.name = "the length table counts distinct words, not occurrences", .in = "aa aa aa b\n",
                       .out = heading + entry(3, "AA") + entry(1, "B") + "\n" + lengths({{1, 1}, {2, 1}})}),
        onfile("doc", {.name = "a count of 1000 widens its column",
                       .in = go1000,
                       .out = heading + "\t1000 ... GO                  " + lengths({{2, 1}})}),
    };
    for (const auto &c : cases)
        check("wordtally", c);
}

TEST(Wordtally, WordLengths)
{
    // 18 is the last length with a row of its own; 19 and 25 letters share the row after it.
    const std::string w18 = "ABCDEFGHIJKLMNOPQR";
    const std::string w19 = "ABCDEFGHIJKLMNOPQRS";
    const std::string w25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    const std::string w300(300, 'Z');
    // The 300 letter word comes once in small letters and once in capitals, the second time at the
    // very end of the input with nothing after it. A count of 2 shows that it is folded, compared
    // and stored at full length and not lost at the end.
    const clicase cases[] = {
        onfile("doc", {.name = "18 letters go to row 18; 19 and 25 letters both to row 19",
                       .in = "abcdefghijklmnopqr abcdefghijklmnopqrs abcdefghijklmnopqrstuvwxy\n",
                       .out = heading + "\t  1 ... " + w18 + "  \t  1 ... " + w19 + " \n" + "\t  1 ... " + w25 +
                              lengths({{18, 1}, {19, 2}})}),
        onfile("doc", {.name = "a word longer than 20 letters pushes the rest of its line to the right",
                       .in = "abcdefghijklmnopqrstuvwxy zz\n",
                       .out = heading + "\t  1 ... ABCDEFGHIJKLMNOPQRSTUVWXY\t  1 ... ZZ                  \n" +
                              lengths({{2, 1}, {19, 1}})}),
        onfile("doc", {.name = "a word of 300 letters is counted whole",
                       .in = "a " + std::string(300, 'z') + " a " + w300,
                       .out = heading + entry(2, "A") + entry(2, w300) + "\n" + lengths({{1, 1}, {19, 1}})}),
    };
    for (const auto &c : cases)
        check("wordtally", c);
}

TEST(Wordtally, SevenBitReading)
{
    // 0xC1 and 0xE2 lose their eighth bit and read as "Ab", which folds to the same word as the
    // other two. The literal with 0xB0 and 0xA0 is split because the letters b and c would
    // otherwise be read as further hex digits.
    const clicase cases[] = {
        onfile("doc", {.name = "bytes with the eighth bit set read as their 7-bit letters", .in = "\xC1\xE2 ab AB\n",
                       .out = heading + entry(3, "AB") + lengths({{2, 1}})}),
        // 0xB0 reads as the digit 0 and 0xA0 as a blank: neither is a letter.
        onfile("doc", {.name = "high bytes that reduce to non-letters split words", .in = "a\xB0" "b\xA0" "c\n",
                       .out = heading + entry(1, "A") + entry(1, "B") + "\n" + entry(1, "C") + lengths({{1, 3}})}),
        onfile("doc", {.name = "carriage returns are removed, also inside a word", .in = "ab\r\nc\rd\r\n",
                       .out = heading + entry(1, "AB") + entry(1, "CD") + "\n" + lengths({{2, 2}})}),
        onfile("doc", {.name = "a Ctrl-Z ends the input", .in = "one\x1Atwo\n",
                       .out = heading + entry(1, "ONE") + lengths({{3, 1}})}),
    };
    for (const auto &c : cases)
        check("wordtally", c);
}

// The home entry of a word in the 1009-entry table: the 16-bit sum of c_k * 257^k, read as a
// signed 16-bit number, its magnitude modulo 1009.
int home(const std::string &w)
{
    // For "AAAAA" the powers of 257 cut to 16 bits are 1, 257, 513, 769 and 1025, with the sum
    // 2565. Times 65 that is 166725, or 35653 in 16 bits, which reads as -29883 when signed; 29883
    // modulo 1009 is 622.
    uint32_t h = 0, p = 1;
    for (unsigned char c : w) {
        h = (h + c * p) & 0xFFFF;
        p = (p * 257) & 0xFFFF;
    }
    // m is an int, so its sign can be changed even when the 16-bit value is -32768, which has no
    // positive counterpart in 16 bits.
    int m = static_cast<int16_t>(static_cast<uint16_t>(h));
    return (m < 0 ? -m : m) % 1009;
}

TEST(Wordtally, FullTable)
{
    // Words that share one home entry can reach only the home entry and the 503 other entries
    // of the probe sequence (home + i*i for i below 504): the 505th such word finds no room.
    std::vector<std::string> same;
    // Any home entry would do. Taking that of the first string tried means "AAAAA" is itself the
    // first word collected.
    int target = home("AAAAA");
    for (std::string w = "AAAAA"; same.size() < 505; ) {
        if (home(w) == target)
            same.push_back(w);
        // Counts upwards as with digits, the last letter moving fastest: "AAAAZ" becomes "AAABA".
        // The strings are therefore visited in alphabetical order, which leaves same sorted.
        int i = 4;
        while (w[i] == 'Z')
            w[i--] = 'A';
        ++w[i];
    }
    // Given in reverse alphabetical order, with words after the one that does not fit.
    std::string doc;
    // Going backwards makes same[0], the first in the alphabet, the 505th word read and so the one
    // that finds no room.
    for (auto it = same.rbegin(); it != same.rend(); ++it)
        doc += *it + "\n";
    // These words are missing from the expected report, which shows that counting stops at the
    // first word that does not fit.
    doc += "after more words\n";
    // Leaves out same[0]; the remaining 504 are already in the order of the report.
    std::vector<std::string> counted(same.begin() + 1, same.end());
    std::string out = heading;
    // A line end follows each second entry. As 504 is even, the last of the 252 lines is complete.
    for (std::size_t i = 0; i < counted.size(); ++i)
        out += entry(1, counted[i]) + (i % 2 ? "\n" : "");
    out += lengths({{5, 504}});
    // The partial report is still expected in full on standard output, with the message and status
    // 255 telling that it is incomplete.
    check("wordtally", onfile("doc", {.name = "the report of the words counted before the table filled, then a failure",
                                      .in = doc, .out = out, .err = "wordtally: word table full, report is partial",
                                      .status = 255}));
}

}  // namespace
