// Helpers every filter's tests share: the protocol entries as a host
// declares them, a private folder per test, files read and written whole,
// the caller's records as a host fills them, one-call extraction through
// the file, page and stream entries, a stream whose writes fail, and the
// UTF-8 form of an expected text.
#ifndef QF_FILTER_TEST_SUPPORT_H
#define QF_FILTER_TEST_SUPPORT_H

#include "filter_entries.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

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
    // How many entries the folder holds (a failed call leaves none behind).
    int count() const;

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
// How often what stands in text (overlapping places counted).
size_t countOf(const std::string& text, const std::string& what);
// The names of the files in the runtime's private folder of temporary
// files: a call leaves it as it found it.
std::set<std::string> privateTempFiles();

// The named output set (16-bit units little-endian), language "English".
TEXTINFO_V5 textInfo(const char* set = "UTF-8", uint32_t option = 0, uint32_t option1 = 0);
VYR_DOCINFO docInfo(int16_t langCode, uint16_t formatCode);

// A test-case name from a fixture name and option words ("basic_o40000").
std::string caseName(const char* file, uint32_t option = 0, uint32_t option1 = 0);

// The UTF-8 output of text written with "\n" for each line end: a
// byte-order mark, then the text with CR LF line ends.
std::string utf8Output(const std::string& text);
// The bytes without a leading UTF-8 byte-order mark.
std::string withoutUtf8Bom(const std::string& bytes);

struct Extracted {
    int status;
    bool exists; // the output file is there after the call (stream: still good)
    std::string bytes;
};

// GetTextWithErrCallback (GetText3WithErrCallback with a password) into a
// fresh output file.
Extracted extract(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di,
                  const char* password = nullptr);
// GetPageTextWithErrCallback (GetPageText1WithErrCallback with a
// password); *page is updated as the entry leaves it.
Extracted extractPage(const std::string& src, int* page, TEXTINFO_V5 ti, VYR_DOCINFO di,
                      const char* password = nullptr);
// GetTextStreamWithErrCallback into a string.
Extracted extractStream(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di);

// A plug-in loaded by path as the dispatcher loads it, for suites that
// test several builds of one filter side by side (their entries share
// names, so they cannot all be linked in). It is never closed: the leak
// checker needs its symbols at exit. An entry it does not export stays
// null.
struct LoadedPlugin {
    explicit LoadedPlugin(const char* path);
    void* handle = nullptr;
    PFN_GetTextWithErrCallback text = nullptr;
    PFN_GetText2WithErrCallback text2 = nullptr;
    PFN_GetText5WithErrCallback text5 = nullptr;
    PFN_GetTextStreamWithErrCallback stream = nullptr;
    PFN_GetText2StreamWithErrCallback stream2 = nullptr;
    PFN_GetProperty property = nullptr;

    // text into a fresh output file.
    Extracted file(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di = docInfo(-1, 0)) const;
    // stream into a string.
    Extracted toStream(const std::string& src, TEXTINFO_V5 ti,
                       VYR_DOCINFO di = docInfo(-1, 0)) const;
};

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

// QUILLFRAME_FILTER_DIR set to a folder for the object's lifetime and put
// back as it was afterwards: the embedded-object tests name the folder of
// the stand-in filters in it.
class FilterDirScope
{
public:
    explicit FilterDirScope(const char* dir);
    ~FilterDirScope();

private:
    FilterDirScope(const FilterDirScope&) = delete;
    FilterDirScope& operator=(const FilterDirScope&) = delete;
    bool had_;
    std::string saved_;
};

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
