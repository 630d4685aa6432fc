// The text of a slide show: runs of the text area (after the marker
// 0xD4000A00, up to 0xE0CC or 0xE1CC 0x..1C), text items of the object area,
// and the character pass that converts the collected bytes, each WordPerfect
// extended character from its character set.
#include "shw_internal.h"
#include "vyr_oscomm.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>

namespace vyrshw {

namespace {

constexpr size_t kTextAreaAt = 267;
constexpr uint32_t kRunMarker = 0xD4000A00u;
constexpr uint32_t kRecordMarker = 0xFF000F04u;
constexpr uint32_t kItemSkip = 0xE1000E00u;
constexpr uint32_t kItemEnd = 0x000E01D3u;
// Pending text is handed to the character pass beyond this much.
constexpr size_t kPendingMark = 0x3D00;

} // namespace

uint32_t dwordAt(const ShwCtx* c, size_t at)
{
    const uint8_t* p = c->data.data() + at;
    if (c->bigEndian)
        return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
               (static_cast<uint32_t>(p[2]) << 8) | p[3];
    return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t wordAt(const ShwCtx* c, size_t at)
{
    const uint8_t* p = c->data.data() + at;
    return c->bigEndian ? static_cast<uint16_t>((p[0] << 8) | p[1])
                        : static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void logLine(const ShwCtx* c, const char* format, int value)
{
    if (c->log)
        vyr_logfprintf(c->option(), c->log, format, value);
}

int IsSHWFile(ShwCtx* c)
{
    if (c->data.size() < 12)
        return 0;
    const uint8_t* m = c->data.data() + 8;
    if (m[0] == 0x0F && m[1] == 0x0F && m[2] == 0x02 && m[3] == 0x00)
        c->bigEndian = false;
    else if (m[0] == 0x00 && m[1] == 0x02 && m[2] == 0x0F && m[3] == 0x0F)
        c->bigEndian = true;
    else
        return 0;
    return 789;
}

namespace {

// One conversion of the filter's copy of the WordPerfect conversion: the
// bytes of one source set into the caller's set, cut at the allowance and
// written. 0, 3005 at the limit, 24 when a write fails.
int WPconvertCode(ShwCtx* c, const uint8_t* src, size_t len, const char* set)
{
    if (len == 0)
        return QF_OK;
    const TEXTINFO_V5* ti = c->ti;
    const bool single = std::strcmp(set, "ISO-8859-1") == 0;
    std::vector<uint8_t> in(src, src + len);
    if (single) {
        // Single bytes lose their control codes before conversion.
        const int kept = VYR_CopyStripControlCode(in.data(), src, static_cast<int>(len), 1, 1);
        in.resize(static_cast<size_t>(std::max(0, kept)));
        if (in.empty())
            return QF_OK;
    }
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = ti->bBigEndian;
    opt.WriteBom = c->firstOutput ? 1 : 0;
    opt.One = 1;
    VYR_SetFilterSubstitutes(&opt);
    std::memcpy(opt.LangName, ti->DefLangName,
                std::min(sizeof opt.LangName, sizeof ti->DefLangName));
    opt.LangName[sizeof opt.LangName - 1] = 0;
    opt.LineConv = 1;
    opt.LineEnd = c->opt.nLineEnd;
    std::vector<uint8_t> area(in.size() * 8 + 4);
    int32_t produced = 0;
    CCONV_ENCODE st;
    std::memset(&st, 0, sizeof st);
    if (cconvInitConvert(&st, &opt, ti) == 0) {
        CCONV_SRCOPTION so = {1, 0, 1};
        if (cconvChgCharset(&st, &so, set) == 0) {
            st.Src = in.data();
            st.SrcPos = 0;
            st.SrcLen = static_cast<int32_t>(in.size());
            st.Dst = area.data();
            st.Produced = 0;
            st.Room = static_cast<int32_t>(area.size());
            if (cconvConvert(&st) != 1 && st.Result != 1)
                produced = std::max<int32_t>(st.Produced, 0);
        }
        cconvTermConvert(&st);
    }
    int count = produced;
    if (!single && count > 0)
        count = VYR_CopyStripControlCode(area.data(), area.data(), count,
                                         VYR_GetGroupCharWidth(ti->GroupName), ti->bBigEndian);
    if (count <= 0)
        return QF_OK; // the first-output value goes to the next piece
    c->firstOutput = false;
    int result = QF_OK;
    if (c->opt.bSizeLimit) {
        if (count >= c->allowance) {
            const int room = static_cast<int>(std::clamp<int64_t>(c->allowance, 0, INT_MAX));
            count = std::max(0, CutStr(area.data(), count, room, ti));
            result = QF_ERR_LIMIT;
        }
        c->allowance -= count;
    }
    if (count > 0) {
        const bool ok =
            c->streamOut
                ? VYR_WriteStream(c->os, static_cast<uint32_t>(count),
                                  reinterpret_cast<const char*>(area.data())) == 0
                : VYR_FileWrite(area.data(), 1, static_cast<size_t>(count), c->out) == count;
        if (!ok)
            return QF_ERR_WRITE;
    }
    return result;
}

// Hands the pending text to the character pass and empties it.
int flushPending(ShwCtx* c)
{
    if (c->pending.empty())
        return QF_OK;
    const int st = ConvertTEXT(c);
    c->pending.clear();
    return st;
}

int appendPending(ShwCtx* c, const uint8_t* p, size_t n, const uint8_t* tail, size_t tailLen)
{
    // Flushed before the buffer would grow past its size, and once it holds
    // more than a batch.
    if (c->pending.size() > kPendingMark || c->pending.size() + n + tailLen > kPendingSize) {
        const int st = flushPending(c);
        if (st != QF_OK)
            return st;
    }
    c->pending.insert(c->pending.end(), p, p + n);
    c->pending.insert(c->pending.end(), tail, tail + tailLen);
    if (c->pending.size() > kPendingSize)
        return flushPending(c); // a run longer than the buffer goes alone
    return QF_OK;
}

int textArea(ShwCtx* c, size_t from, size_t to)
{
    static const uint8_t kLineEnd[2] = {0x0D, 0x0A};
    size_t p = from;
    while (p + 4 <= to) {
        if (dwordAt(c, p) != kRunMarker) {
            ++p;
            continue;
        }
        const size_t start = p + 4;
        size_t q = start;
        size_t end = to;
        while (q + 2 <= to) {
            const uint16_t v = wordAt(c, q);
            if (v == 0xE0CC) {
                end = q;
                break;
            }
            if (v == 0xE1CC && q + 4 <= to && (wordAt(c, q + 2) & 0xFF) == 0x1C) {
                end = q;
                break;
            }
            q += v == 0xE1CC ? 2 : 1;
        }
        if (q + 2 > to)
            end = to;
        const int st = appendPending(c, c->data.data() + start, end - start, kLineEnd, 2);
        if (st != QF_OK)
            return st;
        p = end > p ? end : p + 1;
    }
    return QF_OK;
}

bool textItem(uint32_t code)
{
    return code == 0xE0001300u || code == 0xE1000E00u || code == 0xE1000B02u;
}

int objectArea(ShwCtx* c, size_t from, size_t to)
{
    static const uint8_t kNul = 0;
    size_t p = from;
    while (p + 6 <= to) {
        if (dwordAt(c, p) != kRecordMarker) {
            ++p;
            continue;
        }
        const size_t j = wordAt(c, p + 4);
        // A record is scanned only as far as the data goes.
        const size_t end = std::min(to, p + 6 + j);
        size_t q = p + 6;
        if (q + 4 <= end && dwordAt(c, q) == kItemSkip)
            q += 4;
        if (q + 4 <= end && textItem(dwordAt(c, q))) {
            const size_t start = q + 4;
            size_t e = start;
            while (e + 4 <= end && dwordAt(c, e) != kItemEnd)
                ++e;
            if (e + 4 > end)
                e = end;
            const int st = appendPending(c, c->data.data() + start, e - start, &kNul, 1);
            if (st != QF_OK)
                return st;
            p = std::max(e, p) + 1;
            continue;
        }
        ++p;
    }
    return QF_OK;
}

} // namespace

int ConvertTEXT(ShwCtx* c)
{
    const std::vector<uint8_t>& t = c->pending;
    const size_t n = t.size();
    std::vector<uint8_t> run; // consecutive single bytes, converted together
    auto flushRun = [&]() {
        const int st = WPconvertCode(c, run.data(), run.size(), "ISO-8859-1");
        run.clear();
        return st;
    };
    int st = QF_OK;
    for (size_t i = 0; i < n && st == QF_OK; ++i) {
        uint8_t b = t[i];
        if (b < 0x80) {
            run.push_back(b);
            continue;
        }
        bool low = false;
        if (b == 0xBC && i + 1 < n) {
            // the byte after it is taken by the rules for high bytes; a low
            // byte there opens a skipped group like any other
            b = t[++i];
            low = b < 0x80;
        }
        if (low) {
            // falls through to the group below
        } else if (b == 0x80 || b == 0xCF) {
            run.push_back(' ');
        } else if (b == 0x84) {
            run.push_back('-');
        } else if (b == 0xCC) {
            run.push_back('\n');
        } else if (b == 0xF0 && i + 3 < n) {
            st = flushRun();
            if (st != QF_OK)
                break;
            const uint8_t pair[2] = {t[i + 2], t[i + 1]};
            st = WPconvertCode(c, pair, 2, pair[0] < 11 ? "JWPCODE" : "JWP_SPEC_CODE");
            i += 3;
        } else {
            low = true;
        }
        if (low) {
            // a group up to the next byte of the same value is skipped; the
            // search stops before the last position, where the pass goes on
            // when there is none
            size_t k = i + 1;
            bool found = false;
            for (; k + 1 < n; ++k)
                if (t[k] == b) {
                    found = true;
                    break;
                }
            if (found)
                i = k;
            else if (i + 2 < n)
                i = n - 2;
        }
    }
    if (st == QF_OK)
        st = flushRun();
    if (st == QF_ERR_LIMIT) {
        logLine(c, "\t***ERROR:convertCode fail in function <dispatchSingleChar> by code %d. \r\n",
                1);
        c->limitHit = true;
    }
    return st;
}

int initDocument(ShwCtx* c)
{
    if (c->data.size() < kTextAreaAt)
        return kShortRead;
    if ((c->option() & 0x2000) && !(c->option() & 0x1000)) {
        const int st = GetOleText(c, true);
        if (st != QF_OK)
            return st;
    }
    const uint64_t a = dwordAt(c, 42);
    const uint64_t cOff = dwordAt(c, 118);
    const uint64_t d = dwordAt(c, 122);
    const uint64_t size = c->data.size();
    if (a > size - kTextAreaAt || cOff > size || d > size - cOff)
        return kShortRead;
    int st = textArea(c, kTextAreaAt, static_cast<size_t>(kTextAreaAt + a));
    if (st == QF_OK)
        st = objectArea(c, static_cast<size_t>(cOff), static_cast<size_t>(cOff + d));
    if (st == QF_OK)
        st = flushPending(c);
    if (st != QF_OK)
        return st == QF_ERR_LIMIT || st == QF_ERR_WRITE || st == QF_ERR_MEMORY ? st
                                                                               : kCharPassFailed;
    if (c->option() & 0x1000) {
        st = GetOleText(c, false);
        if (st != QF_OK && !c->opt.bContinueOnError)
            return st;
    }
    return QF_OK;
}

} // namespace vyrshw
