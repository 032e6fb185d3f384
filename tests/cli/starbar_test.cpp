// starbar: the command line, the dialogue and its rejected replies, the chart on standard
// output and in the file, the bar lengths at extended precision, the end of the input and
// write failures.
#include "harness.h"

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;

namespace {

// Expected for -?, and also when no argument is given, where the usage line comes before it. The
// tabs in the options and notes are part of the text.
const std::string help =
    "starbar -- Create histograms.\n"
    "\n"
    "     KITBAG text utilities\n"
    "     free software under the MIT licence\n"
    "     last change: 8/7/89\n"
    "\n"
    "     usage:  starbar outfile or\n"
    "             starbar <infile outfile\n"
    "\n"
    "     input: STDIN\n"
    "     output: STDOUT and file\n"
    "\n"
    "     options:  -v  display version and quit\n"
    "\t       -?  display help and quit\n"
    "\n"
    "     notes: 1.  prompts for number of entries [1 to 50]\n"
    "\t    2.  then, for each entry, prompts for a label [up to 10 char]\n"
    "\t\tand a value [double precision will be used]\n";
const std::string versionline = "starbar last change 8/7/89\n";

// The parentheses matter: in braces, 25 and the line end would be taken as a list of two
// characters. These lines open each dialogue but are missing where the output file is refused, so
// they also show that the file is opened first.
const std::string blank(25, '\n');
const std::string countq = "How Many Entries Will You Make? ";
// Holds the rejection together with the repeated question, so the expected dialogue gets one range
// for each refused count.
const std::string range = "\n\tI Can Only Accept a Number Between 1 and 50!\n\nHow Many Entries Will You Make? ";
// Replies are not echoed into standard output, so the expected dialogue is made of prompts alone,
// one straight after the other. The line end at the front of each prompt is what separates them.
std::string labelq(int k) { return "\nFor Entry " + std::to_string(k) + ", Type a Label (10 Chars Max): "; }
std::string valueq(int k) { return "\nFor Entry " + std::to_string(k) + ", Type a Value: "; }
// The ruler is ten groups of five characters, 50 in all, the length of the longest bar. With tab
// stops every eight columns, two tabs and "SCALE | " take 24 columns, the same as label, blank,
// value and " | " in a bar line (10 + 1 + 10 + 3). No line end follows, so a chart ends right
// after the ruler.
const std::string scale = "\n\t\tSCALE | ----+----+----+----+----+----+----+----+----+----+";
const std::string ended = "starbar: input ended before the dialogue was complete";

// The questions for entries 1 to n, each asked once.
std::string questions(int n)
{
    // Fits only a dialogue in which no label or value reply is refused. Where one is, the tests
    // spell out labelq and valueq and repeat the question that is asked again.
    std::string s;
    for (int k = 1; k <= n; ++k)
        s += labelq(k) + valueq(k);
    return s;
}

// One bar line: the label and value columns as they must look, then the stars.
std::string bar(const char *label10, const char *value10, int stars)
{
    // Both columns must arrive already padded to ten characters, since nothing is padded or
    // checked here. The star count must not be negative: the cast would turn it into an enormous
    // length. With 0 stars the line still ends in the blank after the bar sign.
    return std::string(label10) + " " + value10 + " | " + std::string(static_cast<std::size_t>(stars), '*') + "\n";
}

// A run writing the chart to the file "out": standard output holds the blank lines, the
// dialogue and the chart; the file holds the chart alone.
clicase charted(std::string name, std::string in, const std::string &dialogue, const std::string &chart)
{
    // The chart is needed twice, at the end of standard output and as the content of the file, so
    // any difference between the two copies fails the case.
    return {.name = std::move(name), .args = {"out"}, .in = std::move(in), .out = blank + dialogue + chart,
            .outfiles = {{"out", chart}}};
}

// A run whose answers end before the dialogue is complete: the chart file is created, empty.
clicase failed(std::string name, std::string in, const std::string &dialogue)
{
    // No chart is expected on standard output either, even if some entries were already complete.
    // The empty file follows from opening it before the first question.
    return {.name = std::move(name), .args = {"out"}, .in = std::move(in), .out = blank + dialogue, .err = ended,
            .status = 255, .outfiles = {{"out", ""}}};
}

TEST(Starbar, CommandLine)
{
    // A single positive value is its own largest, so it gets the full 50 stars whatever its size.
    const std::string chart = bar("         x", "       2.0", 50) + scale;
    const clicase cases[] = {
        {.name = "no argument: the usage line and the help screen", .out = "Usage: starbar outputname\n" + help},
        {.name = "-v gives the version line", .args = {"-v"}, .out = versionline},
        {.name = "-V gives the version line", .args = {"-V"}, .out = versionline},
        {.name = "only two characters count: -version", .args = {"-version"}, .out = versionline},
        {.name = "-? gives the help screen", .args = {"-?"}, .out = help},
        {.name = "-?x gives the help screen", .args = {"-?x", "more"}, .out = help},
        {.name = "an output file that cannot be created: nothing asked", .args = {"nodir/out"}, .in = "1\na\n1\n",
         .err = "starbar: Can't open output file", .status = 255},
        {.name = "-x names the output file", .args = {"-x", "ignored"}, .in = "1\nx\n2\n",
         .out = blank + countq + questions(1) + chart, .outfiles = {{"-x", chart}}},
    };
    for (const auto &c : cases)
        check("starbar", c);
}

// A bar is the value times 50 divided by the largest value, cut down to a whole number. In double,
// 50/9 is rounded down, and nine times that falls short of 50 by 2^-49. Rounding the product to
// double would bring it back to 50, while extended precision keeps it below, which gives 49 stars.
// For 4.5 it is just under 25 and gives 24.
TEST(Starbar, BarLengths)
{
    // With 10 as the largest the scale is exactly 5, so nothing is lost. In the last case the
    // printed number and the bar are separate: 7.96 shows as 8.0, but 7.96 / 32768 is far below
    // one star.
    const clicase cases[] = {
        charted("largest 9: 16, 24 and 49 stars, since 50/9 has no exact binary form",
                "3\nthree\n3\nfour.five\n4.5\nnine\n9\n", countq + questions(3),
                bar("     three", "       3.0", 16) + bar(" four.five", "       4.5", 24) +
                    bar("      nine", "       9.0", 49) + scale),
        charted("largest 10: 50 and 25 stars, a negative value none", "3\nten\n10\nfive\n5\nminus\n-2\n",
                countq + questions(3),
                bar("       ten", "      10.0", 50) + bar("      five", "       5.0", 25) +
                    bar("     minus", "      -2.0", 0) + scale),
        // 50 / 1638400 is exactly 2^-15.
        charted("values round to one decimal; a bar below one star is empty",
                "3\nbig\n1638400\nsmall\n0.04\nround\n7.96\n", countq + questions(3),
                bar("       big", " 1638400.0", 50) + bar("     small", "       0.0", 0) +
                    bar("     round", "       8.0", 0) + scale),
    };
    for (const auto &c : cases)
        check("starbar", c);
}

TEST(Starbar, FiftyEntries)
{
    // Starts with the count, the highest one allowed. The loop then adds replies and expected bars
    // side by side, so that both describe the same entries.
    std::string in = "50\n", chart;
    for (int k = 1; k <= 50; ++k) {
        // The longest label has 3 characters and the longest value text 4 ("50.0"). The padding 10
        // - size below is unsigned and would wrap if either grew past ten.
        std::string label = "e" + std::to_string(k);
        std::string value = std::to_string(k) + ".0";
        in += label + "\n" + std::to_string(k) + "\n";
        // The largest value is 50: the scale is exactly 1 and every bar as long as its value.
        chart += bar((std::string(10 - label.size(), ' ') + label).c_str(),
                     (std::string(10 - value.size(), ' ') + value).c_str(), k);
    }
    check("starbar", charted("50 entries are accepted", in, countq + questions(50), chart + scale));
}

// A refused count drops the rest of its line and repeats the count question. The large numbers are
// chosen for what wrapping would do: 65537 cut to 16 bits and 4294967297 cut to 32 bits both
// become 1, which would pass as a valid count.
TEST(Starbar, CountReplies)
{
    // The same single entry ends nearly all the dialogues here, so those cases differ only in the
    // replies before the accepted count.
    const std::string one = bar("         a", "       1.0", 50) + scale;
    const clicase cases[] = {
        charted("0, 51 and -3 are out of range; 1 is accepted", "0\n51\n-3\n1\na\n1\n",
                countq + range + range + range + questions(1), one),
        charted("beyond 16 bits is out of range, not wrapped", "65537\n4294967297\n1\na\n1\n",
                countq + range + range + questions(1), one),
        charted("a count that is no number: the rest of its line is dropped", "many 3\n1\na\n1\n",
                countq + range + questions(1), one),
        charted("a sign alone is no number", "-\n+x 2\n1\na\n1\n", countq + range + range + questions(1), one),
        charted("text after the count is dropped with the label's line", "1 trailing words\n5\n",
                countq + questions(1), bar("     words", "       5.0", 50) + scale),
    };
    for (const auto &c : cases)
        check("starbar", c);
    // Counts beyond every range of integers are out of range too, and so is a word.
    for (const std::string n : {"32767", "32768", "65536", "9223372036854775807", "9223372036854775808",
                                "99999999999999999999", "-99999999999999999999", "abc", "x3"})
        check("starbar", charted("the count " + n, n + "\n1\na\n1\n", countq + range + questions(1), one));
    // Empty lines and blanks before the count are passed over.
    for (const std::string n : {"", " "})
        check("starbar", charted("the count after '" + n + "'", n + "\n1\na\n1\n", countq + questions(1), one));
}

// The two replies treat line ends differently. An empty line is a valid, blank label, whereas a
// value is looked for across empty lines and leading blanks. When a value is refused, only the
// value question comes again and the label is kept.
TEST(Starbar, LabelAndValueReplies)
{
    // From "abcdefghijKL" the label takes ten characters, and "KL" is then read as the value and
    // refused, hence the second valueq. In the last case 0XA0 is 160, so the scale is 50/160 =
    // 0.3125, and 4 gives 1.25, cut to one star.
    const clicase cases[] = {
        charted("an empty label shows as 10 blanks", "1\n\n7\n", countq + questions(1),
                bar("          ", "       7.0", 50) + scale),
        charted("a label of exactly 10 characters stays whole", "1\nabcdefghij\n7\n", countq + questions(1),
                bar("abcdefghij", "       7.0", 50) + scale),
        charted("a longer label is cut; its rest is rejected as the value and the question asked again",
                "1\nabcdefghijKL\n4\n", countq + labelq(1) + valueq(1) + valueq(1),
                bar("abcdefghij", "       4.0", 50) + scale),
        charted("a value that is no number: its line dropped, the question asked again", "1\nlab\nzz 5\n7\n",
                countq + labelq(1) + valueq(1) + valueq(1), bar("       lab", "       7.0", 50) + scale),
        charted("the value may stand on a later line", "1\nlab\n\n\n  8\n", countq + questions(1),
                bar("       lab", "       8.0", 50) + scale),
        charted("carriage returns are removed and Ctrl-Z ends the input", "1\r\nl\rab\r\n3\r\n\x1aignored",
                countq + questions(1), bar("       lab", "       3.0", 50) + scale),
        charted("numbers as scanf reads them: a plus sign, hex digits in capitals, nan with its characters",
                "+3\na\n+4\nb\n0XA0\nc\nnan(x_1)\n", countq + questions(3),
                bar("         a", "       4.0", 1) + bar("         b", "     160.0", 50) +
                    bar("         c", "       nan", 0) + scale),
    };
    for (const auto &c : cases)
        check("starbar", c);
}

// Dividing 50 by the largest value needs care when that is zero, negative, tiny, infinite or not a
// number. In each case the chart must still be complete, with bars that are empty or in
// proportion.
TEST(Starbar, NoScaleToSpeakOf)
{
    // An infinite largest value makes 50 / inf equal to 0, so even the finite 5 gets no star. A
    // nan must not count as the largest: beside it, 2 still sets the scale and gets all 50 stars.
    const clicase cases[] = {
        charted("no value above 0: every bar empty", "3\nz\n0\nm\n-1\nn\n-0.5\n", countq + questions(3),
                bar("         z", "       0.0", 0) + bar("         m", "      -1.0", 0) +
                    bar("         n", "      -0.5", 0) + scale),
        // 2^-1070 and 2^-1071: 50 / 2^-1070 is beyond the double range, and the bars are still
        // in proportion.
        charted("a scale beyond the double range", "3\nt\n0x1p-1070\nh\n0x1p-1071\nn\n-1\n", countq + questions(3),
                bar("         t", "       0.0", 50) + bar("         h", "       0.0", 25) +
                    bar("         n", "      -1.0", 0) + scale),
        charted("an infinite value makes the scale 0", "2\ni\ninf\nf\n5\n", countq + questions(2),
                bar("         i", "       inf", 0) + bar("         f", "       5.0", 0) + scale),
        charted("a value that is not a number gets no bar", "2\nn\nnan\nt\n2\n", countq + questions(2),
                bar("         n", "       nan", 0) + bar("         t", "       2.0", 50) + scale),
    };
    for (const auto &c : cases)
        check("starbar", c);
}

TEST(Starbar, InputEndsTooEarly)
{
    // The expected dialogue shows how far each run got. "1" with a line end leads on to the label
    // question, while a "2" at the very end of the input does not.
    const clicase cases[] = {
        failed("no input at all", "", countq),
        failed("only numbers that are out of range", "99\n", countq + range),
        failed("a count and nothing after it", "2", countq),
        failed("before a label", "1\n", countq + labelq(1)),
        failed("before a value", "1\nlab\n", countq + labelq(1) + valueq(1)),
        failed("before a value, after a rejected one", "1\nlab\nxyz\n", countq + labelq(1) + valueq(1) + valueq(1)),
        failed("before the second entry", "2\na\n1\n", countq + questions(1) + labelq(2)),
    };
    for (const auto &c : cases)
        check("starbar", c);
}

// The output file is refused when it is, by any name, the regular file that standard input
// reads the answers from: before it is emptied and before anything is written.
TEST(Starbar, OutputFileThatIsTheInput)
{
    // A complete, valid dialogue, so without the refusal the run would go through and replace
    // these answers with a chart. The expected content of the file afterwards is therefore the
    // same text.
    const std::string answers = "1\na\n1\n";
    // The shell commands that make a second name of the file "answers", and the name given.
    struct naming {
        // The setup is either empty or ends in "&& ", as it is put directly before the command. If
        // it fails, the program is not started.
        const char *what, *setup, *as;
    };
    // Comparing names would miss most of these. The hard link has a name of its own with nothing
    // in it that points to "answers", so only the identity of the opened file can show that they
    // are the same.
    const naming namings[] = {
        {"its own name", "", "answers"},
        {"a path through another directory", "mkdir x && ", "./x/../answers"},
        {"a hard link", "ln answers link && ", "link"},
        {"a symbolic link", "ln -s answers link && ", "link"},
        {"standard input's own name", "", "/dev/stdin"},
    };
    for (const naming &n : namings)
        check("starbar", {.name = std::string("the answers by ") + n.what,
                          .shell = std::string(n.setup) + "exec \"$0\" " + n.as + " <answers",
                          .files = {{"answers", answers}}, .err = "starbar: the output file is the input file",
                          .status = 255, .outfiles = {{"answers", answers}}});
    // A pipe is written as it is: here the chart's copy goes to standard output too.
    const std::string chart = bar("         a", "       1.0", 50) + scale;
    // The chart is expected twice in a row because the copy meant for the file ends up on the same
    // stream, after the one for standard output.
    check("starbar", {.name = "a chart file that is standard output", .args = {"/dev/stdout"}, .in = answers,
                      .out = blank + countq + questions(1) + chart + chart});
}

TEST(Starbar, ChartFileOnAFullDisk)
{
    // Linux lets /dev/full be opened but fails writes to it for lack of space. A chart this short
    // may sit in a buffer until the file is flushed or closed, so the error has to be noticed
    // there too. Standard output still gets its full chart.
    check("starbar", {.name = "the output file on a full disk", .args = {"/dev/full"}, .in = "1\na\n1\n",
                      .out = blank + countq + questions(1) + bar("         a", "       1.0", 50) + scale,
                      .err = "starbar: write error", .status = 255});
}

}  // namespace
