// The decryption hook of protected OOXML packages (see OoxCrypt.h).
#include "OoxCrypt.h"

#include "vyr_comm.h"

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
    (void)password;
    (void)out;
    tag_VYR_STORAGE* root = VYR_2OLEopen(path);
    if (!root)
        return QF_ERR_FORMAT;
    bool encrypted = hasStream(root, "EncryptionInfo") && hasStream(root, "EncryptedPackage");
    VYR_2OLEclose(root);
    // No package decryptor is linked into this build: a protected package
    // is reported as such instead of as damaged.
    return encrypted ? QF_ERR_PASSWORD : QF_ERR_FORMAT;
}

} // namespace OoxCrypt
