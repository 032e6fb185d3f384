// The string tree: a growing set of strings kept in sorted order as they arrive, written out in
// order at the end. Two variants share the shape and the operations:
//   counting    exact byte order (strcmp); an equal string adds one to the node's count
//   folding     foldcmp (letters folded to upper case); an equal string is dropped, the
//               spelling seen first stays
//
// The set is built the way its use asks for. Each distinct string is stored once (with its
// count), and an equal string costs one look-up in a hash index and no allocation, wherever it
// would have fallen in a tree; the distinct strings are put in order once, when the set is
// printed. Their order is a strict total order consistent with the variant's equality, so what
// is printed is the in-order walk of a search tree built from the same strings: the same
// strings in the same order, each with its first spelling (and its count), whatever the order
// of the input.
//
// The folding variant stores its strings back to back in the order they first came. While
// they come in ascending order, each is only compared with the one before it: sorted input is
// one pass, with no index and no sort. From the first string out of order on, the look-up of a
// string is spread over the arrival of the strings after it: its home slot is asked for at
// once, its stored match a few strings later, and it is placed a few strings after that, so
// that the memory the index and the stored strings need is on its way for many strings at once
// instead of one wait after another. A batch of strings goes the same way straight from the
// caller's text; a single string is first copied into a short ring.
//
// The counting variant keeps its strings of 1 to 16 characters whole in the slots of a table
// of their own, so that a look-up reads one slot; the words from countwords have their slots
// asked for a batch at a time, before any of them is counted. Its other strings go the
// folding variant's way.
#ifndef KITBAG_STRTREE_H
#define KITBAG_STRTREE_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "textout.h"

// Orders s against t with the letters a to z folded to upper case and every byte taken as a
// signed 8-bit value; a proper prefix orders before the longer string unless the longer one
// goes on with a byte from 128 to 255, which orders before the end of a string. Negative, zero
// (equal ignoring case) or positive; at the first differing character, the difference of the
// two folded characters.
int foldcmp(std::string_view s, std::string_view t);

// Each variant gives its order (compare), an 8-byte key of a string's first characters (key,
// or keyword from those characters' bytes, the first lowest, zeros after the end) whose
// unsigned order never contradicts it (a smaller key means a smaller string; equal keys say
// nothing), whether two strings with equal keys agree on all eight characters the key covers
// (onward, given the key and how many characters the string has there), the mask that a hash
// applies to every 8 bytes so that equal strings hash alike, and its equality.
struct countingtree {
    static constexpr bool counting = true;
    static constexpr uint64_t hashmask = ~uint64_t{0};
    static int compare(std::string_view s, std::string_view t);
    static uint64_t key(std::string_view s);
    static uint64_t keyword(uint64_t w);
    static bool onward(uint64_t, std::size_t left) { return left >= 8; }
    static uint64_t hashof(std::string_view s);
    static bool same(std::string_view s, std::string_view t) { return s == t; }
};

struct foldingtree {
    static constexpr bool counting = false;
    // Folded equal strings differ at most in the 0x20 bit of their letters.
    static constexpr uint64_t hashmask = 0xDFDFDFDFDFDFDFDFull;
    static int compare(std::string_view s, std::string_view t) { return foldcmp(s, t); }
    static uint64_t key(std::string_view s);
    static uint64_t keyword(uint64_t w);
    static bool onward(uint64_t key, std::size_t) { return (key & 0xFF) != 0x80; }
    static uint64_t hashof(std::string_view s);
    static bool same(std::string_view s, std::string_view t);
};

// What ends the run when memory for the set runs out: the message when there is no room for
// another node, and the one when there is none for a string's copy. Each program that keeps a
// set words its own.
struct treemessages {
    const char *tree;
    const char *strsave;
};

namespace strtreedetail {

constexpr bool little = std::endian::native == std::endian::little;

// The first n of 16 bytes read as two 8-byte words (lo the first eight): firstbytes(n) keeps
// exactly those bytes.
struct mask16 {
    uint64_t lo, hi;
};
// A table, so that the mask costs no branch on the length.
struct firstbytestable {
    mask16 m[17];
    constexpr firstbytestable() : m()
    {
        for (std::size_t n = 0; n <= 16; ++n) {
            auto first = [](std::size_t k) -> uint64_t {  // the first k bytes of a word, k at most 8
                if (k >= 8)
                    return ~uint64_t{0};
                if (k == 0)
                    return 0;
                return little ? ~uint64_t{0} >> (64 - 8 * k) : ~uint64_t{0} << (64 - 8 * k);
            };
            m[n] = {first(n), first(n > 8 ? n - 8 : 0)};
        }
    }
};
inline constexpr firstbytestable FIRSTBYTES;
inline mask16 firstbytes(std::size_t n) { return FIRSTBYTES.m[n]; }

inline uint64_t load8(const void *p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The two halves of a 128-bit product, folded into one word.
inline uint64_t mum(uint64_t a, uint64_t b)
{
    unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

constexpr uint64_t K0 = 0xA0761D6478BD642Full, K1 = 0xE7037ED1A0B428DBull, K2 = 0x8EBC6AF09C88C6E3ull;

// The hash of a string of n bytes, at most 16, whose bytes (masked, zeros past the end) are lo
// and hi. Longer strings go on from it (see hashof).
inline uint64_t hash16(uint64_t lo, uint64_t hi, std::size_t n)
{
    return mum(lo ^ K0, hi ^ K1 ^ (n * K2));
}

inline uint32_t load4(const void *p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

// Where a word begins and how many characters it has.
struct wordat {
    const char *p;
    std::size_t n;
};

// The first byte of a string whose first eight bytes, in memory order, are w.
inline unsigned firstbyte(uint64_t w) { return static_cast<unsigned>(little ? w & 0xFF : w >> 56); }

// The counting variant's strings of 1 to 16 characters, kept whole in the slots of a table of
// their own, so that a look-up reads one slot and no node. A slot holds the characters (8
// bytes for a string of up to 8, 16 for a longer one, zeros after the end) and then, in 32
// bits, the count above the length (5 bits); a count too large for its 27 bits carries into a
// short list on the side.
//
// The table is in parts by the string's first byte, one part for each first byte and slot
// size, so that the parts taken in the order of their first bytes hold the strings in order:
// printing sorts each part on its own and merges only the two parts of a first byte (and the
// longer strings that begin with it). A part is made at its first string. Each is open
// addressing with linear probing, grown on its own when it is 4/5 full (3/5 while it is a few
// pages), by a half while it is small and by a quarter once it is large, so that the large
// parts, which hold most of the words, stay between 64% and 80% full; a growth puts the words of the highest counts back
// first, and a word found past its home slot moves up past words counted less often, so that
// the frequent words keep their home slots. A word's home slot is its hash scaled to the
// part's size.
class shortcounts {
public:
    static constexpr int PARTS = 512;  // 256 first bytes for each of the two slot sizes

    explicit shortcounts(const char *nomem) : nomem_(nomem) {}
    ~shortcounts();
    shortcounts(const shortcounts &) = delete;
    shortcounts &operator=(const shortcounts &) = delete;

    // Makes the table ready for counting: made at the first word, put back in place after
    // printing.
    void ready()
    {
        if (!parts_ || sorted_)
            prepare();
    }
    // Counts the word of n characters whose bytes are lo and hi and whose hash (hash16) is h
    // (ready must have been called).
    void count(uint64_t lo, uint64_t hi, std::size_t n, uint64_t h)
    {
        if (n > 8)
            countin<20>(partof(lo, n), lo, hi, n, h);
        else
            countin<12>(partof(lo, n), lo, hi, n, h);
    }
    // Counts the k words of 1 to 16 characters at w, whose 16 bytes from their starts must be
    // readable (ready must have been called). The home slots of a batch of them are asked for
    // before the first is counted, so that their waits for memory overlap; a word found in
    // its home slot is counted there without a second look at its part.
    void countwords(const wordat *w, std::size_t k);

    std::size_t size() const { return words_; }

    // Part i holds the words whose first byte is i % 256, of up to 8 characters below 256 and
    // of 9 to 16 from there. Puts its words in byte order (a word that begins another first)
    // at the start of its slots and returns how many there are: the k-th is then at text(i, k)
    // with its count at count(i, k). The next count puts them back in their places.
    std::size_t sortpart(int i);
    std::string_view text(int i, uint32_t slot) const
    {
        std::size_t stride = i < 256 ? 12 : 20;
        const unsigned char *sl = parts_[i].slots + slot * stride;
        return {reinterpret_cast<const char *>(sl), load4(sl + stride - 4) & 31};
    }
    uint64_t count(int i, uint32_t slot) const;

private:
    struct part {
        // size slots of 12 or 20 bytes, an empty one and 8 bytes after them, so that the slot
        // after any can be read, and 16 bytes from any; a part not yet made has one empty
        // slot, shared.
        unsigned char *slots;
        uint32_t size = 0;
        uint32_t used = 0;
    };
    part &partof(uint64_t lo, std::size_t n) const { return parts_[(n > 8 ? 256 : 0) + firstbyte(lo)]; }
    static std::size_t homeof(uint64_t h, std::size_t size)
    {
        return static_cast<std::size_t>(((h & 0xFFFFFFFF) * size) >> 32);
    }
    template <std::size_t STRIDE>
    void countin(part &pt, uint64_t lo, uint64_t hi, std::size_t n, uint64_t h)
    {
        std::size_t home = homeof(h, pt.size);
        for (std::size_t i = home;; i = i + 1 == pt.size ? 0 : i + 1) {
            unsigned char *sl = pt.slots + i * STRIDE;
            uint32_t meta = load4(sl + STRIDE - 4);
            uint64_t differ = (load8(sl) ^ lo) | ((meta & 31) ^ n);
            if constexpr (STRIDE == 20)
                differ |= load8(sl + 8) ^ hi;
            if (differ == 0) {
                meta += 32;
                std::memcpy(sl + STRIDE - 4, &meta, 4);
                if (meta < 32)
                    carry(lo, hi, n);
                else if (i != home)
                    moveup<STRIDE>(pt, home, i);
                return;
            }
            if (meta == 0) {
                insert<STRIDE>(pt, i, lo, hi, n, h);
                return;
            }
        }
    }
    // A word found past its home slot moves up to the first slot on its way there that holds a
    // word counted less often, which goes to the found word's slot: it is still found there,
    // as every slot from its own home on is taken. So the words looked up most come to sit
    // where their look-ups begin.
    template <std::size_t STRIDE>
    static void moveup(part &pt, std::size_t home, std::size_t found)
    {
        unsigned char *f = pt.slots + found * STRIDE;
        uint32_t count = load4(f + STRIDE - 4) >> 5;
        for (std::size_t i = home; i != found; i = i + 1 == pt.size ? 0 : i + 1) {
            unsigned char *sl = pt.slots + i * STRIDE;
            if (load4(sl + STRIDE - 4) >> 5 < count) {
                unsigned char t[STRIDE];
                std::memcpy(t, sl, STRIDE);
                std::memcpy(sl, f, STRIDE);
                std::memcpy(f, t, STRIDE);
                return;
            }
        }
    }
    void prepare();
    template <std::size_t STRIDE>
    void insert(part &pt, std::size_t i, uint64_t lo, uint64_t hi, std::size_t n, uint64_t h);
    template <std::size_t STRIDE>
    void grow(part &pt, std::size_t size);
    void carry(uint64_t lo, uint64_t hi, std::size_t n);
    struct pendingword;
    void countrest(pendingword *q, std::size_t j, std::size_t m);

    const char *nomem_;
    part *parts_ = nullptr;
    uint64_t growths_ = 0;  // how many times a part has grown
    bool sorted_ = false;   // some part is in order at the start of its slots
    std::size_t words_ = 0;
    // The words whose counts have passed 27 bits, with what has carried out of them.
    struct carried {
        uint64_t lo, hi;
        std::size_t n;
        uint64_t extra;
    };
    carried *carried_ = nullptr;
    std::size_t ncarried_ = 0;
    std::vector<uint32_t> order_;  // room for grow
};

}  // namespace strtreedetail

template <class V>
class strtree {
public:
    explicit strtree(const treemessages &nomem) : nomem_(nomem), shorts_(nomem.tree) {}
    ~strtree();
    strtree(const strtree &) = delete;
    strtree &operator=(const strtree &) = delete;

    // Inserts s (or counts it, or drops it) as the variant says. s is only read, and need not
    // outlive the call.
    void tree(std::string_view s);

    // Inserts each of the n strings in turn, as tree does; they need only outlive the call.
    // Their look-ups overlap as those of strings given one at a time do, without a copy.
    void tree(const std::string_view *batch, std::size_t n);

    // Counting variant: counts the k words given by where they begin and their lengths (1 to
    // 16 characters each) as tree does; the 16 bytes from each word's start must be readable
    // (those past the word are not looked at). The slots of all of them are asked for before
    // the first is counted, so that their waits for memory overlap.
    using wordat = strtreedetail::wordat;
    void countwords(const wordat *w, std::size_t k)
        requires V::counting
    {
        shorts_.ready();
        shorts_.countwords(w, k);
    }

    // Writes every string in order: "%4d %s\n" (count and string) in the counting variant,
    // the string and a line end in the folding variant. The index is let go while printing
    // (a later tree builds it again), so that the set's memory is at its least then.
    void walkprint(textout &out);

    // The number of distinct strings.
    std::size_t size();

private:
    static constexpr std::size_t STEP = 8;         // strings between the stages of a look-up
    static constexpr std::size_t RING = 32;        // strings on their way: more than 2 STEP
    static constexpr std::size_t RINGBYTES = 256;  // a longer string goes straight in
    static constexpr std::size_t COUNTBYTES = V::counting ? 8 : 0;  // a node's count
    static constexpr int PARTBITS = 8;                // the index is in 256 parts
    static constexpr int TAGBITS = 24;                // hash bits a slot keeps
    static constexpr uint64_t REFMASK = (uint64_t{1} << (64 - TAGBITS)) - 1;

    // One part of the index: open addressing with linear probing, a power of two in size, at
    // most 13/16 full. A slot holds its string's tag (24 bits of its hash, never zero) above
    // the node's number; zero is an empty slot. A string's home slot is its tag modulo the
    // size, so growing a part needs no string.
    struct part {
        uint64_t *slots = nullptr;
        std::size_t mask = 0;   // the size less one
        std::size_t used = 0;
    };

    struct item {
        uint64_t key;   // of the characters the sort is at
        uint64_t ref;
    };

    static uint32_t tagof(uint64_t h)
    {
        auto t = static_cast<uint32_t>(h >> 32) & ((uint32_t{1} << TAGBITS) - 1);
        return t ? t : 1;
    }
    part &partof(uint64_t h) const { return parts_[h >> (64 - PARTBITS)]; }

    // A string's look-up on its way: its hash, the slot its look-up has reached, and the
    // growths of the index when it got there.
    struct lookup {
        uint64_t h;
        std::size_t at;
        uint64_t grows;
    };

    void flush();
    // A run of the sort: items whose strings agree on their first depth characters.
    struct sortrun {
        item *first, *last;
        std::size_t depth;
        bool whole;   // to be sorted with the full comparison from depth
    };
    std::size_t sort(item *order) const;
    void sortrest(std::vector<sortrun> &todo, item *spare, std::size_t sparesize) const;
    // The stages of a look-up: asking for the home slot, asking for the stored string the
    // slots name, and placing. Inlined where they are used: as calls that only ask for memory,
    // the compiler would take them for ones without effect and drop them.
    [[gnu::always_inline]] inline lookup first(uint64_t h) const;
    [[gnu::always_inline]] inline void ahead(lookup &q, std::size_t n) const;
    void last(std::string_view s, const lookup &q);
    void placering(uint64_t j);
    void place(std::string_view s, uint64_t h, std::size_t from);
    void printcounted(textout &out, const item *longs, std::size_t nlongs);
    void insert(part &pt, std::size_t slot, uint32_t tag, std::string_view s);
    bool ascend(std::string_view s);
    bool keep(std::string_view s);
    bool seen(uint64_t h);
    void printkept(textout &out, const item *order, std::size_t n);
    uint64_t strsave(std::string_view s);   // a new node holding a copy of s: its number
    void makeindex();
    void grow(part &pt);
    void dropindex();
    uint64_t nodesize(uint64_t ref) const;
    uint64_t keyat(uint64_t ref, std::size_t at) const;
    std::string_view view(uint64_t ref) const;
    unsigned char *node(uint64_t ref) const { return text_ + ref; }

    treemessages nomem_;

    // The nodes (strnode), back to back in the order the strings first came: the count (8
    // bytes, counting variant), the length (one byte, or the byte 255 and 8 bytes for a length
    // of 255 or more) and the characters. A node is known by the number of its first byte. The
    // region always has 16 bytes of room after the last node, so that a string's first 16
    // bytes can be read in one go.
    unsigned char *text_ = nullptr;
    std::size_t textbytes_ = 0, textroom_ = 0;
    std::size_t count_ = 0;
    uint64_t last_ = 0;          // the node stored last
    // The nodes are in ascending order as stored. The counting variant keeps its short words
    // apart, so its nodes are never taken for the whole set in order.
    bool ascending_ = !V::counting;

    // Folding variant: from the first string out of order on, while repeats are rare, each
    // string is stored as it comes, a repeat too, with no index: the sort puts the repeats of
    // a string next to each other, and printing keeps the first stored. Whether repeats are
    // rare is judged from a sample of the strings (those whose hash has its top 6 bits zero,
    // so that a string and its repeats are in it or out of it together), kept as their hashes
    // in a small set: once more than one in 16 of the sample are repeats, the index is made,
    // the repeats stored so far dropped, and used from then on.
    bool kept_ = false;          // the nodes may hold repeats
    bool repeating_ = V::counting;  // repeats are common: the index is used
    uint64_t *seen_ = nullptr;   // the sample's hashes, open addressing; zero is an empty slot
    std::size_t seenmask_ = 0, seenused_ = 0;
    uint64_t sampled_ = 0, repeats_ = 0;
    uint64_t keptcount_ = 0;    // strings stored with no index

    // Counting variant: the words of 1 to 16 characters; the nodes and the index hold the
    // longer ones.
    strtreedetail::shortcounts shorts_;

    // The index, made when the first string comes out of order; nullptr before that and
    // while it is let go. A growth of any of its parts counts in grows_.
    part *parts_ = nullptr;
    uint64_t grows_ = 0;

    // The strings on their way, string j in place j modulo RING; the strings from placed_ to
    // taken_ are not yet placed.
    char ring_[RING][RINGBYTES];
    std::size_t ringsize_[RING];
    lookup pending_[RING];
    uint64_t taken_ = 0, placed_ = 0;
};

extern template class strtree<countingtree>;
extern template class strtree<foldingtree>;

#endif
