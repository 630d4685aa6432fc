/*
 * Converts between binary streams and base64 text. Encoding reads the input block by block and
 * appends four characters for every three bytes, optionally behind a data: URI prefix; decoding
 * walks the text once and writes each byte as soon as its eight bits are known. Both directions
 * use the standard alphabet with + and /, and the encoder pads with =.
 */
#include "ZtUtil.h"

#include <istream>
#include <ostream>

namespace ZtCommonNS {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Stream reads go through one block; a multiple of three, so that only the
// last block can leave a partial group.
constexpr int kBlockSize = 3072;
// The size hint only reserves capacity; a hint larger than this reserves
// this much, and the text grows as needed beyond it.
constexpr long long kMaxReserve = 1 << 24;

int decodeValue(UChar c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

void appendBase64(UnicodeString& out, std::istream& in, int sizeHint)
{
    // Four characters per three bytes plus some slack: a hint of 300 reserves 410. Widening first
    // keeps the multiplication from overflowing int.
    long long reserve = sizeHint > 0 ? static_cast<long long>(sizeHint) * 4 / 3 + 10 : 10;
    if (reserve > kMaxReserve)
        reserve = kMaxReserve;
    int32_t length = out.length();
    // getBuffer leaves the string open for direct writing, so it must be released with the old
    // length before anything can be appended. If it fails, the string simply grows as needed.
    if (out.getBuffer(static_cast<int32_t>(length + reserve)))
        out.releaseBuffer(length);

    char block[kBlockSize];
    while (!in.fail()) {
        in.read(block, kBlockSize);
        std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        // The bytes must be unsigned, since a negative char would shift to a negative table index.
        const unsigned char* b = reinterpret_cast<const unsigned char*>(block);
        std::streamsize whole = got - got % 3;
        for (std::streamsize i = 0; i < whole; i += 3) {
            out.append(static_cast<UChar>(kAlphabet[b[i] >> 2]));
            out.append(static_cast<UChar>(kAlphabet[((b[i] & 0x03) << 4) | (b[i + 1] >> 4)]));
            out.append(static_cast<UChar>(kAlphabet[((b[i + 1] & 0x0F) << 2) | (b[i + 2] >> 6)]));
            out.append(static_cast<UChar>(kAlphabet[b[i + 2] & 0x3F]));
        }
        std::streamsize rest = got - whole;
        // Only a short read leaves a rest, because a full block divides by three. One byte 'M'
        // gives TQ==, two bytes "Ma" give TWE=.
        if (rest > 0) {
            unsigned b0 = b[whole];
            unsigned b1 = rest > 1 ? b[whole + 1] : 0;
            out.append(static_cast<UChar>(kAlphabet[b0 >> 2]));
            out.append(static_cast<UChar>(kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)]));
            out.append(rest > 1 ? static_cast<UChar>(kAlphabet[(b1 & 0x0F) << 2]) : static_cast<UChar>(u'='));
            out.append(static_cast<UChar>(u'='));
            break;
        }
    }
}

} // namespace

UnicodeString ZtUtil::encodeBase64(std::istream& in, int sizeHint)
{
    UnicodeString out;
    appendBase64(out, in, sizeHint);
    return out;
}

UnicodeString ZtUtil::encodeBase64(std::istream& in, int sizeHint, const UnicodeString& mediaType,
                                   const UnicodeString& charset)
{
    UnicodeString out(u"data:");
    out.append(mediaType);
    // The charset is copied as given, so the caller supplies the whole parameter, such as
    // charset=utf-8.
    if (!charset.isEmpty())
        out.append(static_cast<UChar>(u';')).append(charset);
    out.append(UnicodeString(u";base64,"));
    appendBase64(out, in, sizeHint);
    return out;
}

void ZtUtil::decodeBase64(const UChar* text, int length, std::ostream& out)
{
    if (!text || length <= 0)
        return;
    int position = 0;
    unsigned partial = 0;
    for (int i = 0; i < length; ++i) {
        UChar c = text[i];
        // Padding ends the data, and whatever follows it is not read.
        if (c == u'=')
            return;
        int v = decodeValue(c);
        // Characters outside the alphabet, such as line breaks, are skipped without advancing the
        // position in the group.
        if (v < 0)
            continue;
        // partial holds the bits already placed at the top of the next byte. For TWE=, T leaves
        // 0x4C, W completes 0x4D and leaves 0x60, and E completes 0x61. Bits left over when the
        // text ends are dropped.
        switch (position) {
        case 0:
            partial = static_cast<unsigned>(v) << 2;
            break;
        case 1:
            out.put(static_cast<char>(partial | (static_cast<unsigned>(v) >> 4)));
            partial = (static_cast<unsigned>(v) & 0x0F) << 4;
            break;
        case 2:
            out.put(static_cast<char>(partial | (static_cast<unsigned>(v) >> 2)));
            partial = (static_cast<unsigned>(v) & 0x03) << 6;
            break;
        default:
            out.put(static_cast<char>(partial | static_cast<unsigned>(v)));
            break;
        }
        position = (position + 1) & 3;
    }
}

} // namespace ZtCommonNS
