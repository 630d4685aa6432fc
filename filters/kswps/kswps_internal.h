// The Kingsoft WPS filter's shared unit: the per-call context, the document
// model the layout readers fill, the bounded byte sources the readers read
// through, and the functions of the text output, the object records and the
// WPS 2002/2003 compound-file layout. The entries (kswps_plugin.cpp) pick a
// layout reader by FormatCode; the plain-file layouts (WPS 97, 2000, 2001)
// add their readers and sources beside these.
#ifndef VYR_KSWPS_INTERNAL_H
#define VYR_KSWPS_INTERNAL_H

#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vyrkswps {

// FormatCode values of the layouts.
enum : uint16_t {
    kCodeUnknownYear = 21001,
    kCode97 = 21002,
    kCode2000 = 21003,
    kCode2001 = 21004,
    kCode2002 = 21005,
    kCode2003 = 21006,
    kCodeReserved = 21007,
};

// Option1 switches of the embedded objects.
enum : uint32_t {
    kOpt1TmpFromOutput = 0x1,
    kOpt1Extract = 0x2,
    kOpt1Refuse = 0x4,
    kOpt1GoOn = 0x10,
};

// Objects hold objects (groups, frames, charts, tables, text boxes); the
// format sets no bound, the reader does.
constexpr int kMaxObjectDepth = 64;
// Objects and paragraphs read in one call; a damaged count cannot make the
// walk run for long.
constexpr uint64_t kStepBudget = 4000000;
// Embedded documents converted in one call; a record listed many times
// over would otherwise start a child conversion each time.
constexpr uint32_t kMaxEmbedded = 4096;

// ---- byte sources ------------------------------------------------------------

// A sequential, seekable reader confined to what the stream really holds.
// A read past the end gives the bytes that are there and ends the source:
// every later read gives nothing, so that loops over damaged counts stop.
class Source
{
public:
    virtual ~Source() = default;
    // Up to n bytes into dst (the rest of dst zeroed); the count read.
    size_t read(void* dst, size_t n);
    // Passes over n bytes; false (and the source ended) when fewer remain.
    bool skip(uint64_t n);
    // Moves to an absolute position inside the stream; false when outside.
    bool seek(uint64_t pos);
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t tell() const { return pos_; }
    uint64_t size() const { return size_; }
    uint64_t remaining() const { return ended_ ? 0 : size_ - pos_; }
    bool ended() const { return ended_; }
    // Damage or a limit: nothing more is read from this source.
    void stop() { ended_ = true; }

protected:
    virtual size_t rawRead(void* dst, size_t n) = 0;
    virtual bool rawSeek(uint64_t pos) = 0;
    uint64_t pos_ = 0;
    uint64_t size_ = 0;
    bool ended_ = false;
};

// A stream of the compound file.
class StreamSource : public Source
{
public:
    explicit StreamSource(VYR_2STREAM_STRUCT* s);
    bool open() const { return s_ != nullptr; }

protected:
    size_t rawRead(void* dst, size_t n) override;
    bool rawSeek(uint64_t pos) override;

private:
    VYR_2STREAM_STRUCT* s_;
};

// Bytes in memory (tests, and records read whole).
class MemSource : public Source
{
public:
    MemSource(const uint8_t* data, size_t n);
    explicit MemSource(const std::vector<uint8_t>& v) : MemSource(v.data(), v.size()) {}

protected:
    size_t rawRead(void* dst, size_t n) override;
    bool rawSeek(uint64_t pos) override;

private:
    const uint8_t* data_;
};

// ---- document model ------------------------------------------------------------

struct TextRun {
    std::vector<uint32_t> chars; // the 32-bit cells as stored (kept flows only)
};

struct Paragraph {
    uint32_t runCount = 0;
    std::vector<TextRun> runs;
};

// A stored text flow: a page header or footer, a comment.
struct TextBox {
    uint32_t paraCount = 0;
    std::vector<Paragraph> paras;
};

struct DocInfo {
    uint32_t box3Used = 0;
    uint32_t box4Used = 0;
    TextBox pageBox[4];
    std::vector<std::string> authors; // GBK names as stored
    uint16_t anchorCount = 0;
};

struct Summary {
    std::string str[4]; // title, author, comment, a fourth string
};

struct Postil {
    uint32_t position = 0;
    uint16_t authorNo = 0;
    TextBox text;
    bool referenced = false;
};

struct OtherInfo {
    // Each without the trailing NUL the file stores.
    std::string notePrefix1, noteSuffix1, notePrefix2, noteSuffix2;
    uint32_t postilCount = 0;
    std::vector<Postil> postils;
};

struct ClassNode {
    uint16_t index;
    uint16_t typeCode;
};

// One cached converter per source kind: a whole converter cycle per
// character would dominate the run time.
struct Converter {
    CCONV_ENCODE st;
    bool ready = false;
    bool failed = false;
};

// ---- per-call context ------------------------------------------------------------

struct WpsCtx {
    TEXTINFO_V5* ti = nullptr;
    VYR_DOCINFO* di = nullptr;
    OleErrCallback cb = nullptr;
    FEN* parentFen = nullptr;
    FILE* log = nullptr;
    FILE* out = nullptr;
    std::ostream* os = nullptr;
    bool streamOut = false;
    bool fileOut = false;
    std::string outPath;
    tag_VYR_STORAGE* ole = nullptr;
    int version = 0;
    bool propertyOnly = false;

    // output
    uint64_t outBytes = 0;
    bool sizeOver = false;
    bool convStarted = false;
    Converter conv[2]; // kind 1 (GBK), kind 2 (UCS-4 little-endian)
    std::vector<uint8_t> convBuf, stripBuf;

    // embedded objects
    uint16_t oleCount = 0;
    uint32_t oleConverted = 0;
    int oleStatus = 0;

    // document records
    uint32_t docInfoPos = 0, textPos = 0, pageInfoPos = 0, summaryPos = 0, otherInfoPos = 0;
    uint32_t summaryLen = 0;
    std::unique_ptr<DocInfo> docInfo;
    std::unique_ptr<Summary> summary;
    std::unique_ptr<OtherInfo> otherInfo;
    std::vector<std::vector<uint32_t>> pages; // object offsets in "Obj", page by page
    std::vector<uint32_t> bodyRunCounts;

    // body walk
    int32_t notesPending = 0;
    bool inNotes = false;

    // object serialisation
    std::vector<ClassNode> classMap; // newest last
    uint16_t objIndex = 1;
    int depth = 0;
    uint64_t steps = 0;
    bool limitHit = false; // depth or step budget reached

    WpsCtx();
    ~WpsCtx();
    WpsCtx(const WpsCtx&) = delete;
    WpsCtx& operator=(const WpsCtx&) = delete;

    uint32_t option() const { return ti ? ti->Option : 0; }
    uint32_t option1() const { return ti ? ti->Option1 : 0; }
    void logf(const char* line) const;
};

// ---- byte order and characters (kswps_bytes.cpp) ----------------------------------
int IsCPUBigEndian();
uint16_t GetWPSWord(const uint8_t* b);
uint32_t GetWPSDWord(const uint8_t* b);
// s when it begins with every unit of prefix, else null.
const uint16_t* ucs2str(const uint16_t* s, const uint16_t* prefix);
uint32_t CharMapping(uint32_t code);

// ---- output (kswps_output.cpp) -------------------------------------------------------
// Converted bytes of one source string (kind 1 GBK, 2 UCS-4 LE) into ctx->convBuf;
// the count produced, 0 when the conversion fails.
size_t WPSConvert(WpsCtx* c, const void* src, size_t n, int kind);
int WPSWrite(const void* text, size_t n, WpsCtx* c, int kind);
inline int WPSWrite(const char* text, WpsCtx* c)
{
    return WPSWrite(text, std::char_traits<char>::length(text), c, 1);
}
int WriteEntertoText(WpsCtx* c);
// One character cell by the output rule of the body (128 as the euro sign,
// else CharMapping limited to 16 bits).
void WriteCharCell(WpsCtx* c, uint32_t cell);
void WriteMarker(WpsCtx* c, const char* marker);
int WPSWriteTextBox(const TextBox& box, WpsCtx* c);
int WPSWriteOthers(WpsCtx* c, Source& doc2);
// The embedded document of len payload bytes at the source's position.
int WPSWriteOle(Source& s, uint64_t len, WpsCtx* c);

// ---- paragraphs, text boxes, tables (kswps_text.cpp) ---------------------------------
// A block of the property shape (2 bytes, a 16-bit length m, 4 bytes, m
// bytes): the first keepSize data bytes into keep (zeros beyond m); m.
uint16_t ReadBlock(Source& s, uint8_t* keep, size_t keepSize);
int ReadProperty(Source& s);
// 0, 2 (a note head ended the note section) or 12.
int ReadParagraph(Source& s, Paragraph* para, WpsCtx* c, bool write, int64_t* cells);
int ReadParagraphProperty(Source& s, uint32_t runCount);
int ReadTextBox(Source& s, TextBox* box, WpsCtx* c, bool lineEnds);
int ReadLtxtObj(Source& s, WpsCtx* c);
int ReadText(Source& s, WpsCtx* c);
int ReadRotateText(Source& s, WpsCtx* c);
int ReadTable(Source& s, WpsCtx* c);
int ReadRow(Source& s, WpsCtx* c);
// A class tag read in place (tables, comments): ObjIndex moves by the rule
// of the tag readers unless advance is false.
void SkipClassTag(Source& s, WpsCtx* c, bool advance);

// ---- object records (kswps_objects.cpp) ----------------------------------------------
// 0, 12, or -1 for a known-class tag the class map lacks.
int GetObjType(Source& s, WpsCtx* c, uint16_t* type);
int ReadObj(Source& s, uint16_t type, WpsCtx* c);
int ReadAnchorObj(Source& s, WpsCtx* c);
int ReadLineObj(Source& s, WpsCtx* c);
// The 16-bit sum of a class name's bytes up to its first zero byte.
uint16_t TypeCodeOf(const uint8_t* name, size_t n);

// ---- WPS 2002/2003 layout (kswps_doc.cpp) ----------------------------------------------
int ReadWpsFile(WpsCtx* c);

} // namespace vyrkswps

#endif
