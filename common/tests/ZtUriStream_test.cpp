#include "ZtUriStream.h"

#include "LoopbackHttpServer.h"

#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace ZtCommonNS;

namespace {

UnicodeString u(const std::string& s)
{
    return UnicodeString::fromUTF8(s);
}

std::string utf8(const UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

std::string readAll(std::istream& in)
{
    std::string out;
    char buf[1000];
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        out.append(buf, static_cast<size_t>(in.gcount()));
    return out;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

LoopbackHttpServer::Reply reply(const std::string& bytes)
{
    LoopbackHttpServer::Reply r;
    r.bytes = bytes;
    return r;
}

LoopbackHttpServer::Reply ok(const std::string& body, const std::string& headers = "")
{
    return reply("HTTP/1.0 200 OK\r\n" + headers + "\r\n" + body);
}

TEST(UriParts, SplitsHttpUris)
{
    const struct {
        const char* uri;
        const char* scheme;
        const char* userInfo;
        const char* host;
        unsigned port;
        const char* path;
    } cases[] = {
        {"http://h/a?b#c", "http", "", "h", 80, "/a?b"},
        {"http://u:p@h:8080", "http", "u:p", "h", 8080, "/"},
        {"https://h", "https", "", "h", 443, "/"},
        {"http://h?q=1", "http", "", "h", 80, "/?q=1"},
        {"http://u@x@h/p", "http", "u@x", "h", 80, "/p"},
        {"http://h:99999/", "http", "", "h", 0, "/"},
        {"http://h:8x/", "http", "", "h", 0, "/"},
        {"http://h:/", "http", "", "h", 80, "/"},
        {"HTTP://H:81/P", "http", "", "H", 81, "/P"},
        {"http://h/p@q:r", "http", "", "h", 80, "/p@q:r"},
    };
    for (const auto& c : cases) {
        ZtUri uri;
        uri.m_uri = u(c.uri);
        UriParts parts(uri);
        EXPECT_EQ(c.scheme, utf8(parts.m_scheme.toString())) << c.uri;
        EXPECT_EQ(c.userInfo, utf8(parts.m_userInfo)) << c.uri;
        EXPECT_EQ(c.host, utf8(parts.m_host)) << c.uri;
        EXPECT_EQ(c.port, parts.m_port) << c.uri;
        EXPECT_EQ(c.path, utf8(parts.m_path)) << c.uri;
    }
}

TEST(ZtUriStreamSplit, Pieces)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(V({"a", "b", "c"}), split("a,b,c", ','));
    EXPECT_EQ(V({"a", "", "b"}), split("a,,b", ','));
    EXPECT_EQ(V({"a"}), split("a,", ','));
    EXPECT_EQ(V({"", "a"}), split(",a", ','));
    EXPECT_EQ(V(), split("", ','));
}

class ZtUriStreamHttp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"})
            m_env.emplace_back(new ScopedEnv(name, nullptr));
        m_param.m_connectTimeout = 5000;
        m_param.m_readTimeout = 5000;
    }

    std::vector<std::unique_ptr<ScopedEnv>> m_env;
    ZtUriStreamParam m_param;
};

TEST_F(ZtUriStreamHttp, RequestLinesAndContentHeaders)
{
    LoopbackHttpServer server([](const std::string&, int index) {
        if (index == 0)
            return ok("hello world",
                      "Content-Type: text/xml; charset=\"UTF-8\"\r\nContent-Language: de\r\n"
                      "Content-Length: 11\r\nX-Other: y\r\n");
        return ok("plain");
    });
    ZtUriStream stream(u(server.base() + "/p/q?x=1#frag"), u("http://u:pw@ref.example/r#f"),
                       m_param);
    ASSERT_TRUE(stream.is_open()) << utf8(stream.rdbuf()->m_message);
    EXPECT_EQ("hello world", readAll(stream));
    ZtUriStreamBuf* buf = stream.rdbuf();
    EXPECT_EQ("HTTP status is 200 OK", utf8(buf->m_message));
    EXPECT_EQ(200, buf->m_status);
    EXPECT_EQ("text/xml", utf8(buf->m_contentType));
    EXPECT_EQ("UTF-8", utf8(buf->m_charset));
    // Headers after Content-Type count too.
    EXPECT_EQ("de", utf8(buf->m_contentLanguage));
    EXPECT_EQ(11, buf->m_contentLength);
    EXPECT_EQ("", utf8(buf->m_finalUri));

    std::string request = server.requests(1).at(0);
    EXPECT_EQ(0u, request.find("GET /p/q?x=1 HTTP/1.0\r\n")) << request;
    EXPECT_TRUE(contains(request, "\r\nHost: 127.0.0.1\r\n")) << request;
    EXPECT_TRUE(contains(request, "\r\nUser-Agent: Quillframe for Solaris (SPARC64) (1,4,0,0)\r\n"))
        << request;
    EXPECT_TRUE(contains(request, "\r\nAccept: */*\r\n")) << request;
    EXPECT_TRUE(contains(request, "\r\nReferer:http://ref.example/r\r\n")) << request;
    EXPECT_FALSE(contains(request, "Authorization")) << request;
    EXPECT_FALSE(contains(request, "pw")) << request;

    // The UTF-8 form: no path, an own user agent, no referer.
    ZtUriStream bare(server.base().c_str(), nullptr, "agent/2", false, false);
    ASSERT_TRUE(bare.is_open());
    EXPECT_EQ("plain", readAll(bare));
    EXPECT_EQ(-1, bare.rdbuf()->m_contentLength);
    request = server.requests(2).at(1);
    EXPECT_EQ(0u, request.find("GET / HTTP/1.0\r\n")) << request;
    EXPECT_TRUE(contains(request, "\r\nUser-Agent: agent/2\r\n")) << request;
    EXPECT_FALSE(contains(request, "Referer")) << request;
}

TEST_F(ZtUriStreamHttp, ContentTypeForms)
{
    const struct {
        const char* header;
        const char* type;
        const char* charset;
    } cases[] = {
        {"text/html; charset=ISO-8859-1", "text/html", "ISO-8859-1"},
        {"text/html;charset=\"utf-8\"", "text/html", "utf-8"},
        {"text/html; Charset=utf-8", "text/html", ""},
        {"  text/plain  ", "text/plain", ""},
        {"application/xml; q=1; charset=Shift_JIS; x", "application/xml", "Shift_JIS"},
    };
    const size_t count = sizeof cases / sizeof cases[0];
    LoopbackHttpServer server([&](const std::string&, int index) {
        return ok("x", std::string("Content-Type: ") + cases[index % count].header + "\r\n");
    });
    for (const auto& c : cases) {
        ZtUriStream stream(u(server.base() + "/"), UnicodeString(), m_param);
        ASSERT_TRUE(stream.is_open()) << c.header;
        EXPECT_EQ(c.type, utf8(stream.rdbuf()->m_contentType)) << c.header;
        EXPECT_EQ(c.charset, utf8(stream.rdbuf()->m_charset)) << c.header;
    }
}

TEST_F(ZtUriStreamHttp, BodyLengthAndLargeBodies)
{
    std::string big;
    for (int i = 0; big.size() < 100000; ++i)
        big += std::to_string(i) + ",";
    LoopbackHttpServer server([&](const std::string&, int index) {
        if (index == 0)
            return ok("0123456789", "Content-Length: 5\r\n");
        return ok(big);
    });
    ZtUriStream limited(u(server.base() + "/"), UnicodeString(), m_param);
    ASSERT_TRUE(limited.is_open());
    EXPECT_EQ("01234", readAll(limited));
    ZtUriStream whole(u(server.base() + "/"), UnicodeString(), m_param);
    ASSERT_TRUE(whole.is_open());
    EXPECT_EQ(big, readAll(whole));
}

TEST_F(ZtUriStreamHttp, RelativeRedirectIsFollowed)
{
    LoopbackHttpServer server([](const std::string&, int index) {
        if (index == 0)
            return reply("HTTP/1.0 302 Found\r\nLocation: c/d?x=1 \r\n\r\nignored");
        return ok("moved");
    });
    ZtUriStream stream(u(server.base() + "/a/b.html"), UnicodeString(), m_param);
    ASSERT_TRUE(stream.is_open());
    EXPECT_EQ("moved", readAll(stream));
    EXPECT_EQ(server.base() + "/a/c/d?x=1", utf8(stream.rdbuf()->m_finalUri));
    std::vector<std::string> requests = server.requests(2);
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(0u, requests[1].find("GET /a/c/d?x=1 HTTP/1.0\r\n")) << requests[1];

    // With redirectCheckOnly the content headers are not read.
    LoopbackHttpServer check([](const std::string&, int index) {
        if (index == 0)
            return reply("HTTP/1.0 301 Moved\r\nLocation: /final\r\n\r\n");
        return ok("x", "Content-Type: text/plain\r\nContent-Length: 1\r\n");
    });
    ZtUriStreamParam param = m_param;
    param.m_redirectCheckOnly = true;
    ZtUriStream probe(u(check.base() + "/start"), UnicodeString(), param);
    EXPECT_TRUE(probe.is_open());
    EXPECT_EQ(check.base() + "/final", utf8(probe.rdbuf()->m_finalUri));
    EXPECT_EQ("", utf8(probe.rdbuf()->m_contentType));
    EXPECT_EQ(-1, probe.rdbuf()->m_contentLength);
}

TEST_F(ZtUriStreamHttp, ResponsesThatAreNotFollowed)
{
    const struct {
        const char* response;
        const char* message;
        size_t requests;
    } cases[] = {
        {"HTTP/1.0 307 Temporary Redirect\r\nLocation: /x\r\n\r\n",
         "HTTP status is 307 TEMPORARY REDIRECT", 1},
        {"HTTP/1.0 305 Use Proxy\r\nLocation: http://127.0.0.1:1/\r\n\r\n",
         "HTTP status is 305 USE PROXY", 1},
        {"HTTP/1.0 302 Found\r\nLocation: file:///etc/passwd\r\n\r\n", "HTTP status is 302 FOUND",
         1},
        {"HTTP/1.0 302 Found\r\nLocation: ftp://127.0.0.1/x\r\n\r\n", "HTTP status is 302 FOUND",
         1},
        {"HTTP/1.0 302 Found\r\nX: y\r\n\r\n", "HTTP status is 302 FOUND", 1},
        {"HTTP/1.0 404 Not Found\r\n\r\nnothing", "HTTP status is 404 NOT FOUND", 1},
        {"HTTP/1.0 401 Unauthorized\r\n\r\n", "HTTP status is 401 UNAUTHORIZED",
         1}, // no user info to try
        {"FTP 200 OK\r\n\r\n", "", 1},
        {"HTTP/1.0\r\n\r\n", "", 1},
        {"\r\n", "", 1},
        // A redirect loop ends after ten redirects.
        {"HTTP/1.0 302 Found\r\nLocation: /loop\r\n\r\n", "HTTP status is 302 FOUND", 11},
    };
    for (const auto& c : cases) {
        LoopbackHttpServer server([&](const std::string&, int) { return reply(c.response); });
        ZtUriStream stream(u(server.base() + "/start"), UnicodeString(), m_param);
        EXPECT_FALSE(stream.is_open()) << c.response;
        EXPECT_EQ(c.message, utf8(stream.rdbuf()->m_message)) << c.response;
        EXPECT_EQ(c.requests, server.requests(c.requests).size()) << c.response;
        EXPECT_EQ(EOF, stream.get());
    }
}

TEST_F(ZtUriStreamHttp, BasicCredentialsAfter401)
{
    LoopbackHttpServer server([](const std::string&, int index) {
        if (index == 0)
            return reply("HTTP/1.0 401 Unauthorized\r\n\r\n");
        return ok("secret data");
    });
    std::string uri = "http://user:pass@127.0.0.1:" + std::to_string(server.port()) + "/secret";
    ZtUriStream stream(u(uri), UnicodeString(), m_param);
    ASSERT_TRUE(stream.is_open());
    EXPECT_EQ("secret data", readAll(stream));
    std::vector<std::string> requests = server.requests(2);
    ASSERT_EQ(2u, requests.size());
    EXPECT_FALSE(contains(requests[0], "Authorization"));
    EXPECT_TRUE(contains(requests[1], "\r\nAuthorization: Basic dXNlcjpwYXNz\r\n")) << requests[1];

    // A second refusal ends the exchange.
    LoopbackHttpServer refusing(
        [](const std::string&, int) { return reply("HTTP/1.0 401 Unauthorized\r\n\r\n"); });
    uri = "http://user:pass@127.0.0.1:" + std::to_string(refusing.port()) + "/secret";
    ZtUriStream refused(u(uri), UnicodeString(), m_param);
    EXPECT_FALSE(refused.is_open());
    EXPECT_EQ("HTTP status is 401 UNAUTHORIZED", utf8(refused.rdbuf()->m_message));
    EXPECT_EQ(2u, refusing.requests(2).size());
}

TEST_F(ZtUriStreamHttp, CredentialsAreNotSentToAnotherOrigin)
{
    LoopbackHttpServer other([](const std::string&, int) { return ok("elsewhere"); });
    const std::string otherBase = other.base();
    LoopbackHttpServer server([&](const std::string&, int index) {
        if (index == 0)
            return reply("HTTP/1.0 401 Unauthorized\r\n\r\n");
        if (index == 1)
            return reply("HTTP/1.0 302 Found\r\nLocation: /same\r\n\r\n");
        if (index == 2)
            return reply("HTTP/1.0 303 See Other\r\nLocation: " + otherBase + "/away\r\n\r\n");
        return ok("unexpected");
    });
    std::string uri = "http://user:pass@127.0.0.1:" + std::to_string(server.port()) + "/start";
    ZtUriStream stream(u(uri), UnicodeString(), m_param);
    ASSERT_TRUE(stream.is_open());
    EXPECT_EQ("elsewhere", readAll(stream));
    EXPECT_EQ(otherBase + "/away", utf8(stream.rdbuf()->m_finalUri));
    std::vector<std::string> requests = server.requests(3);
    ASSERT_EQ(3u, requests.size());
    // The same scheme, host and port keeps the credentials ...
    EXPECT_TRUE(contains(requests[2], "Authorization: Basic")) << requests[2];
    // ... another port does not get them.
    std::string away = other.requests(1).at(0);
    EXPECT_EQ(0u, away.find("GET /away HTTP/1.0\r\n")) << away;
    EXPECT_FALSE(contains(away, "Authorization")) << away;
}

TEST_F(ZtUriStreamHttp, RefusalsAndFailuresNameTheUriWithoutUserInfo)
{
    const std::string closed = std::to_string(LoopbackHttpServer::closedPort());
    {
        ZtUriStream stream(u("http://user:secret@127.0.0.1:" + closed + "/x"), UnicodeString(),
                           m_param);
        EXPECT_FALSE(stream.is_open());
        EXPECT_EQ("Cannot connect or no proxy\nhttp://127.0.0.1:" + closed + "/x",
                  utf8(stream.rdbuf()->m_message));
    }
    {
        ZtUriStream stream(u("https://user:secret@127.0.0.1:" + closed + "/x"), UnicodeString(),
                           m_param);
        EXPECT_FALSE(stream.is_open());
        EXPECT_EQ("Not support https scheme\nhttps://127.0.0.1:" + closed + "/x",
                  utf8(stream.rdbuf()->m_message));
    }
    {
        ScopedEnv proxy("https_proxy", ("127.0.0.1:" + closed).c_str());
        ZtUriStream stream(u("https://h.example/x"), UnicodeString(), m_param);
        EXPECT_EQ("Not support https scheme via proxy\nhttps://h.example/x",
                  utf8(stream.rdbuf()->m_message));
    }
    {
        ScopedEnv proxy("http_proxy", ("127.0.0.1:" + closed).c_str());
        ZtUriStream stream(u("http://a:b@h.example/x"), UnicodeString(), m_param);
        EXPECT_FALSE(stream.is_open());
        EXPECT_EQ("Cannot connect via proxy\nhttp://h.example/x", utf8(stream.rdbuf()->m_message));
    }
    {
        ZtUriStream stream(u("http://no-such-host.invalid/x"), UnicodeString(), m_param);
        EXPECT_FALSE(stream.is_open());
        EXPECT_EQ("Cannot connect or no proxy\nhttp://no-such-host.invalid/x",
                  utf8(stream.rdbuf()->m_message));
    }
}

TEST_F(ZtUriStreamHttp, ProxyFromTheEnvironment)
{
    LoopbackHttpServer proxy([](const std::string&, int) { return ok("via proxy"); });
    LoopbackHttpServer direct([](const std::string&, int) { return ok("direct"); });
    const std::string proxyHostPort = "127.0.0.1:" + std::to_string(proxy.port());
    const struct {
        bool lowerSet;
        std::string lower;
        std::string upper; // empty: unset
        bool viaProxy;
    } cases[] = {
        {true, proxyHostPort, "", true},
        {true, "http://" + proxyHostPort + "/", "", true},
        {false, "", proxyHostPort, true},
        {true, "", proxyHostPort, false}, // the lower-case name wins even when empty
    };
    size_t proxied = 0;
    for (const auto& c : cases) {
        ScopedEnv lower("http_proxy", c.lowerSet ? c.lower.c_str() : nullptr);
        ScopedEnv upper("HTTP_PROXY", c.upper.empty() ? nullptr : c.upper.c_str());
        // The direct server is the target, so a direct request reaches it.
        std::string target =
            "http://user:pw@127.0.0.1:" + std::to_string(direct.port()) + "/doc?x=1#frag";
        ZtUriStream stream(u(target), UnicodeString(), m_param);
        ASSERT_TRUE(stream.is_open()) << utf8(stream.rdbuf()->m_message);
        EXPECT_EQ(c.viaProxy ? "via proxy" : "direct", readAll(stream));
        if (!c.viaProxy)
            continue;
        ++proxied;
        std::string request = proxy.requests(proxied).at(proxied - 1);
        EXPECT_EQ(0u, request.find("GET http://127.0.0.1:" + std::to_string(direct.port()) +
                                   "/doc?x=1 HTTP/1.0\r\n"))
            << request;
        EXPECT_FALSE(contains(request, "Host:")) << request;
        EXPECT_FALSE(contains(request, "pw")) << request;
    }
    EXPECT_EQ(1u, direct.requests(1).size());
}

TEST_F(ZtUriStreamHttp, OverLongHeadFails)
{
    const std::string longHead =
        "HTTP/1.0 200 OK\r\nX-Long: " + std::string(5000, 'a') + "\r\n\r\nbody";
    const std::string fittingHead =
        "HTTP/1.0 200 OK\r\nX-Long: " + std::string(4000, 'a') + "\r\n\r\nbody";
    LoopbackHttpServer server(
        [&](const std::string&, int index) { return reply(index == 0 ? longHead : fittingHead); });
    ZtUriStream tooLong(u(server.base() + "/"), UnicodeString(), m_param);
    EXPECT_FALSE(tooLong.is_open());
    EXPECT_EQ("", utf8(tooLong.rdbuf()->m_message));
    ZtUriStream fitting(u(server.base() + "/"), UnicodeString(), m_param);
    ASSERT_TRUE(fitting.is_open());
    EXPECT_EQ("body", readAll(fitting));
}

TEST_F(ZtUriStreamHttp, StalledServerHitsTheReadTimeout)
{
    // Nothing at all: the head never comes.
    LoopbackHttpServer silent([](const std::string&, int) {
        LoopbackHttpServer::Reply r;
        r.stall = true;
        return r;
    });
    ZtUriStreamParam param = m_param;
    param.m_readTimeout = 200;
    ZtUriStream stream(u(silent.base() + "/slow"), UnicodeString(), param);
    EXPECT_FALSE(stream.is_open());
    EXPECT_EQ("HTTP response timed out\n" + silent.base() + "/slow",
              utf8(stream.rdbuf()->m_message));
    EXPECT_TRUE(silent.stallEndedByClient());

    // A body that stops in the middle ends the stream.
    LoopbackHttpServer partial([](const std::string&, int) {
        LoopbackHttpServer::Reply r;
        r.bytes = "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nabc";
        r.stall = true;
        return r;
    });
    {
        ZtUriStream body(u(partial.base() + "/"), UnicodeString(), param);
        ASSERT_TRUE(body.is_open());
        EXPECT_EQ("abc", readAll(body));
    }
    EXPECT_TRUE(partial.stallEndedByClient());
}

} // namespace
