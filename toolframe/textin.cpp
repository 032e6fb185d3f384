#include "textin.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "decimal.h"
#include "textrules.h"
#include "toolframe.h"

namespace {

// The reading of one number for textin::number, in the steps strtod takes it: the text taken
// so far, and the character being looked at, which is not yet part of it. Each step takes
// what matches and stops at the first character that does not; what it read ahead to decide
// and did not take is given back, as scanf does, one or two characters at most.
class numbertext {
public:
    numbertext(textin &in, int first) : in_(in), c_(first) {}

    // Whether the character looked at is the letter given (lower case), in either case.
    bool looksat(int letter) const { return c_ >= 0 && lower(static_cast<unsigned char>(c_)) == letter; }

    // An optional sign.
    void sign()
    {
        if (c_ == '+' || c_ == '-')
            take();
    }

    // "inf" or "infinity", in either case.
    bool infinity() { return word("inf") && (!looksat('i') || word("inity")); }

    // "nan", in either case, and a following "(...)" of letters, digits and underscores when
    // it is closed.
    bool nan()
    {
        if (!word("nan"))
            return false;
        if (c_ != '(')
            return true;
        std::string tail = "(";
        for (c_ = in_.get(); isdigit10(c_) || isletter(c_) || c_ == '_'; c_ = in_.get())
            tail.push_back(static_cast<char>(c_));
        if (c_ == ')') {
            text_ += tail;
            take();
        }
        return true;
    }

    // Digits with an optional point among them, hexadecimal after a "0x", then an optional
    // exponent; false when there is no digit at all.
    bool decimal()
    {
        bool zero = c_ == '0';
        bool hex = false;
        if (zero) {
            take();
            hex = hexprefix();
        }
        int n = digits(hex);
        if (c_ == '.') {
            take();
            n += digits(hex);
        }
        if (!zero && n == 0)
            return false;
        exponent(hex ? 'p' : 'e');
        return true;
    }

    // The character looked at goes back to the input.
    void giveback() { in_.unget(c_); }

    double value() const { return std::strtod(text_.c_str(), nullptr); }

private:
    void take()
    {
        text_.push_back(static_cast<char>(c_));
        c_ = in_.get();
    }

    // Takes the letters of w (lower case) while the input matches them.
    bool word(const char *w)
    {
        for (; *w; ++w) {
            if (!looksat(*w))
                return false;
            take();
        }
        return true;
    }

    int digits(bool hex)
    {
        int n = 0;
        for (; hex ? ishexdigit(c_) : isdigit10(c_); ++n)
            take();
        return n;
    }

    // After a leading 0: an "x" followed by a hex digit or a point makes the number
    // hexadecimal. "0x" with neither reads as 0, the x left unread.
    bool hexprefix()
    {
        if (!looksat('x'))
            return false;
        int x = c_;
        c_ = in_.get();
        if (ishexdigit(c_) || c_ == '.') {
            text_.push_back('x');
            return true;
        }
        in_.unget(c_);
        c_ = x;
        return false;
    }

    // The exponent letter given, an optional sign and at least one digit; without a digit,
    // what was taken for an exponent is given back.
    void exponent(int letter)
    {
        if (!looksat(letter))
            return;
        int e = c_;
        c_ = in_.get();
        int sign = 0;
        if (c_ == '+' || c_ == '-') {
            sign = c_;
            c_ = in_.get();
        }
        if (!isdigit10(c_)) {
            in_.unget(c_);
            if (sign)
                in_.unget(sign);
            c_ = e;
            return;
        }
        text_.push_back(static_cast<char>(e));
        if (sign)
            text_.push_back(static_cast<char>(sign));
        digits(false);
    }

    textin &in_;
    int c_;
    std::string text_;
};

}  // namespace

// The buffer comes from new, so that a failed allocation ends the run through the frame's
// out-of-memory exit like any other.
textin::textin(int fd, bool text, const char *errmsg)
    : fd_(fd), text_(text), errmsg_(errmsg), mem_(new char[PUSHBACK + BLOCK])
{
    p_ = end_ = mem_.get() + PUSHBACK;
}

textin::textin(std::string_view bytes)
    : fd_(-1), text_(false), errmsg_(nullptr), final_(true), mem_(new char[PUSHBACK + bytes.size()])
{
    p_ = mem_.get() + PUSHBACK;
    end_ = p_ + bytes.size();
    if (!bytes.empty())
        std::memcpy(p_, bytes.data(), bytes.size());
}

textin::~textin()
{
    if (fd_ > 2)
        ::close(fd_);
}

std::unique_ptr<textin> textin::open(const char *name, bool text, const char *errmsg)
{
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<textin>(fd, text, errmsg);
}

bool textin::fill()
{
    if (p_ < end_)
        return true;
    char *block = mem_.get() + PUSHBACK;
    while (!final_) {
        ssize_t n = ::read(fd_, block, BLOCK);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_ = final_ = true;
            if (errmsg_)
                die(errmsg_);
            dienamed("read error");
        }
        if (n == 0) {
            final_ = true;
            break;
        }
        char *e = block + n;
        if (text_) {
            textrules::kept k = textrules::apply(block, e);
            e = k.end;
            final_ = k.ended;
        }
        p_ = block;
        end_ = e;
        if (p_ < end_)
            return true;
    }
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

int textin::afterspace()
{
    int c;
    do
        c = get();
    while (iswhite(c));
    return c;
}

textin::scan textin::tokenslow(std::string &out)
{
    int c = afterspace();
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

textin::scan textin::integerslow(int64_t &out)
{
    int c = afterspace();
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
    decimal v;
    for (; isdigit10(c); c = get())
        v.add(c - '0');
    unget(c);
    out = v.value(neg);
    return scan::ok;
}

textin::scan textin::number(double &out)
{
    int c = afterspace();
    if (c < 0)
        return scan::end;
    numbertext t(*this, c);
    t.sign();
    bool ok = t.looksat('i') ? t.infinity() : t.looksat('n') ? t.nan() : t.decimal();
    t.giveback();
    if (!ok)
        return scan::nomatch;
    out = t.value();
    return scan::ok;
}
