// concord: turns sorted word-and-line records ("word  number") into an index: each distinct
// word once, with the numbers of the lines (or, with -p n, of the pages of n lines) on which it
// occurs, ten numbers to a line.
#include <cstdint>
#include <memory>
#include <string>

#include "toolframe.h"

namespace {

const char *const help[] = {
    "concord -- formatter for general document cross reference",
    "",
    "     KITBAG text utilities, free software under the MIT licence",
    "     last change: 8/8/89",
    "",
    "     usage: concord [-p n] infile outfile",
    "",
    "     options: -p n   convert line number references to page number using n",
    "\t\t     lines per page",
    "\t      -v     display version and quit",
    "\t      -?     display help and quit",
    "",
    "     input:   file",
    "     output:  file",
    "",
    "     notes: a. input consists of lines with 2 items per line from wordlines",
    "\t\t- word",
    "\t\t- line number reference",
    "\t    b. input should be sorted and unique.  Use rankuniq -fu or lineorder",
};
const tool self{"concord", "8/8/89", help};

bool pages = false;
const option options[] = {
    {'?', option::help},
    {'P', option::flag, &pages},
    {'V', option::version},
};

constexpr int PERLINE = 10;  // numbers on one line of an entry

// The page of a line for a document of perpage lines to a page: lines 1 to perpage-1 are on
// page 1, line perpage begins page 2. The largest number stays where it is instead of wrapping.
int64_t pageof(int64_t line, int64_t perpage)
{
    int64_t q = line / perpage;
    return q == INT64_MAX ? q : q + 1;
}

// A number of the index, right-aligned in 7 columns. One wider than six characters, sign
// included, would fill the columns and run into the number before it, so it gets a blank of
// its own in front.
void putnumber(textout &out, int64_t n)
{
    if (n > 999999 || n < -99999)
        out.put(' ');
    out.number(n, 7);
}

// Writes the index of the records in `in` to `out`. Returns false when a record has a word but
// no readable number after it; the index up to that record is complete.
bool format(textin &in, textout &out, int64_t perpage, std::string &badword)
{
    std::string word, previous;
    int64_t number = 0, last = 0;
    int online = 0;
    for (;;) {
        if (in.token(word) != textin::scan::ok)
            return true;
        if (in.integer(number) != textin::scan::ok) {
            badword = word;
            return false;
        }
        if (perpage > 0)
            number = pageof(number, perpage);
        if (!streq(word, previous)) {
            if (!previous.empty())
                out.write("\n\n");
            out.write(word);
            out.put('\n');
            putnumber(out, number);
            previous.swap(word);
            online = 1;
            last = number;
        } else if (number != last) {
            putnumber(out, number);
            if (++online == PERLINE) {
                out.put('\n');
                online = 0;
            }
            last = number;
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    if (argc < 2)
        helpscreen();
    int i = optiongroups(argc, argv, options);

    int64_t perpage = 0;
    if (pages && i < argc) {
        perpage = argtoint(argv[i++]);
        if (perpage < 1)
            die("concord: lines per page must be 1 or more");
    }
    // A read that fails ends the run at once: the index so far stays, without the line end
    // that closes a whole index.
    std::unique_ptr<textin> in = i < argc ? textin::open(argv[i], true, "concord: read error on input file") : nullptr;
    if (!in)
        die("concord: can't open input file");
    // The index file is emptied only once it is known not to be the input file (by whatever
    // name), which would be lost with it.
    std::unique_ptr<pendingout> named = i + 1 < argc ? pendingout::open(argv[i + 1]) : nullptr;
    if (!named)
        die("concord: can't create output file");
    if (named->isinput(in->fd()))
        die("concord: the output file is the input file");
    std::unique_ptr<textout> out = named->take();
    if (!out)
        die("concord: can't create output file");

    std::string badword;
    bool whole = format(*in, *out, perpage, badword);
    out->put('\n');
    in.reset();
    out->close();
    // The index up to the bad record is complete and written; still, it is not the whole index.
    if (!whole)
        die("concord: no line number after the word " + badword);
    finish();
}
