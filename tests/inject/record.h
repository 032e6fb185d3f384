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
    bool lasting;      // every later call of the kind fails too, as when the condition stays
};

// "short" moves half of what was asked (at least one byte), "one" a single byte; EINTR on a
// read or a write is to be retried. EINTR on close has closed the descriptor already (as on
// Linux), so it is no failure either. An open that EINTR interrupts may be tried again or
// reported. The rest are failures the program must report. The lasting ones ("...-on") are
// conditions that stay once they come: no descriptor left, a full disk, no memory left.
inline constexpr failure failures[] = {
    {READ, "eio", EIO, false, false},
    {READ, "one", 0, true, false},
    {READ, "short", 0, true, false},
    {READ, "eintr", EINTR, true, false},
    {WRITE, "enospc", ENOSPC, false, false},
    {WRITE, "enospc-on", ENOSPC, false, true},
    {WRITE, "eio", EIO, false, false},
    {WRITE, "short", 0, true, false},
    {WRITE, "eintr", EINTR, true, false},
    {OPEN, "eacces", EACCES, false, false},
    {OPEN, "emfile", EMFILE, false, false},
    {OPEN, "emfile-on", EMFILE, false, true},
    {OPEN, "enfile", ENFILE, false, false},
    {OPEN, "eintr", EINTR, false, false},
    {CLOSE, "eio", EIO, false, false},
    {CLOSE, "eintr", EINTR, true, false},
    {MALLOC, "null", ENOMEM, false, false},
    {MALLOC, "null-on", ENOMEM, false, true},
    {NEW, "fail", ENOMEM, false, false},
    {NEW, "fail-on", ENOMEM, false, true},
    {MMAP, "enomem", ENOMEM, false, false},
};
inline constexpr int FAILURES = sizeof failures / sizeof *failures;

// The record in the shared file. The plan comes from the environment (KITBAG_INJECT: the
// failure's index in failures and the number of the call, "3 12"); KITBAG_INJECT_RECORD names
// the file.
struct record {
    uint64_t calls[KINDS];  // calls of each kind from the program's start on
    int32_t mainreached;    // main was entered
    int32_t fired;          // the planned call was made, and failed as planned
    uint64_t failed;        // the calls that failed (more than one for a lasting failure)
    int32_t fd;             // the first failed call's descriptor (read, write, close), else -1
    char path[480];         // the file it was about: the name opened, or the descriptor's file
};

}  // namespace inject

#endif
