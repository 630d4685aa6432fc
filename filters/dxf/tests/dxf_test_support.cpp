#include "dxf_test_support.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace dxftest {

const Build kAllAscii[4] = {Build::Dxf2010, Build::Dxf2007, Build::Dxf2k, Build::Dxf14};
const Build kAll[5] = {Build::Dxf2010, Build::Dxf2007, Build::Dxf2k, Build::Dxf14, Build::Dxf14b};

const char* nameOf(Build b)
{
    return vyrdxf::traitsOf(b).library;
}

std::string ascii(const Pairs& pairs, const char* eol, bool padded)
{
    std::string out;
    char code[16];
    for (const auto& p : pairs) {
        std::snprintf(code, sizeof code, padded ? "%3d" : "%d", p.first);
        out += code;
        out += eol;
        out += p.second;
        out += eol;
    }
    return out;
}

namespace {

void put16(std::string& out, int v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

} // namespace

std::string binary(const Pairs& pairs)
{
    std::string out("AutoCAD Binary DXF\r\n\x1a\0", 22);
    for (const auto& p : pairs) {
        const int c = p.first;
        put16(out, c);
        const std::string& v = p.second;
        if ((c >= 0 && c <= 9) || c == 100 || c == 102 || c == 105 || (c >= 300 && c <= 309) ||
            (c >= 320 && c <= 369) || (c >= 390 && c <= 399) || (c >= 999 && c <= 1003) ||
            (c >= 1005 && c <= 1009)) {
            out += v;
            out.push_back('\0');
        } else if ((c >= 310 && c <= 319) || c == 1004) {
            out.push_back(static_cast<char>(v.size()));
            out += v;
        } else if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 233) ||
                   (c >= 1010 && c <= 1059)) {
            const double d = vyrdxf::ParseDouble(v.c_str());
            char b[8];
            std::memcpy(b, &d, 8);
            out.append(b, 8);
        } else if ((c >= 90 && c <= 99) || c == 1071) {
            const int32_t n = static_cast<int32_t>(vyrdxf::ParseLong(v.c_str()));
            put16(out, n & 0xFFFF);
            put16(out, (n >> 16) & 0xFFFF);
        } else {
            put16(out, static_cast<int>(vyrdxf::ParseLong(v.c_str())));
        }
    }
    return out;
}

Pairs entities(const Pairs& body)
{
    Pairs p{{0, "SECTION"}, {2, "ENTITIES"}};
    p.insert(p.end(), body.begin(), body.end());
    p.push_back({0, "ENDSEC"});
    p.push_back({0, "EOF"});
    return p;
}

Pairs textEntity(const std::string& value, double x, double y, const std::string& layer, double z)
{
    return {{0, "TEXT"},
            {100, "AcDbEntity"},
            {8, layer},
            {100, "AcDbText"},
            {10, std::to_string(x)},
            {20, std::to_string(y)},
            {30, std::to_string(z)},
            {1, value}};
}

std::string drawing(Build b, const Pairs& pairs)
{
    return b == Build::Dxf14b ? binary(pairs) : ascii(pairs);
}

namespace {

std::string strip(const std::string& s)
{
    return qftest::withoutUtf8Bom(s);
}

} // namespace

Result extractFile(Build b, const std::string& path, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    qftest::TempDir dir;
    const std::string out = dir.file("out.txt");
    Result r;
    r.status = vyrdxf::TextToFile(b, path.c_str(), out.c_str(), &ti, &di, nullptr);
    r.exists = qftest::fileExists(out);
    r.text = r.exists ? strip(qftest::readFile(out)) : std::string();
    return r;
}

Result extract(Build b, const std::string& bytes, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    qftest::TempDir dir;
    return extractFile(b, dir.write("in.dxf", bytes), ti, di);
}

Result extractStream(Build b, const std::string& bytes, TEXTINFO_V5 ti, VYR_DOCINFO di)
{
    qftest::TempDir dir;
    const std::string in = dir.write("in.dxf", bytes);
    std::ostringstream os;
    Result r;
    r.status = vyrdxf::TextToStream(b, in.c_str(), &os, &ti, &di, nullptr);
    r.exists = static_cast<bool>(os);
    r.text = strip(os.str());
    return r;
}

int properties(Build b, const std::string& bytes, VYR_PROPERTY* prop, TEXTINFO_V5 ti,
               VYR_DOCINFO di)
{
    qftest::TempDir dir;
    const std::string in = dir.write("in.dxf", bytes);
    return vyrdxf::PropertyOf(b, in.c_str(), &ti, prop, &di);
}

std::string fixture(const char* name)
{
    return std::string(QF_DXF_FIXTURES) + "/" + name;
}

} // namespace dxftest
