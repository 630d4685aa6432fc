// The slide, notes, comments and master parts are read as sparse trees:
// only the elements a handler takes and the children of a paragraph and of
// its runs (which the paragraph reads by walking) are built. Placeholders,
// groups, tables, breaks, fields, empty paragraphs, alternate content,
// notes and comments must come out as before wherever their elements
// stand, and a slide costs a few elements a shape.
#include "pptx_internal.h"
#include "xml_package.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace xmltest;

namespace {

// Put on the root of each part, so that the fragments built below can use the prefixes without
// declaring them.
const char* const kNs = "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships\" "
                        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";
// Opens an element of a namespace that has no handler; each use closes it with its own end tag. It
// shows what happens to runs and texts that do not stand directly where the paragraph looks for
// them.
const std::string kWrap = "<x:w xmlns:x=\"urn:x\">";

// A shape as a presentation program writes it: names, geometry, body and
// list properties around its paragraphs.
std::string shape(const std::string& paragraphs, const std::string& ph = "")
{
    // ph is a complete placeholder element or empty. It lands in the shape's properties, ahead of
    // the paragraphs, as the placeholder handler needs it.
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Shape\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr>" +
           ph +
           "</p:nvPr></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"1\" y=\"2\"/><a:ext cx=\"3\" cy=\"4\"/>"
           "</a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody>"
           "<a:bodyPr wrap=\"none\"/><a:lstStyle/>" +
           paragraphs + "</p:txBody></p:sp>";
}

// The properties before and after the runs are children of the paragraph, so a sparse tree still
// builds both; they count in the element limit of the last test.
std::string para(const std::string& runs)
{
    return "<a:p><a:pPr algn=\"l\"/>" + runs + "<a:endParaRPr lang=\"en-US\"/></a:p>";
}

// The fill, colour and font sit inside the run properties, one level below what the paragraph walk
// needs, and so should not be built.
std::string run(const std::string& text)
{
    return "<a:r><a:rPr lang=\"en-US\" b=\"1\"><a:solidFill><a:srgbClr val=\"FF0000\"/>"
           "</a:solidFill><a:latin typeface=\"Arial\"/></a:rPr><a:t>" +
           text + "</a:t></a:r>";
}

// root is the local name of the part's root element, such as sld, notes or sldMaster. The empty
// group properties before the shapes are more elements that carry no text.
std::string part(const std::string& root, const std::string& shapes)
{
    return "<p:" + root + " " + kNs +
           "><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/>"
           "<p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
           shapes + "</p:spTree></p:cSld></p:" + root + ">";
}

std::string ph(const char* type)
{
    return std::string("<p:ph type=\"") + type + "\"/>";
}

// The master list always names rIdM, so each test must supply that relationship and its part: an
// id that leads nowhere gives an empty part name, on which the slide reader throws.
OoxPackage presentation(const std::string& slideIds)
{
    OoxPackage p("ppt/presentation.xml", "application/vnd.openxmlformats-officedocument."
                                         "presentationml.presentation.main+xml");
    p.part("ppt/presentation.xml", std::string("<p:presentation ") + kNs +
                                       "><p:sldMasterIdLst><p:sldMasterId r:id=\"rIdM\"/>"
                                       "</p:sldMasterIdLst><p:sldIdLst>" +
                                       slideIds + "</p:sldIdLst></p:presentation>");
    return p;
}

// One slide holds every construct, so the test also checks that each shape leaves the right
// collector behind for the next one.
TEST(PptxStructure, TextsWhereverTheirElementsStand)
{
    // The percent sign marks where the cell's paragraph goes. It occurs once in the template, so
    // the first match in tc is the right one.
    const std::string cell = "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/>%</a:txBody><a:tcPr/></a:tc>";
    auto tc = [&cell](const std::string& text) {
        std::string c = cell;
        c.replace(c.find('%'), 1, para(run(text)));
        return c;
    };
    // Two rows of two cells; the texts are expected row by row, each on its own line: c11, c12,
    // c21, c22.
    const std::string table =
        "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"5\" name=\"Table\"/>"
        "<p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr><p:xfrm/><a:graphic>"
        "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/table\"><a:tbl>"
        "<a:tblPr firstRow=\"1\"/><a:tblGrid><a:gridCol w=\"1\"/><a:gridCol w=\"1\"/></a:tblGrid>"
        "<a:tr h=\"1\">" +
        tc("c11") + tc("c12") + "</a:tr><a:tr h=\"1\">" + tc("c21") + tc("c22") +
        "</a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
    // The second shape sits two groups deep, so text must be found at any nesting and come out in
    // document order.
    const std::string group = "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"6\" name=\"G\"/><p:cNvGrpSpPr/>"
                              "<p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>" +
                              shape(para(run("in group"))) + "<p:grpSp>" +
                              shape(para(run("deeper"))) + "</p:grpSp></p:grpSp>";
    // Both branches hold a shape, but the expected text has "fallback" and no "choice".
    const std::string alternate = "<mc:AlternateContent><mc:Choice Requires=\"p14\">" +
                                  shape(para(run("choice"))) + "</mc:Choice><mc:Fallback>" +
                                  shape(para(run("fallback"))) +
                                  "</mc:Fallback></mc:AlternateContent>";
    // Breaks, a field, an empty paragraph, runs and texts below foreign
    // wrappers, a text holding an element, properties between the runs.
    const std::string odd =
        shape(para(run("one") + "<a:br><a:rPr lang=\"en-US\"/></a:br>" + run("two") +
                   "<a:fld id=\"{1}\" type=\"slidenum\"><a:rPr/><a:t>9</a:t></a:fld>") +
              "<a:p><a:endParaRPr lang=\"en-US\"/></a:p>" +
              para(kWrap + run("hidden") + "</x:w>" + "<a:r><a:rPr/>" + kWrap +
                   "<a:t>hidden too</a:t></x:w><a:t>sh" + kWrap + "o</x:w>wn</a:t></a:r>"));
    // The header shape comes last of the placeholders, yet its text is expected ahead of the body,
    // since headers have a collector of their own. The 7 of the slide number must vanish. The
    // table, group and other shapes that follow have no placeholder and must land in the body
    // again.
    const std::string slide1 = part(
        "sld", shape(para(run("Title")), ph("title")) + shape(para(run("Body")), ph("body")) +
                   shape(para(run("Footer")), ph("ftr")) + shape(para(run("7")), ph("sldNum")) +
                   shape(para(run("Header")), ph("hdr")) + table + group + alternate + odd);
    // The sldImg type has no branch of its own in the reader, so its text is kept as body text.
    // The two runs of the second shape must join into the single line "Note text".
    const std::string notes =
        part("notes", shape(para(run("slide image")), ph("sldImg")) +
                          shape(para(run("Note") + run(" text")), ph("body")));
    // Nothing is written between two comments, so these are expected as "FirstSecond".
    const std::string commentList =
        std::string("<p:cmLst ") + kNs +
        "><p:cm authorId=\"0\" idx=\"1\"><p:pos x=\"0\" y=\"0\"/><p:text>First</p:text></p:cm>"
        "<p:cm authorId=\"0\" idx=\"2\"><p:pos x=\"0\" y=\"0\"/><p:text>Second</p:text></p:cm>"
        "</p:cmLst>";
    // The title is to be dropped because masters are read with keepTitleBody 0; the footer and the
    // shape without a placeholder are kept.
    const std::string master = part("sldMaster", shape(para(run("Master title")), ph("title")) +
                                                     shape(para(run("Master foot")), ph("ftr")) +
                                                     shape(para(run("Master body"))));
    qftest::TempDir dir;
    const std::string file =
        presentation("<p:sldId id=\"256\" r:id=\"rId1\"/>")
            .rels("ppt/presentation.xml", {{"rId1", "slide", "slides/slide1.xml"},
                                           {"rIdM", "slideMaster", "slideMasters/master1.xml"}})
            .part("ppt/slides/slide1.xml", slide1)
            .rels("ppt/slides/slide1.xml", {{"rIdN", "notesSlide", "../notesSlides/notes1.xml"},
                                            {"rIdC", "comments", "../comments/comment1.xml"}})
            .part("ppt/notesSlides/notes1.xml", notes)
            .part("ppt/comments/comment1.xml", commentList)
            .part("ppt/slideMasters/master1.xml", master)
            .write(dir, "structure.pptx");
    // Shared by both runs below, as 0x40000 does not change the body. The break splits "one" and
    // "two"; the field's 9, the empty paragraph and the two hidden texts leave no trace; "shown"
    // is put together from "sh", the wrapped "o" and "wn".
    const std::string body = "Title\nBody\nc11\nc12\nc21\nc22\nin group\ndeeper\nfallback\n"
                             "one\ntwo\nshown\n";
    // Without options the master's footer comes before its body, and the slide's header and footer
    // enclose its body. Headers and footers are plain lines here.
    EXPECT_EQ("Master foot\nMaster body\nHeader\n" + body + "Footer\nslide image\nNote text\n" +
                  "FirstSecond",
              convert("pptx2013", file));
    // With 0x40000 headers and footers get their markers and the slide ends with a page marker,
    // while the master body, notes and comments stay unmarked.
    EXPECT_EQ("<SlideMasterFooter:Master foot>\nMaster body\n<SlideHeader:Header>\n" + body +
                  "<SlideFooter:Footer>\n<page>\nslide image\nNote text\nFirstSecond",
              convert("pptx2013", file, 0x40000));
}

TEST(PptxStructure, ASlideBuildsAFewElementsAShape)
{
    // Enough shapes that the cost of each one outweighs the fixed cost of the part roots and the
    // master. Written out, a shape here has 23 elements, so full trees would come to some 46000.
    const int shapes = 2000;
    std::string all;
    for (int i = 0; i < shapes; ++i)
        all += shape(para(run("s" + std::to_string(i))));
    qftest::TempDir dir;
    const std::string file =
        presentation("<p:sldId id=\"256\" r:id=\"rId1\"/>")
            .rels("ppt/presentation.xml", {{"rId1", "slide", "slides/slide1.xml"},
                                           {"rIdM", "slideMaster", "slideMasters/master1.xml"}})
            .part("ppt/slides/slide1.xml", part("sld", all))
            .part("ppt/slideMasters/master1.xml", part("sldMaster", ""))
            .write(dir, "shapes.pptx");
    // The document is made here and not through convert(), because its slideElementsBuilt has to
    // be read after the conversion.
    ZtCommonNS::ZtPtr<Vyr_Txpptx::PptxDocument> doc(new Vyr_Txpptx::PptxDocument());
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", 0);
    std::ostringstream os;
    ASSERT_EQ(0, doc->getTextContent(
                     "ptx", "vyr_txpptx", reinterpret_cast<const unsigned char*>(file.c_str()),
                     nullptr, nullptr, &os, nullptr, ti, nullptr, nullptr, nullptr, nullptr));
    // Checks that the last two shapes arrived, so that a low element count cannot come from text
    // that was lost.
    EXPECT_NE(std::string::npos, plain(os.str()).find("s1998\ns1999\n"));
    // Kept in the test report, so the true count can be seen when the test passes too. The limit
    // below is 2000 * 7 + 50 = 14050: seven elements for each shape, and 50 for the roots and
    // whatever else is built once.
    RecordProperty("elementsBuilt", std::to_string(doc->slideElementsBuilt));
    // A shape: itself, its paragraph with the paragraph's properties and
    // end, the run with its properties and text; its names, geometry, body
    // properties and the elements inside the run properties are left out.
    EXPECT_LE(doc->slideElementsBuilt, uint64_t(shapes) * 7 + 50) << doc->slideElementsBuilt;
}

} // namespace
