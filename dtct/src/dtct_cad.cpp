// Drawings and QuarkXPress documents: named by a format string only, written
// into the request record by the detectors themselves.
#include "dtct_internal.h"

#include <cstring>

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

bool isBlank(unsigned char c)
{
    return c == ' ' || c == '\t';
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
    // "$ACADVER" where the four layouts of a DXF header put it: CR LF line
    // ends with padded group codes, LF with padded codes, CR LF unpadded,
    // and LF unpadded (as open-source CAD programs write their drawings).
    static const int kVariable[][2] = {{32, 47}, {27, 40}, {26, 39}, {21, 32}};
    const int32_t base = firstGroupAt(ctx);
    for (const auto& at : kVariable) {
        if (base < 0 || base > kHeadSize - (at[1] + 6) ||
            std::memcmp(h + base + at[0], "$ACADVER", 8) != 0)
            continue;
        const char* name = nameOf(kAsciiDxf, h + base + at[1]);
        if (!name)
            return -1; // a DXF header of a version with no name here
        clearOutputs(info);
        copyField(info->adFormatString, sizeof info->adFormatString, name);
        return 1;
    }
    if (std::memcmp(h, "AutoCAD Binary DXF", 18) == 0) {
        const char* name = nameOf(kBinaryDxf, h + 54);
        if (!name)
            return -1;
        clearOutputs(info);
        copyField(info->adFormatString, sizeof info->adFormatString, name);
        return 1;
    }
    const char* name = nameOf(kDwg, h);
    if (!name)
        return -1;
    clearOutputs(info);
    copyField(info->adFormatString, sizeof info->adFormatString, name);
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
