// The output set: conversions of the collectors' bytes to and from it, the
// line end and blank in it, the ISO-2022-JP designations, and the writing
// of a collector with the size limit.
#include "pdf_layout.h"
#include "vyr_oscomm.h"

#include <unicode/ustring.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vyrpdf {

namespace {

TEXTINFO_V5 utf16BigEndian()
{
    TEXTINFO_V5 t;
    std::memset(&t, 0, sizeof t);
    std::strcpy(t.GroupName, "UTF-16");
    t.bBigEndian = 1;
    return t;
}

} // namespace

bool toUtf16(const unsigned char* bytes, size_t n, const TEXTINFO_V5& set, std::u16string& out)
{
    out.clear();
    if (n == 0)
        return true;
    if (n > size_t(INT32_MAX / 8))
        return false;
    if (std::strcmp(set.GroupName, "UTF-8") == 0) {
        const char* text = reinterpret_cast<const char*>(bytes);
        UErrorCode err = U_ZERO_ERROR;
        int32_t units = 0;
        u_strFromUTF8(nullptr, 0, &units, text, int32_t(n), &err);
        if (err != U_BUFFER_OVERFLOW_ERROR || units <= 0)
            return false;
        out.resize(size_t(units));
        err = U_ZERO_ERROR;
        u_strFromUTF8(&out[0], units, nullptr, text, int32_t(n), &err);
        return U_SUCCESS(err);
    }
    const TEXTINFO_V5 utf16 = utf16BigEndian();
    std::vector<unsigned char> be(n * 4 + 5);
    int m = 0;
    if (!CConvConvert(be.data(), m, bytes, int(n), set, utf16) || m < 2 || m % 2)
        return false;
    for (int i = 0; i < m; i += 2)
        out += char16_t(be[size_t(i)] << 8 | be[size_t(i) + 1]);
    return true;
}

bool fromUtf16(const std::u16string& text, const TEXTINFO_V5& set, std::vector<unsigned char>& out)
{
    out.clear();
    if (text.empty())
        return true;
    if (text.size() > size_t(INT32_MAX / 8))
        return false;
    if (std::strcmp(set.GroupName, "UTF-8") == 0) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = 0;
        u_strToUTF8(nullptr, 0, &n, text.data(), int32_t(text.size()), &err);
        if (err != U_BUFFER_OVERFLOW_ERROR || n <= 0)
            return false;
        out.resize(size_t(n));
        err = U_ZERO_ERROR;
        u_strToUTF8(reinterpret_cast<char*>(out.data()), n, nullptr, text.data(),
                    int32_t(text.size()), &err);
        return U_SUCCESS(err);
    }
    const TEXTINFO_V5 utf16 = utf16BigEndian();
    std::vector<unsigned char> be(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        be[2 * i] = static_cast<unsigned char>(text[i] >> 8);
        be[2 * i + 1] = static_cast<unsigned char>(text[i] & 0xFF);
    }
    out.resize(be.size() * 4 + 5);
    int k = 0;
    if (!CConvConvert(out.data(), k, be.data(), int(be.size()), utf16, set) || k <= 0)
        return false;
    out.resize(size_t(k));
    return true;
}

int TransCrlfOption(const TEXTINFO_V5& ti)
{
    static const uint32_t bits[] = {0x8, 0x10, 0x20, 0x40, 0x80};
    for (int i = 0; i < 5; ++i)
        if (ti.Option & bits[i])
            return i + 1;
    return 1;
}

// A short piece's conversion: a page converts the same few pieces over
// and over (a character and its line end, a blank).
struct ConvertedPiece {
    uint8_t inLength = 0, outLength = 0;
    bool used = false, ok = false;
    unsigned char in[32], out[4 * 32 + 4];
};

// An open record of the converter from one set to another, the width of
// the destination's units, and the last pieces it converted, by a hash
// of their bytes.
struct OpenRecord {
    std::string source, destination;
    int32_t sourceBigEndian = 0, destinationBigEndian = 0, lineEnd = 0;
    int width = 0;
    std::unique_ptr<CCONV_ENCODE> st;
    std::unique_ptr<ConvertedPiece[]> pieces;
    static constexpr size_t kPieces = 64;
};

struct ConverterScope::Shelf {
    std::vector<OpenRecord> open;
};

namespace {

thread_local ConverterScope::Shelf* t_shelf = nullptr;

// A record opened as CConvConvert opens one, with the output options dst
// and the source options src; false when the converter refuses the sets.
bool openRecord(CCONV_ENCODE* st, const CCONV_DSTOPTION& dst, const CCONV_SRCOPTION& src,
                const TEXTINFO_V5& source, const TEXTINFO_V5& destination)
{
    char dstName[1024] = {}, srcName[1024] = {};
    std::strncpy(dstName, destination.GroupName, sizeof dstName - 1);
    std::strncpy(srcName, source.GroupName, sizeof srcName - 1);
    std::memset(st, 0, sizeof *st);
    if (cconvInitConvert(st, &dst, dstName) != 0)
        return false;
    CCONV_SRCOPTION options = src;
    return cconvChgCharset(st, &options, srcName) == 0;
}

// The shelf's record for the two sets, opened on first use; null when
// there is no shelf or the converter refuses them.
OpenRecord* shelvedRecord(const CCONV_DSTOPTION& dst, const CCONV_SRCOPTION& src,
                          const TEXTINFO_V5& source, const TEXTINFO_V5& destination)
{
    if (!t_shelf)
        return nullptr;
    for (OpenRecord& r : t_shelf->open)
        if (r.sourceBigEndian == src.BigEndian && r.destinationBigEndian == dst.BigEndian &&
            r.lineEnd == dst.LineEnd && r.source == source.GroupName &&
            r.destination == destination.GroupName)
            return &r;
    // A document names few sets: a shelf that fills up is a call gone
    // astray, and its records are opened afresh.
    if (t_shelf->open.size() >= 8)
        return nullptr;
    OpenRecord r;
    r.st.reset(new CCONV_ENCODE);
    if (!openRecord(r.st.get(), dst, src, source, destination)) {
        cconvTermConvert(r.st.get());
        return nullptr;
    }
    r.source = source.GroupName;
    r.destination = destination.GroupName;
    r.sourceBigEndian = src.BigEndian;
    r.destinationBigEndian = dst.BigEndian;
    r.lineEnd = dst.LineEnd;
    r.width = VYR_GetGroupCharWidth(destination.GroupName);
    r.pieces.reset(new ConvertedPiece[OpenRecord::kPieces]);
    t_shelf->open.push_back(std::move(r));
    return &t_shelf->open.back();
}

} // namespace

ConverterScope::ConverterScope() : shelf_(new Shelf), outer_(t_shelf)
{
    t_shelf = shelf_;
}

ConverterScope::~ConverterScope()
{
    t_shelf = outer_;
    for (OpenRecord& r : shelf_->open)
        cconvTermConvert(r.st.get());
    delete shelf_;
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
    const CCONV_SRCOPTION src = {source.bBigEndian, 0, 1};
    // A record on the shelf starts each conversion as an opened one does:
    // the converter keeps a record's state in the record alone.
    OpenRecord* shelved = dst.WriteBom ? nullptr : shelvedRecord(dst, src, source, destination);
    // A conversion depends on the piece's bytes alone.
    ConvertedPiece* piece = nullptr;
    if (shelved && inLen <= 32) {
        uint32_t hash = 2166136261u;
        for (int i = 0; i < inLen; ++i)
            hash = (hash ^ in[i]) * 16777619u;
        piece = &shelved->pieces[hash % OpenRecord::kPieces];
        if (piece->used && piece->inLength == inLen &&
            std::memcmp(piece->in, in, size_t(inLen)) == 0) {
            if (!piece->ok)
                return 0;
            std::memcpy(out, piece->out, piece->outLength);
            out[piece->outLength] = 0;
            outLen = piece->outLength;
            return 1;
        }
    }
    std::unique_ptr<CCONV_ENCODE> fresh;
    CCONV_ENCODE* st = nullptr;
    bool opened = false;
    if (shelved) {
        st = shelved->st.get();
        st->Carry[0] = st->Carry[1] = 0;
        st->Result = 0;
        st->Word52 = 0;
        st->StateWord = 0;
        st->StartOfOutput = 0;
        opened = true;
    } else {
        fresh.reset(new CCONV_ENCODE);
        st = fresh.get();
        opened = openRecord(st, dst, src, source, destination);
    }
    // UTF-16 text loses its control characters before it is converted:
    // stripped from the output, they would take the output set's own shift
    // bytes with them (SO and SI in ISO-2022-KR and the EBCDIC sets).
    const bool stripBefore = std::strncmp(source.GroupName, "UTF-16", 6) == 0;
    const unsigned char* const given = in;
    const int givenLength = inLen;
    std::vector<unsigned char> stripped;
    if (stripBefore && inLen > 0) {
        stripped.assign(in, in + inLen);
        inLen =
            VYR_CopyStripControlCode(stripped.data(), stripped.data(), inLen, 2, source.bBigEndian);
        in = stripped.data();
    }
    int ok = 0;
    if (opened) {
        st->Src = in;
        st->SrcPos = 0;
        st->SrcLen = inLen;
        st->Dst = out;
        st->Produced = 0;
        st->Room = inLen * 4 + 4;
        if (cconvConvert(st) == 0 && st->Result == 0) {
            const int width =
                shelved ? shelved->width : VYR_GetGroupCharWidth(destination.GroupName);
            const int n = stripBefore ? st->Produced
                                      : VYR_CopyStripControlCode(out, out, st->Produced, width,
                                                                 destination.bBigEndian);
            out[n] = 0;
            outLen = n;
            ok = 1;
        }
    }
    if (fresh)
        cconvTermConvert(st);
    if (piece && outLen <= int(sizeof piece->out) - 1) {
        piece->used = true;
        piece->ok = ok != 0;
        piece->inLength = uint8_t(givenLength);
        piece->outLength = uint8_t(outLen);
        std::memcpy(piece->in, given, size_t(givenLength));
        std::memcpy(piece->out, out, size_t(outLen));
    }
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

} // namespace vyrpdf
