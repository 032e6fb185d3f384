// The cross-reference chain as a user runs it: wordlines with its dialogue answered from a
// prepared file, lineorder on its records, and concord by line and by page.
#include "harness.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using harness::check;
using harness::clicase;
using harness::record;

namespace {

// The chain as a shell line, as a user types it.
const std::string chain =
    "set -e\n"
    "wordlines <answers >/dev/null\n"
    "lineorder <records >sorted\n"
    "concord sorted index\n"
    "concord -p 2 sorted pages\n";

std::string numbers(std::initializer_list<int> list)
{
    std::string line;
    for (int n : list) {
        std::string s = std::to_string(n);
        line += std::string(7 - s.size(), ' ') + s;
    }
    return line;
}

TEST(Chain, IndexByLineAndByPage)
{
    // The last line has no line end: its words are indexed too. "a" is ignored in either case.
    std::string doc = "The cat sat.\nthe Cat ran; the dog sat.\n\nA dog, a cat";
    std::string records = record("The", 1) + record("cat", 1) + record("sat", 1) + record("the", 2) +
                          record("Cat", 2) + record("ran", 2) + record("the", 2) + record("dog", 2) +
                          record("sat", 2) + record("dog", 4) + record("cat", 4);
    // Sorted without regard to case, each distinct line once.
    std::string sorted = record("cat", 1) + record("Cat", 2) + record("cat", 4) + record("dog", 2) +
                         record("dog", 4) + record("ran", 2) + record("sat", 1) + record("sat", 2) +
                         record("The", 1) + record("the", 2);
    // The index compares words exactly: cat, Cat and cat again are three entries.
    std::string index = "cat\n" + numbers({1}) + "\n\nCat\n" + numbers({2}) + "\n\ncat\n" + numbers({4}) +
                        "\n\ndog\n" + numbers({2, 4}) + "\n\nran\n" + numbers({2}) + "\n\nsat\n" +
                        numbers({1, 2}) + "\n\nThe\n" + numbers({1}) + "\n\nthe\n" + numbers({2}) + "\n";
    // Two lines a page: line 1 is page 1, lines 2 and 3 page 2, line 4 page 3.
    std::string pages = "cat\n" + numbers({1}) + "\n\nCat\n" + numbers({2}) + "\n\ncat\n" + numbers({3}) +
                        "\n\ndog\n" + numbers({2, 3}) + "\n\nran\n" + numbers({2}) + "\n\nsat\n" +
                        numbers({1, 2}) + "\n\nThe\n" + numbers({1}) + "\n\nthe\n" + numbers({2}) + "\n";
    check("wordlines", clicase{
        .name = "the chain on a small document",
        .shell = chain,
        .files = {{"doc", doc}, {"skip", "a\n"}, {"defs", harness::letterdefinitions()},
                  {"answers", "doc\nrecords\ny\nskip\ndefs\n"}},
        .outfiles = {{"records", records}, {"sorted", sorted}, {"index", index}, {"pages", pages}},
    });
}

// The shipped definitions and ignore list on the sample document: the index lists words of the
// document only, none of the ignored ones, each entry's numbers ascending.
TEST(Chain, ShippedDataOnSample)
{
    clicase c{
        .name = "the chain with the shipped data",
        .shell = chain,
        // Copies of the shipped files, so that no answer can ever name the originals for writing.
        .files = {{"doc", harness::readfile(harness::sharefile("sample.txt"))},
                  {"ignore.txt", harness::readfile(harness::sharefile("ignore.txt"))},
                  {"words.def", harness::readfile(harness::sharefile("words.def"))},
                  {"answers", "doc\nrecords\ny\nignore.txt\nwords.def\n"}},
    };
    harness::result r = harness::run("wordlines", c);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string index = r.readfile("index");
    ASSERT_FALSE(index.empty());

    std::set<std::string> ignored;
    std::istringstream list(harness::readfile(harness::sharefile("ignore.txt")));
    for (std::string w; std::getline(list, w);)
        ignored.insert(w);
    std::string doc = harness::readfile(harness::sharefile("sample.txt"));

    std::istringstream lines(index);
    int entries = 0;
    bool wordnext = true;
    long last = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            wordnext = true;
            continue;
        }
        if (wordnext) {
            ++entries;
            std::string folded = line;
            for (char &ch : folded)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            EXPECT_NE(doc.find(line), std::string::npos) << line << " is not in the document";
            EXPECT_EQ(ignored.count(folded), 0u) << line << " is on the ignore list";
            wordnext = false;
            last = 0;
            continue;
        }
        ASSERT_EQ(line.size() % 7, 0u) << "a number line: " << line;
        for (std::size_t at = 0; at < line.size(); at += 7) {
            long n = std::stol(line.substr(at, 7));
            EXPECT_GT(n, last) << "numbers ascend within an entry";
            last = n;
        }
    }
    EXPECT_GT(entries, 50);
}

}  // namespace
