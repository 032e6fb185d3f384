// A decimal number read digit by digit into 64 bits, held at the nearest limit instead of
// overflowing: the frame's reading of a number argument (argtoint) and of a number in a text
// (textin::integer) both accumulate through it, so a value beyond the range means the same
// everywhere.
#ifndef KITBAG_DECIMAL_H
#define KITBAG_DECIMAL_H

#include <cstdint>
#include <cstring>

// The value of the n digits (1 to 8) at p, which has 8 bytes to read, all at once: the bytes past
// the digits shifted out, leading zeros shifted in, then neighbouring digits, pairs and
// quadruples combined by one multiply each (the first digit is in the lowest byte).
inline uint64_t eightdigits(const char *p, int n)
{
    uint64_t x;
    std::memcpy(&x, p, 8);
    x = (x - 0x3030303030303030ull) << (8 * (8 - n));
    x = (x * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FFull;
    x = (x * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFFull;
    return (x * (10000ull << 32 | 1)) >> 32;
}

class decimal {
public:
    // The next digit, 0 to 9. The value is held as a negative number, whose range is the
    // larger, so that the smallest 64-bit number is reached exactly.
    void add(int digit) { v_ = v_ < (INT64_MIN + digit) / 10 ? INT64_MIN : v_ * 10 - digit; }

    // The digits so far, with the sign applied; beyond the range, the limit on that side.
    int64_t value(bool negative) const
    {
        if (negative)
            return v_;
        return v_ == INT64_MIN ? INT64_MAX : -v_;
    }

private:
    int64_t v_ = 0;
};

#endif
