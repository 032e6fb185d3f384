// The classification and the letter masks of the 7-bit reading: every form this machine can run
// (the plain loop, and the SSE2, AVX2 and AVX-512 forms where the processor has them) against a
// byte-by-byte model of the classes, over random blocks that hold every byte value, at every
// alignment and length, ending where their allocation ends (so that a scan that reads past the
// end shows under the sanitizers).
#include "scan7.h"

#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using classifier = void (*)(const unsigned char *, std::size_t, uint64_t *, scan7::counts &, bool &);

struct form {
    const char *name;
    classifier classify;
};

// The forms of the classification that this build has and this processor runs.
std::vector<form> forms()
{
    std::vector<form> f{{"plain", scan7::plain::classify}};
#ifdef KITBAG_HAVE_SSE2
    f.push_back({"sse2", scan7::sse2::classify});
#endif
#ifdef KITBAG_HAVE_AVX2
    if (hasavx2())
        f.push_back({"avx2", scan7::avx2::classify});
    if (scan7::hasvbmi())
        f.push_back({"avx512", scan7::avx512::classify});
#endif
    return f;
}

// What a classification gives: the masks, the counts and the white-space state after it.
struct result {
    std::vector<uint64_t> masks;
    scan7::counts n;
    bool white;
};

// The classes straight from their definition, one byte at a time.
result model(const unsigned char *b, std::size_t len, bool white)
{
    result r{std::vector<uint64_t>(scan7::maskcount(len)), {}, white};
    for (std::size_t i = 0; i < len; ++i) {
        int c = b[i] & 0x7F;
        bool w = iswhite(c);
        r.n.white += w;
        r.n.sentence += c == '.' || c == '!' || c == '?';
        r.n.lines += c == '\n';
        int l = c | 0x20;
        r.n.vowels += isletter(c) && (l == 'a' || l == 'e' || l == 'i' || l == 'o' || l == 'u' || l == 'y');
        r.n.runs += !w && r.white;
        r.n.nuls += c == 0;
        r.white = w;
        if (w)
            r.masks[i / 64] |= uint64_t{1} << (i % 64);
    }
    return r;
}

result run(const form &f, const unsigned char *b, std::size_t len, bool white)
{
    result r{std::vector<uint64_t>(scan7::maskcount(len)), {}, white};
    f.classify(b, len, r.masks.data(), r.n, r.white);
    return r;
}

std::string show(const result &r)
{
    std::ostringstream s;
    s << r.n.white << " " << r.n.sentence << " " << r.n.lines << " " << r.n.vowels << " " << r.n.runs << " "
      << r.n.nuls
      << (r.white ? " white" : " not white") << ", masks";
    for (uint64_t m : r.masks)
        s << " " << std::hex << m;
    return s.str();
}

// Random bytes, a quarter of them drawn from the bytes the classes hold (either eighth bit), so
// that runs of each class occur; the first 256 are every byte value once.
std::vector<unsigned char> randomblock(std::size_t n, std::mt19937 &rng)
{
    static const char classed[] = " \t\n\v\f\r.!?aeiouyAEIOUYbz";
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i < 256)
            v[i] = static_cast<unsigned char>(i);
        else if (rng() % 4 == 0)
            v[i] = static_cast<unsigned char>(classed[rng() % (sizeof classed - 1)] | (rng() % 2 ? 0x80 : 0));
        else
            v[i] = static_cast<unsigned char>(rng());
    }
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

// Every length from 0 to 300 at every alignment within 64 bytes, the stretch ending at the end
// of its allocation, after white space and after other bytes.
TEST(Scan7, ShortStretchesAtEveryAlignment)
{
    std::mt19937 rng(7);
    for (std::size_t len = 0; len <= 300; ++len)
        for (std::size_t align = 0; align < 64; ++align) {
            std::vector<unsigned char> block = randomblock(align + len, rng);
            const unsigned char *b = block.data() + align;
            for (bool white : {true, false}) {
                std::string want = show(model(b, len, white));
                for (const form &f : forms())
                    ASSERT_EQ(show(run(f, b, len, white)), want)
                        << f.name << ", length " << len << ", alignment " << align << (white ? ", after white" : "");
            }
        }
}

// Stretches long enough that the counters are added up along the way: lengths around their
// bounds (the plain form's 16-bit fields over 65535 bytes, the SSE2 form's byte counters over
// 63 blocks of 64 bytes, the AVX2 form's over 127, the AVX-512 form's over 255), all of one
// class too, where a counter would overflow first, and runs of white space and words of every
// length.
TEST(Scan7, LongStretchesAcrossTheCounterBounds)
{
    std::mt19937 rng(11);
    for (std::size_t len : {4031, 4032, 4033, 8127, 8128, 8129, 16319, 16320, 16321, 16384, 65534, 65535, 65536, 65537,
                            200003}) {
        for (int fill : {-1, -2, int{' '}, '.' | 0x80, int{'\n'}, int{'Y'}, 0x80}) {
            std::vector<unsigned char> block(len, static_cast<unsigned char>(fill));
            if (fill == -1)
                block = randomblock(len, rng);
            if (fill == -2)  // words of 1 to 70 letters between white space
                for (std::size_t i = 0, word = 1; i < len; i += ++word % 71 + 1)
                    block[i] = ' ';
            std::string want = show(model(block.data(), len, true));
            for (const form &f : forms())
                EXPECT_EQ(show(run(f, block.data(), len, true)), want) << f.name << ", length " << len << ", fill " << fill;
        }
    }
}

// A text classified in two stretches gives the counts of the whole, the white-space state
// carrying a run across the cut, and the counts add to what was there.
TEST(Scan7, StretchesAddUp)
{
    const std::string text = "Was it a cat? I saw.\n";
    auto b = reinterpret_cast<const unsigned char *>(text.data());
    for (const form &f : forms())
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            result r{std::vector<uint64_t>(2), {}, true};
            f.classify(b, cut, r.masks.data(), r.n, r.white);
            f.classify(b + cut, text.size() - cut, r.masks.data(), r.n, r.white);
            f.classify(b, text.size(), r.masks.data(), r.n, r.white);
            EXPECT_EQ(r.n, (scan7::counts{12, 4, 2, 12, 12, 0})) << f.name << ", cut at " << cut;
            EXPECT_TRUE(r.white) << f.name;
        }
}

using letterer = void (*)(const unsigned char *, std::size_t, uint64_t *);

// The forms of the letter masks that this build has.
std::vector<std::pair<const char *, letterer>> letterforms()
{
    std::vector<std::pair<const char *, letterer>> f{{"plain", scan7::plain::letters}};
#ifdef KITBAG_HAVE_SSE2
    f.push_back({"sse2", scan7::sse2::letters});
#endif
    return f;
}

// The letter masks of every length from 0 to 300 at every alignment within 64 bytes; a block of
// 256 bytes or more holds every byte value, those either side of each letter range among them.
TEST(Scan7, LetterMasksAtEveryLengthAndAlignment)
{
    std::mt19937 rng(17);
    for (std::size_t len = 0; len <= 300; ++len)
        for (std::size_t align = 0; align < 64; ++align) {
            std::vector<unsigned char> block = randomblock(align + len, rng);
            const unsigned char *b = block.data() + align;
            std::vector<uint64_t> want(scan7::maskcount(len));
            for (std::size_t i = 0; i < len; ++i)
                if (isletter(b[i] & 0x7F))
                    want[i / 64] |= uint64_t{1} << (i % 64);
            for (auto [name, letters] : letterforms()) {
                std::vector<uint64_t> got(scan7::maskcount(len));
                letters(b, len, got.data());
                ASSERT_EQ(got, want) << name << ", length " << len << ", alignment " << align;
            }
        }
}

}  // namespace
