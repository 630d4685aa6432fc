#ifndef OOX_TEST_HOSTILEAGILEPACKAGE_H
#define OOX_TEST_HOSTILEAGILEPACKAGE_H

// A password-protected (agile) package whose encryption descriptor tries to
// make the reader fetch things: an external DTD and an external entity on
// an HTTP listener of the test, and an external entity naming a local
// marker file whose content, were it read, would replace the descriptor's
// integrity values. The descriptor is otherwise well-formed and its
// verifier fits no password, so any password goes through the same parse
// and ends as a wrong one.

#include "compound_builder.h"

#include <cstdint>
#include <string>

namespace ooxtest {

// What the marker file holds, and what must never reach the descriptor.
const char* const kMarkerText = "QF-MARKER-CONTENT";
// The descriptor's own integrity values (64 zero bytes in base64).
const char* const kHmacText = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
                              "AAAAAAAAAAAAAAAAAAAA==";

inline std::string markerFileContent()
{
    return std::string("<dataIntegrity encryptedHmacKey=\"") + kMarkerText +
           "\" encryptedHmacValue=\"" + kMarkerText + "\"/>";
}

// base: "http://127.0.0.1:PORT"; markerPath: an absolute path.
inline std::string hostileAgileDescriptor(const std::string& base, const std::string& markerPath)
{
    const std::string zeros16 = "AAAAAAAAAAAAAAAAAAAAAA==";
    const std::string zeros64 = kHmacText;
    const std::string zeros32 = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    const std::string algorithm = "keyBits=\"256\" hashSize=\"64\" cipherAlgorithm=\"AES\" "
                                  "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<!DOCTYPE encryption SYSTEM \"" +
           base +
           "/agile.dtd\" [\n"
           "<!ENTITY marker SYSTEM \"file://" +
           markerPath +
           "\">\n"
           "<!ENTITY remote SYSTEM \"" +
           base +
           "/agile-ent\">\n"
           "]>\n"
           "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
           "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
           "<keyData saltSize=\"16\" blockSize=\"16\" " +
           algorithm + " saltValue=\"" + zeros16 +
           "\"/>"
           "<dataIntegrity encryptedHmacKey=\"" +
           zeros64 + "\" encryptedHmacValue=\"" + zeros64 +
           "\"/>"
           "<keyEncryptors><keyEncryptor "
           "uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
           "<p:encryptedKey spinCount=\"1000\" saltSize=\"16\" blockSize=\"16\" " +
           algorithm + " saltValue=\"" + zeros16 + "\" encryptedVerifierHashInput=\"" + zeros16 +
           "\" encryptedVerifierHashValue=\"" + zeros64 + "\" encryptedKeyValue=\"" + zeros32 +
           "\"/></keyEncryptor></keyEncryptors>&remote;&marker;</encryption>";
}

// The compound file: EncryptionInfo (version 4.4, flags 0x40, then the
// descriptor) and an EncryptedPackage of 4,096 bytes.
inline std::string hostileAgilePackage(const std::string& base, const std::string& markerPath)
{
    std::string info("\x04\x00\x04\x00\x40\x00\x00\x00", 8);
    info += hostileAgileDescriptor(base, markerPath);
    std::string package("\x00\x10\x00\x00\x00\x00\x00\x00", 8);
    for (int i = 0; i < 4096; ++i)
        package.push_back(static_cast<char>((i * 7) & 0xFF));
    return cfbtest::buildCompoundFile({{"EncryptionInfo", info}, {"EncryptedPackage", package}});
}

// What the test's listener answers: a DTD that asks for one more resource
// built from its own parameter entity, and a plain body for the rest.
inline std::string hostileListenerReply(const std::string& request, const std::string& base)
{
    std::string body = request.find("GET /agile.dtd") == 0
                           ? "<!ENTITY % second SYSTEM \"" + base + "/from-dtd\">%second;"
                           : std::string("<dataIntegrity encryptedHmacKey=\"REMOTE\" "
                                         "encryptedHmacValue=\"REMOTE\"/>");
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace ooxtest

#endif
