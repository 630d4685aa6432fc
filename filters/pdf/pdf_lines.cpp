// Line collectors: how blocks join into lines, the bytes between them, the
// conversions that make those bytes, and the writing with the size limit.
#include "pdf_internal.h"
#include "vyr_oscomm.h"

#include <algorithm>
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

bool allocBlockText(tagBLOCKINFONODE& b, const unsigned char* bytes, int n)
{
    if (n < 0)
        n = 0;
    b.text = static_cast<unsigned char*>(std::calloc(size_t(n) + kBlockSpare, 1));
    if (!b.text)
        return false;
    if (n > 0 && bytes)
        std::memcpy(b.text, bytes, size_t(n));
    b.length = bytes ? n : 0;
    b.capacity = n + kBlockSpare;
    b.heap = 1;
    return true;
}

unsigned char* BlockArena::take(size_t bytes)
{
    while (chunk < chunks.size() && chunks[chunk].size - used < bytes) {
        ++chunk;
        used = 0;
    }
    if (chunk == chunks.size()) {
        constexpr size_t kChunk = 256 * 1024;
        Chunk c;
        c.size = bytes > kChunk ? bytes : kChunk;
        c.data.reset(new unsigned char[c.size]);
        chunks.push_back(std::move(c));
        used = 0;
    }
    unsigned char* p = chunks[chunk].data.get() + used;
    used += bytes;
    return p;
}

void CPdfPageBase::allocText(tagBLOCKINFONODE& b, const unsigned char* bytes, int n)
{
    if (n < 0)
        n = 0;
    // Items are mostly a glyph or two: room sized to this collector's own
    // blank and line end keeps a page's texts a fraction of the size.
    const size_t spare = appendRoom > 0 ? size_t(appendRoom) + kZeroTail : size_t(kBlockSpare);
    const size_t need = size_t(n) + spare;
    unsigned char* p = arena->take(need);
    const size_t have = bytes ? size_t(n) : 0;
    // Only the bytes behind the text that a reader may see are cleared; the
    // rest of the spare is written before it is read. Most items are a
    // glyph or two: those are copied without a library call.
    if (bytes && have <= 8) {
        std::memset(p, 0, 8 + kZeroTail);
        for (size_t i = 0; i < have; ++i)
            p[i] = bytes[i];
    } else {
        if (have)
            std::memcpy(p, bytes, have);
        std::memset(p + have, 0,
                    std::min(need - have, size_t(kZeroTail) + (bytes ? 0 : size_t(n))));
    }
    b.text = p;
    b.length = int32_t(have);
    b.capacity = int32_t(need);
    b.heap = 0;
}

CPdfPageBase::~CPdfPageBase()
{
    for (const tagBLOCKINFONODE& b : lines.all())
        if (b.heap)
            std::free(b.text);
}

CPdfPageBaseArray::~CPdfPageBaseArray()
{
    for (CPdfPageBase* c : items)
        delete c;
}

void CPdfPageBase::AddLine(int index)
{
    if (index < 0 || index > int(lines.size()))
        index = int(lines.size());
    lines.insert(size_t(index));
    current = index;
}

void CPdfPageBase::appendToLast(tagBLOCKINFONODE& block)
{
    if (lines.empty())
        AddLine(0);
    lines.pushBack(block);
    block.text = nullptr; // the line owns it now
}

void CPdfPageBase::appendBytes(tagBLOCKINFONODE& b, const unsigned char* bytes, int n)
{
    if (!b.text || n <= 0 || int64_t(b.length) + n > b.capacity)
        return;
    std::memcpy(b.text + b.length, bytes, size_t(n));
    b.length += n;
    const int tail = std::min(kZeroTail, b.capacity - b.length);
    if (tail > 0)
        std::memset(b.text + b.length, 0, size_t(tail));
}

void CPdfAcroform::AddBlock(tagBLOCKINFONODE& block)
{
    AddLine(int(lines.size()));
    appendToLast(block);
}

void CPdfAnnots::AddBlock(tagBLOCKINFONODE& block)
{
    AddLine(int(lines.size()));
    appendToLast(block);
}

void CPdfText::AddBlock(tagBLOCKINFONODE& n)
{
    if (lines.empty() || lines.back().empty()) {
        if (lines.empty())
            AddLine(0);
        appendToLast(n);
        return;
    }
    tagBLOCKINFONODE& l = lines.back().back();
    const float g = l.wideEnd ? 0.5f : 0.215f;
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
        AddLine(int(lines.size()));
        appendToLast(n);
        return;
    }
    if (verdict == Blank && !l.endsWithSpace) {
        if (n.isoFlag == 1 && previousState == kIsoAscii) {
            // The blank's own designation would repeat the ASCII state.
            if (blankLength == 4)
                appendBytes(l, blank + 3, 1);
            else
                appendBytes(l, blank, blankLength);
        } else if (n.isoFlag == 1) {
            appendBytes(l, blank, blankLength);
            unsigned char esc[3];
            if (n.isoState == previousState && AddBasicCode(esc, previousState))
                appendBytes(l, esc, 3);
        } else {
            appendBytes(l, blank, blankLength);
        }
    }
    appendToLast(n);
}

void CPdfPageBase::AddEnter()
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        tagBLOCKINFONODE& b = lines[i].back();
        if (b.isoFlag == 1 && b.isoState == kIsoAscii) {
            if (crlfLength == 5)
                appendBytes(b, crlf + 3, 2);
            else
                appendBytes(b, crlf, crlfLength);
        } else if (b.isoFlag == 1) {
            appendBytes(b, crlf, crlfLength);
            unsigned char esc[3];
            if (i + 1 < lines.size() && !lines[i + 1].empty() &&
                lines[i + 1].front().isoState == b.isoState && AddBasicCode(esc, b.isoState))
                appendBytes(b, esc, 3);
        } else {
            appendBytes(b, crlf, crlfLength);
        }
    }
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
    // A failed conversion leaves the driver's stand-ins: a one-byte blank and
    // CR LF.
    appendRoom = std::max(blankLength, 1) + std::max(crlfLength, 2) + 2 * 3;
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
    int64_t total = 0;
    for (const tagBLOCKINFONODE& b : c.lines.all())
        total += b.length;
    if ((!limited || *written + total <= ti.Size) && total <= INT32_MAX) {
        // One write for the whole collector: the writes behind a stream or
        // a file cost far more per call than per byte.
        std::vector<unsigned char> page(static_cast<size_t>(total));
        size_t at = 0;
        for (const tagBLOCKINFONODE& b : c.lines.all())
            if (b.length > 0) {
                std::memcpy(page.data() + at, b.text, size_t(b.length));
                at += size_t(b.length);
            }
        if (int st = writeBytes(os, file, page.data(), int(total)))
            return st;
        *written += total;
        return 0;
    }
    for (const tagBLOCKINFONODE& b : c.lines.all()) {
        if (limited && *written + b.length > ti.Size) {
            const int64_t room = ti.Size - *written;
            const int n = room <= 0 ? 0 : CutStr(b.text, b.length, int(room), &ti);
            if (int st = writeBytes(os, file, b.text, n))
                return st;
            *written += n;
            return QF_ERR_LIMIT;
        }
        if (int st = writeBytes(os, file, b.text, b.length))
            return st;
        *written += b.length;
    }
    return 0;
}

int PushblockInfo(const unsigned char* bytes, int length, CPdfPageBase& collector)
{
    tagBLOCKINFONODE b;
    collector.allocText(b, bytes, length);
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
