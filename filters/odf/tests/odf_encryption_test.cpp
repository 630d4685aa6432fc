// Packages whose parts an office encrypted with a password: these filters
// decrypt nothing, so they answer that the document is password protected.
#include "OdfTestPackage.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>

using namespace xmltest;
using qftest::textInfo;

namespace {

// The manifest of a package whose listed parts are encrypted.
std::string encryptedManifest(const std::string& kind, std::initializer_list<const char*> parts)
{
    std::string m = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                    "<manifest:manifest "
                    "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                    "manifest:version=\"1.3\">"
                    "<manifest:file-entry manifest:full-path=\"/\" "
                    "manifest:media-type=\"application/vnd.oasis.opendocument." +
                    odftest::mimeOf(kind) + "\"/>";
    for (const char* part : parts)
        m += std::string("<manifest:file-entry manifest:full-path=\"") + part +
             "\" manifest:media-type=\"text/xml\" manifest:size=\"2166\">"
             "<manifest:encryption-data manifest:checksum-type=\"SHA1/1K\" "
             "manifest:checksum=\"AAAA\"><manifest:algorithm "
             "manifest:algorithm-name=\"http://www.w3.org/2001/04/xmlenc#aes256-cbc\" "
             "manifest:initialisation-vector=\"AAAA\"/><manifest:key-derivation "
             "manifest:key-derivation-name=\"PBKDF2\" manifest:iteration-count=\"100000\" "
             "manifest:salt=\"AAAA\"/></manifest:encryption-data></manifest:file-entry>";
    return m + "</manifest:manifest>";
}

// A package as an office writes it with a password: the manifest names the
// encrypted parts, whose bytes are noise to a reader without the key.
std::string encryptedPackage(const std::string& kind)
{
    std::string noise;
    for (int i = 0; i < 600; ++i)
        noise += static_cast<char>((i * 73 + 41) & 0xFF);
    return packagetest::PackageBuilder()
        .add("mimetype", "application/vnd.oasis.opendocument." + odftest::mimeOf(kind))
        .add("meta.xml", noise)
        .add("content.xml", noise)
        .add("META-INF/manifest.xml", encryptedManifest(kind, {"meta.xml", "content.xml"}))
        .bytes();
}

TEST(OdfEncryption, EncryptedPackagesArePasswordProtectedWhateverTheEntry)
{
    for (const char* kind : {"odt", "ods", "odp"}) {
        qftest::TempDir dir;
        const std::string path = dir.write(std::string("locked.") + kind, encryptedPackage(kind));
        const Plugin& p = plugin(kind);
        TEXTINFO_V5 ti = textInfo();

        Result plainCall = extract(kind, path, ti);
        EXPECT_EQ(3001, plainCall.status) << kind;
        EXPECT_FALSE(plainCall.exists) << kind;
        // These filters decrypt nothing: a password changes no answer.
        Result withPassword = extract(kind, path, ti, "pw");
        EXPECT_EQ(3001, withPassword.status) << kind;
        EXPECT_FALSE(withPassword.exists) << kind;

        std::ostringstream os;
        EXPECT_EQ(3001, p.getTextStream(path.c_str(), &os, &ti, nullptr, nullptr)) << kind;
        if (std::string(kind) != "odt") {
            int page = 0;
            Result paged = extractPage(kind, path, &page, ti);
            EXPECT_EQ(3001, paged.status) << kind;
        }

        VYR_PROPERTY prop;
        std::memset(&prop, 0x55, sizeof prop);
        EXPECT_EQ(3001, p.getProperty(path.c_str(), &ti, &prop, nullptr)) << kind;
        const char* bytes = reinterpret_cast<const char*>(&prop);
        EXPECT_EQ(sizeof prop, static_cast<size_t>(std::count(bytes, bytes + sizeof prop, 0)))
            << kind;
    }
}

TEST(OdfEncryption, OnlyAnEncryptedContentPartStopsTheText)
{
    // An encrypted part the filter does not read (a picture, an embedded
    // object) leaves the text readable.
    qftest::TempDir dir;
    const std::string path = dir.write(
        "open.odt", odftest::package(
                        "odt", odftest::body("odt", {"<text:p>open</text:p>"}),
                        {{"META-INF/manifest.xml", encryptedManifest("odt", {"Pictures/a.png"})}}));
    Result r = extract("odt", path, textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("open\n", plain(r.bytes));
}

} // namespace
