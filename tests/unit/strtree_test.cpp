// The string tree in both variants: the printed order, equal strings, sorted input, and foldcmp.
#include "strtree.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const treemessages nomem{"test: out of memory in tree", "test: out of memory in strsave"};

// A set of either variant, with the test's messages.
struct counting : strtree<countingtree> {
    counting() : strtree<countingtree>(nomem) {}
};
struct folding : strtree<foldingtree> {
    folding() : strtree<foldingtree>(nomem) {}
};

// Prints a tree through a textout on an unnamed file in memory and returns the bytes.
template <class V>
std::string printed(strtree<V> &t)
{
    int fd = memfd_create("kitbag-tree", 0);
    EXPECT_GE(fd, 0);
    {
        textout out(dup(fd));
        t.walkprint(out);
        out.close();
    }
    std::string s;
    char buf[65536];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        s.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return s;
}

TEST(Strtree, EmptyTreePrintsNothing)
{
    counting t;
    EXPECT_EQ(printed(t), "");
}

TEST(Strtree, CountingOrdersByByteAndCounts)
{
    counting t;
    for (const char *w : {"The", "the", "The", "9lives", "\xE9t\xE9"})
        t.tree(w);
    EXPECT_EQ(printed(t), "   1 9lives\n   2 The\n   1 the\n   1 \xE9t\xE9\n");
}

TEST(Strtree, FoldingKeepsTheFirstSpelling)
{
    folding t;
    for (const char *l : {"pear", "Apple", "apple", "PEAR", "banana", "", "", "a_b", "aZ"})
        t.tree(l);
    EXPECT_EQ(printed(t), "\nApple\naZ\na_b\nbanana\npear\n");
}

TEST(Strtree, FoldcmpOrders)
{
    EXPECT_LT(foldcmp("abc", "ABCD"), 0);
    EXPECT_GT(foldcmp("ABCD", "abc"), 0);
    EXPECT_EQ(foldcmp("abcd", "ABC"), 'D');
    EXPECT_LT(foldcmp("aB", "a_b"), 0);
    EXPECT_LT(foldcmp("", "x"), 0);
    EXPECT_EQ(foldcmp("MiXed", "mixED"), 0);
    EXPECT_LT(foldcmp("\x80", "a"), 0);  // bytes 128 to 255 order before 7-bit characters
}

TEST(Strtree, FoldcmpIsConsistentWithHighBytesAfterAPrefix)
{
    // "ab" against "ab\x80": the longer string goes on with a negative byte, so it orders
    // first, from both sides.
    EXPECT_GT(foldcmp("ab", "ab\x80"), 0);
    EXPECT_LT(foldcmp("ab\x80", "ab"), 0);
    folding one, two;
    for (const char *l : {"ab", "ab\x80", "abc"})
        one.tree(l);
    for (const char *l : {"abc", "ab\x80", "ab"})
        two.tree(l);
    EXPECT_EQ(printed(one), "ab\x80\nab\nabc\n");
    EXPECT_EQ(printed(two), printed(one));
}

TEST(Strtree, SortedInputPrintsAsShuffledInputDoes)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 200000; ++i) {
        char b[16];
        std::snprintf(b, sizeof b, "%08d", i);
        lines.push_back(b);
    }
    folding sorted, shuffled;
    for (const auto &l : lines)
        sorted.tree(l);
    auto mixed = lines;
    std::shuffle(mixed.begin(), mixed.end(), std::mt19937(7));
    for (const auto &l : mixed)
        shuffled.tree(l);
    EXPECT_EQ(sorted.size(), 200000u);
    EXPECT_EQ(printed(sorted), printed(shuffled));
}

// foldcmp as the tree defines it, one character at a time, with the end of a string ordering
// after the bytes 128 to 255 and before every other byte.
int slowfoldcmp(const std::string &s, const std::string &t)
{
    auto up = [](char c) { return static_cast<int>(static_cast<signed char>(c >= 'a' && c <= 'z' ? c - 32 : c)); };
    for (std::size_t i = 0;; ++i) {
        bool send = i == s.size(), tend = i == t.size();
        if (send && tend)
            return 0;
        if (send)
            return up(t[i]) < 0 ? 1 : -1;
        if (tend)
            return up(s[i]) < 0 ? -1 : (up(s[i]) > 0 ? up(s[i]) : 1);
        if (up(s[i]) != up(t[i]))
            return up(s[i]) - up(t[i]);
    }
}

// Strings over a few awkward characters (both cases of letters, NUL, the characters between
// the cases, bytes 128 to 255), of lengths around the eight-byte steps.
std::vector<std::string> awkward(int count, unsigned seed)
{
    const char alphabet[] = {'a', 'A', 'z', 'Z', '_', '[', '\0', ' ', '\x80', '\xFF', '\xE9', '0'};
    std::mt19937 rng(seed);
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i) {
        std::string s(rng() % 20, 'a');
        for (char &c : s)
            c = rng() % 3 ? 'a' : alphabet[rng() % sizeof alphabet];  // mostly equal beginnings
        v.push_back(s);
    }
    return v;
}

TEST(Strtree, FoldcmpMatchesTheCharacterByCharacterDefinition)
{
    auto v = awkward(600, 3);
    for (const auto &s : v)
        for (const auto &t : v) {
            int want = slowfoldcmp(s, t), got = foldcmp(s, t);
            ASSERT_EQ(got, want) << testing::PrintToString(s) << " against " << testing::PrintToString(t);
        }
}

TEST(Strtree, KeysNeverContradictTheOrder)
{
    auto v = awkward(600, 5);
    for (const auto &s : v)
        for (const auto &t : v) {
            std::string pair = testing::PrintToString(s) + " against " + testing::PrintToString(t);
            if (foldingtree::key(s) < foldingtree::key(t)) {
                ASSERT_LT(foldcmp(s, t), 0) << pair;
            }
            if (countingtree::key(s) < countingtree::key(t)) {
                ASSERT_LT(countingtree::compare(s, t), 0) << pair;
            }
            if (foldingtree::same(s, t)) {
                ASSERT_EQ(foldingtree::hashof(s), foldingtree::hashof(t)) << pair;
            }
        }
}

TEST(Strtree, FoldedEqualityAsTheComparisonHasIt)
{
    // Bytes that differ only in the 0x20 bit are the same letter in its two cases, or two
    // different characters: @ and `, [ and {, ^ and ~, and bytes from 128 on. Each pair at
    // every position of strings of 1 to 20 characters, and the awkward strings against each
    // other.
    const std::pair<char, char> pairs[] = {{'a', 'A'}, {'z', 'Z'}, {'q', 'Q'}, {'@', '`'}, {'[', '{'},
                                           {'^', '~'}, {']', '}'}, {'\xC1', '\xE1'}, {'\xDA', '\xFA'}, {'\0', ' '}};
    for (const auto &[x, y] : pairs) {
        for (std::size_t n = 1; n <= 20; ++n) {
            for (std::size_t at = 0; at < n; ++at) {
                std::string s(n, 'k'), t(n, 'K');
                s[at] = x;
                t[at] = y;
                ASSERT_EQ(foldingtree::same(s, t), slowfoldcmp(s, t) == 0) << testing::PrintToString(s) << " against "
                                                                           << testing::PrintToString(t);
            }
        }
    }
    auto v = awkward(400, 17);
    for (const auto &s : v)
        for (const auto &t : v)
            ASSERT_EQ(foldingtree::same(s, t), slowfoldcmp(s, t) == 0) << testing::PrintToString(s) << " against "
                                                                       << testing::PrintToString(t);
}

TEST(Strtree, PrintsTheOrderOfTheDefinition)
{
    // Any insertion order prints the distinct strings (first spelling kept) in foldcmp order.
    auto v = awkward(5000, 9);
    folding t;
    std::vector<std::string> first;
    for (const auto &s : v) {
        t.tree(s);
        bool seen = false;
        for (const auto &f : first)
            seen = seen || slowfoldcmp(f, s) == 0;
        if (!seen)
            first.push_back(s);
    }
    std::stable_sort(first.begin(), first.end(), [](const std::string &a, const std::string &b) {
        return slowfoldcmp(a, b) < 0;
    });
    std::string want;
    for (const auto &f : first)
        want += f + "\n";
    EXPECT_EQ(t.size(), first.size());
    EXPECT_EQ(printed(t), want);
}

TEST(Strtree, CountingPrintsByteOrderWithCounts)
{
    // Long equal beginnings, NULs and bytes 128 to 255: byte order as std::string has it, with
    // the shorter of two strings first where one begins the other.
    auto v = awkward(5000, 13);
    counting t;
    std::map<std::string, int> want;
    for (const auto &s : v) {
        t.tree(s);
        ++want[s];
    }
    std::string w;
    for (const auto &[s, n] : want) {
        char b[16];
        std::snprintf(b, sizeof b, "%4d ", n);
        w += b + s + "\n";
    }
    EXPECT_EQ(printed(t), w);
}

TEST(Strtree, AnEmptyViewIsTheEmptyString)
{
    folding t;
    t.tree(std::string_view());
    t.tree("");
    t.tree("a");
    EXPECT_EQ(printed(t), "\na\n");
}

TEST(Strtree, PrintingTwiceAndInsertingAfterPrinting)
{
    counting t;
    for (const char *w : {"b", "a", "b", "a-word-longer-than-sixteen"})
        t.tree(w);
    EXPECT_EQ(printed(t), "   1 a\n   1 a-word-longer-than-sixteen\n   2 b\n");
    EXPECT_EQ(printed(t), "   1 a\n   1 a-word-longer-than-sixteen\n   2 b\n");
    t.tree("a");
    t.tree("0");
    t.tree("a-word-longer-than-sixteen");
    EXPECT_EQ(printed(t), "   1 0\n   2 a\n   2 a-word-longer-than-sixteen\n   2 b\n");
    folding f;
    for (const char *l : {"b", "a", "B"})
        f.tree(l);
    EXPECT_EQ(printed(f), "a\nb\n");
    f.tree("0");
    f.tree("A");
    EXPECT_EQ(printed(f), "0\na\nb\n");
}

TEST(Strtree, WideCounts)
{
    counting t;
    for (int i = 0; i < 12345; ++i)
        t.tree("x");
    t.tree("y");
    EXPECT_EQ(printed(t), "12345 x\n   1 y\n");
}

}  // namespace

namespace {

// What either variant must print for the strings given in this order: the reference model.
// Counting: every distinct string in byte order (a string that begins another first), with
// its count. Folding: the first spelling of each string, in slowfoldcmp order.
std::string modelcounting(const std::vector<std::string> &in)
{
    std::map<std::string, int> counts;
    for (const auto &s : in)
        ++counts[s];
    std::string w;
    for (const auto &[s, n] : counts) {
        char b[24];
        std::snprintf(b, sizeof b, "%4d ", n);
        w += b + s + "\n";
    }
    return w;
}

std::string modelfolding(const std::vector<std::string> &in)
{
    std::vector<std::string> first;
    for (const auto &s : in)
        if (std::none_of(first.begin(), first.end(), [&s](const std::string &f) { return slowfoldcmp(f, s) == 0; }))
            first.push_back(s);
    std::sort(first.begin(), first.end(), [](const std::string &a, const std::string &b) { return slowfoldcmp(a, b) < 0; });
    std::string w;
    for (const auto &f : first)
        w += f + "\n";
    return w;
}

TEST(Strtree, EveryInsertionOrderPrintsTheModel)
{
    // Small sets whose strings sit at the edges the set cares about: the cases of one word, a
    // prefix and its extensions, the end of the short words' 8 and 16 characters, a NUL, bytes
    // from 128 on, and the characters between the cases. Each set goes in in every order.
    const std::vector<std::vector<std::string>> sets = {
        {"apple", "Apple", "APPLE", "apple", "b", "", "B"},
        {"abcdefgh", "abcdefghi", "ABCDEFGH", "abcdefg", "abcdefgh", "abcdefghijklmnop", "abcdefghijklmnopq"},
        {"abcdefghijklmnop", "abcdefghijklmnopq", "abcdefghijklmnoq", "abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQ",
         "abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz012345678"},
        {std::string("a\0b", 3), "a", std::string("a\0", 2), "a\x80", "A", std::string("a\0", 2), "ab"},
        {"a_b", "aZ", "a[", "A`", "az", "\xE9t\xE9", "a_b"},
    };
    for (const auto &set : sets) {
        std::vector<std::string> order = set;
        std::sort(order.begin(), order.end());
        do {
            counting c;
            folding f;
            for (const auto &s : order) {
                c.tree(s);
                f.tree(s);
            }
            ASSERT_EQ(printed(c), modelcounting(order)) << testing::PrintToString(order);
            ASSERT_EQ(printed(f), modelfolding(order)) << testing::PrintToString(order);
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// Random strings of a few shapes: short words of letters and digits, and longer lines that
// share beginnings of 8, 16 and 24 characters with others and differ in the case of their
// letters.
std::vector<std::string> mixed(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    const std::string stems[] = {"", "Sorting", "sortingTheLines", "SORTINGthelinesOFTHEfile", "0000000"};
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i) {
        std::string s = stems[rng() % 5];
        for (char &c : s)
            if (rng() % 4 == 0)
                c = static_cast<char>(c ^ (c >= 'A' ? 0x20 : 0));  // the other case now and then
        std::size_t n = rng() % 24;
        for (std::size_t k = 0; k < n; ++k)
            s += "aAbZz09_ ~"[rng() % 10];
        v.push_back(s);
    }
    return v;
}

// The folding model for many strings: the first spellings, found through a map on the folded
// string (the list model is too slow for this many), in slowfoldcmp order.
std::string manyfolding(const std::vector<std::string> &v)
{
    std::vector<std::string> first;
    std::map<std::string, bool> seen;
    for (const auto &s : v) {
        std::string key = s;
        for (char &ch : key)
            ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        if (seen.emplace(key, true).second)
            first.push_back(s);
    }
    std::sort(first.begin(), first.end(), [](const std::string &a, const std::string &b) { return slowfoldcmp(a, b) < 0; });
    std::string want;
    for (const auto &s : first)
        want += s + "\n";
    return want;
}

TEST(Strtree, ManyStringsInBatchesAndOneAtATimePrintTheModel)
{
    // Enough strings for the sort's runs to be distributed both through its spare room and in
    // place, given as batches of every size between single strings.
    auto v = mixed(60000, 21);
    counting c;
    folding f;
    std::mt19937 rng(5);
    for (std::size_t i = 0; i < v.size();) {
        std::size_t n = std::min<std::size_t>(rng() % 700, v.size() - i);
        if (n < 2) {
            c.tree(v[i]);
            f.tree(v[i]);
            ++i;
            continue;
        }
        std::vector<std::string_view> batch(v.begin() + static_cast<std::ptrdiff_t>(i),
                                            v.begin() + static_cast<std::ptrdiff_t>(i + n));
        c.tree(batch.data(), n);
        f.tree(batch.data(), n);
        i += n;
    }
    EXPECT_EQ(printed(c), modelcounting(v));
    EXPECT_EQ(printed(f), manyfolding(v));
}

// Lines of the kind the cross-reference chain sorts: a word, blanks and a line number, in the
// order of the text, some of the words in their other case, a few words much more common than
// the others.
std::vector<std::string> records(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::string> v;
    for (int i = 0; i < count; ++i) {
        std::string w;
        for (auto k = rng() % 8 ? rng() % 2000 : rng() % 100000; w.empty() || k; k /= 26)
            w += static_cast<char>((w.empty() && rng() % 3 == 0 ? 'A' : 'a') + k % 26);
        char num[16];
        std::snprintf(num, sizeof num, "%11d", i / 7);
        v.push_back(w);
        v.back() += num;
    }
    return v;
}

TEST(Strtree, RepeatsFewOrManyRareOrLatePrintTheModel)
{
    // The same set of strings given so that repeats are rare throughout, so that they become
    // common part of the way through (all earlier strings come again, in the other case, in
    // another order, then new ones), and so that a run in order is followed by its repeats;
    // each given one at a time and in batches, and printed, asked its size, added to and
    // printed again.
    auto rare = records(40000, 7);
    for (int i = 0; i < 400; ++i)
        rare.push_back(rare[static_cast<std::size_t>(i) * 97]);
    std::vector<std::string> late(rare.begin(), rare.begin() + 20000);
    {
        std::vector<std::string> again = late;
        std::shuffle(again.begin(), again.end(), std::mt19937(3));
        for (auto &s : again)
            for (char &c : s)
                c = static_cast<char>(c == 'w' ? 'W' : c == 'W' ? 'w' : c);
        late.insert(late.end(), again.begin(), again.end());
        late.insert(late.end(), rare.begin() + 20000, rare.end());
    }
    std::vector<std::string> ordered = mixed(3000, 8);
    std::sort(ordered.begin(), ordered.end(), [](const std::string &a, const std::string &b) { return slowfoldcmp(a, b) < 0; });
    {
        std::vector<std::string> again = ordered;
        std::shuffle(again.begin(), again.end(), std::mt19937(4));
        ordered.insert(ordered.end(), again.begin(), again.end());
        auto more = mixed(3000, 9);
        ordered.insert(ordered.end(), more.begin(), more.end());
    }
    for (const auto *v : {&rare, &late, &ordered}) {
        for (bool batches : {false, true}) {
            folding f;
            std::size_t half = v->size() / 2;
            auto give = [&](std::size_t from, std::size_t to) {
                if (!batches) {
                    for (std::size_t i = from; i < to; ++i)
                        f.tree((*v)[i]);
                    return;
                }
                std::vector<std::string_view> batch((*v).begin() + static_cast<std::ptrdiff_t>(from),
                                                    (*v).begin() + static_cast<std::ptrdiff_t>(to));
                for (std::size_t i = 0; i < batch.size(); i += 300)
                    f.tree(batch.data() + i, std::min<std::size_t>(300, batch.size() - i));
            };
            give(0, half);
            std::vector<std::string> first(v->begin(), v->begin() + static_cast<std::ptrdiff_t>(half));
            ASSERT_EQ(printed(f), manyfolding(first));
            give(half, half + half / 2);
            first.assign(v->begin(), v->begin() + static_cast<std::ptrdiff_t>(half + half / 2));
            std::string want = manyfolding(first);
            EXPECT_EQ(f.size(), static_cast<std::size_t>(std::count(want.begin(), want.end(), '\n')));
            give(half + half / 2, v->size());
            ASSERT_EQ(printed(f), manyfolding(*v)) << (v == &rare ? "rare" : v == &late ? "late" : "ordered") << batches;
        }
    }
}

TEST(Strtree, MoreStringsThanTheSortPlacesByTheirFirstBytesPrintTheModel)
{
    // Enough distinct strings for the sort to place them by the first two bytes of their keys
    // first: records whose words share beginnings and come in the order of their numbers, and
    // longer strings, given shuffled, in order and in reverse order; the counting variant's
    // strings of more than 16 characters go the same way.
    auto v = records(90000, 12);
    auto more = mixed(30000, 13);
    v.insert(v.end(), more.begin(), more.end());
    // Each also after a string out of order, so that the set is not built as one in order.
    std::vector<std::string> first{"~", "!"};
    // Where two printed texts first differ, rather than a difference of every line.
    auto differs = [](const std::string &got, const std::string &w) {
        std::size_t at = std::mismatch(got.begin(), got.end(), w.begin(), w.end()).first - got.begin();
        std::size_t line = got.rfind('\n', at == 0 ? 0 : at - 1);
        line = line == std::string::npos ? 0 : line + 1;
        return testing::PrintToString(got.substr(line, 60)) + " printed for " + testing::PrintToString(w.substr(line, 60));
    };
    std::vector<std::string> sorted(v);
    std::sort(sorted.begin(), sorted.end(), [](const std::string &a, const std::string &b) { return slowfoldcmp(a, b) < 0; });
    std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());
    std::vector<std::string> shuffled(v);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(14));
    for (const auto *order : {&v, &shuffled, &sorted, &reversed}) {
        for (bool before : {false, true}) {
            folding f;
            std::vector<std::string> all;
            if (before)
                all = first;
            all.insert(all.end(), order->begin(), order->end());
            for (const auto &s : all)
                f.tree(s);
            std::string got = printed(f), want = manyfolding(all);
            ASSERT_TRUE(got == want) << differs(got, want) << (before ? " after two out of order" : "");
        }
    }
    std::vector<std::string> longs;
    for (const auto &s : v)
        longs.push_back(s + "-and-more-than-sixteen");
    std::shuffle(longs.begin(), longs.end(), std::mt19937(15));
    counting c;
    for (const auto &s : longs)
        c.tree(s);
    std::string got = printed(c), wantcounted = modelcounting(longs);
    EXPECT_TRUE(got == wantcounted) << differs(got, wantcounted);
}

TEST(Strtree, CountedWordsFromTheTextAndGivenWholeAgree)
{
    // countwords reads 16 bytes from each word's start and looks only at the word's own: the
    // bytes after it differ from one word to the next. Words of every length up to 16, in
    // batches of every size from one word to more than the counter's own batch, some also
    // given through tree, with counts that cross the short words' growth many times.
    std::mt19937 rng(8);
    std::vector<std::string> all;
    counting c;
    std::vector<std::string> texts;  // each word with 16 bytes of noise after it
    auto countbatch = [&] {
        std::vector<strtree<countingtree>::wordat> batch;
        for (const auto &t : texts)
            batch.push_back({t.data(), static_cast<std::size_t>(static_cast<unsigned char>(t.back()))});
        c.countwords(batch.data(), batch.size());
        texts.clear();
    };
    std::size_t batchsize = 1;
    for (int i = 0; i < 200000; ++i) {
        std::size_t n = 1 + rng() % 16;
        std::string word;
        for (std::size_t k = 0; k < n; ++k)
            word += "etaoinsrhdlu0Z"[rng() % (k < 2 ? 14 : 4)];  // frequent words among rare ones
        all.push_back(word);
        if (rng() % 5 == 0) {
            c.tree(word);
            continue;
        }
        std::string text = word;
        for (std::size_t k = n; k < 32; ++k)
            text += static_cast<char>(rng());
        text += static_cast<char>(n);  // the length, for countbatch
        texts.push_back(text);
        if (texts.size() >= batchsize) {
            countbatch();
            batchsize = 1 + rng() % 300;
        }
    }
    countbatch();
    EXPECT_EQ(c.size(), std::set<std::string>(all.begin(), all.end()).size());
    EXPECT_EQ(printed(c), modelcounting(all));
}

TEST(Strtree, AShortWordCountedPastTwentySevenBits)
{
    // A short word keeps 27 bits of its count in its slot; what carries out of them is kept
    // on the side and added back when printed.
    strtreedetail::shortcounts words("test: out of memory");
    words.ready();
    uint64_t lo = 0, hi = 0;
    std::memcpy(&lo, "the", 3);
    uint64_t h = strtreedetail::hash16(lo, hi, 3);
    const uint64_t times = (uint64_t{1} << 27) + 3;
    for (uint64_t i = 0; i < times; ++i)
        words.count(lo, hi, 3, h);
    words.count(lo + 1, hi, 3, strtreedetail::hash16(lo + 1, hi, 3));  // "uhe", once
    std::map<std::string, uint64_t> got;
    for (int i = 0; i < strtreedetail::shortcounts::PARTS; ++i)
        for (uint32_t k = 0, n = static_cast<uint32_t>(words.sortpart(i)); k < n; ++k)
            got[std::string(words.text(i, k))] = words.count(i, k);
    EXPECT_EQ(got, (std::map<std::string, uint64_t>{{"the", times}, {"uhe", 1}}));
}

}  // namespace
