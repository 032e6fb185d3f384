// The injection run: every program on a few small inputs, with the Nth call of each kind made
// to fail (see record.h for the kinds and the ways), for every N up to the number of such calls
// in a good run of the same case. The shim (shim.cpp, preloaded) counts and fails the calls.
//
// What every injection must give, against the good run of its case:
// - a short read, a short write or an EINTR that is to be retried changes nothing: the same
//   status, the same bytes on both streams and in every output file;
// - a failed open of a file that the program asks for or looks for (its `asked` files) gives the
//   run that the same case gives with that file missing (unless the failure lasts);
// - any other failure either changes nothing, or ends the run with status 255 and a message on
//   the error stream ("out of memory" for an allocation and only for one, "read error" for a
//   read), with standard output and every output file a prefix of the good run's; status 0 with
//   any other output is a silent loss;
// - after a failed read, no output that needs the whole input (the case's `results`) is written;
// - never a crash, a hang, a status other than 0 and 255, a sanitizer report or a changed input.
// A failed write to the error stream needs only the status: there is nowhere left to report it.
//
//   inject [--all] [--per N] [--budget SECONDS] [--jobs N] [--show N] [--list] BINDIR SHIM SHAREDIR
//          [PROGRAM...]
//
// The Ns of each case and failure are taken in an order that spreads them (first, last, the
// middle, the middles of the halves, ...). By default at most the first 100 of them are taken
// (--per; 0 for all), and the run stops starting injections after the time budget (90
// seconds), every case and failure getting its turn before any gets another, so that a run cut
// short still covers each one. --all runs every injection whatever the time (CI does). Prints
// the bad injections, a line per program and "N injections, N bad"; the exit status is 0 when
// no injection was bad.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "record.h"

namespace fs = std::filesystem;
using namespace inject;

namespace {

// The cases ------------------------------------------------------------------------------------

// Where in a good run's output the part begins that needs the whole input: a report, a table, a
// sorted list, the index's closing line end. Nothing from there on may be written after a failed
// read.
using boundary = std::function<std::size_t(const std::string &good)>;

std::size_t everything(const std::string &) { return 0; }
std::size_t lastbyte(const std::string &good) { return good.empty() ? 0 : good.size() - 1; }
boundary from(std::string text)
{
    return [text](const std::string &good) { return std::min(good.find(text), good.size()); };
}
boundary afterlast(std::string text)
{
    return [text](const std::string &good) {
        std::size_t at = good.rfind(text);
        return at == std::string::npos ? good.size() : at + text.size();
    };
}

struct result {
    std::string input;   // the input whose failed read it is about; empty for any input
    std::string stream;  // "-" for standard output, else the name of an output file
    boundary from;
};

struct input {
    std::string name;
    std::string text;   // the contents, or with share set the name of a shipped data file
    bool share = false;
};

struct injcase {
    std::string name;
    std::string prog;
    std::vector<std::string> args;
    std::vector<input> files;                              // made in the working directory
    std::string in;                                        // standard input: one of files, or /dev/null
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> outputs;                      // the files the program writes
    std::vector<std::string> asked;                        // inputs with a described outcome when they don't open
    std::vector<result> results;
    bool prompts = false;  // standard output holds only the dialogue's questions, which are no output to keep
};

input share(const std::string &name) { return {name, name, true}; }

const char *const SPLICEMAIN = "int x;\n  #include \"a.h\"\nint after_a;\n";
const char *const SPLICEA = "int a;\n#include \"b.h\"\nint after_b;\n";
const char *const SPLICEB = "int b; /* b */\n";

const char *const RECORDS = "alpha          3\nalpha          5\nalpha          5\nbeta          12\n"
                            "beta          40\ngamma          9\n";

std::string bindir, shimpath, sharedir;
bool sanitized = false;

std::string slurp(const fs::path &p, bool *exists = nullptr)
{
    std::ifstream f(p, std::ios::binary);
    if (exists)
        *exists = bool(f);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string repeat(const std::string &s, std::size_t n)
{
    std::string r;
    r.reserve(s.size() * n);
    while (n-- > 0)
        r += s;
    return r;
}

// Larger inputs, a few reader blocks long, so that reads and lines meet the block ends.
constexpr std::size_t BLOCK = 256 * 1024;

std::string longdoc() { return repeat(slurp(fs::path(sharedir) / "sample.txt"), 2 * BLOCK / 1725 + 40); }

std::string allbytes()
{
    std::string s;
    for (std::size_t i = 0; s.size() < BLOCK + 1000; ++i)
        s.push_back(static_cast<char>(i * 7 % 256));
    return s;
}

// More distinct words than wordtally's table holds (letters only: aaa, aab, ...).
std::string manywords()
{
    std::string s;
    for (int i = 0; i < 1100; ++i)
        s += std::string{static_cast<char>('a' + i / 676), static_cast<char>('a' + i / 26 % 26),
                         static_cast<char>('a' + i % 26)} + (i % 10 == 9 ? "\n" : " ");
    return s;
}

std::string distinctlines()
{
    std::string s;
    for (int i = 0; i < 20000; ++i)
        s += "Line " + std::to_string(i * 7919 % 20000) + " of the list\n";
    return s;
}

// Lines that come back, in both cases and in no order, so that the set keeps an index of them.
std::string repeatedlines()
{
    std::string s;
    for (int i = 0; i < 20000; ++i)
        s += std::string(i % 2 ? "LINE " : "line ") + std::to_string(i * 7919 % 2000) + " again\n";
    return s;
}

// For each program: the shipped sample where one fits, a run that ends in a message (a missing
// file, an empty input, a full table), so that writes to the error stream fail too, and an input
// a few reader blocks long (a long document, a long line) for the reads and writes between
// blocks. Each dialogue is answered from a file on standard input; no run has a terminal.
const std::vector<injcase> &cases()
{
    static const std::vector<injcase> all = {
        {.name = "sample", .prog = "lexease", .args = {"sample.txt"},
         .files = {share("sample.txt"), share("personal.txt")}, .env = {{"PERSFILE", "personal.txt"}},
         .asked = {"personal.txt"},
         .results = {{"personal.txt", "-", everything}, {"sample.txt", "-", from("\n\n\n\n\n\tLEXEASE")}}},
        {.name = "missing document", .prog = "lexease", .args = {"nosuch.txt"},
         .files = {share("personal.txt")}, .env = {{"PERSFILE", "personal.txt"}}, .asked = {"personal.txt"},
         .results = {{"personal.txt", "-", everything}}},
        {.name = "sample", .prog = "wordtally", .args = {"sample.txt"}, .files = {share("sample.txt")},
         .results = {{"", "-", everything}}},
        {.name = "sample", .prog = "wordtree", .files = {share("sample.txt")}, .in = "sample.txt",
         .results = {{"", "-", everything}}},
        {.name = "sample", .prog = "widest", .files = {share("sample.txt")}, .in = "sample.txt",
         .results = {{"", "-", everything}}},
        {.name = "empty input", .prog = "widest", .files = {{"empty", ""}}, .in = "empty"},
        {.name = "ignore file", .prog = "wordlines",
         .files = {share("sample.txt"), share("ignore.txt"), share("words.def"),
                   {"answers", "sample.txt\nrecords\ny\nignore.txt\nwords.def\n"}},
         .in = "answers", .outputs = {"records"}, .asked = {"sample.txt", "ignore.txt", "words.def"},
         .results = {{"ignore.txt", "records", everything}, {"words.def", "records", everything}}, .prompts = true},
        {.name = "include file", .prog = "wordlines",
         .files = {{"doc", "The cat sat.\nA dog ran; the cat hid.\n"}, {"inc", "cat\ndog\n"}, share("words.def"),
                   {"answers", "doc\nrecords\nn\ny\ninc\nwords.def\n"}},
         .in = "answers", .outputs = {"records"}, .asked = {"doc", "inc", "words.def"},
         .results = {{"inc", "records", everything}, {"words.def", "records", everything}}, .prompts = true},
        {.name = "by line", .prog = "concord", .args = {"recs", "index"}, .files = {{"recs", RECORDS}},
         .outputs = {"index"}, .results = {{"", "index", lastbyte}}},
        {.name = "by page", .prog = "concord", .args = {"-p", "10", "recs", "index"}, .files = {{"recs", RECORDS}},
         .outputs = {"index"}, .results = {{"", "index", lastbyte}}},
        {.name = "right part", .prog = "colcut", .args = {"rr", "12"}, .files = {share("sample.txt")},
         .in = "sample.txt"},
        {.name = "left part", .prog = "colcut", .args = {"lr", "5"}, .files = {share("sample.txt")},
         .in = "sample.txt"},
        {.name = "sample", .prog = "lineorder", .files = {share("sample.txt")}, .in = "sample.txt",
         .results = {{"", "-", everything}}},
        {.name = "sample", .prog = "barecode", .files = {share("sample.c")}, .in = "sample.c"},
        {.name = "nested includes", .prog = "splice", .args = {"main.c"},
         .files = {{"main.c", SPLICEMAIN}, {"a.h", SPLICEA}, {"b.h", SPLICEB}},
         .results = {{"a.h", "-", from("int after_a;")}, {"b.h", "-", from("int after_b;")}}},
        {.name = "missing include", .prog = "splice", .files = {{"main.c", SPLICEMAIN}, {"a.h", SPLICEA}},
         .in = "main.c"},
        {.name = "manual page", .prog = "headnote", .args = {"sample.c"}, .files = {share("sample.c")}},
        {.name = "programmer", .prog = "headnote", .args = {"-p"}, .files = {share("sample.c")}, .in = "sample.c"},
        {.name = "dump", .prog = "glance", .args = {"sample.c"}, .files = {share("sample.c")}},
        {.name = "filter", .prog = "glance", .args = {"-fc", "sample.c"}, .files = {share("sample.c")}},
        {.name = "across blocks", .prog = "lexease", .args = {"doc"}, .files = {{"doc", longdoc()}, share("personal.txt")},
         .env = {{"PERSFILE", "personal.txt"}}, .asked = {"personal.txt"},
         .results = {{"personal.txt", "-", everything}, {"doc", "-", from("\n\n\n\n\n\tLEXEASE")}}},
        {.name = "table full", .prog = "wordtally", .args = {"words"}, .files = {{"words", manywords()}},
         .results = {{"", "-", everything}}},
        {.name = "long line", .prog = "widest", .files = {{"text", "short\n" + std::string(BLOCK + 5000, 'w') + "\nend\n"}},
         .in = "text", .results = {{"", "-", everything}}},
        {.name = "across blocks", .prog = "wordlines",
         .files = {{"doc", longdoc()}, share("words.def"), {"answers", "doc\nrecords\nn\nn\nwords.def\n"}},
         .in = "answers", .outputs = {"records"}, .asked = {"doc", "words.def"},
         .results = {{"words.def", "records", everything}}, .prompts = true},
        {.name = "long line", .prog = "colcut", .args = {"rl", "3"},
         .files = {{"text", "abcdef\n" + std::string(BLOCK + 5000, 'c') + "xyz\nend of it\n"}}, .in = "text"},
        {.name = "many lines", .prog = "lineorder", .files = {{"lines", distinctlines()}}, .in = "lines",
         .results = {{"", "-", everything}}},
        {.name = "repeated lines", .prog = "lineorder", .files = {{"lines", repeatedlines()}}, .in = "lines",
         .results = {{"", "-", everything}}},
        {.name = "long line", .prog = "splice", .args = {"main.c"},
         .files = {{"main.c", "int x;\n" + std::string(BLOCK + 5000, ' ') + "#include \"a.h\"\nint after_a;\n"},
                   {"a.h", "int a;\n"}},
         .results = {{"a.h", "-", from("int after_a;")}}},
        {.name = "long line", .prog = "headnote", .args = {"doc.c"},
         .files = {{"doc.c", "/*\n * doc -- a long line\n * " + std::string(4 * BLOCK + 5000, 'h') + "\n */\nint x;\n"}}},
        {.name = "across blocks", .prog = "glance", .args = {"bytes"}, .files = {{"bytes", allbytes()}}},
        {.name = "chart", .prog = "starbar", .args = {"chart"}, .files = {share("chart.answers")},
         .in = "chart.answers", .outputs = {"chart"},
         .results = {{"", "-", afterlast("Type a Value: ")}, {"", "chart", everything}}},
    };
    return all;
}

// Running a program ----------------------------------------------------------------------------

void spill(const fs::path &p, const std::string &text)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
}

struct outcome {
    int status = -1;  // the exit status, -1 after a signal
    int signal = 0;
    bool timedout = false;
    std::string out, err;
    std::map<std::string, std::optional<std::string>> files;  // the output files afterwards
    std::string changed;                                      // an input file the run changed
    record rec{};

    bool same(const outcome &o, bool witherr = true) const
    {
        return status == o.status && signal == o.signal && out == o.out && (!witherr || err == o.err) &&
               files == o.files;
    }
};

// The contents of the case's input files, with the shipped ones read in.
std::map<std::string, std::string> contents(const injcase &c)
{
    std::map<std::string, std::string> m;
    for (const input &i : c.files)
        m[i.name] = i.share ? slurp(fs::path(sharedir) / i.text) : i.text;
    return m;
}

// One run of a case in the directory dir (emptied first): with the failure of failures[fi] at
// call n when fi >= 0, and without the input file `missing` when that is set.
outcome runcase(const injcase &c, const std::map<std::string, std::string> &inputs, const fs::path &dir, int fi,
                uint64_t n, const std::string &missing = "")
{
    fs::path work = dir / "work";
    fs::remove_all(work);
    fs::create_directories(work);
    fs::create_directories(dir / "tmp");
    for (const auto &[name, text] : inputs)
        if (name != missing)
            spill(work / name, text);
    fs::path recfile = dir / "record";
    spill(recfile, std::string(sizeof(record), '\0'));

    std::vector<std::string> args = {bindir + "/" + c.prog};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> env = {"LD_PRELOAD=" + shimpath, "KITBAG_INJECT_RECORD=" + recfile.string(),
                                    "TMPDIR=" + (dir / "tmp").string(), "PATH=/usr/bin:/bin"};
    if (fi >= 0)
        env.push_back("KITBAG_INJECT=" + std::to_string(fi) + " " + std::to_string(n));
    for (const auto &[k, v] : c.env)
        env.push_back(k + "=" + v);
    // The shim comes before the sanitizer's runtime in the search order, which the sanitizer
    // would otherwise refuse.
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";
    if (const char *a = getenv("ASAN_OPTIONS"))
        asan += std::string(":") + a;
    env.push_back(asan);
    if (const char *u = getenv("UBSAN_OPTIONS"))
        env.push_back(std::string("UBSAN_OPTIONS=") + u);

    std::vector<char *> argv, envp;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string workdir = work.string(), outname = (dir / "stdout").string(), errname = (dir / "stderr").string();
    std::string inname = c.in.empty() ? "/dev/null" : c.in;

    pid_t pid = fork();
    if (pid == 0) {
        // A new session without a controlling terminal, as under cron or CI.
        setsid();
        if (chdir(workdir.c_str()) != 0)
            _exit(127);
        int in = open(inname.c_str(), O_RDONLY);
        int out = open(outname.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errname.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0)
            _exit(127);
        if (in < 0)
            in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Nothing else of this process's (other runs' files) reaches the program.
        close_range(3, ~0u, 0);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    outcome o;
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    struct pollfd p = {pidfd, POLLIN, 0};
    int limit = sanitized ? 60000 : 20000;
    if (pidfd >= 0 && poll(&p, 1, limit) == 0) {
        o.timedout = true;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR)
        ;
    if (pidfd >= 0)
        close(pidfd);
    if (WIFEXITED(st))
        o.status = WEXITSTATUS(st);
    else if (WIFSIGNALED(st))
        o.signal = WTERMSIG(st);
    o.out = slurp(dir / "stdout");
    o.err = slurp(dir / "stderr");
    for (const std::string &name : c.outputs) {
        bool exists;
        std::string text = slurp(work / name, &exists);
        o.files[name] = exists ? std::optional<std::string>(text) : std::nullopt;
    }
    for (const auto &[name, text] : inputs) {
        bool exists;
        if (name != missing && (slurp(work / name, &exists) != text || !exists))
            o.changed = name;
    }
    std::string r = slurp(recfile);
    std::memcpy(&o.rec, r.data(), std::min(r.size(), sizeof o.rec));
    o.rec.path[sizeof o.rec.path - 1] = '\0';
    return o;
}

// Judging an injection ---------------------------------------------------------------------------

bool isprefix(const std::string &a, const std::string &b) { return a.size() <= b.size() && b.compare(0, a.size(), a) == 0; }

std::string basename(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A short quotation of a text for a report.
std::string quote(const std::string &s, std::size_t at = 0, std::size_t n = 60)
{
    std::string q;
    for (std::size_t i = at; i < s.size() && i < at + n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n')
            q += "\\n";
        else if (c == '\t')
            q += "\\t";
        else if (c < 32 || c >= 127) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            q += b;
        } else {
            q += static_cast<char>(c);
        }
    }
    if (s.size() > at + n)
        q += "...";
    return "\"" + q + "\"";
}

std::string firstdiff(const std::string &got, const std::string &want)
{
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    return "at byte " + std::to_string(i) + " " + quote(got, i, 40) + " where the good run has " + quote(want, i, 40);
}

bool sanitizerreport(const std::string &err)
{
    for (const char *s : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "AddressSanitizer:DEADLYSIGNAL",
                          "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer", "SUMMARY: AddressSanitizer"})
        if (err.find(s) != std::string::npos)
            return true;
    return false;
}

struct finding {
    std::string check;   // the name of the rule that failed
    std::string detail;
};

struct goodrun {
    outcome o;
    std::map<std::string, outcome> missing;  // the runs without each asked-for file
};

std::string describe(const outcome &o)
{
    if (o.timedout)
        return "did not end";
    if (o.signal)
        return std::string("killed by ") + strsignal(o.signal);
    std::string d = "status " + std::to_string(o.status);
    if (!o.err.empty())
        d += ", error stream " + quote(o.err);
    return d;
}

std::vector<finding> judge(const injcase &c, const goodrun &g, int fi, const outcome &o)
{
    const failure &f = failures[fi];
    const outcome &good = g.o;
    std::vector<finding> found;
    auto bad = [&](const char *check, std::string detail) { found.push_back({check, std::move(detail)}); };
    std::string about = basename(o.rec.path);
    if (!o.rec.fired)
        bad("unreached", "the call was not made: the run differs from the good one before it");
    if (o.timedout)
        bad("hang", "did not end within the time limit");
    if (o.signal)
        bad("crash", std::string("killed by ") + strsignal(o.signal));
    if (sanitizerreport(o.err))
        bad("sanitizer", "a sanitizer report: " + quote(o.err, 0, 200));
    if (!o.timedout && !o.signal && o.status != 0 && o.status != 255)
        bad("status", "exit status " + std::to_string(o.status));
    if (!o.changed.empty())
        bad("input-changed", "the input file " + o.changed + " was changed");
    if (!found.empty())
        return found;

    if (f.transparent) {
        if (!o.same(good)) {
            std::string d = describe(o);
            if (o.out != good.out)
                d += "; standard output differs " + firstdiff(o.out, good.out);
            for (const auto &[name, text] : o.files)
                if (text != good.files.at(name))
                    d += "; " + name + " differs";
            bad("changed", d);
        }
        return found;
    }
    // The program's description says what a file that does not open gives. A lasting failure
    // may go on to fail other opens; what it gives then is judged as any failure is.
    if (f.k == OPEN && g.missing.count(about) && !o.same(good)) {
        if (o.same(g.missing.at(about)))
            return found;
        if (!f.lasting) {
            bad("outcome", describe(o) + ", not what the run gives without " + about + " (" +
                               describe(g.missing.at(about)) + ")");
            return found;
        }
    }
    if (o.same(good))
        ;  // harmless, unless a result came after a failed read (below)
    else {
        bool toerr = (f.k == WRITE || f.k == CLOSE) && o.rec.fd == 2;
        if (toerr && o.same(good, false))
            return found;  // the error stream is gone; the rest is as it was
        if (o.status == 0)
            bad("silent", "status 0, but the output differs from the good run");
        else if (o.err.empty() && !toerr)
            bad("nomessage", "status 255 without a message");
        else if ((f.k == MALLOC || f.k == NEW || f.k == MMAP) && !toerr &&
                 o.err.find("out of memory") == std::string::npos && o.err.find("out of room") == std::string::npos)
            bad("memory-message", "an allocation failed, but the message is " + quote(o.err));
        else if (f.k == READ && o.err.find("read error") == std::string::npos)
            bad("read-message", "a read failed, but the message is " + quote(o.err));
        else if ((f.k == OPEN || f.k == WRITE || f.k == CLOSE) && o.err.find("out of memory") != std::string::npos)
            bad("wrong-message", std::string("a failed ") + kindnames[f.k] + " is reported as " + quote(o.err));
        if (!c.prompts && !isprefix(o.out, good.out))
            bad("notprefix", "standard output is not a prefix of the good run's: " + firstdiff(o.out, good.out));
        for (const auto &[name, text] : o.files) {
            const std::string want = good.files.at(name).value_or("");
            if (text && !isprefix(*text, want))
                bad("notprefix", name + " is not a prefix of the good run's: " + firstdiff(*text, want));
        }
    }
    if (f.k == READ) {
        for (const result &r : c.results) {
            bool fromstdin = o.rec.fd == 0 && !c.in.empty();
            if (!r.input.empty() && r.input != about && !(fromstdin && r.input == c.in))
                continue;
            const std::string got = r.stream == "-" ? o.out : o.files.at(r.stream).value_or("");
            const std::string want = r.stream == "-" ? good.out : good.files.at(r.stream).value_or("");
            std::size_t limit = r.from(want);
            if (got.size() > limit)
                bad("partial-result", (r.stream == "-" ? std::string("standard output") : r.stream) +
                                          " holds what needs the whole input, after the failed read: " +
                                          quote(got, std::min(limit, r.from(got)), 40));
        }
    }
    return found;
}

// The run ---------------------------------------------------------------------------------------

struct planned {
    int ci;       // the case
    int fi;       // the failure
    uint64_t n;   // the call
};

// 1..count in an order that spreads them: the first, the last, then the middles of the gaps.
std::vector<uint64_t> spread(uint64_t count)
{
    std::vector<uint64_t> order;
    if (count == 0)
        return order;
    order.push_back(1);
    if (count > 1)
        order.push_back(count);
    std::vector<std::pair<uint64_t, uint64_t>> gaps = {{1, count}}, next;
    while (!gaps.empty()) {
        next.clear();
        for (auto [lo, hi] : gaps) {
            if (hi - lo < 2)
                continue;
            uint64_t mid = lo + (hi - lo) / 2;
            order.push_back(mid);
            next.push_back({lo, mid});
            next.push_back({mid, hi});
        }
        gaps.swap(next);
    }
    return order;
}

struct verdict {
    planned p;
    outcome o;
    std::vector<finding> found;
};

}  // namespace

int main(int argc, char **argv)
{
    bool all = false;
    double budget = 90;
    unsigned jobs = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    std::size_t show = 3;
    std::size_t per = 100;
    bool list = false;
    int a = 1;
    for (; a < argc && argv[a][0] == '-'; ++a) {
        std::string opt = argv[a];
        if (opt == "--all")
            all = true;
        else if (opt == "--budget" && a + 1 < argc)
            budget = std::atof(argv[++a]);
        else if (opt == "--jobs" && a + 1 < argc)
            jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++a])));
        else if (opt == "--per" && a + 1 < argc)
            per = static_cast<std::size_t>(std::atoi(argv[++a]));
        else if (opt == "--show" && a + 1 < argc)
            show = static_cast<std::size_t>(std::atoi(argv[++a]));
        else if (opt == "--list")
            list = true;
        else if (opt == "--sanitized")
            sanitized = true;
        else
            break;
    }
    if (argc - a < 3) {
        std::fprintf(stderr, "usage: inject [--all] [--per N] [--budget SECONDS] [--jobs N] [--show N] [--list] [--sanitized] "
                             "BINDIR SHIM SHAREDIR [PROGRAM...]\n");
        return 2;
    }
    bindir = fs::absolute(argv[a]).string();
    shimpath = fs::absolute(argv[a + 1]).string();
    sharedir = fs::absolute(argv[a + 2]).string();
    std::set<std::string> progs(argv + a + 3, argv + argc);

    std::vector<int> chosen;
    for (int i = 0; i < static_cast<int>(cases().size()); ++i)
        if (progs.empty() || progs.count(cases()[i].prog))
            chosen.push_back(i);

    std::string roottemplate = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/inject.XXXXXX";
    if (!mkdtemp(roottemplate.data())) {
        std::perror("inject: can't make a working directory");
        return 2;
    }
    fs::path root = roottemplate;

    // The good runs: each case twice, so that a case whose calls vary from run to run is caught
    // before its Ns mean nothing. Then the runs without each asked-for file.
    std::vector<goodrun> goods(cases().size());
    std::vector<std::map<std::string, std::string>> inputs(cases().size());
    int broken = 0;
    {
        std::atomic<std::size_t> next{0};
        std::mutex lock;
        auto work = [&](unsigned w) {
            fs::path dir = root / ("good" + std::to_string(w));
            for (std::size_t i; (i = next++) < chosen.size();) {
                const injcase &c = cases()[chosen[i]];
                auto in = contents(c);
                outcome o1 = runcase(c, in, dir, -1, 0);
                outcome o2 = runcase(c, in, dir, -1, 0);
                goodrun g{o1, {}};
                for (const std::string &m : c.asked)
                    g.missing[m] = runcase(c, in, dir, -1, 0, m);
                std::string wrong;
                if (!o1.rec.mainreached)
                    wrong = "the shim did not reach main (" + describe(o1) + ")";
                else if (o1.timedout || o1.signal || (o1.status != 0 && o1.status != 255) || sanitizerreport(o1.err))
                    wrong = "the good run itself fails: " + describe(o1);
                else if (!o1.same(o2) || std::memcmp(o1.rec.calls, o2.rec.calls, sizeof o1.rec.calls) != 0)
                    wrong = "two good runs differ";
                std::lock_guard<std::mutex> g2(lock);
                if (!wrong.empty()) {
                    std::printf("inject: %s, %s: %s\n", c.prog.c_str(), c.name.c_str(), wrong.c_str());
                    ++broken;
                }
                goods[chosen[i]] = std::move(g);
                inputs[chosen[i]] = std::move(in);
            }
        };
        std::vector<std::thread> pool;
        for (unsigned w = 0; w < jobs; ++w)
            pool.emplace_back(work, w);
        for (auto &t : pool)
            t.join();
    }

    // Every injection, the Ns of each case and failure spread out, and the groups taken in turn.
    std::vector<std::vector<planned>> groups;
    for (int ci : chosen)
        for (int fi = 0; fi < FAILURES; ++fi) {
            std::vector<planned> g;
            for (uint64_t n : spread(goods[ci].o.rec.calls[failures[fi].k]))
                if (all || per == 0 || g.size() < per)
                    g.push_back({ci, fi, n});
            if (!g.empty())
                groups.push_back(std::move(g));
        }
    std::vector<planned> order;
    for (std::size_t r = 0;; ++r) {
        std::size_t before = order.size();
        for (auto &g : groups)
            if (r < g.size())
                order.push_back(g[r]);
        if (order.size() == before)
            break;
    }

    auto start = std::chrono::steady_clock::now();
    auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(budget));
    std::vector<std::optional<verdict>> verdicts(order.size());
    {
        std::atomic<std::size_t> next{0};
        auto work = [&](unsigned w) {
            fs::path dir = root / ("run" + std::to_string(w));
            for (std::size_t i; (i = next++) < order.size();) {
                if (!all && std::chrono::steady_clock::now() > deadline)
                    break;
                const planned &p = order[i];
                const injcase &c = cases()[p.ci];
                verdict v{p, runcase(c, inputs[p.ci], dir, p.fi, p.n), {}};
                v.found = judge(c, goods[p.ci], p.fi, v.o);
                verdicts[i] = std::move(v);
            }
        };
        std::vector<std::thread> pool;
        for (unsigned w = 0; w < jobs; ++w)
            pool.emplace_back(work, w);
        for (auto &t : pool)
            t.join();
    }
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::remove_all(root);

    // The report: the bad injections (a few of each program, failure and check), then a line
    // per program, then the totals.
    struct tally {
        uint64_t runs = 0, bad = 0;
        uint64_t bykind[KINDS] = {};
    };
    std::map<std::string, tally> perprog;
    std::map<std::string, std::size_t> shown;
    uint64_t runs = 0, bad = 0;
    for (const auto &v : verdicts) {
        if (!v)
            continue;
        const injcase &c = cases()[v->p.ci];
        const failure &f = failures[v->p.fi];
        tally &t = perprog[c.prog];
        ++t.runs;
        ++t.bykind[f.k];
        ++runs;
        if (list) {
            std::string on = v->o.rec.path[0] ? std::string(" (") + basename(v->o.rec.path) + ")" : "";
            std::printf("%s %s, %s: %s %s of call %llu%s: %s\n", v->found.empty() ? "ok " : "BAD",
                        c.prog.c_str(), c.name.c_str(), kindnames[f.k], f.name, static_cast<unsigned long long>(v->p.n),
                        on.c_str(), describe(v->o).c_str());
        }
        if (v->found.empty())
            continue;
        ++t.bad;
        ++bad;
        for (const finding &fd : v->found) {
            std::string key = c.prog + " " + kindnames[f.k] + ":" + f.name + " " + fd.check;
            if (shown[key]++ >= show)
                continue;
            std::string on = v->o.rec.path[0] ? std::string(" (") + basename(v->o.rec.path) + ")" : "";
            std::printf("BAD %s, %s: %s %s of call %llu%s: %s: %s\n", c.prog.c_str(), c.name.c_str(), kindnames[f.k],
                        f.name, static_cast<unsigned long long>(v->p.n), on.c_str(), fd.check.c_str(),
                        fd.detail.c_str());
        }
    }
    for (const auto &[key, n] : shown)
        if (n > show)
            std::printf("BAD ... %s: %zu more\n", key.c_str(), n - show);
    for (const auto &[prog, t] : perprog) {
        std::printf("inject: %-9s %6llu injections (", prog.c_str(), static_cast<unsigned long long>(t.runs));
        for (int k = 0; k < KINDS; ++k)
            std::printf("%s%s %llu", k ? ", " : "", kindnames[k], static_cast<unsigned long long>(t.bykind[k]));
        std::printf("), %llu bad\n", static_cast<unsigned long long>(t.bad));
    }
    uint64_t planned = 0;
    for (int ci : chosen)
        for (int fi = 0; fi < FAILURES; ++fi)
            planned += goods[ci].o.rec.calls[failures[fi].k];
    if (runs < planned)
        std::printf("inject: %llu of the %llu injections run (at most %zu Ns of each case and failure, "
                    "and a time budget of %.0f seconds; --all runs every one)\n",
                    static_cast<unsigned long long>(runs), static_cast<unsigned long long>(planned), per, budget);
    if (broken)
        std::printf("inject: %d cases whose good runs are unfit for injecting\n", broken);
    std::printf("inject: %llu injections, %llu bad, %.1f seconds\n", static_cast<unsigned long long>(runs),
                static_cast<unsigned long long>(bad), took);
    return bad == 0 && broken == 0 ? 0 : 1;
}
