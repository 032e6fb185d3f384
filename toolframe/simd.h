// Vector scans. Where the machine has SSE2 (every x86-64 does), each vector scan of the frame is
// compiled in both of its forms, the vector one and the plain loop beside it, which gives the
// same results; a unit test runs both and compares them. The programs use the vector form
// (KITBAG_SSE2), unless the build asks for the plain loops everywhere (KITBAG_NO_SIMD); on
// other machines only the plain loops exist.
#ifndef KITBAG_SIMD_H
#define KITBAG_SIMD_H

#if defined(__SSE2__)
#define KITBAG_HAVE_SSE2 1
#include <emmintrin.h>
#if !defined(KITBAG_NO_SIMD)
#define KITBAG_SSE2 1
#endif
#endif

// A scan that runs long between the places it finds, or that gains much from 32-byte vectors
// and byte shuffles, can take 32 bytes at a time where the processor has AVX2, which not every
// x86-64 has: such a form is compiled for AVX2 alone (KITBAG_HAVE_AVX2, KITBAG_AVX2), whatever
// the build's own target is, and chosen while the program runs, when hasavx2 says the processor
// has it, in place of the SSE2 form; the unit test runs it too where the processor allows. The
// same target lets a loop that works bit by bit on masks be compiled a second time for these
// processors, for the bit instructions every one of them has (counting the bits, finding and
// clearing the lowest set bit, shifting by a variable).
#if defined(KITBAG_HAVE_SSE2) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KITBAG_HAVE_AVX2 1
#include <immintrin.h>
#define KITBAG_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

inline bool hasavx2()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                            __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return has;
}
#endif

#endif
