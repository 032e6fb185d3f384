# The inputs of the torture run, made once into $IN before any program runs. The random ones
# come from a fixed seed, so that every run sees the same bytes and a failure can be repeated.

# perl FILE SCRIPT: writes what the perl script prints into FILE.
mk() { perl -e "$2" >"$1"; }

makeinputs()
{
    mkdir -p "$IN"
    # The awkward inputs every program gets.
    mk "$IN/random" 'srand(7); print map { chr(int(rand(256))) } 1..65536'
    mk "$IN/random2" 'srand(11); print map { chr(int(rand(256))) } 1..4096'
    mk "$IN/nul" 'print "abc\0def ghi\n\0\0\0\nx\0"x500, "\0"x4096'
    mk "$IN/high" 'print map { chr(128 + $_ % 128) } 0..16383; print "\n"; print "w\xe1rd \xff\x80 \x8d\n\x8a"x200'
    mk "$IN/cr" 'print "one\rtwo\r\rthree\r\n\r\rfour words here\r"x300, "\r"x1000'
    mk "$IN/ctrlz" 'print "before the end\nsome words\x1a after the end\n"x3'
    mk "$IN/nofinal" 'print "first line\nsecond line\nlast words without a line end"'
    : >"$IN/empty"
    mk "$IN/newlines" 'print "\n"x10000'
    mk "$IN/allbytes" 'print map { chr($_) } (0..255) x 64'
    mk "$IN/controls" 'print map { chr($_) } (0..31, 127) x 100'
    # Size: a single line of several megabytes, a word of a megabyte.
    mk "$IN/longline" 'srand(3); print join(" ", map { ("lorem","Ipsum","dolor","sit","amet.","x2y","q?") [int(rand(7))] } 1..600000), "\n"'
    mk "$IN/bigword" 'print "a"x1048576, "\n", "tail words\n"'
    mk "$IN/bigword-nofinal" 'print "Z"x1048576'
    mk "$IN/manylines" 'print map { "line $_ of many\n" } 1..200000'
    # An ordinary text, the good input that the other cases are measured against.
    mk "$IN/text" 'print "The quick brown fox jumps over the lazy dog. Again? Yes!\n", "A second line, with a comma; and more words.\n", "\tindented line\n", "\n", "last line here.\n"'
    mk "$IN/bigtext" 'srand(5); for (1..40000) { print join(" ", map { ("alpha","Beta","gamma","delta.","epsilon","zeta?") [int(rand(6))] } 1..(1+int(rand(12)))), "\n" }'
    # C sources for the comment stripper, the include expander and the documentation extractor.
    mk "$IN/c-good" 'print "/* preface: the manual page\n * of this program\n */\n#include <none>\nint x; /* a comment */ char *s = \"/* not */\";\n/* describe f */\nint f(void) { return 0; }\n"'
    mk "$IN/c-open-comment" 'print "int x;\n/* a comment that never ends\n"x3'
    printf 'char *s = "a string that never ends\n\\' >"$IN/c-open-quote"
    printf 'a = b /' >"$IN/c-slash-end"
    printf "c = '\\\\" >"$IN/c-backslash-end"
    mk "$IN/c-stars" '$q = chr(39); print "/*"x20000, "*/"x20000, "/**/"x20000, ("\"\\\"\"" . $q . "\\" . $q . $q)x5000'
    mk "$IN/c-deepcomments" 'print "/*" . "/" x 100000 . "*" x 100000 . "/\n"'
}
