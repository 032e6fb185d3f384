// Read into every source file of the coverage build (-include, see the coverage preset). The
// frame ends every program with _exit, which skips the exit handlers that write the coverage
// counts; here _exit writes them first.
#ifndef KITBAG_COVERAGE_FLUSH_H
#define KITBAG_COVERAGE_FLUSH_H

#include <unistd.h>

extern "C" void __gcov_dump(void);
// Defined by the injection shim when it is preloaded: the counts are about to be written, and
// what writing them takes (allocations, files) is no call of the program's to count or fail.
extern "C" void kitbag_coverage_flushing(void) __attribute__((weak));

[[noreturn]] inline void kitbag_coverage_exit(int status)
{
    if (kitbag_coverage_flushing)
        kitbag_coverage_flushing();
    __gcov_dump();
    ::_exit(status);
}

#define _exit(status) kitbag_coverage_exit(status)

#endif
