/*
 * Runs the filter for the tests in two ways: on whole fixture files through the file entry, and on
 * hand-built records through a context that writes to a string. The byte builders append to one
 * vector and return it for chaining, so call order is record order.
 */
#include "kswps_test_support.h"

#include <cstring>

using namespace qftest;

namespace kswpstest {

std::string fixture(const char* name)
{
    return std::string(QF_KSWPS_FIXTURES) + "/" + name;
}

std::string lines(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        if (ch == '\n')
            out += "\r\n";
        else
            out += ch;
    }
    return out;
}

Result extractFile(const std::string& src, uint16_t code, uint32_t option, uint32_t option1,
                   int64_t size)
{
    TempDir dir;
    const std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", option, option1);
    ti.Size = size;
    VYR_DOCINFO di = docInfo(3000, code);
    Result r;
    r.status = GetTextWithErrCallback(src.c_str(), out.c_str(), &ti, &di, nullptr);
    r.exists = fileExists(out);
    // A missing output gives empty text, so exists tells it apart from an empty one.
    r.text = r.exists ? withoutUtf8Bom(readFile(out)) : std::string();
    const std::string log = out + ".Wps.log";
    r.log = fileExists(log) ? readFile(log) : std::string();
    return r;
}

Harness::Harness(uint32_t option, uint32_t option1, const char* set)
    : ti(textInfo(set, option, option1)), di(docInfo(3000, vyrkswps::kCode2002))
{
    // The context points into this Harness, which must therefore stay where it was built.
    c.ti = &ti;
    c.di = &di;
    c.os = &os;
    c.streamOut = true;
    c.convStarted = true; // no byte-order mark
}

Bytes& Bytes::u8(uint8_t x)
{
    v.push_back(x);
    return *this;
}

Bytes& Bytes::u16(uint16_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
    return *this;
}

Bytes& Bytes::u32(uint32_t x)
{
    u16(static_cast<uint16_t>(x));
    return u16(static_cast<uint16_t>(x >> 16));
}

Bytes& Bytes::zeros(size_t n)
{
    v.insert(v.end(), n, 0);
    return *this;
}

Bytes& Bytes::raw(const std::string& s)
{
    v.insert(v.end(), s.begin(), s.end());
    return *this;
}

Bytes& Bytes::add(const Bytes& b)
{
    v.insert(v.end(), b.v.begin(), b.v.end());
    return *this;
}

std::string classNameFor(uint16_t code)
{
    std::string out = "C";
    int left = code - 'C';
    // Stopping at 219 or less leaves a rest that one or two bytes can hold, neither of them zero,
    // since a zero would end the sum. For 842 the rest 775 takes five z's down to 165, then 68
    // ('D') and 'a', giving "CzzzzzDa".
    while (left > 'z' + 'a') {
        out += 'z';
        left -= 'z';
    }
    if (left > 'z') {
        out += static_cast<char>(left - 'a');
        left = 'a';
    }
    out += static_cast<char>(left);
    return out;
}

Bytes& Bytes::newClass(uint16_t code)
{
    const std::string name = classNameFor(code);
    u16(0xFFFF).u16(1).u16(static_cast<uint16_t>(name.size()));
    return raw(name);
}

Bytes& Bytes::prop(size_t dataLen, uint32_t word8)
{
    u16(0).u16(static_cast<uint16_t>(dataLen)).u32(0);
    // word8 lands at data offset 8; with 9 to 11 data bytes only its low byte fits, and shorter
    // data drops it.
    std::vector<uint8_t> data(dataLen, 0);
    if (dataLen >= 12)
        std::memcpy(data.data() + 8, &word8, 4);
    else if (dataLen >= 9)
        data[8] = static_cast<uint8_t>(word8);
    v.insert(v.end(), data.begin(), data.end());
    return *this;
}

} // namespace kswpstest
