// Hashes, RC4 and the streaming AES of the security handler, over the
// common library's digests and ciphers (the same code the Office decryption
// uses), and the system's random source for the encrypting side.
#include "PDFEncryption.h"

#include "ZtHash.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace pcrypt {

namespace {

// One whole message through a digest context of the common library.
template <class Context> void digest(const unsigned char* in, size_t length, unsigned char* out)
{
    Context ctx;
    ctx.Update(in, static_cast<unsigned long>(length));
    ctx.Final(out);
}

} // namespace

void md5(const unsigned char* in, size_t length, unsigned char out[16])
{
    digest<ZtCommonNS::MD5_CTX>(in, length, out);
}

void sha256(const unsigned char* in, size_t length, unsigned char out[32])
{
    digest<ZtCommonNS::SHA256_CTX>(in, length, out);
}

void sha384(const unsigned char* in, size_t length, unsigned char out[48])
{
    digest<ZtCommonNS::SHA384_CTX>(in, length, out);
}

void sha512(const unsigned char* in, size_t length, unsigned char out[64])
{
    digest<ZtCommonNS::SHA512_CTX>(in, length, out);
}

// Copies a prefix of the digest: outLength 5 gives its first five bytes, and anything above 16 is
// cut to 16. A null out or a length below 1 writes nothing.
void PDFEncryptionMD5::MD5(const unsigned char* in, size_t length, unsigned char* out,
                           int outLength) const
{
    unsigned char d[16];
    md5(in, length, d);
    if (out && outLength > 0)
        std::memcpy(out, d, static_cast<size_t>(std::min(outLength, 16)));
}

// The digest is finished in d before out is assigned, so in and out may be the same string. A
// negative outLength leaves out empty.
void PDFEncryptionMD5::MD5(const std::string& in, std::string& out, int outLength) const
{
    unsigned char d[16];
    md5(reinterpret_cast<const unsigned char*>(in.data()), in.size(), d);
    out.assign(reinterpret_cast<const char*>(d), static_cast<size_t>(std::clamp(outLength, 0, 16)));
}

// The zero-length key is a placeholder; keySet_ keeps newRC4 from running it.
PDFEncryptionRC4::PDFEncryptionRC4() : keySet_(false), key_(0, nullptr) {}

PDFEncryptionRC4::PDFEncryptionRC4(const unsigned char* key, int keyLength)
    : keySet_(true), key_(keyLength, key)
{}

PDFEncryptionRC4::~PDFEncryptionRC4() = default;

// Builds a new key object from the whole key, so nothing of the previous key's state carries over.
void PDFEncryptionRC4::SetEncryptionKey(const unsigned char* key, int keyLength)
{
    key_ = ZtCommonNS::RC4_KEY(keyLength, key);
    keySet_ = true;
}

// Works in place. RC4 is its own inverse, so the same call encrypts and decrypts. Without a key
// the data stays as it is, and the result is 0 either way.
int PDFEncryptionRC4::newRC4(unsigned char* data, int length)
{
    if (keySet_)
        key_.RC4(length, data, data);
    return 0;
}

// The key object lives for this one call, so each call starts the key stream from its beginning.
void PDFEncryptionRC4::RC4(unsigned char* data, int length, const unsigned char* key, int keyLength)
{
    ZtCommonNS::RC4_KEY k(keyLength, key);
    k.RC4(length, data, data);
}

// Shortens data to the n bytes it processes: a 40-byte string with n = 32 comes back with 32
// bytes. An n beyond the string is cut to its size and never lengthens it.
void PDFEncryptionRC4::RC4(std::string& data, int n, const std::string& key)
{
    n = std::clamp(n, 0, static_cast<int>(data.size()));
    data.resize(static_cast<size_t>(n));
    RC4(reinterpret_cast<unsigned char*>(&data[0]), n,
        reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
}

// On false, out may already be partly filled and must not be used. A request for 0 bytes succeeds
// without a system call.
bool randomBytes(unsigned char* out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        // getrandom may deliver fewer bytes than asked, so the loop goes on from what has arrived.
        // An interrupted call is simply repeated.
        const ssize_t got = getrandom(out + done, n - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

// ---- streaming AES ---------------------------------------------------------------

int Rijndael::init(ZtCommonNS::Rijndael::Mode mode, ZtCommonNS::Rijndael::Direction direction,
                   const unsigned char* key, ZtCommonNS::Rijndael::KeyLength keyLength,
                   const unsigned char* iv)
{
    // Cleared first, so that a failed second init does not leave the object usable with its old
    // state.
    set_ = false;
    if (mode > ZtCommonNS::Rijndael::CFB1)
        return ZtCommonNS::Rijndael::UnsupportedMode;
    // The engine runs block by block in ECB mode; the chaining is kept here.
    const int rc = ecb_.init(ZtCommonNS::Rijndael::ECB, direction, key, keyLength, nullptr);
    if (rc != 0)
        return rc;
    mode_ = mode;
    direction_ = direction;
    // No IV means a chain of sixteen zero bytes.
    if (iv)
        std::memcpy(chain_, iv, 16);
    else
        std::memset(chain_, 0, 16);
    set_ = true;
    return 0;
}

// Returns 1 when the object can be used, otherwise the error code that the callers pass on
// unchanged. Modes other than CBC can get through init but are refused here.
int Rijndael::ready(ZtCommonNS::Rijndael::Direction wanted) const
{
    if (!set_)
        return ZtCommonNS::Rijndael::NotInitialized;
    if (direction_ != wanted)
        return ZtCommonNS::Rijndael::WrongDirection;
    if (mode_ != ZtCommonNS::Rijndael::CBC)
        return ZtCommonNS::Rijndael::UnsupportedMode;
    return 1;
}

void Rijndael::block(const unsigned char* in, unsigned char* out)
{
    // The engine counts its input in bits, hence 128 for one 16-byte block.
    if (direction_ == ZtCommonNS::Rijndael::Encrypt)
        ecb_.blockEncrypt(in, 128, out);
    else
        ecb_.blockDecrypt(in, 128, out);
}

// Handles whole blocks only and returns the bytes written: length 40 gives 32, and the last 8
// bytes are left for the caller to hand to pdfEncryptEnd.
int Rijndael::pdfEncrypt(const unsigned char* in, int length, unsigned char* out)
{
    const int r = ready(ZtCommonNS::Rijndael::Encrypt);
    if (r != 1)
        return r;
    if (!in || !out || length < 1)
        return 0;
    const int blocks = length / 16;
    unsigned char b[16];
    for (int i = 0; i < blocks; ++i) {
        for (int k = 0; k < 16; ++k)
            b[k] = static_cast<unsigned char>(in[16 * i + k] ^ chain_[k]);
        // The cipher text goes straight into chain_, so the next block, or the next call,
        // continues the same CBC chain.
        block(b, chain_);
        std::memcpy(out + 16 * i, chain_, 16);
    }
    return 16 * blocks;
}

// Encrypts the last, short piece with padding. With n = 0 it still writes a block, made of padding
// alone, and in must be non-null even then.
int Rijndael::pdfEncryptEnd(const unsigned char* in, int n, unsigned char* out)
{
    const int r = ready(ZtCommonNS::Rijndael::Encrypt);
    if (r != 1)
        return r;
    if (!in || !out || n < 0 || n > 16)
        return 0;
    unsigned char b[16];
    std::memcpy(b, in, static_cast<size_t>(n));
    // Each padding byte holds the padding length: n = 13 adds three bytes of value 3, n = 0 adds
    // sixteen of value 16.
    std::memset(b + n, 16 - n, static_cast<size_t>(16 - n));
    for (int k = 0; k < 16; ++k)
        b[k] ^= chain_[k];
    block(b, chain_);
    std::memcpy(out, chain_, 16);
    return 16;
}

int Rijndael::pdfDecrypt(const unsigned char* in, int length, unsigned char* out)
{
    const int r = ready(ZtCommonNS::Rijndael::Decrypt);
    if (r != 1)
        return r;
    if (!in || !out || length < 1)
        return 0;
    const int blocks = length / 16;
    unsigned char c[16], p[16];
    for (int i = 0; i < blocks; ++i) {
        std::memcpy(c, in + 16 * i, 16); // in may be out
        block(c, p);
        for (int k = 0; k < 16; ++k)
            out[16 * i + k] = static_cast<unsigned char>(p[k] ^ chain_[k]);
        // CBC decryption chains on the cipher text, which may by now be overwritten in the
        // caller's buffer; c still has it.
        std::memcpy(chain_, c, 16);
    }
    return 16 * blocks;
}

// Takes exactly the final block and returns the plain bytes left without padding, 0 to 15.
int Rijndael::pdfDecryptEnd(const unsigned char* in, int n, unsigned char* out)
{
    const int r = ready(ZtCommonNS::Rijndael::Decrypt);
    if (r != 1)
        return r;
    if (!in || !out || n != 16)
        return 0;
    unsigned char c[16], p[16];
    std::memcpy(c, in, 16);
    block(c, p);
    for (int k = 0; k < 16; ++k)
        p[k] ^= chain_[k];
    // A block ending in 3, 3, 3 yields 13 bytes. All padding bytes are compared before out or
    // chain_ is touched, so corrupted data changes neither.
    const int pad = p[15];
    if (pad < 1 || pad > 16)
        return ZtCommonNS::Rijndael::CorruptedData;
    for (int k = 16 - pad; k < 16; ++k) {
        if (p[k] != pad)
            return ZtCommonNS::Rijndael::CorruptedData;
    }
    std::memcpy(chain_, c, 16);
    std::memcpy(out, p, static_cast<size_t>(16 - pad));
    return 16 - pad;
}

} // namespace pcrypt
