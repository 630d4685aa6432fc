// Helpers every filter's tests share: a private folder per test, file
// reading, the caller's records as a host fills them, and the UTF-8 form
// of an expected text.
#ifndef QF_FILTER_TEST_SUPPORT_H
#define QF_FILTER_TEST_SUPPORT_H

#include "vyr_protocol.h"

#include <string>

namespace qftest {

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

TEXTINFO_V5 textInfo(const char* set = "UTF-8", uint32_t option = 0, uint32_t option1 = 0);
VYR_DOCINFO docInfo(int16_t langCode, uint16_t formatCode);

// A test-case name from a fixture name and option words ("basic_o40000").
std::string caseName(const char* file, uint32_t option = 0, uint32_t option1 = 0);

// The UTF-8 output of text written with "\n" for each line end: a
// byte-order mark, then the text with CR LF line ends.
std::string utf8Output(const std::string& text);

} // namespace qftest

#endif
