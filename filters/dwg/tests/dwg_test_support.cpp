/*
 * Runs the plug-in's entries once and returns status and output as plain values, so that a test
 * has no files to clean up. extractBytes writes its input to a temporary folder and hands it to
 * extract, which puts the output in a second folder and reads it back before that folder goes.
 * extractStream collects the output in memory instead.
 */
#include "dwg_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace dwgtest {

TempDir::TempDir()
{
    // mkdtemp writes the name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/qf-dwg-XXXXXX";
    const char* d = mkdtemp(tmpl);
    dir_ = d ? d : "/tmp";
}

TempDir::~TempDir()
{
    if (DIR* d = opendir(dir_.c_str())) {
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                std::remove((dir_ + "/" + e->d_name).c_str());
        }
        closedir(d);
    }
    // Removes only an empty folder, so the entries go first.
    rmdir(dir_.c_str());
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    const std::string path = file(name);
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the path is used.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string fixture(const char* name)
{
    return std::string(QF_DWG_FIXTURES) + "/" + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // A file that cannot be opened gives an empty string; fileExists tells it from an empty file.
    ss << in.rdbuf();
    return ss.str();
}

bool fileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEXTINFO_V5 textInfo(const char* set, uint32_t option)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", set);
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", "English");
    ti.Option = option;
    return ti;
}

Extracted extract(const std::string& src, TEXTINFO_V5 ti, OleErrCallback cb)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    const int st = GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, cb);
    return Extracted{st, fileExists(out), readFile(out)};
}

Extracted extractBytes(const std::string& bytes, TEXTINFO_V5 ti)
{
    TempDir dir;
    return extract(dir.write("in.dwg", bytes), ti);
}

Extracted extractStream(const std::string& src, TEXTINFO_V5 ti, OleErrCallback cb)
{
    std::ostringstream os;
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    const int st = GetTextStreamWithErrCallback(src.c_str(), &os, &ti, &di, cb);
    return Extracted{st, true, os.str()};
}

std::string bom8(const std::string& text)
{
    return "\xEF\xBB\xBF" + text;
}

} // namespace dwgtest
