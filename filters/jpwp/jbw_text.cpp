// The JBW filter: the block file (header, part directory, block-info blocks
// with the chain list and, in newer files, the link table), the reading
// cursor that moves through a part across block boundaries, the walk of
// the main text, header/footer and note parts, and the entries.
//
// Limits that the file format itself does not give: the chain list and the
// link table hold at most FileSize >> 9 entries, and at most as many link
// table blocks are loaded in a call; every link-table index is checked
// against the entries loaded; part lengths count up to the file size; a
// read past the end of the file ends the part.
#include "jpwp_common.h"
#include "jpwp_internal.h"
#include "vyr_oscomm.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace vyrjbw {

using vyrjpwp::ConvertSpec;
using vyrjpwp::Input;
using vyrjpwp::Sink;

namespace {

// The 16-bit layouts store this mark as 0xFFFF. readEachBlkInfo widens it on reading, so the rest
// of the code tests a single value.
constexpr uint32_t kNone = 0xFFFFFFFF; // end of a chain, no next block-info block
constexpr uint16_t kNewLayout = 9001;  // format codes above it: 32-bit layouts
// textStream flushes once more than this many bytes are pending. Its buffer reserves 8 more,
// because one code can add up to three bytes before the size is tested.
constexpr size_t kPendingMax = 16382;

using List = std::shared_ptr<const std::vector<uint32_t>>;

// The reading record of one part; copied freely (the lists are shared and
// replaced, never changed in place).
struct THI {
    // File offset from which block edges are measured. It already includes the start of the
    // document, so a nested document can use the same arithmetic.
    uint32_t DataStart = 0;
    uint32_t BlockSize = 512;
    // The length counts the four-byte length word that opens the text, and a block number of 0
    // means that the document has no such part.
    uint32_t TextLength = 0, TextBlock = 0;
    uint32_t NoteLength = 0, NoteBlock = 0;
    uint32_t HeadFootLength = 0, HeadFootBlock = 0;
    uint16_t FormatCode = 0;
    uint32_t FatFirst = 0, FatLast = 0;
    uint32_t FatNext = kNone;
    uint64_t FileSize = 0;
    uint64_t Capacity = 0; // FileSize >> 9: entries of each list, link-table loads
    std::shared_ptr<std::vector<uint32_t>> Chain;
    // Index of the chain entry that the next block edge will use. boundary raises it by one for
    // each link it follows.
    uint32_t ChainIndex = 0;
    uint32_t TableFirst = 0, TableLast = 0, TableCount = 0, TableNext = 0;
    List Table;
    // Number of link-table steps taken so far; tableStep copies it to ChainIndex to keep both ways
    // of moving at the same block.
    uint32_t TableSteps = 0;
    // Number of the main-text block being read; 0 means that the next tableStep begins at
    // TextBlock.
    uint32_t TableBlock = 0;
    // File offset of the current block in link-table reading. While it is 0, advance does not look
    // for the end of a block.
    uint32_t BlockStart = 0;
    uint64_t TableLoads = 0;
    // 1 main text, 2 header/footer, 3 notes, 4 text boxes. Only kind 1 in a newer layout moves by
    // the link table; the others follow the chain list.
    int32_t PartKind = 0;
    bool broken = false; // the link table led nowhere: the part ends

    bool newLayout() const { return FormatCode > kNewLayout; }
};

// State that lasts for the whole conversion, whereas a THI belongs to one part. The size limit,
// the byte-order mark and the write status must carry over from one part to the next, so they are
// kept here.
struct Call {
    Input* in = nullptr;
    Sink* sink = nullptr;
    const TEXTINFO_V5* ti = nullptr;
    uint32_t option = 0;
    FILE* log = nullptr;
    int64_t base = 0; // bytes the caller's stream held before the call
    ConvertSpec spec;
    bool started = false; // something was written: no second byte-order mark
    bool limitHit = false;
    bool writeFailed = false;
    bool convertFailed = false;

    void logf(const char* text) const { vyr_logfprintf(option, log, "%s", text); }
};

// ---- the block file ------------------------------------------------------------

bool loadTable(Call& c, THI& t, uint64_t p)
{
    // Older layouts have no link table. Reporting success leaves the empty table in place, and
    // advance never consults it for them.
    if (!t.newLayout())
        return true;
    if (p >= t.FileSize)
        return false;
    uint32_t first, last, next;
    if (!c.in->u32le(p, first) || !c.in->u32le(p + 4, last) || !c.in->u32le(p + 8, next))
        return false;
    if (last == 0)
        return false;
    // A last block before the first gives no usable count, so the capacity is used instead.
    // Otherwise the smaller value wins: first 1 and last 300 in a 64 KB file ask for 300 entries,
    // but the capacity of 128 is loaded.
    const uint64_t want = last >= first ? uint64_t(last - first) + 1 : t.Capacity;
    const uint64_t n = std::min(want, t.Capacity);
    auto table = std::make_shared<std::vector<uint32_t>>();
    table->reserve(static_cast<size_t>(n));
    // A read past the end of the file keeps the entries found so far. TableCount then holds the
    // number really loaded, which is what tableStep checks its index against.
    for (uint64_t i = 0; i < n; ++i) {
        uint32_t v;
        if (!c.in->u32le(p + 32 + 4 * i, v))
            break;
        table->push_back(v);
    }
    t.TableFirst = first;
    t.TableLast = last;
    t.TableNext = next;
    t.TableCount = static_cast<uint32_t>(table->size());
    // The new list replaces the old one and does not overwrite it, because copies of the record
    // made by peek may still share the old list.
    t.Table = table;
    return true;
}

// Follows the links inside one block-info block and appends them to Chain. True means that the
// block was read to a regular stop and FatNext tells whether another follows; false means an
// unreadable or empty block, or a full list.
bool readEachBlkInfo(Call& c, THI& t, uint64_t p)
{
    if (p >= t.FileSize)
        return false;
    const bool wide = t.newLayout();
    const uint64_t head = wide ? 32 : 16, width = wide ? 4 : 2;
    uint32_t first, last, next;
    if (wide) {
        if (!c.in->u32le(p, first) || !c.in->u32le(p + 4, last) || !c.in->u32le(p + 8, next))
            return false;
    } else {
        uint16_t a, b, n;
        if (!c.in->u16le(p, a) || !c.in->u16le(p + 2, b) || !c.in->u16le(p + 4, n))
            return false;
        first = a;
        last = b;
        next = n == 0xFFFF ? kNone : n;
    }
    // These are stored before the test for an empty block, so the record holds the header values
    // even when the call fails.
    t.FatFirst = first;
    t.FatLast = last;
    t.FatNext = next;
    if (last == 0)
        return false;
    uint64_t at = p + head;
    uint64_t k = first;
    // A value is both the next block of the chain and the place of the next entry to read. In an
    // older layout with first 1, the value 4 leads to the entry at p + 16 + 2 * 3, which is p +
    // 22.
    for (;;) {
        uint32_t v;
        if (wide) {
            if (!c.in->u32le(at, v))
                return false;
        } else {
            uint16_t w;
            if (!c.in->u16le(at, w))
                return false;
            v = w == 0xFFFF ? kNone : w;
        }
        // Links that form a loop would append for ever; the capacity turns such a loop into a
        // failure.
        if (t.Chain->size() >= t.Capacity)
            return false;
        t.Chain->push_back(v);
        if (v == kNone) {
            // An end mark in a 32-bit layout ends the whole chain, so the next block named in the
            // header is dropped. In a 16-bit layout that next block stays and readBlkInfo goes on
            // to it.
            if (wide)
                t.FatNext = kNone;
            return true;
        }
        // k counts entries read and is not a position: the block gives at most last - first + 1
        // links, in whatever order they are visited.
        if (k == last)
            return true;
        ++k;
        // A link before the first block of this block-info block names no
        // entry of it.
        if (v < first)
            return true;
        at = p + head + width * (v - first);
    }
}

// B is the offset of the document in the file, 0 for the outer one. The link table is loaded from
// the first block-info block before the chain is followed, and a failure of either rejects the
// document.
bool readBlkInfo(Call& c, THI& t, uint64_t B, uint32_t offset)
{
    uint64_t p = B + offset;
    if (!loadTable(c, t, p))
        return false;
    // Every round appends to the chain list or fails once it is full, so a
    // block-info block that names itself ends here.
    for (;;) {
        if (!readEachBlkInfo(c, t, p))
            return false;
        if (t.FatNext == kNone)
            return true;
        // Block numbers start three blocks after the document's beginning: with 512-byte blocks,
        // block 5 stands at B + 8 * 512, or B + 4096.
        p = B + (uint64_t(t.FatNext) + 3) * t.BlockSize;
    }
}

// Fills the record from the document at B: block geometry first, then the block lists that depend
// on it, then the part directory. On false the record may be half filled and must not be read
// from.
bool readHeader(Call& c, THI& t, uint64_t B)
{
    uint16_t info, dir, start, block;
    if (!c.in->u16le(B + 224, info) || !c.in->u16le(B + 226, dir) || !c.in->u16le(B + 230, start) ||
        !c.in->u16le(B + 232, block))
        return false;
    t.DataStart = start + static_cast<uint32_t>(B);
    t.BlockSize = block;
    if (t.BlockSize == 0) // every block position divides by it
        return false;
    if (!readBlkInfo(c, t, B, info))
        return false;
    struct Entry {
        uint16_t type;
        uint16_t block;
        uint32_t length;
    } entries[8] = {};
    int used = 0;
    for (int i = 0; i < 8; ++i) {
        const uint64_t e = B + dir + 64u * i;
        uint16_t inUse;
        if (!c.in->u16le(e, inUse))
            return false;
        if (inUse != 1)
            continue;
        ++used;
        // The two layouts differ only in where the length stands within the 64-byte entry.
        if (!c.in->u16le(e + 2, entries[i].type) || !c.in->u16le(e + 8, entries[i].block) ||
            !c.in->u32le(e + (t.newLayout() ? 16 : 12), entries[i].length))
            return false;
    }
    // A nested document starts from a copy of the outer record. Without this reset, a part missing
    // from its directory would keep the outer document's values.
    t.TextLength = t.TextBlock = t.NoteLength = t.NoteBlock = 0;
    t.HeadFootLength = t.HeadFootBlock = 0;
    for (int i = 0; i < used; ++i) {
        const Entry& e = entries[i];
        if (e.type == 2) {
            t.TextLength = e.length;
            t.TextBlock = e.block;
            // Only the main text is refused for its length here; PartWalk bounds the lengths of
            // the other parts by the file size.
            if (t.FileSize != 0 && e.length > t.FileSize)
                return false;
        } else if (e.type == 16) {
            t.NoteLength = e.length;
            t.NoteBlock = e.block;
        } else if (e.type == 0) {
            t.HeadFootLength = e.length;
            t.HeadFootBlock = e.block;
        }
    }
    return true;
}

// ---- the reading cursor --------------------------------------------------------

void boundary(THI& t, uint32_t& p)
{
    // At an exact block edge, the position is replaced by the start of the block that the chain
    // names. With DataStart 2048 and 512-byte blocks, position 2560 and link 7 give 512 * (7 + 3)
    // = 5120. The start of the data itself is no edge, and past the end of the chain reading
    // simply goes on in file order.
    const uint32_t L = t.DataStart, h = t.BlockSize;
    if (L <= p && p < t.FileSize && p > L && (p - L) % h == 0 && t.ChainIndex < t.Chain->size() &&
        (*t.Chain)[t.ChainIndex] != kNone) {
        p = h * ((*t.Chain)[t.ChainIndex] + 3);
        ++t.ChainIndex;
    }
}

// Moves n bytes from e and leaves the result in pos, following a chain link if the move enters
// another block. It is the whole of the movement in older layouts and the last step of it in newer
// ones.
void chainMove(THI& t, uint32_t& pos, uint32_t e, int32_t n)
{
    const uint32_t L = t.DataStart, h = t.BlockSize;
    const uint32_t to = e + static_cast<uint32_t>(n);
    if (L <= e && e < t.FileSize) {
        const uint32_t r = (to - L) % h;
        if (r != 0 && (e - L) / h < (to - L) / h) {
            // The position is first set to the edge, so that boundary can redirect it, and the
            // remainder is added afterwards. With DataStart 2048 and 512-byte blocks, 20 bytes
            // from 2550 cross 2560 with 10 left over; if the link leads to 5120, the result is
            // 5130.
            pos = L + h * ((to - L) / h);
            boundary(t, pos);
            pos += r;
            return;
        }
    }
    // Here a zero or negative n leaves the position at e and does not move it back. The edge test
    // still follows, since the position may stand on an edge.
    pos = n > 0 ? e + static_cast<uint32_t>(n) : e;
    boundary(t, pos);
}

// Moves the main text of a newer layout to its next block. The first call takes TextBlock itself;
// later calls look up the successor of the current block. On failure the record is marked broken,
// which ends the part.
bool tableStep(Call& c, THI& t, uint32_t& pos)
{
    if (t.TableBlock == 0) {
        t.TableBlock = t.TextBlock;
    } else {
        // The loaded piece of the table may end before the current block, so further pieces are
        // loaded until one reaches it.
        while (t.TableLast < t.TableBlock) {
            // A link-table block that names itself as the next one would be
            // loaded for ever.
            const uint64_t at = uint64_t(t.TableNext) * 512 + 1536;
            if (++t.TableLoads > t.Capacity || !loadTable(c, t, at)) {
                pos = static_cast<uint32_t>(at);
                t.broken = true;
                return false;
            }
        }
        // A block before the loaded range, or past the entries really read, has no successor to
        // look up.
        if (t.TableBlock < t.TableFirst || t.TableBlock - t.TableFirst >= t.TableCount) {
            t.broken = true;
            return false;
        }
        t.TableBlock = (*t.Table)[t.TableBlock - t.TableFirst];
        ++t.TableSteps;
        t.ChainIndex = t.TableSteps;
    }
    // Calculated in 64 bits, so that a huge block number fails the size test and does not wrap
    // round to a small offset.
    const uint64_t start = uint64_t(t.TableBlock) * 512 + 1536;
    if (t.TableBlock == kNone || start >= t.FileSize) {
        t.broken = true;
        return false;
    }
    t.BlockStart = static_cast<uint32_t>(start);
    pos = t.BlockStart;
    return true;
}

// The only way the cursor moves through a part. Newer main text first leaves its block by the link
// table and then finishes the move within the new block; everything else goes straight to
// chainMove.
void advance(Call& c, THI& t, uint32_t& pos, int32_t n)
{
    // Once the record is broken, further moves do nothing, so a caller may make several in a row
    // and test the flag once afterwards.
    if (t.broken)
        return;
    if (!(t.newLayout() && t.PartKind == 1)) {
        chainMove(t, pos, pos, n);
        return;
    }
    const uint32_t L = t.DataStart, h = t.BlockSize;
    uint32_t e = pos, to = e + static_cast<uint32_t>(n);
    int32_t m = n;
    // d is how far the move runs past the end of the block. From 2550 in the block at 2048, a move
    // of 20 overshoots 2560 by 10; after a step to the block at 5120 the target is 5130.
    while (t.BlockStart != 0 && to > t.BlockStart + h) {
        const uint32_t d = to - (t.BlockStart + h);
        if (d > h) {
            m = static_cast<int32_t>(d);
            break;
        }
        if (!tableStep(c, t, pos))
            return;
        e = t.BlockStart;
        m = static_cast<int32_t>(d);
        to = e + d;
    }
    if (L <= e && e < t.FileSize) {
        if ((to - L) % h != 0) {
            chainMove(t, pos, e, m);
            return;
        }
        // The loop above handles only moves beyond the end of the block. A move that lands exactly
        // on the edge, as single steps do, changes block here; so does the move that first places
        // the cursor on the main text.
        if (to != t.BlockStart) {
            tableStep(c, t, pos);
            return;
        }
    }
    chainMove(t, pos, e, m);
}

// Advances one byte and reads it; false at the end of what can be read.
bool next(Call& c, THI& t, uint32_t& pos, uint8_t& b)
{
    // The cursor rests on the last byte consumed, so the step comes before the read. A caller must
    // therefore stand one byte before the first byte it wants.
    advance(c, t, pos, 1);
    return !t.broken && c.in->byteAt(pos, b);
}

// The byte k steps ahead, the cursor left where it is.
bool peek(Call& c, const THI& t, uint32_t pos, int k, uint8_t& b)
{
    // Looking ahead may cross blocks and change the chain index, the table position or the broken
    // flag. Working on a copy keeps all of that from the real cursor, and the shared lists make
    // the copy cheap.
    THI copy = t;
    for (int i = 0; i < k; ++i)
        if (!next(c, copy, pos, b))
            return false;
    return true;
}

// Steps byte by byte because a single long move follows at most one chain link, while single steps
// meet each block edge on the way.
void skip(Call& c, THI& t, uint32_t& pos, uint64_t n)
{
    for (uint64_t i = 0; i < n && !t.broken; ++i)
        advance(c, t, pos, 1);
}

// ---- output ----------------------------------------------------------------------

// Converts and writes the pending text; 3005 once the limit cut it.
int flush(Call& c, std::vector<uint8_t>& pending)
{
    // A lead byte whose trail byte is not pending yet waits for it, so that
    // a full buffer does not split a character.
    const size_t n = vyrjpwp::wholeSjis(pending.data(), pending.size());
    const bool hold = n < pending.size();
    int st = QF_OK;
    if (c.limitHit) {
        // After the limit was met, later text is dropped and the same status is returned, so
        // nothing more is written in this call.
        st = QF_ERR_LIMIT;
    } else if (n > 0 && pending[0] != 0) {
        // A buffer that begins with a NUL does not get here; it is thrown away whole below.
        std::vector<uint8_t> out;
        if (!vyrjpwp::convert(c.spec, !c.started, pending.data(), n, out))
            c.convertFailed = true;
        size_t len = out.size();
        if (c.option & QF_OPT_LIMIT) {
            // The size setting covers what the stream held before the call as well. With Size
            // 1000, base 200 and 700 bytes written, 100 bytes are left; output of exactly 100
            // bytes does not count as meeting the limit.
            const int64_t room = c.ti->Size - (c.base + c.sink->written);
            if (static_cast<int64_t>(len) > room) {
                len = vyrjpwp::cutTo(out.data(), len, room, c.ti);
                c.limitHit = true;
                st = QF_ERR_LIMIT;
            }
        }
        if (len > 0) {
            if (c.sink->write(out.data(), len))
                c.started = true;
            else
                c.writeFailed = true;
        }
    }
    if (hold)
        pending.assign(1, pending.back());
    else
        pending.clear();
    return st;
}

const uint8_t kBoxTrail[15] = {0x00, 0x00, 0xAB, 0x00, 0xAC, 0xAF, 0xB0, 0x00,
                               0xAD, 0xAE, 0xB2, 0xAA, 0xB1, 0xB3, 0xB4};

void appendBox(std::vector<uint8_t>& pending, int k)
{
    // Numbers outside the table and zero entries add nothing, so callers can pass the bare
    // difference from the flag byte: 0x90 - 0x80 is 16 and writes no character.
    if (k >= 1 && k <= 15 && kBoxTrail[k - 1] != 0) {
        pending.push_back(0x84);
        pending.push_back(kBoxTrail[k - 1]);
    }
}

// None: no ruled line is open. Open: a "#" flag was seen with no text since. Filled: text has
// followed it. Only from Filled does the next "#" write a space and close the line.
enum class Ruled { None, Open, Filled };

// One text stream: the main text, or one run of the header/footer or note
// part standing at B. 0, 3001 (its length word differs), 3005.
int textStream(Call& c, THI& t, uint32_t B)
{
    // The main text passes B as 0 and is placed by DataStart and its block number. For a run,
    // runAt has set DataStart to 0 and TextBlock to 1, so the last two moves have length zero and
    // B alone places the cursor.
    uint32_t pos = 0;
    advance(c, t, pos, static_cast<int32_t>(B));
    advance(c, t, pos, static_cast<int32_t>(t.DataStart));
    // Must come before the block move: with 0 here, that move makes tableStep start at TextBlock
    // and not follow a link.
    t.TableBlock = 0;
    advance(c, t, pos, static_cast<int32_t>((t.TextBlock - 1) * t.BlockSize));
    uint32_t length;
    // The length word in the text must repeat the expected length. This is what shows that the
    // cursor really stands on a text stream; on a mismatch nothing is written.
    if (t.broken || !c.in->u32le(pos, length) || length != t.TextLength) {
        c.logf("Text file is longer than setting!\r\n");
        c.logf("Getting text stream content is completed.\r\n");
        return QF_ERR_PASSWORD;
    }
    t.BlockStart = pos;
    // Leaves the cursor on the last byte of the length word, so that the first call of next reads
    // the first text byte.
    advance(c, t, pos, 3);
    c.logf("Begin to get text stream content...\r\n");
    std::vector<uint8_t> pending;
    pending.reserve(kPendingMax + 8);
    Ruled ruled = Ruled::None;
    const bool boxes = (c.option & 0x1) != 0;
    int st = QF_OK;
    // Starts at 4 because the length includes its own word: a TextLength of 10 leaves six bytes of
    // codes and text.
    uint64_t count = 4;
    uint32_t steps = 0, groups = 0;
    bool abnormal = false;
    auto lineEnd = [&] {
        pending.push_back(0x0D);
        pending.push_back(0x0A);
        return flush(c, pending);
    };
    auto textByte = [&](uint8_t b) {
        pending.push_back(b);
        if (ruled != Ruled::None)
            ruled = Ruled::Filled;
    };
    // The ruled-line code 0xFD with flag byte f; extra: bytes consumed
    // beyond the flag byte.
    auto ruledLine = [&](uint8_t f, uint32_t& used) {
        // Without the box option a flag with bit 7 set leaves three spaces in place of the line,
        // and other flags leave nothing.
        if (!boxes) {
            if (f & 0x80)
                pending.insert(pending.end(), 3, 0x20);
            return;
        }
        // "#" and "," both have bit 0x20 set, so they must be tested before the general 0x20 case
        // or they would never be reached.
        if (f == '#') {
            if (ruled == Ruled::None) {
                ruled = Ruled::Open;
            } else if (ruled == Ruled::Filled) {
                pending.push_back(0x20);
                ruled = Ruled::None;
            }
            appendBox(pending, f - 0x20);
        } else if (f & 0x80) {
            appendBox(pending, f - 0x80);
        } else if (f == ',') {
            pending.push_back(0x84);
            pending.push_back(0xAA);
            uint8_t a, b;
            // Two such codes in a row make one character: FD 2C FD 2C writes a single 84 AA. Both
            // bytes of the second code are consumed and added to the count.
            if (peek(c, t, pos, 1, a) && a == 0xFD && peek(c, t, pos, 2, b) && b == ',') {
                skip(c, t, pos, 2);
                used += 2;
            }
        } else if (f & 0x20) {
            appendBox(pending, f - 0x20);
        }
    };
    while (count < t.TextLength && st == QF_OK) {
        // The walk limit is counted in groups of 100 codes, so the steps allowed here are a
        // hundred times those of the part walks.
        if (++steps > 100) {
            steps = 1;
            if ((c.option & QF_OPT_WALK_LIMIT) && ++groups > QF_WALK_LIMIT) {
                abnormal = true;
                break;
            }
        }
        uint8_t code;
        if (!next(c, t, pos, code))
            break;
        // Bytes this code takes up, itself included. It must match the cursor's movement, since
        // the loop ends by count and not by position.
        uint32_t used = 1;
        switch (code) {
        case 0x0A:
            st = lineEnd();
            break;
        case 0x11:
        case 0x12:
        case 0x1C:
            skip(c, t, pos, 2);
            used = 3;
            break;
        // A code of variable size, chosen by the byte after it. All offsets are counted from the
        // code byte, and size includes that byte.
        case 0x1E: {
            uint8_t s = 0, a = 0, b = 0;
            uint64_t size = 2;
            if (peek(c, t, pos, 1, s)) {
                if (s <= 3 || s == 6) {
                    const bool ok = peek(c, t, pos, 2, a) && peek(c, t, pos, 3, b);
                    const uint32_t w = ok ? uint32_t(a | b << 8) : 0;
                    // The word gives the size of the whole code. Zero would mean no progress past
                    // the code, so 3 is used.
                    size = w ? w : 3;
                } else if (s == 4 || s == 5 || s == 7) {
                    const int T = s == 4 ? 8 : 26;
                    const bool ok = peek(c, t, pos, 2 + T, a) && peek(c, t, pos, 3 + T, b);
                    // A fixed head and then as many bytes as the word says: for kind 4 the word
                    // stands at offset 10, and a value of 5 gives 4 + 8 + 5 = 17.
                    size = 4 + T + (ok ? uint32_t(a | b << 8) : 0);
                } else if (s == 0x80) {
                    uint8_t m[4];
                    bool wide = true;
                    for (int i = 0; i < 4 && wide; ++i)
                        wide = peek(c, t, pos, 16 + i, m[i]) && m[i] == (i == 0 ? 0x40 : 0);
                    size = wide ? 20 : 12;
                }
            }
            // The code byte was already consumed by next, hence one byte less than the size.
            skip(c, t, pos, size - 1);
            used = static_cast<uint32_t>(size);
            break;
        }
        case 0x1F: {
            uint8_t n = 0;
            peek(c, t, pos, 2, n);
            const uint32_t size = n ? n : 5;
            skip(c, t, pos, size - 1);
            used = size;
            break;
        }
        case 0xFD: {
            uint8_t f;
            if (!next(c, t, pos, f))
                break;
            used = 2;
            ruledLine(f, used);
            break;
        }
        case 0xFE: {
            uint8_t x;
            if (!next(c, t, pos, x))
                break;
            used = 2;
            if (x == 'A' || x == 'B' || x == 'G' || x == 'I') {
                st = lineEnd();
            } else if (x == 'E' || x == 'F') {
                // Writes the text so far without a line end and forgets any open ruled line, so no
                // closing space follows.
                st = flush(c, pending);
                ruled = Ruled::None;
            } else if (x == 0x0A) {
                st = lineEnd();
            } else if (x == 0xFD) {
                uint8_t f;
                if (next(c, t, pos, f)) {
                    // FE FD and the flag are three bytes; ruledLine may add two more to this.
                    ++used;
                    ruledLine(f, used);
                }
            } else {
                textByte(x);
            }
            break;
        }
        default:
            textByte(code);
            break;
        }
        if (st == QF_OK && pending.size() > kPendingMax)
            st = flush(c, pending);
        count += used;
    }
    if (st == QF_ERR_LIMIT) {
        c.logf("Text file is longer than setting!\r\n");
        c.logf("Getting text stream content is completed.\r\n");
        return st;
    }
    if (abnormal)
        c.logf("Get text stream content is exit innormally.\r\n");
    c.logf("Getting text stream content is completed.\r\n");
    // The closing line end keeps this stream's text apart from the run or part that follows.
    pending.push_back(0x0D);
    pending.push_back(0x0A);
    return flush(c, pending);
}

// Positions a pass at the start of its part, then 3 bytes further.
uint32_t partStart(Call& c, THI& t, uint32_t block)
{
    uint32_t pos = 0;
    advance(c, t, pos, static_cast<int32_t>(t.DataStart));
    // The block number must not be 0, as the subtraction would wrap. jbwText calls the passes only
    // for parts whose block is set.
    advance(c, t, pos, static_cast<int32_t>((block - 1) * t.BlockSize));
    advance(c, t, pos, 3);
    return pos;
}

// A run of a header/footer or note part: its length word stands at B.
void runAt(Call& c, THI& t, uint32_t B, uint32_t textLength)
{
    // The changes stay in the record after the run, so the calling pass goes on with block edges
    // measured from offset 0. restoreTHI undoes them before the next pass.
    t.TextLength = textLength;
    t.DataStart = 0;
    t.TextBlock = 1;
    // The status is ignored on purpose of the walk: a run whose length word differs is left out
    // and the pass goes on, while a limit or write error is kept in the Call for jbwText.
    textStream(c, t, B);
}

bool walkLimit(Call& c, uint64_t& steps)
{
    // Steps are counted only while the option is set, so without it the counter stays 0.
    return (c.option & QF_OPT_WALK_LIMIT) && ++steps > QF_WALK_LIMIT;
}

// The record walk over one part that the header/footer, note and text-box
// passes share: it goes on while the bytes counted stay before the part's
// end and the file is sound, and under the walk limit stops once the step
// budget is spent (the pass then logs that its part was cut short).
struct PartWalk {
    uint32_t pos;
    // Signed, because the trim can take it below zero: an empty part gives -1 and the walk ends
    // before its first record.
    int64_t end;
    uint64_t steps = 0;
    bool wrong = false;

    // end is the part's length, bounded by the file's size, less trim.
    PartWalk(uint32_t start, uint64_t partLength, const THI& t, int trim)
        : pos(start), end(static_cast<int64_t>(std::min<uint64_t>(partLength, t.FileSize)) - trim)
    {}
    bool more(Call& c, const THI& t, int64_t counted)
    {
        if (counted >= end || t.broken)
            return false;
        if (walkLimit(c, steps)) {
            wrong = true;
            return false;
        }
        return true;
    }
};

void headFootPass(Call& c, THI& t)
{
    PartWalk w(partStart(c, t, t.HeadFootBlock), t.HeadFootLength, t, 1);
    uint32_t& pos = w.pos;
    const int64_t end = w.end;
    c.logf("Begin to get header and footer content...\r\n");
    int64_t f = 3;
    while (w.more(c, t, f)) {
        advance(c, t, pos, 1);
        uint8_t after;
        if (!c.in->byteAt(int64_t(pos) + 1, after))
            break;
        // The high byte of a record's tag is 0x30. Until one is found, the pass moves on a byte at
        // a time.
        if (after != 0x30) {
            f += 1;
            continue;
        }
        uint16_t tag;
        uint32_t h;
        if (!c.in->u16le(pos, tag))
            break;
        advance(c, t, pos, 2);
        if (!c.in->u32le(pos, h))
            break;
        const uint32_t lengthWord = pos;
        // These two records carry text. Its length m is measured up to the first NUL, and runAt
        // gets m + 4 because a stream's length includes its length word.
        if (tag == 0x3072 || tag == 0x3074) {
            advance(c, t, pos, 4);
            uint32_t m = 0;
            uint8_t b;
            while (int64_t(m) < end && c.in->byteAt(pos, b) && b != 0 && !t.broken) {
                advance(c, t, pos, 1);
                ++m;
            }
            f += 7 + int64_t(m);
            runAt(c, t, lengthWord, m + 4);
            if (h != 0) {
                // The tag, the length and the text were already counted as 7 + m, so adding d
                // brings the record to h in all: with h 20 and m 5, 12 + 8.
                const int64_t d = int64_t(h) - m - 7;
                advance(c, t, pos,
                        d > 0 ? static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX)) : 0);
                f += d;
            }
        } else if (h != 0) {
            // One byte and then two were already moved to reach the length word, so three are
            // taken off the record's length.
            advance(c, t, pos, static_cast<int32_t>(h - 3));
            f += h;
        } else {
            f += 3;
        }
    }
    if (w.wrong || w.steps > 0x7FFFF)
        c.logf("There is some wrong with getting header and footer content!\r\n");
    c.logf("Getting header and footer content is completed.\r\n");
}

// The note table holds the end values of at most this many notes; the
// notes of a longer list past it are not read.
constexpr uint32_t kMaxNotes = 99;

void notePass(Call& c, THI& t)
{
    PartWalk w(partStart(c, t, t.NoteBlock), t.NoteLength, t, 1);
    uint32_t& pos = w.pos;
    c.logf("Begin to getting note content...\r\n");
    int64_t g = 3;
    while (w.more(c, t, g)) {
        advance(c, t, pos, 3);
        uint16_t tag;
        uint32_t o;
        if (!c.in->u16le(pos, tag))
            break;
        advance(c, t, pos, 2);
        if (!c.in->u32le(pos, o))
            break;
        int64_t nextCount;
        if (tag == 0x40A1) {
            advance(c, t, pos, 6);
            uint16_t u;
            if (!c.in->u16le(pos, u))
                break;
            advance(c, t, pos, 1);
            if (u == 0) {
                advance(c, t, pos, 1);
                nextCount = g + 11;
            } else {
                g += 10;
                uint32_t ends[kMaxNotes + 1] = {};
                // The table is read to its end even past the entries kept, because the note texts
                // begin only after it.
                for (uint32_t j = 1; j <= u; ++j) {
                    advance(c, t, pos, 3);
                    uint32_t e = 0;
                    if (!c.in->u32le(pos, e))
                        break;
                    if (j <= kMaxNotes)
                        ends[j] = e;
                    advance(c, t, pos, 3);
                    g += 6;
                }
                advance(c, t, pos, 1);
                nextCount = g + 1;
                const uint32_t notes = std::min<uint32_t>(u, kMaxNotes);
                for (uint32_t k = 1; k <= notes && !t.broken; ++k) {
                    advance(c, t, pos, 2);
                    uint32_t v;
                    if (!c.in->u32le(pos, v))
                        break;
                    // The three moves of a note add up to its end value: with an end value of 30
                    // and v 12, they are 2, 16 and 12. That is why nextCount grows by ends[k].
                    advance(c, t, pos, static_cast<int32_t>(ends[k] - v - 2));
                    runAt(c, t, pos - 4, v + 4);
                    advance(c, t, pos, static_cast<int32_t>(v));
                    nextCount += ends[k];
                }
                if (u > kMaxNotes) // the rest of the list cannot be placed
                    break;
            }
        } else if (tag == 0x4022) {
            nextCount = g + o;
            advance(c, t, pos, 4);
            runAt(c, t, pos - 4, o - 2);
            if (o != 0)
                advance(c, t, pos, static_cast<int32_t>(o - 7));
            else
                nextCount = g + 7;
        } else {
            nextCount = g + o;
            // With no length the next record cannot be found, so the pass ends at once, without
            // its closing log line.
            if (o == 0)
                return;
            advance(c, t, pos, static_cast<int32_t>(o - 3));
        }
        // The count grows by at least one in each round, so a record whose length adds nothing
        // cannot keep the loop running.
        g = std::max(nextCount, g + 1);
    }
    if (w.wrong)
        c.logf("There is some wrong with getting note content!\r\n");
    c.logf("Getting note content is completed.\r\n");
}

// Text boxes hold nested documents: the pass reads their headers, whose
// text is not extracted.
void textBoxPass(Call& c, THI& t)
{
    PartWalk w(partStart(c, t, t.NoteBlock) + 3, t.NoteLength, t, 0);
    uint32_t& pos = w.pos;
    advance(c, t, pos, 3);
    c.logf("Begin to get text box content...\r\n");
    int64_t count = 3;
    while (w.more(c, t, count)) {
        advance(c, t, pos, 1);
        uint8_t after;
        if (!c.in->byteAt(int64_t(pos) + 1, after))
            break;
        if (after != 0x40 && after != 0x41) {
            count += 1;
            continue;
        }
        uint16_t tag;
        uint32_t length;
        if (!c.in->u16le(pos, tag))
            break;
        advance(c, t, pos, 2);
        if (!c.in->u32le(pos, length))
            break;
        if (tag == 0x4102) {
            // The first "DOC" marker from here, then each one that follows
            // the nested document before it.
            int64_t at = pos;
            uint8_t m[3];
            while (c.in->read(at, m, 3) && std::memcmp(m, "DOC", 3) != 0)
                ++at;
            uint32_t r;
            // The word four bytes before the marker gives the distance to the next document, hence
            // the test for at least 4. Each round moves on by at least four bytes, so the search
            // ends.
            while (c.in->read(at, m, 3) && std::memcmp(m, "DOC", 3) == 0 && at >= 4 &&
                   c.in->u32le(at - 4, r)) {
                THI nested = t;
                nested.ChainIndex = nested.FatFirst = nested.FatLast = 0;
                nested.FatNext = kNone;
                // readEachBlkInfo appends to the list in place. Without a list of its own, the
                // nested document would add its links to the outer document's chain.
                nested.Chain = std::make_shared<std::vector<uint32_t>>();
                if (!readHeader(c, nested, static_cast<uint64_t>(at)))
                    break;
                at += int64_t(r) + 4;
            }
            break;
        }
        if (length != 0) {
            advance(c, t, pos, static_cast<int32_t>(length - 3));
            count += length;
        } else {
            count += 3;
        }
    }
    if (w.wrong)
        c.logf("There is some wrong with getting text box content!\r\n");
    c.logf("Getting text box content is completed.\r\n");
}

// Gives a pass the record as the main text left it, without the changes of the pass before.
// Clearing broken matters: a link table that failed in the main text must not stop the other
// parts.
void restoreTHI(const THI& main, THI& part)
{
    const int32_t kind = part.PartKind;
    part = main;
    part.PartKind = kind;
    part.TableBlock = 0;
    part.BlockStart = 0;
    part.broken = false;
}

// Shared by the text and property entries, so that titles and text are converted with the same
// settings.
void setSpec(ConvertSpec& spec, const TEXTINFO_V5* ti, int32_t lineEnd)
{
    spec.source = "WINDOWS31J";
    spec.sourceBigEndian = 1;
    spec.output = ti;
    spec.language = ti->DefLangName;
    spec.lineEnd = lineEnd;
    spec.stripWidth = VYR_GetGroupCharWidth("WINDOWS31J");
}

} // namespace

int jbwText(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di)
{
    if (!src || !ti || (!dst && !os))
        return QF_ERR_ARGUMENT;
    FILE* inFile = VYR_FileOpen(src, "rb");
    if (!inFile)
        return QF_ERR_OPEN_INPUT;
    FILE* outFile = nullptr;
    if (dst && !(outFile = VYR_FileOpen(dst, "wb"))) {
        // finish does not exist yet at this point, so the input has to be closed by hand.
        VYR_FileClose(inFile);
        return QF_ERR_OPEN_INPUT;
    }
    char logName[1024] = {};
    GetLogFileName(dst ? dst : src, "jbw", logName);
    Call c;
    c.ti = ti;
    c.option = ti->Option;
    c.log = vyr_logfopen(ti->Option, logName);
    Input in(inFile);
    Sink sink;
    sink.file = outFile;
    sink.stream = os;
    c.in = &in;
    c.sink = &sink;
    // A stream that cannot tell its position gives a negative value, which counts as 0.
    c.base = os ? std::max<long>(VYR_StreamTell(os), 0) : 0;
    setSpec(c.spec, ti, vyrjpwp::lineEndKind(ti->Option, 0));

    // Every return after this point goes through here. The output is closed before it is removed.
    // Text cut by the limit is kept as a valid result, other failures delete the file, and an
    // empty file is not left behind.
    auto finish = [&](int st) {
        if (c.log)
            vyr_logfclose(ti->Option, c.log);
        VYR_FileClose(inFile);
        if (outFile) {
            VYR_FileClose(outFile);
            if (st != QF_OK && st != QF_ERR_LIMIT)
                VYR_FileRemove(dst);
            else
                VYR_FileRemoveIfSizeIsZero(dst);
        }
        return st;
    };

    int st = QF_OK;
    try {
        THI main;
        // Without document information the code is 0, which selects the 16-bit layout.
        main.FormatCode = di ? di->FormatCode : 0;
        main.FileSize = static_cast<uint64_t>(in.size());
        main.Capacity = main.FileSize >> 9;
        main.Chain = std::make_shared<std::vector<uint32_t>>();
        // The reservation is capped at 65536 entries so that a large file does not claim memory
        // its chain may not need; the list still grows past that.
        main.Chain->reserve(static_cast<size_t>(std::min<uint64_t>(main.Capacity, 1 << 16)));
        main.Table = std::make_shared<std::vector<uint32_t>>();
        if (!readHeader(c, main, 0))
            return finish(QF_ERR_FORMAT);
        vyr_logfprintf(c.option, c.log, "FAT[%d]next= ", 1);
        vyr_logfprintf(c.option, c.log, "%d\r\n", static_cast<int32_t>(main.FatNext));
        c.logf("\r\n");
        if (main.TextBlock != 0) {
            // Must be set before the text is read, because advance chooses the link table by it.
            main.PartKind = 1;
            const int r = textStream(c, main, 0);
            // The main text's length word disagrees with the directory: the
            // document is not what the header says.
            if (r == QF_ERR_PASSWORD)
                return finish(QF_ERR_FORMAT);
            // A limit met in the main text ends the conversion here, and the later parts are not
            // walked.
            if (r != QF_OK)
                return finish(c.writeFailed ? QF_ERR_WRITE : r);
        }
        THI part;
        restoreTHI(main, part);
        if (main.HeadFootBlock != 0) {
            part.PartKind = 2;
            headFootPass(c, part);
        }
        restoreTHI(main, part);
        if (main.NoteBlock != 0) {
            part.PartKind = 3;
            notePass(c, part);
        }
        restoreTHI(main, part);
        // Text boxes are looked for in the note part, which is therefore walked a second time from
        // its start.
        if (main.NoteBlock != 0) {
            part.PartKind = 4;
            textBoxPass(c, part);
        }
    } catch (const std::bad_alloc&) {
        return finish(QF_ERR_MEMORY);
    }
    // A limit met in a later part still cut the output.
    if (c.writeFailed)
        st = QF_ERR_WRITE;
    else if (c.limitHit)
        st = QF_ERR_LIMIT;
    return finish(st);
}

int jbwProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop)
{
    if (!src || !ti || !prop)
        return QF_ERR_ARGUMENT;
    // Whatever cannot be read or converted below stays empty, and the call still succeeds.
    std::memset(prop, 0, sizeof *prop);
    FILE* f = VYR_FileOpen(src, "rb");
    if (!f)
        return QF_ERR_OPEN_INPUT;
    Input in(f);
    ConvertSpec spec;
    setSpec(spec, ti, vyrjpwp::lineEndKind(ti->Option, 0));
    // The title: the bytes from offset 64 up to the first NUL, at most a
    // buffer's worth, cut into the slot on a character boundary.
    std::vector<uint8_t> title;
    uint8_t b;
    for (int64_t p = 64; p < 64 + 16384 && in.byteAt(p, b) && b != 0; ++p)
        title.push_back(b);
    std::vector<uint8_t> out;
    if (!title.empty() && vyrjpwp::convert(spec, false, title.data(), title.size(), out))
        vyrjpwp::copySlot(prop->title, sizeof prop->title, out, ti);
    uint8_t bcd[6];
    // Six bytes with one decimal digit in each half. 97 05 12 10 30 00 becomes "97/05/12
    // 10:30:00": 17 characters, with the last separator serving as the closing NUL.
    if (in.read(44, bcd, 6)) {
        char text[18];
        static const char kSeps[6] = {'/', '/', ' ', ':', ':', '\0'};
        for (int i = 0; i < 6; ++i) {
            text[3 * i] = static_cast<char>('0' + (bcd[i] >> 4));
            text[3 * i + 1] = static_cast<char>('0' + (bcd[i] & 0x0F));
            text[3 * i + 2] = kSeps[i];
        }
        spec.stripWidth = 0;
        if (vyrjpwp::convert(spec, false, reinterpret_cast<const uint8_t*>(text), 17, out))
            vyrjpwp::copySlot(prop->lastsavetime, sizeof prop->lastsavetime, out, ti);
    }
    VYR_FileClose(f);
    return QF_OK;
}

} // namespace vyrjbw
