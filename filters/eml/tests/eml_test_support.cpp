#include "eml_test_support.h"

namespace emltest {

std::string fixture(const std::string& name)
{
    return std::string(QF_EML_FIXTURES) + "/" + name;
}

Extracted extract(const std::string& src, TEXTINFO_V5 ti)
{
    return mailtest::extract(&GetTextWithErrCallback, src, ti);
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

} // namespace emltest

namespace {
// The dispatcher reads HTML parts and attachments with the stand-in
// filters of the shared test folder.
const bool kStandIns = (mailtest::useStandInFilters(QF_MAIL_TEST_FILTERS), true);
} // namespace
