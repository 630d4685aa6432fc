/*
 * Loads both filter builds, runs their exported entries on a source file and returns status and
 * output as plain values for tests to compare. The function tables are looked up once and kept for
 * the life of the process. The file-writing helpers work in a new temporary folder and copy the
 * output into the result before that folder is deleted on return; the stream helper collects its
 * output in memory instead.
 */
#include "xdw_test_support.h"

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace xdwtest {

namespace {

template <class F> F sym(void* h, const char* name)
{
    return reinterpret_cast<F>(dlsym(h, name));
}

// A library that cannot be opened is recorded as a non-fatal test failure and gives a table of
// null pointers. The handle is not closed, so the looked-up pointers stay valid.
Plugin load(const char* path)
{
    // RTLD_LOCAL keeps the names, which both builds export alike, out of the global scope; lookups
    // go through the handle.
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h)
        ADD_FAILURE() << dlerror();
    Plugin p;
    if (!h)
        return p;
    p.text = sym<PFN_GetTextWithErrCallback>(h, "GetTextWithErrCallback");
    p.text4 = sym<PFN_GetText4WithErrCallback>(h, "GetText4WithErrCallback");
    p.text5 = sym<PFN_GetText5WithErrCallback>(h, "GetText5WithErrCallback");
    p.page = sym<PFN_GetPageTextWithErrCallback>(h, "GetPageTextWithErrCallback");
    p.stream = sym<PFN_GetTextStreamWithErrCallback>(h, "GetTextStreamWithErrCallback");
    p.pageStream = sym<PFN_GetPageTextStreamWithErrCallback>(h, "GetPageTextStreamWithErrCallback");
    p.property = sym<PFN_GetProperty>(h, "GetProperty");
    return p;
}

} // namespace

const Plugin& plugin(bool v7)
{
    static const Plugin p7 = load(QF_XDW7_PLUGIN);
    static const Plugin p = load(QF_XDW_PLUGIN);
    return v7 ? p7 : p;
}

TempDir::TempDir()
{
    char tmpl[] = "/tmp/xdwtest.XXXXXX";
    const char* d = mkdtemp(tmpl);
    dir_ = d ? d : "/tmp";
}

TempDir::~TempDir()
{
    // "/tmp" means mkdtemp failed and the shared folder is in use, so it must not be emptied.
    if (dir_ == "/tmp")
        return;
    if (DIR* d = opendir(dir_.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                std::remove((dir_ + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(dir_.c_str());
}

std::string fixture(const std::string& name)
{
    return std::string(QF_XDW_FIXTURES) + "/" + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

TEXTINFO_V5 textInfo(const char* set, uint32_t option, uint32_t option1)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::strcpy(ti.GroupName, set);
    std::strcpy(ti.DefLangName, "English");
    ti.Option = option;
    ti.Option1 = option1;
    return ti;
}

// "a\n" becomes EF BB BF 61 0D 0A. The input must not hold CR LF already, or the CR would be
// doubled.
std::string utf8(const std::string& text)
{
    std::string out = "\xEF\xBB\xBF";
    for (char ch : text) {
        if (ch == '\n')
            out += "\r\n";
        else
            out += ch;
    }
    return out;
}

Result extract(bool v7, const std::string& src, TEXTINFO_V5 ti)
{
    TempDir d;
    const std::string out = d.file("out.txt");
    Result r;
    r.status = plugin(v7).text(src.c_str(), out.c_str(), &ti, nullptr, nullptr);
    r.exists = fileExists(out);
    r.bytes = readFile(out);
    return r;
}

Result extractPage(bool v7, const std::string& src, int* page, TEXTINFO_V5 ti)
{
    TempDir d;
    const std::string out = d.file("out.txt");
    Result r;
    r.status = plugin(v7).page(src.c_str(), out.c_str(), &ti, page, nullptr, nullptr);
    r.exists = fileExists(out);
    r.bytes = readFile(out);
    return r;
}

Result extractStream(bool v7, const std::string& src, TEXTINFO_V5 ti)
{
    std::ostringstream os;
    Result r;
    r.status = plugin(v7).stream(src.c_str(), &os, &ti, nullptr, nullptr);
    // There is no file here: exists says that the stream is still in a good state, even if nothing
    // was written.
    r.exists = static_cast<bool>(os);
    r.bytes = os.str();
    return r;
}

} // namespace xdwtest
