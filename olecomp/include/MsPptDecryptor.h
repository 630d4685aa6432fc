// Decryption of PowerPoint 97-2003 presentations (RC4 CryptoAPI): streams
// that read as the unencrypted presentation would, each persist object
// decrypted with the key of its persist id as it is read.
#ifndef MSPPTDECRYPTOR_H
#define MSPPTDECRYPTOR_H

#include "MSORecord.h"
#include "MsEncryptedSummary.h"
#include "MsPptRecords.h"

#include <vector>

namespace MsOleCompNS {

class PptDecryptor;

// The password a presentation is encrypted with when its author gave none.
extern const char* const kPptDefaultPassword;

class OLECOMP_API PptDecryptor : public AbsDecryptor
{
public:
    explicit PptDecryptor(MsOleCompFile* file);
    ~PptDecryptor() override;

    bool isEncryptedFile() const override;
    // 0 right, 1 wrong (also for a presentation that is not encrypted or
    // whose bookkeeping cannot be read).
    MsOleCompError::ErrorCode verifyPassword(const UnicodeString& password) const override;
    bool isEncryptedStream(const ZtOleDirPath* path) const override;
    ZtOleCompStream* decryptStream(const ZtOleDirPath* path) override;

    std::vector<unsigned char> GeneratePostKey(int persistId) const;
    void decrypt(const unsigned char* in, unsigned char* out, int length, const unsigned char* key,
                 int keyLength) const;
    void decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                 const std::vector<unsigned char>& key) const;
    bool getEncInfo(PptEncInfo& info) const;
    bool isEncryptedSummary() const;
    const PptExtentSet& getExtents() const { return extents; }

private:
    void initialise();
    ZtOleCompStream* createDecryptStream(const ZtOleDirPath* path);

    bool initialised;
    bool summaryParsed;
    EncryptedSummaryDecryptor summary;
    std::vector<unsigned char> preKey;
    RC4CryptoAPI cipher;
    PptExtentSet extents;
};

// Reads and decrypts record headers of an encrypted stream.
class OLECOMP_API PptEncryptedRecord : public MSORecord
{
public:
    PptEncryptedRecord(const PptDecryptor* decryptor, ZtOleCompStream* source);
    bool parseHeader(int persistId, MSORecordHeader& header, unsigned char* raw);
    // 8 bytes from the source's position, decrypted from their first byte.
    bool parseHeader(const std::vector<unsigned char>& key, MSORecordHeader& header,
                     unsigned char* raw);

private:
    const PptDecryptor* decryptor;
    ZtOleCompStream* source;
};

// A decrypted view of a stream, tiled into extents that are plain or
// decrypted with one persist id's key from their first byte.
class OLECOMP_API PptConvertExtentStream : public MsOleDecryptStream
{
public:
    PptConvertExtentStream();
    ~PptConvertExtentStream() override;

    // Takes the source (closed with this object) and tiles it.
    bool parse(PptDecryptor* decryptor, ZtOleCompStream* source);
    // A negative count throws INVALID_RECORD.
    int OLEread(unsigned char* buffer, unsigned count) override;

    virtual bool parse();
    virtual bool getExtentConvInfo(int64_t position, PptExtentCnvInf& out) const = 0;
    virtual void setConvertInfoSet(const PptExtentCnvInf& extent, const MSORecordHeader& header);
    virtual void convertExtentData(const unsigned char* in, unsigned char* out,
                                   unsigned long length, const PptExtentCnvInf& extent);

    const PptExtentSet& getStreamExtents() const { return streamExtents; }

protected:
    PptDecryptor* decryptor;
    ZtOleCompStream* source;
    PptExtentSet streamExtents;
    int64_t currentStart;
    int64_t currentEnd;
    std::vector<unsigned char> currentData;
};

class OLECOMP_API PptDecryptCurrentUserStream : public PptConvertExtentStream
{
public:
    using PptConvertExtentStream::parse;
    bool parse() override;
    bool getExtentConvInfo(int64_t, PptExtentCnvInf&) const override { return false; }
    void convertExtentData(const unsigned char* in, unsigned char* out, unsigned long length,
                           const PptExtentCnvInf& extent) override;
};

class OLECOMP_API PptDecryptDocumentStream : public PptConvertExtentStream
{
public:
    using PptConvertExtentStream::parse;
    bool getExtentConvInfo(int64_t position, PptExtentCnvInf& out) const override;
};

class OLECOMP_API PptDecryptPicturesStream : public PptConvertExtentStream
{
public:
    using PptConvertExtentStream::parse;
    bool getExtentConvInfo(int64_t position, PptExtentCnvInf& out) const override;
    void setConvertInfoSet(const PptExtentCnvInf& extent, const MSORecordHeader& header) override;
    // 34 for the metafile blips (EMF, WMF, PICT), else 1 (the tag byte).
    static int getPictExHeaderSize(unsigned short recType);
};

} // namespace MsOleCompNS

#endif
