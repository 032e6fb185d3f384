#include "strtree.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <vector>

#include "toolframe.h"

namespace {

constexpr bool little = std::endian::native == std::endian::little;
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

// Hashes the bytes eight at a time, each word masked with mask first.
uint64_t mixhash(std::string_view s, uint64_t mask)
{
    uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    const char *p = s.data();
    std::size_t n = s.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ (w & mask)) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    uint64_t w = 0;
    if (n > 0)
        std::memcpy(&w, p, n);
    h = (h ^ (w & mask)) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

// A zeroed block of n bytes (a multiple of HUGE) for a large table, backed by huge pages where
// the system offers them; nullptr when memory is exhausted.
constexpr std::size_t HUGE = 2u << 20;

void *bigmap(std::size_t n)
{
    void *p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    madvise(p, n, MADV_HUGEPAGE);
    return p;
}

std::size_t roundhuge(std::size_t n) { return (n + HUGE - 1) / HUGE * HUGE; }

}  // namespace

int foldcmp(std::string_view s, std::string_view t)
{
    std::size_t n = s.size() < t.size() ? s.size() : t.size();
    std::size_t i = 0;
    if constexpr (little) {
        // Eight characters at a time while they agree; the first difference is then found in
        // the folded words.
        for (; i + 8 <= n; i += 8) {
            uint64_t a, b;
            std::memcpy(&a, s.data() + i, 8);
            std::memcpy(&b, t.data() + i, 8);
            if (a == b)
                continue;
            uint64_t d = fold8(a) ^ fold8(b);
            if (d == 0)
                continue;
            i += static_cast<std::size_t>(std::countr_zero(d) >> 3);
            return up(s[i]) - up(t[i]);
        }
    }
    for (; i < n; ++i) {
        int a = up(s[i]), b = up(t[i]);
        if (a != b)
            return a - b;
    }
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
    int c = std::memcmp(s.data(), t.data(), n);
    if (c != 0)
        return c;
    return s.size() < t.size() ? -1 : s.size() > t.size();
}

// The first eight bytes, the first one highest, zeros after the end: byte order, with a string
// that ends ordering before one that goes on.
uint64_t countingtree::key(std::string_view s)
{
    uint64_t w = load(s.data(), s.size());
    return __builtin_bswap64(w);
}

uint64_t countingtree::hashof(std::string_view s) { return mixhash(s, ~0ull); }

// The first eight characters folded, each with its top bit flipped so that the signed order of
// characters becomes the unsigned order of key bytes. From the first NUL character or the end of
// the string on, every key byte is 0x80 (a NUL's own key byte): a string that ends and one that
// goes on with a NUL there get equal keys from that point, and the full comparison decides.
uint64_t foldingtree::key(std::string_view s)
{
    uint64_t w = fold8(load(s.data(), s.size()));
    uint64_t zeros = (w - ONES) & ~w & HIGHS;  // exact up to the first zero byte
    if (zeros)
        w &= (zeros & (0 - zeros)) - 1;  // keeps the bytes below the first zero byte
    return __builtin_bswap64(w ^ HIGHS);
}

// Folded equal strings differ at most in the 0x20 bit of their letters, so the hash leaves
// that bit out of every byte.
uint64_t foldingtree::hashof(std::string_view s) { return mixhash(s, 0xDFDFDFDFDFDFDFDFull); }

bool foldingtree::same(std::string_view s, std::string_view t)
{
    return s.size() == t.size() && foldcmp(s, t) == 0;
}

template <class V>
strtree<V>::~strtree()
{
    if (text_)
        munmap(text_, textroom_ * 8);
    if (slots_)
        munmap(slots_, roundhuge(nslots_ * 8));
}

template <class V>
std::string_view strtree<V>::view(uint64_t ref) const
{
    const uint64_t *n = node(ref);
    return {reinterpret_cast<const char *>(n + HEAD), static_cast<std::size_t>(n[HEAD - 1])};
}

// Appends a node for s to the text region and returns its number.
template <class V>
uint64_t strtree<V>::strsave(std::string_view s)
{
    std::size_t words = HEAD + s.size() / 8 + 1;  // the characters and their NUL, rounded up
    // A node's number plus one must fit the 32 bits of its slot.
    if (textwords_ + words >= UINT32_MAX)
        die(nomem_.strsave);
    if (textwords_ + words > textroom_) {
        std::size_t room = roundhuge(std::max({textroom_ * 8 * 2, (textwords_ + words) * 8, 4 * HUGE})) / 8;
        void *p = text_ ? mremap(text_, textroom_ * 8, room * 8, MREMAP_MAYMOVE) : bigmap(room * 8);
        if (p == MAP_FAILED || !p)
            die(nomem_.strsave);
        madvise(p, room * 8, MADV_HUGEPAGE);
        text_ = static_cast<uint64_t *>(p);
        textroom_ = room;
    }
    uint64_t ref = textwords_;
    uint64_t *n = node(ref);
    n[words - 1] = 0;  // the NUL and the padding after the characters
    if (V::counting)
        n[0] = 1;
    n[HEAD - 1] = s.size();
    if (!s.empty())
        std::memcpy(n + HEAD, s.data(), s.size());
    textwords_ += words;
    return ref;
}

// Makes the index big enough for atleast strings at most half full, moving what it holds, or,
// when it was let go, filling it again from the stored strings.
template <class V>
void strtree<V>::reindex(std::size_t atleast)
{
    std::size_t size = 4096;
    while (size < atleast * 2)
        size *= 2;
    if (slots_ && size <= nslots_)
        return;
    auto *fresh = static_cast<uint64_t *>(bigmap(roundhuge(size * 8)));
    if (!fresh)
        die(nomem_.tree);
    std::size_t mask = size - 1;
    auto put = [&](uint64_t e) {
        std::size_t i = (e >> 32) & mask;
        while (fresh[i])
            i = (i + 1) & mask;
        fresh[i] = e;
    };
    if (slots_) {
        for (std::size_t i = 0; i < nslots_; ++i)
            if (slots_[i])
                put(slots_[i]);
        munmap(slots_, roundhuge(nslots_ * 8));
    } else {
        for (uint64_t ref = 0; ref < textwords_;) {
            std::string_view s = view(ref);
            put((V::hashof(s) >> 32 << 32) | (ref + 1));
            ref += HEAD + s.size() / 8 + 1;
        }
    }
    slots_ = fresh;
    nslots_ = size;
}

// Looks s up in the index, whose home slot for it the high half of h names, and stores or
// counts it.
template <class V>
void strtree<V>::place(std::string_view s, uint64_t h)
{
    std::size_t mask = nslots_ - 1;
    uint64_t tag = h >> 32;
    for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
        uint64_t e = slots_[i];
        if (!e) {
            slots_[i] = (tag << 32) | (strsave(s) + 1);
            ++count_;
            return;
        }
        if ((e >> 32) == tag && V::same(s, view((e & UINT32_MAX) - 1))) {
            if (V::counting)
                ++node((e & UINT32_MAX) - 1)[0];
            return;
        }
    }
}

// Looks up n strings in order: first every home slot is asked for, then every string that a
// home slot names, and each string is placed once its match has had time to arrive.
template <class V>
void strtree<V>::lookup(const std::string_view *batch, std::size_t n)
{
    reindex(count_ + n + 1);
    std::size_t mask = nslots_ - 1;
    uint64_t h[QUEUED];
    for (std::size_t j = 0; j < n; ++j) {
        h[j] = V::hashof(batch[j]);
        __builtin_prefetch(&slots_[(h[j] >> 32) & mask]);
    }
    // Each string is placed a few steps after its stored match was asked for.
    constexpr std::size_t LAG = 8;
    for (std::size_t j = 0; j < n + LAG; ++j) {
        if (j < n) {
            uint64_t e = slots_[(h[j] >> 32) & mask];
            if (e && (e >> 32) == (h[j] >> 32))
                __builtin_prefetch(node((e & UINT32_MAX) - 1));
        }
        if (j >= LAG)
            place(batch[j - LAG], h[j - LAG]);
    }
}

template <class V>
void strtree<V>::flush()
{
    lookup(queued_, nqueued_);
    nqueued_ = queuebytes_ = 0;
}

template <class V>
void strtree<V>::tree(std::string_view s)
{
    if (s.size() > QUEUEBYTES / 4) {
        flush();
        lookup(&s, 1);
        return;
    }
    if (nqueued_ == QUEUED || queuebytes_ + s.size() > QUEUEBYTES)
        flush();
    if (!s.empty())
        std::memcpy(queue_ + queuebytes_, s.data(), s.size());
    queued_[nqueued_++] = std::string_view(queue_ + queuebytes_, s.size());
    queuebytes_ += s.size();
}

template <class V>
std::size_t strtree<V>::size()
{
    flush();
    return count_;
}

// Puts the strings in order. Input that came in order (or in reverse order) needs one pass of
// comparisons. Otherwise the strings are sorted on their keys; each run of equal keys whose
// strings agree on all the key's characters is sorted again on the keys of the next eight
// characters, and so on, and a run that cannot go on (strings that end, or hold a NUL, within
// the key) is sorted with the full comparison from where the run's strings begin to differ.
template <class V>
void strtree<V>::sort(std::vector<item> &order) const
{
    auto less = [this](const item &a, const item &b) {
        if (a.key != b.key)
            return a.key < b.key;
        return V::compare(view(a.ref), view(b.ref)) < 0;
    };
    if (std::is_sorted(order.begin(), order.end(), less))
        return;
    auto more = [&less](const item &a, const item &b) { return less(b, a); };
    if (std::is_sorted(order.begin(), order.end(), more)) {
        std::reverse(order.begin(), order.end());
        return;
    }
    struct run {
        std::size_t from, to, depth;  // the items, and the characters they agree on
    };
    std::vector<run> todo{{0, order.size(), 0}};
    auto bykey = [](const item &a, const item &b) { return a.key < b.key; };
    while (!todo.empty()) {
        run r = todo.back();
        todo.pop_back();
        auto first = order.begin();
        std::sort(first + r.from, first + r.to, bykey);
        for (std::size_t i = r.from; i < r.to;) {
            std::size_t j = i + 1;
            while (j < r.to && order[j].key == order[i].key)
                ++j;
            if (j - i > 1) {
                // The next keys are made at once; they go unused when the run cannot go on.
                bool onward = true;
                std::size_t next = r.depth + 8;
                for (std::size_t k = i; k < j; ++k) {
                    if (k + AHEAD < r.to)
                        __builtin_prefetch(node(order[k + AHEAD].ref));
                    std::string_view s = view(order[k].ref);
                    onward = onward && V::onward(order[k].key, s.size() - r.depth);
                    order[k].key = V::key(s.size() > next ? s.substr(next) : std::string_view());
                }
                if (onward) {
                    todo.push_back(run{i, j, next});
                } else {
                    std::sort(first + i, first + j, [this, &r](const item &a, const item &b) {
                        return V::compare(view(a.ref).substr(r.depth), view(b.ref).substr(r.depth)) < 0;
                    });
                }
            }
            i = j;
        }
    }
}

template <class V>
void strtree<V>::walkprint(textout &out)
{
    flush();
    if (slots_) {
        munmap(slots_, roundhuge(nslots_ * 8));
        slots_ = nullptr;
        nslots_ = 0;
    }
    // Memory for the order and the sort comes from the allocator, whose failure ends the run
    // through the frame ("<program>: out of memory").
    std::vector<item> order;
    order.reserve(count_);
    for (uint64_t ref = 0; ref < textwords_;) {
        std::string_view s = view(ref);
        order.push_back(item{V::key(s), ref});
        ref += HEAD + s.size() / 8 + 1;
    }
    sort(order);
    // The strings are printed in an order unrelated to where they are stored: each is asked
    // for a few strings ahead.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + AHEAD < order.size())
            __builtin_prefetch(node(order[i + AHEAD].ref));
        const item &it = order[i];
        if (V::counting) {
            out.number(static_cast<int64_t>(node(it.ref)[0]), 4);
            out.put(' ');
        }
        out.write(view(it.ref));
        out.put('\n');
    }
}

template class strtree<countingtree>;
template class strtree<foldingtree>;
