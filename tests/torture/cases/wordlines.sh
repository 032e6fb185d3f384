# wordlines: a dialogue on standard input names the document, the output file, the ignore or
# include file and the word-definition file; it writes one record per word.

DEFS=$SHARE/words.def

# answers FILE ANSWER...: a dialogue's answers, one to a line.
answers() { local f=$1; shift; printf '%s\n' "$@" >"$f"; }

feed_wordlines()
{
    local label=$1 file=$2
    shift 2
    local a=$W/ans/wordlines.$RUNS
    mkdir -p "$W/ans"
    answers "$a" "$file" records n n "$DEFS"
    t wordlines "$label" in="$a" "$@" --
}

# With a document, a definition file and an ignore or include file as given.
defs()
{
    local label=$1 deffile=$2
    shift 2
    local a=$W/ans/wordlines.$RUNS
    answers "$a" "$IN/text" records n n "$deffile"
    t wordlines "definitions: $label" in="$a" "$@" --
}
words()
{
    local label=$1 wordfile=$2 yn
    shift 2
    local a=$W/ans/wordlines.$RUNS
    answers "$a" "$IN/text" records y "$wordfile" "$DEFS"
    t wordlines "ignore file: $label" in="$a" "$@" --
    answers "$a" "$IN/text" records n y "$wordfile" "$DEFS"
    t wordlines "include file: $label" in="$a" "$@" --
}

cases_wordlines()
{
    mkdir -p "$W/ans"
    battery wordlines
    oddargs wordlines
    local d=$W/exp/wordlines f i
    mkdir -p "$d"

    # The good run, and the same dialogue cut short after every single answer: status 255
    # with a message, the questions so far on standard output as in the good run, and the
    # output file, once created, empty.
    for full in "n n" "y ignore" "n y include"; do
        local -a ans=("$IN/text" records)
        case $full in
            "n n") ans+=(n n) ;;
            "y ignore") ans+=(y "$SHARE/ignore.txt") ;;
            *) ans+=(n y "$SHARE/ignore.txt") ;;
        esac
        ans+=("$DEFS")
        local tag=${full// /-}
        answers "$d/$tag" "${ans[@]}"
        t wordlines "good dialogue $full" in="$d/$tag" status=0 noerr=1 save="$d/$tag.stdout" \
            check='[ -s records ] && cp records '"$d/$tag.records" --
        for i in $(seq 0 $((${#ans[@]} - 1))); do
            if [ "$i" -eq 0 ]; then : >"$d/$tag.$i"; else answers "$d/$tag.$i" "${ans[@]:0:i}"; fi
            # A dialogue cut short leaves no output file behind, even once it has been named.
            t wordlines "dialogue $full cut after $i answers" in="$d/$tag.$i" status=255 \
                prefix="$d/$tag.stdout" check='[ ! -e records ]' --
            # The last answer typed without its line end.
            { cat "$d/$tag.$i"; printf '%s' "${ans[i]}"; } >"$d/$tag.$i.partial"
            t wordlines "dialogue $full cut inside answer $((i + 1))" in="$d/$tag.$i.partial" \
                prefix="$d/$tag.stdout" --
        done
    done

    # The output file: unwritable, full, a directory, a name of 1000 characters.
    local a=$W/ans/out
    answers "$a" "$IN/text" /dev/full n n "$DEFS"
    t wordlines "records to /dev/full" in="$a" status=255 err="write error" --
    answers "$a" "$IN/bigtext" /dev/full n n "$DEFS"
    t wordlines "records of a big text to /dev/full" in="$a" status=255 err="write error" --
    for f in "$IN" "$LONGNAME" "$W/no such dir/records" ""; do
        answers "$a" "$IN/text" "$f" n n "$DEFS"
        t wordlines "output file '${f:0:40}'" in="$a" status=255 err="Can't create output file." --
    done
    answers "$a" "$IN/text" records n n "$DEFS"
    t wordlines "stdout /dev/full" in="$a" out=full status=255 err="write error" --
    t wordlines "stdout closed" in="$a" out=closed status=255 err="write error" --
    t wordlines "stdout | head -1" in="$a" out=head --
    t wordlines "stdin closed" in=closed status=255 --
    # Names that cannot be opened are asked for again, until the answers end.
    for f in "$W/no such file" "$IN" "$LONGNAME" ""; do
        answers "$a" "$f"
        t wordlines "input file '${f:0:40}'" in="$a" status=255 check='grep -q "Can.t open" .stdout' --
        answers "$a" "$IN/text" records y "$f"
        t wordlines "ignore file '${f:0:40}'" in="$a" status=255 --
        answers "$a" "$IN/text" records n n "$f"
        t wordlines "definition file '${f:0:40}'" in="$a" status=255 --
    done
    answers "$a" "$(longpath)" records n n "$DEFS"
    t wordlines "document path of 1000 characters" in="$a" status=0 check='[ -s records ]' --
    # An answer of a megabyte.
    { perl -e 'print "x" x 1048576, "\n"'; printf '%s\n' "$IN/text" records n n "$DEFS"; } >"$d/bigname"
    t wordlines "file name answer of a megabyte" in="$d/bigname" status=0 --
    # The whole dialogue from awkward bytes.
    # (Without "/": an answer names a file to create, which stays in the case's directory.)
    for f in random nul high cr ctrlz allbytes longline bigword; do
        tr -d / <"$IN/$f" >"$W/ans/from-$f"
        t wordlines "answers from $f" in="$W/ans/from-$f" --
    done

    # Definition files: empty, short, malformed, cut short, codes out of range, enormous.
    for f in empty random random2 nul high cr ctrlz nofinal allbytes controls longline bigword text newlines; do
        defs "$f" "$IN/$f"
    done
    printf 'c\nc\n' >"$d/def-two"; defs "two lines" "$d/def-two"
    perl -e 'print "c\nc\nc\n"; print "$_ 1 1 x\n" for qw(-99999999999999999999 -9223372036854775808 -1 128 255 256 65601 4294967393 9223372036854775807 99999999999999999999)' >"$d/def-range"
    defs "codes out of range" "$d/def-range" status=0
    perl -e 'print "c\nc\nc\n"; print "97 $_ $_ a\n" for qw(99999999999999999999 -99999999999999999999 9223372036854775807 65536)' >"$d/def-flags"
    defs "flags out of range" "$d/def-flags" status=0
    perl -e 'print "x" x 1048576, "\n" for 1..3; print "97 1 1 ", "a" x 1048576, "\n"' >"$d/def-long"
    defs "comment lines and item of a megabyte" "$d/def-long" status=0
    perl -e 'print "c\nc\nc\n"; for (1..50000) { for $c (0..127) { print "$c ", ($c >= 97 && $c <= 122 ? "1 1" : "0 0"), " c\n" } }' >"$d/def-huge"
    defs "6.4 million records" "$d/def-huge" status=0 limit=60
    # Characters that begin words but a blank among them: records concord cannot read, but
    # wordlines writes them without harm.
    perl -e 'print "c\nc\nc\n"; print "$_ 1 1 x\n" for 0..127' >"$d/def-all"
    defs "every character in words" "$d/def-all" status=0
    answers "$a" "$IN/random" records n n "$d/def-all"
    t wordlines "random document, every character in words" in="$a" status=0 --

    # Ignore and include files: empty, empty lines, enormous, too many words, awkward bytes.
    for f in empty newlines random nul high cr ctrlz nofinal allbytes longline bigword; do
        words "$f" "$IN/$f"
    done
    perl -e 'print "w$_\n" for 1..3000' >"$d/words-many"
    words "3000 words: table full" "$d/words-many" status=255 err="wordlines: hash table full"
    perl -e 'print "\0abc\n\0\nThe\n"' >"$d/words-nul"
    words "lines that start with NUL" "$d/words-nul"
}

# A fuzzer's input, given to the program as that target gave it (fuzz/program_fuzz.cpp).
replay_wordlines()
{
    local target=$1 file=$2 a=$W/ans/replay.$RUNS
    mkdir -p "$W/ans"
    case $target in
        wordlines-defs) answers "$a" "$SHARE/sample.txt" /dev/null n n "$file" ;;
        wordlines-words) answers "$a" "$SHARE/sample.txt" /dev/null y "$file" "$DEFS" ;;
        wordlines-doc) answers "$a" "$file" /dev/null n n "$DEFS" ;;
        *) cp "$file" "$a" ;;
    esac
    t wordlines "$target:$(basename "$file")" in="$a" --
}
