#include "msg_test_support.h"

#include <dlfcn.h>

#include <sstream>

namespace msgtest {

namespace {

const bool kStandIns = (mailtest::useStandInFilters(QF_MAIL_TEST_FILTERS), true);

PFN_GetTextWithErrCallback secondBuildEntry()
{
    static void* lib = dlopen(QF_MSG2007_PATH, RTLD_NOW | RTLD_LOCAL);
    return lib ? reinterpret_cast<PFN_GetTextWithErrCallback>(dlsym(lib, "GetTextWithErrCallback"))
               : nullptr;
}

} // namespace

std::string fixture(const std::string& name)
{
    return std::string(QF_MSG_FIXTURES) + "/" + name;
}

Extracted extract(const std::string& src, TEXTINFO_V5 ti, bool secondBuild)
{
    mailtest::TempDir dir;
    std::string path = dir.file("out.txt");
    VYR_DOCINFO di = {};
    PFN_GetTextWithErrCallback fn = secondBuild ? secondBuildEntry() : &GetTextWithErrCallback;
    if (!fn)
        return Extracted{-1, false, std::string()};
    int st = fn(src.c_str(), path.c_str(), &ti, &di, nullptr);
    return Extracted{st, mailtest::fileExists(path), mailtest::readFile(path)};
}

Extracted extractFixture(const std::string& name, uint32_t option, uint32_t option1,
                         const char* lang)
{
    return extract(fixture(name), mailtest::textInfo("UTF-8", option, option1, lang));
}

Extracted extractStream(const std::string& src, TEXTINFO_V5 ti)
{
    std::ostringstream os;
    VYR_DOCINFO di = {};
    int st = GetTextStreamWithErrCallback(src.c_str(), &os, &ti, &di, nullptr);
    return Extracted{st, true, os.str()};
}

} // namespace msgtest
