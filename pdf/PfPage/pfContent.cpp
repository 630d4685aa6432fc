// Page content: loading a page's content streams (joined up to 64 KiB, the
// rest loaded stream by stream as the scan goes on) and the operator
// scanner, which follows only the operators that change the text state,
// the graphics-state stack and the transformation, runs Form XObjects and
// hands each text object to the text loop.
//
// The scanner keeps its operands as text in fixed slots and reuses one
// token buffer, so scanning allocates nothing per token.
#include "PdfAnnots.h"
#include "PdfForm.h"
#include "PdfInterface.h"
#include "PdfPage.h"
#include "PdfText.h"
#include "pf_internal.h"

#include <algorithm>
#include <cstring>

namespace DER_OVOZOZUZU {

namespace {

constexpr int kContentChunk = 0x10000;
constexpr int kMaxToken = 32767;
constexpr int kNumSlots = 8;
constexpr int kNameSlot = 8;

// Copies at most kMaxNameBytes bytes of a token without its slash.
void setName(char* slot, const BinaryBuffer& t, size_t skip)
{
    size_t n = t.length() > skip ? size_t(t.length() - skip) : 0;
    if (n > size_t(kMaxNameBytes))
        n = size_t(kMaxNameBytes);
    std::memcpy(slot, t.c_str() + skip, n);
    slot[n] = 0;
}

bool isNumberToken(const BinaryBuffer& t)
{
    const char c = t[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// The tokens of drawing content that the scanner reads in place.
enum class Plain { None, Number, Painting };

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Most of a drawing's content is numbers and the operators that draw
// paths, clip or set colours, which change nothing the text needs but the
// operands: such a token is read in place at pos, without the token
// buffer, and pos moves past it and the blank behind it. None (pos
// unchanged) for every other token, and for one that does not end in a
// blank inside the block (the next content stream may be loaded there):
// those take the common road, which reads them the same way.
Plain plainToken(const CMemBlockTD& block, int& pos, const char*& text, int& length)
{
    const char* d = reinterpret_cast<const char*>(block.data);
    const int end = block.length;
    int p = pos;
    while (p < end && (d[p] == 0 || isSpace(d[p])))
        ++p;
    if (p >= end)
        return Plain::None;
    const int begin = p;
    Plain kind;
    if (isDigit(d[p]) || d[p] == '-' || d[p] == '.') {
        if (d[p] == '-')
            ++p;
        const int digits = p;
        while (p < end && (isDigit(d[p]) || d[p] == '.'))
            ++p;
        if (p == digits)
            return Plain::None;
        kind = Plain::Number;
    } else if (isLetter(d[p])) {
        while (p < end && p - begin < 4 && (isLetter(d[p]) || d[p] == '*'))
            ++p;
        kind = Plain::Painting;
    } else {
        return Plain::None;
    }
    if (p + 1 >= end || !isSpace(d[p]) || p - begin >= 256)
        return Plain::None;
    length = p - begin;
    text = d + begin;
    if (kind == Plain::Painting) {
        char op[5];
        std::memcpy(op, text, size_t(length));
        op[length] = 0;
        if (!IsGraphMarker(op))
            return Plain::None;
    }
    pos = p + 1;
    return kind;
}

// Charges the bytes of the running scan's block up to pos (the tokenizer
// may step one past its end) that are not charged yet. Only the bytes
// beyond the furthest point charged count: a byte is charged once however
// the scan and the text-object loop share the block between them.
void chargeTo(WorkInfoTD* work, int pos)
{
    ContentMeterTD* meter = work->pageInfo.meter;
    if (!meter)
        return;
    const int at = std::min(pos, meter->block->length);
    if (at > meter->charged) {
        work->contentScanned += at - meter->charged;
        meter->charged = at;
    }
}

// True once the document's content budget is spent: that stops this page
// and every later one.
bool documentSpent(WorkInfoTD* work)
{
    if (work->contentScanned <= ContentBudget(work))
        return false;
    PageInfoTD& page = work->pageInfo;
    page.stopped = PF_DOC_SPENT;
    page.scanTokens = page.tokenBudget;
    return true;
}

// The running scan for as long as a ProcAllContent_Sub call lasts.
class MeterScope
{
public:
    MeterScope(PageInfoTD& page, const CMemBlockTD* block)
        : page_(page), meter_{block, 0, page.meter}
    {
        page_.meter = &meter_;
    }
    ~MeterScope() { page_.meter = meter_.outer; }
    MeterScope(const MeterScope&) = delete;
    MeterScope& operator=(const MeterScope&) = delete;

private:
    PageInfoTD& page_;
    ContentMeterTD meter_;
};

} // namespace

int64_t ContentBudget(WorkInfoTD* work)
{
    if (work->contentBudget < 0) {
        // Proportional to the input, so that a small file drawing the
        // same content on every page cannot ask for unbounded work; the
        // floor keeps every sound document whole, shared forms and
        // backgrounds on each of thousands of pages included.
        const int64_t size = work->source ? int64_t(work->source->bytes.size()) : 0;
        work->contentBudget = std::max(PDF_DOC_CONTENT_FLOOR, size * PDF_DOC_CONTENT_PER_BYTE);
    }
    return work->contentBudget;
}

bool ContentStep(WorkInfoTD* work, int pos)
{
    chargeTo(work, pos);
    if (documentSpent(work))
        return false;
    PageInfoTD& page = work->pageInfo;
    if (++page.scanTokens > page.tokenBudget) {
        // Unless another budget already stopped the page (they stop it
        // by spending its tokens), the tokens themselves are what it ran
        // out of.
        if (!page.stopped)
            page.stopped = PF_PAGE_TOKENS;
        return false;
    }
    return walkStep(work);
}

bool ContentRefill(WorkInfoTD* work, const CMemBlockTD* block)
{
    ContentMeterTD* meter = work->pageInfo.meter;
    if (meter && meter->block == block) {
        chargeTo(work, block->length);
        meter->charged = 0;
    }
    return !documentSpent(work);
}

int IsGraphMarker(const char* op)
{
    // B F G J K M S W b c d f g h i j k l m n s v w y re f* b* B* sh W* cs CS
    // gs rg RG sc SC scn SCN ri, told apart by length and bytes: the scanner
    // asks for every operator it does not follow.
    const char a = op[0];
    if (!a)
        return 0;
    const char b = op[1];
    if (!b)
        return std::strchr("BFGJKMSWbcdfghijklmnsvwy", a) ? 1 : 0;
    const char c = op[2];
    if (!c) {
        switch (a) {
        case 'r':
            return b == 'e' || b == 'g' || b == 'i';
        case 'f':
        case 'b':
        case 'B':
        case 'W':
            return b == '*';
        case 's':
            return b == 'h' || b == 'c';
        case 'c':
            return b == 's';
        case 'C':
            return b == 'S';
        case 'g':
            return b == 's';
        case 'R':
            return b == 'G';
        case 'S':
            return b == 'C';
        default:
            return 0;
        }
    }
    if (op[3])
        return 0;
    return (a == 's' && b == 'c' && c == 'n') || (a == 'S' && b == 'C' && c == 'N');
}

int ProcTState(WorkInfoTD* work, GrpStaTD& gs, const char* op, int n, const char operands[9][256])
{
    if (n <= 0 || std::strlen(op) < 2)
        return PF_OK;
    const float v = toFloat(operands[0]);
    switch (op[1]) {
    case 'L':
        gs.leadingMove = -v;
        break;
    case 'c':
        gs.charSpace = v;
        break;
    case 'w':
        gs.wordSpace = v;
        break;
    case 'f': {
        gs.fontSize = v;
        std::strncpy(gs.fontName, operands[kNameSlot], sizeof gs.fontName - 1);
        gs.fontName[sizeof gs.fontName - 1] = 0;
        FontTD* font = nullptr;
        int index = -1;
        pfGetFontInfoPoint(work, operands[kNameSlot], work->curPageNo, &font, &index);
        if (font)
            gs.fontIndex = index;
        break;
    }
    default:
        break;
    }
    return PF_OK;
}

int ProcData(WorkInfoTD* work, CMemBlockTD* block, int* pos, int kind)
{
    if (kind == 1) {
        PageInfoTD& page = work->pageInfo;
        auto loop = page.textLoop ? page.textLoop : Content_GetText;
        // The text object's own failures stay inside it; a page that ran
        // out of room for its items is cut, and its caller is told so once
        // the page is done.
        if (loop(work, block, pos) == PF_PAGE_FULL)
            page.stopped = PF_PAGE_FULL;
    }
    return PF_OK;
}

int ProcAllContent_Sub(WorkInfoTD* work, CMemBlockTD* block, ContentQueue& queue)
{
    PageInfoTD& page = work->pageInfo;
    const int32_t savedLength = work->streamLength;
    work->streamLength = block->length;
    walkStart(work);
    MeterScope metered(page, block);
    char ops[9][256];
    ops[kNameSlot][0] = 0;
    int n = 0;
    int pos = 0;
    int rc = PF_OK;
    BinaryBuffer& t = page.scratch;
    BinaryBuffer body;
    bool pending = false; // t holds a token read ahead that still needs dispatching
    auto pushNumber = [&](const char* s, size_t length) {
        if (n == kNumSlots) {
            // Operators such as sc and scn may take more operands than
            // the slots hold: the oldest is dropped, the last ones are
            // what the operators read.
            std::memmove(ops[0], ops[1], sizeof ops[0] * (kNumSlots - 1));
            n = kNumSlots - 1;
        }
        std::memcpy(ops[n], s, length);
        ops[n][length] = 0;
        ++n;
    };
    while (pending || pos < block->length) {
        if (!pending) {
            if (!ContentStep(work, pos))
                break;
            const char* text = nullptr;
            int length = 0;
            const Plain plain = plainToken(*block, pos, text, length);
            if (plain == Plain::Number) {
                pushNumber(text, size_t(length));
                continue;
            }
            if (plain == Plain::Painting) {
                // Noted as the current name, as the common road notes it.
                std::memcpy(ops[kNameSlot], text, size_t(length));
                ops[kNameSlot][length] = 0;
                n = 0;
                continue;
            }
            if ((rc = GetBufcKeyHF(work, block, &pos, t)) != PF_OK)
                break;
        }
        pending = false;
        if (t.length() == 0 || t[0] == 0 || t.length() >= uint64_t(kMaxToken))
            break;
        const char c = t[0];
        if (c == '/') {
            setName(ops[kNameSlot], t, 1);
            setName(page.lastName, t, 1);
            n = 0;
        } else if (c == '(') {
            GetBufMatchKey(work, -1, reinterpret_cast<const char*>(block->data), "(", ")", body,
                           &pos, block->length);
            n = 0;
        } else if (isNumberToken(t) && IsNum(t)) {
            if (t.length() >= 256) {
                n = 0; // an over-long number is no operand
                continue;
            }
            pushNumber(t.c_str(), size_t(t.length()));
        } else if (t.length() == 2 && c == 'T') {
            ProcTState(work, currentState(work), t.c_str(), n, ops);
            n = 0;
        } else if (tokenIs(t, "q")) {
            pfProcDeviceState_q(work, &page.grpStack);
            n = 0;
        } else if (tokenIs(t, "Q")) {
            // A Q without its q leaves the bottom state current.
            pfProcDeviceState_Q(work, &page.grpStack);
            n = 0;
        } else if (tokenIs(t, "BT")) {
            ++page.btCount;
            ProcData(work, block, &pos, 1);
            n = 0;
        } else if (tokenIs(t, "Do")) {
            char* name = ops[kNameSlot];
            if (!name[0]) {
                name = page.lastName;
            }
            char copy[256];
            std::strcpy(copy, name);
            page.lastName[0] = 0;
            const int x = ProcXObjectContent(work, copy, nullptr, &queue);
            // A form that cannot be run is passed over; only exhausted
            // memory ends the page.
            if (x == PF_ERR_MEMORY) {
                rc = x;
                break;
            }
            ops[kNameSlot][0] = 0;
            n = 0;
        } else if (tokenIs(t, "cm")) {
            pfProcDeviceState_CM(work, &currentState(work).ctm, ops, n);
            n = 0;
        } else if (tokenIs(t, "[")) {
            int stored = 0, counted = 0;
            for (;;) {
                if (!ContentStep(work, pos))
                    break;
                if ((rc = GetBufcKeyHF(work, block, &pos, t)) != PF_OK)
                    break;
                if (t.length() == 0 || t[0] == 0 || !IsNum(t) || t.length() >= 256)
                    break;
                if (stored < kNumSlots) {
                    std::memcpy(ops[stored], t.c_str(), t.length());
                    ops[stored][t.length()] = 0;
                    ++stored;
                }
                ++counted;
            }
            if (rc)
                break;
            n = counted > kNumSlots ? 0 : stored;
            // The token behind the array: a number joins the operands
            // (the dash phase), anything else is dispatched as it is.
            if (tokenIs(t, "]")) {
                if ((rc = GetBufcKeyHF(work, block, &pos, t)) != PF_OK)
                    break;
            }
            if (t.length() > 0 && t[0] != 0 && IsNum(t) && t.length() < 256) {
                if (n < kNumSlots) {
                    std::memcpy(ops[n], t.c_str(), t.length());
                    ops[n][t.length()] = 0;
                    ++n;
                }
            } else if (t.length() > 0 && t[0] != 0) {
                pending = true;
            }
        } else if (tokenIs(t, "<<")) {
            // A property list: BDC's when BDC follows it.
            MarkedInlineProperties(work, block, &pos);
            n = 0;
        } else if (tokenIs(t, "BDC")) {
            MarkedBeginNamed(work, ops[kNameSlot]);
            n = 0;
        } else if (tokenIs(t, "BMC")) {
            MarkedBeginPlain(work);
            n = 0;
        } else if (tokenIs(t, "EMC")) {
            MarkedEnd(work);
            n = 0;
        } else if (tokenIs(t, "BI")) {
            GetinlineImageLength(work, block, &pos);
            if ((rc = GetBufcKeyHF(work, block, &pos, t)) != PF_OK)
                break;
            n = 0;
        } else {
            if (t.length() < 256)
                setName(ops[kNameSlot], t, 0);
            if (!IsGraphMarker(t.c_str()))
                setName(page.lastName, t, 0);
            n = 0;
        }
    }
    // What the last token took counts too.
    chargeTo(work, pos);
    work->streamLength = savedLength;
    return rc;
}

int ProcAllContent(WorkInfoTD* work, CMemBlockTD* block)
{
    PageInfoTD& page = work->pageInfo;
    ++page.scanDepth;
    ContentQueue queue;
    int rc = ProcAllContent_Sub(work, block, queue);
    // Forms deferred below the nesting limit run now, in the order met,
    // each with the graphics state it was met in. One that ran among the
    // last ten deferred runs is not run again.
    std::deque<int32_t> recent;
    while (!queue.empty()) {
        NextStatusOfProcAllContent e = std::move(queue.front());
        queue.pop_front();
        bool seen = rc != PF_OK;
        for (int32_t r : recent)
            seen = seen || r == e.objNum;
        if (!seen) {
            recent.push_back(e.objNum);
            while (recent.size() > 10)
                recent.pop_front();
            GrpStaStkTD saved = std::move(page.grpStack);
            page.grpStack = GrpStaStkTD();
            page.grpStack.pos = e.pos;
            page.grpStack.states = std::move(e.states);
            page.formPath.push_back(e.objNum);
            page.formDepth += 2;
            const int32_t savedNoCont = page.noContinuation;
            page.noContinuation = 1;
            PXObjRegistry* const savedRegistry = page.curXObjects;
            const int32_t savedPage = work->curPageNo;
            if (e.registry) {
                page.curXObjects = e.registry.get();
                work->curPageNo = e.pageNo;
            }
            rc = ProcAllContent_Sub(work, &e.block, queue);
            page.curXObjects = savedRegistry;
            work->curPageNo = savedPage;
            page.noContinuation = savedNoCont;
            page.formDepth -= 2;
            page.formPath.pop_back();
            page.grpStack = std::move(saved);
        }
        MemClear(&e.block);
    }
    --page.scanDepth;
    return rc;
}

int ProcContents(WorkInfoTD* work)
{
    PageInfoTD& page = work->pageInfo;
    std::istream* s = work->stream;
    const std::streamoff start = pftell(s);
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    // The block gets its storage from the first stream read into it, sized
    // to that stream: a block made ahead at the chunk size costs zeroing
    // 64 KiB on every page, and the inflate step replaces it anyway.
    CMemBlockTD block = {0, 0, 0, nullptr};
    int rc = PF_OK;
    if (tokenIs(t, "[")) {
        walkStart(work);
        for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
            objrTDEx r;
            *s >> r;
            s->clear();
            if (r.objNum > 0) {
                page.contentRefs.push_back(r);
                continue;
            }
            if ((rc = GetKey(s, t)) != PF_OK)
                break;
            if (tokenIs(t, "null"))
                continue;
            break; // "]", "endobj" or anything else ends the array
        }
        rc = PF_OK;
        CMemBlockTD one = {0, 0, 0, nullptr};
        while (page.nextContent < static_cast<int32_t>(page.contentRefs.size()) &&
               block.length < kContentChunk) {
            if ((rc = ProcPageContentStream(work, page.contentRefs[size_t(page.nextContent)],
                                            &one)) != PF_OK)
                break;
            ++page.nextContent;
            if (one.length > 0 && (rc = MemWriteData(&block, one.data, one.length)) != PF_OK)
                break;
            if ((rc = MemWriteData(&block, "\r", 1)) != PF_OK)
                break;
        }
        MemClear(&one);
    } else {
        pfseek(s, start, 0);
        rc = ProcUncompressCont(work, &block);
        // A stream that does not decode leaves the page without content;
        // the page's annotations still come.
        if (rc == FT_ERR_ZLIB)
            rc = PF_OK;
        if (rc)
            rc = PF_ERR_CONTENT;
        else
            rc = MemWriteData(&block, "\r", 1);
    }
    // A page without content still hands the scan a block with storage.
    if (rc == PF_OK && !block.data && MemInit(&block, 1))
        rc = PF_ERR_MEMORY;
    if (rc == PF_OK)
        rc = ProcAllContent(work, &block);
    MemClear(&block);
    return rc;
}

int ConvertCountedItem(WorkInfoTD* work, TxtTD* item)
{
    PageInfoTD& page = work->pageInfo;
    if (item->codes.length <= 0)
        return PF_OK;
    if (page.textRoom == 0) {
        page.stopped = PF_PAGE_FULL;
        return PF_PAGE_FULL;
    }
    // Roads other than ToUnicode give at most one character a code byte
    // and do not count: the item's bytes stand for them.
    const int64_t room = page.textRoom;
    const int64_t bytes = item->codes.length;
    const int rc = DeriveTheNormalCode(work, item);
    if (rc != 0 && rc != 1)
        return rc;
    if (room > 0 && page.textRoom == room)
        page.textRoom = std::max<int64_t>(room - bytes, 0);
    return PF_OK;
}

namespace {

// Scales each item's spacing and converts its codes into the caller's set,
// counting the characters they give against the page's budget: the item
// that passes it keeps what fitted (the ToUnicode road stops at the code
// that would pass it) and the items after it are dropped. The room left
// stays in page.textRoom for the page's form fields.
int convertPageItems(WorkInfoTD* work, bool scaleSpacing)
{
    PageInfoTD& page = work->pageInfo;
    page.textRoom = std::max<int64_t>(page.textBudget, 0);
    size_t kept = 0;
    int rc = PF_OK;
    for (TxtTD* item : page.txtList) {
        if (page.textRoom <= 0 && item->codes.length > 0) {
            page.stopped = PF_PAGE_FULL;
            break;
        }
        ++kept;
        if (scaleSpacing) {
            const CmTD& m = item->prop.matrix;
            const float a = m.a < 0 ? -m.a : m.a;
            const float c = m.c < 0 ? -m.c : m.c;
            const float scale = (a > c ? a : c) * 100 / 100;
            item->prop.charSpace *= scale;
            item->prop.wordSpace *= scale;
        }
        if ((rc = ConvertCountedItem(work, item)) != PF_OK)
            break;
    }
    if (kept < page.txtList.size())
        page.txtList.resize(kept);
    return rc;
}

} // namespace

int pfProcCurPageContents(WorkInfoTD* work, int contentsPos, int annotsPos)
{
    PageInfoTD& page = work->pageInfo;
    page.txtList.reserve(16);
    page.formDepth = 0;
    if (contentsPos > 0) {
        pfseek(work->stream, contentsPos, 0);
        if (int rc = GetObj(work, ProcContents))
            return rc;
    }
    if (annotsPos > 0) {
        // A damaged annotation ends the page's annotations, not the page:
        // the entries read before it stay, and the text stays.
        pfseek(work->stream, annotsPos, 0);
        (void)pfProcAnnotsCnts(work);
    }
    // The form fields of a page that has "Annots" (its widgets are there),
    // after the annotations, whose list finds widgets without "P".
    if (annotsPos > 0 && (page.pageOptions & 0x20)) {
        if (int rc = ProcCurPageAcroForm(work))
            return rc;
    }
    // The mode is the caller's, fixed for the document.
    const bool scaleSpacing = !deviceRecordMode(work);
    const int converted = convertPageItems(work, scaleSpacing);
    // The appearance text of the page's fields comes out with the page:
    // it takes what the page's own text left of the budget.
    if (converted == PF_OK && (page.pageOptions & 0x20))
        ChargeFormAppearances(work);
    page.textRoom = -1;
    if (converted != PF_OK)
        return converted;
    const int32_t options = page.pageOptions;
    if (options & 0x08) {
        if (int rc = ProcBoldText(work))
            return rc;
    }
    if (options & 0x02) {
        OrderTextByYXAxis(work);
        if (int rc = ProcBoldText(work))
            return rc;
    }
    if (options & 0x50) {
        ProcStrAndUnd(work);
        if (page.annots.size() >= 2 && !deviceRecordMode(work))
            AnnotsSorting(page.annots, 0, static_cast<int>(page.annots.size()) - 1);
    }
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
