/*
 * Decrypts a password-protected package held in a compound file and appends the plain bytes to a
 * memory stream. The entry points open the compound file, read the eight version and flag bytes of
 * "EncryptionInfo" and choose the standard or the agile scheme by the minor version. Either scheme
 * reads its descriptor, checks the declared sizes, derives a key from the password, proves it
 * against a stored verifier and only then decrypts "EncryptedPackage" segment by segment. A
 * ZtOOXCrypt object carries the descriptor, the chosen hash and the last spun password hash
 * between these steps, so createHash must succeed before a key is derived. On failure the output
 * is cut back to its earlier length.
 */
#include "OoxCrypt.h"

#include "ZtCipher.h"
#include "ZtDocument.h"
#include "ZtElement.h"
#include "ZtHash.h"
#include "ZtKvIOobj.h"
#include "ZtMemStream.h"
#include "ZtName.h"
#include "ZtOleCompFile.h"
#include "ZtPtr.h"
#include "ZtUri.h"
#include "ZtUtil.h"
#include "ZtValue.h"
#include "ZtXmlUtil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

namespace OoxCommon {

using namespace ZtCommonNS;

namespace {

// Limits on what a descriptor may declare. The standard header holds a CSP
// name of a few dozen characters; a real agile descriptor is about 2 KB.
const uint32_t kMaxHeaderSize = 4096;
// Bounds what is allocated for a declared salt; decryptStandard later accepts exactly 16 bytes.
const uint32_t kMaxSaltSize = 64;
const int64_t kMaxAgileInfoSize = 1 << 20;
// The published maximum of the agile spinCount; more would let one file
// keep a detection call busy for minutes.
const int32_t kMaxSpinCount = 10000000;
// A multiple of the 16-byte cipher block, so only the last segment can end inside a block. The
// agile scheme derives one initialization vector per segment, which makes this size part of the
// format and not a free buffer choice.
const int kSegmentSize = 4096;

// A short read counts as failure, so no caller goes on with a partly filled buffer. Zero bytes
// succeed without touching the stream, which also covers the null pointer an empty vector may
// give.
bool readExact(OleCompNS::ZtOleCompStream* s, unsigned char* p, unsigned n)
{
    return n == 0 || s->OLEread(p, n) == static_cast<int>(n);
}

// Reads the low byte first, whatever the byte order of the host: 10 27 00 00 gives 0x2710, which
// is 10000. On failure v keeps its old value.
bool readU32(OleCompNS::ZtOleCompStream* s, uint32_t& v)
{
    unsigned char b[4];
    if (!readExact(s, b, 4))
        return false;
    // Each byte is widened to unsigned first; a promoted int shifted by 24 would run into the sign
    // bit for bytes from 0x80 up.
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

// The buffer is allocated before anything is read, so a length taken from the file must be bounded
// by the caller first.
bool readBytes(OleCompNS::ZtOleCompStream* s, ByteVector& out, uint32_t n)
{
    out.assign(n, 0);
    return readExact(s, out.data(), n);
}

// 0 marks an algorithm that cannot be used here: createHash turns it into an error.
int digestSize(AlgHashId id)
{
    return id == ALG_HASH_SHA1 ? 20 : id == ALG_HASH_SHA512 ? 64 : 0;
}

// Cuts a long digest and pads a short one with 0x36. For a 32-byte key a 20-byte SHA-1 digest
// gains twelve padding bytes, while a 64-byte SHA-512 digest loses its second half.
ByteVector fitTo(ByteVector v, size_t n)
{
    v.resize(n, 0x36);
    return v;
}

// The length of the result follows from the text in the file, so callers check it before using it
// as a salt, verifier or key.
ByteVector decodeBase64(const UnicodeString& text)
{
    std::ostringstream out;
    ZtUtil::decodeBase64(text.getBuffer(), text.length(), out);
    std::string s = out.str();
    return ByteVector(s.begin(), s.end());
}

// An integer attribute: absent keeps the default, a real is rounded, text
// that is no number gives 0.
int32_t intAttribute(ZtElement* el, const char* name, int32_t dflt)
{
    ZtValue v = el->getAttribute(ZtName(UnicodeString(name)));
    if (v.isNull())
        return dflt;
    std::string s;
    // from_chars does not skip leading blanks, hence the trim.
    v.toString().trim().toUTF8String(s);
    double d = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    // Infinity and NaN parse without an error, so they need the separate test. A number too large
    // for a double, such as 1e999, is a parse error and gives 0 instead of being clamped.
    if (r.ec != std::errc() || !std::isfinite(d))
        return 0;
    // Halves go up: 2.5 gives 3 and -2.5 gives -2. The range tests below must precede the cast,
    // since converting an out-of-range double to an integer is undefined.
    d = std::floor(d + 0.5);
    if (d > 2147483647.0)
        return 2147483647;
    if (d < -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(d);
}

// An absent attribute gives an empty string, so the caller cannot tell it from one that is present
// but empty.
UnicodeString textAttribute(ZtElement* el, const char* name)
{
    ZtValue v = el->getAttribute(ZtName(UnicodeString(name)));
    return v.isNull() ? UnicodeString() : v.toString();
}

// Only the local name is compared, so a descriptor may use any prefix or namespace. The node type
// test is what makes the callers' casts to ZtElement valid.
bool isNamed(ZtNode* n, const char* local)
{
    return n->getNodeType() == ZtNode::ELEMENT_NODE &&
           n->getLocalName().toString() == UnicodeString(local);
}

// Writes the first count decrypted bytes of the package. The stream is
// positioned after StreamSize; reachability of its end was checked.
template <typename SegmentFn>
bool decryptSegments(OleCompNS::ZtOleCompStream* s, int64_t n, int64_t count, ZtMemStream& out,
                     SegmentFn decryptSegment)
{
    unsigned char in[kSegmentSize];
    unsigned char plain[kSegmentSize];
    int64_t written = 0;
    // The loop runs over all n encrypted bytes even when count has been reached, so a stream that
    // breaks off late still fails.
    for (int64_t offset = 0, i = 0; offset < n; offset += kSegmentSize, ++i) {
        unsigned len = static_cast<unsigned>(std::min<int64_t>(kSegmentSize, n - offset));
        if (!readExact(s, in, len))
            return false;
        // The callbacks decrypt whole 16-byte blocks only. Clearing the buffer keeps bytes of the
        // previous segment out of an incomplete last block.
        std::memset(plain, 0, sizeof plain);
        decryptSegment(static_cast<int32_t>(i), in, len, plain);
        // Drops the padding behind the real data. With n = 5008 and count = 5000 the segments are
        // 4096 and 912 bytes long, and 4096 and 904 bytes are written.
        int64_t take = std::min<int64_t>(len, count - written);
        if (take > 0) {
            out.write(reinterpret_cast<const char*>(plain), take);
            written += take;
        }
    }
    return true;
}

// A stream opened from the compound file, closed with the call.
struct StreamHolder {
    // The caller must test stream before using it. The file is held by reference and has to
    // outlive the holder.
    StreamHolder(const OleCompNS::ZtOleCompFile& f, const char* name) : file(f)
    {
        OleCompNS::ZtOleDirPath path = {1, {name, nullptr, nullptr, nullptr}};
        stream = file.OLEopenStream(&path);
    }
    ~StreamHolder() { file.OLEcloseStream(stream); }
    const OleCompNS::ZtOleCompFile& file;
    OleCompNS::ZtOleCompStream* stream;
};

// "EncryptedPackage" opened for decryption: StreamSize read, the end of the
// stream checked reachable, the encrypted byte count and the count of plain
// bytes to write (StreamSize, but never more than was encrypted) known.
struct EncryptedPackage {
    // Each failed check returns with encrypted still 0, which is how ok() learns of the failure.
    explicit EncryptedPackage(const OleCompNS::ZtOleCompFile& file)
        : holder(file, "EncryptedPackage")
    {
        OleCompNS::ZtOleCompStream* s = holder.stream;
        if (!s)
            return;
        const int64_t size = s->GetStreamSize();
        // A size of 8 would be the length field alone with no data behind it. The second seek goes
        // back to the start, where StreamSize is read.
        if (size <= 8 || s->OLEseek(static_cast<int>(size), 0) != size || s->OLEseek(0, 0) != 0)
            return;
        uint32_t lo = 0, hi = 0;
        if (!readU32(s, lo) || !readU32(s, hi))
            return;
        encrypted = size - 8;
        // The comparison is unsigned because the file may declare any 64-bit length. A huge value
        // is clamped to encrypted before the cast, so plain cannot turn negative.
        plain = static_cast<int64_t>(
            std::min<uint64_t>(uint64_t(hi) << 32 | lo, static_cast<uint64_t>(encrypted)));
    }
    // Has to be tested before decryptTo: with encrypted at 0 the segment loop would not run and
    // would still report success.
    bool ok() const { return encrypted > 0; }
    // Decrypts every segment, writing the first `plain` bytes to out.
    template <typename SegmentFn> bool decryptTo(ZtMemStream& out, SegmentFn decryptSegment)
    {
        // Reads on from the current stream position, right behind StreamSize, so it can be used
        // once per object.
        return decryptSegments(holder.stream, encrypted, plain, out, decryptSegment);
    }

    StreamHolder holder;
    int64_t encrypted = 0;
    int64_t plain = 0;
};

} // namespace

ZtOOXCryptInfoBase::~ZtOOXCryptInfoBase() {}

// The name comes from the encryptedKey element. A name other than these two ends as an unsupported
// hash in createHash.
AlgHashId ZtOOXCryptInfoAgile::getHashId() const
{
    if (hashAlgorithm == UnicodeString("SHA1"))
        return ALG_HASH_SHA1;
    if (hashAlgorithm == UnicodeString("SHA512"))
        return ALG_HASH_SHA512;
    return ALG_HASH_NONE;
}

// The agile format fixes these values. Each is hashed together with the same spun password hash,
// so one password yields a different key for each purpose. A changed byte in the first two would
// make the right password fail; one in the third would give a wrong package key after the password
// check has passed.
encryptedBytes::encryptedBytes()
    : encryptedVerifierHashInputBlockKey{0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79},
      encryptedVerifierHashValueBlockKey{0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e},
      encryptedKeyValueBlockKey{0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6},
      encryptedDataIntegritySaltBlockKey{0x5f, 0xb2, 0xad, 0x01, 0x0c, 0xb9, 0xe1, 0xf6},
      encryptedDataIntegrityHmacValueBlocKkey{0xa0, 0x67, 0x7f, 0x02, 0xb2, 0x2c, 0x84, 0x33}
{}

const encryptedBytes ZtOOXencryptedBytes;

// -1 equals no round count that decryptAgile lets through, so the first agile key derivation finds
// no match and spins.
ZtOOXCrypt::ZtOOXCrypt() : hashId(ALG_HASH_NONE), spunRounds(-1), spunHashId(ALG_HASH_NONE) {}

ZtOOXCrypt::~ZtOOXCrypt()
{
    // Password-derived material does not outlive the call.
    std::fill(spunFrom.begin(), spunFrom.end(), 0);
    std::fill(spun.begin(), spun.end(), 0);
}

// Reads the fields in file order, starting behind the eight bytes the caller has consumed. Only
// the sizes needed to read on are checked; decryptStandard judges the hash, the key size and the
// exact salt length. A failure leaves ci partly filled.
ZtOOXDecryptError ZtOOXCrypt::getCryptInfo(ZtOOXCryptInfo& ci, OleCompNS::ZtOleCompStream* s)
{
    uint32_t headerSize = 0, headerFlags = 0, sizeExtra = 0, reserved1 = 0, reserved2 = 0;
    if (!readU32(s, headerSize) || !readU32(s, headerFlags) || !readU32(s, sizeExtra) ||
        !readU32(s, ci.algID) || !readU32(s, ci.algIDHash) || !readU32(s, ci.keySize) ||
        !readU32(s, ci.providerType) || !readU32(s, reserved1) || !readU32(s, reserved2))
        return OOX_DECRYPT_MALFORMED;
    // headerSize covers the eight 4-byte fields just read behind it, and the CSP name takes the
    // rest: 140 leaves 108 bytes. Below 32 the subtraction that follows would wrap to almost 4 GB.
    if (headerSize < 32 || headerSize > kMaxHeaderSize)
        return OOX_DECRYPT_MALFORMED;
    ByteVector cspName;
    uint32_t saltSize = 0;
    if (!readBytes(s, cspName, headerSize - 32) || !readU32(s, saltSize))
        return OOX_DECRYPT_MALFORMED;
    if (saltSize > kMaxSaltSize)
        return OOX_DECRYPT_MALFORMED;
    if (!readBytes(s, ci.salt, saltSize) || !readBytes(s, ci.encryptedVerifier, 16) ||
        !readU32(s, ci.verifierHashSize) ||
        !readBytes(s, ci.encryptedVerifierHash, ci.providerType == 1 ? 20 : 32))
        return OOX_DECRYPT_MALFORMED;
    // The standard scheme fixes this count; its descriptor has no field for it.
    ci.spinCount = 50000;
    return OOX_DECRYPT_OK;
}

// Reads the XML text behind the first eight bytes. Missing elements are no error here: their
// fields stay as they were, and decryptAgile refuses what it cannot use.
ZtOOXDecryptError ZtOOXCrypt::getCryptInfo(ZtOOXCryptInfoAgile& ai, OleCompNS::ZtOleCompStream* s)
{
    int64_t size = s->GetStreamSize();
    if (size <= 7 || size > kMaxAgileInfoSize)
        return OOX_DECRYPT_MALFORMED;
    // GetStreamSize includes the eight header bytes already read. The upper bound above keeps both
    // this allocation and the cast to unsigned within range.
    std::string xml(static_cast<size_t>(size - 8), '\0');
    if (!readExact(s, reinterpret_cast<unsigned char*>(&xml[0]), static_cast<unsigned>(xml.size())))
        return OOX_DECRYPT_MALFORMED;
    std::istringstream in(xml);
    // The descriptor is read from the file like any package part: whatever
    // it declares, nothing outside the file is fetched.
    ZtPtr<ZtDocument> doc(new ZtDocument());
    // Must come before load, which is where references to outside resources would be followed.
    ZtXmlUtil::denyOutsideResources(doc.get());
    doc->load(in, nullptr, UnicodeString());
    ZtElement* root = doc->getDocumentElement();
    if (!root)
        return OOX_DECRYPT_OK;
    for (ZtNode* n = root->getFirstChild(); n; n = n->getNextSibling()) {
        if (isNamed(n, "keyData")) {
            ZtElement* el = static_cast<ZtElement*>(n);
            ai.keyDataSaltText = textAttribute(el, "saltValue");
            ai.keyDataBlockSize = intAttribute(el, "blockSize", 0);
            ai.keyDataHashSize = intAttribute(el, "hashSize", 0);
            ai.keyDataHashAlgorithm = textAttribute(el, "hashAlgorithm");
        } else if (isNamed(n, "dataIntegrity")) {
            ZtElement* el = static_cast<ZtElement*>(n);
            ai.encryptedHmacKeyText = textAttribute(el, "encryptedHmacKey");
            ai.encryptedHmacValueText = textAttribute(el, "encryptedHmacValue");
        } else if (isNamed(n, "keyEncryptors")) {
            for (ZtNode* k = n->getFirstChild(); k; k = k->getNextSibling()) {
                if (!isNamed(k, "keyEncryptor"))
                    continue;
                // Each encryptedKey writes to the same fields, so with several of them the last
                // one wins, with defaults for the attributes it lacks.
                for (ZtNode* e = k->getFirstChild(); e; e = e->getNextSibling()) {
                    if (!isNamed(e, "encryptedKey"))
                        continue;
                    ZtElement* el = static_cast<ZtElement*>(e);
                    ai.spinCount = intAttribute(el, "spinCount", 100000);
                    ai.blockSize = intAttribute(el, "blockSize", 16);
                    ai.keyBits = intAttribute(el, "keyBits", 128);
                    ai.hashSize = intAttribute(el, "hashSize", 20);
                    ai.cipherAlgorithm = textAttribute(el, "cipherAlgorithm");
                    ai.cipherChaining = textAttribute(el, "cipherChaining");
                    ai.hashAlgorithm = textAttribute(el, "hashAlgorithm");
                    ai.saltText = textAttribute(el, "saltValue");
                    ai.encryptedVerifierHashInputText =
                        textAttribute(el, "encryptedVerifierHashInput");
                    ai.encryptedVerifierHashValueText =
                        textAttribute(el, "encryptedVerifierHashValue");
                    ai.encryptedKeyValueText = textAttribute(el, "encryptedKeyValue");
                }
            }
        }
    }
    return OOX_DECRYPT_OK;
}

// Installs the digest used for key derivation and the verifier checks. The declared size must
// equal the real digest length: SHA1 with 20 passes, SHA1 with 32 is malformed. The old digest is
// dropped first, so a failure leaves none in place.
ZtOOXDecryptError ZtOOXCrypt::createHash(AlgHashId id, int size)
{
    hash.reset();
    hashId = ALG_HASH_NONE;
    if (digestSize(id) == 0)
        return OOX_DECRYPT_UNSUPPORTED_HASH;
    if (size != digestSize(id))
        return OOX_DECRYPT_MALFORMED;
    if (id == ALG_HASH_SHA1)
        hash.reset(new ZtCryptHashSHA1());
    else
        hash.reset(new ZtCryptHashSHA512());
    hashId = id;
    return OOX_DECRYPT_OK;
}

// Works in place. The spin functions get a bare pointer, so a buffer whose length differs from the
// digest is left alone instead of being overrun.
void ZtOOXCrypt::spinHash(ByteVector& h, int32_t rounds) const
{
    if (h.size() != static_cast<size_t>(digestSize(hashId)))
        return;
    // Without the clamp a negative count would turn into billions of rounds: -1 would become
    // 4294967295.
    const uint32_t count = static_cast<uint32_t>(std::max<int32_t>(rounds, 0));
    if (hashId == ALG_HASH_SHA512)
        SHA512Spin(h.data(), count);
    else
        SHA1Spin(h.data(), count);
}

// Hashes salt and password, spins, adds a block number and stretches the result. With SHA-1 a
// 128-bit key is the first 16 of 20 bytes from DeriveKey, a 256-bit key the first 32 of 40.
ByteVector ZtOOXCrypt::GeneratePasswordHashUsingSHA1(const ByteVector& salt,
                                                     const UnicodeString& password)
{
    ByteVector h = hash->ComputeHash(salt, password);
    spinHash(h, info.spinCount);
    // 0 is the block number. One key serves the whole package, so no other block is derived.
    h = hash->ComputeHash(h, 0);
    ByteVector x = DeriveKey(h);
    x.resize(std::min<size_t>(x.size(), info.keySize / 8));
    return x;
}

// XORs the digest into 64 bytes of 0x36 and hashes them, then does the same with 0x5C if one
// digest is too short for the key. Bytes beyond h keep the pad value.
ByteVector ZtOOXCrypt::DeriveKey(const ByteVector& h)
{
    ByteVector buf(64, 0x36);
    for (size_t k = 0; k < h.size() && k < 64; ++k)
        buf[k] ^= h[k];
    ByteVector x1 = hash->ComputeHash(buf);
    // With SHA-1 a 128-bit key needs 16 of 20 bytes and stops here; 192 and 256 bits need 24 and
    // 32 and go on.
    if (info.keySize / 8 < info.verifierHashSize)
        return x1;
    buf.assign(64, 0x5C);
    for (size_t k = 0; k < h.size() && k < 64; ++k)
        buf[k] ^= h[k];
    ByteVector x2 = hash->ComputeHash(buf);
    // Twenty bytes of each digest make 40, enough for the longest accepted key. Both digests that
    // createHash installs have at least that length.
    ByteVector x(x1.begin(), x1.begin() + 20);
    x.insert(x.end(), x2.begin(), x2.begin() + 20);
    return x;
}

// Tests the key without touching the package: the decrypted verifier, once hashed, must equal the
// decrypted verifier hash.
ZtOOXDecryptError ZtOOXCrypt::PasswordVerifier(const ByteVector& key)
{
    AES_Decryption aes(AES_ECB, key.data(), static_cast<int>(key.size()), nullptr);
    ByteVector verifier(info.encryptedVerifier.size(), 0);
    ByteVector verifierHash(info.encryptedVerifierHash.size(), 0);
    // blockDecrypt takes its length in bits, rounded down to whole blocks: 32 bytes give 2 * 128 =
    // 256.
    if (aes.blockDecrypt(info.encryptedVerifier.data(),
                         static_cast<int>(verifier.size() / 16 * 128), verifier.data()) < 0 ||
        aes.blockDecrypt(info.encryptedVerifierHash.data(),
                         static_cast<int>(verifierHash.size() / 16 * 128), verifierHash.data()) < 0)
        return OOX_DECRYPT_MALFORMED;
    ByteVector expected = hash->ComputeHash(verifier);
    // Only the digest's own length is compared, with SHA-1 the first 20 of 32 bytes; the rest is
    // padding. The size tests keep std::equal inside both buffers.
    const size_t n = static_cast<size_t>(hash->getHashSize());
    if (expected.size() < n || verifierHash.size() < n ||
        !std::equal(expected.begin(), expected.begin() + n, verifierHash.begin()))
        return OOX_DECRYPT_WRONG_PASSWORD;
    return OOX_DECRYPT_OK;
}

// The spinning is the slow part and does not depend on blockKey, so its result is kept: the three
// calls in decryptAgile spin once, and the later two cost two digests each.
ByteVector ZtOOXCrypt::GenerateAgileEncryptionKey(const ByteVector& salt,
                                                  const UnicodeString& password,
                                                  const ByteVector& blockKey, int keyBytes)
{
    ByteVector h = hash->ComputeHash(salt, password);
    // The unspun digest stands for salt and password together; the rounds and the algorithm
    // complete the cache key. spunFrom has to be stored before spinHash overwrites h.
    if (h != spunFrom || agileInfo.spinCount != spunRounds || hashId != spunHashId) {
        spunFrom = h;
        spunRounds = agileInfo.spinCount;
        spunHashId = hashId;
        spinHash(h, agileInfo.spinCount);
        spun = h;
    }
    return fitTo(hash->ComputeHash(spun, blockKey), static_cast<size_t>(keyBytes));
}

// Padding is not removed: the result is as long as data, with zeros behind the last whole block.
// Short input and a failed decryption also give zeros and no error, so callers check the sizes
// beforehand.
ByteVector ZtOOXCrypt::DecryptUsingSymmetricKeyAlgorithm(const ByteVector& key,
                                                         const ByteVector& iv,
                                                         const ByteVector& data, int&)
{
    ByteVector out(data.size(), 0);
    if (iv.size() < 16 || data.size() < 16)
        return out;
    AES_Decryption aes(AES_CBC, key.data(), static_cast<int>(key.size()), iv.data());
    if (aes.blockDecrypt(data.data(), static_cast<int>(data.size() / 16 * 128), out.data()) < 0)
        std::fill(out.begin(), out.end(), 0);
    return out;
}

// ---- ZtOOXDecrypt ---------------------------------------------------------------------

ZtOOXDecryptError ZtOOXDecrypt::OOXDocumentDecrypt(const ZtUri& uri, const UnicodeString& password,
                                                   ZtMemStream& out)
{
    OleCompNS::ZtOleCompFile file;
    // An unencrypted package is a plain ZIP archive and ends here too.
    if (!file.OLEopen(uri.getLocalPath()))
        return OOX_DECRYPT_NOT_COMPOUND;
    return OOXDocumentDecrypt(file, password, out);
}

ZtOOXDecryptError ZtOOXDecrypt::OOXDocumentDecrypt(std::istream& in, const UnicodeString& password,
                                                   ZtMemStream& out)
{
    OleCompNS::ZtKvStreamIOobj io(&in);
    ZtOOXDecryptError result = OOX_DECRYPT_NOT_COMPOUND;
    {
        // The compound file reads through io, so this block ends its life first.
        OleCompNS::ZtOleCompFile file;
        if (file.OLEopen(&io))
            result = OOXDocumentDecrypt(file, password, out);
    }
    return result;
}

namespace {

bool validKeyBits(int32_t bits)
{
    return bits == 128 || bits == 192 || bits == 256;
}

// The order matters: the sizes are checked before they are used for the key, and the password is
// proven before the first byte goes to out.
ZtOOXDecryptError decryptStandard(ZtOOXCrypt& crypt, const OleCompNS::ZtOleCompFile& file,
                                  OleCompNS::ZtOleCompStream* infoStream,
                                  const UnicodeString& password, ZtMemStream& out)
{
    ZtOOXCryptInfo& ci = crypt.info;
    ZtOOXDecryptError r = crypt.getCryptInfo(ci, infoStream);
    if (r != OOX_DECRYPT_OK)
        return r;
    r = crypt.createHash(ci.getHashId(), static_cast<int>(ci.verifierHashSize));
    if (r != OOX_DECRYPT_OK)
        return r;
    if (!validKeyBits(static_cast<int32_t>(ci.keySize)) || ci.salt.size() != 16)
        return OOX_DECRYPT_MALFORMED;
    // Opened before the key derivation, so a damaged package is reported without spending 50000
    // rounds.
    EncryptedPackage pkg(file);
    if (!pkg.ok())
        return OOX_DECRYPT_MALFORMED;
    ByteVector key = crypt.GeneratePasswordHashUsingSHA1(ci.salt, password);
    r = crypt.PasswordVerifier(key);
    if (r != OOX_DECRYPT_OK)
        return r;
    // ECB carries nothing over from block to block, so one cipher object serves all segments and
    // the segment number is ignored.
    AES_Decryption aes(AES_ECB, key.data(), static_cast<int>(key.size()), nullptr);
    bool ok = pkg.decryptTo(
        out, [&](int32_t, const unsigned char* in, unsigned len, unsigned char* plain) {
            aes.blockDecrypt(in, static_cast<int>(len / 16 * 128), plain);
        });
    return ok ? OOX_DECRYPT_OK : OOX_DECRYPT_MALFORMED;
}

// Three keys derived from the password open the verifier input, its hash and the package key; the
// data itself is encrypted with the package key only.
ZtOOXDecryptError decryptAgile(ZtOOXCrypt& crypt, const OleCompNS::ZtOleCompFile& file,
                               OleCompNS::ZtOleCompStream* infoStream,
                               const UnicodeString& password, ZtMemStream& out)
{
    ZtOOXCryptInfoAgile& ai = crypt.agileInfo;
    ZtOOXDecryptError r = crypt.getCryptInfo(ai, infoStream);
    if (r != OOX_DECRYPT_OK)
        return r;
    if (ai.cipherAlgorithm != UnicodeString("AES"))
        return OOX_DECRYPT_UNSUPPORTED_CIPHER;
    // Once this succeeds hashSize is known to be the digest's true length, 20 or 64, and can bound
    // the comparison below.
    r = crypt.createHash(ai.getHashId(), ai.hashSize);
    if (r != OOX_DECRYPT_OK)
        return r;
    // The key and the vectors are cut from these sizes: anything else would
    // read past the derived buffers.
    if (!validKeyBits(ai.keyBits) || ai.keyDataBlockSize != 16 || ai.spinCount < 0 ||
        ai.spinCount > kMaxSpinCount)
        return OOX_DECRYPT_MALFORMED;
    ai.salt = decodeBase64(ai.saltText);
    ai.keyDataSalt = decodeBase64(ai.keyDataSaltText);
    // The password salt doubles as the initialization vector of the three small decryptions, which
    // takes exactly one 16-byte block.
    if (ai.salt.size() != 16 || ai.keyDataSalt.size() != 16)
        return OOX_DECRYPT_MALFORMED;
    const int keyBytes = ai.keyBits / 8;
    const size_t hashSize = static_cast<size_t>(ai.hashSize);
    ByteVector verifierInput = decodeBase64(ai.encryptedVerifierHashInputText);
    ByteVector verifierValue = decodeBase64(ai.encryptedVerifierHashValueText);
    ByteVector keyValue = decodeBase64(ai.encryptedKeyValueText);
    // A short verifier would compare fewer bytes than the hash: every
    // password would pass on an empty one.
    if (verifierInput.size() < 16 || verifierValue.size() < hashSize ||
        keyValue.size() < static_cast<size_t>(keyBytes))
        return OOX_DECRYPT_MALFORMED;
    EncryptedPackage pkg(file);
    if (!pkg.ok())
        return OOX_DECRYPT_MALFORMED;

    const encryptedBytes& bk = ZtOOXencryptedBytes;
    int unused = 0;
    // Hashing the input opened with key1 gives a; key2 opens the stored hash b. A wrong password
    // spoils both keys, so the two disagree.
    ByteVector key1 = crypt.GenerateAgileEncryptionKey(
        ai.salt, password, bk.encryptedVerifierHashInputBlockKey, keyBytes);
    ByteVector a = crypt.getHash()->ComputeHash(
        crypt.DecryptUsingSymmetricKeyAlgorithm(key1, ai.salt, verifierInput, unused));
    ByteVector key2 = crypt.GenerateAgileEncryptionKey(
        ai.salt, password, bk.encryptedVerifierHashValueBlockKey, keyBytes);
    ByteVector b = crypt.DecryptUsingSymmetricKeyAlgorithm(key2, ai.salt, verifierValue, unused);
    if (a.size() < hashSize || b.size() < hashSize ||
        !std::equal(a.begin(), a.begin() + hashSize, b.begin()))
        return OOX_DECRYPT_WRONG_PASSWORD;
    ByteVector key3 =
        crypt.GenerateAgileEncryptionKey(ai.salt, password, bk.encryptedKeyValueBlockKey, keyBytes);
    ByteVector packageKey =
        crypt.DecryptUsingSymmetricKeyAlgorithm(key3, ai.salt, keyValue, unused);
    // Encrypted values fill whole blocks: a 24-byte key comes out of 32 bytes, and the last 8 are
    // cut off.
    packageKey.resize(static_cast<size_t>(keyBytes));

    const ZtCryptHash* h = crypt.getHash();
    bool ok = pkg.decryptTo(
        out, [&](int32_t i, const unsigned char* in, unsigned len, unsigned char* plain) {
            // Each segment starts its own CBC chain, with a vector made from the key data salt and
            // the segment number. Carrying the chain over would garble the first block of each
            // later segment.
            ByteVector iv = fitTo(h->ComputeHash(ai.keyDataSalt, i), 16);
            AES_Decryption aes(AES_CBC, packageKey.data(), keyBytes, iv.data());
            aes.blockDecrypt(in, static_cast<int>(len / 16 * 128), plain);
        });
    return ok ? OOX_DECRYPT_OK : OOX_DECRYPT_MALFORMED;
}

} // namespace

// The two overloads above end here. The scheme functions continue on the same info stream from
// byte 8, so the header must be read first and exactly once.
ZtOOXDecryptError ZtOOXDecrypt::OOXDocumentDecrypt(OleCompNS::ZtOleCompFile& file,
                                                   const UnicodeString& password, ZtMemStream& out)
{
    StreamHolder infoStream(file, "EncryptionInfo");
    if (!infoStream.stream)
        return OOX_DECRYPT_MALFORMED;
    unsigned char header[8];
    if (!readExact(infoStream.stream, header, 8))
        return OOX_DECRYPT_MALFORMED;
    // Bytes 04 00 04 00 give version 4.4 and the agile scheme, 04 00 02 00 give 4.2 and the
    // standard one.
    const unsigned vMajor = header[0] | header[1] << 8;
    const unsigned vMinor = header[2] | header[3] << 8;
    if (vMajor < 4)
        return OOX_DECRYPT_UNSUPPORTED_VERSION;
    ZtOOXCrypt crypt;
    crypt.info.flags = uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 |
                       uint32_t(header[7]) << 24;
    // The caller may have written to out before, so a failure cuts back to this length and not to
    // zero.
    const unsigned long before = out.length();
    const ZtOOXDecryptError r =
        vMinor >= 4 ? decryptAgile(crypt, file, infoStream.stream, password, out)
                    : decryptStandard(crypt, file, infoStream.stream, password, out);
    // A package that breaks off midway has already written its first
    // segments; a failure leaves none of it behind.
    if (r != OOX_DECRYPT_OK)
        out.rdbuf()->trim(before);
    return r;
}

} // namespace OoxCommon
