#include "xls_test_support.h"

namespace xlstest {

std::string fixture(const std::string& name)
{
    return std::string(QF_XLS_FIXTURES) + "/" + name;
}

std::string cryptFixture(const std::string& name)
{
    return std::string(QF_OLECOMP_FIXTURES) + "/" + name;
}

TEXTINFO_V5 options(uint32_t option, uint32_t option1, const char* set)
{
    return qftest::textInfo(set, option, option1);
}

VYR_DOCINFO formatCode(uint16_t code)
{
    return qftest::docInfo(1000, code);
}

Extracted text(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di, const char* password)
{
    return qftest::extract(src, ti, di, password);
}

Extracted text(const std::string& fixtureName, uint32_t option, uint32_t option1)
{
    return text(fixture(fixtureName), options(option, option1));
}

Extracted page(const std::string& src, int* pageNumber, TEXTINFO_V5 ti, VYR_DOCINFO di,
               const char* password)
{
    return qftest::extractPage(src, pageNumber, ti, di, password);
}

} // namespace xlstest
