// The property entries of the XML-based filters: slots, conversion into the
// caller's set, cuts on character boundaries, missing parts.
#include "PackageBuilder.h"
#include "vyr_txif.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

using namespace xmltest;
using qftest::textInfo;

namespace {

// The folders come from macros the build defines, and have no trailing slash: each use adds "/"
// and the file name.
const std::string kOdf = QF_ODF_FIXTURES;
const std::string kDocx = QF_DOCX_FIXTURES;
const std::string kXlsx = QF_XLSX_FIXTURES;
const std::string kPptx = QF_PPTX_FIXTURES;

// Reads a slot as the bytes from offset up to the first zero byte. The offset is not checked
// against the record's size, and a slot without a terminator would run on into the next one. The
// stop at a zero byte also makes this unfit for UTF-16 text, where the high byte of a Latin letter
// is zero.
std::string slot(const VYR_PROPERTY& prop, size_t offset)
{
    return std::string(reinterpret_cast<const char*>(&prop) + offset);
}

// Looks at every byte of the record, slots no test names and any padding included. After a 0x55
// fill it therefore holds only if the entry itself cleared the whole record.
bool allZero(const VYR_PROPERTY& prop)
{
    const char* p = reinterpret_cast<const char*>(&prop);
    for (size_t i = 0; i < sizeof prop; ++i)
        if (p[i])
            return false;
    return true;
}

// Pins the record's layout by byte offset rather than by field name, so a field that is moved or
// resized shows up here even though the code still compiles. The first eight text slots lie 1028
// bytes apart: 7196 is 7 * 1028, and 8224 is where the next group starts.
TEST(XmlProperties, CoreAndAppValuesLandAtTheirSlots)
{
    VYR_PROPERTY prop;
    // A non-zero fill makes an untouched slot read as "UUU..." instead of as empty, which is what
    // gives the two checks for "" at the end their meaning.
    std::memset(&prop, 0x55, sizeof prop);
    TEXTINFO_V5 ti = textInfo();
    // ASSERT, not EXPECT: after a failed call the slots compared below would say nothing.
    ASSERT_EQ(0,
              plugin("docx2016").getProperty((kDocx + "/order.docx").c_str(), &ti, &prop, nullptr));
    const struct {
        size_t offset;
        const char* value;
    } rows[] = {{0, "Props Title"}, {1028, "Carol"}, {2056, "k1 k2"}, {3084, "Subj"},
                {4112, "Desc"},     {5140, "Mgr"},   {6168, "Acme"},  {7196, "Cat"},
                {13648, "12"},      {25428, "Draft"}};
    for (const auto& r : rows)
        EXPECT_EQ(r.value, slot(prop, r.offset)) << r.offset;
    EXPECT_EQ("", slot(prop, 13392)); // no slide count in this package
    EXPECT_EQ("", slot(prop, 8224));  // slots the reader does not fill stay zero
}

TEST(XmlProperties, LibreOfficeWorkbooks)
{
    // LibreOffice names the core-properties part of a workbook with a
    // relationship type of its own; the filter and the dispatcher both
    // find it.
    TEXTINFO_V5 ti = textInfo();
    VYR_PROPERTY prop;
    ASSERT_EQ(0, plugin("xlsx").getProperty((kXlsx + "/props.xlsx").c_str(), &ti, &prop, nullptr));
    const struct {
        size_t offset;
        const char* value;
    } rows[] = {{0, "Ledger Title"},
                {1028, "Dora Clerk"},
                {2056, "ledger"},
                {3084, "Ledger Subject"},
                {4112, "Ledger comment"}};
    for (const auto& r : rows)
        EXPECT_EQ(r.value, slot(prop, r.offset)) << r.offset;

    // Wipes the values of the plug-in call above, which are the same ones expected next; without
    // this the dispatcher could write nothing and still pass.
    std::memset(&prop, 0x55, sizeof prop);
    // The dispatcher is given only the path, with no library name, so it has to find the filter
    // for the workbook itself.
    ASSERT_EQ(0, VYR_GetProperty_V5((kXlsx + "/props.xlsx").c_str(), &ti, &prop));
    EXPECT_EQ("Ledger Title", slot(prop, 0));
    EXPECT_EQ("Dora Clerk", slot(prop, 1028));

    // Empty values leave their slots zero; LibreOffice writes a revision
    // and an editing time of 0, which are values.
    std::memset(&prop, 0x55, sizeof prop);
    ASSERT_EQ(0, plugin("xlsx").getProperty((kXlsx + "/book.xlsx").c_str(), &ti, &prop, nullptr));
    EXPECT_EQ("0", slot(prop, 8480));
    EXPECT_EQ("0", slot(prop, 10536));
    EXPECT_EQ("0 minutes", slot(prop, 11048));
    // The three slots that do hold values are cleared by hand after they have been checked, so
    // that the test of the whole record can cover all the rest. Clearing them earlier would lose
    // the values compared above.
    std::memset(prop.revision, 0, sizeof prop.revision);
    std::memset(prop.revisioncount, 0, sizeof prop.revisioncount);
    std::memset(prop.edittime, 0, sizeof prop.edittime);
    EXPECT_TRUE(allZero(prop));
}

TEST(XmlProperties, ReadersExportedByName)
{
    // GetOoxProperty is GetProperty of the OOXML filters; GetOoxProperty1
    // takes a password.
    const Plugin& docx = plugin("docx2016");
    // plugin() does not resolve these names, so they are looked up on its handle. The casts must
    // match the exported signatures exactly, as dlsym gives only an address: this reader takes
    // three arguments, without the last one of getProperty.
    auto oox = reinterpret_cast<int (*)(const char*, TEXTINFO_V5*, VYR_PROPERTY*)>(
        dlsym(docx.handle, "GetOoxProperty"));
    auto oox1 =
        reinterpret_cast<int (*)(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*,
                                 const unsigned char*)>(dlsym(docx.handle, "GetOoxProperty1"));
    auto odf = reinterpret_cast<int (*)(const char*, TEXTINFO_V5*, VYR_PROPERTY*)>(
        dlsym(plugin("odt").handle, "GetOdfProperty"));
    // A name that is not exported comes back as null, and calling it would end the whole test
    // program instead of failing this test.
    ASSERT_TRUE(oox && oox1 && odf);
    TEXTINFO_V5 ti = textInfo();
    VYR_PROPERTY byEntry, byReader;
    const std::string order = kDocx + "/order.docx";
    ASSERT_EQ(0, docx.getProperty(order.c_str(), &ti, &byEntry, nullptr));
    std::memset(&byReader, 0x55, sizeof byReader);
    ASSERT_EQ(0, oox(order.c_str(), &ti, &byReader));
    // The comparison takes in the full record, not just the filled slots. It needs both calls to
    // write the same value to every byte, zeros included.
    EXPECT_EQ(0, std::memcmp(&byEntry, &byReader, sizeof byEntry));

    // Climbs four folders from the docx fixtures to reach those of ooxcommon, so the path depends
    // on where both folders lie in the source tree.
    const std::string agile = kDocx + "/../../../../ooxcommon/tests/fixtures/crypt/agile.docx";
    std::memset(&byReader, 0x55, sizeof byReader);
    // This reader has no password parameter, and the file opens with "pw" below. The failure must
    // also leave the record cleared, not filled with 0x55 as it was passed in.
    EXPECT_EQ(3001, oox(agile.c_str(), &ti, &byReader));
    EXPECT_TRUE(allZero(byReader));
    ASSERT_EQ(0, oox1(agile.c_str(), &ti, &byReader, nullptr,
                      reinterpret_cast<const unsigned char*>("pw")));
    EXPECT_EQ("Package test document", slot(byReader, 0));

    // The record still holds the title from the call above, so the new title can only come from
    // this call.
    ASSERT_EQ(0, odf((kOdf + "/basic.odt").c_str(), &ti, &byReader));
    EXPECT_EQ("Quarterly Notes", slot(byReader, 0));
}

TEST(XmlProperties, OdfMetaValues)
{
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = textInfo();
    ASSERT_EQ(0, plugin("odt").getProperty((kOdf + "/basic.odt").c_str(), &ti, &prop, nullptr));
    EXPECT_EQ("Quarterly Notes", slot(prop, 0));
    EXPECT_EQ("Ann Writer", slot(prop, 1028));
    EXPECT_EQ("alpha", slot(prop, 2056));
    EXPECT_EQ("Fixtures", slot(prop, 3084));
    EXPECT_EQ("A small text document", slot(prop, 4112));
}

// The property record that the property entry of the filter lib fills
// from the package given as bytes; *status is the entry's answer.
VYR_PROPERTY propertiesOf(const std::string& lib, const std::string& name, const std::string& bytes,
                          int* status)
{
    // Declared at function level so that the folder object outlives the call that reads the
    // package from it.
    qftest::TempDir dir;
    const std::string path = dir.write(name, bytes);
    VYR_PROPERTY prop;
    // Callers may expect "" in a slot, which proves something only if the record did not start out
    // as zeros.
    std::memset(&prop, 0x55, sizeof prop);
    TEXTINFO_V5 ti = textInfo();
    *status = plugin(lib).getProperty(path.c_str(), &ti, &prop, nullptr);
    // Returned whatever the status is, so a caller checks *status before it looks at any slot.
    return prop;
}

// Only offset selects the bytes; slot is a label for the failure message, so a wrong label does
// not make a check fail.
struct SlotValue {
    const char* slot;
    size_t offset;
    const char* value;
};

// Uses EXPECT so that one wrong slot does not hide the others; each mismatch is reported with its
// label.
void expectSlots(const VYR_PROPERTY& prop, std::initializer_list<SlotValue> rows)
{
    for (const SlotValue& r : rows)
        EXPECT_EQ(r.value, slot(prop, r.offset)) << r.slot;
}

// The properties go in as raw XML, so the caller escapes them and uses only the prefixes declared
// here: office, meta and dc. The package has no content.xml, which the property entry must accept.
// The mimetype entry comes first, where ODF wants it.
std::string odtWithMeta(const std::string& properties)
{
    return packagetest::PackageBuilder()
        .add("mimetype", "application/vnd.oasis.opendocument.text")
        .add("meta.xml", "<office:document-meta "
                         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                         "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
                         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta>" +
                             properties + "</office:meta></office:document-meta>")
        .bytes();
}

TEST(XmlProperties, OdfMetaGivesWhatTheBinaryFilesGive)
{
    // As LibreOffice writes a document's meta data; its Word 97 file of the
    // same document shows these values in the same slots.
    int status;
    VYR_PROPERTY prop = propertiesOf(
        "odt", "meta.odt",
        odtWithMeta("<dc:title>T</dc:title><meta:keyword>alpha</meta:keyword>"
                    "<meta:keyword>beta</meta:keyword><meta:keyword>gamma</meta:keyword>"
                    "<meta:initial-creator>Ann Author</meta:initial-creator>"
                    "<dc:creator>Last Editor</dc:creator>"
                    "<meta:creation-date>2024-01-02T03:04:05.123456789</meta:creation-date>"
                    "<dc:date>2024-02-03T04:05:06</dc:date>"
                    "<meta:print-date>2024-02-01T23:30:00-02:00</meta:print-date>"
                    "<meta:editing-cycles>7</meta:editing-cycles>"
                    "<meta:editing-duration>PT1H2M59S</meta:editing-duration>"),
        &status);
    ASSERT_EQ(0, status);
    // Keywords are joined with ", " in document order. The fraction of a second is dropped, and a
    // time with an offset is turned into UTC: 23:30 at -02:00 becomes 01:30 on the next day. The
    // duration is cut to whole minutes, 60 + 2 with the 59 seconds lost. The one editing-cycles
    // value fills both revision and revisioncount.
    expectSlots(prop, {{"title", 0, "T"},
                       {"author", 1028, "Ann Author"},
                       {"keyword", 2056, "alpha, beta, gamma"},
                       {"createdate", 8224, "2024-01-02 03:04:05"},
                       {"revision", 8480, "7"},
                       {"lastrevisor", 9508, "Last Editor"},
                       {"revisioncount", 10536, "7"},
                       {"lastprintdate", 10792, "2024-02-02 01:30:00"},
                       {"edittime", 11048, "62 minutes"},
                       {"lastsavetime", 15700, "2024-02-03 04:05:06"}});

    // Without an initial creator the creator is the author as well.
    prop =
        propertiesOf("odt", "creator.odt", odtWithMeta("<dc:creator>Solo</dc:creator>"), &status);
    ASSERT_EQ(0, status);
    expectSlots(prop, {{"author", 1028, "Solo"}, {"lastrevisor", 9508, "Solo"}});
}

TEST(XmlProperties, OdfEditingDurationTakesEachUnitOnceInOrder)
{
    // Units given again or out of order make no duration; summed, a unit
    // given many times would overrun any count.
    std::string many = "P";
    // One term is 2^40 - 1 days, about 9.5e16 seconds, which still fits a signed 64-bit count. 128
    // of them come to about 1.2e19, beyond its limit of about 9.2e18, so a reader that summed
    // repeated units would overflow.
    for (int i = 0; i < 128; ++i)
        many += "1099511627775D";
    // The first row is the valid one: 1440 minutes for the day and 60 for the hour. The others
    // repeat the day, repeat the minute, and put the minute after the second.
    const struct {
        std::string duration;
        const char* edittime;
    } rows[] = {
        {"P1DT1H", "1500 minutes"},
        {many, ""},
        {"PT1M1M", ""},
        {"PT1S1M", ""},
    };
    for (const auto& r : rows) {
        int status;
        VYR_PROPERTY prop = propertiesOf(
            "odt", "duration.odt",
            odtWithMeta("<meta:editing-duration>" + r.duration + "</meta:editing-duration>"),
            &status);
        // A malformed duration costs only its own slot; the call as a whole still succeeds.
        ASSERT_EQ(0, status) << r.duration;
        EXPECT_EQ(r.edittime, slot(prop, 11048)) << r.duration;
    }
}

TEST(XmlProperties, OoxmlDatesRevisionAndEditingTime)
{
    // The content types of this package name only the main document, so these relationship types
    // are what tells the core and the extended properties apart from other parts.
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"word/document.xml\"/>"
        "<Relationship Id=\"r2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
        "relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
        "<Relationship Id=\"r3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/extended-properties\" Target=\"docProps/app.xml\"/></Relationships>";
    // The printing time carries an offset and lies just after midnight, so that the conversion to
    // UTC has to go back over both a day and a month.
    const std::string core =
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
        "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-01-02T03:04:05Z</dcterms:created>"
        "<dc:creator>Ann Author</dc:creator><cp:lastModifiedBy>Last Editor</cp:lastModifiedBy>"
        "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2024-02-03T04:05:06Z</dcterms:modified>"
        "<cp:lastPrinted>2024-02-01T00:30:00+01:00</cp:lastPrinted>"
        "<cp:revision>7</cp:revision></cp:coreProperties>";
    const std::string app = "<Properties xmlns=\"http://schemas.openxmlformats.org/"
                            "officeDocument/2006/extended-properties\">"
                            "<TotalTime>42</TotalTime></Properties>";
    const std::string docx =
        packagetest::PackageBuilder()
            .add("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                 "</Types>")
            .add("_rels/.rels", rels)
            .add("word/document.xml",
                 "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/"
                 "2006/main\"><w:body/></w:document>")
            .add("docProps/core.xml", core)
            .add("docProps/app.xml", app)
            .bytes();
    int status;
    VYR_PROPERTY prop = propertiesOf("docx2016", "dates.docx", docx, &status);
    ASSERT_EQ(0, status);
    // 00:30 on 1 February at +01:00 is 23:30 on 31 January in UTC. The edit time comes from
    // TotalTime in app.xml, already in minutes, and the other values from core.xml. As with ODF,
    // one revision value fills two slots.
    expectSlots(prop, {{"author", 1028, "Ann Author"},
                       {"createdate", 8224, "2024-01-02 03:04:05"},
                       {"revision", 8480, "7"},
                       {"lastrevisor", 9508, "Last Editor"},
                       {"revisioncount", 10536, "7"},
                       {"lastprintdate", 10792, "2024-01-31 23:30:00"},
                       {"edittime", 11048, "42 minutes"},
                       {"lastsavetime", 15700, "2024-02-03 04:05:06"}});
}

TEST(XmlProperties, APackageGivesThePropertiesItHas)
{
    // Without the extended properties the core ones are still there; a
    // text without meta.xml has none, and says so with an empty record.
    VYR_PROPERTY prop;
    std::memset(&prop, 0x55, sizeof prop);
    TEXTINFO_V5 ti = textInfo();
    EXPECT_EQ(0,
              plugin("docx2016").getProperty((kDocx + "/noapp.docx").c_str(), &ti, &prop, nullptr));
    // The empty slots are those whose values live in the extended properties: manager, company and
    // the paragraph count. Status stays, as it is a core property.
    expectSlots(prop, {{"title", 0, "Props Title"},
                       {"author", 1028, "Carol"},
                       {"keyword", 2056, "k1 k2"},
                       {"subject", 3084, "Subj"},
                       {"comment", 4112, "Desc"},
                       {"manager", 5140, ""},
                       {"company", 6168, ""},
                       {"category", 7196, "Cat"},
                       {"paragraphs", 13648, ""},
                       {"status", 25428, "Draft"}});
    std::memset(&prop, 0x55, sizeof prop);
    EXPECT_EQ(0, plugin("odt").getProperty((kOdf + "/nometa.odt").c_str(), &ti, &prop, nullptr));
    EXPECT_TRUE(allZero(prop));
    // An empty path is answered with an error status; the record is not looked at after this call.
    EXPECT_EQ(21, plugin("odt").getProperty("", &ti, &prop, nullptr));
}

TEST(XmlProperties, ProducersThatWriteFewProperties)
{
    // odfpy's meta.xml names only its generator; pandoc relates the
    // extended properties of a presentation under the package's namespace
    // (found by the part's content type), and without that relationship
    // the core properties remain.
    TEXTINFO_V5 ti = textInfo();
    VYR_PROPERTY prop;
    // Each name serves twice, as the plug-in to load and as the extension of its fixture.
    for (const char* lib : {"odt", "ods"}) {
        const std::string file = kOdf + "/odfpy_meta." + lib;
        std::memset(&prop, 0x55, sizeof prop);
        EXPECT_EQ(0, plugin(lib).getProperty(file.c_str(), &ti, &prop, nullptr)) << lib;
        EXPECT_TRUE(allZero(prop)) << lib;
    }
    std::memset(&prop, 0x55, sizeof prop);
    ASSERT_EQ(
        0, plugin("pptx2013").getProperty((kPptx + "/pandoc.pptx").c_str(), &ti, &prop, nullptr));
    expectSlots(prop, {{"slides", 13392, "4"},
                       {"paragraphs", 13648, "15"},
                       {"notes", 14160, "2"},
                       {"edittime", 11048, "2 minutes"}});
    // Checks the form only, not the date itself: ten characters of date, a space and eight of time
    // make 19.
    EXPECT_EQ(19u, slot(prop, 8224).size()); // createdate, "YYYY-MM-DD HH:MM:SS"
    // Needed above all for the creation date: the one left by the previous call also has 19
    // characters and would pass the length check below.
    std::memset(&prop, 0x55, sizeof prop);
    ASSERT_EQ(0, plugin("pptx2013")
                     .getProperty((kPptx + "/pandoc_noapp.pptx").c_str(), &ti, &prop, nullptr));
    expectSlots(prop, {{"slides", 13392, ""}, {"edittime", 11048, ""}});
    EXPECT_EQ(19u, slot(prop, 8224).size());
}

TEST(XmlProperties, LongTitleIsCutOnACharacterBoundary)
{
    // 2,000 characters of two UTF-8 bytes: the slot keeps 513 of them and
    // its terminator; in UTF-16 it keeps 513 units and a two-byte one.
    for (const auto& src : {std::make_pair("docx2016", kDocx + "/longtitle.docx"),
                            std::make_pair("odt", kOdf + "/long_title.odt")}) {
        VYR_PROPERTY prop;
        TEXTINFO_V5 ti = textInfo();
        ASSERT_EQ(0, plugin(src.first).getProperty(src.second.c_str(), &ti, &prop, nullptr));
        std::string title = slot(prop, 0);
        // 513 characters of two bytes are 1026 bytes. With the next slot at 1028, two bytes
        // remain, enough for a terminator in either encoding.
        EXPECT_EQ(1026u, title.size()) << src.first;
        // The last two bytes must be one whole character; a cut in its middle would leave a lone
        // lead byte at the end.
        EXPECT_EQ("\xC3\xA9", title.substr(1024)) << src.first;

        TEXTINFO_V5 wide = textInfo("UTF-16");
        // Fixes the byte order, so that the character U+00E9 is stored as 00 E9 and the byte
        // positions below hold.
        wide.bBigEndian = 1;
        ASSERT_EQ(0, plugin(src.first).getProperty(src.second.c_str(), &wide, &prop, nullptr));
        // Read directly, because slot() would stop at the very first byte, the zero high half of
        // the first unit.
        const unsigned char* t = reinterpret_cast<const unsigned char*>(prop.title);
        EXPECT_EQ(0x00, t[0]);
        EXPECT_EQ(0xE9, t[1]);
        // Byte 1025 is the low half of unit 513, the last one kept; the two zero bytes after it
        // are the UTF-16 terminator, which ends the slot at 1028.
        EXPECT_EQ(0xE9, t[1025]);
        EXPECT_EQ(0, t[1026]);
        EXPECT_EQ(0, t[1027]);
    }
}

} // namespace
