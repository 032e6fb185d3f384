// Text input: a file descriptor read in large blocks, with the suite's text-stream rules applied
// block by block (every carriage return removed, the first Ctrl-Z ending the input), so that
// handing out one character is an inlined pointer step.
//
// A read that fails ends the run where it happens, through die with the stream's message (by
// default "<program>: read error"): what the program wrote before it stays, and nothing that
// needs the rest of the input (a report, a table, the last word or line cut short by the
// failure) is ever written from the part that was read.
#ifndef KITBAG_TEXTIN_H
#define KITBAG_TEXTIN_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ascii.h"
#include "decimal.h"
#include "scan16.h"

class textin {
public:
    static constexpr std::size_t BLOCK = 256 * 1024;
    static constexpr std::size_t PUSHBACK = 64;  // characters that unget can always give back

    // Text mode applies the carriage-return and Ctrl-Z rules; binary mode passes every byte.
    // errmsg is what die writes when a read fails; nullptr means "<program>: read error".
    explicit textin(int fd, bool text = true, const char *errmsg = nullptr);
    // A text already in memory: a copy of its bytes, handed out as they are, in one block.
    explicit textin(std::string_view bytes);
    ~textin();
    textin(const textin &) = delete;
    textin &operator=(const textin &) = delete;

    // Opens a file by name for reading; nullptr when it cannot be opened or is a directory.
    static std::unique_ptr<textin> open(const char *name, bool text = true, const char *errmsg = nullptr);

    // The descriptor read, for telling which file it is.
    int fd() const { return fd_; }

    // The next character, 0 to 255, or -1 at the end of the input (and every time after).
    int get()
    {
        if (p_ < end_)
            return static_cast<unsigned char>(*p_++);
        return refill();
    }

    // Gives a character back; the next get returns it. Giving back -1 does nothing, since the
    // end of the input stays the end. At most PUSHBACK characters can be given back in a row.
    void unget(int c)
    {
        if (c < 0)
            return;
        if (p_ > mem_.get()) {
            *--p_ = static_cast<char>(c);
        }
    }

    // Reads one line of any length. The line comes without its line end; hadnl tells whether
    // it had one. False when the input ends before any character of a new line.
    bool getline(std::string_view &line, bool *hadnl = nullptr);

    // The scanf-like readings. Each skips leading white space (blank, tab, line feed, vertical
    // tab, form feed, carriage return).
    enum class scan { ok, nomatch, end };
    // A white-space-delimited token ("%s"); the white space after it stays unread.
    scan token(std::string &out)
    {
        const char *p = scan16::findwhite(p_, end_, false);
        const char *q = scan16::findwhite(p, end_, true);
        if (q == end_)
            return tokenslow(out);
        out.assign(p, q);
        p_ = const_cast<char *>(q);
        return scan::ok;
    }
    // A decimal integer with optional sign ("%d"); a value beyond 64 bits is held at the limit.
    scan integer(int64_t &out)
    {
        const char *p = scan16::findwhite(p_, end_, false);
        const char *digits = p < end_ && (*p == '+' || *p == '-') ? p + 1 : p;
        const char *q = scan16::skipdigits(digits, end_);
        if (q == end_ || q - digits > 8 || end_ - digits < 8)
            return integerslow(out);
        p_ = const_cast<char *>(q);
        if (q == digits)
            return scan::nomatch;  // the sign, if any, read; what follows it not
        auto v = static_cast<int64_t>(eightdigits(digits, static_cast<int>(q - digits)));
        out = *p == '-' ? -v : v;
        return scan::ok;
    }
    // A floating-point number as strtod reads it ("%lf").
    scan number(double &out);

    // The bytes still buffered, and consuming them: for loops that scan a block at once.
    const char *data() const { return p_; }
    // The same bytes for a pass that changes them where they lie before it consumes them (so
    // that they can be written out straight from the block).
    char *writabledata() { return p_; }
    std::size_t avail() const { return static_cast<std::size_t>(end_ - p_); }
    void skip(std::size_t n) { p_ += n; }
    // Reads the next block when the buffer is empty; false at the end of the input. A read that
    // fails does not return: it ends the run.
    bool fill();

    // Whether a read failed. A failed read ends the run before fill returns, so a program
    // never sees this true; it stays for the programs that still ask.
    bool failed() const { return error_; }

private:
    // The readings of a token and an integer take it straight from the buffered block when all
    // of it is there, up to the byte after it (and, for an integer, when it has at most 8
    // digits with 8 bytes to read); else they go a character at a time, from the same place.
    scan tokenslow(std::string &out);
    scan integerslow(int64_t &out);
    int refill();
    int afterspace();  // skips white space and takes the character after it

    int fd_;
    bool text_;
    const char *errmsg_;
    bool final_ = false;   // no read will deliver more (a Ctrl-Z was seen, or end of file)
    bool error_ = false;
    std::unique_ptr<char[]> mem_;  // PUSHBACK bytes for given-back characters, then the block
    char *p_;
    char *end_;
    std::string line_;     // a line that spans blocks is gathered here
};

#endif
