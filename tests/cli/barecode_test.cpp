// barecode: the option groups, and the comment and quote machine.
#include "harness.h"

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;

namespace {

// Expected help text, spelled out to the byte: some lines are indented with tabs and others with
// spaces, and the doubled backslashes in the usage line stand for single ones in the output. An
// editor that converts tabs would change what the tests demand.
const std::string help =
    "barecode -- delete comments from a valid C program.  Handle quoted\n"
    "     strings and character constants.\n"
    "\n"
    "     KITBAG text utilities\n"
    "     free software under the MIT licence\n"
    "\n"
    "     last change: 11/9/89\n"
    "\n"
    "     usage:    linepick [^\\s\\t\\n] <foo.c |barecode |wc\n"
    "\n"
    "     options:  -v  display version and quit\n"
    "\t       -?  display help and quit\n"
    "\n"
    "     input:    STDIN\n"
    "     output:   STDOUT\n"
    "\n"
    "     notes:    1.  the first part of the pipeline above deletes lines\n"
    "\t\t   that contain only whitespace; the final result should\n"
    "\t\t   approximate non-commentary lines of code\n";
const std::string versionline = "barecode last change 11/9/89\n";
// The message and the help screen are expected together on standard output. This string must stay
// below help, because namespace-scope strings in one file are initialized in the order they are
// defined.
const std::string invalid = "barecode: invalid option\n" + help;

TEST(Barecode, CommandLine)
{
    // Filtering turns this input into "ab\n", so a case's output shows whether the program went on
    // to read its input or answered an option and stopped.
    const std::string src = "a/* c */b\n";
    // Fields left out of a case keep the defaults of clicase. The pairs "-vx" and "-xv" fix the
    // rule that the first character after the dash decides: the first prints the version, the
    // second is refused although it holds a v.
    const clicase cases[] = {
        {.name = "-? is the help screen", .args = {"-?"}, .in = src, .out = help},
        {.name = "-v is the version line", .args = {"-v"}, .in = src, .out = versionline},
        {.name = "-V is the version line", .args = {"-V"}, .in = src, .out = versionline},
        {.name = "only the first option character acts: -vx", .args = {"-vx"}, .in = src, .out = versionline},
        {.name = "only the first option character acts: -?v", .args = {"-?v"}, .in = src, .out = help},
        {.name = "an unknown character is an invalid option", .args = {"-x"}, .in = src, .out = invalid},
        {.name = "an unknown character before v", .args = {"-xv"}, .in = src, .out = invalid},
        {.name = "a second dash is an unknown character", .args = {"--"}, .in = src, .out = invalid},
        {.name = "a lone dash is passed over", .args = {"-", "-v"}, .in = src, .out = versionline},
        {.name = "a lone dash alone reads the input", .args = {"-"}, .in = src, .out = "ab\n"},
        {.name = "the first argument without a dash ends the options", .args = {"file.c", "-v"}, .in = src,
         .out = "ab\n"},
        {.name = "no arguments: the input is filtered", .in = src, .out = "ab\n"},
        {.name = "a later option group after a valid one is not reached", .args = {"-v", "-x"}, .in = src,
         .out = versionline},
    };
    for (const auto &c : cases)
        check("barecode", c);
}

// One row for the tests that need no arguments. Rows are filled by position, so the order name,
// input, expected output must not change.
struct strip {
    std::string name, in, out;
};

TEST(Barecode, Comments)
{
    const strip cases[] = {
        {"no blank takes a comment's place", "a/**/b\n", "ab\n"},
        {"a line of only a comment keeps its white space and line end", "int x;\n   /* only */\nint y;\n",
         "int x;\n   \nint y;\n"},
        {"a comment over two lines joins them", "a /* one\ntwo */ b\n", "a  b\n"},
        {"a slash right after the opening does not close", "/*/ x */y\n", "y\n"},
        {"the opening's star is not the closing's", "a/*/b*/c\n", "ac\n"},
        {"a comment ending in two stars", "/* a **/z\n", "z\n"},
        {"a comment of stars", "/*****/z/***/\n", "z\n"},
        {"quotes inside a comment mean nothing", "/* it's \"x */q'y'\n", "q'y'\n"},
        {"a closing outside any comment is plain text", "a */ b\n", "a */ b\n"},
        {"the first closing ends the comment", "/* a */ b */\n", " b */\n"},
        {"comments do not nest", "/* a /* b */ c */\n", " c */\n"},
        {"a slash and a slash are copied", "a/b a / b\n", "a/b a / b\n"},
        {"the character after a slash is not examined", "//* c */\n", "//* c */\n"},
        {"a third slash can open a comment", "///* c */x\n", "//x\n"},
        {"slash, slash, star and a closing are all copied", "a//*b*/", "a//*b*/"},
        {"a quote after a slash opens nothing", "y/'a'/*c*/\n/* d */\n", "y/'a'/*c*/\n/* d */\n"},
        {"a double quote after a slash opens nothing", "a/\"/* c */\n", "a/\"\n"},
        {"line comments are not known", "x; // note /* c */\n", "x; // note \n"},
        {"preprocessor lines are text", "#include \"a.h\" /* why */\n#define X /**/1\n",
         "#include \"a.h\" \n#define X 1\n"},
    };
    for (const auto &c : cases)
        check("barecode", {.name = c.name, .in = c.in, .out = c.out});
}

TEST(Barecode, Quotes)
{
    // Inside quotes a backslash takes the next character with it, whatever that is. In the row
    // ending in an escaped backslash, the first backslash takes the second, so the quote after
    // them closes the string and the comment behind it is deleted.
    const strip cases[] = {
        {"a string holding an opening and a closing is copied whole", "s = \"/* not */\"; /* out */\n",
         "s = \"/* not */\"; \n"},
        {"the character constant of a double quote opens no string", "c = '\"'; /* out */\n", "c = '\"'; \n"},
        {"an apostrophe inside a string means nothing", "s = \"it's\"; /* out */ t = 'x';\n",
         "s = \"it's\";  t = 'x';\n"},
        {"an escaped double quote does not close a string", "s = \"a\\\"/* in */\"; /* out */\n",
         "s = \"a\\\"/* in */\"; \n"},
        {"an escaped apostrophe does not close a constant", "c = '\\''; /* out */\n", "c = '\\''; \n"},
        {"a string ending in an escaped backslash closes at its quote", "s = \"a\\\\\"; /* out */\n",
         "s = \"a\\\\\"; \n"},
        {"a line end inside quotes is copied and does not close them", "\"a\n/* b */\"/* c */\n",
         "\"a\n/* b */\"\n"},
        {"an escaped line end inside quotes", "\"a\\\n/* b */\"x\n", "\"a\\\n/* b */\"x\n"},
        {"an empty string and an empty constant", "\"\"/* c */''/* d */\n", "\"\"''\n"},
    };
    for (const auto &c : cases)
        check("barecode", {.name = c.name, .in = c.in, .out = c.out});
}

TEST(Barecode, EndOfInput)
{
    // Input may stop in any state. An unclosed comment loses everything from its opening on,
    // including a star that might have begun the closing, while a pending slash, backslash or open
    // quote is still written out.
    const strip cases[] = {
        {"empty input", "", ""},
        {"inside a comment: its text is not written", "abc /* never closed\nmore", "abc "},
        {"right after an opening", "a/*", "a"},
        {"inside a comment after a star", "a/* b *", "a"},
        {"inside a string: no quote is added", "x = \"open /* c */", "x = \"open /* c */"},
        {"inside a constant", "x = 'o", "x = 'o"},
        {"right after a backslash inside quotes", "\"ab\\", "\"ab\\"},
        {"right after a backslash inside a constant", "c = '\\", "c = '\\"},
        {"right after a slash: the slash is written", "a /", "a /"},
        {"right after an opening quote", "a \"", "a \""},
        {"Ctrl-Z ends the input, inside a comment or not", "a/*x*/b\x1A/*c*/d", "ab"},
    };
    for (const auto &c : cases)
        check("barecode", {.name = c.name, .in = c.in, .out = c.out});
}

TEST(Barecode, BytesPassUnchanged)
{
    // Holds 251 of the 256 byte values, NUL among them. Carriage return and Ctrl-Z (26) are left
    // out because they do not come through as text, the slash and the two quotes because they
    // change the state; a backslash may stay, being plain text outside quotes.
    std::string any;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != 26 && b != '/' && b != '"' && b != '\'')
            any.push_back(static_cast<char>(b));
    // The explicit lengths 10 and 5 are needed because a string built from a bare literal would
    // stop at the NUL. They must be recounted when a literal is edited.
    const clicase cases[] = {
        {.name = "text without a comment or quote is copied byte for byte", .in = any + any, .out = any + any},
        {.name = "high bytes and NUL around a comment", .in = std::string("\xE9\0\xFF/*\xE9*/\x80\n", 10),
         .out = std::string("\xE9\0\xFF\x80\n", 5)},
        {.name = "carriage returns never reach the program", .in = "a\r\n/* c\r\n */b\r\n\"x\ry\"\r\n",
         .out = "a\nb\n\"xy\"\n"},
    };
    for (const auto &c : cases)
        check("barecode", c);
}

TEST(Barecode, LongInputAcrossBlocks)
{
    // A comment and a string each longer than the reader's block, and a comment of many blocks.
    std::string x(300000, 'x'), y(300000, 'y'), z(300000, 'z'), huge(3000000, 'h');
    // A comment of a hundred thousand slashes, then as many stars before its closing slash.
    std::string slashes = "/*" + std::string(100000, '/') + std::string(100000, '*') + "/\n";
    // Every state repeated closely, so that wherever a block ends it cuts some state in two:
    // inside an opening, a comment, a closing, a string, an escape, a constant, after a slash.
    const std::string unit = "q/*c**/\"d\\\"/*e\"'\\''y/'/'/*z*/\n";
    const std::string kept = "q\"d\\\"/*e\"'\\''y/'/'\n";
    std::string in, out;
    // Each round adds 30 bytes of input and 19 of expected output, 1,200,000 and 760,000 in all.
    for (int i = 0; i < 40000; ++i) {
        in += unit;
        out += kept;
    }
    // In the row of slashes and stars, the slash right after the opening must not close the
    // comment, and every further star must keep the closing possible, so that only the last slash
    // ends it and just the line end remains.
    const clicase cases[] = {
        {.name = "long comment and long string", .in = x + "/*" + y + "*/\"" + z + "/* */\"end\n",
         .out = x + "\"" + z + "/* */\"end\n"},
        {.name = "a comment of 3 MB", .in = "/* " + huge + " */kept\n", .out = "kept\n"},
        {.name = "a comment of slashes and stars", .in = slashes, .out = "\n"},
        {.name = "every state across block ends", .in = in, .out = out},
    };
    for (const auto &c : cases)
        check("barecode", c);
}

TEST(Barecode, EveryPlaceOfTheStatesAtABlockEnd)
{
    // Read from a file, the reader's blocks are 256 KiB long: plain text in front moves the end
    // of the first block over every byte of a stretch that holds every state, so that each of
    // its bytes is in turn the last of a block and the first of the next.
    constexpr std::size_t block = 256 * 1024;
    // Ends in a slash on purpose: in the first copy it pairs with the q of the next one, in the
    // second it is the last byte of the input and must still be written. Starting the unit with a
    // star or a quote would change that pairing.
    const std::string unit = "q/*c**/\"d\\\"/*e\"'\\''y/'/'/*z*/a//b/";
    const std::string kept = "q\"d\\\"/*e\"'\\''y/'/'a//b/";
    for (std::size_t k = 1; k <= unit.size(); ++k) {
        std::string pad(block - k, 'x');
        // Input is redirected from a file because a read from a pipe may return less than a full
        // block, which would move the boundary away from the chosen byte.
        check("barecode", {.name = "the block ends " + std::to_string(k) + " bytes before the stretch ends",
                           .shell = "exec \"$0\" <src.c",
                           .files = {{"src.c", pad + unit + unit}},
                           .out = pad + kept + kept});
    }
}

}  // namespace
