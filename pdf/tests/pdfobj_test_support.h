// Helpers of the object-layer tests: a work record reading bytes given in
// the test, as the document code would after loading them.
#ifndef PDFOBJ_TEST_SUPPORT_H
#define PDFOBJ_TEST_SUPPORT_H

#include "PdfObjLayer.h"

#include <cstdio>
#include <cstring>
#include <map>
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

// v as width bytes, most significant first (a cross-reference stream field).
inline std::string be(uint32_t v, int width)
{
    std::string s;
    for (int i = width - 1; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A PDF written object by object; the offsets are recorded as written.
struct Writer {
    std::string out = "%PDF-1.5\n";
    std::map<int, size_t> at;
    // Members of object streams: number -> (object stream, index there).
    std::map<int, std::pair<int, int>> stored;

    void obj(int num, const std::string& body, int gen = 0)
    {
        at[num] = out.size();
        out += std::to_string(num) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
    }
    // Object stream num holding the members (number -> text), keys added to
    // its dictionary; without a /Length among them, the true one.
    void objStm(int num, const std::map<int, std::string>& members, std::string keys = "")
    {
        std::string head, body;
        int index = 0;
        for (const auto& m : members) {
            stored[m.first] = {num, index++};
            head += std::to_string(m.first) + " " + std::to_string(body.size()) + " ";
            body += m.second + "\n";
        }
        if (keys.find("/Length") == std::string::npos)
            keys += " /Length " + std::to_string(head.size() + body.size());
        obj(num, "<< /Type /ObjStm /N " + std::to_string(members.size()) + " /First " +
                     std::to_string(head.size()) + " " + keys + " >>\nstream\n" + head + body +
                     "\nendstream");
    }
    // A classic table of objects 0..max; entries in gens are written with
    // that generation; an object not written is free.
    size_t table(int max, const std::string& trailer, const std::map<int, int>& gens = {})
    {
        const size_t pos = out.size();
        out += "xref\n0 " + std::to_string(max + 1) + "\n0000000000 65535 f\r\n";
        for (int n = 1; n <= max; ++n) {
            char line[32];
            auto it = at.find(n);
            auto g = gens.find(n);
            std::snprintf(line, sizeof line, "%010zu %05d %c\r\n", it == at.end() ? 0 : it->second,
                          g == gens.end() ? 0 : g->second, it == at.end() ? 'f' : 'n');
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(max + 1) + " " + trailer + " >>\n";
        return pos;
    }
    // Cross-reference stream num over objects 0..num (rows /W [1 4 2]): the
    // objects written, the members of object streams, the rest free.
    size_t xrefStream(int num, const std::string& trailer)
    {
        const size_t pos = out.size();
        at[num] = pos;
        std::string rows;
        for (int n = 0; n <= num; ++n) {
            auto in = stored.find(n);
            auto it = at.find(n);
            if (in != stored.end())
                rows += be(2, 1) + be(uint32_t(in->second.first), 4) +
                        be(uint32_t(in->second.second), 2);
            else if (it != at.end())
                rows += be(1, 1) + be(uint32_t(it->second), 4) + be(0, 2);
            else
                rows += be(0, 1) + be(0, 4) + be(n == 0 ? 65535 : 0, 2);
        }
        out += std::to_string(num) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(num + 1) +
               " /W [1 4 2] /Length " + std::to_string(rows.size()) + " " + trailer +
               " >>\nstream\n" + rows + "\nendstream\nendobj\n";
        return pos;
    }
    void startxref(size_t pos) { out += "startxref\n" + std::to_string(pos) + "\n%%EOF\n"; }
};

inline std::string str(const DER_OVOZOZUZU::BinaryBuffer& b)
{
    return std::string(b.c_str(), b.length());
}

} // namespace pdftest

#endif
