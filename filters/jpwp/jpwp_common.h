// What the three Japanese word-processor filters (JBW, WRT, OASYS) share:
// a cached reader over the input, the output target (a file or the caller's
// stream) with its 64-bit byte total, one conversion through the runtime's
// converter, and the line-end kind of the option word.
#ifndef VYR_JPWP_COMMON_H
#define VYR_JPWP_COMMON_H

#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

namespace vyrjpwp {

// Random access to an open file through a small page cache: the filters
// read byte by byte at absolute offsets, and every read past the end fails.
class Input
{
public:
    explicit Input(FILE* f);
    int64_t size() const { return size_; }
    bool byteAt(int64_t pos, uint8_t& b);
    // All n bytes at pos, or false.
    bool read(int64_t pos, void* dst, size_t n);
    bool u16le(int64_t pos, uint16_t& v);
    bool u32le(int64_t pos, uint32_t& v);
    bool u16be(int64_t pos, uint16_t& v);
    bool u32be(int64_t pos, uint32_t& v);

private:
    bool load(int64_t page);
    static constexpr int64_t kPage = 4096;
    FILE* file_;
    int64_t size_ = 0;
    int64_t page_ = -1;
    size_t pageLen_ = 0;
    uint8_t buf_[kPage];
};

// The output of one call.
struct Sink {
    FILE* file = nullptr;
    std::ostream* stream = nullptr;
    int64_t written = 0; // bytes written by this call
    // All n bytes written; false on a failed write.
    bool write(const uint8_t* p, size_t n);
};

// Shift_JIS lead bytes: a lead byte and the byte after it are one character.
bool isSjisLead(uint8_t b);
// The length of text[0..n) without a last lead byte whose trail byte has
// not come yet (scanning from the start, each lead byte takes two bytes).
size_t wholeSjis(const uint8_t* text, size_t n);

// The line-end kind of the first set bit among 0x8 .. 0x80; `none` when
// no bit is set.
int32_t lineEndKind(uint32_t option, int32_t none);

struct ConvertSpec {
    const void* source = nullptr; // a set name, or a record whose first field names it
    int32_t sourceBigEndian = 0;
    const TEXTINFO_V5* output = nullptr;
    const char* language = ""; // handed to the converter with the output options
    int32_t lineEnd = 1;
    int stripWidth = 0;    // > 0: control codes are dropped first, in units of this width
};

// Converts n bytes into out (replaced); false when the converter could not
// be set up or failed.
bool convert(const ConvertSpec& spec, bool firstOutput, const uint8_t* in, size_t n,
             std::vector<uint8_t>& out);

// The longest start of bytes[0..n) of at most room bytes that ends on a
// character boundary of the output set.
size_t cutTo(const uint8_t* bytes, size_t n, int64_t room, const TEXTINFO_V5* ti);

// Copies converted text into a property slot of the given width, cut on a
// character boundary so that the slot keeps its terminating NUL.
void copySlot(char* slot, size_t width, const std::vector<uint8_t>& text, const TEXTINFO_V5* ti);

} // namespace vyrjpwp

#endif
