// The white-space and digit masks of 16 bytes: the plain form and, where the machine has SSE2,
// the vector form against the classes of ascii.h, at every alignment of blocks that hold every
// byte value; and the steps over runs built on them against a byte-at-a-time model, for runs of
// every length up to the end of a stretch.
#include "scan16.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<char> everybyte(std::size_t n, std::mt19937 &rng)
{
    std::vector<char> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<char>(i < 256 ? i : rng());
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

TEST(Scan16, MasksOfEverySixteenBytes)
{
    std::mt19937 rng(19);
    std::vector<char> block = everybyte(4096, rng);
    for (std::size_t at = 0; at + 16 <= block.size(); ++at) {
        const char *p = block.data() + at;
        scan16::masks want{0, 0};
        for (int i = 0; i < 16; ++i) {
            want.white |= uint32_t{iswhite(static_cast<unsigned char>(p[i]))} << i;
            want.digits |= uint32_t{isdigit10(p[i])} << i;
        }
        scan16::masks plain = scan16::plain::classes(p);
        ASSERT_EQ(plain.white, want.white) << "plain, at " << at;
        ASSERT_EQ(plain.digits, want.digits) << "plain, at " << at;
#ifdef KITBAG_HAVE_SSE2
        scan16::masks vector = scan16::sse2::classes(p);
        ASSERT_EQ(vector.white, want.white) << "sse2, at " << at;
        ASSERT_EQ(vector.digits, want.digits) << "sse2, at " << at;
#endif
    }
}

// Runs of white space, of other bytes and of digits, from 0 to 40 long, each stepped over from
// its start to every end of the stretch at or after it; the stretch ends where its allocation
// ends.
TEST(Scan16, StepsOverRunsToTheEndOfAStretch)
{
    std::mt19937 rng(23);
    const char white[] = " \t\n\v\f\r", other[] = "ax-\x80\xff\x08\x0e", digits[] = "0123456789";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        while (text.size() < 200) {
            const char *set = round % 3 == 0 ? white : round % 3 == 1 ? other : digits;
            std::size_t n = std::strlen(set), run = rng() % 41;
            for (std::size_t i = 0; i < run; ++i)
                text += set[rng() % n];
            text += "\t7z \x85"[rng() % 5];
        }
        for (std::size_t end = 0; end <= text.size(); end += 1 + rng() % 7) {
            std::vector<char> stretch(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end));
            const char *b = stretch.data(), *e = b + end;
            for (std::size_t at = 0; at <= end; ++at) {
                const char *p = b + at, *w = p, *nw = p, *d = p;
                while (w < e && !iswhite(static_cast<unsigned char>(*w)))
                    ++w;
                while (nw < e && iswhite(static_cast<unsigned char>(*nw)))
                    ++nw;
                while (d < e && isdigit10(*d))
                    ++d;
                ASSERT_EQ(scan16::findwhite(p, e, true), w) << "round " << round << ", at " << at << ", end " << end;
                ASSERT_EQ(scan16::findwhite(p, e, false), nw) << "round " << round << ", at " << at << ", end " << end;
                ASSERT_EQ(scan16::skipdigits(p, e), d) << "round " << round << ", at " << at << ", end " << end;
            }
        }
    }
}

}  // namespace
