// The WK4 workbook: its record stream (read from the Bento value's segments
// in order), the format lists its records build, the number formats and the
// layout of cells as delimited lines. The pieces of text go to a sink that
// decodes, converts and writes them (the entry points own that).
#ifndef VYR_LOTUS_WK4_H
#define VYR_LOTUS_WK4_H

#include "lotus_bento.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vyrlotus {

constexpr uint32_t kWk4OptNoSheetNames = 0x100000;
constexpr uint32_t kWk4OptOneSeparator = 0x200000;
constexpr uint32_t kWk4OptNoQuotes = 0x1000000;
constexpr uint32_t kWk4OptWalkLimit = 0x20000;
constexpr uint32_t kWk4OptCsvChar = 0x2000000;

// Record bodies longer than this are refused (3002).
constexpr size_t kWk4MaxBody = 2052;
constexpr int kWk4MaxSheets = 256;

// Calendar fields of a day serial: day 1 is 1900-01-01 and 1900 has a
// 29 February, as the spreadsheet's own calendar does.
struct Wk4Date {
    int year = 0; // years since 1900
    int month = 1;
    int day = 1;
};
Wk4Date GetDate(int serial);

struct Wk4Time {
    int hour = 0;
    int minute = 0;
    int second = 0;
};
Wk4Time GetTimeN(double fraction);

// The texts of the property conversions: a date record (day serial, hour and
// minute words) and an editing time in minutes; "" when nothing is written.
std::string MakeTimeText(const uint8_t* value, size_t length, int langCode);
std::string EditTimeText(const uint8_t* value, size_t length);

// One cell format: the format byte and what decides its marks and currency.
struct CellFormat {
    uint8_t fmt = 0;
    bool repeat = false;
    uint8_t attr = 0; // bit 1 asks for parentheses
    uint8_t offset = 0;
    uint8_t attrNo = 0;
    uint8_t n = 0; // repeat count
    uint8_t currency = 0;
};

// The text of a number under a format, with the marks it asks for.
struct NumberText {
    std::string text;
    bool quote = false;
    bool paren = false;
};

// Formats v by the format byte and currency index (zero-text handling and
// the format lookup are the walk's). langCode chooses the national forms.
void FormatNumber(uint8_t fmt, int currency, double v, int langCode, NumberText& out);
void ScientProc(int d, double v, bool trim, int langCode, std::string& text);
// Thousands separators; true when at least one was inserted.
bool CommaProc(int d, double v, std::string& text);
void GenAutoProc(double v, int langCode, NumberText& out);
// The value of the 80-bit number at body offset 4 (mantissa and exponent).
double Wk4Number(const uint8_t* tenBytes);
double Wk4SmallNumber(int16_t n);

// Where the walk's pieces go. `docText` pieces are LMBCS document text,
// decoded and quoted by the sink; the others are converted as they are.
// Returns 0, 3005 (written up to the limit) or a status that ends the walk;
// *wrote is set when bytes were written.
class Wk4Sink
{
public:
    virtual ~Wk4Sink() = default;
    virtual int put(const std::string& text, bool docText, bool* wrote) = 0;
};

class Wk4Walk
{
public:
    Wk4Walk(BentoInput& in, const ObjNode& stream, uint32_t option, int langCode, int16_t csv)
        : in_(in), obj_(stream), option_(option), lang_(langCode), csv_(csv)
    {}

    // Receives the walk's trace lines (with their %i value); may be empty.
    std::function<void(const char*, int)> log;

    // The last sheet number: byte 10 of the leading BOF record's body.
    // false when the stream is too short to hold it.
    bool readLastSheet(int* last);
    // Walks the records: the whole workbook (page 0) or sheet page − 1.
    // 0 at the second EOF record, 1 when the stream ends before it, else
    // the status that ended the walk.
    int run(Wk4Sink& sink, int page = 0);

    int lastSheet() const { return lastSheet_; }

    // Layout, public for the tests.
    int WriteCell(int row, int col, int sheet);
    int WriteCellPg(int row, int col, int sheet);
    int PutSheetName(int sheet);
    int PutMark(int kind, int count);
    int PutEol(int n);
    void setSink(Wk4Sink* sink) { sink_ = sink; }
    void setCursor(int row, int col, int sheet)
    {
        curRow_ = row;
        curCol_ = col;
        curSheet_ = sheet;
    }
    bool written() const { return written_; }

private:
    struct FormatRow {
        int row;
        std::vector<CellFormat> cells;
    };
    struct GlobalFormat {
        int sheet;
        CellFormat fmt;
        bool zero;
        std::string zeroText;
    };
    struct RowCopy {
        int row, copySheet, copyRow;
    };
    struct BlockCopy {
        int sheet, firstRow, lastRow, copySheet, copyBlock;
    };
    struct AttribEntry {
        int attrNo;
        std::vector<std::pair<uint8_t, uint8_t>> pairs; // key, currency index
    };

    int readRecord();
    int dispatch(int page);
    int cellRecord(int page);
    int cellText();
    int numberText(double v);
    int errText(const char* plain, const char* paren);
    int flushPendingErr();
    int put(const std::string& text, bool docText);
    int convert2Fmtstr(double v, NumberText& out);
    const CellFormat* GetFmt();
    const CellFormat* GetGblFmt() const;
    const GlobalFormat* GetZeroInfo() const;
    int GetCur(int offset, int attrNo) const;
    CellFormat decodeEntry(size_t at) const;

    void FormatRec();
    void GblFmtRec();
    void DupFmtRec();
    void Attrib();
    void FmtBlkDup();
    void NameShtRec();
    int startRow(int lines, int row, int col);
    int catchUpSheetNames();
    int HeadFootRec(bool pageForm);
    int LayerTextRec(bool pageForm);

    // Bytes and words of the body; past its end they read 0.
    uint8_t byte(size_t at) const;
    uint16_t word(size_t at) const;
    std::string bodyText(size_t from) const;

    BentoInput& in_;
    const ObjNode& obj_;
    uint32_t option_;
    int lang_;
    int16_t csv_;
    Wk4Sink* sink_ = nullptr;
    std::unique_ptr<BentoStream> stream_;

    int type_ = 0;
    size_t len_ = 0;
    std::vector<uint8_t> body_; // kWk4MaxBody bytes, len_ of them the record's

    uint64_t fills_ = 0;
    uint64_t recsInFill_ = 0;
    uint64_t fillIndex_ = 0;

    bool written_ = false;
    bool afterSheetName_ = false;
    int lastSheet_ = 0;
    int eofCount_ = 0;
    int layerSheet_ = 0;
    int curRow_ = 0, curCol_ = 0, curSheet_ = 0;
    bool quote_ = false, paren_ = false;
    int walkStatus_ = 0;
    // A formula whose cached value is the ERR marker, not yet written: a
    // string record for the same cell right behind it makes the marker a
    // string result (Quattro Pro writes them so).
    bool pendingErr_ = false;
    int pendingRow_ = 0, pendingCol_ = 0, pendingSheet_ = 0;

    std::vector<std::string> sheetNames_ = std::vector<std::string>(kWk4MaxSheets);
    std::vector<std::vector<FormatRow>> rows_ = std::vector<std::vector<FormatRow>>(kWk4MaxSheets);
    std::vector<bool> rowsSorted_ = std::vector<bool>(kWk4MaxSheets, true);
    std::vector<GlobalFormat> globals_;
    std::vector<std::vector<RowCopy>> dups_ = std::vector<std::vector<RowCopy>>(kWk4MaxSheets);
    int dupCacheSheet_ = -1;
    size_t dupCacheIdx_ = 0;
    std::vector<BlockCopy> blocks_;
    std::vector<AttribEntry> attribs_;
};

// The WK4 form of the text filter: LMBCS group bytes decoded, double-byte
// characters of the document's code page kept, and (unless noQuote) the
// text put in double quotes with a backslash before each inner one.
std::string FilterWk4(const std::string& text, int langCode, bool noQuote);

} // namespace vyrlotus

#endif
