// Records of the PowerPoint 97-2003 streams and the Office drawing records
// in them: an 8-byte header (version, instance, type, length) and a body.
// A parse context reads them from a compound-file stream through its own
// buffer; a dump formatter writes them out for diagnostics.
//
// Reading operations answer 1 or 0; nothing here throws except allocation.
#ifndef MSORECORD_H
#define MSORECORD_H

#include "OleCompApi.h"
#include "ZtOleCompFile.h"

#include <unicode/unistr.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace MsOleCompNS {

using icu::UnicodeString;
using OleCompNS::ZtOleCompStream;

class OLECOMP_API MSORecParseContext
{
public:
    MSORecParseContext(ZtOleCompStream* stream, int offset);
    MSORecParseContext(const MSORecParseContext& other);
    MSORecParseContext& operator=(const MSORecParseContext& other);
    virtual ~MSORecParseContext();

    virtual void setStream(ZtOleCompStream* stream, int offset);
    // Seeks the stream to offset from its start.
    virtual void setOffset(int offset);
    virtual int getCurrentOffset();
    // length bytes from the stream's position into the buffer: 1, or 0 for
    // a negative length, a failed allocation or a short read.
    virtual int readRecordData(int length);

    int allocBuffer(int length);
    // Little-endian values of the buffered data; 0 with out untouched when
    // pos plus the size passes the data length.
    int getLong(unsigned& out, int pos) const;
    int getWord(unsigned short& out, int pos) const;
    int getByte(unsigned char& out, int pos) const;
    int readByte(unsigned char* out, int length, int pos) const;

    const unsigned char* getData() const { return buffer; }
    int getDataLength() const { return dataLength; }
    ZtOleCompStream* getStream() const { return stream; }

private:
    bool inData(int pos, int size) const;

    ZtOleCompStream* stream; // borrowed
    int32_t startOffset;
    unsigned char* buffer;
    int32_t capacity;
    int32_t dataLength;
};

class OLECOMP_API MSORecordHeader
{
public:
    MSORecordHeader(unsigned short recType = 0, unsigned short recVer = 0,
                    unsigned short recInstance = 0, uint32_t recLen = 0);

    // The 8 header bytes at the stream's position: 1, or 0 when they are
    // not there.
    int parse(MSORecParseContext* context);
    // The same from 8 bytes in memory.
    void decode(const unsigned char* bytes);

    unsigned short getRecVer() const { return static_cast<unsigned short>(verInstance >> 12); }
    unsigned short getRecInstance() const
    {
        return static_cast<unsigned short>(verInstance & 0x0FFF);
    }
    unsigned short getRecType() const { return recType; }
    uint32_t getRecLen() const { return recLen; }
    bool isContainer() const { return getRecVer() == 0xF; }

private:
    uint16_t verInstance; // recVer in the top 4 bits, recInstance in the low 12
    uint16_t recType;
    uint32_t recLen;
};

class OLECOMP_API MSORecord
{
public:
    explicit MSORecord(const MSORecordHeader& header = MSORecordHeader());
    MSORecord(const MSORecord& other);
    MSORecord& operator=(const MSORecord& other);
    virtual ~MSORecord();

    // recLen body bytes at the stream's position (right after a header
    // parsed from the same context): 1, or 0 when they are not all there.
    virtual int parse(MSORecParseContext* context);

    void setHeader(const MSORecordHeader& h) { header = h; }
    const MSORecordHeader& getHeader() const { return header; }
    const unsigned char* getData() const { return data; }

protected:
    MSORecordHeader header;
    unsigned char* data;
    uint32_t dataLength;
};

// Text dumps of records, for diagnostics only.
class OLECOMP_API DumpUtil
{
public:
    explicit DumpUtil(std::ostream* out, int level = 0);

    void setLevel(int level);
    void setIndentString();
    // The marker string before a record's name line.
    void putMarker();
    void putText(const char* text);
    void endLine();

    void putByte(unsigned char v, bool hex);
    void putByte(char v, bool hex);
    void putWord(unsigned short v, bool hex);
    void putWord(short v, bool hex);
    void putLong(unsigned v, bool hex, int width = 0);
    void putLong(int v, bool hex, int width = 0);
    void putFloat(float v);
    void putDouble(double v);
    void putUniStr(const UnicodeString& s);

private:
    void lineStart();
    void putNumber(uint64_t magnitude, bool negative, bool hex, int width);

    std::ostream* out; // borrowed
    int level;
    std::string marker;
    std::string spaces;
    bool atLineStart;
};

} // namespace MsOleCompNS

#endif
