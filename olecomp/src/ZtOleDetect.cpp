// Classifying a compound file by the streams it holds.
#include "ZtOleCompFile.h"

namespace OleCompNS {

namespace {

// Opening is the test: a stream that opens is closed again at once and never read. With second
// given, first names the storage and second the stream in it; otherwise first is looked up alone.
bool present(const ZtOleCompFile& f, const char* first, const char* second = nullptr)
{
    ZtOleDirPath path = {second ? 2 : 1, {first, second, nullptr, nullptr}};
    ZtOleCompStream* s = f.OLEopenStream(&path);
    if (!s)
        return false;
    f.OLEcloseStream(s);
    return true;
}

// The casts come before the shifts because a byte promoted to int would overflow at << 24 once it
// is 0x80 or more. The bytes 24 00 00 00 (hex) give 36.
uint32_t le32(const unsigned char* b)
{
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// The order of the tests decides, since one file may hold streams of several kinds: the first
// match wins, and the encrypted pair needs both of its names.
OLEDOCUMENT_TYPE classify(const ZtOleCompFile& f)
{
    if (present(f, "EncryptedPackage") && present(f, "EncryptionInfo"))
        return OLEDOC_ENCRYPTED_PACKAGE;
    if (present(f, "WordDocument"))
        return OLEDOC_WORD;
    if (present(f, "Workbook"))
        return OLEDOC_EXCEL;
    if (present(f, "Book"))
        return OLEDOC_BOOK;

    // "Current User" in the dual storage wins over one at the root; the
    // presentation stream is then looked for beside it.
    const char* dual = "PP97_DUALSTORAGE";
    ZtOleDirPath inDual = {2, {dual, "Current User", nullptr, nullptr}};
    ZtOleDirPath atRoot = {1, {"Current User", nullptr, nullptr, nullptr}};
    bool isDual = true;
    ZtOleCompStream* cu = f.OLEopenStream(&inDual);
    if (!cu) {
        isDual = false;
        cu = f.OLEopenStream(&atRoot);
    }
    if (cu) {
        int64_t size = cu->GetStreamSize();
        unsigned char b[4];
        int got = cu->OLEread(b, 4);
        f.OLEcloseStream(cu);
        // The sum is taken in 64 bits so that a length near the 32-bit limit cannot wrap to a
        // small size. A 40-byte stream that starts with the number 36 matches, as 36 + 4 is 40.
        if (got == 4 && int64_t(le32(b)) + 4 == size)
            return OLEDOC_SIZED_CURRENT_USER;
        if (isDual ? present(f, dual, "PowerPoint Document") : present(f, "PowerPoint Document"))
            return OLEDOC_POWERPOINT;
    }
    if (present(f, "DocumentViewStyles"))
        return OLEDOC_VIEW_STYLES;
    return OLEDOC_NONE;
}

} // namespace

OLEDOCUMENT_TYPE ZtOleCompFile::detectOLEDocument(ZtKvIOobj* io)
{
    if (!io)
        return OLEDOC_NONE;
    try {
        ZtOleCompFile f;
        if (!f.OLEopen(io))
            return OLEDOC_NONE;
        return classify(f);
    } catch (...) {
        return OLEDOC_NONE;
    }
}

OLEDOCUMENT_TYPE ZtOleCompFile::detectOLEDocument(std::istream& in)
{
    ZtKvStreamIOobj io(&in);
    return detectOLEDocument(&io);
}

OLEDOCUMENT_TYPE ZtOleCompFile::detectOLEDocument(const char* path)
{
    try {
        ZtOleCompFile f;
        if (!f.OLEopen(path))
            return OLEDOC_NONE;
        return classify(f);
    } catch (...) {
        return OLEDOC_NONE;
    }
}

} // namespace OleCompNS
