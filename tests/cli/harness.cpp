/*
 * Starts a program in a session of its own, with pipes on its streams and optionally a
 * pseudo-terminal, then gathers what it writes and how it ends. The session constructor prepares
 * directory, environment and descriptors before the fork. From then on pump does the work:
 * waitfor, wait and stopped call it in short slices, and it feeds input, fills the buffers and
 * reaps the child once both output streams have ended. pid_ is the child to reap and prog_ the
 * process to signal; they differ in a job run. run and check wrap this for cases without
 * interaction.
 */
#include "harness.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char **environ;

namespace harness {

namespace {

namespace fs = std::filesystem;

// Working directories are removed when the test program ends, so that a failing case can
// still be looked at while the tests run.
std::vector<std::string> &workdirs()
{
    // Constructed before the atexit call below, so it is destroyed after the handler has run:
    // exit-time actions happen in reverse order, and the handler still finds a live list.
    static std::vector<std::string> dirs;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] {
            // With an error code instead of an exception, a directory that cannot be removed does
            // not stop the loop at exit.
            std::error_code ec;
            for (const std::string &d : workdirs())
                fs::remove_all(d, ec);
        });
    }
    return dirs;
}

void nonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Milliseconds of the steady clock, so a change of the system's time cannot shorten or stretch a
// deadline.
long long now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Shows a byte string readably: printable ASCII as it is, everything else escaped.
std::string show(std::string_view s)
{
    std::string r;
    for (unsigned char c : s) {
        if (c == '\n')
            r += "\\n";
        else if (c == '\t')
            r += "\\t";
        else if (c == '\\')
            r += "\\\\";
        else if (c >= 32 && c < 127)
            r += static_cast<char>(c);
        else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            r += b;
        }
    }
    return r;
}

}  // namespace

std::string workdir()
{
    // An empty TMPDIR counts as unset. mkdtemp replaces the X's inside templ itself, so afterwards
    // templ holds the name of the directory made.
    const char *tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kitbag-test-XXXXXX";
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    workdirs().push_back(templ);
    return templ;
}

std::string program(const std::string &name) { return std::string(KITBAG_BIN) + "/" + name; }
std::string sharefile(const std::string &name) { return std::string(KITBAG_SHARE) + "/" + name; }

void writefile(const std::string &path, std::string_view data)
{
    fs::path p(path);
    // A bare file name has an empty parent path, for which there is no directory to create.
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

const std::string missing = "<no such file>";

std::string readfile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return missing;
    // An empty file inserts no characters and sets the stream's fail bit, but str() still gives
    // the empty string, distinct from the text for a file that cannot be opened.
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

clicase onfile(const std::string &file, clicase c, const std::vector<std::string> &after)
{
    // The input becomes the file's content; clearing c.in then gives a defined empty value after
    // the move, and with it the program's standard input is at its end from the start. With
    // arguments -p, file src and after {out}, the command line is -p src out.
    c.files[file] = std::move(c.in);
    c.in.clear();
    c.args.push_back(file);
    c.args.insert(c.args.end(), after.begin(), after.end());
    return c;
}

std::string record(std::string_view word, long long line)
{
    char number[32];
    std::snprintf(number, sizeof number, " %10lld\n", line);
    return std::string(word) + number;
}

std::string definitions(std::string_view records)
{
    return "code begin legal char\n--\n--\n" + std::string(records);
}

std::string letterdefinitions()
{
    // Between Z and a lie six other characters, which the condition skips. A yields the record "65
    // 1 1 A", and 52 records result.
    std::string records;
    for (int c = 'A'; c <= 'z'; ++c)
        if (c <= 'Z' || c >= 'a')
            records += std::to_string(c) + " 1 1 " + static_cast<char>(c) + "\n";
    return definitions(records);
}

std::string result::readfile(const std::string &name) const { return harness::readfile(dir + "/" + name); }

std::string differ(std::string_view what, std::string_view want, std::string_view got)
{
    // The empty string means equal; check relies on this by comparing the result with "".
    if (want == got)
        return "";
    // When one string is a prefix of the other, i stops at the shorter length. It never passes
    // either size, so neither does from, and substr cannot throw. A difference at byte 55 shows up
    // to 100 bytes from byte 15.
    std::size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i])
        ++i;
    std::size_t from = i > 40 ? i - 40 : 0;
    std::ostringstream m;
    m << what << " differs at byte " << i << " (expected " << want.size() << " bytes, got " << got.size()
      << ")\n  expected: ..." << show(want.substr(from, 100)) << "\n  got:      ..."
      << show(got.substr(from, 100)) << "\n";
    return m.str();
}

session::session(const std::string &prog, const clicase &c, bool console, const consolestart &how) : input_(c.in)
{
    dir_ = workdir();
    for (const auto &[name, data] : c.files)
        writefile(dir_ + "/" + name, data);

    std::string slave, stdoutto = c.stdoutto;
    if (console) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        // ptsname returns storage that a later call may overwrite, so the name is copied.
        slave = ptsname(master_);
        nonblock(master_);
        // Held open by the test, the terminal keeps its settings after the program ends.
        slave_ = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0 || (how.settings && tcsetattr(slave_, TCSANOW, how.settings) != 0))
            throw std::runtime_error("pseudo-terminal settings");
    }

    // A program that ends without reading all its input must not take the test with it: the
    // rest of the input is dropped (EPIPE) instead of a signal ending this process.
    signal(SIGPIPE, SIG_IGN);

    // Close-on-exec keeps the test's pipe ends out of the program. If it inherited the write end
    // of its own input, it would never see the end of that input. The copies dup2 makes on 0, 1
    // and 2 do not carry the flag.
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe");

    // A minimal environment, then the sanitizers' settings, then the case's own, which may
    // replace any of them. A shell line finds the built programs first on PATH.
    std::map<std::string, std::string> vars = {
        {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"LC_ALL", "C"}, {"HOME", dir_}};
    if (!c.shell.empty())
        vars["PATH"] = std::string(KITBAG_BIN) + ":" + vars["PATH"];
    for (char **e = environ; *e; ++e)
        if (!std::strncmp(*e, "ASAN_", 5) || !std::strncmp(*e, "UBSAN_", 6) || !std::strncmp(*e, "LSAN_", 5)) {
            std::string_view v(*e);
            std::size_t eq = v.find('=');
            vars[std::string(v.substr(0, eq))] = eq == v.npos ? "" : std::string(v.substr(eq + 1));
        }
    for (const auto &[k, v] : c.env)
        vars[k] = v;
    // envp and argv will point into the strings of env and args, so both vectors must be complete
    // before the pointers are taken and stay unchanged until execve.
    std::vector<std::string> env;
    for (const auto &[k, v] : vars)
        env.push_back(k + "=" + v);
    // A name without a slash is one of the built programs. A relative path with a slash is
    // resolved in the run's directory, because chdir comes before execve.
    std::string target = prog.find('/') == std::string::npos ? harness::program(prog) : prog;
    std::vector<std::string> args = {target};
    std::string path = target;
    if (!c.shell.empty()) {
        path = "/bin/bash";
        // bash takes the word after the command line as $0 and those after it as $1 and on, which
        // is how the line reaches the program and its arguments.
        args = {path, "-c", c.shell, target};
    }
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char *> argv, envp;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int report[2];  // the job's process number, from its session leader
    if (how.job && pipe2(report, O_CLOEXEC))
        throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork");
    if (pid_ == 0) {
        // A new session starts without a controlling terminal, and its leader is the one process
        // that may acquire one with TIOCSCTTY, so this must come first.
        setsid();
        int t = -1;
        if (console) {
            t = open(slave.c_str(), O_RDWR);
            // The child leaves through _exit, here and below: exit would run the inherited atexit
            // handler and delete the test's working directories. Status 126 means the setup
            // failed, 127 that execve did.
            if (t < 0 || ioctl(t, TIOCSCTTY, 0) != 0)
                _exit(126);
            // The descriptor stays open in the program, as a shell's terminal does: with no
            // descriptor of the terminal open, the master side reads as hung up, the session
            // closes it, and the program gets SIGHUP between two opens of /dev/tty.
        }
        if (chdir(dir_.c_str()) != 0)
            _exit(126);
        if (how.job) {
            // The session leader plays the shell: it ignores the terminal's signals, starts
            // the program in a process group of its own that takes the terminal's foreground,
            // and ends with its status.
            const int shellsignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};
            for (int sig : shellsignals)
                signal(sig, SIG_IGN);
            pid_t job = fork();
            if (job < 0)
                _exit(126);
            if (job > 0) {
                // Leader and job both set the process group, so it exists whichever of them runs
                // first.
                setpgid(job, job);
                if (write(report[1], &job, sizeof job) != sizeof job)
                    _exit(126);
                for (int fd : {0, 1, 2, master_, slave_})
                    close(fd);
                int st;
                // Without WUNTRACED a stop of the job does not end this wait; the leader stays
                // until the job has really ended.
                while (waitpid(job, &st, 0) < 0)
                    if (errno != EINTR)
                        _exit(126);
                _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
            }
            setpgid(0, 0);
            // A background process that takes the foreground gets SIGTTOU, which would stop it.
            // The signal is still ignored here, and the defaults come back afterwards.
            if (tcsetpgrp(t, getpid()) != 0)
                _exit(126);
            for (int sig : shellsignals)
                signal(sig, SIG_DFL);
        }
        dup2(in[0], 0);
        dup2(out[1], 1);
        if (!stdoutto.empty()) {
            // Opened after chdir, so a relative name lands in the working directory.
            int o = open(stdoutto.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (o < 0)
                _exit(126);
            dup2(o, 1);
            close(o);
        }
        dup2(err[1], 2);
        // Every signal at its default and none blocked, whatever the test itself inherited
        // (a test run in the background ignores INT and QUIT), but those the case ignores.
        for (int sig = 1; sig < NSIG; ++sig)
            if (sig != SIGKILL && sig != SIGSTOP)
                signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : how.ignored)
            signal(sig, SIG_IGN);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // Signals and the look into /proc go to prog_. waitpid stays with pid_, since a job is the
    // leader's child and not the test's.
    prog_ = pid_;
    if (how.job) {
        close(report[1]);
        pid_t job = -1;
        // The test's copy of the write end is closed by now, so a leader that ends before
        // reporting gives an end of file here instead of a read that blocks forever.
        if (read(report[0], &job, sizeof job) != sizeof job)
            job = -1;
        close(report[0]);
        if (job < 0)
            throw std::runtime_error("the job did not start");
        prog_ = job;
    }
    // While the test held these ends open itself, the output pipes would never come to their end
    // and pump would not reap the child.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    outfd_ = out[0];
    errfd_ = err[0];
    nonblock(in_);
    nonblock(outfd_);
    nonblock(errfd_);
    if (input_.empty()) {
        close(in_);
        in_ = -1;
    }
}

session::~session()
{
    // Once exited_ is set the child has been reaped and its number may belong to another process,
    // so nothing is killed then.
    if (!exited_ && pid_ > 0) {
        if (prog_ != pid_)
            kill(prog_, SIGKILL);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, outfd_, errfd_, master_, slave_})
        if (fd >= 0)
            close(fd);
}

bool session::pump(int ms)
{
    if (exited_)
        return false;
    struct pollfd p[4];
    int n = 0;
    if (in_ >= 0)
        p[n++] = {in_, POLLOUT, 0};
    if (outfd_ >= 0)
        p[n++] = {outfd_, POLLIN, 0};
    if (errfd_ >= 0)
        p[n++] = {errfd_, POLLIN, 0};
    if (master_ >= 0)
        p[n++] = {master_, POLLIN, 0};
    if (outfd_ < 0 && errfd_ < 0) {
        // Both streams are closed: the program has ended, or has closed them itself.
        int st;
        // Asked once both pipes are drained, so out_ and err_ are complete when exited_ becomes
        // true.
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            exited_ = true;
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return false;
        }
        if (n == 0) {
            // With no descriptor to poll, a short sleep keeps callers from spinning: ms 50 sleeps
            // 10 ms, ms 3 sleeps 3 ms, and ms 0 sleeps 1 ms.
            usleep(static_cast<useconds_t>(ms > 10 ? 10000 : (ms > 0 ? ms : 1) * 1000));
            return true;
        }
    }
    // A timeout or an interrupted poll is not the end of the program; true means that the caller
    // may go on.
    if (poll(p, static_cast<nfds_t>(n), ms) <= 0)
        return true;
    char buf[65536];
    for (int i = 0; i < n; ++i) {
        // A hang-up or error without data also sets revents; the read or write below then meets
        // the condition and closes the descriptor.
        if (!p[i].revents)
            continue;
        int fd = p[i].fd;
        if (fd == in_) {
            ssize_t w = write(in_, input_.data() + inpos_, input_.size() - inpos_);
            if (w > 0)
                inpos_ += static_cast<std::size_t>(w);
            if (w < 0 && errno != EAGAIN) {
                close(in_);  // the program stopped reading: the rest of the input is dropped
                in_ = -1;
            } else if (inpos_ == input_.size()) {
                // Closing after the last byte is what tells the program that its input has ended.
                close(in_);
                in_ = -1;
            }
            continue;
        }
        ssize_t r = read(fd, buf, sizeof buf);
        if (r > 0) {
            if (fd == outfd_)
                out_.append(buf, static_cast<std::size_t>(r));
            else if (fd == errfd_)
                err_.append(buf, static_cast<std::size_t>(r));
            else
                screen_.append(buf, static_cast<std::size_t>(r));
        } else if (r == 0 || errno != EAGAIN) {
            close(fd);
            if (fd == outfd_)
                outfd_ = -1;
            else if (fd == errfd_)
                errfd_ = -1;
            else
                master_ = -1;
        }
    }
    return true;
}

bool session::waitfor(int stream, std::string_view text, int ms)
{
    long long end = now() + ms;
    for (;;) {
        // The whole stream so far is searched, so text that came before the call counts too:
        // waiting twice for the same prompt returns at once the second time.
        const std::string &s = stream == 2 ? err_ : out_;
        if (s.find(text) != std::string::npos)
            return true;
        long long left = end - now();
        if (left <= 0 || !pump(static_cast<int>(left > 50 ? 50 : left)))
            return (stream == 2 ? err_ : out_).find(text) != std::string::npos;
    }
}

void session::type(std::string_view keys)
{
    if (master_ >= 0 && write(master_, keys.data(), keys.size()) < 0)
        ADD_FAILURE() << "typing at the console failed";
}

result session::wait(int ms)
{
    // The time runs from this call, not from the start of the program. Slices of at most 50 ms
    // keep the deadline checked while data moves.
    long long end = now() + ms;
    bool timedout = false;
    while (!exited_) {
        long long left = end - now();
        if (left <= 0) {
            timedout = true;
            if (prog_ != pid_)
                kill(prog_, SIGKILL);
            kill(pid_, SIGKILL);
            int st;
            waitpid(pid_, &st, 0);
            exited_ = true;
            // A killed run reports 137, which is 128 + 9, along with timedout and the output
            // gathered until then.
            status_ = 128 + SIGKILL;
            break;
        }
        pump(static_cast<int>(left > 50 ? 50 : left));
    }
    result r;
    r.out = out_;
    r.err = err_;
    r.status = status_;
    r.timedout = timedout;
    r.dir = dir_;
    return r;
}

struct termios session::settings() const
{
    struct termios t {};
    if (slave_ < 0 || tcgetattr(slave_, &t) != 0)
        ADD_FAILURE() << "the terminal's settings cannot be read";
    return t;
}

void session::setsettings(const struct termios &t)
{
    if (slave_ < 0 || tcsetattr(slave_, TCSANOW, &t) != 0)
        ADD_FAILURE() << "the terminal's settings cannot be set";
}

std::string session::screen()
{
    static const std::string mark = "[end of screen]";
    // The mark queues behind what was written to the terminal before it, so its arrival at the
    // master shows that the earlier output has arrived too.
    if (slave_ >= 0 && master_ >= 0 && write(slave_, mark.data(), mark.size()) == static_cast<ssize_t>(mark.size())) {
        long long end = now() + 10000;
        char buf[4096];
        std::size_t at;
        while ((at = screen_.find(mark)) == std::string::npos && now() < end) {
            struct pollfd p = {master_, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                // Read here directly because pump does nothing once the program has ended, while
                // the screen can still be asked for.
                ssize_t r = read(master_, buf, sizeof buf);
                if (r > 0)
                    screen_.append(buf, static_cast<std::size_t>(r));
            }
        }
        if (at == std::string::npos)
            ADD_FAILURE() << "the mark written to the terminal never came back";
        else
            screen_.erase(at, mark.size());
    }
    return screen_;
}

void session::hangup()
{
    if (master_ >= 0)
        close(master_);
    master_ = -1;
}

void session::sendsignal(int sig)
{
    if (!exited_ && kill(prog_, sig) != 0)
        ADD_FAILURE() << "the program cannot be sent signal " << sig;
}

bool session::stopped(int ms)
{
    long long end = now() + ms;
    while (now() < end) {
        // The state is the first field after the command name in parentheses.
        std::string stat = harness::readfile("/proc/" + std::to_string(prog_) + "/stat");
        // The command name may itself hold a parenthesis, so the last one counts. In "12 (a) b) T
        // 1" the state T stands two places after it. For a process that is gone, readfile's text
        // has no parenthesis.
        std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T')
            return true;
        // Pumping keeps the pipes moving, so a program blocked on a full pipe can go on to the
        // point where it stops.
        if (!pump(10))
            return false;
    }
    return false;
}

result run(const std::string &prog, const clicase &c, int ms)
{
    session s(prog, c);
    return s.wait(ms);
}

void check(const std::string &prog, const clicase &c)
{
    SCOPED_TRACE(prog + ": " + c.name);
    // The checks below are non-fatal, so one run reports each difference it has.
    result r = run(prog, c);
    EXPECT_FALSE(r.timedout) << "the program did not end";
    EXPECT_EQ(differ("standard output", c.out, r.out), "");
    EXPECT_EQ(differ("error stream", c.err, r.err), "");
    EXPECT_EQ(r.status, c.status);
    // Files not listed are not looked at. A case can expect a file to be absent by giving
    // harness::missing as its content.
    for (const auto &[name, want] : c.outfiles)
        EXPECT_EQ(differ("file " + name, want, r.readfile(name)), "");
}

}  // namespace harness
