// Helpers of the filter test suites: a private folder per test, files
// written from bytes, the records a host fills, and one-call extraction
// through a plug-in's file and stream text entries.
#ifndef QF_FILTER_TEST_SUPPORT_H
#define QF_FILTER_TEST_SUPPORT_H

#include "vyr_protocol.h"

#include <cstdint>
#include <ostream>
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
    // Writes bytes to a file in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string dir_;
};

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

// The named output set (16-bit units little-endian), language "English".
TEXTINFO_V5 textInfo(const char* set = "UTF-8", uint32_t option = 0, uint32_t option1 = 0);
VYR_DOCINFO docInfo(int16_t langCode, uint16_t formatCode);

struct Extracted {
    int status;
    bool exists; // the output file is there after the call
    std::string bytes;
};

// The plug-in's text entries as a host declares them.
struct Entries {
    PFN_GetTextWithErrCallback file;
    PFN_GetTextStreamWithErrCallback stream;
};

// The file entry into a fresh output file.
Extracted extractFile(const Entries& e, const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di);
// The stream entry into a string stream (exists: the stream is still good).
Extracted extractStream(const Entries& e, const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di);

// A stream whose writes fail, as on a full disk.
class FailingStream : public std::ostream
{
public:
    FailingStream();

private:
    struct Buf : std::streambuf {
        int_type overflow(int_type) override { return traits_type::eof(); }
        std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    } buf_;
};

// The bytes without a leading UTF-8 byte-order mark.
std::string withoutUtf8Bom(const std::string& bytes);

} // namespace qftest

#endif
