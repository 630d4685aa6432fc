// The two code buffers of a walk (document text, extended characters) and
// their conversion into the caller's output set, cut at the output limit
// and written to the output file or stream.
#include "vyr_oscomm.h"
#include "wpd_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace vyrwpd {

// Gathers the bytes of a walk in two source buffers and turns each, on demand, into a piece of
// output. Each source record owns a description of its own set, while each destination borrows the
// caller's. WPconvertCode empties one source, strips control codes, cuts the piece to the
// allowance and writes it. Both pairs share the allowance and the flags for first output and
// nothing written, so the order of conversions is the order of the output and decides which piece
// asks for the byte-order mark. setSrcDstInfo has to run before bytes are added.
const char* kindSetName(int kind)
{
    switch (kind) {
    case 1:
        return "ISO-8859-1";
    case 4:
        return "JWPCODE";
    default:
        // Language bytes 129 to 131, and any other, name no set of their
        // own; the converter is handed the empty name.
        return "";
    }
}

namespace {

void makeSource(WPConvStruct& r, const TEXTINFO_V5* caller, const char* set)
{
    r.own.reset(new TEXTINFO_V5);
    std::memset(r.own.get(), 0, sizeof *r.own);
    std::snprintf(r.own->GroupName, sizeof r.own->GroupName, "%s", set);
    std::memcpy(r.own->DefLangName, caller->DefLangName, sizeof r.own->DefLangName);
    r.own->DefLangName[sizeof r.own->DefLangName - 1] = 0;
    // Two-byte units go in with their leading 0x01 first, so the source is big-endian whatever
    // order the caller wants for the output.
    r.own->bBigEndian = 1;
    r.desc = r.own.get();
    // The buffer has its full size from the start and len counts the bytes in use; putInserted
    // tests against that size and does not grow it.
    r.buf.assign(kCodeBufSize, 0);
    r.len = 0;
}

void makeDest(WPConvStruct& r, const TEXTINFO_V5* caller)
{
    r.own.reset();
    // Borrowed, not copied: the caller's record must outlive the conversions.
    r.desc = caller;
    r.buf.clear();
    r.len = 0;
}

bool writeOut(WPFileStruct* c, const uint8_t* bytes, uint32_t n)
{
    if (c->streamOutput && c->os)
        return VYR_WriteStream(c->os, n, reinterpret_cast<const char*>(bytes)) == 0;
    if (c->outFile && n > 0)
        return VYR_FileWrite(bytes, 1, n, c->outFile) == static_cast<int>(n);
    // With no target, or with nothing to write to a file, the piece counts as written.
    return true;
}

} // namespace

void setSrcDstInfo(WPFileStruct* c)
{
    makeDest(c->textDst, c->ti);
    makeSource(c->textSrc, c->ti, kindSetName(c->textKind));
    makeDest(c->extDst, c->ti);
    makeSource(c->extSrc, c->ti, "JWP_SPEC_CODE");
}

void deletecs(WPFileStruct* c)
{
    for (WPConvStruct* r : {&c->textSrc, &c->textDst, &c->extSrc, &c->extDst}) {
        r->own.reset();
        r->desc = nullptr;
        // Swapping with an empty vector gives the memory back, which clear() would not promise.
        std::vector<uint8_t>().swap(r->buf);
        r->len = 0;
    }
}

WPFileStruct::Tail tailOf(uint8_t ch)
{
    if (ch == '-')
        return WPFileStruct::Tail::Hyphen;
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r')
        return WPFileStruct::Tail::Blank;
    return WPFileStruct::Tail::Other;
}

void putInserted(WPFileStruct* c, uint8_t ch)
{
    c->tail = tailOf(ch);
    WPConvStruct& s = c->textSrc;
    // For 'A' kind 1 stores the single byte 41, and the other kinds store 01 41.
    const uint32_t need = c->textKind == 1 ? 1 : 2;
    if (s.len + need > s.buf.size())
        return; // the callers flush before the buffer can fill
    if (c->textKind != 1)
        s.buf[s.len++] = 0x01;
    s.buf[s.len++] = ch;
}

// Returns 0 to go on, 1 once the limit is reached, and otherwise an error status.
int WPconvertCode(WPFileStruct* c, WPConvStruct& src, WPConvStruct& dst)
{
    const uint32_t length = src.len;
    const TEXTINFO_V5* ti = c->ti;
    dst.len = 0;
    if (c->observer && src.desc)
        c->observer(c->observerUser, &src == &c->textSrc ? 0 : 1, src.buf.data(), length);
    int first = 0;
    if (length != 0 && c->firstOutput) {
        // The byte-order mark is claimed before it is known whether the piece yields output; the
        // end of the method hands the claim back if it does not.
        first = 1;
        c->firstOutput = 0;
    }
    uint32_t count = 0;
    int status = QF_OK;
    if (length > 0 && src.desc) {
        CCONV_DSTOPTION opt;
        std::memset(&opt, 0, sizeof opt);
        opt.BigEndian = ti->bBigEndian;
        opt.WriteBom = first;
        opt.One = 1;
        VYR_SetFilterSubstitutes(&opt);
        std::memcpy(opt.LangName, ti->DefLangName,
                    std::min(sizeof opt.LangName, sizeof ti->DefLangName));
        opt.LangName[sizeof opt.LangName - 1] = 0;
        opt.LineConv = 1;
        const uint32_t o = ti->Option;
        // The lowest bit set wins: 0x18 gives 1, and none of the five gives 0.
        opt.LineEnd = (o & 0x8)    ? 1
                      : (o & 0x10) ? 2
                      : (o & 0x20) ? 3
                      : (o & 0x40) ? 4
                      : (o & 0x80) ? 5
                                   : 0;
        CCONV_ENCODE st;
        std::memset(&st, 0, sizeof st);
        if (cconvInitConvert(&st, &opt, ti) != 0) {
            status = QF_ERR_IO;
        } else {
            CCONV_SRCOPTION so = {src.desc->bBigEndian, 0, 1};
            // A source set the converter does not know leaves the piece
            // without output; the walk goes on.
            if (cconvChgCharset(&st, &so, src.desc) == 0) {
                // Room for the longest result: a source byte may give four
                // bytes, a line feed a wider line end, and a byte-order mark.
                std::vector<uint8_t> area(static_cast<size_t>(length) * 8 + 16);
                // A source of 100 bytes gets 816 bytes of room.
                st.Src = src.buf.data();
                st.SrcPos = 0;
                st.SrcLen = static_cast<int32_t>(length);
                st.Dst = area.data();
                st.Produced = 0;
                st.Room = static_cast<int32_t>(area.size());
                if (cconvConvert(&st) == 1 || st.Result == 1) {
                    status = QF_ERR_IO;
                } else if (st.Produced > 0) {
                    dst.buf.resize(static_cast<size_t>(st.Produced) + 16);
                    int kept = VYR_CopyStripControlCode(dst.buf.data(), area.data(), st.Produced,
                                                        VYR_GetGroupCharWidth(ti->GroupName),
                                                        ti->bBigEndian);
                    // From here on the count is what survived the stripping, so the limit is
                    // charged for bytes that go out and not for those converted.
                    count = static_cast<uint32_t>(std::max(0, kept));
                }
            }
            // Runs after each successful cconvInitConvert, also when the set was unknown or the
            // conversion failed.
            cconvTermConvert(&st);
        }
    }
    // Emptied before the status is looked at, so a piece that failed is not converted again by the
    // next call.
    src.len = 0;
    if (status != QF_OK)
        return status;
    int result = 0;
    if (ti->Option & QF_OPT_LIMIT) {
        // A piece that just fits also ends the walk: with 10 bytes left, a piece of 4 leaves 6 and
        // returns 0, while a piece of 10 returns 1.
        if (static_cast<int64_t>(count) >= c->allowance) {
            const int room = static_cast<int>(std::clamp<int64_t>(c->allowance, 0, INT_MAX));
            count = static_cast<uint32_t>(
                std::max(0, CutStr(dst.buf.data(), static_cast<int>(count), room, ti)));
            result = 1;
        }
        c->allowance -= count;
    }
    dst.len = count;
    if (count == 0 && c->nothingWritten) {
        if (first)
            c->firstOutput = 1;
        return result;
    }
    c->nothingWritten = 0;
    if (!writeOut(c, dst.buf.data(), count))
        return QF_ERR_WRITE;
    return result;
}

} // namespace vyrwpd
