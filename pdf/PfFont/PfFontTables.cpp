// The font layer's constant tables: the encodings into the engine code set,
// the glyph-name table, the Symbol table, the CMap names and the standard
// fonts' metrics. The bulk is generated (tools/gen_font_tables.py) into
// PfFontTables.inc; the widths are kept there as runs and expanded on use.
#include "PdfFont.h"

#include <cstring>
#include <string>
#include <unordered_map>

namespace DER_OVOZOZUZU {

#include "PfFontTables.inc"

// Gives the row of a name in STR_TO_GL_TBL, or -1 for a null or unlisted name. The match is exact,
// case included. Callers such as pfGetTrueValue use the row as an index, so they must test for a
// negative result first.
int LookupGlyphName(const char* name)
{
    // Built once per process (a function-local static is initialised under
    // the runtime's lock) and only read afterwards.
    static const std::unordered_map<std::string, int> index = [] {
        std::unordered_map<std::string, int> m;
        m.reserve(STR_TO_GL_TBL_SIZE * 2);
        // emplace leaves an existing key alone, so a name listed twice keeps its lowest row.
        for (int i = 0; i < STR_TO_GL_TBL_SIZE; ++i)
            m.emplace(STR_TO_GL_TBL[i].name, i);
        return m;
    }();
    // This has to come before find, which builds a std::string from the pointer; doing that from
    // null is undefined.
    if (!name)
        return -1;
    auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

// The low bit of the second column is set for the names ending in V; the Identity pair has 2 and 3
// instead of 0 and 1. Several names may share one third column: 90ms-RKSJ-H and 90msp-RKSJ-H both
// give 90MS-RKSJ-H. The rows are not in strict byte order (Ext-RKSJ-V precedes EUC-H), so a binary
// search by name would miss some.
const CMapRow CMAP_LIST[CMAP_LIST_SIZE] = {
    {"83pv-RKSJ-H", 0, "83PV-RKSJ-H"},
    {"90ms-RKSJ-H", 0, "90MS-RKSJ-H"},
    {"90ms-RKSJ-V", 1, "90MS-RKSJ-V"},
    {"90msp-RKSJ-H", 0, "90MS-RKSJ-H"},
    {"90msp-RKSJ-V", 1, "90MS-RKSJ-V"},
    {"90pv-RKSJ-H", 0, "90PV-RKSJ-H"},
    {"Add-RKSJ-H", 0, "ADD-RKSJ-H"},
    {"Add-RKSJ-V", 1, "ADD-RKSJ-V"},
    {"B5pc-H", 0, "B5pc-H"},
    {"B5pc-V", 1, "B5pc-V"},
    {"CNS-EUC-H", 0, "CNS-EUC-H"},
    {"CNS-EUC-V", 1, "CNS-EUC-V"},
    {"ETen-B5-H", 0, "ETen-B5-H"},
    {"ETen-B5-V", 1, "ETen-B5-V"},
    {"ETenms-B5-H", 0, "ETenms-B5-H"},
    {"ETenms-B5-V", 1, "ETenms-B5-V"},
    {"Ext-RKSJ-H", 0, "EXT-RKSJ-H"},
    {"Ext-RKSJ-V", 1, "EXT-RKSJ-V"},
    {"EUC-H", 0, "EUC-H"},
    {"EUC-V", 1, "EUC-V"},
    {"GB-EUC-H", 0, "GB-EUC-H"},
    {"GB-EUC-V", 1, "GB-EUC-V"},
    {"GBK-EUC-H", 0, "GBK-EUC-H"},
    {"GBK-EUC-V", 1, "GBK-EUC-V"},
    {"GBpc-EUC-H", 0, "GBpc-EUC-H"},
    {"GBpc-EUC-V", 1, "GBpc-EUC-V"},
    {"GBKp-EUC-H", 0, "GBKp-EUC-H"},
    {"GBKp-EUC-V", 1, "GBKp-EUC-V"},
    {"H", 0, "H"},
    {"Identity-H", 2, "IDENTITY"},
    {"Identity-V", 3, "IDENTITY"},
    {"KSC-EUC-H", 0, "KSC-EUC-H"},
    {"KSC-EUC-V", 1, "KSC-EUC-V"},
    {"KSCms-UHC-H", 0, "KSCms-UHC-H"},
    {"KSCms-UHC-V", 1, "KSCms-UHC-V"},
    {"KSCms-UHC-HW-H", 0, "KSCms-UHC-HW-H"},
    {"KSCms-UHC-HW-V", 1, "KSCms-UHC-HW-V"},
    {"KSCpc-EUC-H", 0, "KSCpc-EUC-H"},
    {"UniCNS-UCS2-H", 0, "UNICNS-UCS2-H"},
    {"UniCNS-UCS2-V", 1, "UNICNS-UCS2-V"},
    {"UniCNS-UTF16-H", 0, "UNICNS-UCS2-H"},
    {"UniCNS-UTF16-V", 1, "UNICNS-UCS2-V"},
    {"UniGB-UCS2-H", 0, "UNIGB-UCS2-H"},
    {"UniGB-UCS2-V", 1, "UNIGB-UCS2-V"},
    {"UniGB-UTF16-H", 0, "UNIGB-UCS2-H"},
    {"UniGB-UTF16-V", 1, "UNIGB-UCS2-V"},
    {"UniJIS-UCS2-H", 0, "UNIJIS-UCS2-H"},
    {"UniJIS-UCS2-V", 1, "UNIJIS-UCS2-V"},
    {"UniJIS-UCS2-HW-H", 0, "UNIJIS-UCS2-H"},
    {"UniJIS-UCS2-HW-V", 1, "UNIJIS-UCS2-V"},
    {"UniJIS-UTF16-H", 0, "UNIJIS-UCS2-H"},
    {"UniJIS-UTF16-V", 1, "UNIJIS-UCS2-V"},
    {"UniKS-UCS2-H", 0, "UNIKS-UCS2-H"},
    {"UniKS-UCS2-V", 1, "UNIKS-UCS2-V"},
    {"UniKS-UTF16-H", 0, "UNIKS-UCS2-H"},
    {"UniKS-UTF16-V", 1, "UNIKS-UCS2-V"},
    {"Unknown-Cmap", 0, "UNKNOWN-CMAP"},
    {"V", 1, "V"},
};

// Expands the runs of font i, stored as pairs of a repeat count and a width: the pairs 3, 600, 2,
// 0 would give codes 0 to 2 the width 600 and codes 3 and 4 the width 0.
void StdFontWidths(int i, int32_t out[256])
{
    // Clearing first means that a bad index, or codes past the last run, read as width 0.
    std::memset(out, 0, 256 * sizeof(int32_t));
    if (i < 0 || i >= kStdFontCount)
        return;
    int code = 0;
    // The end of a font's runs is the next font's offset, so the offsets need one entry more than
    // there are fonts.
    for (int r = kStdWidthOffsets[i]; r + 1 < kStdWidthOffsets[i + 1] && code < 256; r += 2) {
        for (int n = 0; n < kStdWidthRuns[r] && code < 256; ++n)
            out[code++] = kStdWidthRuns[r + 1];
    }
}

// For fonts 0 to 11 a code found in kReassignedCodes takes its width from the matching column of
// kStdReassignedWidths; otherwise byCode decides.
int StdEngineGlyphWidth(int i, const int32_t byCode[256], unsigned char code)
{
    if (i < 0 || i >= 12)
        return byCode[code];
    // sizeof serves as the entry count, which holds only while the elements are one byte wide.
    for (size_t k = 0; k < sizeof kReassignedCodes; ++k) {
        if (kReassignedCodes[k] == code)
            return kStdReassignedWidths[i][k];
    }
    return byCode[code];
}

// Indexes 0 to 11 give WinAnsiEncoding and 12 upwards PDFDocEncoding; a negative index also gives
// the former.
const char* StdFontEncoding(int i)
{
    return i < 12 ? "WinAnsiEncoding" : "PDFDocEncoding";
}

} // namespace DER_OVOZOZUZU
