// libFuzzer entry over the ZIP reader on its own: each input is a package
// held in memory. Every member is looked up by index and by name and read
// whole, inflated and as stored, once through the member's own stream and
// once through a copy, as the package readers read their parts.
//
//   scripts/fuzz.sh zip SECONDS   (corpus in corpus/zip beside this file;
//   every test run replays it through zip_fuzz_replay)
#include "ZtZipFile.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

using namespace ZtCommonNS;

namespace {

size_t drain(std::istream* in)
{
    if (!in)
        return 0;
    char buffer[4096];
    size_t total = 0;
    while (in->read(buffer, sizeof buffer) || in->gcount() > 0)
        total += static_cast<size_t>(in->gcount());
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* in = new std::istringstream(std::string(reinterpret_cast<const char*>(data), size));
    ZtZipFile::isZipFile(in); // keeps the position
    ZtZipFile zip;
    zip.open(in, true);
    const unsigned long count = zip.getFileEntryCount();
    for (unsigned long i = 0; i < count; ++i) {
        ZtZipFileEntry* entry = zip.getFileEntry(static_cast<unsigned>(i));
        if (!entry)
            continue;
        zip.getFileEntry(entry->m_name);
        drain(entry->getUncompressedStream(false));
        std::unique_ptr<std::istream> copy(entry->getUncompressedStream(true));
        drain(copy.get());
        drain(entry->getCompressedStream(false));
    }
    return 0;
}
