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

// Consumes a comment whose "/*" has just been read, up to and with its "*/". The opening's own
// "*" never closes it: the search for "*/" starts with the next character. False when the
// input ends inside the comment.
bool skipcomment(textin &in)
{
    int p = in.get();
    int q = in.get();
    while (q >= 0 && (p != '*' || q != '/')) {
        p = q;
        q = in.get();
    }
    return q >= 0;
}

// Copies a quoted section whose opening quote k has just been read, up to and with its closing
// quote. A backslash and the character after it are copied as a pair, so an escaped quote or
// backslash does not end the section. False when the input ends inside it.
bool copyquoted(textin &in, int k)
{
    tout.put(static_cast<char>(k));
    for (;;) {
        int d = in.get();
        if (d < 0)
            return false;
        tout.put(static_cast<char>(d));
        if (d == k)
            return true;
        if (d == '\\') {
            int e = in.get();
            if (e < 0)
                return false;
            tout.put(static_cast<char>(e));
        }
    }
}

// The one pass: normal text is copied, a "/" looks at the character after it.
void strip(textin &in)
{
    for (int c; (c = in.get()) >= 0;) {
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
        } else if (c == '"' || c == '\'') {
            if (!copyquoted(in, c))
                return;
        } else {
            tout.put(static_cast<char>(c));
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
