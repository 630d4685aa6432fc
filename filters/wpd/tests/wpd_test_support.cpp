/*
 * Builds small WordPerfect documents byte by byte and runs them through the converter's own
 * stages. The group helpers produce summary data and the packet helpers produce packet data;
 * buildDoc puts packets behind an index and the main text behind them. walk() writes such a
 * document to a temporary file, opens it, converts it and releases it, while an observer copies
 * each flushed source buffer into the returned Walk.
 */
#include "wpd_test_support.h"

#include "wpd_internal.h"

#include <cstring>
#include <memory>
#include <sstream>

namespace wpdtest {

namespace {

// Low byte first. The string must already reach past at + 1, as nothing is appended.
void put16(std::string& s, size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string le16(uint16_t v)
{
    std::string s(2, '\0');
    put16(s, 0, v);
    return s;
}

// Copies by length, since two-byte codes may contain zeros.
void record(void* user, int which, const uint8_t* codes, uint32_t len)
{
    auto* w = static_cast<Walk*>(user);
    w->flushes.emplace_back(which, std::string(reinterpret_cast<const char*>(codes), len));
}

} // namespace

// With one 4-byte packet and the text "Hi", the data starts at 526 + 14 = 540, the text at 544 and
// the end offset is 546. The count at 514 is one above the number of packets, so 1 means none.
std::string buildDoc(const std::string& text, const std::vector<Packet>& packets)
{
    size_t pos = 526 + 14 * packets.size();
    std::string doc(pos, '\0');
    doc[0] = '\xFF';
    std::memcpy(&doc[1], "WPC", 3);
    doc[8] = 1;
    doc[9] = 10;
    doc[10] = 2;
    doc[11] = 1;
    put16(doc, 514, static_cast<uint16_t>(packets.size() + 1));
    for (size_t i = 0; i < packets.size(); ++i) {
        size_t e = 526 + 14 * i;
        doc[e + 1] = static_cast<char>(packets[i].type);
        put32(doc, e + 6, static_cast<uint32_t>(packets[i].data.size()));
        put32(doc, e + 10, static_cast<uint32_t>(pos));
        pos += packets[i].data.size();
    }
    for (const Packet& p : packets)
        doc += p.data;
    put32(doc, 4, static_cast<uint32_t>(pos));
    put32(doc, 20, static_cast<uint32_t>(pos + text.size()));
    return doc + text;
}

std::string languagePacket(uint8_t byte)
{
    return std::string("\0\0", 2) + char(byte) + '\0';
}

std::string textBoxPacket(const std::string& text)
{
    return std::string(10, '\0') + text;
}

// The length covers the 6-byte header too: {'Z', 0} gives 6 + 2 + 4 = 12. No closing zero is
// added; callers pass it or leave it out deliberately.
std::string textGroup(uint16_t tag, const std::vector<uint16_t>& units)
{
    std::string value = le16(0);
    for (uint16_t u : units)
        value += le16(u);
    return le16(static_cast<uint16_t>(6 + value.size())) + le16(tag) + le16(0) + value;
}

std::string dateGroup(uint16_t tag, int year, int month, int day, int hour, int minute, int second)
{
    std::string value = le16(0) + le16(static_cast<uint16_t>(year));
    for (int b : {month, day, hour, minute, second, 0})
        value += static_cast<char>(b);
    value += le16(0);
    // 18 is fixed: 6 of header, 2 + 2 for the leading word and year, 6 single bytes and a closing
    // word.
    return le16(18) + le16(tag) + le16(4) + value;
}

std::string fixture(const char* name)
{
    return std::string(QF_WPD_FIXTURES) + "/" + name;
}

std::string Walk::textCodes() const
{
    std::string all;
    for (const auto& f : flushes)
        if (f.first == 0)
            all += f.second;
    return all;
}

Walk walk(const std::string& doc, uint32_t option, int64_t size)
{
    qftest::TempDir dir;
    std::string path = dir.write("in.wpd", doc);
    TEXTINFO_V5 ti = qftest::textInfo("UTF-8", option);
    ti.Size = size;
    Walk w;
    std::ostringstream os;
    auto c = std::make_unique<vyrwpd::WPFileStruct>();
    auto p = std::make_unique<vyrwpd::WPPrefixInfo>();
    c->observer = record;
    c->observerUser = &w;
    c->os = &os;
    c->streamOutput = 1;
    w.status = vyrwpd::InitOpenFile(c.get(), path.c_str(), nullptr, nullptr, &ti);
    if (w.status == QF_OK)
        w.status = vyrwpd::WPGetText(c.get(), p.get());
    // Runs after a failed open as well, and while the stream and Walk that the struct points to
    // still exist.
    vyrwpd::deletepfs(c.get());
    w.output = os.str();
    return w;
}

} // namespace wpdtest
