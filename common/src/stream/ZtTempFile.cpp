#include "ZtTempFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <streambuf>
#include <string>

#include "ZtCommonError.h"
#include "ZtInitOrder.h"
#include "ZtUUID.h"
#include "ZtUtil.h"

namespace ZtCommonNS {

namespace {

// Serialises file creation and the directory cache.
ZtLock s_mkTempLock ZT_INIT_LOCKS;
UnicodeString* s_tempDirectory = nullptr; // built on first use, under the lock

std::string s_privateDirectory; // made by getTempDirectory, removed at unload when empty

struct TempDirectoryFree {
    ~TempDirectoryFree()
    {
        delete s_tempDirectory;
        s_tempDirectory = nullptr;
        if (!s_privateDirectory.empty())
            rmdir(s_privateDirectory.c_str());
    }
} s_tempDirectoryFree;

// Failed creations (other than a name already taken) before giving up.
constexpr int kCreateAttempts = 100;
// Names found taken before giving up: with 128 random bits per name this
// only happens when something keeps making the names we try.
constexpr int kTakenNames = 1000;
constexpr int kRemoveAttempts = 10;

UnicodeString systemErrorText(int err)
{
    return UnicodeString(std::strerror(err));
}

// Something (a file, a directory, a link, dangling or not) is at path.
bool somethingAt(const char* path)
{
    struct stat st;
    return path && ::lstat(path, &st) == 0;
}

// Removes path with retries; 0 when nothing is left, else the errno of the
// last attempt.
int removeWithRetries(const char* path)
{
    if (!somethingAt(path))
        return 0;
    int err = 0;
    for (int attempt = 1; attempt <= kRemoveAttempts; ++attempt) {
        if (std::remove(path) == 0)
            return 0;
        err = errno;
        if (err == ENOENT)
            return 0; // gone meanwhile
        if (attempt < kRemoveAttempts)
            ::usleep(100000);
    }
    return err;
}

// An output stream buffer over a file descriptor, so that inflated data goes
// to the file as it comes instead of piling up in memory.
class FdOutBuf : public std::streambuf
{
public:
    explicit FdOutBuf(int fd) : m_fd(fd), m_failed(false)
    {
        setp(m_buffer, m_buffer + sizeof m_buffer);
    }
    ~FdOutBuf() override { flushOut(); }

    bool failed() const { return m_failed; }
    bool flushOut()
    {
        const char* p = pbase();
        size_t left = static_cast<size_t>(pptr() - pbase());
        while (left > 0 && !m_failed) {
            ssize_t n = ::write(m_fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_failed = true;
                break;
            }
            p += n;
            left -= static_cast<size_t>(n);
        }
        setp(m_buffer, m_buffer + sizeof m_buffer);
        return !m_failed;
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!flushOut())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return flushOut() ? 0 : -1; }

private:
    int m_fd;
    bool m_failed;
    char m_buffer[4096];
};

} // namespace

ZtTempFile::ZtTempFile() {}

ZtTempFile::ZtTempFile(const char* dir, const char* prefix, const char* suffix)
    : fileName(getTempFile(dir, prefix, suffix))
{}

ZtTempFile::~ZtTempFile()
{
    try {
        remove();
    } catch (...) {
        // A destructor cannot report; the file stays behind.
    }
}

ZtCStr ZtTempFile::setFileName(const char* path)
{
    remove();
    fileName = path ? UnicodeString(path) : UnicodeString();
    return getFileName();
}

ZtCStr ZtTempFile::setFileName(const char* dir, const char* prefix, const char* suffix)
{
    remove();
    fileName = getTempFile(dir, prefix, suffix);
    return getFileName();
}

ZtCStr ZtTempFile::releaseFileName()
{
    ZtCStr name(fileName);
    fileName.remove();
    return name;
}

bool ZtTempFile::inflate(const unsigned char* data, unsigned len) const
{
    if (fileName.isEmpty())
        return false;
    ZtCStr name(fileName);
    // The file is normally there (made with mode 0600); should it have gone,
    // it is made again with the same mode, and a link put in its place is
    // not followed.
    int fd = ::open(name.getMBString().c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok;
    {
        FdOutBuf buf(fd);
        std::ostream out(&buf);
        ok = ZtUtil::inflate(out, data, len);
        ok = buf.flushOut() && ok;
    }
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

void ZtTempFile::remove() const
{
    if (fileName.isEmpty())
        return;
    ZtCStr name(fileName);
    int err = removeWithRetries(name.getMBString().c_str());
    if (err != 0) {
        UnicodeString detail(fileName);
        detail.append(systemErrorText(err));
        throwCommonError(ZtCOMMON_ERR_REMOVE_TEMP_FILE, ZtSRC_ZtTempFile, detail);
    }
}

bool ZtTempFile::removeTempFile(const char* path)
{
    return removeWithRetries(path) == 0;
}

ZtCStr ZtTempFile::getTempDirectory()
{
    ZtMutex guard(&s_mkTempLock);
    // A directory of this process's own (mode 0700) below the one the C
    // library makes its temporary names in, so that no other user can even
    // list the files; made again when something removed it meanwhile.
    struct stat st;
    if (s_tempDirectory) {
        std::string path;
        s_tempDirectory->toUTF8String(path);
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            delete s_tempDirectory;
            s_tempDirectory = nullptr;
        }
    }
    if (!s_tempDirectory) {
        std::string base(P_tmpdir);
        if (base.empty())
            base = ".";
        if (base.back() == '/')
            base.pop_back();
        std::string dir = base + "/quillframe-XXXXXX";
        if (mkdtemp(&dir[0])) {
            s_privateDirectory = dir;
            dir += '/';
        } else {
            // Still safe: every file is created exclusively with mode 0600.
            dir = base + '/';
        }
        s_tempDirectory = new UnicodeString(UnicodeString::fromUTF8(dir));
    }
    return ZtCStr(*s_tempDirectory);
}

ZtCStr ZtTempFile::getTempFile(const char* dir, const char* prefix, const char* suffix)
{
    ZtMutex guard(&s_mkTempLock);
    UnicodeString base =
        (dir && *dir) ? UnicodeString::fromUTF8(dir) : UnicodeString(getTempDirectory());
    UnicodeString prefixText = prefix ? UnicodeString(prefix) : UnicodeString();
    UnicodeString suffixText = suffix ? UnicodeString(suffix) : UnicodeString();
    unsigned pid = static_cast<unsigned>(::getpid());

    int failures = 0;
    int taken = 0;
    for (;;) {
        ZtUUID uuid;
        const unsigned char* b = uuid.getBytes();
        unsigned w[4];
        for (int i = 0; i < 4; ++i)
            w[i] = static_cast<unsigned>(b[4 * i]) << 24 |
                   static_cast<unsigned>(b[4 * i + 1]) << 16 |
                   static_cast<unsigned>(b[4 * i + 2]) << 8 | static_cast<unsigned>(b[4 * i + 3]);
        char unique[64];
        std::snprintf(unique, sizeof unique, "%03x-%08x%08x%08x%08x", pid, w[0], w[1], w[2], w[3]);
        ZtCStr name(base + prefixText + UnicodeString(unique, -1, US_INV) + suffixText);

        // Exclusive creation: an existing file or link of that name is
        // never opened, and nobody else can read the file.
        int fd = ::open(name.getMBString().c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        int err = errno;
        if (err == EEXIST && ++taken < kTakenNames)
            continue;
        if (++failures >= kCreateAttempts || err == EEXIST) {
            UnicodeString detail(name);
            detail.append(u" (cannot create)\n");
            detail.append(systemErrorText(err));
            throwCommonError(ZtCOMMON_ERR_CREATE_TEMP_FILE, ZtSRC_ZtTempFile, detail);
        }
    }
}

} // namespace ZtCommonNS
