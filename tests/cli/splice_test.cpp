// splice: the command line, copying, include lines and their names, nesting and its limit.
#include "harness.h"

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;
using harness::onfile;

namespace {

// Part of the expected output, so the mixture of white space matters: three of these lines begin
// with a tab where their neighbours begin with spaces. Evening them out would leave the screen
// looking the same but change the text that the two help cases compare.
const std::string help =
    "splice -- KITBAG. Expand included ascii files\n"
    "\n"
    "     KITBAG text utilities, free software under the MIT licence\n"
    "     last change: 9/19/89\n"
    "\n"
    "     usage:    splice <file\n"
    "\n"
    "     input:    file or STDIN\n"
    "     output:   STDOUT\n"
    "\n"
    "     options:  -v  display version and quit\n"
    "\t       -?  display help and quit\n"
    "\n"
    "     notes:    Replaces lines that begin with #include \"file\"\n"
    "               with file contents.  The #include doesn't have\n"
    "\t       to start in column 1.  Up to 20 open files at a\n"
    "\t       time.\n";

// Four cases share this line. In each the first argument has v or V as its second character, and
// nothing after that character, in the same argument or a later one, changes the result.
const std::string version = "splice last change 9/19/89\n";

// The first argument is an option only if its second character is v, V or ?. Anything else that
// starts with a dash is opened as a file, which is why -x appears twice, once without such a file
// and once with it. The case for a lone dash also fills standard input, so that reading the wrong
// source would show as "stdin" instead of "dash".
TEST(Splice, CommandLine)
{
    // Designated initializers must follow the order in which clicase declares its members, so a
    // row may leave fields out but not reorder them. A field left out takes its default, and the
    // last row relies on this for everything but its name.
    const clicase cases[] = {
        {.name = "-v gives the version line", .args = {"-v"}, .out = version},
        {.name = "-V gives the version line", .args = {"-V"}, .out = version},
        {.name = "only the second character counts: -vx is the version", .args = {"-vx"}, .out = version},
        {.name = "-? gives the help screen", .args = {"-?"}, .out = help},
        {.name = "-?x gives the help screen", .args = {"-?x"}, .out = help},
        {.name = "an argument after -v is ignored", .args = {"-v", "nofile"}, .out = version},
        {.name = "-x names a file, which is missing", .args = {"-x"}, .err = "splice: can't open -x\n", .status = 255},
        {.name = "-x names a file, which is there", .args = {"-x"}, .files = {{"-x", "dash x\n"}}, .out = "dash x\n"},
        {.name = "- alone names a file", .args = {"-"}, .in = "stdin\n", .files = {{"-", "dash\n"}}, .out = "dash\n"},
        {.name = "-? is only the help screen as the first argument", .args = {"f", "-?"}, .files = {{"f", "text\n"}},
         .out = "text\n"},
        {.name = "a missing input file", .args = {"nofile"}, .err = "splice: can't open nofile\n", .status = 255},
        {.name = "a directory cannot be read as the input", .args = {"d"}, .files = {{"d/x", ""}},
         .err = "splice: can't open d\n", .status = 255},
        {.name = "no argument reads standard input", .in = "one\n#include \"h\"\nthree\n", .files = {{"h", "two\n"}},
         .out = "one\ntwo\nthree\n"},
        {.name = "empty standard input gives nothing"},
    };
    for (const auto &c : cases)
        check("splice", c);
}

TEST(Splice, CopiesTextUnchanged)
{
    // The bytes above 0x7F are here because 0xFF kept in a signed char equals -1, the usual value
    // of EOF. A reader that mixed the two up would stop in the middle of this line. The blank
    // after \xE9 also ends the hex escape, which otherwise takes in every hex digit that follows.
    const std::string high = "caf\xE9 \x80\xFF\tend\n";
    // The NUL case passes the length 6 (a, NUL, b, line end, c, NUL), since a string built from
    // the bare literal would end at the first NUL and hold only "a". Carriage returns go even in
    // mid-line: "tw\ro" becomes "two". Ctrl-Z drops itself and all that follows, and no line end
    // is put in its place, so the last output line is a bare "two".
    const clicase cases[] = {
        {.name = "a text without include lines is copied byte for byte",
         .in = "int a;\n\n  x = *p; /* c */\n" + high + "last",
         .out = "int a;\n\n  x = *p; /* c */\n" + high + "last"},
        {.name = "a NUL byte is copied and the rest of its line with it", .in = std::string("a\0b\nc\0", 6),
         .out = std::string("a\0b\nc\0", 6)},
        {.name = "carriage returns never reach the output", .in = "one\r\ntw\ro\r\n", .out = "one\ntwo\n"},
        {.name = "Ctrl-Z ends the input", .in = "one\ntwo\x1Athree\n", .out = "one\ntwo"},
    };
    for (const auto &c : cases)
        check("splice", c);
}

// An include line is optional white space, then #include in lower case as a complete word, ended
// by white space or the end of the line. The rows change one part of that rule at a time, so a
// failing row points to the part that broke.
TEST(Splice, WhichLinesAreIncludeLines)
{
    // Given to the rows that expect a plain copy as well. If such a line were wrongly expanded, H
    // would turn up in the output, which tells more than an error about a missing file.
    const std::map<std::string, std::string> h = {{"h", "H\n"}};
    // The include line is replaced together with its own line end: "a", the include and "b" give
    // "a\nH\nb\n" with no empty line between. The line end after H comes from the file h, which is
    // why the last row still ends in one although its input does not.
    const clicase cases[] = {
        onfile("main", {.name = "at the start of the line", .in = "a\n#include \"h\"\nb\n", .files = h,
                        .out = "a\nH\nb\n"}),
        onfile("main", {.name = "indented by blanks and tabs", .in = "a\n \t  #include\t\"h\"\nb\n", .files = h,
                        .out = "a\nH\nb\n"}),
        onfile("main", {.name = "after a form feed and a vertical tab", .in = "\f\v#include \"h\"\n", .files = h,
                        .out = "H\n"}),
        onfile("main", {.name = "#INCLUDE is copied", .in = "#INCLUDE \"h\"\n", .files = h, .out = "#INCLUDE \"h\"\n"}),
        onfile("main", {.name = "a blank after the # is copied", .in = "# include \"h\"\n", .files = h,
                        .out = "# include \"h\"\n"}),
        onfile("main", {.name = "no white space before the name is copied", .in = "#include\"h\"\n", .files = h,
                        .out = "#include\"h\"\n"}),
        onfile("main", {.name = "a longer first word is copied", .in = "#includes \"h\"\n", .files = h,
                        .out = "#includes \"h\"\n"}),
        onfile("main", {.name = "#include as a later word is copied", .in = "x #include \"h\"\n", .files = h,
                        .out = "x #include \"h\"\n"}),
        onfile("main", {.name = "a comment after the name is not written", .in = "#include \"h\"  /* the h */\nb\n",
                        .files = h, .out = "H\nb\n"}),
        onfile("main", {.name = "the last line of the input may be an include line", .in = "a\n#include \"h\"",
                        .files = h, .out = "a\nH\n"}),
    };
    for (const auto &c : cases)
        check("splice", c);
}

// The name is the next run of characters up to white space, less its first and last character,
// whatever those are. So <stdio.h> gives stdio.h, xr.hx gives r.h, and a.h without quotes gives
// ".", the working directory, which cannot be read as a file. Two quotes with nothing between
// them, or a single character, leave nothing, and the message then ends in a blank after "open".
TEST(Splice, TheNameOnTheLine)
{
    // In the NUL row the length 13 counts #include (8), the NUL (1), the quoted h (3) and the line
    // end (1). The file h exists there, so the error proves that the scan stopped at the NUL. In
    // the row on the working directory two files named b.h exist with different text, so the
    // output tells which one was opened.
    const clicase cases[] = {
        onfile("main", {.name = "angle brackets name a file of the working directory", .in = "#include <stdio.h>\n",
                        .files = {{"stdio.h", "std\n"}}, .out = "std\n"}),
        onfile("main", {.name = "angle brackets and the file missing", .in = "a\n#include <stdio.h>\nb\n", .out = "a\n",
                        .err = "splice: can't open stdio.h\n", .status = 255}),
        onfile("main", {.name = "whatever stands around the name is removed", .in = "#include 'q.h'\n#include xr.hx\n",
                        .files = {{"q.h", "Q\n"}, {"r.h", "R\n"}}, .out = "Q\nR\n"}),
        onfile("main", {.name = "a name without quotes loses two characters and leaves a directory",
                        .in = "#include a.h\n", .err = "splice: can't open .\n", .status = 255}),
        onfile("main", {.name = "#include alone gives the empty name", .in = "#include\n",
                        .err = "splice: can't open \n", .status = 255}),
        onfile("main", {.name = "#include and blanks give the empty name", .in = "#include   \n",
                        .err = "splice: can't open \n", .status = 255}),
        onfile("main", {.name = "\"\" gives the empty name", .in = "#include \"\"\n", .err = "splice: can't open \n",
                        .status = 255}),
        onfile("main", {.name = "a token of one character gives the empty name", .in = "#include x\n",
                        .err = "splice: can't open \n", .status = 255}),
        onfile("main", {.name = "a NUL right after #include ends the line for the scanner",
                        .in = std::string("#include\0\"h\"\n", 13), .files = {{"h", "H\n"}},
                        .err = "splice: can't open \n", .status = 255}),
        onfile("main", {.name = "a name is opened from the working directory, not the including file's",
                        .in = "#include \"sub/a.h\"\n",
                        .files = {{"sub/a.h", "#include \"b.h\"\n"}, {"b.h", "top\n"}, {"sub/b.h", "sub\n"}},
                        .out = "top\n"}),
        onfile("main", {.name = "a name with a directory in it", .in = "#include \"sub/b.h\"\n",
                        .files = {{"sub/b.h", "sub\n"}}, .out = "sub\n"}),
    };
    for (const auto &c : cases)
        check("splice", c);
}

// Output must come in the order in which the text is met, and a failed include ends the whole run
// at once. What was produced before it has to reach standard output all the same, so the error
// path may not drop text that is still buffered.
TEST(Splice, IncludedFiles)
{
    // More text than the output holds before it writes a block.
    std::string text;
    // Each line has 37 characters besides its number, so the 40000 lines come to 1668890 bytes. A
    // much smaller text might fit in one output block and would then not show whether earlier
    // blocks and the last, partly filled one both arrive.
    for (int i = 0; i < 40000; ++i)
        text += "line " + std::to_string(i) + " of the text before the include\n";
    // Nothing is added where an included file ends. With h holding "H" and no line end, the next
    // line follows directly as "Hb". The Ctrl-Z row ends the same way: h is cut after the H of its
    // second line, and the including file then goes on with "b". In the row with the failure deep
    // down neither a2 nor m2 appears, because the files further up are not resumed.
    const clicase cases[] = {
        onfile("main", {.name = "an included file without a final line end runs on into the next line",
                        .in = "a\n#include \"h\"\nb\n", .files = {{"h", "H"}}, .out = "a\nHb\n"}),
        onfile("main", {.name = "an empty included file drops the include line", .in = "a\n#include \"h\"\nb\n",
                        .files = {{"h", ""}}, .out = "a\nb\n"}),
        onfile("main", {.name = "nested three deep, in place and in order", .in = "m1\n#include \"a\"\nm2\n",
                        .files = {{"a", "a1\n#include \"b\"\na2\n"}, {"b", "b1\n#include \"c\"\nb2\n"}, {"c", "c1\n"}},
                        .out = "m1\na1\nb1\nc1\nb2\na2\nm2\n"}),
        onfile("main", {.name = "the same file included twice", .in = "#include \"h\"\n-\n#include \"h\"\n",
                        .files = {{"h", "H\n"}}, .out = "H\n-\nH\n"}),
        onfile("main", {.name = "Ctrl-Z ends only the included file", .in = "a\n#include \"h\"\nb\n",
                        .files = {{"h", "H1\nH\x1AH2\n"}}, .out = "a\nH1\nHb\n"}),
        onfile("main", {.name = "carriage returns of the include line and the included file are removed",
                        .in = "#include \"h\"\r\nb\r\n", .files = {{"h", "H\r\n"}}, .out = "H\nb\n"}),
        onfile("main", {.name = "what was written before a missing include stays",
                        .in = "before\n#include \"gone.h\"\nafter\n", .out = "before\n",
                        .err = "splice: can't open gone.h\n", .status = 255}),
        onfile("main", {.name = "a megabyte written before a missing include stays",
                        .in = text + "#include \"gone.h\"\nafter\n", .out = text,
                        .err = "splice: can't open gone.h\n", .status = 255}),
        onfile("main", {.name = "a missing include deep down ends the whole run", .in = "m\n#include \"a\"\nm2\n",
                        .files = {{"a", "a\n#include \"gone\"\na2\n"}}, .out = "m\na\n",
                        .err = "splice: can't open gone\n", .status = 255}),
    };
    for (const auto &c : cases)
        check("splice", c);
}

// A chain of included files: f1 includes f2, and so on down to f<n>.
std::map<std::string, std::string> nested(int n)
{
    std::map<std::string, std::string> files;
    // The number stands before the include in each file, so expanding f1 writes 1 to n in rising
    // order, which is just what numbers(n) returns. For n of 0 the map stays empty.
    for (int i = 1; i <= n; ++i) {
        // Only the last file lacks an include, which ends the chain. nested(2) gives f1 as
        // "1\n#include \"f2\"\n" and f2 as "2\n".
        std::string next = i < n ? "#include \"f" + std::to_string(i + 1) + "\"\n" : "";
        files["f" + std::to_string(i)] = std::to_string(i) + "\n" + next;
    }
    return files;
}

std::string numbers(int n)
{
    // The expected output of a chain from nested, or of the first n files of one that is cut
    // short: nested(20) is compared with numbers(19), because f20 is never opened.
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += std::to_string(i) + "\n";
    return s;
}

// The limit counts files open at the same moment, not files read in total, and the input takes one
// of the twenty places. The rows come up to the limit and go past it by a chain, by recursion and
// from standard input, then show that reading many files in turn does not use the places up.
TEST(Splice, AtMostTwentyFilesOpen)
{
    // A file that includes itself is expanded nineteen times below the input, then refused.
    std::string x19;
    for (int i = 0; i < 19; ++i)
        x19 += "x\n";
    // Once an include is closed again its place is free: twenty files one after another.
    std::string sequence;
    // Twenty-five files are enough to show a place that is not given back. With the input open,
    // nineteen places are left, so g20 would be refused if closing an include did not free its
    // place.
    std::map<std::string, std::string> files;
    for (int i = 1; i <= 25; ++i) {
        sequence += "#include \"g" + std::to_string(i) + "\"\n";
        files["g" + std::to_string(i)] = std::to_string(i) + "\n";
    }
    // In the row with p and q, p stands at the odd levels and q at the even ones. Level 19 is
    // therefore a p, the refused twentieth is a q, and the message names q. The last row counts
    // output lines with the error message among them. Without the lower limit s would give 20
    // lines and the chain 19, so asking for equal counts below 19 shows that the platform's
    // refusal came first.
    const clicase cases[] = {
        // The input and nineteen nested files make twenty open at once, which is allowed.
        onfile("main", {.name = "nineteen nested files", .in = "#include \"f1\"\n", .files = nested(19),
                        .out = numbers(19)}),
        // The twentieth nested file would be the twenty-first open one.
        onfile("main", {.name = "twenty nested files", .in = "#include \"f1\"\n", .files = nested(20),
                        .out = numbers(19), .err = "splice: can't open f20\n", .status = 255}),
        onfile("main", {.name = "a file that includes itself", .in = "top\n#include \"s\"\nnot reached\n",
                        .files = {{"s", "x\n#include \"s\"\n"}}, .out = "top\n" + x19,
                        .err = "splice: can't open s\n", .status = 255}),
        onfile("main", {.name = "a file that includes itself through another", .in = "#include \"p\"\n",
                        .files = {{"p", "p\n#include \"q\"\n"}, {"q", "q\n#include \"p\"\n"}},
                        .out = "p\nq\np\nq\np\nq\np\nq\np\nq\np\nq\np\nq\np\nq\np\nq\np\n",
                        .err = "splice: can't open q\n", .status = 255}),
        {.name = "standard input counts as one of the twenty", .in = "#include \"s\"\n",
         .files = {{"s", "x\n#include \"s\"\n"}}, .out = x19, .err = "splice: can't open s\n", .status = 255},
        onfile("main", {.name = "included files are closed after use", .in = sequence, .files = files,
                        .out = numbers(25)}),
        // With ten descriptors the platform refuses a file a few levels down: a file that
        // includes itself, opened again at every level however often it was read, ends at the
        // same depth as a chain of different files (how deep depends on the descriptors the
        // test itself passes on).
        {.name = "the platform's lower limit ends the nesting where it refuses a file",
         .shell = "ulimit -n 10; self=$(\"$0\" s 2>&1 | wc -l); chain=$(\"$0\" f1 2>&1 | wc -l); "
                  "[ \"$self\" = \"$chain\" ] && [ \"$self\" -lt 19 ] && echo same depth",
         .files = [] {
             // Nineteen levels would pass splice's own limit, so under ulimit only the platform
             // can stop this chain. The lambda is called on the spot, because s has to be added to
             // the map before it can initialise the field.
             auto chain = nested(19);
             chain["s"] = "x\n#include \"s\"\n";
             return chain;
         }(),
         .out = "same depth\n"},
    };
    for (const auto &c : cases)
        check("splice", c);
}

// No line length may change the result: a long line is neither split, which could make its later
// part look like the start of a line, nor cut when it holds a name or is copied.
TEST(Splice, LongLinesStayWhole)
{
    const std::map<std::string, std::string> h = {{"h", "H\n"}};
    const std::string a134(134, 'a');
    // Long, yet still within the 255 bytes that common file systems allow for one file name, so
    // that the file can really be created.
    const std::string longname(200, 'n');
    const std::string comment(400, 'c');
    // The include stands behind 1048576 letters and one blank, so it is not the first word of its
    // line. The short second line checks that the start of a line is found again after the long
    // one.
    const std::string far = std::string(1 << 20, 'a') + " #include \"h\"\n#includes are fine\n";
    const clicase cases[] = {
        onfile("main", {.name = "an include after 134 characters of a line is text", .in = a134 + "#include \"h\"\nb\n",
                        .files = h, .out = a134 + "#include \"h\"\nb\n"}),
        onfile("main", {.name = "an include after 134 blanks is still the first word",
                        .in = std::string(134, ' ') + "#include \"h\"\n", .files = h, .out = "H\n"}),
        onfile("main", {.name = "a long comment after the name is not written",
                        .in = "#include \"h\" /*" + comment + "*/\nb\n", .files = h, .out = "H\nb\n"}),
        onfile("main", {.name = "a long name is taken whole", .in = "#include \"" + longname + "\"\n",
                        .files = {{longname, "long\n"}}, .out = "long\n"}),
        onfile("main", {.name = "a long name that is missing is reported whole", .in = "#include <" + longname + ">\n",
                        .err = "splice: can't open " + longname + "\n", .status = 255}),
        onfile("main", {.name = "a long line of an included file is copied whole", .in = "#include \"h\"\n",
                        .files = {{"h", std::string(100000, 'z') + "\n"}}, .out = std::string(100000, 'z') + "\n"}),
        onfile("main", {.name = "an include a megabyte into a line is text", .in = far, .files = h, .out = far}),
    };
    for (const auto &c : cases)
        check("splice", c);
}

// An include line that runs past the reader's block (256 KiB) is read a character at a time as
// far as it must be: here each begins three bytes before the block's end, after a first line
// that fills the rest of the block.
TEST(Splice, IncludeLinesAcrossTheBlockEnd)
{
    const std::map<std::string, std::string> h = {{"h", "H\n"}};
    // 262140 letters and a line end are 262141 bytes, and a block has 262144. The three bytes left
    // take "#in", and "clude" opens the next block.
    const std::string first = std::string(262140, 'x') + "\n";
    // Longer than a whole block, so the last two rows cross a block end without the help of the
    // first line.
    const std::string tail = std::string(300000, 't');
    // For "#includex" the deciding character is the ninth, well beyond the block end, so the word
    // may not be accepted on its first eight alone. In the row with 1000 blanks the input ends
    // while the name is still being looked for, which must give the empty name and not a plain
    // copy of the line.
    const clicase cases[] = {
        onfile("main", {.name = "an include line", .in = first + "#include \"h\"\nafter\n", .files = h,
                        .out = first + "H\nafter\n"}),
        onfile("main", {.name = "a NUL right after #include: the empty name",
                        .in = first + std::string("#include\0\"h\"\n", 13), .files = h, .out = first,
                        .err = "splice: can't open \n", .status = 255}),
        onfile("main", {.name = "#includex is text", .in = first + "#includex \"h\"\nafter\n", .files = h,
                        .out = first + "#includex \"h\"\nafter\n"}),
        onfile("main", {.name = "a line of blanks is copied", .in = first + " \t    \nafter\n", .files = h,
                        .out = first + " \t    \nafter\n"}),
        onfile("main", {.name = "#include and blanks to the end of the input: the empty name",
                        .in = first + "#include" + std::string(1000, ' '), .files = h, .out = first,
                        .err = "splice: can't open \n", .status = 255}),
        onfile("main", {.name = "300 KB after the name on the include line are not written",
                        .in = "#include \"h\" " + tail + "\nafter\n", .files = h, .out = "H\nafter\n"}),
        onfile("main", {.name = "a line of 300 KB whose first word is not #include is copied",
                        .in = "#includes " + tail + "\nafter\n", .files = h, .out = "#includes " + tail + "\nafter\n"}),
    };
    for (const auto &c : cases)
        check("splice", c);
}

}  // namespace
