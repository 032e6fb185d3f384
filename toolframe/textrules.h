// The text-stream rules over a block as it was read: every carriage return removed, in place,
// and the first Ctrl-Z ending the text. apply looks for the first byte the rules act on, which
// most text lacks, and from there on moves the block's bytes down over the carriage returns
// removed, a vector at a time: a vector without one is stored whole, and one with carriage
// returns is stored with them taken out (by a byte shuffle from a table, or AVX-512's compress),
// so that a carriage return costs a few operations instead of a search and a move of the rest.
//
// A plain form (the library's search and move), an SSE2 form and, on x86-64, an AVX2 and an
// AVX-512 form that the reader chooses while the program runs (see simd.h); all give the same
// result, and a unit test compares them. No form reads or writes a byte outside the block.
#ifndef KITBAG_TEXTRULES_H
#define KITBAG_TEXTRULES_H

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd.h"

namespace textrules {

constexpr unsigned char CR = '\r';
constexpr unsigned char CTRLZ = 26;

// What the rules leave of a block: its bytes up to end, and whether a Ctrl-Z ended the text.
struct kept {
    char *end;
    bool ended;
};

// The bytes from s to e, none before s a Ctrl-Z, with every carriage return removed as they
// are moved down to w (w at or before s); a Ctrl-Z ends them. A byte at a time: for the few
// bytes at a block's end that make no whole vector.
inline kept finish(char *w, const char *s, const char *e)
{
    for (; s < e; ++s) {
        auto c = static_cast<unsigned char>(*s);
        if (c == CTRLZ)
            return {w, true};
        if (c != CR)
            *w++ = static_cast<char>(c);
    }
    return {w, false};
}

namespace plain {

// The library's search for the Ctrl-Z, then its search for each carriage return and a move of
// the bytes up to the next.
inline kept apply(char *b, char *e)
{
    if (b == e)
        return {e, false};
    bool ended = false;
    if (auto *z = static_cast<char *>(std::memchr(b, CTRLZ, static_cast<std::size_t>(e - b)))) {
        e = z;
        ended = true;
    }
    char *r = static_cast<char *>(std::memchr(b, CR, static_cast<std::size_t>(e - b)));
    if (!r)
        return {e, ended};
    char *w = r;
    while (r < e) {
        ++r;  // over the carriage return
        char *next = static_cast<char *>(std::memchr(r, CR, static_cast<std::size_t>(e - r)));
        char *stop = next ? next : e;
        std::memmove(w, r, static_cast<std::size_t>(stop - r));
        w += stop - r;
        r = stop;
    }
    return {w, ended};
}

}  // namespace plain

#ifdef KITBAG_HAVE_SSE2
namespace sse2 {

inline __m128i load(const char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void store(char *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
inline unsigned bits(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }

inline __m128i crs(__m128i v) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(CR))); }
inline __m128i ctrlzs(__m128i v) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(CTRLZ))); }
inline __m128i stops(__m128i v) { return _mm_or_si128(crs(v), ctrlzs(v)); }

// The first carriage return or Ctrl-Z of [p, e), or, when there is none, the last place from
// which fewer than 16 bytes are left.
inline const char *firststop(const char *p, const char *e)
{
    for (; e - p >= 64; p += 64) {
        __m128i a = stops(load(p)), b = stops(load(p + 16)), c = stops(load(p + 32)), d = stops(load(p + 48));
        if (bits(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) {
            uint64_t m = bits(a) | uint64_t{bits(b)} << 16 | uint64_t{bits(c)} << 32 | uint64_t{bits(d)} << 48;
            return p + std::countr_zero(m);
        }
    }
    for (; e - p >= 16; p += 16)
        if (unsigned m = bits(stops(load(p))))
            return p + std::countr_zero(m);
    return p;
}

// 16 bytes at a time: a vector without a carriage return is stored whole; one with carriage
// returns a byte at a time (SSE2 has no byte shuffle).
inline kept apply(char *b, char *e)
{
    const char *s = firststop(b, e);
    char *w = const_cast<char *>(s);
    for (; e - s >= 16; s += 16) {
        __m128i v = load(s);
        if (unsigned z = bits(ctrlzs(v)))
            return {finish(w, s, s + std::countr_zero(z)).end, true};
        if (bits(crs(v)) == 0) {
            store(w, v);
            w += 16;
        } else {
            w = finish(w, s, s + 16).end;
        }
    }
    return finish(w, s, e);
}

}  // namespace sse2
#endif

// For each set of up to eight bytes to drop (bit i for byte i), where each byte of the eight
// kept comes from, in order; the places after them are marked to be filled with zeros.
constexpr std::array<uint64_t, 256> packtable()
{
    std::array<uint64_t, 256> t{};
    for (unsigned m = 0; m < 256; ++m) {
        uint64_t order = 0;
        int k = 0;
        for (int i = 0; i < 8; ++i)
            if (!(m >> i & 1))
                order |= uint64_t(i) << (8 * k++);
        for (; k < 8; ++k)
            order |= uint64_t{0x80} << (8 * k);
        t[m] = order;
    }
    return t;
}
inline constexpr std::array<uint64_t, 256> PACK = packtable();

#ifdef KITBAG_HAVE_AVX2
namespace avx2 {

KITBAG_AVX2 inline __m256i load(const char *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }
KITBAG_AVX2 inline void store(char *p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v); }
KITBAG_AVX2 inline uint32_t bits(__m256i v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }

// A byte is a carriage return or a Ctrl-Z when the table, looked up by its low four bits, gives
// it back: the table holds 13 at 13 and 26 at 10, and 255 elsewhere, which no byte gets back
// (a byte with its high bit set gets 0).
KITBAG_AVX2 inline __m256i stops(__m256i v)
{
    const __m256i table = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 26, -1, -1, 13, -1, -1,
                                           -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 26, -1, -1, 13, -1, -1);
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v);
}

KITBAG_AVX2 inline const char *firststop(const char *p, const char *e)
{
    for (; e - p >= 128; p += 128) {
        __m256i a = stops(load(p)), b = stops(load(p + 32)), c = stops(load(p + 64)), d = stops(load(p + 96));
        __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
        if (!_mm256_testz_si256(any, any)) {
            uint64_t lo = bits(a) | uint64_t{bits(b)} << 32;
            if (lo)
                return p + std::countr_zero(lo);
            return p + 64 + std::countr_zero(bits(c) | uint64_t{bits(d)} << 32);
        }
    }
    for (; e - p >= 32; p += 32)
        if (uint32_t m = bits(stops(load(p))))
            return p + std::countr_zero(m);
    return p;
}

// The 16 bytes of v with the bytes of drop (bit i for byte i) taken out, stored at w, eight at
// a time; returns the end of what was kept. The eight stored after the kept bytes of a group
// are overwritten by the next group or lie past the end.
KITBAG_AVX2 inline char *pack16(__m128i v, unsigned drop, char *w)
{
    __m128i lo = _mm_shuffle_epi8(v, _mm_cvtsi64_si128(static_cast<long long>(PACK[drop & 0xFF])));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(w), lo);
    w += 8 - std::popcount(drop & 0xFF);
    __m128i hi = _mm_shuffle_epi8(_mm_srli_si128(v, 8), _mm_cvtsi64_si128(static_cast<long long>(PACK[drop >> 8 & 0xFF])));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(w), hi);
    return w + 8 - std::popcount(drop >> 8 & 0xFF);
}

// 32 bytes at a time. The whole vector is loaded before anything is stored, and what is stored
// ends within it, since w is at or before s.
KITBAG_AVX2 inline kept apply(char *b, char *e)
{
    const char *s = firststop(b, e);
    char *w = const_cast<char *>(s);
    const __m256i ctrlz = _mm256_set1_epi8(static_cast<char>(CTRLZ)), cr = _mm256_set1_epi8(static_cast<char>(CR));
    for (; e - s >= 32; s += 32) {
        __m256i v = load(s);
        if (uint32_t z = bits(_mm256_cmpeq_epi8(v, ctrlz)))
            return {finish(w, s, s + std::countr_zero(z)).end, true};
        uint32_t drop = bits(_mm256_cmpeq_epi8(v, cr));
        if (drop == 0) {
            store(w, v);
            w += 32;
        } else {
            w = pack16(_mm256_castsi256_si128(v), drop & 0xFFFF, w);
            w = pack16(_mm256_extracti128_si256(v, 1), drop >> 16, w);
        }
    }
    return finish(w, s, e);
}

}  // namespace avx2
#endif

#ifdef KITBAG_HAVE_AVX512
namespace avx512 {

// As the AVX2 form's table, once for each 16 bytes.
alignas(64) inline constexpr signed char STOPS[64] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 26, -1, -1, 13, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 26, -1, -1, 13, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 26, -1, -1, 13, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 26, -1, -1, 13, -1, -1,
};

KITBAG_AVX512 inline __mmask64 stops(__m512i v)
{
    return _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(_mm512_load_si512(STOPS), v), v);
}

KITBAG_AVX512 inline __m512i load(const char *p) { return _mm512_loadu_si512(p); }

KITBAG_AVX512 inline const char *firststop(const char *p, const char *e)
{
    for (; e - p >= 256; p += 256) {
        __mmask64 a = stops(load(p)), b = stops(load(p + 64)), c = stops(load(p + 128)), d = stops(load(p + 192));
        if ((a | b | c | d) != 0) {
            if (a | b)
                return p + (a ? std::countr_zero(a) : 64 + std::countr_zero(b));
            return p + (c ? 128 + std::countr_zero(c) : 192 + std::countr_zero(d));
        }
    }
    for (; e - p >= 64; p += 64)
        if (__mmask64 m = stops(load(p)))
            return p + std::countr_zero(m);
    return p;
}

// 64 bytes at a time, each vector's bytes but its carriage returns compressed to its front and
// stored whole (the whole vector loaded before it is stored, the store ending within it).
KITBAG_AVX512 inline kept apply(char *b, char *e)
{
    const char *s = firststop(b, e);
    char *w = const_cast<char *>(s);
    const __m512i ctrlz = _mm512_set1_epi8(static_cast<char>(CTRLZ)), cr = _mm512_set1_epi8(static_cast<char>(CR));
    // Up to the next 64-byte boundary under a mask, so that the loop's loads are aligned.
    if (std::size_t head = (64 - (reinterpret_cast<uintptr_t>(s) & 63)) & 63; head != 0 && e - s >= 64) {
        __mmask64 in = (uint64_t{1} << head) - 1;
        __m512i v = _mm512_maskz_loadu_epi8(in, s);
        if (uint64_t z = _mm512_mask_cmpeq_epi8_mask(in, v, ctrlz))
            return {finish(w, s, s + std::countr_zero(z)).end, true};
        __mmask64 keep = _mm512_mask_cmpneq_epi8_mask(in, v, cr);
        int n = std::popcount(keep);
        _mm512_mask_storeu_epi8(w, (uint64_t{1} << n) - 1, _mm512_maskz_compress_epi8(keep, v));
        w += n;
        s += head;
    }
    for (; e - s >= 64; s += 64) {
        __m512i v = load(s);
        if (uint64_t z = _mm512_cmpeq_epi8_mask(v, ctrlz))
            return {finish(w, s, s + std::countr_zero(z)).end, true};
        __mmask64 keep = _mm512_cmpneq_epi8_mask(v, cr);
        if (keep == ~uint64_t{0}) {
            _mm512_storeu_si512(w, v);
            w += 64;
            continue;
        }
        _mm512_storeu_si512(w, _mm512_maskz_compress_epi8(keep, v));
        w += std::popcount(keep);
    }
    return finish(w, s, e);
}

}  // namespace avx512
#endif

// The form the build and the processor allow.
inline kept apply(char *b, char *e)
{
#ifdef KITBAG_SSE2
#ifdef KITBAG_HAVE_AVX512
    if (hasavx512())
        return avx512::apply(b, e);
#endif
#ifdef KITBAG_HAVE_AVX2
    if (hasavx2())
        return avx2::apply(b, e);
#endif
    return sse2::apply(b, e);
#else
    return plain::apply(b, e);
#endif
}

}  // namespace textrules

#endif
