// The WordPerfect filter's per-call context, its buffered readers over the
// document bytes (a plain file or the stream "PerfectOffice_MAIN"), the
// prefix with its packet index, and the stages that share them.
#ifndef VYR_WPD_INTERNAL_H
#define VYR_WPD_INTERNAL_H

#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <vector>

namespace vyrwpd {

constexpr const char kEngineTag[] = "wpd";
constexpr const char kMainStream[] = "PerfectOffice_MAIN";
constexpr const char kObjectStorage[] = "PerfectOffice_OBJECTS";

// Packet types of the index that the filter reads.
enum PacketType {
    kPacketLanguage = 6,
    kPacketTextBox = 8,
    kPacketSummary = 18,
    kPacketObject = 112
};

// Code buffers hold this much; the document-text buffer is flushed once it
// holds more than kFlushMark bytes, so one more item always fits.
constexpr uint32_t kCodeBufSize = 4096;
constexpr uint32_t kFlushMark = 4092;
// The text walk writes what it gathered after this many document bytes.
constexpr int64_t kPeriodicFlush = 1280;

struct WPFileStruct;

// One buffered reader over the shared input position of the call.
struct WPSwapStruct {
    std::vector<uint8_t> buf;
    size_t pos = 0; // == buf.size(): empty, the next read fills it
};

// The document bytes of the call: a plain file or a compound-file stream,
// read from one position that every reader shares. Bytes past the end read
// as 0; every walk is bounded by lengths that are clamped to the size.
struct WPInput {
    FILE* file = nullptr;
    VYR_2STREAM_STRUCT* stream = nullptr;
    int64_t size = 0;
    int64_t pos = 0;
    int64_t phys = -1; // where the file or stream stands, -1 unknown
    size_t read(uint8_t* dst, size_t n);
    void seek(int64_t offset);
};

// Source or destination of one conversion (document text or extended
// characters). A source owns its descriptor; a destination points at the
// caller's record.
struct WPConvStruct {
    std::unique_ptr<TEXTINFO_V5> own;
    const TEXTINFO_V5* desc = nullptr;
    std::vector<uint8_t> buf;
    uint32_t len = 0;
};

struct WPIndexEntry {
    uint8_t flags = 0;
    uint8_t type = 0;
    uint16_t count1 = 0;
    uint16_t count2 = 0;
    uint32_t dataSize = 0;
    uint32_t dataOffset = 0;
};

struct WPPrefixInfo {
    uint8_t signature[4] = {};
    uint32_t textOffset = 0;
    uint8_t bytes[4] = {};
    uint16_t word1 = 0, word2 = 0;
    uint32_t endOffset = 0;
    uint8_t indexFlags = 0;
    uint16_t count = 0; // N: index records, the header counted as the first
    std::vector<WPIndexEntry> entries;
    const WPIndexEntry* textBox = nullptr; // the box being walked, or none
};

// Called with each buffer a flush hands to the converter: 0 the document
// text, 1 the extended characters. Tests use it to see the source codes.
using FlushObserver = void (*)(void* user, int which, const uint8_t* codes, uint32_t len);

struct WPFileStruct {
    tag_VYR_STORAGE* storage = nullptr; // opened here, or the caller's
    bool ownStorage = false;
    WPInput in;
    FILE* outFile = nullptr;
    bool ownOutFile = false;
    FILE* log = nullptr;
    bool ownLog = false;
    WPSwapStruct stdHeader, extHeader, indexHeader;
    int IsOLE = 0;
    int outputEnabled = 1;
    int textKind = 1;
    // What the text put so far ends with, for a soft line end: a blank
    // goes only where neither a blank nor a hyphen ends the line.
    enum class Tail { Blank, Hyphen, Other } tail = Tail::Blank;
    WPConvStruct textSrc, textDst, extSrc, extDst;
    int firstOutput = 1;
    int nothingWritten = 1;
    TEXTINFO_V5* ti = nullptr;
    int64_t allowance = 0;
    FEN ownFen{};
    FEN* fen = nullptr;
    int childFailed = 0;
    int childStatus = 0;
    VYR_DOCINFO* docInfo = nullptr;
    int embedMode = 0; // -1 for the storage entries
    std::ostream* os = nullptr;
    int streamOutput = 0;
    OleErrCallback cb = nullptr;
    int fileOutput = 0;
    int lastChildStatus = 0;
    int32_t objectsHanded = 0; // objects handed to the dispatcher so far
    char outPath[1024] = {};
    FlushObserver observer = nullptr;
    void* observerUser = nullptr;

    uint32_t option() const { return ti ? ti->Option : 0; }
};

// ---- input (wpd_input.cpp) ----------------------------------------------------
void InitSwapBuf(WPSwapStruct& r, size_t size);
uint8_t WP_BufReadByte(WPFileStruct* c, WPSwapStruct& r);
uint16_t WP_BufReadWord(WPFileStruct* c, WPSwapStruct& r);
uint32_t WP_BufReadDWord(WPFileStruct* c, WPSwapStruct& r);
void WP_BufSeek(WPFileStruct* c, WPSwapStruct& r, int64_t offset);
void changeCurSite(WPFileStruct* c, WPSwapStruct& r, int64_t n);
// 0 when path begins with the signature, 1 when not, 22 when unreadable.
int IsOLEDocument(const char* path);
// Set-up of the file entries and GetProperty: 0, 12, 22 (input or log), 23
// (output).
int InitOpenFile(WPFileStruct* c, const char* src, const char* dst, const char* logName,
                 TEXTINFO_V5* ti);
// Set-up of the storage entries: 0 or 22 (no stream "PerfectOffice_MAIN").
int InitOpenFile2(WPFileStruct* c, tag_VYR_STORAGE* storage, FILE* out, TEXTINFO_V5* ti, FEN* fen);
// Only a regular file is ever removed: an output such as /dev/null stays.
bool isRegularFile(FILE* f);
// Closes what the call opened; an own output file left empty is removed.
void deletepfs(WPFileStruct* c);
void logLine(WPFileStruct* c, const char* line);
void logNumber(WPFileStruct* c, const char* format, int value);

// ---- conversion (wpd_conv.cpp) --------------------------------------------------
void setSrcDstInfo(WPFileStruct* c);
void deletecs(WPFileStruct* c);
// Source encoding name of a document-text kind.
const char* kindSetName(int kind);
// Converts and empties src into dst and writes the bytes: 0, 1 when the
// output limit was reached, 3000 when the converter failed, 24 when a
// write failed.
int WPconvertCode(WPFileStruct* c, WPConvStruct& src, WPConvStruct& dst);
// Appends an inserted ASCII character in the document's encoding.
void putInserted(WPFileStruct* c, uint8_t ch);
// What an ASCII character leaves at the end of the text.
WPFileStruct::Tail tailOf(uint8_t ch);

// ---- prefix and walks ----------------------------------------------------------
void getPrefixInfo(WPFileStruct* c, WPPrefixInfo* p);
void dispatchLang(WPFileStruct* c, const WPIndexEntry* lang);
int FunctionKind(uint8_t b);
// 0, 3005, 12, 3000 or 24.
int getCodes(WPFileStruct* c, WPPrefixInfo* p);
// 0, -1 (no summary), 3000 or 24.
int getPropCodes(WPFileStruct* c, WPPrefixInfo* p, VYR_PROPERTY* prop);
int getTextFromEmbedStream(WPFileStruct* c, WPPrefixInfo* p);
// The driver of the four text entries.
int WPGetText(WPFileStruct* c, WPPrefixInfo* p);

} // namespace vyrwpd

#endif
