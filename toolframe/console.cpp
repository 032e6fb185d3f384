// The console keystroke. A wait puts the terminal into keystroke mode, reads until a whole
// key is queued, and puts back what it changed. Other programs may use the same terminal at
// the same time (a pager reading the other end of a pipe), so the wait writes the terminal's
// settings only when they are what it expects: it sets keystroke mode only over settings that
// are not in keystroke mode already, and puts back its changes only while the terminal holds
// exactly what it set. It looks again every so often while it waits, so that it takes the
// terminal over when the other program lets it go.
#include "console.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr unsigned char ESC = 27;

// The longest escape sequence taken as one key; anything longer is cut there.
constexpr std::size_t LONGESTSEQUENCE = 32;

// How long the rest of a key that sends several bytes may take to arrive after its last byte
// so far, and how often a wait looks whether another program has changed the terminal.
constexpr int RESTMS = 50;
constexpr int LOOKMS = 100;

// Bytes read from the terminal but not yet handed out as keys: each complete key among them
// ends one later wait.
unsigned char queue[256];
std::size_t queued = 0;

// The wait in progress, shared with the signal handlers: the wait changes it only while the
// signals are blocked, so that a handler never sees it half changed.
int ttyfd = -1;
// A pager that started during an earlier wait may have taken that wait's keystroke mode for
// the terminal's original and put it back since: the settings of the last wait that set any
// are kept from one wait to the next, so that a later wait knows them for its own.
struct termios found;            // the settings the wait found before it set its own
struct termios mine;             // the settings it set, as the terminal reports them back
bool setany = false;  // a wait of this run has set mine

// The signals that end the program, whose handlers put the terminal back first.
constexpr int endsignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM, SIGUSR1,
                              SIGUSR2, SIGXCPU, SIGXFSZ,   SIGVTALRM, SIGPROF, SIGABRT,
                              SIGSEGV, SIGBUS,  SIGFPE,    SIGILL};
struct sigaction before[NSIG];  // each caught signal's disposition before the wait
bool caught[NSIG];
sigset_t waitsignals;           // the end signals and the stop signal

bool keystrokemode(const struct termios &t) { return !(t.c_lflag & (ICANON | ECHO)); }

// Keystroke mode over the given settings: no line editing, no echo, no signals from the
// keyboard, no flow control, and the carriage return of Enter as it is.
struct termios keymode(struct termios t)
{
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

// Every setting is compared, so that a change by another program shows whatever it changed.
bool same(const struct termios &a, const struct termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// The settings now, with the ones the wait changed (where found and mine differ) put back as
// found.
struct termios putback(struct termios now)
{
    auto flags = [](tcflag_t cur, tcflag_t was, tcflag_t set) {
        tcflag_t changed = was ^ set;
        return (cur & ~changed) | (was & changed);
    };
    now.c_iflag = flags(now.c_iflag, found.c_iflag, mine.c_iflag);
    now.c_oflag = flags(now.c_oflag, found.c_oflag, mine.c_oflag);
    now.c_cflag = flags(now.c_cflag, found.c_cflag, mine.c_cflag);
    now.c_lflag = flags(now.c_lflag, found.c_lflag, mine.c_lflag);
    for (std::size_t i = 0; i < sizeof now.c_cc; ++i)
        if (found.c_cc[i] != mine.c_cc[i])
            now.c_cc[i] = found.c_cc[i];
    return now;
}

// Puts back the settings the wait changed, if the terminal holds what it set. Safe in a
// signal handler.
void letgo()
{
    struct termios now;
    if (setany && tcgetattr(ttyfd, &now) == 0 && same(now, mine)) {
        now = putback(now);
        tcsetattr(ttyfd, TCSANOW, &now);
    }
}

// Whether another program holds the terminal in keystroke mode: the break keys belong to it.
bool heldelsewhere()
{
    struct termios now;
    return tcgetattr(ttyfd, &now) == 0 && keystrokemode(now) && !(setany && same(now, mine));
}

// A signal that ends the program: the terminal first, then the signal again with the
// disposition it had, delivered as this handler returns. The interrupt and quit signals are
// ignored while another program holds the terminal in keystroke mode.
void onend(int sig)
{
    int e = errno;
    if ((sig == SIGINT || sig == SIGQUIT) && heldelsewhere()) {
        errno = e;
        return;
    }
    letgo();
    sigaction(sig, &before[sig], nullptr);
    raise(sig);
    errno = e;
}

// The stop signal: the terminal is put back, the program stops, and when it continues the
// interrupted wait takes the terminal again.
void onstop(int sig)
{
    int e = errno;
    letgo();
    struct sigaction ours;
    sigaction(sig, &before[sig], &ours);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // the program stops here until continued
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    sigaction(sig, &ours, nullptr);
    errno = e;
}

// Installs the handlers, except for a signal the program inherited ignored.
void catchsignals()
{
    sigemptyset(&waitsignals);
    for (int sig : endsignals)
        sigaddset(&waitsignals, sig);
    sigaddset(&waitsignals, SIGTSTP);
    struct sigaction sa {};
    sa.sa_mask = waitsignals;
    auto take = [&](int sig, void (*handler)(int)) {
        std::memset(&before[sig], 0, sizeof before[sig]);
        sigaction(sig, nullptr, &before[sig]);
        caught[sig] = (before[sig].sa_flags & SA_SIGINFO) || before[sig].sa_handler != SIG_IGN;
        sa.sa_handler = handler;
        if (caught[sig])
            sigaction(sig, &sa, nullptr);
    };
    for (int sig : endsignals)
        take(sig, onend);
    take(SIGTSTP, onstop);
}

void releasesignals()
{
    for (int sig : endsignals)
        if (caught[sig])
            sigaction(sig, &before[sig], nullptr);
    if (caught[SIGTSTP])
        sigaction(SIGTSTP, &before[SIGTSTP], nullptr);
}

// Brings the wait up to date with what the terminal holds: its own settings (or an earlier
// wait's, put back by a pager), or another program's keystroke mode, which it leaves alone;
// any other settings (those found at the start, or what another program put back when it let
// go) it changes to keystroke mode. False when the terminal is gone.
bool settle()
{
    struct termios now;
    if (tcgetattr(ttyfd, &now) != 0)
        return false;
    if ((setany && same(now, mine)) || keystrokemode(now))
        return true;
    struct termios want = keymode(now);
    if (tcsetattr(ttyfd, TCSANOW, &want) != 0)
        return true;
    found = now;
    // The settings as the terminal reports them back, where it adjusted what it can't do;
    // but when they are not keystroke mode, another program set its own in between.
    struct termios back;
    mine = tcgetattr(ttyfd, &back) == 0 && same(keymode(back), back) ? back : want;
    setany = true;
    return true;
}

bool settleblocked()
{
    sigset_t was;
    sigprocmask(SIG_BLOCK, &waitsignals, &was);
    bool ok = settle();
    sigprocmask(SIG_SETMASK, &was, nullptr);
    return ok;
}

// Hands out the first n queued bytes as one key.
int takekey(std::size_t n)
{
    int first = queue[0];
    std::memmove(queue, queue + n, queued - n);
    queued -= n;
    return first;
}

std::size_t keyqueued() { return keylength({reinterpret_cast<const char *>(queue), queued}); }

// Set when a wait ends because the terminal hung up.
bool hungup = false;

// Reads from the terminal until the queue holds a whole key; false when the terminal hangs up
// or fails. A key whose rest does not come in time is whatever has arrived of it.
bool readkey(int fd)
{
    for (;;) {
        if (keyqueued() > 0)
            return true;
        struct pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, queued > 0 ? RESTMS : LOOKMS);
        if (r == 0 && queued > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
        if (r <= 0) {
            // A signal, or a while without a key: another program may have changed the
            // terminal, or let it go, or the program was stopped and continued.
            if (!settleblocked()) {
                hungup = errno == EIO;
                return false;
            }
            continue;
        }
        if (p.revents & POLLIN) {
            ssize_t n = read(fd, queue + queued, sizeof queue - queued);
            if (n > 0) {
                queued += static_cast<std::size_t>(n);
            } else if (n == 0 ? (p.revents & POLLHUP) != 0 : errno != EAGAIN && errno != EINTR) {
                hungup = n == 0 || errno == EIO;
                return false;
            }
        } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            hungup = (p.revents & POLLHUP) != 0;
            return false;
        }
    }
}

int opentty(int flags) { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | flags); }

// The byte classes of escape sequences and of UTF-8.
bool continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }
bool parameterbyte(unsigned char c) { return c >= 0x20 && c <= 0x3F; }  // or intermediate
bool finalbyte(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// The length of the sequence "ESC [ ..." or "ESC O ...": parameter bytes up to a final byte.
std::size_t sequencelength(std::string_view b)
{
    // The Linux console's F1 to F5 send "ESC [ [" and a letter.
    if (b[1] == '[' && b.size() > 2 && b[2] == '[')
        return b.size() > 3 ? 4 : 0;
    std::size_t i = 2;
    for (; i < b.size() && i < LONGESTSEQUENCE; ++i) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        if (finalbyte(c))
            return i + 1;
        if (!parameterbyte(c))
            return i;  // not part of a sequence: the key ends before it
    }
    return i == LONGESTSEQUENCE ? i : 0;
}

}  // namespace

std::size_t keylength(std::string_view b)
{
    if (b.empty())
        return 0;
    unsigned char c = static_cast<unsigned char>(b[0]);
    if (c == ESC) {
        if (b.size() < 2)
            return 0;
        if (b[1] == '[' || b[1] == 'O')
            return sequencelength(b);
        if (static_cast<unsigned char>(b[1]) == ESC)
            return 1;
        std::size_t n = keylength(b.substr(1));
        return n ? 1 + n : 0;
    }
    // A UTF-8 lead byte and the continuation bytes it announces.
    std::size_t want = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
    std::size_t i = 1;
    while (i <= want && i < b.size() && continuation(static_cast<unsigned char>(b[i])))
        ++i;
    return i <= want && i == b.size() ? 0 : i;
}

bool haveconsole()
{
    static int have = -1;
    if (have < 0) {
        int fd = opentty(0);
        have = fd >= 0;
        if (fd >= 0)
            close(fd);
    }
    return have;
}

int consolekey()
{
    if (std::size_t n = keyqueued())
        return takekey(n);
    int fd = opentty(O_NONBLOCK);
    if (fd < 0)
        return queued ? takekey(queued) : -1;

    sigset_t was;
    catchsignals();
    sigprocmask(SIG_BLOCK, &waitsignals, &was);
    ttyfd = fd;
    hungup = false;
    bool there = settle();
    sigprocmask(SIG_SETMASK, &was, nullptr);

    bool got = there && readkey(fd);

    sigprocmask(SIG_BLOCK, &waitsignals, &was);
    letgo();
    releasesignals();
    ttyfd = -1;
    // The kernel's hang-up signal may come a little after the read that saw the hang-up: the
    // program ends now, as that signal would end it, rather than go on writing until it comes.
    // Under nohup (the signal inherited ignored) the wait ends as with no console.
    if (hungup && caught[SIGHUP])
        raise(SIGHUP);
    sigprocmask(SIG_SETMASK, &was, nullptr);
    close(fd);
    if (!got)
        return -1;
    return takekey(keyqueued() ? keyqueued() : queued);
}
