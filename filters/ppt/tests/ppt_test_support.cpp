#include "ppt_test_support.h"

#include <sstream>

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
    TempDir dir;
    std::string out = dir.file("out.txt");
    int st = password
                 ? GetText3WithErrCallback(src.c_str(), out.c_str(), &ti, &di, password, nullptr)
                 : GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, nullptr);
    return Extracted{st, fileExists(out), readFile(out)};
}

Extracted extractFixture(const std::string& name, uint32_t option)
{
    return extract(fixture(name), textInfo("UTF-8", option));
}

Extracted extractPage(const std::string& src, int* page, TEXTINFO_V5 ti, VYR_DOCINFO di,
                      const char* password)
{
    TempDir dir;
    std::string out = dir.file("out.txt");
    int st = password
                 ? GetPageText1WithErrCallback(src.c_str(), out.c_str(), &ti, page, &di, password,
                                               nullptr)
                 : GetPageTextWithErrCallback(src.c_str(), out.c_str(), &ti, page, &di, nullptr);
    return Extracted{st, fileExists(out), readFile(out)};
}

Extracted extractStream(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    std::ostringstream os;
    int st = GetTextStreamWithErrCallback(src.c_str(), &os, &ti, &di, nullptr);
    return Extracted{st, true, os.str()};
}

} // namespace ppttest
