#include "mail_test_support.h"

#include "vyr_comm.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mailtest {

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
    TEXTINFO_V5 ti = qftest::textInfo(set, option, option1);
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", lang);
    return ti;
}

Extracted extract(PFN_GetTextWithErrCallback fn, const std::string& src, TEXTINFO_V5 ti)
{
    TempDir dir;
    std::string path = dir.file("out.txt");
    VYR_DOCINFO di = {};
    int st = fn(src.c_str(), path.c_str(), &ti, &di, nullptr);
    return Extracted{st, fileExists(path), readFile(path)};
}

void useStandInFilters(const char* folder)
{
    setenv("QUILLFRAME_FILTER_DIR", folder, 1);
}

} // namespace mailtest
