// The byte source and header check, the engine's memory helpers, the byte
// string, and the records' start states.
#include "pdfobj_test_support.h"

#include <gtest/gtest.h>

using namespace DER_OVOZOZUZU;
using pdftest::MemInput;

namespace {

struct HeaderCase {
    const char* name;
    std::string bytes;
    int status;
    int32_t offset; // -1: not looked at
    const char* version;
};

std::string junk(size_t n)
{
    return std::string(n, 'x');
}

TEST(PdfSource, CheckFileTable)
{
    const HeaderCase cases[] = {
        {"plain header", "%PDF-1.4\n1 0 obj", 0, 0, "1.4"},
        {"500 junk bytes first", junk(500) + "%PDF-1.3\n", 0, 500, "1.3"},
        {"percent at 1024", junk(1024) + "%PDF-1.5\n", 0, 1024, "1.5"},
        {"1025 bytes without percent", junk(1025) + "%PDF-1.5\n", 1000, -1, ""},
        // A 2.0 file is read as a 1.x one, and so is a minor version the
        // engine does not know of either.
        {"version 1.8", "%PDF-1.8\n" + junk(10), 0, 0, "1.8"},
        {"version 2.0", "%PDF-2.0\n" + junk(10), 0, 0, "2.0"},
        {"version 3.0", "%PDF-3.0\n" + junk(10), 1001, 0, ""},
        {"no version", "%PDF-\n" + junk(10), 1001, 0, ""},
        {"nine characters", "%PDF-1.70\n", 0, 0, "1.7"},
        {"empty stream", "", 1002, -1, ""},
        // The header is looked for from the byte after every "%" that does
        // not begin one: a comment line of a lone "%", or "%%", before it.
        {"doubled percent", "%%PDF-1.4\n" + junk(1100), 0, 1, "1.4"},
        {"lone percent line", "%\n%PDF-1.5\n", 0, 2, "1.5"},
        {"comment before the header", "%abcdefg%PDF-1.2\n", 0, 8, "1.2"},
        {"byte-order mark", "\xEF\xBB\xBF\r\n%PDF-1.4\n", 0, 5, "1.4"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemInput in(c.bytes);
        EXPECT_EQ(CheckFile(&in.work, in.s()), c.status);
        if (c.offset >= 0) {
            EXPECT_EQ(in.work.pageInfo.headerOffset, c.offset);
        }
        EXPECT_STREQ(in.work.pageInfo.info.version, c.version);
    }
}

TEST(PdfSource, CheckFileLeavesTheInputAfterTheHeader)
{
    MemInput in("%PDF-1.4\n1 0 obj");
    ASSERT_EQ(CheckFile(&in.work, in.s()), 0);
    EXPECT_EQ(in.pos(), 8);
}

TEST(PdfSource, ByteFunctionsTurnTheStreamStateIntoCodes)
{
    MemInput in("ab");
    char c = 'z';
    EXPECT_EQ(pgetc(in.s(), c), 0);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(ppushc(in.s(), c), 0);
    EXPECT_EQ(pgetc(in.s(), c), 0);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(pgetc(in.s(), c), 0);
    EXPECT_EQ(pgetc(in.s(), c), 1002);
    EXPECT_EQ(c, 0);
    // A failed stream stays failed: no step back, no read.
    EXPECT_EQ(ppushc(in.s(), c), 1002);
    EXPECT_EQ(pgetc(in.s(), c), 1002);
    // Seeking clears the state; an unknown origin moves nothing.
    EXPECT_EQ(pfseek(in.s(), 1, 0), 0);
    EXPECT_EQ(pfseek(in.s(), 5, 3), 0);
    EXPECT_EQ(pftell(in.s()), 1);
    EXPECT_EQ(pgetc(in.s(), c), 0);
    EXPECT_EQ(c, 'b');
    // Seeking past the end is not reported; the read after it fails.
    EXPECT_EQ(pfseek(in.s(), 100, 0), 0);
    EXPECT_EQ(pgetc(in.s(), c), 1002);
    char buf[2];
    EXPECT_EQ(pfseek(in.s(), -2, 2), 0);
    EXPECT_EQ(pfread(buf, 1, 2, in.s()), 0);
    EXPECT_EQ(std::string(buf, 2), "ab");
    EXPECT_EQ(pfread(buf, 1, 1, in.s()), 1002);
    EXPECT_EQ(FileIsMemoryStreamBuf(&in.work), 0);
}

TEST(PdfSource, TheDocumentIsReadOnceFromTheCallersPosition)
{
    WorkInfoTD work;
    std::istringstream caller("skip%PDF-1.4\n");
    caller.seekg(4);
    ASSERT_EQ(pfOpenSource(&work, &caller), 0);
    ASSERT_EQ(work.streamStack.size(), 1u);
    EXPECT_EQ(work.stream, work.streamStack[0].stream);
    EXPECT_EQ(work.streamStack[0].mem, nullptr);
    EXPECT_EQ(CheckFile(&work, work.stream), 0);
    EXPECT_EQ(work.pageInfo.headerOffset, 0);
}

TEST(PdfMemory, BlocksGrowAsTheEngineExpects)
{
    CMemBlockTD b = {0, 0, 0, nullptr};
    ASSERT_EQ(MemInit(&b, 100), 0);
    EXPECT_EQ(b.capacity, 128);
    EXPECT_EQ(b.length, 0);
    MemClear(&b);

    ASSERT_EQ(MemWriteData(&b, "0123456789", 10), 0);
    EXPECT_EQ(b.capacity, 32);
    ASSERT_EQ(MemWriteData(&b, std::string(30, 'a').data(), 30), 0);
    EXPECT_EQ(b.capacity, 1024); // 30 >= 32 - 10
    EXPECT_EQ(b.length, 40);

    // A write in the middle cuts the contents after it.
    MemRewind(&b, 0);
    ASSERT_EQ(MemWriteData(&b, "XY", 2), 0);
    EXPECT_EQ(b.length, 2);
    EXPECT_EQ(b.data[2], '2');
    MemRewind(&b, 1);
    EXPECT_EQ(MemReadChar(&b), -1);
    MemClear(&b);
    EXPECT_EQ(b.data, nullptr);

    // A write of exactly the room left still grows the block.
    ASSERT_EQ(MemWriteData(&b, "ab", 2), 0);
    ASSERT_EQ(b.capacity, 32);
    ASSERT_EQ(MemWriteData(&b, std::string(30, 'c').data(), 30), 0);
    EXPECT_EQ(b.capacity, 1024);
    MemClear(&b);
}

TEST(PdfMemory, ArraysGrowByTheStepOrTheShortfall)
{
    void* a = nullptr;
    int32_t cap = 0;
    ASSERT_EQ(ArrayRealloc(&a, 0, &cap, 4, 10), 0);
    EXPECT_EQ(cap, 10);
    cap = 10;
    ASSERT_EQ(ArrayRealloc(&a, 25, &cap, 4, 4), 0);
    EXPECT_EQ(cap, 25);
    EXPECT_EQ(static_cast<int*>(a)[24], 0);
    EXPECT_EQ(ArrayRealloc(&a, 5, &cap, 4, 4), 0); // room left: nothing changes
    EXPECT_EQ(cap, 25);
    FreeMemory(&a);
    EXPECT_EQ(a, nullptr);
    // A size beyond what an int32 block can hold is refused, not wrapped.
    int32_t big = 0;
    EXPECT_EQ(ArrayRealloc(&a, 0, &big, 1 << 20, 1 << 20), 5000);
    EXPECT_EQ(a, nullptr);
}

TEST(PdfByteString, GrowsEmptiesAndOrders)
{
    BinaryBuffer b;
    EXPECT_EQ(b.length(), 0u);
    EXPECT_STREQ(b.c_str(), "");
    for (int i = 0; i < 11; ++i)
        b += 'a';
    const char* before = b.c_str();
    b += 'b';
    EXPECT_NE(b.c_str(), before); // the 12th byte needs a new allocation
    EXPECT_EQ(b.length(), 12u);

    BinaryBuffer e("0123456789");
    const char* p = e.c_str();
    e.erase(0, 3);
    EXPECT_EQ(e.c_str(), p + 3); // front removal moves nothing
    EXPECT_EQ(pdftest::str(e), "3456789");
    e.erase(4, 100);
    EXPECT_EQ(pdftest::str(e), "3456");
    e.erase(4, 1);
    EXPECT_EQ(pdftest::str(e), "3456");
    e.erase(0, BinaryBuffer::npos);
    EXPECT_EQ(e.length(), 0u);

    BinaryBuffer nul("\0", 1);
    EXPECT_EQ(nul.length(), 1u);
    EXPECT_LT(BinaryBuffer(), nul);
    EXPECT_GT(BinaryBuffer("\x80"), BinaryBuffer("\x7f"));
    EXPECT_LT(BinaryBuffer("ab"), BinaryBuffer("abc"));
    EXPECT_EQ(BinaryBuffer("ab"), BinaryBuffer(std::string("ab").c_str()));
}

TEST(PdfRecords, StartStates)
{
    PaperTD paper;
    EXPECT_EQ(paper.rotation, 0);
    EXPECT_EQ(paper.orientation, 0);
    EXPECT_EQ(paper.MediaBox[2], 0);
    EXPECT_EQ(paper.ArtBox[3], 0);
    InfoDicTD info;
    EXPECT_STREQ(info.version, "");
    CurObjTD cur;
    cur.objNum = 4;
    cur.Init();
    EXPECT_EQ(cur.objNum, 0);
    WorkInfoTD work;
    EXPECT_EQ(work.encrypt.encryptMetadata, 1);
    EXPECT_EQ(work.passWord.encryptState, 0);
    EXPECT_EQ(work.pageInfo.grpStack.pos, 0);
    EXPECT_TRUE(work.pageInfo.grpStack.states.empty());
    FontInfoTD fi;
    EXPECT_EQ(fi.flags, -1);
    EXPECT_EQ(fi.dw2Position, 880);
    EXPECT_EQ(fi.differences[255].code, -1);
    EXPECT_EQ(fi.fontMatrix[3], 1.0f);
}

} // namespace
