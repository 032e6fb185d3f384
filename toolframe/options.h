// The option-group loop: the leading arguments that begin with "-" are option groups, and every
// character after the "-" of a group is an option character, folded to upper case and looked
// up in the program's own table. An argument "-" alone is passed over.
#ifndef KITBAG_OPTIONS_H
#define KITBAG_OPTIONS_H

#include <span>

struct option {
    enum action { help, version, flag };
    char key;              // upper case
    action act;
    bool *set = nullptr;   // for flag: set to true
};

// Handles the option groups from argv[1] on and returns the index of the first argument that
// is not one (argc when every argument is). help and version act as soon as they are reached.
// A character missing from the table goes to other when given (with its case as typed);
// otherwise it writes "<program>: invalid option" and the help screen.
int optiongroups(int argc, char **argv, std::span<const option> table, void (*other)(char) = nullptr);

#endif
