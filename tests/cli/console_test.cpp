// The keystroke waits at the console (glance's pager, and the help pauses of glance and colcut)
// leave the terminal as they found it: after a key, after each signal that ends the program,
// around a stop, after a hang-up, and when another program on the same terminal changes its
// settings meanwhile. Keys typed during a wait are never echoed; keys typed ahead are a queue.
#include "harness.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using harness::clicase;
using harness::consolestart;
using harness::differ;
using harness::session;

namespace {

const std::string prompt = "-- more --\n";

// A file of n display lines for glance, each line's 40 bytes one letter, and what glance shows
// of its lines from..to.
std::string lines(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += std::string(40, static_cast<char>('a' + i % 26));
    return s;
}
std::string dump(int from, int to)
{
    std::string s;
    for (int i = from; i < to; ++i) {
        char address[16];
        std::snprintf(address, sizeof address, "%04X: ", 40 * i);
        s += address + std::string(40, static_cast<char>('a' + i % 26)) + "\n";
    }
    return s;
}

// The three waits for a key, and what a key does there.
struct pausecase {
    const char *name;
    const char *prog;
    std::vector<std::string> args;
    int stream;          // where the prompt is written
    const char *prompt;
    std::string lastout; // what standard output ends with at the pause
    bool enteronly;      // only Enter goes on (glance's pager); else every key goes on
};
const pausecase pauses[] = {
    {"glance's pager", "glance", {"f"}, 2, "-- more --\n", dump(22, 23), true},
    {"glance's help pause", "glance", {"-?"}, 1, "--MORE--\n", "--MORE--\n", false},
    {"colcut's help pause", "colcut", {"-?"}, 1, "--MORE--\n", "--MORE--\n", false},
};

clicase casefor(const pausecase &p)
{
    clicase c;
    c.name = p.name;
    c.args = p.args;
    c.files = {{"f", lines(30)}};
    return c;
}

// Settings of a terminal in line mode, made different from a new terminal's where the wait
// changes them, so that "as found" cannot pass for "as a new terminal is".
struct termios linemode()
{
    struct termios t {};
    int m = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(m, 0);
    EXPECT_EQ(grantpt(m), 0);
    EXPECT_EQ(unlockpt(m), 0);
    int s = open(ptsname(m), O_RDWR | O_NOCTTY);
    EXPECT_EQ(tcgetattr(s, &t), 0);
    close(s);
    close(m);
    t.c_cc[VERASE] = 8;
    t.c_cc[VMIN] = 5;
    t.c_cc[VTIME] = 3;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHOK);
    t.c_iflag |= IXANY;
    return t;
}

// The settings a pager such as less uses: no line editing and no echo, but the interrupt key
// still sends its signal and Enter still reads as a line feed.
struct termios pagermode()
{
    struct termios t = linemode();
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHONL);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

std::string show(const struct termios &t)
{
    std::ostringstream s;
    s << std::oct << "iflag " << t.c_iflag << " oflag " << t.c_oflag << " cflag " << t.c_cflag << " lflag "
      << t.c_lflag << std::hex << " cc";
    for (cc_t c : t.c_cc)
        s << ' ' << static_cast<int>(c);
    return s.str();
}

bool keystrokemode(const struct termios &t) { return !(t.c_lflag & (ICANON | ECHO)); }

// Waits until the program's wait has set keystroke mode.
bool waitkeymode(session &s)
{
    for (int i = 0; i < 2000; ++i) {
        if (keystrokemode(s.settings()))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Waits until the program catches the signal: a wait that changes no setting shows that it
// has begun only so.
bool waitcatching(session &s, int sig)
{
    for (int i = 0; i < 2000; ++i) {
        std::ifstream f("/proc/" + std::to_string(s.pid()) + "/status");
        std::string line;
        while (std::getline(f, line))
            if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1) & 1))
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Starts a run at the pause and waits until it waits for the key in keystroke mode of its own.
struct pauserun {
    const pausecase &p;
    session s;
    std::string out, err;  // what the program wrote up to the pause
    pauserun(const pausecase &pc, const consolestart &how) : p(pc), s(pc.prog, casefor(pc), how) {}
    bool atpause()
    {
        if (!s.waitfor(p.stream, p.prompt) || !s.waitfor(1, p.lastout) || !waitkeymode(s))
            return false;
        out = s.out();
        err = s.err();
        return true;
    }
};

struct signalcase {
    const char *name;
    int sig;
    bool fault = false;  // a fault signal that a sanitizer build's sanitizer handles
};
const signalcase signals[] = {
    {"HUP", SIGHUP},       {"INT sent with kill", SIGINT}, {"QUIT", SIGQUIT},   {"TERM", SIGTERM},
    {"ALRM", SIGALRM},     {"USR1", SIGUSR1},              {"USR2", SIGUSR2},   {"XCPU", SIGXCPU},
    {"XFSZ", SIGXFSZ},     {"VTALRM", SIGVTALRM},          {"PROF", SIGPROF},   {"ABRT", SIGABRT},
    {"SEGV", SIGSEGV, true}, {"BUS", SIGBUS, true},        {"FPE", SIGFPE, true}, {"ILL", SIGILL},
};

// In a sanitizer build the sanitizer takes SEGV, BUS and FPE over, even from an inherited
// ignore: the terminal is still put back first, but the sanitizer's report ends the run.
bool sanitizerreports(const signalcase &sc)
{
#ifdef KITBAG_SANITIZED
    return sc.fault;
#else
    (void)sc;
    return false;
#endif
}

TEST(Console, AKeyEndsThePauseUnechoedAndTheTerminalIsAsFound)
{
    struct keycase {
        const char *name;
        const char *keys;
        bool enter;
    } keys[] = {
        {"Enter", "\r", true},
        {"a letter", "x", false},
        {"a function key", "\x1b[15~", false},
        {"Ctrl-C, the interrupt key", "\x03", false},
        {"Ctrl-\\, the quit key", "\x1c", false},
        {"Ctrl-Z, the suspend key", "\x1a", false},
    };
    const struct termios found = linemode();
    for (const pausecase &p : pauses)
        for (const keycase &k : keys) {
            SCOPED_TRACE(std::string(p.name) + ", " + k.name);
            pauserun run(p, {.settings = &found});
            ASSERT_TRUE(run.atpause());
            struct termios during = run.s.settings();
            EXPECT_FALSE(during.c_lflag & ISIG) << "the break keys are keys during the wait";
            run.s.type(k.keys);
            harness::result r = run.s.wait();
            EXPECT_FALSE(r.timedout);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(show(run.s.settings()), show(found));
            EXPECT_EQ(run.s.screen(), "") << "the key was echoed";
            if (p.enteronly && !k.enter) {
                EXPECT_EQ(differ("standard output", run.out, r.out), "") << "only Enter goes on";
            } else {
                EXPECT_GT(r.out.size(), run.out.size()) << "the key must let the run go on";
                EXPECT_EQ(r.out.compare(0, run.out.size(), run.out), 0);
            }
            if (p.enteronly && k.enter) {
                EXPECT_EQ(differ("standard output", dump(0, 30), r.out), "");
            }
        }
}

// Each signal that ends the program finds the terminal put back first and then ends it as the
// signal would; a signal the program inherited ignored stays ignored, and the key ends the
// wait as usual. The three waits take the signals in turn.
TEST(Console, ASignalDuringThePauseFindsTheTerminalAsFound)
{
    const struct termios found = linemode();
    int i = 0;
    for (const signalcase &sc : signals)
        for (bool ignored : {false, true}) {
            const pausecase &p = pauses[i++ % std::size(pauses)];
            SCOPED_TRACE(std::string(p.name) + ", " + sc.name + (ignored ? ", inherited ignored" : ""));
            consolestart how{.settings = &found};
            if (ignored)
                how.ignored = {sc.sig};
            pauserun run(p, how);
            ASSERT_TRUE(run.atpause());
            run.s.sendsignal(sc.sig);
            if (ignored)
                run.s.type("q");
            harness::result r = run.s.wait();
            EXPECT_FALSE(r.timedout);
            EXPECT_EQ(show(run.s.settings()), show(found));
            if (sanitizerreports(sc)) {
                EXPECT_NE(r.status, 0);
            } else if (ignored) {
                EXPECT_EQ(r.status, 0);
            } else {
                EXPECT_EQ(r.status, 128 + sc.sig);
                EXPECT_EQ(differ("standard output", run.out, r.out), "");
                EXPECT_EQ(differ("error stream", run.err, r.err), "");
            }
        }
}

TEST(Console, StoppedTheTerminalIsAsFoundAndOnContinuingKeystrokeModeIsBack)
{
    const struct termios found = linemode();
    for (const pausecase &p : pauses) {
        SCOPED_TRACE(p.name);
        pauserun run(p, {.settings = &found, .job = true});
        ASSERT_TRUE(run.atpause());
        run.s.sendsignal(SIGTSTP);
        ASSERT_TRUE(run.s.stopped());
        EXPECT_EQ(show(run.s.settings()), show(found));
        run.s.sendsignal(SIGCONT);
        ASSERT_TRUE(waitkeymode(run.s));
        run.s.type("q");
        harness::result r = run.s.wait();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(show(run.s.settings()), show(found));
        EXPECT_EQ(run.s.screen(), "") << "the key was echoed";
    }
}

// The line drops during the wait: the program ends with the hang-up signal and writes nothing
// more. Under nohup (the signal inherited ignored) the pager ends at once as if a key other
// than Enter had been typed, and a help screen goes on as it does without a console.
TEST(Console, AHangUpEndsTheRunWithoutWriting)
{
    struct hangupcase {
        const pausecase &p;
        bool ignored;
        int status;
        bool goeson;
    } cases[] = {
        {pauses[0], false, 128 + SIGHUP, false},
        {pauses[1], false, 128 + SIGHUP, false},
        {pauses[2], false, 128 + SIGHUP, false},
        {pauses[0], true, 0, false},
        {pauses[2], true, 0, true},
    };
    for (const hangupcase &h : cases) {
        SCOPED_TRACE(std::string(h.p.name) + (h.ignored ? " under nohup" : ""));
        consolestart how;
        if (h.ignored)
            how.ignored = {SIGHUP};
        pauserun run(h.p, how);
        ASSERT_TRUE(run.atpause());
        run.s.hangup();
        harness::result r = run.s.wait();
        EXPECT_FALSE(r.timedout);
        EXPECT_EQ(r.status, h.status);
        EXPECT_EQ(differ("error stream", run.err, r.err), "");
        if (h.goeson) {
            EXPECT_GT(r.out.size(), run.out.size());
        } else {
            EXPECT_EQ(differ("standard output", run.out, r.out), "");
        }
    }
}

// A wait that finds another program's keystroke mode (a pager that got the terminal first)
// changes nothing, and the break keys are that program's: typed, or sent with kill, the
// interrupt and quit signals do not end the wait.
TEST(Console, AnotherProgramsKeystrokeModeIsLeftAlone)
{
    const struct termios pager = pagermode();
    clicase c = casefor(pauses[0]);
    c.files = {{"f", lines(60)}};
    session s("glance", c, consolestart{.settings = &pager});
    ASSERT_TRUE(s.waitfor(2, prompt));
    ASSERT_TRUE(waitcatching(s, SIGINT));
    EXPECT_EQ(show(s.settings()), show(pager));
    s.type("\x03");
    s.type("\x1c");
    s.sendsignal(SIGINT);
    s.sendsignal(SIGQUIT);
    s.type("\r");
    ASSERT_TRUE(s.waitfor(2, prompt + prompt));
    ASSERT_TRUE(waitcatching(s, SIGINT));
    EXPECT_EQ(show(s.settings()), show(pager));
    s.type("q");
    harness::result r = s.wait();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(differ("standard output", dump(0, 46), r.out), "");
    EXPECT_EQ(r.err, prompt + prompt);
    EXPECT_EQ(show(s.settings()), show(pager));
    EXPECT_EQ(s.screen(), "");
}

// Another program sets the terminal during the wait, as a pager on the other end of the pipe
// does: what it set stays. When it puts back the wait's own keystroke mode (having taken that
// for the terminal's original), or lets the terminal go back to line mode, the wait holds the
// terminal again and leaves it as it found it.
TEST(Console, SettingsChangedDuringThePauseStay)
{
    enum change { keeps, putsbackours, letsgo };
    struct changecase {
        const char *name;
        change what;
    } cases[] = {
        {"a pager takes the terminal and keeps it", keeps},
        {"a pager takes the terminal, then puts back the wait's settings", putsbackours},
        {"a pager takes the terminal, then lets it go", letsgo},
    };
    const struct termios found = linemode(), pager = pagermode();
    for (const pausecase &p : pauses)
        for (const changecase &cc : cases) {
            SCOPED_TRACE(std::string(p.name) + ", " + cc.name);
            pauserun run(p, {.settings = &found});
            ASSERT_TRUE(run.atpause());
            struct termios ours = run.s.settings();
            run.s.setsettings(pager);
            if (cc.what == putsbackours)
                run.s.setsettings(ours);
            if (cc.what == letsgo) {
                run.s.setsettings(found);
                ASSERT_TRUE(waitkeymode(run.s)) << "the wait does not take the terminal back";
            }
            run.s.type("x");
            harness::result r = run.s.wait();
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(show(run.s.settings()), show(cc.what == keeps ? pager : found));
            EXPECT_EQ(run.s.screen(), "") << "the key was echoed";
        }
}

// A pager that starts during glance's first pause takes glance's keystroke mode for the
// terminal's original; glance's next pause finds the pager's settings and leaves them alone.
// When the pager ends and puts back what it took for the original, the pause knows the
// settings for glance's own and leaves the terminal as glance found it.
TEST(Console, APagerPuttingBackAnEarlierPausesSettingsIsUndone)
{
    const struct termios found = linemode(), pager = pagermode();
    clicase c = casefor(pauses[0]);
    c.files = {{"f", lines(60)}};
    session s("glance", c, consolestart{.settings = &found});
    ASSERT_TRUE(s.waitfor(2, prompt));
    ASSERT_TRUE(waitkeymode(s));
    struct termios first = s.settings();
    s.setsettings(pager);
    s.type("\r");
    ASSERT_TRUE(s.waitfor(2, prompt + prompt));
    ASSERT_TRUE(waitcatching(s, SIGINT));
    EXPECT_EQ(show(s.settings()), show(pager));
    s.setsettings(first);
    s.type("q");
    harness::result r = s.wait();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(differ("standard output", dump(0, 46), r.out), "");
    EXPECT_EQ(show(s.settings()), show(found));
    EXPECT_EQ(s.screen(), "");
}

// Three Enters typed quickly at the first pause, in one burst, or typed before it, while the
// terminal still edits lines: each ends one pause, so glance shows three more screens and
// waits at the fourth pause.
TEST(Console, KeysTypedAheadEachEndOnePause)
{
    std::string fifo = harness::workdir() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (bool before : {false, true}) {
        SCOPED_TRACE(before ? "typed before the first pause" : "typed in one burst at the first pause");
        clicase c;
        c.args = {fifo};
        session s("glance", c, true);
        if (before)
            s.type("\r\r\r");
        // The file is a named pipe: glance waits to open it until it is written.
        int fd = -1;
        for (int i = 0; i < 1000 && fd < 0; ++i) {
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(fd, 0) << "glance never opened the pipe";
        fcntl(fd, F_SETFL, 0);
        std::string data = lines(100);
        ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
        close(fd);
        if (!before) {
            ASSERT_TRUE(s.waitfor(2, prompt));
            ASSERT_TRUE(waitkeymode(s));
            s.type("\r\r\r");
        }
        ASSERT_TRUE(s.waitfor(2, prompt + prompt + prompt + prompt));
        ASSERT_TRUE(s.waitfor(1, dump(91, 92)));
        ASSERT_TRUE(waitkeymode(s));
        EXPECT_EQ(differ("four screens", dump(0, 92), s.out()), "");
        s.type("q");
        harness::result r = s.wait();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(differ("standard output", dump(0, 92), r.out), "");
        EXPECT_EQ(r.err, prompt + prompt + prompt + prompt);
    }
}

}  // namespace
