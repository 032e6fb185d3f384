// glance: the option groups, the display lines and their addresses, the byte mapping, filter
// mode, the failures, and the pager and help pause at a console.
#include "harness.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;
using harness::differ;
using harness::onfile;
using harness::session;

namespace {

const std::string helpbefore =
    "glance -- KITBAG; ascii dump of text or binary file, screen at a time.\n"
    "\n"
    "     KITBAG text utilities, free software under the MIT licence\n"
    "     last change: 10/25/89\n"
    "\n"
    "     usage:    glance [-c] file\n"
    "\n"
    "\t       glance -! file\n"
    "\n"
    "\t\t    built in \"more\"; <cr> to go forward a screen; anything\n"
    "\t\t    else to quit.  turned off by -f\n"
    "\n"
    "     options:  -c  display c for any non-printing characters\n"
    "\t\t   default is blank\n"
    "\t       -w  mask high bit before deciding whether character is\n"
    "\t\t   non-printing (e.g. wordstar doc file)\n"
    "\t       -f  filter mode; turn off character count prefix, \"more\"\n"
    "\t\t   feature, and <cr><lf> at the end of each screen line.\n"
    "\t\t   use this switch to convert wordstar 2000 doc files to\n"
    "\t\t   microsoft word\n"
    "\t       -v  display version and quit\n"
    "\t       -?  display help and quit\n"
    "--MORE--\n";
const std::string helpafter =
    "     input:    stdin\n"
    "     output:   stdout\n"
    "\n"
    "     notes:    1. Each 40 char display line prefaced by hex\n"
    "\t\t  character address (origin 0000 hex).  Turned off by -f\n";
const std::string help = helpbefore + helpafter;
const std::string versionline = "glance last change 10/25/89\n";
const std::string cantopen = "glance: can't open file";
const std::string prompt = "-- more --\n";

// One display line as it must look: the address in at least four upper-case hexadecimal
// digits, a colon and a blank, the characters, a newline.
std::string shown(unsigned long long address, const std::string &chars)
{
    char a[32];
    std::snprintf(a, sizeof a, "%04llX: ", address);
    return a + chars + "\n";
}

// A file of n full 40-byte lines, line i made of the letter 'a' + i % 26; and its display.
std::string letters(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += std::string(40, static_cast<char>('a' + i % 26));
    return s;
}
std::string letterlines(int from, int to)
{
    std::string s;
    for (int i = from; i < to; ++i)
        s += shown(static_cast<unsigned long long>(i) * 40, std::string(40, static_cast<char>('a' + i % 26)));
    return s;
}

TEST(Glance, CommandLine)
{
    const clicase cases[] = {
        {.name = "no argument gives the help screen; without a console its pause does not wait", .out = help},
        {.name = "-? gives the help screen", .args = {"-?"}, .out = help},
        {.name = "-w? reaches the ? and gives the help screen", .args = {"-w?"}, .out = help},
        {.name = "-?v gives the help screen, not the version", .args = {"-?v"}, .out = help},
        {.name = "-v gives the version even when the file does not exist", .args = {"-v", "nofile"},
         .out = versionline},
        {.name = "-V in a group after other options", .args = {"-xfV", "nofile"}, .out = versionline},
        {.name = "a missing file", .args = {"nofile"}, .err = cantopen, .status = 255},
        {.name = "-w alone is taken as the file name", .args = {"-w"}, .err = cantopen, .status = 255},
        {.name = "a directory cannot be dumped", .args = {"."}, .err = cantopen, .status = 255},
        {.name = "a failed read ends the dump with a message", .args = {"/proc/self/mem"}, .err = "glance: read error",
         .status = 255},
    };
    for (const auto &c : cases)
        check("glance", c);
}

TEST(Glance, OptionGroupsChooseTheReplacement)
{
    const std::string six = "ab\r\ncd";
    const clicase cases[] = {
        onfile("f", {.name = "filter mode: mapped characters only, no line end", .args = {"-f"}, .in = six,
                     .out = "ab  cd"}),
        onfile("f", {.name = "-F is -f", .args = {"-F"}, .in = six, .out = "ab  cd"}),
        onfile("f", {.name = "a full stop as the replacement", .args = {"-.", "-f"}, .in = six, .out = "ab..cd"}),
        onfile("f", {.name = "-x keeps its lower case", .args = {"-fx"}, .in = six, .out = "abxxcd"}),
        onfile("f", {.name = "-X keeps its upper case", .args = {"-fX"}, .in = six, .out = "abXXcd"}),
        onfile("f", {.name = "the later replacement wins, within a group and across groups", .args = {"-f!#", "-@"},
                     .in = six, .out = "ab@@cd"}),
        onfile("f", {.name = "a group that is only - changes nothing", .args = {"-f-", "-"}, .in = six,
                     .out = "ab--cd"}),
        onfile("f", {.name = "arguments after the file name are ignored", .in = six, .out = shown(0, "ab  cd")},
               {"-f"}),
        onfile("-file", {.name = "every argument an option group: the last is also the file name", .in = "a\tb",
                         .out = "aeb"}),
    };
    for (const auto &c : cases)
        check("glance", c);
}

TEST(Glance, Mapping)
{
    const std::string bytes = std::string("A\xC1\x7F\xFF\x80\xA0~ \x1F\x9F", 10) + std::string("\0\t", 2);
    // Every byte value, over more than a read block: filter mode copies the bytes 32 to 126
    // and replaces every other one, a Ctrl-Z, a NUL, a carriage return and a line end too.
    std::string all, mapped;
    for (int i = 0; i < 1100; ++i)
        for (int b = 0; b < 256; ++b) {
            all.push_back(static_cast<char>(b));
            mapped.push_back(b >= 32 && b < 127 ? static_cast<char>(b) : ' ');
        }
    const clicase cases[] = {
        onfile("f", {.name = "without -w only 32 to 126 show", .args = {"-f."}, .in = bytes, .out = "A.....~ ...."}),
        onfile("f", {.name = "with -w the eighth bit is cleared first; 127 and 255 stay replaced", .args = {"-fw."},
                     .in = bytes, .out = "AA... ~ ...."}),
        onfile("f", {.name = "-w in the display lines too", .args = {"-w"}, .in = "\xC1\xE2\xA3",
                     .out = shown(0, "Ab#")}),
        onfile("f", {.name = "filter mode reads every byte as a byte, across read blocks", .args = {"-f"}, .in = all,
                     .out = mapped}),
    };
    for (const auto &c : cases)
        check("glance", c);
}

TEST(Glance, DisplayLines)
{
    const clicase cases[] = {
        onfile("f", {.name = "an empty file shows nothing"}),
        onfile("f", {.name = "an empty file in filter mode shows nothing", .args = {"-f"}}),
        onfile("f", {.name = "41 bytes: a full line and a line of one", .in = std::string(40, 'q') + "z",
                     .out = shown(0, std::string(40, 'q')) + "0028: z\n"}),
        onfile("f", {.name = "line ends inside the file are cut like any byte", .in = "one\ntwo\r\n",
                     .out = "0000: one two  \n"}),
        onfile("f", {.name = "without a console there is no pause: 50 lines in one run", .in = letters(50),
                     .out = letterlines(0, 50)}),
    };
    for (const auto &c : cases)
        check("glance", c);
}

TEST(Glance, AddressesGoOnBeyond64K)
{
    // 65,600 bytes: lines at 0000 to FFC8, then FFF0, then 10018; the address never wraps.
    std::string data(65600, 'k');
    clicase c = onfile("f", {.name = "the address after FFF0 is 10018", .in = data});
    harness::result r = harness::run("glance", c);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.out.size(), 1639u * 47 + 48);
    const std::string line = std::string(40, 'k');
    EXPECT_EQ(r.out.substr(0, 47), "0000: " + line + "\n");
    EXPECT_EQ(r.out.substr(1637 * 47, 47), "FFC8: " + line + "\n");
    EXPECT_EQ(r.out.substr(1638 * 47), "FFF0: " + line + "\n10018: " + line + "\n");

    // Every line of a file past a megabyte, whose addresses reach six digits, against the
    // format of each line, with a different byte in each line so that a line out of place
    // shows.
    std::string big, want;
    for (unsigned long long at = 0; at < 1100000; at += 40) {
        std::string l(at + 40 <= 1100000 ? 40 : 1100000 - at, static_cast<char>('!' + at / 40 % 90));
        big += l;
        want += shown(at, l);
    }
    check("glance", onfile("f", {.name = "every address up to six digits", .in = big, .out = want}));
}

// A key typed at a console, and what it is.
struct keycase {
    const char *name;
    const char *key;
};

// A run of glance at a console: the pseudo-terminal is its controlling terminal, its standard
// streams are pipes.
struct consolerun {
    session s;
    consolerun(const clicase &c) : s("glance", c, true) {}
    // Waits for the nth prompt on the error stream.
    bool prompts(int n)
    {
        std::string want;
        for (int i = 0; i < n; ++i)
            want += prompt;
        return s.waitfor(2, want);
    }
};

TEST(GlanceConsole, EnterAtTheEndOfAFullScreenEndsTheRun)
{
    consolerun run(onfile("f", {.name = "920 bytes", .in = letters(23)}));
    ASSERT_TRUE(run.prompts(1));
    EXPECT_EQ(differ("screen", letterlines(0, 23), run.s.out()), "");
    run.s.type("\r");
    harness::result r = run.s.wait();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(differ("standard output", letterlines(0, 23), r.out), "");
    EXPECT_EQ(r.err, prompt);
}

TEST(GlanceConsole, EnterGoesOnAndOtherKeysQuit)
{
    const keycase keys[] = {
        {"a letter", "q"},
        {"Escape", "\x1b"},
        {"a function key", "\x1b[15~"},
        {"a blank", " "},
    };
    for (const keycase &k : keys) {
        SCOPED_TRACE(k.name);
        // 60 lines: two full screens and 14 lines more.
        consolerun run(onfile("f", {.name = k.name, .in = letters(60)}));
        ASSERT_TRUE(run.prompts(1));
        // The run waits at the pause: nothing more comes meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(differ("first screen", letterlines(0, 23), run.s.out()), "");
        run.s.type("\r");
        ASSERT_TRUE(run.prompts(2));
        EXPECT_EQ(differ("two screens", letterlines(0, 46), run.s.out()), "");
        run.s.type(k.key);
        harness::result r = run.s.wait();
        EXPECT_FALSE(r.timedout);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(differ("standard output", letterlines(0, 46), r.out), "");
        EXPECT_EQ(r.err, prompt + prompt);
    }
}

// Enter goes on, with its eighth bit set too; so does a line feed, which is what a typed-ahead
// Enter becomes once the terminal has translated it.
TEST(GlanceConsole, EnterEveryTimeShowsTheWholeFile)
{
    consolerun run(onfile("f", {.name = "60 lines and a short one", .in = letters(60) + "end"}));
    ASSERT_TRUE(run.prompts(1));
    run.s.type("\x8d");
    ASSERT_TRUE(run.prompts(2));
    run.s.type("\n");
    harness::result r = run.s.wait();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(differ("standard output", letterlines(0, 60) + "0960: end\n", r.out), "");
    EXPECT_EQ(r.err, prompt + prompt);
}

TEST(GlanceConsole, PausesAlsoWithOutputRedirected)
{
    clicase c = onfile("f", {.name = "standard output to a file", .in = letters(30), .stdoutto = "/dev/null"});
    consolerun run(c);
    ASSERT_TRUE(run.prompts(1));
    run.s.type("x");
    harness::result r = run.s.wait();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, prompt);
}

TEST(GlanceConsole, FilterModeNeverPauses)
{
    consolerun run(onfile("f", {.name = "filter mode", .args = {"-f"}, .in = letters(60)}));
    harness::result r = run.s.wait();
    EXPECT_FALSE(r.timedout);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(differ("standard output", letters(60), r.out), "");
}

// The file is a named pipe, so the run waits to open it until the test has typed its key:
// the key is typed ahead of the pause for certain.
class GlanceTypeAhead : public ::testing::Test {
protected:
    void SetUp() override
    {
        fifo = harness::workdir() + "/pipe";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    }
    // Writes data into the pipe once glance has opened it for reading.
    void feed(const std::string &data)
    {
        int fd = -1;
        for (int i = 0; i < 500 && fd < 0; ++i) {
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(fd, 0) << "glance never opened the pipe";
        fcntl(fd, F_SETFL, 0);
        ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
        close(fd);
    }
    // Runs glance on the pipe, types the keys while it waits to open it, then feeds it 30
    // display lines: the keys are certainly typed before the first pause.
    harness::result typeahead(const char *keys)
    {
        session s("glance", {.name = "keys typed before the file opens", .args = {fifo}}, true);
        // By now the run has its terminal and waits to open the pipe.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.type(keys);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        feed(letters(30));
        return s.wait(10000);
    }

    std::string fifo;
};

TEST_F(GlanceTypeAhead, AKeyTypedAheadEndsThePauseAtOnce)
{
    harness::result r = typeahead("q");
    EXPECT_FALSE(r.timedout);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(differ("standard output", letterlines(0, 23), r.out), "");
    EXPECT_EQ(r.err, prompt);
}

TEST_F(GlanceTypeAhead, AnEnterTypedAheadGoesOn)
{
    harness::result r = typeahead("\r");
    EXPECT_FALSE(r.timedout);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(differ("standard output", letterlines(0, 30), r.out), "");
    EXPECT_EQ(r.err, prompt);
}

TEST(GlanceConsole, HelpWaitsForAKeyAtItsPause)
{
    const keycase keys[] = {
        {"Enter", "\r"},
        {"a letter", "n"},
        {"a function key", "\x1b[15~"},
    };
    for (const keycase &k : keys) {
        SCOPED_TRACE(k.name);
        session s("glance", {.name = "help at a console", .args = {"-?"}}, true);
        ASSERT_TRUE(s.waitfor(1, "--MORE--\n"));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(differ("before the key", helpbefore, s.out()), "");
        s.type(k.key);
        harness::result r = s.wait();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(differ("standard output", help, r.out), "");
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
