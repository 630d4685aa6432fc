// Signature detectors of the Western office, markup and page-description
// formats. Each reads only the shared window of the input and answers 1 with
// the format id set in the detection state, or 0.
#include "dtct_internal.h"
#include "dtct_tables.h"

#include <algorithm>
#include <cstring>

namespace {

bool bytesAre(const unsigned char* p, const char* text, int n)
{
    return std::memcmp(p, text, n) == 0;
}

void setFormat(KvFileDetect* ctx, int id, int major = 0, int minor = 0)
{
    ctx->state->adFormat = id;
    ctx->state->majorVersion = major;
    ctx->state->minorVersion = minor;
}

// Walks the little-endian records {type, length, data} of a record file and
// answers the offset of the first record of the type whose length is at
// least minLength, or -1.
int64_t findRecord(const unsigned char* bytes, int64_t length, unsigned type, unsigned minLength)
{
    int64_t off = 0;
    while (off + 4 <= length) {
        unsigned t = le16(bytes + off), n = le16(bytes + off + 4 - 2);
        if (t == type && n >= minLength && off + 4 + n <= length)
            return off;
        off += 4 + n;
    }
    return -1;
}

} // namespace

int GetCountry(const unsigned char* bytes, int length)
{
    if (!bytes || length <= 0)
        return kCountryNone;
    int64_t at = findRecord(bytes, length, 140, 4);
    return at < 0 ? kCountryNone : countryOfCode(le16(bytes + at + 4));
}

extern "C" int ExlV4Country(const unsigned char* bytes, int length)
{
    if (!bytes || length <= 0)
        return 0;
    int64_t at = findRecord(bytes, length, 66, 2);
    if (at < 0)
        return 0;
    unsigned page = le16(bytes + at + 4);
    return page == 1252 ? kCountryEnglish : page == 932 ? kCountryJapanese : kCountryNone;
}

extern "C" int autoCAD(KvFileDetect*)
{
    return 0;
}

extern "C" int EPSclass(KvFileDetect*)
{
    return 2;
}

int autoXL(KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    if (h[0] != 9 || h[3] != 0)
        return 0;
    if (h[2] != 4 && h[2] != 6 && h[2] != 8 && h[2] != 16)
        return 0;
    if (h[1] != 0 && h[1] != 2 && h[1] != 4 && h[1] != 8)
        return 0;
    if (h[7] != 0 && h[7] != 1)
        return 0;
    const int major = h[1] == 0 ? 2 : h[1] == 2 ? 3 : h[1] == 4 ? 4 : 5;
    const int minor = h[4] <= 9 ? h[4] * 10 : 0;

    int encrypted = 0;
    const int64_t window = std::min<int64_t>(ctx->headLen, kHeadSize);
    if (window > 4) {
        int64_t off = 0;
        while (off + 4 <= window) {
            if (le16(h + off) == 47) { // FILEPASS
                encrypted = 1;
                break;
            }
            int64_t next = off + 4 + le16(h + off + 2);
            if (next <= off)
                return 0;
            if (next >= window - 4)
                break;
            off = next;
        }
    }
    ctx->state->isEncripted = encrypted;
    if ((h[5] & 1) && major != 5) {
        setFormat(ctx, 44, major, minor); // Multiplan
    } else {
        setFormat(ctx, 90, major, minor);
        ctx->country = GetCountry(h, std::min(4096, ctx->bufLen));
    }
    return 1;
}

int autoHLP(KvFileDetect* ctx)
{
    if (!bytesAre(ctx->head, "\x3F\x5F\x03\x00", 4))
        return 0;
    setFormat(ctx, 366);
    return 1;
}

int autoPDF2(KvFileDetect* ctx, const unsigned char* b)
{
    if (!b || !bytesAre(b, "%PDF-", 5))
        return 0;
    int major = 99;
    if (b[5] >= '1' && b[5] <= '9' && b[6] == '.') {
        major = (b[5] - '1') * 10;
        if (b[7] >= '0' && b[7] <= '9')
            major += b[7] - '0';
    }
    setFormat(ctx, 200, major);
    return 1;
}

namespace {

bool pdfWhite(unsigned char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The trailer key naming an encryption dictionary: "/Encrypt" followed by
// an indirect reference ("12 0 R") or by a dictionary. A name in page text
// or the "/EncryptMetadata" key of the dictionary itself is not it.
bool namesEncryption(const unsigned char* b, int64_t n)
{
    static const char key[] = "/Encrypt";
    const int64_t keyLen = sizeof key - 1;
    for (int64_t i = 0; i + keyLen <= n; ++i) {
        if (b[i] != '/' || std::memcmp(b + i, key, keyLen) != 0)
            continue;
        int64_t k = i + keyLen;
        while (k < n && pdfWhite(b[k]))
            ++k;
        if (k + 1 < n && b[k] == '<' && b[k + 1] == '<')
            return true;
        int numbers = 0;
        while (numbers < 2 && k < n && b[k] >= '0' && b[k] <= '9') {
            while (k < n && b[k] >= '0' && b[k] <= '9')
                ++k;
            const int64_t digitsEnd = k;
            while (k < n && pdfWhite(b[k]))
                ++k;
            if (numbers == 0 && k == digitsEnd)
                break;
            ++numbers;
        }
        if (numbers == 2 && k < n && b[k] == 'R')
            return true;
    }
    return false;
}

// Where the last cross-reference section starts, from the "startxref" line
// of the tail; -1 without one.
int64_t startXref(const KvFileDetect* ctx)
{
    static const char key[] = "startxref";
    const int64_t keyLen = sizeof key - 1;
    for (int64_t i = ctx->tailLen - keyLen; i >= 0; --i) {
        if (std::memcmp(ctx->tail + i, key, keyLen) != 0)
            continue;
        int64_t k = i + keyLen, offset = -1;
        while (k < ctx->tailLen && pdfWhite(ctx->tail[k]))
            ++k;
        while (k < ctx->tailLen && ctx->tail[k] >= '0' && ctx->tail[k] <= '9' &&
               offset < (int64_t(1) << 40))
            offset = (offset < 0 ? 0 : offset * 10) + (ctx->tail[k++] - '0');
        return offset;
    }
    return -1;
}

// Whether a PDF file is password protected: its last trailer, in the tail
// or, for a cross-reference stream, the dictionary at the startxref offset,
// or the first-page trailer of a linearized file, in the head, names an
// encryption dictionary. Like the other encryption tests this tries no
// password.
bool pdfEncrypted(KvFileDetect* ctx, int64_t header)
{
    if (namesEncryption(ctx->tail, ctx->tailLen) || namesEncryption(ctx->head, ctx->bufLen))
        return true;
    VYR_DTCTFILE* f = ctx->state->file;
    const int64_t offset = startXref(ctx);
    // Offsets count from the start of a plain file only, or from a header
    // that bytes come before: the dictionary is looked for at both.
    if (!f || f->kind != 0 || ctx->state->container.kind != 0 || offset < 0)
        return false;
    for (const int64_t at : {offset + header, offset}) {
        if (at >= ctx->fileSize)
            continue;
        unsigned char block[1024];
        const int64_t n = std::min<int64_t>(sizeof block, ctx->fileSize - at);
        if (!CommFileOpen(f))
            return false;
        const bool read = CommFileReadAt(f, at, block, n);
        CommFileClose(f);
        if (!read)
            return false;
        // The stream's own bytes follow its dictionary.
        int64_t end = n;
        for (int64_t i = 0; i + 6 <= n; ++i) {
            if (std::memcmp(block + i, "stream", 6) == 0) {
                end = i;
                break;
            }
        }
        if (namesEncryption(block, end))
            return true;
        if (header <= 0)
            break;
    }
    return false;
}

} // namespace

int64_t pdfHeaderOffset(const KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    if (bytesAre(h, "%PDF-", 5))
        return 0;
    const int64_t n = std::min<int64_t>(ctx->bufLen, ctx->fileSize);
    // Readers look for the header in the first 1024 bytes; the version
    // follows it.
    const int64_t last = std::min<int64_t>(1024, n - 8);
    int64_t at = -1;
    for (int64_t i = 0; i <= last; ++i) {
        if (h[i] == '%' && std::memcmp(h + i, "%PDF-", 5) == 0 && h[i + 5] >= '0' &&
            h[i + 5] <= '9' && h[i + 6] == '.') {
            at = i;
            break;
        }
    }
    if (at <= 0)
        return at;
    // The header begins a line (after a byte-order mark, the first).
    const bool bom = at == 3 && bytesAre(h, "\xEF\xBB\xBF", 3);
    if (!bom && h[at - 1] != '\n' && h[at - 1] != '\r')
        return -1;
    // A message may carry a PDF as raw bytes after its text part: a head
    // that is a mail header block makes the file mail.
    if (mailHeaders(ctx))
        return -1;
    // Before it only a byte-order mark, blank lines and comment lines (what
    // a web server or a report server puts before a generated file): a PDF.
    int64_t p = n >= 3 && bytesAre(h, "\xEF\xBB\xBF", 3) ? 3 : 0;
    while (p < at) {
        if (pdfWhite(h[p])) {
            ++p;
        } else if (h[p] == '%') {
            while (p < at && h[p] != '\n' && h[p] != '\r')
                ++p;
        } else {
            break;
        }
    }
    if (p >= at)
        return at;
    // Other bytes (a script's warning, a transfer header): the file must
    // end as a PDF does, so that a text that quotes a header and an object
    // line at the start of its lines stays text. A file shorter than the
    // tail has none read: its end is in the head.
    const unsigned char* end = ctx->tail;
    int64_t endLen = ctx->tailLen;
    if (endLen == 0 && ctx->fileSize <= ctx->bufLen) {
        endLen = std::min<int64_t>(n - at, kTailSize);
        end = h + n - endLen;
    }
    static const char* const ends[] = {"%%EOF", "startxref"};
    for (const char* e : ends) {
        const int64_t len = int64_t(std::strlen(e));
        for (int64_t i = 0; i + len <= endLen; ++i) {
            if (std::memcmp(end + i, e, size_t(len)) == 0)
                return at;
        }
    }
    return -1;
}

int autoPDF(KvFileDetect* ctx)
{
    const int64_t header = pdfHeaderOffset(ctx);
    if (header < 0 || !autoPDF2(ctx, ctx->head + header))
        return 0;
    if (pdfEncrypted(ctx, header))
        ctx->state->isEncripted = 1;
    return 1;
}

int autoPS(KvFileDetect* ctx)
{
    const char* h = reinterpret_cast<const char*>(ctx->head);
    const int limit = std::min(ctx->bufLen, 512);
    const char* pct = static_cast<const char*>(std::memchr(h, '%', std::max(limit, 0)));
    if (!pct)
        return 0;
    // Lines must start before byte 512; the signature may run past it.
    const char* end = h + std::min(ctx->bufLen, 512 + 9);
    if (!adScanForLine(pct, end, "%!PS-ADOBE", 10, 0, 1))
        return 0;
    setFormat(ctx, 61);
    return 1;
}

int autoPM(KvFileDetect* ctx)
{
    CountryScope country(ctx, kCountryNone);
    const unsigned char* h = ctx->head;
    int id = 0;
    if (h[6] == 0xFF && h[7] == 0x99)
        id = h[110] == 0 ? 355 : h[110] == 0x32 ? 356 : 0;
    else if (h[6] == 0x99 && h[7] == 0xFF)
        id = h[111] == 0 ? 364 : h[111] == 0x32 ? 365 : 0;
    if (!id)
        return 0;
    setFormat(ctx, id);
    return country.keep();
}

int autoMSWORKS(KvFileDetect* ctx)
{
    CountryScope country(ctx, kCountryNone);
    const unsigned char* h = ctx->head;
    int id = 0;
    // The word processor's chunk directory is signed "CHNKINK " or, by
    // Works 7 among others, "CHNKWKS "; both put the text where the filter
    // reads it.
    if (bytesAre(h, "CHNKINK ", 8) || bytesAre(h, "CHNKWKS ", 8))
        id = 357;
    else if (h[0] == 0xFF && h[1] == 0x54)
        id = 358;
    else if (h[0] == 0xFF && h[1] == 0x00)
        id = 359;
    if (!id)
        return 0;
    setFormat(ctx, id);
    return country.keep();
}

int autoCW(KvFileDetect* ctx)
{
    CountryScope country(ctx, kCountryJapanese);
    const unsigned char* h = ctx->head;
    if (h[0] != 4 || !bytesAre(h + 4, "CWKJ", 4))
        return 0;
    int id = h[262] == 1 ? 350 : h[262] == 2 ? 351 : h[262] == 3 ? 352 : 0;
    if (!id)
        return 0;
    setFormat(ctx, id, 4, 0);
    return country.keep();
}

int autoSHW(KvFileDetect* ctx)
{
    CountryScope country(ctx, kCountryNone);
    const unsigned char* h = ctx->head;
    if (le32(h) == 512)
        setFormat(ctx, 362);
    else if (h[8] == 15 && h[9] == 15 && h[10] == 2)
        setFormat(ctx, 363);
    else
        return 0;
    return country.keep();
}

int autoWPD(KvFileDetect* ctx)
{
    CountryScope country(ctx, kCountryNone);
    const unsigned char* h = ctx->head;
    if (le32(h) == 512) {
        setFormat(ctx, 360);
        return country.keep();
    }
    if (h[9] != 10 || h[10] != 2)
        return 0;
    int id = h[11] == 0 ? 353 : (h[11] == 1 || h[11] == 2) ? 354 : 0;
    if (!id)
        return 0;
    setFormat(ctx, id);
    return country.keep();
}

int autoVisio(KvFileDetect* ctx)
{
    CountryScope country(ctx, kCountryNone);
    const unsigned char* h = ctx->head;
    if (!bytesAre(h, "Visio (TM) Drawing\r\n", 20))
        return 0;
    unsigned v = le16(h + 26);
    setFormat(ctx, 377,
              (v == 3 || v == 4 || v == 5 || v == 6 || v == 11) ? static_cast<int>(v) : 0);
    return country.keep();
}

int autoMR(KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    const int window = std::min(ctx->headLen, kHeadSize);
    if (window < 5 || h[0] != '{' || h[1] != '\\' || adUpper(h[2]) != 'R' || adUpper(h[3]) != 'T' ||
        adUpper(h[4]) != 'F')
        return 0;
    adDocDesc* st = ctx->state;
    int n = 0;
    while (5 + n < window && n < static_cast<int>(sizeof st->versStr) - 1 && h[5 + n] >= '0' &&
           h[5 + n] <= '9') {
        st->versStr[n] = static_cast<char>(h[5 + n]);
        ++n;
    }
    st->versStr[n] = '\0';
    adCnv_a2n(st->versStr);
    int id = 45;
    if (std::strcmp(st->versStr, "1") == 0 && h[6] == '\\' && adUpper(h[7]) == 'J' &&
        adUpper(h[8]) == 'I' && adUpper(h[9]) == 'S')
        id = 261;
    setFormat(ctx, id);

    // The code page of the header, written right after "{\rtf1\ansi\ansicpg".
    const char* cp = reinterpret_cast<const char*>(h + 19);
    struct Page {
        const char* digits;
        int country;
    };
    static const Page pages[] = {{"1252", kCountryEnglish},
                                 {"936", kCountrySimplifiedChinese},
                                 {"932", kCountryJapanese},
                                 {"949", kCountryKorean},
                                 {"950", kCountryTraditionalChinese}};
    ctx->country = kCountryNone;
    for (const Page& p : pages) {
        int len = static_cast<int>(std::strlen(p.digits));
        if (19 + len <= window && std::memcmp(cp, p.digits, len) == 0) {
            ctx->country = p.country;
            break;
        }
    }
    return 1;
}

int autoEML(KvFileDetect* ctx)
{
    if (!mailHeaders(ctx))
        return 0;
    setFormat(ctx, 367);
    ctx->country = kCountryNone;
    return 1;
}

// ---- HTML and SGML --------------------------------------------------------

namespace {

enum class Markup { None, Comment, Html };

} // namespace

int autoSGML(KvFileDetect* ctx)
{
    const int probeLength = static_cast<int>(std::min<int64_t>(ctx->bufLen, ctx->fileSize));
    CCONV_ENCODE probe;
    std::memset(&probe, 0, sizeof probe);
    probe.Sample = ctx->head;
    probe.SampleLen = probeLength;
    const bool utf16 =
        probeLength > 0 && cconvChkEncode(&probe) && std::strcmp(probe.Name, "UTF-16") == 0;

    // The scan runs over bytes; UTF-16 text is narrowed first, a unit with a
    // high byte becoming a byte that no tag name holds.
    unsigned char narrow[kProbeWindow];
    const unsigned char* text = ctx->head;
    int length = std::min(ctx->headLen, kProbeWindow);
    if (utf16) {
        const unsigned char* h = ctx->head;
        const bool big = probe.BigEndian != 0;
        int start = ((h[0] == 0xFF && h[1] == 0xFE) || (h[0] == 0xFE && h[1] == 0xFF)) ? 2 : 0;
        int bytes = static_cast<int>(std::min<int64_t>(ctx->fileSize, ctx->headLen));
        length = 0;
        for (int i = start; i + 1 < bytes && length < kProbeWindow; i += 2) {
            unsigned u = big ? be16(h + i) : le16(h + i);
            narrow[length++] = u <= 0xFF ? static_cast<unsigned char>(u) : 0x80;
        }
        text = narrow;
    }

    bool declaration = false, bookmark = false;
    Markup markup = Markup::None;
    int strangers = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] != '<')
            continue;
        int start = i + 1, end = start;
        while (end < length && text[end] != ' ' && text[end] != '\r' && text[end] != '\n' &&
               text[end] != '>')
            ++end;
        int nameLength = end - start;
        if (nameLength == 0 || nameLength > 71)
            continue;
        char name[72];
        std::memcpy(name, text + start, nameLength);
        name[nameLength] = '\0';
        adLtoUstring(name, name);
        if (name[0] == '!') {
            int k = adSearchList(dtct::kSgmlDeclarations,
                                 static_cast<unsigned short>(dtct::kSgmlDeclarationsCount), name);
            if (k < 0)
                continue;
            if (std::strcmp(name, "!--") == 0) {
                if (markup == Markup::None)
                    markup = Markup::Comment;
                continue;
            }
            declaration = true;
            if (std::strcmp(name, "!DOCTYPE") == 0) {
                int p = end;
                while (p < length &&
                       (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n'))
                    ++p;
                if (p + 4 <= length &&
                    CmpCheckContent(reinterpret_cast<const char*>(text + p), "HTML", 4))
                    markup = Markup::Html;
                else if (p + 22 <= length &&
                         std::memcmp(text + p, "NETSCAPE-Bookmark-file", 22) == 0)
                    bookmark = true;
            }
            break;
        }
        if (name[0] == '/')
            continue;
        if (adSearchList(dtct::kSgmlElements, static_cast<unsigned short>(dtct::kSgmlElementsCount),
                         name) >= 0) {
            markup = Markup::Html;
            break;
        }
        if (++strangers >= 5)
            break;
    }

    int result = 0;
    if (!declaration) {
        if (markup != Markup::None) {
            setFormat(ctx, 210);
            result = 1;
        }
    } else if (bookmark) {
        result = 1; // recognised, but the format table has no row for it
    } else {
        setFormat(ctx, markup == Markup::Html ? 210 : 209);
        result = 1;
    }
    if (result && !utf16)
        adCharset(ctx);
    return result;
}

// ---- 1-2-3, Symphony and Quattro Pro --------------------------------------

int autoWK(KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    if (h[0] != 0 || h[1] != 0 || h[3] != 0 || (h[2] != 2 && h[2] != 26) || ctx->tailLen <= 6)
        return 0;
    const unsigned char* t = ctx->tail;
    const int tl = ctx->tailLen;
    const bool eof = le32(t + tl - 4) == 1 || le32(t + tl - 6) == 1;
    adDocDesc* st = ctx->state;
    if (eof) {
        if (h[5] == 0x80 && (h[4] == 6 || h[4] == 7))
            st->majorVersion = h[4] == 6 ? 2 : 3;
        if (h[2] == 2) {
            switch (le16(h + 4)) {
            case 0x0106:
                setFormat(ctx, 314, 2, 3);
                break;
            case 0x0206:
                setFormat(ctx, 314, 2, 4);
                break;
            case 0x0110:
            case 0x0111:
                setFormat(ctx, 184, 1);
                break;
            case 0x0210:
                setFormat(ctx, 184, 2);
                break;
            case 0x0404:
                setFormat(ctx, 81, 1);
                break;
            case 0x0504:
                setFormat(ctx, 69, 1, 10);
                break;
            case 0x0604:
                setFormat(ctx, 81, 2);
                break;
            case 0x2051:
                setFormat(ctx, 124);
                break;
            default:
                break; // a member of the family without a row of its own
            }
            if (st->adFormat == 314 && h[6] == 'K')
                st->isEncripted = 1;
        } else if (h[6] == 4 && h[7] == 0) {
            setFormat(ctx, 81, 3);
        }
        return 1;
    }
    if (h[2] != 26)
        return 0;
    const uint32_t version = be32(h + 4);
    const unsigned build = be16(h + 18);
    if (version == 0x02100400)
        setFormat(ctx, 81, 4);
    else if (version == 0x03100400 && build == 0x2100)
        setFormat(ctx, 326, 0);
    else if (version == 0x05100400 && build == 0x2700)
        setFormat(ctx, 326, 1);
    else if (version == 0x05100400 && (build == 0x2600 || build == 0x2500 || build == 0x2300))
        setFormat(ctx, 326, 2);
    else
        return 0;
    if (h[30] == 2)
        st->isEncripted = 1;
    switch (h[20]) {
    case 1:
        ctx->country = kCountryEnglish;
        break;
    case 16:
        ctx->country = kCountryJapanese;
        break;
    case 17:
        ctx->country = kCountryKorean;
        break;
    case 18:
        ctx->country = kCountryTraditionalChinese;
        break;
    case 19:
        ctx->country = kCountrySimplifiedChinese;
        break;
    default:
        break;
    }
    return 1;
}

int countryOfCode(unsigned code)
{
    switch (code) {
    case 1:
        return kCountryEnglish;
    case 81:
        return kCountryJapanese;
    case 82:
        return kCountryKorean;
    case 86:
        return kCountrySimplifiedChinese;
    case 886:
        return kCountryTraditionalChinese;
    default:
        return kCountryNone;
    }
}
