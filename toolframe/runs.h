// The words of a stretch of text found from bit masks of its word bytes, a mask for every 64
// bytes (bit i of mask k stands for byte 64k + i): a scanner is handed each word that ends in
// the stretch, in order, for a few word operations a word and no branch a byte. A word is a run
// of word bytes; it ends at the first byte after it that is not one.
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
    // the one that an earlier stretch began, where end is the place of the byte after the word.
    // The bits past the end of the stretch must neither end the word open there nor begin one
    // that ends.
    template <class W, class B>
    void walk(const uint64_t *masks, std::size_t k, std::size_t stop, uint64_t flip, W &&word, B &&before)
    {
        uint64_t inword = inword_;
        bool carried = carried_;
        std::size_t open = open_;
        for (; k < stop; ++k) {
            uint64_t m = masks[k] ^ flip;
            uint64_t shifted = m << 1 | inword;  // bit i: byte i - 1 is a word byte
            uint64_t starts = m & ~shifted, ends = ~m & shifted;
            std::size_t at = 64 * k;
            inword = m >> 63;
            if (ends & ((starts & (0 - starts)) - 1)) {  // an end before the first start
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
        inword_ = inword;
        carried_ = carried;
        open_ = open;
    }

    // Whether a word is open after the masks walked, and whether an earlier stretch began it;
    // where it begins when this one did.
    bool inword() const { return inword_; }
    bool carried() const { return carried_; }
    std::size_t open() const { return open_; }

private:
    bool inword_ = false;
    bool carried_ = false;
    std::size_t open_ = 0;
};

#endif
