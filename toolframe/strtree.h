// The string tree: a growing set of strings kept in sorted order as they arrive, written out in
// order at the end. Two variants share the shape and the operations:
//   counting    exact byte order (strcmp); an equal string adds one to the node's count
//   folding     foldcmp (letters folded to upper case); an equal string is dropped, the
//               spelling seen first stays
//
// The set is built the way its use asks for: every string is looked up in a hash index as it
// arrives (an equal string costs one look-up and no allocation, wherever it would have fallen in
// a tree), and the distinct strings are put in order once, when the set is printed. Their order
// is a strict total order consistent with the variant's equality, so the printed result is the
// in-order walk of a search tree built from the same strings: the same strings, in the same
// order, with the first spelling of each, whatever the order of the input. Sorted input costs no
// more than any other (no chain, no recursion), and the sort skips input that already comes in
// order or in reverse order.
//
// Each distinct string is copied once, with its count, into an arena that is never freed.
#ifndef KITBAG_STRTREE_H
#define KITBAG_STRTREE_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "textout.h"

// Storage handed out in large chunks and never given back.
class arena {
public:
    // n bytes aligned for any node; nullptr when memory is exhausted.
    void *alloc(std::size_t n);

private:
    char *p_ = nullptr;
    std::size_t left_ = 0;
};

// One distinct string: its count, its length and then its own NUL-terminated copy.
struct strnode {
    int64_t count;   // counting variant: times inserted
    std::size_t len;
    const char *string() const { return reinterpret_cast<const char *>(this + 1); }
    std::string_view view() const { return {string(), len}; }
};

// Orders s against t with the letters a to z folded to upper case and every byte taken as a
// signed 8-bit value; a proper prefix orders before the longer string unless the longer one
// goes on with a byte from 128 to 255, which orders before the end of a string. Negative, zero
// (equal ignoring case) or positive; at the first differing character, the difference of the
// two folded characters.
int foldcmp(std::string_view s, std::string_view t);

// Each variant gives its order (compare), an 8-byte key of a string's first characters whose
// unsigned order never contradicts it (a smaller key means a smaller string; equal keys say
// nothing), a hash for which equal strings hash alike, and its equality.
struct countingtree {
    static constexpr bool counting = true;
    static constexpr const char *treemsg = "wordtree: out of memory in tree";
    static constexpr const char *savemsg = "wordtree: out of memory in strsave";
    static int compare(std::string_view s, std::string_view t);
    static uint64_t key(std::string_view s);
    static uint64_t hashof(std::string_view s);
    static bool same(std::string_view s, std::string_view t) { return s == t; }
};

struct foldingtree {
    static constexpr bool counting = false;
    static constexpr const char *treemsg = "out of memory in tree";
    static constexpr const char *savemsg = "out of memory in strsave";
    static int compare(std::string_view s, std::string_view t) { return foldcmp(s, t); }
    static uint64_t key(std::string_view s);
    static uint64_t hashof(std::string_view s);
    static bool same(std::string_view s, std::string_view t);
};

template <class V>
class strtree {
public:
    // Inserts s (or counts it, or drops it) as the variant says. s is only read.
    void insert(std::string_view s);

    // Writes every string in order: "%4d %s\n" (count and string) in the counting variant,
    // the string and a line end in the folding variant.
    void walkprint(textout &out) const;

    // The number of distinct strings.
    std::size_t size() const { return order_.size(); }

private:
    struct item {
        uint64_t key;
        strnode *node;
    };
    struct slot {
        uint64_t hash;
        strnode *node;  // nullptr: empty
    };

    strnode *strsave(std::string_view s);
    void grow();
    void sort() const;

    arena mem_;
    std::vector<slot> slots_;           // open addressing, a power of two in size, at most half full
    mutable std::vector<item> order_;   // the distinct strings, put in order when printed
    mutable bool sorted_ = true;
};

extern template class strtree<countingtree>;
extern template class strtree<foldingtree>;

#endif
