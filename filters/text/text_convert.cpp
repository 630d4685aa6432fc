// Encoding detection, the one-shot and chunked conversion paths and the
// output writer of the plain-text filter.
#include "text_internal.h"

#include "vyr_oscomm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vyrtext {

namespace {

struct CodeName {
    int32_t code;
    const char* name;
};

// The encodings of dtctText's low 16 bits that the converter reads; any
// other value names none.
const CodeName kSourceSets[] = {
    {0x2, "UTF-8"},         {0x4, "UTF-16"},           {0x8, "UTF-16"},
    {0xC, "UTF-16"},        {0x10, "ISO-10646-UCS-4"}, {0x20, "ISO-2022-JP"},
    {0x40, "EUC-JP"},       {0x80, "EUC-JP-FIX"},      {0x100, "WINDOWS31J"},
    {0x2000, "WINDOWS31J"}, {0x2100, "WINDOWS31J"},    {0x200, "ISO-8859-1"},
    {0x400, "ChineseGBK"},  {0x800, "ChineseBIG5"},    {0x1000, "KoreanKSC"},
};

// Length of the source's own byte-order mark at the start of the bytes, so
// that a marked file and an unmarked one give the same text (the output
// gets its own mark from the converter).
int32_t sourceMarkLength(const TEXT_INFO* t, const uint8_t* p, int32_t n)
{
    auto starts = [&](std::initializer_list<uint8_t> mark) {
        return n >= static_cast<int32_t>(mark.size()) && std::equal(mark.begin(), mark.end(), p);
    };
    if (std::strcmp(t->SrcName, "UTF-8") == 0)
        return starts({0xEF, 0xBB, 0xBF}) ? 3 : 0;
    if (std::strcmp(t->SrcName, "UTF-16") == 0)
        return (t->SrcBigEndian ? starts({0xFE, 0xFF}) : starts({0xFF, 0xFE})) ? 2 : 0;
    if (std::strcmp(t->SrcName, "ISO-10646-UCS-4") == 0)
        return (t->SrcBigEndian ? starts({0, 0, 0xFE, 0xFF}) : starts({0xFF, 0xFE, 0, 0})) ? 4 : 0;
    return 0;
}

int writeBytes(TEXT_INFO* t, const uint8_t* bytes, int32_t n)
{
    if (n <= 0)
        return QF_OK;
    if (t->StreamFlag) {
        if (VYR_WriteStream(t->Stream, static_cast<uint32_t>(n),
                            reinterpret_cast<const char*>(bytes)) != 0)
            return QF_ERR_WRITE;
    } else if (VYR_FileWrite(bytes, 1, static_cast<size_t>(n), t->OutFile) != n) {
        return QF_ERR_WRITE;
    }
    return QF_OK;
}

// CutStr cuts by this set: the output set for converted text, the source
// set for bytes copied as they are.
void setCutSet(TEXT_INFO* t, const char* set, int32_t bigEndian)
{
    std::snprintf(t->CutInfo.GroupName, sizeof t->CutInfo.GroupName, "%s", set);
    t->CutInfo.bBigEndian = bigEndian;
}

bool convertsChunks(const TEXT_INFO* t)
{
    return (t->TextInfo->Option1 & kOpt1Convert) && t->SrcName[0];
}

// Writes the input buffer as the options say: copied, converted or not at all.
int writeChunk(TEXT_INFO* t)
{
    const uint32_t option1 = t->TextInfo->Option1;
    if (convertsChunks(t))
        return Text_Convert(t);
    t->Leftover = 0;
    if ((option1 & kOpt1Convert) && (option1 & kOpt1SkipUnknown))
        return QF_OK; // no encoding named: nothing is written
    if (t->SrcName[0])
        setCutSet(t, t->SrcName, t->SrcBigEndian);
    else
        setCutSet(t, "ISO-8859-1", 1); // unknown bytes are cut anywhere
    return Text_WriteText(t, t->InBuf, t->InLen, &t->Total);
}

bool setUpConverter(TEXT_INFO* t)
{
    const TEXTINFO_V5* ti = t->TextInfo;
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = ti->bBigEndian;
    // The first conversion of the call starts the output, unless the text
    // goes on in a parent's output (0x4000 with 0x1000) that has its mark.
    QF_OPTIONS o;
    qf_DecodeOptions(ti->Option, &o);
    opt.WriteBom = o.ContinueParent ? 0 : 1;
    opt.One = 1;
    VYR_SetFilterSubstitutes(&opt);
    std::memcpy(opt.LangName, ti->DefLangName, sizeof opt.LangName - 1);
    opt.LineConv = 1;
    opt.LineEnd = GetSeparator(ti->Option);
    opt.Flag = 0;
    std::memset(&t->Conv, 0, sizeof t->Conv);
    if (cconvInitConvert(&t->Conv, &opt, ti->GroupName) != 0)
        return false;
    CCONV_SRCOPTION src = {t->SrcBigEndian, t->SrcExtension, 1};
    if (cconvChgCharset(&t->Conv, &src, VYR_ReadingSetOf(t->SrcName)) != 0) {
        cconvTermConvert(&t->Conv);
        return false;
    }
    t->Started = 1;
    return true;
}

} // namespace

int Text_Min(int a, int b)
{
    return a < b ? a : b;
}

int Text_GetSrcEndian(TEXT_INFO* t)
{
    if (t->DtctCode & kDtctOrderKnown)
        t->SrcBigEndian = (t->DtctCode & kDtctBigEndian) ? 1 : 0;
    else
        t->SrcBigEndian = 1;
    return 0;
}

int Text_GetSrcExtension(TEXT_INFO* t)
{
    t->SrcExtension = (static_cast<uint32_t>(t->DtctCode) & kDtctExtension) ? 1 : 0;
    return 0;
}

int Text_GetSrcGroupName(TEXT_INFO* t)
{
    t->SrcName[0] = '\0';
    const int32_t low = t->DtctCode & 0xFFFF;
    for (const CodeName& c : kSourceSets)
        if (c.code == low) {
            std::snprintf(t->SrcName, sizeof t->SrcName, "%s", c.name);
            break;
        }
    // 8-bit text the detection found to read best as Turkish or Thai.
    if (low == 0x200 && (t->DtctCode & 0x10000))
        std::snprintf(t->SrcName, sizeof t->SrcName, "%s", "windows-1254");
    else if (low == 0x200 && (t->DtctCode & 0x20000))
        std::snprintf(t->SrcName, sizeof t->SrcName, "%s", "windows-874");
    return 0;
}

int DtctTextCode(TEXT_INFO* t, const char* langName)
{
    t->DtctCode = dtctText(t->SrcPath, langName);
    if (t->DtctCode == -1)
        return QF_ERR_ENCODING;
    if (t->DtctCode == 0)
        return QF_ERR_IO;
    Text_GetSrcEndian(t);
    Text_GetSrcExtension(t);
    Text_GetSrcGroupName(t);
    return QF_OK;
}

int Text_WriteText(TEXT_INFO* t, const uint8_t* bytes, int32_t length, uint64_t* total)
{
    if (length <= 0)
        return QF_OK; // an empty piece is no failure; an output left empty is 3003 at the end
    int32_t n = length;
    int status = QF_OK;
    const TEXTINFO_V5* ti = t->TextInfo;
    if (qf_LimitOn(ti)) {
        const uint64_t size = ti->Size > 0 ? static_cast<uint64_t>(ti->Size) : 0;
        if (*total + static_cast<uint64_t>(length) > size) {
            const uint64_t room = size > *total ? size - *total : 0;
            n = room == 0 ? 0
                          : CutStr(bytes, length,
                                   static_cast<int>(std::min<uint64_t>(room, length)), &t->CutInfo);
            status = QF_ERR_LIMIT;
        }
    }
    if (int w = writeBytes(t, bytes, n))
        return w;
    *total += static_cast<uint64_t>(n);
    return status;
}

// Converts the input buffer and writes what comes out, step by step while
// the output buffer fills. The bytes of a character the buffer ends in stay
// as the leftover for the next chunk.
int Text_Convert(TEXT_INFO* t)
{
    int32_t start = 0;
    if (!t->Started) {
        if (!setUpConverter(t))
            return QF_ERR_IO; // the converter refuses the source or the output set
        setCutSet(t, t->TextInfo->GroupName, t->TextInfo->bBigEndian);
        start = sourceMarkLength(t, t->InBuf, t->InLen);
    }
    CCONV_ENCODE& c = t->Conv;
    c.Src = t->InBuf;
    c.SrcPos = start;
    c.SrcLen = t->InLen;
    for (;;) {
        const int32_t before = c.SrcPos;
        c.Dst = t->OutBuf;
        c.Produced = 0;
        c.Room = t->OutCap;
        const int r = cconvConvert(&c);
        t->ConvState = c.StateWord;
        if (r != 0 && r != 12)
            return QF_ERR_IO;
        t->OutLen = c.Produced;
        if (int st = Text_WriteText(t, t->OutBuf, t->OutLen, &t->Total))
            return st;
        if (r == 0 || (c.SrcPos == before && t->OutLen == 0))
            break; // done, or the rest is a character cut by the end of the buffer
    }
    // A character cut by the end of the file is dropped with its bytes.
    t->Leftover = t->InLen - c.SrcPos;
    return QF_OK;
}

int Text_OneOperate(TEXT_INFO* t)
{
    return writeChunk(t);
}

int Text_ManyOperate(TEXT_INFO* t)
{
    int64_t remaining = t->FileSize;
    t->Leftover = 0;
    while (remaining > 0) {
        const int32_t keep = t->Leftover;
        const int64_t want = std::min<int64_t>(remaining, t->InCap - keep);
        if (want <= 0)
            return QF_ERR_IO; // a whole buffer the converter cannot take a character from
        const int got = VYR_FileRead(t->InBuf + keep, 1, static_cast<size_t>(want), t->InFile);
        if (got != want)
            return QF_ERR_READ;
        remaining -= want;
        t->InLen = keep + got;
        if (int st = writeChunk(t))
            return st;
        if (t->Leftover > 0)
            std::memmove(t->InBuf, t->InBuf + t->InLen - t->Leftover,
                         static_cast<size_t>(t->Leftover));
    }
    return QF_OK;
}

int Text_GetTextDst(TEXT_INFO* t)
{
    t->FileSize = VYR_FileTellSize(t->InFile);
    if (t->FileSize < 0)
        return QF_ERR_READ;
    int status;
    if (t->FileSize < t->InCap) {
        const int got = VYR_FileRead(t->InBuf, 1, static_cast<size_t>(t->FileSize), t->InFile);
        if (got != t->FileSize)
            return QF_ERR_READ;
        t->InLen = got;
        status = Text_OneOperate(t);
    } else {
        status = Text_ManyOperate(t);
    }
    if (status == QF_OK && t->Total == 0)
        return QF_ERR_NO_TEXT;
    return status;
}

} // namespace vyrtext
