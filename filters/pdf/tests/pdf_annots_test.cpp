// Annotation text in the PDF filter's output, as a host gets it: the
// comments of a LibreOffice export and the annotations of a hand-built
// page, after the page text, top to bottom.
#include "filter_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string engineFixture(const char* name)
{
    return std::string(QF_PDF_ENGINE_FIXTURES) + "/" + name;
}

std::string extractText(const char* name)
{
    const qftest::Extracted e = qftest::extract(
        engineFixture(name), qftest::textInfo("UTF-8", 0x40000), qftest::docInfo(-1, 2000));
    EXPECT_EQ(e.status, 0) << name;
    return qftest::withoutUtf8Bom(e.bytes);
}

} // namespace

TEST(Annotations, LibreOfficeCommentsArePrinted)
{
    const std::string t = extractText("annot_lo_comments.pdf");
    const size_t body = t.find("Second paragraph.");
    const size_t first = t.find("Comment on the first paragraph");
    const size_t second = t.find("Zweiter Kommentar: caf\xC3\xA9");
    ASSERT_NE(body, std::string::npos) << t;
    ASSERT_NE(first, std::string::npos) << t;
    ASSERT_NE(second, std::string::npos) << t;
    EXPECT_LT(body, first);
    EXPECT_LT(first, second);
}

TEST(Annotations, HandBuiltPageInReadingOrder)
{
    const std::string t = extractText("annot_page.pdf");
    const char* const order[] = {"Page text",    "Upper note",    "Struck",
                                 "FreeNested",   "Square box",    "By reference",
                                 "attached.txt", "Left",          "Right",
                                 "Seven",        "Six",           "Five",
                                 "Third page",   "Broken square", "Through a referenced array"};
    size_t at = 0;
    for (const char* s : order) {
        const size_t found = t.find(s, at);
        ASSERT_NE(found, std::string::npos) << s << "\n" << t;
        at = found;
    }
    // Popups, widgets and links add no text of their own.
    EXPECT_EQ(t.find("widget text"), std::string::npos) << t;
}

TEST(Annotations, AttachedFilesHandedOn)
{
    // Both attachments name the same payload; each is handed on.
    const qftest::Extracted e =
        qftest::extract(engineFixture("annot_page.pdf"), qftest::textInfo("UTF-8", 0x1000),
                        qftest::docInfo(-1, 2000));
    EXPECT_EQ(e.status, 0);
    const std::string t = e.bytes;
    const size_t first = t.find("attached payload");
    ASSERT_NE(first, std::string::npos) << t;
    EXPECT_NE(t.find("attached payload", first + 1), std::string::npos) << t;
    // Refused under 0x2000, the text kept.
    const qftest::Extracted r =
        qftest::extract(engineFixture("annot_page.pdf"), qftest::textInfo("UTF-8", 0x2000),
                        qftest::docInfo(-1, 2000));
    EXPECT_EQ(r.status, QF_ERR_EMBED_REFUSED);
    EXPECT_NE(r.bytes.find("Upper note"), std::string::npos);
}
