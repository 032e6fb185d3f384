/* sample.h -- what sample.c takes from the C library */
#define EOF (-1)
int getchar(void);
int printf(const char *format, ...);
long count(void);
