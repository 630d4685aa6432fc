#include "ZtUri.h"
#include "ZtUtil.h"

#include "LoopbackHttpServer.h"

#include "ScopedEnv.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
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

// Opens the text (URISTR_AUTO, as callers do) and reads it whole; "<null>"
// when nothing opens.
std::string fetch(const std::string& text, ZtUri::ContentInfo* info = nullptr,
                  UnicodeString* message = nullptr)
{
    ZtUri uri(u(text), ZtUri::URISTR_AUTO);
    std::unique_ptr<std::istream> in(uri.getIStream(info, message));
    return in ? readAll(*in) : std::string("<null>");
}

// The archives are made by fixtures/uri/make_jar_fixtures.py.
std::string fixture(const char* name)
{
    return std::string(QF_COMMON_FIXTURES "/uri/") + name;
}

class ZtUriAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zturiaccess-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_dir = pattern;
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"})
            m_env.emplace_back(new ScopedEnv(name, nullptr));
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(0, std::system(cmd.c_str()));
    }
    std::string write(const std::string& name, const std::string& content)
    {
        std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios_base::binary) << content;
        return path;
    }

    std::string m_dir;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

TEST_F(ZtUriAccess, LocalFiles)
{
    std::string path = write("a b.txt", "local content");
    EXPECT_EQ("local content", fetch(path));
    EXPECT_EQ("local content", fetch("file://" + m_dir + "/a%20b.txt"));
    EXPECT_EQ("<null>", fetch(m_dir + "/missing.txt"));
    EXPECT_EQ("<null>", fetch("file://" + m_dir + "/missing.txt"));
    // Only regular files: a directory gives nothing, and a FIFO without a
    // writer must not block the caller.
    EXPECT_EQ("<null>", fetch("file://" + m_dir));
    std::string fifo = m_dir + "/fifo";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    EXPECT_EQ("<null>", fetch(fifo));

    // A relative text is opened from the working directory.
    char cwd[4096];
    ASSERT_NE(nullptr, ::getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, ::chdir(m_dir.c_str()));
    std::string relative = fetch("a b.txt");
    ASSERT_EQ(0, ::chdir(cwd));
    EXPECT_EQ("local content", relative);

    // Files leave the content record and the message alone.
    ZtUri::ContentInfo info;
    info.contentType = u("untouched");
    UnicodeString message = u("untouched");
    EXPECT_EQ("local content", fetch(path, &info, &message));
    EXPECT_EQ("untouched", utf8(info.contentType));
    EXPECT_EQ("untouched", utf8(message));
}

TEST_F(ZtUriAccess, DataUris)
{
    ZtUri::ContentInfo info;
    info.charset = u("stale");
    info.contentLength = 7;
    EXPECT_EQ(std::string("\x00\x01\x02\xFF", 4),
              fetch("data:application/octet-stream;base64,AAEC/w==", &info));
    EXPECT_EQ("application/octet-stream", utf8(info.contentType));
    EXPECT_EQ("", utf8(info.charset));
    EXPECT_EQ(-1, info.contentLength);

    EXPECT_EQ("a b\xC3\xA9", fetch("data:text/plain;charset=utf-8,a%20b%C3%A9", &info));
    EXPECT_EQ("text/plain", utf8(info.contentType));
    EXPECT_EQ("x,y", fetch("data:,x,y", &info));
    EXPECT_EQ("", utf8(info.contentType));
    // A header that does not parse gives an empty stream.
    EXPECT_EQ("", fetch("data:text/plain;base64", &info));
    EXPECT_EQ("", fetch("DATA:,x", &info));
    EXPECT_EQ("<null>", fetch("ftp://h/x"));
}

TEST_F(ZtUriAccess, JarUris)
{
    const std::string zip = "file://" + fixture("outer.zip");
    const struct {
        std::string uri;
        std::string content;
    } cases[] = {
        {"jar:" + zip + "!/a.xml", "<a>outer</a>"},
        {"jar:" + zip + "!/b.zip!/c.xml", "<c>inner</c>"},
        {"jar:" + zip + "!/b.zip!/d.zip!/e.txt", "deepest"},
        {"jar:jar:" + zip + "!/b.zip!/c.xml", "<c>inner</c>"},
        {"JAR:" + zip + "!/a.xml", "<a>outer</a>"},
        // Missing members, paths into members that are no archive, and
        // archives that are none give nothing.
        {"jar:" + zip + "!/nope.xml", "<null>"},
        {"jar:" + zip + "!/b.zip!/nope.xml", "<null>"},
        {"jar:" + zip + "!/b.zip!/d.zip!/nope", "<null>"},
        {"jar:" + zip + "!/plain.txt!/x", "<null>"},
        {"jar:file://" + fixture("make_jar_fixtures.py") + "!/x", "<null>"},
        {"jar:file://" + fixture("missing.zip") + "!/x", "<null>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.content, fetch(c.uri)) << c.uri;

    // Without a member the archive itself is the stream.
    EXPECT_EQ(0u, fetch("jar:" + zip).find("PK\x03\x04"));
    EXPECT_EQ(0u, fetch("jar:" + zip + "!/").find("PK\x03\x04"));

    // A reference resolved against a jar: base stays in its archive.
    ZtUri base(u("jar:" + zip + "!/b.zip!/x.xml"), ZtUri::URISTR_AUTO);
    ZtUri sibling(base, u("c.xml"), ZtUri::URISTR_AUTO);
    std::unique_ptr<std::istream> in(sibling.getIStream(nullptr, nullptr));
    ASSERT_TRUE(in);
    EXPECT_EQ("<c>inner</c>", readAll(*in));

    // An archive from another scheme: d.zip as base64 in a data: URI.
    std::string dZip = fetch("jar:" + zip + "!/b.zip!/d.zip");
    ASSERT_EQ(0u, dZip.find("PK"));
    std::istringstream raw(dZip);
    std::string data = "data:application/zip;base64," + utf8(ZtUtil::encodeBase64(raw, 0));
    ZtUri::ContentInfo info;
    info.contentType = u("stale");
    EXPECT_EQ("deepest", fetch("jar:" + data + "!/e.txt", &info));
    EXPECT_EQ("", utf8(info.contentType));

    // Nesting of jar: in jar: is bounded.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "jar:";
    EXPECT_EQ("<null>", fetch(deep + zip + "!/a.xml"));
}

TEST_F(ZtUriAccess, HttpThroughTheUriLayer)
{
    std::ifstream zipFile(fixture("outer.zip"), std::ios_base::binary);
    const std::string zipBytes = readAll(zipFile);
    LoopbackHttpServer server([&](const std::string& request, int) {
        LoopbackHttpServer::Reply r;
        if (request.find("GET /moved ") == 0)
            r.bytes = "HTTP/1.0 302 Found\r\nLocation: /doc\r\n\r\n";
        else if (request.find("GET /outer.zip ") == 0)
            r.bytes = "HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\n\r\n" + zipBytes;
        else
            r.bytes = "HTTP/1.0 200 OK\r\nContent-Type: text/xml; "
                      "charset=EUC-JP\r\nContent-Language: ja\r\n"
                      "Content-Length: 4\r\n\r\n<a/>";
        return r;
    });
    ZtUri::ContentInfo info;
    info.referer = u("http://referer.example/page");
    info.connectTimeout = 5000;
    UnicodeString message;
    ZtUri uri(u(server.base() + "/moved"), ZtUri::URISTR_AUTO);
    std::unique_ptr<std::istream> in(uri.getIStream(&info, &message));
    ASSERT_TRUE(in) << utf8(message);
    EXPECT_EQ("<a/>", readAll(*in));
    EXPECT_EQ("HTTP status is 200 OK", utf8(message));
    EXPECT_EQ("text/xml", utf8(info.contentType));
    EXPECT_EQ("EUC-JP", utf8(info.charset));
    EXPECT_EQ("ja", utf8(info.contentLanguage));
    EXPECT_EQ(4, info.contentLength);
    EXPECT_EQ(server.base() + "/moved", utf8(uri.m_uri)) << "unchanged without CI_UPDATE_URI";
    std::vector<std::string> requests = server.requests(2);
    EXPECT_NE(std::string::npos,
              requests.at(0).find("\r\nReferer:http://referer.example/page\r\n"));

    info.flags = ZtUri::ContentInfo::CI_UPDATE_URI;
    in.reset(uri.getIStream(&info, nullptr));
    ASSERT_TRUE(in);
    EXPECT_EQ(server.base() + "/doc", utf8(uri.m_uri));

    // A ZIP archive served over HTTP, members nested.
    EXPECT_EQ("<c>inner</c>", fetch("jar:" + server.base() + "/outer.zip!/b.zip!/c.xml"));

    // https is refused with its message; another scheme leaves the message.
    message = u("untouched");
    EXPECT_EQ("<null>", fetch("https://127.0.0.1:" + std::to_string(server.port()) + "/x", nullptr,
                              &message));
    EXPECT_EQ("Not support https scheme\nhttps://127.0.0.1:" + std::to_string(server.port()) + "/x",
              utf8(message));
    message = u("untouched");
    EXPECT_EQ("<null>", fetch("ftp://127.0.0.1/x", nullptr, &message));
    EXPECT_EQ("untouched", utf8(message));

    // The process-wide user agent reaches the request.
    ZtUri::setUserAgent(u("custom-agent/1"));
    EXPECT_EQ("custom-agent/1", utf8(ZtUri::getUserAgent()));
    size_t before = server.requests().size();
    EXPECT_EQ("<a/>", fetch(server.base() + "/doc"));
    EXPECT_NE(std::string::npos,
              server.requests(before + 1).at(before).find("\r\nUser-Agent: custom-agent/1\r\n"));
    ZtUri::cleanup();
    EXPECT_EQ("", utf8(ZtUri::getUserAgent()));
}

TEST_F(ZtUriAccess, RedirectRegistry)
{
    LoopbackHttpServer server([](const std::string& request, int) {
        LoopbackHttpServer::Reply r;
        r.bytes = request.find("GET /from ") == 0 ? "HTTP/1.0 302 Found\r\nLocation: /to\r\n\r\n"
                                                  : "HTTP/1.0 200 OK\r\n\r\nbody";
        return r;
    });
    ZtUri uri(u(server.base() + "/from"), ZtUri::URISTR_AUTO);
    EXPECT_TRUE(uri.checkRedirection());
    EXPECT_EQ(server.base() + "/to", utf8(uri.m_uri));
    EXPECT_EQ(2u, server.requests(2).size());
    ZtUri again(u(server.base() + "/from"), ZtUri::URISTR_AUTO);
    EXPECT_TRUE(again.checkRedirection());
    EXPECT_EQ(server.base() + "/to", utf8(again.m_uri));
    // The target is known not to redirect.
    EXPECT_FALSE(again.checkRedirection());
    EXPECT_EQ(2u, server.requests().size()) << "answered from the registry";

    // A recorded redirect needs no request; non-HTTP URIs never ask.
    insertRedirectedUri(u("http://a.invalid/x"), u("http://b.invalid/y"));
    insertRedirectedUri(u("http://a.invalid/x"), u("http://c.invalid/z")); // the first answer stays
    ZtUri a(u("http://a.invalid/x"), ZtUri::URISTR_URI);
    EXPECT_TRUE(a.checkRedirection());
    EXPECT_EQ("http://b.invalid/y", utf8(a.m_uri));
    EXPECT_FALSE(a.checkRedirection());
    ZtUri file(u("file:///tmp/x"), ZtUri::URISTR_URI);
    EXPECT_FALSE(file.checkRedirection());
    EXPECT_EQ("file:///tmp/x", utf8(file.m_uri));
}

class CountingResolver : public ZtUriReferenceResolver2
{
public:
    explicit CountingResolver(int answer, std::string content = "")
        : m_answer(answer), m_content(content)
    {}
    int resolve(const UChar* uri, int (*write)(int, const char*, void*), void* context) override
    {
        m_seen.push_back(utf8(UnicodeString(uri)));
        for (size_t i = 0; i < m_content.size(); i += 3) {
            std::string piece = m_content.substr(i, 3);
            EXPECT_EQ(static_cast<int>(piece.size()),
                      write(static_cast<int>(piece.size()), piece.data(), context));
        }
        return m_answer;
    }

    int m_answer;
    std::string m_content;
    std::vector<std::string> m_seen;
};

TEST_F(ZtUriAccess, ResolverComesFirst)
{
    CountingResolver declining(0);
    EXPECT_EQ(nullptr, ZtUri::setUriReferenceResolver2(&declining));
    EXPECT_EQ("abc", fetch("data:,abc"));
    ASSERT_EQ(1u, declining.m_seen.size());
    EXPECT_EQ("data:,abc", declining.m_seen[0]);

    CountingResolver empty(1);
    EXPECT_EQ(&declining, ZtUri::setUriReferenceResolver2(&empty));
    EXPECT_EQ("", fetch("data:,abc"));

    CountingResolver serving(1, "served by the application");
    ZtUri::setUriReferenceResolver2(&serving);
    ZtUri::ContentInfo info;
    info.contentType = u("untouched");
    EXPECT_EQ("served by the application", fetch("http://h.invalid/x", &info));
    EXPECT_EQ("untouched", utf8(info.contentType));
    EXPECT_EQ(&serving, ZtUri::setUriReferenceResolver2(nullptr));
    EXPECT_EQ(0, read_data_to_stream(3, nullptr, nullptr));
}

TEST_F(ZtUriAccess, GzipAndOutputStreams)
{
    std::string gz = m_dir + "/t.gz";
    gzFile g = gzopen(gz.c_str(), "wb");
    ASSERT_NE(nullptr, g);
    gzputs(g, "compressed text");
    gzclose(g);
    ZtUri gzUri(u(gz), ZtUri::URISTR_AUTO);
    EXPECT_TRUE(gzUri.isGzip());
    std::unique_ptr<std::istream> in(gzUri.getGzipStream());
    ASSERT_TRUE(in);
    EXPECT_EQ("compressed text", readAll(*in));
    std::ifstream raw(gz, std::ios_base::binary);
    raw.get();
    in.reset(ZtUri::getGzipStream(raw)); // rewound first
    EXPECT_EQ("compressed text", readAll(*in));

    std::istringstream one("\x1F");
    EXPECT_FALSE(ZtUri::isGzip(one));
    std::istringstream magic("\x1F\x8Brest");
    magic.get();
    EXPECT_TRUE(ZtUri::isGzip(magic));
    EXPECT_FALSE(ZtUri(u(write("plain", "plain")), ZtUri::URISTR_AUTO).isGzip());
    EXPECT_FALSE(ZtUri(u(m_dir + "/missing"), ZtUri::URISTR_AUTO).isGzip());
    EXPECT_EQ(nullptr, ZtUri(u(m_dir + "/missing.gz"), ZtUri::URISTR_AUTO).getGzipStream());

    ZtUri outUri(u("file://" + m_dir + "/out.bin"), ZtUri::URISTR_URI);
    std::unique_ptr<std::ostream> out(outUri.getOStream(true));
    ASSERT_TRUE(out);
    *out << "written";
    out.reset();
    EXPECT_EQ("written", fetch(m_dir + "/out.bin"));
    std::unique_ptr<std::fstream> io(outUri.getFStream());
    ASSERT_TRUE(io);
    EXPECT_EQ("written", readAll(*io));
    EXPECT_EQ(nullptr, ZtUri(u("http://h/x"), ZtUri::URISTR_URI).getOStream(false));
    EXPECT_EQ(nullptr, ZtUri(u("file://" + m_dir + "/none"), ZtUri::URISTR_URI).getFStream());
    EXPECT_EQ(nullptr, ZtUri().getOStream(true));
}

TEST_F(ZtUriAccess, SharedModules)
{
    EXPECT_EQ("libx.so",
              utf8(ZtUri::getModuleUri(nullptr, "libx.so", "ZT_TEST_UNSET_VARIABLE").m_uri));
    EXPECT_EQ("x", utf8(ZtUri::getModuleUri(nullptr, "x", nullptr).m_uri));
    {
        ScopedEnv dir("ZT_TEST_MODULE_DIR", m_dir.c_str());
        EXPECT_EQ("file://" + m_dir + "/libx.so",
                  utf8(ZtUri::getModuleUri(nullptr, "libx.so", "ZT_TEST_MODULE_DIR").m_uri));
        EXPECT_EQ("file://" + m_dir,
                  utf8(ZtUri::getModuleUri(nullptr, nullptr, "ZT_TEST_MODULE_DIR").m_uri));
    }
    {
        ScopedEnv dir("ZT_TEST_MODULE_DIR", (m_dir + "/missing").c_str());
        EXPECT_EQ("x", utf8(ZtUri::getModuleUri(nullptr, "x", "ZT_TEST_MODULE_DIR").m_uri));
    }

    ZtUri zlib(u("libz.so.1"), ZtUri::URISTR_AUTO);
    void* module = zlib.loadLibrary();
    ASSERT_NE(nullptr, module);
    EXPECT_NE(nullptr, ZtUri::getProcAddress(module, "zlibVersion"));
    ZtUri::freeLibrary(module);
    ZtUri::freeLibrary(nullptr);
    EXPECT_EQ(nullptr, ZtUri(u(m_dir + "/libnothing.so"), ZtUri::URISTR_AUTO).loadLibrary());
}

} // namespace
