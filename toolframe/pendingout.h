// An output file named before the run knows whether it may write it. It is opened for writing
// at once, and created when it does not exist, so that a name that can't be created fails at
// once; but an existing file is not emptied until the program takes it. Until then the program
// can ask whether it is one of its inputs, and a run that ends before taking it (through die)
// leaves every file as it was: a file that this opening created is removed again, an existing
// one is untouched.
//
// Only a regular file is compared and emptied: a terminal, a pipe or a device (/dev/stdout,
// /dev/fd/3) is written as it is, and reading and writing one is no loss.
#ifndef KITBAG_PENDINGOUT_H
#define KITBAG_PENDINGOUT_H

#include <memory>
#include <string>
#include <sys/types.h>

#include "textout.h"

class pendingout {
public:
    // Opens (or creates) the file for writing without emptying it; nullptr when that fails.
    static std::unique_ptr<pendingout> open(const char *name);
    // Withdraws the file when it was not taken.
    ~pendingout();
    pendingout(const pendingout &) = delete;
    pendingout &operator=(const pendingout &) = delete;

    // Whether the output is a regular file and the same file (device and inode), whatever its
    // name, as the one open on descriptor fd.
    bool isinput(int fd) const;

    // Empties a regular file and hands it over as a stream (errmsg as for textout); nullptr,
    // with the file as it was, when it cannot be emptied.
    std::unique_ptr<textout> take(const char *errmsg = nullptr);

    // Leaves the file as it was before the opening: removed when the opening created it (and
    // it is still that file by that name), untouched otherwise.
    void withdraw();

    // Withdraws every file not yet taken: the run is ending without writing them.
    static void withdrawall();

private:
    pendingout(int fd, const char *name, bool created);
    void unlist();

    int fd_;
    std::string name_;
    bool created_;
    bool regular_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    // The files not yet taken or withdrawn.
    static pendingout *first_;
    pendingout *prev_ = nullptr, *next_ = nullptr;
    bool listed_ = false;
};

#endif
