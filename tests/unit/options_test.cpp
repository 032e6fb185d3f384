// The command-line styles: the option-group loop and the two readings of the first argument.
// Each case runs in a child process, as a program would: it starts the frame under a test
// identity, reads its command line, and then writes what it found; the help screen, the version
// line and "invalid option" end the child as they end a program. The case compares the exact
// bytes of the child's standard output and its exit status.
#include "options.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "toolframe.h"

namespace {

const char *const helplines[] = {"opt -- the help screen"};
const tool self{"opt", "1/2/89", helplines};

const std::string HELP = "opt -- the help screen\n";
const std::string VERSION = "opt last change 1/2/89\n";
const std::string INVALID = "opt: invalid option\n" + HELP;

enum class style { groups, groupswithother, secondchar, wholearg };

// What the child found, when its command line did not end it: the index of the first operand,
// the flags set and the characters handed to the program's own handler.
std::string others;
void other(char c) { others.push_back(c); }

[[noreturn]] void child(style how, std::vector<std::string> args)
{
    toolstart(self);
    args.insert(args.begin(), "opt");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    bool p = false, f = false;
    const option table[] = {
        {'?', option::help},
        {'F', option::flag, &f},
        {'P', option::flag, &p},
        {'V', option::version},
    };
    switch (how) {
    case style::groups:
    case style::groupswithother: {
        int first = optiongroups(argc, argv.data(), table, how == style::groups ? nullptr : other);
        tout.print("first %d%s%s%s%s\n", first, p ? " P" : "", f ? " F" : "", others.empty() ? "" : " other ",
                   others.c_str());
        break;
    }
    case style::secondchar:
        optionbysecondchar(argc, argv.data());
        tout.write("returned\n");
        break;
    case style::wholearg:
        optionbywholearg(argc, argv.data());
        tout.write("returned\n");
        break;
    }
    finish();
}

struct outcome {
    std::string out;
    int status = -1;
};

outcome run(style how, const std::vector<std::string> &args)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        child(how, args);
    }
    close(fds[1]);
    outcome o;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        o.out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return o;
}

struct optioncase {
    style how;
    std::vector<std::string> args;
    std::string out;  // every way listed ends with status 0
};

std::string describe(const optioncase &c)
{
    std::string s;
    for (const std::string &a : c.args)
        s += " '" + a + "'";
    return s.empty() ? " (no arguments)" : s;
}

void check(const optioncase &c)
{
    outcome o = run(c.how, c.args);
    EXPECT_EQ(o.out, c.out) << describe(c);
    EXPECT_EQ(o.status, 0) << describe(c);
}

TEST(Options, OptionGroups)
{
    const optioncase cases[] = {
        {style::groups, {}, "first 1\n"},
        {style::groups, {"file", "-p"}, "first 1\n"},           // the first operand ends the groups
        {style::groups, {"-p", "file"}, "first 2 P\n"},
        {style::groups, {"-pF", "-", "-f", "x"}, "first 4 P F\n"},  // "-" alone is passed over
        {style::groups, {"-P"}, "first 2 P\n"},                  // every argument a group
        {style::groups, {"-"}, "first 2\n"},
        {style::groups, {"-v"}, VERSION},
        {style::groups, {"-Vx"}, VERSION},                       // it acts where it is reached
        {style::groups, {"-p", "-?v"}, HELP},
        {style::groups, {"-pv?"}, VERSION},
        {style::groups, {"-x"}, INVALID},
        {style::groups, {"-px", "-v"}, INVALID},                 // x is reached before v
        {style::groups, {"--"}, INVALID},                        // a second "-" is a character too
        {style::groupswithother, {"-x"}, "first 2 other x\n"},
        {style::groupswithother, {"-pXq", "-F", "rest"}, "first 3 P F other Xq\n"},  // case as typed
        {style::groupswithother, {"-x", "-?"}, HELP},
        {style::groupswithother, {"--"}, "first 2 other -\n"},
    };
    for (const optioncase &c : cases)
        check(c);
}

// The first argument alone, read by its second character or compared whole.
TEST(Options, FirstArgumentRequests)
{
    const optioncase cases[] = {
        {style::secondchar, {}, "returned\n"},
        {style::secondchar, {"-v"}, VERSION},
        {style::secondchar, {"-Version", "x"}, VERSION},
        {style::secondchar, {"-?x"}, HELP},
        {style::secondchar, {"-x"}, "returned\n"},
        {style::secondchar, {"-"}, "returned\n"},
        {style::secondchar, {"v"}, "returned\n"},
        {style::secondchar, {"-x", "-v"}, "returned\n"},  // only the first argument counts
        {style::wholearg, {}, "returned\n"},
        {style::wholearg, {"-v"}, VERSION},
        {style::wholearg, {"-V", "x"}, VERSION},
        {style::wholearg, {"-?"}, HELP},
        {style::wholearg, {"-vx"}, "returned\n"},
        {style::wholearg, {"-?x"}, "returned\n"},
        {style::wholearg, {"x", "-v"}, "returned\n"},
    };
    for (const optioncase &c : cases)
        check(c);
}

}  // namespace
