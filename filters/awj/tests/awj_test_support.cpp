#include "awj_test_support.h"

#include <dirent.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace awjtest {

namespace {

Plugin load(const char* name, const char* path, uint16_t code)
{
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h)
        throw std::runtime_error(dlerror());
    Plugin p{name, code, nullptr, nullptr, nullptr};
    p.text = reinterpret_cast<PFN_GetTextWithErrCallback>(dlsym(h, "GetTextWithErrCallback"));
    p.stream = reinterpret_cast<PFN_GetTextStreamWithErrCallback>(
        dlsym(h, "GetTextStreamWithErrCallback"));
    p.property = reinterpret_cast<PFN_GetProperty>(dlsym(h, "GetProperty"));
    if (!p.text || !p.stream || !p.property)
        throw std::runtime_error("entry missing");
    return p;
}

} // namespace

const Plugin& awj()
{
    static const Plugin p = load("awj", QF_AWJ_PLUGIN, 22100);
    return p;
}

const Plugin& cwj()
{
    static const Plugin p = load("cwj", QF_CWJ_PLUGIN, 22200);
    return p;
}

const Plugin& plugin(const std::string& name)
{
    return name == "cwj" ? cwj() : awj();
}

std::string fixture(const std::string& name)
{
    return std::string(QF_AWJ_FIXTURES) + "/" + name;
}

TempDir::TempDir()
{
    char tmpl[] = "/tmp/awj_test.XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made)
        throw std::runtime_error("mkdtemp");
    dir_ = made;
}

TempDir::~TempDir()
{
    if (DIR* d = opendir(dir_.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            const std::string p = dir_ + "/" + e->d_name;
            if (rmdir(p.c_str()) != 0)
                unlink(p.c_str());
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
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                ++n;
        closedir(d);
    }
    return n;
}

std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEXTINFO_V5 textInfo(uint32_t option, uint32_t option1, const char* set)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", set);
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", "English");
    ti.Option = option;
    ti.Option1 = option1;
    return ti;
}

VYR_DOCINFO docInfo(const Plugin& p, int16_t lang)
{
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = p.code;
    di.LangCode = lang;
    return di;
}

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

Extracted extract(const Plugin& p, const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    Extracted e;
    e.status = p.text(src.c_str(), out.c_str(), &ti, &di, nullptr);
    e.exists = fileExists(out);
    e.bytes = e.exists ? readFile(out) : "";
    return e;
}

Extracted extractStream(const Plugin& p, const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    std::ostringstream os;
    Extracted e;
    e.status = p.stream(src.c_str(), &os, &ti, &di, nullptr);
    e.exists = static_cast<bool>(os);
    e.bytes = os.str();
    return e;
}

} // namespace awjtest
