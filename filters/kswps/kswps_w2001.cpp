// The WPS 2001 layout: a plain file whose head names the absolute
// positions of its records, stored as is or as a chain of zlib blocks that
// is expanded once into a private temporary file. Paragraphs are runs of
// 32-bit cells holding GBK or single-byte codes with inline escapes; the
// property records after a text's paragraphs anchor objects to the
// paragraph and to each run. With revision tracking a run is read together
// with its property record, so that a run marked as revision kind 2 can be
// left out before its cells are written.
#include "kswps_internal.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace vyrkswps {

namespace {

// Compared with the dword at offset 204. In a compressed file that dword is the first block's
// expanded size, which is at most 0x80000 when valid, so the mark cannot be mistaken for one.
constexpr uint32_t kStoredMark = 0xECECECECu;
// Both the largest expanded size of a block and the sign that the chain goes on: a block of
// exactly this size may have a successor, a smaller one is the last.
constexpr uint32_t kFullBlock = 0x80000;
constexpr size_t kSlice = 32768;
// The head before the mark is stored uncompressed in both forms, and expand copies it unchanged in
// front of the expanded data.
constexpr size_t kHeadBytes = 204;

// The codes 210 to 212 and 226 to 228 have their CharMapping result written whole as a code point;
// the other single bytes have it cut to eight bits.
bool isSixMapped(uint32_t x)
{
    return (x >= 0xD2 && x <= 0xD4) || (x >= 0xE2 && x <= 0xE4);
}

// The character rule of tables, text lines and rotated text.
void writeObjectCell(WpsCtx* c, uint32_t x)
{
    // 128 is the euro sign in the single-byte code page, so it goes out as U+20AC before the
    // mapping is consulted.
    if (x == 128) {
        WriteUcs4(c, 0x20AC);
        return;
    }
    // The low byte of a cell is the first GBK byte and bits 8 to 15 are the second: 0xD0D6 is
    // written as D6 D0. A zero second byte means a single-byte code.
    const uint8_t hi = static_cast<uint8_t>(x >> 8);
    if (hi) {
        WriteGbk2(c, static_cast<uint8_t>(x), hi);
        return;
    }
    const uint32_t m = CharMapping(x);
    if (isSixMapped(x))
        WriteUcs4(c, m);
    else
        WriteByte1(c, static_cast<uint8_t>(m));
}

void writeString(WpsCtx* c, const std::string& s)
{
    WPSWrite(s.data(), s.size(), c, 1);
}

// The cells of one body, note or text-box run.
void writeRun2001(WpsCtx* c, const std::vector<uint32_t>& cells)
{
    const size_t n = cells.size();
    size_t i = 0;
    while (i < n) {
        const uint32_t x = cells[i];
        // Cell 27 opens an escape: the next cell is its code, and the code decides how many cells
        // belong to it. Everything else is one character per cell.
        if (x != 27) {
            Write2001Cell(c, x);
            ++i;
            continue;
        }
        if (i + 1 >= n)
            break; // an escape cut at the end of its run
        const uint32_t code = cells[i + 1];
        if (code == 7) {
            // Counts the notes the footnote section has to supply. A mark met inside a note must
            // not count, because the plain reader ends its note loop by bringing this counter down
            // to zero.
            if (!c->inNotes)
                ++c->notesPending;
            // The fifth cell of the escape picks the prefix and suffix pair: 0, 2, 4 and 6 take
            // the first pair, other values the second. A run cut before that cell falls back to 1
            // and so to the second pair.
            const uint32_t kind = i + 4 < n ? cells[i + 4] : 1;
            const bool first = kind == 0 || kind == 2 || kind == 4 || kind == 6;
            const OtherInfo* o = c->otherInfo.get();
            if (o)
                writeString(c, first ? o->notePrefix1 : o->notePrefix2);
            // The note's label is up to 11 cells from the sixth cell on. With 9 cells left in the
            // run, min(11, 9 - 5) passes 4, so a cut escape is not read past its end.
            writeString(c, i + 5 < n
                               ? CellBytes(cells.data() + i + 5, std::min<size_t>(11, n - i - 5))
                               : std::string());
            if (o)
                writeString(c, first ? o->noteSuffix1 : o->noteSuffix2);
        } else if (code == 12) {
            WPSWrite("[", c);
            if (i + 2 < n && c->otherInfo) {
                for (Postil& p : c->otherInfo->postils)
                    if (p.position == cells[i + 2]) {
                        // WPSWriteOthers_2001 writes the text of just those postils that were
                        // marked here, so a postil with no anchor in the written text stays out of
                        // the output.
                        p.referenced = true;
                        // The author number comes from the file and is checked against the list
                        // that ReadDocInfo_2001 filled; an unknown number leaves the brackets
                        // empty.
                        if (c->docInfo && p.authorNo < c->docInfo->authors.size())
                            writeString(c, c->docInfo->authors[p.authorNo]);
                        break;
                    }
            }
            WPSWrite("]", c);
        } else if (code == 13) {
            // The name takes at most 19 cells after the 27 and the code, which makes the escape 21
            // cells long. If the run ends right after the code, from equals n and the length is 0.
            const size_t from = std::min(n, i + 2);
            WriteFieldName(c, cells.data() + from, std::min<size_t>(19, n - from));
        }
        // The span may reach past the end of a cut run; the loop condition then ends the run. It
        // has to be non-zero, or the loop would stay on the same escape.
        i += EscapeSpan(code);
    }
}

// The decoded start of a paragraph. A noteStart other than 0xFFFFFFFF marks the paragraph that
// begins a note, which is what lowers ctx->notesPending in the note section.
struct Head {
    uint32_t runs = 0;
    bool flagged = false;
    uint32_t noteStart = 0;
};

// The count word: the run count and whether the 24-byte extra block
// precedes the first run. The revision-aware readers keep the bits above
// bit 17 that the plain reader masks away.
Head readHead(Source& s, bool trackForm)
{
    uint8_t head[16];
    s.read(head, sizeof head);
    Head h;
    uint32_t v = GetWPSDWord(head + 8);
    h.noteStart = GetWPSDWord(head + 12);
    if (v > 0x20000) {
        // 0x20005 gives 5 in both forms. 0x30003 gives 3 at once in the plain form, whose mask
        // also drops bit 16; the revision form gets 0x10003 here and reaches 3 in the next step.
        v = trackForm ? (v ^ 0x20000) : ((v & 0x2FFFF) ^ 0x20000);
        h.flagged = true;
    }
    if (v >= 0x10001 && v <= 0x1FFFF) {
        v ^= 0x10000;
        h.flagged = true;
    }
    h.runs = v;
    return h;
}

// One property record: 4 bytes, a counted string, a list tag and, for a
// non-zero type, a list of objects. A revision code read directly from
// the list sets ctx->revKind.
void readPropertyRecord(Source& s, WpsCtx* c)
{
    s.skip(4);
    s.skip(s.u8());
    uint16_t type = 0;
    // A type of 0 means that no list and no count follow, so the return below must come before the
    // 16-bit count is read.
    GetObjType(s, c, &type);
    if (type == 0)
        return;
    const uint16_t k = s.u16();
    // Saved and restored because records nest: an object in the list can be a text box whose
    // paragraphs have property records of their own. Without the restore, later codes of this list
    // would be compared with the inner level.
    const int listen = c->revListen;
    c->revListen = c->depth + 1;
    for (uint32_t i = 0; i < k && !s.ended(); ++i)
        ReadOneObj(s, c);
    c->revListen = listen;
}

// ---- revision-aware reading -------------------------------------------------------

struct Walk {
    // Two cursors into the same source. The text area and the property area lie one after the
    // other, and the revision-aware reader advances through both in step; each field is the
    // position of the next unread item.
    uint64_t text;
    uint64_t prop;
};

// Finds where the property area begins by stepping over the text without decoding it. It reads
// heads in the same form as ReadParagraphTrack_2001, since a different run count would misplace
// the property cursor. The source is left at the end of the measured text, so callers must seek.
uint64_t measureParagraphs(Source& s, WpsCtx* c, uint32_t paras)
{
    const uint64_t start = s.tell();
    for (uint32_t i = 0; i < paras && !s.ended(); ++i) {
        if (OverBudget(c, s))
            break;
        const Head h = readHead(s, true);
        for (uint32_t r = 0; r < h.runs && !s.ended(); ++r) {
            if (r == 0 && h.flagged)
                s.skip(24);
            // A run is a 32-bit count followed by that many 4-byte cells: a count of 3 skips 12
            // bytes. The 64-bit factor keeps a large count from wrapping.
            s.skip(4ull * s.u32());
        }
    }
    return s.tell() - start;
}

// Reads the paragraph head, then the paragraph's own property record, then for each run its cells
// followed by its record, seeking between the two areas and saving each position in w. A paragraph
// of 3 runs thus uses 4 records. The caller passes the same w on to the next paragraph.
int ReadParagraphTrack_2001(Source& s, Paragraph* para, WpsCtx* c, bool write, int64_t* cells,
                            Walk& w)
{
    s.seek(w.text);
    const Head h = readHead(s, true);
    if (para)
        para->runCount = h.runs;
    if (c->inNotes && h.noteStart != 0xFFFFFFFFu)
        c->notesPending = static_cast<uint16_t>(c->notesPending - 1);
    w.text = s.tell();
    // -1 stands for no revision code. A kind set by the paragraph's own record still holds for the
    // first run unless that run's record replaces it; after each run it is cleared again.
    c->revKind = -1;
    s.seek(w.prop);
    readPropertyRecord(s, c);
    w.prop = s.tell();
    std::vector<uint32_t> buf;
    for (uint32_t r = 0; r < h.runs && !s.ended(); ++r) {
        if (OverBudget(c, s))
            break;
        // Reading the previous property record has moved the source, so the text position is
        // restored before each run.
        s.seek(w.text);
        if (r == 0 && h.flagged)
            s.skip(24);
        const uint32_t count = s.u32();
        // The text area has ended: the seeks below would start it again.
        if (s.ended() || !ReadCells(s, count, buf))
            break;
        *cells += count;
        w.text = s.tell();
        s.seek(w.prop);
        readPropertyRecord(s, c);
        w.prop = s.tell();
        s.seek(w.text);
        TextRun* run = nullptr;
        if (para) {
            para->runs.emplace_back();
            run = &para->runs.back();
        }
        // The decision can be made only now, after the run's record was read. The cells were
        // already added to the count, so a paragraph whose runs are all left out still counts as
        // filled for blankRule.
        if (c->revKind == 2) {
            // Zeros keep the length of the left-out run but not its characters, and
            // WPSWriteTextBox_2001 still sees a non-empty run and ends the line.
            if (run)
                run->chars.assign(buf.size(), 0);
        } else if (write) {
            writeRun2001(c, buf);
        } else if (run) {
            run->chars.swap(buf);
        }
        c->revKind = -1;
    }
    return 0;
}

// ---- container ---------------------------------------------------------------------

int expand(FileSource& s, WpsCtx* c, const uint8_t* head)
{
    char name[1024];
    if (!VYR_ASC_tmpnam(name))
        return QF_ERR_IO;
    // The name is recorded before the file is created, so the context knows it on each later way
    // out.
    c->tmpInUse = true;
    c->tmpPath = name;
    FILE* out = VYR_FileOpen(name, "wb");
    if (!out)
        return QF_ERR_IO;
    int st = 0;
    if (VYR_FileWrite(head, 1, kHeadBytes, out) != static_cast<int>(kHeadBytes))
        st = QF_ERR_IO;
    // The caller has already read four bytes beyond the head to test for the mark. Those bytes are
    // the first block's expanded size, so the source goes back to read it again, followed by the
    // packed size.
    s.seek(kHeadBytes);
    uint32_t u = s.u32();
    uint32_t n = s.u32();
    std::vector<uint8_t> in, outBuf;
    while (st == 0 && n != 0 && !s.ended()) {
        // Every block expands to at most 0x80000 bytes; a larger size is
        // damage, not a reason to allocate.
        if (u > kFullBlock) {
            st = QF_ERR_DECOMPRESS;
            break;
        }
        // Checked before the buffer grows, so a damaged size cannot ask for more memory than the
        // file has bytes left.
        if (n > s.remaining()) {
            st = QF_ERR_READ;
            break;
        }
        in.resize(n);
        s.read(in.data(), n);
        outBuf.resize(u);
        st = InflateBlock(in.data(), n, outBuf.data(), u);
        if (st != 0)
            break;
        if (u && VYR_FileWrite(outBuf.data(), 1, u, out) != static_cast<int>(u))
            st = QF_ERR_IO;
        // Data of 0x90000 bytes comes as a full block of 0x80000 and a last one of 0x10000. Fewer
        // than 8 remaining bytes cannot hold another pair of sizes.
        if (u < kFullBlock || s.remaining() < 8)
            break;
        u = s.u32();
        n = s.u32();
    }
    // Closed on failure too. Buffered data may be written only at the close, so its result counts
    // as a write error unless an earlier error is already being reported.
    if (VYR_FileClose(out) != 0 && st == 0)
        st = QF_ERR_IO;
    if (st != 0)
        return st;
    // From here the expanded copy replaces the input: the context and the source must both move to
    // it, since the positions in the head refer to expanded data.
    VYR_FileClose(c->inFile);
    c->inFile = VYR_FileOpen(name, "rb");
    if (!c->inFile)
        return QF_ERR_IO;
    s.attach(c->inFile);
    return 0;
}

} // namespace

// Expands one zlib stream into exactly u bytes of out. The buffer is zeroed first, so a stream
// that yields less leaves zeros at the end and still returns 0. When slices is given, it receives
// the size of each input piece handed to zlib, including the one that failed.
int InflateBlock(const uint8_t* in, size_t n, uint8_t* out, size_t u, std::vector<size_t>* slices)
{
    if (u)
        std::memset(out, 0, u);
    z_stream zs;
    // inflateInit needs the allocator and input fields set beforehand; zeros select zlib's own
    // allocator and no input yet.
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK)
        return QF_ERR_DECOMPRESS;
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(u);
    int st = 0;
    for (size_t off = 0; off < n; off += kSlice) {
        const size_t k = std::min(kSlice, n - off);
        if (slices)
            slices->push_back(k);
        zs.next_in = const_cast<Bytef*>(in + off);
        zs.avail_in = static_cast<uInt>(k);
        const int r = inflate(&zs, Z_NO_FLUSH);
        // Input behind the end of the stream is ignored. The loop is left by break so that
        // inflateEnd still releases zlib's state.
        if (r == Z_STREAM_END)
            break;
        // Data left over means the block expands to more than its size.
        if (r != Z_OK || zs.avail_in != 0) {
            st = QF_ERR_DECOMPRESS;
            break;
        }
    }
    inflateEnd(&zs);
    // What a failed block produced is not kept.
    if (st != 0 && u)
        std::memset(out, 0, u);
    return st;
}

// Loads the record positions, expanding the file first if the mark is absent. After expansion the
// head is read again from the new file, and the byte checked at the end also comes from there.
int ReadHead_2001(FileSource& s, WpsCtx* c)
{
    uint8_t head[208];
    if (s.read(head, sizeof head) < sizeof head)
        return QF_ERR_READ;
    if (GetWPSDWord(head + kHeadBytes) != kStoredMark) {
        const int st = expand(s, c, head);
        if (st != 0)
            return st;
        if (s.read(head, sizeof head) < sizeof head)
            return QF_ERR_READ;
    }
    c->docInfoPos = GetWPSDWord(head + 50);
    c->textPos = GetWPSDWord(head + 54);
    c->pageInfoPos = GetWPSDWord(head + 58);
    c->summaryPos = GetWPSDWord(head + 70);
    c->summaryLen = GetWPSWord(head + 74);
    c->otherInfoPos = GetWPSDWord(head + 120);
    // This is the byte at offset 208, directly behind the head and the mark. The values 0xC1 and
    // 0xC2 report a password-protected file, which ends the read before any record is visited.
    const uint8_t mark = s.u8();
    return mark == 0xC1 || mark == 0xC2 ? QF_ERR_PASSWORD : 0;
}

void Write2001Cell(WpsCtx* c, uint32_t x)
{
    if (x == 128) {
        WriteUcs4(c, 0x20AC);
        return;
    }
    const uint8_t hi = static_cast<uint8_t>(x >> 8);
    // 0x35FF and 0x357F both have 0x7F in the low seven bits and 0x35 above them, so each writes
    // the single digit 5 instead of a two-byte character.
    if (hi) {
        // A digit stored with the low seven bits set stands for itself.
        if ((x & 0x7F) == 0x7F && hi >= 0x30 && hi <= 0x39)
            WriteGbk2(c, hi, 0);
        else
            WriteGbk2(c, static_cast<uint8_t>(x), hi);
        return;
    }
    if (isSixMapped(x))
        WriteUcs4(c, CharMapping(x));
    else
        WriteByte1(c, static_cast<uint8_t>(CharMapping(x & 0xFF)));
}

// Reads one paragraph's text and leaves its property records to ReadParagraphProperty_2001. It
// returns 2 when the head belongs to the paragraph that follows the last expected note; by then
// the 16 head bytes are consumed but no text has been written.
int ReadParagraph_2001(Source& s, Paragraph* para, WpsCtx* c, bool write, int64_t* cells)
{
    const Head h = readHead(s, false);
    if (para)
        para->runCount = h.runs;
    if (c->inNotes) {
        if (h.noteStart != 0xFFFFFFFFu)
            c->notesPending = static_cast<uint16_t>(c->notesPending - 1);
        if (c->notesPending == 0)
            return 2;
    }
    std::vector<uint32_t> buf;
    for (uint32_t r = 0; r < h.runs && !s.ended(); ++r) {
        if (OverBudget(c, s))
            break;
        if (r == 0 && h.flagged)
            s.skip(24);
        const uint32_t count = s.u32();
        if (!ReadCells(s, count, buf))
            break;
        *cells += count;
        if (write)
            writeRun2001(c, buf);
        if (para) {
            para->runs.emplace_back();
            // The cells are kept only when they are not written at once; otherwise the run is
            // added as an empty entry.
            if (!write)
                para->runs.back().chars.swap(buf);
        }
    }
    return 0;
}

int ReadParagraphProperty_2001(Source& s, uint32_t runCount, WpsCtx* c)
{
    // There is one record for the paragraph and one for each run, so 0 runs still read one. The
    // 64-bit index lets the loop end even for a run count of 0xFFFFFFFF.
    for (uint64_t i = 0; i <= runCount && !s.ended(); ++i) {
        if (OverBudget(c, s))
            break;
        readPropertyRecord(s, c);
    }
    return 0;
}

// With a box the paragraphs are stored for WPSWriteTextBox_2001 to write later; with null they go
// straight to the output. Either way the source has to end behind the trailing fields, because the
// next object follows directly.
int ReadTextBox_2001(Source& s, TextBox* box, WpsCtx* c)
{
    s.skip(92);
    s.skip(s.u8());
    s.skip(177);
    s.skip(4ull * s.u32());
    s.skip(52);
    ReadOneObj(s, c);
    s.skip(60);
    const uint32_t paras = s.u32() & 0xFFFF;
    if (box)
        box->paraCount = paras;
    int blank = 0;
    if (c->track) {
        const uint64_t start = s.tell();
        // The property area starts where the measured text ends. Measuring moves the source, which
        // is harmless because the paragraph reader seeks through w.
        Walk w{start, start + measureParagraphs(s, c, paras)};
        for (uint32_t i = 0; i < paras && !s.ended(); ++i) {
            if (OverBudget(c, s))
                break;
            Paragraph p;
            int64_t cells = 0;
            ReadParagraphTrack_2001(s, &p, c, box == nullptr, &cells, w);
            if (box)
                box->paras.push_back(std::move(p));
            else
                blankRule(c, cells, &blank);
        }
        // Whichever area was read last, the fields that follow the box lie behind its property
        // records.
        s.seek(w.prop);
    } else {
        // Here the whole text is read before the records, so each paragraph's run count is kept to
        // know how many records belong to it.
        std::vector<uint32_t> runCounts;
        for (uint32_t i = 0; i < paras && !s.ended(); ++i) {
            if (OverBudget(c, s))
                break;
            Paragraph p;
            int64_t cells = 0;
            ReadParagraph_2001(s, &p, c, box == nullptr, &cells);
            runCounts.push_back(p.runCount);
            if (box)
                box->paras.push_back(std::move(p));
            else
                blankRule(c, cells, &blank);
        }
        for (uint32_t rc : runCounts)
            ReadParagraphProperty_2001(s, rc, c);
    }
    if (s.u32() != 0)
        s.skip(16);
    s.skip(2);
    return 0;
}

int ReadTable_2001(Source& s, WpsCtx* c)
{
    s.skip(270);
    s.skip(4ull * s.u32());
    s.skip(52);
    ReadOneObj(s, c);
    const uint16_t rows = s.u16();
    std::vector<uint32_t> cells;
    for (uint32_t r = 0; r < rows && !s.ended(); ++r) {
        if (OverBudget(c, s))
            break;
        SkipInlineTag(s, c);
        s.skip(194);
        const uint16_t count = s.u16();
        for (uint32_t j = 0; j < count && !s.ended(); ++j) {
            if (OverBudget(c, s))
                break;
            const bool last = j + 1 == count;
            SkipInlineTag(s, c);
            s.skip(246);
            const uint32_t kind = s.u32();
            const uint32_t n = s.u32();
            if (!ReadCells(s, n, cells))
                break;
            if (kind == 2 || kind == 3) {
                // Number cells: the digits, then the first of three format
                // cells unless it is 100. Fewer than three cells: no digits.
                if (n >= 3) {
                    // With n = 5, cells 0 and 1 are written as digits and cells[2] is the format
                    // cell tested next; the last two cells are not written.
                    for (uint32_t i = 0; i + 3 < n; ++i)
                        WriteUcs4(c, cells[i]);
                    if (cells[n - 3] != 100)
                        WriteUcs4(c, cells[n - 3]);
                }
            } else if (kind != 16) {
                // Control cells are dropped, among them the line break 13, so that a table row
                // stays on one output line.
                for (uint32_t x : cells)
                    if (x != 5 && x != 6 && x != 8 && x != 13 && x != 0x39FE39FEu)
                        writeObjectCell(c, x);
            }
            if (kind != 16 && !last)
                WPSWrite(",", c);
            s.skip(8);
            ReadOneObj(s, c);
            // This kind carries an additional object list before the common one. Unless it is last
            // in its row it gets a second comma, after the one already written above.
            if (kind == 4) {
                ReadObjList(s, c);
                if (!last)
                    WPSWrite(",", c);
            }
            ReadObjList(s, c);
            s.skip(2);
        }
        s.skip(2);
        WriteEntertoText(c);
    }
    s.skip(8);
    ReadObjList(s, c);
    s.skip(2);
    return 0;
}

int ReadLtxtObj_2001(Source& s, WpsCtx* c)
{
    s.skip(20);
    s.skip(s.u8());
    s.skip(71);
    s.skip(s.u8());
    s.skip(177);
    s.skip(4ull * s.u32());
    s.skip(32);
    // The shape decides how many bytes follow it: 8 for 1, 4, 5, 7 and 9, 16 for 8, and none for
    // other values. A wrong choice would shift the text count read next.
    const uint32_t shape = s.u32();
    if (shape == 1 || shape == 4 || shape == 5 || shape == 7 || shape == 9)
        s.skip(8);
    else if (shape == 8)
        s.skip(16);
    const uint32_t f = s.u32() & 0xFFFF;
    std::vector<uint32_t> cells;
    if (ReadCells(s, f, cells) && f) {
        for (uint32_t x : cells)
            if (x != 5 && x != 6 && x != 0x39FE39FEu)
                writeObjectCell(c, x);
        WriteEntertoText(c);
    }
    s.skip(178);
    s.skip(2);
    return 0;
}

int ReadRotateText_2001(Source& s, WpsCtx* c)
{
    s.skip(270);
    if (s.u32() == 3)
        s.skip(12);
    s.skip(8);
    const uint32_t b = s.u32() & 0xFFFF;
    std::vector<uint32_t> cells;
    // ReadCells stands first so that the cells are consumed even when a count of 1 means nothing
    // is written.
    if (ReadCells(s, b, cells) && b > 1) {
        for (uint32_t x : cells) {
            if (x == 5 || x == 6 || x == 0x39FE39FEu)
                continue;
            if (x == 13)
                WriteEntertoText(c);
            else
                writeObjectCell(c, x);
        }
        WriteEntertoText(c);
    }
    uint16_t type = 0;
    GetObjType(s, c, &type);
    if (type != 0)
        ReadObjList(s, c);
    s.skip(16);
    const uint32_t e = s.u32();
    static const uint8_t kTail[13] = {4, 12, 4, 4, 16, 16, 16, 16, 20, 12, 4, 12, 16};
    // The entry indexed by e is the number of extra bytes: 4 skips 16 and 8 skips 20. Values above
    // 12 have no entry and skip nothing.
    if (e <= 12)
        s.skip(kTail[e]);
    s.skip(2);
    return 0;
}

int ReadCCtrlCode_Revie_2001(Source& s, WpsCtx* c)
{
    // The body is read in full whether or not the code counts, which keeps the source at the next
    // object. The kind is the 16-bit value at offset 6.
    uint8_t body[26];
    s.read(body, sizeof body);
    // Only a code read straight from a property record marks its run.
    if (c->depth == c->revListen)
        c->revKind = GetWPSWord(body + 6);
    return 0;
}

// Writes a box stored by ReadTextBox_2001. Of the escapes only field names produce text here; note
// and postil marks are stepped over, so they change no counters. A paragraph whose runs hold no
// cells gets no line end.
int WPSWriteTextBox_2001(const TextBox& box, WpsCtx* c)
{
    for (const Paragraph& p : box.paras) {
        if (p.runCount == 0)
            continue;
        bool any = false;
        for (const TextRun& run : p.runs) {
            const std::vector<uint32_t>& cells = run.chars;
            any = any || !cells.empty();
            size_t i = 0;
            while (i < cells.size()) {
                const uint32_t x = cells[i];
                if (x != 27) {
                    if (x == 128)
                        WriteUcs4(c, 0x20AC);
                    else if (x & 0xFF00)
                        WriteGbk2(c, static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8));
                    else if (isSixMapped(x))
                        WriteUcs4(c, CharMapping(x));
                    else
                        WriteByte1(c, static_cast<uint8_t>(CharMapping(x & 0xFF)));
                    ++i;
                    continue;
                }
                const uint32_t code = i + 1 < cells.size() ? cells[i + 1] : 0;
                // Code 13 takes 21 cells, codes 1, 3, 4 and 5 take 3, the rest 2. The next line
                // limits this to the run: a lone 27 in the last cell has a span of 1.
                size_t span = code == 13 ? 21 : (code >= 1 && code <= 5 && code != 2) ? 3 : 2;
                span = std::min(span, cells.size() - i);
                if (code == 13 && span > 2)
                    WriteFieldName(c, cells.data() + i + 2, span - 2);
                i += span;
            }
        }
        if (any)
            WriteEntertoText(c);
    }
    return 0;
}

namespace {

int ReadOther_2001(Source& s, WpsCtx* c)
{
    if (!s.seek(c->otherInfoPos))
        return QF_ERR_READ;
    // Class numbers count from the start of each part of the file, so the map and the index
    // restart before its first object is read.
    c->classMap.clear();
    c->objIndex = 1;
    c->otherInfo.reset(new OtherInfo);
    OtherInfo& o = *c->otherInfo;
    uint8_t lead[12];
    s.read(lead, sizeof lead);
    if (lead[0] != 0x10)
        return QF_ERR_ENCODING;
    if (ReadOtherInfoParts(s, &o) != 0)
        return QF_ERR_READ;
    // The first of the two blocks exists only if there are postils. Each length includes its own 4
    // bytes, so a length of 20 skips 16 more.
    for (int part = 0; part < 2; ++part) {
        if (part == 0 && o.postilCount == 0)
            continue;
        const uint32_t l = s.u32();
        s.skip(l >= 4 ? l - 4 : 0);
    }
    if (o.postilCount == 0)
        return 0;
    s.skip(12);
    for (uint32_t i = 0; i < o.postilCount && !s.ended(); ++i) {
        if (OverBudget(c, s))
            break;
        Postil p;
        uint16_t type = 0;
        GetObjType(s, c, &type);
        ReadTextBox_2001(s, &p.text, c);
        ReadOneObj(s, c);
        GetObjType(s, c, &type);
        // Compared by writeRun2001 with the third cell of a postil escape to connect the mark in
        // the text with this entry.
        p.position = s.u32();
        p.authorNo = s.u16();
        o.postils.push_back(std::move(p));
    }
    return 0;
}

int ReadDocInfo_2001(Source& s, WpsCtx* c)
{
    if (!s.seek(c->docInfoPos))
        return QF_ERR_READ;
    c->classMap.clear();
    c->objIndex = 1;
    c->docInfo.reset(new DocInfo);
    DocInfo& d = *c->docInfo;
    uint8_t lead[101];
    if (s.read(lead, sizeof lead) < sizeof lead)
        return QF_ERR_READ;
    for (int i = 0; i < 4; ++i) {
        if (i == 0) {
            // The first box's class head implies the text-box class.
            s.skip(16);
            // The class gets the current number, 1, and the box itself the next, so the index
            // moves to 3. Each later box refers back to the class by a 2-byte tag and uses up one
            // number.
            c->classMap.push_back({c->objIndex, 979});
            c->objIndex = static_cast<uint16_t>(c->objIndex + 2);
        } else {
            s.skip(2);
            c->objIndex = static_cast<uint16_t>(c->objIndex + 1);
        }
        c->track = c->tracking();
        ReadTextBox_2001(s, &d.pageBox[i], c);
        c->track = false;
    }
    ReadOneObj(s, c);
    s.skip(168);
    s.skip(s.u8());
    s.skip(28);
    const uint16_t authors = s.u16();
    // These entries bypass GetObjType, so the numbering is advanced by hand: one for the class and
    // one for each author, 4 for three authors. Later class tags would otherwise resolve to the
    // wrong entry.
    if (authors)
        c->objIndex = static_cast<uint16_t>(c->objIndex + authors + 1);
    for (uint32_t i = 0; i < authors && !s.ended(); ++i) {
        if (s.u16() == 0xFFFF)
            s.skip(9);
        s.skip(2);
        const uint8_t n = s.u8();
        char name[256];
        // The length is one byte, so at most 255 bytes go into the 256-byte buffer; only the bytes
        // really read become the name.
        const size_t got = s.read(name, n);
        d.authors.emplace_back(name, got);
        s.skip(s.u8());
    }
    s.skip(60);
    s.skip(s.u8());
    s.skip(s.u32());
    s.skip(4);
    // A zero word is followed by a second word that holds the count.
    uint16_t w = s.u16();
    if (w == 0)
        w = s.u16();
    d.anchorCount = w;
    d.anchorPos = s.tell();
    // The anchored objects are written after the text, so their position and the class numbering
    // reached here are saved for WPSWriteOthers_2001 to resume.
    d.classMap = c->classMap;
    d.classIndex = c->objIndex;
    c->classMap.clear();
    c->objIndex = 1;
    return 0;
}

// Steps over the variable start of the footnote section and leaves the source at its first
// paragraph. The paragraph count is used by the revision-aware reader; the plain one stops by the
// pending count.
void footnoteHead(Source& s, uint32_t* noteParas)
{
    s.skip(16ull * s.u32());
    if (s.u32() != 0)
        s.skip(32);
    uint8_t block[24];
    s.read(block, sizeof block);
    *noteParas = GetWPSDWord(block + 20);
}

int ReadWpsText_2001(Source& s, WpsCtx* c)
{
    if (!s.seek(c->textPos))
        return QF_ERR_READ;
    c->notesPending = 0;
    uint8_t head[37];
    s.read(head, sizeof head);
    const uint32_t paras = GetWPSDWord(head + 33);
    WriteMarker(c, "[WpsText]");
    int blank = 0;
    std::vector<uint32_t> runCounts;
    for (uint32_t i = 0; i < paras && !s.ended(); ++i) {
        if (OverBudget(c, s))
            break;
        Paragraph p;
        int64_t cells = 0;
        ReadParagraph_2001(s, &p, c, true, &cells);
        runCounts.push_back(p.runCount);
        blankRule(c, cells, &blank);
    }
    // Nothing is written for these records of the body, but they lie between the body text and the
    // footnote section and must be consumed to reach it.
    for (uint32_t rc : runCounts)
        ReadParagraphProperty_2001(s, rc, c);
    c->inNotes = true;
    if (c->notesPending != 0) {
        WriteMarker(c, "[FootNote]");
        uint32_t noteParas = 0;
        footnoteHead(s, &noteParas);
        // The extra one lets the last note be read to its end. With two notes the counter starts
        // at 3, the note heads lower it to 2 and 1, and the next note start makes it 0, which
        // stops the loop.
        c->notesPending = static_cast<uint16_t>(c->notesPending + 1);
        while (c->notesPending != 0 && !s.ended()) {
            if (OverBudget(c, s))
                break;
            int64_t cells = 0;
            if (ReadParagraph_2001(s, nullptr, c, true, &cells) == 2)
                break;
            blankRule(c, cells, &blank);
        }
    }
    c->inNotes = false;
    return 0;
}

int ReadWpsTextTrack_2001(Source& s, WpsCtx* c)
{
    if (!s.seek(c->textPos))
        return QF_ERR_READ;
    c->notesPending = 0;
    uint8_t head[37];
    s.read(head, sizeof head);
    const uint32_t paras = GetWPSDWord(head + 33);
    WriteMarker(c, "[WpsText]");
    const uint64_t start = s.tell();
    Walk w{start, start + measureParagraphs(s, c, paras)};
    int blank = 0;
    for (uint32_t i = 0; i < paras && !s.ended(); ++i) {
        if (OverBudget(c, s))
            break;
        int64_t cells = 0;
        ReadParagraphTrack_2001(s, nullptr, c, true, &cells, w);
        blankRule(c, cells, &blank);
    }
    s.seek(w.prop);
    c->inNotes = true;
    // Notes anchored in left-out runs were not counted, because writeRun2001 did not see those
    // runs. If no other notes exist, the section is skipped.
    if (c->notesPending != 0) {
        WriteMarker(c, "[FootNote]");
        uint32_t noteParas = 0;
        footnoteHead(s, &noteParas);
        c->notesPending = static_cast<uint16_t>(c->notesPending + 1);
        // Exactly the section's count of note paragraphs.
        const uint64_t from = s.tell();
        Walk n{from, from + measureParagraphs(s, c, noteParas)};
        for (uint32_t i = 0; i < noteParas && !s.ended(); ++i) {
            if (OverBudget(c, s))
                break;
            int64_t cells = 0;
            ReadParagraphTrack_2001(s, nullptr, c, true, &cells, n);
            blankRule(c, cells, &blank);
        }
    }
    c->inNotes = false;
    return 0;
}

int WPSWriteOthers_2001(Source& s, WpsCtx* c)
{
    c->classMap.clear();
    c->objIndex = 1;
    // Takes over the numbering saved by ReadDocInfo_2001, since the anchored objects may refer to
    // classes that were introduced before them. The swap leaves the saved map empty.
    if (c->docInfo && !c->docInfo->classMap.empty()) {
        c->classMap.swap(c->docInfo->classMap);
        c->objIndex = c->docInfo->classIndex;
    }
    WriteMarker(c, "[AnchorObj]");
    if (c->docInfo) {
        if (!s.seek(c->docInfo->anchorPos))
            return QF_ERR_READ;
        for (uint32_t i = 0; i < c->docInfo->anchorCount && !s.ended(); ++i) {
            uint16_t type = 0;
            const int r = ReadOneObj(s, c, &type);
            if (r != 0)
                return r;
            if (type != 0)
                WriteEntertoText(c);
        }
    }
    WriteMarker(c, "[PageHeader and PageFooter]");
    if (c->docInfo)
        for (const TextBox& b : c->docInfo->pageBox)
            WPSWriteTextBox_2001(b, c);
    WriteMarker(c, "[Postil]");
    if (c->otherInfo)
        for (const Postil& p : c->otherInfo->postils)
            if (p.referenced) {
                WPSWriteTextBox_2001(p.text, c);
                WriteEntertoText(c);
            }
    return 0;
}

int ReadPageInfo_2001(Source& s, WpsCtx* c)
{
    if (!s.seek(c->pageInfoPos))
        return QF_ERR_READ;
    WriteMarker(c, "[Obj]");
    uint8_t head[24];
    s.read(head, sizeof head);
    const uint16_t pages = GetWPSWord(head + 18);
    // A page table that cannot fit in the rest of the file ends the part without an error, before
    // memory is reserved for it.
    if (4ull * pages > s.remaining())
        return 0;
    std::vector<uint32_t> pos(pages);
    // The whole table is read first, because visiting a page moves the source away from it.
    for (uint32_t& p : pos)
        p = s.u32();
    for (uint32_t p : pos) {
        c->classMap.clear();
        c->objIndex = 1;
        if (!s.seek(p))
            continue;
        s.skip(127);
        s.skip(s.u8());
        s.skip(101);
        const uint16_t m = s.u16();
        for (uint32_t i = 0; i < m && !s.ended(); ++i) {
            if (OverBudget(c, s))
                return 0;
            const int r = ReadOneObj(s, c);
            if (r != 0)
                return r;
            WriteEntertoText(c);
        }
    }
    return 0;
}

} // namespace

int ReadWpsFile_2001(WpsCtx* c)
{
    FileSource s(c->inFile);
    int r = ReadHead_2001(s, c);
    if (r == 0)
        r = ReadSummary(s, c);
    if (r != 0 || c->propertyOnly)
        return r;
    // Must precede the text: writeRun2001 takes the note prefixes and postils from here and the
    // author names from the document information read next.
    if ((r = ReadOther_2001(s, c)) != 0)
        return r;
    ReadDocInfo_2001(s, c);
    c->track = c->tracking();
    if (c->track)
        ReadWpsTextTrack_2001(s, c);
    else
        ReadWpsText_2001(s, c);
    // The anchored objects always take the plain road.
    c->track = false;
    r = WPSWriteOthers_2001(s, c);
    if (r != 0 && objectFailureEnds(c, &r))
        return r;
    c->track = c->tracking();
    const int b = ReadPageInfo_2001(s, c);
    c->track = false;
    // A refused embedded object is reported ahead of the size limit; in other cases an exceeded
    // limit replaces the result, even a successful one.
    if ((c->option1() & kOpt1Refuse) && b == QF_ERR_EMBED_REFUSED)
        return b;
    return c->sizeOver ? QF_ERR_LIMIT : b;
}

} // namespace vyrkswps
