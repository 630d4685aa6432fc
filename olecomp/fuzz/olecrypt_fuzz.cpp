// libFuzzer entry over the decryption layer: the input is a compound file
// read from memory (no file is written), opened as the decrypting compound
// file of the kind its streams name (Word, Excel or PowerPoint). The
// passwords of the encrypted fixtures are tried in turn; with the one that
// verifies (else the first) every stream the decryptor of that kind
// decrypts is opened, read whole in pieces of an odd size and sought, and
// the summary properties are read through the decrypting file. Errors of
// the layer (MsOleCompError) are its answers to damaged input.
//
//   scripts/fuzz.sh olecrypt SECONDS   (corpus in corpus/olecrypt/ beside
//   this file; every test run replays it through olecrypt_fuzz_replay)
#include "fuzz_read.h"

#include "MsOleCompFile.h"
#include "ZtKvIOobj.h"
#include "ZtOleSummaryInformation.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

using namespace MsOleCompNS;

namespace {

// The passwords of the fixtures in corpus/olecrypt.
const char* const kPasswords[] = {"Secret1", "xorpass",   "p\xc3\xa4ss",
                                  "fixture", "Embed pw1", "Long pw 2"};

constexpr int64_t kReadBudget = 8 << 20;

struct Kind {
    MsFileType type;
    const char* marker; // a stream only documents of this kind hold
    const char* streams[6];
};

const Kind kKinds[] = {
    {MS_FILE_WORD, "WordDocument", {"WordDocument", "1Table", "0Table", "Data", nullptr}},
    {MS_FILE_EXCEL, "Workbook", {"Workbook", nullptr}},
    {MS_FILE_POWERPOINT,
     "PowerPoint Document",
     {"PowerPoint Document", "Current User", "Pictures", nullptr}},
};

const char* const kSummaries[] = {"\005SummaryInformation", "\005DocumentSummaryInformation"};

void openAndRead(const MsOleCompFile& file, const char* name, int64_t& budget)
{
    ZtOleDirPath path = {1, {name, nullptr, nullptr, nullptr}};
    try {
        std::unique_ptr<ZtOleCompStream> s(file.OLEopenStream(&path));
        if (s)
            olecompfuzz::readStream(s.get(), budget);
    } catch (const MsOleCompError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The kind is found by the plain reader first, as the filters know it
    // from detection before they open the decrypting file.
    const Kind* kind = &kKinds[0];
    {
        std::istringstream in(bytes);
        OleCompNS::ZtKvStreamIOobj io(&in);
        OleCompNS::ZtOleCompFile plain;
        if (!plain.OLEopen(&io))
            return 0;
        for (const Kind& k : kKinds) {
            if (plain.findChild(nullptr, UnicodeString(k.marker), true) >= 0) {
                kind = &k;
                break;
            }
        }
    }
    std::istringstream in(bytes);
    OleCompNS::ZtKvStreamIOobj io(&in);
    MsOleCompFile file(kind->type);
    if (!file.OLEopen(&io))
        return 0;

    const char* password = kPasswords[0];
    try {
        if (file.isEncrypted()) {
            for (const char* p : kPasswords) {
                if (file.verifyPassword(UnicodeString::fromUTF8(p)) == MsOleCompError::NO_ERROR) {
                    password = p;
                    break;
                }
            }
        }
    } catch (const MsOleCompError&) {
    }
    file.setPassword(UnicodeString::fromUTF8(password));

    int64_t budget = kReadBudget;
    for (const char* name : kind->streams) {
        if (!name)
            break;
        openAndRead(file, name, budget);
    }
    for (const char* name : kSummaries)
        openAndRead(file, name, budget);
    try {
        OleCompNS::ZtOlePropertySet set;
        set.init(&file);
    } catch (const MsOleCompError&) {
    }
    return 0;
}
