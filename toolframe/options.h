// The command-line styles of the suite, each written once: the option-group loop, the first
// argument read by its second character, and the first argument compared whole.
#ifndef KITBAG_OPTIONS_H
#define KITBAG_OPTIONS_H

#include <span>

struct option {
    enum action { help, version, flag };
    char key;              // upper case
    action act;
    bool *set = nullptr;   // for flag: set to true
};

// The option-group loop: the leading arguments that begin with "-" are option groups, and every
// character after the "-" of a group is an option character, folded to upper case and looked
// up in the program's own table. An argument "-" alone is passed over.
//
// Handles the option groups from argv[1] on and returns the index of the first argument that
// is not one (argc when every argument is). help and version act as soon as they are reached.
// A character missing from the table goes to other when given (with its case as typed);
// otherwise it writes "<program>: invalid option" and the help screen.
int optiongroups(int argc, char **argv, std::span<const option> table, void (*other)(char) = nullptr);

// The first argument read by its second character alone: when it begins with "-", a "v" or "V"
// there writes the version line and a "?" the help screen, whatever follows ("-version" is a
// version request too); neither returns. Any other first argument ("-x", "-" alone), or none,
// returns, for the program to take as it takes its operands.
void optionbysecondchar(int argc, char **argv);

// The first argument compared whole: "-v" or "-V" writes the version line and "-?" the help
// screen; neither returns. Any other first argument ("-vx", "-h"), or none, returns.
void optionbywholearg(int argc, char **argv);

#endif
