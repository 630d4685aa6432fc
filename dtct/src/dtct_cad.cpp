// Drawings and QuarkXPress documents: named by a format string only, written
// into the request record by the detectors themselves.
#include "dtct_internal.h"

#include <cstring>
#include <string>

namespace {

struct VersionName {
    const char* version; // "AC1015" and so on
    const char* name;
};

const VersionName kAsciiDxf[] = {
    {"AC1014", "AutoCAD R14/LT97 DXF"}, {"AC1012", "AutoCAD R13/LT95 DXF"},
    {"AC1015", "AutoCAD 2000 DXF"},     {"AC1018", "AutoCAD 2000 DXF"},
    {"AC1021", "AutoCAD 2007 DXF"},     {"AC1024", "AutoCAD 2010 DXF"},
    {"AC1006", "AutoCAD GX-III DXF"},   {"AC1009", "AutoCAD GX-5/R12 DXF"},
};

const VersionName kBinaryDxf[] = {
    {"AC1014", "AutoCAD R14/LT97 DXF BIN"}, {"AC1012", "AutoCAD R13/LT95 DXF BIN"},
    {"AC1015", "AutoCAD 2000 DXF BIN"},     {"AC1006", "AutoCAD GX-III DXF BIN"},
    {"AC1009", "AutoCAD GX-5/R12 DXF BIN"},
};

const VersionName kDwg[] = {
    {"AC1024", "AutoCAD 2010 DWG"},     {"AC1021", "AutoCAD 2007 DWG"},
    {"AC1018", "AutoCAD 2000 DWG"},     {"AC1015", "AutoCAD 2000 DWG"},
    {"AC1014", "AutoCAD R14/LT97 DWG"}, {"AC1012", "AutoCAD R13/LT95 DWG"},
    {"AC1013", "AutoCAD R13/LT95 DWG"}, {"AC1006", "AutoCAD GX-III DWG"},
    {"AC1009", "AutoCAD GX-5/R12 DWG"},
};

template <size_t N> const char* nameOf(const VersionName (&table)[N], const unsigned char* version)
{
    for (const VersionName& v : table)
        if (std::memcmp(version, v.version, 6) == 0)
            return v.name;
    return nullptr;
}

// Versions written by AutoCAD 2013 and later, which no filter reads: named,
// so that the drawing is answered with a status and never read as text.
const VersionName kLaterDxf[] = {
    {"AC1027", "AutoCAD 2013 DXF"},
    {"AC1032", "AutoCAD 2018 DXF"},
};

const VersionName kLaterBinaryDxf[] = {
    {"AC1018", "AutoCAD 2004 DXF BIN"}, {"AC1021", "AutoCAD 2007 DXF BIN"},
    {"AC1024", "AutoCAD 2010 DXF BIN"}, {"AC1027", "AutoCAD 2013 DXF BIN"},
    {"AC1032", "AutoCAD 2018 DXF BIN"},
};

const VersionName kLaterDwg[] = {
    {"AC1027", "AutoCAD 2013 DWG"},
    {"AC1032", "AutoCAD 2018 DWG"},
};

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The lines of an ASCII DXF in the head: LF or CR LF ends, the text ends at
// the first NUL (the head is zero-filled past what was read). A line that
// the head cuts short is no line.
struct DxfLines {
    const unsigned char* h;
    int32_t n;
    int32_t pos = 0;

    bool next(const unsigned char** text, int32_t* len)
    {
        if (pos >= n)
            return false;
        int32_t q = pos;
        while (q < n && h[q] != '\n' && h[q] != 0)
            ++q;
        if (q >= n || h[q] != '\n')
            return false;
        int32_t e = q;
        if (e > pos && h[e - 1] == '\r')
            --e;
        *text = h + pos;
        *len = e - pos;
        pos = q + 1;
        return true;
    }
};

// One group: a code line (a decimal number, blanks around it as writers pad
// it) and its value line, trailing blanks dropped.
struct DxfGroup {
    int code = -1;
    std::string value;
};

bool nextGroup(DxfLines& lines, DxfGroup* g)
{
    const unsigned char* t;
    int32_t len;
    if (!lines.next(&t, &len))
        return false;
    int32_t i = 0;
    while (i < len && isBlank(t[i]))
        ++i;
    const int32_t digits = i;
    int code = 0;
    while (i < len && isDigit(t[i]) && i - digits < 4)
        code = code * 10 + (t[i++] - '0');
    if (i == digits)
        return false;
    while (i < len && isBlank(t[i]))
        ++i;
    if (i != len)
        return false;
    if (!lines.next(&t, &len))
        return false;
    while (len > 0 && isBlank(t[len - 1]))
        --len;
    g->code = code;
    g->value.assign(reinterpret_cast<const char*>(t), static_cast<size_t>(len));
    return true;
}

bool isSectionName(const std::string& v)
{
    static const char* const kSections[] = {"HEADER",   "CLASSES", "TABLES",         "BLOCKS",
                                            "ENTITIES", "OBJECTS", "THUMBNAILIMAGE", "ACDSDATA"};
    for (const char* name : kSections)
        if (v == name)
            return true;
    return false;
}

// Where the first group code that is no comment starts. Many writers put
// comment pairs (group code 999, then the comment's line) in front of the
// first section, and some pad group codes with blanks; the header's layout
// is counted from the group code that opens the first section. -1 when the
// comments run past what was read.
int32_t firstGroupAt(const KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    const int32_t n = ctx->bufLen;
    int32_t p = 0;
    for (;;) {
        int32_t q = p;
        while (q < n && isBlank(h[q]))
            ++q;
        if (n - q < 3 || std::memcmp(h + q, "999", 3) != 0)
            return p;
        q += 3;
        while (q < n && isBlank(h[q]))
            ++q;
        if (q < n && h[q] == '\r')
            ++q;
        if (q >= n || h[q] != '\n')
            return p; // no group-code line of its own
        // The comment's line, whatever it holds.
        const void* end = std::memchr(h + q + 1, '\n', static_cast<size_t>(n - q - 1));
        if (!end)
            return -1;
        p = static_cast<int32_t>(static_cast<const unsigned char*>(end) - h) + 1;
    }
}

// The version where the four fixed layouts of a header put "$ACADVER"
// (CR LF with padded codes, LF padded, CR LF unpadded, LF unpadded): a file
// whose sections are damaged is still a drawing for its filter to judge.
// Empty when none holds it.
std::string fixedHeaderVersion(const KvFileDetect* ctx)
{
    static const int kVariable[][2] = {{32, 47}, {27, 40}, {26, 39}, {21, 32}};
    const unsigned char* h = ctx->head;
    const int32_t base = firstGroupAt(ctx);
    for (const auto& at : kVariable) {
        if (base < 0 || base > kHeadSize - (at[1] + 6) ||
            std::memcmp(h + base + at[0], "$ACADVER", 8) != 0)
            continue;
        return std::string(reinterpret_cast<const char*>(h + base + at[1]), 6);
    }
    return std::string();
}

// An ASCII DXF is told by its structure: comment groups (999), then the
// groups 0 SECTION and 2 with a section's name, however the writer pads its
// group codes and ends its lines. The version is the value of $ACADVER in
// the header; a file without one (no header, or a header without the
// variable, as most small R12-style writers make) is an R12 file. Whether
// the head holds an ASCII DXF; *version receives the version, empty when the
// header does not name one.
bool asciiDxf(const KvFileDetect* ctx, std::string* version)
{
    DxfLines lines{ctx->head, ctx->bufLen};
    DxfGroup g;
    do {
        if (!nextGroup(lines, &g))
            return false;
    } while (g.code == 999);
    if (g.code != 0 || g.value != "SECTION")
        return false;
    if (!nextGroup(lines, &g) || g.code != 2 || !isSectionName(g.value))
        return false;
    version->clear();
    if (g.value != "HEADER")
        return true;
    // AutoCAD writes $ACADVER first; other writers put it where they like,
    // and the head may end before the header does.
    while (nextGroup(lines, &g) && g.code != 0) {
        if (g.code != 9 || g.value != "$ACADVER")
            continue;
        if (nextGroup(lines, &g) && g.code == 1)
            *version = g.value;
        break;
    }
    return true;
}

// "AC10" and two digits: the name of a release.
bool isRelease(const unsigned char* v)
{
    return std::memcmp(v, "AC10", 4) == 0 && isDigit(v[4]) && isDigit(v[5]);
}

// The name of a version that no table holds: the drawing keeps its version
// in the name, shown to the user with the status.
std::string unlistedName(const char* kind, const unsigned char* version, size_t len)
{
    std::string name = std::string("AutoCAD ") + kind + " (";
    for (size_t i = 0; i < len && i < 16; ++i)
        name += (version[i] >= 0x20 && version[i] < 0x7F) ? static_cast<char>(version[i]) : '?';
    return name + ")";
}

void nameDrawing(VYR_DTCTINFO* info, const char* name)
{
    clearOutputs(info);
    copyField(info->adFormatString, sizeof info->adFormatString, name);
}

} // namespace

void SetCADCountry(VYR_DTCTINFO* info, KvFileDetect* ctx)
{
    const char* name = nullptr;
    switch (le16(ctx->head + 19)) {
    case 30:
        name = "English";
        break;
    case 38:
        name = "Japanese";
        break;
    case 39:
        name = "Simplified Chinese";
        break;
    case 41:
        name = "Traditional Chinese";
        break;
    case 40:
        name = "Korean";
        break;
    default:
        break;
    }
    if (name)
        copyField(info->adCountry, sizeof info->adCountry, name);
}

int dtctACAD(VYR_DTCTINFO* info, KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    std::string version;
    bool dxf = asciiDxf(ctx, &version);
    if (!dxf) {
        version = fixedHeaderVersion(ctx);
        dxf = !version.empty();
    }
    if (dxf) {
        if (version.empty())
            version = "AC1009";
        const unsigned char* v = reinterpret_cast<const unsigned char*>(version.c_str());
        const char* name = version.size() == 6 ? nameOf(kAsciiDxf, v) : nullptr;
        if (!name && version.size() == 6)
            name = nameOf(kLaterDxf, v);
        nameDrawing(info, name ? name : unlistedName("DXF", v, version.size()).c_str());
        return 1;
    }
    if (std::memcmp(h, "AutoCAD Binary DXF", 18) == 0) {
        const unsigned char* v = h + 54;
        const char* name = nameOf(kBinaryDxf, v);
        std::string unlisted;
        if (!name && isRelease(v)) {
            name = nameOf(kLaterBinaryDxf, v);
            if (!name) {
                unlisted = unlistedName("DXF BIN", v, 6);
                name = unlisted.c_str();
            }
        }
        if (!name)
            return -1;
        nameDrawing(info, name);
        return 1;
    }
    const char* name = nameOf(kDwg, h);
    std::string unlisted;
    // Any other release: "AC10" and two digits, then the zero bytes that
    // every DWG header of R13 and later has there.
    if (!name && isRelease(h) && h[6] == 0 && ctx->bufLen > 6) {
        name = nameOf(kLaterDwg, h);
        if (!name) {
            unlisted = unlistedName("DWG", h, 6);
            name = unlisted.c_str();
        }
    }
    if (!name)
        return -1;
    nameDrawing(info, name);
    SetCADCountry(info, ctx);
    return 1;
}

int dtctQXD(VYR_DTCTINFO* info, KvFileDetect* ctx)
{
    const unsigned char* h = ctx->head;
    if (std::memcmp(h + 2, "XPR", 3) != 0)
        return -1;
    clearOutputs(info);
    copyField(info->adFormatString, sizeof info->adFormatString, "QuarkXPress");
    if (h[0] == 'I' && h[1] == 'I')
        copyField(info->adSubFormat, sizeof info->adSubFormat, "V4");
    else if (h[0] == 'M' && h[1] == 'M')
        copyField(info->adSubFormat, sizeof info->adSubFormat, "V3.3");
    return 1;
}
