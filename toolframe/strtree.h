// The string tree: a growing set of strings kept in sorted order as they arrive, written out in
// order at the end. Two variants share the shape and the operations:
//   counting    exact byte order (strcmp); an equal string adds one to the node's count
//   folding     foldcmp (letters folded to upper case); an equal string is dropped, the
//               spelling seen first stays
// The tree is kept balanced (AVL), so sorted input costs no more depth than any other, and a
// hash index over the stored strings lets a string that is already there skip the descent.
// Nodes and string copies come from an arena that is never freed.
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

struct strnode {
    const char *string;   // the node's own NUL-terminated copy
    std::size_t len;
    int64_t count;        // counting variant: times inserted
    strnode *left;
    strnode *right;
    uint32_t hash;        // for the index
    int height;           // of the subtree rooted here, for balancing
};

// Orders s against t with the letters a to z folded to upper case and every byte taken as a
// signed 8-bit value; a proper prefix orders before the longer string unless the longer one
// goes on with a byte from 128 to 255, which orders before the end of a string.
int foldcmp(std::string_view s, std::string_view t);

struct countingtree {
    static constexpr bool counting = true;
    static constexpr const char *treemsg = "wordtree: out of memory in tree";
    static constexpr const char *savemsg = "wordtree: out of memory in strsave";
    static int compare(std::string_view s, std::string_view t);
    static uint32_t hashof(std::string_view s);
    static bool same(std::string_view s, std::string_view t) { return s == t; }
};

struct foldingtree {
    static constexpr bool counting = false;
    static constexpr const char *treemsg = "out of memory in tree";
    static constexpr const char *savemsg = "out of memory in strsave";
    static int compare(std::string_view s, std::string_view t) { return foldcmp(s, t); }
    static uint32_t hashof(std::string_view s);
    static bool same(std::string_view s, std::string_view t);
};

template <class V>
class strtree {
public:
    // Inserts s (or counts it, or drops it) as the variant says.
    void insert(std::string_view s);

    // Writes every node in order: "%4d %s\n" (count and string) in the counting variant,
    // the string and a line end in the folding variant.
    void walkprint(textout &out) const { walkprint(out, root); }

    strnode *root = nullptr;
    std::size_t nodes = 0;

private:
    strnode *tree(strnode *p, std::string_view s, uint32_t h);
    strnode *strsave(strnode *n, std::string_view s);
    void walkprint(textout &out, const strnode *p) const;
    strnode *lookup(std::string_view s, uint32_t h) const;
    void index(strnode *n);

    arena mem_;
    std::vector<strnode *> slots_;  // open addressing, a power of two in size, at most half full
};

extern template class strtree<countingtree>;
extern template class strtree<foldingtree>;

#endif
