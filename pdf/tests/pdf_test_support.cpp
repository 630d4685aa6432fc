#include "pdf_test_support.h"

#include <cstdio>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace pdftest {

using namespace ZtGraphicService_NS;

std::string fixturePath(const std::string& name)
{
    return std::string(QF_PDF_FIXTURES) + "/" + name;
}

Bytes fixture(const std::string& name)
{
    std::ifstream in(fixturePath(name), std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixtureText(const std::string& name)
{
    Bytes b = fixture(name);
    return std::string(b.begin(), b.end());
}

std::string assemblePdf(const std::map<int, std::string>& objects, const std::string& version)
{
    std::string out = "%PDF-" + version + "\n%\xe2\xe3\xcf\xd3\n";
    std::map<int, size_t> at;
    for (const auto& kv : objects) {
        at[kv.first] = out.size();
        out += std::to_string(kv.first) + " 0 obj\n" + kv.second + "\nendobj\n";
    }
    const int max = objects.empty() ? 0 : objects.rbegin()->first;
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(max + 1) + "\n0000000000 65535 f\r\n";
    for (int n = 1; n <= max; ++n) {
        char line[32];
        auto it = at.find(n);
        std::snprintf(line, sizeof line, "%010zu 00000 %c\r\n", it == at.end() ? 0 : it->second,
                      it == at.end() ? 'f' : 'n');
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(max + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

Bytes bytesOf(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes hexBytes(const char* hex)
{
    Bytes b;
    int pending = -1;
    for (const char* p = hex; *p; ++p) {
        if (!std::isxdigit(static_cast<unsigned char>(*p)))
            continue;
        int d =
            std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : std::tolower(*p) - 'a' + 10;
        if (pending < 0) {
            pending = d;
        } else {
            b.push_back(static_cast<unsigned char>(pending * 16 + d));
            pending = -1;
        }
    }
    return b;
}

Block::Block(const Bytes& contents) : Block()
{
    if (!contents.empty()) {
        EXPECT_EQ(Ft_MemWriteData(&b_, contents.data(), static_cast<int32_t>(contents.size())), 0);
    }
}

Block::~Block()
{
    Ft_MemClear(&b_);
}

Bytes Block::bytes() const
{
    if (!b_.data || b_.length <= 0)
        return {};
    return Bytes(b_.data, b_.data + b_.length);
}

FilterPropTD stageOf(FILTER_TYPE type)
{
    FilterPropTD s;
    std::memset(&s, 0, sizeof(s));
    s.type = type;
    return s;
}

Decoded inflate(const Bytes& data, const FilterPropTD& stage)
{
    Block in(data);
    Block out;
    int rc = Ft_InflateStream(in.get(), out.get(), &stage);
    return {rc, out.bytes()};
}

Decoded deflate(const Bytes& data, const FilterPropTD& stage, int a85Mode)
{
    Block in(data);
    Block out;
    int rc = Ft_DeflateStream(in.get(), out.get(), &stage, a85Mode);
    return {rc, out.bytes()};
}

} // namespace pdftest
