// Bytes shown as text: a byte from blank to tilde as itself, any other as a replacement
// character, after the eighth bit is cleared when the rule asks for it. A whole stretch is
// mapped at once, in a plain form and, where the machine has SSE2, a vector form that gives the
// same results (see simd.h); printmap::map itself is the form the build uses.
#ifndef KITBAG_PRINTMAP_H
#define KITBAG_PRINTMAP_H

#include <cstddef>

#include "ascii.h"
#include "simd.h"

namespace printmap {

// How bytes are shown.
struct rule {
    char replacement = ' ';  // shown for a byte that does not print
    bool mask = false;       // the eighth bit is cleared before the byte is looked at
};

// The character shown for one byte.
inline constexpr char shown(const rule &r, unsigned char b)
{
    int c = r.mask ? b & 0x7F : b;
    return isprintable(c) ? static_cast<char>(c) : r.replacement;
}

namespace plain {

// Writes the characters shown for the n bytes at from to to: the same place, or one apart.
inline void map(const rule &r, const char *from, std::size_t n, char *to)
{
    for (std::size_t i = 0; i < n; ++i)
        to[i] = shown(r, static_cast<unsigned char>(from[i]));
}

}  // namespace plain

#ifdef KITBAG_HAVE_SSE2
namespace sse2 {

// Sixteen bytes mapped. Taken as signed bytes plus one (wrapping), the bytes from 32 to 126
// are 33 to 127, and every other byte (127, and those from 128 up, which are negative) is 32
// or less, so one compare tells which are kept; the others become the replacement.
inline __m128i map16(__m128i v, __m128i bits, __m128i replacement)
{
    __m128i c = _mm_and_si128(v, bits);
    __m128i prints = _mm_cmpgt_epi8(_mm_add_epi8(c, _mm_set1_epi8(1)), _mm_set1_epi8(32));
    return _mm_or_si128(_mm_and_si128(prints, c), _mm_andnot_si128(prints, replacement));
}

// Sixteen bytes at a time. The last 16 of a stretch that is no multiple of 16 are mapped from
// their start, before anything is written, and written last, over characters already written
// with the same ones; a stretch shorter than 16 goes through the plain loop. So nothing outside
// either stretch is touched, and the stretches may be the same one.
inline void map(const rule &r, const char *from, std::size_t n, char *to)
{
    if (n < 16) {
        plain::map(r, from, n, to);
        return;
    }
    const __m128i bits = _mm_set1_epi8(static_cast<char>(r.mask ? 0x7F : 0xFF));
    const __m128i replacement = _mm_set1_epi8(r.replacement);
    auto load = [](const char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    auto store = [](char *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); };
    __m128i last = map16(load(from + n - 16), bits, replacement);
    for (std::size_t i = 0; i + 16 <= n; i += 16)
        store(to + i, map16(load(from + i), bits, replacement));
    store(to + n - 16, last);
}

}  // namespace sse2
#endif

#ifdef KITBAG_SSE2
using sse2::map;
#else
using plain::map;
#endif

}  // namespace printmap

#endif
