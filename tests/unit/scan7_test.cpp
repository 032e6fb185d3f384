// The block scans of the 7-bit reading: the plain form against a byte-by-byte model of the
// classes, and the vector form against the plain one, over random blocks that hold every byte
// value, at every alignment and length, ending where their allocation ends (so that a scan that
// reads past the end shows under the sanitizers).
#include "scan7.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// The classes straight from their definition.
scan7::counts model(const unsigned char *b, std::size_t len)
{
    scan7::counts n;
    for (std::size_t i = 0; i < len; ++i) {
        int c = b[i] & 0x7F;
        n.white += iswhite(c);
        n.sentence += c == '.' || c == '!' || c == '?';
        n.lines += c == '\n';
        int l = c | 0x20;
        n.vowels += isletter(c) && (l == 'a' || l == 'e' || l == 'i' || l == 'o' || l == 'u' || l == 'y');
    }
    return n;
}

uint64_t modelmask(const unsigned char *b, std::size_t len)
{
    uint64_t m = 0;
    for (std::size_t i = 0; i < len; ++i)
        if (iswhite(b[i] & 0x7F))
            m |= uint64_t{1} << i;
    return m;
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

std::string show(const scan7::counts &n)
{
    return std::to_string(n.white) + " " + std::to_string(n.sentence) + " " + std::to_string(n.lines) + " " +
           std::to_string(n.vowels);
}

// Every length from 0 to 300 at every alignment within 64 bytes, the stretch ending at the end
// of its allocation.
TEST(Scan7, CountsOfShortStretchesAtEveryAlignment)
{
    std::mt19937 rng(7);
    for (std::size_t len = 0; len <= 300; ++len)
        for (std::size_t align = 0; align < 64; ++align) {
            std::vector<unsigned char> block = randomblock(align + len, rng);
            const unsigned char *b = block.data() + align;
            scan7::counts want = model(b, len), plain, vector;
            scan7::plain::count(b, len, plain);
            ASSERT_EQ(show(plain), show(want)) << "length " << len << ", alignment " << align;
#ifdef KITBAG_HAVE_SSE2
            scan7::sse2::count(b, len, vector);
            ASSERT_EQ(show(vector), show(want)) << "length " << len << ", alignment " << align;
#endif
        }
}

// Stretches long enough that the plain form's 16-bit fields and the vector form's byte
// counters are added up along the way: lengths around their bounds (255 blocks of 16 bytes,
// 65535 bytes), all of one class too, where a counter would overflow first.
TEST(Scan7, CountsOfLongStretchesAcrossTheCounterBounds)
{
    std::mt19937 rng(11);
    for (std::size_t len : {4079, 4080, 4081, 4096, 65534, 65535, 65536, 65537, 200003}) {
        for (int fill : {-1, int{' '}, '.' | 0x80, int{'\n'}, int{'Y'}}) {
            std::vector<unsigned char> block(len, static_cast<unsigned char>(fill));
            if (fill < 0)
                block = randomblock(len, rng);
            scan7::counts want = model(block.data(), len), plain, vector;
            scan7::plain::count(block.data(), len, plain);
            EXPECT_EQ(show(plain), show(want)) << "length " << len << ", fill " << fill;
#ifdef KITBAG_HAVE_SSE2
            scan7::sse2::count(block.data(), len, vector);
            EXPECT_EQ(show(vector), show(want)) << "length " << len << ", fill " << fill;
#endif
        }
    }
}

// Counts add to what the stretch already holds.
TEST(Scan7, CountsAddUp)
{
    const unsigned char text[] = "Was it a cat? I saw.\n";
    std::size_t len = sizeof text - 1;
    scan7::counts n;
    scan7::count(text, len, n);
    scan7::count(text, len, n);
    EXPECT_EQ(show(n), "12 4 2 12");
}

// The white-space mask of every length up to 64 at every alignment.
TEST(Scan7, WhiteMaskAtEveryLengthAndAlignment)
{
    std::mt19937 rng(13);
    for (int round = 0; round < 40; ++round)
        for (std::size_t len = 0; len <= 64; ++len)
            for (std::size_t align = 0; align < 16; ++align) {
                std::vector<unsigned char> block = randomblock(align + len, rng);
                const unsigned char *b = block.data() + align;
                uint64_t want = modelmask(b, len);
                ASSERT_EQ(scan7::plain::whitemask(b, len), want) << "length " << len << " at " << align;
#ifdef KITBAG_HAVE_SSE2
                ASSERT_EQ(scan7::sse2::whitemask(b, len), want) << "length " << len << " at " << align;
#endif
            }
}

}  // namespace
