// What the DWG tests share: the plug-in's entries as a host declares them,
// a private folder per test, and one-call extraction from a fixture or from
// bytes.
#ifndef QF_DWG_TEST_SUPPORT_H
#define QF_DWG_TEST_SUPPORT_H

#include "vyr_protocol.h"

#include <cstdint>
#include <ostream>
#include <string>

extern "C" {
int GetTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, OleErrCallback);
int GetText5WithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                            OleErrCallback);
int GetTextStreamWithErrCallback(const char*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*,
                                 OleErrCallback);
}

namespace dwgtest {

class TempDir
{
public:
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string dir_;
};

std::string fixture(const char* name);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

TEXTINFO_V5 textInfo(const char* set = "UTF-8", uint32_t option = 0);

struct Extracted {
    int status;
    bool exists;
    std::string bytes;
};

// GetTextWithErrCallback into a fresh output file.
Extracted extract(const std::string& src, TEXTINFO_V5 ti, OleErrCallback cb = nullptr);
// The same from bytes written to a file first.
Extracted extractBytes(const std::string& bytes, TEXTINFO_V5 ti);
// GetTextStreamWithErrCallback into a string.
Extracted extractStream(const std::string& src, TEXTINFO_V5 ti, OleErrCallback cb = nullptr);

// The UTF-8 byte-order mark and text.
std::string bom8(const std::string& text);

} // namespace dwgtest

#endif
