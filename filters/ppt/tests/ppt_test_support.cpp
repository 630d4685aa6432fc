/*
 * Forwards the PowerPoint tests' extraction calls to the generic qftest helpers and builds fixture
 * paths under two directories given by macros. The default arguments stand in the header alone, so
 * the wrappers here pass on what they receive.
 */
#include "ppt_test_support.h"

namespace ppttest {

std::string fixture(const std::string& name)
{
    return std::string(QF_PPT_FIXTURES) + "/" + name;
}

std::string olecompFixture(const std::string& name)
{
    return std::string(QF_OLECOMP_FIXTURES) + "/" + name;
}

VYR_DOCINFO docInfo(int16_t langCode, uint16_t formatCode)
{
    return qftest::docInfo(langCode, formatCode);
}

Extracted extract(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di, const char* password)
{
    return qftest::extract(src, ti, di, password);
}

Extracted extractPage(const std::string& src, int* page, TEXTINFO_V5 ti, VYR_DOCINFO di,
                      const char* password)
{
    return qftest::extractPage(src, page, ti, di, password);
}

Extracted extractStream(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    return qftest::extractStream(src, ti, di);
}

Extracted extractFixture(const std::string& name, uint32_t option)
{
    // The record and the password are left to extract's defaults.
    return extract(fixture(name), textInfo("UTF-8", option));
}

} // namespace ppttest
