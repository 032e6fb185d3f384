// The word hash table: a fixed number of slots, open addressing with quadratic probing. One
// design serves every program that keeps a set of words; each names its own instance: the size,
// whether a slot carries a count, and the wording of the two messages. Nothing is ever removed;
// stored words live to the end of the run.
#ifndef KITBAG_WORDHASH_H
#define KITBAG_WORDHASH_H

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "toolframe.h"

struct hashinstance {
    int size;              // HTSIZE
    bool counting;         // whether a slot carries a count
    const char *zerowarn;  // written to the error stream when an empty word is hashed
    const char *nomem;     // the die message when copy finds no memory
};

template <const hashinstance &H>
class wordhash {
public:
    static constexpr int HTSIZE = H.size;
    static constexpr int L = (H.size - 1) / 2;  // the probe limit

    struct slot {
        const char *word = nullptr;  // NUL-terminated copy; nullptr when the slot is empty
        std::size_t len = 0;
        int64_t count = 0;           // the counting instance only
        std::string_view view() const { return {word, len}; }
    };

    // The home slot: the 16-bit sum of c_k * 257^k (bytes taken as signed), read as a signed
    // 16-bit number, its magnitude modulo HTSIZE.
    static int hashval(std::string_view w)
    {
        uint16_t h = 0;
        for (std::size_t k = w.size(); k-- > 0;)
            h = static_cast<uint16_t>(h * 257u + static_cast<unsigned>(static_cast<signed char>(w[k])));
        int m = static_cast<int16_t>(h);
        if (m < 0)
            m = -m;
        return m % HTSIZE;
    }

    static int probe(int home, int i)
    {
        return static_cast<int>((static_cast<int64_t>(home) + static_cast<int64_t>(i) * i) % HTSIZE);
    }

    // The slot that holds the word, or the empty slot where it belongs; -1 when neither is
    // found within the probe limit.
    int hash(std::string_view w)
    {
        if (w.empty())
            errwrite(H.zerowarn);
        int home = hashval(w);
        if (!slots[home].word || streq(slots[home].view(), w))
            return home;
        for (int i = 0; i < L; ++i) {
            int s = probe(home, i);
            if (!slots[s].word || streq(slots[s].view(), w))
                return s;
        }
        return -1;
    }

    // Whether the word, folded to lower case in place, is in the table.
    bool findword(std::string &w)
    {
        if (w.empty())
            return false;
        lowcase(w);
        int home = hashval(w);
        if (!slots[home].word)
            return false;
        if (streq(slots[home].view(), w))
            return true;
        for (int i = 0; i < L; ++i) {
            const slot &s = slots[probe(home, i)];
            if (!s.word)
                return false;
            if (streq(s.view(), w))
                return true;
        }
        return false;
    }

    // 1 when the word is in the table afterwards; 0 when the table is full for it.
    int addword(std::string_view w)
    {
        int s = hash(w);
        if (s < 0)
            return 0;
        if (!slots[s].word)
            store(slots[s], w);
        return 1;
    }

    // 0 after the word was counted; 1 when the table is full for it (nothing changed).
    int countword(std::string_view w)
    {
        static_assert(H.counting, "only the counting instance counts");
        int s = hash(w);
        if (s < 0)
            return 1;
        if (!slots[s].word) {
            store(slots[s], w);
            slots[s].count = 1;
        } else {
            ++slots[s].count;
        }
        return 0;
    }

    static char *copy(std::string_view w)
    {
        char *p = static_cast<char *>(std::malloc(w.size() + 1));
        if (!p)
            die(H.nomem);
        std::memcpy(p, w.data(), w.size());
        p[w.size()] = '\0';
        return p;
    }

    std::array<slot, HTSIZE> slots{};

private:
    static void store(slot &s, std::string_view w)
    {
        s.word = copy(w);
        s.len = w.size();
    }
};

#endif
