// The injection shim, preloaded into a program (LD_PRELOAD): it stands in for the calls of
// record.h (reads, writes, opens, closes, allocations), counts each kind, and makes the one call
// that KITBAG_INJECT names fail in the way it names (and every later one, for a lasting
// failure). Every call passes on to the C library (or to the sanitizer's allocator in a
// sanitizer build) unchanged otherwise.
//
// Counting begins in the C library's start routine (__libc_start_main, which the shim wraps),
// where the program's own static constructors run just before main: what they allocate (the
// buffer of standard output) is counted and failed too. What the C++ runtime does when it is
// loaded, before that, is neither. The counts and what happened to the planned call go into the
// record file that KITBAG_INJECT_RECORD names.
//
// The shim itself allocates nothing through the calls it counts. dlsym may allocate while the
// real functions are looked up: that is served from a small static arena.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "record.h"

using namespace inject;

namespace {

// The real functions ---------------------------------------------------------------------------

struct reals {
    ssize_t (*read)(int, void *, size_t);
    ssize_t (*pread)(int, void *, size_t, off_t);
    ssize_t (*write)(int, const void *, size_t);
    ssize_t (*pwrite)(int, const void *, size_t, off_t);
    int (*open)(const char *, int, ...);
    int (*openat)(int, const char *, int, ...);
    int (*mkstemp)(char *);
    int (*mkostemp)(char *, int);
    int (*close)(int);
    void *(*malloc)(size_t);
    void *(*calloc)(size_t, size_t);
    void *(*realloc)(void *, size_t);
    void (*free)(void *);
    int (*posix_memalign)(void **, size_t, size_t);
    void *(*aligned_alloc)(size_t, size_t);
    void *(*memalign)(size_t, size_t);
    void *(*mmap)(void *, size_t, int, int, int, off_t);
};
reals real;
bool resolving = false, resolved = false;

// While dlsym runs, allocations come from here; they are never freed.
alignas(16) char arena[64 * 1024];
std::size_t arenaused = 0;

bool inarena(const void *p)
{
    return static_cast<const char *>(p) >= arena && static_cast<const char *>(p) < arena + sizeof arena;
}

void *arenaalloc(std::size_t n)
{
    n = (n + 15) & ~std::size_t{15};
    if (n > sizeof arena - arenaused)
        return nullptr;
    void *p = arena + arenaused;
    arenaused += n;
    return p;
}

template <class F>
void find(F &f, const char *name)
{
    f = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void resolve()
{
    if (resolved || resolving)
        return;
    resolving = true;
    find(real.read, "read");
    find(real.pread, "pread");
    find(real.write, "write");
    find(real.pwrite, "pwrite");
    find(real.open, "open");
    find(real.openat, "openat");
    find(real.mkstemp, "mkstemp");
    find(real.mkostemp, "mkostemp");
    find(real.close, "close");
    find(real.malloc, "malloc");
    find(real.free, "free");
    find(real.calloc, "calloc");
    find(real.realloc, "realloc");
    find(real.posix_memalign, "posix_memalign");
    find(real.aligned_alloc, "aligned_alloc");
    find(real.memalign, "memalign");
    find(real.mmap, "mmap");
    resolving = false;
    resolved = true;
}

// The plan and the record -----------------------------------------------------------------------

record fallback;          // used when no record file is named
record *rec = &fallback;
bool armed = false;       // the program's start routine has been entered
int planned = -1;         // the index of the failure in failures, or -1 for none
uint64_t plannedcall = 0; // the number of the call that fails

uint64_t parsenumber(const char *&s)
{
    uint64_t v = 0;
    while (*s == ' ')
        ++s;
    while (*s >= '0' && *s <= '9')
        v = v * 10 + static_cast<uint64_t>(*s++ - '0');
    return v;
}

void readplan()
{
    if (const char *name = getenv("KITBAG_INJECT_RECORD")) {
        int fd = real.open(name, O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            void *p = real.mmap(nullptr, sizeof(record), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED)
                rec = static_cast<record *>(p);
            real.close(fd);
        }
    }
    rec->fd = -1;
    if (const char *plan = getenv("KITBAG_INJECT")) {
        uint64_t which = parsenumber(plan);
        plannedcall = parsenumber(plan);
        if (which < FAILURES && plannedcall > 0)
            planned = static_cast<int>(which);
    }
}

// Counts a call of kind k (on descriptor fd, for a write); gives the planned failure when this is
// the planned call, or a later one of a lasting failure, else nullptr. A lasting write failure
// (a full disk) stays with the descriptor that first met it.
const failure *counted(kind k, int fd = -1)
{
    if (!armed)
        return nullptr;
    uint64_t n = ++rec->calls[k];
    if (planned < 0 || failures[planned].k != k || n < plannedcall)
        return nullptr;
    if (n > plannedcall && (!failures[planned].lasting || (k == WRITE && fd != rec->fd)))
        return nullptr;
    rec->fired = 1;
    ++rec->failed;
    return &failures[planned];
}

void notepath(const char *path)
{
    if (rec->failed > 1)
        return;
    std::size_t n = strnlen(path, sizeof rec->path - 1);
    std::memcpy(rec->path, path, n);
    rec->path[n] = '\0';
}

// Notes the descriptor of the failed call and the file it refers to.
void notefd(int fd)
{
    if (rec->failed > 1)
        return;
    rec->fd = fd;
    char link[64] = "/proc/self/fd/";
    char digits[16];
    int n = 0;
    unsigned u = static_cast<unsigned>(fd);
    do
        digits[n++] = static_cast<char>('0' + u % 10);
    while ((u /= 10) != 0);
    std::size_t at = std::strlen(link);
    while (n > 0)
        link[at++] = digits[--n];
    link[at] = '\0';
    ssize_t len = readlink(link, rec->path, sizeof rec->path - 1);
    rec->path[len > 0 ? len : 0] = '\0';
}

int failwith(int err)
{
    errno = err;
    return -1;
}

// The amount a short transfer of n bytes moves: one byte, or half of what was asked (and, for a
// read, of what is there to read) but at least one.
std::size_t shortened(const failure &f, int fd, std::size_t n, bool reading)
{
    if (std::strcmp(f.name, "one") == 0)
        return n < 1 ? n : 1;
    std::size_t m = n;
    int avail = 0;
    if (reading && ioctl(fd, FIONREAD, &avail) == 0 && avail > 0 && static_cast<std::size_t>(avail) < m)
        m = static_cast<std::size_t>(avail);
    return m > 1 ? m / 2 : m;
}

// The program's start --------------------------------------------------------------------------

using mainfn = int (*)(int, char **, char **);
mainfn realmain;

int countedmain(int argc, char **argv, char **envp)
{
    rec->mainreached = 1;
    return realmain(argc, argv, envp);
}

// operator new, as the C++ library does it: on failure the new-handler is called and the
// allocation tried again; without a handler it throws. The injected failure is the first try
// (every try, when it lasts).
void *newmem(std::size_t n, std::size_t align)
{
    resolve();
    if (n == 0)
        n = 1;
    const failure *f = counted(NEW);
    bool fail = f != nullptr;
    for (;;) {
        void *p = nullptr;
        if (!fail) {
            if (align <= alignof(std::max_align_t))
                p = real.malloc(n);
            else if (real.posix_memalign(&p, align, n) != 0)
                p = nullptr;
        }
        if (p)
            return p;
        fail = f && f->lasting;  // memory that stays exhausted fails every try
        std::new_handler h = std::get_new_handler();
        if (!h)
            throw std::bad_alloc();
        h();
    }
}

void *newmem(std::size_t n, std::size_t align, const std::nothrow_t &) noexcept
{
    try {
        return newmem(n, align);
    } catch (...) {
        return nullptr;
    }
}

void freemem(void *p)
{
    if (p && !inarena(p)) {
        resolve();
        if (real.free)  // else it is leaked: the real free is being looked up
            real.free(p);
    }
}

}  // namespace

// The calls ------------------------------------------------------------------------------------

extern "C" {

int __libc_start_main(mainfn main, int argc, char **argv, void (*init)(), void (*fini)(), void (*rtldfini)(),
                      void *stackend)
{
    using startfn = int (*)(mainfn, int, char **, void (*)(), void (*)(), void (*)(), void *);
    auto start = reinterpret_cast<startfn>(dlsym(RTLD_NEXT, "__libc_start_main"));
    realmain = main;
    resolve();
    readplan();
    armed = true;
    return start(countedmain, argc, argv, init, fini, rtldfini, stackend);
}

ssize_t read(int fd, void *buf, size_t n)
{
    resolve();
    if (const failure *f = counted(READ)) {
        notefd(fd);
        if (f->err)
            return failwith(f->err);
        return real.read(fd, buf, shortened(*f, fd, n, true));
    }
    return real.read(fd, buf, n);
}

ssize_t pread(int fd, void *buf, size_t n, off_t at)
{
    resolve();
    if (const failure *f = counted(READ)) {
        notefd(fd);
        if (f->err)
            return failwith(f->err);
        return real.pread(fd, buf, shortened(*f, fd, n, false), at);
    }
    return real.pread(fd, buf, n, at);
}
ssize_t pread64(int fd, void *buf, size_t n, off_t at) { return pread(fd, buf, n, at); }

ssize_t write(int fd, const void *buf, size_t n)
{
    resolve();
    if (const failure *f = counted(WRITE, fd)) {
        notefd(fd);
        if (f->err)
            return failwith(f->err);
        return real.write(fd, buf, shortened(*f, fd, n, false));
    }
    return real.write(fd, buf, n);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t at)
{
    resolve();
    if (const failure *f = counted(WRITE, fd)) {
        notefd(fd);
        if (f->err)
            return failwith(f->err);
        return real.pwrite(fd, buf, shortened(*f, fd, n, false), at);
    }
    return real.pwrite(fd, buf, n, at);
}
ssize_t pwrite64(int fd, const void *buf, size_t n, off_t at) { return pwrite(fd, buf, n, at); }

// The mode argument is there when the flags create a file.
static mode_t modeof(int flags, va_list ap)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

int openat(int dir, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modeof(flags, ap);
    va_end(ap);
    resolve();
    if (const failure *f = counted(OPEN)) {
        notepath(path);
        return failwith(f->err);
    }
    return real.openat(dir, path, flags, mode);
}

int open(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modeof(flags, ap);
    va_end(ap);
    resolve();
    if (const failure *f = counted(OPEN)) {
        notepath(path);
        return failwith(f->err);
    }
    return real.open(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modeof(flags, ap);
    va_end(ap);
    return open(path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = modeof(flags, ap);
    va_end(ap);
    return openat(dir, path, flags, mode);
}

int __open_2(const char *path, int flags) { return open(path, flags); }
int __open64_2(const char *path, int flags) { return open(path, flags); }
int creat(const char *path, mode_t mode) { return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode); }
int creat64(const char *path, mode_t mode) { return creat(path, mode); }

int mkostemp(char *templ, int flags)
{
    resolve();
    if (const failure *f = counted(OPEN)) {
        notepath(templ);
        return failwith(f->err);
    }
    return real.mkostemp(templ, flags);
}
int mkstemp(char *templ) { return mkostemp(templ, 0); }
int mkstemp64(char *templ) { return mkostemp(templ, 0); }

int close(int fd)
{
    resolve();
    if (const failure *f = counted(CLOSE)) {
        notefd(fd);
        real.close(fd);  // the descriptor is gone either way, as with a real failure
        return failwith(f->err);
    }
    return real.close(fd);
}

void *malloc(size_t n)
{
    if (!real.malloc) {
        resolve();
        if (!real.malloc)
            return arenaalloc(n);
    }
    if (counted(MALLOC)) {
        errno = ENOMEM;
        return nullptr;
    }
    return real.malloc(n);
}

void *calloc(size_t n, size_t size)
{
    if (!real.calloc) {
        resolve();
        if (!real.calloc)
            return size && n > sizeof arena / size ? nullptr : arenaalloc(n * size);  // the arena is zeroed
    }
    if (counted(MALLOC)) {
        errno = ENOMEM;
        return nullptr;
    }
    return real.calloc(n, size);
}

void *realloc(void *p, size_t n)
{
    resolve();
    if (counted(MALLOC)) {
        errno = ENOMEM;
        return nullptr;
    }
    if (inarena(p)) {
        // A block from the arena moves to the real heap; it is no larger than what is left.
        void *q = real.malloc(n);
        if (q)
            std::memcpy(q, p, std::min<std::size_t>(n, static_cast<std::size_t>(arena + sizeof arena - static_cast<char *>(p))));
        return q;
    }
    return real.realloc(p, n);
}

void free(void *p) { freemem(p); }

int posix_memalign(void **out, size_t align, size_t n)
{
    resolve();
    if (counted(MALLOC))
        return ENOMEM;
    return real.posix_memalign(out, align, n);
}

void *aligned_alloc(size_t align, size_t n)
{
    resolve();
    if (counted(MALLOC)) {
        errno = ENOMEM;
        return nullptr;
    }
    return real.aligned_alloc(align, n);
}

void *memalign(size_t align, size_t n)
{
    resolve();
    if (counted(MALLOC)) {
        errno = ENOMEM;
        return nullptr;
    }
    return real.memalign(align, n);
}

void *mmap(void *addr, size_t n, int prot, int flags, int fd, off_t off)
{
    resolve();
    if (counted(MMAP)) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return real.mmap(addr, n, prot, flags, fd, off);
}
void *mmap64(void *addr, size_t n, int prot, int flags, int fd, off_t off) { return mmap(addr, n, prot, flags, fd, off); }

// The coverage build writes its counts just before the program ends (tests/coverage/flush.h);
// from then on nothing is counted or failed.
void kitbag_coverage_flushing() { armed = false; }

}  // extern "C"

void *operator new(std::size_t n) { return newmem(n, 0); }
void *operator new[](std::size_t n) { return newmem(n, 0); }
void *operator new(std::size_t n, std::align_val_t a) { return newmem(n, static_cast<std::size_t>(a)); }
void *operator new[](std::size_t n, std::align_val_t a) { return newmem(n, static_cast<std::size_t>(a)); }
void *operator new(std::size_t n, const std::nothrow_t &t) noexcept { return newmem(n, 0, t); }
void *operator new[](std::size_t n, const std::nothrow_t &t) noexcept { return newmem(n, 0, t); }
void *operator new(std::size_t n, std::align_val_t a, const std::nothrow_t &t) noexcept
{
    return newmem(n, static_cast<std::size_t>(a), t);
}
void *operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t &t) noexcept
{
    return newmem(n, static_cast<std::size_t>(a), t);
}
void operator delete(void *p) noexcept { freemem(p); }
void operator delete[](void *p) noexcept { freemem(p); }
void operator delete(void *p, std::size_t) noexcept { freemem(p); }
void operator delete[](void *p, std::size_t) noexcept { freemem(p); }
void operator delete(void *p, std::align_val_t) noexcept { freemem(p); }
void operator delete[](void *p, std::align_val_t) noexcept { freemem(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { freemem(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { freemem(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { freemem(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { freemem(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept { freemem(p); }
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept { freemem(p); }
