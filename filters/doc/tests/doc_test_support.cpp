#include "doc_test_support.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace doctest {

std::string fixture(const std::string& name)
{
    return std::string(QF_DOC_FIXTURES) + "/" + name;
}

Extracted extract(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di, const char* password)
{
    TempDir dir;
    std::string out = dir.file("out.txt");
    int st = password
                 ? GetText3WithErrCallback(src.c_str(), out.c_str(), &ti, &di, password, nullptr)
                 : GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, nullptr);
    Extracted r{st, fileExists(out), readFile(out)};
    return r;
}

Extracted extractFixture(const std::string& name, uint32_t option, uint32_t option1)
{
    return extract(fixture(name), textInfo("UTF-8", option, option1));
}

std::string caseName(const char* file, uint32_t option, uint32_t option1)
{
    std::string n;
    for (const char* p = file; *p && *p != '.'; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    char buf[32];
    if (option) {
        std::snprintf(buf, sizeof buf, "_o%X", option);
        n += buf;
    }
    if (option1) {
        std::snprintf(buf, sizeof buf, "_p%X", option1);
        n += buf;
    }
    return n;
}

std::string utf8Output(const std::string& text)
{
    std::string out = "\xEF\xBB\xBF";
    for (char c : text) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

} // namespace doctest
