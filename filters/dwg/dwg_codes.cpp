// The drawing program's inline formatting inside text strings: format
// codes with arguments, braces, stacked fractions, '%%' control codes,
// '\U+XXXX' escapes, GDT symbol letters and paragraph breaks. A string is
// cleaned in four steps, always in this order: the codes of the first step,
// the GDT letters, the multibyte escapes (dwg_conv.cpp), and the codes left
// at the end. The steps work on 16-bit units; the strings of the file are
// little-endian.
#include "dwg_internal.h"

#include <cstring>
#include <string>

namespace vyrdwg {

namespace {

using Units = std::u16string;

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

Units toUnits(const std::vector<uint8_t>& s, uint32_t len)
{
    Units u;
    u.reserve(len / 2);
    for (uint32_t p = 0; p + 1 < len + 0u && p + 1 < s.size(); p += 2)
        u.push_back(static_cast<char16_t>(GetWord(s.data() + p)));
    return u;
}

void toBytes(const Units& u, std::vector<uint8_t>& s, uint32_t* len)
{
    s.assign(2 * u.size() + 2, 0);
    for (size_t i = 0; i < u.size(); ++i) {
        s[2 * i] = static_cast<uint8_t>(u[i] & 0xFF);
        s[2 * i + 1] = static_cast<uint8_t>(u[i] >> 8);
    }
    *len = static_cast<uint32_t>(2 * u.size());
}

// The units before the first zero unit.
void cutAtZero(Units& u)
{
    const size_t z = u.find(u'\0');
    if (z != Units::npos)
        u.resize(z);
}

bool at(const Units& u, size_t i, const char16_t* pattern)
{
    const size_t n = std::char_traits<char16_t>::length(pattern);
    return i + n <= u.size() && u.compare(i, n, pattern) == 0;
}

// A '%%' code whose code unit stands at c; appends its output and returns
// the index of the last unit consumed.
size_t percentCode(const Units& u, size_t c, Units& out, int kind)
{
    const char16_t code = u[c];
    switch (code) {
    case u'c':
    case u'C':
        out.push_back(u'\u03C6');
        return c;
    case u'd':
    case u'D':
        out.push_back(u'\u00B0');
        return c;
    case u'p':
    case u'P':
        out.push_back(u'\u00B1');
        return c;
    case u'%':
        out.push_back(u'%');
        return c;
    case u'o':
    case u'O':
    case u'u':
    case u'U':
        return c;
    default:
        break;
    }
    if (code == u'v' && kind == kKindTolerance)
        return c;
    if (kind != kKindText) {
        out += u"%%";
        out.push_back(code);
        return c;
    }
    if (!isDigit(code)) {
        out.push_back(code);
        return c;
    }
    size_t e = c;
    int v = 0;
    while (e < u.size() && e < c + 3 && isDigit(u[e]))
        v = v * 10 + (u[e++] - u'0');
    if (v == 0)
        return e - 1;
    out.push_back(v >= 32 && v <= 126 ? static_cast<char16_t>(v) : u'?');
    return e - 1;
}

// The first step: codes with arguments, braces of MTEXT and TOLERANCE
// strings, stacked text, '%%' codes and '\U+' escapes. Sets GdtFlag when
// the string switches to the GDT font.
void removeAttrib(Units& u, DwgContext* ctx)
{
    const size_t n = u.size();
    const int kind = ctx->TextKind;
    Units out;
    out.reserve(n);
    size_t ps = 0; // start of the pending run of units that stay
    unsigned slashes = 0;
    bool stacked = false, begun = false, caret = false, slash = false;
    auto flush = [&](size_t end) {
        if (end > ps)
            out.append(u, ps, end - ps);
    };
    for (size_t p = 0; p < n; ++p) {
        const char16_t c = u[p];
        if (slashes == 0) {
            if (stacked && !begun) {
                if (c == u' ' || c == u'\t') {
                    ps = p + 1;
                } else {
                    begun = true;
                    ps = p;
                }
                continue;
            }
            if (stacked && c == u';') {
                flush(p);
                ps = p + 1;
                stacked = begun = caret = slash = false;
                continue;
            }
            if (c == u'{' || c == u'}') {
                if (kind == kKindMText || kind == kKindTolerance) {
                    flush(p);
                    ps = p + 1;
                }
                continue;
            }
            if (c == u'%' && p + 1 < n && u[p + 1] == u'%') {
                flush(p);
                if (p + 2 < n) {
                    p = percentCode(u, p + 2, out, kind);
                    ps = p + 1;
                } else {
                    ps = n;
                    p = n;
                }
                continue;
            }
            if (c == u'\\') {
                slashes = 1;
                continue;
            }
            if (c == u'^' && p + 1 < n) {
                if (stacked && !caret) {
                    flush(p);
                    if (u[p + 1] == u' ')
                        ++p;
                    ps = p + 1;
                    caret = true;
                    begun = false;
                }
                continue;
            }
            if ((c == u'#' || c == u'/') && stacked && !slash) {
                u[p] = u'/';
                slash = true;
            }
            continue;
        }
        // c follows a run of backslashes.
        if (c == u'\\') {
            ++slashes;
            continue;
        }
        const unsigned run = slashes;
        slashes = 0;
        if (run % 2 == 0) {
            flush(p - (run / 2 - 1));
            ps = p;
            continue;
        }
        if (c == u'F' && at(u, p + 1, u"gdt;") && p + 5 < n) {
            ctx->GdtFlag = 1;
            continue;
        }
        switch (c) {
        case u'A':
        case u'C':
        case u'F':
        case u'H':
        case u'T':
        case u'W':
        case u'f':
        case u'p': {
            // AC1015 strings keep the paragraph code; the last step makes
            // its backslash and letter a line end.
            if (c == u'p' && ctx->Version == 15)
                continue;
            flush(p - 1);
            const size_t semi = u.find(u';', p);
            if (semi == Units::npos) {
                ps = n;
                p = n;
            } else {
                ps = semi + 1;
                p = semi;
            }
            continue;
        }
        case u'S':
            flush(p - 1);
            ps = p + 1;
            stacked = true;
            begun = caret = slash = false;
            continue;
        case u'L':
        case u'O':
        case u'P':
        case u'Q':
        case u'^':
        case u'l':
        case u'o':
        case u'~':
            continue;
        case u'U':
            if (p + 5 < n && u[p + 1] == u'+') {
                flush(p - 1);
                out.push_back(static_cast<char16_t>(
                    str2i(reinterpret_cast<const uint16_t*>(u.data() + p + 2), 4, 16)));
                ps = p + 6;
                p += 5;
            }
            continue;
        default:
            flush(p - (run / 2 + 1));
            ps = p;
            continue;
        }
    }
    flush(n);
    cutAtZero(out);
    u.swap(out);
}

// The second step: '\Fgdt;' and its letter become one symbol. The 8-bit
// builds write the four letter symbols as plain capitals.
void searchEnter(Units& u, bool eightBit)
{
    Units out;
    out.reserve(u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        if (at(u, i + 1, u"Fgdt;")) {
            const char16_t letter = i + 6 < u.size() ? u[i + 6] : u'\0';
            char16_t sym;
            switch (letter) {
            case u'l':
                sym = eightBit ? u'L' : u'\uFF2C';
                break;
            case u'm':
                sym = eightBit ? u'M' : u'\uFF2D';
                break;
            case u'n':
                sym = u'\u03C6';
                break;
            case u'p':
                sym = eightBit ? u'P' : u'\uFF30';
                break;
            case u's':
                sym = eightBit ? u'S' : u'\uFF33';
                break;
            default:
                sym = u'\u3013';
                break;
            }
            out.push_back(sym);
            i += 6;
            continue;
        }
        out.push_back(u[i]);
    }
    cutAtZero(out);
    u.swap(out);
}

bool isOneOf(char16_t c, const char16_t* set)
{
    for (; *set; ++set) {
        if (*set == c)
            return true;
    }
    return false;
}

// The last step: paragraph breaks become line ends, the codes left are
// removed, then brace pairs. The 8-bit builds also turn '%%d' into the
// degree sign here.
void sCodeChg(Units& u, bool eightBit)
{
    size_t i = 0;
    while (i < u.size()) {
        // Every rule but the last begins with one of these three units.
        if (u[i] != u'\\' && u[i] != u'%' && u[i] != u'{') {
            ++i;
            continue;
        }
        const size_t left = u.size() - i;
        if (left >= 2 && u[i] == u'\\' && (u[i + 1] == u'p' || u[i + 1] == u'P')) {
            u[i] = u'\r';
            u[i + 1] = u'\n';
            ++i;
        } else if (at(u, i, u"%%v")) {
            u.erase(i, 3);
            if (!(at(u, i, u"%%v") || at(u, i, u"{\\Fgdt")))
                ++i;
        } else if (at(u, i, u"{\\Fgdt") && left >= 9) {
            u.erase(i, 9);
            if (!(u.size() - i >= 3 && (at(u, i, u"%%v") || at(u, i, u"{\\Fgdt"))))
                ++i;
        } else if (left >= 7 && u[i] == u'{' && u[i + 1] == u'\\' && u[i + 3] == u'\\' &&
                   u[i + 6] == u'}') {
            u[i] = u[i + 5];
            u.erase(i + 1, 6);
        } else if (left >= 2 && u[i] == u'\\' && u[i + 1] == u'~') {
            // A non-breaking space: the words on both sides stay apart.
            u.replace(i, 2, 1, u' ');
            ++i;
        } else if (left >= 2 && u[i] == u'\\' && isOneOf(u[i + 1], u"LlOoWQFH{}")) {
            u.erase(i, 2);
            ++i;
        } else if (left >= 3 && u[i] == u'\\' && isOneOf(u[i + 1], u"ACT")) {
            u.erase(i, 3);
            ++i;
        } else if (left >= 2 && u[i] == u'\\' && u[i + 1] == u'\\') {
            u.erase(i, 1);
            ++i;
        } else if (left >= 3 && u[i] == u'%' && u[i + 1] == u'%' && isOneOf(u[i + 2], u"OoUu")) {
            u.erase(i, 3);
            ++i;
        } else if (left >= 3 && u[i] == u'%' && u[i + 1] == u'%' &&
                   (u[i + 2] == u'p' || u[i + 2] == u'P')) {
            u.replace(i, 3, 1, u'\u00B1');
            ++i;
        } else if (left >= 3 && u[i] == u'%' && u[i + 1] == u'%' && u[i + 2] == u'c') {
            u.replace(i, 3, 1, u'\u03C6');
            ++i;
        } else if (eightBit && left >= 3 && u[i] == u'%' && u[i + 1] == u'%' && u[i + 2] == u'd') {
            u.replace(i, 3, 1, u'\u00B0');
            ++i;
        } else if (at(u, i, u"%%%")) {
            u.erase(i + 1, 2);
            if (!at(u, i, u"%%"))
                ++i;
        } else {
            ++i;
        }
    }
    // Brace pairs; the scan goes on at the index that followed the '}'.
    i = 0;
    while (i < u.size()) {
        if (u[i] == u'{' && i + 1 < u.size()) {
            const size_t close = u.find(u'}', i + 1);
            if (close != Units::npos) {
                u.erase(close, 1);
                u.erase(i, 1);
                i = close + 1;
                continue;
            }
        }
        ++i;
    }
    for (i = 0; i + 1 < u.size(); ++i) {
        if (u[i] == u'\\' && (u[i + 1] == u'p' || u[i + 1] == u'P')) {
            u[i] = u'\r';
            u[i + 1] = u'\n';
            ++i;
        }
    }
}

} // namespace

int32_t str2i(const uint16_t* text, size_t n, int radix)
{
    int32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (radix == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (radix == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        const int base = (radix == 2 || radix == 8 || radix == 16) ? radix : 10;
        if (d >= base)
            break;
        v = static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(base) +
                                 static_cast<uint32_t>(d));
    }
    return v;
}

int RemoveAttrib(std::vector<uint8_t>& s, uint32_t* len, DwgContext* ctx)
{
    Units u = toUnits(s, *len);
    removeAttrib(u, ctx);
    toBytes(u, s, len);
    return QF_OK;
}

int SearchEnter(std::vector<uint8_t>& s, uint32_t* len)
{
    Units u = toUnits(s, *len);
    searchEnter(u, false);
    toBytes(u, s, len);
    return QF_OK;
}

int SCodeChg(std::vector<uint8_t>& s, uint32_t* len)
{
    Units u = toUnits(s, *len);
    sCodeChg(u, false);
    toBytes(u, s, len);
    return QF_OK;
}

int CleanText(DwgContext* ctx, std::vector<uint8_t>& s, uint32_t* len)
{
    Units u = toUnits(s, *len);
    removeAttrib(u, ctx);
    if (ctx->GdtFlag == 1)
        searchEnter(u, ctx->eightBit());
    ctx->GdtFlag = 0;
    toBytes(u, s, len);
    // AC1015 strings hold no multibyte escapes.
    if (ctx->Version != 15) {
        const int st = ChangePageCode(ctx, s, len);
        if (st != QF_OK)
            return st;
    }
    u = toUnits(s, *len);
    sCodeChg(u, ctx->eightBit());
    toBytes(u, s, len);
    return QF_OK;
}

} // namespace vyrdwg
