// The decryption hook of password-protected OOXML packages: a package under
// protection is a compound file with the streams "EncryptionInfo" and
// "EncryptedPackage". The package library's decryptor writes the plain ZIP
// package into out.
#ifndef OOXODFCRYPT_H
#define OOXODFCRYPT_H

#include "ZtMemStream.h"

namespace OoxCrypt {

// 0 with the package in out; 3001 protected (no or wrong password); 3002
// a compound file that holds no encrypted package.
int decryptPackage(const char* path, const char* password, ZtCommonNS::ZtMemStream& out);

} // namespace OoxCrypt

#endif
