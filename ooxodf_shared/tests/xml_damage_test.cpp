// A part whose XML breaks (a writer closed an element with another's tag),
// in every XML-based filter: the text read before the break is kept, the
// call answers 3002 (a damaged file), and the error callback and the log
// say which part broke and where.
#include "PackageBuilder.h"
#include "vyr_comm.h"
#include "xml_package.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace xmltest;
using qftest::TempDir;
using qftest::textInfo;

namespace {

const std::string kShared = QF_SHARED_FIXTURES;
const std::string kOdf = QF_ODF_FIXTURES;

struct Report {
    int code;
    int level;
    std::string tag;
    std::string message;
};

std::vector<Report> g_reports;

int record(LDVYR_OLEERR* e)
{
    g_reports.push_back({e->ErrCode, e->LevNum, e->DtctResult, VYR_TextCutMessage(e)});
    return 0;
}

struct Case {
    const char* lib;
    const char* file; // in ooxodf_shared/tests/fixtures (make_damaged.py)
    const char* tag;
    const char* part;
    const char* logTag;
    std::string text; // the document's text up to the break
};

// The break follows the first paragraph, row, shape or frame of one part
// (make_damaged.py); the documents' other parts are whole. Each text is
// its document's text without what comes after the break in that part.
const std::vector<Case>& cases()
{
    static const std::vector<Case> kCases = {
        {"docx2016", "damaged.docx", "docx", "word/document.xml", "dcx", "Document Title\n"},
        // The sheet's header and footer follow its cells in the part.
        {"xlsx", "damaged.xlsx", "xlsx", "xl/worksheets/sheet1.xml", "xlx",
         "\"Sales\"\n\"Item\",\"Amount\",\"Date\"\n\n\"Notes\"\n\"\"\n\"Page \"\n\"Second "
         "sheet\"\n\n"},
        // Slide 1 loses its body text; slide 2 and the notes are parts of
        // their own.
        {"pptx2013", "damaged.pptx", "pptx", "ppt/slides/slide1.xml", "ptx",
         "<footer>\n<header>\n<footer>\n<date/time>\nFirst slide title\nSecond slide "
         "text\nSpeaker note one\n"},
        // Page 1 keeps its first shape; the comments and the other pages are
        // parts of their own.
        {"vsd2013", "damaged.vsdx", "vsdx", "visio/pages/page1.xml", "vsdx",
         "Front\nHL\n\nHR\n\nPlain text\nA comment\nEarlier comment\n2024-01-02\n\nAA\nAnn "
         "AuthorLater comment\n\nAA\nAnn "
         "AuthorFC\n\nOther\nHL\n\nHR\n\nThirdFC\n\nBack\nHL\n\nHR\n\n"
         "BackgroundFC\n\n"},
        // A heading, row or frame closed before the break is whole, its
        // line end with it.
        {"odt", "damaged.odt", "odt", "content.xml", "odt", "Heading One\n"},
        {"ods", "damaged.ods", "ods", "content.xml", "ods", "Q1\n\"a\",\"b\""},
        {"odp", "damaged.odp", "odp", "content.xml", "odp", "Slide one title\nSlide one body\n"},
    };
    return kCases;
}

bool startsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

TEST(XmlDamage, TheTextBeforeTheBreakIsKeptAndTheDamageTold)
{
    for (const Case& c : cases()) {
        g_reports.clear();
        TempDir dir;
        const std::string out = dir.file("out.txt");
        const std::string src = kShared + "/" + c.file;
        TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
        EXPECT_EQ(3002, plugin(c.lib).getText(src.c_str(), out.c_str(), &ti, nullptr, record))
            << c.file;
        ASSERT_TRUE(qftest::fileExists(out)) << c.file;
        EXPECT_EQ(c.text, plain(qftest::readFile(out))) << c.file;
        const std::string where = std::string("Part ") + c.part + " is damaged at line 2, column ";
        ASSERT_EQ(1u, g_reports.size()) << c.file;
        const Report& r = g_reports[0];
        EXPECT_EQ(3002, r.code) << c.file;
        EXPECT_EQ(0, r.level) << c.file;
        EXPECT_EQ(c.tag, r.tag) << c.file;
        EXPECT_TRUE(startsWith(r.message, where)) << r.message;
        EXPECT_NE(std::string::npos,
                  r.message.find(": End tag 'broken' does not match the start tag '"))
            << r.message;
        EXPECT_NE(std::string::npos, r.message.find(". The text before the damage is kept."))
            << r.message;
        const std::string log = qftest::readFile(out + "." + c.logTag + ".log");
        EXPECT_NE(std::string::npos, log.find(r.message + "\r\n")) << c.file << "\n" << log;
    }
}

TEST(XmlDamage, AStreamKeepsTheTextBeforeTheBreakToo)
{
    for (const Case& c : cases()) {
        g_reports.clear();
        std::ostringstream os;
        const std::string src = kShared + "/" + c.file;
        TEXTINFO_V5 ti = textInfo();
        EXPECT_EQ(3002, plugin(c.lib).getTextStream(src.c_str(), &os, &ti, nullptr, record))
            << c.file;
        EXPECT_EQ(c.text, plain(os.str())) << c.file;
        EXPECT_EQ(1u, g_reports.size()) << c.file;
    }
}

TEST(XmlDamage, ABreakBeforeAnyTextLeavesNoOutput)
{
    // The content breaks before the first heading of the document.
    g_reports.clear();
    TempDir dir;
    const std::string out = dir.file("out.txt");
    const std::string src = kShared + "/first.odt";
    TEXTINFO_V5 ti = textInfo();
    EXPECT_EQ(3002, plugin("odt").getText(src.c_str(), out.c_str(), &ti, nullptr, record));
    EXPECT_FALSE(qftest::fileExists(out));
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ(3002, g_reports[0].code);
    EXPECT_TRUE(startsWith(g_reports[0].message, "Part content.xml is damaged at line 2, column "))
        << g_reports[0].message;
    EXPECT_NE(std::string::npos, g_reports[0].message.find(". No text comes before it."))
        << g_reports[0].message;
    // Without a callback the answer is the same.
    EXPECT_EQ(3002, plugin("odt").getText(src.c_str(), out.c_str(), &ti, nullptr, nullptr));
}

TEST(XmlDamage, AnAbiWordTextWhoseCommentBreaksItsHeading)
{
    // AbiWord closes the comment it opened in a heading with the heading's
    // end tag (make_producers.py): the headings and paragraphs before it,
    // and the heading's own words and the comment's author and date, are
    // what was read.
    g_reports.clear();
    Result r = extract("odt", kOdf + "/abiword_damaged.odt", textInfo(), nullptr, record);
    EXPECT_EQ(3002, r.status);
    EXPECT_EQ("Minutes of the meeting\nThe committee met on Monday.\nThree members sent their "
              "apologies.\nBudget\nThe budget was approved without changes.\nNext steps Ann "
              "1900-00-00",
              plain(r.bytes));
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ("Part content.xml is damaged at line 19, column 190: End tag 'text:h' does not "
              "match the start tag 'office:annotation'. The text before the damage is kept.",
              g_reports[0].message);
}

TEST(XmlDamage, TheReasonQuotesLittleOfTheDocument)
{
    // The parser's reason names what it met: a name of 20,000 characters
    // is quoted in part.
    const std::string content =
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:"
        "1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
        "<office:text><text:p>kept</text:p><text:p :" +
        std::string(20000, 'a') + "=\"1\"/></office:text></office:body></office:document-content>";
    TempDir dir;
    const std::string src =
        dir.write("long.odt", packagetest::PackageBuilder()
                                  .add("mimetype", "application/vnd.oasis.opendocument.text")
                                  .add("content.xml", content)
                                  .bytes());
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
    EXPECT_EQ(3002, plugin("odt").getText(src.c_str(), out.c_str(), &ti, nullptr, nullptr));
    EXPECT_EQ("kept\n", plain(qftest::readFile(out)));
    const std::string log = qftest::readFile(out + ".odt.log");
    const size_t at = log.find("Part content.xml is damaged at line 1, column ");
    ASSERT_NE(std::string::npos, at) << log.substr(0, 1000);
    const std::string line = log.substr(at, log.find("\r\n", at) - at);
    EXPECT_LT(line.size(), 400u) << line;
    EXPECT_NE(std::string::npos, line.find("aaa... The text before the damage is kept.")) << line;
}

// ---- Breaks that cost no text, and breaks inside a text ----------------------------

const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string para(const std::string& text)
{
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// A .docx whose body is body (a prolog may stand before the document
// element, anything after it) and whose footnotes part, when given, holds
// footnotes.
std::string docx(const TempDir& dir, const std::string& name, const std::string& body,
                 const std::string& after = "", const std::string& footnotes = "",
                 const std::string& prolog = "")
{
    OoxPackage package(
        "word/document.xml",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    package.part("word/document.xml", prolog + "<w:document xmlns:w=\"" + kW + "\"><w:body>" +
                                          body + "</w:body></w:document>" + after);
    if (!footnotes.empty()) {
        package.rels("word/document.xml", {{"rId1", "footnotes", "footnotes.xml"}});
        package.part("word/footnotes.xml",
                     "<w:footnotes xmlns:w=\"" + kW + "\">" + footnotes + "</w:footnotes>");
    }
    return package.write(dir, name);
}

// A body that refers to footnote 1 only.
const std::string kNotedBody = "<w:p><w:r><w:t>Body</w:t></w:r><w:r><w:footnoteReference "
                               "w:id=\"1\"/></w:r></w:p>";

std::string footnote(int id, const std::string& inner)
{
    return "<w:footnote w:id=\"" + std::to_string(id) + "\">" + inner + "</w:footnote>";
}

std::string odt(const TempDir& dir, const std::string& name, const std::string& text,
                const std::string& after = "", const std::string& prolog = "")
{
    const std::string content =
        prolog +
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:"
        "1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
        "<office:text>" +
        text + "</office:text></office:body></office:document-content>" + after;
    return dir.write(name, packagetest::PackageBuilder()
                               .add("mimetype", "application/vnd.oasis.opendocument.text")
                               .add("content.xml", content)
                               .bytes());
}

const std::string kNoTextLost = " Nothing after it is read as text: no text is lost.";
const std::string kTextKept = " The text before the damage is kept.";

struct Shape {
    const char* what;
    const char* lib;
    std::string file;
    int status;
    std::string text;
    int report; // the code of the one report (0: none)
    // What the report's message holds.
    std::string said;
};

// Extracts each shape with an error callback: its status, its text, and
// its one report (none for 0) with the code and words expected.
void expectShapes(const std::vector<Shape>& shapes)
{
    for (const Shape& s : shapes) {
        g_reports.clear();
        Result r = extract(s.lib, s.file, textInfo(), nullptr, record);
        EXPECT_EQ(s.status, r.status) << s.what;
        EXPECT_EQ(s.text, plain(r.bytes)) << s.what;
        if (s.report == 0) {
            EXPECT_TRUE(g_reports.empty()) << s.what;
            continue;
        }
        ASSERT_EQ(1u, g_reports.size()) << s.what;
        EXPECT_EQ(s.report, g_reports[0].code) << s.what;
        EXPECT_NE(std::string::npos, g_reports[0].message.find(s.said))
            << s.what << ": " << g_reports[0].message;
    }
}

// Status 3002 only where the break may have cost its part text; where
// nothing after it would have been read as text (past the document
// element, after the last element that gives text, in a note nothing
// refers to) the text is whole, the call answers as an intact document
// would, and the damage is told as a warning (3009), once.
TEST(XmlDamage, ABreakThatCostsNoTextIsAWarning)
{
    TempDir dir;
    const std::string body = para("First") + para("Last");
    const std::string text = "First\nLast\n";
    const std::string notes = footnote(1, para("Note one"));
    const std::vector<Shape> shapes = {
        {"NUL padding after the document element", "docx2016",
         docx(dir, "nul.docx", body, std::string(64, '\0')), 0, text, 3009, kNoTextLost},
        {"a second document element", "docx2016",
         docx(dir, "second.docx", body,
              "<w:document xmlns:w=\"" + kW + "\"><w:body>" + para("Unread") +
                  "</w:body></w:document>"),
         0, text, 3009, kNoTextLost},
        {"an end tag misnamed after the last paragraph", "docx2016",
         docx(dir, "misnamed.docx", body + "</w:bodyx>"), 0, text, 3009, kNoTextLost},
        {"a start tag of no text after the last paragraph", "docx2016",
         docx(dir, "sectpr.docx",
              body + "<w:sectPr><w:pgSz w:w=\"1\" w:w=\"2\"/><w:cols/></w:sectPr>"),
         0, text, 3009, kNoTextLost},
        {"a note nothing refers to, broken inside", "docx2016",
         docx(dir, "note.docx", kNotedBody, "",
              notes + footnote(2, "<w:p><w:r><w:t>Un</w:b>read</w:t></w:r></w:p>")),
         0, "Body\nNote one\n", 3009, kNoTextLost},
        {"an OpenDocument text padded after its end", "odt",
         odt(dir, "nul.odt", "<text:p>First</text:p><text:p>Last</text:p>", "\x01\x02"), 0,
         "First\nLast\n", 3009, kNoTextLost},
        // The break may have cost text: what follows it is read.
        {"a paragraph after the break", "docx2016",
         docx(dir, "lost.docx", body + "</x>" + para("Lost")), 3002, text, 3002, kTextKept},
        {"a note referred to after a broken one", "docx2016",
         docx(dir, "notes.docx",
              kNotedBody + "<w:p><w:r><w:footnoteReference w:id=\"3\"/></w:r></w:p>", "",
              notes + footnote(2, "<w:p><w:r><w:t>Un</w:b>read</w:t></w:r></w:p>") +
                  footnote(3, para("Note three"))),
         3002, "Body\n\nNote one\n", 3002, kTextKept},
        {"a broken start tag of a paragraph", "docx2016",
         docx(dir, "start.docx", body + "<w:p w:x=\"1\" w:x=\"2\"/>"), 3002, text, 3002, kTextKept},
    };
    expectShapes(shapes);
}

// The spreadsheet whose content ends after its break, inside its document
// element: the rest of the part is missing, and the call says so.
TEST(XmlDamage, AnOdsThatEndsAfterItsBreakIsCutShort)
{
    g_reports.clear();
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
    const std::string src = kOdf + "/broken.ods";
    EXPECT_EQ(3002, plugin("ods").getText(src.c_str(), out.c_str(), &ti, nullptr, record));
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ(3002, g_reports[0].code);
    EXPECT_NE(std::string::npos, g_reports[0].message.find("Part content.xml is damaged at line 1"))
        << g_reports[0].message;
    const std::string log = qftest::readFile(out + ".ods.log");
    EXPECT_NE(std::string::npos, log.find(g_reports[0].message + "\r\n")) << log;
}

// A part cut short (a download broken off): the input ends while the
// document element is open, the rest of it is missing. The text before
// the end is kept and the call answers 3002, wherever the end falls.
TEST(XmlDamage, APartCutShortLosesItsRest)
{
    TempDir dir;
    const std::string whole = "<w:document xmlns:w=\"" + kW + "\"><w:body>" + para("One") +
                              para("Two") + para("Three") + para("Four") + "</w:body></w:document>";
    auto cut = [&](const std::string& name, const std::string& before) {
        OoxPackage package(
            "word/document.xml",
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
        package.part("word/document.xml", whole.substr(0, whole.find(before)));
        return package.write(dir, name);
    };
    const std::string odtWhole =
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:"
        "1.0\" xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
        "<office:text><text:p>One</text:p><text:p>Two</text:p><text:p>Three</text:p>"
        "</office:text></office:body></office:document-content>";
    const std::string odtCut = dir.write(
        "cut.odt", packagetest::PackageBuilder()
                       .add("mimetype", "application/vnd.oasis.opendocument.text")
                       .add("content.xml", odtWhole.substr(0, odtWhole.find("o</text:p>")))
                       .bytes());
    const std::vector<Shape> shapes = {
        {"inside the second of four paragraphs", "docx2016", cut("text.docx", "o</w:t>"), 3002,
         "One\nTw\n", 3002, kTextKept},
        {"between two paragraphs", "docx2016", cut("between.docx", "<w:p><w:r><w:t>Three"), 3002,
         "One\nTwo\n", 3002, kTextKept},
        {"after the last paragraph", "docx2016", cut("last.docx", "</w:body>"), 3002,
         "One\nTwo\nThree\nFour\n", 3002, kTextKept},
        {"inside the document element's end tag", "docx2016", cut("end.docx", "ment>"), 3002,
         "One\nTwo\nThree\nFour\n", 3002, kTextKept},
        {"an odt inside its second paragraph", "odt", odtCut, 3002, "One\nTw", 3002, kTextKept},
    };
    expectShapes(shapes);
}

// A break inside a text keeps what the text had read, to the character:
// its characters, CDATA sections and references before the break.
TEST(XmlDamage, TheTextReadBeforeABreakInsideItIsKept)
{
    TempDir dir;
    const std::string half = "HALF<![CDATA[ <one> ]]>&amp;&lt; BREAK &bogus; after";
    const std::vector<Shape> shapes = {
        {"a docx text", "docx2016",
         docx(dir, "half.docx", para("First") + para(half) + para("Next")), 3002,
         "First\nHALF <one> &< BREAK \n", 3002, "Reference to undefined entity"},
        {"an odt paragraph", "odt",
         odt(dir, "half.odt", "<text:p>First</text:p><text:p>" + half + "</text:p>"), 3002,
         "First\nHALF <one> &< BREAK ", 3002, "Reference to undefined entity"},
    };
    expectShapes(shapes);
}

// An entity value may name an entity declared after it: the part reads
// whole. One that names itself breaks the part where it is used, after
// the text before it.
TEST(XmlDamage, EntitiesNamedBeforeTheirDeclarationRead)
{
    TempDir dir;
    const std::string later = "<!DOCTYPE w:document [<!ENTITY a \"x&b;z\"><!ENTITY b \"y\">]>";
    const std::string loop = "<!DOCTYPE w:document [<!ENTITY a \"x&a;\">]>";
    const std::string odtLater =
        "<!DOCTYPE office:document-content [<!ENTITY a \"x&b;z\"><!ENTITY b \"y\">]>";
    const std::vector<Shape> shapes = {
        {"declared later", "docx2016",
         docx(dir, "later.docx", para("First") + para("&a;"), "", "", later), 0, "First\nxyz\n", 0,
         ""},
        {"declared later in an odt", "odt",
         odt(dir, "later.odt", "<text:p>First</text:p><text:p>&a;</text:p>", "", odtLater), 0,
         "First\nxyz\n", 0, ""},
        {"naming itself", "docx2016",
         docx(dir, "loop.docx", para("First") + para("before &a;") + para("Next"), "", "", loop),
         3002, "First\nbefore \n", 3002, "Entity reference loop"},
    };
    expectShapes(shapes);
}

// ---- Refused expansions -------------------------------------------------------------------

const std::string kS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook of one sheet per part given, named S1, S2, ...
std::string xlsx(const TempDir& dir, const std::string& name,
                 const std::vector<std::string>& sheets, const std::string& workbookAfter = "")
{
    OoxPackage package(
        "xl/workbook.xml",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    std::string list;
    std::vector<Rel> rels;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        list += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels.push_back({"rId" + n, "worksheet", "worksheets/sheet" + n + ".xml"});
        package.part("xl/worksheets/sheet" + n + ".xml", sheets[i]);
    }
    package.rels("xl/workbook.xml", rels);
    package.part("xl/workbook.xml", "<workbook xmlns=\"" + kS + "\" xmlns:r=\"" + kR +
                                        "\"><sheets>" + list + "</sheets></workbook>" +
                                        workbookAfter);
    return package.write(dir, name);
}

// A sheet part whose first row holds one text cell of text.
std::string sheet(const std::string& text, const std::string& prolog = "",
                  const std::string& after = "")
{
    return prolog + "<worksheet xmlns=\"" + kS +
           "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + text +
           "</t></is></c></row></sheetData></worksheet>" + after;
}

// Entity a of 600 copies of 10,000 characters: past the 5 Mi units of
// expansion a small document is allowed.
std::string bigEntities(const std::string& root)
{
    return "<!DOCTYPE " + root + " [<!ENTITY b \"" + std::string(10000, 'x') + "\"><!ENTITY a \"" +
           repeated("&b;", 600) + "\">]>";
}

// A reference whose expansion is refused (a loop, nesting too deep, the
// budget spent) gives none of its text, the text kept ends where it began,
// and the break costs text wherever it stands: 3002, never the warning.
TEST(XmlDamage, ARefusedExpansionCostsItsReferencesText)
{
    TempDir dir;
    const std::string refused = "Entity reference loop or expansion limit exceeded";
    const std::string big = bigEntities("worksheet");
    const std::string sheets = repeated("\"S#\"\n\"before \"\n\n", 3);
    // A note nothing refers to is passed over: a loop in it still cuts it.
    OoxPackage note(
        "word/document.xml",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    note.part("word/document.xml",
              "<w:document xmlns:w=\"" + kW + "\"><w:body>" + kNotedBody + "</w:body></w:document>")
        .rels("word/document.xml", {{"rId1", "footnotes", "footnotes.xml"}})
        .part("word/footnotes.xml", "<!DOCTYPE w:footnotes [<!ENTITY a \"x&a;\">]><w:footnotes "
                                    "xmlns:w=\"" +
                                        kW + "\">" + footnote(1, para("Note one")) +
                                        footnote(2, para("Un &a; read")) + "</w:footnotes>");
    std::string named = sheets;
    for (char n = '1'; named.find('#') != std::string::npos; ++n)
        named[named.find('#')] = n;
    expectShapes({{"a loop in a note passed over", "docx2016", note.write(dir, "note.docx"), 3002,
                   "Body\nNote one\n", 3002, refused}});
    // Megabytes of text were kept once: only their length is told.
    g_reports.clear();
    const Result r = extract("xlsx",
                             xlsx(dir, "big.xlsx",
                                  {sheet("before &a; after", big), sheet("before &a; after", big),
                                   sheet("before &a; after", big)}),
                             textInfo(), nullptr, record);
    EXPECT_EQ(3002, r.status);
    const std::string text = plain(r.bytes);
    EXPECT_EQ(named, text.substr(0, 200)) << text.size() << " bytes";
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_EQ(3002, g_reports[0].code);
    EXPECT_NE(std::string::npos, g_reports[0].message.find(refused)) << g_reports[0].message;
}

// An entity whose value gives markup delivers paragraphs as it is read: a
// nested reference that spends the budget after 500 of them would leave
// them printed. The reference is refused whole: the text before it is
// kept, none of its paragraphs.
TEST(XmlDamage, ARefusedExpansionGivesNoneOfItsParagraphs)
{
    TempDir dir;
    const std::string refused = "Entity reference loop or expansion limit exceeded";
    const std::string line = std::string(10000, 'x');
    auto entities = [&](const std::string& root, const std::string& paragraph) {
        return "<!DOCTYPE " + root + " [<!ENTITY b \"" + paragraph + "\"><!ENTITY a \"" +
               repeated("&b;", 600) + "\">]>";
    };
    const std::vector<Shape> shapes = {
        {"a docx", "docx2016",
         docx(dir, "paras.docx", para("Before") + "&a;" + para("After"), "", "",
              entities("w:document", para(line))),
         3002, "Before\n", 3002, refused},
        {"an odt", "odt",
         odt(dir, "paras.odt", "<text:p>Before</text:p>&a;<text:p>After</text:p>", "",
             entities("office:document-content", "<text:p>" + line + "</text:p>")),
         3002, "Before\n", 3002, refused},
    };
    expectShapes(shapes);
}

// The parts of one document expand entities within one budget: a second
// sheet cannot expand what the first one spent.
TEST(XmlDamage, ThePartsOfADocumentShareOneExpansionBudget)
{
    TempDir dir;
    // 3,000,000 characters: one fits a small document's 5 Mi units, two do
    // not.
    const std::string entities = "<!DOCTYPE worksheet [<!ENTITY b \"" + std::string(10000, 'x') +
                                 "\"><!ENTITY a \"" + repeated("&b;", 300) + "\">]>";
    g_reports.clear();
    const Result r = extract(
        "xlsx",
        xlsx(dir, "two.xlsx", {sheet("&a;", entities), sheet("before &a; after", entities)}),
        textInfo(), nullptr, record);
    EXPECT_EQ(3002, r.status);
    const std::string text = plain(r.bytes);
    const std::string first = "\"S1\"\n\"" + std::string(3000000, 'x') + "\"\n\n";
    const std::string second = "\"S2\"\n\"before \"\n\n";
    EXPECT_EQ(first.size() + second.size(), text.size());
    EXPECT_TRUE(text.compare(0, first.size(), first) == 0);
    EXPECT_EQ(second, text.substr(std::min(text.size(), first.size()), 100));
    ASSERT_EQ(1u, g_reports.size());
    EXPECT_NE(std::string::npos, g_reports[0].message.find("xl/worksheets/sheet2.xml"))
        << g_reports[0].message;
}

// A break is judged by what it costs, the same way wherever it stands: a
// damaged note nothing refers to costs no text however many such notes
// follow it, and neither does junk after a sheet's document element, as
// after the workbook's.
TEST(XmlDamage, ABreakIsJudgedByWhatItCostsWhereverItStands)
{
    TempDir dir;
    const std::string notes = footnote(1, para("Note one"));
    const std::string broken = "<w:p><w:r><w:t>Un</w:b>read</w:t></w:r></w:p>";
    const std::string cells = "\"S1\"\n\"cell\"\n\n";
    const std::vector<Shape> shapes = {
        {"two notes nothing refers to, broken inside", "docx2016",
         docx(dir, "two.docx", kNotedBody, "", notes + footnote(2, broken) + footnote(3, broken)),
         0, "Body\nNote one\n", 3009, kNoTextLost},
        {"notes nothing refers to after a broken one", "docx2016",
         docx(dir, "after.docx", kNotedBody, "",
              notes + footnote(2, broken) + footnote(3, para("Unread three")) +
                  "<w:footnote w:id=\"4\"/>" + footnote(5, footnote(6, para("Nested")))),
         0, "Body\nNote one\n", 3009, kNoTextLost},
        {"junk after a sheet", "xlsx", xlsx(dir, "sheet.xlsx", {sheet("cell", "", "junk")}), 0,
         cells, 3009, "Part xl/worksheets/sheet1.xml is damaged"},
        {"junk after the workbook", "xlsx", xlsx(dir, "book.xlsx", {sheet("cell")}, "junk"), 0,
         cells, 3009, "Part xl/workbook.xml is damaged"},
        // What follows is read: the break costs text.
        {"a note referred to after broken ones", "docx2016",
         docx(dir, "read.docx",
              kNotedBody + "<w:p><w:r><w:footnoteReference w:id=\"4\"/></w:r></w:p>", "",
              notes + footnote(2, broken) + footnote(3, broken) + footnote(4, para("Four"))),
         3002, "Body\n\nNote one\n", 3002, kTextKept},
    };
    expectShapes(shapes);
}

} // namespace
