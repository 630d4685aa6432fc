// The integrated-document filters' shared unit: one reader for both plug-ins
// (libvyr_txawj and libvyr_txcwj). The two file families share every
// algorithm and differ in record layouts and a number of small decisions;
// those differences are the fields of AwjTraits, one constant per plug-in,
// handed to the entries at run time so that the reader is compiled once.
#ifndef VYR_AWJ_INTERNAL_H
#define VYR_AWJ_INTERNAL_H

#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

// The calendar tables of the number formats; both plug-ins export them.
extern "C" {
QF_EXPORT extern const char JapanYear[4][10];
QF_EXPORT extern const char* const BJapanYear[4];
QF_EXPORT extern const int16_t jpnyear[4];
QF_EXPORT extern const int32_t jpndate[3];
QF_EXPORT extern const char JapanWeek[7][10];
QF_EXPORT extern const char JWeek[7][10];
QF_EXPORT extern const int8_t monthday[12];
}

namespace vyrawj {

// What differs between the two builds.
struct AwjTraits {
    bool cwj;              // the CWJ family (else AWJ)
    const char* signature; // bytes 4..7 of the global header
    uint8_t maxDocKind;    // highest accepted document / data-set kind
    const char* logTag;    // tag of the log file name
    const char* logBegin;  // first log lines
    const char* logEnd;    // last log line
    uint32_t hdrUnknown8;  // sizes of the three header fields that differ
    uint32_t hdrUnknown88;
    uint32_t hdrUnknown280;
    uint32_t stylEntryStart; // STYL record: first entry, minimum length
    uint32_t stylMinLength;
    bool quoteEmptyFields; // empty fields written as "" with quoting on
    int precision;         // digits of the general and fixed number texts
    const char* date5;     // patterns of the format codes 5 and 10
    const char* date10;
    const char* am; // AM/PM texts (Shift_JIS bytes in CWJ)
    const char* pm;
    int dbPasses;              // rows one direct database chunk walk serves
    bool dbChunk3AsTable;      // a chunk 3 above 255 bytes is the cell table
    bool dbTypes10And11Extra;  // field types 10 and 11 own an extra block
    uint32_t dbTextHighMask;   // bits of byte 2 that extend a text length
    bool dashForD0;            // the byte 0xD0 of running text becomes '-'
    bool objectTexts;          // word processing substitutes object texts
    bool spaceBeforeObject;    // a space goes out before a first embedded object
    bool alwaysHandOver;       // the byte count always goes to and from the child
    bool twoTables;            // a database before a sheet: two tables
    bool extraBlockTags;       // DSUM, PGOB, QTIM, JPEG, PICT delimit blocks
    bool readsPaintAndShow;    // data-set kinds 4 and 5 have readers
    bool otherKindsWriteTable; // document kinds 0, 4, 5 write the (empty) table
};

extern const AwjTraits kAwjTraits;
extern const AwjTraits kCwjTraits;

// Internal answers of the data-set walk; they never leave it.
enum : int {
    kNextDset = 0x9700,
    kEndOfDsets = 0x9800,
    kLimitMark = 0x9900,
};

// Context flags.
enum : uint32_t {
    kFlagHostBigEndian = 0x1,
    kFlagConverted = 0x4,
    kFlagProperty = 0x20,
};

// Option bits read only by these filters.
enum : uint32_t {
    kOptNoFill = 0x200000,
    kOptNoQuotes = 0x1000000,
};

constexpr size_t kConvBufSize = 65538;
constexpr size_t kWorkBufSize = 8192;
constexpr int kMaxBlocks = 256;

// One cell of the collected table (a sheet's cell or a database value).
struct CELLNODE {
    uint16_t Row = 0;
    uint16_t Col = 0;
    double Value = 0;
    int16_t Kind = 0;
    uint16_t Style = 0;
    std::string Text;
    bool HasText = false;
    uint8_t Present = 0;
};

// A collected table: its cells (any order while collected) and its size.
struct CellTable {
    std::vector<CELLNODE> cells;
};

struct DBFIELD {
    uint8_t NameLen = 0;
    std::string Name;
    uint8_t Type = 0;
    uint8_t Subtype = 0;
    uint8_t CalcKind = 0;
    uint8_t FieldFlags = 0;
    uint16_t Style = 0;
    std::vector<uint8_t> Extra;
};

struct CellStyle {
    uint8_t b[8] = {};
};

struct AwjFile {
    const AwjTraits* tr = nullptr;
    TEXTINFO_V5* TextInfo = nullptr;
    VYR_DOCINFO* DtctInfo = nullptr;
    OleErrCallback ErrCallback = nullptr;
    uint32_t Flags = 0;

    std::vector<uint8_t> ConvBuf;
    int32_t ConvLen = 0;
    // One converter for the whole call, ended with the context: a converter
    // cycle per piece of text would dominate the run time.
    CCONV_ENCODE conv;
    bool convReady = false;
    std::vector<uint8_t> stripBuf;
    int32_t LimitMark = 0;
    bool limitStop = false;  // the last write failed at the output limit
    bool childLimit = false; // an embedded document reached the limit
    bool childWrote = false; // an embedded document wrote into the output
    int32_t objectsHanded = 0; // objects handed to the dispatcher so far
    uint32_t OutCount = 0;
    FEN Fen{};

    uint8_t DocKind = 0;
    uint8_t SavedKind = 0;
    uint8_t MarkFlag = 0;

    FILE* InFile = nullptr;
    FILE* OutFile = nullptr;
    FILE* LogFile = nullptr;
    std::string SrcPath, DstPath;
    std::ostream* Stream = nullptr;
    bool IsStream = false;
    bool IsFile = false;

    int32_t DsetVisits = 0;
    int32_t DsetCount = 0;
    uint8_t SheetSeen = 0;
    uint16_t TableCols = 0;
    uint16_t TableRows = 0;
    CellTable CellList;
    CellTable SheetCellList;
    bool sheetApart = false; // the sheet went to SheetCellList
    int32_t DbOrder = 0, SheetOrder = 0, OrderCount = 0;
    uint16_t SheetRows = 0, SheetCols = 0;

    std::vector<CellStyle> CellStyles;
    std::vector<uint16_t> StyleTable;
    bool haveStyleTable = false;
    std::vector<DBFIELD> Fields;

    AwjFile() = default;
    ~AwjFile();
    AwjFile(const AwjFile&) = delete;
    AwjFile& operator=(const AwjFile&) = delete;

    uint32_t option() const { return TextInfo ? TextInfo->Option : 0; }
    bool logOn() const { return (option() & QF_OPT_LOG) && LogFile; }
    void log(const char* text) const;
    bool quoting() const { return !(option() & kOptNoQuotes); }
};

// ---- primitives (awj_io.cpp) ------------------------------------------------
void GetEndian(AwjFile* c);
// Bytes of the input after its position: what any length read from the
// file is checked against before it is read or allocated.
int64_t RemainingBytes(AwjFile* c);
int Awj_read(void* buf, size_t size, size_t count, AwjFile* c);
// Converts and writes n bytes of source text: > 0 written (or nothing to
// write), 3000 a failed conversion, <= 0 a failed write or the limit.
int Awj_write(const void* text, size_t n, AwjFile* c);
inline int Awj_write(const std::string& s, AwjFile* c)
{
    return Awj_write(s.data(), s.size(), c);
}
// 3000, the status of a reader whose write failed.
int WriteFailed(AwjFile* c);
int CodeConv(AwjFile* c, const void* text, size_t n, int kind);
void GetString_awj(char* name, int* multibyte, int code);
uint16_t Get2wc(const uint8_t* p);
int32_t Get4wc(const uint8_t* p);
uint16_t Get2BigEndianNum(const uint8_t* p);
double GetBigEndianFloat(const uint8_t* p);
bool isTag(const uint8_t* p, const char* tag);

// ---- container (awj_container.cpp) -------------------------------------------
int GetGlobalInfo(AwjFile* c);
int GetDSetInfo(AwjFile* c);
int GetStyleInfo(AwjFile* c);
int FindDSET(AwjFile* c);
int SkipCurDSET(AwjFile* c);
int SkipCurBuff(AwjFile* c);
int ReadFilePass(int64_t n, AwjFile* c);
// The word where a block's length is expected: kNextDset after "DSET" (the
// visit counted), kEndOfDsets after "FNTM", 0 for a length, 3000 when
// nothing could be read.
int ReadBlockWord(AwjFile* c, uint8_t w[4]);
// The global header's fixed part after the mark, the document kind stored:
// 3000 for a wrong signature, a kind out of range or a short read.
int ReadFixedHeader(AwjFile* c, std::vector<uint8_t>& work);
int GetStyle(AwjFile* c, const uint8_t* block, uint32_t n);
int GetTextFile(AwjFile* c);

// ---- word processing (awj_wp.cpp) --------------------------------------------
int GetWpDSET(AwjFile* c);
struct ObjText {
    std::string bytes;
};
int GetTxtBlock(const uint8_t* block, size_t blockLen, AwjFile* c,
                const std::vector<ObjText>& objs);
// The output bytes of one run by the byte table; pos is the index of the
// next object text, stepped past tells whether the last byte was a lead byte
// whose trail lies beyond the run.
std::string TranslateRun(const uint8_t* in, size_t n, AwjFile* c, const std::vector<ObjText>& objs,
                         size_t* nextObj, bool* steppedPast, bool multiRun);

// ---- spreadsheets and the table writer (awj_sheet.cpp) ----------------------------
int GetSsDSET(AwjFile* c);
int ssCtabcov(const uint8_t* block, size_t size, AwjFile* c);
int GetCellStyle(AwjFile* c, const uint8_t* record, uint32_t n);
int GetVyrTxt(AwjFile* c);
int PutSSVyrTxt(AwjFile* c, const CellTable& table);
int WrtSSBlank(AwjFile* c, const CELLNODE& cell, int prevCol, int prevRow);
int WrtSSCellData(AwjFile* c, const CELLNODE& cell);

// ---- number formats (awj_format.cpp) ---------------------------------------------
struct DateRec {
    double day = 0;
    int year = 0, month = 0, mday = 0, hour = 0, minute = 0, second = 0, wday = 0, era = 0,
        shortYear = 0;
    const char* ampm = "";
};
void DateConv(DateRec* d, const AwjTraits& tr);
double getfloat(const uint8_t* b);
// Appends the formatted value of a numeric cell to text.
int GetSSFormat(AwjFile* c, const CELLNODE& cell, std::string* text);
// The value text of a number by format code 0..4 (without quotes).
int FormatNumber(const AwjTraits& tr, double value, int code, int decimals, bool thousands,
                 bool parens, std::string* out);
int FormatDate(const AwjTraits& tr, double value, int code, std::string* out);

// ---- database (awj_db.cpp) ---------------------------------------------------------
int GetDbDSET(AwjFile* c);
int dbFieldSet(const uint8_t* chunk, size_t length, AwjFile* c);
int GetDBStyle(const uint8_t* chunk, size_t length, AwjFile* c);
int dbCtabcov(const uint8_t* rowChunk, size_t rowLength, AwjFile* c, const uint8_t* cellChunk,
              size_t cellLength);

// ---- drawing, painting, presentation; embedded objects (awj_draw.cpp) -------------
int GetDrDSET(AwjFile* c, const uint8_t* header, size_t headerLen);
int GetPtDSET(AwjFile* c);
int GetPrDSET(AwjFile* c);
int WrtOLEFile(uint64_t size, AwjFile* c);

// ---- properties and entries (awj_entry.cpp) -------------------------------------------
int GetCwjPropertyInfo(VYR_PROPERTY* prop, AwjFile* c);
int RunTextFile(const AwjTraits& tr, const char* src, const char* dst, TEXTINFO_V5* ti,
                VYR_DOCINFO* di, OleErrCallback cb);
int RunTextStream(const AwjTraits& tr, const char* src, std::ostream* os, TEXTINFO_V5* ti,
                  VYR_DOCINFO* di, OleErrCallback cb);
int RunProperty(const AwjTraits& tr, const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop,
                VYR_DOCINFO* di);

} // namespace vyrawj

#endif
