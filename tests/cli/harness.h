// The black-box harness: runs a built program as a user would, in a fresh working directory,
// with the arguments, standard input, files and environment of a case, and compares the exact
// bytes of standard output and the error stream, the exit status and the files left behind.
//
// Every run starts a new session. A plain run has no controlling terminal at all (as under
// cron or CI), so a program that waits for a key at the console does not wait. A console run
// (class session with a terminal) gets a pseudo-terminal as its controlling terminal while its
// standard streams stay pipes: the test waits for a prompt on a stream, then types keys.
#ifndef KITBAG_HARNESS_H
#define KITBAG_HARNESS_H

#include <map>
#include <string>
#include <string_view>
#include <termios.h>
#include <vector>

namespace harness {

// A case, written with designated initialisers; a field left out keeps its default.
struct clicase {
    std::string name{};                             // the behaviour the case shows
    std::vector<std::string> args{};                // after the program name
    std::string shell{};                            // when set, the run is this bash line instead,
                                                    // with $0 the program, "$@" the arguments
                                                    // and every built program on PATH
    std::string in{};                               // standard input
    std::map<std::string, std::string> files{};     // written into the working directory first
    std::map<std::string, std::string> env{};       // added to a minimal environment
    std::string out{};                              // expected standard output
    std::string err{};                              // expected error stream
    int status = 0;                                 // expected exit status
    std::map<std::string, std::string> outfiles{};  // expected files afterwards
    std::string stdoutto{};                         // when set, standard output goes to this file
                                                    // (such as /dev/full; a relative name is in
                                                    // the working directory) instead of a pipe
};

// A case whose input is a named file instead of standard input: c.in is written into the file,
// whose name follows the case's arguments, and the arguments after it (such as the name of an
// output file) come last.
clicase onfile(const std::string &file, clicase c, const std::vector<std::string> &after = {});

struct result {
    std::string out, err;
    int status = -1;          // exit status, or 128 + signal number
    bool timedout = false;
    std::string dir;          // the working directory, for looking at files afterwards
    std::string readfile(const std::string &name) const;
};

// The full path of a built program.
std::string program(const std::string &name);
// The path of a shipped data file.
std::string sharefile(const std::string &name);

// How a console run starts, beyond its case.
struct consolestart {
    const struct termios *settings = nullptr;  // the terminal's settings before the program starts
    std::vector<int> ignored{};                // signals it inherits ignored, as under nohup
    // Run as a job of an interactive shell: in a process group of its own in the terminal's
    // foreground, under a session leader that waits for it, so that a stop signal stops it
    // (in a group without a parent in its session, the kernel discards it).
    bool job = false;
};

// A program started with its own session and working directory.
class session {
public:
    session(const std::string &prog, const clicase &c, bool console = false)
        : session(prog, c, console, consolestart{})
    {
    }
    // A console run started as given.
    session(const std::string &prog, const clicase &c, const consolestart &how) : session(prog, c, true, how) {}
    ~session();
    session(const session &) = delete;
    session &operator=(const session &) = delete;

    // Waits until stream 1 (standard output) or 2 (error stream) holds text; false on timeout
    // or when the program ends first without writing it.
    bool waitfor(int stream, std::string_view text, int ms = 10000);
    // Types keys at the console (console sessions only).
    void type(std::string_view keys);
    // What the program wrote so far.
    const std::string &out() const { return out_; }
    const std::string &err() const { return err_; }
    // The working directory of the run.
    const std::string &dir() const { return dir_; }
    // Waits for the end of the program (killing it after ms) and collects the result.
    result wait(int ms = 20000);

    // The terminal of a console session, seen from the test's side: its settings, which the
    // test may change as another program on the terminal would, and everything it showed so
    // far (what it echoed and what the program wrote to it; a mark written to the terminal is
    // read back first, so that nothing still on its way is missed).
    struct termios settings() const;
    void setsettings(const struct termios &t);
    std::string screen();
    // Closes the terminal's other end, as when the line drops: the terminal hangs up.
    void hangup();
    // Sends the program a signal; waits (up to ms) until a signal has stopped it.
    void sendsignal(int sig);
    bool stopped(int ms = 10000);
    int pid() const { return prog_; }

private:
    session(const std::string &prog, const clicase &c, bool console, const consolestart &how);
    bool pump(int ms);  // moves data for up to ms; false when the program has ended

    int pid_ = -1;
    int prog_ = -1;  // the program itself: pid_, or the job under it
    int in_ = -1, outfd_ = -1, errfd_ = -1, master_ = -1;
    int slave_ = -1;  // the test's own descriptor of the terminal, for its settings
    std::string input_;
    std::size_t inpos_ = 0;
    std::string out_, err_, dir_, screen_;
    int status_ = -1;
    bool exited_ = false;
};

// Runs a case without a console.
result run(const std::string &prog, const clicase &c, int ms = 20000);

// Runs a case and checks everything it expects, reporting the first differing byte.
void check(const std::string &prog, const clicase &c);

// Compares two byte strings; on a difference the message shows where, with context.
std::string differ(std::string_view what, std::string_view want, std::string_view got);

// Writes a file (creating directories) and reads one whole; a file that is not there reads
// as missing.
void writefile(const std::string &path, std::string_view data);
std::string readfile(const std::string &path);
extern const std::string missing;

// A new empty directory under TMPDIR (or /tmp), removed when the tests end.
std::string workdir();

// A word-and-line record as wordlines writes it and concord reads it: the word, then the line
// number right-aligned in ten columns after a blank.
std::string record(std::string_view word, long long line);

// A word-definition file: three comment lines, then the records ("code begin legal char").
std::string definitions(std::string_view records);
// The definitions in which the letters A to Z and a to z begin and continue words, and no
// other character belongs to one.
std::string letterdefinitions();

}  // namespace harness

#endif
