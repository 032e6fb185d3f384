/*
 * Opens outputs without O_TRUNC and keeps each on a static list until a successful take passes its
 * descriptor to a textout, or withdraw closes it. Both set fd_ to -1 and drop the list entry, so
 * the destructor's later withdraw changes nothing.
 */
#include "pendingout.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

pendingout *pendingout::first_ = nullptr;

std::unique_ptr<pendingout> pendingout::open(const char *name)
{
    int fd = ::open(name, O_WRONLY | O_CLOEXEC);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL makes success prove that this call made the file, so created can't claim one that
        // appeared in between.
        fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        created = fd >= 0;
        // A symbolic link to a file that is not there: the file it names is made, but the
        // name is the link's, which is not removed again.
        if (fd < 0 && errno == EEXIST)
            fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    }
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<pendingout>(new pendingout(fd, name, created));
}

pendingout::pendingout(int fd, const char *name, bool created) : fd_(fd), name_(name), created_(created)
{
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        regular_ = true;
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    next_ = first_;
    if (first_)
        first_->prev_ = this;
    first_ = this;
    listed_ = true;
}

pendingout::~pendingout() { withdraw(); }

bool pendingout::isinput(int fd) const
{
    struct stat st;
    return regular_ && fstat(fd, &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
}

std::unique_ptr<textout> pendingout::take(const char *errmsg)
{
    if (fd_ < 0 || (regular_ && ftruncate(fd_, 0) != 0))
        return nullptr;
    auto out = std::make_unique<textout>(fd_, errmsg);
    fd_ = -1;
    unlist();
    return out;
}

void pendingout::withdraw()
{
    if (fd_ >= 0) {
        struct stat st;
        // The comparison comes before the close because the open descriptor keeps the inode number
        // from being reused by another file.
        if (created_ && lstat(name_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
            ::unlink(name_.c_str());
        ::close(fd_);
        fd_ = -1;
    }
    unlist();
}

void pendingout::unlist()
{
    // Without this test a repeated call would write stale neighbours back into the list.
    if (!listed_)
        return;
    (prev_ ? prev_->next_ : first_) = next_;
    if (next_)
        next_->prev_ = prev_;
    listed_ = false;
}

void pendingout::withdrawall()
{
    // Each withdraw unlists the head, so the loop ends.
    while (first_)
        first_->withdraw();
}
