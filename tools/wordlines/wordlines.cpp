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

// Which 7-bit characters can begin a word, and which may follow inside one.
bool begintab[128];
bool legaltab[128];

bool ignoring;   // the word file lists words to leave out
bool including;  // the word file lists the only words to write
// The words to ignore or include, folded to lower case.
constexpr hashinstance LISTWORDS{1009, false, "hash: word of zero length\n", "out of memory in copy"};
wordhash<LISTWORDS> words;

// The files the dialogue opens.
std::unique_ptr<textin> document;
std::unique_ptr<textout> records;
std::unique_ptr<textin> wordfile;
std::unique_ptr<textin> defsfile;

// The dialogue ---------------------------------------------------------------------------------

textin answers(0);

// Writes the question, makes it visible, and reads the answer as one whole line. The answer is
// the text up to its first NUL, as a file name can hold no more. Standard input that ends before
// an answer ends the run: the dialogue would otherwise have nothing to go on.
std::string ask(const char *question)
{
    tout.write(question);
    tout.flush();
    std::string_view line;
    if (!answers.getline(line))
        die("wordlines: standard input ended before all answers were given");
    return std::string(line.substr(0, line.find('\0')));
}

bool yes(const std::string &answer) { return !answer.empty() && lower(static_cast<unsigned char>(answer[0])) == 'y'; }

void cantopen(const std::string &name)
{
    tout.write("\nCan't open ");
    tout.write(name);
    tout.write(".  Try again.");
}

std::unique_ptr<textin> openfile(const char *question)
{
    for (;;) {
        std::string name = ask(question);
        if (auto f = textin::open(name.c_str()))
            return f;
        cantopen(name);
    }
}

// Asks the y/n question until it is answered no, or yes with a file that opens; a file that does
// not open brings the y/n question back, so the user may change his mind.
bool choosewordfile(const char *question, const char *filequestion)
{
    for (;;) {
        if (!yes(ask(question)))
            return false;
        std::string name = ask(filequestion);
        if ((wordfile = textin::open(name.c_str())))
            return true;
        cantopen(name);
    }
}

void dialogue()
{
    document = openfile("\ninput file: ");
    records = textout::create(ask("\noutput file: ").c_str(), "wordlines: write error, disk full?");
    if (!records)
        die("Can't create output file.");
    ignoring = choosewordfile("\nignore? (y or n): ", "\nignore file: ");
    if (!ignoring)
        including = choosewordfile("\ninclude? (y or n): ", "\ninclude file: ");
    defsfile = openfile("\nword definition file: ");
}

// Loading ---------------------------------------------------------------------------------------

// Fills the word table from the word file: one entry per line, its line end removed and
// nothing else trimmed, folded to lower case. A line of any length is one entry.
void loadlist()
{
    std::string entry;
    for (std::string_view line; wordfile->getline(line);) {
        entry.assign(line.substr(0, line.find('\0')));
        lowcase(entry);
        if (!words.addword(entry))
            die("wordlines: hash table full");
    }
    wordfile.reset();
}

[[noreturn]] void badrecord(int64_t record, const char *problem)
{
    die("wordlines: word definition file, record " + std::to_string(record) + ": " + problem);
}

// Reads one number of a definition record; a record that does not read, or that the end of
// the file cuts short, ends the run before anything of it is stored.
int64_t field(int64_t record, const char *notanumber, const char *cut)
{
    int64_t v = 0;
    switch (defsfile->integer(v)) {
    case textin::scan::ok:
        break;
    case textin::scan::nomatch:
        badrecord(record, notanumber);
    case textin::scan::end:
        badrecord(record, cut);
    }
    return v;
}

// Skips the three comment lines (each whole, however long), then reads the records: character
// code, can-begin flag, legal-in-word flag and a one-token comment. Codes outside 0..127 are
// read and ignored; a later record for a code replaces an earlier one.
void loaddefs()
{
    std::string_view line;
    for (int i = 0; i < 3; ++i)
        defsfile->getline(line);
    std::string comment;
    for (int64_t record = 1;; ++record) {
        int64_t code = 0;
        switch (defsfile->integer(code)) {
        case textin::scan::ok:
            break;
        case textin::scan::nomatch:
            badrecord(record, "the character code is not a number");
        case textin::scan::end:
            defsfile.reset();
            return;
        }
        int64_t begin = field(record, "the can-begin flag is not a number", "the file ends after the character code");
        int64_t legal = field(record, "the legal-in-word flag is not a number", "the file ends after the can-begin flag");
        // The comment is not used; a last record without one is still stored.
        defsfile->token(comment);
        if (code >= 0 && code <= 127) {
            begintab[code] = begin != 0;
            legaltab[code] = legal != 0;
        }
    }
}

// The scan -------------------------------------------------------------------------------------

std::string folded;  // room for the case-folded copy that findword needs

// Whether the finished word is to be written, by the ignore or include choice.
bool doword(std::string_view word)
{
    if (!ignoring && !including)
        return true;
    folded.assign(word);
    bool found = words.findword(folded);
    if (including)
        return found;
    if (ignoring)
        return !found;
    die("in doword -- can't happen");
}

// The end of every record of the current line: a blank, the line number right-aligned in ten
// columns, the line end. It changes only with the line, so it is formatted once per line.
struct recordtail {
    int64_t line = 0;
    char text[32];
    std::size_t len = 0;

    void set(int64_t n)
    {
        line = n;
        len = static_cast<std::size_t>(std::snprintf(text, sizeof text, " %10lld\n", static_cast<long long>(n)));
    }
} tail;

// Whether the definitions make code 0 a word character, so that a word can hold a NUL.
bool nulwords;

// Writes the record of a finished word: the text up to its first NUL, unless that is empty.
void endword(std::string_view word, int64_t line)
{
    if (nulwords)
        word = word.substr(0, word.find('\0'));
    if (word.empty() || !doword(word))
        return;
    if (line != tail.line)
        tail.set(line);
    records->write(word);
    records->write(tail.text, tail.len);
}

// The bytes of the document that need no more than a table look-up: those whose 7-bit value is
// neither a line feed nor a carriage return, split by whether they continue a word (in a
// word) or begin none (between words). Runs of them are taken a block at a time.
bool plainlegal[256];
bool plainskip[256];

void plainruns()
{
    for (int b = 0; b < 256; ++b) {
        int c = b & 0x7F;
        bool plain = c != '\n' && c != '\r';
        plainlegal[b] = plain && legaltab[c];
        plainskip[b] = plain && !begintab[c];
    }
}

// One pass over the document. A word ended by a line end carries the number of the line it
// ends on, since the counter goes up after the character is classified; the last word of a
// document without a final line end is written too, with the number of its line.
void scan()
{
    nulwords = begintab[0] || legaltab[0];
    plainruns();
    int64_t line = 1;
    bool inword = false;
    std::string word;
    while (document->fill()) {
        // The run of plain bytes at the read position, in the buffered block.
        auto *p = reinterpret_cast<const unsigned char *>(document->data());
        const unsigned char *e = p + document->avail();
        const unsigned char *q = p;
        if (inword) {
            while (q < e && plainlegal[*q])
                ++q;
            std::size_t old = word.size();
            word.resize(old + static_cast<std::size_t>(q - p));
            for (char *w = word.data() + old; p < q; ++p)
                *w++ = static_cast<char>(*p & 0x7F);
        } else {
            while (q < e && plainskip[*q])
                ++q;
        }
        document->skip(static_cast<std::size_t>(q - reinterpret_cast<const unsigned char *>(document->data())));
        if (q == e)
            continue;
        // The character after the run, through the whole rule.
        int c = get7(*document);
        if (c < 0)
            break;
        if (inword) {
            if (legaltab[c]) {
                word.push_back(static_cast<char>(c));
            } else {
                endword(word, line);
                inword = begintab[c];
                word.assign(inword ? 1 : 0, static_cast<char>(c));
            }
        } else if (begintab[c]) {
            inword = true;
            word.assign(1, static_cast<char>(c));
        }
        if (c == '\n')
            ++line;
    }
    if (inword)
        endword(word, line);
    document.reset();
}

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    optiongroups(argc, argv, options);
    dialogue();
    if (ignoring || including)
        loadlist();
    loaddefs();
    scan();
    finish();
}
