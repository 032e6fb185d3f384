// The word hash table: the worked values of hashval and probe, in instances of the sizes the
// programs use (127 and 1009 slots, one of them counting).
#include "wordhash.h"

#include <gtest/gtest.h>

namespace {

constexpr hashinstance SMALL{127, false, "hash: word of zero length\n", "out of memory in copy"};
constexpr hashinstance LARGE{1009, false, "hash: word of zero length\n", "out of memory in copy"};
constexpr hashinstance COUNTING{1009, true, "zero length word in hash", "out of room in copy"};

using personal = wordhash<SMALL>;
using list = wordhash<LARGE>;
using counted = wordhash<COUNTING>;

TEST(Wordhash, HomeSlots)
{
    EXPECT_EQ(personal::hashval("a"), 97);
    EXPECT_EQ(list::hashval("a"), 97);
    EXPECT_EQ(personal::hashval("the"), 40);
    EXPECT_EQ(list::hashval("the"), 4);
    EXPECT_EQ(personal::hashval("word"), 68);
    EXPECT_EQ(list::hashval("word"), 292);
    EXPECT_EQ(counted::hashval("word"), 292);
    EXPECT_EQ(list::hashval("\x80"), 128);  // the byte 0x80 counts as -128
}

TEST(Wordhash, MagnitudeOf0x8000IsNeverNegative)
{
    // No two-byte word sums to 0x8000; search the three-byte words (257 * 257 is 513
    // modulo 65536).
    bool found = false;
    for (int a = 1; a < 256 && !found; ++a)
        for (int b = 1; b < 256 && !found; ++b) {
            int sum = static_cast<signed char>(a) + 257 * static_cast<signed char>(b) + 513 * 'z';
            if ((sum & 0xFFFF) == 0x8000) {
                std::string w{static_cast<char>(a), static_cast<char>(b), 'z'};
                EXPECT_EQ(personal::hashval(w), 2);
                EXPECT_EQ(list::hashval(w), 480);
                found = true;
            }
        }
    EXPECT_TRUE(found);
}

TEST(Wordhash, ProbesAreTrueRemainders)
{
    EXPECT_EQ(list::probe(0, 182), 836);
    EXPECT_EQ(list::probe(1008, 503), 758);
    EXPECT_EQ(personal::probe(5, 0), 5);
}

TEST(Wordhash, AddwordStoresOnceAndFindwordFolds)
{
    personal t;
    EXPECT_EQ(t.addword("table"), 1);
    const char *stored = t.slots[personal::hashval("table")].word;
    EXPECT_EQ(t.addword("table"), 1);
    EXPECT_EQ(t.slots[personal::hashval("table")].word, stored);  // nothing new allocated
    std::string w = "TaBLE";
    EXPECT_TRUE(t.findword(w));
    EXPECT_EQ(w, "table");  // the caller's buffer holds the folded spelling
    std::string empty;
    EXPECT_FALSE(t.findword(empty));
    std::string other = "chair";
    EXPECT_FALSE(t.findword(other));
}

TEST(Wordhash, CountwordCounts)
{
    counted t;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t.countword("WORD"), 0);
    int used = 0;
    for (const auto &s : t.slots)
        if (s.word) {
            ++used;
            EXPECT_EQ(s.count, 3);
            EXPECT_EQ(s.view(), "WORD");
        }
    EXPECT_EQ(used, 1);
}

TEST(Wordhash, FullForAHomeSlotAfterItsProbes)
{
    // Words that all share one home slot: with 127 slots, the 63rd is stored, the 64th refused.
    personal t;
    std::vector<std::string> same;
    int home = personal::hashval("a");
    for (int a = 1; a < 256 && same.size() < 64; ++a)
        for (int b = 1; b < 256 && same.size() < 64; ++b) {
            std::string w{static_cast<char>(a), static_cast<char>(b)};
            if (personal::hashval(w) == home)
                same.push_back(w);
        }
    ASSERT_EQ(same.size(), 64u);
    for (int i = 0; i < 63; ++i)
        EXPECT_EQ(t.addword(same[i]), 1) << i;
    EXPECT_EQ(t.addword(same[63]), 0);
    EXPECT_EQ(t.hash(same[63]), -1);
}

}  // namespace
