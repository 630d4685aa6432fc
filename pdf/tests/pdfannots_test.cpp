// Form and annotation values, the annotation list of a page, appearance
// stream text and default appearances, over values given as bytes, pages
// built here, the pages of make_annot_pdfs.py and a LibreOffice export with
// comments.
#include "PdfAnnots.h"
#include "PdfFont.h"
#include "PdfInterface.h"
#include "PdfText.h"
#include "WorkInfoTD.h"
#include "pdf_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace DER_OVOZOZUZU;

namespace {

// The length counts data alone. The line break before endstream is not part of it, so content
// reaches the engine without an added byte.
std::string stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page (object 3) with a Helvetica font F1 (object 5), the given
// content and extra page entries; further objects are added as given.
std::string pageDoc(const std::string& content, const std::string& extra,
                    std::map<int, std::string> objects = {})
{
    // Objects 1 to 5 are set here whatever the caller passed under those numbers, so a caller's
    // own objects have to start at 6.
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                 "/F1 5 0 R >> >> /Contents 4 0 R " +
                 extra + " >>";
    objects[4] = stream(content);
    objects[5] =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    return pdftest::assemblePdf(objects);
}

// A document opened as the PDF filter opens it.
struct Doc {
    // Runs both opening steps and keeps the first status that is not 0 in open; Pdf_FileBegin is
    // called only after a successful Pdf_FileOpen. Tests assert open before they use h. The engine
    // is given a pointer to in, which therefore has to live as long as the handle; as a member it
    // is destroyed only after the destructor's body has closed the file.
    explicit Doc(const std::string& bytes, const char* group = "UTF-8") : in(bytes)
    {
        PDF_TEXTINFO ti;
        // Clears the whole record first, so that the fields not set below reach the engine as
        // zero.
        std::memset(&ti, 0, sizeof ti);
        ti.version = 1;
        std::strcpy(ti.GroupName, group);
        std::strcpy(ti.DefLangName, "English");
        ti.bBigEndian = 1;
        open = Pdf_FileOpen(&in, &h, &ti, &encrypted);
        if (open == 0)
            open = Pdf_FileBegin(h, nullptr);
    }
    ~Doc()
    {
        // A failed open can leave h null, and then there is nothing to end. The status of
        // Pdf_PageEnd is not checked because a test may have ended its page already or never begun
        // one; the file's end and close must both succeed, in this order.
        if (h) {
            Pdf_PageEnd(h);
            EXPECT_EQ(Pdf_FileEnd(h), 0);
            EXPECT_EQ(Pdf_FileClose(h), 0);
        }
    }
    std::istringstream in;
    PDFHANDLE h = nullptr;
    int open = -1;
    int encrypted = 0;
};

// The engine's input stands on the given bytes while this lives.
struct At {
    // The added line break ends the last token before the input does. The engine's stream is
    // remembered in old before the body replaces it, and the destructor puts it back, so an At
    // must go out of scope before the Doc it was made from.
    At(WorkInfoTD* w, const std::string& bytes) : work(w), in(bytes + "\n"), old(w->stream)
    {
        w->stream = &in;
    }
    ~At() { work->stream = old; }
    // Reads one token from where the last reader stopped, which is how the tests check how much a
    // reader consumed. A name comes without its slash: "/N" gives "N". When GetKey reports a
    // failure the result is "<end>".
    std::string next()
    {
        BinaryBuffer t;
        return GetKey(&in, t) == 0 ? std::string(t.c_str()) : std::string("<end>");
    }
    WorkInfoTD* work;
    std::istringstream in;
    std::istream* old;
};

// Copies length bytes, zero bytes included, and takes no account of the block's position. A block
// without data gives an empty string.
std::string text(const CMemBlockTD& b)
{
    return b.data && b.length > 0
               ? std::string(reinterpret_cast<const char*>(b.data), size_t(b.length))
               : std::string();
}

// A block that frees itself.
struct Blk {
    Blk() = default;
    // The block starts out zeroed through the initializer of b, which MemWriteData needs before it
    // can write into it; the destructor releases the storage.
    explicit Blk(const std::string& s) { MemWriteData(&b, s.data(), int64_t(s.size())); }
    ~Blk() { MemClear(&b); }
    std::string str() const { return text(b); }
    CMemBlockTD b = {0, 0, 0, nullptr};
};

const std::string kEmptyDoc = pageDoc("", "");

} // namespace

// ---- value readers -----------------------------------------------------------------------

TEST(PdfAnnotValues, DefaultAppearanceFontIndex)
{
    Doc d(kEmptyDoc);
    ASSERT_EQ(d.open, 0);
    // Only the standard fonts are taken, so the resource added after them gets the index
    // kStdFontCount, the 14 that the cases for F7 and Arial expect.
    std::vector<FontTD*> fonts(d.h->fontList.begin(), d.h->fontList.begin() + kStdFontCount);
    FontTD resource;
    resource.resName = "F7";
    resource.baseFont = "Arial";
    fonts.push_back(&resource);
    const struct {
        const char* name;
        int result;
        int index;
    } cases[] = {
        {"Helvetica", 0, 4},                 // exact base font name
        {"F7", 0, 14},                       // exact resource name
        {"Arial", 0, 14},    {"Helv", 0, 4}, // approximate: H, e, l, v in order
        {"Cour", 0, 0},                      // the first fitting standard font
        {"TiBI", 0, 11},                     // Times-BoldItalic
        {"Zzz", 6000, -1},   {"", 6000, -1},
    };
    // The record is new for each case, so an index found for one name cannot show up under the
    // next. A name that fits no font, like the empty one, gives 6000 and the index -1.
    for (const auto& c : cases) {
        AcroDefaultAPTD da;
        da.fontName = c.name;
        EXPECT_EQ(GetFontIndex(fonts, &da), c.result) << c.name;
        EXPECT_EQ(da.fontIndex, c.index) << c.name;
    }
    AcroDefaultAPTD da;
    da.fontName = "Helv";
    da.fontIndex = 3;
    EXPECT_EQ(GetFontIndex({}, &da), 6000); // no fonts: the index stays
    EXPECT_EQ(da.fontIndex, 3);
}

// One number is a grey, three are RGB and four are CMYK. The CMYK conversion multiplies the
// complements: [0 0.5 0 0.5] gives green (1 - 0.5) * (1 - 0.5) = 0.25, where subtracting the sum
// of both would give 0. Any other count leaves the colour as it was but still consumes the array.
TEST(PdfAnnotValues, Colours)
{
    Doc d(kEmptyDoc);
    ASSERT_EQ(d.open, 0);
    const struct {
        const char* value;
        float r, g, b;
        const char* after;
    } cases[] = {
        {"[0.5] /X", 0.5f, 0.5f, 0.5f, "X"},
        {"[0 0 1] /X", 0, 0, 1, "X"},
        {"[0 0 0 1] /X", 0, 0, 0, "X"},
        {"[1 0 0 0] /X", 0, 1, 1, "X"},
        {"[0 0.5 0 0.5] /X", 0.5f, 0.25f, 0.5f, "X"},
        {"[0.1 0.2] /X", 9, 9, 9, "X"}, // two numbers: unchanged
        {"[] /X", 9, 9, 9, "X"},
    };
    for (const auto& c : cases) {
        At at(d.h, c.value);
        ColorTDEx col;
        // 9 lies outside the range of a colour component, so a component the reader did not write
        // is easy to tell from one it set.
        col.red = col.green = col.blue = 9;
        col.space = 77;
        // The reader takes its target as an int pointer, the common form of the readers that
        // GetObjWithPara can call, so the record is cast on the way in.
        EXPECT_EQ(GetColorInfo(d.h, reinterpret_cast<int*>(&col)), 0);
        EXPECT_FLOAT_EQ(col.red, c.r) << c.value;
        EXPECT_FLOAT_EQ(col.green, c.g) << c.value;
        EXPECT_FLOAT_EQ(col.blue, c.b) << c.value;
        EXPECT_EQ(col.space, 77); // the other fields stay
        EXPECT_EQ(at.next(), c.after) << c.value;
    }
}

TEST(PdfAnnotValues, RawBlocksAndTheirEscapes)
{
    // Plain documents: nested pairs stay, escaped delimiters lose their
    // backslash, line continuations vanish, an escaped backslash does not
    // escape the closer after it.
    const struct {
        const char* in;
        const char* out;
        const char* after;
    } plain[] = {
        {"a(b)c) /N", "a(b)c", "N"}, {"x\\\ny) /N", "xy", "N"},   {"x\\\r\ny) /N", "x\ny", "N"},
        {"\\)z) /N", ")z", "N"},     {"a\\\\) /N", "a\\\\", "N"}, {"\\101\\n) /N", "\\101\\n", "N"},
        {") /N", "", "N"},
    };
    // The input begins just after the opener, as the reader expects. Of a backslash before CR LF
    // only the backslash and the CR go: the line feed stays, so the third case keeps a break
    // between x and y.
    for (const auto& c : plain) {
        std::istringstream in(c.in);
        Blk b;
        EXPECT_EQ(GetMatchNPBlock(&in, "(", ")", &b.b), 0) << c.in;
        EXPECT_EQ(b.str(), c.out) << c.in;
        BinaryBuffer t;
        // The next token shows that the closer itself was consumed and nothing after it.
        GetKey(&in, t);
        EXPECT_STREQ(t.c_str(), c.after);
    }
    // Encrypted documents: bytes as read, escapes kept for the decryption.
    const struct {
        const char* in;
        const char* out;
    } enc[] = {
        {"a\\)b) /N", "a\\)b"},   {"a\\\\) /N", "a\\\\"}, {"a(b)c) /N", "a(b)c"},
        {"x\\\ny) /N", "x\\\ny"}, {") /N", ""},
    };
    // An escaped closer does not end the block here either, although its backslash is kept: a\)b)
    // gives a\)b.
    for (const auto& c : enc) {
        std::istringstream in(c.in);
        Blk b;
        EXPECT_EQ(GetMatchInfoBlock(&in, "(", ")", &b.b), 0) << c.in;
        EXPECT_EQ(b.str(), c.out) << c.in;
    }
    {
        // The length is given because the bytes contain a zero, at which a plain literal would
        // end. The reader drops that zero and joins a and b.
        std::istringstream in(std::string("a\0b] x", 6));
        Blk b;
        EXPECT_EQ(GetMatchBlockKey(&in, "[", "]", &b.b), 0);
        EXPECT_EQ(b.str(), "ab");
    }
    {
        std::istringstream in("never closed");
        Blk b;
        // Input that ends before the closer gives 1002.
        EXPECT_EQ(GetMatchNPBlock(&in, "(", ")", &b.b), 1002);
    }
    // Escape steps of a block.
    const struct {
        std::string in;
        std::string octal;
        std::string special;
    } esc[] = {
        {"\\101\\400B", "AB", "\\101\\400B"},
        {"\\10", "\\10", "\\10"},        // fewer than three digits stay
        {"\\\\101", "\\\\101", "\\101"}, // an escaped backslash is no escape
        {"\\n\\t\\\\", "\\n\\t\\\\", "\n\t\\"},
        {"\\r\\f\\q", "\\r\\f\\q", "\r\f\\q"},
        {"\\b\\", "\\b\\", "\\b\\"},
        {"\\bx", "\\bx", "\bx"},
    };
    // Each step gets its own copy of the bytes. Their order matters when both are used: \\101 is
    // untouched by the octal step and then becomes \101, while the other way round the octal step
    // would turn that \101 into an A. Octal 400 is 256, more than a byte holds, so it stays as
    // written.
    for (const auto& c : esc) {
        Blk b(c.in);
        GetBlockOctalCode(&b.b);
        EXPECT_EQ(b.str(), c.octal) << c.in;
        Blk s(c.in);
        FilterBlockSpecialChar(&s.b);
        EXPECT_EQ(s.str(), c.special) << c.in;
    }
    // A block without data has to pass through both steps without being given storage.
    Blk empty;
    GetBlockOctalCode(&empty.b);
    FilterBlockSpecialChar(&empty.b);
    EXPECT_EQ(empty.b.data, nullptr);
}

// The last argument of GetMatchBlock chooses what happens to the block's old contents: 1 replaces
// them, 2 adds at the block's position, and 0 leaves the block alone. Each block below starts with
// "old" to make the difference visible.
TEST(PdfAnnotValues, BlocksOfDictionaries)
{
    Doc d(kEmptyDoc);
    ASSERT_EQ(d.open, 0);
    {
        At at(d.h, "(a\\101(b)c\\n) /N");
        Blk b("old");
        EXPECT_EQ(GetMatchBlock(d.h, "(", ")", &b.b, 1), 0);
        EXPECT_EQ(b.str(), "aA(b)c\n");
        EXPECT_EQ(at.next(), "N");
    }
    {
        At at(d.h, "(xy)");
        Blk b("old");
        // The position is moved to the end first, so that mode 2 writes behind "old" and not over
        // it.
        b.b.position = b.b.length;
        EXPECT_EQ(GetMatchBlock(d.h, "(", ")", &b.b, 2), 0);
        EXPECT_EQ(b.str(), "oldxy");
    }
    {
        At at(d.h, "(xy)");
        Blk b("old");
        EXPECT_EQ(GetMatchBlock(d.h, "(", ")", &b.b, 0), 0);
        EXPECT_EQ(b.str(), "old");
    }
    {
        // Not the opener: nothing stored, nothing read beyond the token.
        At at(d.h, "/Name (x)");
        Blk b("old");
        EXPECT_EQ(GetMatchBlock(d.h, "(", ")", &b.b, 1), 0);
        EXPECT_EQ(b.str(), "old");
        EXPECT_EQ(at.next(), "(");
    }
    {
        // Annotation blocks are converted: caf\351 in PDFDocEncoding.
        At at(d.h, "(caf\\351\\nx)");
        Blk b("old");
        // Octal 351 is 0xE9, which becomes the two UTF-8 bytes C3 A9. The line feed comes out as
        // CR LF, and "old" is replaced.
        EXPECT_EQ(GetAnnotsMatchBlock(d.h, "(", ")", &b.b), 0);
        EXPECT_EQ(b.str(), "caf\xC3\xA9\r\nx");
    }
}

TEST(PdfAnnotValues, Strings)
{
    // Object 7 holds one string by reference and one directly, so that reading V and then W shows
    // where the input stands after a reference was followed.
    Doc d(pageDoc("", "", {{6, "(by \\(ref\\))"}, {7, "<< /V 6 0 R /W <FEFF00410042> >>"}}));
    ASSERT_EQ(d.open, 0);
    const objrTDEx annot{7, 0};
    const struct {
        const char* value;
        int convert;
        std::string out;
        const char* after;
    } cases[] = {
        {"(a\\(b\\)\\101) /N", 0, "a(b)A", "N"},
        {"<414243> /N", 0, "ABC", "N"},
        {"<FEFF00410042> /N", 1, "AB", "N"},
        {"(caf\\351) /N", 1, "caf\xC3\xA9", "N"},
        {"(caf\\351) /N", 0, "caf\xE9", "N"},
        {"() /N", 1, "", "N"},
        {"/Name /N", 1, "", "N"}, // not a string: nothing
    };
    // With convert set, the text comes out in UTF-8: E9 becomes C3 A9, and FEFF marks the hex
    // string as UTF-16, so 00410042 gives AB. Without it the decoded bytes are stored as they are.
    // A value that is no string is consumed and adds nothing.
    for (const auto& c : cases) {
        At at(d.h, c.value);
        Blk b;
        EXPECT_EQ(GetAnnotsMatchString(d.h, &b.b, annot, c.convert), 0) << c.value;
        EXPECT_EQ(b.str(), c.out) << c.value;
        EXPECT_EQ(at.next(), c.after) << c.value;
    }
    // Appends to what the block holds.
    {
        At at(d.h, "(two)");
        Blk b("one");
        EXPECT_EQ(GetAnnotsMatchString(d.h, &b.b, annot, 1), 0);
        EXPECT_EQ(b.str(), "onetwo");
    }
    // A string given by reference is followed and the input continues
    // after the reference.
    std::istream* doc = d.h->stream;
    // MovetoObj and RestoreFileStatus are used as a pair, with the stream pointer saved before and
    // put back after, so that the cases further down start from the document's own stream.
    ASSERT_EQ(MovetoObj(d.h, objrTDEx{7, 0}), 0);
    // Leaves the input at the value of V, the reference to object 6.
    ASSERT_EQ(FindKey(d.h->stream, "V", 1), 0);
    {
        Blk b;
        EXPECT_EQ(GetAnnotsMatchString(d.h, &b.b, annot, 1), 0);
        EXPECT_EQ(b.str(), "by (ref)");
        BinaryBuffer t;
        GetKey(d.h->stream, t);
        EXPECT_STREQ(t.c_str(), "W");
        Blk f;
        // The token W was just consumed, so this reads its value. The form reader keeps the FE FF
        // mark and the zero bytes, hence the explicit length of 6 in the expected string.
        EXPECT_EQ(GetMatchString(d.h, &f.b, nullptr), 0); // form strings: bytes
        EXPECT_EQ(f.str(), std::string("\xFE\xFF\0A\0B", 6));
    }
    RestoreFileStatus(d.h, 0);
    d.h->stream = doc;
    // Form strings stay bytes; an empty literal appends nothing.
    const struct {
        const char* value;
        std::string out;
    } form[] = {{"(caf\\351)", "caf\xE9"}, {"()", ""}, {"<41 42>", "AB"}, {"/N", ""}};
    for (const auto& c : form) {
        At at(d.h, c.value);
        Blk b;
        EXPECT_EQ(GetMatchString(d.h, &b.b, nullptr), 0) << c.value;
        EXPECT_EQ(b.str(), c.out) << c.value;
    }
    // One-token values.
    {
        At at(d.h, "Abc\\101");
        Blk b;
        GetSimpleString(d.h, &b.b);
        EXPECT_EQ(b.str(), "AbcA");
    }
    {
        // 1,024 bytes are the longest token accepted. One more gives status 1, and the block keeps
        // what it held.
        At at(d.h, std::string(1025, 'x'));
        Blk b("keep");
        EXPECT_EQ(GetAnnotsSimpleString(d.h, &b.b, annot), 1);
        EXPECT_EQ(b.str(), "keep");
    }
    {
        At at(d.h, std::string(1024, 'x'));
        Blk b;
        EXPECT_EQ(GetAnnotsSimpleString(d.h, &b.b, annot), 0);
        EXPECT_EQ(b.b.length, 1024);
    }
    {
        At at(d.h, "Arial,Bold");
        BinaryBuffer name;
        GetSimpleChar(d.h, name);
        EXPECT_GT(name.length(), 0u);
    }
}

// Readers of small fixed values. Each is followed by a check of the next token, or given more
// numbers than its record can hold, to pin down where it stops.
TEST(PdfAnnotValues, RectanglesBordersAndReferences)
{
    Doc d(pageDoc("", "", {{6, "[10 20 30 40]"}}));
    ASSERT_EQ(d.open, 0);
    {
        // The corners are stored in the order given and not sorted: x2 stays -3 although x1 is 1.
        At at(d.h, "[1 2.5 -3 4] /N");
        RectTD r;
        EXPECT_EQ(GetRectangleSize(d.h, reinterpret_cast<int*>(&r)), 0);
        EXPECT_FLOAT_EQ(r.x1, 1);
        EXPECT_FLOAT_EQ(r.y1, 2.5f);
        EXPECT_FLOAT_EQ(r.x2, -3);
        EXPECT_FLOAT_EQ(r.y2, 4);
        EXPECT_EQ(at.next(), "N");
    }
    {
        // By reference, through the object layer.
        std::istream* doc = d.h->stream;
        ASSERT_EQ(MovetoObj(d.h, objrTDEx{3, 0}), 0);
        At at(d.h, "6 0 R /N");
        RectTD r;
        // The rectangle's reader is passed as a callback. GetObjWithPara follows 6 0 R, runs the
        // reader on the array [10 20 30 40] found there, and the result lands in r.
        EXPECT_EQ(GetObjWithPara(d.h, reinterpret_cast<int*>(&r), GetRectangleSize), 0);
        EXPECT_FLOAT_EQ(r.x1, 10);
        EXPECT_FLOAT_EQ(r.y2, 40);
        RestoreFileStatus(d.h, 0);
        d.h->stream = doc;
    }
    {
        At at(d.h, "<< /Type /Border /D [3 2] /W 2 >> /N");
        BorderTDEx b;
        // 7 is a mark: the dash array here has no phase after it, so the reader must not touch the
        // field.
        b.dashPhase = 7;
        EXPECT_EQ(GetAnnotsBorderStyle(d.h, &b), 0);
        EXPECT_EQ(b.dashCount, 2);
        EXPECT_FLOAT_EQ(b.dash[0], 3);
        EXPECT_FLOAT_EQ(b.dash[1], 2);
        EXPECT_FLOAT_EQ(b.width, 2);
        EXPECT_FLOAT_EQ(b.dashPhase, 7); // unchanged
        EXPECT_EQ(b.style, 0);
        EXPECT_EQ(at.next(), "N");
    }
    {
        // Only the first six of the eight dash lengths are kept, but the whole array is read,
        // since the 4 behind it still arrives as the phase. The second /D is the value of /S and
        // gives style 1; it is not taken for another dash entry.
        At at(d.h, "<< /D [1 2 3 4 5 6 7 8] 4 /S /D >>");
        BorderTDEx b;
        EXPECT_EQ(GetAnnotsBorderStyle(d.h, &b), 0);
        EXPECT_EQ(b.dashCount, 6);
        EXPECT_FLOAT_EQ(b.dash[5], 6);
        EXPECT_FLOAT_EQ(b.dashPhase, 4);
        EXPECT_EQ(b.style, 1);
    }
    {
        // The three leading numbers are the horizontal radius, the vertical radius and the width.
        // The nested array holds the dashes, again cut to six.
        std::istringstream in("[0 1 2 [1 2 3 4 5 6 7 8]] /N");
        BorderTDEx b;
        EXPECT_EQ(GetAnnotsBorderInfo(&in, &b), 0);
        EXPECT_FLOAT_EQ(b.hRadius, 0);
        EXPECT_FLOAT_EQ(b.vRadius, 1);
        EXPECT_FLOAT_EQ(b.width, 2);
        EXPECT_EQ(b.dashCount, 6);
    }
    // The expected value is the letter's place in "SDBIU", so D is 1 and U is 4. An unknown letter
    // counts as S, which is 0.
    for (const auto& s : {"S", "D", "B", "I", "U", "X"})
        EXPECT_EQ(GetBorderStyle(BinaryBuffer(s)),
                  std::string("SDBIU").find(s[0]) == std::string::npos
                      ? 0
                      : int(std::string("SDBIU").find(s[0])));
    {
        At at(d.h, "5 0 R /N");
        objrTDEx r;
        GetPageObj(d.h, &r);
        EXPECT_EQ(r.objNum, 5);
        EXPECT_EQ(at.next(), "N");
    }
    {
        At at(d.h, "/P /N");
        // Starts from 9 so that the reset to 0 shows. A token that is no reference is left in the
        // input, as the check after this one proves.
        objrTDEx r{9, 9};
        GetPageObj(d.h, &r);
        EXPECT_EQ(r.objNum, 0);
        EXPECT_EQ(at.next(), "P");
    }
}

// The array mixes codes and glyph names: a number sets the code, and each name takes that code and
// moves on by one. So 32 /space /exclam fills 32 and 33, and 65 /A /nosuchglyph fills 65 and 66.
TEST(PdfAnnotValues, FormEncodingDifferences)
{
    Doc d(kEmptyDoc);
    ASSERT_EQ(d.open, 0);
    FontTD* font = d.h->fontList[4];
    // A fill that no expected value equals. Code 200 is not named in the array, yet it ends as
    // 200, so the reader sets the entries it has no glyph for to their own code.
    std::memset(font->codeTable, 0x99, sizeof font->codeTable);
    // The form's fonts run from firstDRFont up to, but not including, endDRFont: here font 4
    // alone. Equal bounds, as set at the end of this test, mean there are none.
    d.h->acroForm.firstDRFont = 4;
    d.h->acroForm.endDRFont = 5;
    {
        At at(d.h, "<< /Type /Encoding /Differences [32 /space /exclam 65 /A /nosuchglyph 300 /B] "
                   ">> /N");
        EXPECT_EQ(ReadDifferentEncoding(d.h), 0);
        EXPECT_EQ(font->codeTable[32], 0x20);
        EXPECT_EQ(font->codeTable[33], 0x21);
        EXPECT_EQ(font->codeTable[65], 0x41);
        EXPECT_EQ(font->codeTable[66], 66); // unknown glyph: identity
        EXPECT_EQ(font->codeTable[200], 200);
        EXPECT_EQ(at.next(), "N");
    }
    {
        At at(d.h, "<< /Type /Font >>");
        // With a form font present, a dictionary whose Type is not Encoding is refused with 1000.
        EXPECT_EQ(ReadDifferentEncoding(d.h), 1000);
    }
    d.h->acroForm.firstDRFont = d.h->acroForm.endDRFont = 0;
    {
        At at(d.h, "<< /Type /Font >>");
        EXPECT_EQ(ReadDifferentEncoding(d.h), 0); // no form font: nothing read
        EXPECT_EQ(at.next(), "<<");
    }
}

// ---- the annotation list of a page ---------------------------------------------------------

namespace {

std::string fixtureBytes(const char* name)
{
    const pdftest::Bytes b = pdftest::fixture(name);
    return std::string(b.begin(), b.end());
}

std::string contentsOf(const AnnotsTD& a)
{
    // Subtypes without a record, such as links, give null here and so count as having no text.
    const AnnotsAttributeTD* attr = GetAnnotAttribute(a);
    return attr ? text(attr->contents) : std::string();
}

// The texts of the annotation items of a page, in the order handed out.
std::vector<std::string> annotTexts(Doc& d, int pageNo, uint32_t options = 0x330,
                                    std::string* pageText = nullptr)
{
    std::vector<std::string> out;
    // Pdf_PageBegin takes the page number by pointer, so it gets a copy.
    int p = pageNo;
    EXPECT_EQ(Pdf_PageBegin(d.h, &p, int(options)), 0);
    PageTD item;
    int index = 0;
    // The items are pulled one by one until kind 254 or 255 ends the page. Kind 1 is text, kind 4
    // an annotation, and other kinds are skipped. The bound only keeps a missing end mark from
    // looping forever.
    for (int guard = 0; guard < 100000; ++guard) {
        EXPECT_EQ(Pdf_GetContent(d.h, &item, &index), 0);
        if (item.kind == 254 || item.kind == 255)
            break;
        if (item.kind == 1 && pageText)
            *pageText += text(item.content.text.codes);
        if (item.kind != 4)
            continue;
        // Annotations without text are left out, so a result shorter than the page's list is
        // normal.
        const std::string s = contentsOf(item.content.annot);
        if (!s.empty())
            out.push_back(s);
    }
    EXPECT_EQ(Pdf_PageEnd(d.h), 0);
    return out;
}

} // namespace

// Looks at the same page three ways: the records right after Pdf_PageBegin, the items handed out
// by Pdf_GetContent, and the embedded files collected along the way.
TEST(PdfAnnotList, SubtypesRecordsAndTexts)
{
    Doc d(fixtureBytes("annot_page.pdf"));
    ASSERT_EQ(d.open, 0);
    int p = 1;
    ASSERT_EQ(Pdf_PageBegin(d.h, &p, 0x330), 0);
    const std::vector<AnnotsTD>& list = d.h->pageInfo.annots;
    // The duplicate listing of object 11 is read once.
    ASSERT_EQ(list.size(), 15u);
    // Keyed by object number, so the checks do not depend on the order of the list. The pointers
    // lead into the list and are void once Pdf_PageEnd empties it.
    std::map<int, const AnnotsTD*> byObj;
    for (const AnnotsTD& a : list)
        byObj[a.ref.objNum] = &a;
    const struct {
        int obj;
        int subtype;
        bool record;
        const char* contents;
    } cases[] = {
        {10, ANNOT_TEXT, true, ""},
        {11, ANNOT_TEXT, true, "Upper note"},
        {12, ANNOT_LINK, false, ""},
        {13, ANNOT_POPUP, false, ""},
        {14, ANNOT_WIDGET, false, ""},
        {15, ANNOT_FREETEXT, true, "FreeNested"}, // both Contents, no separator
        {16, ANNOT_SQUARE, true, "Square box"},
        {17, ANNOT_STRIKEOUT, true, "Struck"},
        {18, ANNOT_FILEATTACHMENT, true, "attached.txt"}, // F comes before UF
        {21, ANNOT_TEXT, true, "By reference"},
        {23, ANNOT_TEXT, true, "\xC3\xA9t\xC3\xA9"},
        {24, ANNOT_NONE, false, ""},
        {25, ANNOT_HIGHLIGHT, true, "Mark (Subtype /Foo) here"},
        {26, ANNOT_FILEATTACHMENT, true, "Attachment note"},
        {27, ANNOT_FILEATTACHMENT, true, "direct.txt"},
    };
    // record tells whether the subtype got an attribute record at all. That differs from an empty
    // text: object 10 has a record with nothing in its contents, while the link, the popup and the
    // widget have no record.
    for (const auto& c : cases) {
        ASSERT_TRUE(byObj.count(c.obj)) << c.obj;
        const AnnotsTD& a = *byObj[c.obj];
        EXPECT_EQ(a.subtype, c.subtype) << c.obj;
        EXPECT_EQ(GetAnnotAttribute(a) != nullptr, c.record) << c.obj;
        EXPECT_EQ(contentsOf(a), c.contents) << c.obj;
    }
    EXPECT_STREQ(byObj[10]->text->icon.c_str(), "Note");
    EXPECT_EQ(byObj[16]->squareCircle->shape, 1);
    EXPECT_EQ(byObj[17]->markup->markup, 1);
    EXPECT_EQ(byObj[25]->markup->markup, 2);
    EXPECT_FLOAT_EQ(byObj[11]->text->attr.rect.y2, 720);
    EXPECT_FLOAT_EQ(byObj[11]->text->attr.rect.x1, 100);
    // The appearance of the strike-out is not read on this road.
    EXPECT_TRUE(byObj[17]->markup->attr.appearances.normal.empty());
    EXPECT_EQ(Pdf_PageEnd(d.h), 0);
    EXPECT_TRUE(d.h->pageInfo.annots.empty());

    // Items come after the text, top to bottom; records without text give
    // items without text.
    std::string pageText;
    EXPECT_EQ(
        annotTexts(d, 1, 0x330, &pageText),
        (std::vector<std::string>{"Upper note", "Struck", "FreeNested", "Square box",
                                  "By reference", "\xC3\xA9t\xC3\xA9", "attached.txt",
                                  "Mark (Subtype /Foo) here", "Attachment note", "direct.txt"}));
    EXPECT_EQ(pageText, "Page text");
    // Attachments whose Filespec is an object of its own are
    // listed among the embedded files, under their text (else their file's
    // name), once however often the page is read.
    annotTexts(d, 1);
    // The page has been read three times by now, so an attachment added on each reading would
    // appear more than once.
    EmbedFileListTD files;
    ASSERT_EQ(Pdf_GetEmbedFilesList(d.h, &files), 0);
    std::vector<std::string> names;
    for (int i = 0; i < files.iCurSize; ++i) {
        std::string n;
        // Names come as two bytes a character. Taking whichever byte of a pair is not zero reads
        // these ASCII names in either byte order, and the bound k + 1 ignores an odd byte at the
        // end.
        for (int k = 0; k + 1 < files.entries[i].nameLength; k += 2)
            n += char(files.entries[i].name[k] ? files.entries[i].name[k]
                                               : files.entries[i].name[k + 1]);
        names.push_back(n);
    }
    // direct.txt gave an annotation item above but is missing here, as its Filespec is not an
    // object of its own.
    EXPECT_EQ(names, (std::vector<std::string>{"attached.txt", "Attachment note"}));
    // Without the annotation bits there are none.
    EXPECT_TRUE(annotTexts(d, 1, 0x302).empty());
}

TEST(PdfAnnotList, OrderDamageAndReferencedArrays)
{
    Doc d(fixtureBytes("annot_page.pdf"));
    ASSERT_EQ(d.open, 0);
    // Top to bottom; on one line the left one first.
    EXPECT_EQ(annotTexts(d, 2),
              (std::vector<std::string>{"Left", "Right", "Seven", "Six", "Five"}));
    // A reader that fails ends the page's annotations, not its text.
    std::string pageText;
    EXPECT_EQ(annotTexts(d, 3, 0x330, &pageText), (std::vector<std::string>{"Broken square"}));
    EXPECT_EQ(pageText, "Third page");
    // An "Annots" array by reference; a dangling element is passed over.
    EXPECT_EQ(annotTexts(d, 4), (std::vector<std::string>{"Through a referenced array"}));
}

TEST(PdfAnnotList, LibreOfficeCommentsGiveTheirText)
{
    Doc d(fixtureBytes("annot_lo_comments.pdf"));
    ASSERT_EQ(d.open, 0);
    std::string pageText;
    EXPECT_EQ(annotTexts(d, 1, 0x330, &pageText),
              (std::vector<std::string>{"Comment on the first paragraph",
                                        "Zweiter Kommentar: caf\xC3\xA9"}));
    EXPECT_NE(pageText.find("First paragraph"), std::string::npos);
}

// Calls the sorting directly on a list built by hand, so the exact number of entries and their
// corners are known.
TEST(PdfAnnotList, SortingAndRelease)
{
    Doc d(kEmptyDoc);
    ASSERT_EQ(d.open, 0);
    auto& list = d.h->pageInfo.annots;
    // Only a text annotation gets a record here. Its rectangle is 10 units wide and high with top
    // as y2, the upper edge that the sorting compares first.
    auto add = [&](int subtype, float left, float top) {
        AnnotsTD a;
        a.subtype = subtype;
        a.ref.objNum = int(list.size()) + 1;
        if (subtype == ANNOT_TEXT) {
            a.text = new TextAnnotTD();
            a.text->attr.rect = RectTD{left, top - 10, left + 10, top};
            MemWriteData(&a.text->attr.contents, "x", 1);
        }
        list.push_back(a);
    };
    auto tops = [&] {
        std::vector<int> v;
        // -1 stands for an entry without a text record.
        for (const AnnotsTD& a : list)
            v.push_back(a.text ? int(a.text->attr.rect.y2) : -1);
        return v;
    };
    add(ANNOT_TEXT, 0, 700);
    add(ANNOT_TEXT, 0, 500);
    add(ANNOT_TEXT, 0, 600);
    // Both bounds are inclusive: 0 and 2 cover the three entries.
    AnnotsSorting(list, 0, 2);
    EXPECT_EQ(tops(), (std::vector<int>{700, 600, 500}));
    FreeAnnotsMem(d.h);
    EXPECT_TRUE(list.empty());
    FreeAnnotsMem(d.h); // nothing left to do
    EXPECT_TRUE(list.empty());

    // With equal tops the left edge decides, so the entry at 100 moves ahead of the one at 300.
    add(ANNOT_TEXT, 300, 700);
    add(ANNOT_TEXT, 100, 700);
    AnnotsSorting(list, 0, 1);
    EXPECT_FLOAT_EQ(list[0].text->attr.rect.x1, 100);
    FreeAnnotsMem(d.h);

    // A thousand are sorted; from 1,001 on the "Annots" order stays.
    for (int n : {1000, 1001}) {
        // The tops rise from 0 to n - 1, the reverse of the sorted order. Sorted, the first is 999
        // for n = 1000; left alone, the first stays 0 and the last is 1000 for n = 1001.
        for (int i = 0; i < n; ++i)
            add(ANNOT_TEXT, 0, float(i));
        AnnotsSorting(list, 0, n - 1);
        const std::vector<int> t = tops();
        EXPECT_EQ(t.front(), n == 1000 ? 999 : 0) << n;
        EXPECT_EQ(t.back(), n == 1000 ? 0 : 1000) << n;
        FreeAnnotsMem(d.h);
    }
    // An entry without a rectangle is compared with the key last read.
    RectTD r{1, 2, 3, 4};
    AnnotsTD link;
    link.subtype = ANNOT_LINK;
    // The link has no record to take a rectangle from, so r keeps the values it came with.
    GetAnnotRect(link, &r);
    EXPECT_FLOAT_EQ(r.x1, 1);
    EXPECT_FLOAT_EQ(r.y2, 4);
    std::vector<PageTD> none;
    FreeAnnotAPInfo(none);
}

// ---- appearance streams and default appearances ---------------------------------------------

TEST(PdfAnnotAppearance, StreamTextAndUnchangedPageState)
{
    Doc d(fixtureBytes("annot_page.pdf"));
    ASSERT_EQ(d.open, 0);
    int p = 1;
    ASSERT_EQ(Pdf_PageBegin(d.h, &p, 0x330), 0);
    PageInfoTD& page = d.h->pageInfo;
    // Copies of the page's state before any appearance is read. The item list is compared by
    // pointer as well as by content, because an engine that rebuilt the items would leave the same
    // texts at other addresses.
    const std::vector<TxtTD*> items = page.txtList;
    ASSERT_EQ(items.size(), 1u);
    const TxtTD* const first = items[0];
    const std::string firstText = text(first->codes);
    const int32_t counter = page.itemCounter;
    const size_t states = page.grpStack.states.size();
    const int32_t pos = page.grpStack.pos;
    const auto itemMap = page.itemMap;
    const CmTD ctm = page.grpStack.states[size_t(pos)].ctm;

    // The appearance stream object 40, decoded.
    std::istream* doc = d.h->stream;
    ASSERT_EQ(MovetoObj(d.h, objrTDEx{40, 0}), 0);
    Blk content;
    ASSERT_EQ(ProcUncompressCont(d.h, &content.b), 0);
    RestoreFileStatus(d.h, 0);
    d.h->stream = doc;
    ASSERT_GT(content.b.length, 0);

    APInfoTD ap;
    RectTD box;
    // Run after every stream: reading an appearance uses the page's own item list and graphics
    // states, and both must be back as they were, or the page's later items would change.
    auto check = [&] {
        EXPECT_EQ(page.txtList, items);
        EXPECT_EQ(page.txtList[0], first);
        EXPECT_EQ(text(first->codes), firstText);
        EXPECT_EQ(page.itemCounter, counter);
        EXPECT_EQ(page.grpStack.states.size(), states);
        EXPECT_EQ(page.grpStack.pos, pos);
        EXPECT_EQ(page.itemMap, itemMap);
        EXPECT_FLOAT_EQ(page.grpStack.states[size_t(pos)].ctm.e, ctm.e);
    };
    {
        Blk out("[");
        // Moves the position behind the bracket, so that the stream's text is added after it; the
        // bracket in the result proves that nothing was overwritten.
        out.b.position = out.b.length;
        EXPECT_EQ(ProcAnnotsAPStream(d.h, ap, content.b, box, &out.b), 0);
        EXPECT_EQ(out.str(), "[Line one\r\nLine two");
        check();
    }
    // The output block may be null: the stream is then run without collecting text, and the page's
    // state must still come back.
    EXPECT_EQ(ProcAnnotsAPStream(d.h, ap, content.b, box, nullptr), 0);
    check();
    // Line breaks: a font size or more apart in y; the same line however
    // far apart in x.
    const struct {
        const char* content;
        const char* out;
    } cases[] = {
        {"BT /F1 12 Tf 0 0 Td (a) Tj 0 -15 Td /F1 10 Tf (b) Tj ET", "a\r\nb"},
        {"BT /F1 12 Tf 0 0 Td (a) Tj 0 -5 Td /F1 10 Tf (b) Tj ET", "ab"},
        {"BT /F1 12 Tf 0 0 Td (a) Tj 400 0 Td (b) Tj ET", "ab"},
        {"BT /F1 12 Tf 5000 5000 Td (outside) Tj ET", "outside"},
        {"0 0 m 10 10 l S", ""},
    };
    // In the first two cases the font sizes are 12 and 10: a drop of 15 is larger than both and
    // gives CR LF, while a drop of 5 joins the texts. The text at 5000, 5000 lies far off the 612
    // by 792 page and is still returned, and a stream of paths alone gives nothing.
    for (const auto& c : cases) {
        Blk cont(c.content);
        Blk out;
        EXPECT_EQ(ProcAnnotsAPStream(d.h, ap, cont.b, box, &out.b), 0) << c.content;
        EXPECT_EQ(out.str(), c.out) << c.content;
        check();
    }
    EXPECT_EQ(Pdf_PageEnd(d.h), 0);
    // The page's own items come out as before.
    std::string pageText;
    // Reads the page anew from the start, so this also shows that the document can still be read
    // after the appearance streams.
    annotTexts(d, 1, 0x330, &pageText);
    EXPECT_EQ(pageText, "Page text");
}

TEST(PdfAnnotAppearance, AppearanceDictionaries)
{
    Doc d(fixtureBytes("annot_page.pdf"));
    ASSERT_EQ(d.open, 0);
    std::istream* doc = d.h->stream;
    ASSERT_EQ(MovetoObj(d.h, objrTDEx{41, 0}), 0);
    // Leaves the input at the value of AP, where ReadAnnotsAPType has to begin.
    ASSERT_EQ(FindKey(d.h->stream, "AP", 1), 0);
    {
        AppearInfoTD info;
        EXPECT_EQ(ReadAnnotsAPType(d.h, reinterpret_cast<int*>(&info)), 0);
        ASSERT_EQ(info.normal.size(), 1u);
        EXPECT_FLOAT_EQ(info.normal[0].bbox[2], 100);
        EXPECT_FLOAT_EQ(info.normal[0].bbox[3], 30);
        EXPECT_FLOAT_EQ(info.normal[0].matrix[0], 1);
        // A state dictionary gives one empty appearance; the entries after
        // it are read all the same.
        ASSERT_EQ(info.down.size(), 1u);
        EXPECT_FLOAT_EQ(info.down[0].bbox[2], 0);
        ASSERT_EQ(info.rollover.size(), 1u);
        BinaryBuffer t;
        GetKey(d.h->stream, t);
        // The next token is the key after AP, so the whole dictionary was consumed, the state
        // dictionary in its middle included.
        EXPECT_STREQ(t.c_str(), "X");
    }
    RestoreFileStatus(d.h, 0);
    d.h->stream = doc;
    RectTD r{10, 20, 30, 40};
    CoordTD pt{1, 2};
    // Moves the point by the rectangle's first corner: 1 + 10 = 11 and 2 + 20 = 22.
    AdjustPoint(&r, &pt);
    EXPECT_FLOAT_EQ(pt.x, 11);
    EXPECT_FLOAT_EQ(pt.y, 22);
}

// Parses default appearance strings as runs of operands, each ended by its operator. The status,
// the font name, the size and the colour are checked separately, since a string may set just some
// of them.
TEST(PdfAnnotAppearance, DefaultAppearanceStrings)
{
    Doc d(kEmptyDoc);
    ASSERT_EQ(d.open, 0);
    int p = 1;
    // The page has to be open for the last part, where the name F1 is looked up among the page's
    // fonts.
    ASSERT_EQ(Pdf_PageBegin(d.h, &p, 0x330), 0);
    const struct {
        const char* da;
        int result;
        const char* font;
        float size;
        float r, g, b;
        int colorSet;
    } cases[] = {
        {"/Helv 0 Tf 0 g", 0, "Helv", 12, 0, 0, 0, 1},
        {"0 0 1 rg /Helv 9 Tf", 0, "Helv", 9, 0, 0, 1, 1},
        {"/Helv 9 Tf /Cour 10 Tf", 0, "Helv", 10, 0, 0, 0, 0},
        {"/Helv 9 Tf 0.5 G", 0, "Helv", 9, 0.5f, 0.5f, 0.5f, 1},
        {"[1 2 3 4 5] 0 d /Helv 9 Tf", 1000, "", 0, 0, 0, 0, 0},
        {"1 2 [3 4 5 6] 0 d", 1000, "", 0, 0, 0, 0, 0},
        {"[1 2] 0 d /Helv 9 Tf", 0, "Helv", 9, 0, 0, 0, 0},
        {"rg g Tf", 0, "", 0, 0, 0, 0, 0}, // operands missing: fields unchanged
        {"/He\\154v 8 Tf", 0, "Helv", 8, 0, 0, 0, 0},
    };
    // A size of 0 becomes 12. With two Tf operators the first font name stays but the last size
    // wins, so /Helv 9 Tf /Cour 10 Tf gives Helv at 10. The stroking operator G sets the same
    // colour as g. Numbers before a dash array do not help it pass: 1 2 [3 4 5 6] fails like an
    // array of five, while [1 2] is accepted. Octal 154 is the letter l, so He\154v reads as Helv.
    for (const auto& c : cases) {
        Blk da(c.da);
        AnnotsDefaultAPTD out;
        EXPECT_EQ(ReadAnnotDefaultAppear(d.h, da.b, &out), c.result) << c.da;
        EXPECT_STREQ(out.fontName.c_str(), c.font) << c.da;
        EXPECT_FLOAT_EQ(out.fontSize, c.size) << c.da;
        EXPECT_FLOAT_EQ(out.color.red, c.r) << c.da;
        EXPECT_FLOAT_EQ(out.color.green, c.g) << c.da;
        EXPECT_FLOAT_EQ(out.color.blue, c.b) << c.da;
        EXPECT_EQ(out.colorSet, c.colorSet) << c.da;
    }
    Blk da("/F1 10 Tf 1.7 Tc -2.9 Tw 100 Tz 12 TL 3 Ts 2 Tr");
    AnnotsDefaultAPTD out;
    EXPECT_EQ(ReadAnnotDefaultAppear(d.h, da.b, &out), 0);
    EXPECT_GE(out.fontIndex, 0); // the page's F1
    EXPECT_EQ(out.Tc, 1);
    // Fractions are cut toward zero: -2.9 becomes -2, where rounding down would give -3, and 1.7
    // becomes 1.
    EXPECT_EQ(out.Tw, -2);
    EXPECT_EQ(out.Tz, 100);
    EXPECT_EQ(out.TL, 12);
    EXPECT_EQ(out.Ts, 3);
    EXPECT_EQ(out.Tr, 2);
    EXPECT_EQ(Pdf_PageEnd(d.h), 0);
}

// ---- single entries -------------------------------------------------------------------------

TEST(PdfAnnotEntries, PopupQuadsLineEndsAndPoints)
{
    Doc d(kEmptyDoc);
    ASSERT_EQ(d.open, 0);
    auto& list = d.h->pageInfo.annots;
    AnnotsTD a;
    a.subtype = ANNOT_TEXT;
    a.text = new TextAnnotTD();
    list.push_back(a);
    // GetPopupInfo takes only the handle and writes into the last annotation of the list, which is
    // why a text annotation is added first. The reference follows that record through the three
    // reads below.
    const AnnotPopupTD& popup = list.back().text->attr.popup;
    {
        At at(d.h, "<< /Type /Annot /Subtype /Popup /Rect [1 2 3 4] /F 28 /Open true >> endobj");
        EXPECT_EQ(GetPopupInfo(d.h), 0);
        EXPECT_EQ(popup.flags, 28);
        EXPECT_EQ(popup.open, 1);
        EXPECT_FLOAT_EQ(popup.rect.y2, 4);
    }
    // Clears what the first popup left, so the second read starts from the record's defaults.
    list.back().text->attr.popup = AnnotPopupTD();
    {
        At at(d.h, "<< /Open false >> endobj");
        EXPECT_EQ(GetPopupInfo(d.h), 0);
        EXPECT_EQ(popup.open, 0);
    }
    {
        At at(d.h, "<< /Type /Annot /Subtype /Text >> endobj");
        // A dictionary that names another Subtype is no popup and is refused with 1000.
        EXPECT_EQ(GetPopupInfo(d.h), 1000);
    }
    FreeAnnotsMem(d.h);

    {
        // The reader accepts the key in front of the array as well as the bare array used in the
        // next block. Eight numbers make one quad, so 16 give two, and the second starts at 9.
        At at(d.h, "/QuadPoints [1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16] /N");
        std::vector<QuadPointsTD> q;
        EXPECT_EQ(GetAnnots_QuadPoints(d.h, q), 0);
        ASSERT_EQ(q.size(), 2u);
        EXPECT_FLOAT_EQ(q[1].x1, 9);
        EXPECT_FLOAT_EQ(q[1].y4, 16);
        EXPECT_EQ(at.next(), "N");
    }
    {
        // A short last group is filled with zeros and the array ends.
        At at(d.h, "[1 2 3 4 5 6 7 8 9 10 11 12] /N 1 2 3");
        std::vector<QuadPointsTD> q;
        EXPECT_EQ(GetAnnots_QuadPoints(d.h, q), 0);
        ASSERT_EQ(q.size(), 2u);
        // The second group holds 9 to 12 as its first two corners, so y2 is 12 and x3 onward is 0.
        // The numbers behind /N are not drawn in to fill it.
        EXPECT_FLOAT_EQ(q[1].y2, 12);
        EXPECT_FLOAT_EQ(q[1].x3, 0);
        EXPECT_EQ(at.next(), "N");
    }
    const struct {
        const char* value;
        int start, end;
    } ends[] = {
        {"/OpenArrow /N", 5, 7},
        {"[/None /ClosedArrow] /N", 7, 6},
        {"[/Butt /Slash /Circle] /N", 1, 9},
        {"[/Bogus /Diamond] /N", 4, 7},
    };
    // Both ends start at 7, the value that /None gives as well. A single name sets the start
    // alone. An unknown name takes no place: in [/Bogus /Diamond] the start becomes 4, Diamond's
    // value, and the end keeps its 7.
    for (const auto& c : ends) {
        std::istringstream in(c.value);
        LineEndStyle le;
        le.end = 7;
        le.start = 7;
        EXPECT_EQ(GetLineEndType(&in, &le), 0) << c.value;
        EXPECT_EQ(le.start, c.start) << c.value;
        EXPECT_EQ(le.end, c.end) << c.value;
    }
    {
        At at(d.h, "[ [ 1 2 3 4 ] [ 5 6 ] ] /N");
        InkAnnotTD ink;
        EXPECT_EQ(ReadAnnots_CoordTD(d.h, reinterpret_cast<int*>(&ink.points)), 0);
        // The strokes are joined into one list, two points from the first and one from the second;
        // where one stroke ends and the next begins is not kept.
        ASSERT_EQ(ink.points.size(), 3u);
        EXPECT_FLOAT_EQ(ink.points[2].x, 5);
        EXPECT_FLOAT_EQ(ink.points[2].y, 6);
        EXPECT_EQ(at.next(), "N");
    }
    {
        At at(d.h, "[10 20 30.5 40] /N");
        FreeTextAnnotTD ft;
        EXPECT_EQ(ReadAnnot_CL(d.h, reinterpret_cast<int*>(&ft)), 0);
        EXPECT_EQ(ft.calloutLine, (std::vector<float>{10, 20, 30.5f, 40}));
        // Returns 0 even with a null target and reads nothing: the next token is still the N that
        // followed the callout line.
        EXPECT_EQ(ReadAnnot_RC(d.h, nullptr), 0);
        EXPECT_EQ(at.next(), "N");
    }
    {
        AnnotsTD s;
        s.subtype = ANNOT_SOUND;
        list.push_back(s);
        At at(d.h, "<< /Subtype /Sound /Contents (A sound) /Rect [0 0 5 6] >> endobj");
        // Like the popup reader it works on the last entry of the list, and it creates the sound
        // record there, which was null until now.
        EXPECT_EQ(ReadSoundAnnots(d.h), 0);
        ASSERT_NE(list.back().sound, nullptr);
        EXPECT_EQ(text(list.back().sound->attr.contents), "A sound");
        FreeAnnotsMem(d.h);
    }
}

TEST(PdfAnnotList, EncryptedDocumentsAndObjectStreams)
{
    // The same page encrypted with RC4, and with AES in object streams: the
    // texts are decrypted with the keys of their own objects.
    for (const char* name : {"annot_page_rc4.pdf", "annot_page_aes_objstm.pdf"}) {
        Doc d(fixtureBytes(name));
        ASSERT_EQ(d.open, 0) << name;
        std::string pageText;
        EXPECT_EQ(
            annotTexts(d, 1, 0x330, &pageText),
            (std::vector<std::string>{"Upper note", "Struck", "FreeNested", "Square box",
                                      "By reference", "\xC3\xA9t\xC3\xA9", "attached.txt",
                                      "Mark (Subtype /Foo) here", "Attachment note", "direct.txt"}))
            << name;
        EXPECT_EQ(pageText, "Page text") << name;
        // Uses the same open document after its first page has ended, so decryption has to work
        // for a further page too.
        EXPECT_EQ(annotTexts(d, 2),
                  (std::vector<std::string>{"Left", "Right", "Seven", "Six", "Five"}))
            << name;
    }
}

TEST(PdfAnnotEntries, LinkAction)
{
    Doc d(kEmptyDoc);
    ASSERT_EQ(d.open, 0);
    // The entry is added without a link record. GetAnnotsAction fills the last entry of the list
    // and creates the record itself.
    AnnotsTD a;
    a.subtype = ANNOT_LINK;
    d.h->pageInfo.annots.push_back(a);
    {
        At at(d.h, "<< /S /URI /URI (http://example.com/) >> /N");
        EXPECT_EQ(GetAnnotsAction(d.h), 0);
    }
    const AnnotsTD& link = d.h->pageInfo.annots.back();
    ASSERT_NE(link.link, nullptr);
    // 6 is the type stored for a URI action; of its value only the presence is checked.
    EXPECT_EQ(link.link->attr.action.type, 6);
    EXPECT_GT(link.link->attr.action.value.length, 0);
    FreeAnnotsMem(d.h);
}

TEST(PdfAnnotList, RotationFailuresAndTheWalkLimit)
{
    Doc d(kEmptyDoc);
    ASSERT_EQ(d.open, 0);
    auto& list = d.h->pageInfo.annots;
    {
        // A rotation given by reference takes the object number.
        At at(d.h, "<< /Subtype /Text /Rotate 7 0 R /Contents (x) >> endobj");
        // The reference passed in is only recorded with the entry; the dictionary itself is read
        // from the current input, here the bytes held by At.
        EXPECT_EQ(Annots_AddToWorkInfo(d.h, objrTDEx{9, 0}), 0);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].ref.objNum, 9);
        EXPECT_EQ(list[0].text->attr.rotation, 7);
    }
    {
        // A nested Subtype of another name fails the square's reader; what
        // was read stays.
        At at(d.h, "<< /Subtype /Square /Contents (kept) /X << /Subtype /Foo >> >> endobj");
        // Gives 1000, but the entry was added before the failure and stays in the list, so
        // FreeAnnotsMem has to release it as well.
        EXPECT_EQ(Annots_AddToWorkInfo(d.h, objrTDEx{10, 0}), 1000);
        EXPECT_EQ(contentsOf(list.back()), "kept");
    }
    {
        // A strike-out's nested Subtype Form is one of its names.
        At at(d.h, "<< /Subtype /StrikeOut /AP << /N << /Subtype /Form >> >> >> endobj");
        EXPECT_EQ(Annots_AddToWorkInfo(d.h, objrTDEx{11, 0}), 0);
        EXPECT_EQ(list.back().markup->markup, 1);
    }
    {
        // With option 0x20000 a reader stops quietly after 0x80000 tokens.
        d.h->textInfo.Option |= 0x20000;
        // The 524,288 filler tokens alone use up the limit, so the reader stops before Contents:
        // the status is 0 and the text stays empty.
        std::string many = "<< /Subtype /Text ";
        for (int i = 0; i < 0x80000; ++i)
            many += "1 ";
        At at(d.h, many + "/Contents (late) >> endobj");
        EXPECT_EQ(Annots_AddToWorkInfo(d.h, objrTDEx{12, 0}), 0);
        EXPECT_EQ(contentsOf(list.back()), "");
        // The option belongs to the open document and would limit later readers as well, so it is
        // cleared again.
        d.h->textInfo.Option &= ~0x20000u;
    }
    FreeAnnotsMem(d.h);
}
