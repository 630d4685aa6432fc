/*
 * Decrypts the streams of a password-protected Word file on request. The start of the WordDocument
 * stream, which stays readable, tells whether the file is encrypted and whether by XOR or RC4; the
 * table stream's version then picks the RC4 variant. DocDecryptor builds the matching
 * DocDecryptStream once and keeps it, checks the file's password, derives the key material and
 * decrypts into memory buffers. The order is fixed: lKey is set before parseCryptoInfo, and
 * GenerateDecryptArray runs before decryptStreamToStream.
 */
#include "MsDocDecryptor.h"

#include <algorithm>
#include <cstring>

namespace MsOleCompNS {

namespace {

const char kWordDocument[] = "WordDocument";
const char kTable0[] = "0Table";
const char kTable1[] = "1Table";
const char kData[] = "Data";
const char kEncryption[] = "encryption";
// The control character is written in octal because such an escape ends after three digits. A hex
// escape would run on into the D of the next name.
const char kSummary[] = "\005SummaryInformation";
const char kDocSummary[] = "\005DocumentSummaryInformation";

constexpr int kBlockSize = 512;
// The smallest RC4 header the readers take their fields from.
constexpr int32_t kMinRC4HeaderSize = 48;
// Four bytes of size, 16 of salt, 16 of encrypted verifier, four of size and 20 of encrypted hash,
// as getCryptoAPI_EncryptionVerifier cuts them.
constexpr int kVerifierSize = 60;

uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The path keeps the pointer and not the text, so name must outlive it. The constants above do.
ZtOleDirPath pathOf(const char* name)
{
    return ZtOleDirPath{1, {name, nullptr, nullptr, nullptr}};
}

// Closes a stream of the file on every path out.
struct StreamHolder {
    const MsOleCompFile* file;
    ZtOleCompStream* stream;
    ~StreamHolder()
    {
        // A null stream is allowed: loadCryptoInfo starts with one and fills it in only for RC4
        // files.
        if (stream)
            file->OLEcloseStream(stream);
    }
};

void readExactly(ZtOleCompStream* in, unsigned char* buffer, int64_t n)
{
    // The limit keeps n within the int that OLEread returns. A short read is an error here, and
    // for n == 0 the stream is not touched at all.
    if (n < 0 || n > 0x7FFFFFFF)
        throw MsOleCompError(MsOleCompError::CANNOT_READ_STREAM);
    if (n > 0 && in->OLEread(buffer, static_cast<unsigned>(n)) != n)
        throw MsOleCompError(MsOleCompError::CANNOT_READ_STREAM);
}

// The lKey of an RC4 document: the size of the table stream's encryption
// header, which must hold the fields read from it and fit in the stream.
void checkHeaderSize(int32_t lKey, ZtOleCompStream* table)
{
    // lKey comes from the file as a signed number and later sizes a buffer, so negative and
    // oversized values have to stop here.
    if (lKey < kMinRC4HeaderSize || !MsOleCompUtil::canRead(table, 0, lKey))
        throw MsOleCompError(MsOleCompError::CANNOT_READ_STREAM);
}

} // namespace

// ---- FibBase --------------------------------------------------------------------

void FibBase::parse(const unsigned char* fib)
{
    // The two bytes form a little-endian word, so the masks below test byte 11. If it holds 0x03,
    // the file is encrypted and uses 1Table; 0x80 added to that selects XOR.
    const unsigned flags = fib[10] | (fib[11] << 8);
    fEncrypted = (flags & 0x0100) != 0;
    fWhichTblStm = (flags & 0x0200) != 0;
    fObfuscation = (flags & 0x8000) != 0;
    lKey = static_cast<int32_t>(le32(fib + 14));
}

// ---- DocDecryptStream -----------------------------------------------------------

DocDecryptStream::~DocDecryptStream() {}

// Default for schemes without an encrypted summary container. DocDecryptor::decryptStream turns
// this false into CANNOT_OPEN_STREAM.
bool DocDecryptStream::decryptSummarySetup(MsOleCompFile*)
{
    return false;
}

MsOleCompStream* DocDecryptStream::decryptSummaryStream(MSO_DIRTYPE)
{
    return nullptr;
}

std::vector<unsigned char> DocDecryptStream::readWhole(ZtOleCompStream* in)
{
    const int64_t size = in->GetStreamSize();
    // The size is proved reachable before the buffer is allocated, and the seek makes the result
    // independent of where the stream stood.
    if (!MsOleCompUtil::canRead(in, 0, size) || in->OLEseek(0, 0) != 0)
        throw MsOleCompError(MsOleCompError::CANNOT_READ_STREAM);
    std::vector<unsigned char> data(static_cast<size_t>(size));
    readExactly(in, data.data(), size);
    return data;
}

// ---- XOR ------------------------------------------------------------------------

VerifierInfo* DocDecryptStreamXOR::parseCryptoInfo(ZtOleCompStream*)
{
    verifierInfo.reset(new VerifierInfo);
    verifierInfo->fileType = MS_FILE_WORD;
    verifierInfo->cipherType = AbsCipher::XOR_METHOD2;
    // For XOR files lKey is no size but two 16-bit values: 0x12345678 gives xorKey 0x1234 and
    // xorVerifier 0x5678. The table stream is not needed, and loadCryptoInfo passes null for it.
    const uint32_t word = static_cast<uint32_t>(lKey);
    verifierInfo->xorKey = static_cast<uint16_t>(word >> 16);
    verifierInfo->xorVerifier = static_cast<uint16_t>(word & 0xFFFF);
    return verifierInfo.get();
}

void DocDecryptStreamXOR::GenerateDecryptArray(const UnicodeString& password)
{
    char bytes[DOC_XOR_VALID_PASSWORD_LEN];
    int n = DocXor::makeSingleBytePassword(password, bytes);
    int length = 0;
    // The array is built from the bytes before the first zero only, so the length is counted again
    // rather than taken from n.
    while (length < n && bytes[length] != 0)
        ++length;
    unsigned char array[16];
    DocXor::createXorArray(reinterpret_cast<const unsigned char*>(bytes), length, array);
    decryptArray.assign(array, array + 16);
}

void DocDecryptStreamXOR::decryptStreamToStream(ZtOleCompStream* in, MsOleBufferdStream* out,
                                                WORD_DIRTYPE type)
{
    std::vector<unsigned char> data = readWhole(in);
    // An array of another size means that GenerateDecryptArray has not run yet.
    if (decryptArray.size() != 16)
        throw MsOleCompError(MsOleCompError::OTHER_ERROR);
    // Each byte uses the array position of its stream offset.
    const size_t plain =
        type == WORD_DIR_WORDDOCUMENT ? std::min<size_t>(kDocPlainFibSize, data.size()) : 0;
    // The plain start of WordDocument is skipped, but the array position still follows the stream
    // offset: data starting at offset 20 would begin at position 20 % 16 = 4. A stream shorter
    // than the plain part leaves zero bytes to decrypt.
    DocXor::doDecryptData(data.data() + plain, static_cast<int>(data.size() - plain),
                          decryptArray.data(), static_cast<int>(plain % 16));
    std::vector<unsigned char>& held = out->getData();
    held.insert(held.end(), data.begin(), data.end());
    // The bytes were added behind the stream's back; this seek makes it take over the new size and
    // puts the reader at the start.
    out->OLEseek(0, 0);
}

// ---- RC4 ------------------------------------------------------------------------

void DocDecryptStreamRC4::GenerateDecryptArray(const UnicodeString& password)
{
    // This holds only the password-dependent part of the key. The block keys are derived from it
    // during decryption.
    decryptArray = rc4()->GeneratePreKey(password, verifierInfo.get());
}

void DocDecryptStreamRC4::decryptStreamToStream(ZtOleCompStream* in, MsOleBufferdStream* out,
                                                WORD_DIRTYPE type)
{
    const int64_t size = in->GetStreamSize();
    if (!MsOleCompUtil::canRead(in, 0, size))
        throw MsOleCompError(MsOleCompError::CANNOT_READ_STREAM);
    std::vector<unsigned char>& held = out->getData();
    held.reserve(held.size() + static_cast<size_t>(size));
    unsigned char block[kBlockSize];
    unsigned char plain[kBlockSize];
    // RC4 is restarted with a new key for every 512 bytes, numbered from 0. A stream of 1100 bytes
    // takes blocks 0, 1 and 2 with 512, 512 and 76 bytes; an empty one takes none.
    for (int64_t b = 0; b * kBlockSize < size; ++b) {
        const int64_t at = b * kBlockSize;
        // OLEseek takes an int, and a result other than the requested offset means that the stream
        // ends earlier than its size says.
        if (at > 0x7FFFFFFF || in->OLEseek(static_cast<int>(at), 0) != at)
            throw MsOleCompError(MsOleCompError::CANNOT_READ_STREAM);
        const int n = static_cast<int>(std::min<int64_t>(kBlockSize, size - at));
        readExactly(in, block, n);
        std::vector<unsigned char> key = rc4()->GeneratePostKey(decryptArray, static_cast<int>(b));
        // Decryption works in place, so the stored bytes are saved first for the part that must
        // stay plain.
        std::memcpy(plain, block, static_cast<size_t>(n));
        // The whole block is decrypted, plain start included, because RC4 output depends on the
        // position within the block. Skipping those bytes would shift the key stream for the rest.
        rc4()->decrypt(block, block, n, key.data(), static_cast<int>(key.size()));
        if (b == 0) {
            int keep = 0;
            if (type == WORD_DIR_WORDDOCUMENT)
                keep = kDocPlainFibSize;
            else if (type == WORD_DIR_TABLE)
                keep = std::max(lKey, 0);
            // A last block shorter than the plain part must not be copied beyond its n bytes.
            keep = std::min(keep, n);
            std::memcpy(block, plain, static_cast<size_t>(keep));
        }
        held.insert(held.end(), block, block + n);
    }
    out->OLEseek(0, 0);
}

VerifierInfo* DocDecryptStreamRC4_40bit::parseCryptoInfo(ZtOleCompStream* table)
{
    checkHeaderSize(lKey, table);
    // getRC4CipherType has already consumed the four version bytes, so this read starts right
    // behind them, at the salt.
    std::vector<unsigned char> bytes(static_cast<size_t>(lKey));
    readExactly(table, bytes.data(), lKey);
    int consumed = 0;
    if (!MsOleCompUtil::getRC4_40bit_EncryptionHeader(bytes.data(), lKey, header, consumed))
        throw MsOleCompError(MsOleCompError::CANNOT_READ_STREAM);
    verifierInfo.reset(new VerifierInfo);
    verifierInfo->fileType = MS_FILE_WORD;
    verifierInfo->cipherType = AbsCipher::RC4_40BIT;
    // verifierInfo points into this object, so the header member must stay in place for as long as
    // the info is used.
    verifierInfo->verifierData = &header;
    return verifierInfo.get();
}

VerifierInfo* DocDecryptStreamRC4_CryptoAPI::parseCryptoInfo(ZtOleCompStream* table)
{
    checkHeaderSize(lKey, table);
    // With the version already consumed, these are bytes 4 to 11 of the table stream; the second
    // half is the header size. The header itself therefore starts at offset 12.
    unsigned char head[8];
    readExactly(table, head, 8);
    const uint32_t headerSize = le32(head + 4);
    // The header, and the verifier after it, lie inside the table stream.
    if (!MsOleCompUtil::canRead(table, 0, int64_t(headerSize) + 12 + kVerifierSize))
        throw MsOleCompError(MsOleCompError::CANNOT_READ_STREAM);
    // Only the check above bounds this allocation, since headerSize is taken from the file as it
    // is.
    std::vector<unsigned char> bytes(headerSize);
    readExactly(table, bytes.data(), headerSize);
    int consumed = 0;
    if (!MsOleCompUtil::getCryptoAPI_EncryptionHeader(bytes.data(), static_cast<int>(headerSize),
                                                      header, consumed))
        throw MsOleCompError(MsOleCompError::CANNOT_READ_STREAM);
    // The key size has to be in the cipher before a password is verified or a key is generated.
    cipher.setKeySize(RC4CryptoAPI::checkKeySize(header.KeySize));
    // The verifier follows the header: for a header of 100 bytes it starts at 112 and ends at 172.
    if (table->OLEseek(static_cast<int>(headerSize + 12), 0) != int64_t(headerSize) + 12)
        throw MsOleCompError(MsOleCompError::CANNOT_READ_STREAM);
    unsigned char v[kVerifierSize];
    readExactly(table, v, kVerifierSize);
    // The result needs no check: it is false only for null data or fewer than 60 bytes, and v has
    // exactly 60.
    MsOleCompUtil::getCryptoAPI_EncryptionVerifier(v, kVerifierSize, verifier, consumed);
    verifierInfo.reset(new VerifierInfo);
    verifierInfo->fileType = MS_FILE_WORD;
    verifierInfo->cipherType = AbsCipher::RC4_CRYPTOAPI;
    verifierInfo->verifierData = &verifier;
    return verifierInfo.get();
}

bool DocDecryptStreamRC4_CryptoAPI::decryptSummarySetup(MsOleCompFile* file)
{
    // The summary decryptor keeps the address of this object's cipher, so both must live equally
    // long. verifierInfo must be filled, which loadCryptoInfo ensures.
    summaryDecryptor.setup(file, MSO_DIR_ENCRYPTION,
                           cipher.GeneratePreKey(file->getPassword(), verifierInfo.get()), &cipher);
    return summaryDecryptor.parse();
}

MsOleCompStream* DocDecryptStreamRC4_CryptoAPI::decryptSummaryStream(MSO_DIRTYPE type)
{
    return summaryDecryptor.decryptStream(type);
}

// ---- DocDecryptor ---------------------------------------------------------------

DocDecryptor::DocDecryptor(MsOleCompFile* f) : AbsDecryptor(f), encInfoRead(false) {}

DocDecryptor::~DocDecryptor() {}

WORD_DIRTYPE DocDecryptor::getDirType(const char* name)
{
    if (!name)
        return WORD_DIR_OTHER;
    if (std::strcmp(name, kWordDocument) == 0)
        return WORD_DIR_WORDDOCUMENT;
    if (std::strcmp(name, kTable0) == 0 || std::strcmp(name, kTable1) == 0)
        return WORD_DIR_TABLE;
    if (std::strcmp(name, kData) == 0)
        return WORD_DIR_DATA;
    if (std::strcmp(name, kEncryption) == 0)
        return WORD_DIR_ENCRYPTION;
    if (std::strcmp(name, kSummary) == 0)
        return WORD_DIR_SUMMARY;
    if (std::strcmp(name, kDocSummary) == 0)
        return WORD_DIR_DOC_SUMMARY;
    return WORD_DIR_OTHER;
}

// Reads through openPlainStream so that the check for encryption does not itself end up in the
// decryptor.
void DocDecryptor::readFibBase(FibBase& fib) const
{
    ZtOleDirPath p = pathOf(kWordDocument);
    StreamHolder s{file, file->openPlainStream(&p)};
    if (!s.stream)
        throw MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM);
    unsigned char bytes[kDocPlainFibSize];
    readExactly(s.stream, bytes, kDocPlainFibSize);
    fib.parse(bytes);
}

bool DocDecryptor::isEncryptedFile() const
{
    FibBase fib;
    readFibBase(fib);
    return fib.fEncrypted;
}

bool DocDecryptor::isEncryptedStream(const ZtOleDirPath* path) const
{
    if (!path || path->count < 1 || path->count > 4 || !path->names[0])
        return false;
    // Only the first name counts: streams inside storages (embedded
    // objects) are stored as they are.
    const WORD_DIRTYPE type = getDirType(path->names[0]);
    // Other streams and the document summary are taken as plain without reading the file header.
    if (type == WORD_DIR_OTHER || type == WORD_DIR_DOC_SUMMARY)
        return false;
    if (!isEncryptedFile())
        return false;
    // A summary stream that exists under its own name is plain even in an encrypted file. Only a
    // missing one is looked for in the encrypted container.
    if (type == WORD_DIR_SUMMARY) {
        ZtOleDirPath p = pathOf(kSummary);
        return !file->hasPlainStream(&p);
    }
    return true;
}

// Reads two little-endian words, so 01 00 01 00 is version 1.1 and means 40-bit RC4, while 2.2,
// 3.2 and 4.2 mean CryptoAPI. The stream is left at offset 4, where both parseCryptoInfo methods
// for RC4 go on reading.
AbsCipher::CipherType DocDecryptor::getRC4CipherType(ZtOleCompStream* table) const
{
    unsigned char v[4];
    readExactly(table, v, 4);
    const unsigned major = v[0] | (v[1] << 8);
    const unsigned minor = v[2] | (v[3] << 8);
    if (major == 1 && minor == 1)
        return AbsCipher::RC4_40BIT;
    if (major >= 2 && major <= 4 && minor == 2)
        return AbsCipher::RC4_CRYPTOAPI;
    throw MsOleCompError(MsOleCompError::UNSUPPORTED_VERSION);
}

DocDecryptStream* DocDecryptor::createDocDecryptStream(ZtOleCompStream* table, FibBase& fib) const
{
    if (!fib.fEncrypted)
        throw MsOleCompError(MsOleCompError::UNSUPPORTED_VERSION);
    // XOR is decided first because table is null in that case and must not be read.
    if (fib.fObfuscation)
        return new DocDecryptStreamXOR;
    if (getRC4CipherType(table) == AbsCipher::RC4_40BIT)
        return new DocDecryptStreamRC4_40bit;
    return new DocDecryptStreamRC4_CryptoAPI;
}

void DocDecryptor::loadCryptoInfo() const
{
    // The scheme data is loaded once and then shared by password checks and decryption.
    if (docStream)
        return;
    FibBase fib;
    readFibBase(fib);
    StreamHolder table{file, nullptr};
    if (fib.fEncrypted && !fib.fObfuscation) {
        // The file header names which of the two table streams is in use, and the RC4 header
        // stands at its start.
        ZtOleDirPath p = pathOf(fib.fWhichTblStm ? kTable1 : kTable0);
        table.stream = file->openPlainStream(&p);
        if (!table.stream)
            throw MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM);
    }
    std::unique_ptr<DocDecryptStream> made(createDocDecryptStream(table.stream, fib));
    made->setLKey(fib.lKey);
    made->parseCryptoInfo(table.stream);
    // Stored only after parsing has succeeded. If something above throws, docStream stays empty
    // and the next call starts afresh.
    docStream = std::move(made);
}

MsOleCompError::ErrorCode DocDecryptor::verifyPassword(const UnicodeString& password) const
{
    loadCryptoInfo();
    return docStream->getCipher()->verifyPassword(password, docStream->getVerifierInfo());
}

void DocDecryptor::getEncInfo()
{
    loadCryptoInfo();
    const UnicodeString& password = file->getPassword();
    // A wrong password must stop here, since decrypting with its key would give garbage without an
    // error.
    if (docStream->getCipher()->verifyPassword(password, docStream->getVerifierInfo()) !=
        MsOleCompError::NO_ERROR)
        throw MsOleCompError(MsOleCompError::PASSWORD_INVALID);
    docStream->GenerateDecryptArray(password);
    // Set last, so that after a failure the next decryptStream call verifies the password again.
    encInfoRead = true;
}

ZtOleCompStream* DocDecryptor::decryptStream(const ZtOleDirPath* path)
{
    if (!isEncryptedStream(path)) {
        ZtOleCompStream* s = file->openPlainStream(path);
        if (!s)
            throw MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM);
        return s;
    }
    if (!encInfoRead)
        getEncInfo();
    const WORD_DIRTYPE type = getDirType(path->names[0]);
    if (type == WORD_DIR_SUMMARY) {
        // Only RC4 CryptoAPI moves the properties into the "encryption"
        // stream; a document without that stream has no summary at all.
        ZtOleDirPath enc = pathOf(kEncryption);
        // Null tells the caller that there is no summary, in contrast to the exceptions for
        // streams that can't be opened.
        if (!file->hasPlainStream(&enc))
            return nullptr;
        if (!docStream->decryptSummarySetup(file))
            throw MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM);
        return docStream->decryptSummaryStream(MSO_DIR_SUMMARY_INFORMATION);
    }
    // The holder closes the encrypted source on return and on a throw; the decrypted copy doesn't
    // depend on it.
    StreamHolder in{file, file->openPlainStream(path)};
    if (!in.stream)
        throw MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM);
    std::unique_ptr<MsOleBufferdStream> out(new MsOleBufferdStream);
    docStream->decryptStreamToStream(in.stream, out.get(), type);
    return out.release();
}

} // namespace MsOleCompNS
