// Embedded objects of the XML-based filters against the dispatcher's budget
// of embedded documents, through the dispatcher's public entry as a host
// calls it: packages built here whose objects name their parts many times.
#include "ZipBuilder.h"
#include "vyr_comm.h"
#include "vyr_txif.h"
#include "xml_package.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace xmltest;
using qftest::countOf;
using qftest::TempDir;
using qftest::textInfo;

namespace {

// A workbook package, enough for detection to name it.
std::string workbook()
{
    return OoxPackage("xl/workbook.xml",
                      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")
        .part("xl/workbook.xml",
              "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
              "<sheets/></workbook>")
        .bytes();
}

const char kOleObjectType[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject";

// Bytes no detection recognises.
std::string unknownBytes()
{
    std::string b;
    for (int i = 0; i < 256; ++i)
        b += static_cast<char>((i * 37 + 11) & 0xFF);
    return b;
}

// A document whose body holds "Body" and then one OLE object per entry of
// objects, each naming the part of that index in parts.
std::string documentWithObjects(const std::vector<std::string>& parts,
                                const std::vector<int>& objects)
{
    std::string body = "<w:p><w:r><w:t>Body</w:t></w:r></w:p>";
    for (int k : objects)
        body += "<w:p><w:r><w:object><o:OLEObject Type=\"Embed\" r:id=\"rIdE" + std::to_string(k) +
                "\"/></w:object></w:r></w:p>";
    OoxPackage docx(
        "word/document.xml",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    std::vector<Rel> rels;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string name = "embeddings/object" + std::to_string(i) + ".bin";
        rels.push_back({"rIdE" + std::to_string(i), "oleObject", name});
        docx.part("word/" + name, parts[i]);
    }
    return docx.rels("word/document.xml", rels)
        .part(
            "word/document.xml",
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
            "xmlns:o=\"urn:schemas-microsoft-com:office:office\"><w:body>" +
                body + "</w:body></w:document>")
        .bytes();
}

// The parts of a document package member by member, for members an
// OoxPackage cannot make (deflated, or sharing their data): "Body" in the
// main part, then one OLE object per entry of objects naming
// word/embeddings/object<k>.bin, and with header a header part
// word/header1.xml. The test adds the objects' and the header's members.
// rels: the main part's relationships written out instead of those.
ziptest::ZipBuilder documentMembers(const std::vector<int>& objects, bool header,
                                    const std::string& rels = std::string())
{
    std::string body = "<w:p><w:r><w:t>Body</w:t></w:r></w:p>";
    std::vector<Rel> named;
    for (int k : objects) {
        const std::string id = "rIdE" + std::to_string(k);
        body += "<w:p><w:r><w:object><o:OLEObject Type=\"Embed\" r:id=\"" + id +
                "\"/></w:object></w:r></w:p>";
        named.push_back({id, "oleObject", "embeddings/object" + std::to_string(k) + ".bin"});
    }
    if (header) {
        body += "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/></w:sectPr>";
        named.push_back({"rIdH", "header", "header1.xml"});
    }
    ziptest::ZipBuilder zip;
    zip.add("[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/"
            "vnd.openxmlformats-package.relationships+xml\"/>"
            "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>")
        .add("_rels/.rels",
             OoxPackage::relationships({{"rId1", "officeDocument", "word/document.xml"}}))
        .add("word/_rels/document.xml.rels", rels.empty() ? OoxPackage::relationships(named) : rels)
        .add("word/document.xml",
             "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
             "main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
             "relationships\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"><w:body>" +
                 body + "</w:body></w:document>");
    return zip;
}

const std::string kHeaderXml =
    "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:p><w:r><w:t>Head</w:t></w:r></w:p></w:hdr>";

// Raw deflate of n zero bytes: a few hundred kilobytes that decode to more
// than any package's decode budget of this size allows.
std::string deflatedZeros(uint64_t n)
{
    z_stream z = {};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string zeros(1 << 20, '\0'), out;
    std::vector<char> chunk(1 << 16);
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const uint64_t step = std::min<uint64_t>(n, zeros.size());
        n -= step;
        flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(&zeros[0]);
        z.avail_in = static_cast<uInt>(step);
        do {
            z.next_out = reinterpret_cast<Bytef*>(chunk.data());
            z.avail_out = static_cast<uInt>(chunk.size());
            deflate(&z, flush);
            out.append(chunk.data(), chunk.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// Watches the runtime's private temporary folder of this process (where
// embedded objects are written out): how many files were made in it, and how
// many it held at most at once.
class TempFolderWatch
{
public:
    TempFolderWatch()
    {
        char probe[1024];
        if (!VYR_ASC_tmpnam(probe))
            return;
        VYR_ASC_remove(probe);
        std::string folder(probe);
        folder.resize(folder.rfind('/'));
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0 &&
            inotify_add_watch(fd_, folder.c_str(),
                              IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~TempFolderWatch()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    // Reads what happened since the watch began; false when events were lost.
    bool collect()
    {
        alignas(inotify_event) char buffer[1 << 16];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return !overflow_;
            for (ssize_t at = 0; at < n;) {
                const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW)
                    overflow_ = true;
                if (!e->len)
                    continue;
                if (e->mask & IN_CREATE)
                    ++created_;
                if (e->mask & (IN_CREATE | IN_MOVED_TO))
                    present_.insert(e->name);
                else
                    present_.erase(e->name);
                peak_ = std::max(peak_, present_.size());
            }
        }
    }
    size_t created() const { return created_; }
    size_t peak() const { return peak_; }

private:
    int fd_ = -1;
    bool overflow_ = false;
    size_t created_ = 0, peak_ = 0;
    std::set<std::string> present_;
};

std::vector<int> g_codes;
// The reports of text cut: "level tag: message".
std::vector<std::string> g_cuts;
int recordCode(LDVYR_OLEERR* e)
{
    g_codes.push_back(e->ErrCode);
    if (e->ErrCode == QF_TEXT_CUT)
        g_cuts.push_back(std::to_string(e->LevNum) + " " + e->DtctResult + ": " +
                         VYR_TextCutMessage(e));
    return 1;
}

// The real document filter beside the stand-in workbook filter, in a folder
// the dispatcher loads from; the stand-in tells which files it was handed.
class XmlEmbeddedBudget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string docx = std::string(QF_PLUGIN_DIR) + "/libvyr_txdocx2016.so";
        const std::string xlsx = std::string(QF_XML_TEST_FILTERS) + "/libvyr_txxlsx.so";
        ASSERT_EQ(0, symlink(docx.c_str(), filters_.file("libvyr_txdocx2016.so").c_str()));
        ASSERT_EQ(0, symlink(xlsx.c_str(), filters_.file("libvyr_txxlsx.so").c_str()));
        setenv("QUILLFRAME_FILTER_DIR", filters_.path().c_str(), 1);
        setenv("QF_FAKE_XLSX_TRACE", filters_.file("trace").c_str(), 1);
        g_codes.clear();
        g_cuts.clear();
    }
    void TearDown() override
    {
        unsetenv("QUILLFRAME_FILTER_DIR");
        unsetenv("QF_FAKE_XLSX_TRACE");
    }

    // The document through the dispatcher's public entry, with a log.
    int run(const std::string& docx, uint32_t option)
    {
        const std::string src = work_.write("objects.docx", docx);
        TEXTINFO_V5 ti = textInfo("UTF-8", option | QF_OPT_LOG);
        return VYR_GetText_V5(src.c_str(), work_.file("out.txt").c_str(), &ti, recordCode);
    }
    std::vector<std::string> handed() const
    {
        return qftest::fileExists(filters_.file("trace"))
                   ? lines(qftest::readFile(filters_.file("trace")))
                   : std::vector<std::string>();
    }
    std::string output() const { return qftest::readFile(work_.file("out.txt")); }
    std::string log() const { return qftest::readFile(work_.file("out.txt.dcx.log")); }

    TempDir filters_, work_;
};

TEST_F(XmlEmbeddedBudget, ObjectsNamingOnePartWriteItOnceAndEachIsHandedOn)
{
    // Objects naming two parts in turn, or one part again after another.
    const std::vector<std::vector<int>> orders = {
        {0, 0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 0, 1, 0, 1}};
    // Appended to the output, or each into a file of its own.
    for (const std::vector<int>& objects : orders) {
        for (uint32_t mode : {0x5000u, 0x1000u}) {
            SCOPED_TRACE(::testing::PrintToString(objects) + " " + std::to_string(mode));
            std::remove(filters_.file("trace").c_str());
            ASSERT_EQ(0, run(documentWithObjects({workbook(), workbook()}, objects), mode));
            const std::vector<std::string> files = handed();
            const std::set<int> parts(objects.begin(), objects.end());
            EXPECT_EQ(objects.size(), files.size());
            EXPECT_LE(std::set<std::string>(files.begin(), files.end()).size(), parts.size());
            for (int k : parts) {
                EXPECT_EQ(1u, countOf(log(), "Embedded part word/embeddings/object" +
                                                 std::to_string(k) + ".bin written out"))
                    << log();
            }
            if (mode & QF_OPT_CONTINUE) {
                EXPECT_EQ(objects.size(), countOf(plain(output()), "[xlsx ")) << output();
            }
        }
    }
}

TEST_F(XmlEmbeddedBudget, EveryObjectCountsAndTheOnePastTheBudgetIsNotWritten)
{
    // Objects detection does not recognise count as handed on: with 999 of
    // them the workbook is the 1,000th embedded document of the call and is
    // converted; with 1,000 it is refused before it is written out.
    struct Case {
        int unknown;
        size_t handedOn;
        int lastCode;
    } cases[] = {{999, 1, 4001}, {1000, 0, 4003}};
    for (const Case& c : cases)
        for (uint32_t mode : {0xD000u, 0x5000u}) {
            SCOPED_TRACE(std::to_string(c.unknown) + " " + std::to_string(mode));
            std::remove(filters_.file("trace").c_str());
            g_codes.clear();
            std::vector<int> objects(static_cast<size_t>(c.unknown), 0);
            objects.push_back(1);
            // The call answers the last failure only to a caller that asked
            // to go on after failures; the callback hears of each one.
            EXPECT_EQ(mode & QF_OPT_GO_ON ? c.lastCode : 0,
                      run(documentWithObjects({unknownBytes(), workbook()}, objects), mode));
            EXPECT_EQ(0u, plain(output()).find("Body\n"));
            EXPECT_EQ(c.handedOn, handed().size());
            ASSERT_FALSE(g_codes.empty());
            EXPECT_EQ(c.lastCode, g_codes.back());
            EXPECT_EQ(static_cast<size_t>(c.unknown + (c.handedOn ? 0 : 1)), g_codes.size());
            EXPECT_EQ(c.handedOn,
                      countOf(log(), "Embedded part word/embeddings/object1.bin written out"));
            EXPECT_EQ(1 - c.handedOn, countOf(log(), "budget of 1000 embedded documents"));
        }
}

// Each distinct part is written out to a temporary file, but only a part
// handed on keeps its file for the objects naming it again; an object past
// the budget of 1,000 embedded documents is refused before anything is made
// for it.
TEST_F(XmlEmbeddedBudget, TemporaryFilesAreBoundedByTheObjectsHandedOn)
{
    struct Case {
        const char* what;
        std::string part;
        int parts;
        size_t handedOn, mostCreated, mostAtOnce;
    } cases[] = {
        // Not recognised: no file is kept, and past the budget none is made.
        {"unknown", unknownBytes(), 1010, 0, 2, 2},
        // Handed on: the first 1,000 keep theirs; the rest are refused.
        {"workbooks", workbook(), 1010, 1000, 1002, 1002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> objects;
        for (int k = 0; k < c.parts; ++k)
            objects.push_back(k);
        const std::string docx =
            documentWithObjects(std::vector<std::string>(c.parts, c.part), objects);
        std::remove(filters_.file("trace").c_str());
        TempFolderWatch watch;
        ASSERT_TRUE(watch.watching());
        EXPECT_EQ(0, run(docx, 0x1000));
        ASSERT_TRUE(watch.collect());
        EXPECT_EQ(c.handedOn, handed().size());
        EXPECT_LE(watch.created(), c.mostCreated);
        EXPECT_LE(watch.peak(), c.mostAtOnce);
    }
}

// A package decodes within a budget of its own (at least 256 MiB): an
// embedded object whose part decodes past it, or whose member shares its
// data with another, is left out alone. Its status is reported, the other
// objects are handed on and the document's text stands.
TEST_F(XmlEmbeddedBudget, AnObjectPartCutByThePackageBudgetFailsOnlyThatObject)
{
    const uint32_t kDecodesTo = 300u << 20;
    ziptest::ZipBuilder bomb = documentMembers({0, 1}, false);
    bomb.addDeflated("word/embeddings/object0.bin", deflatedZeros(kDecodesTo), kDecodesTo)
        .add("word/embeddings/object1.bin", workbook());
    ziptest::ZipBuilder shared = documentMembers({0, 1}, false);
    shared.addShared({"word/embeddings/object0.bin", "word/embeddings/other.bin"}, "shared")
        .add("word/embeddings/object1.bin", workbook());
    const struct {
        const char* what;
        std::string package;
    } cases[] = {{"decodes past the budget", bomb.bytes()}, {"shares its data", shared.bytes()}};
    for (const auto& c : cases) {
        for (uint32_t mode : {0x1000u, 0x5000u, 0x9000u, 0xD000u}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(mode));
            std::remove(filters_.file("trace").c_str());
            g_codes.clear();
            EXPECT_EQ(mode & QF_OPT_GO_ON ? 4003 : 0, run(c.package, mode));
            EXPECT_EQ(std::vector<int>{4003}, g_codes);
            EXPECT_EQ(1u, handed().size());
            EXPECT_EQ(0u, plain(output()).find("Body\n")) << output();
            EXPECT_EQ(1u, countOf(log(), "Embedded part word/embeddings/object0.bin decodes to "
                                         "too much"))
                << log();
        }
    }
}

// A cut in one of the document's own parts (here a header whose member
// shares its data with another) loses what that part held: the text written
// before it stands, and only a document that wrote nothing answers 3007.
TEST_F(XmlEmbeddedBudget, AnOwnPartCutKeepsWhatWasWritten)
{
    ziptest::ZipBuilder zip = documentMembers({}, true);
    zip.addShared({"word/header1.xml", "word/header2.xml"}, kHeaderXml);
    EXPECT_EQ(0, run(zip.bytes(), 0));
    EXPECT_EQ("Body\n", plain(output()));
    EXPECT_EQ(1u, countOf(log(), "Part word/header1.xml of the package decodes to too much"))
        << log();
    // The caller hears of the cut once, through the error callback: the
    // call's answer cannot tell.
    EXPECT_EQ(std::vector<int>{QF_TEXT_CUT}, g_codes);
    EXPECT_EQ(std::vector<std::string>{"0 docx: Part word/header1.xml of the package decodes to "
                                       "too much."},
              g_cuts);

    // The same header whole: it is written after the body, and no report.
    g_codes.clear();
    ziptest::ZipBuilder whole = documentMembers({}, true);
    whole.add("word/header1.xml", kHeaderXml);
    EXPECT_EQ(0, run(whole.bytes(), 0));
    EXPECT_NE(std::string::npos, plain(output()).find("Head")) << output();
    EXPECT_EQ(std::vector<int>(), g_codes);

    // A document embedded in another is reported at its own level.
    for (uint32_t mode : {0x1000u, 0x5000u}) {
        SCOPED_TRACE(mode);
        g_codes.clear();
        g_cuts.clear();
        EXPECT_EQ(0, run(documentWithObjects({zip.bytes()}, {0}), mode));
        EXPECT_EQ(0u, plain(output()).find("Body\n")) << output();
        EXPECT_EQ(std::vector<int>{QF_TEXT_CUT}, g_codes);
        EXPECT_EQ(std::vector<std::string>{"1 docx: Part word/header1.xml of the package decodes "
                                           "to too much."},
                  g_cuts);
    }
}

// Objects whose parts cannot be had (a target naming no part above the
// package's root, one holding a line end, an external one) fail alone, with or without 0x8000
// and 0x4000: the object after them is handed on and the text stays.
TEST_F(XmlEmbeddedBudget, ObjectsWhosePartsCannotBeHadFailAlone)
{
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdE0\" Type=\"" +
        std::string(kOleObjectType) +
        "\" Target=\"../../x\"/>"
        "<Relationship Id=\"rIdE1\" Type=\"" +
        kOleObjectType +
        "\" Target=\"embeddings/object&#10;3.bin\"/>"
        "<Relationship Id=\"rIdE2\" Type=\"" +
        kOleObjectType +
        "\" Target=\"file:///etc/hostname\" TargetMode=\"External\"/>"
        "<Relationship Id=\"rIdE3\" Type=\"" +
        kOleObjectType + "\" Target=\"embeddings/object3.bin\"/></Relationships>";
    ziptest::ZipBuilder zip = documentMembers({0, 1, 2, 3}, false, rels);
    zip.add("word/embeddings/object3.bin", workbook());
    for (uint32_t mode : {0x1000u, 0x5000u, 0x9000u, 0xD000u}) {
        SCOPED_TRACE(mode);
        std::remove(filters_.file("trace").c_str());
        g_codes.clear();
        const int status = run(zip.bytes(), mode);
        EXPECT_EQ(0u, plain(output()).find("Body\n")) << output();
        EXPECT_EQ(1u, handed().size());
        if (mode & QF_OPT_GO_ON) {
            // A part that cannot be copied out is no failure then.
            EXPECT_EQ(0, status);
            EXPECT_EQ(std::vector<int>(), g_codes);
        } else {
            EXPECT_EQ(0, status);
            EXPECT_EQ(std::vector<int>(3, 4003), g_codes);
            EXPECT_EQ(3u, countOf(log(), "the document goes on without it")) << log();
        }
    }
}

// A document embedded in another that leaves one of its own objects out
// keeps its text (the callback hears of that object): the text goes on
// into the output of the document around it.
TEST_F(XmlEmbeddedBudget, AnEmbeddedDocumentThatLeftAnObjectOutKeepsItsText)
{
    const std::string inner =
        OoxPackage(
            "word/document.xml",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml")
            .rels("word/document.xml", {{"rIdE0", "oleObject", "embeddings/missing.bin"}})
            .part("word/document.xml",
                  "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                  "main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"><w:body>"
                  "<w:p><w:r><w:t>Inner</w:t></w:r></w:p><w:p><w:r><w:object><o:OLEObject "
                  "Type=\"Embed\" r:id=\"rIdE0\"/></w:object></w:r></w:p></w:body></w:document>")
            .bytes();
    EXPECT_EQ(0, run(documentWithObjects({inner}, {0}), 0x5000));
    const std::string text = plain(output());
    EXPECT_EQ(0u, text.find("Body\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Inner")) << text;
    ASSERT_FALSE(g_codes.empty());
    EXPECT_EQ(4003, g_codes.back());
}

} // namespace
