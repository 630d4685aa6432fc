// Formula, chemistry and form-field objects of the WPS 2000, 2001 and
// 2002/2003 layouts. Formulas and chemistry diagrams are trees of slots
// holding nested objects; their text is the letters of their letter runs,
// with line ends at points fixed per kind and layout. A form field writes
// its value text.
#include "kswps_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vyrkswps {

namespace {

enum Lay { k2002 = 0, k2000 = 1, k2001 = 2 };

Lay layOf(const WpsCtx* c)
{
    return c->version == 2000 ? k2000 : c->version == 2001 ? k2001 : k2002;
}

// Bytes of the element head that starts every body.
uint32_t elementHead(Lay l)
{
    return l == k2002 ? 18 : l == k2000 ? 45 : 194;
}

// A body after its element head, as space-separated steps:
//   <n>     n bytes skipped
//   F<k>    k bytes, a 32-bit value F, 20 more bytes when F is zero
//   S+<n>   a slot whose head is the short slot head and n bytes
//   L+<n>   the same with the long slot head
//   LIST    an object list
//   M       the matrix block
// Line ends, one letter for each slot or list in order: '-' none, 'a' one
// after it, 'e' one after each of its nested objects.
struct FormKind {
    uint16_t code;
    const char* body;
    bool f16Old;       // the zero test of F in 2000/2001 looks at 16 bits
    const char* le[3]; // 2002/2003, 2000, 2001
};

// The 2002/2003 zero test is of 16 bits for all but ReadFormObj.
const FormKind kForms[] = {
    {793, "12 LIST 2", false, {"-", "-", "a"}},                       // formula
    {754, "LIST F10 2", false, {"e", "e", "-"}},                      // object list
    {1265, "F20 S+4 S+0 4", false, {"--", "aa", "--"}},               // labelled arrow
    {1309, "F20 22 LIST 2", false, {"e", "e", "-"}},                  // equation
    {1210, "F20 S+8 4", false, {"-", "e", "-"}},                      // function
    {1101, "F20 15", false, {"", "", ""}},                            // symbol
    {875, "F20 M LIST 2", false, {"-", "e", "-"}},                    // matrix
    {951, "F20 S+36 4", false, {"a", "e", "a"}},                      // label
    {621, "F20 S+31 S+0 S+0 4", false, {"---", "aaa", "a--"}},        // TB
    {698, "F20 L+0 S+0 S+0 4", false, {"---", "a-a", "a--"}},         // TMB
    {614, "F20 L+0 S+0 4", false, {"--", "aa", "a-"}},                // MB
    {632, "F20 S+0 L+0 4", false, {"--", "aa", "-a"}},                // TM
    {851, "F20 L+16 L+0 4", true, {"--", "aa", "aa"}},                // fraction
    {1068, "F20 L+0 L+0 4", false, {"--", "ee", "aa"}},               // division
    {1293, "F20 S+39 S+0 S+0 4", false, {"---", "e--", "a--"}},       // integral
    {996, "F20 7 L+0 L+0 4", false, {"--", "ee", "aa"}},              // power
    {1159, "F20 L+0 L+0 4", true, {"--", "aa", "aa"}},                // radical
    {1282, "F20 S+0 S+0 4", false, {"--", "aa", "--"}},               // TB script
    {1075, "F20 L+0 L+0 L+0 L+0 4", false, {"----", "eeee", "aaaa"}}, // remainder
    // chemistry
    {1171, "F20 4 S+0 S+0 4", false, {"-a", "--", "--"}},      // response symbol
    {835, "F20 16", false, {"", "", ""}},                      // bond
    {1272, "F20 40", false, {"", "", ""}},                     // logogram
    {846, "F20 S+44 4", false, {"-", "e", "a"}},               // link
    {848, "F20 58 LIST 2", false, {"-", "e", "-"}},            // ring
    {1504, "F20 10 LIST 2", false, {"-", "e", "-"}},           // atom construction map
    {1295, "F20 L+0 L+0 L+0 4", false, {"---", "aee", "---"}}, // response
};

constexpr uint16_t kLetters = 669;

const FormKind* findForm(uint16_t code)
{
    for (const FormKind& k : kForms)
        if (k.code == code)
            return &k;
    return nullptr;
}

void objectList(Source& s, WpsCtx* c, char le)
{
    const uint16_t n = s.u16();
    for (uint32_t i = 0; i < n && !s.ended(); ++i) {
        if (OverBudget(c, s))
            break;
        ReadOneObj(s, c);
        if (le == 'e')
            WriteEntertoText(c);
    }
    if (le == 'a')
        WriteEntertoText(c);
}

int readForm(Source& s, const FormKind& k, WpsCtx* c)
{
    const Lay l = layOf(c);
    const uint32_t head = elementHead(l);
    s.skip(head);
    const char* le = k.le[l];
    size_t slot = 0;
    const char* p = k.body;
    while (*p) {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        const std::string op(start, static_cast<size_t>(p - start));
        if (op.empty())
            break;
        if (op[0] >= '0' && op[0] <= '9') {
            s.skip(std::strtoul(op.c_str(), nullptr, 10));
        } else if (op[0] == 'F') {
            s.skip(std::strtoul(op.c_str() + 1, nullptr, 10));
            const uint32_t f = s.u32();
            // ReadFormObj tests all 32 bits everywhere; the others 16 bits
            // in 2002/2003, and in 2000/2001 as their row says.
            const bool wide = k.code == 754 || (l != k2002 && !k.f16Old);
            if ((wide ? f : (f & 0xFFFF)) == 0)
                s.skip(20);
        } else if (op == "LIST") {
            objectList(s, c, le[slot] ? le[slot] : '-');
            ++slot;
        } else if (op[0] == 'S' || op[0] == 'L') {
            const uint32_t base = op[0] == 'S' ? head + 2 : head + 14;
            s.skip(base + std::strtoul(op.c_str() + 2, nullptr, 10));
            objectList(s, c, le[slot] ? le[slot] : '-');
            ++slot;
        } else if (op == "M") {
            s.skip(2);
            const uint32_t n1 = s.u32();
            const uint32_t n2 = s.u32();
            if (l == k2002) {
                s.skip(12);
                s.skip((4u * n1 + 4u * n2 + 8u) & 0xFFFF);
            } else {
                s.skip(4u * (n1 + n2 + 2u));
                s.skip(12);
            }
        }
        if (s.ended())
            break;
    }
    return 0;
}

int readLetters(Source& s, WpsCtx* c)
{
    const Lay l = layOf(c);
    s.skip(elementHead(l));
    s.skip(26);
    if (l == k2000) {
        uint32_t b = s.u8();
        if (b == 0xFF)
            b = s.u16();
        if (b > s.remaining()) {
            s.stop();
            return 0;
        }
        std::vector<uint8_t> run(b);
        s.read(run.data(), b);
        // An odd last byte is no whole unit and is left out.
        for (size_t i = 0; i + 1 < run.size(); i += 2) {
            const uint8_t lo = run[i], hi = run[i + 1];
            if (hi != 0)
                WriteGbk2(c, lo, hi);
            else if (lo == 0x80)
                WriteUcs4(c, 0x20AC);
            else if ((lo >= 210 && lo <= 212) || (lo >= 226 && lo <= 228))
                WriteUcs4(c, CharMapping(lo));
            else
                WriteByte1(c, static_cast<uint8_t>(CharMapping(lo)));
        }
    } else {
        const uint32_t n = s.u32();
        std::vector<uint32_t> cells;
        if (!ReadCells(s, n, cells))
            return 0;
        for (uint32_t x : cells) {
            if (l == k2002) {
                WriteUcs4(c, x == 0x80 ? 0x20AC : (CharMapping(x) & 0xFFFF));
            } else if ((x >> 8) & 0xFF) {
                WriteGbk2(c, static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8));
            } else {
                WriteUcs4(c, x);
            }
        }
    }
    s.skip(11);
    return 0;
}

// ---- form fields -------------------------------------------------------------------
//
// Steps: <n> bytes; P a property block; V the value text (v: its count is
// the low 16 bits of the field); C a counted string (c: low 16 bits); E a
// short string whose length byte 255 gives way to a 16-bit length; s a
// short string without that escape; I a 32-bit count of short strings
// (Ie: with the escape); T a class tag and, for a non-zero type, an
// object list.
struct FieldKind {
    uint16_t code;
    const char* body2002;
    const char* body2001;
};

const FieldKind kFields[] = {
    {1179, "18 P P P P v c E 6", "310 V 180 E 6"},                // text field
    {1332, "18 P P P v c 14 E 6", "282 V T 26 E 6"},              // multi-line text
    {1533, "18 P P P 32", "338"},                                 // check box
    {1391, "18 P P P 36", "342"},                                 // option button
    {1551, "18 P P P P V C 8 I 2", "310 V 188 Ie 2"},             // combo box
    {1552, "18 P P P P V C 19", "310 V 199"},                     // calendar
    {1781, "18 P P P P V C 4 E E E 2", "20 s 289 V 184 s s s 2"}, // mail button
};

const FieldKind* findField(uint16_t code)
{
    for (const FieldKind& k : kFields)
        if (k.code == code)
            return &k;
    return nullptr;
}

void shortString(Source& s, bool escape)
{
    uint32_t n = s.u8();
    if (escape && n == 255)
        n = s.u16();
    s.skip(n);
}

void valueText(Source& s, WpsCtx* c, bool low16)
{
    uint32_t n = s.u32();
    if (low16)
        n &= 0xFFFF;
    const bool l2001 = c->version == 2001;
    if (n > s.remaining() / 4) {
        s.stop();
        n = 0;
    }
    std::vector<uint8_t> raw(static_cast<size_t>(n) * 4);
    s.read(raw.data(), raw.size());
    if (!l2001) {
        // The cells as they stand, little-endian UCS-4, without mapping.
        WPSWrite(raw.data(), raw.size(), c, 2);
        return;
    }
    for (size_t i = 0; i < raw.size(); i += 4) {
        if (raw[i + 1] != 0)
            WriteGbk2(c, raw[i], raw[i + 1]);
        else
            WPSWrite(raw.data() + i, 4, c, 2);
    }
    WriteEntertoText(c);
}

int readField(Source& s, const FieldKind& k, WpsCtx* c)
{
    const char* p = c->version == 2001 ? k.body2001 : k.body2002;
    while (*p && !s.ended()) {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        const std::string op(start, static_cast<size_t>(p - start));
        if (op.empty())
            break;
        if (op[0] >= '0' && op[0] <= '9') {
            s.skip(std::strtoul(op.c_str(), nullptr, 10));
        } else if (op == "P") {
            ReadProperty(s);
        } else if (op == "V" || op == "v") {
            valueText(s, c, op == "v");
        } else if (op == "C" || op == "c") {
            uint32_t n = s.u32();
            s.skip(op == "c" ? (n & 0xFFFF) : n);
        } else if (op == "E" || op == "s") {
            shortString(s, op == "E");
        } else if (op == "I" || op == "Ie") {
            const uint32_t n = s.u32();
            for (uint32_t i = 0; i < n && !s.ended(); ++i)
                shortString(s, op == "Ie");
        } else if (op == "T") {
            uint16_t type = 0;
            GetObjType(s, c, &type);
            if (type != 0)
                ReadObjList(s, c);
        }
    }
    return 0;
}

} // namespace

bool IsFormulaKind(uint16_t type, int version)
{
    if (version == 1997)
        return false;
    if (type == kLetters || findForm(type))
        return true;
    return version != 2000 && findField(type) != nullptr;
}

int ReadFormulaKind(Source& s, uint16_t type, WpsCtx* c)
{
    if (type == kLetters)
        return readLetters(s, c);
    if (const FormKind* k = findForm(type))
        return readForm(s, *k, c);
    if (const FieldKind* k = findField(type))
        return readField(s, *k, c);
    return 0;
}

} // namespace vyrkswps
