/*
 * Fetches an http URI with an HTTP/1.0 GET and serves the response body as a std::istream. The
 * exchange up to the end of the response head runs inside the ZtUriStreamBuf constructor, where
 * open() loops over attempts: connectTo(), sendAll(), readHttpResponse(), then success, a
 * redirect, one retry with Basic credentials, or giving up. On success the socket and m_buffer
 * stay alive and underflow() pulls the rest of the body through readSome() as the reader consumes
 * it. A failed request leaves a stream that is at its end from the start, with m_status and
 * m_message holding what was learnt. m_bodyLeft carries the remaining body allowance from open()
 * to underflow(), and m_timedOut tells a time-out from other read failures.
 */
#include "ZtUriStream.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "ZtBuiltinNames.h"
#include "ZtChar.h"
#include "ZtStreamBuf.h"
#include "ZtUtil.h"

namespace ZtCommonNS {

// Process-wide defaults. The ZtUriStreamParam constructor copies them, so a change here reaches
// parameter objects made afterwards and leaves existing ones alone. A null user agent becomes an
// empty string, which open() replaces with the built-in one.
UnicodeString* ZtUriStreamParam::s_userAgent = nullptr;
int ZtUriStreamParam::s_connectTimeout = ZtUriStreamParam::NOT_SET;
int ZtUriStreamParam::s_connectRetries = ZtUriStreamParam::NOT_SET;
int ZtUriStreamParam::s_connectBackoff = ZtUriStreamParam::NOT_SET;
int ZtUriStreamParam::s_readTimeout = ZtUriStreamParam::NOT_SET;

ZtUriStreamParam::ZtUriStreamParam()
    : m_userAgent(s_userAgent ? *s_userAgent : UnicodeString()), m_connectTimeout(s_connectTimeout),
      m_connectRetries(s_connectRetries), m_connectBackoff(s_connectBackoff),
      m_redirectCheckOnly(false), m_reservedFlag(false), m_readTimeout(s_readTimeout)
{}

namespace {

// Bytes reserved in front of the read area, so that characters already consumed can still be put
// back after underflow() refills it.
constexpr int kPutBack = 16;
constexpr int kArea = 4096; // also the limit of a response head
// The retry after a 401 also uses up one of these: ten redirects can be followed without it, nine
// after it.
constexpr int kMaxRedirects = 10;
// 256 MiB. This caps the body whether or not the server announced a length. The cast makes the
// shift 64-bit, matching the type of m_bodyLeft.
constexpr int64_t kMaxBody = int64_t(256) << 20;

int effectiveTimeout(int value, int fallback)
{
    // Zero and negative values both select the fallback, so a caller cannot ask for a wait of no
    // length or for an endless one.
    return value > 0 ? value : fallback;
}

int64_t nowMs()
{
    using namespace std::chrono;
    // The steady clock keeps deadlines right when the system time is changed during a request.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

UnicodeString defaultUserAgent()
{
    return UnicodeString(u"Quillframe for Solaris (SPARC64) (1,4,0,0)");
}

// [start, end) of the authority of a "scheme://" URI; false without one.
bool findAuthority(const UnicodeString& uri, int32_t& start, int32_t& end)
{
    int32_t colon = ZtUriSub::checkScheme(uri);
    if (colon < 0 || uri.length() < colon + 3 || uri.charAt(colon + 1) != u'/' ||
        uri.charAt(colon + 2) != u'/')
        return false;
    start = colon + 3;
    end = start;
    // The authority ends at the first slash, question mark or sharp, or at the end of the text, so
    // an at sign later in a path or query is not taken for user info.
    while (end < uri.length()) {
        UChar c = uri.charAt(end);
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        ++end;
    }
    return true;
}

// The URI without user name and password: what leaves this client in
// messages, Referer lines and proxy requests.
UnicodeString withoutUserInfo(const UnicodeString& uri)
{
    int32_t start = 0;
    int32_t end = 0;
    if (!findAuthority(uri, start, end))
        return uri;
    int32_t at = uri.lastIndexOf(static_cast<UChar>(u'@'), start, end - start);
    if (at < 0)
        return uri;
    UnicodeString result(uri, 0, start);
    result.append(uri, at + 1, uri.length() - at - 1);
    return result;
}

UnicodeString withoutFragment(const UnicodeString& uri)
{
    int32_t sharp = uri.indexOf(static_cast<UChar>(u'#'));
    return sharp < 0 ? uri : UnicodeString(uri, 0, sharp);
}

std::string utf8Of(const UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// A request target in which no byte can end the request line or start a
// header line: controls, space and DEL are percent-escaped.
std::string requestTarget(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative, pass
    // the control test and index digits out of range. Those bytes go through unchanged here. A
    // space becomes "%20" and a CR becomes "%0D".
    for (unsigned char b : bytes) {
        if (b <= 0x20 || b == 0x7F) {
            out.push_back('%');
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 0xF]);
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    return out;
}

// A header value without the control characters that would split it.
std::string headerValue(const std::string& bytes)
{
    // Offending bytes are dropped, not replaced, so a CR LF inside the value joins its two halves
    // into one line. Tabs are dropped too.
    std::string out;
    for (unsigned char b : bytes)
        if (b >= 0x20 && b != 0x7F)
            out.push_back(static_cast<char>(b));
    return out;
}

// 1 to 65535 from decimal digits only; 0 otherwise.
uint16_t parsePort(const UnicodeString& text)
{
    // Five digits are enough for 65535 and keep the sum far below overflow. "99999" gets through
    // the loop and is turned into 0 at the end; connectTo() refuses port 0.
    if (text.isEmpty() || text.length() > 5)
        return 0;
    int value = 0;
    for (int32_t i = 0; i < text.length(); ++i) {
        UChar c = text.charAt(i);
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c - u'0');
    }
    return value <= 65535 ? static_cast<uint16_t>(value) : 0;
}

// Whom credentials were made for.
struct Origin {
    ZtNameEnum scheme = 0;
    UnicodeString host;
    uint16_t port = 0;

    static Origin of(const UriParts& parts)
    {
        Origin o;
        o.scheme = parts.m_scheme.getID();
        o.host = parts.m_host;
        o.host.toLower(Locale::getRoot());
        o.port = parts.m_port;
        return o;
    }
    bool operator==(const Origin& other) const
    {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

// Index just after the empty line that ends the head in data[0, n), or -1
// while the head is incomplete; lines receives [start, length) of each
// line before it. Lines end at CR LF, CR or LF; a CR at the very end waits
// for the next byte, which may be its LF.
long findHeadEnd(const char* data, size_t n, std::vector<std::pair<size_t, size_t>>& lines)
{
    // Every call scans from the start of the data again, so results of an earlier, incomplete scan
    // must not remain.
    lines.clear();
    size_t pos = 0;
    while (pos < n) {
        size_t i = pos;
        while (i < n && data[i] != '\r' && data[i] != '\n')
            ++i;
        if (i == n)
            return -1;
        size_t next = i + 1;
        // With "HTTP/1.0 200 OK" CR LF CR received so far, the last CR may be half of a CR LF.
        // Ending the head there would leave the LF as the first byte of the body.
        if (data[i] == '\r') {
            if (i + 1 == n)
                return -1;
            if (data[i + 1] == '\n')
                next = i + 2;
        }
        // A line of no length is the empty line. It is tested after next is known, so the returned
        // index lies past both bytes of a CR LF.
        if (i == pos)
            return static_cast<long>(next);
        lines.emplace_back(pos, i - pos);
        pos = next;
    }
    return -1;
}

bool connectWithTimeout(int fd, const sockaddr_in& address, int timeoutMs)
{
    // A blocking connect could wait far longer than timeoutMs. The socket is non-blocking just for
    // the connect, and its old flags are put back before returning.
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    bool ok = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // An interrupted connect goes on in the background just like one in progress, so both
        // cases wait below instead of calling connect again.
        ok = true;
    } else if (errno == EINPROGRESS || errno == EINTR) {
        int64_t deadline = nowMs() + timeoutMs;
        for (;;) {
            // The time left is worked out anew on each round, so repeated signals cannot stretch
            // the total wait beyond timeoutMs.
            int64_t left = deadline - nowMs();
            if (left <= 0)
                break;
            pollfd p = {fd, POLLOUT, 0};
            int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
            if (r < 0 && errno == EINTR)
                continue;
            if (r > 0) {
                // The socket becomes writable when the connect has failed as well as when it has
                // succeeded. SO_ERROR tells the two apart.
                int err = 0;
                socklen_t len = sizeof err;
                ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
            }
            break;
        }
    }
    // sendAll() has no wait of its own for a non-blocking socket, so a socket whose mode cannot be
    // restored counts as not connected.
    if (::fcntl(fd, F_SETFL, flags) < 0)
        ok = false;
    return ok;
}

} // namespace

// ---- UriParts -------------------------------------------------------------

UriParts::UriParts(const ZtUri& uri) : m_scheme(uri.getScheme()), m_port(0)
{
    const UnicodeString& text = uri.m_uri;
    bool https = m_scheme.getID() == ZtNAME_https;
    m_port = https ? 443 : 80;
    int32_t colon = ZtUriSub::checkScheme(text);
    int32_t start = colon + 1;
    if (text.length() >= start + 2 && text.charAt(start) == u'/' && text.charAt(start + 1) == u'/')
        start += 2;
    // The fragment goes first, which is why the search for the end of the authority below needs to
    // stop only at a slash or a question mark.
    UnicodeString rest(withoutFragment(UnicodeString(text, start)));

    int32_t end = 0;
    while (end < rest.length() && rest.charAt(end) != u'/' && rest.charAt(end) != u'?')
        ++end;
    if (end == rest.length())
        m_path = UnicodeString(static_cast<UChar>(u'/'));
    else if (rest.charAt(end) == u'/')
        m_path = UnicodeString(rest, end);
    else
        m_path = UnicodeString(static_cast<UChar>(u'/')) + UnicodeString(rest, end);
    UnicodeString authority(rest, 0, end);

    int32_t at = authority.lastIndexOf(static_cast<UChar>(u'@'));
    // The user info must be cut off before the port is looked for, since the colon between user
    // and password would otherwise be found first.
    if (at >= 0) {
        m_userInfo = UnicodeString(authority, 0, at);
        authority.remove(0, at + 1);
    }
    int32_t portColon = authority.indexOf(static_cast<UChar>(u':'), 1);
    if (portColon > 0) {
        UnicodeString port(authority, portColon + 1);
        // "host:" with nothing after the colon keeps the default port. A port that is not a valid
        // number becomes 0, and connectTo() then fails.
        if (!port.isEmpty())
            m_port = parsePort(port);
        authority.truncate(portColon);
    }
    m_host = authority;
}

// ---- ZtUriStreamBuf ---------------------------------------------------------

ZtUriStreamBuf::ZtUriStreamBuf(const UnicodeString& uri, const UnicodeString& referer,
                               const ZtUriStreamParam& param)
{
    // init() has to come before open(): the first thing open() does is delete m_buffer and close
    // m_socket, which hold no usable values until then.
    init(param);
    open(uri, referer, param.m_userAgent, param.m_redirectCheckOnly, param.m_reservedFlag);
}

ZtUriStreamBuf::ZtUriStreamBuf(const UnicodeString& uri, const UnicodeString& referer,
                               UnicodeString* userAgent, bool redirectCheckOnly, bool reserved)
{
    // This form takes no parameters, so the time-outs come from the process-wide defaults. A null
    // userAgent is passed on as empty and so selects the built-in one.
    init(ZtUriStreamParam());
    open(uri, referer, userAgent ? *userAgent : UnicodeString(), redirectCheckOnly, reserved);
}

ZtUriStreamBuf::ZtUriStreamBuf(const char* uri, const char* referer, const ZtUriStreamParam& param)
{
    init(param);
    // Null pointers are accepted and treated as empty strings.
    open(UnicodeString::fromUTF8(uri ? uri : ""), UnicodeString::fromUTF8(referer ? referer : ""),
         param.m_userAgent, param.m_redirectCheckOnly, param.m_reservedFlag);
}

ZtUriStreamBuf::ZtUriStreamBuf(const char* uri, const char* referer, const char* userAgent,
                               bool redirectCheckOnly, bool reserved)
{
    init(ZtUriStreamParam());
    open(UnicodeString::fromUTF8(uri ? uri : ""), UnicodeString::fromUTF8(referer ? referer : ""),
         UnicodeString::fromUTF8(userAgent ? userAgent : ""), redirectCheckOnly, reserved);
}

ZtUriStreamBuf::~ZtUriStreamBuf()
{
    // The buffer and the socket belong to this object. Both may be absent after a failed open():
    // deleting null does nothing, and closeSocket() skips a negative descriptor.
    delete[] m_buffer;
    closeSocket();
}

void ZtUriStreamBuf::init(const ZtUriStreamParam& param)
{
    m_buffer = nullptr;
    m_status = 0;
    // -1 stands for a length not known, and is also what scanContentHeaders() stores for an
    // unusable Content-Length.
    m_contentLength = -1;
    m_socket = -1;
    m_connectTimeout = param.m_connectTimeout;
    m_connectRetries = param.m_connectRetries;
    m_connectBackoff = param.m_connectBackoff;
    m_readTimeout = param.m_readTimeout;
    m_bodyLeft = 0;
    m_timedOut = false;
}

void ZtUriStreamBuf::closeSocket()
{
    if (m_socket >= 0)
        ::close(m_socket);
    // Resetting the descriptor makes a second call harmless, and makes underflow() report the end
    // of the stream.
    m_socket = -1;
}

void ZtUriStreamBuf::open(const UnicodeString& uri, const UnicodeString& referer,
                          const UnicodeString& userAgent, bool redirectCheckOnly, bool reserved)
{
    m_message.remove();
    const std::string agent =
        headerValue(utf8Of(userAgent.isEmpty() ? defaultUserAgent() : userAgent));
    // The referer loses its user info and fragment before it is sent. It is prepared once and
    // stays the same on every redirect.
    const std::string refererText = headerValue(utf8Of(withoutFragment(withoutUserInfo(referer))));
    // Messages show the URI the caller asked for, even when a redirect target is what failed.
    const UnicodeString shownUri = withoutUserInfo(uri);
    UnicodeString requestUri(uri);
    int redirects = 0;
    std::string credentials;
    Origin credentialOrigin;

    for (;;) {
        // Each attempt starts from nothing. The get area is cleared as well, because its pointers
        // would otherwise refer to the buffer just deleted.
        delete[] m_buffer;
        m_buffer = nullptr;
        closeSocket();
        m_timedOut = false;
        setg(nullptr, nullptr, nullptr);

        ZtUri current(requestUri, ZtUri::URISTR_URI);
        UriParts parts(current);
        const ZtNameEnum scheme = parts.m_scheme.getID();
        const bool https = scheme == ZtNAME_https;

        // The lower-case variable wins whenever it is set. Set but empty, it hides the upper-case
        // one and means a direct connection. The choice is made again for each attempt, since a
        // redirect may change the scheme.
        const char* proxyVariable = nullptr;
        if (https)
            proxyVariable = std::getenv("https_proxy") ? std::getenv("https_proxy")
                                                       : std::getenv("HTTPS_PROXY");
        else
            proxyVariable =
                std::getenv("http_proxy") ? std::getenv("http_proxy") : std::getenv("HTTP_PROXY");
        const UnicodeString proxy = proxyVariable ? UnicodeString(proxyVariable) : UnicodeString();
        const bool viaProxy = !proxy.isEmpty();

        // Refused before any connection is made: nothing of the request
        // may travel in clear text to where it was meant to be private.
        if (https) {
            m_message = UnicodeString(viaProxy ? u"Not support https scheme via proxy\n"
                                               : u"Not support https scheme\n");
            m_message.append(shownUri);
            return;
        }

        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_socket < 0) {
            m_message = UnicodeString(u"Cannot create socket\n") + shownUri;
            return;
        }

        std::string request;
        if (viaProxy) {
            ZtCStr host;
            uint16_t port = 80;
            ZtUri proxyUri(proxy, ZtUri::URISTR_URI);
            if (proxyUri.isHttpScheme()) {
                UriParts proxyParts(proxyUri);
                host = proxyParts.m_host;
                port = proxyParts.m_port;
            } else {
                host = proxy;
            }
            // This serves a proxy given without a scheme: "cache:3128" is split into host "cache"
            // and port 3128. For an http URI, UriParts has already removed the port from the host.
            int32_t colon = host.indexOf(static_cast<UChar>(u':'), 1);
            if (colon > 0) {
                port = parsePort(UnicodeString(host, colon + 1));
                host.truncate(colon);
            }
            if (!connectTo(host, port)) {
                m_message = UnicodeString(u"Cannot connect via proxy\n") + shownUri;
                closeSocket();
                return;
            }
            // The proxy gets the URI of this attempt (a redirect target
            // after a redirect), never the user info in it.
            request = "GET " + requestTarget(utf8Of(withoutFragment(withoutUserInfo(requestUri)))) +
                      " HTTP/1.0\r\n";
        } else {
            // A direct connection speaks plain http only. Other schemes fail here before any
            // connection is tried.
            if (scheme != ZtNAME_http || !connectTo(parts.m_host, parts.m_port)) {
                m_message = UnicodeString(u"Cannot connect or no proxy\n") + shownUri;
                closeSocket();
                return;
            }
            request = "GET " + requestTarget(parts.m_path.getMBString()) + " HTTP/1.0\r\n";
            request += "Host: " + headerValue(parts.m_host.getMBString()) + "\r\n";
        }
        // The remaining header lines are common to both routes, except that credentials made for
        // the origin server are never given to a proxy.
        request += "User-Agent: " + agent + "\r\n";
        request += "Accept: */*\r\n";
        if (!viaProxy && !credentials.empty())
            request += "Authorization: " + credentials + "\r\n";
        if (!refererText.empty())
            request += "Referer:" + refererText + "\r\n";
        request += "\r\n";
        if (!sendAll(request)) {
            closeSocket();
            return;
        }

        m_buffer = new char[kPutBack + kArea];
        std::vector<ZtCStr> headers;
        if (readHttpResponse(headers, false)) {
            if (!redirectCheckOnly)
                scanContentHeaders(headers);
            // From here on m_bodyLeft is what the reader may still get. Without a Content-Length
            // the body runs until the server closes the connection or the cap is reached.
            m_bodyLeft =
                m_contentLength >= 0 ? std::min<int64_t>(m_contentLength, kMaxBody) : kMaxBody;
            // Body bytes that arrived together with the head are already in the get area and are
            // counted against the allowance. With a Content-Length of 10 and 30 bytes present, the
            // area is cut to 10 and nothing more is read from the socket.
            int64_t have = egptr() - gptr();
            if (have > m_bodyLeft) {
                setg(eback(), gptr(), gptr() + m_bodyLeft);
                have = m_bodyLeft;
            }
            m_bodyLeft -= have;
            return;
        }
        // The response is not a 2xx or was not readable. With the socket closed, readers get the
        // end of the stream, while m_status and m_message remain for the caller.
        closeSocket();
        if (m_timedOut) {
            m_message = UnicodeString(u"HTTP response timed out\n") + shownUri;
            return;
        }

        // Reached with headers filled in by readHttpResponse(), which collects them before it
        // judges the status.
        if (m_status == 301 || m_status == 302 || m_status == 303) {
            if (redirects >= kMaxRedirects)
                return;
            UnicodeString location;
            for (size_t i = 1; i < headers.size(); ++i) {
                int32_t colon = headers[i].indexOf(static_cast<UChar>(u':'));
                if (colon < 1)
                    continue;
                UnicodeString name(headers[i], 0, colon);
                if (name.trim().toLower(Locale::getRoot()) == UnicodeString(u"location")) {
                    location.setTo(headers[i], colon + 1);
                    location.trim();
                    break;
                }
            }
            if (location.isEmpty())
                return;
            // A reference from the network is a URI, never a local path.
            ZtUri target(location, ZtUri::URISTR_URI);
            // A relative location is resolved against the URI of this attempt, not the one first
            // asked for, so chains of relative redirects work.
            if (!target.isAbsolute())
                target = ZtUri(current, location, ZtUri::URISTR_URI);
            // A redirect to anything that is not http ends the request, with the redirect status
            // left in m_status.
            if (!target.isHttpScheme())
                return;
            // Credentials go along only while scheme, host and port stay the same. Once dropped
            // they do not come back, because the 401 branch needs redirects to be 0.
            if (!credentials.empty() && !(Origin::of(UriParts(target)) == credentialOrigin))
                credentials.clear();
            requestUri = target.m_uri;
            m_finalUri = target.m_uri;
            ++redirects;
            continue;
        }
        // The first request goes out without credentials, and they are made only when the server
        // asks for them. requestUri stays as it is, and the count of 1 keeps a second 401 from
        // looping.
        if (m_status == 401 && redirects == 0 && !parts.m_userInfo.isEmpty()) {
            const std::string& info = parts.m_userInfo.getMBString();
            ZtStrStream in(info.data(), info.data() + info.size());
            credentials =
                "Basic " + utf8Of(ZtUtil::encodeBase64(in, static_cast<int>(info.size())));
            credentialOrigin = Origin::of(parts);
            redirects = 1; // the retry counts as a redirect
            continue;
        }
        return;
    }
}

bool ZtUriStreamBuf::connectTo(const ZtCStr& hostName, uint16_t port)
{
    ZtCStr host(hostName);
    if (host.isEmpty() || port == 0 || m_socket < 0)
        return false;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // Names are resolved to IPv4 addresses only, matching the AF_INET sockets. No service is
    // passed, so the port is filled in for each address below.
    if (::getaddrinfo(host.getMBString().c_str(), nullptr, &hints, &list) != 0 || !list)
        return false;
    const int timeout =
        effectiveTimeout(m_connectTimeout, ZtUriStreamParam::DEFAULT_CONNECT_TIMEOUT);
    bool ok = false;
    bool fresh = true;
    // Addresses are tried in order until one accepts. The time-out applies to each separately:
    // three dead addresses at 1000 ms each can take 3000 ms.
    for (addrinfo* ai = list; ai && !ok; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in))
            continue;
        if (!fresh) {
            // A socket whose connect failed is not used again.
            closeSocket();
            m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (m_socket < 0)
                break;
        }
        fresh = false;
        sockaddr_in address;
        std::memcpy(&address, ai->ai_addr, sizeof address);
        address.sin_port = htons(port);
        ok = connectWithTimeout(m_socket, address, timeout);
    }
    ::freeaddrinfo(list);
    if (ok) {
        const int readTimeout =
            effectiveTimeout(m_readTimeout, ZtUriStreamParam::DEFAULT_READ_TIMEOUT);
        // This limits how long one blocking send may wait. 2500 ms becomes 2 s and 500000
        // microseconds. Receiving is limited by poll in readSome() instead.
        timeval tv;
        tv.tv_sec = readTimeout / 1000;
        tv.tv_usec = (readTimeout % 1000) * 1000;
        ::setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    return ok;
}

bool ZtUriStreamBuf::sendAll(const std::string& bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // The kernel may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
        // connection closed by the peer into an error return, where SIGPIPE would by default end
        // the process.
        ssize_t n = ::send(m_socket, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

long ZtUriStreamBuf::readSome(char* into, size_t size, int timeoutMs)
{
    // Returns the number of bytes read, 0 when the peer has closed the connection, or -1 on an
    // error or time-out; m_timedOut is set in the latter case. A size of 0 is refused because recv
    // would then return 0, which reads as a close.
    if (m_socket < 0 || size == 0)
        return -1;
    int64_t deadline = nowMs() + timeoutMs;
    for (;;) {
        int64_t left = deadline - nowMs();
        if (left <= 0) {
            m_timedOut = true;
            return -1;
        }
        pollfd p = {m_socket, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0) {
            m_timedOut = true;
            return -1;
        }
        ssize_t n = ::recv(m_socket, into, size, 0);
        if (n < 0) {
            // Poll can report data that is gone by the time recv runs. The wait then resumes with
            // whatever time is left.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return -1;
        }
        return static_cast<long>(n);
    }
}

bool ZtUriStreamBuf::readHttpResponse(std::vector<ZtCStr>& headers, bool dropBody)
{
    // Cleared first, so a response that breaks off in the head is not judged by the status of the
    // attempt before it.
    m_status = 0;
    headers.clear();
    if (!m_buffer || m_socket < 0)
        return false;
    char* area = m_buffer + kPutBack;
    setg(area, area, area);

    // The head must arrive, whole, within the read time-out and within the
    // read area; it may come in any number of pieces.
    const int64_t deadline =
        nowMs() + effectiveTimeout(m_readTimeout, ZtUriStreamParam::DEFAULT_READ_TIMEOUT);
    std::vector<std::pair<size_t, size_t>> lines;
    size_t filled = 0;
    long headEnd = -1;
    while (headEnd < 0) {
        // A full area with no empty line in it means the head is too long. A head of exactly 4096
        // bytes is still accepted, since it is recognised before this test runs again.
        if (filled == static_cast<size_t>(kArea))
            return false;
        // One deadline covers the whole head, so a server sending a byte now and then cannot keep
        // the loop going.
        int64_t left = deadline - nowMs();
        if (left <= 0) {
            m_timedOut = true;
            return false;
        }
        long n = readSome(area + filled, kArea - filled,
                          static_cast<int>(std::min<int64_t>(left, INT_MAX)));
        if (n <= 0)
            return false;
        filled += static_cast<size_t>(n);
        headEnd = findHeadEnd(area, filled, lines);
    }
    for (const auto& line : lines)
        headers.push_back(
            ZtCStr(UnicodeString(area + line.first, static_cast<int32_t>(line.second))));
    if (headers.empty())
        return false;

    UnicodeString status(headers[0]);
    // The copy is upper-cased to accept any case of "HTTP/", which also shows in the message:
    // "HTTP/1.0 404 Not Found" gives "HTTP status is 404 NOT FOUND" and code 404.
    status.toUpper(Locale::getRoot());
    if (!status.startsWith(UnicodeString(u"HTTP/")))
        return false;
    int32_t space = status.indexOf(static_cast<UChar>(u' '));
    if (space < 1)
        return false;
    UnicodeString text(status, space + 1);
    m_message = UnicodeString(u"HTTP status is ") + text;
    // At most nine digits are taken, so the code cannot overflow an int. Text without leading
    // digits gives 0.
    int code = 0;
    for (int32_t i = 0;
         i < text.length() && i < 9 && text.charAt(i) >= u'0' && text.charAt(i) <= u'9'; ++i)
        code = code * 10 + (text.charAt(i) - u'0');
    m_status = code;

    if (m_status / 100 != 2)
        return false;
    // The get area starts right after the empty line and holds whatever part of the body came with
    // the head.
    char* body = area + headEnd;
    setg(body, body, dropBody ? body : area + filled);
    return true;
}

void ZtUriStreamBuf::scanContentHeaders(const std::vector<ZtCStr>& headers)
{
    // The first occurrence of each header wins and later duplicates are ignored. Entry 0 is the
    // status line, so the loop starts at 1.
    bool seenType = false;
    bool seenLanguage = false;
    bool seenLength = false;
    for (size_t i = 1; i < headers.size(); ++i) {
        const UnicodeString& line = headers[i];
        int32_t colon = line.indexOf(static_cast<UChar>(u':'));
        if (colon < 1)
            continue;
        UnicodeString name(line, 0, colon);
        name.trim().toLower(Locale::getRoot());
        UnicodeString value(line, colon + 1);
        value.trim();
        if (name == UnicodeString(u"content-type") && !seenType) {
            seenType = true;
            int32_t semicolon = value.indexOf(static_cast<UChar>(u';'));
            if (semicolon < 0) {
                m_contentType = value;
                continue;
            }
            m_contentType.setTo(value, 0, semicolon);
            m_contentType.trim();
            UnicodeString params(value, semicolon + 1);
            params.trim();
            int32_t at = params.indexOf(UnicodeString(u"charset="));
            if (at >= 0) {
                // Skips the eight characters of "charset=" and an opening quote if there is one,
                // then takes the run of name characters. Surrogates are excluded because half of a
                // pair is not a character that could be classified.
                int32_t p = at + 8;
                if (p < params.length() && params.charAt(p) == u'"')
                    ++p;
                int32_t q = p;
                while (q < params.length() && !U16_IS_SURROGATE(params.charAt(q)) &&
                       ZtChar::isNameChar(params.charAt(q)))
                    ++q;
                m_charset.setTo(params, p, q - p);
            }
        } else if (name == UnicodeString(u"content-language") && !seenLanguage) {
            seenLanguage = true;
            m_contentLanguage = value;
        } else if (name == UnicodeString(u"content-length") && !seenLength) {
            seenLength = true;
            int64_t n = 0;
            int32_t i = 0;
            // The limit is tested before each digit, so n stays far inside 64 bits. "5000000000"
            // exceeds INT_MAX at its last digit and yields -1, which open() treats as no length
            // given.
            for (; i < value.length() && value.charAt(i) >= u'0' && value.charAt(i) <= u'9' &&
                   n <= INT_MAX;
                 ++i)
                n = n * 10 + (value.charAt(i) - u'0');
            m_contentLength = (i > 0 && n <= INT_MAX) ? static_cast<int>(n) : -1;
        }
    }
}

ZtUriStreamBuf::int_type ZtUriStreamBuf::underflow()
{
    if (!m_buffer || m_socket < 0)
        return traits_type::eof();
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (m_bodyLeft <= 0)
        return traits_type::eof();
    char* area = m_buffer + kPutBack;
    // Keeps up to 16 consumed characters just in front of the area. After a refill of 5 bytes the
    // source can start at area - 11 and the target at area - 16; they overlap, so memmove is
    // required.
    size_t keep = std::min<size_t>(static_cast<size_t>(gptr() - eback()), kPutBack);
    std::memmove(area - keep, gptr() - keep, keep);
    // Asking for no more than the allowance avoids waiting for bytes beyond the announced length
    // on a connection the server keeps open.
    size_t want = static_cast<size_t>(std::min<int64_t>(kArea, m_bodyLeft));
    long n = readSome(area, want,
                      effectiveTimeout(m_readTimeout, ZtUriStreamParam::DEFAULT_READ_TIMEOUT));
    if (n <= 0) {
        // The put-back characters stay reachable at the end of the stream, and the empty get area
        // sends the next read back here.
        setg(area - keep, area, area);
        return traits_type::eof();
    }
    m_bodyLeft -= n;
    setg(area - keep, area, area + n);
    return traits_type::to_int_type(*gptr());
}

// ---- ZtUriStream --------------------------------------------------------------

ZtUriStream::ZtUriStream(const UnicodeString& uri, const UnicodeString& referer,
                         const ZtUriStreamParam& param)
    : std::istream(nullptr), m_buf(uri, referer, param)
{
    // The base class is constructed before m_buf exists, so it is given a null buffer, which sets
    // badbit. This call attaches the finished buffer and clears the state. The state is then good
    // even if the request failed, and the failure shows at the first read.
    init(&m_buf);
}

ZtUriStream::ZtUriStream(const UnicodeString& uri, const UnicodeString& referer,
                         UnicodeString* userAgent, bool redirectCheckOnly, bool reserved)
    : std::istream(nullptr), m_buf(uri, referer, userAgent, redirectCheckOnly, reserved)
{
    init(&m_buf);
}

ZtUriStream::ZtUriStream(const char* uri, const char* referer, const ZtUriStreamParam& param)
    : std::istream(nullptr), m_buf(uri, referer, param)
{
    init(&m_buf);
}

ZtUriStream::ZtUriStream(const char* uri, const char* referer, const char* userAgent,
                         bool redirectCheckOnly, bool reserved)
    : std::istream(nullptr), m_buf(uri, referer, userAgent, redirectCheckOnly, reserved)
{
    init(&m_buf);
}

ZtUriStream::~ZtUriStream() {}

// ---- split ----------------------------------------------------------------------

std::vector<std::string> split(const std::string& text, char separator)
{
    // Empty pieces are kept at the start and in the middle but not at the end: ",a,,b," split at
    // commas gives "", "a", "", "b". Empty text gives no pieces.
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}

} // namespace ZtCommonNS
