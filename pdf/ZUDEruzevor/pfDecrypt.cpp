// Seams of the standard security handler. Until it is built every document
// reads as unencrypted: the /Encrypt dictionary is not read, no file key is
// derived, the password state stays 0 (so no reader calls the decryption
// functions), and these answer success without changing anything.
#include "pf_internal.h"

namespace DER_OVOZOZUZU {

int pfReadEncrypt(WorkInfoTD*)
{
    return PF_OK;
}

int GetFileKey(WorkInfoTD*, EncryptInfo*, int, int)
{
    return PF_OK;
}

int DecryptData(WorkInfoTD*, EncryptInfo*, objrTDEx*, char*, CMemBlockTD&)
{
    return PF_OK;
}

int DecryptLongString(WorkInfoTD*, EncryptInfo, const objrTDEx*, char* text, int* len, int size)
{
    // Only the delimiters go: what a string inside an object stream gets.
    if (!text || !len || *len < 2 || *len > size)
        return PF_OK;
    std::memmove(text, text + 1, static_cast<size_t>(*len - 2));
    *len -= 2;
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
