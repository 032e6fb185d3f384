# The machinery of the torture run: one function, t, runs a program once and checks the run.
#
#   t PROG LABEL [setting...] -- ARGUMENT...
#
# Settings (each NAME=VALUE):
#   in=FILE        standard input (default /dev/null); in=closed runs with standard input closed
#   out=full       standard output to /dev/full;  out=closed  standard output closed (>&-);
#   out=head       standard output through "| head -1" (the reader goes away after one line)
#   env=NAME=VAL   an environment variable (may be repeated)
#   status=N       the exit status wanted (0 or 255); by default either is accepted
#   same=FILE      standard output must be exactly FILE
#   prefix=FILE    standard output must be a prefix of FILE (what a good run writes)
#   headof=FILE    standard output must be the first line of FILE (with out=head)
#   err=TEXT       the error stream must contain TEXT
#   noerr=1        the error stream must be empty
#   fsame=PATH@FILE    afterwards the file PATH must be exactly FILE
#   fprefix=PATH@FILE  afterwards the file PATH must exist and be a prefix of FILE
#   keep=PATH      the file PATH must be exactly what it was before the run
#   limit=SECONDS  the time bound (default $LIMIT)
#   nobody=1       run as the user nobody (for a root run, where permissions do not bind)
#   save=FILE      standard output is copied to FILE (for a good run that later runs compare with)
#   check=CMD      a shell command run afterwards in the case's directory; failing it fails the run
#
# When VARIANT is set (a program run in several ways on one input), the files of save, same,
# prefix and headof are taken with ".$VARIANT" added to their names.
#
# Every run is checked for: an exit status of 0 or 255, no sanitizer report on the error
# stream, and an end within the time bound. Each run gets a fresh working directory.
#
# The caller sets BIN (the programs), W (a work directory), LOG (this program's log) and the
# counters RUNS and FAILS.

LIMIT=${TORTURE_LIMIT:-30}

# Lines on the error stream that only a sanitizer writes.
SANITIZER='ERROR: AddressSanitizer|ERROR: LeakSanitizer|AddressSanitizer:DEADLYSIGNAL|runtime error:|SUMMARY: UndefinedBehaviorSanitizer|SUMMARY: AddressSanitizer'

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# True when FILE A is a prefix of FILE B (an empty A is a prefix of anything).
isprefix()
{
    local n
    n=$(stat -c %s "$1")
    [ "$n" -le "$(stat -c %s "$2")" ] && cmp -s -n "$n" "$1" "$2"
}

note() { printf '%s\n' "$*" >>"$LOG"; }

t()
{
    local prog=$1 label=$2
    shift 2
    local in=/dev/null out= want= nobody= same= prefix= headof= errtext= noerr= limit=$LIMIT save= check=
    local -a envs=() fsames=() fprefixes=() keeps=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        case $1 in
            in=*) in=${1#in=} ;;
            out=*) out=${1#out=} ;;
            env=*) envs+=("${1#env=}") ;;
            status=*) want=${1#status=} ;;
            same=*) same=${1#same=} ;;
            prefix=*) prefix=${1#prefix=} ;;
            headof=*) headof=${1#headof=} ;;
            err=*) errtext=${1#err=} ;;
            noerr=*) noerr=1 ;;
            fsame=*) fsames+=("${1#fsame=}") ;;
            fprefix=*) fprefixes+=("${1#fprefix=}") ;;
            keep=*) keeps+=("${1#keep=}") ;;
            limit=*) limit=${1#limit=} ;;
            nobody=*) nobody=1 ;;
            save=*) save=${1#save=} ;;
            check=*) check=${1#check=} ;;
            *) echo "torture: bad setting $1 in $prog $label" >&2; exit 2 ;;
        esac
        shift
    done
    shift
    if [ -n "${VARIANT:-}" ]; then
        [ -n "$save" ] && save=$save.$VARIANT
        [ -n "$same" ] && same=$same.$VARIANT
        [ -n "$prefix" ] && prefix=$prefix.$VARIANT
        [ -n "$headof" ] && headof=$headof.$VARIANT
    fi
    if [ -n "$headof" ]; then
        head -1 "$headof" >"$headof.head"
        same=$headof.head
    fi

    RUNS=$((RUNS + 1))
    local dir=$W/case/$prog.$RUNS
    mkdir -p "$dir"
    local o=$dir/.stdout e=$dir/.stderr k
    for k in "${keeps[@]}"; do
        cp "$k" "$dir/.keep.$(basename "$k")" 2>/dev/null
    done

    # A new session without a controlling terminal, as under cron or CI: nothing waits for a
    # key. timeout ends a run that does not finish in time (status 124, or 137 after KILL).
    local -a cmd=(env "${envs[@]}" timeout -k 5 "$limit" setsid -w "$BIN/$prog" "$@")
    [ -n "$nobody" ] && cmd=(setpriv --reuid=65534 --regid=65534 --clear-groups "${cmd[@]}")
    local st
    (
        cd "$dir" || exit 2
        exec 3<&0
        case $in in
            closed) exec 0<&- ;;
            *) exec 0<"$in" ;;
        esac
        case $out in
            full) exec "${cmd[@]}" >/dev/full 2>"$e" ;;
            closed) exec "${cmd[@]}" >&- 2>"$e" ;;
            head)
                "${cmd[@]}" 2>"$e" | head -1 >"$o"
                exit "${PIPESTATUS[0]}"
                ;;
            *) exec "${cmd[@]}" >"$o" 2>"$e" ;;
        esac
    )
    st=$?
    [ -e "$o" ] || : >"$o"

    local why=
    if [ $st -eq 124 ] || [ $st -eq 137 ]; then
        why="did not end within ${limit}s"
    elif [ $st -ne 0 ] && [ $st -ne 255 ]; then
        why="exit status $st"
    fi
    if grep -aqE "$SANITIZER" "$e"; then
        why="${why:+$why; }sanitizer report"
    fi
    if [ -z "$why" ] && [ -n "$want" ] && [ "$st" -ne "$want" ]; then
        why="exit status $st, wanted $want"
    fi
    if [ -z "$why" ] && [ -n "$same" ] && ! cmp -s "$o" "$same"; then
        why="standard output differs from $(basename "$same") ($(stat -c %s "$o") bytes against $(stat -c %s "$same"))"
    fi
    if [ -z "$why" ] && [ -n "$prefix" ] && ! isprefix "$o" "$prefix"; then
        why="standard output is not a prefix of $(basename "$prefix")"
    fi
    if [ -z "$why" ] && [ -n "$errtext" ] && ! grep -aqF -- "$errtext" "$e"; then
        why="error stream lacks \"$errtext\""
    fi
    if [ -z "$why" ] && [ -n "$noerr" ] && [ -s "$e" ]; then
        why="error stream not empty"
    fi
    local f path good
    for f in "${fsames[@]}"; do
        path=${f%@*} good=${f#*@}
        [[ $path == /* ]] || path=$dir/$path
        if [ -z "$why" ] && ! cmp -s "$path" "$good"; then
            why="file $(basename "$path") is not $(basename "$good")"
        fi
    done
    for f in "${fprefixes[@]}"; do
        path=${f%@*} good=${f#*@}
        [[ $path == /* ]] || path=$dir/$path
        if [ -z "$why" ] && { [ ! -f "$path" ] || ! isprefix "$path" "$good"; }; then
            why="file $(basename "$path") missing or not a prefix of $(basename "$good")"
        fi
    done
    for k in "${keeps[@]}"; do
        if [ -z "$why" ] && ! cmp -s "$k" "$dir/.keep.$(basename "$k")"; then
            why="file $(basename "$k") was changed"
        fi
    done
    if [ -z "$why" ] && [ -n "$check" ] && ! (cd "$dir" && eval "$check") >/dev/null 2>&1; then
        why="check failed: $check"
    fi
    [ -n "$save" ] && cp "$o" "$save"

    if [ -n "$why" ]; then
        FAILS=$((FAILS + 1))
        {
            printf 'FAIL %s: %s: %s\n' "$prog" "$label" "$why"
            printf '     command: %s' "$prog"
            printf ' %q' "$@" | cut -c1-300
            printf '     stdin: %s  stdout: %s\n' "$in" "${out:-pipe}"
            head -c 600 "$e" | sed 's/^/     | /'
            echo
        } >>"$LOG"
        # What the failing run had is kept for a look afterwards.
        if [ -n "${TORTURE_KEEP:-}" ]; then
            mkdir -p "$TORTURE_KEEP"
            cp -r "$dir" "$TORTURE_KEEP/$prog.$RUNS"
            [ -f "$in" ] && cp "$in" "$TORTURE_KEEP/$prog.$RUNS/.stdin"
        fi
    else
        rm -rf "$dir"
    fi
    return 0
}
