// Fields: a field's content is collected by the text writers; at its end
// ReadField decides from the field's keyword what of it is written: as a
// rule the field result, for some keywords their display text, for some
// nothing.
#include "doc_internal.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vyrdoc {

namespace {

struct FieldKeyword {
    const char* word;
    int mode;
};

// The keyword table; the first entry the keyword begins with wins.
const FieldKeyword kFieldKeywords[] = {
    {"=", 0},
    {"ADVANCE", 0},
    {"ASK", 0},
    {"AUTHOR", 0},
    {"AUTOTEXT", 0},
    {"COMMENTS", 0},
    {"COMPARE", 0},
    {"CREATEDATE", 0},
    {"DATABASE", 0},
    {"DATE", 0},
    {"DOCPROPERTY", 0},
    {"EDITTIME", 0},
    {"EMBED", 0},
    {"FILENAME", 1},
    {"FILESIZE", 0},
    {"FILLIN", 0},
    {"FORMCHECKBOX", 0},
    {"FORMDROPDOWN", 0},
    {"FORMTEXT", 0},
    {"GOTOBUTTON", 0},
    {"IF", 0},
    {"INCLUDEPICTURE", 0},
    {"INCLUDETEXT", 0},
    {"INDEX", 0},
    {"INFO", 0},
    {"KEYWORDS", 0},
    {"LASTSAVEDBY", 0},
    {"LINK", 0},
    {"MERGEFIELD", 0},
    {"MERGEREC", 0},
    {"MERGESEQ", 0},
    {"NEXT", 0},
    {"NEXTIF", 0},
    {"NOTEREF", 0},
    {"NUMCHARS", 0},
    {"NUMPAGES", 0},
    {"NUMWORDS", 0},
    {"PAGE", 0},
    {"PAGEREF", 0},
    {"PRINT", 0},
    {"PRINTDATE", 0},
    {"PRIVATE", 0},
    {"QUOTE", 0},
    {"RD", 0},
    {"REF", 99},
    {"REVNUM", 0},
    {"SAVEDATE", 0},
    {"SECTION", 0},
    {"SECTIONPAGES", 0},
    {"SEQ", 0},
    {"SET", 0},
    {"SKIPIF", 0},
    {"STYLEREF", 0},
    {"SUBJECT", 0},
    {"TC", 0},
    {"TEMPLATE", 0},
    {"TIME", 99},
    {"TITLE", 0},
    {"TOC", 0},
    {"USERADDRESS", 0},
    {"USERINITIALS", 0},
    {"USERNAME", 0},
    {"XE", 0},
    {"AUTONUM", 0},
    {"AUTONUMLGL", 0},
    {"AUTONUMOUT", 0},
};

bool startsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Writes units by the rule of mode 0, 1 or 99 from the given skipping state.
void writeUnits(const uint16_t* u, int count, uint16_t* out, int* n, int mode, bool skipping)
{
    for (int i = 0; i < count; ++i) {
        uint16_t x = u[i];
        if (mode != 1) {
            if (skipping) {
                // A switch runs up to the next "(", which mode 99 keeps.
                if (x == '(') {
                    skipping = false;
                    if (mode == 99)
                        out[(*n)++] = x;
                }
                continue;
            }
            if (x == '\\') {
                skipping = true;
                continue;
            }
        }
        if (mode != 99 && (x == '(' || x == ')' || x == ','))
            continue;
        out[(*n)++] = x == 0x1E ? 0x2D : x;
    }
}

} // namespace

} // namespace vyrdoc

using namespace vyrdoc;

extern "C" {

uint16_t GetInt(const uint8_t* p)
{
    return p ? Le16(p) : 0;
}

uint32_t GetLongInt(const uint8_t* p)
{
    return p ? Le32(p) : 0;
}

// out must hold 2 x count units (mode 2 writes the result and then the code).
int control_28_29(const char* marks, const uint16_t* units, int count, uint16_t* out, int* outCount,
                  int mode)
{
    (void)marks;
    if (!outCount)
        return 1;
    *outCount = 0;
    if (count < 1 || !units || !out)
        return 0;
    if (mode != 2) {
        writeUnits(units, count, out, outCount, mode, false);
        return 0;
    }
    bool separator = false;
    for (int i = 0; i < count; ++i) {
        if (separator)
            out[(*outCount)++] = units[i];
        else if (units[i] == 0x14)
            separator = true;
    }
    writeUnits(units, count, out, outCount, 0, separator);
    return 0;
}

// out must hold count units.
void control_macrobutton(const char* marks, const uint16_t* units, int count, uint16_t* out,
                         int* outCount, int mode)
{
    (void)marks;
    (void)mode;
    if (!outCount)
        return;
    *outCount = 0;
    if (count < 15 || !units || !out)
        return;
    // The macro name runs from index 14 to the first space; the display
    // text follows it.
    int i = 14;
    while (i < count && units[i] != ' ')
        ++i;
    for (++i; i < count; ++i)
        out[(*outCount)++] = units[i];
}

// out must hold 2 x length units.
int vbfieldget(const char* marks, const char* content, int length, int width, uint16_t* out,
               int* outCount)
{
    if (outCount)
        *outCount = 0;
    if ((width != 1 && width != 2) || !outCount || !out || (!content && length > 0))
        return 1;
    if (length <= 0)
        return 0;
    try {
        const uint8_t* c = reinterpret_cast<const uint8_t*>(content);
        const int g = width == 1 ? length : length / 2;
        std::vector<uint16_t> u(static_cast<size_t>(g) + 1, 0);
        for (int i = 0; i < g; ++i)
            u[i] = width == 1 ? c[i] : Le16(c + 2 * i);

        std::string kw;
        int i = 0;
        int looked = 0;
        bool ended = false;
        for (; i < g && looked < 255; ++i, ++looked) {
            uint16_t x = u[i];
            if (x == 0x07)
                return 0;
            if (x == ' ')
                continue;
            if (x == '\\' || x == 0x14 || x == 0x15) {
                ended = true;
                break;
            }
            if (startsWith(kw, "EQ") || startsWith(kw, "eq"))
                return 0; // EQ with more text behind it
            if (kw == "SYMBOL" || kw == "symbol" || kw == "MACROBUTTON" || kw == "macrobutton") {
                ended = true;
                break;
            }
            kw.push_back(static_cast<char>(x & 0xFF));
        }
        const int kwEnd = ended ? i + 1 : i;
        // A field with no switch has its separator right behind the keyword
        // (and its arguments): the keyword ends there and the result follows
        // it, as it follows the separator after a switch.
        const int resultSearch = ended && u[i] == 0x14 ? i : kwEnd;
        const uint16_t* all = u.data();

        if (startsWith(kw, "SEQ") || startsWith(kw, "seq") || startsWith(kw, "DATE") ||
            startsWith(kw, "date"))
            return control_28_29(marks, all, g, out, outCount, 2);
        if (startsWith(kw, "MACROBUTTON") || startsWith(kw, "macrobutton")) {
            control_macrobutton(marks, all, g, out, outCount, 0);
            return 0;
        }
        if (startsWith(kw, "FORMTEXT") || startsWith(kw, "formtext"))
            return control_28_29(marks, all, g, out, outCount, 2);
        if (startsWith(kw, "HYPERLIN") || startsWith(kw, "hyperlin"))
            return control_28_29(marks, all + kwEnd, g - kwEnd, out, outCount, 2);
        if (startsWith(kw, "PAGE") || startsWith(kw, "page"))
            return 0;

        for (const FieldKeyword& k : kFieldKeywords) {
            if (!startsWith(kw, k.word))
                continue;
            // The result follows the first separator outside nested fields.
            int depth = 0;
            for (int j = resultSearch, seen = 0; j < g && seen < 255; ++j, ++seen) {
                uint16_t x = u[j];
                if (x == 0x07)
                    break;
                if (x == 0x13) {
                    ++depth;
                } else if (x == 0x15) {
                    if (depth > 0)
                        --depth;
                } else if (x == 0x14 && depth == 0) {
                    return control_28_29(marks, all + j + 1, g - j - 1, out, outCount, k.mode);
                }
            }
            return 0;
        }

        if (kw == "EQ" || kw == "eq") {
            bool afterBackslash = kwEnd > 0 && u[kwEnd - 1] == '\\';
            if (afterBackslash && kwEnd < g &&
                (u[kwEnd] == 'B' || u[kwEnd] == 'b' || u[kwEnd] == 'A' || u[kwEnd] == 'a'))
                return control_28_29(marks, all + kwEnd, g - kwEnd, out, outCount, 0);
            for (int j = kwEnd; j < g; ++j) {
                if (u[j] == '\\') {
                    afterBackslash = true;
                } else if (u[j] == '(' && afterBackslash) {
                    return control_28_29(marks, all + j + 1, g - j - 1, out, outCount, 0);
                }
            }
            return 0;
        }

        // A font switch: its name is passed over and the rest written.
        for (int j = std::max(kwEnd - 1, 0), seen = 0; j + 1 < g && seen < 80; ++j, ++seen) {
            if (u[j] > 0x7F || u[j] == '(')
                break;
            if (u[j] != '\\' || (u[j + 1] != 'F' && u[j + 1] != 'f'))
                continue;
            int q = j + 2;
            while (q < g && u[q] == ' ')
                ++q;
            if (q < g && u[q] == '"') {
                ++q;
                while (q < g && u[q] != '"')
                    ++q;
                if (q < g)
                    ++q;
            } else {
                while (q < g && u[q] != ' ')
                    ++q;
            }
            return control_28_29(marks, all + q, g - q, out, outCount, 0);
        }
        return 0;
    } catch (...) {
        *outCount = 0;
        return 1;
    }
}

} // extern "C"

namespace vyrdoc {

int ReadField(BIGBUS* b, int wide)
{
    if (b->InCode)
        return QF_OK; // a second-level field writes nothing of its own
    uint32_t len = b->ResultLen;
    if (len == 0)
        return QF_OK;
    const uint8_t* src = b->ResultBuf.data();
    std::vector<uint8_t> narrowed;
    int width = 2;
    if (b->isWord95() && b->NarrowText95) {
        width = 1;
    } else if (!wide) {
        // Leading characters stored as byte pairs with a zero high byte are
        // narrowed to one byte each.
        uint32_t pairs = 0;
        while (pairs < len / 4 && src[2 * pairs + 1] == 0)
            ++pairs;
        width = 1;
        if (pairs > 0) {
            narrowed.reserve(len - pairs);
            for (uint32_t k = 0; k < pairs; ++k)
                narrowed.push_back(src[2 * k]);
            narrowed.insert(narrowed.end(), src + 2 * pairs, src + len);
            src = narrowed.data();
            len -= pairs;
        }
    }
    std::vector<uint16_t> out(2 * static_cast<size_t>(len) + 16, 0);
    int n = 0;
    if (vbfieldget(nullptr, reinterpret_cast<const char*>(src), static_cast<int>(len), width,
                   out.data(), &n) != 0 ||
        n <= 0)
        return QF_OK;
    if (b->isWord95() && !b->NarrowText95) {
        // Two-byte text: units the code table maps go out as UTF-16, the
        // others as their two bytes in the document's character set.
        size_t i = 0;
        while (i < static_cast<size_t>(n)) {
            uint16_t x = out[i];
            if (x <= 0x0C) {
                ++i;
                continue;
            }
            uint16_t mapped = x <= 0x7F ? x : GetCHWord97(x);
            int st;
            if (mapped) {
                st = WriteHostUnits(b, &mapped, 1);
            } else {
                uint8_t bytes[2] = {static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(x >> 8)};
                SetGroupName(b, b->DocCharset);
                st = WriteDiskFile(b, bytes, 2);
            }
            if (st != QF_OK)
                return st;
            ++i;
        }
        return QF_OK;
    }
    std::vector<uint16_t> kept;
    kept.reserve(static_cast<size_t>(n));
    bool separator = false;
    for (int i = 0; i < n; ++i) {
        uint16_t x = out[i];
        if (x == 0x14) {
            separator = true;
            continue;
        }
        // Past a separator only page breaks and the guillemets that frame
        // a merge field's name are kept. The guillemets stay U+00AB and
        // U+00BB: the much-less-than and much-greater-than signs that look
        // like them are other characters, and searches for the name miss.
        if (separator && x != 0x0C && x != 0xAB && x != 0xBB)
            continue;
        if (x == 0x01 || x == 0x08)
            continue;
        if (x == 0x0C)
            x = 0x0D;
        kept.push_back(x);
    }
    if (b->isWord95() && b->NarrowText95 &&
        std::all_of(kept.begin(), kept.end(), [](uint16_t u) { return u < 0x100; })) {
        // One-byte results are bytes of the document's set, as its text.
        const std::vector<uint8_t> bytes(kept.begin(), kept.end());
        SetGroupName(b, b->NarrowCharset);
        return WriteDiskFile(b, bytes.data(), bytes.size());
    }
    return WriteHostUnits(b, kept.data(), kept.size());
}

} // namespace vyrdoc
