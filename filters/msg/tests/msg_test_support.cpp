/*
 * Runs a message through the linked filter build or one loaded at run time; fixture calls funnel
 * into the path-based extraction, while stream extraction bypasses that choice.
 */
#include "msg_test_support.h"

#include <dlfcn.h>

#include <cstring>

namespace msgtest {

namespace {

// The comma expression makes the call run during static initialization, before this unit's
// functions are used.
const bool kStandIns = (mailtest::useStandInFilters(QF_MAIL_TEST_FILTERS), true);

PFN_GetTextWithErrCallback secondBuildEntry()
{
    // Loaded once and never closed, so the entry pointer stays valid; a failed load is remembered
    // too.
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
    PFN_GetTextWithErrCallback fn = secondBuild ? secondBuildEntry() : &GetTextWithErrCallback;
    // A missing library or symbol yields status -1, failing the caller's status check instead of
    // calling null.
    if (!fn)
        return Extracted{-1, false, std::string()};
    return mailtest::extract(fn, src, ti);
}

Extracted extractFixture(const std::string& name, uint32_t option, uint32_t option1,
                         const char* lang)
{
    return extract(fixture(name), mailtest::textInfo("UTF-8", option, option1, lang));
}

Extracted extractStream(const std::string& src, TEXTINFO_V5 ti)
{
    return qftest::extractStream(src, ti, VYR_DOCINFO{});
}

std::string utf16le(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        // Zero high byte, right for ASCII only: "AB" becomes 41 00 42 00.
        out += '\0';
    }
    return out;
}

} // namespace msgtest
