// Object records of the WPS 2002/2003 serialisation: the class tag, the
// type code summed from the class name, the class map, the dispatch from
// type code to kind reader, the anchored object, and the bodies of the
// drawing, frame, chart, media, embedded-object and bar-code kinds.
#include "kswps_internal.h"

#include <algorithm>

namespace vyrkswps {

uint16_t TypeCodeOf(const uint8_t* name, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < n && name[i] != 0; ++i)
        sum += name[i];
    return static_cast<uint16_t>(sum);
}

int GetObjType(Source& s, WpsCtx* c, uint16_t* type)
{
    *type = 0;
    const uint16_t tag = s.u16();
    if (tag == 0)
        return 0;
    if (tag == 0xFFFF) {
        s.skip(2);
        const uint16_t n = s.u16();
        // The name is summed as it is read: names are up to 64 KiB and
        // tags nest with their objects.
        uint32_t sum = 0;
        bool ended = false;
        uint8_t buf[256];
        for (uint32_t left = n; left > 0;) {
            const size_t k = std::min<uint32_t>(left, sizeof buf);
            s.read(buf, k);
            for (size_t i = 0; i < k && !ended; ++i) {
                if (buf[i] == 0)
                    ended = true;
                else
                    sum += buf[i];
            }
            left -= static_cast<uint32_t>(k);
        }
        *type = static_cast<uint16_t>(sum);
        c->classMap.push_back({c->objIndex, *type});
        c->objIndex = static_cast<uint16_t>(c->objIndex + 2);
        return 0;
    }
    if (tag & 0x8000) {
        const uint16_t k = static_cast<uint16_t>(tag - 0x8000);
        for (auto it = c->classMap.rbegin(); it != c->classMap.rend(); ++it)
            if (it->index == k) {
                *type = it->typeCode;
                c->objIndex = static_cast<uint16_t>(c->objIndex + 1);
                return 0;
            }
        return -1;
    }
    return 0; // a reference to an object read before: no body
}

namespace {

void P(Source& s)
{
    ReadProperty(s);
}

// The 18-byte head of every body and the property blocks after it.
void bodyHead(Source& s, int props)
{
    s.skip(18);
    for (int i = 0; i < props; ++i)
        ReadProperty(s);
}

// A property block whose data is kept for one flag test: the 4-byte value
// at data offset 8 (word) or the byte there.
uint32_t describedWord(Source& s, bool byteOnly)
{
    uint8_t data[12] = {};
    const uint16_t m = ReadBlock(s, data, sizeof data);
    if (byteOnly)
        return m >= 9 ? data[8] : 0;
    return m >= 12 ? GetWPSDWord(data + 8) : 0;
}

// One nested object; its status.
int nested(Source& s, WpsCtx* c, uint16_t* typeOut = nullptr)
{
    uint16_t type = 0;
    GetObjType(s, c, &type);
    if (typeOut)
        *typeOut = type;
    return ReadObj(s, type, c);
}

int readFrameChart(Source& s, WpsCtx* c)
{
    bodyHead(s, 2);
    if (describedWord(s, false) & 0x1)
        P(s);
    const uint16_t count = s.u16();
    for (uint32_t i = 0; i < count && !s.ended(); ++i) {
        nested(s, c);
        WriteEntertoText(c);
    }
    s.skip(162);
    return 0;
}

int readChartAxes(Source& s, WpsCtx* c)
{
    bodyHead(s, 3);
    s.skip(118);
    std::vector<uint8_t> label;
    for (int axis = 0; axis < 2; ++axis) {
        const uint16_t count = s.u16();
        for (uint32_t i = 0; i < count && !s.ended(); ++i) {
            const uint32_t n = s.u32();
            if (n > s.remaining() / 4) {
                s.stop();
                break;
            }
            label.resize(static_cast<size_t>(n) * 4);
            s.read(label.data(), label.size());
            WPSWrite(label.data(), label.size(), c, 2);
        }
    }
    return 0;
}

int readHistogram(Source& s, WpsCtx*)
{
    bodyHead(s, 3);
    s.skip(18);
    s.skip(4);
    s.skip(4ull * s.u32());
    const uint32_t b = s.u32();
    s.skip(24);
    s.skip(8ull * b);
    s.skip(16ull * s.u32());
    return 0;
}

int readPolyLine(Source& s, WpsCtx*)
{
    bodyHead(s, 3);
    s.skip(4);
    s.skip(8ull * s.u32());
    s.skip(55);
    return 0;
}

int readCakeBox(Source& s, WpsCtx*)
{
    bodyHead(s, 3);
    s.skip(18);
    s.skip(4);
    return 0;
}

int readCake(Source& s, WpsCtx*)
{
    bodyHead(s, 3);
    const uint32_t k = s.u32();
    s.skip(k == 6 ? 20 : 16);
    s.skip(46);
    return 0;
}

// Audio and sound clips share one body.
int readClip(Source& s, WpsCtx*)
{
    bodyHead(s, 2);
    s.skip(16);
    s.skip(s.u32());
    return 0;
}

int readVideo(Source& s, WpsCtx*)
{
    bodyHead(s, 2);
    s.skip(24);
    uint8_t wd[4];
    s.read(wd, 4);
    s.skip(GetWPSWord(wd));
    s.skip(2);
    return 0;
}

int readGroup(Source& s, WpsCtx* c)
{
    s.skip(18);
    s.skip(24);
    const uint16_t count = s.u16();
    for (uint32_t i = 0; i < count && !s.ended(); ++i)
        nested(s, c);
    s.skip(2);
    return 0;
}

int readRectPoly(Source& s, WpsCtx*)
{
    bodyHead(s, 3);
    s.skip(16);
    s.skip(2);
    return 0;
}

int readPolyObj(Source& s, WpsCtx*)
{
    bodyHead(s, 3);
    s.skip(4);
    const uint32_t e = s.u32();
    s.skip(9ull * e); // 8 bytes a point, then a byte a point
    s.skip(2);
    return 0;
}

uint32_t shapeVariantBytes(uint32_t k)
{
    switch (k) {
    case 0:
    case 1:
    case 2:
    case 1000:
    case 1001:
    case 1002:
        return 12;
    case 4:
        return 20;
    case 5:
    case 6:
        return 16;
    default:
        return 0;
    }
}

int readRectObj(Source& s, WpsCtx*)
{
    bodyHead(s, 3);
    s.skip(shapeVariantBytes(s.u32()));
    s.skip(2);
    return 0;
}

int readCurveObj(Source& s, WpsCtx*)
{
    bodyHead(s, 3);
    s.skip(32);
    s.skip(2);
    return 0;
}

int readOleItem(Source& s, WpsCtx* c)
{
    s.skip(18);
    const uint32_t len = s.u32();
    return WPSWriteOle(s, len, c);
}

int readFrameOle(Source& s, WpsCtx* c)
{
    bodyHead(s, 2);
    if (describedWord(s, true) != 0)
        P(s);
    s.skip(12);
    const int st = nested(s, c);
    s.skip(2);
    return st;
}

int readFramePt(Source& s, WpsCtx*)
{
    bodyHead(s, 2);
    if (describedWord(s, false) & 0x1)
        P(s);
    s.skip(4);
    return 0;
}

int readFrameImage(Source& s, WpsCtx* c)
{
    bodyHead(s, 3);
    s.skip(28);
    // The image's class tag is read in place: no class is registered.
    SkipClassTag(s, c, true);
    P(s);
    s.skip(2);
    return 0;
}

int readBarCode(Source& s, WpsCtx* c)
{
    bodyHead(s, 3);
    s.skip(4);
    const uint8_t b = s.u8();
    uint8_t text[256];
    const size_t got = s.read(text, b);
    WPSWrite(text, got, c, 1);
    WriteEntertoText(c);
    s.skip(4);
    s.skip(2);
    return 0;
}

int readTextBoxObj(Source& s, WpsCtx* c)
{
    return ReadTextBox(s, nullptr, c, true);
}

struct Kind {
    uint16_t code;
    int (*read)(Source&, WpsCtx*);
};

// The kinds of the WPS 2002/2003 layout; the form-field, formula and
// chemistry kinds are passed over like unknown codes.
const Kind kKinds[] = {
    {439, readCake},        {722, readFramePt},  {732, readClip},        {736, readCakeBox},
    {742, ReadLineObj},     {748, readRectObj},  {756, readClip},        {770, readPolyObj},
    {778, ReadLtxtObj},     {782, readFrameOle}, {820, readVideo},       {842, readGroup},
    {867, readCurveObj},    {879, readPolyLine}, {885, readRectPoly},    {966, readChartAxes},
    {979, readTextBoxObj},  {1004, readOleItem}, {1006, readBarCode},    {1009, readHistogram},
    {1041, readFrameImage}, {1046, ReadTable},   {1056, readFrameChart}, {1111, ReadRotateText},
};

} // namespace

int ReadLineObj(Source& s, WpsCtx*)
{
    bodyHead(s, 3);
    s.skip(16);
    if (s.u32() != 0)
        s.skip(12);
    s.skip(2);
    return 0;
}

int ReadObj(Source& s, uint16_t type, WpsCtx* c)
{
    if (type == 0 || s.ended())
        return 0;
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds)
        if (k.code == type) {
            kind = &k;
            break;
        }
    if (!kind)
        return 0;
    // Nesting and the number of objects are bounded: past either bound the
    // source is stopped and the walk unwinds with what it wrote.
    if (c->depth >= kMaxObjectDepth || ++c->steps > kStepBudget) {
        c->limitHit = true;
        s.stop();
        return 0;
    }
    ++c->depth;
    const int st = kind->read(s, c);
    --c->depth;
    return st;
}

int ReadAnchorObj(Source& s, WpsCtx* c)
{
    const uint16_t tag = s.u16();
    if (tag == 0)
        return 0;
    if (tag == 0xFFFF) {
        s.skip(2);
        s.skip(s.u16());
        c->objIndex = static_cast<uint16_t>(c->objIndex + 2);
    } else {
        c->objIndex = static_cast<uint16_t>(c->objIndex + 1);
    }
    s.skip(14);
    uint16_t type = 0;
    GetObjType(s, c, &type);
    const int st = ReadObj(s, type, c);
    if (type != 0)
        WriteEntertoText(c);
    return st;
}

} // namespace vyrkswps
