#ifndef ZTERROR_H
#define ZTERROR_H

#include <exception>
#include <new>

#include "ZtCommon.h"

namespace ZtCommonNS {

// Level of an error code. Bit 0x200 of a code marks a warning; bits 0x100
// and 0x80 then choose its level.
enum ZtErrorLevel {
    ZtERRORLEVEL_ERROR = 0,
    ZtERRORLEVEL_WARNING = 512,    // 0x200
    ZtERRORLEVEL_WARNING_2 = 768,  // 0x200 | 0x100
    ZtERRORLEVEL_WARNING_3 = 896   // 0x200 | 0x100 | 0x80
};

ZtErrorLevel getErrorLevel(unsigned short code);

// The class libraries' exception, thrown by value: a 16-bit code (0 means no
// error), the message without position, the operation that raised it, and
// the position (line, column, URI) in the document being read.
class ZtError {
public:
    ZtError();
    ZtError(unsigned short code, const UnicodeString& message, const UnicodeString& source, int line,
            int column, const UnicodeString& uri);
    // Code 1, "SYSTEM ERROR: Out of memory.".
    ZtError(std::bad_alloc& e, const UnicodeString& source);
    // Code 2, "SYSTEM ERROR: " with the exception's what() text.
    ZtError(std::exception& e, const UnicodeString& source);
    ZtError(const ZtError& other);
    ZtError& operator=(const ZtError& other);
    virtual ~ZtError();

    void setErrorCode(unsigned short code) { m_code = code; }
    void setSource(const UnicodeString& source) { m_source = source; }
    void setLineNumber(int line) { m_line = line; }
    void setColumnNumber(int column) { m_column = column; }
    void setUri(const UnicodeString& uri) { m_uri = uri; }
    void setRawMessage(const UnicodeString& message) { m_message = message; }
    // Sets the message and cuts a trailing position description from it, so
    // that setMessage(getMessage()) leaves the message unchanged.
    void setMessage(const UnicodeString& message);
    // Appends a line to the message.
    void appendMessage(const UnicodeString& text);

    unsigned short getErrorCode() const { return m_code; }
    const UnicodeString& getRawMessage() const { return m_message; }
    const UnicodeString& getSource() const { return m_source; }
    int getLineNumber() const { return m_line; }
    int getColumnNumber() const { return m_column; }
    const UnicodeString& getUri() const { return m_uri; }
    ZtErrorLevel getErrorLevel() const { return ZtCommonNS::getErrorLevel(m_code); }

    // The message, followed by a line feed and the position description when
    // there is one.
    UnicodeString getMessage() const;
    // "Line n, " when line > 0, "Col n, " when column > 0, then the URI.
    UnicodeString getPositionDescription() const;
    // Throws a copy of this error when it is a real error (code not 0, level
    // 0); returns for code 0 and for warnings.
    void throwFatalError() const;

private:
    unsigned short m_code;
    UnicodeString m_message;
    UnicodeString m_source;
    int m_line;
    int m_column;
    UnicodeString m_uri;
};

} // namespace ZtCommonNS

#endif
