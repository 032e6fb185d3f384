#include "textin.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int fold(int c) { return c >= 0 ? lower(static_cast<unsigned char>(c)) : c; }

// Removes every carriage return from [b, e) in place and returns the new end.
char *removecr(char *b, char *e)
{
    char *r = static_cast<char *>(std::memchr(b, '\r', static_cast<std::size_t>(e - b)));
    if (!r)
        return e;
    char *w = r;
    while (r < e) {
        ++r;  // step over the carriage return
        char *next = static_cast<char *>(std::memchr(r, '\r', static_cast<std::size_t>(e - r)));
        char *stop = next ? next : e;
        std::size_t n = static_cast<std::size_t>(stop - r);
        std::memmove(w, r, n);
        w += n;
        r = stop;
    }
    return w;
}

bool readfailure = false;

}  // namespace

bool textin::anyfailed() { return readfailure; }

textin::textin(int fd, bool text) : fd_(fd), text_(text)
{
    mem_ = static_cast<char *>(std::malloc(PUSHBACK + BLOCK));
    if (!mem_) {
        // Without a buffer there is nothing to read into; the input counts as ended.
        static char none[PUSHBACK];
        mem_ = none;
        owned_ = false;
        final_ = error_ = readfailure = true;
    }
    p_ = end_ = mem_ + PUSHBACK;
}

textin::~textin()
{
    if (owned_)
        std::free(mem_);
    if (fd_ > 2)
        ::close(fd_);
}

std::unique_ptr<textin> textin::open(const char *name, bool text)
{
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<textin>(fd, text);
}

bool textin::fill()
{
    if (p_ < end_)
        return true;
    char *block = mem_ + PUSHBACK;
    while (!final_) {
        ssize_t n = ::read(fd_, block, BLOCK);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_ = final_ = readfailure = true;
            break;
        }
        if (n == 0) {
            final_ = true;
            break;
        }
        char *e = block + n;
        if (text_) {
            if (char *z = static_cast<char *>(std::memchr(block, 26, static_cast<std::size_t>(n)))) {
                e = z;
                final_ = true;
            }
            e = removecr(block, e);
        }
        p_ = block;
        end_ = e;
        if (p_ < end_)
            return true;
    }
    ended_ = true;
    p_ = end_ = block;
    return false;
}

int textin::refill()
{
    if (!fill())
        return -1;
    return static_cast<unsigned char>(*p_++);
}

bool textin::getline(std::string_view &line, bool *hadnl)
{
    if (!fill())
        return false;
    auto *nl = static_cast<const char *>(std::memchr(p_, '\n', avail()));
    if (nl) {
        line = std::string_view(p_, static_cast<std::size_t>(nl - p_));
        p_ = const_cast<char *>(nl) + 1;
        if (hadnl)
            *hadnl = true;
        return true;
    }
    line_.assign(p_, end_);
    p_ = end_;
    for (;;) {
        if (!fill()) {
            line = line_;
            if (hadnl)
                *hadnl = false;
            return true;
        }
        nl = static_cast<const char *>(std::memchr(p_, '\n', avail()));
        if (nl) {
            line_.append(p_, static_cast<std::size_t>(nl - p_));
            p_ = const_cast<char *>(nl) + 1;
            line = line_;
            if (hadnl)
                *hadnl = true;
            return true;
        }
        line_.append(p_, end_);
        p_ = end_;
    }
}

bool textin::getrawline(std::string_view &line)
{
    bool hadnl;
    if (!getline(line, &hadnl))
        return false;
    if (hadnl) {
        // The line end directly follows the line, in the block or in the gathering string.
        if (line.data() == line_.data() && line.size() == line_.size()) {
            line_.push_back('\n');
            line = line_;
        } else {
            line = std::string_view(line.data(), line.size() + 1);
        }
    }
    return true;
}

void textin::skipspace()
{
    int c;
    do
        c = get();
    while (iswhite(c));
    unget(c);
}

textin::scan textin::token(std::string &out)
{
    skipspace();
    int c = get();
    if (c < 0)
        return scan::end;
    out.clear();
    while (c >= 0 && !iswhite(c)) {
        out.push_back(static_cast<char>(c));
        c = get();
    }
    unget(c);
    return scan::ok;
}

textin::scan textin::integer(int64_t &out)
{
    skipspace();
    int c = get();
    if (c < 0)
        return scan::end;
    bool neg = false;
    if (c == '+' || c == '-') {
        neg = c == '-';
        c = get();
    }
    if (!isdigit10(c)) {
        unget(c);
        return scan::nomatch;
    }
    // Accumulate as a negative number, whose range is the larger, and hold it at the limit.
    int64_t v = 0;
    constexpr int64_t lo = INT64_MIN;
    for (; isdigit10(c); c = get()) {
        int d = c - '0';
        if (v < (lo + d) / 10)
            v = lo;
        else
            v = v * 10 - d;
    }
    unget(c);
    if (neg)
        out = v;
    else
        out = v == lo ? INT64_MAX : -v;
    return scan::ok;
}

textin::scan textin::number(double &out)
{
    skipspace();
    int c = get();
    if (c < 0)
        return scan::end;
    std::string s;
    if (c == '+' || c == '-') {
        s.push_back(static_cast<char>(c));
        c = get();
    }
    // Matches the letters of word (lower case) against the input, case-insensitively.
    auto word = [&](const char *w) {
        for (; *w; ++w) {
            if (fold(c) != *w)
                return false;
            s.push_back(static_cast<char>(c));
            c = get();
        }
        return true;
    };
    auto digits = [&](bool hex) {
        int n = 0;
        while (hex ? ishexdigit(c) : isdigit10(c)) {
            s.push_back(static_cast<char>(c));
            c = get();
            ++n;
        }
        return n;
    };
    bool ok = false;
    if (fold(c) == 'i') {
        ok = word("inf");
        if (ok && fold(c) == 'i')
            ok = word("inity");
    } else if (fold(c) == 'n') {
        ok = word("nan");
        if (ok && c == '(') {
            std::string tail = "(";
            c = get();
            while (isdigit10(c) || (fold(c) >= 'a' && fold(c) <= 'z') || c == '_') {
                tail.push_back(static_cast<char>(c));
                c = get();
            }
            if (c == ')') {
                s += tail + ")";
                c = get();
            }
        }
    } else {
        bool hex = false;
        if (c == '0') {
            s.push_back('0');
            c = get();
            if (fold(c) == 'x') {
                int x = c;
                c = get();
                if (ishexdigit(c) || c == '.') {
                    s.push_back('x');
                    hex = true;
                } else {
                    unget(c);
                    c = x;  // "0x" without hex digits reads as 0, the x left unread
                }
            }
            ok = true;
        }
        int n = digits(hex);
        if (c == '.') {
            s.push_back('.');
            c = get();
            n += digits(hex);
        }
        ok = ok || n > 0;
        int e = hex ? 'p' : 'e';
        if (ok && fold(c) == e) {
            int ec = c;
            c = get();
            int sign = 0;
            if (c == '+' || c == '-') {
                sign = c;
                c = get();
            }
            if (isdigit10(c)) {
                s.push_back(static_cast<char>(ec));
                if (sign)
                    s.push_back(static_cast<char>(sign));
                digits(false);
            } else {
                // No exponent after all: give back what was taken for one.
                unget(c);
                if (sign)
                    unget(sign);
                c = ec;
            }
        }
    }
    unget(c);
    if (!ok)
        return scan::nomatch;
    out = std::strtod(s.c_str(), nullptr);
    return scan::ok;
}
