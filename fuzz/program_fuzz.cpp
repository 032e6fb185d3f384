// Harness for fuzzing a whole program under AFL++: the program's source is compiled with its
// main renamed to kitbag_main and linked with this main, which takes the test case (a file
// named by the first argument) and hands it to the program the way the target says: as the
// program's standard input, as a file named on its command line or in its dialogue, as its
// personal-word file. AFL++ starts a fresh process for every test case (fork server), so each
// run begins with the program's tables as a real run does. Output goes to /dev/null.
//
// The target is chosen at compile time with -DTARGET=<number> (see fuzz/build).
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

int kitbag_main(int argc, char **argv);

namespace {

std::string readall(const char *name)
{
    std::string s;
    int fd = open(name, O_RDONLY);
    if (fd < 0)
        return s;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return s;
}

// Standard input becomes an in-memory file holding text.
void stdinfrom(const std::string &text)
{
    int fd = memfd_create("stdin", 0);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::abort();
    lseek(fd, 0, SEEK_SET);
    dup2(fd, 0);
    close(fd);
}

const std::string share = KITBAG_SHARE;

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    std::string cs = argv[1];
    std::string data = readall(argv[1]);
    std::vector<std::string> args;
    std::string in;
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    // The program's own messages stay on the error stream, where the sanitizers write too.

#if TARGET == 1  // wordlines: the word-definition file
    args = {"wordlines"};
    in = share + "/sample.txt\n/dev/null\nn\nn\n" + cs + "\n";
#elif TARGET == 2  // wordlines: the ignore file
    args = {"wordlines"};
    in = share + "/sample.txt\n/dev/null\ny\n" + cs + "\n" + share + "/words.def\n";
#elif TARGET == 3  // wordlines: the document
    args = {"wordlines"};
    in = cs + "\n/dev/null\nn\nn\n" + share + "/words.def\n";
#elif TARGET == 4  // wordlines: the dialogue itself
    // The answers name files: they are confined to a scratch directory with fresh copies of
    // the document, the ignore file and the definitions (a case with a "/" is passed over),
    // so that no answer can create or empty a file anywhere else.
    if (data.find('/') != std::string::npos)
        return 0;
    if (chdir(FUZZ_DIALOGDIR) != 0)
        return 2;
    // Copies, never links: an answer may name one of them as the output file and empty it.
    for (auto [from, to] : {std::pair{"/sample.txt", "doc"}, {"/ignore.txt", "ign"}, {"/words.def", "defs"}}) {
        std::string text = readall((share + from).c_str());
        unlink(to);
        int fd = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return 2;
        close(fd);
    }
    args = {"wordlines"};
    in = data;
#elif TARGET == 5  // concord: the records, by line
    args = {"concord", cs, "/dev/null"};
#elif TARGET == 6  // concord: the records, by page of 3 lines
    args = {"concord", "-p", "3", cs, "/dev/null"};
#elif TARGET == 7  // barecode: standard input
    args = {"barecode"};
    in = data;
#elif TARGET == 8  // splice: the file named, in a directory with two files to include
    args = {"splice", cs};
    if (chdir(FUZZ_SPLICEDIR) != 0)
        return 2;
#elif TARGET == 9  // starbar: the dialogue
    args = {"starbar", "/dev/null"};
    in = data;
#elif TARGET == 10  // colcut: the first line holds the arguments, the rest is the input
    {
        std::size_t nl = data.find('\n');
        std::string line = data.substr(0, nl);
        in = nl == std::string::npos ? "" : data.substr(nl + 1);
        args = {"colcut"};
        std::string w;
        for (char c : line + " ") {
            if (c == ' ') {
                if (!w.empty())
                    args.push_back(w);
                w.clear();
            } else if (c) {
                w.push_back(c);
            }
        }
    }
#elif TARGET == 11  // lexease: the personal-word file
    setenv("PERSFILE", cs.c_str(), 1);
    args = {"lexease", share + "/sample.txt"};
#elif TARGET == 12  // lexease: the document
    setenv("PERSFILE", (share + "/personal.txt").c_str(), 1);
    args = {"lexease", cs};
#elif TARGET == 13
    args = {"wordtally", cs};
#elif TARGET == 14
    args = {"wordtree"};
    in = data;
#elif TARGET == 15
    args = {"widest"};
    in = data;
#elif TARGET == 16
    args = {"lineorder"};
    in = data;
#elif TARGET == 17  // headnote: user's page or, when the case begins with an odd byte, -p
    if (!data.empty() && (data[0] & 1))
        args = {"headnote", "-p", cs};
    else
        args = {"headnote", cs};
#elif TARGET == 18
    args = {"glance", "-f", cs};
#else
#error "TARGET names no fuzz target"
#endif
    stdinfrom(in);
    std::vector<char *> av;
    for (auto &a : args)
        av.push_back(a.data());
    av.push_back(nullptr);
    return kitbag_main(static_cast<int>(args.size()), av.data());
}
