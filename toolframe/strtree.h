// The string tree: a growing set of strings kept in sorted order as they arrive, written out in
// order at the end. Two variants share the shape and the operations:
//   counting    exact byte order (strcmp); an equal string adds one to the node's count
//   folding     foldcmp (letters folded to upper case); an equal string is dropped, the
//               spelling seen first stays
//
// The set is built the way its use asks for. Every string is looked up in a hash index as it
// arrives, so an equal string costs one look-up and no allocation, wherever it would have
// fallen in a tree; the distinct strings are put in order once, when the set is printed. Their
// order is a strict total order consistent with the variant's equality, so what is printed is
// the in-order walk of a search tree built from the same strings: the same strings in the same
// order, each with its first spelling (and its count), whatever the order of the input. The
// sort works on 8-byte keys of the strings' characters, eight characters at a time, and passes
// over input that comes in order or in reverse order; sorted input costs no more than any
// other (no chain, no recursion).
//
// Strings arrive a few dozen at a time: tree copies each into a short queue, and the queue is
// looked up as one batch, so that the memory the index and the stored strings need is fetched
// for all of them at once instead of one wait after another.
//
// Each distinct string is stored once, with its length (and count), in one region that grows
// and is never given back while the set lives.
#ifndef KITBAG_STRTREE_H
#define KITBAG_STRTREE_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "textout.h"

// Orders s against t with the letters a to z folded to upper case and every byte taken as a
// signed 8-bit value; a proper prefix orders before the longer string unless the longer one
// goes on with a byte from 128 to 255, which orders before the end of a string. Negative, zero
// (equal ignoring case) or positive; at the first differing character, the difference of the
// two folded characters.
int foldcmp(std::string_view s, std::string_view t);

// Each variant gives its order (compare), an 8-byte key of a string's first characters whose
// unsigned order never contradicts it (a smaller key means a smaller string; equal keys say
// nothing), whether two strings with equal keys agree on all eight characters the key covers
// (onward, given the key and how many characters the string has there), a hash for which equal
// strings hash alike, and its equality.
struct countingtree {
    static constexpr bool counting = true;
    static int compare(std::string_view s, std::string_view t);
    static uint64_t key(std::string_view s);
    static bool onward(uint64_t, std::size_t left) { return left >= 8; }
    static uint64_t hashof(std::string_view s);
    static bool same(std::string_view s, std::string_view t) { return s == t; }
};

struct foldingtree {
    static constexpr bool counting = false;
    static int compare(std::string_view s, std::string_view t) { return foldcmp(s, t); }
    static uint64_t key(std::string_view s);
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

template <class V>
class strtree {
public:
    explicit strtree(const treemessages &nomem) : nomem_(nomem) {}
    ~strtree();
    strtree(const strtree &) = delete;
    strtree &operator=(const strtree &) = delete;

    // Inserts s (or counts it, or drops it) as the variant says. s is only read, and need not
    // outlive the call.
    void tree(std::string_view s);

    // Writes every string in order: "%4d %s\n" (count and string) in the counting variant,
    // the string and a line end in the folding variant. The index is let go while printing
    // (a later tree builds it again), so that the set's memory is at its least then.
    void walkprint(textout &out);

    // The number of distinct strings.
    std::size_t size();

private:
    static constexpr std::size_t QUEUED = 32;         // strings looked up together
    static constexpr std::size_t QUEUEBYTES = 8192;   // a longer string goes straight in
    static constexpr std::size_t HEAD = V::counting ? 2 : 1;  // words before a node's text

    struct item {
        uint64_t key;   // of the characters the sort is at
        uint64_t ref;
    };

    void flush();
    void sort(std::vector<item> &order) const;
    void lookup(const std::string_view *batch, std::size_t n);
    void place(std::string_view s, uint64_t h);
    uint64_t strsave(std::string_view s);   // a new node holding a copy of s: its number
    void reindex(std::size_t atleast);
    uint64_t *node(uint64_t ref) const { return text_ + ref; }
    std::string_view view(uint64_t ref) const;

    treemessages nomem_;

    // The nodes (strnode): the stored strings, back to back in insertion order, each HEAD 8-byte
    // words (count, then length) and then its characters with a NUL, rounded up to whole words.
    // A node is known by the number of the word where it begins.
    uint64_t *text_ = nullptr;
    std::size_t textwords_ = 0, textroom_ = 0;   // in 8-byte words
    std::size_t count_ = 0;

    // The index: open addressing, a power of two in size, at most half full. A slot holds the
    // high half of its string's hash and the node's number plus one; zero is an empty slot. A
    // string's home slot is the high half of its hash modulo the size, so growing the index
    // needs no string.
    uint64_t *slots_ = nullptr;
    std::size_t nslots_ = 0;

    // The queue of strings not yet looked up.
    char queue_[QUEUEBYTES];
    std::string_view queued_[QUEUED];
    std::size_t nqueued_ = 0, queuebytes_ = 0;
};

extern template class strtree<countingtree>;
extern template class strtree<foldingtree>;

#endif
