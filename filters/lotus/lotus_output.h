// What both 1-2-3 plug-ins need of the outside runtime: the workbook file as
// a Bento input, a converter kept open for the call, and the output writer
// with the caller's size limit.
#ifndef VYR_LOTUS_OUTPUT_H
#define VYR_LOTUS_OUTPUT_H

#include "lotus_bento.h"
#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstddef>
#include <cstdio>
#include <iosfwd>
#include <new>
#include <string>
#include <vector>

namespace vyrlotus {

// The open workbook, read through a window: records are a few bytes each,
// so reads are not one seek and read per record.
class FileInput : public BentoInput
{
public:
    explicit FileInput(FILE* f);
    uint64_t size() const override { return size_; }
    bool readAt(uint64_t offset, void* buffer, size_t n) override;

private:
    static constexpr size_t kWindow = 64 * 1024;
    bool readFile(uint64_t offset, void* buffer, size_t n);
    std::vector<uint8_t> window_;
    uint64_t winStart_ = 0;
    FILE* f_;
    uint64_t size_ = 0;
};

// One converter from a source set into the caller's set, open until the
// object goes.
class Converter
{
public:
    Converter() = default;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter();

    // 0, or 3000 when the converter cannot be set up. writeBom asks for the
    // output set's byte-order mark before the first output.
    int open(const TEXTINFO_V5& ti, const char* source, bool writeBom);
    bool isOpen() const { return open_; }
    const std::string& source() const { return source_; }
    // Converts text; the result, without control codes, is out()[0..*n).
    int convert(const std::string& text, const TEXTINFO_V5& ti, size_t* n);
    const uint8_t* out() const { return stripped_.data(); }

private:
    std::string source_;
    CCONV_ENCODE state_{};
    bool open_ = false;
    std::vector<uint8_t> conv_;
    std::vector<uint8_t> stripped_;
};

// Hands converted bytes to the output file or stream in 64 KB pieces,
// counted against the caller's limit (Option 0x400000 with Size).
class OutputWriter
{
public:
    FILE* file = nullptr;
    std::ostream* stream = nullptr;
    const TEXTINFO_V5* ti = nullptr;
    uint64_t written = 0;

    // 0, 24 when the write fails, or 3005 when the limit cut the bytes at
    // a character boundary (what fits is written).
    int write(const uint8_t* bytes, size_t n);
    int flush();

private:
    std::string pending_;
};

// A document-information value's property slot.
struct PropertySlot {
    const char* name;
    size_t offset;
    size_t width;
};
#define QF_LOTUS_SLOT(n, f)                                                                        \
    {                                                                                              \
        n, offsetof(VYR_PROPERTY, f), sizeof(VYR_PROPERTY::f)                                      \
    }

// Copies converted bytes into a property slot of `width` bytes, cut at a
// character boundary so that the NUL fits.
void copySlot(char* slot, size_t width, const uint8_t* bytes, size_t n, const TEXTINFO_V5* ti);

// What the exported entries run, defined by each plug-in's entry unit.
// page: null for the whole workbook; else in: the sheet wanted (1-based),
// and for 0 out: the sheet count.
int runText(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti, int* page,
            VYR_DOCINFO* di);
int runProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di);

// Runs an entry's body; nothing thrown crosses the C boundary.
template <class F> int guardedCall(F&& f) noexcept
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return 12;
    } catch (...) {
        return 3000;
    }
}

} // namespace vyrlotus

#endif
