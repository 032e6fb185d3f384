// The ASCII character classes, the bottom of the frame: every part of the suite that asks
// whether a byte is white space, a digit or a letter, or folds its case, asks here. They take a
// byte as 0 to 255 (or -1, the end of an input, which is in no class) and never look at a
// locale: bytes 128 to 255 are in no class and are never folded.
#ifndef KITBAG_ASCII_H
#define KITBAG_ASCII_H

// White space as the C library takes it in the C locale: blank, tab, line feed, vertical tab,
// form feed, carriage return.
inline constexpr bool iswhite(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline constexpr bool isdigit10(int c) { return c >= '0' && c <= '9'; }
inline constexpr bool isupperletter(int c) { return c >= 'A' && c <= 'Z'; }
inline constexpr bool islowerletter(int c) { return c >= 'a' && c <= 'z'; }
inline constexpr bool isletter(int c) { return isupperletter(c) || islowerletter(c); }
inline constexpr bool ishexdigit(int c)
{
    return isdigit10(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The characters that print as themselves: blank to tilde.
inline constexpr bool isprintable(int c) { return c >= ' ' && c <= '~'; }

// Case folding of one byte: a letter of the other case becomes this one; anything else stays.
inline constexpr unsigned char upper(unsigned char c) { return islowerletter(c) ? c - 32 : c; }
inline constexpr unsigned char lower(unsigned char c) { return isupperletter(c) ? c + 32 : c; }

#endif
