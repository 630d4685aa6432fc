// Parts that a drawing names more than once (a page listed again and
// again, a master listed under two IDs, a part listed as a master and as a
// page): each part is read once; a page part is written at its first
// entry, while every entry keeps its number. The comments of the entries
// that name one part come with that part's page, each comment once.
#include "vsdx_internal.h"
#include "xml_package.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bytes_in_use.h"

using namespace xmltest;

namespace {

const std::string kV = "http://schemas.microsoft.com/office/visio/2012/main";
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kVRel = "http://schemas.microsoft.com/visio/2010/relationships/";

std::string contents(const char* root, const std::string& shapes)
{
    return std::string("<") + root + " xmlns=\"" + kV + "\"><Shapes>" + shapes + "</Shapes></" +
           root + ">";
}

// entries: Page or Master elements, each naming its part by r:id.
std::string list(const char* root, const std::string& entries)
{
    return std::string("<") + root + " xmlns=\"" + kV + "\" xmlns:r=\"" + kR + "\">" + entries +
           "</" + root + ">";
}

std::string entry(const char* kind, int id, const std::string& rid, const std::string& name = "")
{
    return std::string("<") + kind + " ID=\"" + std::to_string(id) + "\"" +
           (name.empty() ? "" : " Name=\"" + name + "\"") + "><Rel r:id=\"" + rid + "\"/></" +
           kind + ">";
}

// A CommentEntry of author 1 (initials A, name Ann) on the page with that
// ID.
std::string comment(int commentId, int pageId, const std::string& text)
{
    return "<CommentEntry AuthorID=\"1\" PageID=\"" + std::to_string(pageId) + "\" CommentID=\"" +
           std::to_string(commentId) + "\">" + text + "</CommentEntry>";
}

// A page as the filter writes it: name, the empty line of a drawing
// without header, the shape text, the comments (each with its author's
// initials and name), the line of the footer.
std::string page(const std::string& name, const std::string& text,
                 const std::vector<std::string>& comments = {})
{
    std::string r = name + "\n\n" + text;
    for (const std::string& c : comments)
        r += c + "\n\nA\nAnn";
    return r + "\n";
}

// Pages P1, P2 and P4 name page0 (text One), P3 names page1, whose first
// shape takes its text from master 3; masters 2 and 3 name one part, which
// a page entry may name too (relationship pm). comments: CommentEntry
// elements, or none for a drawing without comments part.
std::string drawing(const qftest::TempDir& dir, const std::string& pages,
                    const std::string& comments = "")
{
    std::vector<Rel> documentRels = {{"rM", kVRel + "masters", "masters/masters.xml"},
                                     {"rP", kVRel + "pages", "pages/pages.xml"}};
    if (!comments.empty())
        documentRels.push_back({"rC", kVRel + "comments", "comments.xml"});
    return OoxPackage("visio/document.xml", "application/vnd.ms-visio.drawing.main+xml",
                      kVRel + "document")
        .part("visio/document.xml", "<VisioDocument xmlns=\"" + kV + "\"/>")
        .rels("visio/document.xml", documentRels)
        .part("visio/masters/masters.xml",
              list("Masters", entry("Master", 2, "m0") + entry("Master", 3, "m0")))
        .rels("visio/masters/masters.xml", {{"m0", kVRel + "master", "master0.xml"}})
        .part("visio/masters/master0.xml",
              contents("MasterContents",
                       "<Shape ID=\"5\" Type=\"Shape\"><Text>MasterText</Text></Shape>"))
        .part("visio/pages/pages.xml", list("Pages", pages))
        .rels("visio/pages/pages.xml", {{"p0", kVRel + "page", "page0.xml"},
                                        {"p1", kVRel + "page", "page1.xml"},
                                        {"pm", kVRel + "page", "../masters/master0.xml"}})
        .part("visio/pages/page0.xml",
              contents("PageContents", "<Shape ID=\"1\" Type=\"Shape\"><Text>One</Text></Shape>"))
        .part("visio/pages/page1.xml",
              contents("PageContents", "<Shape ID=\"1\" Type=\"Shape\" Master=\"3\"/>"
                                       "<Shape ID=\"2\" Type=\"Shape\"><Text>Two</Text></Shape>"))
        .part("visio/comments.xml",
              "<Comments xmlns=\"" + kV +
                  "\"><AuthorList><AuthorEntry ID=\"1\" Name=\"Ann\" Initials=\"A\"/></AuthorList>"
                  "<CommentList>" +
                  comments + "</CommentList></Comments>")
        .write(dir, "pages.vsdx");
}

const std::string kPages = entry("Page", 1, "p0", "P1") + entry("Page", 2, "p0", "P2") +
                           entry("Page", 3, "p1", "P3") + entry("Page", 4, "p0", "P4");

TEST(VsdxRepeat, EachPageIsWrittenOnce)
{
    qftest::TempDir dir;
    EXPECT_EQ("P1\n\nOne\nP3\n\nMasterTextTwo\n", convert("vsd2013", drawing(dir, kPages)));
}

TEST(VsdxRepeat, EveryEntryKeepsItsNumber)
{
    qftest::TempDir dir;
    expectPages("vsd2013", drawing(dir, kPages),
                {"P1\n\nOne\n", "P2\n\nOne\n", "P3\n\nMasterTextTwo\n", "P4\n\nOne\n"});
}

TEST(VsdxRepeat, OutputDoesNotGrowWithTheReferences)
{
    qftest::TempDir dir;
    std::string pages;
    for (int id = 1; id <= 3000; ++id)
        pages += entry("Page", id, "p0", "P");
    EXPECT_EQ("P\n\nOne\n", convert("vsd2013", drawing(dir, pages)));
}

TEST(VsdxRepeat, APartListedAsMasterAndPageIsWrittenAsPage)
{
    qftest::TempDir dir;
    const std::string file =
        drawing(dir, entry("Page", 1, "p0", "P1") + entry("Page", 2, "pm", "PM"));
    EXPECT_EQ(page("P1", "One") + page("PM", "MasterText"), convert("vsd2013", file));
    expectPages("vsd2013", file, {page("P1", "One"), page("PM", "MasterText")});
}

TEST(VsdxRepeat, CommentsOfARepeatedEntryComeWithItsPartsPage)
{
    // Comments on pages 1, 2 and 4 (all of part page0) come with P1, in
    // the order of their IDs; page 3's with P3.
    qftest::TempDir dir;
    const std::string file =
        drawing(dir, kPages,
                comment(20, 2, "OnTwo") + comment(5, 1, "OnOne") + comment(30, 3, "OnThree") +
                    comment(10, 4, "OnFour") + comment(40, 9, "Nowhere"));
    EXPECT_EQ(page("P1", "One", {"OnOne", "OnFour", "OnTwo"}) +
                  page("P3", "MasterTextTwo", {"OnThree"}),
              convert("vsd2013", file));
    // A page asked for alone has the comments of its own ID.
    expectPages("vsd2013", file,
                {page("P1", "One", {"OnOne"}), page("P2", "One", {"OnTwo"}),
                 page("P3", "MasterTextTwo", {"OnThree"}), page("P4", "One", {"OnFour"})});
}

TEST(VsdxRepeat, ACommentIsWrittenOnceWhateverThePagesOfItsId)
{
    // Two pages of their own parts under one ID: the comment comes with the
    // first; each page asked for alone has it.
    qftest::TempDir dir;
    const std::string file = drawing(
        dir, entry("Page", 7, "p0", "Q1") + entry("Page", 7, "p1", "Q2"), comment(1, 7, "Both"));
    EXPECT_EQ(page("Q1", "One", {"Both"}) + page("Q2", "MasterTextTwo"), convert("vsd2013", file));
    expectPages("vsd2013", file,
                {page("Q1", "One", {"Both"}), page("Q2", "MasterTextTwo", {"Both"})});
}

// A drawing of n pages, each of its own part, and m comments (n when m is
// not given): page i has ID i, or every page ID 1 (sameId), and comment k
// is on page (k - 1) % n + 1, or on page 1.
std::string manyPages(const qftest::TempDir& dir, int n, bool sameId, int m = -1)
{
    std::string pages, comments;
    std::vector<Rel> pageRels;
    OoxPackage package("visio/document.xml", "application/vnd.ms-visio.drawing.main+xml",
                       kVRel + "document");
    for (int i = 1; i <= n; ++i) {
        const std::string rid = "p" + std::to_string(i);
        pages += entry("Page", sameId ? 1 : i, rid, "P");
        pageRels.push_back({rid, kVRel + "page", "page" + std::to_string(i) + ".xml"});
        package.part("visio/pages/page" + std::to_string(i) + ".xml", contents("PageContents", ""));
    }
    for (int k = 1; k <= (m < 0 ? n : m); ++k)
        comments += comment(k, sameId ? 1 : (k - 1) % n + 1, "c");
    return package.part("visio/document.xml", "<VisioDocument xmlns=\"" + kV + "\"/>")
        .rels("visio/document.xml", {{"rP", kVRel + "pages", "pages/pages.xml"},
                                     {"rC", kVRel + "comments", "comments.xml"}})
        .part("visio/pages/pages.xml", list("Pages", pages))
        .rels("visio/pages/pages.xml", pageRels)
        .part("visio/comments.xml", "<Comments xmlns=\"" + kV + "\"><CommentList>" + comments +
                                        "</CommentList></Comments>")
        .write(dir, "many.vsdx");
}

size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A conversion of file through the drawing document itself, which the
// caller can then look into.
struct Conversion {
    ZtCommonNS::ZtPtr<Vyr_Txvsdx::VsdxDocument> doc{new Vyr_Txvsdx::VsdxDocument()};
    std::ostringstream out;
    int status;

    explicit Conversion(const std::string& file)
    {
        TEXTINFO_V5 ti = qftest::textInfo();
        status = doc->getTextContent(
            "vsdx", "vyr_txvsd2013", reinterpret_cast<const unsigned char*>(file.c_str()), nullptr,
            nullptr, &out, nullptr, ti, nullptr, nullptr, nullptr, nullptr);
    }
};

TEST(VsdxRepeat, CommentsCostOnePassWhateverTheNumberOfPages)
{
    // The same 40 comments in a drawing of 20 pages and of 400: the comment
    // entries looked at do not grow with the pages (a look at every
    // comment for every page would make them 40 * pages), and each comment
    // is written once.
    const int m = 40;
    for (bool sameId : {false, true}) {
        uint64_t visits[2];
        const int pageCounts[2] = {20, 400};
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(pageCounts[k]);
            qftest::TempDir dir;
            Conversion c(manyPages(dir, pageCounts[k], sameId, m));
            ASSERT_EQ(0, c.status) << sameId;
            visits[k] = c.doc->commentVisits;
            EXPECT_EQ(static_cast<size_t>(m), occurrences(plain(c.out.str()), "c\n\n\n")) << sameId;
        }
        EXPECT_EQ(visits[0], visits[1]) << sameId;
    }
}

TEST(VsdxRepeat, APageHoldsItsRecordsNotItsParser)
{
    // Every page is held until the drawing is written; what a page adds
    // (the difference between 2n pages and n) is its records and reader,
    // not an XML parser of its own.
    const int n = 200;
    int64_t held[2];
    for (int k = 0; k < 2; ++k) {
        qftest::TempDir dir;
        const std::string file = manyPages(dir, n * (k + 1), false);
        const int64_t before = qftest::bytesInUse();
        Conversion c(file);
        ASSERT_EQ(0, c.status);
        held[k] = qftest::bytesInUse() - before;
    }
    EXPECT_LT((held[1] - held[0]) / n, 12 * 1024);
}

} // namespace
