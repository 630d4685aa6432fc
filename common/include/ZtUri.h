#ifndef ZTURI_H
#define ZTURI_H

#include "ZtCommon.h"
#include "ZtName.h"

namespace ZtCommonNS {

// A URI held as one text; every query examines the text again. Scheme,
// authority, path, query and fragment are never stored apart. Resolution is
// the library's own variant of RFC 3986 reference resolution (see
// ZtUriSub::makeAbsUri).
class ZtUri
{
public:
    // The form of the text given to a constructor (the values are part of
    // the interface).
    enum URISTRTYPE {
        URISTR_URI = 0,      // a URI or URI reference
        URISTR_PATH = 1,     // a local path, or a URI when it has a scheme
        URISTR_CSS_URI = 2,  // a style-sheet value: url(...) and quotes removed, then a URI
        URISTR_CSS_PATH = 3, // as 2, then a local path or URI
        URISTR_AUTO = 4      // a local path when such a file exists, else a URI
    };

    ZtUri() {}
    // A URI from text without a base.
    ZtUri(const UnicodeString& text, URISTRTYPE type);
    // text resolved against base (without base when the base text is empty).
    ZtUri(const ZtUri& base, const UnicodeString& text, URISTRTYPE type);
    ZtUri(const ZtUri&) = default;
    ZtUri& operator=(const ZtUri&) = default;
    virtual ~ZtUri();

    // Sets m_uri from text, resolved against base when its text is not
    // empty.
    void construct(const ZtUri& base, const UnicodeString& text, URISTRTYPE type);

    // Replaces each "%" followed by two hexadecimal digits by the byte of
    // that value, in the UTF-8 form of the text, and decodes the result.
    static UnicodeString unescape(const UnicodeString& text);

    // ---- Local files ------------------------------------------------------

    // The local path of a "file:" URI (unescaped); other texts unchanged.
    UnicodeString getLocalPath() const;
    // The local path of a text that starts with "file:"; other texts
    // unchanged.
    static UnicodeString getLocalPath(const UnicodeString& text);
    // Not empty, and a "file:" URI or without scheme.
    bool isFile() const;
    bool isFileExists() const;
    static bool isFileExists(const char* path);
    // Both are files with equal local paths (compared as texts).
    bool isSameFile(const ZtUri& other) const;

    // ---- Schemes ------------------------------------------------------------

    bool isAbsolute() const;
    bool isRemote() const { return false; }
    // The lower-cased scheme, or the empty name.
    ZtName getScheme() const;
    bool isHttpScheme() const;
    bool isFileScheme() const;
    bool isDataScheme() const;
    bool isJarScheme() const;

    // ---- Parts of the text ------------------------------------------------

    // Cuts m_uri before its first "#" and returns what was cut (without the
    // "#" when withoutMark); the empty text when there is no "#".
    UnicodeString removeFragment(bool withoutMark);
    // The last segment's extension with its ".", or the empty text.
    UnicodeString getExtension() const;
    // Replaces the extension (a null pointer only removes it); returns the
    // old one, or the bogus string for an empty text or one ending in "/".
    UnicodeString setExtension(const UnicodeString* extension);
    UnicodeString getFileName() const;
    // The text up to its last "/" ("./" without one) as a local path when
    // it is a "file:" URI; empty for "data:".
    UnicodeString getBaseString() const;
    // This URI relative to the directory of base; empty when there is no
    // common directory.
    UnicodeString getRelativeUri(const UnicodeString& base) const;
    // Whether other lies in this URI's directory or below it.
    bool isDescendantOrSelf(const ZtUri& other) const;

    // A path whose "#" belongs to an existing file name, as a URI with the
    // "#" escaped; other texts unchanged.
    static UnicodeString escapeSharpIfExist(const UnicodeString& text);
    // Appends separator unless the text ends with it; returns a copy.
    static UnicodeString toDirectory(UnicodeString& text, UChar separator);

    // Frees the HTTP client's process-wide user-agent text.
    static void cleanup();

    UnicodeString m_uri;
};

// Text algorithms of URIs; static functions only.
class ZtUriSub
{
public:
    ZtUriSub() = delete;

    // How a reference is turned into URI text.
    enum URISPECTYPE {
        URISPEC_URI = 0,        // unchanged; escaped only when not valid
        URISPEC_RAW_PATH = 1,   // the whole text escaped, '#' too (resolution only)
        URISPEC_FILE_PATH = 2,  // always a local path
        URISPEC_PATH_OR_URI = 3 // a local path unless it has a scheme
    };

    // Removes the url(...) wrapper and quotes of the style-sheet forms and
    // chooses how the rest is treated; an empty text leaves spec unwritten.
    static UnicodeString unquoteUri(const UnicodeString& text, URISPECTYPE& spec,
                                    ZtUri::URISTRTYPE type);
    // Index of the colon that ends a scheme (2 or more), or -1.
    static int checkScheme(const UnicodeString& text);
    // Prefix tests, case-insensitive ("http:" or "https:" for isHttpScheme).
    static bool isFileScheme(const UnicodeString& text);
    static bool isHttpScheme(const UnicodeString& text);
    static bool isDataScheme(const UnicodeString& text);
    static bool isJarScheme(const UnicodeString& text);
    static bool isValidUriChar(int c);
    // True for an empty text, a text with a scheme, or a text of valid URI
    // characters and "%" escapes.
    static bool isValidUri(const UnicodeString& text);
    // Writes "%" and two upper-case hexadecimal digits; returns out + 3.
    static UChar* escape(unsigned char c, UChar* out);
    static UnicodeString escapeURI(const UnicodeString& text);
    static UnicodeString unescapeURI(const UnicodeString& text);
    // The text before the first "?".
    static UnicodeString removeQuery(const UnicodeString& text);
    // "file:" URI of an absolute path; a relative path comes back unchanged.
    static UnicodeString makeFileSchemeUri(const UnicodeString& path);
    // Expands a leading "~", "~/", "~+" or "~user" in place.
    static void resolveTilde(UnicodeString& path);
    // The URI of a reference without base.
    static UnicodeString makeUriFromPath(const UnicodeString& ref, URISPECTYPE spec);
    // The reference resolved against the base.
    static UnicodeString makeAbsUri(const UnicodeString& base, const UnicodeString& ref,
                                    URISPECTYPE spec);
    // The unescaped local path of a "file:" URI; other texts unchanged.
    static UnicodeString makeLocalPathFromUri(const UnicodeString& uri);
    // Whether a file of that (UTF-8) path exists.
    static bool isFileExists(const char* path);
};

// Parameters of one HTTP client stream (ZtUriStream). The default
// constructor copies the process-wide defaults, which the URI layer's
// static settings write. Time-outs are in milliseconds; a value of 0 or
// less (or "not set") means the built-in default: 30 s to connect, 60 s for
// the response head as a whole and for each read of the body.
class ZtUriStreamParam
{
public:
    static constexpr int NOT_SET = static_cast<int>(0x80000000u);
    static constexpr int DEFAULT_CONNECT_TIMEOUT = 30000;
    static constexpr int DEFAULT_READ_TIMEOUT = 60000;

    ZtUriStreamParam();

    UnicodeString m_userAgent; // empty: the built-in default
    int m_connectTimeout;
    // Carried along for callers that set them; the client makes one
    // connection attempt per request.
    int m_connectRetries;
    int m_connectBackoff;
    // Stop at the successful response without reading its content headers.
    bool m_redirectCheckOnly;
    bool m_reservedFlag;
    int m_readTimeout;

    // Set by the HTTP settings; s_userAgent is freed by ZtUri::cleanup.
    static UnicodeString* s_userAgent;
    static int s_connectTimeout;
    static int s_connectRetries;
    static int s_connectBackoff;
    static int s_readTimeout;
};

} // namespace ZtCommonNS

#endif
