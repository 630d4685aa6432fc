/*
 * Splits a data: URI into its media type, its parameters, a base64 mark and the place where the
 * data begins, and converts single parameters on request. Both constructors let the base class
 * settle m_uri and then run init(), which walks the header token by token and unescapes the data
 * behind it in place. m_dataStart stays -1 unless the walk gets as far as the ',', so it has to be
 * checked before the data is used. The parameter getters share lookup() and fall back to a default
 * or empty value when a parameter is missing.
 */
#include "ZtDataUri.h"

#include <climits>
#include <cmath>

#include "ZtChar.h"
#include "ZtTokenizer.h"
#include "ZtUtil.h"

namespace ZtCommonNS {

namespace {

// Reads the header's tokens and hands each one back with its text: the
// content of a quoted string, otherwise the characters the token covers
// (so that a value keeps characters that split tokens).
class HeaderTokens
{
public:
    explicit HeaderTokens(const UnicodeString& text)
        : m_tokenizer(text, ZtTokenizer::TOKENIZER_MIME)
    {}

    int next(UnicodeString& text)
    {
        // Taken before nextToken() moves m_cur; with leading white space skipped, the stretch up
        // to the new m_cur is exactly the token's own text.
        const UChar* start = m_tokenizer.m_cur;
        while (ZtChar::isWhitespace(*start))
            ++start;
        int token = m_tokenizer.nextToken();
        if (token == ZtTokenizer::TOKEN_STRING)
            text = m_tokenizer.m_tokenText;
        else if (token == ZtTokenizer::TOKEN_END)
            text.remove();
        else
            text.setTo(start, static_cast<int32_t>(m_tokenizer.m_cur - start));
        return token;
    }

    // Characters read so far.
    int32_t consumed() const
    {
        return static_cast<int32_t>(m_tokenizer.m_cur - m_tokenizer.m_start);
    }

private:
    ZtTokenizer m_tokenizer;
};

// The whole text as one number; false when something else is there.
bool readWholeNumber(const UnicodeString& text, double& number, bool& hasFraction)
{
    if (text.isEmpty())
        return false;
    UnicodeString copy(text); // NUL-terminated for the scanner
    const UChar* s = copy.getTerminatedBuffer();
    const UChar* end = s;
    hasFraction = false;
    number = ZtUtil::parseNumber(s, &end, &hasFraction);
    // Needs both a number and nothing behind it: if the scanner stops short of the length, the
    // whole text is refused rather than cut.
    return end != s && end == s + copy.length();
}

// The range tests come before the cast because converting a double that does not fit an int is
// undefined. For example 3e9 gives INT_MAX, and a NaN gives 0.
int clampToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

ZtDataUri::ZtDataUri(const UnicodeString& text, ZtUri::URISTRTYPE type)
    : ZtUri(text, type), m_dataStart(-1), m_base64(false)
{
    init();
}

ZtDataUri::ZtDataUri(const ZtUri& base, const UnicodeString& text, ZtUri::URISTRTYPE type)
    : ZtUri(base, text, type), m_dataStart(-1), m_base64(false)
{
    init();
}

ZtDataUri::~ZtDataUri() {}

void ZtDataUri::init()
{
    // An early return below keeps the media type and parameters read so far, while m_dataStart
    // stays -1.
    m_dataStart = -1;
    m_base64 = false;
    m_mediaType.remove();
    m_params.reset(new std::map<ZtName, UnicodeString>());

    int colon = ZtUriSub::checkScheme(m_uri);
    if (colon != 4 || !m_uri.startsWith(UnicodeString(u"data:")))
        return;
    HeaderTokens tokens(UnicodeString(m_uri, colon + 1));
    UnicodeString text;
    int token = tokens.next(text);
    if (token == ZtTokenizer::TOKEN_NAME) {
        UnicodeString type = text;
        UnicodeString subtype;
        if (tokens.next(text) != u'/' || tokens.next(subtype) != ZtTokenizer::TOKEN_NAME)
            return;
        m_mediaType = ZtUri::unescape(type + UnicodeString(static_cast<UChar>(u'/')) + subtype);
        token = tokens.next(text);
    }
    while (token == u';') {
        UnicodeString nameText;
        if (tokens.next(nameText) != ZtTokenizer::TOKEN_NAME)
            return;
        ZtName name(ZtUri::unescape(nameText));
        if (name.getID() == ZtNAME_base64) {
            m_base64 = true;
            token = tokens.next(text);
            break; // only the data may follow
        }
        // A parameter other than base64 must have a value; a bare name ends the walk before any
        // data is found.
        if (tokens.next(text) != u'=')
            return;
        // The value runs up to the next ';' or ',' or the end.
        UnicodeString value;
        // Tokens are joined until a separator, so x/y comes back together although it is read in
        // pieces. A ';' inside a quoted string does not end the value, since it arrives as part of
        // a string token.
        for (token = tokens.next(text);
             token != u';' && token != u',' && token != ZtTokenizer::TOKEN_END;
             token = tokens.next(text))
            value.append(ZtUri::unescape(text));
        // emplace() keeps the first entry, so ";page=1;page=2" yields 1.
        m_params->emplace(name, value);
    }
    if (token != u',')
        return;
    // consumed() counts from behind the colon. For "data:,x" the colon is at 4 and one character
    // was read, so the data starts at 4 + 1 + 1 = 6, the 'x'.
    m_dataStart = colon + 1 + tokens.consumed();
    // The data is copied out before the cut. Only this part is unescaped in m_uri; the header
    // keeps its length, so m_dataStart stays correct.
    UnicodeString data(m_uri, m_dataStart);
    m_uri.truncate(m_dataStart);
    m_uri.append(ZtUri::unescape(data));
}

const UnicodeString* ZtDataUri::lookup(ZtNameEnum name) const
{
    if (!m_params)
        return nullptr;
    auto it = m_params->find(ZtName(name));
    // The pointer leads into m_params and is valid only until init() replaces the map.
    return it == m_params->end() ? nullptr : &it->second;
}

int ZtDataUri::getIntegerParam(ZtNameEnum name, int defaultValue) const
{
    const UnicodeString* value = lookup(name);
    double number = 0.0;
    bool fraction = false;
    if (!value || !readWholeNumber(*value, number, fraction) || fraction)
        return defaultValue;
    // Out of range is unreadable, not a wrapped number.
    if (!(number > static_cast<double>(INT_MIN) - 1.0 &&
          number < static_cast<double>(INT_MAX) + 1.0))
        return defaultValue;
    // The range test is written as a negation so that a NaN, which fails both comparisons, has
    // already received the default.
    return static_cast<int>(number);
}

float ZtDataUri::getRealParam(ZtNameEnum name, float defaultValue) const
{
    const UnicodeString* value = lookup(name);
    double number = 0.0;
    bool fraction = false;
    if (!value || !readWholeNumber(*value, number, fraction))
        return defaultValue;
    return static_cast<float>(number);
}

UnicodeString ZtDataUri::getStringParam(ZtNameEnum name) const
{
    const UnicodeString* value = lookup(name);
    return value ? *value : UnicodeString();
}

ZtName ZtDataUri::getLowerNameParam(ZtNameEnum name) const
{
    const UnicodeString* value = lookup(name);
    if (!value)
        return ZtName();
    UnicodeString lower(*value);
    // The root locale keeps the result independent of the user's language, where an 'I' might
    // otherwise turn into another letter.
    return ZtName(lower.toLower(Locale::getRoot()));
}

// Reads "n" or "n-m" as first and last page: "5" gives {5, 5}, "3-7" gives {3, 7}, and a reversed
// "7-3" gives {7, 7}. {0, 0} stands for no usable page.
std::pair<int, int> ZtDataUri::getPageNumber() const
{
    const UnicodeString* value = lookup(ZtNAME_page);
    if (!value)
        return {0, 0};
    UnicodeString copy(*value);
    const UChar* s = copy.getTerminatedBuffer();
    const UChar* limit = s + copy.length();
    const UChar* end = s;
    bool fraction = false;
    double first = ZtUtil::parseNumber(s, &end, &fraction);
    if (fraction)
        return {0, 0};
    int n = clampToInt(first);
    int last = n;
    if (n > 0 && end < limit && *end == u'-') {
        const UChar* second = end + 1;
        const UChar* end2 = second;
        bool fraction2 = false;
        double m = ZtUtil::parseNumber(second, &end2, &fraction2);
        end = end2;
        if (!fraction2) {
            int mi = clampToInt(m);
            last = mi > 0 ? (mi < n ? n : mi) : mi;
        }
    }
    // Text left over voids the whole value. "0-5" also ends here, because the '-' is only looked
    // at after a positive first number.
    if (end != limit)
        return {0, 0};
    return {n > 0 ? n : 0, last > 0 ? last : 0};
}

} // namespace ZtCommonNS
