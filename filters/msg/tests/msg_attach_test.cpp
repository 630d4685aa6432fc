// The attachment walk: every attachment storage by its number, labels of
// attachments with long file names, binary data handed to the dispatcher,
// attached messages read in place.
#include "msg_test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace msgtest;

namespace {

std::string afterBody(const std::string& bytes)
{
    const std::string end = "Second line.\r\n\r\n";
    size_t p = bytes.find(end);
    return p == std::string::npos ? std::string() : bytes.substr(p + end.size());
}

TEST(Attachments, EveryNumberedStorageAndNoNamelessOne)
{
    // Storages 0, 2, 3 (no name: skipped), 5 (display name only: no label)
    // and 0x7B, beyond the first 120 numbers.
    Extracted r = extractFixture("unicode.msg", 0, 0x2 | 0x8);
    ASSERT_EQ(0, r.status);
    EXPECT_EQ("\r\nAttach1:\r\n attachmemt_name:first.pdf\r\n[pdf 125 bytes]"
              "\r\nAttach2:\r\n attachmemt_name:second.pdf\r\n[pdf 127 bytes]"
              "[pdf 128 bytes]"
              "\r\nAttach4:\r\n attachmemt_name:far.pdf\r\n[pdf 129 bytes]",
              afterBody(r.bytes));
    EXPECT_TRUE(mailtest::leftoverTemporaries().empty());
}

TEST(Attachments, OptionsChooseWhatIsExtracted)
{
    // Without Option1 0x2 nothing; with 0x8000 no labels; with 0x10 a failing
    // child does not end the walk.
    Extracted none = extractFixture("unicode.msg");
    EXPECT_EQ("", afterBody(none.bytes));
    Extracted quiet = extractFixture("unicode.msg", 0, 0x2 | 0x8 | 0x8000);
    EXPECT_EQ("[pdf 125 bytes][pdf 127 bytes][pdf 128 bytes][pdf 129 bytes]",
              afterBody(quiet.bytes));
}

TEST(Attachments, WithoutTheParentsOutputChildrenWriteFilesOfTheirOwn)
{
    // Option1 0x2 without 0x8: each attachment's text goes to a file named
    // after the output, not into the output.
    mailtest::TempDir dir;
    std::string outPath = dir.file("out.txt");
    TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", 0, 0x2);
    VYR_DOCINFO di = {};
    ASSERT_EQ(0, GetTextWithErrCallback(fixture("unicode.msg").c_str(), outPath.c_str(), &ti, &di,
                                        nullptr));
    std::string text = mailtest::readFile(outPath);
    EXPECT_EQ(std::string::npos, text.find("[pdf"));
    EXPECT_NE(std::string::npos, text.find("attachmemt_name:far.pdf"));
    int children = 0;
    if (DIR* d = opendir(dir.path().c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).find("out.txt.attach") == 0)
                ++children;
        closedir(d);
    }
    EXPECT_EQ(4, children);
}

TEST(Attachments, FilesOfTheirOwnAreNumberedInTheirOrder)
{
    // Attachments written apart list by name in the order they stand in
    // the message: labelled or not (the third of unicode.msg has a display
    // name only; with 0x8000 none is labelled), and those of an attached
    // message after the ones before it.
    struct Case {
        const char* file;
        uint32_t option1;
        std::vector<std::string> texts; // of out.txt.attach1-0.txt, -1, ...
    };
    const std::vector<std::string> four = {"[pdf 125 bytes]", "[pdf 127 bytes]",
                                           "[pdf 128 bytes]", "[pdf 129 bytes]"};
    const Case cases[] = {
        {"unicode.msg", 0x2, four},
        {"unicode.msg", 0x2 | 0x8000, four},
        {"attached_order.msg", 0x2, {"[pdf 131 bytes]", "[pdf 125 bytes]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.option1));
        mailtest::TempDir dir;
        std::string outPath = dir.file("out.txt");
        TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", 0, c.option1);
        VYR_DOCINFO di = {};
        ASSERT_EQ(0, GetTextWithErrCallback(fixture(c.file).c_str(), outPath.c_str(), &ti, &di,
                                            nullptr));
        std::vector<std::string> names, want;
        if (DIR* d = opendir(dir.path().c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name).find("out.txt.") == 0)
                    names.push_back(e->d_name);
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        for (size_t i = 0; i < c.texts.size(); ++i)
            want.push_back("out.txt.attach1-" + std::to_string(i) + ".txt");
        EXPECT_EQ(want, names);
        for (size_t i = 0; i < c.texts.size() && i < names.size(); ++i)
            EXPECT_NE(std::string::npos, mailtest::readFile(dir.file(names[i])).find(c.texts[i]))
                << names[i];
    }
}

TEST(Attachments, AttachedMessageIsReadInPlace)
{
    Extracted r = extractFixture("attached_msg.msg", 0, 0x2 | 0x8);
    ASSERT_EQ(0, r.status);
    EXPECT_EQ(out("From:\nTo: \nCc:\nBcc:\nDate:\nSubject:outer subject\nContent:\nouter body\n"
                  "\nAttach1:\n attachmemt_name:Attached message\n"
                  "From: \"Inner Sender\"  \nTo: \nCc:\nBcc:\nDate:\nSubject:inner subject\n"
                  "Content:\ninner plain body\n\nAttach1:\n attachmemt_name:inner.pdf\n") +
                  "[pdf 125 bytes]",
              r.bytes);
    // Without Option1 0x2 the attached message is left out.
    Extracted n = extractFixture("attached_msg.msg");
    EXPECT_EQ(std::string::npos, n.bytes.find("inner"));
}

std::vector<int> g_codes;

int recordCode(LDVYR_OLEERR* e)
{
    g_codes.push_back(e->ErrCode);
    return 1;
}

// Attachments and embedded objects that fail are left out alone: the
// message's text and its other attachments stay, the call answers as the
// message does, and the callback hears of each failure once. With the
// filter's own go-on bits (Option1 0x10 for attachments, 0x8000 for
// objects) the walk goes on as before, without reports of its own.
TEST(Attachments, FailingPartsFailAlone)
{
    const std::string body = "Content:\nbody stays\n";
    const struct {
        uint32_t option1;
        std::string tail;
        std::vector<int> codes;
    } cases[] = {
        {0x2 | 0x8,
         "\nAttach1:\n attachmemt_name:bad.pdf\n\nAttach3:\n attachmemt_name:good.pdf\n",
         {QF_CHILD_FAILED, QF_CHILD_UNKNOWN}},
        {0x2 | 0x8 | 0x10 | 0x8000, "", {}},
    };
    for (const auto& c : cases) {
        for (bool stream : {false, true}) {
            SCOPED_TRACE(std::to_string(c.option1) + (stream ? " stream" : " file"));
            mailtest::TempDir dir;
            const std::string outPath = dir.file("out.txt");
            TEXTINFO_V5 ti = mailtest::textInfo("UTF-8", QF_OPT_EMBED, c.option1);
            VYR_DOCINFO di = {};
            std::ostringstream os;
            g_codes.clear();
            const std::string src = fixture("failing_parts.msg");
            const int st =
                stream ? GetTextStreamWithErrCallback(src.c_str(), &os, &ti, &di, recordCode)
                       : GetTextWithErrCallback(src.c_str(), outPath.c_str(), &ti, &di, recordCode);
            EXPECT_EQ(0, st);
            const std::string bytes = stream ? os.str() : mailtest::readFile(outPath);
            // Without the byte-order mark that out() puts in front.
            const std::string want = out(body + c.tail).substr(3) + "[pdf 125 bytes]";
            ASSERT_GE(bytes.size(), want.size()) << bytes;
            EXPECT_EQ(want, bytes.substr(bytes.size() - want.size()));
            EXPECT_EQ(c.codes, g_codes);
        }
    }
}

} // namespace
