// The byte masks: the plain loops against the character classes byte by byte, and the vector
// paths, where there are any, against them, on random blocks that end where the readable memory
// ends; the seeker against a search from each place it is asked about.
#include "bytemasks.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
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

constexpr byteset STAR("*");
constexpr byteset QUOTES("\"'");
constexpr byteset HIGH("\x80\xFF\x7F");
constexpr byteset CSOURCE("/\"'\\");

template <byteset S>
uint64_t setreference(const unsigned char *p, std::size_t n)
{
    uint64_t m = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < S.count; ++k)
            if (p[i] == S.bytes[k])
                m |= uint64_t{1} << i;
    return m;
}

uint64_t pairreference(const unsigned char *p, std::size_t n, unsigned char a, unsigned char b)
{
    uint64_t m = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (p[i] == a && p[i + 1] == b)
            m |= uint64_t{1} << i;
    return m;
}

// Fills a page: in the first round with every byte value in a mixed order, in the others half
// with the bytes the sets and pairs here look for (so that runs and neighbours of them occur),
// the rest of any value.
void fill(guarded &mem, int round, std::mt19937 &rng)
{
    const unsigned char sought[] = {'/', '*', '"', '\'', '\\', '\n', 0x80, 0xFF, 0x7F, 0x00};
    for (std::size_t i = 0; i < mem.size(); ++i)
        mem.page()[i] = round == 0   ? static_cast<unsigned char>(i * 7)
                        : rng() % 2 ? sought[rng() % sizeof sought]
                                    : static_cast<unsigned char>(rng());
}

template <byteset S>
void checkset(const unsigned char *p, std::size_t n, const char *name)
{
    uint64_t want = setreference<S>(p, n);
    ASSERT_EQ(setmaskplain<S>(p, n), want) << "plain, " << name << ", " << n << " bytes";
#ifdef KITBAG_HAVE_SSE2
    ASSERT_EQ(setmasksse2<S>(p, n), want) << "vector, " << name << ", " << n << " bytes";
#endif
}

void checkpair(const unsigned char *p, std::size_t n, unsigned char a, unsigned char b)
{
    uint64_t want = pairreference(p, n, a, b);
    ASSERT_EQ(pairmaskplain(p, n, a, b), want) << "plain, pair " << int{a} << " " << int{b} << ", " << n << " bytes";
#ifdef KITBAG_HAVE_SSE2
    ASSERT_EQ(pairmasksse2(p, n, a, b), want) << "vector, pair " << int{a} << " " << int{b} << ", " << n << " bytes";
#endif
}

TEST(ByteMasks, SetsAndPairsOfEveryLengthAndAlignmentUpToTheirEnd)
{
    guarded mem;
    std::mt19937 rng(13);
    for (int round = 0; round < 40; ++round) {
        fill(mem, round, rng);
        for (std::size_t n = 0; n <= 65; ++n) {
            for (std::size_t back = 0; back < 80; back += (round % 2 ? 1 : 13)) {
                const unsigned char *p = mem.last(n + back);
                if (n <= 64) {
                    checkset<STAR>(p, n, "one byte");
                    checkset<QUOTES>(p, n, "two bytes");
                    checkset<HIGH>(p, n, "three bytes with the eighth bit");
                    checkset<CSOURCE>(p, n, "four bytes");
                }
                checkpair(p, n, '*', '/');
                checkpair(p, n, '\n', '/');
                checkpair(p, n, '/', '/');  // one byte twice: a run of three holds two pairs
                checkpair(p, n, 0xFF, 0x00);
            }
        }
    }
}

// A seeker asked about places front to back, with steps of every size and now and then about an
// earlier place, in blocks that end where the readable memory ends, against a search from each.
template <class T, class Found>
void checkseeker(const char *name, Found found)
{
    guarded mem;
    std::mt19937 rng(17);
    for (std::size_t n : {0, 1, 2, 63, 64, 65, 66, 127, 128, 129, 300, 1000, 4000}) {
        for (int round = 0; round < 30; ++round) {
            fill(mem, round, rng);
            const char *b = reinterpret_cast<const char *>(mem.last(n));
            byteseeker<T> seek;
            seek.start(b, b + n);
            for (std::size_t i = 0; i <= n;) {
                std::size_t want = i;
                while (want < n && !found(b, n, want))
                    ++want;
                ASSERT_EQ(seek.next(b + i) - b, static_cast<std::ptrdiff_t>(want))
                    << name << ": block of " << n << ", asked at " << i;
                if (rng() % 8 == 0 && i > 0)
                    i -= std::min<std::size_t>(i, rng() % 100);
                else
                    i += rng() % (rng() % 2 ? 3 : 90) + 1;
            }
        }
    }
}

TEST(ByteMasks, SeekerFindsEveryPlaceInOrder)
{
    checkseeker<seekset<CSOURCE>>("set", [](const char *b, std::size_t, std::size_t i) {
        return b[i] == '/' || b[i] == '"' || b[i] == '\'' || b[i] == '\\';
    });
    checkseeker<seekpair<'*', '/'>>("pair", [](const char *b, std::size_t n, std::size_t i) {
        return i + 1 < n && b[i] == '*' && b[i + 1] == '/';
    });
}

// A new block forgets what the seeker found in the last one.
TEST(ByteMasks, SeekerStartsAfresh)
{
    const std::string one = "ab/cd", two = "abcd/";
    byteseeker<seekset<byteset("/")>> seek;
    seek.start(one.data(), one.data() + one.size());
    EXPECT_EQ(seek.next(one.data()) - one.data(), 2);
    seek.start(two.data(), two.data() + two.size());
    EXPECT_EQ(seek.next(two.data()) - two.data(), 4);
    EXPECT_EQ(seek.next(two.data() + 5) - two.data(), 5);
}

// The first pair from each place, found in every form, in stretches of every length up to two
// hundred and some far longer ones that end where the readable memory ends: the bytes of the pair
// are rare, so that most of the 64 places a time hold none, and now and then planted together.
TEST(ByteMasks, FindPairFarAhead)
{
    guarded mem;
    std::mt19937 rng(19);
    for (int round = 0; round < 40; ++round) {
        for (std::size_t i = 0; i < mem.size(); ++i) {
            auto r = rng() % 1000;
            mem.page()[i] = r < 2 ? '*' : r < 4 ? '/' : static_cast<unsigned char>('0' + rng() % 64);
        }
        for (int k = 0; k < 3; ++k) {
            std::size_t at = rng() % (mem.size() - 1);
            mem.page()[at] = '*';
            mem.page()[at + 1] = '/';
        }
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{64}, std::size_t{65},
                              std::size_t{66}, std::size_t{129}, 100 + rng() % 100, std::size_t{1000}, mem.size()}) {
            const char *b = reinterpret_cast<const char *>(mem.last(n));
            const char *e = b + n;
            for (std::size_t from = 0; from <= n; from += 1 + rng() % 40) {
                const char *want = findpairplain(b + from, e, '*', '/');
                for (const char *q = b + from; q + 1 < e && q < want; ++q)
                    ASSERT_FALSE(q[0] == '*' && q[1] == '/') << "plain missed a pair, " << n << " bytes";
                ASSERT_TRUE(want == e || (want[0] == '*' && want[1] == '/')) << "plain, " << n << " bytes";
#ifdef KITBAG_HAVE_SSE2
                ASSERT_EQ(findpairsse2(b + from, e, '*', '/'), want) << "vector, " << n << " bytes from " << from;
#endif
#ifdef KITBAG_HAVE_AVX2
                if (hasavx2()) {
                    ASSERT_EQ(findpairavx2(b + from, e, '*', '/'), want) << "AVX2, " << n << " bytes from " << from;
                }
#endif
                ASSERT_EQ(findpair(b + from, e, '*', '/'), want) << "findpair, " << n << " bytes from " << from;
            }
        }
    }
}

}  // namespace
