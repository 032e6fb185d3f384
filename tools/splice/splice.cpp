// splice: copies a text to standard output and replaces every include line by the contents of
// the file it names, expanded in the same way, to any depth.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "toolframe.h"

namespace {

const char *const help[] = {
    "splice -- KITBAG. Expand included ascii files",
    "",
    "     KITBAG text utilities, free software under the MIT licence",
    "     last change: 9/19/89",
    "",
    "     usage:    splice <file",
    "",
    "     input:    file or STDIN",
    "     output:   STDOUT",
    "",
    "     options:  -v  display version and quit",
    "\t       -?  display help and quit",
    "",
    "     notes:    Replaces lines that begin with #include \"file\"",
    "               with file contents.  The #include doesn't have",
    "\t       to start in column 1.  Up to 20 open files at a",
    "\t       time.",
};
const tool self{"splice", "9/19/89", help};

// At most this many files are open at once, the top-level input among them. An include line
// that would open one more is refused like a file that cannot be opened, so that a file that
// includes itself ends with the can't-open message instead of exhausting the descriptors.
constexpr int MAXOPEN = 20;

// The six white-space characters of the token scanner.
bool iswhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reports a file that cannot be opened and ends the run; what was written so far stays written.
[[noreturn]] void cantopen(std::string_view name)
{
    std::string msg = "splice: can't open ";
    msg += name;
    msg += '\n';
    errwrite(msg);
    finish(EXIT_FATAL);
}

// Skips white space from p, then gives the run of other characters that follows. The run ends
// at white space, at a NUL byte or at the end of the line; p is left where it ended.
std::string_view nexttoken(std::string_view line, std::size_t &p)
{
    std::size_t n = line.size();
    while (p < n && iswhite(line[p]))
        ++p;
    std::size_t start = p;
    while (p < n && !iswhite(line[p]) && line[p] != '\0')
        ++p;
    return line.substr(start, p - start);
}

// Tells whether the line is an include line (its first token exactly "#include") and, if so,
// gives the name it names: the next token less its first and last characters (the quotes or
// angle brackets, whatever they are), empty for a token shorter than three characters.
bool includeline(std::string_view line, std::string &name)
{
    // The common case, a line whose first token is something else, costs a few compares.
    std::size_t n = line.size(), p = 0;
    while (p < n && iswhite(line[p]))
        ++p;
    if (n - p < 8 || std::memcmp(line.data() + p, "#include", 8) != 0)
        return false;
    p += 8;
    if (p < n && !iswhite(line[p]) && line[p] != '\0')
        return false;
    std::string_view tok = nexttoken(line, p);
    if (tok.size() < 3)
        name.clear();
    else
        name.assign(tok.substr(1, tok.size() - 2));
    return true;
}

// Copies the input to standard output, expanding each include line in place by the file it
// names. nopen is the number of files open now, this input among them.
void expand(textin &in, int nopen)
{
    std::string name;
    std::string_view line;
    while (in.getrawline(line)) {
        if (!includeline(line, name)) {
            tout.write(line);
            continue;
        }
        // Nothing of the include line itself is written. The file is opened by its name alone,
        // relative to the working directory.
        std::unique_ptr<textin> f = nopen < MAXOPEN ? textin::open(name.c_str()) : nullptr;
        if (!f)
            cantopen(name);
        expand(*f, nopen + 1);
    }
    // A read error counts as the end of this input.
}

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    // Only the first argument is looked at. A "-" followed by anything but v or ? is a file name.
    if (argc < 2) {
        textin in(0);
        expand(in, 1);
        finish();
    }
    const char *arg = argv[1];
    if (arg[0] == '-') {
        if (upper(static_cast<unsigned char>(arg[1])) == 'V')
            version();
        if (arg[1] == '?')
            helpscreen();
    }
    std::unique_ptr<textin> in = textin::open(arg);
    if (!in)
        cantopen(arg);
    expand(*in, 1);
    finish();
}
