// ToUnicode CMaps: the stream of a font's "ToUnicode" entry decoded and its
// bfchar and bfrange sections parsed into the font's sorted map; lookups
// by binary search; the conversion of a text item's codes through the map.
#include "PdfPage.h"
#include "pffont_internal.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

namespace DER_OVOZOZUZU {

namespace {

// The most UTF-16 units one code gives: more than the longest ligature
// or grapheme cluster a font draws as one glyph. A longer destination
// multiplies a page's text (one code to 256 characters, shown half a
// million times, is 128 million characters from a 3 KB file) and is cut.
constexpr size_t kMaxUnitsPerCode = 32;

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0;
}

// Moves pos past the next "<" token and gives the text up to the ">" that
// closes it (or the end of the data). 1002 when no "<" token remains.
int nextHexToken(const CMemBlockTD& data, int* pos, int& begin, int& stop)
{
    const char* bytes = reinterpret_cast<const char*>(data.data);
    const int end = data.data ? data.length : 0;
    int found = 0;
    if (*pos < 0 || *pos > end)
        return PF_ERR_READ;
    FindBufKey(bytes, pos, end, "<", &found);
    if (!found)
        return PF_ERR_READ;
    begin = *pos;
    int p = begin;
    while (p < end && bytes[p] != '>')
        ++p;
    stop = p;
    *pos = p < end ? p + 1 : p;
    return PF_OK;
}

// The entry of the sorted list that holds code, or null.
const CID_UNICODE* findEntry(const FontTD* font, const std::vector<CID_UNICODE>& list, int n,
                             uint16_t code)
{
    n = std::min<int>(n, static_cast<int>(list.size()));
    if (n < 1)
        return nullptr;
    auto covers = [code](const CID_UNICODE& e) {
        return code >= e.code && int64_t(code) < int64_t(e.code) + e.count;
    };
    // The last entry starting at or before the code, then back while an
    // earlier range can still reach it.
    const auto first = list.begin();
    auto it = std::upper_bound(first, first + n, code,
                               [](uint16_t c, const CID_UNICODE& e) { return c < e.code; });
    const int last = static_cast<int>(it - first) - 1;
    if (last < 0)
        return nullptr;
    if (covers(list[size_t(last)]))
        return &list[size_t(last)];
    const bool indexed =
        font && &list == &font->toUnicode && font->toUnicodeReach.size() == list.size();
    if (!indexed) {
        for (int i = last - 1; i >= 0; --i) {
            if (covers(list[size_t(i)]))
                return &list[size_t(i)];
        }
        return nullptr;
    }
    // The first entry whose reach passes the code is a range that starts
    // at or before it and ends after it.
    const auto& reach = font->toUnicodeReach;
    const auto j = std::upper_bound(reach.begin(), reach.begin() + last + 1, int64_t(code));
    if (j == reach.begin() + last + 1)
        return nullptr;
    const CID_UNICODE& e = list[size_t(j - reach.begin())];
    return covers(e) ? &e : nullptr;
}

bool widthMatches(const CID_UNICODE& e, int width)
{
    return (width == 2 && e.srcDigits == 4) || (width == 1 && e.srcDigits == 2);
}

} // namespace

int ReadCidCode(WorkInfoTD*, CMemBlockTD data, int* pos, unsigned* value, int* digits)
{
    int begin = 0, stop = 0;
    if (int rc = nextHexToken(data, pos, begin, stop))
        return rc;
    const char* bytes = reinterpret_cast<const char*>(data.data);
    int n = 0;
    for (int p = begin; p < stop; ++p) {
        const char c = bytes[p];
        if (blank(c))
            break;
        const int d = hexDigitValue(c);
        if (d < 0)
            return PF_ERR_TOUNICODE;
        *value = *value * 16 + unsigned(d);
        ++n;
    }
    *digits = n == 0 ? 4 : n;
    return PF_OK;
}

int ReadCidCodeVec(WorkInfoTD*, CMemBlockTD data, int* pos, std::vector<uint32_t>& units,
                   int* digits)
{
    units.clear();
    int begin = 0, stop = 0;
    if (int rc = nextHexToken(data, pos, begin, stop))
        return rc;
    const char* bytes = reinterpret_cast<const char*>(data.data);
    int n = 0;
    uint32_t unit = 0;
    int inUnit = 0;
    for (int p = begin; p < stop; ++p) {
        const char c = bytes[p];
        if (blank(c))
            continue;
        const int d = hexDigitValue(c);
        if (d < 0)
            return PF_ERR_TOUNICODE;
        unit = unit * 16 + uint32_t(d);
        ++n;
        if (++inUnit == 4) {
            if (units.size() < kMaxUnitsPerCode + 1)
                units.push_back(unit & 0xFFFF);
            unit = 0;
            inUnit = 0;
        }
    }
    if (inUnit > 0 && units.size() < kMaxUnitsPerCode + 1)
        units.push_back(unit & 0xFFFF);
    if (units.size() > kMaxUnitsPerCode) {
        // Cut, and not inside a surrogate pair.
        units.resize(kMaxUnitsPerCode);
        if (units.back() >= 0xD800 && units.back() <= 0xDBFF)
            units.pop_back();
    }
    if (units.empty()) {
        *digits = 4;
        units.push_back(0);
    } else {
        *digits = n;
    }
    return PF_OK;
}

int ProcToUnicode(WorkInfoTD* work, FontTD* font, CMemBlockTD data, objrTDEx)
{
    const char* bytes = reinterpret_cast<const char*>(data.data);
    const int end = data.data ? std::max(data.length, 0) : 0;
    int pos = 0;
    int64_t pending = 0;
    int charBalance = 0, rangeBalance = 0;
    BinaryBuffer t;
    bool complete = true;
    walkStart(work);
    auto stopOrFail = [&](int rc) { return rc == PF_ERR_TOUNICODE ? rc : PF_OK; };
    while (pos < end) {
        if (!walkStep(work))
            break;
        GetBufKeyHF(bytes, &pos, end, t);
        if (t.length() == 0)
            break;
        if (IsNum(t) && charBalance == 0 && rangeBalance == 0) {
            pending = std::atoll(t.c_str());
            continue;
        }
        if (tokenIs(t, "<")) {
            GetBufKeyHF(bytes, &pos, end, t);
            GetBufKeyHF(bytes, &pos, end, t);
            continue;
        }
        if (tokenIs(t, "beginbfrange") || tokenIs(t, "beginbfchar")) {
            const bool range = tokenIs(t, "beginbfrange");
            if (pending < 1) {
                // A section of no entries (LuaTeX opens its maps with
                // "0 beginbfrange endbfrange") holds nothing; the sections
                // after it still hold their entries. Without its end the
                // rest of the program cannot be told apart from it.
                const char* close = range ? "endbfrange" : "endbfchar";
                bool closed = false;
                while (pos < end && walkStep(work)) {
                    GetBufKeyHF(bytes, &pos, end, t);
                    if (t.length() == 0)
                        break;
                    if (tokenIs(t, close)) {
                        closed = true;
                        break;
                    }
                }
                if (!closed) {
                    complete = false;
                    break;
                }
                continue;
            }
            bool exhausted = false;
            for (int64_t k = 0; k < pending && pos < end; ++k) {
                CID_UNICODE e;
                unsigned low = 0;
                int digits = 0;
                if (int rc = ReadCidCode(work, data, &pos, &low, &digits)) {
                    if (stopOrFail(rc))
                        return rc;
                    exhausted = true;
                    break;
                }
                e.code = static_cast<uint16_t>(low);
                e.srcDigits = static_cast<uint8_t>(std::min(digits, 255));
                if (range) {
                    unsigned high = 0;
                    int hd = 0;
                    if (int rc = ReadCidCode(work, data, &pos, &high, &hd)) {
                        if (stopOrFail(rc))
                            return rc;
                        exhausted = true;
                        break;
                    }
                    const int64_t count = int64_t(high) - int64_t(low) + 1;
                    e.count =
                        high < low ? 0 : static_cast<int32_t>(std::min<int64_t>(count, 0x10000));
                    int look = pos;
                    while (look < end && look < pos + 4 && bytes[look] != '[')
                        ++look;
                    if (look < end && look < pos + 4 && bytes[look] == '[') {
                        e.isArray = 1;
                        pos = look + 1;
                        for (int32_t i = 0; i < e.count; ++i) {
                            int q = pos;
                            while (q < end && blank(bytes[q]))
                                ++q;
                            if (q >= end || bytes[q] == ']')
                                break;
                            unsigned v = 0;
                            int vd = 0;
                            if (int rc = ReadCidCode(work, data, &pos, &v, &vd)) {
                                if (stopOrFail(rc))
                                    return rc;
                                break;
                            }
                            e.dsts.push_back(v);
                        }
                        while (pos < end && bytes[pos] != ']')
                            ++pos;
                        if (pos < end)
                            ++pos;
                    } else {
                        unsigned v = 0;
                        int vd = 0;
                        if (int rc = ReadCidCode(work, data, &pos, &v, &vd)) {
                            if (stopOrFail(rc))
                                return rc;
                            exhausted = true;
                            break;
                        }
                        e.dst = v;
                    }
                } else {
                    e.count = 1;
                    int vd = 0;
                    if (int rc = ReadCidCodeVec(work, data, &pos, e.dsts, &vd)) {
                        if (stopOrFail(rc))
                            return rc;
                        exhausted = true;
                        break;
                    }
                    e.dst = e.dsts.empty() ? 0 : e.dsts.front();
                }
                font->toUnicode.push_back(std::move(e));
            }
            (range ? rangeBalance : charBalance) += 1;
            if (exhausted)
                break;
            continue;
        }
        if (tokenIs(t, "endbfchar")) {
            --charBalance;
        } else if (tokenIs(t, "endbfrange")) {
            --rangeBalance;
        } else if (tokenIs(t, "endcmap")) {
            break;
        }
    }
    if (complete) {
        // Stable, O(n log n): CJK maps hold tens of thousands of entries.
        std::stable_sort(
            font->toUnicode.begin(), font->toUnicode.end(),
            [](const CID_UNICODE& a, const CID_UNICODE& b) { return a.code < b.code; });
        font->toUnicodeReach.resize(font->toUnicode.size());
        int64_t reach = 0;
        for (size_t i = 0; i < font->toUnicode.size(); ++i) {
            const CID_UNICODE& e = font->toUnicode[i];
            reach = std::max(reach, int64_t(e.code) + e.count);
            font->toUnicodeReach[i] = reach;
        }
    } else {
        font->toUnicodeReach.clear();
    }
    return PF_OK;
}

int GetToUnicodeCmap(WorkInfoTD* work, FontTD* font)
{
    std::istream* s = work->stream;
    objrTDEx ref;
    *s >> ref;
    s->clear();
    if (ref.objNum <= 0)
        return PF_OK;
    if (MovetoObj(work, ref) != PF_OK)
        return PF_OK;
    s = work->stream;
    int rc = FindKey(s, "<<", 1);
    CFilterListTD filters;
    filters.decodedLimit = kFontMapStreamBytes;
    filters.forDocument = true; // the font keeps its map
    if (rc == PF_OK)
        rc = walkDict(work, 1, [&](const BinaryBuffer& key) {
            return ReadFilterParameter(work, filters, key);
        });
    if (rc == PF_OK) {
        CMemBlockTD data = {0, 0, 0, nullptr};
        // A stream that cannot be decoded leaves the map empty.
        if (ProcStreamForCS(work, data, &filters, 1, &ref) == PF_OK && data.length > 0)
            rc = ProcToUnicode(work, font, data, ref);
        MemClear(&data);
    }
    RestoreFileStatus(work, std::streampos(0));
    return rc;
}

uint32_t GetCode(FontTD* font, const std::vector<CID_UNICODE>& list, int n, uint16_t code,
                 int width, uint16_t& alt)
{
    alt = 0;
    uint32_t def = 0;
    if (font && font->kind == 4 && font->firstChar >= 1 && font->firstChar <= code &&
        code <= font->lastChar)
        def = code;
    const CID_UNICODE* e = findEntry(font, list, n, code);
    if (!e)
        return def;
    const uint32_t offset = uint32_t(code) - e->code;
    if (widthMatches(*e, width)) {
        if (!e->isArray)
            return e->dst + offset;
        return offset < e->dsts.size() ? e->dsts[offset] : 0;
    }
    alt = static_cast<uint16_t>(code + e->dst - e->code);
    return 0;
}

uint32_t GetCode(FontTD* font, const std::vector<CID_UNICODE>& list, std::vector<uint32_t>& units,
                 int n, uint16_t code, int width, uint16_t& alt)
{
    units.clear();
    alt = 0;
    uint32_t v = 0;
    if (font && font->kind == 4 && font->firstChar >= 1 && font->firstChar <= code &&
        code <= font->lastChar)
        v = code;
    else if (font && font->kind == 2 && width == 1 && code < 256)
        v = font->codeTable[code];
    const CID_UNICODE* e = n > 0 ? findEntry(font, list, n, code) : nullptr;
    if (e) {
        const uint32_t offset = uint32_t(code) - e->code;
        if (!widthMatches(*e, width)) {
            alt = static_cast<uint16_t>(code + e->dst - e->code);
            if (width == 2 && !e->isArray && e->dsts.size() >= 2) {
                for (uint32_t u : e->dsts)
                    units.push_back(offset + u);
                return units.back();
            }
            return v;
        }
        if (e->isArray) {
            if (offset >= e->dsts.size())
                return 0;
            v = e->dsts[offset];
        } else if (e->dsts.size() > 1) {
            for (uint32_t u : e->dsts)
                units.push_back(offset + u);
            return units.back();
        } else {
            v = e->dst + offset;
        }
    }
    units.push_back(v);
    return v;
}

namespace {

int convStringB(TxtTD* item, WorkInfoTD* work, const unsigned char* codes, int n, CMemBlockTD& out)
{
    FontTD* font = work->fontList[size_t(item->prop.fontIndex)];
    const int64_t need = int64_t(n) * 4 + 2;
    // An empty block with room is made ready without the call (the
    // scratch block of the conversion is emptied after every item).
    if (out.data && out.length == 0 && out.capacity > need)
        out.position = 0;
    else if (MemInit(&out, need))
        return PF_ERR_MEMORY;
    const std::vector<CID_UNICODE>& list = font->toUnicode;
    const int entries = static_cast<int>(list.size());
    if (font->byteUnits.size() != 256 || font->byteUnitsFor != list.size()) {
        font->byteUnits.assign(256, -1);
        font->byteUnitsFor = list.size();
    }
    int64_t* const byteUnits = font->byteUnits.data();
    bool twoByteMiss = false;
    // A code the map leaves out and no glyph name tells stands for a
    // character nobody knows. An output in a Unicode form could hold any
    // character, so the wide substitute there would read as text the page
    // never had: it gets nothing. Other sets keep it, and a one-byte code
    // keeps its '?' everywhere (pages of nothing else still answer with
    // text, as they always did).
    const char* group = work->textInfo.GroupName;
    const bool unicodeOutput =
        strncasecmp(group, "UTF", 3) == 0 || strncasecmp(group, "ISO-10646", 9) == 0;
    std::vector<uint32_t>& units = work->textConv.units;
    // Whether the last look-up gave several units (then held in units).
    bool several = false;
    auto put = [&](uint32_t u) {
        const unsigned char pair[2] = {static_cast<unsigned char>((u >> 8) & 0xFF),
                                       static_cast<unsigned char>(u & 0xFF)};
        // Room is made for four bytes a code; the block grows only for
        // codes that map to several units, by doubling: a map that gives
        // every code dozens of units would otherwise have the text copied
        // for each kilobyte it grows.
        if (!(out.data && out.position >= 0 && int64_t(out.position) + 2 < out.capacity) &&
            MemReserveFor(&out, 2) != PF_OK)
            return int(PF_ERR_MEMORY);
        out.data[out.position] = pair[0];
        out.data[out.position + 1] = pair[1];
        out.position += 2;
        out.length = out.position;
        return int(PF_OK);
    };
    auto putUnits = [&]() {
        for (uint32_t u : units) {
            if (int rc = put(u & 0xFFFF))
                return rc;
        }
        return int(PF_OK);
    };
    int i = 0;
    // The characters the page may still take from its items (-1: no
    // limit); the codes after the one that would pass it give nothing,
    // and the page is cut there.
    PageInfoTD& page = work->pageInfo;
    const int64_t room = page.textRoom;
    const int32_t start = out.position;
    auto unitsWritten = [&]() { return int64_t(out.position - start) / 2; };
    const int fastEnd = room >= 0 ? static_cast<int>(std::min<int64_t>(n, room)) : n;
    // The leading codes whose one-byte answer is a single known unit go
    // straight in: the room made above holds two bytes a code.
    {
        unsigned char* o = out.data + out.position;
        for (; i < fastEnd; ++i) {
            const int64_t u = byteUnits[codes[size_t(i)]];
            if (u <= 0 || u > 0xFFFF)
                break;
            o[0] = static_cast<unsigned char>(u >> 8);
            o[1] = static_cast<unsigned char>(u);
            o += 2;
        }
        out.position = static_cast<int32_t>(o - out.data);
        out.length = out.position;
    }
    // The units each glyph gave, kept once a glyph gives other than one (a
    // ligature's letters): glyphsBefore glyphs gave one each before that.
    std::vector<uint8_t> glyphs;
    int glyphsBefore = i;
    bool cut = false;
    while (i < n) {
        if (room >= 0 && unitsWritten() >= room) {
            cut = true;
            break;
        }
        const int32_t before = out.position;
        uint16_t alt = 0;
        const unsigned char b = codes[size_t(i)];
        uint32_t c;
        if (byteUnits[b] >= 0) {
            c = static_cast<uint32_t>(byteUnits[b]);
            several = false;
        } else {
            c = GetCode(font, list, units, entries, b, 1, alt);
            several = units.size() >= 2;
            if (byteUnits[b] == -1)
                byteUnits[b] = several ? -2 : int64_t(c);
        }
        int next = i + 1;
        bool decided = false;
        if (c == 0 && i + 1 < n) {
            const uint16_t pair = uint16_t(codes[size_t(i)] << 8 | codes[size_t(i) + 1]);
            next = i + 2;
            if (pair == 0 && (list.empty() || list.front().code != 0 || list.front().dst <= 32)) {
                if (int rc = several ? putUnits() : put(0x20))
                    return rc;
                decided = true;
            } else {
                c = GetCode(font, list, units, entries, pair, 2, alt);
                several = units.size() >= 2;
                if (c == 0) {
                    // A glyph the map leaves out may still say by its
                    // name in the embedded program what it draws.
                    const uint16_t* nameUnits = nullptr;
                    const int named = several || list.empty() || list.front().srcDigits != 4
                                          ? 0
                                          : GlyphNameText(work, font, pair, &nameUnits);
                    if (named > 0) {
                        for (int k = 0; k < named; ++k) {
                            if (int rc = put(nameUnits[k]))
                                return rc;
                        }
                        decided = true;
                    } else if (!list.empty() && list.front().srcDigits == 4) {
                        twoByteMiss = true;
                        if (int rc = several         ? putUnits()
                                     : unicodeOutput ? int(PF_OK)
                                                     : put(0x3013))
                            return rc;
                        decided = true;
                    } else {
                        c = alt;
                        next = i + 1;
                    }
                }
            }
        }
        if (!decided) {
            int rc;
            if (several)
                rc = putUnits();
            else if (c > 0xFFFF)
                rc = put(c >> 16) ? PF_ERR_MEMORY : put(c & 0xFFFF);
            else if (c == 0)
                rc = unicodeOutput && twoByteMiss ? int(PF_OK) : put(twoByteMiss ? 0x3013 : '?');
            else
                rc = put(c);
            if (rc)
                return rc;
        }
        if (room >= 0 && unitsWritten() > room) {
            out.position = out.length = before;
            cut = true;
            break;
        }
        const int32_t gave = (out.position - before) / 2;
        if (gave != 1 && glyphs.empty())
            glyphs.assign(size_t(glyphsBefore), 1);
        if (gave != 1 || !glyphs.empty())
            glyphs.push_back(static_cast<uint8_t>(std::clamp<int32_t>(gave, 0, 255)));
        else
            ++glyphsBefore;
        i = next;
    }
    // The last glyph's one unit, when it gave one.
    if (!cut && i > 0 && (glyphs.empty() || glyphs.back() == 1) && out.position - start >= 2 &&
        DropTakenBackBlank(item, uint32_t(out.data[out.position - 2]) << 8 |
                                     out.data[out.position - 1])) {
        out.position -= 2;
        out.length = out.position;
        if (!glyphs.empty())
            glyphs.pop_back();
    }
    if (!glyphs.empty()) {
        page.glyphRuns[item] = {uint32_t(page.glyphUnits.size()), uint32_t(glyphs.size())};
        page.glyphUnits.insert(page.glyphUnits.end(), glyphs.begin(), glyphs.end());
    } else if (!page.glyphRuns.empty()) {
        page.glyphRuns.erase(item);
    }
    if (room >= 0) {
        // Nothing more of the page after the code that did not fit.
        page.textRoom = cut ? 0 : room - unitsWritten();
        if (cut)
            page.stopped = PF_PAGE_FULL;
    }
    return n > 0 ? 1 : 0;
}

} // namespace

bool DropTakenBackBlank(TxtTD* item, uint32_t unit)
{
    // The space glyph a shaping engine draws for an invisible character
    // maps to U+0020 or U+00A0 (the font's cmap gives both the one glyph).
    if (!(item->flags & TXT_LAST_TAKEN_BACK) || (unit != 0x20 && unit != 0xA0))
        return false;
    const int n = item->codeCount;
    if (n < 1 || !item->codeOffsets)
        return false;
    item->prop.width -= item->codeOffsets[n - 1] - (n > 1 ? item->codeOffsets[n - 2] : 0);
    item->codeCount = n - 1;
    if (n == 1)
        item->spaceCount = 0;
    item->flags &= ~TXT_LAST_TAKEN_BACK;
    return true;
}

int ConvStringB(TxtTD* item, WorkInfoTD* work)
{
    const int fi = item->prop.fontIndex;
    if (fi < 0 || fi >= static_cast<int>(work->fontList.size()))
        return 0;
    const int n = item->codes.data ? std::max(item->codes.length, 0) : 0;
    // Reused from item to item: a page has thousands of items.
    thread_local std::vector<unsigned char> codes;
    codes.assign(item->codes.data, item->codes.data + n);
    return convStringB(item, work, codes.data(), n, item->codes);
}

int ConvStringBInto(TxtTD* item, WorkInfoTD* work, CMemBlockTD* out)
{
    const int fi = item->prop.fontIndex;
    if (fi < 0 || fi >= static_cast<int>(work->fontList.size()))
        return 0;
    const int n = item->codes.data ? std::max(item->codes.length, 0) : 0;
    return convStringB(item, work, item->codes.data, n, *out);
}

} // namespace DER_OVOZOZUZU
