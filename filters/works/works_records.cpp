// The record walk of Works spreadsheets and databases: cells held until
// their continuations have arrived, numbers rendered by their formats, the
// field-name header of a database, and the page texts written at the end.
#include "works_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrworks {

namespace {

// Walks the record stream of a spreadsheet or database and turns it into output text. walkSheet
// reads each record and hands its body to GetSSBody, which either updates the context (formats,
// selector, field names, page texts) or fills c->cell and calls writeCell. Text cells are held
// back, because a continuation may follow; another kind of record flushes them. Formats and the
// selector therefore have to arrive before the cells that rely on them. A nonzero status from
// GetSSBody ends the walk.
uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Text of at most n bytes, up to its first NUL.
std::string textAt(const uint8_t* p, size_t n)
{
    const void* z = std::memchr(p, 0, n);
    return std::string(reinterpret_cast<const char*>(p),
                       z ? static_cast<size_t>(static_cast<const uint8_t*>(z) - p) : n);
}

void position(WorksCtx* c, const uint8_t* body, bool withFormat)
{
    c->col = static_cast<int16_t>(le16(body));
    c->row = static_cast<int16_t>(le16(body + 2));
    // A text record may be just 4 bytes long, so its caller asks for no format and c->fmt keeps
    // its last value.
    if (withFormat)
        c->fmt = le16(body + 4);
}

bool isData(WorksCtx* c, uint16_t type)
{
    return c->build == Build::Database && (type == 14 || type == 15 || type == 0x545B);
}

int writeHeader(WorksCtx* c)
{
    // Set before anything can fail or return, so the header is tried only once, even when there
    // are no names.
    c->headerDone = true;
    if (c->nameCount == 0)
        return QF_OK;
    std::string line;
    line.reserve(c->nameLen + 512);
    for (int k = 0; k < c->nameCount; ++k) {
        line += c->names[static_cast<size_t>(k)];
        line += k + 1 < c->nameCount ? separator(c) : '\n';
    }
    return comm_write(c, line, c->selector);
}

int fieldName(WorksCtx* c, const uint8_t* body, size_t len)
{
    if (len < 18)
        return QF_ERR_IO;
    const uint16_t index = le16(body + 16);
    // A repeated index is an error, as is one past 255. Both name vectors must already be sized
    // for 256 entries.
    if (index >= 256 || c->nameUsed[index])
        return QF_ERR_IO;
    std::string name = textAt(body, std::min<size_t>(len, 16));
    if (name.size() > 32)
        name.resize(32);
    if (!(c->option() & 0x1000000))
        name = "\"" + name + "\"";
    c->names[index] = name;
    c->nameUsed[index] = true;
    c->nameLen += name.size();
    ++c->nameCount;
    return QF_OK;
}

void pageTexts(WorksCtx* c, const uint8_t* body, size_t len)
{
    if (len < 164)
        return;
    std::string collected;
    for (size_t at : {148u, 156u}) {
        const uint64_t off = le32(body + at), n = le32(body + at + 4);
        // The sum is taken in 64 bits so that a large offset cannot wrap round. The first text
        // byte is looked at only after the range test has shown that it lies inside the body.
        if (n == 0 || n >= kCellBufSize || off + n > len || body[off] == 0)
            continue;
        collected += textAt(body + off, static_cast<size_t>(n));
        collected += '\n';
    }
    // The texts are only stored here; walkSheet writes them after the last cell. A later record of
    // this type replaces them.
    c->closing = "\n" + collected;
}

} // namespace

double GetSFloatNum(const uint8_t* body)
{
    const uint32_t v = le32(body + 6);
    double value;
    if (v & 0x2) {
        // Bit 1 marks a whole number in the upper 30 bits, and bit 0 a division by 100. 0x134B has
        // both set: 4939 >> 2 is 1234, so the value is 12.34. Without bit 1 the upper 30 bits are
        // the top of a double whose other bits are zero.
        value = static_cast<double>(static_cast<int32_t>(v) >> 2);
    } else {
        const uint64_t bits = static_cast<uint64_t>(v & ~3u) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    if (v & 0x1)
        value /= 100;
    return value;
}

int GetSSBody(WorksCtx* c, uint16_t type, const uint8_t* body, size_t len)
{
    const bool continuation = type == 54 || (type == 57 && c->build == Build::Sheet);
    // The held cell must go out before the switch below, since position would overwrite the column
    // and row it belongs to.
    if (c->held && !continuation) {
        c->held = false;
        int rc = c->cell.empty() ? QF_OK : writeCell(c);
        c->cell.clear();
        if (rc != QF_OK)
            return rc;
    } else if (!c->held) {
        c->cell.clear();
    }
    // The field names go out just ahead of the first data record, when the type 11 records before
    // it have been collected.
    if (isData(c, type) && !c->headerDone) {
        int rc = writeHeader(c);
        if (rc != QF_OK)
            return rc;
    }
    static const uint8_t kErr[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x7F};
    static const uint8_t kNa[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0xFF};
    static const uint8_t kTextResult[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x7F};
    bool writeNow = true;
    int rc = QF_OK;
    switch (type) {
    case 14:
        if (len != 14)
            return QF_ERR_IO;
        position(c, body, true);
        // Special results are recognised by their bytes before any conversion, because
        // GetFloatFormat would leave infinities and NaNs as empty cells.
        if (std::memcmp(body + 6, kErr, 8) == 0)
            c->cell = "ERR";
        else
            rc = GetFloatFormat(c, GetBigEndianFloat(body + 6));
        break;
    case 15:
        if (len < 4)
            return QF_ERR_IO;
        position(c, body, false);
        c->cell = len < 7 ? std::string() : textAt(body + 6, len - 6);
        c->held = true;
        writeNow = false;
        break;
    case 16:
        if (c->build != Build::Sheet)
            return QF_OK;
        if (len < 14)
            return QF_ERR_IO;
        position(c, body, true);
        if (std::memcmp(body + 6, kErr, 8) == 0)
            c->cell = "ERR";
        else if (std::memcmp(body + 6, kNa, 8) == 0)
            c->cell = "N/A";
        else if (std::memcmp(body + 6, kTextResult, 8) != 0)
            rc = GetFloatFormat(c, GetBigEndianFloat(body + 6));
        break;
    case 51:
        if (c->build != Build::Sheet)
            return QF_OK;
        c->cell = len < 7 ? std::string() : len == 7 ? std::string(" ") : textAt(body + 6, len - 6);
        c->held = true;
        writeNow = false;
        break;
    case 54:
    case 57:
        if (!continuation)
            return QF_OK;
        // A continuation adds to the held text as far as the cell buffer
        // has room.
        if (len >= 8) {
            // Caps the joined text at 8191 bytes. The inner min keeps the unsigned subtraction
            // from wrapping when the cell is already longer than that.
            const size_t room = kCellBufSize - 1 - std::min(c->cell.size(), kCellBufSize - 1);
            c->cell += textAt(body + 6, std::min(len - 7, room));
        }
        // writeNow is still true, so the joined text is written at once and does not wait for
        // another record.
        c->held = false;
        break;
    case 11:
        if (c->build != Build::Database)
            return QF_OK;
        return fieldName(c, body, len);
    case 0x5423:
        if (len >= 5) {
            // Other values leave the selector as it was. A held cell has already been written with
            // the old one.
            if (body[4] == 53 || body[4] == 56)
                c->selector = 1;
            else if (body[4] == 165)
                c->selector = 0;
        }
        return QF_OK;
    case 0x545A:
        // The order of arrival is the index that cells use. The low 5 bits are the kind and the
        // next 4 the variant: 0x42 gives kind 2, variant 2. Entries past kMaxFormats are dropped,
        // and a cell that names one fails in GetFloatFormat.
        if (len >= 2 && c->formats.size() < kMaxFormats) {
            const uint16_t w = le16(body);
            c->formats.push_back(
                {static_cast<uint16_t>(w & 0x1F), static_cast<uint16_t>((w >> 5) & 0xF)});
        }
        return QF_OK;
    case 0x545B:
        if (len != 10)
            return QF_ERR_IO;
        position(c, body, true);
        rc = GetFloatFormat(c, GetSFloatNum(body));
        break;
    case 0x5467:
        pageTexts(c, body, len);
        return QF_OK;
    default:
        return QF_OK;
    }
    if (rc != QF_OK)
        return rc;
    if (writeNow && !c->cell.empty()) {
        rc = writeCell(c);
        c->cell.clear();
    }
    return rc;
}

int walkSheet(WorksCtx* c, ByteSource& src)
{
    c->lastCol = c->lastRow = -1;
    std::vector<uint8_t> body(kCellBufSize);
    int rc = QF_OK;
    for (;;) {
        uint8_t h[2];
        // The end record is required: input that stops before it gives QF_ERR_IO, and the closing
        // texts are not written.
        if (!src.read(h, 2)) {
            rc = QF_ERR_IO;
            break;
        }
        const uint16_t type = le16(h);
        // The end record's length is not read. A cell still held is written now, and a database
        // without data records still gets its header line.
        if (type == 1) {
            if (c->held) {
                c->held = false;
                rc = c->cell.empty() ? QF_OK : writeCell(c);
            } else if (c->build == Build::Database && !c->headerDone) {
                rc = writeHeader(c);
            }
            break;
        }
        // This type has no length field, so the general path would misread what follows. Eight
        // bytes are passed over instead.
        if (c->build == Build::Database && type == 0x4F4D) {
            if (!src.skip(8)) {
                rc = QF_ERR_IO;
                break;
            }
            continue;
        }
        if (c->build == Build::Database && type == 8) {
            uint8_t nb[2];
            // The length word counts only when it is 3; with any other value 1318 bytes are
            // skipped.
            if (!src.read(nb, 2) || !src.skip(le16(nb) == 3 ? 3 : 1318)) {
                rc = QF_ERR_IO;
                break;
            }
            continue;
        }
        if (!src.read(h, 2)) {
            rc = QF_ERR_IO;
            break;
        }
        const size_t len = le16(h);
        // Neither an empty nor an oversized record reaches GetSSBody, so a held cell goes on
        // waiting for its continuation.
        if (len == 0)
            continue;
        // A body longer than the record buffer is skipped whole.
        if (len >= kCellBufSize) {
            if (!src.skip(len)) {
                rc = QF_ERR_IO;
                break;
            }
            continue;
        }
        if (!src.read(body.data(), len)) {
            rc = QF_ERR_IO;
            break;
        }
        rc = GetSSBody(c, type, body.data(), len);
        if (rc != QF_OK)
            break;
    }
    if (rc == QF_OK && !c->closing.empty())
        rc = comm_write(c, c->closing, c->selector);
    c->closing.clear();
    return rc;
}

} // namespace vyrworks
