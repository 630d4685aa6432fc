/*
 * Turns the encrypted streams of a presentation into streams that read as plain data. The first
 * decryptStream call runs initialise, which collects the extents of the document stream, checks
 * the password and derives the pre-key; createDecryptStream then picks a stream class by the last
 * name of the path. That stream's parse cuts its source into extents, and OLEread later serves
 * bytes from them, decrypting an extent when a read first reaches it. A negative persistId marks
 * an extent that is copied as it stands, while other values go to convertExtentData. The streams
 * keep a pointer to the decryptor for keys and extents, so it must outlive them.
 */
#include "MsPptDecryptor.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace MsOleCompNS {

// The password of the published format for presentations whose author
// gave none. Tried only after the caller's password failed; never logged.
const char* const kPptDefaultPassword = "/01Hannes Ruescher/01";

namespace {

constexpr int kRecordHeaderSize = 8;
constexpr int kUidSize = 16;
constexpr int kMetafileHeaderSize = 34;
constexpr int kCurrentUserTokenOffset = 12;

struct StreamHolder {
    const MsOleCompFile* file;
    ZtOleCompStream* stream;
    ~StreamHolder()
    {
        if (stream)
            file->OLEcloseStream(stream);
    }
};

// Writes the lowest byte first whatever the byte order of the machine: 0x01020304 becomes 04 03 02
// 01.
void putLE32(unsigned char* p, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<unsigned char>(v >> (8 * k));
}

} // namespace

// ---- PptDecryptor ---------------------------------------------------------------

PptDecryptor::PptDecryptor(MsOleCompFile* f)
    : AbsDecryptor(f), initialised(false), summaryParsed(false)
{}

PptDecryptor::~PptDecryptor() {}

// The mere presence of the stream in the root decides; its content is not read here.
bool PptDecryptor::isEncryptedSummary() const
{
    ZtOleDirPath p = {
        1, {MsOleCompUtil::getDirName(MSO_DIR_ENCRYPTED_SUMMARY), nullptr, nullptr, nullptr}};
    return file->hasPlainStream(&p);
}

// The null extent set asks for the encryption data alone, so a query leaves the extents gathered
// by initialise untouched.
bool PptDecryptor::getEncInfo(PptEncInfo& info) const
{
    return info.parse(file, nullptr);
}

bool PptDecryptor::isEncryptedFile() const
{
    // The lookup by name is cheaper than walking the edit chain, so it goes first. A document
    // whose records cannot be parsed counts as not encrypted.
    if (isEncryptedSummary())
        return true;
    PptEncInfo info;
    return getEncInfo(info) && info.isEncrypted;
}

// Works on a local cipher, so testing a password does not disturb the pre-key or cipher of streams
// already open. The default password is not tried here; a document without encryption gives
// OTHER_ERROR.
MsOleCompError::ErrorCode PptDecryptor::verifyPassword(const UnicodeString& password) const
{
    PptEncInfo info;
    if (!getEncInfo(info) || !info.isEncrypted)
        return MsOleCompError::OTHER_ERROR;
    VerifierInfo v;
    // The verifier info points into info, so info has to live until the check is done.
    info.setVerifierInfo(v);
    RC4CryptoAPI c(info.keySize);
    return c.verifyPassword(password, &v);
}

bool PptDecryptor::isEncryptedStream(const ZtOleDirPath* path) const
{
    // With an encrypted summary present the answer is true even for a null or malformed path,
    // because this test precedes the path check.
    if (isEncryptedSummary())
        return true;
    if (!path || path->count < 1 || path->count > 4 || !path->names[path->count - 1])
        return false;
    // The last name of the path decides, whatever storage it lies in. Without an encrypted summary
    // the two property streams are plain even in an encrypted document.
    const MSO_DIRTYPE kind = MsOleCompUtil::getDirType(path->names[path->count - 1]);
    if (kind == MSO_DIR_SUMMARY_INFORMATION || kind == MSO_DIR_DOC_SUMMARY_INFORMATION)
        return false;
    return isEncryptedFile();
}

// Needs the pre-key that initialise stores; persistId serves as the block number that makes the
// key differ between objects.
std::vector<unsigned char> PptDecryptor::GeneratePostKey(int persistId) const
{
    return cipher.GeneratePostKey(preKey, persistId);
}

// The input and output may be the same buffer; parseHeader decrypts its header in place that way.
void PptDecryptor::decrypt(const unsigned char* in, unsigned char* out, int length,
                           const unsigned char* key, int keyLength) const
{
    cipher.decrypt(in, out, length, key, keyLength);
}

void PptDecryptor::decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                           const std::vector<unsigned char>& key) const
{
    cipher.decrypt(in, out, key);
}

void PptDecryptor::initialise()
{
    // An earlier attempt may have thrown after adding extents, so each attempt starts from an
    // empty set.
    extents.clear();
    PptEncInfo info;
    if (!info.parse(file, &extents) || !info.isEncrypted)
        throw MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM);
    VerifierInfo v;
    info.setVerifierInfo(v);
    // The key length comes from the file and must be set before the password check, which derives
    // a key of that length.
    cipher.setKeySize(info.keySize);
    UnicodeString password = file->getPassword();
    if (cipher.verifyPassword(password, &v) != MsOleCompError::NO_ERROR) {
        password = UnicodeString(kPptDefaultPassword, -1, US_INV);
        if (cipher.verifyPassword(password, &v) != MsOleCompError::NO_ERROR)
            throw MsOleCompError(MsOleCompError::PASSWORD_INVALID);
    }
    // By now password holds whichever of the two candidates passed, and the pre-key must come from
    // that one.
    preKey = cipher.GeneratePreKey(password, &v);
    summary.setup(file, MSO_DIR_ENCRYPTED_SUMMARY, preKey, &cipher);
    // A failure is remembered instead of thrown, so the document, picture and user streams can
    // still be opened; only a request for a property stream then fails.
    summaryParsed = summary.parse();
    // Set last: if a step above throws, the next decryptStream call runs the whole setup again.
    initialised = true;
}

// Expects initialise to have run. Errors are thrown, but a null result can still come from the
// summary branch. The three stream classes are handed over to the caller, who owns the result.
ZtOleCompStream* PptDecryptor::createDecryptStream(const ZtOleDirPath* path)
{
    if (!path || path->count < 1 || path->count > 4 || !path->names[path->count - 1])
        throw MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM);
    const MSO_DIRTYPE kind = MsOleCompUtil::getDirType(path->names[path->count - 1]);
    if (kind == MSO_DIR_SUMMARY_INFORMATION || kind == MSO_DIR_DOC_SUMMARY_INFORMATION) {
        if (!summaryParsed)
            throw MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM);
        // A summary without that set: the document has none.
        return summary.decryptStream(kind);
    }
    std::unique_ptr<PptConvertExtentStream> s;
    switch (kind) {
    case MSO_DIR_CURRENT_USER:
        s.reset(new PptDecryptCurrentUserStream);
        break;
    case MSO_DIR_POWERPOINT_DOCUMENT:
        s.reset(new PptDecryptDocumentStream);
        break;
    case MSO_DIR_PICTURES:
        s.reset(new PptDecryptPicturesStream);
        break;
    default:
        throw MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM);
    }
    ZtOleCompStream* source = file->openPlainStream(path);
    // parse stores the source before it checks anything, so when it fails the destructor of s
    // deletes the source during the throw.
    if (!source || !s->parse(this, source))
        throw MsOleCompError(MsOleCompError::CANNOT_OPEN_STREAM);
    return s.release();
}

ZtOleCompStream* PptDecryptor::decryptStream(const ZtOleDirPath* path)
{
    // The setup is put off until a stream is wanted, so a wrong password shows up here as an
    // exception and not in the constructor.
    if (!initialised)
        initialise();
    return createDecryptStream(path);
}

// ---- PptEncryptedRecord ---------------------------------------------------------

PptEncryptedRecord::PptEncryptedRecord(const PptDecryptor* d, ZtOleCompStream* s)
    : decryptor(d), source(s)
{}

bool PptEncryptedRecord::parseHeader(int persistId, MSORecordHeader& h, unsigned char* raw)
{
    return parseHeader(decryptor->GeneratePostKey(persistId), h, raw);
}

// Reads from where the source stands, so the caller seeks to the record first. The bytes that go
// to raw are the decrypted ones.
bool PptEncryptedRecord::parseHeader(const std::vector<unsigned char>& key, MSORecordHeader& h,
                                     unsigned char* raw)
{
    unsigned char bytes[kRecordHeaderSize];
    if (!source || source->OLEread(bytes, kRecordHeaderSize) != kRecordHeaderSize)
        return false;
    decryptor->decrypt(bytes, bytes, kRecordHeaderSize, key.data(), static_cast<int>(key.size()));
    h.decode(bytes);
    if (raw)
        std::memcpy(raw, bytes, kRecordHeaderSize);
    return true;
}

// ---- PptConvertExtentStream -----------------------------------------------------

PptConvertExtentStream::PptConvertExtentStream()
    : decryptor(nullptr), source(nullptr), currentStart(-1), currentEnd(-1)
{}

PptConvertExtentStream::~PptConvertExtentStream()
{
    // The source came from the file's plain open; closing it there is
    // deleting it.
    delete source;
}

// Takes ownership of the stream even when it returns false. The members are set before the virtual
// parse() runs because the overrides read size, source and decryptor.
bool PptConvertExtentStream::parse(PptDecryptor* d, ZtOleCompStream* s)
{
    decryptor = d;
    source = s;
    size = s ? s->GetStreamSize() : 0;
    position = 0;
    // Extents are read whole: the stated size must be really there.
    return s && MsOleCompUtil::canRead(s, 0, size) && parse();
}

// Walks the stream from 0 and lets the subclass name the extent at each position. An answer with
// an end below 1 means the length must come from the encrypted record header. An empty stream
// succeeds with no extents.
bool PptConvertExtentStream::parse()
{
    int64_t at = 0;
    PptEncryptedRecord record(decryptor, source);
    while (at < size) {
        PptExtentCnvInf answer;
        if (!getExtentConvInfo(at, answer))
            return false;
        PptExtentCnvInf extent(at, answer.end, answer.persistId);
        MSORecordHeader header;
        if (answer.end < 1) {
            // OLEseek takes an int, so an offset beyond its range is refused before the cast could
            // change it.
            if (at > 0x7FFFFFFF || source->OLEseek(static_cast<int>(at), 0) != at ||
                !record.parseHeader(answer.persistId, header, nullptr))
                return false;
            // A record at 1000 with a length of 100 ends at 1108. The 64-bit sum keeps a length
            // near 4 GB from wrapping to a small end.
            extent.end = at + kRecordHeaderSize + int64_t(header.getRecLen());
        }
        // Lengths beyond the stream end at the stream; an extent that does
        // not move on is damage (it would never end the walk).
        extent.end = std::min<int64_t>(extent.end, size);
        if (extent.end <= at)
            return false;
        setConvertInfoSet(extent, header);
        at = extent.end;
    }
    return true;
}

void PptConvertExtentStream::setConvertInfoSet(const PptExtentCnvInf& extent,
                                               const MSORecordHeader&)
{
    streamExtents.insert(extent);
}

void PptConvertExtentStream::convertExtentData(const unsigned char* in, unsigned char* out,
                                               unsigned long length, const PptExtentCnvInf& extent)
{
    // The key belongs to the extent, so the data passed in must start at the extent's first byte;
    // RC4 produces its key stream in order from there.
    std::vector<unsigned char> key = decryptor->GeneratePostKey(extent.persistId);
    decryptor->decrypt(in, out, static_cast<int>(length), key.data(), static_cast<int>(key.size()));
}

int PptConvertExtentStream::OLEread(unsigned char* buffer, unsigned count)
{
    // The result is an int, so a count above its range could not be reported back.
    if (static_cast<int>(count) < 0)
        throw MsOleCompError(MsOleCompError::INVALID_RECORD);
    if (!buffer || !source)
        return 0;
    int64_t done = 0;
    while (done < count && position < size) {
        // Finds the first extent that starts after the position; the one before it is the
        // candidate. With starts 0, 12 and 16 and position 13, this gives 16 and the step back
        // gives 12.
        auto it = streamExtents.upper_bound(PptExtentCnvInf(position));
        if (it == streamExtents.begin())
            break;
        --it;
        const PptExtentCnvInf& extent = *it;
        // The position lies in a gap between extents, so the read ends short.
        if (position >= extent.end)
            break;
        // A piece stops at the extent's end and the loop goes on in the next one. With extents
        // 0-12, 12-16 and 16-50, reading 10 bytes at 10 takes pieces of 2, 4 and 4.
        const int64_t piece = std::min<int64_t>(count - done, extent.end - position);
        int64_t got = 0;
        if (extent.persistId < 0) {
            // Loading a converted extent moves the source, so its position cannot be relied on and
            // is set for each plain piece.
            if (source->OLEseek(static_cast<int>(position), 0) != position)
                break;
            got = source->OLEread(buffer + done, static_cast<unsigned>(piece));
            if (got < 0)
                got = 0;
        } else {
            // One converted extent is kept, so small reads in sequence do not decrypt it again. It
            // is loaded whole because RC4 cannot start in the middle. The initial -1 matches no
            // extent.
            if (currentStart != extent.start || currentEnd != extent.end) {
                const int64_t length = extent.end - extent.start;
                std::vector<unsigned char> raw(static_cast<size_t>(length));
                if (source->OLEseek(static_cast<int>(extent.start), 0) != extent.start ||
                    source->OLEread(raw.data(), static_cast<unsigned>(length)) != length)
                    break;
                currentData.assign(raw.size(), 0);
                convertExtentData(raw.data(), currentData.data(),
                                  static_cast<unsigned long>(length), extent);
                currentStart = extent.start;
                currentEnd = extent.end;
            }
            std::memcpy(buffer + done, currentData.data() + (position - extent.start),
                        static_cast<size_t>(piece));
            got = piece;
        }
        done += got;
        position += got;
        // Without this stop a source that delivers nothing would keep the loop running for ever.
        if (got < piece)
            break;
    }
    return static_cast<int>(done);
}

// ---- the three streams ------------------------------------------------------------

bool PptDecryptCurrentUserStream::parse()
{
    // The token sits behind the 8-byte record header and a 4-byte field, so the stream needs at
    // least 16 bytes.
    if (size < kCurrentUserTokenOffset + 4)
        return false;
    unsigned char token[4];
    if (source->OLEseek(kCurrentUserTokenOffset, 0) != kCurrentUserTokenOffset ||
        source->OLEread(token, 4) != 4)
        return false;
    const uint32_t value = uint32_t(token[0]) | (uint32_t(token[1]) << 8) |
                           (uint32_t(token[2]) << 16) | (uint32_t(token[3]) << 24);
    // The token is already the plain one, so the whole stream can be passed through.
    if (value == PptCurrentUserAtom::m_headerToken) {
        streamExtents.insert(PptExtentCnvInf(0, size, -1));
        return true;
    }
    streamExtents.insert(PptExtentCnvInf(0, kCurrentUserTokenOffset, -1));
    // The 0 is merely a non-negative id that sends these four bytes to convertExtentData; no key
    // is made from it.
    streamExtents.insert(PptExtentCnvInf(kCurrentUserTokenOffset, kCurrentUserTokenOffset + 4, 0));
    if (size > kCurrentUserTokenOffset + 4)
        streamExtents.insert(PptExtentCnvInf(kCurrentUserTokenOffset + 4, size, -1));
    return true;
}

// Nothing is decrypted: the input is ignored and the plain token is written in its place, so a
// reader of this stream sees the header of an unencrypted document.
void PptDecryptCurrentUserStream::convertExtentData(const unsigned char*, unsigned char* out,
                                                    unsigned long length, const PptExtentCnvInf&)
{
    unsigned char plain[4];
    putLE32(plain, PptCurrentUserAtom::m_headerToken);
    std::memcpy(out, plain, std::min<unsigned long>(length, 4));
}

// Each extent must start exactly where the last one ended, so a stream with no known object at 0
// is rejected. Ends stored in the set are replaced by the next start: starts 0, 500 and 900 in a
// stream of 1200 give 0-500, 500-900 and 900-1200.
bool PptDecryptDocumentStream::getExtentConvInfo(int64_t at, PptExtentCnvInf& out) const
{
    const PptExtentSet& all = decryptor->getExtents();
    auto it = all.find(PptExtentCnvInf(at));
    if (it == all.end())
        return false;
    out = *it;
    auto next = std::next(it);
    out.end = next == all.end() ? size : next->start;
    return true;
}

int PptDecryptPicturesStream::getPictExHeaderSize(unsigned short recType)
{
    return (recType == 0xF01A || recType == 0xF01B || recType == 0xF01C) ? kMetafileHeaderSize : 1;
}

bool PptDecryptPicturesStream::getExtentConvInfo(int64_t at, PptExtentCnvInf& out) const
{
    // The end of 0 makes the base walk decrypt the record header with the key of block 0 and take
    // the length from it.
    out = PptExtentCnvInf(at, 0, 0);
    return true;
}

void PptDecryptPicturesStream::setConvertInfoSet(const PptExtentCnvInf& extent,
                                                 const MSORecordHeader& header)
{
    // Header, UIDs, metafile header or tag, and the rest: each its own run
    // with the key of block 0. Pieces of a record too short for them end
    // at the record's end.
    const int64_t sizes[3] = {kRecordHeaderSize,
                              int64_t(kUidSize) * ((header.getRecInstance() & 1) ? 2 : 1),
                              getPictExHeaderSize(header.getRecType())};
    // For a record at 0 with length 100, an odd instance and a one-byte tag, the runs are 0-8,
    // 8-40, 40-41 and 41-108. The key stream restarts at each run, so a wrong boundary would
    // garble what follows it.
    int64_t at = extent.start;
    for (int64_t n : sizes) {
        const int64_t end = std::min(at + n, extent.end);
        if (end > at)
            streamExtents.insert(PptExtentCnvInf(at, end, 0));
        at = end;
    }
    if (extent.end > at)
        streamExtents.insert(PptExtentCnvInf(at, extent.end, 0));
}

} // namespace MsOleCompNS
