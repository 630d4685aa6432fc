// The last steps of detection: formats named only by a string (XML and its
// Office variants, IGES drawings, MacWrite II and AppleWorks files) and the
// text classification through the runtime's text-encoding probe.
#include "dtct_internal.h"

#include <algorithm>
#include <cstring>

namespace {

bool bytesAre(const unsigned char* p, const char* text, int n)
{
    return std::memcmp(p, text, n) == 0;
}

// An ASCII word of up to five characters in the five encodings an XML file
// may use: 8-bit, UTF-16LE, UTF-16BE, UCS-4LE, UCS-4BE.
struct Encoded {
    unsigned char bytes[20];
    int length;
};

void encodings(const char* word, Encoded out[5])
{
    const int n = static_cast<int>(std::min<size_t>(std::strlen(word), 5));
    for (int e = 0; e < 5; ++e) {
        const int width = e == 0 ? 1 : e <= 2 ? 2 : 4;
        const bool little = e == 1 || e == 3;
        std::memset(out[e].bytes, 0, sizeof out[e].bytes);
        for (int i = 0; i < n; ++i)
            out[e].bytes[i * width + (little ? 0 : width - 1)] =
                static_cast<unsigned char>(word[i]);
        out[e].length = n * width;
    }
}

bool xmlDeclarationAt(const unsigned char* p, int64_t room)
{
    for (const char* word : {"<?XML", "<?xml"}) {
        Encoded forms[5];
        encodings(word, forms);
        for (const Encoded& f : forms)
            if (f.length <= room && std::memcmp(p, f.bytes, f.length) == 0)
                return true;
    }
    return false;
}

bool hasXslMarker(const unsigned char* text, int length)
{
    for (const char* word : {"<xsl", "<XSL"}) {
        Encoded forms[5];
        encodings(word, forms);
        for (const Encoded& f : forms)
            if (t_search(reinterpret_cast<const char*>(text), length,
                         reinterpret_cast<const char*>(f.bytes), f.length) != -1)
                return true;
    }
    return false;
}

// Finds `what` in bytes[from, length); its position or -1.
int64_t findFrom(const unsigned char* bytes, int64_t length, int64_t from, const char* what)
{
    const int64_t n = static_cast<int64_t>(std::strlen(what));
    for (int64_t i = from; i + n <= length; ++i)
        if (bytes[i] == static_cast<unsigned char>(what[0]) && std::memcmp(bytes + i, what, n) == 0)
            return i;
    return -1;
}

int officeXml(const unsigned char* bytes, int length, const char* progid)
{
    if (!bytes || length <= 0)
        return 0;
    int64_t at = findFrom(bytes, length, 0, "mso-application");
    if (at >= 0)
        at = findFrom(bytes, length, at, "progid=");
    if (at >= 0)
        at = findFrom(bytes, length, at, progid);
    return at >= 0 ? 1 : 0;
}

// Writes a format string after clearing the output fields; every success of
// the fallback classifier does so.
int answerString(VYR_DTCTINFO* info, const char* format)
{
    clearOutputs(info);
    copyField(info->adFormatString, sizeof info->adFormatString, format);
    return 1;
}

} // namespace

int WordXMLChk(const unsigned char* bytes, int length)
{
    return officeXml(bytes, length, "Word.Document");
}

int ExcelXMLChk(const unsigned char* bytes, int length)
{
    return officeXml(bytes, length, "Excel.Sheet");
}

int dtctUnknown(VYR_DTCTINFO* info, KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    const int64_t limit = ctx->bufLen;
    if (limit >= 16 &&
        bytesAre(h, "\x00\x34\x00\x33\x00\x03\x00\x00\x00\x48\x00\x48\x00\x00\x00\x00", 16))
        return answerString(info, "Mac Write II");
    if (limit >= 8 && bytesAre(h, "\x06\x07\xAC\x00\x42\x4F\x42\x4F", 8)) {
        static const char* const kinds[] = {"Apple Works DR", "Apple Works WP", "Apple Works SS",
                                            "Apple Works DB", "Apple Works PT", "Apple Works PR"};
        if (limit > 278 && h[278] <= 5)
            return answerString(info, kinds[h[278]]);
        return -1;
    }

    // Byte-order marks: UCS-4 first, since its little-endian mark begins like
    // the UTF-16 one.
    int64_t start = 0;
    if (bytesAre(h, "\x00\x00\xFE\xFF", 4) || bytesAre(h, "\xFF\xFE\x00\x00", 4))
        start = 4;
    else if (bytesAre(h, "\xFF\xFE", 2) || bytesAre(h, "\xFE\xFF", 2))
        start = 2;
    else if (bytesAre(h, "\xEF\xBB\xBF", 3))
        start = 3;
    if (start < limit && xmlDeclarationAt(h + start, limit - start)) {
        if (hasXslMarker(h, static_cast<int>(std::min<int64_t>(limit, 1024))))
            return answerString(info, "XSL");
        const int whole = static_cast<int>(std::min<int64_t>(limit, kHeadSize));
        if (WordXMLChk(h, whole))
            return answerString(info, "Word XML");
        if (ExcelXMLChk(h, whole))
            return answerString(info, "Excel XML");
        return answerString(info, "XML");
    }

    auto sections = [&](int a, int b, int c) {
        auto isSection = [&](int at) {
            return at < limit && (h[at] == 'S' || h[at] == 'G' || h[at] == 'D');
        };
        return isSection(a) && isSection(b) && isSection(c);
    };
    // 80-column records with CR LF line ends, or with LF line ends.
    if (sections(72, 154, 236) || sections(72, 153, 234))
        return answerString(info, "IGES");
    return -1;
}

void getadSubFormat(int32_t* code, char* name, size_t room)
{
    const char* text;
    switch (*code & 0xFFFF) {
    case 0x1:
        text = "UNKNOWN";
        break;
    case 0x2:
        text = "UTF-8";
        break;
    case 0x4:
    case 0x8:
    case 0xC:
        text = "UTF-16";
        *code &= ~0x8;
        break;
    case 0x10:
        text = "ISO-10646-UCS-4";
        break;
    case 0x20:
        text = "ISO-2022-JP";
        break;
    case 0x40:
        text = "EUC-JP";
        break;
    case 0x80:
        text = "EUC-JP-FIX";
        break;
    case 0x100:
    case 0x2000:
    case 0x2100:
        text = "WINDOWS31J";
        *code &= ~0x2000;
        break;
    case 0x200:
        text = "ISO-8859-1";
        break;
    case 0x400:
        text = "GBK";
        break;
    case 0x800:
        text = "Big5";
        break;
    case 0x1000:
        text = "KS_C_5601-1987";
        break;
    default:
        text = "Multi Charsets";
        break;
    }
    copyField(name, room, text);
}

int DtctTxt(VYR_DTCTINFO* info, const char* path)
{
    const bool markup = std::strcmp(info->adFormatString, "HTML") == 0 ||
                        std::strcmp(info->adFormatString, "XML") == 0;
    int32_t code = dtctText(path, info->probeArea);
    if (code == -1)
        return -1;
    if (code == 0) {
        if (!markup) {
            info->adFormatString[0] = info->adSubFormat[0] = info->adCountry[0] = '\0';
        }
        return VYR_DTCT_TEXT;
    }
    char sub[sizeof info->adSubFormat];
    getadSubFormat(&code, sub, sizeof sub);
    // UTF-16 without a byte-order mark is text in either byte order: the
    // probe answers so only where the NUL bytes fall as in text, which is
    // no more likely in binary data for one order than for the other.
    if (std::strcmp(sub, "UNKNOWN") == 0)
        return -1;
    if (!markup) {
        copyField(info->adFormatString, sizeof info->adFormatString, "TEXT");
        info->adCountry[0] = '\0';
    }
    copyField(info->adSubFormat, sizeof info->adSubFormat, sub);
    return VYR_DTCT_TEXT;
}

int is_formatBMP(KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    return ctx->bufLen >= 6 && h[0] == 'B' && h[1] == 'M' && int64_t(le32(h + 2)) == ctx->fileSize;
}

int is_formatRIFF(KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    return ctx->bufLen >= 8 && bytesAre(h, "RIFF", 4) && int64_t(le32(h + 4)) + 8 == ctx->fileSize;
}

int is_formatGIF(VYR_DTCTINFO* info, KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    if (ctx->bufLen < 14 || !(bytesAre(h, "GIF87a", 6) || bytesAre(h, "GIF89a", 6)))
        return 0;
    int64_t at = 13;
    if (h[10] & 0x80)
        at += 3 * (int64_t(1) << ((h[10] & 7) + 1));
    if (at >= ctx->bufLen || (h[at] != ',' && h[at] != '!'))
        return 0;
    const VYR_DTCTFILE* f = info ? info->file : nullptr;
    if (!f)
        return 0;
    if (f->kind == 1)
        return 1;
    FILE* in = openRegularFile(f->path);
    if (!in)
        return 0;
    unsigned char last = 0;
    bool trailer = VYR_FileSeek(in, -1, 2) == 0 && VYR_FileGetByte(in, &last) && last == ';';
    VYR_FileClose(in);
    return trailer ? 1 : 0;
}

namespace {

// A file that begins with the signature of a binary container (a compound
// file, an archive, a PDF, an image, an executable) holds binary data
// whatever the bytes behind the signature look like: one whose kind
// detection does not know is still no text. Signatures of two or three
// letters that a text may begin with are left to the checks of their
// formats (a bitmap's size field, an executable's header).
bool hasBinarySignature(const KvFileDetect* ctx)
{
    struct Signature {
        const char* bytes;
        int length;
    };
    static const Signature kSignatures[] = {
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8}, // compound file
        {"PK\x03\x04", 4},                       // ZIP member, empty or spanned archive
        {"PK\x05\x06", 4},
        {"PK\x07\x08", 4},
        {"%PDF-", 5},
        {"\x89PNG\r\n\x1A\n", 8},
        {"\xFF\xD8\xFF", 3}, // JPEG
        {"GIF87a", 6},
        {"GIF89a", 6},
        {"II*\0", 4}, // TIFF and BigTIFF, either byte order
        {"MM\0*", 4},
        {"II+\0", 4},
        {"MM\0+", 4},
        {"8BPS\0\x01", 6}, // Photoshop
        {"\x7F"
         "ELF",
         4},                     // ELF executable or library
        {"\xCA\xFE\xBA\xBE", 4}, // Java class, universal Mach-O
        {"\xFE\xED\xFA\xCE", 4}, // Mach-O, both widths and byte orders
        {"\xFE\xED\xFA\xCF", 4},
        {"\xCE\xFA\xED\xFE", 4},
        {"\xCF\xFA\xED\xFE", 4},
        {"\0asm", 4}, // WebAssembly
        {"7z\xBC\xAF\x27\x1C", 6},
        {"Rar!\x1A\x07", 6},
        {"\x1F\x8B\x08", 3}, // gzip
        {"\xFD"
         "7zXZ\0",
         6},
        {"\x28\xB5\x2F\xFD", 4}, // Zstandard
        {"MSCF\0\0\0\0", 8},     // cabinet
        {"SQLite format 3\0", 16},
        {"OggS\0", 5},
    };
    const unsigned char* h = ctx->head;
    const int64_t n = ctx->bufLen;
    for (const Signature& s : kSignatures)
        if (n >= s.length && bytesAre(h, s.bytes, s.length))
            return true;
    // bzip2: "BZh", the block size, and the block's magic number.
    if (n >= 10 && bytesAre(h, "BZh", 3) && h[3] >= '1' && h[3] <= '9' &&
        bytesAre(h + 4, "1AY&SY", 6))
        return true;
    // An executable: "MZ" and, where its header says, the signature of the
    // new header (PE, NE, LE or LX).
    if (n >= 0x40 && bytesAre(h, "MZ", 2)) {
        const int64_t at = le32(h + 0x3C);
        if (at >= 0x40 && at + 4 <= n &&
            (bytesAre(h + at, "PE\0\0", 4) || bytesAre(h + at, "NE", 2) ||
             bytesAre(h + at, "LE", 2) || bytesAre(h + at, "LX", 2)))
            return true;
    }
    return false;
}

} // namespace

int re_check_text(VYR_DTCTINFO* info, KvFileDetect* ctx, int result)
{
    if (hasBinarySignature(ctx) || is_formatBMP(ctx) || is_formatRIFF(ctx) ||
        is_formatGIF(info, ctx))
        return -1;
    return result;
}
