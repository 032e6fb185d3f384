// Folded equality and where it first fails: the plain forms and the vector ones, where there
// are, against the definition byte by byte, on stretches of every length at every alignment,
// of every byte value, that end where the readable memory ends.
#include "foldeq.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The definition: at every position the same byte, or one letter in its two cases.
bool reference(const unsigned char *a, const unsigned char *b, std::size_t n)
{
    auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i] && !(letter(a[i]) && (a[i] ^ b[i]) == 0x20))
            return false;
    return true;
}

// Two pages of memory, each followed by one that cannot be read, so that a stretch placed at
// the end of either shows any read past its end as a crash.
class guarded {
public:
    guarded()
    {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void *p = mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED);
        base_ = static_cast<unsigned char *>(p);
        mprotect(base_ + page_, page_, PROT_NONE);
        mprotect(base_ + 3 * page_, page_, PROT_NONE);
    }
    ~guarded() { munmap(base_, 4 * page_); }
    // Room for n bytes that end where the readable memory ends, in the first page or the second.
    unsigned char *last(int which, std::size_t n) { return base_ + (which == 0 ? page_ : 3 * page_) - n; }

private:
    unsigned char *base_;
    std::size_t page_;
};

// The first position at which the n bytes at a and b are not folded equal, or n.
std::size_t mismatchreference(const unsigned char *a, const unsigned char *b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!reference(a + i, b + i, 1))
            return i;
    return n;
}

// Both forms (and the one the build uses) against the definition, on the n bytes at a and b.
void expectagree(const unsigned char *a, const unsigned char *b, std::size_t n, const char *what)
{
    auto *x = reinterpret_cast<const char *>(a);
    auto *y = reinterpret_cast<const char *>(b);
    bool want = reference(a, b, n);
    EXPECT_EQ(foldeqplain(x, y, n), want) << "plain, " << what << ", " << n << " bytes";
    std::size_t at = mismatchreference(a, b, n);
    EXPECT_EQ(foldmismatchplain(x, y, n), at) << "plain mismatch, " << what << ", " << n << " bytes";
#ifdef KITBAG_HAVE_SSE2
    EXPECT_EQ(foldeqsse2(x, y, n), want) << "vector, " << what << ", " << n << " bytes";
    EXPECT_EQ(foldmismatchsse2(x, y, n), at) << "vector mismatch, " << what << ", " << n << " bytes";
#endif
    EXPECT_EQ(foldeq(x, y, n), want) << "foldeq, " << what << ", " << n << " bytes";
    EXPECT_EQ(foldmismatch(x, y, n), at) << "foldmismatch, " << what << ", " << n << " bytes";
}

TEST(FoldEq, EveryPairOfBytesInEveryPosition)
{
    // Each pair of byte values, the one in a stretch of letters of the other case, at each
    // position of stretches of 1 to 40 bytes: the pairs that differ only in the 0x20 bit and
    // are no letters (@ and `, [ and {, bytes from 128) must not pass for equal.
    guarded mem;
    for (std::size_t n : {1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40}) {
        unsigned char *a = mem.last(0, n), *b = mem.last(1, n);
        for (std::size_t at = 0; at < n; ++at) {
            for (int x = 0; x < 256; ++x) {
                for (int y : {x, x ^ 0x20, x ^ 0x01, x ^ 0x80, (x + 1) & 0xFF}) {
                    for (std::size_t i = 0; i < n; ++i) {
                        a[i] = static_cast<unsigned char>('a' + i % 26);
                        b[i] = static_cast<unsigned char>('A' + i % 26);
                    }
                    a[at] = static_cast<unsigned char>(x);
                    b[at] = static_cast<unsigned char>(y);
                    bool want = reference(a, b, n);
                    std::size_t first = want ? n : at;
                    auto *p = reinterpret_cast<const char *>(a);
                    auto *q = reinterpret_cast<const char *>(b);
                    std::string where = std::to_string(x) + " against " + std::to_string(y) + " at " +
                                        std::to_string(at) + " of " + std::to_string(n);
                    ASSERT_EQ(foldeqplain(p, q, n), want) << "plain: " << where;
                    ASSERT_EQ(foldmismatchplain(p, q, n), first) << "plain mismatch: " << where;
#ifdef KITBAG_HAVE_SSE2
                    ASSERT_EQ(foldeqsse2(p, q, n), want) << "vector: " << where;
                    ASSERT_EQ(foldmismatchsse2(p, q, n), first) << "vector mismatch: " << where;
#endif
                }
            }
        }
    }
}

TEST(FoldEq, RandomStretchesOfEveryLengthAndAlignment)
{
    // Stretches of 0 to 100 bytes at every alignment within 16, some ending where the readable
    // memory ends: equal ones with random case changes, and ones that differ in one byte.
    guarded mem;
    std::mt19937 rng(11);
    unsigned char buf[2][160];
    for (std::size_t n = 0; n <= 100; ++n) {
        for (std::size_t align = 0; align < 16; ++align) {
            for (int round = 0; round < 20; ++round) {
                bool atend = round % 4 == 0;
                unsigned char *a = atend ? mem.last(0, n) : buf[0] + align;
                unsigned char *b = atend ? mem.last(1, n) : buf[1] + (align * 5) % 16;
                for (std::size_t i = 0; i < n; ++i) {
                    // Mostly letters, so that case changes are common; every byte value now and then.
                    a[i] = static_cast<unsigned char>(rng() % 4 ? "aZqM@`[{"[rng() % 8] : rng());
                    bool isletter = (a[i] | 0x20) >= 'a' && (a[i] | 0x20) <= 'z';
                    b[i] = isletter && rng() % 2 ? static_cast<unsigned char>(a[i] ^ 0x20) : a[i];
                }
                // None, one byte changed, or (for where the first difference is) two.
                for (int k = 0; k < round % 3 && n > 0; ++k)
                    b[rng() % n] ^= static_cast<unsigned char>(1u << (rng() % 8));
                expectagree(a, b, n, atend ? "at the end of the memory" : "inside a buffer");
            }
        }
    }
}

}  // namespace
