#include "filter_test_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace qftest {

TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qf_filter_test.XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    dir_ = buf.data();
}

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

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    std::string path = file(name);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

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

Extracted extractFile(const Entries& e, const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    TempDir dir;
    std::string out = dir.file("out.txt");
    int st = e.file(src.c_str(), out.c_str(), &ti, &di, nullptr);
    return Extracted{st, fileExists(out), readFile(out)};
}

Extracted extractStream(const Entries& e, const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    std::ostringstream os;
    int st = e.stream(src.c_str(), &os, &ti, &di, nullptr);
    return Extracted{st, os.good(), os.str()};
}

FailingStream::FailingStream() : std::ostream(nullptr)
{
    rdbuf(&buf_);
}

std::string withoutUtf8Bom(const std::string& bytes)
{
    return bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
}

} // namespace qftest
