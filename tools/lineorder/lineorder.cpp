// lineorder: sorts the lines of standard input without regard to the case of letters and
// writes each distinct line once, spelled as it came first, to standard output.
#include <bit>
#include <string>
#include <string_view>

#include "bytemasks.h"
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

// Hands every line of the input to the set, without its line end, in input order: the lines
// that lie whole in a block straight from the block, a few hundred at a time, and a line that
// goes on past the end of a block from a copy gathered across blocks. A last line without a
// line end is a line too.
void readlines(textin &in, strtree<foldingtree> &lines)
{
    constexpr std::size_t BATCH = 512;
    std::string_view batch[BATCH];
    std::string spill;  // the beginning of a line that goes on in the next block
    bool spilling = false;
    while (in.fill()) {
        const char *b = in.data();
        std::size_t n = in.avail(), start = 0, k = 0;
        for (std::size_t i = 0; i < n; i += 64) {
            auto *p = reinterpret_cast<const unsigned char *>(b + i);
            for (uint64_t m = bytemask(p, n - i < 64 ? n - i : 64, '\n'); m; m &= m - 1) {
                std::size_t end = i + static_cast<std::size_t>(std::countr_zero(m));
                std::string_view line(b + start, end - start);
                start = end + 1;
                if (spilling) {
                    // The first line end of a block: the batch is empty, so the order holds.
                    spill.append(line);
                    lines.tree(spill);
                    spilling = false;
                    continue;
                }
                batch[k++] = line;
                if (k == BATCH) {
                    lines.tree(batch, k);
                    k = 0;
                }
            }
        }
        lines.tree(batch, k);
        if (start < n) {
            if (!spilling)
                spill.clear();
            spill.append(b + start, n - start);
            spilling = true;
        }
        in.skip(n);
    }
    if (spilling)
        lines.tree(spill);
}

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    // Every option character ends the run; the first argument that is not an option, and all
    // after it, are ignored: the input is always standard input.
    optiongroups(argc, argv, options);

    textin in(0);
    strtree<foldingtree> lines(nomem);
    readlines(in, lines);
    // A failed read is not the end of the input: the lines so far are not the whole text.
    if (in.failed())
        die("lineorder: read error");
    lines.walkprint(tout);
    finish();
}
