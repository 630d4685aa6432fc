// A compound-file stream as a standard input stream buffer.
#ifndef ZTOLESTREAMBUF_H
#define ZTOLESTREAMBUF_H

#include "OleCompApi.h"
#include "ZtOleCompFile.h"

#include <streambuf>

namespace OleCompNS {

// Reads the stream from where it stands when the buffer is made, at most
// limit bytes (a negative limit: to the end). The stream stays the caller's.
class OLECOMP_API ZtOleStreamBuf : public std::streambuf {
public:
    ZtOleStreamBuf(ZtOleCompStream* stream, int limit);
    ~ZtOleStreamBuf() override;

protected:
    int_type underflow() override;

private:
    ZtOleStreamBuf(const ZtOleStreamBuf&) = delete;
    ZtOleStreamBuf& operator=(const ZtOleStreamBuf&) = delete;

    static constexpr int kBufferSize = 4096;

    ZtOleCompStream* stream;
    int limit;
    int64_t refills;
    char* buffer;
};

} // namespace OleCompNS

#endif
