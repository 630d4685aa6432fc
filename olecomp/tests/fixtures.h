// Helpers of the compound-file tests: the committed fixtures, the content
// pattern their streams hold, and byte sources made in memory.
#ifndef OLECOMP_TESTS_FIXTURES_H
#define OLECOMP_TESTS_FIXTURES_H

#include "ZtKvIOobj.h"

#include <cstdint>
#include <map>
#include <string>

namespace olecomptest {

// The path of a file in olecomp/tests/fixtures.
std::string fixture(const std::string& name);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// The content of the fixture streams: pattern() of fixtures/cfbwriter.py.
std::string pattern(int seed, size_t n);

// A byte source whose content is a few pieces at given offsets and zeros
// everywhere else, so that a file of many megabytes costs only its pieces.
class SparseSource : public OleCompNS::ZtKvIOobj {
public:
    explicit SparseSource(int64_t length) : length_(length), pos_(0) {}
    void put(int64_t offset, const std::string& bytes) { pieces_[offset] = bytes; }
    std::string& pieceAt(int64_t offset) { return pieces_[offset]; }

    bool Open() override;
    bool Close() override;
    int Read(char* buffer, int count) const override;
    bool Seek(long offset, int whence) const override;
    long Tell() const override { return static_cast<long>(pos_); }

    mutable int reads = 0; // Read calls, to see that contiguous sectors come in one read

private:
    std::map<int64_t, std::string> pieces_;
    int64_t length_;
    mutable int64_t pos_;
};

// A compound file with fatSectors FAT sectors (more than 109: the rest are
// listed in DIFAT sectors) and two streams: "Near", 4500 bytes of
// pattern(92) described by the first FAT sector, and "Far", 5000 bytes of
// pattern(91) in sectors that only the last FAT sector describes. With
// difatLoop the first DIFAT sector names itself as the next one.
void buildDifatFile(SparseSource& out, int fatSectors, bool difatLoop = false);
int64_t difatFileSize(int fatSectors);

} // namespace olecomptest

#endif
