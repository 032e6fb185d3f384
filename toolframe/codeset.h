// A set of 7-bit character codes, such as the characters a word-definition file lets begin a
// word, and the masks of the bytes of a stretch that are in it once reduced to 7 bits (bit i of
// mask k for byte 64k + i, the bits past the stretch clear). The masks have a plain form and an
// AVX2 form that gives the same masks (see simd.h); masks() is the one this build and this
// processor use.
//
// The AVX2 form finds any set with two byte-table shuffles: the code's low four bits pick, from
// one table, the set's members among the eight codes that share them, as one bit for each value
// of the next three bits; its next three bits pick that bit from the other.
#ifndef KITBAG_CODESET_H
#define KITBAG_CODESET_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "simd.h"

class codeset {
public:
    codeset() = default;
    explicit codeset(const bool (&members)[128])
    {
        for (int c = 0; c < 128; ++c)
            if (members[c])
                add(static_cast<unsigned char>(c));
    }

    void add(unsigned char code)
    {
        code &= 0x7F;
        member_[code] = member_[code | 0x80] = true;
        low_[code & 15] = low_[16 + (code & 15)] = static_cast<unsigned char>(low_[code & 15] | 1u << (code >> 4));
    }

    // Whether the byte, reduced to 7 bits, is in the set.
    bool has(unsigned char byte) const { return member_[byte]; }

    void plainmasks(const unsigned char *b, std::size_t len, uint64_t *masks) const
    {
        for (std::size_t at = 0; at < len; at += 64) {
            std::size_t n = std::min<std::size_t>(64, len - at);
            uint64_t m = 0;
            for (std::size_t i = 0; i < n; ++i)
                m |= uint64_t{member_[b[at + i]]} << i;
            masks[at / 64] = m;
        }
    }

#ifdef KITBAG_HAVE_AVX2
    // The whole 64-byte blocks through the two tables, the rest through the plain loop.
    KITBAG_AVX2 void avx2masks(const unsigned char *b, std::size_t len, uint64_t *masks) const
    {
        alignas(32) static constexpr unsigned char highbit[32] = {
            1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128,
            1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i *>(low_));
        const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i *>(highbit));
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        std::size_t blocks = len / 64;
        for (std::size_t k = 0; k < blocks; ++k) {
            uint64_t m = 0;
            for (int h = 0; h < 2; ++h) {
                __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + 64 * k + 32 * h));
                __m256i members = _mm256_shuffle_epi8(low, _mm256_and_si256(c, nibble));
                __m256i bit = _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(c, 4), nibble));
                __m256i out = _mm256_cmpeq_epi8(_mm256_and_si256(members, bit), _mm256_setzero_si256());
                m |= static_cast<uint64_t>(~static_cast<uint32_t>(_mm256_movemask_epi8(out))) << (32 * h);
            }
            masks[k] = m;
        }
        plainmasks(b + 64 * blocks, len - 64 * blocks, masks + blocks);
    }
#endif

    void masks(const unsigned char *b, std::size_t len, uint64_t *out) const
    {
#if defined(KITBAG_HAVE_AVX2) && !defined(KITBAG_NO_SIMD)
        if (hasavx2())
            return avx2masks(b, len, out);
#endif
        plainmasks(b, len, out);
    }

private:
    bool member_[256] = {};               // by the byte as read
    alignas(32) unsigned char low_[32] = {};  // by the low four bits, twice: a bit for each next three
};

#endif
