// The two plug-ins through their exported entries against the generated
// containers: text in both byte orders and both builds, page requests,
// stream output, status codes with the removal of a failed output, the
// size limit, objects and attachments handed to the dispatcher, and
// properties.
#include "xdw_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace xdwtest;

namespace {

// Expected text of the basic containers, held with bare line feeds. The tests pass it through
// utf8() before comparing bytes, because the filter's default line end is a carriage return and a
// line feed. The two spaces in "Left  Right" stand for a gap between two runs.
const std::string kBasic = "Page one heading\nLeft  Right\nSecond line\n"
                           "Page two heading\nMetafile text\n";

TEST(XdwText, BothByteOrdersGiveTheSameText)
{
    for (const char* name : {"basic_a.xdw", "basic_b.xdw"}) {
        // The status is asserted before the bytes, so a failed conversion stops the test with the
        // fixture's name instead of a misleading text difference.
        Result r = extract(true, fixture(name), textInfo());
        ASSERT_EQ(0, r.status) << name;
        EXPECT_EQ(utf8(kBasic), r.bytes) << name;
    }
}

TEST(XdwText, LibreOfficeMetafiles)
{
    // "Drawing" comes from outside the metafile: it is all that remains in the placeable case
    // below, where the metafile itself is not read. The other two lines prove that the EMF or WMF
    // records were walked.
    const std::string lines = "Drawing\nDrawing first line\nDrawing second line\n";
    Result r = extract(true, fixture("lo_emf.xdw"), textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(utf8(lines), r.bytes);
    r = extract(true, fixture("lo_wmf.xdw"), textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(utf8(lines), r.bytes);
    // The placeable header is neither WMF nor EMF here: no drawing text.
    r = extract(true, fixture("lo_wmf_placeable.xdw"), textInfo());
    // An unreadable drawing does not fail the document. The answer stays 0 and the text around the
    // drawing is kept.
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(utf8("Drawing\n"), r.bytes);
}

TEST(XdwText, StreamEntryWritesTheSameBytesAndNoFile)
{
    Result r = extractStream(true, fixture("basic_b.xdw"), textInfo());
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(utf8(kBasic), r.bytes);
}

TEST(XdwText, CodePageBuildReadsStringsInTheLanguagesCodePage)
{
    TEXTINFO_V5 ti = textInfo();
    // The language name must be set before the call, since this build reads 8-bit strings by it.
    // The same ti goes to both builds below, so the build is the one difference between the two
    // results.
    std::strcpy(ti.DefLangName, "Japanese");
    Result r = extract(false, fixture("codepage.xdw"), ti);
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(utf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text\nWide run\n"), r.bytes);
    // The version-7 build takes the same bytes for UTF-16: different text.
    Result v7 = extract(true, fixture("codepage.xdw"), ti);
    // Inequality is enough here. What the version-7 build makes of such bytes is not pinned down,
    // and its status is not checked either.
    EXPECT_NE(r.bytes, v7.bytes);
}

TEST(XdwText, LineEndKindAndZeroBeforeLineEnds)
{
    Result r = extract(true, fixture("basic_a.xdw"), textInfo("UTF-8", 0x10));
    ASSERT_EQ(0, r.status);
    // With 0x10 a lone carriage return ends the line. The search would fail on the default line
    // end, because a line feed would then stand between the return and "Left".
    EXPECT_NE(std::string::npos, r.bytes.find("heading\rLeft"));
    r = extract(true, fixture("basic_a.xdw"), textInfo("UTF-8", 0x8000000));
    ASSERT_EQ(0, r.status);
    // The length 10 is needed because the literal holds a zero byte: 7 letters, the zero, the
    // return and the line feed. Built without a length, the string would stop after "heading" and
    // the check would prove nothing.
    EXPECT_NE(std::string::npos, r.bytes.find(std::string("heading\0\r\n", 10)));
}

// One container and the status that both builds must answer for it through the file entry.
struct StatusCase {
    const char* file;
    int status;
};

class XdwStatus : public ::testing::TestWithParam<StatusCase>
{};

TEST_P(XdwStatus, FailureRemovesTheOutput)
{
    // Both builds run on the same container, so a status that differs between them shows up here.
    for (bool v7 : {true, false}) {
        Result r = extract(v7, fixture(GetParam().file), textInfo());
        EXPECT_EQ(GetParam().status, r.status) << GetParam().file;
        // A caller must not find a partial output after these failures. The size limit is
        // different: its status 3005 keeps what was written (SizeLimitCutsAndKeepsTheOutput).
        EXPECT_FALSE(r.exists) << GetParam().file;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, XdwStatus,
    ::testing::Values(StatusCase{"version9.xdw", 3000}, StatusCase{"no84.xdw", 3003},
                      StatusCase{"packed0.xdw", 3007}, StatusCase{"protected_after_84.xdw", 3001},
                      StatusCase{"dirlen_past.xdw", 3000}, StatusCase{"pages0.xdw", 3002},
                      StatusCase{"truncated.xdw", 3000}, StatusCase{"badpart.xdw", 3007},
                      StatusCase{"missing.xdw", 22}));

TEST(XdwText, StreamEntriesDoNotReadTheVersion)
{
    // The same container answers 3000 through the file entry in XdwStatus. The stream entry
    // accepts it and gives the full text, so the two kinds of entry must not be assumed to share
    // the version check.
    Result r = extractStream(true, fixture("version9.xdw"), textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(utf8(kBasic), r.bytes);
}

TEST(XdwText, UnexpandablePartIsDeferredWhenOtherTextExists)
{
    // badpart.xdw answers 3007 in XdwStatus and leaves no output. Here another part gives text,
    // and that is enough to turn the answer into 0.
    Result r = extract(true, fixture("badpart_text.xdw"), textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(utf8("Kept text\n"), r.bytes);
}

TEST(XdwText, PartOfKindSevenGivesNoText)
{
    Result r = extract(true, fixture("kind7.xdw"), textInfo());
    EXPECT_EQ(0, r.status);
    // Full equality, not a search: anything taken from the part of kind 7 would show up as extra
    // bytes.
    EXPECT_EQ(utf8("Only this\n"), r.bytes);
}

TEST(XdwText, SizeLimitCutsAndKeepsTheOutput)
{
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LIMIT);
    // The limit counts bytes of the encoded output, so the expected value is cut after utf8() has
    // been applied and not before.
    ti.Size = 20;
    Result r = extract(true, fixture("basic_a.xdw"), ti);
    EXPECT_EQ(3005, r.status);
    EXPECT_EQ(utf8(kBasic).substr(0, 20), r.bytes);
    // A size of 0 together with the limit option means that no byte may be written. It does not
    // switch the limit off, and the answer is still 3005.
    ti.Size = 0;
    r = extract(true, fixture("basic_a.xdw"), ti);
    EXPECT_EQ(3005, r.status);
    EXPECT_EQ("", r.bytes);
}

TEST(XdwPages, CountWantedPageAndBeyond)
{
    // page carries the request in and the count out. A request for 0 answers with the number of
    // pages in the same variable, 2 here, and creates no output file.
    int page = 0;
    Result r = extractPage(true, fixture("basic_a.xdw"), &page, textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(2, page);
    EXPECT_FALSE(r.exists);

    // The variable must be set again before each request, since the count call has just
    // overwritten it with 2.
    page = 1;
    r = extractPage(true, fixture("basic_a.xdw"), &page, textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(utf8("Page one heading\nLeft  Right\nSecond line\n"), r.bytes);

    // Page 2 alone: page 1's strings are not mixed in.
    page = 2;
    r = extractPage(true, fixture("basic_b.xdw"), &page, textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(utf8("Page two heading\nMetafile text\n"), r.bytes);

    // One past the count of 2. The answer is 3003 and no file is left, so a host that walks pages
    // without counting first can tell the end by it.
    page = 3;
    r = extractPage(true, fixture("basic_a.xdw"), &page, textInfo());
    EXPECT_EQ(3003, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(XdwPages, StreamPageEntry)
{
    int page = 2;
    std::ostringstream os;
    TEXTINFO_V5 ti = textInfo();
    // This calls the exported entry directly on the build that is not version 7, so page requests
    // are covered on that build and on a stream as well.
    EXPECT_EQ(0, plugin(false).pageStream(fixture("basic_a.xdw").c_str(), &os, &ti, &page, nullptr,
                                          nullptr));
    EXPECT_EQ(utf8("Page two heading\nMetafile text\n"), os.str());
}

TEST(XdwObjects, OleContentsWithoutItsHeadGoesToTheDispatcher)
{
    // The same container goes through three option sets: embedding adds the object's text, no
    // option leaves the object out silently, and refusing fails the whole call with 3004.
    Result r = extract(true, fixture("ole_contents.xdw"), textInfo("UTF-8", QF_OPT_EMBED));
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.bytes.find("Before the object")) << r.bytes;
    EXPECT_NE(std::string::npos, r.bytes.find("Object text")) << r.bytes;

    r = extract(true, fixture("ole_contents.xdw"), textInfo());
    EXPECT_EQ(0, r.status);
    // Equality shows that the object left no trace, neither text nor a stray line end. A search
    // for the first line alone would miss that.
    EXPECT_EQ(utf8("Before the object\n"), r.bytes);

    r = extract(true, fixture("ole_contents.xdw"), textInfo("UTF-8", QF_OPT_REFUSE_EMBED));
    EXPECT_EQ(3004, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(XdwObjects, Ole10NativeDataAfterTheTemporaryPath)
{
    Result r = extract(true, fixture("ole10native.xdw"), textInfo("UTF-8", QF_OPT_EMBED));
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.bytes.find("Native text\r\n")) << r.bytes;
    // The object's data carries a file name ahead of the content. Finding "a.txt" in the output
    // would mean that the reader started too early and took the path for text.
    EXPECT_EQ(std::string::npos, r.bytes.find("a.txt")) << r.bytes;
    // Byte 4 not 2: the whole object goes to the dispatcher, which has no
    // filter for a compound file of this kind (FailingChildFailsAlone).
}

TEST(XdwObjects, OleNeedsThePercentSign)
{
    // Refusing embedded objects makes the check sharp: had this part been taken for an object, the
    // call would have answered 3004 as in the ole_contents case. An answer of 0 with just the
    // drawn text shows that it was not.
    Result r = extract(true, fixture("ole_nopercent.xdw"), textInfo("UTF-8", QF_OPT_REFUSE_EMBED));
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(utf8("Drawn text\n"), r.bytes);
}

// The reports the error callback received from this filter, as {level,
// code} (a failing child may report its own failure from its own level).
std::vector<std::pair<int, int>> g_reports;

int recordReport(LDVYR_OLEERR* e)
{
    // The comparison is by content and keeps reports whose detected type is "xdw". Reports from a
    // child's own filter would otherwise break the exact comparison in FailingChildFailsAlone.
    if (std::string(e->DtctResult) == "xdw")
        g_reports.emplace_back(e->LevNum, e->ErrCode);
    return 1; // not forgiven: the answer must not decide the call's status
}

TEST(XdwObjects, FailingChildFailsAlone)
{
    // attach_fail.xdw: a protected document attached (4002 from the
    // dispatcher) before a good attachment; ole10native_bad.xdw: an object
    // the dispatcher has no filter for (4001). Without 0x8000 the object is
    // reported once and left out, and the document's text, its other
    // objects and its answer stand; with 0x8000 (or Option1 0x10) the call
    // answers the object's code and reports nothing.
    struct Case {
        const char* file;
        // Both strings must be in the output. The second case has one string to look for and
        // repeats it to fill the array.
        const char* text[2];
        int code;
    } cases[] = {
        {"attach_fail.xdw", {"Body", "After failure"}, 4002},
        {"ole10native_bad.xdw", {"Native object", "Native object"}, QF_CHILD_OPEN},
    };
    struct Mode {
        uint32_t option, option1;
        // True where the call must answer the object's code and make no report; false where it
        // must answer QF_OK and report the object once.
        bool goOn;
    } modes[] = {
        {QF_OPT_EMBED, 0, false},
        {QF_OPT_EMBED | QF_OPT_GO_ON, 0, true},
        {QF_OPT_EMBED, 0x10, true},
    };
    for (const Case& c : cases) {
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(c.file) + " " + std::to_string(m.option) + " " +
                         std::to_string(m.option1));
            for (bool stream : {false, true}) {
                TempDir d;
                const std::string out = d.file("out.txt");
                TEXTINFO_V5 ti = textInfo("UTF-8", m.option, m.option1);
                // The list is global and nothing else empties it, so reports from the previous
                // round would be counted again without this.
                g_reports.clear();
                std::ostringstream os;
                const int st = stream ? plugin(true).stream(fixture(c.file).c_str(), &os, &ti,
                                                            nullptr, recordReport)
                                      : plugin(true).text(fixture(c.file).c_str(), out.c_str(), &ti,
                                                          nullptr, recordReport);
                EXPECT_EQ(m.goOn ? c.code : QF_OK, st) << stream;
                // The text is checked in all modes, even when the call answers the child's code:
                // "After failure" comes from the attachment behind the failing one, so the walk
                // must have gone on past it.
                const std::string text = stream ? os.str() : readFile(out);
                for (const char* t : c.text)
                    EXPECT_NE(std::string::npos, text.find(t)) << stream << " " << text;
                // The parentheses select the count-and-value constructor: no element when goOn is
                // set, otherwise one {0, code} pair. Level 0 is the document that was passed to
                // the call.
                const std::vector<std::pair<int, int>> expected(m.goOn ? 0 : 1, {0, c.code});
                EXPECT_EQ(expected, g_reports) << stream;
            }
        }
    }
}

TEST(XdwObjects, InlineAndPackedAttachments)
{
    Result r = extract(true, fixture("attachments.xdw"), textInfo("UTF-8", QF_OPT_EMBED));
    EXPECT_EQ(0, r.status);
    const size_t a = r.bytes.find("Inline attachment");
    const size_t b = r.bytes.find("Packed attachment");
    EXPECT_NE(std::string::npos, a) << r.bytes;
    EXPECT_NE(std::string::npos, b) << r.bytes;
    // Attachments appear in this order in the output. Both positions were checked against npos
    // above, so the comparison is between real positions.
    EXPECT_LT(a, b);

    r = extract(true, fixture("attachments.xdw"), textInfo("UTF-8", 0x2000));
    EXPECT_EQ(3004, r.status);
    EXPECT_FALSE(r.exists);

    int page = 0;
    r = extractPage(true, fixture("attachments.xdw"), &page, textInfo());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(3, page); // one page and two attachment records
}

TEST(XdwObjects, Option1BitsActAsTheEmbedOptions)
{
    // Option is 0 in both calls, so the effect can come from Option1 alone: 0x2 embeds as
    // QF_OPT_EMBED does, and 0x4 refuses with 3004.
    Result r = extract(true, fixture("attachments.xdw"), textInfo("UTF-8", 0, 0x2));
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.bytes.find("Packed attachment"));
    r = extract(true, fixture("attachments.xdw"), textInfo("UTF-8", 0, 0x4));
    EXPECT_EQ(3004, r.status);
}

TEST(XdwObjects, ContinuedCountAddsThisCallsBytes)
{
    TempDir d;
    const std::string out = d.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE | QF_OPT_LIMIT);
    // Far above the text's length, so the limit turns the counting on without cutting anything.
    ti.Size = 100000;
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    std::strcpy(fen.OutPath, out.c_str());
    // Stands for bytes written by earlier calls. The count must go on from 1000 and not restart at
    // 0.
    fen.OutBytes = 1000;
    const int st = plugin(true).text5(fixture("basic_a.xdw").c_str(), out.c_str(), &ti, nullptr,
                                      &fen, nullptr);
    EXPECT_EQ(0, st);
    // The output file is new, so its size is exactly what this call wrote.
    EXPECT_EQ(1000 + static_cast<int64_t>(readFile(out).size()), fen.OutBytes);
    // Without the limit this call's writes are not counted.
    ti.Option &= ~uint32_t(QF_OPT_LIMIT);
    fen.OutBytes = 1000;
    plugin(true).text5(fixture("basic_a.xdw").c_str(), out.c_str(), &ti, nullptr, &fen, nullptr);
    EXPECT_EQ(1000, fen.OutBytes);
}

TEST(XdwProperties, KeysValuesAndACutValue)
{
    for (bool v7 : {true, false}) {
        VYR_PROPERTY prop;
        // The fill makes the two empty fields below meaningful: company and manager can compare
        // equal to "" only if the call itself wrote a terminator there.
        std::memset(&prop, 0x55, sizeof prop);
        TEXTINFO_V5 ti = textInfo();
        ASSERT_EQ(0, plugin(v7).property(fixture("props.xdw").c_str(), &ti, &prop, nullptr));
        EXPECT_STREQ("Wide title", prop.title);
        EXPECT_STREQ("Wide author", prop.author);
        // The stored comment is longer than the field takes. 1027 characters remain, and the
        // result is still terminated, since it is read back as a C string.
        EXPECT_EQ(std::string(1027, 'x'), std::string(prop.comment));
        EXPECT_STREQ("", prop.company);
        EXPECT_STREQ("", prop.manager);
    }
}

TEST(XdwProperties, ReferencedValuesFillTheSlotsInOrder)
{
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = textInfo();
    ASSERT_EQ(0, plugin(true).property(fixture("props_ref.xdw").c_str(), &ti, &prop, nullptr));
    EXPECT_STREQ("Referenced title", prop.title);
    EXPECT_STREQ("Referenced subject", prop.subject);
}

TEST(XdwProperties, StatusCodes)
{
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = textInfo();
    // The text entry answers 3003 for this container. Reading properties succeeds and leaves the
    // title empty.
    EXPECT_EQ(0, plugin(true).property(fixture("no84.xdw").c_str(), &ti, &prop, nullptr));
    EXPECT_STREQ("", prop.title);
    // prop is used again without being cleared. The call before left the title empty, so the title
    // found now was written by this failing call: a status other than 0 does not mean empty
    // properties.
    EXPECT_EQ(3001, plugin(true).property(fixture("protected_after_84.xdw").c_str(), &ti, &prop,
                                          nullptr));
    EXPECT_STREQ("Quarterly report", prop.title); // stored before the protection mark
    EXPECT_EQ(3007, plugin(true).property(fixture("packed0.xdw").c_str(), &ti, &prop, nullptr));
    EXPECT_EQ(3002, plugin(true).property(fixture("pages0.xdw").c_str(), &ti, &prop, nullptr));
    EXPECT_EQ(22, plugin(true).property(fixture("missing.xdw").c_str(), &ti, &prop, nullptr));
}

TEST(XdwDamage, EveryCutAndFlipEndsInAStatus)
{
    const std::string base = readFile(fixture("attachments.xdw"));
    TempDir d;
    const std::string in = d.file("in.xdw");
    // A fixed seed gives the same 60 damaged inputs on each run, so a failure can be repeated.
    uint64_t state = 1;
    for (int k = 0; k < 60; ++k) {
        std::string bytes = base;
        // A linear congruential step; the unsigned product wraps modulo 2^64 by definition. The
        // position is taken from the high bits, because the low bits of such a generator repeat
        // after short periods.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const size_t at = static_cast<size_t>(state >> 33) % bytes.size();
        // Every third input is cut, the others get one flipped bit. For example k = 3 keeps at + 8
        // bytes, never more than the file has, and k = 5 flips bit 5 of the byte at that position.
        if (k % 3 == 0)
            bytes.resize(at + 8 < bytes.size() ? at + 8 : bytes.size());
        else
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << (k % 8)));
        writeFile(in, bytes);
        // The build alternates with k, and embedding is on for k = 1, 5, 9 and so on. These are
        // odd, so embedding is exercised here on the build that is not version 7.
        Result r = extract(k % 2 == 0, in, textInfo("UTF-8", k % 4 == 1 ? QF_OPT_EMBED : 0));
        EXPECT_TRUE(r.status == 0 || (r.status >= 12 && r.status <= 26) ||
                    (r.status >= 3000 && r.status <= 3007) ||
                    (r.status >= 4000 && r.status <= 4006))
            << r.status;
        // The page count of a damaged file is not judged. The call just has to return.
        int page = 0;
        extractPage(true, in, &page, textInfo());
    }
}

TEST(XdwCli, QuillframePrintsTheText)
{
    TempDir d;
    const std::string out = d.file("cli.txt");
    // The tool's standard output is the text under test. Its error output is dropped so that
    // messages cannot mix with it.
    const std::string cmd =
        std::string(QF_CLI_PATH) + " '" + fixture("basic_a.xdw") + "' > '" + out + "' 2>/dev/null";
    ASSERT_EQ(0, std::system(cmd.c_str()));
    EXPECT_NE(std::string::npos, readFile(out).find("Left  Right"));
}

} // namespace
