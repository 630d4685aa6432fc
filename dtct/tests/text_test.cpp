// The fallback classifier (XML and its variants, IGES, MacWrite II,
// AppleWorks), the text detector and its encoding names, and the image
// formats that only look like text.
#include "compound_builder.h"
#include "dtct_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace dtcttest;

namespace {

// Builds small files from strings in a temporary directory, runs detection on them and compares
// the return value with the format and sub-format names left in the request. The helpers make the
// same ASCII prose available as UTF-16 in either byte order, with or without a mark, so that one
// text can be tried bare and behind a binary signature. Most cases sit in tables whose loop gives
// each file a numbered name and each failure its label. A few functions, such as WordXMLChk and
// getadSubFormat, are called directly, without a file.
std::string utf16le(const std::string& ascii, bool bom)
{
    std::string s = bom ? "\xFF\xFE" : "";
    // A zero high byte follows each character, which makes valid UTF-16 of ASCII input: "<?"
    // becomes 3C 00 3F 00. Bytes above 127 would come out as negative chars, not as their own
    // characters.
    for (char c : ascii) {
        s += c;
        s += '\0';
    }
    return s;
}

std::string utf16be(const std::string& ascii, bool bom)
{
    std::string s = bom ? "\xFE\xFF" : "";
    // The same widening with the zero byte first, so "<?" becomes 00 3C 00 3F.
    for (char c : ascii) {
        s += '\0';
        s += c;
    }
    return s;
}

std::string prose(size_t n)
{
    // Whole lines of 48 bytes are added until n is reached, so the result may be longer than
    // asked: prose(200) gives 5 lines, 240 bytes.
    std::string s;
    while (s.size() < n)
        s += "Plain words of a plain letter, line after line.\n";
    return s;
}

} // namespace

TEST(Fallback, XmlAndItsOfficeVariants)
{
    TempDir dir;
    const std::string wordXml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                "<?mso-application progid=\"Word.Document\"?>\n<w:wordDocument/>\n";
    const std::string excelXml =
        "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n<Workbook/>\n";
    struct Case {
        const char* label;
        std::string bytes;
        int result;
        const char* format;
    };
    // The UCS-4 case passes its length, 4 bytes of mark and 5 characters of 4 bytes, because a
    // plain literal would end at its first zero byte. In the late-marker case 1,100 dashes push
    // the stylesheet tag back and the answer stays XML. The declaration is taken in all lower or
    // all upper case, while "<?Xml" is left to the text detector.
    const Case cases[] = {
        {"declaration", "<?xml version=\"1.0\"?>\n<root/>\n", 1, "XML"},
        {"utf-8 mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root/>\n", 1, "XML"},
        {"upper-case declaration", "<?XML VERSION=\"1.0\"?>\n<ROOT/>\n", 1, "XML"},
        {"utf-16 mark", utf16le("<?xml version=\"1.0\"?><r/>", true), 1, "XML"},
        {"utf-16be without mark", utf16be("<?xml version=\"1.0\"?><r/>", false), 1, "XML"},
        {"ucs-4 mark",
         std::string("\x00\x00\xFE\xFF\x00\x00\x00<\x00\x00\x00?\x00\x00\x00x"
                     "\x00\x00\x00m\x00\x00\x00l",
                     24),
         1, "XML"},
        {"word", wordXml, 1, "Word XML"},
        {"excel", excelXml, 1, "Excel XML"},
        {"stylesheet",
         "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
         "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>\n",
         1, "XSL"},
        {"stylesheet marker too late",
         "<?xml version=\"1.0\"?>\n<!--" + std::string(1100, '-') + "-->\n<xsl:stylesheet/>\n", 1,
         "XML"},
        {"mixed-case declaration: text", "<?Xml version=\"1.0\"?>\n<root/>\n", VYR_DTCT_TEXT,
         "TEXT"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Request r(dir.write("x" + std::to_string(n++), c.bytes));
        EXPECT_EQ(c.result, r.detect());
        EXPECT_STREQ(c.format, r.info.adFormatString);
        // These kinds are reported by name alone; the numeric format stays 0.
        EXPECT_EQ(0, r.info.adFormat);
    }
    const unsigned char word[] = "mso-application progid=\"Word.Document\"";
    // The size leaves out the literal's terminating zero.
    EXPECT_EQ(1, WordXMLChk(word, sizeof word - 1));
    EXPECT_EQ(0, ExcelXMLChk(word, sizeof word - 1));
    EXPECT_EQ(0, WordXMLChk(word, 0));
    EXPECT_EQ(0, WordXMLChk(nullptr, 10));
    const unsigned char reversed[] = "Word.Document progid= mso-application";
    EXPECT_EQ(0, WordXMLChk(reversed, sizeof reversed - 1)) << "in this order only";
}

TEST(Fallback, IgesMacWriteAndAppleWorks)
{
    TempDir dir;
    // An IGES record has 80 columns: 72 of data, the section letter in column 73 and a 7-digit
    // sequence number. 72 + 1 + 7 gives 80 before the line end, which may be CR LF or LF.
    auto line = [](char section, const char* eol) {
        std::string l(72, ' ');
        return l + section + "0000001" + eol;
    };
    Request iges(dir.write("a.igs", line('S', "\r\n") + line('G', "\r\n") + line('D', "\r\n")));
    EXPECT_EQ(1, iges.detect());
    EXPECT_STREQ("IGES", iges.info.adFormatString);
    Request igesLf(dir.write("b.igs", line('S', "\n") + line('G', "\n") + line('G', "\n")));
    EXPECT_EQ(1, igesLf.detect());
    EXPECT_STREQ("IGES", igesLf.info.adFormatString);

    std::string mw(64, '\0');
    // The length 12 is given outright because the bytes contain zeros. The rest of the 64-byte
    // file stays zero.
    std::memcpy(&mw[0], "\x00\x34\x00\x33\x00\x03\x00\x00\x00\x48\x00\x48", 12);
    Request m(dir.write("m.bin", mw));
    EXPECT_EQ(1, m.detect());
    EXPECT_STREQ("Mac Write II", m.info.adFormatString);

    std::string aw(512, '\0');
    std::memcpy(&aw[0], "\x06\x07\xAC\x00\x42\x4F\x42\x4F", 8);
    // The byte at offset 278 selects the kind. With 4 the file is named; with 9, further down, the
    // same signature is not enough.
    aw[278] = 4;
    Request a(dir.write("aw.cwk", aw));
    EXPECT_EQ(1, a.detect());
    EXPECT_STREQ("Apple Works PT", a.info.adFormatString);
    // An unknown kind: not recognised, and the record is left alone.
    aw[278] = 9;
    Request u(dir.write("u.cwk", aw));
    // A marker value: if detection wrote to the record before giving up, "caller" would be gone.
    std::strcpy(u.info.adSubFormat, "caller");
    EXPECT_EQ(-1, u.detect());
    EXPECT_STREQ("caller", u.info.adSubFormat);
    EXPECT_NE(nullptr, u.info.file);
}

TEST(Text, EncodingsOfTextFiles)
{
    TempDir dir;
    struct Case {
        const char* label;
        std::string bytes;
        int result;
        const char* sub;
    };
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // "\x9F" followed directly by "e" would be read as one oversized escape. Pure ASCII and the
    // empty file both count as UTF-8 text. The binary case passes its length, 18, because of its
    // zero bytes.
    const Case cases[] = {
        {"ascii", prose(300), VYR_DTCT_TEXT, "UTF-8"},
        {"utf-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e aus K\xC3\xB6ln\n",
         VYR_DTCT_TEXT, "UTF-8"},
        {"latin-1",
         "Gr\xFC\xDF"
         "e aus K\xF6ln, caf\xE9 cr\xE8me\n",
         VYR_DTCT_TEXT, "ISO-8859-1"},
        {"utf-16 with mark", utf16le(prose(200), true), VYR_DTCT_TEXT, "UTF-16"},
        {"utf-16be with mark", utf16be(prose(200), true), VYR_DTCT_TEXT, "UTF-16"},
        {"utf-16be without mark", utf16be(prose(200), false), VYR_DTCT_TEXT, "UTF-16"},
        // Without a mark either byte order is text, as the plain-text
        // filter reads it.
        {"utf-16le without mark", utf16le(prose(200), false), VYR_DTCT_TEXT, "UTF-16"},
        {"iso-2022-jp", "\x1B$B$3$s$K$A$O\x1B(B world\n", VYR_DTCT_TEXT, "ISO-2022-JP"},
        {"empty", "", VYR_DTCT_TEXT, "UTF-8"},
        {"binary", std::string("\x00\x01\x02\x03\xFF\xFE\x00\x00garbage\x00\x07\x08", 18), -1, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Request r(dir.write("t" + std::to_string(n++), c.bytes));
        EXPECT_EQ(c.result, r.detect());
        // When nothing is recognised both names must be as empty as they were before the call.
        EXPECT_STREQ(c.result == -1 ? "" : "TEXT", r.info.adFormatString);
        EXPECT_STREQ(c.sub, r.info.adSubFormat);
        EXPECT_EQ(0, r.info.adFormat);
    }
}

TEST(Text, SubFormatNames)
{
    struct Case {
        int32_t code;
        const char* name;
        int32_t after;
    };
    // The third column is the code after the call, since getadSubFormat may clear a bit in it. In
    // these rows 0x8 and 0x2000 are the bits that go: 0x4000000C becomes 0x40000004 and 0x2100
    // becomes 0x100. Two encoding bits at once, as in 0x3, give "Multi Charsets".
    const Case cases[] = {
        {0x1, "UNKNOWN", 0x1},
        {0x2, "UTF-8", 0x2},
        {0x4, "UTF-16", 0x4},
        {0x40000008, "UTF-16", 0x40000000},
        {0x4000000C, "UTF-16", 0x40000004},
        {0x10, "ISO-10646-UCS-4", 0x10},
        {0x20, "ISO-2022-JP", 0x20},
        {0x40, "EUC-JP", 0x40},
        {0x80, "EUC-JP-FIX", 0x80},
        {0x100, "WINDOWS31J", 0x100},
        {0x2000, "WINDOWS31J", 0},
        {0x2100, "WINDOWS31J", 0x100},
        {0x200, "ISO-8859-1", 0x200},
        {0x400, "GBK", 0x400},
        {0x800, "Big5", 0x800},
        {0x1000, "KS_C_5601-1987", 0x1000},
        {0x4000, "Multi Charsets", 0x4000},
        {0x3, "Multi Charsets", 0x3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The call writes through its pointer, so it gets a copy and the table row stays constant.
        int32_t code = c.code;
        char name[128];
        getadSubFormat(&code, name, sizeof name);
        EXPECT_STREQ(c.name, name);
        EXPECT_EQ(c.after, code);
    }
}

TEST(Text, ImagesThatLookLikeTextAreRefused)
{
    TempDir dir;
    // Bytes the text probe takes for text, under the image's signature.
    std::string body = prose(3000);
    std::string bmp = "BM" + std::string(4, '\0') + body;
    // A bitmap stores its whole file size at offset 2. The size is filled in after the body is
    // attached: 2 + 4 + 3,024 bytes give 3,030.
    put32le(bmp, 2, static_cast<uint32_t>(bmp.size()));
    Request b(dir.write("a.bmp", bmp));
    std::strcpy(b.info.adSubFormat, "kept");
    EXPECT_EQ(-1, b.detect());
    EXPECT_STREQ("", b.info.adFormatString);
    EXPECT_STREQ("kept", b.info.adSubFormat) << "nothing written for an image";
    // A size field that is not the file's size: text after all.
    std::memcpy(&bmp[2], "ABCD", 4);
    Request b2(dir.write("b.bmp", bmp));
    EXPECT_EQ(VYR_DTCT_TEXT, b2.detect());

    std::string riff = "RIFF" + std::string(4, '\0') + "WAVE" + body;
    // A RIFF size counts what follows the size field itself, hence the 8 bytes less: a file of
    // 3,036 bytes stores 3,028.
    put32le(riff, 4, static_cast<uint32_t>(riff.size() - 8));
    Request r(dir.write("c.wav", riff));
    EXPECT_EQ(-1, r.detect());

    // Behind the signature come width 16, height 16 and three zero bytes, so there is no global
    // colour table and the comma that opens an image block follows at once. The semicolon is the
    // trailer that the last case replaces.
    std::string gif = "GIF89a" + std::string("\x10\x00\x10\x00\x00\x00\x00", 7) + "," + body + ";";
    Request g(dir.write("d.gif", gif));
    EXPECT_EQ(-1, g.detect());
    // Without its trailer (cut short, say) it is still no text: the
    // signature alone says so.
    gif.back() = '.';
    Request g2(dir.write("e.gif", gif));
    EXPECT_EQ(-1, g2.detect());
}

namespace {

std::string utf16leProse(size_t bytes)
{
    // Half as many characters as bytes are asked for, since each takes two. For 32,768 bytes,
    // prose gives 16,416 characters, or 32,832 bytes, and the resize cuts off the surplus. Pass an
    // even number, or the last character is cut in half.
    std::string s = utf16le(prose(bytes / 2), false);
    s.resize(bytes);
    return s;
}

// A compound file of no kind detection knows: one stream, named name,
// holding data.
std::string compoundFile(const std::string& name, const std::string& data)
{
    return cfbtest::buildCompoundFile({{name, data}});
}

// A stored ZIP archive of one member, name, holding data: no package,
// no document.
std::string zipArchive(const std::string& name, const std::string& data)
{
    // The three fixed parts of the format: a local header of 30 bytes, a central directory entry
    // of 46 and an end record of 22. Fields not set below stay zero, among them the method, which
    // means stored, and the entry's offset to its local header, which starts the file.
    std::string local(30, '\0'), central(46, '\0'), end(22, '\0');
    put32le(local, 0, 0x04034B50);
    put16le(local, 4, 20);
    // Stored data has the same size packed and unpacked, so both fields take data.size().
    put32le(local, 18, static_cast<uint32_t>(data.size()));
    put32le(local, 22, static_cast<uint32_t>(data.size()));
    put16le(local, 26, static_cast<unsigned>(name.size()));
    put32le(central, 0, 0x02014B50);
    put16le(central, 4, 20);
    put16le(central, 6, 20);
    put32le(central, 20, static_cast<uint32_t>(data.size()));
    put32le(central, 24, static_cast<uint32_t>(data.size()));
    put16le(central, 28, static_cast<unsigned>(name.size()));
    const std::string member = local + name + data;
    put32le(end, 0, 0x06054B50);
    put16le(end, 8, 1);
    put16le(end, 10, 1);
    // The directory's size includes the name, and its offset is the length of all that precedes
    // it. For "notes.txt" with 32,768 bytes of data the size is 46 + 9 = 55 and the offset 30 + 9
    // + 32,768 = 32,807.
    put32le(end, 12, static_cast<uint32_t>(central.size() + name.size()));
    put32le(end, 16, static_cast<uint32_t>(member.size()));
    return member + central + name + end;
}

// The signature bytes of a container, padded to 64 bytes so that the text
// behind them starts at an even offset as UTF-16 text does.
std::string underSignature(const std::string& signature, const std::string& body)
{
    return padded(signature, 64) + body;
}

} // namespace

TEST(Text, BinaryContainersHoldingTextAreNotText)
{
    // Each file holds, behind the signature of a binary container, UTF-16
    // text without a mark, which the text probe alone would take: a Visual
    // Studio macro project and other compound files of no known kind, an
    // archive, a PDF that no reader would open, images and executables.
    TempDir dir;
    const std::string body = utf16leProse(32768);
    std::string pe = padded("MZ", 128);
    // An executable keeps the offset of its PE header at 0x3C. It is set to 0x40, where the next
    // line puts the signature by overwriting 4 bytes, so the stub stays 128 bytes long.
    put32le(pe, 0x3C, 0x40);
    pe.replace(0x40, 4, std::string("PE\0\0", 4));
    std::string bmp = padded("BM", 64) + body;
    // The size field needs the finished length, so it is written after the body is in place.
    put32le(bmp, 2, static_cast<uint32_t>(bmp.size()));
    struct Case {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {"macro project", compoundFile("VSMacros", body)},
        {"compound file with a 16-bit text stream", compoundFile("Contents16", body)},
        {"zip archive", zipArchive("notes.txt", body)},
        {"pdf", underSignature("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", body)},
        {"png", underSignature("\x89PNG\r\n\x1A\n", body)},
        {"jpeg", underSignature("\xFF\xD8\xFF\xE0", body)},
        {"gif without its trailer", underSignature("GIF89a", body)},
        {"tiff, little-endian", underSignature(std::string("II*\0", 4), body)},
        {"tiff, big-endian", underSignature(std::string("MM\0*", 4), body)},
        {"bmp", bmp},
        {"elf", underSignature("\x7F"
                               "ELF\x02\x01\x01",
                               body)},
        {"pe executable", pe + body},
        {"7z", underSignature("7z\xBC\xAF\x27\x1C", body)},
        {"rar", underSignature("Rar!\x1A\x07", body)},
        {"gzip", underSignature("\x1F\x8B\x08", body)},
        {"xz", underSignature(std::string("\xFD"
                                          "7zXZ\0",
                                          6),
                              body)},
        {"java class", underSignature("\xCA\xFE\xBA\xBE", body)},
        {"sqlite", underSignature(std::string("SQLite format 3\0", 16), body)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Request r(dir.write("b" + std::to_string(n++), c.bytes));
        const int result = r.detect();
        // Any answer but text will do: some of these containers may be recognised as a kind of
        // their own, others not at all.
        EXPECT_NE(VYR_DTCT_TEXT, result);
        EXPECT_STRNE("TEXT", r.info.adFormatString);
        EXPECT_STRNE("UTF-16", r.info.adSubFormat);
    }

    // The same text alone is text, and so are words that begin like a
    // signature too short to tell a container by itself.
    const Case texts[] = {
        {"utf-16le without mark", body},
        {"starts like an executable",
         "MZ is the postcode we write on every letter.\n" + prose(3000)},
        {"starts like a bitmap", "BM words and more words.\n" + prose(3000)},
    };
    for (const Case& c : texts) {
        SCOPED_TRACE(c.label);
        // The counter runs on from the first loop, and the other prefix keeps these names apart as
        // well.
        Request r(dir.write("t" + std::to_string(n++), c.bytes));
        EXPECT_EQ(VYR_DTCT_TEXT, r.detect());
        EXPECT_STREQ("TEXT", r.info.adFormatString);
    }
}
