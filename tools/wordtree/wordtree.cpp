// wordtree: counts how often each distinct word of standard input occurs and lists the words
// with their counts in ascending order of character codes. A word is a letter followed by any
// number of letters and digits; upper and lower case are distinct.
#include <cstdint>
#include <string>
#include <string_view>

#include "simd.h"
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

// What makes words: a word starts with a letter and goes on with letters and digits. Only the
// 7-bit letters and digits count; every byte from 128 to 255 separates words like punctuation.
bool isletter(unsigned char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }
bool isdigit(unsigned char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Bit i of letters (digits) tells whether byte i of the 64 at p is a letter (a digit).
void classify(const unsigned char *p, uint64_t &letters, uint64_t &digits)
{
#ifdef KITBAG_SSE2
    letters = digits = 0;
    for (int k = 0; k < 64; k += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        __m128i l = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
        __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        l = _mm_cmpeq_epi8(_mm_min_epu8(l, _mm_set1_epi8(25)), l);
        d = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
        letters |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(l))) << k;
        digits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(d))) << k;
    }
#else
    letters = digits = 0;
    for (int i = 0; i < 64; ++i) {
        letters |= static_cast<uint64_t>(isletter(p[i])) << i;
        digits |= static_cast<uint64_t>(isdigit(p[i])) << i;
    }
#endif
}

// Splits the input into words, of any length, and hands each to count. It looks at 64 bytes at
// a time: from bit masks of the letters and digits it finds every word's first and last byte
// without a branch per byte. A run of letters and digits is a word from its first letter on;
// digits before that letter are passed over. A word that reaches the end of a block is
// gathered in spill until the word ends.
class wordscan {
public:
    explicit wordscan(strtree<countingtree> &words) : words_(words) {}

    void block(const char *b, std::size_t n)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(b);
        const unsigned char *e = p + n;
        first_ = p;
        start_ = nullptr;  // a word going on from the block before is in spill_
        for (; e - p >= 64; p += 64)
            window(p);
        for (; p < e; ++p)
            byte(p);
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

    // Counts the word that ends just before stop.
    void emit(const unsigned char *stop)
    {
        if (start_) {
            words_.tree(std::string_view(text(start_), static_cast<std::size_t>(stop - start_)));
        } else {
            spill_.append(text(first_), text(stop));
            words_.tree(spill_);
        }
    }

    void window(const unsigned char *p)
    {
        uint64_t letters, digits;
        classify(p, letters, digits);
        uint64_t alnum = letters | digits;
        uint64_t before = inword_ || indigits_;
        // The first digit of each run of letters and digits, or bit 0 when a run of digits goes
        // on from the window before; adding it to the digits clears exactly those runs, which
        // are the digits before a word's first letter.
        uint64_t runstart = alnum & ~((alnum << 1) | before);
        uint64_t lead = (runstart & digits) | (indigits_ ? digits & 1 : 0);
        uint64_t passed = digits & ~(digits + lead);
        uint64_t inword = alnum & ~passed;
        uint64_t carried = (inword << 1) | (inword_ ? 1 : 0);
        uint64_t starts = inword & ~carried;
        uint64_t ends = ~inword & carried;
        for (uint64_t m = starts | ends; m; m &= m - 1) {
            int i = __builtin_ctzll(m);
            if (starts >> i & 1)
                start_ = p + i;
            else
                emit(p + i);
        }
        inword_ = inword >> 63;
        indigits_ = passed >> 63;
    }

    // The same for one byte, for the end of a block.
    void byte(const unsigned char *p)
    {
        if (isletter(*p)) {
            if (!inword_) {
                start_ = p;
                inword_ = true;
            }
            indigits_ = false;
        } else if (isdigit(*p)) {
            if (!inword_)
                indigits_ = true;
        } else {
            if (inword_)
                emit(p);
            inword_ = indigits_ = false;
        }
    }

    strtree<countingtree> &words_;
    bool inword_ = false;     // the byte before is part of a word
    bool indigits_ = false;   // the byte before is a digit passed over
    const unsigned char *first_ = nullptr;  // the block's first byte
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
    strtree<countingtree> words;
    wordscan scan(words);
    while (in.fill()) {
        scan.block(in.data(), in.avail());
        in.skip(in.avail());
    }
    scan.end();

    words.walkprint(tout);
    finish();
}
