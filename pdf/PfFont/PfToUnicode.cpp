// ToUnicode CMaps: the stream of a font's "ToUnicode" entry decoded and its
// bfchar and bfrange sections parsed into the font's sorted map; lookups
// by binary search; the conversion of a text item's codes through the map.
#include "PdfInterface.h"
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
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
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
    // Inside a section the next token is a hex string, after blanks at
    // most: found without the tokenizer, which costs a map of hundreds of
    // thousands of entries far more than its reading.
    int at = *pos;
    while (at < end && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' ||
                        bytes[at] == '\t' || bytes[at] == '\f'))
        ++at;
    if (at + 1 < end && bytes[at] == '<' && bytes[at + 1] != '<') {
        *pos = at + 1;
        found = 1;
    } else {
        FindBufKey(bytes, pos, end, "<", &found);
    }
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

// The strings an array destination holds.
size_t arrayStrings(const CID_UNICODE& e)
{
    return e.starts.empty() ? e.dsts.size() : e.starts.size() - 1;
}

// Appends the units the code at offset in e's codes gives: an array's
// string at that place, or the entry's string with its last unit raised
// by the offset (a range of ligatures or of surrogate pairs counts in its
// last unit). False when an array holds no string for the offset.
bool appendUnits(const CID_UNICODE& e, uint32_t offset, std::vector<uint32_t>& out)
{
    if (e.isArray) {
        if (offset >= arrayStrings(e))
            return false;
        if (e.starts.empty()) {
            out.push_back(e.dsts[offset]);
        } else {
            const auto from = e.dsts.begin() + std::ptrdiff_t(e.starts[offset]);
            out.insert(out.end(), from, e.dsts.begin() + std::ptrdiff_t(e.starts[offset + 1]));
        }
        return true;
    }
    if (e.dsts.size() > 1) {
        out.insert(out.end(), e.dsts.begin(), e.dsts.end());
        out.back() = (out.back() + offset) & 0xFFFF;
        return true;
    }
    out.push_back(e.dst + offset);
    return true;
}

// A string destination: one unit in dst, several in dsts (dst their first).
void setString(CID_UNICODE& e, std::vector<uint32_t>& units)
{
    e.dst = units.empty() ? 0 : units.front();
    if (units.size() > 1)
        e.dsts.swap(units);
    else
        e.dsts.clear();
}

// Adds one string to an array destination.
void addArrayString(CID_UNICODE& e, const std::vector<uint32_t>& units)
{
    if (units.size() != 1 && e.starts.empty()) {
        // The strings so far were one unit each.
        e.starts.resize(e.dsts.size() + 1);
        for (size_t i = 0; i < e.starts.size(); ++i)
            e.starts[i] = static_cast<uint32_t>(i);
    }
    e.dsts.insert(e.dsts.end(), units.begin(), units.end());
    if (!e.starts.empty())
        e.starts.push_back(static_cast<uint32_t>(e.dsts.size()));
}

// The reading of a decoded ToUnicode program. lastAt holds, by code, the
// place in the font's map of the last entry stored for it (-1: none), so
// that an entry repeating a code replaces the one it makes unreachable.
struct MapText {
    WorkInfoTD* work;
    CMemBlockTD data;
    const char* bytes;
    int end;
    int pos;
    std::vector<int32_t> lastAt;
    // The units of the destination being read, kept from entry to entry.
    std::vector<uint32_t> units;
    // Set when the document's room for map entries ran out.
    bool roomCut = false;
};

// What an entry takes of the document's room for map entries.
int64_t entryCost(const CID_UNICODE& e)
{
    return 1 + int64_t(e.dsts.size() > 1 ? e.dsts.size() - 1 : 0) + int64_t(e.starts.size());
}

// Stores an entry in the font's map, charged to the document's room; an
// entry of the code of the last one stored for it, reaching at least as
// far, takes its place: a look-up finds the later of the two wherever the
// earlier reaches. False when the room cannot take it.
bool storeEntry(MapText& m, FontTD* font, CID_UNICODE&& e)
{
    if (m.lastAt.empty())
        m.lastAt.assign(0x10000, -1);
    int32_t& at = m.lastAt[e.code];
    const bool replaces = at >= 0 && size_t(at) < font->toUnicode.size() &&
                          font->toUnicode[size_t(at)].count <= e.count;
    const int64_t refund = replaces ? entryCost(font->toUnicode[size_t(at)]) : 0;
    const int64_t cost = entryCost(e);
    if (cost - refund > m.work->mapEntryRoom) {
        m.roomCut = true;
        return false;
    }
    m.work->mapEntryRoom -= cost - refund;
    if (replaces) {
        font->toUnicode[size_t(at)] = std::move(e);
    } else {
        at = static_cast<int32_t>(font->toUnicode.size());
        font->toUnicode.push_back(std::move(e));
    }
    return true;
}

// A bad hex digit fails the whole map; any other failure to read a value
// (the data ends) ends the reading with what was read.
int failing(int rc)
{
    return rc == PF_ERR_TOUNICODE ? rc : PF_OK;
}

// Passes over a section of no entries to its end keyword; false when the
// data ends first.
bool skipEmptySection(MapText& m, const char* close)
{
    BinaryBuffer t;
    while (m.pos < m.end && walkStep(m.work)) {
        GetBufKeyHF(m.bytes, &m.pos, m.end, t);
        if (t.length() == 0)
            return false;
        if (tokenIs(t, close))
            return true;
    }
    return false;
}

// The destination of a bfrange entry: an array of strings, one for each
// code, or one string. Sets more to false when the data ends inside it
// (not for a string of a digit that is none, read whole).
int readRangeDestination(MapText& m, CID_UNICODE& e, bool& more)
{
    std::vector<uint32_t>& units = m.units;
    int digits = 0;
    int look = m.pos;
    while (look < m.end && look < m.pos + 4 && m.bytes[look] != '[')
        ++look;
    if (!(look < m.end && look < m.pos + 4 && m.bytes[look] == '[')) {
        if (int rc = ReadCidCodeVec(m.work, m.data, &m.pos, units, &digits)) {
            more = rc == PF_ERR_TOUNICODE;
            return failing(rc);
        }
        setString(e, units);
        return PF_OK;
    }
    e.isArray = 1;
    m.pos = look + 1;
    for (int32_t i = 0; i < e.count; ++i) {
        int q = m.pos;
        while (q < m.end && blank(m.bytes[q]))
            ++q;
        if (q >= m.end || m.bytes[q] == ']')
            break;
        if (int rc = ReadCidCodeVec(m.work, m.data, &m.pos, units, &digits)) {
            if (failing(rc))
                return rc;
            break;
        }
        addArrayString(e, units);
    }
    while (m.pos < m.end && m.bytes[m.pos] != ']')
        ++m.pos;
    if (m.pos < m.end)
        ++m.pos;
    return PF_OK;
}

// One entry of a bfchar (range false) or bfrange section into e. Sets
// more to false when the data ends inside it; a destination of a digit
// that is none gives PF_ERR_TOUNICODE with more left true (the whole
// string read).
int readEntry(MapText& m, bool range, CID_UNICODE& e, bool& more)
{
    unsigned low = 0;
    int digits = 0;
    if (int rc = ReadCidCode(m.work, m.data, &m.pos, &low, &digits)) {
        more = false;
        return failing(rc);
    }
    e.code = static_cast<uint16_t>(low);
    e.srcDigits = static_cast<uint8_t>(std::min(digits, 255));
    if (!range) {
        e.count = 1;
        std::vector<uint32_t>& units = m.units;
        if (int rc = ReadCidCodeVec(m.work, m.data, &m.pos, units, &digits)) {
            more = rc == PF_ERR_TOUNICODE;
            return failing(rc);
        }
        setString(e, units);
        return PF_OK;
    }
    unsigned high = 0;
    if (int rc = ReadCidCode(m.work, m.data, &m.pos, &high, &digits)) {
        more = false;
        return failing(rc);
    }
    const int64_t count = int64_t(high) - int64_t(low) + 1;
    e.count = high < low ? 0 : static_cast<int32_t>(std::min<int64_t>(count, 0x10000));
    return readRangeDestination(m, e, more);
}

// The entries of one section of count entries. Sets more to false when
// the data ends inside it.
int readSection(MapText& m, FontTD* font, bool range, int64_t count, bool& more)
{
    for (int64_t k = 0; k < count && m.pos < m.end; ++k) {
        CID_UNICODE e;
        if (int rc = readEntry(m, range, e, more)) {
            // A destination that is no hexadecimal string (a hand-written
            // map of a TeX package spells "dbl" into one) spoils its own
            // entry alone: that code is left to the font's encoding and
            // the entries after it stand. Ending the map there, and with
            // it the font, would leave every code of the font unread.
            if (rc == PF_ERR_TOUNICODE && more)
                continue;
            return rc;
        }
        if (!more)
            break;
        if (!storeEntry(m, font, std::move(e))) {
            more = false;
            break;
        }
    }
    return PF_OK;
}

// Sorts the map by code and indexes the reach of its ranges, so that every
// look-up is a binary search, whether or not the program was whole.
void indexMap(FontTD* font)
{
    // Stable, O(n log n): CJK maps hold tens of thousands of entries.
    std::stable_sort(font->toUnicode.begin(), font->toUnicode.end(),
                     [](const CID_UNICODE& a, const CID_UNICODE& b) { return a.code < b.code; });
    font->toUnicodeReach.resize(font->toUnicode.size());
    int64_t reach = 0;
    for (size_t i = 0; i < font->toUnicode.size(); ++i) {
        const CID_UNICODE& e = font->toUnicode[i];
        reach = std::max(reach, int64_t(e.code) + e.count);
        font->toUnicodeReach[i] = reach;
    }
}

} // namespace

// The digits of a hex string; white space between them is no digit.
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
            continue;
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
    MapText m{work, data, reinterpret_cast<const char*>(data.data),
              data.data ? std::max(data.length, 0) : 0, 0};
    if (work->mapEntryRoom < 0)
        work->mapEntryRoom = PDF_MAP_ENTRIES;
    int64_t pending = 0;
    int charBalance = 0, rangeBalance = 0;
    BinaryBuffer t;
    int rc = PF_OK;
    walkStart(work);
    while (m.pos < m.end) {
        if (!walkStep(work))
            break;
        GetBufKeyHF(m.bytes, &m.pos, m.end, t);
        if (t.length() == 0)
            break;
        if (IsNum(t) && charBalance == 0 && rangeBalance == 0) {
            pending = std::atoll(t.c_str());
            continue;
        }
        if (tokenIs(t, "<")) {
            GetBufKeyHF(m.bytes, &m.pos, m.end, t);
            GetBufKeyHF(m.bytes, &m.pos, m.end, t);
            continue;
        }
        const bool range = tokenIs(t, "beginbfrange");
        if (range || tokenIs(t, "beginbfchar")) {
            if (pending < 1) {
                // A section of no entries (LuaTeX opens its maps with
                // "0 beginbfrange endbfrange") holds nothing; the sections
                // after it still hold their entries. Without its end the
                // rest of the program cannot be told apart from it.
                if (!skipEmptySection(m, range ? "endbfrange" : "endbfchar"))
                    break;
                continue;
            }
            bool more = true;
            if ((rc = readSection(m, font, range, pending, more)) != PF_OK)
                return rc;
            (range ? rangeBalance : charBalance) += 1;
            if (!more)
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
    if (m.roomCut)
        work->pageInfo.caps |= PDF_CAP_MAP_ROOM;
    indexMap(font);
    return PF_OK;
}

namespace {

static_assert(kFontMapStreamBytes == PDF_MAP_BYTES, "the cap the filter reports");

// A map cut at its cap ends inside an entry, or between an entry's code
// and its destination: it is read up to the last hex string or array that
// closes, so that the entry the cut fell in is left out whole (one of an
// array's strings, the strings before it kept).
void endAtLastClosedValue(CMemBlockTD& data)
{
    int32_t n = data.length;
    while (n > 0 && data.data[n - 1] != '>' && data.data[n - 1] != ']')
        --n;
    data.length = n;
}

} // namespace

int GetToUnicodeCmap(WorkInfoTD* work, FontTD* font)
{
    std::istream* s = work->stream;
    objrTDEx ref;
    *s >> ref;
    s->clear();
    if (ref.objNum <= 0)
        return PF_OK;
    // Past the document's room for map entries no map is decoded.
    if (work->mapEntryRoom == 0) {
        work->pageInfo.caps |= PDF_CAP_MAP_ROOM;
        return PF_OK;
    }
    if (MovetoObj(work, ref) != PF_OK)
        return PF_OK;
    s = work->stream;
    int rc = FindKey(s, "<<", 1);
    CFilterListTD filters;
    filters.decodedLimit = kFontMapStreamBytes;
    filters.forDocument = true; // the font keeps its map
    // A map that decodes past its cap (destinations of thousands of units
    // each) keeps the entries before the cut: its short entries are as
    // good as any map's.
    filters.keepPrefix = true;
    if (rc == PF_OK)
        rc = walkDict(work, 1, [&](const BinaryBuffer& key) {
            return ReadFilterParameter(work, filters, key);
        });
    if (rc == PF_OK) {
        CMemBlockTD data = {0, 0, 0, nullptr};
        // A stream that cannot be decoded leaves the map empty; one past its
        // cap that cannot be cut there too, and the page says so.
        const int read = ProcStreamForCS(work, data, &filters, 1, &ref);
        if (filters.cut || (read == FT_ERR_MEMORY && !filters.heldByRoom))
            work->pageInfo.caps |= PDF_CAP_MAP_CUT;
        if (read == PF_OK && filters.cut)
            endAtLastClosedValue(data);
        if (read == PF_OK && data.length > 0)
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
        if (e->isArray) {
            if (offset >= arrayStrings(*e))
                return 0;
            return e->dsts[e->starts.empty() ? offset : e->starts[offset]];
        }
        return e->dsts.size() > 1 ? e->dsts.front() : e->dst + offset;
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
                appendUnits(*e, offset, units);
                return units.back();
            }
            return v;
        }
        if (!appendUnits(*e, offset, units))
            return 0;
        if (units.size() > 1)
            return units.back();
        v = units.front();
        units.clear();
    }
    units.push_back(v);
    return v;
}

namespace {

// A control a glyph must not put into the text: C0 (but tab, line feed,
// form feed and carriage return), DEL and C1. The four units the spaces
// of some ToUnicode fonts are mapped to (0x02, 0x07, 0x08, 0x19) pass:
// they are read as spaces (SwapSpeUnicode).
bool controlUnit(uint32_t u)
{
    if (u < 0x20)
        return !(u == 0x09 || u == 0x0A || u == 0x0C || u == 0x0D || u == 0x02 || u == 0x07 ||
                 u == 0x08 || u == 0x19);
    return u >= 0x7F && u <= 0x9F;
}

// Appends the UTF-16 units of the character c.
void appendCharacter(uint32_t c, std::vector<uint32_t>& units)
{
    if (c > 0xFFFF) {
        units.push_back(0xD800 + ((c - 0x10000) >> 10));
        units.push_back(0xDC00 + (c & 0x3FF));
    } else {
        units.push_back(c);
    }
}

// The codes of one text item read through its font's map: a one-byte
// font's codes each by its value, a composite font's as the map's widths
// tell them apart. Every code's units go to units (none: nothing).
struct MapDecoder {
    WorkInfoTD* work;
    FontTD* font;
    const std::vector<CID_UNICODE>& list;
    int entries;
    // What the conversion found for each one-byte code (FontTD::byteUnits).
    int64_t* byteUnits;
    // A code the map leaves out and no glyph name tells stands for a
    // character nobody knows. An output in a Unicode form could hold any
    // character, so the wide substitute there would read as text the page
    // never had: it gets nothing. Other sets keep it, and a one-byte code
    // keeps its '?' everywhere (pages of nothing else still answer with
    // text, as they always did).
    bool unicodeOutput;
    bool twoByteMiss = false;

    // The units of code b of a simple font, whose codes are one byte
    // whatever width the map writes them in: the map's answer, or for a
    // code the map lacks what the font gives without it (its encoding,
    // Differences, glyph names, its program's encoding). A control from
    // the map goes by the glyph's name instead; '?' when nothing tells.
    void oneByte(unsigned char b, std::vector<uint32_t>& units)
    {
        units.clear();
        const CID_UNICODE* e = findEntry(font, list, entries, b);
        if (e && appendUnits(*e, uint32_t(b) - e->code, units)) {
            // An empty destination gives the glyph no text of its own (a
            // shaper's glyph whose characters another glyph of its
            // cluster stands for). pdfTeX writes one for the ligatures its
            // table of glyph names lacks (f_i of Libertine's T1 fonts):
            // a Type 1 font, which no shaper draws clusters in, reads
            // such a code by the name its Differences give it.
            if (units.size() == 1 && units[0] == 0) {
                units.clear();
                const uint16_t* named = nullptr;
                const int n = font->kind == 2 ? CodeTextOf(font, b, &named) : 0;
                units.assign(named, named + n);
                return;
            }
            if (!(units.size() == 1 && controlUnit(units[0])))
                return;
        }
        units.clear();
        uint16_t text[kMaxNameUnits];
        const int n = EncodedCodeText(work, font, b, text);
        if (n == kBlankGlyph) {
            ++work->blankGlyphs;
            return;
        }
        if (n == 1 && controlUnit(text[0]))
            units.push_back('?');
        else
            units.assign(text, text + n);
        if (units.empty())
            units.push_back('?');
    }

    // The units of the two-byte code pair that its map gives no text (or
    // a control): the name of its glyph in the embedded TrueType program,
    // else, when the map lacks the code, the character the program's cmap
    // gives the glyph. (A code the map sends to an empty string has the
    // text its producer gave it: none.) False when neither tells.
    bool byProgram(uint16_t pair, std::vector<uint32_t>& units)
    {
        units.clear();
        const uint16_t* nameUnits = nullptr;
        const int named = GlyphNameText(work, font, pair, &nameUnits);
        if (named > 0) {
            units.assign(nameUnits, nameUnits + named);
            return true;
        }
        if (findEntry(font, list, entries, pair))
            return false;
        if (const uint32_t c = GlyphCmapChar(work, font, pair)) {
            appendCharacter(c, units);
            return true;
        }
        return false;
    }

    // The substitute of a two-byte code nothing decodes.
    void miss(std::vector<uint32_t>& units)
    {
        twoByteMiss = true;
        units.clear();
        if (!unicodeOutput)
            units.push_back(0x3013);
    }

    // The units of the code at codes[i] of a composite font; gives the
    // position after it.
    int twoByte(const unsigned char* codes, int n, int i, std::vector<uint32_t>& units)
    {
        uint16_t alt = 0;
        const unsigned char b = codes[size_t(i)];
        uint32_t c;
        bool several;
        if (byteUnits[b] >= 0) {
            c = static_cast<uint32_t>(byteUnits[b]);
            units.assign(1, c);
            several = false;
        } else {
            c = GetCode(font, list, units, entries, b, 1, alt);
            several = units.size() >= 2;
            // A control is decided code by code (below): not kept.
            if (byteUnits[b] == -1)
                byteUnits[b] = several || controlUnit(c) ? -2 : int64_t(c);
        }
        int next = i + 1;
        if (c == 0 && i + 1 < n) {
            const uint16_t pair = uint16_t(codes[size_t(i)] << 8 | codes[size_t(i) + 1]);
            next = i + 2;
            if (pair == 0 && (list.empty() || list.front().code != 0 || list.front().dst <= 32)) {
                if (!several)
                    units.assign(1, 0x20);
                return next;
            }
            c = GetCode(font, list, units, entries, pair, 2, alt);
            several = units.size() >= 2;
            if (c == 0) {
                // A glyph the map leaves out may still say by its name in
                // the embedded program, or by its cmap, what it draws.
                const bool wide = !list.empty() && list.front().srcDigits == 4;
                if (!several && wide && byProgram(pair, units))
                    return next;
                if (wide) {
                    twoByteMiss = true;
                    if (!several)
                        miss(units);
                    return next;
                }
                c = alt;
                next = i + 1;
            } else if (!several && controlUnit(c)) {
                if (!byProgram(pair, units))
                    miss(units);
                return next;
            }
        }
        if (several)
            return next;
        units.clear();
        if (c == 0) {
            if (!(unicodeOutput && twoByteMiss))
                units.push_back(twoByteMiss ? 0x3013 : '?');
        } else if (c > 0xFFFF) {
            units.push_back(c >> 16);
            units.push_back(c & 0xFFFF);
        } else {
            units.push_back(controlUnit(c) ? '?' : c);
        }
        return next;
    }

    // The units of the code at codes[i] of a composite TrueType font
    // without a map (Identity-H, as cups-filters prints text): its glyph's
    // name, else its cmap's character, else nothing (as the codes of such
    // a font gave before its program was read); gives the position after
    // it.
    int byProgramOnly(const unsigned char* codes, int n, int i, std::vector<uint32_t>& units)
    {
        units.clear();
        if (i + 1 >= n)
            return n;
        const uint16_t pair = uint16_t(codes[size_t(i)] << 8 | codes[size_t(i) + 1]);
        if (!byProgram(pair, units) || (units.size() == 1 && controlUnit(units[0])))
            units.clear();
        return i + 2;
    }
};

// A font whose codes are one byte each: any but a composite (Type0) one.
bool oneByteCodes(const FontTD* font)
{
    return font->kind != 1 && !font->cid;
}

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
    if (font->byteUnits.size() != 256 || font->byteUnitsFor != list.size()) {
        font->byteUnits.assign(256, -1);
        font->byteUnitsFor = list.size();
    }
    const char* group = work->textInfo.GroupName;
    MapDecoder decoder{work,
                       font,
                       list,
                       static_cast<int>(list.size()),
                       font->byteUnits.data(),
                       strncasecmp(group, "UTF", 3) == 0 ||
                           strncasecmp(group, "ISO-10646", 9) == 0};
    const bool oneByte = oneByteCodes(font);
    const bool programOnly = !oneByte && list.empty() && font->programKind == 2;
    int64_t* const byteUnits = font->byteUnits.data();
    std::vector<uint32_t>& units = work->textConv.units;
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
        int next;
        if (oneByte) {
            const unsigned char b = codes[size_t(i)];
            decoder.oneByte(b, units);
            // What a one-byte code gives holds for the font: kept when it
            // is one unit.
            byteUnits[b] = units.size() == 1 ? int64_t(units[0]) : -2;
            next = i + 1;
        } else if (programOnly) {
            next = decoder.byProgramOnly(codes, n, i, units);
        } else {
            next = decoder.twoByte(codes, n, i, units);
        }
        for (uint32_t u : units) {
            if (int rc = put(u & 0xFFFF))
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
