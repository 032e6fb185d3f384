// The sieve over the words that end in a stretch of text in its 7-bit reading (endsieve): from
// the white-space masks of scan7::classify and the bytes, it sorts out the words that cannot be
// one of a set of words, so that a program looks only at the few that may be. It has a plain
// form and an AVX-512 form that give the same results; scan7::sift is the one the processor
// uses.
#ifndef KITBAG_WORDSIEVE_H
#define KITBAG_WORDSIEVE_H

#include "scan7.h"

namespace scan7 {

// A sieve over the words of a stretch: given a set of words (each of 1 to LONGEST bytes), it
// marks every word end of the stretch whose word may be one of them, and clears the others,
// which are most of the words of a text, without a step for each word. The words of the set
// fall in eight groups by their length modulo 8. A word is described by a few keys of seven
// bits: its length, and for each pair of parts of the table below the class of the first (its
// low five bits, the same for a letter in either case and with the eighth bit set) with two
// bits of the class of the second. It may be in the set when it is no longer than the longest
// word of the set and, in some group, every key of it is the key of a word of the group. Each
// key is looked up in a table of 128 bytes, a bit for each group. A part that a shorter word of
// the set does not have (its second, last but one or last but two byte) matches every class.
//
// The words are those of the 7-bit reading (white space as classify finds it): a word is marked
// at its end, the white-space byte after it, when it begins in the stretch (or at its start,
// after white space) and white space ends it there; a word an earlier stretch began, or one
// that goes on past the stretch, is never marked.
class endsieve {
public:
    static constexpr std::size_t LONGEST = 62;

    // The bytes of a word that the keys take, and its length.
    enum part { FIRST, SECOND, LAST, BEFORELAST, THIRDLAST, LENGTH, PARTS };
    // The keys after the length: the first part's class, and the second's class shifted down
    // by the given bits (at most 3), its next two bits.
    struct pairkey {
        part a, b;
        int shift;
    };
    static constexpr pairkey keys[] = {{FIRST, LAST, 0},      {LAST, FIRST, 2},  {SECOND, BEFORELAST, 0},
                                       {BEFORELAST, SECOND, 2}, {THIRDLAST, FIRST, 3}, {FIRST, SECOND, 2},
                                       {LAST, BEFORELAST, 2}};
    static constexpr int TABLES = 1 + sizeof keys / sizeof keys[0];  // the length's first
    static_assert(std::all_of(std::begin(keys), std::end(keys), [](const pairkey &k) { return k.shift <= 3; }));

    // Adds the word of n bytes (1 to LONGEST) at w to the set.
    void add(const unsigned char *w, std::size_t n)
    {
        auto group = static_cast<unsigned char>(1u << (n % 8));
        tables[0][n] |= group;
        for (int t = 1; t < TABLES; ++t) {
            const pairkey &k = keys[t - 1];
            bool hasa = holds(k.a, n), hasb = holds(k.b, n);
            for (unsigned x = hasa ? of(k.a, w, n) : 0; x < (hasa ? of(k.a, w, n) + 1 : 32); ++x)
                for (unsigned y = hasb ? of(k.b, w, n) : 0; y < (hasb ? of(k.b, w, n) + 1 : 32); ++y)
                    tables[t][key(k, x, y)] |= group;
        }
        longest = std::max(longest, n);
    }

    // Whether a word with these parts (the classes of its bytes, LENGTH its length) may be in
    // the set.
    bool may(const unsigned (&parts)[PARTS]) const
    {
        if (parts[LENGTH] > longest)
            return false;
        unsigned groups = tables[0][parts[LENGTH]];
        for (int t = 1; t < TABLES; ++t)
            groups &= tables[t][key(keys[t - 1], parts[keys[t - 1].a], parts[keys[t - 1].b])];
        return groups != 0;
    }

    // The key of a pair whose parts have the classes x and y.
    static std::size_t key(const pairkey &k, unsigned x, unsigned y) { return (x & 31) | (y >> k.shift & 3) << 5; }

    alignas(64) unsigned char tables[TABLES][128] = {};  // by key: a bit for each group
    std::size_t longest = 0;  // the longest word of the set; 0 when it is empty

private:
    // Whether a word of n bytes has the part p.
    static bool holds(part p, std::size_t n)
    {
        return n >= (p == SECOND || p == BEFORELAST ? 2u : p == THIRDLAST ? 3u : 1u);
    }
    // The class of the part p of the word of n bytes at w, which has it.
    static unsigned of(part p, const unsigned char *w, std::size_t n)
    {
        switch (p) {
        case FIRST: return w[0] & 31u;
        case SECOND: return w[1] & 31u;
        case LAST: return w[n - 1] & 31u;
        case BEFORELAST: return w[n - 2] & 31u;
        case THIRDLAST: return w[n - 3] & 31u;
        default: return static_cast<unsigned>(n);
        }
    }
};

namespace plain {

// Sifts the words of the len bytes at b, whose white-space masks (from classify) are given;
// white says whether the byte before the stretch was white space. out[k] gets the marks of the
// word ends from byte 64k to 64k+63.
inline void sift(const endsieve &s, const unsigned char *b, std::size_t len, const uint64_t *masks, bool white,
                 uint64_t *out)
{
    std::fill(out, out + maskcount(len), 0);
    bool open = white;   // the next word begins in the stretch
    std::size_t start = 0;  // where the word of the last byte began, when it is not white space
    bool before = white; // the last byte was white space
    for (std::size_t i = 0; i < len; ++i) {
        bool w = masks[i / 64] >> (i % 64) & 1;
        if (w && !before && open) {
            // The bytes the word does not have are taken from around it as the other forms
            // take them: the white space after it, and before it, or 0 before the stretch.
            unsigned parts[endsieve::PARTS];
            parts[endsieve::FIRST] = b[start] & 31u;
            parts[endsieve::SECOND] = b[start + 1] & 31u;
            parts[endsieve::LAST] = b[i - 1] & 31u;
            parts[endsieve::BEFORELAST] = i >= 2 ? b[i - 2] & 31u : 0;
            parts[endsieve::THIRDLAST] = i >= 3 ? b[i - 3] & 31u : 0;
            parts[endsieve::LENGTH] = static_cast<unsigned>(i - start);
            if (s.may(parts))
                out[i / 64] |= uint64_t{1} << (i % 64);
        }
        if (!w && before)
            start = i;
        if (w)
            open = true;
        before = w;
    }
}

}  // namespace plain

#ifdef KITBAG_HAVE_AVX2
namespace avx512 {

// Sifts the words of the stretch as the plain form does, sixty-four bytes at a time, in the 128
// bytes of the block before and this one: the place of the white space before each byte (a prefix
// maximum over the places of the white-space bytes, over as many bytes as the longest word
// needs), the length of the word that ends there, and its bytes the keys take, by permutes;
// then the keys through the tables, a table being two registers for a two-register permute.
KITBAG_AVX512VBMI inline void sift(const endsieve &s, const unsigned char *b, std::size_t len,
                                   const uint64_t *masks, bool white, uint64_t *out)
{
    constexpr int TABLES = endsieve::TABLES;
    __m512i tab[TABLES][2];
    for (int t = 0; t < TABLES; ++t) {
        tab[t][0] = _mm512_load_si512(s.tables[t]);
        tab[t][1] = _mm512_load_si512(s.tables[t] + 64);
    }
    const __m512i before1 = counting(63);
    const __m512i one = _mm512_set1_epi8(1), two = _mm512_set1_epi8(2);
    const __m512i lowfive = _mm512_set1_epi8(31);
    const __m512i longest = _mm512_set1_epi8(static_cast<char>(s.longest));
    const __m512i back[6] = {counting(-1), counting(-2), counting(-4), counting(-8), counting(-16), counting(-32)};
    // A prefix maximum over 2^steps bytes finds the start of every word of 2^steps - 1 bytes.
    const int steps = static_cast<int>(std::bit_width(s.longest));
    __m512i prev = _mm512_setzero_si512();
    // The place of the last white space before the block, as an index into the 128 bytes; 0 for
    // none (a word from there would be longer than LONGEST).
    unsigned carry = white ? 63 : 0;
    uint64_t lastwhite = white;
    std::size_t blocks = maskcount(len);
    for (std::size_t k = 0; k < blocks; ++k) {
        std::size_t left = len - 64 * k;
        __mmask64 in = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        __m512i cur = _mm512_maskz_loadu_epi8(in, b + 64 * k);
        uint64_t w = masks[k];
        uint64_t after = w << 1 | lastwhite;  // bit i: byte i - 1 is white space
        __m512i place = _mm512_maskz_mov_epi8(after, before1);
        for (int j = 0; j < steps; ++j)
            place = _mm512_max_epu8(place, _mm512_maskz_permutexvar_epi8(~__mmask64{0} << (1 << j), back[j], place));
        place = _mm512_max_epu8(place, _mm512_set1_epi8(static_cast<char>(carry)));
        __m512i n = _mm512_sub_epi8(before1, place);  // the place of the end less the place before the start, less 1
        __mmask64 marks = w & ~after & _mm512_cmple_epu8_mask(n, longest);
        if (marks) {
            __m512i part[endsieve::PARTS];
            part[endsieve::FIRST] = _mm512_permutex2var_epi8(prev, _mm512_add_epi8(place, one), cur);
            part[endsieve::SECOND] = _mm512_permutex2var_epi8(prev, _mm512_add_epi8(place, two), cur);
            // The bytes one to three before each: within each 16 bytes of this block, after
            // the 16 bytes before them.
            __m512i before = _mm512_maskz_alignr_epi64(0xFF, cur, prev, 6);
            part[endsieve::LAST] = _mm512_alignr_epi8(cur, before, 15);
            part[endsieve::BEFORELAST] = _mm512_alignr_epi8(cur, before, 14);
            part[endsieve::THIRDLAST] = _mm512_alignr_epi8(cur, before, 13);
            part[endsieve::LENGTH] = n;
            // The keys: the second part's two bits shifted up into bits 5 and 6 (from the same
            // byte: a 16-bit shift carries nothing into them) beside the first part's class.
            __m512i found[TABLES];
            found[0] = _mm512_permutex2var_epi8(tab[0][0], n, tab[0][1]);
#pragma GCC unroll 8
            for (int t = 1; t < TABLES; ++t) {
                const endsieve::pairkey &key = endsieve::keys[t - 1];
                __m512i second = _mm512_slli_epi16(part[key.b], 5 - key.shift);
                __m512i at = _mm512_ternarylogic_epi32(second, part[key.a], lowfive, 0xD8);  // low five bits of a
                found[t] = _mm512_permutex2var_epi8(tab[t][0], at, tab[t][1]);
            }
            // The groups in which every key is found, three tables at a time.
            static_assert(TABLES == 8);
            __m512i groups = _mm512_ternarylogic_epi32(found[0], found[1], found[2], 0x80);
            groups = _mm512_ternarylogic_epi32(groups, found[3], found[4], 0x80);
            groups = _mm512_ternarylogic_epi32(groups, found[5], found[6], 0x80);
            marks = _mm512_mask_test_epi8_mask(marks, groups, found[7]);
        }
        out[k] = marks;
        carry = w ? 63 - static_cast<unsigned>(_lzcnt_u64(w)) : 0;
        lastwhite = w >> 63;
        prev = cur;
    }
}

}  // namespace avx512
#endif

// Whether this processor runs a form of the sieve that takes the words a block at a time (the
// plain form takes them a byte at a time, slower than a walk over the words themselves).
inline bool siftsblocks()
{
#if defined(KITBAG_SSE2) && defined(KITBAG_HAVE_AVX2)
    return hasvbmi();
#else
    return false;
#endif
}

// Sifts the words of the len bytes at b, whose white-space masks (from classify) are given, in
// the form this processor runs; white says whether the byte before the stretch was white space.
// out[k] gets the marks of the word ends from byte 64k to 64k+63.
inline void sift(const endsieve &s, const unsigned char *b, std::size_t len, const uint64_t *masks, bool white,
                 uint64_t *out)
{
#if defined(KITBAG_SSE2) && defined(KITBAG_HAVE_AVX2)
    if (hasvbmi())
        return avx512::sift(s, b, len, masks, white, out);
#endif
    plain::sift(s, b, len, masks, white, out);
}

}  // namespace scan7

#endif
