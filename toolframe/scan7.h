// The classes of a stretch of text in its 7-bit reading, in which every byte is taken as its low
// seven bits: a mask of the white space of every 64 bytes, and the counts of white space,
// sentence ends, line feeds, vowels, NULs and the runs of other bytes that begin (the words of
// a reader that splits at white space); and, apart, the masks of its letters. The classification
// has a plain form, an SSE2, an AVX2 and an AVX-512 form that all give the same results, the
// letter masks a plain and an SSE2 form (see simd.h); scan7::classify and scan7::letters are the
// forms the build and the processor use. The sieve over the words of a stretch that builds on
// the white-space masks is in wordsieve.h.
#ifndef KITBAG_SCAN7_H
#define KITBAG_SCAN7_H

#include <algorithm>
#include <array>
#include <bit>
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
    int64_t runs = 0;      // bytes that are not white space after one that is, or first of all
    int64_t nuls = 0;      // NULs (0 and 128)

    bool operator==(const counts &) const = default;
};

inline constexpr bool issentenceend(int c) { return c == '.' || c == '!' || c == '?'; }
inline constexpr bool isvowel(int c)
{
    int l = lower(static_cast<unsigned char>(c));
    return l == 'a' || l == 'e' || l == 'i' || l == 'o' || l == 'u' || l == 'y';
}

// The number of masks that a stretch of len bytes fills: one for every 64 bytes or part of them.
inline constexpr std::size_t maskcount(std::size_t len) { return (len + 63) / 64; }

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

// Classifies the len bytes at b (see the top of this file): masks[k] gets the white-space mask
// of bytes 64k to 64k+63, with the bits past the stretch clear; the counts are added to n; white
// says whether the byte before the stretch was white space (true at the start of a text), and
// becomes whether its last byte is.
inline void classify(const unsigned char *b, std::size_t len, uint64_t *masks, counts &n, bool &white)
{
    for (std::size_t at = 0; at < len; at += 64) {
        std::size_t m = std::min<std::size_t>(64, len - at);
        uint64_t sum = 0, w = 0;
        for (std::size_t i = 0; i < m; ++i) {
            uint64_t f = fields[b[at + i]];
            sum += f;
            w |= (f & 1) << i;
            n.nuls += (b[at + i] & 0x7F) == 0;
        }
        n.white += static_cast<int64_t>(sum & 0xFFFF);
        n.sentence += static_cast<int64_t>(sum >> 16 & 0xFFFF);
        n.lines += static_cast<int64_t>(sum >> 32 & 0xFFFF);
        n.vowels += static_cast<int64_t>(sum >> 48);
        uint64_t valid = m == 64 ? ~uint64_t{0} : (uint64_t{1} << m) - 1;
        uint64_t starts = ~w & (w << 1 | uint64_t{white}) & valid;
        n.runs += std::popcount(starts);
        white = w >> (m - 1) & 1;
        masks[at / 64] = w;
    }
}

// The letter masks of the len bytes at b: masks[k] gets a bit for each byte from 64k to 64k+63
// that is a letter, A to Z or a to z once reduced to 7 bits; the bits past the stretch are clear.
inline void letters(const unsigned char *b, std::size_t len, uint64_t *masks)
{
    for (std::size_t at = 0; at < len; at += 64) {
        std::size_t m = std::min<std::size_t>(64, len - at);
        uint64_t l = 0;
        for (std::size_t i = 0; i < m; ++i)
            l |= uint64_t{isletter(b[at + i] & 0x7F)} << i;
        masks[at / 64] = l;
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

// Byte counters of the six classes. Each 64-byte block adds at most 4 to a counter, so they are
// added up every 63 blocks, before any can overflow.
struct tally {
    static constexpr std::size_t BLOCKS = 63;
    __m128i white = _mm_setzero_si128(), sentence = white, lines = white, vowels = white, runs = white, nuls = white;

    void addto(counts &n) const
    {
        n.white += total(white);
        n.sentence += total(sentence);
        n.lines += total(lines);
        n.vowels += total(vowels);
        n.runs += total(runs);
        n.nuls += total(nuls);
    }
};

// The white-space mask of the 64 bytes at p, their classes counted in t; prev holds the white
// space of the 16 bytes before them in its last byte, and then that of their own last 16.
inline uint64_t block(const unsigned char *p, tally &t, __m128i &prev)
{
    const __m128i caseless = _mm_set1_epi8(0x20);
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k) {
        __m128i c = load7(p + 16 * k);
        __m128i f = _mm_or_si128(c, caseless);  // a letter folded to lower case
        __m128i w = white(c);
        __m128i before = _mm_or_si128(_mm_slli_si128(w, 1), _mm_srli_si128(prev, 15));
        prev = w;
        t.white = _mm_sub_epi8(t.white, w);
        t.runs = _mm_sub_epi8(t.runs, _mm_andnot_si128(w, before));
        t.sentence = _mm_sub_epi8(t.sentence, _mm_or_si128(_mm_or_si128(is(c, '.'), is(c, '!')), is(c, '?')));
        t.lines = _mm_sub_epi8(t.lines, is(c, '\n'));
        t.nuls = _mm_sub_epi8(t.nuls, is(c, 0));
        __m128i aeio = _mm_or_si128(_mm_or_si128(is(f, 'a'), is(f, 'e')), _mm_or_si128(is(f, 'i'), is(f, 'o')));
        t.vowels = _mm_sub_epi8(t.vowels, _mm_or_si128(aeio, _mm_or_si128(is(f, 'u'), is(f, 'y'))));
        m |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(w))) << (16 * k);
    }
    return m;
}

// The whole 64-byte blocks with vector compares, the rest through the plain loop.
inline void classify(const unsigned char *b, std::size_t len, uint64_t *masks, counts &n, bool &white)
{
    std::size_t blocks = len / 64, k = 0;
    // The state of the byte before the stretch, as the last byte of the 16 before the first.
    __m128i prev = _mm_slli_si128(_mm_cvtsi32_si128(white ? -1 : 0), 15);
    while (k < blocks) {
        tally t;
        for (std::size_t stop = std::min(blocks, k + tally::BLOCKS); k < stop; ++k)
            masks[k] = block(b + 64 * k, t, prev);
        t.addto(n);
    }
    if (blocks > 0)
        white = masks[blocks - 1] >> 63;
    plain::classify(b + 64 * blocks, len - 64 * blocks, masks + blocks, n, white);
}

// The whole 64-byte blocks with vector compares, the rest through the plain loop. A byte is a
// letter when, without its 0x20 and 0x80 bits, it is 'A' to 'Z', which a subtraction turns into 0
// to 25 for an unsigned minimum to find.
inline void letters(const unsigned char *b, std::size_t len, uint64_t *masks)
{
    std::size_t blocks = len / 64;
    for (std::size_t k = 0; k < blocks; ++k) {
        uint64_t m = 0;
        for (int i = 0; i < 4; ++i) {
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + 64 * k + 16 * i));
            __m128i t = _mm_sub_epi8(_mm_and_si128(c, _mm_set1_epi8(0x5F)), _mm_set1_epi8('A'));
            __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(25)), t);
            m |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(letter))) << (16 * i);
        }
        masks[k] = m;
    }
    plain::letters(b + 64 * blocks, len - 64 * blocks, masks + blocks);
}

}  // namespace sse2
#endif

#ifdef KITBAG_HAVE_AVX2
namespace avx2 {

// The class of a byte is the bitwise and of two table entries, one for its low four bits and
// one for the next three (the eighth is ignored): bit 0 tab to carriage return, bit 1 blank, bit
// 2 line feed, bits 3 and 4 the sentence ends, bits 5 and 6 the vowels, bit 7 NUL. Each table is
// given twice, once for each 16-byte half of a vector.
enum : unsigned char {
    CONTROLWHITE = 1, BLANK = 2, LINEFEED = 4, POINTBANG = 8, QUESTION = 16, VOWELAEIO = 32, VOWELUY = 64, NUL = 128,
    WHITE = CONTROLWHITE | BLANK, SENTENCE = POINTBANG | QUESTION, VOWEL = VOWELAEIO | VOWELUY
};

struct classtables {
    alignas(32) unsigned char low[32], high[32];
};

inline constexpr classtables tables = [] {
    classtables t{};
    for (int half = 0; half < 32; half += 16) {
        unsigned char *lo = t.low + half, *hi = t.high + half;
        for (int x = 9; x <= 13; ++x)
            lo[x] |= CONTROLWHITE;
        lo[0] |= BLANK | NUL;
        lo[10] |= LINEFEED;
        lo['.' & 15] |= POINTBANG;
        lo['!' & 15] |= POINTBANG;
        lo['?' & 15] |= QUESTION;
        for (int v : {'a', 'e', 'i', 'o'})
            lo[v & 15] |= VOWELAEIO;
        for (int v : {'u', 'y'})
            lo[v & 15] |= VOWELUY;
        for (int h = 0; h < 16; ++h) {
            int seven = h & 7;  // the high four bits, the eighth bit dropped
            hi[h] = static_cast<unsigned char>(seven == 0   ? CONTROLWHITE | LINEFEED | NUL
                                               : seven == 2 ? BLANK | POINTBANG
                                               : seven == 3 ? QUESTION
                                               : seven == 4 || seven == 6 ? VOWELAEIO
                                               : seven == 5 || seven == 7 ? VOWELUY
                                                                          : 0);
        }
    }
    return t;
}();

// Byte counters of four classes. Each 64-byte block adds at most 2 to a counter, so they are
// added up every 127 blocks, before any can overflow.
struct tally {
    static constexpr std::size_t BLOCKS = 127;
    __m256i sentence, lines, vowels, nuls;
};

KITBAG_AVX2 inline int64_t total(__m256i v)
{
    __m256i s = _mm256_sad_epu8(v, _mm256_setzero_si256());
    __m128i h = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    return static_cast<int64_t>(_mm_cvtsi128_si64(h) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(h, h)));
}

// One in each byte of c that has any of the class bits given, zero elsewhere.
KITBAG_AVX2 inline __m256i any(__m256i c, unsigned char bits)
{
    return _mm256_min_epu8(_mm256_and_si256(c, _mm256_set1_epi8(static_cast<char>(bits))), _mm256_set1_epi8(1));
}

// The white-space mask of the 64 bytes at p, the classes other than white space counted in t.
KITBAG_AVX2 inline uint64_t block(const unsigned char *p, tally &t)
{
    const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i *>(tables.low));
    const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i *>(tables.high));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    uint64_t m = 0;
    for (int k = 0; k < 2; ++k) {
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * k));
        __m256i lo = _mm256_shuffle_epi8(low, _mm256_and_si256(b, nibble));
        __m256i hi = _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(b, 4), nibble));
        __m256i c = _mm256_and_si256(lo, hi);
        __m256i notwhite = _mm256_cmpeq_epi8(_mm256_and_si256(c, _mm256_set1_epi8(WHITE)), _mm256_setzero_si256());
        m |= static_cast<uint64_t>(~static_cast<uint32_t>(_mm256_movemask_epi8(notwhite))) << (32 * k);
        t.sentence = _mm256_add_epi8(t.sentence, any(c, SENTENCE));
        t.lines = _mm256_add_epi8(t.lines, any(c, LINEFEED));
        t.vowels = _mm256_add_epi8(t.vowels, any(c, VOWEL));
        t.nuls = _mm256_add_epi8(t.nuls, any(c, NUL));
    }
    return m;
}

// The whole 64-byte blocks through the class tables, the rest through the plain loop.
KITBAG_AVX2 inline void classify(const unsigned char *b, std::size_t len, uint64_t *masks, counts &n,
                                        bool &white)
{
    std::size_t blocks = len / 64, k = 0;
    uint64_t before = white;
    while (k < blocks) {
        tally t{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
        int64_t whites = 0, runs = 0;
        for (std::size_t stop = std::min(blocks, k + tally::BLOCKS); k < stop; ++k) {
            uint64_t w = block(b + 64 * k, t);
            masks[k] = w;
            whites += _mm_popcnt_u64(w);
            runs += _mm_popcnt_u64(~w & (w << 1 | before));
            before = w >> 63;
        }
        n.white += whites;
        n.runs += runs;
        n.sentence += total(t.sentence);
        n.lines += total(t.lines);
        n.vowels += total(t.vowels);
        n.nuls += total(t.nuls);
    }
    white = before;
    plain::classify(b + 64 * blocks, len - 64 * blocks, masks + blocks, n, white);
}

}  // namespace avx2
#endif

inline void letters(const unsigned char *b, std::size_t len, uint64_t *masks)
{
#ifdef KITBAG_SSE2
    sse2::letters(b, len, masks);
#else
    plain::letters(b, len, masks);
#endif
}

// The AVX-512 forms of the classification and of the sieve (wordsieve.h) need the byte permutes of VBMI (beside
// the byte moves under a mask of simd.h's AVX-512 target): like the other such forms they are
// compiled for those processors alone and chosen while the program runs.
#ifdef KITBAG_HAVE_AVX2
#define KITBAG_AVX512VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2,popcnt,lzcnt")))

// Every processor with these has the count of leading zeros too (which not every compiler can
// ask for by name).
inline bool hasvbmi()
{
    static const bool has = hasavx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}

namespace avx512 {

// The 64 byte values from..from+63.
KITBAG_AVX512VBMI inline __m512i counting(int from)
{
    alignas(64) unsigned char v[64];
    for (int i = 0; i < 64; ++i)
        v[i] = static_cast<unsigned char>(from + i);
    return _mm512_load_si512(v);
}

// The classes of the 7-bit codes, a byte for each.
enum : unsigned char { WHITE = 1, LINEFEED = 2, SENTENCE = 4, VOWEL = 8, NUL = 16 };
struct classtable {
    alignas(64) unsigned char of[128];
};
inline constexpr classtable classes = [] {
    classtable t{};
    for (int c = 0; c < 128; ++c)
        t.of[c] = static_cast<unsigned char>((iswhite(c) ? WHITE : 0) | (c == '\n' ? LINEFEED : 0) |
                                             (issentenceend(c) ? SENTENCE : 0) | (isvowel(c) ? VOWEL : 0) |
                                             (c == 0 ? NUL : 0));
    return t;
}();

// The sum of the 64 byte counters of v.
KITBAG_AVX512VBMI inline int64_t total(__m512i v)
{
    alignas(64) uint64_t sums[8];
    _mm512_store_si512(sums, _mm512_sad_epu8(v, _mm512_setzero_si512()));
    uint64_t sum = 0;
    for (uint64_t x : sums)
        sum += x;
    return static_cast<int64_t>(sum);
}

// One in each byte of c that has the class bits given, zero elsewhere.
KITBAG_AVX512VBMI inline __m512i any(__m512i c, unsigned char bits)
{
    return _mm512_min_epu8(_mm512_and_si512(c, _mm512_set1_epi8(static_cast<char>(bits))), _mm512_set1_epi8(1));
}

// Classifies the stretch as the plain form does, sixty-four bytes at a time: the class of each
// byte through a two-register permute of the code table (the bytes past the stretch classed as
// nothing), the white space a mask counted by its bits, the other classes byte counters added
// up every 255 blocks, before any can overflow.
KITBAG_AVX512VBMI inline void classify(const unsigned char *b, std::size_t len, uint64_t *masks, counts &n,
                                       bool &white)
{
    const __m512i class0 = _mm512_load_si512(classes.of), class1 = _mm512_load_si512(classes.of + 64);
    uint64_t lastwhite = white;
    int64_t whites = 0, runs = 0;
    std::size_t blocks = maskcount(len);
    for (std::size_t k = 0; k < blocks;) {
        __m512i sentence = _mm512_setzero_si512(), lines = sentence, vowels = sentence, nuls = sentence;
        for (std::size_t stop = std::min(blocks, k + 255); k < stop; ++k) {
            std::size_t left = len - 64 * k;
            __mmask64 in = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
            __m512i c = _mm512_maskz_permutex2var_epi8(in, class0, _mm512_maskz_loadu_epi8(in, b + 64 * k), class1);
            uint64_t w = _mm512_test_epi8_mask(c, _mm512_set1_epi8(WHITE));
            sentence = _mm512_add_epi8(sentence, any(c, SENTENCE));
            lines = _mm512_add_epi8(lines, any(c, LINEFEED));
            vowels = _mm512_add_epi8(vowels, any(c, VOWEL));
            nuls = _mm512_add_epi8(nuls, any(c, NUL));
            masks[k] = w;
            whites += _mm_popcnt_u64(w);
            runs += _mm_popcnt_u64(~w & (w << 1 | lastwhite) & in);
            lastwhite = left >= 64 ? w >> 63 : w >> (left - 1) & 1;
        }
        n.sentence += total(sentence);
        n.lines += total(lines);
        n.vowels += total(vowels);
        n.nuls += total(nuls);
    }
    n.white += whites;
    n.runs += runs;
    white = lastwhite;
}

}  // namespace avx512
#endif

// The classification in the form this build and this processor use.
inline void classify(const unsigned char *b, std::size_t len, uint64_t *masks, counts &n, bool &white)
{
#ifdef KITBAG_SSE2
#ifdef KITBAG_HAVE_AVX2
    if (hasvbmi())
        return avx512::classify(b, len, masks, n, white);
    if (hasavx2())
        return avx2::classify(b, len, masks, n, white);
#endif
    sse2::classify(b, len, masks, n, white);
#else
    plain::classify(b, len, masks, n, white);
#endif
}

}  // namespace scan7

#endif
