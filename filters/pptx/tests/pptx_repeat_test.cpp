// Parts that a presentation names more than once (a slide listed again and
// again, notes shared by slides, a master listed twice, a diagram naming
// its own data part): each part is read and written once, at its first
// reference, while every slide entry keeps its number.
#include "xml_package.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xmltest;

namespace {

const char* const kNs = "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships\" "
                        "xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"";

std::string shape(const std::string& text, const std::string& ph = "")
{
    return "<p:sp><p:nvSpPr><p:nvPr>" + (ph.empty() ? "" : "<p:ph type=\"" + ph + "\"/>") +
           "</p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:t>" + text +
           "</a:t></a:r></a:p></p:txBody></p:sp>";
}

std::string part(const std::string& root, const std::string& shapes)
{
    return "<p:" + root + " " + kNs + "><p:cSld><p:spTree>" + shapes +
           "</p:spTree></p:cSld></p:" + root + ">";
}

// A presentation whose slide list holds the given relationship ids.
OoxPackage presentation(const std::string& slideIds, const std::string& masterIds = "")
{
    OoxPackage p("ppt/presentation.xml", "application/vnd.openxmlformats-officedocument."
                                         "presentationml.presentation.main+xml");
    p.part("ppt/presentation.xml",
           std::string("<p:presentation ") + kNs + ">" +
               (masterIds.empty() ? "" : "<p:sldMasterIdLst>" + masterIds + "</p:sldMasterIdLst>") +
               "<p:sldIdLst>" + slideIds + "</p:sldIdLst></p:presentation>");
    return p;
}

std::string slideId(const char* rid)
{
    return std::string("<p:sldId id=\"256\" r:id=\"") + rid + "\"/>";
}

// Slides One (rId1) and Two (rId2) sharing one notes part; One has a
// comments part. The master is listed twice.
std::string sharedParts(const qftest::TempDir& dir, const std::string& slideIds)
{
    return presentation(slideIds, "<p:sldMasterId r:id=\"rIdM\"/><p:sldMasterId r:id=\"rIdM\"/>")
        .rels("ppt/presentation.xml", {{"rId1", "slide", "slides/slide1.xml"},
                                       {"rId2", "slide", "slides/slide2.xml"},
                                       {"rIdM", "slideMaster", "slideMasters/master1.xml"}})
        .part("ppt/slides/slide1.xml", part("sld", shape("One")))
        .rels("ppt/slides/slide1.xml", {{"rIdN", "notesSlide", "../notesSlides/notes1.xml"},
                                        {"rIdC", "comments", "../comments/comment1.xml"}})
        .part("ppt/slides/slide2.xml", part("sld", shape("Two")))
        .rels("ppt/slides/slide2.xml", {{"rIdN", "notesSlide", "../notesSlides/notes1.xml"}})
        .part("ppt/notesSlides/notes1.xml", part("notes", shape("Note", "body")))
        .part("ppt/comments/comment1.xml",
              std::string("<p:cmLst ") + kNs + "><p:cm><p:text>C</p:text></p:cm></p:cmLst>")
        .part("ppt/slideMasters/master1.xml", part("sldMaster", shape("Master")))
        .write(dir, "shared.pptx");
}

std::string text(const std::string& file, uint32_t option = 0)
{
    return convert("pptx2013", file, option);
}

TEST(PptxRepeat, EachPartIsWrittenOnce)
{
    qftest::TempDir dir;
    const std::string file =
        sharedParts(dir, slideId("rId1") + slideId("rId1") + slideId("rId2") + slideId("rId1"));
    EXPECT_EQ("Master\nOne\nTwo\nNote\nC", text(file));
    // A repeated entry is no page of the full output either.
    EXPECT_EQ("Master\nOne\n<page>\nTwo\n<page>\nNote\nC", text(file, 0x40000));
}

TEST(PptxRepeat, EveryEntryKeepsItsNumber)
{
    qftest::TempDir dir;
    const std::string file =
        sharedParts(dir, slideId("rId1") + slideId("rId1") + slideId("rId2") + slideId("rId1"));
    // A call for one slide reads that entry's parts, whatever entry named
    // them before.
    expectPages("pptx2013", file, {"One\nNote\nC", "One\nNote\nC", "Two\nNote\n", "One\nNote\nC"});
}

TEST(PptxRepeat, OutputDoesNotGrowWithTheReferences)
{
    qftest::TempDir dir;
    const std::string file = sharedParts(dir, repeated(slideId("rId1"), 2000));
    EXPECT_EQ("Master\nOne\nNote\nC", text(file));
}

TEST(PptxRepeat, DiagramNamingItsOwnDataPart)
{
    // The data part names itself twice: followed, it would be read 2^8
    // times down to the depth limit.
    const std::string frame = "<p:graphicFrame><a:graphic><a:graphicData>"
                              "<dgm:relIds r:dm=\"rIdD\"/></a:graphicData></a:graphic>"
                              "</p:graphicFrame>";
    const std::string data = std::string("<dgm:dataModel ") + kNs +
                             "><dgm:ptLst><dgm:pt><dgm:t><a:p><a:r><a:t>D</a:t></a:r></a:p>"
                             "</dgm:t></dgm:pt></dgm:ptLst><dgm:relIds r:dm=\"rIdD\"/>"
                             "<dgm:relIds r:dm=\"rIdD\"/></dgm:dataModel>";
    qftest::TempDir dir;
    const std::string file =
        presentation(slideId("rId1"))
            .rels("ppt/presentation.xml", {{"rId1", "slide", "slides/slide1.xml"}})
            .part("ppt/slides/slide1.xml", part("sld", shape("S") + frame))
            .rels("ppt/slides/slide1.xml", {{"rIdD", "diagramData", "../diagrams/data1.xml"}})
            .part("ppt/diagrams/data1.xml", data)
            .rels("ppt/diagrams/data1.xml", {{"rIdD", "diagramData", "data1.xml"}})
            .write(dir, "diagram.pptx");
    EXPECT_EQ("S\nD\n", text(file));
}

} // namespace
