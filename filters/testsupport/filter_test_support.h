// Helpers every filter's tests share: the protocol entries as a host
// declares them, a private folder per test, file reading, the caller's
// records as a host fills them, one-call extraction, and the UTF-8 form of
// an expected text.
#ifndef QF_FILTER_TEST_SUPPORT_H
#define QF_FILTER_TEST_SUPPORT_H

#include "vyr_protocol.h"

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// The entries of the plug-in protocol; the test links the filter that
// exports them.
extern "C" {
int GetTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, OleErrCallback);
int GetText3WithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, const char*,
                            OleErrCallback);
int GetText5WithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                            OleErrCallback);
int GetText2WithErrCallback(tag_VYR_STORAGE*, FILE*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                            OleErrCallback);
int GetTextStreamWithErrCallback(const char*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*,
                                 OleErrCallback);
int GetText2StreamWithErrCallback(tag_VYR_STORAGE*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                                  OleErrCallback);
int GetPageTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                               OleErrCallback);
int GetPageText1WithErrCallback(const char*, const char*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                                const char*, OleErrCallback);
int GetPageTextStreamWithErrCallback(const char*, std::ostream*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                                     OleErrCallback);
int GetProperty(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*);
int GetProperty1(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*, const char*);
}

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
// The names of the files of a folder that end in ext, sorted.
std::vector<std::string> filesWithExtension(const std::string& dir, const std::string& ext);
// What a child wrote into an output of its own beside the parent's
// out.txt in dir (the last such file), or "".
std::string childOutput(const std::string& dir);

TEXTINFO_V5 textInfo(const char* set = "UTF-8", uint32_t option = 0, uint32_t option1 = 0);
VYR_DOCINFO docInfo(int16_t langCode, uint16_t formatCode);

// A test-case name from a fixture name and option words ("basic_o40000").
std::string caseName(const char* file, uint32_t option = 0, uint32_t option1 = 0);

// The UTF-8 output of text written with "\n" for each line end: a
// byte-order mark, then the text with CR LF line ends.
std::string utf8Output(const std::string& text);

struct Extracted {
    int status;
    bool exists; // the output file is there after the call
    std::string bytes;
};

// GetTextWithErrCallback (GetText3WithErrCallback with a password) into a
// fresh output file.
Extracted extract(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di, const char* password);
// GetPageTextWithErrCallback (GetPageText1WithErrCallback with a
// password); *page is updated as the entry leaves it.
Extracted extractPage(const std::string& src, int* page, TEXTINFO_V5 ti, VYR_DOCINFO di,
                      const char* password);
// GetTextStreamWithErrCallback into a string.
Extracted extractStream(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di);

// The statuses a filter entry may return.
const std::set<int>& filterStatuses();

// A small deterministic generator, for damage that is the same on every run.
struct Random {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
};

} // namespace qftest

#endif
