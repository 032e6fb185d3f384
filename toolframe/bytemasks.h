// Bit masks of the bytes that matter in a stretch of text of up to 64 bytes, so that a scanner
// finds them with a few word operations instead of a branch per byte: the letters and digits
// (alnum, for the word counter), and the bytes equal to a given one (bytemask, for the line
// ends). Bit i stands for byte i; the bits from the stretch's length on are clear, and no byte
// past its end is read.
//
// Where the machine has SSE2 the masks come from 16-byte vector compares (the ...sse2 forms);
// the plain loops beside them give the same masks from the character classes, and are what
// other machines and the build with the plain loops use (see simd.h). Where SSE2 is present
// both are compiled, so that a unit test can compare them.
#ifndef KITBAG_BYTEMASKS_H
#define KITBAG_BYTEMASKS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ascii.h"
#include "simd.h"

struct alnummasks {
    uint64_t letters;  // bit i: byte i is a letter, A to Z or a to z
    uint64_t digits;   // bit i: byte i is a digit, 0 to 9
};

// The masks of the n bytes at p, n at most 64.
inline alnummasks alnumplain(const unsigned char *p, std::size_t n)
{
    alnummasks m{0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        m.letters |= uint64_t{isletter(p[i])} << i;
        m.digits |= uint64_t{isdigit10(p[i])} << i;
    }
    return m;
}

// The bytes equal to c among the n bytes at p, n at most 64.
inline uint64_t bytemaskplain(const unsigned char *p, std::size_t n, unsigned char c)
{
    uint64_t m = 0;
    for (std::size_t i = 0; i < n; ++i)
        m |= uint64_t{p[i] == c} << i;
    return m;
}

#ifdef KITBAG_HAVE_SSE2
namespace bytemasksdetail {

// The 64 bytes at p, or, for a shorter stretch at the end of a block, a copy of its n bytes
// followed by zeros, so that no byte past its end is read.
struct window {
    const unsigned char *p;
    unsigned char copy[64];
    window(const unsigned char *at, std::size_t n) : p(at)
    {
        if (n < 64) {
            std::memset(copy, 0, sizeof copy);
            if (n > 0)
                std::memcpy(copy, at, n);
            p = copy;
        }
    }
    __m128i load(int k) const { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k)); }
};

inline uint64_t bits(__m128i v, int k) { return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(v))} << k; }

inline uint64_t below(std::size_t n) { return n < 64 ? (uint64_t{1} << n) - 1 : ~uint64_t{0}; }

}  // namespace bytemasksdetail

inline alnummasks alnumsse2(const unsigned char *p, std::size_t n)
{
    using namespace bytemasksdetail;
    window w(p, n);
    alnummasks m{0, 0};
    for (int k = 0; k < 64; k += 16) {
        __m128i v = w.load(k);
        // A byte is a letter when, with its 0x20 bit set, it is 'a' to 'z', and a digit when it
        // is '0' to '9': each range is turned into 0 to 25 (or 0 to 9) by a subtraction and
        // found by an unsigned minimum.
        __m128i l = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
        __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        m.letters |= bits(_mm_cmpeq_epi8(_mm_min_epu8(l, _mm_set1_epi8(25)), l), k);
        m.digits |= bits(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d), k);
    }
    return m;
}

inline uint64_t bytemasksse2(const unsigned char *p, std::size_t n, unsigned char c)
{
    using namespace bytemasksdetail;
    window w(p, n);
    __m128i cc = _mm_set1_epi8(static_cast<char>(c));
    uint64_t m = 0;
    for (int k = 0; k < 64; k += 16)
        m |= bits(_mm_cmpeq_epi8(w.load(k), cc), k);
    return m & below(n);  // the zeros after a short stretch are not bytes of it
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

inline uint64_t bytemask(const unsigned char *p, std::size_t n, unsigned char c)
{
#ifdef KITBAG_SSE2
    return bytemasksse2(p, n, c);
#else
    return bytemaskplain(p, n, c);
#endif
}

#endif
