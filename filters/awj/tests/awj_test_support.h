// What the integrated-document tests share: both plug-ins loaded as a host
// loads them (the two export the same entry names), a private folder per
// test, the caller's records, and one-call extraction through the file and
// the stream entries.
#ifndef AWJ_TEST_SUPPORT_H
#define AWJ_TEST_SUPPORT_H

#include "vyr_protocol.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace awjtest {

struct Plugin {
    const char* name; // "awj" or "cwj": the fixtures' extension too
    uint16_t code;    // the dispatcher's FormatCode
    PFN_GetTextWithErrCallback text;
    PFN_GetTextStreamWithErrCallback stream;
    PFN_GetProperty property;
};

const Plugin& plugin(const std::string& name);
const Plugin& awj();
const Plugin& cwj();

std::string fixture(const std::string& name);

class TempDir
{
public:
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    int count() const;

private:
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string dir_;
};

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

TEXTINFO_V5 textInfo(uint32_t option = 0, uint32_t option1 = 0, const char* set = "UTF-8");
VYR_DOCINFO docInfo(const Plugin& p, int16_t lang = 2000);

// The UTF-8 output of text written with "\n" for each line end: a
// byte-order mark, then the text with CR LF line ends.
std::string utf8(const std::string& text);

struct Extracted {
    int status;
    bool exists;
    std::string bytes;
};

Extracted extract(const Plugin& p, const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di);
Extracted extractStream(const Plugin& p, const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di);

// A stream whose writes fail, as on a full disk.
class FailingStream : public std::ostream
{
public:
    FailingStream() : std::ostream(&buf_) {}

private:
    struct Buf : std::streambuf {
        int_type overflow(int_type) override { return traits_type::eof(); }
        std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    } buf_;
};

} // namespace awjtest

#endif
