// The byte map of shown text: the plain form against the rule taken byte by byte, and the
// vector form against the plain one, for replacements and mask settings that differ in their
// eighth bit, over random blocks that hold every byte value, at every alignment and length,
// ending where their allocation ends (so that a map that reads or writes past the end shows
// under the sanitizers), into a stretch apart and in place.
#include "printmap.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// The rule straight from its statement: the byte, with its eighth bit cleared under the mask,
// read as a signed 8-bit value, is shown as itself from 32 to 126.
char model(const printmap::rule &r, char b)
{
    auto c = static_cast<signed char>(r.mask ? b & 0x7F : b);
    return c >= 32 && c <= 126 ? static_cast<char>(c) : r.replacement;
}

std::string modelmap(const printmap::rule &r, const char *b, std::size_t n)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = model(r, b[i]);
    return s;
}

// Random bytes; the first 256 are every byte value once.
std::vector<char> randomblock(std::size_t n, std::mt19937 &rng)
{
    std::vector<char> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<char>(i < 256 ? i : rng());
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

const printmap::rule rules[] = {
    {' ', false}, {' ', true}, {'.', false}, {'\0', true}, {'\x7F', false},
    {'\xC1', true},  // a replacement that the mask would turn into a letter if it were mapped again
    {'\xFF', false},
};

std::string describe(const printmap::rule &r)
{
    return "replacement " + std::to_string(static_cast<unsigned char>(r.replacement)) + (r.mask ? " masked" : "");
}

// Every length from 0 to 100 at every alignment within 16 bytes, into a stretch apart whose
// end is also the end of its allocation.
TEST(Printmap, EveryLengthAndAlignment)
{
    std::mt19937 rng(23);
    for (const printmap::rule &r : rules)
        for (std::size_t len = 0; len <= 100; ++len)
            for (std::size_t align = 0; align < 16; ++align) {
                std::vector<char> block = randomblock(align + len, rng);
                const char *b = block.data() + align;
                std::string want = modelmap(r, b, len);
                std::vector<char> plain(len), vector(len);
                printmap::plain::map(r, b, len, plain.data());
                ASSERT_EQ(std::string(plain.begin(), plain.end()), want) << describe(r) << ", length " << len;
#ifdef KITBAG_HAVE_SSE2
                printmap::sse2::map(r, b, len, vector.data());
                ASSERT_EQ(std::string(vector.begin(), vector.end()), want) << describe(r) << ", length " << len;
#endif
            }
}

// In place, as filter mode maps each block where it lies: the last 16 bytes, mapped from where
// earlier ones have already been written, are still mapped from what was there before.
TEST(Printmap, InPlace)
{
    std::mt19937 rng(29);
    for (const printmap::rule &r : rules)
        for (std::size_t len : {0, 1, 15, 16, 17, 31, 33, 40, 255, 256, 1000, 262143, 262144}) {
            std::vector<char> block = randomblock(len, rng), plain = block, vector = block;
            std::string want = modelmap(r, block.data(), len);
            printmap::plain::map(r, plain.data(), len, plain.data());
            EXPECT_EQ(std::string(plain.begin(), plain.end()), want) << describe(r) << ", length " << len;
#ifdef KITBAG_HAVE_SSE2
            printmap::sse2::map(r, vector.data(), len, vector.data());
            EXPECT_EQ(std::string(vector.begin(), vector.end()), want) << describe(r) << ", length " << len;
#endif
        }
}

}  // namespace
