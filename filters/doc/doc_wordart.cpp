// WordArt text from the Office drawing records: the drawing group in the
// table stream and the inline shapes of the data stream. The text of a
// WordArt shape is its gtextUNICODE property; the two watermark shapes are
// written after the other texts of their drawing.
//
// Records are read into memory and walked with every header and body kept
// inside its container: a damaged drawing ends its walk, the document's
// text stands.
#include "doc_internal.h"

#include <algorithm>

namespace vyrdoc {

namespace {

struct RecordHeader {
    uint16_t VerInstance;
    uint16_t RecType;
    uint32_t RecLength;
};

RecordHeader headerAt(const uint8_t* p)
{
    return RecordHeader{Le16(p), Le16(p + 2), Le32(p + 4)};
}

bool isContainer(const RecordHeader& h)
{
    return (h.VerInstance & 0xF) == 0xF;
}

// "PowerPlusWaterMarkObject1" and "...2" in UTF-16LE with their NUL.
bool isWatermarkName(const uint8_t* p, char last)
{
    static const char kName[] = "PowerPlusWaterMarkObject";
    for (int i = 0; i < 24; ++i)
        if (p[2 * i] != static_cast<uint8_t>(kName[i]) || p[2 * i + 1] != 0)
            return false;
    return p[48] == static_cast<uint8_t>(last) && p[49] == 0 && p[50] == 0 && p[51] == 0;
}

int writeArt(BIGBUS* b, const uint8_t* text, size_t n)
{
    SetGroupName(b, "UTF-16");
    int st = WriteDiskFile(b, text, n);
    if (st != QF_OK)
        return st;
    return WriteCRLF0x00(b);
}

// Walks the records of one container body and writes the WordArt texts.
int ReadWordArt(BIGBUS* b, const uint8_t* body, uint64_t length)
{
    if (b->WalkLimit)
        b->WalkSteps = 0;
    std::vector<uint8_t> mark1, mark2;
    int lastWatermark = 0;
    uint64_t consumed = 0;
    int st = QF_OK;
    while (consumed + 8 <= length && st == QF_OK) {
        if (!b->walkStep())
            break;
        RecordHeader h = headerAt(body + consumed);
        if (isContainer(h)) {
            consumed += 8; // its children are walked next
            continue;
        }
        if (h.RecLength > length - consumed - 8)
            break; // an atom that overruns its container
        consumed += 8 + uint64_t(h.RecLength);
        if (h.RecType != 0xF00A)
            continue;
        // A shape atom; its property table follows.
        if (consumed + 8 > length)
            break;
        RecordHeader t = headerAt(body + consumed);
        if (t.RecType != 0xF00B || isContainer(t))
            continue;
        if (t.RecLength > length - consumed - 8)
            break;
        const uint8_t* table = body + consumed + 8;
        consumed += 8 + uint64_t(t.RecLength);
        char text[512];
        int textLength = static_cast<int>(std::min<uint32_t>(t.RecLength, 0x7FFFFFFF));
        int kind = 0, watermark = 0;
        if (GetArtWord(t.VerInstance, table, text, &textLength, &kind, &watermark) != 0)
            continue;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
        if (kind == 3 || kind == 4)
            st = writeArt(b, bytes, static_cast<size_t>(textLength));
        else if (kind == 1)
            mark1.assign(bytes, bytes + textLength);
        else if (kind == 2)
            mark2.assign(bytes, bytes + textLength);
        lastWatermark = watermark;
    }
    if (st != QF_OK)
        return st;
    if (lastWatermark == 1 && !mark1.empty())
        return writeArt(b, mark1.data(), mark1.size());
    if (lastWatermark == 2 && !mark2.empty())
        return writeArt(b, mark2.data(), mark2.size());
    return QF_OK;
}

} // namespace

int GetWordArtText(BIGBUS* b, uint32_t fcDggInfo)
{
    std::vector<uint8_t> dgg;
    if (ReadBuf(b, kStreamTable, fcDggInfo, b->lcbDggInfo, dgg) != QF_OK) {
        LogLine(b, "GetWordArtText: drawing group outside the table stream\r\n");
        return QF_OK;
    }
    const uint64_t size = dgg.size();
    if (size < 8)
        return QF_OK;
    // The drawing-group container, then one labelled drawing after another.
    RecordHeader group = headerAt(dgg.data());
    if (!isContainer(group) || group.RecLength > size - 8)
        return QF_OK;
    uint64_t pos = 8 + uint64_t(group.RecLength);
    while (pos + 9 <= size) {
        RecordHeader h = headerAt(&dgg[pos + 1]);
        if (!isContainer(h) || h.RecLength > size - pos - 9)
            break;
        int st = ReadWordArt(b, &dgg[pos + 9], h.RecLength);
        if (st != QF_OK)
            return st;
        pos += 9 + uint64_t(h.RecLength);
    }
    return QF_OK;
}

int GetWordArtXPText(BIGBUS* b)
{
    if (!OLE_openStream(b, kStreamData, "Data"))
        return QF_OK;
    b->DataOpen = 1;
    b->DataLength = GetStreamLength(kStreamData, b);
    std::vector<uint8_t> shape;
    uint64_t offset = 0;
    while (offset + 6 <= b->DataLength) {
        uint8_t oh[6];
        if (ReadInto(b, kStreamData, offset, sizeof oh, oh) != QF_OK)
            break;
        const uint64_t lcb = Le32(oh), cbHeader = Le16(oh + 4);
        if (lcb == 0 || lcb > b->DataLength || cbHeader > lcb)
            break;
        if (cbHeader + 32 < lcb) {
            uint8_t rh[8];
            if (ReadInto(b, kStreamData, offset + cbHeader, sizeof rh, rh) != QF_OK)
                break;
            RecordHeader h = headerAt(rh);
            if (!isContainer(h) || uint64_t(h.RecLength) + 8 > lcb - cbHeader)
                break;
            if (ReadBuf(b, kStreamData, offset + cbHeader + 8, h.RecLength, shape) != QF_OK)
                break;
            int st = ReadWordArt(b, shape.data(), shape.size());
            if (st != QF_OK)
                return st; // an output failure; problems in the data only end the walk
        }
        offset += lcb;
    }
    return QF_OK;
}

} // namespace vyrdoc

extern "C" {

// text holds 512 bytes; *length gives the property table's length and
// receives the text's.
int GetArtWord(uint16_t verInstance, const uint8_t* body, char* text, int* length, int* kind,
               int* watermark)
{
    using vyrdoc::Le16;
    using vyrdoc::Le32;
    if (!body || !text || !length || !kind || !watermark || *length < 0)
        return 1;
    const uint64_t tableLength = static_cast<uint64_t>(*length);
    const uint32_t n = (verInstance >> 4) & 0xFF;
    if (verInstance == 0 || n == 0 || 6ull * n > tableLength)
        return 1;
    bool hasText = false;
    uint64_t textLength = 0, fontLength = 0;
    for (uint32_t e = 0; e < n; ++e) {
        uint16_t id = Le16(body + 6 * e);
        uint32_t value = Le32(body + 6 * e + 2);
        if ((id & 0x0FFF) == 192) {
            textLength = value;
            hasText = true;
        } else if ((id & 0x0FFF) == 197) {
            fontLength = value;
        }
    }
    const uint64_t complexAt = 6ull * n;
    if (!hasText || textLength > 512 || textLength + 6 > tableLength ||
        complexAt + textLength > tableLength)
        return 1;
    std::memcpy(text, body + complexAt, textLength);
    *length = static_cast<int>(textLength);
    const uint64_t nameAt = complexAt + textLength + fontLength;
    *watermark = 0;
    if (fontLength < 1 || nameAt > tableLength || tableLength - nameAt < 52) {
        *kind = 4;
    } else if (vyrdoc::isWatermarkName(body + nameAt, '1')) {
        *kind = 1;
        *watermark = 1;
    } else if (vyrdoc::isWatermarkName(body + nameAt, '2')) {
        *kind = 2;
        *watermark = 2;
    } else {
        *kind = 3;
    }
    return 0;
}

} // extern "C"
