// Buffered output with LF line ends. Output is gathered in large blocks and written with
// write(2); a write that fails ends the run through die with the stream's message (by default
// "<program>: write error"), so a failed write is never a silent success.
#ifndef KITBAG_TEXTOUT_H
#define KITBAG_TEXTOUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

class textout {
public:
    static constexpr std::size_t BLOCK = 256 * 1024;

    // errmsg is what die writes when a write fails; nullptr means "<program>: write error".
    // Every stream is flushed by every way out of the program for as long as it exists. The
    // buffer is made when the first byte is written, so that making a stream (standard output
    // before the program starts) never allocates.
    explicit textout(int fd, const char *errmsg = nullptr);
    // Writes out what is buffered and, for a file other than the three standard streams,
    // closes it (see close); the stream is then no longer among those flushed at the end.
    ~textout();
    textout(const textout &) = delete;
    textout &operator=(const textout &) = delete;

    void put(char c)
    {
        if (p_ == end_)
            drain();
        *p_++ = c;
    }
    void write(const char *s, std::size_t n)
    {
        if (n <= static_cast<std::size_t>(end_ - p_)) {
            std::memcpy(p_, s, n);
            p_ += n;
        } else {
            writelong(s, n);
        }
    }
    void write(std::string_view s) { write(s.data(), s.size()); }
    // Writes n bytes straight from s, after what is buffered, without copying them into the
    // buffer: for a whole block that is already the output.
    void writestraight(const char *s, std::size_t n);

    // printf-style formatting straight into the buffer.
    void print(const char *fmt, ...) __attribute__((format(printf, 2, 3)));

    // A decimal number right-aligned in at least width columns ("%*d"), without printf.
    void number(int64_t v, int width = 0);

    // Room for n more bytes, whatever n is, at the returned pointer; commit(k) then keeps the
    // first k of them.
    char *room(std::size_t n)
    {
        if (n > static_cast<std::size_t>(end_ - p_))
            makeroom(n);
        return p_;
    }
    void commit(std::size_t k) { p_ += k; }

    void flush();   // writes out what is buffered
    void close();   // flushes and closes the file; a failure is a write error

    // Flushes every stream; with quiet set a failure is only remembered (used on the way out).
    // Returns false when any stream has failed.
    static bool flushall(bool quiet);

private:
    void writeout();
    void drain();
    void makeroom(std::size_t n);
    void writelong(const char *s, std::size_t n);
    bool out(const char *s, std::size_t n);

    int fd_;
    const char *errmsg_;
    bool failed_ = false;
    bool closed_ = false;
    std::unique_ptr<char[]> buf_;
    char *p_;
    char *end_;
    // Every stream, in the order they were made, so that the ways out can flush them all.
    static textout *first_, *last_;
    textout *prev_ = nullptr, *next_ = nullptr;
};

// Standard output.
extern textout tout;

#endif
