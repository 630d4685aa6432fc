// The WRT filter: linked 256-byte blocks, the index (a block chain from
// block 3, gathered into a temporary file) with the text list and the cell
// table, each text's descriptor (run list and time stamps), and the walk
// of the segments into Shift_JIS runs, cells, dates and times, converted
// and written under the output limit.
//
// Temporary files are created exclusively (mode 0600) by the runtime and
// removed on every path by their owner object.
#include "jpwp_common.h"
#include "jpwp_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace vyrwrt {

using vyrjpwp::ConvertSpec;
using vyrjpwp::Input;
using vyrjpwp::Sink;

namespace {

// Block numbers count from 1, so block n starts at byte (n - 1) * 256 and block 3 at byte 512.
// Number 0 stands for no block.
constexpr int64_t kBlock = 256;
// When the table holds this many lists, readIndex opens no more; the nodes of later cells then
// join the last list.
constexpr uint32_t kMaxCells = 256;
constexpr size_t kMemoryText = 0x8000; // a text gathered in memory stays below it
// Compared with the second word of a descriptor, the run list's length in bytes; at 4 bytes an
// entry, 8192 bytes are 2048 runs.
constexpr uint32_t kLargeRunList = 8192;

struct Node {
    uint16_t block = 0;
    uint16_t kind = 0;
};

// The key is the control byte (21 to 29) that asks for this stamp in the text. The value is in
// seconds from the start of 1904, and 0 prints nothing.
struct Stamp {
    uint8_t key;
    uint32_t mac;
};

// The index only moves forward: stamps are used up in table order as the text asks for them.
struct Stamps {
    std::vector<Stamp> entries;
    size_t index = 0;
};

// A temporary file of the call, removed when the object goes.
class TempFile
{
public:
    ~TempFile() { drop(); }
    // Any file held before is removed first, so the object owns one file at most. The path is kept
    // only when a name was made, which leaves drop() nothing to remove after a failure.
    bool create(const TEXTINFO_V5* ti, const char* base)
    {
        drop();
        char name[1024] = {};
        const char* made =
            (ti->Option1 & QF_OPT1_TMPNAM1) ? VYR_ASC_tmpnam1(base, name) : VYR_ASC_tmpnam(name);
        if (!made)
            return false;
        path_ = name;
        return true;
    }
    const std::string& path() const { return path_; }
    // Clearing the path makes a second call, or the destructor after an early drop, do nothing.
    void drop()
    {
        if (!path_.empty())
            VYR_ASC_remove(path_.c_str());
        path_.clear();
    }

private:
    std::string path_;
};

// An open file closed when the object goes.
struct Handle {
    FILE* f = nullptr;
    ~Handle() { close(); }
    void close()
    {
        if (f)
            VYR_FileClose(f);
        f = nullptr;
    }
};

// The state of one wrtText call. The pointers are borrowed from the caller and must outlive it;
// the node lists come from readIndex and are then walked by writeTexts and writeCell.
struct Ctx {
    Input* in = nullptr;
    Sink* sink = nullptr;
    const TEXTINFO_V5* ti = nullptr;
    uint32_t option = 0;
    FILE* log = nullptr;
    const char* basePath = "";
    ConvertSpec spec;
    std::vector<Node> texts;
    std::vector<std::vector<Node>> cells;
    // Nothing in the text names its cell: each cell mark met outside a cell takes the next list,
    // so this must go up by one per mark to keep text and table in step.
    size_t cellIndex = 0;
    bool inCell = false;
    // A cell is written in the middle of a text, so it has its own stamps; sharing one set would
    // lose the outer text's place.
    Stamps stamps, cellStamps;
    // Shift_JIS bytes gathered by segment, stamp and writeCell, and emptied by writePending.
    std::vector<uint8_t> pending;
    int held = -1; // a lead byte kept back from the previous run
    uint64_t conversions = 0;
    bool limitReached = false;
    int64_t written = 0;

    bool limitOn() const { return (option & QF_OPT_LIMIT) != 0; }
    bool full() const { return limitOn() && (limitReached || written >= ti->Size); }
    void logf(const char* text) const { vyr_logfprintf(option, log, "%s", text); }
};

uint16_t be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

uint32_t be32(const uint8_t* p)
{
    // The top byte is widened to unsigned before the shift, because 0x80 or more moved up 24 bits
    // does not fit a signed int.
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

int getBlock(Ctx& c, uint32_t n, uint8_t* buf)
{
    if (n == 0 || !c.in->read((int64_t(n) - 1) * kBlock, buf, kBlock))
        return QF_ERR_READ;
    return QF_OK;
}

// Follows the block chain from `first`, handing each block's data bytes to
// sink(bytes, n) (which answers a status). Every block must lie beyond the
// one before, so a chain ends within the file.
template <class F> int followChain(Ctx& c, uint32_t first, bool counted, F&& sink)
{
    // An ordinary block holds 254 data bytes and a link. A run instead opens with a block that has
    // a count and 254 data bytes, goes on with whole blocks of 256 data bytes, and ends with an
    // ordinary block whose link carries the chain on. The blocks of a run follow each other in the
    // file, so no link is needed between them.
    uint8_t buf[kBlock];
    uint32_t blk = first;
    // Starts below 0 so that block 1, at offset 0, is accepted as the first block.
    int64_t previous = -1;
    bool runStart = false;
    uint32_t runLeft = 0; // further whole blocks of a run
    uint64_t blocks = 0;
    for (;;) {
        if (blk == 0)
            return QF_OK;
        const int64_t at = (int64_t(blk) - 1) * kBlock;
        if (at <= previous)
            return QF_ERR_READ;
        if (counted && (c.option & QF_OPT_WALK_LIMIT) && ++blocks > QF_WALK_LIMIT)
            return QF_ERR_WALK_LIMIT;
        if (int st = getBlock(c, blk, buf))
            return st;
        previous = at;
        int st;
        if (runStart) {
            const uint16_t count = be16(buf);
            st = sink(buf + 2, size_t(kBlock - 2));
            runStart = false;
            // The count takes in the opening block and the closing ordinary one. A count of 4
            // leaves 2 whole blocks between them; 2 or less leaves none, and the very next block
            // is read as ordinary.
            runLeft = count >= 3 ? count - 2u : 0;
            ++blk;
        } else if (runLeft > 0) {
            st = sink(buf, size_t(kBlock));
            --runLeft;
            ++blk;
        } else {
            st = sink(buf, size_t(kBlock - 2));
            const uint16_t link = be16(buf + kBlock - 2);
            if (link == 0)
                return st;
            if (link <= 0x8000) {
                blk = link;
            } else {
                // A link above 0x8000 is a negated block number that opens a run: 0xFFFB gives
                // 0x10000 - 0xFFFB = block 5.
                blk = 0x10000u - link;
                runStart = true;
            }
        }
        if (st != QF_OK)
            return st;
    }
}

// ---- the index ---------------------------------------------------------------

int makeIndexTemp(Ctx& c, TempFile& temp)
{
    if (!temp.create(c.ti, c.basePath))
        return QF_ERR_OPEN_OUTPUT;
    Handle h;
    h.f = VYR_FileOpen(temp.path().c_str(), "wb");
    if (!h.f)
        return QF_ERR_OPEN_INPUT;
    int st = followChain(c, 3, true, [&](const uint8_t* p, size_t n) {
        return VYR_FileWrite(p, 1, n, h.f) == static_cast<int>(n) ? QF_OK : QF_ERR_READ;
    });
    // A close that fails is treated like a failed write, but an earlier error is kept. Setting the
    // handle to null afterwards stops its destructor from closing the file again.
    if (VYR_FileClose(h.f) != 0 && st == QF_OK)
        st = QF_ERR_READ;
    h.f = nullptr;
    return st;
}

struct SeqReader {
    Input& in;
    int64_t pos = 0;
    bool read(size_t n, uint8_t* dst)
    {
        if (!in.read(pos, dst, n))
            return false;
        pos += static_cast<int64_t>(n);
        return true;
    }
    // The step is clamped so that a huge length cannot overflow the position. Landing exactly on
    // the end is accepted, and the next read fails there.
    bool skip(uint64_t n)
    {
        pos += static_cast<int64_t>(std::min<uint64_t>(n, uint64_t(INT64_MAX / 2)));
        return pos <= in.size();
    }
    bool u32(uint32_t& v)
    {
        uint8_t b[4];
        if (!read(4, b))
            return false;
        v = be32(b);
        return true;
    }
    bool u16(uint16_t& v)
    {
        uint8_t b[2];
        if (!read(2, b))
            return false;
        v = be16(b);
        return true;
    }
};

// The list must not be empty: its last node is a blank slot, which is filled here before a new
// blank is added. readIndex drops the final blank of the text list, but the cell lists keep
// theirs, and writeCell turns it into a line end.
void setCurrent(std::vector<Node>& list, uint16_t block, uint16_t kind)
{
    list.back() = Node{block, kind};
    list.push_back(Node{});
}

int readIndex(Ctx& c, const TempFile& temp)
{
    Handle h;
    h.f = VYR_FileOpen(temp.path().c_str(), "rb");
    if (!h.f)
        return QF_ERR_OPEN_INPUT;
    Input in(h.f);
    SeqReader r{in};
    uint32_t len;
    uint16_t n;
    // Passes over the parts before the records: a block with its length in front, 4 bytes, a
    // counted table of 54-byte entries, and two more blocks with their lengths in front.
    if (!r.u32(len) || !r.skip(len) || !r.skip(4) || !r.u16(n) || !r.skip(uint64_t(n) * 54) ||
        !r.u32(len) || !r.skip(len) || !r.u32(len) || !r.skip(len))
        return QF_ERR_READ;
    c.texts.assign(1, Node{});
    c.cells.clear();
    // Remembers that the state 2 record has been read, so that a later request for it from state 9
    // or 10 goes on to state 4 instead.
    bool sawTwo = false;
    bool more = false;
    uint8_t rec[128];
    int state = 1;
    // Each state reads one record, whose closing word chooses the next state; 0 ends the pass. The
    // first pass starts at state 1. Another starts at state 5 as long as the last state 4 or 5
    // record of the pass before had a nonzero word at offset 80.
    for (bool firstPass = true; firstPass || more; firstPass = false) {
        state = firstPass ? 1 : 5;
        more = false;
        while (state != 0) {
            switch (state) {
            case 1:
            case 2: {
                if (!r.read(103, rec))
                    return QF_ERR_READ;
                const uint16_t w = be16(rec + 101);
                if (state == 2) {
                    sawTwo = true;
                    state = w != 0 ? 4 : 3;
                } else {
                    state = w == 0 ? 3 : w == 2 ? 2 : 0;
                }
                break;
            }
            case 3: {
                if (!r.read(28, rec))
                    return QF_ERR_READ;
                const uint16_t block = be16(rec + 26);
                setCurrent(c.texts, block, be16(rec + 2) == 72 ? 1 : 2);
                // The size of the record that follows depends on this one: 51 bytes after a text
                // with a block, 63 after one without.
                state = block != 0 ? 9 : 10;
                break;
            }
            case 4:
            case 5: {
                // Both forms have the word at offset 80, but the state 4 form is 3 bytes longer,
                // which moves its closing word from 86 to 89. Only the state 4 form adds a text.
                const size_t size = state == 4 ? 91 : 88;
                if (!r.read(size, rec))
                    return QF_ERR_READ;
                more = be16(rec + 80) != 0;
                const uint16_t l = be16(rec + (state == 4 ? 89 : 86));
                if (state == 4)
                    setCurrent(c.texts, be16(rec + 38), 3);
                state = l == 1 ? 6 : l == 0 ? 8 : 0;
                break;
            }
            case 6: {
                uint32_t m;
                if (!r.skip(98) || !r.u32(m) || !r.skip(uint64_t(m) + 10))
                    return QF_ERR_READ;
                // Opens the list of the next cell with its one blank slot, as setCurrent requires.
                // The state 7 records that follow fill it.
                if (c.cells.size() < kMaxCells)
                    c.cells.push_back(std::vector<Node>(1));
                state = 7;
                break;
            }
            case 7: {
                if (!r.read(28, rec))
                    return QF_ERR_READ;
                const uint16_t block = be16(rec + 26);
                const size_t second = block != 0 ? 51 : 87;
                uint8_t tail[128];
                if (!r.read(second, tail))
                    return QF_ERR_READ;
                if (c.cells.empty())
                    c.cells.push_back(std::vector<Node>(1));
                setCurrent(c.cells.back(), block, block != 0 ? 1 : 0);
                // 0 brings another node for the same cell, 1 or 0xFFFF a new cell, and 0xFEFF or
                // 0xFFFE the state 8 records after the cells.
                const uint16_t l = be16(tail + second - 2);
                if (l == 0)
                    state = 7;
                else if (l == 1 || l == 0xFFFF)
                    state = 6;
                else if (l == 0xFEFF || l == 0xFFFE)
                    state = 8;
                else
                    state = 0;
                break;
            }
            case 8: {
                // A short read here is the end of the index.
                if (!r.read(79, rec)) {
                    // Without this, a set flag would start another pass at state 5, whose read
                    // would fail and turn the texts already gathered into an error.
                    more = false;
                    state = 0;
                    break;
                }
                setCurrent(c.texts, be16(rec + 26), 8);
                state = be16(rec + 77) == 2 ? 0 : 8;
                break;
            }
            case 9:
            case 10: {
                const size_t size = state == 9 ? 51 : 63;
                if (!r.read(size, rec))
                    return QF_ERR_READ;
                const uint16_t w = be16(rec + size - 2);
                state = w == 0 ? 3 : w == 2 ? (sawTwo ? 4 : 2) : 0;
                break;
            }
            default:
                state = 0;
            }
        }
    }
    c.texts.pop_back();
    return QF_OK;
}

// ---- text descriptors ----------------------------------------------------------

struct Descriptor {
    // The length is the number of text bytes used in that block. It comes straight from the file
    // and may exceed 256, so the users of the list cut it to the block size.
    std::vector<std::pair<uint16_t, uint16_t>> runs; // block, length
};

// Reads a descriptor of `size` bytes through read(at, 4, &v), which gives
// the big-endian u32 at `at`: the run list into `d`, the stamp table into
// `stamps`. A run list longer than the descriptor gives the entries it
// holds; a stamp table that does not lie within it gives no stamps.
template <class Read>
void parseDescriptor(Read&& read, uint64_t size, bool cellQuirk, Descriptor& d, Stamps& stamps)
{
    // The layout is a head word, the run list's byte length n, n bytes of runs, two parts with
    // their lengths in front, and the stamp table with its length in front. Runs are stored before
    // the later parts are looked at, so a damaged tail costs the stamps and not the text.
    d.runs.clear();
    stamps = Stamps{};
    uint32_t head, n;
    if (!read(0, 4, &head) || !read(4, 4, &n))
        return;
    if (head != 0 && n != 0) {
        // n counts bytes, not entries, and is cut to what follows the two leading words. A tail of
        // less than 4 bytes is ignored, so n = 10 gives 2 runs.
        const uint64_t have = size > 8 ? std::min<uint64_t>(n, size - 8) : 0;
        for (uint64_t i = 0; i + 4 <= have; i += 4) {
            uint32_t e;
            if (!read(8 + i, 4, &e))
                break;
            // The high half is the block and the low half the length: 0x00120080 is 128 bytes of
            // block 18.
            d.runs.emplace_back(static_cast<uint16_t>(e >> 16), static_cast<uint16_t>(e));
        }
    }
    // The full n is skipped here, even when the run list was passed over or cut. The 64-bit
    // position keeps sums of 32-bit lengths from wrapping back into the data.
    uint64_t at = 8 + uint64_t(n);
    for (int s = 0; s < 2; ++s) {
        uint32_t l;
        if (!read(at, 4, &l))
            return;
        at += 4 + uint64_t(l);
    }
    uint32_t s;
    if (!read(at, 4, &s))
        return;
    at += 4;
    // In a cell's descriptor a length of 20 marks an extra part before the stamps: its 20 bytes
    // are passed over and the word after them is the real table length. In other texts 20 is taken
    // as the table length itself and gives 2 stamps.
    if (cellQuirk && s == 20) {
        if (!read(at + 20, 4, &s))
            return;
        at += 24;
    }
    if (s < 8 || at + s > size)
        return;
    for (uint64_t i = 0; i + 8 <= s; i += 8) {
        uint32_t key, mac;
        if (!read(at + i, 4, &key) || !read(at + i + 4, 4, &mac))
            break;
        stamps.entries.push_back(Stamp{static_cast<uint8_t>(key >> 24), mac});
    }
}

int gatherInMemory(Ctx& c, uint32_t first, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    return followChain(c, first, true, [&](const uint8_t* p, size_t n) {
        // Checked before the bytes are added. From ordinary blocks, 129 pieces of 254 bytes make
        // 32766 and still fit; the next piece is refused. writeTexts takes this status as the
        // signal to use a temporary file, while for a cell it is the final error.
        if (bytes.size() + n >= kMemoryText)
            return QF_ERR_MEMORY;
        bytes.insert(bytes.end(), p, p + n);
        return QF_OK;
    });
}

int descriptorInMemory(Ctx& c, uint32_t first, bool cell, Descriptor& d, Stamps& stamps)
{
    std::vector<uint8_t> bytes;
    if (int st = gatherInMemory(c, first, bytes))
        return st;
    auto read = [&](uint64_t at, size_t n, uint32_t* v) {
        if (at + n > bytes.size())
            return false;
        *v = be32(bytes.data() + at);
        return true;
    };
    parseDescriptor(read, bytes.size(), cell, d, stamps);
    return QF_OK;
}

int descriptorInTemp(Ctx& c, uint32_t first, Descriptor& d, Stamps& stamps)
{
    TempFile temp;
    if (!temp.create(c.ti, c.basePath))
        return QF_ERR_OPEN_OUTPUT;
    // Declared after the temporary file and so destroyed before it: on every return the file is
    // closed first and then removed.
    Handle h;
    h.f = VYR_FileOpen(temp.path().c_str(), "wb");
    if (!h.f)
        return QF_ERR_OPEN_INPUT;
    int st = followChain(c, first, true, [&](const uint8_t* p, size_t n) {
        return VYR_FileWrite(p, 1, n, h.f) == static_cast<int>(n) ? QF_OK : QF_ERR_READ;
    });
    // The writing handle is closed before the file is opened again, so the reader below finds
    // everything that was written.
    h.close();
    if (st != QF_OK)
        return st;
    h.f = VYR_FileOpen(temp.path().c_str(), "rb");
    if (!h.f)
        return QF_ERR_OPEN_INPUT;
    Input in(h.f);
    uint32_t head, n;
    // parseDescriptor returns quietly with no runs when it cannot read these two words, so an
    // unreadable file has to be reported here.
    if (!in.u32be(0, head) || !in.u32be(4, n))
        return QF_ERR_READ;
    auto read = [&](uint64_t at, size_t len, uint32_t* v) {
        return len == 4 && in.u32be(static_cast<int64_t>(at), *v);
    };
    parseDescriptor(read, static_cast<uint64_t>(in.size()), false, d, stamps);
    return QF_OK;
}

// Looks only at the first block to choose the route without gathering the chain. A chain never
// starts inside a run, so the run list length is at byte 4 of that block. A failed read answers
// false, and the in-memory route then meets the failure and reports it.
bool largeText(Ctx& c, uint32_t first)
{
    uint8_t buf[kBlock];
    return getBlock(c, first, buf) == QF_OK && be32(buf + 4) > kLargeRunList;
}

// ---- output ----------------------------------------------------------------------

int writePending(Ctx& c)
{
    // Joins the byte kept from the last run with the pending bytes, converts the whole characters
    // and writes them. A character split between two blocks survives this way: a run ending in
    // 0x93 keeps that byte back, and it is put before the 0xFA that opens the next run.
    std::vector<uint8_t> run;
    if (c.held >= 0)
        run.push_back(static_cast<uint8_t>(c.held));
    c.held = -1;
    run.insert(run.end(), c.pending.begin(), c.pending.end());
    c.pending.clear();
    const size_t n = vyrjpwp::wholeSjis(run.data(), run.size());
    if (n < run.size())
        c.held = run.back();
    if (n == 0)
        return QF_OK;
    std::vector<uint8_t> out;
    // The flag is true for the first conversion of the call only, and a failed one counts as well.
    if (!vyrjpwp::convert(c.spec, c.conversions++ == 0, run.data(), n, out))
        return QF_OK; // this run is lost, the rest goes on
    size_t len = out.size();
    // Compares with the room left: with a Size of 1000 and 990 written, 25 converted bytes are cut
    // to fit 10.
    if (c.limitOn() && static_cast<int64_t>(len) > c.ti->Size - c.written) {
        len = vyrjpwp::cutTo(out.data(), len, c.ti->Size - c.written, c.ti);
        c.limitReached = true;
    }
    if (len > 0 && !c.sink->write(out.data(), len))
        return QF_ERR_WRITE;
    c.written += static_cast<int64_t>(len);
    // The cut may give less than the room left. Raising the count to Size, say from 999 to 1000,
    // lets textFile see that the limit was reached.
    if (c.limitReached)
        c.written = std::max<int64_t>(c.written, c.ti->Size);
    return QF_OK;
}

struct MacTime {
    int year, month, day, weekday, hour, minute, second;
};

bool leap(int y)
{
    if (y % 4 != 0)
        return false;
    return y < 1582 || y % 100 != 0 || y % 400 == 0;
}

// Day 0 is 1 January 1904, a Friday, so weekday 0 is Friday. For example, 5184000 seconds are 60
// whole days: 31 go to January and 29 to February of a leap year, which leaves 1 March 1904,
// weekday 60 % 7 = 4, a Tuesday.
MacTime macTime(uint32_t v)
{
    MacTime t{};
    const uint32_t days = v / 86400;
    t.weekday = static_cast<int>(days % 7);
    // 126230400 seconds are 1461 days, one leap year and three common ones. A 32-bit count ends in
    // 2040, and 2000 is a leap year, so every such group starts with a leap year and the same
    // division holds over the whole range.
    t.year = 1904 + 4 * static_cast<int>(v / 126230400u);
    uint32_t d = days % 1461;
    for (;;) {
        const uint32_t len = leap(t.year) ? 366 : 365;
        if (d < len)
            break;
        d -= len;
        ++t.year;
    }
    static const int kMonths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int day = static_cast<int>(d) + 1;
    t.month = 1;
    for (int m = 0; m < 12; ++m) {
        const int len = kMonths[m] + (m == 1 && leap(t.year) ? 1 : 0);
        if (day <= len)
            break;
        day -= len;
        ++t.month;
    }
    t.day = day;
    t.hour = static_cast<int>((v / 3600) % 24);
    t.minute = static_cast<int>((v / 60) % 60);
    t.second = static_cast<int>(v % 60);
    return t;
}

// Shift_JIS words of the date and time styles.
#define SJ_SHOWA "\x8F\xBA\x98\x61"
// These are macros so that they join the neighbouring literals into one format string. The second
// byte of a Shift_JIS character is 0x40 or higher, so none of them can hold a stray percent sign.
#define SJ_HEISEI "\x95\xBD\x90\xAC"
#define SJ_YEAR "\x94\x4E"
#define SJ_MONTH "\x8C\x8E"
#define SJ_DAY "\x93\xFA"
#define SJ_WEEKDAY "\x97\x6A\x93\xFA"
#define SJ_AM "\x8C\xDF\x91\x4F"
#define SJ_PM "\x8C\xDF\x8C\xE3"
#define SJ_HOUR "\x8E\x9E"
#define SJ_MINUTE "\x95\xAA"

// Indexed by MacTime::weekday, so the order must start with the weekday of 1 January 1904.
const char* const kWeekdays[7] = {"\x8B\xE0", "\x93\x79", "\x93\xFA", "\x8C\x8E",
                                  "\x89\xCE", "\x90\x85", "\x96\xD8"};

std::string formatStamp(int code, const MacTime& t)
{
    char buf[64] = {};
    const bool heisei = t.year >= 1989;
    // The era is chosen by the year alone: 1989 becomes year 1 of the later era and 1988 year 63
    // of the earlier one.
    const int era = heisei ? t.year - 1988 : t.year - 1925;
    // Runs from 0 to 11, so noon and midnight both give 0. Numbers are not padded: 12:05 comes out
    // as "0:5 PM" in style 26.
    const int hour12 = t.hour >= 12 ? t.hour - 12 : t.hour;
    switch (code) {
    case 21:
        std::snprintf(buf, sizeof buf, "%d.%d.%d", t.year >= 2000 ? t.year - 2000 : t.year - 1900,
                      t.month, t.day);
        break;
    case 22:
        std::snprintf(buf, sizeof buf, "%s%d" SJ_YEAR "%d" SJ_MONTH "%d" SJ_DAY,
                      heisei ? SJ_HEISEI : SJ_SHOWA, era, t.month, t.day);
        break;
    case 23:
        std::snprintf(buf, sizeof buf, "%d" SJ_YEAR "%d" SJ_MONTH "%d" SJ_DAY, t.year, t.month,
                      t.day);
        break;
    case 24:
        std::snprintf(buf, sizeof buf, "%s%d" SJ_YEAR "%d" SJ_MONTH "%d" SJ_DAY "%s" SJ_WEEKDAY,
                      heisei ? SJ_HEISEI : SJ_SHOWA, era, t.month, t.day, kWeekdays[t.weekday]);
        break;
    case 25:
        std::snprintf(buf, sizeof buf, "%d" SJ_YEAR "%d" SJ_MONTH "%d" SJ_DAY "%s" SJ_WEEKDAY,
                      t.year, t.month, t.day, kWeekdays[t.weekday]);
        break;
    case 26:
        std::snprintf(buf, sizeof buf, t.hour < 12 ? "%d:%d AM" : "%d:%d PM", hour12, t.minute);
        break;
    case 27:
        std::snprintf(buf, sizeof buf, "%d:%d", t.hour, t.minute);
        break;
    case 28:
        std::snprintf(buf, sizeof buf, "%s%d" SJ_HOUR "%d" SJ_MINUTE, t.hour < 12 ? SJ_AM : SJ_PM,
                      hour12, t.minute);
        break;
    case 29:
        std::snprintf(buf, sizeof buf, "%d" SJ_HOUR "%d" SJ_MINUTE, t.hour, t.minute);
        break;
    }
    return std::string(buf, std::min<size_t>(std::strlen(buf), 50));
}

// Entries passed over in the search are not seen again. With keys 21, 26, 21, a request for 26
// uses the second entry, and a following 21 takes the third, not the first. A key that is not
// found uses up the rest of the table.
void stamp(Ctx& c, int code)
{
    Stamps& s = c.inCell ? c.cellStamps : c.stamps;
    while (s.index < s.entries.size() && s.entries[s.index].key != code)
        ++s.index;
    if (s.index >= s.entries.size())
        return;
    const uint32_t v = s.entries[s.index++].mac;
    if (v == 0)
        return;
    const std::string text = formatStamp(code, macTime(v));
    c.pending.insert(c.pending.end(), text.begin(), text.end());
}

// Declared ahead because writeCell and segment call each other.
int segment(Ctx& c, const uint8_t* p, size_t n);

int writeCell(Ctx& c)
{
    // A cell's own text never opens a cell again: the cell being written
    // would be taken once more, without end.
    if (c.inCell)
        return QF_OK;
    if (c.cellIndex >= c.cells.size()) {
        ++c.cellIndex;
        return QF_OK;
    }
    c.inCell = true;
    int st = QF_OK;
    // The list stays valid through the loop: a cell mark inside the cell returns at once, so
    // neither the index nor the table changes meanwhile.
    for (const Node& node : c.cells[c.cellIndex]) {
        if (c.full())
            break;
        // A node without a block is an empty line of the cell; the blank left at the end of each
        // list ends the cell's text in the same way.
        if (node.block == 0) {
            c.pending.push_back(0x0D);
            if ((st = writePending(c)) != QF_OK)
                break;
            continue;
        }
        Descriptor d;
        if ((st = descriptorInMemory(c, node.block, true, d, c.cellStamps)) != QF_OK)
            break;
        // One byte longer than a block, so that the line end fits even after a run that fills all
        // 256 bytes.
        uint8_t buf[kBlock + 1];
        for (const auto& run : d.runs) {
            if (c.full())
                break;
            if ((st = getBlock(c, run.first, buf)) != QF_OK)
                break;
            const size_t len = std::min<size_t>(run.second, kBlock);
            buf[len] = 0x0D;
            if ((st = segment(c, buf, len + 1)) != QF_OK)
                break;
        }
        c.cellStamps = Stamps{};
        if (st != QF_OK)
            break;
    }
    // Done on failure and at the limit too, so that the index and the flag are right however the
    // loop was left.
    ++c.cellIndex;
    c.inCell = false;
    return st;
}

// Each turn handles one cell mark, one stamp code, one dropped byte or one stretch of text, and
// writes what is pending before the next turn. This keeps stamps and cells in their place among
// the text and lets the loop test the limit after every piece.
int segment(Ctx& c, const uint8_t* p, size_t n)
{
    size_t i = 0;
    while (i < n && !c.full()) {
        const uint8_t b = p[i];
        int st = QF_OK;
        if (b == 15) {
            ++i;
            st = writeCell(c);
        } else if (b >= 21 && b <= 29) {
            ++i;
            stamp(c, b);
        } else if (b == 2 || b == 4 || b == 5 || b == 31) {
            // These bytes are dropped only where a stretch would begin. Inside one, 4 and 5 become
            // a space and 31 a line end: 31 'A' 31 'B' gives 'A', a line end and 'B'.
            ++i;
        } else {
            while (i < n) {
                const uint8_t x = p[i];
                if (x == 2 || x == 15 || (x >= 21 && x <= 29))
                    break;
                if (x == 3 || x == 11 || x == 12 || x == 31) {
                    c.pending.push_back(0x0D);
                } else if (x == 4 || x == 5 || x == 7) {
                    c.pending.push_back(0x20);
                } else {
                    c.pending.push_back(x);
                    // The second byte of a character is copied without a look, so it cannot be
                    // taken for a control code or another lead byte. A lead byte that ends the
                    // segment goes in alone and is kept back by writePending.
                    if (vyrjpwp::isSjisLead(x) && i + 1 < n)
                        c.pending.push_back(p[++i]);
                }
                ++i;
            }
        }
        if (st == QF_OK && !c.pending.empty())
            st = writePending(c);
        if (st != QF_OK)
            return st;
    }
    return QF_OK;
}

int writeTexts(Ctx& c)
{
    uint64_t nodes = 0;
    uint8_t buf[kBlock];
    for (const Node& node : c.texts) {
        if (c.full())
            break;
        if ((c.option & QF_OPT_WALK_LIMIT) && ++nodes > QF_WALK_LIMIT)
            return QF_ERR_WALK_LIMIT;
        // Unlike in a cell, a node without a block adds no line end here.
        if (node.block == 0)
            continue;
        Descriptor d;
        int st;
        if (largeText(c, node.block)) {
            st = descriptorInTemp(c, node.block, d, c.stamps);
        } else {
            st = descriptorInMemory(c, node.block, false, d, c.stamps);
            // Too much for memory is not yet an error for a text: the chain is walked again from
            // its start into a temporary file, and the descriptor is filled from there.
            if (st == QF_ERR_MEMORY)
                st = descriptorInTemp(c, node.block, d, c.stamps);
        }
        if (st != QF_OK)
            return st;
        for (const auto& run : d.runs) {
            if (c.full())
                break;
            if ((st = getBlock(c, run.first, buf)) != QF_OK)
                return st;
            if ((st = segment(c, buf, std::min<size_t>(run.second, kBlock))) != QF_OK)
                return st;
        }
        c.stamps = Stamps{};
    }
    return QF_OK;
}

int textFile(Ctx& c)
{
    c.logf("\n\nVYR_WRT Call The Function:\"mw_prepare()\".");
    TempFile index;
    c.logf("\n\nVYR_WRT Call The Function:\"mw_getindextemp()\".");
    if (int st = makeIndexTemp(c, index))
        return st;
    c.logf("\n\nVYR_WRT Call The Function:\"mw_getindexdata()\".");
    if (int st = readIndex(c, index))
        return st;
    // Everything needed is now in the node lists, so the index file goes before the texts make
    // temporary files of their own.
    index.drop();
    c.logf("\n\nVYR_WRT Call The Function:\"mw_getdata()\".");
    const int st = writeTexts(c);
    // A failed write is the caller's to know, whatever reached the output.
    if (st == QF_ERR_WRITE)
        return st;
    // With no output at all, any other status, a read error included, is reported as no text. Once
    // something was written, a reached limit comes before the status of the walk.
    if (c.written == 0)
        return QF_ERR_NO_TEXT;
    if (c.limitOn() && c.written >= c.ti->Size)
        return QF_ERR_LIMIT;
    return st;
}

} // namespace

int wrtText(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti)
{
    if (!src || !ti || (!dst && !os))
        return QF_ERR_ARGUMENT;
    Handle in;
    in.f = VYR_FileOpen(src, "rb");
    Handle out;
    if (dst)
        out.f = VYR_FileOpen(dst, "wb");
    // Opening for writing has already created the output, so it is closed and removed again when
    // the source cannot be opened.
    if (!in.f || (dst && !out.f)) {
        if (out.f) {
            out.close();
            VYR_FileRemove(dst);
        }
        return QF_ERR_OPEN_INPUT;
    }
    const char* base = dst ? dst : src;
    char logName[1024] = {};
    GetLogFileName(base, "", logName);
    FILE* log = vyr_logfopen(ti->Option, logName);
    vyr_logfprintf(ti->Option, log, "%s", "\nVYR_WRT FILE BEGIN:\n\nThe File Name is:\n");
    vyr_logfprint_path(ti->Option, log, src);
    vyr_logfprintf(ti->Option, log, "%s", "\n\nVYR_WRT Now Malloc The Memery.");
    Input input(in.f);
    Sink sink;
    sink.file = out.f;
    sink.stream = os;
    int st;
    int64_t written = 0;
    // The context lives inside the block, so its lists are freed before the files are closed. The
    // byte count is copied out for the decision below; if memory runs out it stays 0.
    try {
        Ctx c;
        c.in = &input;
        c.sink = &sink;
        c.ti = ti;
        c.option = ti->Option;
        c.log = log;
        c.basePath = base;
        c.spec.source = "Shift_JIS";
        c.spec.sourceBigEndian = 0;
        c.spec.output = ti;
        c.spec.language = "";
        c.spec.lineEnd = GetSeparator(ti->Option);
        c.spec.stripWidth = VYR_GetGroupCharWidth("Shift_JIS");
        st = textFile(c);
        written = c.written;
    } catch (const std::bad_alloc&) {
        st = QF_ERR_MEMORY;
    }
    in.close();
    if (out.f) {
        // Data may fail to reach the file only at the close, so that failure replaces a good
        // result, but never an earlier error.
        if (VYR_FileClose(out.f) != 0 && (st == QF_OK || st == QF_ERR_LIMIT))
            st = QF_ERR_WRITE;
        out.f = nullptr;
        // The output stays only for a reached limit or a success that wrote something; after any
        // other status a partly written file is removed. Bytes already sent to a stream are not
        // taken back.
        if (!(st == QF_ERR_LIMIT || (st == QF_OK && written > 0)))
            VYR_FileRemove(dst);
    }
    vyr_logfprintf(ti->Option, log, "%s", "\n\nVYR_WRT Now Free The Memory.");
    vyr_logfprintf(ti->Option, log, "%s", "\n\nVYR_WRT FILE CLOSED.");
    if (log)
        vyr_logfclose(ti->Option, log);
    return st;
}

} // namespace vyrwrt
