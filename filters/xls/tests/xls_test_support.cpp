#include "xls_test_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace xlstest {

Scratch::Scratch()
{
    std::random_device rd;
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("vyr_txxls_test." + std::to_string(rd()));
        if (fs::create_directory(p)) {
            dir_ = p.string();
            return;
        }
    }
}

Scratch::~Scratch()
{
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

int Scratch::count() const
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_)) {
        (void)e;
        ++n;
    }
    return n;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string fixture(const std::string& name)
{
    return std::string(QF_XLS_FIXTURES) + "/" + name;
}

std::string cryptFixture(const std::string& name)
{
    return std::string(QF_OLECOMP_FIXTURES) + "/" + name;
}

TEXTINFO_V5 options(uint32_t option, uint32_t option1, const char* set)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::strncpy(ti.GroupName, set, sizeof ti.GroupName - 1);
    std::strncpy(ti.DefLangName, "English", sizeof ti.DefLangName - 1);
    ti.Option = option;
    ti.Option1 = option1;
    return ti;
}

VYR_DOCINFO formatCode(uint16_t code)
{
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = code;
    di.LangCode = 1000;
    return di;
}

Result text(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di, const char* password)
{
    Scratch dir;
    const std::string out = dir.file("out.txt");
    int st = password
                 ? GetText3WithErrCallback(src.c_str(), out.c_str(), &ti, &di, password, nullptr)
                 : GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, nullptr);
    return Result{st, exists(out), slurp(out)};
}

Result text(const std::string& fixtureName, uint32_t option, uint32_t option1)
{
    return text(fixture(fixtureName), options(option, option1));
}

Result page(const std::string& src, int* pageNumber, TEXTINFO_V5 ti, VYR_DOCINFO di,
            const char* password)
{
    Scratch dir;
    const std::string out = dir.file("out.txt");
    int st = password ? GetPageText1WithErrCallback(src.c_str(), out.c_str(), &ti, pageNumber, &di,
                                                    password, nullptr)
                      : GetPageTextWithErrCallback(src.c_str(), out.c_str(), &ti, pageNumber, &di,
                                                   nullptr);
    return Result{st, exists(out), slurp(out)};
}

std::string utf8(const std::string& text)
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

} // namespace xlstest
