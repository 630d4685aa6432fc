// Conversion of PDF text strings that do not come from a content stream
// (document information, outline titles, names) to the caller's character
// set: the string is prepared by its form (UTF-16 with a byte-order mark, a
// date, or PDFDocEncoding), PDFDocEncoded bytes go through the engine's
// single-byte code set to UCS-2, and the outside converter writes the
// output group. Each call starts its own converter and ends it.
#include "PdfFont.h"
#include "PdfText.h"
#include "pf_internal.h"

#include <algorithm>
#include <string>
#include <vector>

namespace DER_OVOZOZUZU {

// PDFDocEncoding to the engine's code set, and the code set to Unicode (a
// value above 0xFFFF holds two UTF-16 units, the first in its high half).
const unsigned char PDFDOC_ENCODING[256] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8F, 0x01, 0x88, 0x9C, 0x02, 0x95, 0x90, 0x98,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x00,
    0x7F, 0x86, 0x87, 0x85, 0x97, 0x96, 0x83, 0x80, 0x8B, 0x9B, 0x8A, 0x89, 0x84, 0x93, 0x94, 0x91,
    0x92, 0x82, 0x99, 0x81, 0x8E, 0x9D, 0x8C, 0x8A, 0x9F, 0x05, 0x03, 0x9E, 0x8D, 0x9A, 0x06, 0x00,
    0x00, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0x00, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

const uint32_t GLYPH_TABLE[256] = {
    0x000000, 0x0002C7, 0x0002DD, 0x000131, 0x00002D, 0x00017D, 0x00017E, 0x000000, 0x000000,
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x66006C, 0x4F0045,
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000020, 0x000021, 0x000022, 0x000023,
    0x000024, 0x000025, 0x000026, 0x000027, 0x000028, 0x000029, 0x00002A, 0x00002B, 0x00002C,
    0x00002D, 0x00002E, 0x00002F, 0x000030, 0x000031, 0x000032, 0x000033, 0x000034, 0x000035,
    0x000036, 0x000037, 0x000038, 0x000039, 0x00003A, 0x00003B, 0x00003C, 0x00003D, 0x00003E,
    0x00003F, 0x000040, 0x000041, 0x000042, 0x000043, 0x000044, 0x000045, 0x000046, 0x000047,
    0x000048, 0x000049, 0x00004A, 0x00004B, 0x00004C, 0x00004D, 0x00004E, 0x00004F, 0x000050,
    0x000051, 0x000052, 0x000053, 0x000054, 0x000055, 0x000056, 0x000057, 0x000058, 0x000059,
    0x00005A, 0x00005B, 0x00005C, 0x00005D, 0x00005E, 0x00005F, 0x000060, 0x000061, 0x000062,
    0x000063, 0x000064, 0x000065, 0x000066, 0x000067, 0x000068, 0x000069, 0x00006A, 0x00006B,
    0x00006C, 0x00006D, 0x00006E, 0x00006F, 0x000070, 0x000071, 0x000072, 0x000073, 0x000074,
    0x000075, 0x000076, 0x000077, 0x000078, 0x000079, 0x00007A, 0x00007B, 0x00007C, 0x00007D,
    0x00007E, 0x002022, 0x002044, 0x660069, 0x00201A, 0x000192, 0x00201E, 0x002026, 0x002020,
    0x002021, 0x00005E, 0x002030, 0x002212, 0x002039, 0x000152, 0x000153, 0x66006C, 0x0002D8,
    0x0000B0, 0x002018, 0x000027, 0x00201C, 0x00201D, 0x0002DB, 0x00002D, 0x002014, 0x00007E,
    0x002122, 0x000161, 0x00203A, 0x0002D9, 0x000141, 0x000142, 0x000178, 0x0000A0, 0x0000A1,
    0x0000A2, 0x0000A3, 0x0000A4, 0x0000A5, 0x0000A6, 0x0000A7, 0x0000A8, 0x0000A9, 0x0000AA,
    0x0000AB, 0x0000AC, 0x0000AD, 0x0000AE, 0x0000AF, 0x0000B0, 0x0000B1, 0x0000B2, 0x0000B3,
    0x0000B4, 0x0000B5, 0x0000B6, 0x0000B7, 0x0000B8, 0x0000B9, 0x0000BA, 0x0000BB, 0x0000BC,
    0x0000BD, 0x0000BE, 0x0000BF, 0x0000C0, 0x0000C1, 0x0000C2, 0x0000C3, 0x0000C4, 0x0000C5,
    0x0000C6, 0x0000C7, 0x0000C8, 0x0000C9, 0x0000CA, 0x0000CB, 0x0000CC, 0x0000CD, 0x0000CE,
    0x0000CF, 0x0000D0, 0x0000D1, 0x0000D2, 0x0000D3, 0x0000D4, 0x0000D5, 0x0000D6, 0x0000D7,
    0x0000D8, 0x0000D9, 0x0000DA, 0x0000DB, 0x0000DC, 0x0000DD, 0x0000DE, 0x0000DF, 0x0000E0,
    0x0000E1, 0x0000E2, 0x0000E3, 0x0000E4, 0x0000E5, 0x0000E6, 0x0000E7, 0x0000E8, 0x0000E9,
    0x0000EA, 0x0000EB, 0x0000EC, 0x0000ED, 0x0000EE, 0x0000EF, 0x0000F0, 0x0000F1, 0x0000F2,
    0x0000F3, 0x0000F4, 0x0000F5, 0x0000F6, 0x0000F7, 0x0000F8, 0x0000F9, 0x0000FA, 0x0000FB,
    0x0000FC, 0x0000FD, 0x0000FE, 0x0000FF,
};

const uint32_t GLYPH_TABLE_EN[256] = {
    0x000000, 0x0002C7, 0x0002DD, 0x000131, 0x00002D, 0x00017D, 0x00017E, 0x000000, 0x000000,
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x66006C, 0x000000,
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000,
    0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0x000020, 0x000021, 0x000022, 0x000023,
    0x000024, 0x000025, 0x000026, 0x000027, 0x000028, 0x000029, 0x00002A, 0x00002B, 0x00002C,
    0x00002D, 0x00002E, 0x00002F, 0x000030, 0x000031, 0x000032, 0x000033, 0x000034, 0x000035,
    0x000036, 0x000037, 0x000038, 0x000039, 0x00003A, 0x00003B, 0x00003C, 0x00003D, 0x00003E,
    0x00003F, 0x000040, 0x000041, 0x000042, 0x000043, 0x000044, 0x000045, 0x000046, 0x000047,
    0x000048, 0x000049, 0x00004A, 0x00004B, 0x00004C, 0x00004D, 0x00004E, 0x00004F, 0x000050,
    0x000051, 0x000052, 0x000053, 0x000054, 0x000055, 0x000056, 0x000057, 0x000058, 0x000059,
    0x00005A, 0x00005B, 0x00005C, 0x00005D, 0x00005E, 0x00005F, 0x000060, 0x000061, 0x000062,
    0x000063, 0x000064, 0x000065, 0x000066, 0x000067, 0x000068, 0x000069, 0x00006A, 0x00006B,
    0x00006C, 0x00006D, 0x00006E, 0x00006F, 0x000070, 0x000071, 0x000072, 0x000073, 0x000074,
    0x000075, 0x000076, 0x000077, 0x000078, 0x000079, 0x00007A, 0x00007B, 0x00007C, 0x00007D,
    0x00007E, 0x002022, 0x0020AC, 0x660069, 0x00201A, 0x000192, 0x00201E, 0x002026, 0x002020,
    0x002021, 0x0002C6, 0x002030, 0x002212, 0x002039, 0x000152, 0x000153, 0x00017D, 0x0002D8,
    0x0002DA, 0x002018, 0x000027, 0x00201C, 0x00201D, 0x002022, 0x002013, 0x002014, 0x0002DC,
    0x002122, 0x000161, 0x00203A, 0x0002D9, 0x000141, 0x000142, 0x000178, 0x0000A0, 0x0000A1,
    0x0000A2, 0x0000A3, 0x0000A4, 0x0000A5, 0x0000A6, 0x0000A7, 0x0000A8, 0x0000A9, 0x0000AA,
    0x0000AB, 0x0000AC, 0x0000AD, 0x0000AE, 0x0000AF, 0x0000B0, 0x0000B1, 0x0000B2, 0x0000B3,
    0x0000B4, 0x0000B5, 0x0000B6, 0x0000B7, 0x0000B8, 0x0000B9, 0x0000BA, 0x0000BB, 0x0000BC,
    0x0000BD, 0x0000BE, 0x0000BF, 0x0000C0, 0x0000C1, 0x0000C2, 0x0000C3, 0x0000C4, 0x0000C5,
    0x0000C6, 0x0000C7, 0x0000C8, 0x0000C9, 0x0000CA, 0x0000CB, 0x0000CC, 0x0000CD, 0x0000CE,
    0x0000CF, 0x0000D0, 0x0000D1, 0x0000D2, 0x0000D3, 0x0000D4, 0x0000D5, 0x0000D6, 0x0000D7,
    0x0000D8, 0x0000D9, 0x0000DA, 0x0000DB, 0x0000DC, 0x0000DD, 0x0000DE, 0x0000DF, 0x0000E0,
    0x0000E1, 0x0000E2, 0x0000E3, 0x0000E4, 0x0000E5, 0x0000E6, 0x0000E7, 0x0000E8, 0x0000E9,
    0x0000EA, 0x0000EB, 0x0000EC, 0x0000ED, 0x0000EE, 0x0000EF, 0x0000F0, 0x0000F1, 0x0000F2,
    0x0000F3, 0x0000F4, 0x0000F5, 0x0000F6, 0x0000F7, 0x0000F8, 0x0000F9, 0x0000FA, 0x0000FB,
    0x0000FC, 0x0000FD, 0x0000FE, 0x0000FF,
};

namespace {

// PDFDocEncoding where it is not Latin-1. The code-set tables above fold
// some of these (the S with caron and the euro have no code there, and
// the document-information road writes several letters as their base
// letter), which is right for that road's output but not for text that
// stands for glyphs.
uint16_t docEncodingUnit(unsigned char b)
{
    static const uint16_t k18[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    static const uint16_t k80[33] = {
        0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
        0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
        0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};
    if (b >= 0x18 && b <= 0x1F)
        return k18[b - 0x18];
    if (b >= 0x80 && b <= 0xA0)
        return k80[b - 0x80];
    return b;
}

void putUnit(BinaryBuffer& out, uint32_t u)
{
    out.Add(static_cast<char>(u >> 8));
    out.Add(static_cast<char>(u & 0xFF));
}

} // namespace

void TextStringToUtf16(const unsigned char* b, size_t n, BinaryBuffer& out)
{
    out = BinaryBuffer();
    if (!b)
        return;
    if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
        const bool big = b[0] == 0xFE;
        bool escape = false;
        for (size_t i = 2; i + 1 < n; i += 2) {
            const uint32_t u =
                big ? (uint32_t(b[i]) << 8 | b[i + 1]) : (uint32_t(b[i + 1]) << 8 | b[i]);
            if (u == 0x1B) {
                escape = !escape;
                continue;
            }
            if (!escape)
                putUnit(out, u);
        }
        return;
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        for (size_t i = 3; i < n;) {
            uint32_t c = b[i];
            const int more = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
            if (more < 0 || (more > 0 && i + size_t(more) >= n)) {
                putUnit(out, 0xFFFD);
                ++i;
                continue;
            }
            c = more == 0 ? c : more == 1 ? c & 0x1F : more == 2 ? c & 0x0F : c & 0x07;
            for (int k = 1; k <= more; ++k)
                c = c << 6 | (b[i + size_t(k)] & 0x3F);
            i += size_t(more) + 1;
            if (c >= 0x10000 && c <= 0x10FFFF) {
                putUnit(out, 0xD800 + ((c - 0x10000) >> 10));
                putUnit(out, 0xDC00 + (c & 0x3FF));
            } else {
                putUnit(out, c > 0xFFFF ? 0xFFFD : c);
            }
        }
        return;
    }
    for (size_t i = 0; i < n; ++i)
        putUnit(out, docEncodingUnit(b[i]));
}

int ConvStringOtherA(TxtTD* item, const FontTD& font)
{
    const int n = std::max(item->codes.length, 0);
    std::vector<unsigned char> in(item->codes.data, item->codes.data + n);
    if (MemInit(&item->codes, int64_t(n) * 2 + 2))
        return PF_ERR_MEMORY;
    int through = 0;
    for (unsigned char b : in) {
        uint16_t u;
        switch (b) {
        case 0x84:
            u = 0x2D;
            break;
        case 0x8A:
        case 0x92:
        case 0x95:
            u = 0x2E;
            break;
        case 0xAA:
        case 0xE2:
            u = 0x61;
            break;
        case 0xDF:
            u = 0x73;
            break;
        case 0xFE:
            u = 0x74;
            break;
        default:
            u = font.glyphTable ? static_cast<uint16_t>(font.glyphTable[font.codeTable[b]]) : 0;
            through = 1;
            break;
        }
        const unsigned char pair[2] = {static_cast<unsigned char>(u >> 8),
                                       static_cast<unsigned char>(u & 0xFF)};
        if (MemWriteData(&item->codes, pair, 2))
            return PF_ERR_MEMORY;
    }
    return through;
}

int convertBytes(WorkInfoTD* work, const char* outputGroup, const char* sourceName,
                 int sourceBigEndian, int srcExt, const unsigned char* in, int inLength,
                 BinaryBuffer& out, int dstSecondWord)
{
    const PDF_TEXTINFO& ti = work->textInfo;
    CCONV_DSTOPTION dst = {};
    dst.BigEndian = ti.bBigEndian;
    dst.WriteBom = dstSecondWord;
    dst.One = 1;
    VYR_SetFilterSubstitutes(&dst);
    dst.LineConv = 1;
    dst.LineEnd = 1;
    std::strncpy(dst.LangName, ti.DefLangName, sizeof dst.LangName - 1);
    CCONV_SRCOPTION src = {};
    src.BigEndian = sourceBigEndian;
    src.Ext = srcExt;
    src.One = 1;
    out.Empty();
    CCONV_ENCODE req;
    std::memset(&req, 0, sizeof req);
    if (cconvInitConvert(&req, &dst, outputGroup) != 0) {
        out.Append(reinterpret_cast<const char*>(in), static_cast<uint64_t>(inLength));
        return PF_OK;
    }
    if (cconvChgCharset(&req, &src, sourceName) != 0) {
        out.Append(reinterpret_cast<const char*>(in), static_cast<uint64_t>(inLength));
        cconvTermConvert(&req);
        return PF_OK;
    }
    // Control characters leave text bound for a set that shifts before it
    // is converted, as on the content's road; from other sets' output.
    const bool shifts = OutputGroupShifts(work->textConv, dst, outputGroup);
    std::vector<unsigned char> stripped;
    if (shifts && inLength > 0) {
        stripped.assign(in, in + inLength);
        inLength = StripSourceControls(stripped.data(), inLength, sourceName, sourceBigEndian != 0);
        in = stripped.data();
    }
    std::vector<unsigned char> buffer(static_cast<size_t>(inLength) * 4 + 10);
    req.Src = in;
    req.SrcPos = 0;
    req.SrcLen = inLength;
    req.Dst = buffer.data();
    req.Produced = 0;
    req.Room = static_cast<int32_t>(buffer.size());
    cconvConvert(&req);
    int produced = std::max(0, std::min<int>(req.Produced, static_cast<int>(buffer.size())));
    if (!shifts)
        produced = VYR_CopyStripControlCode(buffer.data(), buffer.data(), produced,
                                            VYR_GetGroupCharWidth(outputGroup), dst.BigEndian);
    cconvTermConvert(&req);
    out.Append(reinterpret_cast<const char*>(buffer.data()),
               static_cast<uint64_t>(std::max(produced, 0)));
    return PF_OK;
}

namespace {

bool isDate(const unsigned char* in, int n)
{
    return n >= 2 && in[0] == 'D' && in[1] == ':';
}

// D:YYYYMMDDHHmmSS becomes YYYY/MM/DD HH:mm:SS.
void prepareDate(WorkInfoTD* work, const unsigned char* in, int n,
                 std::vector<unsigned char>& prepared)
{
    for (int i = 2; i < n && walkStep(work); ++i) {
        prepared.push_back(in[i]);
        const size_t l = prepared.size();
        if (l == 4 || l == 7)
            prepared.push_back('/');
        else if (l == 10)
            prepared.push_back(' ');
        else if (l == 13 || l == 16)
            prepared.push_back(':');
        if (prepared.size() >= 19)
            break;
    }
}

// Bytes as they are, or with the control bytes 08 09 0A 0C 0D written as
// the visible pairs \b \t \n \f \r.
void preparePlain(WorkInfoTD* work, const unsigned char* in, int n,
                  std::vector<unsigned char>& prepared, bool visibleControls)
{
    for (int i = 0; i < n && walkStep(work); ++i) {
        const unsigned char b = in[i];
        char letter = 0;
        if (visibleControls) {
            switch (b) {
            case 0x08:
                letter = 'b';
                break;
            case 0x09:
                letter = 't';
                break;
            case 0x0A:
                letter = 'n';
                break;
            case 0x0C:
                letter = 'f';
                break;
            case 0x0D:
                letter = 'r';
                break;
            default:
                break;
            }
        }
        if (letter) {
            prepared.push_back('\\');
            prepared.push_back(static_cast<unsigned char>(letter));
        } else {
            prepared.push_back(b);
        }
    }
}

// The bytes after a byte-order mark of a block: FF 72 becomes FF 2D, 20 1A
// becomes 20 2E, and a language escape (00 1B, two letters, 00 1B) goes.
void prepareBlockMark(WorkInfoTD* work, const unsigned char* in, int n,
                      std::vector<unsigned char>& prepared)
{
    for (int i = 2; i < n && walkStep(work); ++i) {
        const unsigned char b = in[i];
        if (b == 0xFF && i + 1 < n && in[i + 1] == 0x72) {
            prepared.push_back(0xFF);
            prepared.push_back(0x2D);
            ++i;
        } else if (b == 0x20 && i + 1 < n && in[i + 1] == 0x1A) {
            prepared.push_back(0x20);
            prepared.push_back(0x2E);
            ++i;
        } else if (b == 0x1B && prepared.size() % 2 == 1 && prepared.back() == 0x00) {
            prepared.pop_back();
            i += 4;
        } else {
            prepared.push_back(b);
        }
    }
}

} // namespace

int ConvertOtherCode(BinaryBuffer& text, void* doc, int& length, const char* outputGroup)
{
    if (length < 1)
        return PF_OK;
    auto* work = static_cast<WorkInfoTD*>(doc);
    PDF_TEXTINFO& ti = work->textInfo;
    const char* group = outputGroup && *outputGroup ? outputGroup : ti.GroupName;
    const int n = std::min<int>(length, static_cast<int>(text.length()));
    const auto* in = reinterpret_cast<const unsigned char*>(text.c_str());

    FontTD font;
    font.method = 3;
    std::memcpy(font.codeTable, PDFDOC_ENCODING, sizeof font.codeTable);
    font.glyphTable =
        std::strncmp(ti.DefLangName, "English", 7) == 0 ? GLYPH_TABLE_EN : GLYPH_TABLE;

    const char* source = ti.GroupName;
    int sourceBigEndian = 1;
    std::vector<unsigned char> prepared;
    prepared.reserve(static_cast<size_t>(n) + 16);
    walkStart(work);
    const bool fefF = n >= 2 && in[0] == 0xFE && in[1] == 0xFF;
    const bool ffFe = n >= 2 && in[0] == 0xFF && in[1] == 0xFE;
    if (fefF || ffFe) {
        font.method = 4;
        source = "UNIJIS-UCS2-H";
        sourceBigEndian = fefF ? 1 : 0;
        // 16-bit units after the mark; a language escape (00 1B, two
        // letters, 00 1B) is dropped. A lone last byte has no unit.
        for (int i = 2; i + 1 < n && walkStep(work); i += 2) {
            const unsigned char a = in[i], b = in[i + 1];
            if (a == 0x00 && b == 0x1B)
                continue;
            if (i == 4 && ((a == 'j' && b == 'a') || (a == 'J' && b == 'A') ||
                           (a == 'e' && b == 'n') || (a == 'U' && b == 'S')))
                continue;
            prepared.push_back(a);
            prepared.push_back(b);
        }
    } else if (isDate(in, n)) {
        prepareDate(work, in, n, prepared);
    } else {
        preparePlain(work, in, n, prepared, true);
    }

    TxtTD item;
    if (!prepared.empty() &&
        MemWriteData(&item.codes, prepared.data(), static_cast<int64_t>(prepared.size())))
        return PF_ERR_MEMORY;
    if (font.method == 3) {
        const int r = ConvStringOtherA(&item, font);
        if (r == PF_ERR_MEMORY) {
            MemClear(&item.codes);
            return r;
        }
        if (r)
            source = "ISO-10646-UCS-2";
    }
    int secondWord = 0;
    if (ti.Option1 & 0x40) {
        // The start-of-output flag is given once per document.
        secondWord = 1;
        ti.Option1 &= ~0x40u;
    }
    BinaryBuffer out;
    const int rc = convertBytes(work, group, source, sourceBigEndian, 0, item.codes.data,
                                std::max(item.codes.length, 0), out, secondWord);
    MemClear(&item.codes);
    if (rc)
        return rc;
    text = out;
    length = static_cast<int>(out.length());
    return PF_OK;
}

namespace {

// The engine code-set tables a converter's font reads PDFDocEncoded bytes
// with.
void docEncodingFont(const PDF_TEXTINFO& ti, FontTD& font)
{
    std::memcpy(font.codeTable, PDFDOC_ENCODING, sizeof font.codeTable);
    font.glyphTable =
        std::strncmp(ti.DefLangName, "English", 7) == 0 ? GLYPH_TABLE_EN : GLYPH_TABLE;
}

struct Prepared {
    std::vector<unsigned char> bytes;
    std::string source;
    int bigEndian = 1;
};

// The block converters' preparation: a big-endian mark (the only one they
// know) switches the font to the converter road.
void prepareBlock(WorkInfoTD* work, const unsigned char* in, int n, FontTD& font, Prepared& p)
{
    walkStart(work);
    if (n >= 2 && in[0] == 0xFE && in[1] == 0xFF) {
        font.method = 4;
        p.source = "UNIJIS-UCS2-H";
        prepareBlockMark(work, in, n, p.bytes);
    } else if (isDate(in, n)) {
        prepareDate(work, in, n, p.bytes);
    } else {
        preparePlain(work, in, n, p.bytes, false);
    }
}

// The prepared bytes in the caller's group; PDFDocEncoded text of a
// simple-encoding font goes through the code-set tables to UCS-2 first.
int convertPrepared(WorkInfoTD* work, FontTD& font, Prepared& p, int srcExt, bool symbols,
                    BinaryBuffer& out)
{
    TxtTD item;
    if (!p.bytes.empty() &&
        MemWriteData(&item.codes, p.bytes.data(), static_cast<int64_t>(p.bytes.size())))
        return PF_ERR_MEMORY;
    int r = 0;
    if (font.method == 3)
        r = ConvStringOtherA(&item, font);
    else if (font.method == 2 && symbols)
        r = ConvStringC(&item, work);
    if (r == PF_ERR_MEMORY) {
        MemClear(&item.codes);
        return r;
    }
    if (r)
        p.source = "ISO-10646-UCS-2";
    const int rc = convertBytes(work, work->textInfo.GroupName, p.source.c_str(), p.bigEndian,
                                srcExt, item.codes.data, std::max(item.codes.length, 0), out, 0);
    MemClear(&item.codes);
    return rc;
}

int replaceBlock(CMemBlockTD* block, const BinaryBuffer& out, int64_t room)
{
    if (int rc = MemInit(block, std::max<int64_t>(room, int64_t(out.length()) + 1)))
        return rc;
    if (out.length() > 0) {
        if (int rc = MemWriteData(block, out.c_str(), static_cast<int64_t>(out.length())))
            return rc;
    }
    if (block->data)
        block->data[block->length] = 0;
    return PF_OK;
}

} // namespace

int ConvertAcroOtherCode(void* doc, char* text, int* length, FontTD* font)
{
    auto* work = static_cast<WorkInfoTD*>(doc);
    if (!text || !length || *length < 1 || !font)
        return PF_OK;
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const int n = *length;
    docEncodingFont(work->textInfo, *font);
    Prepared p;
    p.source = font->encoding.name.c_str();
    walkStart(work);
    const bool be = n >= 2 && in[0] == 0xFE && in[1] == 0xFF;
    const bool le = n >= 2 && in[0] == 0xFF && in[1] == 0xFE;
    if (be || le) {
        font->method = 4;
        p.source = "UNIJIS-UCS2-H";
        p.bigEndian = be ? 1 : 0;
        for (int i = 2; i < n && walkStep(work); ++i)
            p.bytes.push_back(in[i]);
    } else if (isDate(in, n)) {
        prepareDate(work, in, n, p.bytes);
    } else {
        preparePlain(work, in, n, p.bytes, true);
    }
    BinaryBuffer out;
    if (int rc = convertPrepared(work, *font, p, 0, true, out))
        return rc;
    const int delivered = static_cast<int>(std::min<uint64_t>(out.length(), 127));
    std::memcpy(text, out.c_str(), size_t(delivered));
    *length = delivered;
    return PF_OK;
}

int ConvertAcroOtherBlockCode(void* doc, CMemBlockTD* block, FontTD* font)
{
    auto* work = static_cast<WorkInfoTD*>(doc);
    if (!block || !font)
        return PF_OK;
    const int n = block->data ? std::max(block->length, 0) : 0;
    std::vector<unsigned char> in(block->data, block->data + n);
    docEncodingFont(work->textInfo, *font);
    Prepared p;
    p.source = work->textInfo.GroupName;
    prepareBlock(work, in.data(), n, *font, p);
    BinaryBuffer out;
    if (int rc = convertPrepared(work, *font, p, 1, false, out))
        return rc;
    return replaceBlock(block, out, 0);
}

int ConvertBlockOtherCode(void* doc, CMemBlockTD* block)
{
    auto* work = static_cast<WorkInfoTD*>(doc);
    if (!block || block->length <= 0 || !block->data)
        return PF_OK;
    const int n = block->length;
    std::vector<unsigned char> in(block->data, block->data + n);
    FontTD font;
    font.method = 3;
    docEncodingFont(work->textInfo, font);
    // Line ends of annotation contents stay line ends.
    uint32_t glyphs[256];
    std::memcpy(glyphs, font.glyphTable, sizeof glyphs);
    font.codeTable[10] = 10;
    font.codeTable[13] = 13;
    glyphs[10] = 0x0A;
    glyphs[13] = 0x0D;
    font.glyphTable = glyphs;
    Prepared p;
    p.source = work->textInfo.GroupName;
    prepareBlock(work, in.data(), n, font, p);
    BinaryBuffer out;
    if (int rc = convertPrepared(work, font, p, 1, false, out))
        return rc;
    return replaceBlock(block, out, 256);
}

int Exper_sjis2ucsstr(WorkInfoTD* work, unsigned char* out, int outSize, const unsigned char* in,
                      int& length)
{
    if (!out || outSize <= 0 || !in || length < 0) {
        length = 0;
        return 0;
    }
    CCONV_DSTOPTION dst = {};
    dst.BigEndian = work->textInfo.bBigEndian;
    dst.One = 1;
    dst.Subst1 = dst.Subst2 = 0x20;
    dst.LineConv = 1;
    dst.LineEnd = 1;
    CCONV_SRCOPTION src = {};
    src.One = 1;
    CCONV_ENCODE req;
    std::memset(&req, 0, sizeof req);
    if (cconvInitConvert(&req, &dst, "UTF-16") != 0) {
        length = 0;
        return 0;
    }
    int ok = 0;
    int n = 0;
    if (cconvChgCharset(&req, &src, "WINDOWS31J") == 0) {
        const int64_t want = int64_t(length) * 4 + 1;
        const int room = static_cast<int>(std::min<int64_t>(want, outSize));
        req.Src = in;
        req.SrcPos = 0;
        // The text and its terminating NUL.
        req.SrcLen = length + 1;
        req.Dst = out;
        req.Produced = 0;
        req.Room = room;
        ok = cconvConvert(&req) == 0 ? 1 : 0;
        n = std::clamp<int>(req.Produced, 0, room);
        n = VYR_CopyStripControlCode(out, out, n, VYR_GetGroupCharWidth("UTF-16"), dst.BigEndian);
        n = std::clamp(n, 0, room);
    }
    cconvTermConvert(&req);
    length = n;
    return ok;
}

void GetUnicodeStr(WorkInfoTD* work, unsigned short* out, int outUnits, const char* in, char*)
{
    if (!in || !out || outUnits <= 0)
        return;
    int length = static_cast<int>(std::strlen(in));
    Exper_sjis2ucsstr(work, reinterpret_cast<unsigned char*>(out), outUnits * 2,
                      reinterpret_cast<const unsigned char*>(in), length);
}

} // namespace DER_OVOZOZUZU
