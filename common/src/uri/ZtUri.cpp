/*
 * Builds URI text from paths, references and CSS url() notation, and takes it apart again.
 * construct() first has unquoteUri() strip the notation and decide whether the text is a path or a
 * URI; makeUriFromPath() then finishes it when there is no base, and makeAbsUri() merges it when
 * there is one. ZtUri keeps the result in m_uri, which its other methods read or cut in place,
 * while ZtUriSub supplies the text functions they share. The way back to the file system goes
 * through makeLocalPathFromUri(). Malformed input is escaped or passed on; nothing here reports an
 * error.
 */
#include "ZtUri.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZtString.h"

namespace ZtCommonNS {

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
    // Distinct from the digit 0, so that isValidUri() and unescapeURI() can tell a broken escape
    // from a zero.
    return -1;
}

UnicodeString environmentText(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one look the same to the caller.
    return value ? UnicodeString(value) : UnicodeString();
}

// Whether text starts with the ASCII literal, ignoring the case of letters.
bool startsWithNoCase(const UnicodeString& text, const char16_t* literal)
{
    int32_t i = 0;
    for (; literal[i]; ++i) {
        if (i >= text.length())
            return false;
        UChar c = text.charAt(i);
        // Only the text is folded, so the literal has to be given in lower case.
        if (c >= u'A' && c <= u'Z')
            c = static_cast<UChar>(c - u'A' + u'a');
        if (c != literal[i])
            return false;
    }
    return true;
}

// Index of the last '.' of the last segment, or -1.
int32_t extensionStart(const UnicodeString& text)
{
    int32_t slash = text.lastIndexOf(static_cast<UChar>(u'/'));
    int32_t dot = text.lastIndexOf(static_cast<UChar>(u'.'));
    // A dot in a directory name does not count: in "/a.b/c" the dot is at 2 and the slash at 4,
    // which gives -1. With neither character both are -1, and the result is -1 too.
    return dot > slash ? dot : -1;
}

// Removes every "/./" (each becomes "/"), then, from the left, every
// "seg/../" that has a '/' before it, stopping at the first "/../" that has
// none. One pass each: removing "/./" never makes a new one to its left, and
// a "/../" removal never makes a new "/./" or a "/../" to the left of the
// joint, so the passes give what repeating the first replacement until
// nothing applies gives, without its quadratic cost on long references.
UnicodeString removeDotSegments(const UnicodeString& path)
{
    UnicodeString pass1;
    int32_t n = path.length();
    for (int32_t i = 0; i < n; ++i) {
        UChar c = path.charAt(i);
        pass1.append(c);
        int32_t len = pass1.length();
        // Only "./" is dropped and the slash before it stays, so it can begin the next match:
        // "/a/././b" shrinks to "/a/" twice and ends as "/a/b".
        if (c == u'/' && len >= 3 && pass1.charAt(len - 2) == u'.' && pass1.charAt(len - 3) == u'/')
            pass1.truncate(len - 2);
    }

    UnicodeString out;
    // Remembering the slashes gives the start of the segment to drop directly, without searching
    // back through out each time.
    std::vector<int32_t> slashes; // positions of the '/' in out
    n = pass1.length();
    for (int32_t i = 0; i < n; ++i) {
        UChar c = pass1.charAt(i);
        out.append(c);
        if (c != u'/')
            continue;
        slashes.push_back(out.length() - 1);
        int32_t len = out.length();
        if (len < 4 || out.charAt(len - 2) != u'.' || out.charAt(len - 3) != u'.' ||
            out.charAt(len - 4) != u'/')
            continue;
        // out ends with "/../": the slashes of that run are the last two.
        if (slashes.size() < 3) {
            // Nothing to climb out of: the rest stays as it is.
            out.append(pass1, i + 1, n - i - 1);
            // "/../a" comes back unchanged, because only two slashes are known by then and no
            // segment stands before the "..".
            return out;
        }
        // For "/a/b/../c" the slashes at this point are 0, 2, 4 and 7. Dropping two leaves 2 as
        // the last, out is cut to "/a/", and the result becomes "/a/c".
        slashes.pop_back();
        slashes.pop_back();
        int32_t s = slashes.back();
        out.truncate(s + 1);
    }
    return out;
}

} // namespace

// ---- ZtUri ------------------------------------------------------------------

ZtUri::ZtUri(const UnicodeString& text, URISTRTYPE type)
{
    construct(ZtUri(), text, type);
}

ZtUri::ZtUri(const ZtUri& base, const UnicodeString& text, URISTRTYPE type)
{
    construct(base, text, type);
}

ZtUri::~ZtUri() {}

void ZtUri::construct(const ZtUri& base, const UnicodeString& text, URISTRTYPE type)
{
    // The start value matters for empty text, where unquoteUri() returns without setting spec.
    ZtUriSub::URISPECTYPE spec = ZtUriSub::URISPEC_URI;
    UnicodeString ref = ZtUriSub::unquoteUri(text, spec, type);
    if (base.m_uri.isEmpty())
        m_uri = ZtUriSub::makeUriFromPath(ref, spec);
    else
        m_uri = ZtUriSub::makeAbsUri(base.m_uri, ref, spec);
}

UnicodeString ZtUri::unescape(const UnicodeString& text)
{
    return ZtUriSub::unescapeURI(text);
}

void ZtUri::cleanup()
{
    // Clearing the pointer after the delete lets getUserAgent() fall back to the empty text and
    // keeps a later setUserAgent() from deleting the string twice.
    delete ZtUriStreamParam::s_userAgent;
    ZtUriStreamParam::s_userAgent = nullptr;
}

UnicodeString ZtUri::getLocalPath() const
{
    return ZtUriSub::makeLocalPathFromUri(m_uri);
}

UnicodeString ZtUri::getLocalPath(const UnicodeString& text)
{
    // Anything without "file:" in front, a plain path included, is handed back untouched.
    if (!ZtUriSub::isFileScheme(text))
        return text;
    return ZtUri(text, URISTR_AUTO).getLocalPath();
}

bool ZtUri::isFile() const
{
    // Text without a scheme counts as a local path. Since checkScheme() wants at least two
    // characters before the colon, "C:/x" is a file as well.
    return !m_uri.isEmpty() && (ZtUriSub::isFileScheme(m_uri) || ZtUriSub::checkScheme(m_uri) < 0);
}

bool ZtUri::isFileExists() const
{
    ZtUtfStr path(getLocalPath());
    return isFileExists(path.getMBString("UTF-8").c_str());
}

bool ZtUri::isFileExists(const char* path)
{
    return ZtUriSub::isFileExists(path);
}

bool ZtUri::isSameFile(const ZtUri& other) const
{
    if (m_uri.isEmpty() || other.m_uri.isEmpty() || !isFile() || !other.isFile())
        return false;
    // Compares the path texts only, so two names that reach one file through a symbolic link count
    // as different.
    return getLocalPath() == other.getLocalPath();
}

bool ZtUri::isAbsolute() const
{
    // Absolute means having a scheme; "/a/b" is not absolute in this sense.
    return ZtUriSub::checkScheme(m_uri) >= 0;
}

ZtName ZtUri::getScheme() const
{
    int colon = ZtUriSub::checkScheme(m_uri);
    if (colon < 0)
        return ZtName();
    UnicodeString scheme(m_uri, 0, colon);
    return ZtName(scheme.toLower(Locale::getRoot()));
}

bool ZtUri::isHttpScheme() const
{
    return ZtUriSub::isHttpScheme(m_uri);
}

bool ZtUri::isFileScheme() const
{
    return ZtUriSub::isFileScheme(m_uri);
}

bool ZtUri::isDataScheme() const
{
    return ZtUriSub::isDataScheme(m_uri);
}

bool ZtUri::isJarScheme() const
{
    return ZtUriSub::isJarScheme(m_uri);
}

// Cuts the fragment off m_uri and returns it, with or without its '#'. With withoutMark set, an
// empty result can mean either no '#' at all or nothing behind it.
UnicodeString ZtUri::removeFragment(bool withoutMark)
{
    int32_t sharp = m_uri.indexOf(static_cast<UChar>(u'#'));
    if (sharp < 0)
        return UnicodeString();
    UnicodeString fragment(m_uri, withoutMark ? sharp + 1 : sharp);
    m_uri.truncate(sharp);
    return fragment;
}

UnicodeString ZtUri::getExtension() const
{
    // Dots and slashes in a data: URI belong to its content, so no extension is looked for there.
    if (m_uri.isEmpty() || isDataScheme() ||
        m_uri.endsWith(UnicodeString(static_cast<UChar>(u'/'))))
        return UnicodeString();
    int32_t dot = extensionStart(m_uri);
    return dot < 0 ? UnicodeString() : UnicodeString(m_uri, dot);
}

// Returns the old extension with its dot and puts the new one in its place; a null pointer just
// removes it. No dot is added, so the caller passes it along: "a/b.xml" with ".pdf" becomes
// "a/b.pdf" and ".xml" is returned. The bogus value says that there was no file name to change,
// unlike an empty string, which says that the name had no extension.
UnicodeString ZtUri::setExtension(const UnicodeString* extension)
{
    if (m_uri.isEmpty() || m_uri.endsWith(UnicodeString(static_cast<UChar>(u'/'))))
        return ZtBogusString::BOGUS_VALUE;
    UnicodeString old;
    int32_t dot = extensionStart(m_uri);
    if (dot >= 0) {
        old.setTo(m_uri, dot);
        m_uri.truncate(dot);
    }
    if (extension)
        m_uri.append(*extension);
    return old;
}

UnicodeString ZtUri::getFileName() const
{
    // File URIs go through the local path so that the name comes out unescaped; with other schemes
    // the escapes stay.
    UnicodeString text = ZtUriSub::isFileScheme(m_uri) ? getLocalPath() : m_uri;
    int32_t slash = text.lastIndexOf(static_cast<UChar>(u'/'));
    return slash < 0 ? text : UnicodeString(text, slash + 1);
}

UnicodeString ZtUri::getBaseString() const
{
    if (isDataScheme())
        return UnicodeString();
    int32_t slash = m_uri.lastIndexOf(static_cast<UChar>(u'/'));
    UnicodeString base = slash < 0 ? UnicodeString(u"./") : UnicodeString(m_uri, 0, slash + 1);
    return ZtUriSub::makeLocalPathFromUri(base);
}

// Drops the directories both texts share and climbs out of the rest of the base's. For "/a/b/c.x"
// against "/a/d/e.y" three characters are common, kept becomes 3, the remaining "d/" costs one
// "../", and the result is "../b/c.x". An empty result means that no relative form exists.
UnicodeString ZtUri::getRelativeUri(const UnicodeString& base) const
{
    int32_t lastSlash = m_uri.lastIndexOf(static_cast<UChar>(u'/'));
    if (m_uri.isEmpty() || base.isEmpty() || lastSlash < 0)
        return UnicodeString();
    int32_t baseSlash = base.lastIndexOf(static_cast<UChar>(u'/'));
    const UnicodeString dirOfBase(base, 0, baseSlash + 1); // empty without '/'
    const int32_t dirLength = lastSlash + 1;               // this URI's directory, '/' included

    // The directory of this URI is shortened segment by segment until the
    // base's directory starts with it. Every shortened form is a prefix of
    // the directory, so it is enough to know how long a prefix the two
    // texts share.
    int32_t common = 0;
    int32_t limit = std::min(dirLength, dirOfBase.length());
    while (common < limit && m_uri.charAt(common) == dirOfBase.charAt(common))
        ++common;
    // If this URI's whole directory is a prefix of the base's, it can be dropped as it stands;
    // otherwise the cut must move back to a slash so that no name is split.
    int32_t kept = dirLength;
    if (kept > common) {
        // The longest directory prefix ending in '/' within the shared part;
        // the directory's own final '/' does not count.
        int32_t slash =
            m_uri.lastIndexOf(static_cast<UChar>(u'/'), 0, std::min(common, dirLength - 1));
        if (slash < 0)
            return UnicodeString();
        kept = slash + 1;
    }
    UnicodeString result;
    // One step up for each directory of the base below the shared part.
    for (int32_t i = kept; i < dirOfBase.length(); ++i)
        if (dirOfBase.charAt(i) == u'/')
            result.append(u"../");
    result.append(m_uri, kept, m_uri.length() - kept);
    return result;
}

bool ZtUri::isDescendantOrSelf(const ZtUri& other) const
{
    // Asks for the other URI as seen from this one's directory. With this at "/a/x", "/a/b/c"
    // becomes "b/c" and counts as inside, while a result that starts by climbing does not.
    UnicodeString relative = other.getRelativeUri(m_uri);
    if (relative.isEmpty() || relative.startsWith(UnicodeString(u"..")))
        return false;
    return !ZtUri(relative, URISTR_AUTO).isAbsolute();
}

UnicodeString ZtUri::escapeSharpIfExist(const UnicodeString& text)
{
    if (text.indexOf(static_cast<UChar>(u'#')) < 0)
        return text;
    ZtUri uri(text, URISTR_PATH);
    // Only when a file of that very name exists is the '#' part of the name; otherwise it keeps
    // its meaning as the start of a fragment.
    if (!uri.isFileScheme() || !uri.isFileExists())
        return text;
    UnicodeString result(uri.m_uri);
    // Replaced by hand because escapeURI() treats '#' as a valid character.
    result.findAndReplace(UnicodeString(static_cast<UChar>(u'#')), UnicodeString(u"%23"));
    return result;
}

// Changes the text it is given as well as returning it; getModuleUri() relies on the change.
UnicodeString ZtUri::toDirectory(UnicodeString& text, UChar separator)
{
    if (text.isEmpty() || text.charAt(text.length() - 1) != separator)
        text.append(separator);
    return text;
}

// ---- ZtUriSub ---------------------------------------------------------------

UnicodeString ZtUriSub::unquoteUri(const UnicodeString& text, URISPECTYPE& spec,
                                   ZtUri::URISTRTYPE type)
{
    if (text.isEmpty())
        return text;
    if (type == ZtUri::URISTR_AUTO) {
        ZtUtfStr path(text);
        type = isFileExists(path.getMBString("UTF-8").c_str()) ? ZtUri::URISTR_PATH
                                                               : ZtUri::URISTR_URI;
    }
    spec = (type == ZtUri::URISTR_PATH || type == ZtUri::URISTR_CSS_PATH) ? URISPEC_PATH_OR_URI
                                                                          : URISPEC_URI;
    UnicodeString result(text);
    if (type == ZtUri::URISTR_CSS_URI || type == ZtUri::URISTR_CSS_PATH) {
        if (result.endsWith(UnicodeString(static_cast<UChar>(u')'))) &&
            result.startsWith(UnicodeString(u"url("))) {
            // Four characters for "url(" and one for ")" make the 5: "url(a.png)" has 10
            // characters, and 5 are kept from index 4.
            result = UnicodeString(result, 4, result.length() - 5);
            result.trim();
            // What stands inside url() is a URI even if the caller asked for a CSS path.
            spec = URISPEC_URI;
        }
        int32_t n = result.length();
        // With fewer than two characters a single quote would count as both the opening and the
        // closing one.
        if (n >= 2) {
            UChar first = result.charAt(0);
            if ((first == u'"' || first == u'\'') && result.charAt(n - 1) == first)
                result = UnicodeString(result, 1, n - 2);
        }
    }
    return result;
}

// Returns the index of the colon, which is also the length of the scheme, or -1. The first
// character that cannot belong to a scheme decides, so "a/b:c" has none.
int ZtUriSub::checkScheme(const UnicodeString& text)
{
    int32_t n = text.length();
    if (n == 0 || !isAsciiLetter(text.charAt(0)))
        return -1;
    for (int32_t i = 1; i < n; ++i) {
        UChar c = text.charAt(i);
        if (isAsciiLetter(c) || isAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.')
            continue;
        // Demanding two characters keeps drive letters apart: "C:/x" gives -1, while "ab:x" gives
        // 2.
        return (c == u':' && i >= 2) ? i : -1;
    }
    return -1;
}

bool ZtUriSub::isFileScheme(const UnicodeString& text)
{
    return startsWithNoCase(text, u"file:");
}

bool ZtUriSub::isHttpScheme(const UnicodeString& text)
{
    return startsWithNoCase(text, u"http:") || startsWithNoCase(text, u"https:");
}

bool ZtUriSub::isDataScheme(const UnicodeString& text)
{
    return startsWithNoCase(text, u"data:");
}

bool ZtUriSub::isJarScheme(const UnicodeString& text)
{
    return startsWithNoCase(text, u"jar:");
}

// '%' is missing from the list on purpose of its callers: isValidUri() checks it together with its
// digits, and escapeURI() turns it into "%25".
bool ZtUriSub::isValidUriChar(int c)
{
    // Characters from here up stay readable in the URI instead of being escaped.
    if (c >= 0xA0)
        return true;
    if (isAsciiLetter(c) || isAsciiDigit(c))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case ';':
    case '=':
    case '?':
    case '@':
    case '[':
    case ']':
    case '_':
    case '~':
        return true;
    default:
        return false;
    }
}

bool ZtUriSub::isValidUri(const UnicodeString& text)
{
    // Text with a scheme is accepted without looking at its characters, so callers that escape
    // only invalid text leave it as it is.
    if (text.isEmpty() || checkScheme(text) >= 0)
        return true;
    int32_t n = text.length();
    for (int32_t i = 0; i < n;) {
        UChar32 c = text.char32At(i);
        if (c == u'%') {
            // One broken escape makes the whole text invalid, and the callers then escape every
            // '%' in it: "a%20b%" becomes "a%2520b%25".
            if (i + 2 >= n || hexValue(text.charAt(i + 1)) < 0 || hexValue(text.charAt(i + 2)) < 0)
                return false;
            i += 3;
            continue;
        }
        if (!isValidUriChar(c))
            return false;
        // A character outside the basic plane takes two units, and both must be stepped over.
        i += U16_LENGTH(c);
    }
    return true;
}

// Writes exactly three units and no terminating NUL, then returns the position behind them; the
// caller provides the room. A space, 0x20, becomes "%20".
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
            // Characters from 0xA0 up are valid and never get here, so the mask loses no bits.
            escape(static_cast<unsigned char>(c & 0xFF), buf);
            result.append(buf, 3);
        }
        i += len;
    }
    return result;
}

UnicodeString ZtUriSub::unescapeURI(const UnicodeString& text)
{
    if (text.indexOf(static_cast<UChar>(u'%')) < 0)
        return text;
    ZtUtfStr utf(text);
    // The work is done on UTF-8 bytes because one character may be spread over several escapes:
    // "%C3%A9" must become two adjacent bytes before it can be read as a single letter.
    const std::string& in = utf.getMBString("UTF-8");
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size()) {
            int hi = hexValue(static_cast<unsigned char>(in[i + 1]));
            int lo = hexValue(static_cast<unsigned char>(in[i + 2]));
            if (hi >= 0 && lo >= 0) {
                // The decoded byte goes straight to the output and is not looked at again, so
                // "%2541" gives "%41" and not "A". An incomplete or wrong escape is copied
                // literally.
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

// Expands a leading '~' in the manner of a shell: "~" and "~/x" use HOME, "~+" uses PWD, and "~-"
// stays. Without the variable needed the path is left alone.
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
    // With HOME "/home/u1", "~u2/x" becomes "/home/u2/x". A HOME directly below the root, with its
    // only slash at 0, names no such directory, and the path stays.
    if (slash > 0)
        path.replace(0, 1, UnicodeString(home, 0, slash + 1));
}

UnicodeString ZtUriSub::makeUriFromPath(const UnicodeString& ref, URISPECTYPE spec)
{
    UnicodeString trimmed(ref);
    // Only the copy is trimmed: blank text gives an empty URI, but spaces around other text are
    // kept.
    if (trimmed.trim().isEmpty())
        return UnicodeString();
    UnicodeString r(ref);
    resolveTilde(r);
    if (spec == URISPEC_FILE_PATH || (spec == URISPEC_PATH_OR_URI && checkScheme(r) < 0))
        return makeFileSchemeUri(r);
    // Valid text is left alone because escaping it again would turn each '%' into "%25".
    return isValidUri(r) ? r : escapeURI(r);
}

UnicodeString ZtUriSub::makeAbsUri(const UnicodeString& base, const UnicodeString& ref,
                                   URISPECTYPE spec)
{
    // Resolves a reference in stages: leading "jar:" marks and the fragment are set aside, the
    // rest is brought into URI form, and if it is still relative it is merged with the base's
    // path. Each later return puts the set-aside pieces back.
    UnicodeString r(ref);
    // Each "jar:" in front is kept and the rest resolved on its own; counted
    // rather than recursed, and without copying the rest for each one, so
    // that a long run of them costs neither stack nor quadratic time. The
    // tilde is expanded once: a HOME that itself starts with "jar:~" must
    // not loop.
    int32_t jars = 0;
    bool tildeDone = false;
    for (;;) {
        int32_t pos = 0;
        while (startsWithNoCase(r.tempSubString(pos, 4), u"jar:")) {
            ++jars;
            pos += 4;
        }
        if (pos > 0)
            r.remove(0, pos);
        UnicodeString trimmed(r);
        if (trimmed.trim().isEmpty()) {
            r.remove();
            break;
        }
        if (tildeDone || r.isEmpty() || r.charAt(0) != u'~')
            break;
        tildeDone = true;
        // The loop runs once more after this, so that "jar:" marks brought in by the expansion are
        // counted too.
        resolveTilde(r);
    }
    UnicodeString prefix;
    for (int32_t i = 0; i < jars; ++i)
        prefix.append(u"jar:");
    if (r.isEmpty())
        return prefix;

    UnicodeString fragment;
    // The fragment is removed before any merging, because slashes or dots in it must not be taken
    // for path segments. A raw path has no fragment; its '#' is an ordinary character and gets
    // escaped further down.
    if (spec != URISPEC_RAW_PATH) {
        int32_t sharp = r.indexOf(static_cast<UChar>(u'#'));
        if (sharp >= 0) {
            fragment.setTo(r, sharp);
            r.truncate(sharp);
        }
        // A fragment alone stays a same-document reference.
        if (r.isEmpty())
            return prefix + fragment;
    }

    switch (spec) {
    case URISPEC_RAW_PATH:
        r = escapeURI(r);
        r.findAndReplace(UnicodeString(static_cast<UChar>(u'#')), UnicodeString(u"%23"));
        break;
    case URISPEC_FILE_PATH:
        r = makeFileSchemeUri(r);
        break;
    case URISPEC_PATH_OR_URI:
        if (checkScheme(r) < 0) {
            r = makeFileSchemeUri(r);
            break;
        }
        // fall through
    default:
        if (!isValidUri(r))
            r = escapeURI(r);
        break;
    }

    if (startsWithNoCase(r, u"file:")) {
        int32_t n = r.length();
        bool slash1 = n > 5 && r.charAt(5) == u'/';
        bool slash2 = n > 6 && r.charAt(6) == u'/';
        if (slash1 && slash2)
            return prefix + r + fragment;
        if (slash1)
            r = UnicodeString(u"file://") + UnicodeString(r, 5);
        else
            r.remove(0, 5); // "file:x" is the relative reference x
    }

    // A reference with a scheme ignores the base, and a base without a directory has nothing to
    // offer.
    if (checkScheme(r) >= 0 || base.isEmpty() || base == UnicodeString(u"./") ||
        base.indexOf(static_cast<UChar>(u'/')) < 0)
        return prefix + r + fragment;

    // Split the base into a prefix kept as it is and the path to merge with.
    UnicodeString b(base);
    UnicodeString head;
    UnicodeString dir;
    int32_t colon = checkScheme(b);
    auto splitAtSlashFrom = [&](int32_t from) {
        int32_t slash = b.indexOf(static_cast<UChar>(u'/'), from);
        if (slash < 0) {
            b.append(static_cast<UChar>(u'/'));
            slash = b.length() - 1;
        }
        head.setTo(b, 0, slash);
        dir.setTo(b, slash);
    };
    if (colon < 0) {
        if (b.startsWith(UnicodeString(u"//")))
            splitAtSlashFrom(2);
        else
            dir = b;
    } else {
        // makeFileSchemeUri() returned a relative path unescaped; joined to a URI it needs its
        // escapes now.
        if (spec == URISPEC_FILE_PATH || spec == URISPEC_PATH_OR_URI)
            r = escapeURI(r);
        UnicodeString scheme(b, 0, colon);
        // The comparisons below are exact, so the scheme is put in lower case first. Its
        // characters are ASCII, so the length and the colon's index do not change.
        b.replace(0, colon, scheme.toLower(Locale::getRoot()));
        bool twoSlashes =
            b.length() > colon + 2 && b.charAt(colon + 1) == u'/' && b.charAt(colon + 2) == u'/';
        if (b.startsWith(UnicodeString(u"http://")) || b.startsWith(UnicodeString(u"https://"))) {
            b = removeQuery(b);
            if (r.startsWith(UnicodeString(u"//")))
                head.setTo(b, 0, colon + 1); // a network-path reference keeps only the scheme
            else
                splitAtSlashFrom(colon + 3);
        } else if (b.startsWith(UnicodeString(u"jar:"))) {
            // The last "!/" belongs to the innermost archive. Everything up to the '!' goes into
            // the head, so "../" in a reference cannot climb out of that archive.
            int32_t bang = b.lastIndexOf(UnicodeString(u"!/"));
            if (bang >= 0) {
                head.setTo(b, 0, bang + 1);
                dir.setTo(b, bang + 1);
            } else {
                dir = b;
            }
        } else if (twoSlashes) {
            // A file base with a host (or none at all) resolves from the
            // root directory of this machine.
            if (b.startsWith(UnicodeString(u"file:")) &&
                (b.length() == colon + 3 || b.charAt(colon + 3) != u'/'))
                b = UnicodeString(u"file:///");
            splitAtSlashFrom(colon + 3);
        } else {
            dir = b;
        }
    }

    // A reference that starts with '/' replaces the whole path of the base; any other is put
    // behind the base's directory.
    if (!r.startsWith(UnicodeString(static_cast<UChar>(u'/')))) {
        // A base ending in "/." or "/.." names a directory even without a final slash. It gets
        // one, so that its last part is not cut off like a file name, as happens to the 'b' of
        // "/a/b".
        if (dir.endsWith(UnicodeString(u"/.")))
            dir.truncate(dir.length() - 1);
        else if (dir.endsWith(UnicodeString(u"/..")))
            dir.append(static_cast<UChar>(u'/'));
        else if (!dir.endsWith(UnicodeString(static_cast<UChar>(u'/')))) {
            int32_t slash = dir.lastIndexOf(static_cast<UChar>(u'/'));
            if (slash < 0)
                dir.setTo(static_cast<UChar>(u'/'));
            else
                dir.truncate(slash + 1);
        }
        r = dir + r;
    }
    r = head + removeDotSegments(r);
    if (startsWithNoCase(r, u"file:"))
        r = removeQuery(r);
    return prefix + r + fragment;
}

UnicodeString ZtUriSub::makeLocalPathFromUri(const UnicodeString& uri)
{
    if (uri.isEmpty() || !startsWithNoCase(uri, u"file:"))
        return uri;
    int32_t slashes = 0;
    while (5 + slashes < uri.length() && uri.charAt(5 + slashes) == u'/')
        ++slashes;
    return unescapeURI(UnicodeString(uri, slashes >= 3 ? 7 : 5));
}

bool ZtUriSub::isFileExists(const char* path)
{
    // Tests for existence only, so directories pass as well and nothing is said about read
    // permission.
    return path && access(path, F_OK) == 0;
}

} // namespace ZtCommonNS
