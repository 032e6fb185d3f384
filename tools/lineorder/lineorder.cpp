// lineorder: sorts the lines of standard input without regard to the case of letters and
// writes each distinct line once, spelled as it came first, to standard output.
#include <string_view>

#include "strtree.h"
#include "toolframe.h"

namespace {

const char *const help[] = {
    "lineorder -- KITBAG. Binary tree sort of ascii file. Compact model.",
    "\t\t  No assumption re max lines to sort.",
    "",
    "     KITBAG text utilities, free software under the MIT licence",
    "     last change: 9/19/89",
    "",
    "     usage:  lineorder <infile >outfile",
    "",
    "     input:   STDIN",
    "     output:  STDOUT",
    "",
    "     notes:\ta. ignores case in line comparison",
    "\t\tb. no assumption as to max number of lines to sort",
    "\t\tc. does uniq on output: only one output line for",
    "\t\t   duplicate input lines",
    "\t\td. compact memory model",
};
const tool self{"lineorder", "9/19/89", help};

const option options[] = {
    {'?', option::help},
    {'V', option::version},
};

// These two name no program: the wording is the line sorter's own.
const treemessages nomem{"out of memory in tree", "out of memory in strsave"};

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    // Every option character ends the run; the first argument that is not an option, and all
    // after it, are ignored: the input is always standard input.
    optiongroups(argc, argv, options);

    textin in(0);
    strtree<foldingtree> lines(nomem);
    std::string_view line;
    while (in.getline(line))
        lines.tree(line);
    // A failed read is not the end of the input: the lines so far are not the whole text.
    if (in.failed())
        die("lineorder: read error");
    lines.walkprint(tout);
    finish();
}
