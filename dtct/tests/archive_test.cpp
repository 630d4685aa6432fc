// Archive probes and package classification, through the detection entry
// as a host calls it.
#include "dtct_test_support.h"

#include "PackageBuilder.h"

#include <gtest/gtest.h>

#include <string>

using namespace dtcttest;

namespace {

struct Result {
    int rc;
    int32_t format;
    int32_t major;
    int32_t encrypted;
};

Result detect(const std::string& path)
{
    Request r(path);
    Result out;
    out.rc = r.detect();
    out.format = r.info.adFormat;
    out.major = r.info.majorVersion;
    out.encrypted = r.info.isEncripted;
    return out;
}

Result detectBytes(const TempDir& dir, const std::string& name, const std::string& bytes)
{
    return detect(dir.write(name, bytes));
}

const std::string kWordType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const std::string kVisioType = "application/vnd.ms-visio.drawing.main+xml";
const std::string kVisioMacroType = "application/vnd.ms-visio.drawing.macroEnabled.main+xml";
const std::string kVisioTemplateType = "application/vnd.ms-visio.template.main+xml";
const std::string kThemeType = "application/vnd.openxmlformats-officedocument.themeManager+xml";

// A package whose main part has the content type, written by the
// application version given (none: no docProps/app.xml).
std::string package(const std::string& contentType, const char* appVersion)
{
    packagetest::PackageBuilder b;
    b.add("[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Override PartName=\"/main.xml\" ContentType=\"" +
              contentType + "\"/></Types>")
        .add("_rels/.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
             "relationships\"><Relationship Id=\"r\" Type=\"http://schemas.openxmlformats"
             ".org/officeDocument/2006/relationships/officeDocument\" "
             "Target=\"main.xml\"/></Relationships>")
        .add("main.xml", "<main/>");
    if (appVersion)
        b.add("docProps/app.xml",
              std::string("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/"
                          "2006/extended-properties\"><AppVersion>") +
                  appVersion + "</AppVersion></Properties>");
    return b.bytes();
}

} // namespace

TEST(Packages, AppVersionChoosesTheYearTable)
{
    struct Case {
        const std::string* type;
        const char* version;
        int32_t format;
        int32_t major;
    };
    const Case cases[] = {
        {&kWordType, "12.0000", 386, 2007},
        {&kWordType, "14.0300", 409, 2010},
        {&kWordType, "15.0000", 426, 2013},
        {&kWordType, "16.0000", 450, 2016},
        {&kWordType, "16", 386, 2007},
        {&kWordType, "11.5", 386, 2007},
        {&kWordType, nullptr, 386, 2007},
        // A drawing is told by its main part, whatever version wrote it:
        // Visio 2016 and later write 16.0, other writers none.
        {&kVisioType, "15.0000", 444, 2013},
        {&kVisioType, "16.0000", 444, 2013},
        {&kVisioType, "14.0000", 444, 2013},
        {&kVisioType, nullptr, 444, 2013},
        {&kVisioMacroType, "16.0000", 445, 2013},
        {&kVisioTemplateType, nullptr, 448, 2013},
    };
    TempDir dir;
    for (const Case& c : cases) {
        Result r = detectBytes(dir, "p.zip", package(*c.type, c.version));
        EXPECT_EQ(c.format, r.format) << (c.version ? c.version : "none");
        EXPECT_EQ(c.major, r.major) << (c.version ? c.version : "none");
        EXPECT_EQ(0, r.encrypted);
    }
    // A kind the 2016 table lacks, and a ZIP without a main part, are plain
    // archives.
    EXPECT_EQ(373, detectBytes(dir, "t.zip", package(kThemeType, "16.0000")).format);
    packagetest::PackageBuilder plain;
    plain.add("a.txt", "text");
    EXPECT_EQ(373, detectBytes(dir, "a.zip", plain.bytes()).format);
}

TEST(Packages, NamespacePrefixesAreTheWritersChoice)
{
    // The content types, the relationships and the properties with their
    // namespaces bound to prefixes, as Python's ElementTree and the Open
    // XML SDK write them; the Visio main part of a 2013 drawing.
    packagetest::PackageBuilder b;
    b.add("[Content_Types].xml",
          "<ct:Types xmlns:ct=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<ct:Override PartName=\"/main.xml\" ContentType=\"" +
              kVisioType + "\"/></ct:Types>")
        .add("_rels/.rels",
             "<ns0:Relationships xmlns:ns0=\"http://schemas.openxmlformats.org/package/2006/"
             "relationships\"><ns0:Relationship Id=\"r\" Type=\"http://schemas.openxmlformats"
             ".org/officeDocument/2006/relationships/officeDocument\" "
             "Target=\"main.xml\"/></ns0:Relationships>")
        .add("main.xml", "<main/>")
        .add("docProps/app.xml",
             "<ep:Properties xmlns:ep=\"http://schemas.openxmlformats.org/officeDocument/2006/"
             "extended-properties\"><ep:AppVersion>15.0000</ep:AppVersion></ep:Properties>");
    TempDir dir;
    EXPECT_EQ(444, detectBytes(dir, "p.vsdx", b.bytes()).format);

    // Word, Excel and PowerPoint packages of pandoc and openpyxl written
    // again by ElementTree (make_producers.py of each filter): Word and
    // Excel 2007 (openpyxl names version 3.0, pandoc's document none),
    // PowerPoint 2016 (pandoc's presentation names 16.0).
    const struct {
        const char* file;
        int32_t format;
    } files[] = {
        {"../../../filters/docx/tests/fixtures/pandoc_prefixed.docx", 386},
        {"../../../filters/xlsx/tests/fixtures/openpyxl_prefixed.xlsx", 391},
        {"../../../filters/pptx/tests/fixtures/pandoc_prefixed.pptx", 460},
    };
    for (const auto& f : files)
        EXPECT_EQ(f.format, detect(fixture(f.file)).format) << f.file;
}

TEST(Packages, OdfTextIsWriterVersionThree)
{
    Result r = detect(fixture("../../../odfcommon/tests/fixtures/office.odt"));
    EXPECT_EQ(406, r.format);
    EXPECT_EQ(3, r.major);
}

TEST(Packages, OdfWhoseContentIsEncryptedIsFlagged)
{
    // An office writes the encryption data of each encrypted entry into the
    // manifest; the content is noise without the password.
    auto odt = [](const char* encryptedPart) {
        std::string manifest =
            "<manifest:manifest "
            "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
            "<manifest:file-entry manifest:full-path=\"/\" "
            "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>";
        if (encryptedPart)
            manifest += std::string("<manifest:file-entry manifest:full-path=\"") + encryptedPart +
                        "\"><manifest:encryption-data manifest:checksum=\"AA\"/>"
                        "</manifest:file-entry>";
        manifest += "</manifest:manifest>";
        return packagetest::PackageBuilder()
            .add("mimetype", "application/vnd.oasis.opendocument.text")
            .add("content.xml", std::string(300, '\x9C'))
            .add("META-INF/manifest.xml", manifest)
            .bytes();
    };
    TempDir dir;
    const struct {
        const char* encryptedPart;
        int32_t encrypted;
    } cases[] = {{"content.xml", 1}, {nullptr, 0}, {"Pictures/a.png", 0}};
    for (const auto& c : cases) {
        Result r = detectBytes(dir, "t.odt", odt(c.encryptedPart));
        EXPECT_EQ(406, r.format) << (c.encryptedPart ? c.encryptedPart : "none");
        EXPECT_EQ(3, r.major);
        EXPECT_EQ(c.encrypted, r.encrypted) << (c.encryptedPart ? c.encryptedPart : "none");
    }
}

TEST(Archives, ZipAndRarEncryptedEntries)
{
    TempDir dir;
    packagetest::PackageBuilder b;
    b.add("a.txt", "text");
    std::string zip = b.bytes();
    Result r = detectBytes(dir, "plain.zip", zip);
    EXPECT_EQ(373, r.format);
    EXPECT_EQ(0, r.encrypted);
    put16le(zip, 6, 0x0801); // general-purpose flag bit 0
    r = detectBytes(dir, "locked.zip", zip);
    EXPECT_EQ(373, r.format);
    EXPECT_EQ(1, r.encrypted);

    // Marker block, archive header, then a file header whose HEAD_FLAGS
    // (file offsets 23 and 24) say encrypted.
    std::string rar = padded(std::string("Rar!\x1A\x07\x00", 7), 64);
    r = detectBytes(dir, "plain.rar", rar);
    EXPECT_EQ(372, r.format);
    EXPECT_EQ(0, r.encrypted);
    put16le(rar, 23, 0x0004);
    r = detectBytes(dir, "locked.rar", rar);
    EXPECT_EQ(372, r.format);
    EXPECT_EQ(1, r.encrypted);
    std::string old = rar;
    old.replace(0, 7, "UniquE!");
    r = detectBytes(dir, "old.rar", old);
    EXPECT_EQ(372, r.format);
    EXPECT_EQ(1, r.encrypted);
}

TEST(Archives, GzipTarAndLzh)
{
    TempDir dir;
    // Written by GNU gzip: operating-system byte 3. Python's gzip writes 255.
    EXPECT_EQ(375, detect(fixture("gnu.gz")).format);
    std::string gz = readFile(fixture("gnu.gz"));
    gz[9] = static_cast<char>(0xFF);
    EXPECT_NE(375, detectBytes(dir, "b.gz", gz).format);

    const std::string text = padded("plain words", 600, ' ');
    EXPECT_EQ(376, detectBytes(dir, "x.tar", text).format);
    EXPECT_EQ(376, detectBytes(dir, "y.TaR", text).format);
    EXPECT_NE(376, detectBytes(dir, "x.tgz", text).format);

    std::string lzh = padded(std::string("\x20\x00-lh5-", 7), 64);
    EXPECT_EQ(374, detectBytes(dir, "a.lzh", lzh).format);
    lzh.replace(2, 5, "-lhd-");
    EXPECT_EQ(374, detectBytes(dir, "b.lzh", lzh).format);
    lzh.replace(2, 5, "-lz5-");
    EXPECT_NE(374, detectBytes(dir, "c.lzh", lzh).format);
}
