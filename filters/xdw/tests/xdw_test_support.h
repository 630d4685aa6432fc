// What the DocuWorks tests share: the two plug-ins loaded with dlopen, a
// private folder per test, files read whole, and the caller's records.
#ifndef QF_XDW_TEST_SUPPORT_H
#define QF_XDW_TEST_SUPPORT_H

#include "vyr_protocol.h"

#include <ostream>
#include <string>

namespace xdwtest {

struct Plugin {
    PFN_GetTextWithErrCallback text = nullptr;
    PFN_GetText4WithErrCallback text4 = nullptr;
    PFN_GetText5WithErrCallback text5 = nullptr;
    PFN_GetPageTextWithErrCallback page = nullptr;
    PFN_GetTextStreamWithErrCallback stream = nullptr;
    PFN_GetPageTextStreamWithErrCallback pageStream = nullptr;
    PFN_GetProperty property = nullptr;
};

// The version-7 build (v7) or the code-page build.
const Plugin& plugin(bool v7);

class TempDir
{
public:
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

std::string fixture(const std::string& name);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

TEXTINFO_V5 textInfo(const char* set = "UTF-8", uint32_t option = 0, uint32_t option1 = 0);

// The UTF-8 output of text written with "\n" line ends: a byte-order mark,
// then the text with CR LF.
std::string utf8(const std::string& text);

struct Result {
    int status;
    bool exists;
    std::string bytes;
};

Result extract(bool v7, const std::string& src, TEXTINFO_V5 ti);
Result extractPage(bool v7, const std::string& src, int* page, TEXTINFO_V5 ti);
Result extractStream(bool v7, const std::string& src, TEXTINFO_V5 ti);

} // namespace xdwtest

#endif
