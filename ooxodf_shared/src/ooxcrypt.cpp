// The decryption hook of protected OOXML packages (see OoxOdfCrypt.h).
#include "OoxOdfCrypt.h"

#include "OoxCrypt.h"
#include "ZtOleCompFile.h"
#include "vyr_protocol.h"

#include <unicode/unistr.h>

#include <cstring>

namespace OoxCrypt {

namespace {

bool hasStream(const OleCompNS::ZtOleCompFile& file, const char* name)
{
    OleCompNS::ZtOleCompStream* s = file.OLEopenStream(nullptr, name);
    if (!s)
        return false;
    file.OLEcloseStream(s);
    return true;
}

} // namespace

int decryptPackage(const char* path, const char* password, ZtCommonNS::ZtMemStream& out)
{
    // One open file serves the check and the decryption, so both see the
    // same file.
    OleCompNS::ZtOleCompFile file;
    if (!file.OLEopen(path))
        return QF_ERR_FORMAT;
    const bool encrypted = hasStream(file, "EncryptionInfo") && hasStream(file, "EncryptedPackage");
    if (!encrypted)
        return QF_ERR_FORMAT;
    if (!password || !*password)
        return QF_ERR_PASSWORD;
    // Request passwords arrive as UTF-8.
    const icu::UnicodeString pw =
        icu::UnicodeString::fromUTF8(icu::StringPiece(password, std::strlen(password)));
    OoxCommon::ZtOOXDecrypt decrypt;
    if (decrypt.OOXDocumentDecrypt(file, pw, out) != OoxCommon::OOX_DECRYPT_OK)
        // A wrong password, a cipher this build cannot use or a damaged
        // descriptor: the document stays closed either way.
        return QF_ERR_PASSWORD;
    out.begin();
    return 0;
}

} // namespace OoxCrypt
