/*
 * Reads a file through a one-page cache, turns pieces of text into the output set, and delivers
 * the bytes to a file, a stream or a fixed-width slot. Input's multi-byte readers all go through
 * read, which, like byteAt, relies on load to bring in the right page. convert builds and tears
 * down a converter state for each call, so no state passes from one piece to the next; the caller
 * says which piece is the first. cutTo limits a result to the room left, and copySlot builds on
 * it.
 */
#include "jpwp_common.h"

#include "vyr_oscomm.h"

#include <algorithm>
#include <cstring>

namespace vyrjpwp {

Input::Input(FILE* f) : file_(f)
{
    // A null file or a failed size query gives size 0, so the bounds tests in byteAt and read turn
    // reads away before the file is touched.
    const int64_t s = f ? VYR_FileTellSize(f) : -1;
    size_ = s > 0 ? s : 0;
}

bool Input::load(int64_t page)
{
    if (page == page_)
        return true;
    // The cache is marked empty before the seek, so a failed load cannot leave page_ naming a page
    // whose bytes were partly overwritten.
    page_ = -1;
    pageLen_ = 0;
    if (!file_ || VYR_FileSeek(file_, page * kPage, 0) != 0)
        return false;
    const int got = VYR_FileRead(buf_, 1, kPage, file_);
    if (got <= 0)
        return false;
    // A short read is accepted, as the last page is seldom full; pageLen_ then tells callers how
    // much of buf_ counts.
    page_ = page;
    pageLen_ = static_cast<size_t>(got);
    return true;
}

bool Input::byteAt(int64_t pos, uint8_t& b)
{
    if (pos < 0 || pos >= size_ || !load(pos / kPage))
        return false;
    const size_t at = static_cast<size_t>(pos % kPage);
    if (at >= pageLen_)
        return false;
    b = buf_[at];
    return true;
}

bool Input::read(int64_t pos, void* dst, size_t n)
{
    uint8_t* out = static_cast<uint8_t*>(dst);
    if (pos < 0 || static_cast<uint64_t>(pos) + n > static_cast<uint64_t>(size_))
        return false;
    while (n > 0) {
        if (!load(pos / kPage))
            return false;
        const size_t at = static_cast<size_t>(pos % kPage);
        if (at >= pageLen_)
            return false;
        // A read may span pages: 10 bytes at 4090 take 6 from page 0 and 4 from page 1. If a later
        // page fails, dst already holds the earlier part.
        const size_t take = std::min(n, pageLen_ - at);
        std::memcpy(out, buf_ + at, take);
        out += take;
        pos += static_cast<int64_t>(take);
        n -= take;
    }
    return true;
}

bool Input::u16le(int64_t pos, uint16_t& v)
{
    uint8_t b[2];
    if (!read(pos, b, 2))
        return false;
    v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool Input::u32le(int64_t pos, uint32_t& v)
{
    uint8_t b[4];
    if (!read(pos, b, 4))
        return false;
    // The top byte is widened before the shift, because a value of 0x80 or more shifted by 24 does
    // not fit a signed int.
    v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool Input::u16be(int64_t pos, uint16_t& v)
{
    uint8_t b[2];
    if (!read(pos, b, 2))
        return false;
    v = static_cast<uint16_t>(b[0] << 8 | b[1]);
    return true;
}

bool Input::u32be(int64_t pos, uint32_t& v)
{
    uint8_t b[4];
    if (!read(pos, b, 4))
        return false;
    v = static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    return true;
}

bool Sink::write(const uint8_t* p, size_t n)
{
    if (n == 0)
        return true;
    bool ok;
    // The stream wins when both targets are set; the file is used only without one.
    if (stream)
        ok = VYR_WriteStream(stream, static_cast<uint32_t>(n), reinterpret_cast<const char*>(p)) ==
             0;
    else
        ok = file && VYR_FileWrite(p, 1, n, file) == static_cast<int>(n);
    if (ok)
        written += static_cast<int64_t>(n);
    return ok;
}

bool isSjisLead(uint8_t b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

size_t wholeSjis(const uint8_t* text, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        // Trail bytes can fall in the lead range too, so the last byte alone decides nothing: 83
        // 83 is one whole character and stays, while 41 83 is cut to length 1.
        if (isSjisLead(text[i])) {
            if (i + 1 == n)
                return n - 1;
            ++i;
        }
    }
    return n;
}

int32_t lineEndKind(uint32_t option, int32_t none)
{
    // The lowest set bit wins, so 0x18 gives kind 1.
    if (option & 0x8)
        return 1;
    if (option & 0x10)
        return 2;
    if (option & 0x20)
        return 3;
    if (option & 0x40)
        return 4;
    if (option & 0x80)
        return 5;
    return none;
}

bool convert(const ConvertSpec& spec, bool firstOutput, const uint8_t* in, size_t n,
             std::vector<uint8_t>& out)
{
    out.clear();
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = spec.output->bBigEndian;
    opt.WriteBom = firstOutput ? 1 : 0;
    opt.One = 1;
    VYR_SetFilterSubstitutes(&opt);
    std::snprintf(opt.LangName, sizeof opt.LangName, "%s", spec.language ? spec.language : "");
    opt.LineConv = 1;
    opt.LineEnd = spec.lineEnd;
    CCONV_ENCODE st;
    std::memset(&st, 0, sizeof st);
    if (cconvInitConvert(&st, &opt, spec.output) != 0) {
        cconvTermConvert(&st);
        return false;
    }
    CCONV_SRCOPTION so = {spec.sourceBigEndian, 0, 1};
    bool ok = cconvChgCharset(&st, &so, spec.source) == 0;
    if (ok) {
        std::vector<uint8_t> copy(in, in + n);
        int len = static_cast<int>(n);
        if (spec.stripWidth > 0) {
            copy.resize(n + 16);
            len = VYR_CopyStripControlCode(copy.data(), in, static_cast<int>(n), spec.stripWidth,
                                           spec.sourceBigEndian);
        }
        // Room for eight output bytes per input byte plus 64: 10 bytes of input get 144.
        out.resize(static_cast<size_t>(len) * 8 + 64);
        st.Src = copy.data();
        st.SrcPos = 0;
        st.SrcLen = len;
        st.Dst = out.data();
        st.Produced = 0;
        st.Room = static_cast<int32_t>(out.size());
        // An empty first piece still goes through the converter, since WriteBom is set for it; a
        // later empty piece yields no bytes.
        if (len > 0 || firstOutput) {
            const int rc = cconvConvert(&st);
            if (rc == 1 || st.Result == 1)
                ok = false;
        }
        out.resize(ok ? static_cast<size_t>(std::max<int32_t>(st.Produced, 0)) : 0);
    }
    cconvTermConvert(&st);
    if (!ok)
        out.clear();
    return ok;
}

size_t cutTo(const uint8_t* bytes, size_t n, int64_t room, const TEXTINFO_V5* ti)
{
    if (room <= 0)
        return 0;
    if (static_cast<uint64_t>(room) >= n)
        return n;
    const int kept = CutStr(bytes, static_cast<int>(n), static_cast<int>(room), ti);
    return kept > 0 ? std::min(static_cast<size_t>(kept), n) : 0;
}

void copySlot(char* slot, size_t width, const std::vector<uint8_t>& text, const TEXTINFO_V5* ti)
{
    // Clearing the whole slot supplies the terminator and leaves no old bytes behind a shorter
    // text.
    std::memset(slot, 0, width);
    // Room for the terminator: two bytes, so that 16-bit output ends in a
    // whole NUL unit.
    const size_t n = cutTo(text.data(), text.size(), static_cast<int64_t>(width) - 2, ti);
    std::memcpy(slot, text.data(), n);
}

} // namespace vyrjpwp
