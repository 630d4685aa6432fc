#ifndef ZTURI_H
#define ZTURI_H

#include "ZtCommon.h"

namespace ZtCommonNS {

// A URI held as one text; every query examines the text again.
class ZtUri {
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
    virtual ~ZtUri();

    // Replaces each "%" followed by two hexadecimal digits by the byte of
    // that value, in the UTF-8 form of the text, and decodes the result.
    static UnicodeString unescape(const UnicodeString& text);
    // Frees the HTTP client's process-wide user-agent text.
    static void cleanup();

    UnicodeString m_uri;
};

// Text algorithms of URIs; static functions only.
class ZtUriSub {
public:
    ZtUriSub() = delete;

    // How a reference is turned into URI text.
    enum URISPECTYPE {
        URISPEC_URI = 0,         // unchanged; escaped only when not valid
        URISPEC_RAW_PATH = 1,    // the whole text escaped, '#' too (resolution only)
        URISPEC_FILE_PATH = 2,   // always a local path
        URISPEC_PATH_OR_URI = 3  // a local path unless it has a scheme
    };

    // Removes the url(...) wrapper and quotes of the style-sheet forms and
    // chooses how the rest is treated; an empty text leaves spec unwritten.
    static UnicodeString unquoteUri(const UnicodeString& text, URISPECTYPE& spec, ZtUri::URISTRTYPE type);
    // Index of the colon that ends a scheme (2 or more), or -1.
    static int checkScheme(const UnicodeString& text);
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
    // Whether a file of that (UTF-8) path exists.
    static bool isFileExists(const char* path);
};

// Parameters of the HTTP client's streams. Only the process-wide user agent
// exists so far; the per-stream fields come with the client.
class ZtUriStreamParam {
public:
    // Set by the HTTP settings; freed by ZtUri::cleanup.
    static UnicodeString* s_userAgent;
};

} // namespace ZtCommonNS

#endif
