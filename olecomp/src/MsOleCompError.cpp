/*
 * Builds the exception object for OLE stream and decryption failures, with a message made from its
 * error code. The constructor gets the text from makeErrorMessage, which asks knownMessage for a
 * fixed English sentence and falls back to the bare number for other codes.
 */
#include "MsOleCompError.h"

#include <string>

namespace MsOleCompNS {

namespace {

// Returns null for a code without a sentence. NO_ERROR gives an empty string instead, so it yields
// an empty message and not the fallback.
const char* knownMessage(MsOleCompError::ErrorCode code)
{
    switch (code) {
    case MsOleCompError::NO_ERROR:
        return "";
    case MsOleCompError::OTHER_ERROR:
        return "Other error.";
    case MsOleCompError::CANNOT_OPEN_STREAM:
        return "Can't open OLE stream.";
    case MsOleCompError::CANNOT_CLOSE_STREAM:
        return "Can't close OLE stream.";
    case MsOleCompError::CANNOT_READ_STREAM:
        return "Can't read from OLE stream.";
    case MsOleCompError::CANNOT_WRITE_STREAM:
        return "Can't write to OLE stream.";
    case MsOleCompError::PASSWORD_TOO_LONG:
        return "Password is too long.";
    case MsOleCompError::PASSWORD_INVALID:
        return "Password is invalid.";
    case MsOleCompError::NOT_ENCRYPTED:
        return "Not encrypted.";
    case MsOleCompError::UNSUPPORTED_ALGORITHM:
        return "Unsupported encryption algorithm.";
    case MsOleCompError::XOR1_INVALID_FILE_TYPE:
        return "Invalid file type for XOR method1.";
    case MsOleCompError::XOR2_INVALID_FILE_TYPE:
        return "Invalid file type for XOR method2.";
    case MsOleCompError::RC4_40BIT_INVALID_FILE_TYPE:
        return "Invalid file type for RC4 40bit.";
    case MsOleCompError::RC4_CRYPTOAPI_INVALID_FILE_TYPE:
        return "Invalid file type for RC4 CryptoAPI.";
    case MsOleCompError::XOR1_INVALID_CIPHER_TYPE:
        return "Invalid cipher type for XOR method1.";
    case MsOleCompError::XOR2_INVALID_CIPHER_TYPE:
        return "Invalid cipher type for XOR method2.";
    case MsOleCompError::RC4_40BIT_INVALID_CIPHER_TYPE:
        return "Invalid cipher type for RC4 40bit.";
    case MsOleCompError::RC4_CRYPTOAPI_INVALID_CIPHER_TYPE:
        return "Invalid cipher type for RC4 CryptoAPI.";
    case MsOleCompError::INVALID_XOR_INDEX:
        return "Invalid index of XOR array.";
    case MsOleCompError::INVALID_OFFSET:
        return "Invalid offset.";
    default:
        return nullptr;
    }
}

} // namespace

// The message is built from the code alone. The first argument is kept separately as detail, and
// the other three have no effect.
MsOleCompError::MsOleCompError(ErrorCode c, const UnicodeString& a1, const UnicodeString& a2,
                               const UnicodeString& a3, const UnicodeString& a4)
    : code(c), message(makeErrorMessage(c, a1, a2, a3, a4)), detail(a1)
{}

UnicodeString MsOleCompError::makeErrorMessage(ErrorCode code, const UnicodeString&,
                                               const UnicodeString&, const UnicodeString&,
                                               const UnicodeString&)
{
    // The length -1 makes ICU read up to the terminating zero, and US_INV does without a
    // converter. The sentences must therefore stay within ICU's invariant characters, which cover
    // plain letters, digits and common punctuation.
    if (const char* text = knownMessage(code))
        return UnicodeString(text, -1, US_INV);
    // Plain decimal digits, whatever the host's locale.
    std::string text = "SYSTEM ERROR: Unknown error " + std::to_string(static_cast<int32_t>(code));
    return UnicodeString(text.c_str(), -1, US_INV);
}

} // namespace MsOleCompNS
