// The DrawingML text reader on small packages: paragraphs, runs, breaks,
// the output styles the drawing filters choose, alternate content and
// diagram data parts.
#include "OoxDrawingML.h"
#include "PackageBuilder.h"
#include "ZtPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using packagetest::PackageBuilder;
using VYR_DrawingML::OoxDrawingML;

namespace {

// Left open on purpose: each use appends its Relationship elements and the closing tag.
const std::string kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
const std::string kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const std::string kDiagramData =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramData";
// Declared on the root of the drawing and of the data part, so test bodies can use the a, dgm, mc
// and r prefixes without declaring them.
const std::string kNs =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// The text of a drawing part with the given body, read with the flags the
// caller sets; extra parts are data parts the drawing's relationships name.
std::string readDrawing(const std::string& body, void (*setup)(OoxDrawingML&) = nullptr,
                        const std::string& dataPart = std::string())
{
    PackageBuilder b;
    b.add("_rels/.rels", kRels + "<Relationship Id=\"rId1\" Type=\"" + kOfficeDocument +
                             "\" Target=\"drawing.xml\"/></Relationships>")
        .add("drawing.xml", "<a:graphic " + kNs + ">" + body + "</a:graphic>");
    // The data part gets a relationships part of its own that maps rIdD back to data1.xml. A
    // relIds inside the data part therefore leads to the same part again, which the diagram test
    // uses to build an endless chain.
    if (!dataPart.empty()) {
        b.add("_rels/drawing.xml.rels", kRels + "<Relationship Id=\"rIdD\" Type=\"" + kDiagramData +
                                            "\" Target=\"data1.xml\"/></Relationships>")
            .add("data1.xml", "<dgm:dataModel " + kNs + ">" + dataPart + "</dgm:dataModel>")
            .add("_rels/data1.xml.rels", kRels + "<Relationship Id=\"rIdD\" Type=\"" +
                                             kDiagramData +
                                             "\" Target=\"data1.xml\"/></Relationships>");
    }
    // Declared before doc because doc holds just a pointer to it: locals are destroyed in reverse
    // order, so the list outlives its user.
    std::vector<icu::UnicodeString> list;
    ZtCommonNS::ZtPtr<OoxDrawingML> doc(new OoxDrawingML());
    doc->textList = &list;
    // The flags are set before open and parseDocument, so they hold for the whole reading.
    if (setup)
        setup(*doc);
    doc->open(b.openStream(), true);
    doc->parseDocument();
    // The entries are joined with nothing between them, so every line break or space in an
    // expected string comes from the reader.
    std::string text;
    for (const auto& s : list)
        s.toUTF8String(text);
    return text;
}

const std::string kABParagraph = "<a:p><a:r><a:t>A</a:t></a:r><a:br/><a:r><a:t>B</a:t></a:r></a:p>";

TEST(DrawingMLText, ParagraphsRunsAndBreaks)
{
    // The break gives the first line end and the end of the paragraph the second. With
    // spaceSeparated the break turns into a space while the paragraph still ends in a line break.
    EXPECT_EQ("A\nB\n", readDrawing(kABParagraph));
    EXPECT_EQ("A B\n", readDrawing(kABParagraph, [](OoxDrawingML& d) { d.spaceSeparated = true; }));
    // A last break gives no second line break; fields give no text.
    EXPECT_EQ("x\n", readDrawing("<a:p><a:r><a:t>x</a:t></a:r><a:br/></a:p>"));
    // A paragraph that yields no text leaves no line end either.
    EXPECT_EQ("", readDrawing("<a:p><a:fld type=\"slidenum\"><a:t>3</a:t></a:fld></a:p>"));
}

TEST(DrawingMLText, EmptyParagraphsAndQuotes)
{
    EXPECT_EQ("", readDrawing("<a:p><a:endParaRPr/></a:p>"));
    // Past the C++ escapes, the expected text is say \"a\" \"b\": each quote comes out with a
    // backslash before it.
    EXPECT_EQ("say \\\"a\\\" \\\"b\\\"\n",
              readDrawing("<a:p><a:r><a:t>say \"a\" \"b\"</a:t></a:r></a:p>",
                          [](OoxDrawingML& d) { d.quoteText = true; }));
    // Starting from quoteState 1, a quote is written before the first text and none closes it
    // here. The space before the line end goes with endParaRPr: the spaceSeparated case above has
    // no such element and ends without one.
    EXPECT_EQ("\"x \n",
              readDrawing("<a:p><a:r><a:t>x</a:t></a:r><a:endParaRPr/></a:p>", [](OoxDrawingML& d) {
                  d.spaceSeparated = true;
                  d.quoteState = 1;
              }));
}

TEST(DrawingMLText, OnlyTheFallbackOfAlternateContent)
{
    // The Choice stands first in the markup, so a reader that took the first branch, or both,
    // would fail here.
    EXPECT_EQ("fallback\n",
              readDrawing("<mc:AlternateContent><mc:Choice Requires=\"x\">"
                          "<a:p><a:r><a:t>choice</a:t></a:r></a:p></mc:Choice><mc:Fallback>"
                          "<a:p><a:r><a:t>fallback</a:t></a:r></a:p></mc:Fallback>"
                          "</mc:AlternateContent>"));
}

TEST(DrawingMLText, DiagramDataPartsAreFollowedWithinALimit)
{
    // The data part names itself: it is read a bounded number of times.
    std::string text = readDrawing("<dgm:relIds r:dm=\"rIdD\"/>", nullptr,
                                   "<a:p><a:r><a:t>D</a:t></a:r></a:p><dgm:relIds r:dm=\"rIdD\"/>");
    // Two readings in a row prove that the reference inside the data part is followed. At two
    // bytes per "D\n", the 40 bytes leave room for at most 20 readings.
    EXPECT_EQ(0u, text.find("D\nD\n"));
    EXPECT_LE(text.size(), 40u);
    // The data part is present and reachable here, so the empty result comes from readDiagrams
    // alone.
    EXPECT_EQ("",
              readDrawing(
                  "<dgm:relIds r:dm=\"rIdD\"/>", [](OoxDrawingML& d) { d.readDiagrams = false; },
                  "<a:p><a:r><a:t>D</a:t></a:r></a:p>"));
    // A relIds without an r:dm attribute names no part and is passed over.
    EXPECT_EQ("", readDrawing("<dgm:relIds/>"));
}

} // namespace
