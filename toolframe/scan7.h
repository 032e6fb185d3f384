// Block scans of the 7-bit reading, in which every byte is taken as its low seven bits: a mask
// of the white space among up to 64 bytes, and the counts of four classes of byte over a
// stretch of any length. Each scan has a plain form and, where the machine has SSE2, a vector
// form that gives the same results (see simd.h); the names in scan7 itself are the form the
// build uses.
#ifndef KITBAG_SCAN7_H
#define KITBAG_SCAN7_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "ascii.h"
#include "simd.h"

namespace scan7 {

// How many bytes of a stretch fall in each class.
struct counts {
    int64_t white = 0;     // white space (iswhite)
    int64_t sentence = 0;  // sentence ends: full stop, exclamation mark, question mark
    int64_t lines = 0;     // line feeds
    int64_t vowels = 0;    // a, e, i, o, u and y, in either case

    bool operator==(const counts &) const = default;
};

inline constexpr bool issentenceend(int c) { return c == '.' || c == '!' || c == '?'; }
inline constexpr bool isvowel(int c)
{
    int l = lower(static_cast<unsigned char>(c));
    return l == 'a' || l == 'e' || l == 'i' || l == 'o' || l == 'u' || l == 'y';
}

namespace plain {

// The four classes of each byte as four 16-bit fields of one word, from the low one up: white
// space, sentence end, line feed, vowel. The sum of these words over at most 65535 bytes
// counts all four classes at once.
inline constexpr std::array<uint64_t, 256> fields = [] {
    std::array<uint64_t, 256> t{};
    for (std::size_t b = 0; b < 256; ++b) {
        int c = static_cast<int>(b & 0x7F);
        t[b] = static_cast<uint64_t>(iswhite(c)) | static_cast<uint64_t>(issentenceend(c)) << 16 |
               static_cast<uint64_t>(c == '\n') << 32 | static_cast<uint64_t>(isvowel(c)) << 48;
    }
    return t;
}();

// One bit for each of the len (at most 64) bytes at b: set for white space.
inline uint64_t whitemask(const unsigned char *b, std::size_t len)
{
    uint64_t m = 0;
    for (std::size_t i = 0; i < len; ++i)
        m |= (fields[b[i]] & 1) << i;
    return m;
}

// Adds the classes of the len bytes at b to n.
inline void count(const unsigned char *b, std::size_t len, counts &n)
{
    while (len > 0) {
        std::size_t k = std::min<std::size_t>(len, 65535);
        uint64_t sum = 0;
        for (std::size_t i = 0; i < k; ++i)
            sum += fields[b[i]];
        n.white += static_cast<int64_t>(sum & 0xFFFF);
        n.sentence += static_cast<int64_t>(sum >> 16 & 0xFFFF);
        n.lines += static_cast<int64_t>(sum >> 32 & 0xFFFF);
        n.vowels += static_cast<int64_t>(sum >> 48);
        b += k;
        len -= k;
    }
}

}  // namespace plain

#ifdef KITBAG_HAVE_SSE2
namespace sse2 {

// Sixteen bytes from p, reduced to 7 bits.
inline __m128i load7(const unsigned char *p)
{
    return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), _mm_set1_epi8(0x7F));
}

// All ones in each byte of c that is white space: a blank, or tab to carriage return, which are
// the five codes from 9 on (so c - 9, taken unsigned, is at most 4).
inline __m128i white(__m128i c)
{
    __m128i t = _mm_sub_epi8(c, _mm_set1_epi8('\t'));
    __m128i tabtocr = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(4)), t);
    return _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), tabtocr);
}

inline __m128i is(__m128i c, char x) { return _mm_cmpeq_epi8(c, _mm_set1_epi8(x)); }

// The sum of the 16 byte counters of v.
inline int64_t total(__m128i v)
{
    __m128i s = _mm_sad_epu8(v, _mm_setzero_si128());
    return static_cast<int64_t>(_mm_cvtsi128_si64(s) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
}

inline uint64_t whitemask(const unsigned char *b, std::size_t len)
{
    if (len != 64)
        return plain::whitemask(b, len);
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
        int bits = _mm_movemask_epi8(white(load7(b + 16 * k)));
        m |= static_cast<uint64_t>(static_cast<uint16_t>(bits)) << (16 * k);
    }
    return m;
}

// The whole 16-byte blocks with vector compares, the rest through the plain loop.
inline void count(const unsigned char *b, std::size_t len, counts &n)
{
    const __m128i zero = _mm_setzero_si128(), caseless = _mm_set1_epi8(0x20);
    std::size_t blocks = len / 16, k = 0;
    while (k < blocks) {
        // Byte counters, added up every 255 blocks so that none overflows.
        __m128i w = zero, s = zero, l = zero, v = zero;
        for (std::size_t stop = std::min(blocks, k + 255); k < stop; ++k) {
            __m128i c = load7(b + 16 * k);
            __m128i f = _mm_or_si128(c, caseless);  // a letter folded to lower case
            w = _mm_sub_epi8(w, white(c));
            s = _mm_sub_epi8(s, _mm_or_si128(_mm_or_si128(is(c, '.'), is(c, '!')), is(c, '?')));
            l = _mm_sub_epi8(l, is(c, '\n'));
            __m128i aeio = _mm_or_si128(_mm_or_si128(is(f, 'a'), is(f, 'e')), _mm_or_si128(is(f, 'i'), is(f, 'o')));
            v = _mm_sub_epi8(v, _mm_or_si128(aeio, _mm_or_si128(is(f, 'u'), is(f, 'y'))));
        }
        n.white += total(w);
        n.sentence += total(s);
        n.lines += total(l);
        n.vowels += total(v);
    }
    plain::count(b + 16 * blocks, len - 16 * blocks, n);
}

}  // namespace sse2
#endif

#ifdef KITBAG_SSE2
using sse2::count;
using sse2::whitemask;
#else
using plain::count;
using plain::whitemask;
#endif

}  // namespace scan7

#endif
