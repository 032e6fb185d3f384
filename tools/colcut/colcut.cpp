// colcut: cuts every line of standard input at a column, counted from the left or the right end,
// and writes the left or the right piece.
//
// Lines are handled whole, however long: one output line per input line. A line that lies in
// one block of the reader is cut in place, and the kept pieces of consecutive lines go out as
// one run whenever they lie side by side in the block (a line kept whole, with its line end,
// joins the run). A line that spans blocks is cut as it streams past, holding back at most the
// column number of characters, so memory stays bounded whatever the length of a line.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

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

// The splitting rule: where a line of the given length is cut after its first n characters.
// A count of 0 or less cuts before the first character, a count beyond the length after the
// last; an empty line gives two empty pieces either way.
uint64_t splitleft(uint64_t length, int64_t n)
{
    if (n <= 0)
        return 0;
    return std::min(static_cast<uint64_t>(n), length);
}

// The cut that leaves the last col characters on the right: splitleft with n = the length minus
// col, worked out without a subtraction that could overflow.
uint64_t splitright(uint64_t length, int64_t col)
{
    if (col <= 0)
        return splitleft(length, static_cast<int64_t>(std::min<uint64_t>(length, INT64_MAX)));
    if (static_cast<uint64_t>(col) >= length)
        return 0;
    return splitleft(length, static_cast<int64_t>(length - static_cast<uint64_t>(col)));
}

// The piece the mode keeps, as [from, to) of a line of the given length.
struct piece {
    uint64_t from, to;
};

piece cut(const mode &md, int64_t col, uint64_t length)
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

// The one pass: every line of standard input, cut, with a newline after each piece.
void splitlines(textin &in, const mode &md, int64_t col)
{
    // A line cut while it streams past counts with the column number held at 0 or more, which
    // cuts alike.
    longline spill(md, col < 0 ? 0 : static_cast<uint64_t>(col));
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
        // [run, p) is output not yet written. A piece that begins at its line's start joins
        // it; a piece kept to its line's end takes the line end along, so the next line's
        // piece may join it in turn.
        const char *run = p;
        for (;;) {
            auto *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!nl)
                break;
            uint64_t length = static_cast<uint64_t>(nl - p);
            piece k = cut(md, col, length);
            if (k.from != 0) {
                tout.write(run, static_cast<std::size_t>(p - run));
                run = p + k.from;
            }
            if (k.to != length) {
                tout.write(run, static_cast<std::size_t>(p + k.to - run));
                tout.put('\n');
                run = nl + 1;
            }
            p = nl + 1;
        }
        tout.write(run, static_cast<std::size_t>(p - run));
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
    int64_t col = argtoint(argv[2]);
    textin in(0);
    splitlines(in, md, col);
    finish();
}
