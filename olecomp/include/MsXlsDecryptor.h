// Decryption of Excel 97-2003 workbooks: the FILEPASS record of the
// "Workbook" stream names XOR obfuscation, RC4 or RC4 CryptoAPI; the whole
// stream is decrypted into memory with the unencrypted bytes restored and
// FILEPASS retyped 0x00E4, so that it reads as an ordinary workbook.
#ifndef MSXLSDECRYPTOR_H
#define MSXLSDECRYPTOR_H

#include "MsEncryptedSummary.h"
#include "MsOleCompFile.h"
#include "MsRC4Cipher.h"
#include "MsXorCipher.h"

#include <memory>
#include <vector>

namespace MsOleCompNS {

// The password of the published format for workbooks whose author gave
// none (protected structure only).
extern const char* const kXlsDefaultPassword;

// Records of a BIFF8 stream read through a buffer. Offsets given to the
// accessors count from the record start, header included.
class OLECOMP_API XlsBiffRecord
{
public:
    enum {
        BUFFER_SIZE = 20480,
        MAX_RECORD_LENGTH = 8224,
        REC_BOF = 0x0009,
        REC_EOF = 0x000A,
        REC_FILEPASS = 0x002F,
        REC_BOUNDSHEET = 0x0085,
        REC_WRITEPROT = 0x0086
    };

    XlsBiffRecord();
    explicit XlsBiffRecord(ZtOleCompStream* stream);

    void SetStream(ZtOleCompStream* stream);
    // The logical position before the call; empties the buffer.
    unsigned Seek(unsigned position);
    // The stream offset of the current record.
    unsigned Tell() const;
    // 0 when the next record is in the buffer; 1 at the end (a record
    // longer than 8224 bytes ends it too), with a synthetic EOF current.
    int GetRecord();
    void SkipRecord();
    int GetData();

    unsigned short getType() const { return type; }
    unsigned short getLength() const { return length; }
    // The current record, header included (4 + length bytes).
    const unsigned char* getRecordData() const { return buffer.data() + pos; }

    // Values at pos of data, or of the current record when data is null;
    // positions outside the record throw INVALID_OFFSET.
    unsigned short GetWord(unsigned pos, const unsigned char* data = nullptr) const;
    uint32_t GetDword(unsigned pos, const unsigned char* data = nullptr) const;
    int32_t GetLong(unsigned pos, const unsigned char* data = nullptr) const;
    double GetDouble(unsigned pos, const unsigned char* data = nullptr) const;
    // Throws INVALID_OFFSET unless pos + n bytes lie inside the record.
    void checkRange(uint64_t pos, uint64_t n) const;

    static void getUnicode(UnicodeString& out, unsigned char flags, unsigned short count,
                           const unsigned char* data);
    static unsigned getUnicodeLength(unsigned char flags, unsigned short count);

private:
    int endOfRecords();
    const unsigned char* at(unsigned pos, unsigned n, const unsigned char* data) const;

    ZtOleCompStream* stream; // borrowed
    std::vector<unsigned char> buffer;
    int64_t bufferStart; // stream offset of buffer[0]
    size_t pos;
    size_t avail;
    unsigned short type;
    unsigned short length;
    bool ended;
};

// The decrypted workbook.
class OLECOMP_API XlsOleCompStream : public MsOleBufferdStream
{
public:
    XlsOleCompStream() {}
};

class OLECOMP_API XlsDecryptRecord
{
public:
    XlsDecryptRecord() {}
    virtual ~XlsDecryptRecord();

    virtual void setup(ZtOleCompStream* source, const UnicodeString& password,
                       std::vector<unsigned char>& out) = 0;
    virtual void setRecord(unsigned short plainSize, const XlsBiffRecord& record,
                           std::vector<unsigned char>& out, unsigned position);
    virtual AbsCipher* getCipher() = 0;
    virtual VerifierInfo* parseCryptoInfo(const XlsBiffRecord& filepass) = 0;
    virtual bool isDocPropsEncrypted(bool bookStreamExists) const;
    virtual bool decryptSummarySetup(MsOleCompFile* file);
    virtual MsOleCompStream* decryptSummaryStream(MSO_DIRTYPE type);
    virtual MsOleCompStream* decryptSummaryStorage(const ZtOleDirPath* path);

    // The record object for a FILEPASS record; UNSUPPORTED_ALGORITHM for
    // an unknown method or version.
    static XlsDecryptRecord* getDecryptRecord(const XlsBiffRecord& filepass);
    static unsigned short getUncryptSize(const XlsBiffRecord& record);
    // The record walk over the BOF-EOF substreams.
    void decrypt(ZtOleCompStream* source, std::vector<unsigned char>& out);
    XlsOleCompStream* decryptStreamToStream(ZtOleCompStream* source, const UnicodeString& password);
    MsOleCompError::ErrorCode verifyPassword(const UnicodeString& password);
    const VerifierInfo* getVerifierInfo() const { return verifierInfo.get(); }

protected:
    std::unique_ptr<VerifierInfo> verifierInfo;

private:
    XlsDecryptRecord(const XlsDecryptRecord&) = delete;
    XlsDecryptRecord& operator=(const XlsDecryptRecord&) = delete;
};

class OLECOMP_API XlsDecryptRecordXOR : public XlsDecryptRecord
{
public:
    void setup(ZtOleCompStream* source, const UnicodeString& password,
               std::vector<unsigned char>& out) override;
    void setRecord(unsigned short plainSize, const XlsBiffRecord& record,
                   std::vector<unsigned char>& out, unsigned position) override;
    AbsCipher* getCipher() override { return &cipher; }
    VerifierInfo* parseCryptoInfo(const XlsBiffRecord& filepass) override;

private:
    XlsXor cipher;
    std::vector<unsigned char> key;
};

class OLECOMP_API XlsDecryptRecordRC4 : public XlsDecryptRecord
{
public:
    void setup(ZtOleCompStream* source, const UnicodeString& password,
               std::vector<unsigned char>& out) override;

protected:
    virtual RC4Common* rc4() = 0;
};

class OLECOMP_API XlsDecryptRecordRC4_40bit : public XlsDecryptRecordRC4
{
public:
    AbsCipher* getCipher() override { return &cipher; }
    VerifierInfo* parseCryptoInfo(const XlsBiffRecord& filepass) override;

protected:
    RC4Common* rc4() override { return &cipher; }

private:
    RC4_40bit cipher;
    RC4_40bit_EncryptionHeader header;
};

class OLECOMP_API XlsDecryptRecordRC4_CryptoAPI : public XlsDecryptRecordRC4
{
public:
    XlsDecryptRecordRC4_CryptoAPI() : flags(0), keySize(40) {}
    AbsCipher* getCipher() override { return &cipher; }
    VerifierInfo* parseCryptoInfo(const XlsBiffRecord& filepass) override;
    bool isDocPropsEncrypted(bool bookStreamExists) const override;
    bool decryptSummarySetup(MsOleCompFile* file) override;
    MsOleCompStream* decryptSummaryStream(MSO_DIRTYPE type) override;
    MsOleCompStream* decryptSummaryStorage(const ZtOleDirPath* path) override;
    int getKeySize() const { return keySize; }

protected:
    RC4Common* rc4() override { return &cipher; }

private:
    uint32_t flags;
    int keySize;
    RC4CryptoAPI cipher;
    CryptoAPI_EncryptionVerifier verifier;
    EncryptedSummaryDecryptor summary;
};

class OLECOMP_API XlsDecryptor : public AbsDecryptor
{
public:
    explicit XlsDecryptor(MsOleCompFile* file) : AbsDecryptor(file) {}

    // A workbook with neither "Workbook" nor "Book" counts as encrypted.
    bool isEncryptedFile() const override;
    // 0, 7, or the code that stops the check (2, 8, 9).
    MsOleCompError::ErrorCode verifyPassword(const UnicodeString& password) const override;
    bool isEncryptedStream(const ZtOleDirPath* path) const override;
    ZtOleCompStream* decryptStream(const ZtOleDirPath* path) override;
    ZtOleCompStream* decryptStreamWorkbook(const ZtOleDirPath* path);

    // 0 with *out made when asked, or 8 when there is no FILEPASS where it
    // must stand; getDecryptRecord's errors are thrown.
    MsOleCompError::ErrorCode checkFILEPASS(XlsBiffRecord& record,
                                            std::unique_ptr<XlsDecryptRecord>* out) const;
    MsOleCompError::ErrorCode checkEncryptedWorkbook(std::unique_ptr<XlsDecryptRecord>* out) const;
    static bool isEqualPath(const ZtOleDirPath* a, const ZtOleDirPath* b);

private:
    // The stream the records are in: "Workbook", else "Book"; null when
    // the file has neither.
    const char* workbookStreamName() const;
    bool isWorkbookPath(const ZtOleDirPath* path) const;
};

} // namespace MsOleCompNS

#endif
