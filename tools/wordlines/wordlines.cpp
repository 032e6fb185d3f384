// wordlines: the first stage of a document's cross-reference. Asks for its files in a dialogue,
// then writes one word-and-line record per word occurrence: the word, a blank, and the line
// number right-aligned in ten columns. Which characters make up a word comes from a
// word-definition file; an optional word file lists words to ignore or the only ones to include.
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codeset.h"
#include "runs.h"
#include "sevenbit.h"
#include "toolframe.h"
#include "wordhash.h"

namespace {

const char *const help[] = {
    "wordlines -- output words one per line with trailing line number;",
    "\t       use concord to format this output",
    "     KITBAG text utilities, free software under the MIT licence",
    "     last change:  11/15/89",
    "     usage:  wordlines  <prompts for filenames and options; if you want to quit",
    "\t\t     without answering, hit ^C  >",
    "     input:\tfile of text (incl ws doc)",
    "\t\tfile of words to ignore or include",
    "\t\tfile of word definitions",
    "     output:\tfile",
    "     options:  -v  display version and quit",
    "\t       -?  display help and quit",
    "     notes:\ta. words are case folded before being checked against ignore",
    "\t\t    or include file.  Max of about 70% of HTSIZE words to",
    "\t\t    ignore or include.  [currently HTSIZE is 1009]",
    "\t\tb. file of word definitions:",
    "\t\t    - 3 comment lines at top",
    "\t\t    - 3 fields per line:",
    "\t\t\t- ascii char in decimal 0 -- 127",
    "\t\t\t- whether char can begin a word [0=FALSE, 1=TRUE]",
    "\t\t\t- whether char is legal in a word [0=FALSE, 1=TRUE]",
    "\t\t\t- ascii char in ascii [comment only]",
};
const tool self{"wordlines", "11/15/89", help};

const option options[] = {{'?', option::help}, {'V', option::version}};

// The dialogue ---------------------------------------------------------------------------------

// Which word file the dialogue chose, and what it is for.
enum class listrule { none, ignore, include };

// What the dialogue opened and chose. The records file is created when it is named, but an
// existing one is emptied only once every answer is in (see takerecords).
struct opened {
    std::unique_ptr<textin> document;
    std::unique_ptr<pendingout> records;
    listrule rule = listrule::none;
    std::unique_ptr<textin> wordfile;  // the words to ignore or include, when a rule is chosen
    std::unique_ptr<textin> definitions;
};

// Writes the question, makes it visible, and reads the answer as one whole line. The answer is
// the text up to its first NUL, as a file name can hold no more. Standard input that ends before
// an answer ends the run: the dialogue would otherwise have nothing to go on. The records file,
// if named by then, is left as it was (one the dialogue created is removed again).
std::string readanswer(textin &answers, const char *question)
{
    tout.write(question);
    tout.flush();
    std::string_view line;
    if (!answers.getline(line))
        die("wordlines: standard input ended before all answers were given");
    return std::string(line.substr(0, line.find('\0')));
}

bool yes(const std::string &answer)
{
    return !answer.empty() && lower(static_cast<unsigned char>(answer[0])) == 'y';
}

// Tells the user that a file does not open; the dialogue then asks again.
void warncantopen(const std::string &name)
{
    tout.write("\nCan't open ");
    tout.write(name);
    tout.write(".  Try again.");
}

// Asks for a file to read until one opens.
std::unique_ptr<textin> openfile(textin &answers, const char *question)
{
    for (;;) {
        std::string name = readanswer(answers, question);
        if (auto f = textin::open(name.c_str()))
            return f;
        warncantopen(name);
    }
}

// Asks the y/n question until it is answered no (nullptr), or yes with a file that opens; a
// file that does not open brings the y/n question back, so the user may change his mind.
std::unique_ptr<textin> choosewordfile(textin &answers, const char *question, const char *filequestion)
{
    for (;;) {
        if (!yes(readanswer(answers, question)))
            return nullptr;
        std::string name = readanswer(answers, filequestion);
        if (auto f = textin::open(name.c_str()))
            return f;
        warncantopen(name);
    }
}

opened dialogue(textin &answers)
{
    opened files;
    files.document = openfile(answers, "\ninput file: ");
    std::string output = readanswer(answers, "\noutput file: ");
    files.records = pendingout::open(output.c_str());
    if (!files.records)
        die("Can't create output file.");
    if ((files.wordfile = choosewordfile(answers, "\nignore? (y or n): ", "\nignore file: ")))
        files.rule = listrule::ignore;
    else if ((files.wordfile = choosewordfile(answers, "\ninclude? (y or n): ", "\ninclude file: ")))
        files.rule = listrule::include;
    files.definitions = openfile(answers, "\nword definition file: ");
    return files;
}

// Every answer is in: the records file is emptied and taken for writing, unless it is, by
// whatever name, one of the files the run reads (the document, the word file, the definitions,
// the answers), which would be lost with it. Then the run ends with every file as it was.
std::unique_ptr<textout> takerecords(opened &files, const textin &answers)
{
    const textin *inputs[] = {files.document.get(), files.wordfile.get(), files.definitions.get(), &answers};
    for (const textin *in : inputs)
        if (in && files.records->isinput(in->fd()))
            die("wordlines: the output file is one of the input files");
    std::unique_ptr<textout> records = files.records->take("wordlines: write error, disk full?");
    if (!records)
        die("Can't create output file.");
    return records;
}

// The word file ---------------------------------------------------------------------------------

// The words to ignore or include, folded to lower case.
constexpr hashinstance LISTWORDS{1009, false, "hash: word of zero length\n", "out of memory in copy"};

// The ignore or include choice, applied to each finished word.
class wordfilter {
public:
    explicit wordfilter(listrule rule) : rule_(rule) {}

    // Fills the word table from the word file, then closes it: one entry per line, its line
    // end removed and nothing else trimmed, folded to lower case. A line of any length is one
    // entry.
    void loadlist(std::unique_ptr<textin> wordfile)
    {
        std::string entry;
        for (std::string_view line; wordfile->getline(line);) {
            entry.assign(line.substr(0, line.find('\0')));
            lowcase(entry);
            if (!words_.addword(entry))
                die("wordlines: hash table full");
        }
    }

    // Whether some words are left out.
    bool filters() const { return rule_ != listrule::none; }

    // Whether the finished word is to be written.
    bool doword(std::string_view word)
    {
        if (rule_ == listrule::none)
            return true;
        folded_.assign(word);  // findword folds its argument: the word itself stays as read
        bool found = words_.findword(folded_);
        if (rule_ == listrule::include)
            return found;
        if (rule_ == listrule::ignore)
            return !found;
        die("in doword -- can't happen");
    }

private:
    listrule rule_;
    wordhash<LISTWORDS> words_;
    std::string folded_;
};

// The word definitions -------------------------------------------------------------------------

// Which 7-bit characters can begin a word, and which may follow inside one.
struct wordchars {
    bool begin[128] = {};
    bool legal[128] = {};
    // Whether code 0 is a word character, so that a word can hold a NUL.
    bool nul() const { return begin[0] || legal[0]; }
};

[[noreturn]] void badrecord(int64_t record, const char *problem)
{
    die("wordlines: word definition file, record " + std::to_string(record) + ": " + problem);
}

// Reads one number of a definition record; a record that does not read, or that the end of
// the file cuts short, ends the run before anything of it is stored.
int64_t field(textin &definitions, int64_t record, const char *notanumber, const char *cut)
{
    int64_t v = 0;
    switch (definitions.integer(v)) {
    case textin::scan::ok:
        break;
    case textin::scan::nomatch:
        badrecord(record, notanumber);
    case textin::scan::end:
        badrecord(record, cut);
    }
    return v;
}

// Reads the definition file, then closes it. Skips the three comment lines (each whole,
// however long), then reads the records: character code, can-begin flag, legal-in-word flag
// and a one-token comment. Codes outside 0..127 are read and ignored; a later record for a code
// replaces an earlier one.
wordchars loaddefs(std::unique_ptr<textin> definitions)
{
    wordchars chars;
    std::string_view line;
    for (int i = 0; i < 3; ++i)
        definitions->getline(line);
    std::string comment;
    for (int64_t record = 1;; ++record) {
        int64_t code = 0;
        switch (definitions->integer(code)) {
        case textin::scan::ok:
            break;
        case textin::scan::nomatch:
            badrecord(record, "the character code is not a number");
        case textin::scan::end:
            return chars;
        }
        int64_t begin = field(*definitions, record, "the can-begin flag is not a number",
                              "the file ends after the character code");
        int64_t legal = field(*definitions, record, "the legal-in-word flag is not a number",
                              "the file ends after the can-begin flag");
        // The comment is not used; a last record without one is still stored.
        definitions->token(comment);
        if (code >= 0 && code <= 127) {
            chars.begin[code] = begin != 0;
            chars.legal[code] = legal != 0;
        }
    }
}

// The records ----------------------------------------------------------------------------------

// Writes the record of each finished word that the filter lets through: the word, a blank,
// the line number right-aligned in ten columns, the line end.
class recordwriter {
public:
    recordwriter(textout &out, wordfilter &filter, bool nulwords)
        : out_(out), filter_(filter), nulwords_(nulwords)
    {
    }

    // The word is the text up to its first NUL; an empty one is not written.
    void endword(std::string_view word, int64_t line)
    {
        if (nulwords_)
            word = word.substr(0, word.find('\0'));
        if (word.empty() || !filter_.doword(word))
            return;
        if (line != tailline_)
            settail(line);
        out_.write(word);
        out_.write(tail_, taillen_);
    }

    // The word of n bytes at b as read, which has `readable` bytes to read from b: reduced to 7
    // bits on its way into the record. Without a filter and a NUL that cuts words, which is how
    // the definitions of most documents are, the record is made in the output buffer at once,
    // the word copied eight bytes at a time.
    void endread(const unsigned char *b, std::size_t n, std::size_t readable, int64_t line)
    {
        if (nulwords_ || filter_.filters() || readable < n + 8) {
            word_.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                word_[i] = static_cast<char>(b[i] & 0x7F);
            endword(word_, line);
            return;
        }
        if (line != tailline_)
            settail(line);
        char *o = out_.room(n + 8 + sizeof tail_);
        for (std::size_t i = 0; i < n; i += 8) {
            uint64_t eight;
            std::memcpy(&eight, b + i, 8);
            eight &= 0x7F7F7F7F7F7F7F7Full;
            std::memcpy(o + i, &eight, 8);
        }
        std::memcpy(o + n, tail_, sizeof tail_);  // the whole buffer, of a size known here
        out_.commit(n + taillen_);
    }

private:
    // The end of every record of a line changes only with the line, so it is formatted once
    // per line: a blank, the number right-aligned in ten columns (wider when it needs more), the
    // line end.
    void settail(int64_t line)
    {
        tailline_ = line;
        char digits[24];
        char *e = digits + sizeof digits, *d = e;
        uint64_t u = line < 0 ? 0 - static_cast<uint64_t>(line) : static_cast<uint64_t>(line);
        do
            *--d = static_cast<char>('0' + u % 10);
        while (u /= 10);
        if (line < 0)
            *--d = '-';
        std::size_t width = static_cast<std::size_t>(e - d), pad = width < 10 ? 10 - width : 0;
        tail_[0] = ' ';
        std::memset(tail_ + 1, ' ', pad);
        std::memcpy(tail_ + 1 + pad, d, width);
        tail_[1 + pad + width] = '\n';
        taillen_ = 2 + pad + width;
    }

    textout &out_;
    wordfilter &filter_;
    bool nulwords_;  // the definitions make code 0 a word character
    int64_t tailline_ = 0;
    char tail_[32];
    std::size_t taillen_ = 0;
    std::string word_;
};

// The scan -------------------------------------------------------------------------------------

// One pass over the document. A word ended by a line end carries the number of the line it
// ends on, since the counter goes up after the character is classified; the last word of a
// document without a final line end is written too, with the number of its line.
//
// A block of the reader without a byte 141 (a carriage return of 7 bits, which is a line end
// with a line feed after it) is taken at once, from the masks of the bytes that can begin a
// word, that are legal in one and that are line feeds: which bytes are in a word follows from
// the first two with one addition (see block), and the words from the ends and starts of the
// words, paired by the frame's word walk. A block with such a byte goes through the whole rule,
// character by character; in it, most bytes need no more than a table look-up (see plainrun).
class scanner {
public:
    scanner(const wordchars &chars, recordwriter &records)
        : chars_(chars), records_(records), begin_(chars.begin), legal_(chars.legal)
    {
        linefeed_.add('\n');
        for (int b = 0; b < 256; ++b) {
            int c = b & 0x7F;
            bool plain = c != '\n' && c != '\r';
            plainlegal_[b] = plain && chars.legal[c];
            plainskip_[b] = plain && !chars.begin[c];
        }
    }

    void scan(textin &document)
    {
        while (document.fill()) {
            auto *b = reinterpret_cast<const unsigned char *>(document.data());
            std::size_t len = document.avail();
            if (std::memchr(b, 0x8D, len)) {
                while (plainrun(document))
                    rule(get7(document));
            } else {
                block(b, len);
                document.skip(len);
            }
        }
        if (inword_)
            records_.endword(word_, line_);
    }

private:
    // The len bytes at b, none of them 141, compiled a second time for the processors with
    // AVX2, whose bit instructions (counting the bits, finding the lowest) the loop uses at
    // every word.
    void block(const unsigned char *b, std::size_t len)
    {
#ifdef KITBAG_HAVE_AVX2
        if (hasavx2())
            return blockavx2(b, len);
#endif
        blockin(b, len);
    }

#ifdef KITBAG_HAVE_AVX2
    KITBAG_AVX2 void blockavx2(const unsigned char *b, std::size_t len) { blockin(b, len); }
#endif

    // The block, 64 bytes to a mask at a time. In a word after a byte are the bytes that can
    // begin one, and those legal in one that follow a byte in a word: taking the bytes that can
    // only continue a word as a run of ones, a one added just after each byte that can begin a
    // word (or at the start, when a word goes on from before) carries through the run that
    // follows it, and the bits it changes are the run's.
    [[gnu::always_inline]] void blockin(const unsigned char *b, std::size_t len)
    {
        std::size_t blocks = (len + 63) / 64;
        if (masks_.size() < 3 * blocks)
            masks_.resize(3 * blocks);
        uint64_t *begins = masks_.data(), *legals = begins + blocks, *linefeeds = legals + blocks;
        begin_.masks(b, len, begins);
        legal_.masks(b, len, legals);
        linefeed_.masks(b, len, linefeeds);
        runs_.begin(inword_);
        uint64_t inword = inword_, in = 0;
        for (std::size_t k = 0; k < blocks; ++k) {
            uint64_t begin = begins[k], legal = legals[k], lf = linefeeds[k];
            uint64_t only = legal & ~begin;  // continues a word, begins none
            uint64_t seeds = begin << 1 | inword;
            in = begin | (only & ((only + seeds) ^ only));
            uint64_t before = in << 1 | inword;  // bit i: in a word after byte i - 1
            uint64_t starts = begin & ~(before & legal), ends = before & ~legal;
            if (k == blocks - 1 && len % 64 != 0)
                ends &= (uint64_t{1} << (len % 64)) - 1;  // no end past the stretch
            inword = in >> 63;
            int64_t line = line_;
            std::size_t at = 64 * k;
            runs_.block(
                starts, ends, at,
                [&](std::size_t start, std::size_t end) {
                    uint64_t earlier = lf & ((uint64_t{1} << (end - at)) - 1);
                    records_.endread(b + start, end - start, len - start, line + std::popcount(earlier));
                },
                [&](std::size_t end) {
                    append7(b, end);
                    records_.endword(word_, line + std::popcount(lf & ((uint64_t{1} << (end - at)) - 1)));
                    word_.clear();
                });
            line_ += std::popcount(lf);
        }
        bool endsinword = in >> ((len - 1) % 64) & 1;
        if (endsinword) {
            if (!runs_.carried())
                word_.clear();
            std::size_t start = runs_.carried() ? 0 : runs_.open();
            append7(b + start, len - start);
        }
        inword_ = endsinword;
    }

    // Appends the n bytes at b to the word, reduced to 7 bits.
    void append7(const unsigned char *b, std::size_t n)
    {
        std::size_t old = word_.size();
        word_.resize(old + n);
        for (std::size_t i = 0; i < n; ++i)
            word_[old + i] = static_cast<char>(b[i] & 0x7F);
    }

    // Takes the run of plain bytes at the read position in the buffered block: in a word they
    // are appended to it, reduced to 7 bits; between words they are passed over. True when a
    // byte that needs the whole rule follows in the block.
    bool plainrun(textin &document)
    {
        auto *start = reinterpret_cast<const unsigned char *>(document.data());
        const unsigned char *e = start + document.avail();
        const unsigned char *q = start;
        if (inword_) {
            while (q < e && plainlegal_[*q])
                ++q;
            append7(start, static_cast<std::size_t>(q - start));
        } else {
            while (q < e && plainskip_[*q])
                ++q;
        }
        document.skip(static_cast<std::size_t>(q - start));
        return q < e;
    }

    // The whole rule for one 7-bit character: it begins a word, continues one, or ends one
    // (and may begin the next), and a line feed counts a line.
    void rule(int c)
    {
        if (inword_) {
            if (chars_.legal[c]) {
                word_.push_back(static_cast<char>(c));
            } else {
                records_.endword(word_, line_);
                word_.clear();
                inword_ = chars_.begin[c];
                if (inword_)
                    word_.push_back(static_cast<char>(c));
            }
        } else if (chars_.begin[c]) {
            inword_ = true;
            word_.clear();
            word_.push_back(static_cast<char>(c));
        }
        if (c == '\n')
            ++line_;
    }

    const wordchars &chars_;
    recordwriter &records_;
    codeset begin_, legal_, linefeed_;
    std::vector<uint64_t> masks_;  // a block's masks of begin, legal and line-feed bytes
    runwalk runs_;
    bool plainlegal_[256];
    bool plainskip_[256];
    int64_t line_ = 1;
    bool inword_ = false;
    std::string word_;  // the word being read, when the rule reads it or a block boundary cuts it
};

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    optiongroups(argc, argv, options);
    textin answers(0);
    opened files = dialogue(answers);
    std::unique_ptr<textout> out = takerecords(files, answers);
    wordfilter filter(files.rule);
    if (files.wordfile)
        filter.loadlist(std::move(files.wordfile));
    wordchars chars = loaddefs(std::move(files.definitions));
    recordwriter records(*out, filter, chars.nul());
    scanner(chars, records).scan(*files.document);
    files.document.reset();
    finish();
}
