// Character sets as senders label them, and mail shapes whose parts must
// not vanish. The messages come from make_labels.py (python3's codecs and
// email conventions, openssl cms for S/MIME), each carrying a known text.
#include "eml_ber.h"
#include "eml_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace emltest;

namespace {

using RealFilters = RealChildFilters;

std::string labels(const std::string& name)
{
    return "labels/" + name;
}

// The text as the output writes it ("\n" for each line end), no mark.
std::string text(const std::string& t)
{
    return out(t).substr(3);
}

bool holdsText(const std::string& output, const std::string& t)
{
    return output.find(text(t)) != std::string::npos;
}

// ---- text attachments: the label holds ----

struct AttachCase {
    const char* label;
    const char* text; // the first line of the attachment, in UTF-8
};

const AttachCase kAttachments[] = {
    {"koi8-r", "\u041f\u0440\u043e\u0442\u043e\u043a\u043e\u043b "
               "\u0437\u0430\u0441\u0435\u0434\u0430\u043d\u0438\u044f"},
    {"windows-1251",
     "\u0417\u0432\u0456\u0442 \u043f\u0440\u043e \u0440\u043e\u0431\u043e\u0442\u0443"},
    {"iso-8859-7", "\u03a0\u03c1\u03b1\u03ba\u03c4\u03b9\u03ba\u03ac "
                   "\u03c3\u03c5\u03bd\u03b5\u03b4\u03c1\u03af\u03b1\u03c3\u03b7\u03c2"},
    {"windows-1255", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"},
    {"iso-8859-2", "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144"},
    {"windows-1256", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
};

class TextAttachment : public ::testing::TestWithParam<AttachCase>
{};

// The attachment is read in the set of its label, as the same bytes are
// in an inline part (the plain-text reader guessed among CJK sets and
// Latin-1: "ðÒÏÔÏËÏÌ" for koi8-r, Hebrew as Chinese).
TEST_P(TextAttachment, IsReadInTheSetItsLabelNames)
{
    RealFilters real;
    const std::string name = std::string("attach_") + GetParam().label + ".eml";
    Extracted r = extractFixture(labels(name), 0, 0x10002);
    ASSERT_EQ(0, r.status) << name;
    const std::string body = bodyOf(r.bytes);
    EXPECT_TRUE(holdsText(body, "\nAttach1:\nattachmemt_name: notes.txt\n\n" +
                                    std::string(GetParam().text) + "\nSecond line.\n"))
        << body;
    EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
}

INSTANTIATE_TEST_SUITE_P(Labels, TextAttachment, ::testing::ValuesIn(kAttachments),
                         [](const ::testing::TestParamInfo<AttachCase>& i) {
                             std::string n = i.param.label;
                             for (char& c : n)
                                 if (c == '-')
                                     c = '_';
                             return n;
                         });

// An ASCII text attachment is handed over byte for byte: the stand-in text
// reader echoes what it was given.
TEST(TextAttachment, InAsciiIsHandedOverAsItIs)
{
    mailtest::TempDir dir;
    const std::string src = dir.write(
        "a.eml",
        "From: a@example.com\r\nTo: b@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
        "Content-Type: text/plain; charset=koi8-r\r\n"
        "Content-Disposition: attachment; filename=\"a.txt\"\r\n\r\nPlain ASCII.\r\n--b--\r\n");
    RealFilters real;
    Extracted r = extract(src, mailtest::textInfo("UTF-8", 0, 0x10002));
    ASSERT_EQ(0, r.status);
    EXPECT_TRUE(holdsText(bodyOf(r.bytes), "attachmemt_name: a.txt\n\nPlain ASCII.\n"))
        << bodyOf(r.bytes);
}

// ---- encoded words cut inside a character ----

struct WordCase {
    const char* file;
    const char* subject;
};

const WordCase kWords[] = {
    // =?UTF-8?B?5pel5pw=?= =?UTF-8?B?rOiqng==?= printed "日��語".
    {"words_utf8_b.eml", "\u65e5\u672c\u8a9e"},
    {"words_utf8_q.eml", "\u65e5\u672c\u8a9e"},
    {"words_utf8_folded.eml", "\u041f\u0440\u0438\u0432\u0435\u0442"},
    {"words_ksc.eml", "\ud68c\uc758 \uc548\ub0b4"},
    {"words_sjis.eml", "\u4f1a\u8b70\u306e\u3054\u6848\u5185"},
    {"words_gb2312.eml", "\u4f1a\u8bae\u901a\u77e5"},
    // The second word goes on in the JIS state the first one opened.
    {"words_iso2022jp.eml", "\u4f1a\u8b70\u306e\u3054\u6848\u5185"},
};

class CutWords : public ::testing::TestWithParam<WordCase>
{};

TEST_P(CutWords, AreJoinedBeforeTheyAreDecoded)
{
    Extracted r = extractFixture(labels(GetParam().file));
    ASSERT_EQ(0, r.status);
    EXPECT_TRUE(holdsText(r.bytes, std::string("\nSubject: ") + GetParam().subject + "\n"))
        << r.bytes;
}

INSTANTIATE_TEST_SUITE_P(Words, CutWords, ::testing::ValuesIn(kWords),
                         [](const ::testing::TestParamInfo<WordCase>& i) {
                             std::string n = i.param.file;
                             return n.substr(6, n.find('.') - 6);
                         });

// Words in different sets, or with text between them, stay apart; a word
// in a set nobody knows keeps its ASCII.
TEST(CutWords, WordsOfOtherSetsOrWithTextBetweenStayApart)
{
    mailtest::TempDir dir;
    const struct {
        const char* subject;
        const char* expected;
    } cases[] = {
        {"=?UTF-8?B?w6k=?= =?ISO-8859-1?Q?=E9?=", "\u00e9\u00e9"},
        {"=?UTF-8?Q?a?= x =?UTF-8?Q?b?=", "a x b"},
        {"=?UTF-8?Q?a?=  =?utf-8?B?Yg==?=", "ab"},
        {"=?x-nobody?Q?ab=FF?= =?UTF-8?Q?c?=", "ab\ufffdc"},
    };
    for (const auto& c : cases) {
        const std::string src = dir.write("w.eml", std::string("From: a@example.com\r\nSubject: ") +
                                                       c.subject + "\r\n\r\nx\r\n");
        Extracted r = extract(src, mailtest::textInfo());
        ASSERT_EQ(0, r.status);
        EXPECT_TRUE(holdsText(r.bytes, std::string("\nSubject: ") + c.expected + "\n"))
            << c.subject << "\n"
            << r.bytes;
    }
}

// ---- raw 8-bit header fields: the message's own label first ----

struct RawCase {
    const char* file;
    const char* lang;
};

class RawHeader : public ::testing::TestWithParam<RawCase>
{};

// A Korean message labelled only in its body (ks_c_5601-1987) was read
// as Shift_JIS ("ﾈｸﾀﾇ ｾﾈｳｻ" for "회의 안내") whatever the language.
TEST_P(RawHeader, IsReadInTheSetTheMessageLabelsItsTextWith)
{
    Extracted r = extractFixture(labels(GetParam().file), 0, 0, GetParam().lang);
    ASSERT_EQ(0, r.status);
    EXPECT_TRUE(holdsText(r.bytes, "From: \"\ud64d\uae38\ub3d9\" <hong@example.com>\n"
                                   "To: bob@example.com\nSubject: \ud68c\uc758 \uc548\ub0b4\n"))
        << r.bytes;
}

const RawCase kRaw[] = {
    {"raw_ksc_single.eml", ""},
    {"raw_ksc_single.eml", "English"},
    {"raw_ksc_single.eml", "Japanese"},
    {"raw_ksc_alternative.eml", ""},
};

INSTANTIATE_TEST_SUITE_P(Labels, RawHeader, ::testing::ValuesIn(kRaw),
                         [](const ::testing::TestParamInfo<RawCase>& i) {
                             std::string n = i.param.file;
                             n = n.substr(8, n.find('.') - 8);
                             return n + "_" + (i.param.lang[0] ? i.param.lang : "none");
                         });

// A label whose set cannot read the bytes is passed over: the default
// guess of the language stands (here Shift_JIS bytes, which are no UTF-8,
// in a message labelled UTF-8, read with Japanese). A label of ASCII says
// nothing of 8-bit bytes and is passed over as well.
TEST(RawHeader, ALabelThatCannotReadTheBytesIsPassedOver)
{
    mailtest::TempDir dir;
    const std::string src =
        dir.write("j.eml", "From: a@example.com\r\nSubject: \x89\xef\x8b\x63\r\n"
                           "Content-Type: text/plain; charset=utf-8\r\n\r\nx\r\n");
    Extracted r = extract(src, mailtest::textInfo("UTF-8", 0, 0, "Japanese"));
    ASSERT_EQ(0, r.status);
    EXPECT_TRUE(holdsText(r.bytes, "\nSubject: \u4f1a\u8b70\n")) << r.bytes;
    const std::string ascii =
        dir.write("a.eml", "From: a@example.com\r\nSubject: \x89\xef\x8b\x63\r\n"
                           "Content-Type: text/plain; charset=us-ascii\r\n\r\nx\r\n");
    r = extract(ascii, mailtest::textInfo("UTF-8", 0, 0, "Japanese"));
    ASSERT_EQ(0, r.status);
    EXPECT_TRUE(holdsText(r.bytes, "\nSubject: \u4f1a\u8b70\n")) << r.bytes;
}

// ---- mail shapes ----

// An opaque signed message (openssl cms -sign -nodetach, in DER and in
// streamed BER) shows the content it carries; nothing of it was shown.
TEST(Shapes, OpaqueSignedMessageShowsItsSignedContent)
{
    for (const char* name : {"smime_signed.eml", "smime_signed_stream.eml"}) {
        for (uint32_t option1 : {0u, 0x10002u}) {
            RealFilters real;
            Extracted r = extractFixture(labels(name), 0, option1);
            ASSERT_EQ(0, r.status) << name;
            EXPECT_EQ(text("\u041f\u043e\u0434\u043f\u0438\u0441\u0430\u043d\u043d\u044b\u0439 "
                           "\u0442\u0435\u043a\u0441\u0442.\nSigned second line.\n"),
                      bodyOf(r.bytes))
                << name;
            EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
        }
    }
}

// A signed multipart: its text, and its attachment listed as any other.
TEST(Shapes, OpaqueSignedMultipartListsItsAttachments)
{
    RealFilters real;
    Extracted r = extractFixture(labels("smime_signed_mixed.eml"), 0, 0x10002);
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(text("Signed body text.\n\nAttach1:\nattachmemt_name: inner.txt\n\n"
                   "Inner attachment text.\n"),
              bodyOf(r.bytes));
}

// An encrypted message, or a signed one whose structure is damaged, cannot
// be read: it is listed as an attachment; it was not even listed.
TEST(Shapes, UnreadableSmimeBodyIsListedAsAnAttachment)
{
    Extracted r = extractFixture(labels("smime_enveloped.eml"), 0, 0x2);
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(0u, bodyOf(r.bytes).find(text("\nAttach1:\nattachmemt_name: smime.p7m\n\n")))
        << bodyOf(r.bytes);

    // The signed message cut short: its base64 ends halfway.
    const std::string whole = mailtest::readFile(fixture(labels("smime_signed.eml")));
    const size_t body = whole.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, body);
    mailtest::TempDir dir;
    const std::string src = dir.write("cut.eml", whole.substr(0, body + (whole.size() - body) / 2));
    Extracted cut = extract(src, mailtest::textInfo("UTF-8", 0, 0x2));
    ASSERT_EQ(0, cut.status);
    EXPECT_EQ(0u, bodyOf(cut.bytes).find(text("\nAttach1:\nattachmemt_name: smime.p7m\n\n")))
        << bodyOf(cut.bytes);
    Extracted quiet = extract(src, mailtest::textInfo("UTF-8", 0, 0));
    ASSERT_EQ(0, quiet.status);
    EXPECT_EQ("", bodyOf(quiet.bytes));
    EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
}

// A delivery report gives the status fields of its recipients and the
// header of the message returned: both are text (they were dropped).
TEST(Shapes, DeliveryReportGivesItsStatusAndReturnedHeader)
{
    for (uint32_t option1 : {0u, 0x2u}) {
        Extracted r = extractFixture(labels("report.eml"), 0, option1);
        ASSERT_EQ(0, r.status);
        const std::string body = bodyOf(r.bytes);
        EXPECT_TRUE(holdsText(body, "Your message could not be delivered.\n")) << body;
        EXPECT_TRUE(holdsText(body, "Final-Recipient: rfc822; nobody@example.org\nAction: "
                                    "failed\nStatus: 5.1.1\n"))
            << body;
        EXPECT_TRUE(holdsText(body, "To: nobody@example.org\nSubject: Quarterly figures\n"))
            << body;
    }
}

// x-uuencode (and its other names) is decoded; it printed raw.
TEST(Shapes, UuencodedBodyIsDecoded)
{
    for (const char* name : {"uuencode_single.eml", "uuencode_part.eml"}) {
        Extracted r = extractFixture(labels(name));
        ASSERT_EQ(0, r.status) << name;
        const std::string body = bodyOf(r.bytes);
        EXPECT_TRUE(holdsText(body, "Uuencoded text, first line.\nSecond line of the note.\n"))
            << body;
        EXPECT_EQ(std::string::npos, body.find("begin 644")) << body;
    }
}

// ---- the signed content's BER ----

std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

const std::string kSignedDataOid =
    bytes({0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02});
const std::string kDataOid =
    bytes({0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01});

// A definite-length element.
std::string tlv(int tag, const std::string& content)
{
    std::string s(1, static_cast<char>(tag));
    if (content.size() < 0x80) {
        s += static_cast<char>(content.size());
    } else {
        s += static_cast<char>(0x82);
        s += static_cast<char>(content.size() >> 8);
        s += static_cast<char>(content.size() & 0xFF);
    }
    return s + content;
}

// An indefinite-length element.
std::string open(int tag, const std::string& content)
{
    return std::string(1, static_cast<char>(tag)) + '\x80' + content + std::string(2, '\0');
}

std::string signedData(const std::string& eContent, bool indefinite)
{
    auto wrap = [&](int tag, const std::string& c) {
        return indefinite ? open(tag, c) : tlv(tag, c);
    };
    const std::string encap = wrap(0x30, kDataOid + wrap(0xA0, eContent));
    const std::string sd = wrap(0x30, tlv(0x02, "\x01") + tlv(0x31, "") + encap +
                                          tlv(0x31, "")); // signerInfos, not read
    return wrap(0x30, kSignedDataOid + wrap(0xA0, sd));
}

TEST(SignedContent, FoundInDerAndInStreamedBer)
{
    std::string content;
    ASSERT_TRUE(vyreml::signedContentOf(signedData(tlv(0x04, "Hello"), false), content));
    EXPECT_EQ("Hello", content);
    // Pieces of a constructed OCTET STRING, one of them in pieces itself.
    const std::string pieces =
        open(0x24, tlv(0x04, "He") + open(0x24, tlv(0x04, "l") + tlv(0x04, "")) + tlv(0x04, "lo"));
    ASSERT_TRUE(vyreml::signedContentOf(signedData(pieces, true), content));
    EXPECT_EQ("Hello", content);
    // Lengths in the long form.
    ASSERT_TRUE(
        vyreml::signedContentOf(signedData(tlv(0x04, std::string(600, 'x')), false), content));
    EXPECT_EQ(600u, content.size());
}

TEST(SignedContent, DamagedOrOtherStructuresGiveNothing)
{
    std::string content;
    const std::string good = signedData(tlv(0x04, "Hello"), false);
    // Cut anywhere.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(vyreml::signedContentOf(good.substr(0, n), content)) << n;
    // Enveloped data (1.2.840.113549.1.7.3), detached content, a length
    // that runs past the end, an indefinite primitive, a high tag number.
    std::string enveloped = good;
    enveloped[enveloped.find(kSignedDataOid) + kSignedDataOid.size() - 1] = 0x03;
    EXPECT_FALSE(vyreml::signedContentOf(enveloped, content));
    const std::string detached = tlv(
        0x30, kSignedDataOid +
                  tlv(0xA0, tlv(0x30, tlv(0x02, "\x01") + tlv(0x31, "") + tlv(0x30, kDataOid))));
    EXPECT_FALSE(vyreml::signedContentOf(detached, content));
    std::string longer = good;
    longer[1] = 0x7F;
    EXPECT_FALSE(vyreml::signedContentOf(longer, content));
    EXPECT_FALSE(vyreml::signedContentOf(signedData(open(0x04, "Hello"), true), content));
    EXPECT_FALSE(vyreml::signedContentOf(bytes({0x3F, 0x81, 0x01, 0x00}), content));
    // Pieces nested deeper than any signer writes.
    std::string deep = tlv(0x04, "x");
    for (int i = 0; i < 64; ++i)
        deep = open(0x24, deep);
    EXPECT_FALSE(vyreml::signedContentOf(signedData(deep, true), content));
}

} // namespace
