// The context, the byte-order readers of the element form, and every byte
// the filter writes: conversion from UTF-16 or the document's code page
// into the caller's set, line ends, and the size-limited writer.
#include "mail_conv.h"
#include "vyr_oscomm.h"
#include "xdw_internal.h"

#include <cstring>

namespace vyrxdw {

Context::Context()
{
    std::memset(&ownFen, 0, sizeof ownFen);
}

// Here a non-zero orderB means the last byte is the highest: 12 34 gives 0x3412, and 0x1234
// otherwise. The result holds 32 bits, so k must not exceed 4.
uint32_t lengthField(const uint8_t* p, int k, int orderB)
{
    uint32_t v = 0;
    if (orderB) {
        for (int i = k - 1; i >= 0; --i)
            v = (v << 8) | p[i];
    } else {
        for (int i = 0; i < k; ++i)
            v = (v << 8) | p[i];
    }
    return v;
}

// Table fields run opposite to element lengths, hence the flipped flag. The bytes 00 00 01 00 give
// 256 when orderB is set and 65536 when it is not.
uint32_t tableField(const uint8_t* p, int orderB)
{
    return lengthField(p, 4, orderB ? 0 : 1);
}

// Reads the length field at pos. With orderB 0, the bytes 82 01 2C give a header of 3 and a value
// of 300. True only says that the field itself is complete; callers must still compare the value
// with the bytes that remain. On false, hdr and value are left unset.
bool lengthAt(const uint8_t* buf, size_t n, size_t pos, int orderB, size_t* hdr, uint64_t* value,
              bool* open)
{
    if (open)
        *open = false;
    if (pos >= n)
        return false;
    const uint8_t l = buf[pos];
    if (l < 0x80) {
        *hdr = 1;
        *value = l;
        return true;
    }
    // An open length is reported as value 0, so a caller that passes no open pointer cannot tell
    // it from an empty element.
    if (l == 0x80) {
        *hdr = 1;
        *value = 0;
        if (open)
            *open = true;
        return true;
    }
    // More than four length bytes would not fit the 32-bit reader.
    if (l > 0x84)
        return false;
    const int k = l - 0x80;
    if (n - pos - 1 < static_cast<size_t>(k))
        return false;
    *hdr = 1 + static_cast<size_t>(k);
    *value = lengthField(buf + pos + 1, k, orderB);
    return true;
}

// Reads a tag, one length byte and an integer of one to four bytes. On failure value and next stay
// untouched, so a caller can preset a default.
bool subInteger(const uint8_t* buf, size_t n, size_t pos, uint8_t tag, int orderB, uint32_t* value,
                size_t* next)
{
    if (pos + 2 > n || buf[pos] != tag)
        return false;
    const int k = buf[pos + 1];
    if (k < 1 || k > 4 || n - pos - 2 < static_cast<size_t>(k))
        return false;
    *value = lengthField(buf + pos + 2, k, orderB);
    *next = pos + 2 + static_cast<size_t>(k);
    return true;
}

// Appends the expanded data to out and charges it to a budget shared by all parts expanded with
// this context. That bounds the total, not just a single part. Returns 0 on success.
int expandPart(Context& c, const uint8_t* packed, size_t packedSize, std::string& out,
               uint64_t expanded)
{
    if (expanded > c.expandBudget)
        return 1;
    const size_t before = out.size();
    const int r = decode_lzhuf(packed, packedSize, out, expanded);
    const uint64_t made = out.size() - before;
    // Checked again because the decoder's real output, not the announced size, is what counts.
    // Going over empties the budget, so later parts that announce any size are refused up front.
    if (made > c.expandBudget) {
        c.expandBudget = 0;
        return 1;
    }
    c.expandBudget -= made;
    return r;
}

uint32_t partEntry(const Context& c, uint64_t i)
{
    return i < c.partOffsets.size() ? c.partOffsets[static_cast<size_t>(i)] : 0;
}

// Page and object numbers count from 1, and anything out of range gives null. The pointer leads
// into a vector, so adding objects to that page may invalidate it.
XdwObject* currentObjectOf(Context& c)
{
    if (c.currentPage < 1 || static_cast<size_t>(c.currentPage) > c.pages.size() ||
        c.currentObject < 1)
        return nullptr;
    PageInfo& p = c.pages[static_cast<size_t>(c.currentPage - 1)];
    if (!p.allocated || static_cast<size_t>(c.currentObject) > p.objects.size())
        return nullptr;
    return &p.objects[static_cast<size_t>(c.currentObject - 1)];
}

void TransOption(Context& c, const TEXTINFO_V5* ti)
{
    const uint32_t o = ti->Option, o1 = ti->Option1;
    c.extractObjects = (o & 0x1000) || (o1 & 0x2);
    c.refuseObjects = (o & 0x2000) || (o1 & 0x4);
    c.continueParentCount = (o & 0x4000) || (o1 & 0x8);
    c.continueAfterChildFailure = (o & 0x8000) || (o1 & 0x10);
    // Refusing wins over extracting, and without extraction the two child options have no meaning.
    // This must follow the four assignments above.
    if (c.refuseObjects)
        c.extractObjects = 0;
    if (!c.extractObjects) {
        c.continueParentCount = 0;
        c.continueAfterChildFailure = 0;
    }
    c.limitOutput = (o & QF_OPT_LIMIT) != 0;
    c.lineEndKind = GetSeparator(o);
    c.sizeLimit = ti->Size < 0 ? 0 : static_cast<uint64_t>(ti->Size);
}

void IsDstGroup(Context& c, bool v7)
{
    c.textIsUtf16 = v7 ? 1 : 0;
}

const char* GetAEncodeName(const Context& c)
{
    char lang[257];
    std::memcpy(lang, c.textInfo->DefLangName, 256);
    // The field may fill all 256 bytes without a terminator, so one is added before comparing.
    lang[256] = '\0';
    if (!std::strcmp(lang, "jp") || !std::strcmp(lang, "Japanese"))
        return "WINDOWS31J";
    if (!std::strcmp(lang, "cn") || !std::strcmp(lang, "Simplified Chinese"))
        return "ChineseGBK";
    if (!std::strcmp(lang, "tw") || !std::strcmp(lang, "Traditional Chinese"))
        return "ChineseBIG5";
    if (!std::strcmp(lang, "Korean") || !std::strcmp(lang, "ko"))
        return "KoreanKSC";
    if (!std::strcmp(lang, "English") || !std::strcmp(lang, "en"))
        return "ISO-8859-1";
    return "WINDOWS31J";
}

namespace {

qfmail::ConvSpec specFor(const Context& c, const char* srcSet, CCONV_SRCOPTION src, int lineConv)
{
    qfmail::ConvSpec s;
    char group[257];
    std::memcpy(group, c.textInfo->GroupName, 256);
    group[256] = '\0';
    s.dstSet = group;
    s.dstBigEndian = c.textInfo->bBigEndian;
    s.one = 1;
    s.lineConv = lineConv;
    s.lineEnd = c.lineEndKind;
    s.srcSet = srcSet;
    s.srcOpt = src;
    return s;
}

} // namespace

// Strips control codes and then converts into dst, returning the number of bytes made. The
// converter is told whether this is the first output.
size_t TransUCSChar(Context& c, const void* src, size_t length, int isUtf16, std::string& dst)
{
    dst.clear();
    const char* set = isUtf16 ? "UTF-16" : GetAEncodeName(c);
    const CCONV_SRCOPTION opt = {isUtf16 ? 0 : 1, 0, 1};
    const qfmail::ConvSpec spec = specFor(c, set, opt, 0);
    std::string clean(length + 16, '\0');
    const int kept = VYR_CopyStripControlCode(&clean[0], src, static_cast<int>(length),
                                              VYR_GetGroupCharWidth(set), opt.BigEndian);
    if (kept <= 0)
        return 0;
    const bool first = !c.outputStarted;
    // A failed conversion that still produced bytes is kept. outputStarted is set only once there
    // is a result, so after an empty one the next call still counts as first.
    if (!c.conv->convert(spec, clean.data(), static_cast<size_t>(kept), first, dst) && dst.empty())
        return 0;
    c.outputStarted = 1;
    return dst.size();
}

// Opens the output file on first need, so a document without output does not create one. "wb"
// truncates, but an open file is never opened again. Stream mode has nothing to open and succeeds.
bool openOutput(Context& c)
{
    if (!c.fileMode || c.outFile)
        return c.streamMode || c.outFile;
    c.outFile = VYR_FileOpen(c.outPath.c_str(), "wb");
    if (c.outFile)
        c.outputCreated = true;
    return c.outFile != nullptr;
}

size_t WriteStrToFile(Context& c, const void* src, size_t length, int isUtf16)
{
    // The upper bound keeps the length within int, which the stripping call takes.
    if (length == 0 || length > 0x7FFFFFF0)
        return 0;
    std::string converted;
    const size_t n = TransUCSChar(c, src, length, isUtf16, converted);
    if (n == 0)
        return 0;
    if (!openOutput(c))
        return 0;
    myfwrite(c, converted.data(), n);
    c.textWritten = 1;
    // This is the converted size; the limit in myfwrite may have let fewer bytes through.
    return n;
}

void WriteCRLFToFile(Context& c)
{
    if (!openOutput(c))
        return;
    if (c.textInfo->Option & (0x4000000 | 0x8000000)) {
        const char zero = 0;
        myfwrite(c, &zero, 1);
    }
    c.textWritten = 1;
    // A single carriage return goes through the converter with line conversion on, which turns it
    // into the caller's line end in the target set.
    const qfmail::ConvSpec spec = specFor(c, "ISO-8859-1", {1, 0, 1}, 1);
    std::string out;
    const char cr = '\r';
    const bool first = !c.outputStarted;
    if (!c.conv->convert(spec, &cr, 1, first, out) || out.empty())
        return;
    c.outputStarted = 1;
    myfwrite(c, out.data(), out.size());
}

namespace {

// Errors are not returned but remembered in writeFailed, so one failed write stays visible after
// later ones succeed.
void put(Context& c, const void* data, size_t bytes)
{
    if (bytes == 0)
        return;
    if (c.streamMode) {
        if (VYR_WriteStream(c.outStream, static_cast<uint32_t>(bytes),
                            static_cast<const char*>(data)) != 0)
            c.writeFailed = 1;
    } else if (c.outFile) {
        if (VYR_FileWrite(data, 1, bytes, c.outFile) != static_cast<int>(bytes))
            c.writeFailed = 1;
    }
}

} // namespace

// Every byte this filter writes itself passes here. Without a limit nothing is counted. With one,
// a piece that fits is written whole: 10 bytes at 90 of 100 still succeed, and the next write
// reports the limit.
int myfwrite(Context& c, const void* data, size_t bytes)
{
    if (!c.limitOutput) {
        put(c, data, bytes);
        return 0;
    }
    if (c.limitReached)
        return QF_ERR_LIMIT;
    if (c.outBytes < c.sizeLimit && bytes <= c.sizeLimit - c.outBytes) {
        put(c, data, bytes);
        c.outBytes += bytes;
        if (c.continueParentCount)
            c.fen->OutBytes = static_cast<int64_t>(c.outBytes);
        return 0;
    }
    if (c.outBytes < c.sizeLimit) {
        const uint64_t room = c.sizeLimit - c.outBytes;
        // With 90 of 100 bytes used and 20 to write, CutStr is given room for 10 and its result
        // decides how many are kept, possibly none.
        const int keep =
            CutStr(data, static_cast<int>(bytes),
                   static_cast<int>(room > 0x7FFFFFFF ? 0x7FFFFFFF : room), c.textInfo);
        if (keep > 0) {
            put(c, data, static_cast<size_t>(keep));
            c.outBytes += static_cast<uint64_t>(keep);
        }
        if (c.continueParentCount)
            c.fen->OutBytes = static_cast<int64_t>(c.outBytes);
    }
    // Set even if the cut left some room, so that no later, shorter piece can slip in behind the
    // missing text.
    c.limitReached = 1;
    return QF_ERR_LIMIT;
}

} // namespace vyrxdw
