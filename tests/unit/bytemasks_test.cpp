// The byte masks: the plain loops against the character classes byte by byte, and the vector
// paths, where there are any, against them, on random blocks that end where the readable memory
// ends.
#include "bytemasks.h"

#include <gtest/gtest.h>
#include <random>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The masks straight from their definitions, one byte at a time.
uint64_t reference(const unsigned char *p, std::size_t n, unsigned char c)
{
    uint64_t m = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == c)
            m |= uint64_t{1} << i;
    return m;
}

alnummasks reference(const unsigned char *p, std::size_t n)
{
    alnummasks m{0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        if ((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= 'a' && p[i] <= 'z'))
            m.letters |= uint64_t{1} << i;
        if (p[i] >= '0' && p[i] <= '9')
            m.digits |= uint64_t{1} << i;
    }
    return m;
}

// A page of memory followed by one that cannot be read, so that a stretch placed at the end of
// the first page shows any read past its end as a crash.
class guarded {
public:
    guarded()
    {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void *p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED);
        base_ = static_cast<unsigned char *>(p);
        mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~guarded() { munmap(base_, 2 * page_); }
    // Room for n bytes that end where the readable memory ends.
    unsigned char *last(std::size_t n) { return base_ + page_ - n; }
    unsigned char *page() { return base_; }
    std::size_t size() const { return page_; }

private:
    unsigned char *base_;
    std::size_t page_;
};

void expectsame(const alnummasks &got, const alnummasks &want, const char *what, std::size_t at, std::size_t n)
{
    EXPECT_EQ(got.letters, want.letters) << what << " letters, " << n << " bytes at offset " << at;
    EXPECT_EQ(got.digits, want.digits) << what << " digits, " << n << " bytes at offset " << at;
}

TEST(ByteMasks, EveryByteValueInEveryPosition)
{
    // Each of the 256 values passes through each of the 64 positions of a window.
    unsigned char block[64 + 256];
    for (std::size_t i = 0; i < sizeof block; ++i)
        block[i] = static_cast<unsigned char>(i * 7);  // 7 is odd: every value, in a mixed order
    for (std::size_t at = 0; at + 64 <= sizeof block; ++at) {
        alnummasks want = reference(block + at, 64);
        expectsame(alnumplain(block + at, 64), want, "plain", at, 64);
#ifdef KITBAG_HAVE_SSE2
        expectsame(alnumsse2(block + at, 64), want, "vector", at, 64);
#endif
        expectsame(alnum(block + at, 64), want, "alnum", at, 64);
        // Every byte value sought, in every position.
        for (int c = 0; c < 256; ++c) {
            auto b = static_cast<unsigned char>(c);
            uint64_t bits = reference(block + at, 64, b);
            ASSERT_EQ(bytemaskplain(block + at, 64, b), bits) << "plain, byte " << c << " at offset " << at;
#ifdef KITBAG_HAVE_SSE2
            ASSERT_EQ(bytemasksse2(block + at, 64, b), bits) << "vector, byte " << c << " at offset " << at;
#endif
            ASSERT_EQ(bytemask(block + at, 64, b), bits) << "bytemask, byte " << c << " at offset " << at;
        }
    }
}

TEST(ByteMasks, RandomBlocksOfEveryLengthAndAlignmentUpToTheirEnd)
{
    guarded mem;
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        for (std::size_t i = 0; i < mem.size(); ++i) {
            // Half of the bytes near the edges of the two classes, the rest of any value.
            const unsigned char edges[] = {'@', 'A', 'Z', '[', '`', 'a', 'z', '{', '/', '0', '9', ':',
                                           '\n', 0xC1, 0xE1, 0xB0, 0x8A, 0x00, 0xFF, 0x80};
            mem.page()[i] = rng() % 2 ? edges[rng() % sizeof edges] : static_cast<unsigned char>(rng());
        }
        for (std::size_t n = 0; n <= 64; ++n) {
            // At the very end of the readable memory, and at every alignment a little before it.
            for (std::size_t back = 0; back < 80; back += (round % 2 ? 1 : 13)) {
                const unsigned char *p = mem.last(n + back);
                alnummasks want = reference(p, n);
                expectsame(alnumplain(p, n), want, "plain", back, n);
#ifdef KITBAG_HAVE_SSE2
                expectsame(alnumsse2(p, n), want, "vector", back, n);
#endif
                // A line end, a NUL (the value a short stretch is padded with) and any byte.
                for (unsigned char c : {static_cast<unsigned char>('\n'), static_cast<unsigned char>(0),
                                        static_cast<unsigned char>(rng())}) {
                    uint64_t bits = reference(p, n, c);
                    ASSERT_EQ(bytemaskplain(p, n, c), bits) << "plain, byte " << int{c} << ", " << n << " bytes";
#ifdef KITBAG_HAVE_SSE2
                    ASSERT_EQ(bytemasksse2(p, n, c), bits) << "vector, byte " << int{c} << ", " << n << " bytes";
#endif
                }
            }
        }
    }
}

}  // namespace
