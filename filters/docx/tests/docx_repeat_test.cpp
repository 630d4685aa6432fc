// Parts that a document names more than once (one header for every
// section, a header reference naming the document itself): each part is
// read and written once, where it is first named.
#include "xml_package.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <string>

using namespace xmltest;

namespace {

const char* const kNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships\"";

std::string paragraph(const std::string& text)
{
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

std::string section(const char* header, const char* footer)
{
    return std::string("<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"") +
           header + "\"/><w:footerReference w:type=\"default\" r:id=\"" + footer +
           "\"/></w:sectPr></w:pPr></w:p>";
}

// A document of the given body, with headers Head (rIdH) and Head2
// (rIdH2), the footer Foot (rIdF), and rIdSelf naming the document part.
std::string document(const qftest::TempDir& dir, const std::string& body)
{
    return OoxPackage("word/document.xml", "application/vnd.openxmlformats-officedocument."
                                           "wordprocessingml.document.main+xml")
        .part("word/document.xml",
              std::string("<w:document ") + kNs + "><w:body>" + body + "</w:body></w:document>")
        .rels("word/document.xml", {{"rIdH", "header", "header1.xml"},
                                    {"rIdH2", "header", "header2.xml"},
                                    {"rIdF", "footer", "footer1.xml"},
                                    {"rIdSelf", "header", "document.xml"}})
        .part("word/header1.xml",
              std::string("<w:hdr ") + kNs + ">" + paragraph("Head") + "</w:hdr>")
        .part("word/header2.xml",
              std::string("<w:hdr ") + kNs + ">" + paragraph("Head2") + "</w:hdr>")
        .part("word/footer1.xml",
              std::string("<w:ftr ") + kNs + ">" + paragraph("Foot") + "</w:ftr>")
        .write(dir, "sections.docx");
}

std::string text(const std::string& file, uint32_t option = 0)
{
    return convert("docx2016", file, option);
}

TEST(DocxRepeat, SectionsSharingAHeaderWriteItOnce)
{
    qftest::TempDir dir;
    const std::string file =
        document(dir, paragraph("Body") + section("rIdH", "rIdF") + section("rIdH2", "rIdF") +
                          section("rIdH", "rIdF") + section("rIdSelf", "rIdF"));
    EXPECT_EQ("Body\n\n\n\n\nHead\nHead2\nFoot\n", text(file));
    // The tags too stand once for each part.
    EXPECT_EQ("Body\n\n\n\n\n<Header:Head\n>\n<Header:Head2\n>\n<Footer:Foot\n>\n",
              text(file, 0x40000));
}

TEST(DocxRepeat, OutputDoesNotGrowWithTheReferences)
{
    qftest::TempDir dir;
    const std::string refs = repeated("<w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
                                      "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/>",
                                      5000);
    const std::string file = document(dir, paragraph("Body") + "<w:sectPr>" + refs + "</w:sectPr>");
    EXPECT_EQ("Body\nHead\nFoot\n", text(file));
}

} // namespace
