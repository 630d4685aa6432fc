// The two builds' differences, the read and write primitives through which
// every reader touches the input and the output, and the conversion of the
// documents' 8-bit text into the caller's character set.
#include "awj_internal.h"

#include "vyr_oscomm.h"

#include <algorithm>
#include <cstring>

namespace vyrawj {

const AwjTraits kAwjTraits = {
    /*cwj*/ false,
    "BOBO",
    5,
    "",
    "\nVYR_AWJ FILE BEGIN:\n\nThe File Name is:\n",
    "\n\nVYR_AWJ FILE CLOSED.",
    22,
    12,
    8,
    98,
    86,
    /*quoteEmptyFields*/ true,
    11,
    "%02i.%2i.%2i",
    "%s%i.%2i.%2i",
    "AM",
    "PM",
    64,
    /*dbChunk3AsTable*/ true,
    /*dbTypes10And11Extra*/ true,
    0x0F,
    /*dashForD0*/ true,
    /*objectTexts*/ false,
    /*spaceBeforeObject*/ false,
    /*alwaysHandOver*/ false,
    /*twoTables*/ true,
    /*extraBlockTags*/ true,
    /*readsPaintAndShow*/ true,
    /*otherKindsWriteTable*/ true,
};

const AwjTraits kCwjTraits = {
    /*cwj*/ true,
    "CWKJ",
    3,
    "CWJ",
    "\nVYR_CWJ FILE BEGIN:\n\nThe File Name is:\n",
    "\n\nVYR_CWJ FILE CLOSED.",
    10,
    8,
    26,
    94,
    82,
    /*quoteEmptyFields*/ false,
    12,
    "%02i/%02i/%02i",
    "%s%i/%02i/%02i",
    "\x8C\xDF\x91\x4F",
    "\x8C\xDF\x8C\xE3",
    96,
    /*dbChunk3AsTable*/ false,
    /*dbTypes10And11Extra*/ false,
    0x01,
    /*dashForD0*/ false,
    /*objectTexts*/ true,
    /*spaceBeforeObject*/ true,
    /*alwaysHandOver*/ true,
    /*twoTables*/ false,
    /*extraBlockTags*/ false,
    /*readsPaintAndShow*/ false,
    /*otherKindsWriteTable*/ false,
};

void AwjFile::log(const char* text) const
{
    if (logOn())
        vyr_logfprintf(option(), LogFile, "%s", text);
}

void GetEndian(AwjFile* c)
{
    const uint16_t probe = 0x1234;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    if (first == 0x12)
        c->Flags |= kFlagHostBigEndian;
}

int64_t RemainingBytes(AwjFile* c)
{
    const int64_t pos = VYR_FileTell(c->InFile);
    const int64_t size = VYR_FileTellSize(c->InFile);
    return pos < 0 || size < pos ? 0 : size - pos;
}

int Awj_read(void* buf, size_t size, size_t count, AwjFile* c)
{
    const uint64_t total = static_cast<uint64_t>(size) * count;
    if (total == 0)
        return 0;
    if (total > 0x7FFFFFFF)
        return -1;
    return VYR_FileRead(buf, 1, static_cast<size_t>(total), c->InFile);
}

uint16_t Get2wc(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

int32_t Get4wc(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 |
                                static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 8 | p[3]);
}

uint16_t Get2BigEndianNum(const uint8_t* p)
{
    return static_cast<uint16_t>(p[1] << 8 | p[0]);
}

double GetBigEndianFloat(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

bool isTag(const uint8_t* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

void GetString_awj(char* name, int* multibyte, int code)
{
    if (static_cast<uint16_t>(code) == 2000) {
        std::strcpy(name, "WINDOWS31J");
        *multibyte = 1;
    } else {
        std::strcpy(name, "ISO-8859-1");
        *multibyte = 0;
    }
}

AwjFile::~AwjFile()
{
    if (convReady)
        cconvTermConvert(&conv);
}

namespace {

// Starts the call's converter: the output set of the caller, the source set
// of the language code; 3000 when either is unknown.
int startConverter(AwjFile* c, bool bom)
{
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = c->TextInfo->bBigEndian;
    opt.WriteBom = bom ? 1 : 0;
    opt.One = 1;
    opt.LineConv = 1;
    opt.LineEnd = GetSeparator(c->option());
    char source[16];
    int multibyte = 0;
    GetString_awj(source, &multibyte, c->DtctInfo ? c->DtctInfo->LangCode : -1);
    char target[sizeof c->TextInfo->GroupName + 1];
    std::memcpy(target, c->TextInfo->GroupName, sizeof c->TextInfo->GroupName);
    target[sizeof c->TextInfo->GroupName] = '\0';
    VYR_SetFilterSubstitutes(&opt);
    std::memset(&c->conv, 0, sizeof c->conv);
    if (cconvInitConvert(&c->conv, &opt, target) != 0)
        return QF_ERR_IO;
    CCONV_SRCOPTION so = {multibyte, 0, 1};
    if (cconvChgCharset(&c->conv, &so, source) != 0) {
        cconvTermConvert(&c->conv);
        return QF_ERR_IO;
    }
    c->convReady = true;
    return QF_OK;
}

} // namespace

int CodeConv(AwjFile* c, const void* text, size_t n, int /*kind*/)
{
    // The byte-order mark goes with the first output of the call, never in
    // a property call, nor after an embedded document's text that came
    // first (the output then has the child's mark at its start); the
    // converter keeps it pending until output comes.
    if (!c->convReady &&
        startConverter(c, !(c->Flags & kFlagProperty) && !c->childWrote) != QF_OK)
        return QF_ERR_IO;
    if (n > 0x1000000) // pieces are runs, cells and lines: far smaller
        return QF_ERR_IO;
    // Room for the widest result: a line end of four-byte units for each
    // source byte.
    const size_t room = std::max(kConvBufSize, n * 8 + 64);
    if (c->ConvBuf.size() < room)
        c->ConvBuf.resize(room);
    char source[16];
    int multibyte = 0;
    GetString_awj(source, &multibyte, c->DtctInfo ? c->DtctInfo->LangCode : -1);
    if (c->stripBuf.size() < n + 16)
        c->stripBuf.resize(n + 16);
    const int len = VYR_CopyStripControlCode(c->stripBuf.data(), text, static_cast<int>(n),
                                             VYR_GetGroupCharWidth(source), multibyte);
    CCONV_ENCODE& st = c->conv;
    st.Src = c->stripBuf.data();
    st.SrcPos = 0;
    st.SrcLen = len;
    st.Dst = c->ConvBuf.data();
    st.Produced = 0;
    st.Room = static_cast<int32_t>(c->ConvBuf.size());
    st.Result = 0;
    // A piece that ends inside a character does not lend its byte to the next.
    st.Carry[0] = st.Carry[1] = 0;
    const int r = len > 0 ? cconvConvert(&st) : 0;
    if (r != 0 && st.Result)
        return QF_ERR_IO;
    const int32_t produced = len > 0 ? st.Produced : 0;
    c->ConvLen = produced < 0 ? 0 : std::min<int32_t>(produced, st.Room);
    if (c->ConvLen > 0)
        c->Flags |= kFlagConverted;
    return QF_OK;
}

int WriteFailed(AwjFile* /*c*/)
{
    return QF_ERR_IO;
}

int Awj_write(const void* text, size_t n, AwjFile* c)
{
    // Once the limit is passed nothing more is written, in both builds.
    if (c->LimitMark == kLimitMark) {
        c->limitStop = true;
        return -1;
    }
    const int conv = CodeConv(c, text, n, 3);
    if (conv != QF_OK)
        return conv;
    const bool limitOn = (c->option() & QF_OPT_LIMIT) != 0;
    const int64_t size = c->TextInfo->Size;
    int64_t k = c->ConvLen;
    if (limitOn && static_cast<int64_t>(c->OutCount) + k > size) {
        const int64_t room = size - static_cast<int64_t>(c->OutCount);
        // Cut the converted bytes on a character boundary of the output set.
        k = room <= 0 ? 0
                      : CutStr(c->ConvBuf.data(), c->ConvLen, static_cast<int>(room), c->TextInfo);
    }
    int result;
    if (k == 0) {
        result = 1;
    } else if (c->IsStream) {
        result = VYR_WriteStream(c->Stream, static_cast<uint32_t>(k),
                                 reinterpret_cast<const char*>(c->ConvBuf.data())) != 0
                     ? 0
                     : static_cast<int>(k);
    } else {
        result = VYR_FileWrite(c->ConvBuf.data(), 1, static_cast<size_t>(k), c->OutFile);
        if (result != k)
            result = 0;
    }
    c->OutCount += static_cast<uint32_t>(c->ConvLen);
    if (limitOn && static_cast<int64_t>(c->OutCount) > size) {
        c->LimitMark = kLimitMark;
        c->limitStop = true;
        return -1;
    }
    return result;
}

} // namespace vyrawj
