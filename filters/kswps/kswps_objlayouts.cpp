// Objects of the plain-file layouts (WPS 97, 2000 and 2001): the dispatch
// from type code to kind reader for each layout, the bodies of their
// drawing, frame, media and control-code kinds, and the byte sources and
// character writers those layouts share.
#include "kswps_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vyrkswps {

// ---- plain input file ------------------------------------------------------------

void FileSource::attach(FILE* f)
{
    f_ = f;
    pos_ = 0;
    ended_ = f == nullptr;
    const int64_t n = f ? VYR_FileTellSize(f) : -1;
    size_ = n > 0 ? static_cast<uint64_t>(n) : 0;
    if (f)
        VYR_FileSeek(f, 0, 0);
}

size_t FileSource::rawRead(void* dst, size_t n)
{
    const int got = VYR_FileRead(dst, 1, n, f_);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

bool FileSource::rawSeek(uint64_t pos)
{
    return VYR_FileSeek(f_, static_cast<int64_t>(pos), 0) == 0;
}

// ---- characters ------------------------------------------------------------------

void WriteGbk2(WpsCtx* c, uint8_t lo, uint8_t hi)
{
    const uint8_t b[2] = {lo, hi};
    WPSWrite(b, 2, c, 1);
}

void WriteByte1(WpsCtx* c, uint8_t b)
{
    WPSWrite(&b, 1, c, 1);
}

void WriteUcs4(WpsCtx* c, uint32_t v)
{
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    WPSWrite(b, 4, c, 2);
}

uint16_t SkipInlineTag(Source& s, WpsCtx* c)
{
    const uint16_t tag = s.u16();
    if (tag == 0xFFFF) {
        s.skip(2);
        s.skip(s.u16());
    }
    c->objIndex = static_cast<uint16_t>(c->objIndex + (tag == 0xFFFF ? 2 : 1));
    return tag;
}

int ReadOneObj(Source& s, WpsCtx* c, uint16_t* typeOut)
{
    uint16_t type = 0;
    GetObjType(s, c, &type);
    if (typeOut)
        *typeOut = type;
    return ReadObjV(s, type, c);
}

int ReadObjList(Source& s, WpsCtx* c, bool stopAtFailure)
{
    const uint16_t n = s.u16();
    for (uint32_t i = 0; i < n && !s.ended(); ++i) {
        if (OverBudget(c, s))
            break;
        const int st = ReadOneObj(s, c);
        if (st != 0 && stopAtFailure)
            return st;
    }
    return 0;
}

namespace {

// ---- bodies as programs ------------------------------------------------------------
//
// Most bodies of these layouts are fixed runs of fields that nothing but
// their length concerns. A body is written as a program of space-separated
// steps, read in order:
//   <n>    n bytes skipped
//   S      a length byte and its bytes
//   D<m>   a 32-bit count k and m*k bytes      W<m>  the same, 16-bit count
//   Q<m>   a 32-bit field whose low 16 bits k count m*k bytes
//   F      a 32-bit value, 12 more bytes when it is not 0
//   K      a 32-bit shape variant and its bytes
//   H      a 32-bit count b, 24 bytes, 8*b bytes
//   V      a 16-bit value, 2 more bytes when it is 0
//   O      one object (status dropped)       O!   one object, its status kept
//   L      a 16-bit count and that many objects
//   LE     the same, a line end after each object
//   OLE    a 32-bit length and an embedded document of that length
//   BAR    a length byte, that many bytes of text, a line end
//   LBAR   a length byte, a line end, that many bytes of text
//   IMG    the image kind of a 2000 image with its parts
//   AX     two lists of labels of the 2000 chart axes
void text8(Source& s, WpsCtx* c, uint32_t n)
{
    uint8_t buf[256];
    const size_t got = s.read(buf, std::min<uint32_t>(n, sizeof buf));
    WPSWrite(buf, got, c, 1);
}

void image2000(Source& s)
{
    const uint16_t k = s.u16();
    s.skip(s.u8());
    if (k == 0x4D42 || k == 0x4D58) {
        if (s.u16() != 0)
            s.skip(s.u32());
    } else if (k == 0x4D48) {
        const uint32_t e = s.u32();
        s.skip(394);
        for (uint32_t i = 0; i < e && !s.ended(); ++i)
            s.skip(s.u32());
        s.skip(8);
    }
}

int runProgram(Source& s, WpsCtx* c, const char* prog)
{
    int status = 0;
    const char* p = prog;
    while (*p && !s.ended()) {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        const std::string op(start, static_cast<size_t>(p - start));
        if (op.empty())
            break;
        const char first = op[0];
        if (first >= '0' && first <= '9') {
            s.skip(std::strtoul(op.c_str(), nullptr, 10));
        } else if (op == "S") {
            s.skip(s.u8());
        } else if (first == 'D' && op.size() > 1) {
            s.skip(std::strtoul(op.c_str() + 1, nullptr, 10) * static_cast<uint64_t>(s.u32()));
        } else if (first == 'W' && op.size() > 1) {
            s.skip(std::strtoul(op.c_str() + 1, nullptr, 10) * static_cast<uint64_t>(s.u16()));
        } else if (first == 'Q') {
            s.skip(std::strtoul(op.c_str() + 1, nullptr, 10) *
                   static_cast<uint64_t>(s.u32() & 0xFFFF));
        } else if (op == "F") {
            if (s.u32() != 0)
                s.skip(12);
        } else if (op == "K") {
            s.skip(ShapeVariantBytes(s.u32()));
        } else if (op == "H") {
            const uint32_t b = s.u32();
            s.skip(24);
            s.skip(8ull * b);
        } else if (op == "V") {
            if (s.u16() == 0)
                s.skip(2);
        } else if (op == "O") {
            ReadOneObj(s, c);
        } else if (op == "O!") {
            status = ReadOneObj(s, c);
        } else if (op == "L") {
            ReadObjList(s, c);
        } else if (op == "LE") {
            const uint16_t n = s.u16();
            for (uint32_t i = 0; i < n && !s.ended(); ++i) {
                ReadOneObj(s, c);
                WriteEntertoText(c);
            }
        } else if (op == "OLE") {
            status = WPSWriteOle(s, s.u32(), c);
        } else if (op == "BAR") {
            text8(s, c, s.u8());
            WriteEntertoText(c);
        } else if (op == "LBAR") {
            const uint8_t b = s.u8();
            WriteEntertoText(c);
            text8(s, c, b);
        } else if (op == "IMG") {
            image2000(s);
        } else if (op == "AX") {
            for (int axis = 0; axis < 2; ++axis) {
                const uint16_t n = s.u16();
                for (uint32_t i = 0; i < n && !s.ended(); ++i) {
                    text8(s, c, s.u8());
                    WriteEntertoText(c);
                }
            }
        }
    }
    return status;
}

struct OKind {
    uint16_t code;
    const char* body;              // a program, or null
    int (*read)(Source&, WpsCtx*); // a reader of its own
};

int readBox2001(Source& s, WpsCtx* c)
{
    return ReadTextBox_2001(s, nullptr, c);
}

// Control codes of the running text: bodies that write nothing.
#define CTRL_COMMON                                                                                \
    {1340, "86", nullptr}, {1353, "2 W1", nullptr}, {1457, "6", nullptr}, {1642, "4", nullptr},    \
        {1873, "4", nullptr}, {1884, "4", nullptr},                                                \
    {                                                                                              \
        2059, "2 V", nullptr                                                                       \
    }

const OKind k2000[] = {
    {439, "227", nullptr},
    {722, "169 O L 2", nullptr},
    {732, "721", nullptr},
    {736, "171", nullptr},
    {742, "44 S 68 D4 48 F 2", nullptr},
    {748, "44 S 104 K 2", nullptr},
    {756, "717", nullptr},
    {770, "44 S 108 Q8 2", nullptr},
    {778, nullptr, ReadLtxtObj_2000},
    {782, "179 O! 2", nullptr},
    {820, "149 W1 2", nullptr},
    {842, "44 S 12 D4 8 L 2", nullptr},
    {864, "76 IMG", nullptr},
    {867, "338 2", nullptr},
    // The 2000 poly line's body is not known: it is taken as empty.
    {879, "", nullptr},
    {885, "165 2", nullptr},
    {953, nullptr, ReadTable_2000},
    {966, "267 AX", nullptr},
    {979, nullptr, ReadTextBox_2000},
    {1004, "18 OLE", nullptr},
    {1006, "153 BAR 4 2", nullptr},
    {1009, "44 S 68 D4 62 H D16", nullptr},
    {1041, "44 S 154 O 2", nullptr},
    {1046, nullptr, ReadTable_2000},
    {1056, "171 LE 138", nullptr},
    {1184, "26", nullptr},
    {1331, "6", nullptr},
    {1357, "8", nullptr},
    {1426, "8", nullptr},
    {1530, "4 W1 W1", nullptr},
    {1544, "6", nullptr},
    {1741, "12", nullptr},
    {1765, "8", nullptr},
    {1848, "8", nullptr},
    {1940, "10", nullptr},
    {1944, "10", nullptr},
    {1972, "6", nullptr},
    CTRL_COMMON,
};

const OKind k2001[] = {
    {722, "326 O 2 2", nullptr},
    {732, "878", nullptr},
    {742, "20 S 71 S 177 D4 48 F 2", nullptr},
    {748, "20 S 71 S 177 D4 32 K 2", nullptr},
    {756, "1138", nullptr},
    {770, "310 Q8 2", nullptr},
    {778, nullptr, ReadLtxtObj_2001},
    {782, "336 O! 2", nullptr},
    {820, "306 W1 2", nullptr},
    {842, "206 D4 8 L 2", nullptr},
    {864, "78 S 2 D1", nullptr},
    {867, "20 S 71 S 245 2", nullptr},
    {885, "270 D4 48 2", nullptr},
    {953, nullptr, ReadTable_2001},
    {979, nullptr, readBox2001},
    {1004, "18 OLE", nullptr},
    {1006, "310 LBAR 4 2", nullptr},
    {1041, "20 S 71 S 263 O 2", nullptr},
    {1046, nullptr, ReadTable_2001},
    {1111, nullptr, ReadRotateText_2001},
    {1184, "26", nullptr},
    {1331, "6", nullptr},
    {1357, "8", nullptr},
    {1426, "8", nullptr},
    {1530, "4 W1 W1", nullptr},
    {1544, "6", nullptr},
    {1568, nullptr, ReadCCtrlCode_Revie_2001},
    {1741, "12", nullptr},
    {1765, "8", nullptr},
    {1848, "8", nullptr},
    {1940, "10", nullptr},
    {1944, "10", nullptr},
    {1972, "6", nullptr},
    CTRL_COMMON,
};

const OKind k97[] = {
    {722, "68 O L 2", nullptr},
    {742, "68 2", nullptr},
    {748, "66 2", nullptr},
    {770, "58 W4 2", nullptr},
    {778, nullptr, ReadLtxtObj_97},
    {782, "74 O! 2", nullptr},
    {842, "10 L", nullptr},
    {864, "14 S 2 D1", nullptr},
    {867, "74 2", nullptr},
    {979, nullptr, ReadTextBox_97},
    {1004, "18 OLE", nullptr},
    {1006, "60 BAR 2 2", nullptr},
    {1041, "74 O 2", nullptr},
    {1046, nullptr, ReadTable_97},
    {1184, "18", nullptr},
    {1331, "4", nullptr},
    {1357, "6", nullptr},
    {1480, "4", nullptr},
    {1544, "4", nullptr},
    {1741, "8", nullptr},
    {1765, "6", nullptr},
    {1848, "4", nullptr},
    {1940, "6", nullptr},
    {1944, "6", nullptr},
    CTRL_COMMON,
};

#undef CTRL_COMMON

template <size_t N> const OKind* find(const OKind (&table)[N], uint16_t code)
{
    for (const OKind& k : table)
        if (k.code == code)
            return &k;
    return nullptr;
}

} // namespace

int ReadObjV(Source& s, uint16_t type, WpsCtx* c)
{
    if (c->version >= 2002)
        return ReadObj(s, type, c);
    if (type == 0 || s.ended())
        return 0;
    const OKind* kind = c->version == 2001   ? find(k2001, type)
                        : c->version == 2000 ? find(k2000, type)
                                             : find(k97, type);
    const bool formula = !kind && IsFormulaKind(type, c->version);
    if (!kind && !formula)
        return 0;
    if (c->depth >= kMaxObjectDepth || ++c->steps > kStepBudget) {
        c->limitHit = true;
        s.stop();
        return 0;
    }
    ++c->depth;
    int st = 0;
    if (formula)
        st = ReadFormulaKind(s, type, c);
    else if (kind->read)
        st = kind->read(s, c);
    else
        st = runProgram(s, c, kind->body);
    --c->depth;
    return st;
}

} // namespace vyrkswps
