/*
 * Tests the parser's input layer, from raw bytes to characters, positions and nested streams.
 * decode() works below the tokenizer: it runs detection and reads single characters, so an XML
 * declaration has no effect there. textOf() pulls events with next(), so a declared encoding is
 * acted on. The later tests read real files from a scratch directory, both as main input and as
 * streams pushed in the middle of a document.
 */
#include "XmlParserTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "ZtUri.h"

using namespace ZtCommonNS;
using namespace xmltest;

namespace {

// The characters of bytes after detection, as U+XXXX words.
struct Decoded {
    // Hexadecimal code points separated by spaces, so that control characters and surrogates can
    // be compared as plain text.
    std::string chars;
    std::string encoding;
    std::vector<unsigned short> codes;
};

// Reads until NOCHAR and so uses up the input. The limit ends the loop even if the parser never
// reports the end.
std::string hexChars(ZtXmlParserImpl& p, int limit = 64)
{
    std::string out;
    for (int i = 0; i < limit; ++i) {
        int c = p.readChar();
        if (c == ZtXmlParserImpl::NOCHAR)
            break;
        // Large enough for a space, the eight digits of a 32-bit value and the closing zero.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%X", out.empty() ? "" : " ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

Decoded decode(const std::string& bytes, const std::string& encoding = std::string())
{
    Doc d(bytes);
    // Set before opening, so that faults found by detection or decoding are collected instead of
    // thrown.
    d.recordErrors();
    d.open(encoding);
    // Called by hand because the characters are read directly, with no call to next() before them.
    d.parser->detectEncoding(false);
    Decoded r;
    r.chars = hexChars(*d.parser);
    r.encoding = utf8(d.parser->getInputEncoding());
    // Fetched after the characters are read, since invalid characters are reported during reading.
    r.codes = d.codes();
    return r;
}

TEST(ZtXmlParserInput, Encodings)
{
    const struct {
        // Inputs with zero bytes are built with an explicit length, as a plain literal would end
        // at the first zero.
        std::string bytes;
        const char* chars;
        // A byte-order mark gives the family name, such as UTF-16, and is not returned as a
        // character. Without a mark the pattern of zero bytes gives the name with its byte order,
        // such as UTF-16LE.
        const char* encoding;
        // Broken or cut-off sequences become U+FFFD without a report. Well-formed sequences for
        // forbidden code points are reported as 179 but returned unchanged, as with D800 and
        // 110000.
        std::vector<unsigned short> codes;
    } cases[] = {
        {std::string("\x3C\x00\x3F\x00", 4), "3C 3F", "UTF-16LE", {}},
        {std::string("\xFF\xFE\x3C\x00", 4), "3C", "UTF-16", {}},
        {std::string("\xFE\xFF\x00\x3C", 4), "3C", "UTF-16", {}},
        {std::string("\x00\x3C\x00\x61", 4), "3C 61", "UTF-16BE", {}},
        {std::string("\xEF\xBB\xBF\x3C", 4), "3C", "UTF-8", {}},
        {"<?xml", "3C 3F 78 6D 6C", "UTF-8", {}},
        {std::string("\x00\x00\xFE\xFF\x00\x00\x00\x3C", 8), "3C", "UTF-32", {}},
        {std::string("\xFF\xFE\x00\x00\x3C\x00\x00\x00", 8), "3C", "UTF-32", {}},
        {std::string("\x3C\x00\x00\x00\x61\x00\x00\x00", 8), "3C 61", "UTF-32LE", {}},
        {std::string("\x00\x00\x00\x3C\x00\x00\x00\x61", 8), "3C 61", "UTF-32BE", {}},
        // A first byte of a mark that is none: reported, the two bytes lost.
        {"\xFF\x41\x42", "42", "", {180}},
        // A broken sequence costs one character, not the one after it.
        {"<\xC3\x41", "3C FFFD 41", "UTF-8", {}},
        {"<\xE2\x82\xAC\xF0\x9F\x98\x80", "3C 20AC 1F600", "UTF-8", {}},
        // Encoded surrogates and values beyond the code space are invalid.
        {"<\xED\xA0\x80\xF4\x90\x80\x80", "3C D800 110000", "UTF-8", {179, 179}},
        {std::string("\x00\x3C\xD8\x3D\xDE\x00", 6), "3C 1F600", "UTF-16BE", {}},
        {std::string("\x00\x3C\xD8\x3D\x00\x41", 6), "3C FFFD 41", "UTF-16BE", {}},
        {std::string("\x00\x3C\xDE\x00", 4), "3C DE00", "UTF-16BE", {179}},
        {std::string("\x00\x3C\x00", 3), "3C FFFD", "UTF-16BE", {}},
        // Line ends: CR LF and CR become LF.
        {"<a\r\nb\rc\r", "3C 61 A 62 A 63 A", "UTF-8", {}},
        // NEL and LINE SEPARATOR are characters under XML 1.0.
        {"<\xC2\x85\xE2\x80\xA8", "3C 85 2028", "UTF-8", {}},
        {"<\r\xC2\x85x", "3C A 78", "UTF-8", {}},
        {"<\x0C", "3C C", "UTF-8", {179}},
    };
    for (const auto& c : cases) {
        Decoded r = decode(c.bytes);
        EXPECT_EQ(c.chars, r.chars) << c.chars;
        EXPECT_EQ(c.encoding, r.encoding) << c.chars;
        EXPECT_EQ(c.codes, r.codes) << c.chars;
    }
}

// Most of these bytes mean something else in another set: A4 is itself in ISO-8859-2 but the euro
// sign in ISO-8859-7. ISO-8859-3 assigns nothing to A5, so U+FFFD takes its place.
TEST(ZtXmlParserInput, CallersEncoding)
{
    EXPECT_EQ("3C E9", decode("<\xE9", "ISO-8859-1").chars);
    EXPECT_EQ("3C 104 A4", decode("<\xA1\xA4", "ISO-8859-2").chars);
    EXPECT_EQ("3C 20AC 20AF 37A", decode("<\xA4\xA5\xAA", "ISO-8859-7").chars);
    EXPECT_EQ("3C FFFD", decode("<\xA5", "ISO-8859-3").chars);
    EXPECT_EQ("3C 3042", decode("<\x82\xA0", "Shift_JIS").chars);
}

// Parses the whole document and joins the text of its TEXT events as UTF-8. Errors are recorded,
// so parsing runs on to the end; either output pointer may be null.
std::string textOf(const std::string& doc, std::vector<unsigned short>* codes = nullptr,
                   std::string* encoding = nullptr)
{
    Doc d(doc);
    d.recordErrors();
    d.open();
    std::string text;
    for (ZtXmlParser::EventType t = d.parser->next(); t != ZtXmlParser::END_DOCUMENT;
         t = d.parser->next()) {
        if (t == ZtXmlParser::TEXT)
            text += utf8(d.parser->getText());
    }
    // Assignment replaces the old contents, so callers can pass the same vector to several calls
    // and still see only the codes of the latest.
    if (codes)
        *codes = d.codes();
    if (encoding)
        *encoding = utf8(d.parser->getInputEncoding());
    return text;
}

// Puts a zero byte after each input byte, which makes every byte one code unit: E9 becomes U+00E9.
std::string utf16le(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(ZtXmlParserInput, DeclaredEncodings)
{
    std::vector<unsigned short> codes;
    std::string encoding;
    EXPECT_EQ("\xC3\xA9",
              textOf("<?xml version='1.0' encoding='ISO-8859-1'?><r>\xE9</r>", &codes, &encoding));
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ("ISO-8859-1", encoding);

    // A byte-order mark wins over the declaration, which is reported.
    std::string bom = std::string("\xFF\xFE", 2) +
                      utf16le("<?xml version='1.0' encoding='ISO-8859-1'?><r>") +
                      std::string("\xE9\x00", 2) + utf16le("</r>");
    // The text bytes E9 00 are one UTF-16 character. Had the declaration taken effect, they would
    // have been read as two.
    EXPECT_EQ("\xC3\xA9", textOf(bom, &codes, &encoding));
    EXPECT_EQ(std::vector<unsigned short>{185}, codes);
    EXPECT_EQ("UTF-16", encoding);
    // Naming the mark's own family is no conflict.
    std::string same =
        std::string("\xFF\xFE", 2) + utf16le("<?xml version='1.0' encoding='UTF-16'?><r>x</r>");
    EXPECT_EQ("x", textOf(same, &codes));
    EXPECT_TRUE(codes.empty());
    // Found from zero bytes (no mark): the declaration cannot change it.
    std::string zeros = utf16le("<?xml version='1.0' encoding='UTF-8'?><r>\xE9</r>");
    // The declared UTF-8 is ignored without a report here, whereas a conflict with a byte-order
    // mark gives 185.
    EXPECT_EQ("\xC3\xA9", textOf(zeros, &codes));
    EXPECT_TRUE(codes.empty());
    // Only a decoding stream reads Shift_JIS.
    EXPECT_EQ("\xE3\x81\x82", textOf("<?xml version='1.0' encoding='Shift_JIS'?><r>\x82\xA0</r>",
                                     &codes, &encoding));
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ("WINDOWS31J", encoding); // the canonical name of the alias table
}

// An unknown name has three outcomes: reported to a callback and read on, thrown when there is no
// callback, or accepted silently under the raw-bytes feature.
TEST(ZtXmlParserInput, UnknownEncodings)
{
    std::vector<unsigned short> codes;
    // With a callback the raw bytes are read (decoded as detected).
    EXPECT_EQ("abc", textOf("<?xml version='1.0' encoding='x-no-such-set'?><r>abc</r>", &codes));
    EXPECT_EQ(std::vector<unsigned short>{181}, codes);
    Doc thrown("<?xml version='1.0' encoding='x-no-such-set'?><r/>");
    thrown.open();
    try {
        thrown.parser->next();
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(181, e.getErrorCode());
        // Only the start of the message is compared, because the position description follows it.
        EXPECT_EQ(0,
                  utf8(e.getRawMessage()).find("Unknown or unsupported encoding: x-no-such-set."));
    }
    Doc raw("<?xml version='1.0' encoding='x-no-such-set'?><r>abc</r>");
    raw.parser->setFeature(ZtXmlParser::FEATURE_RAW_BYTES_FOR_UNKNOWN_ENCODING, true);
    raw.recordErrors();
    raw.open();
    EXPECT_EQ("S(r) T(abc) E(r) END", trace(*raw.parser, false));
    EXPECT_TRUE(raw.errors.empty());
    Doc reported("<?xml version='1.0' encoding='Shift_JIS'?><r>\x82\xA0</r>");
    // With this feature 181 is reported even for an encoding that can be decoded; the text still
    // arrives correctly as U+3042.
    reported.parser->setFeature(ZtXmlParser::FEATURE_REPORT_NON_BUILTIN_ENCODINGS, true);
    reported.recordErrors();
    reported.open();
    EXPECT_EQ("S(r) T(\xE3\x81\x82) E(r) END", trace(*reported.parser, false));
    EXPECT_EQ(std::vector<unsigned short>{181}, reported.codes());
}

TEST(ZtXmlParserInput, Xml11LineEnds)
{
    // NEL, LINE SEPARATOR and the pair CR NEL each become one line feed under XML 1.1. The
    // literals are split because a hexadecimal escape would otherwise swallow a following b, c or
    // d.
    EXPECT_EQ("a\nb\nc\nd", textOf("<?xml version='1.1'?><r>a\xC2\x85"
                                   "b\xE2\x80\xA8"
                                   "c\r\xC2\x85"
                                   "d</r>"));
    // No version 1.1 is declared, so only the line feed starts a new line and the count reaches 2.
    Doc d("<r>\xC2\x85x\n\xE2\x80\xA8</r>");
    d.open();
    d.parser->next();
    d.parser->nextToken();
    EXPECT_EQ(2, d.parser->getLineNumber());
    EXPECT_EQ(2, d.parser->getColumnNumber()); // U+2028 and "<" counted in the column
}

TEST(ZtXmlParserInput, GivingBack)
{
    Doc d("xyz");
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    p.detectEncoding(false);
    EXPECT_EQ('x', p.readChar());
    int column = p.getColumnNumber();
    // What is given back last is read first: bc comes before a, and only then does the input go on
    // with y.
    p.unreadChar('a');
    p.unreadBuffer(u("bc"));
    EXPECT_EQ('b', p.readChar());
    EXPECT_EQ('c', p.readChar());
    EXPECT_EQ('a', p.readChar());
    EXPECT_EQ(column, p.getColumnNumber()); // given-back characters are not counted again
    EXPECT_EQ('y', p.readChar());
    EXPECT_EQ(column + 1, p.getColumnNumber());
    p.unreadBuffer(u("\xF0\x9F\x98\x80"));
    // The buffer holds this character as two UTF-16 units, but readChar() returns it as one code
    // point.
    EXPECT_EQ(0x1F600, p.readChar());
    EXPECT_EQ('z', p.readChar());
    EXPECT_EQ(ZtXmlParserImpl::NOCHAR, p.readChar());
    // Reading past the end keeps returning NOCHAR.
    EXPECT_EQ(ZtXmlParserImpl::NOCHAR, p.readChar());
}

TEST(ZtXmlParserInput, LineCounting)
{
    Doc d("a\r\nb\rc");
    // Text outside an element is an error, which would be thrown if it were not recorded.
    d.recordErrors();
    d.open();
    ZtXmlParserImpl& p = *d.parser;
    // Opening alone sets no position; both values are -1 until something is read.
    EXPECT_EQ(-1, p.getLineNumber());
    EXPECT_EQ(-1, p.getColumnNumber());
    p.nextToken(); // top-level text
    EXPECT_EQ(3, p.getLineNumber());
    EXPECT_EQ(1, p.getColumnNumber());
}

TEST(ZtXmlParserInput, CharacterCheck)
{
    Doc d("<r>a\x01"
          "b</r>");
    d.recordErrors();
    d.open();
    // The invalid character is reported but stays in the text.
    EXPECT_EQ("S(r) T(a\x01"
              "b) E(r) END",
              trace(*d.parser, false));
    ASSERT_EQ(std::vector<unsigned short>{179}, d.codes());
    EXPECT_EQ("Invalid Unicode character: U+0001", utf8(d.errors[0].getRawMessage()));
    Doc off("<r>a\x01"
            "b</r>");
    off.parser->setFeature(ZtXmlParser::FEATURE_NO_CHARACTER_CHECK, true);
    off.recordErrors();
    off.open();
    trace(*off.parser, false);
    EXPECT_TRUE(off.errors.empty());
}

} // namespace

namespace {

// A scratch directory with files, removed at the end.
struct TempDir {
    TempDir()
    {
        // A writable array, since mkdtemp() replaces the X characters in place.
        char pattern[] = "/tmp/ztxmlinput_XXXXXX";
        path = mkdtemp(pattern);
    }
    // The files go first because rmdir() removes only an empty directory. Files must therefore be
    // made through write(), which notes them for removal.
    ~TempDir()
    {
        for (const std::string& f : files)
            std::remove(f.c_str());
        rmdir(path.c_str());
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::string file = path + "/" + name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned. Binary mode keeps the bytes as given.
        std::ofstream(file, std::ios_base::binary) << bytes;
        files.push_back(file);
        return file;
    }
    std::string path;
    std::vector<std::string> files;
};

TEST(ZtXmlParserInput, InputFromUri)
{
    TempDir dir;
    std::string file = dir.write("page.HTML", "<html><b></i></b></html>");
    ZtPtr<ZtXmlParserImpl> p(new ZtXmlParserImpl());
    ZtUri uri(u(file.c_str()), ZtUri::URISTR_AUTO);
    p->setInput(uri, UnicodeString(), UnicodeString());
    EXPECT_TRUE(p->isHTMLSyntax()); // from the extension
    // The base URI is the directory of the input with a closing slash, against which relative
    // names can be resolved.
    EXPECT_EQ(u(dir.path.c_str()) + u("/"), p->getBaseUri());
    try {
        trace(*p, false);
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(134, e.getErrorCode());
        EXPECT_EQ("End tag 'i' does not match the start tag 'b'.\nEND_TAG, 'file://" + file +
                      "', Line 1, Col 13.",
                  utf8(e.getRawMessage()));
    }
    ZtUri missing(u((dir.path + "/missing.xml").c_str()), ZtUri::URISTR_AUTO);
    try {
        // The same parser takes a new input after a failed parse. The missing file is reported by
        // setInput() itself, not by a later next().
        p->setInput(missing, UnicodeString(), UnicodeString());
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(67, e.getErrorCode());
        EXPECT_EQ("ZtCommonNS::ZtXmlParserImpl::setInput", utf8(e.getSource()));
    }
}

TEST(ZtXmlParserInput, PushedStreams)
{
    TempDir dir;
    // The part declares its own encoding, so E9 must be decoded apart from the main file, which
    // declares none.
    dir.write("part.xml", "<?xml version='1.0' encoding='ISO-8859-1'?><p>\xE9</p>");
    dir.write("plain.xml", "<q/>");
    dir.write("text.txt", "a<b>&c\r\nd");
    std::string main = dir.write("main.xml", "<r>1<x/>2<y/>3</r>");
    ZtPtr<ZtXmlParserImpl> p(new ZtXmlParserImpl());
    ZtUri uri(u(main.c_str()), ZtUri::URISTR_AUTO);
    p->setInput(uri, UnicodeString(), UnicodeString());
    std::string out;
    for (ZtXmlParser::EventType t = p->next(); t != ZtXmlParser::END_DOCUMENT; t = p->next()) {
        out += describe(*p, t) + " ";
        if (t == ZtXmlParser::START_TAG && p->getName() == ZtName(u("x"))) {
            // The loop does not see this END_TAG, which is why its description is added by hand
            // below.
            p->next(); // its END_TAG, then the include in its place
            out += "E(x) ";
            // The relative name is resolved against the directory of main.xml. When the part ends,
            // reading resumes in the main file without an END_DOCUMENT in between.
            p->pushStream(u("part.xml"), ZtName(ZtNAME_xml), UnicodeString());
        } else if (t == ZtXmlParser::START_TAG && p->getName() == ZtName(u("y"))) {
            p->next();
            out += "E(y) ";
            // Read as text, the markup characters of the file arrive as plain characters and its
            // CR LF as one line feed.
            p->pushStream(u("text.txt"), ZtName(ZtNAME_text), u("ISO-8859-1"));
        }
    }
    // next() folds the included text with the text after it.
    EXPECT_EQ("S(r) T(1) S(x/) E(x) S(p) T(\xC3\xA9) E(p) T(2) S(y/) E(y) T(a<b>&c\nd3) E(r) ",
              out);
    // A file that is not there.
    std::istringstream in("<r/>");
    // A stream has no location of its own, so the directory is passed as base URI for resolving
    // the pushed name.
    p->setInput(in, UnicodeString(), u((dir.path + "/").c_str()));
    p->next();
    try {
        p->pushStream(u("missing.xml"), ZtName(ZtNAME_xml), UnicodeString());
        FAIL() << "no error";
    } catch (const ZtError& e) {
        EXPECT_EQ(67, e.getErrorCode());
        EXPECT_EQ("ZtCommonNS::ZtXmlParserImpl::pushStream", utf8(e.getSource()));
    }
}

} // namespace
