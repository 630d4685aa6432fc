// How the bytes of an input level are decoded: byte-order marks and zero
// patterns of the first bytes, encoding names (the parser's own decoders,
// else a decoding stream of the runtime converter or ICU).
#include "ZtXmlParserImpl.h"

#include <memory>

#include <unicode/utf16.h>

#include "ZtNameTable.h"
#include "ZtStreamBuf.h"
#include "ZtUtil.h"
#include "ZtVYRIStream.h"

namespace ZtCommonNS {

namespace {

typedef std::char_traits<char> traits;

// The encoding type of a canonical, trimmed, upper-cased name; -1 for a
// name the parser does not decode itself.
int builtinTypeOf(ZtNameEnum id, int current)
{
    switch (id) {
    case ZtNAME_UTF_8:
        return ZtXmlParserImpl::ENC_UTF8;
    case ZtNAME_UTF_16LE:
        return ZtXmlParserImpl::ENC_UTF16LE;
    case ZtNAME_UTF_16BE:
        return ZtXmlParserImpl::ENC_UTF16BE;
    case ZtNAME_UTF_32LE:
        return ZtXmlParserImpl::ENC_UTF32LE;
    case ZtNAME_UTF_32BE:
        return ZtXmlParserImpl::ENC_UTF32BE;
    case ZtNAME_UTF_16:
    case ZtNAME_UNICODE:
    case ZtNAME_UCS_2:
    case ZtNAME_ISO_10646_UCS_2:
        // A name that gives no byte order keeps the order already found. If detection saw 3C 00
        // and set ENC_UTF16LE, a declared UTF-16 returns ENC_UTF16LE; with no order known it
        // returns the open type ENC_UTF16. The UTF-32 names below work the same way.
        if (current == ZtXmlParserImpl::ENC_UTF16LE || current == ZtXmlParserImpl::ENC_UTF16BE)
            return current;
        return ZtXmlParserImpl::ENC_UTF16;
    case ZtNAME_UTF_32:
    case ZtNAME_UCS_4:
    case ZtNAME_ISO_10646_UCS_4:
        if (current == ZtXmlParserImpl::ENC_UTF32LE || current == ZtXmlParserImpl::ENC_UTF32BE)
            return current;
        return ZtXmlParserImpl::ENC_UTF32;
    case ZtNAME_ANSI_X3_4:
    case ZtNAME_ANSI_X3_4_1968:
    case ZtNAME_ANSI_X3_4_1986:
    case ZtNAME_ASCII:
    case ZtNAME_ISO646_US:
    case ZtNAME_ISO_646_IRV:
    case ZtNAME_ISO_646_IRV_1991:
    case ZtNAME_US_ASCII:
        return ZtXmlParserImpl::ENC_ASCII;
    case ZtNAME_ISO_8859_1:
    case ZtNAME_ISO_8859_1_81:
    case ZtNAME_ISO_8859_1_1987:
    case ZtNAME_LATIN1:
        return ZtXmlParserImpl::ENC_LATIN1;
    case ZtNAME_ISO_8859_2:
        // The plain numbers follow the ISO 8859 parts in order. No case exists for part 12, so
        // part 11 gives 19 and part 13 gives 20.
        return 10;
    case ZtNAME_ISO_8859_3:
        return 11;
    case ZtNAME_ISO_8859_4:
        return 12;
    case ZtNAME_ISO_8859_5:
        return 13;
    case ZtNAME_ISO_8859_6:
        return 14;
    case ZtNAME_ISO_8859_7:
        return 15;
    case ZtNAME_ISO_8859_8:
        return 16;
    case ZtNAME_ISO_8859_9:
        return 17;
    case ZtNAME_ISO_8859_10:
        return 18;
    case ZtNAME_ISO_8859_11:
        return 19;
    case ZtNAME_ISO_8859_13:
        return 20;
    case ZtNAME_ISO_8859_14:
        return 21;
    case ZtNAME_ISO_8859_15:
        return 22;
    case ZtNAME_ISO_8859_16:
        return 23;
    default:
        return -1;
    }
}

} // namespace

// The count grows only for a byte really delivered, not at the end of input. It also feeds the
// expansion budget in beginExpansion.
int ZtXmlParserImpl::readByte()
{
    if (!m_sb)
        return traits::eof();
    int b = m_sb->sbumpc();
    if (b != traits::eof())
        ++m_charsRead;
    return b;
}

// sungetc steps back one position whatever b is, so b must be the byte read last.
void ZtXmlParserImpl::putBackByte(int b)
{
    if (b == traits::eof() || !m_sb)
        return;
    // Detection reads at most four bytes from the start of a stream, which
    // every buffer can give back; a buffer that cannot gets the byte as a
    // character instead.
    if (m_sb->sungetc() == traits::eof())
        unreadChar(b);
}

// After a byte-order mark the recorded name leaves the order open, while m_encodingType still
// holds the exact order. A type without a case here changes nothing.
void ZtXmlParserImpl::setDetectedEncoding(EncodingType type, bool byteOrderMark)
{
    const char16_t* name;
    switch (type) {
    case ENC_UTF8:
        name = u"UTF-8";
        break;
    case ENC_UTF16LE:
        name = byteOrderMark ? u"UTF-16" : u"UTF-16LE";
        break;
    case ENC_UTF16BE:
        name = byteOrderMark ? u"UTF-16" : u"UTF-16BE";
        break;
    case ENC_UTF32LE:
        name = byteOrderMark ? u"UTF-32" : u"UTF-32LE";
        break;
    case ENC_UTF32BE:
        name = byteOrderMark ? u"UTF-32" : u"UTF-32BE";
        break;
    default:
        return;
    }
    m_encodingType = type;
    m_byteOrderMark = byteOrderMark;
    m_encodingName = UnicodeString(name);
    // The fast path is worked out again after each change of m_encodingType, and also once
    // detection leaves a pending unit.
    updateFastPath();
}

// Looks at up to four bytes: marks first, then the position of zero bytes. A mark is consumed;
// bytes that already form a character go back through unreadChar, and others return to the stream
// for the decoder. Marks are tested before the current type, so they override a type set earlier.
void ZtXmlParserImpl::detectEncoding(bool textMode)
{
    checkStream();
    int b0 = readByte();
    // A first byte that can begin a mark must be followed by the rest of one; otherwise error 180
    // is raised.
    if (b0 == 0xEF || b0 == 0xFE || b0 == 0xFF) {
        int b1 = readByte();
        if (b0 == 0xEF && b1 == 0xBB) {
            if (readByte() == 0xBF) {
                setDetectedEncoding(ENC_UTF8, true);
                return;
            }
        } else if (b0 == 0xFE && b1 == 0xFF) {
            setDetectedEncoding(ENC_UTF16BE, true);
            return;
        } else if (b0 == 0xFF && b1 == 0xFE) {
            // FF FE begins the marks of both UTF-16LE and UTF-32LE, so two more bytes decide.
            int b2 = readByte();
            int b3 = readByte();
            if (b2 == 0 && b3 == 0) {
                setDetectedEncoding(ENC_UTF32LE, true);
                return;
            }
            setDetectedEncoding(ENC_UTF16LE, true);
            if (b2 != traits::eof() && b3 != traits::eof()) {
                // These two bytes are already the first unit of the text, low byte first: 3C 00
                // gives 0 * 256 + 0x3C, which is '<'. The bytes 3D D8 give 0xD83D, a lead
                // surrogate.
                int unit = b3 * 256 + b2;
                if (U16_IS_LEAD(unit)) {
                    // The first half of a pair: its partner follows.
                    m_pendingUnit = unit;
                    updateFastPath();
                } else {
                    unreadChar(unit);
                }
            } else if (b2 != traits::eof()) {
                unreadChar(0xFFFD); // half a unit before the end
            }
            return;
        }
        throwError(180, ZtEmptyString::EMPTY_VALUE, ZtEmptyString::EMPTY_VALUE);
        return;
    }
    if (b0 == 0) {
        int b1 = readByte();
        if (b1 != 0 && b1 != traits::eof()) {
            // The pair 00 3C is one big-endian unit whose value is simply its second byte.
            setDetectedEncoding(ENC_UTF16BE, false);
            unreadChar(b1);
            return;
        }
        if (b1 == 0) {
            int b2 = readByte();
            int b3 = readByte();
            if (b2 == 0xFE && b3 == 0xFF) {
                setDetectedEncoding(ENC_UTF32BE, true);
                return;
            }
            // Without the mark the four bytes are one character: 00 00 00 3C gives 0x3C.
            setDetectedEncoding(ENC_UTF32BE, false);
            if (b2 != traits::eof() && b3 != traits::eof())
                unreadChar(b2 * 256 + b3);
            return;
        }
        // A lone zero byte: the character U+0000.
        unreadChar(0);
        return;
    }
    // Outside text mode only '<' says anything about the encoding. Other bytes go back and the
    // type stays; on empty input there is nothing to put back.
    if (b0 != '<' && !textMode) {
        putBackByte(b0);
        return;
    }
    // A type that already fixes the decoding is kept. ENC_UTF16 and ENC_UTF32 go on, since their
    // byte order is still open.
    if (m_encodingType != ENC_NONE && m_encodingType != ENC_UTF16 && m_encodingType != ENC_UTF32) {
        putBackByte(b0);
        return;
    }
    int b1 = readByte();
    if (b1 != 0) {
        // b1 returns as a raw byte because it may be part of a longer sequence; b0 is delivered
        // first, as a character.
        putBackByte(b1);
        unreadChar(b0);
        if (!textMode)
            setDetectedEncoding(ENC_UTF8, false);
        return;
    }
    int b2 = readByte();
    if (b2 != 0) {
        // Only b2 goes back, so decoding resumes on a unit boundary: after 3C 00 3F 00 the next
        // unit is 3F 00.
        putBackByte(b2);
        unreadChar(b0);
        setDetectedEncoding(ENC_UTF16LE, false);
        return;
    }
    int b3 = readByte();
    if (b3 != 0) {
        // Given back in reading order: b0, then the unit 00 b3.
        if (b3 != traits::eof())
            unreadChar(b3 * 256);
        unreadChar(b0);
        setDetectedEncoding(ENC_UTF16LE, false);
        return;
    }
    unreadChar(b0);
    setDetectedEncoding(ENC_UTF32LE, false);
}

// The same lookup as in setEncoding, but without changing the parser; -1 means that a converter
// would be needed.
int ZtXmlParserImpl::builtinEncodingType(const UnicodeString& name, int current)
{
    UnicodeString key = ZtUtil::getCanonicalEncoding(name);
    key.trim();
    key.toUpper();
    return builtinTypeOf(ZtNameTable::getBuiltinNameEnum(key), current);
}

// Tries the parser's own decoders, then ZtVYRIStream, then ICU. The canonical name is recorded
// first, so it stands even if nothing can decode it.
void ZtXmlParserImpl::setEncoding(const UnicodeString& name)
{
    UnicodeString canonical = ZtUtil::getCanonicalEncoding(name);
    m_encodingName = canonical;
    // With a decoding stream in place, the type describes that stream's output, not the source
    // bytes, so a declared name must not replace it.
    if (name.isEmpty() || hasDecodingStream())
        return;
    UnicodeString key(canonical);
    key.trim();
    key.toUpper();
    int type = builtinTypeOf(ZtNameTable::getBuiltinNameEnum(key), m_encodingType);
    if (type >= 0) {
        m_encodingType = type;
        updateFastPath();
        return;
    }
    // If throwError returns, the search for a converter still goes on.
    if (m_features[FEATURE_REPORT_NON_BUILTIN_ENCODINGS])
        throwError(181, name, ZtEmptyString::EMPTY_VALUE);
    if (!m_stream)
        return;
    std::string charset;
    canonical.toUTF8String(charset);
    std::unique_ptr<ZtVYRIStream> vyr(new ZtVYRIStream(m_stream, charset.c_str()));
    if (vyr->is_open()) {
        // release passes the stream on; otherwise the unique_ptr would delete it on return while
        // it is still being read.
        setCurrentStream(vyr.release());
        m_encodingType = ENC_UTF16LE; // the converter writes little-endian UTF-16
        updateFastPath();
        return;
    }
    vyr.reset();
    std::unique_ptr<ZtICUIStream> icu(new ZtICUIStream(m_rawStream, charset.c_str()));
    if (icu->is_open()) {
        setCurrentStream(icu.release());
#if U_IS_BIG_ENDIAN
        // ICU produces UTF-16 in the machine's own byte order, so the type depends on the
        // platform.
        m_encodingType = ENC_UTF16BE;
#else
        m_encodingType = ENC_UTF16LE;
#endif
        updateFastPath();
        return;
    }
    icu.reset();
    // With this feature on, an unknown name is accepted without an error and the type stays as it
    // was.
    if (m_features[FEATURE_RAW_BYTES_FOR_UNKNOWN_ENCODING])
        return;
    // With a callback that lets parsing go on, the raw bytes are read with
    // the type unchanged: nothing is lost and nothing is made up.
    throwError(181, name, ZtEmptyString::EMPTY_VALUE);
}

} // namespace ZtCommonNS
