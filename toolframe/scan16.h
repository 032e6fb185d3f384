// The white space and the digits among 16 bytes, as bit masks (bit i for byte i), for a reader
// that steps over a run of either with one look instead of a branch a byte (findwhite,
// skipdigits): the classes are those of ascii.h (iswhite, isdigit10), on the bytes as they are.
// A plain form and, where the machine has SSE2, a vector form that gives the same masks (see
// simd.h); scan16::classes is the one the build uses.
#ifndef KITBAG_SCAN16_H
#define KITBAG_SCAN16_H

#include <bit>
#include <cstdint>

#include "ascii.h"
#include "simd.h"

namespace scan16 {

struct masks {
    uint32_t white;
    uint32_t digits;
};

namespace plain {

inline masks classes(const char *p)
{
    masks m{0, 0};
    for (int i = 0; i < 16; ++i) {
        auto c = static_cast<unsigned char>(p[i]);
        m.white |= uint32_t{iswhite(c)} << i;
        m.digits |= uint32_t{isdigit10(c)} << i;
    }
    return m;
}

}  // namespace plain

#ifdef KITBAG_HAVE_SSE2
namespace sse2 {

// A byte is white space when it is a blank, or when less 9 it is at most 4 unsigned (tab to
// carriage return); a digit when less '0' it is at most 9.
inline masks classes(const char *p)
{
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i t = _mm_sub_epi8(c, _mm_set1_epi8('\t'));
    __m128i white = _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')),
                                 _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(4)), t));
    __m128i d = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
    return {static_cast<uint32_t>(_mm_movemask_epi8(white)), static_cast<uint32_t>(_mm_movemask_epi8(digits))};
}

}  // namespace sse2
#endif

inline masks classes(const char *p)
{
#ifdef KITBAG_SSE2
    return sse2::classes(p);
#else
    return plain::classes(p);
#endif
}

// The first byte from p on that is white space (or, with white false, that is not), or e.
inline const char *findwhite(const char *p, const char *e, bool white)
{
    uint32_t flip = white ? 0 : 0xFFFF;
    for (; e - p >= 16; p += 16)
        if (uint32_t m = (classes(p).white ^ flip) & 0xFFFF)
            return p + std::countr_zero(m);
    while (p < e && iswhite(static_cast<unsigned char>(*p)) != white)
        ++p;
    return p;
}

// The first byte from p on that is not a digit, or e.
inline const char *skipdigits(const char *p, const char *e)
{
    for (; e - p >= 16; p += 16)
        if (uint32_t m = ~classes(p).digits & 0xFFFF)
            return p + std::countr_zero(m);
    while (p < e && isdigit10(*p))
        ++p;
    return p;
}

}  // namespace scan16

#endif
