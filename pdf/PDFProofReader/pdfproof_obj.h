// The checker's object model: blocks that each read one value (a length, a
// string, a stream, an object header) from the scanner, the exception of
// the checker, and the object-table records. It builds no object tree.
#ifndef PDFPROOF_OBJ_H
#define PDFPROOF_OBJ_H

#include "pdfproof_filter.h"
#include "pdfproof_reader.h"

#include <cstdint>
#include <exception>
#include <string>

namespace PDF_PROOF {

class CSourFile;

// The checker's only exception; it carries no words and is caught by the
// checker's front, which turns it into ProofFileError.
class CFileError : public std::exception
{
public:
    ~CFileError() override = default;
    const char* what() const noexcept override { return std::exception::what(); }
};

// Key of the object table; spare takes no part in the order.
struct SObj {
    int32_t objNum = 0;
    int32_t genNum = 0;
    int32_t spare = 0;
    bool operator<(const SObj& o) const
    {
        return objNum != o.objNum ? objNum < o.objNum : genNum < o.genNum;
    }
};

// Value of the object table.
struct SObjState {
    int32_t pos = 0;       // file offset (+ headerPos); object-stream number for state 2;
                           // -1 once the object proved to be elsewhere
    int32_t aux = 0;       // cross-reference stream entries: the third field
    uint8_t selfFlags = 0; // bit 0: the entry of the cross-reference stream itself
    uint8_t state = 0;     // 1 in use, 0 free, 2 in an object stream
    char typeChar = 0;     // a table entry's type letter
};

// Decodes n bytes at data[pos] as a big-endian unsigned number (the last
// four bytes count) and advances pos by n.
void ExtStr2Int(const char* data, int& pos, int n, int& value);

// Flag words of blocks.
constexpr uint32_t kBlockMadeByReader = 0x08; // a string or stream block of a reader
constexpr uint32_t kBlockIndirect = 0x10;     // locate the object through the object table
constexpr uint32_t kBlockInObjStream = 0x20;  // set when it was found in an object stream

class CFileBlock
{
public:
    virtual bool Read(CSourFile& f) = 0;
    // Reads the block; the result of Read is not looked at.
    virtual void fromStream(CSourFile& f) { Read(f); }
    virtual ~CFileBlock() = default;

    // Skips white space and comments; the next significant byte stays
    // unread.
    static void skipComment(CByteReader& in);
    // Every byte a decimal digit (true for the empty string).
    static bool IsNum(const std::string& s);
    // Reads tokens until one equals s (true, the reader after it); throws
    // CFileError when the reader fails first.
    static bool FindStr(CByteReader& in, const std::string& s);
    // The same, false at "endobj" or when the reader fails.
    static bool FindStrInObj(CByteReader& in, const std::string& s);
    // The state of (num, gen) in the scanner's object table; all zero when
    // absent.
    static SObjState GetObjState(CSourFile& f, int num, int gen);
    static SObjState GetObjState(CSourFile& f, const SObj& key);

    uint32_t flags = 0;
};

class CObj : public CFileBlock
{
public:
    bool Read(CSourFile&) override { return true; }
    // Plain mode: Read, throwing CFileError when it fails. With
    // kBlockIndirect the object is first located through the object table,
    // at its offset or inside its object stream.
    void fromStream(CSourFile& f) override;

    // An object header: two integers and "obj", comments after it skipped.
    static bool IsObjStart(CByteReader& in);
    // Whether the object of key can be reached (for an object at an offset
    // the scanner is left just after its header).
    bool LocalObj(CSourFile& src);
    // With src just after the "<<" of an object stream's dictionary: reads
    // and decodes the stream and writes the object at index st.aux, as a
    // stand-alone indirect object, to out.
    bool ReadObjStream(CSourFile& src, std::string& out, const SObjState& st);

    SObj key;

protected:
    // After the object header: "[" or "<<" (white space allowed between).
    static bool openBody(CByteReader& in);
};

class CLength : public CObj
{
public:
    // A direct length, or "A B R" whose object holds the length (followed
    // at most kMaxLengthDepth references deep).
    bool ReadLen(CSourFile& f) { return ReadLen(f, 0); }

    int32_t length = 0;

private:
    bool ReadLen(CSourFile& f, int depth);
};

class CStringType : public CObj
{
public:
    // The body of a literal string (after "(") or, with hex set, of a
    // hexadecimal string (after "<").
    bool Read(CSourFile& f) override;
    static bool RedHexString(CByteReader& in, std::string& value, int64_t& count);
    bool RedHexString(CByteReader& in) { return RedHexString(in, value, count); }

    int64_t count = 0;
    std::string value;
    bool hex = false;
};

class CStreamType : public virtual CLength, public virtual CFilter
{
public:
    // The data after the keyword "stream": length bytes after its line end.
    bool Read(CSourFile& f) override;
    ~CStreamType() override = default;

    std::string data;
};

class CObjRef : public CObj
{
public:
    bool Read(CSourFile& f) override;

    bool found = false;
    int32_t refNum = 0;
    int32_t refGen = 0;
};

} // namespace PDF_PROOF

#endif
