// What the XML-based filters (OOXML and ODF) share below their document
// classes: the status exception, the converting output stream, the per-call
// log, the extraction of embedded objects and the error reports of the
// embedded-document entries.
#ifndef OOXODFUTIL_H
#define OOXODFUTIL_H

#include "ZtMemStream.h"
#include "ZtString.h"
#include "ZtVYROStreamBuf.h"
#include "vyr_protocol.h"

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace OoxCommon {
class OoxDocument;
}

namespace OoxOdfUtil {

// Ends a conversion with a status; the drivers catch it and return it.
class OoxOdfError
{
public:
    explicit OoxOdfError(int32_t status) : m_status(status) {}
    int32_t getStatus() const { return m_status; }

private:
    int32_t m_status;
};

// The filters' output: UTF-16 code units (big-endian byte pairs) written in,
// converted into the caller's set, byte order and line ends, counted
// against the optional limit.
class withConvertStream : public std::ostream
{
public:
    withConvertStream(std::ostream* target, const TEXTINFO_V5& ti);
    ~withConvertStream() override;

    // The line-end kind (1..5) of the option bits 0x8..0x80.
    static ZtCommonNS::ZtVYROStreamBuf::LF_CONVERT TransCrlfOption(const TEXTINFO_V5* ti);

    bool is_open() const { return m_buf.is_open(); }
    bool isLimitOver() const { return m_buf.isLimitOver(); }
    unsigned long getOutputLength() const { return m_buf.getOutputLength(); }
    void setLimit(unsigned long bytes)
    {
        m_limit = bytes;
        m_buf.setLimit(bytes);
    }
    // Whether a size limit is set (0 is none).
    bool hasLimit() const { return m_limit != 0; }
    ZtCommonNS::ZtVYROStreamBuf& buffer() { return m_buf; }

private:
    ZtCommonNS::ZtVYROStreamBuf m_buf;
    unsigned long m_limit = 0;
};

// Writes the UTF-16 code units of text to out, big-endian, in one call.
void writeText(std::ostream& out, const char16_t* text, int32_t length);
inline void writeText(std::ostream& out, const icu::UnicodeString& text)
{
    writeText(out, text.getBuffer(), text.length());
}

// The per-call log file; only a call with Option 0x10000 has one. Copies
// share the handle; only the driver that opened it closes it.
class Log
{
public:
    Log();
    Log(const Log& other);
    Log& operator=(const Log& other);

    bool checkAndSetOption(unsigned option);
    bool openSub(unsigned option);
    bool open(const unsigned char* base, const std::string& tag, unsigned option);
    bool open(const unsigned char* inPath, const unsigned char* outPath,
              const std::string& defaultBase, const std::string& tag, unsigned option);
    // Adopts a parent's open handle; nothing is opened.
    bool open(FILE* handle, unsigned option);
    void dup(const Log& other);
    // Closes a handle this log opened itself.
    void close();

    void print(const char* text) const;
    void printPath(const char* path) const;
    FILE* handle() const { return m_handle; }

private:
    FILE* m_handle;
    char m_name[1024];
    unsigned m_option;
};

// ---- embedded objects -------------------------------------------------------------------

// A child's status as the code reported for the object.
int errorToOleError(int status);
int myRemoveFile(const char* path);

// Extracts the package part at target of doc, classifies it and converts it
// through the dispatcher. With Option 0x1000|0x4000 the child's UTF-16BE
// text is appended to out (or, with collectNames, its file name is added to
// names for later output). Returns 0 or an object code (4000..4004).
int getOleText(const OoxCommon::OoxDocument* doc, const char* parentName,
               const icu::UnicodeString& target, TEXTINFO_V5* textInfo, int& objectCount,
               withConvertStream& out, FEN* fen, OleErrCallback cb, unsigned option,
               unsigned option1, const char* engineTag, bool collectNames,
               std::vector<ZtCommonNS::ZtCStr>* names);
bool writeEmbeddedDataToTempFile(const OoxCommon::OoxDocument* doc,
                                 const icu::UnicodeString& target, const char* objectFile,
                                 const char* scratchFile, int& error);
// Held by the driver for one call: each package part an embedded object was
// written out from is remembered until the call ends (a part handed on with
// its file on disk), so that the objects naming the same part write it
// once, in whatever order they name it. A
// driver call nested on the same thread (an embedded document of the same
// family) has its own.
class EmbeddedPartScope
{
public:
    EmbeddedPartScope();
    ~EmbeddedPartScope();
    struct Kept;
    Kept& kept() { return *m_kept; }

private:
    EmbeddedPartScope(const EmbeddedPartScope&) = delete;
    EmbeddedPartScope& operator=(const EmbeddedPartScope&) = delete;
    std::unique_ptr<Kept> m_kept;
    EmbeddedPartScope* m_outer;
};

// Appends a child's output file to out (without a UTF-16 byte-order mark)
// and removes the file; 3005 when out is already over its limit.
int outputOleText(withConvertStream& out, const char* childFile, unsigned option);
// Writes the whole memory stream to the parent's open file.
void outputToFpTxt(ZtCommonNS::ZtMemStream& text, FILE* fp);

class OleErrorUtil
{
public:
    static bool isLimitError(int error);
    // Reports a failure once to the callback with the parent's nesting
    // level; a callback answer of 0 makes it 0.
    static int notifyOleErrIfNecessary(int error, FEN* fen, OleErrCallback cb,
                                       const std::string& engineTag);
    // Reports an object failure that the document goes on after, once,
    // with the document's nesting level; the callback's answer is not used.
    static void reportObjectError(int error, const FEN* fen, OleErrCallback cb,
                                  const char* engineTag);
    static int doDummyOleProcess(TEXTINFO_V5* textInfo, FEN* fen, OleErrCallback cb,
                                 const std::string& engineTag);
};

} // namespace OoxOdfUtil

#endif
