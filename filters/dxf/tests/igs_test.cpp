// The IGES filter: records, sections, General Notes, output, properties.
#include "dxf_test_support.h"
#include "igs_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// Builds small IGES files in memory, runs them through the vyrigs filter and checks status,
// extracted text and properties. The byte string comes either from a fixture or from igesOf, which
// lays out note bodies as 80-column records by way of pieces and record. extractIgs then writes it
// to a temporary directory, calls TextToFile and returns the outcome in this struct. Text is empty
// both when no output file exists and when the file is empty, so tests that care check exists as
// well. Properties, streams and delimiters are tested by calling the filter directly.
struct IgsResult {
    int status;
    bool exists;
    std::string text;
};

// ti is taken by value because the filter wants a pointer to it, so a caller can reuse its own
// settings for a second run. The temporary directory has to live until the output has been read
// back, which is why the text is copied into the result here.
IgsResult extractIgs(const std::string& bytes, TEXTINFO_V5 ti, int16_t lang = -1)
{
    qftest::TempDir dir;
    const std::string in = dir.write("in.igs", bytes);
    const std::string out = dir.file("out.txt");
    VYR_DOCINFO di = qftest::docInfo(lang, 18200);
    IgsResult r;
    r.status = vyrigs::TextToFile(in.c_str(), out.c_str(), &ti, &di);
    r.exists = qftest::fileExists(out);
    r.text = r.exists ? qftest::withoutUtf8Bom(qftest::readFile(out)) : "";
    return r;
}

// Columns 1 to 72 hold the text, column 73 the section letter and 74 to 80 the sequence number.
// The width in %-72s only pads and never cuts, so text longer than 72 characters would push the
// letter out of its column; callers split with pieces first.
std::string record(const std::string& text, char sec, int seq)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%-72s%c%7d", text.c_str(), sec, seq);
    return buf;
}

// Pieces of at most width characters; a line feed ends a piece early, as
// writers end a record after a delimiter and pad the rest with blanks.
std::vector<std::string> pieces(const std::string& text, size_t width)
{
    std::vector<std::string> out;
    size_t from = 0;
    // The test is <= so that empty text, or text ending in a line feed, still ends through the
    // break below. An empty part adds no piece.
    while (from <= text.size()) {
        const size_t feed = text.find('\n', from);
        const std::string part = text.substr(from, feed == std::string::npos ? feed : feed - from);
        for (size_t i = 0; i < part.size(); i += width)
            out.push_back(part.substr(i, width));
        if (feed == std::string::npos)
            break;
        from = feed + 1;
    }
    return out;
}

// An IGES file of the given Parameter Data bodies (one General Note each).
std::string igesOf(const std::vector<std::string>& notes, const char* eol = "\r\n",
                   const std::string& global = "1H,,1H;,4HPART;")
{
    std::vector<std::string> recs;
    recs.push_back(record("Start", 'S', 1));
    int gseq = 0;
    // Global text may fill all 72 columns, while parameter data below gets only 64, since the last
    // 8 columns of its records point back to the directory entry.
    for (const std::string& g : pieces(global, 72))
        recs.push_back(record(g, 'G', ++gseq));
    // Each entity takes two directory records, so dseq runs 1, 3, 5, while pseq counts parameter
    // records. The directory must name parameter records that come later in the file, so those are
    // collected in params and appended after the loop.
    int dseq = 1, pseq = 1;
    std::vector<std::string> params;
    for (const std::string& body : notes) {
        const std::vector<std::string> chunks = pieces(body, 64);
        char d[96];
        // atoi stops at the first comma, so "212,1,5" gives type 212.
        const int type = std::atoi(body.c_str());
        // First directory line: entity type, then the number of the entity's first parameter
        // record. The second line carries how many such records there are, so the two must agree
        // with what the loop below emits.
        std::snprintf(d, sizeof d, "%8d%8d%8d%8d%8d%8d%8d%8d%8s", type, pseq, 0, 0, 0, 0, 0, 0,
                      "00000000");
        recs.push_back(record(d, 'D', dseq));
        // A property entity 406 is given form 15, a name.
        std::snprintf(d, sizeof d, "%8d%8d%8d%8zu%8d", type, 0, 0, chunks.size(),
                      type == 406 ? 15 : 0);
        recs.push_back(record(d, 'D', dseq + 1));
        for (const std::string& ch : chunks) {
            char p[96];
            std::snprintf(p, sizeof p, "%-64s%8d", ch.c_str(), dseq);
            params.push_back(record(p, 'P', pseq++));
        }
        dseq += 2;
    }
    recs.insert(recs.end(), params.begin(), params.end());
    char t[64];
    // Both counters stand one past the last number used. Two notes of one record each leave dseq
    // at 5 and pseq at 3, giving D 4 and P 2.
    std::snprintf(t, sizeof t, "S%7dG%7dD%7dP%7d", 1, gseq, dseq - 1, pseq - 1);
    recs.push_back(record(t, 'T', 1));
    std::string out;
    for (const std::string& r : recs)
        out += r + eol;
    return out;
}

// nc is the character count stated in the note, separate from the length before the H, so a test
// can make the two disagree. The default keeps them equal. Both count bytes, not characters. The
// buffer holds 255 characters, and longer notes would be cut short.
std::string note(const std::string& text, const char* font, double x, double y,
                 size_t nc = std::string::npos)
{
    if (nc == std::string::npos)
        nc = text.size();
    char buf[256];
    std::snprintf(buf, sizeof buf, "212,1,%zu,1.0,1.0,%s,0.0,0.0,0,0,%g,%g,0.0,%zuH%s;", nc, font,
                  x, y, text.size(), text.c_str());
    return buf;
}

TEXTINFO_V5 utf8(uint32_t option = 0)
{
    return qftest::textInfo("UTF-8", option);
}

TEST(Iges, FixtureNotesInPositionOrder)
{
    IgsResult r = extractIgs(qftest::readFile(dxftest::fixture("notes.igs")), utf8(), 1000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "UpperLeftRight");
    // Without this option the notes are joined with nothing between them; with it, Csv_c (9, a
    // tab) separates them.
    TEXTINFO_V5 ti = utf8(QF_OPT_CSV_CHAR);
    ti.Csv_c = 9;
    r = extractIgs(qftest::readFile(dxftest::fixture("notes.igs")), ti, 1000);
    EXPECT_EQ(r.text, "Upper\tLeft\tRight");
}

TEST(Iges, LineEnds)
{
    const std::vector<std::string> notes{note("abc", "1", 0, 0)};
    EXPECT_EQ(extractIgs(igesOf(notes, "\n"), utf8(), 1000).text, "abc");
    // The last record may lack its line end.
    std::string last = igesOf(notes);
    last.resize(last.size() - 2);
    EXPECT_EQ(extractIgs(last, utf8(), 1000).text, "abc");
    std::string mixed = igesOf(notes);
    mixed.erase(mixed.find("\r\n"), 1); // the first record ends with LF alone
    mixed.replace(mixed.find('\n'), 1, "\n");
    // The first record ends in CR LF and the second in LF alone. Such a mixture is refused, and no
    // output file is left behind.
    std::string crlfThenLf = igesOf(notes);
    const size_t second = crlfThenLf.find("\r\n", crlfThenLf.find("\r\n") + 2);
    crlfThenLf.erase(second, 1);
    IgsResult r = extractIgs(crlfThenLf, utf8(), 1000);
    EXPECT_EQ(r.status, QF_ERR_FORMAT);
    EXPECT_FALSE(r.exists);
}

TEST(Iges, DamagedSections)
{
    const std::vector<std::string> notes{note("abc", "1", 0, 0)};
    // A record is 80 columns plus CR LF, so dropping the last 82 characters removes the Terminate
    // record.
    std::string noTerminate = igesOf(notes);
    noTerminate.resize(noTerminate.rfind(record("", 'T', 1).substr(0, 10)) == std::string::npos
                           ? noTerminate.size()
                           : noTerminate.size() - 82);
    EXPECT_EQ(extractIgs(noTerminate, utf8()).status, QF_ERR_FORMAT);
    std::string compressed = igesOf(notes);
    // Index 72 is the section letter of the first record, and 82 + 72 that of the second.
    compressed[72] = 'C';
    compressed[82 + 72] = 'C';
    EXPECT_EQ(extractIgs(compressed, utf8()).status, QF_ERR_FORMAT);
    EXPECT_EQ(extractIgs("", utf8()).status, QF_ERR_FORMAT);
    // A well-formed file holding only a line entity is no format error: it reports that there is
    // no text and creates no file.
    IgsResult r = extractIgs(igesOf({"110,0.0,0.0,0.0,1.0,1.0,0.0;"}), utf8());
    EXPECT_EQ(r.status, QF_ERR_NO_TEXT);
    EXPECT_FALSE(r.exists);
}

TEST(Iges, WalkLimit)
{
    std::vector<std::string> notes;
    std::string big = igesOf({note("abc", "1", 0, 0)});
    // More than 0x80000 Start records.
    std::string starts;
    for (int i = 1; i <= 0x80001; ++i)
        starts += record("s", 'S', i) + "\r\n";
    // The single Start record of the small file is dropped, as the long run replaces it.
    const std::string rest = big.substr(big.find("\r\n") + 2);
    std::string file = starts + rest;
    // The Terminate record must state the new Start count, 0x80001 = 524289, so that the limit and
    // not a wrong total ends the run. Eight characters replace eight, which keeps the columns and
    // the G that follows.
    file.replace(file.rfind("S      1G"), 8, "S 524289");
    EXPECT_EQ(extractIgs(file, utf8(QF_OPT_WALK_LIMIT)).status, QF_ERR_WALK_LIMIT);
}

TEST(Iges, Fonts)
{
    // In font 1003 a lone "n" is a symbol and becomes U+03C6, while "nn" stays plain text.
    EXPECT_EQ(extractIgs(igesOf({note("n", "1003", 0, 0)}), utf8()).text, "\xCF\x86");
    EXPECT_EQ(extractIgs(igesOf({note("nn", "1003", 0, 0)}), utf8()).text, "nn");
    // JIS 3021 is the first kanji of the table.
    EXPECT_EQ(extractIgs(igesOf({note("3021", "2001", 0, 0)}), utf8()).text, "\xE4\xBA\x9C");
    // With language 1000 the same code comes out as its two bytes, 0x30 and 0x21, which are "0"
    // and "!".
    EXPECT_EQ(extractIgs(igesOf({note("3021", "2001", 0, 0)}), utf8(), 1000).text, "0!");
    // Kanji codes take four hex digits each, so five digits cannot be split.
    EXPECT_EQ(extractIgs(igesOf({note("30211", "2001", 0, 0)}), utf8()).status, QF_ERR_FORMAT);
    // A Hollerith length that differs from the character count.
    EXPECT_EQ(extractIgs(igesOf({note("abc", "1", 0, 0, 4)}), utf8()).status, QF_ERR_FORMAT);
}

// Font-1 notes carry no code page: the caller's language decides, and
// UTF-8 (what OCCT and FreeCAD write) is UTF-8 whatever it says.
TEST(Iges, FontOneNotesInTheCallersLanguageOrUtf8)
{
    // The literals are broken before "e" because a hex escape would otherwise swallow it as
    // another digit. The last case is Shift-JIS, whose second byte 0x5C would be a backslash in
    // ASCII.
    const struct {
        const char* lang;
        const char* text;
        const char* want;
    } cases[] = {
        {"English",
         "Gr\xF6\xDF"
         "e",
         "Gr\xC3\xB6\xC3\x9F"
         "e"},
        {"", "\xC3\x89querre", "\xC3\x89querre"},
        {"Japanese", "\xC3\x89querre", "\xC3\x89querre"},
        {"Japanese", "\x95\x5C", "\xE8\xA1\xA8"},
    };
    for (const auto& k : cases) {
        TEXTINFO_V5 ti = utf8();
        std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", k.lang);
        const IgsResult r = extractIgs(igesOf({note(k.text, "1", 0, 0)}), ti);
        EXPECT_EQ(r.status, 0) << k.lang << " " << k.want;
        EXPECT_EQ(r.text, k.want) << k.lang;
    }
}

// Records laid out as OCCT writes them: each parameter record ends after a
// delimiter and is padded with blanks, so a count or a text may start on
// the next record behind the padding.
TEST(Iges, BlanksAroundParametersAreNoPartOfThem)
{
    // The y values fall from 40 to 10, so position order equals the order written here. The third
    // entity holds two strings, at y 20 and 10, and is broken inside both.
    const std::vector<std::string> notes = {
        "212,1,\n11,1.0,1.0,1,0.0,0.0,0,0,0.0,40.0,0.0,11HCount after;",
        "212,1,11,1.0,1.0,1,0.0,0.0,0,0,0.0,30.0,0.0,\n11HText behind;",
        "212,2,5,1.0,1.0,1,0.0,0.0,0,0,0.0,20.0,0.0,5HFirst,\n6,1.0,1.0,1,0.0,0.0,0,0,\n"
        "0.0,10.0,0.0,\n6HSecond;",
    };
    const IgsResult r = extractIgs(igesOf(notes), utf8(), 1000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "Count afterText behindFirstSecond");

    // The Global section goes on after the blanks that end its records.
    qftest::TempDir dir;
    // Author and company are the 21st and 22nd Global parameters, so a blank run miscounted at any
    // earlier record break would shift them.
    const std::string in = dir.write(
        "in.igs", igesOf({note("n", "1", 0, 0)}, "\r\n",
                         "1H,,1H;,4HPART,8Hpart.igs,\n12HOpen CASCADE,3H7.6,32,308,15,308,15,"
                         "\n4HPART,1.,2,2HMM,1,0.01,15H20240101.120000,1E-07,1.,\n"
                         "6HAuthor,7HCompany,11,0,15H20240101.120000;"));
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = utf8();
    VYR_DOCINFO di = qftest::docInfo(1000, 18200);
    // ASSERT ends the test on failure, before prop is read.
    ASSERT_EQ(vyrigs::PropertyOf(in.c_str(), &ti, &prop, &di), 0);
    EXPECT_STREQ(prop.author, "Author");
    EXPECT_STREQ(prop.company, "Company");
}

// A name (property entity 406, form 15) names an entity; it stands nowhere
// on the drawing, so it is no text of the drawing, as a DXF block's name is
// not. The notes around it, laid out as OCCT lays them, give their strings.
TEST(Iges, NamesAroundNotesAreNoText)
{
    // The name sits between the second and third notes, so it would show up mid-text if it were
    // extracted, and the notes behind it must still be found by their shifted record numbers.
    const std::vector<std::string> entities = {
        "212,1,5,1.0,1.0,1,0.0,0.0,0,0,0.0,40.0,0.0,\n5HFirst;",
        "212,1,\n6,1.0,1.0,1,0.0,0.0,0,0,0.0,30.0,0.0,6HSecond;",
        "406,1,\n13HBracket-DN50;",
        "212,1,5,1.0,1.0,1,0.0,0.0,0,0,0.0,20.0,0.0,5HThird;",
        "212,1,6,1.0,1.0,1,0.0,0.0,0,0,\n0.0,10.0,0.0,6HFourth;",
    };
    const IgsResult r = extractIgs(igesOf(entities), utf8(), 1000);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "FirstSecondThirdFourth");
}

TEST(Iges, HollerithStaysInsideTheText)
{
    // The string starts at offset 45 of a 64-column parameter area, leaving 19 characters for a
    // claimed 60. The stated count of 3 disagrees as well.
    std::string body = "212,1,3,1.0,1.0,1,0.0,0.0,0,0,0.0,0.0,0.0,60Habc;";
    EXPECT_EQ(extractIgs(igesOf({body}), utf8()).status, QF_ERR_FORMAT);
}

TEST(Iges, Delimiters)
{
    vyrigs::IgsContext c;
    size_t n = 0;
    // Both delimiters are left empty, so the comma default applies, and n is 2 for the two commas
    // passed.
    c.GblText = ",,4HPART;";
    EXPECT_EQ(vyrigs::GetDilim(&c, &n), 0);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(c.ParaDelim, ',');
    c.GblText = "1H;;1H/;4HPART/";
    EXPECT_EQ(vyrigs::GetDilim(&c, &n), 0);
    EXPECT_EQ(c.ParaDelim, ';');
    EXPECT_EQ(c.RecDelim, '/');
    // Once ";" is declared as the parameter delimiter it must also follow its own declaration; a
    // comma there is an error.
    c.GblText = "1H;,";
    EXPECT_EQ(vyrigs::GetDilim(&c, &n), QF_ERR_FORMAT);
    // A digit or an E can occur inside a number, so neither is accepted as a delimiter, even when
    // followed by itself.
    c.GblText = "1H55";
    EXPECT_EQ(vyrigs::GetDilim(&c, &n), QF_ERR_FORMAT);
    c.GblText = "1HEE";
    EXPECT_EQ(vyrigs::GetDilim(&c, &n), QF_ERR_FORMAT);
}

TEST(Iges, SizeLimitAndStream)
{
    TEXTINFO_V5 ti = utf8(QF_OPT_LIMIT);
    // The limit counts bytes: a three-byte UTF-8 mark, which extractIgs strips, plus "Up" makes 5.
    // The partial text stays in the file although the status reports the limit.
    ti.Size = 5;
    IgsResult r = extractIgs(qftest::readFile(dxftest::fixture("notes.igs")), ti, 1000);
    EXPECT_EQ(r.status, QF_ERR_LIMIT);
    EXPECT_EQ(r.text, "Up");
    qftest::TempDir dir;
    const std::string in = dir.write("in.igs", igesOf({"110,0.0,0.0,0.0,1.0,1.0,0.0;"}));
    std::ostringstream os;
    TEXTINFO_V5 t = utf8();
    VYR_DOCINFO di = qftest::docInfo(1000, 18200);
    EXPECT_EQ(vyrigs::TextToStream(in.c_str(), &os, &t, &di), QF_ERR_NO_TEXT);
}

TEST(Iges, AuthorAndCompanyAreConverted)
{
    qftest::TempDir dir;
    const std::string in = dir.write("in.igs", qftest::readFile(dxftest::fixture("notes.igs")));
    VYR_PROPERTY prop;
    TEXTINFO_V5 ti = qftest::textInfo("UTF-16");
    VYR_DOCINFO di = qftest::docInfo(1000, 18200);
    ASSERT_EQ(vyrigs::PropertyOf(in.c_str(), &ti, &prop, &di), 0);
    // UTF-16 text has a zero byte after each of these letters, so the comparison gives explicit
    // lengths; a C string comparison would stop after the first letter.
    EXPECT_EQ(std::string(prop.author, 10), std::string("A\0l\0p\0h\0a\0", 10));
    EXPECT_EQ(std::string(prop.company, 6), std::string("X\0Y\0Z\0", 6));
    EXPECT_EQ(prop.title[0], 0);
}

} // namespace
