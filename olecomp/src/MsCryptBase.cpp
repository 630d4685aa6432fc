/*
 * Turns text, integers and byte arrays into one byte buffer and hashes it with MD5, SHA-1 or
 * SHA-512. The mixed ComputeHash overloads append their arguments in parameter order, then call
 * the single-buffer ComputeHash that the digest classes implement. Nothing marks where one
 * argument ends and the next begins, so order and encoding alone decide the digest.
 */
#include "MsCryptBase.h"

#include "ZtHash.h"

namespace MsOleCompNS {

ZtCryptHash::~ZtCryptHash() {}

AbsCipher::~AbsCipher() {}

// Writes each UTF-16 code unit low byte first after what out already holds, with no byte order
// mark or terminator: U+0041 becomes 41 00. A surrogate pair is two units and gives four bytes.
void ZtCryptHash::appendUtf16LE(std::vector<unsigned char>& out, const UnicodeString& text)
{
    out.reserve(out.size() + 2 * static_cast<size_t>(text.length()));
    for (int32_t i = 0; i < text.length(); ++i) {
        UChar c = text.charAt(i);
        out.push_back(static_cast<unsigned char>(c & 0xFF));
        out.push_back(static_cast<unsigned char>(c >> 8));
    }
}

void ZtCryptHash::appendInt32LE(std::vector<unsigned char>& out, int n)
{
    // The unsigned copy keeps the shifts well defined for a negative n: 1 becomes 01 00 00 00 and
    // -2 becomes FE FF FF FF.
    uint32_t v = static_cast<uint32_t>(n);
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

std::vector<unsigned char> ZtCryptHash::ComputeHash(const UnicodeString& text) const
{
    std::vector<unsigned char> bytes;
    appendUtf16LE(bytes, text);
    return ComputeHash(bytes);
}

std::vector<unsigned char> ZtCryptHash::ComputeHash(const std::vector<unsigned char>& a,
                                                    const UnicodeString& text) const
{
    std::vector<unsigned char> bytes(a);
    appendUtf16LE(bytes, text);
    return ComputeHash(bytes);
}

std::vector<unsigned char> ZtCryptHash::ComputeHash(const std::vector<unsigned char>& a,
                                                    const int n) const
{
    std::vector<unsigned char> bytes(a);
    appendInt32LE(bytes, n);
    return ComputeHash(bytes);
}

std::vector<unsigned char> ZtCryptHash::ComputeHash(const std::vector<unsigned char>& a,
                                                    const std::vector<unsigned char>& b) const
{
    std::vector<unsigned char> bytes(a);
    bytes.insert(bytes.end(), b.begin(), b.end());
    return ComputeHash(bytes);
}

// The number goes in before the data here, the reverse of the overload that takes the array first;
// the two give different digests.
std::vector<unsigned char> ZtCryptHash::ComputeHash(const int n,
                                                    const std::vector<unsigned char>& a) const
{
    std::vector<unsigned char> bytes;
    appendInt32LE(bytes, n);
    bytes.insert(bytes.end(), a.begin(), a.end());
    return ComputeHash(bytes);
}

std::vector<unsigned char> ZtCryptHashMD5::ComputeHash(const std::vector<unsigned char>& data) const
{
    // Final writes straight into this buffer, so hashSize must cover the whole digest.
    std::vector<unsigned char> out(static_cast<size_t>(hashSize));
    ZtCommonNS::MD5_CTX ctx;
    ctx.Update(data.data(), static_cast<unsigned long>(data.size()));
    ctx.Final(out.data());
    return out;
}

std::vector<unsigned char>
ZtCryptHashSHA1::ComputeHash(const std::vector<unsigned char>& data) const
{
    std::vector<unsigned char> out(static_cast<size_t>(hashSize));
    ZtCommonNS::SHA1_CTX ctx;
    ctx.Update(data.data(), static_cast<unsigned>(data.size()));
    ctx.Final(out.data());
    return out;
}

std::vector<unsigned char>
ZtCryptHashSHA512::ComputeHash(const std::vector<unsigned char>& data) const
{
    std::vector<unsigned char> out(static_cast<size_t>(hashSize));
    ZtCommonNS::SHA512_CTX ctx;
    ctx.Update(data.data(), static_cast<unsigned long>(data.size()));
    ctx.Final(out.data());
    return out;
}

} // namespace MsOleCompNS
