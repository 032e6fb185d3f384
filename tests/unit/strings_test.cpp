// The frame's string routines and argument conversion.
#include "toolframe.h"

#include <gtest/gtest.h>

namespace {

TEST(Strings, Streq)
{
    EXPECT_TRUE(streq("", ""));
    EXPECT_TRUE(streq("abc", "abc"));
    // A string that only begins the other is not equal to it.
    EXPECT_FALSE(streq("abc", "abcd"));
    EXPECT_FALSE(streq("abc", "aBc"));
}

TEST(Strings, StrieqFoldsOnlyAsciiLetters)
{
    EXPECT_TRUE(strieq("-v", "-V"));
    EXPECT_FALSE(strieq("-V", "-version"));
    // These two bytes also differ only by 0x20, but lie outside ASCII, so they must stay distinct.
    EXPECT_FALSE(strieq("\xE9", "\xC9"));
    EXPECT_TRUE(strieq("a[Z", "A[z"));
    EXPECT_FALSE(strieq("[", "{"));  // 0x5B and 0x7B differ by the case bit but are no letters
}

TEST(Strings, LowcaseChangesOnlyAToZ)
{
    // @ and [ sit just either side of A to Z, so a range one too wide would change them.
    std::string s = "AbZ 09@[`{\xC1\xE9";
    lowcase(s);
    EXPECT_EQ(s, "abz 09@[`{\xC1\xE9");
    std::string t = "MiXeD";
    lowcase(t);
    EXPECT_EQ(t, "mixed");
}

TEST(Strings, ArgtointReadsLikeAtoiWithoutOverflow)
{
    // Leading white space is skipped and reading stops at the first non-digit; a sign with no
    // digit right after it gives 0, and values out of range stick at the nearer int64_t limit.
    struct {
        const char *arg;
        int64_t value;
    } cases[] = {
        {"60", 60},   {"  -4x", -4},  {"+7", 7},    {"x", 0},     {"", 0},
        {"\t12 3", 12}, {"- 5", 0},   {"99999999999999999999", INT64_MAX},
        {"-99999999999999999999", INT64_MIN}, {"-9223372036854775808", INT64_MIN},
        {"9223372036854775807", INT64_MAX},
    };
    for (const auto &c : cases)
        EXPECT_EQ(argtoint(c.arg), c.value) << c.arg;
}

}  // namespace
