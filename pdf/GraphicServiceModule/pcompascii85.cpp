// ASCII85: decoding tolerant of stray bytes, encoding in 65-character lines.
#include "gsm_internal.h"

#include <cstdint>

namespace {

// The first n - 1 bytes of a group of n digits (padded with "u").
void putGroup(FtBlockWriter& w, const unsigned char* digits, int n)
{
    // Missing digits count as "u" (84), the highest digit, so the bytes kept come out right after
    // truncation. "5l" gives digits 20 and 75, v is 0x41028C2F and the one byte written is 0x41;
    // padding with zeros would give 0x40.
    uint32_t v = 0;
    for (int i = 0; i < 5; ++i)
        v = v * 85u + static_cast<uint32_t>((i < n ? digits[i] : 'u') - 33);
    for (int i = 0; i < n - 1; ++i)
        w.put(static_cast<unsigned char>(v >> (24 - 8 * i)));
}

} // namespace

int decodeASCII85(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit)
{
    const unsigned char* data = nullptr;
    int64_t length = 0;
    FtInputSpan(in, &data, &length);
    int64_t pos = in->position < 0 ? 0 : in->position;
    FtBlockWriter w(out, limit);
    // Only a "~" turns this into FT_OK. Data that ends without one still has its decoded bytes
    // written, but the call reports the error.
    int rc = FT_ERR_ASCII85;
    while (!w.failed()) {
        // A new group: without a byte to start it the data ended without "~".
        if (pos >= length)
            break;
        unsigned char digits[5];
        int n = 0;
        bool groupDone = false;
        bool finished = false;
        while (!groupDone) {
            if (pos >= length) {
                // A lone digit holds less than eight bits, so it yields no byte.
                if (n >= 2)
                    putGroup(w, digits, n);
                finished = true;
                break;
            }
            unsigned char c = data[pos++];
            if (c <= 32)
                continue;
            if (c >= '!' && c <= 'u') {
                digits[n++] = c;
                if (n == 5) {
                    putGroup(w, digits, 5);
                    groupDone = true;
                }
            } else if (c == 'z') {
                // "z" stands for a whole group, so inside a started one it ends the decoding with
                // the error, and the digits held are dropped.
                if (n != 0) {
                    finished = true;
                    break;
                }
                for (int i = 0; i < 4; ++i)
                    w.put(0);
                groupDone = true;
            } else if (c == '~') {
                // The byte after "~" is not looked at.
                if (n >= 2)
                    putGroup(w, digits, n);
                rc = FT_OK;
                finished = true;
                break;
            }
            // Other bytes ("v" to "y", "{", "|", "}", 127 and up) are skipped.
        }
        if (finished)
            break;
    }
    // After a "~" this is the byte right behind it, so a following ">" is left unread.
    in->position = static_cast<int32_t>(pos);
    if (w.flush() != FT_OK)
        return FT_ERR_MEMORY;
    return rc;
}

int kaitouASCII85(FtMemBlockTD* in, FtMemBlockTD* out, int64_t limit)
{
    return decodeASCII85(in, out, limit);
}

int encodeASCII85(FtMemBlockTD* in, FtMemBlockTD* out, int mode)
{
    const unsigned char* data = nullptr;
    int64_t length = 0;
    FtInputSpan(in, &data, &length);
    FtBlockWriter w(out);
    int line = 0;
    int64_t i = 0;
    for (; i + 4 <= length; i += 4) {
        uint32_t v = (uint32_t(data[i]) << 24) | (uint32_t(data[i + 1]) << 16) |
                     (uint32_t(data[i + 2]) << 8) | data[i + 3];
        // The short form is for full groups only: a tail of one zero byte is written as "!!",
        // since "z" would decode to four bytes.
        if (v == 0) {
            w.put('z');
            line += 1;
        } else {
            unsigned char c[5];
            for (int k = 4; k >= 0; --k) {
                c[k] = static_cast<unsigned char>(v % 85 + 33);
                v /= 85;
            }
            for (unsigned char x : c)
                w.put(x);
            line += 5;
        }
        // Checked between groups only, so a line can pass 65: 64 characters reached with the help
        // of "z", plus a group of five, make 69.
        if (line >= 65) {
            w.put('\n');
            line = 0;
        }
    }
    int rest = static_cast<int>(length - i);
    // One to three bytes left, padded with zeros, give one digit more than there are bytes, which
    // putGroup reverses.
    if (rest > 0) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 8) | (k < rest ? data[i + k] : 0);
        unsigned char c[5];
        for (int k = 4; k >= 0; --k) {
            c[k] = static_cast<unsigned char>(v % 85 + 33);
            v /= 85;
        }
        for (int k = 0; k < rest + 1; ++k)
            w.put(c[k]);
    }
    // In other modes no end marker is written, and decodeASCII85 would return FT_ERR_ASCII85 for
    // such output.
    if (mode == 2) {
        w.put('~');
        w.put('>');
    }
    w.put('\n');
    return w.flush();
}

int CompASCII85(FtMemBlockTD* in, FtMemBlockTD* out, int mode)
{
    return encodeASCII85(in, out, mode);
}
