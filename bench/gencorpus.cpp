// gencorpus: writes the benchmark corpus that bench/run times the programs on.
//
//   gencorpus OUTDIR [--scale F]
//   gencorpus OUTDIR --each BYTES
//
// Every byte comes from our own fixed-seed generator (xoshiro256** seeded by
// splitmix64), integer or exactly rounded arithmetic only (bench/run compiles
// it without floating-point contraction), and draws made in a fixed order, so
// the same scale gives the same files with every compiler, library and
// machine (g++ and clang++ builds write the same files). Scale 1 gives the
// full sizes (about 340 MB in all); a small scale such as 0.001 gives tiny
// files of the same shape for CI. --each writes the files the scaling checks
// time, each of about BYTES bytes (prose.txt, small.txt, lines.txt with its
// sorted.txt, code.c with its headers, random.bin; and pers.txt): the same
// shapes at sizes that differ tenfold.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each generator seeds its own Rng with this value XORed with a constant of its own, so the files
// draw from separate streams: an extra draw made while writing one file does not shift the bytes
// of another. Changing it changes all the generated text except the fixed headers.
constexpr std::uint64_t kSeed = 0x4B49544241470001ull;

// std::exit does not destroy local objects, so an Out that is still open at the call is not
// flushed through its destructor, and a failed write cannot lead back into close().
[[noreturn]] void die(const std::string& msg) {
    std::fprintf(stderr, "gencorpus: %s\n", msg.c_str());
    std::exit(1);
}

// Advances the caller's state by an odd constant and returns a one-to-one mix of it, so successive
// calls give different values until the state has run through all 2^64 values.
std::uint64_t splitmix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// xoshiro256**, with the few draws the generators need.
class Rng {
public:
    explicit Rng(std::uint64_t seed) {
        // The seed is a by-value copy that moves on with each call, so the four words differ and
        // at most one of them can be zero. The generator needs that: from an all-zero state it
        // would return zero for ever.
        for (auto& w : s_) w = splitmix64(seed);
    }
    std::uint64_t next() {
        // The result and t are both taken from s_[1] before the update changes it; the order of
        // the steps below is part of the algorithm, and another order would give another stream.
        const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // Uniform in [0, n), by multiply and shift.
    std::uint32_t below(std::uint64_t n) {
        // Scales the upper 32 bits of one draw: with an upper half of 0x80000000 and n = 10, the
        // product shifted down is 5. There is no rejection loop, so a call costs exactly one step
        // of the stream. n must not exceed 2^32, and n = 0 gives 0.
        return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
    }
    // Both ends are included, so range(60, 75) is 60 + below(16). hi must not be less than lo.
    int range(int lo, int hi) { return lo + static_cast<int>(below(std::uint64_t(hi - lo + 1))); }
    // Keeps 53 bits, which a double holds exactly, so the scaling is exact and the result lies in
    // [0, 1): the largest value is 1 - 2^-53. Vocab::draw relies on 1 never coming up.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }
    // The vector must not be empty, because below(0) returns 0 and would index a missing element.
    // The reference points into v, and an entry listed twice is twice as likely.
    template <class T>
    const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }

private:
    // k must be from 1 to 63, since a shift by 64 is undefined; the calls above use 7 and 45.
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::uint64_t s_[4];
};

// Buffered output file; writes in 4 MiB blocks.
class Out {
public:
    // Binary mode keeps the line ends exactly as the generators write them, on every platform. The
    // 4096 bytes reserved past the block size let the piece that crosses the limit be appended
    // without growing the buffer, if it is shorter than that.
    explicit Out(const fs::path& path) : path_(path), f_(std::fopen(path.c_str(), "wb")) {
        if (!f_) die("cannot create " + path.string());
        buf_.reserve(kBlock + 4096);
    }
    // The object owns the FILE; a copy would close it a second time and write the buffered bytes
    // twice.
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;
    ~Out() { close(); }

    void put(char c) {
        buf_.push_back(c);
        if (buf_.size() >= kBlock) flush();
    }
    void put(std::string_view s) {
        buf_.append(s);
        if (buf_.size() >= kBlock) flush();
    }
    // Counts the bytes still in the buffer too, so the generators can compare it with their target
    // size without flushing.
    std::uint64_t size() const { return written_ + buf_.size(); }
    // May be called more than once: f_ is null after the first time. The result of fclose is
    // checked because stdio may hold back bytes whose write fails only then.
    void close() {
        if (!f_) return;
        flush();
        if (std::fclose(f_) != 0) die("cannot write " + path_.string());
        f_ = nullptr;
    }

private:
    static constexpr std::size_t kBlock = 4u << 20;
    void flush() {
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size())
            die("cannot write " + path_.string());
        // Added before the clear, so that size() is the same before and after a flush.
        written_ += buf_.size();
        buf_.clear();
    }
    fs::path path_;
    std::FILE* f_;
    std::string buf_;
    std::uint64_t written_ = 0;
};

// These helpers work on ASCII ranges rather than the locale, so bytes other than A-Z and a-z pass
// through unchanged and the output does not depend on the machine's settings.
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
char toUpper(char c) { return isLower(c) ? char(c - 32) : c; }
char flipCase(char c) { return isLower(c) ? char(c - 32) : isUpper(c) ? char(c + 32) : c; }
// An empty word also passes, so callers that look at w[0] need words that are not empty.
bool lettersOnly(std::string_view w) {
    return std::all_of(w.begin(), w.end(), [](char c) { return isLower(c) || isUpper(c); });
}

// ---------------------------------------------------------------------------
// Vocabulary: common English words at the top ranks, then pronounceable
// syllable words, drawn with Zipf-Mandelbrot weights 1/(rank + 2.7).

const char* const kCommonWords[] = {
    "the", "of", "and", "to", "a", "in", "is", "it", "you", "that", "he", "was", "for", "on",
    "are", "with", "as", "I", "his", "they", "be", "at", "one", "have", "this", "from", "or",
    "had", "by", "not", "word", "but", "what", "some", "we", "can", "out", "other", "were",
    "all", "there", "when", "up", "use", "your", "how", "said", "an", "each", "she", "which",
    "do", "their", "time", "if", "will", "way", "about", "many", "then", "them", "write",
    "would", "like", "so", "these", "her", "long", "make", "thing", "see", "him", "two", "has",
    "look", "more", "day", "could", "go", "come", "did", "number", "sound", "no", "most",
    "people", "my", "over", "know", "water", "than", "call", "first", "who", "may", "down",
    "side", "been", "now", "find", "any", "new", "work", "part", "take", "get", "place", "made",
    "live", "where", "after", "back", "little", "only", "round", "man", "year", "came", "show",
    "every", "good", "me", "give", "our", "under", "name", "very", "through", "just", "form",
    "great", "think", "say", "help", "low", "line", "turn", "cause", "much", "mean", "before",
    "move", "right", "boy", "old", "too", "same", "tell", "does", "set", "three", "want", "air",
    "well", "also", "play", "small", "end", "put", "home", "read", "hand", "port", "large",
    "add", "even", "land", "here", "must", "big", "high", "such", "follow", "act", "why", "ask",
    "men", "change", "went", "light", "kind", "off", "need", "house", "picture", "try", "us",
    "again", "animal", "point", "mother", "world", "near", "build", "self", "earth", "father",
    "head", "stand", "own", "page", "should", "country", "found", "answer", "school", "grow",
    "study", "still", "learn", "plant", "cover", "food", "sun", "four", "between", "state",
    "keep", "eye", "never", "last", "let", "thought", "city", "tree", "cross", "farm", "hard",
    "start", "might", "story", "saw", "far", "sea", "draw", "left", "late", "run", "don't",
    "while", "press", "close", "night", "real", "life", "few", "north", "open", "seem",
    "together", "next", "white", "children", "begin", "got", "walk", "example", "paper",
    "group", "always", "music", "those", "both", "mark", "often", "letter", "until", "mile",
    "river", "car", "feet", "care", "second", "book", "carry", "took", "science", "eat", "room",
    "friend", "began", "idea", "fish", "mountain", "stop", "once", "base", "hear", "horse",
    "cut", "sure", "watch", "colour", "face", "wood", "main", "enough", "plain", "girl",
    "usual", "young", "ready", "above", "ever", "red", "list", "though", "feel", "talk", "bird",
    "soon", "body", "dog", "family", "direct", "leave", "song", "measure", "door", "black",
    "short", "class", "wind", "question", "happen", "complete", "ship", "area", "half", "rock",
    "order", "fire", "south", "problem", "piece", "told", "knew", "pass", "since", "top",
    "whole", "king", "space", "heard", "best", "hour", "better", "true", "during", "hundred",
    "five", "remember", "step", "early", "hold", "west", "ground", "interest", "reach", "fast",
    "sing", "listen", "six", "table", "travel", "less", "morning", "ten", "simple", "several",
    "toward", "war", "lay", "against", "pattern", "slow", "centre", "love", "person", "money",
    "serve", "appear", "road", "map", "rain", "rule", "pull", "cold", "notice", "voice",
    "power", "town", "fine", "certain", "fly", "fall", "lead", "cry", "dark", "machine",
    "note", "wait", "plan", "figure", "star", "box", "field", "rest", "able", "done", "drive",
    "stood", "front", "teach", "week", "final", "gave", "green", "quick", "ocean", "warm",
    "free", "minute", "strong", "mind", "behind", "clear", "tail", "fact", "street", "full",
    "force", "blue", "object", "decide", "deep", "moon", "island", "foot", "busy", "test",
    "record", "boat", "common", "gold", "possible", "dry", "wonder", "laugh", "thousand",
    "ago", "ran", "check", "game", "shape", "hot", "brought", "heat", "snow", "bring", "yes",
    "fill", "east", "paint", "language", "among", "it's", "can't", "won't", "isn't", "I'm",
};

// Fill words first, then call weigh(), and only then draw(). words must not be empty, and changing
// it afterwards leaves the two tables out of step with it.
struct Vocab {
    static constexpr int kBucketBits = 16;
    std::vector<std::string> words;  // by rank, most frequent first
    std::vector<double> cumulative;  // cumulative weights, last is 1
    // bucket[b] is the first rank whose cumulative weight exceeds b / 2^16:
    // a draw in bucket b only needs searching between bucket[b] and bucket[b + 1].
    std::vector<std::uint32_t> bucket;

    // Sums the weights in rank order and divides by the total. With two words the weights are
    // 1/2.7 = 0.370 and 1/3.7 = 0.270, which gives cumulative values of about 0.578 and 1. The
    // last entry is a number divided by itself, hence exactly 1.
    void weigh() {
        cumulative.resize(words.size());
        double total = 0;
        for (std::size_t r = 0; r < words.size(); ++r) {
            total += 1.0 / (double(r) + 2.7);
            cumulative[r] = total;
        }
        for (auto& c : cumulative) c /= total;
        // One entry more than there are buckets, so that draw() can read bucket[b + 1] for the
        // last bucket as well.
        bucket.resize((1u << kBucketBits) + 1);
        // r is not reset for each bucket: the edges and the cumulative weights both rise, so one
        // pass over the ranks fills the whole table. At the last edge, 1, no weight is greater,
        // and the loop stops at the last rank.
        std::size_t r = 0;
        for (std::size_t b = 0; b < bucket.size(); ++b) {
            const double edge = double(b) / double(1u << kBucketBits);
            while (r + 1 < cumulative.size() && cumulative[r] <= edge) ++r;
            bucket[b] = std::uint32_t(r);
        }
    }
    // Picks the first rank whose cumulative weight exceeds u, so a rank comes up in proportion to
    // its weight. In the two-word example, u = 0.5 gives rank 0 and u = 0.6 gives rank 1. One
    // unit() is used per word.
    const std::string& draw(Rng& g) const {
        const double u = g.unit();
        // u is below 1 and multiplying by 2^16 is exact, so b is at most 65535; u = 0.5 falls in
        // bucket 32768.
        const std::size_t b = static_cast<std::size_t>(u * double(1u << kBucketBits));
        auto first = cumulative.begin() + bucket[b];
        // The rank in bucket[b + 1] can itself be the answer, when the ranks before it all end at
        // or below u, so the exclusive end lies one past it. The minimum keeps that end inside the
        // table.
        auto last = cumulative.begin() + std::min<std::size_t>(bucket[b + 1] + 1, cumulative.size());
        std::size_t i = std::upper_bound(first, last, u) - cumulative.begin();
        return words[std::min(i, words.size() - 1)];
    }
};

// pick() draws evenly from these three tables, so repeating an entry is how it gets more weight:
// four of the 18 codas are empty, and a, e, i and o each fill two of the 16 vowel places. The
// empty onset lets a syllable begin with its vowel. Changing the length or order of a table
// changes the vocabulary.
const std::vector<std::string> kOnsets = {
    "b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w", "y",
    "z", "bl", "br", "ch", "cl", "cr", "dr", "fl", "fr", "gl", "gr", "pl", "pr", "sc", "sh",
    "sk", "sl", "sm", "sn", "sp", "st", "sw", "th", "tr", "wh", "qu", "",
};
const std::vector<std::string> kVowels = {
    "a", "e", "i", "o", "u", "a", "e", "i", "o", "ai", "ea", "ee", "oa", "ou", "ie", "y",
};
const std::vector<std::string> kCodas = {
    "", "", "", "", "n", "r", "s", "t", "l", "m", "nd", "nt", "st", "rk", "ng", "ck", "sh", "x",
};

// Half the words have two syllables and an eighth have one. The last syllable draws a coda without
// a chance() first; an earlier one gets a coda one time in five. The result is lower-case letters
// only and can be a single letter, such as a bare vowel.
std::string syllableWord(Rng& g) {
    static const int kSyllables[] = {1, 2, 2, 2, 2, 3, 3, 4};
    int n = kSyllables[g.below(8)];
    std::string w;
    for (int i = 0; i < n; ++i) {
        w += g.pick(kOnsets);
        w += g.pick(kVowels);
        if (i == n - 1 || g.chance(0.2)) w += g.pick(kCodas);
    }
    return w;
}

// The order of insertion is the rank, so the table of common words takes the heaviest weights and
// the generated words form the tail. A size smaller than the table still gives the whole table.
Vocab makeVocab(std::size_t size) {
    Rng g(kSeed ^ 0x766F636162ull);
    Vocab v;
    // Used only to test membership. Its iteration order differs between libraries and must not
    // reach the output.
    std::unordered_set<std::string> seen;
    for (const char* w : kCommonWords)
        if (seen.insert(w).second) v.words.emplace_back(w);
    while (v.words.size() < size) {
        std::string w = syllableWord(g);
        // The length test comes first, so one-letter words are dropped without being recorded.
        // insert() copies w, which leaves it free to be moved into the list.
        if (w.size() >= 2 && seen.insert(w).second) v.words.push_back(std::move(w));
    }
    v.weigh();
    return v;
}

// ---------------------------------------------------------------------------
// Prose: sentences of Zipf-drawn words filled into lines of 60 to 75 characters.

struct ProseStyle {
    bool capitals = true;  // sentence starts, some proper nouns, rare shouting
    bool extras = true;    // possessives, hyphenated pairs, numbers
    double crlf = 0.03;    // share of lines ending CR LF
};

void writeProse(const fs::path& path, const Vocab& v, std::uint64_t seed, std::uint64_t bytes,
                ProseStyle style) {
    Out out(path);
    Rng g(seed);
    std::string line, tok;
    // The width is drawn before the first line and again at each line end, so it always belongs to
    // the line now being filled.
    std::size_t width = g.range(60, 75);
    auto endLine = [&] {
        out.put(line);
        out.put(g.chance(style.crlf) ? "\r\n" : "\n");
        line.clear();
        width = g.range(60, 75);
    };
    // The pending line is counted as well. The test is made between sentences only, so the file
    // can run past the target by about a sentence.
    while (out.size() + line.size() < bytes) {
        int words = g.range(3, 22);
        for (int i = 0; i < words; ++i) {
            tok = v.draw(g);
            // In this chain a later chance is drawn only if the earlier ones failed, so the number
            // of draws varies from word to word, but it depends on the stream alone. The
            // apostrophe test keeps a word such as "don't" from becoming "don't's".
            if (style.extras) {
                if (g.chance(0.004))
                    tok = std::to_string(g.range(1, 2000));
                else if (g.chance(0.006))
                    (tok += '-') += v.draw(g);
                else if (g.chance(0.01) && tok.find('\'') == std::string::npos)
                    tok += "'s";
            }
            if (style.capitals) {
                // The first word of a sentence is capitalised without a draw. Turning the test
                // round would use up one more draw per sentence and change everything after it.
                if (i == 0 || g.chance(0.015))
                    tok[0] = toUpper(tok[0]);
                else if (g.chance(0.001))
                    std::transform(tok.begin(), tok.end(), tok.begin(), toUpper);
            }
            if (i == words - 1) {
                std::uint32_t p = g.below(100);
                // Gives 82 full stops, 9 question marks and 9 exclamation marks in 100 sentences.
                tok += p < 82 ? '.' : p < 91 ? '?' : '!';
            } else if (g.chance(0.08)) {
                tok += ',';
            } else if (g.chance(0.01)) {
                tok += ';';
            }
            // Breaks before the word that would not fit: with 58 characters on the line, a
            // 6-character word and a width of 64, 58 + 1 + 6 = 65 starts a new line. An empty line
            // is never broken, so a word wider than the line gets a line to itself.
            if (!line.empty() && line.size() + 1 + tok.size() > width) endLine();
            if (!line.empty()) line += ' ';
            line += tok;
        }
        if (g.chance(0.04)) {  // paragraph break
            // Ends the sentence's line first, so that the newline below makes an empty line. That
            // empty line always ends in a bare LF, whatever style.crlf says.
            if (!line.empty()) endLine();
            out.put('\n');
        }
    }
    if (!line.empty()) endLine();
}

// ---------------------------------------------------------------------------
// Lines: distinct lines (distinct even with case folded), each written four
// times with random case flips, shuffled; and the same lines once each,
// sorted by their upper-case fold.

std::string randomLine(Rng& g) {
    static const std::string kPunct = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    std::size_t len = g.range(10, 80);
    std::string s;
    while (s.size() < len) {
        if (!s.empty()) s += ' ';
        // Seven tokens in ten are words, two are numbers and one is a run of punctuation.
        std::uint32_t kind = g.below(10);
        if (kind < 7) {
            int n = g.range(1, 9);
            for (int i = 0; i < n; ++i) s += char('a' + g.below(26));
            // The word has just been appended, so its first letter is n places from the end: in
            // "ab cdef" with n = 4, index 7 - 4 = 3 is the c.
            if (g.chance(0.2)) s[s.size() - n] = toUpper(s[s.size() - n]);
        } else if (kind < 9) {
            int n = g.range(1, 6);
            for (int i = 0; i < n; ++i) s += char('0' + g.below(10));
        } else {
            int n = g.range(1, 3);
            for (int i = 0; i < n; ++i) s += kPunct[g.below(kPunct.size())];
        }
    }
    // The last token may overshoot len, so the line is cut to the length drawn. If the cut falls
    // just after a separating blank, a letter replaces it, so no line ends in a blank.
    s.resize(len);
    if (s.back() == ' ') s.back() = char('a' + g.below(26));
    return s;
}

// Case flips do not change this fold, so all four copies of a line in lines.txt share one key.
std::string foldUpper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), toUpper);
    return s;
}

void writeLines(const fs::path& dir, std::uint64_t lines) {
    constexpr int kCopies = 4;
    // lines is the size of lines.txt, rounded down to a multiple of four: 43 gives 10 distinct
    // lines and 40 in the file. Fewer than four still gives one distinct line and its four copies.
    // sorted.txt gets the distinct lines only.
    const std::size_t distinct = std::max<std::uint64_t>(1, lines / kCopies);
    Rng g(kSeed ^ 0x6C696E6573ull);
    std::vector<std::string> base;
    std::vector<std::string> keys;
    base.reserve(distinct);
    keys.reserve(distinct);
    {
        // Lines are compared by their fold, so two that differ only in case count as the same and
        // the second is drawn again. base[i] and keys[i] stay in step. The inner scope frees the
        // set before the shuffle and the writing.
        std::unordered_set<std::string> seen;
        seen.reserve(distinct * 2);
        while (base.size() < distinct) {
            std::string s = randomLine(g);
            std::string k = foldUpper(s);
            if (seen.insert(k).second) {
                base.push_back(std::move(s));
                keys.push_back(std::move(k));
            }
        }
    }

    std::vector<std::uint32_t> order(distinct * kCopies);
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = std::uint32_t(i);
    // A Fisher-Yates shuffle written out by hand, because std::shuffle may use its random numbers
    // differently in each library. An element may be swapped with itself, which below(i) has to
    // allow for every order to be possible.
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[g.below(i)]);
    {
        Out out(dir / "lines.txt");
        std::string v;
        for (std::uint32_t id : order) {
            // The case flips of copy id depend on id alone, not on the order.
            Rng flips(kSeed ^ (std::uint64_t(id) << 8));
            v = base[id / kCopies];
            std::uint64_t bits = 0;
            int left = 0;
            for (char& c : v) {
                // One draw serves 32 characters at two bits each, and a letter is flipped when its
                // two bits are zero, one time in four. Digits, blanks and punctuation use up their
                // bits too but stay as they are.
                if (left == 0) bits = flips.next(), left = 32;
                if ((bits & 3) == 0) c = flipCase(c);
                bits >>= 2, --left;
            }
            out.put(v);
            out.put('\n');
        }
    }

    // Sorts indices, so the strings do not move. The keys are all different, so std::sort, which
    // does not keep the order of equal elements, gives the same result with every library.
    std::vector<std::uint32_t> byKey(distinct);
    for (std::size_t i = 0; i < distinct; ++i) byKey[i] = std::uint32_t(i);
    std::sort(byKey.begin(), byKey.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::string_view(keys[a]) < std::string_view(keys[b]);  // char_traits compares unsigned
    });
    Out out(dir / "sorted.txt");
    for (std::uint32_t i : byKey) {
        // Writes the line in its original case although the order is that of the fold. This
        // matters for the punctuation between the two cases: "_" is above "Z" but below "a", so
        // "ab" comes before "a_" here.
        out.put(base[i]);
        out.put('\n');
    }
}

// ---------------------------------------------------------------------------
// C-like source: modules with a preface comment at column 0, #include lines,
// defines, and functions whose statements carry comments, strings holding
// comment marks and escaped quotes, and awkward character constants.

constexpr int kHeaders = 8;

// Joins pieces into one string. The pieces come in a braced list, whose
// elements are evaluated left to right: a call with several random draws
// among its pieces must make them in the same order with every compiler
// (function arguments have no fixed order of evaluation).
std::string cat(std::initializer_list<std::string_view> parts) {
    // Adds up the lengths first so the string is allocated once. The views may point at
    // temporaries that live only until the end of the caller's statement, so the bytes are copied
    // into a new string; that also lets a caller assign the result to one of its own pieces.
    std::size_t n = 0;
    for (auto part : parts) n += part.size();
    std::string s;
    s.reserve(n);
    for (auto part : parts) s.append(part);
    return s;
}

// Holds references to the vocabulary, generator and output, which must outlive it. module() writes
// through function(), which calls statement(), and all of them draw from the one generator, so
// adding, removing or moving any draw changes all the text that follows.
class CodeWriter {
public:
    // Constructing the writer already draws from g, before any text is written. Names are not
    // checked for duplicates. The short fixed names at the end include those that function()
    // declares, so generated statements sometimes use them too.
    CodeWriter(const Vocab& v, Rng& g, Out& out) : v_(v), g_(g), out_(out) {
        for (int i = 0; i < 2000; ++i) {
            std::string id = syllableWord(g_);
            if (g_.chance(0.4)) id = cat({id, "_", syllableWord(g_)});
            if (g_.chance(0.2)) id += std::to_string(g_.below(100));
            ids_.push_back(std::move(id));
        }
        for (const char* s : {"i", "j", "n", "p", "q", "s", "c", "len", "buf", "count", "fp"})
            ids_.emplace_back(s);
    }

    void module(int number) {
        line({"/*"});
        line({" * module ", std::to_string(number), ": ", words(4, 9)});
        for (int i = g_.range(1, 5); i > 0; --i) line({" * ", words(6, 11)});
        line({" */"});
        for (int i = g_.range(1, 4); i > 0; --i)
            line({"#include \"hdr", std::to_string(g_.below(kHeaders)), ".h\""});
        line({""});
        // The module number and the counter at the end of each macro name keep the names distinct
        // over the whole file, even when id() returns the same name again.
        for (int i = g_.range(0, 3); i > 0; --i)
            line({"#define ", upper(id()), "_", std::to_string(number), "_", std::to_string(i), " (",
                  std::to_string(g_.below(1000)), " * ", std::to_string(g_.range(2, 9)), ")",
                  g_.chance(0.5) ? cat({"  /* ", words(2, 5), " */"}) : ""});
        line({"static char ", id(), "[] = ", str(), ";"});
        line({""});
        for (int f = g_.range(20, 40); f > 0; --f) function();
    }

private:
    // One line of source from its pieces, drawn left to right (see cat).
    void line(std::initializer_list<std::string_view> parts) {
        for (auto part : parts) out_.put(part);
        out_.put('\n');
    }
    // The reference points into ids_ and is often held as a view until the line is written.
    const std::string& id() { return g_.pick(ids_); }
    static std::string upper(std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), toUpper);
        return s;
    }
    // The vocabulary holds only letters and apostrophes, so these words can put a stray apostrophe
    // in a comment or string but can never close either one early.
    std::string words(int lo, int hi) {
        std::string s;
        for (int n = g_.range(lo, hi); n > 0; --n) {
            if (!s.empty()) s += ' ';
            s += v_.draw(g_);
        }
        return s;
    }
    // A string literal, often holding comment marks or escapes.
    std::string str() {
        // Each double quote here comes with its backslash and each escape is complete, so
        // whichever pieces are chosen, the literal ends at the quote added last.
        static const std::vector<std::string> kOdd = {"/*", "*/", "\\\"", "\\n", "\\\\", "'",
                                                      "%d", "/* x */", "*", "/", "\\t"};
        std::string s = cat({"\"", words(1, 4)});
        for (int n = g_.range(0, 2); n > 0; --n) s += cat({" ", g_.pick(kOdd), " ", words(1, 2)});
        s += '"';
        return s;
    }
    // A scanner that took the double quote in the first constant as the start of a string would
    // misread the text after it; the escaped quote and backslash test where a constant ends.
    const std::string& charConst() {
        static const std::vector<std::string> kChars = {"'\"'", "'\\''", "'\\\\'", "'/'", "'*'",
                                                        "'a'", "'\\n'", "'\\0'", "' '"};
        return g_.pick(kChars);
    }
    std::string expr() {
        // The six forms are equally likely. The blanks round the slash, and the "= " that the
        // caller puts before a leading star, keep operators from joining into a comment mark.
        switch (g_.below(6)) {
            case 0: return cat({id(), " + ", std::to_string(g_.below(100))});
            case 1: return cat({id(), " / ", id()});
            case 2: return cat({"*", id(), "++"});
            case 3: return cat({id(), "(", id(), ", ", std::to_string(g_.below(10)), ")"});
            case 4: return cat({"(", id(), " * 2) - ", id()});
            default: return cat({id(), "[", id(), "]"});
        }
    }
    std::string maybeTrailingComment() {
        if (g_.chance(0.7)) return "";
        // Three of the five pieces leave a quote without its partner inside the comment, which
        // must not be taken for the start of a string or character constant.
        static const std::vector<std::string> kQuoted = {"", "it's ", "the \"", "don't ", "'x' "};
        return cat({"  /* ", g_.pick(kQuoted), words(1, 6), " */"});
    }

    // depth sets the indent and bounds the recursion. function() starts at 1 and a block is opened
    // only below 3, so statements go no deeper than depth 3; there the block cases fall through to
    // the division, which then comes up three times in twelve instead of once.
    void statement(int depth) {
        const std::string ind(4 * depth, ' ');
        switch (g_.below(12)) {
            case 0: case 1: case 2:
                line({ind, id(), " = ", expr(), ";", maybeTrailingComment()});
                break;
            case 3:
                line({ind, id(), "(", str(), ");", maybeTrailingComment()});
                break;
            case 4:
                line({ind, "if (", id(), " == ", charConst(), " || ", id(), " == ", charConst(), ")"});
                line({ind, "    ", id(), "++;"});
                break;
            case 5:
                line({ind, "c = ", charConst(), ";", maybeTrailingComment()});
                break;
            case 6:
                if (g_.chance(0.5)) {
                    line({ind, "/* ", words(4, 9)});
                    line({ind, " * ", words(4, 9), " */"});
                } else {
                    line({ind, "/***** ", words(2, 4), " *****/"});
                }
                break;
            case 7:
                line({ind, "char *", id(), " = ", str(), ";"});
                break;
            case 8: case 9:
                if (depth < 3) {
                    static const char* const kHeads[] = {"for (i = 0; i < n; i++) {", "while (*p != '\\0') {",
                                                         "if (n > 0 && *s == '\"') {", "do {"};
                    // k is kept because the closing line depends on it: the "do {" head, k = 3,
                    // needs its while condition after the brace, and the other three need the
                    // brace alone.
                    int k = g_.below(4);
                    line({ind, kHeads[k]});
                    for (int n = g_.range(1, 5); n > 0; --n) statement(depth + 1);
                    line({ind, k == 3 ? "} while (--n > 0);" : "}"});
                    break;
                }
                [[fallthrough]];
            case 10:
                // Puts a slash that is an operator and a real comment on the same line.
                line({ind, id(), " /= ", std::to_string(g_.range(2, 9)), ";  /* ", words(1, 4), " */"});
                break;
            default:
                line({ind, "printf(\"%s said \\\"", words(1, 3), "\\\" */\\n\", ", id(), ");"});
                break;
        }
    }

    // The names declared here, i, c, p and q with the parameters n and s, are the ones that the
    // fixed loop heads and the character assignment in statement() refer to.
    void function() {
        if (g_.chance(0.3)) line({"/* ", words(3, 10), " */"});
        line({"static int ", id(), "(int n, char *s)"});
        line({"{"});
        line({"    int i, c;"});
        line({"    char *p = s, *q = ", str(), ";"});
        for (int n = g_.range(3, 15); n > 0; --n) statement(1);
        line({"    return c == '\\'' ? 1 : 0;"});
        line({"}"});
        line({""});
    }

    const Vocab& v_;
    Rng& g_;
    Out& out_;
    // Filled in the constructor only. It must not grow later, because references and views handed
    // out by id() would be left dangling.
    std::vector<std::string> ids_;
};

void writeCode(const fs::path& dir, const Vocab& v, std::uint64_t bytes) {
    // The headers are the same at every scale and do not count towards bytes. There is one for
    // each number that module() can include, and the size macro doubles from 64 in hdr0.h to 8192
    // in hdr7.h.
    for (int h = 0; h < kHeaders; ++h) {
        const std::string n = std::to_string(h);
        Out out(dir / cat({"hdr", n, ".h"}));
        out.put(cat({"/* hdr", n, ".h: declarations shared by the generated modules */\n"}));
        out.put(cat({"#ifndef HDR", n, "_H\n#define HDR", n, "_H\n"}));
        out.put(cat({"#define HDR", n, "_SIZE ", std::to_string(64 << h), "\n"}));
        out.put(cat({"int hdr", n, "_read(char *buf, int len);  /* \"", n, "\" */\n#endif\n"}));
    }
    Out out(dir / "code.c");
    Rng g(kSeed ^ 0x636F6465ull);
    CodeWriter w(v, g, out);
    // The size is checked between modules, so code.c ends with a whole module and can exceed bytes
    // by part of one.
    for (int m = 0; out.size() < bytes; ++m) w.module(m);
}

// ---------------------------------------------------------------------------

void writeRandom(const fs::path& path, std::uint64_t bytes) {
    Out out(path);
    Rng g(kSeed ^ 0x72616E64ull);
    char b[8];
    while (out.size() < bytes) {
        std::uint64_t x = g.next();
        // Takes the bytes by shifting, lowest first, rather than copying the integer's memory, so
        // the file does not depend on the byte order of the machine.
        for (char& c : b) c = char(x & 0xFF), x >>= 8;
        // The last piece is cut so the file has exactly the size asked for: 1001 bytes are 125
        // whole draws and 1 byte of the next.
        out.put(std::string_view(b, std::min<std::uint64_t>(8, bytes - out.size())));
    }
}

// A few hundred distinct letters-only lower-case words, for wordtally.
Vocab smallVocab(const Vocab& v, std::size_t size) {
    // Takes words in rank order, so the small vocabulary keeps the most frequent ones that
    // qualify; "I" fails the lower-case test and "don't" the letters test. It needs its own
    // weigh(), since the weights must add up to 1 over this shorter list. If v runs out first, the
    // result has fewer than size words.
    Vocab s;
    for (const auto& w : v.words) {
        if (s.words.size() == size) break;
        if (lettersOnly(w) && isLower(w[0])) s.words.push_back(w);
    }
    s.weigh();
    return s;
}

// 100 personal words: mid-rank generated words of the prose vocabulary.
void writePersonal(const fs::path& path, const Vocab& v) {
    Out out(path);
    Rng g(kSeed ^ 0x70657273ull);
    // The window starts past the whole table of common words, so only generated words can be
    // chosen. The vocabulary must reach at least 100 ranks beyond lo, or the loop below could not
    // find its 100 words; main's 50000 leaves the full 5000.
    const std::size_t lo = std::size(kCommonWords) + 100, hi = std::min<std::size_t>(v.words.size(), lo + 5000);
    std::unordered_set<std::size_t> chosen;
    while (chosen.size() < 100) {
        std::size_t r = lo + g.below(hi - lo);
        // The set holds ranks, and each rank is a different word, so no word is written twice.
        // They come out in the order drawn, not sorted.
        if (lettersOnly(v.words[r]) && chosen.insert(r).second) {
            out.put(v.words[r]);
            out.put('\n');
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir;
    double scale = 1.0;
    std::uint64_t each = 0;
    // An option without its value, an unknown option or a second directory reaches the last
    // branch, which clears dir; the empty dir then leads to the usage text and exit status 2.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            scale = std::strtod(argv[++i], &end);
            // Written as !(scale > 0) so that NaN is refused along with zero and negative numbers;
            // an empty value converts to 0 and is refused too.
            if (*end || !(scale > 0) || scale > 100) die("bad --scale: " + std::string(argv[i]));
        } else if (a == "--each" && i + 1 < argc) {
            char* end = nullptr;
            each = std::strtoull(argv[++i], &end, 10);
            // A number too large for the type comes back as the largest value and so fails the
            // upper limit. That limit also keeps the line ids in writeLines within 32 bits.
            if (*end || each < 1000 || each > 100000000000ull) die("bad --each: " + std::string(argv[i]));
        } else if (!a.empty() && a[0] != '-' && dir.empty()) {
            dir = a;
        } else {
            dir.clear();
            break;
        }
    }
    if (dir.empty()) {
        std::fprintf(stderr, "usage: gencorpus OUTDIR [--scale F | --each BYTES]\n");
        return 2;
    }
    std::error_code ec;
    // A directory that already exists is not an error, so a second run overwrites the files in
    // place.
    fs::create_directories(dir, ec);
    if (ec) die("cannot create " + dir.string() + ": " + ec.message());

    // The floor keeps tiny scales useful: at 0.001 a full size of 100e6 gives 100000, while at
    // 0.00001 a full size of 50e6 would give 500 and is raised to its least value.
    auto sized = [scale](double full, double least) {
        return static_cast<std::uint64_t>(std::max(full * scale, least));
    };
    const auto start = std::chrono::steady_clock::now();
    // Call this after the writer has returned: its Out is closed by then, so the size on disk is
    // final. The time runs from the start of generation, not from the previous file, and includes
    // building the vocabulary.
    auto done = [&](const char* name) {
        std::error_code e;
        auto size = fs::file_size(dir / name, e);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-11s %12llu bytes  (%.1f s)\n", name, static_cast<unsigned long long>(size), secs);
        std::fflush(stdout);
    };

    const Vocab vocab = makeVocab(50000);
    // When both options are given, --each wins and the scale is not used.
    if (each) {
        // The same generators and seeds as the corpus, each file cut to about the size asked
        // for; a line of lines.txt is 46 bytes on average (10 to 80 characters and a line end).
        writeProse(dir / "prose.txt", vocab, kSeed ^ 0x70726F7365ull, each, {});
        done("prose.txt");
        writeProse(dir / "small.txt", smallVocab(vocab, 500), kSeed ^ 0x736D616C6Cull, each,
                   {.capitals = false, .extras = false, .crlf = 0.03});
        done("small.txt");
        writePersonal(dir / "pers.txt", vocab);
        done("pers.txt");
        // The floor applies to small sizes: 1000 / 46 is 21, which is raised to 40 lines, 10 of
        // them distinct. sorted.txt comes out at about a quarter of the size of lines.txt.
        writeLines(dir, std::max<std::uint64_t>(each / 46, 40));
        done("lines.txt");
        done("sorted.txt");
        writeCode(dir, vocab, each);
        done("code.c");
        writeRandom(dir / "random.bin", each);
        done("random.bin");
        return 0;
    }
    writeProse(dir / "prose.txt", vocab, kSeed ^ 0x70726F7365ull, sized(100e6, 4000), {});
    done("prose.txt");
    // Same vocabulary and style as prose.txt but another seed, so the text is different and not a
    // prefix of it.
    writeProse(dir / "chain.txt", vocab, kSeed ^ 0x636861696Eull, sized(5e6, 2000), {});
    done("chain.txt");
    writeProse(dir / "small.txt", smallVocab(vocab, 500), kSeed ^ 0x736D616C6Cull, sized(20e6, 2000),
               {.capitals = false, .extras = false, .crlf = 0.03});
    done("small.txt");
    writePersonal(dir / "pers.txt", vocab);
    done("pers.txt");
    // The argument counts lines, not bytes: at scale 1 it is 2 million lines, from 500000 distinct
    // ones.
    writeLines(dir, sized(2e6, 40));
    done("lines.txt");
    done("sorted.txt");
    writeCode(dir, vocab, sized(50e6, 4000));
    done("code.c");
    writeRandom(dir / "random.bin", sized(50e6, 4096));
    done("random.bin");
    return 0;
}
