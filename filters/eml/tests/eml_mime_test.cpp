// Messages as composers write them (make_composers.py: Python's email
// package under each of its policies, mpack): the size limit across the
// texts children write.
#include "eml_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace emltest;

namespace {

// While it lives, the dispatcher reads children with the real HTML and
// text filters (and this mail filter) instead of the stand-ins.
class RealFilters
{
public:
    RealFilters() { mailtest::useStandInFilters(QF_MAIL_REAL_FILTERS); }
    ~RealFilters() { mailtest::useStandInFilters(QF_MAIL_TEST_FILTERS); }
};

// A limit holds for the whole output, the texts that children (an HTML
// part, an attachment) write into it included: the output stops at the
// limit on a character boundary, answers 3005 whenever it was cut, and is
// the start of the whole text. The HTML part wrote up to the whole limit
// behind what the message had written before it, and a cut there went
// unreported.
TEST(Composers, TheLimitHoldsForTheTextsChildrenWrite)
{
    struct Case {
        const char* file;
        uint32_t option1;
        bool real;
    } cases[] = {
        {"composers/py_smtp_8bit.eml", 0, true},
        {"composers/py_smtp_base64.eml", 0x2, false},
        {"composers/py_footer_after_alternative.eml", 0x2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<RealFilters> real(c.real ? new RealFilters : nullptr);
        const Extracted whole = extractFixture(c.file, 0, c.option1);
        ASSERT_EQ(0, whole.status);
        const size_t label = whole.bytes.find("Content: \r\n") + 11;
        for (size_t limit = label; limit <= whole.bytes.size() + 1; ++limit) {
            SCOPED_TRACE(limit);
            TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", QF_OPT_LIMIT, c.option1);
            ti.Size = static_cast<int64_t>(limit);
            const Extracted r = extract(fixture(c.file), ti);
            EXPECT_EQ(limit < whole.bytes.size() ? QF_ERR_LIMIT : 0, r.status);
            ASSERT_LE(r.bytes.size(), limit);
            EXPECT_EQ(whole.bytes.substr(0, r.bytes.size()), r.bytes);
            // Short of the limit only by a character that did not fit.
            EXPECT_GE(r.bytes.size() + 3, std::min(limit, whole.bytes.size()));
        }
    }
}

} // namespace
