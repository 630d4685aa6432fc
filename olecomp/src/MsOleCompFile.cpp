/*
 * Opens the streams of an OLE compound file and hides their encryption from the caller.
 * MsOleCompFile owns one decryptor, chosen by file type, and asks it about each path passed to
 * OLEopenStream: encrypted streams come back decrypted, others as stored. The decryptors get at
 * the raw bytes through openPlainStream, which avoids that question. MsOleCompUtil parses names
 * and encryption headers for them, and MsOleBufferdStream serves decrypted bytes from memory.
 */
#include "MsOleCompFile.h"

#include "MsDocDecryptor.h"
#include "MsPptDecryptor.h"
#include "MsXlsDecryptor.h"

#include <algorithm>
#include <cstring>

namespace MsOleCompNS {

namespace {

struct DirName {
    MSO_DIRTYPE type;
    const char* name;
};

// Used in both directions, name to type and type to name, so both columns must stay unique. The
// comparison is exact and case-sensitive.
const DirName kDirNames[] = {
    {MSO_DIR_ENCRYPTED_SUMMARY, "EncryptedSummary"},
    {MSO_DIR_SUMMARY_INFORMATION, "\005SummaryInformation"},
    {MSO_DIR_DOC_SUMMARY_INFORMATION, "\005DocumentSummaryInformation"},
    {MSO_DIR_CURRENT_USER, "Current User"},
    {MSO_DIR_PP97_DUALSTORAGE, "PP97_DUALSTORAGE"},
    {MSO_DIR_POWERPOINT_DOCUMENT, "PowerPoint Document"},
    {MSO_DIR_PICTURES, "Pictures"},
    {MSO_DIR_ENCRYPTION, "encryption"},
    {MSO_DIR_WORKBOOK, "Workbook"},
};

const char* const kDefault40BitProviders[] = {
    "Microsoft Base Cryptographic Provider v1.0",
    "Microsoft Base DSS and Diffie-Hellman Cryptographic Provider",
    "Microsoft Enhanced DH SChannel Cryptographic Provider",
    "Microsoft DSS Cryptographic Provider",
    "Microsoft Enhanced Cryptographic Provider",
    "Microsoft Strong Cryptographic Provider",
};

uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The last name of a path: the stream it names.
const char* lastName(const ZtOleDirPath* path)
{
    // Paths hold one to four names; a count outside that range would index beyond the array.
    if (!path || path->count < 1 || path->count > 4)
        return nullptr;
    return path->names[path->count - 1];
}

} // namespace

// ---- MsOleCompUtil ----------------------------------------------------------------

MSO_DIRTYPE MsOleCompUtil::getDirType(const char* name)
{
    if (!name)
        return MSO_DIR_UNKNOWN;
    for (const DirName& d : kDirNames)
        if (std::strcmp(d.name, name) == 0)
            return d.type;
    return MSO_DIR_UNKNOWN;
}

const char* MsOleCompUtil::getDirName(MSO_DIRTYPE type)
{
    for (const DirName& d : kDirNames)
        if (d.type == type)
            return d.name;
    // An unknown type gives an empty string rather than null, so the result can be assigned to a
    // string directly.
    return "";
}

// Reads little-endian UTF-16 up to a zero unit: 41 00 42 00 00 00 gives "AB" and true. Without a
// terminator the result is false, though out then holds the units read so far. An odd last byte is
// ignored.
bool MsOleCompUtil::getString(const unsigned char* data, int length, UnicodeString& out)
{
    out.remove();
    if (!data)
        return false;
    for (int i = 0; i + 2 <= length; i += 2) {
        UChar c = static_cast<UChar>(data[i] | (data[i + 1] << 8));
        if (c == 0)
            return true;
        out.append(c);
    }
    return false;
}

bool MsOleCompUtil::getCryptoAPI_EncryptionHeader(const unsigned char* data, int length,
                                                  CryptoAPI_EncryptionHeader& h, int& consumed)
{
    if (!data || length < 32)
        return false;
    h.Flags = le32(data);
    h.SizeExtra = le32(data + 4);
    h.AlgID = le32(data + 8);
    h.AlgIDHash = le32(data + 12);
    h.KeySize = le32(data + 16);
    h.ProviderType = le32(data + 20);
    h.Reserved1 = le32(data + 24);
    h.Reserved2 = le32(data + 28);
    if (!getString(data + 32, length - 32, h.CSPName))
        return false;
    // Counts the fixed 32 bytes and the name with its terminator: a name of three units gives 32 +
    // 2 * 4 = 40. It is left unset when the header is refused.
    consumed = 32 + 2 * (h.CSPName.length() + 1);
    return true;
}

bool MsOleCompUtil::getCryptoAPI_EncryptionVerifier(const unsigned char* data, int length,
                                                    CryptoAPI_EncryptionVerifier& v, int& consumed)
{
    consumed = 60;
    if (!data || length < 60)
        return false;
    // Bytes 0 to 3 and 36 to 39 are stepped over; the fields around them are taken at fixed
    // lengths.
    v.salt.assign(data + 4, data + 20);
    v.encryptedVerifier.assign(data + 20, data + 36);
    v.encryptedVerifierHash.assign(data + 40, data + 60);
    return true;
}

bool MsOleCompUtil::getRC4_40bit_EncryptionHeader(const unsigned char* data, int length,
                                                  RC4_40bit_EncryptionHeader& h, int& consumed)
{
    // Three fields of 16 bytes each. The count is set even when the data is refused, so only the
    // return value tells success.
    consumed = 48;
    if (!data || length < 48)
        return false;
    h.salt.assign(data, data + 16);
    h.encryptedVerifier.assign(data + 16, data + 32);
    h.encryptedVerifierHash.assign(data + 32, data + 48);
    return true;
}

// The provider name must match exactly; 0 means that there is no default for it.
int MsOleCompUtil::getDefKeySize(const UnicodeString& provider)
{
    for (const char* name : kDefault40BitProviders)
        if (provider == UnicodeString(name, -1, US_INV))
            return 40;
    return 0;
}

// Tells whether a range can really be reached, by seeking to its end as well as comparing sizes. A
// stream whose data stops before its stated size fails the seek. The old position is restored, so
// callers can check in the middle of reading.
bool MsOleCompUtil::canRead(ZtOleCompStream* stream, int64_t offset, int64_t length)
{
    if (!stream || offset < 0 || length < 0)
        return false;
    const int64_t end = offset + length;
    // OLEseek takes an int, which limits the end of a range to 0x7FFFFFFF.
    if (end > stream->GetStreamSize() || end > 0x7FFFFFFF)
        return false;
    const int position = stream->OLEtell();
    const bool reached = stream->OLEseek(static_cast<int>(end), 0) == end;
    stream->OLEseek(position, 0);
    return reached;
}

// ---- decryptors and streams -------------------------------------------------------

AbsDecryptor::~AbsDecryptor() {}

MsOleCompStream::MsOleCompStream(const MsOleCompFile* f) : ZtOleCompStream(f) {}

MsOleCompStream::~MsOleCompStream() {}

// The base gets no file because the content comes from memory.
MsOleDecryptStream::MsOleDecryptStream() : MsOleCompStream(nullptr)
{
    position = 0;
    size = 0;
}

MsOleDecryptStream::~MsOleDecryptStream() {}

// Offsets with whence 2 count back from the end, unlike fseek: with size 100, an offset of 10
// leads to 90. An unknown whence returns -1 and leaves the position alone.
int MsOleDecryptStream::OLEseek(int offset, int whence)
{
    int64_t target;
    switch (whence) {
    case 0:
        target = offset;
        break;
    case 1:
        target = position + offset;
        break;
    case 2:
        target = size - offset;
        break;
    default:
        return -1;
    }
    // Targets outside the stream are pulled to its nearest end instead of failing, so callers must
    // compare the returned position with the one they asked for.
    position = std::max<int64_t>(0, std::min<int64_t>(target, size));
    return static_cast<int>(position);
}

int MsOleDecryptStream::OLEtell()
{
    return static_cast<int>(position);
}

int MsOleDecryptStream::GetStreamSize() const
{
    return static_cast<int>(size);
}

MsOleBufferdStream::MsOleBufferdStream() {}

MsOleBufferdStream::MsOleBufferdStream(std::vector<unsigned char> bytes) : data(std::move(bytes))
{
    size = static_cast<int64_t>(data.size());
}

MsOleBufferdStream::~MsOleBufferdStream() {}

int MsOleBufferdStream::OLEseek(int offset, int whence)
{
    // Decryptors append to the vector through getData, so size may be out of date until a seek
    // renews it.
    size = static_cast<int64_t>(data.size());
    return MsOleDecryptStream::OLEseek(offset, whence);
}

int MsOleBufferdStream::OLEread(unsigned char* buffer, unsigned count)
{
    // Counts above 0x7FFFFFFF turn negative as an int and could not be reported by the return
    // value.
    if (static_cast<int>(count) < 0)
        throw MsOleCompError(MsOleCompError::NEGATIVE_COUNT);
    const int64_t held = static_cast<int64_t>(data.size());
    if (!buffer || position >= held)
        return 0;
    // Near the end fewer bytes are returned than requested: with 10 held and position 8, a request
    // for 5 gives 2, and the next one gives 0.
    int64_t n = std::min<int64_t>(count, held - position);
    std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
    position += n;
    return static_cast<int>(n);
}

int MsOleBufferdStream::GetStreamSize() const
{
    // Asks the vector itself and not size, so the answer is right even before a seek.
    return static_cast<int>(data.size());
}

// ---- MsOleCompFile ------------------------------------------------------------------

MsOleCompFile::MsOleCompFile(MsFileType type) : decryptor(nullptr), fileType(type)
{
    decryptor = createDecryptor(type);
}

MsOleCompFile::~MsOleCompFile()
{
    delete decryptor;
}

// Only creates; releasing the previous decryptor is up to setupDecryptor. Types other than Word
// and PowerPoint get the Excel decryptor.
AbsDecryptor* MsOleCompFile::createDecryptor(MsFileType type)
{
    fileType = type;
    switch (type) {
    case MS_FILE_WORD:
        return new DocDecryptor(this);
    case MS_FILE_POWERPOINT:
        return new PptDecryptor(this);
    default:
        return new XlsDecryptor(this);
    }
}

void MsOleCompFile::setupDecryptor(MsFileType type)
{
    delete decryptor;
    // Cleared before the new one is made: if creation throws, the destructor deletes null and not
    // the freed object again.
    decryptor = nullptr;
    decryptor = createDecryptor(type);
}

bool MsOleCompFile::isEncrypted() const
{
    return decryptor->isEncryptedFile();
}

MsOleCompError::ErrorCode MsOleCompFile::verifyPassword(const UnicodeString& p) const
{
    return decryptor->verifyPassword(p);
}

ZtOleCompStream* MsOleCompFile::openPlainStream(const ZtOleDirPath* path) const
{
    // The qualified call goes past the override in this class, which would ask the decryptor again
    // and lead it back here.
    return ZtOleCompFile::OLEopenStream(path);
}

bool MsOleCompFile::hasPlainStream(const ZtOleDirPath* path) const
{
    ZtOleCompStream* s = openPlainStream(path);
    if (!s)
        return false;
    // The stream was opened only as a test, so it must be closed again.
    OLEcloseStream(s);
    return true;
}

// Callers must be ready for both outcomes of a missing stream: null for the property sets, an
// exception for the rest.
ZtOleCompStream* MsOleCompFile::OLEopenStream(const ZtOleDirPath* path) const
{
    if (decryptor->isEncryptedStream(path))
        return decryptor->decryptStream(path);
    ZtOleCompStream* s = openPlainStream(path);
    if (s)
        return s;
    // A document without property sets is no failure: the property readers
    // take a missing set as empty.
    MSO_DIRTYPE kind = MsOleCompUtil::getDirType(lastName(path));
    if (kind == MSO_DIR_SUMMARY_INFORMATION || kind == MSO_DIR_DOC_SUMMARY_INFORMATION)
        return nullptr;
    throw MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM);
}

// Attaches an existing stream object to the data of path and rewinds it. The decryptor is not
// asked, so the bytes come as stored. A negative index ends the test before a chain is requested.
bool MsOleCompFile::openStream(ZtOleCompStream* stream, const ZtOleDirPath* path) const
{
    if (!stream)
        return false;
    long index = getDirIndex(path);
    return index >= 0 && stream->GetStreamChain(static_cast<int>(index)) &&
           stream->OLEseek(0, 0) >= 0;
}

} // namespace MsOleCompNS
