#include "eml_test_support.h"

#include <sstream>

namespace emltest {

std::string fixture(const std::string& name)
{
    return std::string(QF_EML_FIXTURES) + "/" + name;
}

Extracted extract(const std::string& src, TEXTINFO_V5 ti)
{
    mailtest::TempDir dir;
    std::string path = dir.file("out.txt");
    VYR_DOCINFO di = {};
    int st = GetTextWithErrCallback(src.c_str(), path.c_str(), &ti, &di, nullptr);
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

} // namespace emltest

namespace {
// The dispatcher reads HTML parts and attachments with the stand-in
// filters of the shared test folder.
const bool kStandIns = (mailtest::useStandInFilters(QF_MAIL_TEST_FILTERS), true);
} // namespace
