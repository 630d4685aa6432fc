// Character conversion, temporary files and the option switches shared by
// the two mail filters (libvyr_txeml and the libvyr_txmsg builds). Compiled
// into each plug-in with hidden visibility; nothing here is exported.
#ifndef QF_MAIL_CONV_H
#define QF_MAIL_CONV_H

#include "vyr_comm.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace qfmail {

// What a conversion is set up with: the destination set and its options,
// the source set and its options. Two conversions with equal settings share
// one converter record, so a body converted line by line sets the
// converter up once, not once per line.
struct ConvSpec {
    std::string dstSet;
    int32_t dstBigEndian = 0;
    int32_t one = 1; // the third word of the destination options
    int32_t lineConv = 0; // 1: CR LF, CR and LF become the line end
    int32_t lineEnd = 1;  // line-end kind 1..5
    std::string srcSet;
    CCONV_SRCOPTION srcOpt = {1, 0, 1};

    bool operator==(const ConvSpec& o) const;
};

// A few converter records kept open for the length of one filter call.
// Each piece of text is converted from the source's initial state, as if
// the record had just been set up.
class ConvCache
{
public:
    ConvCache();
    ~ConvCache();

    // Converts src[0..n) and appends the result to out. startOfOutput puts
    // the output set's byte-order mark in front (when the set has one).
    // Bytes of an incomplete last character are left unconverted. False
    // when the converter cannot be set up for these character sets or a step fails;
    // out then holds what was produced before the failure.
    bool convert(const ConvSpec& spec, const void* src, size_t n, bool startOfOutput,
                 std::string& out);

    // A text too large for one piece is converted in chunks that continue
    // one another: begin() prepares the record, feed() converts what forms
    // whole characters and answers how many bytes it consumed (the caller
    // hands the rest again with the next chunk).
    bool begin(const ConvSpec& spec, bool startOfOutput);
    bool feed(const void* src, size_t n, std::string& out, size_t* consumed);

private:
    ConvCache(const ConvCache&) = delete;
    ConvCache& operator=(const ConvCache&) = delete;

    struct Slot;
    Slot* acquire(const ConvSpec& spec);

    static constexpr int kSlots = 4;
    Slot* slots_[kSlots];
    Slot* current_ = nullptr;
    uint64_t clock_ = 0;
};

// Removes a temporary file on every way out of a scope. The file is made
// exclusively (O_CREAT|O_EXCL, mode 0600), never over an existing one.
class TempFile
{
public:
    TempFile() = default;
    ~TempFile() { discard(); }

    // A fresh name in the private temporary directory of the runtime layer
    // (from the FEN's output path when fen is given), ext appended.
    bool create(const FEN* fen, const char* ext);
    // The first of base + suffix, base + "1" + suffix, base + "2" + suffix,
    // ... (numbered from 1 when firstPlain is false) that can be created.
    bool createNumbered(const std::string& base, bool firstPlain, const char* suffix);

    FILE* file() const { return file_; }
    const char* path() const { return path_.c_str(); }
    bool exists() const { return !path_.empty(); }
    // Closes the handle; 0, or -1 when the close failed (data not written).
    int close();
    // Opens the file again ("rb", "ab", ...); false on failure.
    bool reopen(const char* mode);
    // Closes and removes the file.
    void discard();
    // The file is handed over: the guard forgets it without removing it.
    std::string release();
    // Takes over a file another guard released.
    void adopt(const std::string& path);

private:
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    bool openExclusive(const std::string& path);

    std::string path_;
    FILE* file_ = nullptr;
};

// Whether the converter opens the set under this name (as a source set).
bool converterReads(const char* set);

// The set a byte-order mark at the start of bytes names ("UTF-8",
// "UTF-16BE", "UTF-16LE"), with the mark's length in *markLength; null
// (and 0) without a mark.
const char* byteOrderMarkSet(const void* bytes, size_t n, size_t* markLength);

// VYR_CopyStripControlCode for text in set (big-endian wide units): the
// controls other than TAB, LF, CR and ESC are dropped, except that the ISO
// 2022 sets keep SO and SI, with which they shift between their graphic
// sets (RFC 1557's Korean between ASCII and KS C 5601). The kept length.
int stripControlCodes(void* dst, const void* src, int n, const char* set);

// The ISO 2022 set whose escape sequences 7-bit text uses (ISO-2022-JP,
// ISO-2022-KR or ISO-2022-CN), null for text that uses none or holds 8-bit
// bytes: such text names its set itself.
const char* iso2022SetOf(const void* bytes, size_t n);

// Checks bytes fed piece by piece for the form of UTF-8: at least one
// character beyond ASCII and no byte outside a well-formed sequence (a
// sequence cut by the end of the last piece counts as well-formed).
class Utf8Sniff
{
public:
    void feed(const void* bytes, size_t n);
    bool isUtf8() const { return !bad_ && wide_; }

private:
    int pending_ = 0; // continuation bytes the current sequence still needs
    bool bad_ = false;
    bool wide_ = false;
};

// Unpacks the caller's option word into the ten switches the mail
// filters read (6 and 7 only the message filter; 9 is the line-end kind).
void TransOption(uint32_t* opt, uint32_t option);

// Reads a whole file into memory; false when it cannot be opened or read.
bool readWholeFile(const char* path, std::string& out, uint64_t maxBytes);

// Runs an entry's work with every exception turned into a status: the one
// place per entry point where that happens. A filter's memory failure has
// its own code (memoryStatus); anything else is an input/output failure.
template <class F> int guarded(int memoryStatus, F&& f) noexcept
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return memoryStatus;
    } catch (...) {
        return QF_ERR_IO;
    }
}

// Depth of mail-filter calls on this thread: a message that attaches
// messages reaches the filter again through the dispatcher.
class NestGuard
{
public:
    NestGuard();
    ~NestGuard();
    bool tooDeep() const;

private:
    NestGuard(const NestGuard&) = delete;
    NestGuard& operator=(const NestGuard&) = delete;
};

} // namespace qfmail

#endif
