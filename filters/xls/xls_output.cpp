// Text output: every piece (a cell text, a number, a separator, a line end,
// a label) arrives in COMDT::text with a text type. Cell texts are quoted,
// the piece is collected in a pending buffer per source code page, and the
// buffer is converted into the caller's set by the outside converter and
// written to the output file or stream within the caller's size limit.
//
// One converter record serves the whole call: it is initialised once (so
// the byte-order mark is written once, before the first bytes) and only its
// source set changes. 8-bit Latin text and pure ASCII pieces are widened to
// UTF-16 on the way in, so that the usual mix of shared strings (UTF-16),
// numbers and separators (8-bit) stays one batch instead of a flush per
// cell.
#include "xls_internal.h"
#include "xls_numfmt.h"

#include "vyr_oscomm.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <climits>

namespace vyrxls {

namespace {

// Unicode of the bytes 0x80..0x9F of code page 1252 (0 where it has none).
const uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isOutputNoQuoteString(const COMDT* c)
{
    return (c->option & 0x1000000) != 0;
}
bool isOutputRawNewline(const COMDT* c)
{
    return (c->option1 & 0x40000) != 0;
}
bool isQuoteQQ(const COMDT* c)
{
    return (c->option1 & 0x80000) != 0;
}
bool quotingOn(const COMDT* c)
{
    return isOutputRawNewline(c) || !isOutputNoQuoteString(c);
}

// The converter's name of a code page. Code pages the workbook states but
// the filter has no name for are read as WINDOWS31J.
const char* GetCodeString(int codePage)
{
    switch (codePage) {
    case 932:
        return "WINDOWS31J";
    case 936:
        return "ChineseGBK";
    case 949:
        return "KoreanKSC";
    case 950:
        return "ChineseBIG5";
    case 1200:
        return "UTF-16LE";
    case 1252:
        return "windows-1252";
    case 1250:
        return "windows-1250";
    case 1251:
        return "windows-1251";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 874:
        return "windows-874";
    case kCodePageUtf8:
        return "UTF-8";
    default:
        return "WINDOWS31J";
    }
}

// The substitute for characters the output set cannot hold.
bool allAscii(const uint8_t* t, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (t[i] >= 0x80)
            return false;
    return true;
}

// Room for n more pending bytes; the buffer grows, it is never cleared.
uint8_t* pendingRoom(COMDT* c, size_t n)
{
    if (c->pending.size() < c->pendingLen + n)
        c->pending.resize(
            std::max<size_t>(2 * c->pending.size(), c->pendingLen + n + kPendingFlush));
    uint8_t* at = c->pending.data() + c->pendingLen;
    c->pendingLen += n;
    return at;
}

// Appends n bytes of 8-bit text to the pending buffer widened to UTF-16LE:
// code page 1252 by its table, any other code page only when all bytes
// are ASCII (the caller has checked).
void appendWidened(COMDT* c, const uint8_t* t, size_t n, int codePage)
{
    uint8_t* w = pendingRoom(c, 2 * n);
    if (codePage != 1252 || allAscii(t, n)) {
        for (size_t i = 0; i < n; ++i) {
            w[2 * i] = t[i];
            w[2 * i + 1] = 0;
        }
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        uint16_t u = t[i];
        if (u >= 0x80 && u <= 0x9F)
            u = kCp1252High[u - 0x80];
        w[2 * i] = static_cast<uint8_t>(u & 0xFF);
        w[2 * i + 1] = static_cast<uint8_t>(u >> 8);
    }
}

int TextFileWrite(COMDT* c, const uint8_t* data, int64_t bytes)
{
    vyr_logfprintf(c->option, c->logHandle, "Write Text File Size=%d\n", static_cast<int>(bytes));
    int64_t write = bytes;
    bool cut = false;
    if (qf_LimitOn(c->textInfo)) {
        const int64_t size = c->textInfo->Size;
        if (size < c->bytesWritten + bytes) {
            if (size - c->bytesWritten <= 0)
                return QF_ERR_LIMIT;
            int room = static_cast<int>(std::min<int64_t>(size - c->bytesWritten, INT_MAX));
            int n =
                CutStr(data, static_cast<int>(std::min<int64_t>(bytes, INT_MAX)), room, &c->tiCopy);
            write = n > 0 ? n : 0;
            cut = true;
        }
    }
    c->bytesWritten += write;
    if (write > 0) {
        if (c->streamMode) {
            if (VYR_WriteStream(c->outStream, static_cast<uint32_t>(write),
                                reinterpret_cast<const char*>(data)) != 0)
                return QF_ERR_WRITE;
        } else if (!c->outFile ||
                   VYR_FileWrite(data, 1, static_cast<size_t>(write), c->outFile) != write) {
            return QF_ERR_WRITE;
        }
    }
    return cut ? QF_ERR_LIMIT : QF_OK;
}

int InitCodeConv(COMDT* c, int codePage)
{
    if (!c->convReady) {
        CCONV_DSTOPTION opt;
        std::memset(&opt, 0, sizeof opt);
        opt.BigEndian = c->tiCopy.bBigEndian;
        opt.WriteBom = c->continuesOutput ? 0 : 1;
        opt.One = 1;
        VYR_SetFilterSubstitutes(&opt);
        opt.LineConv = 1;
        opt.LineEnd = GetSeparator(c->option);
        std::memset(&c->convState, 0, sizeof c->convState);
        if (cconvInitConvert(&c->convState, &opt, &c->tiCopy) != 0)
            return QF_ERR_IO;
        c->convReady = true;
    }
    c->sourceCodePage = 0;
    CCONV_SRCOPTION src = {0, 0, 1};
    if (cconvChgCharset(&c->convState, &src, GetCodeString(codePage)) != 0)
        return QF_ERR_IO;
    c->sourceCodePage = codePage;
    return QF_OK;
}

int CodeConv(COMDT* c, int codePage)
{
    const uint8_t* t = c->text.data();
    const size_t n = static_cast<size_t>(c->textLen);
    const bool widened =
        codePage == 1252 || (codePage != 1200 && c->sourceCodePage == 1200 && allAscii(t, n));
    const int source = widened ? 1200 : codePage;
    if (source != c->sourceCodePage) {
        int rc = TermCodeConv(c);
        if (rc != QF_OK)
            return rc;
        if ((rc = InitCodeConv(c, source)) != QF_OK)
            return rc;
    }
    if (c->pendingLen > static_cast<size_t>(kPendingFlush)) {
        int rc = TermCodeConv(c);
        if (rc != QF_OK)
            return rc;
    }
    if (widened)
        appendWidened(c, t, n, codePage);
    else if (n > 0)
        std::memcpy(pendingRoom(c, n), t, n);
    return QF_OK;
}

// Quoting of a whole item (Filter), of an opening piece (Filter1) and of a
// closing piece (Filter2); the result replaces text.
int FilterPiece(COMDT* c, int codePage, int kind)
{
    if (c->textLen <= 0)
        return QF_OK;
    const bool quoting = quotingOn(c);
    const bool raw = isOutputRawNewline(c);
    const uint8_t esc = isQuoteQQ(c) ? '"' : '\\';
    const uint8_t* t = c->text.data();
    const int32_t n = c->textLen;
    // Each byte or unit gives at most two, and the quotes a unit each. The
    // work buffer only grows, so that no call pays for clearing it.
    std::vector<uint8_t>& w = c->work;
    if (w.size() < 2 * static_cast<size_t>(n) + 4)
        w.resize(2 * static_cast<size_t>(n) + 4 + kPendingFlush);
    uint8_t* o = w.data();
    if (codePage == 1200) {
        if (c->walkLimit())
            c->stepCount = 0;
        if (quoting) {
            *o++ = '"';
            *o++ = 0;
        }
        for (int32_t i = 0; i + 1 < n; i += 2) {
            if (c->walkLimit() && !c->step())
                return QF_ERR_WALK_LIMIT;
            uint8_t lo = t[i];
            const uint8_t hi = t[i + 1];
            if (hi == 0) {
                if (lo == '\n' && !raw) {
                    lo = ' ';
                } else if (lo == '"' && quoting) {
                    *o++ = esc;
                    *o++ = 0;
                }
            }
            *o++ = lo;
            *o++ = hi;
        }
        if (quoting) {
            *o++ = '"';
            *o++ = 0;
        }
    } else {
        if (kind != 0 && !quoting)
            return QF_OK;
        if (quoting && kind != 2)
            *o++ = '"';
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t b = t[i];
            if (b >= 0x30 && b <= 0x7F) {
                if (b == '"' && quoting)
                    *o++ = esc;
                *o++ = b;
            } else if (b >= 0x80 && func_ismblead(codePage, b)) {
                *o++ = b;
                if (i + 1 < n)
                    *o++ = t[++i];
            } else if (b == '\n') {
                if (raw)
                    *o++ = b;
                else if (kind == 0)
                    *o++ = ' ';
            } else if (b == 0xA0 && kind == 0) {
                // a lone no-break byte is dropped
            } else {
                if (b == '"' && quoting)
                    *o++ = esc;
                *o++ = b;
            }
        }
        if (quoting && kind != 1)
            *o++ = '"';
    }
    const int32_t len = static_cast<int32_t>(o - w.data());
    c->text.swap(w);
    c->textLen = len;
    return QF_OK;
}

int convertPiece(COMDT* c, int codePage, int filterKind, bool filter)
{
    if (filter) {
        int rc = FilterPiece(c, codePage, filterKind);
        if (rc != QF_OK)
            return rc;
    }
    int rc = CodeConv(c, codePage);
    if (rc != QF_OK)
        return rc;
    c->flags |= kFlagTextWritten;
    return QF_OK;
}

} // namespace

int CountryToCodePage(int country)
{
    switch (country) {
    case 81:
        return 932;
    case 82:
        return 949;
    case 86:
        return 936;
    case 886:
        return 950;
    default:
        return 1252;
    }
}

int GetCodePage(const COMDT* c, int type)
{
    switch (type) {
    case kTypeUtf16:
        return 1200;
    case kTypeCp936:
        return 936;
    case kTypeCp950:
        return 950;
    case kTypeCp949:
        return 949;
    case kTypeLatin:
        return 1252;
    case kTypeWorkbook:
        if (c->codePage == 1200)
            return CountryToCodePage(c->country);
        // Windows code page 1252 as BIFF2-4 files state it.
        return c->codePage == 0x8001 ? 1252 : c->codePage;
    default:
        return 932;
    }
}

void AsciiToUnicode(std::vector<uint8_t>& out, const char* in)
{
    out.clear();
    for (const char* p = in;; ++p) {
        out.push_back(static_cast<uint8_t>(*p));
        out.push_back(0);
        if (*p == '\0')
            break;
    }
}

bool WriteAsciiUnit(COMDT* c, uint8_t ch, int type)
{
    if (c->sourceCodePage != 1200 || c->pendingLen > static_cast<size_t>(kPendingFlush) ||
        ch >= 0x80)
        return false;
    // What CodeConvF does for this piece: no quoting, widened into the
    // UTF-16 batch.
    if (type != c->lastTextType) {
        c->lastTextType = type;
        c->lastCodePage = GetCodePage(c, type);
    }
    if (c->text.size() < 2)
        c->text.resize(2);
    c->text[0] = ch;
    c->text[1] = 0;
    c->textLen = type == kTypeUtf16 ? 2 : 1;
    c->noQuote = kCellText;
    uint8_t* w = pendingRoom(c, 2);
    w[0] = ch;
    w[1] = 0;
    c->flags |= kFlagTextWritten;
    return true;
}

int CodeConvF(COMDT* c, int type)
{
    int cp;
    if (type == c->lastTextType) {
        cp = c->lastCodePage;
    } else {
        c->lastTextType = type;
        cp = c->lastCodePage = GetCodePage(c, type);
    }
    const bool filter = c->noQuote == kCellText;
    c->noQuote = kCellText;
    return convertPiece(c, cp, 0, filter);
}

int CodeConvF1(COMDT* c, int type)
{
    return convertPiece(c, GetCodePage(c, type), 1, true);
}

int CodeConvF2(COMDT* c, int type)
{
    return convertPiece(c, GetCodePage(c, type), 0, false);
}

int CodeConvF3(COMDT* c, int type)
{
    return convertPiece(c, GetCodePage(c, type), 2, true);
}

int TermCodeConv(COMDT* c)
{
    if (c->pendingLen == 0)
        return QF_OK;
    if (!c->convReady || c->sourceCodePage == 0)
        return QF_ERR_IO;
    const size_t n = c->pendingLen;
    if (n > static_cast<size_t>(INT_MAX / 8 - 16))
        return QF_ERR_MEMORY;
    const int width = c->sourceCodePage == 1200 ? 2 : 1;
    c->convIn.resize(n + 16);
    int kept = VYR_CopyStripControlCode(c->convIn.data(), c->pending.data(), static_cast<int>(n),
                                        width, 0);
    c->pendingLen = 0;
    if (kept <= 0)
        return QF_OK;
    const size_t room = n * 8 + 4;
    if (c->convOut.size() < room)
        c->convOut.resize(room);
    CCONV_ENCODE& st = c->convState;
    st.Src = c->convIn.data();
    st.SrcPos = 0;
    st.SrcLen = kept;
    st.Dst = c->convOut.data();
    st.Produced = 0;
    st.Room = static_cast<int32_t>(room);
    // A source cut inside a character (12) keeps what was converted.
    if (cconvConvert(&st) == 1 || st.Result == 1)
        return QF_ERR_IO;
    if (st.Produced <= 0)
        return QF_OK;
    return TextFileWrite(c, c->convOut.data(), st.Produced);
}

void CloseConverter(COMDT* c)
{
    if (c->convReady)
        cconvTermConvert(&c->convState);
    c->convReady = false;
    c->sourceCodePage = 0;
    c->pendingLen = 0;
}

int ConvertUnits(const uint8_t* units, int len, const char* setName, int bigEndian,
                 std::string& out)
{
    out.clear();
    if (len <= 0)
        return QF_OK;
    CCONV_ENCODE st;
    std::memset(&st, 0, sizeof st);
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = bigEndian;
    opt.One = 1;
    VYR_SetFilterSubstitutes(&opt);
    opt.LineConv = 1;
    opt.LineEnd = 1;
    CCONV_SRCOPTION src = {0, 0, 1};
    if (cconvInitConvert(&st, &opt, setName) != 0)
        return QF_ERR_IO;
    int rc = QF_ERR_IO;
    if (cconvChgCharset(&st, &src, "UTF-16LE") == 0) {
        std::vector<uint8_t> in(static_cast<size_t>(len) + 16);
        int kept = VYR_CopyStripControlCode(in.data(), units, len, 2, 0);
        std::vector<char> buf(static_cast<size_t>(len) * 8 + 4);
        st.Src = in.data();
        st.SrcLen = kept;
        st.Dst = buf.data();
        st.Room = static_cast<int32_t>(buf.size());
        if (kept <= 0) {
            rc = QF_OK;
        } else if (cconvConvert(&st) != 1 && st.Result != 1) {
            out.assign(buf.data(), static_cast<size_t>(std::max(st.Produced, 0)));
            rc = QF_OK;
        }
    }
    cconvTermConvert(&st);
    return rc;
}

int CodeConvS(const COMDT* c, const uint8_t* data, int len, int sourceType, std::string& out,
              int targetType)
{
    // Text reaches the format engine as UTF-16 here; 8-bit sources are
    // widened first.
    std::vector<uint8_t> units;
    const uint8_t* src = data;
    int n = len;
    if (sourceType != kTypeUtf16) {
        units.resize(static_cast<size_t>(len) * 2);
        for (int i = 0; i < len; ++i) {
            units[2 * static_cast<size_t>(i)] = data[i];
            units[2 * static_cast<size_t>(i) + 1] = 0;
        }
        src = units.data();
        n = len * 2;
    }
    return ConvertUnits(src, n, GetCodeString(GetCodePage(c, targetType)), 0, out);
}

namespace {

// Whether 8-bit text of codePage reads back as the UTF-16LE units: no
// character was replaced on the way in.
bool readsBackAs(const std::string& text, int codePage, const std::vector<uint8_t>& units)
{
    if (text.empty())
        return units.empty();
    CCONV_ENCODE st;
    std::memset(&st, 0, sizeof st);
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.One = 1;
    CCONV_SRCOPTION src = {0, 0, 1};
    bool same = false;
    if (cconvInitConvert(&st, &opt, "UTF-16LE") == 0 &&
        cconvChgCharset(&st, &src, GetCodeString(codePage)) == 0) {
        std::vector<char> buf(text.size() * 4 + 8);
        st.Src = text.data();
        st.SrcLen = static_cast<int32_t>(text.size());
        st.Dst = buf.data();
        st.Room = static_cast<int32_t>(buf.size());
        if (cconvConvert(&st) == 0 && st.Result != 1 &&
            static_cast<size_t>(st.Produced) == units.size())
            same = std::memcmp(buf.data(), units.data(), units.size()) == 0;
    }
    cconvTermConvert(&st);
    return same;
}

} // namespace

int ConvertFormatCode(const COMDT* c, const uint8_t* units, int len, std::string& out,
                      int* codePage)
{
    const size_t count = static_cast<size_t>(std::max(len, 0)) / 2;
    // The units as the conversion keeps them (controls dropped).
    std::vector<uint8_t> kept(count * 2 + 2);
    kept.resize(static_cast<size_t>(std::max(
        0, VYR_CopyStripControlCode(kept.data(), units, static_cast<int>(count * 2), 2, 0))));
    const int workbook = GetCodePage(c, kTypeWorkbook);
    // The workbook's code page when it holds every character; else the one
    // the locale bracket names, then the East Asian ones. A character that
    // none holds becomes '?' in the workbook's. A Japanese locale comes
    // first: era names are written in its code page, and it changes no
    // other token (the other East Asian pages turn date slashes into
    // dashes and eras into the calendar of Taiwan, so they are only taken
    // for characters that need them).
    const int locale = localeCodePage([units](size_t k) { return Le16(units + 2 * k); }, count);
    const int candidates[] = {locale == 932 ? 932 : 0, workbook, locale, 932, 936, 950, 949};
    for (int cp : candidates) {
        if (cp == 0)
            continue;
        int rc = ConvertUnits(units, static_cast<int>(count * 2), GetCodeString(cp), 0, out);
        if (rc != QF_OK)
            return rc;
        if (readsBackAs(out, cp, kept)) {
            *codePage = cp;
            return QF_OK;
        }
    }
    // None holds them all (a rouble, rupee or lira sign, which gnumeric and
    // LibreOffice store as written): the engine reads the code as UTF-8,
    // whose bytes past ASCII are no token of a format code.
    *codePage = kCodePageUtf8;
    return ConvertUnits(units, static_cast<int>(count * 2), GetCodeString(kCodePageUtf8), 0, out);
}

void Utf8TextToUtf16(COMDT* c)
{
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
        icu::StringPiece(reinterpret_cast<const char*>(c->text.data()), std::max(c->textLen, 0)));
    std::vector<uint8_t>& w = c->work;
    w.resize(2 * static_cast<size_t>(u.length()));
    for (int32_t k = 0; k < u.length(); ++k) {
        const char16_t unit = u.charAt(k);
        w[2 * static_cast<size_t>(k)] = static_cast<uint8_t>(unit & 0xFF);
        w[2 * static_cast<size_t>(k) + 1] = static_cast<uint8_t>(unit >> 8);
    }
    c->text.swap(w);
    c->textLen = static_cast<int32_t>(c->text.size());
}

} // namespace vyrxls
