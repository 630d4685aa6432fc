// Tokenizers over the input and over memory, string bodies, value readers
// and the string escapes.
#include "pdfobj_test_support.h"

#include <gtest/gtest.h>

using namespace DER_OVOZOZUZU;
using pdftest::MemInput;
using pdftest::str;
using pdftest::tokens;
using Tokens = std::vector<std::string>;

namespace {

// Fixes, byte for byte, how the readers cut input into tokens, strings, numbers and references.
// One group of functions reads an input stream and moves its position; the other reads memory and
// moves an index passed by pointer. Callers chain these calls, so many tests read the next token
// or compare the rest of the text to show where a call stopped. Escapes are handled in stages: the
// string readers over a stream keep octal escapes as they are, while GetBufMatchKey and
// GetOctalCode decode them.
TEST(PdfTokens, GetKeyTable)
{
    // GetKey drops the slash of a name, so "/Type" and "Type" give the same token. "<<" is one
    // token, but "((" is two, since each parenthesis can open a string of its own.
    const struct {
        const char* bytes;
        Tokens want;
    } cases[] = {
        {"<</Type/Page>>", {"<<", "Type", "Page", ">>"}},
        {"/Length 123 0 R", {"Length", "123", "0", "R"}},
        {"% a comment\n42", {"42"}},
        {"% see http://x/y\n7", {"x", "y", "7"}}, // a comment ends at a slash
        {"[1 2]", {"[", "1", "2", "]"}},
        {"((", {"(", "("}},
        {"<a>", {"<", "a", ">"}},
        {"1 0 obj", {"1", "0", "obj"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The helper stores a token before it looks at the status, so a last word cut off by the
        // end of the input, such as "obj", is still in the list.
        EXPECT_EQ(tokens(c.bytes), c.want);
    }
}

TEST(PdfTokens, GetKeyAtTheEndReturnsThePartialToken)
{
    MemInput in("12 0 obj");
    BinaryBuffer t;
    ASSERT_EQ(GetKey(in.s(), t), 0);
    ASSERT_EQ(GetKey(in.s(), t), 0);
    // The end of the input is reported together with the word read so far. A caller that leaves on
    // the status alone loses that word.
    EXPECT_EQ(GetKey(in.s(), t), 1002);
    EXPECT_EQ(str(t), "obj");
}

TEST(PdfTokens, GetKeyCSlashKeepsSlashesAndCutsLongWords)
{
    EXPECT_EQ(tokens("/Type/Page", true), (Tokens{"/Type", "/Page"}));
    const std::string word(300, 'w');
    const Tokens t = tokens(word + " ", true);
    ASSERT_EQ(t.size(), 2u);
    // A token holds at most 255 bytes. The rest is not thrown away but comes as the next token:
    // 300 = 255 + 45.
    EXPECT_EQ(t[0].size(), 255u);
    EXPECT_EQ(t[1].size(), 45u);
    // '%' and NUL are ordinary bytes here.
    EXPECT_EQ(tokens("%x y", true), (Tokens{"%x", "y"}));
}

TEST(PdfTokens, KeySearches)
{
    MemInput a("/Type /Page endobj /Length 5");
    // With 1 as the last argument the search gives up at "endobj" and returns 1, so a key of the
    // following object is not taken for one of this object.
    EXPECT_EQ(FindKey(a.s(), "Length", 1), 1);
    BinaryBuffer t;
    GetKey(a.s(), t);
    EXPECT_EQ(str(t), "Length"); // the input stands after "endobj"
    MemInput b("(Length) /Length 5");
    // FindKey compares words without their slash and stops at the "Length" inside the parentheses.
    // The slash-keeping search then goes on from there and finds the real name, which would be
    // gone had the first call reached it.
    EXPECT_EQ(FindKey(b.s(), "Length", 0), 0);
    EXPECT_EQ(FindKeyCSlash(b.s(), "/Length", 0), 0);
    MemInput c("/A 1 /Kids [] /Type /Pages");
    // The order in the input decides, not the order in the list: "/Kids" comes before the second
    // "/Type" here, as the search begins after "/A 1".
    EXPECT_EQ(FindKeysCSlashInObject(c.s(), t, {"/Type", "/Kids"}), 0);
    EXPECT_EQ(str(t), "/Kids");
    EXPECT_EQ(FindKeysCSlashInObject(c.s(), t, {}), 1);
    MemInput d("word");
    EXPECT_EQ(GetLongKey(d.s(), t, '!'), 1002);
    MemInput e(" /name text!rest");
    // The leading blank and the slash are dropped, blanks inside the text are kept, and the end
    // character is not part of the result.
    EXPECT_EQ(GetLongKey(e.s(), t, '!'), 0);
    EXPECT_EQ(str(t), "name text");
}

struct MatchCase {
    const char* name;
    std::string bytes; // after the opener
    std::string value;
    std::string rest; // the next token after the value
};

TEST(PdfTokens, LiteralStringBodies)
{
    // Backslashes are taken in pairs: a complete pair stays as two bytes and does not protect what
    // follows, so after two or four the parenthesis closes the string. After one or three, the odd
    // one escapes the parenthesis and is itself removed.
    const MatchCase cases[] = {
        // The closer that brings the nesting back to the start ends the
        // string: the rest is not mis-tokenized.
        {"balanced parentheses", "a(b)c) next", "a(b)c", "next"},
        {"empty", ") next", "", "next"},
        {"escaped closer", "a\\)b) next", "a)b", "next"},
        {"escaped backslash before the closer", "a\\\\) next", "a\\\\", "next"},
        {"three backslashes", "a\\\\\\)b) next", "a\\\\)b", "next"},
        {"four backslashes", "a\\\\\\\\) next", "a\\\\\\\\", "next"},
        {"escaped opener", "a\\(b) next", "a(b", "next"},
        {"octal escapes stay", "\\101) next", "\\101", "next"},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemInput in(c.bytes);
        BinaryBuffer v, t;
        // The opener has been read already, so the count starts one level deep. In "a(b)c)" it
        // goes to 2 and back to 1, and the last closer brings it to 0 without entering the value.
        ASSERT_EQ(GetMatchKey(in.s(), "(", ")", v), 0);
        EXPECT_EQ(str(v), c.value);
        GetKey(in.s(), t);
        EXPECT_EQ(str(t), c.rest);
    }
    // The /ID form, started at the opener, keeps both delimiters.
    MemInput id("(x(y)) <ab>");
    BinaryBuffer v;
    ASSERT_EQ(GetMatchDelimited(id.s(), "(", ")", v), 0);
    EXPECT_EQ(str(v), "(x(y))");
    // This call starts where the one before stopped, in front of the blank, and whatever comes
    // before the opener is copied too.
    ASSERT_EQ(GetMatchDelimited(id.s(), "<", ">", v), 0);
    EXPECT_EQ(str(v), " <ab>");
}

TEST(PdfTokens, StringBodyVariants)
{
    MemInput a("ab\\\r\ncd)");
    BinaryBuffer v;
    int len = 0;
    ASSERT_EQ(GetMatchNPKey(a.s(), "(", ")", v, len), 0);
    EXPECT_EQ(str(v), "ab\ncd"); // backslash and CR go
    EXPECT_EQ(len, 5);

    // With no closer in 70000 bytes the size limit is reached before the end of the input, so the
    // status is 0 and not 1002.
    MemInput b(std::string(70000, 'q'));
    len = 0;
    ASSERT_EQ(GetMatchNPKey(b.s(), "(", ")", v, len), 0);
    EXPECT_EQ(v.length(), 65534u);
    EXPECT_EQ(len, 65533);

    MemInput c("a\\)b)");
    // The length still holds the value of the last call, so the 4 below shows that it is set anew
    // and not added to. The escaped parenthesis does not end the string although its backslash is
    // kept.
    ASSERT_EQ(GetMatchInfoKey(c.s(), "(", ")", v, len), 0);
    EXPECT_EQ(str(v), "a\\)b"); // raw for decryption
    EXPECT_EQ(len, 4);

    MemInput d("abc");
    EXPECT_EQ(GetMatchKey(d.s(), "(", ")", v), 1002);
    EXPECT_EQ(str(v), "abc");
}

TEST(PdfTokens, Predicates)
{
    // The check looks at the characters, not at the value: digits and points in any arrangement
    // pass, and a minus passes only in front with something after it. A plus sign or an exponent
    // does not.
    for (const char* yes : {"12", "-3.5", ".5", "1.2.3", "."})
        EXPECT_EQ(IsNum(yes), 1) << yes;
    for (const char* no : {"1e5", "+1", "-", "", "1-2", "R"})
        EXPECT_EQ(IsNum(no), 0) << no;
    EXPECT_EQ(IsNum(BinaryBuffer()), 0);
    EXPECT_EQ(IsKey(BinaryBuffer(), ""), 0);
    EXPECT_EQ(IsKey(BinaryBuffer("obj"), "obj"), 1);
    // The second argument selects the base: 0 is decimal, 2 hexadecimal, 3 octal and 4 binary.
    // Conversion stops at the first character that is no digit of that base, so "-12x" gives -12
    // and an octal "9" gives 0.
    EXPECT_EQ(str2i("1F", 2), 31);
    EXPECT_EQ(str2i("-12x", 0), -12);
    EXPECT_EQ(str2i("9", 3), 0);
    EXPECT_EQ(str2i("101", 4), 5);
    EXPECT_EQ(str2i("-x", 0), 0);
    // The number is 2 to the power of 32 plus 1, so 1 is what remains.
    EXPECT_EQ(str2i("4294967297", 0), 1); // 32-bit arithmetic wraps
    // The backslashes before the given index are counted: two form a pair and leave the
    // parenthesis unescaped, one escapes it.
    EXPECT_EQ(HasPreTag("a\\\\(", 3), 0);
    EXPECT_EQ(HasPreTag("a\\(", 2), 1);
    // A first argument of 1 puts the low byte first, 0 the high byte.
    EXPECT_EQ(GetWord(1, "\x01\x02"), 0x0201);
    EXPECT_EQ(GetWord(0, "\x01\x02"), 0x0102);
    // The modes here are not those of str2i: 1 is decimal and 2 hexadecimal.
    EXPECT_EQ(IsNumStr("-12", 1), 1);
    EXPECT_EQ(IsNumStr("1-2", 1), 0);
    EXPECT_EQ(IsNumStr("fF0", 2), 1);
    char s[] = "xabc";
    LShiftOneBit(s);
    EXPECT_STREQ(s, "abc");
}

TEST(PdfValues, ReferencesAndRectangles)
{
    MemInput a("12 0 R /Next");
    objrTDEx r;
    *a.s() >> r;
    EXPECT_EQ(r, (objrTDEx{12, 0}));
    BinaryBuffer t;
    GetKey(a.s(), t);
    EXPECT_EQ(str(t), "Next");

    MemInput b("12 0 obj\n");
    r = objrTDEx{};
    *b.s() >> r;
    EXPECT_EQ(r, (objrTDEx{12, 0}));

    // Input that is no reference gives 0 0 and is not consumed, so the caller can go on to read it
    // as an array.
    MemInput c("[ 1 2 ]");
    r = objrTDEx{};
    *c.s() >> r;
    EXPECT_EQ(r, (objrTDEx{0, 0}));
    EXPECT_EQ(c.pos(), 0); // back at the "["

    MemInput d("0 R ");
    // The target is input as well: if only "0 R" follows, the object number already in it is kept.
    // That is why the other cases reset it first.
    r = objrTDEx{7, 0};
    *d.s() >> r; // the number was read already
    EXPECT_EQ(r, (objrTDEx{7, 0}));

    MemInput e("null rest");
    // The ones show that the zeros are really written. The word itself stays unread, with the
    // position back at 0.
    RectTD rect{1, 1, 1, 1};
    *e.s() >> rect;
    EXPECT_EQ(rect.x2, 0);
    EXPECT_EQ(e.pos(), 0);
    MemInput f("[0 0 612 792] ");
    *f.s() >> rect;
    EXPECT_EQ(rect.x2, 612);
    EXPECT_EQ(rect.y2, 792);

    MemInput g("/Name 5");
    int v = -1;
    // A value that is no integer is reported with 1 and left in the input, so the name can be read
    // by another reader.
    EXPECT_EQ(ReadIntType(*g.s(), v), 1);
    EXPECT_EQ(g.pos(), 0);
    MemInput h("-7 x");
    EXPECT_EQ(ReadIntType(*h.s(), v), 0);
    EXPECT_EQ(v, -7);
    float fl = 0;
    MemInput i(".5 ");
    EXPECT_EQ(stringConvertToValue(i.s(), &fl, nullptr, ARRAY_FLOAT), 0);
    EXPECT_FLOAT_EQ(fl, 0.5f);
}

TEST(PdfValues, ArraysOfNumbers)
{
    MemInput a("[1 2 3 4 5]");
    float v[4] = {};
    // Reading stops once the caller's four places are full, without looking for the bracket, so
    // "5" is the next token.
    EXPECT_EQ(ReadArray(&a.work, v, 4), 0);
    EXPECT_EQ(v[3], 4);
    BinaryBuffer t;
    GetKey(a.s(), t);
    EXPECT_EQ(str(t), "5");

    MemInput b("[1 2");
    float w[4] = {-1, -1, -1, -1};
    // An array cut off by the end of the input is still a success. Places that got no number keep
    // their old value, so callers have to preset them.
    EXPECT_EQ(ReadArray(&b.work, w, 4), 0);
    EXPECT_EQ(w[1], 2);
    EXPECT_EQ(w[2], -1);

    MemInput c("[1 [2 3] 4] 9");
    int n[8] = {};
    // Nested arrays are flattened: 1, 2 and 3 fill the three places, and the 4 is not stored.
    EXPECT_EQ(GetArrayIntValue(&c.work, n, 3), 0);
    EXPECT_EQ(n[2], 3);
    EXPECT_EQ(n[3], 0); // no room beyond the caller's capacity
}

TEST(PdfValues, HexDigits)
{
    BinaryBuffer out;
    BinaryBuffer hex("48 65 6C 6C 6F");
    int len = static_cast<int>(hex.length());
    EXPECT_EQ(GetHexChar(out, hex, len), 5);
    EXPECT_EQ(str(out), "Hello");
    BinaryBuffer odd("414"), o2;
    len = 3;
    // An odd number of digits is completed with a zero: "414" is read as 41 and 40. The result is
    // the count of bytes, not of digits.
    EXPECT_EQ(GetHexChar(o2, odd, len), 2);
    EXPECT_EQ(str(o2), std::string("\x41\x40"));
}

TEST(PdfValues, FixedFieldHelpers)
{
    char d[8] = "zzzzzzz";
    EXPECT_EQ(stringcpy(d, "1.4.2", 3), d);
    EXPECT_STREQ(d, "1.4");
    // An empty source returns null and leaves the target as it was, so the result must not be used
    // as the string unchecked.
    EXPECT_EQ(stringcpy(d, "", 0), nullptr);
    EXPECT_STREQ(d, "1.4");
    // A count of 0 means no limit here: the whole source is appended.
    EXPECT_EQ(stringcat(d, "ab", 0), d);
    EXPECT_STREQ(d, "1.4ab");
    EXPECT_EQ(strncmpnocase("abc", "ABD", 2), 0);
    // The result only tells equal (0) from different (1) and gives no order, so it cannot be used
    // for sorting.
    EXPECT_EQ(strncmpnocase("abc", "ABD", 3), 1);
    EXPECT_EQ(strncmpnocase("abc", "ABD", 4), 1);
    const uint16_t a[] = {'a', 'b', 'c', 0}, b[] = {'b', 'c', 0};
    // The length is in bytes without the terminator: three units of two bytes are 6.
    EXPECT_EQ(CalUShortLen(a, 1), 6);
    EXPECT_EQ(WStrStr(a, b), 1);
    // Unlike strcmp, 0 means here that the strings differ.
    EXPECT_EQ(WStrCmp(a, b), 0);
}

TEST(PdfBufferTokens, Table)
{
    auto all = [](const std::string& s, int (*f)(const char*, int*, int, BinaryBuffer&)) {
        Tokens out;
        int p = 0;
        BinaryBuffer t;
        while (p < static_cast<int>(s.size())) {
            f(s.data(), &p, static_cast<int>(s.size()), t);
            // An empty token means that nothing but blanks was left; without this exit the loop
            // could go on at the same position.
            if (t.length() == 0)
                break;
            out.push_back(str(t));
        }
        return out;
    };
    EXPECT_EQ(all("/F1 12 Tf", GetBufKey), (Tokens{"/F1", "12", "Tf"}));
    EXPECT_EQ(all("(x)", GetBufKey), (Tokens{"(", "x", ")"}));
    // An escaped parenthesis does not split a word, whereas a plain one is a token of its own.
    EXPECT_EQ(all("a\\(b c", GetBufKey), (Tokens{"a\\(b", "c"}));
    EXPECT_EQ(all("<</A[1]>>", GetBufKeyHF), (Tokens{"<<", "A", "[", "1", "]", ">>"}));

    const std::string s = "BT (ET inside) Tj ET after";
    int p = 0, found = 0;
    // The "ET" inside the parentheses is string text and is passed over. The index ends behind the
    // real operator and the blank after it.
    FindBufKey(s.data(), &p, static_cast<int>(s.size()), "ET", &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(s.substr(static_cast<size_t>(p)), "after");
}

TEST(PdfBufferTokens, StringsInContent)
{
    WorkInfoTD work;
    BinaryBuffer out;
    const std::string a = "A\\101\\n) more";
    int p = 0;
    // The result is the decoded length: seven bytes of source, with an octal and a letter escape,
    // become three. The index ends behind the closer.
    EXPECT_EQ(GetBufMatchKey(&work, -1, a.data(), "(", ")", out, &p, static_cast<int>(a.size())),
              3);
    EXPECT_EQ(str(out), "AA\n");
    EXPECT_EQ(a.substr(static_cast<size_t>(p)), " more");

    const std::string b = "\\1)";
    p = 0;
    EXPECT_EQ(GetBufMatchKey(&work, -1, b.data(), "(", ")", out, &p, static_cast<int>(b.size())),
              0);
    EXPECT_EQ(str(out), "");

    // An escaped backslash at the end of a string closed by its operator.
    const std::string c = "ab\\\\\\) Tj";
    // Taken strictly, the third backslash would escape the parenthesis and leave the string open.
    // As "Tj" follows, the parenthesis closes it, and the first two backslashes give one.
    p = 0;
    GetBufMatchKey(&work, -1, c.data(), "(", ")", out, &p, static_cast<int>(c.size()));
    EXPECT_EQ(str(out), "ab\\");
    EXPECT_EQ(c.substr(static_cast<size_t>(p)), " Tj");

    const std::string d = "x(y)z)";
    p = 0;
    GetBufMatchKey(&work, -1, d.data(), "(", ")", out, &p, static_cast<int>(d.size()));
    EXPECT_EQ(str(out), "x(y)z");
    p = 6;
    // A start at the end of the buffer gives -1, which sets "nothing to read" apart from an empty
    // string with length 0.
    EXPECT_EQ(GetBufMatchKey(&work, -1, d.data(), "(", ")", out, &p, 6), -1);

    // A backslash before a byte that is no escape is dropped; before a
    // parenthesis it escapes it.
    const std::string e = "groff \\[u0141 ] \\q \\( \\)) Tj";
    p = 0;
    EXPECT_EQ(GetBufMatchKey(&work, -1, e.data(), "(", ")", out, &p, static_cast<int>(e.size())),
              20);
    EXPECT_EQ(str(out), "groff [u0141 ] q ( )");
}

TEST(PdfBufferTokens, InlineImages)
{
    struct Case {
        const char* name;
        std::string dict;
        std::string data;
        std::string after;
        int advance; // from the first data byte; -1: to the "EI"
    };
    // Unfiltered data are measured: 10 x 2 pixels of 3 bytes are 60, and if no "EI" follows there,
    // one byte per pixel gives 20. Rows are filled up to whole bytes, so 17 bits take 3 bytes and
    // three rows 9. Filtered data are searched for an "EI" that stands alone; the one inside
    // "BEIx" does not count, and the real one is at 8.
    const Case cases[] = {
        {"RGB with EI at the end", "/W 10 /H 2 /BPC 8 /CS /RGB ID ", std::string(60, 'x'), " EI Q",
         60},
        {"RGB without EI there", "/W 10 /H 2 /BPC 8 /CS /RGB ID ", std::string(60, 'x'), " Q", 20},
        {"one bit", "/W 17 /H 3 /BPC 1 ID ", std::string(9, 'x'), " EI", 9},
        {"filtered", "/W 4 /H 4 /F /AHx ID ", "0A0BEIx EI\nQ", "", 8},
        {"huge sizes are clamped", "/W 2000000000 /H 2000000000 /BPC 8 ID ", "abc", " EI", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkInfoTD work;
        const std::string content = c.dict + c.data + c.after;
        CMemBlockTD block = {0, 0, 0, nullptr};
        MemWriteData(&block, content.data(), static_cast<int64_t>(content.size()));
        int p = 0;
        ASSERT_EQ(GetinlineImageLength(&work, &block, &p), 0);
        // The dictionary text ends with "ID" and a single blank, so its size is the offset of the
        // first data byte.
        const int dataAt = static_cast<int>(c.dict.size());
        // The product of these sizes is far beyond 32 bits. The index has to stop at the end of
        // the content, so it is compared with that and not with the advance in the row.
        if (std::string(c.name) == "huge sizes are clamped")
            EXPECT_EQ(p, static_cast<int>(content.size()));
        else
            EXPECT_EQ(p - dataAt, c.advance);
        MemClear(&block);
    }
}

TEST(PdfEscapes, LiteralStringEscapes)
{
    auto octal = [](const std::string& s) {
        BinaryBuffer b(s.data(), s.size());
        int len = static_cast<int>(s.size());
        GetOctalCode(b, len);
        EXPECT_EQ(len, static_cast<int>(b.length()));
        return str(b);
    };
    auto normal = [](const std::string& s) {
        BinaryBuffer b(s.data(), s.size());
        int len = static_cast<int>(s.size());
        GetNormalCode(b, len);
        return str(b);
    };
    EXPECT_EQ(octal("\\101"), "A");
    // An octal escape may have fewer than three digits and ends at the first byte that is not one.
    EXPECT_EQ(octal("\\5X"), std::string("\x05X"));
    // Octal 777 is 511, more than a byte can hold; the result is 0xFF.
    EXPECT_EQ(octal("\\777"), "\xFF");
    // A backslash before a byte that is no escape is dropped (gropdf's
    // "\[u0141 ]"); in decrypted text, read by the letter escapes only, it
    // is the text's own.
    EXPECT_EQ(octal("\\q"), "q");
    EXPECT_EQ(octal("groff \\[u0141 ] done"), "groff [u0141 ] done");
    EXPECT_EQ(normal("\\q"), "\\q");
    EXPECT_EQ(octal("\\b"), "\b");
    EXPECT_EQ(normal("\\b"), "\\b");
    EXPECT_EQ(normal("\\101"), "\\101");
    // An escaped CR LF leaves a line feed in the text, while LF followed by CR vanishes
    // altogether.
    EXPECT_EQ(octal("a\\\r\nb"), "a\nb");
    EXPECT_EQ(octal("a\\\n\rb"), "ab");
    EXPECT_EQ(octal("end\\"), std::string("end\\\0", 5));

    BinaryBuffer f("\\nx");
    int len = 3;
    FilterTheSpecialChar(f, len);
    // Only a backslash at the very start is removed; one further on stays, as the second buffer
    // shows.
    EXPECT_EQ(str(f), "nx");
    BinaryBuffer g("x\\n");
    len = 3;
    FilterTheSpecialChar(g, len);
    EXPECT_EQ(str(g), "x\\n");

    EXPECT_EQ(UserDefstricmp("FlateDecode", "flatedecode"), 0);
    // The two brackets differ by 0x20, just as upper and lower case letters do, so folding must be
    // limited to letters.
    EXPECT_EQ(UserDefstricmp("[", "{"), 1);
    EXPECT_EQ(UserDefstricmp("ab", "abc"), 1);
    EXPECT_EQ(IsContainBuf("Identity-H", "Identity"), 1);
    EXPECT_EQ(IsContainBuf("Id", "Identity"), 0);
    // An empty search text counts as contained in any string, so a caller that could pass one has
    // to test for it first.
    EXPECT_EQ(IsContainBuf("x", ""), 1);
}

} // namespace
