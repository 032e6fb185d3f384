// headnote: the option groups, the user's manual page and the programmer's documentation.
#include "harness.h"

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;

namespace {

const std::string help =
    "headnote -- KITBAG.  Make documentation from C source.\n"
    "     KITBAG text utilities, free software under the MIT licence\n"
    "     last change: 8/8/89\n"
    "     usage: headnote -p prog.tc >prog.pdo  (programmer doc)\n"
    "            headnote prog.tc >prog.hlp  (user help file)\n"
    "     options: -p  output programmer oriented material in addition to\n"
    "                  user's manual page\n"
    "     input:    file or STDIN\n"
    "     output:   STDOUT\n"
    "     notes: 1.  -p prints program preface and function descriptions.\n"
    "\t\tNormal usage omits the library and compiler lines\n"
    "                from the preface and omits the function descriptions.\n"
    "\t    2.  filename can't begin with -\n";

const std::string version = "headnote last change 8/8/89\n";
const std::string invalid = "headnote: invalid option\n" + help;

// A source with a preface, code, an indented comment, a comment behind code and two function
// descriptions.
const std::string source =
    "/* frob -- frobnicate widgets\n"
    " * usage: frob file\n"
    " * library: kitlib\n"
    " * compiler: tc 2.0\n"
    " */\n"
    "#include <stdio.h>\n"
    "int n; /* a count */\n"
    "  /* indented */\n"
    "/* frob: one widget\n"
    " */\n"
    "int frob(int *p) { return *p; }\n"
    "/* main: the program */\n"
    "int main() { return frob(&n); }\n";

const std::string manual =
    "/* frob -- frobnicate widgets\n"
    " * usage: frob file\n"
    " */\n";

const std::string programmer =
    "/* frob -- frobnicate widgets\n"
    " * usage: frob file\n"
    " * library: kitlib\n"
    " * compiler: tc 2.0\n"
    " */\n"
    "/* frob: one widget\n"
    " */\n"
    "/* main: the program */\n";

clicase onsrc(std::string name, std::vector<std::string> args, std::string src, std::string out)
{
    clicase c;
    c.name = std::move(name);
    c.args = std::move(args);
    c.args.push_back("src");
    c.files = {{"src", std::move(src)}};
    c.out = std::move(out);
    return c;
}

TEST(Headnote, CommandLine)
{
    const clicase cases[] = {
        {"-v gives the version line", {"-v"}, "", {}, {}, version},
        {"-V gives the version line", {"-V"}, "", {}, {}, version},
        {"-? gives the help screen", {"-?"}, "", {}, {}, help},
        {"-x is an invalid option", {"-x"}, "", {}, {}, invalid},
        {"-px: p is taken, then x is invalid", {"-px"}, "", {}, {}, invalid},
        {"-pv: the version as v is reached", {"-pv"}, "", {}, {}, version},
        {"-vx: the version before x is reached", {"-vx"}, "", {}, {}, version},
        {"-xv: the invalid option before v is reached", {"-xv"}, "", {}, {}, invalid},
        {"a later group is handled too", {"-p", "-?"}, "", {}, {}, help},
        {"an option after the file name is ignored", {"src", "-x"}, "", {{"src", "/* a */\n"}}, {}, "/* a */\n"},
        {"a missing file", {"nofile"}, "", {}, {}, "", "headnote: can't open file", 255},
        {"a missing file after -p", {"-p", "nofile"}, "", {}, {}, "", "headnote: can't open file", 255},
        {"a directory cannot be read", {"d"}, "", {{"d/x", ""}}, {}, "", "headnote: can't open file", 255},
        {"no argument reads standard input in the default mode", {}, source, {}, {}, manual},
        {"-p alone reads standard input", {"-p"}, source, {}, {}, programmer},
        {"- alone is an empty option group", {"-", "src"}, "", {{"src", source}}, {}, manual},
    };
    for (const auto &c : cases)
        check("headnote", c);
    check("headnote", onsrc("the default mode on a file", {}, source, manual));
    check("headnote", onsrc("-p on a file", {"-p"}, source, programmer));
    check("headnote", onsrc("-P is -p", {"-P"}, source, programmer));
    check("headnote", onsrc("-p in two groups is still -p", {"-p", "-P"}, source, programmer));
}

TEST(Headnote, ManualPage)
{
    const clicase cases[] = {
        onsrc("the first block, then the run stops", {}, "/*\nline one\nline two\n */\ncode\n/* more */\n",
              "/*\nline one\nline two\n */\n"),
        onsrc("the library and compiler tests are case-sensitive", {},
              "/* tool\nLibrary: kit\nuses libraries\ncompiler used\ncompiler: tc\nCompiler: msc\nmy library\n*/\n",
              "/* tool\nLibrary: kit\ncompiler used\nCompiler: msc\n*/\n"),
        onsrc("a one-line comment is the whole page", {}, "/* tool: does things */\nint x;\n/* more */\n",
              "/* tool: does things */\n"),
        onsrc("the opening line itself can be left out", {}, "/* library part\ntext\n*/\n", "text\n*/\n"),
        onsrc("so can the closing line", {}, "/*\ntext\ncompiler: x */\nafter\n", "/*\ntext\n"),
        onsrc("text before the block is not written", {}, "#include <a.h>\nint x;\n/* doc\n*/\n", "/* doc\n*/\n"),
        onsrc("a comment behind code ends the run with no output", {}, "int n; /* count */\n/* doc */\n", ""),
        onsrc("an indented comment ends the run with no output", {}, "  /* c */\n/* doc */\n", ""),
        onsrc("an indented opening does not begin the block", {}, "  /* c\n/* doc\n*/\n", "/* doc\n*/\n"),
        onsrc("a /* later in the block changes nothing", {}, "/* a\n/* b\nc */\nd\n", "/* a\n/* b\nc */\n"),
        onsrc("a block that is never closed is written to the end", {}, "x\n/* a\nb\n", "/* a\nb\n"),
        onsrc("the final line without a line end is written without one", {}, "/* a\nb */", "/* a\nb */"),
        onsrc("input without a block gives nothing", {}, "int main() { return 0; }\n", ""),
        onsrc("empty input gives nothing", {}, "", ""),
        onsrc("carriage returns are removed", {}, "/* a\r\n b\r\n */\r\n", "/* a\n b\n */\n"),
        onsrc("Ctrl-Z ends the input", {}, "/* a\nb\x1A */\n", "/* a\nb"),
        onsrc("high bytes and NUL bytes are copied", {}, std::string("/* caf\xE9\n\0x\n*/\n", 14),
              std::string("/* caf\xE9\n\0x\n*/\n", 14)),
    };
    for (const auto &c : cases)
        check("headnote", c);
}

TEST(Headnote, ProgrammerDocumentation)
{
    const clicase cases[] = {
        onsrc("every block, with the library and compiler lines", {"-p"},
              "/* t\nlibrary: k\ncompiler: c\n*/\ncode\n/* f */\nmore code\n/* g\n * x\n */\nend\n",
              "/* t\nlibrary: k\ncompiler: c\n*/\n/* f */\n/* g\n * x\n */\n"),
        onsrc("indented comments and comments behind code are not written", {"-p"},
              "x; /* c */\n  /* d */\n\t/* e\n*/\n/* f */\n", "/* f */\n"),
        onsrc("a */ outside a block changes nothing", {"-p"}, "*/\n/* a\nb\n", "/* a\nb\n"),
        onsrc("a /* line inside a block keeps it going to its first */", {"-p"}, "/* a\n/* b\nc */\nd */\n",
              "/* a\n/* b\nc */\n"),
        onsrc("a block that is never closed is written to the end", {"-p"}, "/* a */\nx\n/* b\nc\nd",
              "/* a */\n/* b\nc\nd"),
        onsrc("input without a block gives nothing", {"-p"}, "int x;\nint y; /* y */\n", ""),
    };
    for (const auto &c : cases)
        check("headnote", c);
}

TEST(Headnote, LongLinesStayWhole)
{
    const std::string x134(134, 'x');
    const std::string b200(200, 'b');
    const std::string y3m(3000000, 'y');
    const clicase cases[] = {
        onsrc("a /* after 134 characters does not begin a block", {"-p"}, x134 + "/* not a block\n/* doc */\n",
              "/* doc */\n"),
        onsrc("a */ after 200 characters ends a block", {"-p"}, "/* a\n" + b200 + "*/\ncode\n",
              "/* a\n" + b200 + "*/\n"),
        onsrc("a */ after 200 characters ends the manual page", {}, "/* a\n" + b200 + "*/\n/* b */\n",
              "/* a\n" + b200 + "*/\n"),
        onsrc("a long opening line is written whole", {}, "/*" + b200 + "\n*/\n", "/*" + b200 + "\n*/\n"),
        onsrc("a */ far along a line before the block ends the manual page", {}, x134 + "/* c */\n/* doc */\n",
              ""),
        onsrc("librar far along a line leaves the whole line out", {}, "/* a\n" + b200 + "librar\nc\n*/\n",
              "/* a\nc\n*/\n"),
        onsrc("a very long line of a block", {"-p"}, "/* " + std::string(100000, 'y') + "\n*/\n",
              "/* " + std::string(100000, 'y') + "\n*/\n"),
        // Lines of the manual page longer than the part of a line held in memory (the rest is
        // held in a temporary file until the line's end says whether to write it).
        onsrc("a manual-page line of 3 MB is written whole", {}, "/*\n" + y3m + "\n*/\n", "/*\n" + y3m + "\n*/\n"),
        onsrc("librar at the end of a 3 MB line leaves it out", {}, "/*\n" + y3m + "librar\n" + y3m + "\n*/\n",
              "/*\n" + y3m + "\n*/\n"),
        onsrc("compiler: straddling the middle of a 3 MB line leaves it out", {},
              "/*\n" + y3m.substr(0, 1500000) + "compiler:" + y3m.substr(1500000) + "\nkept\n*/\n", "/*\nkept\n*/\n"),
        onsrc("*/ at the end of a 3 MB line ends the manual page with it", {}, "/*\n" + y3m + "*/\nnot read\n",
              "/*\n" + y3m + "*/\n"),
    };
    for (const auto &c : cases)
        check("headnote", c);
}

TEST(Headnote, WriteErrorIsAFailure)
{
    clicase c = onsrc("output to a full disk", {"-p"}, "/* a */\n", "");
    c.err = "headnote: write error";
    c.status = 255;
    c.stdoutto = "/dev/full";
    check("headnote", c);
}

}  // namespace
