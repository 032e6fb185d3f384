// headnote: copies the documentation comments out of a C source file: by default the user's
// manual page (the first comment block, less its library and compiler lines), with -p every
// comment block that begins at the start of a line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "bytemasks.h"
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

// Nothing outside a block is printed, so the input goes by there in the reader's blocks,
// never gathered into lines: only a "/" that begins a line is looked at, as the start of a "/*"
// at the start of a line, and with closeends every "*/", which then ends the run at once. The
// scans find both as pairs of bytes, a line end and a "/", a "*" and a "/", many bytes at a
// time. Reads up to the line that opens the next block and leaves that line unread; false when
// the input ends first.
bool seekblock(textin &in, bool closeends)
{
    bool atstart = true;     // the buffered bytes begin a line
    bool afterstar = false;  // the byte before the buffered bytes is a "*"
    while (in.fill()) {
        const char *p = in.data();
        const char *e = p + in.avail();
        if (closeends && afterstar && *p == '/')
            finish();
        const char *q = p;  // the "/" that begins a line, or e
        if (!atstart || *p != '/') {
            q = findpair(p, e, '\n', '/');  // found at the line end before it
            q += q < e;
        }
        if (closeends && findpair(p, q, '*', '/') < q)
            finish();
        if (q == e) {
            atstart = e[-1] == '\n';
            afterstar = e[-1] == '*';
            in.skip(static_cast<std::size_t>(e - p));
            continue;
        }
        // A "/" that begins a line: the byte after it decides. When the "/" ends the buffered
        // bytes, the next block is read to see that byte, and the "/" is given back in front.
        in.skip(static_cast<std::size_t>(q - p));
        if (q + 1 == e) {
            in.skip(1);
            if (!in.fill())
                return false;
            in.unget('/');
        }
        if (in.data()[1] == '*')
            return true;
        in.skip(1);
        atstart = false;
        afterstar = false;
    }
    return false;
}

// Whether pat occurs across the start of piece: tail is the end of what came before it on the
// line (pat's length less one, or all of the line when shorter).
bool occursacross(std::string_view tail, std::string_view piece, std::string_view pat)
{
    std::size_t keep = pat.size() - 1;
    std::string_view before = tail.substr(tail.size() > keep ? tail.size() - keep : 0);
    std::string_view after = piece.substr(0, keep);
    char joint[32];
    std::memcpy(joint, before.data(), before.size());
    std::memcpy(joint + before.size(), after.data(), after.size());
    return std::string_view(joint, before.size() + after.size()).find(pat) != std::string_view::npos;
}

// Whether pat occurs in piece, or across its start from tail, the line's bytes before it.
inline bool occurs(std::string_view tail, std::string_view piece, std::string_view pat)
{
    return piece.find(pat) != piece.npos || (!tail.empty() && occursacross(tail, piece, pat));
}

// An unnamed temporary file, for the part of a line too long to hold in memory. It is made
// when first needed, in $TMPDIR, or in /tmp when TMPDIR is not set or no file can be made
// there (a directory that is missing or may not be written), and emptied for the next line.
// A run that can make it nowhere says so; a failed write or read of it is a write or read
// error like any other.
class spillfile {
public:
    spillfile() = default;
    spillfile(const spillfile &) = delete;
    spillfile &operator=(const spillfile &) = delete;
    ~spillfile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    void write(std::string_view bytes)
    {
        if (fd_ < 0)
            make();
        while (!bytes.empty()) {
            ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), size_);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                dienamed("write error");
            size_ += n;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Copies the file's bytes to the output.
    void copyout()
    {
        char buf[64 * 1024];
        for (off_t at = 0; at < size_;) {
            ssize_t n = ::pread(fd_, buf, sizeof buf, at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                dienamed("read error");
            tout.write(buf, static_cast<std::size_t>(n));
            at += n;
        }
    }

    void clear()
    {
        if (size_ > 0 && ::ftruncate(fd_, 0) != 0)
            dienamed("write error");
        size_ = 0;
    }

private:
    void make()
    {
        const char *dir = std::getenv("TMPDIR");
        if (dir && *dir)
            fd_ = makein(dir);
        if (fd_ < 0)
            fd_ = makein("/tmp");
        if (fd_ < 0)
            die("headnote: can't make a temporary file");
    }

    // A file without a name in dir, or -1 when none can be made there.
    static int makein(const char *dir)
    {
        int fd = -1;
#ifdef O_TMPFILE
        fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
        if (fd < 0) {
            std::string name = std::string(dir) + "/headnoteXXXXXX";
            fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd >= 0)
                ::unlink(name.c_str());
        }
        return fd;
    }

    int fd_ = -1;
    off_t size_ = 0;
};

// One line inside the block, read in the reader's blocks. It is written only when it holds
// neither "librar" nor "compiler:", which is known only at its end, so it is held till then:
// in memory up to HOLD bytes, beyond that in a spill file. The last few bytes read of the
// line are kept, so that a word split between two blocks is still found.
class blockline {
public:
    // Reads the next line with its line end; false when no line is left.
    bool read(textin &in)
    {
        start();
        if (!in.fill())
            return false;
        for (;;) {
            const char *p = in.data();
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', in.avail()));
            std::size_t n = nl ? static_cast<std::size_t>(nl + 1 - p) : in.avail();
            take(std::string_view(p, n), nl != nullptr);
            in.skip(n);
            if (nl || !in.fill())
                return true;
        }
    }

    bool mentionstools() const { return mentions_; }  // it holds "librar" or "compiler:"
    bool closes() const { return closes_; }           // it holds "*/"

    // Writes the line as read. Call before reading on: a line that lay whole in the reader's
    // buffer is written from there.
    void write()
    {
        if (!whole_.empty())  // an empty view may have no data pointer to copy from
            tout.write(whole_);
        if (!held_.empty())
            tout.write(held_);
        if (spilled_)
            spill_.copyout();
    }

private:
    static constexpr std::size_t HOLD = 1024 * 1024;
    static constexpr std::size_t TAIL = 8;  // enough for any of the words less its last byte

    void start()
    {
        whole_ = {};
        held_.clear();
        if (spilled_)
            spill_.clear();
        spilled_ = false;
        tail_.clear();
        mentions_ = closes_ = false;
    }

    void take(std::string_view piece, bool last)
    {
        if (!mentions_)
            mentions_ = occurs(tail_, piece, "librar") || occurs(tail_, piece, "compiler:");
        if (!closes_)
            closes_ = occurs(tail_, piece, "*/");
        if (!last)
            keeptail(piece);
        if (mentions_)
            forget();
        else if (last && held_.empty() && !spilled_)
            whole_ = piece;
        else
            hold(piece);
    }

    void keeptail(std::string_view piece)
    {
        if (piece.size() >= TAIL) {
            tail_.assign(piece.substr(piece.size() - TAIL));
        } else {
            tail_.append(piece);
            if (tail_.size() > TAIL)
                tail_.erase(0, tail_.size() - TAIL);
        }
    }

    void hold(std::string_view piece)
    {
        if (!spilled_ && held_.size() + piece.size() <= HOLD) {
            held_.append(piece);
            return;
        }
        spill_.write(piece);
        spilled_ = true;
    }

    // A line that is not to be written need not be held.
    void forget()
    {
        held_.clear();
        if (spilled_)
            spill_.clear();
        spilled_ = false;
    }

    std::string_view whole_;  // the line, when it lay whole in the reader's buffer
    std::string held_;
    spillfile spill_;
    bool spilled_ = false;    // the line goes on in spill_ after held_
    std::string tail_;        // the line's last bytes read
    bool mentions_ = false;
    bool closes_ = false;
};

// The user's manual page: the first block, less the lines about the library and the compiler.
// The run ends at the first line that holds "*/", inside the block or not.
void manualpage(textin &in)
{
    if (!seekblock(in, true))
        return;
    blockline line;
    while (line.read(in)) {
        if (!line.mentionstools())
            line.write();
        if (line.closes())
            finish();
    }
}

// Copies one block, from its "/*" (the next bytes to read) through the line that holds its
// "*/", or to the end of the input. The bytes go through in the reader's blocks, never
// gathered into lines: only a "*" is looked at, and one that ends a block of the reader is
// carried to the next.
void copyblock(textin &in)
{
    auto pass = [&in](std::size_t n) {
        tout.write(in.data(), n);
        in.skip(n);
    };
    bool star = false;    // the last byte copied was a "*"
    bool closed = false;  // the "*/" is copied: the rest of its line follows
    while (in.fill()) {
        const char *p = in.data();
        const char *e = p + in.avail();
        if (!closed) {
            const char *close = star && *p == '/' ? p : nullptr;  // the "/" of the "*/"
            for (const char *q = p; !close && (q = static_cast<const char *>(std::memchr(q, '*', static_cast<std::size_t>(e - q))));)
                if (++q < e && *q == '/')
                    close = q;
            if (!close) {
                star = e[-1] == '*';
                pass(static_cast<std::size_t>(e - p));
                continue;
            }
            pass(static_cast<std::size_t>(close + 1 - p));
            p = close + 1;
            closed = true;
        }
        if (const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(e - p)))) {
            pass(static_cast<std::size_t>(nl + 1 - p));
            return;
        }
        pass(static_cast<std::size_t>(e - p));
    }
}

// The programmer's documentation: every block whole, from its "/*" line to its "*/" line. A
// "*/" outside a block changes nothing.
void programmerdoc(textin &in)
{
    while (seekblock(in, false))
        copyblock(in);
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
