#include "cconv_names.h"
#include "cconv_cid.h"
#include "cconv_single.h"
#include "cconv_wp.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace vyr_cconv {
namespace {

struct NameEntry {
    const char* ours;
    const char* icu;
    Layout layout;
};

/* Our set names and the ICU converter behind each, matched case-blind. Names
 * ICU lacks, or resolves to a converter callers do not expect, and the
 * nearest ICU converter chosen:
 *   WINDOWS31J, Shift_JIS   windows-31j (ibm-943_P15A-2003). Its table swaps
 *                           the controls 0x1A, 0x1C and 0x7F the IBM way; the
 *                           converter keeps all of 0x00..0x7F one to one.
 *   EUC-JP-FIX              EUC-JP (euc-jp-2007); ICU has no table of its
 *                           own for this variant.
 *   ChineseGBK, GBK         windows-936 (GBK, cp936).
 *   GB2312                  windows-936 as well: GB2312 is a subset of GBK,
 *                           and pages labelled GB2312 routinely hold GBK.
 *   ChineseBIG5, Big5       windows-950 (Big5 with the cp950 additions).
 *   Big5-HKSCS              ICU's Big5-HKSCS (ibm-1375), the reading set of
 *                           every Big5 label: it holds all of windows-950.
 *   KoreanKSC               windows-949 (cp949, EUC-KR plus UHC).
 *   ISO-646IRV              US-ASCII.
 *   UCS-2, ISO-10646-UCS-2  UTF-16: surrogate pairs pass instead of being
 *                           refused, so no text is lost either way.
 *   UCS-4, ISO-10646-UCS-4  UTF-32.
 *   UNIJIS-UCS2-H           UTF-16: the PDF engine names text strings that
 *                           carry a byte-order mark after the CMap whose
 *                           two-byte codes are the UCS-2 values.
 *   ISO8859-n               ISO-8859-n (the spelling without the hyphen).
 *   CMap names of the PDF engine (90MS-RKSJ-H, EUC-H, GBK-EUC-H, ETen-B5-H,
 *   KSC-EUC-H, CNS-EUC-H, their -V forms and relatives): the ICU converter
 *   of the CMap's byte encoding (windows-31j, EUC-JP, windows-936,
 *   windows-950, windows-949, EUC-TW); the Uni...-UCS2 CMaps UTF-16. "H"
 *   and "V", the JIS X 0208 row/cell codes, go to EUC-JP with the high
 *   bits set (cconv.cpp).
 * UTF-16, UCS-2 and UTF-32 take their byte order from the caller's flag; the
 * names with BE or LE fix it. Every other name goes to ICU as given. */
const NameEntry kNames[] = {
    {"UTF-8", "UTF-8", Layout::Utf8},
    {"UTF-16", "UTF-16", Layout::Utf16},
    {"UCS-2", "UTF-16", Layout::Utf16},
    {"ISO-10646-UCS-2", "UTF-16", Layout::Utf16},
    {"UNIJIS-UCS2-H", "UTF-16", Layout::Utf16},
    {"UTF-16BE", "UTF-16BE", Layout::Utf16BE},
    {"UTF-16LE", "UTF-16LE", Layout::Utf16LE},
    {"UCS-4", "UTF-32", Layout::Utf32},
    {"UTF-32", "UTF-32", Layout::Utf32},
    {"ISO-10646-UCS-4", "UTF-32", Layout::Utf32},
    {"UTF-32BE", "UTF-32BE", Layout::Utf32BE},
    {"UTF-32LE", "UTF-32LE", Layout::Utf32LE},
    {"WINDOWS31J", "windows-31j", Layout::ShiftJis},
    {"Shift_JIS", "windows-31j", Layout::ShiftJis},
    {"EUC-JP", "EUC-JP", Layout::EucJp},
    {"EUC-JP-FIX", "EUC-JP", Layout::EucJp},
    {"ISO-2022-JP", "ISO-2022-JP", Layout::Other},
    {"ChineseGBK", "windows-936", Layout::DoubleByte},
    {"GBK", "windows-936", Layout::DoubleByte},
    {"GB2312", "windows-936", Layout::DoubleByte},
    {"GB18030", "GB18030", Layout::Gb18030},
    {"ChineseBIG5", "windows-950", Layout::DoubleByte},
    {"Big5", "windows-950", Layout::DoubleByte},
    {"Big5-HKSCS", "Big5-HKSCS", Layout::DoubleByte},
    {"KoreanKSC", "windows-949", Layout::DoubleByte},
    {"EUC-KR", "EUC-KR", Layout::DoubleByte},
    // The CMap names of the PDF engine: each CMap's codes on the nearest
    // ICU converter. The two-byte sets of the Mac and the Windows variants
    // differ only in their vendor rows.
    {"90MS-RKSJ-H", "windows-31j", Layout::ShiftJis},
    {"90MS-RKSJ-V", "windows-31j", Layout::ShiftJis},
    {"83PV-RKSJ-H", "windows-31j", Layout::ShiftJis},
    {"90PV-RKSJ-H", "windows-31j", Layout::ShiftJis},
    {"ADD-RKSJ-H", "windows-31j", Layout::ShiftJis},
    {"ADD-RKSJ-V", "windows-31j", Layout::ShiftJis},
    {"EXT-RKSJ-H", "windows-31j", Layout::ShiftJis},
    {"EXT-RKSJ-V", "windows-31j", Layout::ShiftJis},
    {"EUC-H", "EUC-JP", Layout::EucJp},
    {"EUC-V", "EUC-JP", Layout::EucJp},
    {"H", "EUC-JP", Layout::EucJp},
    {"V", "EUC-JP", Layout::EucJp},
    {"GB-EUC-H", "windows-936", Layout::DoubleByte},
    {"GB-EUC-V", "windows-936", Layout::DoubleByte},
    {"GBpc-EUC-H", "windows-936", Layout::DoubleByte},
    {"GBpc-EUC-V", "windows-936", Layout::DoubleByte},
    {"GBK-EUC-H", "windows-936", Layout::DoubleByte},
    {"GBK-EUC-V", "windows-936", Layout::DoubleByte},
    {"GBKp-EUC-H", "windows-936", Layout::DoubleByte},
    {"GBKp-EUC-V", "windows-936", Layout::DoubleByte},
    {"B5pc-H", "windows-950", Layout::DoubleByte},
    {"B5pc-V", "windows-950", Layout::DoubleByte},
    {"ETen-B5-H", "windows-950", Layout::DoubleByte},
    {"ETen-B5-V", "windows-950", Layout::DoubleByte},
    {"ETenms-B5-H", "windows-950", Layout::DoubleByte},
    {"ETenms-B5-V", "windows-950", Layout::DoubleByte},
    {"CNS-EUC-H", "EUC-TW", Layout::Other},
    {"CNS-EUC-V", "EUC-TW", Layout::Other},
    {"KSC-EUC-H", "windows-949", Layout::DoubleByte},
    {"KSC-EUC-V", "windows-949", Layout::DoubleByte},
    {"KSCpc-EUC-H", "windows-949", Layout::DoubleByte},
    {"KSCms-UHC-H", "windows-949", Layout::DoubleByte},
    {"KSCms-UHC-V", "windows-949", Layout::DoubleByte},
    {"KSCms-UHC-HW-H", "windows-949", Layout::DoubleByte},
    {"KSCms-UHC-HW-V", "windows-949", Layout::DoubleByte},
    {"UNIJIS-UCS2-V", "UTF-16", Layout::Utf16},
    {"UNIGB-UCS2-H", "UTF-16", Layout::Utf16},
    {"UNIGB-UCS2-V", "UTF-16", Layout::Utf16},
    {"UNICNS-UCS2-H", "UTF-16", Layout::Utf16},
    {"UNICNS-UCS2-V", "UTF-16", Layout::Utf16},
    {"UNIKS-UCS2-H", "UTF-16", Layout::Utf16},
    {"UNIKS-UCS2-V", "UTF-16", Layout::Utf16},
    {"ISO-646IRV", "US-ASCII", Layout::Single},
    {"US-ASCII", "US-ASCII", Layout::Single},
    {"KOI8-R", "KOI8-R", Layout::Single},
    {"TIS-620", "TIS-620", Layout::Single},
};

const NameEntry* lookupOwnName(const std::string& name)
{
    for (const NameEntry& e : kNames)
        if (strcasecmp(e.ours, name.c_str()) == 0)
            return &e;
    return nullptr;
}

/* "ISO-8859-n" and "ISO8859-n" (any case): the ISO name with the hyphen, or
 * empty when the name is not of that form. */
std::string isoLatinName(const std::string& name)
{
    const char* s = name.c_str();
    size_t skip;
    if (strncasecmp(s, "ISO-8859-", 9) == 0)
        skip = 9;
    else if (strncasecmp(s, "ISO8859-", 8) == 0)
        skip = 8;
    else
        return std::string();
    const char* digits = s + skip;
    size_t n = std::strlen(digits);
    if (n == 0 || n > 2 || std::strspn(digits, "0123456789") != n)
        return std::string();
    return std::string("ISO-8859-") + digits;
}

Layout layoutOfType(UConverterType type)
{
    switch (type) {
    case UCNV_UTF8:
        return Layout::Utf8;
    case UCNV_UTF16:
        return Layout::Utf16;
    case UCNV_UTF16_BigEndian:
        return Layout::Utf16BE;
    case UCNV_UTF16_LittleEndian:
        return Layout::Utf16LE;
    case UCNV_UTF32:
        return Layout::Utf32;
    case UCNV_UTF32_BigEndian:
        return Layout::Utf32BE;
    case UCNV_UTF32_LittleEndian:
        return Layout::Utf32LE;
    case UCNV_SBCS:
    case UCNV_LATIN_1:
    case UCNV_US_ASCII:
        return Layout::Single;
    default:
        return Layout::Other;
    }
}

} // namespace

bool readSetName(const void* name, std::string& out)
{
    if (!name)
        return false;
    const char* s = static_cast<const char*>(name);
    size_t n = strnlen(s, kMaxSetName + 1);
    if (n == 0 || n > kMaxSetName)
        return false;
    out.assign(s, n);
    return true;
}

std::string icuNameFor(const std::string& name)
{
    if (const NameEntry* e = lookupOwnName(name))
        return e->icu;
    std::string iso = isoLatinName(name);
    return iso.empty() ? name : iso;
}

Layout layoutOf(const std::string& name)
{
    if (wpSetOfName(name) != WpSet::None || cidCollectionOfName(name) >= 0)
        return Layout::TwoByte;
    if (singleSetOfName(name))
        return Layout::Single;
    if (const NameEntry* e = lookupOwnName(name))
        return e->layout;
    if (!isoLatinName(name).empty())
        return Layout::Single;
    UConverter* cnv = openIcu(name);
    if (!cnv)
        return Layout::Other;
    Layout layout = layoutOfType(ucnv_getType(cnv));
    ucnv_close(cnv);
    return layout;
}

UConverter* openIcu(const std::string& name)
{
    // Names can come from document content (a declared charset). ICU would
    // take a name with a path separator as a file to load: refuse anything
    // but the characters converter names and their options are made of.
    if (name.empty())
        return nullptr;
    for (unsigned char ch : name)
        if (!(std::isalnum(ch) || std::strchr("-_.:,=+() ", ch)))
            return nullptr;
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(icuNameFor(name).c_str(), &err);
    if (U_FAILURE(err)) {
        if (cnv)
            ucnv_close(cnv);
        return nullptr;
    }
    return cnv;
}

std::string ownNameFor(const std::string& name)
{
    // The names callers compare, one per converter, the first of a
    // converter winning: its aliases (ICU's own among them) are given as it.
    static const char* const kOwn[] = {
        "UTF-8",       "UTF-16",      "UTF-16BE",   "UTF-16LE",    "UCS-4",       "UTF-32BE",
        "UTF-32LE",    "WINDOWS31J",  "EUC-JP",     "ISO-2022-JP", "ChineseGBK",  "GB18030",
        "ChineseBIG5", "KoreanKSC",   "EUC-KR",     "US-ASCII",    "KOI8-R",      "TIS-620",
        "ISO-8859-1",  "ISO-8859-2",  "ISO-8859-3", "ISO-8859-4",  "ISO-8859-5",  "ISO-8859-6",
        "ISO-8859-7",  "ISO-8859-8",  "ISO-8859-9", "ISO-8859-10", "ISO-8859-11", "ISO-8859-13",
        "ISO-8859-14", "ISO-8859-15", "ISO-8859-16"};
    struct Entry {
        const char* ours;
        std::string icu; /* ICU's name of the converter behind it */
    };
    static const std::vector<Entry> table = [] {
        std::vector<Entry> t;
        for (const char* ours : kOwn) {
            UConverter* cnv = openIcu(ours);
            if (!cnv)
                continue;
            UErrorCode err = U_ZERO_ERROR;
            const char* icu = ucnv_getName(cnv, &err);
            if (U_SUCCESS(err) && icu)
                t.push_back({ours, icu});
            ucnv_close(cnv);
        }
        return t;
    }();
    if (const SingleSet* single = singleSetOfName(name))
        return singleSetName(*single);
    // The JIS X 0208 row/cell codes share EUC-JP's converter, not its bytes.
    if (strcasecmp(name.c_str(), "H") == 0 || strcasecmp(name.c_str(), "V") == 0)
        return std::string();
    UConverter* cnv = openIcu(name);
    if (!cnv)
        return std::string();
    UErrorCode err = U_ZERO_ERROR;
    const char* icu = ucnv_getName(cnv, &err);
    std::string found;
    if (U_SUCCESS(err) && icu) {
        for (const Entry& e : table)
            if (e.icu == icu) {
                found = e.ours;
                break;
            }
    }
    ucnv_close(cnv);
    return found;
}

bool isStatelessType(UConverterType type)
{
    switch (type) {
    case UCNV_SBCS:
    case UCNV_DBCS:
    case UCNV_MBCS:
    case UCNV_LATIN_1:
    case UCNV_UTF8:
    case UCNV_UTF16_BigEndian:
    case UCNV_UTF16_LittleEndian:
    case UCNV_UTF32_BigEndian:
    case UCNV_UTF32_LittleEndian:
    case UCNV_US_ASCII:
    case UCNV_CESU8:
        return true;
    default:
        return false;
    }
}

} // namespace vyr_cconv
