// The byte sources: files through descriptors and callers' streams.
#include "ZtKvIOobj.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

using namespace OleCompNS;
using namespace olecomptest;

namespace {

std::string tempPath(const char* name)
{
    return ::testing::TempDir() + name;
}

// Probes descriptor numbers 0 to 1023 with F_GETFD, which fails with -1 on a number that is not
// open. Only the difference between two calls matters, since the test runner holds descriptors of
// its own.
int openDescriptors()
{
    int n = 0;
    for (int fd = 0; fd < 1024; ++fd)
        n += fcntl(fd, F_GETFD) != -1;
    return n;
}

// Accepts either outcome: Open may refuse the FIFO, or succeed as long as the size is 0 and Read
// gives 0 or a negative result.
void expectFifoReadsNothing(const std::string& fifo)
{
    ZtKvFileIOobj io(fifo.c_str(), "rb");
    if (io.Open()) {
        EXPECT_EQ(0, io.getSize());
        char b[4];
        EXPECT_LE(io.Read(b, 4), 0);
    }
}

TEST(ZtKvFileIOobj, ReadsAFileAndMeasuresIt)
{
    std::string path = tempPath("kvio_read.bin");
    writeFile(path, pattern(1, 3000));
    ZtKvFileIOobj io(path.c_str(), "rb");
    EXPECT_EQ(0, io.getSize());
    ASSERT_TRUE(io.Open());
    EXPECT_TRUE(io.Open()); // open already: nothing happens
    EXPECT_EQ(3000, io.getSize());
    EXPECT_EQ(0, io.Tell());
    // The second argument works like lseek's: 0 from the start, 1 from the current position, 2
    // from the end. Here 3000 - 1000 gives 2000.
    ASSERT_TRUE(io.Seek(-1000, 2));
    EXPECT_EQ(2000, io.Tell());
    char buf[2000];
    // Only 1000 bytes remain for a 2000-byte buffer, so the read is short. The next one returns 0
    // for end of file, while a closed object returns -1.
    EXPECT_EQ(1000, io.Read(buf, sizeof buf));
    EXPECT_EQ(pattern(1, 3000).substr(2000), std::string(buf, 1000));
    EXPECT_EQ(0, io.Read(buf, sizeof buf));
    EXPECT_TRUE(io.Seek(10, 0));
    EXPECT_TRUE(io.Seek(5, 1));
    EXPECT_EQ(15, io.Tell());
    EXPECT_FALSE(io.Seek(0, 3));
    EXPECT_FALSE(io.Seek(-5, 0));
    EXPECT_EQ(-1, io.Write("x", 1)); // opened read-only
    EXPECT_TRUE(io.Close());
    EXPECT_TRUE(io.Close());
    EXPECT_EQ(-1, io.Read(buf, 1));
}

TEST(ZtKvFileIOobj, RefusesDirectoriesAndMissingFilesWithoutLeakingADescriptor)
{
    // The four objects below are still alive at the second count, so a refused Open must have
    // released its descriptor itself, without help from a destructor.
    int before = openDescriptors();
    ZtKvFileIOobj dir(::testing::TempDir().c_str(), "rb");
    EXPECT_FALSE(dir.Open());
    ZtKvFileIOobj missing(tempPath("kvio_no_such_file").c_str(), "r");
    EXPECT_FALSE(missing.Open());
    ZtKvFileIOobj none(static_cast<const char*>(nullptr), "rb");
    EXPECT_FALSE(none.Open());
    ZtKvFileIOobj empty(UnicodeString(), "rb");
    EXPECT_FALSE(empty.Open());
    EXPECT_EQ(before, openDescriptors());

    // A FIFO without a writer neither blocks the open nor reads as a file.
    std::string fifo = tempPath("kvio_fifo");
    // mkfifo fails if the name exists, so a leftover from an aborted run has to go first.
    unlink(fifo.c_str());
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    expectFifoReadsNothing(fifo);
    unlink(fifo.c_str());
}

TEST(ZtKvFileIOobj, WritingOverwritesFromTheStartAndKeepsTheTail)
{
    std::string path = tempPath("kvio_write.bin");
    writeFile(path, "0123456789");
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    const mode_t mode = st.st_mode & 0777u;
    {
        // Unlike fopen, "wb" does not truncate here: 3 bytes written over 10 leave the last 7. The
        // scope destroys the object before the file is read back.
        ZtKvFileIOobj io(path.c_str(), "wb");
        ASSERT_TRUE(io.Open());
        EXPECT_EQ(3, io.Write("abc", 3));
    }
    EXPECT_EQ("abc3456789", readFile(path));
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(mode, st.st_mode & 0777u) << "an existing file keeps its mode";
    std::string fresh = tempPath("kvio_fresh.bin");
    // The file must be absent, or Open would keep its old mode and the 0600 check would not test
    // creation.
    unlink(fresh.c_str());
    {
        ZtKvFileIOobj io(fresh.c_str(), "w");
        ASSERT_TRUE(io.Open());
        EXPECT_EQ(2, io.Write("hi", 2));
    }
    ASSERT_EQ(0, stat(fresh.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    EXPECT_EQ("hi", readFile(fresh));
}

TEST(ZtKvFileIOobj, WidePathsAndAdoptedDescriptors)
{
    std::string path = tempPath("kvio_\xE6\x97\xA5\xE6\x9C\xAC.bin"); // a non-ASCII name
    writeFile(path, "wide");
    ZtKvFileIOobj wide(UnicodeString::fromUTF8(path), "rb");
    ASSERT_TRUE(wide.Open());
    char buf[8];
    EXPECT_EQ(4, wide.Read(buf, sizeof buf));
    EXPECT_EQ("wide", std::string(buf, 4));

    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        ZtKvFileIOobj adopted(fd, "rb");
        ASSERT_TRUE(adopted.Open());
        EXPECT_EQ(4, adopted.getSize());
        EXPECT_EQ(4, adopted.Read(buf, sizeof buf));
    }
    // Check this before anything else opens a descriptor, because the system reuses the lowest
    // free number.
    EXPECT_EQ(-1, fcntl(fd, F_GETFD)) << "the destructor closes an adopted descriptor";
    ZtKvFileIOobj negative(-1, "rb");
    EXPECT_FALSE(negative.Open());
}

TEST(ZtKvStreamIOobj, ReadsTheCallersStreamFromItsStart)
{
    std::istringstream in(pattern(2, 1000));
    // Moves the caller's position to 300 to show that Open rewinds: Tell gives 0 and the first
    // bytes read are the pattern's start.
    in.seekg(300);
    ZtKvStreamIOobj io(&in);
    ASSERT_TRUE(io.Open());
    EXPECT_EQ(1000, io.getSize());
    EXPECT_EQ(0, io.Tell());
    char buf[1200];
    EXPECT_EQ(100, io.Read(buf, 100));
    EXPECT_EQ(pattern(2, 100), std::string(buf, 100));
    ASSERT_TRUE(io.Seek(50, 1));
    EXPECT_EQ(150, io.Tell());
    ASSERT_TRUE(io.Seek(-10, 2));
    // Asking for 1200 bytes with 10 left sets both eofbit and failbit on the stream.
    EXPECT_EQ(10, io.Read(buf, 1200)); // short: the end was reached
    // After a read has met the end, nothing more comes until the caller
    // clears the stream's state.
    EXPECT_FALSE(io.Seek(0, 0));
    EXPECT_EQ(0, io.Read(buf, 10));
    EXPECT_EQ(-1, io.Tell());
    in.clear();
    EXPECT_TRUE(io.Seek(0, 0));
    // Stops well short of the end, so no state bit is set and the final good() check can hold.
    EXPECT_EQ(10, io.Read(buf, 10));
    EXPECT_EQ(-1, io.Write("x", 1));
    EXPECT_TRUE(io.Close());
    EXPECT_TRUE(in.good()) << "closing leaves the stream alone";
}

} // namespace
