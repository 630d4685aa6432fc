// Line collectors: how blocks join into lines, the bytes between them, the
// conversions that make those bytes, and the writing with the size limit.
#include "pdf_internal.h"
#include "vyr_oscomm.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vyrpdf {

namespace {

constexpr int kIsoAscii = 2001;

} // namespace

void copyBounded(char* dst, const char* src, size_t max)
{
    size_t n = 0;
    while (src && n < max && src[n])
        ++n;
    if (n)
        std::memcpy(dst, src, n);
    dst[n] = 0;
}

void ByteRun::grow(size_t n)
{
    size_t want = cap ? cap * 2 : 64 * 1024;
    while (want - used < n)
        want *= 2;
    std::unique_ptr<unsigned char[]> more(new unsigned char[want]);
    if (used)
        std::memcpy(more.get(), bytes.get(), used);
    bytes = std::move(more);
    cap = want;
}

CPdfPageBase::~CPdfPageBase() = default;

CPdfPageBaseArray::~CPdfPageBaseArray()
{
    for (CPdfPageBase* c : items)
        delete c;
}

void CPdfPageBase::addLineWith(const tagBLOCKINFONODE& block)
{
    if (lines.lastBlock())
        finishLine();
    if (const tagBLOCKINFONODE* last = lines.lastBlock())
        endLine(*last, &block);
    lines.addLine();
    current = int(lines.size()) - 1;
    appendToLast(block);
}

void CPdfPageBase::endLine(const tagBLOCKINFONODE& b, const tagBLOCKINFONODE* next)
{
    if (b.isoFlag == 1 && b.isoState == kIsoAscii) {
        if (crlfLength == 5)
            lines.appendToLast(crlf + 3, 2);
        else
            lines.appendToLast(crlf, crlfLength);
    } else if (b.isoFlag == 1) {
        lines.appendToLast(crlf, crlfLength);
        unsigned char esc[3];
        if (next && next->isoState == b.isoState && AddBasicCode(esc, b.isoState))
            lines.appendToLast(esc, 3);
    } else {
        lines.appendToLast(crlf, crlfLength);
    }
}

void CPdfAcroform::AddBlock(tagBLOCKINFONODE& block)
{
    addLineWith(block);
}

void CPdfAnnots::AddBlock(tagBLOCKINFONODE& block)
{
    addLineWith(block);
}

void CPdfText::AddBlock(tagBLOCKINFONODE& n)
{
    tagBLOCKINFONODE* last = lines.lastBlock();
    // How far the text object of the last block reaches along its line.
    const float lastObjectReach =
        last ? std::max(last->width, last->x + last->width - lastTextObjectStart) : 0;
    if (n.textObject != lastTextObject || !last) {
        lastTextObject = n.textObject;
        lastTextObjectStart = n.x;
    }
    if (!last) {
        addLineWith(n);
        rightToLeftInLine = n.rightToLeft != 0;
        return;
    }
    tagBLOCKINFONODE& l = *last;
    // A block that opens another text object at a position of its own is a
    // piece the producer placed by itself, such as the next cell of a
    // table; word processors draw those closer than a word gap, and a gap of
    // a tenth of the size already keeps them apart. Not so after a text
    // object that holds no more than a glyph (letter-spaced headings placed
    // glyph by glyph) nor after a wide character (CJK text has no word gaps
    // to tell): those keep the word gap.
    const bool placed = n.ownPosition && n.textObject != l.textObject && !l.wideEnd &&
                        lastObjectReach > l.fontSize;
    const float g = placed ? 0.1f : l.wideEnd ? 0.5f : 0.215f;
    enum { Join, Blank, NewLine } verdict = NewLine;
    bool decided = false;

    // Turned text: a column (same line by x) or a row (same line by y).
    if (std::fabs(l.b) > 0 && std::fabs(l.a - n.a) < 0.000001f &&
        std::fabs(l.b - n.b) < 0.000001f) {
        const bool odd = (n.quarterTurns % 2) != 0;
        const bool column =
            (std::fabs(l.b) <= std::fabs(l.a) && odd) || (std::fabs(l.b) > std::fabs(l.a) && !odd);
        const float across = column ? std::fabs(l.x - n.x) : std::fabs(l.y - n.y);
        if (!(across > 0.5f * n.fontSize)) {
            const float gap = (column ? std::fabs(l.y - n.y) : std::fabs(l.x - n.x)) - l.width;
            verdict = gap <= g * n.fontSize ? Join : Blank;
            decided = true;
        }
    }
    if (!decided) {
        const float dy = l.y - n.y;
        const float dx = std::fabs(l.x - n.x);
        // The fourth test compares like coordinates (x with x): the new
        // block's x against the last block's, scaled by the new size.
        if (std::fabs(dy) > 0.5f * n.fontSize && std::fabs(dy) > 0.5f * l.fontSize &&
            dx > 0.5f * l.fontSize && dx > 0.5f * n.fontSize) {
            verdict = NewLine;
        } else {
            bool newLine = false;
            bool toGap = true;
            if (!n.vertical) {
                if (std::fabs(dy) > 0.6f * l.fontSize && std::fabs(dy) > 0.6f * n.fontSize) {
                    if (dx > 0.345f * n.fontSize || cheakCodeNum(n.length, n.text, charset))
                        newLine = true;
                }
            } else if (dx > 0.8f * l.fontSize && dx > 0.8f * n.fontSize) {
                newLine = true;
            }
            if (newLine) {
                verdict = NewLine;
                toGap = false;
            }
            if (toGap) {
                const float gap = n.x - (l.x + l.width);
                verdict = gap <= g * n.fontSize ? Join : Blank;
            }
        }
    }

    if (verdict == NewLine) {
        addLineWith(n);
        rightToLeftInLine = n.rightToLeft != 0;
        return;
    }
    if (verdict == Blank && !l.endsWithSpace) {
        if (n.isoFlag == 1 && previousState == kIsoAscii) {
            // The blank's own designation would repeat the ASCII state.
            if (blankLength == 4)
                lines.appendToLast(blank + 3, 1);
            else
                lines.appendToLast(blank, blankLength);
        } else if (n.isoFlag == 1) {
            lines.appendToLast(blank, blankLength);
            unsigned char esc[3];
            if (n.isoState == previousState && AddBasicCode(esc, previousState))
                lines.appendToLast(esc, 3);
        } else {
            lines.appendToLast(blank, blankLength);
        }
    }
    appendToLast(n);
    rightToLeftInLine = rightToLeftInLine || n.rightToLeft != 0;
}

namespace {

// A baseline whose text runs left to right along the page's x: upright
// horizontal blocks on an unturned page.
bool upright(const tagBLOCKINFONODE& b)
{
    return !b.vertical && b.quarterTurns == 0 && b.a > 0 && b.b == 0;
}

bool sameBaseline(const tagBLOCKINFONODE& run, const tagBLOCKINFONODE& n)
{
    return upright(run) && upright(n) && std::fabs(run.a - n.a) < 0.000001f &&
           std::fabs(run.y - n.y) <= 0.02f * std::max(run.fontSize, n.fontSize);
}

// n stands wholly left of b: it starts before b and ends where b starts
// (within a tenth of its size: the two ends are sums of rounded advances).
// Blocks that overlap, such as an accent drawn over its letter, keep their
// drawing order.
bool whollyBefore(const tagBLOCKINFONODE& n, const tagBLOCKINFONODE& b)
{
    return n.x < b.x && n.x + n.width <= b.x + 0.1f * n.fontSize;
}

// How many blocks a new block is compared with on its way back from the
// end of the run, which keeps any drawing order linear. A block that would
// go further back goes to the front when it stands wholly left of the first
// block there (a baseline drawn backwards from end to start, as
// right-to-left text may be), else where the search stopped.
constexpr size_t kMoveBack = 256;

} // namespace

void BaselineRun::add(tagBLOCKINFONODE& block, CPdfText& text)
{
    if (!held_.empty() && !sameBaseline(held_.front(), block))
        flush(text);
    if (!upright(block)) {
        text.AddBlock(block);
        if (block.isoFlag)
            text.previousState = block.isoState;
        return;
    }
    const uint32_t index = uint32_t(held_.size());
    size_t at = order_.size();
    const size_t stop = at > kMoveBack ? at - kMoveBack : 0;
    while (at > stop && whollyBefore(block, held_[order_[at - 1]]))
        --at;
    if (at == stop && stop > 0 && whollyBefore(block, held_[order_.front()]))
        at = 0;
    order_.insert(order_.begin() + std::ptrdiff_t(at), index);
    held_.push_back(block);
}

void BaselineRun::flush(CPdfText& text)
{
    for (uint32_t i : order_) {
        text.AddBlock(held_[i]);
        // The state line building compares the next block with.
        if (held_[i].isoFlag)
            text.previousState = held_[i].isoState;
    }
    held_.clear();
    order_.clear();
}

namespace {

// A strong right-to-left character (Hebrew, Arabic, Syriac, Thaana, ...);
// nothing below U+0590 is one.
bool rightToLeftCharacter(UChar32 c)
{
    if (c < 0x0590)
        return false;
    const UCharDirection d = u_charDirection(c);
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

// 1 when a line in page order reads from right to left: when at least as
// many of its runs of strong characters (its words, mostly) are
// right-to-left as left-to-right. A Hebrew sentence naming a Latin product
// reads from the right, an English one quoting a Hebrew word from the left.
UBiDiLevel readingDirection(const std::u16string& line)
{
    const int32_t n = int32_t(line.size());
    int rtl = 0, ltr = 0, previous = 0;
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(line.data(), i, n, c);
        const int kind = rightToLeftCharacter(c)                 ? 2
                         : u_charDirection(c) == U_LEFT_TO_RIGHT ? 1
                                                                 : 0;
        if (kind == 2 && previous != 2)
            ++rtl;
        else if (kind == 1 && previous != 1)
            ++ltr;
        previous = kind;
    }
    return rtl >= ltr ? 1 : 0;
}

TEXTINFO_V5 utf16BigEndian()
{
    TEXTINFO_V5 t;
    std::memset(&t, 0, sizeof t);
    std::strcpy(t.GroupName, "UTF-16");
    t.bBigEndian = 1;
    return t;
}

} // namespace

bool holdsRightToLeft(const unsigned char* p, int n, UnitForm form)
{
    if (!p || n <= 0)
        return false;
    if (form == UnitForm::Utf8) {
        for (int32_t i = 0; i < n;) {
            // ASCII, trail bytes and the leads of U+0080..U+057F.
            if (p[i] < 0xD6) {
                ++i;
                continue;
            }
            UChar32 c;
            U8_NEXT(p, i, n, c);
            if (rightToLeftCharacter(c))
                return true;
        }
        return false;
    }
    const bool big = form == UnitForm::Utf16BE;
    auto unit = [&](int i) -> UChar {
        return UChar(big ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]));
    };
    for (int i = 0; i + 1 < n; i += 2) {
        const UChar u = unit(i);
        if (u < 0x0590)
            continue;
        UChar32 c = u;
        if (U16_IS_LEAD(u) && i + 3 < n && U16_IS_TRAIL(unit(i + 2))) {
            c = U16_GET_SUPPLEMENTARY(u, unit(i + 2));
            i += 2;
        }
        if (rightToLeftCharacter(c))
            return true;
    }
    return false;
}

bool toReadingOrder(std::u16string& line)
{
    if (line.empty() || line.size() > size_t(INT32_MAX))
        return false;
    const int32_t n = int32_t(line.size());
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_openSized(n, 0, &err), ubidi_close);
    if (U_FAILURE(err) || !bidi)
        return false;
    // Digits stay in the order they are drawn in: a number reads from left
    // to right in right-to-left text too.
    ubidi_setReorderingMode(bidi.get(), UBIDI_REORDER_INVERSE_NUMBERS_AS_L);
    ubidi_setPara(bidi.get(), line.data(), n, readingDirection(line), nullptr, &err);
    std::u16string out(line.size(), u'\0');
    const int32_t m = ubidi_writeReordered(bidi.get(), &out[0], n, 0, &err);
    if (U_FAILURE(err) || m != n)
        return false;
    line.swap(out);
    return true;
}

void CPdfText::finishLine()
{
    if (!rightToLeftInLine)
        return;
    rightToLeftInLine = false;
    const size_t from = lines.back().front().offset;
    const unsigned char* bytes = lines.text().data() + from;
    const size_t n = lines.text().size() - from;
    if (n == 0 || n > size_t(INT32_MAX / 8))
        return;
    std::u16string line;
    std::vector<unsigned char> out;
    if (std::strcmp(outputSet.GroupName, "UTF-8") == 0) {
        const char* text = reinterpret_cast<const char*>(bytes);
        UErrorCode err = U_ZERO_ERROR;
        int32_t units = 0;
        u_strFromUTF8(nullptr, 0, &units, text, int32_t(n), &err);
        if (err != U_BUFFER_OVERFLOW_ERROR || units <= 0)
            return;
        line.resize(size_t(units));
        err = U_ZERO_ERROR;
        u_strFromUTF8(&line[0], units, nullptr, text, int32_t(n), &err);
        if (U_FAILURE(err) || !toReadingOrder(line))
            return;
        out.resize(n);
        int32_t written = 0;
        u_strToUTF8(reinterpret_cast<char*>(out.data()), int32_t(n), &written, line.data(), units,
                    &err);
        if (U_FAILURE(err) || size_t(written) != n)
            return;
    } else {
        // Any other set through the converter, both ways.
        const TEXTINFO_V5 utf16 = utf16BigEndian();
        std::vector<unsigned char> be(n * 4 + 5);
        int m = 0;
        if (!CConvConvert(be.data(), m, bytes, int(n), outputSet, utf16) || m < 2 || m % 2)
            return;
        for (int i = 0; i < m; i += 2)
            line += char16_t(be[size_t(i)] << 8 | be[size_t(i) + 1]);
        if (!toReadingOrder(line))
            return;
        for (size_t i = 0; i < line.size(); ++i) {
            be[2 * i] = static_cast<unsigned char>(line[i] >> 8);
            be[2 * i + 1] = static_cast<unsigned char>(line[i] & 0xFF);
        }
        out.resize(size_t(m) * 4 + 5);
        int k = 0;
        if (!CConvConvert(out.data(), k, be.data(), m, utf16, outputSet) || k <= 0)
            return;
        out.resize(size_t(k));
    }
    lines.rewriteLastLine(out.data(), out.size());
}

void CPdfPageBase::AddEnter()
{
    if (lines.lastBlock())
        finishLine();
    if (const tagBLOCKINFONODE* last = lines.lastBlock())
        endLine(*last, nullptr);
}

int TransCrlfOption(const TEXTINFO_V5& ti)
{
    static const uint32_t bits[] = {0x8, 0x10, 0x20, 0x40, 0x80};
    for (int i = 0; i < 5; ++i)
        if (ti.Option & bits[i])
            return i + 1;
    return 1;
}

int CConvConvert(unsigned char* out, int& outLen, const unsigned char* in, int inLen,
                 const TEXTINFO_V5& source, const TEXTINFO_V5& destination)
{
    CCONV_DSTOPTION dst;
    std::memset(&dst, 0, sizeof dst);
    dst.BigEndian = destination.bBigEndian;
    dst.WriteBom = outLen == -1 ? 1 : 0;
    dst.One = 1;
    VYR_SetFilterSubstitutes(&dst);
    std::strncpy(dst.LangName, destination.DefLangName, sizeof dst.LangName - 1);
    dst.LineConv = 1;
    dst.LineEnd = TransCrlfOption(destination);
    outLen = 0;
    if (inLen < 0)
        return 0;
    CCONV_SRCOPTION src = {source.bBigEndian, 0, 1};
    char dstName[1024] = {}, srcName[1024] = {};
    std::strncpy(dstName, destination.GroupName, sizeof dstName - 1);
    std::strncpy(srcName, source.GroupName, sizeof srcName - 1);
    std::unique_ptr<CCONV_ENCODE> st(new CCONV_ENCODE);
    std::memset(st.get(), 0, sizeof *st);
    if (cconvInitConvert(st.get(), &dst, dstName) != 0)
        return 0;
    int ok = 0;
    if (cconvChgCharset(st.get(), &src, srcName) == 0) {
        st->Src = in;
        st->SrcPos = 0;
        st->SrcLen = inLen;
        st->Dst = out;
        st->Produced = 0;
        st->Room = inLen * 4 + 4;
        if (cconvConvert(st.get()) == 0 && st->Result == 0) {
            const int width = VYR_GetGroupCharWidth(destination.GroupName);
            const int n =
                VYR_CopyStripControlCode(out, out, st->Produced, width, destination.bBigEndian);
            out[n] = 0;
            outLen = n;
            ok = 1;
        }
    }
    cconvTermConvert(st.get());
    return ok;
}

int CPdfPageBase::GetCrlfData(const TEXTINFO_V5& ti)
{
    outputSet = ti;
    TEXTINFO_V5 src;
    std::memset(&src, 0, sizeof src);
    std::strcpy(src.GroupName, "UTF-16");
    src.bBigEndian = 1;
    static const unsigned char kCrLf[4] = {0, 0x0D, 0, 0x0A};
    static const unsigned char kSpace[2] = {0, 0x20};
    unsigned char buf[64] = {};
    int n = 0;
    CConvConvert(buf, n, kCrLf, 4, src, ti);
    crlfLength = n;
    std::memcpy(crlf, buf, sizeof crlf);
    n = 0;
    std::memset(buf, 0, sizeof buf);
    CConvConvert(buf, n, kSpace, 2, src, ti);
    blankLength = n;
    std::memcpy(blank, buf, sizeof blank);
    n = -1;
    std::memset(buf, 0, sizeof buf);
    const int ok = CConvConvert(buf, n, kSpace, 2, src, ti);
    // Whatever a first output carries ahead of the blank is the lead-in; a
    // failed or short conversion gives none.
    if (ok && n >= blankLength) {
        leadLength = n - blankLength;
        std::memset(lead, 0, sizeof lead);
        std::memcpy(lead, buf, size_t(leadLength));
    } else {
        leadLength = 0;
    }
    return ok;
}

bool CPdfPageBase::cheakCodeNum(int length, const unsigned char* text, const char* set)
{
    if (length < 2 || !text)
        return false;
    if (std::strcmp(set, "WINDOWS31J") == 0 || std::strcmp(set, "Shift_JIS") == 0)
        return length != 2 || text[0] < 0x80;
    if (std::strcmp(set, "UTF-8") == 0) {
        const unsigned char c = text[0];
        if (c >= 0xF0)
            return length > 5;
        if (c >= 0xE0)
            return length > 3;
        if (c >= 0xC2)
            return length > 2;
        return c < 0x80;
    }
    return length > 3;
}

int AddBasicCode(unsigned char* out, int state)
{
    const char* esc = nullptr;
    switch (state) {
    case 2002:
        esc = "\x1B\x28\x4A";
        break;
    case 2003:
        esc = "\x1B\x28\x49";
        break;
    case 2004:
        esc = "\x1B\x24\x40";
        break;
    case 2005:
    case 2006:
        esc = "\x1B\x24\x42";
        break;
    default:
        return 0;
    }
    std::memcpy(out, esc, 3);
    return 1;
}

int LengthOfUCharString(const unsigned char* units, int maxUnits)
{
    int n = 0;
    while (n < maxUnits && (units[2 * n] || units[2 * n + 1]))
        ++n;
    return n;
}

namespace {

// 0, or 24 when the bytes could not be written.
int writeBytes(std::ostream* os, FILE* file, const unsigned char* p, int n)
{
    if (n <= 0)
        return 0;
    if (os)
        return VYR_WriteStream(os, uint32_t(n), reinterpret_cast<const char*>(p)) ? QF_ERR_WRITE
                                                                                  : 0;
    if (file)
        return VYR_FileWrite(p, size_t(n), 1, file) == 1 ? 0 : QF_ERR_WRITE;
    return 0;
}

} // namespace

int OutPutTextContent(const CPdfPageBase& c, std::ostream* os, FILE* file, const TEXTINFO_V5& ti,
                      int64_t* written)
{
    if (c.lines.empty())
        return 0;
    if (*written == 0 && c.leadLength > 0) {
        if (int st = writeBytes(os, file, c.lead, c.leadLength))
            return st;
        *written += c.leadLength;
    }
    const bool limited = (ti.Option & QF_OPT_LIMIT) && ti.Size != 0;
    const ByteRun& run = c.lines.text();
    const int64_t total = int64_t(run.size());
    if ((!limited || *written + total <= ti.Size) && total <= INT32_MAX) {
        // One write for the whole collector: the writes behind a stream or
        // a file cost far more per call than per byte.
        if (int st = writeBytes(os, file, run.data(), int(total)))
            return st;
        *written += total;
        return 0;
    }
    for (const tagBLOCKINFONODE& b : c.lines.all()) {
        const unsigned char* text = c.lines.textOf(b);
        if (limited && *written + b.length > ti.Size) {
            const int64_t room = ti.Size - *written;
            const int n = room <= 0 ? 0 : CutStr(text, b.length, int(room), &ti);
            if (int st = writeBytes(os, file, text, n))
                return st;
            *written += n;
            return QF_ERR_LIMIT;
        }
        if (int st = writeBytes(os, file, text, b.length))
            return st;
        *written += b.length;
    }
    return 0;
}

int PushblockInfo(const unsigned char* bytes, int length, CPdfPageBase& collector)
{
    tagBLOCKINFONODE b;
    b.text = bytes;
    b.length = bytes && length > 0 ? length : 0;
    b.isoState = collector.pendingState;
    b.isoFlag = collector.pendingFlag;
    collector.AddBlock(b);
    return 0;
}

int ErrorInfoMap(int r)
{
    switch (r) {
    case 0:
        return 0;
    case 12:
        return 12;
    case 22:
    case 24:
    case 25:
        return r;
    case 1000:
    case 1001:
    case 1002:
    case 2000:
    case 2001:
    case 4000:
    case 4001:
    case 4002:
    case 4003:
    case 5001:
    case 5004:
    case 7000:
        return QF_ERR_FORMAT;
    case 1004:
        return 27;
    case 3000:
    case 3001:
    case 3002:
    case 3104:
    case 3116:
    case 5002:
        return QF_ERR_PASSWORD;
    case 5000:
        return QF_ERR_MEMORY;
    case 5003:
        return 11;
    default:
        return QF_ERR_IO;
    }
}

} // namespace vyrpdf
