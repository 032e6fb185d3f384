// wordtree: counts how often each distinct word of standard input occurs and lists the words
// with their counts in ascending order of character codes. A word is a letter followed by any
// number of letters and digits; upper and lower case are distinct.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "bytemasks.h"
#include "strtree.h"
#include "toolframe.h"

namespace {

const char *const help[] = {
    "wordtree -- KITBAG. Word frequency count of ascii file (KITBAG text utilities).",
    "",
    "     free software under the MIT licence",
    "     last change: 9/19/89",
    "",
    "     usage:  wordtree <infile >outfile",
    "",
    "     input:   STDIN",
    "     output:  STDOUT",
    "",
    "     options: -v display version and quit",
    "\t      -? display help and quit",
    "",
    "     notes:   1. no assumptions as to max words",
    "\t      2. compact memory model",
    "\t      3. input should be ascii",
};
const tool self{"wordtree", "9/19/89", help};

const option options[] = {
    {'?', option::help},
    {'V', option::version},
};

const treemessages nomem{"wordtree: out of memory in tree", "wordtree: out of memory in strsave"};

// Splits the input into words, of any length, and counts each. It looks at 64 bytes at a time:
// from bit masks of the letters and digits it finds where every word begins and ends without a
// branch per byte. A run of letters and digits is a word from its first letter on; digits
// before that letter are passed over. A word that reaches the end of a block is gathered in
// spill until the word ends.
class wordscan {
public:
    explicit wordscan(strtree<countingtree> &words) : words_(words) {}

    void block(const char *b, std::size_t n)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(b);
        const unsigned char *e = p + n;
        first_ = p;
        end_ = e;
        start_ = nullptr;  // a word going on from the block before is in spill_
        std::size_t i = 0;
        for (; n - i >= 64; i += 64)
            window(p + i, 64);
        if (i < n)
            window(p + i, n - i);
        if (inword_) {
            if (start_)
                spill_.assign(text(start_), text(e));
            else
                spill_.append(text(first_), text(e));
        }
    }

    // The end of the input ends the last word too.
    void end()
    {
        if (inword_)
            words_.tree(spill_);
        inword_ = false;
    }

private:
    static const char *text(const unsigned char *p) { return reinterpret_cast<const char *>(p); }

    // Counts the word of n characters at s, in this block. A short one is counted straight
    // from the block when 16 bytes can be read there.
    void count(const unsigned char *s, std::size_t n)
    {
        if (n <= 16 && end_ - s >= 16)
            words_.countword(text(s), n);
        else
            words_.tree(std::string_view(text(s), n));
    }

    // Counts the word that began in an earlier window and ends just before stop.
    void finish(const unsigned char *stop)
    {
        if (start_) {
            count(start_, static_cast<std::size_t>(stop - start_));
        } else {
            spill_.append(text(first_), text(stop));
            words_.tree(spill_);
        }
    }

    // Counts the words that end in the n bytes at p (n at most 64; fewer only at the end of a
    // block), and notes where a word that goes on past them began.
    void window(const unsigned char *p, std::size_t n)
    {
        alnummasks cls = alnum(p, n);
        uint64_t digits = cls.digits;
        uint64_t alnums = cls.letters | digits;
        uint64_t before = inword_ || indigits_;
        // The first digit of each run of letters and digits, or bit 0 when a run of digits goes
        // on from the window before; adding it to the digits clears exactly those runs, which
        // are the digits before a word's first letter.
        uint64_t runstart = alnums & ~((alnums << 1) | before);
        uint64_t lead = (runstart & digits) | (indigits_ ? digits & 1 : 0);
        uint64_t passed = digits & ~(digits + lead);
        uint64_t inword = alnums & ~passed;
        uint64_t carried = (inword << 1) | (inword_ ? 1 : 0);
        uint64_t starts = inword & ~carried;
        uint64_t ends = ~inword & carried & (n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1);
        // Starts and ends alternate; the first end closes a word going on from before.
        if (inword_ && ends) {
            finish(p + std::countr_zero(ends));
            ends &= ends - 1;
        }
        for (; starts; starts &= starts - 1) {
            const unsigned char *s = p + std::countr_zero(starts);
            if (!ends) {
                start_ = s;  // the last word goes on past this window
                break;
            }
            count(s, static_cast<std::size_t>(p + std::countr_zero(ends) - s));
            ends &= ends - 1;
        }
        inword_ = inword >> (n - 1) & 1;
        indigits_ = passed >> (n - 1) & 1;
    }

    strtree<countingtree> &words_;
    bool inword_ = false;     // the byte before is part of a word
    bool indigits_ = false;   // the byte before is a digit passed over
    const unsigned char *first_ = nullptr;  // the block's first byte
    const unsigned char *end_ = nullptr;    // and the end of the block
    // Where the current word began in this block; nullptr while it is one that began in an
    // earlier block, whose beginning is in spill_.
    const unsigned char *start_ = nullptr;
    std::string spill_;
};

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    // Arguments after the options (file names, say) are ignored: the input is standard input.
    optiongroups(argc, argv, options);

    textin in(0);
    strtree<countingtree> words(nomem);
    wordscan scan(words);
    while (in.fill()) {
        scan.block(in.data(), in.avail());
        in.skip(in.avail());
    }
    scan.end();

    words.walkprint(tout);
    finish();
}
