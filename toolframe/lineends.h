// The line ends of a stretch of text as a list of their offsets, for the filters that handle a
// block line by line: one pass makes the list from the line-end masks of 64 bytes at a time
// (bytemasks.h, or two 32-byte compares where the processor has AVX2), storing the first four
// places of each mask whether it has them or not, so that the pass has no branch that depends
// on how the lines fall; the pass over the list that follows is a counted loop with one line
// per step.
#ifndef KITBAG_LINEENDS_H
#define KITBAG_LINEENDS_H

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "bytemasks.h"

namespace lineends {

// The longest stretch one list covers, and the room the list needs: one entry for each of its
// bytes, and four more that the unconditional stores may fill past the last line end.
constexpr std::size_t STRETCH = 4096;
constexpr std::size_t ROOM = STRETCH + 4;

// Keeps the compiler from knowing that a mask has become empty, so that it does not turn the
// unconditional stores below back into a test and a branch for each of them.
inline void hide(uint64_t &m)
{
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+r"(m));
#else
    (void)m;
#endif
}

// The places of the line feeds in the mask m of the 64 bytes from offset at, appended to the
// list of count entries at out; returns the new count. Most masks of text hold at most four line
// ends: their places are stored without a test (a place past the last is overwritten by the next
// mask's), and the rest, for a mask of short lines, one at a time.
inline std::size_t append(uint64_t m, std::size_t at, uint32_t *out, std::size_t count)
{
    auto here = static_cast<uint32_t>(at);
    uint32_t *w = out + count;
    count += static_cast<std::size_t>(std::popcount(m));
    for (int k = 0; k < 4; ++k) {
        w[k] = here + static_cast<uint32_t>(std::countr_zero(m));
        m &= m - 1;
        hide(m);
    }
    for (w += 4; m != 0; m &= m - 1)
        *w++ = here + static_cast<uint32_t>(std::countr_zero(m));
    return count;
}

// Writes to out the offsets from p of the line feeds among the n bytes at p (n at most STRETCH),
// in order, and returns how many there are; entries after the last may be overwritten. The
// masks come from the frame's line-end masks.
inline std::size_t listplain(const char *p, std::size_t n, uint32_t *out)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(p);
    std::size_t count = 0;
    for (std::size_t at = 0; at < n; at += 64)
        count = append(bytemask(bytes + at, std::min<std::size_t>(64, n - at), '\n'), at, out, count);
    return count;
}

#ifdef KITBAG_HAVE_AVX2
// The same list, each whole 64 bytes compared as two 32-byte vectors, and the bits counted and
// found with the processor's own bit instructions.
KITBAG_AVX2 inline std::size_t listavx2(const char *p, std::size_t n, uint32_t *out)
{
    const __m256i nl = _mm256_set1_epi8('\n');
    std::size_t count = 0, at = 0;
    for (; n - at >= 64; at += 64) {
        __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + at));
        __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + at + 32));
        uint64_t m = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, nl)))} |
                     uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, nl)))} << 32;
        count = append(m, at, out, count);
    }
    if (at < n)
        count = append(bytemask(reinterpret_cast<const unsigned char *>(p + at), n - at, '\n'), at, out, count);
    return count;
}
#endif

// The form the build and the processor allow.
inline std::size_t list(const char *p, std::size_t n, uint32_t *out)
{
#if defined(KITBAG_SSE2) && defined(KITBAG_HAVE_AVX2)
    if (hasavx2())
        return listavx2(p, n, out);
#endif
    return listplain(p, n, out);
}

// For a scan that looks only for lines longer than a length of at least LONG characters: of
// the line ends among 64 bytes, all but the first end lines that also begin among them, which
// are at most LONG characters long, so only the first and the last of each 64 matter.
constexpr std::size_t LONG = 62;

// One step of firstlonger over the mask m of the 64 bytes (or fewer) from offset at: true when
// its first line end, at offset nl, ends a line from start longer than longest; else start moves
// to the beginning of the line still open after these bytes.
inline bool longerstep(uint64_t m, std::size_t at, std::size_t &start, std::size_t &nl, std::size_t longest)
{
    nl = at + static_cast<std::size_t>(std::countr_zero(m));
    if ((m != 0) & (nl - start > longest))
        return true;
    std::size_t next = at + static_cast<std::size_t>(std::bit_width(m));
    start = m != 0 ? next : start;
    return false;
}

// The first line that ends in the bytes [b + at, b + n) and is longer than longest characters
// (longest at least LONG), the line open at offset at having begun at offset start: returns the
// offset of its line end, start then being its beginning; or n when there is none, start then
// being where the line still open at the end begins.
inline std::size_t firstlongerplain(const char *b, std::size_t at, std::size_t n, std::size_t &start,
                                    std::size_t longest)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(b);
    std::size_t nl;
    for (; at < n; at += 64)
        if (longerstep(bytemask(bytes + at, std::min<std::size_t>(64, n - at), '\n'), at, start, nl, longest))
            return nl;
    return n;
}

#ifdef KITBAG_HAVE_AVX2
KITBAG_AVX2 inline std::size_t firstlongeravx2(const char *b, std::size_t at, std::size_t n, std::size_t &start,
                                               std::size_t longest)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    std::size_t nl, from = start;
    for (; at < n && n - at >= 64; at += 64) {
        __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + at));
        __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + at + 32));
        uint64_t m = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, lf)))} |
                     uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, lf)))} << 32;
        if (longerstep(m, at, from, nl, longest)) {
            start = from;
            return nl;
        }
    }
    start = from;
    return firstlongerplain(b, at, n, start, longest);
}
#endif

// The form the build and the processor allow.
inline std::size_t firstlonger(const char *b, std::size_t at, std::size_t n, std::size_t &start, std::size_t longest)
{
#if defined(KITBAG_SSE2) && defined(KITBAG_HAVE_AVX2)
    if (hasavx2())
        return firstlongeravx2(b, at, n, start, longest);
#endif
    return firstlongerplain(b, at, n, start, longest);
}

}  // namespace lineends

#endif
