// The block scans for a few bytes: the plain and the vector masks against a byte-by-byte model,
// and the seeker against a search from each place, over random blocks that hold every byte
// value, at every alignment and length, ending where their allocation ends (so that a scan that
// reads past the end shows under the sanitizers).
#include "bytescan.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr byteset QUOTES("\"'");
constexpr byteset CSOURCE("/\"'\\");
constexpr byteset STAR("*");
constexpr byteset HIGH("\x80\xFF\x7F");

// Random bytes, a third of them drawn from the bytes the sets and pairs here hold, so that runs
// and neighbours of them occur; the first 256 are every byte value once.
std::vector<unsigned char> randomblock(std::size_t n, std::mt19937 &rng)
{
    static const char special[] = "/*\"'\\\n\x80\xFF\x7F";
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i < 256)
            v[i] = static_cast<unsigned char>(i);
        else if (rng() % 3 == 0)
            v[i] = static_cast<unsigned char>(special[rng() % (sizeof special - 1)]);
        else
            v[i] = static_cast<unsigned char>(rng());
    }
    std::shuffle(v.begin(), v.end(), rng);
    return v;
}

template <byteset S>
uint64_t modelbytes(const unsigned char *b, std::size_t len)
{
    uint64_t m = 0;
    for (std::size_t i = 0; i < len && i < 64; ++i)
        for (int k = 0; k < S.count; ++k)
            if (b[i] == S.bytes[k])
                m |= uint64_t{1} << i;
    return m;
}

template <char A, char B>
uint64_t modelpairs(const unsigned char *b, std::size_t len)
{
    uint64_t m = 0;
    for (std::size_t i = 0; i + 1 < len && i < 64; ++i)
        if (b[i] == static_cast<unsigned char>(A) && b[i + 1] == static_cast<unsigned char>(B))
            m |= uint64_t{1} << i;
    return m;
}

// Both forms of the byte mask of S against the model, for every length up to 64 at every
// alignment within 16 bytes. In every other round the bytes after the stretch are bytes of S,
// so that a mask that reads past its end shows without the sanitizers too.
template <byteset S>
void checkbytes(const char *name)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round)
        for (std::size_t len = 0; len <= 64; ++len)
            for (std::size_t align = 0; align < 16; ++align) {
                std::vector<unsigned char> block = randomblock(align + len, rng);
                if (round % 2)
                    block.resize(block.size() + 64, S.bytes[0]);
                const unsigned char *b = block.data() + align;
                uint64_t want = modelbytes<S>(b, len);
                ASSERT_EQ(bytescan::plain::bytes<S>(b, len), want) << name << ", length " << len << " at " << align;
#ifdef KITBAG_HAVE_SSE2
                ASSERT_EQ(bytescan::sse2::bytes<S>(b, len), want) << name << ", length " << len << " at " << align;
#endif
            }
}

TEST(Bytescan, ByteMasksOfEverySizeOfSet)
{
    checkbytes<STAR>("one byte");
    checkbytes<QUOTES>("two bytes");
    checkbytes<HIGH>("three bytes with the eighth bit");
    checkbytes<CSOURCE>("four bytes");
}

// Both forms of the pair masks against the model, for every length up to 66 (a full mask needs
// 65 bytes) at every alignment within 16 bytes, for pairs of two bytes and of one byte twice. In
// every other round the stretch ends in A and the bytes after it are B, so that a mask that
// reads past its end shows without the sanitizers too.
template <char A, char B>
void checkpairs(const char *name)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round)
        for (std::size_t len = 0; len <= 66; ++len)
            for (std::size_t align = 0; align < 16; ++align) {
                std::vector<unsigned char> block = randomblock(align + len, rng);
                if (round % 2) {
                    if (len > 0)
                        block.back() = static_cast<unsigned char>(A);
                    block.resize(block.size() + 64, static_cast<unsigned char>(B));
                }
                const unsigned char *b = block.data() + align;
                uint64_t want = modelpairs<A, B>(b, len);
                ASSERT_EQ((bytescan::plain::pairs<A, B>(b, len)), want) << name << ", length " << len << " at " << align;
#ifdef KITBAG_HAVE_SSE2
                ASSERT_EQ((bytescan::sse2::pairs<A, B>(b, len)), want) << name << ", length " << len << " at " << align;
#endif
            }
}

TEST(Bytescan, PairMasks)
{
    checkpairs<'*', '/'>("star slash");
    checkpairs<'\n', '/'>("line end slash");
    checkpairs<'/', '/'>("slash slash");
    checkpairs<'\xFF', '\0'>("high byte and NUL");
}

// A seeker asked about places front to back, with steps of every size, and now and then about
// an earlier place, against a search from that place.
template <class T, class Found>
void checkseeker(const char *name, Found found)
{
    std::mt19937 rng(13);
    for (std::size_t len : {0, 1, 2, 63, 64, 65, 66, 127, 128, 129, 300, 1000, 4099})
        for (int round = 0; round < 30; ++round) {
            std::vector<unsigned char> block = randomblock(len, rng);
            const char *b = reinterpret_cast<const char *>(block.data());
            const char *e = b + len;
            bytescan::seeker<T> seek;
            seek.start(b, e);
            for (std::size_t i = 0; i <= len;) {
                std::size_t want = i;
                while (want < len && !found(block, want))
                    ++want;
                ASSERT_EQ(seek.next(b + i) - b, static_cast<std::ptrdiff_t>(want))
                    << name << ": block of " << len << ", asked at " << i;
                if (rng() % 8 == 0 && i > 0)
                    i -= std::min<std::size_t>(i, rng() % 100);
                else
                    i += rng() % (rng() % 2 ? 3 : 90) + 1;
            }
        }
}

TEST(Bytescan, SeekerFindsEveryPlaceInOrder)
{
    checkseeker<bytescan::byteof<CSOURCE>>("bytes", [](const std::vector<unsigned char> &v, std::size_t i) {
        return v[i] == '/' || v[i] == '"' || v[i] == '\'' || v[i] == '\\';
    });
    checkseeker<bytescan::pairof<'*', '/'>>("pairs", [](const std::vector<unsigned char> &v, std::size_t i) {
        return i + 1 < v.size() && v[i] == '*' && v[i + 1] == '/';
    });
}

// A new block forgets what the seeker found in the last one.
TEST(Bytescan, SeekerStartsAfresh)
{
    const std::string one = "ab/cd", two = "abcd/";
    bytescan::seeker<bytescan::byteof<byteset("/")>> seek;
    seek.start(one.data(), one.data() + one.size());
    EXPECT_EQ(seek.next(one.data()) - one.data(), 2);
    seek.start(two.data(), two.data() + two.size());
    EXPECT_EQ(seek.next(two.data()) - two.data(), 4);
    EXPECT_EQ(seek.next(two.data() + 5) - two.data(), 5);
}

}  // namespace
