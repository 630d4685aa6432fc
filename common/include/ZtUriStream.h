#ifndef ZTURISTREAM_H
#define ZTURISTREAM_H

// A small HTTP/1.0 client: one GET over a plain TCP socket, delivering the
// response body as an input stream. The whole exchange (proxy choice from
// the environment, request, response head, redirects, one retry with Basic
// credentials from the URI) runs in the constructor; afterwards the stream
// is open and reads the body, or not open with m_message telling why.
//
// Safety rules of this client: https is refused before anything is sent;
// at most 10 redirects are followed, only to http and https URIs; a 305
// response is a failure, not a proxy switch; credentials go only to the
// scheme, host and port they were made for; user info never appears in
// messages, in the Referer or in a proxy's request line; connecting, the
// response head and every body read have time limits; the head is at most
// 4,096 bytes; the body ends after Content-Length bytes when that is given
// and never runs past 256 MiB.

#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "ZtName.h"
#include "ZtString.h"
#include "ZtUri.h"

namespace ZtCommonNS {

// The parts of an http or https URI.
class UriParts
{
public:
    explicit UriParts(const ZtUri& uri);

    ZtName m_scheme;
    ZtCStr m_userInfo; // before the '@' of the authority; empty when none
    ZtCStr m_host;
    uint16_t m_port; // 0 when the URI gives no usable port
    ZtCStr m_path;   // from the first '/' (query included, fragment not); "/" when none
};

class ZtUriStreamBuf : public std::streambuf
{
public:
    ZtUriStreamBuf(const UnicodeString& uri, const UnicodeString& referer,
                   const ZtUriStreamParam& param);
    ZtUriStreamBuf(const UnicodeString& uri, const UnicodeString& referer, UnicodeString* userAgent,
                   bool redirectCheckOnly, bool reserved);
    ZtUriStreamBuf(const char* uri, const char* referer, const ZtUriStreamParam& param);
    ZtUriStreamBuf(const char* uri, const char* referer, const char* userAgent,
                   bool redirectCheckOnly, bool reserved);
    ~ZtUriStreamBuf() override;

    ZtUriStreamBuf(const ZtUriStreamBuf&) = delete;
    ZtUriStreamBuf& operator=(const ZtUriStreamBuf&) = delete;

    // The exchange; the constructors call it. reserved is not used.
    void open(const UnicodeString& uri, const UnicodeString& referer,
              const UnicodeString& userAgent, bool redirectCheckOnly, bool reserved);
    // A response was accepted and its body can be read.
    bool is_open() const { return m_buffer != nullptr && m_socket >= 0; }
    void closeSocket();
    // Reads and parses the response head; true for a 2xx status. The body
    // bytes received with the head stay readable unless dropBody.
    bool readHttpResponse(std::vector<ZtCStr>& headers, bool dropBody);

    char* m_buffer;              // 16 bytes of put-back, then 4,096 bytes
    int m_status;                // of the last response; 0 when none was read
    UnicodeString m_contentType; // media type without parameters
    UnicodeString m_charset;     // charset parameter of Content-Type
    UnicodeString m_contentLanguage;
    int m_contentLength;      // -1 when not given
    UnicodeString m_message;  // status text of the last response, or why it failed
    UnicodeString m_finalUri; // where redirects led; empty without redirect
    int m_socket;
    int m_connectTimeout;
    int m_connectRetries;
    int m_connectBackoff;
    int m_readTimeout;

protected:
    int_type underflow() override;

private:
    void init(const ZtUriStreamParam& param);
    // Connects m_socket to host:port within the connect time-out.
    bool connectTo(const ZtCStr& host, uint16_t port);
    bool sendAll(const std::string& bytes);
    // Waits for data within timeoutMs and reads; the count, 0 at the end,
    // -1 on error or time-out (m_timedOut set).
    long readSome(char* into, size_t size, int timeoutMs);
    void scanContentHeaders(const std::vector<ZtCStr>& headers);

    int64_t m_bodyLeft; // bytes the body may still deliver
    bool m_timedOut;
};

class ZtUriStream : public std::istream
{
public:
    ZtUriStream(const UnicodeString& uri, const UnicodeString& referer,
                const ZtUriStreamParam& param);
    ZtUriStream(const UnicodeString& uri, const UnicodeString& referer, UnicodeString* userAgent,
                bool redirectCheckOnly, bool reserved);
    ZtUriStream(const char* uri, const char* referer, const ZtUriStreamParam& param);
    ZtUriStream(const char* uri, const char* referer, const char* userAgent, bool redirectCheckOnly,
                bool reserved);
    ~ZtUriStream() override;

    bool is_open() const { return m_buf.is_open(); }
    ZtUriStreamBuf* rdbuf() const { return &m_buf; }

private:
    mutable ZtUriStreamBuf m_buf;
};

// Cuts text at every separator: no piece after a final separator, an empty
// piece between two in a row, none for an empty text.
std::vector<std::string> split(const std::string& text, char separator);

} // namespace ZtCommonNS

#endif
