// The decryption hook of protected OOXML packages (see OoxOdfCrypt.h).
#include "OoxOdfCrypt.h"

#include "OoxCrypt.h"
#include "ZtUri.h"
#include "vyr_comm.h"

#include <unicode/unistr.h>

#include <cstring>

namespace OoxCrypt {

namespace {

bool hasStream(tag_VYR_STORAGE* root, const char* name)
{
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(root, name);
    if (!s)
        return false;
    VYR_2OLEcloseStream(s);
    return true;
}

} // namespace

int decryptPackage(const char* path, const char* password, ZtCommonNS::ZtMemStream& out)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen(path);
    if (!root)
        return QF_ERR_FORMAT;
    const bool encrypted = hasStream(root, "EncryptionInfo") && hasStream(root, "EncryptedPackage");
    VYR_2OLEclose(root);
    if (!encrypted)
        return QF_ERR_FORMAT;
    if (!password || !*password)
        return QF_ERR_PASSWORD;
    // Request passwords arrive as UTF-8.
    const icu::UnicodeString pw =
        icu::UnicodeString::fromUTF8(icu::StringPiece(password, std::strlen(password)));
    OoxCommon::ZtOOXDecrypt decrypt;
    const ZtCommonNS::ZtUri uri(icu::UnicodeString::fromUTF8(path), ZtCommonNS::ZtUri::URISTR_AUTO);
    if (decrypt.OOXDocumentDecrypt(uri, pw, out) != OoxCommon::OOX_DECRYPT_OK)
        // A wrong password, a cipher this build cannot use or a damaged
        // descriptor: the document stays closed either way.
        return QF_ERR_PASSWORD;
    out.begin();
    return 0;
}

} // namespace OoxCrypt
