#include "textout.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "toolframe.h"

namespace {

bool quietly = false;  // set while the run is ending: failures are remembered, not reported

// Where a stream points before it has a buffer: no room at all, so that the first byte written
// makes the buffer.
char nobuffer[1];

}  // namespace

textout *textout::first_ = nullptr;
textout *textout::last_ = nullptr;

textout tout(1);

textout::textout(int fd, const char *errmsg) : fd_(fd), errmsg_(errmsg), p_(nobuffer), end_(nobuffer)
{
    prev_ = last_;
    (last_ ? last_->next_ : first_) = this;
    last_ = this;
}

textout::~textout()
{
    if (fd_ > 2)
        close();
    else
        flush();
    (prev_ ? prev_->next_ : first_) = next_;
    (next_ ? next_->prev_ : last_) = prev_;
}

bool textout::out(const char *s, std::size_t n)
{
    while (n > 0 && !failed_) {
        ssize_t w = ::write(fd_, s, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            failed_ = true;
        } else {
            s += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    if (failed_ && !quietly) {
        if (errmsg_)
            die(errmsg_);
        dienamed("write error");
    }
    return !failed_;
}

// What is buffered goes to the file.
void textout::writeout()
{
    if (!buf_)
        return;
    std::size_t n = static_cast<std::size_t>(p_ - buf_.get());
    p_ = buf_.get();
    if (n > 0 && !closed_)
        out(buf_.get(), n);
}

// The buffer emptied, and made if there is none yet. It comes from new, so that a failed
// allocation ends the run through the frame's out-of-memory exit like any other.
void textout::drain()
{
    writeout();
    if (!buf_) {
        buf_.reset(new char[BLOCK]);
        p_ = buf_.get();
        end_ = p_ + BLOCK;
    }
}

// The buffer emptied, and made larger when n is more than it holds at all.
void textout::makeroom(std::size_t n)
{
    drain();
    if (n > static_cast<std::size_t>(end_ - p_)) {
        buf_.reset(new char[n]);
        p_ = buf_.get();
        end_ = p_ + n;
    }
}

void textout::writelong(const char *s, std::size_t n)
{
    drain();
    if (n >= static_cast<std::size_t>(end_ - buf_.get())) {
        if (!closed_)
            out(s, n);
    } else {
        std::memcpy(p_, s, n);
        p_ += n;
    }
}

void textout::writestraight(const char *s, std::size_t n)
{
    writeout();
    if (n > 0 && !closed_)
        out(s, n);
}

void textout::flush() { writeout(); }

void textout::close()
{
    if (closed_)
        return;
    writeout();
    closed_ = true;
    if (::close(fd_) != 0 && errno != EINTR) {
        failed_ = true;
        if (!quietly)
            out("", 0);  // reports the failure as a write error
    }
}

bool textout::flushall(bool quiet)
{
    quietly = quiet;
    bool ok = true;
    for (textout *t = first_; t; t = t->next_) {
        t->writeout();
        ok = ok && !t->failed_;
    }
    return ok;
}

void textout::print(const char *fmt, ...)
{
    if (end_ - p_ < 256)
        drain();
    std::size_t room = static_cast<std::size_t>(end_ - p_);
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(p_, room, fmt, ap);
    va_end(ap);
    if (n < 0)
        return;
    if (static_cast<std::size_t>(n) < room) {
        p_ += n;
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    write(big.data(), static_cast<std::size_t>(n));
}

void textout::number(int64_t v, int width)
{
    // Two digits at a time, from a table of the hundred pairs, into the end of a field that
    // blanks fill before them; a field of at most 32 columns is copied whole, whatever its
    // width, so that no copy has a length that is not known here.
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    char field[64];
    std::memset(field, ' ', sizeof field);
    char *e = field + 32;
    char *b = e;
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    for (; u >= 100; u /= 100) {
        b -= 2;
        std::memcpy(b, pairs + 2 * (u % 100), 2);
    }
    if (u >= 10) {
        b -= 2;
        std::memcpy(b, pairs + 2 * u, 2);
    } else {
        *--b = static_cast<char>('0' + u);
    }
    if (v < 0)
        *--b = '-';
    std::size_t n = static_cast<std::size_t>(e - b);
    std::size_t len = width > 0 && static_cast<std::size_t>(width) > n ? static_cast<std::size_t>(width) : n;
    if (len > 32) {
        for (std::size_t pad = len - n; pad > 0; --pad)
            put(' ');
        write(b, n);
        return;
    }
    char *o = room(32);
    std::memcpy(o, e - len, 32);
    commit(len);
}
