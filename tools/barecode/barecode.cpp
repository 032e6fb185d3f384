// barecode: copies C source from standard input to standard output without its comments.
// Everything from a "/*" to the "*/" that closes it is dropped, leaving nothing in its place;
// string literals and character constants are copied untouched, so that a "/*" inside quotes
// opens no comment. The program knows nothing of lines or preprocessor directives.
#include "toolframe.h"

namespace {

const char *const help[] = {
    "barecode -- delete comments from a valid C program.  Handle quoted",
    "     strings and character constants.",
    "",
    "     KITBAG text utilities",
    "     free software under the MIT licence",
    "",
    "     last change: 11/9/89",
    "",
    "     usage:    linepick [^\\s\\t\\n] <foo.c |barecode |wc",
    "",
    "     options:  -v  display version and quit",
    "\t       -?  display help and quit",
    "",
    "     input:    STDIN",
    "     output:   STDOUT",
    "",
    "     notes:    1.  the first part of the pipeline above deletes lines",
    "\t\t   that contain only whitespace; the final result should",
    "\t\t   approximate non-commentary lines of code",
};
const tool self{"barecode", "11/9/89", help};

const option options[] = {
    {'?', option::help},
    {'V', option::version},
};

// The bytes that end a plain run in each state: the scanner copies or skips everything else
// a block at a time, so that only these bytes are looked at one by one.
struct byteset {
    bool has[256] = {};
    constexpr explicit byteset(const char *bytes)
    {
        for (; *bytes; ++bytes)
            has[static_cast<unsigned char>(*bytes)] = true;
    }
};
constexpr byteset NORMAL("/\"'");   // a comment may begin, or a quoted section
constexpr byteset INDOUBLE("\"\\");  // inside "...": its end, or an escape
constexpr byteset INSINGLE("'\\");   // inside '...'
constexpr byteset INCOMMENT("*");     // a "*/" can begin only at a star

// Passes over the input up to the next byte of stop, writing what it passes over when copy is
// set; returns that byte, consumed, or -1 at the end of the input.
int scanto(textin &in, const byteset &stop, bool copy)
{
    for (;;) {
        const char *p = in.data();
        const char *e = p + in.avail();
        const char *q = p;
        while (q < e && !stop.has[static_cast<unsigned char>(*q)])
            ++q;
        if (copy)
            tout.write(p, static_cast<std::size_t>(q - p));
        if (q < e) {
            in.skip(static_cast<std::size_t>(q - p) + 1);
            return static_cast<unsigned char>(*q);
        }
        in.skip(static_cast<std::size_t>(q - p));
        if (!in.fill())
            return -1;
    }
}

// Consumes a comment whose "/*" has just been read, up to and with the first "*/" after it.
// The opening's own "*" never closes it: the search starts with the next character, so "/*/"
// is still open. False when the input ends inside the comment.
bool skipcomment(textin &in)
{
    for (;;) {
        if (scanto(in, INCOMMENT, false) < 0)
            return false;
        int q;
        while ((q = in.get()) == '*')
            ;  // a run of stars: the last of them may be the closing one
        if (q == '/')
            return true;
        if (q < 0)
            return false;
    }
}

// Copies a quoted section whose opening quote k has just been read, up to and with its closing
// quote. A backslash and the character after it are copied as a pair, so an escaped quote or
// backslash does not end the section. False when the input ends inside it.
bool copyquoted(textin &in, int k)
{
    const byteset &stop = k == '"' ? INDOUBLE : INSINGLE;
    tout.put(static_cast<char>(k));
    for (;;) {
        int d = scanto(in, stop, true);
        if (d < 0)
            return false;
        tout.put(static_cast<char>(d));
        if (d == k)
            return true;
        int e = in.get();  // the character after a backslash, copied unexamined
        if (e < 0)
            return false;
        tout.put(static_cast<char>(e));
    }
}

// The one pass: plain text is copied, a "/" looks at the character after it, a quote opens a
// quoted section.
void strip(textin &in)
{
    for (int c; (c = scanto(in, NORMAL, true)) >= 0;) {
        if (c == '/') {
            int d = in.get();
            if (d == '*') {
                if (!skipcomment(in))
                    return;
                continue;
            }
            tout.put('/');
            if (d < 0)
                return;
            // The character after a "/" is copied without being examined.
            tout.put(static_cast<char>(d));
        } else if (!copyquoted(in, c)) {
            return;
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    optiongroups(argc, argv, options);
    textin in(0);
    strip(in);
    finish();
}
