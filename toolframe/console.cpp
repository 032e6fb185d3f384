#include "console.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

int ttyfd = -1;
struct termios saved;

// The signals that can still end the program while the terminal is in key mode.
constexpr int endsignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

void restore(int sig)
{
    if (ttyfd >= 0)
        tcsetattr(ttyfd, TCSANOW, &saved);
    signal(sig, SIG_DFL);
    raise(sig);
}

int opentty() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

}  // namespace

bool haveconsole()
{
    static int have = -1;
    if (have < 0) {
        int fd = opentty();
        have = fd >= 0;
        if (fd >= 0)
            close(fd);
    }
    return have;
}

int consolekey()
{
    int fd = opentty();
    if (fd < 0)
        return -1;
    if (tcgetattr(fd, &saved) != 0) {
        close(fd);
        return -1;
    }
    struct sigaction sa {}, old[sizeof endsignals / sizeof *endsignals];
    sa.sa_handler = restore;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < sizeof endsignals / sizeof *endsignals; ++i)
        sigaction(endsignals[i], &sa, &old[i]);
    ttyfd = fd;

    // Key mode: no line editing, no echo, no signals from the keyboard, no CR translation.
    // TCSANOW keeps whatever was typed ahead.
    struct termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);

    unsigned char key[64];
    ssize_t n;
    do
        n = read(fd, key, sizeof key);
    while (n < 0 && errno == EINTR);
    int result = n > 0 ? key[0] : -1;
    // A function key sends an escape sequence; what arrives of it shortly after the first
    // byte belongs to the same keystroke.
    if (n > 0 && key[0] == 27) {
        struct pollfd p = {fd, POLLIN, 0};
        while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
            if (read(fd, key, sizeof key) <= 0)
                break;
        }
    }

    tcsetattr(fd, TCSANOW, &saved);
    ttyfd = -1;
    for (std::size_t i = 0; i < sizeof endsignals / sizeof *endsignals; ++i)
        sigaction(endsignals[i], &old[i], nullptr);
    close(fd);
    return result;
}
