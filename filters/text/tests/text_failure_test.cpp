// Converter failures on the chunked path, provoked by a stand-in for
// cconvConvert that this test program exports in front of the runtime's
// (the plug-in's call binds to the first definition the loader finds):
// it passes calls through until told to fail or to stall.
#include "text_test_support.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <string>

using namespace qftest;
using namespace texttest;

namespace {

enum class Mode { PassThrough, FailFromCall, Stall };
std::atomic<Mode> gMode{Mode::PassThrough};
std::atomic<int> gCalls{0};
std::atomic<int> gFailFrom{0};

// Sets the stand-in's behaviour for one test and back at its end.
struct ConverterMode {
    ConverterMode(Mode m, int failFrom = 0)
    {
        gCalls = 0;
        gFailFrom = failFrom;
        gMode = m;
    }
    ~ConverterMode() { gMode = Mode::PassThrough; }
};

} // namespace

extern "C" int cconvConvert(CCONV_ENCODE* st)
{
    using Fn = int (*)(CCONV_ENCODE*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "cconvConvert"));
    const int call = ++gCalls;
    switch (gMode.load()) {
    case Mode::FailFromCall:
        if (call >= gFailFrom) {
            st->Result = 1;
            return 1;
        }
        break;
    case Mode::Stall:
        return 12; // stops at once: nothing consumed, nothing produced
    case Mode::PassThrough:
        break;
    }
    return real(st);
}

namespace {

Extracted convert(const std::string& name)
{
    return extract(fixture(name), textInfo("UTF-8", 0, kConvert), docInfo(2000, 1100));
}

TEST(TextConverterFailure, InALaterChunkIs3000)
{
    // cut_16384.txt is two chunks; the first takes two steps (its last
    // character is cut), the third call converts the second chunk.
    {
        ConverterMode fail(Mode::FailFromCall, 3);
        Extracted r = convert("cut_16384.txt");
        EXPECT_EQ(QF_ERR_IO, r.status);
        EXPECT_FALSE(r.exists);
        EXPECT_GE(gCalls.load(), 3);
    }
    Extracted ok = convert("cut_16384.txt");
    EXPECT_EQ(QF_OK, ok.status);
}

TEST(TextConverterFailure, InTheOnlyPieceIs3000)
{
    ConverterMode fail(Mode::FailFromCall, 1);
    Extracted r = convert("ja_utf8.txt");
    EXPECT_EQ(QF_ERR_IO, r.status);
    EXPECT_FALSE(r.exists);
}

TEST(TextConverterFailure, StepWithoutProgressEndsTheLoop)
{
    // The chunked path cannot read on behind a whole chunk left over.
    ConverterMode stall(Mode::Stall);
    Extracted chunked = convert("cut_16384.txt");
    EXPECT_EQ(QF_ERR_IO, chunked.status);
    EXPECT_FALSE(chunked.exists);
    // In one piece nothing comes out: no text.
    Extracted small = convert("ja_utf8.txt");
    EXPECT_EQ(QF_ERR_NO_TEXT, small.status);
    EXPECT_FALSE(small.exists);
}

} // namespace
