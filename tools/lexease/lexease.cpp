// lexease: rates a document on a reading-ease level and a human-interest scale, and lists the
// personal words (named by the file in PERSFILE) that occur in it.
#include <cstdlib>
#include <string>

#include "sevenbit.h"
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

// Looks the finished word up (folding it) and lists it when it is personal.
void lookup(std::string &word, counts &n)
{
    if (personal.findword(word)) {
        tout.write(word);
        tout.put('\t');
        if (++n.personal % 5 == 0)
            tout.put('\n');
    }
    word.clear();
}

counts scan(textin &in)
{
    counts n;
    bool inword = false;
    std::string word;
    for (int c; (c = get7(in)) >= 0;) {
        bool white = iswhite(c);
        if (!white)
            ++n.characters;
        if (c == '.' || c == '!' || c == '?')
            ++n.sentences;
        if (c == '\n')
            ++n.lines;
        if (white) {
            inword = false;
        } else {
            if (!inword) {
                inword = true;
                ++n.words;
            }
            word.push_back(static_cast<char>(c));
        }
        if (isvowel(c))
            ++n.vowels;
        if (!inword)
            lookup(word, n);
    }
    // The last word of a document that ends without white space is looked up like any other.
    lookup(word, n);
    return n;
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
