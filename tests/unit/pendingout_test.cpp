// An output file opened but not yet taken: an existing file keeps its bytes until it is taken,
// a file the opening created is removed when it is withdrawn (and only that file), and the
// comparison with an input sees the same regular file by any name, and never a device.
#include "pendingout.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "scratch.h"

namespace {

bool exists(const std::string &name)
{
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
}

// A name beside the scratch file that no file has yet; removed at the end.
struct newname {
    explicit newname(const scratch::file &f, const char *suffix) : name(std::string(f.name()) + suffix) {}
    ~newname() { unlink(name.c_str()); }
    std::string name;
};

TEST(Pendingout, AnExistingFileKeepsItsBytesUntilTaken)
{
    scratch::file f("precious\n");
    {
        auto p = pendingout::open(f.name());
        ASSERT_NE(p, nullptr);
        p->withdraw();
    }
    EXPECT_EQ(f.bytes(), "precious\n");
    {
        auto p = pendingout::open(f.name());
        ASSERT_NE(p, nullptr);
        pendingout::withdrawall();  // the way out through die
    }
    EXPECT_EQ(f.bytes(), "precious\n");
    {
        auto p = pendingout::open(f.name());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(f.bytes(), "precious\n");
        auto out = p->take();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(f.bytes(), "");
        out->write("new");
        out->close();
        p.reset();  // taken: going changes nothing
    }
    EXPECT_EQ(f.bytes(), "new");
}

TEST(Pendingout, AFileTheOpeningCreatedIsRemovedWhenWithdrawn)
{
    scratch::file f;
    newname a(f, ".a"), b(f, ".b"), c(f, ".c");
    pendingout::open(a.name.c_str())->withdraw();
    EXPECT_FALSE(exists(a.name));
    {
        auto p = pendingout::open(b.name.c_str());
        EXPECT_TRUE(exists(b.name));
        pendingout::withdrawall();
    }
    EXPECT_FALSE(exists(b.name));
    {
        auto p = pendingout::open(c.name.c_str());
        auto out = p->take();
        out->close();
    }
    EXPECT_TRUE(exists(c.name));
}

TEST(Pendingout, SeveralAtOnceAreAllWithdrawn)
{
    scratch::file f("kept\n");
    newname a(f, ".a"), b(f, ".b"), c(f, ".c");
    auto pa = pendingout::open(a.name.c_str());
    auto pf = pendingout::open(f.name());
    auto pb = pendingout::open(b.name.c_str());
    auto pc = pendingout::open(c.name.c_str());
    pf->withdraw();  // one from the middle of the list goes first
    pendingout::withdrawall();
    EXPECT_FALSE(exists(a.name));
    EXPECT_FALSE(exists(b.name));
    EXPECT_FALSE(exists(c.name));
    EXPECT_EQ(f.bytes(), "kept\n");
}

// A symbolic link to a file that is not there: the file it names is made, and stays when the
// opening is withdrawn, since the name is the link's.
TEST(Pendingout, ALinkToAMissingFile)
{
    scratch::file f;
    newname target(f, ".target"), sym(f, ".sym");
    ASSERT_EQ(symlink(target.name.c_str(), sym.name.c_str()), 0);
    auto p = pendingout::open(sym.name.c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(exists(target.name));
    p->withdraw();
    EXPECT_TRUE(exists(target.name));
    EXPECT_TRUE(exists(sym.name));
}

TEST(Pendingout, AnotherFilePutInItsPlaceIsNotRemoved)
{
    scratch::file f, other("other\n");
    newname a(f, ".a");
    auto p = pendingout::open(a.name.c_str());
    ASSERT_EQ(std::rename(other.name(), a.name.c_str()), 0);
    p->withdraw();
    ASSERT_TRUE(exists(a.name));
    int fd = open(a.name.c_str(), O_RDONLY);
    char buf[16];
    EXPECT_EQ(read(fd, buf, sizeof buf), 6);
    close(fd);
}

TEST(Pendingout, TheSameRegularFileByAnyNameIsAnInput)
{
    scratch::file f("text\n"), g("text\n");
    newname link(f, ".link"), sym(f, ".sym");
    ASSERT_EQ(::link(f.name(), link.name.c_str()), 0);
    ASSERT_EQ(symlink(f.name(), sym.name.c_str()), 0);
    int in = open(f.name(), O_RDONLY);
    for (const std::string &name : {std::string(f.name()), link.name, sym.name}) {
        auto p = pendingout::open(name.c_str());
        EXPECT_TRUE(p->isinput(in)) << name;
    }
    EXPECT_FALSE(pendingout::open(g.name())->isinput(in));
    close(in);
    // A device read and written is no loss: /dev/null is never an input.
    int null = open("/dev/null", O_RDONLY);
    EXPECT_FALSE(pendingout::open("/dev/null")->isinput(null));
    close(null);
    EXPECT_EQ(f.bytes(), "text\n");
}

TEST(Pendingout, ANameThatCannotBeCreated)
{
    EXPECT_EQ(pendingout::open("/nonexistent/kitbag/out"), nullptr);
    EXPECT_EQ(pendingout::open("/tmp"), nullptr);
}

}  // namespace
