// The DXF reader shared by the five DXF plug-ins: the per-call context, the
// line and group readers, the section state machine, the text collection,
// the text codes, block resolution, ordering and writing, and the
// property pass. Where the builds differ, the code asks the trait record
// of the call (dxf_build.h).
#ifndef VYR_DXF_INTERNAL_H
#define VYR_DXF_INTERNAL_H

#include "dxf_build.h"
#include "dxf_output.h"
#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace vyrdxf {

constexpr size_t kMaxLine = 1024;         // a line longer than this is cut
constexpr size_t kMaxString = 65535;      // a collected string, its NUL included
constexpr size_t kMaxBinaryString = 256;  // a binary string value
constexpr int kMaxNesting = 64;           // blocks placed inside blocks
constexpr size_t kMaxPlacements = 100000; // placements of blocks inside blocks
constexpr size_t kMaxCopies = 1000000;    // copies of block texts
constexpr int kNoCode = 10000;            // a group code the section does not use

enum Section : uint8_t {
    kSecNone = 0,
    kSecHeader = 1,
    kSecClasses = 2,
    kSecTables = 3,
    kSecBlocks = 4,
    kSecEntities = 5,
    kSecObjects = 6
};

struct DxfPoint {
    double Pos[3] = {0, 0, 0};    // ordering position
    double RefPos[3] = {0, 0, 0}; // position as read
    std::string Text, BlockName, LayerName;
    uint8_t Section = 0;
    int32_t Keep = 0;
};

struct PairEntry {
    std::string Name;
    uint8_t Flags = 0;
    std::string Name2;
};

struct FileFlags {
    int SectionStart = 0, EndFlag = 0, InBlock = 0, BlockBegin = 0, InTable = 0, LayerTable = 0;
};

struct EntityFlags {
    int IsText = 0, IsMText = 0, TextClass = 0, TakeText = 0, IsAttrib = 0, IsDim = 0, DimClass = 0,
        IsAttDef = 0, AttDefClass = 0, IsTolerance = 0, FcfClass = 0, IsInsert = 0, InsertClass = 0,
        XrefBlock = 0, FromAttrib = 0, FromAttDef = 0, IsTdCreate = 0, IsTdUpdate = 0,
        IsTdInDwg = 0, IsLayer = 0, LayerClass = 0, IsXRecord = 0, XRecordClass = 0, IsOle = 0,
        OleClass = 0;
    // The first text this entity put into the text pool; -1: none yet.
    int64_t FirstText = -1;
};

struct DxfContext {
    DxfContext() = default;
    ~DxfContext();
    DxfContext(const DxfContext&) = delete;
    DxfContext& operator=(const DxfContext&) = delete;

    const Traits* B = nullptr;
    Output Out;
    const TEXTINFO_V5* TextInfo = nullptr;
    uint32_t Option = 0;
    uint32_t Option1 = 0;
    FILE* LogFile = nullptr;
    uint16_t LangCode = 0;
    uint16_t FormatCode = 0;
    int TxtFlag = 0;
    int PropCont = 0;
    OleErrCallback ErrCallback = nullptr;
    std::string SrcPath, OutPath;
    // The character set of the texts as collected and its double-byte flag.
    std::string SrcSet;
    int SrcFlag = 0;
    // ASCII drawings in an 8-bit code page: each value is turned into UTF-8
    // as it is read, from the set the drawing names ($DWGCODEPAGE), else the
    // caller's language, else the default. The text codes then keep every
    // character they stand for (\U+ escapes, symbols), whatever the page.
    bool Utf8Values = false;
    std::string PageSet; // the 8-bit set of the values
    int PageFlag = 0;
    bool PageNext = false; // the last group named $DWGCODEPAGE
    int32_t LineCode = -1; // the group code of the value line to come

    // input
    FILE* In = nullptr;
    std::vector<uint8_t> ReadBuffer;
    size_t ReadLen = 0, ReadPos = 0;
    bool InputDone = false;
    int64_t RowNo = 0;
    uint64_t StepCount = 0;
    std::string Line;         // the line (or the binary value) being handled
    uint8_t ChunkLen = 0;     // binary: length of the last chunk
    bool VersionNext = false; // binary: the last group named $ACADVER
    bool R2000Forms = false;  // binary: the value forms of AC1015 and later

    // state machine
    uint8_t Sec = kSecNone;
    int32_t GroupCode = 0;
    FileFlags FF;
    EntityFlags EF;

    // collection
    std::string PendingText; // MTEXT chunks and the "Xref " prefix of the next text
    bool PendingCut = false; // PendingText was cut: nothing more joins it
    std::vector<DxfPoint> TextPool, BlockInsertPool, PlacedInsertPool, InsertPool;
    std::vector<PairEntry> LayerPool, DimPool, BlockDimPool;
    double CurPoint[3] = {0, 0, 0};
    PairEntry CurLayer, CurBlock;
    uint64_t ResolveSteps = 0; // block dimensions the resolution looked at

    // embedded objects
    int64_t OleHexCount = 0;
    char OleTmpName[1024] = {};
    FILE* OleTmpFile = nullptr;
    bool OleTmpMade = false;
    int OleObjects = 0; // objects handed to the dispatcher

    // property pass
    VYR_PROPERTY* Prop = nullptr;

    bool logOn() const { return (Option & QF_OPT_LOG) != 0; }
};

// ---- context and character sets (dxf_context.cpp) ----------------------------------

void SetUpContext(DxfContext* c, const Traits& b, const TEXTINFO_V5* ti, const VYR_DOCINFO* di);
void Log(DxfContext* c, const char* text);
// A line as read; withRow adds the R14 build's row count.
void LogLine(DxfContext* c, const std::string& line, bool withRow);
// The name of the drawing's character set and its double-byte flag.
void SourceSet(const DxfContext* c, std::string* name, int* flag);
// A Unicode code point as bytes of the drawing's character set; nothing
// when the set cannot hold it.
int EncodeInSource(DxfContext* c, uint32_t cp, std::string* out);
// A value line of an ASCII file or a string of a binary one as read, code
// the group code before it: the code page the header names is noted, and a
// value of an 8-bit drawing turned into UTF-8 (Utf8Values). 0 or 3000.
int TakeLine(DxfContext* c, int32_t code);
// Closes and removes the temporary file of embedded objects.
int CloseOleTemp(DxfContext* c);

// ---- readers (dxf_reader.cpp) ------------------------------------------------------------

// The next line into c->Line: 1 a line, 0 the input is exhausted, 12.
int ReadContent(DxfContext* c);
// The group code of a trimmed code line: the number when the line is its
// plain decimal text, -1 otherwise. *value receives atol's reading.
int32_t CodeOfLine(const std::string& line, long long* value);
// Binary: the next group; 1 a group, 0 the end of input, 25 or 3002.
int ReadGroup(DxfContext* c, int32_t* code);

// ---- state machine (dxf_sections.cpp) ---------------------------------------------------

int GpCodeProc(DxfContext* c, int32_t code);
int ValueProc(DxfContext* c, const std::string& v);
int ProPGpCodeProc(DxfContext* c, int32_t code);
int ProPValueProc(DxfContext* c, const std::string& v);
void SectionEnd(DxfContext* c);
int MatchValue(DxfContext* c, int32_t code);     // binary text pass
int ProPMatchValue(DxfContext* c, int32_t code); // binary property pass

// ---- collection (dxf_collect.cpp) ------------------------------------------------------

int ProcCont(DxfContext* c, const std::string& v, int32_t code);
int ProcDimInfo(std::vector<PairEntry>& pool, const std::string& name, const PairEntry& block,
                int kind);
void ProcView(std::vector<PairEntry>& pool, int32_t code);
int ProcInsInfo(std::vector<DxfPoint>& pool, int32_t code, const DxfContext* c,
                const std::string& v);
void ProcCoord(DxfContext* c, double* p, int32_t code, const std::string& v);
// A coordinate of the entity's point (code 10, 20 or 30) into CurPoint, and
// into the texts the entity has already given: some writers put the value
// before the point.
void TakePoint(DxfContext* c, int32_t code, const std::string& v);
int PreProcBlockName(PairEntry& e, const std::string& name);
void DropLastText(DxfContext* c);
int ProcOleCont(DxfContext* c, const std::string& chunk);
// The end of an embedded object's data: handed to the dispatcher.
int HandOverObject(DxfContext* c);
// Option bits at an embedded object's data: 0, or 4001.
int ObjectRefused(const DxfContext* c);
// A value line of an ASCII file while an embedded object's data is read.
int OleValue(DxfContext* c, const std::string& v);

// ---- text codes (dxf_codes.cpp) -----------------------------------------------------------

// Appends v to a collected text as far as a collected string may hold,
// in whole characters; false when the text was cut.
bool AppendBounded(const DxfContext* c, std::string& text, const std::string& v);
int RemoveAttrib(DxfContext* c, std::string& text);
int ChangePageCode(DxfContext* c, std::string& text);
// Cuts the first line off text into line.
void SearchEnter(DxfContext* c, std::string& text, std::string& line);

// ---- resolution, ordering, writing (dxf_resolve.cpp, dxf_write.cpp) ---------------------

int SearchPoint(DxfContext* c);
int WriteCont(DxfContext* c);

// ---- properties and dates (dxf_props.cpp) -------------------------------------------------

struct DateRec {
    int year, month, day;
};
struct TimeRec {
    int hours, minutes, seconds;
};
// The Gregorian date of a Julian day number.
DateRec DateOfJulianDay(int64_t jdn);
// Date and time of a Julian date value, the fraction rounded to the second
// (a fraction that rounds to a whole day gives the next date).
void SplitJulianDate(double value, DateRec* d, TimeRec* t);
std::string FormatJulianDate(double value, uint16_t langCode);
std::string FormatEditTime(double value, bool longForm);
int ProcProP(DxfContext* c, const std::string& v, int32_t code);
void RemoveProEnter(std::string& s);

// ---- the passes (dxf_entry.cpp) -----------------------------------------------------------

int TextToFile(Build b, const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di,
               OleErrCallback cb);
int TextToStream(Build b, const char* src, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di,
                 OleErrCallback cb);
int PropertyOf(Build b, const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di);

} // namespace vyrdxf

#endif
