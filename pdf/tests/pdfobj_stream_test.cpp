// Stream data: /Length checks and repairs, the filter chain, /DecodeParms,
// content streams, string values and their conversion; and the document
// records as the PDF filter reads them.
#include "pdfobj_harness.h"
#include "pdfobj_test_support.h"

#include <gtest/gtest.h>

using namespace DER_OVOZOZUZU;
using pdftest::MemInput;
using pdftest::openFixture;
using pdftest::str;

namespace {

// Runs stream, string and record functions against whole fixture documents or short byte strings
// held by a MemInput, and checks what each call leaves behind as well as its status. Most reads
// depend on a work record that carries the input position, the stream length and the page's list
// of contents, so several tests set those fields by hand before the call. Status 0 is success,
// 1002 stands for input that is too short and 2000 for a filter name that is not known. The memory
// blocks the calls fill belong to the caller, which frees them with MemClear.
struct StreamCase {
    const char* name;
    int num;
    int status;
    std::string data;
};

TEST(PdfStreams, LengthsAndFilterChains)
{
    auto d = openFixture("ol_classic.pdf");
    ASSERT_EQ(d->status(), 0);
    // Each row gives an object number, the status and the decoded bytes. Object 12 must fail with
    // 2000 and hand out no data, while object 16, whose filter cannot be resolved, still succeeds
    // with its raw bytes.
    const StreamCase cases[] = {
        {"exact length", 5, 0, "BT /F1 12 Tf 72 712 Td (Hello (nested) world) Tj ET"},
        {"Flate", 7, 0, "BT /F1 12 Tf 72 712 Td (Second page) Tj ET"},
        {"five bytes short, CR LF before endstream", 8, 0, "0123456789ABCDEFGHIJ"},
        {"lone LF before endstream", 9, 0, "abcdefgX"},
        {"lone CR before endstream", 24, 0, "abcdefgY"},
        {"ASCII85 then Flate", 10, 0, "Chained ASCII85 and Flate"},
        {"abbreviated name", 11, 0, "Abbreviated Flate"},
        {"lower-case name", 12, 2000, ""},
        {"DecodeParms before Filter", 13, 0, std::string("\1\2\3\4\5\6\7\x08")},
        {"indirect filter array", 14, 0, "Hello"},
        {"filter that refers to itself", 16, 0, "raw"},
        {"indirect length", 22, 0, "Indirect length"},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data;
        EXPECT_EQ(d->streamData(objrTDEx{c.num, 0}, data), c.status);
        EXPECT_EQ(data, c.data);
        // One document serves all rows, so every read, the failing one included, has to leave the
        // input stack at the depth it started from.
        EXPECT_EQ(d->stackDepth(), 1u);
    }
}

TEST(PdfStreams, ExactLengthIsKeptAndTheInputReturnsToTheData)
{
    auto d = openFixture("ol_classic.pdf");
    // These three calls must run in this order: go to the object, pass the "stream" keyword, then
    // skip the end of line. Only then does the position taken below mark the first data byte.
    ASSERT_EQ(MovetoObj(&d->work, objrTDEx{5, 0}), 0);
    ASSERT_EQ(FindKey(d->work.stream, "stream", 0), 0);
    ASSERT_EQ(DelHeadMarkOfFilter(&d->work), 0);
    const auto start = pftell(d->work.stream);
    // The content of object 5 is 51 bytes long, from "BT" to "ET", so this declared length is the
    // true one and must come back unchanged.
    d->work.streamLength = 51;
    EXPECT_EQ(GetStreamLength(&d->work, objrTDEx{5, 0}), 0);
    EXPECT_EQ(d->work.streamLength, 51);
    // Checking the length means looking beyond the data, yet the caller reads the data from the
    // current position, so it has to be put back.
    EXPECT_EQ(pftell(d->work.stream), start);
    // A declared length that runs past the end of the file is searched for.
    d->work.streamLength = 1000000;
    EXPECT_EQ(GetStreamLength(&d->work, objrTDEx{5, 0}), 0);
    EXPECT_EQ(d->work.streamLength, 51);
    RestoreFileStatus(&d->work, std::streampos(0));
}

TEST(PdfStreams, EndOfLineAfterTheKeyword)
{
    // The lone CR is paired with "xab" because a CR followed by data starting with LF would be the
    // same bytes as CR LF. The last row has a blank between the keyword and its end of line.
    const struct {
        const char* eol;
        const char* data;
    } cases[] = {{"\r\n", "\nab"}, {"\n", "\nab"}, {"\r", "xab"}, {" \r\n", "\nab"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(std::strlen(c.eol)));
        // Data that begin with a line feed keep it after the end of line.
        MemInput in(std::string("<< /Length 3 >> stream") + c.eol + c.data + " endstream");
        CMemBlockTD block = {0, 0, 0, nullptr};
        // GetStreamStart takes the length from the work record, not from the dictionary text; the
        // "direct" input below has no dictionary at all.
        in.work.streamLength = 3;
        ASSERT_EQ(GetStreamStart(&in.work, nullptr, block, in.s(), 1), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data), 3), c.data);
        MemClear(&block);
    }
    // With no end of line after the keyword, the "<" that ends the word is already data and must
    // not be lost: four bytes from there are "<dat".
    MemInput direct("stream<data");
    CMemBlockTD block = {0, 0, 0, nullptr};
    direct.work.streamLength = 4;
    ASSERT_EQ(GetStreamStart(&direct.work, nullptr, block, direct.s(), 1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data), 4), "<dat");
    MemClear(&block);
    // A length beyond the input allocates nothing and fails.
    MemInput shortData("stream\nab");
    // The value still fits a signed 32-bit integer, so it is the comparison with the two bytes
    // really left that has to refuse it.
    shortData.work.streamLength = 2000000000;
    EXPECT_EQ(GetStreamStart(&shortData.work, nullptr, block, shortData.s(), 1), 1002);
    // The block was used and cleared just before, so a null pointer shows that MemClear resets it
    // and that the failed call left nothing to free.
    EXPECT_EQ(block.data, nullptr);
}

TEST(PdfStreams, FilterChainRecords)
{
    auto chainOf = [](const std::string& value, CFilterListTD& list) {
        // The added blank ends the last name before the input does, so the end of the input does
        // not come into the result.
        MemInput in(value + " ");
        return pfReadFilter(&in.work, &list);
    };
    CFilterListTD fl;
    ASSERT_EQ(chainOf("/Fl", fl), 0);
    ASSERT_EQ(fl.stages.size(), 1u);
    EXPECT_EQ(fl.stages[0].type, ZtGraphicService_NS::FILTER_FLATE);
    // A filter without parameters gets these defaults from the reader: predictor 1, one colour,
    // one column and 8 bits per component.
    EXPECT_EQ(fl.stages[0].Predictor, 1);
    EXPECT_EQ(fl.stages[0].Colors, 1);
    EXPECT_EQ(fl.stages[0].Columns, 1);
    EXPECT_EQ(fl.stages[0].BitsPerComponent, 8);
    EXPECT_EQ(fl.nextStage, 0);

    CFilterListTD lower;
    EXPECT_EQ(chainOf("/flatedecode", lower), 2000);

    // /EarlyChange from /DecodeParms survives a later /LZWDecode.
    MemInput parms("<< /EarlyChange 0 >> /LZWDecode ");
    CFilterListTD lzw;
    // The parameters come first here, so the reader has to create the stage itself; pfReadFilter
    // then sets the type in that same stage 0 without resetting EarlyChange.
    ASSERT_EQ(pfReadDecodeParm(&parms.work, &lzw), 0);
    ASSERT_EQ(pfReadFilter(&parms.work, &lzw), 0);
    ASSERT_GE(lzw.stages.size(), 1u);
    EXPECT_EQ(lzw.stages[0].type, ZtGraphicService_NS::FILTER_LZW);
    EXPECT_EQ(lzw.stages[0].EarlyChange, 0);

    MemInput two("[<< /K -1 /Columns 8 /BlackIs1 true >> null] /Next");
    CFilterListTD ccitt;
    ASSERT_EQ(pfReadDecodeParm(&two.work, &ccitt), 0);
    // The null entry takes up a stage of its own, which keeps parameters and filters matched by
    // their index in the two arrays.
    ASSERT_GE(ccitt.stages.size(), 2u);
    EXPECT_EQ(ccitt.stages[0].K, -1);
    EXPECT_EQ(ccitt.stages[0].Columns, 8);
    EXPECT_EQ(ccitt.stages[0].BlackIs1 & 1, 1);
    // Reading moves through the stages but must end with the index back at 0, where the next pass
    // over the chain begins.
    EXPECT_EQ(ccitt.nextStage, 0);

    // A stage whose output is empty ends the chain with empty data.
    CFilterListTD empty;
    AddFilter(&empty, ZtGraphicService_NS::FILTER_ASCIIHEX);
    AddFilter(&empty, ZtGraphicService_NS::FILTER_FLATE);
    CMemBlockTD data = {0, 0, 0, nullptr}, work = {0, 0, 0, nullptr};
    // A lone ">" is the end mark of ASCIIHex data, so the first stage yields zero bytes and Flate
    // has nothing to decode. That counts as success, not as a damaged stream.
    MemWriteData(&data, ">", 1);
    EXPECT_EQ(FilterMemBlock_Stream(data, work, empty), 0);
    EXPECT_EQ(data.length, 0);
    MemClear(&data);
    MemClear(&work);
}

TEST(PdfStreams, ContentStreamsJoinAcrossThePage)
{
    auto d = openFixture("ol_classic.pdf");
    ASSERT_EQ(d->status(), 0);
    WorkInfoTD& w = d->work;
    // The page code loads the first stream; the tokenizer goes on into the
    // next one when the first is used up.
    w.pageInfo.contentRefs = {objrTDEx{5, 0}, objrTDEx{25, 0}};
    std::string first;
    ASSERT_EQ(d->streamData(objrTDEx{5, 0}, first), 0);
    // The separator keeps the last word of this stream apart from the next one: without it "ET"
    // and "q" could be read as "ETq".
    first += '\r';
    CMemBlockTD block = {0, 0, 0, nullptr};
    MemWriteData(&block, first.data(), static_cast<int64_t>(first.size()));
    // Entry 0 is already in the block, so the tokenizer has to go on with entry 1. The value 2
    // checked at the end means that both have been used.
    w.pageInfo.nextContent = 1;
    int p = 0;
    BinaryBuffer t;
    std::vector<std::string> seen;
    // The block's length is read anew in each round because the tokenizer can put the next stream
    // into it. The limit of 200 ends the loop if the position ever stops moving.
    for (int i = 0; i < 200 && p < block.length; ++i) {
        ASSERT_EQ(GetBufcKeyHF(&w, &block, &p, t), 0);
        if (t.length() == 0)
            break;
        seen.push_back(str(t));
        // Image data are arbitrary bytes and must not be split into tokens. GetinlineImageLength
        // moves p past the dictionary and the data, so the next token is "EI" and directly follows
        // "BI" in the list.
        if (str(t) == "BI") {
            ASSERT_EQ(GetinlineImageLength(&w, &block, &p), 0);
            ASSERT_EQ(GetBufcKeyHF(&w, &block, &p, t), 0);
            seen.push_back(str(t));
        }
    }
    MemClear(&block);
    // No token joins bytes of two streams.
    const std::vector<std::string> tail = {"Tj", "ET", "q", "BI",    "EI",
                                           "Q",  "BT", "(", "after", ")"};
    ASSERT_GE(seen.size(), tail.size());
    EXPECT_TRUE(std::search(seen.begin(), seen.end(), tail.begin(), tail.end()) != seen.end());
    EXPECT_EQ(w.pageInfo.nextContent, 2);
    EXPECT_EQ(d->stackDepth(), 1u);
}

TEST(PdfStrings, ValuesAndConversions)
{
    MemInput lit("(a\\(b\\)\\101) rest");
    char buf[16] = {};
    // The length goes in as the capacity and comes out as the count of bytes stored. 15 leaves the
    // last of the 16 bytes for the terminator.
    int len = 15;
    ASSERT_EQ(GetStrContent(&lit.work, nullptr, buf, len), 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "a(b)A");
    MemInput hex("<48 69>");
    BinaryBuffer out;
    ASSERT_EQ(GetStrContent(&hex.work, nullptr, out), 0);
    EXPECT_EQ(str(out), "Hi");
    MemInput name("/NotAString ");
    len = 15;
    // A value that is not a string is no error: the status is 0 and the length 0, so callers must
    // look at the length.
    EXPECT_EQ(GetStrContent(&name.work, nullptr, buf, len), 0);
    EXPECT_EQ(len, 0);
    // Never beyond the caller's buffer.
    MemInput longer("(" + std::string(100, 'z') + ")");
    char small[8] = {};
    len = 4;
    ASSERT_EQ(GetStrContent(&longer.work, nullptr, small, len), 0);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(small[4], 0);

    WorkInfoTD w;
    std::strcpy(w.textInfo.GroupName, "UTF-8");
    std::strcpy(w.textInfo.DefLangName, "English");
    auto convert = [&](const std::string& in, const char* group) {
        BinaryBuffer b(in.data(), in.size());
        // The count goes in as the input size and must come out as the size of the converted text,
        // which can be longer or shorter.
        int n = static_cast<int>(in.size());
        EXPECT_EQ(ConvertOtherCode(b, &w, n, group), 0);
        EXPECT_EQ(n, static_cast<int>(b.length()));
        return str(b);
    };
    // In PDFDocEncoding 0x8D and 0x8E are the curly double quotes U+201C and U+201D, each three
    // bytes long in UTF-8.
    EXPECT_EQ(convert("plain \x8Dquoted\x8E", ""), "plain \xE2\x80\x9Cquoted\xE2\x80\x9D");
    // The ligatures keep the low half of their two units, as the table gives them.
    EXPECT_EQ(convert("\x93", ""), "i");
    // The time zone is dropped, not applied: the hour stays 03 although the offset is +01'00'.
    EXPECT_EQ(convert("D:20240102030405+01'00'", ""), "2024/01/02 03:04:05");
    EXPECT_EQ(convert("D:2024", ""), "2024/");
    // FE FF marks big-endian UTF-16. The explicit size is needed because the text holds zero
    // bytes; U+00EB becomes C3 AB.
    EXPECT_EQ(convert(std::string("\xFE\xFF\0Z\0o\0\xEB", 8), ""), "Zo\xC3\xAB");
    // A language code between two ESC units is no part of the text: both units and the "ja" go,
    // and only "A" is left.
    EXPECT_EQ(convert(std::string("\xFE\xFF\0\x1B"
                                  "ja\0\x1B\0A",
                                  10),
                      ""),
              "A");
    EXPECT_EQ(convert(std::string("\xFF\xFEZ\0o\0", 6), ""), "Zo");
    EXPECT_EQ(convert("line\nbreak", ""), "line\\nbreak");
    EXPECT_EQ(convert("x", "Shift_JIS"), "x");
}

TEST(PdfStrings, FontLookupByReference)
{
    WorkInfoTD w;
    std::vector<std::unique_ptr<FontTD>> fonts;
    for (int i = 0; i < 3; ++i) {
        fonts.push_back(std::make_unique<FontTD>());
        // The object numbers are 0, 11 and 12, so a search for 12 gives index 2. Index 0 is also
        // the answer when the number or the generation does not match.
        fonts.back()->objNum = i == 0 ? 0 : 10 + i;
        w.fontList.push_back(fonts.back().get());
    }
    EXPECT_EQ(CompareFontName(&w, objrTDEx{12, 0}), 2);
    EXPECT_EQ(CompareFontName(&w, objrTDEx{12, 1}), 0);
    EXPECT_EQ(CompareFontName(&w, objrTDEx{99, 0}), 0);
    // The list holds plain pointers to fonts owned by the vector, which is declared later and so
    // destroyed before w. Clearing it leaves w no dangling pointers.
    w.fontList.clear();
}

// The filter reads the records the engine fills through PdfDocRecords.h: the
// information record filled at open, read back at the pinned byte offsets.
TEST(PdfRecords, InformationFilledByTheEngineReadsBackThroughTheFilterHeader)
{
    auto d = openFixture("ol_info_direct.pdf");
    d->work.textInfo.bBigEndian = 1;
    ASSERT_EQ(d->status(), 0);
    EXPECT_STREQ(d->work.pageInfo.info.version, "1.4");
    // The direct /Info was read at open time with the big-endian flag of the
    // harness (0); read it again with the one the filter would pass.
    d->work.pageInfo.info = InfoDicTD();
    // These two fields are reset along with the record, so the second read starts with nothing
    // noted from the first.
    d->work.lastInfoPos = 0;
    d->work.infoRef = objrTDEx{};
    XrefLoc loc;
    // FindKey searches forward from the current position, so the input must be rewound first. It
    // stops right behind the key, which is the position ReadXref2 is given for the direct
    // dictionary.
    pfseek(d->work.stream, 0, 0);
    ASSERT_EQ(FindKey(d->work.stream, "Info", 0), 0);
    loc.infoPos = static_cast<int32_t>(pftell(d->work.stream));
    ASSERT_EQ(ReadXref2(&d->work, loc), 0);

    ::InfoDicTD copy; // the filter's view
    // The record is taken over as raw bytes, so the checks below depend on its layout alone and
    // fail if a field moves.
    std::memcpy(&copy, &d->work.pageInfo.info, sizeof copy);
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(&copy);
    // Each ASCII character gets a zero byte in front, as big-endian UTF-16 has it: the 12
    // characters of "Direct title" make 24 bytes.
    auto utf16 = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            out += '\0';
            out += c;
        }
        return out;
    };
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 2072), 24), utf16("Direct title"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 16), 6),
              std::string("\0Z\0o\0\xEB", 6));
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 530), "2024/01/02 03:04:05");
    // Two zero bytes end a UTF-16 text, here directly after its 24 bytes. The date at offset 530
    // is a string of single bytes instead.
    EXPECT_EQ(raw[2072 + 24], 0);
    EXPECT_EQ(raw[2072 + 25], 0);

    // A page item: the text part and the annotation part at their offsets.
    ::PageTD item;
    item.kind = PAGEITEM_TEXT;
    // Init has to come before the fields are set, since it gives the content its starting values,
    // among them the matrices checked at the end.
    item.content.Init();
    item.content.text.codeCount = 3;
    item.content.text.prop.fontSize = 12.5f;
    std::strcpy(item.content.text.prop.charsetName, "WinAnsiEncoding");
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&item);
    int32_t kind, count;
    float size;
    std::memcpy(&kind, p, 4);
    // The text part begins at 136 + 144 = 280, which puts the count at 284, the charset name at
    // 296 and the font size at 360.
    std::memcpy(&count, p + 136 + 144 + 4, 4);
    std::memcpy(&size, p + 136 + 144 + 16 + 64, 4);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(size, 12.5f);
    EXPECT_STREQ(reinterpret_cast<const char*>(p + 136 + 144 + 16), "WinAnsiEncoding");
    // Init does not treat all matrices alike: those of the image and of the content start with 1
    // on the diagonal, while the text's starts with 0.
    EXPECT_EQ(item.content.image.matrix.a, 1.0f);
    EXPECT_EQ(item.content.text.prop.matrix.a, 0.0f);
    EXPECT_EQ(item.content.matrix.d, 1.0f);
}

} // namespace
