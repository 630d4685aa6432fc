// The checker's parts: the memory reader's stream semantics, the token
// reader, the value blocks, the filter reader, the trailer-chain reader,
// object positions and object streams.
#include "pdf_test_support.h"
#include "pdfproof_objpos.h"
#include "pdfproof_sourfile.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

using namespace PDF_PROOF;
using namespace ZtGraphicService_NS;
using namespace pdftest;

namespace {

// Reads n tokens without testing the reader's state, so a row can ask for tokens past the end of
// the text and pin what the reader hands back there.
std::vector<std::string> tokens(const std::string& text, int n)
{
    CByteReader r(text);
    std::vector<std::string> v;
    std::string t;
    for (int i = 0; i < n; ++i) {
        r >> t;
        v.push_back(t);
    }
    return v;
}

// Does the same over a standard stream through readPDFString, so that one table of cases holds
// both token readers to the same results.
std::vector<std::string> streamTokens(const std::string& text, int n)
{
    std::istringstream in(text);
    std::vector<std::string> v;
    std::string t;
    for (int i = 0; i < n; ++i) {
        PDF_PROOF::readPDFString(in, t);
        v.push_back(t);
    }
    return v;
}

using V = std::vector<std::string>;

TEST(ProofTokens, Rules)
{
    // A token of two or more bytes that runs into the end of the input carries a trailing NUL:
    // "ab" gives "ab" plus NUL, and a further read gives a lone NUL. A single last byte such as
    // "a" comes back bare. Callers that compare the last word of a file with a keyword depend on
    // this difference.
    const std::string nul(1, '\0');
    struct {
        const char* text;
        int n;
        V expected;
    } cases[] = {
        {"<</Type/XRef>>", 4, {"<<", "/Type", "/XRef", ">>"}},
        {"<abc>", 3, {"<", "abc", ">"}},
        {"[1 2]", 4, {"[", "1", "2", "]"}},
        {"// x", 3, {"/", "/", "x"}},
        {"// xy", 3, {"/", "/", "xy" + nul}},
        {"12%comment ", 1, {"12%comment"}},
        {"  \n", 1, {"\n"}},
        {"", 1, {nul}},
        {"ab", 2, {"ab" + nul, nul}},
        {"a", 1, {"a"}},
        {"(x)", 3, {"(", "x", ")"}},
        {"\x07"
         "7 0 obj",
         3,
         {"7", "0", "obj" + nul}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(tokens(c.text, c.n), c.expected) << c.text;
        EXPECT_EQ(streamTokens(c.text, c.n), c.expected) << c.text;
    }
    // The byte that ends a token stays unread.
    CByteReader r("abc def");
    std::string t;
    r >> t;
    EXPECT_EQ(r.tellg(), 3);
}

// The steps share one reader and build on each other: a failed read blocks the following ones
// until clear(), and the position carries over, so they can't be reordered.
TEST(ProofReader, StreamSemantics)
{
    CByteReader r(" 12 -7 +3 x 99999999999 ");
    int v = 5;
    EXPECT_TRUE(r >> v);
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(r >> v);
    EXPECT_EQ(v, -7);
    EXPECT_TRUE(r >> v);
    EXPECT_EQ(v, 3);
    // A failed number read overwrites v with 0 instead of leaving the 3. The "x" itself stays
    // unread, which is why the character read after clear() still gets it.
    EXPECT_FALSE(r >> v); // "x": no digits
    EXPECT_EQ(v, 0);
    r.clear();
    char c;
    r >> c;
    EXPECT_EQ(c, 'x');
    EXPECT_FALSE(r >> v); // out of range: the limit and failure
    EXPECT_EQ(v, INT32_MAX);
    // seekg clears eof, not fail; tellg of a failed reader is -1.
    EXPECT_EQ(r.tellg(), -1);
    r.seekg(0);
    EXPECT_TRUE(r.fail());
    r.clear();
    // The text is far shorter than 1000 bytes, and a seek past its end sets fail instead of
    // stopping at the end.
    r.seekg(1000);
    EXPECT_TRUE(r.fail());
    r.clear();
    r.seekg(1);
    EXPECT_EQ(r.get(), '1');

    // A number that touches the end is still complete: eof is set because the reader looked for
    // another digit, fail is not. A caller that tests eof before using the value would lose the
    // 42.
    CByteReader end("42");
    end >> v;
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(end.eof());
    EXPECT_FALSE(end.fail());

    // The 8-byte buffer holds seven characters and the closing NUL, so the ten-digit line is cut
    // to "0123456", and fail marks the cut.
    char line[8];
    CByteReader lines("abc\n0123456789\n");
    lines.getline(line, sizeof(line));
    EXPECT_STREQ(line, "abc");
    lines.getline(line, sizeof(line));
    EXPECT_STREQ(line, "0123456");
    EXPECT_TRUE(lines.fail());
}

// IsNum rejects a string for holding a non-digit, so the empty string passes and a sign or a point
// does not. A true result therefore doesn't prove that there is a digit to convert.
TEST(ProofBlocks, IsNumAndExtStr2Int)
{
    EXPECT_TRUE(CFileBlock::IsNum(""));
    EXPECT_TRUE(CFileBlock::IsNum("0123"));
    EXPECT_FALSE(CFileBlock::IsNum("-1"));
    EXPECT_FALSE(CFileBlock::IsNum("1.5"));
    const char bytes[] = {1, 2, 3, 4, 5};
    int pos = 0, v = -1;
    // Bytes are taken with the highest first: 1 * 256 + 2 = 258, and pos moves on by the width. A
    // width of 0 sets the value to 0 and leaves pos alone, which is what an absent field of a
    // cross-reference row needs.
    ExtStr2Int(bytes, pos, 2, v);
    EXPECT_EQ(v, 258);
    EXPECT_EQ(pos, 2);
    ExtStr2Int(bytes, pos, 0, v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(pos, 2);
    pos = 0;
    ExtStr2Int(bytes, pos, 5, v); // more than four bytes: the last four count
    EXPECT_EQ(v, 0x02030405);
}

TEST(ProofBlocks, FindStrMatchesTheTokenReader)
{
    // Whole-file keyword searches compare where the words lie; they must
    // find exactly the tokens the token reader reads.
    const char* parts[] = {
        "startxref",  "/startxref",  "xstartxref",    "startxrefs", "<startxref>", "(startxref",
        "%startxref", "//startxref", "startxref\x00", " ",          "\n",          "<<",
        "12",         "[",           "startxre",      "tstartxref"};
    Random rnd{17};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        int n = 1 + static_cast<int>(rnd.next() % 12);
        for (int i = 0; i < n; ++i)
            text += parts[rnd.next() % (sizeof(parts) / sizeof(parts[0]))];
        // About two rounds in three start at 0. The others start somewhere in the text, possibly
        // in the middle of a word, where both searches must agree on what the remaining piece is.
        // The text has at least one part, so the modulo is never by zero.
        int64_t from = rnd.next() % 3 ? 0 : static_cast<int64_t>(rnd.next() % text.size());
        std::vector<int64_t> slow, fast;
        CByteReader a(text);
        a.seekg(from);
        std::string t;
        // The reference search reads token by token and notes the position behind each match. A
        // "startxref" that touches the end of the text comes back with a trailing NUL and so
        // doesn't match, and the fast search must pass over it as well.
        while (a.good()) {
            a >> t;
            if (t == "startxref")
                slow.push_back(a.tellg());
        }
        CByteReader b(text);
        b.seekg(from);
        // FindStr reports that nothing is left by throwing, which is the way out of this endless
        // loop. The reader must then be in the failed state.
        try {
            for (;;) {
                CFileBlock::FindStr(b, "startxref");
                fast.push_back(b.tellg());
            }
        } catch (const CFileError&) {
            EXPECT_TRUE(b.fail());
        }
        // Equal lists mean the same number of hits, in the same order, with the reader left at the
        // same byte after each one.
        EXPECT_EQ(fast, slow) << text << " from " << from;
    }
}

TEST(ProofBlocks, SkipComment)
{
    // One call passes over leading white space and several comments, ended by CR LF or by LF
    // alone, and leaves the first other byte unread.
    CByteReader r("  % a comment\r\n%another\n  x");
    CFileBlock::skipComment(r);
    EXPECT_EQ(r.get(), 'x');
    // A comment that runs into the end ends the skipping (no endless loop).
    CByteReader end("% to the end");
    CFileBlock::skipComment(end);
    EXPECT_TRUE(end.fail());
}

// A table entry for object 5 in the scanner.
void addObject5(CSourFile& f, int objPos)
{
    // Enters object 5, generation 0, as in use (state 1) at the given offset, so that a "5 0 R"
    // can be resolved without reading a cross-reference chain first.
    SObjState st;
    st.pos = objPos;
    st.state = 1;
    f.fileInfo.objTable[SObj{5, 0, 0}] = st;
}

TEST(ProofBlocks, Lengths)
{
    const std::string obj5 = "5 0 obj 120 endobj\n";
    std::string text = obj5 + "/Length 5 0 R /Filter ";
    CSourFile f(text);
    addObject5(f, 0);
    // ReadLen expects the reader just behind the key, so the 7 steps over "/Length".
    f.seekg(static_cast<int64_t>(obj5.size() + 7));
    CLength len;
    // The reference leads to offset 0, where object 5 holds 120. Afterwards the reader must be
    // back behind the "R", or the caller's walk through the dictionary would go on inside object
    // 5.
    EXPECT_TRUE(len.ReadLen(f));
    EXPECT_EQ(len.length, 120);
    std::string t;
    f >> t;
    EXPECT_EQ(t, "/Filter");

    CSourFile direct(std::string("120 /Filter"));
    CLength d;
    EXPECT_TRUE(d.ReadLen(direct));
    EXPECT_EQ(d.length, 120);
    // The direct number ends at offset 3, and the reader stays there, so /Filter is still to be
    // read.
    EXPECT_EQ(direct.tellg(), 3);

    // A length object that refers to itself fails instead of looping.
    const std::string loop = "5 0 obj 5 0 R endobj\n/Length 5 0 R";
    CSourFile l(loop);
    addObject5(l, 0);
    l.seekg(static_cast<int64_t>(loop.find("/Length") + 7));
    CLength ll;
    EXPECT_FALSE(ll.ReadLen(l));
}

// The bodies start behind the opening delimiter, and the hex flag says which kind it was. Some
// values: \101 is octal, 64 + 1 = 65, "A"; a backslash before a line end removes both; an odd last
// hex digit is padded with 0, so "41 4" gives 0x41 0x40; other bytes among hex digits are passed
// over.
TEST(ProofBlocks, Strings)
{
    struct {
        const char* body;
        bool hex;
        std::string value;
        bool ok;
    } cases[] = {
        {"a(b)c)", false, "a(b", true},
        {"\\101)", false, "A", true},
        {"\\1)x)", false, std::string(1, '\x40'), true},
        {"x\\\ny\\\r\nz)", false, "xy\nz", true},
        {"\\n\\t\\(\\q)", false, "\n\t(q", true},
        {"no end", false, "no end", false},
        {"41 4>", true, "\x41\x40", true},
        {"4g1\n>", true, "\x41", true},
    };
    for (auto& c : cases) {
        CSourFile f(std::string(c.body));
        CStringType s;
        s.hex = c.hex;
        // A string without its closing delimiter fails but keeps what was read, and count must
        // match the value in that case too.
        EXPECT_EQ(s.Read(f), c.ok) << c.body;
        EXPECT_EQ(s.value, c.value) << c.body;
        EXPECT_EQ(s.count, static_cast<int64_t>(s.value.size()));
        EXPECT_TRUE(f.skipWhite());
    }
}

// The length has to be set before Read, which passes the line end behind "stream" and then takes
// exactly that many bytes.
TEST(ProofBlocks, StreamData)
{
    CSourFile f(std::string("\r\nabcdefgh"));
    CStreamType s;
    s.length = 5;
    EXPECT_TRUE(s.Read(f));
    EXPECT_EQ(s.data, "abcde");

    CSourFile space(std::string(" abc"));
    CStreamType bad;
    bad.length = 2;
    // A space is no line end, so the read is refused although the two bytes asked for are there.
    EXPECT_FALSE(bad.Read(space));
    EXPECT_TRUE(space.skipWhite());

    // More than the file holds, or negative: refused without allocating.
    CSourFile shortFile(std::string("\nabc"));
    CStreamType huge;
    huge.length = 0x7FFFFFF0;
    EXPECT_FALSE(huge.Read(shortFile));
    EXPECT_TRUE(huge.data.empty());
    CSourFile neg(std::string("\nabc"));
    CStreamType negative;
    negative.length = -4;
    EXPECT_FALSE(negative.Read(neg));
}

TEST(ProofFilter, ReadsStagesAndParameters)
{
    // A single name with /DecodeParms later in the dictionary.
    CFilter f;
    std::string t;
    CByteReader r2("/FlateDecode /DecodeParms << /Columns 5 /K -1 /Predictor 12 >> stream");
    EXPECT_TRUE(f.ReadFilter(r2, 0));
    ASSERT_EQ(f.stages().size(), 1u);
    const FilterPropTD& s = f.stages().at(0);
    EXPECT_EQ(s.type, FILTER_FLATE);
    EXPECT_EQ(s.Columns, 5);
    EXPECT_EQ(s.Predictor, 12);
    // Zero here means that the dictionary did not give the value. The defaults 1 and 8 are filled
    // in when the stage runs, while EarlyChange starts out as 1.
    EXPECT_EQ(s.Colors, 0);
    EXPECT_EQ(s.BitsPerComponent, 0);
    EXPECT_EQ(s.EarlyChange, 1);
    EXPECT_EQ(s.K, 0); // skipped
    // /FlateDecode is 12 bytes long: after looking ahead for the parameters the reader goes back
    // behind the name, so the caller meets /DecodeParms again in its own walk.
    EXPECT_EQ(r2.tellg(), 12);

    // /DecodeParms before /Filter: found only through its position.
    const std::string dict = "/DecodeParms << /Columns 4 >> /Filter /FlateDecode /Length 3";
    CByteReader d(dict);
    d.seekg(static_cast<int64_t>(dict.find("/FlateDecode")));
    CFilter before;
    // With 0 as the position the earlier parameters are not looked up, and the read still succeeds
    // with Columns at 0.
    EXPECT_TRUE(before.ReadFilter(d, 0));
    EXPECT_EQ(before.stages().at(0).Columns, 0);
    // The added space moves /DecodeParms from offset 0 to offset 1, because a position of 0 stands
    // for none.
    CByteReader d2(" " + dict);
    d2.seekg(static_cast<int64_t>(dict.find("/FlateDecode") + 1));
    CFilter positioned;
    EXPECT_TRUE(positioned.ReadFilter(d2, 1));
    EXPECT_EQ(positioned.stages().at(0).Columns, 4);

    // Arrays: stages in order, parameters carried on.
    CByteReader a("[/ASCII85Decode /FlateDecode] x");
    CFilter arr;
    EXPECT_TRUE(arr.ReadFilter(a, 0));
    ASSERT_EQ(arr.stages().size(), 2u);
    EXPECT_EQ(arr.stages().at(0).type, FILTER_ASCII85);
    EXPECT_EQ(arr.stages().at(1).type, FILTER_FLATE);
    a >> t;
    EXPECT_EQ(t, "x");
    // The parameters follow the first filter inside the array. The LZW stage has none of its own
    // and takes over Columns 7.
    CByteReader carry("[/FlateDecode /DecodeParms << /Columns 7 >> /LZWDecode]");
    CFilter c;
    EXPECT_TRUE(c.ReadFilter(carry, 0));
    EXPECT_EQ(c.stages().at(1).type, FILTER_LZW);
    EXPECT_EQ(c.stages().at(1).Columns, 7);

    // Refused are a short filter name, alone or in an array, a filter that isn't supported, a
    // parameter array behind a single name, and a parameter that is not a number.
    for (const char* bad : {"/Fl", "[/AHx]", "/JBIG2Decode", "/FlateDecode /DecodeParms [<<>>]",
                            "/FlateDecode /DecodeParms << /Columns x >>"}) {
        CByteReader b(bad);
        CFilter g;
        EXPECT_FALSE(g.ReadFilter(b, 0)) << bad;
    }
}

TEST(ProofFilter, RunsStages)
{
    CFilter none;
    std::string data = "keep this";
    // Without stages the call just limits the data to length: 4 cuts "keep this" to "keep", and
    // 100 is more than is left and changes nothing.
    int length = 4;
    EXPECT_EQ(none.filterStreamType(data, length), 0);
    EXPECT_EQ(data, "keep");
    length = 100;
    EXPECT_EQ(none.filterStreamType(data, length), 0);
    EXPECT_EQ(data, "keep");

    // Flate with PNG Up rows: Colors and BitsPerComponent get their defaults.
    std::string rows("\x02\x01\x02\x03\x04\x05\x02\x01\x01\x01\x01\x01", 12);
    // compress() puts the real size into n, and z must be cut to it, since its size is passed on
    // as the length of the encoded data.
    uLongf n = compressBound(rows.size());
    std::string z(n, '\0');
    compress(reinterpret_cast<Bytef*>(&z[0]), &n, reinterpret_cast<const Bytef*>(rows.data()),
             rows.size());
    z.resize(n);
    CByteReader r("/FlateDecode /DecodeParms << /Columns 5 /Predictor 12 >>");
    CFilter f;
    ASSERT_TRUE(f.ReadFilter(r, 0));
    length = static_cast<int>(z.size());
    EXPECT_EQ(f.filterStreamType(z, length), 0);
    // Each row is a filter byte 2 (Up) and five data bytes. The first row adds to zeros and stays
    // 1 to 5; the second adds its ones to the row above and gives 2 to 6. Dropping the two filter
    // bytes leaves 10 of the 12 bytes.
    EXPECT_EQ(z, std::string("\x01\x02\x03\x04\x05\x02\x03\x04\x05\x06", 10));
    EXPECT_EQ(length, 10);
    EXPECT_EQ(f.stages().at(0).Colors, 1);
    EXPECT_EQ(f.stages().at(0).BitsPerComponent, 8);

    // A failing stage returns its status with its partial output.
    CByteReader h("[/ASCIIHexDecode /FlateDecode]");
    CFilter two;
    ASSERT_TRUE(two.ReadFilter(h, 0));
    // "41" decodes to "A", then "G" is no hex digit and stops the stage with status 10. The Flate
    // stage must not run on that partial output, or "A" would not come back unchanged.
    std::string hex = "41G";
    length = 3;
    EXPECT_EQ(two.filterStreamType(hex, length), 10);
    EXPECT_EQ(hex, "A");
}

// A chain read from bytes (the header at 0).
struct Chain {
    bool ok;
    CSourFile f;
};

// Turns a thrown CFileError into false, so the tests treat it like a failure that is returned.
// Other exceptions pass through and fail the test.
bool readChain(CSourFile& f)
{
    try {
        return f.fileInfo.Read(f);
    } catch (const CFileError&) {
        return false;
    }
}

TEST(ProofChain, StartxrefAndTables)
{
    // The 9-byte header line, 20 blanks and a line feed put the table at offset 30. An empty
    // startxref argument stands for that true offset; other text is written as it is.
    auto file = [](const std::string& table, const std::string& startxref) {
        std::string pdf = "%PDF-1.4\n" + std::string(20, ' ') + "\n";
        size_t xref = pdf.size();
        pdf += table;
        pdf += "startxref\n" + (startxref.empty() ? std::to_string(xref) : startxref) + "\n%%EOF\n";
        return pdf;
    };
    const std::string table = "xref\n5 2\n0000000017 00000 n \n0000000003 00000 f \n"
                              "0 1\n0000000000 65535 f \n"
                              "trailer\n<< /Size 7 /Root 5 0 R >>\n";
    CSourFile f(file(table, ""));
    EXPECT_TRUE(readChain(f));
    const auto& t = f.fileInfo.objTable;
    // The subsections name objects 5, 6 and 0, but object 0 has offset 0 and is not recorded.
    // Object 6 is free and still recorded, with state 0 and the number from its row.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.at(SObj{5, 0, 0}).pos, 17);
    EXPECT_EQ(t.at(SObj{5, 0, 0}).state, 1);
    EXPECT_EQ(t.at(SObj{6, 0, 0}).pos, 3);
    EXPECT_EQ(t.at(SObj{6, 0, 0}).state, 0);
    EXPECT_EQ(t.at(SObj{6, 0, 0}).typeChar, 'f');
    EXPECT_EQ(f.trailerPositions.size(), 1u);

    // Offset 9 is the first of the blanks. Only white space lies between it and "xref", yet the
    // chain is refused.
    CSourFile nine(file(table, "9"));
    EXPECT_FALSE(readChain(nine));
    CSourFile name(file(table, "/Name"));
    EXPECT_FALSE(readChain(name));

    // A comment before "trailer": with a space after "%" it is tolerated.
    std::string spaced = table;
    spaced.insert(spaced.find("trailer"), "% a comment\n");
    CSourFile s(file(spaced, ""));
    EXPECT_TRUE(readChain(s));
    std::string tight = table;
    tight.insert(tight.find("trailer"), "%comment\n");
    CSourFile tt(file(tight, ""));
    EXPECT_FALSE(readChain(tt));

    // Trailers: "[" is walked like a dictionary; "<" and another byte ends
    // the walk; a /Prev in a nested dictionary counts, the last one wins.
    CSourFile b(std::string("trailer [ /Size 3 /Prev 77 /Root 1 0 R ]>>"));
    // GetPrev starts at the word "trailer" and returns -1 when it finds no link, as the cases
    // below show for a walk that ends early and for a reader that stands at another word.
    EXPECT_EQ(b.fileInfo.GetPrev(b), 77);
    CSourFile lt(std::string("trailer <x /Prev 5 >>"));
    EXPECT_EQ(lt.fileInfo.GetPrev(lt), -1);
    CSourFile prev(std::string("trailer << /Size 3 << /Prev 9 >> /Prev 12 >>"));
    EXPECT_EQ(prev.fileInfo.GetPrev(prev), 12);
    CSourFile notTrailer(std::string("startxref 5"));
    EXPECT_EQ(notTrailer.fileInfo.GetPrev(notTrailer), -1);
}

TEST(ProofChain, NewestSectionWinsAndShortFiles)
{
    // A file below 300 bytes finds "startxref" by the whole-file scan; the
    // newer table (read first) keeps 900 for object 1.
    std::string pdf = "%PDF-1.4\n";
    // The older table comes first in the file and is reached through the newer one's /Prev. The
    // offsets 400 and 900 both lie past the end of this file: reading a chain doesn't check that
    // an object is there.
    size_t older = pdf.size();
    pdf += "xref\n1 1\n0000000400 00000 n \ntrailer\n<< /Size 2 >>\n";
    size_t newer = pdf.size();
    pdf += "xref\n1 1\n0000000900 00000 n \ntrailer\n<< /Size 2 /Prev " + std::to_string(older) +
           " >>\nstartxref\n" + std::to_string(newer) + "\n%%EOF\n";
    ASSERT_LT(pdf.size(), 300u);
    CSourFile f(pdf);
    EXPECT_TRUE(readChain(f));
    EXPECT_EQ(f.fileInfo.objTable.at(SObj{1, 0, 0}).pos, 900);
    // The position just behind the 9 letters of "startxref" is kept, because such known positions
    // can mark where the last object before them ends.
    EXPECT_EQ(f.fileInfo.knownPositions.count(static_cast<int32_t>(pdf.find("startxref") + 9)), 1u);
}

// A cross-reference stream object over raw (unfiltered) rows.
std::string xrefStream(const std::string& dict, const std::string& rows)
{
    // The given entries come after /Type /XRef, so a test can put a second /Type behind it.
    // /Length is counted from the rows, which may contain NUL bytes.
    return "9 0 obj\n<< /Type /XRef " + dict + " /Length " + std::to_string(rows.size()) +
           " >>\nstream\n" + rows + "\nendstream\nendobj\n";
}

TEST(ProofChain, CrossReferenceStreamEntries)
{
    // Widths 1 2 1, subsections (3, 2) and (10, 1): objects 3, 4 and 10.
    std::string rows("\x01\x00\x20\x00"
                     "\x00\x00\x00\x00"
                     "\x02\x00\x07\x04",
                     12);
    // The chain has read the object number; the reader stands before the
    // generation.
    int prev = 9;
    // Each row is 4 bytes: type, two bytes of position, one more byte. Object 3 is in use at 0x20,
    // object 4 is free, and object 10 lies in object stream 7 at index 4.
    CSourFile g(xrefStream("/W [1 2 1] /Index [3 2 10 1] /Size 11", rows));
    g.headerPos = 5;
    std::string num;
    g >> num;
    ASSERT_TRUE(g.fileInfo.ReadXRefObj(g, prev));
    EXPECT_EQ(prev, -1);
    const auto& t = g.fileInfo.objTable;
    ASSERT_EQ(t.size(), 3u);
    // Positions in the table are file positions, so the header's offset is added: 32 + 5 = 37.
    EXPECT_EQ(t.at(SObj{3, 0, 0}).pos, 0x20 + 5);
    EXPECT_EQ(t.at(SObj{4, 0, 0}).state, 0);
    EXPECT_EQ(t.at(SObj{10, 0, 0}).pos, 7); // an object-stream number is not shifted
    EXPECT_EQ(t.at(SObj{10, 0, 0}).aux, 4);
    EXPECT_EQ(t.at(SObj{10, 0, 0}).state, 2);
    EXPECT_TRUE(g.xrefStreamSeen);

    // Widths 0 2 0: every entry has type 1.
    CSourFile z(xrefStream("/W [0 2 0] /Size 2", std::string("\x00\x10\x00\x20", 4)));
    z >> num;
    prev = 9;
    ASSERT_TRUE(z.fileInfo.ReadXRefObj(z, prev));
    // Without /Index the numbering starts at 0, so the second row, 0x0020, belongs to object 1.
    EXPECT_EQ(z.fileInfo.objTable.at(SObj{1, 0, 0}).state, 1);
    EXPECT_EQ(z.fileInfo.objTable.at(SObj{1, 0, 0}).pos, 0x20);

    // Fewer bytes than /Size calls for: the entries that are there.
    CSourFile s(xrefStream("/W [1 2 1] /Size 1000", rows));
    s >> num;
    prev = 9;
    ASSERT_TRUE(s.fileInfo.ReadXRefObj(s, prev));
    // The 12 bytes hold three rows of 4, so reading stops after object 2 and does not make up
    // entries for the rest of the 1000.
    EXPECT_EQ(s.fileInfo.objTable.size(), 3u);

    // /Type other than /XRef, widths of no bytes, negative widths.
    for (const char* dict : {"/W [1 2 1] /Size 3 /Type /Foo", "/W [-1 2 1] /Size 3"}) {
        CSourFile b(xrefStream(dict, rows));
        b >> num;
        prev = 9;
        EXPECT_FALSE(b.fileInfo.ReadXRefObj(b, prev)) << dict;
    }
    CSourFile w0(xrefStream("/W [0 0 0] /Size 100000000", rows));
    w0 >> num;
    prev = 9;
    // With rows of no bytes the data never runs out, so /Size alone would call for a hundred
    // million entries. The read succeeds and records none.
    EXPECT_TRUE(w0.fileInfo.ReadXRefObj(w0, prev));
    EXPECT_TRUE(w0.fileInfo.objTable.empty());
}

TEST(ProofPositions, BeginEndTypeFlag)
{
    CSourFile f(std::string(500, ' '));
    auto& t = f.fileInfo.objTable;
    SObjState a;
    a.pos = 100;
    a.state = 1;
    SObjState b = a;
    b.pos = 250;
    SObjState c;
    c.pos = 7;
    c.state = 2;
    c.aux = 3;
    t[SObj{1, 0, 0}] = a;
    t[SObj{2, 0, 0}] = b;
    t[SObj{3, 0, 0}] = c;
    f.fileInfo.knownPositions.insert(400);
    CObjectPosition p(&f);
    // An object ends at the next greater position known to the scanner: object 1 at object 2's
    // start, 250, and object 2 at the noted position 400.
    EXPECT_EQ(p.getBeginPosition(SObj{1, 0, 0}), 100);
    EXPECT_EQ(p.getEndPosition(SObj{1, 0, 0}), 250);
    EXPECT_EQ(p.getEndPosition(SObj{2, 0, 0}), 400);
    EXPECT_EQ(p.getBeginPosition(SObj{9, 0, 0}), CObjectPosition::kNoPosition);
    EXPECT_EQ(p.getEndPosition(SObj{9, 0, 0}), CObjectPosition::kNoPosition);
    // An object that isn't in the table has type 0 but flag 1, so the flag alone doesn't tell that
    // it exists.
    EXPECT_EQ(p.getObjType(SObj{9, 0, 0}), 0);
    EXPECT_EQ(p.getObjFlag(SObj{9, 0, 0}), 1);
    EXPECT_EQ(p.getObjType(SObj{3, 0, 0}), 2);
    // For an object in an object stream this is the number of that stream, not a file offset.
    // Check the type before seeking to it.
    EXPECT_EQ(p.getBeginPosition(SObj{3, 0, 0}), 7);
    // The sorted positions belong to the scanner's fileInfo and are shared, so a second
    // CObjectPosition must not enter them again.
    size_t before = f.fileInfo.positionIndex.size();
    CObjectPosition again(&f);
    EXPECT_EQ(f.fileInfo.positionIndex.size(), before);
}

TEST(ProofScan, FindObjPassesOverStreamData)
{
    CSourFile f(std::string("stream BT /F1 obj ET endstream endobj\n5 0 obj\n<<>>\n"
                            "trailer\n<< >>"));
    RObjTD r;
    ASSERT_TRUE(f.FindObj("obj", r));
    EXPECT_EQ(r.objNum, 5);
    // Scanned positions start where the previous token ended, so this is the line feed before "5",
    // not the digit.
    EXPECT_EQ(r.pos, 37); // just after "endobj"
    // The second call goes on from where the first one stopped. It finds no further object, but
    // notes the trailer it passes on the way to the end.
    EXPECT_FALSE(f.FindObj("obj", r));
    EXPECT_EQ(f.trailerPositions.size(), 1u);
}

// Probe block: reads the first token of the located object.
struct Probe : CObj {
    std::string first;
    // Called once the object has been located, so the token it keeps shows where the reader was
    // put.
    bool Read(CSourFile& f) override
    {
        f >> first;
        return true;
    }
};

TEST(ProofObjectStreams, IndirectObjects)
{
    CSourFile f(fixtureText("objstm.pdf"));
    // This fills the object table in which the lookups below find their objects, so it has to come
    // first.
    ASSERT_TRUE(f.checkXref());

    Probe inStream;
    inStream.flags = kBlockIndirect;
    inStream.key = SObj{12, 0, 0};
    inStream.fromStream(f);
    // An object from an object stream is handed over as rebuilt text with its own "12 0 obj" line,
    // and Read starts at that line. An object lying directly in the file is read from behind its
    // "<<" instead.
    EXPECT_EQ(inStream.first, "12");
    EXPECT_TRUE(inStream.flags & kBlockInObjStream);

    Probe direct;
    direct.flags = kBlockIndirect;
    direct.key = SObj{3, 0, 0};
    direct.fromStream(f);
    EXPECT_EQ(direct.first, "/Type"); // read starts after "<<"

    Probe missing;
    missing.flags = kBlockIndirect;
    missing.key = SObj{8, 0, 0};
    // An object that can't be found is reported by an exception, not by a return value, so callers
    // of fromStream need a handler.
    EXPECT_THROW(missing.fromStream(f), CFileError);

    // Resets the reader's state flags after the failed lookup, so that they don't carry over into
    // the next one.
    f.clear();
    Probe local;
    local.key = SObj{13, 0, 0};
    EXPECT_TRUE(local.LocalObj(f));
}

TEST(ProofObjectStreams, Extraction)
{
    // Header "12 0 15 30" with /First 10: object 12 is the 30 bytes from 10.
    std::string obj12 = "<< /A (x) >>";
    // The padding makes the object exactly as long as the header says: it starts at 0 and object
    // 15 starts at 30, both counted from /First.
    obj12.resize(30, ' ');
    auto objData = [&](const std::string& header) {
        // Pads short headers to the 10 bytes that /First names, so the objects start at the same
        // place whether the header lists one object or two.
        std::string h = header;
        if (h.size() < 10)
            h.resize(10, ' ');
        return h + obj12 + "[1 2 3]";
    };
    auto objStream = [](const std::string& d, int n) {
        // The dictionary has no "<<" because ReadObjStream expects the reader behind it already.
        return " /Type /ObjStm /N " + std::to_string(n) + " /First 10 /Length " +
               std::to_string(d.size()) + " >>\nstream\n" + d + "\nendstream\nendobj\n";
    };
    SObjState st;
    st.state = 2;
    st.aux = 0;

    CObj twelve;
    twelve.key = SObj{12, 0, 0};
    const std::string data = objData("12 0 15 30");
    CSourFile f(objStream(data, 2));
    std::string out;
    ASSERT_TRUE(twelve.ReadObjStream(f, out, st));
    // The bytes are wrapped in an object header and "endobj", so the result can be read like an
    // object that lies directly in the file.
    EXPECT_EQ(out, "12 0 obj\n" + obj12 + "\nendobj\r\n");

    // The last object runs to the end of the decoded data.
    CSourFile g(objStream(objData("12 0"), 1));
    ASSERT_TRUE(twelve.ReadObjStream(g, out, st));
    EXPECT_EQ(out, "12 0 obj\n" + obj12 + "[1 2 3]\nendobj\r\n");

    // A header naming another object, and ranges outside the data or
    // ending before they start, fail.
    CObj other;
    other.key = SObj{99, 0, 0};
    CSourFile h(objStream(data, 2));
    EXPECT_FALSE(other.ReadObjStream(h, out, st));
    // In turn: the end lies past the data, the start lies past the data, the start is negative,
    // and the end (10) comes before the start (20). Each must be caught before the bytes are cut
    // out.
    for (const char* header : {"12 0 15 9000", "12 900 15 930", "12 -5 15 30", "12 20 15 10"}) {
        CSourFile b(objStream(objData(header), 2));
        EXPECT_FALSE(twelve.ReadObjStream(b, out, st)) << header;
    }
    // Without the keyword "stream" there is nothing to cut from.
    CSourFile none(std::string(" /Type /ObjStm /N 1 /First 0 >>\nendobj\n"));
    EXPECT_FALSE(twelve.ReadObjStream(none, out, st));
}

} // namespace
