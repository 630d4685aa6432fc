// writeText: the UTF-16 units of a text as big-endian pairs, whatever the
// stream's buffer does with them and however long the text.
#include "OoxOdfUtil.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

namespace {

// A buffer of a few bytes that hands each full buffer on, as the converting
// sink does; refuses everything once the given number of bytes went out.
class SmallBuffer : public std::streambuf
{
public:
    explicit SmallBuffer(size_t room, size_t accept = std::string::npos) : m_accept(accept)
    {
        m_area.resize(room);
        setp(&m_area[0], &m_area[0] + m_area.size());
    }
    std::string taken()
    {
        sync();
        return m_out;
    }

protected:
    int_type overflow(int_type c) override
    {
        sync();
        if (traits_type::eq_int_type(c, traits_type::eof()) || m_out.size() >= m_accept)
            return traits_type::eof();
        m_out.push_back(traits_type::to_char_type(c));
        return c;
    }
    int sync() override
    {
        m_out.append(pbase(), pptr());
        setp(&m_area[0], &m_area[0] + m_area.size());
        return 0;
    }

private:
    std::string m_area;
    std::string m_out;
    size_t m_accept;
};

std::string bigEndian(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

} // namespace

TEST(WriteText, EveryLengthAndBufferSizeGivesTheBigEndianUnits)
{
    std::u16string all;
    for (int i = 0; i < 5000; ++i)
        all.push_back(static_cast<char16_t>(0x41 + i * 37 % 0xD000));
    for (size_t room : {1, 2, 3, 7, 4095}) {
        for (size_t length : {0, 1, 2, 15, 16, 17, 40, 2048, 2049, 5000}) {
            SmallBuffer buf(room);
            std::ostream out(&buf);
            const std::u16string text = all.substr(0, length);
            OoxOdfUtil::writeText(out, text.data(), static_cast<int32_t>(text.size()));
            OoxOdfUtil::writeText(out, icu::UnicodeString(u"\n"));
            EXPECT_TRUE(out.good()) << room << " " << length;
            EXPECT_EQ(bigEndian(text + u"\n"), buf.taken()) << room << " " << length;
        }
    }
}

TEST(WriteText, AStreamThatFailedTakesNothingAndAFailingBufferFailsTheStream)
{
    for (int32_t length : {1, 3, 40}) {
        const std::u16string text(static_cast<size_t>(length), u'x');
        // A failed stream: nothing reaches the buffer, as with write().
        SmallBuffer failed(8);
        std::ostream before(&failed);
        before.setstate(std::ios_base::failbit);
        OoxOdfUtil::writeText(before, text.data(), length);
        EXPECT_EQ("", failed.taken()) << length;
        EXPECT_FALSE(before.bad()) << length;
    }
    for (int32_t length : {3, 40}) {
        // A buffer that stops taking bytes after two marks the stream bad;
        // what it took stays.
        const std::u16string text(static_cast<size_t>(length), u'x');
        SmallBuffer refusing(2, 2);
        std::ostream out(&refusing);
        OoxOdfUtil::writeText(out, text.data(), length);
        EXPECT_TRUE(out.bad()) << length;
        EXPECT_EQ(bigEndian(text).substr(0, 2), refusing.taken()) << length;
    }
}
