// The classification and the letter masks of the 7-bit reading: every form this machine can run
// (the plain loop, and the SSE2, AVX2 and AVX-512 forms where the processor has them) against a
// byte-by-byte model of the classes, over random blocks that hold every byte value, at every
// alignment and length, ending where their allocation ends (so that a scan that reads past the
// end shows under the sanitizers).
#include "scan7.h"

#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using classifier = void (*)(const unsigned char *, std::size_t, uint64_t *, scan7::counts &, bool &);

struct form {
    const char *name;
    classifier classify;
};

// The forms of the classification that this build has and this processor runs.
std::vector<form> forms()
{
    std::vector<form> f{{"plain", scan7::plain::classify}};
#ifdef KITBAG_HAVE_SSE2
    f.push_back({"sse2", scan7::sse2::classify});
#endif
#ifdef KITBAG_HAVE_AVX2
    if (hasavx2())
        f.push_back({"avx2", scan7::avx2::classify});
    if (scan7::hasvbmi())
        f.push_back({"avx512", scan7::avx512::classify});
#endif
    return f;
}

// What a classification gives: the masks, the counts and the white-space state after it.
struct result {
    std::vector<uint64_t> masks;
    scan7::counts n;
    bool white;
};

// The classes straight from their definition, one byte at a time.
result model(const unsigned char *b, std::size_t len, bool white)
{
    result r{std::vector<uint64_t>(scan7::maskcount(len)), {}, white};
    for (std::size_t i = 0; i < len; ++i) {
        int c = b[i] & 0x7F;
        bool w = iswhite(c);
        r.n.white += w;
        r.n.sentence += c == '.' || c == '!' || c == '?';
        r.n.lines += c == '\n';
        int l = c | 0x20;
        r.n.vowels += isletter(c) && (l == 'a' || l == 'e' || l == 'i' || l == 'o' || l == 'u' || l == 'y');
        r.n.runs += !w && r.white;
        r.n.nuls += c == 0;
        r.white = w;
        if (w)
            r.masks[i / 64] |= uint64_t{1} << (i % 64);
    }
    return r;
}

result run(const form &f, const unsigned char *b, std::size_t len, bool white)
{
    result r{std::vector<uint64_t>(scan7::maskcount(len)), {}, white};
    f.classify(b, len, r.masks.data(), r.n, r.white);
    return r;
}

std::string show(const result &r)
{
    std::ostringstream s;
    s << r.n.white << " " << r.n.sentence << " " << r.n.lines << " " << r.n.vowels << " " << r.n.runs << " "
      << r.n.nuls
      << (r.white ? " white" : " not white") << ", masks";
    for (uint64_t m : r.masks)
        s << " " << std::hex << m;
    return s.str();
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

// Every length from 0 to 300 at every alignment within 64 bytes, the stretch ending at the end
// of its allocation, after white space and after other bytes.
TEST(Scan7, ShortStretchesAtEveryAlignment)
{
    std::mt19937 rng(7);
    for (std::size_t len = 0; len <= 300; ++len)
        for (std::size_t align = 0; align < 64; ++align) {
            std::vector<unsigned char> block = randomblock(align + len, rng);
            const unsigned char *b = block.data() + align;
            for (bool white : {true, false}) {
                std::string want = show(model(b, len, white));
                for (const form &f : forms())
                    ASSERT_EQ(show(run(f, b, len, white)), want)
                        << f.name << ", length " << len << ", alignment " << align << (white ? ", after white" : "");
            }
        }
}

// Stretches long enough that the counters are added up along the way: lengths around their
// bounds (the plain form's 16-bit fields over 65535 bytes, the SSE2 form's byte counters over
// 63 blocks of 64 bytes, the AVX2 form's over 127, the AVX-512 form's over 255), all of one
// class too, where a counter would overflow first, and runs of white space and words of every
// length.
TEST(Scan7, LongStretchesAcrossTheCounterBounds)
{
    std::mt19937 rng(11);
    for (std::size_t len : {4031, 4032, 4033, 8127, 8128, 8129, 16319, 16320, 16321, 16384, 65534, 65535, 65536, 65537,
                            200003}) {
        for (int fill : {-1, -2, int{' '}, '.' | 0x80, int{'\n'}, int{'Y'}, 0x80}) {
            std::vector<unsigned char> block(len, static_cast<unsigned char>(fill));
            if (fill == -1)
                block = randomblock(len, rng);
            if (fill == -2)  // words of 1 to 70 letters between white space
                for (std::size_t i = 0, word = 1; i < len; i += ++word % 71 + 1)
                    block[i] = ' ';
            std::string want = show(model(block.data(), len, true));
            for (const form &f : forms())
                EXPECT_EQ(show(run(f, block.data(), len, true)), want) << f.name << ", length " << len << ", fill " << fill;
        }
    }
}

// A text classified in two stretches gives the counts of the whole, the white-space state
// carrying a run across the cut, and the counts add to what was there.
TEST(Scan7, StretchesAddUp)
{
    const std::string text = "Was it a cat? I saw.\n";
    auto b = reinterpret_cast<const unsigned char *>(text.data());
    for (const form &f : forms())
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            result r{std::vector<uint64_t>(2), {}, true};
            f.classify(b, cut, r.masks.data(), r.n, r.white);
            f.classify(b + cut, text.size() - cut, r.masks.data(), r.n, r.white);
            f.classify(b, text.size(), r.masks.data(), r.n, r.white);
            EXPECT_EQ(r.n, (scan7::counts{12, 4, 2, 12, 12, 0})) << f.name << ", cut at " << cut;
            EXPECT_TRUE(r.white) << f.name;
        }
}

using letterer = void (*)(const unsigned char *, std::size_t, uint64_t *);

// The forms of the letter masks that this build has.
std::vector<std::pair<const char *, letterer>> letterforms()
{
    std::vector<std::pair<const char *, letterer>> f{{"plain", scan7::plain::letters}};
#ifdef KITBAG_HAVE_SSE2
    f.push_back({"sse2", scan7::sse2::letters});
#endif
    return f;
}

// The letter masks of every length from 0 to 300 at every alignment within 64 bytes; a block of
// 256 bytes or more holds every byte value, those either side of each letter range among them.
TEST(Scan7, LetterMasksAtEveryLengthAndAlignment)
{
    std::mt19937 rng(17);
    for (std::size_t len = 0; len <= 300; ++len)
        for (std::size_t align = 0; align < 64; ++align) {
            std::vector<unsigned char> block = randomblock(align + len, rng);
            const unsigned char *b = block.data() + align;
            std::vector<uint64_t> want(scan7::maskcount(len));
            for (std::size_t i = 0; i < len; ++i)
                if (isletter(b[i] & 0x7F))
                    want[i / 64] |= uint64_t{1} << (i % 64);
            for (auto [name, letters] : letterforms()) {
                std::vector<uint64_t> got(scan7::maskcount(len));
                letters(b, len, got.data());
                ASSERT_EQ(got, want) << name << ", length " << len << ", alignment " << align;
            }
        }
}

}  // namespace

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
TEST(Scan7, SieveAgainstTheModel)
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
TEST(Scan7, SieveOverLongWords)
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
TEST(Scan7, SieveMarksEveryWordOfTheSet)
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
