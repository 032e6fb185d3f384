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

// A line larger than the memory the program may have: the line filters that must hold a whole
// line end with "<program>: out of memory" and status 255 instead of aborting. (Not in a build
// with the sanitizers, whose shadow memory needs more address space than the limit leaves.)
TEST(outofmemory, endstherunlikeanyfatalerror)
{
#ifdef KITBAG_SANITIZED
    GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
#endif
    for (const std::string prog : {"headnote", "splice", "lineorder"}) {
        std::string run = "ulimit -v 65536; head -c 200000000 /dev/zero | \"$0\"";
        harness::result r = harness::run(
            "/bin/bash", harness::clicase{.name = prog, .args = {"-c", run, harness::program(prog)}});
        EXPECT_EQ(r.status, 255) << prog;
        EXPECT_EQ(r.err, prog + ": out of memory") << prog;
    }
}

}  // namespace
