// The letters and digits of a stretch of text as two bit masks, so that a scanner can find where
// runs of them begin and end with a few word operations instead of a branch per byte. Where the
// machine has SSE2 the masks come from 16-byte vector compares (alnumsse2); the plain loop
// (alnumplain) gives the same masks from the character classes, and is what other machines and
// the build without vector code use. Where SSE2 is present both are compiled, so that a unit
// test can compare them.
#ifndef KITBAG_ALNUM_H
#define KITBAG_ALNUM_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ascii.h"
#include "simd.h"

struct alnummasks {
    uint64_t letters;  // bit i: byte i is a letter, A to Z or a to z
    uint64_t digits;   // bit i: byte i is a digit, 0 to 9
};

// The masks of the n bytes at p, n at most 64; the bits from n on are clear. Only the n bytes
// are read.
inline alnummasks alnumplain(const unsigned char *p, std::size_t n)
{
    alnummasks m{0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        m.letters |= uint64_t{isletter(p[i])} << i;
        m.digits |= uint64_t{isdigit10(p[i])} << i;
    }
    return m;
}

#ifdef KITBAG_SSE2
inline alnummasks alnumsse2(const unsigned char *p, std::size_t n)
{
    unsigned char copy[64];
    if (n < 64) {
        // A short stretch at the end of a block is classified from a copy, so that no byte
        // past its end is read; the zero bytes after it are neither letters nor digits.
        std::memset(copy, 0, sizeof copy);
        if (n > 0)
            std::memcpy(copy, p, n);
        p = copy;
    }
    alnummasks m{0, 0};
    for (int k = 0; k < 64; k += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        // A byte is a letter when, with its 0x20 bit set, it is 'a' to 'z', and a digit when it
        // is '0' to '9': each range is turned into 0 to 25 (or 0 to 9) by a subtraction and
        // found by an unsigned minimum.
        __m128i l = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
        __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        l = _mm_cmpeq_epi8(_mm_min_epu8(l, _mm_set1_epi8(25)), l);
        d = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
        m.letters |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(l))} << k;
        m.digits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(d))} << k;
    }
    return m;
}
#endif

inline alnummasks alnum(const unsigned char *p, std::size_t n)
{
#ifdef KITBAG_SSE2
    return alnumsse2(p, n);
#else
    return alnumplain(p, n);
#endif
}

#endif
