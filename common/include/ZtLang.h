#ifndef ZTLANG_H
#define ZTLANG_H

#include <unicode/uloc.h>

#include "ZtCommon.h"
#include "ZtName.h"
#include "ZtString.h"

namespace ZtCommonNS {

// Maps bibliographic ISO 639-2 codes to their terminology codes ("ger" to
// "deu", "none" to the empty code), also as the first subtag of a tag.
class ISO639Bibliographic {
public:
    // The code with a bibliographic code replaced; keys are case-sensitive.
    ZtCStr get(const UnicodeString& code) const;
};

extern const ISO639Bibliographic s_ISO639Bibliographic;

// A language, optionally with a country, held as an ICU Locale. The
// language and country codes are kept as given (after the bibliographic
// mapping): ICU turns three-letter codes that have a two-letter form into
// that form ("deu" into "de"), while the library's users expect the code
// itself. Values order by language, then country.
class ZtLang {
public:
    ZtLang();
    ZtLang(const UnicodeString& code);
    // UTF-8; null counts as empty.
    ZtLang(const char* code);
    // The name "none" is the root locale; any other name is handled as its text.
    ZtLang(ZtName name);
    // The country "none" means no country.
    ZtLang(const UnicodeString& language, const UnicodeString& country);
    ~ZtLang();

    const Locale& getLocale() const { return m_locale; }
    // The language code ("deu", "fr", empty for the root locale).
    const char* getLanguage() const { return m_language; }
    // The country code ("CA"), or empty.
    const char* getCountry() const { return m_country; }
    // The three-letter ISO 639 code, or empty.
    UnicodeString getISO3Language() const;

    bool operator<(const ZtLang& other) const;
    bool operator==(const ZtLang& other) const;
    bool operator!=(const ZtLang& other) const { return !(*this == other); }

    // Nothing to free; part of the library's clean-up.
    static void cleanup();

private:
    void init(const UnicodeString& code, const char* country);

    Locale m_locale;
    char m_language[ULOC_LANG_CAPACITY];
    char m_country[ULOC_COUNTRY_CAPACITY];
};

} // namespace ZtCommonNS

#endif
