// The Excel filter's per-call context COMDT and the routines that share it.
//
// One request builds a COMDT on the entry's stack (xls_entry.cpp), holds the
// whole workbook stream in memory, walks its BIFF records (xls_records.cpp)
// and hands each record to its handler: sheets and formats
// (xls_sheets.cpp), the shared-string table (xls_sst.cpp), cells
// (xls_cells.cpp), headers, notes, text boxes and drawings
// (xls_drawing.cpp), embedded objects (xls_objects.cpp). Every piece of text
// goes through the output writer (xls_output.cpp); numbers are rendered by
// the number-format engine (xls_numfmt.cpp, xls_dates.cpp, xls_dbnum.cpp).
//
// Every routine returns 0 or a status code of the protocol. Memory
// exhaustion surfaces as std::bad_alloc and becomes 12 at the entry. Every
// offset, length and count read from a record is checked against the
// record's length before it is used.
#ifndef VYR_XLS_INTERNAL_H
#define VYR_XLS_INTERNAL_H

#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <vector>

namespace MsOleCompNS {
class MsOleCompFile;
}
namespace OleCompNS {
class ZtOleCompStream;
}

namespace vyrxls {

constexpr char kEngineTag[] = "xls";

// Size of the record, text and work buffers (0x20004).
constexpr int kBufSize = 131076;
// The longest record BIFF8 allows.
constexpr int kMaxRecordLength = 8224;
// A CONTINUE at least this long is dropped instead of being dispatched.
constexpr int kMaxContinued = 122842;
// Pending converter input is flushed once it passes this many bytes.
constexpr int kPendingFlush = 32768;
// Nested substreams (BOF ... EOF) the walk follows.
constexpr size_t kMaxDepth = 256;
// FormatCode of a plain BIFF2-4 record file (no compound file).
constexpr uint16_t kRecordFile = 6000;
// biffVersion of a BIFF2 worksheet (BOF record 0x0009), whose cell records
// carry their number format in three attribute bytes.
constexpr uint16_t kBiff2 = 2;

// Bits of COMDT::flags.
enum : uint32_t {
    kFlagLittleEndian = 0x2,
    kFlagGlobals = 0x4,
    kFlagWorksheet = 0x8,
    kFlagContinued = 0x10,
    kFlagVersionKnown = 0x80,
    kFlagKeepTail = 0x800,
    kFlagPageMode = 0x1000,
    kFlagTextWritten = 0x2000,
    kFlagBiff8 = 0x4000,
    kFlagBiff4Bof = 0x8000,
    kFlagDiscard = 0x20000,
    kFlagChart = 0x80000
};

// Text types of the output writer.
enum : int {
    kTypeUtf16 = 2,
    kTypeCp932 = 3,
    kTypeCp936 = 10,
    kTypeCp950 = 11,
    kTypeCp949 = 12,
    kTypeLatin = 1252,
    kTypeWorkbook = 3000
};

// The code page of a format code that no ANSI or East Asian code page
// holds whole: the engine then works on its UTF-8.
constexpr int kCodePageUtf8 = 65001;

// What a value of noQuote says about the next piece.
enum : int { kCellText = 0, kNumberText = 1, kSeparator = 2 };

inline uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The workbook stream (or the whole record file), read in large pieces into
// a window that slides over it: the record loop works on memory, and each
// byte of the stream is copied once, into the same small buffer, instead of
// into fresh memory as large as the stream (whose page faults cost more
// than the reading itself).
struct StreamWindow {
    std::vector<uint8_t> buf;
    size_t start = 0;    // first unread byte of buf
    size_t end = 0;      // end of the valid bytes of buf
    uint64_t size = 0;   // bytes of the stream
    uint64_t offset = 0; // stream offset of buf[end]
    bool ended = false;  // the source gave all it has
};

// The data of the current record: a view into the stream, or into a
// buffer of its own when the tail of the record before is joined to it.
class RecordData
{
public:
    const uint8_t& operator[](size_t i) const { return p_[i]; }
    const uint8_t* data() const { return p_; }
    const uint8_t* begin() const { return p_; }
    void point(const uint8_t* p) { p_ = p; }
    // The buffer for joined records (kBufSize bytes once set up).
    std::vector<uint8_t>& joined() { return joined_; }

private:
    const uint8_t* p_ = nullptr;
    std::vector<uint8_t> joined_;
};

// One sheet of the BOUNDSHEET table.
struct BNDSHT {
    uint16_t options = 0;
    uint8_t nameFlags = 0;     // bit 0: the name is UTF-16LE
    std::vector<uint8_t> name; // the label written for the sheet (tagged with 0x40000)
};

// One FORMAT record, by format index.
struct FmtEntry {
    uint8_t flags = 0; // 0x80 defined, 0x01 converted from UTF-16
    std::string text;  // in the code page of the format engine
    int codePage = 0;  // that code page; 0: the workbook's
};

// The parsed sections of the format code used last (the engine's cache).
struct FmtSections {
    bool valid = false;
    std::string raw; // the format code as the cell gave it
    int codePage = 0;
    std::string key; // the whole normalised format code
    int count = 0;   // ';' met (0 to 3)
    std::string text[3];
    int cond[3] = {-1, -1, -1}; // operator index, -1 none
    double condValue[3] = {0, 0, 0};
    int dbnum = 0;
    bool general = false; // one section, exactly GENERAL: no walk needed
};

struct FmtUnicode {
    bool valid = false;
    std::string raw; // the code as the cell gave it
    int codePage = 0;
    std::string utf8;
};

struct COMDT {
    COMDT()
    {
        std::memset(&ownFen, 0, sizeof ownFen);
        std::memset(&tiCopy, 0, sizeof tiCopy);
        std::memset(&convState, 0, sizeof convState);
    }
    COMDT(const COMDT&) = delete;
    COMDT& operator=(const COMDT&) = delete;

    uint32_t flags = 0;
    TEXTINFO_V5* textInfo = nullptr;
    TEXTINFO_V5 tiCopy; // the caller's record with its names surely terminated
    VYR_DOCINFO* docInfo = nullptr;
    uint16_t formatCode = 0;
    uint32_t option = 0, option1 = 0;
    FEN* fen = nullptr;
    FEN ownFen;
    int fenGiven = 0;
    std::string outPath;
    FILE* outFile = nullptr;
    bool ownOutFile = false;
    std::ostream* outStream = nullptr;
    int streamMode = 0;
    int64_t bytesWritten = 0;
    FILE* logHandle = nullptr;
    std::string sourcePath;

    // ---- input (xls_records.cpp) ----
    StreamWindow input;
    FILE* recordFile = nullptr; // the open record file (formatCode 6000)
    int (*readRecord)(COMDT*) = nullptr;
    int64_t inputSize = -1;
    uint16_t recType = 0;
    int32_t recLen = 0;
    RecordData recData;
    int32_t keepFrom = 0;
    // The record the end of the data cut short, when a read met one: its
    // type, stated length and offset, and the bytes the data still held.
    struct CutRecord {
        bool met = false;
        uint16_t type = 0, len = 0;
        uint64_t at = 0, held = 0;
    } cut;

    // ---- text piece being written (xls_output.cpp) ----
    std::vector<uint8_t> text;
    int32_t textLen = 0;
    std::vector<uint8_t> work;

    OleErrCallback callback = nullptr;
    int childCallsEnabled = 0;
    int lastChildFailure = 0;
    int32_t objectsHanded = 0; // objects handed to the dispatcher so far
    int codePage = 932;
    int country = 0;
    int pageWanted = 0;
    bool date1904 = false;

    // ---- compound file (xls_entry.cpp) ----
    bool useDecryptingReader = false;
    tag_VYR_STORAGE* oleHandle = nullptr;
    bool ownOleHandle = false;
    VYR_2STREAM_STRUCT* oleStream = nullptr;
    MsOleCompNS::MsOleCompFile* msFile = nullptr;
    OleCompNS::ZtOleCompStream* msStream = nullptr;

    // ---- sheets and formats (xls_sheets.cpp) ----
    uint16_t biffVersion = 0;
    int bofDepth = 0;
    int worksheetBofCount = 0;
    std::vector<BNDSHT> sheets;
    int sheetPos = 0;
    int tagCount = 0;
    bool oneSheetStarted = false;
    std::vector<uint16_t> xfFormats;
    std::vector<FmtEntry> formats;

    // ---- shared strings (xls_sst.cpp) ----
    int32_t sstCount = 0;
    char sstFileName[1024] = {};
    FILE* sstFile = nullptr;
    const uint8_t* sstMap = nullptr; // the finished table, mapped read-only
    uint64_t sstMapSize = 0;
    std::vector<uint32_t> sstOffsets;
    int32_t sstKnown = -1;
    int32_t sstCharsLeft = 0;
    int32_t sstExtraLeft = 0;
    bool sstNewOptionByte = false;
    bool sstWide = false;

    // ---- cells (xls_cells.cpp) ----
    int32_t curRow = -1;
    int32_t curCol = 0;
    int headerFooterWritten = 0;
    int noQuote = kCellText;
    int lastTextType = 0;

    // ---- output (xls_output.cpp) ----
    int lastCodePage = 0;
    std::vector<uint8_t> pending; // text waiting for the converter: its first pendingLen bytes
    size_t pendingLen = 0;
    int sourceCodePage = 0;
    CCONV_ENCODE convState;
    bool convReady = false;
    std::vector<uint8_t> convIn, convOut;
    int continuesOutput = 0;
    uint32_t stepCount = 0;

    // ---- text boxes and drawings (xls_drawing.cpp) ----
    int32_t txoChars = 0;
    std::vector<uint8_t> txoBuf;
    int32_t txoGot = 0;
    int32_t txoType = kTypeUtf16;
    uint64_t drawSkip = 0; // bytes of a drawing atom still to pass over

    // ---- number formats (xls_numfmt.cpp) ----
    FmtSections fmtCache;
    std::string fmtWork;
    // The last code whose engine texts needed UTF-8, and that code in UTF-8.
    FmtUnicode fmtUnicode;

    bool walkLimit() const { return (option & QF_OPT_WALK_LIMIT) != 0; }
    // One step of an inner loop under the walk-limit option; false past the limit.
    bool step() { return !walkLimit() || ++stepCount <= QF_WALK_LIMIT; }

    // ---- compound-file wrappers (xls_entry.cpp) ----
    int OLE_open(const char* path, const char* password);
    int OLE_close();
    bool OLE_openStream(const char* name);
    int OLE_closeStream();
    int64_t OLE_seekStream(int64_t offset, int whence);
    int64_t OLE_readStream(uint8_t* buf, int64_t len);
    int64_t OLE_getStreamSize();
};

// ---- entries, set-up and close (xls_entry.cpp) ----
int InitMem(COMDT* c);
// Takes the caller's records: a copy of the options with its names surely
// terminated, the option words and the format code.
void TakeTextInfo(COMDT* c, TEXTINFO_V5* ti, VYR_DOCINFO* di);
int Exc_Close(COMDT* c);
int Exc_Close2(COMDT* c);
// Frees what the call obtained (tables, buffers, the temporary file).
void FreeAll(COMDT* c);
// Makes the open stream (or the open record file) the input of the walk.
int LoadStream(COMDT* c);
// At least n unread bytes in the input window; false when the stream ends
// first.
bool EnsureInput(COMDT* c, size_t n);
// Reads the input again from its start.
void RewindInput(COMDT* c);

// ---- records and walk (xls_records.cpp) ----
int ReadRec5(COMDT* c);
int ReadRec4(COMDT* c);
int Exc_GetCountry(COMDT* c);
int GetText0(COMDT* c);
int GetPageWalk(COMDT* c);
double GetDouble(const uint8_t* p);

// ---- sheets, labels and formats (xls_sheets.cpp) ----
int BofRec(COMDT* c);
int BoundSheet(COMDT* c);
int write0aSheetName(COMDT* c);
int AddFormat(COMDT* c);
int AddXf(COMDT* c);
int Excel4Fmt(std::string& s);
// *codePage (when given) gets the code page of the format text, 0 for the
// workbook's.
const char* GetFmtStr(COMDT* c, uint16_t xfIndex, int* codePage = nullptr);
// The same for a format index (BIFF2 cells name their format directly).
const char* GetFmtStrOfFormat(COMDT* c, size_t format, int* codePage = nullptr);
const char* GetDefaultFmt(const COMDT* c, int formatIndex);
int WriteSheetName(COMDT* c, const BNDSHT& sheet);

// ---- shared strings (xls_sst.cpp) ----
int AddSst(COMDT* c);
int GetSsNum(COMDT* c, const uint8_t* data, int32_t len, uint32_t* count);
int GetSstPos(COMDT* c);
int LabelSst(COMDT* c);
void CloseSst(COMDT* c, int* rc);

// ---- cells (xls_cells.cpp) ----
int WriteCell(COMDT* c, uint16_t row, uint16_t column);
int PutComma(COMDT* c);
int PutCommaN(COMDT* c, int64_t n);
int PutEol(COMDT* c);
int PutEolN(COMDT* c, int64_t n);
int Label(COMDT* c);
int RString(COMDT* c);
int String(COMDT* c);
int Formula(COMDT* c);
int NumberRec(COMDT* c);
int MulRkRec(COMDT* c);
int BoolerrRec(COMDT* c, uint8_t value, uint8_t isError);
// The cell records of BIFF2 (INTEGER, NUMBER, LABEL, BOOLERR, FORMULA) and
// its STRING; type is the record type.
int Biff2Cell(COMDT* c, uint16_t type);
int Biff2String(COMDT* c);
double NumFromRk(uint32_t rk);
int IsNumber(const char* s, int len);

// ---- output (xls_output.cpp) ----
// Puts n bytes into the text buffer as the next piece.
inline void SetText(COMDT* c, const void* data, size_t n)
{
    if (c->text.size() < n)
        c->text.resize(n);
    if (n > 0)
        std::memcpy(c->text.data(), data, n);
    c->textLen = static_cast<int32_t>(n);
}
int CodeConvF(COMDT* c, int type);
// CodeConvF of one ASCII character as a separator or line end, done in
// place when the pending batch is UTF-16; false when CodeConvF must do it.
bool WriteAsciiUnit(COMDT* c, uint8_t ch, int type);
int CodeConvF1(COMDT* c, int type);
int CodeConvF2(COMDT* c, int type);
int CodeConvF3(COMDT* c, int type);
int TermCodeConv(COMDT* c);
void CloseConverter(COMDT* c);
int GetCodePage(const COMDT* c, int type);
int CountryToCodePage(int country);
// Converts len bytes of text of sourceType into targetType's code page
// (8-bit) or UTF-16 (bigEndian as asked) into out; 0 or 3000.
int CodeConvS(const COMDT* c, const uint8_t* data, int len, int sourceType, std::string& out,
              int targetType);
// Converts UTF-16LE text into the set named by setName; 0 or 3000.
int ConvertUnits(const uint8_t* units, int len, const char* setName, int bigEndian,
                 std::string& out);
void AsciiToUnicode(std::vector<uint8_t>& out, const char* in);
// Converts a BIFF8 format code (UTF-16LE) into a code page that holds all
// its characters (UTF-8, kCodePageUtf8, when none of the workbook's and
// the East Asian ones does), named in *codePage; 0 or 3000.
int ConvertFormatCode(const COMDT* c, const uint8_t* units, int len, std::string& out,
                      int* codePage);
// Replaces c->text, UTF-8, by its UTF-16LE units (a broken sequence gives
// U+FFFD).
void Utf8TextToUtf16(COMDT* c);

// ---- headers, notes, text boxes, drawings (xls_drawing.cpp) ----
int func_Header_Footer(COMDT* c);
int Note(COMDT* c);
int Obj(COMDT* c);
int TxoFirst(COMDT* c);
int Txo(COMDT* c);
bool TxoComplete(const COMDT* c);
int Msodrawing(COMDT* c);

// ---- embedded objects (xls_objects.cpp) ----
int OleStg(COMDT* c);

// ---- number formats (xls_numfmt.cpp, xls_dates.cpp, xls_dbnum.cpp) ----
// Renders value through format (8-bit text of codepage) into c->text, in
// codepage, or in UTF-8 (*textPage then kCodePageUtf8) where the engine's
// own texts (numerals, era and weekday names) need characters codepage
// does not hold.
int FormatString(const char* format, COMDT* c, double value, int codepage, int* textPage = nullptr);
double exc_round(double x, int n);
int getcodenum(int codepage);
int func_ismblead(int codepage, int byte);

// ---- log ----
void LogLine(COMDT* c, const char* text);
void LogNumber(COMDT* c, const char* format, int value);

} // namespace vyrxls

#endif
