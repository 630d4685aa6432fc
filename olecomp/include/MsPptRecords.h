// The bookkeeping of encrypted PowerPoint 97-2003 presentations: the Current
// User atom, the edit chain of UserEditAtoms with their persist directories,
// and the CryptSession10Container that holds the encryption header and
// verifier. Record faults throw MsOleCompError INVALID_RECORD with the
// record's name; missing streams and unreadable records give false.
#ifndef MSPPTRECORDS_H
#define MSPPTRECORDS_H

#include "MSORecord.h"
#include "MsOleCompFile.h"
#include "MsRC4Cipher.h"

#include <map>
#include <set>
#include <vector>

namespace MsOleCompNS {

class OLECOMP_API PptRecord : public MSORecord
{
public:
    explicit PptRecord(const MSORecordHeader& h) : MSORecord(h) {}
    virtual void dump(DumpUtil& out) const;

protected:
    // The record's name, for errors and dumps.
    virtual const char* recordName() const { return "Record"; }
    [[noreturn]] void fail() const;
};

class OLECOMP_API PptCurrentUserAtom : public PptRecord
{
public:
    static constexpr uint32_t m_headerToken = 0xE391C05F;
    static constexpr uint32_t m_headerToken_Encrypt = 0xF3D1C4DF;

    PptCurrentUserAtom();
    PptCurrentUserAtom(bool allowEncryptedToken, unsigned short recType = 0x0FF6,
                       unsigned short recVer = 0, unsigned short recInstance = 0,
                       uint32_t recLen = 0);

    int parse(MSORecParseContext* context) override;
    bool isValidHeaderToken(bool allowEncrypted) const;
    void dump(DumpUtil& out) const override;

    uint32_t size;
    uint32_t headerToken;
    uint32_t offsetToCurrentEdit;
    uint16_t lenUserName;
    uint16_t docFileVersion;

protected:
    const char* recordName() const override { return "CurrentUserAtom"; }

private:
    bool allowEncryptedToken;
};

class OLECOMP_API PptUserEditAtom : public PptRecord
{
public:
    PptUserEditAtom();
    PptUserEditAtom(bool readEncryptSession, unsigned short recType = 0x0FF5,
                    unsigned short recVer = 0, unsigned short recInstance = 0, uint32_t recLen = 0);

    int parse(MSORecParseContext* context) override;
    void dump(DumpUtil& out) const override;

    uint32_t lastSlideIdRef;
    uint32_t version;
    uint32_t offsetLastEdit;
    uint32_t offsetPersistDirectory;
    uint32_t docPersistIdRef;
    uint32_t persistIdSeed;
    uint16_t lastView;
    uint32_t encryptSessionPersistIdRef; // 0xFFFF until read

protected:
    const char* recordName() const override { return "UserEditAtom"; }

private:
    bool readEncryptSession;
};

class OLECOMP_API PptPersistDirectory : public PptRecord
{
public:
    PptPersistDirectory();

    // Adds the entries of this record; ids already present keep their offset.
    int parse(MSORecParseContext* context) override;
    void dump(DumpUtil& out) const override;

    // 0xFFFFFFFF when the id is absent.
    uint32_t getPersistObjStreamPos(unsigned persistId) const;
    size_t getNumberOfAlreadySavedPersists() const { return entries.size(); }
    const std::map<int, uint32_t>& getEntries() const { return entries; }

protected:
    const char* recordName() const override { return "PersistDirectory"; }

private:
    std::map<int, uint32_t> entries;
};

class OLECOMP_API PptCryptSession10Container : public PptRecord
{
public:
    PptCryptSession10Container();

    int parse(MSORecParseContext* context) override;
    void dump(DumpUtil& out) const override;

    const CryptoAPI_EncryptionVerifier& getEncryptionVerifier() const { return verifier; }
    // Bits, checked: 0 in the header became the provider's default.
    int getKeySize() const { return keySize; }
    const CryptoAPI_EncryptionHeader& getEncryptionHeader() const { return header; }

    uint32_t versionInfo;
    uint32_t flags;
    uint32_t headerSize;

protected:
    const char* recordName() const override { return "CryptSession10Container"; }

private:
    CryptoAPI_EncryptionHeader header;
    CryptoAPI_EncryptionVerifier verifier;
    int keySize;
};

// A byte range of the "PowerPoint Document" stream and the persist id whose
// key decrypts it (-1: plain). Ordered by start alone.
struct OLECOMP_API PptExtentCnvInf {
    PptExtentCnvInf(int64_t s = 0, int64_t e = -1, int id = -1) : start(s), end(e), persistId(id) {}
    bool operator<(const PptExtentCnvInf& o) const { return start < o.start; }
    int64_t start;
    int64_t end;
    int persistId;
};

typedef std::set<PptExtentCnvInf> PptExtentSet;

class OLECOMP_API PptUtil
{
public:
    static bool getCurrentUser(MsOleCompFile* file, PptCurrentUserAtom& atom, bool& inDualStorage);
    // The edit chain from offset: the newest atom into lastEdit, every
    // directory merged into directory (the newest offset of an id wins).
    // An edit already visited ends the chain.
    static bool getPersistDirectory(ZtOleCompStream* stream, PptUserEditAtom& lastEdit,
                                    int64_t offset, PptPersistDirectory& directory,
                                    PptExtentSet* extents);
    static bool parseRecord(ZtOleCompStream* stream, MSORecord& record, int64_t offset,
                            PptExtentSet* extents, MSORecParseContext* context, bool skipContainer);
};

class OLECOMP_API PptEncInfo
{
public:
    PptEncInfo() : isEncrypted(false), keySize(0) {}

    // True when the bookkeeping could be read, encrypted or not.
    bool parse(MsOleCompFile* file, PptExtentSet* extents);
    // File type 1, cipher type 3, verifier data of this object.
    void setVerifierInfo(VerifierInfo& out) const;

    bool isEncrypted;
    CryptoAPI_EncryptionVerifier verifier;
    int keySize;
};

typedef VerifierInfo RC4_CryptoAPI_VerifierInfo;

} // namespace MsOleCompNS

#endif
