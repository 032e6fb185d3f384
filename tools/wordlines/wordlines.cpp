// wordlines: the first stage of a document's cross-reference. Asks for its files in a dialogue,
// then writes one word-and-line record per word occurrence: the word, a blank, and the line
// number right-aligned in ten columns. Which characters make up a word comes from a
// word-definition file; an optional word file lists words to ignore or the only ones to include.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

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

private:
    // The end of every record of a line changes only with the line, so it is formatted once
    // per line.
    void settail(int64_t line)
    {
        tailline_ = line;
        int n = std::snprintf(tail_, sizeof tail_, " %10lld\n", static_cast<long long>(line));
        taillen_ = static_cast<std::size_t>(n);
    }

    textout &out_;
    wordfilter &filter_;
    bool nulwords_;  // the definitions make code 0 a word character
    int64_t tailline_ = 0;
    char tail_[32];
    std::size_t taillen_ = 0;
};

// The scan -------------------------------------------------------------------------------------

// One pass over the document. A word ended by a line end carries the number of the line it
// ends on, since the counter goes up after the character is classified; the last word of a
// document without a final line end is written too, with the number of its line.
//
// Most bytes need no more than a table look-up: those whose 7-bit value is neither a line feed
// nor a carriage return and that continue a word (in a word) or begin none (between words).
// Runs of them are taken a block at a time; the byte after such a run goes through the whole
// rule.
class scanner {
public:
    scanner(const wordchars &chars, recordwriter &records) : chars_(chars), records_(records)
    {
        for (int b = 0; b < 256; ++b) {
            int c = b & 0x7F;
            bool plain = c != '\n' && c != '\r';
            plainlegal_[b] = plain && chars.legal[c];
            plainskip_[b] = plain && !chars.begin[c];
        }
    }

    void scan(textin &document)
    {
        while (document.fill())
            while (plainrun(document))
                rule(get7(document));
        if (inword_)
            records_.endword(word_, line_);
    }

private:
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
            std::size_t old = word_.size();
            word_.resize(old + static_cast<std::size_t>(q - start));
            char *w = word_.data() + old;
            for (const unsigned char *p = start; p < q; ++p)
                *w++ = static_cast<char>(*p & 0x7F);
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
    bool plainlegal_[256];
    bool plainskip_[256];
    int64_t line_ = 1;
    bool inword_ = false;
    std::string word_;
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
