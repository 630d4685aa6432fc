/*
 * Checks ZtTempFile against the real file system. The fixture makes a new directory for each test
 * and deletes it with all its contents afterwards, so a test may leave files behind inside it. Two
 * ways of use are covered: the static calls return a name and leave the file to the caller, while
 * an object owns its path until the name is released. The tests follow that ownership through
 * creation, renaming, removal and destruction, and then look at the disk to see what is left. The
 * remaining tests cover error codes and texts, inflating zlib data into the file, and name
 * uniqueness across threads.
 */
#include "ZtError.h"
#include "ZtTempFile.h"

#include "TestText.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace ZtCommonNS;

namespace {

// Uses lstat, so a symbolic link counts as existing by itself, whatever its target. The link test
// relies on this to tell removal of the link from removal of the target.
bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A file that cannot be opened reads as an empty string, so an empty result does not prove that
// the file is there.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios_base::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// name is head, 32 lower-case hexadecimal digits, tail.
bool isUniqueName(const std::string& name, const std::string& head, const std::string& tail)
{
    // The length test must come first: with a name shorter than the tail, name.size() -
    // tail.size() would wrap around and compare would throw.
    if (name.size() != head.size() + 32 + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    // isxdigit also accepts A to F, hence the second test. The casts are needed because both
    // functions are undefined for negative char values.
    for (size_t i = head.size(); i < head.size() + 32; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) ||
            std::isupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

class ZtTempFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zttmp-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        ASSERT_NE(nullptr, mkdtemp(pattern));
        // The slash is part of m_dir because ZtTempFile joins directory and prefix without adding
        // one.
        m_dir = std::string(pattern) + "/";
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(0, std::system(cmd.c_str()));
    }

    std::string m_dir;
};

TEST_F(ZtTempFileTest, NamesAreUniqueAndFilesPrivate)
{
    ::umask(022);
    std::string a = ZtTempFile::getTempFile(m_dir.c_str(), "img", ".bin").getMBString();
    std::string b = ZtTempFile::getTempFile(m_dir.c_str(), "img", ".bin").getMBString();
    EXPECT_NE(a, b);
    char pid[16];
    // The process id is padded to at least three hexadecimal digits: 10 becomes 00a, 4660 becomes
    // 1234.
    std::snprintf(pid, sizeof pid, "%03x", static_cast<unsigned>(::getpid()));
    for (const std::string& name : {a, b}) {
        EXPECT_TRUE(isUniqueName(name, m_dir + "img" + pid + "-", ".bin")) << name;
        struct stat st;
        ASSERT_EQ(0, ::lstat(name.c_str(), &st)) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(0, st.st_size);
        // With the umask of 022 set above, a file created with mode 0666 would show 0644 here, so
        // 0600 has to come from ZtTempFile itself. The mask 07777 also covers the set-id and
        // sticky bits.
        EXPECT_EQ(0600u, st.st_mode & 07777u);
    }
    // Null prefix and suffix add nothing.
    std::string bare = ZtTempFile::getTempFile(m_dir.c_str(), nullptr, nullptr).getMBString();
    EXPECT_TRUE(isUniqueName(bare, m_dir + pid + "-", "")) << bare;
}

TEST_F(ZtTempFileTest, DirectoryIsUsedAsGiven)
{
    // No '/' is put between the directory text and the prefix.
    std::string noSlash = m_dir.substr(0, m_dir.size() - 1);
    // The resulting file lies beside the fixture's directory, not in it: /tmp/zttmp-abcdef and x
    // give /tmp/zttmp-abcdefx followed by the unique part. TearDown does not reach it, so the test
    // has to remove it.
    ZtTempFile file(noSlash.c_str(), "x", nullptr);
    std::string name = file.getFileName().getMBString();
    EXPECT_EQ(0u, name.find(noSlash + "x")) << name;
    EXPECT_TRUE(exists(name));
    file.remove();
    EXPECT_FALSE(exists(name));

    // Without a directory the file goes to the temporary directory.
    std::string tempDir = ZtTempFile::getTempDirectory().getMBString();
    // Has to be fatal, since back() on an empty string is undefined.
    ASSERT_FALSE(tempDir.empty());
    EXPECT_EQ('/', tempDir.back());
    // The directory is this process's own.
    struct stat dirStat;
    ASSERT_EQ(0, lstat(tempDir.c_str(), &dirStat));
    EXPECT_TRUE(S_ISDIR(dirStat.st_mode));
    EXPECT_EQ(0700u, dirStat.st_mode & 0777);
    EXPECT_EQ(geteuid(), dirStat.st_uid);
    // Null and the empty text must both select the temporary directory. The cast gives both list
    // elements the same type, without which the list type cannot be deduced.
    for (const char* dir : {static_cast<const char*>(nullptr), ""}) {
        ZtTempFile t(dir, "zt-", ".tmp");
        std::string n = t.getFileName().getMBString();
        EXPECT_EQ(0u, n.find(tempDir + "zt-")) << n;
        EXPECT_TRUE(exists(n));
    }
}

TEST_F(ZtTempFileTest, OwnershipAndRemoval)
{
    // Declared outside the block so that the path can still be checked after the object is gone.
    std::string name;
    {
        ZtTempFile file(m_dir.c_str(), "own", nullptr);
        EXPECT_TRUE(file.isTempFile());
        name = file.getFileName().getMBString();
        EXPECT_TRUE(exists(name));
    }
    EXPECT_FALSE(exists(name)) << "the destructor removes the file";

    ZtTempFile kept(m_dir.c_str(), "keep", nullptr);
    // Releasing hands the file to the caller: the later remove() on the object must leave it on
    // disk, and the static removeTempFile is what deletes it.
    std::string keptName = kept.releaseFileName().getMBString();
    EXPECT_FALSE(kept.isTempFile());
    kept.remove();
    EXPECT_TRUE(exists(keptName));
    EXPECT_TRUE(ZtTempFile::removeTempFile(keptName.c_str()));
    EXPECT_FALSE(exists(keptName));
    EXPECT_TRUE(ZtTempFile::removeTempFile(keptName.c_str())) << "nothing there is success";
    EXPECT_TRUE(ZtTempFile::removeTempFile(nullptr));

    ZtTempFile none;
    EXPECT_FALSE(none.isTempFile());
    none.remove();

    ZtTempFile twice(m_dir.c_str(), "twice", nullptr);
    std::string twiceName = twice.getFileName().getMBString();
    twice.remove();
    // The second call finds no file and must not throw. The name stays readable after removal.
    twice.remove();
    EXPECT_FALSE(exists(twiceName));
    EXPECT_EQ(twiceName, twice.getFileName().getMBString());

    // setFileName removes the old file and owns the new path.
    ZtTempFile moving(m_dir.c_str(), "old", nullptr);
    std::string oldName = moving.getFileName().getMBString();
    std::string other = m_dir + "other.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // setFileName takes it over.
    std::ofstream(other) << "x";
    EXPECT_EQ(other, moving.setFileName(other.c_str()).getMBString());
    EXPECT_FALSE(exists(oldName));
    // The form with three arguments creates a new file, while the one above adopts an existing
    // path. Both drop the file owned before, so the files go in the order oldName, other.
    std::string fresh = moving.setFileName(m_dir.c_str(), "new", ".x").getMBString();
    EXPECT_FALSE(exists(other));
    EXPECT_TRUE(exists(fresh));
}

TEST_F(ZtTempFileTest, MissingDirectoryFailsWithError78)
{
    std::string missing = m_dir + "no/such/dir/";
    try {
        ZtTempFile::getTempFile(missing.c_str(), "p", ".s");
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(78, e.getErrorCode());
        EXPECT_EQ("ZtCommonNS::ZtTempFile", utf8(e.getSource()));
        std::string message = utf8(e.getRawMessage());
        std::string head = "Cannot create temporary file: " + missing + "p";
        // Only the head and the tail of the message are compared, because the process id and the
        // random digits stand between them.
        EXPECT_EQ(0u, message.find(head)) << message;
        std::string tail = ".s (cannot create)\n" + std::string(std::strerror(ENOENT));
        // Keeps the subtraction below from wrapping around when the message is shorter than the
        // expected tail.
        ASSERT_GE(message.size(), tail.size());
        EXPECT_EQ(tail, message.substr(message.size() - tail.size())) << message;
        EXPECT_EQ(-1, e.getLineNumber());
    }
    // The constructor and setFileName raise the same error; setFileName
    // keeps the old (removed) name then.
    EXPECT_THROW(ZtTempFile(missing.c_str(), nullptr, nullptr), ZtError);
    ZtTempFile file(m_dir.c_str(), "a", nullptr);
    std::string name = file.getFileName().getMBString();
    // The old file is removed before the new one is created. When creation fails, the object
    // therefore still has the old name, but the file is gone.
    EXPECT_THROW(file.setFileName(missing.c_str(), nullptr, nullptr), ZtError);
    EXPECT_EQ(name, file.getFileName().getMBString());
    EXPECT_FALSE(exists(name));
}

TEST_F(ZtTempFileTest, RemovalFailureIsError77)
{
    // A directory that is not empty cannot be removed.
    std::string dir = m_dir + "full";
    ASSERT_EQ(0, ::mkdir(dir.c_str(), 0700));
    std::ofstream(dir + "/inside") << "x";
    ZtTempFile file;
    file.setFileName(dir.c_str());
    try {
        file.remove();
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(77, e.getErrorCode());
        EXPECT_EQ("Cannot remove temporary file: " + dir + std::strerror(ENOTEMPTY),
                  utf8(e.getRawMessage()));
    }
    EXPECT_EQ(dir, file.getFileName().getMBString());
    // Gives up the directory so that the destructor does not try the failing removal again.
    file.releaseFileName();
    EXPECT_TRUE(exists(dir));
}

TEST_F(ZtTempFileTest, InflateWritesTheFileThroughNoLink)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + "\n";
    // compressBound gives the largest possible size for the buffer; compress then replaces size
    // with the bytes really written. That is why size, and not packed.size(), goes to inflate.
    uLongf size = compressBound(text.size());
    std::vector<unsigned char> packed(size);
    ASSERT_EQ(Z_OK, compress(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                             text.size()));

    ZtTempFile file(m_dir.c_str(), "z", nullptr);
    std::string name = file.getFileName().getMBString();
    EXPECT_TRUE(file.inflate(packed.data(), static_cast<unsigned>(size)));
    EXPECT_EQ(text, readFile(name));
    // Broken data: false, and what came before the fault is all there is.
    std::vector<unsigned char> broken(packed.begin(), packed.begin() + 2);
    // The two bytes kept are the zlib header. The low bits of 0xFF then select block type 3, which
    // deflate reserves, so decoding stops before any text comes out.
    broken.push_back(0xFF);
    broken.push_back(0xFF);
    EXPECT_FALSE(file.inflate(broken.data(), static_cast<unsigned>(broken.size())));
    EXPECT_LT(readFile(name).size(), text.size());

    ZtTempFile none;
    EXPECT_FALSE(none.inflate(packed.data(), static_cast<unsigned>(size)));

    // A link put in the file's place is not followed.
    std::string target = m_dir + "target";
    std::ofstream(target) << "keep";
    ZtTempFile linked;
    std::string link = m_dir + "link";
    ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
    linked.setFileName(link.c_str());
    // The refusal is reported as false and not as an exception, and the target must keep its
    // content. The remove() that follows deletes the link alone.
    EXPECT_FALSE(linked.inflate(packed.data(), static_cast<unsigned>(size)));
    EXPECT_EQ("keep", readFile(target));
    linked.remove();
    EXPECT_FALSE(exists(link));
    EXPECT_TRUE(exists(target));
}

TEST_F(ZtTempFileTest, ThreadsGetDistinctFiles)
{
    // Sized before the threads start and not resized later. Each thread appends only to its own
    // element, so no lock is needed.
    std::vector<std::vector<std::string>> names(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                names[t].push_back(
                    ZtTempFile::getTempFile(m_dir.c_str(), "t", nullptr).getMBString());
        });
    for (std::thread& t : threads)
        t.join();
    std::set<std::string> all;
    for (const auto& list : names)
        for (const std::string& n : list) {
            EXPECT_TRUE(exists(n));
            all.insert(n);
        }
    // Four threads with 50 names each make 200; a name given out twice would shrink the set.
    EXPECT_EQ(200u, all.size());
}

} // namespace
