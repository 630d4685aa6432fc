/*
 * Loads each plug-in on first use and runs its entries for the tests. A test picks a build, fills
 * the option and document records, and passes them with a fixture path to one of the two
 * extraction calls. These hand back status and output together, so a test can check what a failed
 * call left behind.
 */
#include "awj_test_support.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace awjtest {

namespace {

Plugin load(const char* name, const char* path, uint16_t code)
{
    // RTLD_LOCAL and lookups through the handle keep the builds' equally named entries apart. The
    // handle stays open, so the pointers remain valid.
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
    // Initialised once; if load throws, the next call tries again.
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
    // Any name but "cwj" selects AWJ.
    return name == "cwj" ? cwj() : awj();
}

std::string fixture(const std::string& name)
{
    return std::string(QF_AWJ_FIXTURES) + "/" + name;
}

TEXTINFO_V5 textInfo(uint32_t option, uint32_t option1, const char* set)
{
    return qftest::textInfo(set, option, option1);
}

VYR_DOCINFO docInfo(const Plugin& p, int16_t lang)
{
    VYR_DOCINFO di;
    // Fields not set below are zero.
    std::memset(&di, 0, sizeof di);
    di.FormatCode = p.code;
    di.LangCode = lang;
    return di;
}

Extracted extract(const Plugin& p, const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    Extracted e;
    e.status = p.text(src.c_str(), out.c_str(), &ti, &di, nullptr);
    e.exists = fileExists(out);
    // An empty file and no file both give empty bytes; exists tells them apart.
    e.bytes = e.exists ? readFile(out) : "";
    return e;
}

Extracted extractStream(const Plugin& p, const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    std::ostringstream os;
    Extracted e;
    e.status = p.stream(src.c_str(), &os, &ti, &di, nullptr);
    // No file here: exists reports that the stream has not failed.
    e.exists = static_cast<bool>(os);
    e.bytes = os.str();
    return e;
}

} // namespace awjtest
