// The 7-bit reading of a document that may come from a word processor, whose characters carry
// an eighth bit: every byte loses that bit, and a carriage return (byte 141, since the text
// stream has already removed the plain ones) followed by a line feed is one line end.
#ifndef KITBAG_SEVENBIT_H
#define KITBAG_SEVENBIT_H

#include "textin.h"

// The next character reduced to 7 bits, or -1 at the end of the input. A 13 followed by a byte
// 10 (compared as read, before reduction) gives 10, the pair consumed; a 13 followed by anything
// else stays 13, the next byte left to be read.
inline int get7(textin &in)
{
    int c = in.get();
    if (c < 0)
        return c;
    c &= 0x7F;
    if (c == 13) {
        int d = in.get();
        if (d == 10)
            c = 10;
        else
            in.unget(d);
    }
    return c;
}

#endif
