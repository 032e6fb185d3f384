// headnote: copies the documentation comments out of a C source file: by default the user's
// manual page (the first comment block, less its library and compiler lines), with -p every
// comment block that begins at the start of a line.
#include <cstring>
#include <memory>
#include <string_view>

#include "toolframe.h"

namespace {

const char *const help[] = {
    "headnote -- KITBAG.  Make documentation from C source.",
    "     KITBAG text utilities, free software under the MIT licence",
    "     last change: 8/8/89",
    "     usage: headnote -p prog.tc >prog.pdo  (programmer doc)",
    "            headnote prog.tc >prog.hlp  (user help file)",
    "     options: -p  output programmer oriented material in addition to",
    "                  user's manual page",
    "     input:    file or STDIN",
    "     output:   STDOUT",
    "     notes: 1.  -p prints program preface and function descriptions.",
    "\t\tNormal usage omits the library and compiler lines",
    "                from the preface and omits the function descriptions.",
    "\t    2.  filename can't begin with -",
};
const tool self{"headnote", "8/8/89", help};

bool programmer = false;  // -p: every block, not only the manual page

const option options[] = {
    {'?', option::help},
    {'P', option::flag, &programmer},
    {'V', option::version},
};

// A block begins on a line that begins with "/*"; an indented one or one behind code does not.
bool opensblock(std::string_view line) { return line.size() >= 2 && line[0] == '/' && line[1] == '*'; }

// A block ends on a line that holds "*/" anywhere.
bool closesblock(std::string_view line)
{
    const char *p = line.data();
    const char *e = p + line.size();
    while (p < e) {
        p = static_cast<const char *>(std::memchr(p, '*', static_cast<std::size_t>(e - p)));
        if (!p || ++p == e)
            return false;
        if (*p == '/')
            return true;
    }
    return false;
}

// The user's manual page: the first block, less the lines about the library and the compiler.
// The run ends at the first line that holds "*/", inside the block or not.
void manualpage(textin &in)
{
    bool printing = false;
    std::string_view line;
    while (in.getrawline(line)) {
        if (opensblock(line))
            printing = true;
        if (printing && line.find("librar") == line.npos && line.find("compiler:") == line.npos)
            tout.write(line);
        if (closesblock(line))
            finish();
    }
}

// The programmer's documentation: every block whole, from its "/*" line to its "*/" line.
// The input goes through in the reader's blocks, never gathered into lines, so that a line of
// any length costs no more memory than a short one: outside a block only a "/" that begins a
// line is looked at, inside one only a "*" (the one that ends a block is carried from the end
// of a block to the start of the next).
void programmerdoc(textin &in)
{
    enum { seeking, printing, closing } state = seeking;  // closing: "*/" seen, the line goes on
    bool atstart = true;    // the buffered bytes begin a line
    bool carrystar = false; // the last byte printed was a "*"
    while (in.fill()) {
        const char *p = in.data();
        const char *e = p + in.avail();
        if (state == seeking) {
            const char *q = p;
            bool peeked = false;  // the next block was read to see past a "/"
            while ((q = static_cast<const char *>(std::memchr(q, '/', static_cast<std::size_t>(e - q))))) {
                if (q == p ? atstart : q[-1] == '\n') {
                    if (q + 1 < e) {
                        if (q[1] == '*')
                            break;
                    } else {
                        // A "/" that begins a line ends the block: the next block's first byte
                        // decides, and the "/" is given back to be seen again with it.
                        in.skip(static_cast<std::size_t>(q + 1 - p));
                        if (!in.fill())
                            return;
                        bool opens = in.data()[0] == '*';
                        in.unget('/');
                        if (opens) {
                            state = printing;
                            carrystar = false;
                        }
                        atstart = true;
                        peeked = true;
                        break;
                    }
                }
                ++q;
            }
            if (peeked)
                continue;
            if (!q) {
                atstart = e[-1] == '\n';
                in.skip(static_cast<std::size_t>(e - p));
                continue;
            }
            in.skip(static_cast<std::size_t>(q - p));
            p = q;
            state = printing;
            carrystar = false;
        }
        if (state == printing) {
            const char *close = nullptr;  // the "/" of the first "*/"
            if (carrystar && *p == '/') {
                close = p;
            } else {
                for (const char *q = p; (q = static_cast<const char *>(std::memchr(q, '*', static_cast<std::size_t>(e - q))));) {
                    if (++q == e)
                        break;
                    if (*q == '/') {
                        close = q;
                        break;
                    }
                }
            }
            if (!close) {
                carrystar = e[-1] == '*';
                tout.write(p, static_cast<std::size_t>(e - p));
                in.skip(static_cast<std::size_t>(e - p));
                continue;
            }
            tout.write(p, static_cast<std::size_t>(close + 1 - p));
            in.skip(static_cast<std::size_t>(close + 1 - p));
            p = close + 1;
            state = closing;
        }
        // closing: the rest of the line that ends the block is printed with it.
        if (const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(e - p)))) {
            tout.write(p, static_cast<std::size_t>(nl + 1 - p));
            in.skip(static_cast<std::size_t>(nl + 1 - p));
            state = seeking;
            atstart = true;
        } else {
            tout.write(p, static_cast<std::size_t>(e - p));
            in.skip(static_cast<std::size_t>(e - p));
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    int first = optiongroups(argc, argv, options);
    std::unique_ptr<textin> in;
    if (first < argc) {
        in = textin::open(argv[first]);
        if (!in)
            die("headnote: can't open file");
    } else {
        in = std::make_unique<textin>(0);
    }
    if (programmer)
        programmerdoc(*in);
    else
        manualpage(*in);
    finish();
}
