// Damage confined to one part of a PDF, through the filter's exported
// entries: a content stream that cannot be decoded, annotation dictionaries
// standing directly in /Annots, a chain of more cross-reference sections
// than the reader follows, and a newest cross-reference stream that lists
// nothing (no row widths, rows that cannot be decoded). The part is passed over; the rest of the document's text comes
// out, as a peer tool (pdftotext) prints it.
#include "filter_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

const char* const kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

std::string stream(const std::string& data, const std::string& extra = "")
{
    return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data +
           "\nendstream";
}

std::string show(int top, const std::string& text)
{
    return "BT /F1 12 Tf 72 " + std::to_string(top) + " Td (" + text + ") Tj ET";
}

std::string offset10(size_t at)
{
    char b[16];
    std::snprintf(b, sizeof b, "%010zu", at);
    return b;
}

// Objects written in number order, then a classic table over 0..top.
std::string classicPdf(const std::map<int, std::string>& objects, size_t* tableAt = nullptr,
                       std::map<int, size_t>* positions = nullptr)
{
    std::string out = "%PDF-1.4\n";
    std::map<int, size_t> at;
    for (const auto& [n, body] : objects) {
        at[n] = out.size();
        out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    const int top = objects.rbegin()->first;
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(top + 1) + "\n0000000000 65535 f \n";
    for (int n = 1; n <= top; ++n) {
        auto it = at.find(n);
        out += it == at.end() ? "0000000000 65535 f \n" : offset10(it->second) + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + std::to_string(top + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    if (tableAt)
        *tableAt = xref;
    if (positions)
        *positions = at;
    return out;
}

// Catalog, one page (object 3) with the given /Contents and further page
// entries, font F1 as object 10.
std::map<int, std::string> onePage(const std::string& contents, const std::string& more = "")
{
    return {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
            {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
                "/F1 10 0 R >> >> /Contents " +
                    contents + " " + more + ">>"},
            {10, kFont}};
}

// A page of three content streams, the middle one undecodable: it claims
// Flate (once or many times over) for bytes that are not Flate data.
std::string contentsOneUndecodable(int flateStages)
{
    std::string filters = " /Filter [";
    filters.reserve(filters.size() + 13 * size_t(flateStages));
    for (int i = 0; i < flateStages; ++i)
        filters += "/FlateDecode ";
    filters += "]";
    auto o = onePage("[4 0 R 5 0 R 6 0 R]");
    o[4] = stream(show(720, "First stream"));
    o[5] = stream(show(700, "Not Flate data"), filters);
    o[6] = stream(show(680, "Third stream"));
    return classicPdf(o);
}

// Annotations given as dictionaries inside /Annots, beside a referenced one.
std::string directAnnotations()
{
    auto o = onePage("4 0 R", "/Annots [<< /Type /Annot /Subtype /Text /Rect [100 400 120 420] "
                              "/Contents (Direct note) >> 11 0 R << /Type /Annot /Subtype "
                              "/FreeText /Rect [100 300 200 320] /DA (/F1 9 Tf) /Contents (Direct "
                              "free text) >>]");
    o[4] = stream(show(720, "Page text"));
    o[11] = "<< /Type /Annot /Subtype /Text /Rect [100 350 120 370] /Contents (Referenced note) >>";
    return classicPdf(o);
}

// The page's objects in the first section, then updates that each rewrite
// one unrelated object with a section of their own chained by /Prev.
std::string manySections(int updates)
{
    auto o = onePage("4 0 R");
    o[4] = stream(show(720, "Body text"));
    size_t prev = 0;
    std::string out = classicPdf(o, &prev);
    for (int i = 0; i < updates; ++i) {
        const size_t obj = out.size();
        out += "11 0 obj\n(update " + std::to_string(i) + ")\nendobj\n";
        const size_t xref = out.size();
        out += "xref\n11 1\n" + offset10(obj) + " 00000 n \ntrailer\n<< /Size 12 /Root 1 0 R /Prev " +
               std::to_string(prev) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        prev = xref;
    }
    return out;
}

std::string bigEndianRow(int type, size_t offset, int third)
{
    return std::string{char(type), char((offset >> 8) & 0xFF), char(offset & 0xFF), char(third)};
}

// An update whose cross-reference stream lists nothing after a first
// revision whose table is a classic one or a stream: its /W is [0 0 0] (so
// it has no rows), or its rows cannot be decoded.
enum class Newest { kZeroWidths, kUndecodable, kUnknownFilter };
std::string damagedNewestStream(bool olderIsStream, Newest newest)
{
    auto o = onePage("4 0 R");
    o[4] = stream(show(720, "Body text"));
    size_t first = 0;
    std::map<int, size_t> at;
    std::string out = classicPdf(o, &first, &at);
    if (olderIsStream) {
        // The same objects listed by a stream (object 12) instead.
        out.resize(first);
        std::string rows = bigEndianRow(0, 0, 0xFF);
        for (int n = 1; n <= 12; ++n)
            rows += at.count(n) ? bigEndianRow(1, at[n], 0)
                                : n == 12 ? bigEndianRow(1, first, 0) : bigEndianRow(0, 0, 0);
        out += "12 0 obj\n<< /Type /XRef /Size 13 /W [1 2 1] /Root 1 0 R /Length " +
               std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
        out += "startxref\n" + std::to_string(first) + "\n%%EOF\n";
    }
    out += "13 0 obj\n<< /Producer (update) >>\nendobj\n";
    const size_t newestAt = out.size();
    const std::string rows = newest == Newest::kZeroWidths ? "" : "not Flate rows";
    const std::string widths = newest == Newest::kZeroWidths ? "0 0 0" : "1 2 1";
    const std::string filter = newest == Newest::kUndecodable     ? " /Filter /FlateDecode"
                               : newest == Newest::kUnknownFilter ? " /Filter /NoSuchDecode"
                                                                  : "";
    out += "14 0 obj\n<< /Type /XRef /Size 15 /Index [13 2] /W [" + widths + "]" + filter +
           " /Length " + std::to_string(rows.size()) + " /Root 1 0 R /Prev " +
           std::to_string(first) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
    out += "startxref\n" + std::to_string(newestAt) + "\n%%EOF\n";
    return out;
}

struct DamageCase {
    const char* name;
    std::string (*make)();
    std::vector<const char*> present; // in this order
    std::vector<const char*> absent;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConfinedDamage : public ::testing::TestWithParam<DamageCase>
{};

TEST_P(ConfinedDamage, RestOfTheTextStands)
{
    const DamageCase& c = GetParam();
    qftest::TempDir dir;
    const std::string path = dir.write("in.pdf", c.make());
    const qftest::Extracted e =
        qftest::extract(path, qftest::textInfo("UTF-8"), qftest::docInfo(-1, 2000));
    EXPECT_EQ(e.status, 0);
    const std::string t = qftest::withoutUtf8Bom(e.bytes);
    size_t at = 0;
    for (const char* s : c.present) {
        const size_t found = t.find(s, at);
        ASSERT_NE(found, std::string::npos) << s << "\n" << t;
        at = found;
    }
    for (const char* s : c.absent)
        EXPECT_EQ(t.find(s), std::string::npos) << s << "\n" << t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfinedDamage,
    ::testing::Values(
        DamageCase{"content_stream_flate_once", [] { return contentsOneUndecodable(1); },
                   {"First stream", "Third stream"},
                   {"Not Flate data"}},
        DamageCase{"content_stream_million_filters",
                   [] { return contentsOneUndecodable(1000000); },
                   {"First stream", "Third stream"},
                   {"Not Flate data"}},
        DamageCase{"direct_annotations", directAnnotations,
                   {"Page text", "Direct note", "Referenced note", "Direct free text"},
                   {}},
        DamageCase{"sections_within_cap", [] { return manySections(100); }, {"Body text"}, {}},
        DamageCase{"sections_past_cap", [] { return manySections(5000); }, {"Body text"}, {}},
        DamageCase{"zero_width_stream_over_table",
                   [] { return damagedNewestStream(false, Newest::kZeroWidths); },
                   {"Body text"},
                   {}},
        DamageCase{"zero_width_stream_over_stream",
                   [] { return damagedNewestStream(true, Newest::kZeroWidths); },
                   {"Body text"},
                   {}},
        DamageCase{"undecodable_stream_over_stream",
                   [] { return damagedNewestStream(true, Newest::kUndecodable); },
                   {"Body text"},
                   {}},
        DamageCase{"unknown_filter_stream_over_table",
                   [] { return damagedNewestStream(false, Newest::kUnknownFilter); },
                   {"Body text"},
                   {}}),
    [](const ::testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.name); });

} // namespace
