// splice: copies a text to standard output and replaces every include line by the contents of
// the file it names, expanded in the same way, to any depth.
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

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

// Reports a file that cannot be opened and ends the run; what was written so far stays written.
[[noreturn]] void diecantopen(std::string_view name)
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

// How much of a line gatherhead took: the whole line, or only its head, up to where the line is
// known to be an include line or known not to be one.
enum class head { whole, other, include };

// Gathers the head of a line into held, one character at a time: its leading white space, its
// first token as far as it can still be "#include", and for an include line the name token.
// Used for a line that runs past the buffered block, so that a long line is held only as far
// as it must be. The line end, when reached, is held with the line.
head gatherhead(textin &in, std::string &held)
{
    held.clear();
    auto next = [&](int &c) {
        c = in.get();
        if (c < 0)
            return false;
        held.push_back(static_cast<char>(c));
        return c != '\n';
    };
    int c;
    do
        if (!next(c))
            return head::whole;
    while (iswhite(c));
    for (const char *w = "#include"; *w; ++w) {
        if (c != *w)
            return head::other;
        if (!next(c))
            return head::whole;
    }
    // c follows "#include": the word must end there.
    if (c == '\0')
        return head::include;
    if (!iswhite(c))
        return head::other;
    do
        if (!next(c))
            return head::whole;
    while (iswhite(c));
    while (!iswhite(c) && c != '\0')
        if (!next(c))
            return head::whole;
    return head::include;
}

// Passes the rest of the current line, its line end included, to standard output or, with
// print false, nowhere.
void restofline(textin &in, bool print)
{
    while (in.fill()) {
        const char *p = in.data();
        std::size_t n = in.avail();
        if (const char *nl = static_cast<const char *>(std::memchr(p, '\n', n)))
            n = static_cast<std::size_t>(nl + 1 - p);
        if (print)
            tout.write(p, n);
        in.skip(n);
        if (p[n - 1] == '\n')
            return;
    }
}

// The small files included so far, as their readers gave them, each under its name with what
// stat said of the file before it was read. A file included again is expanded from here as
// long as stat still says the same of it (the same file, size and times of its last change), so
// that an include line of a header included before costs one stat instead of an open, two reads
// and a close. What is kept stays bounded: only files of up to KEEPFILE bytes, KEEPALL in all.
class keptfiles {
public:
    static constexpr std::size_t KEEPFILE = 64 * 1024;
    static constexpr std::size_t KEEPALL = 1024 * 1024;

    // The kept bytes of the named file when they are still its bytes, else nullptr; now is what
    // stat says of the file now (nullptr when it failed).
    const std::string *find(const std::string &name, const struct stat *now) const
    {
        auto it = files_.find(name);
        if (!now || it == files_.end() || !same(it->second.st, *now))
            return nullptr;
        return &it->second.bytes;
    }

    // Whether the file stat describes may be kept: a small regular file, while there is room.
    bool room(const struct stat &st) const
    {
        return S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= KEEPFILE &&
               total_ + static_cast<std::size_t>(st.st_size) <= KEEPALL && manyfiles();
    }

    // Keeps the bytes read of a file under its name, in place of what was kept of it before.
    void keep(const std::string &name, const struct stat &st, std::string bytes)
    {
        auto &f = files_[name];
        total_ = total_ - f.bytes.size() + bytes.size();
        f = {st, std::move(bytes)};
    }

private:
    struct kept {
        struct stat st;
        std::string bytes;
    };

    // Whether stat says the same of a file twice: the same file, unchanged since.
    static bool same(const struct stat &a, const struct stat &b)
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
               a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    }

    // Whether the run may have far more descriptors than MAXOPEN files open. A file expanded
    // from memory is not open, so with fewer nothing is kept: the platform's refusal to open
    // one more must still end the nesting where it would.
    static bool manyfiles()
    {
        static const bool many = [] {
            struct rlimit r;
            return getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur >= 16 * MAXOPEN;
        }();
        return many;
    }

    std::unordered_map<std::string, kept> files_;
    std::size_t total_ = 0;
};

keptfiles kept;

// Reads a file whole into bytes, as its reader gives them; false when it holds more than a
// kept file may, which it can only when it grew after stat looked at it.
bool readsmall(textin &in, std::string &bytes)
{
    while (in.fill()) {
        if (bytes.size() + in.avail() > keptfiles::KEEPFILE)
            return false;
        bytes.append(in.data(), in.avail());
        in.skip(in.avail());
    }
    return true;
}

void expand(textin &in, int nopen);

// Expands a file that stat found small, read whole first and kept. False when it turned out too
// large to keep: it is then to be read again as it is now.
bool expandsmall(const std::string &name, const struct stat &st, std::unique_ptr<textin> f, int nopen)
{
    std::string bytes;
    if (!readsmall(*f, bytes))
        return false;
    f.reset();  // closed before what it includes is opened, as it is no longer read
    textin copy(bytes);
    kept.keep(name, st, std::move(bytes));
    expand(copy, nopen + 1);
    return true;
}

// Replaces an include line, already read, by the file it names. The file is opened by its name
// alone, relative to the working directory, unless what is kept of it is still its contents.
void include(const std::string &name, int nopen)
{
    if (nopen >= MAXOPEN)
        diecantopen(name);
    struct stat st;
    bool known = ::stat(name.c_str(), &st) == 0;
    if (const std::string *bytes = kept.find(name, known ? &st : nullptr)) {
        textin f(*bytes);
        expand(f, nopen + 1);
        return;
    }
    std::unique_ptr<textin> f = textin::open(name.c_str());
    if (f && known && kept.room(st)) {
        if (expandsmall(name, st, std::move(f), nopen))
            return;
        f = textin::open(name.c_str());
    }
    if (!f)
        diecantopen(name);
    expand(*f, nopen + 1);
}

// Copies the input to standard output, expanding each include line in place by the file it
// names; nothing of the include line itself is written. nopen is the number of files open now,
// this input among them. The whole lines of each block are scanned at once: only a "#" that
// is the first non-white character of its line can begin an include line, and the lines
// between such lines are written in one piece. A line that runs past the block is taken
// through gatherhead.
void expand(textin &in, int nopen)
{
    std::string name, held;
    while (in.fill()) {
        const char *p = in.data();
        const char *e = p + in.avail();
        const char *last = static_cast<const char *>(memrchr(p, '\n', static_cast<std::size_t>(e - p)));
        if (last) {
            const char *end = last + 1;  // the block's whole lines are [p, end)
            const char *run = p;         // the start of the lines not yet written
            const char *q = p;
            while ((q = static_cast<const char *>(std::memchr(q, '#', static_cast<std::size_t>(end - q))))) {
                const char *start = q;
                while (start > run && start[-1] != '\n' && iswhite(start[-1]))
                    --start;
                if (start > run && start[-1] != '\n') {
                    ++q;
                    continue;
                }
                const char *nl = static_cast<const char *>(std::memchr(q, '\n', static_cast<std::size_t>(end - q)));
                if (!includeline(std::string_view(start, static_cast<std::size_t>(nl + 1 - start)), name)) {
                    q = nl + 1;
                    continue;
                }
                tout.write(run, static_cast<std::size_t>(start - run));
                run = q = nl + 1;
                in.skip(static_cast<std::size_t>(run - p));
                p = run;
                include(name, nopen);
            }
            tout.write(run, static_cast<std::size_t>(end - run));
            in.skip(static_cast<std::size_t>(end - p));
            continue;
        }
        switch (gatherhead(in, held)) {
        case head::whole:
            if (includeline(held, name))
                include(name, nopen);
            else
                tout.write(held);
            break;
        case head::other:
            tout.write(held);
            restofline(in, true);
            break;
        case head::include:
            includeline(held, name);
            restofline(in, false);
            include(name, nopen);
            break;
        }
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
    optionbysecondchar(argc, argv);
    const char *arg = argv[1];
    std::unique_ptr<textin> in = textin::open(arg);
    if (!in)
        diecantopen(arg);
    expand(*in, 1);
    finish();
}
