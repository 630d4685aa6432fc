// Records of the PowerPoint 97-2003 document stream: headers, bodies, the
// few atoms whose fields the walk needs, the WordArt text of a shape's
// property table; and the option word and code translation every part of
// the filter shares.
#include "ppt_internal.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace vyrppt {

void TransOption(Options* o, uint32_t option)
{
    QF_OPTIONS q;
    qf_DecodeOptions(option, &q);
    o->tags = (option & 0x2) ? 1 : 0;
    o->embedded = q.ExtractObjects;
    o->refuseEmbedded = q.RefuseObjects;
    o->shareOutput = q.ContinueParent;
    o->continueAfterChild = q.GoOnAfterChildError;
    o->limitOutput = q.LimitOn;
    o->pageMarks = (option & 0x40000) ? 1 : 0;
    o->noHeaderFooter = (option & 0x80000) ? 1 : 0;
    o->lineEndKind = q.LineEndKind;
    o->walkLimit = q.WalkLimit;
}

int TransErrorCode(int code)
{
    switch (code) {
    case kOutputFailed:
        return QF_ERR_OPEN_OUTPUT;
    case kNoMemory:
        return QF_ERR_MEMORY;
    case kDamaged:
        return QF_ERR_FORMAT;
    case kNothing:
        return QF_ERR_NO_TEXT;
    default:
        return code;
    }
}

int IsCPUBigEndian()
{
    const uint16_t v = 0x0102;
    uint8_t first;
    std::memcpy(&first, &v, 1);
    return first == 0x01 ? 1 : 0;
}

uint16_t PPTGetWord(const uint8_t* p, int swap)
{
    if (swap)
        return GetInt(p);
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

uint32_t PPTGetDWord(const uint8_t* p, int swap)
{
    if (swap)
        return GetLongInt(p);
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Every record header of a call counts against a budget of a few passes
// over the stream: a damaged file whose references point many times into
// the same large container ends as damaged instead of running for hours.
bool SpendHeader(PPTBUS* b)
{
    if (!b->budgetSet) {
        b->headerBudget = 32 * (b->OLE_getStreamSize() / 8 + 1) + 65536;
        b->budgetSet = true;
    }
    if (b->headerBudget == 0)
        return false;
    --b->headerBudget;
    return true;
}

namespace {

// Reads the first n bytes of an atom's body into out (zero-filled beyond
// the body) and leaves the stream at the end of the body.
int readFields(PPTBUS* b, const RecordHeader& rh, uint8_t* out, size_t n)
{
    std::memset(out, 0, n);
    const uint64_t body = b->tell();
    if (!b->reaches(body + rh.recLen))
        return kDamaged;
    size_t want = static_cast<size_t>(std::min<uint64_t>(n, rh.recLen));
    if (b->OLE_readStream(out, want) != want)
        return kDamaged;
    return SkipTo(b, body + rh.recLen);
}

} // namespace

int ReadRH(PPTBUS* b, RecordHeader* rh)
{
    if (!SpendHeader(b))
        return kDamaged;
    uint8_t h[8] = {};
    const uint8_t* at = b->peek(8);
    if (at) {
        std::memcpy(h, at, 8);
        b->seekTo(b->tell() + 8);
    } else {
        b->OLE_readStream(h, 8); // a short read leaves zero fields
    }
    rh->recVerIns = PPTGetWord(h, b->swapBytes);
    rh->recVer = rh->recVerIns & 0x0F;
    rh->recInstance = rh->recVerIns >> 4;
    rh->recType = PPTGetWord(h + 2, b->swapBytes);
    rh->recLen = PPTGetDWord(h + 4, b->swapBytes);
    return 0;
}

int ReadRHAt(PPTBUS* b, uint64_t pos, RecordHeader* rh)
{
    if (!b->seekTo(pos))
        return QF_ERR_IO;
    return ReadRH(b, rh);
}

int SkipTo(PPTBUS* b, uint64_t pos)
{
    return b->seekTo(pos) ? 0 : QF_ERR_IO;
}

int ReadRecord(PPTBUS* b, const RecordHeader& rh, std::vector<uint8_t>& body)
{
    vyr_logfprintf(b->option, b->logHandle, "Allocate memory %d bytes\r\n",
                   static_cast<int>(rh.recLen));
    // The length is checked against the stream before anything is
    // allocated for it.
    if (!b->reaches(b->tell() + rh.recLen))
        return kDamaged;
    try {
        body.resize(rh.recLen);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    if (b->OLE_readStream(body.data(), rh.recLen) != rh.recLen)
        return kDamaged;
    return 0;
}

int ReadUserEditAtom(PPTBUS* b, const RecordHeader& rh, UserEditAtom* out)
{
    uint8_t f[26];
    int st = readFields(b, rh, f, sizeof f);
    if (st != 0)
        return st;
    out->lastSlideIdRef = GetLongInt(f);
    out->version = GetLongInt(f + 4);
    out->offsetLastEdit = GetLongInt(f + 8);
    out->offsetPersistDirectory = GetLongInt(f + 12);
    out->docPersistIdRef = GetLongInt(f + 16);
    out->persistIdSeed = GetLongInt(f + 20);
    out->lastView = GetInt(f + 24);
    return 0;
}

int ReadSlidePersistAtom(PPTBUS* b, const RecordHeader& rh, SlidePersistAtom* out)
{
    uint8_t f[20];
    int st = readFields(b, rh, f, sizeof f);
    if (st != 0)
        return st;
    out->persistIdRef = GetLongInt(f);
    out->flags = GetLongInt(f + 4);
    out->numberTexts = GetLongInt(f + 8);
    out->slideId = GetLongInt(f + 12);
    out->reserved = GetLongInt(f + 16);
    return 0;
}

int ReadNotesAtom(PPTBUS* b, const RecordHeader& rh, uint32_t* slideIdRef)
{
    uint8_t f[6];
    int st = readFields(b, rh, f, sizeof f);
    if (st == 0)
        *slideIdRef = GetLongInt(f);
    return st;
}

int ReadExOleObjAtom(PPTBUS* b, const RecordHeader& rh, ObjNode* out)
{
    uint8_t f[21];
    int st = readFields(b, rh, f, sizeof f);
    if (st != 0)
        return st;
    out->exObjId = GetLongInt(f + 8);
    out->persistIdRef = GetLongInt(f + 16);
    return 0;
}

int ReadExObjRefAtom(PPTBUS* b, const RecordHeader& rh, uint32_t* exObjIdRef)
{
    uint8_t f[4];
    int st = readFields(b, rh, f, sizeof f);
    if (st == 0)
        *exObjIdRef = GetLongInt(f);
    return st;
}

int GetArtWord(uint16_t recVerIns, const uint8_t* body, uint8_t* dst, int* length)
{
    const uint32_t n = (recVerIns >> 4) & 0xFF;
    if (n == 0)
        return 1;
    const uint64_t len = static_cast<uint32_t>(*length);
    // The complex values follow the table in the order of their entries:
    // the text of gtextUNICODE lies behind those of the complex entries
    // before it.
    uint64_t complexBefore = 0, textAt = 0;
    int64_t textLen = -1;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t off = 6ull * i;
        if (off + 6 > len)
            return 1;
        const uint16_t id = GetInt(body + off);
        const uint32_t value = GetLongInt(body + off + 2);
        if ((id & 0x0FFF) == 192) {
            textLen = value;
            textAt = complexBefore;
        }
        if (id & 0x8000)
            complexBefore += value;
    }
    if (textLen < 0 || textLen > 512)
        return 1;
    const uint64_t start = 6ull * n + textAt;
    if (start > len || static_cast<uint64_t>(textLen) > len - start)
        return 1;
    std::memcpy(dst, body + start, static_cast<size_t>(textLen));
    *length = static_cast<int>(textLen);
    return 0;
}

void NoteOverrun(PPTBUS* b, const RecordHeader& rh, uint64_t pos, uint64_t bound)
{
    char line[256];
    if (bound - pos < 8) {
        std::snprintf(line, sizeof line,
                      "The record header at offset %llu is cut by its container's end at %llu; "
                      "the walk goes on after the container.",
                      static_cast<unsigned long long>(pos), static_cast<unsigned long long>(bound));
        vyr_logfprintf(b->option, b->logHandle, "%s\r\n", line);
        return;
    }
    std::snprintf(line, sizeof line,
                  "The record of type 0x%04X at offset %llu runs %llu bytes past the end of its "
                  "container; it is read up to that end and the walk goes on after the container.",
                  rh.recType, static_cast<unsigned long long>(pos),
                  static_cast<unsigned long long>(pos + 8 + uint64_t(rh.recLen) - bound));
    vyr_logfprintf(b->option, b->logHandle, "%s\r\n", line);
    // The atoms whose bodies some walk reads: text, WordArt, objects and the
    // slides of the outline, whose content the cut may have shortened or
    // filled with the bytes of records behind them. Any other (POI's
    // placeholder atom, a style, a container whose children are still read
    // one by one) costs no text, and the log says enough.
    if (!isAtom(rh))
        return;
    switch (rh.recType) {
    case rtTextCharsAtom:
    case rtTextBytesAtom:
    case rtCString:
    case rtFOPT:
    case rtExObjRefAtom:
    case rtExOleObjAtom:
    case rtSlidePersistAtom:
        break;
    default:
        return;
    }
    if (b->textOverrunTold)
        return;
    b->textOverrunTold = true;
    VYR_ReportDamage(b->errCallback, b->fen, kEngineTag, line);
}

void LogNumber(PPTBUS* b, const char* format, int value)
{
    vyr_logfprintf(b->option, b->logHandle, format, value);
}

} // namespace vyrppt
