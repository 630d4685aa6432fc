/*
 * Wraps an ICU locale and keeps its language and country codes in fixed buffers. The constructors
 * lead to init(), which first replaces bibliographic three-letter codes with their table values,
 * then lets ICU parse the result and copies the codes out. Comparison uses these two buffers
 * alone, so other parts of the locale do not count.
 */
#include "ZtLang.h"

#include <cstring>

namespace ZtCommonNS {

namespace {

struct Bibliographic {
    const char16_t* key;
    const char* value;
};

// Sorted by key (UTF-16 code units).
const Bibliographic kBibliographic[] = {
    {u"alb", "sqi"}, {u"arm", "hye"}, {u"baq", "eus"}, {u"bur", "mya"}, {u"chi", "zho"},
    {u"cze", "ces"}, {u"dut", "nld"}, {u"fre", "fra"}, {u"geo", "kat"}, {u"ger", "deu"},
    {u"gre", "ell"}, {u"ice", "isl"}, {u"jav", "jaw"}, {u"mac", "mkd"}, {u"mao", "mri"},
    {u"may", "msa"}, {u"none", ""},   {u"per", "fas"}, {u"rum", "ron"}, {u"scc", "srp"},
    {u"scr", "hrv"}, {u"slo", "slk"}, {u"tib", "bod"}, {u"wel", "cym"},
};
constexpr int kBibliographicCount = sizeof kBibliographic / sizeof kBibliographic[0];

// Compares whole keys and is case-sensitive, so "ger" is found and "GER" is not. The table must
// stay sorted for the search to work.
const char* lookupBibliographic(const UnicodeString& key)
{
    int low = 0;
    int high = kBibliographicCount;
    while (low < high) {
        int mid = low + (high - low) / 2;
        int8_t order = key.compare(UnicodeString(kBibliographic[mid].key));
        if (order < 0)
            high = mid;
        else if (order > 0)
            low = mid + 1;
        else
            return kBibliographic[mid].value;
    }
    return nullptr;
}

bool isAsciiLetter(UChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A code too long for the buffer is cut, and the result is always terminated; size must be at
// least 1.
void copyCode(char* out, size_t size, const char* code)
{
    size_t n = std::strlen(code);
    if (n >= size)
        n = size - 1;
    std::memcpy(out, code, n);
    out[n] = '\0';
}

} // namespace

const ISO639Bibliographic s_ISO639Bibliographic;

// A fourth character that is no letter ends a three-letter code: "ger-AT" is looked up as "ger"
// and becomes "deu-AT". Shorter codes, and longer ones such as "none", are looked up whole.
// Without an entry the code passes through unchanged.
ZtCStr ISO639Bibliographic::get(const UnicodeString& code) const
{
    if (code.length() < 4 || isAsciiLetter(code.charAt(3))) {
        const char* value = lookupBibliographic(code);
        return value ? ZtCStr(value, "UTF-8") : ZtCStr(code);
    }
    const char* value = lookupBibliographic(UnicodeString(code, 0, 3));
    if (!value)
        return ZtCStr(code);
    UnicodeString mapped = UnicodeString::fromUTF8(value);
    mapped.append(code, 3, code.length() - 3);
    return ZtCStr(mapped);
}

ZtLang::ZtLang()
{
    init(UnicodeString(), nullptr);
}

ZtLang::ZtLang(const UnicodeString& code)
{
    init(code, nullptr);
}

ZtLang::ZtLang(const char* code)
{
    init(code ? UnicodeString::fromUTF8(code) : UnicodeString(), nullptr);
}

ZtLang::ZtLang(ZtName name)
{
    const UnicodeString& text = name.toString();
    init(text == UnicodeString(u"none") ? UnicodeString() : text, nullptr);
}

ZtLang::ZtLang(const UnicodeString& language, const UnicodeString& country)
{
    // "none" drops only the separate country argument; a country written inside the language text
    // still reaches ICU.
    if (country == UnicodeString(u"none")) {
        init(language, nullptr);
        return;
    }
    ZtCStr countryText(country);
    init(language, countryText.getMBString("UTF-8").c_str());
}

ZtLang::~ZtLang() {}

void ZtLang::init(const UnicodeString& code, const char* country)
{
    ZtCStr mapped = s_ISO639Bibliographic.get(code);
    const std::string& id = mapped.getMBString("UTF-8");
    m_locale = country ? Locale(id.c_str(), country) : Locale(id.c_str());

    copyCode(m_language, sizeof m_language, m_locale.getLanguage());
    copyCode(m_country, sizeof m_country, m_locale.getCountry());
    // ICU answers the two-letter form of a three-letter code; keep the code
    // that was given when ICU recognised it as the same language.
    size_t n = 0;
    // Counts the characters of the language part, up to the first separator or the end.
    while (n < id.size() && id[n] != '-' && id[n] != '_' && id[n] != '@' && id[n] != '.')
        ++n;
    // For "ger-AT" the mapped id is "deu-AT" and ICU answers "de", so m_language is set back to
    // "deu" while m_locale keeps ICU's form. An ICU answer that is not two letters long is left
    // alone.
    if (n == 3 && m_language[0] != '\0' && std::strlen(m_language) == 2) {
        char given[4];
        for (size_t i = 0; i < 3; ++i) {
            char c = id[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            given[i] = c;
        }
        given[3] = '\0';
        copyCode(m_language, sizeof m_language, given);
    }
}

UnicodeString ZtLang::getISO3Language() const
{
    const char* iso3 = m_locale.getISO3Language();
    if (iso3 && *iso3)
        return UnicodeString(iso3, -1, US_INV);
    // For these codes the language serves as its own three-letter form when ICU has none; other
    // languages then give an empty string.
    if (std::strcmp(m_language, "kht") == 0 || std::strcmp(m_language, "ksw") == 0
        || std::strcmp(m_language, "mnw") == 0)
        return UnicodeString(m_language, -1, US_INV);
    return UnicodeString();
}

// Orders by language, then by country. It uses the same two fields as operator==, so two objects
// are equal exactly when neither sorts before the other.
bool ZtLang::operator<(const ZtLang& other) const
{
    int order = std::strcmp(m_language, other.m_language);
    if (order != 0)
        return order < 0;
    return std::strcmp(m_country, other.m_country) < 0;
}

bool ZtLang::operator==(const ZtLang& other) const
{
    return std::strcmp(m_language, other.m_language) == 0 && std::strcmp(m_country, other.m_country) == 0;
}

void ZtLang::cleanup() {}

} // namespace ZtCommonNS
