#include "strtree.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <tuple>
#include <sys/mman.h>
#include <vector>

#include "foldeq.h"
#include "toolframe.h"

using namespace strtreedetail;

namespace {

constexpr std::size_t AHEAD = 16;  // stored strings asked for ahead of their turn in a loop
constexpr uint64_t ONES = 0x0101010101010101ull;
constexpr uint64_t HIGHS = 0x8080808080808080ull;

int up(char c) { return static_cast<signed char>(upper(static_cast<unsigned char>(c))); }

// Up to eight bytes from p (n of them, at most 8) as one word, the first byte lowest; the bytes
// beyond n are zero.
uint64_t load(const char *p, std::size_t n)
{
    uint64_t w = 0;
    if (n > 0)  // an empty string may have no characters to point at
        std::memcpy(&w, p, n < 8 ? n : 8);
    if constexpr (!little)
        w = __builtin_bswap64(w);
    return w;
}

// The eight bytes of w with a to z turned into A to Z and every other byte unchanged.
uint64_t fold8(uint64_t w)
{
    uint64_t low7 = w & ~HIGHS;
    uint64_t froma = low7 + 0x1F * ONES;  // high bit set where the byte is 0x61 or more
    uint64_t pastz = low7 + 0x05 * ONES;  // high bit set where the byte is past 0x7A
    uint64_t lower = froma & ~pastz & ~w & HIGHS;
    return w ^ (lower >> 2);
}

// Up to 16 bytes from p (n of them) as two words, lo the first eight, in memory order; the
// bytes beyond n are zero. Only the n bytes are read.
void load16(const char *p, std::size_t n, uint64_t &lo, uint64_t &hi)
{
    if constexpr (little) {
        // Overlapping loads from both ends of the string, shifted into place.
        if (n >= 8) {
            lo = load8(p);
            hi = n > 8 ? load8(p + n - 8) >> (8 * (16 - n)) : 0;
        } else if (n >= 4) {
            uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            lo = a | (uint64_t{b} << (8 * (n - 4)));
            hi = 0;
        } else if (n > 0) {
            auto byte = [p](std::size_t i) { return uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
            lo = byte(0) | byte(n / 2) | byte(n - 1);
            hi = 0;
        } else {
            lo = hi = 0;
        }
    } else {
        uint64_t w[2] = {0, 0};
        if (n > 0)
            std::memcpy(w, p, n < 16 ? n : 16);
        lo = w[0];
        hi = w[1];
    }
}

// The hash that countwords computes for short words; a longer string adds one product for each
// further 16 bytes (the last 16 taken from its end), each with a key of its own position, and
// the sum is mixed with the length. Every 8 bytes are masked with mask first.
uint64_t hashbytes(std::string_view s, uint64_t mask)
{
    const char *p = s.data();
    std::size_t n = s.size();
    uint64_t lo, hi;
    if (n <= 16) {
        load16(p, n, lo, hi);
        return hash16(lo & mask, hi & mask, n);
    }
    uint64_t acc = hash16(load8(p) & mask, load8(p + 8) & mask, n);
    uint64_t k = K2;
    for (std::size_t i = 16; n - i > 16; i += 16, k += K0)
        acc += mum((load8(p + i) & mask) ^ k, (load8(p + i + 8) & mask) ^ K1);
    acc += mum((load8(p + n - 16) & mask) ^ K1, (load8(p + n - 8) & mask) ^ k);
    return mum(acc ^ K0, (acc >> 29) ^ K2);
}

// Whether a string is in the sample by which the folding variant judges how often strings
// repeat: a cheap mix of all its bytes (masked with mask, so that equal strings mix alike),
// for about one string in 64.
bool sampled(std::string_view s, uint64_t mask)
{
    const char *p = s.data();
    std::size_t n = s.size();
    uint64_t w = 0;
    if (n < 8) {
        w = load(p, n) & mask;
    } else {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            w ^= load8(p + i) & mask;
        w = std::rotl(w, 29) ^ (load8(p + n - 8) & mask);
    }
    return mum(w ^ K0, n ^ K1) >> 58 == 0;
}

// The region of the stored strings grows by remapping, which moves no bytes; it is given huge
// pages once it is large enough to fill some.
constexpr std::size_t HUGE = 2u << 20;
constexpr std::size_t HUGEFROM = 4 * HUGE;
constexpr std::size_t FIRSTROOM = 64u << 10;

void *growmap(void *old, std::size_t oldsize, std::size_t size)
{
    void *p = old ? mremap(old, oldsize, size, MREMAP_MAYMOVE)
                  : mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    if (size >= HUGEFROM)
        madvise(p, size, MADV_HUGEPAGE);
    return p;
}

// Room for n items of T, which are not made (T is a plain type): a large one is mapped on its
// own and given huge pages, as the stored strings' region is, since the sort fills every page
// of it at once; a small one, or one the system cannot map, comes from the allocator.
template <class T>
class bigarray {
public:
    explicit bigarray(std::size_t n) : bytes_(n * sizeof(T))
    {
        if (bytes_ >= 2 * HUGE)
            p_ = static_cast<T *>(growmap(nullptr, 0, bytes_));
        mapped_ = p_ != nullptr;
        if (!mapped_)
            p_ = static_cast<T *>(::operator new(bytes_ ? bytes_ : 1));
    }
    ~bigarray()
    {
        if (mapped_)
            munmap(p_, bytes_);
        else
            ::operator delete(p_);
    }
    bigarray(const bigarray &) = delete;
    bigarray &operator=(const bigarray &) = delete;
    T *get() const { return p_; }
    T &operator[](std::size_t i) const { return p_[i]; }

private:
    std::size_t bytes_;
    T *p_ = nullptr;
    bool mapped_ = false;
};

}  // namespace

int foldcmp(std::string_view s, std::string_view t)
{
    std::size_t n = s.size() < t.size() ? s.size() : t.size();
    std::size_t i = foldmismatch(s.data(), t.data(), n);
    if (i < n)
        return up(s[i]) - up(t[i]);
    if (s.size() == t.size())
        return 0;
    if (s.size() < t.size())
        return up(t[n]) < 0 ? 1 : -1;
    int c = up(s[n]);
    return c < 0 ? -1 : (c > 0 ? c : 1);
}

int countingtree::compare(std::string_view s, std::string_view t)
{
    std::size_t n = s.size() < t.size() ? s.size() : t.size();
    int c = n > 0 ? std::memcmp(s.data(), t.data(), n) : 0;
    if (c != 0)
        return c;
    return s.size() < t.size() ? -1 : s.size() > t.size();
}

// The first eight bytes, the first one highest, zeros after the end: byte order, with a string
// that ends ordering before one that goes on.
uint64_t countingtree::keyword(uint64_t w) { return __builtin_bswap64(w); }

uint64_t countingtree::key(std::string_view s) { return keyword(load(s.data(), s.size())); }

uint64_t countingtree::hashof(std::string_view s) { return hashbytes(s, hashmask); }

// The first eight characters folded, each with its top bit flipped so that the signed order of
// characters becomes the unsigned order of key bytes. From the first NUL character or the end of
// the string on, every key byte is 0x80 (a NUL's own key byte): a string that ends and one that
// goes on with a NUL there get equal keys from that point, and the full comparison decides.
uint64_t foldingtree::keyword(uint64_t w)
{
    w = fold8(w);
    uint64_t zeros = (w - ONES) & ~w & HIGHS;  // exact up to the first zero byte
    if (zeros)
        w &= (zeros & (0 - zeros)) - 1;  // keeps the bytes below the first zero byte
    return __builtin_bswap64(w ^ HIGHS);
}

uint64_t foldingtree::key(std::string_view s) { return keyword(load(s.data(), s.size())); }

uint64_t foldingtree::hashof(std::string_view s) { return hashbytes(s, hashmask); }

bool foldingtree::same(std::string_view s, std::string_view t)
{
    return s.size() == t.size() && foldeq(s.data(), t.data(), s.size());
}

template <class V>
strtree<V>::~strtree()
{
    dropindex();
    if (text_)
        munmap(text_, textroom_);
    std::free(seen_);
}

// How many bytes the node at ref takes, its characters included.
template <class V>
uint64_t strtree<V>::nodesize(uint64_t ref) const
{
    const unsigned char *n = node(ref) + COUNTBYTES;
    if (n[0] < 255)
        return COUNTBYTES + 1 + n[0];
    return COUNTBYTES + 9 + load8(n + 1);
}

// The key of the stored string at ref from its character at on: its eight bytes there read
// at once (the region has room after the last node) and those past its end cleared.
template <class V>
uint64_t strtree<V>::keyat(uint64_t ref, std::size_t at) const
{
    std::string_view s = view(ref);
    if (at >= s.size())
        return V::keyword(0);
    uint64_t w = load8(s.data() + at);
    if constexpr (!little)
        w = __builtin_bswap64(w);
    if (std::size_t left = s.size() - at; left < 8)
        w &= (uint64_t{1} << (8 * left)) - 1;
    return V::keyword(w);
}

template <class V>
std::string_view strtree<V>::view(uint64_t ref) const
{
    const unsigned char *n = node(ref) + COUNTBYTES;
    if (n[0] < 255)
        return {reinterpret_cast<const char *>(n + 1), n[0]};
    return {reinterpret_cast<const char *>(n + 9), static_cast<std::size_t>(load8(n + 1))};
}

// Appends a node for s to the text region and returns its number.
template <class V>
uint64_t strtree<V>::strsave(std::string_view s)
{
    std::size_t head = COUNTBYTES + (s.size() < 255 ? 1 : 9);
    std::size_t need = textbytes_ + head + s.size() + 16;
    // A node's number must fit below a slot's tag.
    if (need < s.size() || need > REFMASK)
        die(nomem_.strsave);
    if (need > textroom_) {
        std::size_t room = std::max({textroom_ * 2, need, FIRSTROOM});
        if (room >= HUGE)
            room = (room + HUGE - 1) / HUGE * HUGE;
        void *p = growmap(text_, textroom_, room);
        if (!p)
            die(nomem_.strsave);
        text_ = static_cast<unsigned char *>(p);
        textroom_ = room;
    }
    uint64_t ref = textbytes_;
    unsigned char *n = node(ref);
    if constexpr (V::counting) {
        uint64_t one = 1;
        std::memcpy(n, &one, 8);
    }
    n += COUNTBYTES;
    if (s.size() < 255) {
        *n++ = static_cast<unsigned char>(s.size());
    } else {
        *n++ = 255;
        uint64_t len = s.size();
        std::memcpy(n, &len, 8);
        n += 8;
    }
    if (!s.empty())
        std::memcpy(n, s.data(), s.size());
    textbytes_ += head + s.size();
    return ref;
}

// Stores s in the empty slot of pt that its look-up ended at.
template <class V>
void strtree<V>::insert(part &pt, std::size_t slot, uint32_t tag, std::string_view s)
{
    last_ = strsave(s);
    pt.slots[slot] = (uint64_t{tag} << (64 - TAGBITS)) | last_;
    ++count_;
    if (++pt.used * 16 > (pt.mask + 1) * 13)
        grow(pt);
}

// Doubles the size of one part of the index, moving what it holds.
template <class V>
void strtree<V>::grow(part &pt)
{
    std::size_t size = (pt.mask + 1) * 2;
    if (size > (std::size_t{1} << TAGBITS)) {
        // The tags name no more home slots: the part fills up further instead, as long as an
        // empty slot is left to end a look-up.
        if (pt.used >= pt.mask)
            die(nomem_.tree);
        return;
    }
    auto *fresh = static_cast<uint64_t *>(std::calloc(size, 8));
    if (!fresh)
        die(nomem_.tree);
    std::size_t mask = size - 1;
    for (std::size_t i = 0; i <= pt.mask; ++i) {
        uint64_t e = pt.slots[i];
        if (!e)
            continue;
        std::size_t j = (e >> (64 - TAGBITS)) & mask;
        while (fresh[j])
            j = (j + 1) & mask;
        fresh[j] = e;
    }
    std::free(pt.slots);
    pt.slots = fresh;
    pt.mask = mask;
    ++grows_;
}

// Makes the index, sized for the strings stored so far, and fills it from them. Stored repeats
// (kept while the index was not used) are dropped, the nodes after them moved down, so that the
// first of each string stays.
template <class V>
void strtree<V>::makeindex()
{
    parts_ = static_cast<part *>(std::calloc(std::size_t{1} << PARTBITS, sizeof(part)));
    if (!parts_)
        die(nomem_.tree);
    std::size_t size = 16;
    while (size * 13 < ((count_ >> PARTBITS) + 1) * 16 * 2)
        size *= 2;
    for (std::size_t i = 0; i < (std::size_t{1} << PARTBITS); ++i) {
        parts_[i].slots = static_cast<uint64_t *>(std::calloc(size, 8));
        if (!parts_[i].slots)
            die(nomem_.tree);
        parts_[i].mask = size - 1;
    }
    uint64_t to = 0;
    std::size_t count = 0;
    for (uint64_t ref = 0; ref < textbytes_;) {
        uint64_t bytes = nodesize(ref);
        std::string_view s = view(ref);
        uint64_t h = V::hashof(s);
        part &pt = partof(h);
        uint32_t tag = tagof(h);
        std::size_t i = tag & pt.mask;
        bool repeat = false;
        for (; pt.slots[i]; i = (i + 1) & pt.mask) {
            uint64_t e = pt.slots[i];
            if (kept_ && (e >> (64 - TAGBITS)) == tag && V::same(s, view(e & REFMASK))) {
                repeat = true;
                break;
            }
        }
        if (!repeat) {
            if (to != ref)
                std::memmove(node(to), node(ref), bytes);
            pt.slots[i] = (uint64_t{tag} << (64 - TAGBITS)) | to;
            last_ = to;
            to += bytes;
            ++count;
            if (++pt.used * 16 > (pt.mask + 1) * 13)
                grow(pt);
        }
        ref += bytes;
    }
    textbytes_ = to;
    count_ = count;
    kept_ = false;
}

template <class V>
void strtree<V>::dropindex()
{
    if (!parts_)
        return;
    for (std::size_t i = 0; i < (std::size_t{1} << PARTBITS); ++i)
        std::free(parts_[i].slots);
    std::free(parts_);
    parts_ = nullptr;
}

// While the strings come in ascending order, a new one only has to be compared with the last:
// it is stored, or counted or dropped when it equals the last. False when s is out of order;
// from then on the index is needed.
template <class V>
bool strtree<V>::ascend(std::string_view s)
{
    int c = count_ ? V::compare(s, view(last_)) : 1;
    if (c > 0) {
        last_ = strsave(s);
        ++count_;
        return true;
    }
    if (c == 0) {
        if constexpr (V::counting) {
            uint64_t count = load8(node(last_)) + 1;
            std::memcpy(node(last_), &count, 8);
        }
        return true;
    }
    ascending_ = false;
    return false;
}

// Whether a sampled string's hash h is in the sample already; it is put there if not.
template <class V>
bool strtree<V>::seen(uint64_t h)
{
    if (h == 0)
        h = 1;
    if ((seenused_ + 1) * 2 > seenmask_) {
        std::size_t size = seenmask_ ? (seenmask_ + 1) * 2 : 1024;
        auto *fresh = static_cast<uint64_t *>(std::calloc(size, 8));
        if (!fresh)
            die(nomem_.tree);
        for (std::size_t k = 0; seen_ && k <= seenmask_; ++k) {
            if (!seen_[k])
                continue;
            std::size_t j = seen_[k] & (size - 1);
            while (fresh[j])
                j = (j + 1) & (size - 1);
            fresh[j] = seen_[k];
        }
        std::free(seen_);
        seen_ = fresh;
        seenmask_ = size - 1;
    }
    for (std::size_t j = h & seenmask_;; j = (j + 1) & seenmask_) {
        if (seen_[j] == h)
            return true;
        if (!seen_[j]) {
            seen_[j] = h;
            ++seenused_;
            return false;
        }
    }
}

// Folding variant, with no index: stores s as it comes, unless repeats have been found common
// in the sample, which s may be the one to show. False when the index is to be used.
template <class V>
bool strtree<V>::keep(std::string_view s)
{
    if (repeating_)
        return false;
    if (!kept_) {
        // The strings stored in order so far belong in the sample too, so that their repeats
        // are seen as repeats.
        kept_ = true;
        for (uint64_t ref = 0; ref < textbytes_; ref += nodesize(ref))
            if (sampled(view(ref), V::hashmask))
                seen(V::hashof(view(ref)));
    }
    if (sampled(s, V::hashmask)) {
        ++sampled_;
        if (seen(V::hashof(s)) && ++repeats_ * 16 > sampled_ && sampled_ >= 64) {
            repeating_ = true;
            return false;
        }
    }
    // A few strings outside the sample, repeated many times, are repeats the sample cannot
    // see; they show as a sample much smaller than one string in 64 of those stored (of
    // distinct strings, 1,024 of 65,536 are sampled, give or take 32): when fewer than one in
    // 96 are, the index is made as well.
    if ((++keptcount_ & 4095) == 0 && keptcount_ >= 65536 && sampled_ * 96 < keptcount_) {
        repeating_ = true;
        return false;
    }
    last_ = strsave(s);
    ++count_;
    return true;
}

// Looks s up in the index, with h its hash, and stores or counts it; the look-up begins at the
// slot from, which is the string's home slot or one that the middle stage reached since the
// index last grew (the slots before it on the way from home held other strings then, and still
// do).
template <class V>
void strtree<V>::place(std::string_view s, uint64_t h, std::size_t from)
{
    part &pt = partof(h);
    uint32_t tag = tagof(h);
    for (std::size_t i = from;; i = (i + 1) & pt.mask) {
        uint64_t e = pt.slots[i];
        if (!e) {
            insert(pt, i, tag, s);
            return;
        }
        if ((e >> (64 - TAGBITS)) == tag && V::same(s, view(e & REFMASK))) {
            if constexpr (V::counting) {
                uint64_t count = load8(node(e & REFMASK)) + 1;
                std::memcpy(node(e & REFMASK), &count, 8);
            }
            return;
        }
    }
}

// The string's home slot, whose slot is asked for, and the growths of the index so far.
template <class V>
typename strtree<V>::lookup strtree<V>::first(uint64_t h) const
{
    const part &pt = partof(h);
    std::size_t home = tagof(h) & pt.mask;
    __builtin_prefetch(&pt.slots[home]);
    return lookup{h, home, grows_};
}

// The middle stage of the look-up of a string of n characters: from its home slot on, to the
// first slot that names a string of its tag or is empty; the stored string there, if any, is
// asked for (its first characters and its last). The look-up's last stage begins there.
template <class V>
void strtree<V>::ahead(lookup &q, std::size_t n) const
{
    const part &pt = partof(q.h);
    uint32_t tag = tagof(q.h);
    for (std::size_t i = q.at;; i = (i + 1) & pt.mask) {
        uint64_t e = pt.slots[i];
        if (!e || (e >> (64 - TAGBITS)) == tag) {
            q.at = i;
            if (e) {
                __builtin_prefetch(node(e & REFMASK));
                __builtin_prefetch(node(e & REFMASK) + COUNTBYTES + n);
            }
            return;
        }
    }
}

// The last stage: where the middle one stopped, unless the index has grown since (its slots
// moved); from the home slot again if it has.
template <class V>
void strtree<V>::last(std::string_view s, const lookup &q)
{
    place(s, q.h, q.grows == grows_ ? q.at : tagof(q.h) & partof(q.h).mask);
}

template <class V>
void strtree<V>::placering(uint64_t j)
{
    last(std::string_view(ring_[j % RING], ringsize_[j % RING]), pending_[j % RING]);
}

template <class V>
void strtree<V>::flush()
{
    for (; placed_ < taken_; ++placed_)
        placering(placed_);
}

template <class V>
void strtree<V>::tree(std::string_view s)
{
    if constexpr (V::counting) {
        if (!s.empty() && s.size() <= 16) {
            uint64_t lo, hi;
            load16(s.data(), s.size(), lo, hi);
            shorts_.ready();
            shorts_.count(lo, hi, s.size(), hash16(lo, hi, s.size()));
            return;
        }
    }
    if (!parts_) {
        if (ascending_ && ascend(s))
            return;
        if (keep(s))
            return;
        makeindex();
    }
    if (s.size() > RINGBYTES) {
        flush();
        uint64_t h = V::hashof(s);
        place(s, h, tagof(h) & partof(h).mask);
        return;
    }
    uint64_t j = taken_++;
    pending_[j % RING] = first(V::hashof(s));
    ringsize_[j % RING] = s.size();
    if (!s.empty())
        std::memcpy(ring_[j % RING], s.data(), s.size());
    if (j >= placed_ + STEP)
        ahead(pending_[(j - STEP) % RING], ringsize_[(j - STEP) % RING]);
    if (j >= placed_ + 2 * STEP)
        placering(placed_++);
}

template <class V>
void strtree<V>::tree(const std::string_view *batch, std::size_t n)
{
    if constexpr (V::counting) {
        for (std::size_t k = 0; k < n; ++k)
            tree(batch[k]);
        return;
    }
    std::size_t j = 0;
    if (!parts_) {
        while (j < n && ascending_ && ascend(batch[j]))
            ++j;
        while (j < n && keep(batch[j]))
            ++j;
        if (j == n)
            return;
        makeindex();
    }
    flush();
    // The same three stages as for strings given one at a time, on the strings where they are.
    lookup q[RING];
    for (std::size_t k = j; k < n + 2 * STEP; ++k) {
        if (k < n)
            q[k % RING] = first(V::hashof(batch[k]));
        if (k >= j + STEP && k - STEP < n)
            ahead(q[(k - STEP) % RING], batch[k - STEP].size());
        if (k >= j + 2 * STEP && k - 2 * STEP < n)
            last(batch[k - 2 * STEP], q[(k - 2 * STEP) % RING]);
    }
}

template <class V>
std::size_t strtree<V>::size()
{
    flush();
    if (kept_)
        makeindex();  // which drops the repeats
    return count_ + shorts_.size();
}

// Sorts the runs of todo, each of whose strings agree on their first depth characters (in the
// variant's order) and whose keys are of the eight characters from there: a multikey radix
// sort on the keys, eight characters at a time. In one pass over a run's keys, the bytes on
// which all agree are found and passed over, and keys already in order are seen as such; a long
// run is distributed by the first byte on which its keys differ, through spare when it fits
// there (two passes in order, which keep the order of the items of each byte), else in place
// (a chain of swaps); a short one is sorted on its keys alone. Each group of equal keys whose
// strings all have the key's eight characters goes on with the keys of the next eight, read
// from the strings once for the group rather than once for every comparison; a group that
// cannot go on (strings that end, or hold a NUL, within the key) is sorted with the full
// comparison from there.
template <class V>
void strtree<V>::sortrest(std::vector<sortrun> &todo, item *spare, std::size_t sparesize) const
{
    constexpr std::size_t SHORT = 64;
    using run = sortrun;
    // A group of equal keys: the next eight characters decide, when every string has them.
    auto equalkeys = [&](item *from, item *to, std::size_t at) {
        if (to - from == 2) {
            // Two strings: one comparison reads each once, as new keys would.
            std::string_view a = view(from[0].ref), b = view(from[1].ref);
            if (V::compare(a.substr(at), b.substr(at)) > 0)
                std::swap(from[0], from[1]);
            return;
        }
        bool onward = true;
        std::size_t next = at + 8;
        // The first strings are asked for together, the others each a few strings ahead.
        for (item *p = from; p < to && p < from + AHEAD; ++p)
            __builtin_prefetch(node(p->ref) + 1 + next);
        for (item *p = from; p < to; ++p) {
            if (p + AHEAD < to)
                __builtin_prefetch(node(p[AHEAD].ref) + 1 + next);
            std::string_view s = view(p->ref);
            onward = onward && V::onward(p->key, s.size() - at);
            p->key = keyat(p->ref, next);
        }
        todo.push_back(onward ? run{from, to, next, false} : run{from, to, at, true});
    };
    // A long run of few different keys (a string's records, many of a word) is put in order
    // by its keys at once: each different key is found in a small table, the keys put in
    // order, and the items placed through spare by the rank of their key, in the order they
    // were (two passes); each group of equal keys is left to go on. False, with the run as it
    // was, when it has too many different keys for that (more than one in three of its items,
    // or MANYKEYS): a distribution by a byte then serves better.
    constexpr std::size_t MANYKEYS = 4096, KEYSLOTS = 2 * MANYKEYS;
    uint64_t keys[MANYKEYS];
    uint32_t counts[MANYKEYS], ranked[MANYKEYS];
    uint16_t slots[KEYSLOTS];
    std::vector<uint16_t> keyno;
    auto bykeys = [&](const run &r) {
        auto n = static_cast<std::size_t>(r.last - r.first);
        std::size_t most = std::min(MANYKEYS, n / 3), size = 16;
        while (size < 2 * most)
            size *= 2;
        const int bits = std::countr_zero(size);
        std::fill(slots, slots + size, uint16_t{0xFFFF});
        if (keyno.size() < n)
            keyno.resize(n);
        std::size_t found = 0;
        for (std::size_t i = 0; i < n; ++i) {
            uint64_t k = r.first[i].key;
            std::size_t h = static_cast<std::size_t>((k * 0x9E3779B97F4A7C15ull) >> (64 - bits));
            while (slots[h] != 0xFFFF && keys[slots[h]] != k)
                h = (h + 1) & (size - 1);
            if (slots[h] == 0xFFFF) {
                // Keys that keep being new (half of those so far) soon show a run of many.
                if (found == most || found * 2 > i + 16)
                    return false;
                keys[found] = k;
                counts[found] = 0;
                slots[h] = static_cast<uint16_t>(found++);
            }
            ++counts[slots[h]];
            keyno[i] = slots[h];
        }
        std::iota(ranked, ranked + found, 0u);
        std::sort(ranked, ranked + found, [&keys](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
        uint32_t start[MANYKEYS], at = 0;
        for (std::size_t j = 0; j < found; ++j) {
            start[ranked[j]] = at;
            at += counts[ranked[j]];
        }
        for (std::size_t i = 0; i < n; ++i)
            spare[start[keyno[i]]++] = r.first[i];
        std::copy(spare, spare + n, r.first);
        item *from = r.first;
        for (std::size_t j = 0; j < found; ++j) {
            item *to = from + counts[ranked[j]];
            if (to - from > 1)
                equalkeys(from, to, r.depth);
            from = to;
        }
        return true;
    };
    while (!todo.empty()) {
        run r = todo.back();
        todo.pop_back();
        auto n = static_cast<std::size_t>(r.last - r.first);
        if (n < 2)
            continue;
        if (r.whole) {
            // The keys are of characters past the run's end: only the strings can tell.
            std::size_t d = r.depth;
            std::sort(r.first, r.last, [this, d](const item &a, const item &b) {
                return V::compare(view(a.ref).substr(d), view(b.ref).substr(d)) < 0;
            });
            continue;
        }
        uint64_t k0 = r.first->key, differ = 0;
        bool inorder = true;
        for (item *p = r.first + 1; p < r.last; ++p) {
            differ |= p->key ^ k0;
            inorder &= p[-1].key <= p->key;
        }
        if (differ == 0) {
            equalkeys(r.first, r.last, r.depth);
            continue;
        }
        if (n < SHORT || inorder) {
            // Keys in order are left as they are (the items of a string that came in order, as
            // they lie in arrival order); only the groups of equal keys are left to sort.
            if (!inorder)
                std::sort(r.first, r.last, [](const item &a, const item &b) { return a.key < b.key; });
            for (item *p = r.first; p < r.last;) {
                item *q = p + 1;
                while (q < r.last && q->key == p->key)
                    ++q;
                if (q - p > 1)
                    equalkeys(p, q, r.depth);
                p = q;
            }
            continue;
        }
        if (n <= sparesize && bykeys(r))
            continue;
        // The highest byte on which the keys differ.
        int shift = (63 - std::countl_zero(differ)) & ~7;
        std::size_t count[256] = {};
        for (item *p = r.first; p < r.last; ++p)
            ++count[(p->key >> shift) & 0xFF];
        item *head[256], *tail[256];
        item *at = r.first;
        for (int b = 0; b < 256; ++b) {
            head[b] = at;
            at += count[b];
            tail[b] = at;
        }
        if (n <= sparesize) {
            item *to[256];
            for (int b = 0; b < 256; ++b)
                to[b] = spare + (head[b] - r.first);
            for (item *p = r.first; p < r.last; ++p)
                *to[(p->key >> shift) & 0xFF]++ = *p;
            std::copy(spare, spare + n, r.first);
        } else {
            // Each item is swapped into its bucket until the one that lands where it stood
            // belongs there.
            for (int b = 0; b < 256; ++b) {
                while (head[b] < tail[b]) {
                    item x = *head[b];
                    auto xb = static_cast<int>((x.key >> shift) & 0xFF);
                    while (xb != b) {
                        std::swap(x, *head[xb]++);
                        xb = static_cast<int>((x.key >> shift) & 0xFF);
                    }
                    *head[b]++ = x;
                }
            }
        }
        at = r.first;
        for (int b = 0; b < 256; ++b) {
            item *from = at;
            at += count[b];
            if (count[b] < 2)
                continue;
            if (shift == 0)
                equalkeys(from, at, r.depth);
            else
                todo.push_back(run{from, at, r.depth, false});
        }
    }
}

// Makes the items of the stored strings in order, and returns how many there are. Strings
// stored in order (or in reverse order) need one pass of comparisons, as the items are made;
// others are sorted by sortrest, many first placed by the first two bytes of their keys, from
// a count of them (the items of each in the order their strings are stored).
template <class V>
std::size_t strtree<V>::sort(item *order) const
{
    auto less = [this](const item &a, const item &b) {
        if (a.key != b.key)
            return a.key < b.key;
        return V::compare(view(a.ref), view(b.ref)) < 0;
    };
    constexpr std::size_t PLACED = std::size_t{1} << 16;
    const bool placed = count_ >= PLACED && count_ <= UINT32_MAX;
    std::vector<uint32_t> start(placed ? PLACED + 1 : 0);
    bool up = true, down = true;
    item prev{};
    std::size_t n = 0;
    for (uint64_t ref = 0; ref < textbytes_; ref += nodesize(ref), ++n) {
        item x{keyat(ref, 0), ref};
        if (n > 0 && (up || down)) {
            up = up && !less(x, prev);
            down = down && !less(prev, x);
        }
        if (placed)
            ++start[(x.key >> 48) + 1];
        prev = x;
    }
    std::vector<sortrun> todo;
    if (!placed || up || down) {
        std::size_t k = 0;
        for (uint64_t ref = 0; ref < textbytes_; ref += nodesize(ref))
            order[k++] = item{keyat(ref, 0), ref};
        if (down && !up)
            std::reverse(order, order + n);
        if (up || down)
            return n;
        todo.push_back(sortrun{order, order + n, 0, false});
    } else {
        for (std::size_t b = 0; b < PLACED; ++b)
            start[b + 1] += start[b];
        for (std::size_t b = 0; b < PLACED; ++b)
            if (start[b + 1] - start[b] > 1)
                todo.push_back(sortrun{order + start[b], order + start[b + 1], 0, false});
        for (uint64_t ref = 0; ref < textbytes_; ref += nodesize(ref)) {
            item x{keyat(ref, 0), ref};
            order[start[x.key >> 48]++] = x;
        }
    }
    // Spare room for a quarter of the strings, less than the index that was let go held:
    // every run but the largest fits in it.
    bigarray<item> spare(n / 4);
    sortrest(todo, spare.get(), n / 4);
    return n;
}

template <class V>
void strtree<V>::walkprint(textout &out)
{
    flush();
    dropindex();
    auto entry = [&](uint64_t ref) {
        if constexpr (V::counting) {
            out.number(static_cast<int64_t>(load8(node(ref))), 4);
            out.put(' ');
        }
        out.write(view(ref));
        out.put('\n');
    };
    if (ascending_) {
        for (uint64_t ref = 0; ref < textbytes_; ref += nodesize(ref))
            entry(ref);
        return;
    }
    // Memory for the order and the sort that the system cannot give comes from the allocator,
    // whose failure ends the run through the frame ("<program>: out of memory").
    bigarray<item> order(count_);
    std::size_t n = sort(order.get());
    if constexpr (V::counting) {
        printcounted(out, order.get(), n);
        return;
    }
    if (kept_) {
        printkept(out, order.get(), n);
        return;
    }
    // The strings are printed in an order unrelated to where they are stored: each is asked
    // for a few strings ahead.
    for (std::size_t i = 0; i < n; ++i) {
        if (i + AHEAD < n)
            __builtin_prefetch(node(order[i + AHEAD].ref));
        entry(order[i].ref);
    }
}

// Folding variant: writes the strings of order, which may hold repeats next to each other,
// each string once, as it was stored first (the node of the lowest number).
template <class V>
void strtree<V>::printkept(textout &out, const item *order, std::size_t n)
{
    for (std::size_t i = 0; i < n;) {
        if (i + AHEAD < n)
            __builtin_prefetch(node(order[i + AHEAD].ref));
        uint64_t first = order[i].ref;
        std::string_view s = view(first);
        std::size_t j = i + 1;
        for (; j < n && V::same(s, view(order[j].ref)); ++j)
            first = std::min(first, order[j].ref);
        s = view(first);
        if (s.size() > 32) {
            out.write(s);
            out.put('\n');
        } else {
            // Two 16-byte pieces, the first from the string's start (which may read into the
            // node after it, or the room after the last), the second ending at its end.
            char *p = out.room(33);
            std::memcpy(p, s.data(), 16);
            if (s.size() > 16)
                std::memcpy(p + s.size() - 16, s.data() + s.size() - 16, 16);
            p[s.size()] = '\n';
            out.commit(s.size() + 1);
        }
        i = j;
    }
}

namespace {

// Writes one counted word as "%4d %s\n" would, straight into the output's buffer. A word of up
// to 16 characters is copied as 16 bytes, which must be readable; a longer one is written on
// its own, so that the buffer is not grown to hold it.
void putcounted(textout &out, uint64_t count, std::string_view s)
{
    char *p = out.room(20 + 1 + 16 + 1), *start = p;
    if (count < 10000) {
        // Right-aligned in four columns, the leading zeros blanks, without a branch.
        auto c = static_cast<unsigned>(count);
        p[0] = c >= 1000 ? static_cast<char>('0' + c / 1000) : ' ';
        p[1] = c >= 100 ? static_cast<char>('0' + c / 100 % 10) : ' ';
        p[2] = c >= 10 ? static_cast<char>('0' + c / 10 % 10) : ' ';
        p[3] = static_cast<char>('0' + c % 10);
        p += 4;
    } else {
        char digits[20];
        int k = 0;
        for (; count; count /= 10)
            digits[k++] = static_cast<char>('0' + count % 10);
        while (k > 0)
            *p++ = digits[--k];
    }
    *p++ = ' ';
    if (s.size() <= 16) {
        if (!s.empty())
            std::memcpy(p, s.data(), 16);
        p += s.size();
        *p++ = '\n';
        out.commit(static_cast<std::size_t>(p - start));
        return;
    }
    out.commit(static_cast<std::size_t>(p - start));
    out.write(s);
    out.put('\n');
}

}  // namespace

// Counting variant: writes the short words and the longer ones (longs, in order) as one
// sequence in order. The words that begin with one byte are in two parts of the short words'
// table and in one run of longs: the parts are sorted, and the three merged; the first bytes
// are taken in turn.
template <class V>
void strtree<V>::printcounted(textout &out, const item *longs, std::size_t nlongs)
{
    // A word at the head of its run is known by its first 16 bytes (as two keys, the first
    // byte highest) and its length; two long words with equal keys are compared whole.
    struct head {
        uint64_t k1, k2;
        std::size_t len;
        std::string_view text;
    };
    auto before = [](const head &x, const head &y) {
        if (x.k1 != y.k1)
            return x.k1 < y.k1;
        if (x.k2 != y.k2)
            return x.k2 < y.k2;
        if (x.len <= 16 || y.len <= 16)
            return x.len < y.len;
        return countingtree::compare(x.text.substr(16), y.text.substr(16)) < 0;
    };
    auto longhead = [this, longs](std::size_t k) {
        std::string_view t = view(longs[k].ref);
        uint64_t lo, hi;
        load16(t.data(), t.size() < 16 ? t.size() : 16, lo, hi);
        if constexpr (little) {
            lo = __builtin_bswap64(lo);
            hi = __builtin_bswap64(hi);
        }
        return head{lo, hi, t.size(), t};
    };
    std::size_t l = 0;  // the next long word
    if (nlongs > 0 && view(longs[0].ref).empty()) {
        // The empty string is the first of all, and has no first byte.
        putcounted(out, load8(node(longs[0].ref)), std::string_view());
        l = 1;
    }
    for (int b = 0; b < 256; ++b) {
        // The runs: the words of up to 8 characters, those of 9 to 16, the longer ones.
        const int partno[2] = {b, 256 + b};
        const std::size_t words[2] = {shorts_.sortpart(partno[0]), shorts_.sortpart(partno[1])};
        std::size_t end = l;
        while (end < nlongs && static_cast<unsigned char>(view(longs[end].ref)[0]) == b)
            ++end;
        if (l == end) {
            // No long word begins with this byte (the usual case): a word of up to 8
            // characters goes first when its characters are at most the first 8 of the
            // other's, which it then begins.
            auto key = [this](int pn, std::size_t k) {
                uint64_t w = load8(shorts_.text(pn, static_cast<uint32_t>(k)).data());
                return little ? __builtin_bswap64(w) : w;
            };
            auto put = [this, &out](int pn, std::size_t k) {
                auto slot = static_cast<uint32_t>(k);
                putcounted(out, shorts_.count(pn, slot), shorts_.text(pn, slot));
            };
            std::size_t i = 0, j = 0;
            while (i < words[0] && j < words[1]) {
                if (key(partno[0], i) <= key(partno[1], j))
                    put(partno[0], i++);
                else
                    put(partno[1], j++);
            }
            for (; i < words[0]; ++i)
                put(partno[0], i);
            for (; j < words[1]; ++j)
                put(partno[1], j);
            continue;
        }
        std::size_t at[2] = {0, 0};
        head h[3];
        auto shorthead = [&](int r) {
            std::string_view t = shorts_.text(partno[r], static_cast<uint32_t>(at[r]));
            uint64_t k1 = load8(t.data()), k2 = r == 0 ? 0 : load8(t.data() + 8);
            if constexpr (little) {
                k1 = __builtin_bswap64(k1);
                k2 = __builtin_bswap64(k2);
            }
            return head{k1, k2, t.size(), t};
        };
        for (int r = 0; r < 2; ++r)
            if (words[r] > 0)
                h[r] = shorthead(r);
        if (l < end)
            h[2] = longhead(l);
        for (;;) {
            bool more[3] = {at[0] < words[0], at[1] < words[1], l < end};
            int w = more[0] ? 0 : more[1] ? 1 : more[2] ? 2 : -1;
            if (w < 0)
                break;
            for (int r = w + 1; r < 3; ++r)
                if (more[r] && before(h[r], h[w]))
                    w = r;
            if (w == 2) {
                putcounted(out, load8(node(longs[l].ref)), h[2].text);
                if (++l < end)
                    h[2] = longhead(l);
                continue;
            }
            putcounted(out, shorts_.count(partno[w], static_cast<uint32_t>(at[w])), h[w].text);
            if (++at[w] < words[w])
                h[w] = shorthead(w);
        }
    }
}

template class strtree<countingtree>;
template class strtree<foldingtree>;
