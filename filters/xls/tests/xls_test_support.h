// Helpers of the Excel filter tests: a private folder per test, the
// fixtures, and one-call extraction through the exported entries.
#ifndef VYR_XLS_TEST_SUPPORT_H
#define VYR_XLS_TEST_SUPPORT_H

#include "filter_exports.h"

#include <ostream>
#include <string>

namespace xlstest {

constexpr uint16_t kCompoundFile = 6001;
constexpr uint16_t kRecordFile = 6000;

// A fresh folder below the temporary folder, removed with its contents.
class Scratch
{
public:
    Scratch();
    ~Scratch();
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    const std::string& path() const { return dir_; }
    // How many entries the folder holds.
    int count() const;

private:
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string dir_;
};

std::string slurp(const std::string& path);
bool exists(const std::string& path);
std::string fixture(const std::string& name);
std::string cryptFixture(const std::string& name);

TEXTINFO_V5 options(uint32_t option = 0, uint32_t option1 = 0, const char* set = "UTF-8");
VYR_DOCINFO formatCode(uint16_t code = kCompoundFile);

struct Result {
    int status;
    bool exists; // the output file is there after the call
    std::string bytes;
};

// GetTextWithErrCallback, or GetText3WithErrCallback with a password.
Result text(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di = formatCode(),
            const char* password = nullptr);
Result text(const std::string& fixtureName, uint32_t option = 0, uint32_t option1 = 0);
// GetPageTextWithErrCallback (GetPageText1WithErrCallback with a password).
Result page(const std::string& src, int* page, TEXTINFO_V5 ti, VYR_DOCINFO di = formatCode(),
            const char* password = nullptr);

// The UTF-8 output of text written with "\n" for each line end: a
// byte-order mark, then the text with CR LF line ends.
std::string utf8(const std::string& text);

} // namespace xlstest

#endif
