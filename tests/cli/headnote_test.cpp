// headnote: the option groups, the user's manual page and the programmer's documentation.
#include "harness.h"

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;
using harness::onfile;

namespace {

// Compared byte for byte, so the mix of tabs and blanks in the notes is part of the expectation.
// It must stand before invalid, which is built from it: objects in one source file are initialised
// from top to bottom.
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
// An invalid option is answered with one line and then the whole help screen. The cases below
// expect this on standard output with status 0, not on the error stream.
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

// With -p the same source gives its three blocks that open at the start of a line, with the
// library and compiler lines kept. The comment behind int n and the indented one are left out.
const std::string programmer =
    "/* frob -- frobnicate widgets\n"
    " * usage: frob file\n"
    " * library: kitlib\n"
    " * compiler: tc 2.0\n"
    " */\n"
    "/* frob: one widget\n"
    " */\n"
    "/* main: the program */\n";

// Option letters take effect from left to right, and v, ? or an invalid letter ends the run at
// once. That is why -vx gives the version while -xv gives the invalid-option text. A file that
// cannot be opened gives status 255 and a message without a line end.
TEST(Headnote, CommandLine)
{
    // The designated initialisers must follow the order of clicase's fields, or the code does not
    // compile. A field left out is still checked at its default: no .err means an empty error
    // stream, and no .status means 0.
    const clicase cases[] = {
        {.name = "-v gives the version line", .args = {"-v"}, .out = version},
        {.name = "-V gives the version line", .args = {"-V"}, .out = version},
        {.name = "-? gives the help screen", .args = {"-?"}, .out = help},
        {.name = "-x is an invalid option", .args = {"-x"}, .out = invalid},
        {.name = "-px: p is taken, then x is invalid", .args = {"-px"}, .out = invalid},
        {.name = "-pv: the version as v is reached", .args = {"-pv"}, .out = version},
        {.name = "-vx: the version before x is reached", .args = {"-vx"}, .out = version},
        {.name = "-xv: the invalid option before v is reached", .args = {"-xv"}, .out = invalid},
        {.name = "a later group is handled too", .args = {"-p", "-?"}, .out = help},
        {.name = "an option after the file name is ignored", .args = {"src", "-x"}, .files = {{"src", "/* a */\n"}},
         .out = "/* a */\n"},
        {.name = "a missing file", .args = {"nofile"}, .err = "headnote: can't open file", .status = 255},
        {.name = "a missing file after -p", .args = {"-p", "nofile"}, .err = "headnote: can't open file",
         .status = 255},
        {.name = "a directory cannot be read", .args = {"d"}, .files = {{"d/x", ""}},
         .err = "headnote: can't open file", .status = 255},
        {.name = "no argument reads standard input in the default mode", .in = source, .out = manual},
        {.name = "-p alone reads standard input", .args = {"-p"}, .in = source, .out = programmer},
        {.name = "- alone is an empty option group", .args = {"-", "src"}, .files = {{"src", source}}, .out = manual},
        onfile("src", {.name = "the default mode on a file", .in = source, .out = manual}),
        onfile("src", {.name = "-p on a file", .args = {"-p"}, .in = source, .out = programmer}),
        onfile("src", {.name = "-P is -p", .args = {"-P"}, .in = source, .out = programmer}),
        onfile("src", {.name = "-p in two groups is still -p", .args = {"-p", "-P"}, .in = source, .out = programmer}),
    };
    for (const auto &c : cases)
        check("headnote", c);
}

TEST(Headnote, ManualPage)
{
    const clicase cases[] = {
        onfile("src", {.name = "the first block, then the run stops",
                       .in = "/*\nline one\nline two\n */\ncode\n/* more */\n",
                       .out = "/*\nline one\nline two\n */\n"}),
        onfile("src", {.name = "the library and compiler tests are case-sensitive",
                       .in = "/* tool\nLibrary: kit\nuses libraries\ncompiler used\ncompiler: tc\nCompiler: msc\n"
                             "my library\n*/\n",
                       .out = "/* tool\nLibrary: kit\ncompiler used\nCompiler: msc\n*/\n"}),
        onfile("src", {.name = "a one-line comment is the whole page",
                       .in = "/* tool: does things */\nint x;\n/* more */\n", .out = "/* tool: does things */\n"}),
        onfile("src", {.name = "the opening line itself can be left out", .in = "/* library part\ntext\n*/\n",
                       .out = "text\n*/\n"}),
        onfile("src", {.name = "so can the closing line", .in = "/*\ntext\ncompiler: x */\nafter\n",
                       .out = "/*\ntext\n"}),
        onfile("src", {.name = "text before the block is not written", .in = "#include <a.h>\nint x;\n/* doc\n*/\n",
                       .out = "/* doc\n*/\n"}),
        onfile("src", {.name = "a comment behind code ends the run with no output",
                       .in = "int n; /* count */\n/* doc */\n"}),
        onfile("src", {.name = "an indented comment ends the run with no output", .in = "  /* c */\n/* doc */\n"}),
        onfile("src", {.name = "an indented opening does not begin the block", .in = "  /* c\n/* doc\n*/\n",
                       .out = "/* doc\n*/\n"}),
        onfile("src", {.name = "a /* later in the block changes nothing", .in = "/* a\n/* b\nc */\nd\n",
                       .out = "/* a\n/* b\nc */\n"}),
        onfile("src", {.name = "a block that is never closed is written to the end", .in = "x\n/* a\nb\n",
                       .out = "/* a\nb\n"}),
        onfile("src", {.name = "the final line without a line end is written without one", .in = "/* a\nb */",
                       .out = "/* a\nb */"}),
        onfile("src", {.name = "input without a block gives nothing", .in = "int main() { return 0; }\n"}),
        onfile("src", {.name = "empty input gives nothing"}),
        onfile("src", {.name = "carriage returns are removed", .in = "/* a\r\n b\r\n */\r\n",
                       .out = "/* a\n b\n */\n"}),
        onfile("src", {.name = "Ctrl-Z ends the input", .in = "/* a\nb\x1A */\n", .out = "/* a\nb"}),
        onfile("src", {.name = "high bytes and NUL bytes are copied", .in = std::string("/* caf\xE9\n\0x\n*/\n", 14),
                       .out = std::string("/* caf\xE9\n\0x\n*/\n", 14)}),
    };
    for (const auto &c : cases)
        check("headnote", c);
}

TEST(Headnote, ProgrammerDocumentation)
{
    const clicase cases[] = {
        onfile("src", {.name = "every block, with the library and compiler lines", .args = {"-p"},
                       .in = "/* t\nlibrary: k\ncompiler: c\n*/\ncode\n/* f */\nmore code\n/* g\n * x\n */\nend\n",
                       .out = "/* t\nlibrary: k\ncompiler: c\n*/\n/* f */\n/* g\n * x\n */\n"}),
        onfile("src", {.name = "indented comments and comments behind code are not written", .args = {"-p"},
                       .in = "x; /* c */\n  /* d */\n\t/* e\n*/\n/* f */\n", .out = "/* f */\n"}),
        onfile("src", {.name = "a */ outside a block changes nothing", .args = {"-p"}, .in = "*/\n/* a\nb\n",
                       .out = "/* a\nb\n"}),
        onfile("src", {.name = "a /* line inside a block keeps it going to its first */", .args = {"-p"},
                       .in = "/* a\n/* b\nc */\nd */\n", .out = "/* a\n/* b\nc */\n"}),
        onfile("src", {.name = "a block that is never closed is written to the end", .args = {"-p"},
                       .in = "/* a */\nx\n/* b\nc\nd", .out = "/* a */\n/* b\nc\nd"}),
        onfile("src", {.name = "input without a block gives nothing", .args = {"-p"},
                       .in = "int x;\nint y; /* y */\n"}),
    };
    for (const auto &c : cases)
        check("headnote", c);
}

// A mark counts wherever it stands in a line, but an opening counts just at the line's start.
// These cases put the marks far along a line, where a reader that cut long lines into pieces would
// take the start of a piece for the start of a line.
TEST(Headnote, LongLinesStayWhole)
{
    const std::string x134(134, 'x');
    const std::string b200(200, 'b');
    // Three million bytes cover more than eleven of the reader's 262,144-byte blocks, so such a
    // line cannot lie within one of them.
    const std::string y3m(3000000, 'y');
    const clicase cases[] = {
        onfile("src", {.name = "a /* after 134 characters does not begin a block", .args = {"-p"},
                       .in = x134 + "/* not a block\n/* doc */\n", .out = "/* doc */\n"}),
        onfile("src", {.name = "a */ after 200 characters ends a block", .args = {"-p"},
                       .in = "/* a\n" + b200 + "*/\ncode\n", .out = "/* a\n" + b200 + "*/\n"}),
        onfile("src", {.name = "a */ after 200 characters ends the manual page",
                       .in = "/* a\n" + b200 + "*/\n/* b */\n", .out = "/* a\n" + b200 + "*/\n"}),
        onfile("src", {.name = "a long opening line is written whole", .in = "/*" + b200 + "\n*/\n",
                       .out = "/*" + b200 + "\n*/\n"}),
        onfile("src", {.name = "a */ far along a line before the block ends the manual page",
                       .in = x134 + "/* c */\n/* doc */\n"}),
        onfile("src", {.name = "librar far along a line leaves the whole line out",
                       .in = "/* a\n" + b200 + "librar\nc\n*/\n", .out = "/* a\nc\n*/\n"}),
        onfile("src", {.name = "a very long line of a block", .args = {"-p"},
                       .in = "/* " + std::string(100000, 'y') + "\n*/\n",
                       .out = "/* " + std::string(100000, 'y') + "\n*/\n"}),
        // Lines of the manual page longer than the part of a line held in memory (the rest is
        // held in a temporary file until the line's end says whether to write it).
        onfile("src", {.name = "a manual-page line of 3 MB is written whole", .in = "/*\n" + y3m + "\n*/\n",
                       .out = "/*\n" + y3m + "\n*/\n"}),
        onfile("src", {.name = "librar at the end of a 3 MB line leaves it out",
                       .in = "/*\n" + y3m + "librar\n" + y3m + "\n*/\n", .out = "/*\n" + y3m + "\n*/\n"}),
        onfile("src", {.name = "compiler: straddling the middle of a 3 MB line leaves it out",
                       .in = "/*\n" + y3m.substr(0, 1500000) + "compiler:" + y3m.substr(1500000) + "\nkept\n*/\n",
                       .out = "/*\nkept\n*/\n"}),
        onfile("src", {.name = "*/ at the end of a 3 MB line ends the manual page with it",
                       .in = "/*\n" + y3m + "*/\nnot read\n", .out = "/*\n" + y3m + "*/\n"}),
    };
    for (const auto &c : cases)
        check("headnote", c);
}

// A word that the reader's block end (256 KiB) splits is still found: each case puts the
// block end inside it, after a padding line.
TEST(Headnote, WordsAcrossTheBlockEnd)
{
    // Offsets count from 0, so the first block holds bytes 0 to 262143 and byte 262144 begins the
    // second.
    const std::size_t BLOCK = 262144;
    // The y's that fill the file from offset `from` up to offset `to`.
    auto pad = [](std::size_t from, std::size_t to) { return std::string(to - from, 'y'); };
    // Three bytes long, which is why the padding after it starts at offset 3. Padding that begins
    // the file itself starts at 0.
    const std::string open = "/*\n";
    const clicase cases[] = {
        // "lib" before the block end, "rar" after it.
        {.name = "librar split: the line is left out", .args = {"doc.c"},
         .files = {{"doc.c", open + pad(3, BLOCK - 3) + "librar\n */\n"}}, .out = open + " */\n"},
        {.name = "compiler: split: the line is left out", .args = {"doc.c"},
         .files = {{"doc.c", open + pad(3, BLOCK - 4) + "compiler: tc\n */\n"}}, .out = open + " */\n"},
        {.name = "*/ split: the line ends the manual page", .args = {"doc.c"},
         .files = {{"doc.c", open + pad(3, BLOCK - 1) + "*/ end\nnot read\n"}},
         .out = open + pad(3, BLOCK - 1) + "*/ end\n"},
        {.name = "*/ split before any block: no manual page", .args = {"doc.c"},
         .files = {{"doc.c", pad(0, BLOCK - 1) + "*/\n/* doc */\n"}}},
        {.name = "-p: */ split ends the block", .args = {"-p", "doc.c"},
         .files = {{"doc.c", open + pad(3, BLOCK - 1) + "*/ end\ncode\n/* next */\n"}},
         .out = open + pad(3, BLOCK - 1) + "*/ end\n/* next */\n"},
        {.name = "*/ before the block end and its line's rest after it", .args = {"doc.c"},
         .files = {{"doc.c", open + pad(3, BLOCK - 10) + "*/" + std::string(20, 'z') + "\nnot read\n"}},
         .out = open + pad(3, BLOCK - 10) + "*/" + std::string(20, 'z') + "\n"},
        {.name = "-p: a * at the block end, no / after it", .args = {"-p", "doc.c"},
         .files = {{"doc.c", open + pad(3, BLOCK - 1) + "*x\n*/\ncode\n"}},
         .out = open + pad(3, BLOCK - 1) + "*x\n*/\n"},
        {.name = "-p: */ before the block end and its line's rest after it", .args = {"-p", "doc.c"},
         .files = {{"doc.c", open + pad(3, BLOCK - 10) + "*/" + std::string(20, 'z') + "\ncode\n"}},
         .out = open + pad(3, BLOCK - 10) + "*/" + std::string(20, 'z') + "\n"},
        {.name = "-p: /* split at the start of a line opens a block", .args = {"-p", "doc.c"},
         .files = {{"doc.c", pad(0, BLOCK - 2) + "\n/* doc */\n"}}, .out = "/* doc */\n"},
    };
    for (const auto &c : cases)
        check("headnote", c);
}

// A manual-page line longer than what is held in memory goes to a temporary file: in TMPDIR,
// or in /tmp when TMPDIR is not set, is empty, or names no directory a file can be made in.
const std::string longline = "/*\n" + std::string(3000000, 'y') + "\n*/\n";

// The document has no line to leave out and ends with its block, so each case expects the input
// back unchanged, all 3,000,007 bytes, wherever the temporary file was made.
TEST(Headnote, TemporaryFileForALongLine)
{
    const std::string &doc = longline;
    // The harness passes on no TMPDIR of the test's own, so the first case really runs without
    // one. Relative values are taken from the working directory: no/such/dir does not exist there,
    // and doc.c is the input file itself, in which no file can be created.
    const clicase cases[] = {
        {.name = "TMPDIR not set", .args = {"doc.c"}, .files = {{"doc.c", doc}}, .out = doc},
        {.name = "TMPDIR empty", .args = {"doc.c"}, .files = {{"doc.c", doc}}, .env = {{"TMPDIR", ""}}, .out = doc},
        {.name = "TMPDIR a missing directory", .args = {"doc.c"}, .files = {{"doc.c", doc}},
         .env = {{"TMPDIR", "no/such/dir"}}, .out = doc},
        {.name = "TMPDIR a file, not a directory", .args = {"doc.c"}, .files = {{"doc.c", doc}},
         .env = {{"TMPDIR", "doc.c"}}, .out = doc},
    };
    for (const auto &c : cases)
        check("headnote", c);
}

// When no temporary file can be made at all, the run says so after the lines before the long
// one. Here no descriptor is left for it: every descriptor but the three streams is closed,
// then there is room for one more, the dynamic loader's, then the document's. (Not in a build
// that counts coverage, whose counts need a descriptor of their own at the end.)
TEST(Headnote, NoTemporaryFileAtAll)
{
#ifdef KITBAG_COVERAGE
    GTEST_SKIP() << "the coverage counts cannot be written without a descriptor";
#endif
    // A limit of 4 allows descriptors 0 to 3, one beyond the three streams. The exec keeps the
    // same process, so the limit and the closed descriptors hold for the program, which gets its
    // path from $0 and doc.c from "$@". The first line is still expected on standard output, since
    // it was complete before the long line needed the temporary file.
    check("headnote", {.name = "no temporary file can be made", .args = {"doc.c"},
                       .shell = "for fd in $(ls /proc/$$/fd); do [ \"$fd\" -gt 2 ] && eval \"exec $fd>&-\"; done; "
                                "ulimit -n 4; exec \"$0\" \"$@\"",
                       .files = {{"doc.c", longline}}, .out = "/*\n", .err = "headnote: can't make a temporary file",
                       .status = 255});
}

TEST(Headnote, EveryPlaceOfTheMarksAtABlockEnd)
{
    // Read from a file, the reader's blocks are 256 KiB long: a long first line moves the end of
    // the first block over every byte of a stretch that holds a "/" beginning a line, openings
    // at the start of a line and a "*/" outside a block, so that each of its bytes is in turn the
    // last of a block and the first of the next.
    constexpr std::size_t block = 256 * 1024;
    // args picks the mode, text is the stretch placed at the block end, and out is what must come
    // out wherever in text the block ends.
    struct stretch {
        std::vector<std::string> args;
        std::string text, out;
    };
    const stretch stretches[] = {
        {{"-p"}, "x\n/y\n/*a\n*/\nz*/\n/*b*/\n", "/*a\n*/\n/*b*/\n"},
        {{}, "x\n/y\n/*a\n*/\nz*/\n/*b*/\n", "/*a\n*/\n"},
        {{}, "x\n/y\nz*/\n/*a\n*/\n", ""},
    };
    // With block - k leading x's, the last byte of the first block is text[k - 1]. In the first
    // stretch k = 2 ends the block on a line end, k = 3 on the / of "/y", and k = 6 between the /
    // and * of the first opening. The x's join the x that begins text, so the line structure is
    // the same for each k. At k = text.size() the file ends exactly with the block.
    for (const auto &s : stretches)
        for (std::size_t k = 1; k <= s.text.size(); ++k)
            check("headnote", onfile("src", {.name = "the block ends " + std::to_string(k) + " bytes before the end of " +
                                                         s.text + (s.args.empty() ? "" : " with -p"),
                                             .args = s.args,
                                             .in = std::string(block - k, 'x') + s.text,
                                             .out = s.out}));
}

}  // namespace
