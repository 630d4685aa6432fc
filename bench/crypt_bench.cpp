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
//
// Then one password try on agile.docx with its spinCount raised to the
// largest the format allows (10,000,000, written "1e7" so that the
// descriptor keeps its length; the verifier then fits no password, so the
// try ends as a wrong password after the key derivation), beside the same
// number of SHA-512 digests of 64 bytes, each with a context of its own
// (what `openssl speed sha512` measures at 64 bytes). The target is a
// password try within twice the time of those digests.
#include "OoxCrypt.h"
#include "vyr_dtct.h"

#include "ZtHash.h"
#include "ZtMemStream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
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

    // The largest spin count.
    std::ifstream in(dir + "agile.docx", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string from = "spinCount=\"100000\"", to = "spinCount=\"1e7\"   ";
    const size_t at = bytes.find(from);
    if (at == std::string::npos) {
        std::printf("agile.docx: no spinCount of 100000\n");
        return 1;
    }
    bytes.replace(at, from.size(), to);
    const int slow = std::min(rounds, 3);
    bool tried = false;
    const double password = bestOf(
        slow,
        [&] {
            std::istringstream package(bytes);
            ZtCommonNS::ZtMemStream out(nullptr, 64 * 1024, false);
            OoxCommon::ZtOOXDecrypt d;
            return d.OOXDocumentDecrypt(package, icu::UnicodeString("pw"), out) ==
                   OoxCommon::OOX_DECRYPT_WRONG_PASSWORD;
        },
        &tried);
    bool hashed = true;
    const double digests = bestOf(
        slow,
        [&] {
            unsigned char block[64] = {0};
            for (int i = 0; i < 10000000; ++i) {
                block[0] = static_cast<unsigned char>(i);
                ZtCommonNS::SHA512_CTX c;
                c.Update(block, sizeof block);
                c.Final(block);
            }
            return block[1] != 0 || block[2] != 0;
        },
        &hashed);
    std::printf("\nspinCount 10,000,000: one password try %.0f ms; 10,000,000 SHA-512 digests of "
                "64 bytes %.0f ms; ratio %.2f%s\n",
                password, digests, password / digests, tried ? "" : "  FAILED");
    failures += !tried;
    return failures ? 1 : 0;
}
