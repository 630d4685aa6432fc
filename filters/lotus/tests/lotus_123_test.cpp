// .123 records and cell layout through the record walks, over record streams
// built as bytes inside a Bento container.
#include "bento_builder.h"
#include "lotus_123.h"
#include "lotus_lmbcs.h"
#include "lotus_numfmt.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vyrlotus;
using lotustest::BentoBuilder;
using lotustest::kPropId;
using lotustest::kStreamObj;
using lotustest::kTypeId;

namespace {

// Writes what the output writer would, in plain bytes: quoted cell texts,
// "\n" line ends (none before the first text) and "," separators.
class PlainSink : public TextSink123
{
public:
    explicit PlainSink(uint32_t option = 0) : option_(option) {}
    int text(const std::string& t, int quoting) override
    {
        if (t.empty())
            return 0;
        out += quoting == 0 && !(option_ & 0x1000000) ? Filter(t, kLangEnglish) : t;
        wrote = true;
        return 0;
    }
    int eol(int n) override
    {
        if (wrote)
            out.append(size_t(n), '\n');
        return 0;
    }
    int comma(int n) override
    {
        if (n > 0)
            out.append(size_t(n), ',');
        wrote = wrote || n > 0;
        return 0;
    }
    std::string out;
    bool wrote = false;

private:
    uint32_t option_;
};

// Record stream helpers.
std::string rec(uint16_t type, const std::string& body)
{
    std::string r;
    r += char(type & 0xFF);
    r += char(type >> 8);
    r += char(body.size() & 0xFF);
    r += char(body.size() >> 8);
    return r + body;
}
std::string u16(uint16_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8)};
}
std::string u32(uint32_t v)
{
    return u16(uint16_t(v)) + u16(uint16_t(v >> 16));
}
std::string addr(int row, int sheet, int col)
{
    return u16(uint16_t(row)) + char(sheet) + char(col);
}
std::string bof(int version = 34, int codeByte = 0)
{
    std::string b(20, '\0');
    b[14] = char(version);
    b[16] = char(codeByte);
    return rec(0, b);
}
std::string sheetTab(const std::string& name)
{
    return rec(516, std::string(8, '\0') + u16(uint16_t(name.size() + 1)) + name + '\0');
}
std::string label(int row, int sheet, int col, const std::string& t)
{
    return rec(22, addr(row, sheet, col) + '\'' + t + '\0');
}
std::string number(int row, int sheet, int col, double v)
{
    std::string b = addr(row, sheet, col);
    b.resize(12);
    std::memcpy(&b[4], &v, 8);
    return rec(39, b);
}
std::string sheetEnd()
{
    return rec(261, u32(0x1320400));
}

std::string container(const std::string& records)
{
    BentoBuilder b;
    uint32_t s = b.put(records);
    b.header();
    b.names("123", "123 Property");
    b.object(kStreamObj, kPropId, kTypeId);
    b.segment(s, uint32_t(records.size()));
    return b.finish();
}

struct WalkRun {
    int first = 0, second = 0;
    std::string out;
    int sheets = 0;
    std::string log;
};

WalkRun run(const std::string& records, uint32_t option = 0, int page = 0)
{
    std::string file = container(records);
    BentoMemoryInput in(file.data(), file.size());
    BentoWalk w;
    EXPECT_EQ(getBentoData(in, w), 0);
    WalkRun r;
    if (w.objects.empty())
        return r;
    Walk123 walk(in, w.objects[0], option, kLangEnglish);
    walk.log = [&r](const char* line) { r.log += line; };
    r.first = walk.firstWalk();
    r.sheets = walk.sheetCount();
    if (r.first)
        return r;
    PlainSink sink(option);
    r.second = walk.secondWalk(sink, page);
    r.out = sink.out;
    return r;
}

const std::string kTwoCells = bof() + sheetTab("A") + label(0, 0, 0, "x") + label(2, 0, 3, "y");

TEST(Lotus123Layout, CellsOnSheetZero)
{
    // the first line end goes before the first text and is dropped
    // the sheet name, a line end, the first cell, two line ends, three
    // separators and the second cell
    WalkRun r = run(kTwoCells);
    EXPECT_EQ(r.out, "\"A\"\n\"x\"\n\n,,,\"y\"");
    struct {
        uint32_t option;
        const char* expected;
    } cases[] = {
        {0x200000, "\"A\"\n\"x\"\n\n\"y\""},
        {0x100000, "\"x\"\n\n,,,\"y\""},
        {0x1000000, "A\nx\n\n,,,y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(kTwoCells, c.option).out, c.expected) << c.option;
    // one separator per gap with 0x200000 in a row
    EXPECT_EQ(run(bof() + label(0, 0, 0, "a") + label(0, 0, 4, "b"), 0x200000).out, "\"a\",\"b\"");
}

TEST(Lotus123Layout, SheetNames)
{
    const std::string three = bof() + sheetTab("One") + sheetTab("Two") + sheetTab("Three");
    // data stops on the first sheet: the names of the others at record 261
    WalkRun r = run(three + label(0, 0, 0, "a") + sheetEnd());
    EXPECT_EQ(r.out, "\"One\"\n\"a\"\n\n\"Two\"\n\n\"Three\"");
    EXPECT_EQ(r.sheets, 3);
    // a cell on sheet 2 after sheet 0 writes the empty sheet's name too
    r = run(three + label(0, 0, 0, "a") + label(0, 2, 0, "c"));
    EXPECT_EQ(r.out, "\"One\"\n\"a\"\n\n\"Two\"\n\n\"Three\"\n\"c\"");
    // names are cut to 16 bytes; a sheet without a tab has no name
    r = run(bof() + sheetTab("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + label(0, 1, 0, "z"));
    EXPECT_EQ(r.out, "\"ABCDEFGHIJKLMNOP\"\n\n\n\"z\"");
}

TEST(Lotus123Layout, PageWalk)
{
    const std::string book = bof() + sheetTab("One") + sheetTab("Two") + label(0, 0, 0, "a") +
                             label(1, 1, 1, "b") + label(1, 1, 2, "c");
    EXPECT_EQ(run(book, 0, 2).out, "\"Two\"\n\"b\",\"c\"");
    EXPECT_EQ(run(book, 0, 1).out, "\"One\"\n\"a\"");
    EXPECT_EQ(run(book, 0x100000, 2).out, "\"b\",\"c\"");
}

TEST(Lotus123Layout, RecordsAndCells)
{
    // protected workbook
    EXPECT_EQ(run(bof() + rec(2, "") + label(0, 0, 0, "a")).first, 3001);
    // an empty label (length 6) writes nothing and moves nothing
    EXPECT_EQ(run(bof() + rec(22, addr(0, 0, 5) + std::string("'\0", 2))).out, "");
    // special numbers, plain numbers unquoted
    std::string err = addr(0, 0, 0) + std::string(8, '\0');
    err[9] = char(0xC0);
    err[10] = err[11] = char(0xFF);
    EXPECT_EQ(run(bof() + rec(39, err) + number(0, 0, 1, 2.5)).out, "\"ERR\",2.5");
    // compact number: 25 x 10^-1, negative
    EXPECT_EQ(run(bof() + rec(37, addr(0, 0, 0) + u32(25u << 6 | 0x20 | 0x10 | 1))).out, "-2.5");
    // record longer than 8264 bytes
    EXPECT_EQ(run(bof() + rec(1, std::string(8265, 'x'))).first, 3002);
    // a label without its NUL is clamped to the record
    EXPECT_EQ(run(bof() + rec(22, addr(0, 0, 0) + "'abc")).out, "\"abc\"");
    // a comment of kind 1 on a line of its own
    EXPECT_EQ(run(bof() + label(0, 0, 0, "a") + rec(38, addr(0, 0, 0) + '\1' + "note" + '\0')).out,
              "\"a\"\n\"note\"");
}

std::string section(uint16_t type, const std::string& inner)
{
    return rec(type, "") + inner;
}
std::string up()
{
    return rec(262, "");
}
std::string down()
{
    return rec(263, "");
}
std::string span(uint32_t n)
{
    return rec(2048, u32(n));
}
std::string fword(uint32_t w)
{
    return rec(2049, u32(w));
}

TEST(Lotus123Layout, FormatTree)
{
    // sheet 0: column 0 rows 0-1 comma 2, rows 2-9 percent 0; column 1 borrows
    // column 0's rows through key 7.
    const std::string tree = section(
        659, up() + span(1) + up() + span(1) + up() + rec(2050, u16(7)) + span(2) + fword(0x42) +
                 span(8) + fword(0x30) + down() + span(1) + rec(2051, u16(7)) + down() + down());
    const std::string defaults = section(658, up() + span(5) + fword(0x80000001u) + down());
    // the worksheet's own level is 1; sections end when it is back there
    WalkRun r = run(bof() + up() + defaults + tree + number(0, 0, 0, 1234.5) +
                    number(0, 0, 2, 2.75) + number(1, 0, 1, 1000) + number(3, 0, 0, 0.25) + down());
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.out, "\"1,234.50\",,2.8\n,\"1,000.00\"\n\n\"25%\"");
    // a format word before any row node
    EXPECT_EQ(run(bof() + up() + section(659, up() + fword(1) + down())).first, 3002);
    // a key reference before any key
    EXPECT_EQ(run(bof() + up() + section(659, up() + span(1) + rec(2051, u16(1)) + down())).first,
              3002);
}

TEST(Lotus123Layout, PrintSectionsAndDrawnText)
{
    auto print = [](const std::string& s) {
        return rec(260, u32(0x1420800)) +
               rec(1025, std::string(1, '\0') + u16(uint16_t(s.size() + 1)) + s + '\0') +
               rec(261, u32(0x1420800));
    };
    // only the last print section; codes dropped
    WalkRun r = run(bof() + label(0, 0, 0, "a") + print("first") + print("@ page #"));
    EXPECT_EQ(r.out, "\"a\"\n\" page \"");
    EXPECT_NE(r.log.find("Get Print Infromation\n"), std::string::npos);
    // drawn object: first text, second text, then two continuation records
    std::string body(16, '\0');
    body[14] = 3;
    body += "T1";
    body += '\0';
    body += std::string(88, '\0');
    body += u16(3) + "T2" + '\0';
    body += std::string(4, '\0');
    body += u16(8);
    r = run(bof() + label(0, 0, 0, "a") + rec(912, body) + rec(269, std::string("abc\0", 4)) +
            rec(269, std::string("def\0", 4)));
    EXPECT_EQ(r.out, "\"a\"\n\"T1\",\"T2\",\"abc\"\"def\"");
    EXPECT_EQ(r.log, "Get DrawText from record\n");
    EXPECT_EQ(run(bof() + rec(912, body) + rec(22, addr(0, 0, 0) + "'x")).second, 3002);
}

TEST(Lotus123Layout, IsNumber)
{
    for (const char* yes : {"1", "-2.5", "+3", ".5", "10."})
        EXPECT_TRUE(IsNumber(yes)) << yes;
    for (const char* no : {"", "-", "1,000", "1.2.3", "2-", "$5", "1E+002"})
        EXPECT_FALSE(IsNumber(no)) << no;
}

} // namespace
