// Helpers of the Word filter tests: the exported entries as a host declares
// them, a private folder per test, the fixtures, and one-call extraction
// through the entries.
#ifndef VYR_DOC_TEST_SUPPORT_H
#define VYR_DOC_TEST_SUPPORT_H

#include "filter_exports.h"

#include <ostream>
#include <string>

extern "C" {
int GetTextWithErrCallbackSub(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                              OleErrCallback, const char*);
int vbfieldget(const char*, const char*, int, int, uint16_t*, int*);
int control_28_29(const char*, const uint16_t*, int, uint16_t*, int*, int);
void control_macrobutton(const char*, const uint16_t*, int, uint16_t*, int*, int);
uint16_t GetInt(const uint8_t*);
uint32_t GetLongInt(const uint8_t*);
int GetArtWord(uint16_t, const uint8_t*, char*, int*, int*, int*);
uint16_t GetCHWord97(uint16_t);
uint16_t GetCHWord95(uint16_t);
}

namespace doctest {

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
std::string fixture(const std::string& name);

TEXTINFO_V5 textInfo(const char* set = "UTF-8", uint32_t option = 0, uint32_t option1 = 0);
VYR_DOCINFO docInfo(int16_t langCode = 2000, uint16_t formatCode = 5001);

struct Extracted {
    int status;
    bool exists; // the output file is there after the call
    std::string bytes;
};

// GetTextWithErrCallback (GetText3WithErrCallback with a password) into a
// fresh output file.
Extracted extract(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di = docInfo(),
                  const char* password = nullptr);
// Extraction of a fixture with UTF-8 output.
Extracted extractFixture(const std::string& name, uint32_t option = 0, uint32_t option1 = 0);

// A test-case name from a fixture name and option words ("basic_o40000").
std::string caseName(const char* file, uint32_t option = 0, uint32_t option1 = 0);

// The UTF-8 output of text written with "\n" for each line end: a
// byte-order mark, then the text with CR LF line ends.
std::string utf8Output(const std::string& text);

} // namespace doctest

#endif
