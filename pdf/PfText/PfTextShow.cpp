// Text showing: Tj, ', " and TJ turn the working item's string into text
// items of the page, placed in default user space and measured. The text
// matrix is not advanced by showing: a string shown without a positioning
// operator starts where the last stored item ends (its origin plus its
// measured width, plus a pending advance left by a TJ that ended in a
// number).
#include "PdfFont.h"
#include "PdfPage.h"
#include "PdfText.h"
#include "pf_internal.h"
#include "pftext_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace DER_OVOZOZUZU {

namespace {

constexpr double kPi = 3.14159265358979323846;

// AddTextToWorkInfo with the graphics state the caller holds already.
int storeText(WorkInfoTD* work, TxtTD* item, int& added, const GrpStaTD& gs);

void negateSpacing(TxtTD* item)
{
    if (item->prop.vertical) {
        item->prop.charSpace *= -1.0f;
        item->prop.wordSpace *= -1.0f;
    }
}

// The scale of a matrix's linear part along the writing direction.
float directionScale(const CmTD& m, bool vertical)
{
    CmTD linear{m.a, m.b, m.c, m.d, 0, 0};
    float x = vertical ? 0 : 1000, y = vertical ? 1000 : 0;
    CmPointFrom(linear, x, y);
    return FastDistance2D(x, y) / 1000;
}

bool usable(float s)
{
    return std::isfinite(s) && s > 1e-6f;
}

// Moves the item by adj along the baseline of Tm0 composed with the CTM's
// linear part, from the item's current origin.
void sendState(const GrpStaTD& gs, TxtTD* item, int withCtm)
{
    if (withCtm)
        item->prop.matrix = CmTimes(item->prop.matrix, gs.ctm);
    item->prop.charSpace = gs.charSpace;
    item->prop.wordSpace = gs.wordSpace;
    item->prop.fontSize = gs.fontSize;
}

// The item's linear part times the CTM's, and the scale along the writing
// direction. Inside one array both stay the same, so a TJ works them out
// once for all its strings.
struct ArrayLinear {
    CmTD lin; // the text matrix's linear part times the CTM's
    float scale[2] = {0, 0};
    bool known[2] = {false, false};

    float scaleFor(bool vertical)
    {
        const int k = vertical ? 1 : 0;
        if (!known[k]) {
            scale[k] = directionScale(lin, vertical);
            known[k] = true;
        }
        return scale[k];
    }
};

// Moves the item on from the page's last item by that item's width, along
// the item's linear part times the CTM's (al).
void arrayCoordAdd(const PageInfoTD& page, ArrayLinear& al, TxtTD* item)
{
    if (page.txtList.empty())
        return;
    const TxtTD* last = page.txtList.back();
    TxtPropTD& p = item->prop;
    const bool vertical = last->prop.vertical != 0;
    const float s = al.scaleFor(vertical);
    if (!usable(s))
        return;
    const float t = last->prop.width / s;
    const CmTD& m = al.lin;
    CmTD moved{m.a, m.b, m.c, m.d, p.matrix.e, p.matrix.f};
    if (vertical)
        CmMove(moved, 0, -t);
    else
        CmMove(moved, t, 0);
    p.matrix.e = p.x = moved.e;
    p.matrix.f = p.y = moved.f;
}

void textCoordAdd(const PageInfoTD& page, const GrpStaTD& gs, TxtTD* item)
{
    const CmTD& ctm = gs.ctm;
    ArrayLinear al;
    al.lin = CmTimes(item->prop.matrix, CmTD{ctm.a, ctm.b, ctm.c, ctm.d, 0, 0});
    arrayCoordAdd(page, al, item);
}

void moveByAdjustment(const CmTD& lin, TxtTD* item, const CmTD& tm0, float adj)
{
    const float e = item->prop.matrix.e, f = item->prop.matrix.f;
    CmTD t{lin.a, lin.b, lin.c, lin.d, e, f};
    if (item->prop.vertical)
        CmMove(t, 0, adj);
    else
        CmMove(t, adj, 0);
    item->prop.matrix = CmTD{tm0.a, tm0.b, tm0.c, tm0.d, t.e, t.f};
    item->prop.x = t.e;
    item->prop.y = t.f;
}

float adjustmentOf(const GrpStaTD& gs, double number)
{
    return static_cast<float>(number / 1000.0 * double(gs.fontSize) * double(gs.horizontalScale));
}

// Shaping engines give a zero-width non-joiner or joiner (and the other
// invisible format characters) no advance and draw the font's space glyph
// for it, and XeTeX writes that glyph with its own width and then an
// adjustment that takes the width back: Persian words such as mi-konad
// hold such a blank between their parts. A blank that takes no room on the
// page parts no words; the item's last glyph is marked when the
// adjustment adj (text space) after it takes back its whole advance, and
// the blank it gives is left out when the text is made (DropTakenBackBlank).
// Horizontal text only; the glyph must have had an advance of its own, so a
// glyph the font gives no width stays as it is, and a move further back
// than kerning goes (overprinting, a jump to another place) is no such
// blank.
[[gnu::noinline]] void markLastTakenBack(const PageInfoTD& page, ArrayLinear& al,
                                         const GrpStaTD& gs, float adj)
{
    TxtTD* last = page.txtList.back();
    const int n = last->codeCount;
    if (last->prop.vertical || n < 1 || !last->codeOffsets)
        return;
    const float s = al.scaleFor(false);
    const float em = std::fabs(gs.fontSize * gs.horizontalScale);
    if (!usable(s) || !usable(em))
        return;
    const float advance = (last->codeOffsets[n - 1] - (n > 1 ? last->codeOffsets[n - 2] : 0)) / s;
    // Rounding to thousandths of the size leaves a few thousandths over
    // (the narrowest word gap is more than twice the margin here); the
    // glyph after may be kerned closer still, a third of the size at most.
    const float net = advance + adj;
    if (advance > 0.1f * em && net <= 0.05f * em && net >= -0.3f * em)
        last->flags |= TXT_LAST_TAKEN_BACK;
}

// Most adjustments move on: told here, inline.
void markTakenBack(const PageInfoTD& page, size_t first, ArrayLinear& al, const GrpStaTD& gs,
                   float adj)
{
    if (page.txtList.size() > first && adj < 0)
        markLastTakenBack(page, al, gs, adj);
}

// Measures the item as drawn through m (the text matrix times the CTM):
// horizontal scaling stretches the baseline's direction, the advances and
// the spacing with it, but not the glyphs' height nor the item's matrix.
void measure(WorkInfoTD* work, TxtTD* item, const CmTD& m, float horizontalScale)
{
    item->prop.matrix = m;
    if (horizontalScale != 1 && std::isfinite(horizontalScale)) {
        item->prop.matrix.a *= horizontalScale;
        item->prop.matrix.b *= horizontalScale;
    }
    GetTheEncodeLength(work, item);
    item->prop.matrix = m;
}

// Character spacing a tenth of the size or wider: each glyph is stored as
// an item of its own, so that the spacing shows as the gaps between them
// (ghostscript sets a justified word gap as character spacing between the
// two glyphs around it: "2.5 Tc (dt)Tj"). A string of one glyph too: the
// spacing after it is no part of it (Distiller letter-spaces dvips' pages
// glyph by glyph, each adjustment after a glyph taking back all of the
// spacing inside a word and part of it between words). Horizontal items
// whose codes are all one byte or all two bytes long.
[[gnu::noinline]] bool spacingSetsApart(const WorkInfoTD* work, const TxtTD* item, const CmTD& m,
                                        float horizontalScale)
{
    const TxtPropTD& p = item->prop;
    const int n = item->codeCount;
    if (n < 1 || !item->codeOffsets || !(item->codes.length == n || item->codes.length == 2 * n))
        return false;
    const bool simple = item->codes.length == n;
    if (!simple) {
        const FontTD* font = p.fontIndex >= 0 && p.fontIndex < int(work->fontList.size())
                                 ? work->fontList[size_t(p.fontIndex)]
                                 : nullptr;
        if (!font || !font->cid)
            return false;
    }
    const float scale = directionScale(m, false) * horizontalScale;
    const float size = std::fabs(m.a * m.d) > std::fabs(m.b * m.c) ? std::fabs(p.fontSize * m.d)
                                                                   : std::fabs(p.fontSize * m.c);
    return usable(scale) && size > 0 && std::fabs(p.charSpace * scale) >= 0.1f * size;
}

// Most items have no character spacing: told here, inline.
bool spacedApart(const WorkInfoTD* work, const TxtTD* item, const CmTD& m, float horizontalScale)
{
    return !item->prop.vertical && item->prop.charSpace != 0 &&
           spacingSetsApart(work, item, m, horizontalScale);
}

// Stores the measured item glyph by glyph (spacedApart), each as wide as
// its advance without the spacing after it; trailing is the spacing after
// the last one (page units), which the string drawn next is placed beyond.
// The working item's matrix is left where the last glyph's spacing ends
// less its advance, from where a TJ array's next string goes on.
int addSpacedPieces(WorkInfoTD* work, TxtTD* item, const CmTD& m, float horizontalScale, int& added,
                    float& trailing)
{
    PageInfoTD& page = work->pageInfo;
    const int n = item->codeCount;
    const int bytes = item->codes.length / n;
    thread_local std::string codes;
    thread_local std::vector<float> ends;
    codes.assign(reinterpret_cast<const char*>(item->codes.data), size_t(item->codes.length));
    ends.assign(item->codeOffsets, item->codeOffsets + n);
    const float scale = directionScale(m, false) * horizontalScale;
    const float length = std::hypot(m.a, m.b);
    const float ux = m.a / length, uy = m.b / length;
    const TxtTD whole = *item;
    float start = 0;
    for (int j = 0; j < n; ++j) {
        const unsigned char* code =
            reinterpret_cast<const unsigned char*>(codes.data()) + j * bytes;
        const bool space = bytes == 1 && code[0] == 0x20;
        float spacing = whole.prop.charSpace + (space ? whole.prop.wordSpace : 0);
        spacing *= scale;
        TxtTD& piece = *item;
        if (int rc = MemInit(&piece.codes, (int64_t(bytes) + 1) * 4))
            return rc;
        if (int rc = MemWriteData(&piece.codes, code, bytes))
            return rc;
        piece.codes.data[piece.codes.length] = 0;
        piece.prop = whole.prop;
        piece.prop.matrix = m;
        piece.codeSet = whole.codeSet;
        piece.textObjectNo = whole.textObjectNo;
        piece.flags = j == 0 ? whole.flags : 0;
        piece.seqNo = page.itemCounter;
        piece.codeCount = 1;
        piece.spaceCount = space ? 1 : 0;
        piece.prop.x = whole.prop.x + start * ux;
        piece.prop.y = whole.prop.y + start * uy;
        piece.prop.matrix.e = piece.prop.x;
        piece.prop.matrix.f = piece.prop.y;
        const float width = ends[size_t(j)] - start - spacing;
        piece.prop.width = width;
        piece.codeOffsets = page.txtPool.takeOffsets(1);
        if (!piece.codeOffsets)
            return PF_ERR_MEMORY;
        piece.codeOffsets[0] = width;
        start = ends[size_t(j)];
        const float x = piece.prop.x, y = piece.prop.y;
        if (int rc = AddTextToWorkInfo(work, item, added))
            return rc;
        item->prop.matrix.e = x + spacing * ux;
        item->prop.matrix.f = y + spacing * uy;
        trailing = spacing;
    }
    return PF_OK;
}

void emptyNames(ParamTD* stack)
{
    stack->nameBuf.length = 0;
    stack->nameBuf.position = 0;
}

int showString(WorkInfoTD* work, TxtTD* item, const char* op, ParamTD* stack)
{
    PageInfoTD& page = work->pageInfo;
    GrpStaTD& gs = currentState(work);
    if (op[0] == '\'' && op[1] == 0) {
        item->flags |= 0x100;
        CmMove(item->prop.matrix, 0, gs.leadingMove);
    } else if (op[0] == '"' && op[1] == 0) {
        if (stack->count != 2)
            return PF_ERR_VERSION;
        item->flags |= 0x100;
        gs.wordSpace = stack->values[0];
        gs.charSpace = stack->values[1];
        CmMove(item->prop.matrix, 0, gs.leadingMove);
        stack->count = 0;
        for (float& v : stack->values)
            v = 0;
    }
    const CmTD tm0 = item->prop.matrix;
    if (item->codes.data && item->codes.length > 0)
        item->codes.data[item->codes.length] = 0;
    SendValue(work, item, 1);
    negateSpacing(item);
    const CmTD drawn = item->prop.matrix;
    measure(work, item, drawn, gs.horizontalScale);
    if ((item->flags & 0x100) || page.textShown <= 0) {
        item->prop.x = item->prop.matrix.e;
        item->prop.y = item->prop.matrix.f;
        page.pendingAdvance = 0;
        item->flags |= TXT_OWN_POSITION;
    } else {
        pfProcTextCoord(work, item);
    }
    item->seqNo = page.itemCounter;
    int added = 0;
    if (spacedApart(work, item, drawn, gs.horizontalScale)) {
        float trailing = 0;
        if (int rc = addSpacedPieces(work, item, drawn, gs.horizontalScale, added, trailing))
            return rc;
        // What follows without a move stands beyond the last glyph's
        // spacing, as it stood beyond the whole string's.
        page.pendingAdvance = trailing;
    } else if (int rc = storeText(work, item, added, gs)) {
        return rc;
    }
    page.textShown = 1;
    item->prop.matrix = tm0;
    emptyNames(stack);
    return PF_OK;
}

bool isNumber(const BinaryBuffer& t)
{
    if (t.length() == 0)
        return false;
    const char c = t[0];
    return ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == '+') && IsNum(t);
}

// ---- the common tokens of a TJ array, read without building a token ----
//
// Most arrays are long runs of hex strings and small integers. The readers
// below take those the way GetBufKey, GetBufMatchKey and GetHexString
// would and answer false for anything else, which then goes the general
// way.

bool numberByte(char c)
{
    return (classOf(c) & kNumberByte) != 0;
}

// A token of array text at *pos: a lone delimiter or a run of number bytes.
bool quickToken(const char* bytes, int* pos, int end, const char*& tok, int& len)
{
    int p = *pos;
    while (p < end && (classOf(bytes[p]) & kBlankByte))
        ++p;
    if (p >= end)
        return false;
    const char c = bytes[p];
    const uint8_t k = classOf(c);
    if (k & (kBracketByte | kAngleByte)) {
        if ((k & kAngleByte) && p + 1 < end && bytes[p + 1] == c)
            return false;
        tok = bytes + p;
        len = 1;
        *pos = p + 1;
        return true;
    }
    if (!(k & kNumberByte))
        return false;
    int q = p + 1;
    while (q < end && (classOf(bytes[q]) & kNumberByte))
        ++q;
    tok = bytes + p;
    len = q - p;
    if (q >= end) {
        *pos = q;
        return true;
    }
    const uint8_t e = classOf(bytes[q]);
    if (e & kBlankByte) {
        // The byte before a line end is a number byte, never a backslash.
        *pos = q + 1;
        return true;
    }
    if (e & kEndsNumber) {
        *pos = q;
        return true;
    }
    return false;
}

bool quickIsNumber(const char* s, int len)
{
    if (len <= 0 || !numberByte(s[0]))
        return false;
    int i = s[0] == '-' ? 1 : 0;
    if (i >= len)
        return false;
    for (; i < len; ++i) {
        if (!(classOf(s[i]) & kDigitOrDot))
            return false;
    }
    return true;
}

// The value of a number token other than a small integer; apart, so that
// the array's loop keeps the commonest case small.
[[gnu::noinline]] double otherValue(const char* s, int len)
{
    float decimal = 0;
    if (quickDecimal(s, len, decimal))
        return double(decimal);
    char text[64];
    if (len >= int(sizeof text))
        return double(toFloat(std::string(s, size_t(len)).c_str()));
    std::memcpy(text, s, size_t(len));
    text[len] = 0;
    return double(toFloat(text));
}

// Whether a token is a number (quickIsNumber), and then its value as
// toFloat reads it: the commonest, a small integer, exactly and in one
// pass.
bool quickNumber(const char* s, int len, double& value)
{
    const bool negative = len > 0 && s[0] == '-';
    const int from = negative ? 1 : 0;
    if (len - from >= 1 && len - from <= 9) {
        int v = 0;
        int i = from;
        for (; i < len && s[i] >= '0' && s[i] <= '9'; ++i)
            v = v * 10 + (s[i] - '0');
        if (i == len) {
            const double d = v;
            value = double(static_cast<float>(negative ? -d : d));
            return true;
        }
    }
    if (!quickIsNumber(s, len))
        return false;
    value = otherValue(s, len);
    return true;
}

// Whether the hex string just behind its "<" at pos holds hex digits only
// up to its ">" (at close); n is then its byte count (an odd last digit is
// dropped).
bool quickHexSpan(const char* bytes, int pos, int end, int& n, int& close)
{
    int q = pos;
    while (q < end && isHexDigit(bytes[q]))
        ++q;
    if (q >= end || bytes[q] != '>')
        return false;
    n = (q - pos) / 2;
    close = q;
    return true;
}

// quickHexSpan and the decoding in one pass, straight into the item's
// empty code block while it has the room roomForCodes would find there
// (its n bytes at most `most`); false where quickHexSpan is false or the
// block is too small, and the block's bytes behind its length are then
// spoilt (its length is still 0).
bool quickHexInto(const char* bytes, int pos, int end, unsigned char* out, int most, int& n,
                  int& close)
{
    int q = pos, k = 0;
    for (;;) {
        if (q >= end)
            return false;
        const unsigned char hi = kHexDigits.value[static_cast<unsigned char>(bytes[q])];
        if (hi == 0xFF)
            break;
        if (q + 1 >= end)
            return false;
        const unsigned char lo = kHexDigits.value[static_cast<unsigned char>(bytes[q + 1])];
        if (lo == 0xFF) {
            ++q; // an odd last digit is dropped
            break;
        }
        if (k >= most)
            return false;
        out[k++] = static_cast<unsigned char>(hi * 16 + lo);
        q += 2;
    }
    if (bytes[q] != '>' || k > most)
        return false;
    n = k;
    close = q;
    return true;
}

// The most bytes a hex string may decode to inside codes without a call
// to MemInit (roomForCodes' quick case), -1 when there is no such room.
inline int quickRoomOf(const CMemBlockTD& codes)
{
    return codes.length == 0 && codes.data && codes.capacity > 4
               ? int((uint32_t(codes.capacity) - 1) >> 2) - 1
               : -1;
}

// The body of a hex string of hex digits only, from just behind its "<"
// to its ">", decoded into out; false when the string holds anything else.
bool quickHex(const char* bytes, int* pos, int end, std::string& out)
{
    int q = *pos;
    while (q < end && isHexDigit(bytes[q]))
        ++q;
    if (q >= end || bytes[q] != '>')
        return false;
    out.clear();
    for (int i = *pos; i + 1 < q; i += 2) {
        const int hi = bytes[i] <= '9' ? bytes[i] - '0' : (bytes[i] | 0x20) - 'a' + 10;
        const int lo = bytes[i + 1] <= '9' ? bytes[i + 1] - '0' : (bytes[i + 1] | 0x20) - 'a' + 10;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    *pos = q + 1;
    return true;
}

// MemInit of the item's codes with room for four bytes per code and the
// terminator, without the call when an empty block already has that room.
inline int roomForCodes(CMemBlockTD* codes, int n)
{
    const int64_t room = (int64_t(n) + 1) * 4;
    if (codes->length == 0 && codes->data && codes->capacity > room) {
        codes->position = 0;
        return PF_OK;
    }
    return MemInit(codes, room);
}

int showArray(WorkInfoTD* work, TxtTD* item, ParamTD* stack)
{
    PageInfoTD& page = work->pageInfo;
    // Reused from array to array; a TJ never nests.
    thread_local std::string array;
    array.clear();
    if (item->codes.data && item->codes.length > 0)
        array.assign(reinterpret_cast<const char*>(item->codes.data), size_t(item->codes.length));
    item->codes.length = 0;
    item->codes.position = 0;
    const CmTD tm0 = item->prop.matrix;
    // Nothing inside an array changes the graphics state.
    const GrpStaTD& gs = currentState(work);
    const CmTD& ctm = gs.ctm;
    const CmTD r = CmTimes(tm0, ctm);
    item->prop.matrix = r;
    item->prop.x = r.e;
    item->prop.y = r.f;
    const size_t first = page.txtList.size();
    if (!(item->flags & 0x100)) {
        pfProcTextCoord(work, item);
    } else {
        page.pendingAdvance = 0;
        // The array's first string only: the record's flags are cleared
        // as it is stored.
        item->flags |= TXT_OWN_POSITION;
    }
    // From here the item's linear part is the text matrix's: the CTM is
    // applied once, where a string is moved or measured.
    item->prop.matrix.a = tm0.a;
    item->prop.matrix.b = tm0.b;
    item->prop.matrix.c = tm0.c;
    item->prop.matrix.d = tm0.d;
    ArrayLinear al;
    al.lin = CmTimes(tm0, CmTD{ctm.a, ctm.b, ctm.c, ctm.d, 0, 0});
    walkStart(work);

    const char* bytes = array.data();
    const int end = static_cast<int>(array.size());
    int pos = 0;
    float adj = 0;
    // A TJ never nests: the page's buffers serve every array.
    BinaryBuffer& t = page.arrayToken;
    BinaryBuffer& body = page.arrayBody;
    BinaryBuffer& hex = page.arrayHex;
    t.Empty();
    body.Empty();
    hex.Empty();
    // The previous token: whether it was a number, and its value.
    bool prevNumber = false;
    double prevValue = 0;
    int numberState = 0;
    bool moved = false;
    bool lastWasNumber = false;
    int added = 0;
    // The spacing after the last glyph stored glyph by glyph, if the last
    // string was.
    float trailing = 0;
    int rc = PF_OK;
    const bool quick = !walkLimited(work);
    // Decoded hex strings, reused from array to array.
    thread_local std::string decoded;
    while (pos < end) {
        if (!walkStep(work))
            break;
        const int before = pos;
        const char* tok = nullptr;
        int tokLen = 0;
        const bool quickTok = quick && quickToken(bytes, &pos, end, tok, tokLen);
        if (!quickTok) {
            if ((rc = GetBufKey(bytes, &pos, end, t)) != PF_OK)
                break;
            if (pos == before && t.length() == 0)
                break;
        }
        double quickNumberValue = 0;
        const bool number = quickTok ? quickNumber(tok, tokLen, quickNumberValue) : isNumber(t);
        if (prevNumber && numberState == 0 && !number) {
            adj -= adjustmentOf(gs, prevValue);
            moveByAdjustment(al.lin, item, tm0, adj);
            markTakenBack(page, first, al, gs, adj);
            moved = true;
        } else if (number && prevNumber && numberState != 2) {
            adj -= adjustmentOf(gs, prevValue);
        }
        lastWasNumber = number;
        int mode = 0;
        if (quickTok ? tokLen == 1 && tok[0] == '(' : tokenIs(t, "("))
            mode = 1;
        else if (quickTok ? tokLen == 1 && tok[0] == '<' : tokenIs(t, "<"))
            mode = 2;
        if (mode == 0) {
            if (numberState == 2 && number)
                numberState = 0;
            prevNumber = number;
            prevValue = !number ? 0 : quickTok ? quickNumberValue : double(toFloat(t));
            continue;
        }
        int n;
        bool quickBody = false;
        char quickFirst = 0; // the first decoded byte, 0 for none
        if (mode == 2 && quick) {
            const FontTD* font =
                item->prop.fontIndex >= 0 &&
                        item->prop.fontIndex < static_cast<int>(work->fontList.size())
                    ? work->fontList[size_t(item->prop.fontIndex)]
                    : nullptr;
            int close = 0;
            if (font && font->method != 3 &&
                quickHexInto(bytes, pos, end, item->codes.data, quickRoomOf(item->codes), n,
                             close)) {
                // Decoded in place: roomForCodes would only have rewound the
                // block.
                quickBody = true;
                item->codes.position = item->codes.length = n;
                pos = close + 1;
                quickFirst = n > 0 ? static_cast<char>(item->codes.data[0]) : 0;
            } else if (font && font->method != 3 && quickHexSpan(bytes, pos, end, n, close)) {
                // Decoded straight into the item: no byte is escaped.
                quickBody = true;
                if ((rc = roomForCodes(&item->codes, n)) != PF_OK)
                    break;
                unsigned char* out = item->codes.data;
                for (int k = 0; k < n; ++k)
                    out[k] = static_cast<unsigned char>(hexDigitValue(bytes[pos + 2 * k]) * 16 +
                                                        hexDigitValue(bytes[pos + 2 * k + 1]));
                item->codes.position = item->codes.length = n;
                pos = close + 1;
                quickFirst = n > 0 ? static_cast<char>(out[0]) : 0;
            } else if (font && quickHex(bytes, &pos, end, decoded)) {
                quickBody = true;
                n = static_cast<int>(decoded.size());
                if ((rc = roomForCodes(&item->codes, n)) != PF_OK)
                    break;
                if (n > 0 && (rc = MemWriteData(&item->codes, decoded.data(), n)) != PF_OK)
                    break;
                quickFirst = n > 0 ? decoded[0] : 0;
            }
        }
        int close = 0;
        if (mode == 1 && quick && plainLiteralSpan(bytes, pos, end, n, close)) {
            quickBody = true;
            if ((rc = roomForCodes(&item->codes, n)) != PF_OK)
                break;
            decodePlainLiteral(bytes, pos, close, n, item->codes.data);
            item->codes.position = item->codes.length = n;
            pos = close + 1;
            quickFirst = n > 0 ? static_cast<char>(item->codes.data[0]) : 0;
        }
        if (quickBody) {
            // The codes are in place.
        } else if (mode == 1) {
            n = GetBufMatchKey(work, item->prop.fontIndex, bytes, "(", ")", body, &pos, end);
            if ((rc = MemInit(&item->codes, (int64_t(body.length()) + 1) * 4)) != PF_OK)
                break;
            if (n > 0 && (rc = MemWriteData(&item->codes, body.c_str(), n)) != PF_OK)
                break;
        } else {
            const FontTD* font =
                item->prop.fontIndex >= 0 &&
                        item->prop.fontIndex < static_cast<int>(work->fontList.size())
                    ? work->fontList[size_t(item->prop.fontIndex)]
                    : nullptr;
            if (!font) {
                rc = PF_ERR_VERSION;
                break;
            }
            const int from = pos;
            GetBufMatchKey(work, item->prop.fontIndex, bytes, "<", ">", body, &pos, end);
            // A text item's codes are bytes as they are: no escape is
            // resolved in them again.
            n = GetHexString(nullptr, hex, body, pos - from - 1);
            if ((rc = MemInit(&item->codes, (int64_t(n) + 1) * 4)) != PF_OK)
                break;
            if (n > 0 && (rc = MemWriteData(&item->codes, hex.c_str(), n)) != PF_OK)
                break;
            body = hex;
        }
        if (item->codes.data)
            item->codes.data[item->codes.length] = 0;
        if (item->codes.length > 0) {
            sendState(gs, item, 0);
            negateSpacing(item);
            item->prop.x = item->prop.matrix.e;
            item->prop.y = item->prop.matrix.f;
            item->seqNo = page.itemCounter;
            if (added)
                arrayCoordAdd(page, al, item);
            const CmTD s = item->prop.matrix;
            measure(work, item, r, gs.horizontalScale);
            item->prop.matrix = s;
            if (spacedApart(work, item, r, gs.horizontalScale)) {
                if ((rc = addSpacedPieces(work, item, r, gs.horizontalScale, added, trailing)) !=
                    PF_OK)
                    break;
                // The next string is placed from the last glyph on, through
                // the array's matrix.
                item->prop.matrix.a = s.a;
                item->prop.matrix.b = s.b;
                item->prop.matrix.c = s.c;
                item->prop.matrix.d = s.d;
            } else if ((rc = storeText(work, item, added, gs)) != PF_OK) {
                break;
            } else {
                trailing = 0;
            }
        }
        adj = 0;
        numberState = 2;
        moved = false;
        lastWasNumber = false;
        if (quickBody && !numberByte(quickFirst)) {
            prevNumber = false;
            prevValue = 0;
            continue;
        }
        if (quickBody) {
            body.Empty();
            body.Append(reinterpret_cast<const char*>(item->codes.data),
                        uint64_t(item->codes.length));
        }
        prevNumber = isNumber(body);
        prevValue = prevNumber ? double(toFloat(body)) : 0;
    }
    if (rc != PF_OK) {
        emptyNames(stack);
        return rc;
    }
    if (lastWasNumber && numberState != 2) {
        adj -= adjustmentOf(gs, prevValue);
        moveByAdjustment(al.lin, item, tm0, adj);
        markTakenBack(page, first, al, gs, adj);
        moved = true;
    }
    emptyNames(stack);
    if (moved && page.txtList.size() > 0) {
        CmTD m = item->prop.matrix;
        m.e = m.f = 0;
        const int angle = static_cast<int>(std::atan2(m.b, m.a) * 180.0 / kPi);
        if (angle == 0) {
            float x = item->prop.vertical ? 0 : adj, y = item->prop.vertical ? adj : 0;
            CmPointFrom(m, x, y);
            adj = item->prop.vertical ? y : x;
        }
        page.pendingAdvance = adj;
    }
    if (trailing != 0)
        page.pendingAdvance = (moved ? page.pendingAdvance : 0) + trailing;
    item->prop.matrix = tm0;
    page.textShown = 1;
    for (size_t i = first; i < page.txtList.size(); ++i) {
        CmTD& m = page.txtList[i]->prop.matrix;
        m.a = r.a;
        m.b = r.b;
        m.c = r.c;
        m.d = r.d;
    }
    return PF_OK;
}

} // namespace

TxtPoolTD::~TxtPoolTD()
{
    release();
    for (size_t c = 0; c < chunks_.size(); ++c) {
        for (size_t i = 0; i < kChunk; ++i)
            MemClear(&chunks_[c][i].codes);
    }
}

bool TxtPoolTD::addChunk()
{
    TxtTD* chunk = new (std::nothrow) TxtTD[kChunk];
    if (!chunk)
        return false;
    chunks_.emplace_back(chunk);
    return true;
}

void TxtPoolTD::release()
{
    // take() empties a record's block when it hands the record out again,
    // and the rest of a record is overwritten then.
    used_ = 0;
    offsetChunk_ = offsetUsed_ = 0;
}

float* TxtPoolTD::takeOffsetsFromNextChunk(size_t n)
{
    while (offsetChunk_ < offsetChunks_.size() &&
           offsetChunks_[offsetChunk_].size - offsetUsed_ < n) {
        ++offsetChunk_;
        offsetUsed_ = 0;
    }
    if (offsetChunk_ == offsetChunks_.size()) {
        const size_t size = std::max(n, kOffsetChunk);
        float* data = new (std::nothrow) float[size];
        if (!data)
            return nullptr;
        offsetChunks_.push_back(OffsetChunk{std::unique_ptr<float[]>(data), size});
        offsetUsed_ = 0;
    }
    float* p = offsetChunks_[offsetChunk_].data.get() + offsetUsed_;
    offsetUsed_ += n;
    return p;
}

void SendValue(WorkInfoTD* work, TxtTD* item, int withCtm)
{
    sendState(currentState(work), item, withCtm);
}

void pfProcTextCoord(WorkInfoTD* work, TxtTD* item)
{
    PageInfoTD& page = work->pageInfo;
    if (page.txtList.empty())
        return;
    const TxtTD* last = page.txtList.back();
    TxtPropTD& p = item->prop;
    p.x = p.matrix.e = last->prop.x;
    p.y = p.matrix.f = last->prop.y;
    const float d = last->prop.width + page.pendingAdvance;
    const bool vertical = last->prop.vertical != 0;
    const float s = directionScale(p.matrix, vertical);
    if (usable(s)) {
        if (vertical)
            CmMove(p.matrix, 0, -(d / s));
        else
            CmMove(p.matrix, d / s, 0);
    }
    p.x = p.matrix.e;
    p.y = p.matrix.f;
    page.pendingAdvance = 0;
}

void ProcTextCoordAdd(WorkInfoTD* work, TxtTD* item)
{
    textCoordAdd(work->pageInfo, currentState(work), item);
}

void InitCurTxt(TxtTD* item)
{
    if (!item)
        return;
    item->codeCount = item->spaceCount = 0;
    item->flags = 0;
    item->codes = CMemBlockTD{0, 0, 0, nullptr};
    item->codeOffsets = nullptr;
    item->prop.x = item->prop.y = item->prop.width = 0;
}

namespace {
// The largest code block a record hands on to the working item.
constexpr int32_t kLargeCodeBlock = 320;
} // namespace

int64_t TextItemBytes(const TxtTD& item)
{
    // The record and its list entry, the codes with the room the text
    // object gives them (four bytes a code) and one offset a code.
    const int64_t codes = std::max<int64_t>(item.codes.length, 0);
    const int64_t offsets = std::max<int64_t>(item.codeCount, 0);
    return int64_t(sizeof(TxtTD) + sizeof(TxtTD*)) + (codes + 1) * 4 +
           offsets * int64_t(sizeof(float));
}

int AddTextToWorkInfo(WorkInfoTD* work, TxtTD* item, int& added)
{
    return storeText(work, item, added, currentState(work));
}

namespace {

int storeText(WorkInfoTD* work, TxtTD* item, int& added, const GrpStaTD& gs)
{
    PageInfoTD& page = work->pageInfo;
    // Inside a marked-content sequence with ActualText the first glyph
    // carries the sequence's text and the others give none.
    const int take = MarkedTakeItem(work, item);
    if (take == kMarkedNoMemory)
        return PF_ERR_MEMORY;
    if (take == kMarkedNoText) {
        // As a stored item leaves the working one; what follows is placed
        // after the carrier, which now reaches over this glyph.
        item->codeCount = item->spaceCount = 0;
        item->flags = 0;
        item->codes.length = item->codes.position = 0;
        item->codeOffsets = nullptr;
        added = 1;
        return PF_OK;
    }
    if (paintsNothing(gs))
        item->flags |= TXT_INVISIBLE;
    const int64_t bytes = TextItemBytes(*item);
    if (bytes > page.itemBudget - page.itemBytes) {
        // The page stops here as the walk limit stops it: the scanner and
        // the forms find the page's tokens spent, and the items kept so
        // far are the page's text.
        page.scanTokens = page.tokenBudget;
        page.stopped = PF_PAGE_FULL;
        return PF_PAGE_FULL;
    }
    if (deviceRecordMode(work)) {
        item->prop.matrix.e = item->prop.x;
        item->prop.matrix.f = item->prop.y;
    }
    if (item->codes.length == 0)
        item->codeOffsets = nullptr;
    TxtTD* copy = page.txtPool.take();
    if (!copy)
        return PF_ERR_MEMORY;
    // The working item takes over the record's spare code buffer.
    const CMemBlockTD spare = copy->codes;
    *copy = *item;
    page.txtList.push_back(copy);
    page.itemBytes += bytes;
    if (take == kMarkedCarrier)
        MarkedCarried(work, static_cast<int32_t>(page.txtList.size() - 1));
    const int32_t font = copy->prop.fontIndex;
    if (font >= 0 && font < (1 << 20)) {
        if (page.lastItemOfFont.size() <= size_t(font))
            page.lastItemOfFont.resize(size_t(font) + 1, -1);
        page.lastItemOfFont[size_t(font)] = static_cast<int32_t>(page.txtList.size() - 1);
    }
    ++page.itemCounter;
    added = 1;
    InitCurTxt(item);
    if (spare.data && spare.capacity > kLargeCodeBlock) {
        // Freed rather than handed on: a block grown for one long string
        // would otherwise pass from record to record, and the records'
        // blocks would drift to the largest sizes seen.
        CMemBlockTD large = spare;
        MemClear(&large);
    } else if (spare.data && spare.capacity > 0) {
        // Readers go by the length and the terminator behind the bytes,
        // which every writer puts there: only an empty block's own
        // terminator is needed here.
        spare.data[0] = 0;
        item->codes.data = spare.data;
        item->codes.capacity = spare.capacity;
    }
    return PF_OK;
}

} // namespace

int FreeTxtMem(WorkInfoTD* work)
{
    PageInfoTD& page = work->pageInfo;
    page.txtList.clear();
    page.txtPool.release();
    page.glyphUnits.clear();
    page.glyphRuns.clear();
    page.itemBytes = 0;
    page.lastItemOfFont.clear();
    return PF_OK;
}

int pfProcTShow(WorkInfoTD* work, TxtTD* item, const char* op, ParamTD* stack)
{
    if (op[0] == 'T' && op[1] == 'J' && op[2] == 0)
        return showArray(work, item, stack);
    return showString(work, item, op, stack);
}

} // namespace DER_OVOZOZUZU
