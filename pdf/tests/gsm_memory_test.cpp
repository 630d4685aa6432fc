// Memory blocks, the memory-stream function interface and the crossing
// between the engine's and the codec library's blocks.
#include "CMemBlockTD.h"
#include "gsm_internal.h"
#include "pdf_test_support.h"
#include "streamio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

using namespace ZtGraphicService_NS;
using namespace pdftest;

namespace {

// Checks how blocks grow, rewind, swap and fail, how memory streams read, seek and report their
// length, and how a stream or an engine block hands its bytes to a codec block. The tests share no
// state: each builds its own blocks or streams and releases what it took. The expected capacities
// are exact, so a change to a growth rule shows up here even when the contents stay right.
TEST(MemBlock, GrowthSteps)
{
    Block b;
    EXPECT_EQ(MemWriteData(b.get(), "x", 1), 0);
    EXPECT_EQ(b->capacity, 32);
    Block c;
    Bytes v(32, 'a');
    // Capacity stays strictly above the length: 32 bytes do not settle for 32 but take the next
    // step, 64.
    EXPECT_EQ(MemWriteData(c.get(), v.data(), 32), 0);
    EXPECT_EQ(c->capacity, 64);
    EXPECT_EQ(c->length, 32);

    // 20 bytes in 32, 12 more: grown although they would exactly fit.
    Block d;
    EXPECT_EQ(MemWriteData(d.get(), v.data(), 20), 0);
    EXPECT_EQ(d->capacity, 32);
    EXPECT_EQ(MemWriteData(d.get(), v.data(), 12), 0);
    EXPECT_EQ(d->capacity, 5120);
    EXPECT_EQ(d->length, 32);
    EXPECT_LT(d->length, d->capacity);
}

TEST(MemBlock, WritesCutAtThePositionAndRewindFlags)
{
    Block b(bytesOf("abcdef"));
    MemRewind(b.get(), 2); // only 1 empties
    EXPECT_EQ(b->position, 0);
    EXPECT_EQ(b->length, 6);
    // A write at position 0 of a 6 byte block sets the length to 2, so the old "cdef" is dropped
    // and not kept behind "XY".
    EXPECT_EQ(MemWriteData(b.get(), "XY", 2), 0);
    EXPECT_EQ(b.bytes(), bytesOf("XY"));
    MemRewind(b.get(), 1);
    EXPECT_EQ(b->length, 0);
    EXPECT_GT(b->capacity, 0);
}

TEST(MemBlock, ReadDataStopsAtTheLength)
{
    Block b(bytesOf("abcdefgh"));
    b->position = 4;
    char buf[10] = {};
    // Ten bytes are asked for at position 4 of 8, so the 4 that are left are copied and the count
    // says so. At the end a further read returns 0.
    EXPECT_EQ(MemReadData(b.get(), buf, 10), 4);
    EXPECT_EQ(std::string(buf, 4), "efgh");
    EXPECT_EQ(b->position, b->length);
    EXPECT_EQ(MemReadData(b.get(), buf, 10), 0);
}

TEST(MemBlock, InitReallocClearExchange)
{
    FtMemBlockTD a{0, 0, 0, nullptr};
    EXPECT_EQ(MemInit(&a, 100), 0);
    EXPECT_EQ(a.capacity, 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(a.data[i], 0);
    EXPECT_EQ(MemRealloc(&a, 300), 0);
    EXPECT_EQ(a.capacity, 300);
    FtMemBlockTD b{0, 0, 0, nullptr};
    MemWriteData(&b, "xyz", 3);
    // The swap trades whole blocks: a now holds the 3 bytes and b the 300 byte storage, which the
    // resize to 0 below then releases.
    MemExchange(&a, &b);
    EXPECT_EQ(a.length, 3);
    EXPECT_EQ(b.capacity, 300);
    // A resize to nothing releases the storage.
    EXPECT_EQ(MemRealloc(&b, 0), 0);
    EXPECT_EQ(b.data, nullptr);
    MemClear(&a);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.capacity, 0);
    MemClear(&b);
    // Ft_MemInit gives an empty block without storage.
    FtMemBlockTD c{5, 5, 5, nullptr};
    EXPECT_EQ(Ft_MemInit(&c), 0);
    EXPECT_EQ(c.capacity, 0);
    EXPECT_EQ(c.length, 0);
}

TEST(MemBlock, FailedGrowthLeavesTheBlockUsable)
{
    Block b(bytesOf("keep"));
    unsigned char* before = b->data;
    int cap = b->capacity;
    // More than a block can hold: refused before any allocation.
    EXPECT_EQ(MemWriteData(b.get(), "x", int64_t(0x7FFFFFFF)), 2);
    EXPECT_EQ(MemReserve(b.get(), int64_t(1) << 40, 5), 2);
    EXPECT_EQ(b->data, before);
    EXPECT_EQ(b->capacity, cap);
    EXPECT_EQ(b.bytes(), bytesOf("keep"));
    EXPECT_EQ(MemWriteData(b.get(), "!", 1), 0);
    EXPECT_EQ(b.bytes(), bytesOf("keep!"));

    unsigned char* p = nullptr;
    EXPECT_EQ(AllocMem(&p, -1), 2);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(AllocMem(&p, 10), 0);
    EXPECT_EQ(ReallocMem(&p, int64_t(1) << 40), 2);
    EXPECT_NE(p, nullptr); // the old allocation stays
    pfFreeMem(&p);
    EXPECT_EQ(p, nullptr);
    // The first call set the pointer to null, so a second one finds nothing to free.
    pfFreeMem(&p);
}

TEST(MemBlock, LargeBlocksKeepTheirContents)
{
    // Past a few megabytes the storage moves to large-page storage: the
    // bytes written before must come along.
    Block b;
    Bytes chunk(300000);
    for (int round = 0; round < 40; ++round) {
        // The round is part of the pattern, so a chunk that lands in another chunk's place is
        // noticed. In round 1 byte 4999 is 34994 modulo 256, which is 178.
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<unsigned char>(i * 7 + round);
        ASSERT_EQ(MemWriteData(b.get(), chunk.data(), static_cast<int64_t>(chunk.size())), 0);
    }
    ASSERT_EQ(b->length, 40 * 300000);
    EXPECT_GT(b->capacity, b->length);
    for (int round = 0; round < 40; ++round)
        for (size_t i = 0; i < chunk.size(); i += 4999)
            ASSERT_EQ(b->data[round * 300000 + i], static_cast<unsigned char>(i * 7 + round));

    unsigned char* p = nullptr;
    ASSERT_EQ(AllocMem(&p, 100), 0);
    p[99] = 42;
    ASSERT_EQ(ReallocMem(&p, int64_t(6) << 20), 0);
    EXPECT_EQ(p[99], 42);
    ASSERT_EQ(ReallocMem(&p, 50), 0);
    // Byte 49 was never written: its zero comes from the first allocation and has to survive both
    // the growth to 6 MB and the shrink to 50 bytes.
    EXPECT_EQ(p[49], 0);
    pfFreeMem(&p);
}

TEST(MemBlock, ArrayRealloc)
{
    void* arr = nullptr;
    int32_t cap = 0;
    EXPECT_EQ(ArrayRealloc(&arr, 0, &cap, 4, 10), 0);
    EXPECT_EQ(cap, 10);
    EXPECT_EQ(ArrayRealloc(&arr, 5, &cap, 4, 10), 0);
    EXPECT_EQ(cap, 10);
    // A step of 4 from 10 would reach only 14, so the capacity becomes the 25 elements asked for.
    // Elements 10 to 24 are new and must be zero.
    EXPECT_EQ(ArrayRealloc(&arr, 25, &cap, 4, 4), 0);
    EXPECT_EQ(cap, 25);
    for (int i = 10; i < 25; ++i)
        EXPECT_EQ(static_cast<int*>(arr)[i], 0);
    // A count equal to the capacity already asks for growth. One step more would be over a million
    // elements of 1 MB each, which is refused with the capacity left at 25.
    EXPECT_EQ(ArrayRealloc(&arr, 25, &cap, 1 << 20, 1 << 20), 2);
    EXPECT_EQ(cap, 25);
    std::free(arr);
}

TEST(MemBlock, CombData)
{
    Block dst(bytesOf("tail"));
    Block scratch(bytesOf("gone"));
    Block prefix(bytesOf("head-"));
    // The old contents of dst move through scratch, which keeps "tail" afterwards, while prefix is
    // emptied. That empty prefix is what the second call below relies on.
    EXPECT_EQ(MemCombData(dst.get(), scratch.get(), prefix.get()), 0);
    EXPECT_EQ(dst.bytes(), bytesOf("head-tail"));
    EXPECT_EQ(scratch.bytes(), bytesOf("tail"));
    EXPECT_EQ(prefix->length, 0);
    // An empty prefix changes nothing.
    EXPECT_EQ(MemCombData(dst.get(), scratch.get(), prefix.get()), 0);
    EXPECT_EQ(dst.bytes(), bytesOf("head-tail"));
}

TEST(MemStream, ChunkSizes)
{
    // Sizes go to the next multiple of 32 above them: 100 gives 128, and 8192 gives 8224. Larger
    // sizes are split first: half of 10000 is 5000, giving 5024, and a third of 20000 is 6666,
    // giving 6688.
    const unsigned long cases[][2] = {{0, 8192},    {100, 128},    {8160, 8192},
                                      {8192, 8224}, {10000, 5024}, {20000, 6688}};
    for (auto& c : cases)
        EXPECT_EQ(streamchunksize(c[0]), c[1]) << c[0];
    // Rounding up the largest size must not wrap round to a chunk of zero.
    EXPECT_GT(streamchunksize(~0ul), 0ul);
}

TEST(MemStream, ReadWriteSeek)
{
    std::iostream* s = c_streamcreate();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(c_streamwrite("0123456789", 1, 10, s), 10ul);
    EXPECT_EQ(c_streamseek(s, 0, 0), 0);
    char buf[4096];
    EXPECT_EQ(c_streamread(buf, 1, 10, s), 10ul);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    // 7 is no valid origin: the call returns 1, and the stream is left without an error, with its
    // length unchanged.
    EXPECT_EQ(c_streamseek(s, 0, 7), 1);
    EXPECT_EQ(c_streamtellp(s), 10);
    EXPECT_EQ(c_streamlengthp(s), 10);
    EXPECT_EQ(c_streamerror(s), 0);
    EXPECT_EQ(c_streamflush(s), 0);
    EXPECT_EQ(c_streamdestroy(s), 0);
    EXPECT_EQ(c_streamdestroy(nullptr), 0);
}

TEST(MemStream, EndOfDataStaysSet)
{
    std::iostream* s = streamcreate(0);
    Bytes hundred(100, 'x');
    streamwrite(hundred.data(), 1, 100, s);
    streamseek(s, 0, 0);
    char buf[4096];
    // Asking for more than the 100 bytes there are returns them but leaves the stream in its
    // end-of-data state. The seek does not clear that state, so the next read gets nothing
    // although data lies at position 0.
    EXPECT_EQ(streamread(buf, 1, 4096, s), 100ul);
    streamseek(s, 0, 0);
    EXPECT_EQ(streamread(buf, 1, 10, s), 0ul);
    streamdestroy(s);
}

TEST(MemStream, LengthKeepsThePosition)
{
    // The 100 given at creation does not limit the stream, which takes 300 bytes.
    std::iostream* s = streamcreate(100);
    Bytes data(300, 'y');
    streamwrite(data.data(), 1, 300, s);
    streamseek(s, 120, 0);
    EXPECT_EQ(streamlength(s), 300);
    EXPECT_EQ(streamtell(s), 120);
    streamdestroy(s);
}

TEST(MemStream, WriteStreamIntoBlock)
{
    std::iostream* empty = c_streamcreate();
    Block b;
    EXPECT_EQ(MemWriteStream(b.get(), empty), 0);
    EXPECT_EQ(b->capacity, 32);
    EXPECT_EQ(b->length, 0);
    c_streamdestroy(empty);

    std::iostream* s = c_streamcreate();
    Bytes data(3000, 'z');
    c_streamwrite(data.data(), 1, 3000, s);
    c_streamseek(s, 0, 0);
    Block c(bytesOf("ab"));
    // The stream's bytes go behind the "ab" already in the block, hence 3002.
    EXPECT_EQ(MemWriteStream(c.get(), s), 0);
    EXPECT_EQ(c->length, 3002);
    EXPECT_EQ(c->capacity, 3072); // ((2 + 3000) / 1024 + 1) x 1024
    c_streamdestroy(s);
}

TEST(MemBlock, CrossingBetweenEngineAndCodecBlocks)
{
    CMemBlockTD engine{0, 0, 0, nullptr};
    // The codec block is a separate header, so storage allocated through it is unknown to the
    // engine block until TakeFtBlock copies the fields back.
    FtMemBlockTD f = FtBlockOf(engine);
    ASSERT_EQ(MemWriteData(&f, "abc", 3), 0);
    TakeFtBlock(engine, f);
    EXPECT_EQ(engine.length, 3);
    EXPECT_EQ(engine.position, 3);
    EXPECT_EQ(engine.capacity, 32);

    // A failing stage: only the output's storage comes back.
    CMemBlockTD in{5, 32, 0, nullptr};
    Bytes garbage = bytesOf("xxxxx");
    FtMemBlockTD fin = FtBlockOf(in);
    // The input borrows the vector's storage, so it must not be passed to Ft_MemClear.
    fin.data = garbage.data();
    fin.capacity = fin.length = 5;
    FtMemBlockTD fout = FtBlockOf(engine);
    FilterPropTD stage = stageOf(FILTER_FLATE);
    EXPECT_EQ(Ft_InflateStream(&fin, &fout, &stage), 8);
    // The output started on the engine block's storage, which the stage may have replaced even
    // though it failed. Without taking the pointer back, the engine block could keep one that is
    // no longer valid.
    TakeFtDataAfterFailure(engine, fout);
    EXPECT_EQ(engine.data, fout.data);
    FtMemBlockTD release = FtBlockOf(engine);
    Ft_MemClear(&release);
}

} // namespace
