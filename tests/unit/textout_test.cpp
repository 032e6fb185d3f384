// Buffered output: every way of writing reaches the file byte for byte, whatever the sizes
// against the block; a failed write or close ends the run with the stream's message and status
// 255; a stream that goes leaves nothing behind in the list that the ways out flush.
#include "textout.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "scratch.h"
#include "toolframe.h"

namespace {

constexpr std::size_t BLOCK = textout::BLOCK;

std::unique_ptr<textout> into(const scratch::file &f)
{
    int fd = open(f.name(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    EXPECT_GE(fd, 0) << f.name();
    return std::make_unique<textout>(fd);
}

// A pattern that shows where a byte lands: byte i of it is i modulo 251.
std::string pattern(std::size_t n, std::size_t from = 0)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((from + i) % 251);
    return s;
}

TEST(Textout, EveryWriteReachesTheFileInOrder)
{
    scratch::file f;
    std::string want;
    {
        auto out = into(f);
        out->put('a');
        want += 'a';
        out->write("bc");
        want += "bc";
        // Writes that fill the block exactly, overrun it, and are larger than it.
        for (std::size_t n : {BLOCK - 3, std::size_t{1}, BLOCK + 7, 2 * BLOCK, std::size_t{0}, BLOCK - 1}) {
            std::string p = pattern(n, want.size());
            out->write(p);
            want += p;
        }
        out->number(-42, 6);
        want += "   -42";
        out->number(INT64_MIN);
        want += "-9223372036854775808";
        out->number(7, 0);
        want += "7";
        out->print("[%05d|%s]", 12, "x");
        want += "[00012|x]";
        out->close();
    }
    EXPECT_EQ(f.bytes(), want);
}

// A piece written straight from where it lies comes after what was buffered before it and
// before what is written after it, whether the stream has a buffer yet or not, and whatever its
// size against the block.
TEST(Textout, StraightWritesKeepTheOrder)
{
    scratch::file f;
    std::string want;
    {
        auto out = into(f);
        for (std::size_t n : {std::size_t{5}, std::size_t{0}, BLOCK, std::size_t{1}, 2 * BLOCK + 3}) {
            std::string p = pattern(n, want.size());
            out->writestraight(p.data(), n);
            want += p;
            out->write("buffered");
            want += "buffered";
        }
    }
    EXPECT_EQ(f.bytes(), want);
}

// A formatted print longer than the room left in the block, and longer than the block, with
// bytes already buffered before it.
TEST(Textout, LongFormattedPrint)
{
    for (std::size_t len : {std::size_t{200}, std::size_t{300}, BLOCK - 10, BLOCK, BLOCK + 1, 3 * BLOCK}) {
        for (std::size_t before : {std::size_t{0}, std::size_t{100}, BLOCK - 255, BLOCK - 1}) {
            scratch::file f;
            std::string head = pattern(before), body(len, 'q');
            {
                auto out = into(f);
                out->write(head);
                out->print("<%s|%zu>", body.c_str(), len);
                out->put('!');
            }
            EXPECT_EQ(f.bytes(), head + "<" + body + "|" + std::to_string(len) + ">!")
                << "length " << len << " after " << before;
        }
    }
}

// room gives as many bytes as it is asked for, beyond what the block holds too; commit keeps
// what was used of them and nothing more. (An overrun of the buffer shows under the
// sanitizers.)
// Numbers as printf's "%*lld" writes them: every number of digits either side of each power of
// ten, both signs, the ends of the range, at widths narrower and wider than the number, and
// across the end of the block.
TEST(Textout, NumbersAsPrintfWritesThem)
{
    std::vector<int64_t> values{0, INT64_MAX, INT64_MIN, INT64_MIN + 1};
    for (int64_t p = 1; p <= INT64_MAX / 10; p *= 10)
        for (int64_t v : {p - 1, p, p + 1, 10 * p - 1})
            values.insert(values.end(), {v, -v});
    scratch::file f;
    std::string want = pattern(BLOCK - 5);
    {
        auto out = into(f);
        out->write(want);
        for (int width : {0, 1, 2, 7, 10, 20, 25})
            for (int64_t v : values) {
                out->number(v, width);
                char buf[64];
                std::snprintf(buf, sizeof buf, "%*lld", width, static_cast<long long>(v));
                want += buf;
            }
        out->close();
    }
    EXPECT_EQ(f.bytes(), want);
}

TEST(Textout, RoomKeepsItsPromiseForAnySize)
{
    for (std::size_t n : {std::size_t{1}, std::size_t{64}, BLOCK - 5, BLOCK, BLOCK + 100, 3 * BLOCK + 1}) {
        scratch::file f;
        std::string want = "head";
        {
            auto out = into(f);
            out->write("head");
            char *p = out->room(n);
            std::string body = pattern(n, 3);
            std::memcpy(p, body.data(), n);
            out->commit(n - n / 2);
            want += body.substr(0, n - n / 2);
            out->write("tail");
            want += "tail";
            p = out->room(10);
            std::memcpy(p, "0123456789", 10);
            out->commit(3);
            want += "012";
        }
        EXPECT_EQ(f.bytes(), want) << "room " << n;
    }
}

// A stream made in a scope writes out and closes its file when it goes, and is no longer among
// the streams that the ways out flush. (A dangling entry would be a use after scope under the
// sanitizers when flushall walks the list.)
TEST(Textout, AStreamThatGoesUnregisters)
{
    scratch::file f;
    int fd = ::open(f.name(), O_WRONLY);
    ASSERT_GE(fd, 3);
    {
        textout out(fd);
        out.write("kept");
    }
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed with the stream
    EXPECT_EQ(f.bytes(), "kept");
    EXPECT_TRUE(textout::flushall(false));
}

// Every failure of the file ends the run through die: "<program>: write error" by default
// (the frame's name without a program), or the message the stream was made with.
TEST(TextoutDeathTest, AFailedWriteEndsTheRun)
{
    EXPECT_EXIT(
        {
            textout out(::open("/dev/full", O_WRONLY));
            out.write("x");
            out.flush();
        },
        ::testing::ExitedWithCode(255), "^kitbag: write error$");
    EXPECT_EXIT(
        {
            textout out(::open("/dev/full", O_WRONLY), "wordlines: write error, disk full?");
            out.write(pattern(BLOCK + 1));  // straight through, past the block
        },
        ::testing::ExitedWithCode(255), "^wordlines: write error, disk full\\?$");
    EXPECT_EXIT(
        {
            textout out(::open("/dev/full", O_WRONLY));
            out.writestraight("abc", 3);
        },
        ::testing::ExitedWithCode(255), "^kitbag: write error$");
}

TEST(TextoutDeathTest, AFailedCloseEndsTheRun)
{
    // The descriptor is closed behind the stream's back, so its own close fails.
    scratch::file f;
    EXPECT_EXIT(
        {
            int fd = ::open(f.name(), O_WRONLY);
            textout out(fd);
            ::close(fd);
            out.close();
        },
        ::testing::ExitedWithCode(255), "^kitbag: write error$");
}

// On the way out a failure is only remembered: flushall(true) writes out every stream it can,
// says nothing, and reports the failure in its result (here the child's exit status).
TEST(TextoutDeathTest, AQuietFlushRemembersAFailure)
{
    scratch::file f;
    EXPECT_EXIT(
        {
            textout full(::open("/dev/full", O_WRONLY));  // flushed first, and fails
            textout good(::open(f.name(), O_WRONLY));
            full.write("lost");
            good.write("safe");
            _exit(textout::flushall(true) ? 1 : 3);
        },
        ::testing::ExitedWithCode(3), "^$");
    EXPECT_EQ(f.bytes(), "safe");
}

}  // namespace
