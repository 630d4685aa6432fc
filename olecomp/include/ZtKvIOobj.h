// Byte sources of the compound-file reader: the abstract source, a file
// read through POSIX descriptors and a caller's standard input stream.
#ifndef ZTKVIOOBJ_H
#define ZTKVIOOBJ_H

#include "OleCompApi.h"

#include <unicode/unistr.h>

#include <cstdint>
#include <istream>

namespace OleCompNS {

using icu::UnicodeString;

class OLECOMP_API ZtKvIOobj {
public:
    enum {
        FLAG_OPEN = 0x1,
        FLAG_BINARY = 0x4,
        FLAG_WRITE = 0x8
    };

    ZtKvIOobj() : flags(0), size(0) {}
    virtual ~ZtKvIOobj();

    virtual bool Open() = 0;
    virtual bool Close() = 0;
    // Bytes read (0 at the end), or -1.
    virtual int Read(char* buffer, int count) const;
    virtual int Write(const char* data, int count) const;
    // whence 0 start, 1 current position, 2 end.
    virtual bool Seek(long offset, int whence) const;
    virtual long Tell() const;

    bool isOpen() const { return (flags & FLAG_OPEN) != 0; }
    // The byte length, measured when the source was opened for reading.
    int64_t getSize() const { return size; }

protected:
    int32_t flags;
    int64_t size;

private:
    ZtKvIOobj(const ZtKvIOobj&) = delete;
    ZtKvIOobj& operator=(const ZtKvIOobj&) = delete;
};

// A file read (or written) through a POSIX descriptor. Mode strings: 'r'
// reading, 'w' writing (created with permission 0600, neither truncated nor
// appended to), 'b' and 't' set and clear the binary flag, which changes
// nothing else.
class OLECOMP_API ZtKvFileIOobj : public ZtKvIOobj {
public:
    ZtKvFileIOobj(const char* path, const char* mode);
    ZtKvFileIOobj(const UnicodeString& path, const char* mode);
    // Adopts an open descriptor; once Open has run, Close closes it.
    ZtKvFileIOobj(int fd, const char* mode);
    ~ZtKvFileIOobj() override;

    // In read mode a directory is refused.
    bool Open() override;
    bool Close() override;
    int Read(char* buffer, int count) const override;
    int Write(const char* data, int count) const override;
    bool Seek(long offset, int whence) const override;
    long Tell() const override;

private:
    void setMode(const char* mode);

    UnicodeString widePath;
    char* path;
    int fd;
};

// A caller's input stream, neither owned nor closed. The stream's position is
// the source's position.
class OLECOMP_API ZtKvStreamIOobj : public ZtKvIOobj {
public:
    explicit ZtKvStreamIOobj(std::istream* in);
    ~ZtKvStreamIOobj() override;

    bool Open() override;
    bool Close() override;
    // 0 without reading while the stream is at its end: seeking does not
    // clear that state, the caller does.
    int Read(char* buffer, int count) const override;
    bool Seek(long offset, int whence) const override;
    long Tell() const override;

private:
    std::istream* stream;
};

} // namespace OleCompNS

#endif
