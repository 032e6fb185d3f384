// wordlines: the command line, the dialogue answered from standard input, the word-definition
// and word files, the scan and the exact word-and-line records.
#include "harness.h"

#include <gtest/gtest.h>

using harness::check;
using harness::clicase;
using harness::definitions;
using harness::letterdefinitions;
using harness::record;

namespace {

// Runs wordlines on small sets of files and typed answers, and compares the questions, messages,
// exit status and files left behind with exact expected values. Most cases come from plain or
// listed, which turn a few strings into a clicase with the document, the definitions and the
// expected records in place; check then takes the cases one at a time. Expected dialogues are
// joined from the question strings in the order they are asked, so a change to one question's text
// or place shows in many tests. The later tests follow the output file: when it is created,
// emptied, removed or refused.
const std::string help =
    "wordlines -- output words one per line with trailing line number;\n"
    "\t       use concord to format this output\n"
    "     KITBAG text utilities, free software under the MIT licence\n"
    "     last change:  11/15/89\n"
    "     usage:  wordlines  <prompts for filenames and options; if you want to quit\n"
    "\t\t     without answering, hit ^C  >\n"
    "     input:\tfile of text (incl ws doc)\n"
    "\t\tfile of words to ignore or include\n"
    "\t\tfile of word definitions\n"
    "     output:\tfile\n"
    "     options:  -v  display version and quit\n"
    "\t       -?  display help and quit\n"
    "     notes:\ta. words are case folded before being checked against ignore\n"
    "\t\t    or include file.  Max of about 70% of HTSIZE words to\n"
    "\t\t    ignore or include.  [currently HTSIZE is 1009]\n"
    "\t\tb. file of word definitions:\n"
    "\t\t    - 3 comment lines at top\n"
    "\t\t    - 3 fields per line:\n"
    "\t\t\t- ascii char in decimal 0 -- 127\n"
    "\t\t\t- whether char can begin a word [0=FALSE, 1=TRUE]\n"
    "\t\t\t- whether char is legal in a word [0=FALSE, 1=TRUE]\n"
    "\t\t\t- ascii char in ascii [comment only]\n";

// The questions of the dialogue, as written (no line end after them).
const std::string IN = "\ninput file: ";
const std::string OUT = "\noutput file: ";
// A yes here leads to IGNFILE and skips the include question; a no leads on to INC. A run
// therefore uses one word file at most.
const std::string IGN = "\nignore? (y or n): ";
const std::string IGNFILE = "\nignore file: ";
const std::string INC = "\ninclude? (y or n): ";
const std::string INCFILE = "\ninclude file: ";
// Asked last, whatever was answered about the word files.
const std::string DEF = "\nword definition file: ";
// The whole dialogue of a run without a word file.
const std::string PLAIN = IN + OUT + IGN + INC + DEF;

// There is no line end after the message because the question that follows starts with its own; a
// refused name is thus expected as IN + cant("nosuch") + IN.
std::string cant(const std::string &name) { return "\nCan't open " + name + ".  Try again."; }

// Expected as the error text, with status 255, wherever the answers run out before the definition
// file has been named.
const std::string ENDED = "wordlines: standard input ended before all answers were given";

// A run without a word file: doc is the document, d the definition file; the records are
// expected in the file out.
clicase plain(std::string name, std::string doc, std::string records, std::string d = letterdefinitions())
{
    // The five answers match the five questions of PLAIN: document, output file, no to ignore, no
    // to include, definitions. A change to one needs the same change to the other.
    return {.name = std::move(name), .in = "doc\nout\nn\nn\ndefs\n",
            .files = {{"doc", std::move(doc)}, {"defs", std::move(d)}}, .out = PLAIN,
            .outfiles = {{"out", std::move(records)}}};
}

TEST(Wordlines, CommandLine)
{
    const std::string version = "wordlines last change 11/15/89\n";
    // The groups are examined from the left until one decides: "-" has no option character and is
    // passed over, while in "-xv" the x is already an invalid option, so the v has no effect. In
    // the last case "doc" ends the examination, the dialogue starts, and with no answers supplied
    // it stops at its first question.
    const clicase cases[] = {
        {.name = "-? gives the help screen", .args = {"-?"}, .out = help},
        {.name = "-v gives the version line", .args = {"-v"}, .out = version},
        {.name = "-V gives the version line", .args = {"-V"}, .out = version},
        {.name = "only the first character of a group counts: -vx", .args = {"-vx"}, .out = version},
        {.name = "-?v gives the help screen", .args = {"-?v"}, .out = help},
        {.name = "an unknown option: invalid option and the help screen", .args = {"-x"},
         .out = "wordlines: invalid option\n" + help},
        {.name = "-xv is an invalid option before the version", .args = {"-xv"},
         .out = "wordlines: invalid option\n" + help},
        {.name = "a - alone is passed over", .args = {"-", "-v"}, .out = version},
        {.name = "a later group is examined too", .args = {"-", "-", "-?"}, .out = help},
        {.name = "the first argument without a dash ends the examination", .args = {"doc", "-v"}, .out = IN,
         .err = ENDED, .status = 255},
    };
    for (const auto &c : cases)
        check("wordlines", c);
}

TEST(Wordlines, RecordFormat)
{
    std::string word(100000, 'q');
    // Each record is the word, one blank and the number in ten columns, padded with blanks.
    const clicase cases[] = {
        plain("records byte for byte", "Word, word\nthe\n",
              "Word          1\nword          1\nthe          2\n"),
        plain("a word ended by its line end carries that line; two on a line give two records",
              "first\n\n\n\n\n\nend of seven\nx x\nlast",
              record("first", 1) + record("end", 7) + record("of", 7) + record("seven", 7) + record("x", 8) +
                  record("x", 8) + record("last", 9)),
        plain("the last word of a document without a final line end is written with its line",
              "one\ntwo", "one          1\ntwo          2\n"),
        plain("an empty document gives an empty file", "", ""),
        plain("no word characters at all", "... 123 ---\n\n", ""),
        // The counter is 64-bit: past 32767 lines the numbers go on, right-aligned as before.
        plain("line numbers past 32767", std::string(99999, '\n') + "x\n" + std::string(900001, '\n') + "y",
              "x     100000\ny    1000002\n"),
        plain("a word of any length is written whole", "ab " + word + "\ncd",
              record("ab", 1) + record(word, 1) + record("cd", 2)),
    };
    for (const auto &c : cases)
        check("wordlines", c);
}

TEST(Wordlines, LargeDocument)
{
    // Document and expected records grow together, so record n of the output belongs to the same
    // pass as its line. The result is 5.7 million bytes of input and 900000 records, far more than
    // a single small buffer would hold.
    std::string doc, want;
    // Starts at 1 because i is also the line number written in the records.
    for (int i = 1; i <= 300000; ++i) {
        doc += "Alpha beta, gamma.\n";
        want += record("Alpha", i) + record("beta", i) + record("gamma", i);
    }
    check("wordlines", plain("300000 lines, records in order", doc, want));
}

TEST(Wordlines, SevenBitReading)
{
    // Clearing the eighth bit turns 0xE1 (225) into 97, the letter a, 141 into 13 and 138 into 10.
    // Real carriage returns are dropped but the 13 made from 141 is kept, so "a\rb" is one word
    // while byte 141 between b and c splits two. The string literals are broken after some escapes
    // because \x takes as many hex digits as follow: without the break, c, d, e and f would become
    // part of the escape.
    const clicase cases[] = {
        plain("byte 0xE1 is the letter a", "\xE1\xE2 \xC1", record("ab", 1) + record("A", 1)),
        plain("byte 141 and a line feed are one line end", "ab\x8D\ncd\x8D\n", record("ab", 1) + record("cd", 2)),
        plain("byte 141 before anything else is the character 13: a word end, no new line", "ab\x8D" "cd\nef",
              record("ab", 1) + record("cd", 1) + record("ef", 2)),
        plain("byte 138 reads as a line feed", "ab\x8A" "cd", record("ab", 1) + record("cd", 2)),
        plain("carriage returns never reach the scan", "a\rb\r\ncd\r\n", record("ab", 1) + record("cd", 2)),
        plain("Ctrl-Z ends the document", "ab\ncd\x1A" "ef\n", record("ab", 1) + record("cd", 2)),
        plain("a document ending in byte 141", "ab\x8D", record("ab", 1)),
    };
    for (const auto &c : cases)
        check("wordlines", c);
}

TEST(Wordlines, Definitions)
{
    // The two flags act separately. With "(" able to begin a word but not legal in one, "((a"
    // gives "(" and then "(a": the second "(" ends the first word and begins the next. Of the
    // codes outside the range, 226 would become 98, the letter b, if cut to 7 bits, and -30 is the
    // same byte as 226, so an "ab" in the output would show a missing range test. Documents
    // holding a NUL are built with an explicit length, since a string made from a plain literal
    // stops at the first NUL.
    const clicase cases[] = {
        plain("a character absent from the definitions splits words", "a-b c_d", record("a", 1) + record("b", 1) +
              record("c", 1) + record("d", 1)),
        plain("a can-begin but not legal character is a word of its own", "((a a(",
              record("(", 1) + record("(a", 1) + record("a", 1) + record("(", 1),
              definitions("40 1 0 (\n97 1 1 a\n")),
        plain("legal but not can-begin: only inside a word", "-a-b- --", record("a-b-", 1),
              definitions("45 0 1 -\n97 1 1 a\n98 1 1 b\n")),
        plain("codes outside 0..127 change nothing (226 and -30 are not b)", "ab ba",
              record("a", 1) + record("a", 1),
              definitions("97 1 1 a\n128 1 1 b\n-1 1 1 b\n226 1 1 b\n-30 1 1 b\n99999999999999999999 1 1 b\n")),
        plain("a later record for a code replaces the earlier one", "AaA", record("a", 1),
              definitions("65 1 1 A\n97 1 1 a\n65 0 0 A\n")),
        plain("any nonzero flag is true", "ab", record("ab", 1), definitions("97 2 -1 a\n98 0 70000 b\n")),
        plain("records are white-space separated, not line by line", "ab", record("ab", 1),
              definitions("97\t1\n1 a 98 0\n\n1   b\n")),
        plain("a last record without its comment is stored", "ab", record("ab", 1), definitions("97 1 1 a\n98 0 1")),
        plain("a long comment line is one of the three", "ab", record("ab", 1),
              std::string(600, '#') + "\n--\n--\n97 1 1 a\n98 1 1 b\n"),
        plain("a long comment item is one item", "ab ba", record("ab", 1) + record("ba", 1),
              definitions("97 1 1 " + std::string(400, 'c') + "\n98 1 1 b\n")),
        plain("a file of comment lines only defines nothing", "ab", "", "one\ntwo\nthree\n"),
        plain("an empty definition file defines nothing", "ab", "", ""),
        plain("a word that begins with code 0 is not written", std::string("\0ab a\0b", 7), record("a", 1),
              definitions("0 1 1 NUL\n97 1 1 a\n")),
        plain("a NUL inside a word ends the text of its record", std::string("ab\0cd\n", 6), record("ab", 1),
              definitions("0 0 1 NUL\n97 1 1 a\n98 1 1 b\n99 1 1 c\n100 1 1 d\n")),
    };
    for (const auto &c : cases)
        check("wordlines", c);
}

TEST(Wordlines, MalformedDefinitions)
{
    // Each ends the run with a message naming the problem; the output file exists, empty.
    struct bad {
        // records is the text handed to definitions; err is the part of the message after the
        // prefix that all these cases share.
        const char *name, *records, *err;
    };
    // Records are counted from 1, and a record is four items wherever the lines end. In the last
    // case record 1 is "97 1 1 small", so record 2 begins with "a", which is not a number.
    const bad cases[] = {
        {"a code that is not a number", "97 1 1 a\nx 1 1 b\n", "record 2: the character code is not a number"},
        {"a can-begin flag that is not a number", "97 one 1 a\n", "record 1: the can-begin flag is not a number"},
        {"a legal-in-word flag that is not a number", "97 1 1 a\n98 1 + b\n",
         "record 2: the legal-in-word flag is not a number"},
        {"a record cut after its code", "97 1 1 a\n98", "record 2: the file ends after the character code"},
        {"a record cut after its can-begin flag", "97 1 1 a\n98 1\n",
         "record 2: the file ends after the can-begin flag"},
        {"a comment of two words throws the next record out of step", "97 1 1 small a\n98 1 1 b\n",
         "record 2: the character code is not a number"},
    };
    for (const bad &b : cases) {
        // plain already expects the full dialogue and an empty file out, so only the message and
        // the status have to be set on top of it. The full dialogue is right here because the
        // definitions are read after the last question is answered.
        clicase c = plain(b.name, "ab\n", "", definitions(b.records));
        c.err = std::string("wordlines: word definition file, ") + b.err;
        c.status = 255;
        check("wordlines", c);
    }
}

// A run with a word file: answers as typed; the word file is "words".
clicase listed(std::string name, std::string answers, std::string dialogue, std::string words, std::string doc,
               std::string records, std::string err = "", int status = 0)
{
    // The answers and the dialogue are both given by the caller and must agree with each other.
    // The file "words" is supplied even when no answer names it, which lets a case show that it is
    // left unread.
    return {.name = std::move(name), .in = std::move(answers),
            .files = {{"doc", std::move(doc)}, {"defs", letterdefinitions()}, {"words", std::move(words)}},
            .out = std::move(dialogue), .err = std::move(err), .status = status,
            .outfiles = {{"out", std::move(records)}}};
}

// INC is absent: once an ignore file is accepted, the include question is not asked.
const std::string IGNORING = IN + OUT + IGN + IGNFILE + DEF;
// IGN stays in the dialogue because the include question is reached through a no to it.
const std::string INCLUDING = IN + OUT + IGN + INC + INCFILE + DEF;

TEST(Wordlines, IgnoreAndInclude)
{
    // Any change to these scripts has to keep one answer for each question in IGNORING or
    // INCLUDING.
    const std::string ign = "doc\nout\ny\nwords\ndefs\n";
    const std::string inc = "doc\nout\nn\ny\nwords\ndefs\n";
    // A warning, not a failure: the cases that expect it keep status 0 and still get their
    // records.
    const std::string warn = "hash: word of zero length\n";
    // Entries and scanned words are compared in folded form, while the record keeps the spelling
    // of the document. Blanks are part of an entry, so "the " matches no word, because a scanned
    // word holds no blank, and both words of that document are written. The word file "\ncat\n\n"
    // has an empty line before and after cat, hence two warnings. The 299 letter word beside the
    // 300 letter entry shows that the whole length is compared, not just a common beginning.
    const clicase cases[] = {
        listed("ignore: the test is case-folded, the record is not", "doc\nout\nYes\nwords\ndefs\n", IGNORING,
               "The\n", "the The THE, Word, theme\n", record("Word", 1) + record("theme", 1)),
        listed("include: only the listed words", inc, INCLUDING, "word\n", "Word, words word\nWORD",
               record("Word", 1) + record("word", 1) + record("WORD", 2)),
        listed("a last word-file line without a line end is taken whole", inc, INCLUDING, "cat\nDOG",
               "do dog Dog cat\n", record("dog", 1) + record("Dog", 1) + record("cat", 1)),
        listed("blanks around an entry belong to it", ign, IGNORING, "the \n\tcat\n", "the cat\n",
               record("the", 1) + record("cat", 1)),
        listed("carriage returns in the word file are removed", ign, IGNORING, "the\r\ncat\r\n", "the cat dog\n",
               record("dog", 1)),
        listed("an empty line warns and loading goes on", inc, INCLUDING, "\ncat\n\n", "cat dog\n",
               record("cat", 1), warn + warn),
        listed("a line that begins with NUL is an empty entry", inc, INCLUDING, std::string("\0x\ncat\n", 7),
               "cat x\n", record("cat", 1), warn),
        listed("a long entry matches a long word", inc, INCLUDING, std::string(300, 'Z') + "\n",
               std::string(300, 'z') + " " + std::string(299, 'z') + "\n", record(std::string(300, 'z'), 1)),
        listed("an entry listed twice is one entry", ign, IGNORING, "a\nA\na\n", "a b\n", record("b", 1)),
        listed("no and no read no word file", "doc\nout\nno\nN\ndefs\n", PLAIN, "the\n", "the cat\n",
               record("the", 1) + record("cat", 1)),
    };
    for (const auto &c : cases)
        check("wordlines", c);
}

TEST(Wordlines, WordTableFull)
{
    // The table has 1009 slots; 1100 distinct words cannot all be placed.
    std::string many;
    // The names w0 to w1099 all differ, also after case folding, so no entry is saved by being a
    // duplicate.
    for (int i = 0; i < 1100; ++i)
        many += "w" + std::to_string(i) + "\n";
    // Loading fails after the last question, so the whole dialogue is expected, and the output
    // file is there but empty although the document has a word.
    check("wordlines", listed("more words than slots", "doc\nout\ny\nwords\ndefs\n", IGNORING, many, "a\n", "",
                              "wordlines: hash table full", 255));
    // 500 distinct words fit, and each one is ignored.
    std::string some, doc;
    // The two lower-case letters are the base 26 digits of i, lowest first: 0 gives "aaA", 27
    // gives "bbA" and 499 gives "ftA". They stay distinct as long as i is below 676, where the
    // third letter would have to change.
    for (int i = 0; i < 500; ++i) {
        std::string w(1, static_cast<char>('a' + i % 26));
        w += static_cast<char>('a' + i / 26 % 26);
        // For i below 500 the quotient is 0 and the letter is A. Being a capital, it makes each
        // word pass through case folding, both from the list and from the document.
        w += static_cast<char>('A' + i / 676);
        some += w + "\n";
        doc += w + " ";
    }
    check("wordlines", listed("500 words all ignored", "doc\nout\ny\nwords\ndefs\n", IGNORING, some, doc + "zzz\n",
                              record("zzz", 1)));
}

TEST(Wordlines, DialogueAsksAgain)
{
    const std::string defs = letterdefinitions(), longname(200, 'n');
    // A refused name leads back to a different place depending on the file. For the document and
    // the definitions the same question is repeated; for an ignore or include file the dialogue
    // returns to the yes or no question, so the user can still answer no. An output file that
    // cannot be created is not asked for again but ends the run at once. The entry "d/x" is there
    // to make d an existing directory.
    const clicase cases[] = {
        listed("a bad input file name asks for the input file again", "nosuch\n\ndoc\nout\nn\nn\ndefs\n",
               IN + cant("nosuch") + IN + cant("") + PLAIN, "", "ab\n", record("ab", 1)),
        listed("a bad ignore file asks the ignore question again", "doc\nout\ny\nnosuch\nn\nn\ndefs\n",
               IN + OUT + IGN + IGNFILE + cant("nosuch") + IGN + INC + DEF, "", "ab\n", record("ab", 1)),
        listed("a bad include file asks the include question again", "doc\nout\nn\ny\nnosuch\ny\nwords\ndefs\n",
               IN + OUT + IGN + INC + INCFILE + cant("nosuch") + INC + INCFILE + DEF, "ab\n", "ab cd\n",
               record("ab", 1)),
        listed("a bad definition file name asks again", "doc\nout\nn\nn\nnosuch\ndefs\n",
               PLAIN + cant("nosuch") + DEF, "", "ab\n", record("ab", 1)),
        listed("only a first y or Y is yes", "doc\nout\n y\nnay\ndefs\n", PLAIN, "", "ab\n", record("ab", 1)),
        listed("an empty answer is no", "doc\nout\n\n\ndefs\n", PLAIN, "", "ab\n", record("ab", 1)),
        listed("answers with carriage returns, the last without a line end", "doc\r\nout\r\nY\r\nwords\r\ndefs",
               IGNORING, "ab\n", "ab cd\n", record("cd", 1)),
        {.name = "a directory is not an input file", .in = "d\ndoc\nout\nn\nn\ndefs\n",
         .files = {{"d/x", "ab\n"}, {"doc", "ab\n"}, {"defs", defs}}, .out = IN + cant("d") + PLAIN,
         .outfiles = {{"out", record("ab", 1)}}},
        {.name = "a file name of any length", .in = longname + "\nout\nn\nn\ndefs\n",
         .files = {{longname, "ab\n"}, {"doc", "ab\n"}, {"defs", defs}}, .out = PLAIN,
         .outfiles = {{"out", record("ab", 1)}}},
        {.name = "an output file that cannot be created ends the run", .in = "doc\nno/such/out\nn\nn\ndefs\n",
         .files = {{"doc", "ab\n"}, {"defs", defs}}, .out = IN + OUT, .err = "Can't create output file.",
         .status = 255},
    };
    for (const auto &c : cases)
        check("wordlines", c);
}

TEST(Wordlines, EndOfAnswers)
{
    // Standard input cut after every answer of three dialogues: the questions so far, a clear
    // message and status 255; an output file that the dialogue created is removed again.
    struct flow {
        // questions[k] is what the program writes once k answers have been read, including any
        // refusal of the answer before it. Both lists must therefore have the same length.
        std::vector<std::string> answers, questions;
    };
    // The third flow takes the ways back in the dialogue: a refused document, a refused include
    // file followed by a no, and a refused definition file.
    const flow flows[] = {
        {{"doc", "out", "n", "n", "defs"}, {IN, OUT, IGN, INC, DEF}},
        {{"doc", "out", "y", "words", "defs"}, {IN, OUT, IGN, IGNFILE, DEF}},
        {{"nosuch", "doc", "out", "n", "y", "nosuch", "n", "nosuch", "defs"},
         {IN, cant("nosuch") + IN, OUT, IGN, INC, INCFILE, cant("nosuch") + INC, DEF, cant("nosuch") + DEF}},
    };
    for (const flow &f : flows) {
        // k stops one short of the full list, so the last answer is left out in every run and the
        // input ends too early each time.
        for (std::size_t k = 0; k < f.answers.size(); ++k) {
            // Answers and dialogue are passed empty here and filled in by the two loops below.
            clicase c = listed("cut after " + std::to_string(k) + " answers", "", "", "ab\n", "ab\n", "", ENDED, 255);
            for (std::size_t i = 0; i < k; ++i)
                c.in += f.answers[i] + "\n";
            // One more question than answers: the program has already asked the next one when it
            // finds the input at its end. In the first flow k = 2 gives "doc" and "out" as input
            // and IN, OUT and IGN as output.
            for (std::size_t i = 0; i <= k; ++i)
                c.out += f.questions[i];
            // Replaces the empty file that listed would expect; no file at all may be left,
            // whether the run was cut before or after the output file was named.
            c.outfiles = {{"out", harness::missing}};
            check("wordlines", c);
        }
    }
    // The cut falls inside the second answer. "ou" is accepted as the output file name, because
    // IGN is asked before the end of the input is noticed.
    clicase c = listed("a last answer without a line end is an answer", "doc\nou", IN + OUT + IGN, "", "", "",
                       ENDED, 255);
    // The file to look for is the one named by the shortened answer, not "out".
    c.outfiles = {{"ou", harness::missing}};
    check("wordlines", c);
}

// An output file that exists is emptied only once every answer is in: answers that stop early
// leave it as it was. In the worst case a mistyped document name shifts every later answer by
// one, and the file named last (the definitions) is taken as the output file.
TEST(Wordlines, EndOfAnswersKeepsAnExistingFile)
{
    // Serves as the input content and as the expected content afterwards, so a single changed byte
    // fails the test.
    const std::string defs = letterdefinitions();
    // In the second case "doc.txt", "out" and "y" are each refused as the document because no such
    // file exists. "words" is then accepted as the document and "defs" becomes the output file,
    // after which the answers are used up. Emptying the output file as soon as it is named would
    // destroy the definitions here.
    const clicase cases[] = {
        {.name = "answers that stop after the output file", .in = "doc\nout\nn\n",
         .files = {{"doc", "ab\n"}, {"out", "kept\n"}}, .out = IN + OUT + IGN + INC, .err = ENDED, .status = 255,
         .outfiles = {{"out", "kept\n"}}},
        {.name = "a mistyped document name: the definitions are named as the output file",
         .in = "doc.txt\nout\ny\nwords\ndefs\n",
         .files = {{"doc", "ab\n"}, {"words", "ab\n"}, {"defs", defs}},
         .out = IN + cant("doc.txt") + IN + cant("out") + IN + cant("y") + IN + OUT + IGN, .err = ENDED,
         .status = 255, .outfiles = {{"defs", defs}, {"words", "ab\n"}, {"out", harness::missing}}},
    };
    for (const auto &c : cases)
        check("wordlines", c);
}

// The output file is refused when it is, by any name, one of the files the run reads: the
// document, the word file, the definitions or the answers. Every file stays as it was.
TEST(Wordlines, OutputFileThatIsAnInput)
{
    // The shell commands that make the name, and the name typed as the output file, for the
    // input file whose name stands in place of the %.
    struct naming {
        // setup runs in the shell before the program; as is the answer typed for the output file.
        const char *what, *setup, *as;
    };
    // A comparison of names would catch just the first of these. The second needs x to exist,
    // since the path is resolved through it; a hard link is a second name for the same file, and a
    // symbolic link is followed when it is opened.
    const naming namings[] = {
        {"its own name", "", "%"},
        {"a path through another directory", "mkdir x && ", "./x/../%"},
        {"a hard link", "ln % link && ", "link"},
        {"a symbolic link", "ln -s % link && ", "link"},
    };
    // Puts the input's name in place of the first %, which is enough because none of these strings
    // holds two. A string without one, such as "link", comes back unchanged.
    auto named = [](std::string text, const std::string &input) {
        if (std::size_t at = text.find('%'); at != std::string::npos)
            text.replace(at, 1, input);
        return text;
    };
    // The answers count as an input because standard input is redirected from that file.
    const char *const inputs[] = {"doc", "words", "defs", "answers"};
    for (const naming &n : namings)
        for (const std::string input : inputs) {
            const std::string setup = named(n.setup, input);
            // The script takes the include path so that a word file is in use and can be one of
            // the inputs tested. All answers are given, so the refusal comes after the full
            // dialogue and not from an early end of input.
            const std::string answers = "doc\n" + named(n.as, input) + "\nn\ny\nwords\ndefs\n";
            // One map is both what is laid out before the run and what is expected after it. The
            // answers belong in it because the shell command reads them from that file.
            const std::map<std::string, std::string> files = {
                {"doc", "ab cd\n"}, {"words", "ab\n"}, {"defs", letterdefinitions()}, {"answers", answers}};
            // The && at the end of each setup keeps the program from starting if the link or
            // directory could not be made, so a failed setup cannot pass for a refusal.
            check("wordlines", {.name = std::string("the ") + input + " by " + n.what,
                                .shell = setup + "exec \"$0\" <answers", .files = files, .out = INCLUDING,
                                .err = "wordlines: the output file is one of the input files", .status = 255,
                                .outfiles = files});
        }
}

TEST(Wordlines, OutputFileRefusedOrNot)
{
    const std::string defs = letterdefinitions();
    // In the first case "new" can be opened as a word file because naming it as the output file
    // has already created it. The refusal must remove it, unlike a file that existed before the
    // run. In the last case the 5000 old bytes are far longer than the one record, so any that
    // were not cleared would show after it.
    const clicase cases[] = {
        {.name = "a file the dialogue created, named again as the word file, is removed again",
         .in = "doc\nnew\ny\nnew\ndefs\n", .files = {{"doc", "ab\n"}, {"defs", defs}}, .out = IGNORING,
         .err = "wordlines: the output file is one of the input files", .status = 255,
         .outfiles = {{"new", harness::missing}}},
        {.name = "a device is written as it is: records on standard output after the questions",
         .in = "doc\n/dev/stdout\nn\nn\ndefs\n", .files = {{"doc", "ab cd\n"}, {"defs", defs}},
         .out = PLAIN + record("ab", 1) + record("cd", 1)},
        {.name = "an existing file is emptied once every answer is in", .in = "doc\nout\nn\nn\ndefs\n",
         .files = {{"doc", "ab\n"}, {"defs", defs}, {"out", std::string(5000, 'o')}}, .out = PLAIN,
         .outfiles = {{"out", record("ab", 1)}}},
    };
    for (const auto &c : cases)
        check("wordlines", c);
}

TEST(Wordlines, RecordsFileOnAFullDisk)
{
    // On Linux /dev/full can be opened, but writes to it fail for lack of space. The dialogue
    // therefore completes, and the failure has to be noticed when the records are written. With
    // output this short, a buffered stream may report it no earlier than its flush or close.
    check("wordlines", {.name = "records to a full disk", .in = "doc\n/dev/full\nn\nn\ndefs\n",
                        .files = {{"doc", "ab cd\n"}, {"defs", letterdefinitions()}}, .out = PLAIN,
                        .err = "wordlines: write error, disk full?", .status = 255});
}

// In the first line The and they are dropped by the ignore list, and the hyphen makes two words of
// well-known. In the second line 'Tis loses its apostrophe, which may continue a word but not
// begin one, and It and is are ignored.
TEST(Wordlines, ShippedData)
{
    // The shipped definitions: letters and digits begin and continue words, an apostrophe
    // continues one, everything else separates; the shipped ignore list holds the, it, is, they.
    check("wordlines",
          {.name = "English prose with the shipped definitions and ignore list",
           .in = "doc\nout\ny\nignore.txt\nwords.def\n",
           // Copies of the shipped files are named, so that no answer can ever name the originals
           // for writing.
           .files = {{"doc", "The cat's 2 dogs -- well-known, don't they?\n'Tis\tIt is 1989.\n"},
                     {"ignore.txt", harness::readfile(harness::sharefile("ignore.txt"))},
                     {"words.def", harness::readfile(harness::sharefile("words.def"))}},
           .out = IGNORING,
           .outfiles = {{"out", record("cat's", 1) + record("2", 1) + record("dogs", 1) + record("well", 1) +
                                    record("known", 1) + record("don't", 1) + record("Tis", 2) + record("1989", 2)}}});
}

}  // namespace
