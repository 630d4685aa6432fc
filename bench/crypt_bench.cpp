// crypt_bench: the time to open a password-protected OOXML package.
//
//   crypt_bench [ROUNDS]
//
// For each protected fixture of ooxcommon/tests/fixtures/crypt (encrypted
// by another implementation: agile with 100,000 SHA-512 rounds, standard
// with 50,000 SHA-1 rounds, password "pw") the best of ROUNDS runs (default
// 10) is reported for the decryption alone (the package written to memory)
// and for format detection with the password (decryption, then the
// package classified). The target is below 150 ms for a protected .docx.
#include "OoxCrypt.h"
#include "vyr_dtct.h"

#include "ZtMemStream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

double bestOf(int rounds, const std::function<bool()>& run, bool* ok)
{
    double best = 1e30;
    *ok = true;
    for (int i = 0; i < rounds; ++i) {
        auto begin = std::chrono::steady_clock::now();
        *ok = run() && *ok;
        std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - begin;
        best = std::min(best, d.count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string dir = std::string(QF_SOURCE_DIR) + "/ooxcommon/tests/fixtures/crypt/";
    std::printf("%-16s %14s %14s\n", "file", "decrypt ms", "detect ms");
    int failures = 0;
    for (const char* name : {"agile.docx", "agile.xlsx", "agile.pptx", "standard.docx"}) {
        const std::string path = dir + name;
        bool decrypted = false, detected = false;
        double decrypt = bestOf(
            rounds,
            [&] {
                std::ifstream in(path, std::ios::binary);
                ZtCommonNS::ZtMemStream out(nullptr, 64 * 1024, false);
                OoxCommon::ZtOOXDecrypt d;
                return d.OOXDocumentDecrypt(in, icu::UnicodeString("pw"), out) ==
                       OoxCommon::OOX_DECRYPT_OK;
            },
            &decrypted);
        double detect = bestOf(
            rounds,
            [&] {
                VYR_DTCTFILE file;
                static VYR_DTCTINFO info;
                std::memset(&file, 0, sizeof file);
                std::memset(&info, 0, sizeof info);
                file.path = path.c_str();
                info.file = &file;
                std::strcpy(info.password, "pw");
                return VYR_FileDtct(&info) > 0 && info.adFormat != 443;
            },
            &detected);
        std::printf("%-16s %14.1f %14.1f%s\n", name, decrypt, detect,
                    decrypted && detected ? "" : "  FAILED");
        failures += !(decrypted && detected);
    }
    return failures ? 1 : 0;
}
