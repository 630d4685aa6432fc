// The cross-reference checker on whole files: hand-built PDFs (python3),
// PDFs written by LibreOffice, and damaged copies of them.
#include "PDFProofReader.h"
#include "pdf_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

using namespace PDF_PROOF;
using namespace pdftest;

namespace {

struct Checked {
    PDFProofError result;
    XrefChgMode mode;
    std::map<ObjTD, int> xref;
    int trailerPos;
};

Checked check(const std::string& bytes)
{
    std::istringstream in(bytes);
    CPDFProofReader reader(in);
    XrefChgMode mode = XrefSound;
    PDFProofError rc = reader.checkAndTidyXref(mode);
    return {rc, mode, reader.getXref(), reader.getTrailerPos()};
}

Checked checkFixture(const std::string& name)
{
    return check(fixtureText(name));
}

// The offset of "N G obj" at a line start.
int headerOffset(const std::string& pdf, int num, int gen = 0)
{
    std::string h = "\n" + std::to_string(num) + " " + std::to_string(gen) + " obj";
    size_t p = pdf.find(h);
    EXPECT_NE(p, std::string::npos) << num;
    return static_cast<int>(p + 1);
}

// The value the map holds for an object, or a marker when it is absent.
int at(const Checked& c, int num, int gen = 0)
{
    auto it = c.xref.find(ObjTD{num, gen});
    return it == c.xref.end() ? -12345 : it->second;
}

// The dictionary at a trailer position (white space skipped).
std::string dictAt(const std::string& pdf, int pos)
{
    size_t p = pdf.find_first_not_of(" \r\n", static_cast<size_t>(pos));
    return p == std::string::npos ? std::string() : pdf.substr(p, 2);
}

TEST(Checker, SoundTable)
{
    const std::string pdf = fixtureText("sound.pdf");
    Checked c = check(pdf);
    ASSERT_EQ(c.result, ProofOk);
    EXPECT_EQ(c.mode, XrefSound);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(at(c, n), headerOffset(pdf, n)) << n;
    EXPECT_EQ(c.xref.count(ObjTD{0, 65535}), 0u); // offset 0: not recorded
    EXPECT_EQ(c.trailerPos, static_cast<int>(pdf.find("trailer") + 7));
    EXPECT_EQ(dictAt(pdf, c.trailerPos), "<<");
}

TEST(Checker, OneObjectDisplacedFixesEveryPosition)
{
    const std::string pdf = fixtureText("shifted.pdf");
    Checked c = check(pdf);
    ASSERT_EQ(c.result, ProofOk);
    EXPECT_EQ(c.mode, XrefPositionsFixed);
    // Every scanned object carries its scanned position: just after the
    // token before its number (here the line feed before it).
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(at(c, n), headerOffset(pdf, n) - 1) << n;
}

TEST(Checker, NoStartxrefRebuilds)
{
    const std::string pdf = fixtureText("nostartxref.pdf");
    Checked c = check(pdf);
    ASSERT_EQ(c.result, ProofOk);
    EXPECT_EQ(c.mode, XrefRebuilt);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(at(c, n), headerOffset(pdf, n) - 1) << n;
    EXPECT_EQ(c.xref.size(), 4u);
    EXPECT_EQ(dictAt(pdf, c.trailerPos), "<<");
}

TEST(Checker, JunkBeforeTheHeader)
{
    const std::string eleven = fixtureText("junk11.pdf");
    Checked c = check(eleven);
    ASSERT_EQ(c.result, ProofOk);
    // Offsets count from "%PDF-": the file is sound.
    EXPECT_EQ(c.mode, XrefSound);
    EXPECT_EQ(at(c, 3), headerOffset(eleven, 3));
    // The header is looked for in the first 1024 bytes, as the engine looks
    // for it, whatever the lines before it (a file's licence in seventeen
    // comment lines); a header that begins past them is none.
    EXPECT_EQ(checkFixture("junk12.pdf").result, ProofOk);
    std::string comments;
    for (int i = 0; i < 17; ++i)
        comments += "% line " + std::to_string(i) + " of the licence\n";
    EXPECT_EQ(check(comments + fixtureText("sound.pdf")).result, ProofOk);
    EXPECT_EQ(check(std::string(1025, '\n') + fixtureText("sound.pdf")).result, ProofFileError);
    EXPECT_EQ(check(std::string(1024, '\n') + fixtureText("sound.pdf")).result, ProofOk);
}

TEST(Checker, HeaderVersions)
{
    std::string pdf = fixtureText("sound.pdf");
    // 2.0 is read as 1.x; a major version past it is not.
    for (const char* v : {"%PDF-1.9", "%PDF-2.0"}) {
        std::string t = pdf;
        t.replace(0, 8, v);
        EXPECT_EQ(check(t).result, ProofOk) << v;
    }
    std::string three = pdf;
    three.replace(0, 8, "%PDF-3.0");
    EXPECT_EQ(check(three).result, ProofFileError);
    // A NUL before the header on its line hides it.
    std::string nul = pdf;
    nul.insert(0, std::string("x\0y", 3));
    EXPECT_EQ(check(nul).result, ProofFileError);
}

TEST(Checker, TrailersAndCatalogs)
{
    EXPECT_EQ(checkFixture("two_roots.pdf").result, ProofFileError);
    const std::string same = fixtureText("same_roots.pdf");
    Checked c = check(same);
    ASSERT_EQ(c.result, ProofOk);
    EXPECT_EQ(c.mode, XrefRebuilt);
    EXPECT_EQ(c.trailerPos, static_cast<int>(same.find("trailer") + 7));
    // No trailer anywhere: nothing to rebuild from.
    std::string none = fixtureText("nostartxref.pdf");
    none.replace(none.find("trailer"), 7, "trailor");
    EXPECT_EQ(check(none).result, ProofFileError);
}

TEST(Checker, ObjInsideStreamDataDoesNotStopTheScan)
{
    const std::string pdf = fixtureText("obj_in_stream.pdf");
    Checked c = check(pdf);
    ASSERT_EQ(c.result, ProofOk);
    EXPECT_EQ(c.mode, XrefRebuilt);
    // The objects after the stream are found; object 7 is defined once in
    // the stream's data and again after it: the later definition wins.
    EXPECT_EQ(at(c, 6), headerOffset(pdf, 6) - 1);
    EXPECT_EQ(at(c, 7), headerOffset(pdf, 7) - 1);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(at(c, n), headerOffset(pdf, n) - 1) << n;
}

TEST(Checker, PrevLoopsEnd)
{
    // A table's /Prev back to itself fails the chain: rebuilt by scanning.
    const std::string pdf = fixtureText("prev_loop.pdf");
    Checked c = check(pdf);
    ASSERT_EQ(c.result, ProofOk);
    EXPECT_EQ(c.mode, XrefRebuilt);
    EXPECT_EQ(at(c, 4), headerOffset(pdf, 4) - 1);
    // A cross-reference stream's /Prev to itself: the chain fails, and a
    // chain of streams is not rebuilt.
    EXPECT_EQ(checkFixture("xrefstm_loop.pdf").result, ProofFileError);
}

TEST(Checker, IncrementalUpdateKeepsTheNewestSection)
{
    const std::string pdf = fixtureText("incremental.pdf");
    Checked c = check(pdf);
    ASSERT_EQ(c.result, ProofOk);
    EXPECT_EQ(c.mode, XrefSound);
    size_t second = pdf.rfind("\n4 0 obj");
    EXPECT_EQ(at(c, 4), static_cast<int>(second + 1));
    EXPECT_EQ(at(c, 3), headerOffset(pdf, 3));
}

TEST(Checker, CrossReferenceStreams)
{
    const std::string indexed = fixtureText("xrefstm_index.pdf");
    Checked c = check(indexed);
    ASSERT_EQ(c.result, ProofOk);
    EXPECT_EQ(c.mode, XrefSound);
    EXPECT_EQ(at(c, 3), headerOffset(indexed, 3));
    EXPECT_EQ(at(c, 4), headerOffset(indexed, 4));
    EXPECT_EQ(at(c, 10), 7); // in object stream 7: its number, unshifted
    EXPECT_EQ(c.xref.size(), 3u);
    EXPECT_EQ(dictAt(indexed, c.trailerPos), "<<");

    const std::string png = fixtureText("xrefstm_png.pdf");
    Checked p = check(png);
    ASSERT_EQ(p.result, ProofOk);
    EXPECT_EQ(p.mode, XrefSound);
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(at(p, n), headerOffset(png, n)) << n;

    const std::string objstm = fixtureText("objstm.pdf");
    Checked o = check(objstm);
    ASSERT_EQ(o.result, ProofOk);
    EXPECT_EQ(o.mode, XrefSound);
    EXPECT_EQ(at(o, 12), 11);
    EXPECT_EQ(at(o, 13), 11);

    // A chain that reaches a cross-reference stream and then breaks.
    EXPECT_EQ(checkFixture("xrefstm_broken.pdf").result, ProofFileError);
}

TEST(Checker, LibreOfficePdfsAreSound)
{
    for (const char* name : {"lo_text.pdf", "lo_pages.pdf"}) {
        const std::string pdf = fixtureText(name);
        Checked c = check(pdf);
        ASSERT_EQ(c.result, ProofOk) << name;
        EXPECT_EQ(c.mode, XrefSound) << name;
        EXPECT_GT(c.xref.size(), 10u) << name;
        EXPECT_EQ(dictAt(pdf, c.trailerPos), "<<") << name;
        for (const auto& e : c.xref) {
            if (e.first.objNum > 0) {
                EXPECT_EQ(pdf.compare(static_cast<size_t>(e.second),
                                      std::to_string(e.first.objNum).size(),
                                      std::to_string(e.first.objNum)),
                          0)
                    << name << " " << e.first.objNum;
            }
        }
    }
}

TEST(Checker, CallersStreamAndFileNames)
{
    // The caller's stream: its position moves, its state flags are its own.
    std::istringstream in(fixtureText("sound.pdf"));
    in.setstate(std::ios::eofbit);
    CPDFProofReader reader(in);
    XrefChgMode mode;
    EXPECT_EQ(reader.checkAndTidyXref(mode), ProofOk);
    EXPECT_TRUE(in.eof());
    in.clear();
    EXPECT_GT(in.tellg(), 0);
    // A second run starts over with the same results.
    auto first = reader.getXref();
    EXPECT_EQ(reader.checkAndTidyXref(mode), ProofOk);
    EXPECT_EQ(reader.getXref(), first);

    CPDFProofReader byName(fixturePath("sound.pdf").c_str());
    EXPECT_EQ(byName.checkAndTidyXref(mode), ProofOk);
    EXPECT_EQ(mode, XrefSound);
    CPDFProofReader missing(fixturePath("no such file.pdf").c_str());
    EXPECT_EQ(missing.checkAndTidyXref(mode), ProofFileError);
    std::istream noBuffer(nullptr);
    CPDFProofReader unreadable(noBuffer);
    EXPECT_EQ(unreadable.checkAndTidyXref(mode), ProofFileError);
}

TEST(Checker, DamagedFilesEndInAResult)
{
    const std::set<int> results = {ProofOk, ProofFileError, ProofStdError};
    Random rnd{11};
    for (const char* name : {"sound.pdf", "shifted.pdf", "xrefstm_index.pdf", "xrefstm_png.pdf",
                             "objstm.pdf", "incremental.pdf", "obj_in_stream.pdf", "lo_text.pdf"}) {
        const std::string pdf = fixtureText(name);
        for (size_t cut = 0; cut < pdf.size(); cut += 1 + pdf.size() / 60)
            EXPECT_TRUE(results.count(check(pdf.substr(0, cut)).result)) << name << cut;
        for (int round = 0; round < 60; ++round) {
            std::string d = pdf;
            int flips = 1 + static_cast<int>(rnd.next() % 6);
            for (int i = 0; i < flips; ++i) {
                size_t at = rnd.next() % d.size();
                const char choices[] = "0123456789 \n<>[]()/%RSobjtrailerxref-";
                d[at] = rnd.next() % 3 ? choices[rnd.next() % (sizeof(choices) - 1)]
                                       : static_cast<char>(rnd.next());
            }
            EXPECT_TRUE(results.count(check(d).result)) << name << " " << round;
        }
    }
}

} // namespace
