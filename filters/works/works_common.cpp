// Conversion of document text runs, writing under the output limit and the
// cell layout, shared by the three Works filters.
#include "vyr_oscomm.h"
#include "works_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vyrworks {

// All or nothing: a short read is a failure, though bytes may already have been consumed. A stream
// takes precedence over a file, and reading zero bytes succeeds even with neither.
bool ByteSource::read(void* dst, size_t n)
{
    if (n == 0)
        return true;
    if (stream)
        return VYR_2OLEreadStream(stream, dst, static_cast<long>(n)) == static_cast<int>(n);
    return file && std::fread(dst, 1, n, file) == n;
}

// Reads and discards instead of seeking, so a skip past the end of the source fails. 9,000 bytes
// take 17 full buffers and one read of 296.
bool ByteSource::skip(size_t n)
{
    uint8_t buf[512];
    while (n > 0) {
        size_t k = std::min(n, sizeof buf);
        if (!read(buf, k))
            return false;
        n -= k;
    }
    return true;
}

void sourceOf(const WorksCtx* c, int selector, std::string& name, int& multibyte)
{
    if (selector == 0) {
        // A LangCode of -1 becomes 0xFFFF, the same value as having no document info, and both
        // give ISO-8859-1.
        const uint16_t lang = c->di ? static_cast<uint16_t>(c->di->LangCode) : 0xFFFF;
        name = lang == 2000 ? "WINDOWS31J" : "ISO-8859-1";
        multibyte = lang == 2000 ? 1 : 0;
        return;
    }
    if (selector == 1) {
        name = "ChineseGBK";
        multibyte = 1;
        return;
    }
    char buf[64] = {};
    VYR_GetResouceString(selector, buf, 33);
    name = buf;
    // The word processor's runs are UTF-16 units, low byte first.
    multibyte = 0;
}

int CodeConv(WorksCtx* c, const uint8_t* run, size_t len, int selector)
{
    // Cleared first, so a failed or empty run leaves no old result to be written. An empty run
    // also returns before it can use up the byte-order mark.
    c->convLen = 0;
    if (len == 0)
        return QF_OK;
    // Keeps len * 8 + 16 within the 32-bit Room and len within the int casts below.
    if (len > static_cast<size_t>(INT_MAX / 8 - 64))
        return QF_ERR_IO;
    std::string src;
    int multibyte = 0;
    sourceOf(c, selector, src, multibyte);
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = c->ti->bBigEndian;
    // The mark is asked for once at most: bit 0x4 is set with the first run that gets here, and
    // bit 0x20 suppresses it from the start.
    if (!(c->state & 0x4) && !(c->state & 0x20))
        opt.WriteBom = 1;
    c->state |= 0x4;
    opt.One = 1;
    VYR_SetFilterSubstitutes(&opt);
    opt.LineConv = 1;
    opt.LineEnd = GetSeparator(c->option());
    CCONV_ENCODE st;
    std::memset(&st, 0, sizeof st);
    if (cconvInitConvert(&st, &opt, c->ti->GroupName) != 0)
        return QF_ERR_IO;
    CCONV_SRCOPTION so = {multibyte, 0, 1};
    if (cconvChgCharset(&st, &so, src.c_str()) != 0) {
        cconvTermConvert(&st);
        return QF_ERR_IO;
    }
    std::vector<uint8_t> copy(len + 16);
    const int kept = VYR_CopyStripControlCode(copy.data(), run, static_cast<int>(len),
                                              VYR_GetGroupCharWidth(src.c_str()), multibyte);
    // Room for the longest result: four bytes a source byte, wider line
    // ends and a byte-order mark.
    const size_t room = std::max<size_t>(65538, len * 8 + 16);
    // The buffer only grows and is reused, so a result lasts until the next call. A run of 8,192
    // bytes needs 65,552, just over the minimum.
    if (c->conv.size() < room)
        c->conv.assign(room, 0);
    int rc = QF_OK;
    if (kept > 0) {
        st.Src = copy.data();
        st.SrcPos = 0;
        st.SrcLen = kept;
        st.Dst = c->conv.data();
        st.Produced = 0;
        st.Room = static_cast<int32_t>(room);
        if (cconvConvert(&st) == 1 || st.Result == 1)
            rc = QF_ERR_IO;
        else
            c->convLen = static_cast<uint32_t>(std::max(0, st.Produced));
    }
    cconvTermConvert(&st);
    return rc;
}

int comm_write(WorksCtx* c, const uint8_t* run, size_t len, int selector)
{
    if (c->limitState)
        return kLimitReached;
    int rc = CodeConv(c, run, len, selector);
    if (rc != QF_OK)
        return rc;
    uint64_t n = c->convLen;
    if (c->limitOn() && c->total + n > c->size()) {
        const uint64_t room = c->size() > c->total ? c->size() - c->total : 0;
        n = static_cast<uint64_t>(
            std::max(0, CutStr(c->conv.data(), static_cast<int>(n),
                               static_cast<int>(std::min<uint64_t>(room, INT_MAX)), c->ti)));
    }
    if (n > 0) {
        if (c->streamMode) {
            if (VYR_WriteStream(c->os, static_cast<uint32_t>(n),
                                reinterpret_cast<const char*>(c->conv.data())) != 0)
                return QF_ERR_WRITE;
        } else if (!c->out || VYR_FileWrite(c->conv.data(), 1, n, c->out) != static_cast<int>(n)) {
            return QF_ERR_WRITE;
        }
    }
    // Adds the uncut length, so after a cut the total stays above the size.
    c->total += c->convLen;
    if (c->limitOn()) {
        // A sheet stops as soon as the size is filled; the other builds stop only when a run goes
        // past it. With a size of 3, "abc" ends a sheet but not a document.
        const bool reached =
            c->build == Build::Sheet ? c->total >= c->size() : c->total > c->size();
        if (reached) {
            c->limitState = true;
            return kLimitReached;
        }
    }
    return QF_OK;
}

char separator(const WorksCtx* c)
{
    if (c->option() & QF_OPT_CSV_CHAR)
        return static_cast<char>(c->ti->Csv_c & 0xFF);
    return ',';
}

int writeCell(WorksCtx* c)
{
    const int C = c->col, R = c->row, LC = c->lastCol, LR = c->lastRow;
    const bool padding = !(c->option() & 0x200000);
    std::string lay;
    int seps = 0;
    if (LR >= 0 && R > LR) {
        // The clamp bounds the memory a damaged row number can ask for; a jump that reaches it is
        // refused by the length check below.
        lay.append(static_cast<size_t>(std::min(R - LR, static_cast<int>(kLayoutMax))), '\n');
        if (padding)
            seps = C;
    } else if (R == LR) {
        // From column 0 to 2 this gives two separators; the next column, or one further back, gets
        // one, and column 0 none.
        if (C != 0)
            seps = padding && LC + 1 < C ? C - LC : 1;
    } else if (padding) {
        // Reached by the first cell, while lastRow is negative, and by a cell in an earlier row:
        // separators from column 0, no line end.
        seps = C;
    }
    // Columns beyond the sheet's last one are damage; a database has a
    // column for each of its 256 fields and none after field 255, so a
    // cell there (or a record that ended on field 255 being continued
    // further) is damage too.
    const int lastColumn = c->build == Build::Database ? 255 : 257;
    if (seps > 257 || C > lastColumn)
        return QF_ERR_IO;
    if (lay.size() + static_cast<size_t>(seps) >= kLayoutMax)
        return QF_ERR_IO;
    lay.append(static_cast<size_t>(std::max(0, seps)), separator(c));
    if (!lay.empty()) {
        // The layout counts toward the limit like text, and the conversion turns each line feed
        // into the chosen line end.
        int rc = comm_write(c, lay, c->selector);
        if (rc != QF_OK)
            return rc;
    }
    std::string text = c->cell;
    if (!(c->option() & 0x1000000))
        text = "\"" + text + "\"";
    c->lastCol = C;
    c->lastRow = R;
    return comm_write(c, text, c->selector);
}

} // namespace vyrworks
