// The list of line ends: every form against a search byte by byte, on random stretches of every
// length that end where the readable memory ends, with line feeds from none to every byte.
#include "lineends.h"

#include <gtest/gtest.h>
#include <random>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<uint32_t> reference(const char *p, std::size_t n)
{
    std::vector<uint32_t> v;
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] == '\n')
            v.push_back(static_cast<uint32_t>(i));
    return v;
}

using former = std::size_t (*)(const char *, std::size_t, uint32_t *);

struct form {
    const char *name;
    former list;
};

std::vector<form> forms()
{
    std::vector<form> f{{"list", lineends::list}, {"plain", lineends::listplain}};
#ifdef KITBAG_HAVE_AVX2
    if (hasavx2())
        f.push_back({"avx2", lineends::listavx2});
#endif
    return f;
}

// Two pages, the second unreadable, so that a stretch placed at the end of the first shows any
// read past its end as a crash.
class guarded {
public:
    guarded()
    {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        size_ = ((lineends::STRETCH + page_ - 1) / page_) * page_;
        void *p = mmap(nullptr, size_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED);
        base_ = static_cast<char *>(p);
        mprotect(base_ + size_, page_, PROT_NONE);
    }
    ~guarded() { munmap(base_, size_ + page_); }
    char *last(std::size_t n) { return base_ + size_ - n; }

private:
    char *base_;
    std::size_t page_, size_;
};

void expectlist(const char *p, std::size_t n, const char *what)
{
    std::vector<uint32_t> want = reference(p, n);
    for (const form &f : forms()) {
        std::vector<uint32_t> got(lineends::ROOM, 0xFFFFFFFF);
        std::size_t count = f.list(p, n, got.data());
        got.resize(count);
        ASSERT_EQ(got, want) << f.name << ", " << what << ", length " << n;
    }
}

TEST(LineEnds, RandomStretchesOfEveryLengthAndDensity)
{
    guarded g;
    std::mt19937 rng(15);
    // How often a byte is a line feed: never, as in prose, in runs of short lines, always.
    const unsigned dens[] = {0, 62, 8, 2, 1};
    for (unsigned every : dens) {
        for (std::size_t n = 0; n <= 300; ++n) {
            char *p = g.last(n);
            for (std::size_t i = 0; i < n; ++i) {
                auto c = static_cast<char>(rng() & 0xFF);
                if (c == '\n' || (every != 0 && rng() % every == 0))
                    c = '\n';
                p[i] = c;
            }
            expectlist(p, n, "random");
        }
    }
}

TEST(LineEnds, WholeStretchesAtEveryAlignment)
{
    guarded g;
    std::mt19937 rng(64);
    for (std::size_t n : {lineends::STRETCH, lineends::STRETCH - 1, std::size_t{4033}}) {
        for (unsigned every : {1u, 3u, 61u, 64u}) {
            char *p = g.last(n);
            for (std::size_t i = 0; i < n; ++i)
                p[i] = rng() % every == 0 ? '\n' : static_cast<char>(rng() & 0xFF);
            expectlist(p, n, "whole");
        }
    }
    // A line feed at each end of every 64 bytes and nowhere else, then none at all.
    char *p = g.last(lineends::STRETCH);
    for (std::size_t i = 0; i < lineends::STRETCH; ++i)
        p[i] = i % 64 == 0 || i % 64 == 63 ? '\n' : 'x';
    expectlist(p, lineends::STRETCH, "edges");
    for (std::size_t i = 0; i < lineends::STRETCH; ++i)
        p[i] = static_cast<char>(0x8A);
    expectlist(p, lineends::STRETCH, "none");
}

// The first line longer than longest, line end by line end.
std::size_t firstlongerref(const char *b, std::size_t at, std::size_t n, std::size_t &start, std::size_t longest)
{
    for (std::size_t i = at; i < n; ++i) {
        if (b[i] != '\n')
            continue;
        if (i - start > longest)
            return i;
        start = i + 1;
    }
    return n;
}

using finder = std::size_t (*)(const char *, std::size_t, std::size_t, std::size_t &, std::size_t);

TEST(LineEnds, FirstLongerLineFromAnyPlace)
{
    std::vector<std::pair<const char *, finder>> finders{{"firstlonger", lineends::firstlonger},
                                                         {"plain", lineends::firstlongerplain}};
#ifdef KITBAG_HAVE_AVX2
    if (hasavx2())
        finders.push_back({"avx2", lineends::firstlongeravx2});
#endif
    guarded g;
    std::mt19937 rng(62);
    for (int round = 0; round < 3000; ++round) {
        std::size_t n = rng() % 1200;
        char *b = g.last(n);
        // Lines around the length looked for, now and then a run of short ones.
        std::size_t typical = lineends::LONG + rng() % 40;
        for (std::size_t i = 0; i < n; ++i)
            b[i] = rng() % typical == 0 || rng() % 97 == 0 ? '\n' : static_cast<char>(rng() & 0xFF);
        std::size_t at = n == 0 ? 0 : rng() % (n + 1);
        std::size_t start = at - std::min<std::size_t>(at, rng() % 100);
        std::size_t longest = lineends::LONG + rng() % 60;
        std::size_t wantstart = start;
        std::size_t want = firstlongerref(b, at, n, wantstart, longest);
        for (auto &[name, find] : finders) {
            std::size_t gotstart = start;
            ASSERT_EQ(find(b, at, n, gotstart, longest), want) << name << " round " << round;
            ASSERT_EQ(gotstart, wantstart) << name << " round " << round;
        }
    }
}

}  // namespace
