// What the WPS filter's tests share: the fixtures' paths, the caller's
// records for a layout, the entries called into a fresh file, and a
// context that writes UTF-8 into a string for the readers' tests.
#ifndef KSWPS_TEST_SUPPORT_H
#define KSWPS_TEST_SUPPORT_H

#include "filter_test_support.h"
#include "kswps_internal.h"

#include <sstream>
#include <string>
#include <vector>

// The nested-document entry, which only this filter's tests call directly.
extern "C" int GetText4WithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                                       OleErrCallback);

namespace kswpstest {

std::string fixture(const char* name);

// The text written with "\n" for each line end, as the file entry writes
// it in UTF-8 (without the byte-order mark).
std::string lines(const std::string& text);

struct Result {
    int status;
    bool exists;
    std::string text; // without the byte-order mark
    std::string log;
};

Result extractFile(const std::string& src, uint16_t code = vyrkswps::kCode2002, uint32_t option = 0,
                   uint32_t option1 = 0, int64_t size = 0);

// A context writing UTF-8 (no byte-order mark) into a string.
struct Harness {
    TEXTINFO_V5 ti;
    VYR_DOCINFO di;
    std::ostringstream os;
    vyrkswps::WpsCtx c;
    explicit Harness(uint32_t option = 0, uint32_t option1 = 0, const char* set = "UTF-8");
    std::string text() const { return os.str(); }
};

// Little-endian record bytes.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u8(uint8_t x);
    Bytes& u16(uint16_t x);
    Bytes& u32(uint32_t x);
    Bytes& zeros(size_t n);
    Bytes& raw(const std::string& s);
    Bytes& add(const Bytes& b);
    // A new-class tag whose name's bytes sum to code.
    Bytes& newClass(uint16_t code);
    Bytes& prop(size_t dataLen = 0, uint32_t word8 = 0);
};

std::string classNameFor(uint16_t code);

} // namespace kswpstest

#endif
