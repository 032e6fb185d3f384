// The 7-bit reading: the eighth bit dropped, byte 141 with a line feed one line end.
#include "sevenbit.h"

#include <gtest/gtest.h>
#include <string>

#include "scratch.h"

namespace {

// Every character of the given bytes as the 7-bit reading gives them, through a scratch file.
std::string read7(const std::string &bytes)
{
    scratch::file f(bytes);
    auto in = textin::open(f.name());
    std::string s;
    for (int c; (c = get7(*in)) >= 0;)
        s.push_back(static_cast<char>(c));
    EXPECT_EQ(get7(*in), -1);  // the end stays the end
    return s;
}

TEST(Sevenbit, DropsTheEighthBit)
{
    EXPECT_EQ(read7("\xE1\xC1z\xFF\x80"), std::string("aAz\x7F\0", 5));
    EXPECT_EQ(read7("\x8A"), "\n");  // byte 138 reads as a line feed
}

TEST(Sevenbit, CarriageReturn141)
{
    EXPECT_EQ(read7("ab\x8D\ncd"), "ab\ncd");       // with a line feed: one line end
    EXPECT_EQ(read7("ab\x8D" "cd"), "ab\rcd");      // with anything else: the character 13
    EXPECT_EQ(read7("ab\x8D\x8A" "c"), "ab\r\nc");  // 138 is not a line feed as read
    EXPECT_EQ(read7("ab\x8D"), "ab\r");             // at the end nothing is given back
    EXPECT_EQ(read7("\x8D\x8D\n"), "\r\n");
    EXPECT_EQ(read7("a\r\x8D\r\n"), "a\n");         // the text stream removes plain returns first
}

TEST(Sevenbit, PairAcrossABlockBoundary)
{
    std::string big(textin::BLOCK - 1, 'x');
    big += "\x8D\ny";
    std::string want(textin::BLOCK - 1, 'x');
    want += "\ny";
    EXPECT_EQ(read7(big), want);
}

}  // namespace
