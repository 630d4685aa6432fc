// Packages held in storages: an OOXML or ODF document embedded as an OLE
// object keeps its ZIP package either as a whole stream or inside the
// native-data record of "\1Ole10Native".
#include "dtct_storage.h"
#include "VYR_dtctcomm.h"
#include "dtct_internal.h"

#include "ZtMemStream.h"

#include <algorithm>
#include <cstring>

namespace VYR_dtctcomm_cpp {

const FmtCodeAndOleKey tblFmtCodeAndOleKey[] = {
    {DTCT_FMT_OLE10NATIVE, "\x01Ole10Native"},
    {DTCT_FMT_PACKAGE, "Package"},
    {DTCT_FMT_PACKAGE_STREAM, "package_stream"},
    {DTCT_FMT_NONE, ""},
};

unsigned get_uint32(const unsigned char* p)
{
    return p[0] | (unsigned(p[1]) << 8) | (unsigned(p[2]) << 16) | (unsigned(p[3]) << 24);
}

bool findOoxOdfDataOlePackage(const unsigned char*, int64_t size, int64_t& offset, unsigned& length)
{
    offset = 0;
    length = static_cast<unsigned>(size);
    return true;
}

// The native data is not found by parsing the label, file-name and command
// fields before it: the first "PK" whose preceding length word agrees with
// the record's total is taken. A length that runs past the stream is a
// damaged record, not a package.
bool findOoxOdfDataOle10Native(const unsigned char* data, int64_t size, int64_t& offset,
                               unsigned& length)
{
    offset = 0;
    length = 0;
    if (size <= 10)
        return false;
    const int64_t total = get_uint32(data);
    for (int64_t k = 0; k + 5 < size; ++k) {
        if (data[k + 4] != 'P' || data[k + 5] != 'K')
            continue;
        const unsigned candidate = get_uint32(data + k);
        length = candidate;
        if (int64_t(candidate) == total - 2 - k && k + 4 + int64_t(candidate) <= size) {
            offset = k + 4;
            return true;
        }
    }
    return false;
}

bool findOoxOdfData(const unsigned char* data, int64_t size, int64_t& offset, unsigned& length,
                    ENdetectFmt format)
{
    switch (format) {
    case DTCT_FMT_OLE10NATIVE:
        return findOoxOdfDataOle10Native(data, size, offset, length);
    case DTCT_FMT_PACKAGE:
    case DTCT_FMT_PACKAGE_STREAM:
        return findOoxOdfDataOlePackage(data, size, offset, length);
    default:
        return false;
    }
}

namespace {

// Memory for a stream grows in steps of at most this many bytes, as they
// arrive.
constexpr int64_t kReadStep = int64_t(64) << 10;

// The stream's size bytes, from VYR_malloc; null when fewer arrive or
// memory runs out. The stated size never sizes an allocation on its own: a
// directory entry may state any size, the file holds no more than itself.
unsigned char* readStated(VYR_2STREAM_STRUCT* s, int64_t size)
{
    int64_t room = std::min(size, kReadStep);
    auto* buf = static_cast<unsigned char*>(VYR_malloc(static_cast<size_t>(room)));
    int64_t got = 0;
    while (buf && got < size) {
        if (got == room) {
            room = std::min(size, room + std::max(room, kReadStep));
            auto* grown = static_cast<unsigned char*>(VYR_realloc(buf, static_cast<size_t>(room)));
            if (!grown)
                break;
            buf = grown;
        }
        const int n = VYR_2OLEreadStream(s, buf + got, static_cast<long>(room - got));
        if (n <= 0)
            break;
        got += n;
    }
    if (buf && got == size)
        return buf;
    VYR_free(buf);
    return nullptr;
}

} // namespace

char* getOoxOdfData(tag_VYR_STORAGE* storage, unsigned& length)
{
    return getOoxOdfData(storage, length, kMaxPackageStream);
}

char* getOoxOdfData(tag_VYR_STORAGE* storage, unsigned& length, int64_t limit)
{
    length = 0;
    if (!storage)
        return nullptr;
    VYR_2STREAM_STRUCT* s = nullptr;
    ENdetectFmt format = DTCT_FMT_NONE;
    // Only the first stream that opens is looked at.
    for (const FmtCodeAndOleKey* row = tblFmtCodeAndOleKey; row->format != DTCT_FMT_NONE; ++row) {
        s = VYR_2OLEopenStream(storage, row->name);
        if (s) {
            format = row->format;
            break;
        }
    }
    if (!s)
        return nullptr;
    const int64_t size = s->Size;
    if (size <= 0 || size > kMaxPackageStream || size > limit) {
        VYR_2OLEcloseStream(s);
        return nullptr;
    }
    unsigned char* buf = readStated(s, size);
    VYR_2OLEcloseStream(s);
    if (!buf)
        return nullptr;
    char* copy = nullptr;
    int64_t offset = 0;
    unsigned n = 0;
    if (findOoxOdfData(buf, size, offset, n, format) && n > 0) {
        copy = static_cast<char*>(VYR_malloc(n));
        if (copy) {
            std::memcpy(copy, buf + offset, n);
            length = n;
        }
    }
    VYR_free(buf);
    return copy;
}

bool getOoxOdfDataAsMemStream(tag_VYR_STORAGE* storage, ZtCommonNS::ZtMemStream& out)
{
    return getOoxOdfDataAsMemStream(storage, out, kMaxPackageStream);
}

bool getOoxOdfDataAsMemStream(tag_VYR_STORAGE* storage, ZtCommonNS::ZtMemStream& out, int64_t limit)
{
    unsigned length = 0;
    char* data = getOoxOdfData(storage, length, limit);
    if (!data)
        return false;
    bool ok = true;
    try {
        out.write(data, length);
    } catch (...) {
        ok = false;
    }
    VYR_free(data);
    return ok && !out.bad();
}

} // namespace VYR_dtctcomm_cpp
