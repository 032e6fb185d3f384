// The text reader: the text-stream rules, give-back, lines of any length, and the scanf-like
// readings.
#include "textin.h"

#include <cmath>
#include <random>
#include <gtest/gtest.h>
#include <string>

#include "decimal.h"
#include "scratch.h"

namespace {

// A reader over the given bytes, through a scratch file (the reader keeps it open).
std::unique_ptr<textin> over(const std::string &bytes, bool text = true)
{
    scratch::file f(bytes);
    return textin::open(f.name(), text);
}

std::string drain(textin &in)
{
    std::string s;
    for (int c; (c = in.get()) >= 0;)
        s.push_back(static_cast<char>(c));
    return s;
}

TEST(Textin, RemovesEveryCarriageReturnAndStopsAtCtrlZ)
{
    EXPECT_EQ(drain(*over("a\r\nb\rc\r\r\n")), "a\nbc\n");
    EXPECT_EQ(drain(*over("ab\x1A" "cd\x1A")), "ab");
    EXPECT_EQ(drain(*over("\r\r\r")), "");
    EXPECT_EQ(drain(*over("\x80\xFF\x8D\n")), "\x80\xFF\x8D\n");  // high bytes pass unchanged
}

TEST(Textin, BinaryModePassesEveryByte)
{
    std::string bytes("a\r\n\x1A\0b", 6);
    EXPECT_EQ(drain(*over(bytes, false)), bytes);
}

TEST(Textin, CarriageReturnsAcrossBlocksAndLongInput)
{
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += "line\r\n";
    std::string want;
    for (int i = 0; i < 200000; ++i)
        want += "line\n";
    EXPECT_EQ(drain(*over(big)), want);
}

TEST(Textin, EndStaysTheEndAndGiveBackWorks)
{
    auto in = over("xy");
    EXPECT_EQ(in->get(), 'x');
    in->unget('q');
    EXPECT_EQ(in->get(), 'q');
    EXPECT_EQ(in->get(), 'y');
    EXPECT_EQ(in->get(), -1);
    in->unget(-1);
    EXPECT_EQ(in->get(), -1);
    in->unget('z');
    EXPECT_EQ(in->get(), 'z');
    EXPECT_EQ(in->get(), -1);
}

// A text in memory is one block of its bytes as they are, a copy: the memory it came from may
// go, and giving back before its first byte works as on a file.
TEST(Textin, TextInMemory)
{
    for (const std::string &bytes : {std::string(), std::string("a\r\n\x1A\0b", 6), std::string(300000, 'm')}) {
        auto copy = std::make_unique<std::string>(bytes);
        textin in(*copy);
        copy.reset();
        if (!bytes.empty()) {
            ASSERT_TRUE(in.fill());
            EXPECT_EQ(std::string(in.data(), in.avail()), bytes);
            EXPECT_EQ(in.get(), static_cast<unsigned char>(bytes[0]));
            in.unget('q');
            in.unget('p');
            EXPECT_EQ(in.get(), 'p');
            EXPECT_EQ(in.get(), 'q');
            in.skip(in.avail());
        }
        EXPECT_FALSE(in.fill());
        EXPECT_EQ(in.get(), -1);
        in.unget('z');
        EXPECT_EQ(drain(in), "z");
        EXPECT_FALSE(in.failed());
    }
}

TEST(Textin, LinesOfAnyLength)
{
    std::string longline(1000000, 'a');
    auto in = over("one\n\n" + longline + "\nlast");
    std::string_view l;
    bool nl;
    ASSERT_TRUE(in->getline(l, &nl));
    EXPECT_EQ(l, "one");
    EXPECT_TRUE(nl);
    ASSERT_TRUE(in->getline(l, &nl));
    EXPECT_EQ(l, "");
    ASSERT_TRUE(in->getline(l, &nl));
    EXPECT_EQ(l, longline);
    ASSERT_TRUE(in->getline(l, &nl));
    EXPECT_EQ(l, "last");
    EXPECT_FALSE(nl);
    EXPECT_FALSE(in->getline(l, &nl));
}

TEST(Textin, TokensAndIntegers)
{
    auto in = over("  word\t-12 +7 99999999999999999999999 x 5");
    std::string t;
    int64_t v;
    EXPECT_EQ(in->token(t), textin::scan::ok);
    EXPECT_EQ(t, "word");
    EXPECT_EQ(in->integer(v), textin::scan::ok);
    EXPECT_EQ(v, -12);
    EXPECT_EQ(in->integer(v), textin::scan::ok);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(in->integer(v), textin::scan::ok);
    EXPECT_EQ(v, INT64_MAX);  // held at the limit
    EXPECT_EQ(in->integer(v), textin::scan::nomatch);
    EXPECT_EQ(in->get(), 'x');  // the character that did not match stays unread
    EXPECT_EQ(in->integer(v), textin::scan::ok);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(in->integer(v), textin::scan::end);
    EXPECT_EQ(in->token(t), textin::scan::end);
}

// Tokens and integers over several blocks, so that some fall across a block's end: random
// words, signs, numbers of every length (beyond 64 bits too), a sign without digits and runs of
// white space, read alternately as a token and an integer against a model that reads the text
// as a string.
TEST(Textin, TokensAndIntegersAcrossBlocks)
{
    std::mt19937 rng(21);
    const char *pieces[] = {"word", "-", "+", "x5", "7y", "\xc1", "12345678901234567890123", "-42", "+0", "0007"};
    std::string text;
    while (text.size() < 3 * textin::BLOCK) {
        text += pieces[rng() % 10];
        if (rng() % 3 == 0)
            text += std::to_string(rng());
        text += std::string(1 + rng() % 12, " \t\n\v\f"[rng() % 5]);
    }
    auto in = over(text);
    std::size_t at = 0;
    auto white = [&] {
        while (at < text.size() && iswhite(static_cast<unsigned char>(text[at])))
            ++at;
    };
    for (int round = 0;; ++round) {
        std::string t;
        textin::scan got = in->token(t);
        white();
        if (at == text.size()) {
            ASSERT_EQ(got, textin::scan::end);
            break;
        }
        std::size_t start = at;
        while (at < text.size() && !iswhite(static_cast<unsigned char>(text[at])))
            ++at;
        ASSERT_EQ(got, textin::scan::ok) << round;
        ASSERT_EQ(t, text.substr(start, at - start)) << round;

        int64_t v = 0;
        got = in->integer(v);
        white();
        if (at == text.size()) {
            ASSERT_EQ(got, textin::scan::end);
            break;
        }
        bool neg = text[at] == '-';
        if (text[at] == '+' || text[at] == '-')
            ++at;
        decimal d;
        std::size_t digits = at;
        while (at < text.size() && isdigit10(text[at]))
            d.add(text[at++] - '0');
        ASSERT_EQ(got, at == digits ? textin::scan::nomatch : textin::scan::ok) << round;
        if (at > digits) {
            ASSERT_EQ(v, d.value(neg)) << round;
        }
    }
}

TEST(Textin, NumbersAsStrtodReadsThem)
{
    struct {
        const char *text;
        double value;
        const char *rest;
    } cases[] = {
        {"4.5\n", 4.5, "\n"},     {"-2", -2, ""},         {".5x", 0.5, "x"},   {"1e3,", 1000, ","},
        {"1e+x", 1, "e+x"},       {"7.e-1 ", 0.7, " "},   {"0x1p4", 16, ""},   {"0xg", 0, "xg"},
        {"  \n\t 3", 3, ""},      {"inFinity!", HUGE_VAL, "!"},
    };
    for (const auto &c : cases) {
        auto in = over(c.text);
        double v = -1;
        EXPECT_EQ(in->number(v), textin::scan::ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(drain(*in), c.rest) << c.text;
    }
    double v;
    EXPECT_EQ(over("abc")->number(v), textin::scan::nomatch);
    EXPECT_EQ(over("-.")->number(v), textin::scan::nomatch);
    EXPECT_EQ(over("   ")->number(v), textin::scan::end);
    auto nan = over("nan(12)z");
    EXPECT_EQ(nan->number(v), textin::scan::ok);
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(drain(*nan), "z");
}

TEST(Textin, OpeningRefusesADirectoryAndAMissingFile)
{
    EXPECT_EQ(textin::open("/tmp"), nullptr);
    EXPECT_EQ(textin::open("/nonexistent/kitbag"), nullptr);
}

}  // namespace
