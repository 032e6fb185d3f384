// wordtally: counts how often each distinct word of a file occurs and reports the words with
// their counts in alphabetical order, two to a line, then how many distinct words there are of
// each length. A word is a run of letters, compared without regard to case and shown in
// capitals; every byte is reduced to 7 bits first, so word-processor documents read as text.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "runs.h"
#include "scan7.h"
#include "toolframe.h"
#include "wordhash.h"

namespace {

const char *const help[] = {
    "wordtally -- word frequency analyzer",
    "",
    "     KITBAG text utilities",
    "     free software under the MIT licence",
    "",
    "     last change:  8/9/89",
    "",
    "     usage:  wordtally infile",
    "",
    "     input:  file",
    "     output: STDOUT",
    "",
    "     options: -v  display version and quit",
    "\t      -?  display help and quit",
};
const tool self{"wordtally", "8/9/89", help};

// Every distinct word of the input, in upper case, with its count.
constexpr hashinstance COUNTEDWORDS{1009, true, "wordtally: zero length word in hash",
                                   "wordtally: out of room in copy"};
using wordtable = wordhash<COUNTEDWORDS>;
wordtable table;

// The 7-bit reading of each byte: its letter folded to upper case, or 0 when it is no letter.
// Bytes with the eighth bit set read as their lower seven bits, so 0xC1 is an A.
constexpr auto letters = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        unsigned char s = static_cast<unsigned char>(c & 0x7F);
        if (isletter(s))
            t[static_cast<std::size_t>(c)] = static_cast<char>(upper(s));
    }
    return t;
}();

char letter(char c) { return letters[static_cast<unsigned char>(c)]; }

// The word just read, in upper case, in a buffer that grows for a word of any length.
struct wordbuf {
    char *text = nullptr;
    std::size_t len = 0;
    std::size_t cap = 0;
    std::string_view view() const { return {text, len}; }
    // Room for n more letters.
    char *room(std::size_t n)
    {
        if (len + n > cap) {
            cap = len + n > 2 * cap ? len + n : 2 * cap;
            text = static_cast<char *>(std::realloc(text, cap));
            if (!text)
                die(COUNTEDWORDS.nomem);
        }
        return text + len;
    }
};

// Appends the n letters at p in upper case.
void appendupper(wordbuf &word, const char *p, std::size_t n)
{
    char *w = word.room(n);
    for (std::size_t i = 0; i < n; ++i)
        w[i] = letter(p[i]);
    word.len += n;
}

// A front index to the word table for words of at most 8 letters, which are most words of
// prose: such a word packed into 64 bits finds its entry with one multiply and one compare,
// without hashing and comparing it byte by byte. The word table itself still decides where a
// word goes and whether it fits; the index only remembers the entries of words already there
// (entries never move while counting).
class shortwords {
public:
    static constexpr int BITS = 11;  // 2048 entries: the table's 1009 words fill at most half

    // The word packed into 64 bits, or 0 when it is longer than 8 letters. The buffer always
    // holds at least 8 bytes, so the load stays inside it; the bytes past the word are masked.
    static uint64_t pack(const wordbuf &w)
    {
        if (w.len > 8)
            return 0;
        uint64_t k;
        std::memcpy(&k, w.text, 8);
        return w.len == 8 ? k : k & ((uint64_t{1} << (8 * w.len)) - 1);
    }

    // The table entry of a packed word, or -1 when it is not in the index.
    int find(uint64_t key) const
    {
        for (uint32_t i = home(key);; i = (i + 1) & MASK) {
            if (keys_[i] == key)
                return entries_[i];
            if (keys_[i] == 0)
                return -1;
        }
    }

    void add(uint64_t key, int entry)
    {
        uint32_t i = home(key);
        while (keys_[i] != 0)
            i = (i + 1) & MASK;
        keys_[i] = key;
        entries_[i] = static_cast<int16_t>(entry);
    }

private:
    static constexpr uint32_t MASK = (1u << BITS) - 1;
    static uint32_t home(uint64_t key) { return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - BITS)); }

    std::array<uint64_t, 1u << BITS> keys_{};  // 0: an empty entry (no word packs to 0)
    std::array<int16_t, 1u << BITS> entries_{};
};

// Counts the words of the input, stretch by stretch, in order, until the table has no room for
// a new word. The words are found from the masks of the letters (scan7.h); a word of at most 8
// letters with 8 bytes to read in the stretch is packed straight from them, the others are
// gathered in upper case first, as is a word that a stretch boundary cuts.
class counter {
public:
    counter()
    {
        held_.room(8);  // room for shortwords::pack to load 8 bytes
        word_.room(8);
    }

    // Counts the words that end in the stretch of len bytes at p. False once the table has had
    // no room for one; the words after it are not counted.
    bool stretch(const char *p, std::size_t len)
    {
        if (masks_.size() < scan7::maskcount(len))
            masks_.resize(scan7::maskcount(len));
        scan7::letters(reinterpret_cast<const unsigned char *>(p), len, masks_.data());
        bool endsinword = letter(p[len - 1]) != 0;
        if (endsinword && len % 64 != 0)  // the bits past the stretch go on with its last word
            masks_[len / 64] |= ~uint64_t{0} << (len % 64);
        runs_.begin(inword_);
        runs_.walk(
            masks_.data(), 0, scan7::maskcount(len), 0,
            [&](std::size_t start, std::size_t end) { count(p, start, end, len); },
            [&](std::size_t end) {
                appendupper(held_, p, end);
                gathered(held_);
            });
        if (endsinword) {
            if (!runs_.carried())
                held_.len = 0;
            std::size_t start = runs_.carried() ? 0 : runs_.open();
            appendupper(held_, p + start, len - start);
        }
        inword_ = endsinword;
        return !full_;
    }

    // Counts the word that the end of the input ends, if there is one; false when the table has
    // had no room for a word.
    bool finish()
    {
        if (inword_)
            gathered(held_);
        return !full_;
    }

private:
    // The word from start to end of the stretch of len bytes at p.
    void count(const char *p, std::size_t start, std::size_t end, std::size_t len)
    {
        std::size_t n = end - start;
        if (n <= 8 && start + 8 <= len && !full_) {
            uint64_t key;
            std::memcpy(&key, p + start, 8);
            key &= ~uint64_t{0} >> (64 - 8 * n) & 0x5F5F5F5F5F5F5F5Full;  // the letters in upper case
            int entry = index_.find(key);
            if (entry >= 0) {
                ++table.slots[entry].count;
                return;
            }
        }
        word_.len = 0;
        appendupper(word_, p + start, n);
        gathered(word_);
    }

    // A word gathered in upper case: counted through the index when it is there, else in the
    // table, whose entry for it then goes into the index.
    void gathered(wordbuf &word)
    {
        if (full_)
            return;
        uint64_t key = shortwords::pack(word);
        int entry = key ? index_.find(key) : -1;
        if (entry >= 0) {
            ++table.slots[entry].count;
            return;
        }
        if (key && (entry = table.hash(word.view())) >= 0)
            index_.add(key, entry);
        full_ = table.countword(word.view()) != 0;
    }

    shortwords index_;
    std::vector<uint64_t> masks_;  // the letter masks of the stretch
    runwalk runs_;
    bool inword_ = false;  // the input so far ends in a word, which held_ holds
    bool full_ = false;    // the table has had no room for a word
    wordbuf held_, word_;
};

// Counts the words of the input until it ends or the table has no room for a new word; true
// when every word was counted.
bool countwords(textin &in)
{
    static counter words;  // its index is 20 KiB
    while (in.fill()) {
        if (!words.stretch(in.data(), in.avail()))
            return false;
        in.skip(in.avail());
    }
    return words.finish();
}

// The order of two entries: an empty one before any word, words in byte order.
int cmpslots(int a, int b)
{
    const wordtable::slot &s = table.slots[a];
    const wordtable::slot &t = table.slots[b];
    if (!s.word)
        return -1;
    if (!t.word)
        return 1;
    return s.view().compare(t.view());
}

// A shell sort over every entry, empty ones too, which gather at the front.
void sortwords(int n)
{
    for (int gap = n / 2; gap > 0; gap /= 2)
        for (int i = gap; i < n; ++i)
            for (int j = i - gap; j >= 0 && cmpslots(j, j + gap) >= 0; j -= gap)
                std::swap(table.slots[j], table.slots[j + gap]);
}

void report()
{
    tout.write("\tNumber of\t\t\t  Number of\n"
               "\tTimes Used:      Actual Word:     Times Used:       Actual Word:\n"
               "\t-----------------------------     ------------------------------ \n");
    // Distinct words by length; index 19 holds the words of 19 letters or more.
    std::array<int64_t, 20> lengths{};
    bool second = false;
    for (const wordtable::slot &s : table.slots) {
        if (!s.word)
            continue;
        ++lengths[s.len < 19 ? s.len : 19];
        tout.put('\t');
        tout.number(s.count, 3);
        tout.write(" ... ");
        tout.write(s.view());
        for (std::size_t pad = s.len; pad < 20; ++pad)
            tout.put(' ');
        if (second)
            tout.put('\n');
        second = !second;
    }
    tout.write("\n\n\n\t\t  NumChars:    NumWords:\n"
               "\t\t  ---------    ---------\n");
    for (int n = 1; n <= 19; ++n) {
        tout.write("\t\t\t ");
        tout.number(n, 2);
        tout.write("          ");
        tout.number(lengths[n], 3);
        tout.put('\n');
    }
}

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    if (argc < 2)
        helpscreen("USAGE: wordtally infile");
    // Only the first argument is looked at; any other argument beginning with "-" is a file
    // name.
    optionbysecondchar(argc, argv);
    std::unique_ptr<textin> in = textin::open(argv[1]);
    if (!in)
        die("wordtally: can't open input file");

    bool whole = countwords(*in);
    sortwords(wordtable::HTSIZE);
    report();
    if (!whole) {
        // The report covers the words counted before the table filled; that is no success.
        tout.flush();
        die("wordtally: word table full, report is partial");
    }
    finish();
}
