// The Outlook message filter (libvyr_txmsg, and libvyr_txmsg2007 built
// from the same sources with QF_MSG_SECOND_BUILD): the per-call context and
// the routines that share it. A message is a compound file that keeps each
// property in a stream of its own, each recipient and attachment in a
// storage of its own.
#ifndef VYR_MSG_INTERNAL_H
#define VYR_MSG_INTERNAL_H

#include "mail_conv.h"
#include "vyr_comm.h"
#include "vyr_protocol.h"
#include "vyr_txif.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#ifndef QF_MSG_SECOND_BUILD
#define QF_MSG_SECOND_BUILD 0
#endif

namespace vyrmsg {

const char* const kEngineTag = "msg";
constexpr size_t kWorkBuffer = 2560;  // the message work buffer
constexpr int kMaxAttachedDepth = 16; // messages attached inside messages

// Text kinds of a message's string properties.
enum TextKind { kEightBit = 0, kUtf16 = 1 };

// Option1 bits this filter reads.
enum {
    kOpt1TmpFromFen = 0x1,
    kOpt1Attach = 0x2,
    kOpt1Refuse = 0x4,
    kOpt1Count = 0x8,
    kOpt1Defer = 0x10,
    kOpt1NoLabels = 0x8000, // also: go on after an embedded object fails
    kOpt1GoOnObjects = 0x8000
};

struct MsgCtx {
    char srcPath[1032] = {};
    FEN* fen = nullptr;
    int convStarted = 0;
    uint32_t opt[10] = {};
    uint64_t sizeLimit = 0;
    TEXTINFO_V5 ti; // the caller's record, copied: never changed
    char srcCharset[32] = {};
    uint64_t bytesWritten = 0;
    int limitHit = 0;
    int writeFailed = 0;
    std::ostream* outStream = nullptr;
    int streamMode = 0;
    OleErrCallback errCallback = nullptr;
    int fileMode = 0;
    int lastChild = 0;
    int depth = 0; // attached messages being read
    // attachments handed to the dispatcher so far, those of attached
    // messages included
    int32_t childrenHanded = 0;
    qfmail::ConvCache conv;

    MsgCtx() { std::memset(&ti, 0, sizeof ti); }
    uint32_t option1() const { return ti.Option1; }
};

// An open stream or storage, closed on every way out of a scope.
class Stream
{
public:
    Stream() = default;
    Stream(tag_VYR_STORAGE* st, const char* name) : s_(st ? VYR_2OLEopenStream(st, name) : nullptr)
    {}
    ~Stream() { close(); }
    Stream(Stream&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
    Stream& operator=(Stream&& o) noexcept
    {
        if (this != &o) {
            close();
            s_ = o.s_;
            o.s_ = nullptr;
        }
        return *this;
    }
    explicit operator bool() const { return s_ != nullptr; }
    VYR_2STREAM_STRUCT* get() const { return s_; }
    // The stream's size as the compound file keeps it; 0 for a damaged one.
    uint64_t size() const { return s_ && s_->Size > 0 ? static_cast<uint64_t>(s_->Size) : 0; }
    int read(void* buf, long n) { return s_ ? VYR_2OLEreadStream(s_, buf, n) : 0; }
    // Up to limit bytes from the position on. The buffer grows with what
    // the file really holds: the size a damaged directory states may be far
    // beyond it. Throws std::bad_alloc.
    std::string readUpTo(uint64_t limit)
    {
        std::string out;
        while (out.size() < limit) {
            const size_t at = out.size();
            const size_t step = static_cast<size_t>(std::min<uint64_t>(limit - at, 1u << 16));
            out.resize(at + step);
            const int got = read(&out[at], static_cast<long>(step));
            out.resize(at + static_cast<size_t>(got > 0 ? got : 0));
            if (got <= 0 || static_cast<size_t>(got) < step)
                break;
        }
        return out;
    }
    void rewind()
    {
        if (s_)
            VYR_2OLEseekStream(s_, 0, 0);
    }
    void close()
    {
        if (s_)
            VYR_2OLEcloseStream(s_);
        s_ = nullptr;
    }

private:
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    VYR_2STREAM_STRUCT* s_ = nullptr;
};

class Storage
{
public:
    Storage() = default;
    explicit Storage(tag_VYR_STORAGE* owned) : s_(owned) {}
    Storage(tag_VYR_STORAGE* parent, const char* name)
        : s_(parent ? VYR_2OLEopenStorage(parent, name) : nullptr)
    {}
    ~Storage() { close(); }
    explicit operator bool() const { return s_ != nullptr; }
    tag_VYR_STORAGE* get() const { return s_; }
    void close()
    {
        if (s_)
            VYR_2OLEcloseStorage(s_);
        s_ = nullptr;
    }

private:
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    tag_VYR_STORAGE* s_ = nullptr;
};

// A property stream name by text kind: "__substg1.0_" + tag + 001E/001F.
std::string propName(const char* tag, TextKind kind);
Stream openProp(tag_VYR_STORAGE* st, const char* tag, TextKind kind);

// ---- charsets, writer and helpers (msg_output.cpp) ----
void chooseSourceCharset(MsgCtx* c, tag_VYR_STORAGE* st, TextKind kind, bool wholeName);
void initGroupName(const char* name, char* group, size_t room);
// declared: the message's HTML names a set the converter reads, which the
// caller's language does not override.
void initsCodeName(tag_VYR_STORAGE* st, const TEXTINFO_V5* ti, char* group, size_t room,
                   bool declared);
// The set of 8-bit strings when the Internet code page or the chosen set
// is not an 8-bit one: the message code page's 8-bit set, else
// windows-1252. keep holds the name.
const char* eightBitFallback(tag_VYR_STORAGE* st, std::string& keep);
int WriteStrToFile(MsgCtx* c, const void* text, size_t n, FILE* out, int streamFlag, int unicode);
int writeLabel(MsgCtx* c, const char* label, FILE* out);
int myfwrite(MsgCtx* c, const void* bytes, size_t n, FILE* out, int streamFlag);
int WriteCRLFToFile(MsgCtx* c, FILE* out, int streamFlag);
int writeStream2File(MsgCtx* c, FILE* out, Stream& s, char* buf, TextKind kind);
size_t strlenWord(const char* text, size_t maxUnits);
int countSeparators(const char* text, TextKind kind, size_t maxBytes);
size_t GetLineOfSubStr(const char* text, size_t textBytes, const char* pattern, TextKind kind,
                       char* out, size_t room);
bool GetLineOfStream(Stream& s, char* buf, const char* pattern, char* out, size_t room);
std::string itoch(uint32_t value);

// ---- header lines and body (msg_props.cpp, msg_body.cpp) ----
void dealWithFileHead_2(MsgCtx* c, tag_VYR_STORAGE* st, FILE* out, char* buf, TextKind kind);
int dealWithFileBody(MsgCtx* c, tag_VYR_STORAGE* st, FILE* out, char* buf, TextKind kind);
void dealWithDate(MsgCtx* c, tag_VYR_STORAGE* st, FILE* out, char* buf, TextKind kind);
int writeBody(MsgCtx* c, tag_VYR_STORAGE* st, FILE* out, char* buf, TextKind kind);
bool refusedByDispatcher(int status);

// ---- driver and attachments (msg_driver.cpp) ----
int GetTextzqz(MsgCtx* c, tag_VYR_STORAGE* st, FILE* out);
int collectMessage(MsgCtx* c, tag_VYR_STORAGE* st, qfmail::TempFile& text, char* buf,
                   bool wholeName);
int iXchgFile(MsgCtx* c, FILE* in, FILE* out, uint64_t limit, bool noCut);
int dealWithAttachFile(MsgCtx* c, tag_VYR_STORAGE* st, char* buf, FILE* out, TextKind kind);
bool createTemp(MsgCtx* c, qfmail::TempFile& f, const char* ext);
std::vector<std::pair<uint32_t, std::string>> attachmentStorages(tag_VYR_STORAGE* st);
// The storages named prefix and eight hexadecimal digits (recipients,
// attachments), by their numbers.
std::vector<std::pair<uint32_t, std::string>> numberedStorages(tag_VYR_STORAGE* st,
                                                               const char* prefix);

// ---- compressed RTF (msg_lzfu.cpp) ----
// Decodes a compressed RTF stream of compSize bytes (the whole stream, its
// 16-byte header included). Returns the decoded bytes followed by "}}"; the
// header's RawSize goes to *rawSize. Empty with *ok false when memory runs
// out.
std::string lzfu_decompress(const uint8_t* src, size_t compSize, uint32_t* rawSize, bool* ok);

} // namespace vyrmsg

#endif
