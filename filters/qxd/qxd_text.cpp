// One text block: its runs read in table order, control and separator bytes
// cleaned up, high bytes of little-endian documents mapped to ASCII where
// the document calls for it, then converted from the document's set and
// written under the output limit, followed by a carriage return.
#include "qxd_internal.h"
#include "vyr_oscomm.h"

#include <algorithm>
#include <cstring>

namespace vyrqxd {

namespace {

// Turns one accepted header into output. BusyBull reads the runs one after another into a single
// buffer, cleanRun tidies each as it arrives, and mapHigh may then replace high bytes, giving '?'
// for those it has no match for, 0x7F included. Only a complete text goes on through WriteFileText
// to TransChar and myfwrite. Failures to convert or write are kept as flags in the context, as are
// the start of the output and the bytes written, so these carry over from one text block to the
// next.
uint8_t mapHigh(uint8_t b)
{
    if (b <= 0x7E)
        return b;
    switch (b) {
    case 0x82:
        return ',';
    case 0x83:
        return 'f';
    case 0x86:
        return '+';
    case 0x88:
        return '^';
    case 0x8B:
        return '<';
    case 0x91:
        return '`';
    case 0x92:
        return '\'';
    case 0x93:
    case 0x94:
        return '"';
    case 0x96:
    case 0x97:
        return '-';
    case 0x98:
        return '~';
    case 0x9B:
        return '>';
    case 0xA0:
        return ' ';
    default:
        return '?';
    }
}

// Cleans the bytes text[from..] just appended, looking back into the text.
void cleanRun(std::vector<uint8_t>& text, size_t from, bool firstRun)
{
    for (size_t i = from; i < text.size(); ++i) {
        const uint8_t b = text[i];
        // A single printable byte between a control byte and a tab is blanked as part of a code:
        // 01 41 09 becomes 01 20 09 here, and the second loop blanks the 01. The look back may
        // reach into the run before.
        if (b == 0x09) {
            if (i >= 2 && text[i - 2] < 0x20 && text[i - 2] != 0x09 && text[i - 1] >= 0x21 &&
                text[i - 1] <= 0x7F)
                text[i - 1] = ' ';
            else if (firstRun && i == 1)
                text[0] = ' ';
        } else if (b == 0x00) {
            text[i] = ' ';
            // A zero byte takes the byte after it along, so 00 41 becomes two spaces. The test of
            // the size keeps this within the bytes read so far.
            if (i + 1 < text.size() && text[i + 1] > 0x20)
                text[i + 1] = ' ';
        }
    }
    // A loop of its own, because the first one has to see the control bytes of this run before
    // they turn into spaces.
    for (size_t i = from; i < text.size(); ++i) {
        const uint8_t b = text[i];
        if (!(b == 0x09 || b == 0x0A || b == 0x0D || b >= 0x20))
            text[i] = ' ';
    }
}

// Converts the piece from the document's set; 0 bytes on a failure, which
// is remembered for the call's status.
int32_t TransChar(QXDINFO* c, const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out)
{
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = c->textInfo.bBigEndian;
    // Asked for with the first piece only, so that no byte-order mark lands in the middle of the
    // output.
    opt.WriteBom = c->bStarted ? 0 : 1;
    c->bStarted = 1;
    opt.One = 1;
    VYR_SetFilterSubstitutes(&opt);
    opt.LineConv = 1;
    opt.LineEnd = c->opt.nLineEnd;
    CCONV_ENCODE st;
    std::memset(&st, 0, sizeof st);
    if (cconvInitConvert(&st, &opt, c->textInfo.GroupName) != 0) {
        c->convertFailed = 1;
        return 0;
    }
    CCONV_SRCOPTION so = {1, 0, 1};
    int32_t produced = 0;
    if (cconvChgCharset(&st, &so, c->szInCharset) != 0) {
        c->convertFailed = 1;
    } else {
        // Control codes are stripped into a copy, so the caller's bytes stay as they are; kept may
        // be smaller than the input, even 0.
        std::vector<uint8_t> copy(bytes.size() + 16);
        const int kept =
            VYR_CopyStripControlCode(copy.data(), bytes.data(), static_cast<int>(bytes.size()),
                                     VYR_GetGroupCharWidth(c->szInCharset), 1);
        // Room for 8 output bytes per input byte and 32 more: 10 bytes get 112.
        out.assign(bytes.size() * 8 + 32, 0);
        st.Src = copy.data();
        st.SrcPos = 0;
        st.SrcLen = kept;
        st.Dst = out.data();
        st.Produced = 0;
        st.Room = static_cast<int32_t>(out.size());
        // After a failure nothing of the piece is used, even if part of it was converted. A piece
        // stripped to nothing is no failure.
        if (kept > 0 && (cconvConvert(&st) == 1 || st.Result == 1))
            c->convertFailed = 1;
        else
            produced = std::max<int32_t>(st.Produced, 0);
    }
    // Reached whether or not the source set was accepted; only a failed init returns without it.
    cconvTermConvert(&st);
    return produced;
}

void myfwrite(QXDINFO* c, const uint8_t* bytes, uint32_t n)
{
    if (c->opt.bSizeLimit) {
        if (c->bLimitHit)
            return;
        // Filling the limit exactly is not yet a hit: with limit 100, the 100th byte passes and
        // the next piece sets the flag.
        if (c->nWritten >= c->nLimit) {
            c->bLimitHit = 1;
            return;
        }
        // With limit 100 and 90 written, a piece of 20 is handed to CutStr with room for 10. Once
        // the flag is set, all later pieces are dropped, so nothing follows the cut.
        if (c->nWritten + n > c->nLimit) {
            TEXTINFO_V5* ti = &c->textInfo;
            // Less room than n is left, so the room fits where n does.
            n = static_cast<uint32_t>(
                std::max(0, CutStr(bytes, static_cast<int>(n),
                                   static_cast<int>(c->nLimit - c->nWritten), ti)));
            c->bLimitHit = 1;
        }
        c->nWritten += n;
    }
    if (n == 0)
        return;
    bool ok;
    if (c->bStreamOut)
        ok = VYR_WriteStream(c->pOutStream, n, reinterpret_cast<const char*>(bytes)) == 0;
    else
        ok = c->hOutFile && VYR_FileWrite(bytes, 1, n, c->hOutFile) == static_cast<int>(n);
    // Only recorded here: the search goes on, and run() reports it at the end.
    if (!ok)
        c->writeFailed = 1;
}

} // namespace

int WriteFileText(QXDINFO* c, std::vector<uint8_t>& bytes)
{
    // Also guards the access to bytes[0] below.
    if (bytes.empty())
        return QF_OK;
    if (bytes[0] == 0x0B)
        bytes[0] = 0x0D;
    for (size_t i = 1; i < bytes.size(); ++i)
        if (bytes[i] == 0x0B && bytes[i - 1] < 0x80)
            bytes[i] = 0x0D;
    std::vector<uint8_t> out;
    const int32_t n = TransChar(c, bytes, out);
    if (n > 0)
        myfwrite(c, out.data(), static_cast<uint32_t>(n));
    return QF_OK;
}

int BusyBull(QXDINFO* c, const BDATA& bd)
{
    // Returns QF_OK also when a block yields nothing, so one bad candidate does not end the
    // search.
    if (bd.pRuns.empty())
        return QF_OK;
    const int64_t first = bd.pRuns[0].block;
    // A first block already typed as text means that another header has claimed it, so it is not
    // written twice.
    if (first < 0 || first >= c->BlkCnt || c->aBlk[static_cast<size_t>(first)] == kText)
        return QF_OK;
    const uint64_t total = bd.nTotal;
    std::vector<uint8_t> text;
    // The total comes from the file, so the reservation is capped at the file's size.
    text.reserve(
        static_cast<size_t>(std::min<uint64_t>(total, static_cast<uint64_t>(c->BlkCnt) * kBlock)) +
        256);
    for (size_t r = 0; r < bd.pRuns.size(); ++r) {
        const Run& run = bd.pRuns[r];
        logf(c, "Text block= %08X  Text length= %08X\n", static_cast<unsigned>(run.block),
             static_cast<unsigned>(run.length));
        if (run.block < 0 || run.block >= c->BlkCnt || run.length < 0)
            return QF_OK;
        // Marked before the run is read, so the mark stays even if the text is dropped. Only the
        // block where the run starts is marked.
        c->aBlk[static_cast<size_t>(run.block)] = kText;
        // A run longer than what is left of the text, or than the file
        // holds from its block, makes the block yield nothing.
        if (text.size() + static_cast<uint64_t>(run.length) > total ||
            run.block * kBlock + run.length > static_cast<int64_t>(c->BlkCnt) * kBlock)
            return QF_OK;
        const size_t from = text.size();
        text.resize(from + static_cast<size_t>(run.length));
        if (run.length > 0 && (VYR_FileSeek(c->hIn, run.block * kBlock, 0) != 0 ||
                               VYR_FileRead(text.data() + from, 1, static_cast<size_t>(run.length),
                                            c->hIn) != static_cast<int>(run.length)))
            return QF_OK;
        cleanRun(text, from, r == 0);
    }
    // An empty entry list counts as having no id in the range, so its text is mapped; a single id
    // such as 0x10005 turns the mapping off.
    if (!c->bMac && !c->bDataBig && total != 0 &&
        std::none_of(c->pEntryIds.begin(), c->pEntryIds.end(),
                     [](int32_t e) { return e >= 0x10000 && e <= 0x1FFFF; }))
        for (uint8_t& b : text)
            b = mapHigh(b);
    // Runs that fall short of the total yield no output at all, not a partial text.
    if (text.size() != total)
        return QF_OK;
    WriteFileText(c, text);
    // Sent as a piece of its own, so it is converted and counts towards the limit like text.
    std::vector<uint8_t> cr(1, 0x0D);
    WriteFileText(c, cr);
    // Tells XmasPig that text was found, which spares the second pass.
    c->bBull = 1;
    return QF_OK;
}

} // namespace vyrqxd
