/*
 * Carries out the helpers a filter's test suite uses to call the protocol entries and look at what
 * they leave behind. An extraction makes a temporary folder, lets the entry write out.txt there,
 * and gathers status, existence and bytes into an Extracted before the folder goes. The stream
 * variants collect the output in a string stream instead. Entries are reached either by linking,
 * some of them weakly, or through pointers looked up in a loaded plug-in. The environment variable
 * set by FilterDirScope is shared by the whole process, so scopes must end in the reverse of the
 * order they began.
 */
#include "filter_test_support.h"

#include "vyr_comm.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

// The filters export different parts of the protocol (the plain-text and
// HTML filters have no password or page entries): the helpers bind to the
// optional entries weakly, so that every suite links, and a helper whose
// entry the filter under test lacks stops the test program.
extern "C" {
#pragma weak GetText3WithErrCallback
#pragma weak GetPageTextWithErrCallback
#pragma weak GetPageText1WithErrCallback
}

namespace qftest {

namespace {

// A weak symbol that no linked object defines has a null address, so the test here is what turns a
// jump to address zero into a message naming the entry.
template <class F> F* entry(F* f, const char* name)
{
    if (!f) {
        std::fprintf(stderr, "the filter under test does not export %s\n", name);
        std::abort();
    }
    return f;
}

} // namespace

// mkdtemp overwrites the six X's in place, so the template is copied into a writable buffer with
// its own terminating zero. An empty TMPDIR counts as unset and falls back to /tmp.
TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vyr_filter_test.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    dir_ = buf.data();
}

// Removal goes one level deep: unlink does not take directories and rmdir needs an empty folder,
// so tests should keep only plain files here.
TempDir::~TempDir()
{
    if (DIR* d = opendir(dir_.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                unlink((dir_ + "/" + e->d_name).c_str());
        }
        closedir(d);
    }
    rmdir(dir_.c_str());
}

int TempDir::count() const
{
    int n = 0;
    if (DIR* d = opendir(dir_.c_str())) {
        while (dirent* e = readdir(d))
            n += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
        closedir(d);
    }
    return n;
}

// The local stream is flushed and closed on return, so the caller can hand the path straight to a
// filter.
std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    std::string path = file(name);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A file that cannot be opened gives the same empty string as an empty file; fileExists tells the
// two apart.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The name must be longer than ext, so a file called just ".txt" does not match ".txt". With an
// empty ext every entry matches, "." and ".." included, which callers must allow for.
std::vector<std::string> filesWithExtension(const std::string& dir, const std::string& ext)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
                names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order; sorting makes results comparable between runs.
    std::sort(names.begin(), names.end());
    return names;
}

// Last means last as text, not by number: out.txt.emb2-10.txt sorts before out.txt.emb2-9.txt, so
// with eleven children numbered from 0 the result is number 9.
std::string childOutput(const std::string& dir)
{
    std::string child;
    for (const std::string& n : filesWithExtension(dir, ""))
        if (n.rfind("out.txt.emb", 0) == 0)
            child = readFile(dir + "/" + n);
    return child;
}

// Stepping on by one character rather than by the match length counts overlaps: "aa" is found
// twice in "aaa".
size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The folder is learned by asking the runtime for a temporary name, and cutting that name at its
// last slash. The probe is removed before the listing so that it does not show up as a leftover.
std::set<std::string> privateTempFiles()
{
    char probe[1024] = {};
    if (!VYR_ASC_tmpnam(probe))
        return {};
    VYR_ASC_remove(probe);
    const std::string dir(probe, std::strrchr(probe, '/') - probe);
    std::set<std::string> names;
    for (const std::string& n : filesWithExtension(dir, ""))
        if (n != "." && n != "..")
            names.insert(n);
    return names;
}

// Both records are taken by value, so whatever the entry writes into them stays out of the
// caller's copies. The braces evaluate left to right and finish before dir is destroyed, so the
// output is read while it still exists.
Extracted extract(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di, const char* password)
{
    TempDir dir;
    std::string out = dir.file("out.txt");
    int st = password ? entry(GetText3WithErrCallback, "GetText3WithErrCallback")(
                            src.c_str(), out.c_str(), &ti, &di, password, nullptr)
                      : GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, nullptr);
    return Extracted{st, fileExists(out), readFile(out)};
}

Extracted extractPage(const std::string& src, int* page, TEXTINFO_V5 ti, VYR_DOCINFO di,
                      const char* password)
{
    TempDir dir;
    std::string out = dir.file("out.txt");
    int st = password ? entry(GetPageText1WithErrCallback, "GetPageText1WithErrCallback")(
                            src.c_str(), out.c_str(), &ti, page, &di, password, nullptr)
                      : entry(GetPageTextWithErrCallback, "GetPageTextWithErrCallback")(
                            src.c_str(), out.c_str(), &ti, page, &di, nullptr);
    return Extracted{st, fileExists(out), readFile(out)};
}

Extracted extractStream(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    std::ostringstream os;
    int st = GetTextStreamWithErrCallback(src.c_str(), &os, &ti, &di, nullptr);
    return Extracted{st, os.good(), os.str()};
}

// RTLD_LOCAL keeps the same-named entries of several plug-ins apart, and RTLD_NOW makes unresolved
// symbols fail at load. After a failed load handle and all entries stay null, so tests check them
// before calling file or toStream.
LoadedPlugin::LoadedPlugin(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL))
{
    if (!handle)
        return;
    text = reinterpret_cast<PFN_GetTextWithErrCallback>(dlsym(handle, "GetTextWithErrCallback"));
    text2 = reinterpret_cast<PFN_GetText2WithErrCallback>(dlsym(handle, "GetText2WithErrCallback"));
    text5 = reinterpret_cast<PFN_GetText5WithErrCallback>(dlsym(handle, "GetText5WithErrCallback"));
    stream = reinterpret_cast<PFN_GetTextStreamWithErrCallback>(
        dlsym(handle, "GetTextStreamWithErrCallback"));
    stream2 = reinterpret_cast<PFN_GetText2StreamWithErrCallback>(
        dlsym(handle, "GetText2StreamWithErrCallback"));
    property = reinterpret_cast<PFN_GetProperty>(dlsym(handle, "GetProperty"));
}

Extracted LoadedPlugin::file(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di) const
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    const int st = text(src.c_str(), out.c_str(), &ti, &di, nullptr);
    const bool exists = fileExists(out);
    return Extracted{st, exists, exists ? readFile(out) : std::string()};
}

Extracted LoadedPlugin::toStream(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di) const
{
    std::ostringstream os;
    const int st = stream(src.c_str(), &os, &ti, &di, nullptr);
    return Extracted{st, true, os.str()};
}

// The base is built before buf_ exists, so it starts with no buffer, which sets badbit. Attaching
// the buffer clears that state; the stream then looks good until the first write reaches buf_ and
// fails.
FailingStream::FailingStream() : std::ostream(nullptr)
{
    rdbuf(&buf_);
}

// The old value is copied before setenv, which may invalidate the pointer getenv returned. had_
// keeps an unset variable distinct from an empty one.
FilterDirScope::FilterDirScope(const char* dir)
{
    const char* old = getenv("QUILLFRAME_FILTER_DIR");
    had_ = old != nullptr;
    saved_ = old ? old : "";
    setenv("QUILLFRAME_FILTER_DIR", dir, 1);
}

FilterDirScope::~FilterDirScope()
{
    if (had_)
        setenv("QUILLFRAME_FILTER_DIR", saved_.c_str(), 1);
    else
        unsetenv("QUILLFRAME_FILTER_DIR");
}

const std::set<int>& filterStatuses()
{
    static const std::set<int> statuses = {QF_OK,
                                           QF_ERR_MEMORY,
                                           QF_ERR_OPEN_OUTPUT,
                                           QF_ERR_WRITE,
                                           QF_ERR_READ,
                                           QF_ERR_IO,
                                           QF_ERR_PASSWORD,
                                           QF_ERR_FORMAT,
                                           QF_ERR_NO_TEXT,
                                           QF_ERR_EMBED_REFUSED,
                                           QF_ERR_LIMIT,
                                           QF_CHILD_UNKNOWN,
                                           QF_CHILD_OPEN,
                                           QF_CHILD_PASSWORD,
                                           QF_CHILD_FAILED,
                                           QF_CHILD_NO_TEXT,
                                           QF_ACCESS_DENIED};
    return statuses;
}

// Zeroing first leaves each field not set here at 0, and snprintf cuts an overlong set name to
// fit, still terminated.
TEXTINFO_V5 textInfo(const char* set, uint32_t option, uint32_t option1)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", set);
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", "English");
    ti.Option = option;
    ti.Option1 = option1;
    return ti;
}

VYR_DOCINFO docInfo(int16_t langCode, uint16_t formatCode)
{
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = formatCode;
    di.LangCode = langCode;
    return di;
}

// Test-case names allow only letters, digits and underscores, so "a-b.shw" with option 0x5000
// becomes "a_b_o5000". Names stop at the first dot: files differing only in extension need
// different options to stay unique.
std::string caseName(const char* file, uint32_t option, uint32_t option1)
{
    std::string n;
    for (const char* p = file; *p && *p != '.'; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    char buf[32];
    if (option) {
        std::snprintf(buf, sizeof buf, "_o%X", option);
        n += buf;
    }
    if (option1) {
        std::snprintf(buf, sizeof buf, "_p%X", option1);
        n += buf;
    }
    return n;
}

// "a\nb" becomes the three mark bytes, then a, CR, LF, b. Expected text must use bare "\n", since
// an existing CR is kept and would be doubled.
std::string utf8Output(const std::string& text)
{
    std::string out = "\xEF\xBB\xBF";
    for (char c : text) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

// compare clamps its length to the string, so input shorter than three bytes simply differs and
// comes back unchanged.
std::string withoutUtf8Bom(const std::string& bytes)
{
    return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
}

} // namespace qftest
