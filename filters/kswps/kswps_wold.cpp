// The WPS 2000 and WPS 97 layouts: plain files whose head gives the
// offsets of the body text, the document information and the page
// objects (and, in WPS 2000, of the summary). Text is made of 16-bit units
// holding GBK characters or single bytes; the two layouts differ in their
// heads, their counts and the mapping of single bytes.
#include "kswps_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrkswps {

namespace {

// ---- WPS 2000 units ------------------------------------------------------------------

enum class Flow { Body, Box, Cell };

// Reads a little-endian unit, so the bytes 1B 00 give 27. If either byte lies outside the vector
// the result is 0, which lets callers compare without a bounds check.
uint16_t unitAt(const std::vector<uint8_t>& v, size_t off)
{
    return off + 1 < v.size() ? static_cast<uint16_t>(v[off] | (v[off + 1] << 8)) : 0;
}

// The general rule for a unit that no context treats specially.
void writeUnit2000(WpsCtx* c, uint8_t b0, uint8_t b1)
{
    if (b1 != 0) {
        WriteGbk2(c, b0, b1);
        return;
    }
    if (b0 == 0x80)
        WriteUcs4(c, 0x20AC);
    else if ((b0 >= 210 && b0 <= 212) || (b0 >= 226 && b0 <= 228))
        WriteUcs4(c, CharMapping(b0));
    else
        WriteByte1(c, static_cast<uint8_t>(CharMapping(b0)));
}

// The length in units of a sub- or superscript tag starting at off, or 0.
size_t tagUnits(const std::vector<uint8_t>& v, size_t off, size_t end)
{
    // Copies up to eight units into a plain character array. Units from 128 up and places past the
    // end become NUL, so a tag cut by the end of the text does not match. The result counts units,
    // not bytes: "<sub>" gives 5, which the caller doubles to 10.
    char t[8];
    for (size_t k = 0; k < 8; ++k) {
        const size_t at = off + 2 * k;
        const uint16_t u = at + 1 < end ? unitAt(v, at) : 0;
        t[k] = u < 128 ? static_cast<char>(u) : '\0';
    }
    if (std::memcmp(t, "<sub>", 5) == 0 || std::memcmp(t, "<sup>", 5) == 0)
        return 5;
    if (std::memcmp(t, "</sub>", 6) == 0 || std::memcmp(t, "</sup>", 6) == 0)
        return 6;
    return 0;
}

// The units of bytes [from, end) of v by the rules of the flow.
void writeUnits2000(WpsCtx* c, const std::vector<uint8_t>& v, size_t from, size_t end, Flow flow)
{
    end = std::min(end, v.size());
    size_t off = from;
    // Works on pairs of bytes, so a single odd byte at the end is left unwritten.
    while (off + 1 < end) {
        const uint8_t b0 = v[off], b1 = v[off + 1];
        const uint16_t u = static_cast<uint16_t>(b0 | (b1 << 8));
        // An escape is three units long, the 27 included. The step may pass the end, which simply
        // finishes the loop.
        if (u == 27) {
            off += 6;
            continue;
        }
        // In a table cell the line break is dropped to keep the row on one output line; in the
        // other flows the unit goes on to the general rule.
        if (u == 13 && flow == Flow::Cell) {
            off += 2;
            continue;
        }
        if (u == '<' && flow != Flow::Box) {
            // Only the sub- and superscript tags are markup; any other "<"
            // is text.
            const size_t skip = tagUnits(v, off, end);
            if (skip) {
                off += 2 * skip;
                continue;
            }
            WriteByte1(c, '<');
            off += 2;
            continue;
        }
        // Body text can hold a digit in the upper byte with 7F or FF below it: the bytes FF 35
        // write the single digit 5. This has to be tested before the general rule, which would
        // take them for a two-byte character.
        if (flow == Flow::Body && b1 >= 0x30 && b1 <= 0x39 && (b0 == 0x7F || b0 == 0xFF)) {
            WriteGbk2(c, b1, 0);
            off += 2;
            continue;
        }
        writeUnit2000(c, b0, b1);
        off += 2;
    }
}

// ---- WPS 97 units ----------------------------------------------------------------------

void writeUnits97(WpsCtx* c, const std::vector<uint8_t>& v)
{
    const size_t n = v.size() / 2;
    size_t i = 0;
    while (i < n) {
        const uint8_t b0 = v[2 * i], b1 = v[2 * i + 1];
        const uint16_t u = static_cast<uint16_t>(b0 | (b1 << 8));
        if (u > 255) {
            WriteGbk2(c, b0, b1);
            ++i;
        } else if (u == 27) {
            if (i + 1 >= n)
                break;
            // The unit after 27 decides the length: 10 makes the escape five units long, other
            // codes three, both counted from the 27. Using the wrong length would print the
            // escape's parameters as text.
            i += unitAt(v, 2 * (i + 1)) == 10 ? 5 : 3;
        } else {
            // Single bytes go out as they are, without the CharMapping step that the WPS 2000
            // units pass through.
            WriteByte1(c, b0);
            ++i;
        }
    }
}

// One run: a 16-bit unit count and its units; false when the source ended.
bool readRun(Source& s, std::vector<uint8_t>& v, uint16_t* units)
{
    *units = s.u16();
    // The size is checked before anything is read. Units are two bytes each, so 10 units need 20
    // bytes; if they are not there, the source is stopped, which also ends the callers' loops over
    // paragraphs and runs.
    if (2ull * *units > s.remaining()) {
        s.stop();
        v.clear();
        return false;
    }
    v.resize(2u * *units);
    s.read(v.data(), v.size());
    return true;
}

// Line ends of a text box: an empty paragraph of a one-paragraph box
// writes none.
void boxRule(WpsCtx* c, bool empty, uint32_t paras, int* blank)
{
    if (!empty) {
        WriteEntertoText(c);
        *blank = 0;
        return;
    }
    // Of several empty paragraphs in a row, the first two write a line end and the following ones
    // do not, until a filled paragraph resets the count.
    if (*blank < 2 && paras != 1)
        WriteEntertoText(c);
    ++*blank;
}

// The handling of the document information's status, shared by both
// layouts: true when the call ends with *s.
bool docInfoEnds(WpsCtx* c, int* s)
{
    return *s != 0 && objectFailureEnds(c, s);
}

// Chooses the final code for both layouts: a refused embedded object comes first when the option
// asks for it, then the size limit, then the result of the page objects.
int finish(WpsCtx* c, int p)
{
    if ((c->option1() & kOpt1Refuse) && p == QF_ERR_EMBED_REFUSED)
        return p;
    return c->sizeOver ? QF_ERR_LIMIT : p;
}

// ---- WPS 2000 ------------------------------------------------------------------------

int ReadHead_2000(Source& s, WpsCtx* c)
{
    uint8_t head[104];
    // The first 96 bytes are required, while the 8 after them are read separately and may fall
    // short without an error.
    if (s.read(head, 96) < 96)
        return QF_ERR_READ;
    s.read(head + 96, 8);
    // A mark of 0xC1 or 0xC2 directly behind the 96-byte head reports a password-protected file
    // before any position is used.
    if (head[96] == 0xC1 || head[96] == 0xC2)
        return QF_ERR_PASSWORD;
    c->docInfoPos = GetWPSDWord(head + 50);
    c->textPos = GetWPSDWord(head + 54);
    c->pageInfoPos = GetWPSDWord(head + 58);
    c->summaryPos = GetWPSDWord(head + 70);
    c->summaryLen = GetWPSWord(head + 74);
    return 0;
}

int ReadWpsText_2000(Source& s, WpsCtx* c)
{
    if (!s.seek(c->textPos))
        return QF_ERR_READ;
    uint8_t head[37];
    s.read(head, sizeof head);
    const uint32_t paras = GetWPSDWord(head + 33);
    WriteMarker(c, "[WpsText]");
    int blank = 0;
    std::vector<uint8_t> v;
    for (uint32_t i = 0; i < paras && !s.ended(); ++i) {
        if (OverBudget(c, s))
            break;
        uint8_t ph[16];
        s.read(ph, sizeof ph);
        const uint32_t runs = GetWPSDWord(ph + 8);
        int64_t cells = 0;
        for (uint32_t r = 0; r < runs && !s.ended(); ++r) {
            uint16_t units = 0;
            if (!readRun(s, v, &units))
                break;
            // Units are counted as stored, escapes and skipped tags included, so a paragraph made
            // only of those is not blank for blankRule.
            cells += units;
            writeUnits2000(c, v, 0, v.size(), Flow::Body);
        }
        blankRule(c, cells, &blank);
    }
    return 0;
}

int ReadDocInfo_2000(Source& s, WpsCtx* c)
{
    if (!s.seek(c->docInfoPos))
        return QF_ERR_READ;
    c->classMap.clear();
    c->objIndex = 1;
    uint8_t head[101];
    if (s.read(head, sizeof head) < sizeof head)
        return QF_ERR_READ;
    WriteMarker(c, "[page header and footer]");
    for (int i = 0; i < 5 && !s.ended(); ++i)
        ReadOneObj(s, c);
    s.skip(158);
    WriteMarker(c, "[Anchor Obj]");
    for (int list = 0; list < 2; ++list) {
        // A failure in a list is handed up, and docInfoEnds decides whether it ends the call or
        // the page objects are still read.
        const int st = ReadObjList(s, c, true);
        if (st != 0)
            return st;
    }
    return 0;
}

// Serves both layouts. The parameters carry what differs: the fixed length of a page record's
// head, whether a counted string follows it, and whether each object is followed by a line end.
// The caller must already have consumed the first 16 bytes of the part.
int ReadPageInfo_2000(Source& s, WpsCtx* c, bool lineEnds, uint64_t recordHead, bool headLen)
{
    WriteMarker(c, "[Obj]");
    uint8_t head[24];
    // Only the last 8 of the 24 head bytes are left to read. They are stored at offset 16 so that
    // the page count keeps its place at offset 18.
    s.read(head + 16, 8);
    const uint16_t pages = GetWPSWord(head + 18);
    // Ends quietly if the page table is longer than the rest of the file, before the vector is
    // sized from the count.
    if (4ull * pages > s.remaining())
        return 0;
    std::vector<uint32_t> pos(pages);
    for (uint32_t& p : pos)
        p = s.u32();
    for (uint32_t p : pos) {
        // Class numbers are local to a page record, so each page starts with an empty map and
        // index 1.
        c->classMap.clear();
        c->objIndex = 1;
        if (!s.seek(p))
            continue;
        s.skip(recordHead);
        if (headLen)
            s.skip(s.u8());
        const uint16_t m = s.u16();
        for (uint32_t i = 0; i < m && !s.ended(); ++i) {
            if (OverBudget(c, s))
                return 0;
            const int r = ReadOneObj(s, c);
            if (r != 0)
                return r;
            if (lineEnds)
                WriteEntertoText(c);
        }
    }
    return 0;
}

// ---- WPS 97 ----------------------------------------------------------------------------

int ReadWpsText_97(Source& s, WpsCtx* c)
{
    if (!s.seek(c->textPos))
        return QF_ERR_READ;
    uint8_t head[25];
    s.read(head, sizeof head);
    // The text part has to begin with an opening bracket; anything else is reported as an encoding
    // error before a marker or text is written.
    if (head[0] != '[')
        return QF_ERR_ENCODING;
    WriteMarker(c, "[WpsText]");
    const uint16_t paras = GetWPSWord(head + 23);
    int blank = 0;
    std::vector<uint8_t> v;
    for (uint32_t i = 0; i < paras && !s.ended(); ++i) {
        if (OverBudget(c, s))
            break;
        uint8_t ph[4];
        s.read(ph, sizeof ph);
        const uint16_t runs = GetWPSWord(ph + 2);
        int64_t cells = 0;
        for (uint32_t r = 0; r < runs && !s.ended(); ++r) {
            uint16_t units = 0;
            if (!readRun(s, v, &units))
                break;
            cells += units;
            writeUnits97(c, v);
        }
        blankRule(c, cells, &blank);
    }
    return 0;
}

int ReadDocInfo_97(Source& s, WpsCtx* c)
{
    if (!s.seek(c->docInfoPos))
        return QF_ERR_READ;
    uint8_t head[55];
    if (s.read(head, sizeof head) < sizeof head)
        return QF_ERR_READ;
    WriteMarker(c, "[page header and footer]");
    for (int i = 0; i < 4 && !s.ended(); ++i)
        ReadOneObj(s, c);
    return ReadObjList(s, c, true);
}

// A value's length: a byte, or the 16-bit length that follows 255.
uint32_t valueLength(Source& s)
{
    // A first byte of 200 is the length itself. A first byte of 255 is followed by the real
    // length, so FF 00 02 gives 512.
    uint32_t n = s.u8();
    if (n == 255)
        n = s.u16();
    return n;
}

} // namespace

int ReadWpsFile_2000(WpsCtx* c)
{
    FileSource s(c->inFile);
    int r = ReadHead_2000(s, c);
    if (r == 0)
        r = ReadSummary(s, c);
    if (r != 0 || c->propertyOnly)
        return r;
    // The text can come first here because its units need nothing from the document information.
    // Its result is not looked at, so the objects are still read when the text cannot be reached.
    ReadWpsText_2000(s, c);
    int d = ReadDocInfo_2000(s, c);
    if (docInfoEnds(c, &d))
        return d;
    if (!s.seek(c->pageInfoPos))
        return finish(c, QF_ERR_READ);
    // Consumes the first 16 bytes of the part, as ReadPageInfo_2000 expects. The page records of
    // this layout have a 55-byte head and a counted string.
    s.skip(16);
    return finish(c, ReadPageInfo_2000(s, c, true, 55, true));
}

int ReadWpsFile_97(WpsCtx* c)
{
    FileSource s(c->inFile);
    // ReadDocInfo_97 does not reset the index itself, so the numbering of its objects depends on
    // this start value.
    c->objIndex = 1;
    uint8_t head[68];
    if (s.read(head, sizeof head) < sizeof head)
        return QF_ERR_READ;
    c->docInfoPos = GetWPSDWord(head + 50);
    c->textPos = GetWPSDWord(head + 54);
    c->pageInfoPos = GetWPSDWord(head + 58);
    int r = ReadWpsText_97(s, c);
    if (r != 0)
        return r;
    int d = ReadDocInfo_97(s, c);
    if (docInfoEnds(c, &d))
        return d;
    if (!s.seek(c->pageInfoPos))
        return finish(c, QF_ERR_READ);
    // The same 16 bytes that the WPS 2000 reader skips are read here, so that a part cut short is
    // reported as a read error.
    uint8_t lead[16];
    if (s.read(lead, sizeof lead) < sizeof lead)
        return finish(c, QF_ERR_READ);
    return finish(c, ReadPageInfo_2000(s, c, false, 19, false));
}

// ---- kinds of WPS 2000 ------------------------------------------------------------------

int ReadTextBox_2000(Source& s, WpsCtx* c)
{
    s.skip(44);
    s.skip(s.u8());
    s.skip(68);
    s.skip(4ull * s.u32());
    s.skip(52);
    ReadOneObj(s, c);
    s.skip(60);
    // The text of all the paragraphs comes first and their property records after it, so the run
    // counts are collected on the way for the second loop.
    const uint32_t paras = s.u32();
    std::vector<uint16_t> runCounts;
    std::vector<uint8_t> v;
    int blank = 0;
    for (uint32_t i = 0; i < paras && !s.ended(); ++i) {
        if (OverBudget(c, s))
            break;
        uint8_t ph[16];
        s.read(ph, sizeof ph);
        const uint16_t runs = GetWPSWord(ph + 8);
        runCounts.push_back(runs);
        bool empty = true;
        for (uint32_t r = 0; r < runs && !s.ended(); ++r) {
            uint16_t units = 0;
            if (!readRun(s, v, &units))
                break;
            empty = empty && units == 0;
            writeUnits2000(c, v, 0, v.size(), Flow::Box);
        }
        boxRule(c, empty, paras, &blank);
    }
    for (uint16_t runs : runCounts) {
        // One record belongs to the paragraph and one to each run, hence the <=: a paragraph with
        // 2 runs has 3 records. They write no paragraph text of their own, but an object in a list
        // may write something.
        for (uint32_t r = 0; r <= runs && !s.ended(); ++r) {
            s.skip(4);
            s.skip(s.u8());
            uint16_t type = 0;
            GetObjType(s, c, &type);
            if (type != 0)
                ReadObjList(s, c);
        }
    }
    s.skip(2);
    return 0;
}

int ReadTable_2000(Source& s, WpsCtx* c)
{
    s.skip(113);
    s.skip(4ull * s.u32());
    s.skip(52);
    ReadOneObj(s, c);
    const uint16_t rows = s.u16();
    std::vector<uint8_t> v;
    for (uint32_t r = 0; r < rows && !s.ended(); ++r) {
        if (OverBudget(c, s))
            break;
        SkipInlineTag(s, c);
        s.skip(45);
        const uint16_t count = s.u16();
        for (uint32_t j = 0; j < count && !s.ended(); ++j) {
            if (OverBudget(c, s))
                break;
            const bool last = j + 1 == count;
            SkipInlineTag(s, c);
            s.skip(89);
            const uint32_t kind = s.u32();
            const uint32_t len = valueLength(s);
            // The length comes from the file and is checked before the buffer is sized; stopping
            // the source also ends the loop over the rows.
            if (len > s.remaining()) {
                s.stop();
                break;
            }
            v.resize(len);
            s.read(v.data(), len);
            if (kind == 2 || kind == 3) {
                // Digits up to the last six bytes, then one more unit unless
                // it is 100; a value shorter than six bytes writes nothing.
                if (len >= 6) {
                    // The value starts behind two leading bytes. With len = 12 the units at 2 and
                    // 4 are written, and the unit at 6 is the one compared with 100.
                    size_t off = 2;
                    for (; off < len - 6; off += 2)
                        writeUnit2000(c, v[off], off + 1 < len ? v[off + 1] : 0);
                    if (off + 1 < len && unitAt(v, off) != 100)
                        writeUnit2000(c, v[off], v[off + 1]);
                }
                // A number cell gets its comma even when it wrote no digits, which keeps the
                // columns in place; a text cell below gets one only if it has content.
                if (!last)
                    WPSWrite(",", c);
            } else if (kind != 16) {
                writeUnits2000(c, v, 2, len, Flow::Cell);
                if (len > 2 && !last)
                    WPSWrite(",", c);
            }
            s.skip(8);
            ReadOneObj(s, c);
            // The additional list of this kind comes before the common one and has to be consumed
            // here, or the common list would be read from the wrong place.
            if (kind == 4) {
                ReadObjList(s, c);
                if (!last)
                    WPSWrite(",", c);
            }
            ReadObjList(s, c);
            s.skip(2);
        }
        s.skip(2);
        WriteEntertoText(c);
    }
    s.skip(8);
    ReadObjList(s, c);
    s.skip(2);
    return 0;
}

int ReadLtxtObj_2000(Source& s, WpsCtx* c)
{
    s.skip(44);
    s.skip(s.u8());
    s.skip(68);
    s.skip(4ull * s.u32());
    s.skip(20);
    s.skip(4ull * s.u32());
    // Selects the size of the optional block behind it: 8 bytes for 1, 4, 5, 7 and 9, 16 bytes for
    // 8, nothing otherwise.
    const uint32_t form = s.u32();
    if (form == 1 || form == 4 || form == 5 || form == 7 || form == 9)
        s.skip(8);
    else if (form == 8)
        s.skip(16);
    const uint8_t f = s.u8();
    std::vector<uint8_t> v(f);
    s.read(v.data(), f);
    // The length is in bytes, so fewer than two cannot hold a unit; such an object writes neither
    // text nor a line end.
    if (f > 1) {
        writeUnits2000(c, v, 0, f, Flow::Box);
        WriteEntertoText(c);
    }
    s.skip(178);
    s.skip(2);
    return 0;
}

// ---- kinds of WPS 97 ----------------------------------------------------------------------

int ReadTextBox_97(Source& s, WpsCtx* c)
{
    s.skip(68);
    ReadOneObj(s, c);
    s.skip(38);
    const uint16_t paras = s.u16();
    std::vector<uint16_t> runCounts;
    std::vector<uint8_t> v;
    int blank = 0;
    for (uint32_t i = 0; i < paras && !s.ended(); ++i) {
        if (OverBudget(c, s))
            break;
        uint8_t ph[4];
        s.read(ph, sizeof ph);
        const uint16_t runs = GetWPSWord(ph + 2);
        runCounts.push_back(runs);
        // Stays true while the runs have no units, and boxRule then limits the line ends of
        // consecutive empty paragraphs.
        bool empty = true;
        for (uint32_t r = 0; r < runs && !s.ended(); ++r) {
            uint16_t units = 0;
            if (!readRun(s, v, &units))
                break;
            empty = empty && units == 0;
            writeUnits97(c, v);
        }
        boxRule(c, empty, paras, &blank);
    }
    for (uint16_t runs : runCounts) {
        for (uint32_t r = 0; r <= runs && !s.ended(); ++r) {
            // A tag of 0 stands for an absent list.
            const uint16_t tag = s.u16();
            if (tag == 0)
                continue;
            // 0xFFFF introduces a new class: 2 bytes and a counted name follow, and the class and
            // its object each take a number, so the index grows by 2. Other non-zero tags refer to
            // a known class and take one number.
            if (tag == 0xFFFF) {
                s.skip(2);
                s.skip(s.u16());
            }
            c->objIndex = static_cast<uint16_t>(c->objIndex + (tag == 0xFFFF ? 2 : 1));
            ReadObjList(s, c);
        }
    }
    s.skip(2);
    return 0;
}

int ReadTable_97(Source& s, WpsCtx* c)
{
    s.skip(68);
    ReadOneObj(s, c);
    const uint16_t rows = s.u16();
    std::vector<uint8_t> v;
    for (uint32_t r = 0; r < rows && !s.ended(); ++r) {
        if (OverBudget(c, s))
            break;
        SkipInlineTag(s, c);
        s.skip(8);
        const uint16_t count = s.u16();
        for (uint32_t j = 0; j < count && !s.ended(); ++j) {
            if (OverBudget(c, s))
                break;
            const bool last = j + 1 == count;
            SkipInlineTag(s, c);
            s.skip(38);
            const uint32_t len = valueLength(s);
            if (len > s.remaining()) {
                s.stop();
                break;
            }
            v.resize(len);
            s.read(v.data(), len);
            // The first byte of a value is not text, so a length of 1 is an empty cell and gets no
            // comma. The rest are collected without the line breaks (13) and written in one call,
            // so a two-byte character is not split.
            if (len > 1) {
                std::string text;
                for (size_t i = 1; i < len; ++i)
                    if (v[i] != 13)
                        text.push_back(static_cast<char>(v[i]));
                WPSWrite(text.data(), text.size(), c, 1);
                if (!last)
                    WPSWrite(",", c);
            }
            s.skip(4);
            ReadOneObj(s, c);
            ReadObjList(s, c);
            s.skip(2);
        }
        s.skip(2);
        WriteEntertoText(c);
    }
    s.skip(2);
    // Fourteen objects, whatever the value before them says.
    for (int i = 0; i < 14 && !s.ended(); ++i)
        ReadOneObj(s, c);
    s.skip(2);
    return 0;
}

int ReadLtxtObj_97(Source& s, WpsCtx* c)
{
    s.skip(58);
    const uint8_t n = s.u8();
    // The one-byte length cannot exceed 255, so the buffer fits. Only the bytes really read are
    // written, which matters if the source ends within the text.
    uint8_t text[256];
    const size_t got = s.read(text, n);
    WPSWrite(text, got, c, 1);
    WriteEntertoText(c);
    s.skip(144);
    return 0;
}

} // namespace vyrkswps
