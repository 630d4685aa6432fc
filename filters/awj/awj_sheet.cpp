// Spreadsheet data sets: the cell-table block read into the collected
// table, the cell styles of the style area, and the table writer that both
// spreadsheets and databases go out through at the end of the document.
#include "awj_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrawj {

namespace {

// Indexed by a cell's error byte; decodeCell maps a byte above 9 to entry 0, so the index stays in
// range.
const char* const ssERR[10] = {"#ERROR!", "#N/A!", "#DIV/0!", "#VALUE!", "#NUM!",
                               "#REF!",   "#ARG!", "#USER!",  "#DATE!",  "#TIME!"};

constexpr size_t kBlankBufSize = 20480;

// Lowest byte first, the reverse of Get4wc: the bytes 10 27 00 00 (hex) give 10000.
int32_t le32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[3]) << 24 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[1]) << 8 | p[0]);
}

// The value of one cell record (m bytes after its length field) into node;
// false: the record holds no cell; a status through *st.
bool decodeCell(AwjFile* c, const uint8_t* rec, size_t m, CELLNODE* node, int* st)
{
    // The value bytes, padded with zeros: a field shorter than its kind
    // needs reads as zeros, never beyond the record.
    uint8_t v[300] = {};
    // m also counts the four bytes that hold kind and style, so m = 10 leaves 6 value bytes.
    const size_t have = m > 4 ? std::min<size_t>(m - 4, sizeof v) : 0;
    std::memcpy(v, rec + 6, have);
    const uint8_t kind = rec[2];
    node->Kind = kind;
    node->Style = Get2wc(rec + 4);
    // avail includes the length byte p[0] itself: a length of 10 with 5 bytes available gives 4
    // characters, so padding never becomes text.
    auto text = [&](const uint8_t* p, size_t avail) {
        const size_t t = std::min<size_t>(p[0], avail ? avail - 1 : 0);
        node->Text.assign(reinterpret_cast<const char*>(p + 1), t);
        node->HasText = true;
    };
    auto boolText = [&](uint8_t b) {
        node->Text = b ? "TRUE" : "FALSE";
        node->HasText = true;
    };
    auto errText = [&](uint8_t b) {
        node->Text = ssERR[b > 9 ? 0 : b];
        node->HasText = true;
    };
    switch (kind) {
    case 0:
        // Plain integers are read high byte first whatever MarkFlag says; it matters only for the
        // values inside kind 4.
        node->Value = static_cast<int16_t>(Get2wc(v));
        return true;
    case 1:
        node->Value = Get4wc(v);
        return true;
    case 2:
        if (m < 4 || m - 4 > 10) {
            *st = QF_ERR_IO;
            return false;
        }
        node->Value = getfloat(v);
        return true;
    case 3:
        text(v, have);
        return true;
    // A kind 4 record wraps a second value: v[0] is its kind and v[2] the number of bytes to skip
    // after the first four. With v[2] = 6 the value starts at v + 10.
    case 4: {
        const uint8_t r = v[0];
        const size_t f = v[2];
        const size_t at = 4 + f;
        if (at >= sizeof v - 12) {
            *st = QF_ERR_IO;
            return false;
        }
        const uint8_t* res = v + at;
        // The node takes the inner kind, because WrtSSCellData refuses kind 4.
        node->Kind = r;
        switch (r) {
        case 0:
            // MarkFlag 1 means high byte first, 0 low byte first. Despite their names,
            // Get2BigEndianNum and GetBigEndianFloat take p[0] as the lowest byte: 34 12 (hex)
            // becomes 0x1234.
            if (c->MarkFlag == 1)
                node->Value = static_cast<int16_t>(Get2wc(res));
            else if (c->MarkFlag == 0)
                node->Value = static_cast<int16_t>(Get2BigEndianNum(res));
            return true;
        case 1:
            if (c->MarkFlag == 1)
                node->Value = Get4wc(res);
            else if (c->MarkFlag == 0)
                node->Value = le32(res);
            return true;
        case 2:
            if (c->MarkFlag == 1)
                node->Value = getfloat(res);
            else if (c->MarkFlag == 0)
                node->Value = GetBigEndianFloat(res);
            return true;
        case 3:
            text(res, have > at ? have - at : 0);
            return true;
        case 5:
            boolText(res[0]);
            return true;
        case 6:
            errText(res[0]);
            return true;
        default:
            *st = QF_ERR_IO;
            return false;
        }
    }
    case 5:
        boolText(v[0]);
        return true;
    case 6:
        errText(v[0]);
        return true;
    default:
        // *st is left alone, which tells ssGetCellData to skip the record instead of failing.
        return false;
    }
}

// One "CHNK" chunk (chunk points at its length word, len bytes in all).
int ssGetCellData(AwjFile* c, const uint8_t* chunk, size_t len, uint16_t column, uint32_t rowBlock,
                  CellTable* table)
{
    if (len < 16 + 128)
        return QF_ERR_IO;
    const uint16_t count = Get2wc(chunk + 8);
    if (count > 64)
        return QF_ERR_IO;
    uint32_t taken = 0;
    for (uint32_t k = 0; k < 64; ++k) {
        const uint16_t off = Get2wc(chunk + 16 + 2 * k);
        if (off == 0)
            continue;
        // Offsets count from the chunk's tag; the record stays in the chunk.
        const size_t at = 4 + static_cast<size_t>(off);
        if (at + 6 > len)
            return QF_ERR_IO;
        const size_t m = Get2wc(chunk + at);
        // m leaves out the length field's own 2 bytes; m = 4 is a record without value bytes.
        if (m < 4 || at + 2 + m > len)
            return QF_ERR_IO;
        CELLNODE node;
        int st = QF_OK;
        if (!decodeCell(c, chunk + at, m, &node, &st)) {
            if (st != QF_OK)
                return st;
            continue; // a kind the table does not take
        }
        // Slot 5 of row block 2 is row 64 * 2 + 5 = 133.
        node.Row = static_cast<uint16_t>(64 * rowBlock + k);
        node.Col = column;
        node.Present = 1;
        table->cells.push_back(std::move(node));
        // Only stored cells count towards the chunk's total, not skipped kinds.
        if (++taken >= count)
            break;
    }
    return QF_OK;
}

} // namespace

// Walks the block with a running position: the column table, then for each used column a COLM
// chunk followed by its CHNK chunks. Data that ends between two chunks is accepted; a chunk cut
// short or a wrong tag is an error.
int ssCtabcov(const uint8_t* block, size_t size, AwjFile* c)
{
    // With the AWJ traits, a sheet met while DbOrder is non-zero gets its own table and
    // dimensions, so its cells do not mix with CellList. That table is emptied first, while
    // CellList is appended to.
    const bool apart = !c->tr->cwj && c->DbOrder != 0;
    CellTable* table = apart ? &c->SheetCellList : &c->CellList;
    if (apart) {
        c->sheetApart = true;
        table->cells.clear();
    }
    // A 4-byte length word, 2 further bytes and the 1036-byte column table make 1042, which is
    // also where the first COLM chunk starts.
    if (size < 6 + 1036)
        return QF_ERR_IO;
    const uint8_t* ctab = block + 6;
    if (Get4wc(ctab) != 1032 || !isTag(ctab + 4, "CTAB"))
        return QF_ERR_IO;
    const uint16_t lastCol = Get2wc(ctab + 8);
    const uint16_t lastRow = Get2wc(ctab + 10);
    // The column table holds 256 four-byte entries from offset 12, so 255 is the last column it
    // can describe.
    if (lastCol > 255)
        return QF_ERR_IO;
    if (apart) {
        c->SheetCols = static_cast<uint16_t>(lastCol + 1);
        c->SheetRows = static_cast<uint16_t>(lastRow + 1);
    } else {
        c->TableCols = static_cast<uint16_t>(lastCol + 1);
        c->TableRows = static_cast<uint16_t>(lastRow + 1);
    }
    std::vector<uint16_t> columns;
    // Only zero or non-zero matters here; the chunks are found by walking, not through these
    // words.
    for (uint32_t i = 0; i <= lastCol; ++i)
        if (Get4wc(ctab + 12 + 4 * i) != 0)
            columns.push_back(static_cast<uint16_t>(i));
    size_t pos = 1042;
    for (size_t ci = 0; ci < columns.size(); ++ci) {
        if (pos >= size)
            return QF_OK;
        if (pos + 12 > size || !isTag(block + pos + 4, "COLM"))
            return QF_ERR_IO;
        const int32_t L = Get4wc(block + pos);
        if (L < 8 || pos + 4 + static_cast<size_t>(L) > size)
            return QF_ERR_IO;
        const uint16_t r0 = Get2wc(block + pos + 8);
        const uint16_t r1 = Get2wc(block + pos + 10);
        std::vector<uint32_t> rowBlocks;
        if (r1 >= r0) {
            // 1024 blocks of 64 rows already cover all 65536 values of a 16-bit row number.
            if (r1 - r0 >= 1024)
                return QF_ERR_IO;
            const size_t n = static_cast<size_t>(r1 - r0) + 1;
            // r0 = 0 and r1 = 2 give n = 3, which needs 12 + 12 = 24 bytes, so L must be at least
            // 20.
            if (12 + 4 * n > 4 + static_cast<size_t>(L))
                return QF_ERR_IO;
            for (size_t r = 0; r < n; ++r)
                if (Get4wc(block + pos + 12 + 4 * r) != 0)
                    rowBlocks.push_back(static_cast<uint32_t>(r0 + r));
        }
        pos += 4 + static_cast<size_t>(L);
        for (uint32_t rb : rowBlocks) {
            if (pos >= size)
                return QF_OK;
            if (pos + 8 > size)
                return QF_ERR_IO;
            // The column has fewer chunks than announced; pos stays on this COLM, so the outer
            // loop reads it as the next column.
            if (isTag(block + pos + 4, "COLM"))
                break;
            if (!isTag(block + pos + 4, "CHNK"))
                return QF_ERR_IO;
            const int32_t h = Get4wc(block + pos);
            if (h < 4 || pos + 4 + static_cast<size_t>(h) > size)
                return QF_ERR_IO;
            const int st =
                ssGetCellData(c, block + pos, 4 + static_cast<size_t>(h), columns[ci], rb, table);
            if (st != QF_OK)
                return st;
            pos += 4 + static_cast<size_t>(h);
        }
    }
    return QF_OK;
}

// Never returns QF_OK itself: the loop ends with a status from ReadBlockWord or with an error, and
// running through kMaxBlocks blocks is an error too.
int GetSsDSET(AwjFile* c)
{
    std::vector<uint8_t> block;
    for (int b = 1; b <= kMaxBlocks; ++b) {
        uint8_t w[4];
        const int tag = ReadBlockWord(c, w);
        if (tag != QF_OK)
            return tag;
        int32_t n = Get4wc(w);
        // Block 3's length word counts its own 4 bytes. A word of 1042 means 1038 bytes to read,
        // and the buffer with the word in front is again 1042 long.
        if (b == 3 && n > 4)
            n -= 4;
        if (n > 0) {
            // Checked before the buffer is sized, so a damaged length cannot ask for more memory
            // than the input has bytes.
            if (n > RemainingBytes(c))
                return QF_ERR_IO;
            block.assign(static_cast<size_t>(n) + 4, 0);
            std::memcpy(block.data(), w, 4);
            if (Awj_read(block.data() + 4, 1, static_cast<size_t>(n), c) < 0)
                return QF_ERR_IO;
        }
        if (b == 3 && n > 4 && c->DocKind == 2 && c->SheetSeen == 0) {
            const int st = ssCtabcov(block.data(), static_cast<size_t>(n) + 4, c);
            if (st != QF_OK)
                return st;
        }
    }
    return QF_ERR_IO;
}

int GetCellStyle(AwjFile* c, const uint8_t* record, uint32_t n)
{
    const uint16_t e = Get2wc(record + 4);
    const uint16_t s = Get2wc(record + 10);
    if (n < 22)
        return QF_ERR_IO;
    c->CellStyles.assign(e, CellStyle{});
    const size_t have = static_cast<size_t>(n) + 4;
    for (uint32_t i = 0; i < e; ++i) {
        // With entries of s = 20 bytes, style 2 starts at 32 + 40 = 72. Ten bytes of it are
        // needed: 0 to 5 and 8 to 9 are kept, 6 and 7 passed over.
        const size_t at = 32 + static_cast<size_t>(s) * i;
        if (at + 10 > have || at + s > have)
            return QF_ERR_IO;
        CellStyle& cs = c->CellStyles[i];
        std::memcpy(cs.b, record + at, 6);
        cs.b[6] = record[at + 8];
        cs.b[7] = record[at + 9];
    }
    return QF_OK;
}

int GetVyrTxt(AwjFile* c)
{
    if (c->DocKind == 1)
        return QF_OK;
    // For kinds other than 1, 2 and 3 the AWJ traits still take this road, but writable refuses
    // each cell, so nothing is written and the result is QF_OK; the CWJ traits report an error.
    if (c->DocKind == 2 || c->DocKind == 3 || c->tr->otherKindsWriteTable)
        return PutSSVyrTxt(c, c->CellList);
    return QF_ERR_IO;
}

namespace {

char separatorOf(AwjFile* c)
{
    if (c->option() & QF_OPT_CSV_CHAR)
        return static_cast<char>(c->TextInfo->Csv_c & 0xFF);
    return ',';
}

// The bounds are TableRows and TableCols, so these must describe whichever table PutSSVyrTxt is
// given.
bool writable(const AwjFile* c, const CELLNODE& n)
{
    if (!n.Present || n.Row >= c->TableRows || n.Col >= c->TableCols)
        return false;
    if (c->DocKind == 2)
        return n.Kind >= 0 && n.Kind < 7;
    if (c->DocKind == 3)
        return n.Kind >= 11 && n.Kind <= 16;
    return false;
}

} // namespace

int PutSSVyrTxt(AwjFile* c, const CellTable& table)
{
    const char sep = separatorOf(c);
    const bool quote = c->quoting();
    if (c->DocKind == 3 && !c->Fields.empty()) {
        std::string line;
        int st = QF_OK;
        for (size_t i = 0; i < c->Fields.size(); ++i) {
            if (i)
                line += sep;
            if (quote)
                line += '"';
            // A field without a name ends the header: the part built so far is still written, then
            // the error is returned.
            if (c->Fields[i].Name.empty()) {
                st = QF_ERR_IO;
                break;
            }
            line += c->Fields[i].Name;
            if (quote)
                line += '"';
        }
        // The header closes its own line, because WrtSSBlank puts no line end before the first
        // cell.
        line += '\n';
        if (Awj_write(line, c) < 1)
            return WriteFailed(c);
        if (st != QF_OK)
            return st;
    }
    std::vector<const CELLNODE*> order;
    order.reserve(table.cells.size());
    for (const CELLNODE& n : table.cells)
        if (writable(c, n))
            order.push_back(&n);
    // Stable, so cells with the same position stay in reading order and the one read first is
    // written.
    std::stable_sort(order.begin(), order.end(), [](const CELLNODE* a, const CELLNODE* b) {
        return a->Row != b->Row ? a->Row < b->Row : a->Col < b->Col;
    });
    int prevRow = -1, prevCol = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        const CELLNODE& cell = *order[i];
        if (i && cell.Row == order[i - 1]->Row && cell.Col == order[i - 1]->Col)
            continue; // a cell stored twice goes out once
        CELLNODE copy = cell;
        // Database cells take the style of their column's field; the copy keeps the table
        // unchanged.
        if (c->DocKind == 3 && cell.Col < c->Fields.size())
            copy.Style = c->Fields[cell.Col].Style;
        int st = WrtSSBlank(c, copy, prevCol, prevRow);
        if (st == QF_OK)
            st = WrtSSCellData(c, copy);
        if (st != QF_OK)
            return st;
        prevRow = cell.Row;
        prevCol = cell.Col;
    }
    return QF_OK;
}

// Writes what lies between the previous cell and this one. From row 0, column 1 to row 2, column
// 3, with fill and without quotes, that is two line ends and three separators. Empty rows above
// the first cell are not written, and skipped rows get a bare line end.
int WrtSSBlank(AwjFile* c, const CELLNODE& cell, int prevCol, int prevRow)
{
    const char sep = separatorOf(c);
    const bool fill = !(c->option() & kOptNoFill);
    const bool quotes = c->quoting() && c->tr->quoteEmptyFields;
    const int r = cell.Row, col = cell.Col;
    std::string buf;
    const bool newLine = prevRow < 0 || r > prevRow;
    if (prevRow >= 0 && r > prevRow)
        buf.append(static_cast<size_t>(std::min<int>(r - prevRow, static_cast<int>(kBlankBufSize))),
                   '\n');
    if (fill) {
        for (int k = newLine ? 0 : prevCol + 1; k < col; ++k) {
            if (k > 256)
                return QF_ERR_IO;
            if (buf.size() + 3 >= kBlankBufSize)
                break;
            if (k != 0)
                buf += sep;
            if (quotes)
                buf += "\"\"";
        }
    }
    if (prevCol == 255) {
        if (buf.size() + 1 >= kBlankBufSize)
            return QF_ERR_IO;
        buf += '\n';
    }
    // The separator directly before the cell. Without fill, a row's first cell gets none, and
    // columns 1 and 4 of one row are parted by a single one.
    if (col > 0 && (fill || r == prevRow)) {
        if (buf.size() + 1 >= kBlankBufSize)
            return QF_ERR_IO;
        buf += sep;
    }
    if (!buf.empty() && Awj_write(buf, c) < 1)
        return WriteFailed(c);
    return QF_OK;
}

int WrtSSCellData(AwjFile* c, const CELLNODE& cell)
{
    std::string text;
    switch (cell.Kind) {
    case 0:
    case 1:
    case 2:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: {
        const int st = GetSSFormat(c, cell, &text);
        if (st != QF_OK)
            return st;
        break;
    }
    case 3:
    case 5:
    case 6:
    case 16:
        if (!cell.HasText)
            return QF_ERR_IO;
        if (c->quoting())
            text = "\"" + cell.Text + "\"";
        else
            text = cell.Text;
        break;
    default:
        return QF_ERR_IO;
    }
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    // An empty unquoted text needs no write; with quoting on, an empty text cell still goes out as
    // two quotes.
    if (text.empty())
        return QF_OK;
    if (Awj_write(text, c) < 1)
        return WriteFailed(c);
    return QF_OK;
}

} // namespace vyrawj
