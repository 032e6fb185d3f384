// wordtree: counts how often each distinct word of standard input occurs and lists the words
// with their counts in ascending order of character codes. A word is a letter followed by any
// number of letters and digits; upper and lower case are distinct.
#include <array>
#include <string>
#include <string_view>

#include "strtree.h"
#include "toolframe.h"

namespace {

const char *const help[] = {
    "wordtree -- KITBAG. Word frequency count of ascii file (KITBAG text utilities).",
    "",
    "     free software under the MIT licence",
    "     last change: 9/19/89",
    "",
    "     usage:  wordtree <infile >outfile",
    "",
    "     input:   STDIN",
    "     output:  STDOUT",
    "",
    "     options: -v display version and quit",
    "\t      -? display help and quit",
    "",
    "     notes:   1. no assumptions as to max words",
    "\t      2. compact memory model",
    "\t      3. input should be ascii",
};
const tool self{"wordtree", "9/19/89", help};

const option options[] = {
    {'?', option::help},
    {'V', option::version},
};

// The character classes of the word reader, one entry per byte: a word starts with a letter
// and goes on with letters and digits. Only the 7-bit letters and digits count; every byte
// from 128 to 255 separates words like punctuation does.
enum : unsigned char { OTHER = 0, LETTER = 1, DIGIT = 2 };

constexpr auto classes = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = t[c + 32] = LETTER;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = DIGIT;
    return t;
}();

bool isword(unsigned char c) { return classes[c] != OTHER; }

// Reads the next word, of any length, whole. Characters that cannot start a word (digits,
// white space, punctuation) are passed over; the character that ends a word is not part of it
// and is looked at again as a possible start. The word is a view into the input's block when it
// lies within one, else it is gathered in spill. False at the end of the input.
bool readword(textin &in, std::string &spill, std::string_view &word)
{
    for (;;) {
        if (!in.fill())
            return false;
        const auto *b = reinterpret_cast<const unsigned char *>(in.data());
        const unsigned char *e = b + in.avail();
        const unsigned char *p = b;
        while (p < e && classes[*p] != LETTER)
            ++p;
        in.skip(static_cast<std::size_t>(p - b));
        if (p < e)
            break;
    }
    const char *b = in.data();
    const char *e = b + in.avail();
    const char *p = b + 1;
    while (p < e && isword(static_cast<unsigned char>(*p)))
        ++p;
    in.skip(static_cast<std::size_t>(p - b));
    if (p < e) {
        word = std::string_view(b, static_cast<std::size_t>(p - b));
        return true;
    }
    // The word reaches the end of the block: gather it until a character that is not part of it.
    spill.assign(b, e);
    while (in.fill()) {
        b = in.data();
        e = b + in.avail();
        p = b;
        while (p < e && isword(static_cast<unsigned char>(*p)))
            ++p;
        spill.append(b, p);
        in.skip(static_cast<std::size_t>(p - b));
        if (p < e)
            break;
    }
    word = spill;
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    toolstart(self);
    // Arguments after the options (file names, say) are ignored: the input is standard input.
    optiongroups(argc, argv, options);

    textin in(0);
    strtree<countingtree> words;
    std::string spill;
    std::string_view word;
    while (readword(in, spill, word))
        words.insert(word);

    words.walkprint(tout);
    finish();
}
