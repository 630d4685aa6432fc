/*
 * Turns paths, relative references and CSS url() values into URI text. Construction runs in two
 * stages: the first strips quoting and decides whether the text is read as a path or as a URI, the
 * second expands a leading tilde and then adds file: or escapes what a URI cannot hold. The
 * decision passes between them in the spec argument. Unescaping stands apart from this and works
 * on UTF-8 bytes. The user agent string is shared static state, released by cleanup.
 */
#include "ZtUri.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ZtString.h"

namespace ZtCommonNS {

// ZtUri::cleanup() deletes this object, so it must be null or come from new.
UnicodeString* ZtUriStreamParam::s_userAgent = nullptr;

namespace {

bool isAsciiLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(int c)
{
    return c >= '0' && c <= '9';
}

int hexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

UnicodeString environmentText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? UnicodeString(value) : UnicodeString();
}

} // namespace

// ---- ZtUri ------------------------------------------------------------------

ZtUri::ZtUri(const UnicodeString& text, URISTRTYPE type)
{
    // Without a base the reference becomes a URI by the path rules;
    // resolution against a base URI is a separate construction.
    ZtUriSub::URISPECTYPE spec = ZtUriSub::URISPEC_URI;
    // spec needs its initial value because unquoteUri() returns early on empty text without
    // writing it.
    UnicodeString ref = ZtUriSub::unquoteUri(text, spec, type);
    m_uri = ZtUriSub::makeUriFromPath(ref, spec);
}

ZtUri::~ZtUri() {}

UnicodeString ZtUri::unescape(const UnicodeString& text)
{
    return ZtUriSub::unescapeURI(text);
}

void ZtUri::cleanup()
{
    delete ZtUriStreamParam::s_userAgent;
    ZtUriStreamParam::s_userAgent = nullptr;
}

// ---- ZtUriSub ---------------------------------------------------------------

UnicodeString ZtUriSub::unquoteUri(const UnicodeString& text, URISPECTYPE& spec, ZtUri::URISTRTYPE type)
{
    if (text.isEmpty())
        return text;
    // AUTO asks the file system: text that names an existing file or directory counts as a path,
    // all else as a URI. The answer for a relative name depends on the current directory.
    if (type == ZtUri::URISTR_AUTO) {
        ZtUtfStr path(text);
        type = isFileExists(path.getMBString("UTF-8").c_str()) ? ZtUri::URISTR_PATH : ZtUri::URISTR_URI;
    }
    spec = (type == ZtUri::URISTR_PATH || type == ZtUri::URISTR_CSS_PATH) ? URISPEC_PATH_OR_URI : URISPEC_URI;
    UnicodeString result(text);
    if (type == ZtUri::URISTR_CSS_URI || type == ZtUri::URISTR_CSS_PATH) {
        if (result.endsWith(UnicodeString(static_cast<UChar>(u')'))) && result.startsWith(UnicodeString(u"url("))) {
            // "url(a.css)" has 10 units; without the 4 of "url(" and the closing parenthesis, 5
            // remain from index 4, "a.css". Quotes inside are removed below, after the trim.
            result = UnicodeString(result, 4, result.length() - 5);
            result.trim();
            spec = URISPEC_URI;
        }
        int32_t n = result.length();
        // A length of at least 2 keeps a lone quote character from matching itself as both ends.
        if (n >= 2) {
            UChar first = result.charAt(0);
            if ((first == u'"' || first == u'\'') && result.charAt(n - 1) == first)
                result = UnicodeString(result, 1, n - 2);
        }
    }
    return result;
}

int ZtUriSub::checkScheme(const UnicodeString& text)
{
    int32_t n = text.length();
    if (n == 0 || !isAsciiLetter(text.charAt(0)))
        return -1;
    for (int32_t i = 1; i < n; ++i) {
        UChar c = text.charAt(i);
        if (isAsciiLetter(c) || isAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.')
            continue;
        return (c == u':' && i >= 2) ? i : -1;
    }
    return -1;
}

// '%' is not in the list: isValidUri() checks its two hex digits itself, and escapeURI() turns it
// into %25.
bool ZtUriSub::isValidUriChar(int c)
{
    if (c >= 0xA0)
        return true;
    if (isAsciiLetter(c) || isAsciiDigit(c))
        return true;
    switch (c) {
    case '!': case '#': case '$': case '&': case '\'': case '(': case ')': case '*':
    case '+': case ',': case '-': case '.': case '/': case ':': case ';': case '=':
    case '?': case '@': case '[': case ']': case '_': case '~':
        return true;
    default:
        return false;
    }
}

bool ZtUriSub::isValidUri(const UnicodeString& text)
{
    // Text with a scheme is accepted without a look at the rest.
    if (text.isEmpty() || checkScheme(text) >= 0)
        return true;
    int32_t n = text.length();
    for (int32_t i = 0; i < n;) {
        UChar32 c = text.char32At(i);
        if (c == u'%') {
            if (i + 2 >= n || hexValue(text.charAt(i + 1)) < 0 || hexValue(text.charAt(i + 2)) < 0)
                return false;
            i += 3;
            continue;
        }
        if (!isValidUriChar(c))
            return false;
        i += U16_LENGTH(c);
    }
    return true;
}

UChar* ZtUriSub::escape(unsigned char c, UChar* out)
{
    static const char digits[] = "0123456789ABCDEF";
    out[0] = u'%';
    out[1] = static_cast<UChar>(digits[c >> 4]);
    out[2] = static_cast<UChar>(digits[c & 0xF]);
    return out + 3;
}

UnicodeString ZtUriSub::escapeURI(const UnicodeString& text)
{
    UnicodeString result;
    int32_t n = text.length();
    for (int32_t i = 0; i < n;) {
        UChar32 c = text.char32At(i);
        int32_t len = U16_LENGTH(c);
        if (isValidUriChar(c)) {
            result.append(text, i, len);
        } else {
            UChar buf[3];
            escape(static_cast<unsigned char>(c & 0xFF), buf);
            result.append(buf, 3);
        }
        i += len;
    }
    return result;
}

// Escapes stand for UTF-8 bytes, so decoding is done on bytes and converted at the end: %E3%81%82
// gives three bytes that form the single character U+3042. A '%' without two hex digits behind it
// is copied as it is.
UnicodeString ZtUriSub::unescapeURI(const UnicodeString& text)
{
    if (text.indexOf(static_cast<UChar>(u'%')) < 0)
        return text;
    ZtUtfStr utf(text);
    const std::string& in = utf.getMBString("UTF-8");
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size()) {
            int hi = hexValue(static_cast<unsigned char>(in[i + 1]));
            int lo = hexValue(static_cast<unsigned char>(in[i + 2]));
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>((hi << 4) | lo));
                i += 2;
                continue;
            }
        }
        out.push_back(in[i]);
    }
    return UnicodeString::fromUTF8(out);
}

UnicodeString ZtUriSub::removeQuery(const UnicodeString& text)
{
    int32_t q = text.indexOf(static_cast<UChar>(u'?'));
    return q < 0 ? text : UnicodeString(text, 0, q);
}

UnicodeString ZtUriSub::makeFileSchemeUri(const UnicodeString& path)
{
    if (path.startsWith(UnicodeString(u"//"))) {
        UnicodeString result(u"file:");
        result.append(escapeURI(removeQuery(path)));
        return result;
    }
    if (path.startsWith(UnicodeString(static_cast<UChar>(u'/')))) {
        UnicodeString result(u"file://");
        result.append(escapeURI(removeQuery(path)));
        return result;
    }
    return path;
}

void ZtUriSub::resolveTilde(UnicodeString& path)
{
    if (path.isEmpty() || path.charAt(0) != u'~')
        return;
    UnicodeString home = environmentText("HOME");
    if (home.isEmpty())
        return;
    int32_t n = path.length();
    UChar second = n > 1 ? path.charAt(1) : 0;
    if (n == 1 || second == u'/') {
        path.replace(0, 1, home);
        return;
    }
    if (second == u'+' && (n == 2 || path.charAt(2) == u'/')) {
        UnicodeString pwd = environmentText("PWD");
        if (!pwd.isEmpty())
            path.replace(0, 2, pwd);
        return;
    }
    if (second == u'-')
        return;
    // ~user: the parent directory of HOME is taken as the users' directory.
    int32_t slash = home.lastIndexOf(static_cast<UChar>(u'/'));
    // With HOME=/home/ann the last slash is at 5, so "~bob/x" becomes "/home/bob/x". For a HOME
    // directly under the root, such as /root, the slash is at 0 and the path stays as it is.
    if (slash > 0)
        path.replace(0, 1, UnicodeString(home, 0, slash + 1));
}

UnicodeString ZtUriSub::makeUriFromPath(const UnicodeString& ref, URISPECTYPE spec)
{
    UnicodeString trimmed(ref);
    if (trimmed.trim().isEmpty())
        return UnicodeString();
    UnicodeString r(ref);
    // Tilde expansion has to come first: it can give the path the leading slash that
    // makeFileSchemeUri() looks for.
    resolveTilde(r);
    if (spec == URISPEC_FILE_PATH || (spec == URISPEC_PATH_OR_URI && checkScheme(r) < 0))
        return makeFileSchemeUri(r);
    return isValidUri(r) ? r : escapeURI(r);
}

bool ZtUriSub::isFileExists(const char* path)
{
    return path && access(path, F_OK) == 0;
}

} // namespace ZtCommonNS
