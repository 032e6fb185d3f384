/*
 * Acts on leading dash arguments, setting a caller's bool through the table or ending the run with
 * the version line or help screen. Only the group loop reports where the operands begin; the other
 * two look at argv[1] alone.
 */
#include "options.h"

#include "toolframe.h"

int optiongroups(int argc, char **argv, std::span<const option> table, void (*other)(char))
{
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        for (const char *p = argv[i] + 1; *p; ++p) {
            unsigned char key = upper(static_cast<unsigned char>(*p));
            const option *o = nullptr;
            // The scan runs to the end of the table, so of two entries with the same key the later
            // one wins.
            for (const option &t : table)
                if (static_cast<unsigned char>(t.key) == key)
                    o = &t;
            if (!o) {
                if (other) {
                    other(*p);
                    continue;
                }
                tout.write(thistool().name);
                tout.write(": invalid option\n");
                helpscreen();
            }
            // The help and version cases have no break because those calls do not return.
            switch (o->act) {
            case option::help:
                helpscreen();
            case option::version:
                version();
            case option::flag:
                *o->set = true;
                break;
            }
        }
    }
    return i;
}

void optionbysecondchar(int argc, char **argv)
{
    if (argc < 2 || argv[1][0] != '-')
        return;
    if (upper(static_cast<unsigned char>(argv[1][1])) == 'V')
        version();
    if (argv[1][1] == '?')
        helpscreen();
}

void optionbywholearg(int argc, char **argv)
{
    if (argc < 2)
        return;
    if (strieq(argv[1], "-V"))
        version();
    if (streq(argv[1], "-?"))
        helpscreen();
}
