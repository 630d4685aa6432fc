/*
 * Tests how URI text is resolved against a base, escaped, split into parts and turned into local
 * paths. Tables of literal rows drive much of it: u() builds the UnicodeString for a call, and
 * utf8() turns the result back into bytes for the comparison. Random and very long references
 * check the dot-segment and "jar:" handling against a slow model or a computed length. Results
 * that depend on HOME or PWD are pinned with ScopedEnv before the calls. The last test asks about
 * real files, so a fixture makes them in a temporary directory and removes them afterwards.
 */
#include "ZtNameTable.h"
#include "ZtString.h"
#include "ZtUri.h"

#include "ScopedEnv.h"

#include "TestText.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

using namespace ZtCommonNS;

namespace {

// The spec decides how the reference text is read. With URI a '#' starts a fragment, so "c#f"
// keeps it; with RAW it belongs to the name, so "a#b" ends in "a%23b".
constexpr ZtUriSub::URISPECTYPE URI = ZtUriSub::URISPEC_URI;
constexpr ZtUriSub::URISPECTYPE RAW = ZtUriSub::URISPEC_RAW_PATH;
constexpr ZtUriSub::URISPECTYPE FILEPATH = ZtUriSub::URISPEC_FILE_PATH;
constexpr ZtUriSub::URISPECTYPE PATH_OR_URI = ZtUriSub::URISPEC_PATH_OR_URI;

TEST(ZtUriResolve, Table)
{
    // The "~/x" row expands through HOME, so its value is fixed here to make the expected
    // "/home/u/x" hold on every machine.
    ScopedEnv home("HOME", "/home/u");
    const struct {
        const char* base;
        const char* ref;
        ZtUriSub::URISPECTYPE spec;
        const char* result;
    } cases[] = {
        // HTTP base with a query: the query goes, the host part stays.
        {"http://h.example/a/b.html?q=1", "c.html", URI, "http://h.example/a/c.html"},
        {"http://h.example/a/b.html?q=1", "../c", URI, "http://h.example/c"},
        {"http://h.example/a/b.html?q=1", "/c", URI, "http://h.example/c"},
        {"http://h.example/a/b.html?q=1", "//other/x", URI, "http://other/x"},
        {"http://h.example/a/b.html?q=1", "?y", URI, "http://h.example/a/?y"},
        {"http://h.example/a/b.html?q=1", "#f", URI, "#f"},
        {"http://h.example/a/b.html?q=1", "c#f", URI, "http://h.example/a/c#f"},
        {"http://h.example/a/b.html?q=1", "c#f#g", URI, "http://h.example/a/c#f#g"},
        {"http://h.example/a/b.html?q=1", "mailto:x", URI, "mailto:x"},
        {"http://h.example/a/b.html?q=1", "http://x/a/../b", URI, "http://x/a/../b"},
        {"https://h/a/b", "../../x", URI, "https://h/../x"},
        {"http://h", "x", URI, "http://h/x"},
        {"HTTP://H/a/b", "c", URI, "http://H/a/c"},
        {"http://h/a/.", "x", URI, "http://h/a/x"},
        {"http://h/a/..", "x", URI, "http://h/x"},
        {"http://h/a/b", "c d", URI, "http://h/a/c%20d"},
        {"http://h/a/b", "~/x", URI, "http://h/home/u/x"},
        // File bases, with and without authority.
        {"file:///d/e/f.xml", "g.xml", URI, "file:///d/e/g.xml"},
        {"file:///d/e/f.xml", "../../../g", URI, "file:///../g"},
        {"file:///d/e/f.xml", "file:g.xml", URI, "file:///d/e/g.xml"},
        {"file:///d/e/f.xml", "file:/g", URI, "file:///g"},
        {"file:///d/e/f.xml", "FILE:///x/../y", URI, "FILE:///x/../y"},
        {"file:///d/e/f.xml", "./g/./h/../i", URI, "file:///d/e/g/i"},
        {"file:///d/e/f.xml", "g/././././h", URI, "file:///d/e/g/h"},
        {"file:///d/e/f.xml", "g.xml?x=1", URI, "file:///d/e/g.xml"},
        {"file:///d/e/f.xml", "g h.xml", PATH_OR_URI, "file:///d/e/g%20h.xml"},
        {"file:///d/e/f.xml", "/abs/p.xml", PATH_OR_URI, "file:///abs/p.xml"},
        {"file:///d/e/f.xml", "rel.xml", FILEPATH, "file:///d/e/rel.xml"},
        {"file:///d/f.xml", "a#b", RAW, "file:///d/a%23b"},
        {"file://s/d/f.xml", "g.xml", URI, "file:///g.xml"},
        {"file://", "g.xml", URI, "file:///g.xml"},
        // Schemes that look like drive letters are paths.
        {"file:///d/f.xml", "C:/x", URI, "file:///d/C:/x"},
        {"file:///d/f.xml", "ab:c", URI, "ab:c"},
        // jar: bases and references.
        {"jar:file:///z.zip!/a/b.xml", "c.xml", URI, "jar:file:///z.zip!/a/c.xml"},
        {"jar:file:///z.zip!/a/b.xml", "/c.xml", URI, "jar:file:///z.zip!/c.xml"},
        {"jar:file:///z.zip!/a/b.xml", "../../c.xml", URI, "jar:file:///z.zip!/../c.xml"},
        {"jar:file:///z.zip!/y.zip!/a/b.xml", "c", URI, "jar:file:///z.zip!/y.zip!/a/c"},
        {"file:///d/f.xml", "jar:y.zip!/c", URI, "jar:file:///d/y.zip!/c"},
        {"file:///d/f.xml", "jar:jar:y.zip!/z.zip!/c", URI, "jar:jar:file:///d/y.zip!/z.zip!/c"},
        {"file:///d/f.xml", "jar:#f", URI, "jar:#f"},
        {"file:///d/f.xml", "jar:  ", URI, "jar:"},
        // Bases that leave a reference relative.
        {"./", "a/b", URI, "a/b"},
        {"f.xml", "a/b", URI, "a/b"},
        {"dir/f.xml", "g", URI, "dir/g"},
        {"dir/f.xml", "../g", URI, "dir/../g"},
        {"//s/share/f", "x", URI, "//s/share/x"},
        {"//s", "x", URI, "//s/x"},
        {"urn:a/b", "c", URI, "urn:a/c"},
        // Empty and blank references.
        {"file:///d/f.xml", "   ", URI, ""},
        {"file:///d/f.xml", "", URI, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, utf8(ZtUriSub::makeAbsUri(u(c.base), u(c.ref), c.spec)))
            << c.base << " + " << c.ref;
}

// The resolution removes dot segments in one pass; it must agree with
// repeating the first replacement until nothing applies.
std::string naiveDotSegments(std::string r)
{
    // Each round makes one replacement and searches again from the start, so "/../" is looked at
    // only when no "/./" is left. That order matters, because otherwise ".." could cancel a "."
    // instead of a real segment.
    for (;;) {
        size_t i = r.find("/./");
        if (i != std::string::npos) {
            // Only two characters go, so the second slash stays as the separator: "/a/./b" becomes
            // "/a/b".
            r.erase(i, 2);
            continue;
        }
        size_t u = r.find("/../");
        // A "/../" at the very start has no segment before it and stays, which ends the loop. The
        // test for zero also keeps u - 1 below from wrapping around.
        if (u == std::string::npos || u == 0)
            break;
        // Finds the slash that opens the segment before "/../". In "/a/b/../c", u is 4 and s is 2.
        // An empty segment counts too, so "/a//../b" becomes "/a/b".
        size_t s = r.rfind('/', u - 1);
        if (s == std::string::npos)
            break;
        // u + 3 is the closing slash of "/../", so the tail brings its own separator: "/a" plus
        // "/c" gives "/a/c".
        r = r.substr(0, s) + r.substr(u + 3);
    }
    return r;
}

TEST(ZtUriResolve, DotSegmentsMatchRepeatedReplacement)
{
    // The fixed seed gives the same 3000 references on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    // Three characters make dot segments frequent. None of them needs escaping or starts a query
    // or fragment, so the expected text is just the host plus the reduced path.
    const char alphabet[] = {'/', '.', 'a'};
    for (int n = 0; n < 3000; ++n) {
        // The leading "/a" makes the reference replace the whole base path. Starting with "/"
        // alone could produce "//", which would be read as a new host.
        std::string ref = "/a";
        int length = static_cast<int>(random() % 14);
        for (int i = 0; i < length; ++i)
            ref.push_back(alphabet[random() % 3]);
        std::string expected = "http://h" + naiveDotSegments(ref);
        // ASSERT stops at the first mismatch instead of reporting thousands, and prints the
        // reference that caused it.
        ASSERT_EQ(expected, utf8(ZtUriSub::makeAbsUri(u("http://h/x"), u(ref.c_str()), URI)))
            << ref;
    }
}

TEST(ZtUriResolve, LongReferencesStayLinear)
{
    // Thousands of dot segments and "jar:" prefixes resolve at once.
    std::string dots = "a";
    // Each round enters "b" and leaves it again, so 100000 rounds reduce to "a". The slash added
    // in the call closes the last "..", which counts as a dot segment only when a slash follows.
    for (int i = 0; i < 100000; ++i)
        dots += "/./b/..";
    EXPECT_EQ("file:///d/a/",
              utf8(ZtUriSub::makeAbsUri(u("file:///d/f"), u((dots + "/").c_str()), URI)));
    std::string jars;
    for (int i = 0; i < 100000; ++i)
        jars += "jar:";
    UnicodeString result = ZtUriSub::makeAbsUri(u("file:///d/f"), u((jars + "x").c_str()), URI);
    EXPECT_EQ(400000 + 11, result.length());
    EXPECT_TRUE(result.endsWith(u("jar:file:///d/x")));
}

TEST(ZtUriResolve, ConstructorsUseTheBase)
{
    ZtUri base(u("http://h/a/b.html"), ZtUri::URISTR_URI);
    EXPECT_EQ("http://h/a/c.html", utf8(ZtUri(base, u("c.html"), ZtUri::URISTR_URI).m_uri));
    // The CSS form loses its url() wrapper and quotes before the space is escaped and the rest is
    // resolved.
    EXPECT_EQ("http://h/a/x%20y", utf8(ZtUri(base, u("url('x y')"), ZtUri::URISTR_CSS_URI).m_uri));
    // An empty base takes the path rules.
    EXPECT_EQ("file:///t/x", utf8(ZtUri(ZtUri(), u("/t/x"), ZtUri::URISTR_PATH).m_uri));
    // An empty reference gives an empty URI, not a copy of the base.
    EXPECT_EQ("", utf8(ZtUri(base, u(""), ZtUri::URISTR_URI).m_uri));
}

TEST(ZtUriText, EscapingAndLocalPaths)
{
    // Space, percent, quote, DEL and newline become %XX, while non-ASCII letters pass through
    // unchanged.
    EXPECT_EQ("a%20%25%22\xC3\xA9%7F%0A", utf8(ZtUriSub::escapeURI(u("a %\"\xC3\xA9\x7F\n"))));
    EXPECT_EQ("\xF0\x9F\x98\x80", utf8(ZtUriSub::escapeURI(u("\xF0\x9F\x98\x80"))));
    // Escaping is not idempotent: the '%' of an existing "%20" is escaped again, so text must be
    // escaped once only.
    EXPECT_EQ("a%2520", utf8(ZtUriSub::escapeURI(u("a%20"))));
    UChar buf[4] = {0, 0, 0, 0};
    // The return value points just past the three units written, which lets a caller go on writing
    // from there.
    EXPECT_EQ(buf + 3, ZtUriSub::escape(0xAB, buf));
    EXPECT_EQ(u("%AB"), UnicodeString(buf, 3));
    EXPECT_EQ("a/b", utf8(ZtUriSub::removeQuery(u("a/b?c?d"))));

    // Only file URIs are converted and unescaped; the http row comes back untouched. A host turns
    // into a leading "//s", and a query or fragment stays in the path.
    const struct {
        const char* text;
        const char* path;
    } paths[] = {
        {"file:///tmp/a%20b.xml", "/tmp/a b.xml"},
        {"FILE:/x", "/x"},
        {"file:////s/x", "//s/x"},
        {"file://s/x", "//s/x"},
        {"file:x", "x"},
        {"file:///a?q#f", "/a?q#f"},
        {"http://h/a%20b", "http://h/a%20b"},
        {"", ""},
    };
    for (const auto& c : paths)
        EXPECT_EQ(c.path, utf8(ZtUriSub::makeLocalPathFromUri(u(c.text)))) << c.text;

    // The opposite direction drops the query and escapes the space. A relative path gets no
    // scheme.
    EXPECT_EQ("file:///tmp/a%20b.xml", utf8(ZtUriSub::makeFileSchemeUri(u("/tmp/a b.xml?x"))));
    EXPECT_EQ("file://s/x", utf8(ZtUriSub::makeFileSchemeUri(u("//s/x"))));
    EXPECT_EQ("rel/x", utf8(ZtUriSub::makeFileSchemeUri(u("rel/x"))));
    EXPECT_EQ("/d/x y", utf8(ZtUri::getLocalPath(u("file:///d/x%20y"))));
    EXPECT_EQ("http://h/x%20y", utf8(ZtUri::getLocalPath(u("http://h/x%20y"))));
}

TEST(ZtUriText, TildeForms)
{
    ScopedEnv home("HOME", "/home/alice");
    ScopedEnv pwd("PWD", "/work/dir");
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"~", "/home/alice"}, {"~/x", "/home/alice/x"},
        {"~+", "/work/dir"},  {"~+/y", "/work/dir/y"},
        {"~-/z", "~-/z"},     {"~bob/x", "/home/bob/x"},
        {"a~", "a~"},
    };
    for (const auto& c : cases) {
        UnicodeString text = u(c.text);
        // The argument is rewritten in place, hence the named copy.
        ZtUriSub::resolveTilde(text);
        EXPECT_EQ(c.result, utf8(text)) << c.text;
    }
    // With HOME empty the tilde stays, rather than "~/x" turning into the root path "/x".
    ScopedEnv noHome("HOME", "");
    UnicodeString text = u("~/x");
    ZtUriSub::resolveTilde(text);
    EXPECT_EQ("~/x", utf8(text));
}

TEST(ZtUriText, SchemesAndKinds)
{
    // The "file" column asks for an explicit file scheme, while "isFile" also accepts non-empty
    // text without a scheme. A single letter before the colon, as in "C:/x", is no scheme.
    const struct {
        const char* text;
        const char* scheme;
        bool file;
        bool http;
        bool data;
        bool jar;
        bool isFile;
    } cases[] = {
        {"HTTP://h/", "http", false, true, false, false, false},
        {"https://h/", "https", false, true, false, false, false},
        {"FiLe:///x", "file", true, false, false, false, true},
        {"Data:,x", "data", false, false, true, false, false},
        {"JAR:file:///a!/b", "jar", false, false, false, true, false},
        {"rel/x", "", false, false, false, false, true},
        {"C:/x", "", false, false, false, false, true},
        {"http", "", false, false, false, false, true},
        {"", "", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        ZtUri uri;
        // Setting the member directly skips the constructors, so the accessors see the row's text
        // without resolving or escaping.
        uri.m_uri = u(c.text);
        EXPECT_EQ(c.scheme, utf8(uri.getScheme().toString())) << c.text;
        EXPECT_EQ(c.file, uri.isFileScheme()) << c.text;
        EXPECT_EQ(c.http, uri.isHttpScheme()) << c.text;
        EXPECT_EQ(c.data, uri.isDataScheme()) << c.text;
        EXPECT_EQ(c.jar, uri.isJarScheme()) << c.text;
        EXPECT_EQ(c.isFile, uri.isFile()) << c.text;
        EXPECT_EQ(*c.scheme != 0, uri.isAbsolute()) << c.text;
        EXPECT_FALSE(uri.isRemote());
    }
    // The builtin table already knows "https".
    ZtUri https;
    https.m_uri = u("https://x");
    EXPECT_EQ(ZtName(u("https")), https.getScheme());
}

TEST(ZtUriText, PartsOfTheText)
{
    // The extension is searched for after the last slash only, so "a/b.c/d" has none, but a query
    // counts as part of the name. File URIs give unescaped names and directories; http ones keep
    // their escapes.
    const struct {
        const char* text;
        const char* extension;
        const char* fileName;
        const char* baseString;
    } cases[] = {
        {"dir/a.b.xml", ".xml", "a.b.xml", "dir/"},
        {"a/b.c/d", "", "d", "a/b.c/"},
        {"a.tar.gz", ".gz", "a.tar.gz", "./"},
        {"x.xml", ".xml", "x.xml", "./"},
        {"a/", "", "", "a/"},
        {"file:///d/a%20b/x.xml", ".xml", "x.xml", "/d/a b/"},
        {"file:///d/x%20y.xml", ".xml", "x y.xml", "/d/"},
        {"http://h/p/q%20r.html?a.b", ".b", "q%20r.html?a.b", "http://h/p/"},
        {"data:text/plain,a/b.c", "", "b.c", ""},
        {"", "", "", "./"},
    };
    for (const auto& c : cases) {
        ZtUri uri;
        uri.m_uri = u(c.text);
        EXPECT_EQ(c.extension, utf8(uri.getExtension())) << c.text;
        EXPECT_EQ(c.fileName, utf8(uri.getFileName())) << c.text;
        EXPECT_EQ(c.baseString, utf8(uri.getBaseString())) << c.text;
    }

    ZtUri uri;
    uri.m_uri = u("a/b.xml");
    UnicodeString txt = u(".txt");
    // The call returns the old extension, dot included, and null removes it without a replacement.
    EXPECT_EQ(".xml", utf8(uri.setExtension(&txt)));
    EXPECT_EQ("a/b.txt", utf8(uri.m_uri));
    EXPECT_EQ(".txt", utf8(uri.setExtension(nullptr)));
    EXPECT_EQ("a/b", utf8(uri.m_uri));
    EXPECT_EQ("", utf8(uri.setExtension(&txt)));
    EXPECT_EQ("a/b.txt", utf8(uri.m_uri));
    uri.m_uri = u("a/");
    // Text ending in a slash has no file name to extend; a bogus string reports this and the URI
    // is left alone.
    EXPECT_TRUE(uri.setExtension(&txt).isBogus());
    EXPECT_EQ("a/", utf8(uri.m_uri));

    uri.m_uri = u("a#b#c");
    // The cut is at the first '#', so later ones belong to the fragment. The flag decides whether
    // the returned text loses its leading '#'.
    EXPECT_EQ("b#c", utf8(uri.removeFragment(true)));
    EXPECT_EQ("a", utf8(uri.m_uri));
    uri.m_uri = u("a#b");
    EXPECT_EQ("#b", utf8(uri.removeFragment(false)));
    EXPECT_EQ("", utf8(uri.removeFragment(false)));
    EXPECT_EQ("a", utf8(uri.m_uri));

    UnicodeString dir = u("/d");
    EXPECT_EQ("/d/", utf8(ZtUri::toDirectory(dir, u'/')));
    EXPECT_EQ("/d/", utf8(ZtUri::toDirectory(dir, u'/')));
    // The argument itself gained the slash, and the second call above added no other.
    EXPECT_EQ("/d/", utf8(dir));
}

TEST(ZtUriText, RelativeUris)
{
    // An empty result means there is no relative form, as with different schemes. Whole segments
    // are compared: "/a/bc/x" and "/a/b/y" share the characters "/a/b" but only the directory
    // "/a/", so the answer is "../bc/x".
    const struct {
        const char* uri;
        const char* base;
        const char* relative;
    } cases[] = {
        {"file:///a/b/c.xml", "file:///a/d/e.xml", "../b/c.xml"},
        {"file:///a/b/c.xml", "file:///a/b/x/y.xml", "../c.xml"},
        {"file:///a/b/c.xml", "file:///a/b/d.xml", "c.xml"},
        {"file:///a/b/c.xml", "file:///a/b/", "c.xml"},
        {"file:///a/b/x/y/c.xml", "file:///a/b/d.xml", "x/y/c.xml"},
        {"file:///a/b/c.xml", "http://h/a/b/d.xml", ""},
        {"file:///a/b/c.xml", "nodir", ""},
        {"nodir", "file:///a/b", ""},
        {"", "file:///a/b", ""},
        {"file:///a/b/c.xml", "", ""},
        {"/a/bc/x", "/a/b/y", "../bc/x"},
        {"/a/x", "x/y", ""},
    };
    for (const auto& c : cases) {
        ZtUri uri;
        uri.m_uri = u(c.uri);
        EXPECT_EQ(c.relative, utf8(uri.getRelativeUri(u(c.base))))
            << c.uri << " against " << c.base;
    }

    ZtUri dir;
    dir.m_uri = u("file:///a/b/index.xml");
    ZtUri inside;
    inside.m_uri = u("file:///a/b/c/d.xml");
    ZtUri beside;
    beside.m_uri = u("file:///a/x.xml");
    ZtUri remote;
    remote.m_uri = u("http://h/a/b/c.xml");
    // The receiver stands for the directory that holds it: "index.xml" in "/a/b/" covers
    // "/a/b/c/d.xml" but not "/a/x.xml".
    EXPECT_TRUE(dir.isDescendantOrSelf(inside));
    EXPECT_TRUE(dir.isDescendantOrSelf(dir));
    EXPECT_FALSE(dir.isDescendantOrSelf(beside));
    EXPECT_FALSE(dir.isDescendantOrSelf(remote));
}

// Gives each test its own empty directory. Files must be created through makeFile, or TearDown
// cannot remove the directory.
class ZtUriFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/zturi-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_dir = pattern;
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so the files have to go first.
        for (const std::string& f : m_files)
            ::unlink(f.c_str());
        ::rmdir(m_dir.c_str());
    }
    std::string makeFile(const char* name)
    {
        std::string path = m_dir + "/" + name;
        int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        // ASSERT returns without a value and cannot be used in a function that returns a string,
        // so a failed open is recorded and the close is guarded instead.
        EXPECT_GE(fd, 0) << path;
        if (fd >= 0)
            ::close(fd);
        m_files.push_back(path);
        return path;
    }

    std::string m_dir;
    std::vector<std::string> m_files;
};

TEST_F(ZtUriFiles, ExistenceSameFileAndSharpNames)
{
    std::string plain = makeFile("a b.xml");
    std::string sharp = makeFile("c#1.xml");
    // The file exists, so AUTO takes the text as a path and adds the scheme.
    ZtUri byPath(u(plain.c_str()), ZtUri::URISTR_AUTO);
    EXPECT_EQ("file://" + m_dir + "/a%20b.xml", utf8(byPath.m_uri));
    EXPECT_TRUE(byPath.isFileExists());
    EXPECT_TRUE(ZtUri::isFileExists(plain.c_str()));
    EXPECT_FALSE(ZtUri::isFileExists((m_dir + "/missing").c_str()));
    EXPECT_FALSE(ZtUri::isFileExists(nullptr));

    // A text that names no file is a URI, not a path.
    ZtUri notThere(u((m_dir + "/x y").c_str()), ZtUri::URISTR_AUTO);
    EXPECT_EQ(m_dir + "/x%20y", utf8(notThere.m_uri));

    ZtUri same;
    // One slash after "file:" here and three in byPath are different texts for the same file.
    same.m_uri = u(("file:" + m_dir + "/a%20b.xml").c_str());
    EXPECT_TRUE(byPath.isSameFile(same));
    ZtUri other;
    other.m_uri = u(("file://" + m_dir + "/A%20b.xml").c_str());
    EXPECT_FALSE(byPath.isSameFile(other));
    ZtUri remote;
    remote.m_uri = u("http://h/a");
    // Even compared with itself, a URI that is not a file is never the same file.
    EXPECT_FALSE(remote.isSameFile(remote));

    // A file with the full name exists, so '#' is part of the name and becomes "%23". For the
    // missing file below it remains a fragment mark.
    EXPECT_EQ("file://" + m_dir + "/c%231.xml", utf8(ZtUri::escapeSharpIfExist(u(sharp.c_str()))));
    std::string missing = m_dir + "/d.xml#frag";
    EXPECT_EQ(missing, utf8(ZtUri::escapeSharpIfExist(u(missing.c_str()))));
    EXPECT_EQ("x.xml", utf8(ZtUri::escapeSharpIfExist(u("x.xml"))));
}

} // namespace
