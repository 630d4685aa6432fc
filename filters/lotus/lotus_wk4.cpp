// The WK4 record walk: framing, the handlers of the records the filter
// knows, the format lists and their lookup, and the layout of cells, sheet
// names, headers, footers and layer texts as delimited lines.
#include "lotus_wk4.h"

#include <algorithm>
#include <cstring>

namespace vyrlotus {
namespace {

// The fills of the stream, the records within one fill and the steps of one format lookup are each
// held to this count of 524,288. It applies only when kWk4OptWalkLimit is set, and going past it
// gives 3006.
constexpr uint64_t kWalkLimit = 0x80000;
// The walk limit counts the buffer fills of this many bytes.
constexpr uint64_t kFillSize = 4096;
constexpr size_t kSheetNameMax = 15; // a 16-byte field with its NUL
constexpr size_t kMaxAttribPairs = 135;

// Types above kRecLastKnown end the walk with 3002, while a gap in the numbers, such as 100, is
// read and skipped.
enum : int {
    kRecBof = 0,
    kRecEof = 1,
    kRecPassword = 2,
    kRecFormat = 19,
    kRecErr = 20,
    kRecNa = 21,
    kRecLabel = 22,
    kRecNumber = 23,
    kRecSnum = 24,
    kRecFormula = 25,
    kRecString = 26,
    kRecExtended = 27,
    kRecHeader = 186,
    kRecFooter = 187,
    kRecLayerSheet = 201,
    kRecLayerText = 209,
    kRecLastKnown = 209,
};

} // namespace

// The check is against len_ and not body_.size(), because the buffer still holds bytes of earlier,
// longer records behind the current body.
uint8_t Wk4Walk::byte(size_t at) const
{
    return at < len_ ? body_[at] : 0;
}

// Low byte first. A word that straddles the body's end keeps its low byte and gets 0 for the high
// one.
uint16_t Wk4Walk::word(size_t at) const
{
    return uint16_t(byte(at) | byte(at + 1) << 8);
}

// The text stops at the first NUL or, when there is none, at the body's end.
std::string Wk4Walk::bodyText(size_t from) const
{
    if (from >= len_)
        return std::string();
    const auto* p = body_.data() + from;
    const size_t n = len_ - from;
    const void* nul = std::memchr(p, 0, n);
    return std::string(reinterpret_cast<const char*>(p),
                       nul ? size_t(static_cast<const uint8_t*>(nul) - p) : n);
}

// Reads through a stream of its own, so the position of run()'s stream is untouched. Four header
// bytes come before the body, which puts body byte 10 at b[14].
bool Wk4Walk::readLastSheet(int* last)
{
    BentoStream s(in_, obj_, false);
    uint8_t b[15];
    if (s.read(b, sizeof b) < sizeof b)
        return false;
    lastSheet_ = b[14];
    *last = lastSheet_;
    return true;
}

// A record is a type word, a length word and the body: 16 00 06 00 is type 22 with six body bytes.
// Returns 0, 1 when the stream ends inside a record, 3002 for an oversized body or 3006 at the
// walk limit.
int Wk4Walk::readRecord()
{
    uint8_t h[4];
    if (stream_->read(h, 4) < 4)
        return 1;
    type_ = h[0] | h[1] << 8;
    len_ = size_t(h[2] | h[3] << 8);
    if (len_ > kWk4MaxBody)
        return 3002;
    // The buffer is sized once for the largest body, so body_.data() can be used even for a record
    // of length 0.
    if (body_.size() < kWk4MaxBody)
        body_.resize(kWk4MaxBody);
    if (len_ && stream_->read(body_.data(), len_) < len_)
        return 1;
    // The position divided by 4,096 numbers the current fill. Reaching position 8,200, for
    // example, gives fill 2; the change from 1 counts one more fill and starts the record count
    // again.
    if (option_ & kWk4OptWalkLimit) {
        const uint64_t fill = stream_->position() / kFillSize;
        if (fill != fillIndex_) {
            fillIndex_ = fill;
            ++fills_;
            recsInFill_ = 0;
        }
        if (fills_ > kWalkLimit || ++recsInFill_ > kWalkLimit)
            return 3006;
    }
    if (log) {
        log("\nRecord data:Type: %i", type_);
        log(", Len: %i", int(len_));
    }
    return 0;
}

int Wk4Walk::run(Wk4Sink& sink, int page)
{
    sink_ = &sink;
    stream_ = std::make_unique<BentoStream>(in_, obj_, false);
    for (;;) {
        // A stream that ends right behind an undecided formula must still show its ERR. A failure
        // while writing it takes precedence over the read status.
        if (int rc = readRecord()) {
            const int err = flushPendingErr();
            return err ? err : rc;
        }
        // The record behind a pending formula decides it. A string record for the same row, sheet
        // and column drops the ERR and supplies the text itself; anything else, an EOF record
        // included, writes ERR first, before the cursor can move.
        if (pendingErr_) {
            if (type_ == kRecString && word(0) == pendingRow_ && byte(2) == pendingSheet_ &&
                byte(3) == pendingCol_)
                pendingErr_ = false;
            else if (int rc = flushPendingErr())
                return rc;
        }
        quote_ = paren_ = false;
        switch (type_) {
        case kRecBof:
            if (eofCount_ == 0)
                lastSheet_ = byte(10);
            continue;
        case kRecEof:
            // The worksheet section and the format section each end with one.
            if (eofCount_ == 1)
                return 0;
            ++eofCount_;
            continue;
        case kRecPassword:
            return 3001;
        default:
            break;
        }
        if (type_ > kRecLastKnown)
            return 3002;
        if (int rc = dispatch(page))
            return rc;
    }
}

// The page is 1-based with 0 for the whole workbook, while sheets in records count from 0.
// Attributes, block copies and sheet names are collected for every sheet even in page form.
int Wk4Walk::dispatch(int page)
{
    const bool pageForm = page > 0;
    const int wanted = page - 1;
    switch (type_) {
    case kRecFormat:
        if (pageForm && byte(0) != wanted)
            return 0;
        // A body too short to hold its kind byte must not pass for kind 0, which is what byte(1)
        // would return there; -1 matches no case.
        switch (len_ > 1 ? byte(1) : -1) {
        case 0:
            FormatRec();
            break;
        case 1:
            GblFmtRec();
            break;
        case 2:
            DupFmtRec();
            break;
        default:
            break;
        }
        return 0;
    case kRecErr:
    case kRecNa:
    case kRecLabel:
    case kRecNumber:
    case kRecSnum:
    case kRecFormula:
    case kRecString:
        return cellRecord(page);
    case kRecExtended:
        switch (word(0)) {
        case 4070:
            Attrib();
            break;
        case 6010:
            FmtBlkDup();
            break;
        case 14000:
            NameShtRec();
            break;
        default: // 2007, the row record, changes nothing here
            break;
        }
        return 0;
    case kRecHeader:
    case kRecFooter:
        if (pageForm)
            curSheet_ = wanted;
        return HeadFootRec(pageForm);
    // The sheet named here holds for the layer texts that follow, until the next such record. Only
    // the page form needs it, to pick out its own sheet's texts.
    case kRecLayerSheet:
        if (pageForm)
            layerSheet_ = byte(0);
        return 0;
    case kRecLayerText:
        if (pageForm) {
            if (layerSheet_ != wanted)
                return 0;
            curSheet_ = wanted;
        }
        return LayerTextRec(pageForm);
    default:
        return 0;
    }
}

// The cursor moves to the cell before its text is made, because the format lookup reads curRow_,
// curCol_ and curSheet_. A non-zero status from the move leaves the text unwritten.
int Wk4Walk::cellRecord(int page)
{
    const int row = word(0);
    const int sheet = byte(2);
    const int col = byte(3);
    if (log) {
        log(", Row: %i", row);
        log(", Col: %i", col);
        log(", Sheet: %i", sheet);
    }
    int rc;
    if (page > 0) {
        if (sheet != page - 1)
            return 0;
        rc = WriteCellPg(row, col, sheet);
    } else {
        rc = WriteCell(row, col, sheet);
    }
    return rc ? rc : cellText();
}

int Wk4Walk::cellText()
{
    // Copies the number's ten bytes from body offset 4. Bytes that a short record lacks stay 0.
    uint8_t ten[10] = {};
    if (len_ > 4)
        std::memcpy(ten, body_.data() + 4, std::min<size_t>(10, len_ - 4));
    switch (type_) {
    case kRecErr:
        return errText("ERR", "(ERR)");
    case kRecNa:
        return errText("NA", "(NA)");
    // A label's text starts one byte later than a string's; the byte at offset 4 is not written.
    case kRecLabel:
        return put(bodyText(5), true);
    case kRecString:
        return put(bodyText(4), true);
    case kRecNumber:
        return numberText(Wk4Number(ten));
    case kRecSnum:
        return numberText(Wk4SmallNumber(int16_t(word(4))));
    default: // formula: its cached result
        // The word at 12 is the number's last two bytes, and 0xFFFF there marks a result that is
        // no number. The byte before it, ten[7], then tells the kind: 0xC0 waits for a string
        // record or becomes ERR, 0xD0 is NA, and other values write nothing.
        if (word(12) == 0xFFFF) {
            // A string result follows in its own record.
            if (ten[7] == 0xC0) {
                pendingErr_ = true;
                pendingRow_ = word(0);
                pendingSheet_ = byte(2);
                pendingCol_ = byte(3);
                return 0;
            }
            if (ten[7] == 0xD0)
                return errText("NA", "(NA)");
            return 0;
        }
        return numberText(Wk4Number(ten));
    }
}

// Writes the ERR of a formula left pending; the cursor still stands on its
// cell, as no other cell record came between.
int Wk4Walk::flushPendingErr()
{
    if (!pendingErr_)
        return 0;
    pendingErr_ = false;
    return errText("ERR", "(ERR)");
}

// Bit 1 of the cell's format, or of the sheet's global one when the cell has none, selects the
// form in parentheses. The quotes are added here, as the piece goes out as plain text and not as
// document text: "(ERR)" with its quotes, or (ERR) under kWk4OptNoQuotes.
int Wk4Walk::errText(const char* plain, const char* paren)
{
    const CellFormat* p = GetFmt();
    if (walkStatus_)
        return walkStatus_;
    if (!p)
        p = GetGblFmt();
    const char* t = p && (p->attr & 2) ? paren : plain;
    if (option_ & kWk4OptNoQuotes)
        return put(t, false);
    return put(std::string("\"") + t + "\"", false);
}

int Wk4Walk::numberText(double v)
{
    NumberText nt;
    if (int rc = convert2Fmtstr(v, nt))
        return rc;
    quote_ = nt.quote;
    // Parentheses win over plain quotes because marks 4 and 5 already carry the quotes. With
    // nt.paren set, the text 12 becomes "(12)" including the quotes; with only nt.quote it becomes
    // "12".
    paren_ = nt.paren;
    int open = 0, close = 0;
    if (paren_) {
        open = 4;
        close = 5;
    } else if (quote_) {
        open = close = 1;
    }
    if (open)
        if (int rc = PutMark(open, 1))
            return rc;
    if (!nt.text.empty())
        if (int rc = put(nt.text, false))
            return rc;
    return close ? PutMark(close, 1) : 0;
}

// The format comes from the cell, else from the sheet's global format, else it is general with
// currency 22. walkStatus_ must be looked at right after GetFmt, since a null result can also mean
// that the walk limit was hit.
int Wk4Walk::convert2Fmtstr(double v, NumberText& nt)
{
    const CellFormat* own = GetFmt();
    if (walkStatus_)
        return walkStatus_;
    const CellFormat* p = own ? own : GetGblFmt();
    uint8_t f = 0x7E; // general
    int currency = 22;
    if (p) {
        if (log) {
            log("\nFormat Record: fmt: 0x%x", p->fmt);
            log(", Offset: %i", p->offset);
            log(",\tAttrNo: %i", p->attrNo);
            log(", N: %i", p->n);
        }
        f = p->fmt & 0x7F;
        // Parentheses are settled before the switch to the global format below, so they stay those
        // of the cell's own format.
        nt.paren = (p->attr & 2) != 0;
        currency = p->currency;
        // Special kind 15 of a cell takes its sheet's global format.
        if (own && f == 0x7F) {
            if (const CellFormat* g = GetGblFmt()) {
                f = g->fmt & 0x7F;
                currency = g->currency;
            }
        }
    }
    // A sheet's zero text replaces the number whatever the format. It is quoted even when empty,
    // which leaves a pair of quotes as the cell.
    if (v == 0) {
        if (const GlobalFormat* z = GetZeroInfo()) {
            nt.quote = true;
            nt.text = z->zeroText;
            return 0;
        }
    }
    FormatNumber(f, currency, v, lang_, nt);
    return 0;
}

// Resolves the cursor's cell through block copies, then row copies, then the run-length columns of
// the row found. Null means no format of its own, or walkStatus_ set to 3006. The result points
// into rows_, so it must be used before a further format record is added.
const CellFormat* Wk4Walk::GetFmt()
{
    walkStatus_ = 0;
    int s = curSheet_, r = curRow_;
    const int c = curCol_;
    if (s < 0 || s >= kWk4MaxSheets)
        return nullptr;
    const auto& dl = dups_[size_t(s)];
    // Row copies are searched from the last hit on the same sheet, which relies on cells arriving
    // in ascending row order. A change of sheet starts again from the head.
    if (dupCacheSheet_ != s) {
        dupCacheSheet_ = s;
        dupCacheIdx_ = 0;
    }
    const size_t start = dupCacheIdx_;
    if (rows_[size_t(s)].empty() && dl.empty() && blocks_.empty())
        return nullptr;
    const bool limit = (option_ & kWk4OptWalkLimit) != 0;

    // Blocks are 64 rows, and the row keeps its place within its block: row 130 copied from block
    // 3 becomes 130 % 64 + 192 = 194. The early break expects the blocks in ascending sheet order.
    for (const BlockCopy& b : blocks_) {
        if (b.sheet > s)
            break;
        if (b.sheet == s && b.firstRow <= r && r <= b.lastRow) {
            s = b.copySheet;
            r = r % 64 + b.copyBlock * 64;
            break;
        }
    }

    uint64_t steps = 0;
    for (size_t i = start; i < dl.size() && r >= dl[i].row; ++i) {
        if (limit && ++steps > kWalkLimit) {
            walkStatus_ = 3006;
            return nullptr;
        }
        if (dl[i].row != r)
            continue;
        dupCacheIdx_ = i;
        s = dl[i].copySheet;
        // If row 9 copies row 5 and row 5 copies row 2, the hit on 9 sets r to 5, and going
        // backward finds 5 and ends at row 2.
        r = dl[i].copyRow;
        // A copied row may itself be a copy of an earlier one.
        for (size_t j = i; j-- > 0 && dl[j].row >= r;) {
            if (limit && ++steps > kWalkLimit) {
                walkStatus_ = 3006;
                return nullptr;
            }
            if (dl[j].row == r) {
                s = dl[j].copySheet;
                r = dl[j].copyRow;
            }
        }
        break;
    }

    if (s < 0 || s >= kWk4MaxSheets)
        return nullptr;
    const auto& rows = rows_[size_t(s)];
    // Rows come in ascending order in a well-formed workbook: then the
    // search starts at the wanted row instead of the list's head.
    size_t first = 0;
    if (rowsSorted_[size_t(s)])
        first = size_t(std::lower_bound(rows.begin(), rows.end(), r,
                                        [](const FormatRow& fr, int row) { return fr.row < row; }) -
                       rows.begin());
    steps = 0;
    for (size_t i = first; i < rows.size() && rows[i].row <= r; ++i) {
        if (limit && ++steps > kWalkLimit) {
            walkStatus_ = 3006;
            return nullptr;
        }
        if (rows[i].row != r)
            continue;
        // Entries cover the columns from 0 on, a repeating one n + 1 of them. With a first entry
        // of n = 3 and a plain second one, columns 0 to 3 take the first and column 4 the second.
        int col = 0;
        uint64_t entries = 0;
        for (const CellFormat& e : rows[i].cells) {
            if (limit && ++entries > kWalkLimit) {
                walkStatus_ = 3006;
                return nullptr;
            }
            const int span = e.repeat ? e.n + 1 : 1;
            if (c < col + span)
                return &e;
            col += span;
        }
    }
    return nullptr;
}

// Goes by the cursor's own sheet, even when the cell's row format was copied from another one.
const CellFormat* Wk4Walk::GetGblFmt() const
{
    for (const GlobalFormat& g : globals_)
        if (g.sheet == curSheet_)
            return &g.fmt;
    return nullptr;
}

const Wk4Walk::GlobalFormat* Wk4Walk::GetZeroInfo() const
{
    for (const GlobalFormat& g : globals_) {
        if (g.sheet > curSheet_)
            break;
        if (g.sheet == curSheet_ && g.zero)
            return &g;
    }
    return nullptr;
}

// Looks for the key `offset` among the pairs of attribute attrNo and gives 0 when there is none.
// The early break expects ascending attribute numbers. Format records store the result when they
// are read, so attributes that arrive later do not change them.
int Wk4Walk::GetCur(int offset, int attrNo) const
{
    for (const AttribEntry& a : attribs_) {
        if (a.attrNo > attrNo)
            break;
        if (a.attrNo != attrNo)
            continue;
        for (const auto& kv : a.pairs)
            if (kv.first == offset)
                return kv.second;
    }
    return 0;
}

// The fields straddle bytes: offset is the top two bits of byte 1 with the low six of byte 2, and
// attrNo likewise from bytes 2 and 3. For 02 42 01 80, attr is 2, offset is 0x0142 >> 6 = 5,
// attrNo is 0 and repeat is set. The repeat count is left to the caller.
CellFormat Wk4Walk::decodeEntry(size_t at) const
{
    CellFormat e;
    e.fmt = byte(at);
    e.attr = uint8_t(byte(at + 1) & 3);
    e.offset = uint8_t(word(at + 1) >> 6);
    e.attrNo = uint8_t(word(at + 2) >> 6);
    e.repeat = (byte(at + 3) & 0x80) != 0;
    return e;
}

void Wk4Walk::FormatRec()
{
    const int sheet = byte(0);
    FormatRow fr;
    fr.row = word(2);
    if (log) {
        log(",Sheet: %i", sheet);
        log(",Row: %i", fr.row);
    }
    // An entry takes four bytes, or five when it repeats, with the count as the fifth.
    const size_t n = len_ > 4 ? len_ - 4 : 0;
    for (size_t used = 0; used < n;) {
        CellFormat e = decodeEntry(4 + used);
        used += 4;
        if (e.repeat) {
            e.n = byte(4 + used);
            used += 1;
        }
        e.currency = uint8_t(GetCur(e.offset, e.attrNo));
        fr.cells.push_back(e);
    }
    auto& rows = rows_[size_t(sheet)];
    // One row out of order, or a repeated one, turns off the binary search in GetFmt for this
    // sheet.
    if (!rows.empty() && rows.back().row >= fr.row)
        rowsSorted_[size_t(sheet)] = false;
    rows.push_back(std::move(fr));
}

void Wk4Walk::GblFmtRec()
{
    GlobalFormat g;
    g.sheet = byte(0);
    if (log)
        log(",Sheet: %i", g.sheet);
    g.fmt = decodeEntry(4);
    // A global format holds for the whole sheet, so a column run has no meaning in it.
    g.fmt.repeat = false;
    g.fmt.currency = uint8_t(GetCur(g.fmt.offset, g.fmt.attrNo));
    g.zero = word(10) != 0;
    // The text shown for zero values fills the record's last bytes.
    if (g.zero)
        g.zeroText = bodyText(13);
    globals_.push_back(std::move(g));
}

void Wk4Walk::DupFmtRec()
{
    const int sheet = byte(0);
    // The sheet to copy from is a full word and may exceed the sheet table; GetFmt checks it
    // before it indexes rows_.
    RowCopy d{word(2), word(4), word(6)};
    if (log) {
        log(",Sheet: %i", sheet);
        log(",Row: %i", d.row);
        log(",CpySheet: %i", d.copySheet);
        log(",CpyRow: %i", d.copyRow);
    }
    dups_[size_t(sheet)].push_back(d);
}

void Wk4Walk::Attrib()
{
    AttribEntry a;
    a.attrNo = word(10);
    // Pairs lie 15 bytes apart, with the key at 12 and the currency index at 25. The bound keeps
    // each key inside the body, while an index past its end reads 0. The test for 13 bytes comes
    // first because len_ - 13 would wrap below that.
    for (size_t j = 0; len_ >= 13 && 15 * j <= len_ - 13 && j < kMaxAttribPairs; ++j)
        a.pairs.emplace_back(byte(12 + 15 * j), byte(25 + 15 * j));
    attribs_.push_back(std::move(a));
}

void Wk4Walk::FmtBlkDup()
{
    // Bytes 3 and 4 are the first block and the number of blocks: 2 and 1 give rows 128 to 191. A
    // count of 0 gives a last row before the first, which matches no cell.
    BlockCopy k{byte(2), byte(3) * 64, (byte(3) + byte(4)) * 64 - 1, byte(5), byte(6)};
    if (log) {
        log(",Sheet: %i", k.sheet);
        log(",FirstRowNo: %i", k.firstRow);
        log(",LastRowNo: %i", k.lastRow);
        log(",CopyShtNo: %i", k.copySheet);
        log(",CopyBlkNo: %i", k.copyBlock);
    }
    blocks_.push_back(k);
}

void Wk4Walk::NameShtRec()
{
    const int sheet = word(2);
    if (sheet >= kWk4MaxSheets)
        return;
    std::string name = bodyText(4);
    if (name.size() > kSheetNameMax)
        name.resize(kSheetNameMax);
    sheetNames_[size_t(sheet)] = name;
}

// The walk's output passes through here, so written_ and afterSheetName_ follow what the sink
// really wrote. A piece that yields no bytes leaves both as they were.
int Wk4Walk::put(const std::string& text, bool docText)
{
    bool wrote = false;
    const int rc = sink_->put(text, docText, &wrote);
    if (wrote) {
        written_ = true;
        afterSheetName_ = false;
    }
    return rc;
}

int Wk4Walk::PutSheetName(int sheet)
{
    std::string name;
    if (sheet >= 0 && sheet < kWk4MaxSheets)
        name = sheetNames_[size_t(sheet)];
    // Unnamed sheets get column-style letters: 0 is A, 25 is Z, 26 is AA and 255 is IV.
    if (name.empty()) {
        if (sheet < 26) {
            name = char('A' + sheet);
        } else {
            name = char('A' - 1 + sheet / 26);
            name += char('A' + sheet % 26);
        }
    }
    if (int rc = put(name, true))
        return rc;
    if (int rc = PutEol(1))
        return rc;
    // Set last, because put() clears the flag for the name and its line end.
    afterSheetName_ = true;
    return 0;
}

// Kind 0 is the separator, 1 a quote, 4 and 5 the opening and closing parenthesis with their
// quotes. The count repeats separators only; for the other kinds it just has to be positive.
int Wk4Walk::PutMark(int kind, int count)
{
    if (count <= 0)
        return 0;
    const bool noQuote = (option_ & kWk4OptNoQuotes) != 0;
    switch (kind) {
    case 0: {
        char sep = ',';
        if (option_ & kWk4OptCsvChar) {
            // The caller's separator must be a tab, LF, CR or 0x20 to 0x7F with a zero high byte;
            // 59 gives a semicolon, and anything else gives 3000.
            const unsigned v = uint16_t(csv_);
            const unsigned lo = v & 0xFF;
            if ((v & 0xFF00) || !(lo == 9 || lo == 10 || lo == 13 || (lo >= 0x20 && lo <= 0x7F)))
                return 3000;
            sep = char(lo);
        }
        return put(std::string(size_t(count), sep), false);
    }
    case 1:
        return noQuote ? 0 : put("\"", false);
    case 4:
        return put(noQuote ? "(" : "\"(", false);
    default: // 5
        return put(noQuote ? ")" : ")\"", false);
    }
}

int Wk4Walk::PutEol(int n)
{
    // Line ends go out in batches of at most 1,000.
    while (n > 0) {
        const int part = std::min(n, 1000);
        std::string crlf;
        crlf.reserve(size_t(part) * 2);
        for (int i = 0; i < part; ++i)
            crlf += "\r\n";
        if (int rc = put(crlf, false))
            return rc;
        n -= part;
    }
    return 0;
}

// Goes down `lines` line ends to a cell of a new row: without the one-
// separator option the cell stands behind its column's separators.
int Wk4Walk::startRow(int lines, int row, int col)
{
    if (lines > 0)
        if (int rc = PutEol(lines))
            return rc;
    curRow_ = row;
    curCol_ = col;
    return (option_ & kWk4OptOneSeparator) ? 0 : PutMark(0, col);
}

// Writes what lies between the cursor and the cell, then moves the cursor there. From row 2 to row
// 5, column 2, that is three line ends and two separators. A cell behind the cursor on the same
// sheet writes nothing.
int Wk4Walk::WriteCell(int row, int col, int sheet)
{
    const bool oneSep = (option_ & kWk4OptOneSeparator) != 0;
    const bool wasWritten = written_;
    bool newSheet = false;
    if (option_ & kWk4OptNoSheetNames) {
        if (sheet > curSheet_) {
            if (int rc = PutEol(2))
                return rc;
            newSheet = true;
        }
    } else {
        if (!written_)
            if (int rc = PutSheetName(0))
                return rc;
        // Sheets without cells get their name line too. The two line ends are left out right
        // behind a name line, which already ended its own line.
        if (sheet > curSheet_) {
            for (int i = curSheet_ + 1; i <= sheet; ++i) {
                if (!afterSheetName_)
                    if (int rc = PutEol(2))
                        return rc;
                if (int rc = PutSheetName(i))
                    return rc;
            }
            newSheet = true;
        }
    }
    if (newSheet) {
        curSheet_ = sheet;
        // A new sheet counts from row 0, so the cell's row number is itself the number of line
        // ends.
        return startRow(row, row, col);
    }
    curSheet_ = sheet;
    if (row > curRow_)
        return startRow(row - curRow_, row, col);
    curRow_ = row;
    if (col > curCol_) {
        // With one separator per cell, the first cell gets none. wasWritten was taken before the
        // sheet name went out, so the name does not count as an earlier cell.
        const int gap = oneSep ? (wasWritten ? 1 : 0) : col - curCol_;
        curCol_ = col;
        return PutMark(0, gap);
    }
    curCol_ = col;
    return 0;
}

int Wk4Walk::WriteCellPg(int row, int col, int sheet)
{
    const bool oneSep = (option_ & kWk4OptOneSeparator) != 0;
    const bool wasWritten = written_;
    if (!(option_ & kWk4OptNoSheetNames) && !wasWritten)
        if (int rc = PutSheetName(sheet))
            return rc;
    curSheet_ = std::max(curSheet_, sheet);
    if (row > curRow_)
        return startRow(row - curRow_, row, col);
    if (col <= curCol_)
        return 0;
    // After earlier output one separator is due in any case, and the rest only without the
    // one-separator option. From column 0 to 3 that makes 3, or 1 with the option; as the first
    // output it makes 3 or 0.
    int gap = col - curCol_;
    int count = 0;
    if (wasWritten) {
        count = 1;
        --gap;
    }
    if (!oneSep)
        count += gap;
    curCol_ = col;
    return PutMark(0, count);
}

// Names the sheets that no cell has reached, so that text of the whole workbook stands behind all
// sheet names. If the cells ended on sheet 1 and the last is 3, sheets 2 and 3 are named. The
// cursor then stands on the last sheet, and a second call adds nothing.
int Wk4Walk::catchUpSheetNames()
{
    if (curSheet_ > lastSheet_)
        return 0;
    if (!(option_ & kWk4OptNoSheetNames)) {
        for (int i = written_ ? curSheet_ + 1 : 0; i <= lastSheet_; ++i) {
            if (i != 0 && !afterSheetName_)
                if (int rc = PutEol(1))
                    return rc;
            if (int rc = PutSheetName(i))
                return rc;
        }
    }
    curSheet_ = lastSheet_;
    return 0;
}

int Wk4Walk::HeadFootRec(bool pageForm)
{
    if (!pageForm) {
        if (int rc = catchUpSheetNames())
            return rc;
    } else if (!(option_ & kWk4OptNoSheetNames) && !written_) {
        if (int rc = PutSheetName(curSheet_))
            return rc;
    }
    if (len_ < 2)
        return 0;
    if (written_ && !afterSheetName_)
        if (int rc = PutEol(1))
            return rc;
    // The header's codes for page numbers, dates and alignment go.
    std::string text;
    // The last byte of the body is left out, and a byte of value 1 is dropped only right before
    // it. "Page #" with its NUL gives "Page ". The test for 0 must precede strchr, which would
    // find the set's own terminator.
    for (size_t i = 0; i + 1 < len_; ++i) {
        const uint8_t b = body_[i];
        if (b == 0 || std::strchr("@+#^\\", b) || (b == 1 && i == len_ - 2))
            continue;
        text += char(b);
    }
    return text.empty() ? 0 : put(text, true);
}

int Wk4Walk::LayerTextRec(bool pageForm)
{
    if (!pageForm) {
        if (int rc = catchUpSheetNames())
            return rc;
        if (written_)
            if (int rc = PutEol(1))
                return rc;
    } else if (written_) {
        if (int rc = PutEol(1))
            return rc;
    } else if (!(option_ & kWk4OptNoSheetNames)) {
        if (int rc = PutSheetName(curSheet_))
            return rc;
        if (int rc = PutEol(1))
            return rc;
    }
    // Texts never run past the record's body.
    const auto slice = [&](size_t from, size_t n) {
        if (from >= len_)
            return std::string();
        return std::string(reinterpret_cast<const char*>(body_.data() + from),
                           std::min(n, len_ - from));
    };
    const size_t l = word(0);
    if (l > 0) {
        // The length counts the text with its end byte, and a zero just before that goes too. For
        // l = 6 the text fills bytes 2 to 7: five are kept, or four when byte 6 is 0. The test l <
        // 2 keeps l - 2 from wrapping.
        const size_t n = (byte(l) != 0 || l < 2) ? l - 1 : l - 2;
        const std::string t = slice(2, std::min(n, len_ >= 2 ? len_ - 2 : 0));
        if (!t.empty())
            if (int rc = put(t, true))
                return rc;
    }
    // A second text with its own length word may follow at l + 2. It is taken only when that word
    // starts inside the body and the body ends in a zero byte, and a separator sets it apart from
    // the first.
    if (len_ >= 3 && l < len_ - 2 && body_[len_ - 1] == 0) {
        const size_t c = word(l + 2);
        if (c > 2) {
            if (int rc = PutMark(0, 1))
                return rc;
            const size_t n = byte(l + c + 2) != 0 ? c - 1 : c - 2;
            const std::string t = slice(l + 4, n);
            if (!t.empty())
                if (int rc = put(t, true))
                    return rc;
        }
    }
    return 0;
}

} // namespace vyrlotus
