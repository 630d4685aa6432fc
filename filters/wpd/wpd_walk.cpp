// The document prefix (standard and extended header, packet index, the
// document's source encoding) and the function-code walker that turns the
// main text and each text box into code buffers.
#include "wpd_internal.h"

#include <algorithm>

namespace vyrwpd {

namespace {

// What one handler consumed, and whether a flush inside it reached the
// output limit (or failed: the status then travels in status).
struct Item {
    int64_t bytes;
    int status;
};

// Flushes the document-text buffer once it nears its end; 0 or the
// status of the flush (1 for the limit).
int flushIfFull(WPFileStruct* c, const char* failLine)
{
    if (c->textSrc.len <= kFlushMark)
        return 0;
    int r = WPconvertCode(c, c->textSrc, c->textDst);
    if (r != 0)
        logNumber(c, failLine, r);
    return r;
}

void putCode(WPFileStruct* c, uint8_t b)
{
    WPConvStruct& s = c->textSrc;
    if (s.len < s.buf.size())
        s.buf[s.len++] = b;
}

Item dispatchSingleChar(WPFileStruct* c, WPSwapStruct& r, uint8_t b)
{
    int64_t bytes = 1;
    if (c->textKind == 1) {
        if (c->outputEnabled) {
            putCode(c, b);
            c->tail = tailOf(b);
        }
    } else {
        uint8_t next = WP_BufReadByte(c, r);
        if (c->outputEnabled) {
            putCode(c, b);
            putCode(c, next);
            // Two-byte documents hold ASCII as 0x01 and the character.
            c->tail = b == 0x01 ? tailOf(next) : WPFileStruct::Tail::Other;
        }
        bytes = 2;
    }
    return {bytes, flushIfFull(c, "\t***ERROR:convertCode fail in function <dispatchSingleChar> by "
                                  "code %d... \r\n")};
}

Item dispatchSingleFun(WPFileStruct* c, uint8_t b)
{
    if (!c->outputEnabled)
        return {1, 0};
    if (b == 0x80)
        putInserted(c, ' ');
    else if (b == 0x84)
        putInserted(c, '-');
    else if (b == 0xCC)
        putInserted(c, '\n');
    else if (b == 0x82 || b == 0x83)
        c->tail = WPFileStruct::Tail::Hyphen; // a soft hyphen: shown only where a line breaks
    return {1, flushIfFull(c, "\t***ERROR:convertCode fail in function <dispatchSingleFun> by code "
                              "%d... \r\n")};
}

void dispatch_D0_Fun(WPFileStruct* c, uint8_t sub)
{
    switch (sub) {
    case 1:
        // A soft line end stands where the line was wrapped: between two
        // words, unless a hyphen ends the line.
        if (c->tail == WPFileStruct::Tail::Other)
            putInserted(c, ' ');
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 11:
    case 14:
    case 15:
    case 16:
    case 17:
    case 23:
    case 24:
    case 25:
    case 28:
        putInserted(c, '\n');
        break;
    case 8:
    case 10:
    case 26:
    case 27:
        putInserted(c, '\t');
        break;
    default:
        break;
    }
}

void dispatch_E0_Fun(WPFileStruct* c)
{
    putInserted(c, '\t');
}

// A size below the 8 header bytes cannot be skipped: bytes 0 ends the walk.
Item dispatchVariableMultiFun(WPFileStruct* c, WPSwapStruct& r, uint8_t code)
{
    uint8_t sub = WP_BufReadByte(c, r);
    uint16_t size = WP_BufReadWord(c, r);
    WP_BufReadByte(c, r); // flags
    WP_BufReadByte(c, r); // count
    WP_BufReadWord(c, r); // word
    if (size < 8)
        return {0, 0};
    if (code == 0xD0)
        dispatch_D0_Fun(c, sub);
    else if (code == 0xE0)
        dispatch_E0_Fun(c);
    changeCurSite(c, r, size - 8);
    // Line feeds and tabs are put whatever the output switch says; they
    // still obey the buffer's flush mark.
    return {size, flushIfFull(c, "\t***ERROR:convertCode fail in function <dispatchSingleFun> by "
                                 "code %d... \r\n")};
}

Item dispatchFixedMultiFun(WPFileStruct* c, WPSwapStruct& r, uint8_t code)
{
    if (code == 0xF0) {
        uint8_t chr = WP_BufReadByte(c, r);
        uint8_t set = WP_BufReadByte(c, r);
        if (c->outputEnabled) {
            c->tail = WPFileStruct::Tail::Other;
            WPConvStruct& e = c->extSrc;
            if (e.len + 2 <= e.buf.size()) {
                e.buf[e.len++] = set;
                e.buf[e.len++] = chr;
            }
            int st = WPconvertCode(c, c->textSrc, c->textDst);
            if (st != 0) {
                logNumber(c,
                          "\t***ERROR:first convertCode fail in function "
                          "<dispatchFixedMultiFun> by code %d... \r\n",
                          st);
                return {4, st};
            }
            st = WPconvertCode(c, c->extSrc, c->extDst);
            if (st != 0) {
                logNumber(c,
                          "\t***ERROR:second convertCode fail in function "
                          "<dispatchFixedMultiFun> by code %d... \r\n",
                          st);
                return {4, st};
            }
        }
        changeCurSite(c, r, 1);
        return {4, 0};
    }
    if (code == 0xF1) {
        uint8_t b = WP_BufReadByte(c, r);
        if (b == 0)
            c->outputEnabled = 0;
        else if (b == 1)
            c->outputEnabled = 1;
        changeCurSite(c, r, 3);
        return {5, 0};
    }
    int len = 1;
    if (code >= 0xF2 && code <= 0xF5)
        len = 3;
    else if (code >= 0xF6 && code <= 0xF8)
        len = 4;
    else if (code == 0xF9 || code == 0xFA)
        len = 5;
    else if (code == 0xFB || code == 0xFC)
        len = 6;
    else if (code == 0xFD || code == 0xFE)
        len = 8;
    changeCurSite(c, r, len - 1);
    return {len, 0};
}

// A flush status as the walk reports it: the limit is 3005.
int walkStatus(int st)
{
    return st == 1 ? QF_ERR_LIMIT : st;
}

} // namespace

int FunctionKind(uint8_t b)
{
    if (b >= 0x01 && b <= 0x7E)
        return 1;
    if (b >= 0x80 && b <= 0xCF)
        return 2;
    if (b >= 0xD0 && b <= 0xE2)
        return 3;
    if (b >= 0xF0)
        return 4;
    return 0;
}

void dispatchLang(WPFileStruct* c, const WPIndexEntry* lang)
{
    if (!lang) {
        c->textKind = 1;
        return;
    }
    // Only the byte at 2 is used: the reader never needs more than 3 bytes,
    // whatever size the packet claims.
    WPSwapStruct r;
    InitSwapBuf(r, std::min<uint32_t>(std::max<uint32_t>(lang->dataSize, 1), 3));
    WP_BufSeek(c, r, lang->dataOffset);
    changeCurSite(c, r, 2);
    const uint8_t b = lang->dataSize >= 3 ? WP_BufReadByte(c, r) : 0;
    switch (b) {
    case 128:
        c->textKind = 4;
        break;
    case 129:
        c->textKind = 5;
        break;
    case 130:
        c->textKind = 2;
        break;
    case 131:
        c->textKind = 3;
        break;
    default:
        c->textKind = 0;
        break;
    }
}

void getPrefixInfo(WPFileStruct* c, WPPrefixInfo* p)
{
    WPSwapStruct& s = c->stdHeader;
    WP_BufSeek(c, s, 0);
    for (uint8_t& b : p->signature)
        b = WP_BufReadByte(c, s);
    p->textOffset = WP_BufReadDWord(c, s);
    for (uint8_t& b : p->bytes)
        b = WP_BufReadByte(c, s);
    p->word1 = WP_BufReadWord(c, s);
    p->word2 = WP_BufReadWord(c, s);
    logLine(c, "getStandardHeader success... \r\n");

    WPSwapStruct& e = c->extHeader;
    WP_BufSeek(c, e, 16);
    changeCurSite(c, e, 4);
    p->endOffset = WP_BufReadDWord(c, e);
    logLine(c, "getExtendedHeader success... \r\n");

    WPSwapStruct& x = c->indexHeader;
    WP_BufSeek(c, x, 512);
    p->indexFlags = WP_BufReadByte(c, x);
    changeCurSite(c, x, 1);
    p->count = WP_BufReadWord(c, x);
    changeCurSite(c, x, 10);
    // Entries that would lie past the end of the document are not there.
    int64_t entries = p->count > 0 ? p->count - 1 : 0;
    entries = std::min<int64_t>(entries, std::max<int64_t>(0, (c->in.size - 526) / 14));
    p->entries.assign(static_cast<size_t>(entries), WPIndexEntry());
    const WPIndexEntry* lang = nullptr;
    for (WPIndexEntry& en : p->entries) {
        en.flags = WP_BufReadByte(c, x);
        en.type = WP_BufReadByte(c, x);
        en.count1 = WP_BufReadWord(c, x);
        en.count2 = WP_BufReadWord(c, x);
        en.dataSize = WP_BufReadDWord(c, x);
        en.dataOffset = WP_BufReadDWord(c, x);
        if (en.type == kPacketLanguage)
            lang = &en;
    }
    dispatchLang(c, lang);
    logLine(c, "getIndexHeader success... \r\n");

    // Text boxes come before the main text; a limit reached in one shows
    // again in the main text's first flush.
    for (const WPIndexEntry& en : p->entries) {
        if (en.type != kPacketTextBox)
            continue;
        p->textBox = &en;
        getCodes(c, p);
        p->textBox = nullptr;
    }
}

int getCodes(WPFileStruct* c, WPPrefixInfo* p)
{
    WPSwapStruct r;
    InitSwapBuf(r, 50);
    int64_t n;
    int64_t start;
    if (p->textBox) {
        start = static_cast<int64_t>(p->textBox->dataOffset) + 10;
        n = static_cast<int64_t>(p->textBox->dataSize) - 8;
        logLine(c, "Get txtbox content... \r\n");
    } else {
        start = p->textOffset;
        n = static_cast<int64_t>(p->endOffset) - start + 2;
        logLine(c, "Get text content... \r\n");
    }
    // A length that runs past the document's end is cut there (the two
    // bytes of the closing line end stay reserved).
    n = std::min(n, std::max<int64_t>(0, c->in.size - start) + 2);
    WP_BufSeek(c, r, start);
    setSrcDstInfo(c);
    c->tail = WPFileStruct::Tail::Blank;
    int64_t periodic = 0;
    int status = QF_OK;
    while (n > 2) {
        const uint8_t b = WP_BufReadByte(c, r);
        Item it{1, 0};
        switch (FunctionKind(b)) {
        case 1:
            it = dispatchSingleChar(c, r, b);
            break;
        case 2:
            it = dispatchSingleFun(c, b);
            break;
        case 3:
            it = dispatchVariableMultiFun(c, r, b);
            break;
        case 4:
            it = dispatchFixedMultiFun(c, r, b);
            break;
        default:
            break;
        }
        if (it.status != 0) {
            status = walkStatus(it.status);
            break;
        }
        if (it.bytes == 0) {
            n = 0; // a function that cannot be skipped ends the text
            break;
        }
        periodic += it.bytes;
        n -= it.bytes;
        if (periodic >= kPeriodicFlush) {
            int st = WPconvertCode(c, c->textSrc, c->textDst);
            if (st != 0) {
                logNumber(c, "\t***convertCode fail in function <getCodes> by code %d... \r\n", st);
                status = walkStatus(st);
                break;
            }
            setSrcDstInfo(c);
            periodic = 0;
        }
    }
    if (status == QF_OK) {
        if (n == 2) {
            putInserted(c, '\r');
            putInserted(c, '\n');
        } else if (n == 1) {
            putInserted(c, '\n');
        }
        int st = WPconvertCode(c, c->textSrc, c->textDst);
        if (st != 0) {
            logNumber(c, "\t***convertCode fail in function <getCodes> by code %d... \r\n", st);
            status = walkStatus(st);
        }
    }
    deletecs(c);
    return status;
}

} // namespace vyrwpd
