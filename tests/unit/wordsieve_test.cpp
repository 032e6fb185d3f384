// The sieve over word ends: every form this machine can run (the plain one, and the AVX-512 one
// where the processor has it) against a word-by-word model of what it marks, over random texts
// at every alignment and length, ending where their allocation ends (so that a scan that reads
// past the end shows under the sanitizers), and on a text whose marks are known.
#include "wordsieve.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using sifter = void (*)(const scan7::endsieve &, const unsigned char *, std::size_t, const uint64_t *, bool,
                        uint64_t *);

// The forms of the sieve that this build has and this processor runs.
std::vector<std::pair<const char *, sifter>> siftforms()
{
    std::vector<std::pair<const char *, sifter>> f{{"plain", scan7::plain::sift}};
#ifdef KITBAG_HAVE_AVX2
    if (scan7::hasvbmi())
        f.push_back({"avx512", scan7::avx512::sift});
#endif
    return f;
}

// A set of words and the sieve of it.
struct wordset {
    std::vector<std::string> words;
    scan7::endsieve sieve;

    void add(const std::string &w)
    {
        words.push_back(w);
        sieve.add(reinterpret_cast<const unsigned char *>(w.data()), w.size());
    }
};

// The parts of the word from start to end of the text b, as the sieve defines them: a part the
// word does not have is the byte there (after the word, or before it), or 0 before the text.
std::vector<int> partsof(const unsigned char *b, std::size_t start, std::size_t end)
{
    auto at = [&](std::ptrdiff_t i) { return i < 0 ? 0 : b[i] & 31; };
    auto s = static_cast<std::ptrdiff_t>(start), e = static_cast<std::ptrdiff_t>(end);
    std::vector<int> p(scan7::endsieve::PARTS);
    p[scan7::endsieve::FIRST] = at(s);
    p[scan7::endsieve::SECOND] = at(s + 1);
    p[scan7::endsieve::LAST] = at(e - 1);
    p[scan7::endsieve::BEFORELAST] = at(e - 2);
    p[scan7::endsieve::THIRDLAST] = at(e - 3);
    p[scan7::endsieve::LENGTH] = static_cast<int>(end - start);
    return p;
}

// The marks straight from the definition: each word that begins in the stretch and that white
// space ends there is marked when it is no longer than the longest word of the set and, among
// the words of the set of some length modulo 8, each of its keys is the key of one of them (a
// part that word does not have matching any).
std::vector<uint64_t> siftmodel(const wordset &set, const unsigned char *b, std::size_t len, bool white)
{
    using sieve = scan7::endsieve;
    std::vector<uint64_t> marks(scan7::maskcount(len));
    std::size_t longest = 0;
    for (const std::string &w : set.words)
        longest = std::max(longest, w.size());
    auto has = [](const std::string &w, int part) {
        return w.size() >= (part == sieve::THIRDLAST                                ? 3u
                            : part == sieve::SECOND || part == sieve::BEFORELAST ? 2u
                                                                                   : 1u);
    };
    // For each group and key, the pairs of classes (the second's two bits) of its words, -1
    // for a part a word does not have.
    constexpr std::size_t KEYS = std::size(sieve::keys);
    std::set<std::pair<int, int>> pairs[8][KEYS];
    std::set<std::size_t> lengths[8];
    for (const std::string &w : set.words) {
        std::vector<int> q = partsof(reinterpret_cast<const unsigned char *>(w.data()), 0, w.size());
        lengths[w.size() % 8].insert(w.size());
        for (std::size_t k = 0; k < KEYS; ++k) {
            const sieve::pairkey &key = sieve::keys[k];
            int x = has(w, key.a) ? q[key.a] : -1, y = has(w, key.b) ? q[key.b] >> key.shift & 3 : -1;
            pairs[w.size() % 8][k].insert({x, y});
        }
    }
    auto keymatch = [&](std::size_t group, std::size_t k, const std::vector<int> &p) {
        const sieve::pairkey &key = sieve::keys[k];
        int x = p[key.a], y = p[key.b] >> key.shift & 3;
        for (std::pair<int, int> xy : {std::pair{x, y}, {-1, y}, {x, -1}, {-1, -1}})
            if (pairs[group][k].count(xy))
                return true;
        return false;
    };
    std::size_t start = 0;
    bool inword = !white, carried = !white;
    for (std::size_t i = 0; i < len; ++i) {
        bool w = iswhite(b[i] & 0x7F);
        if (!w && !inword) {
            start = i;
            carried = false;
        }
        if (w && inword && !carried && i - start <= longest) {
            std::vector<int> p = partsof(b, start, i);
            bool some = false;
            for (std::size_t group = 0; group < 8; ++group) {
                bool all = lengths[group].count(i - start) > 0;
                for (std::size_t k = 0; k < KEYS; ++k)
                    all = all && keymatch(group, k, p);
                some = some || all;
            }
            if (some)
                marks[i / 64] |= uint64_t{1} << (i % 64);
        }
        if (w)
            carried = false;
        inword = !w;
    }
    return marks;
}

std::vector<uint64_t> sift(sifter f, const wordset &set, const unsigned char *b, std::size_t len, bool white)
{
    std::vector<uint64_t> masks(scan7::maskcount(len)), marks(scan7::maskcount(len), ~uint64_t{0});
    scan7::counts n;
    bool w = white;
    scan7::plain::classify(b, len, masks.data(), n, w);
    f(set.sieve, b, len, masks.data(), white, marks.data());
    return marks;
}

// A random word of 1 to most bytes, mostly letters, never white space.
std::string randomword(std::size_t most, std::mt19937 &rng)
{
    std::size_t n = 1 + (rng() % 3 ? rng() % std::min<std::size_t>(most, 12) : rng() % most);
    std::string w;
    while (w.size() < n) {
        unsigned char c = rng() % 4 ? static_cast<unsigned char>('a' + rng() % 26) : static_cast<unsigned char>(rng());
        if (!iswhite(c & 0x7F))
            w += static_cast<char>(c);
    }
    return w;
}

// A random text: words of the set (in either case, or with the eighth bit set), other words,
// and white space of every kind between them, also with the eighth bit set.
std::vector<unsigned char> randomtext(std::size_t n, const wordset &set, std::mt19937 &rng)
{
    static const char whites[] = " \t\n\v\f\r";
    std::vector<unsigned char> t;
    while (t.size() < n) {
        std::string w = rng() % 2 && !set.words.empty() ? set.words[rng() % set.words.size()] : randomword(70, rng);
        for (char &c : w) {
            if (rng() % 8 == 0)
                c = static_cast<char>(upper(static_cast<unsigned char>(c)));
            if (rng() % 16 == 0)
                c = static_cast<char>(c | 0x80);
        }
        t.insert(t.end(), w.begin(), w.end());
        for (std::size_t k = 1 + rng() % 2 * (rng() % 3); k > 0; --k)
            t.push_back(static_cast<unsigned char>(whites[rng() % 6] | (rng() % 8 == 0 ? 0x80 : 0)));
    }
    t.resize(n);
    return t;
}

wordset randomset(std::mt19937 &rng)
{
    wordset set;
    std::size_t most = rng() % 4 ? 16 : scan7::endsieve::LONGEST;
    for (std::size_t k = 1 + rng() % 40; k > 0; --k)
        set.add(randomword(most, rng));
    return set;
}

// Every form of the sieve against the model, over random texts of every length from 0 to 300
// at every alignment, after white space and within a word, the stretch ending where its
// allocation ends.
TEST(Wordsieve, AgainstTheModel)
{
    std::mt19937 rng(23);
    for (std::size_t len = 0; len <= 300; ++len)
        for (std::size_t align = 0; align < 64; align += 1 + len % 5) {
            wordset set = randomset(rng);
            std::vector<unsigned char> text = randomtext(align + len, set, rng);
            const unsigned char *b = text.data() + align;
            for (bool white : {true, false}) {
                std::vector<uint64_t> want = siftmodel(set, b, len, white);
                for (auto [name, f] : siftforms())
                    ASSERT_EQ(sift(f, set, b, len, white), want)
                        << name << ", length " << len << ", alignment " << align << (white ? ", after white" : "");
            }
        }
}

// Long stretches of long words: the start of a word up to the longest that the sieve takes
// found across blocks, and longer words never marked.
TEST(Wordsieve, OverLongWords)
{
    std::mt19937 rng(29);
    for (int round = 0; round < 50; ++round) {
        wordset set;
        for (std::size_t k = 1 + rng() % 5; k > 0; --k)
            set.add(randomword(scan7::endsieve::LONGEST, rng));
        set.add(std::string(scan7::endsieve::LONGEST - rng() % 3, 'x'));
        std::vector<unsigned char> text = randomtext(4000, set, rng);
        for (std::size_t i = 0; i < 600; i += 1 + rng() % 130)  // runs of x of every length around the longest
            text.insert(text.begin() + static_cast<std::ptrdiff_t>(i), 55 + rng() % 12, 'x');
        std::vector<uint64_t> want = siftmodel(set, text.data(), text.size(), true);
        for (auto [name, f] : siftforms())
            EXPECT_EQ(sift(f, set, text.data(), text.size(), true), want) << name << ", round " << round;
    }
}

// What the sieve is for: every word of the set that a text holds between white space is
// marked, whatever its case and eighth bits; the other words mostly not.
TEST(Wordsieve, MarksEveryWordOfTheSet)
{
    wordset set;
    for (const char *w : {"a", "ox", "cat", "quartz", "jaiflieeeclie", "xylophonically"})
        set.add(w);
    const std::string text = " a ox\tCAT\nQuartz\v\xEA\x61iflieeeclie\fxylophonically\r\xA0oxen cats Quartzy a.\n";
    auto b = reinterpret_cast<const unsigned char *>(text.data());
    std::vector<uint64_t> want(scan7::maskcount(text.size()));
    for (std::size_t end : {2, 5, 9, 16, 30, 45})
        want[end / 64] |= uint64_t{1} << (end % 64);
    for (auto [name, f] : siftforms())
        EXPECT_EQ(sift(f, set, b, text.size(), true), want) << name;
}

}  // namespace
