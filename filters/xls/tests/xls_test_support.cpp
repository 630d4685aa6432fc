/*
 * Locates fixtures in the two directories set at build time, fills in the caller's records and
 * passes extraction on to the shared qftest helpers. The byte builders stack up: record uses le16
 * for its header, and le32 joins two le16 halves.
 */
#include "xls_test_support.h"

namespace xlstest {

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
    return qftest::textInfo(set, option, option1);
}

VYR_DOCINFO formatCode(uint16_t code)
{
    return qftest::docInfo(1000, code);
}

Extracted text(const std::string& src, TEXTINFO_V5 ti, VYR_DOCINFO di, const char* password)
{
    return qftest::extract(src, ti, di, password);
}

Extracted text(const std::string& fixtureName, uint32_t option, uint32_t option1)
{
    return text(fixture(fixtureName), options(option, option1));
}

Extracted page(const std::string& src, int* pageNumber, TEXTINFO_V5 ti, VYR_DOCINFO di,
               const char* password)
{
    return qftest::extractPage(src, pageNumber, ti, di, password);
}

// Low byte first, whatever the host's byte order: 0x027E gives 7E 02.
std::string le16(uint16_t v)
{
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string le32(uint32_t v)
{
    return le16(static_cast<uint16_t>(v & 0xFFFF)) + le16(static_cast<uint16_t>(v >> 16));
}

// The length field has 16 bits, so data may hold at most 65535 bytes; empty data gives a bare
// four-byte header.
std::string record(uint16_t type, const std::string& data)
{
    return le16(type) + le16(static_cast<uint16_t>(data.size())) + data;
}

} // namespace xlstest
