// Messages as mail producers write them (producers/: python3's email
// package, Perl's MIME::Entity and nodemailer, each with its generator):
// header words and bodies in ISO-8859-16 and ISO-2022-KR, and long fields
// with names in Polish, Japanese and Greek folded between an encoded word
// and what follows it. The whole output, exactly.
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
    // MIME::Entity's Q words end each word with its blank (=20) and put
    // the words of a name side by side, folded: the white space between
    // two words is no text (RFC 2047), the fold before the address is.
    {"pl_latin10_ro.eml", "From: Mih\u0103i\u021b\u0103 \u0218tef\u0103nescu <sender@example.org>\n"
                          "To: reader@example.org\nSubject: \u0218coala \u0219i \u021bara mea\n"
                          "Date: Thu, 02 Jan 2020 03:04:05 +0000\n\nContent: \n"
                          "Bun\u0103 ziua! \u0218coala \u00eencepe \u00een septembrie.\n"
                          "\u021aara are mun\u021bi \u0219i c\u00e2mpii.\n"},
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
    // nodemailer folds From between the name's word and the address, To
    // behind each comma and inside a long Greek name, and a Subject in
    // three words cut inside a run of kanji: the blank at each fold
    // stays, but between two words it is no text.
    {"node_folded_names.eml",
     "From: \u017baneta W\u00f3jcik-\u0141\u0119cka <zaneta@example.org>\n"
     "To: \u5c71\u7530 \u592a\u90ce <taro@example.jp>, \u0394\u03b7\u03bc\u03ae\u03c4\u03c1"
     "\u03b7\u03c2 \u03a0\u03b1\u03c0\u03b1\u03b4\u03cc\u03c0\u03bf\u03c5\u03bb\u03bf\u03c2 "
     "<dimitris@example.gr>, Grzegorz Brz\u0119czyszczykiewicz <grzegorz@example.pl>\n"
     "Subject: Sprawozdanie kwartalne \u2013 \u56db\u534a\u671f\u5831\u544a\u66f8 \u2013 "
     "\u03a4\u03c1\u03b9\u03bc\u03b7\u03bd\u03b9\u03b1\u03af\u03b1 \u03b1\u03bd\u03b1\u03c6"
     "\u03bf\u03c1\u03ac\nDate: Thu, 02 Jan 2020 03:04:05 +0000\n\nContent: \n"
     "Dzie\u0144 dobry,\nw za\u0142\u0105czeniu sprawozdanie.\n"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, Producers, ::testing::ValuesIn(kProducerCases),
                         [](const ::testing::TestParamInfo<ProducerCase>& i) {
                             std::string n = i.param.file;
                             return n.substr(0, n.find('.'));
                         });

// The same fields over an alternative of plain text and HTML: the same
// header block, and the HTML part handed on in the set it names.
TEST(Producers, FoldedNamesOverAnAlternative)
{
    Extracted names = extractFixture("producers/node_folded_names.eml");
    Extracted alt = extractFixture("producers/node_folded_alternative.eml");
    ASSERT_EQ(0, names.status);
    ASSERT_EQ(0, alt.status);
    const std::string label = "Content: \r\n";
    ASSERT_NE(std::string::npos, alt.bytes.find(label));
    EXPECT_EQ(names.bytes.substr(0, names.bytes.find(label)),
              alt.bytes.substr(0, alt.bytes.find(label)));
    EXPECT_NE(std::string::npos,
              bodyOf(alt.bytes).find(out("[html]<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=utf-8\">"
                                         "<p>Dzie\u0144 dobry,<br>w za\u0142\u0105czeniu "
                                         "<b>sprawozdanie</b>.</p>")
                                         .substr(3)))
        << alt.bytes;
}

} // namespace
