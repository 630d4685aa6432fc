// Paragraphs, text boxes, free and rotated text and tables of the WPS
// 2002/2003 serialisation: runs of 32-bit character cells with control
// sequences, written at once or kept for later output.
#include "kswps_internal.h"

#include <algorithm>

namespace vyrkswps {

void WriteFieldName(WpsCtx* c, const uint32_t* cells, size_t n);

namespace {

// Reads n cells into out; false (source ended) when the stream holds fewer.
bool readCells(Source& s, uint64_t n, std::vector<uint32_t>& out)
{
    out.clear();
    // Dividing the remaining bytes, rather than multiplying n, cannot overflow, and it rejects a
    // false count before memory is reserved: with 100 bytes left, at most 25 cells are accepted.
    if (n > s.remaining() / 4) {
        s.stop();
        return false;
    }
    out.resize(static_cast<size_t>(n));
    std::vector<uint8_t> raw(static_cast<size_t>(n) * 4);
    s.read(raw.data(), raw.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = GetWPSDWord(raw.data() + 4 * i);
    return true;
}

// The step counter lives in the context and is not reset here, so paragraphs, text boxes, table
// rows and table cells all draw on one budget. Stopping the source also ends the callers' loops,
// which test s.ended().
bool overBudget(WpsCtx* c, Source& s)
{
    if (++c->steps > kStepBudget) {
        c->limitHit = true;
        s.stop();
        return true;
    }
    return false;
}

// The GBK bytes held in cells (four a cell, low byte first) up to a NUL.
std::string cellBytes(const uint32_t* cells, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 4; ++k) {
            // The cell 0x00434241 yields "ABC" and then ends the string at its zero top byte.
            const char b = static_cast<char>((cells[i] >> (8 * k)) & 0xFF);
            if (b == 0)
                return out;
            out.push_back(b);
        }
    return out;
}

// The first comment with the position wins. The match is also marked as referenced, so a call has
// an effect beyond the lookup.
const Postil* findPostil(WpsCtx* c, uint32_t position)
{
    if (!c->otherInfo)
        return nullptr;
    for (Postil& p : c->otherInfo->postils)
        if (p.position == position) {
            p.referenced = true;
            return &p;
        }
    return nullptr;
}

// Writes the cells of one run of the body, a note or a text box. False once
// a comment anchor without its comment ended the paragraph's output.
bool writeRun(WpsCtx* c, const std::vector<uint32_t>& cells)
{
    const size_t n = cells.size();
    size_t i = 0;
    while (i < n) {
        const uint32_t x = cells[i];
        // The cell value 27 opens a control sequence whose code is in the next cell. Each branch
        // below must advance i by the full length of its sequence, or parameters would be written
        // as text.
        if (x != 27) {
            WriteCharCell(c, x);
            ++i;
            continue;
        }
        if (i + 1 >= n)
            break; // a sequence cut at the end of its run
        const uint32_t code = cells[i + 1];
        if (code == 7) {
            // Counts the notes the body refers to; ReadParagraph counts them down again while the
            // notes are read. References inside notes are not counted.
            if (!c->inNotes)
                ++c->notesPending;
            // A sequence cut before its fifth cell gets a value above 7 and so takes the
            // unknown-kind branch.
            const uint32_t kind = i + 4 < n ? cells[i + 4] : UINT32_MAX;
            const OtherInfo* o = c->otherInfo.get();
            if (kind <= 7) {
                const std::string mark =
                    i + 5 < n ? cellBytes(cells.data() + i + 5, std::min<size_t>(11, n - i - 5))
                              : std::string();
                // Even kinds take the first prefix and suffix pair, odd kinds the second.
                const bool first = kind % 2 == 0;
                if (o)
                    WPSWrite(first ? o->notePrefix1.data() : o->notePrefix2.data(),
                             first ? o->notePrefix1.size() : o->notePrefix2.size(), c, 1);
                WPSWrite(mark.data(), mark.size(), c, 1);
                if (o)
                    WPSWrite(first ? o->noteSuffix1.data() : o->noteSuffix2.data(),
                             first ? o->noteSuffix1.size() : o->noteSuffix2.size(), c, 1);
                // Five leading cells, the kind being the last of them, and eleven cells of mark
                // make 16.
                i += 16;
            } else {
                // No note of a known kind: the mark's cells are read as text.
                if (!c->inNotes)
                    --c->notesPending;
                i += 5;
            }
            continue;
        }
        if (code == 12) {
            WPSWrite("[", c);
            const uint32_t position = i + 2 < n ? cells[i + 2] : 0;
            const Postil* p = i + 2 < n ? findPostil(c, position) : nullptr;
            if (!p) {
                // The comment is missing: the anchor stays visible as "[]"
                // and the rest of the paragraph is passed over, so that the
                // walk stays on the paragraph boundaries.
                WPSWrite("]", c);
                return false;
            }
            // An author number outside the list leaves the name out, but the brackets are closed
            // and the run goes on.
            if (c->docInfo && p->authorNo < c->docInfo->authors.size()) {
                const std::string& name = c->docInfo->authors[p->authorNo];
                WPSWrite(name.data(), name.size(), c, 1);
            }
            WPSWrite("]", c);
            i += 3;
            continue;
        }
        if (code == 13) {
            if (i + 2 < n)
                WriteFieldName(c, cells.data() + i + 2, std::min<size_t>(19, n - i - 2));
            else
                WriteFieldName(c, nullptr, 0);
            // Two leading cells and up to 19 cells of field name; in a shorter run this passes n
            // and ends the loop.
            i += 21;
            continue;
        }
        // The remaining codes write nothing and differ in length alone. For example, 27, 5, 9, 65
        // skips three cells and then writes the cell 65.
        switch (code) {
        case 1:
        case 3:
        case 4:
        case 5:
        case 10:
        case 11:
            i += 3;
            break;
        case 6:
            i += 6;
            break;
        default:
            i += 2;
            break;
        }
    }
    return true;
}

} // namespace

// Reads a block with an 8-byte head that holds its length m, keeps the first keepSize bytes and
// skips the rest. The result is m, not the number kept: with m = 58 and keepSize = 12 it keeps 12,
// skips 46 and returns 58. A shorter block leaves the end of keep untouched, so callers clear the
// buffer and check the length before using a field.
uint16_t ReadBlock(Source& s, uint8_t* keep, size_t keepSize)
{
    s.skip(2);
    const uint16_t m = s.u16();
    s.skip(4);
    const size_t head = std::min<size_t>(m, keepSize);
    if (head)
        s.read(keep, head);
    s.skip(m - head);
    return m;
}

int ReadProperty(Source& s)
{
    ReadBlock(s, nullptr, 0);
    return 0;
}

int ReadParagraphProperty(Source& s, uint32_t runCount)
{
    // There is one entry more than there are runs, because the paragraph has its own. The 64-bit
    // counter keeps the loop finite even for a runCount of 0xFFFFFFFF.
    for (uint64_t i = 0; i <= runCount && !s.ended(); ++i) {
        s.skip(4);
        const uint8_t k = s.u8();
        s.skip(k);
        const uint32_t len = s.u32();
        s.skip(len);
    }
    return 0;
}

// Reads one paragraph, writing its runs at once or keeping their cells in para. Returns 0, or 2
// when the last pending note has been used up; in that case just the 16-byte head has been read
// and the runs are still unread.
int ReadParagraph(Source& s, Paragraph* para, WpsCtx* c, bool write, int64_t* cells)
{
    uint8_t head[16];
    s.read(head, sizeof head);
    uint32_t runs = GetWPSDWord(head + 8);
    const uint32_t noteStart = GetWPSDWord(head + 12);
    bool flagged = false;
    // The run count carries flag bits that must be cleared before it is used as a count: 0x20003
    // becomes 3, and 0x30003 becomes 0x10003 here and 3 in the next test.
    if (runs > 0x20000) {
        runs &= ~0x20000u;
        flagged = true;
    }
    if (runs >= 0x10001 && runs <= 0x1FFFF) {
        runs &= ~0x10000u;
        flagged = true;
    }
    if (para)
        para->runCount = runs;
    if (c->inNotes) {
        // A value other than 0xFFFFFFFF marks the start of a note. With three pending, two such
        // paragraphs leave one, and the third brings the count to 0 and ends the reading.
        if (noteStart != 0xFFFFFFFFu)
            --c->notesPending;
        if (c->notesPending == 0)
            return 2;
    }
    bool writing = write;
    std::vector<uint32_t> buf;
    for (uint32_t r = 0; r < runs && !s.ended(); ++r) {
        if (overBudget(c, s))
            break;
        // A flagged paragraph has 24 extra bytes before the cell count of its first run.
        if (r == 0 && flagged)
            s.skip(24);
        const uint32_t count = s.u32();
        if (!readCells(s, count, buf))
            break;
        // Counts stored cells, including control sequences and cells that are not written, so a
        // paragraph with nothing visible may still count as non-empty.
        if (cells)
            *cells += count;
        // Once writeRun returns false, later runs are still read but not written, which leaves the
        // source at the next paragraph.
        if (writing)
            writing = writeRun(c, buf);
        // An entry is added for each run that was read, but its cells are kept only when nothing
        // is written.
        if (para) {
            para->runs.emplace_back();
            if (!write)
                para->runs.back().chars.swap(buf);
        }
    }
    return 0;
}

// Passes over a class tag. 0xFFFF is followed by two bytes, a length and that many bytes, and
// takes two numbers in objIndex; other tags take one. Callers that leave advance false must keep
// objIndex right themselves.
void SkipClassTag(Source& s, WpsCtx* c, bool advance)
{
    const uint16_t tag = s.u16();
    if (tag == 0xFFFF) {
        s.skip(2);
        const uint16_t n = s.u16();
        s.skip(n);
    }
    if (advance)
        c->objIndex = static_cast<uint16_t>(c->objIndex + (tag == 0xFFFF ? 2 : 1));
}

// With box set, the paragraphs are stored there for later output; with a null box they are written
// at once. Either way the source is moved past the whole text box.
int ReadTextBox(Source& s, TextBox* box, WpsCtx* c, bool lineEnds)
{
    s.skip(16);
    s.skip(2);
    ReadProperty(s);
    ReadProperty(s);
    uint8_t block[12] = {};
    const uint16_t f = ReadBlock(s, block, sizeof block);
    // The flag in bytes 8 to 11 announces one more property block. It counts only if the block was
    // long enough to hold it.
    if (f >= 12 && (GetWPSDWord(block + 8) & 0x1))
        ReadProperty(s);
    uint8_t part8[64];
    s.read(part8, sizeof part8);
    const uint32_t paras = GetWPSDWord(part8 + 60);
    if (box)
        box->paraCount = paras;
    // The property entries follow after all the paragraphs, so each run count has to be remembered
    // until then.
    std::vector<uint32_t> runCounts;
    int blank = 0;
    for (uint32_t i = 0; i < paras && !s.ended(); ++i) {
        if (overBudget(c, s))
            break;
        int64_t cells = 0;
        if (box) {
            Paragraph p;
            ReadParagraph(s, &p, c, false, &cells);
            runCounts.push_back(p.runCount);
            box->paras.push_back(std::move(p));
            continue;
        }
        Paragraph p;
        ReadParagraph(s, &p, c, true, &cells);
        runCounts.push_back(p.runCount);
        // At most two empty paragraphs in a row produce a line end: five of them between two texts
        // give two. With lineEnds false, paragraphs with cells get none, but empty ones still do.
        if (cells > 0) {
            if (lineEnds)
                WriteEntertoText(c);
            blank = 0;
        } else if (blank < 2) {
            WriteEntertoText(c);
            ++blank;
        }
    }
    for (uint32_t rc : runCounts)
        ReadParagraphProperty(s, rc);
    s.skip(4);
    return 0;
}

int ReadLtxtObj(Source& s, WpsCtx* c)
{
    s.skip(16);
    const uint16_t w = s.u16();
    // Bit 0 announces an optional part of variable length; it must be skipped exactly, or the
    // property blocks after it are misread.
    if (w & 0x1) {
        s.skip(4);
        const uint8_t k = s.u8();
        s.skip(k);
        s.skip(13);
    }
    for (int i = 0; i < 4; ++i)
        ReadProperty(s);
    const uint32_t count = s.u32();
    std::vector<uint32_t> cells;
    if (readCells(s, count, cells)) {
        for (uint32_t x : cells)
            WriteCharCell(c, x);
        if (count)
            WriteEntertoText(c);
    }
    uint8_t tail[4];
    s.read(tail, 4);
    // Only the first two of the four tail bytes give the length to skip.
    s.skip(GetWPSWord(tail));
    return 0;
}

int ReadText(Source& s, WpsCtx* c)
{
    const uint32_t count = s.u32();
    std::vector<uint32_t> cells;
    if (!readCells(s, count, cells) || cells.empty())
        return 0;
    for (uint32_t x : cells) {
        // Cell value 13 is a line end inside the text. One more follows the whole text, so a text
        // that itself ends in 13 gets two; an empty or cut one writes nothing.
        if (x == 13)
            WriteEntertoText(c);
        else
            WriteCharCell(c, x);
    }
    WriteEntertoText(c);
    return 0;
}

int ReadRotateText(Source& s, WpsCtx* c)
{
    s.skip(16);
    s.skip(2);
    for (int i = 0; i < 3; ++i)
        ReadProperty(s);
    ReadText(s, c);
    const uint32_t g = s.u32();
    // The length decides the layout of what follows: g bytes and 12 more, or just 8 bytes when it
    // is zero.
    if (g) {
        s.skip(g);
        s.skip(12);
    } else {
        s.skip(8);
    }
    s.skip(2);
    return 0;
}

// Writes a table as lines of text: ReadRow puts commas between cells, and the line end after each
// row is added here.
int ReadTable(Source& s, WpsCtx* c)
{
    s.skip(16);
    s.skip(2);
    ReadProperty(s);
    ReadProperty(s);
    uint8_t block[12] = {};
    const uint16_t len = ReadBlock(s, block, sizeof block);
    if (len >= 12 && (GetWPSDWord(block + 8) & 0x1))
        ReadProperty(s);
    const uint16_t rows = s.u16();
    for (uint32_t r = 0; r < rows && !s.ended(); ++r) {
        if (overBudget(c, s))
            break;
        SkipClassTag(s, c, true);
        const int st = ReadRow(s, c);
        if (st == QF_ERR_MEMORY)
            return st;
        s.skip(2);
        WriteEntertoText(c);
    }
    // The closing property block and the length-prefixed data are read only for a table with at
    // least one row.
    if (rows) {
        ReadProperty(s);
        const uint32_t m = s.u32();
        s.skip(m);
    }
    return 0;
}

int ReadRow(Source& s, WpsCtx* c)
{
    s.skip(16);
    s.skip(2);
    const uint16_t count = s.u16();
    std::vector<uint32_t> cells;
    for (uint32_t j = 0; j < count && !s.ended(); ++j) {
        if (overBudget(c, s))
            break;
        const bool last = j + 1 == count;
        SkipClassTag(s, c, true);
        s.skip(16);
        s.skip(2);
        ReadProperty(s);
        uint8_t block[58] = {};
        const uint16_t e = ReadBlock(s, block, sizeof block);
        // The flag fills bytes 54 to 57, so a block shorter than 58 bytes cannot announce the
        // extra property block.
        if (e >= 58 && (GetWPSDWord(block + 54) & 0x100))
            ReadProperty(s);
        // Selects the cell's content. The bits are tested in the order 0x4, 0x8, 0x2, 0x10 and the
        // first match wins, so 0x6 is read as objects. A block too short to hold the field gives
        // 0, which is plain text.
        const uint32_t kind = e >= 52 ? GetWPSDWord(block + 48) : 0;
        if (kind & 0x4) {
            const uint16_t k = s.u16();
            for (uint32_t i = 0; i < k && !s.ended(); ++i) {
                uint16_t type = 0;
                GetObjType(s, c, &type);
                ReadObj(s, type, c);
            }
            if (!last)
                WPSWrite(",", c);
        } else if (kind & 0x8) {
            s.skip(2);
            uint16_t type = 0;
            // Called to move the source past the type; the value is not used, as the content is
            // read as a text box in any case.
            GetObjType(s, c, &type);
            ReadTextBox(s, nullptr, c, false);
            if (!last)
                WPSWrite(",", c);
        } else if (kind & 0x2) {
            const uint32_t g = s.u32();
            // With g = 5, cells 0 and 1 give eight bytes of digits and cell 2 is compared with
            // 100. The test for g >= 3 also keeps g - 3 from wrapping below zero.
            if (readCells(s, g, cells) && g >= 3) {
                // The digits as one string; the last three cells hold the
                // format, the first of them unless it is the value 100.
                std::vector<uint8_t> raw;
                for (uint32_t i = 0; i < g - 3; ++i)
                    for (int k = 0; k < 4; ++k)
                        raw.push_back(static_cast<uint8_t>(cells[i] >> (8 * k)));
                WPSWrite(raw.data(), raw.size(), c, 2);
                if (cells[g - 3] != 100) {
                    const uint32_t v = cells[g - 3];
                    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                          static_cast<uint8_t>(v >> 16),
                                          static_cast<uint8_t>(v >> 24)};
                    WPSWrite(b, 4, c, 2);
                }
            }
            const uint32_t m = s.u32();
            s.skip(m);
            if (!last)
                WPSWrite(",", c);
        } else if (kind & 0x10) {
            const uint32_t g = s.u32();
            // This content is passed over without text or comma. The 64-bit product keeps a large
            // g from wrapping to a short skip.
            s.skip(4ull * g);
            const uint32_t m = s.u32();
            s.skip(m);
        } else {
            const uint32_t g = s.u32();
            // Cell value 13 is dropped so that the row stays on one line. The comma depends on the
            // cell having content: "a", an empty cell and "b" come out as "a,b".
            if (readCells(s, g, cells) && g) {
                for (uint32_t x : cells)
                    if (x != 13)
                        WriteCharCell(c, x);
                if (!last)
                    WPSWrite(",", c);
            }
            const uint32_t m = s.u32();
            s.skip(m);
        }
    }
    return 0;
}

} // namespace vyrkswps
