// Bit masks of the bytes that matter in a stretch of text of up to 64 bytes, so that a scanner
// finds them with a few word operations instead of a branch per byte: the letters and digits
// (alnum, for the word counter), the bytes equal to a given one (bytemask, for the line ends),
// the bytes of a small set (setmask, for the quotes and comment marks of C source) and the
// places of a pair of bytes (pairmask, such as a "*" followed by a "/"). Bit i stands for byte
// i; the bits from the stretch's length on are clear, and no byte past its end is read. A
// seeker hands out the places of a set or a pair in a block front to back, a mask at a time;
// findpair finds a rare pair far ahead, with AVX2 where the processor has it.
//
// Where the machine has SSE2 the masks come from 16-byte vector compares (the ...sse2 forms);
// the plain loops beside them give the same masks from the character classes, and are what
// other machines and the build with the plain loops use (see simd.h). Where SSE2 is present
// both are compiled, so that a unit test can compare them.
#ifndef KITBAG_BYTEMASKS_H
#define KITBAG_BYTEMASKS_H

#include <algorithm>
#include <bit>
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

// A set of one to four byte values, made at compile time from the string of its bytes: a table
// to look a byte up in, and the list of its values for the vector compares.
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

// The bytes of S among the n bytes at p, n at most 64.
template <byteset S>
inline uint64_t setmaskplain(const unsigned char *p, std::size_t n)
{
    uint64_t m = 0;
    for (std::size_t i = 0; i < n; ++i)
        m |= uint64_t{S.has[p[i]]} << i;
    return m;
}

// The places among the first n - 1 of the n bytes at p (n at most 65) where the byte a is
// followed by the byte b.
inline uint64_t pairmaskplain(const unsigned char *p, std::size_t n, unsigned char a, unsigned char b)
{
    uint64_t m = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        m |= uint64_t{p[i] == a && p[i + 1] == b} << i;
    return m;
}

// The first place in [p, e) where the byte a is followed by the byte b, or e when there is none.
inline const char *findpairplain(const char *p, const char *e, unsigned char a, unsigned char b)
{
    for (; e - p >= 2; ++p)
        if (static_cast<unsigned char>(p[0]) == a && static_cast<unsigned char>(p[1]) == b)
            return p;
    return e;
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

inline uint64_t bits(__m128i v, int k) { return uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(v))} << k; }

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

namespace bytemasksdetail {

// The bytes equal to c among the 64 at p.
inline uint64_t equal64(const unsigned char *p, unsigned char c)
{
    __m128i cc = _mm_set1_epi8(static_cast<char>(c));
    uint64_t m = 0;
    for (int k = 0; k < 64; k += 16)
        m |= bits(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k)), cc), k);
    return m;
}

}  // namespace bytemasksdetail

// A whole 64 bytes straight from the block, which is what a scan asks for but at a block's end.
inline uint64_t bytemasksse2(const unsigned char *p, std::size_t n, unsigned char c)
{
    using namespace bytemasksdetail;
    if (n == 64)
        return equal64(p, c);
    window w(p, n);
    return equal64(w.p, c) & below(n);  // the zeros after a short stretch are not bytes of it
}

// The vector forms of the set and the pair masks take a full stretch, 64 bytes (65 for a pair);
// the shorter one at the end of a block goes through the plain loop.
template <byteset S>
inline uint64_t setmasksse2(const unsigned char *p, std::size_t n)
{
    using namespace bytemasksdetail;
    if (n < 64)
        return setmaskplain<S>(p, n);
    uint64_t m = 0;
    for (int k = 0; k < 64; k += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        __m128i in = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(S.bytes[0])));
        for (int j = 1; j < S.count; ++j)
            in = _mm_or_si128(in, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(S.bytes[j]))));
        m |= bits(in, k);
    }
    return m;
}

inline uint64_t pairmasksse2(const unsigned char *p, std::size_t n, unsigned char a, unsigned char b)
{
    using namespace bytemasksdetail;
    if (n < 65)
        return pairmaskplain(p, n, a, b);
    const __m128i va = _mm_set1_epi8(static_cast<char>(a)), vb = _mm_set1_epi8(static_cast<char>(b));
    __m128i pairs[4];
    for (int k = 0; k < 4; ++k) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k + 1));
        pairs[k] = _mm_and_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(y, vb));
    }
    // Pairs are rare in most text: one test tells whether there is any.
    __m128i any = _mm_or_si128(_mm_or_si128(pairs[0], pairs[1]), _mm_or_si128(pairs[2], pairs[3]));
    if (_mm_movemask_epi8(any) == 0)
        return 0;
    return bits(pairs[0], 0) | bits(pairs[1], 16) | bits(pairs[2], 32) | bits(pairs[3], 48);
}

// 64 places at a time, with one test for any pair among them; the last few through the plain
// loop.
inline const char *findpairsse2(const char *p, const char *e, unsigned char a, unsigned char b)
{
    for (; e - p >= 65; p += 64)
        if (uint64_t m = pairmasksse2(reinterpret_cast<const unsigned char *>(p), 65, a, b))
            return p + std::countr_zero(m);
    return findpairplain(p, e, a, b);
}
#endif

#ifdef KITBAG_HAVE_AVX2
// All ones at each of the 32 places from at where the byte of va is followed by the byte of vb.
KITBAG_AVX2 inline __m256i pairsavx2(const char *at, __m256i va, __m256i vb)
{
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 1));
    return _mm256_and_si256(_mm256_cmpeq_epi8(x, va), _mm256_cmpeq_epi8(y, vb));
}

// The same as findpairsse2, 32 bytes to a compare.
KITBAG_AVX2 inline const char *findpairavx2(const char *p, const char *e, unsigned char a, unsigned char b)
{
    const __m256i va = _mm256_set1_epi8(static_cast<char>(a)), vb = _mm256_set1_epi8(static_cast<char>(b));
    for (; e - p >= 65; p += 64) {
        __m256i low = pairsavx2(p, va, vb), high = pairsavx2(p + 32, va, vb);
        __m256i any = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(any, any))
            continue;
        uint64_t m = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(low))} |
                     uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high))} << 32;
        return p + std::countr_zero(m);
    }
    return findpairplain(p, e, a, b);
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

template <byteset S>
inline uint64_t setmask(const unsigned char *p, std::size_t n)
{
#ifdef KITBAG_SSE2
    return setmasksse2<S>(p, n);
#else
    return setmaskplain<S>(p, n);
#endif
}

inline uint64_t pairmask(const unsigned char *p, std::size_t n, unsigned char a, unsigned char b)
{
#ifdef KITBAG_SSE2
    return pairmasksse2(p, n, a, b);
#else
    return pairmaskplain(p, n, a, b);
#endif
}

// The first place in [p, e) where the byte a is followed by the byte b, or e when there is none:
// for a pair that is rare, as the scan runs far between two.
inline const char *findpair(const char *p, const char *e, unsigned char a, unsigned char b)
{
#ifdef KITBAG_SSE2
#ifdef KITBAG_HAVE_AVX2
    if (hasavx2())
        return findpairavx2(p, e, a, b);
#endif
    return findpairsse2(p, e, a, b);
#else
    return findpairplain(p, e, a, b);
#endif
}

// What a seeker looks for: a byte of the set S, or the byte A followed by the byte B (found at
// its first byte; the one after it must be in the block too). SPAN is the bytes that the mask of
// 64 places looks at.
template <byteset S>
struct seekset {
    static constexpr std::size_t SPAN = 64;
    static uint64_t mask(const unsigned char *p, std::size_t n) { return setmask<S>(p, n); }
};

template <char A, char B>
struct seekpair {
    static constexpr std::size_t SPAN = 65;
    static uint64_t mask(const unsigned char *p, std::size_t n)
    {
        return pairmask(p, n, static_cast<unsigned char>(A), static_cast<unsigned char>(B));
    }
};

// Hands out the places in one block of what T looks for, front to back: the mask of the 64
// places from the one asked about is made once and serves every later ask that falls among
// them.
template <class T>
class byteseeker {
public:
    // A new block, [b, e).
    void start(const char *b, const char *e)
    {
        b_ = b;
        n_ = static_cast<std::size_t>(e - b);
        at_ = n_;  // an empty mask at the end: an ask anywhere else makes a new one
        mask_ = 0;
    }

    // The first place at or after p (within the block, or its end) where what T looks for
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

#endif
