// An input that cannot be read to its end is a failure, whichever program reads it: the run
// ends with "<program>: read error" on the error stream and status 255, never with status 0
// as if the input had simply been short. A directory as standard input fails on its first
// read; /proc/self/mem fails on its first read as a named file.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

struct readcase {
    std::string prog;
    std::vector<std::string> args;  // after the program; standard input is a directory
};

TEST(readerror, everyreaderreportsit)
{
    const readcase cases[] = {
        {"wordtree", {}},   {"widest", {}},  {"colcut", {"ll", "3"}}, {"barecode", {}},
        {"lineorder", {}},  {"splice", {}},  {"headnote", {}},        {"headnote", {"-p"}},
    };
    for (const readcase &c : cases) {
        std::string run = "exec \"$0\" \"$@\" <.";
        std::vector<std::string> args = {"-c", run, harness::program(c.prog)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        harness::result r = harness::run("/bin/bash", harness::clicase{.name = c.prog, .args = args});
        EXPECT_EQ(r.status, 255) << c.prog;
        EXPECT_EQ(r.err, c.prog + ": read error") << c.prog;
    }
}

TEST(readerror, namedfilesthatfailtoread)
{
    const readcase cases[] = {
        {"lexease", {"/proc/self/mem"}},
        {"wordtally", {"/proc/self/mem"}},
        {"splice", {"/proc/self/mem"}},
        {"headnote", {"/proc/self/mem"}},
    };
    for (const readcase &c : cases) {
        harness::result r = harness::run(
            c.prog, harness::clicase{.name = c.prog, .args = c.args,
                                     .env = {{"PERSFILE", harness::sharefile("personal.txt")}}});
        EXPECT_EQ(r.status, 255) << c.prog;
        EXPECT_EQ(r.err, c.prog + ": read error") << c.prog;
    }
}

}  // namespace

namespace {

// A line larger than the memory the program may have: a program that must hold a whole line
// (lineorder, to sort it) ends with "<program>: out of memory" and status 255 instead of
// aborting. (Not in a build with the sanitizers, whose shadow memory needs more address space
// than the limit leaves.)
TEST(outofmemory, endstherunlikeanyfatalerror)
{
#ifdef KITBAG_SANITIZED
    GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
#endif
    for (const std::string prog : {"lineorder"}) {
        std::string run = "ulimit -v 65536; head -c 200000000 /dev/zero | \"$0\"";
        harness::result r = harness::run(
            "/bin/bash", harness::clicase{.name = prog, .args = {"-c", run, harness::program(prog)}});
        EXPECT_EQ(r.status, 255) << prog;
        EXPECT_EQ(r.err, prog + ": out of memory") << prog;
    }
}

}  // namespace

namespace {

// The stream filters copy an endless line through memory of their own size, not the line's.
TEST(outofmemory, streamfiltersneednomemoryforalongline)
{
#ifdef KITBAG_SANITIZED
    GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
#endif
    const std::vector<std::vector<std::string>> filters = {
        {"splice"}, {"headnote", "-p"}, {"headnote"}, {"barecode"}, {"colcut", "ll", "40"}, {"colcut", "rr", "10"}};
    for (const auto &filter : filters) {
        // 200 MB of NUL bytes without a line end; for headnote, a line that opens a block.
        bool block = filter[0] == "headnote";
        std::string run = std::string("set -o pipefail; ulimit -v 65536; { printf '") + (block ? "/*" : "") +
                          "'; head -c 200000000 /dev/zero; } | \"$0\" \"$@\" | wc -c";
        std::vector<std::string> args = {"-c", run, harness::program(filter[0])};
        args.insert(args.end(), filter.begin() + 1, filter.end());
        harness::result r = harness::run("/bin/bash", harness::clicase{.name = filter[0], .args = args}, 60000);
        EXPECT_EQ(r.status, 0) << filter[0] << ": " << r.err;
        // colcut ends the line it writes with a line end.
        std::string want = filter[0] == "colcut" ? (filter[1] == "ll" ? "41\n" : "11\n")
                           : block              ? "200000002\n"
                                                : "200000000\n";
        EXPECT_EQ(r.out, want) << filter[0];
    }
}

}  // namespace
