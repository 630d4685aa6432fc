// The PDF filter through its exported entries, as a host calls them.
#include "filter_test_support.h"
#include "pdf_font_programs.h"
#include "pdf_test_docs.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kDir = QF_PDF_FIXTURES;
std::string fx(const char* name)
{
    return kDir + "/" + name;
}

const VYR_DOCINFO kDi = qftest::docInfo(-1, 2000);

std::string text(const qftest::Extracted& e)
{
    return qftest::withoutUtf8Bom(e.bytes);
}

const char* const kThree = "First page\r\nSecond line\r\nMiddle page\r\nLast page\r\n";

struct DriverCase {
    const char* name;
    const char* file;
    uint32_t option, option1;
    const char* password;
    int status;
    bool exists;
    const char* expected;
};

class Driver : public ::testing::TestWithParam<DriverCase>
{};

TEST_P(Driver, WholeDocument)
{
    const DriverCase& c = GetParam();
    const qftest::Extracted e = qftest::extract(
        fx(c.file), qftest::textInfo("UTF-8", c.option, c.option1), kDi, c.password);
    EXPECT_EQ(e.status, c.status);
    EXPECT_EQ(e.exists, c.exists);
    if (c.expected) {
        EXPECT_EQ(text(e), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Driver,
    ::testing::Values(
        DriverCase{"plain", "three_pages.pdf", 0, 0, nullptr, 0, true, kThree},
        DriverCase{"separators", "three_pages.pdf", 0x40000, 0, nullptr, 0, true,
                   "First page\r\nSecond line\r\n<page>\r\nMiddle page\r\n<page>\r\nLast "
                   "page\r\n"},
        DriverCase{"no_text", "no_text.pdf", 0, 0, nullptr, 3003, false, nullptr},
        DriverCase{"no_pages", "no_pages.pdf", 0, 0, nullptr, 0, false, nullptr},
        DriverCase{"user_pw_none", "enc_user.pdf", 0, 0, nullptr, 5000, false, nullptr},
        DriverCase{"user_pw_none_o400", "enc_user.pdf", 0x400, 0, nullptr, 5001, false, nullptr},
        DriverCase{"user_pw_wrong", "enc_user.pdf", 0, 0, "nope", 3001, false, nullptr},
        DriverCase{"user_pw_right", "enc_user.pdf", 0, 0, "user", 0, true, kThree},
        DriverCase{"owner_pw", "enc_user.pdf", 0, 0, "owner", 0, true, kThree},
        DriverCase{"all_permissions", "enc_all.pdf", 0xF0000000u, 0x20, nullptr, 0, true, kThree},
        DriverCase{"nocopy_refused", "enc_nocopy.pdf", 0x40000000, 0, nullptr, 5003, false,
                   nullptr},
        DriverCase{"nocopy_allowed", "enc_nocopy.pdf", 0, 0, nullptr, 0, true, kThree},
        DriverCase{"noaccess_refused", "enc_noaccess.pdf", 0, 0x20, nullptr, 5003, false, nullptr},
        DriverCase{"noaccess_allowed", "enc_noaccess.pdf", 0x40000000, 0, nullptr, 0, true, kThree},
        DriverCase{"missing", "absent.pdf", 0, 0, nullptr, 22, false, nullptr},
        DriverCase{"folder", ".", 0, 0, nullptr, 22, false, nullptr},
        DriverCase{"not_pdf", "make_fixtures.py", 0, 0, nullptr, 3002, false, nullptr}),
    [](const ::testing::TestParamInfo<DriverCase>& i) { return std::string(i.param.name); });

TEST(DriverPages, CountAndOnePage)
{
    // Page 0 asks for the count: no output file.
    int page = 0;
    qftest::Extracted e =
        qftest::extractPage(fx("three_pages.pdf"), &page, qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(page, 3);
    EXPECT_FALSE(e.exists);
    page = 2;
    e = qftest::extractPage(fx("three_pages.pdf"), &page, qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(text(e), "Middle page\r\n");
    // With separators, one follows the page asked for.
    page = 2;
    e = qftest::extractPage(fx("three_pages.pdf"), &page, qftest::textInfo("UTF-8", 0x40000), kDi);
    EXPECT_EQ(text(e), "Middle page\r\n<page>\r\n");
    page = 3;
    e = qftest::extractPage(fx("enc_user.pdf"), &page, qftest::textInfo("UTF-8"), kDi, "user");
    EXPECT_EQ(text(e), "Last page\r\n");
    // A negative page is refused before anything is read.
    page = -1;
    e = qftest::extractPage(fx("three_pages.pdf"), &page, qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, QF_ERR_ARGUMENT);
    EXPECT_FALSE(e.exists);
    // A page beyond the last: nothing, no file.
    page = 9;
    e = qftest::extractPage(fx("three_pages.pdf"), &page, qftest::textInfo("UTF-8"), kDi);
    EXPECT_NE(e.status, 0);
    EXPECT_FALSE(e.exists);
}

TEST(DriverPages, CountOfAnEncryptedDocumentWhosePageTreeNeedsTheKey)
{
    // The page tree lies in an encrypted object stream (copying withheld,
    // user password = owner password): the count is read with the key, and
    // without the right password the count answers as the text does.
    struct {
        const char* password;
        int status;
        int pages;
    } cases[] = {{"same", 0, 3}, {nullptr, 5000, 0}, {"nope", 3001, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password ? c.password : "(none)");
        int page = 0;
        const qftest::Extracted e = qftest::extractPage(fx("enc_objstm.pdf"), &page,
                                                        qftest::textInfo("UTF-8"), kDi, c.password);
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(page, c.pages);
        EXPECT_FALSE(e.exists);
        const qftest::Extracted whole =
            qftest::extract(fx("enc_objstm.pdf"), qftest::textInfo("UTF-8"), kDi, c.password);
        EXPECT_EQ(whole.status, c.status);
    }
    // A document whose dictionaries are readable without the key is
    // counted without a password, as before.
    int page = 0;
    const qftest::Extracted e =
        qftest::extractPage(fx("enc_user.pdf"), &page, qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(page, 3);
}

TEST(DriverOutput, StreamAndSizeLimit)
{
    qftest::Extracted e =
        qftest::extractStream(fx("three_pages.pdf"), qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(text(e), kThree);
    e = qftest::extractStream(fx("no_text.pdf"), qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 3003);

    // "é" is two bytes in UTF-8: a limit of 3 after the 3-byte mark... the
    // cut never splits a character and the partial output stays.
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", QF_OPT_LIMIT);
    for (int64_t size = 4; size <= 9; ++size) {
        ti.Size = size;
        e = qftest::extract(fx("accents.pdf"), ti, kDi);
        EXPECT_EQ(e.status, 3005) << size;
        EXPECT_TRUE(e.exists);
        EXPECT_LE(int64_t(e.bytes.size()), size);
        const std::string body = text(e);
        EXPECT_EQ(body.size() % 2, 0u) << "cut inside a character at " << size;
    }
    // UTF-16 output: the cut keeps whole units.
    TEXTINFO_V5 u16 = qftest::textInfo("UTF-16", QF_OPT_LIMIT);
    u16.Size = 7;
    e = qftest::extract(fx("three_pages.pdf"), u16, kDi);
    EXPECT_EQ(e.status, 3005);
    EXPECT_EQ(e.bytes.size() % 2, 0u);
}

TEST(DriverOutput, FailedStreamWriteIs24)
{
    qftest::FailingStream fs;
    VYR_DOCINFO di = kDi;
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
    EXPECT_EQ(GetTextStreamWithErrCallback(fx("three_pages.pdf").c_str(), &fs, &ti, &di, nullptr),
              QF_ERR_WRITE);
}

TEST(DriverOutput, LibreOfficeDocument)
{
    const qftest::Extracted e =
        qftest::extract(fx("lo_doc.pdf"), qftest::textInfo("UTF-8", 0x40000), kDi);
    ASSERT_EQ(e.status, 0);
    const std::string t = text(e);
    EXPECT_NE(t.find("Chapter one\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("Caf\xC3\xA9 cr\xC3\xA8me on the second page."), std::string::npos) << t;
    size_t seps = 0;
    for (size_t at = t.find("<page>"); at != std::string::npos; at = t.find("<page>", at + 1))
        ++seps;
    EXPECT_EQ(seps, 2u);
}

// ---- properties ---------------------------------------------------------------

TEST(Properties, InformationAndSecurity)
{
    VYR_DOCINFO di = kDi;
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
    VYR_PROPERTY p;
    std::memset(&p, 0x55, sizeof p);
    ASSERT_EQ(GetProperty(fx("info.pdf").c_str(), &ti, &p, &di), 0);
    EXPECT_STREQ(p.title, "T\xC3\xAFtle \xC3\xA9t\xC3\xA9");
    EXPECT_STREQ(p.author, "Ann \xC3\x85uthor");
    EXPECT_STREQ(p.producer, "hand");
    EXPECT_STREQ(p.createdate, "2024/01/02 03:04:05");
    EXPECT_STREQ(p.revision_date, "2024/02/03 04:05:06");
    EXPECT_STREQ(p.security, "NoPassword");
    EXPECT_STREQ(p.version_number, "1.4");
    EXPECT_EQ(p.comment[0], 0) << "slots this filter does not fill are zero";

    // No information dictionary: only the security word and the version.
    ASSERT_EQ(GetProperty(fx("three_pages.pdf").c_str(), &ti, &p, &di), 0);
    EXPECT_STREQ(p.title, "");
    EXPECT_STREQ(p.security, "NoPassword");
    EXPECT_STREQ(p.version_number, "1.4");

    // Encrypted: no password 3001 and the record untouched; the right one
    // reads; a document that forbids copying still gives its properties.
    std::memset(&p, 0x55, sizeof p);
    EXPECT_EQ(GetProperty(fx("enc_user.pdf").c_str(), &ti, &p, &di), 3001);
    EXPECT_EQ(static_cast<unsigned char>(p.title[0]), 0x55);
    ASSERT_EQ(GetProperty1(fx("enc_user.pdf").c_str(), &ti, &p, &di, "user"), 0);
    EXPECT_STREQ(p.security, "UserPassword");
    ASSERT_EQ(GetProperty(fx("enc_nocopy.pdf").c_str(), &ti, &p, &di), 0);
    EXPECT_STREQ(p.security, "UserPassword");
    EXPECT_EQ(GetProperty(fx("absent.pdf").c_str(), &ti, &p, &di), 22);
}

TEST(Properties, SlotCutOnCharacterBoundary)
{
    // Every slot ends with its NUL inside its width, whatever the set.
    VYR_DOCINFO di = kDi;
    for (const char* set : {"UTF-8", "UTF-16", "UCS-4"}) {
        TEXTINFO_V5 ti = qftest::textInfo(set);
        VYR_PROPERTY p;
        ASSERT_EQ(GetProperty(fx("info.pdf").c_str(), &ti, &p, &di), 0) << set;
        EXPECT_NE(p.title[0] | p.title[1] | p.title[2] | p.title[3], 0) << set;
    }
}

// ---- storages -----------------------------------------------------------------

struct Reported {
    int calls = 0;
    LDVYR_OLEERR last;
};
Reported g_reported;
int g_answer = 0;
int record(LDVYR_OLEERR* e)
{
    ++g_reported.calls;
    g_reported.last = *e;
    return g_answer;
}

struct StorageCase {
    const char* name;
    const char* file;
    int answer;
    int status;
    int reported; // the status the callback saw, 0 when not called
};

class Storage : public ::testing::TestWithParam<StorageCase>
{};

TEST_P(Storage, ReportsThroughCallback)
{
    const StorageCase& c = GetParam();
    qftest::TempDir dir;
    tag_VYR_STORAGE* st = VYR_2OLEopen(fx(c.file).c_str());
    ASSERT_NE(st, nullptr);
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::strcpy(fen.OutPath, dir.file("out.txt").c_str());
    std::strcpy(fen.EmbedLabel, "Attach");
    fen.NestLevel = 1;
    std::ostringstream os;
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", QF_OPT_CONTINUE);
    VYR_DOCINFO di = kDi;
    g_reported = Reported();
    g_answer = c.answer;
    EXPECT_EQ(GetText2StreamWithErrCallback(st, &os, &ti, &di, &fen, record), c.status);
    VYR_2OLEclose(st);
    EXPECT_EQ(g_reported.calls, c.reported ? 1 : 0);
    if (c.reported) {
        EXPECT_EQ(g_reported.last.ErrCode, c.reported);
        EXPECT_STREQ(g_reported.last.DtctResult, "pdf");
        EXPECT_EQ(g_reported.last.LevNum, 1);
    }
    if (c.status == 0 && !c.reported) {
        EXPECT_EQ(qftest::withoutUtf8Bom(os.str()), kThree);
    }
    EXPECT_EQ(dir.count(), 0) << "no temporary file or output left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Storage,
    ::testing::Values(StorageCase{"pdf", "storage_pdf.cfb", 1, 0, 0},
                      StorageCase{"no_contents", "storage_nocontents.cfb", 1, 4003, 4003},
                      StorageCase{"no_contents_answer0", "storage_nocontents.cfb", 0, 0, 4003},
                      StorageCase{"no_text", "storage_notext.cfb", 1, 4004, 4004}),
    [](const ::testing::TestParamInfo<StorageCase>& i) { return std::string(i.param.name); });

// ---- damage -------------------------------------------------------------------

TEST(Damage, TruncationsAndFlipsEndInAStatus)
{
    qftest::TempDir dir;
    for (const char* name : {"three_pages.pdf", "info.pdf", "enc_user.pdf", "lo_doc.pdf"}) {
        const std::string bytes = qftest::readFile(fx(name));
        qftest::Random rnd{std::hash<std::string>()(name)};
        for (int k = 0; k < 24; ++k) {
            std::string damaged = bytes;
            if (k % 2 == 0)
                damaged.resize(rnd.next() % bytes.size());
            else
                for (int f = 0; f < 4; ++f)
                    damaged[rnd.next() % damaged.size()] ^= char(1 + rnd.next() % 255);
            const std::string path = dir.write("in.pdf", damaged);
            const qftest::Extracted e =
                qftest::extract(path, qftest::textInfo("UTF-8"), kDi, "user");
            EXPECT_TRUE(qftest::filterStatuses().count(e.status) || e.status == 5000 ||
                        e.status == 5001 || e.status == 5003 || e.status == 27)
                << name << " case " << k << " status " << e.status;
            TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
            VYR_PROPERTY p;
            VYR_DOCINFO di = kDi;
            GetProperty(path.c_str(), &ti, &p, &di);
        }
    }
}

} // namespace

namespace {

// The engine's form fixtures.
std::string engineFixture(const char* name)
{
    return kDir + "/../../../../pdf/tests/fixtures/" + name;
}

TEST(DriverForms, FieldValuesAndLabels)
{
    struct Case {
        const char* file;
        std::vector<const char*> present, absent;
    } cases[] = {
        // A LibreOffice Writer form exported with its fields.
        {"form_lo.pdf", {"Quillframe Customer", "Green"}, {}},
        {"form_kinds.pdf",
         {"Hello form", "Green", "Shared value", "Press me", "Only value"},
         {"Jane Signer", "Approval"}},
        // The form's resource font is the page's font: its text stays.
        {"form_dr_order.pdf", {"Page body", "Kept"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const qftest::Extracted e =
            qftest::extract(engineFixture(c.file), qftest::textInfo("UTF-8", 0, 0), kDi, nullptr);
        ASSERT_EQ(e.status, 0);
        const std::string t = text(e);
        for (const char* p : c.present)
            EXPECT_NE(t.find(p), std::string::npos) << p << "\n" << t;
        for (const char* a : c.absent)
            EXPECT_EQ(t.find(a), std::string::npos) << a;
    }
}

std::string streamObject(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

using pdftest::pdfOf;

const char* const kHelveticaBold =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>";

// A one-page document of the given content with F1 Helvetica (WinAnsi) and
// F2 the font object given, Helvetica-Bold (WinAnsi) unless said.
std::string onePage(const std::string& content, const std::string& f2 = kHelveticaBold)
{
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
        "/F2 5 0 R >> >> /Contents 6 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        f2,
        streamObject(content),
    });
}

TEST(DriverPages, PagesOfOneLongLineOfOneGlyphArraysReadAlike)
{
    // Three pages share one content stream: a baseline drawn as 3,000
    // arrays of one glyph each, every tenth glyph followed by a blank. Each
    // page gives the whole line, in every output form, as the first page
    // does; what a page held on its baselines is gone when the next one
    // starts.
    std::string content = "BT /F1 10 Tf 10 400 Td\n";
    for (int i = 0; i < 300; ++i)
        content += "[(a)] TJ [(b)] TJ [(c)] TJ [(d)] TJ [(e)] TJ [(f)] TJ [(g)] TJ [(h)] TJ "
                   "[(i)] TJ [(j )] TJ\n";
    content += "ET\n";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [5 0 R 6 0 R 7 0 R] /Count 3 /MediaBox [0 0 18020 792] "
        "/Resources << /Font << /F1 3 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        streamObject(content),
    };
    for (int i = 0; i < 3; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    std::string line;
    for (int i = 0; i < 300; ++i)
        line += "abcdefghij ";
    qftest::TempDir dir;
    const std::string path = dir.write("line.pdf", pdfOf(objects));
    const qftest::Extracted e = qftest::extract(path, qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(text(e), line + "\r\n" + line + "\r\n" + line + "\r\n");
    // UTF-16 and ISO-2022-JP: the same characters, each a unit or a byte
    // (the units' zero bytes and the byte-order mark left out).
    const qftest::Extracted wide = qftest::extract(path, qftest::textInfo("UTF-16"), kDi);
    std::string units;
    for (char c : wide.bytes)
        if (c != 0 && c != '\xFE' && c != '\xFF')
            units += c;
    EXPECT_EQ(units, line + "\r\n" + line + "\r\n" + line + "\r\n");
    const qftest::Extracted iso = qftest::extract(path, qftest::textInfo("ISO-2022-JP"), kDi);
    EXPECT_EQ(iso.bytes, line + "\r\n" + line + "\r\n" + line + "\r\n");
}

TEST(DriverWordGaps, TjAdjustmentsBetweenWords)
{
    // Justified lines as groff writes them: words spaced by TJ numbers, a
    // font change continuing the line without a positioning operator. A
    // number that ends an array is a pending advance for the string that
    // continues the line; when an empty string follows the number, that
    // string takes the move with it and nothing is left pending, so the
    // next word starts right at the end of the last one.
    const struct {
        const char* name;
        const char* content;
        const char* line;
    } cases[] = {
        {"pending advance", "[(In) -271.9 (addition,) -271.9] TJ [(bash) -271.9 (interprets)] TJ",
         "In addition, bash interprets"},
        {"empty string after the number",
         "[(In) -271.9 (addition,) -271.9 ()] TJ [(bash) -271.9 (interprets)] TJ",
         "In addition,bash interprets"},
        {"groff's font change",
         "2.718 Tw [(ed. In) -271.900 (addition,) -271.900 ()] TJ /F2 10 Tf 0 Tw [(bash) "
         "-271.900 ] TJ /F1 10 Tf 0 Tw [(interprets) -271.900 (the)] TJ",
         "ed. In addition,bash interprets the"},
        {"word spacing inside a string",
         "1.697 Tw [(e shell that is not ) -0.100 (a ) -0.100 (login)] TJ",
         "e shell that is not a login"},
    };
    qftest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(
            "gaps.pdf", onePage(std::string("BT /F1 10 Tf 108 700 Td ") + c.content + " ET"));
        const qftest::Extracted e = qftest::extract(path, qftest::textInfo("UTF-8"), kDi);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.line) + "\r\n");
    }
}

using pdftest::toUnicode;

TEST(DriverWordGaps, BlankAfterAJapaneseRunStaysAfterIt)
{
    // Two lines as LibreOffice draws them when the paragraph's font has no
    // Japanese glyphs: the Japanese run comes from a fallback font (F3) and
    // the blank after it from a third font (F2), drawn first, before the
    // run is placed back to its left with Tm.
    const std::string content =
        "BT 56.8 773.989 Td /F1 12 Tf[<01>69<02>2<03>-4<04>7<05>]TJ ET\n"
        "BT 124.3 773.989 Td /F2 10.5 Tf<01>Tj 1 0 0 1 92.8 773.989 Tm /F3 10.5 Tf<010203>Tj ET\n"
        "BT 127.7 773.989 Td /F1 12 Tf[<06>3<050708>-5<04>7<09>]TJ ET\n"
        "BT 56.8 759.989 Td /F1 12 Tf[<0A>4<0B>-1<0C>2<05>]TJ ET\n"
        "BT 103.2 759.989 Td /F2 10.5 Tf<01>Tj 1 0 0 1 82.2 759.989 Tm /F3 10.5 Tf<0405>Tj ET\n"
        "BT 106.6 759.989 Td /F1 12 Tf[<04>-1<070D>]TJ ET\n";
    qftest::TempDir dir;
    const std::string file = dir.write(
        "mixed.pdf",
        pdfOf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.3 841.9] /Resources << /Font << "
            "/F1 4 0 R /F2 5 0 R /F3 6 0 R >> >> /Contents 7 0 R >>",
            "<< /Type /Font /Subtype /TrueType /BaseFont /BAAAAA+DejaVuSerif /FirstChar 0 "
            "/LastChar 13 /Widths [0 1027 602 478 640 317 636 591 644 317 596 640 560 370] "
            "/ToUnicode 8 0 R >>",
            "<< /Type /Font /Subtype /TrueType /BaseFont /CAAAAA+DejaVuSans /FirstChar 0 "
            "/LastChar 1 /Widths [0 317] /ToUnicode 9 0 R >>",
            "<< /Type /Font /Subtype /TrueType /BaseFont /DAAAAA+IPAGothic /FirstChar 0 "
            "/LastChar 5 /Widths [0 1000 1000 1000 1000 1000] /ToUnicode 10 0 R >>",
            streamObject(content),
            toUnicode({"0057", "006F", "0072", "0064", "0020", "0037", "0065", "006E", "002E",
                       "0061", "0062", "0063", "0066"}),
            toUnicode({"0020"}),
            toUnicode({"65E5", "672C", "8A9E", "6771", "4EAC"}),
        }));
    const qftest::Extracted e = qftest::extract(file, qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(text(e), "Word \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E 7 end.\r\n"
                       "abc \xE6\x9D\xB1\xE4\xBA\xAC def\r\n");
}

TEST(DriverWordGaps, EastAsianRunAfterLatinInATextObjectOfItsOwn)
{
    // As LibreOffice writes "info@example.jp\u307E\u3067" at size 11: the
    // Latin run ends 10.04 points after 56.8 ("jp" in F1), and the East
    // Asian run (F2) opens a text object of its own, placed with the
    // spacing between the scripts, 2.39 points (0.217 of the size) on.
    // Two Latin text objects a word gap apart keep their blank, and so does
    // an East Asian run a blank and that spacing away.
    const std::string latin = "BT 1 0 0 1 56.8 700 Tm /F1 11 Tf <0102> Tj ET\n";
    const struct {
        const char* name;
        std::string content;
        const char* line;
    } cases[] = {
        {"East Asian run at the spacing between scripts",
         latin + "BT 1 0 0 1 69.23 700 Tm /F2 11 Tf <0102> Tj ET", "jp\u307E\u3067"},
        {"East Asian run at a fifth of the size",
         latin + "BT 1 0 0 1 69.04 700 Tm /F2 11 Tf <0102> Tj ET", "jp\u307E\u3067"},
        {"East Asian run after a blank and the spacing",
         latin + "BT 1 0 0 1 72.3 700 Tm /F2 11 Tf <0102> Tj ET", "jp \u307E\u3067"},
        {"Latin text object a word gap on",
         latin + "BT 1 0 0 1 69.91 700 Tm /F1 11 Tf <0102> Tj ET", "jp jp"},
        {"Latin text object at the spacing between scripts",
         latin + "BT 1 0 0 1 69.23 700 Tm /F1 11 Tf <0102> Tj ET", "jp jp"},
        // Ghostscript keeps the place with a move in the one text object.
        {"East Asian run moved to in the same text object",
         "BT 1 0 0 1 56.8 700 Tm /F1 11 Tf <0102> Tj /F2 11 Tf 12.43 0 Td <0102> Tj ET",
         "jp\u307E\u3067"},
        {"Latin run moved to a word gap on in the same text object",
         "BT 1 0 0 1 56.8 700 Tm /F1 11 Tf <0102> Tj 13.11 0 Td <0102> Tj ET", "jp jp"},
    };
    qftest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(
            "switch.pdf",
            pdfOf({
                "<< /Type /Catalog /Pages 2 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.3 841.9] /Resources << /Font << "
                "/F1 4 0 R /F2 5 0 R >> >> /Contents 6 0 R >>",
                "<< /Type /Font /Subtype /TrueType /BaseFont /CAAAAA+DejaVuSans /FirstChar 0 "
                "/LastChar 2 /Widths [0 278 635] /ToUnicode 7 0 R >>",
                "<< /Type /Font /Subtype /TrueType /BaseFont /BAAAAA+NotoSansCJKjp /FirstChar 0 "
                "/LastChar 2 /Widths [0 1000 1000] /ToUnicode 8 0 R >>",
                streamObject(c.content + "\n"),
                toUnicode({"006A", "0070"}),
                toUnicode({"307E", "3067"}),
            }));
        const qftest::Extracted e = qftest::extract(path, qftest::textInfo("UTF-8"), kDi);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.line) + "\r\n");
    }
}

// The code points of UTF-8 text.
std::u32string codePoints(const std::string& utf8)
{
    std::u32string points;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < n && i + size_t(k) < utf8.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
        points += cp;
        i += size_t(n);
    }
    return points;
}

TEST(DriverWordGaps, TeXGapsInEveryScript)
{
    // Words as TeX sets them in a font without a space glyph: each word a
    // string of a TJ array, the gap an adjustment of a third of the size
    // (one code a character of a font whose glyphs are all half the size
    // wide). Every script parts its words there, whatever the codes of its
    // letters; Chinese and Japanese have no word gaps to find.
    const struct {
        const char* name;
        std::vector<const char*> words;
        const char* line;
    } cases[] = {
        {"Russian", {"Пример", "документа.", "ТОВАР", "ЦЕНА"}, "Пример документа. ТОВАР ЦЕНА"},
        {"Greek", {"Ξεσκεπάζω", "την", "ψυχή"}, "Ξεσκεπάζω την ψυχή"},
        {"Turkish", {"Pijamalı", "hasta"}, "Pijamalı hasta"},
        {"Vietnamese", {"thể", "ăn"}, "thể ăn"},
        {"Polish", {"można", "znaleźć"}, "można znaleźć"},
        {"Devanagari", {"कागज़", "बेचा"}, "कागज़ बेचा"},
        {"Korean", {"품목", "가격"}, "품목 가격"},
        {"English", {"David", "A.", "Freedman"}, "David A. Freedman"},
        {"Chinese", {"北方", "门店"}, "北方门店"},
    };
    std::u32string all;
    for (const auto& c : cases)
        for (const char* w : c.words)
            all += codePoints(w);
    std::vector<char32_t> chars;
    for (char32_t cp : all)
        if (std::find(chars.begin(), chars.end(), cp) == chars.end())
            chars.push_back(cp);
    ASSERT_LT(chars.size(), 255u);
    std::vector<std::string> units;
    for (char32_t cp : chars) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%04X", unsigned(cp));
        units.push_back(hex);
    }
    std::vector<const char*> unitNames;
    for (const std::string& u : units)
        unitNames.push_back(u.c_str());
    std::string content, widths = "[0";
    for (size_t i = 0; i < chars.size(); ++i)
        widths += " 500";
    widths += "]";
    float y = 760;
    for (const auto& c : cases) {
        content += "BT /F1 10 Tf 72 " + std::to_string(int(y)) + " Td [";
        for (size_t k = 0; k < c.words.size(); ++k) {
            if (k)
                content += " -333 ";
            content += "<";
            for (char32_t cp : codePoints(c.words[k])) {
                char code[4];
                const size_t at = size_t(std::find(chars.begin(), chars.end(), cp) - chars.begin());
                std::snprintf(code, sizeof code, "%02zX", at + 1);
                content += code;
            }
            content += ">";
        }
        content += "] TJ ET\n";
        y -= 20;
    }
    qftest::TempDir dir;
    const std::string file = dir.write(
        "tex.pdf",
        pdfOf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << "
            "/F1 4 0 R >> >> /Contents 5 0 R >>",
            "<< /Type /Font /Subtype /TrueType /BaseFont /BAAAAA+NotoSerif /FirstChar 0 "
            "/LastChar " +
                std::to_string(chars.size()) + " /Widths " + widths + " /ToUnicode 6 0 R >>",
            streamObject(content),
            toUnicode(unitNames),
        }));
    const qftest::Extracted e = qftest::extract(file, qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 0);
    std::string want;
    for (const auto& c : cases)
        want += std::string(c.line) + "\r\n";
    EXPECT_EQ(text(e), want);
}

TEST(DriverWordGaps, ActualTextOverGlyphsKernedBack)
{
    // As LibreOffice writes a Thai SARA AM: NIKHAHIT (no advance) and SARA
    // AA kerned back a little, inside a sequence whose ActualText is the
    // vowel, between two pieces of one word placed by Tm. The vowel's
    // text reaches over both glyphs: the word keeps together.
    const std::string content =
        "BT 56.8 700 Td /F1 11 Tf [<01>] TJ\n"
        "/Span << /ActualText <FEFF0E33> >> BDC 1 0 0 1 62.65 700 Tm /F1 11 Tf [<02> 9 <03>] TJ "
        "EMC\n"
        "1 0 0 1 67.05 700 Tm /F1 11 Tf [<04>] TJ ET\n";
    qftest::TempDir dir;
    const std::string file = dir.write(
        "saraam.pdf",
        pdfOf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << "
            "/F1 4 0 R >> >> /Contents 5 0 R >>",
            "<< /Type /Font /Subtype /TrueType /BaseFont /BAAAAA+NotoSansThai /FirstChar 0 "
            "/LastChar 4 /Widths [0 532 0 400 710] /ToUnicode 6 0 R >>",
            streamObject(content),
            toUnicode({"0E08", "0E4D", "0E32", "0E44"}),
        }));
    const qftest::Extracted e = qftest::extract(file, qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(text(e), "\u0E08\u0E33\u0E44\r\n");
}

// ---- right-to-left lines ----------------------------------------------------------

// UTF-8 text in a 16-bit, 32-bit or one-byte output set: Hebrew letters in
// ISO-8859-8 stand at 0xE0 + (code point - U+05D0); UTF-16 and UCS-4 begin
// with their byte-order mark.
std::string encodedAs(const std::string& utf8, const char* set)
{
    std::u32string points;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < n; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + size_t(k)]) & 0x3F);
        points += cp;
        i += size_t(n);
    }
    const bool oneByte = std::strcmp(set, "ISO-8859-8") == 0;
    const bool wide = std::strcmp(set, "UCS-4") == 0;
    std::string out = oneByte ? "" : wide ? std::string("\xFF\xFE\0\0", 4) : "\xFF\xFE";
    for (char32_t cp : points) {
        if (oneByte) {
            out += char(cp >= 0x05D0 ? 0xE0 + (cp - 0x05D0) : cp);
        } else if (wide) { // little-endian
            for (int k = 0; k < 4; ++k)
                out += char((cp >> (8 * k)) & 0xFF);
        } else { // UTF-16 little-endian, all in the basic plane
            out += char(cp & 0xFF);
            out += char(cp >> 8);
        }
    }
    return out;
}

TEST(DriverReadingOrder, RightToLeftLinesInAnyDrawingOrder)
{
    // Hebrew in a TrueType font whose ToUnicode map gives the letters:
    // "שלום עולם" drawn in one string from left to right (the glyphs in the
    // order they stand on the page), the same words drawn glyph by glyph
    // from right to left (TJ moving back past each glyph), and "שלום 2024"
    // with its number on the left.
    const std::string content = "BT /F1 10 Tf 100 700 Td <040203050604030201> Tj ET\n"
                                "BT /F1 10 Tf 200 680 Td [<01> 1200 <02> 1200 <03> 1200 <04> "
                                "1800 <05> 1200 <03> 1200 <02> 1200 <04>] TJ ET\n"
                                "BT /F1 10 Tf 100 660 Td <070807090604030201> Tj ET\n";
    qftest::TempDir dir;
    const std::string file = dir.write(
        "hebrew.pdf",
        pdfOf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << "
            "/F1 4 0 R >> >> /Contents 5 0 R >>",
            "<< /Type /Font /Subtype /TrueType /BaseFont /BAAAAA+DejaVuSans /FirstChar 0 "
            "/LastChar 9 /Widths [0 600 600 600 600 600 300 600 600 600] /ToUnicode 6 0 R >>",
            streamObject(content),
            toUnicode({"05E9", "05DC", "05D5", "05DD", "05E2", "0020", "0032", "0030", "0034"}),
        }));
    const std::string want = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D\r\n"
                             "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D\r\n"
                             "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 2024\r\n";
    for (const char* set : {"UTF-8", "UTF-16", "UCS-4", "ISO-8859-8"}) {
        SCOPED_TRACE(set);
        const qftest::Extracted e = qftest::extract(file, qftest::textInfo(set), kDi);
        EXPECT_EQ(e.status, 0);
        if (std::strcmp(set, "UTF-8") == 0)
            EXPECT_EQ(text(e), want);
        else
            EXPECT_EQ(e.bytes, encodedAs(want, set));
    }
}

TEST(DriverReadingOrder, Utf32TextIsLaidOutAsUtf8Text)
{
    // Line building reads a block's first and last characters in any output
    // set; in UTF-32 (either order) it reads them from the bytes, as in
    // UTF-8 and UTF-16. Two Japanese runs 3 units apart join without a
    // blank (a wide end), two Latin ones get one (so does a closing mark),
    // a run ending in a blank takes none more, Hebrew reads from the
    // right, and a character beyond the basic plane is one wide character
    // (the run after it joins it).
    const std::string content = "BT /F1 10 Tf 100 700 Td [<0102> -300 <0304>] TJ ET\n"
                                "BT /F1 10 Tf 100 680 Td [<0506> -300 <0708>] TJ ET\n"
                                "BT /F1 10 Tf 100 660 Td [<0506> -300 <09>] TJ ET\n"
                                "BT /F1 10 Tf 100 640 Td [<050A> -300 <0708>] TJ ET\n"
                                "BT /F1 10 Tf 100 620 Td <0B0C0A0D0E> Tj ET\n"
                                "BT /F1 10 Tf 100 600 Td [<0F> -300 <05>] TJ ET\n";
    qftest::TempDir dir;
    const std::string file = dir.write(
        "scripts.pdf",
        pdfOf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << "
            "/F1 4 0 R >> >> /Contents 5 0 R >>",
            "<< /Type /Font /Subtype /TrueType /BaseFont /BAAAAA+Mixed /FirstChar 0 /LastChar 15 "
            "/Widths [0 600 600 600 600 600 600 600 600 600 300 600 600 600 600 600] "
            "/ToUnicode 6 0 R >>",
            streamObject(content),
            toUnicode({"65E5", "672C", "8A9E", "5B66", "0061", "0062", "0063", "0064", "0029",
                       "0020", "05E9", "05DC", "05D5", "05DD", "D840DC0B"}),
        }));
    const qftest::Extracted utf8 = qftest::extract(file, qftest::textInfo("UTF-8"), kDi);
    ASSERT_EQ(utf8.status, 0);
    EXPECT_EQ(text(utf8), "\u65E5\u672C\u8A9E\u5B66\r\nab cd\r\nab )\r\na cd\r\n"
                          "\u05DD\u05D5 \u05DC\u05E9\r\n\U0002000Ba\r\n");
    for (const int bigEndian : {0, 1}) {
        SCOPED_TRACE(bigEndian);
        TEXTINFO_V5 ti = qftest::textInfo("UCS-4");
        ti.bBigEndian = bigEndian;
        const qftest::Extracted e = qftest::extract(file, ti, kDi);
        EXPECT_EQ(e.status, 0);
        ASSERT_EQ(e.bytes.size() % 4, 0u);
        std::string decoded;
        for (size_t i = 4; i < e.bytes.size(); i += 4) {
            uint32_t c = 0;
            for (int k = 0; k < 4; ++k)
                c |= uint32_t(static_cast<unsigned char>(e.bytes[i + size_t(k)]))
                     << (bigEndian ? 24 - 8 * k : 8 * k);
            if (c < 0x80) {
                decoded += char(c);
            } else if (c < 0x800) {
                decoded += char(0xC0 | c >> 6);
                decoded += char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                decoded += char(0xE0 | c >> 12);
                decoded += char(0x80 | ((c >> 6) & 0x3F));
                decoded += char(0x80 | (c & 0x3F));
            } else {
                decoded += char(0xF0 | c >> 18);
                decoded += char(0x80 | ((c >> 12) & 0x3F));
                decoded += char(0x80 | ((c >> 6) & 0x3F));
                decoded += char(0x80 | (c & 0x3F));
            }
        }
        EXPECT_EQ(decoded, text(utf8));
    }
}

TEST(DriverReadingOrder, LigatureKeepsItsLettersInOrder)
{
    // Arabic as a font with the mandatory lam-alef ligature draws it, from
    // the left, its glyphs as they stand on the page: "سلام" (meem, the
    // lam-alef glyph, whose ToUnicode gives lam and alef in reading order,
    // seen), "لا إله إلا الله", and "الإسلام" with the lam-alef-hamza
    // ligature.
    const std::string content = "BT /F1 10 Tf 100 700 Td <010203> Tj ET\n"
                                "BT /F1 10 Tf 100 680 Td <04050506080207080405070802> Tj ET\n"
                                "BT /F1 10 Tf 100 660 Td <0102030A06> Tj ET\n";
    qftest::TempDir dir;
    const std::string file = dir.write(
        "lamalef.pdf",
        pdfOf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << "
            "/F1 4 0 R >> >> /Contents 5 0 R >>",
            "<< /Type /Font /Subtype /TrueType /BaseFont /BAAAAA+NotoSansArabic /FirstChar 0 "
            "/LastChar 11 /Widths [0 600 600 600 600 300 300 300 300 300 600 600] "
            "/ToUnicode 6 0 R >>",
            streamObject(content),
            toUnicode({"0645", "06440627", "0633", "0647", "0644", "0627", "0625", "0020", "064A",
                       "06440625", "062A"}),
        }));
    const qftest::Extracted e = qftest::extract(file, qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(text(e), "سلام\r\nلا إله إلا الله\r\nالإسلام\r\n");
}

TEST(DriverReadingOrder, LibreOfficeHebrewAndArabic)
{
    const qftest::Extracted e = qftest::extract(fx("lo_rtl.pdf"), qftest::textInfo("UTF-8"), kDi);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(text(e), "שלום עולם זה טקסט בעברית\r\n"
                       "مرحبا بالعالم هذا نص عربي\r\n"
                       "גרסה 2024 של LibreOffice\r\n"
                       "Plain left to right line.\r\n");
}

// Documents of right-to-left and East Asian text made by the producers
// themselves (make_bidi.py): the text is the source text the generator
// wrote beside each one, a line per paragraph or table row with one blank
// between cells. The producers' page furniture (a sheet's name and page
// number, ssconvert's file name) is left out of the comparison.
std::string fileText(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string s;
    if (!f)
        return s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}

std::string withoutFurniture(const std::string& out)
{
    std::string kept;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find("\r\n", at);
        if (end == std::string::npos)
            end = out.size();
        const std::string line = out.substr(at, end - at);
        if (line != "Sheet1" && line != "Page 1" && line != "cairo_sheet.csv")
            kept += line + "\n";
        at = end + 2;
    }
    return kept;
}

class ProducedReadingOrder : public ::testing::TestWithParam<const char*>
{};

TEST_P(ProducedReadingOrder, GivesTheSourceText)
{
    const std::string name = GetParam();
    const qftest::Extracted e =
        qftest::extract(fx((name + ".pdf").c_str()), qftest::textInfo("UTF-8"), kDi);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(withoutFurniture(text(e)), fileText(fx((name + ".txt").c_str())));
}

// bidi_writer: Arabic lam-alef ligatures, Arabic and Hebrew paragraphs
// holding addresses, numbers and Latin names. bidi_table: a left-to-right
// Writer table with Hebrew cells. calc_ltr and calc_rtl: sheets of either
// direction with Hebrew and Arabic cells. cairo_sheet: a sheet that cairo
// draws (right-to-left glyphs from the right). cjk_writer: Japanese, Korean
// and Chinese beside Latin words and numbers, and a letter-spaced run.
// writer_tables: Writer tables of both directions on one page (each drawn
// from its own first column), Hebrew and Arabic cells, a row of Latin words
// in a right-to-left table, a number that wraps inside its column, and an
// Arabic paragraph holding addresses after them.
INSTANTIATE_TEST_SUITE_P(Fixtures, ProducedReadingOrder,
                         ::testing::Values("bidi_writer", "bidi_table", "calc_ltr", "calc_rtl",
                                           "cairo_sheet", "cjk_writer", "writer_tables"));

// Pages TeX typeset (make_wordgaps.sh): fonts without a space glyph, every
// word gap an adjustment or a move. The lines compare in NFKC: XeTeX maps
// Persian glyphs to presentation forms.
std::string nfkc(const std::string& utf8)
{
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(err);
    std::string out;
    if (U_SUCCESS(err))
        n->normalize(icu::UnicodeString::fromUTF8(utf8), err).toUTF8String(out);
    return U_SUCCESS(err) ? out : utf8;
}

TEST(DriverWordGaps, TeXPagesPartTheirWords)
{
    for (const char* name : {"wordgaps_xetex", "wordgaps_pdftex"}) {
        SCOPED_TRACE(name);
        const qftest::Extracted e = qftest::extract(fx((std::string(name) + ".pdf").c_str()),
                                                    qftest::textInfo("UTF-8"), kDi);
        ASSERT_EQ(e.status, 0);
        std::string got = text(e);
        for (size_t at; (at = got.find("\r\n")) != std::string::npos;)
            got.replace(at, 2, "\n");
        EXPECT_EQ(nfkc(got), fileText(fx((std::string(name) + ".txt").c_str())));
    }
}

// ---- cells drawn as text objects of their own -------------------------------------

TEST(DriverWordGaps, TextObjectsAtTheirOwnPositionsStandApart)
{
    // "1,234,567.89" in Helvetica 10 is 58.38 points wide; "Grouping"
    // starts 2.05 points after it, as LibreOffice draws the next cell of a
    // table: another piece of text. Moved to within one text object, the
    // gap is a word gap too (justified lines shrink theirs to 0.16 of the
    // size); a text object right at the end continues the word.
    const struct {
        const char* name;
        const char* content;
        const char* line;
    } cases[] = {
        {"next cell in a text object of its own",
         "BT /F1 10 Tf 100 700 Td (1,234,567.89) Tj ET BT /F1 10 Tf 160.43 700 Td (Grouping) Tj "
         "ET",
         "1,234,567.89 Grouping"},
        {"moved within one text object",
         "BT /F1 10 Tf 100 700 Td (1,234,567.89) Tj 60.43 0 Td (Grouping) Tj ET",
         "1,234,567.89 Grouping"},
        {"next text object right at the end",
         "BT /F1 10 Tf 100 700 Td (1,234,567.89) Tj ET BT /F1 10 Tf 158.5 700 Td (Grouping) Tj ET",
         "1,234,567.89Grouping"},
    };
    qftest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("cells.pdf", onePage(c.content));
        const qftest::Extracted e = qftest::extract(path, qftest::textInfo("UTF-8"), kDi);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.line) + "\r\n");
    }
}

TEST(DriverWordGaps, LibreOfficeTableCells)
{
    const qftest::Extracted e = qftest::extract(fx("lo_table.pdf"), qftest::textInfo("UTF-8"), kDi);
    ASSERT_EQ(e.status, 0);
    EXPECT_EQ(text(e), "1,234,567.89 Grouping\r\n0.5 Half\r\nPrices, 1,234,567.89 in all.\r\n");
}

TEST(DriverActualText, ThaiAndClustersFromTheProducers)
{
    // Made by make_thai.sh from these same texts. LibreOffice draws the
    // Devanagari cluster "हि" as two glyphs inside a marked-content
    // sequence whose ActualText is the cluster, its ToUnicode map naming
    // only the first glyph.
    const struct {
        const char* file;
        const char* text;
    } cases[] = {
        {"lo_thai_writer.pdf", "ไทย: เป็นมนุษย์\r\nहिन्दी\r\n"},
        // The sheet's header and footer come before its cells, as drawn.
        {"lo_thai_calc.pdf", "Sheet1\r\nPage 1\r\nสมชาย กรุงเทพ\r\n"},
        // The slide's empty date and number fields draw a blank each.
        {"lo_thai_impress.pdf", "  \r\nไทย: เป็นมนุษย์\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const qftest::Extracted e = qftest::extract(fx(c.file), qftest::textInfo("UTF-8"), kDi);
        ASSERT_EQ(e.status, 0);
        EXPECT_EQ(text(e), c.text);
    }
}

// A page of the given content with F1, a font whose ToUnicode map names
// only the code 01 (U+0E2A, as LibreOffice names one glyph of a Thai
// cluster), F2 Helvetica, and the page's property lists MC0 (ActualText
// "Café" in PDFDocEncoding, in an object).
std::string markedPage(const std::string& content)
{
    const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "1 begincodespacerange <00> <FF> endcodespacerange\n"
                            "1 beginbfchar <01> <0E2A> endbfchar\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end";
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
        "/F2 5 0 R >> /Properties << /MC0 8 0 R >> >> /Contents 6 0 R >>",
        "<< /Type /Font /Subtype /TrueType /BaseFont /Thai /FirstChar 1 /LastChar 9 /Widths [500 "
        "500 500 500 500 500 500 500 500] /ToUnicode 7 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        streamObject(content),
        streamObject(map),
        "<< /ActualText (Caf\\351) >>",
    });
}

TEST(DriverActualText, MarkedContentTextStandsForItsGlyphs)
{
    // สมชาย as UTF-16 with its mark.
    const std::string somchai = "<FEFF0E2A0E210E0A0E320E22>";
    const struct {
        const char* name;
        std::string content;
        const char* line;
    } cases[] = {
        {"inside a text object",
         "BT /F1 12 Tf 72 700 Td /Span <</ActualText " + somchai + ">> BDC <0102030405> Tj EMC ET",
         "สมชาย"},
        {"around two text objects",
         "/Span <</ActualText " + somchai +
             " /Lang (th)>> BDC BT /F1 12 Tf 72 700 Td <0102> Tj ET BT /F1 12 Tf 84 700 Td "
             "[<03> -20 <0405>] TJ ET EMC",
         "สมชาย"},
        {"named in the page's properties, PDFDocEncoding",
         "BT /F2 12 Tf 72 700 Td /Span /MC0 BDC (Cafe) Tj EMC ( au lait) Tj ET", "Café au lait"},
        {"empty: a soft hyphen",
         "BT /F2 12 Tf 72 700 Td (Hyphen) Tj /Span <</ActualText ()>> BDC "
         "(-) Tj EMC (ation) Tj ET",
         "Hyphenation"},
        {"nested: the outermost counts",
         "BT /F2 12 Tf 72 700 Td /Span <</ActualText (ab)>> BDC (x) Tj /Span <</ActualText (Q)>> "
         "BDC (y) Tj EMC /Artifact BMC (z) Tj EMC EMC (c) Tj ET",
         "abc"},
        {"a sequence without ActualText inside changes nothing",
         "BT /F2 12 Tf 72 700 Td /P <</MCID 0>> BDC (plain) Tj EMC /Artifact BMC ( text) Tj EMC "
         "ET",
         "plain text"},
        {"unterminated at the end of the content",
         "/Span <</ActualText " + somchai + ">> BDC BT /F1 12 Tf 72 700 Td <0102030405> Tj ET",
         "สมชาย"},
        {"no glyph inside: no text",
         "BT /F2 12 Tf 72 700 Td (one) Tj /Span <</ActualText (lost)>> "
         "BDC EMC ( two) Tj ET",
         "one two"},
        {"an EMC too many is passed over",
         "BT /F2 12 Tf 72 700 Td EMC (one) Tj EMC /Span <</ActualText (two)>> BDC (2) Tj EMC ET",
         "onetwo"},
    };
    qftest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("marked.pdf", markedPage(c.content));
        const qftest::Extracted e = qftest::extract(path, qftest::textInfo("UTF-8"), kDi);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(text(e), std::string(c.line) + "\r\n");
    }
}

using pdftest::programNaming;

TEST(DriverGlyphNames, CodesTheMapLeavesOutTakeTheirGlyphsNames)
{
    // As MuPDF writes a shaped Thai line (mu_thai.pdf, made by
    // make_thai.sh from "เป็นมนุษย์"): Identity-H codes of an embedded
    // TrueType font whose ToUnicode map leaves out the glyph variants the
    // shaping chose. Here it names only glyph 1 (U+0E2A); glyph 2 is
    // uni0E47.narrow in the program and glyph 3 u0E49 (U+0E49).
    const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                            "1 beginbfchar <0001> <0E2A> endbfchar\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string program = programNaming({"uni0E2A", "uni0E47.narrow", "u0E49"});
    const std::string pdf = pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
        ">> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /Thai /Encoding /Identity-H /DescendantFonts "
        "[7 0 R] /ToUnicode 6 0 R >>",
        streamObject("BT /F1 12 Tf 72 700 Td <000100020003> Tj ET"),
        streamObject(map),
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Thai /CIDSystemInfo << /Registry "
        "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /DW 500 >>",
        "<< /Type /FontDescriptor /FontName /Thai /Flags 32 /FontBBox [0 0 1000 1000] "
        "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>",
        "<< /Length1 " + std::to_string(program.size()) + " /Length " +
            std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream",
    });
    qftest::TempDir dir;
    const std::string path = dir.write("names.pdf", pdf);
    const qftest::Extracted e = qftest::extract(path, qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(text(e), "ส็้\r\n");
    const qftest::Extracted mu = qftest::extract(fx("mu_thai.pdf"), qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(mu.status, 0);
    EXPECT_EQ(text(mu), "เป็นมนุษย์\r\n");
}

TEST(DriverGlyphNames, GlyphsOfUnknownCharactersGiveNothingInUtf8)
{
    // As mutool draws the second glyph of a joined lam-alef: Identity-H
    // codes the ToUnicode map leaves out, of glyphs the program names by
    // number only (_1008) or not at all (code 0004). A UTF-8 output could
    // hold any character, so no substitute stands for them there. A simple
    // font's code the map leaves out still has its encoding's character.
    const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                            "2 beginbfchar <0001> <0644> <0003> <0644> endbfchar\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string narrowMap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                  "1 begincodespacerange <00> <FF> endcodespacerange\n"
                                  "1 beginbfchar <42> <0062> endbfchar\n"
                                  "endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string program = programNaming({"uni0644", "_1008", "uni0644"});
    const std::string pdf = pdfOf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
        "/F2 10 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /Naskh /Encoding /Identity-H /DescendantFonts "
        "[7 0 R] /ToUnicode 6 0 R >>",
        streamObject("BT /F1 12 Tf 72 700 Td <00010002000300040001> Tj ET "
                     "BT /F2 12 Tf 72 600 Td <424142> Tj ET"),
        streamObject(map),
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Naskh /CIDSystemInfo << /Registry "
        "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /DW 500 >>",
        "<< /Type /FontDescriptor /FontName /Naskh /Flags 32 /FontBBox [0 0 1000 1000] "
        "/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>",
        "<< /Length1 " + std::to_string(program.size()) + " /Length " +
            std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 11 0 R >>",
        streamObject(narrowMap),
    });
    qftest::TempDir dir;
    const std::string path = dir.write("unknown.pdf", pdf);
    const qftest::Extracted e = qftest::extract(path, qftest::textInfo("UTF-8"), kDi);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(text(e), "\u0644\u0644\u0644\r\nbAb\r\n");
    EXPECT_EQ(text(e).find("\xE3\x80\x93"), std::string::npos);
}

// What the error callback heard: "level tag code: message" a report.
std::vector<std::string> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    g_reports.push_back(std::to_string(e->LevNum) + " " + e->DtctResult + " " +
                        std::to_string(e->ErrCode) + ": " + VYR_TextCutMessage(e));
    // Whatever a callback answers, a cut is no failure to forgive or keep.
    return 0;
}

// A page and its log, written by GetTextWithErrCallback with option 0x10000,
// and what the error callback heard.
struct Logged {
    int status;
    std::string text, log;
    std::vector<std::string> reports;
};

Logged extractLogged(qftest::TempDir& dir, const std::string& pdf, const char* set = "UTF-8")
{
    const std::string in = dir.write("budget.pdf", pdf);
    const std::string out = dir.file("budget.txt");
    TEXTINFO_V5 ti = qftest::textInfo(set, QF_OPT_LOG);
    VYR_DOCINFO di = kDi;
    g_reports.clear();
    const int status = GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, recordReport);
    return {status, qftest::withoutUtf8Bom(qftest::readFile(out)),
            qftest::readFile(out + ".pdf.log"), g_reports};
}

TEST(DriverBudgets, PageCutAtItsItemBudgetKeepsItsTextAndSaysSo)
{
    // One string of 9 million codes holds more than a page's 64 MB of text
    // items: the page stops before it, keeps the line drawn before it, and
    // the log names the page and the budget. The page is written as any
    // other (status 0).
    const std::string huge = "BT /F1 1 Tf 72 700 Td (" + std::string(size_t(9) << 20, 'a') +
                             ") Tj ET\n";
    qftest::TempDir dir;
    const Logged cut = extractLogged(
        dir, onePage("BT /F1 12 Tf 72 720 Td (Kept) Tj ET\n" + huge +
                     "BT /F1 12 Tf 72 600 Td (After) Tj ET\n"));
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(cut.text, "Kept\r\n");
    EXPECT_NE(cut.log.find("Page 1 stopped at its text budget (64 MB of text items"),
              std::string::npos)
        << cut.log;
    // The caller hears of it once, through the error callback.
    EXPECT_EQ(cut.reports, std::vector<std::string>{"0 pdf 3008: Page 1 stopped at its text "
                                                    "budget (64 MB of text items, 8388608 "
                                                    "characters); the text so far is kept."});
    // A whole page says nothing of the kind.
    const Logged whole = extractLogged(dir, onePage("BT /F1 12 Tf 72 720 Td (Kept) Tj ET\n"));
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.text, "Kept\r\n");
    EXPECT_EQ(whole.log.find("stopped"), std::string::npos) << whole.log;
    EXPECT_EQ(whole.reports, std::vector<std::string>());
}

TEST(DriverReports, MusicGlyphsReadAsNothingAndAreToldOnce)
{
    // As LilyPond's manuals draw their examples: a music font without a
    // map whose Differences name its glyphs by group (noteheads.s2,
    // clefs.G), and the braces of its brace font. No glyph has a
    // character: none is read as '?', and the document says once how
    // many it left out.
    const std::string music =
        "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Emmentaler-20 /FirstChar 0 /LastChar 5 "
        "/Encoding << /Type /Encoding /Differences [0 /noteheads.s2 /clefs.G /brace285 "
        "/fattened.one /timesig.C44 /accidentals.sharp] >> >>";
    // A page in Helvetica (F1) and the music font (F2).
    const auto pageOf = [&music](const std::string& content) { return onePage(content, music); };
    const std::string pdf = pageOf("BT /F1 12 Tf 72 720 Td (Jesu) Tj ET\n"
                                   "BT /F2 20 Tf 72 680 Td <000102030405> Tj ET\n"
                                   "BT /F1 12 Tf 72 640 Td (Largo) Tj /F2 12 Tf <0000> Tj ET\n");
    qftest::TempDir dir;
    const Logged logged = extractLogged(dir, pdf);
    EXPECT_EQ(logged.status, 0);
    EXPECT_EQ(logged.text.find('?'), std::string::npos) << logged.text;
    EXPECT_EQ(logged.text, "Jesu\r\nLargo\r\n");
    EXPECT_EQ(logged.reports,
              std::vector<std::string>{"0 pdf 3009: 8 glyphs of music fonts (noteheads, clefs and "
                                       "the like) stand for no character; the text leaves them "
                                       "out."});
    EXPECT_NE(logged.log.find("8 glyphs of music fonts"), std::string::npos) << logged.log;
    // One glyph is told as one.
    const std::string one = pageOf("BT /F1 12 Tf 72 720 Td (Jesu) Tj /F2 12 Tf <01> Tj ET\n");
    EXPECT_EQ(extractLogged(dir, one).reports,
              std::vector<std::string>{"0 pdf 3009: 1 glyph of a music font (a notehead, a clef or "
                                       "the like) stands for no character; the text leaves it "
                                       "out."});
}

// A page showing "Kept" and a text field whose appearance draws the
// given string in a font whose ToUnicode map sends "a" to the 32 letters
// a-z, A-F.
std::string pageWithField(const std::string& shown)
{
    std::string units;
    for (const char* c = "abcdefghijklmnopqrstuvwxyzABCDEF"; *c; ++c) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned char>(*c));
        units += hex;
    }
    const std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "1 begincodespacerange <00> <FF> endcodespacerange\n"
                            "1 beginbfchar <61> <" +
                            units +
                            "> endbfchar\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end";
    const std::string appearance = "BT /F9 10 Tf 2 5 Td (" + shown + ") Tj ET";
    return pdfOf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R "
        ">> >> /Contents 6 0 R /Annots [7 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 8 0 R >>",
        streamObject("BT /F1 12 Tf 72 720 Td (Kept) Tj ET"),
        "<< /FT /Tx /T (f) /Type /Annot /Subtype /Widget /Rect [72 600 300 620] /P 3 0 R "
        "/AP << /N 9 0 R >> >>",
        streamObject(map),
        "<< /Type /XObject /Subtype /Form /BBox [0 0 228 20] /Resources << /Font << /F9 5 0 R "
        ">> >> /Length " +
            std::to_string(appearance.size()) + " >>\nstream\n" + appearance + "\nendstream",
    });
}

TEST(DriverBudgets, FieldAppearancesCountAgainstThePageTextBudget)
{
    // The appearance of one field draws 300,000 codes "a", 9.6 million
    // characters: more than the page's 8,388,608 with the page's own
    // line. The page keeps its line, leaves the field's text out, and says
    // it stopped at its text budget, as it does when its content passes
    // the budget; the output stays within the budget.
    qftest::TempDir dir;
    const Logged cut = extractLogged(dir, pageWithField(std::string(300000, 'a')));
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(cut.text.substr(0, 6), "Kept\r\n");
    EXPECT_LE(cut.text.size(), size_t(8388608) + 64);
    EXPECT_EQ(cut.text.find("abcdefghijklmnopqrstuvwxyzABCDEF"), std::string::npos);
    EXPECT_NE(cut.log.find("Page 1 stopped at its text budget ("), std::string::npos) << cut.log;
    // A field within the budget gives its text, and the page says nothing.
    const Logged whole = extractLogged(dir, pageWithField("aa"));
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.text,
              "Kept\r\nabcdefghijklmnopqrstuvwxyzABCDEFabcdefghijklmnopqrstuvwxyzABCDEF\r\n");
    EXPECT_EQ(whole.log.find("stopped"), std::string::npos) << whole.log;
}

TEST(DriverBudgets, PageCutAtItsTokenBudgetKeepsItsTextAndSaysSo)
{
    // 17 million numbers are more tokens than a page may read (16,777,216):
    // the page stops among them, keeps the line drawn before them, and the
    // log names the page and the budget (status 0).
    std::string million;
    for (int i = 0; i < 1000000; ++i)
        million += "0 ";
    std::string content = "BT /F1 12 Tf 72 720 Td (Kept) Tj ET\n";
    for (int i = 0; i < 17; ++i)
        content += million;
    content += "\nBT /F1 12 Tf 72 600 Td (After) Tj ET\n";
    qftest::TempDir dir;
    const Logged cut = extractLogged(dir, onePage(content));
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(cut.text, "Kept\r\n");
    EXPECT_NE(cut.log.find("Page 1 stopped at its token budget (16777216 tokens"),
              std::string::npos)
        << cut.log;
    EXPECT_EQ(cut.reports,
              std::vector<std::string>{"0 pdf 3008: Page 1 stopped at its token budget (16777216 "
                                       "tokens of content, forms included); the text so far is "
                                       "kept."});
}

TEST(DriverBudgets, CallersLimitEndsTheDocument)
{
    // The caller's limit cuts page 1: the call answers 3005 and no later
    // page is read, so the cut a later page would tell (graphics states
    // nested past their cap) is never heard of.
    std::string deep = "BT /F1 12 Tf 72 720 Td (Deep) Tj ET\n";
    for (int i = 0; i < 300; ++i)
        deep += "q ";
    for (int i = 0; i < 300; ++i)
        deep += "Q ";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [6 0 R 7 0 R 8 0 R] /Count 3 /MediaBox [0 0 612 792] "
        "/Resources << /Font << /F1 3 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        streamObject("BT /F1 12 Tf 72 720 Td (First page) Tj ET\n"),
        streamObject(deep),
        "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
    };
    qftest::TempDir dir;
    const std::string in = dir.write("limited.pdf", pdfOf(objects));
    const std::string out = dir.file("limited.txt");
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", QF_OPT_LOG | QF_OPT_LIMIT);
    ti.Size = 8;
    VYR_DOCINFO di = kDi;
    g_reports.clear();
    EXPECT_EQ(GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, recordReport), 3005);
    EXPECT_EQ(qftest::withoutUtf8Bom(qftest::readFile(out)), "First");
    EXPECT_EQ(g_reports, std::vector<std::string>());
    // Without the limit, pages 2 and 3 tell their cut.
    ti.Option &= ~QF_OPT_LIMIT;
    g_reports.clear();
    EXPECT_EQ(GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, recordReport), 0);
    EXPECT_EQ(g_reports.size(), 2u);
}

TEST(DriverBudgets, StateNestingPastItsCapIsLogged)
{
    // A million q deep: the levels past the cap are ignored, the page's
    // text is whole (status 0) and the log names the page and the cap.
    std::string content = "BT /F1 12 Tf 72 720 Td (Before) Tj ET\n";
    for (int i = 0; i < 1000000; ++i)
        content += "q ";
    for (int i = 0; i < 1000000; ++i)
        content += "Q ";
    content += "\nBT /F1 12 Tf 72 600 Td (After) Tj ET\n";
    qftest::TempDir dir;
    const Logged deep = extractLogged(dir, onePage(content));
    EXPECT_EQ(deep.status, 0);
    EXPECT_EQ(deep.text, "Before\r\nAfter\r\n");
    EXPECT_NE(deep.log.find("Page 1 nests graphics states deeper than 256 levels"),
              std::string::npos)
        << deep.log;
    EXPECT_EQ(deep.reports,
              std::vector<std::string>{"0 pdf 3008: Page 1 nests graphics states deeper than 256 "
                                       "levels; the deeper q and their Q are ignored."});
    const Logged flat =
        extractLogged(dir, onePage("q q BT /F1 12 Tf 72 720 Td (Kept) Tj ET Q Q\n"));
    EXPECT_EQ(flat.text, "Kept\r\n");
    EXPECT_EQ(flat.log.find("nests"), std::string::npos) << flat.log;
    EXPECT_EQ(flat.reports, std::vector<std::string>());
}

TEST(DriverBudgets, DocumentStopsAtItsContentBudgetAndSaysWhere)
{
    // 400 pages share one content stream of 1,000,000 bytes: a line of
    // text, then path operators. The file is about 1 MB, so the document
    // may interpret 256 MB of content: 268 pages whole, the 269th up to
    // where the budget ran out (its line is drawn first), no page after
    // it. The text so far is written with status 0, and the log names the
    // page where the document stopped.
    std::string content = "BT /F1 12 Tf 72 720 Td (Shared) Tj ET\n";
    while (content.size() < 1000000)
        content += "10 20 m 30 40 l S\n";
    content.resize(1000000, ' ');
    std::string kids;
    for (int i = 0; i < 400; ++i)
        kids += std::to_string(5 + i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count 400 /MediaBox [0 0 612 792] "
        "/Resources << /Font << /F1 3 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        streamObject(content),
    };
    for (int i = 0; i < 400; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
    qftest::TempDir dir;
    const Logged cut = extractLogged(dir, pdfOf(objects));
    EXPECT_EQ(cut.status, 0);
    std::string lines;
    for (int i = 0; i < 269; ++i)
        lines += "Shared\r\n";
    EXPECT_EQ(cut.text, lines);
    EXPECT_NE(cut.log.find("Page 269 stopped at the document's content budget"), std::string::npos)
        << cut.log;
    EXPECT_EQ(cut.reports,
              std::vector<std::string>{"0 pdf 3008: Page 269 stopped at the document's content "
                                       "budget (100 times the file's size, at least 256 MB); the "
                                       "text so far is kept, and no later page is read."});
}

// RunLength data of head followed by count blanks, 128 a run.
std::string runLengthOf(const std::string& head, int64_t count)
{
    std::string out;
    for (size_t i = 0; i < head.size(); i += 128) {
        const std::string part = head.substr(i, 128);
        out += char(part.size() - 1) + part;
    }
    for (int64_t n = 0; n < count; n += 128)
        out += "\x81 ";
    return out + "\x80";
}

TEST(DriverBudgets, ContentStreamPastTheCapKeepsItsTextAndSaysSo)
{
    // A content stream that decodes to one run of blanks past 256 MB
    // behind a line: the line is written (status 0), and the log and the
    // error callback say where the text was cut. A short one says
    // nothing.
    const std::string head = "BT /F1 12 Tf 72 720 Td (Kept) Tj ET\n";
    auto pageOf = [](const std::string& data) {
        return pdfOf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 "
            "4 0 R >> >> /Contents 5 0 R >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            "<< /Length " + std::to_string(data.size()) + " /Filter /RunLengthDecode >>\nstream\n" +
                data + "\nendstream",
        });
    };
    qftest::TempDir dir;
    const int64_t cap = int64_t(256) << 20;
    const Logged cut = extractLogged(dir, pageOf(runLengthOf(head, cap)));
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(cut.text, "Kept\r\n");
    EXPECT_NE(cut.log.find("Page 1 has a content stream that decodes to more than 256 MB"),
              std::string::npos)
        << cut.log;
    EXPECT_EQ(cut.reports,
              std::vector<std::string>{"0 pdf 3008: Page 1 has a content stream that decodes to "
                                       "more than 256 MB; the text it holds past that point is "
                                       "missing."});
    const Logged whole = extractLogged(dir, pageOf(runLengthOf(head, 1024)));
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.text, "Kept\r\n");
    EXPECT_EQ(whole.reports, std::vector<std::string>());
}

TEST(DriverBudgets, ToUnicodeMapPastItsCapKeepsItsEntriesAndSaysSo)
{
    // A font's map whose 64 destinations of 32,767 units each take it past
    // its 8 MB (RunLength: the units as runs of one digit) behind two short
    // entries: the short entries are kept (the text reads "Hi"), the page
    // is written (status 0), and the log and the error callback say the
    // map was cut. A map within its cap says nothing.
    auto literal = [](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); i += 128) {
            const std::string part = s.substr(i, 128);
            out += char(part.size() - 1) + part;
        }
        return out;
    };
    auto repeated = [](char c, int64_t n) {
        std::string out;
        for (; n >= 128; n -= 128)
            out += std::string("\x81") + c;
        if (n >= 2)
            out += std::string(1, char(257 - n)) + c;
        else if (n == 1)
            out += std::string("\x00") + c;
        return out;
    };
    const std::string head = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "1 begincodespacerange <00> <FF> endcodespacerange\n"
                             "2 beginbfchar <48> <0048> <49> <0069> endbfchar\n";
    const std::string tail = "endcmap CMapName currentdict /CMap defineresource pop end end";
    auto pageOf = [&](int longEntries) {
        std::string map = literal(head + std::to_string(longEntries) + " beginbfchar\n");
        for (int i = 0; i < longEntries; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "<%02X> <", 0x80 + i);
            map += literal(code) + repeated('4', 4 * 32767) + literal(">\n");
        }
        map += literal("endbfchar\n" + tail) + "\x80";
        return pdfOf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 "
            "4 0 R >> >> /Contents 5 0 R >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>",
            streamObject("BT /F1 12 Tf 72 720 Td <4849> Tj ET"),
            "<< /Length " + std::to_string(map.size()) + " /Filter /RunLengthDecode >>\nstream\n" +
                map + "\nendstream",
        });
    };
    qftest::TempDir dir;
    const Logged cut = extractLogged(dir, pageOf(64));
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(cut.text, "Hi\r\n");
    const std::string message =
        "Page 1 uses a font whose ToUnicode map decodes to more than 8 MB; the map is read up "
        "to that point (not at all where its filter cannot be cut there), and the codes it maps "
        "past it are read without it.";
    EXPECT_NE(cut.log.find(message), std::string::npos) << cut.log;
    EXPECT_EQ(cut.reports, std::vector<std::string>{"0 pdf 3008: " + message});
    const Logged whole = extractLogged(dir, pageOf(2));
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.text, "Hi\r\n");
    EXPECT_EQ(whole.reports, std::vector<std::string>());
}

TEST(DriverBudgets, DocumentStopsAtItsTextBudgetAndSaysWhere)
{
    // Five pages share one content stream of 100 glyphs, each standing for
    // one property list's ActualText of 60,000 letters: 6,000,000
    // characters a page, within a page's budget. A small file's pages give
    // at most 16,777,216 between them: pages 1 and 2 are whole, page 3
    // gives what is left, no later page is read, and that one cut is told
    // (status 0).
    const std::string actual(60000, 'A');
    std::string content = "BT /F1 12 Tf 72 750 Td\n";
    for (int i = 0; i < 100; ++i)
        content += "/Span /P1 BDC (a) Tj EMC 0 -7 Td\n";
    content += "ET\n";
    std::string kids;
    for (int i = 0; i < 5; ++i)
        kids += std::to_string(6 + i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids +
            "] /Count 5 /MediaBox [0 0 612 792] "
            "/Resources << /Font << /F1 3 0 R >> /Properties << /P1 4 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /ActualText (" + actual + ") >>",
        streamObject(content),
    };
    for (int i = 0; i < 5; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
    qftest::TempDir dir;
    const Logged cut = extractLogged(dir, pdfOf(objects));
    EXPECT_EQ(cut.status, 0);
    size_t letters = 0;
    for (char c : cut.text)
        letters += c == 'A';
    EXPECT_EQ(letters, size_t(16777216));
    EXPECT_EQ(cut.reports,
              std::vector<std::string>{"0 pdf 3008: Page 3 stopped at the document's text budget "
                                       "(25 characters a byte of the file, at least 16777216); "
                                       "the text so far is kept, and no later page is read."});
}

TEST(DriverBudgets, DocumentTextBudgetCountsWhatTheOutputSetWrites)
{
    // The document's text is held to what its bytes written in the caller's
    // set may come to: 100 a byte of the file, and never less than 64 MB.
    // Six pages share one content stream of 375 glyphs on lines of their
    // own, each standing for a property list's ActualText of 16,000 kanji
    // (6,000,000 a page). UTF-32 writes four bytes a kanji, and the
    // characters the engine's own budget lets through (25 a byte of the
    // file, at least 16,777,216) already fill the budget; their line ends
    // and the mark pass it. Padded to 800,000 bytes by an object no page
    // uses, the file's budget is 80,000,000 bytes; left small, it is the
    // floor. The output stops at the budget (a whole character), the call
    // answers 0, and the cut is told once, where the written bytes reached
    // the budget (the engine's count of characters runs out on that page
    // too).
    std::string kanji = "<FEFF";
    for (int i = 0; i < 16000; ++i)
        kanji += "4E00";
    kanji += ">";
    std::string content = "BT /F1 1 Tf 72 760 Td\n";
    for (int i = 0; i < 375; ++i)
        content += "/Span /P1 BDC (a) Tj EMC 0 -2 Td\n";
    content += "ET\n";
    std::string kids;
    for (int i = 0; i < 6; ++i)
        kids += std::to_string(7 + i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids +
            "] /Count 6 /MediaBox [0 0 612 792] "
            "/Resources << /Font << /F1 3 0 R >> /Properties << /P1 4 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /ActualText " + kanji + " >>",
        streamObject(content),
        "",
    };
    for (int i = 0; i < 6; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
    const struct {
        int64_t size; // 0: as small as the objects make it
        int64_t budget;
        int page;
    } cases[] = {
        {800000, 80000000, 4},
        {0, 67108864, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        objects[5] = streamObject("");
        std::string pdf = pdfOf(objects);
        // The padding's own length is written in the file too.
        for (int64_t pad = 0; c.size != 0 && int64_t(pdf.size()) != c.size;) {
            objects[5] = streamObject(std::string(size_t(pad), '%'));
            pdf = pdfOf(objects);
            ASSERT_LT(int64_t(pdf.size()), c.size + 8);
            pad += c.size - int64_t(pdf.size());
        }
        if (c.size == 0) {
            ASSERT_LT(int64_t(pdf.size()) * 100, c.budget);
        }
        qftest::TempDir dir;
        const Logged cut = extractLogged(dir, pdf, "UTF-32");
        EXPECT_EQ(cut.status, 0);
        EXPECT_EQ(int64_t(cut.text.size()), c.budget);
        const std::string told = "Page " + std::to_string(c.page) +
                                 " stopped at the document's text budget (100 bytes of output a "
                                 "byte of the file, at least 64 MB); the text so far is kept, and "
                                 "no later page is read.";
        EXPECT_EQ(cut.reports, std::vector<std::string>{"0 pdf 3008: " + told});
        EXPECT_NE(cut.log.find(told), std::string::npos) << cut.log;
    }
}

} // namespace
