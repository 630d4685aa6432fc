/*
 * Finds out whether an Excel workbook in an OLE file is encrypted, checks passwords and returns
 * decrypted streams. XlsDecryptor opens the workbook stream and reads its leading records with
 * XlsBiffRecord until it meets FILEPASS, from which getDecryptRecord picks the XOR, 40-bit RC4 or
 * CryptoAPI handler. parseCryptoInfo must fill that handler before a password is verified. For the
 * workbook, setup then prepares the output and a walk over the records puts back the parts stored
 * in plain; summary streams take another path, through decryptSummarySetup.
 */
#include "MsXlsDecryptor.h"

#include <algorithm>
#include <cstring>

namespace MsOleCompNS {

// The password of the published format for workbooks whose author gave
// none. Tried only after the caller's password failed; never logged.
const char* const kXlsDefaultPassword = "VelvetSweatshop";

namespace {

const char kWorkbook[] = "Workbook";
const char kBook[] = "Book";
const char kSummary[] = "\005SummaryInformation";
const char kDocSummary[] = "\005DocumentSummaryInformation";
const char kEncryption[] = "encryption";

constexpr int kRC4BlockSize = 1024;
// The data of an Excel 5/95 FILEPASS: the XOR key and the verifier.
constexpr unsigned short kBiff5FilePassLength = 4;
constexpr unsigned kVerifierHashSize = 20;

ZtOleDirPath pathOf(const char* name)
{
    return ZtOleDirPath{1, {name, nullptr, nullptr, nullptr}};
}

// Closes the stream when the scope is left, also by an exception; a null stream is allowed.
struct StreamHolder {
    const MsOleCompFile* file;
    ZtOleCompStream* stream;
    ~StreamHolder()
    {
        if (stream)
            file->OLEcloseStream(stream);
    }
};

bool isPath(const ZtOleDirPath* path, const char* name)
{
    ZtOleDirPath p = pathOf(name);
    return XlsDecryptor::isEqualPath(path, &p);
}

// The size the output is made for: a stated size the stream's chain does
// not reach is damage.
int64_t streamSizeBySeek(ZtOleCompStream* s)
{
    int64_t end = s->OLEseek(0, 2);
    if (end < 0)
        end = s->GetStreamSize();
    s->OLEseek(0, 0);
    if (!MsOleCompUtil::canRead(s, 0, end))
        throw MsOleCompError(MsOleCompError::CANNOT_READ_STREAM);
    return end;
}

} // namespace

// ---- XlsBiffRecord --------------------------------------------------------------

XlsBiffRecord::XlsBiffRecord()
    : stream(nullptr), buffer(BUFFER_SIZE), bufferStart(0), pos(0), avail(0), type(0), length(0),
      ended(false)
{}

XlsBiffRecord::XlsBiffRecord(ZtOleCompStream* s) : XlsBiffRecord()
{
    SetStream(s);
}

void XlsBiffRecord::SetStream(ZtOleCompStream* s)
{
    stream = s;
    pos = avail = 0;
    bufferStart = s ? s->OLEtell() : 0;
    ended = false;
}

unsigned XlsBiffRecord::Seek(unsigned position)
{
    // The stream runs ahead of the reader by the buffered bytes: with the stream at 4096 and 1000
    // bytes unread, the old position returned is 3096.
    const int64_t before = stream ? int64_t(stream->OLEtell()) - int64_t(avail) : 0;
    pos = avail = 0;
    ended = false;
    if (stream)
        stream->OLEseek(static_cast<int>(std::min<unsigned>(position, 0x7FFFFFFF)), 0);
    bufferStart = stream ? stream->OLEtell() : 0;
    return static_cast<unsigned>(std::max<int64_t>(before, 0));
}

unsigned XlsBiffRecord::Tell() const
{
    return static_cast<unsigned>(bufferStart + static_cast<int64_t>(pos));
}

// Unread bytes lie at buffer[pos] to buffer[pos + avail - 1]. They are moved to the front to make
// room, which makes earlier pointers into the record stale. Returns the number of bytes added, 0
// when there is no stream, no room or nothing read.
int XlsBiffRecord::GetData()
{
    if (pos > 0) {
        std::memmove(buffer.data(), buffer.data() + pos, avail);
        bufferStart += static_cast<int64_t>(pos);
        pos = 0;
    }
    if (!stream || avail >= buffer.size())
        return 0;
    int got = stream->OLEread(buffer.data() + avail, static_cast<unsigned>(buffer.size() - avail));
    if (got <= 0)
        return 0;
    avail += static_cast<size_t>(got);
    return got;
}

// Leaves a made-up EOF record of four bytes in the buffer, so that code looking at the current
// record finds an empty one. The ended flag keeps GetRecord at this answer until Seek or SetStream
// clears it.
int XlsBiffRecord::endOfRecords()
{
    ended = true;
    pos = 0;
    avail = 4;
    bufferStart = 0;
    buffer[0] = 0x0A;
    buffer[1] = buffer[2] = buffer[3] = 0;
    type = REC_EOF;
    length = 0;
    return 1;
}

// Returns 0 with a record loaded and 1 at the end. Without SkipRecord in between, the same record
// is read again. A cut-off or overlong record counts as the end, not as an error.
int XlsBiffRecord::GetRecord()
{
    if (ended)
        return endOfRecords();
    if (avail < 4) {
        GetData();
        if (avail < 4)
            return endOfRecords();
    }
    const unsigned char* p = buffer.data() + pos;
    // The type is folded so that the BOF variants become one: 0x0209, 0x0409 and 0x0809 all give
    // 0x0009. Other types with high byte 0x08, such as 0x0863, stay whole; elsewhere only bits
    // 0x11 of the high byte are kept, so 0x0194 is unchanged.
    unsigned char high = p[1];
    if (!(high == 0x08 && p[0] != 0x09))
        high &= 0x11;
    type = static_cast<unsigned short>(p[0] | (high << 8));
    length = static_cast<unsigned short>(p[2] | (p[3] << 8));
    if (length > MAX_RECORD_LENGTH)
        return endOfRecords();
    // GetData may shift the bytes under p, so type and length had to be copied out before this
    // point.
    if (avail < 4u + length) {
        GetData();
        if (avail < 4u + length)
            return endOfRecords();
    }
    return 0;
}

void XlsBiffRecord::SkipRecord()
{
    if (ended)
        return;
    const size_t n = std::min<size_t>(avail, 4u + length);
    pos += n;
    avail -= n;
}

// Offsets count from the record header, so data begin at 4 and the limit is 4 + length. The 64-bit
// sum keeps 32-bit sizes from the file from wrapping. With length 54, checkRange(10, 48) just
// passes and one byte more throws.
void XlsBiffRecord::checkRange(uint64_t at, uint64_t n) const
{
    if (at + n > 4u + uint64_t(length))
        throw MsOleCompError(MsOleCompError::INVALID_OFFSET);
}

const unsigned char* XlsBiffRecord::at(unsigned p, unsigned n, const unsigned char* data) const
{
    // With data given, p counts from that pointer and nothing is checked; the caller vouches for p
    // + n bytes.
    if (data)
        return data + p;
    checkRange(p, n);
    return getRecordData() + p;
}

unsigned short XlsBiffRecord::GetWord(unsigned p, const unsigned char* data) const
{
    const unsigned char* b = at(p, 2, data);
    return static_cast<unsigned short>(b[0] | (b[1] << 8));
}

uint32_t XlsBiffRecord::GetDword(unsigned p, const unsigned char* data) const
{
    const unsigned char* b = at(p, 4, data);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

int32_t XlsBiffRecord::GetLong(unsigned p, const unsigned char* data) const
{
    return static_cast<int32_t>(GetDword(p, data));
}

double XlsBiffRecord::GetDouble(unsigned p, const unsigned char* data) const
{
    const unsigned char* b = at(p, 8, data);
    uint64_t bits = 0;
    for (int k = 7; k >= 0; --k)
        bits = (bits << 8) | b[k];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void XlsBiffRecord::getUnicode(UnicodeString& out, unsigned char flags, unsigned short count,
                               const unsigned char* data)
{
    if (!data)
        return;
    // Two optional fields stand before the characters: 4 bytes with flag 0x04, 2 bytes with flag
    // 0x08. They are skipped and the text is appended to out. The caller must supply
    // getUnicodeLength bytes.
    if (flags & 0x04)
        data += 4;
    if (flags & 0x08)
        data += 2;
    for (unsigned i = 0; i < count; ++i) {
        if (flags & 0x01) {
            out.append(static_cast<UChar>(data[0] | (data[1] << 8)));
            data += 2;
        } else {
            out.append(static_cast<UChar>(*data++));
        }
    }
}

unsigned XlsBiffRecord::getUnicodeLength(unsigned char flags, unsigned short count)
{
    // Ten characters with flags 0x0D take 20 + 4 + 2 = 26 bytes. What follows the characters is
    // not counted.
    return ((flags & 0x01) ? 2u * count : count) + ((flags & 0x04) ? 4 : 0) +
           ((flags & 0x08) ? 2 : 0);
}

// ---- XlsDecryptRecord -----------------------------------------------------------

XlsDecryptRecord::~XlsDecryptRecord() {}

bool XlsDecryptRecord::isDocPropsEncrypted(bool) const
{
    return false;
}

bool XlsDecryptRecord::decryptSummarySetup(MsOleCompFile*)
{
    return false;
}

MsOleCompStream* XlsDecryptRecord::decryptSummaryStream(MSO_DIRTYPE)
{
    return nullptr;
}

MsOleCompStream* XlsDecryptRecord::decryptSummaryStorage(const ZtOleDirPath*)
{
    return nullptr;
}

XlsDecryptRecord* XlsDecryptRecord::getDecryptRecord(const XlsBiffRecord& filepass)
{
    // Excel 5/95 knew only XOR obfuscation and wrote its key and verifier
    // without the method word in front.
    if (filepass.getLength() == kBiff5FilePassLength)
        return new XlsDecryptRecordXOR;
    // Offsets include the 4-byte record header: method at 4, major version at 6, minor at 8. The
    // caller owns the object returned.
    const unsigned short method = filepass.GetWord(4);
    if (method == 0)
        return new XlsDecryptRecordXOR;
    if (method == 1) {
        const unsigned short major = filepass.GetWord(6);
        filepass.GetWord(8); // vMinor: read, not tested
        if (major == 1)
            return new XlsDecryptRecordRC4_40bit;
        if (major >= 2 && major <= 4)
            return new XlsDecryptRecordRC4_CryptoAPI;
    }
    throw MsOleCompError(MsOleCompError::UNSUPPORTED_ALGORITHM);
}

unsigned short XlsDecryptRecord::getUncryptSize(const XlsBiffRecord& record)
{
    // Tells how many bytes from the record's start, header included, are stored in plain. They
    // still take up RC4 key stream, so the RC4 setup runs over them too and setRecord then writes
    // the plain ones back.
    switch (record.getType()) {
    case XlsBiffRecord::REC_BOF:
    case XlsBiffRecord::REC_FILEPASS:
    case 0x00E1: // INTERFACEHDR
    case 0x0138: // RRDHEAD
    case 0x0194: // USREXCL
    case 0x0195: // FILELOCK
    case 0x0196: // RRDINFO
        return static_cast<unsigned short>(4 + record.getLength());
    case XlsBiffRecord::REC_BOUNDSHEET:
        // The header and the stream position of the sheet.
        return static_cast<unsigned short>(std::min(8, 4 + record.getLength()));
    default:
        return 4;
    }
}

void XlsDecryptRecord::setRecord(unsigned short plainSize, const XlsBiffRecord& record,
                                 std::vector<unsigned char>& out, unsigned position)
{
    const size_t n = std::min<size_t>(plainSize, 4u + record.getLength());
    if (uint64_t(position) + n > out.size())
        return; // the walk reads the same stream the output was sized from
    std::memcpy(out.data() + position, record.getRecordData(), n);
    // The type becomes 0x00E4, so the output no longer shows a FILEPASS record, while length and
    // data stay and no later offset moves.
    if (record.getType() == XlsBiffRecord::REC_FILEPASS) {
        out[position] = 0xE4;
        out[position + 1] = 0x00;
    }
}

void XlsDecryptRecord::decrypt(ZtOleCompStream* source, std::vector<unsigned char>& out)
{
    // Needs setup to have sized out. position repeats the record's offset in the source, so both
    // streams keep the same layout.
    XlsBiffRecord reader(source);
    reader.Seek(0);
    if (reader.GetRecord() != 0)
        return;
    int depth = 0;
    unsigned position = 0;
    for (;;) {
        const unsigned short type = reader.getType();
        // depth counts open BOF records. A chart inside a sheet takes it from 1 to 2 and back; at
        // 0 only another BOF goes on, and anything else ends the walk. Bytes after that stay as
        // setup left them.
        if (depth == 0) {
            if (type != XlsBiffRecord::REC_BOF)
                break;
            depth = 1;
        } else if (type == XlsBiffRecord::REC_BOF) {
            ++depth;
        } else if (type == XlsBiffRecord::REC_EOF) {
            --depth;
        }
        setRecord(getUncryptSize(reader), reader, out, position);
        position += 4u + reader.getLength();
        reader.SkipRecord();
        if (reader.GetRecord() != 0)
            break;
    }
}

XlsOleCompStream* XlsDecryptRecord::decryptStreamToStream(ZtOleCompStream* source,
                                                          const UnicodeString& password)
{
    std::unique_ptr<XlsOleCompStream> s(new XlsOleCompStream);
    // The order matters: setup sizes the output, and decrypt then writes over it. The password is
    // taken as already verified. If either step throws, unique_ptr frees the stream; otherwise the
    // caller owns it.
    setup(source, password, s->getData());
    decrypt(source, s->getData());
    s->OLEseek(0, 0);
    return s.release();
}

MsOleCompError::ErrorCode XlsDecryptRecord::verifyPassword(const UnicodeString& password)
{
    // Before parseCryptoInfo has run, verifierInfo is null and the ciphers answer with their
    // invalid cipher type code.
    return getCipher()->verifyPassword(password, verifierInfo.get());
}

// ---- XOR ------------------------------------------------------------------------

VerifierInfo* XlsDecryptRecordXOR::parseCryptoInfo(const XlsBiffRecord& filepass)
{
    verifierInfo.reset(new VerifierInfo);
    verifierInfo->fileType = MS_FILE_EXCEL;
    verifierInfo->cipherType = AbsCipher::XOR_METHOD1;
    // The short record has the key at 4 and the verifier at 6; with the method word in front they
    // stand at 6 and 8.
    const unsigned at = filepass.getLength() == kBiff5FilePassLength ? 4 : 6;
    verifierInfo->xorKey = filepass.GetWord(at);
    verifierInfo->xorVerifier = filepass.GetWord(at + 2);
    return verifierInfo.get();
}

void XlsDecryptRecordXOR::setup(ZtOleCompStream* source, const UnicodeString& password,
                                std::vector<unsigned char>& out)
{
    char bytes[XLS_XOR_VALID_PASSWORD_LEN];
    int n = XlsXor::makeAsciiPassword(password, bytes);
    key.assign(bytes, bytes + n);
    // Zeros hold the place of each byte until setRecord fills it; what the record walk does not
    // reach remains zero.
    out.assign(static_cast<size_t>(std::max<int64_t>(streamSizeBySeek(source), 0)), 0);
}

void XlsDecryptRecordXOR::setRecord(unsigned short plainSize, const XlsBiffRecord& record,
                                    std::vector<unsigned char>& out, unsigned position)
{
    XlsDecryptRecord::setRecord(plainSize, record, out, position);
    const size_t total = 4u + record.getLength();
    const size_t plain = std::min<size_t>(plainSize, total);
    if (uint64_t(position) + total > out.size() || plain == total)
        return;
    // The array position of a record's bytes follows from where the record
    // ends, not from where its data start.
    const int index = static_cast<int>((uint64_t(position) + plain + record.getLength()) % 16);
    // A BOUNDSHEET record at position 100 with 20 data bytes has plain 8 and total 24, so index is
    // (100 + 8 + 20) % 16 = 0 and 16 bytes are decrypted.
    cipher.decrypt2(record.getRecordData() + plain, out.data() + position + plain,
                    static_cast<int>(total - plain), key.data(), static_cast<int>(key.size()),
                    index);
}

// ---- RC4 ------------------------------------------------------------------------

void XlsDecryptRecordRC4::setup(ZtOleCompStream* source, const UnicodeString& password,
                                std::vector<unsigned char>& out)
{
    const int64_t size = streamSizeBySeek(source);
    std::vector<unsigned char> preKey = rc4()->GeneratePreKey(password, verifierInfo.get());
    out.clear();
    out.reserve(static_cast<size_t>(std::max<int64_t>(size, 0)));
    unsigned char block[kRC4BlockSize];
    // A stream of 2500 bytes gives blocks 0 and 1 of 1024 bytes and block 2 of 452, each with its
    // own key. Blocks ignore record borders, so plain bytes pass through RC4 as well and come out
    // garbled until decrypt restores them.
    for (int64_t at = 0; at < size; at += kRC4BlockSize) {
        const int n = static_cast<int>(std::min<int64_t>(kRC4BlockSize, size - at));
        if (source->OLEseek(static_cast<int>(at), 0) != at || source->OLEread(block, n) != n)
            throw MsOleCompError(MsOleCompError::CANNOT_READ_STREAM);
        std::vector<unsigned char> key =
            rc4()->GeneratePostKey(preKey, static_cast<int>(at / kRC4BlockSize));
        rc4()->decrypt(block, block, n, key.data(), static_cast<int>(key.size()));
        out.insert(out.end(), block, block + n);
    }
}

VerifierInfo* XlsDecryptRecordRC4_40bit::parseCryptoInfo(const XlsBiffRecord& filepass)
{
    // Salt, verifier and verifier hash, 16 bytes each, follow the header, method and two version
    // words: 4 + 2 + 2 + 2 = 10. One test covers all three copies.
    filepass.checkRange(10, 48);
    const unsigned char* r = filepass.getRecordData();
    header.salt.assign(r + 10, r + 26);
    header.encryptedVerifier.assign(r + 26, r + 42);
    header.encryptedVerifierHash.assign(r + 42, r + 58);
    verifierInfo.reset(new VerifierInfo);
    verifierInfo->fileType = MS_FILE_EXCEL;
    verifierInfo->cipherType = AbsCipher::RC4_40BIT;
    // Points into this object, so verifierInfo must not be used after it is gone.
    verifierInfo->verifierData = &header;
    return verifierInfo.get();
}

VerifierInfo* XlsDecryptRecordRC4_CryptoAPI::parseCryptoInfo(const XlsBiffRecord& filepass)
{
    flags = filepass.GetDword(10);
    const uint64_t headerSize = filepass.GetDword(14);
    filepass.checkRange(18, headerSize);
    // The key size lies 16 bytes into the header, at 18 + 16 = 34. A header under 20 bytes does
    // not contain it and counts as 0, which checkKeySize turns into 40 bits.
    keySize = RC4CryptoAPI::checkKeySize(headerSize >= 20 ? filepass.GetDword(34) : 0);
    cipher.setKeySize(keySize);
    // The four bytes at 18 + headerSize are passed over. With headerSize 126 the salt starts at
    // 148, the verifier at 164, the hash size at 180 and the hash at 184; the test covers
    // everything up to the hash.
    filepass.checkRange(22 + headerSize, 16 + 16 + 4);
    const unsigned char* r = filepass.getRecordData();
    verifier.salt.assign(r + 22 + headerSize, r + 38 + headerSize);
    verifier.encryptedVerifier.assign(r + 38 + headerSize, r + 54 + headerSize);
    const uint64_t hashSize = filepass.GetDword(static_cast<unsigned>(54 + headerSize));
    // The hash must have the 20 bytes of a SHA-1 digest, the length RC4CryptoAPI compares.
    if (hashSize != kVerifierHashSize)
        throw MsOleCompError(MsOleCompError::UNSUPPORTED_ALGORITHM);
    filepass.checkRange(58 + headerSize, hashSize);
    verifier.encryptedVerifierHash.assign(r + 58 + headerSize, r + 58 + headerSize + hashSize);
    verifierInfo.reset(new VerifierInfo);
    verifierInfo->fileType = MS_FILE_EXCEL;
    verifierInfo->cipherType = AbsCipher::RC4_CRYPTOAPI;
    verifierInfo->verifierData = &verifier;
    return verifierInfo.get();
}

bool XlsDecryptRecordRC4_CryptoAPI::isDocPropsEncrypted(bool bookStreamExists) const
{
    // Flag 0x08 set means the properties were left in plain. A "Book" stream in the file also
    // gives false.
    return !bookStreamExists && (flags & 0x08) == 0;
}

bool XlsDecryptRecordRC4_CryptoAPI::decryptSummarySetup(MsOleCompFile* file)
{
    summary.setup(file, MSO_DIR_ENCRYPTION,
                  cipher.GeneratePreKey(file->getPassword(), verifierInfo.get()), &cipher);
    return summary.parse();
}

MsOleCompStream* XlsDecryptRecordRC4_CryptoAPI::decryptSummaryStream(MSO_DIRTYPE type)
{
    return summary.decryptStream(type);
}

MsOleCompStream* XlsDecryptRecordRC4_CryptoAPI::decryptSummaryStorage(const ZtOleDirPath* path)
{
    return path ? summary.decryptStorage(*path) : nullptr;
}

// ---- XlsDecryptor ---------------------------------------------------------------

bool XlsDecryptor::isEqualPath(const ZtOleDirPath* a, const ZtOleDirPath* b)
{
    // Null paths and a count outside 0 to 4 never match; two empty paths do. Names are compared
    // with case.
    if (!a || !b || a->count != b->count || a->count < 0 || a->count > 4)
        return false;
    for (int i = 0; i < a->count; ++i) {
        if (!a->names[i] || !b->names[i] || std::strcmp(a->names[i], b->names[i]) != 0)
            return false;
    }
    return true;
}

MsOleCompError::ErrorCode XlsDecryptor::checkFILEPASS(XlsBiffRecord& record,
                                                      std::unique_ptr<XlsDecryptRecord>* out) const
{
    record.Seek(0);
    if (record.GetRecord() != 0)
        return MsOleCompError::NOT_ENCRYPTED;
    // FILEPASS is looked for only at the start, after an optional BOF and an optional WRITEPROT.
    // Any other record there means the workbook is not encrypted.
    if (record.getType() == XlsBiffRecord::REC_BOF) {
        record.SkipRecord();
        if (record.GetRecord() != 0)
            return MsOleCompError::NOT_ENCRYPTED;
    }
    if (record.getType() == XlsBiffRecord::REC_WRITEPROT) {
        record.SkipRecord();
        if (record.GetRecord() != 0)
            return MsOleCompError::NOT_ENCRYPTED;
    }
    if (record.getType() != XlsBiffRecord::REC_FILEPASS)
        return MsOleCompError::NOT_ENCRYPTED;
    // A null out asks only whether FILEPASS exists, so an unsupported method raises no exception.
    // Otherwise *out is set last and keeps its old value if parsing throws.
    if (out) {
        std::unique_ptr<XlsDecryptRecord> made(XlsDecryptRecord::getDecryptRecord(record));
        made->parseCryptoInfo(record);
        *out = std::move(made);
    }
    return MsOleCompError::NO_ERROR;
}

const char* XlsDecryptor::workbookStreamName() const
{
    // A workbook of Excel 5/95 has its records in "Book"; a file holding
    // both streams is read from "Workbook", as the filter reads it.
    ZtOleDirPath wb = pathOf(kWorkbook);
    if (file->hasPlainStream(&wb))
        return kWorkbook;
    ZtOleDirPath book = pathOf(kBook);
    return file->hasPlainStream(&book) ? kBook : nullptr;
}

bool XlsDecryptor::isWorkbookPath(const ZtOleDirPath* path) const
{
    if (!isPath(path, kWorkbook) && !isPath(path, kBook))
        return false;
    const char* name = workbookStreamName();
    return name && isPath(path, name);
}

MsOleCompError::ErrorCode
XlsDecryptor::checkEncryptedWorkbook(std::unique_ptr<XlsDecryptRecord>* out) const
{
    const char* name = workbookStreamName();
    if (!name)
        return MsOleCompError::CANNOT_OPEN_STREAM;
    ZtOleDirPath p = pathOf(name);
    StreamHolder s{file, file->openPlainStream(&p)};
    if (!s.stream)
        return MsOleCompError::CANNOT_OPEN_STREAM;
    XlsBiffRecord record(s.stream);
    // The handler copies what it needs from the record, so *out stays usable after the stream is
    // closed.
    return checkFILEPASS(record, out);
}

bool XlsDecryptor::isEncryptedFile() const
{
    if (!workbookStreamName())
        return true;
    return checkEncryptedWorkbook(nullptr) != MsOleCompError::NOT_ENCRYPTED;
}

MsOleCompError::ErrorCode XlsDecryptor::verifyPassword(const UnicodeString& password) const
{
    std::unique_ptr<XlsDecryptRecord> record;
    MsOleCompError::ErrorCode rc;
    // Parsing may throw; callers of this method get the code instead. The default password is not
    // tried here.
    try {
        rc = checkEncryptedWorkbook(&record);
    } catch (const MsOleCompError& e) {
        return e.getCode();
    }
    if (rc != MsOleCompError::NO_ERROR)
        return rc;
    if (!record)
        return MsOleCompError::UNSUPPORTED_ALGORITHM;
    return record->verifyPassword(password) != MsOleCompError::NO_ERROR
               ? MsOleCompError::PASSWORD_INVALID
               : MsOleCompError::NO_ERROR;
}

bool XlsDecryptor::isEncryptedStream(const ZtOleDirPath* path) const
{
    std::unique_ptr<XlsDecryptRecord> record;
    MsOleCompError::ErrorCode rc;
    if (isWorkbookPath(path)) {
        try {
            rc = checkEncryptedWorkbook(&record);
        } catch (const MsOleCompError& e) {
            rc = e.getCode();
        }
        return rc == MsOleCompError::NO_ERROR || rc == MsOleCompError::UNSUPPORTED_ALGORITHM;
    }
    ZtOleDirPath wb = pathOf(kWorkbook);
    if (!file->hasPlainStream(&wb))
        return false;
    try {
        rc = checkEncryptedWorkbook(&record);
    } catch (const MsOleCompError& e) {
        rc = e.getCode();
    }
    if (rc != MsOleCompError::NO_ERROR)
        return rc == MsOleCompError::UNSUPPORTED_ALGORITHM;
    if (!record || record->getVerifierInfo()->cipherType != AbsCipher::RC4_CRYPTOAPI)
        return false;
    if (!isPath(path, kSummary) && !isPath(path, kDocSummary))
        return false;
    ZtOleDirPath book = pathOf(kBook);
    return record->isDocPropsEncrypted(file->hasPlainStream(&book));
}

ZtOleCompStream* XlsDecryptor::decryptStreamWorkbook(const ZtOleDirPath* path)
{
    StreamHolder source{file, file->openPlainStream(path)};
    if (!source.stream)
        throw MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM);
    std::unique_ptr<XlsDecryptRecord> record;
    XlsBiffRecord reader(source.stream);
    MsOleCompError::ErrorCode rc = checkFILEPASS(reader, &record);
    if (rc != MsOleCompError::NO_ERROR)
        throw MsOleCompError(rc);
    // The file's password goes first, then the default. password ends as the one that passed, and
    // the stream is decrypted with it.
    UnicodeString password = file->getPassword();
    if (record->verifyPassword(password) != MsOleCompError::NO_ERROR) {
        password = UnicodeString(kXlsDefaultPassword, -1, US_INV);
        if (record->verifyPassword(password) != MsOleCompError::NO_ERROR)
            throw MsOleCompError(MsOleCompError::PASSWORD_INVALID);
    }
    return record->decryptStreamToStream(source.stream, password);
}

ZtOleCompStream* XlsDecryptor::decryptStream(const ZtOleDirPath* path)
{
    if (isWorkbookPath(path))
        return decryptStreamWorkbook(path);
    std::unique_ptr<XlsDecryptRecord> record;
    MsOleCompError::ErrorCode rc = checkEncryptedWorkbook(&record);
    if (rc != MsOleCompError::NO_ERROR)
        throw MsOleCompError(rc);
    if (!record)
        throw MsOleCompError(MsOleCompError::UNSUPPORTED_ALGORITHM);
    // Only RC4 CryptoAPI keeps the properties in the "encryption" stream;
    // a workbook without it has none.
    ZtOleDirPath enc = pathOf(kEncryption);
    const bool summaryKind = isPath(path, kSummary) || isPath(path, kDocSummary);
    // A summary without the "encryption" stream gives null, not an exception, so callers must test
    // the result.
    if (summaryKind && !file->hasPlainStream(&enc))
        return nullptr;
    if (!record->decryptSummarySetup(file))
        throw MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM);
    if (isPath(path, kSummary))
        return record->decryptSummaryStream(MSO_DIR_SUMMARY_INFORMATION);
    if (isPath(path, kDocSummary))
        return record->decryptSummaryStream(MSO_DIR_DOC_SUMMARY_INFORMATION);
    return record->decryptSummaryStorage(path);
}

} // namespace MsOleCompNS
