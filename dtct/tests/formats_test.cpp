// The per-format detectors: drawings and QuarkXPress named by a string, the
// 1-2-3 family, Claris, WordPerfect, slide shows, PageMaker, Visio, Excel
// record files, markup and mail, OpenOffice 1.x packages, and the encryption
// of PDF files.
#include "dtct_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace dtcttest;

namespace {

// Builds the start of a DXF header as pairs of a group code line and a value line. The two flags
// move $ACADVER: with CR LF and padded codes it stands at 5 + 9 + 5 + 8 + 5 = 32, with LF and bare
// codes at 2 + 8 + 2 + 7 + 2 = 21.
std::string dxfHeader(const char* version, bool crlf, bool padded)
{
    const char* eol = crlf ? "\r\n" : "\n";
    auto code = [&](int c) {
        std::string s = std::to_string(c);
        if (padded)
            s = std::string(3 - s.size(), ' ') + s;
        return s + eol;
    };
    return code(0) + "SECTION" + eol + code(2) + "HEADER" + eol + code(9) + "$ACADVER" + eol +
           code(1) + version + eol + code(9) + "$INSBASE" + eol;
}

// The record is a copy that outlives the Request it came from. Its file pointer refers to that
// ended Request, so it may be tested for null but must not be followed.
struct Outcome {
    int result;
    VYR_DTCTINFO info;
};

// Writing to a name already used replaces the old contents, which lets loops reuse one name. The
// extension matters, since some detectors look at it.
Outcome detectBytes(const TempDir& dir, const std::string& name, const std::string& bytes)
{
    Request r(dir.write(name, bytes));
    Outcome o;
    o.result = r.detect();
    o.info = r.info;
    return o;
}

} // namespace

TEST(Drawings, DwgDxfAndQuarkXPressAreNamedByString)
{
    TempDir dir;
    std::string dwg = padded("AC1018", 256);
    dwg[6] = 0;
    // The 16-bit value at 19 decides the country: 38 gives Japanese here and 30 gives English
    // below. Drawings have no number of their own, so adFormat stays 0 and the string is the whole
    // answer.
    put16le(dwg, 19, 38);
    Outcome o = detectBytes(dir, "a.dwg", dwg);
    EXPECT_EQ(1, o.result);
    EXPECT_EQ(0, o.info.adFormat);
    EXPECT_STREQ("AutoCAD 2000 DWG", o.info.adFormatString);
    EXPECT_STREQ("Japanese", o.info.adCountry);
    EXPECT_NE(nullptr, o.info.file) << "the input reference stays";

    put16le(dwg, 19, 30);
    std::memcpy(&dwg[0], "AC1024", 6);
    o = detectBytes(dir, "b.dwg", dwg);
    EXPECT_STREQ("AutoCAD 2010 DWG", o.info.adFormatString);
    EXPECT_STREQ("English", o.info.adCountry);

    struct Dxf {
        const char* version;
        bool crlf, padded;
        const char* format;
    };
    const Dxf dxfs[] = {
        {"AC1021", true, true, "AutoCAD 2007 DXF"},   // $ACADVER at 32
        {"AC1024", false, true, "AutoCAD 2010 DXF"},  // at 27
        {"AC1015", true, false, "AutoCAD 2000 DXF"},  // at 26
        {"AC1021", false, false, "AutoCAD 2007 DXF"}, // at 21
        {"AC1009", true, true, "AutoCAD GX-5/R12 DXF"},
    };
    for (const Dxf& d : dxfs) {
        SCOPED_TRACE(d.version);
        std::string text = dxfHeader(d.version, d.crlf, d.padded);
        o = detectBytes(dir, "x.dxf", text);
        EXPECT_EQ(1, o.result);
        EXPECT_STREQ(d.format, o.info.adFormatString);
        EXPECT_EQ(0, o.info.adFormat);
    }
    // A header of a version no table holds is still a drawing, named with
    // its version: never text.
    o = detectBytes(dir, "y.dxf", dxfHeader("AC9999", true, true));
    EXPECT_EQ(1, o.result);
    EXPECT_STREQ("AutoCAD DXF (AC9999)", o.info.adFormatString);

    // Comment pairs (group code 999, then the comment's line, which may be
    // empty) in front of the first section, the code padded or not: the
    // header's layout counts from the section's group code.
    const struct {
        const char* comments;
        Dxf dxf;
    } commented[] = {
        {"999\r\nwritten by a drawing library 0.6.3\r\n",
         {"AC1021", true, true, "AutoCAD 2007 DXF"}},
        {"999\nfirst\n999\n\n", {"AC1024", false, true, "AutoCAD 2010 DXF"}},
        {"999\r\n\r\n", {"AC1015", true, false, "AutoCAD 2000 DXF"}},
        {"  999\r\npadded\r\n", {"AC1009", true, true, "AutoCAD GX-5/R12 DXF"}},
        {"999\nwritten by a CAD program\n", {"AC1021", false, false, "AutoCAD 2007 DXF"}},
    };
    for (const auto& c : commented) {
        SCOPED_TRACE(c.comments);
        const Dxf& d = c.dxf;
        // The same header is shifted by the length of the comments. A detector that looked for
        // $ACADVER at fixed places from the start of the file would miss it; counting from the
        // section's group code finds it again.
        o = detectBytes(dir, "c.dxf", c.comments + dxfHeader(d.version, d.crlf, d.padded));
        EXPECT_EQ(1, o.result);
        EXPECT_STREQ(d.format, o.info.adFormatString);
        EXPECT_EQ(0, o.info.adFormat);
    }
    // Comments that run past what detection reads leave the file to the
    // text detector.
    o = detectBytes(dir, "long.dxf",
                    "999\r\n" + std::string(9000, 'c') + "\r\n" + dxfHeader("AC1015", true, true));
    EXPECT_EQ(VYR_DTCT_TEXT, o.result);

    // The signature is 21 characters and a zero, which the padding supplies. The version text is
    // put at 54, and exactly six bytes are copied because no terminator belongs there.
    std::string bin = padded("AutoCAD Binary DXF\r\n\x1A", 80);
    std::memcpy(&bin[54], "AC1015", 6);
    o = detectBytes(dir, "z.dxf", bin);
    EXPECT_STREQ("AutoCAD 2000 DXF BIN", o.info.adFormatString);

    // After the same "XPR3", the first two letters choose the sub-format: II gives V4 and MM gives
    // V3.3. The filler is not zero, so the rest of the file does not look like padding.
    o = detectBytes(dir, "q.qxd", padded("IIXPR3", 512, '\x01'));
    EXPECT_EQ(1, o.result);
    EXPECT_STREQ("QuarkXPress", o.info.adFormatString);
    EXPECT_STREQ("V4", o.info.adSubFormat);
    o = detectBytes(dir, "m.qxd", padded("MMXPR3", 512, '\x01'));
    EXPECT_STREQ("V3.3", o.info.adSubFormat);
}

// DXF files as drawing programs write them: told by their sections, not by
// where $ACADVER stands; a file that names no version is an R12 file.
TEST(Drawings, DxfIsToldByItsStructure)
{
    TempDir dir;
    // The cases vary one thing at a time: a missing header or version, the padding of codes,
    // variables before $ACADVER, line ends. Values must match with trailing blanks dropped, as
    // "SECTION " and "AC1014 " show. Where no version is named the answer is R12, and adFormat
    // stays 0 throughout.
    const struct {
        const char* label;
        std::string bytes;
        const char* format;
    } cases[] = {
        {"no header (R12 style, as gnuplot writes)",
         "999\ndxf file created by a plotter\n  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n",
         "AutoCAD GX-5/R12 DXF"},
        {"header without $ACADVER",
         "  0\nSECTION\n  2\nHEADER\n  9\n$EXTMIN\n 10\n0.0\n  0\nENDSEC\n  0\nSECTION\n  "
         "2\nENTITIES\n",
         "AutoCAD GX-5/R12 DXF"},
        {"codes padded unevenly",
         "  0\nSECTION\n  2\nHEADER\n 9\n$ACADVER\n 1\nAC1009\n 9\n$INSBASE\n",
         "AutoCAD GX-5/R12 DXF"},
        {"$ACADVER after other variables, CR LF",
         "0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$DWGCODEPAGE\r\n3\r\nANSI_1252\r\n9\r\n"
         "$ACADVER\r\n1\r\nAC1015\r\n",
         "AutoCAD 2000 DXF"},
        {"values with trailing blanks", "  0\nSECTION \n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1014 \n",
         "AutoCAD R14/LT97 DXF"},
        {"entities only, CR LF", "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nTEXT\r\n",
         "AutoCAD GX-5/R12 DXF"},
        {"AutoCAD 2013", dxfHeader("AC1027", true, true), "AutoCAD 2013 DXF"},
        {"AutoCAD 2018", dxfHeader("AC1032", false, false), "AutoCAD 2018 DXF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Outcome o = detectBytes(dir, "s.dxf", c.bytes);
        EXPECT_EQ(1, o.result);
        EXPECT_STREQ(c.format, o.info.adFormatString);
        EXPECT_EQ(0, o.info.adFormat);
    }
    // Text that only starts like a group pair stays text.
    for (const char* text :
         {"0\nSECTION\nsome words\n", "0\nSECTIONS\n2\nHEADER\n", "12 apples\nSECTION\n"}) {
        // Each text breaks the structure in one place: words where the next group code should be,
        // a value that merely begins with SECTION, and a first line that is more than a number.
        // Relaxing one of these checks would turn ordinary text into drawings.
        SCOPED_TRACE(text);
        Outcome o = detectBytes(dir, "t.txt", text);
        EXPECT_EQ(VYR_DTCT_TEXT, o.result);
    }
}

// A binary DXF of a release no filter reads (ezdxf writes them for every
// release) is named all the same, so that it is answered with a status.
TEST(Drawings, EveryBinaryDxfReleaseIsNamed)
{
    TempDir dir;
    // Known versions get their release name. AC1036 has none, so the version itself goes into the
    // name in brackets; an empty string would leave the file unnamed.
    const struct {
        const char* version;
        const char* format;
    } cases[] = {
        {"AC1015", "AutoCAD 2000 DXF BIN"},     {"AC1018", "AutoCAD 2004 DXF BIN"},
        {"AC1021", "AutoCAD 2007 DXF BIN"},     {"AC1024", "AutoCAD 2010 DXF BIN"},
        {"AC1027", "AutoCAD 2013 DXF BIN"},     {"AC1032", "AutoCAD 2018 DXF BIN"},
        {"AC1036", "AutoCAD DXF BIN (AC1036)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        std::string bin = padded("AutoCAD Binary DXF\r\n\x1A", 80);
        std::memcpy(&bin[54], c.version, 6);
        Outcome o = detectBytes(dir, "b.dxf", bin);
        EXPECT_EQ(1, o.result);
        EXPECT_STREQ(c.format, o.info.adFormatString);
    }
    // Bytes that are no version leave the file to the other detectors.
    std::string bin = padded("AutoCAD Binary DXF\r\n\x1A", 80);
    // The signature is intact and only the version lacks its "AC". The empty string proves that
    // the signature alone does not name a file.
    std::memcpy(&bin[54], "XY1015", 6);
    EXPECT_STREQ("", detectBytes(dir, "n.dxf", bin).info.adFormatString);
}

// Every release of AutoCAD's own format is a drawing, whether a filter reads
// it or not: the header starts with "AC10", two digits and zero bytes.
TEST(Drawings, EveryDwgReleaseIsNamed)
{
    TempDir dir;
    const struct {
        const char* version;
        const char* format;
    } cases[] = {
        {"AC1027", "AutoCAD 2013 DWG"},
        {"AC1032", "AutoCAD 2018 DWG"},
        {"AC1036", "AutoCAD DWG (AC1036)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        std::string dwg =
            std::string(c.version) + std::string(6, '\0') + "\x03\x00" + std::string(2000, '\0');
        // From 0x80 on, each even byte becomes a character from '0' to 'n' and each odd byte stays
        // zero, which is how UTF-16 text looks. The drawing must be recognised by its header
        // before a text test can claim it.
        for (size_t i = 0x80; i < dwg.size(); i += 2)
            dwg[i] = static_cast<char>(0x30 + i % 64); // binary that reads as UTF-16
        Outcome o = detectBytes(dir, "d.dwg", dwg);
        EXPECT_EQ(1, o.result);
        EXPECT_STREQ(c.format, o.info.adFormatString);
    }
    // This starts with a known version too, but a blank follows instead of zero bytes. Checking
    // the six letters alone would take the sentence for a drawing.
    Outcome o = detectBytes(dir, "n.txt", "AC1032 is a release name\n");
    EXPECT_EQ(VYR_DTCT_TEXT, o.result);
}

TEST(Lotus, BofVersionsAndTheEndRecord)
{
    TempDir dir;
    // WK1: BOF 0x0406 ... EOF record 01 00 00 00.
    std::string wk1 = std::string("\x00\x00\x02\x00\x04\x06", 6) + std::string(600, '\x05');
    std::string withEof = wk1 + std::string("\x01\x00\x00\x00", 4);
    Outcome o = detectBytes(dir, "a.wk1", withEof);
    // A result of 0 comes with a filled record here: format and version are set, and just the
    // description is missing. Code that treats 0 as not recognised would lose them.
    EXPECT_EQ(0, o.result) << "no description row for release 2";
    EXPECT_EQ(81, o.info.adFormat);
    EXPECT_EQ(2, o.info.majorVersion);
    Context noEof(dir, "b.wk1", wk1 + "tail");
    EXPECT_EQ(0, autoWK(noEof.get()));

    // WK4 (1-2-3 release 5): no end record needed; country and password in
    // the header.
    std::string wk4(700, '\x05');
    std::memcpy(&wk4[0], "\x00\x00\x1A\x00\x02\x10\x04\x00", 8);
    wk4[20] = 16;
    wk4[30] = 2;
    o = detectBytes(dir, "c.wk4", wk4);
    EXPECT_EQ(2, o.result);
    EXPECT_EQ(81, o.info.adFormat);
    EXPECT_EQ(4, o.info.majorVersion);
    EXPECT_STREQ("Lotus 1-2-3 V5", o.info.adFormatString);
    EXPECT_STREQ("Japanese", o.info.adCountry);
    EXPECT_EQ(1, o.info.isEncripted);

    // The 1-2-3 2000 file is the same header with other version bytes, 0x2600 big-endian at 18 and
    // byte 30 cleared. The format moves from 81 to 326 and the encryption flag goes from 1 to 0.
    std::string j123 = wk4;
    std::memcpy(&j123[4], "\x05\x10\x04\x00", 4);
    put16be(j123, 18, 0x2600);
    j123[30] = 0;
    o = detectBytes(dir, "d.123", j123);
    EXPECT_EQ(326, o.info.adFormat);
    EXPECT_STREQ("Lotus 1-2-3 2000", o.info.adFormatString);
    EXPECT_EQ(0, o.info.isEncripted);
}

TEST(Excel, RecordFilesAndMultiplan)
{
    TempDir dir;
    std::string multiplan(64, '\0');
    // The first record has id 0x0209 and length 6, both little-endian, and its body starts with 03
    // 01, for which version 3 and minor 30 are expected. With length 5 the same bytes are refused,
    // so the length is part of the signature.
    std::memcpy(&multiplan[0], "\x09\x02\x06\x00\x03\x01\x00\x00\x00\x00", 10);
    Context c(dir, "mp.bin", multiplan);
    ASSERT_EQ(1, autoXL(c.get()));
    EXPECT_EQ(44, c->state->adFormat);
    EXPECT_EQ(3, c->state->majorVersion);
    EXPECT_EQ(30, c->state->minorVersion);
    // Not a BOF: length byte 5.
    std::string bad = multiplan;
    bad[2] = 5;
    Context d(dir, "bad.bin", bad);
    EXPECT_EQ(0, autoXL(d.get()));

    // A record with id 0x8C and length 4, whose two 16-bit values are 0x52, which is 82, the
    // number for Korea. All eight bytes are needed; with seven the last value is incomplete and no
    // country may be taken from it.
    const unsigned char country[] = {0x8C, 0x00, 0x04, 0x00, 0x52, 0x00, 0x52, 0x00};
    EXPECT_EQ(kCountryKorean, GetCountry(country, sizeof country));
    EXPECT_EQ(kCountryNone, GetCountry(country, 7)) << "a record cut by the end";
    // A code page record: id 0x42, length 2 and the value 0x03A4, which is 932, the Japanese code
    // page.
    const unsigned char page[] = {0x42, 0x00, 0x02, 0x00, 0xA4, 0x03};
    EXPECT_EQ(kCountryJapanese, ExlV4Country(page, sizeof page));
}

TEST(WordPerfectFamily, DocumentsSlideShowsAndQuattro)
{
    TempDir dir;
    std::string wp6(64, '\0');
    // Byte 11 tells the releases apart: 0 gives 353 and 2 gives 354. With 3 the rest of the header
    // still fits, yet no number is given, so an unknown release is not reported as its nearest
    // neighbour.
    std::memcpy(&wp6[0], "\xFFWPC\x10\x00\x00\x00\x01\x0A\x02\x00", 12);
    Outcome o = detectBytes(dir, "a.wpd", wp6);
    EXPECT_EQ(1, o.result);
    EXPECT_EQ(353, o.info.adFormat);
    EXPECT_STREQ("WordPerfect 6.0", o.info.adFormatString);
    wp6[11] = 2;
    o = detectBytes(dir, "b.wpd", wp6);
    EXPECT_EQ(354, o.info.adFormat);
    wp6[11] = 3;
    o = detectBytes(dir, "c.wpd", wp6);
    EXPECT_EQ(0, o.info.adFormat);

    std::string shw(64, '\0');
    // The slide show shares the four signature bytes with the documents. It differs in bytes 8 and
    // 9, 0F 0F in place of 01 0A, and that leads to 363.
    std::memcpy(&shw[0], "\xFFWPC\x1A\x00\x00\x00\x0F\x0F\x02", 11);
    o = detectBytes(dir, "d.shw", shw);
    EXPECT_EQ(363, o.info.adFormat);
    EXPECT_EQ(1, o.result);

    std::string quattro(64, '\0');
    // Stored little-endian, 512 makes the file start with 00 02 00 00. It has no WPC signature,
    // yet the same detector answers for it, so a check for the signature must not end the function
    // early.
    put32le(quattro, 0, 512);
    Context q(dir, "e.bin", quattro);
    ASSERT_EQ(1, autoWPD(q.get()));
    EXPECT_EQ(360, q->state->adFormat);
}

TEST(Publishing, PageMakerVisioAndClaris)
{
    TempDir dir;
    std::string pm(256, '\0');
    // The order of the two bytes at 6 and 7 picks the variant: FF 99 gives 356, the Windows one,
    // and 99 FF below gives 364. Bytes 110 and 111 are set along with it because they belong to
    // the version.
    pm[6] = '\xFF';
    pm[7] = '\x99';
    pm[110] = 0x32;
    Context w(dir, "pm.bin", pm);
    ASSERT_EQ(1, autoPM(w.get()));
    EXPECT_EQ(356, w->state->adFormat);
    VYR_DTCTINFO info;
    std::memset(&info, 0, sizeof info);
    // setrc has to run between the detector and docDescSet, as it works out the class from the
    // number the detector left.
    setrc(w.get());
    EXPECT_EQ(1, docDescSet(&info, w.get()));
    EXPECT_STREQ("WIN_V65/70", info.adSubFormat);
    pm[6] = '\x99';
    pm[7] = '\xFF';
    pm[111] = 0;
    Context m(dir, "pmm.bin", pm);
    ASSERT_EQ(1, autoPM(m.get()));
    EXPECT_EQ(364, m->state->adFormat);

    std::string visio = padded("Visio (TM) Drawing\r\n", 64);
    put16le(visio, 26, 6);
    Context v(dir, "v.vsd", visio);
    // The country is set beforehand so that clearing it can be seen. A detector that succeeds owns
    // the country, and this one has none to report; one that fails must leave it alone.
    v->country = kCountryJapanese;
    ASSERT_EQ(1, autoVisio(v.get()));
    EXPECT_EQ(377, v->state->adFormat);
    EXPECT_EQ(6, v->state->majorVersion);
    EXPECT_EQ(kCountryNone, v->country);

    std::string claris(512, '\0');
    // Byte 0 is the version 4, the letters at 4 go with Japanese, and the kind at 262 is 2 for a
    // spreadsheet. Together they give 351 and its description.
    claris[0] = 4;
    std::memcpy(&claris[4], "CWKJ", 4);
    claris[262] = 2;
    Outcome o = detectBytes(dir, "c.cwk", claris);
    EXPECT_EQ(1, o.result) << "the Claris rows are all of class 1";
    EXPECT_EQ(351, o.info.adFormat);
    EXPECT_STREQ("Claris Works 4.0 SS", o.info.adFormatString);
    EXPECT_STREQ("Japanese", o.info.adCountry);
}

// A detector that does not recognise the input puts the country back.
TEST(Country, FailingDetectorsLeaveNoTrace)
{
    TempDir dir;
    std::string claris(512, '\0');
    claris[0] = 4;
    std::memcpy(&claris[4], "CWKJ", 4);
    claris[262] = 9; // no such kind
    Context c(dir, "c.bin", claris);
    // Apart from the kind, this is the header that is accepted as Japanese in the Claris case
    // above. A detector that sets the country on the way and then fails without restoring it would
    // leave Japanese here, and the detectors run afterwards would inherit it.
    c->country = kCountryKorean;
    EXPECT_EQ(0, autoCW(c.get()));
    EXPECT_EQ(kCountryKorean, c->country);
    EXPECT_EQ(0, autoOAWFMT(c.get()));
    EXPECT_EQ(kCountryKorean, c->country);
    EXPECT_EQ(0, autoJXW(c.get()));
    EXPECT_EQ(0, autoKSWPS(c.get(), nullptr));
    EXPECT_EQ(0, autoPM(c.get()));
    EXPECT_EQ(kCountryKorean, c->country);
}

TEST(Pdf, PasswordProtectedFilesAreFlagged)
{
    // Page text long enough to push a file's start out of the tail.
    const std::string pages = "1 0 obj\n<< /Type /Catalog >>\nendobj\n" + std::string(9000, ' ') +
                              "\n2 0 obj\n<< /Length 20 >>\nstream\n" +
                              "BT (/Encrypt) Tj ET\nendstream\nendobj\n";
    const std::string head = "%PDF-1.4\n" + pages;
    // The table starts right behind head, so head.size() is the offset that startxref has to give.
    // Anything put between them must be added to that number.
    auto classic = [&](const std::string& trailer) {
        return head + "xref\n0 1\n0000000000 65535 f \ntrailer\n" + trailer + "\nstartxref\n" +
               std::to_string(head.size()) + "\n%%EOF\n";
    };
    // A cross-reference stream whose own data puts its dictionary more
    // than the tail's 512 bytes before the end.
    auto xrefStream = [&](const std::string& keys) {
        // Object 9 starts at head.size(), the number written after startxref. Since its dictionary
        // is out of the tail's reach, the key can be found only by following that offset.
        return head + "9 0 obj\n<< /Type /XRef /Size 10 /Root 1 0 R " + keys +
               " /Length 600 >>\nstream\n" + std::string(600, '\x01') +
               "\nendstream\nendobj\nstartxref\n" + std::to_string(head.size()) + "\n%%EOF\n";
    };
    // The key has to match as a whole name: /EncryptMetadata begins with the same letters and must
    // not count. Its value may be a reference or a dictionary written in place.
    const struct {
        const char* label;
        std::string bytes;
        int32_t encrypted;
    } cases[] = {
        {"plain trailer", classic("<< /Size 3 /Root 1 0 R >>"), 0},
        {"trailer naming the dictionary", classic("<< /Size 3 /Root 1 0 R /Encrypt 5 0 R >>"), 1},
        {"dictionary in the trailer",
         classic("<< /Size 3 /Encrypt << /Filter /Standard /V 2 >> /Root 1 0 R >>"), 1},
        {"the dictionary's own key only", classic("<< /Size 3 /EncryptMetadata false >>"), 0},
        {"plain cross-reference stream", xrefStream(""), 0},
        {"cross-reference stream naming it", xrefStream("/Encrypt 7 0 R"), 1},
        // A linearized file's first-page trailer comes first.
        {"first-page trailer", "%PDF-1.4\ntrailer\n<< /Size 3 /Encrypt 4 0 R >>\n" + pages, 1},
    };
    TempDir dir;
    for (const auto& c : cases) {
        Outcome o = detectBytes(dir, "f.pdf", c.bytes);
        EXPECT_EQ(200, o.info.adFormat) << c.label;
        EXPECT_EQ(c.encrypted, o.info.isEncripted) << c.label;
    }
}

TEST(Pdf, BytesBeforeTheHeader)
{
    // A small document whose offsets count from its header, with what
    // servers and writers put before it.
    const std::string body = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                             "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    // The offset after startxref is right for the document by itself. Once other bytes stand in
    // front it is too small by their number, so it must be counted from the header rather than
    // from the start of the file.
    auto pdf = [&](const char* version) {
        const std::string head = std::string("%PDF-") + version + "\n" + body;
        return head +
               "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 3 /Root 1 0 R >>\n"
               "startxref\n" +
               std::to_string(head.size()) + "\n%%EOF\n";
    };
    std::string comments;
    // Ten lines of 48 bytes and seven of 49 put 823 bytes before the header. That is many lines
    // but still inside the first 1024 bytes, which the last case exceeds with 1030.
    for (int i = 0; i < 17; ++i)
        comments += "% line " + std::to_string(i) + " of the licence the file is given under\n";
    const std::string whole = pdf("1.5");
    // The cut falls before the cross-reference table, so header and objects remain but nothing
    // that marks the end of a PDF.
    const std::string truncated = whole.substr(0, whole.find("xref"));
    const struct {
        const char* label;
        std::string bytes;
        // A negative format asks for no particular answer, just that the file is not taken for a
        // PDF. The loop then skips the result and the version, which depend on what else the bytes
        // resemble.
        int32_t format;
        int32_t major;
    } cases[] = {
        {"byte-order mark and CR LF", "\xEF\xBB\xBF\r\n" + pdf("1.4"), 200, 4},
        {"one comment line", "% generated by report-server 2.3\n" + pdf("1.4"), 200, 4},
        {"seventeen comment lines", comments + pdf("1.5"), 200, 5},
        {"a lone percent line", "%\n" + pdf("1.7"), 200, 7},
        {"blank lines", "\r\n\r\n  \n" + pdf("2.0"), 200, 10},
        {"a script's warning", "<br />\n<b>Warning</b>: headers already sent\n" + pdf("1.4"), 200,
         4},
        {"a comment line that names no version", "%%PDF-A\n" + pdf("1.4"), 200, 4},
        // A message whose head is its header block is mail, with a PDF
        // attachment sent as raw bytes after its text part.
        {"a message with a raw PDF attachment",
         "From: a@example.org\nTo: b@example.org\nSubject: The report\n"
         "Date: Thu, 02 Jan 2020 03:04:05 +0000\nMIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"B\"\n\n--B\n"
         "Content-Type: text/plain\n\nThe report is attached.\n--B\n"
         "Content-Type: application/pdf\nContent-Transfer-Encoding: binary\n\n" +
             pdf("1.4") + "--B--\n",
         367, 0},
        // Text that quotes a header is no PDF, nor is a file cut before its
        // end after other bytes: an object line is no proof.
        {"a warning before a cut file", "Notice: output started\n" + truncated, -1, 0},
        {"a note quoting a header and an object",
         "Notes on the old writer\nIts files begin\n%PDF-1.1\n1 0 obj\nand so on.\n", -1, 0},
        {"a header quoted inside a line", "A PDF begins with %PDF-1.4 and a comment.\n", -1, 0},
        {"a header line in prose", "A PDF begins with this line:\n%PDF-1.4\nand then objects.\n",
         -1, 0},
        {"a header past 1024 bytes", std::string(1030, '\n') + pdf("1.4"), -1, 0},
    };
    TempDir dir;
    for (const auto& c : cases) {
        Outcome o = detectBytes(dir, "document", c.bytes);
        if (c.format < 0) {
            EXPECT_NE(200, o.info.adFormat) << c.label;
            continue;
        }
        EXPECT_EQ(1, o.result) << c.label;
        EXPECT_EQ(c.format, o.info.adFormat) << c.label;
        EXPECT_EQ(c.major, o.info.majorVersion) << c.label;
    }
}

TEST(Pdf, PasswordProtectionIsFoundBehindBytesBeforeTheHeader)
{
    // A cross-reference stream too far from the end for the tail, its
    // offset counted from the header, which a byte-order mark comes before.
    const std::string head =
        "%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>\nendobj\n" + std::string(9000, ' ') + "\n";
    const std::string file = head +
                             "9 0 obj\n<< /Type /XRef /Size 10 /Root 1 0 R /Encrypt 7 0 R "
                             "/Length 600 >>\nstream\n" +
                             std::string(600, '\x01') + "\nendstream\nendobj\nstartxref\n" +
                             std::to_string(head.size()) + "\n%%EOF\n";
    TempDir dir;
    // The mark and the line end are five bytes, so the stream stands five bytes after the place
    // startxref names. Without that correction the PDF would still be recognised, but its
    // protection would go unnoticed.
    Outcome o = detectBytes(dir, "document", "\xEF\xBB\xBF\r\n" + file);
    EXPECT_EQ(200, o.info.adFormat);
    EXPECT_EQ(1, o.info.isEncripted);
}

TEST(Markup, HtmlSgmlAndBookmarks)
{
    TempDir dir;
    struct Case {
        const char* label;
        std::string bytes;
        int result;
        int id;
        const char* format;
    };
    std::string utf16 = "\xFF\xFE";
    // Each character is followed by a zero byte, as UTF-16 little-endian stores ASCII, and the
    // mark FF FE comes first. The tags can be found only once the zeros are taken into account.
    for (char ch : std::string("<html><body>x</body></html>")) {
        utf16 += ch;
        utf16 += '\0';
    }
    // A result of 0 has two meanings here: the SGML declaration has a number, 209, but no
    // description, while the bookmark file has neither. A doctype alone is therefore not enough
    // for HTML; the name in it counts.
    const Case cases[] = {
        {"doctype html", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<title>t</title>",
         1, 210, "HTML"},
        {"doctype in lower case", "<!doctype html>\n<p>x", 1, 210, "HTML"},
        {"sgml declaration", "<!ELEMENT memo - - (to, from, body)>\n", 0, 209, ""},
        {"comment only", "<!-- nothing but a note -->\n", 1, 210, "HTML"},
        {"bookmarks", "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>", 0, 0, ""},
        {"utf-16 html", utf16, 1, 210, "HTML"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Outcome o = detectBytes(dir, "m" + std::to_string(n++), c.bytes);
        EXPECT_EQ(c.result, o.result);
        EXPECT_EQ(c.id, o.info.adFormat);
        EXPECT_STREQ(c.format, o.info.adFormatString);
    }
    // Named as HTML: four unknown tags may come before an HTML element, a
    // fifth ends the search.
    Outcome o = detectBytes(dir, "four.html", "<foo><bar><baz><qux><p>text</p>");
    EXPECT_EQ(210, o.info.adFormat);
    o = detectBytes(dir, "five.html", "<foo><bar><baz><qux><quux><p>text</p>");
    EXPECT_EQ(0, o.info.adFormat);

    // The first "<" decides the markup test: a div is no keyword.
    Context div(dir, "div.txt", "<div>x</div>\n<html><body>late</body></html>\n");
    // The html tag on the second line must not rescue the file, because the search ends at the
    // first tag, known or not.
    EXPECT_EQ(0, IsNoFileType(div.get()));
    Context html(dir, "ok.txt", "   <HTML>\n");
    // In spite of its name the function answers 1 when it finds a markup keyword. Blanks before
    // the tag are skipped.
    EXPECT_EQ(1, IsNoFileType(html.get()));
}

TEST(Mail, HeaderLinesInAnyOrder)
{
    TempDir dir;
    // From, To and Date together are enough, in whatever order, without MIME-Version or a content
    // type.
    Outcome o = detectBytes(dir, "a.txt",
                            "To: someone@example.org\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\n"
                            "From: other@example.org\r\nSubject: hi\r\n\r\nbody\r\n");
    EXPECT_EQ(1, o.result);
    EXPECT_EQ(367, o.info.adFormat);
    EXPECT_STREQ("EML", o.info.adFormatString);

    // MIME-Version needs company: with a Subject the file stays text, while a Content-Type in the
    // next file makes it mail.
    o = detectBytes(dir, "b.txt", "MIME-Version: 1.0\nSubject: only that\n\nbody\n");
    EXPECT_NE(367, o.info.adFormat);
    EXPECT_EQ(VYR_DTCT_TEXT, o.result);

    o = detectBytes(dir, "c.txt", "MIME-Version: 1.0\nContent-Type: text/plain\n\nbody\n");
    EXPECT_EQ(367, o.info.adFormat);

    // The order Python's email package writes, without a Date line.
    o = detectBytes(dir, "py.txt",
                    "From: Sender <a@example.com>\nTo: b@example.com\nSubject: report\n"
                    "Content-Type: text/plain; charset=\"utf-8\"\n"
                    "Content-Transfer-Encoding: 7bit\nMIME-Version: 1.0\n\nbody\n");
    EXPECT_EQ(367, o.info.adFormat);

    // The name alone makes a file mail, but its headers must still be there.
    o = detectBytes(dir, "d.eml", "Hello, this is a note.\n");
    EXPECT_NE(367, o.info.adFormat);
}

// Mail starts with a header block: header fields and their continuation
// lines up to the first empty line. Prose, notes and source texts that
// name header fields anywhere else are text, whatever they name.
TEST(Mail, OnlyAHeaderBlockAtTheStartMakesMail)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool mail;
    };
    // Two combinations lead to mail in these cases: a Content-Type field, or From, To and Date
    // together. Either counts only inside an unbroken block at the start. The empty field "X-A:"
    // is allowed, a line starting with a blank is a continuation and cannot come first, and "From
    // " without a colon is accepted as the envelope line of a mailbox.
    const Case cases[] = {
        {"a note about headers",
         "Notes on the mail gateway\n\nContent-Type tells the reader how to decode a part;\n"
         "every message we send starts with\nMIME-Version: 1.0\nContent-Type: text/plain\n",
         false},
        {"prose lines first",
         "Content-Type tells the reader what follows.\nMIME-Version: 1.0\n"
         "Content-Type: text/plain\n\nbody\n",
         false},
        {"header lines after a line of prose",
         "Dear all,\nMIME-Version: 1.0\nContent-Type: text/plain\n\nbody\n", false},
        {"an indented first line", " MIME-Version: 1.0\nContent-Type: text/plain\n\nbody\n", false},
        {"header fields named in the body only",
         "Subject line ideas\n\nFrom: a@example.com\nTo: b@example.com\nDate: today\n", false},
        {"From, To and Date in words", "From today on\nTo whom it may concern\nDate of issue\n",
         false},
        // Messages, whatever order their fields come in and however they
        // are folded.
        {"folded content type",
         "MIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n\tboundary=\"b\"\r\n\r\n--b\r\n",
         true},
        {"content type first, fields of any name",
         "X-Mailer: mpack 1.6\nContent-Type: text/plain; charset=us-ascii\nX-A:\n"
         "MIME-Version: 1.0\n\nbody\n",
         true},
        {"envelope line of a mailbox file",
         "From alice@example.com Thu Jan  2 03:04:05 2020\nFrom: alice@example.com\n"
         "To: bob@example.com\nDate: Thu, 02 Jan 2020 03:04:05 +0000\n\nbody\n",
         true},
        {"byte-order mark", "\xEF\xBB\xBFMIME-Version: 1.0\nContent-Type: text/plain\n\nbody\n",
         true},
        {"headers only", "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n", true},
        {"a content type without MIME-Version or Date (a digest)",
         "From: list@example.com\r\nTo: b@example.com\r\nSubject: digest\r\n"
         "Content-Type: multipart/digest; boundary=\"D\"\r\n\r\n--D\r\n\r\nFrom: one@example.com\r\n"
         "Date: Thu, 02 Jan 2020 03:04:05 +0000\r\n\r\nentry\r\n--D--\r\n",
         true},
        {"a header block of MIME-Version alone", "MIME-Version: 1.0\nX-Note: none\n\nbody\n", false},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The extension .eml invites the mail detector but must not change its verdict, so the
        // same bytes are tried under both names.
        for (const char* ext : {".txt", ".eml"}) {
            Outcome o = detectBytes(dir, "m" + std::to_string(n++) + ext, c.bytes);
            if (c.mail) {
                EXPECT_EQ(367, o.info.adFormat);
            } else {
                EXPECT_NE(367, o.info.adFormat);
                EXPECT_EQ(VYR_DTCT_TEXT, o.result);
            }
        }
    }
}

namespace {

// A field folded into `folds` continuation lines of about 40 bytes each.
std::string foldedField(const std::string& name, int folds, const char* eol)
{
    std::string s = name + ": from relay0.example.net by mx.example.org" + eol;
    for (int i = 1; i <= folds; ++i)
        s +=
            "\tby relay" + std::to_string(i) + ".example.net (id " + std::to_string(i) + ");" + eol;
    return s;
}

} // namespace

// The header block is read as far as it goes: a field folded a few thousand
// times (a chain of relays, a long recipient list) no longer hides the
// fields that make a message. Text made of "Word: value" lines stays text
// however long it runs, and the block is judged whole wherever a line
// stands.
TEST(Mail, AHeaderBlockIsReadAsFarAsItGoes)
{
    const std::string fields = "From: a@example.org\nTo: b@example.org\n"
                               "Date: Thu, 02 Jan 2020 03:04:05 +0000\n";
    const std::string typed = "MIME-Version: 1.0\nContent-Type: text/plain\n";
    // These 3,000 folds come to nearly 109,000 bytes, so what follows them lies far behind the
    // head that is read first.
    const std::string folded = foldedField("Received", 3000, "\n");
    // Every line here has the form of a header field, but no name belongs to mail. The form of the
    // block must not be enough, however long it is.
    const std::string keyValues = [] {
        std::string s;
        for (int i = 0; i < 2000; ++i)
            s += "Setting" + std::to_string(i) + ": value " + std::to_string(i) + "\n";
        return s;
    }();
    struct Case {
        const char* what;
        std::string bytes;
        bool mail;
    };
    // Finding the right fields is half of the test; the block must also be sound up to its end.
    // One line without a field name spoils it even when the content type came first. So does
    // "Content-Ty" at the end of the file, which has no colon, although From, To and Date were all
    // there. A block that ends with the file after a complete line is fine.
    const Case cases[] = {
        {"a field folded 3,000 times before Content-Type",
         folded + "Subject: s\n" + typed + "\nbody\n", true},
        {"a field folded 3,000 times before From, To and Date",
         folded + "Subject: s\n" + fields + "\nbody\n", true},
        {"CR LF lines",
         foldedField("Received", 3000, "\r\n") + "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n"
                                                 "\r\nbody\r\n",
         true},
        {"CR lines", foldedField("References", 3000, "\r") + "Content-Type: text/plain\r\rbody\r",
         true},
        {"a recipient list folded 3,000 times",
         foldedField("To", 3000, "\n") + "Subject: s\n" +
             "From: a@example.org\nDate: today\n\nbody\n",
         true},
        {"headers only, to the end of the file", folded + typed, true},
        // Guards: text that merely starts with "Word: value" lines.
        {"a long run of settings", keyValues + "\nnotes\n", false},
        {"settings, then prose that names a content type",
         keyValues + "The Content-Type below is sent as is.\nContent-Type: text/plain\n\nbody\n",
         false},
        {"settings to the end of the file", keyValues, false},
        {"a long block broken by a line of prose",
         typed + folded + "this line has no field name\n\nbody\n", false},
        {"a long block cut inside its last field name", fields + folded + "Content-Ty", false},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.bytes.size(), size_t(kHeadSize)); // past the head
        for (const char* ext : {".txt", ".eml"}) {
            Outcome o = detectBytes(dir, "long" + std::to_string(n++) + ext, c.bytes);
            if (c.mail) {
                EXPECT_EQ(367, o.info.adFormat);
            } else {
                EXPECT_NE(367, o.info.adFormat);
                EXPECT_EQ(VYR_DTCT_TEXT, o.result);
            }
        }
    }
}

// Detection reads no more than kMailHeaderScan bytes of a header block that
// does not end: what lies beyond does not count, whatever it is.
TEST(Mail, AHeaderBlockIsReadUpToItsBound)
{
    // Fold lines have 31 bytes for the first nine and at least 33 from then on, and the opening
    // line adds 52. Counting 32 for each therefore always passes the bound, and the assertion
    // guards this if the lines are ever shortened.
    const int folds = static_cast<int>(kMailHeaderScan / 32);
    const std::string folded = foldedField("Received", folds, "\n");
    ASSERT_GT(folded.size(), size_t(kMailHeaderScan));
    struct Case {
        const char* what;
        std::string bytes;
        bool mail;
    };
    // The pair shows both sides of the bound. A content type behind it is not seen, so the file is
    // not mail; a line of prose behind it is not seen either, so it cannot spoil a block that
    // already has its content type. Within the bound the same prose would.
    const Case cases[] = {
        {"the content type beyond the bound",
         folded + "MIME-Version: 1.0\nContent-Type: text/plain\n\nbody\n", false},
        {"the content type before the bound, prose beyond it",
         "Content-Type: text/plain\n" + folded + "a line of prose\n\nbody\n", true},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome o = detectBytes(dir, "bound" + std::to_string(n++) + ".txt", c.bytes);
        EXPECT_EQ(c.mail ? 367 : 0, o.info.adFormat);
    }
}

TEST(OpenOffice, PackagesOfTheFirstGeneration)
{
    struct Case {
        const char* file;
        int id;
        int country;
    };
    const Case cases[] = {
        {"writer.sxw", 385, kCountryJapanese},
        {"calc.sxc", 380, kCountryEnglish},
        {"math.sxm", 384, kCountryNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Request r(fixture(c.file));
        KvFileDetect* ctx = KvFileDetectCreate(&r.info);
        ASSERT_NE(nullptr, ctx);
        // The detector may reuse the context's window while it reads the package. Later detectors
        // look at the same window, so its bytes must be unchanged afterwards; this copy is what
        // they are compared with.
        unsigned char head[kHeadSize];
        std::memcpy(head, ctx->head, kHeadSize);
        EXPECT_EQ(1, autoOpenOffice(ctx));
        EXPECT_EQ(c.id, ctx->state->adFormat);
        EXPECT_EQ(1, ctx->state->majorVersion);
        EXPECT_EQ(c.country, ctx->country);
        EXPECT_EQ(0, std::memcmp(head, ctx->head, kHeadSize)) << "the window comes back";
        // The package's file must be closed when the detector returns, not merely when the context
        // is destroyed.
        EXPECT_EQ(nullptr, r.file.handle);
        KvFileDetectDestroy(ctx);
    }
}

TEST(OpenOffice, DamagedPackagesAreRefused)
{
    TempDir dir;
    std::string good = readFile(fixture("writer.sxw"));
    ASSERT_GT(good.size(), 300u);
    // A package holds each name twice, before the data and in the central directory at the end.
    // Searching backwards finds the directory's entry, where the local-header offset is the last
    // four bytes before the name.
    const size_t meta = good.rfind("meta.xml");
    ASSERT_NE(std::string::npos, meta);

    std::string offsetOut = good; // the local-header offset before the name
    put32le(offsetOut, meta - 4, 0x7FFFFFF0);
    std::string cdOut = good; // the end record's central-directory offset
    // The end record has 22 bytes, with the directory's offset at 16, so it lies six bytes before
    // the end of the file. This holds for a package without an archive comment, which the fixture
    // must not have.
    put32le(cdOut, good.size() - 6, 0xFFFFFFF0);
    std::string sizes = good; // content.xml's stored sizes far beyond the file
    // The search starts at the first directory entry to pass over the name in the local header.
    // The fixed part of an entry has 46 bytes before the name, so content - 46 is its start, with
    // the packed size at 20 and the unpacked size at 24.
    const size_t content = good.find("content.xml", good.find("PK\x01\x02"));
    ASSERT_NE(std::string::npos, content);
    put32le(sizes, content - 46 + 20, 0x7FFFFFFF);
    put32le(sizes, content - 46 + 24, 0x7FFFFFFF);
    // This package is still accepted: its packed bytes are all there, and the claimed size must
    // neither be allocated blindly nor be a reason to refuse it.
    std::string inflated = good; // unpacked size huge, packed size honest
    put32le(inflated, content - 46 + 24, 0x7FFFFFFF);
    // One byte below the limit of 300. The assertion on the fixture's size makes sure that the cut
    // really shortens it.
    std::string shortFile = good.substr(0, 299);

    struct Case {
        const char* label;
        std::string bytes;
        int result;
    };
    const Case cases[] = {
        {"local offset outside", offsetOut, 0},
        {"directory outside", cdOut, 0},
        {"sizes outside", sizes, 0},
        {"huge unpacked size", inflated, 1},
        {"under 300 bytes", shortFile, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Context ctx(dir, "p.sxw", c.bytes);
        EXPECT_EQ(c.result, autoOpenOffice(ctx.get()));
        if (!c.result) {
            // A refusal must leave no number behind, or a later step would take the damaged
            // package for a recognised one.
            EXPECT_EQ(0, ctx->state->adFormat);
        }
    }
}

TEST(Helpers, ExportedOddities)
{
    // A null pointer is a permitted argument for both functions, and each has its fixed answer for
    // it, 0 and 2, which callers may depend on.
    EXPECT_EQ(0, autoCAD(nullptr));
    EXPECT_EQ(2, EPSclass(nullptr));
}

TEST(Charset, JapaneseEncodingsOfTheWindow)
{
    TempDir dir;
    struct Case {
        const char* label;
        std::string bytes;
        int result, group, code;
    };
    // The JIS text consists of seven-bit bytes, so the escape sequences around it are all that
    // separates it from plain text. Shift_JIS uses bytes from 0x80 up and gets the same group,
    // 101, with code 3 instead of 1. Plain text succeeds with group and code 0, so the result is
    // needed to tell it from binary.
    const Case cases[] = {
        {"seven-bit", "plain text\r\n", 1, 0, 0},
        {"jis", "\x1B$B$3$s$K$A$O\x1B(B\n", 1, 101, 1},
        {"shift_jis", "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\n", 1, 101, 3},
        {"binary", std::string("\x01\x02\x7F\x80", 4), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Context ctx(dir, "cs.txt", c.bytes);
        // For a short file bufLen is the size of the whole window. It is cut to the real length
        // here so that the bytes behind the text do not take part in the decision.
        ctx->bufLen = static_cast<int32_t>(c.bytes.size());
        EXPECT_EQ(c.result, adCharset(ctx.get()));
        EXPECT_EQ(c.group, ctx->state->charsetGroup);
        EXPECT_EQ(c.code, ctx->state->charsetCode);
    }
}
