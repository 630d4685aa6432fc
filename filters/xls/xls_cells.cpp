// Cell records and their layout: one output line per row, one field per
// column (or, in compact mode, one separator between the cells present),
// texts quoted by the output writer, numbers rendered by the cell's number
// format and written bare when they look like numbers.
#include "xls_internal.h"

#include <algorithm>
#include <cmath>

namespace vyrxls {

namespace {

// Separator and line-end runs go out in pieces of this many characters.
constexpr int64_t kRunPiece = 65536;

// The separator byte, or -1 when the caller's one is out of range.
int separatorByte(const COMDT* c)
{
    if (!(c->option & QF_OPT_CSV_CHAR))
        return ',';
    int s = c->textInfo->Csv_c & 0xFF;
    if (s == 9 || s == 10 || s == 13 || (s >= 0x20 && s <= 0x7F))
        return s;
    return -1;
}

// n copies of one ASCII character as separators or line ends, in the form
// of the last piece written (UTF-16 or 8-bit), so that batches stay whole.
int putRun(COMDT* c, uint8_t ch, int64_t n)
{
    const bool wide = c->lastTextType == kTypeUtf16;
    // One separator or line end into a UTF-16 batch, the most common piece.
    if (n == 1 && WriteAsciiUnit(c, ch, wide ? kTypeUtf16 : kTypeWorkbook))
        return QF_OK;
    while (n > 0) {
        int64_t part = std::min(n, kRunPiece);
        size_t bytes = static_cast<size_t>(part) * (wide ? 2 : 1);
        if (c->text.size() < bytes)
            c->text.resize(bytes);
        for (int64_t i = 0; i < part; ++i) {
            if (wide) {
                c->text[2 * static_cast<size_t>(i)] = ch;
                c->text[2 * static_cast<size_t>(i) + 1] = 0;
            } else {
                c->text[static_cast<size_t>(i)] = ch;
            }
        }
        c->textLen = static_cast<int32_t>(bytes);
        c->noQuote = kSeparator;
        int rc = CodeConvF(c, wide ? kTypeUtf16 : kTypeWorkbook);
        if (rc != QF_OK)
            return rc;
        n -= part;
    }
    return QF_OK;
}

// In page mode with Option 0x100 every line end is followed by the name
// of the sheet being written.
int putPageSheetName(COMDT* c)
{
    if (!(c->flags & kFlagPageMode) || !(c->option & 0x100))
        return QF_OK;
    int64_t i = static_cast<int64_t>(c->pageWanted) - 1;
    if (i < 0 || i >= static_cast<int64_t>(c->sheets.size()))
        return QF_OK;
    return WriteSheetName(c, c->sheets[static_cast<size_t>(i)]);
}

// The writer's text type of an East Asian code page a format code was
// read into (any other is the workbook's).
int textTypeOf(int codePage)
{
    switch (codePage) {
    case 932:
        return kTypeCp932;
    case 936:
        return kTypeCp936;
    case 950:
        return kTypeCp950;
    case 949:
        return kTypeCp949;
    default:
        return kTypeWorkbook;
    }
}

// A number in the format fmt, whose text is in fmtCodePage (0: the
// workbook's code page).
int writeNumber(COMDT* c, const char* fmt, int fmtCodePage, double value)
{
    const int workbook = c->codePage == 1200 ? CountryToCodePage(c->country) : c->codePage;
    const int cp = fmtCodePage ? fmtCodePage : workbook;
    int textPage = cp;
    int rc = FormatString(fmt, c, value, cp, &textPage);
    if (rc != QF_OK)
        return rc;
    if (IsNumber(reinterpret_cast<const char*>(c->text.data()), c->textLen))
        c->noQuote = kNumberText;
    if (textPage == kCodePageUtf8) {
        Utf8TextToUtf16(c);
        return CodeConvF(c, kTypeUtf16);
    }
    return CodeConvF(c, cp == workbook ? kTypeWorkbook : textTypeOf(cp));
}

// The 8-byte result of a FORMULA at offset at: a number in the cell's
// format, or, marked by 0xFFFF in its last two bytes, a Boolean, an error,
// a string (its text comes in the next STRING record) or nothing.
int writeFormulaResult(COMDT* c, size_t at, const char* fmt, int fmtCodePage)
{
    if (Le16(&c->recData[at + 6]) == 0xFFFF) {
        switch (c->recData[at]) {
        case 1:
            return BoolerrRec(c, c->recData[at + 2], 0);
        case 2:
            return BoolerrRec(c, c->recData[at + 2], 1);
        default:
            return QF_OK; // a string comes in the next STRING record; 3 is empty
        }
    }
    return writeNumber(c, fmt, fmtCodePage, GetDouble(&c->recData[at]));
}

int writeNumber(COMDT* c, uint16_t xf, double value)
{
    int fmtCodePage = 0;
    const char* fmt = GetFmtStr(c, xf, &fmtCodePage);
    return writeNumber(c, fmt, fmtCodePage, value);
}

// Text of a record field: at most what the record holds from offset on.
size_t fieldBytes(const COMDT* c, size_t offset, size_t wanted)
{
    size_t len = static_cast<size_t>(c->recLen);
    if (offset >= len)
        return 0;
    return std::min(wanted, len - offset);
}

// A BIFF8 string of cch characters with its option byte at offset: written
// as UTF-16 (single-byte characters widened when widen8 is set, else as
// the workbook's 8-bit text).
int writeBiff8String(COMDT* c, size_t optOffset, uint32_t cch, bool widen8)
{
    if (optOffset >= static_cast<size_t>(c->recLen))
        return QF_OK;
    const uint8_t opt = c->recData[optOffset];
    const uint8_t* p = c->recData.data() + optOffset + 1;
    if (opt & 0x01) {
        size_t n = fieldBytes(c, optOffset + 1, static_cast<size_t>(cch) * 2) & ~size_t(1);
        SetText(c, p, n);
        return CodeConvF(c, kTypeUtf16);
    }
    size_t n = fieldBytes(c, optOffset + 1, cch);
    if (!widen8) {
        SetText(c, p, n);
        return CodeConvF(c, kTypeWorkbook);
    }
    c->text.resize(std::max(c->text.size(), n * 2));
    for (size_t i = 0; i < n; ++i) {
        c->text[2 * i] = p[i];
        c->text[2 * i + 1] = 0;
    }
    c->textLen = static_cast<int32_t>(n * 2);
    return CodeConvF(c, kTypeUtf16);
}

bool isBiff8(const COMDT* c)
{
    return c->biffVersion == 0x0600 || (c->flags & kFlagBiff8);
}

// The 8-bit text of a LABEL (c->text) in the workbook's code page.
int writeLabelText(COMDT* c)
{
    if (std::strcmp(c->tiCopy.GroupName, "ISO-8859-1") == 0)
        c->codePage = 1252;
    switch (c->codePage) {
    case 936:
        return CodeConvF(c, kTypeCp936);
    case 949:
        return CodeConvF(c, kTypeCp949);
    case 950:
        return CodeConvF(c, kTypeCp950);
    case 1252:
    case 0x8001:
        // Western text is read as such whatever the output set.
        return CodeConvF(c, kTypeLatin);
    case 932:
        return CodeConvF(c, kTypeCp932);
    default:
        return CodeConvF(c, kTypeWorkbook);
    }
}

} // namespace

int PutComma(COMDT* c)
{
    int s = separatorByte(c);
    if (s < 0)
        return QF_ERR_IO;
    return putRun(c, static_cast<uint8_t>(s), 1);
}

int PutCommaN(COMDT* c, int64_t n)
{
    if (n <= 0)
        return QF_OK;
    int s = separatorByte(c);
    if (s < 0)
        return QF_ERR_IO;
    return putRun(c, static_cast<uint8_t>(s), n);
}

int PutEol(COMDT* c)
{
    return PutEolN(c, 1);
}

int PutEolN(COMDT* c, int64_t n)
{
    if (!(c->flags & kFlagTextWritten) || n <= 0)
        return QF_OK;
    int rc = putRun(c, '\r', n);
    if (rc != QF_OK)
        return rc;
    return putPageSheetName(c);
}

int WriteCell(COMDT* c, uint16_t row, uint16_t column)
{
    int rc = QF_OK;
    if (c->option & 0x200000) {
        if (c->curRow == -1) {
            c->curRow = 0;
            c->flags |= kFlagTextWritten;
            rc = row > 0 ? PutEolN(c, static_cast<int64_t>(row) + 1) : PutEol(c);
        } else if (row == c->curRow) {
            rc = PutComma(c);
            c->curCol = column;
            return rc;
        } else if (row == c->curRow + 1) {
            rc = PutEol(c);
        } else if (row > c->curRow) {
            rc = PutEolN(c, row - c->curRow);
        }
        c->curRow = row;
        c->curCol = column;
        return rc;
    }
    if (c->curRow == -1) {
        c->curRow = 0;
        c->flags |= kFlagTextWritten;
        rc = PutEolN(c, row);
        c->curRow = row;
        if (rc == QF_OK) {
            if (c->formatCode != kRecordFile || c->headerFooterWritten == 1)
                rc = PutEol(c);
            c->curCol = 0;
            if (rc == QF_OK)
                rc = PutCommaN(c, column);
        }
    } else if (row == c->curRow) {
        int gap = column - c->curCol;
        if (gap == 1)
            rc = PutComma(c);
        else if (gap > 1)
            rc = PutCommaN(c, gap);
    } else {
        if (row == c->curRow + 1)
            rc = PutEol(c);
        else if (row > c->curRow)
            rc = PutEolN(c, row - c->curRow);
        c->curRow = row;
        c->curCol = 0;
        if (rc == QF_OK)
            rc = column == 1 ? PutComma(c) : PutCommaN(c, column);
    }
    c->curCol = column;
    return rc;
}

int Label(COMDT* c)
{
    if (c->recLen < 8)
        return QF_OK;
    const uint32_t cch = Le16(&c->recData[6]);
    if (c->codePage == 1200 || isBiff8(c))
        return writeBiff8String(c, 8, cch, true);
    SetText(c, &c->recData[8], fieldBytes(c, 8, cch));
    return writeLabelText(c);
}

int RString(COMDT* c)
{
    if (c->recLen < 8)
        return QF_OK;
    const uint32_t cch = Le16(&c->recData[6]);
    if (c->biffVersion == 0x0600)
        return writeBiff8String(c, 8, cch, false);
    SetText(c, &c->recData[8], fieldBytes(c, 8, cch));
    return CodeConvF(c, kTypeWorkbook);
}

int String(COMDT* c)
{
    // A CONTINUE of a long formula string carries no count of its own; its
    // characters are not written.
    if (c->recLen < 2 || (c->flags & kFlagContinued))
        return QF_OK;
    const uint32_t cch = Le16(&c->recData[0]);
    if (c->biffVersion == 0x0600)
        return writeBiff8String(c, 2, cch, c->codePage == 1200);
    SetText(c, &c->recData[2], fieldBytes(c, 2, cch));
    return CodeConvF(c, kTypeWorkbook);
}

int Formula(COMDT* c)
{
    if (c->recLen < 14)
        return QF_OK;
    int fmtCodePage = 0;
    const char* fmt = GetFmtStr(c, Le16(&c->recData[4]), &fmtCodePage);
    return writeFormulaResult(c, 6, fmt, fmtCodePage);
}

int NumberRec(COMDT* c)
{
    if (c->recType == 0x027E) {
        if (c->recLen < 10)
            return QF_OK;
        return writeNumber(c, Le16(&c->recData[4]), NumFromRk(Le32(&c->recData[6])));
    }
    if (c->recLen < 14)
        return QF_OK;
    return writeNumber(c, Le16(&c->recData[4]), GetDouble(&c->recData[6]));
}

int MulRkRec(COMDT* c)
{
    if (c->recLen < 6)
        return QF_OK;
    const uint16_t row = Le16(&c->recData[0]);
    const uint16_t first = Le16(&c->recData[2]);
    const uint16_t last = Le16(&c->recData[static_cast<size_t>(c->recLen) - 2]);
    if (last < first)
        return QF_OK;
    // The entries the record really holds bound the column range.
    const int64_t entries = (c->recLen - 6) / 6;
    const int64_t count = std::min<int64_t>(last - first + 1, entries);
    for (int64_t i = 0; i < count; ++i) {
        int rc = WriteCell(c, row, static_cast<uint16_t>(first + i));
        if (rc != QF_OK)
            return rc;
        const uint8_t* e = &c->recData[4 + 6 * static_cast<size_t>(i)];
        // The entry's bytes are copied first: rendering reuses the buffers.
        const uint16_t xf = Le16(e);
        const uint32_t rk = Le32(e + 2);
        if ((rc = writeNumber(c, xf, NumFromRk(rk))) != QF_OK)
            return rc;
    }
    return QF_OK;
}

int BoolerrRec(COMDT* c, uint8_t value, uint8_t isError)
{
    const char* s;
    if (!isError) {
        s = value ? "TRUE" : "FALSE";
    } else {
        switch (value) {
        case 0x00:
            s = "#NULL!";
            break;
        case 0x07:
            s = "#DIV/0!";
            break;
        case 0x0F:
            s = "#VALUE!";
            break;
        case 0x17:
            s = "#REF!";
            break;
        case 0x1D:
            s = "#NAME?";
            break;
        case 0x24:
            s = "#NUM!";
            break;
        case 0x2A:
            s = "#N/A";
            break;
        default:
            return QF_ERR_FORMAT;
        }
    }
    SetText(c, s, std::strlen(s));
    return CodeConvF(c, kTypeCp932);
}

double NumFromRk(uint32_t rk)
{
    double v;
    if (rk & 0x2) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        if (((rk >> 20) & 0x7FF) == 0x7FF)
            return 0.0;
        uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    if (rk & 0x1)
        v /= 100.0;
    return v;
}

int Biff2Cell(COMDT* c, uint16_t type)
{
    // Row, column, then three attribute bytes, the second of which names
    // the cell's number format (bits 0-5) among the FORMAT records.
    if (c->recLen < 7)
        return QF_OK;
    const size_t format = (c->option1 & 0x100000) ? 0 : (c->recData[5] & 0x3F);
    const size_t len = static_cast<size_t>(c->recLen);
    int fmtCodePage = 0;
    const char* fmt = GetFmtStrOfFormat(c, format, &fmtCodePage);
    auto number = [&](double value) { return writeNumber(c, fmt, fmtCodePage, value); };
    switch (type) {
    case 0x0002: // INTEGER: an unsigned 16-bit value
        return len >= 9 ? number(Le16(&c->recData[7])) : QF_OK;
    case 0x0003: // NUMBER
        return len >= 15 ? number(GetDouble(&c->recData[7])) : QF_OK;
    case 0x0004: // LABEL: a length byte and the 8-bit text
        if (len < 8)
            return QF_OK;
        SetText(c, &c->recData[8], fieldBytes(c, 8, c->recData[7]));
        return writeLabelText(c);
    case 0x0005: // BOOLERR
        return len >= 9 ? BoolerrRec(c, c->recData[7], c->recData[8]) : QF_OK;
    case 0x0006: // FORMULA: its result as in later versions, one byte on
        return len >= 15 ? writeFormulaResult(c, 7, fmt, fmtCodePage) : QF_OK;
    default:
        return QF_OK;
    }
}

int Biff2String(COMDT* c)
{
    if (c->recLen < 1)
        return QF_OK;
    SetText(c, &c->recData[1], fieldBytes(c, 1, c->recData[0]));
    return CodeConvF(c, kTypeWorkbook);
}

int IsNumber(const char* s, int len)
{
    bool point = false, digit = false, sign = false;
    for (int i = 0; i < len; ++i) {
        char ch = s[i];
        if (ch >= '0' && ch <= '9') {
            digit = true;
        } else if (ch == '.') {
            if (point)
                return 0;
            point = true;
        } else if (ch == '+' || ch == '-') {
            if (sign || digit)
                return 0;
            sign = true;
        } else {
            return 0;
        }
    }
    return 1;
}

} // namespace vyrxls
