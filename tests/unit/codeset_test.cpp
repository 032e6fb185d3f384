// The masks of a set of 7-bit codes: the plain form and, where the processor has it, the AVX2
// form against the set's own answer for each byte, for sets from empty to full, over blocks that
// hold every byte value, at every length and alignment, ending where their allocation ends.
#include "codeset.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <vector>

namespace {

// Sets of every size, those of the usual word definitions among them: letters and digits, and
// the apostrophe with them.
std::vector<codeset> sets(std::mt19937 &rng)
{
    std::vector<codeset> all;
    for (int size : {0, 1, 2, 10, 63, 64, 100, 127, 128}) {
        bool members[128] = {};
        for (int i = 0; i < size; ++i)
            members[i] = true;
        std::shuffle(members, members + 128, rng);
        all.emplace_back(members);
    }
    bool words[128] = {};
    for (int c = 0; c < 128; ++c)
        words[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    all.emplace_back(words);
    words[int{'\''}] = true;
    all.emplace_back(words);
    return all;
}

std::vector<unsigned char> everybyte(std::size_t n, std::mt19937 &rng)
{
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i < 256 ? i : rng());
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

TEST(Codeset, MasksOfEveryLengthAndAlignment)
{
    std::mt19937 rng(3);
    for (const codeset &set : sets(rng))
        for (std::size_t len = 0; len <= 300; len += 1 + len / 64)
            for (std::size_t align = 0; align < 64; ++align) {
                std::vector<unsigned char> block = everybyte(align + len, rng);
                const unsigned char *b = block.data() + align;
                std::vector<uint64_t> want((len + 63) / 64), got(want.size());
                for (std::size_t i = 0; i < len; ++i)
                    if (set.has(b[i]))
                        want[i / 64] |= uint64_t{1} << (i % 64);
                set.plainmasks(b, len, got.data());
                ASSERT_EQ(got, want) << "plain, length " << len << ", alignment " << align;
#ifdef KITBAG_HAVE_AVX2
                if (hasavx2()) {
                    std::fill(got.begin(), got.end(), 0);
                    set.avx2masks(b, len, got.data());
                    ASSERT_EQ(got, want) << "avx2, length " << len << ", alignment " << align;
                }
#endif
            }
}

// A byte with the eighth bit set is in the set when its 7-bit reading is.
TEST(Codeset, MembershipIgnoresTheEighthBit)
{
    codeset set;
    set.add('a');
    set.add(0x80 | 'Z');
    EXPECT_TRUE(set.has('a'));
    EXPECT_TRUE(set.has(0x80 | 'a'));
    EXPECT_TRUE(set.has('Z'));
    EXPECT_FALSE(set.has('b'));
    EXPECT_FALSE(set.has(0x80 | 'b'));
}

}  // namespace
