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

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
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

// A text string's bytes as UTF-16BE without a mark; false when the string
// is too long to be taken.
bool unicodeOfString(const std::string& s, BinaryBuffer& out)
{
    out = BinaryBuffer();
    if (s.size() > kMaxActualTextBytes)
        return false;
    TextStringToUtf16(reinterpret_cast<const unsigned char*>(s.data()), s.size(), out);
    return true;
}

bool isWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0;
}

bool isDelim(char c)
{
    return isDelimiter(c) || c == '/' || c == '%';
}

// A string of an inline list, from its "(" or "<" at p to behind its
// closer, read as the content scanner reads the strings of text
// operators. False when it does not close inside the bytes.
bool readString(WorkInfoTD* work, const char* d, int end, int& p, std::string& out)
{
    out.clear();
    const bool literal = d[p++] == '(';
    if (literal) {
        BinaryBuffer body;
        const int n = GetBufMatchKey(work, -1, d, "(", ")", body, &p, end);
        if (n < 0 || p >= end)
            return false;
        out.assign(body.c_str(), size_t(std::min<uint64_t>(uint64_t(n), body.length())));
        return true;
    }
    const void* close = std::memchr(d + p, '>', size_t(end - p));
    if (!close)
        return false;
    const int closeAt = int(static_cast<const char*>(close) - d);
    const BinaryBuffer digits(d + p, uint64_t(closeAt - p));
    BinaryBuffer bytes;
    const int n = GetHexString(nullptr, bytes, digits, int(digits.length()));
    out.assign(bytes.c_str(), size_t(std::max(n, 0)));
    p = closeAt + 1;
    return true;
}

// An inline property list from just behind its "<<" to behind its ">>":
// whether it has an ActualText string, and its bytes. False when the
// dictionary does not close inside the bytes.
bool readInlineList(WorkInfoTD* work, const char* d, int end, int& p, bool& hasText,
                    std::string& text)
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
            if (!readString(work, d, end, p, value))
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
    ++page.markedOperators;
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

// The list a name of the current resources' /Properties gives; null when
// they do not define the name.
PropertyListTD* lookupList(WorkInfoTD* work, const char* name)
{
    PropertyDictTD* dict = work->pageInfo.curProperties;
    if (!dict)
        return nullptr;
    auto it = dict->lists.find(BinaryBuffer(name));
    return it == dict->lists.end() ? nullptr : &it->second;
}

void registerList(WorkInfoTD* work, PropertyDictTD& dict, const BinaryBuffer& name,
                  const PropertyListTD& list)
{
    if (work->propertyListCount >= kMaxPropertyLists)
        return;
    if (dict.lists.emplace(name, list).second)
        ++work->propertyListCount;
}

int64_t objectKey(int32_t num, int32_t gen)
{
    return int64_t(num) << 32 | uint32_t(gen);
}

} // namespace

void MarkedInlineProperties(WorkInfoTD* work, const CMemBlockTD* block, int* pos)
{
    const char* d = reinterpret_cast<const char*>(block->data);
    const int end = block->length;
    int p = *pos;
    bool hasText = false;
    std::string raw;
    if (!d || !readInlineList(work, d, end, p, hasText, raw))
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
    ++work->pageInfo.markedOperators;
    ++work->pageInfo.marked.depth;
}

namespace {

void closeSequence(MarkedTD& m)
{
    if (m.depth == m.actualDepth) {
        m.actualDepth = 0;
        m.actualText = BinaryBuffer();
        m.carrier = -1;
    }
    --m.depth;
}

} // namespace

void MarkedEnd(WorkInfoTD* work)
{
    ++work->pageInfo.markedOperators;
    MarkedTD& m = work->pageInfo.marked;
    // An EMC without its sequence, or one of the drawer's.
    if (m.depth <= std::max(m.floor, 0))
        return;
    closeSequence(m);
}

int32_t MarkedScopeBegin(WorkInfoTD* work)
{
    MarkedTD& m = work->pageInfo.marked;
    const int32_t outer = m.floor;
    m.floor = m.depth;
    return outer;
}

void MarkedScopeEnd(WorkInfoTD* work, int32_t outer)
{
    // A form that leaves a sequence open does not carry it out: the
    // glyphs drawn after it are not the sequence's.
    MarkedTD& m = work->pageInfo.marked;
    while (m.depth > std::max(m.floor, 0))
        closeSequence(m);
    m.floor = outer;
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

int ProcProperties(WorkInfoTD* work, int* target)
{
    PropertyDictTD& dict = *reinterpret_cast<PropertyDictTD*>(target);
    std::istream* s = work->stream;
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
            registerList(work, dict, name, list);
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
        registerList(work, dict, name, list);
    }
    return PF_OK;
}

int ReadPropertiesValue(WorkInfoTD* work, PropertyDictTD** out)
{
    *out = nullptr;
    std::istream* s = work->stream;
    const std::streamoff at = pftell(s);
    objrTDEx r;
    *s >> r;
    s->clear();
    const std::pair<int64_t, int64_t> key =
        r.objNum > 0
            ? std::make_pair(objectKey(r.objNum, r.genNum), int64_t(-1))
            : std::make_pair(
                  -objectKey(work->pageInfo.curObj.objNum, work->pageInfo.curObj.genNum) - 1,
                  int64_t(at));
    pfseek(s, at, 0);
    auto known = work->propertyDicts.find(key);
    if (known != work->propertyDicts.end()) {
        // Read for an earlier page or form: a reference needs nothing more,
        // a dictionary in place is passed over.
        *out = known->second.get();
        return r.objNum > 0 ? PF_OK : SkipUnknownEntry(work);
    }
    auto made = std::make_unique<PropertyDictTD>();
    PropertyDictTD* dict = made.get();
    work->propertyDicts.emplace(key, std::move(made));
    *out = dict;
    return GetObjWithPara(work, reinterpret_cast<int*>(dict), ProcProperties);
}

} // namespace DER_OVOZOZUZU
