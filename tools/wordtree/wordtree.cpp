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
// before that letter are passed over. The short words are handed to the counter in batches,
// straight from the block; a word that reaches the end of a block is gathered in spill until
// the word ends.
class wordscan {
public:
    explicit wordscan(strtree<countingtree> &words) : words_(words) {}

    // Counts the words of the block of n bytes at b. The scan's state is held in locals while
    // it runs, so that the compiler keeps it in registers across the stores into the batch.
    void block(const char *b, std::size_t n)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(b);
        const unsigned char *e = p + n;
        bool inword = inword_, indigits = indigits_;
        // Where the current word began in this block; nullptr while it is one that began in
        // an earlier block, whose beginning is in spill_.
        const unsigned char *start = nullptr;
        std::size_t k = 0;  // words in the batch
        for (const unsigned char *w = p; w < e; w += 64) {
            std::size_t wn = e - w < 64 ? static_cast<std::size_t>(e - w) : 64;
            alnummasks cls = alnum(w, wn);
            uint64_t digits = cls.digits;
            uint64_t alnums = cls.letters | digits;
            uint64_t before = inword || indigits;
            // The first digit of each run of letters and digits, or bit 0 when a run of digits
            // goes on from the window before; adding it to the digits clears exactly those
            // runs, which are the digits before a word's first letter.
            uint64_t runstart = alnums & ~((alnums << 1) | before);
            uint64_t lead = (runstart & digits) | (indigits ? digits & 1 : 0);
            uint64_t passed = digits & ~(digits + lead);
            uint64_t inwordbits = alnums & ~passed;
            uint64_t carried = (inwordbits << 1) | (inword ? 1 : 0);
            uint64_t starts = inwordbits & ~carried;
            uint64_t ends = ~inwordbits & carried & (wn == 64 ? ~uint64_t{0} : (uint64_t{1} << wn) - 1);
            // Starts and ends alternate; the first end closes a word going on from before.
            if (inword && ends) {
                const unsigned char *stop = w + std::countr_zero(ends);
                if (start) {
                    count(start, stop, e, k);
                } else {
                    spill_.append(text(p), text(stop));
                    words_.tree(spill_);
                }
                ends &= ends - 1;
            }
            for (; starts; starts &= starts - 1) {
                const unsigned char *s = w + std::countr_zero(starts);
                if (!ends) {
                    start = s;  // the last word goes on past this window
                    break;
                }
                count(s, w + std::countr_zero(ends), e, k);
                ends &= ends - 1;
            }
            inword = inwordbits >> (wn - 1) & 1;
            indigits = passed >> (wn - 1) & 1;
        }
        words_.countwords(batch_, k);  // the batch points into this block
        if (inword) {
            if (start)
                spill_.assign(text(start), text(e));
            else
                spill_.append(text(p), text(e));
        }
        inword_ = inword;
        indigits_ = indigits;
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

    // Counts the word from s to stop in the block that ends at e. A short one joins the batch
    // (of k words) when 16 bytes can be read from its start in the block. (The counts do not
    // depend on the order the words are counted in.)
    void count(const unsigned char *s, const unsigned char *stop, const unsigned char *e, std::size_t &k)
    {
        auto n = static_cast<std::size_t>(stop - s);
        if (n <= 16 && e - s >= 16) {
            batch_[k++] = {text(s), n};
            if (k == BATCH) {
                words_.countwords(batch_, k);
                k = 0;
            }
        } else {
            words_.tree(std::string_view(text(s), n));
        }
    }

    strtree<countingtree> &words_;
    static constexpr std::size_t BATCH = 128;
    strtree<countingtree>::wordat batch_[BATCH];
    bool inword_ = false;     // the byte before is part of a word
    bool indigits_ = false;   // the byte before is a digit passed over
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
