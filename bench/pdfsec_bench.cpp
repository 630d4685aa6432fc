// pdfsec_bench: revision 6 password checks of the PDF security handler.
//
//   pdfsec_bench [CHECKS]
//
// Makes the /U, /UE, /O, /OE and /Perms entries of a revision 6 document
// with the encrypting side, then times CHECKS (default 1,000) user-password
// tests (each one SHA-256 and the hardened hash), and reports the total and
// the time per check. The target is 1,000 checks in under one second.
#include "PDFEncryption.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int checks = argc > 1 ? std::atoi(argv[1]) : 1000;
    pcrypt::EncryptOption opt;
    opt.saveUPW("a user password");
    opt.saveOPW("an owner password");
    pcrypt::EncryptInfo info;
    info.revision = 6;
    info.keyLength = 256;
    info.cryptMethod = 3;
    if (!pcrypt::PDFEncryptionManager::createKey(info, opt.userPassword) ||
        pcrypt::PDFEncryptionManager::calculateUKey(opt, info) != 32 ||
        pcrypt::PDFEncryptionManager::calculateOKey(opt, info) != 32) {
        std::fprintf(stderr, "cannot make the entries\n");
        return 1;
    }
    pcrypt::PDFDecryptionManager m;
    int accepted = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < checks; ++i)
        accepted += m.isUserPWDR6(info, opt.userPassword) ? 1 : 0;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%d revision 6 checks (%d accepted): %.3f s, %.1f us each\n", checks, accepted, s,
                1e6 * s / (checks > 0 ? checks : 1));
    return accepted == checks ? 0 : 1;
}
