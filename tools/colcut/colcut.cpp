// colcut: cuts every line of standard input at a column, counted from the left or the right end,
// and writes the left or the right piece.
//
// Lines are handled whole, however long: one output line per input line. The lines that lie
// in one block of the reader are found by their line ends, 64 bytes at a time, and their
// pieces copied straight into the output buffer, one write for the block. A line that spans
// blocks is cut as it streams past, holding back at most the column number of characters, so
// memory stays bounded whatever the length of a line.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "lineends.h"
#include "toolframe.h"

namespace {

const char *const help[] = {
    "/* colcut -- KITBAG. Vertically split a text file.",
    "",
    "     KITBAG text utilities, free software under the MIT licence",
    "     last change: 8/9/89",
    "",
    "     usage:    colcut cc col",
    "",
    "               colcut ll 80   (output first 80 cols of each line)",
    "               colcut lr 10   (delete first 10 cols, output rest)",
    "               colcut rl 10   (delete last 10 cols, output rest)",
    "               colcut rr 15   (output last 15 cols)",
    "",
    "     options:  ll   split from left, output left part",
    "               lr   split from left, output right part",
    "               rl   split from right, output left part",
    "\t       rr   split from right, output right part",
    "",
    "\t       -v   display version and quit",
    "\t       -?   display help and quit",
    "",
    "     input:    STDIN",
    "     output:   STDOUT",
    MOREPAUSE,
    "     notes:    1. If input line contains only <cr><lf>, so will output",
    "               2. If ll and col > line length, output will be whole line",
    "               3. If lr and col > line length, output will be <cr><lf>",
    "               4. If ll and col <= 0, output will be <cr><lf>",
    "               5. If lr and col <= 0, output will be whole line",
    "               6. If rl and col > line length, output will be <cr><lf>",
    "               7. If rr and col > line length, output will be whole line",
    "               8. If rl and col <= 0, output will be whole line",
    "\t       9. If rr and col <= 0, output will be <cr><lf>",
};
const tool self{"colcut", "8/9/89", help};

// Where the cut is counted from, and which piece is written.
struct mode {
    bool fromright;
    bool keepright;
};

// The option word, in either case, names the mode; false when it is none of the four.
bool modeof(const char *word, mode &m)
{
    if (strieq(word, "LL"))
        m = {false, false};
    else if (strieq(word, "LR"))
        m = {false, true};
    else if (strieq(word, "RL"))
        m = {true, false};
    else if (strieq(word, "RR"))
        m = {true, true};
    else
        return false;
    return true;
}

// The column number as the cuts take it: a count of 0 or less cuts as 0 does, so it is held at
// 0 or more once, and no cut needs a test of its sign.
uint64_t cutcount(int64_t col) { return col < 0 ? 0 : static_cast<uint64_t>(col); }

// The splitting rule: where a line of the given length is cut after its first n characters.
// A count of 0 cuts before the first character, a count beyond the length after the last; an
// empty line gives two empty pieces either way.
uint64_t splitleft(uint64_t length, uint64_t n) { return std::min(n, length); }

// The cut that leaves the last col characters on the right: splitleft with n = the length minus
// col, or none at all when col is beyond the length.
uint64_t splitright(uint64_t length, uint64_t col) { return length - std::min(col, length); }

// The piece the mode keeps, as [from, to) of a line of the given length.
struct piece {
    uint64_t from, to;
};

piece cut(const mode &md, uint64_t col, uint64_t length)
{
    uint64_t at = md.fromright ? splitright(length, col) : splitleft(length, col);
    return md.keepright ? piece{at, length} : piece{0, at};
}

// A line that spans blocks, cut while it streams past. seen counts its characters so far.
// For the right-end modes the cut is not known before the line ends, so the last col
// characters are kept back in held (from offset start on; the front is dropped lazily, so
// that each character is moved a bounded number of times).
class longline {
public:
    longline(const mode &md, uint64_t col) : md_(md), col_(col) {}

    bool active() const { return active_; }

    void add(const char *s, std::size_t n)
    {
        active_ = true;
        if (!md_.fromright) {
            // The cut lies at col from the left: write what of this part lies on the kept side.
            uint64_t lo = seen_, hi = seen_ + n;
            uint64_t at = std::min(col_, hi);
            if (md_.keepright) {
                if (hi > col_) {
                    uint64_t skip = at > lo ? at - lo : 0;
                    tout.write(s + skip, n - skip);
                }
            } else if (lo < col_) {
                tout.write(s, at - lo);
            }
        } else if (md_.keepright) {
            hold(s, n);  // the last col characters are the piece
        } else {
            // Everything but the last col characters is the piece: what falls out of the
            // held-back window is written.
            hold(s, n, true);
        }
        seen_ += n;
    }

    // The line end: the right-end modes write what they held, then the line ends.
    void end()
    {
        if (md_.fromright && md_.keepright)
            tout.write(held_.data() + start_, held_.size() - start_);
        tout.put('\n');
        active_ = false;
        seen_ = 0;
        held_.clear();
        start_ = 0;
    }

private:
    // Appends to the window of the last col characters; what leaves the window is written
    // when emit is set and dropped otherwise.
    void hold(const char *s, std::size_t n, bool emit = false)
    {
        std::size_t have = held_.size() - start_;
        if (n >= col_) {
            // This part alone fills the window: all that was held leaves it.
            if (emit) {
                tout.write(held_.data() + start_, have);
                tout.write(s, n - col_);
            }
            held_.assign(s + (n - col_), col_);
            start_ = 0;
            return;
        }
        held_.append(s, n);
        have += n;
        if (have > col_) {
            std::size_t out = have - col_;
            if (emit)
                tout.write(held_.data() + start_, out);
            start_ += out;
            if (start_ > held_.size() / 2) {
                held_.erase(0, start_);
                start_ = 0;
            }
        }
    }

    mode md_;
    uint64_t col_;
    bool active_ = false;
    uint64_t seen_ = 0;
    std::string held_;
    std::size_t start_ = 0;
};

// Copies the n bytes at s to d and returns the end of the copy. A piece of up to 64 bytes is
// moved in two to four moves of 16, two of 8 or two of 4 bytes that may overlap one another,
// without a call and without touching a byte outside either stretch; a longer one goes to the
// library.
char *copypiece(char *d, const char *s, std::size_t n)
{
    if (n >= 16 && n <= 64) {
        std::memcpy(d, s, 16);
        std::memcpy(d + n - 16, s + n - 16, 16);
        if (n > 32) {
            std::memcpy(d + 16, s + 16, 16);
            std::memcpy(d + n - 32, s + n - 32, 16);
        }
    } else if (n >= 8 && n < 16) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 4, s + n - 4, 4);
    } else if (n < 4) {
        for (std::size_t i = 0; i < n; ++i)
            d[i] = s[i];
    } else {
        std::memcpy(d, s, n);
    }
    return d + n;
}

// Cuts every line that ends in the block [b, e), the first of them begun at b, and writes its
// piece and a line end straight into the output buffer; returns where the line still open at
// the block's end begins. The line ends are listed a stretch at a time, and the lines of the
// list cut in a counted loop. A piece of up to 64 bytes whose 64 bytes from its start lie in
// the block is moved as 64 bytes, its length only setting where the next one goes, so that no
// branch depends on the length of a line; the output buffer has the 64 bytes of room this
// needs past the output of the block, which is never longer than the block itself.
const char *cutlines(const char *b, const char *e, const mode md, const uint64_t col)
{
    constexpr std::size_t WIDE = 64;
    std::size_t n = static_cast<std::size_t>(e - b);
    char *first = tout.room(n + WIDE);
    char *o = first;
    const char *p = b;  // the start of the line being cut
    uint32_t ends[lineends::ROOM];
    for (std::size_t at = 0; at < n; at += lineends::STRETCH) {
        const char *stretch = b + at;
        std::size_t count = lineends::list(stretch, std::min(lineends::STRETCH, n - at), ends);
        for (std::size_t i = 0; i < count; ++i) {
            const char *nl = stretch + ends[i];
            piece k = cut(md, col, static_cast<uint64_t>(nl - p));
            const char *s = p + k.from;
            auto len = static_cast<std::size_t>(k.to - k.from);
            if (len <= WIDE && e - s >= static_cast<std::ptrdiff_t>(WIDE))
                std::memcpy(o, s, WIDE);
            else
                copypiece(o, s, len);
            o += len;
            *o++ = '\n';
            p = nl + 1;
        }
    }
    tout.commit(static_cast<std::size_t>(o - first));
    return p;
}

// The one pass: every line of standard input, cut, with a newline after each piece.
void splitlines(textin &in, const mode &md, uint64_t col)
{
    longline spill(md, col);
    while (in.fill()) {
        const char *p = in.data();
        const char *end = p + in.avail();
        if (spill.active()) {
            // The rest of a line begun in an earlier block.
            auto *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char *stop = nl ? nl : end;
            spill.add(p, static_cast<std::size_t>(stop - p));
            if (!nl) {
                in.skip(static_cast<std::size_t>(end - p));
                continue;
            }
            spill.end();
            p = nl + 1;
        }
        p = cutlines(p, end, md, col);
        if (p < end)
            spill.add(p, static_cast<std::size_t>(end - p));
        in.skip(static_cast<std::size_t>(end - in.data()));
    }
    // A last line without a line end is cut like the others and gets one.
    if (spill.active())
        spill.end();
}

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    optionbysecondchar(argc, argv);
    if (argc < 3)
        helpscreen("usage: colcut option col");
    mode md;
    if (!modeof(argv[1], md))
        die("colcut: valid options are ll lr rl rr");
    // The frame's reading holds a column number beyond the 64-bit range at its limit, which
    // no line's length reaches.
    uint64_t col = cutcount(argtoint(argv[2]));
    textin in(0);
    splitlines(in, md, col);
    finish();
}
