// What the injection shim and the injection run share: the kinds of call the shim counts and
// can make fail, the ways each can fail, and the record the shim keeps in a file that the run
// maps, so that the counts survive every way a program can end (_exit, a signal, a crash).
#ifndef KITBAG_INJECT_RECORD_H
#define KITBAG_INJECT_RECORD_H

#include <cerrno>
#include <cstdint>

namespace inject {

// The kinds of call, each counted from the program's start on (its static constructors, then
// main).
enum kind : int {
    READ,    // read, pread
    WRITE,   // write, pwrite
    OPEN,    // open, openat, creat, mkstemp and their 64-bit names
    CLOSE,   // close
    MALLOC,  // malloc, calloc, realloc and the aligned allocators
    NEW,     // every operator new
    MMAP,    // mmap
    KINDS
};

inline constexpr const char *kindnames[KINDS] = {"read", "write", "open", "close", "malloc", "new", "mmap"};

// The ways a call can be made to fail, by kind.
struct failure {
    kind k;
    const char *name;
    int err;           // the errno of the failure, 0 for a short transfer
    bool transparent;  // the program must not notice it: its whole run stays the same
};

// "short" moves half of what was asked (at least one byte), "one" a single byte; EINTR on a
// read or a write is to be retried. EINTR on close has closed the descriptor already (as on
// Linux), so it is no failure either. An open that EINTR interrupts may be tried again or
// reported. The rest are failures the program must report.
inline constexpr failure failures[] = {
    {READ, "eio", EIO, false},
    {READ, "one", 0, true},
    {READ, "short", 0, true},
    {READ, "eintr", EINTR, true},
    {WRITE, "enospc", ENOSPC, false},
    {WRITE, "eio", EIO, false},
    {WRITE, "short", 0, true},
    {WRITE, "eintr", EINTR, true},
    {OPEN, "eacces", EACCES, false},
    {OPEN, "emfile", EMFILE, false},
    {OPEN, "enfile", ENFILE, false},
    {OPEN, "eintr", EINTR, false},
    {CLOSE, "eio", EIO, false},
    {CLOSE, "eintr", EINTR, true},
    {MALLOC, "null", ENOMEM, false},
    {NEW, "fail", ENOMEM, false},
    {MMAP, "enomem", ENOMEM, false},
};
inline constexpr int FAILURES = sizeof failures / sizeof *failures;

// The record in the shared file. The plan comes from the environment (KITBAG_INJECT: the
// failure's index in failures and the number of the call, "3 12"); KITBAG_INJECT_RECORD names
// the file.
struct record {
    uint64_t calls[KINDS];  // calls of each kind from the program's start on
    int32_t mainreached;    // main was entered
    int32_t fired;          // the planned call was made, and failed as planned
    int32_t fd;             // its descriptor (read, write, close), else -1
    char path[480];         // the file it was about: the name opened, or the descriptor's file
};

}  // namespace inject

#endif
