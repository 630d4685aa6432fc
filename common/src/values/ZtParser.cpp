/*
 * Turns a whole text into one typed value, or into a map of attributes. The value parsers read one
 * value from a tokenizer and then demand the end of the text; if either step fails, the complete
 * text comes back as a value with ZtUNIT_NONE, so the caller gets its input and not an error. The
 * attribute reader works on character positions instead and reports failure through its result.
 */
#include "ZtParser.h"

#include "ZtXmlParserImpl.h"

namespace ZtCommonNS {

namespace {

bool isValueToken(int token)
{
    switch (token) {
    case ZtTokenizer::TOKEN_NUMBER:
    case ZtTokenizer::TOKEN_NAME:
    case ZtTokenizer::TOKEN_STRING:
    case ZtTokenizer::TOKEN_COLOR:
    case ZtTokenizer::TOKEN_COLOR_ALPHA:
        return true;
    default:
        return false;
    }
}

// One code point on from pos (a surrogate pair counts as one).
int nextCodePoint(const UnicodeString& text, int pos)
{
    return text.moveIndex32(pos, 1);
}

} // namespace

ZtValue ZtParser::parse(const UnicodeString& text, ZtTokenizer::TokenizerType type)
{
    return parse(text, 0, type);
}

ZtValue ZtParser::parse(const UnicodeString& text, int flags, ZtTokenizer::TokenizerType type)
{
    ZtTokenizer t(text, type);
    ZtValue v = t.nextTokenValueSigned();
    // Taken now because the nextToken call below overwrites m_lastToken.
    const int token = t.m_lastToken;
    bool accepted = !v.isNull() && isValueToken(token);
    if (accepted && (flags & PARSE_NO_NUMBER) && token == ZtTokenizer::TOKEN_NUMBER)
        accepted = false;
    if (accepted && (flags & PARSE_NO_COLOR)
        && (token == ZtTokenizer::TOKEN_COLOR || token == ZtTokenizer::TOKEN_COLOR_ALPHA))
        accepted = false;
    // One value must fill the text: in "12pt 3" the first value is good, but the token after it is
    // not TOKEN_END, so the whole text is returned.
    if (accepted && t.nextToken() == ZtTokenizer::TOKEN_END)
        return v;
    return ZtValue(text, ZtUNIT_NONE);
}

ZtValue ZtParser::parseNonNumeric(const UnicodeString& text, ZtTokenizer::TokenizerType type)
{
    ZtTokenizer t(text, type);
    ZtValue v = t.nextTokenValue();
    const int token = t.m_lastToken;
    // Only a name or a quoted string is accepted here; a number or a colour falls through to the
    // plain text result.
    if (!v.isNull() && (token == ZtTokenizer::TOKEN_NAME || token == ZtTokenizer::TOKEN_STRING)
        && t.nextToken() == ZtTokenizer::TOKEN_END)
        return v;
    return ZtValue(text, ZtUNIT_NONE);
}

// Returns false, with the map emptied, at the first malformed or repeated attribute.
// ATTRIBUTES_LENIENT skips malformed stretches, while ATTRIBUTES_ALLOW_REPEATED separately permits
// a repeated name. An empty text gives true and an empty map.
bool ZtParser::parseAttributes(const UnicodeString& text, std::map<ZtName, UnicodeString>& attributes, int flags)
{
    attributes.clear();
    const bool lenient = (flags & ATTRIBUTES_LENIENT) != 0;
    const int length = text.length();
    int pos = 0;
    for (;;) {
        ZtXmlParserImpl::skipWhitespace(text, pos);
        if (pos >= length)
            return true;
        // A malformed stretch is skipped one character at a time from where
        // the attribute began, so that a bare word is passed over and the
        // attributes after it are still found.
        const int itemStart = pos;
        ZtName name = ZtXmlParserImpl::readNCName(text, pos);
        bool wellFormed = !name.isEmpty();
        if (wellFormed) {
            ZtXmlParserImpl::skipWhitespace(text, pos);
            wellFormed = pos < length && text.charAt(pos) == u'=';
        }
        if (wellFormed) {
            ++pos;
            ZtXmlParserImpl::skipWhitespace(text, pos);
            wellFormed = pos < length && (text.charAt(pos) == u'"' || text.charAt(pos) == u'\'');
        }
        if (!wellFormed) {
            if (!lenient)
                break;
            // pos may already be far past itemStart, so the restart goes back there. Moving by a
            // code point keeps a surrogate pair together and guarantees progress, so the loop
            // ends.
            pos = nextCodePoint(text, itemStart);
            continue;
        }
        const UChar quote = text.charAt(pos);
        const int valueStart = pos + 1;
        // Only the same kind of quote closes the value, so a="it's" holds the apostrophe as text.
        const int close = text.indexOf(quote, valueStart);
        if (close < 0) {
            // The value never ends: the reading stops at the end of the text,
            // without this attribute.
            if (lenient)
                return true;
            break;
        }
        UnicodeString value(text, valueStart, close - valueStart);
        // emplace does not replace an existing entry: where repeats are allowed, a="1" a="2"
        // leaves "1".
        if (!attributes.emplace(name, value).second && !(flags & ATTRIBUTES_ALLOW_REPEATED))
            break;
        pos = close + 1;
    }
    attributes.clear();
    return false;
}

} // namespace ZtCommonNS
