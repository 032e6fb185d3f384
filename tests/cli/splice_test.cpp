// splice: the command line, copying, include lines and their names, nesting and its limit.
#include "harness.h"

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;

namespace {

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

const std::string version = "splice last change 9/19/89\n";

// A run on the file "main" with the given files beside it.
clicase onmain(std::string name, std::string main, std::map<std::string, std::string> files, std::string out,
               std::string err = "", int status = 0)
{
    clicase c;
    c.name = std::move(name);
    c.args = {"main"};
    c.files = std::move(files);
    c.files["main"] = std::move(main);
    c.out = std::move(out);
    c.err = std::move(err);
    c.status = status;
    return c;
}

TEST(Splice, CommandLine)
{
    const clicase cases[] = {
        {"-v gives the version line", {"-v"}, "", {}, {}, version},
        {"-V gives the version line", {"-V"}, "", {}, {}, version},
        {"only the second character counts: -vx is the version", {"-vx"}, "", {}, {}, version},
        {"-? gives the help screen", {"-?"}, "", {}, {}, help},
        {"-?x gives the help screen", {"-?x"}, "", {}, {}, help},
        {"an argument after -v is ignored", {"-v", "nofile"}, "", {}, {}, version},
        {"-x names a file, which is missing", {"-x"}, "", {}, {}, "", "splice: can't open -x\n", 255},
        {"-x names a file, which is there", {"-x"}, "", {{"-x", "dash x\n"}}, {}, "dash x\n"},
        {"- alone names a file", {"-"}, "stdin\n", {{"-", "dash\n"}}, {}, "dash\n"},
        {"-? is only the help screen as the first argument", {"f", "-?"}, "", {{"f", "text\n"}}, {}, "text\n"},
        {"a missing input file", {"nofile"}, "", {}, {}, "", "splice: can't open nofile\n", 255},
        {"a directory cannot be read as the input", {"d"}, "", {{"d/x", ""}}, {}, "", "splice: can't open d\n", 255},
        {"no argument reads standard input", {}, "one\n#include \"h\"\nthree\n", {{"h", "two\n"}}, {},
         "one\ntwo\nthree\n"},
        {"empty standard input gives nothing", {}, "", {}, {}, ""},
    };
    for (const auto &c : cases)
        check("splice", c);
}

TEST(Splice, CopiesTextUnchanged)
{
    const std::string high = "caf\xE9 \x80\xFF\tend\n";
    const clicase cases[] = {
        {"a text without include lines is copied byte for byte", {}, "int a;\n\n  x = *p; /* c */\n" + high + "last",
         {}, {}, "int a;\n\n  x = *p; /* c */\n" + high + "last"},
        {"a NUL byte is copied and the rest of its line with it", {}, std::string("a\0b\nc\0", 6), {}, {},
         std::string("a\0b\nc\0", 6)},
        {"carriage returns never reach the output", {}, "one\r\ntw\ro\r\n", {}, {}, "one\ntwo\n"},
        {"Ctrl-Z ends the input", {}, "one\ntwo\x1Athree\n", {}, {}, "one\ntwo"},
    };
    for (const auto &c : cases)
        check("splice", c);
}

TEST(Splice, WhichLinesAreIncludeLines)
{
    const std::map<std::string, std::string> h = {{"h", "H\n"}};
    const clicase cases[] = {
        onmain("at the start of the line", "a\n#include \"h\"\nb\n", h, "a\nH\nb\n"),
        onmain("indented by blanks and tabs", "a\n \t  #include\t\"h\"\nb\n", h, "a\nH\nb\n"),
        onmain("after a form feed and a vertical tab", "\f\v#include \"h\"\n", h, "H\n"),
        onmain("#INCLUDE is copied", "#INCLUDE \"h\"\n", h, "#INCLUDE \"h\"\n"),
        onmain("a blank after the # is copied", "# include \"h\"\n", h, "# include \"h\"\n"),
        onmain("no white space before the name is copied", "#include\"h\"\n", h, "#include\"h\"\n"),
        onmain("a longer first word is copied", "#includes \"h\"\n", h, "#includes \"h\"\n"),
        onmain("#include as a later word is copied", "x #include \"h\"\n", h, "x #include \"h\"\n"),
        onmain("a comment after the name is not written", "#include \"h\"  /* the h */\nb\n", h, "H\nb\n"),
        onmain("the last line of the input may be an include line", "a\n#include \"h\"", h, "a\nH\n"),
    };
    for (const auto &c : cases)
        check("splice", c);
}

TEST(Splice, TheNameOnTheLine)
{
    const clicase cases[] = {
        onmain("angle brackets name a file of the working directory", "#include <stdio.h>\n",
               {{"stdio.h", "std\n"}}, "std\n"),
        onmain("angle brackets and the file missing", "a\n#include <stdio.h>\nb\n", {}, "a\n",
               "splice: can't open stdio.h\n", 255),
        onmain("whatever stands around the name is removed", "#include 'q.h'\n#include xr.hx\n",
               {{"q.h", "Q\n"}, {"r.h", "R\n"}}, "Q\nR\n"),
        onmain("a name without quotes loses two characters and leaves a directory", "#include a.h\n", {}, "",
               "splice: can't open .\n", 255),
        onmain("#include alone gives the empty name", "#include\n", {}, "", "splice: can't open \n", 255),
        onmain("#include and blanks give the empty name", "#include   \n", {}, "", "splice: can't open \n", 255),
        onmain("\"\" gives the empty name", "#include \"\"\n", {}, "", "splice: can't open \n", 255),
        onmain("a token of one character gives the empty name", "#include x\n", {}, "",
               "splice: can't open \n", 255),
        onmain("a NUL right after #include ends the line for the scanner",
               std::string("#include\0\"h\"\n", 13), {{"h", "H\n"}}, "", "splice: can't open \n", 255),
        onmain("a name is opened from the working directory, not the including file's",
               "#include \"sub/a.h\"\n", {{"sub/a.h", "#include \"b.h\"\n"}, {"b.h", "top\n"}, {"sub/b.h", "sub\n"}},
               "top\n"),
        onmain("a name with a directory in it", "#include \"sub/b.h\"\n", {{"sub/b.h", "sub\n"}}, "sub\n"),
    };
    for (const auto &c : cases)
        check("splice", c);
}

TEST(Splice, IncludedFiles)
{
    const clicase cases[] = {
        onmain("an included file without a final line end runs on into the next line", "a\n#include \"h\"\nb\n",
               {{"h", "H"}}, "a\nHb\n"),
        onmain("an empty included file drops the include line", "a\n#include \"h\"\nb\n", {{"h", ""}}, "a\nb\n"),
        onmain("nested three deep, in place and in order", "m1\n#include \"a\"\nm2\n",
               {{"a", "a1\n#include \"b\"\na2\n"}, {"b", "b1\n#include \"c\"\nb2\n"}, {"c", "c1\n"}},
               "m1\na1\nb1\nc1\nb2\na2\nm2\n"),
        onmain("the same file included twice", "#include \"h\"\n-\n#include \"h\"\n", {{"h", "H\n"}}, "H\n-\nH\n"),
        onmain("Ctrl-Z ends only the included file", "a\n#include \"h\"\nb\n", {{"h", "H1\nH\x1AH2\n"}},
               "a\nH1\nHb\n"),
        onmain("carriage returns of the include line and the included file are removed",
               "#include \"h\"\r\nb\r\n", {{"h", "H\r\n"}}, "H\nb\n"),
        onmain("what was written before a missing include stays", "before\n#include \"gone.h\"\nafter\n", {},
               "before\n", "splice: can't open gone.h\n", 255),
        onmain("a missing include deep down ends the whole run", "m\n#include \"a\"\nm2\n",
               {{"a", "a\n#include \"gone\"\na2\n"}}, "m\na\n", "splice: can't open gone\n", 255),
    };
    for (const auto &c : cases)
        check("splice", c);
}

// A chain of included files: main includes f1, f1 includes f2, and so on down to f<n>.
clicase chain(std::string name, int n, std::string out, std::string err, int status)
{
    std::map<std::string, std::string> files;
    for (int i = 1; i <= n; ++i) {
        std::string next = i < n ? "#include \"f" + std::to_string(i + 1) + "\"\n" : "";
        files["f" + std::to_string(i)] = std::to_string(i) + "\n" + next;
    }
    return onmain(std::move(name), "#include \"f1\"\n", files, std::move(out), std::move(err), status);
}

std::string numbers(int n)
{
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += std::to_string(i) + "\n";
    return s;
}

TEST(Splice, AtMostTwentyFilesOpen)
{
    // The input and nineteen nested files make twenty open at once, which is allowed.
    check("splice", chain("nineteen nested files", 19, numbers(19), "", 0));
    // The twentieth nested file would be the twenty-first open one.
    check("splice", chain("twenty nested files", 20, numbers(19), "splice: can't open f20\n", 255));

    // A file that includes itself is expanded nineteen times below the input, then refused.
    std::string x19;
    for (int i = 0; i < 19; ++i)
        x19 += "x\n";
    check("splice", onmain("a file that includes itself", "top\n#include \"s\"\nnot reached\n",
                           {{"s", "x\n#include \"s\"\n"}}, "top\n" + x19, "splice: can't open s\n", 255));
    check("splice", onmain("a file that includes itself through another", "#include \"p\"\n",
                           {{"p", "p\n#include \"q\"\n"}, {"q", "q\n#include \"p\"\n"}},
                           "p\nq\np\nq\np\nq\np\nq\np\nq\np\nq\np\nq\np\nq\np\nq\np\n", "splice: can't open q\n",
                           255));
    clicase c = onmain("standard input counts as one of the twenty", "", {{"s", "x\n#include \"s\"\n"}}, x19,
                       "splice: can't open s\n", 255);
    c.args = {};
    c.in = "#include \"s\"\n";
    check("splice", c);
    // Once an include is closed again its place is free: twenty files one after another.
    std::string main;
    std::map<std::string, std::string> files;
    for (int i = 1; i <= 25; ++i) {
        main += "#include \"g" + std::to_string(i) + "\"\n";
        files["g" + std::to_string(i)] = std::to_string(i) + "\n";
    }
    check("splice", onmain("included files are closed after use", main, files, numbers(25)));
}

TEST(Splice, LongLinesStayWhole)
{
    const std::map<std::string, std::string> h = {{"h", "H\n"}};
    const std::string a134(134, 'a');
    const std::string longname(200, 'n');
    const std::string comment(400, 'c');
    const clicase cases[] = {
        onmain("an include after 134 characters of a line is text", a134 + "#include \"h\"\nb\n", h,
               a134 + "#include \"h\"\nb\n"),
        onmain("an include after 134 blanks is still the first word", std::string(134, ' ') + "#include \"h\"\n", h,
               "H\n"),
        onmain("a long comment after the name is not written", "#include \"h\" /*" + comment + "*/\nb\n", h,
               "H\nb\n"),
        onmain("a long name is taken whole", "#include \"" + longname + "\"\n", {{longname, "long\n"}}, "long\n"),
        onmain("a long name that is missing is reported whole", "#include <" + longname + ">\n", {}, "",
               "splice: can't open " + longname + "\n", 255),
        onmain("a long line of an included file is copied whole", "#include \"h\"\n",
               {{"h", std::string(100000, 'z') + "\n"}}, std::string(100000, 'z') + "\n"),
    };
    for (const auto &c : cases)
        check("splice", c);
}

TEST(Splice, WriteErrorIsAFailure)
{
    clicase c = onmain("output to a full disk", "some text\n", {}, "", "splice: write error", 255);
    c.stdoutto = "/dev/full";
    check("splice", c);
}

}  // namespace
