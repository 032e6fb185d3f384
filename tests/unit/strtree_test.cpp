// The string tree in both variants: order, equal strings, depth, and foldcmp.
#include "strtree.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <unistd.h>

namespace {

// Prints a tree through a textout on a temporary file and returns the bytes.
template <class V>
std::string printed(const strtree<V> &t)
{
    char name[] = "/tmp/kitbag-tree-XXXXXX";
    int fd = mkstemp(name);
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
    unlink(name);
    return s;
}

TEST(Strtree, EmptyTreePrintsNothing)
{
    strtree<countingtree> t;
    EXPECT_EQ(printed(t), "");
}

TEST(Strtree, CountingOrdersByByteAndCounts)
{
    strtree<countingtree> t;
    for (const char *w : {"The", "the", "The", "9lives", "\xE9t\xE9"})
        t.insert(w);
    EXPECT_EQ(printed(t), "   1 9lives\n   2 The\n   1 the\n   1 \xE9t\xE9\n");
}

TEST(Strtree, FoldingKeepsTheFirstSpelling)
{
    strtree<foldingtree> t;
    for (const char *l : {"pear", "Apple", "apple", "PEAR", "banana", "", "", "a_b", "aZ"})
        t.insert(l);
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
    strtree<foldingtree> one, two;
    for (const char *l : {"ab", "ab\x80", "abc"})
        one.insert(l);
    for (const char *l : {"abc", "ab\x80", "ab"})
        two.insert(l);
    EXPECT_EQ(printed(one), "ab\x80\nab\nabc\n");
    EXPECT_EQ(printed(two), printed(one));
}

TEST(Strtree, SortedInputStaysShallowAndPrintsTheSame)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 200000; ++i) {
        char b[16];
        std::snprintf(b, sizeof b, "%08d", i);
        lines.push_back(b);
    }
    strtree<foldingtree> sorted, shuffled;
    for (const auto &l : lines)
        sorted.insert(l);
    EXPECT_LE(sorted.root->height, 30);  // a balanced tree of 200000 nodes
    auto mixed = lines;
    std::shuffle(mixed.begin(), mixed.end(), std::mt19937(7));
    for (const auto &l : mixed)
        shuffled.insert(l);
    EXPECT_EQ(sorted.nodes, 200000u);
    EXPECT_EQ(printed(sorted), printed(shuffled));
}

TEST(Strtree, WideCounts)
{
    strtree<countingtree> t;
    for (int i = 0; i < 12345; ++i)
        t.insert("x");
    t.insert("y");
    EXPECT_EQ(printed(t), "12345 x\n   1 y\n");
}

}  // namespace
