/*
 * Forwards to the shared qftest helpers, supplying this filter's fixture directory and default
 * document information.
 */
#include "doc_test_support.h"

#include <cstring>

namespace doctest {

std::string fixture(const std::string& name)
{
    // The path is only joined; a missing fixture is not noticed here.
    return std::string(QF_DOC_FIXTURES) + "/" + name;
}

VYR_DOCINFO docInfo(int16_t langCode, uint16_t formatCode)
{
    return qftest::docInfo(langCode, formatCode);
}

Extracted extract(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di, const char* password)
{
    return qftest::extract(src, ti, di, password);
}

Extracted extractFixture(const std::string& name, uint32_t option, uint32_t option1)
{
    // Leaves language 2000, format 5001 and no password in force.
    return extract(fixture(name), textInfo("UTF-8", option, option1));
}

} // namespace doctest
