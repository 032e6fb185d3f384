/*
 * sample -- counts the lines of its input
 *
 *     usage:  sample <infile
 *     output: the number of lines, on standard output
 *
 *     library: the C standard library
 *     compiler: any C compiler
 */
#include "sample.h"

/*
 * count -- reads standard input to its end and returns the number of
 *          line ends in it
 */
long count(void)
{
    long lines = 0;     /* line ends seen so far */
    int c;

    while ((c = getchar()) != EOF)
        if (c == '\n')
            lines++;
    return lines;
}

int main(void)
{
    printf("%ld lines /* not a comment */\n", count());
    return 0;
}
