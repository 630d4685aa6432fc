// Decryption of Word 97-2003 documents: XOR obfuscation, RC4 and RC4
// CryptoAPI, chosen by the FIB's flags and the table stream's encryption
// header. Encrypted streams come back as whole decrypted copies in memory.
#ifndef MSDOCDECRYPTOR_H
#define MSDOCDECRYPTOR_H

#include "MsEncryptedSummary.h"
#include "MsOleCompFile.h"
#include "MsRC4Cipher.h"
#include "MsXorCipher.h"

#include <memory>
#include <vector>

namespace MsOleCompNS {

// The FIB fields decryption needs.
struct OLECOMP_API FibBase {
    FibBase() : fEncrypted(false), fObfuscation(false), fWhichTblStm(true), lKey(0) {}
    // From at least 18 bytes of the WordDocument stream.
    void parse(const unsigned char* fib);

    bool fEncrypted;
    bool fObfuscation;
    bool fWhichTblStm;
    int32_t lKey;
};

enum WORD_DIRTYPE : int32_t {
    WORD_DIR_OTHER = 0,
    WORD_DIR_WORDDOCUMENT = 1,
    WORD_DIR_TABLE = 2,
    WORD_DIR_DATA = 3,
    WORD_DIR_ENCRYPTION = 4,
    WORD_DIR_SUMMARY = 5,
    WORD_DIR_DOC_SUMMARY = 6
};

// The bytes of the WordDocument stream that stay as stored (the FibBase
// and what follows it up to the first encrypted byte).
constexpr int kDocPlainFibSize = 68;

class OLECOMP_API DocDecryptStream
{
public:
    DocDecryptStream() : lKey(0) {}
    virtual ~DocDecryptStream();

    virtual AbsCipher* getCipher() = 0;
    // Reads the encryption data from the table stream's position (just
    // after the version) and builds the verifier record.
    virtual VerifierInfo* parseCryptoInfo(ZtOleCompStream* tableStream) = 0;
    virtual void decryptStreamToStream(ZtOleCompStream* in, MsOleBufferdStream* out,
                                       WORD_DIRTYPE type) = 0;
    virtual void GenerateDecryptArray(const UnicodeString& password) = 0;
    virtual bool decryptSummarySetup(MsOleCompFile* file);
    virtual MsOleCompStream* decryptSummaryStream(MSO_DIRTYPE type);

    void setLKey(int32_t k) { lKey = k; }
    const VerifierInfo* getVerifierInfo() const { return verifierInfo.get(); }

protected:
    // The whole stream; CANNOT_READ_STREAM when it is shorter than it says.
    static std::vector<unsigned char> readWhole(ZtOleCompStream* in);

    std::vector<unsigned char> decryptArray;
    int32_t lKey;
    std::unique_ptr<VerifierInfo> verifierInfo;

private:
    DocDecryptStream(const DocDecryptStream&) = delete;
    DocDecryptStream& operator=(const DocDecryptStream&) = delete;
};

class OLECOMP_API DocDecryptStreamXOR : public DocDecryptStream
{
public:
    AbsCipher* getCipher() override { return &cipher; }
    VerifierInfo* parseCryptoInfo(ZtOleCompStream* tableStream) override;
    void decryptStreamToStream(ZtOleCompStream* in, MsOleBufferdStream* out,
                               WORD_DIRTYPE type) override;
    void GenerateDecryptArray(const UnicodeString& password) override;

private:
    DocXor cipher;
};

class OLECOMP_API DocDecryptStreamRC4 : public DocDecryptStream
{
public:
    void decryptStreamToStream(ZtOleCompStream* in, MsOleBufferdStream* out,
                               WORD_DIRTYPE type) override;
    void GenerateDecryptArray(const UnicodeString& password) override;

protected:
    virtual RC4Common* rc4() = 0;
};

class OLECOMP_API DocDecryptStreamRC4_40bit : public DocDecryptStreamRC4
{
public:
    AbsCipher* getCipher() override { return &cipher; }
    VerifierInfo* parseCryptoInfo(ZtOleCompStream* tableStream) override;

protected:
    RC4Common* rc4() override { return &cipher; }

private:
    RC4_40bit cipher;
    RC4_40bit_EncryptionHeader header;
};

class OLECOMP_API DocDecryptStreamRC4_CryptoAPI : public DocDecryptStreamRC4
{
public:
    AbsCipher* getCipher() override { return &cipher; }
    VerifierInfo* parseCryptoInfo(ZtOleCompStream* tableStream) override;
    bool decryptSummarySetup(MsOleCompFile* file) override;
    MsOleCompStream* decryptSummaryStream(MSO_DIRTYPE type) override;

    const CryptoAPI_EncryptionHeader& getHeader() const { return header; }

protected:
    RC4Common* rc4() override { return &cipher; }

private:
    RC4CryptoAPI cipher;
    CryptoAPI_EncryptionHeader header;
    CryptoAPI_EncryptionVerifier verifier;
    EncryptedSummaryDecryptor summaryDecryptor;
};

class OLECOMP_API DocDecryptor : public AbsDecryptor
{
public:
    explicit DocDecryptor(MsOleCompFile* file);
    ~DocDecryptor() override;

    bool isEncryptedFile() const override;
    // The cipher's answer for this password: 0 right; 7 (XOR) or 1 (RC4)
    // wrong. The encryption data are read for it when no stream was
    // decrypted yet (their failures throw).
    MsOleCompError::ErrorCode verifyPassword(const UnicodeString& password) const override;
    bool isEncryptedStream(const ZtOleDirPath* path) const override;
    ZtOleCompStream* decryptStream(const ZtOleDirPath* path) override;

    // Opens "WordDocument" as stored; CANNOT_OPEN_STREAM when missing,
    // CANNOT_READ_STREAM when shorter than the FIB's first 68 bytes.
    void readFibBase(FibBase& fib) const;
    static WORD_DIRTYPE getDirType(const char* name);
    // 2 (RC4) or 3 (RC4 CryptoAPI) by the table stream's version.
    AbsCipher::CipherType getRC4CipherType(ZtOleCompStream* tableStream) const;

    const DocDecryptStream* getDocStream() const { return docStream.get(); }

private:
    void loadCryptoInfo() const;
    void getEncInfo();
    DocDecryptStream* createDocDecryptStream(ZtOleCompStream* tableStream, FibBase& fib) const;

    mutable std::unique_ptr<DocDecryptStream> docStream;
    bool encInfoRead;
};

} // namespace MsOleCompNS

#endif
