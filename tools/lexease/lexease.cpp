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

#include "scan7.h"
#include "toolframe.h"
#include "wordhash.h"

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

// The scan reads the document block by block in its 7-bit reading (scan7.h), through tables
// indexed by the byte as read: a byte is classed by its low seven bits. A byte 141 (13 once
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

// A sieve in front of the personal-word table: a word whose length, first and last character
// (folded) give a key that no personal word gives cannot be personal, and most words of a
// document are sorted out by it without being copied or hashed.
class sieve {
public:
    void build()
    {
        for (const auto &s : personal.slots) {
            if (!s.word || s.len == 0)  // an empty word is never looked up
                continue;
            auto w = reinterpret_cast<const unsigned char *>(s.word);
            set(key(s.len, w[0], w[s.len - 1]));
            longest = std::max(longest, s.len);
        }
    }
    bool empty() const { return longest == 0; }
    bool may(std::size_t len, unsigned char first, unsigned char last) const
    {
        return len <= longest && test(key(len, folded[first], folded[last]));
    }
    std::size_t longest = 0;  // the length of the longest personal word

private:
    static unsigned key(std::size_t len, unsigned first, unsigned last)
    {
        uint32_t h = (static_cast<uint32_t>(len) << 16 | first << 8 | last) * 0x9E3779B1u;
        return h >> (32 - BITSLOG);
    }
    void set(unsigned k) { bits[k / 64] |= uint64_t{1} << (k % 64); }
    bool test(unsigned k) const { return bits[k / 64] >> (k % 64) & 1; }
    static constexpr unsigned BITSLOG = 16, BITS = 1u << BITSLOG;
    uint64_t bits[BITS / 64] = {};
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

// The state of a scan that goes on from stretch to stretch of the document.
class scanner {
public:
    explicit scanner(const sieve &s) : sieve_(s) {}

    // Scans len bytes at p: the counts, and when there are personal words, the words to look
    // up.
    void stretch(const char *p, std::size_t len)
    {
        auto b = reinterpret_cast<const unsigned char *>(p);
        scan7::counts c;
        scan7::count(b, len, c);
        n.characters += static_cast<int64_t>(len) - c.white;
        n.sentences += c.sentence;
        n.lines += c.lines;
        n.vowels += c.vowels;
        // Only a stretch that holds a NUL needs its words cut short at one.
        nuls_ = !sieve_.empty() && (std::memchr(p, 0, len) || std::memchr(p, 0x80, len));
        findwords(b, len);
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
    // Counts the words, 64 bytes at a time through a mask of the white space: a word begins at
    // a non-white byte after white space (or at the start of the document). Looks up each word
    // that white space ends and the sieve lets through.
    void findwords(const unsigned char *b, std::size_t len)
    {
        for (std::size_t at = 0; at < len; at += 64) {
            std::size_t m = std::min<std::size_t>(64, len - at);
            uint64_t valid = m == 64 ? ~uint64_t{0} : (uint64_t{1} << m) - 1;
            uint64_t w = scan7::whitemask(b + at, m);
            uint64_t before = w << 1 | white_;    // bit i: the byte before byte i was white
            uint64_t starts = ~w & before & valid;
            uint64_t ends = w & ~before & valid;  // the first white space after a word
            white_ = static_cast<unsigned>(w >> (m - 1) & 1);
            for (uint64_t events = starts | ends; events; events &= events - 1) {
                std::size_t i = at + static_cast<std::size_t>(std::countr_zero(events));
                if (starts >> (i - at) & 1) {
                    ++n.words;
                    start_ = i;
                    continuing_ = false;
                } else if (continuing_) {
                    hold(b, i);
                    lookupheld();
                    continuing_ = false;
                } else if (nuls_) {
                    std::size_t cut = uptonul(b + start_, i - start_);
                    if (cut > 0 && sieve_.may(cut, b[start_], b[start_ + cut - 1]))
                        lookup(b + start_, cut);
                } else if (sieve_.may(i - start_, b[start_], b[i - 1])) {
                    lookup(b + start_, i - start_);
                }
            }
        }
        if (!white_) {  // the last word goes on past the stretch
            if (!continuing_) {
                heldlen_ = 0;
                held_.clear();
                hold(b + start_, len - start_);
                continuing_ = true;
            } else {
                hold(b, len);
            }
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
        if (cut < held_.size() || heldlen_ <= sieve_.longest)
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
        if (personal.findword(word_)) {
            tout.write(word_);
            tout.put('\t');
            if (++n.personal % 5 == 0)
                tout.put('\n');
        }
    }

    const sieve &sieve_;
    counts n;
    bool nuls_ = false;         // the stretch holds a byte that the 7-bit reading makes NUL
    unsigned white_ = 1;        // the last byte scanned was white space (or nothing was scanned)
    std::size_t start_ = 0;     // where the current word begins in the stretch
    bool continuing_ = false;   // the current word began in an earlier stretch, and is held
    std::string held_;          // the start of a word that a stretch boundary cuts
    std::size_t heldlen_ = 0;   // its whole length so far
    std::string word_;
};

counts scan(textin &in)
{
    sieve words;
    words.build();
    scanner s(words);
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
