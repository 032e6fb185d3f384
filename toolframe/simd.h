// Vector scans: where the machine has SSE2 (every x86-64 does), the programs that scan their
// input 16 or 64 bytes at a time use it; elsewhere, or in a build with KITBAG_NO_SIMD, they use
// their plain loops, which give the same results (that build tests them).
#ifndef KITBAG_SIMD_H
#define KITBAG_SIMD_H

#if defined(__SSE2__) && !defined(KITBAG_NO_SIMD)
#define KITBAG_SSE2 1
#include <emmintrin.h>
#endif

#endif
