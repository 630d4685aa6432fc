#include "mail_test_support.h"

#include "vyr_comm.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mailtest {

TempDir::TempDir()
{
    const char* base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vyr_mail_test.XXXXXX";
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

std::vector<std::string> leftoverTemporaries()
{
    std::vector<std::string> names;
    char probe[1024];
    if (!VYR_ASC_tmpnam(probe))
        return names;
    std::string dir(probe);
    VYR_ASC_remove(probe);
    dir.resize(dir.rfind('/'));
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        }
        closedir(d);
    }
    return names;
}

TEXTINFO_V5 textInfo(const char* set, uint32_t option, uint32_t option1, const char* lang)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", set);
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", lang);
    ti.Option = option;
    ti.Option1 = option1;
    return ti;
}

void useStandInFilters(const char* folder)
{
    setenv("QUILLFRAME_FILTER_DIR", folder, 1);
}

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

} // namespace mailtest
