// The parts are read as sparse trees: only the elements a handler takes
// and those the handlers look at around them (the parent and grandparent
// of a text, the list a style stands in, the element around a comment's
// text, the children of a paragraph and of its runs) are built. Strings,
// runs, phonetics, formulas' values, comments, styles and drawing texts
// must come out as before wherever their elements stand, and a sheet read
// through the tree costs a few elements a row.
#include "xlsx_internal.h"
#include "xlsx_package.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace xmltest;
using namespace xlsxtest;

namespace {

const std::string kWrap = "<x:w xmlns:x=\"urn:x\">";

// Shared strings: plain, runs with properties, phonetics, texts below a
// foreign wrapper, inside run properties and inside an unknown element.
std::string sharedStrings()
{
    return std::string("<sst xmlns=\"") + kMain + "\">" +
           "<si><t>plain</t></si>"
           "<si><r><rPr><b/><sz val=\"11\"/><color rgb=\"FF000000\"/></rPr><t>bold</t></r>"
           "<r><t xml:space=\"preserve\"> run</t></r></si>"
           "<si><t>kanji</t><rPh sb=\"0\" eb=\"1\"><t>kana</t></rPh><phoneticPr fontId=\"1\"/></si>"
           "<si>" +
           kWrap + "<r><t>lost</t></r></x:w><t>kept</t></si>" +
           "<si><r><rPr><t>props</t></rPr><t>runs</t></r></si>"
           "<si><ext><t>deep</t></ext><r><t>A</t></r><r>" +
           kWrap + "<t>gone</t></x:w><t>B</t></r></si>" + "<si><t>a" + kWrap + "b</x:w>c</t></si>" +
           "</sst>";
}

std::string styles()
{
    return std::string("<styleSheet xmlns=\"") + kMain + "\">" +
           "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
           "<fonts><font><b/><sz val=\"11\"/></font></fonts>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"10\"/></cellStyleXfs>"
           "<cellXfs count=\"3\"><xf numFmtId=\"0\"><alignment horizontal=\"left\"/></xf>"
           "<xf numFmtId=\"164\"/>" +
           kWrap + "<xf numFmtId=\"10\"/></x:w><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
}

std::string comments()
{
    return std::string("<comments xmlns=\"") + kMain +
           "\"><authors><author>me</author></authors><commentList>"
           "<comment ref=\"A1\" authorId=\"0\"><text><r><rPr><b/></rPr><t>me:</t></r>"
           "<r><t xml:space=\"preserve\"> note</t></r></text></comment>"
           "<comment ref=\"B1\" authorId=\"0\"><text><t>plain note</t></text></comment>"
           "<comment ref=\"C1\" authorId=\"0\">" +
           kWrap + "<text><t>wrapped</t></text></x:w></comment>" + "</commentList></comments>";
}

// Shapes of a drawing: runs with properties, a break, a field, an empty
// paragraph, a group, and runs and texts below foreign wrappers.
std::string drawing()
{
    const std::string a = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
    const std::string xdr =
        "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"";
    auto sp = [](const std::string& paragraphs) {
        return "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"s\"/><xdr:cNvSpPr/></xdr:nvSpPr>"
               "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/></a:xfrm></xdr:spPr><xdr:txBody>"
               "<a:bodyPr/><a:lstStyle/>" +
               paragraphs + "</xdr:txBody></xdr:sp>";
    };
    return "<xdr:wsDr " + xdr + " " + a + "><xdr:twoCellAnchor><xdr:from/>" +
           sp("<a:p><a:pPr algn=\"l\"/><a:r><a:rPr lang=\"en\"><a:latin typeface=\"x\"/></a:rPr>"
              "<a:t>one</a:t></a:r><a:br/><a:r><a:t>two</a:t></a:r><a:fld id=\"f\" "
              "type=\"slidenum\"><a:t>9</a:t></a:fld><a:endParaRPr lang=\"en\"/></a:p>"
              "<a:p><a:endParaRPr lang=\"en\"/></a:p><a:p>" +
              kWrap + "<a:r><a:t>hidden</a:t></a:r></x:w><a:r>" + kWrap +
              "<a:t>hidden too</a:t></x:w><a:t>shown</a:t></a:r></a:p>") +
           "<xdr:clientData/></xdr:twoCellAnchor><xdr:twoCellAnchor><xdr:grpSp>" +
           sp("<a:p><a:r><a:t>grouped</a:t></a:r></a:p>") +
           "</xdr:grpSp></xdr:twoCellAnchor></xdr:wsDr>";
}

// Shared, formula, text, Boolean, error, styled and inline cells; head
// stands before sheetData (a comment there sends the sheet through the
// tree).
std::string sheet(const std::string& head)
{
    const std::string rich = "<is><r><rPr><b/><u/></rPr><t>rich</t></r><r><t> text</t></r></is>";
    return std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:r=\"" + kRels + "\">" + head +
           "<sheetData>" +
           row("1", "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                    "<c r=\"C1\" t=\"s\"><v>2</v></c>") +
           row("2", "<c r=\"A2\" t=\"s\"><v>3</v></c><c r=\"B2\" t=\"s\"><v>4</v></c>"
                    "<c r=\"C2\" t=\"s\"><v>5</v></c><c r=\"D2\" t=\"s\"><v>6</v></c>") +
           row("3", "<c r=\"A3\" s=\"1\"><f>1+2</f><v>3</v></c><c r=\"B3\" t=\"str\">"
                    "<f>\"a\"&amp;\"b\"</f><v>ab</v></c><c r=\"C3\" t=\"b\"><v>1</v></c>"
                    "<c r=\"D3\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
                    "<c r=\"E3\" s=\"2\"><v>45000</v></c><c r=\"F3\" s=\"0\"><v>2.5</v></c>") +
           row("4", "<c r=\"A4\" t=\"inlineStr\"><is><t>inline</t></is></c><c r=\"B4\" "
                    "t=\"inlineStr\">" +
                        rich +
                        "</c><c r=\"C4\" t=\"inlineStr\"><is><t>kan</t><rPh><t>ka</t></rPh>"
                        "</is></c>") +
           "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells>"
           "<drawing r:id=\"rIdD\"/></worksheet>";
}

std::string workbookFile(const qftest::TempDir& dir, const std::string& name,
                         const std::string& sheetXml)
{
    return workbook({{"S", "rId1"}}, {{"rId1", "worksheet", "sheet1.xml"},
                                      {"rIdS", "sharedStrings", "sst.xml"},
                                      {"rIdT", "styles", "styles.xml"}})
        .part("xl/sst.xml", sharedStrings())
        .part("xl/styles.xml", styles())
        .part("xl/sheet1.xml", sheetXml)
        .rels("xl/sheet1.xml",
              {{"rIdC", "comments", "comments1.xml"}, {"rIdD", "drawing", "drawing1.xml"}})
        .part("xl/comments1.xml", comments())
        .part("xl/drawing1.xml", drawing())
        .write(dir, name);
}

TEST(XlsxStructure, TextsWhereverTheirElementsStand)
{
    qftest::TempDir dir;
    const std::string streamed = workbookFile(dir, "streamed.xlsx", sheet("<dimension/>"));
    const std::string tree = workbookFile(dir, "tree.xlsx", sheet("<!-- through the tree -->"));
    const std::string cells = "\"plain\",\"bold run\",\"kanji\"%1\n"
                              "\"kept\",\"runs\",\"AB\",\"abc\"\n"
                              "3.000,\"ab\",\"TRUE\",\"#DIV/0!\",\"2023/3/15\",2.5\n"
                              "\"inline\",\"rich text\",\"kan\"%2\n";
    // Each body one line, its paragraphs and breaks separated by spaces.
    const std::string drawingText = "\"one two  shown\"\n\"grouped\"\n";
    const std::string notes = "\"me: note\"\n\"plain note\"\n";
    auto expected = [&](const char* p1, const char* p2) {
        std::string s = "\"S\"\n" + cells + drawingText + notes + "\n";
        s.replace(s.find("%1"), 2, p1);
        s.replace(s.find("%2"), 2, p2);
        return s;
    };
    for (const std::string& file : {streamed, tree}) {
        EXPECT_EQ(expected("", ""), convert("xlsx", file)) << file;
        EXPECT_EQ(expected("{kana}", "{ka}"), convert("xlsx", file, 0x4)) << file;
    }
}

// The elements the tree builder made for a conversion of file.
uint64_t elementsBuilt(const std::string& file, std::string& text)
{
    ZtCommonNS::ZtPtr<Vyr_Txxlsx::OoxXlsDocument> doc(new Vyr_Txxlsx::OoxXlsDocument());
    doc->outputCells = 1;
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", 0);
    std::ostringstream os;
    const int status = doc->getTextContent(
        "xlx", "vyr_txxlsx", reinterpret_cast<const unsigned char*>(file.c_str()), nullptr, nullptr,
        &os, nullptr, ti, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(0, status);
    text = plain(os.str());
    return doc->elementsBuilt;
}

TEST(XlsxStructure, ASheetThroughTheTreeBuildsAFewElementsARow)
{
    // Rows of a formula with its value, a rich inline string whose runs
    // carry their properties and a shared string, in a sheet the cell
    // reader leaves to the tree; shared strings with properties too.
    const int rows = 2000;
    std::string body;
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        body += "<row r=\"" + n + "\" spans=\"1:3\" ht=\"15\"><c r=\"A" + n +
                "\" s=\"0\"><f>ROW()</f><v>" + n + "</v></c><c r=\"B" + n +
                "\" t=\"inlineStr\"><is><r><rPr><b/><sz val=\"11\"/><color rgb=\"FF000000\"/>"
                "<rFont val=\"Calibri\"/><family val=\"2\"/></rPr><t>x</t></r></is></c><c r=\"C" +
                n + "\" t=\"s\"><v>0</v></c></row>";
    }
    qftest::TempDir dir;
    const std::string file =
        workbook({{"S", "rId1"}}, {{"rId1", "worksheet", "sheet1.xml"},
                                   {"rIdS", "sharedStrings", "sst.xml"},
                                   {"rIdT", "styles", "styles.xml"}})
            .part("xl/styles.xml", styles())
            .part("xl/sst.xml", std::string("<sst xmlns=\"") + kMain +
                                    "\"><si><r><rPr><b/><sz val=\"11\"/><color rgb=\"FF000000\"/>"
                                    "<rFont val=\"Calibri\"/></rPr><t>s</t></r></si></sst>")
            .part("xl/sheet1.xml",
                  std::string("<worksheet xmlns=\"") + kMain +
                      "\"><!-- tree --><sheetViews><sheetView workbookViewId=\"0\">"
                      "<selection activeCell=\"A1\"/></sheetView></sheetViews>"
                      "<sheetData>" +
                      body + "</sheetData><pageMargins left=\"1\"/></worksheet>")
            .write(dir, "rows.xlsx");
    std::string text;
    const uint64_t built = elementsBuilt(file, text);
    RecordProperty("elementsBuilt", std::to_string(built));
    EXPECT_NE(std::string::npos, text.find("1999,\"x\",\"s\"\n2000,\"x\",\"s\"\n")) << text.size();
    // A row: itself, its three cells, two values, the inline string with
    // its run, the run's properties and text (the property elements inside
    // them, the formula and the sheet's other elements are left out).
    EXPECT_LE(built, uint64_t(rows) * 10 + 50) << built;
}

TEST(XlsxStructure, DamagedWorkbookPartKeepsTheSheetOfAnEntryBeforeTheDamage)
{
    // A package (from the fuzz corpus) whose workbook part the decode budget
    // cuts inside the elements that follow the sheet list: the second
    // sheet's entry is handled and its name written before the damage is
    // met, as the whole tree of the part has it.
    const std::string file = std::string(QF_XLSX_FIXTURES) +
                             "/../../fuzz/corpus/5a53dc2fd6f8543bb4117855091ed24275f68ca7";
    int page = 2;
    Result r = extractPage("xlsx", file, &page, qftest::textInfo("UTF-8", 0));
    EXPECT_EQ("\n\"Notes\"\n", plain(r.bytes)) << r.status;
}

} // namespace
