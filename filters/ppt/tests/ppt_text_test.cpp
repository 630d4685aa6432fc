// The order of a presentation's text and its tags: masters, headers and
// footers, slides, notes; page entries; the slide walk's rules for text in
// the slide list, program tags and WordArt; the persist directory of
// incrementally saved files.
#include "ppt_test_support.h"

#include <gtest/gtest.h>

using namespace ppttest;

namespace {

struct OrderCase {
    const char* label;
    uint32_t option;
    const char* text; // "\n" is one line end
};

void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.label;
}

// deck.ppt (LibreOffice): a master text box outside placeholders, two
// slides with their own footer, notes on slide 2.
const OrderCase kDeckOrder[] = {
    {"plain", 0,
     "Master box text\nFooter words\nFirst slide title\nBody line one\n"
     "Footer words\nSecond slide title\nLoose box text\nNotes of slide two\n"},
    {"tags", 0x2,
     "Master box text\n<slide>\n<headerfooter>\nFooter words</headerfooter>\n\n"
     "First slide title\nBody line one\n</slide>\n"
     "<slide>\n<headerfooter>\nFooter words</headerfooter>\n\n"
     "Second slide title\nLoose box text\n</slide>\n"
     "<notes>\nNotes of slide two\n</notes>\n"},
    {"page_marks", 0x40000,
     "Master box text\n<SildeFooter:Footer words>\n\nFirst slide title\nBody line one\n"
     "<page>\n<SildeFooter:Footer words>\n\nSecond slide title\nLoose box text\n"
     "Notes of slide two\n"},
    {"page_marks_and_tags", 0x40002,
     "Master box text\n<SildeFooter:Footer words>\n</headerfooter>\n\nFirst slide title\n"
     "Body line one\n<page>\n<SildeFooter:Footer words>\n</headerfooter>\n\n"
     "Second slide title\nLoose box text\nNotes of slide two\n"},
    {"no_footers", 0x80000,
     "Master box text\nFirst slide title\nBody line one\nSecond slide title\nLoose box text\n"
     "Notes of slide two\n"},
    // without headers and footers the page marks leave the tags of 0x2 alone
    {"no_footers_marks_tags", 0xC0002,
     "Master box text\n<slide>\nFirst slide title\nBody line one\n</slide>\n<page>\n<slide>\n"
     "Second slide title\nLoose box text\n</slide>\n<notes>\nNotes of slide two\n</notes>\n"},
};

class DeckOrder : public ::testing::TestWithParam<OrderCase>
{};

TEST_P(DeckOrder, FileAndStreamEntriesWriteTheSameText)
{
    const OrderCase& c = GetParam();
    Extracted file = extractFixture("deck.ppt", c.option);
    EXPECT_EQ(QF_OK, file.status);
    EXPECT_EQ(utf8Output(c.text), file.bytes);
    Extracted stream = extractStream(fixture("deck.ppt"), textInfo("UTF-8", c.option));
    EXPECT_EQ(QF_OK, stream.status);
    EXPECT_EQ(file.bytes, stream.bytes);
}

INSTANTIATE_TEST_SUITE_P(Options, DeckOrder, ::testing::ValuesIn(kDeckOrder),
                         [](const ::testing::TestParamInfo<OrderCase>& i) {
                             return std::string(i.param.label);
                         });

TEST(PptPages, OneSlideWithTheMastersTextAndItsNotes)
{
    int page = 2;
    Extracted r = extractPage(fixture("deck.ppt"), &page, textInfo("UTF-8", 0x40000));
    EXPECT_EQ(QF_OK, r.status);
    // a page entry writes no "<page>"
    EXPECT_EQ(utf8Output("Master box text\n<SildeFooter:Footer words>\n\nSecond slide title\n"
                         "Loose box text\nNotes of slide two\n"),
              r.bytes);

    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo("UTF-8");
    VYR_DOCINFO di = docInfo();
    page = 1;
    EXPECT_EQ(QF_OK, GetPageTextStreamWithErrCallback(fixture("deck.ppt").c_str(), &os, &ti, &page,
                                                      &di, nullptr));
    EXPECT_EQ(utf8Output("Master box text\nFooter words\nFirst slide title\nBody line one\n"),
              os.str());
}

TEST(PptPages, PageZeroCountsAndAPageBeyondTheLastIsNoText)
{
    int page = 0;
    Extracted count = extractPage(fixture("deck.ppt"), &page, textInfo());
    EXPECT_EQ(QF_OK, count.status);
    EXPECT_EQ(2, page);
    // the masters' text is written in every call, the count request too
    EXPECT_EQ(utf8Output("Master box text\n"), count.bytes);

    page = 3;
    Extracted beyond = extractPage(fixture("deck.ppt"), &page, textInfo());
    EXPECT_EQ(QF_ERR_NO_TEXT, beyond.status);
    EXPECT_FALSE(beyond.exists);

    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo("UTF-8");
    VYR_DOCINFO di = docInfo();
    page = 0;
    EXPECT_EQ(QF_OK, GetPageTextStreamWithErrCallback(fixture("writer.ppt").c_str(), &os, &ti,
                                                      &page, &di, nullptr));
    EXPECT_EQ(8, page);
    EXPECT_EQ("", os.str());
}

// walk.ppt (script-made, see the fixtures' README).
TEST(PptSlideWalk, ListTextTagsWordArtAndHeadersFooters)
{
    Extracted r = extractFixture("walk.ppt");
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(utf8Output("Master words\n" // master box outside placeholders
                         "Slide footer\n" // the document's slide footer
                         "Notes header\nNotes footer\n"
                         "List one\nBox one\n" // slide-list text before the container's
                         "___PPT10\n"          // a tag name only of version 0 is left out
                         "Bytes in tag\n"      // 8-bit text of a string tag still is written
                         "Box two\nArt words\n"
                         "Shown tag text\n" // a string tag after a binary one is text
                         "Blob text\n"      // binary tag data; its instance 2 string is not
                         "Notes two\n"),
              r.bytes);
}

TEST(PptSlideWalk, LabelsOfTheDocumentsHeadersAndFooters)
{
    Extracted r = extractFixture("walk.ppt", 0x40000);
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(0u, r.bytes.find(utf8Output("Master words\n<SildeFooter:Slide footer>\n\n"
                                          "<NotesHeader:Notes header>\n\n"
                                          "<NotesFooter:Notes footer>\n\nList one\n")));
    // page marks before every slide but the first, also before one without text
    EXPECT_NE(std::string::npos, r.bytes.find("Blob text\r\n<page>\r\nNotes two\r\n"));
}

TEST(PptPersist, NewestSaveWinsForSlidesAndMasters)
{
    // Two saves: the second rewrites the master and slide 2 (directory
    // entries for ids 2 and 4). FormatCode 7008 reads it the same way.
    const std::string text = utf8Output("Master new\nSlide one old\nSlide two new\n");
    EXPECT_EQ(text, extractFixture("incremental.ppt").bytes);
    Extracted r7008 = extract(fixture("incremental.ppt"), textInfo(), docInfo(-1, 7008));
    EXPECT_EQ(QF_OK, r7008.status);
    EXPECT_EQ(text, r7008.bytes);
}

// repeats.ppt (make_repeats_ppt.py): the slide list names slide A, then
// slide A again 1,000 times, then slide B; slide A has notes.
TEST(PptSlideList, ASlideNamedAgainIsWrittenOnce)
{
    // The whole text is the two slides' once: what the 1,000 repeated
    // entries add to the output is nothing, not 1,000 copies of slide A.
    const std::string once = utf8Output("List A\nSlide A\nSlide B\nNotes A\n");
    Extracted r = extractFixture("repeats.ppt");
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(once, r.bytes);
    EXPECT_EQ(once, extractStream(fixture("repeats.ppt"), textInfo()).bytes);
    // Page marks: one for each slide written.
    EXPECT_EQ(utf8Output("List A\nSlide A\n<page>\nSlide B\nNotes A\n"),
              extractFixture("repeats.ppt", 0x40000).bytes);

    // Every entry keeps its number: 1,002 pages, a repeated entry asked for
    // on its own is its slide, and the last entry is still slide B.
    int page = 0;
    EXPECT_EQ(QF_OK, extractPage(fixture("repeats.ppt"), &page, textInfo()).status);
    EXPECT_EQ(1002, page);
    const struct {
        int page;
        const char* text;
    } pages[] = {
        {1, "List A\nSlide A\nNotes A\n"}, {500, "Slide A\nNotes A\n"}, {1002, "Slide B\n"}};
    for (const auto& c : pages) {
        page = c.page;
        Extracted one = extractPage(fixture("repeats.ppt"), &page, textInfo());
        EXPECT_EQ(QF_OK, one.status) << c.page;
        EXPECT_EQ(utf8Output(c.text), one.bytes) << c.page;
    }
}

TEST(PptPersist, AnEditChainThatLoopsIsDamaged)
{
    for (uint32_t option : {0u, static_cast<uint32_t>(QF_OPT_WALK_LIMIT)}) {
        Extracted r = extractFixture("edit_loop.ppt", option);
        EXPECT_EQ(QF_ERR_FORMAT, r.status) << option;
        EXPECT_FALSE(r.exists);
    }
}

TEST(PptPersist, DualStorageIsReadOnBothWays)
{
    // The root holds a PowerPoint 95 document, PP97_DUALSTORAGE the 97 one.
    const std::string text = utf8Output("Dual 97 text\n");
    EXPECT_EQ(text, extractFixture("dual.ppt").bytes);
    Extracted withPassword = extract(fixture("dual.ppt"), textInfo(), docInfo(), "unused");
    EXPECT_EQ(QF_OK, withPassword.status);
    EXPECT_EQ(text, withPassword.bytes);
    int page = 1;
    EXPECT_EQ(text, extractPage(fixture("dual.ppt"), &page, textInfo()).bytes);
}

} // namespace
