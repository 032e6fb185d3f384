// The counting tree's table of short words (strtreedetail::shortcounts, see strtree.h): the
// words of 1 to 16 characters, counted in slots of their own, in parts by first byte, and
// sorted part by part for printing.
#include "strtree.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#include "toolframe.h"

namespace strtreedetail {

// The slots of every part not yet made: one, empty, of either size, the empty one after it and
// the 8 bytes after that.
alignas(8) const unsigned char NOSLOTS[48] = {};

// A part's slots come from the allocator while small; a large part has pages of its own,
// which go back to the system when it grows, so that the holes its growth leaves do not
// stay in the process's memory. Its size fills the pages, which are all made at once, as
// its words are spread over all of them.
constexpr std::size_t OWNPAGES = 16u << 10;
constexpr std::size_t PAGE = 4096;
constexpr std::size_t FIRSTSLOTS = 64;        // of a part at its first word
constexpr std::size_t SMALLPART = 4u << 10;    // bytes of slots below which a part is kept emptier
constexpr std::size_t LARGEPART = 64u << 10;   // and from which it grows slowly

std::size_t slotbytes(std::size_t size, std::size_t stride)
{
    std::size_t bytes = (size + 1) * stride + 8;
    return bytes < OWNPAGES ? bytes : (bytes + PAGE - 1) / PAGE * PAGE;
}

// Zeroed room for about size slots of stride bytes, an empty one after them and 8 bytes more:
// sets size to the number it holds. nullptr when there is no memory.
unsigned char *newslots(std::size_t &size, std::size_t stride)
{
    std::size_t bytes = slotbytes(size, stride);
    if (bytes < OWNPAGES)
        return static_cast<unsigned char *>(std::calloc(bytes, 1));
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE;
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    size = (bytes - 8) / stride - 1;
    return static_cast<unsigned char *>(p);
}

void freeslots(unsigned char *slots, std::size_t size, std::size_t stride)
{
    if (slots == NOSLOTS)
        return;
    std::size_t bytes = slotbytes(size, stride);
    if (bytes < OWNPAGES)
        std::free(slots);
    else
        munmap(slots, bytes);
}

shortcounts::~shortcounts()
{
    if (parts_) {
        for (int i = 0; i < PARTS; ++i)
            freeslots(parts_[i].slots, parts_[i].size, i < 256 ? 12 : 20);
        std::free(parts_);
    }
    std::free(carried_);
}

// Stores a new word in the empty slot i of pt, and grows the part when it is full enough; a
// part not yet made is made first.
template <std::size_t STRIDE>
void shortcounts::insert(part &pt, std::size_t i, uint64_t lo, uint64_t hi, std::size_t n, uint64_t h)
{
    if (pt.slots == NOSLOTS) {
        grow<STRIDE>(pt, FIRSTSLOTS);
        i = homeof(h, pt.size);
    }
    unsigned char *sl = pt.slots + i * STRIDE;
    std::memcpy(sl, &lo, 8);
    if constexpr (STRIDE == 20)
        std::memcpy(sl + 8, &hi, 8);
    auto meta = static_cast<uint32_t>(32 | n);
    std::memcpy(sl + STRIDE - 4, &meta, 4);
    ++words_;
    // A part of a few pages grows when it is 3/5 full, so that a small vocabulary is found at
    // its home slots; a small part grows by a half, so that it is not moved too often while
    // the table fills; a large one by a quarter, so that the memory it leaves empty stays
    // small.
    if (++pt.used * 5 > pt.size * (pt.size * STRIDE < SMALLPART ? 3 : 4))
        grow<STRIDE>(pt, pt.size + pt.size / (pt.size * STRIDE < LARGEPART ? 2 : 4));
}

template void shortcounts::insert<12>(part &, std::size_t, uint64_t, uint64_t, std::size_t, uint64_t);
template void shortcounts::insert<20>(part &, std::size_t, uint64_t, uint64_t, std::size_t, uint64_t);

// Moves the words of pt into fresh slots, about size of them, each in its place, those with
// the highest counts first (a counting sort on the bits of the count), so that they take
// their home slots: they are the ones looked up most.
template <std::size_t STRIDE>
void shortcounts::grow(part &pt, std::size_t size)
{
    if (size > UINT32_MAX)
        die(nomem_);
    unsigned char *fresh = newslots(size, STRIDE);
    if (!fresh)
        die(nomem_);
    auto metaof = [](const unsigned char *sl) { return load4(sl + STRIDE - 4); };
    std::size_t first[34] = {};
    for (std::size_t k = 0; k < pt.size; ++k)
        if (uint32_t meta = metaof(pt.slots + k * STRIDE))
            ++first[33 - std::bit_width(meta >> 5)];
    for (std::size_t b = 1; b < 34; ++b)
        first[b] += first[b - 1];
    order_.resize(first[33]);
    for (std::size_t k = 0; k < pt.size; ++k)
        if (uint32_t meta = metaof(pt.slots + k * STRIDE))
            order_[--first[33 - std::bit_width(meta >> 5)]] = static_cast<uint32_t>(k);
    for (uint32_t k : order_) {
        const unsigned char *from = pt.slots + k * STRIDE;
        uint64_t lo = load8(from), hi = STRIDE == 20 ? load8(from + 8) : 0;
        std::size_t i = homeof(hash16(lo, hi, metaof(from) & 31), size);
        while (metaof(fresh + i * STRIDE))
            i = i + 1 == size ? 0 : i + 1;
        std::memcpy(fresh + i * STRIDE, from, STRIDE);
    }
    freeslots(pt.slots, pt.size, STRIDE);
    pt.slots = fresh;
    pt.size = static_cast<uint32_t>(size);
    ++growths_;
}

// What a word's length decides of its slot, in a table so that it costs no branch: the masks
// that keep its characters of the 16 bytes from its start, the first of its parts, and the
// size of a slot.
struct slotshape {
    uint64_t lo, hi;
    uint32_t part, stride;
};
struct slotshapes {
    slotshape s[17];
    constexpr slotshapes() : s()
    {
        for (std::size_t n = 0; n <= 16; ++n)
            s[n] = {FIRSTBYTES.m[n].lo, FIRSTBYTES.m[n].hi, n > 8 ? 256u : 0u, n > 8 ? 20u : 12u};
    }
};
constexpr slotshapes SHAPES;

// A word of a batch between asking for its home slot and counting it.
struct shortcounts::pendingword {
    uint64_t lo, hi;
    unsigned char *home;
    std::size_t n;
};

void shortcounts::countwords(const wordat *w, std::size_t k)
{
    constexpr std::size_t BATCH = 64;
    pendingword q[BATCH];
    for (std::size_t from = 0; from < k; from += BATCH) {
        std::size_t m = k - from < BATCH ? k - from : BATCH;
        const part *parts = parts_;
        for (std::size_t j = 0; j < m; ++j) {
            const char *p = w[from + j].p;
            std::size_t n = w[from + j].n;
            const slotshape &sh = SHAPES.s[n];
            uint64_t lo = load8(p) & sh.lo, hi = load8(p + 8) & sh.hi;
            const part &pt = parts[sh.part + firstbyte(lo)];
            unsigned char *home = pt.slots + homeof(hash16(lo, hi, n), pt.size) * sh.stride;
            __builtin_prefetch(home);
            q[j] = pendingword{lo, hi, home, n};
        }
        for (std::size_t j = 0; j < m; ++j) {
            // The home slot and the one after it (an empty one after the last), of 12 bytes or
            // 20, are compared without a branch between them; a short slot's second word of
            // characters (its count and the next slot's first bytes) is masked away, as are
            // the bytes after a word's end, which its length tells apart.
            const pendingword &e = q[j];
            const slotshape &sh = SHAPES.s[e.n];
            auto differ = [&e, &sh](const unsigned char *sl, uint32_t meta) {
                return (load8(sl) ^ e.lo) | ((load8(sl + 8) & sh.hi) ^ e.hi) | ((meta & 31) ^ e.n);
            };
            unsigned char *next = e.home + sh.stride;
            uint32_t meta0 = load4(e.home + sh.stride - 4), meta1 = load4(next + sh.stride - 4);
            bool athome = differ(e.home, meta0) == 0;
            unsigned char *sl = athome ? e.home : next;
            uint32_t meta = athome ? meta0 : meta1;
            bool found = athome | (differ(next, meta1) == 0);
            if (found && meta < ~uint32_t{31}) {
                meta += 32;
                std::memcpy(sl + sh.stride - 4, &meta, 4);
                continue;
            }
            countrest(q, j, m);
        }
    }
}

// Counts q[j], which is not in its home slot (or whose count carries), and, when that grows
// its part, finds the home slots of q[j + 1] to q[m - 1] again.
void shortcounts::countrest(pendingword *q, std::size_t j, std::size_t m)
{
    uint64_t growths = growths_;
    count(q[j].lo, q[j].hi, q[j].n, hash16(q[j].lo, q[j].hi, q[j].n));
    if (growths_ == growths)
        return;
    for (std::size_t i = j + 1; i < m; ++i) {
        pendingword &e = q[i];
        const part &pt = partof(e.lo, e.n);
        e.home = pt.slots + homeof(hash16(e.lo, e.hi, e.n), pt.size) * SHAPES.s[e.n].stride;
    }
}

// Makes the parts at the first word, each with the one shared empty slot; after printing,
// puts each part's words back in their places.
void shortcounts::prepare()
{
    if (parts_) {
        for (int i = 0; i < PARTS; ++i) {
            part &pt = parts_[i];
            if (pt.slots == NOSLOTS)
                continue;
            if (i < 256)
                grow<12>(pt, pt.size);
            else
                grow<20>(pt, pt.size);
        }
        sorted_ = false;
        return;
    }
    parts_ = static_cast<part *>(std::calloc(PARTS, sizeof(part)));
    if (!parts_)
        die(nomem_);
    for (int i = 0; i < PARTS; ++i) {
        parts_[i].slots = const_cast<unsigned char *>(NOSLOTS);
        parts_[i].size = 1;
    }
}

// A word whose count has passed 27 bits: what carried out of it is kept on the side.
void shortcounts::carry(uint64_t lo, uint64_t hi, std::size_t n)
{
    for (std::size_t k = 0; k < ncarried_; ++k) {
        if (carried_[k].lo == lo && carried_[k].hi == hi && carried_[k].n == n) {
            carried_[k].extra += uint64_t{1} << 27;
            return;
        }
    }
    auto *more = static_cast<carried *>(std::realloc(carried_, (ncarried_ + 1) * sizeof(carried)));
    if (!more)
        die(nomem_);
    carried_ = more;
    carried_[ncarried_++] = carried{lo, hi, n, uint64_t{1} << 27};
}

uint64_t shortcounts::count(int i, uint32_t slot) const
{
    std::size_t stride = i < 256 ? 12 : 20;
    const unsigned char *sl = parts_[i].slots + slot * stride;
    uint32_t meta = load4(sl + stride - 4);
    uint64_t n = meta >> 5;
    uint64_t lo = load8(sl), hi = stride == 20 ? load8(sl + 8) : 0;
    for (std::size_t c = 0; c < ncarried_; ++c)
        if (carried_[c].lo == lo && carried_[c].hi == hi && carried_[c].n == (meta & 31))
            n += carried_[c].extra;
    return n;
}

namespace {

// Sorts the n slots of STRIDE bytes at v, whose words agree on their first at characters, into
// byte order (a word that begins another first): a radix sort on the characters from the
// highest, in place, each slot swapped into its bucket, while a run is long; a shorter one by
// comparisons of the characters as big-endian numbers and then of the lengths.
template <std::size_t STRIDE>
void sortslots(unsigned char *r, std::size_t n, std::size_t at)
{
    constexpr std::size_t LONGRUN = 256, CHARS = STRIDE - 4;
    struct slot {
        unsigned char b[STRIDE];
    };
    auto *v = reinterpret_cast<slot *>(r);
    while (n >= LONGRUN && at < CHARS) {
        uint32_t count[256] = {}, head[256], end[256];
        for (std::size_t k = 0; k < n; ++k)
            ++count[v[k].b[at]];
        if (count[v[0].b[at]] == n) {
            ++at;  // one value of this character for all: nothing to move
            continue;
        }
        uint32_t sum = 0;
        for (int c = 0; c < 256; ++c) {
            head[c] = sum;
            sum += count[c];
            end[c] = sum;
        }
        // Each slot is swapped into its bucket until the one that lands where it stood belongs
        // there.
        for (unsigned c = 0; c < 256; ++c) {
            while (head[c] < end[c]) {
                slot x = v[head[c]];
                unsigned xc = x.b[at];
                while (xc != c) {
                    std::swap(x, v[head[xc]++]);
                    xc = x.b[at];
                }
                v[head[c]++] = x;
            }
        }
        std::size_t from = 0;
        for (int c = 0; c < 256; from += count[c], ++c)
            if (count[c] > 1)
                sortslots<STRIDE>(r + from * STRIDE, count[c], at + 1);
        return;
    }
    auto be = [](const unsigned char *p) { return little ? __builtin_bswap64(load8(p)) : load8(p); };
    std::sort(v, v + n, [&be](const slot &x, const slot &y) {
        uint64_t a = be(x.b), c = be(y.b);
        if constexpr (STRIDE == 20) {
            if (a == c) {
                a = be(x.b + 8);
                c = be(y.b + 8);
            }
        }
        return a != c ? a < c : (load4(x.b + CHARS) & 31) < (load4(y.b + CHARS) & 31);
    });
}

}  // namespace

std::size_t shortcounts::sortpart(int i)
{
    if (!parts_ || parts_[i].slots == NOSLOTS)
        return 0;
    part &pt = parts_[i];
    std::size_t stride = i < 256 ? 12 : 20;
    std::size_t n = 0;
    for (std::size_t k = 0; k < pt.size; ++k) {
        const unsigned char *sl = pt.slots + k * stride;
        if (load4(sl + stride - 4) == 0)
            continue;
        if (n != k)
            std::memmove(pt.slots + n * stride, sl, stride);
        ++n;
    }
    // The slots after the words are left empty, so that the slot after any word reads as
    // none; the words of a part share their first character.
    std::memset(pt.slots + n * stride, 0, (pt.size - n) * stride);
    sorted_ = true;
    if (i < 256)
        sortslots<12>(pt.slots, n, 1);
    else
        sortslots<20>(pt.slots, n, 1);
    return n;
}

}  // namespace strtreedetail
