// Detectors of the office formats of the Japanese and Chinese markets: the
// OASYS word processors, Ichitaro, Kingsoft WPS and DocuWorks.
#include "dtct_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The length is passed explicitly because several signatures contain zero bytes, which would end a
// string comparison early. Nothing is bounds-checked: the caller must pick a position with n bytes
// in the buffer.
bool bytesAre(const unsigned char* p, const char* text, int n)
{
    return std::memcmp(p, text, n) == 0;
}

// Overwrites all three fields, so leaving out minor resets it to 0. kswpsPassWord switches on the
// major version stored here and therefore has to run after this.
void setFormat(KvFileDetect* ctx, int id, int major, int minor = 0)
{
    ctx->state->adFormat = id;
    ctx->state->majorVersion = major;
    ctx->state->minorVersion = minor;
}

// The bytes of head that are really the input's.
int64_t dataLength(const KvFileDetect* ctx)
{
    // A negative file size counts as 0, which gives an empty range instead of a negative one.
    return std::min<int64_t>(ctx->bufLen, std::max<int64_t>(ctx->fileSize, 0));
}

// The OASYS version word (big-endian, low four bits cleared).
int oasysVersion(unsigned word, bool withFFF0)
{
    // The mask drops the low four bits, so 0xE093 reads as 0xE090 and gives 9. The result is not
    // simply the third hex digit: 0xE0F0 gives 10. An unknown word gives 0, and the callers still
    // report the format with that version.
    switch (word & 0xFFF0) {
    case 0xE030:
        return 3;
    case 0xE040:
        return 4;
    case 0xE050:
        return 5;
    case 0xE060:
        return 6;
    case 0xE070:
        return 7;
    case 0xE080:
        return 8;
    case 0xE090:
        return 9;
    case 0xE0F0:
        return 10;
    // Only autoOA2 accepts this word as version 5; autoOAWFMT passes false and gets 0.
    case 0xFFF0:
        return withFFF0 ? 5 : 0;
    default:
        return 0;
    }
}

// Lower-case digits are refused. The end-of-data value -1 is refused too, so autoOAWDOC tests for
// -1 before calling this.
bool isHexDigit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Valid only for a character that isHexDigit accepted; anything else yields a meaningless number.
int hexValue(int c)
{
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

} // namespace

// ---- OASYS ------------------------------------------------------------------

int autoOA2(KvFileDetect* ctx)
{
    // Every return of 0 below puts the previous country back when this object is destroyed; only
    // keep() lets the Japanese setting survive.
    CountryScope country(ctx, kCountryJapanese);
    const unsigned char* h = ctx->head;
    const int64_t limit = ctx->bufLen;
    // Bytes 10 and 11 are left out of the comparison and may hold anything. An input shorter than
    // 16 bytes fails here, since the zero fill cannot match the final 0x09.
    if (!bytesAre(h, "\xF1\x10\x80\x00\xF7\x7E\x80\x00", 8) || h[8] != 0xF1 || h[9] != 0x11 ||
        !bytesAre(h + 12, "\xF4\x00\x00\x09", 4))
        return 0;
    static const unsigned char kMark[6] = {0xF1, 0x04, 0x80, 0x00, 0xF0, 0x04};
    // The first mark found decides and later ones are not tried. With the mark at 16, the version
    // word is at 262 and the flag word at 588, so 264 bytes must have been read for the format to
    // be recognised.
    for (int64_t j = 16; j + 6 <= limit; ++j) {
        if (std::memcmp(h + j, kMark, 6) != 0)
            continue;
        // The version word must lie wholly inside what was read.
        if (!inWindow(j + 246, 2, limit))
            return 0;
        setFormat(ctx, 274, oasysVersion(be16(h + j + 246), true));
        // A flag word beyond the bytes read does not reject the input; the format is reported and
        // the encrypted flag stays as it was.
        if (inWindow(j + 572, 2, limit) && (be16(h + j + 572) & 0x8))
            ctx->state->isEncripted = 1;
        return country.keep();
    }
    return 0;
}

int autoOAS(KvFileDetect* ctx)
{
    CountryScope country(ctx, kCountryJapanese);
    const unsigned char* h = ctx->head;
    // This eight-byte signature begins with the six bytes tested further down, so it has to come
    // first. When neither pair of version bytes matches, the input falls through and is reported
    // as 273.
    if (bytesAre(h, "\xF0\xF2\xF2\xD6\xC1\xE7\xF0\xF0", 8)) {
        if (h[107] == 0xF2 && h[108] == 0xF1 && h[117] == 0xF2 && h[118] == 0xF1) {
            setFormat(ctx, 269, 2, 0);
            return country.keep();
        }
        if (h[107] == 0xF0 && h[108] == 0xF3 && h[117] == 0xF0 && h[118] == 0xF3) {
            setFormat(ctx, 269, 2, 3);
            return country.keep();
        }
    }
    if (bytesAre(h, "\xF0\xF2\xF2\xD6\xC1\xE7", 6) || bytesAre(h, "\xF0\xF2\xF2\xD6\xC1\xE9", 6)) {
        setFormat(ctx, 273, 1, 0);
        return country.keep();
    }
    return 0;
}

int autoOAWFMT(KvFileDetect* ctx)
{
    CountryScope country(ctx, kCountryJapanese);
    const unsigned char* h = ctx->head;
    auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    // Covers the highest offset used below, the flag word at 564 and 565, so no decision rests on
    // the zero fill.
    if (ctx->bufLen < 568)
        return 0;
    // There is no signature here, only value ranges. This first group has upper bounds alone,
    // which zeros would pass; the lower bounds of 1 in the next group are what refuse a blank
    // header.
    if (!(h[0] < 23 && h[1] < 126 && h[2] < 125 && h[3] < 126 && h[6] < 100 && h[7] < 2))
        return 0;
    if (!(in(h[61], 1, 7) && in(h[62], 1, 7) && in(h[65], 1, 4) && in(h[69], 1, 4) &&
          (h[72] == 1 || h[72] == 2) && h[79] < 3 && h[125] < 2 && h[167] < 2))
        return 0;
    // With these four bytes zero the version is fixed at 2 and the flag word at 564 is not
    // consulted.
    if (be32(h + 256) == 0) {
        setFormat(ctx, 270, 2);
    } else {
        setFormat(ctx, 270, oasysVersion(be16(h + 238), false));
        if (be16(h + 564) & 0x8)
            ctx->state->isEncripted = 1;
    }
    return country.keep();
}

int autoOAWDOC(KvFileDetect* ctx)
{
    CountryScope country(ctx, kCountryJapanese);
    const unsigned char* h = ctx->head;
    // The file size caps the range because a zero byte fits no branch of the walk: a single byte
    // of fill would reject a short document.
    const int64_t n = dataLength(ctx);
    bool code = false;
    int64_t i = 0;
    // A code cut by the end of the data still counts.
    auto at = [&](int64_t k) { return k < n ? static_cast<int>(h[k]) : -1; };
    // Every byte must belong to a character or code accepted below; the first that does not ends
    // the detection. A step may carry i past n when the last item is cut, which simply ends the
    // loop. Empty data skips the loop and fails the final test for a code.
    while (i < n) {
        int c = h[i];
        // A carriage return must be followed by a line feed unless the data ends there, while a
        // line feed alone is accepted.
        if (c == '\r') {
            if (at(i + 1) != '\n' && at(i + 1) != -1)
                return 0;
            i += 2;
        } else if ((c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == 0x0C || c == 127 ||
                   (c >= 161 && c <= 223)) {
            ++i;
        } else if (c == 0xEF && (at(i + 1) == 0xAF || at(i + 1) == 0xBF || at(i + 1) == 0xC0)) {
            code = true;
            int kind = at(i + 1);
            // Five bytes: the two lead bytes, 0xB1 and two hex digits with a value below 128. "7F"
            // gives 127 and passes, "80" gives 128 and rejects the input.
            if (kind == 0xAF) {
                int b = at(i + 2), d1 = at(i + 3), d2 = at(i + 4);
                if ((b != -1 && b != 0xB1) || (d1 != -1 && !isHexDigit(d1)) ||
                    (d2 != -1 && !isHexDigit(d2)))
                    return 0;
                // Testing d2 alone is enough: if the later byte lies inside the data, so does d1.
                if (d2 != -1 && hexValue(d1) * 16 + hexValue(d2) >= 128)
                    return 0;
                i += 5;
            } else if (kind == 0xBF) {
                for (int k = 2; k < 5; ++k)
                    if (at(i + k) != -1 && !isHexDigit(at(i + k)))
                        return 0;
                i += 5;
            } else {
                int b = at(i + 2);
                if (b != -1 && !((b >= 32 && b <= 127) || b >= 160))
                    return 0;
                i += 3;
            }
        } else if (c == 252) {
            code = true;
            int t = at(i + 1);
            if (t != -1 && (t < 159 || t > 200))
                return 0;
            i += 2;
        } else if ((c >= 129 && c <= 159) || (c >= 224 && c <= 251)) {
            int t = at(i + 1);
            if (t != -1 && (t < 64 || t > 252 || t == 127))
                return 0;
            i += 2;
        } else {
            return 0;
        }
    }
    // Ordinary Shift-JIS or ASCII text passes the whole walk too; at least one embedded code is
    // needed to tell this format from plain text.
    if (!code)
        return 0;
    setFormat(ctx, 271, 0);
    ctx->state->charsetGroup = 101;
    ctx->state->charsetCode = 3;
    return country.keep();
}

int autoOAWGRP(KvFileDetect* ctx)
{
    CountryScope country(ctx, kCountryJapanese);
    const unsigned char* h = ctx->head;
    // The block is framed by 0xFF pairs at both ends of its 1024 bytes. Between them two long runs
    // must be zero, and 32 bytes spaced four apart from 256 must be 0 or 0x80; the other bytes are
    // not examined.
    if (ctx->bufLen < 1024 || h[0] != 0xFF || h[1] != 0xFF || h[1022] != 0xFF || h[1023] != 0xFF)
        return 0;
    for (int i = 10; i < 256; ++i)
        if (h[i] != 0)
            return 0;
    for (int i = 750; i < 1022; ++i)
        if (h[i] != 0)
            return 0;
    for (int i = 256; i <= 380; i += 4)
        if (h[i] != 0 && h[i] != 0x80)
            return 0;
    setFormat(ctx, 272, 0);
    return country.keep();
}

// ---- Ichitaro -----------------------------------------------------------------

namespace {

// What a document of these versions holds at offset 208 when it has no
// password.
const unsigned char kIchitaroNoPassword[16] = {0};

// The length test turns the suffix comparison into a match of the whole extension, which holds
// only while want has three letters.
bool extensionIs(const char* ext, const char* want)
{
    return std::strlen(ext) == 3 && endsWithNoCase(ext, want);
}

} // namespace

int autoJXW(KvFileDetect* ctx)
{
    CountryScope country(ctx, kCountryJapanese);
    const unsigned char* h = ctx->head;
    adDocDesc* st = ctx->state;
    // Cleared before any test, so it is reset even when the input is not recognised. version4
    // relies on this, as it only ever sets the flag to 1.
    st->isEncripted = 0;
    const bool exchangeName = bytesAre(h + 128, "JXW.JEX", 7) || bytesAre(h + 128, "jxw.jex", 7);
    if (bytesAre(h, "EXCHANGE", 8) && (h[42] == 0 || h[42] == 16) &&
        (h[43] == 0 || h[43] == 5 || h[43] == 21) && exchangeName) {
        setFormat(ctx, 279, 5, 0);
        return country.keep();
    }
    if (!bytesAre(h, "DOC", 3))
        return 0;
    const char* path = st->file && st->file->path ? st->file->path : "";
    const char* dot = std::strrchr(path, '.');
    // Points into the path or at an empty string. Without a usable extension, only byte 18 can
    // still select a version.
    const char* ext = dot ? dot + 1 : "";

    // Fallback for a "DOC" header that the later versions do not claim. The signature is so short
    // that the JSW extension is required as well; any non-zero byte from 32 to 39 then marks a
    // password.
    auto version4 = [&]() {
        if (!extensionIs(ext, "JSW"))
            return 0;
        setFormat(ctx, 278, 4);
        for (int i = 32; i < 40; ++i)
            if (h[i] != 0)
                st->isEncripted = 1;
        return country.keep();
    };
    if (!exchangeName)
        return version4();
    // The extension outranks the header: a JTW file is version 5 even when byte 18 holds 3. Byte
    // 18 matters only for other extensions.
    int major;
    if (extensionIs(ext, "JTW"))
        major = 5;
    else if (extensionIs(ext, "JUW"))
        major = 6;
    else if (h[18] == 2)
        major = 5;
    else if (h[18] == 3)
        major = 6;
    else
        return version4();
    setFormat(ctx, 278, major);
    st->isEncripted = std::memcmp(h + 208, kIchitaroNoPassword, 16) != 0 ? 1 : 0;
    return country.keep();
}

// ---- Kingsoft WPS -------------------------------------------------------------

int GetWPSWord_dtct(const unsigned char* b, int littleEndian)
{
    return static_cast<int>(littleEndian ? le16(b) : be16(b));
}

int GetWPSDWord_dtct(const unsigned char* b, int littleEndian)
{
    return static_cast<int32_t>(littleEndian ? le32(b) : be32(b));
}

// Reads the major version that autoKSWPS has just stored. It only ever sets the flag, and versions
// 1997 and 0 have no check.
void kswpsPassWord(KvFileDetect* ctx, tag_VYR_STORAGE* storage)
{
    adDocDesc* st = ctx->state;
    const unsigned char* h = ctx->head;
    switch (st->majorVersion) {
    case 2000:
        if (h[96] == 0xC1 || h[96] == 0xC2)
            st->isEncripted = 1;
        break;
    case 2001:
        if (h[208] == 0xC1 || h[208] == 0xC2)
            st->isEncripted = 1;
        break;
    case 2002:
    case 2003: {
        // The stream of an unprotected document starts with the bytes 90 FF, read little-endian as
        // 0xFF90; any other word sets the flag. A missing stream or one under two bytes leaves the
        // flag alone.
        unsigned char doc[200];
        if (storage && readStreamHead(storage, "WPSDoc", doc, sizeof doc) >= 2 &&
            GetWPSWord_dtct(doc, 1) != 0xFF90)
            st->isEncripted = 1;
        break;
    }
    default:
        break;
    }
}

int autoKSWPS(KvFileDetect* ctx, tag_VYR_STORAGE* storage)
{
    // Recognising the format clears the country to none; a return of 0 restores the earlier one.
    CountryScope country(ctx, kCountryNone);
    const unsigned char* h = ctx->head;
    auto marks = [&](const char* year, int first, int second) {
        return bytesAre(h + first, year, 4) && bytesAre(h + second, year, 4);
    };
    const bool fileLayout = ((h[0] == 0x90 || h[0] == 0x82 || h[0] == 0x83 || h[0] == 0x81) &&
                             h[1] == 0xFF && bytesAre(h + 2, "WPS", 3)) ||
                            bytesAre(h, "\x78\xBE\xA9\x59", 4);
    int major;
    if (fileLayout) {
        // Both versions carry the year 2002, so only the WpsSectionInfo storage separates them.
        // Without an open storage the answer is 2002.
        if (marks("2002", 5, 33))
            major = storage && hasOleStorage(storage, "WpsSectionInfo") ? 2003 : 2002;
        else if (marks("2001", 5, 33))
            major = 2001;
        else if (bytesAre(h + 5, "2000", 4) && bytesAre(h + 32, "1999", 4))
            major = 2000;
        else if (bytesAre(h + 5, "97", 2) && bytesAre(h + 30, "1997", 4))
            major = 1997;
        else
            major = 0;
    } else if (bytesAre(h, "\x0F\xEB\x9A\xE9", 4) || bytesAre(h, "\x99\x9B\x91\xE8", 4)) {
        // Compared with bytes 4 to 31 of the "XFile" stream, which is why all 32 bytes must be
        // present; the first four are ignored. The tail is "Kingsoft" in 16-bit little-endian
        // characters.
        static const unsigned char kXFile[28] = {0x58, 0, 0,   0, 1,   0, 0,   0, 9,   0,
                                                 0,    0, 'K', 0, 'i', 0, 'n', 0, 'g', 0,
                                                 'S',  0, 'o', 0, 'f', 0, 't', 0};
        unsigned char xfile[32];
        if (!storage || readStreamHead(storage, "XFile", xfile, sizeof xfile) < 32 ||
            std::memcmp(xfile + 4, kXFile, sizeof kXFile) != 0)
            return 0;
        major = hasOleStorage(storage, "WpsSectionInfo") && marks("2002", 5, 33) ? 2003 : 2002;
    } else {
        return 0;
    }
    setFormat(ctx, 371, major);
    kswpsPassWord(ctx, storage);
    return country.keep();
}

// ---- DocuWorks ---------------------------------------------------------------

int XDWGetWord(const unsigned char* b, int fileOrder, int flip)
{
    return static_cast<int>((fileOrder != flip) ? le16(b) : be16(b));
}

int XDWGetThree(const unsigned char* b, int fileOrder, int flip)
{
    if (fileOrder != flip)
        return b[0] | (b[1] << 8) | (b[2] << 16);
    return (b[0] << 16) | (b[1] << 8) | b[2];
}

uint32_t XDWGetDWord(const unsigned char* b, int fileOrder, int flip)
{
    return (fileOrder != flip) ? le32(b) : be32(b);
}

namespace {

// The trailing directory is read whole; one larger than this is no
// DocuWorks directory.
constexpr int64_t kMaxXdwDirectory = 1 << 20;

// Walks the elements of the directory; true when one marks encryption.
bool xdwDirectoryEncrypted(const unsigned char* d, int64_t n, int fileOrder)
{
    int64_t pos = 0;
    // Each element needs a tag and a length byte. Every step is at least 2, so the walk always
    // ends, and a length reaching past the end just stops it with false.
    while (pos + 2 <= n) {
        const int tag = d[pos], len = d[pos + 1];
        if (tag == 0x89 || tag == 0x8A || tag == 0x8B || tag == 0x8C || tag == 0x8E)
            return true;
        int64_t step;
        // For these two tags the length byte is a plain count even from 0x80 up: 0x90 means 144
        // bytes of content, not a long form.
        if (tag == 0x83 || tag == 0x84) {
            step = 2 + len;
        } else if (tag == 0x81) {
            if (len >= 0x80)
                return false; // a length form the directory does not use
            // Rounds the length down to whole groups of four: 10 gives a step of 2 + 8.
            step = 2 + 4 * (len / 4);
        } else if (len < 0x80) {
            step = 2 + len;
        } else if (len == 0x80) {
            // Steps over the two header bytes only, so the walk continues with the elements inside
            // this one.
            step = 2;
        } else if (len <= 0x84) {
            // The low bits count the length bytes that follow. With order 1, the bytes 82 01 00
            // give k = 2 and value 256, a step of 260. The check below keeps those bytes inside
            // the buffer before they are read.
            const int k = len - 0x80;
            if (pos + 2 + k > n)
                return false;
            const unsigned char* m = d + pos + 2;
            // Held in 64 bits so that a four-byte length stays positive and adding it to pos
            // cannot overflow.
            int64_t value = k == 1   ? m[0]
                            : k == 2 ? XDWGetWord(m, fileOrder, 1)
                            : k == 3 ? XDWGetThree(m, fileOrder, 1)
                                     : int64_t(XDWGetDWord(m, fileOrder, 1));
            step = 2 + k + value;
        } else {
            return false;
        }
        pos += step;
    }
    return false;
}

} // namespace

// Opens the file itself because the directory lies at its end, outside the shared head. Without a
// path, or when anything fails, the encrypted flag is left unchanged. After the open there is no
// early return, so the close at the end is always reached.
void xdwPassWord(KvFileDetect* ctx)
{
    const char* path = ctx->state->file ? ctx->state->file->path : nullptr;
    if (!path || !*path)
        return;
    FILE* f = openRegularFile(path);
    if (!f)
        return;
    unsigned char first[4];
    // The same four bytes in either direction reveal the byte order; -1 means neither was found
    // and skips the rest.
    int order = -1;
    if (VYR_FileRead(first, 1, 4, f) == 4) {
        if (bytesAre(first, "\x60\x0E\x82\x01", 4))
            order = 1;
        else if (bytesAre(first, "\x01\x82\x0E\x60", 4))
            order = 0;
    }
    const int64_t size = VYR_FileTellSize(f);
    unsigned char last[4];
    if (order >= 0 && size >= 8 && VYR_FileSeek(f, size - 4, 0) == 0 &&
        VYR_FileRead(last, 1, 4, f) == 4) {
        // The last four bytes give the directory's length counted back from the end of the file,
        // themselves included: size 10000 and length 300 start it at 9700. The bounds keep that
        // start from going negative and limit the allocation.
        const int64_t length = XDWGetDWord(last, order, 0);
        if (length > 0 && length <= size && length <= kMaxXdwDirectory) {
            std::unique_ptr<unsigned char, void (*)(void*)> dir(
                static_cast<unsigned char*>(VYR_malloc(static_cast<size_t>(length))), VYR_free);
            if (dir && VYR_FileSeek(f, size - length, 0) == 0 &&
                VYR_FileRead(dir.get(), 1, static_cast<size_t>(length), f) == length &&
                xdwDirectoryEncrypted(dir.get(), length, order))
                ctx->state->isEncripted = 1;
        }
    }
    VYR_FileClose(f);
}

// Uses no CountryScope, so the country stays as it was whether or not the input is recognised.
int autoDocuWorks(KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    const int64_t limit = ctx->bufLen;
    // The record starts at 0 when the first byte is 0x60; otherwise that byte is taken as the
    // record's offset, so a first byte of 5 requires 0x60 at offset 5.
    const int o = h[0] == 0x60 ? 0 : h[0];
    if (!inWindow(o, 10, limit) || h[o] != 0x60)
        return 0;
    // Skips the tag, the length byte and the content to reach the next tag: offset 0 with length
    // 14 puts it at 16, where 0x61 must stand.
    const int64_t end = o + 2 + h[o + 1];
    if (!inWindow(end, 1, limit) || h[end] != 0x61 || h[o + 9] == 20)
        return 0;
    const int major = h[o + 4];
    setFormat(ctx, major == 10 ? 370 : 369, major);
    xdwPassWord(ctx);
    return 1;
}
