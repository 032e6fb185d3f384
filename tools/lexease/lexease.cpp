// lexease: rates a document on a reading-ease level and a human-interest scale, and lists the
// personal words (named by the file in PERSFILE) that occur in it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "textin.h"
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

wordhash<PERSONALWORDS> personal;

// The counts of one document. They are 64-bit, so that no count of a large document wraps.
struct counts {
    int64_t lines = 0, words = 0, characters = 0, sentences = 0, vowels = 0, personal = 0;
};

bool iswhite(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isvowel(int c)
{
    c = lower(static_cast<unsigned char>(c));
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'y';
}

// Fills the personal-word table from the file that PERSFILE names: white-space-delimited
// words, folded to lower case.
void loadpers()
{
    const char *name = std::getenv("PERSFILE");
    std::unique_ptr<textin> f = name ? textin::open(name) : nullptr;
    if (!f) {
        tout.write("lexease: can't find personal word file\n");
        helpscreen();
    }
    std::string word;
    while (f->token(word) == textin::scan::ok) {
        lowcase(word);
        if (!personal.addword(word))
            die("lexease: hash table full");
    }
}

// The scan reads the document block by block through tables indexed by the byte as read. The
// 7-bit reading is folded into them: a byte is classed by its low seven bits. A byte 141 (13
// once reduced) followed by a line feed is one line end in that reading; classed on its own it
// is a white-space character that is not a line end, and the line feed after it the line end,
// so every count, and every word boundary, comes out the same without looking at the pair.
struct bytetables {
    // Four 16-bit fields, added up over at most CHUNK bytes at a time: white space, sentence
    // ends, line ends and vowels.
    uint64_t tally[256];
    uint8_t white[256];   // 1 for white space
    uint8_t folded[256];  // the 7-bit character, folded to lower case

    bytetables()
    {
        for (int b = 0; b < 256; ++b) {
            int c = b & 0x7F;
            bool sentence = c == '.' || c == '!' || c == '?';
            tally[b] = static_cast<uint64_t>(iswhite(c)) | static_cast<uint64_t>(sentence) << 16 |
                       static_cast<uint64_t>(c == '\n') << 32 | static_cast<uint64_t>(isvowel(c)) << 48;
            white[b] = iswhite(c);
            folded[b] = lower(static_cast<unsigned char>(c));
        }
    }
};
const bytetables table;

// The bytes counted between two additions of the tally fields, so that no field overflows; it
// also bounds the word boundaries one stretch can hold.
constexpr std::size_t CHUNK = 65535;

// A sieve in front of the personal-word table: a word whose length, first and last character
// (folded) give a key that no personal word gives cannot be personal, and most words of a
// document are sorted out by it without being copied or hashed.
class sieve {
public:
    void build()
    {
        for (const auto &s : personal.slots) {
            if (!s.word)
                continue;
            auto w = reinterpret_cast<const unsigned char *>(s.word);
            set(key(s.len, w[0], w[s.len - 1]));
            longest = std::max(longest, s.len);
        }
    }
    bool empty() const { return longest == 0; }
    bool may(std::size_t len, unsigned char first, unsigned char last) const
    {
        return len <= longest && test(key(len, table.folded[first], table.folded[last]));
    }
    std::size_t longest = 0;  // the length of the longest personal word

private:
    static unsigned key(std::size_t len, unsigned first, unsigned last)
    {
        return (static_cast<unsigned>(len) * 0x9E37u ^ first * 0x2Bu ^ last * 0x2000u) & (BITS - 1);
    }
    void set(unsigned k) { bits[k / 64] |= uint64_t{1} << (k % 64); }
    bool test(unsigned k) const { return bits[k / 64] >> (k % 64) & 1; }
    static constexpr unsigned BITS = 1u << 16;
    uint64_t bits[BITS / 64] = {};
};

// The state of a scan that goes on from stretch to stretch of the document.
class scanner {
public:
    explicit scanner(const sieve &s) : sieve_(s) {}

    // Scans len bytes at p (len at most CHUNK), looking words up when there are personal words.
    template <bool LOOKUP>
    void stretch(const char *p, std::size_t len)
    {
        auto b = reinterpret_cast<const unsigned char *>(p);
        uint64_t sum = 0;
        unsigned prev = white_, words = 0, ends = 0;
        bool openword = !white_;  // the stretch begins inside a word that began before it
        for (std::size_t i = 0; i < len; ++i) {
            unsigned w = table.white[b[i]];
            sum += table.tally[b[i]];
            unsigned start = prev & (w ^ 1u), end = (prev ^ 1u) & w;
            if constexpr (LOOKUP) {
                starts_[words] = static_cast<uint32_t>(i);
                ends_[ends] = static_cast<uint32_t>(i);
                ends += end;
            }
            words += start;
            prev = w;
        }
        white_ = prev;
        n.characters += static_cast<int64_t>(len - (sum & 0xFFFF));
        n.sentences += static_cast<int64_t>(sum >> 16 & 0xFFFF);
        n.lines += static_cast<int64_t>(sum >> 32 & 0xFFFF);
        n.vowels += static_cast<int64_t>(sum >> 48);
        n.words += words;
        if constexpr (LOOKUP)
            lookupwords(p, len, words, ends, openword);
    }

    // The end of the document: its last word, when no white space ends it, is looked up too.
    counts finish()
    {
        if (!white_)
            lookupheld();
        return n;
    }

private:
    // Looks up the words whose boundaries the stretch recorded.
    void lookupwords(const char *p, std::size_t len, unsigned words, unsigned ends, bool openword)
    {
        unsigned e = 0;
        if (openword) {
            if (ends == 0) {  // the held word goes on through the whole stretch
                hold(p, len);
                return;
            }
            hold(p, ends_[0]);
            lookupheld();
            e = 1;
        }
        auto b = reinterpret_cast<const unsigned char *>(p);
        for (unsigned k = 0; k < words; ++k, ++e) {
            std::size_t from = starts_[k];
            if (e == ends) {  // the last word goes on past the stretch
                heldlen_ = 0;
                held_.clear();
                hold(p + from, len - from);
                return;
            }
            std::size_t to = ends_[e];
            if (sieve_.may(to - from, b[from], b[to - 1]))
                lookup(p + from, to - from);
        }
    }

    // Keeps the characters of a word that a stretch boundary cuts, as far as they can matter.
    void hold(const char *p, std::size_t len)
    {
        heldlen_ += len;
        std::size_t room = sieve_.longest + 1 > held_.size() ? sieve_.longest + 1 - held_.size() : 0;
        held_.append(p, std::min(len, room));
    }

    void lookupheld()
    {
        if (heldlen_ <= sieve_.longest)
            lookup(held_.data(), held_.size());
        heldlen_ = 0;
        held_.clear();
    }

    // Looks a finished word up (reduced to 7 bits and folded) and lists it when it is personal.
    void lookup(const char *p, std::size_t len)
    {
        word_.resize(len);
        for (std::size_t i = 0; i < len; ++i)
            word_[i] = static_cast<char>(table.folded[static_cast<unsigned char>(p[i])]);
        if (personal.findword(word_)) {
            tout.write(word_);
            tout.put('\t');
            if (++n.personal % 5 == 0)
                tout.put('\n');
        }
    }

    const sieve &sieve_;
    counts n;
    unsigned white_ = 1;       // the last byte scanned was white space (or nothing was scanned)
    std::string held_;         // the start of a word cut by a stretch boundary
    std::size_t heldlen_ = 0;  // its whole length so far
    std::string word_;
    uint32_t starts_[CHUNK / 2 + 2];  // where each word of the stretch begins
    uint32_t ends_[CHUNK / 2 + 2];    // the first white space after each word
};

counts scan(textin &in)
{
    sieve words;
    words.build();
    auto s = std::make_unique<scanner>(words);
    while (in.fill()) {
        std::size_t len = std::min(in.avail(), CHUNK);
        if (words.empty())
            s->stretch<false>(in.data(), len);
        else
            s->stretch<true>(in.data(), len);
        in.skip(len);
    }
    return s->finish();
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
    if (argc < 2 || streq(argv[1], "-?"))
        helpscreen();
    if (strieq(argv[1], "-V"))
        version();

    loadpers();
    std::unique_ptr<textin> doc = textin::open(argv[1]);
    if (!doc)
        die("lexease: can't open input file");
    tout.print("\nPersonal-words found in: %s\n\n", argv[1]);
    counts n = scan(*doc);
    report(argv[1], n);
    finish();
}
