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
    kOpt1Track = 0x2000, // leave out the runs of revision kind 2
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

// A plain input file (WPS 97, 2000, 2001 and the expanded copy of a
// compressed 2001 document), sized when it is attached.
class FileSource : public Source
{
public:
    explicit FileSource(FILE* f = nullptr) { attach(f); }
    void attach(FILE* f);

protected:
    size_t rawRead(void* dst, size_t n) override;
    bool rawSeek(uint64_t pos) override;

private:
    FILE* f_ = nullptr;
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

struct ClassNode {
    uint16_t index;
    uint16_t typeCode;
};

struct DocInfo {
    uint32_t box3Used = 0;
    uint32_t box4Used = 0;
    TextBox pageBox[4];
    std::vector<std::string> authors; // GBK names as stored
    uint16_t anchorCount = 0;
    // WPS 2001: where the anchored objects start, and the class map in
    // force there (restored before they are read).
    uint64_t anchorPos = 0;
    std::vector<ClassNode> classMap;
    uint16_t classIndex = 1;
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
    // The plain-file layouts: the input (for a compressed WPS 2001 document
    // its expanded copy, a private temporary file removed with the context).
    FILE* inFile = nullptr;
    bool tmpInUse = false;
    std::string tmpPath;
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

    // revision tracking (Option1 0x2000): whether the WPS 2001 readers
    // take the revision-aware roads, and the kind of the last revision
    // code read at the listening depth (-1: none there).
    bool track = false;
    int revListen = -1;
    int revKind = -1;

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
    bool tracking() const { return (option1() & kOpt1Track) != 0; }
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
// "[", the GBK name held in n cells (four bytes each, low byte first) up to
// its NUL, and "]".
void WriteFieldName(WpsCtx* c, const uint32_t* cells, size_t n);
int WPSWriteTextBox(const TextBox& box, WpsCtx* c);
int WPSWriteOthers(WpsCtx* c, Source& doc2);
// The embedded document of len payload bytes at the source's position.
int WPSWriteOle(Source& s, uint64_t len, WpsCtx* c);

// ---- paragraphs, text boxes, tables (kswps_text.cpp) ---------------------------------
// The GBK bytes held in n cells (four a cell, low byte first) up to a NUL.
std::string CellBytes(const uint32_t* cells, size_t n);
// Cells of an escape sequence (27 and its code) in the 2001 to 2003 text.
size_t EscapeSpan(uint32_t code);
// n 32-bit cells into out; false (source ended) when fewer remain.
bool ReadCells(Source& s, uint64_t n, std::vector<uint32_t>& out);
// The cells of one 2002/2003 run; false once a comment anchor without its
// comment ended the paragraph's output.
bool WriteRunCells(WpsCtx* c, const std::vector<uint32_t>& cells);
// Counts one step of the walk; true (source stopped) past the budget.
bool OverBudget(WpsCtx* c, Source& s);
// A block of the property shape (2 bytes, a 16-bit length m, 4 bytes, m
// bytes): the first keepSize data bytes into keep (zeros beyond m); m.
uint16_t ReadBlock(Source& s, uint8_t* keep, size_t keepSize);
int ReadProperty(Source& s);
// 0, 2 (a note head ended the note section) or 12.
int ReadParagraph(Source& s, Paragraph* para, WpsCtx* c, bool write, int64_t* cells);
int ReadParagraphProperty(Source& s, uint32_t runCount);
// The head of a 2002/2003 text box; its paragraph count.
uint32_t ReadTextBoxHead(Source& s);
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
// The bytes a rectangle's shape variant adds (all layouts but WPS 97).
uint32_t ShapeVariantBytes(uint32_t k);
// The 16-bit sum of a class name's bytes up to its first zero byte.
uint16_t TypeCodeOf(const uint8_t* name, size_t n);

// ---- WPS 2002/2003 layout (kswps_doc.cpp) ----------------------------------------------
int ReadWpsFile(WpsCtx* c);
// The summary record shared by the 2000, 2001 and 2002/2003 layouts.
int ReadSummary(Source& s, WpsCtx* c);
void ReadFootnotePrefixandSuffix(const std::vector<uint8_t>& bytes, OtherInfo* o);
// The other-info record after its 12-byte lead up to the comment count
// (the note-mark strings and PostilCount); 0 or 25.
int ReadOtherInfoParts(Source& s, OtherInfo* o);
bool objectFailureEnds(WpsCtx* c, int* r);
void blankRule(WpsCtx* c, int64_t cells, int* blank);

// ---- WPS 2002/2003 revision tracking (kswps_track.cpp) ------------------------------------
int ReadWpsText_Tr(Source& s, WpsCtx* c);
// The stream position after the box.
uint64_t ReadTextBox_track(Source& s, TextBox* box, WpsCtx* c, bool lineEnds);
// The revision kind of a run's property data, -1 without a revision entry.
int RevisionKindOf(const uint8_t* data, size_t n);

// ---- objects of every layout (kswps_objlayouts.cpp) ---------------------------------------
// The layout's dispatch (by ctx->version, and ctx->track for WPS 2001).
int ReadObjV(Source& s, uint16_t type, WpsCtx* c);
// One object record: its class tag and its body; the body's status.
int ReadOneObj(Source& s, WpsCtx* c, uint16_t* typeOut = nullptr);
// A 16-bit count and that many objects; statuses dropped unless stopAt.
int ReadObjList(Source& s, WpsCtx* c, bool stopAtFailure = false);
// A class tag read in place (plain layouts' tables and text boxes); the tag.
uint16_t SkipInlineTag(Source& s, WpsCtx* c);
// Character writers of the plain-file layouts.
void WriteGbk2(WpsCtx* c, uint8_t lo, uint8_t hi);
void WriteByte1(WpsCtx* c, uint8_t b);
void WriteUcs4(WpsCtx* c, uint32_t v);

// ---- formulas, chemistry, form fields (kswps_formula.cpp) ---------------------------------
// Whether the layout (by version) reads the code as a formula, chemistry
// or form-field kind; the body of such a kind.
bool IsFormulaKind(uint16_t type, int version);
int ReadFormulaKind(Source& s, uint16_t type, WpsCtx* c);

// ---- WPS 2001 layout (kswps_w2001.cpp) ----------------------------------------------
int ReadWpsFile_2001(WpsCtx* c);
int ReadHead_2001(FileSource& s, WpsCtx* c);
// One compressed block into out (u bytes, zero-filled first), fed to the
// inflater in slices of at most 32,768 bytes; the slices' sizes into
// slices when given. 0, or 3007 when the data is not a zlib stream of at
// most u bytes.
int InflateBlock(const uint8_t* in, size_t n, uint8_t* out, size_t u,
                 std::vector<size_t>* slices = nullptr);
// One 2001 cell by the body rule.
void Write2001Cell(WpsCtx* c, uint32_t cell);
int ReadParagraph_2001(Source& s, Paragraph* para, WpsCtx* c, bool write, int64_t* cells);
int ReadParagraphProperty_2001(Source& s, uint32_t runCount, WpsCtx* c);
int ReadTextBox_2001(Source& s, TextBox* box, WpsCtx* c);
int ReadTable_2001(Source& s, WpsCtx* c);
int ReadLtxtObj_2001(Source& s, WpsCtx* c);
int ReadRotateText_2001(Source& s, WpsCtx* c);
int ReadCCtrlCode_Revie_2001(Source& s, WpsCtx* c);
int WPSWriteTextBox_2001(const TextBox& box, WpsCtx* c);

// ---- WPS 2000 and 97 layouts (kswps_wold.cpp) ----------------------------------------------
int ReadWpsFile_2000(WpsCtx* c);
int ReadWpsFile_97(WpsCtx* c);
int ReadTextBox_2000(Source& s, WpsCtx* c);
int ReadTable_2000(Source& s, WpsCtx* c);
int ReadLtxtObj_2000(Source& s, WpsCtx* c);
int ReadTextBox_97(Source& s, WpsCtx* c);
int ReadTable_97(Source& s, WpsCtx* c);
int ReadLtxtObj_97(Source& s, WpsCtx* c);

} // namespace vyrkswps

#endif
