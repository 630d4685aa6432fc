// The summary packet: tagged groups of text and dates, each converted into
// the caller's output set and copied into its property slot.
#include "wpd_internal.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

namespace vyrwpd {

namespace {

// Pairs a field's byte offset in VYR_PROPERTY with its size, so that store can fill a slot chosen
// by tag number. The order of kSlots is the mapping: tag 5 reads kSlots[4], the author field, so
// moving or inserting a row shifts every later tag.
struct Slot {
    size_t offset;
    size_t width;
};

// Takes the width from the field itself, so a field must be an in-place character array; for a
// pointer it would give the pointer's size.
#define QF_SLOT(field)                                                                             \
    {                                                                                              \
        offsetof(VYR_PROPERTY, field), sizeof(VYR_PROPERTY::field)                                 \
    }
// Slots of tags 1 to 51.
const Slot kSlots[51] = {
    QF_SLOT(m_abstract),      QF_SLOT(account),          QF_SLOT(address),
    QF_SLOT(attachments),     QF_SLOT(author),           QF_SLOT(authorization),
    QF_SLOT(bill_to),         QF_SLOT(blind_copy),       QF_SLOT(carbon_copy),
    QF_SLOT(category),        QF_SLOT(checked_by),       QF_SLOT(client),
    QF_SLOT(comment),         QF_SLOT(createdate),       QF_SLOT(lastsavetime),
    QF_SLOT(department),      QF_SLOT(descriptive_name), QF_SLOT(descriptive_type),
    QF_SLOT(destination),     QF_SLOT(disposition),      QF_SLOT(division),
    QF_SLOT(document_number), QF_SLOT(editor),           QF_SLOT(forward_to),
    QF_SLOT(group),           QF_SLOT(keyword),          QF_SLOT(language),
    QF_SLOT(mail_stop),       QF_SLOT(matter),           QF_SLOT(office),
    QF_SLOT(owner),           QF_SLOT(project),          QF_SLOT(publisher),
    QF_SLOT(purpose),         QF_SLOT(received_from),    QF_SLOT(recorded_by),
    QF_SLOT(recorded_date),   QF_SLOT(reference),        QF_SLOT(revision_date),
    QF_SLOT(revision_notes),  QF_SLOT(revisioncount),    QF_SLOT(section),
    QF_SLOT(security),        QF_SLOT(source),           QF_SLOT(status),
    QF_SLOT(subject),         QF_SLOT(telephone_number), QF_SLOT(typist),
    QF_SLOT(version_date),    QF_SLOT(version_notes),    QF_SLOT(version_number),
};
#undef QF_SLOT

constexpr size_t kValueSize = 8192;

// One group's converted text, gathered over several conversions. Only the first len bytes are
// meaningful, and there is no terminating zero.
struct Value {
    uint8_t bytes[kValueSize];
    size_t len = 0;
    // Appends what the last conversion left in dst, cut at the buffer's end.
    void take(const WPConvStruct& dst)
    {
        const size_t n = std::min<size_t>(dst.len, kValueSize - len);
        if (n > 0)
            std::memcpy(bytes + len, dst.buf.data(), n);
        len += n;
    }
};

// Converts what src holds and appends the result to v. An empty source counts as success. The
// output limit (status 1) is turned into 0 because the converted bytes are still in dst and the
// property needs them; other failures add nothing to v and stop the summary.
int flushInto(WPFileStruct* c, WPConvStruct& src, WPConvStruct& dst, Value& v)
{
    if (src.len == 0)
        return 0;
    int st = WPconvertCode(c, src, dst);
    if (st == 0 || st == 1)
        v.take(dst);
    return st == 1 ? 0 : st;
}

// Drops the byte silently when the buffer is full, so callers that must keep everything flush
// first.
void addCode(WPConvStruct& s, uint8_t b)
{
    if (s.len < s.buf.size())
        s.buf[s.len++] = b;
}

// Text units, low byte first: single-byte characters gather in the
// document-text buffer (ISO-8859-1), WordPerfect characters in the
// extended one; a change of kind flushes the other buffer, so the value
// keeps the document's order.
int WP_PropRead(WPFileStruct* c, WPSwapStruct& r, Value& v, int64_t n)
{
    c->textSrc.len = 0;
    c->extSrc.len = 0;
    // Sets the single-byte source encoding for the summary, whatever text kind the document itself
    // uses.
    std::snprintf(c->textSrc.own->GroupName, sizeof c->textSrc.own->GroupName, "ISO-8859-1");
    int st = 0;
    for (; n >= 2 && st == 0; n -= 2) {
        const uint8_t b = WP_BufReadByte(c, r);
        const uint8_t h = WP_BufReadByte(c, r);
        // A zero unit flushes both buffers but does not end the loop, so text after it joins the
        // same value.
        if (h == 0 && b == 0) {
            st = flushInto(c, c->textSrc, c->textDst, v);
            if (st == 0)
                st = flushInto(c, c->extSrc, c->extDst, v);
        } else if (h == 0) {
            // For units 41 00, 42 00, 21 04, the first two gather as "AB" in the text buffer; the
            // third has high byte 04, so "AB" is converted before 04 21 enters the extended
            // buffer.
            st = flushInto(c, c->extSrc, c->extDst, v);
            if (c->textSrc.len >= c->textSrc.buf.size() && st == 0)
                st = flushInto(c, c->textSrc, c->textDst, v);
            addCode(c->textSrc, b);
        } else {
            st = flushInto(c, c->textSrc, c->textDst, v);
            if (c->extSrc.len + 2 > c->extSrc.buf.size() && st == 0)
                st = flushInto(c, c->extSrc, c->extDst, v);
            // The high byte goes first, the set-then-character order that the text walk also uses
            // for extended characters.
            addCode(c->extSrc, h);
            addCode(c->extSrc, b);
        }
    }
    // Skips the odd byte left over, so that the next group starts at its own header.
    if (n == 1)
        changeCurSite(c, r, 1);
    // A text without its closing unit keeps its last characters here
    // rather than at the start of the next value.
    if (st == 0)
        st = flushInto(c, c->textSrc, c->textDst, v);
    if (st == 0)
        st = flushInto(c, c->extSrc, c->extDst, v);
    return st;
}

int convertLatin(WPFileStruct* c, const char* text, Value& v)
{
    std::snprintf(c->textSrc.own->GroupName, sizeof c->textSrc.own->GroupName, "ISO-8859-1");
    c->textSrc.len = 0;
    for (const char* p = text; *p; ++p)
        addCode(c->textSrc, static_cast<uint8_t>(*p));
    return flushInto(c, c->textSrc, c->textDst, v);
}

// Clears the whole slot and copies at most width - 1 bytes, which keeps the text zero-terminated.
// Longer text is shortened by CutStr, and a negative result from it leaves the slot empty. A
// repeated tag replaces the earlier value. The tag must be 1 to 51.
void store(VYR_PROPERTY* prop, int tag, const Value& v, const TEXTINFO_V5* ti)
{
    const Slot& s = kSlots[tag - 1];
    char* slot = reinterpret_cast<char*>(prop) + s.offset;
    std::memset(slot, 0, s.width);
    int n = static_cast<int>(v.len);
    if (v.len > s.width - 1)
        n = std::max(0,
                     CutStr(v.bytes, static_cast<int>(v.len), static_cast<int>(s.width - 1), ti));
    std::memcpy(slot, v.bytes, static_cast<size_t>(n));
}

} // namespace

int getPropCodes(WPFileStruct* c, WPPrefixInfo* p, VYR_PROPERTY* prop)
{
    const WPIndexEntry* summary = nullptr;
    // The first summary packet wins; later ones are ignored.
    for (const WPIndexEntry& e : p->entries) {
        if (e.type == kPacketSummary) {
            summary = &e;
            break;
        }
    }
    if (!summary || summary->dataSize == 0)
        return -1;
    WPSwapStruct r;
    InitSwapBuf(r, 50);
    WP_BufSeek(c, r, summary->dataOffset);
    setSrcDstInfo(c);
    std::unique_ptr<Value> v(new Value);
    // Groups beyond the document's end would only read zeros.
    int64_t remaining = std::min<int64_t>(summary->dataSize,
                                          std::max<int64_t>(0, c->in.size - summary->dataOffset));
    int st = 0;
    while (remaining > 0 && st == 0) {
        const uint16_t len = WP_BufReadWord(c, r);
        const uint16_t tag = WP_BufReadWord(c, r);
        const uint16_t flags = WP_BufReadWord(c, r);
        if (len < 6)
            break; // a group shorter than its header ends the summary
        // The length includes the 6 header bytes, so each pass takes at least 6 and the loop ends.
        remaining -= len;
        v->len = 0;
        if (!(flags & 0x4)) {
            WP_BufReadWord(c, r);
            // The 8 bytes taken off are the header and the word just skipped; the rest are text
            // units.
            st = WP_PropRead(c, r, *v, static_cast<int64_t>(len) - 8);
        } else if (len - 6 == 12) {
            WP_BufReadWord(c, r);
            const int year = WP_BufReadWord(c, r);
            const int month = WP_BufReadByte(c, r);
            const int day = WP_BufReadByte(c, r);
            const int hour = WP_BufReadByte(c, r);
            const int minute = WP_BufReadByte(c, r);
            const int second = WP_BufReadByte(c, r);
            changeCurSite(c, r, 3);
            // An all-zero date counts as no value. Otherwise the parts are written unpadded, as in
            // 2001/3/7/9:5:0.
            if (year + month + day + hour + minute + second != 0) {
                char text[64];
                std::snprintf(text, sizeof text, "%d/%d/%d/%d:%d:%d", year, month, day, hour,
                              minute, second);
                st = convertLatin(c, text, *v);
            }
        } else {
            changeCurSite(c, r, 4);
        }
        if (st != 0)
            break;
        if (v->len == 0) {
            // An empty value leaves its slot untouched, except for author (5) and typist (48),
            // which get a fixed placeholder name.
            if (tag != 5 && tag != 48)
                continue;
            st = convertLatin(c, "comm user", *v);
            if (st != 0)
                break;
        }
        // Groups with other tags are still read, which keeps the reader in step, but they have no
        // slot.
        if (tag >= 1 && tag <= 51)
            store(prop, tag, *v, c->ti);
    }
    // Reached after failures as well, so the conversion set-up made above is released on each path
    // that created it.
    deletecs(c);
    return st;
}

} // namespace vyrwpd
