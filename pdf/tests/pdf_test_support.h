// Helpers of the PDF engine tests: fixtures, codec blocks that release
// themselves, stage records.
#ifndef PDF_TEST_SUPPORT_H
#define PDF_TEST_SUPPORT_H

#include "GraphicService.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pdftest {

using Bytes = std::vector<unsigned char>;

// The bytes of tests/fixtures/<name>; a failed read fails the test.
Bytes fixture(const std::string& name);
std::string fixtureText(const std::string& name);
std::string fixturePath(const std::string& name);

Bytes bytesOf(const std::string& s);

// A classic-xref document of the numbered objects (object 1 the catalog):
// header, objects, cross-reference table and trailer.
std::string assemblePdf(const std::map<int, std::string>& objects,
                        const std::string& version = "1.4");
Bytes hexBytes(const char* hex); // "02 41 42" -> {2, 0x41, 0x42}

// A codec block that owns its storage.
class Block
{
public:
    Block() : b_{0, 0, 0, nullptr} {}
    explicit Block(const Bytes& contents);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    ZtGraphicService_NS::FtMemBlockTD* get() { return &b_; }
    ZtGraphicService_NS::FtMemBlockTD* operator->() { return &b_; }
    Bytes bytes() const;

private:
    ZtGraphicService_NS::FtMemBlockTD b_;
};

// A zeroed stage of the given filter.
ZtGraphicService_NS::FilterPropTD stageOf(ZtGraphicService_NS::FILTER_TYPE type);

struct Decoded {
    int status;
    Bytes out;
};

// A zlib stream that inflates to head followed by fill bytes up to count
// bytes in all: a compressed megabyte of fill repeated, so that a stream of
// gigabytes is made at once (and is about a thousandth of that long).
Bytes flateOf(const std::string& head, unsigned char fill, uint64_t count);

// Ft_InflateStream over data with the stage.
Decoded inflate(const Bytes& data, const ZtGraphicService_NS::FilterPropTD& stage);
// Ft_DeflateStream over data with the stage.
Decoded deflate(const Bytes& data, const ZtGraphicService_NS::FilterPropTD& stage, int a85Mode = 0);

// A small deterministic generator: the same data on every run.
struct Random {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
};

} // namespace pdftest

#endif
