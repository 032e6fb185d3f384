// One keystroke from the console: the controlling terminal (/dev/tty), never standard input.
#ifndef KITBAG_CONSOLE_H
#define KITBAG_CONSOLE_H

#include <cstddef>
#include <string_view>

// Whether the run has a controlling terminal to take keystrokes from.
bool haveconsole();

// Waits for one keystroke and returns its first byte (Enter reads as 13). Returns -1 at once
// when there is no console, and when the console hangs up during the wait.
//
// Keys typed ahead form a queue: each ends one wait, whether it was typed before the wait or
// in a burst with others during an earlier one; a key that sends several bytes (a function
// key's escape sequence, a character of more than one byte) is one keystroke.
//
// For the wait the terminal is put into keystroke mode: no line editing and no echo, and the
// interrupt, quit and suspend keys are keys like any other. Only the settings the wait changed
// are put back afterwards, and only while the terminal still holds what the wait set: when
// another program (a pager on the other end of a pipe) has set the terminal meanwhile, its
// settings stay. A wait that finds the terminal already in keystroke mode, held by another
// program, changes no setting; the interrupt and quit signals are then ignored while it waits.
// A signal that ends the program during the wait finds the terminal put back first; a signal
// the program inherited ignored stays ignored. A stop signal puts the terminal back while the
// program is stopped, and keystroke mode is set again when it continues.
int consolekey();

// The length of the first key in bytes typed at the terminal, or 0 when the bytes so far can
// be only the beginning of it (an Escape on its own may be the start of a function key). An
// escape sequence ends with its final byte; a UTF-8 character is one key; an Escape followed
// by another key is that key with Alt held down.
std::size_t keylength(std::string_view bytes);

#endif
