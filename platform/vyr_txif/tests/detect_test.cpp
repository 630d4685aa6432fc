// Detection as the dispatcher runs it: which filter and FormatCode each kind
// of input reaches, what the file information entries report, and damaged
// containers that must end quickly.
#include "compound_builder.h"
#include "containers.h"
#include "detect.h"
#include "test_support.h"
#include "vyr_txif.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

using namespace txiftest;

namespace {

using cfbtest::put16;
using cfbtest::put32;

// A root storage whose children are the given streams, empty.
std::string compoundWith(std::vector<std::string> names, unsigned shift = 9)
{
    std::vector<cfbtest::CfbStream> streams;
    for (const std::string& name : names)
        streams.push_back({name, std::string()});
    return cfbtest::buildCompoundFile(streams, shift);
}

// A Works file: the stream "MM" and the stream that holds the document,
// starting with head.
std::string worksFile(const char* stream, const std::string& head)
{
    std::string data = head;
    data.resize(600, '\0');
    return cfbtest::buildCompoundFile({{"MM", std::string("ND\0\0\1\0", 6)}, {stream, data}});
}

uint32_t crc32(const std::string& data)
{
    uint32_t c = 0xFFFFFFFF;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// A ZIP archive of stored members with local headers, central directory and
// end record, as any archiver writes it.
std::string zipFile(const std::vector<std::pair<std::string, std::string>>& members)
{
    std::string body, cd;
    for (const auto& m : members) {
        std::string lh(30, '\0');
        put32(lh, 0, 0x04034B50);
        put16(lh, 4, 20);
        put32(lh, 14, crc32(m.second));
        put32(lh, 18, static_cast<uint32_t>(m.second.size()));
        put32(lh, 22, static_cast<uint32_t>(m.second.size()));
        put16(lh, 26, static_cast<uint16_t>(m.first.size()));
        std::string ce(46, '\0');
        put32(ce, 0, 0x02014B50);
        put16(ce, 4, 20);
        put16(ce, 6, 20);
        put32(ce, 16, crc32(m.second));
        put32(ce, 20, static_cast<uint32_t>(m.second.size()));
        put32(ce, 24, static_cast<uint32_t>(m.second.size()));
        put16(ce, 28, static_cast<uint16_t>(m.first.size()));
        put32(ce, 42, static_cast<uint32_t>(body.size()));
        body += lh + m.first + m.second;
        cd += ce + m.first;
    }
    std::string end(22, '\0');
    put32(end, 0, 0x06054B50);
    put16(end, 8, static_cast<uint16_t>(members.size()));
    put16(end, 10, static_cast<uint16_t>(members.size()));
    put32(end, 12, static_cast<uint32_t>(cd.size()));
    put32(end, 16, static_cast<uint32_t>(body.size()));
    return body + cd + end;
}

// A package whose main part has that content type; padding makes the
// content-types part larger than the window detection reads first.
std::string ooxml(const char* part, const char* type, size_t padding = 0,
                  const char* appVersion = nullptr)
{
    std::string types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                        "content-types\">" +
                        std::string(padding, ' ') + "<Override PartName=\"/" + part +
                        "\" ContentType=\"application/" + type + "\"/></Types>";
    std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                       "relationships\"><Relationship Id=\"r\" Type=\"http://schemas."
                       "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                       "Target=\"" +
                       std::string(part) + "\"/></Relationships>";
    if (!appVersion)
        return zipFile({{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {part, "<x/>"}});
    std::string app =
        std::string("<Properties><AppVersion>") + appVersion + "</AppVersion></Properties>";
    return zipFile({{"[Content_Types].xml", types},
                    {"_rels/.rels", rels},
                    {part, "<x/>"},
                    {"docProps/app.xml", app}});
}

std::string odf(const char* kind)
{
    return zipFile({{"mimetype", std::string("application/vnd.oasis.opendocument.") + kind},
                    {"content.xml", "<office:document-content/>"}});
}

struct Case {
    const char* label;
    std::string bytes;
    const char* filter; // null: no filter serves it
    const char* docFormat;
    const char* subFormat;
    int formatId;
    int docClass;
    int formatCode; // 0: no route
    int infoStatus; // status of the file-information entries
};

std::string mailText()
{
    return "Return-Path: <a@b>\r\nFrom: a@b\r\nTo: c@d\r\nDate: Mon, 1 Jan 2024 10:00:00 "
           "+0000\r\nSubject: hi\r\n\r\nbody\r\n";
}

std::vector<Case> cases()
{
    std::string pdfLate = std::string(2000, 'a') + "\n%PDF-1.4\n";
    const char* const kWordMain =
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
    return {
        {"pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", "pdf", "PDF1.4", "", 200, 1, 2000, 0},
        {"pdf 2.0", "%PDF-2.0\n", "pdf", "PDF2.0", "", 200, 1, 2000, 0},
        // The signature must open the file.
        {"pdf signature late", pdfLate, "text", "TEXT", "UTF-8", 0, 27, 1100, 0},
        // The streams are empty: no file-information block tells Word 97, so
        // the stream alone names Word 6.
        {"word",
         compoundWith({"\x01"
                       "CompObj",
                       "WordDocument", "1Table"}),
         "doc", "Word Ver.6", "", 189, 1, 5002, 0},
        {"excel", compoundWith({"Workbook"}), "xls", "Excel 97/2000/XP", "", 321, 2, 6001, 0},
        {"excel 95", compoundWith({"Book"}), "xls", "Excel Ver.5/7(95)", "", 188, 2, 6002, 0},
        {"excel, 4 KiB sectors", compoundWith({"Foo", "Workbook"}, 12), "xls", "Excel 97/2000/XP",
         "", 321, 2, 6001, 0},
        // An empty current-user stream is that of PowerPoint 95.
        {"powerpoint", compoundWith({"Current User", "PowerPoint Document"}), "ppt",
         "PowerPoint 95", "", 316, 6, 7001, 0},
        {"outlook message", compoundWith({"__substg1.0_001A001F", "__properties_version1.0"}),
         "msg", "MSG", "", 368, 1, 3100, 0},
        // Unopened, its kind is unknown: a package filter answers 3001.
        {"protected ooxml", compoundWith({"EncryptionInfo", "EncryptedPackage"}), "docx2016",
         "Protected Microsoft Office Document", "", 443, 13, 8000, 0},
        {"other compound file", compoundWith({"Foo"}), nullptr, "OLE Compound Document", "", 183, 8,
         0, 0},
        {"docx", ooxml("word/document.xml", kWordMain), "docx2016", "Word 2007", "", 386, 1, 8000,
         0},
        {"docx, part beyond the window", ooxml("word/document.xml", kWordMain, 12000), "docx2016",
         "Word 2007", "", 386, 1, 8000, 0},
        {"xlsx",
         ooxml("xl/workbook.xml", "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
         "xlsx", "Excel 2007", "", 391, 2, 8100, 0},
        {"pptx",
         ooxml("ppt/presentation.xml",
               "vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"),
         "pptx2013", "PowerPoint 2007", "", 396, 6, 8200, 0},
        {"vsdx", ooxml("visio/document.xml", "vnd.ms-visio.drawing.main+xml", 0, "15.0000"),
         "vsd2013", "Visio 2013", "", 444, 1, 8300, 0},
        // Visio 2016 and later write AppVersion 16.0; other writers none.
        {"vsdx of visio 2016",
         ooxml("visio/document.xml", "vnd.ms-visio.drawing.main+xml", 0, "16.0000"), "vsd2013",
         "Visio 2013", "", 444, 1, 8300, 0},
        {"vsdx without app version", ooxml("visio/document.xml", "vnd.ms-visio.drawing.main+xml"),
         "vsd2013", "Visio 2013", "", 444, 1, 8300, 0},
        // Works word-processor documents: the text in "CONTENTS" behind a
        // chunk directory signed "CHNKINK " or "CHNKWKS " (Works 7); Works 3
        // and 4 keep it in "MN0" behind a header of their own, which no
        // filter reads: no database.
        {"works 2000 word processor", worksFile("CONTENTS", "CHNKINK "), "wps", "MS Works 2000 WPS",
         "", 357, 1, 13000, 0},
        {"works 7 word processor", worksFile("CONTENTS", "CHNKWKS "), "wps", "MS Works 2000 WPS",
         "", 357, 1, 13000, 0},
        {"works database", worksFile("MN0", std::string("\xFF\x54\x02\x00", 4)), "wdb",
         "MS Works 2000 WDB", "", 358, 1, 13100, 0},
        // Records without the database's first one are left to its filter.
        {"works database records", worksFile("MN0", std::string("\x0B\x00\x12\x00", 4)), "wdb",
         "MS Works 2000 DB", "", 358, 1, 13100, 0},
        {"works 3 word processor", worksFile("MN0", std::string("\x04\xFE\x01\x48", 4)), nullptr,
         "OLE Compound Document", "", 183, 8, 0, 0},
        {"works 4 word processor", worksFile("MN0", std::string("\x06\xFE\x01\x48", 4)), nullptr,
         "OLE Compound Document", "", 183, 8, 0, 0},
        {"odt", odf("text"), "odt", "Open Office 3.1 Writer", "", 406, 1, 11000, 0},
        {"ods", odf("spreadsheet"), "ods", "Open Office 3.1 Calc", "", 403, 2, 11100, 0},
        {"odp", odf("presentation"), "odp", "Open Office 3.1 Presentation", "", 405, 6, 11200, 0},
        {"plain zip", zipFile({{"a.txt", "hello"}}), nullptr, "ZIP", "", 373, 1, 0, 0},
        {"word/ without content types", zipFile({{"word/document.xml", "<x/>"}}), nullptr, "ZIP",
         "", 373, 1, 0, 0},
        {"rtf", "{\\rtf1\\ansi hello}", nullptr, "Microsoft RTF", "", 45, 1, 0, 0},
        {"html doctype", "<!DOCTYPE html>\n<html><body>x</body></html>", "html", "HTML", "", 210, 1,
         1000, 0},
        {"html after bom and blanks", "\xEF\xBB\xBF \r\n\t<HTML lang=en>", "html", "HTML", "", 210,
         1, 1000, 0},
        {"xhtml is xml", "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<html>", "text", "XML",
         "", 0, 1, 1110, 0},
        {"not html: header tag", "<header>x</header>\n", "text", "TEXT", "UTF-8", 0, 27, 1100, 0},
        {"mail", mailText(), "eml", "EML", "", 367, 1, 3000, 0},
        {"not mail: one header", "Subject: x\nthen prose, not a header\n", "text", "TEXT", "UTF-8",
         0, 27, 1100, 0},
        {"utf-8 text", "h\xC3\xA9llo w\xC3\xB6rld\n", "text", "TEXT", "UTF-8", 0, 27, 1100, 0},
        {"8-bit text", "h\xE9llo w\xF6rld, na\xEFve caf\xE9\n", "text", "TEXT", "ISO-8859-1", 0, 27,
         1100, 0},
        {"utf-16 text", std::string("\xFF\xFEh\0i\0", 6), "text", "TEXT", "UTF-16", 0, 27, 1100, 0},
        {"empty file", "", "text", "TEXT", "UTF-8", 0, 27, 1100, 0},
        // AC1021 drawings go to the R2007/R2010 filter.
        {"dwg 2007", std::string("AC1021\0", 7) + std::string(0x200, '\0'), "dwg2010",
         "AutoCAD 2007 DWG", "", 0, 1, 17006, 0},
        // AC1015 and AC1018 drawings go to the R2000/R2004 filter.
        {"dwg 2000", std::string("AC1015\0", 7) + std::string(0x200, '\0'), "dwg2k",
         "AutoCAD 2000 DWG", "", 0, 1, 17005, 0},
        {"dwg 2004", std::string("AC1018\0", 7) + std::string(0x200, '\0'), "dwg2k",
         "AutoCAD 2000 DWG", "", 0, 1, 17005, 0},
        // Drawings as drawing programs write them: a DXF is told by its
        // sections; a release no filter reads is named, never text.
        {"dxf without $ACADVER (R12 style)",
         "999\nwritten by a plotter\n  0\nSECTION\n  2\nHEADER\n  9\n$EXTMIN\n 10\n0.0\n  "
         "0\nENDSEC\n",
         nullptr, "AutoCAD GX-5/R12 DXF", "", 0, 1, 0, 0},
        {"dxf 2000, $ACADVER second, CR LF",
         "0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$DWGCODEPAGE\r\n3\r\nANSI_1252\r\n9\r\n$"
         "ACADVER\r\n1\r\nAC1015\r\n0\r\nENDSEC\r\n",
         "dxf2k", "AutoCAD 2000 DXF", "", 0, 1, 18005, 0},
        {"dxf 2018", "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1032\n  0\nENDSEC\n",
         nullptr, "AutoCAD 2018 DXF", "", 0, 1, 0, 0},
        {"dwg 2013", std::string("AC1027\0", 7) + std::string(0x200, '\0'), nullptr,
         "AutoCAD 2013 DWG", "", 0, 1, 0, 0},
        {"random binary", binaryBytes(4000), nullptr, "", "", 0, -1, 0, QF_ERR_NO_FILTER},
    };
}

TEST(Detect, RoutesEachFormatAndReportsItsFileInfo)
{
    TempDir dir;
    int n = 0;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.label);
        std::string path = dir.write("case" + std::to_string(n++), c.bytes);

        txif::Detection d;
        int st = txif::detectFile(path.c_str(), nullptr, &d);
        EXPECT_EQ(c.infoStatus == 0 ? QF_OK : QF_ERR_NO_FILTER, st);
        const txif::RouteRow* row = txif::lookupRoute(d);
        if (c.filter) {
            ASSERT_NE(nullptr, row);
            EXPECT_STREQ(c.filter, row->filter);
            EXPECT_EQ(c.formatCode, row->formatCode);
        } else {
            EXPECT_EQ(nullptr, row);
        }

        VYR_FILEINFO info;
        std::memset(&info, 'z', sizeof info);
        TEXTINFO_V5 ti = textInfo();
        EXPECT_EQ(c.infoStatus, VYR_GetFileInfo_V5(path.c_str(), &info, &ti));
        EXPECT_STREQ(c.docFormat, info.DocFormat);
        EXPECT_STREQ(c.subFormat, info.DocSubFormat);
        EXPECT_STREQ("", info.DocCountry);
        EXPECT_EQ(c.formatId, info.FormatId);
        EXPECT_EQ(c.docClass, info.DocClass);

        VYR_FILEINFO info4;
        EXPECT_EQ(c.infoStatus, VYR_GetFileInfo_V4(path.c_str(), &info4));
        EXPECT_EQ(0, std::memcmp(&info, &info4, sizeof info));
    }
}

TEST(Detect, FileInfoArguments)
{
    TempDir dir;
    VYR_FILEINFO info;
    EXPECT_EQ(QF_ERR_ARGUMENT, VYR_GetFileInfo_V4(nullptr, &info));
    EXPECT_EQ(-1, info.DocClass);
    EXPECT_EQ(QF_ERR_ARGUMENT, VYR_GetFileInfo_V4(dir.write("a", "x").c_str(), nullptr));
    EXPECT_EQ(QF_ERR_OPEN_INPUT, VYR_GetFileInfo_V4(dir.file("missing").c_str(), &info));
    EXPECT_EQ(QF_ERR_OPEN_INPUT, VYR_GetFileInfo_V5(dir.path().c_str(), &info, nullptr));
    // A FIFO would block a plain open and read: it is refused at once.
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    EXPECT_EQ(QF_ERR_OPEN_INPUT, VYR_GetFileInfo_V4(fifo.c_str(), &info));

    // The whole detection record, without the caller's reference to it.
    VYR_DTCTINFO detail;
    std::memset(&detail, 'x', sizeof detail);
    std::string rtf = dir.write("v.rtf", "{\\rtf1\\ansi\\ansicpg1252 x}");
    EXPECT_EQ(QF_OK, VYR_GetFileDtctInfo(rtf.c_str(), &info, &detail));
    EXPECT_EQ(nullptr, detail.file);
    EXPECT_STREQ("1", detail.versStr);
    EXPECT_STREQ("English", info.DocCountry);
    EXPECT_EQ(0, detail.password[0]);
    EXPECT_EQ(QF_OK, VYR_GetFileDtctInfo(rtf.c_str(), &info, nullptr));
}

// The FormatCodes that filters test, and what the filters receive besides.
TEST(Detect, RouteTableGivesTheFiltersTheirCodes)
{
    auto route = [](int result, int id, int major, const char* format) {
        txif::Detection d;
        d.result = result;
        d.info.adFormat = id;
        d.info.majorVersion = major;
        std::snprintf(d.info.adFormatString, sizeof d.info.adFormatString, "%s", format);
        return txif::lookupRoute(d);
    };
    struct Case {
        int result, id, major;
        const char* format;
        const char* filter;
        int code, sub;
    };
    const Case cases[] = {
        {1, 210, 0, "HTML", "html", 1000, 0},
        {2, 90, 4, "Excel Ver.4", "xls", 6000, 0},
        {6, 316, 2003, "PowerPoint 2003", "ppt", 7008, 0},
        {6, 316, 7, "PowerPoint 97/2000/XP", "ppt", 7001, 0},
        {22, 278, 4, "Ichitaro V4", "jbw", 9001, 0},
        {22, 278, 6, "Ichitaro V6", "jbw", 9003, 0},
        {22, 269, 2, "", "oas", 10002, 0},
        {22, 273, 1, "OASYS Online", "oas", 10003, 0},
        {1, 0, 0, "Mac Write II", "wrt", 23000, 0},
        {1, 0, 0, "AutoCAD 2007 DXF", "dxf2007", 18006, 0},
        {1, 0, 0, "AutoCAD 2010 DXF", "dxf2010", 18008, 0},
        {1, 371, 0, "", "kswps", 21001, 0},
        {1, 371, 1997, "Kingsoft WPS 97", "kswps", 21002, 0},
        {1, 371, 2003, "Kingsoft WPS 2003", "kswps", 21006, 0},
        {1, 356, 0, "Page Maker 6.5/7.0", "pm", 16000, 11},
        {1, 364, 0, "Page Maker 6.0", "pm", 16000, 20},
        {1, 0, 0, "QuarkXPress", "qxd", 20000, 0},
        {1, 0, 0, "Apple Works SS", "awj", 22100, 0},
        {1, 426, 2013, "Word 2013", "docx2016", 8000, 0},
        {6, 465, 2016, "PowerPoint 2016 Template with Macro", "pptx2013", 8200, 0},
        {1, 368, 2010, "MSG 2010", "msg2007", 3110, 0},
        {27, 0, 0, "TEXT", "text", 1100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.format);
        const txif::RouteRow* row = route(c.result, c.id, c.major, c.format);
        ASSERT_NE(nullptr, row);
        EXPECT_STREQ(c.filter, row->filter);
        EXPECT_EQ(c.code, row->formatCode);
        EXPECT_EQ(c.sub, row->subFormat);
    }
    // Recognised, but read by no filter.
    EXPECT_EQ(nullptr, route(1, 45, 0, "Microsoft RTF"));
    EXPECT_EQ(nullptr, route(1, 0, 0, "AutoCAD GX-III DXF"));
    EXPECT_EQ(nullptr, route(26, 45, 0, "Microsoft RTF"));
    EXPECT_EQ(nullptr, route(26, 200, 4, "PDF1.4")) << "a MacBinary container";
    EXPECT_EQ(nullptr, route(22, 278, 7, ""));
    EXPECT_EQ(nullptr, route(-1, 0, 0, ""));
    // A format string names a format only when no id does.
    EXPECT_EQ(nullptr, route(1, 61, 0, "QuarkXPress"));
}

TEST(Detect, LanguageCodeFromCountryOrEncoding)
{
    struct Case {
        int result;
        const char* country;
        const char* sub;
        int lang;
    };
    const Case cases[] = {
        {2, "Japanese", "", 2000},
        {1, "English", "", 1000},
        {1, "Simplified Chinese", "", 3000},
        {1, "Traditional Chinese", "", 4000},
        {1, "Korean", "", 5000},
        {27, "", "WINDOWS31J", 2000},
        {27, "", "EUC-JP", 2000},
        {27, "", "GBK", 3000},
        {27, "", "Big5", 4000},
        {27, "", "KS_C_5601-1987", 5000},
        {27, "", "ISO-8859-1", 1000},
        {27, "", "UTF-8", -1},
        {1, "", "V4", -1},
    };
    for (const Case& c : cases) {
        txif::Detection d;
        d.result = c.result;
        std::snprintf(d.info.adCountry, sizeof d.info.adCountry, "%s", c.country);
        std::snprintf(d.info.adSubFormat, sizeof d.info.adSubFormat, "%s", c.sub);
        EXPECT_EQ(c.lang, txif::langCodeOf(d)) << c.country << c.sub;
    }
}

// Damaged containers end in a result, never a loop or a read outside the file;
// a compound file the compound-file reader refuses is no known format.
TEST(Detect, DamagedContainersEndQuickly)
{
    struct Damaged {
        const char* label;
        std::string bytes;
        int expected; // format id; -1 not recognised
    };
    std::vector<Damaged> damaged;

    // A root holding "WordDocument", damaged where each case says.
    const std::string word = compoundWith({"WordDocument"});
    const uint32_t dirSector = cfbtest::get32(word, 0x30);
    std::string loop = word; // the directory sector's FAT entry points to itself
    cfbtest::put32(loop, cfbtest::fatEntryAt(loop, dirSector), dirSector);
    damaged.push_back({"FAT loop in the directory chain", loop, -1});

    std::string outside = word;
    cfbtest::put32(outside, 0x30, 1000000);
    damaged.push_back({"directory beyond the end", outside, -1});

    std::string chainOut = word; // next directory sector far outside
    cfbtest::put32(chainOut, cfbtest::fatEntryAt(chainOut, dirSector), 0x7FFFFFF0);
    damaged.push_back({"chain leaving the file", chainOut, -1});

    std::string shift13 = word;
    cfbtest::put16(shift13, 0x1E, 13);
    damaged.push_back({"sector shift 13", shift13, -1});

    // A sibling pointing back to itself and to the root.
    damaged.push_back(
        {"cycle in the sibling tree",
         cfbtest::compoundFile(
             {{"Root Entry", 5, -1, -1, 1}, {"Foo", 2, 1, 0, 1}, {"WordDocument", 2, -1, -1, -1}}),
         183});

    std::string badName = word;
    for (uint32_t entry : {0u, 1u})
        cfbtest::put16(badName, cfbtest::directoryEntryAt(badName, entry) + 0x40, 0xFFFF);
    damaged.push_back({"name length beyond the field", badName, -1});

    // The first entry a stream: the empty stream, below the mini-stream
    // cut-off of 4,096 bytes, would stand in a mini stream only a root has.
    std::string noRoot = cfbtest::compoundFile({{"Root Entry", 2, -1, -1, 1}, {"WordDocument", 2}});
    cfbtest::put32(noRoot, 0x38, 4096);
    damaged.push_back({"no root entry", noRoot, 308});

    damaged.push_back({"header cut short", compoundWith({"WordDocument"}).substr(0, 100), -1});
    damaged.push_back(
        {"directory sector cut short", compoundWith({"WordDocument"}).substr(0, 1100), -1});

    // ZIP: an end record pointing outside the file, and a local header whose
    // sizes run past the end; both leave a plain ZIP.
    std::string zip = zipFile({{"a.txt", "hello"}});
    std::string badEnd = zip;
    put32(badEnd, badEnd.size() - 6, 0x7FFFFFF0);
    damaged.push_back({"zip end record outside", badEnd, 373});
    std::string badLocal = zip;
    put32(badLocal, 18, 0xFFFFFFF0);
    put16(badLocal, 26, 0xFFFF);
    damaged.push_back({"zip local header past the end", badLocal, 373});

    TempDir dir;
    int n = 0;
    for (const Damaged& d : damaged) {
        SCOPED_TRACE(d.label);
        std::string path = dir.write("damaged" + std::to_string(n++), d.bytes);
        txif::Detection det;
        int st = txif::detectFile(path.c_str(), nullptr, &det);
        EXPECT_EQ(d.expected, st == QF_OK ? det.info.adFormat : -1);
    }
}

// Only the root's own streams decide: a Word document embedded in another
// storage does not make the file a Word document.
TEST(Detect, OnlyTheRootsChildrenDecide)
{
    TempDir dir;
    std::string path = dir.write(
        "nested.bin", cfbtest::compoundFileOf(
                          {cfbtest::storage("ObjectPool", {cfbtest::stream("WordDocument")})}));
    txif::Detection d;
    EXPECT_EQ(QF_OK, txif::detectFile(path.c_str(), nullptr, &d));
    EXPECT_EQ(183, d.info.adFormat);
}

} // namespace
