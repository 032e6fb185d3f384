// Where one key ends in the bytes typed at a terminal.
#include "console.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// One row: the bytes waiting to be read and how many of them the first key takes; any beyond that
// belong to later keys.
struct keycase {
    const char *name;
    // Built from a literal, so it would stop at a zero byte.
    std::string bytes;
    std::size_t length;  // 0: the bytes so far may be only the start of a key
};

TEST(Keylength, OneKeyAtTheStartOfTheBytes)
{
    // A hex escape takes in every hex digit after it, so the character typed next is one like q or
    // x. In "\x1b[15~q" the key is Escape, [, 1, 5 and ~, five bytes, and q is left over.
    const keycase cases[] = {
        {"nothing typed", "", 0},
        {"Enter, then more keys", "\r\r\r", 1},
        {"Enter with the eighth bit", "\x8d\r", 1},
        {"Ctrl-C is a key", "\x03q", 1},
        {"a letter", "qx", 1},
        {"Escape alone may still become a function key", "\x1b", 0},
        {"two Escapes are two keys", "\x1b\x1b", 1},
        {"a cursor key", "\x1b[A\r", 3},
        {"a function key with parameters", "\x1b[15~q", 5},
        {"a modified key", "\x1b[1;5C", 6},
        {"a sequence still arriving", "\x1b[1;", 0},
        {"an application-mode key", "\x1bOP\r", 3},
        {"the Linux console's F1", "\x1b[[A\r", 4},
        {"the start of the Linux console's F1", "\x1b[[", 0},
        {"Alt and a letter", "\x1bx\r", 2},
        {"Alt and a two-byte character", "\x1b\xc3\xa9q", 3},
        {"a sequence broken by a control byte ends before it", "\x1b[1\r", 3},
        {"a two-byte character", "\xc3\xa9\r", 2},
        {"a three-byte character", "\xe2\x82\xac", 3},
        {"a four-byte character", "\xf0\x9f\x98\x80q", 4},
        {"a character still arriving", "\xe2\x82", 0},
        {"a lead byte without its continuation", "\xc3q", 1},
        {"a lone continuation byte", "\xa9\xa9", 1},
    };
    for (const keycase &k : cases)
        EXPECT_EQ(keylength(k.bytes), k.length) << k.name;
}

TEST(Keylength, AnEndlessSequenceIsCut)
{
    // No 1 finishes the sequence, so without a limit the answer would stay 0 however many arrived.
    std::string endless = "\x1b[" + std::string(100, '1');
    std::size_t n = keylength(endless);
    // The limit itself is left open: anything from 3 to 101 of the 102 bytes passes, which leaves
    // at least one 1 over.
    EXPECT_GT(n, 2u);
    EXPECT_LT(n, endless.size());
    // What follows the cut is a key of its own.
    EXPECT_EQ(keylength(endless.substr(n)), 1u);
}

}  // namespace
