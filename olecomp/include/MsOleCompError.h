// The exception of the Office decryption layer: a code and its message.
//
// The layer throws it by value wherever it fails, also where the plain
// compound-file reader would answer null. A wrong password is always code
// PASSWORD_INVALID once it leaves a decryptor, so that callers can tell it
// from damaged or unsupported encryption data (every other code).
#ifndef MSOLECOMPERROR_H
#define MSOLECOMPERROR_H

#include "OleCompApi.h"

#include <unicode/unistr.h>

#include <cstdint>

namespace MsOleCompNS {

using icu::UnicodeString;

class OLECOMP_API MsOleCompError
{
public:
    enum ErrorCode : int32_t {
        NO_ERROR = 0,
        OTHER_ERROR = 1,
        CANNOT_OPEN_STREAM = 2,
        CANNOT_CLOSE_STREAM = 3,
        CANNOT_READ_STREAM = 4,
        CANNOT_WRITE_STREAM = 5,
        PASSWORD_TOO_LONG = 6,
        PASSWORD_INVALID = 7,
        NOT_ENCRYPTED = 8,
        UNSUPPORTED_ALGORITHM = 9,
        NEGATIVE_COUNT = 100, // no text of its own
        XOR1_INVALID_FILE_TYPE = 200,
        XOR2_INVALID_FILE_TYPE = 201,
        RC4_40BIT_INVALID_FILE_TYPE = 202,
        RC4_CRYPTOAPI_INVALID_FILE_TYPE = 203,
        XOR1_INVALID_CIPHER_TYPE = 204,
        XOR2_INVALID_CIPHER_TYPE = 205,
        RC4_40BIT_INVALID_CIPHER_TYPE = 206,
        RC4_CRYPTOAPI_INVALID_CIPHER_TYPE = 207,
        INVALID_XOR_INDEX = 208,
        INVALID_OFFSET = 209,
        UNSUPPORTED_VERSION = 301, // no text of its own
        INVALID_RECORD = 401       // no text of its own; the record's name is the first text
    };

    // The four texts are kept for the thrower's diagnostics; no message
    // uses them.
    explicit MsOleCompError(ErrorCode code, const UnicodeString& a1 = UnicodeString(),
                            const UnicodeString& a2 = UnicodeString(),
                            const UnicodeString& a3 = UnicodeString(),
                            const UnicodeString& a4 = UnicodeString());

    ErrorCode getCode() const { return code; }
    const UnicodeString& getMessage() const { return message; }
    // The first text (the record name of INVALID_RECORD), or empty.
    const UnicodeString& getDetail() const { return detail; }
    bool isWrongPassword() const { return code == PASSWORD_INVALID; }

    // The message of a code; an unknown code gives
    // "SYSTEM ERROR: Unknown error " followed by the code in decimal.
    static UnicodeString makeErrorMessage(ErrorCode code, const UnicodeString& a1 = UnicodeString(),
                                          const UnicodeString& a2 = UnicodeString(),
                                          const UnicodeString& a3 = UnicodeString(),
                                          const UnicodeString& a4 = UnicodeString());

private:
    ErrorCode code;
    UnicodeString message;
    UnicodeString detail;
};

} // namespace MsOleCompNS

#endif
