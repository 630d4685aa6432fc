// A protected package through the filter's password entries: reading its
// encryption descriptor makes the filter fetch nothing outside the file,
// whatever the descriptor declares and whatever the password.
#include "HostileAgilePackage.h"
#include "LoopbackHttpServer.h"
#include "xml_plugin.h"

#include <gtest/gtest.h>

#include <string>

using namespace xmltest;
using qftest::textInfo;

namespace {

TEST(DocxPassword, DescriptorReadsNothingOutsideTheFile)
{
    qftest::TempDir dir;
    const std::string marker = dir.write("marker.xml", ooxtest::markerFileContent());
    LoopbackHttpServer server([&server](const std::string& request, int) {
        return LoopbackHttpServer::Reply{ooxtest::hostileListenerReply(request, server.base())};
    });
    ASSERT_NE(0, server.port());
    const std::string src =
        dir.write("hostile.docx", ooxtest::hostileAgilePackage(server.base(), marker));

    for (const char* password : {"pw", "wrong"}) {
        // The external entities are left out, the descriptor's own
        // verifier fits no password.
        Result r = extract("docx2016", src, textInfo(), password);
        EXPECT_EQ(QF_ERR_PASSWORD, r.status) << password;
        EXPECT_FALSE(r.exists) << password;
        VYR_PROPERTY prop;
        TEXTINFO_V5 ti = textInfo();
        EXPECT_EQ(QF_ERR_PASSWORD,
                  plugin("docx2016").getProperty1(src.c_str(), &ti, &prop, nullptr, password))
            << password;
    }
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
