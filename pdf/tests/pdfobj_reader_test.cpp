// The object readers the engine's page, font and annotation code call: the
// three forms of GetObj, font resources of a page, dictionary skipping, an
// attachment's file name, content streams, and the input-source stack.
#include "pdfobj_harness.h"
#include "pdfobj_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace DER_OVOZOZUZU;
using pdftest::MemInput;
using pdftest::openFixture;
using pdftest::str;

namespace {

// Callback for GetObjWithPara: reads one token at the input's position as an integer. A token that
// is no number gives 0, and a failed read leaves *out untouched.
int readCount(WorkInfoTD* w, int* out)
{
    BinaryBuffer t;
    if (int rc = GetKey(w->stream, t))
        return rc;
    *out = std::atoi(t.c_str());
    return 0;
}

// Callback for GetObjWithFilter: fills the caller's chain from the filter value at the input's
// position.
int readFilter(WorkInfoTD* w, CFilterListTD* list)
{
    return pfReadFilter(w, list);
}

// Covers what each form leaves behind after following a reference: the answer, the current object,
// the input position and the depth of the stack.
TEST(PdfReaders, GetObjFormsOnReferencesThatCannotBeFollowed)
{
    auto d = openFixture("ol_classic.pdf");
    ASSERT_EQ(d->status(), 0);
    WorkInfoTD& w = d->work;
    // Object 21 holds 2: GetObjWithPara follows and comes back behind the
    // reference with the current object restored.
    const std::string values = "21 0 R 999 0 R /End";
    // Read the values from a memory input on top of the document's.
    auto* mem = new PfMemStream(values.data(), values.size());
    auto* in = new std::istream(mem->rdbuf());
    // Level 1 lies above the document's own input at level 0. w.stream has to be set along with
    // it, because the readers take their bytes from w.stream. The test deletes neither pointer;
    // the entry goes with the RestoreFileStatus below.
    w.streamStack[1] = IStreamBuf{1, in, mem};
    w.stream = in;
    // A recognizable current object, so that the check below can tell restored from left at 21.
    w.pageInfo.curObj = CurObjTD{4, 0, 0};
    int value = 0;
    EXPECT_EQ(GetObjWithPara(&w, &value, readCount), 0);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(w.pageInfo.curObj.objNum, 4);
    // "21 0 R" and the blank after it are 7 bytes, so the input stands at the 9 of "999".
    EXPECT_EQ(pftell(in), 7);
    EXPECT_EQ(w.stream, in);
    // A dangling reference: GetObj answers 0, GetObjWithPara the move's
    // error; the input goes back behind the reference, nothing is pushed.
    const auto at = pftell(in);
    EXPECT_EQ(GetObj(&w, ProcLength), 0);
    // "999 0 R" and its blank are 8 bytes, which puts the input at "/End".
    EXPECT_EQ(pftell(in), at + 8);
    // Back to the dangling reference, so that the second form meets the same bytes.
    pfseek(in, at, 0);
    EXPECT_EQ(GetObjWithPara(&w, &value, readCount), 1002);
    EXPECT_EQ(w.streamStack.size(), 2u);
    RestoreFileStatus(&w, std::streampos(0));
    EXPECT_EQ(w.streamStack.size(), 1u);
    EXPECT_EQ(w.stream, w.streamStack[0].stream);

    // GetObjWithFilter leaves the current object at the referenced one.
    ASSERT_EQ(MovetoObj(&w, objrTDEx{14, 0}), 0);
    // Leaves the input at the value of object 14's filter key, which is a reference to object 15.
    ASSERT_EQ(FindKey(w.stream, "Filter", 1), 0);
    CFilterListTD chain;
    EXPECT_EQ(GetObjWithFilter(&w, &chain, readFilter), 0);
    EXPECT_EQ(w.pageInfo.curObj.objNum, 15);
    ASSERT_EQ(chain.stages.size(), 1u);
    EXPECT_EQ(chain.stages[0].type, ZtGraphicService_NS::FILTER_ASCIIHEX);
    RestoreFileStatus(&w, std::streampos(0));
    EXPECT_EQ(w.streamStack.size(), 1u);
}

TEST(PdfReaders, FontResourcesOfAPage)
{
    auto d = openFixture("ol_classic.pdf");
    ASSERT_EQ(d->status(), 0);
    WorkInfoTD& w = d->work;
    std::vector<std::unique_ptr<FontTD>> fonts;
    // The position in this list is what the name map stores: object 27 is at index 1 and object 28
    // at index 2.
    for (int num : {0, 27, 28}) {
        fonts.push_back(std::make_unique<FontTD>());
        fonts.back()->objNum = num;
        w.fontList.push_back(fonts.back().get());
    }
    // The page number is half of the map's key, next to the resource name, and is also recorded in
    // the font.
    w.curPageNo = 3;
    EXPECT_EQ(GetObjAryByKeyInSpecifyObj(&w, "/Font", objrTDEx{26, 0}), 0);
    EXPECT_EQ(GetObjAryByKeyInSpecifyObj(&w, "/Font", objrTDEx{29, 0}), 0);
    IdxName f1{BinaryBuffer("F1"), 3}, f2{BinaryBuffer("F2"), 3}, f3{BinaryBuffer("F3"), 3};
    EXPECT_EQ(w.fontNameMap.at(f1), 1);
    // F2 and F3 both lead to index 2: two names may share one font record.
    EXPECT_EQ(w.fontNameMap.at(f2), 2);
    EXPECT_EQ(w.fontNameMap.at(f3), 2);
    EXPECT_EQ(fonts[1]->page, 3);
    // An object without the key: the finder's answer, input back.
    EXPECT_EQ(GetObjAryByKeyInSpecifyObj(&w, "/Font", objrTDEx{33, 0}), 1);
    EXPECT_EQ(d->stackDepth(), 1u);
    // The list holds plain pointers, and fonts is destroyed before d, so they are dropped while
    // the records still exist.
    w.fontList.clear();
}

TEST(PdfReaders, SkippingValuesAndReadingAnAttachmentName)
{
    // The ">>" inside the literal string must not close the dictionary, and neither must the hex
    // string 3E3E, which spells the same two characters. Only the last ">>" ends the skip.
    MemInput in("<< /A (x >> y) /B << /C <3E3E> >> >> /Next 1 ");
    BinaryBuffer t;
    ASSERT_EQ(SkipUnknownEntry(&in.work), 0);
    GetKey(in.s(), t);
    EXPECT_EQ(str(t), "Next");
    MemInput arr("[1 [2] 3] /After ");
    ASSERT_EQ(SkipUnknownEntry(&arr.work), 0);
    GetKey(arr.s(), t);
    EXPECT_EQ(str(t), "3"); // nested arrays end at their first inner "]"
    // All three tokens of a reference are one value; skipping just the 5 would leave "0" as the
    // next token.
    MemInput ref("5 0 R /After ");
    ASSERT_EQ(SkipUnknownEntry(&ref.work), 0);
    GetKey(ref.s(), t);
    EXPECT_EQ(str(t), "After");

    auto d = openFixture("ol_classic.pdf");
    ASSERT_EQ(d->status(), 0);
    WorkInfoTD& w = d->work;
    FileAttachAnnotTD record;
    AnnotsTD annot;
    annot.subtype = ANNOT_FILEATTACHMENT;
    // The annotation is copied into the list, but the copy points at the same record, so the name
    // can be read from record afterwards.
    annot.fileAttach = &record;
    w.pageInfo.annots.push_back(annot);
    const std::string value = "33 0 R ";
    auto* mem = new PfMemStream(value.data(), value.size());
    auto* input = new std::istream(mem->rdbuf());
    w.streamStack[1] = IStreamBuf{1, input, mem};
    w.stream = input;
    EXPECT_EQ(GetObj(&w, GetAttachmentFileName), 0);
    // Asserted, not just expected, because the next line reads exactly ten bytes.
    ASSERT_EQ(record.fileName.length, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record.fileName.data), 10), "report.txt");
    // A second attachment dictionary adds nothing once the name is there.
    pfseek(input, 0, 0);
    EXPECT_EQ(GetObj(&w, GetAttachmentFileName), 0);
    EXPECT_EQ(record.fileName.length, 10);
    MemClear(&record.fileName);
    RestoreFileStatus(&w, std::streampos(0));
    // Drops the pointer to record, which goes out of scope before d does.
    w.pageInfo.annots.clear();
}

TEST(PdfReaders, ContentStreamByReference)
{
    auto d = openFixture("ol_classic.pdf");
    ASSERT_EQ(d->status(), 0);
    WorkInfoTD& w = d->work;
    const std::string value = "7 0 R ";
    auto* mem = new PfMemStream(value.data(), value.size());
    auto* input = new std::istream(mem->rdbuf());
    w.streamStack[1] = IStreamBuf{1, input, mem};
    w.stream = input;
    CMemBlockTD block = {0, 0, 0, nullptr};
    ASSERT_EQ(ProcUncompressCont(&w, &block), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data), static_cast<size_t>(block.length)),
              "BT /F1 12 Tf 72 712 Td (Second page) Tj ET");
    // Writes go in at position, so with position at the end a further write appends; one further
    // back would cut the contents.
    EXPECT_EQ(block.position, block.length);
    EXPECT_EQ(w.stream, input);
    // The level opened for object 7 is gone again, while the test's own input stays on top.
    EXPECT_EQ(w.streamStack.size(), 2u);
    MemClear(&block);
    // Not a reference nor a dictionary.
    pfseek(input, 0, 0);
    const std::string bad = "/Name ";
    auto* mem2 = new PfMemStream(bad.data(), bad.size());
    auto* input2 = new std::istream(mem2->rdbuf());
    w.streamStack[2] = IStreamBuf{2, input2, mem2};
    w.stream = input2;
    EXPECT_EQ(ProcUncompressCont(&w, &block), 7000);
    // One call for each memory input: level 2 goes first, then level 1.
    RestoreFileStatus(&w, std::streampos(0));
    RestoreFileStatus(&w, std::streampos(0));
    EXPECT_EQ(w.streamStack.size(), 1u);
}

TEST(PdfReaders, TheStackKeepsAnInputThePageWalkHolds)
{
    auto d = openFixture("ol_objstm.pdf");
    // Checks xrefStatus and not status(), so a document that opens only through the repair does
    // not pass.
    ASSERT_EQ(d->xrefStatus, 0);
    WorkInfoTD& w = d->work;
    ASSERT_EQ(MovetoObj(&w, objrTDEx{11, 0}), 0);
    ASSERT_EQ(w.streamStack.size(), 2u);
    std::istream* held = w.stream;
    // A pending walk entry that names an input keeps RestoreFileStatus from taking it off the
    // stack. Once the list is cleared, the same call removes it.
    NextStatusOfAddPageObjToMap pending;
    pending.stream = held;
    w.pageWalk.push_back(pending);
    RestoreFileStatus(&w, std::streampos(0));
    EXPECT_EQ(w.streamStack.size(), 2u);
    EXPECT_EQ(w.stream, held);
    w.pageWalk.clear();
    RestoreFileStatus(&w, std::streampos(0));
    EXPECT_EQ(w.streamStack.size(), 1u);
    // Inside an object-stream member the layer knows its input is memory.
    ASSERT_EQ(MovetoObj(&w, objrTDEx{12, 0}), 0);
    EXPECT_EQ(FileIsMemoryStreamBuf(&w), 1);
    RestoreFileStatus(&w, std::streampos(0));
    EXPECT_EQ(FileIsMemoryStreamBuf(&w), 0);
}

TEST(PdfReaders, WalkLimitCountsSteps)
{
    MemInput in("[1 2 3] ", 0x20000);
    in.work.stepCount = 12345;
    float v[8];
    ReadArray(&in.work, v, 8);
    // The five tokens are "[", 1, 2, 3 and "]". Without the second constructor argument, as below,
    // the count stays at its old 7.
    EXPECT_EQ(in.work.stepCount, 5); // reset, then one step per token read
    MemInput off("[1 2 3] ");
    off.work.stepCount = 7;
    ReadArray(&off.work, v, 8);
    EXPECT_EQ(off.work.stepCount, 7);
}

TEST(PdfReaders, SmallHelpers)
{
    // The backslashes are characters of the string. Octal 101 becomes "A" and \n a line feed,
    // while the expected text keeps the backslash in front of the tab and leaves \q as it is.
    BinaryBuffer s("a\\101\\nb\\t\\q");
    int len = static_cast<int>(s.length());
    ProcString(s, len);
    EXPECT_EQ(str(s), "aA\nb\\\t\\q");

    std::vector<int> v = {5, 3, 9, 1, 7};
    // The second argument is the last index, not a count: with 4 as a count the 7 at index 4 would
    // stay behind the 9.
    StackOrder(v, 4);
    EXPECT_EQ(v, (std::vector<int>{1, 3, 5, 7, 9}));

    WorkInfoTD w;
    EXPECT_EQ(GetMaxObjNumber(&w), -1);
    // One table for each generation; the maximum is taken across both, so 9 from the second wins
    // over 4.
    w.xrefTables.resize(2);
    w.xrefTables[0].entries[4].objNumber = 4;
    w.xrefTables[1].entries[9].objNumber = 9;
    EXPECT_EQ(GetMaxObjNumber(&w), 9);

    w.pageInfo.grpStack.states.resize(2);
    w.pageInfo.grpStack.pos = 1;
    w.pageInfo.grpStack.states[0].clipObjects = {3, 4};
    w.pageInfo.grpStack.states[1].clipObjects = {4, 5};
    int* list = nullptr;
    int count = 1;
    ASSERT_EQ(getObjectClippingPath(&w, &list, &count), 0);
    // The object numbers start at index 1. The two states hold 3, 4 and 4, 5; the shared 4 is
    // listed once, so three numbers and the slot at index 0 make 4.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(list[1], 3);
    EXPECT_EQ(list[3], 5);
    // FreeMemory takes the address of a void pointer, so the block is released through a copy and
    // list must not be used afterwards.
    void* p = list;
    FreeMemory(&p);

    BinaryBuffer key("Pages");
    EXPECT_EQ(getObjectInCatalog(&w, key), nullptr);
    w.catalogMap[key] = objrTDEx{2, 0};
    ASSERT_NE(getObjectInCatalog(&w, key), nullptr);
    EXPECT_EQ(getObjectInCatalog(&w, key)->objNum, 2);

    BinaryBuffer path;
    // Despite its name, the call leaves a file at path, which the test has to remove itself.
    ASSERT_EQ(stGetTempDirectory(path), 0);
    EXPECT_EQ(access(path.c_str(), F_OK), 0); // made exclusively, empty
    EXPECT_EQ(unlink(path.c_str()), 0);

    EXPECT_EQ(IsStrokeColorKey(BinaryBuffer("SCN")), 1);
    EXPECT_EQ(IsFillColorKey(BinaryBuffer("SCN")), 0);
    EXPECT_EQ(IsFillColorKey(BinaryBuffer("sh")), 1);
    // Both the short filter names and the full ones are recognized.
    EXPECT_EQ(GetFilterType("RL"), ZtGraphicService_NS::FILTER_RUNLENGTH);
    EXPECT_EQ(GetFilterType("JBIG2Decode"), ZtGraphicService_NS::FILTER_JBIG2);
    EXPECT_EQ(IsNeedCompType(10), 0);
}

} // namespace
