// Texts beside the cells: print headers and footers (formatting codes
// removed, tagged on request), BIFF2-5 notes and text-box objects, BIFF8
// text boxes and comments (TXO with its CONTINUE records) and WordArt
// texts in the drawing records. Each text starts on a new line and is
// written as one cell text.
#include "xls_internal.h"

#include <algorithm>

namespace vyrxls {

namespace {

// Atom type of the property table. Msodrawing reads atoms of this type whole, even across a record
// boundary, and passes over the bodies of the other plain atoms.
constexpr uint16_t kOfficeArtOpt = 0xF00B;
// Compared with the low twelve bits of a property entry's first word, so the bits above them do
// not hinder the match.
constexpr uint16_t kGtextUnicode = 0x00C0;

bool isBiff8(const COMDT* c)
{
    // Chooses the record layouts below: a BIFF8 header or footer has a 16-bit character count and
    // a flag byte, and Note and the text part of Obj leave BIFF8 records alone.
    return c->biffVersion == 0x0600;
}

// Whether the last piece written ends in a line end.
bool lastWasLineEnd(const COMDT* c)
{
    // UTF-16 is kept out of the one-byte test because a last byte of 0D may there be the high half
    // of a unit: U+0D05 is stored as 05 0D. The test after it looks for the two-byte form 0D 00.
    // An empty text gives false.
    const int32_t n = c->textLen;
    if (n >= 1 && c->lastTextType != kTypeUtf16 && c->text[static_cast<size_t>(n) - 1] == '\r')
        return true;
    return n >= 2 && c->text[static_cast<size_t>(n) - 2] == '\r' &&
           c->text[static_cast<size_t>(n) - 1] == 0;
}

// Removes the formatting codes of a header or footer: "&"..." (font
// name), "&" with digits (size) and "&" with any other character (section
// codes, fields, "&&"). unit is 1 (bytes) or 2 (UTF-16LE units).
int stripCodes(COMDT* c, const uint8_t* s, size_t n, int unit, std::vector<uint8_t>& out)
{
    // Takes a byte offset, not a character index, which is why each call passes k * unit.
    auto at = [&](size_t k) -> unsigned {
        return unit == 1 ? s[k] : static_cast<unsigned>(s[k] | (s[k + 1] << 8));
    };
    // Rounds down, so an odd last byte of a UTF-16 text is left out and at() never reads past n.
    const size_t count = n / static_cast<size_t>(unit);
    if (c->walkLimit())
        c->stepCount = 0;
    for (size_t k = 0; k < count;) {
        if (!c->step())
            return QF_ERR_WALK_LIMIT;
        const unsigned ch = at(k * unit);
        // An ordinary character is copied with all its bytes; a single "&" at the very end has no
        // code after it and is dropped.
        if (ch != '&' || k + 1 >= count) {
            if (ch != '&')
                out.insert(out.end(), s + k * unit, s + (k + 1) * unit);
            ++k;
            continue;
        }
        const unsigned next = at((k + 1) * unit);
        // Passes the opening quote, the name and the closing quote. With &"Arial"&14Total the name
        // goes here, the size in the next branch, and "Total" is left. A name without a closing
        // quote runs to the end of the text; k may then stand one past count, which ends the loop.
        if (next == '"') {
            k += 2;
            while (k < count && at(k * unit) != '"')
                ++k;
            ++k;
        } else if (next >= '0' && next <= '9') {
            k += 1;
            while (k < count && at(k * unit) >= '0' && at(k * unit) <= '9')
                ++k;
        } else {
            // The "&" and the character after it go together: "Page &P" leaves "Page ".
            k += 2;
        }
    }
    return QF_OK;
}

} // namespace

// Writes one header or footer record. The line end comes first, then stripCodes builds the plain
// text, which goes out either alone or between a "<SheetNN_...:" tag and ">".
int func_Header_Footer(COMDT* c)
{
    const bool header = c->recType == 0x0014;
    // A footer gets a line end in every case, a header only when the last piece written did not
    // already end in one.
    if (!header || !lastWasLineEnd(c)) {
        int rc = PutEol(c);
        if (rc != QF_OK)
            return rc;
    }
    LogLine(c, "Begin At Header_Footer\n");
    const size_t len = static_cast<size_t>(c->recLen);
    const uint8_t* s;
    size_t bytes;
    int unit = 1;
    if (isBiff8(c)) {
        if (len < 3)
            return QF_OK;
        const size_t cch = Le16(&c->recData[0]);
        unit = (c->recData[2] & 0x01) ? 2 : 1;
        // The stated count is held to the bytes present. A count of 10 wide characters asks for 20
        // bytes, but a record of 15 bytes has only 12 after its three leading ones.
        bytes = std::min(cch * unit, len - 3);
        s = &c->recData[3];
    } else {
        bytes = std::min<size_t>(c->recData[0], len - 1);
        s = &c->recData[1];
    }
    // This option suppresses the text but not the line end, which has been written by now.
    if (c->option & 0x80000)
        return QF_OK;
    const bool tags = (c->option & 0x40000) != 0;
    // The text is built aside first: the tag goes through the text buffer.
    std::vector<uint8_t> plain;
    int rc = stripCodes(c, s, bytes, unit, plain);
    if (rc != QF_OK)
        return rc;
    // A header made of codes alone leaves plain empty and does not count as written.
    if (!plain.empty())
        c->headerFooterWritten = 1;
    const int type = unit == 2 ? kTypeUtf16 : kTypeWorkbook;
    if (!tags) {
        SetText(c, plain.data(), plain.size());
        c->noQuote = kCellText;
        return CodeConvF(c, type);
    }
    char tag[48];
    std::snprintf(tag, sizeof tag,
                  header ? "<Sheet%02d_Header:" : "<Sheet%02d_Footer:", c->sheetPos);
    // The three pieces share one text buffer, so each SetText must be followed by its conversion
    // before the next one. For sheetPos 3 a header's tag reads "<Sheet03_Header:".
    SetText(c, tag, std::strlen(tag));
    if ((rc = CodeConvF1(c, kTypeWorkbook)) != QF_OK)
        return rc;
    SetText(c, plain.data(), plain.size());
    if ((rc = CodeConvF2(c, type)) != QF_OK)
        return rc;
    SetText(c, ">", 1);
    return CodeConvF3(c, kTypeWorkbook);
}

int Note(COMDT* c)
{
    if (isBiff8(c) || c->recLen < 6)
        return QF_OK;
    int rc = PutEol(c);
    if (rc != QF_OK)
        return rc;
    // The text begins after six bytes, the last two of which are its length; the length is cut to
    // what the record holds.
    const size_t n = std::min<size_t>(Le16(&c->recData[4]), static_cast<size_t>(c->recLen) - 6);
    SetText(c, &c->recData[6], n);
    return CodeConvF(c, kTypeWorkbook);
}

int Obj(COMDT* c)
{
    // Runs for every BIFF version and object type, before the checks that let only old text boxes
    // (type 6) go on.
    int rc = OleStg(c);
    if (rc != QF_OK)
        return rc;
    if (isBiff8(c) || c->recLen < 6 || Le16(&c->recData[4]) != 6)
        return QF_OK;
    const size_t len = static_cast<size_t>(c->recLen);
    size_t lengthAt, textAt;
    if (c->formatCode == kRecordFile) {
        lengthAt = 40;
        textAt = 62;
    } else {
        lengthAt = 44;
        textAt = 70;
        // A counted field may stand before the text, and the text then starts at the next even
        // offset. For lengths 4 and 5 the sum is 76 and 77, and both give 76.
        if (len > 70 && c->recData[30] != 0)
            textAt = (71 + static_cast<size_t>(c->recData[70]) + 1) & ~size_t(1);
    }
    // Both the length field and the start of the text must lie in the record. A text starting
    // exactly at its end is allowed and is empty.
    if (len < lengthAt + 2 || textAt > len)
        return QF_OK;
    if ((rc = PutEol(c)) != QF_OK)
        return rc;
    const size_t n = std::min<size_t>(Le16(&c->recData[lengthAt]), len - textAt);
    SetText(c, &c->recData[textAt], n);
    return CodeConvF(c, kTypeWorkbook);
}

int TxoFirst(COMDT* c)
{
    // Starts a new text and drops whatever was left of an earlier one. A record too short for the
    // count sets 0, which makes Txo ignore the records that follow.
    c->txoChars = c->recLen >= 12 ? Le16(&c->recData[10]) : 0;
    c->txoBuf.clear();
    c->txoGot = 0;
    c->txoType = kTypeUtf16;
    if (c->txoChars > 0)
        c->txoBuf.reserve(2 * static_cast<size_t>(c->txoChars) + 16);
    return QF_OK;
}

bool TxoComplete(const COMDT* c)
{
    return c->txoChars > 0 && c->txoGot >= c->txoChars;
}

int Txo(COMDT* c)
{
    // Nothing is awaited once the text is complete, so later CONTINUE records of the same object,
    // which hold no text, pass through here unread.
    if (c->txoChars == 0 || c->recLen < 1)
        return QF_OK;
    const uint8_t* d = c->recData.data();
    const bool wide = (d[0] & 0x01) != 0;
    const int32_t chars = wide ? (c->recLen - 1) / 2 : c->recLen - 1;
    // A piece may not exceed the announced count: with 10 announced and 8 held, a piece of 3 fails
    // and the text collected so far is discarded.
    if (c->txoGot + chars > c->txoChars) {
        c->txoBuf.clear();
        c->txoChars = 0;
        return QF_ERR_IO;
    }
    // Pieces are kept as UTF-16, whichever form each CONTINUE uses.
    for (int32_t k = 0; k < chars; ++k) {
        if (wide) {
            c->txoBuf.push_back(d[1 + 2 * k]);
            c->txoBuf.push_back(d[2 + 2 * k]);
        } else {
            // The one-byte form holds the low halves of the units, so a zero high byte completes
            // each: 41 becomes 41 00.
            c->txoBuf.push_back(d[1 + k]);
            c->txoBuf.push_back(0);
        }
    }
    c->txoGot += chars;
    if (c->txoGot < c->txoChars)
        return QF_OK;
    LogLine(c, "Begin At Txo\n");
    // Reset before anything is written, so that a failure below does not leave the text half open
    // for the next CONTINUE.
    c->txoChars = 0;
    int rc = PutEol(c);
    if (rc != QF_OK)
        return rc;
    std::vector<uint8_t> text;
    text.swap(c->txoBuf);
    SetText(c, text.data(), text.size());
    return CodeConvF(c, c->txoType);
}

int Msodrawing(COMDT* c)
{
    LogLine(c, "Begin At Msodrawing(COMDT* ComP)\n");
    if (c->walkLimit())
        c->stepCount = 0;
    const uint64_t len = static_cast<uint64_t>(c->recLen);
    uint64_t p = 0;
    // The rest of an atom that began in an earlier record is passed over.
    if (c->drawSkip > 0) {
        // With 5000 bytes to pass over and a record of 3000, the whole record is used up and 2000
        // remain for the next one.
        if (c->drawSkip >= len) {
            c->drawSkip -= len;
            return QF_OK;
        }
        p = c->drawSkip;
        c->drawSkip = 0;
    }
    for (;;) {
        if (!c->step())
            return QF_ERR_WALK_LIMIT;
        const uint64_t left = len - p;
        if (left == 0)
            return QF_OK;
        const uint8_t* h = &c->recData[p];
        if (left < 8) {
            // The header itself is cut by the record end. The tail from p on is marked to be kept,
            // so that the header can be read whole together with the next record.
            c->keepFrom = static_cast<int32_t>(p);
            c->flags |= kFlagKeepTail;
            return QF_OK;
        }
        const uint16_t verInst = Le16(h);
        const uint16_t type = Le16(h + 2);
        const uint64_t atomLen = Le32(h + 4);
        // A container is entered by passing only its 8-byte header; its children are then met as
        // atoms by this same loop, and no nesting depth has to be kept.
        if ((verInst & 0x0F) == 0x0F) {
            p += 8;
            continue;
        }
        if (atomLen > left - 8) {
            // An atom longer than the whole input file cannot be genuine.
            if (c->inputSize >= 0 && static_cast<uint64_t>(c->inputSize) < atomLen)
                return QF_ERR_FORMAT;
            if (type != kOfficeArtOpt) {
                // With 30 bytes left and an atom length of 100, 22 bytes of the body are here and
                // 78 are still to be skipped.
                c->drawSkip = atomLen - (left - 8);
                return QF_OK;
            }
            // A property table is read whole: it is carried into the next
            // record, as long as the record buffer can hold it.
            if (atomLen + 8 > static_cast<uint64_t>(kBufSize - kMaxRecordLength))
                return QF_ERR_FORMAT;
            c->keepFrom = static_cast<int32_t>(p);
            c->flags |= kFlagKeepTail;
            return QF_OK;
        }
        const uint64_t end = p + 8 + atomLen;
        const unsigned count = verInst >> 4;
        if (type == kOfficeArtOpt && count > 0) {
            const uint64_t entries = p + 8;
            // The fixed entries take six bytes each and the variable-length data follows them:
            // three entries put it 18 bytes after the first. The cap at end covers a count larger
            // than the atom.
            const uint64_t complex = std::min<uint64_t>(entries + 6ull * count, end);
            int64_t textLen = 0;
            for (unsigned k = 0; k < count && entries + 6ull * (k + 1) <= end; ++k) {
                const uint8_t* e = &c->recData[entries + 6ull * k];
                // The length includes a closing zero unit, taken off here: a stored length of 8
                // means three characters, 6 bytes. If the entry occurs twice, the later one
                // counts.
                if ((Le16(e) & 0x0FFF) == kGtextUnicode)
                    textLen = static_cast<int64_t>(Le32(e + 2)) - 2;
            }
            if (textLen > 0) {
                // Held to the atom and rounded down to whole UTF-16 units.
                const uint64_t n =
                    std::min<uint64_t>(static_cast<uint64_t>(textLen), end - complex) & ~1ull;
                if (n >= 2 && Le16(&c->recData[complex]) != 0) {
                    int rc = PutEol(c);
                    if (rc != QF_OK)
                        return rc;
                    std::vector<uint8_t> text(c->recData.begin() + complex,
                                              c->recData.begin() + complex + n);
                    SetText(c, text.data(), text.size());
                    if ((rc = CodeConvF(c, kTypeUtf16)) != QF_OK)
                        return rc;
                }
            }
        }
        p = end;
    }
}

} // namespace vyrxls
