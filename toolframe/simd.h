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

// A scan whose work per byte is a few vector operations gains again from 64-byte vectors and
// the byte moves under a mask (compress) of AVX-512 (F, BW and VBMI2), where the processor and
// the system have it: compiled for it alone (KITBAG_AVX512) and chosen while the program runs,
// when hasavx512 says so, in place of the AVX2 form.
#define KITBAG_HAVE_AVX512 1
#define KITBAG_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi2,avx2,bmi,bmi2,popcnt")))

inline bool hasavx512()
{
    static const bool has = hasavx2() && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2");
    return has;
}
#endif

#endif
