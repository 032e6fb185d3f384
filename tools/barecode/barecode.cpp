// barecode: copies C source from standard input to standard output without its comments.
// Everything from a "/*" to the "*/" that closes it is dropped, leaving nothing in its place;
// string literals and character constants are copied untouched, so that a "/*" inside quotes
// opens no comment. The program knows nothing of lines or preprocessor directives.
#include "bytemasks.h"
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

// The bytes that end a plain run in each state: the scan passes over everything else 64 bytes
// at a time, so that only these bytes are looked at one by one.
constexpr byteset INTEXT("/\"'");   // a comment may begin, or a quoted section
constexpr byteset INDOUBLE("\"\\");  // inside "...": its end, or an escape
constexpr byteset INSINGLE("'\\");   // inside '...'

// Where the pass is, between two bytes of the input, and what it knows of the block it is in.
struct pass {
    enum class in { text, quoted, comment } at = in::text;
    char quote = 0;             // the quote character of the quoted section
    const char *run = nullptr;  // the start of the bytes passed over to be copied, not yet written
    byteseeker<seekset<INTEXT>> text;
    byteseeker<seekset<INDOUBLE>> indouble;
    byteseeker<seekset<INSINGLE>> insingle;
    byteseeker<seekpair<'*', '/'>> closing;  // the end of a comment
};

// Each of the three routines below goes on from p, in the state its name says, up to and with
// the next byte that matters there, and returns the place after what it took: e when the
// block ends first, p itself when the byte that matters is the block's last and its meaning
// depends on the byte after it.

// Plain text is copied; a "/" looks at the byte after it, a quote opens a quoted section.
const char *text(pass &s, const char *p, const char *e)
{
    const char *q = s.text.next(p);
    if (q == e)
        return e;
    if (*q != '/') {
        s.at = pass::in::quoted;
        s.quote = *q;
        return q + 1;
    }
    if (q + 1 == e)
        return q;
    if (q[1] != '*')
        return q + 2;  // the byte after a "/" is copied without being examined
    tout.write(s.run, static_cast<std::size_t>(q - s.run));
    s.at = pass::in::comment;
    return q + 2;
}

// A quoted section is copied up to and with its closing quote. A backslash and the byte after
// it are copied as a pair, so an escaped quote or backslash does not end the section.
const char *quoted(pass &s, const char *p, const char *e)
{
    const char *q = s.quote == '"' ? s.indouble.next(p) : s.insingle.next(p);
    if (q == e)
        return e;
    if (*q != '\\') {
        s.at = pass::in::text;
        return q + 1;
    }
    return q + 1 == e ? q : q + 2;
}

// A comment is passed over up to and with the first "*/" after its opening. The opening's own
// "*" never closes it, since the search starts after it, so "/*/" is still open.
const char *comment(pass &s, const char *p, const char *e)
{
    const char *q = s.closing.next(p);
    if (q == e)
        return e[-1] == '*' ? e - 1 : e;  // a "*" at the end may close with the next block
    s.at = pass::in::text;
    s.run = q + 2;
    return q + 2;
}

// Strips the block [p, e) and writes what is kept of it. Returns e, or the block's last byte
// when its meaning depends on the byte after it: that byte is then left unread.
const char *stripblock(pass &s, const char *p, const char *e)
{
    s.text.start(p, e);
    s.indouble.start(p, e);
    s.insingle.start(p, e);
    s.closing.start(p, e);
    s.run = p;
    for (const char *q; p < e; p = q) {
        q = s.at == pass::in::text ? text(s, p, e) : s.at == pass::in::quoted ? quoted(s, p, e) : comment(s, p, e);
        if (q == p)
            break;
    }
    if (s.at != pass::in::comment)
        tout.write(s.run, static_cast<std::size_t>(p - s.run));
    return p;
}

// The one pass, a block of the input at a time. A byte that waits for the next block goes in
// front of it; at the end of the input it is written, unless it is in a comment.
void strip(textin &in)
{
    pass s;
    while (in.fill()) {
        const char *p = in.data();
        const char *e = p + in.avail();
        const char *rest = stripblock(s, p, e);
        in.skip(static_cast<std::size_t>(e - p));
        if (rest == e)
            continue;
        char last = *rest;
        if (!in.fill()) {
            if (s.at != pass::in::comment)
                tout.put(last);
            return;
        }
        in.unget(last);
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
