/*
 * Reads length-prefixed binary records from a compound-file stream and prints values as indented
 * text. A parse context holds a borrowed stream and a reusable buffer; a header parse pulls 8
 * bytes through it and decodes them, and a record parse then pulls as many bytes as that header
 * announces and keeps its own copy. Both read at the stream's current position, so the header has
 * to be parsed before its body. Parse and access calls return 1 for success and 0 for failure. The
 * dump helper is independent of the parsing and writes to a stream that may be null.
 */
#include "MSORecord.h"

#include "MsOleCompFile.h"

#include <cstring>
#include <new>

namespace MsOleCompNS {

// ---- MSORecParseContext ---------------------------------------------------------

MSORecParseContext::MSORecParseContext(ZtOleCompStream* s, int offset)
    : stream(nullptr), startOffset(0), buffer(nullptr), capacity(0), dataLength(0)
{
    if (s)
        setStream(s, offset);
}

// Copies the stream pointer and the buffer's capacity but not its bytes: dataLength starts at 0,
// so the copy has nothing to access until it reads a record itself. Both contexts then move the
// same stream position.
MSORecParseContext::MSORecParseContext(const MSORecParseContext& other)
    : stream(other.stream), startOffset(other.startOffset), buffer(nullptr), capacity(0),
      dataLength(0)
{
    if (other.capacity > 0) {
        buffer = new unsigned char[static_cast<size_t>(other.capacity)];
        capacity = other.capacity;
    }
}

MSORecParseContext& MSORecParseContext::operator=(const MSORecParseContext& other)
{
    if (this == &other)
        return *this;
    stream = other.stream;
    startOffset = other.startOffset;
    dataLength = 0;
    // The buffer never shrinks here; a larger one of its own is kept. The new block is allocated
    // before the old one is deleted, so a throwing allocation leaves the buffer pointer valid.
    if (other.capacity >= capacity && other.capacity > 0) {
        unsigned char* fresh = new unsigned char[static_cast<size_t>(other.capacity)];
        delete[] buffer;
        buffer = fresh;
        capacity = other.capacity;
    }
    return *this;
}

MSORecParseContext::~MSORecParseContext()
{
    delete[] buffer;
}

void MSORecParseContext::setStream(ZtOleCompStream* s, int offset)
{
    stream = s;
    setOffset(offset);
}

// Seeks at once when a stream is set; without one the offset is only remembered.
void MSORecParseContext::setOffset(int offset)
{
    startOffset = offset;
    if (stream)
        stream->OLEseek(offset, 0);
}

int MSORecParseContext::getCurrentOffset()
{
    return stream ? stream->OLEtell() : -1;
}

int MSORecParseContext::allocBuffer(int length)
{
    if (length < 0)
        return 0;
    // Strictly less, so a length equal to the capacity allocates again. Growing discards the old
    // contents, which is why dataLength is reset below.
    if (length < capacity)
        return 1;
    unsigned char* fresh = new (std::nothrow) unsigned char[static_cast<size_t>(length) + 1];
    if (!fresh)
        return 0;
    delete[] buffer;
    buffer = fresh;
    capacity = length;
    dataLength = 0;
    return 1;
}

int MSORecParseContext::readRecordData(int length)
{
    if (length < 0 || !stream)
        return 0;
    // A length beyond what the stream still holds cannot be read: refusing
    // it first keeps a damaged length from sizing the buffer.
    if (!MsOleCompUtil::canRead(stream, stream->OLEtell(), length))
        return 0;
    if (!allocBuffer(length))
        return 0;
    // An empty record succeeds without a read. For any other length a short read fails, and
    // dataLength is set only once all the bytes have arrived.
    int got = length == 0 ? 0 : stream->OLEread(buffer, static_cast<unsigned>(length));
    if (got != length)
        return 0;
    dataLength = length;
    return 1;
}

bool MSORecParseContext::inData(int pos, int size) const
{
    // The sum is formed in 64 bits, so a position near the int maximum cannot overflow and pass
    // the test. The bound is the length of the last record read, not the buffer's capacity.
    return pos >= 0 && static_cast<int64_t>(pos) + size <= dataLength;
}

int MSORecParseContext::getLong(unsigned& out, int pos) const
{
    if (!inData(pos, 4))
        return 0;
    const unsigned char* p = buffer + pos;
    // Assembled byte by byte as little-endian, whatever the host's order: 01 02 00 00 gives 513.
    out = unsigned(p[0]) | (unsigned(p[1]) << 8) | (unsigned(p[2]) << 16) | (unsigned(p[3]) << 24);
    return 1;
}

int MSORecParseContext::getWord(unsigned short& out, int pos) const
{
    if (!inData(pos, 2))
        return 0;
    out = static_cast<unsigned short>(buffer[pos] | (buffer[pos + 1] << 8));
    return 1;
}

int MSORecParseContext::getByte(unsigned char& out, int pos) const
{
    if (!inData(pos, 1))
        return 0;
    out = buffer[pos];
    return 1;
}

int MSORecParseContext::readByte(unsigned char* out, int length, int pos) const
{
    if (!out || length < 0 || !inData(pos, length))
        return 0;
    if (length > 0)
        std::memcpy(out, buffer + pos, static_cast<size_t>(length));
    return 1;
}

// ---- MSORecordHeader ------------------------------------------------------------

MSORecordHeader::MSORecordHeader(unsigned short type, unsigned short ver, unsigned short instance,
                                 uint32_t len)
    : verInstance(static_cast<uint16_t>(((ver & 0xF) << 12) | (instance & 0x0FFF))), recType(type),
      recLen(len)
{}

// On disk the version is the low four bits of the first little-endian word and the instance the
// upper twelve; in memory they swap places, as in the constructor. Bytes 32 01 give version 2 and
// instance 0x013, stored as 0x2013.
void MSORecordHeader::decode(const unsigned char* b)
{
    unsigned ver = b[0] & 0x0F;
    unsigned instance = ((b[0] >> 4) | (b[1] << 4)) & 0x0FFF;
    verInstance = static_cast<uint16_t>((ver << 12) | instance);
    recType = static_cast<uint16_t>(b[2] | (b[3] << 8));
    recLen =
        uint32_t(b[4]) | (uint32_t(b[5]) << 8) | (uint32_t(b[6]) << 16) | (uint32_t(b[7]) << 24);
}

int MSORecordHeader::parse(MSORecParseContext* context)
{
    if (!context || !context->readRecordData(8))
        return 0;
    decode(context->getData());
    return 1;
}

// ---- MSORecord ------------------------------------------------------------------

MSORecord::MSORecord(const MSORecordHeader& h) : header(h), data(nullptr), dataLength(0) {}

MSORecord::MSORecord(const MSORecord& other)
    : header(other.header), data(nullptr), dataLength(other.dataLength)
{
    if (other.data) {
        data = new unsigned char[other.dataLength + 1];
        std::memcpy(data, other.data, other.dataLength);
    }
}

MSORecord& MSORecord::operator=(const MSORecord& other)
{
    if (this == &other)
        return *this;
    // The copy is made before anything is released, so if the allocation throws, this record is
    // unchanged.
    unsigned char* fresh = nullptr;
    if (other.data) {
        fresh = new unsigned char[other.dataLength + 1];
        std::memcpy(fresh, other.data, other.dataLength);
    }
    delete[] data;
    data = fresh;
    dataLength = other.dataLength;
    header = other.header;
    return *this;
}

MSORecord::~MSORecord()
{
    delete[] data;
}

// Drops the old data first, so a failed parse leaves the record empty. Lengths that do not fit an
// int are refused before the cast.
int MSORecord::parse(MSORecParseContext* context)
{
    delete[] data;
    data = nullptr;
    dataLength = 0;
    if (!context || header.getRecLen() > 0x7FFFFFFFu)
        return 0;
    const int length = static_cast<int>(header.getRecLen());
    if (!context->readRecordData(length))
        return 0;
    // The record needs its own copy because the context reuses its buffer for the next read. The
    // extra byte keeps data non-null even for an empty record.
    data = new unsigned char[static_cast<size_t>(length) + 1];
    if (length > 0)
        std::memcpy(data, context->getData(), static_cast<size_t>(length));
    dataLength = static_cast<uint32_t>(length);
    return 1;
}

// ---- DumpUtil -------------------------------------------------------------------

DumpUtil::DumpUtil(std::ostream* o, int lv) : out(o), level(0), atLineStart(true)
{
    setLevel(lv);
}

void DumpUtil::setLevel(int lv)
{
    level = lv < 0 ? 0 : lv;
    setIndentString();
}

void DumpUtil::setIndentString()
{
    static const char kMarks[] = ".-+=#";
    marker.clear();
    // One mark per level, starting over after the fifth: level 7 gives ".-+=#.-".
    for (int i = 0; i < level; ++i)
        marker.push_back(kMarks[i % 5]);
    spaces.assign(static_cast<size_t>(level), ' ');
}

// Indentation is written lazily, by the first value put on a line, so an empty line carries no
// spaces.
void DumpUtil::lineStart()
{
    if (atLineStart && out) {
        *out << spaces;
        atLineStart = false;
    }
}

// Clears the line-start flag without calling lineStart, so a marker that opens a line takes the
// place of the indentation.
void DumpUtil::putMarker()
{
    if (out)
        *out << marker;
    atLineStart = false;
}

void DumpUtil::putText(const char* text)
{
    lineStart();
    if (out && text)
        *out << text;
}

void DumpUtil::endLine()
{
    if (out)
        *out << '\n';
    atLineStart = true;
}

void DumpUtil::putNumber(uint64_t magnitude, bool negative, bool hex, int width)
{
    lineStart();
    if (!out)
        return;
    static const char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    const unsigned base = hex ? 16 : 10;
    // Digits come out lowest first and are inserted at the front; the loop runs at least once so
    // that 0 prints as "0". In hex, 26 becomes "0x1A", and sign and width are ignored.
    do {
        digits.insert(digits.begin(), kDigits[magnitude % base]);
        magnitude /= base;
    } while (magnitude);
    if (hex) {
        *out << "0x" << digits;
        return;
    }
    if (negative)
        digits.insert(digits.begin(), '-');
    // The sign counts towards the width: -7 in width 5 is padded with three spaces.
    if (width > 0 && static_cast<int>(digits.size()) < width)
        digits.insert(digits.begin(), static_cast<size_t>(width) - digits.size(), ' ');
    *out << digits;
}

void DumpUtil::putByte(unsigned char v, bool hex)
{
    putNumber(v, false, hex, 0);
}

void DumpUtil::putByte(char v, bool hex)
{
    putByte(static_cast<unsigned char>(v), hex);
}

void DumpUtil::putWord(unsigned short v, bool hex)
{
    putNumber(v, false, hex, 0);
}

void DumpUtil::putWord(short v, bool hex)
{
    // Cast to 16 bits first, so -1 prints as 0xFFFF and not sign-extended to 64 bits.
    if (hex)
        putNumber(static_cast<unsigned short>(v), false, true, 0);
    else
        putNumber(v < 0 ? uint64_t(-int64_t(v)) : uint64_t(v), v < 0, false, 0);
}

void DumpUtil::putLong(unsigned v, bool hex, int width)
{
    putNumber(v, false, hex, width);
}

void DumpUtil::putLong(int v, bool hex, int width)
{
    // The decimal branch widens before negating, because the smallest int has no positive
    // counterpart in 32 bits.
    if (hex)
        putNumber(static_cast<unsigned>(v), false, true, width);
    else
        putNumber(v < 0 ? uint64_t(-int64_t(v)) : uint64_t(v), v < 0, false, width);
}

void DumpUtil::putFloat(float v)
{
    lineStart();
    if (out)
        *out << v;
}

void DumpUtil::putDouble(double v)
{
    lineStart();
    if (out)
        *out << v;
}

void DumpUtil::putUniStr(const UnicodeString& s)
{
    lineStart();
    std::string utf8;
    s.toUTF8String(utf8);
    if (out)
        *out << utf8;
}

} // namespace MsOleCompNS
