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

#endif
