// Helpers of the object-layer tests: a work record reading bytes given in
// the test, as the document code would after loading them.
#ifndef PDFOBJ_TEST_SUPPORT_H
#define PDFOBJ_TEST_SUPPORT_H

#include "PdfObjLayer.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace pdftest {

struct MemInput {
    explicit MemInput(const std::string& bytes, uint32_t option = 0)
    {
        work.textInfo.Option = option;
        std::strcpy(work.textInfo.GroupName, "UTF-8");
        std::strcpy(work.textInfo.DefLangName, "English");
        std::istringstream in(bytes);
        DER_OVOZOZUZU::pfOpenSource(&work, &in);
    }
    std::istream* s() { return work.stream; }
    int64_t pos() { return DER_OVOZOZUZU::pftell(work.stream); }
    DER_OVOZOZUZU::WorkInfoTD work;
};

// Every token GetKey (or GetKeyCSlash) gives until the input ends.
inline std::vector<std::string> tokens(const std::string& bytes, bool keepSlash = false)
{
    MemInput in(bytes);
    std::vector<std::string> out;
    DER_OVOZOZUZU::BinaryBuffer t;
    for (int i = 0; i < 1000; ++i) {
        const int rc =
            keepSlash ? DER_OVOZOZUZU::GetKeyCSlash(in.s(), t) : DER_OVOZOZUZU::GetKey(in.s(), t);
        if (t.length() > 0)
            out.emplace_back(t.c_str(), t.length());
        if (rc)
            break;
    }
    return out;
}

inline std::string str(const DER_OVOZOZUZU::BinaryBuffer& b)
{
    return std::string(b.c_str(), b.length());
}

} // namespace pdftest

#endif
