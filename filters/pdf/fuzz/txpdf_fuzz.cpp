// libFuzzer entry over the PDF filter's entries: each input is written to a
// file and converted as a host would convert it, to a file (with the
// encrypted seeds' password when the input's length has bit 5 set), to a
// stream (bit 3) or one page (bit 4), and its properties are read; the
// length also picks the options and the output set (see fuzz_support.h).
//
//   scripts/fuzz.sh txpdf SECONDS
#include "fuzz_support.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint32_t kOptions[4][2] = {{0, 0},
                                            {0x10 | QF_OPT_LIMIT | 0x40000, 0},
                                            {QF_OPT_EMBED | QF_OPT_GO_ON | 0x400, 0x20},
                                            {QF_OPT_REFUSE_EMBED | 0x40000000, 0}};
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ".pdf", &in, &out))
        return 0;
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, kOptions);
    const char* password = (size & 32) ? "user" : nullptr;
    if (size & 8) {
        std::ostringstream os;
        GetTextStreamWithErrCallback(in.c_str(), &os, &ti, nullptr, nullptr);
    } else if (size & 16) {
        int page = static_cast<int>(size & 3);
        GetPageText1WithErrCallback(in.c_str(), out.c_str(), &ti, &page, nullptr, password,
                                    nullptr);
        std::remove(out.c_str());
    } else {
        GetText3WithErrCallback(in.c_str(), out.c_str(), &ti, nullptr, password, nullptr);
        std::remove(out.c_str());
    }
    VYR_PROPERTY prop;
    GetProperty1(in.c_str(), &ti, &prop, nullptr, password);
    std::remove(in.c_str());
    return 0;
}
