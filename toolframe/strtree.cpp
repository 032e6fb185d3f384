#include "strtree.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "toolframe.h"

void *arena::alloc(std::size_t n)
{
    n = (n + 7) & ~std::size_t{7};
    if (n > left_) {
        std::size_t chunk = n > (1u << 19) ? n : (1u << 20);
        char *c = static_cast<char *>(std::malloc(chunk));
        if (!c)
            return nullptr;
        if (n == chunk)  // a string of its own; the current chunk goes on serving small ones
            return c;
        p_ = c;
        left_ = chunk;
    }
    void *r = p_;
    p_ += n;
    left_ -= n;
    return r;
}

namespace {

constexpr bool little = std::endian::native == std::endian::little;
constexpr uint64_t ONES = 0x0101010101010101ull;
constexpr uint64_t HIGHS = 0x8080808080808080ull;

int up(char c) { return static_cast<signed char>(upper(static_cast<unsigned char>(c))); }

// Up to eight bytes from p (n of them, at most 8) as one word, the first byte lowest; the bytes
// beyond n are zero.
uint64_t load(const char *p, std::size_t n)
{
    uint64_t w = 0;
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
    std::memcpy(&w, p, n);
    h = (h ^ (w & mask)) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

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
strnode *strtree<V>::strsave(std::string_view s)
{
    auto *n = static_cast<strnode *>(mem_.alloc(sizeof(strnode) + s.size() + 1));
    if (!n)
        die(V::savemsg);
    n->count = 1;
    n->len = s.size();
    char *copy = reinterpret_cast<char *>(n + 1);
    std::memcpy(copy, s.data(), s.size());
    copy[s.size()] = '\0';
    return n;
}

template <class V>
void strtree<V>::grow()
{
    std::vector<slot> old;
    try {
        old.assign(slots_.empty() ? 4096 : slots_.size() * 2, slot{0, nullptr});
    } catch (const std::bad_alloc &) {
        die(V::treemsg);
    }
    old.swap(slots_);
    std::size_t mask = slots_.size() - 1;
    for (const slot &o : old)
        if (o.node) {
            std::size_t i = o.hash & mask;
            while (slots_[i].node)
                i = (i + 1) & mask;
            slots_[i] = o;
        }
}

template <class V>
void strtree<V>::insert(std::string_view s)
{
    uint64_t h = V::hashof(s);
    std::size_t mask = slots_.size() - 1;
    std::size_t i = h & mask;
    if (!slots_.empty()) {
        for (; slots_[i].node; i = (i + 1) & mask) {
            if (slots_[i].hash == h && V::same(s, slots_[i].node->view())) {
                if (V::counting)
                    ++slots_[i].node->count;
                return;
            }
        }
    }
    if ((order_.size() + 1) * 2 > slots_.size()) {
        grow();
        mask = slots_.size() - 1;
        for (i = h & mask; slots_[i].node; i = (i + 1) & mask) {
        }
    }
    strnode *n = strsave(s);
    try {
        order_.push_back(item{V::key(s), n});
    } catch (const std::bad_alloc &) {
        die(V::treemsg);
    }
    slots_[i] = slot{h, n};
    sorted_ = false;
}

template <class V>
void strtree<V>::sort() const
{
    if (sorted_)
        return;
    auto less = [](const item &a, const item &b) {
        if (a.key != b.key)
            return a.key < b.key;
        return V::compare(a.node->view(), b.node->view()) < 0;
    };
    // Input that came in order (or in reverse order) needs one pass of comparisons.
    if (!std::is_sorted(order_.begin(), order_.end(), less)) {
        auto more = [&less](const item &a, const item &b) { return less(b, a); };
        if (std::is_sorted(order_.begin(), order_.end(), more))
            std::reverse(order_.begin(), order_.end());
        else
            std::sort(order_.begin(), order_.end(), less);
    }
    sorted_ = true;
}

template <class V>
void strtree<V>::walkprint(textout &out) const
{
    sort();
    for (const item &it : order_) {
        if (V::counting) {
            out.number(it.node->count, 4);
            out.put(' ');
        }
        out.write(it.node->string(), it.node->len);
        out.put('\n');
    }
}

template class strtree<countingtree>;
template class strtree<foldingtree>;
