#ifndef ZTURI_H
#define ZTURI_H

#include <cstdint>
#include <iosfwd>

#include "ZtCommon.h"
#include "ZtName.h"

namespace ZtCommonNS {

// Supplied by an application that serves resources itself. resolve hands
// the resource's bytes to write (any number of calls, with the context it
// was given) and answers non-zero when it supplied the resource.
class ZtUriReferenceResolver2
{
public:
    virtual ~ZtUriReferenceResolver2();
    virtual int resolve(const UChar* uri, int (*write)(int length, const char* data, void* context),
                        void* context) = 0;
};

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

    // What a resource reports about itself, and what the caller asks of an
    // HTTP request. The constructor gives empty texts, -1 in the four
    // numbers and no flags.
    struct ContentInfo {
        static constexpr uint32_t CI_UPDATE_URI = 0x1; // a redirected URI takes the final URI

        ContentInfo();

        UnicodeString contentType;     // out: media type without parameters
        UnicodeString charset;         // out: charset of the HTTP Content-Type
        UnicodeString contentLanguage; // out
        int32_t contentLength;         // out: -1 when not known
        UnicodeString referer;         // in: sent when not empty
        int32_t connectTimeout;        // in: milliseconds; 0 or less: the default
        int32_t connectRetries;        // in: kept when 0 or more
        int32_t connectBackoff;        // in: kept when 0 or more
        uint32_t flags;                // in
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

    // ---- Stream access ------------------------------------------------------
    //
    // Opening follows the scheme: an installed resolver first, then local
    // files (regular files only), "data:", "jar:" (ZIP members, nested
    // archives too) and "http:" (https is refused). These open what they
    // are given; deciding whether a document may name a resource is the
    // caller's business.

    // A new stream the caller deletes, or null. message receives the HTTP
    // client's status or failure text for http and https URIs.
    std::istream* getIStream(ContentInfo* info, UnicodeString* message) const;
    // The resolver step alone.
    std::istream* getStreamFromResolver() const;
    // Installs the resolver (null removes it); returns the previous one.
    static ZtUriReferenceResolver2* setUriReferenceResolver2(ZtUriReferenceResolver2* resolver);
    // New file streams on the local path of a "file:" or scheme-less URI,
    // or null.
    std::ostream* getOStream(bool truncate) const;
    std::fstream* getFStream() const;
    // gzip-decoding streams of the local file, or of in (rewound, not owned).
    std::istream* getGzipStream() const;
    static std::istream* getGzipStream(std::istream& in);
    // Whether the resource, or in from its start, begins with the gzip
    // signature.
    bool isGzip() const;
    static bool isGzip(std::istream& in);
    // Replaces an http URI by where it redirects (remembered process-wide);
    // true when the text changed.
    bool checkRedirection();

    // ---- Process-wide HTTP settings (set them before streams are opened
    // from several threads) ----------------------------------------------------

    static void setUserAgent(const UnicodeString& userAgent);
    static const UnicodeString& getUserAgent();
    static void setInternetConnectTimeout(int milliseconds);
    static void setInternetConnectRetries(int retries);
    static void setInternetConnectBackoff(int backoff);
    static void setInternetReadTimeout(int milliseconds);
    // Frees the HTTP client's process-wide user-agent text.
    static void cleanup();

    // ---- Shared modules ---------------------------------------------------------

    // moduleName in the directory named by the environment variable envName
    // (when that names an existing file or directory), else in "./"; a
    // name ending in ".so" without such a variable is taken as it is.
    static ZtUri getModuleUri(const char* reserved, const char* moduleName, const char* envName);
    void* loadLibrary() const;
    static void* getProcAddress(void* module, const char* name);
    static void freeLibrary(void* module);

    // getIStream with CI_UPDATE_URI and checkRedirection change it.
    mutable UnicodeString m_uri;

    static ZtUriReferenceResolver2* s_resolver2;

private:
    std::istream* openStream(ContentInfo* info, UnicodeString* message, int depth) const;
    std::istream* openJar(ContentInfo* info, UnicodeString* message, int depth) const;
    std::istream* openHttp(ContentInfo* info, UnicodeString* message) const;
};

// Records that from redirects to "to" (an empty "to": does not redirect);
// the first answer recorded for a URI stays.
void insertRedirectedUri(const UnicodeString& from, const UnicodeString& to);
// The write callback handed to a resolver: appends length bytes to the
// ZtMemStream given as context; the number of bytes taken.
int read_data_to_stream(int length, const char* data, void* context);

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
