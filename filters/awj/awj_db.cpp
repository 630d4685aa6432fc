// Database data sets: field definitions, the display order of the records,
// and the record values stored column by column in chunks of 64 records,
// collected as one table row per display row and one column per field.
#include "awj_internal.h"

#include <cmath>
#include <cstring>
#include <map>

namespace vyrawj {

namespace {

// The parser reads byte 121 of each definition, so a definition shorter than 122 bytes would send
// it into the next one or past the chunk.
constexpr size_t kMinDefinition = 122;
constexpr uint32_t kMaxSlotEntries = 521;

// One extra block of a field from the file: nothing for length 0; with
// mustHold a length of 0 fails too.
int extraBlock(AwjFile* c, DBFIELD* f, bool mustHold)
{
    uint8_t w[4];
    if (Awj_read(w, 1, 4, c) < 1)
        return QF_ERR_IO;
    const int32_t b = Get4wc(w);
    if (b < 0 || (mustHold && b == 0))
        return QF_ERR_IO;
    if (b == 0)
        return QF_OK;
    if (b > RemainingBytes(c))
        return QF_ERR_IO;
    // The block is appended with its length word in front, so Extra can hold several blocks back
    // to back and a reader can tell where each one ends.
    const size_t at = f->Extra.size();
    f->Extra.resize(at + 4 + static_cast<size_t>(b));
    std::memcpy(&f->Extra[at], w, 4);
    if (Awj_read(&f->Extra[at + 4], 1, static_cast<size_t>(b), c) != b)
        return QF_ERR_IO;
    return QF_OK;
}

// Takes the blocks that follow the field definitions in the file. How many there are depends on
// the type, and nothing in the stream marks the end of a field's share, so a wrong count here
// shifts every later read.
int extraBlocks(AwjFile* c, DBFIELD* f)
{
    const bool second = f->Subtype == 8 && (f->FieldFlags & 0x80);
    int st = QF_OK;
    switch (f->Type) {
    case 0:
    case 5:
    case 7:
    case 8:
        st = extraBlock(c, f, false);
        if (st == QF_OK && second)
            st = extraBlock(c, f, true);
        return st;
    case 4:
    case 6:
        // Both blocks are read even when the first is empty, because an empty block still takes up
        // its four-byte length word.
        st = extraBlock(c, f, false);
        return st == QF_OK ? extraBlock(c, f, false) : st;
    case 10:
    case 11:
        if (!c->tr->dbTypes10And11Extra)
            return QF_OK;
        st = extraBlock(c, f, false);
        if (st == QF_OK && second)
            st = extraBlock(c, f, true);
        return st;
    default:
        return QF_OK;
    }
}

// One cell record (rec, avail bytes up to its chunk block's end) into node:
// 0 a value, -1 no value, else a status.
int GetDBBody(const uint8_t* rec, size_t avail, AwjFile* c, CELLNODE* node)
{
    // The column number comes from the cell table and the field list from an earlier block, so the
    // two have to be matched before indexing.
    if (c->Fields.empty() || node->Col >= c->Fields.size())
        return QF_ERR_IO;
    if (avail < 4)
        return QF_ERR_IO;
    const DBFIELD& f = c->Fields[node->Col];
    // A number sits behind the record's four-byte head and takes ten bytes, hence the minimum of
    // 14.
    auto number = [&](double* v) {
        if (avail < 14)
            return false;
        *v = getfloat(rec + 4);
        return true;
    };
    auto text = [&](size_t len) {
        if (4 + len > avail)
            return false;
        node->Text.assign(reinterpret_cast<const char*>(rec + 4), len);
        node->HasText = true;
        return true;
    };
    double v = 0;
    switch (f.Type) {
    case 0: {
        // The length is split over two bytes: with 1 left after the mask and 0x2C in the next byte
        // it is 256 + 44 = 300.
        const size_t len = (static_cast<size_t>(rec[2] & c->tr->dbTextHighMask) << 8) | rec[3];
        if (len == 0)
            return -1;
        node->Kind = 16;
        return text(len) ? QF_OK : QF_ERR_IO;
    }
    case 1:
    case 2:
    case 3:
        if (!number(&v))
            return QF_ERR_IO;
        node->Kind = f.Type == 1 ? (f.Subtype == 7 ? 11 : 15) : f.Type == 2 ? 13 : 14;
        node->Value = v;
        return QF_OK;
    case 4:
    case 6: {
        node->Kind = 16;
        if (f.Extra.size() <= 4 || !number(&v))
            return QF_ERR_IO;
        const double k = std::trunc(v);
        // Written as a negated comparison so that NaN is also turned away before the cast to an
        // integer below. A value of 0.9 truncates to 0 and gives an empty cell.
        if (!(k >= 1) || k > 65536)
            return -1;
        // The choices are length-prefixed strings behind the block's length word, counted from 1.
        // With a total of 7 and the entries 3 "Red" and 2 "No", end is 11; value 2 steps from
        // offset 4 to 8 and yields "No".
        const size_t total = static_cast<size_t>(static_cast<uint32_t>(Get4wc(f.Extra.data())));
        const size_t end = std::min(f.Extra.size(), total + 4);
        size_t at = 4;
        for (uint32_t i = 1; at < end; ++i) {
            const size_t l = f.Extra[at];
            if (at + 1 + l > end)
                break;
            if (i == static_cast<uint32_t>(k)) {
                node->Text.assign(reinterpret_cast<const char*>(&f.Extra[at + 1]), l);
                node->HasText = true;
                return l ? QF_OK : -1;
            }
            at += 1 + l;
        }
        return -1; // no such choice: an empty cell
    }
    case 5: {
        node->Kind = 16;
        if (!number(&v))
            return QF_ERR_IO;
        const double b = std::trunc(v);
        // NaN fails both comparisons and so ends as an error, like any other number that does not
        // truncate to 0 or 1.
        if (b != 0 && b != 1)
            return QF_ERR_IO;
        node->Text = b == 0 ? "0" : "1";
        node->HasText = true;
        return QF_OK;
    }
    case 7:
    case 8:
        // The top bit of the third byte tells a numeric result from a text one; CalcKind matters
        // only for the numeric kind, where it selects the cell's Kind.
        if (rec[2] & 0x80) {
            switch (f.CalcKind) {
            case 0:
            case 1:
                node->Kind = 12;
                break;
            case 2:
                node->Kind = 13;
                break;
            case 3:
                node->Kind = 14;
                break;
            default:
                return QF_ERR_IO;
            }
            if (!number(&v))
                return QF_ERR_IO;
            node->Value = v;
            return QF_OK;
        }
        node->Kind = 16;
        if (Get2wc(rec) <= 2) {
            node->Text = "#ERROR!";
            node->HasText = true;
            return QF_OK;
        }
        return text(rec[3]) ? QF_OK : QF_ERR_IO;
    default:
        return -1;
    }
}

} // namespace

// Parses the definitions from the chunk, then reads each field's extra blocks straight from the
// file. It must therefore run while the file stands right behind this chunk, before the next block
// word is read.
int dbFieldSet(const uint8_t* chunk, size_t length, AwjFile* c)
{
    if (length < 16)
        return QF_ERR_IO;
    const uint16_t F = Get2wc(chunk + 4);
    if (F > 256)
        return QF_ERR_IO;
    const size_t D = Get2wc(chunk + 10);
    c->Fields.clear();
    if (F == 0)
        return length == 16 ? QF_OK : QF_ERR_IO;
    // The length counts the 16-byte head too: two definitions of 122 bytes need exactly 260. The
    // result is kept until after the loop because an overlong name reports a different status when
    // the sizes agree.
    const bool agree = length == 16 + static_cast<size_t>(F) * D;
    if (D < kMinDefinition)
        return QF_ERR_IO;
    std::vector<DBFIELD> fields(F);
    for (size_t i = 0; i < F; ++i) {
        const size_t at = 16 + i * D;
        if (at + D > length)
            return QF_ERR_IO;
        const uint8_t* def = chunk + at;
        if (def[0] > 63)
            return agree ? QF_ERR_MEMORY : QF_ERR_IO;
        DBFIELD& f = fields[i];
        f.NameLen = def[0];
        f.Name.assign(reinterpret_cast<const char*>(def + 1), def[0]);
        f.Type = def[64];
        f.CalcKind = def[70];
        f.FieldFlags = def[118];
        f.Subtype = def[121];
    }
    if (!agree)
        return QF_ERR_IO;
    // The fields are handed over only once every definition has parsed, so a failure above leaves
    // the list empty rather than half filled.
    c->Fields = std::move(fields);
    // The extra blocks lie in the file in field order, so this loop must keep that order and stop
    // at the first failure.
    for (DBFIELD& f : c->Fields) {
        const int st = extraBlocks(c, &f);
        if (st != QF_OK)
            return st;
    }
    return QF_OK;
}

// Each entry names a field at its start and that field's style at offset 4. If a field is named
// twice, the later entry wins.
int GetDBStyle(const uint8_t* chunk, size_t length, AwjFile* c)
{
    if (length <= 24)
        return QF_ERR_IO;
    const uint16_t count = Get2wc(chunk + 4);
    const size_t size = Get2wc(chunk + 10);
    for (size_t e = 0; e < count; ++e) {
        const size_t at = 24 + e * size;
        if (at + 6 > length)
            return QF_ERR_IO;
        const uint16_t field = Get2wc(chunk + at);
        if (field >= c->Fields.size())
            return QF_ERR_IO;
        c->Fields[field].Style = Get2wc(chunk + at + 4);
    }
    return QF_OK;
}

// Joins two blocks: the row chunk gives the record number for each display row, the cell chunk
// holds the records by column. Cells are appended column by column, and within a column in display
// order. dbFieldSet must have run first, since the fields give the column count and the cell
// types.
int dbCtabcov(const uint8_t* rowChunk, size_t rowLength, AwjFile* c, const uint8_t* cellChunk,
              size_t cellLength)
{
    if (rowLength < 12)
        return QF_ERR_IO;
    const uint16_t R = Get2wc(rowChunk + 4);
    if (R > 32767)
        return QF_ERR_IO;
    const size_t E = Get2wc(rowChunk + 10);
    std::vector<uint16_t> rowOrder(R);
    for (size_t j = 0; j < R; ++j) {
        const size_t at = 26 + j * E;
        if (at + 2 > rowLength)
            return QF_ERR_IO;
        rowOrder[j] = Get2wc(rowChunk + at);
    }
    if (cellLength < 6 + 1036)
        return QF_ERR_IO;
    // The head is 6 bytes, a length word and 1032 bytes of content, which is why the column blocks
    // start at 1042. Its last 1024 bytes are 256 words, and a nonzero word marks a column that has
    // data.
    if (Get4wc(cellChunk + 6) != 1032 || !isTag(cellChunk + 10, "CTAB"))
        return QF_ERR_IO;
    c->TableCols = static_cast<uint16_t>(c->Fields.size());
    c->TableRows = R;
    c->CellList.cells.clear();
    std::vector<uint16_t> columns;
    for (size_t i = 0; i <= c->Fields.size() && i < 256; ++i)
        if (Get4wc(cellChunk + 18 + 4 * i) != 0)
            columns.push_back(static_cast<uint16_t>(i));
    const size_t len = cellLength;
    size_t pos = 1042;
    if (c->TableCols == 0 || pos >= len)
        return QF_OK;
    size_t done = 0;
    for (uint16_t col : columns) {
        if (done >= c->TableCols || pos >= len)
            break;
        if (pos + 12 > len || !isTag(cellChunk + pos + 4, "COLM"))
            return QF_ERR_IO;
        const int32_t cl = Get4wc(cellChunk + pos);
        if (cl < 8 || pos + 4 + static_cast<size_t>(cl) > len)
            return QF_ERR_IO;
        const uint16_t s0 = Get2wc(cellChunk + pos + 8);
        // The length counts the tag and four more bytes before the entries, so a length of 20
        // means (20 - 8) / 4 = 3 entries.
        const uint32_t k = static_cast<uint32_t>(cl - 8) / 4;
        if (k > kMaxSlotEntries)
            return QF_ERR_IO;
        std::vector<uint32_t> slots;
        // Only nonzero entries have a chunk in the file. Their slot numbers are kept because the
        // chunks follow in this order, and record numbers are worked out from the slot.
        for (uint32_t e = 0; e < k; ++e)
            if (Get4wc(cellChunk + pos + 12 + 4 * e) != 0)
                slots.push_back(s0 + e);
        pos += 4 + static_cast<size_t>(cl);
        // The column's records by record number.
        std::map<uint32_t, CELLNODE> records;
        for (uint32_t slot : slots) {
            if (pos >= len)
                break;
            if (pos + 8 > len)
                return QF_ERR_IO;
            // The next column has begun although slots are left over. pos stays put, so the outer
            // loop reads this header itself.
            if (isTag(cellChunk + pos + 4, "COLM"))
                break;
            if (!isTag(cellChunk + pos + 4, "CHNK"))
                return QF_ERR_IO;
            const int32_t h = Get4wc(cellChunk + pos);
            if (h < 8 + 128 || pos + 4 + static_cast<size_t>(h) > len)
                return QF_ERR_IO;
            const uint8_t* blk = cellChunk + pos;
            const size_t blkEnd = 4 + static_cast<size_t>(h);
            const uint16_t count = Get2wc(blk + 8);
            if (count > 64)
                return QF_ERR_IO;
            uint32_t taken = 0;
            for (uint32_t g = 0; g < 64; ++g) {
                const uint16_t off = Get2wc(blk + 16 + 2 * g);
                if (off != 0) {
                    // Offsets count from behind the block's length word, hence the 4.
                    const size_t at = 4 + static_cast<size_t>(off);
                    if (at >= blkEnd)
                        return QF_ERR_IO;
                    CELLNODE node;
                    node.Col = col;
                    const int r = GetDBBody(blk + at, blkEnd - at, c, &node);
                    if (r != QF_OK && r != -1)
                        return r;
                    // A record without a value is still stored and counted as taken, since count
                    // covers all records in the chunk; the display loop skips it later.
                    node.Present = r == QF_OK ? 1 : 0;
                    // Slot 2, position 5 is record 2 * 64 + 5 = 133. If rowOrder[7] is 133, the
                    // cell ends up in display row 7.
                    records[slot * 64 + g] = std::move(node);
                    ++taken;
                }
                if (taken >= count)
                    break;
            }
            pos += 4 + static_cast<size_t>(h);
        }
        for (size_t j = 0; j < R; ++j) {
            auto it = records.find(rowOrder[j]);
            if (it == records.end() || !it->second.Present)
                continue;
            // Copied rather than moved, because nothing stops two display rows from naming the
            // same record.
            CELLNODE cell = it->second;
            cell.Row = static_cast<uint16_t>(j);
            c->CellList.cells.push_back(std::move(cell));
        }
        ++done;
    }
    return QF_OK;
}

// Walks the blocks by their running number, which alone decides their meaning. Empty blocks count
// as well. The cell table is kept until the row order arrives, and any status other than OK from
// ReadBlockWord ends the walk and goes to the caller.
int GetDbDSET(AwjFile* c)
{
    std::vector<uint8_t> buf;
    std::vector<uint8_t> cellTable;
    bool kept = false;
    int S = 256;
    for (int i = 1; i <= kMaxBlocks; ++i) {
        uint8_t w[4];
        const int tag = ReadBlockWord(c, w);
        if (tag != QF_OK)
            return tag;
        int32_t n = Get4wc(w);
        // Here the large third block is the cell table itself. Raising the loop counter also moves
        // the numbers of all later blocks up by one.
        if (c->tr->dbChunk3AsTable && i == 3 && n > 255)
            i = 4;
        // For this block the stored length is four more than the bytes that follow, so without the
        // correction the walk would run into the next block.
        if (i == 4 && n > 4)
            n -= 4;
        if (n > 0) {
            if (n > RemainingBytes(c))
                return QF_ERR_IO;
            // The length word stays in front, so the offsets in the parsers count from it. Zero
            // filling keeps the previous block's bytes from showing through after a short read.
            buf.assign(static_cast<size_t>(n) + 4, 0);
            std::memcpy(buf.data(), w, 4);
            if (Awj_read(buf.data() + 4, 1, static_cast<size_t>(n), c) < 0)
                return QF_ERR_IO;
        }
        if (n <= 0)
            continue;
        const size_t len = static_cast<size_t>(n) + 4;
        int st = QF_OK;
        if (i == 1) {
            st = dbFieldSet(buf.data(), len, c);
        } else if (i == 4) {
            cellTable = buf;
            kept = true;
        } else if (i == 5) {
            if (len < 6)
                return QF_ERR_IO;
            const uint16_t m = Get2wc(buf.data() + 4);
            if (m == 0)
                return QF_ERR_IO;
            // With m = 3 the style block is number 17 and the row order number 12. Even m = 1
            // gives 13 and 8, so both come after this block.
            S = 2 * m + 11;
        }
        if (st == QF_OK && c->DocKind == 3) {
            if (i == S - 5 && kept)
                st = dbCtabcov(buf.data(), len, c, cellTable.data(), cellTable.size());
            else if (i == S)
                st = GetDBStyle(buf.data(), len, c);
        }
        if (st != QF_OK)
            return st;
    }
    // The block limit was reached without a tag that ends the data set, which counts as a failure.
    return QF_ERR_IO;
}

} // namespace vyrawj
