// Scratch files for the unit tests, in $TMPDIR (or /tmp), removed when the test is done with
// them.
#ifndef KITBAG_SCRATCH_H
#define KITBAG_SCRATCH_H

#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace scratch {

// A new file holding the given bytes; its name, until the object goes.
class file {
public:
    explicit file(const std::string &bytes = "")
    {
        const char *dir = std::getenv("TMPDIR");
        name_ = std::string(dir && *dir ? dir : "/tmp") + "/kitbag-unit-XXXXXX";
        int fd = mkstemp(name_.data());
        if (fd < 0)
            throw std::runtime_error("mkstemp failed for " + name_);
        bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::close(fd);
        if (!whole)
            throw std::runtime_error("could not write " + name_);
    }
    ~file() { unlink(name_.c_str()); }
    file(const file &) = delete;
    file &operator=(const file &) = delete;

    const char *name() const { return name_.c_str(); }

    // What the file holds now.
    std::string bytes() const
    {
        std::string s;
        int fd = ::open(name_.c_str(), O_RDONLY);
        char buf[65536];
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buf, sizeof buf)) > 0;)
            s.append(buf, static_cast<std::size_t>(n));
        if (fd >= 0)
            ::close(fd);
        return s;
    }

private:
    std::string name_;
};

}  // namespace scratch

#endif
