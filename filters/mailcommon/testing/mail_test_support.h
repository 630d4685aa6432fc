// Helpers of the mail filter tests: a private folder per test, files,
// text-info records, and the folder of stand-in filters that the
// dispatcher loads while these tests run.
#ifndef QF_MAIL_TEST_SUPPORT_H
#define QF_MAIL_TEST_SUPPORT_H

#include "vyr_protocol.h"

#include <string>
#include <vector>

namespace mailtest {

// A fresh folder, removed with its files when the test ends.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return dir_; }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string dir_;
};

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// Names of the files left in the runtime layer's private temporary folder.
std::vector<std::string> leftoverTemporaries();

TEXTINFO_V5 textInfo(const char* set = "UTF-8", uint32_t option = 0, uint32_t option1 = 0,
                     const char* lang = "English");

// Makes the dispatcher load filters from the stand-in folder for the
// length of the test program.
void useStandInFilters(const char* folder);

// "\n" becomes CR LF; the UTF-8 byte-order mark goes in front.
std::string utf8Output(const std::string& text);

} // namespace mailtest

#endif
