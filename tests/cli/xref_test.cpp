// The cross-reference chain as one pipeline, and the two ways of making its index agree on case.
//
// wordlines writes its records to /dev/fd/3, a pipe to the sorting step, and concord reads them
// from /dev/stdin: the index is, byte for byte, the one of the chain through files. The chain as
// designed keeps one line of each group of records that differ only in case and starts a new
// entry at every change of spelling, so it splits words and drops word-and-line pairs; sorting
// the records in byte order (LC_ALL=C sort -u) keeps every spelling apart with all its lines,
// and folding them to lower case before lineorder gives one entry for each word. Both are
// checked against an index built here from the document itself, and so is the xref example.
#include "harness.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

using entries = std::vector<std::pair<std::string, std::vector<long>>>;

// Letters begin words and continue them; nothing else belongs to a word.
std::string letterdefs()
{
    std::string defs = "word definitions\nletters only\ncode begin legal comment\n";
    for (int c = 'A'; c <= 'Z'; ++c) {
        defs += std::to_string(c) + " 1 1 " + static_cast<char>(c) + "\n";
        defs += std::to_string(c + 32) + " 1 1 " + static_cast<char>(c + 32) + "\n";
    }
    return defs;
}

bool isletter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

// A document whose words come in every mixture of case, often twice on one line in different
// spellings: the case the chain as designed gets wrong. The last line has no line end.
std::string mixeddocument()
{
    const std::vector<std::string> words = {"the", "cat", "sat", "on", "a", "mat", "and", "dog"};
    std::mt19937 random(1989);
    std::string doc;
    for (int line = 0; line < 700; ++line) {
        int count = static_cast<int>(random() % 12);
        for (int w = 0; w < count; ++w) {
            std::string word = words[random() % words.size()];
            switch (random() % 4) {
            case 1: word[0] = static_cast<char>(word[0] - 32); break;
            case 2: for (char &c : word) c = static_cast<char>(c - 32); break;
            case 3: word[word.size() - 1] = static_cast<char>(word.back() - 32); break;
            }
            doc += word;
            doc += (random() % 5 == 0) ? ". " : " ";
        }
        if (line < 699)
            doc += "\n";
    }
    return doc;
}

// The index that the document should give: every word (folded to lower case, when asked) with
// every line it stands on, or page of the given number of lines (counted as concord counts
// them: line l on page l / lines + 1), leaving out the words of an ignore list.
entries idealindex(const std::string &doc, bool fold, long lines = 0, const std::set<std::string> &ignore = {})
{
    std::map<std::string, std::set<long>> index;
    long line = 1;
    std::string word;
    auto end = [&] {
        if (!word.empty() && !ignore.count(lower(word)))
            index[fold ? lower(word) : word].insert(lines ? line / lines + 1 : line);
        word.clear();
    };
    for (char c : doc) {
        if (isletter(c)) {
            word += c;
            continue;
        }
        end();
        if (c == '\n')
            ++line;
    }
    end();
    entries out;
    for (const auto &[w, numbers] : index)
        out.emplace_back(w, std::vector<long>(numbers.begin(), numbers.end()));
    return out;
}

// Reads an index back: each entry's word and numbers, in the order written. The numbers stand
// in columns of seven, at most ten to a line.
entries readindex(const std::string &index)
{
    entries out;
    std::istringstream lines(index);
    bool wordnext = true;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            wordnext = true;
            continue;
        }
        if (wordnext) {
            out.emplace_back(line, std::vector<long>{});
            wordnext = false;
            continue;
        }
        EXPECT_EQ(line.size() % 7, 0u) << "a line of numbers: [" << line << "]";
        EXPECT_LE(line.size(), 70u) << "more than ten numbers on a line";
        for (std::size_t at = 0; at + 7 <= line.size(); at += 7)
            out.back().second.push_back(std::stol(line.substr(at, 7)));
    }
    return out;
}

std::string show(const entries &index)
{
    std::string s;
    for (const auto &[word, numbers] : index) {
        s += word + ":";
        for (long n : numbers)
            s += " " + std::to_string(n);
        s += "\n";
    }
    return s;
}

// The chain through files and as one pipeline, by line and by page, and the two recipes for
// case. $1 is the directory of the programs; the answers name no word list.
const std::string chains =
    "set -e -o pipefail\n"
    "printf '%s\\n' doc records n n defs | \"$1/wordlines\" >/dev/null\n"
    "\"$1/lineorder\" <records >sorted\n"
    "\"$1/concord\" sorted index\n"
    "\"$1/concord\" -p 7 sorted pages\n"
    "printf '%s\\n' doc /dev/fd/3 n n defs |\n"
    "    \"$1/wordlines\" 3>&1 >/dev/null | \"$1/lineorder\" | \"$1/concord\" /dev/stdin piped\n"
    "printf '%s\\n' doc /dev/fd/3 n n defs |\n"
    "    \"$1/wordlines\" 3>&1 >/dev/null | \"$1/lineorder\" | \"$1/concord\" -p 7 /dev/stdin /dev/stdout >pipedpages\n"
    "LC_ALL=C sort -u records | \"$1/concord\" /dev/stdin apart\n"
    "LC_ALL=C tr A-Z a-z <records | \"$1/lineorder\" | \"$1/concord\" /dev/stdin folded\n";

class xref : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        doc = new std::string(mixeddocument());
        chainrun = new harness::result(harness::run(
            "/bin/bash", harness::clicase{.name = "the chains on a document of mixed case",
                                          .args = {"-c", chains, "chains", KITBAG_BIN},
                                          .files = {{"doc", *doc}, {"defs", letterdefs()}}}));
    }
    static void TearDownTestSuite()
    {
        delete chainrun;
        delete doc;
    }
    static std::string *doc;
    static harness::result *chainrun;
};
std::string *xref::doc;
harness::result *xref::chainrun;

TEST_F(xref, onepipelinegivesthesameindexasfiles)
{
    ASSERT_EQ(chainrun->status, 0) << chainrun->err;
    std::string index = chainrun->readfile("index");
    ASSERT_FALSE(index.empty());
    EXPECT_EQ(harness::differ("the index of the pipeline", index, chainrun->readfile("piped")), "");
    EXPECT_EQ(harness::differ("the pages of the pipeline", chainrun->readfile("pages"), chainrun->readfile("pipedpages")), "");
}

TEST_F(xref, thechainasdesignedsplitswordsanddropspairs)
{
    ASSERT_EQ(chainrun->status, 0) << chainrun->err;
    entries plain = readindex(chainrun->readfile("index"));
    entries ideal = idealindex(*doc, false);
    // Every pair it lists is in the document, but not every pair of the document is listed,
    // and one word has several entries.
    std::set<std::pair<std::string, long>> listed, wanted;
    std::map<std::string, int> entriesof;
    for (const auto &[word, numbers] : plain) {
        ++entriesof[word];
        for (long n : numbers)
            listed.insert({word, n});
    }
    for (const auto &[word, numbers] : ideal)
        for (long n : numbers)
            wanted.insert({word, n});
    for (const auto &pair : listed)
        EXPECT_TRUE(wanted.count(pair)) << pair.first << " on line " << pair.second << " is not in the document";
    EXPECT_LT(listed.size(), wanted.size());
    EXPECT_GT(entriesof["the"], 1);
}

TEST_F(xref, sortinginbyteorderkeepseveryspellingapart)
{
    ASSERT_EQ(chainrun->status, 0) << chainrun->err;
    EXPECT_EQ(show(readindex(chainrun->readfile("apart"))), show(idealindex(*doc, false)));
}

TEST_F(xref, foldingbeforelineordergivesoneentryaword)
{
    ASSERT_EQ(chainrun->status, 0) << chainrun->err;
    EXPECT_EQ(show(readindex(chainrun->readfile("folded"))), show(idealindex(*doc, true)));
}

// The shipped data on the sample document: the pipeline of the README, with the ignore list,
// gives the index of the chain through files.
TEST(xrefsample, onepipelinewiththeshippeddata)
{
    const std::string script =
        "set -e -o pipefail\n"
        "printf '%s\\n' doc records y ignore.txt words.def | \"$1/wordlines\" >/dev/null\n"
        "\"$1/lineorder\" <records >sorted\n"
        "\"$1/concord\" sorted index\n"
        "printf '%s\\n' doc /dev/fd/3 y ignore.txt words.def |\n"
        "    \"$1/wordlines\" 3>&1 >/dev/null | \"$1/lineorder\" | \"$1/concord\" /dev/stdin piped\n";
    harness::result r = harness::run(
        "/bin/bash",
        harness::clicase{.name = "the pipeline on the sample",
                         .args = {"-c", script, "pipeline", KITBAG_BIN},
                         .files = {{"doc", harness::readfile(harness::sharefile("sample.txt"))},
                                   {"ignore.txt", harness::readfile(harness::sharefile("ignore.txt"))},
                                   {"words.def", harness::readfile(harness::sharefile("words.def"))}}});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string index = r.readfile("index");
    ASSERT_GT(readindex(index).size(), 50u);
    EXPECT_EQ(harness::differ("the index of the pipeline", index, r.readfile("piped")), "");
}

// The xref example: case folded by default, apart with -c, by page with -p, the words of the
// ignore list left out; a document it cannot read is refused before wordlines is asked.
TEST(xrefexample, foldsorkeepscaseapartbylineorbypage)
{
    std::string doc = mixeddocument();
    std::set<std::string> ignore = {"a", "on"};
    const std::string script =
        "set -e\n"
        "export KITBAG_BIN=$1 KITBAG_SHARE=$PWD\n"
        "\"$2\" doc >folded\n"
        "\"$2\" -c doc >apart\n"
        "\"$2\" -p 9 doc >pages\n"
        "if \"$2\" missing >none 2>why; then exit 1; fi\n";
    harness::result r = harness::run(
        "/bin/bash", harness::clicase{.name = "the xref example",
                                      .args = {"-c", script, "xref", KITBAG_BIN, harness::sharefile("xref")},
                                      .files = {{"doc", doc},
                                                {"words.def", letterdefs()},
                                                {"ignore.txt", "a\non\n"}}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(show(readindex(r.readfile("folded"))), show(idealindex(doc, true, 0, ignore)));
    EXPECT_EQ(show(readindex(r.readfile("apart"))), show(idealindex(doc, false, 0, ignore)));
    EXPECT_EQ(show(readindex(r.readfile("pages"))), show(idealindex(doc, true, 9, ignore)));
    EXPECT_EQ(r.readfile("why"), "xref: can't read missing\n");
    EXPECT_EQ(r.readfile("none"), "");
}

}  // namespace
