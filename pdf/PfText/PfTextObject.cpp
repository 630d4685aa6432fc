// The text-object interpreter: from just behind "BT" up to "ET" it keeps
// an operand stack, applies the text-state and text-positioning operators
// and the q, Q and cm met inside the text object, collects the bytes of
// literal strings, hexadecimal strings and TJ arrays, and hands every
// text-showing operator to pfProcTShow.
//
// A text object's failure never stops the page: the scanner goes on from
// wherever this loop left the read position.
#include "PdfFont.h"
#include "PdfPage.h"
#include "PdfText.h"
#include "pf_internal.h"
#include "pftext_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace DER_OVOZOZUZU {

namespace {

constexpr int kNameRoom = 256;
// Bytes looked at to tell whether an array is the operand of TJ.
constexpr int kTJLookahead = 40;

void clearNumbers(ParamTD* stack)
{
    stack->count = 0;
    for (float& v : stack->values)
        v = 0;
}

void emptyBlock(CMemBlockTD* block)
{
    block->length = 0;
    block->position = 0;
}

void clearStack(ParamTD* stack)
{
    clearNumbers(stack);
    emptyBlock(&stack->nameBuf);
}

void copyName(char* dst, size_t room, const char* src)
{
    std::strncpy(dst, src, room - 1);
    dst[room - 1] = 0;
}

// The working item's codes: room for four bytes per code, the bytes and a
// NUL behind them (not counted).
int setCodes(CMemBlockTD* codes, const void* bytes, int n, int64_t room)
{
    if (int rc = MemInit(codes, room))
        return rc;
    if (n > 0) {
        if (int rc = MemWriteData(codes, bytes, n))
            return rc;
    }
    if (codes->data)
        codes->data[codes->length] = 0;
    return PF_OK;
}

const FontTD* fontOf(const WorkInfoTD* work, int index)
{
    if (index < 0 || index >= static_cast<int>(work->fontList.size()))
        return nullptr;
    return work->fontList[size_t(index)];
}

// The language of a CID font's collection when the CMap table gave none.
void languageFromOrdering(const FontTD* font, TxtPropTD* prop)
{
    if (font && font->cid && !prop->langName[0] && font->cid->systemInfo.ordering.length() > 0) {
        copyName(prop->langName, sizeof prop->langName, font->cid->systemInfo.ordering.c_str());
        GetLangue(prop->langName);
    }
}

// Gives the item the font at index: its converter name, language and
// writing mode.
void takeFont(WorkInfoTD* work, TxtPropTD* prop, FontTD* font, int index)
{
    prop->charsetName[0] = 0;
    prop->langName[0] = 0;
    prop->fontIndex = index;
    GetCMAPCodeTable(work, prop->charsetName, font->encoding.name.c_str(), font);
    GetWModeFromFont(work, prop);
    if (!prop->charsetName[0])
        copyName(prop->charsetName, sizeof prop->charsetName, font->encoding.name.c_str());
    languageFromOrdering(font, prop);
}

// toFloat of a number token of len bytes.
float operandValue(const char* s, int len)
{
    float value = 0;
    return quickDecimal(s, len, value) ? value : toFloat(s);
}

// The commonest token of a text object, an operator or a number, read in
// place as GetBufcKeyHF reads it: a run of plain bytes behind blanks,
// ended by a blank or a delimiter with more of the block behind it (the
// tokenizer goes on into the next stream at its end). False, with *pos
// untouched, for any other token.
bool quickPlainToken(const CMemBlockTD* block, int* pos, BinaryBuffer& t)
{
    constexpr int kLongest = 64;
    const char* data = reinterpret_cast<const char*>(block->data);
    const int end = block->length;
    int p = *pos;
    while (p < end && (classOf(data[p]) & kBlankByte))
        ++p;
    int q = p;
    while (q < end && (classOf(data[q]) & kPlainByte))
        ++q;
    if (q == p || q >= end || q - p > kLongest)
        return false;
    const char d = data[q];
    int next = q;
    if (classOf(d) & kBlankByte) {
        next = q + 1;
        if (next >= end)
            return false;
    } else if (!isDelimiter(d) && d != '/' && d != '%') {
        return false;
    }
    // Byte by byte: cheaper than Append for a few bytes.
    t.Empty();
    for (int k = p; k < q; ++k)
        t.Add(data[k]);
    *pos = next;
    return true;
}

// Whether the tokenizer's steps over an array (tokens of it, its "]"
// included, none read from beyond at) leave the page's token budget and
// the document's content budget unspent, as ContentStep would find them.
bool stepsAfford(WorkInfoTD* work, int64_t tokens, int at)
{
    PageInfoTD& page = work->pageInfo;
    if (page.scanTokens + tokens > page.tokenBudget)
        return false;
    const ContentMeterTD* meter = page.meter;
    if (!meter)
        return true;
    const int charged = std::max(std::min(at, meter->block->length) - meter->charged, 0);
    return work->contentScanned + charged <= ContentBudget(work);
}

// The common TJ array, numbers and strings of hex digits only or plain
// literal strings (plainLiteralSpan), that closes inside the block with a
// byte after its "]": its text is the bytes up to the "]", which the
// tokenizer would also gather. An array holding a literal string has its
// tokens counted as the tokenizer counts them. False, with *pos untouched,
// for anything else.
bool quickArray(WorkInfoTD* work, const CMemBlockTD* block, int* pos, std::string& text)
{
    const char* data = reinterpret_cast<const char*>(block->data);
    const int end = block->length;
    int p = *pos;
    int64_t tokens = 0;
    bool literal = false;
    for (;;) {
        while (p < end && (classOf(data[p]) & kBlankByte))
            ++p;
        if (p >= end)
            return false;
        const char c = data[p];
        ++tokens;
        if (classOf(c) & kNumberByte) {
            int q = p + 1;
            while (q < end && (classOf(data[q]) & kNumberByte))
                ++q;
            if (q < end && (classOf(data[q]) & kBlankByte))
                ++q;
            else if (q >= end || (data[q] != '<' && data[q] != ']' && data[q] != '('))
                return false;
            if (q >= end)
                return false;
            p = q;
            continue;
        }
        if (c == '<') {
            int q = p + 1;
            while (q < end && isHexDigit(data[q]))
                ++q;
            if (q == p + 1 && q < end && data[q] == '<')
                return false;
            if (q + 1 >= end || data[q] != '>')
                return false;
            p = q + 1;
            continue;
        }
        if (c == '(') {
            int n = 0, close = 0;
            if (!plainLiteralSpan(data, p + 1, end, n, close))
                return false;
            literal = true;
            p = close + 1;
            continue;
        }
        if (c != ']' || p + 1 >= end)
            return false;
        if (literal) {
            if (!stepsAfford(work, tokens, p))
                return false;
            work->pageInfo.scanTokens += tokens;
        }
        text.assign(data + *pos, size_t(p - *pos));
        *pos = p + 1;
        return true;
    }
}

// The raw text of a TJ array from *pos (just behind "[") up to its "]",
// read with the content tokenizer, which may load the page's next content
// stream into the block on the way. 7000 when the content ends first.
int collectArray(WorkInfoTD* work, CMemBlockTD* block, int* pos, std::string& text)
{
    if (!walkLimited(work) && quickArray(work, block, pos, text))
        return PF_OK;
    PageInfoTD& page = work->pageInfo;
    BinaryBuffer& t = page.scratch;
    BinaryBuffer skipped;
    text.clear();
    for (;;) {
        if (!ContentStep(work, *pos))
            return PF_OK;
        const int before = *pos;
        const int32_t loads = page.nextContent;
        const unsigned char* const data = block->data;
        if (int rc = GetBufcKeyHF(work, block, pos, t))
            return rc;
        if (page.nextContent != loads || block->data != data) {
            // The tokenizer replaced the block: behind the token (nothing
            // of the new one read yet) the token came from the old one,
            // before it (only blanks were left of the old one) the token
            // is the new one's bytes up to *pos.
            if (*pos == 0)
                text.append(t.c_str(), size_t(t.length()));
            text.push_back(' ');
            text.append(reinterpret_cast<const char*>(block->data), size_t(*pos));
        } else if (*pos <= block->length && before < *pos) {
            const char* raw = reinterpret_cast<const char*>(block->data) + before;
            const size_t n = size_t(*pos - before);
            if (std::memchr(raw, '%', n)) {
                // A comment the tokenizer passed over is no part of the array.
                text.push_back(' ');
                text.append(t.c_str(), size_t(t.length()));
            } else {
                text.append(raw, n);
            }
        }
        const bool escaped = *pos - 2 >= 0 && *pos <= block->length &&
                             HasPreTag(reinterpret_cast<const char*>(block->data), *pos - 1);
        if (t.length() == 1 && (t[0] == '(' || t[0] == '<') && !escaped) {
            const int from = *pos;
            const char close[2] = {t[0] == '(' ? ')' : '>', 0};
            const char open[2] = {t[0], 0};
            GetBufMatchKey(work, -1, reinterpret_cast<const char*>(block->data), open, close,
                           skipped, pos, block->length);
            if (from < *pos && *pos <= block->length)
                text.append(reinterpret_cast<const char*>(block->data) + from, size_t(*pos - from));
            if (*pos >= block->length) {
                // A string that runs to the end of the content: no closer.
                *pos = block->length + 1;
                return PF_ERR_STACK;
            }
            continue;
        }
        if (t.length() == 1 && t[0] == ']' && !escaped) {
            const size_t cut = text.rfind(']');
            if (cut != std::string::npos)
                text.erase(cut);
            return PF_OK;
        }
        if (*pos > block->length || t.length() == 0 || t[0] == 0)
            return PF_ERR_STACK;
    }
}

} // namespace

int IsTJContent(const char* s, int len)
{
    if (!s || len <= 0)
        return 0;
    for (int i = 0; i < len; ++i) {
        const char c = s[i];
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == ' ' || c == '\t' ||
            c == '\r' || c == '\n')
            continue;
        return c == '(' || c == '<' ? 1 : 0;
    }
    return 1;
}

int SaveString(char* dst, const char* src, int* count, int dstSize)
{
    int n = 0;
    auto put = [&](char c) {
        if (n < dstSize - 1)
            dst[n++] = c;
    };
    for (const char* p = src; *p; ++p) {
        if (*p != '\\') {
            put(*p);
            continue;
        }
        const char e = *++p;
        switch (e) {
        case 'n':
            put(10);
            break;
        case 'r':
            put(13);
            break;
        case 't':
            put(9);
            break;
        case 'b':
            put(8);
            break;
        case 'f':
            put(12);
            break;
        case '(':
        case ')':
        case '\\':
            put(e);
            break;
        default:
            if (e >= '0' && e <= '7') {
                int v = e - '0';
                for (int k = 0; k < 2 && p[1] >= '0' && p[1] <= '7'; ++k)
                    v = v * 8 + (*++p - '0');
                put(static_cast<char>(v & 0xFF));
                break;
            }
            if (dstSize > 0)
                dst[n] = 0;
            *count = n;
            return PF_ERR_VERSION;
        }
    }
    if (dstSize > 0)
        dst[n] = 0;
    *count = n;
    return PF_OK;
}

int SaveOperand(WorkInfoTD* work, ParamTD* stack, const char* token, int len, int kind)
{
    if (kind == 0) {
        if (stack->count < 6)
            stack->values[stack->count] = operandValue(token, len);
        ++stack->count;
        return PF_OK;
    }
    if (kind != 1)
        return PF_OK;
    std::string raw(token, size_t(len > 0 ? len : 0));
    std::string name(raw.size() + 1, '\0');
    int n = 0;
    SaveString(&name[0], raw.c_str(), &n, static_cast<int>(name.size()));
    CMemBlockTD& carry = work->pageInfo.carryBlock;
    if (int rc = MemInit(&carry, len))
        return rc;
    if (int rc = MemWriteData(&carry, raw.data(), len))
        return rc;
    // Names of one operator are kept one after another, NUL-terminated.
    if (int rc = MemWriteData(&stack->nameBuf, name.data(), n))
        return rc;
    stack->nameBuf.data[stack->nameBuf.length] = 0;
    return PF_OK;
}

int Content_TextProp_InitParams(WorkInfoTD* work, TxtTD* item)
{
    TxtPropTD& p = item->prop;
    p.vertical = 0;
    p.width = p.charSpace = p.wordSpace = p.x = p.y = 0;
    p.matrix = CmTD();
    PageInfoTD& page = work->pageInfo;
    GrpStaStkTD& stack = page.grpStack;
    if (stack.pos < 0 || stack.pos >= static_cast<int32_t>(stack.states.size()))
        return PF_OK;
    const GrpStaTD& gs = stack.states[size_t(stack.pos)];
    if (!gs.fontName[0])
        return PF_OK;
    if (gs.fontIndex >= 0) {
        p.fontIndex = gs.fontIndex;
        p.fontSize = gs.fontSize;
    }
    const int32_t lastIndex = gs.fontIndex >= 0 && size_t(gs.fontIndex) < page.lastItemOfFont.size()
                                  ? page.lastItemOfFont[size_t(gs.fontIndex)]
                                  : -1;
    if (lastIndex >= 0 && lastIndex < static_cast<int32_t>(page.txtList.size())) {
        const TxtTD* last = page.txtList[size_t(lastIndex)];
        p.fontIndex = last->prop.fontIndex;
        std::memcpy(p.charsetName, last->prop.charsetName, sizeof p.charsetName);
        std::memcpy(p.langName, last->prop.langName, sizeof p.langName);
        p.fontSize = last->prop.fontSize;
        p.charSpace = last->prop.charSpace;
        p.wordSpace = last->prop.wordSpace;
    } else if (const FontTD* font = fontOf(work, gs.fontIndex)) {
        // The font is graphics state: set in an earlier text object that
        // showed nothing in it (TCPDF's "BT /F8 11 Tf ET"), it comes with its
        // CMap's converter, language and writing mode all the same.
        takeFont(work, &p, const_cast<FontTD*>(font), gs.fontIndex);
    }
    return PF_OK;
}

int pfProcTState(WorkInfoTD* work, TxtPropTD* prop, const char* op, ParamTD* stack)
{
    if (stack->count != 1)
        return PF_ERR_VERSION;
    GrpStaTD& gs = currentState(work);
    CMemBlockTD& carry = work->pageInfo.carryBlock;
    switch (op[1]) {
    case 'L':
        gs.leadingMove = -stack->values[0];
        break;
    case 'c':
        gs.charSpace = stack->values[0];
        break;
    case 'w':
        gs.wordSpace = stack->values[0];
        break;
    case 'z':
        gs.horizontalScale = stack->values[0] / 100;
        break;
    case 'r':
        setRenderMode(gs, stack->values[0]);
        break;
    case 'f': {
        if (stack->nameBuf.length <= 0 || !stack->nameBuf.data) {
            clearStack(stack);
            emptyBlock(&carry);
            return PF_ERR_VERSION;
        }
        stack->nameBuf.data[stack->nameBuf.length] = 0;
        FontTD* font = nullptr;
        int index = -1;
        pfGetFontInfoPoint(work, reinterpret_cast<const char*>(stack->nameBuf.data),
                           work->curPageNo, &font, &index);
        if (!font) {
            clearStack(stack);
            emptyBlock(&carry);
            // The graphics state keeps its font; the next show takes it.
            prop->fontIndex = -1;
            return PF_ERR_VERSION;
        }
        prop->vertical = 0;
        takeFont(work, prop, font, index);
        if (font->baseFont.length() > 0)
            copyName(gs.fontName, sizeof gs.fontName, font->baseFont.c_str());
        gs.fontIndex = index;
        gs.fontSize = stack->values[0];
        break;
    }
    default:
        break;
    }
    clearStack(stack);
    emptyBlock(&carry);
    return PF_OK;
}

int pfProcTPos(WorkInfoTD* work, TxtPropTD* prop, const char* op, ParamTD* stack)
{
    int rc = PF_OK;
    GrpStaTD& gs = currentState(work);
    switch (op[1]) {
    case 'd':
    case 'D':
        if (stack->count == 2) {
            CmMove(prop->matrix, stack->values[0], stack->values[1]);
            if (op[1] == 'D')
                gs.leadingMove = stack->values[1];
        } else {
            rc = PF_ERR_VERSION;
        }
        break;
    case 'm':
        if (stack->count == 6) {
            const float* v = stack->values;
            prop->matrix = CmTD{v[0], v[1], v[2], v[3], v[4], v[5]};
        } else {
            rc = PF_ERR_VERSION;
        }
        break;
    case '*':
        if (stack->count == 0)
            CmMove(prop->matrix, 0, gs.leadingMove);
        else
            rc = PF_ERR_VERSION;
        break;
    default:
        break;
    }
    clearStack(stack);
    emptyBlock(&work->pageInfo.carryBlock);
    return rc;
}

int pfProcGState(WorkInfoTD* work, TxtPropTD*, const char*, ParamTD* stack)
{
    clearStack(stack);
    emptyBlock(&work->pageInfo.carryBlock);
    return PF_OK;
}

int pfProcTColor(WorkInfoTD* work, TxtPropTD*, CMemBlockTD*, int*, const char*, ParamTD* stack)
{
    clearStack(stack);
    emptyBlock(&work->pageInfo.carryBlock);
    return PF_OK;
}

int GetHexString(const FontTD* font, BinaryBuffer& out, const BinaryBuffer& in, int n)
{
    out.Empty();
    if (n < 1)
        return 0;
    const int64_t end = std::min<int64_t>(n, int64_t(in.length()));
    int digits = 0;
    int value = 0;
    int count = 0;
    for (int64_t i = 0; i < end; ++i) {
        const char c = in[i];
        if (!isHexDigit(c))
            continue;
        const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * 16 + v;
        if (++digits == 2) {
            if (font && font->method == 3 && value == 0x5C) {
                out.Add('\\');
                ++count;
            }
            out.Add(static_cast<char>(value));
            ++count;
            digits = 0;
            value = 0;
        }
    }
    return count;
}

namespace {

// The name block and the code block of the last text object, handed to the
// next one: a page holds thousands of text objects, and a fresh block for
// each costs an allocation and its zeroing. Readers of both go by the
// length and the terminator the writers put behind the bytes.
struct SpareBlocks {
    CMemBlockTD names = {0, 0, 0, nullptr};
    CMemBlockTD codes = {0, 0, 0, nullptr};

    ~SpareBlocks()
    {
        MemClear(&names);
        MemClear(&codes);
    }
};

SpareBlocks& spareBlocks()
{
    thread_local SpareBlocks spare;
    return spare;
}

// The spare block, emptied; the holder keeps none meanwhile (a text object
// inside another would start with fresh blocks).
CMemBlockTD takeSpare(CMemBlockTD& holder)
{
    CMemBlockTD b = holder;
    holder = CMemBlockTD{0, 0, 0, nullptr};
    b.length = b.position = 0;
    return b;
}

// Largest code block kept for the next text object. A block grown for a
// long string would otherwise pass from text object to item record to text
// object for the rest of the document, and the records' blocks would all
// drift to the largest sizes seen.
constexpr int32_t kSpareCodesRoom = 256;
// Largest name block kept: the fresh one's size, with room to spare.
constexpr int32_t kSpareNamesRoom = 2 * kNameRoom;

// Keeps the larger of the held block and b, unless b is larger than limit;
// frees the other.
void keepSpare(CMemBlockTD& holder, CMemBlockTD& b, int32_t limit)
{
    if (b.data && b.capacity > holder.capacity && b.capacity <= limit) {
        MemClear(&holder);
        holder = b;
    } else {
        MemClear(&b);
    }
    b = CMemBlockTD{0, 0, 0, nullptr};
}

// One text object, with its operand stack and working item.
struct TextObject {
    WorkInfoTD* work;
    CMemBlockTD* block;
    int* pos;
    ParamTD stack;
    TxtTD item;
    int state = 0;
    // Buffers of the strings collected, reused from string to string.
    BinaryBuffer token, hex;
    // The last name operand, for BDC.
    std::string lastName;

    ~TextObject()
    {
        SpareBlocks& spare = spareBlocks();
        keepSpare(spare.names, stack.nameBuf, kSpareNamesRoom);
        keepSpare(spare.codes, item.codes, kSpareCodesRoom);
    }

    int show(const BinaryBuffer& t)
    {
        PageInfoTD& page = work->pageInfo;
        TxtPropTD& p = item.prop;
        if (p.fontIndex <= 0) {
            const GrpStaTD& gs = currentState(work);
            if (gs.fontIndex < 0)
                return PF_OK;
            FontTD* font = const_cast<FontTD*>(fontOf(work, gs.fontIndex));
            if (font) {
                takeFont(work, &p, font, gs.fontIndex);
            } else {
                p.fontIndex = gs.fontIndex;
            }
        }
        if (!fontOf(work, p.fontIndex))
            return PF_OK;
        GetWModeFromFont(work, &p);
        item.textObjectNo = page.btCount;
        return pfProcTShow(work, &item, t.c_str(), &stack);
    }

    int collect()
    {
        PageInfoTD& page = work->pageInfo;
        const int start = *pos;
        const int kind = state;
        state = 0;
        if ((kind == 1 || kind == 2) && item.prop.fontIndex < 0)
            item.prop.fontIndex = currentState(work).fontIndex;
        const char* data = reinterpret_cast<const char*>(block->data);
        int rc = PF_OK;
        if (kind == 1) {
            const int n = GetBufMatchKey(work, item.prop.fontIndex, data, "(", ")", token, pos,
                                         block->length);
            rc = setCodes(&item.codes, token.c_str(), n, (int64_t(n) + 1) * 4);
        } else if (kind == 2) {
            GetBufMatchKey(work, item.prop.fontIndex, data, "<", ">", token, pos, block->length);
            int digits = 0;
            for (uint64_t i = 0; i < token.length(); ++i)
                digits += isHexDigit(token[i]) ? 1 : 0;
            if (digits % 2)
                token.Add('0'); // an odd last digit counts as its high half
            const FontTD* font = fontOf(work, item.prop.fontIndex);
            if (font) {
                const int k = GetHexString(nullptr, hex, token, static_cast<int>(token.length()));
                rc = setCodes(&item.codes, hex.c_str(), k, (int64_t(k) + 1) * 4);
            }
        } else if (kind == 3) {
            const int m = static_cast<int>(std::min<int64_t>(kTJLookahead, block->length - start));
            if (m > 0 && IsTJContent(data + start, m)) {
                // Reused from array to array: a page shows thousands of
                // arrays, and no array is read while another one is.
                thread_local std::string text;
                rc = collectArray(work, block, pos, text);
                if (rc == PF_OK && !text.empty())
                    rc = setCodes(&item.codes, text.data(), static_cast<int>(text.size()),
                                  int64_t(text.size()) + 1);
            }
        }
        // A value that ran off the end of the content is dropped: the next
        // text object starts afresh.
        page.carryState = 0;
        emptyBlock(&page.carryBlock);
        return rc;
    }

    int run()
    {
        PageInfoTD& page = work->pageInfo;
        SpareBlocks& spare = spareBlocks();
        stack.nameBuf = takeSpare(spare.names);
        item.codes = takeSpare(spare.codes);
        if (int rc = MemInit(&stack.nameBuf, kNameRoom))
            return rc;
        stack.nameBuf.data[0] = 0;
        CMemBlockTD& carry = page.carryBlock;
        if (carry.length > 0 && carry.data) {
            if (int rc = MemWriteData(&stack.nameBuf, carry.data, carry.length))
                return rc;
            stack.nameBuf.data[stack.nameBuf.length] = 0;
            emptyBlock(&carry);
        }
        state = page.carryState;
        page.textShown = 0;
        Content_TextProp_InitParams(work, &item);
        walkStart(work);
        BinaryBuffer& t = page.scratch;
        while (*pos < block->length) {
            // Each token counts against the page's and the document's
            // budgets as the scanner's own do: a text object may run on
            // across the page's streams.
            if (!ContentStep(work, *pos))
                return PF_OK;
            if (state != 0) {
                if (int rc = collect())
                    return rc;
                continue;
            }
            if (!quickPlainToken(block, pos, t)) {
                if (int rc = GetBufcKeyHF(work, block, pos, t))
                    return rc;
            }
            if (t.length() == 0 || t[0] == 0)
                return PF_OK;
            int rc = dispatch(t);
            if (rc == kEnd)
                return PF_OK;
            if (rc)
                return rc;
        }
        return PF_OK;
    }

    static constexpr int kEnd = -1;

    // The marked-content operators, which may stand inside a text object.
    bool marked(const BinaryBuffer& t)
    {
        if (tokenIs(t, "<<")) {
            MarkedInlineProperties(work, block, pos);
        } else if (tokenIs(t, "BDC")) {
            MarkedBeginNamed(work, lastName.c_str());
        } else if (tokenIs(t, "BMC")) {
            MarkedBeginPlain(work);
        } else if (tokenIs(t, "EMC")) {
            MarkedEnd(work);
        } else {
            return false;
        }
        clearStack(&stack);
        emptyBlock(&work->pageInfo.carryBlock);
        lastName.clear();
        return true;
    }

    int dispatch(const BinaryBuffer& t)
    {
        PageInfoTD& page = work->pageInfo;
        if (t.length() > uint64_t(kMaxContentToken)) {
            // No operand or operator: passed over as an unknown operator.
            clearStack(&stack);
            emptyBlock(&page.carryBlock);
            return PF_OK;
        }
        const char c = t[0];
        const bool numberLike = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (numberLike && IsNum(t))
            return SaveOperand(work, &stack, t.c_str(), static_cast<int>(t.length()), 0);
        if (tokenIs(t, "cm")) {
            const int rc =
                pfProcDeviceState_CMFloat(work, &currentState(work).ctm, stack.values, stack.count);
            clearNumbers(&stack);
            return rc;
        }
        if (tokenIs(t, "q"))
            return pfProcDeviceState_q(work, &page.grpStack);
        if (tokenIs(t, "Q"))
            return pfProcDeviceState_Q(work, &page.grpStack);
        if (tokenIs(t, "Tj") || tokenIs(t, "TJ") || tokenIs(t, "'") || tokenIs(t, "\""))
            return show(t);
        if (t.length() == 2 && c == 'T' && std::strchr("cfLrswz", t[1])) {
            pfProcTState(work, &item.prop, t.c_str(), &stack); // a wrong count is ignored
            return PF_OK;
        }
        if (tokenIs(t, "Td") || tokenIs(t, "TD") || tokenIs(t, "Tm") || tokenIs(t, "T*")) {
            item.flags |= 0x100;
            return pfProcTPos(work, &item.prop, t.c_str(), &stack);
        }
        const bool escaped = *pos >= 2 && *pos <= block->length &&
                             HasPreTag(reinterpret_cast<const char*>(block->data), *pos - 1);
        if (t.length() == 1 && (c == '(' || c == '<' || c == '[') && !escaped) {
            state = c == '(' ? 1 : c == '<' ? 2 : 3;
            page.carryState = state;
            return PF_OK;
        }
        if (tokenIs(t, "ET"))
            return kEnd;
        if (c == '/') {
            lastName.assign(t.c_str() + 1, std::min<size_t>(t.length() - 1, kMaxNameBytes));
            return SaveOperand(work, &stack, t.c_str() + 1, static_cast<int>(t.length()) - 1, 1);
        }
        if (marked(t))
            return PF_OK;
        if (tokenIs(t, "]"))
            return PF_OK;
        clearStack(&stack);
        emptyBlock(&page.carryBlock);
        return PF_OK;
    }
};

} // namespace

int Content_GetText(WorkInfoTD* work, CMemBlockTD* content, int* pos)
{
    TextObject object{work, content, pos, {}, {}, 0, {}, {}, {}};
    const int rc = object.run();
    // A value opened at the very end of the content is dropped with it.
    work->pageInfo.carryState = 0;
    return rc;
}

} // namespace DER_OVOZOZUZU
