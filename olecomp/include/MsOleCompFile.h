// The decrypting compound file of the Office decryption layer: a reader
// that carries a password and one decryptor for its document kind, the
// decryptor interface, the stream classes decryptors hand out, and the
// readers of the encryption records.
//
// Failures throw MsOleCompError; a wrong password is PASSWORD_INVALID. Use:
//     MsOleCompFile file(MS_FILE_WORD);
//     file.setPassword(UnicodeString::fromUTF8(passwordBytes));
//     if (!file.OLEopen(path)) ...                 // not a compound file
//     ZtOleDirPath p = {1, {"WordDocument", nullptr, nullptr, nullptr}};
//     ZtOleCompStream* s = file.OLEopenStream(&p); // decrypted, or throws
//     ... s->OLEread(...) ...
//     file.OLEcloseStream(s);
// Storages and the streams inside them (embedded objects) are not
// encrypted: OLEopenStorage and OLEopenStream (parent, name) read them as
// stored.
#ifndef MSOLECOMPFILE_H
#define MSOLECOMPFILE_H

#include "MsCryptBase.h"
#include "MsOleCompError.h"
#include "OleCompApi.h"
#include "ZtOleCompFile.h"

#include <unicode/unistr.h>

#include <cstdint>
#include <vector>

namespace MsOleCompNS {

using OleCompNS::ZtOleCompFile;
using OleCompNS::ZtOleCompStream;
using OleCompNS::ZtOleDirInfo;
using OleCompNS::ZtOleDirPath;

class MsOleCompFile;

// Stream kinds of the encrypted formats, by their stored names.
enum MSO_DIRTYPE : int32_t {
    MSO_DIR_UNKNOWN = 0,
    MSO_DIR_ENCRYPTED_SUMMARY = 1,       // "EncryptedSummary"
    MSO_DIR_SUMMARY_INFORMATION = 2,     // "\005SummaryInformation"
    MSO_DIR_DOC_SUMMARY_INFORMATION = 3, // "\005DocumentSummaryInformation"
    MSO_DIR_CURRENT_USER = 4,            // "Current User"
    MSO_DIR_PP97_DUALSTORAGE = 5,        // "PP97_DUALSTORAGE"
    MSO_DIR_POWERPOINT_DOCUMENT = 6,     // "PowerPoint Document"
    MSO_DIR_PICTURES = 7,                // "Pictures"
    MSO_DIR_ENCRYPTION = 8,              // "encryption"
    MSO_DIR_WORKBOOK = 9                 // "Workbook"
};

// The RC4 CryptoAPI EncryptionHeader.
struct OLECOMP_API CryptoAPI_EncryptionHeader {
    CryptoAPI_EncryptionHeader()
        : Flags(0), SizeExtra(0), AlgID(0), AlgIDHash(0), KeySize(0), ProviderType(0), Reserved1(0),
          Reserved2(0)
    {}
    uint32_t Flags;
    uint32_t SizeExtra;
    uint32_t AlgID;
    uint32_t AlgIDHash;
    uint32_t KeySize;
    uint32_t ProviderType;
    uint32_t Reserved1;
    uint32_t Reserved2;
    UnicodeString CSPName;
};

// Salt 16, encrypted verifier 16, encrypted verifier hash 20 bytes.
struct OLECOMP_API CryptoAPI_EncryptionVerifier : RC4VerifierData {};
// Salt, encrypted verifier and encrypted verifier hash, 16 bytes each.
struct OLECOMP_API RC4_40bit_EncryptionHeader : RC4VerifierData {};

class OLECOMP_API MsOleCompUtil
{
public:
    // The kind of an exact (case-sensitive) stream name, 0 when none.
    static MSO_DIRTYPE getDirType(const char* name);
    // The name of a kind, "" for an unknown one.
    static const char* getDirName(MSO_DIRTYPE type);
    // UTF-16LE units up to a 0 unit: true when it is inside the length
    // (the units before it stay in out either way).
    static bool getString(const unsigned char* data, int length, UnicodeString& out);
    // At least 32 bytes and a provider name that ends inside them.
    static bool getCryptoAPI_EncryptionHeader(const unsigned char* data, int length,
                                              CryptoAPI_EncryptionHeader& header, int& consumed);
    // At least 60 bytes.
    static bool getCryptoAPI_EncryptionVerifier(const unsigned char* data, int length,
                                                CryptoAPI_EncryptionVerifier& verifier,
                                                int& consumed);
    // At least 48 bytes (false below).
    static bool getRC4_40bit_EncryptionHeader(const unsigned char* data, int length,
                                              RC4_40bit_EncryptionHeader& header, int& consumed);
    // The key size in bits a provider uses when the header says 0; 0 for
    // providers other than the listed ones.
    static int getDefKeySize(const UnicodeString& provider);
    // Whether the stream really holds bytes up to offset + length (its
    // chain reaches there, not only its stated size), so that a damaged
    // size never sizes an allocation. The position is kept.
    static bool canRead(ZtOleCompStream* stream, int64_t offset, int64_t length);
};

// The interface of the three decryptors.
class OLECOMP_API AbsDecryptor
{
public:
    explicit AbsDecryptor(MsOleCompFile* f) : file(f) {}
    virtual ~AbsDecryptor();

    virtual bool isEncryptedFile() const = 0;
    virtual MsOleCompError::ErrorCode verifyPassword(const UnicodeString& password) const = 0;
    virtual bool isEncryptedStream(const ZtOleDirPath* path) const = 0;
    // A new stream (the caller closes it through the file), or null, or a
    // thrown MsOleCompError.
    virtual ZtOleCompStream* decryptStream(const ZtOleDirPath* path) = 0;

protected:
    MsOleCompFile* file; // not owned

private:
    AbsDecryptor(const AbsDecryptor&) = delete;
    AbsDecryptor& operator=(const AbsDecryptor&) = delete;
};

class OLECOMP_API MsOleCompStream : public ZtOleCompStream
{
public:
    explicit MsOleCompStream(const MsOleCompFile* file);
    ~MsOleCompStream() override;
};

// A stream that is no chain of the file: position and size of its own.
// Every subclass reports its real size (the filters measure streams with
// GetStreamSize).
class OLECOMP_API MsOleDecryptStream : public MsOleCompStream
{
public:
    MsOleDecryptStream();
    ~MsOleDecryptStream() override;

    // whence 0 from the start, 1 from the position, 2 offset bytes back
    // from the end; clamped to 0..size. -1 for any other whence.
    int OLEseek(int offset, int whence) override;
    int OLEtell() override;
    int GetStreamSize() const override;
    bool GetStreamChain(int) override { return false; }
    bool GetStreamChainIndex(int64_t) override { return false; }
};

// A whole decrypted stream held in memory.
class OLECOMP_API MsOleBufferdStream : public MsOleDecryptStream
{
public:
    MsOleBufferdStream();
    explicit MsOleBufferdStream(std::vector<unsigned char> bytes);
    ~MsOleBufferdStream() override;

    int OLEseek(int offset, int whence) override;
    // A count that is negative as a signed value throws NEGATIVE_COUNT.
    int OLEread(unsigned char* buffer, unsigned count) override;
    int GetStreamSize() const override;

    std::vector<unsigned char>& getData() { return data; }

private:
    std::vector<unsigned char> data;
};

class OLECOMP_API MsOleCompFile : public ZtOleCompFile
{
public:
    // Any type other than Word and PowerPoint gets the Excel decryptor.
    explicit MsOleCompFile(MsFileType type);
    ~MsOleCompFile() override;

    using ZtOleCompFile::OLEopenStream;
    // The decrypted stream when the decryptor marks the path encrypted
    // (null when the document has no such stream, for the summary
    // streams), else the stream as stored. A stream that is missing throws
    // CANNOT_OPEN_STREAM, except the two summary streams, for which a
    // document without them gives null.
    ZtOleCompStream* OLEopenStream(const ZtOleDirPath* path) const override;
    // The stream as stored, or null: what the decryptors read.
    ZtOleCompStream* openPlainStream(const ZtOleDirPath* path) const;
    bool hasPlainStream(const ZtOleDirPath* path) const;
    // Binds a caller's stream object to the path, without decryption.
    bool openStream(ZtOleCompStream* stream, const ZtOleDirPath* path) const;

    void setupDecryptor(MsFileType type);
    MsFileType getFileType() const { return fileType; }
    AbsDecryptor* getDecryptor() const { return decryptor; }

    void setPassword(const UnicodeString& p) { password = p; }
    const UnicodeString& getPassword() const { return password; }

    // May throw MsOleCompError when the data the answer needs is damaged.
    bool isEncrypted() const;
    // 0 when the password opens the document; for Word and Excel the
    // encryption data are read for it. A document that is not encrypted
    // answers NOT_ENCRYPTED (Excel) or throws (Word); see the decryptors.
    MsOleCompError::ErrorCode verifyPassword(const UnicodeString& p) const;

private:
    // Sets fileType and makes the decryptor of that type.
    AbsDecryptor* createDecryptor(MsFileType type);

    UnicodeString password;
    AbsDecryptor* decryptor; // owned
    MsFileType fileType;
};

} // namespace MsOleCompNS

#endif
