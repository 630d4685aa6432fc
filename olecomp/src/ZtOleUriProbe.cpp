// The compound-file probes over anything the common library's stream access
// opens (files, data:, nested jar: members, http:).
#include "ZtOleCompFile.h"

#include "ZtUri.h"

#include <cstring>
#include <memory>

namespace OleCompNS {

namespace {

// Answers whether the bytes behind a URI or stream form a compound file, and of which document
// type, by reducing each URI question to its stream form. A URI that fails to open becomes a null
// stream, which both URI probes turn into a negative answer instead of an exception.
const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::unique_ptr<std::istream> openUri(const ZtCommonNS::ZtUri& uri)
{
    try {
        return std::unique_ptr<std::istream>(uri.getIStream(nullptr, nullptr));
    } catch (...) {
        return nullptr;
    }
}

} // namespace

bool ZtOleCompFile::isOLEUri(std::istream& in)
{
    if (in.eof())
        return false;
    char header[512];
    in.read(header, sizeof header);
    // Anything below 512 bytes is refused even when its first 8 bytes match the signature.
    if (in.gcount() < static_cast<std::streamsize>(sizeof header))
        return false;
    return std::memcmp(header, kSignature, sizeof kSignature) == 0;
}

bool ZtOleCompFile::isOLEUri(const ZtCommonNS::ZtUri& uri)
{
    std::unique_ptr<std::istream> in = openUri(uri);
    return in && isOLEUri(*in);
}

OLEDOCUMENT_TYPE ZtOleCompFile::detectOLEDocument(const ZtCommonNS::ZtUri& uri)
{
    std::unique_ptr<std::istream> in = openUri(uri);
    if (!in)
        return OLEDOC_NONE;
    return detectOLEDocument(*in);
}

} // namespace OleCompNS
