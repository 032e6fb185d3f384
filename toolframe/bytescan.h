// Block scans for the few bytes that matter in most text: the quotes and comment marks of C
// source, a line end, a slash. A scan asks where the next such byte (or pair of bytes) lies in
// the block it has, and the bytes between are passed over without a look at each one: their
// masks are made 64 bytes at a time. Each mask has a plain form and, where the machine has
// SSE2, a vector form that gives the same results (see simd.h); the names in bytescan itself
// are the form the build uses.
#ifndef KITBAG_BYTESCAN_H
#define KITBAG_BYTESCAN_H

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "simd.h"

// A set of one to four byte values: a table to look a byte up in, and the list of its values
// for the vector compares. Made at compile time from the string of its bytes.
struct byteset {
    static constexpr int MOST = 4;

    bool has[256] = {};
    unsigned char bytes[MOST] = {};
    int count = 0;

    constexpr explicit byteset(const char *s)
    {
        for (; *s; ++s) {
            if (count == MOST)
                throw "a byte set holds at most four bytes";  // stops the compilation
            bytes[count++] = static_cast<unsigned char>(*s);
            has[static_cast<unsigned char>(*s)] = true;
        }
    }
};

namespace bytescan {

// The places of a mask: one bit for each of up to 64 places from the first one scanned, the
// low bit first.
namespace plain {

// The places among the len (at most 64) bytes at b that hold a byte of S.
template <byteset S>
inline uint64_t bytes(const unsigned char *b, std::size_t len)
{
    uint64_t m = 0;
    for (std::size_t i = 0; i < len; ++i)
        m |= static_cast<uint64_t>(S.has[b[i]]) << i;
    return m;
}

// The places among the first len - 1 (at most 64) of the len bytes at b that hold the byte A
// followed by the byte B.
template <char A, char B>
inline uint64_t pairs(const unsigned char *b, std::size_t len)
{
    uint64_t m = 0;
    for (std::size_t i = 0; i + 1 < len && i < 64; ++i)
        m |= static_cast<uint64_t>(b[i] == static_cast<unsigned char>(A) && b[i + 1] == static_cast<unsigned char>(B)) << i;
    return m;
}

}  // namespace plain

#ifdef KITBAG_HAVE_SSE2
namespace sse2 {

inline __m128i load(const unsigned char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }

// The 64 places of four vectors of all ones or all zeros in each byte.
inline uint64_t places(__m128i a, __m128i b, __m128i c, __m128i d)
{
    auto bits = [](__m128i v) { return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(v))); };
    return bits(a) | bits(b) << 16 | bits(c) << 32 | bits(d) << 48;
}

// All ones in each of the 16 bytes of v that is in S.
template <byteset S>
inline __m128i matches(__m128i v)
{
    __m128i r = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(S.bytes[0])));
    for (int k = 1; k < S.count; ++k)
        r = _mm_or_si128(r, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(S.bytes[k]))));
    return r;
}

// 64 bytes in four compares of 16; a shorter stretch, at the end of a block, through the plain
// loop, so that nothing past its end is read.
template <byteset S>
inline uint64_t bytes(const unsigned char *b, std::size_t len)
{
    if (len < 64)
        return plain::bytes<S>(b, len);
    return places(matches<S>(load(b)), matches<S>(load(b + 16)), matches<S>(load(b + 32)), matches<S>(load(b + 48)));
}

// The bytes from b against A and those from b + 1 against B, 64 places when 65 bytes are there.
template <char A, char B>
inline uint64_t pairs(const unsigned char *b, std::size_t len)
{
    if (len < 65)
        return plain::pairs<A, B>(b, len);
    const __m128i a = _mm_set1_epi8(A), z = _mm_set1_epi8(B);
    auto pair = [&](int k) { return _mm_and_si128(_mm_cmpeq_epi8(load(b + k), a), _mm_cmpeq_epi8(load(b + k + 1), z)); };
    __m128i p0 = pair(0), p1 = pair(16), p2 = pair(32), p3 = pair(48);
    // Pairs are rare in most text: one test tells whether there is any.
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(p0, p1), _mm_or_si128(p2, p3))) == 0)
        return 0;
    return places(p0, p1, p2, p3);
}

}  // namespace sse2
#endif

#ifdef KITBAG_SSE2
using sse2::bytes;
using sse2::pairs;
#else
using plain::bytes;
using plain::pairs;
#endif

// What a seeker looks for: a byte of the set S, or the byte A followed by the byte B (a pair
// is found at its first byte; the one after it must be in the block too).
template <byteset S>
struct byteof {
    static constexpr std::size_t SPAN = 64;  // the bytes one mask of 64 places looks at
    static uint64_t mask(const unsigned char *b, std::size_t len) { return bytes<S>(b, len); }
};

template <char A, char B>
struct pairof {
    static constexpr std::size_t SPAN = 65;
    static uint64_t mask(const unsigned char *b, std::size_t len) { return pairs<A, B>(b, len); }
};

// Hands out the places in one block of what T looks for, front to back: the mask of the 64
// places from the one asked about is made once and serves every later ask that falls among
// them.
template <class T>
class seeker {
public:
    // A new block, [b, e).
    void start(const char *b, const char *e)
    {
        b_ = b;
        n_ = static_cast<std::size_t>(e - b);
        at_ = n_;  // an empty mask at the end: an ask anywhere else makes a new one
        mask_ = 0;
    }

    // The first place at or after p (within the block, or its end) where T's byte or pair
    // begins, or the end of the block when there is none.
    const char *next(const char *p)
    {
        std::size_t i = static_cast<std::size_t>(p - b_);
        for (;;) {
            if (i - at_ >= 64) {  // outside the mask's places (before them too: unsigned)
                if (i >= n_)
                    return b_ + n_;
                at_ = i;
                mask_ = T::mask(reinterpret_cast<const unsigned char *>(b_) + i, std::min(T::SPAN, n_ - i));
            }
            if (uint64_t m = mask_ >> (i - at_))
                return b_ + i + std::countr_zero(m);
            i = at_ + 64;
        }
    }

private:
    const char *b_ = nullptr;
    std::size_t n_ = 0;
    std::size_t at_ = 0;  // the first place of the mask, as an offset in the block
    uint64_t mask_ = 0;
};

}  // namespace bytescan

#endif
