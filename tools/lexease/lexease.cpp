// lexease: rates a document on a reading-ease level and a human-interest scale, and lists the
// personal words (named by the file in PERSFILE) that occur in it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runs.h"
#include "scan7.h"
#include "toolframe.h"
#include "wordhash.h"
#include "wordsieve.h"

namespace {

const char *const help[] = {
    "lexease -- quantitative and qualitative analysis of text",
    "     KITBAG text utilities",
    "     free software under the MIT licence",
    "     last change:  10/2/89",
    "     usage:  lexease infile",
    "     input:  file of text incl ws doc and file of personal words.",
    "\t     the latter is supplied by DOS set command.  e.g.",
    "\t     SET PERSFILE=C:\\QMX\\LIB\\PERSWORD",
    "\t     put this in autoexec.bat",
    "     output: STDOUT",
    "     options:   -v display version and quit",
    "\t\t-? display help and quit",
    "     notes: \ta. word count sometimes 1 too high",
    "\t\tb. can't find personal word if it ends a sentence",
};
const tool self{"lexease", "10/2/89", help};

// The personal words, folded to lower case.
constexpr hashinstance PERSONALWORDS{127, false, "hash: word of zero length\n", "out of memory in copy"};
wordhash<PERSONALWORDS> personal;

// The counts of one document. They are 64-bit, so that no count of a large document wraps.
struct counts {
    int64_t lines = 0, words = 0, characters = 0, sentences = 0, vowels = 0, personal = 0;
};

// Fills the personal-word table from the file that PERSFILE names: white-space-delimited
// words, folded to lower case. A word is its bytes up to its first NUL, as in the document.
void loadpers()
{
    const char *name = std::getenv("PERSFILE");
    std::unique_ptr<textin> f = name ? textin::open(name) : nullptr;
    if (!f)
        helpscreen("lexease: can't find personal word file");
    std::string word;
    while (f->token(word) == textin::scan::ok) {
        if (std::size_t nul = word.find('\0'); nul != std::string::npos)
            word.resize(nul);
        lowcase(word);
        if (!personal.addword(word))
            die("lexease: hash table full");
    }
}

// The scan classifies the document stretch by stretch in its 7-bit reading (scan7.h), byte by
// byte as read: a byte is classed by its low seven bits. A byte 141 (13 once
// reduced) followed by a line feed is one line end in that reading; classed on its own it is a
// white-space character that is not a line end, and the line feed after it the line end, so
// every count, and every word boundary, comes out the same without looking at the pair.

// The 7-bit character of each byte, folded to lower case.
constexpr auto folded = [] {
    std::array<unsigned char, 256> t{};
    for (std::size_t b = 0; b < 256; ++b)
        t[b] = lower(static_cast<unsigned char>(b & 0x7F));
    return t;
}();

// A sieve in front of the personal-word table: a word cannot be personal unless some personal
// word has its length and the classes of its first and last character, and most words of a
// document are sorted out by one table look-up, without being copied or hashed. A character's
// class is its low five bits, which are the same for a letter in either case and with the
// eighth bit set, so a word and its folded 7-bit reading are in the same place; lengths are
// taken modulo 64, so that a longer word shares a bit with a shorter one and is looked up all
// the same.
class sieve {
public:
    void build()
    {
        for (const auto &s : personal.slots) {
            if (!s.word || s.len == 0)  // an empty word is never looked up
                continue;
            auto w = reinterpret_cast<const unsigned char *>(s.word);
            lengths_[at(w[0], w[s.len - 1])] |= uint64_t{1} << (s.len % 64);
            longest = std::max(longest, s.len);
        }
    }
    bool empty() const { return longest == 0; }
    bool may(std::size_t len, unsigned char first, unsigned char last) const
    {
        return lengths_[at(first, last)] >> (len % 64) & 1;
    }
    std::size_t longest = 0;  // the length of the longest personal word

private:
    static unsigned at(unsigned first, unsigned last) { return (first & 31) << 5 | (last & 31); }
    uint64_t lengths_[32 * 32] = {};  // by the classes of the first and last character: bit n, length n
};

// For the look-up and the listing a word is its bytes up to its first NUL, a byte that the
// 7-bit reading makes NUL (0 and 128) included; the counts take the word whole.
std::size_t uptonul(const unsigned char *b, std::size_t len)
{
    std::size_t n = 0;
    while (n < len && folded[b[n]] != 0)
        ++n;
    return n;
}

// The personal words of at most 16 characters, each packed into two 64-bit words (its bytes,
// then zeros) with its length, in a small open-addressing set, so that a word the sieve lets
// through is looked up with a multiply and a compare or two. Its answers are the table's own:
// findword finds a word exactly when it is stored, since nothing is ever removed and a word is
// stored in the first free slot of the probes that findword takes. Longer words ask the table.
class shortwords {
public:
    static constexpr std::size_t LONGEST = 16;

    struct packed {
        uint64_t lo = 0, hi = 0;
        std::size_t len = 0;  // 0: an empty entry of the set
        bool operator==(const packed &) const = default;
    };

    // The word of len bytes (1 to 16) at w, which has 16 bytes to read, reduced to 7 bits and
    // folded to lower case: eight bytes at a time, a byte from 'A' to 'Z' found by adding what
    // carries it past 0x7F from 'A' on and from '[' on.
    static packed pack7(const unsigned char *w, std::size_t len)
    {
        uint64_t lo, hi;
        std::memcpy(&lo, w, 8);
        std::memcpy(&hi, w + 8, 8);
        unsigned bits = static_cast<unsigned>(8 * len);
        lo &= bits >= 64 ? ~uint64_t{0} : ~uint64_t{0} >> (64 - bits);
        hi &= bits <= 64 ? 0 : ~uint64_t{0} >> (128 - bits);
        packed p;
        p.lo = fold7(lo);
        p.hi = fold7(hi);
        p.len = len;
        return p;
    }

    // The word of len bytes (at most 16) at w, as it is.
    static packed pack(const char *w, std::size_t len)
    {
        char bytes[LONGEST] = {};
        std::memcpy(bytes, w, len);
        packed p;
        std::memcpy(&p.lo, bytes, 8);
        std::memcpy(&p.hi, bytes + 8, 8);
        p.len = len;
        return p;
    }

    void build()
    {
        for (const auto &s : personal.slots)
            if (s.word && s.len > 0 && s.len <= LONGEST)
                add(pack(s.word, s.len));
    }

    bool has(const packed &p) const
    {
        for (std::size_t i = home(p);; i = (i + 1) % SIZE) {
            if (set_[i].len == 0)
                return false;
            if (set_[i] == p)
                return true;
        }
    }

private:
    static constexpr std::size_t SIZE = 256;  // twice the table's slots, so never full
    static constexpr uint64_t ONES = 0x0101010101010101ull;

    static uint64_t fold7(uint64_t x)
    {
        x &= 0x7F * ONES;
        uint64_t upper = (x + (0x80 - 'A') * ONES) & ~(x + (0x80 - 'Z' - 1) * ONES) & 0x80 * ONES;
        return x | upper >> 2;
    }

    static std::size_t home(const packed &p)
    {
        return static_cast<std::size_t>(((p.lo ^ p.hi * 0x9E3779B97F4A7C15ull ^ p.len) * 0xD6E8FEB86659FD93ull) >> 56);
    }

    void add(const packed &p)
    {
        std::size_t i = home(p);
        while (set_[i].len != 0)
            i = (i + 1) % SIZE;
        set_[i] = p;
    }

    packed set_[SIZE];
};

// The personal words in the frame's sieve over the word ends of a stretch, which sorts out most
// words of a stretch a block of 64 bytes at a time where the processor can; it is used when it
// can, and holds every personal word.
struct endsift {
    scan7::endsieve ends;
    bool use = false;

    void build()
    {
        if (!scan7::siftsblocks())
            return;
        use = true;
        for (const auto &s : personal.slots) {
            if (!s.word || s.len == 0)
                continue;
            if (s.len > scan7::endsieve::LONGEST)
                use = false;
            else
                ends.add(reinterpret_cast<const unsigned char *>(s.word), s.len);
        }
    }
};

// The state of a scan that goes on from stretch to stretch of the document.
class scanner {
public:
    scanner(const sieve &s, const shortwords &w, const endsift &e) : sieve_(s), short_(w), ends_(e) {}

    // Scans len bytes at p: the counts, and when there are personal words, the words to look
    // up.
    void stretch(const char *p, std::size_t len)
    {
        auto b = reinterpret_cast<const unsigned char *>(p);
        if (masks_.size() < scan7::maskcount(len))
            masks_.resize(scan7::maskcount(len));
        scan7::counts c;
        bool whitebefore = white_;
        scan7::classify(b, len, masks_.data(), c, white_);
        n.characters += static_cast<int64_t>(len) - c.white;
        n.sentences += c.sentence;
        n.lines += c.lines;
        n.vowels += c.vowels;
        n.words += c.runs;
        // Only a stretch that holds a NUL needs its words cut short at one; there every word
        // is a candidate, and the sieve looks at the part before the NUL.
        nuls_ = c.nuls > 0;
        if (sieve_.empty())
            return;
        if (ends_.use && !nuls_)
            siftwords(b, len, whitebefore);
        else
            findwords(b, len, whitebefore);
    }

    // Ends the scan at the end of the document and gives its counts. The last word, when no
    // white space ends it, is looked up too.
    counts totals()
    {
        if (!white_ && !sieve_.empty())
            lookupheld();
        return n;
    }

private:
    // Looks up each word of the stretch that white space ends and the sieve lets through;
    // compiled a second time for the processors with AVX2, whose bit instructions (finding and
    // clearing the lowest set bit, shifting by a variable) the walk uses at every word.
    void findwords(const unsigned char *b, std::size_t len, bool white)
    {
#ifdef KITBAG_HAVE_AVX2
        if (hasavx2())
            return findwordsavx2(b, len, white);
#endif
        findwordsin(b, len, white);
    }

#ifdef KITBAG_HAVE_AVX2
    KITBAG_AVX2 void findwordsavx2(const unsigned char *b, std::size_t len, bool white)
    {
        findwordsin(b, len, white);
    }
#endif

    // The words of the stretch, in the order of the document, a chunk at a time. A word that
    // goes on past the stretch is held, as far as it can matter, for the stretches that follow.
    // The masks mark white space, and their bits past the stretch are clear, so they neither
    // end its last word nor begin one that ends.
    [[gnu::always_inline]] void findwordsin(const unsigned char *b, std::size_t len, bool white)
    {
        std::size_t blocks = scan7::maskcount(len);
        runs_.begin(!white);
        bool all = nuls_;  // every word a candidate
        for (std::size_t k = 0; k < blocks; k += CHUNK) {
            std::size_t kept = 0;
            runs_.walk(
                masks_.data(), k, std::min(blocks, k + CHUNK), ~uint64_t{0},
                [&](std::size_t start, std::size_t end) {
                    // A candidate is written whatever the sieve says and kept by counting its
                    // answer, so that no branch depends on it.
                    candidates_[kept] = {static_cast<uint32_t>(start), static_cast<uint32_t>(end)};
                    kept += all || sieve_.may(end - start, b[start], b[end - 1]);
                },
                [&](std::size_t end) {
                    hold(b, end);
                    lookupheld();
                });
            lookupcandidates(b, len, kept);
        }
        if (!white_) {  // the last word goes on past the stretch
            if (!runs_.carried()) {
                heldlen_ = 0;
                held_.clear();
            }
            std::size_t start = runs_.carried() ? 0 : runs_.open();
            hold(b + start, len - start);
        }
    }

    // The same through the marks of the frame's sieve, for a stretch without a NUL: only the
    // words it marks are looked at, each found from its end and the white space before it.
    void siftwords(const unsigned char *b, std::size_t len, bool white)
    {
        std::size_t blocks = scan7::maskcount(len);
        if (marks_.size() < blocks)
            marks_.resize(blocks);
        scan7::sift(ends_.ends, b, len, masks_.data(), white, marks_.data());
        const uint64_t *m = masks_.data();
        if (!white) {  // the word an earlier stretch began
            std::size_t k = 0;
            while (k < blocks && m[k] == 0)
                ++k;
            if (k == blocks) {  // it goes on past this stretch too
                hold(b, len);
                return;
            }
            hold(b, 64 * k + static_cast<std::size_t>(std::countr_zero(m[k])));
            lookupheld();
        }
        // Most blocks hold no mark: of every 64 blocks, the ones that do are found first, a bit
        // for each, without a branch a block.
        for (std::size_t first = 0; first < blocks; first += 64) {
            std::size_t stop = std::min(blocks, first + 64);
            uint64_t marked = 0;
            for (std::size_t k = first; k < stop; ++k)
                marked |= uint64_t{marks_[k] != 0} << (k - first);
            for (; marked; marked &= marked - 1) {
                std::size_t k = first + static_cast<std::size_t>(std::countr_zero(marked));
                for (uint64_t marks = marks_[k]; marks; marks &= marks - 1)
                    lookupmarked(b, len, m, k, marks);
            }
        }
        if (!white_) {  // the last word goes on past the stretch
            std::size_t k = blocks;
            while (k > 0 && m[k - 1] == 0)
                --k;
            std::size_t start = k > 0 ? 64 * k - static_cast<std::size_t>(std::countl_zero(m[k - 1])) : 0;
            heldlen_ = 0;
            held_.clear();
            hold(b + start, len - start);
        }
    }

    // Looks up the word of size bytes at b + start, in the stretch of len bytes at b. A short
    // word with 16 bytes to read in the stretch is packed from them at once.
    void lookupword(const unsigned char *b, std::size_t len, std::size_t start, std::size_t size)
    {
        if (size <= shortwords::LONGEST && start + 16 <= len) {
            shortwords::packed p = shortwords::pack7(b + start, size);
            if (short_.has(p))
                list(p);
        } else {
            lookup(b + start, size);
        }
    }

    // Looks up the word that ends at the lowest mark of block k (of the stretch of len bytes at
    // b, whose white-space masks are m). The white space before it is in this block or the one
    // before, as the sieve marks no word longer than 62 bytes; or else the word begins the
    // stretch.
    void lookupmarked(const unsigned char *b, std::size_t len, const uint64_t *m, std::size_t k, uint64_t marks)
    {
        std::size_t end = 64 * k + static_cast<std::size_t>(std::countr_zero(marks));
        uint64_t here = m[k] & ((uint64_t{1} << (end % 64)) - 1);
        std::size_t start = here              ? 64 * k + 64 - static_cast<std::size_t>(std::countl_zero(here))
                            : k > 0 && m[k - 1] ? 64 * k - static_cast<std::size_t>(std::countl_zero(m[k - 1]))
                                                : 0;
        lookupword(b, len, start, end - start);
    }

    // Looks up the count candidates of the stretch of len bytes at b.
    void lookupcandidates(const unsigned char *b, std::size_t len, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t start = candidates_[i].start, size = candidates_[i].end - start;
            if (nuls_) {
                size = uptonul(b + start, size);
                if (size == 0 || !sieve_.may(size, b[start], b[start + size - 1]))
                    continue;
            }
            if (size > sieve_.longest)
                continue;
            lookupword(b, len, start, size);
        }
    }

    // Keeps the characters of a word that a stretch boundary cuts, as far as they can matter.
    void hold(const unsigned char *b, std::size_t len)
    {
        heldlen_ += len;
        std::size_t room = sieve_.longest + 1 > held_.size() ? sieve_.longest + 1 - held_.size() : 0;
        held_.append(reinterpret_cast<const char *>(b), std::min(len, room));
    }

    // A NUL in the part held ends the word there; one beyond it leaves the word longer than
    // any personal word.
    void lookupheld()
    {
        auto b = reinterpret_cast<const unsigned char *>(held_.data());
        std::size_t cut = uptonul(b, held_.size());
        if (cut > 0 && (cut < held_.size() || heldlen_ <= sieve_.longest))
            lookup(b, cut);
        heldlen_ = 0;
        held_.clear();
    }

    // Looks a finished word up (reduced to 7 bits and folded) and lists it when it is personal.
    void lookup(const unsigned char *b, std::size_t len)
    {
        word_.resize(len);
        for (std::size_t i = 0; i < len; ++i)
            word_[i] = static_cast<char>(folded[b[i]]);
        bool found = len <= shortwords::LONGEST ? short_.has(shortwords::pack(word_.data(), len))
                                                : personal.findword(word_);
        if (found)
            list(word_);
    }

    void list(std::string_view word)
    {
        tout.write(word);
        tout.put('\t');
        if (++n.personal % 5 == 0)
            tout.put('\n');
    }

    void list(const shortwords::packed &p)
    {
        char bytes[16];
        std::memcpy(bytes, &p.lo, 8);
        std::memcpy(bytes + 8, &p.hi, 8);
        list(std::string_view(bytes, p.len));
    }

    // A word the sieve let through: where it starts and where the white space after it is.
    struct candidate {
        uint32_t start, end;
    };
    // The blocks of 64 bytes walked at a time: at most 32 words end in each.
    static constexpr std::size_t CHUNK = 64;

    const sieve &sieve_;
    const shortwords &short_;
    const endsift &ends_;
    counts n;
    bool nuls_ = false;         // the stretch holds a byte that the 7-bit reading makes NUL
    bool white_ = true;         // the last byte scanned was white space (or nothing was scanned)
    std::vector<uint64_t> masks_;  // the white-space masks of the stretch
    std::vector<uint64_t> marks_;  // the word ends of the stretch that the frame's sieve marks
    runwalk runs_;
    candidate candidates_[32 * CHUNK];
    std::string held_;          // the start of a word that a stretch boundary cuts
    std::size_t heldlen_ = 0;   // its whole length so far
    std::string word_;
};

counts scan(textin &in)
{
    sieve words;
    words.build();
    shortwords known;
    known.build();
    endsift ends;
    ends.build();
    scanner s(words, known, ends);
    while (in.fill()) {
        s.stretch(in.data(), in.avail());
        in.skip(in.avail());
    }
    return s.totals();
}

// A quotient at extended precision; a zero divisor gives 0, so no division by zero reaches
// the report.
long double quotient(long double a, long double b) { return b == 0 ? 0 : a / b; }

float clamp(float x)
{
    if (!(x > 0.0f))
        x = 0.0f;
    if (x >= 100.0f)
        x = 100.0f;
    return x;
}

void report(const char *name, const counts &n)
{
    using ld = long double;
    tout.write("\n\n\n\n\n");
    tout.print("\tLEXEASE - Analysis of Text-File: %s\n", name);
    tout.write("\t------------------------------------------------\n");
    tout.print("\tLine count: %lld\n", static_cast<long long>(n.lines));
    tout.print("\tWord count: %lld\n", static_cast<long long>(n.words));
    tout.print("\tAverage characters/word: %5.2f\n", static_cast<double>(quotient(n.characters, n.words)));
    tout.print("\tSentence count: %lld\n", static_cast<long long>(n.sentences));
    tout.print("\tAverage words/sentence: %5.2f\n", static_cast<double>(quotient(n.words, n.sentences)));

    // Each product and quotient at extended precision, stored to float where the value is one.
    float hundreds = static_cast<float>(static_cast<ld>(n.words) * 0.01);
    float perswords = static_cast<float>(quotient(n.personal, hundreds));
    int64_t syllables = static_cast<int64_t>(static_cast<ld>(n.vowels) * 0.86);
    float sylwords = static_cast<float>(quotient(syllables, hundreds));
    int64_t perssent = static_cast<int64_t>(static_cast<ld>(n.personal) * 0.65);

    tout.write("\t==============================\t==============================\n");
    // A scale that would divide by zero (no words; no sentences) is shown as 0.
    float ease = n.words == 0 ? 0.0f
                              : clamp(static_cast<float>(
                                    215.0 - (static_cast<ld>(perssent) * 1.015 + static_cast<ld>(sylwords) * 0.846)));
    tout.print("\tReading-ease level:      %5.2f", static_cast<double>(ease));
    float interest = n.words == 0 || n.sentences == 0
                         ? 0.0f
                         : clamp(static_cast<float>(static_cast<ld>(perssent) / n.sentences * 100.0 * 0.314 +
                                                    static_cast<ld>(perswords) * 3.635));
    tout.print("\tHuman-interest scale:    %5.2f\n", static_cast<double>(interest));
    tout.write("\t==============================\t==============================\n");
    tout.write("\t 0-30  Very difficult              0-10  Dull\n"
               "\t30-50  Difficult                  10-20  Mildly interesting\n"
               "\t50-60  Fairly difficult           20-40  Interesting\n"
               "\t60-70  Standard difficulty        40-60  Very interesting\n"
               "\t70-80  Fairly easy                60-100 Dramatic\n"
               "\t80-90  Easy\n"
               "\t90-100 Very easy\n");
}

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    if (argc < 2)
        helpscreen();
    optionbywholearg(argc, argv);

    loadpers();
    std::unique_ptr<textin> doc = textin::open(argv[1]);
    if (!doc)
        die("lexease: can't open input file");
    tout.print("\nPersonal-words found in: %s\n\n", argv[1]);
    counts n = scan(*doc);
    report(argv[1], n);
    finish();
}
