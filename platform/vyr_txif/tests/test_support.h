// Helpers shared by the dispatcher tests: a private folder per test, file
// reading and writing, and the text-info record the tests start from.
#ifndef VYR_TXIF_TEST_SUPPORT_H
#define VYR_TXIF_TEST_SUPPORT_H

#include "vyr_protocol.h"

#include <string>
#include <vector>

namespace txiftest {

// A fresh folder, removed with its files when the test ends.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return dir_; }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    // Writes bytes to a file in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string dir_;
};

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

// UTF-8 output, no options.
TEXTINFO_V5 textInfo(uint32_t option = 0);

// Bytes that no probe takes for text or any known format.
std::string binaryBytes(size_t n);

// The command-line host run as a user runs it; filterDir, when given, is the
// filter folder of the child instead of the test double's.
struct CliRun {
    int exit;
    std::string out, err;
};
// Standard output goes to a file, which appendTo (when given) has already
// started and which the host then appends to.
CliRun runCli(const TempDir& dir, const std::vector<std::string>& args,
              const char* filterDir = nullptr, const std::string& appendTo = "");

} // namespace txiftest

#endif
