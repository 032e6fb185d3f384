// One keystroke from the console: the controlling terminal (/dev/tty), never standard input.
#ifndef KITBAG_CONSOLE_H
#define KITBAG_CONSOLE_H

// Whether the run has a controlling terminal to take keystrokes from.
bool haveconsole();

// Waits for one keystroke and returns its first byte (Enter reads as 13); a key that sends
// several bytes, such as a function key, is one keystroke. The key is not echoed, no line end
// is awaited, a key typed ahead ends the wait at once, and the interrupt key is an ordinary
// key meanwhile. The terminal's own settings are restored afterwards, also when a signal ends
// the program during the wait. Returns -1 at once when there is no console.
int consolekey();

#endif
