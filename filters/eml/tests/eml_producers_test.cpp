// Messages as mail producers write them (producers/: python3's email
// package and Perl's MIME::Entity, each with its generator): header words
// and bodies in ISO-8859-16 and ISO-2022-KR. The whole output, exactly.
#include "eml_test_support.h"

#include <gtest/gtest.h>

using namespace emltest;

namespace {

struct ProducerCase {
    const char* file;
    const char* expected; // "\n" stands for one CR LF
};

class Producers : public ::testing::TestWithParam<ProducerCase>
{};

TEST_P(Producers, WholeOutput)
{
    const ProducerCase& c = GetParam();
    Extracted r = extractFixture(std::string("producers/") + c.file);
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(out(c.expected), r.bytes);
}

const ProducerCase kProducerCases[] = {
    // ISO-8859-16, the set of Polish and Romanian mail: header words and
    // body (the words were dropped, the body read as Latin-1).
    {"py_latin10_pl.eml",
     "From: \u0141ucja Wi\u015bniewska <sender@example.org>\nTo: reader@example.org\n"
     "Subject: Pchn\u0105\u0107 w t\u0119 \u0142\u00f3d\u017a je\u017ca lub o\u015bm "
     "skrzy\u0144 fig\nDate: Thu, 02 Jan 2020 03:04:05 +0000\n\nContent: \n"
     "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144.\n"
     "Pchn\u0105\u0107 w t\u0119 \u0142\u00f3d\u017a je\u017ca lub o\u015bm skrzy\u0144 fig.\n"},
    {"py_latin10_ro.eml",
     "From: \u0218tefan \u021a\u0103ranu <sender@example.org>\nTo: reader@example.org\n"
     "Subject: Fi\u0219ierul \u0219tiin\u021bific \u00een \u021bar\u0103\n"
     "Date: Thu, 02 Jan 2020 03:04:05 +0000\n\nContent: \n"
     "\u0218apte \u021b\u0103rani \u00ee\u0219i a\u0219teapt\u0103 r\u00e2ndul.\n"
     "\u00cenc\u0103 o linie \u00een rom\u00e2n\u0103.\n"},
    // ISO-2022-KR (RFC 1557) shifts into KS C 5601 with SO and out with SI:
    // base64 words and a base64 body, and (MIME::Entity) the set's 7-bit
    // bytes raw in the header fields and the body.
    {"py_iso2022kr.eml",
     "From: \uae40\ucca0\uc218 <sender@example.org>\nTo: reader@example.org\n"
     "Subject: \ud55c\uad6d\uc5b4 \uba54\uc77c \uc81c\ubaa9\uc785\ub2c8\ub2e4\n"
     "Date: Thu, 02 Jan 2020 03:04:05 +0000\n\nContent: \n"
     "\uc548\ub155\ud558\uc138\uc694. \ud55c\uad6d\uc5b4 \ubcf8\ubb38\uc785\ub2c8\ub2e4.\n"
     "\ub458\uc9f8 \uc904\uc785\ub2c8\ub2e4.\n"},
    {"pl_iso2022kr.eml",
     "From: \uc774\uc601\ud76c <sender@example.org>\nTo: reader@example.org\n"
     "Subject: \ud68c\uc758 \uc77c\uc815 \uc548\ub0b4\n"
     "Date: Thu, 02 Jan 2020 03:04:05 +0000\n\nContent: \n"
     "\ub2e4\uc74c \uc8fc \ud68c\uc758\ub294 \ud654\uc694\uc77c\uc785\ub2c8\ub2e4.\n"
     "\uac10\uc0ac\ud569\ub2c8\ub2e4.\n"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, Producers, ::testing::ValuesIn(kProducerCases),
                         [](const ::testing::TestParamInfo<ProducerCase>& i) {
                             std::string n = i.param.file;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
