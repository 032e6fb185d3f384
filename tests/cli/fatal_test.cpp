// The failures every program meets the same way, one table each.
//
// An input that cannot be read to its end is a failure, whichever program reads it: the run
// ends where the read failed, with "<program>: read error" on the error stream and status
// 255, never with status 0 as if the input had simply been short, and nothing that needs the
// whole input (a report, a listing, a last line) is written from what was read before. A
// directory as standard input fails on its first read; /proc/self/mem fails on its first read
// as a named file.
//
// An output that cannot be written is a failure too: "<program>: write error" and status 255.
#include "harness.h"

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;
using harness::onfile;

namespace {

struct readcase {
    std::string prog;
    std::vector<std::string> args;  // after the program
    std::string out = "";           // what the program writes before its first read
};

// Standard input is a directory. The dialogues fail on their first answer: the question so far
// stands, and wordlines has no output file yet.
TEST(ReadError, EveryReaderReportsIt)
{
    const readcase cases[] = {
        {"wordtree", {}},
        {"widest", {}},
        {"colcut", {"ll", "3"}},
        {"barecode", {}},
        {"lineorder", {}},
        {"splice", {}},
        {"headnote", {}},
        {"headnote", {"-p"}},
        {"wordlines", {}, "\ninput file: "},
        {"starbar", {"chart"}, std::string(25, '\n') + "How Many Entries Will You Make? "},
    };
    for (const readcase &c : cases) {
        harness::result r =
            harness::run(c.prog, clicase{.name = c.prog, .args = c.args, .shell = "exec \"$0\" \"$@\" <."});
        EXPECT_EQ(r.status, 255) << c.prog;
        EXPECT_EQ(r.err, c.prog + ": read error") << c.prog;
        EXPECT_EQ(r.out, c.out) << c.prog;
    }
}

// A named file whose first read fails: no report, no table, no copy; lexease has written only
// the heading of its listing, which comes before the document is read.
TEST(ReadError, NamedFilesThatFailToRead)
{
    const readcase cases[] = {
        {"lexease", {"/proc/self/mem"}, "\nPersonal-words found in: /proc/self/mem\n\n"},
        {"wordtally", {"/proc/self/mem"}},
        {"splice", {"/proc/self/mem"}},
        {"headnote", {"/proc/self/mem"}},
        {"headnote", {"-p", "/proc/self/mem"}},
    };
    for (const readcase &c : cases) {
        harness::result r = harness::run(
            c.prog, clicase{.name = c.prog, .args = c.args, .env = {{"PERSFILE", harness::sharefile("personal.txt")}}});
        EXPECT_EQ(r.status, 255) << c.prog;
        EXPECT_EQ(r.err, c.prog + ": read error") << c.prog;
        EXPECT_EQ(r.out, c.out) << c.prog;
    }
}

// The personal-word file is read before the document: when it fails, the document is never
// looked at, so not even the listing's heading is written.
TEST(ReadError, LexeasePersonalWordFile)
{
    check("lexease", {.name = "a personal-word file that cannot be read", .args = {"doc"}, .files = {{"doc", "a b\n"}},
                      .env = {{"PERSFILE", "/proc/self/mem"}}, .err = "lexease: read error", .status = 255});
}

// A standard stream that is closed when the program starts gets a stand-in, so that no file
// the program opens takes its number: a message meant for a closed error stream never lands in
// the index file, and the answers never come from the document.
TEST(ClosedStream, NoFileTakesItsPlace)
{
    const std::string records = harness::record("alpha", 3) + "beta x\n";
    struct progcase {
        std::string prog;
        clicase c;
    };
    const progcase cases[] = {
        {"concord", {.name = "the error stream closed", .args = {"recs", "index"},
                     .shell = "exec \"$0\" \"$@\" 2>&-", .files = {{"recs", records}}, .status = 255,
                     .outfiles = {{"index", "alpha\n      3\n"}}}},
        {"wordlines", {.name = "standard input closed", .shell = "exec \"$0\" <&-", .out = "\ninput file: ",
                       .err = "wordlines: standard input ended before all answers were given", .status = 255}},
        {"starbar", {.name = "standard input closed", .args = {"chart"}, .shell = "exec \"$0\" \"$@\" <&-",
                     .out = std::string(25, '\n') + "How Many Entries Will You Make? ",
                     .err = "starbar: input ended before the dialogue was complete", .status = 255,
                     .outfiles = {{"chart", ""}}}},
    };
    for (const auto &p : cases)
        check(p.prog, p.c);
}

struct writecase {
    std::string prog;
    clicase c; // a good run but for its output, which goes to a full disk
};

// Every program's output on a full disk: standard output, or concord's index file. (The
// dialogues' own output files are in their programs' tests, beside their questions.)
TEST(WriteError, EveryWriterReportsIt)
{
    const std::string full = "/dev/full";
    const writecase cases[] = {
        {"barecode", {.in = "int x; /* c */\n", .stdoutto = full}},
        {"colcut", {.args = {"ll", "3"}, .in = "abcdef\n", .stdoutto = full}},
        {"concord", onfile("in", {.in = harness::record("a", 1)}, {full})},
        {"glance", onfile("f", {.in = "some bytes", .stdoutto = full})},
        {"glance", onfile("f", {.args = {"-f"}, .in = "some bytes", .stdoutto = full})},
        {"headnote", onfile("src", {.args = {"-p"}, .in = "/* a */\n", .stdoutto = full})},
        {"lexease", onfile("doc", {.in = "some words\n", .files = {{"pers", ""}}, .env = {{"PERSFILE", "pers"}},
                                   .stdoutto = full})},
        {"lineorder", {.in = "b\na\n", .stdoutto = full}},
        {"splice", onfile("main", {.in = "some text\n", .stdoutto = full})},
        {"starbar", {.args = {"out"}, .in = "1\na\n1\n", .stdoutto = full}},
        {"widest", {.in = "some line\n", .stdoutto = full}},
        {"wordlines", {.in = "doc\nout\nn\nn\ndefs\n",
                       .files = {{"doc", "ab\n"}, {"defs", harness::letterdefinitions()}}, .stdoutto = full}},
        {"wordtally", onfile("doc", {.in = "some words\n", .stdoutto = full})},
        {"wordtree", {.in = "some words\n", .stdoutto = full}},
    };
    for (const writecase &w : cases) {
        clicase c = w.c;
        c.name = "output to a full disk";
        c.err = w.prog + ": write error";
        c.status = 255;
        harness::check(w.prog, c);
    }
}

// A line larger than the memory the program may have: a program that must hold a whole line
// (lineorder, to sort it) ends with "<program>: out of memory" and status 255 instead of
// aborting. (Not in a build with the sanitizers, whose shadow memory needs more address space
// than the limit leaves.)
TEST(OutOfMemory, EndsTheRunLikeAnyFatalError)
{
#ifdef KITBAG_SANITIZED
    GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
#endif
    for (const std::string prog : {"lineorder"}) {
        harness::result r =
            harness::run(prog, clicase{.name = prog, .shell = "ulimit -v 65536; head -c 200000000 /dev/zero | \"$0\""});
        EXPECT_EQ(r.status, 255) << prog;
        EXPECT_EQ(r.err, prog + ": out of memory") << prog;
    }
}

// The stream filters copy an endless line through memory of their own size, not the line's.
TEST(OutOfMemory, StreamFiltersNeedNoMemoryForALongLine)
{
#ifdef KITBAG_SANITIZED
    GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
#endif
    const std::vector<std::vector<std::string>> filters = {
        {"splice"}, {"headnote", "-p"}, {"headnote"}, {"barecode"}, {"colcut", "ll", "40"}, {"colcut", "rr", "10"}};
    for (const auto &filter : filters) {
        // 200 MB of NUL bytes without a line end; for headnote, a line that opens a block.
        bool block = filter[0] == "headnote";
        std::string line = std::string("set -o pipefail; ulimit -v 65536; { printf '") + (block ? "/*" : "") +
                           "'; head -c 200000000 /dev/zero; } | \"$0\" \"$@\" | wc -c";
        harness::result r = harness::run(
            filter[0], clicase{.name = filter[0], .args = {filter.begin() + 1, filter.end()}, .shell = line}, 60000);
        EXPECT_EQ(r.status, 0) << filter[0] << ": " << r.err;
        // colcut ends the line it writes with a line end.
        std::string want = filter[0] == "colcut" ? (filter[1] == "ll" ? "41\n" : "11\n")
                           : block              ? "200000002\n"
                                                : "200000000\n";
        EXPECT_EQ(r.out, want) << filter[0];
    }
}

}  // namespace
