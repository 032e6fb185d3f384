// The walk over the words of bit masks, against a model that looks at one bit at a time: random
// texts of word and other bytes, of every density, cut into stretches of random lengths that
// are walked in chunks of random sizes, with the masks marking the word bytes or the bytes
// between words, and the bits past a stretch either way the walk allows; and random words given
// by the masks of their starts and ends, a word often ending where the next begins.
#include "runs.h"

#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The words of the text (true for a word byte) that end in the stretches of the given
// lengths, as the walk is to report them: "word start end" or "before end", places counted
// from the start of the stretch, each stretch's line beginning with "stretch".
std::string model(const std::vector<bool> &text, const std::vector<std::size_t> &lengths)
{
    std::ostringstream out;
    std::size_t offset = 0, start = 0;
    bool inword = false, carried = false;
    for (std::size_t len : lengths) {
        out << "stretch\n";
        carried = inword;
        for (std::size_t i = 0; i < len; ++i) {
            bool w = text[offset + i];
            if (w && !inword) {
                start = i;
                carried = false;
            }
            if (!w && inword) {
                if (carried)
                    out << "before " << i << "\n";
                else
                    out << "word " << start << " " << i << "\n";
                carried = false;
            }
            inword = w;
        }
        if (inword)
            out << (carried ? "open, carried\n" : "open at " + std::to_string(start) + "\n");
        offset += len;
    }
    return out.str();
}

// The same through the walk: each stretch's masks made with the bits past its end set to
// `pad` (set when the stretch ends in a word, as the walk requires), inverted when `between`,
// and walked in chunks of random sizes.
std::string walked(const std::vector<bool> &text, const std::vector<std::size_t> &lengths, bool between, bool pad,
                   std::mt19937 &rng)
{
    std::ostringstream out;
    runwalk runs;
    std::size_t offset = 0;
    bool inword = false;
    for (std::size_t len : lengths) {
        out << "stretch\n";
        std::size_t blocks = (len + 63) / 64;
        std::vector<uint64_t> masks(blocks);
        bool last = len > 0 ? static_cast<bool>(text[offset + len - 1]) : inword;
        for (std::size_t i = 0; i < 64 * blocks; ++i) {
            bool w = i < len ? static_cast<bool>(text[offset + i]) : pad || last;
            if (w != between)
                masks[i / 64] |= uint64_t{1} << (i % 64);
        }
        runs.begin(inword);
        for (std::size_t k = 0; k < blocks;) {
            std::size_t stop = std::min(blocks, k + 1 + rng() % 5);
            runs.walk(
                masks.data(), k, stop, between ? ~uint64_t{0} : 0,
                [&](std::size_t start, std::size_t end) { out << "word " << start << " " << end << "\n"; },
                [&](std::size_t end) { out << "before " << end << "\n"; });
            k = stop;
        }
        inword = last;
        if (inword)
            out << (runs.carried() ? "open, carried\n" : "open at " + std::to_string(runs.open()) + "\n");
        offset += len;
    }
    return out.str();
}

TEST(Runwalk, WordsOfRandomTextsInStretches)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 400; ++round) {
        // Word bytes with a density from none to all, and runs of either kind up to 200 long.
        int density = static_cast<int>(rng() % 11);
        std::size_t n = rng() % 2000;
        std::vector<bool> text;
        while (text.size() < n) {
            bool w = static_cast<int>(rng() % 10) < density;
            std::size_t run = rng() % 4 == 0 ? rng() % 200 : 1 + rng() % 6;
            text.insert(text.end(), std::min(run, n - text.size()), w);
        }
        std::vector<std::size_t> lengths;
        for (std::size_t left = n; left > 0;) {
            std::size_t len = std::min<std::size_t>(left, 1 + rng() % 300);
            lengths.push_back(len);
            left -= len;
        }
        std::string want = model(text, lengths);
        for (bool between : {false, true})
            for (bool pad : {false, true})
                ASSERT_EQ(walked(text, lengths, between, pad, rng), want)
                    << "round " << round << (between ? ", masks between words" : "") << (pad ? ", padded" : "");
    }
}

// Words given by their starts and ends, in a text of n bytes cut into stretches: each word
// begins at or after the end of the one before, and ends after it begins; the last may stay
// open. The walk, a block at a time, hands them back with their places in their stretches, as
// the model does.
TEST(Runwalk, WordsFromTheirStartsAndEnds)
{
    std::mt19937 rng(9);
    for (int round = 0; round < 400; ++round) {
        std::size_t n = 1 + rng() % 3000, gap = rng() % 4, longest = 1 + rng() % 150;
        std::vector<std::pair<std::size_t, std::size_t>> words;  // start, end (n: open)
        for (std::size_t at = rng() % 3; at < n;) {
            std::size_t end = at + 1 + rng() % longest;
            words.push_back({at, end < n ? end : n});
            at = end + (rng() % 2 ? 0 : rng() % (gap + 1));
        }
        std::vector<std::size_t> lengths;
        for (std::size_t left = n; left > 0;) {
            std::size_t len = std::min<std::size_t>(left, 1 + rng() % 300);
            lengths.push_back(len);
            left -= len;
        }
        std::ostringstream want, got;
        runwalk runs;
        std::size_t offset = 0, w = 0;
        bool inword = false;
        for (std::size_t len : lengths) {
            want << "stretch\n";
            got << "stretch\n";
            std::vector<uint64_t> starts((len + 63) / 64), ends(starts.size());
            for (; w < words.size() && words[w].second < offset + len; ++w) {
                auto [s, e] = words[w];
                if (s >= offset)
                    want << "word " << s - offset << " " << e - offset << "\n";
                else
                    want << "before " << e - offset << "\n";
            }
            for (auto [s, e] : words) {
                if (s >= offset && s < offset + len)
                    starts[(s - offset) / 64] |= uint64_t{1} << (s - offset) % 64;
                if (e >= offset && e < offset + len)
                    ends[(e - offset) / 64] |= uint64_t{1} << (e - offset) % 64;
            }
            runs.begin(inword);
            for (std::size_t k = 0; k < starts.size(); ++k)
                runs.block(
                    starts[k], ends[k], 64 * k,
                    [&](std::size_t start, std::size_t end) { got << "word " << start << " " << end << "\n"; },
                    [&](std::size_t end) { got << "before " << end << "\n"; });
            offset += len;
            inword = w < words.size() && words[w].first < offset;
            if (inword) {
                want << (words[w].first < offset - len ? "open, carried\n"
                                                       : "open at " + std::to_string(words[w].first - (offset - len)) + "\n");
                got << (runs.carried() ? "open, carried\n" : "open at " + std::to_string(runs.open()) + "\n");
            }
        }
        ASSERT_EQ(got.str(), want.str()) << "round " << round;
    }
}

}  // namespace
