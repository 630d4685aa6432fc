// Marked content: BMC, BDC and EMC as the content scanner and the text
// loop meet them, their property lists (inline, or named in the
// resources' /Properties), and the ActualText of a sequence, which stands
// for every glyph drawn inside it. Office suites draw the clusters of
// Thai, Indic and other scripts, whose glyphs do not map one to one to
// characters, inside such sequences with a ToUnicode map that names only
// some of the glyphs: the sequence's text is the cluster's.
//
// The text is given at the place (and size and direction) of the first
// glyph drawn inside the outermost sequence that has one; the glyphs
// after it give none, and the carrying item is stretched over them so
// that text drawn after the sequence still continues from their end. The
// glyphs of an empty ActualText (a soft hyphen) give nothing at all.
#include "PdfAnnots.h"
#include "PdfPage.h"
#include "PdfText.h"
#include "pf_internal.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace DER_OVOZOZUZU {

namespace {

// An ActualText longer than this (in bytes of the string) is not taken:
// the glyphs then give their own text. No cluster, word or line comes
// near it.
constexpr size_t kMaxActualTextBytes = 64 * 1024;
// Property lists a document may name; names past it are not looked up.
constexpr size_t kMaxPropertyLists = 1 << 16;
// Nesting of an inline property list (dictionaries and arrays).
constexpr int kMaxInlineDepth = 32;

// PDFDocEncoding where it is not Latin-1.
uint16_t docEncodingUnit(unsigned char b)
{
    static const uint16_t k18[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
    static const uint16_t k80[33] = {
        0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
        0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
        0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};
    if (b >= 0x18 && b <= 0x1F)
        return k18[b - 0x18];
    if (b >= 0x80 && b <= 0xA0)
        return k80[b - 0x80];
    return b;
}

void putUnit(BinaryBuffer& out, uint32_t u)
{
    out.Add(static_cast<char>(u >> 8));
    out.Add(static_cast<char>(u & 0xFF));
}

// A text string's bytes as UTF-16BE without a mark: UTF-16 with its mark
// (big- or little-endian), UTF-8 with its mark, else PDFDocEncoding. The
// language escapes of UTF-16 text (U+001B ... U+001B) are dropped. False
// when the string is too long to be taken.
bool unicodeOfString(const std::string& s, BinaryBuffer& out)
{
    out = BinaryBuffer();
    if (s.size() > kMaxActualTextBytes)
        return false;
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
        const bool big = b[0] == 0xFE;
        bool escape = false;
        for (size_t i = 2; i + 1 < n; i += 2) {
            const uint32_t u =
                big ? (uint32_t(b[i]) << 8 | b[i + 1]) : (uint32_t(b[i + 1]) << 8 | b[i]);
            if (u == 0x1B) {
                escape = !escape;
                continue;
            }
            if (!escape)
                putUnit(out, u);
        }
        return true;
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        for (size_t i = 3; i < n;) {
            uint32_t c = b[i];
            int more = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
            if (more < 0 || (more > 0 && i + size_t(more) >= n)) {
                putUnit(out, 0xFFFD);
                ++i;
                continue;
            }
            c = more == 0 ? c : more == 1 ? c & 0x1F : more == 2 ? c & 0x0F : c & 0x07;
            for (int k = 1; k <= more; ++k)
                c = c << 6 | (b[i + size_t(k)] & 0x3F);
            i += size_t(more) + 1;
            if (c >= 0x10000 && c <= 0x10FFFF) {
                putUnit(out, 0xD800 + ((c - 0x10000) >> 10));
                putUnit(out, 0xDC00 + (c & 0x3FF));
            } else {
                putUnit(out, c > 0xFFFF ? 0xFFFD : c);
            }
        }
        return true;
    }
    for (size_t i = 0; i < n; ++i)
        putUnit(out, docEncodingUnit(b[i]));
    return true;
}

bool isWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0;
}

bool isDelim(char c)
{
    return std::strchr("()<>[]{}/%", c) != nullptr;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A literal string from just behind its "(" to behind its ")", escapes
// resolved. False when it does not close before end.
bool readLiteral(const char* d, int end, int& p, std::string& out)
{
    out.clear();
    int nest = 1;
    while (p < end) {
        const char c = d[p++];
        if (c == '(') {
            ++nest;
        } else if (c == ')') {
            if (--nest == 0)
                return true;
        } else if (c == '\\') {
            if (p >= end)
                return false;
            const char e = d[p++];
            switch (e) {
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case '\r':
                if (p < end && d[p] == '\n')
                    ++p;
                break;
            case '\n':
                break;
            default:
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int k = 0; k < 2 && p < end && d[p] >= '0' && d[p] <= '7'; ++k)
                        v = v * 8 + (d[p++] - '0');
                    out.push_back(static_cast<char>(v & 0xFF));
                } else {
                    out.push_back(e);
                }
                break;
            }
            continue;
        } else if (c == '\r') {
            // A line end in a string is a line feed.
            if (p < end && d[p] == '\n')
                ++p;
            out.push_back('\n');
            continue;
        }
        out.push_back(c);
    }
    return false;
}

// A hexadecimal string from just behind its "<" to behind its ">".
bool readHex(const char* d, int end, int& p, std::string& out)
{
    out.clear();
    int high = -1;
    while (p < end) {
        const char c = d[p++];
        if (c == '>') {
            if (high >= 0)
                out.push_back(static_cast<char>(high << 4));
            return true;
        }
        const int v = hexDigit(c);
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high << 4 | v));
            high = -1;
        }
    }
    return false;
}

// An inline property list from just behind its "<<" to behind its ">>":
// whether it has an ActualText string, and its bytes. False when the
// dictionary does not close inside the bytes.
bool readInlineList(const char* d, int end, int& p, bool& hasText, std::string& text)
{
    hasText = false;
    int depth = 1;
    bool actualKey = false; // the last key of the list itself was /ActualText
    std::string value;
    while (p < end) {
        const char c = d[p];
        if (isWhite(c)) {
            ++p;
            continue;
        }
        const bool own = depth == 1;
        if (c == '(' || (c == '<' && (p + 1 >= end || d[p + 1] != '<'))) {
            ++p;
            if (!(c == '(' ? readLiteral(d, end, p, value) : readHex(d, end, p, value)))
                return false;
            if (own && actualKey) {
                hasText = true;
                text = value;
            }
            actualKey = false;
            continue;
        }
        if (c == '<' || c == '[') {
            p += c == '<' ? 2 : 1;
            if (++depth > kMaxInlineDepth)
                return false;
            actualKey = false;
            continue;
        }
        if (c == '>' || c == ']') {
            if (c == '>' && (p + 1 >= end || d[p + 1] != '>'))
                return false;
            p += c == '>' ? 2 : 1;
            if (--depth == 0)
                return true;
            continue;
        }
        if (c == '%') {
            while (p < end && d[p] != '\n' && d[p] != '\r')
                ++p;
            continue;
        }
        // A name or another word.
        const int start = p++;
        while (p < end && !isWhite(d[p]) && !isDelim(d[p]))
            ++p;
        if (own && d[start] == '/')
            actualKey = p - start == 11 && std::memcmp(d + start, "/ActualText", 11) == 0;
        else
            actualKey = false;
    }
    return false;
}

void openSequence(PageInfoTD& page, bool hasText, const BinaryBuffer& text)
{
    ++page.marked.depth;
    if (page.marked.actualDepth == 0 && hasText) {
        page.marked.actualDepth = page.marked.depth;
        page.marked.actualText = text;
        page.marked.carrier = -1;
    }
}

// The ActualText of the property-list object at ref, read once.
void readListObject(WorkInfoTD* work, PropertyListTD& list)
{
    list.known = true;
    std::istream* s = work->stream;
    const std::streamoff behind = pftell(s);
    const CurObjTD savedObj = work->pageInfo.curObj;
    if (MovetoObj(work, list.ref) != PF_OK) {
        work->stream->clear();
        pfseek(work->stream, behind, 0);
        work->pageInfo.curObj = savedObj;
        return;
    }
    walkStart(work);
    BinaryBuffer t;
    int depth = 0;
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (GetKey(work->stream, t) != PF_OK || t.length() == 0)
            break;
        const int nest = NestStep(t, "<<", ">>", depth);
        if (nest > 0 || tokenIs(t, "stream"))
            break;
        if (nest == 0)
            continue;
        if (depth == 1 && IsKey(t, "ActualText")) {
            CMemBlockTD value = {0, 0, 0, nullptr};
            if (GetMatchString(work, &value, nullptr) == PF_OK) {
                const std::string bytes =
                    value.data && value.length > 0
                        ? std::string(reinterpret_cast<char*>(value.data), size_t(value.length))
                        : std::string();
                list.hasText = unicodeOfString(bytes, list.text);
            }
            MemClear(&value);
            break;
        }
        if (SkipStringValue(work->stream, t) != PF_OK)
            break;
    }
    RestoreFileStatus(work, std::streampos(behind));
    work->pageInfo.curObj = savedObj;
}

PropertyListTD* lookupList(WorkInfoTD* work, const char* name)
{
    auto named = work->propertyLists.find(BinaryBuffer(name));
    if (named == work->propertyLists.end() || named->second.empty())
        return nullptr;
    auto& byPage = named->second;
    // The page's (or the form's) own; else the last registered before it:
    // a resource dictionary shared by pages is read for the first of them.
    auto it = byPage.upper_bound(work->curPageNo);
    if (it == byPage.begin())
        return &it->second;
    return &std::prev(it)->second;
}

void registerList(WorkInfoTD* work, int32_t page, const BinaryBuffer& name,
                  const PropertyListTD& list)
{
    if (work->propertyListCount >= kMaxPropertyLists)
        return;
    auto& byPage = work->propertyLists[name];
    if (byPage.emplace(page, list).second)
        ++work->propertyListCount;
}

} // namespace

void MarkedInlineProperties(WorkInfoTD* work, const CMemBlockTD* block, int* pos)
{
    const char* d = reinterpret_cast<const char*>(block->data);
    const int end = block->length;
    int p = *pos;
    bool hasText = false;
    std::string raw;
    if (!d || !readInlineList(d, end, p, hasText, raw))
        return; // read on token by token, as before
    *pos = p;
    // The list is BDC's when BDC follows it.
    while (p < end && isWhite(d[p]))
        ++p;
    if (end - p < 3 || std::memcmp(d + p, "BDC", 3) != 0 ||
        (p + 3 < end && !isWhite(d[p + 3]) && !isDelim(d[p + 3])))
        return;
    *pos = p + 3;
    BinaryBuffer text;
    const bool taken = hasText && unicodeOfString(raw, text);
    openSequence(work->pageInfo, taken, text);
}

void MarkedBeginNamed(WorkInfoTD* work, const char* name)
{
    PropertyListTD* list = name && *name ? lookupList(work, name) : nullptr;
    if (list && !list->known)
        readListObject(work, *list);
    static const BinaryBuffer none;
    openSequence(work->pageInfo, list && list->hasText, list ? list->text : none);
}

void MarkedBeginPlain(WorkInfoTD* work)
{
    ++work->pageInfo.marked.depth;
}

void MarkedEnd(WorkInfoTD* work)
{
    MarkedTD& m = work->pageInfo.marked;
    if (m.depth <= 0)
        return; // an EMC without its sequence
    if (m.depth == m.actualDepth) {
        m.actualDepth = 0;
        m.actualText = BinaryBuffer();
        m.carrier = -1;
    }
    --m.depth;
}

int MarkedTakeItem(WorkInfoTD* work, TxtTD* item)
{
    PageInfoTD& page = work->pageInfo;
    MarkedTD& m = page.marked;
    if (m.actualDepth <= 0)
        return kMarkedOwnText;
    // An empty text (a soft hyphen at a line's end): the glyphs give
    // nothing and take no place, so that the word closes up.
    if (m.actualText.length() == 0)
        return kMarkedNoText;
    if (m.carrier < 0 || m.carrier >= static_cast<int32_t>(page.txtList.size())) {
        // The first glyph: it carries the sequence's text.
        const int64_t n = int64_t(m.actualText.length());
        item->codes.length = item->codes.position = 0;
        if (n > 0 && MemWriteData(&item->codes, m.actualText.c_str(), n) != PF_OK)
            return kMarkedNoMemory;
        if (item->codes.data)
            item->codes.data[item->codes.length] = 0;
        item->codeOffsets = nullptr;
        item->flags |= TXT_ACTUAL_TEXT;
        return kMarkedCarrier;
    }
    // A later glyph gives no text; the carrier reaches to its end along
    // the carrier's baseline (a glyph kerned back a little over the
    // carrier's start, as SARA AA after the NIKHAHIT of a Thai SARA AM,
    // still does).
    TxtTD* carrier = page.txtList[size_t(m.carrier)];
    const CmTD& cm = carrier->prop.matrix;
    float ux = carrier->prop.vertical ? -cm.c : cm.a;
    float uy = carrier->prop.vertical ? -cm.d : cm.b;
    const float norm = std::sqrt(ux * ux + uy * uy);
    if (std::isfinite(norm) && norm > 1e-6f) {
        ux /= norm;
        uy /= norm;
        const float along =
            (item->prop.x - carrier->prop.x) * ux + (item->prop.y - carrier->prop.y) * uy;
        const float reach = along + item->prop.width;
        if (std::isfinite(reach) && along > -item->prop.width && reach > carrier->prop.width)
            carrier->prop.width = reach;
    }
    return kMarkedNoText;
}

void MarkedCarried(WorkInfoTD* work, int32_t index)
{
    work->pageInfo.marked.carrier = index;
}

int ProcProperties(WorkInfoTD* work, int*)
{
    std::istream* s = work->stream;
    const int32_t page = work->curPageNo;
    BinaryBuffer t;
    int depth = 0;
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKeyCSlash(s, t))
            return rc;
        if (tokenIs(t, "<<")) {
            ++depth;
            continue;
        }
        if (tokenIs(t, ">>")) {
            if (--depth <= 0)
                return PF_OK;
            continue;
        }
        if (tokenIs(t, "obj") || tokenIs(t, "endobj") || depth != 1)
            return PF_OK;
        if (t.length() < 2 || t[0] != '/')
            return PF_OK; // a dictionary of names and their lists only
        const BinaryBuffer name(t.c_str() + 1, t.length() - 1);
        const std::streamoff at = pftell(s);
        PropertyListTD list;
        objrTDEx r;
        *s >> r;
        s->clear();
        if (r.objNum > 0) {
            list.ref = r;
            registerList(work, page, name, list);
            continue;
        }
        // A list written in place: its ActualText is read here.
        pfseek(s, at, 0);
        if (int rc = GetKey(s, t))
            return rc;
        if (!tokenIs(t, "<<"))
            return PF_OK;
        list.known = true;
        int inner = 1;
        for (; budget > 0 && walkStep(work) && inner > 0; --budget) {
            if (int rc = GetKey(s, t))
                return rc;
            if (t.length() == 0)
                return PF_OK;
            if (tokenIs(t, "<<") || tokenIs(t, "[")) {
                ++inner;
            } else if (tokenIs(t, ">>") || tokenIs(t, "]")) {
                --inner;
            } else if (inner == 1 && IsKey(t, "ActualText")) {
                CMemBlockTD value = {0, 0, 0, nullptr};
                if (GetMatchString(work, &value, nullptr) == PF_OK) {
                    const std::string bytes =
                        value.data && value.length > 0
                            ? std::string(reinterpret_cast<char*>(value.data), size_t(value.length))
                            : std::string();
                    list.hasText = unicodeOfString(bytes, list.text);
                }
                MemClear(&value);
            } else if (int rc = SkipStringValue(s, t)) {
                return rc;
            }
        }
        registerList(work, page, name, list);
    }
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
