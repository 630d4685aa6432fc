// Finding the package in the streams of a storage (dtct_storage.cpp);
// internal to the library, reached by its tests.
#ifndef DTCT_STORAGE_H
#define DTCT_STORAGE_H

#include "vyr_protocol.h"

#include <stdint.h>

namespace ZtCommonNS {
class ZtMemStream;
}

namespace VYR_dtctcomm_cpp {

enum ENdetectFmt {
    DTCT_FMT_NONE = 0,
    DTCT_FMT_OLE10NATIVE = 378,
    DTCT_FMT_PACKAGE = 407,
    DTCT_FMT_PACKAGE_STREAM = 408
};

struct FmtCodeAndOleKey {
    ENdetectFmt format;
    const char* name;
};

// The streams that may hold a package, in the order they are tried; the
// row of DTCT_FMT_NONE ends the table.
extern const FmtCodeAndOleKey tblFmtCodeAndOleKey[];

// The largest package stream copied into memory.
constexpr int64_t kMaxPackageStream = int64_t(256) << 20;

unsigned get_uint32(const unsigned char* p);
bool findOoxOdfData(const unsigned char* data, int64_t size, int64_t& offset, unsigned& length,
                    ENdetectFmt format);
bool findOoxOdfDataOlePackage(const unsigned char* data, int64_t size, int64_t& offset,
                              unsigned& length);
bool findOoxOdfDataOle10Native(const unsigned char* data, int64_t size, int64_t& offset,
                               unsigned& length);
// A copy of the package from VYR_malloc (freed with VYR_free) and its
// length; null when there is none.
char* getOoxOdfData(tag_VYR_STORAGE* storage, unsigned& length);
// As above, and null when the stream states more than limit bytes (the
// detection's size rule: the input file's size).
char* getOoxOdfData(tag_VYR_STORAGE* storage, unsigned& length, int64_t limit);
bool getOoxOdfDataAsMemStream(tag_VYR_STORAGE* storage, ZtCommonNS::ZtMemStream& out,
                              int64_t limit);

} // namespace VYR_dtctcomm_cpp

#endif
