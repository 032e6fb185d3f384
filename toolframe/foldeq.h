// Folded equality of two stretches of bytes of the same length: equal when at every position
// the two bytes are the same, or are one letter (A to Z, a to z) in its two cases. The line
// sorter's set asks it of every line that repeats one it holds, and asks where two lines first
// differ so (foldmismatch) to put them in order.
//
// Where the machine has SSE2 the bytes are compared 16 at a time (foldeqsse2, foldmismatchsse2);
// the plain forms beside them compare them eight at a time in a word, and are what other
// machines and the build with the plain loops use (see simd.h). Where SSE2 is present both are
// compiled, so that a unit test can compare them. None reads a byte outside the two stretches.
#ifndef KITBAG_FOLDEQ_H
#define KITBAG_FOLDEQ_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd.h"

namespace foldeqdetail {

constexpr uint64_t ONES = 0x0101010101010101ull;
constexpr uint64_t HIGHS = 0x8080808080808080ull;

// The n bytes at p (n from 1 to 8) as one word in memory order, the bytes past n zero; only
// the n bytes are read.
inline uint64_t loadupto8(const char *p, std::size_t n)
{
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    return w;
}

inline uint64_t load8(const char *p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The 0x20 bit of every byte of w that is a letter.
inline uint64_t casebits(uint64_t w)
{
    uint64_t low7 = (w | 0x20 * ONES) & ~HIGHS;  // each byte as the small letter it may be
    uint64_t froma = low7 + 0x1F * ONES;         // high bit set where the byte is 0x61 or more
    uint64_t pastz = low7 + 0x05 * ONES;         // high bit set where the byte is past 0x7A
    return (froma & ~pastz & ~w & HIGHS) >> 2;
}

// The bits in which the bytes of x and y differ, less the case bit where x has a letter (y
// then has the same letter, in either case, or a byte that differs elsewhere too).
inline uint64_t differ(uint64_t x, uint64_t y) { return (x ^ y) & ~casebits(x); }

}  // namespace foldeqdetail

// Eight bytes at a time (the last eight taken from the end, overlapping).
inline bool foldeqplain(const char *a, const char *b, std::size_t n)
{
    using namespace foldeqdetail;
    if (n < 8)
        return n == 0 || differ(loadupto8(a, n), loadupto8(b, n)) == 0;
    uint64_t d = 0;
    for (std::size_t i = 0; i + 8 < n; i += 8)
        d |= differ(load8(a + i), load8(b + i));
    return (d | differ(load8(a + n - 8), load8(b + n - 8))) == 0;
}

// The first position of the n bytes at a and b whose two bytes are not folded equal, or n when
// there is none: eight bytes at a time, the last eight taken from the end, overlapping (the
// bytes before the position found there are known to agree).
inline std::size_t foldmismatchplain(const char *a, const char *b, std::size_t n)
{
    using namespace foldeqdetail;
    auto first = [](uint64_t d) {
        return static_cast<std::size_t>(
            (std::endian::native == std::endian::little ? std::countr_zero(d) : std::countl_zero(d)) >> 3);
    };
    if (n < 8) {
        uint64_t d = n == 0 ? 0 : differ(loadupto8(a, n), loadupto8(b, n));
        return d ? first(d) : n;
    }
    for (std::size_t i = 0; i + 8 < n; i += 8)
        if (uint64_t d = differ(load8(a + i), load8(b + i)))
            return i + first(d);
    uint64_t d = differ(load8(a + n - 8), load8(b + n - 8));
    return d ? n - 8 + first(d) : n;
}

#ifdef KITBAG_HAVE_SSE2
namespace foldeqdetail {
// The bits in which the 16 bytes at x and y differ, less the case bit where x has a letter.
inline __m128i differ16(const char *x, const char *y)
{
    __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x));
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y));
    // A byte of u is a letter when, with its 0x20 bit set, it is 'a' to 'z': turned into 0 to
    // 25 by a subtraction, found by an unsigned minimum.
    __m128i l = _mm_sub_epi8(_mm_or_si128(u, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(l, _mm_set1_epi8(25)), l);
    return _mm_andnot_si128(_mm_and_si128(letter, _mm_set1_epi8(0x20)), _mm_xor_si128(u, v));
}
// A bit for each of the 16 bytes at x and y that are not folded equal.
inline unsigned mismatches16(const char *x, const char *y)
{
    __m128i same = _mm_cmpeq_epi8(differ16(x, y), _mm_setzero_si128());
    return ~static_cast<unsigned>(_mm_movemask_epi8(same)) & 0xFFFF;
}
}  // namespace foldeqdetail

// Sixteen bytes at a time (the last sixteen taken from the end, overlapping); fewer than 16
// go the plain way.
inline std::size_t foldmismatchsse2(const char *a, const char *b, std::size_t n)
{
    using namespace foldeqdetail;
    if (n < 16)
        return foldmismatchplain(a, b, n);
    for (std::size_t i = 0; i + 16 < n; i += 16)
        if (unsigned m = mismatches16(a + i, b + i))
            return i + static_cast<std::size_t>(std::countr_zero(m));
    unsigned m = mismatches16(a + n - 16, b + n - 16);
    return m ? n - 16 + static_cast<std::size_t>(std::countr_zero(m)) : n;
}

// Sixteen bytes at a time (the last sixteen taken from the end, overlapping); a stretch of
// fewer than 16 goes the plain way.
inline bool foldeqsse2(const char *a, const char *b, std::size_t n)
{
    if (n < 16)
        return foldeqplain(a, b, n);
    using foldeqdetail::differ16;
    __m128i d = _mm_setzero_si128();
    for (std::size_t i = 0; i + 16 < n; i += 16)
        d = _mm_or_si128(d, differ16(a + i, b + i));
    d = _mm_or_si128(d, differ16(a + n - 16, b + n - 16));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) == 0xFFFF;
}
#endif

inline bool foldeq(const char *a, const char *b, std::size_t n)
{
#ifdef KITBAG_SSE2
    return foldeqsse2(a, b, n);
#else
    return foldeqplain(a, b, n);
#endif
}

inline std::size_t foldmismatch(const char *a, const char *b, std::size_t n)
{
#ifdef KITBAG_SSE2
    return foldmismatchsse2(a, b, n);
#else
    return foldmismatchplain(a, b, n);
#endif
}

#endif
