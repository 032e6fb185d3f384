// Fuzz target for the option-group loop (toolframe/options): the input, cut at NUL bytes, is
// a command line. The loop runs with a table like the programs' (help, version, two flags),
// once without and once with a handler for the characters the table lacks. The ways out of a
// program (help screen, version line, die) are stand-ins here that jump back to the target,
// so that one process can run many command lines. Checked: the index returned is the first
// argument that is not an option group; a flag is set only when its letter (in either case)
// stands in a group before the end; the handler sees exactly the other characters.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolframe.h"

namespace {

std::jmp_buf back;
int ended;  // 1 help, 2 version, 3 die

const char *const helplines[] = {"fuzz help"};
const tool self{"optfuzz", "1/1/89", helplines};

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "options_fuzz: %s\n", what);
    std::abort();
}

std::string others;
void other(char c) { others.push_back(c); }

}  // namespace

// The frame's ways out, as stand-ins.
const tool &thistool() { return self; }
void helpscreen() { ended = 1; std::longjmp(back, 1); }
void version() { ended = 2; std::longjmp(back, 1); }
void die(std::string_view) { ended = 3; std::longjmp(back, 1); }
void dienamed(std::string_view) { ended = 3; std::longjmp(back, 1); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> args{"optfuzz"};
    std::string cur;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(static_cast<char>(data[i]));
        }
    }
    if (!cur.empty())
        args.push_back(cur);
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());

    for (int withother = 0; withother < 2; ++withother) {
        static bool p, f;
        p = f = false;
        others.clear();
        const option table[] = {
            {'?', option::help}, {'V', option::version}, {'P', option::flag, &p}, {'F', option::flag, &f}};
        ended = 0;
        volatile int result = -1;
        if (setjmp(back) == 0)
            result = optiongroups(argc, argv.data(), table, withother ? other : nullptr);
        // The model: walk the groups as the loop should.
        bool wp = false, wf = false;
        std::string wo;
        int wend = 0, wi = 1;
        for (; wi < argc && argv[wi][0] == '-' && !wend; ++wi) {
            for (const char *c = argv[wi] + 1; *c && !wend; ++c) {
                char u = static_cast<char>(upper(static_cast<unsigned char>(*c)));
                if (u == '?')
                    wend = 1;
                else if (u == 'V')
                    wend = 2;
                else if (u == 'P')
                    wp = true;
                else if (u == 'F')
                    wf = true;
                else if (withother)
                    wo.push_back(*c);
                else
                    wend = 1;  // invalid option: the message, then the help screen
            }
        }
        if (ended != wend)
            fail("the run ended differently from the model");
        if (!wend && result != wi)
            fail("wrong index of the first operand");
        if (p != wp || f != wf)
            fail("flags differ from the model");
        if (withother && others != wo)
            fail("the handler saw other characters than the model");
        if (!wend && result < argc && argv[result][0] == '-')
            fail("the first operand begins with -");
    }
    tout.flush();
    return 0;
}
