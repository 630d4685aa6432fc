/*
 * The labels senders put on text (a mail part's charset parameter, an
 * encoded word's charset, a page's meta charset) and the decoder each one
 * is read with: the label table of the WHATWG Encoding Standard, which
 * browsers and mail programs share. A legacy label reads as the superset
 * its senders really write: ISO-8859-1 and ASCII as windows-1252,
 * ISO-8859-9 as windows-1254, ISO-8859-11 and TIS-620 as windows-874,
 * GB2312 and GBK as GB18030, every Big5 name as Big5-HKSCS, EUC-KR as
 * windows-949 (UHC), "unicode" as UTF-16LE. Text written in the strict set
 * reads the same through its superset; text in the superset loses nothing.
 *
 * Beside the standard's rows:
 *   - labels mail programs write that the standard leaves out (mutt's and
 *     Python's cp949, cp950, cp936 and uhc; UTF-7 under its old Unicode
 *     name), mapped to the same decoders;
 *   - the labels the standard sends to its "replacement" decoder (HZ,
 *     ISO-2022-KR, ISO-2022-CN), which browsers refuse for script safety,
 *     keep their own decoders here: text is extracted, not run, and the
 *     replacement would lose it all;
 *   - "x-user-defined" is left out: its bytes are private-use code points,
 *     no text; the part is read as unlabelled instead.
 */
#include "vyr_comm.h"

#include <strings.h>

#include <cstring>

namespace {

struct Label {
    const char* label;
    const char* decoder; /* a name the converter opens */
};

const Label kLabels[] = {
    // UTF-8
    {"unicode-1-1-utf-8", "UTF-8"},
    {"unicode11utf8", "UTF-8"},
    {"unicode20utf8", "UTF-8"},
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"x-unicode20utf8", "UTF-8"},
    // IBM866
    {"866", "IBM866"},
    {"cp866", "IBM866"},
    {"csibm866", "IBM866"},
    {"ibm866", "IBM866"},
    // ISO-8859-2
    {"csisolatin2", "ISO-8859-2"},
    {"iso-8859-2", "ISO-8859-2"},
    {"iso-ir-101", "ISO-8859-2"},
    {"iso8859-2", "ISO-8859-2"},
    {"iso88592", "ISO-8859-2"},
    {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"},
    {"l2", "ISO-8859-2"},
    {"latin2", "ISO-8859-2"},
    // ISO-8859-3
    {"csisolatin3", "ISO-8859-3"},
    {"iso-8859-3", "ISO-8859-3"},
    {"iso-ir-109", "ISO-8859-3"},
    {"iso8859-3", "ISO-8859-3"},
    {"iso88593", "ISO-8859-3"},
    {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"},
    {"l3", "ISO-8859-3"},
    {"latin3", "ISO-8859-3"},
    // ISO-8859-4
    {"csisolatin4", "ISO-8859-4"},
    {"iso-8859-4", "ISO-8859-4"},
    {"iso-ir-110", "ISO-8859-4"},
    {"iso8859-4", "ISO-8859-4"},
    {"iso88594", "ISO-8859-4"},
    {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"},
    {"l4", "ISO-8859-4"},
    {"latin4", "ISO-8859-4"},
    // ISO-8859-5
    {"csisolatincyrillic", "ISO-8859-5"},
    {"cyrillic", "ISO-8859-5"},
    {"iso-8859-5", "ISO-8859-5"},
    {"iso-ir-144", "ISO-8859-5"},
    {"iso8859-5", "ISO-8859-5"},
    {"iso88595", "ISO-8859-5"},
    {"iso_8859-5", "ISO-8859-5"},
    {"iso_8859-5:1988", "ISO-8859-5"},
    // ISO-8859-6
    {"arabic", "ISO-8859-6"},
    {"asmo-708", "ISO-8859-6"},
    {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"},
    {"csisolatinarabic", "ISO-8859-6"},
    {"ecma-114", "ISO-8859-6"},
    {"iso-8859-6", "ISO-8859-6"},
    {"iso-8859-6-e", "ISO-8859-6"},
    {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-ir-127", "ISO-8859-6"},
    {"iso8859-6", "ISO-8859-6"},
    {"iso88596", "ISO-8859-6"},
    {"iso_8859-6", "ISO-8859-6"},
    {"iso_8859-6:1987", "ISO-8859-6"},
    // ISO-8859-7
    {"csisolatingreek", "ISO-8859-7"},
    {"ecma-118", "ISO-8859-7"},
    {"elot_928", "ISO-8859-7"},
    {"greek", "ISO-8859-7"},
    {"greek8", "ISO-8859-7"},
    {"iso-8859-7", "ISO-8859-7"},
    {"iso-ir-126", "ISO-8859-7"},
    {"iso8859-7", "ISO-8859-7"},
    {"iso88597", "ISO-8859-7"},
    {"iso_8859-7", "ISO-8859-7"},
    {"iso_8859-7:1987", "ISO-8859-7"},
    {"sun_eu_greek", "ISO-8859-7"},
    // ISO-8859-8 and ISO-8859-8-I: the same bytes, visual or logical order
    {"csiso88598e", "ISO-8859-8"},
    {"csisolatinhebrew", "ISO-8859-8"},
    {"hebrew", "ISO-8859-8"},
    {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-8-e", "ISO-8859-8"},
    {"iso-ir-138", "ISO-8859-8"},
    {"iso8859-8", "ISO-8859-8"},
    {"iso88598", "ISO-8859-8"},
    {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"},
    {"visual", "ISO-8859-8"},
    {"csiso88598i", "ISO-8859-8"},
    {"iso-8859-8-i", "ISO-8859-8"},
    {"logical", "ISO-8859-8"},
    // ISO-8859-10
    {"csisolatin6", "ISO-8859-10"},
    {"iso-8859-10", "ISO-8859-10"},
    {"iso-ir-157", "ISO-8859-10"},
    {"iso8859-10", "ISO-8859-10"},
    {"iso885910", "ISO-8859-10"},
    {"l6", "ISO-8859-10"},
    {"latin6", "ISO-8859-10"},
    // ISO-8859-13, -14, -15, -16
    {"iso-8859-13", "ISO-8859-13"},
    {"iso8859-13", "ISO-8859-13"},
    {"iso885913", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"},
    {"iso8859-14", "ISO-8859-14"},
    {"iso885914", "ISO-8859-14"},
    {"csisolatin9", "ISO-8859-15"},
    {"iso-8859-15", "ISO-8859-15"},
    {"iso8859-15", "ISO-8859-15"},
    {"iso885915", "ISO-8859-15"},
    {"iso_8859-15", "ISO-8859-15"},
    {"l9", "ISO-8859-15"},
    {"iso-8859-16", "ISO-8859-16"},
    // KOI8-R, KOI8-U
    {"cskoi8r", "KOI8-R"},
    {"koi", "KOI8-R"},
    {"koi8", "KOI8-R"},
    {"koi8-r", "KOI8-R"},
    {"koi8_r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"},
    {"koi8-u", "KOI8-U"},
    // macintosh, x-mac-cyrillic
    {"csmacintosh", "macintosh"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"x-mac-roman", "macintosh"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    // windows-874
    {"dos-874", "windows-874"},
    {"iso-8859-11", "windows-874"},
    {"iso8859-11", "windows-874"},
    {"iso885911", "windows-874"},
    {"tis-620", "windows-874"},
    {"windows-874", "windows-874"},
    // windows-1250 .. windows-1258
    {"cp1250", "windows-1250"},
    {"windows-1250", "windows-1250"},
    {"x-cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"windows-1251", "windows-1251"},
    {"x-cp1251", "windows-1251"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"ascii", "windows-1252"},
    {"cp1252", "windows-1252"},
    {"cp819", "windows-1252"},
    {"csisolatin1", "windows-1252"},
    {"ibm819", "windows-1252"},
    {"iso-8859-1", "windows-1252"},
    {"iso-ir-100", "windows-1252"},
    {"iso8859-1", "windows-1252"},
    {"iso88591", "windows-1252"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-1:1987", "windows-1252"},
    {"l1", "windows-1252"},
    {"latin1", "windows-1252"},
    {"us-ascii", "windows-1252"},
    {"windows-1252", "windows-1252"},
    {"x-cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"windows-1253", "windows-1253"},
    {"x-cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"csisolatin5", "windows-1254"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-148", "windows-1254"},
    {"iso8859-9", "windows-1254"},
    {"iso88599", "windows-1254"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"l5", "windows-1254"},
    {"latin5", "windows-1254"},
    {"windows-1254", "windows-1254"},
    {"x-cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"windows-1255", "windows-1255"},
    {"x-cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"windows-1256", "windows-1256"},
    {"x-cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"windows-1257", "windows-1257"},
    {"x-cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"windows-1258", "windows-1258"},
    {"x-cp1258", "windows-1258"},
    // GBK and gb18030: one decoder, gb18030's
    {"chinese", "GB18030"},
    {"csgb2312", "GB18030"},
    {"csiso58gb231280", "GB18030"},
    {"gb2312", "GB18030"},
    {"gb_2312", "GB18030"},
    {"gb_2312-80", "GB18030"},
    {"gbk", "GB18030"},
    {"iso-ir-58", "GB18030"},
    {"x-gbk", "GB18030"},
    {"gb18030", "GB18030"},
    // Big5: Big5-HKSCS under every name
    {"big5", "Big5-HKSCS"},
    {"big5-hkscs", "Big5-HKSCS"},
    {"cn-big5", "Big5-HKSCS"},
    {"csbig5", "Big5-HKSCS"},
    {"x-x-big5", "Big5-HKSCS"},
    // EUC-JP, ISO-2022-JP, Shift_JIS
    {"cseucpkdfmtjapanese", "EUC-JP"},
    {"euc-jp", "EUC-JP"},
    {"x-euc-jp", "EUC-JP"},
    {"csiso2022jp", "ISO-2022-JP"},
    {"iso-2022-jp", "ISO-2022-JP"},
    {"csshiftjis", "WINDOWS31J"},
    {"ms932", "WINDOWS31J"},
    {"ms_kanji", "WINDOWS31J"},
    {"shift-jis", "WINDOWS31J"},
    {"shift_jis", "WINDOWS31J"},
    {"sjis", "WINDOWS31J"},
    {"windows-31j", "WINDOWS31J"},
    {"x-sjis", "WINDOWS31J"},
    // EUC-KR: windows-949 (UHC) under every name
    {"cseuckr", "KoreanKSC"},
    {"csksc56011987", "KoreanKSC"},
    {"euc-kr", "KoreanKSC"},
    {"iso-ir-149", "KoreanKSC"},
    {"korean", "KoreanKSC"},
    {"ks_c_5601-1987", "KoreanKSC"},
    {"ks_c_5601-1989", "KoreanKSC"},
    {"ksc5601", "KoreanKSC"},
    {"ksc_5601", "KoreanKSC"},
    {"windows-949", "KoreanKSC"},
    // UTF-16BE, UTF-16LE (a byte-order mark at the start of the text
    // overrides either; the callers look for it)
    {"unicodefffe", "UTF-16BE"},
    {"utf-16be", "UTF-16BE"},
    {"csunicode", "UTF-16LE"},
    {"iso-10646-ucs-2", "UTF-16LE"},
    {"ucs-2", "UTF-16LE"},
    {"unicode", "UTF-16LE"},
    {"unicodefeff", "UTF-16LE"},
    {"utf-16", "UTF-16LE"},
    {"utf-16le", "UTF-16LE"},
    // The standard's replacement labels, read by their own decoders.
    {"hz-gb-2312", "HZ-GB-2312"},
    {"csiso2022kr", "ISO-2022-KR"},
    {"iso-2022-kr", "ISO-2022-KR"},
    {"iso-2022-cn", "ISO-2022-CN"},
    {"iso-2022-cn-ext", "ISO-2022-CN-EXT"},
    // Labels mail programs write beyond the standard.
    {"cp949", "KoreanKSC"},
    {"uhc", "KoreanKSC"},
    {"x-windows-949", "KoreanKSC"},
    {"cp950", "Big5-HKSCS"},
    {"big5hkscs", "Big5-HKSCS"},
    {"cp936", "GB18030"},
    {"windows-936", "GB18030"},
    {"cp932", "WINDOWS31J"},
    {"windows-932", "WINDOWS31J"},
    {"cp874", "windows-874"},
    {"utf-7", "UTF-7"},
    {"unicode-1-1-utf-7", "UTF-7"},
    {"csunicode11utf7", "UTF-7"},
};

bool asciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

} // namespace

extern "C" const char* VYR_LookupCharsetLabel(const char* label)
{
    if (!label)
        return nullptr;
    // The label without the blanks around it (the standard strips them);
    // the longest label has 19 characters.
    const char* p = label;
    while (asciiBlank(*p))
        ++p;
    size_t n = strnlen(p, 64);
    while (n > 0 && asciiBlank(p[n - 1]))
        --n;
    if (n == 0 || n >= 64)
        return nullptr;
    for (const Label& row : kLabels)
        if (std::strlen(row.label) == n && strncasecmp(row.label, p, n) == 0)
            return row.decoder;
    return nullptr;
}

extern "C" const char* VYR_ReadingSetOf(const char* set)
{
    // The Unicode sets keep the byte order their callers give them.
    if (!set || VYR_GetGroupCharWidth(set) != 1)
        return set;
    if (const char* decoder = VYR_LookupCharsetLabel(set))
        return decoder;
    // Our own names of the legacy sets, which the language defaults and
    // the encoding probe give, read as their supersets too.
    static const Label kOwnNames[] = {
        {"ChineseBIG5", "Big5-HKSCS"},
        {"ChineseGBK", "GB18030"},
    };
    char group[64] = {0};
    if (VYR_GetGroupName(set, group, static_cast<int>(sizeof group)) <= 0)
        return set;
    for (const Label& row : kOwnNames)
        if (strcasecmp(row.label, group) == 0)
            return row.decoder;
    if (const char* decoder = VYR_LookupCharsetLabel(group))
        return decoder;
    return set;
}
