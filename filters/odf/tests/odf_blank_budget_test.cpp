// The blanks that space elements ask for, counted per document against
// their budget (64 MB, or 100 times the package's size where that is more;
// in a spreadsheet, the budget of repeated copies too), and paragraphs
// written out as they are read rather than held whole.
#include "OdfTestPackage.h"
#include "bytes_in_use.h"
#include "vyr_comm.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <streambuf>
#include <string>
#include <vector>

using namespace xmltest;
using qftest::textInfo;

namespace {

constexpr uint64_t kBlankBudget = uint64_t(64) << 20;
constexpr uint64_t kRepeatBudget = uint64_t(1) << 23;
// One element asks for the most blanks one element may give.
const std::string kSpace = "<text:s text:c=\"1024\"/>";

std::string times(const std::string& unit, size_t n)
{
    std::string s;
    s.reserve(unit.size() * n);
    for (size_t i = 0; i < n; ++i)
        s += unit;
    return s;
}

// The blanks count elements of 1,024 blanks in a row give when the first
// `room` blanks are all the budget pays for: whole elements while it
// lasts, none after (each stands after a blank).
uint64_t blanksWithin(uint64_t room, uint64_t count)
{
    return std::min(count, room / 1024) * 1024;
}

// What the stream entry writes, counted, with the bytes the allocator has
// out sampled at each write: a text built whole before it is written shows
// its size there.
class Counted : public std::streambuf
{
public:
    explicit Counted(int64_t base) : base(base) {}
    uint64_t size = 0;
    int64_t base;
    int64_t peak = 0;
    std::string head, tail;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        peak = std::max(peak, qftest::bytesInUse() - base);
        size += static_cast<uint64_t>(n);
        if (head.size() < 64)
            head.append(s, std::min<size_t>(static_cast<size_t>(n), 64 - head.size()));
        tail.append(s, static_cast<size_t>(n));
        if (tail.size() > 256)
            tail.erase(0, tail.size() - 64);
        return n;
    }
    int_type overflow(int_type c) override
    {
        char ch = static_cast<char>(c);
        xsputn(&ch, 1);
        return c;
    }
};

struct Outcome {
    int status;
    uint64_t size;
    int64_t peak;
    std::string head, tail, log;
    std::vector<std::string> reports;
};

// What the error callback heard: "tag code: message" a report.
std::vector<std::string> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.push_back(std::string(e->DtctResult) + " " + std::to_string(e->ErrCode) + ": " +
                        VYR_TextCutMessage(e));
    return 1;
}

// The package through the stream entry, UTF-8 with LF line ends and a log.
Outcome run(const std::string& kind, const std::string& package)
{
    qftest::TempDir dir;
    const std::string in = dir.write("in." + kind, package);
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LINEEND_3 | QF_OPT_LOG);
    Counted out(qftest::bytesInUse());
    std::ostream os(&out);
    g_reports.clear();
    const int status = plugin(kind).getTextStream(in.c_str(), &os, &ti, nullptr, recordReport);
    const std::string log = in + "." + kind + ".log";
    return {status,   out.size, out.peak,
            out.head, out.tail, qftest::fileExists(log) ? qftest::readFile(log) : std::string(),
            g_reports};
}

const std::string kBom = "\xEF\xBB\xBF";

TEST(OdfBlankBudget, SpaceElementsPastTheBudgetAddNoRunsOfBlanks)
{
    // 100,000 elements of 1,024 blanks (a package of a few hundred KB asks
    // for 100 MB): the budget pays for 64 MB of them, and for the line ends
    // (as CR LF) of the paragraphs that hold nothing else; past it an
    // element after a blank or at the start of a line gives nothing, and a
    // paragraph of such elements no line end, wherever they stand in the
    // document.
    const size_t n = 100000;
    const uint64_t blanks = blanksWithin(kBlankBudget, n);
    // Lines of one element pay 1,026, those of two (one in the note)
    // 2,050; the budget runs out in one of two, after its first element.
    const uint64_t lone = n / 4, roomForPairs = kBlankBudget - lone * 1026,
                   pairs = roomForPairs / 2050;
    ASSERT_GE(roomForPairs - pairs * 2050, 1024u);
    // Lines of 500 elements pay 512,002; the budget runs out in the 132nd,
    // after 35 elements.
    const uint64_t halves = kBlankBudget / 512002;
    ASSERT_EQ(35u, (kBlankBudget - halves * 512002) / 1024);
    const std::string para = "<text:p>a" + times(kSpace, n) + "b</text:p>";
    // A quarter in paragraphs of their own, the rest in paragraphs whose
    // notes hold as many again.
    std::string mixed;
    for (size_t i = 0; i < n / 4; ++i)
        mixed += "<text:p>" + kSpace + "</text:p>";
    for (size_t i = 0; i < 3 * n / 8; ++i)
        mixed += "<text:p>" + kSpace + "<text:note><text:note-body><text:p>" + kSpace +
                 "</text:p></text:note-body></text:note></text:p>";
    // 100 slides of 500 elements on the slide and 500 in its notes.
    std::string slides;
    const std::string half = "<text:p>" + times(kSpace, n / 200) + "</text:p>";
    for (size_t i = 0; i < 100; ++i)
        slides += "<draw:page><draw:frame><draw:text-box>" + half +
                  "</draw:text-box></draw:frame><presentation:notes><draw:frame><draw:text-box>" +
                  half + "</draw:text-box></draw:frame></presentation:notes></draw:page>";
    const struct {
        const char* label;
        const char* kind;
        std::string body;
        uint64_t size;
    } cases[] = {
        {"one paragraph", "odt", "<office:text>" + para + "</office:text>",
         kBom.size() + 1 + blanks + 1 + 1},
        {"paragraphs and notes", "odt", "<office:text>" + mixed + "</office:text>",
         kBom.size() + lone * 1025 + pairs * 2049 + 1025},
        {"slides and notes", "odp", "<office:presentation>" + slides + "</office:presentation>",
         kBom.size() + halves * 512001 + 35 * 1024 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string package = odftest::deflatedPackage(c.kind, c.body);
        ASSERT_LT(package.size() * 100, kBlankBudget);
        Outcome r = run(c.kind, package);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(c.size, r.size);
        EXPECT_NE(std::string::npos,
                  r.log.find("Part content.xml of the package asks for too many blanks"))
            << r.log;
        // The caller hears of the cut once, behind the engine tag.
        EXPECT_EQ(r.reports, std::vector<std::string>{std::string(c.kind) +
                                                      " 3008: Part content.xml of the package "
                                                      "asks for too many blanks: each space "
                                                      "element past the budget gave one at most."});
    }
}

TEST(OdfBlankBudget, WhatSpaceElementsWriteStaysWithinTheBudgetInEveryShape)
{
    // Packages of a few hundred KB (a budget of 64 MB) whose text is made
    // of space elements alone: blanks and the line ends of the paragraphs
    // that hold them. However they are laid out, the document writes no
    // more than its budget (and a line end), and spends it: the text before
    // the cut is all there.
    const size_t n = 100000;
    std::string lone, slides;
    for (size_t i = 0; i < n; ++i)
        lone += "<text:p>" + kSpace + "</text:p>";
    for (size_t i = 0; i < n / 100; ++i)
        slides += "<draw:page><draw:frame><draw:text-box><text:p>" + times(kSpace, 50) +
                  "</text:p></draw:text-box></draw:frame><presentation:notes><draw:frame>"
                  "<draw:text-box><text:p>" +
                  times(kSpace, 50) +
                  "</text:p></draw:text-box></draw:frame></presentation:notes>"
                  "</draw:page>";
    const struct {
        const char* label;
        const char* kind;
        std::string body;
    } cases[] = {
        {"paragraphs of one element", "odt", "<office:text>" + lone + "</office:text>"},
        {"one paragraph", "odt",
         "<office:text><text:p>" + times(kSpace, n) + "</text:p></office:text>"},
        // Elements of one blank, then elements of many.
        {"single blanks first", "odt",
         "<office:text><text:p>" + times("<text:s/>", 1 << 20) + times(kSpace, n) +
             "</text:p></office:text>"},
        {"slides and notes", "odp", "<office:presentation>" + slides + "</office:presentation>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string package = odftest::deflatedPackage(c.kind, c.body);
        ASSERT_LT(package.size() * 100, kBlankBudget);
        Outcome r = run(c.kind, package);
        EXPECT_EQ(0, r.status);
        // The line end of the paragraph that spent the last of the budget
        // is written on top of it: that paragraph holds blanks.
        EXPECT_LE(r.size, kBom.size() + kBlankBudget + 1);
        // A line end is paid for as CR LF, written here as LF alone.
        EXPECT_GE(r.size, kBom.size() + kBlankBudget - kBlankBudget / 64);
        EXPECT_EQ(1u, r.reports.size());
    }
}

TEST(OdfBlankBudget, PastTheBudgetAnElementStillPartsWords)
{
    // Once the budget is spent an element gives one blank where it stands
    // after a word, and none after a blank or at the start of a line: the
    // words stay apart, the runs of elements add nothing.
    const size_t n = 70000;
    const std::string body = "<office:text><text:p>" + times(kSpace, n) + "</text:p><text:p>a" +
                             kSpace + kSpace + "b<text:tab/>" + kSpace + "c</text:p><text:p>" +
                             kSpace + "</text:p><text:p/></office:text>";
    Outcome r = run("odt", odftest::deflatedPackage("odt", body));
    EXPECT_EQ(0, r.status);
    // The first paragraph spends the budget (its line end is written: it
    // holds blanks); the paragraph of one element past it writes nothing,
    // not even its line end; the empty one writes its line end as ever.
    EXPECT_EQ(kBom.size() + kBlankBudget + 1 + 6 + 1, r.size);
    EXPECT_EQ("\na b\tc\n\n", r.tail.substr(r.tail.size() - 8));
}

TEST(OdfBlankBudget, ASpreadsheetCountsItsCellsBlanksWithTheCopiesOfItsRepeats)
{
    // 100 cells of 1,000 elements each: in a sheet the blanks and the copies
    // that repeats make share one budget of 8,388,608 characters.
    const size_t cells = 100, each = 1000;
    std::string row;
    for (size_t i = 0; i < cells; ++i)
        row += "<table:table-cell><text:p>" + times(kSpace, each) + "</text:p></table:table-cell>";
    const std::string body = "<office:spreadsheet><table:table table:name=\"S\"><table:table-row>" +
                             row + "</table:table-row></table:table></office:spreadsheet>";
    Outcome r = run("ods", odftest::deflatedPackage("ods", body));
    EXPECT_EQ(0, r.status);
    // The label line, then the quoted cells and their separators: the
    // cells past the budget are empty.
    EXPECT_EQ(kBom.size() + 2 + blanksWithin(kRepeatBudget, cells * each) + 2 * cells + cells - 1,
              r.size);
    EXPECT_NE(std::string::npos,
              r.log.find("Part content.xml of the package asks for too many blanks"))
        << r.log;
}

TEST(OdfBlankBudget, TheBudgetGrowsWithThePackage)
{
    // A package of more than 671,089 bytes pays for 100 blanks per byte: a
    // picture of a megabyte (stored, as pictures are) buys the blanks that
    // 64 MB would not.
    std::string picture;
    for (uint32_t x = 12345; picture.size() < 1000000;) {
        x = x * 1103515245u + 12345u;
        picture += static_cast<char>(x >> 24);
    }
    const size_t n = 90000;
    const std::string body = "<office:text><text:p>" + times(kSpace, n) + "</text:p></office:text>";
    const std::string package =
        odftest::deflatedPackage("odt", body, {{"Pictures/1.png", picture}});
    ASSERT_GT(package.size() * 100, uint64_t(n) * 1024);
    ASSERT_GT(uint64_t(n) * 1024, kBlankBudget);
    Outcome r = run("odt", package);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(kBom.size() + uint64_t(n) * 1024 + 1, r.size);
    EXPECT_EQ(std::string::npos, r.log.find("too many blanks")) << r.log;
    EXPECT_TRUE(r.reports.empty());
}

TEST(OdfBlankBudget, ALongParagraphIsWrittenAsItIsRead)
{
    // 65,536 elements of 1,024 blanks within the budget: 64 MB of text in
    // one paragraph, which held whole would take 128 MB as UTF-16 before
    // its first byte went out.
    const size_t n = 65536;
    for (const char* kind : {"odt", "odp"}) {
        SCOPED_TRACE(kind);
        const std::string para = "<text:p>" + times(kSpace, n) + "</text:p>";
        const std::string body =
            std::string(kind) == "odt"
                ? "<office:text>" + para + "</office:text>"
                : "<office:presentation><draw:page>" + para + "</draw:page></office:presentation>";
        Outcome r = run(kind, odftest::deflatedPackage(kind, body));
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(kBom.size() + uint64_t(n) * 1024 + 1, r.size);
        EXPECT_LT(r.peak, int64_t(4) << 20);
    }
}

TEST(OdfBlankBudget, OrdinaryTextIsWrittenAsBefore)
{
    // Pieces of a paragraph written as they come keep the characters that
    // a paragraph held whole gave: a blank between a note and the words
    // around it, only where none is there already, and pairs of 16-bit
    // units that the pieces' edges split.
    const std::string body =
        "<office:text><text:p>word<text:note><text:note-body><text:p>note</text:p></text:note-body>"
        "</text:note>after <text:span>\xF0\x9F\x98\x80</text:span><text:s "
        "text:c=\"2\"/>end</text:p>"
        "<text:p>x<text:tab/>y<text:line-break/>z</text:p></office:text>";
    Outcome r = run("odt", odftest::deflatedPackage("odt", body));
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(kBom + "word note after \xF0\x9F\x98\x80  end\nx\ty\nz\n", r.head);
}

} // namespace
