// The encrypted summary stream of RC4 CryptoAPI documents: encrypted copies
// of the property-set streams (and possibly others) in one stream of the
// root storage ("EncryptedSummary" in presentations, "encryption" in Word
// documents and workbooks), described by an encrypted descriptor array.
#ifndef MSENCRYPTEDSUMMARY_H
#define MSENCRYPTEDSUMMARY_H

#include "MsOleCompFile.h"
#include "MsRC4Cipher.h"

#include <map>
#include <string>
#include <vector>

namespace MsOleCompNS {

struct OLECOMP_API StreamDescriptor {
    StreamDescriptor() : offset(0), size(0), block(0), isStream(false), valid(false) {}
    uint32_t offset;
    uint32_t size;
    uint16_t block;
    bool isStream;
    UnicodeString name;
    bool valid; // the entry was read whole
};

class OLECOMP_API EncryptedSummaryDecryptor
{
public:
    EncryptedSummaryDecryptor();
    EncryptedSummaryDecryptor(MsOleCompFile* file, MSO_DIRTYPE kind,
                              const std::vector<unsigned char>& preKey, RC4CryptoAPI* cipher);

    // The cipher is borrowed and its key size already set.
    void setup(MsOleCompFile* file, MSO_DIRTYPE kind, const std::vector<unsigned char>& preKey,
               RC4CryptoAPI* cipher);
    // Reads the head and the descriptor array; false when the stream is
    // missing or its head or array cannot be read.
    bool parse();

    // New in-memory streams the caller closes, or null.
    MsOleBufferdStream* decryptStream(MSO_DIRTYPE kind);
    MsOleBufferdStream* decryptStorage(const ZtOleDirPath& path);
    MsOleBufferdStream* decryptStreamDesccriptor(const StreamDescriptor* descriptor);

    const StreamDescriptor* getDescriptor(MSO_DIRTYPE kind) const;
    const StreamDescriptor* getDescriptor(const UnicodeString& name) const;
    const std::vector<StreamDescriptor>& getDescriptors() const { return descriptors; }
    uint32_t getArrayOffset() const { return StreamDescriptorArrayOffset; }
    uint32_t getArraySize() const { return StreamDescriptorArraySize; }

private:
    EncryptedSummaryDecryptor(const EncryptedSummaryDecryptor&) = delete;
    EncryptedSummaryDecryptor& operator=(const EncryptedSummaryDecryptor&) = delete;

    void setPath(MSO_DIRTYPE kind);
    std::vector<unsigned char> generateKey(int block) const;

    MsOleCompFile* file;
    std::string name;
    ZtOleDirPath path;
    std::vector<unsigned char> preKey;
    RC4CryptoAPI* cipher;
    uint32_t StreamDescriptorArrayOffset;
    uint32_t StreamDescriptorArraySize;
    std::vector<StreamDescriptor> descriptors;
    std::map<int32_t, size_t> byKind;
    std::map<UnicodeString, size_t> byName;
};

} // namespace MsOleCompNS

#endif
