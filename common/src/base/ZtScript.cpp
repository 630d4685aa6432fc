/*
 * Keeps a script as one number, m_code, and answers questions about it: its name, a sample letter,
 * whether a character is full width. The code comes from a name or language tag, through fixed
 * tables first and ICU after, or from a character through getScript, where the corrections outrank
 * ICU. getScriptFromText builds on getScript to choose one script for a whole text. The predicates
 * at the end are switches over m_code, and isZenkakuScript combines isCJK with ICU's width
 * property.
 */
#include "ZtScript.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cstring>

#include "ZtChar.h"
#include "ZtLang.h"
#include "ZtNameTable.h"
#include "ZtString.h"

namespace ZtCommonNS {

namespace {

// The numbers must equal ICU's UScriptCode values: codes returned by ICU are stored in m_code
// unchanged and then compared with these constants, and m_code is cast back when ICU is asked for
// a short name.
enum : int32_t {
    kCommon = 0,
    kInherited = 1,
    kArabic = 2,
    kArmenian = 3,
    kBengali = 4,
    kBopomofo = 5,
    kCyrillic = 8,
    kDevanagari = 10,
    kGeorgian = 12,
    kGreek = 14,
    kGujarati = 15,
    kGurmukhi = 16,
    kHan = 17,
    kHangul = 18,
    kHebrew = 19,
    kHiragana = 20,
    kKannada = 21,
    kKatakana = 22,
    kKhmer = 23,
    kLao = 24,
    kLatin = 25,
    kMalayalam = 26,
    kMongolian = 27,
    kMyanmar = 28,
    kOriya = 31,
    kSinhala = 33,
    kTamil = 35,
    kTelugu = 36,
    kThai = 38,
    kTibetan = 39,
    kKatakanaOrHiragana = 54,
    kSimplifiedHan = 73,
    kTraditionalHan = 74,
    kJapanese = 105,
    kKorean = 119,
    kMath = 128
};

// Rows of both tables: kNameCodes is searched by name, kCodeNames by code. Going there and back
// need not return the start: Latf gives 25, which is named Latn, and kKorean (119) is named Hang,
// which reads back as kHangul (18).
struct NameCode {
    int32_t name;
    int32_t code;
};

// Builtin names and their codes (the empty name is handled apart).
const NameCode kNameCodes[] = {
    {ZtNAME_auto, ZtScript::AUTO},
    {ZtNAME_none, ZtScript::NONE},
    {ZtNAME_Zyyy, kCommon},
    {ZtNAME_Qaai, kInherited},
    {ZtNAME_Arab, kArabic},
    {ZtNAME_Armn, kArmenian},
    {ZtNAME_Beng, kBengali},
    {ZtNAME_Cyrl, kCyrillic},
    {ZtNAME_Deva, kDevanagari},
    {ZtNAME_Geor, kGeorgian},
    {ZtNAME_Grek, kGreek},
    {ZtNAME_Gujr, kGujarati},
    {ZtNAME_Guru, kGurmukhi},
    {ZtNAME_Hani, kHan},
    {ZtNAME_Hang, kHangul},
    {ZtNAME_Hebr, kHebrew},
    {ZtNAME_Hira, kHiragana},
    {ZtNAME_Knda, kKannada},
    {ZtNAME_Kana, kKatakana},
    {ZtNAME_Khmr, kKhmer},
    {ZtNAME_Laoo, kLao},
    {ZtNAME_Latf, kLatin},
    {ZtNAME_Latg, kLatin},
    {ZtNAME_Latn, kLatin},
    {ZtNAME_Mlym, kMalayalam},
    {ZtNAME_Mong, kMongolian},
    {ZtNAME_Mymr, kMyanmar},
    {ZtNAME_Orya, kOriya},
    {ZtNAME_Sinh, kSinhala},
    {ZtNAME_Taml, kTamil},
    {ZtNAME_Telu, kTelugu},
    {ZtNAME_Thai, kThai},
    {ZtNAME_Tibt, kTibetan},
    {ZtNAME_Hans, kSimplifiedHan},
    {ZtNAME_zh, kSimplifiedHan},
    {ZtNAME_zh_CHN, kSimplifiedHan},
    {ZtNAME_zh_CN, kSimplifiedHan},
    {ZtNAME_zh_SG, kSimplifiedHan},
    {ZtNAME_zho, kSimplifiedHan},
    {ZtNAME_zho_CHN, kSimplifiedHan},
    {ZtNAME_zho_CN, kSimplifiedHan},
    {ZtNAME_Hant, kTraditionalHan},
    {ZtNAME_zh_HK, kTraditionalHan},
    {ZtNAME_zh_TW, kTraditionalHan},
    {ZtNAME_zh_TWN, kTraditionalHan},
    {ZtNAME_zho_TW, kTraditionalHan},
    {ZtNAME_zho_TWN, kTraditionalHan},
    {ZtNAME_Jpan, kJapanese},
    {ZtNAME_ja, kJapanese},
    {ZtNAME_jpn, kJapanese},
    {ZtNAME_ko, kKorean},
    {ZtNAME_kor, kKorean},
    {ZtNAME_Zmth, kMath},
};

// Codes and their names; Korean is named by its letters.
const NameCode kCodeNames[] = {
    {ZtNAME_Zyyy, kCommon},        {ZtNAME_Qaai, kInherited},    {ZtNAME_Arab, kArabic},
    {ZtNAME_Armn, kArmenian},      {ZtNAME_Beng, kBengali},      {ZtNAME_Cyrl, kCyrillic},
    {ZtNAME_Deva, kDevanagari},    {ZtNAME_Geor, kGeorgian},     {ZtNAME_Grek, kGreek},
    {ZtNAME_Gujr, kGujarati},      {ZtNAME_Guru, kGurmukhi},     {ZtNAME_Hani, kHan},
    {ZtNAME_Hang, kHangul},        {ZtNAME_Hebr, kHebrew},       {ZtNAME_Hira, kHiragana},
    {ZtNAME_Knda, kKannada},       {ZtNAME_Kana, kKatakana},     {ZtNAME_Khmr, kKhmer},
    {ZtNAME_Laoo, kLao},           {ZtNAME_Latn, kLatin},        {ZtNAME_Mlym, kMalayalam},
    {ZtNAME_Mong, kMongolian},     {ZtNAME_Mymr, kMyanmar},      {ZtNAME_Orya, kOriya},
    {ZtNAME_Sinh, kSinhala},       {ZtNAME_Taml, kTamil},        {ZtNAME_Telu, kTelugu},
    {ZtNAME_Thai, kThai},          {ZtNAME_Tibt, kTibetan},      {ZtNAME_Hrkt, kKatakanaOrHiragana},
    {ZtNAME_Hans, kSimplifiedHan}, {ZtNAME_Hant, kTraditionalHan}, {ZtNAME_Jpan, kJapanese},
    {ZtNAME_Hang, kKorean},        {ZtNAME_Zmth, kMath},
};

// Both ends belong to the range.
struct Range {
    int32_t first;
    int32_t last;
    int32_t code;
};

// Corrections of ICU's script property, in code point order.
const Range kCorrections[] = {
    {0x00A2, 0x00A5, kLatin},    {0x00A7, 0x00AA, kLatin},   {0x00AE, 0x00AF, kLatin},
    {0x00B4, 0x00B5, kLatin},    {0x00B8, 0x00B8, kLatin},   {0x00BA, 0x00BA, kLatin},
    {0x0590, 0x05FF, kHebrew},   {0x0600, 0x065F, kArabic},  {0x066A, 0x06EF, kArabic},
    {0x06FA, 0x06FF, kArabic},   {0x0900, 0x097F, kDevanagari}, {0x2200, 0x22FF, kMath},
    {0x27C0, 0x27FF, kMath},     {0x2980, 0x2AFF, kMath},    {0x3099, 0x309C, kKatakanaOrHiragana},
    {0x30FC, 0x30FC, kKatakanaOrHiragana}, {0x1D400, 0x1D7FF, kMath},
};

// ICU is asked about U+337B in place of U+32FF.
inline UChar32 forIcu(int c)
{
    // Both characters are square era names, so the script and width of one serve for the other
    // even where ICU's data has no entry for U+32FF.
    return c == 0x32FF ? 0x337B : c;
}

// Such codes do not tell which script a text is in, so getScriptFromText passes over them.
bool isSpecialOrShared(int32_t code)
{
    return code == kCommon || code == kInherited || code < 0;
}

} // namespace

ZtScript::ZtScript(const UnicodeString& text) : m_code(NO_SCRIPT)
{
    initFromText(text);
}

// The empty name stays NO_SCRIPT, unlike an empty text, which initFromText turns into AUTO. A name
// without a row in kNameCodes is judged by its text, so a language tag or another ISO 15924 code
// still works.
ZtScript::ZtScript(ZtName name) : m_code(NO_SCRIPT)
{
    if (name.getID() == ZtNAME_EMPTY)
        return;
    for (const NameCode& entry : kNameCodes) {
        if (entry.name == name.getID()) {
            m_code = entry.code;
            return;
        }
    }
    initFromText(ZtNameTable::getSharedNameString(name.getID()));
}

void ZtScript::initFromText(const UnicodeString& text)
{
    m_code = NO_SCRIPT;
    // The text as a name first (comparing texts gives the same answer as
    // comparing their interned names, without interning anything).
    struct TextCode {
        const char16_t* text;
        int32_t code;
    };
    // The comparison is exact, case included; a text that differs only in case goes on to the
    // language test and ICU.
    static const TextCode kTextCodes[] = {
        {u"auto", AUTO},           {u"none", NONE},         {u"Hans", kSimplifiedHan}, {u"Hant", kTraditionalHan},
        {u"Hira", kHiragana},      {u"Jpan", kJapanese},    {u"Kana", kKatakana},      {u"Zmth", kMath},
    };
    if (text.isEmpty() || text.isBogus()) {
        m_code = AUTO;
        return;
    }
    for (const TextCode& entry : kTextCodes) {
        if (text == UnicodeString(entry.text)) {
            m_code = entry.code;
            return;
        }
    }

    // The three languages are settled before ICU is asked, because ICU answers with the separate
    // scripts of a language. Taking the first of them would lose the combined codes kJapanese and
    // kKorean and the split between simplified and traditional Han.
    ZtLang lang(text);
    const char* language = lang.getLanguage();
    if (std::strcmp(language, "ja") == 0) {
        m_code = kJapanese;
        return;
    }
    if (std::strcmp(language, "ko") == 0) {
        m_code = kKorean;
        return;
    }
    if (std::strcmp(language, "zh") == 0) {
        const char* country = lang.getCountry();
        // Only these two countries select traditional Han; zh with another country, or with none,
        // becomes kSimplifiedHan.
        bool traditional = std::strcmp(country, "TW") == 0
                           || std::strcmp(country, "HK") == 0;
        m_code = traditional ? kTraditionalHan : kSimplifiedHan;
        return;
    }

    // ICU knows ISO 15924 codes, script names and locale identifiers. A
    // locale may have several scripts ("ja" has three); the first is taken.
    ZtCStr mb(text);
    UScriptCode codes[16];
    UErrorCode status = U_ZERO_ERROR;
    int32_t found = uscript_getCode(mb.getMBString().c_str(), codes, 16, &status);
    // When ICU finds nothing, m_code keeps the NO_SCRIPT set at the start.
    if ((U_SUCCESS(status) || status == U_BUFFER_OVERFLOW_ERROR) && found > 0)
        m_code = codes[0];
}

ZtName ZtScript::getScriptCode() const
{
    for (const NameCode& entry : kCodeNames) {
        if (entry.code == m_code)
            return ZtName(entry.name);
    }
    // Code 0 was already found above as kCommon, so only negative codes are stopped by the first
    // test. A positive code without a row, such as kBopomofo (5), gets ICU's short name, here
    // Bopo, interned as a name.
    if (m_code <= 0 || m_code >= USCRIPT_CODE_LIMIT)
        return ZtName();
    const char* shortName = uscript_getShortName(static_cast<UScriptCode>(m_code));
    if (!shortName || !*shortName)
        return ZtName();
    return ZtName(UnicodeString::fromUTF8(shortName));
}

ZtScript ZtScript::getScript(int c)
{
    if (c < 0 || c > 0x10FFFF)
        return fromCode(NO_SCRIPT);
    // The corrections must come before ICU: it calls the yen sign U+00A5 common, while the table
    // makes it kLatin. The gaps are deliberate in effect too: the digits U+0660 to U+0669 lie
    // between two Arabic ranges and are left to ICU.
    for (const Range& range : kCorrections) {
        if (c >= range.first && c <= range.last)
            return fromCode(range.code);
    }
    UErrorCode status = U_ZERO_ERROR;
    UScriptCode code = uscript_getScript(forIcu(c), &status);
    return fromCode(U_SUCCESS(status) ? static_cast<int32_t>(code) : NO_SCRIPT);
}

// Returns the first script that is neither shared nor Latin; Latin wins only if nothing else
// follows, or at once when latinIsFinal is set. For "A1" followed by U+3042, A is remembered, 1 is
// skipped as common and the result is kHiragana; with latinIsFinal it is kLatin. An empty text
// gives kCommon.
ZtScript ZtScript::getScriptFromText(const UnicodeString& text, bool latinIsFinal)
{
    bool latinSeen = false;
    // Steps by code points, so a surrogate pair is looked up once as a whole character.
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        int32_t code = getScript(text.char32At(i)).m_code;
        if (isSpecialOrShared(code))
            continue;
        if (code == kLatin) {
            if (latinIsFinal)
                return fromCode(kLatin);
            latinSeen = true;
            continue;
        }
        return fromCode(code);
    }
    return fromCode(latinSeen ? kLatin : kCommon);
}

// The result is a single UTF-16 unit. Codes without a case, kBengali and kTamil among them, get
// the Latin A.
UChar ZtScript::getA() const
{
    switch (m_code) {
    case kArabic: return 0x0627;
    case kArmenian: return 0x0531;
    case kCyrillic: return 0x0410;
    case kDevanagari: return 0x0905;
    case kGeorgian: return 0x10A0;
    case kGreek: return 0x0391;
    case kHan:
    case kSimplifiedHan:
    case kTraditionalHan: return 0x4E9C;
    case kHangul:
    case kKorean: return 0xAC00;
    case kHebrew: return 0x05D0;
    case kHiragana:
    case kKatakanaOrHiragana:
    case kJapanese: return 0x3042;
    case kKatakana: return 0x30A2;
    case kThai: return 0x0E01;
    case kTibetan: return 0x0F68;
    default: return 0x0041;
    }
}

bool ZtScript::isZenkakuScript(int c) const
{
    if (c < 0 || c > 0x10FFFF)
        return false;
    // Wide and fullwidth characters count under every script. Ambiguous ones depend on this
    // object: Greek alpha U+03B1 is full width under kJapanese but not under kLatin.
    int32_t width = u_getIntPropertyValue(forIcu(c), UCHAR_EAST_ASIAN_WIDTH);
    if (width == U_EA_FULLWIDTH || width == U_EA_WIDE)
        return true;
    if (width != U_EA_AMBIGUOUS || !isCJK())
        return false;
    // Asked before the script test, so a JIS symbol counts even if getScript calls it Latin. Other
    // ambiguous Latin characters, such as U+00E0, stay narrow.
    if (ZtChar::isSymbolJIS(c))
        return true;
    return getScript(c).m_code != kLatin;
}

bool ZtScript::isLatinGroup() const
{
    switch (m_code) {
    case kCommon:
    case kArmenian:
    case kCyrillic:
    case kGeorgian:
    case kGreek:
    case kLatin: return true;
    default: return false;
    }
}

// Korean is added only here: isCJKJustify is false for kHangul and kKorean, so the two tests are
// not interchangeable.
bool ZtScript::isCJK() const
{
    return m_code == kHangul || m_code == kKorean || isCJKJustify();
}

bool ZtScript::isCJKJustify() const
{
    switch (m_code) {
    case kBopomofo:
    case kHan:
    case kHiragana:
    case kKatakana:
    case kKatakanaOrHiragana:
    case kSimplifiedHan:
    case kTraditionalHan:
    case kJapanese: return true;
    default: return false;
    }
}

bool ZtScript::isHangingBaseline() const
{
    switch (m_code) {
    case kBengali:
    case kDevanagari:
    case kGujarati:
    case kGurmukhi:
    case kTibetan: return true;
    default: return false;
    }
}

} // namespace ZtCommonNS
