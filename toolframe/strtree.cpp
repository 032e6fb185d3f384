#include "strtree.h"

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

unsigned char up(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Hashes the bytes eight at a time, each word masked with mask first.
uint32_t mixhash(std::string_view s, uint64_t mask)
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
    return static_cast<uint32_t>(h ^ (h >> 32));
}

int height(const strnode *p) { return p ? p->height : 0; }

void fixheight(strnode *p)
{
    int l = height(p->left), r = height(p->right);
    p->height = (l > r ? l : r) + 1;
}

strnode *rotateright(strnode *p)
{
    strnode *q = p->left;
    p->left = q->right;
    q->right = p;
    fixheight(p);
    fixheight(q);
    return q;
}

strnode *rotateleft(strnode *p)
{
    strnode *q = p->right;
    p->right = q->left;
    q->left = p;
    fixheight(p);
    fixheight(q);
    return q;
}

strnode *rebalance(strnode *p)
{
    fixheight(p);
    int b = height(p->right) - height(p->left);
    if (b > 1) {
        if (height(p->right->left) > height(p->right->right))
            p->right = rotateright(p->right);
        return rotateleft(p);
    }
    if (b < -1) {
        if (height(p->left->right) > height(p->left->left))
            p->left = rotateleft(p->left);
        return rotateright(p);
    }
    return p;
}

}  // namespace

int foldcmp(std::string_view s, std::string_view t)
{
    std::size_t n = s.size() < t.size() ? s.size() : t.size();
    for (std::size_t i = 0; i < n; ++i) {
        int a = static_cast<signed char>(up(static_cast<unsigned char>(s[i])));
        int b = static_cast<signed char>(up(static_cast<unsigned char>(t[i])));
        if (a != b)
            return a - b;
    }
    if (s.size() == t.size())
        return 0;
    if (s.size() < t.size()) {
        int c = static_cast<signed char>(up(static_cast<unsigned char>(t[n])));
        return c < 0 ? 1 : -1;
    }
    int c = static_cast<signed char>(up(static_cast<unsigned char>(s[n])));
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

uint32_t countingtree::hashof(std::string_view s) { return mixhash(s, ~0ull); }

// Folded equal strings differ at most in the 0x20 bit of their letters, so the hash leaves
// that bit out of every byte.
uint32_t foldingtree::hashof(std::string_view s) { return mixhash(s, 0xDFDFDFDFDFDFDFDFull); }

bool foldingtree::same(std::string_view s, std::string_view t)
{
    return s.size() == t.size() && foldcmp(s, t) == 0;
}

template <class V>
strnode *strtree<V>::lookup(std::string_view s, uint32_t h) const
{
    if (slots_.empty())
        return nullptr;
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        strnode *n = slots_[i];
        if (!n)
            return nullptr;
        if (n->hash == h && V::same(s, {n->string, n->len}))
            return n;
    }
}

template <class V>
void strtree<V>::index(strnode *n)
{
    if ((nodes + 1) * 2 > slots_.size()) {
        std::vector<strnode *> old;
        try {
            old.assign(slots_.empty() ? 1024 : slots_.size() * 2, nullptr);
        } catch (const std::bad_alloc &) {
            die(V::treemsg);
        }
        old.swap(slots_);
        std::size_t mask = slots_.size() - 1;
        for (strnode *o : old)
            if (o) {
                std::size_t i = o->hash & mask;
                while (slots_[i])
                    i = (i + 1) & mask;
                slots_[i] = o;
            }
    }
    std::size_t mask = slots_.size() - 1;
    std::size_t i = n->hash & mask;
    while (slots_[i])
        i = (i + 1) & mask;
    slots_[i] = n;
    ++nodes;
}

template <class V>
strnode *strtree<V>::strsave(strnode *n, std::string_view s)
{
    char *copy = static_cast<char *>(mem_.alloc(s.size() + 1));
    if (!copy)
        die(V::savemsg);
    std::memcpy(copy, s.data(), s.size());
    copy[s.size()] = '\0';
    n->string = copy;
    n->len = s.size();
    return n;
}

template <class V>
strnode *strtree<V>::tree(strnode *p, std::string_view s, uint32_t h)
{
    if (!p) {
        auto *n = static_cast<strnode *>(mem_.alloc(sizeof(strnode)));
        if (!n)
            die(V::treemsg);
        strsave(n, s);
        n->count = 1;
        n->left = n->right = nullptr;
        n->hash = h;
        n->height = 1;
        index(n);
        return n;
    }
    int cond = V::compare(s, {p->string, p->len});
    if (cond == 0) {
        // Not reached through insert, which finds equal strings in the index first.
        ++p->count;
        return p;
    }
    if (cond < 0)
        p->left = tree(p->left, s, h);
    else
        p->right = tree(p->right, s, h);
    return rebalance(p);
}

template <class V>
void strtree<V>::insert(std::string_view s)
{
    uint32_t h = V::hashof(s);
    if (strnode *n = lookup(s, h)) {
        if (V::counting)
            ++n->count;
        return;
    }
    root = tree(root, s, h);
}

template <class V>
void strtree<V>::walkprint(textout &out, const strnode *p) const
{
    while (p) {
        walkprint(out, p->left);
        if (V::counting) {
            out.number(p->count, 4);
            out.put(' ');
        }
        out.write(p->string, p->len);
        out.put('\n');
        p = p->right;
    }
}

template class strtree<countingtree>;
template class strtree<foldingtree>;
