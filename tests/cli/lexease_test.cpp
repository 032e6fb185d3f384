// lexease: the command line, the personal-word listing, the counts and the two scales.
#include "harness.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

using harness::check;
using harness::clicase;
using harness::onfile;

namespace {

// Runs lexease on documents built in memory and states the exact text expected back, down to tabs
// and column padding. report() joins a listing, counts and levels into that text, and measured()
// builds a document whose figures are known beforehand. A case pairs its document with a
// personal-word file through pers() and persfile, which must agree on the file's name. The
// long-document test has no listing written by hand: listing() works it out from the same bytes,
// and only the head of the output is compared. The tests share nothing but constants, so they need
// no order among themselves.
const std::string help =
    "lexease -- quantitative and qualitative analysis of text\n"
    "     KITBAG text utilities\n"
    "     free software under the MIT licence\n"
    "     last change:  10/2/89\n"
    "     usage:  lexease infile\n"
    "     input:  file of text incl ws doc and file of personal words.\n"
    "\t     the latter is supplied by DOS set command.  e.g.\n"
    "\t     SET PERSFILE=C:\\QMX\\LIB\\PERSWORD\n"
    "\t     put this in autoexec.bat\n"
    "     output: STDOUT\n"
    "     options:   -v display version and quit\n"
    "\t\t-? display help and quit\n"
    "     notes: \ta. word count sometimes 1 too high\n"
    "\t\tb. can't find personal word if it ends a sentence\n";

// Opens with the rule that closes the two-level table, because report() ends the levels line with
// a line feed and appends this directly. The gaps between the columns are part of the expected
// bytes: tabs in the rule, blanks in the rows below it.
const std::string legend =
    "\t==============================\t==============================\n"
    "\t 0-30  Very difficult              0-10  Dull\n"
    "\t30-50  Difficult                  10-20  Mildly interesting\n"
    "\t50-60  Fairly difficult           20-40  Interesting\n"
    "\t60-70  Standard difficulty        40-60  Very interesting\n"
    "\t70-80  Fairly easy                60-100 Dramatic\n"
    "\t80-90  Easy\n"
    "\t90-100 Very easy\n";

// The whole output of a run on the document "doc".
std::string report(const std::string &listing, int lines, int words, const char *perword, int sentences,
                   const char *persentence, const char *ease, const char *interest)
{
    // Counts come in as numbers, but averages and levels come in as text, so their padding is part
    // of the expectation: values are right-aligned in five columns, as in " 2.50", while "100.00"
    // simply takes six. The listing goes in unchanged, including the tab after its last word. The
    // name "doc" is fixed in both headings, so a test with another document name must replace it
    // in the result.
    return "\nPersonal-words found in: doc\n\n" + listing + "\n\n\n\n\n\tLEXEASE - Analysis of Text-File: doc\n"
           "\t------------------------------------------------\n\tLine count: " + std::to_string(lines) +
           "\n\tWord count: " + std::to_string(words) + "\n\tAverage characters/word: " + perword +
           "\n\tSentence count: " + std::to_string(sentences) + "\n\tAverage words/sentence: " + persentence +
           "\n\t==============================\t==============================\n"
           "\tReading-ease level:      " + ease + "\tHuman-interest scale:    " + interest + "\n" + legend;
}

// A document of 200 words in 20 lines: 9 personal words zzzz, 900 non-white characters,
// 10 sentences and the given number of vowels.
std::string measured(int vowels)
{
    // vowels must lie between 0 and 854; beyond that one of the two lengths turns negative and the
    // string constructor throws. 854 is what the words other than zzzz use up: 90 words of 5
    // letters and 101 of 4 make 450 + 404. With the 36 letters of the nine zzzz and 10 full stops
    // that gives 900 characters, or 4.50 for each of 200 words.
    std::string letters = std::string(vowels, 'a') + std::string(854 - vowels, 'b');
    std::string doc;
    std::size_t at = 0;
    for (int w = 0; w < 200; ++w) {
        if (w < 9) {
            doc += "zzzz";
        } else {
            // Words 9 to 98 get five letters and words 99 to 199 get four, which uses up letters
            // exactly. Changing either length or the bound 90 also means changing the 854 above,
            // or the average of 4.50 no longer holds.
            int len = w - 9 < 90 ? 5 : 4;
            doc += letters.substr(at, static_cast<std::size_t>(len));
            at += static_cast<std::size_t>(len);
            if (w >= 190)
                doc += ".";
        }
        // Every tenth word ends its line, so 200 words give 20 line feeds, and the last word has
        // white space after it too.
        doc += w % 10 == 9 ? "\n" : " ";
    }
    return doc;
}

// The personal-word file beside the document, which PERSFILE names.
std::map<std::string, std::string> pers(std::string words) { return {{"pers", std::move(words)}}; }
// The value is the key that pers() gives its file. A case that leaves out this environment, or the
// file, ends at the missing personal-word message instead of reaching the document.
const std::map<std::string, std::string> persfile = {{"PERSFILE", "pers"}};

// The listing breaks after every fifth word, and the tab of that fifth word stays in front of the
// line feed. Nine finds therefore make one full line and one of four, with no line feed after the
// ninth.
const std::string nine = "zzzz\tzzzz\tzzzz\tzzzz\tzzzz\t\nzzzz\tzzzz\tzzzz\tzzzz\t";

TEST(Lexease, CommandLine)
{
    // The cases also fix the order of the checks. "nodoc" does not exist, yet only the
    // personal-word file is complained about, so that file is looked for first. To reach the
    // failure on the document itself, the last two cases must supply a readable personal-word
    // file. That failure goes to standard error with status 255, whereas the missing personal-word
    // file is reported on standard output together with the help.
    const clicase cases[] = {
        {.name = "no argument gives the help screen", .out = help},
        {.name = "-? gives the help screen", .args = {"-?"}, .out = help},
        {.name = "-v gives the version line", .args = {"-v"}, .out = "lexease last change 10/2/89\n"},
        {.name = "-V gives the version line", .args = {"-V"}, .out = "lexease last change 10/2/89\n"},
        {.name = "a missing personal-word file is reported before the document", .args = {"nodoc"},
         .out = "lexease: can't find personal word file\n" + help},
        {.name = "PERSFILE naming a directory counts as missing", .args = {"nodoc"}, .files = {{"d/x", ""}},
         .env = {{"PERSFILE", "d"}}, .out = "lexease: can't find personal word file\n" + help},
        {.name = "-h is a document name", .args = {"-h"}, .files = {{"doc", ""}, {"pers", ""}}, .env = persfile,
         .err = "lexease: can't open input file", .status = 255},
        {.name = "a document that is a directory cannot be opened", .args = {"."},
         .files = {{"doc", ""}, {"pers", ""}}, .env = persfile, .err = "lexease: can't open input file",
         .status = 255},
    };
    for (const auto &c : cases)
        check("lexease", c);
}

// The document's name is written whole in both headings, however long.
TEST(Lexease, ALongDocumentName)
{
    std::string name;
    // Forty times the ten characters of "directory/" plus "doc" make the 403 bytes.
    for (int i = 0; i < 40; ++i)
        name += "directory/";
    name += "doc";
    std::string want = report("", 1, 2, " 2.50", 0, " 0.00", "100.00", " 0.00");
    // Both headings end in ": doc" and a line feed, six characters in all. The loop ends because
    // the replacement cannot match again: in the new text ": " is followed by "directory/", and
    // the final "doc" has a slash before it.
    for (std::size_t at; (at = want.find(": doc\n")) != std::string::npos;)
        want.replace(at, 6, ": " + name + "\n");
    check("lexease", onfile(name, {.name = "a name of 403 bytes", .in = "ab cde\n", .files = pers(""),
                                   .env = persfile, .out = want}));
}

// The two documents differ only in how many of their letters are vowels, so just the reading-ease
// level moves, from 90.22 down to 83.03. The human-interest level stays at 32.06. 200 words over
// 10 full stops give the 20.00 words per sentence. The personal word is in capitals in one file
// and lacks a line end in the other, and is found either way.
TEST(Lexease, WorkedFigures)
{
    const clicase cases[] = {
        onfile("doc", {.name = "330 vowels", .in = measured(330), .files = pers("ZZZZ\n"), .env = persfile,
                       .out = report(nine, 20, 200, " 4.50", 10, "20.00", "90.22", "32.06")}),
        onfile("doc", {.name = "350 vowels", .in = measured(350), .files = pers("zzzz"), .env = persfile,
                       .out = report(nine, 20, 200, " 4.50", 10, "20.00", "83.03", "32.06")}),
    };
    for (const auto &c : cases)
        check("lexease", c);
}

// Punctuation stays part of a word, so "beta." differs from the personal word "beta", though it
// still counts towards words and characters. In the last case byte E9 loses its top bit in the
// document and becomes 69, the letter i: both words read as "cafi" and match that entry, while the
// entry that keeps its E9 matches nothing. Line counts are counts of line feeds, hence 0 for "x
// alpha".
TEST(Lexease, PersonalWords)
{
    const clicase cases[] = {
        onfile("doc", {.name = "capitals are found and listed folded; a word with its full stop is not found",
                       .in = "Alpha beta. ALPHA\tgamma\n", .files = pers("alpha Gamma\n\n  beta"), .env = persfile,
                       .out = report("alpha\talpha\tgamma\t", 1, 4, " 5.00", 1, " 4.00", "87.08", "100.00")}),
        onfile("doc", {.name = "the last word without white space after it is looked up", .in = "x alpha",
                       .files = pers("alpha"), .env = persfile,
                       .out = report("alpha\t", 0, 2, " 3.00", 0, " 0.00", "100.00", " 0.00")}),
        onfile("doc", {.name = "a personal word with a high byte never matches the 7-bit document",
                       .in = "caf\xE9 caf\xE9\n", .files = pers("caf\xE9 cafi"), .env = persfile,
                       .out = report("cafi\tcafi\t", 1, 2, " 4.00", 0, " 0.00", "87.08", " 0.00")}),
    };
    for (const auto &c : cases)
        check("lexease", c);
}

// For the look-up and the listing a word ends at its first NUL, a byte 128 (NUL in the 7-bit
// reading) included, in the document and in the personal-word file alike; the counts take
// every word whole. No NUL ever reaches the listing.
TEST(Lexease, WordsEndAtANul)
{
    // The counts show that the part after the NUL is still measured: "ab", NUL, "cd" is five
    // characters, and with the two of "ab" that makes 7 over 2 words, 3.50. Literals are split
    // after \x80 because a hex escape would otherwise swallow the c or a that follows. Those
    // holding a real NUL need an explicit length, or the string would stop there. The 262142
    // blanks put "ab" in the last two bytes of a 262144-byte block and its terminator in the next.
    const std::string ab = "ab\t";
    const clicase cases[] = {
        onfile("doc", {.name = "a byte 128 ends the word that is looked up", .in = "ab\x80" "cd ab\n",
                       .files = pers("ab"), .env = persfile,
                       .out = report(ab + ab, 1, 2, " 3.50", 0, " 0.00", "100.00", " 0.00")}),
        onfile("doc", {.name = "a NUL ends the word that is looked up", .in = std::string("ab\0cd ab\n", 9),
                       .files = pers("ab"), .env = persfile,
                       .out = report(ab + ab, 1, 2, " 3.50", 0, " 0.00", "100.00", " 0.00")}),
        onfile("doc", {.name = "a word that begins with one is empty, never found or listed", .in = "\x80" "ab ab\n",
                       .files = pers("ab"), .env = persfile,
                       .out = report(ab, 1, 2, " 2.50", 0, " 0.00", "100.00", " 0.00")}),
        onfile("doc", {.name = "the last word, which no white space ends", .in = "x ab\x80", .files = pers("ab"),
                       .env = persfile, .out = report(ab, 0, 2, " 2.00", 0, " 0.00", "100.00", " 0.00")}),
        onfile("doc", {.name = "a word across the reader's block end", .in = std::string(262142, ' ') + "ab\x80" "cd zz\n",
                       .files = pers("ab"), .env = persfile,
                       .out = report(ab, 1, 2, " 3.50", 0, " 0.00", "100.00", " 0.00")}),
        onfile("doc", {.name = "a personal word ends at a NUL too", .in = "ab abzz\n",
                       .files = pers(std::string("AB\0zz", 5)), .env = persfile,
                       .out = report(ab, 1, 2, " 3.00", 0, " 0.00", "100.00", " 0.00")}),
        onfile("doc", {.name = "a personal word that begins with a NUL is empty: the table warns", .in = "ab\n",
                       .files = pers(std::string("\0x ab", 5)), .env = persfile,
                       .out = report(ab, 1, 1, " 2.00", 0, " 0.00", "100.00", " 0.00"),
                       .err = "hash: word of zero length\n"}),
    };
    for (const auto &c : cases)
        check("lexease", c);
}

// Characters per word cover punctuation as well: "so...", "-" and "what?!" are 5 + 1 + 6 = 12 over
// 3 words, 4.00. Its five sentence marks give 3 / 5 = 0.60 words per sentence. In the Ctrl-Z case
// only "one two" is counted, 6 characters over 2 words.
TEST(Lexease, SevenBitReading)
{
    // Byte 141 + line feed is one line end; 141 + a letter is white space; 138 alone is a line end.
    const clicase cases[] = {
        onfile("doc", {.name = "word-processor line ends", .in = "ab\x8D\ncd\x8D" "ef\x8Agh\r\n", .files = pers(""),
                       .env = persfile, .out = report("", 3, 4, " 2.00", 0, " 0.00", "100.00", " 0.00")}),
        onfile("doc", {.name = "three full stops are three sentences; ?! is two; a lone dash is a word",
                       .in = "so... - what?!\n", .files = pers(""), .env = persfile,
                       .out = report("", 1, 3, " 4.00", 5, " 0.60", "100.00", " 0.00")}),
        onfile("doc", {.name = "Ctrl-Z ends the document", .in = "one two\x1Athree four", .files = pers(""),
                       .env = persfile, .out = report("", 0, 2, " 3.00", 0, " 0.00", "100.00", " 0.00")}),
    };
    for (const auto &c : cases)
        check("lexease", c);
}

// The listing of a document straight from the rule: each word between white space (in the
// 7-bit reading), the last one too, reduced to 7 bits, folded and cut at its first NUL, listed
// when it is a personal word.
std::string listing(const std::string &doc, const std::set<std::string> &personal)
{
    std::string out, word;
    int found = 0;
    // Runs at each white-space character and once more at the end. A run of blanks therefore calls
    // it with an empty word, which must be skipped, as must a word that begins with a NUL. The cut
    // is made here and not while collecting, so that whatever follows the NUL is dropped with its
    // word: "ab", NUL, "cd" is looked up as "ab" and "cd" never stands alone.
    auto lookup = [&] {
        std::string w = word.substr(0, word.find('\0'));
        if (!w.empty() && personal.count(w)) {
            out += w + "\t";
            if (++found % 5 == 0)
                out += "\n";
        }
        word.clear();
    };
    for (char ch : doc) {
        // The top bit goes before anything is tested, so that A0 counts as a blank and 8D as a
        // carriage return, and a capital with its eighth bit set is still folded.
        char c = static_cast<char>(ch & 0x7F);
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            lookup();
        else
            word += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    // Without this call a last word that no white space follows would be lost.
    lookup();
    return out;
}

// Documents of several reader blocks, of personal words and words that share their first and
// last letters and lengths, in either case and with eighth bits, between white space of every
// kind, with personal words across every block end; one with a NUL in one block, one with a
// personal word of 70 letters. The listing is the rule's, word for word.
TEST(Lexease, ListingOfLongDocuments)
{
    const std::vector<std::string> words = {"a", "ox", "cat", "quartz", "jaiflieeeclie", "smitlos", "dranteash",
                                            "frawaiscaint", "brescyr", "aidrosmierkblost", "thaai", "le"};
    const std::vector<std::string> others = {"b", "ax", "cot", "quarts", "jaifliexeclie", "smitles", "drantesh",
                                             "frawaiscainty", "bresyr", "aidrosmierkblosts", "th", "lee", "cat.",
                                             "quartz,", "-", "the", "of"};
    // The last four are blank, tab, line feed and carriage return with the eighth bit set; they
    // separate words only once that bit is removed.
    const char whites[] = {' ', '\t', '\n', '\v', '\f', '\xA0', '\x89', '\x8A', '\x8D'};
    for (int round = 0; round < 3; ++round) {
        // Fixed seeds, 41 to 43, make each round the same document on every run, so a failure can
        // be repeated.
        std::mt19937 rng(static_cast<unsigned>(41 + round));
        std::vector<std::string> chosen = words;
        // 35 + 35 letters give the personal word of 70, present only in the last round.
        if (round == 2)
            chosen.push_back(std::string(35, 'y') + std::string(35, 'z'));
        std::string doc;
        auto add = [&](std::string w) {
            for (char &c : w) {
                // Capitals are made before the eighth bit is set, since a character with that bit
                // would no longer pass the test for a to z.
                if (rng() % 6 == 0 && c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 32);
                if (rng() % 12 == 0)
                    c = static_cast<char>(c | 0x80);
            }
            doc += w;
            // The remainder 0, 1 or 2 is halved first, so one white-space character follows a
            // word, or two when the remainder is 2.
            for (std::size_t k = 1 + rng() % 3 / 2; k > 0; --k)
                doc += whites[rng() % sizeof whites];
        };
        for (std::size_t block = 1; block <= 4; ++block) {
            while (doc.size() < 262144 * block - 40)
                add(rng() % 3 ? others[rng() % others.size()] : chosen[rng() % chosen.size()]);
            // A personal word (and the white space after it) across the block end, at every
            // place of it.
            std::size_t cut = rng() % 20, pad = 262144 * block - doc.size() - cut;
            // The blanks bring the document to exactly cut bytes before the block end. With a cut
            // of 3, "quartz" has "qua" in one block and "rtz" in the next; with a cut of 0 it
            // begins the new block.
            doc += std::string(pad, ' ');
            add(chosen[rng() % chosen.size()]);
            if (round == 1 && block == 2)
                doc += std::string("ab\0cd ", 6);
        }
        add(chosen[0]);
        // Appended directly because add() always puts white space after its word.
        doc += chosen[3];  // the last word, which no white space ends
        std::set<std::string> personal(chosen.begin(), chosen.end());
        std::string persbytes;
        for (const std::string &w : chosen)
            persbytes += w + "\n";
        harness::result r =
            harness::run("lexease", onfile("doc", {.in = doc, .files = pers(persbytes), .env = persfile}));
        // The expected text stops inside the second heading, so this test checks the listing and
        // its surroundings but none of the counts or levels.
        std::string want = "\nPersonal-words found in: doc\n\n" + listing(doc, personal) + "\n\n\n\n\n\tLEXEASE";
        // A wrong status ends the whole test here, later rounds included, while a wrong listing is
        // recorded and the next round still runs.
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.out.substr(0, want.size()), want)
            << harness::differ("listing", want, r.out.substr(0, want.size())) << ", round " << round;
    }
}

TEST(Lexease, EmptyDocumentAndClamping)
{
    // Ten words of many vowels: the reading-ease level computes below zero.
    std::string heavy;
    // Each word is six times "aeiou" and a full stop, 31 characters, and is a line and a sentence
    // by itself: hence 10 lines, 10 sentences, 31.00 and 1.00.
    for (int i = 0; i < 10; ++i)
        heavy += "aeiouaeiouaeiouaeiouaeiouaeiou.\n";
    // An empty document reads 0.00 on every figure, the reading-ease level included, although
    // short documents without a sentence elsewhere in these tests read 100.00.
    const clicase cases[] = {
        onfile("doc", {.name = "no words: no division reaches the report", .files = pers(""), .env = persfile,
                       .out = report("", 0, 0, " 0.00", 0, " 0.00", " 0.00", " 0.00")}),
        onfile("doc", {.name = "a negative reading-ease level prints as 0.00 in five columns", .in = heavy,
                       .files = pers(""), .env = persfile,
                       .out = report("", 10, 10, "31.00", 10, " 1.00", " 0.00", " 0.00")}),
    };
    for (const auto &c : cases)
        check("lexease", c);
}

}  // namespace
