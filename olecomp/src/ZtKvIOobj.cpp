/*
 * Gives document readers one interface to bytes that come from a POSIX descriptor or a
 * std::istream. The base class answers reads, writes, seeks and tells with failure, so a derived
 * class overrides what its source can do. Open must come first: it obtains or checks the source,
 * measures its size for reading and sets FLAG_OPEN. Seek, Read and Tell then work on the position
 * that the descriptor or stream itself keeps, so users sharing one object must seek before they
 * read.
 */
#include "ZtKvIOobj.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace OleCompNS {

// ---- ZtKvIOobj --------------------------------------------------------------

ZtKvIOobj::~ZtKvIOobj() {}

int ZtKvIOobj::Read(char*, int) const { return -1; }

int ZtKvIOobj::Write(const char*, int) const { return -1; }

bool ZtKvIOobj::Seek(long, int) const { return false; }

long ZtKvIOobj::Tell() const { return -1; }

// ---- ZtKvFileIOobj ----------------------------------------------------------

ZtKvFileIOobj::ZtKvFileIOobj(const char* p, const char* mode) : path(nullptr), fd(-1)
{
    // The copy takes n + 1 bytes to include the terminating zero. A null p or a failed malloc
    // leaves path null, and Open then fails because fd stays -1.
    if (p) {
        size_t n = std::strlen(p);
        path = static_cast<char*>(std::malloc(n + 1));
        if (path)
            std::memcpy(path, p, n + 1);
    }
    setMode(mode);
}

ZtKvFileIOobj::ZtKvFileIOobj(const UnicodeString& p, const char* mode)
    : widePath(p), path(nullptr), fd(-1)
{
    setMode(mode);
}

// With no path set, Open skips both path branches and goes on with the given descriptor. Once
// open, Close closes that descriptor too.
ZtKvFileIOobj::ZtKvFileIOobj(int adopted, const char* mode) : path(nullptr), fd(adopted)
{
    setMode(mode);
}

ZtKvFileIOobj::~ZtKvFileIOobj()
{
    Close();
    std::free(path);
}

void ZtKvFileIOobj::setMode(const char* mode)
{
    // Letters apply from left to right, so the later of two opposites wins: "rw" ends up writable.
    // A null mode leaves the flags alone.
    for (const char* m = mode; m && *m; ++m) {
        switch (*m) {
        case 'r':
            flags &= ~FLAG_WRITE;
            break;
        case 'w':
            flags |= FLAG_WRITE;
            break;
        case 'b':
            flags |= FLAG_BINARY;
            break;
        case 't':
            flags &= ~FLAG_BINARY;
            break;
        default:
            break;
        }
    }
}

bool ZtKvFileIOobj::Open()
{
    if (isOpen())
        return true;
    const bool write = (flags & FLAG_WRITE) != 0;
    // O_NONBLOCK keeps a FIFO named as a document from blocking the open;
    // it changes nothing for regular files.
    const int oflags = (write ? (O_RDWR | O_CREAT) : (O_RDONLY | O_NONBLOCK)) | O_CLOEXEC;
    // The 0600 counts only when O_CREAT makes a new file. There is no O_TRUNC, so an existing file
    // keeps its content.
    if (path) {
        fd = ::open(path, oflags, 0600);
    } else if (!widePath.isEmpty()) {
        std::string utf8;
        widePath.toUTF8String(utf8);
        fd = ::open(utf8.c_str(), oflags, 0600);
    }
    if (fd < 0)
        return false;
    if (!write) {
        // open() succeeds on a directory with O_RDONLY, so the type has to be checked here for the
        // open to fail.
        struct stat st;
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            fd = -1;
            return false;
        }
    }
    flags |= FLAG_OPEN;
    if (!write) {
        // A pipe cannot seek: lseek gives -1 and size becomes 0. For other sources the rewind is
        // needed, or the first read would start at the end.
        off_t end = ::lseek(fd, 0, SEEK_END);
        size = end > 0 ? static_cast<int64_t>(end) : 0;
        ::lseek(fd, 0, SEEK_SET);
    }
    return true;
}

bool ZtKvFileIOobj::Close()
{
    if (isOpen()) {
        if (fd >= 0)
            ::close(fd);
        // Resetting fd keeps a second Close from closing a number the system has since given to
        // another file.
        fd = -1;
        flags &= ~FLAG_OPEN;
    }
    return true;
}

int ZtKvFileIOobj::Read(char* buffer, int count) const
{
    if (fd < 0 || !buffer || count < 0)
        return -1;
    // A read may deliver less than asked without being at the end (signals,
    // pipes): go on until the count or the end.
    int done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, buffer + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes already delivered win over the error: 300 bytes and then a failure return 300,
        // while a failure at once returns -1.
        if (n < 0)
            return done > 0 ? done : -1;
        if (n == 0)
            break;
        done += static_cast<int>(n);
    }
    return done;
}

int ZtKvFileIOobj::Write(const char* data, int count) const
{
    if (fd < 0 || !data || count < 0)
        return -1;
    ssize_t n;
    do {
        n = ::write(fd, data, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    return static_cast<int>(n);
}

bool ZtKvFileIOobj::Seek(long offset, int whence) const
{
    if (fd < 0 || whence < 0 || whence > 2)
        return false;
    static const int origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return ::lseek(fd, static_cast<off_t>(offset), origins[whence]) >= 0;
}

long ZtKvFileIOobj::Tell() const
{
    if (fd < 0)
        return -1;
    return static_cast<long>(::lseek(fd, 0, SEEK_CUR));
}

// ---- ZtKvStreamIOobj --------------------------------------------------------

ZtKvStreamIOobj::ZtKvStreamIOobj(std::istream* in) : stream(in)
{
    flags |= FLAG_BINARY;
}

ZtKvStreamIOobj::~ZtKvStreamIOobj() {}

bool ZtKvStreamIOobj::Open()
{
    if (isOpen())
        return true;
    if (stream) {
        stream->seekg(0, std::ios::end);
        std::streamoff end = stream->fail() ? 0 : static_cast<std::streamoff>(stream->tellg());
        size = end > 0 ? static_cast<int64_t>(end) : 0;
        stream->seekg(0, std::ios::beg);
    }
    flags |= FLAG_OPEN;
    return true;
}

bool ZtKvStreamIOobj::Close() { return true; }

int ZtKvStreamIOobj::Read(char* buffer, int count) const
{
    // Bad arguments and the end of the stream both give 0 here, whereas the file class returns -1
    // for bad arguments.
    if (!stream || !buffer || count <= 0 || stream->eof())
        return 0;
    // A read that meets the end sets failbit even though bytes arrived, so the result comes from
    // gcount and not from the stream state.
    stream->read(buffer, count);
    return static_cast<int>(stream->gcount());
}

bool ZtKvStreamIOobj::Seek(long offset, int whence) const
{
    if (!stream || whence < 0 || whence > 2)
        return false;
    static const std::ios::seekdir dirs[] = {std::ios::beg, std::ios::cur, std::ios::end};
    stream->seekg(static_cast<std::streamoff>(offset), dirs[whence]);
    return !stream->bad() && !stream->fail();
}

long ZtKvStreamIOobj::Tell() const
{
    if (!stream || stream->bad() || stream->fail())
        return -1;
    return static_cast<long>(stream->tellg());
}

} // namespace OleCompNS
