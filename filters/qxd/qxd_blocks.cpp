// The block file: 256-byte blocks linked into chains (a normal block ends
// in a 4-byte link; a negative link starts a run of consecutive blocks),
// the document chain from block 2, the entry list of little-endian
// documents, and the search of every other block for text-block headers.
#include "qxd_internal.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace vyrqxd {

// Finds the text blocks of a document and hands each to BusyBull. GetOutLine needs the byte order
// set by DetectLayout, counts the blocks, marks the document chain and lets XmasPig try the blocks
// still free. For each of them CheckBData tests the header cheaply, ReadBData follows its run
// table through ChainReader, and BusyBull reads and writes the text. The shared state is aBlk, one
// type per block: a block once typed as chain, header or text is not tried as a header again.
// Links, headers and tables are read with wordAt and dwordAt.
uint16_t wordAt(const QXDINFO* c, const uint8_t* p)
{
    return c->bDataBig ? static_cast<uint16_t>((p[0] << 8) | p[1])
                       : static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t dwordAt(const QXDINFO* c, const uint8_t* p)
{
    // The casts come before the shifts: a byte promotes to int, and shifting it by 24 could run
    // into the sign bit. Bytes 00 00 01 02 give 258 here and 0x02010000 below.
    if (c->bDataBig)
        return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
               (static_cast<uint32_t>(p[2]) << 8) | p[3];
    return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void logf(const QXDINFO* c, const char* format, ...)
{
    if (!c->hLog || !(c->option() & QF_OPT_LOG))
        return;
    // Longer lines are cut to 255 characters. The finished line is passed on as an argument of
    // "%s", so a percent sign in it is not read as a format again.
    char line[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    vyr_logfprintf(c->option(), c->hLog, "%s", line);
}

// Needs BlkCnt, so every read fails before GetBlkCnt has run. dst must hold 256 bytes and may be
// partly overwritten when the read comes up short.
bool ReadBlock(QXDINFO* c, int64_t n, uint8_t* dst)
{
    if (n < 0 || n >= c->BlkCnt)
        return false;
    return VYR_FileSeek(c->hIn, n * kBlock, 0) == 0 &&
           VYR_FileRead(dst, 1, kBlock, c->hIn) == kBlock;
}

// Runs before BlkCnt is known and therefore reads the file directly, not through ReadBlock. A file
// too short for ten bytes counts as little-endian.
void DetectLayout(QXDINFO* c)
{
    uint8_t head[10] = {};
    VYR_FileSeek(c->hIn, 0, 0);
    const bool got = VYR_FileRead(head, 1, sizeof head, c->hIn) == sizeof head;
    // The byte-order mark stands in bytes 0-1 ("MM" before "XPR", as the
    // detector reads it); bytes 2-3 are also taken, as older writers did.
    const bool mm =
        got && ((head[0] == 'M' && head[1] == 'M') || (head[2] == 'M' && head[3] == 'M'));
    c->bDataBig = mm ? 1 : 0;
    // Read high byte first without wordAt, as this matters only for big-endian files: 0x003F is
    // the Mac layout, 0x0040 is not.
    c->bMac = mm && ((head[8] << 8) | head[9]) < 64 ? 1 : 0;
}

namespace {

// Payload bytes of a chain, from a block and an offset in it, following the
// links; every block entered once at most, so a chain that loops ends.
class ChainReader
{
public:
    // With mark -1 the blocks are only read; any other mark is written to aBlk for each block
    // entered.
    ChainReader(QXDINFO* c, int64_t block, int32_t offset, int mark)
        : c_(c), mark_(mark), seen_(static_cast<size_t>(c->BlkCnt), false)
    {
        // enter() resets pos_ to the start of the payload, so the offset can be set only after it.
        // The start block is taken as a normal one.
        ok_ = enter(block, Kind::Normal) && offset <= end_;
        pos_ = offset;
        first_ = block;
    }

    // Appends n bytes; false when the chain ended first.
    bool read(size_t n, std::vector<uint8_t>& out)
    {
        // Bytes appended before the chain ended stay in out, so a caller must not use out after
        // false.
        while (n > 0) {
            if (!ok_)
                return false;
            if (pos_ >= end_) {
                if (!advance())
                    return false;
                continue;
            }
            const size_t take = std::min<size_t>(n, static_cast<size_t>(end_ - pos_));
            out.insert(out.end(), buf_ + pos_, buf_ + pos_ + take);
            pos_ += static_cast<int32_t>(take);
            n -= take;
        }
        return true;
    }

    // Everything up to the end of the chain, at most limit bytes.
    void readAll(size_t limit, std::vector<uint8_t>& out)
    {
        while (ok_ && out.size() < limit) {
            if (pos_ < end_) {
                const size_t take =
                    std::min<size_t>(limit - out.size(), static_cast<size_t>(end_ - pos_));
                out.insert(out.end(), buf_ + pos_, buf_ + pos_ + take);
                pos_ += static_cast<int32_t>(take);
            } else if (!advance()) {
                break;
            }
        }
    }

    // cur_ moves only when more bytes are asked for than the block holds. With 8-byte entries from
    // offset 8, 30 entries end at byte 248 and this stays false; a 31st makes it true.
    bool leftFirstBlock() const { return cur_ != first_; }

private:
    // The place of a block in its run fixes its payload. Head has a 2-byte count and 254 bytes,
    // Middle 256 bytes, and Last 252 bytes and a link, so a run of three carries 762 bytes.
    enum class Kind { Normal, Head, Middle, Last };

    bool enter(int64_t block, Kind kind)
    {
        // The range tests must stand before seen_ is indexed. A failure clears ok_, which ends all
        // further reading.
        if (block < 0 || block >= c_->BlkCnt || seen_[static_cast<size_t>(block)] ||
            !ReadBlock(c_, block, buf_))
            return ok_ = false;
        seen_[static_cast<size_t>(block)] = true;
        if (mark_ >= 0)
            c_->aBlk[static_cast<size_t>(block)] = static_cast<uint8_t>(mark_);
        cur_ = block;
        kind_ = kind;
        pos_ = kind == Kind::Head ? 2 : 0;
        end_ = kind == Kind::Head || kind == Kind::Middle ? kBlock : kPayload;
        return ok_ = true;
    }

    bool advance()
    {
        // Inside a run the next block is simply the following one; a link is read again only after
        // the last.
        if (kind_ == Kind::Head || kind_ == Kind::Middle)
            return enter(cur_ + 1, cur_ + 1 == runLast_ ? Kind::Last : Kind::Middle);
        // Links count blocks from 1, so 5 leads to block 4 and 0 ends the chain.
        const int32_t link = static_cast<int32_t>(dwordAt(c_, buf_ + kPayload));
        if (link == 0)
            return ok_ = false;
        if (link > 0)
            return enter(static_cast<int64_t>(link) - 1, Kind::Normal);
        // Widened before the sign is turned, since the smallest 32-bit value has no positive
        // counterpart. Link -5 is a run that starts at block 4.
        const int64_t head = -static_cast<int64_t>(link) - 1;
        uint8_t h[kBlock];
        if (!ReadBlock(c_, head, h))
            return ok_ = false;
        const int64_t n = wordAt(c_, h);
        // The whole run must lie in the file: head 4 with count 3 ends at block 6 and needs at
        // least 7 blocks.
        if (n == 0 || n > c_->BlkCnt || head + n - 1 >= c_->BlkCnt)
            return ok_ = false;
        if (n == 1) {
            // a run of one block: its count, then payload up to the link
            if (!enter(head, Kind::Last))
                return false;
            // enter() starts a Last block at 0, so the count is skipped here.
            pos_ = 2;
            return true;
        }
        runLast_ = head + n - 1;
        return enter(head, Kind::Head);
    }

    QXDINFO* c_;
    int mark_;
    std::vector<bool> seen_;
    uint8_t buf_[kBlock] = {};
    int64_t cur_ = -1, first_ = -1, runLast_ = -1;
    Kind kind_ = Kind::Normal;
    int32_t pos_ = 0, end_ = 0;
    bool ok_ = false;
};

// Only whole blocks count: 1300 bytes are 5 blocks with 20 bytes left over. The minimum of 5 also
// lets later code index blocks 0 to 2 without a test.
int GetBlkCnt(QXDINFO* c)
{
    VYR_FileSeek(c->hIn, 0, 2);
    const int64_t size = VYR_FileTell(c->hIn);
    const int64_t blocks = size > 0 ? size / kBlock : 0;
    if (blocks < 5)
        return QF_ERR_FORMAT;
    c->BlkCnt = static_cast<int32_t>(std::min<int64_t>(blocks, INT32_MAX));
    return QF_OK;
}

// The entry list in the document chain's payload (little-endian Windows
// layout): every offset is checked against the payload gathered.
void GetBuf(QXDINFO* c)
{
    // Gathered with mark -1, so aBlk is left alone. A list that cannot be followed leaves
    // pEntryIds empty or short and is no error.
    std::vector<uint8_t> data;
    ChainReader(c, 2, 0, -1).readAll(static_cast<size_t>(c->BlkCnt) * kBlock, data);
    const uint64_t size = data.size();
    auto u32 = [&](uint64_t at, uint64_t& v) {
        if (at + 4 > size)
            return false;
        v = dwordAt(c, data.data() + at);
        return true;
    };
    uint64_t a, b, cc, l;
    // Each length gives the place of the next. With a = 10, b = 20 and cc = 30, b is read at 14,
    // cc at 38, and p becomes 80. The sums are 64-bit, so three large lengths cannot wrap past the
    // size test.
    if (!u32(0, a) || !u32(a + 4, b) || !u32(a + b + 8, cc))
        return;
    const uint64_t p = a + b + cc + 20;
    if (!u32(p, l) || p + 10 > size)
        return;
    const uint16_t count = wordAt(c, data.data() + p + 4);
    if (count == 0)
        return;
    c->pEntryIds.push_back(static_cast<int32_t>(dwordAt(c, data.data() + p + 6)));
    // Keeps the unsigned l - 7 below from wrapping.
    if (l < 7)
        return;
    const uint64_t end = std::min<uint64_t>(size, p + 10 + (l - 7));
    int zeros = 0;
    for (uint64_t i = p + 10; i < end && c->pEntryIds.size() < count; ++i) {
        if (data[i] != 0)
            continue;
        // After the first, an id follows every second zero byte, and the two need not be adjacent.
        // With the second zero at 100 the id is read from 101 to 104 and the scan goes on at 105,
        // so zeros within an id are not counted.
        if (++zeros % 2 == 0 && i + 5 <= size) {
            c->pEntryIds.push_back(static_cast<int32_t>(dwordAt(c, data.data() + i + 1)));
            i += 4;
            zeros = 0;
        }
    }
}

void SetTrashBlock(QXDINFO* c)
{
    // The chain starts at block 2, so the two blocks before it are marked by hand.
    c->aBlk[0] = c->aBlk[1] = kChain;
    // Only blocks not typed yet are followed; the reader stops at a loop.
    std::vector<uint8_t> sink;
    // Read only for the marks it leaves in aBlk; the bytes are dropped.
    ChainReader chain(c, 2, 0, kChain);
    chain.readAll(static_cast<size_t>(c->BlkCnt) * kBlock, sink);
}

// Takes the highest block outside the document chain, so SetTrashBlock must have run. With 10
// blocks of which 0 to 3 and 9 are chain, EntryPos is 8. Finding none leaves 0, which is refused
// too.
int GetEntryPos(QXDINFO* c)
{
    c->EntryPos = 0;
    for (int32_t n = c->BlkCnt - 1; n >= 2; --n)
        if (c->aBlk[static_cast<size_t>(n)] != kChain) {
            c->EntryPos = n;
            break;
        }
    return c->EntryPos < 3 ? QF_ERR_FORMAT : QF_OK;
}

// The first bytes of the first run's block must not hold two zero bytes in
// a row: real text has none.
bool plausibleText(QXDINFO* c, int64_t block, int64_t length)
{
    uint8_t b[kBlock];
    if (!ReadBlock(c, block, b))
        return false;
    // Looks at this one block only. A length of 1 has no pair to test and passes.
    for (int64_t i = 0; i + 1 < length && i + 1 < kBlock; ++i)
        if (b[i] == 0 && b[i + 1] == 0)
            return false;
    return true;
}

// Header layout: total text length, table size in bytes, then 6-byte entries of a block number
// counted from 1 and a 2-byte length.
bool CheckBDataMac(QXDINFO* c, int64_t a)
{
    uint8_t h[kBlock];
    if (a <= 3 || !ReadBlock(c, a, h))
        return false;
    const uint64_t t = dwordAt(c, h), s = dwordAt(c, h + 4);
    if (s % 6 != 0)
        return false;
    const uint64_t e = s / 6;
    // A run is taken to hold 256 bytes at most, so 3 entries can carry a total of 700 but not 800.
    // An empty table with total 0 gets past this and fails below, where len must be at least 1 and
    // at most t.
    if (256 * e < t || e > static_cast<uint64_t>(c->BlkCnt))
        return false;
    const uint64_t f = dwordAt(c, h + 8);
    const uint64_t len = wordAt(c, h + 12);
    if (f < 11 || f > static_cast<uint64_t>(c->BlkCnt) || len < 1 || len > 256 || len > t)
        return false;
    return plausibleText(c, static_cast<int64_t>(f) - 1, static_cast<int64_t>(len));
}

// As the Mac test, but with 8-byte entries whose length has 4 bytes, and the blocks named must
// still be free. This relies on the marks made so far, so the answer for a block can change during
// the search.
bool CheckBDataWin(QXDINFO* c, int64_t a)
{
    uint8_t h[kBlock];
    if (a <= 3 || !ReadBlock(c, a, h))
        return false;
    const uint64_t t = dwordAt(c, h), s = dwordAt(c, h + 4);
    if (s % 8 != 0 || s < 8)
        return false;
    const uint64_t e = s / 8;
    if (256 * e < t || e > static_cast<uint64_t>(c->BlkCnt))
        return false;
    const uint64_t f = dwordAt(c, h + 8);
    // The range of f is tested first because f - 1 then indexes aBlk.
    if (f < 21 || f > static_cast<uint64_t>(c->BlkCnt) || c->aBlk[f - 1] != kFree)
        return false;
    const uint64_t len = dwordAt(c, h + 12);
    if (len < 1 || len > 256 || len > t)
        return false;
    // At most 30 entries are tested, the first included. The last begins at 8 + 8 * 29 = 240, so
    // all lie in the header's own payload and no link has to be followed.
    const uint64_t more = std::min<uint64_t>(e, 30);
    for (uint64_t i = 1; i < more; ++i) {
        const size_t at = 8 + 8 * i;
        if (at + 4 > kPayload)
            break;
        const uint64_t fi = dwordAt(c, h + at);
        if (fi < 1 || fi > static_cast<uint64_t>(c->BlkCnt) || c->aBlk[fi - 1] != kFree)
            return false;
    }
    return plausibleText(c, static_cast<int64_t>(f) - 1, static_cast<int64_t>(len));
}

// Chosen by bMac, not by byte order: a big-endian document that is not Mac gets the Windows test.
bool CheckBData(QXDINFO* c, int64_t a)
{
    return c->bMac ? CheckBDataMac(c, a) : CheckBDataWin(c, a);
}

// Reads the run table (and for the Windows layout the second table) of an
// accepted header: 0, or non-zero when the candidate is dropped.
int ReadBData(QXDINFO* c, BDATA& bd)
{
    uint8_t h[kBlock];
    if (!ReadBlock(c, bd.nHead, h))
        return QF_ERR_FORMAT;
    bd.nTotal = dwordAt(c, h);
    const uint64_t s = dwordAt(c, h + 4);
    const size_t entry = c->bMac ? 6 : 8;
    if (c->bMac && s > static_cast<uint64_t>(c->BlkCnt) * kBlock)
        return QF_OK; // no runs, no text
    // Bounds the table by the file size before anything is read or allocated for it.
    if (s % entry != 0 || s > static_cast<uint64_t>(c->BlkCnt) * kBlock)
        return QF_ERR_FORMAT;
    // This block and those the table continues in are marked while being read. The marks stay when
    // a later test drops the candidate.
    c->aBlk[static_cast<size_t>(bd.nHead)] = kHeader;
    std::vector<uint8_t> table;
    ChainReader reader(c, bd.nHead, 8, kHeader);
    if (!reader.read(static_cast<size_t>(s), table))
        return QF_ERR_FORMAT;
    uint64_t sum = 0;
    for (size_t i = 0; i + entry <= table.size(); i += entry) {
        const int64_t f = dwordAt(c, table.data() + i);
        const int64_t len = c->bMac ? wordAt(c, table.data() + i + 4)
                                    : static_cast<int64_t>(dwordAt(c, table.data() + i + 4));
        // Stored with the block counted from 0. An entry of 0 becomes -1, which BusyBull refuses.
        bd.pRuns.push_back({len, f - 1});
        sum += static_cast<uint64_t>(len);
    }
    // The lengths must add up to exactly the total in the header, which weeds out chance matches.
    if (sum != bd.nTotal)
        return QF_ERR_FORMAT;
    if (c->bMac) {
        bd.nKind = 1;
        return QF_OK;
    }
    // When the run table ended in the header's own block, a second table must follow: a 4-byte
    // size, then 8-byte entries whose second halves add up to the same total. A longer run table
    // is accepted without it.
    if (!reader.leftFirstBlock()) {
        bd.nKind = 0;
        std::vector<uint8_t> second;
        if (!reader.read(4, second))
            return QF_ERR_FORMAT;
        const uint64_t s2 = dwordAt(c, second.data());
        if (s2 % 8 != 0 || s2 > static_cast<uint64_t>(c->BlkCnt) * kBlock)
            return QF_ERR_FORMAT;
        second.clear();
        if (!reader.read(static_cast<size_t>(s2), second))
            return QF_ERR_FORMAT;
        uint64_t sum2 = 0;
        for (size_t i = 0; i + 8 <= second.size(); i += 8)
            sum2 += dwordAt(c, second.data() + i + 4);
        if (sum2 != bd.nTotal)
            return QF_ERR_FORMAT;
    } else {
        bd.nKind = 2;
    }
    // A first run whose block itself looks like a header does not point at text. Any non-zero
    // value makes pass() skip the candidate.
    if (!bd.pRuns.empty() && CheckBDataWin(c, bd.pRuns[0].block))
        return 1;
    return QF_OK;
}

void traceTable(QXDINFO* c)
{
    if (!c->hLog || !(c->option() & QF_OPT_LOG))
        return;
    for (int32_t n = 0; n < c->BlkCnt; ++n) {
        logf(c, "%08X %08X  ", static_cast<unsigned>(n), c->aBlk[static_cast<size_t>(n)]);
        // Four blocks to a log line.
        if (n % 4 == 3)
            logf(c, "\n");
    }
}

// Tries the blocks from and to inclusive. A candidate that fails its tests is skipped silently;
// only a status from BusyBull ends the search.
int pass(QXDINFO* c, int32_t from, int32_t to)
{
    for (int32_t a = from; a <= to && a < c->BlkCnt; ++a) {
        // Looked up afresh for each block, since headers accepted earlier in the same pass type
        // blocks further on.
        if (c->aBlk[static_cast<size_t>(a)] != kFree)
            continue;
        BDATA bd;
        bd.nHead = a;
        if (!CheckBData(c, a) || ReadBData(c, bd) != QF_OK)
            continue;
        const int st = BusyBull(c, bd);
        if (st != QF_OK)
            return st;
    }
    return QF_OK;
}

int XmasPig(QXDINFO* c)
{
    // Blocks at the front that belong to the document chain are passed over.
    int32_t start = 0;
    while (start < c->BlkCnt && c->aBlk[static_cast<size_t>(start)] == kChain)
        ++start;
    if (c->EntryPos < start)
        return QF_ERR_FORMAT;
    logf(c, "bMac= %d  bCPUBig= %d  bDataBig= %d  bCharBig= %d  bX= %d\n", c->bMac, 0, c->bDataBig,
         1, c->bDataBig);
    logf(c, "BlkCnt= %08X  EntryPos= %08X  StopPos= %08X  \n", static_cast<unsigned>(c->BlkCnt),
         static_cast<unsigned>(c->EntryPos), 0u);
    // When only one block lies outside the chain, the range is stretched to the end of the file.
    const int32_t end = c->EntryPos == start ? c->BlkCnt - 1 : c->EntryPos;
    logf(c, "start= %08X  end= %08X  \n", static_cast<unsigned>(start), static_cast<unsigned>(end));
    traceTable(c);
    int st = pass(c, start, end);
    if (st != QF_OK)
        return st;
    logf(c, "bBull= %08X  \n", static_cast<unsigned>(c->bBull));
    int32_t lastFrom = start, lastTo = end;
    // BusyBull sets bBull once it has sent out a text block. Only while none has been found is the
    // range from EntryPos to the last block tried.
    if (!c->bBull) {
        lastFrom = c->EntryPos;
        lastTo = c->BlkCnt - 1;
        st = pass(c, lastFrom, lastTo);
        if (st != QF_OK)
            return st;
    }
    logf(c, "start= %08X  end= %08X  \n", static_cast<unsigned>(lastFrom),
         static_cast<unsigned>(lastTo));
    traceTable(c);
    return QF_OK;
}

} // namespace

// The order matters: aBlk is sized from BlkCnt, and GetEntryPos looks for blocks the chain has not
// marked.
int GetOutLine(QXDINFO* c)
{
    int st = GetBlkCnt(c);
    if (st != QF_OK)
        return st;
    c->aBlk.assign(static_cast<size_t>(c->BlkCnt), kFree);
    // The entry ids matter only to BusyBull's mapping of high bytes, which is limited to these
    // documents.
    if (!c->bMac && !c->bDataBig)
        GetBuf(c);
    SetTrashBlock(c);
    st = GetEntryPos(c);
    if (st != QF_OK)
        return st;
    return XmasPig(c);
}

} // namespace vyrqxd
