// Revision tracking of the WPS 2002/2003 layout: a text's paragraphs lie
// in one area and their property entries in the next, so each text is
// measured first and then read with two positions, each run together with
// its property entry; a run whose entry marks revision kind 2 is left out.
#include "kswps_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrkswps {

namespace {

struct Head {
    uint32_t runs = 0;
    bool flagged = false;
    uint32_t noteStart = 0;
};

Head readHead(Source& s)
{
    uint8_t head[16];
    s.read(head, sizeof head);
    Head h;
    h.runs = GetWPSDWord(head + 8);
    h.noteStart = GetWPSDWord(head + 12);
    if (h.runs > 0x20000) {
        h.runs &= ~0x20000u;
        h.flagged = true;
    }
    if (h.runs >= 0x10001 && h.runs <= 0x1FFFF) {
        h.runs &= ~0x10000u;
        h.flagged = true;
    }
    return h;
}

// One property entry (4 bytes; a length byte and its bytes; a 32-bit
// length and the property data); the data into data.
void readEntry(Source& s, std::vector<uint8_t>& data)
{
    s.skip(4);
    s.skip(s.u8());
    const uint32_t len = s.u32();
    data.clear();
    if (len > s.remaining()) {
        s.stop();
        return;
    }
    data.resize(len);
    s.read(data.data(), len);
}

// The length in bytes of the paragraph at the source's position.
uint64_t ReadParagraph_Tr(Source& s, WpsCtx* c)
{
    const uint64_t start = s.tell();
    const Head h = readHead(s);
    for (uint32_t r = 0; r < h.runs && !s.ended(); ++r) {
        if (OverBudget(c, s))
            break;
        if (r == 0 && h.flagged)
            s.skip(24);
        s.skip(4ull * s.u32());
    }
    return s.tell() - start;
}

uint64_t measure(Source& s, WpsCtx* c, uint64_t from, uint32_t paras)
{
    s.seek(from);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < paras && !s.ended(); ++i)
        sum += ReadParagraph_Tr(s, c);
    return sum;
}

struct Walk {
    uint64_t text;
    uint64_t prop;
};

// One paragraph at w.text with its property entries at w.prop; 0, or -1
// when a comment anchor without its comment ended the paragraph's output.
// The rest of such a paragraph is still read, so that both positions stay
// on the paragraph boundaries.
int ReadParagraph_TRR(Source& s, Paragraph* para, WpsCtx* c, bool write, int64_t* cells, Walk& w)
{
    s.seek(w.text);
    const Head h = readHead(s);
    if (para)
        para->runCount = h.runs;
    if (c->inNotes && h.noteStart != 0xFFFFFFFFu)
        --c->notesPending;
    w.text = s.tell();
    std::vector<uint8_t> data;
    s.seek(w.prop);
    readEntry(s, data);
    w.prop = s.tell();
    std::vector<uint32_t> buf;
    int status = 0;
    for (uint32_t r = 0; r < h.runs && !s.ended(); ++r) {
        if (OverBudget(c, s))
            break;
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
        readEntry(s, data);
        w.prop = s.tell();
        s.seek(w.text);
        TextRun* run = nullptr;
        if (para) {
            para->runs.emplace_back();
            run = &para->runs.back();
        }
        if (RevisionKindOf(data.data(), data.size()) == 2) {
            if (run)
                run->chars.assign(buf.size(), 0);
            continue;
        }
        if (write) {
            if (status == 0 && !WriteRunCells(c, buf))
                status = -1;
        } else if (run) {
            run->chars.swap(buf);
        }
    }
    return status;
}

} // namespace

int RevisionKindOf(const uint8_t* data, size_t n)
{
    static const uint8_t kMark[4] = {0x12, 0xC2, 0x13, 0x00};
    if (n <= 41)
        return -1;
    const uint8_t* at = std::search(data, data + n, kMark, kMark + 4);
    if (at == data + n)
        return -1;
    const size_t pos = static_cast<size_t>(at - data);
    return pos + 16 < n ? data[pos + 16] : -1;
}

int ReadWpsText_Tr(Source& s, WpsCtx* c)
{
    c->notesPending = 0;
    if (!s.seek(c->textPos))
        return QF_ERR_READ;
    s.skip(9);
    uint8_t block[28];
    s.read(block, sizeof block);
    const uint32_t paras = GetWPSDWord(block + 24);
    WriteMarker(c, "[WpsText]");
    const uint64_t start = c->textPos + 37ull;
    Walk w{start, start + measure(s, c, start, paras)};
    int blank = 0;
    c->bodyRunCounts.clear();
    for (uint32_t i = 0; i < paras && !s.ended(); ++i) {
        if (OverBudget(c, s))
            break;
        Paragraph p;
        int64_t cells = 0;
        ReadParagraph_TRR(s, &p, c, true, &cells, w);
        blankRule(c, cells, &blank);
    }
    // The property entries of the body end where the walk left them.
    s.seek(w.prop);
    c->inNotes = true;
    WriteMarker(c, "[FootNote]");
    const uint64_t noteHead = s.tell();
    s.read(block, sizeof block);
    const uint32_t notes = GetWPSDWord(block + 24);
    ++c->notesPending;
    if (notes != 0 && !s.ended()) {
        const uint64_t from = noteHead + 28;
        Walk n{from, from + measure(s, c, from, notes)};
        blank = 0;
        for (uint32_t i = 0; i < notes && !s.ended(); ++i) {
            if (OverBudget(c, s))
                break;
            int64_t cells = 0;
            ReadParagraph_TRR(s, nullptr, c, true, &cells, n);
            blankRule(c, cells, &blank);
        }
    }
    c->inNotes = false;
    return 0;
}

uint64_t ReadTextBox_track(Source& s, TextBox* box, WpsCtx* c, bool lineEnds)
{
    const uint32_t paras = ReadTextBoxHead(s);
    if (box)
        box->paraCount = paras;
    const uint64_t start = s.tell();
    Walk w{start, start + measure(s, c, start, paras)};
    int blank = 0;
    for (uint32_t i = 0; i < paras && !s.ended(); ++i) {
        if (OverBudget(c, s))
            break;
        int64_t cells = 0;
        Paragraph p;
        if (box) {
            ReadParagraph_TRR(s, &p, c, false, &cells, w);
            box->paras.push_back(std::move(p));
            continue;
        }
        ReadParagraph_TRR(s, &p, c, true, &cells, w);
        if (cells > 0) {
            if (lineEnds)
                WriteEntertoText(c);
            blank = 0;
        } else if (blank < 2) {
            WriteEntertoText(c);
            ++blank;
        }
    }
    s.seek(w.prop);
    s.skip(4);
    return s.tell();
}

} // namespace vyrkswps
