// The words of a stretch of text found from bit masks, a mask for every 64 bytes (bit i of mask k
// stands for byte 64k + i): a scanner is handed each word that ends in the stretch, in order,
// for a few word operations a word and no branch a byte. A word begins at a start and ends at
// the first end after it, the place of the byte after the word; a word can end where the next
// begins. The masks are either of the word bytes, a word being a run of them (walk), or of the
// word starts and ends themselves (block).
//
// In one mask the word starts and ends alternate, so its ends pair with its starts in order,
// after its first end closes the word begun before the mask, if one is open.
#ifndef KITBAG_RUNS_H
#define KITBAG_RUNS_H

#include <bit>
#include <cstddef>
#include <cstdint>

class runwalk {
public:
    // Begins a stretch; inword says whether a word is open before its first byte (a word that
    // an earlier stretch began).
    void begin(bool inword)
    {
        inword_ = inword;
        carried_ = inword;
    }

    // Walks the masks from k to stop of the stretch, whose word bytes are the set bits of each
    // mask ^ flip (flip is 0, or all ones when the masks mark the bytes between words). Calls
    // word(start, end) for each word that begins and ends in the stretch, and before(end) for
    // the one that an earlier stretch began. The bits past the end of the stretch must neither
    // end the word open there nor begin one that ends.
    template <class W, class B>
    void walk(const uint64_t *masks, std::size_t k, std::size_t stop, uint64_t flip, W &&word, B &&before)
    {
        uint64_t inword = inword_;
        bool carried = carried_;
        std::size_t open = open_;
        for (; k < stop; ++k) {
            uint64_t m = masks[k] ^ flip;
            uint64_t shifted = m << 1 | inword;  // bit i: byte i - 1 is a word byte
            inword = m >> 63;
            pair(m & ~shifted, ~m & shifted, 64 * k, carried, open, word, before);
        }
        inword_ = inword;
        carried_ = carried;
        open_ = open;
    }

    // The same for the block of 64 bytes from `at`, given the masks of its word starts and
    // ends.
    template <class W, class B>
    void block(uint64_t starts, uint64_t ends, std::size_t at, W &&word, B &&before)
    {
        pair(starts, ends, at, carried_, open_, word, before);
    }

    // Whether the word open after the masks walked was begun by an earlier stretch; where it
    // begins when this one began it.
    bool carried() const { return carried_; }
    std::size_t open() const { return open_; }

private:
    template <class W, class B>
    static void pair(uint64_t starts, uint64_t ends, std::size_t at, bool &carried, std::size_t &open, W &word,
                     B &before)
    {
        if (ends & (starts ^ (starts - 1))) {  // an end before the first start, or at it
            std::size_t end = at + static_cast<std::size_t>(std::countr_zero(ends));
            if (carried)
                before(end);
            else
                word(open, end);
            carried = false;
            ends &= ends - 1;
        }
        for (; ends; ends &= ends - 1, starts &= starts - 1)
            word(at + static_cast<std::size_t>(std::countr_zero(starts)),
                 at + static_cast<std::size_t>(std::countr_zero(ends)));
        if (starts)
            open = at + static_cast<std::size_t>(std::countr_zero(starts));
    }

    uint64_t inword_ = 0;  // the byte before the next mask of walk is a word byte
    bool carried_ = false;
    std::size_t open_ = 0;
};

#endif
