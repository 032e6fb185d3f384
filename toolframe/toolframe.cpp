#include "toolframe.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>

#include "decimal.h"

const char MOREPAUSE[] = "--MORE--";

namespace {

const tool *self;

void atend() { finish(EXIT_OK); }

// An allocation that fails (a line or word larger than the memory there is) ends the run like
// any fatal error, with what was written so far kept, instead of aborting.
void outofmemory() { dienamed("out of memory"); }

}  // namespace

void toolstart(const tool &t)
{
    self = &t;
    // A reader that goes away makes writes fail with EPIPE, reported as a write error, instead
    // of killing the program with a signal.
    signal(SIGPIPE, SIG_IGN);
    // A standard stream that is closed gets a stand-in, so that no file opened later takes its
    // number: standard output opened read-only, so that writing to it still fails.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0)
            open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
    std::set_new_handler(outofmemory);
    std::atexit(atend);
}

const tool &thistool()
{
    static const tool unnamed{"kitbag", "", {}};
    return self ? *self : unnamed;
}

void errwrite(std::string_view text)
{
    while (!text.empty()) {
        ssize_t n = ::write(2, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;  // interrupted before anything was written: the message is still whole
        if (n <= 0)
            return;  // the error stream itself is gone: nowhere left to report
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

void finish(int status)
{
    textout::flushall(false);  // a failure ends the run through die
    _exit(status);
}

void die(std::string_view message)
{
    errwrite(message);
    pendingout::withdrawall();
    textout::flushall(true);
    _exit(EXIT_FATAL);
}

void dienamed(std::string_view what)
{
    errwrite(thistool().name);
    errwrite(": ");
    die(what);
}

void version()
{
    tout.write(thistool().name);
    tout.write(" last change ");
    tout.write(thistool().date);
    tout.put('\n');
    finish(EXIT_OK);
}

namespace {

// The help screen's pause: the lines so far are shown, then "--MORE--", and one key at the
// console (none is awaited without one) lets the rest follow.
void morepause()
{
    tout.flush();
    tout.write("--MORE--\n");
    tout.flush();
    consolekey();
}

}  // namespace

void helpscreen(std::string_view firstline)
{
    tout.write(firstline);
    tout.put('\n');
    helpscreen();
}

void helpscreen()
{
    for (const char *line : thistool().help) {
        if (line == MOREPAUSE) {
            morepause();
            continue;
        }
        tout.write(line);
        tout.put('\n');
    }
    finish(EXIT_OK);
}

void lowcase(std::string &s)
{
    for (char &c : s)
        c = static_cast<char>(lower(static_cast<unsigned char>(c)));
}

int64_t argtoint(const char *s)
{
    while (iswhite(*s))
        ++s;
    bool neg = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    decimal v;
    for (; isdigit10(*s); ++s)
        v.add(*s - '0');
    return v.value(neg);
}
