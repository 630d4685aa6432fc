/*
 * Turns a description of pieces, runs and story counts into the bytes of a Word 97-2003 compound
 * file. The text is laid down first, since the character pages, the bin table and the piece table
 * all hold the file offsets it gets. The header at the front is filled in last, when the place and
 * size of each table are known, and both streams are then wrapped in the compound file. A separate
 * helper overwrites a single header field in finished bytes.
 */
#include "doc_builder.h"

#include <algorithm>
#include <stdexcept>

namespace doctest {

namespace {

using cfbtest::put16;
using cfbtest::put32;

void add16(std::string& s, uint32_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void add32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void padTo(std::string& s, size_t align)
{
    while (s.size() % align)
        s.push_back('\0');
}

} // namespace

// Takes the first match of the identifier and version bytes EC A5 C1 00. A document built with
// bigEndian starts with A5 EC instead, so its own header does not match. An offset whose four
// bytes would pass the end of the file throws.
void patchFib32(std::string& file, size_t offset, uint32_t v)
{
    size_t fib = file.find(std::string("\xEC\xA5\xC1\x00", 4));
    if (fib == std::string::npos || fib + offset + 4 > file.size())
        throw std::runtime_error("no FIB");
    put32(file, fib + offset, v);
}

std::u16string u16(const std::string& ascii)
{
    std::u16string out;
    // The unsigned char keeps bytes from 0x80 up from being sign-extended: 0x93 becomes U+0093,
    // not U+FF93.
    for (unsigned char c : ascii)
        out.push_back(c);
    return out;
}

std::string buildWord97(const WordDoc& doc)
{
    const size_t pieces = doc.pieces.size();
    std::vector<uint32_t> cp(pieces + 1, 0);
    for (size_t i = 0; i < pieces; ++i)
        cp[i + 1] = cp[i] + static_cast<uint32_t>(doc.pieces[i].text.size());
    // A given order must list every piece by a valid index, because a piece left out gets no text
    // in the stream and keeps offset 0.
    std::vector<size_t> order = doc.streamOrder;
    if (order.empty())
        for (size_t i = 0; i < pieces; ++i)
            order.push_back(i);

    const uint32_t fcMin = 0x400;
    std::string wd(fcMin, '\0');
    std::vector<uint32_t> offset(pieces, 0);
    for (size_t i : order) {
        offset[i] = static_cast<uint32_t>(wd.size());
        for (char16_t c : doc.pieces[i].text) {
            if (doc.pieces[i].narrow) {
                wd.push_back(static_cast<char>(c & 0xFF));
            } else if (doc.bigEndian) {
                wd.push_back(static_cast<char>(c >> 8));
                wd.push_back(static_cast<char>(c & 0xFF));
            } else {
                add16(wd, c);
            }
        }
    }
    // Taken before the padding, so that the end of text excludes the zeros that bring the
    // character pages to a 512-byte boundary.
    const uint32_t fcMac = static_cast<uint32_t>(wd.size());
    padTo(wd, 512);

    // Character runs in file positions, with plain runs filling the gaps
    // from fcMin to fcMac.
    struct FcRun {
        uint32_t from, to;
        std::string grpprl;
    };
    std::vector<FcRun> runs;
    // An end position on a piece boundary belongs to the piece before it, a start to the piece
    // behind. With a wide "One\r" stored after a narrow "two\r", end 4 gives 0x40C and start 4
    // gives 0x400.
    auto fcOf = [&](uint32_t c, bool end) {
        for (size_t i = 0; i < pieces; ++i) {
            bool inside = end ? (c > cp[i] && c <= cp[i + 1]) : (c >= cp[i] && c < cp[i + 1]);
            if (inside)
                return offset[i] + (c - cp[i]) * (doc.pieces[i].narrow ? 1 : 2);
        }
        return fcMac;
    };
    for (const WordRun& r : doc.runs)
        runs.push_back(FcRun{fcOf(r.cpFrom, false), fcOf(r.cpTo, true), r.grpprl});
    std::sort(runs.begin(), runs.end(),
              [](const FcRun& a, const FcRun& b) { return a.from < b.from; });
    std::vector<FcRun> all;
    uint32_t at = fcMin;
    for (const FcRun& r : runs) {
        if (r.from > at)
            all.push_back(FcRun{at, r.from, ""});
        all.push_back(r);
        at = r.to;
    }
    // A document without text still gets one run, 0x400 to 0x401, so that there is a page to point
    // at.
    if (at < fcMac || all.empty())
        all.push_back(FcRun{at, std::max(fcMac, at + 1), ""});

    // Character FKPs, at most 20 runs a page.
    const uint32_t firstPage = static_cast<uint32_t>(wd.size() / 512);
    std::vector<uint32_t> binFc;
    for (size_t k = 0; k < all.size(); k += 20) {
        const size_t n = std::min<size_t>(20, all.size() - k);
        std::string page(512, '\0');
        // Property lists fill the page downwards from its last byte, which holds the run count.
        // They start at even offsets because the run's entry stores half the offset: a 9-byte list
        // lands at 500 and is stored as 250. An entry of 0 means no properties.
        size_t top = 511;
        for (size_t j = 0; j < n; ++j) {
            put32(page, 4 * j, all[k + j].from);
            const std::string& g = all[k + j].grpprl;
            if (!g.empty()) {
                top -= g.size() + 1;
                top -= top % 2;
                page[top] = static_cast<char>(g.size());
                page.replace(top + 1, g.size(), g);
                page[4 * (n + 1) + j] = static_cast<char>(top / 2);
            }
        }
        put32(page, 4 * n, all[k + n - 1].to);
        page[511] = static_cast<char>(n);
        binFc.push_back(all[k].from);
        wd += page;
    }
    binFc.push_back(all.back().to);

    std::string table;
    auto place = [&](const std::string& blob, uint32_t* fc, uint32_t* lcb) {
        padTo(table, 2);
        *fc = static_cast<uint32_t>(table.size());
        *lcb = static_cast<uint32_t>(blob.size());
        table += blob;
    };
    std::string bte;
    for (uint32_t fc : binFc)
        add32(bte, fc);
    for (size_t k = 0; k + 1 < binFc.size(); ++k)
        add32(bte, firstPage + static_cast<uint32_t>(k));
    uint32_t fcBte, lcbBte, fcHdd = 0, lcbHdd = 0, fcClx, lcbClx;
    place(bte, &fcBte, &lcbBte);
    if (!doc.plcfHdd.empty()) {
        std::string hdd;
        for (uint32_t v : doc.plcfHdd)
            add32(hdd, v);
        place(hdd, &fcHdd, &lcbHdd);
    }
    std::string plc;
    for (uint32_t c : cp)
        add32(plc, c);
    for (size_t i = 0; i < pieces; ++i) {
        add16(plc, 0);
        // Narrow text stores twice its offset with bit 30 set: 0x408 becomes 0x40000810.
        add32(plc, doc.pieces[i].narrow ? ((offset[i] * 2) | 0x40000000u) : offset[i]);
        add16(plc, doc.pieces[i].prm);
    }
    std::string clx;
    for (const std::string& g : doc.prcs) {
        clx += '\x01';
        add16(clx, static_cast<uint32_t>(g.size()));
        clx += g;
    }
    clx += '\x02';
    add32(clx, static_cast<uint32_t>(plc.size()));
    clx += plc;
    place(clx, &fcClx, &lcbClx);

    uint32_t ccp[8];
    bool any = false;
    for (int i = 0; i < 8; ++i) {
        ccp[i] = doc.ccp[i];
        any = any || ccp[i];
    }
    if (!any)
        ccp[0] = cp[pieces];
    put16(wd, 0, doc.bigEndian ? 0xECA5 : 0xA5EC);
    put16(wd, 2, 0x00C1);
    put16(wd, 10, 0x0200 | (doc.complex ? 0x0004 : 0) | doc.extraFlags);
    put32(wd, 24, fcMin);
    put32(wd, 28, fcMac);
    for (int i = 0; i < 8; ++i)
        put32(wd, 76 + 4 * i, ccp[i]);
    put32(wd, 242, fcHdd);
    put32(wd, 246, lcbHdd);
    put32(wd, 250, fcBte);
    put32(wd, 254, lcbBte);
    put32(wd, 418, fcClx);
    put32(wd, 422, lcbClx);

    std::vector<CfbStream> streams{{"WordDocument", wd}, {"1Table", table}};
    streams.insert(streams.end(), doc.extraStreams.begin(), doc.extraStreams.end());
    return buildCompoundFile(streams);
}

} // namespace doctest
