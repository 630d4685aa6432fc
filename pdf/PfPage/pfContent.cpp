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
#include <map>

namespace DER_OVOZOZUZU {

namespace {

constexpr int kContentChunk = 0x10000;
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

// ---- content streams that show no text -----------------------------------
//
// The page's own scan watches each stream of the page's /Contents from its
// first token to its last. One that shows no glyph, runs no form or image
// and no operator the scan does not follow, meets no marked content,
// begins and ends with no operand pending and outside a text object, and
// leaves the graphics-state stack (text state included) as it found it, is
// known by its object: met again, on any page, where the stack is the one
// it began with, it is passed over without being read, and only the text
// objects it opened and the names it left are taken over. A stream that
// sets a font is known only for the state it met (the font it sets may be
// the one that state had), and marked content reaches past the stream that
// opens it. A stream shared by every page as a background is so
// interpreted (and charged to the document's content budget) once.

int64_t streamKey(const objrTDEx& r)
{
    return int64_t(r.objNum) << 32 | uint32_t(r.genNum);
}

bool textFreeKnowable(const WorkInfoTD* work)
{
    return !deviceRecordMode(work) && !walkLimited(work);
}

bool sameState(const GrpStaTD& a, const GrpStaTD& b)
{
    return a.ctm.a == b.ctm.a && a.ctm.b == b.ctm.b && a.ctm.c == b.ctm.c && a.ctm.d == b.ctm.d &&
           a.ctm.e == b.ctm.e && a.ctm.f == b.ctm.f && a.clipObjects == b.clipObjects &&
           a.charSpace == b.charSpace && a.wordSpace == b.wordSpace &&
           std::strcmp(a.fontName, b.fontName) == 0 && a.fontIndex == b.fontIndex &&
           a.fontSize == b.fontSize && a.leadingMove == b.leadingMove &&
           a.renderMode == b.renderMode;
}

void copyName(char* to, const std::string& from)
{
    const size_t n = std::min(from.size(), size_t(255));
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

void watchStart(WorkInfoTD* work, int32_t span, const unsigned char* data, bool clean)
{
    PageInfoTD& page = work->pageInfo;
    auto& w = page.watch;
    w.active = true;
    w.clean = clean;
    w.startAtTop = false;
    w.span = span;
    w.index = page.spans[size_t(span)].index;
    w.data = data;
    w.items = page.txtList.size();
    w.counter = page.itemCounter;
    w.textObjects = page.btCount;
    w.advance = page.pendingAdvance;
    w.others = page.otherOperators;
    w.marked = page.markedOperators;
    const GrpStaStkTD& st = page.grpStack;
    w.stackPos = st.pos;
    w.ignoredSaves = st.ignoredSaves;
    const size_t kept = std::min(st.states.size(), size_t(std::max(st.pos, 0)) + 1);
    w.states.assign(st.states.begin(), st.states.begin() + std::ptrdiff_t(kept));
    w.lastName = page.lastName;
    w.nameSlot = page.scanNameSlot ? page.scanNameSlot : "";
}

// The watched stream is done; clean when its last token left no operand
// pending.
void watchEnd(WorkInfoTD* work, bool clean)
{
    PageInfoTD& page = work->pageInfo;
    auto& w = page.watch;
    if (!w.active)
        return;
    w.active = false;
    if (!clean || !w.clean || w.index < 0 ||
        w.index >= static_cast<int32_t>(page.contentRefs.size()))
        return;
    const objrTDEx ref = page.contentRefs[size_t(w.index)];
    const GrpStaStkTD& st = page.grpStack;
    // A page that ran out of room to decode its streams may have left
    // this one empty; a stream read a window at a time may show text in a
    // window after the one the watch ends in.
    if (ref.objNum < 1 || page.windowed || page.stopped != 0 ||
        page.scanTokens >= page.tokenBudget || work->streamsHeld != page.heldBefore ||
        !textFreeKnowable(work) || page.inTextObject || page.txtList.size() != w.items ||
        page.itemCounter != w.counter || page.pendingAdvance != w.advance ||
        page.otherOperators != w.others || page.markedOperators != w.marked ||
        st.pos != w.stackPos || st.ignoredSaves != w.ignoredSaves || st.pos < 0 ||
        st.states.size() < size_t(st.pos) + 1 || w.states.size() != size_t(st.pos) + 1)
        return;
    for (size_t i = 0; i < w.states.size(); ++i)
        if (!sameState(st.states[i], w.states[i]))
            return;
    TextFreeTD known;
    known.textObjects = page.btCount - w.textObjects;
    known.lastName = page.lastName;
    known.setsLastName = known.lastName != w.lastName;
    known.nameSlot = page.scanNameSlot ? page.scanNameSlot : "";
    known.setsNameSlot = known.nameSlot != w.nameSlot;
    known.entryStates = std::move(w.states);
    known.entryIgnoredSaves = w.ignoredSaves;
    work->textFreeStreams.emplace(streamKey(ref), std::move(known));
}

void takeNames(WorkInfoTD* work, const TextFreeTD& names)
{
    PageInfoTD& page = work->pageInfo;
    if (names.setsLastName)
        copyName(page.lastName, names.lastName);
    if (names.setsNameSlot && page.scanNameSlot)
        copyName(page.scanNameSlot, names.nameSlot);
}

// Where the stream's last byte that is not blank ends.
int32_t lastNonBlank(const CMemBlockTD& block, int32_t begin, int32_t end)
{
    const char* d = reinterpret_cast<const char*>(block.data);
    while (end > begin && (d[end - 1] == 0 || isSpace(d[end - 1])))
        --end;
    return end;
}

// A token read ahead of a load that the scan dispatches without reading
// further and that leaves no operand: any operator but those that open a
// text object or an inline image.
bool closesOperands(const BinaryBuffer& t)
{
    if (t.length() == 0 || !isLetter(t[0]))
        return false;
    return !tokenIs(t, "BT") && !tokenIs(t, "BI") && !tokenIs(t, "ID");
}

// Whether the scan's state where the page's next stream is loaded lets the
// streams there be passed over or looked at: between two tokens of the
// page's scan with no operand pending, or behind a token read ahead that
// leaves none (the ET that ends a text object included).
bool loadsCleanly(const PageInfoTD& page, const BinaryBuffer* pending)
{
    if (!pending)
        return page.scanOperands == 0 && !page.inTextObject;
    if (page.inTextObject)
        return tokenIs(*pending, "ET");
    return page.scanOperands >= 0 && closesOperands(*pending);
}

// The record of the page's content stream at index, when it is known to
// show no text; null otherwise.
const TextFreeTD* knownTextFree(WorkInfoTD* work, int32_t index)
{
    PageInfoTD& page = work->pageInfo;
    if (index < 0 || index >= static_cast<int32_t>(page.contentRefs.size()))
        return nullptr;
    const auto it = work->textFreeStreams.find(streamKey(page.contentRefs[size_t(index)]));
    return it == work->textFreeStreams.end() ? nullptr : &it->second;
}

// Whether the page's graphics-state stack is the one the stream began with
// when it was known: the stream leaves the state as it found it only then
// (it may set a font, a spacing or a matrix that the state it met already
// had).
bool meetsItsState(const PageInfoTD& page, const TextFreeTD& known)
{
    const GrpStaStkTD& st = page.grpStack;
    if (st.pos < 0 || st.ignoredSaves != known.entryIgnoredSaves ||
        known.entryStates.size() != size_t(st.pos) + 1 || st.states.size() < size_t(st.pos) + 1)
        return false;
    for (size_t i = 0; i < known.entryStates.size(); ++i)
        if (!sameState(st.states[i], known.entryStates[i]))
            return false;
    return true;
}

// A token read ahead of a load that changes the graphics state or the
// marked content once it is dispatched: the streams behind it cannot be
// matched against the state they will meet.
bool changesState(const BinaryBuffer& t)
{
    return tokenIs(t, "q") || tokenIs(t, "Q") || tokenIs(t, "cm") ||
           (t.length() == 2 && t[0] == 'T') || tokenIs(t, "BDC") || tokenIs(t, "BMC") ||
           tokenIs(t, "EMC");
}

} // namespace

void SkipTextFreeStreams(WorkInfoTD* work, const BinaryBuffer* pending)
{
    PageInfoTD& page = work->pageInfo;
    if (!page.pageBlock || work->textFreeStreams.empty() || !textFreeKnowable(work) ||
        !loadsCleanly(page, pending) || (pending && changesState(*pending)))
        return;
    bool skipped = false;
    for (;;) {
        const TextFreeTD* found = knownTextFree(work, page.nextContent);
        if (!found || !meetsItsState(page, *found))
            break;
        const TextFreeTD& known = *found;
        page.btCount += known.textObjects;
        if (pending || !page.scanNameSlot) {
            // The scan takes the names once the token read ahead is done.
            TextFreeTD& names = page.pendingNames;
            if (known.setsLastName) {
                names.lastName = known.lastName;
                names.setsLastName = true;
            }
            if (known.setsNameSlot) {
                names.nameSlot = known.nameSlot;
                names.setsNameSlot = true;
            }
            page.namesPending = true;
        } else {
            takeNames(work, known);
        }
        ++page.nextContent;
        skipped = true;
    }
    // The stream that the token read ahead ends cannot be told apart from
    // the ones passed over behind it.
    if (skipped && pending)
        page.watch.clean = false;
}

void ContentStreamLoaded(WorkInfoTD* work, const CMemBlockTD* block, const BinaryBuffer* pending)
{
    PageInfoTD& page = work->pageInfo;
    if (block != page.pageBlock)
        return;
    page.spans.assign(1, StreamSpanTD{page.nextContent - 1, 0,
                                      lastNonBlank(*block, 0, std::max(block->length - 1, 0))});
    if (!page.scanNameSlot)
        return;
    // Loaded inside a text object, an array or an inline image, the streams
    // on either side are not looked at.
    const bool inside =
        !loadsCleanly(page, pending) && (page.scanOperands < 0 || page.inTextObject);
    if (pending) {
        // The stream before it ends with the token read ahead: both are
        // looked at once that is dispatched.
        page.watch.startAtTop = true;
        page.watch.startSpoiled = inside;
        if (inside)
            page.watch.clean = false;
        return;
    }
    // Loaded by the scan itself between two tokens, with everything before
    // done.
    const bool clean = loadsCleanly(page, nullptr);
    watchEnd(work, false);
    watchStart(work, 0, block->data, clean);
}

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

int64_t DocTextBudget(WorkInfoTD* work)
{
    if (work->docTextBudget < 0) {
        // Proportional to the input, as the content budget is: text the
        // file holds once but draws again and again (a shared stream, a
        // form, an ActualText or a ToUnicode mapping standing for many
        // characters) stops here, however it is spread over the pages.
        const int64_t size = work->source ? int64_t(work->source->bytes.size()) : 0;
        work->docTextBudget = std::max(PDF_DOC_TEXT_FLOOR, size * PDF_DOC_TEXT_PER_BYTE);
    }
    return work->docTextBudget;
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
    case 'r':
        setRenderMode(gs, v);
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
        const bool outer = page.inTextObject;
        page.inTextObject = true;
        if (loop(work, block, pos) == PF_PAGE_FULL)
            page.stopped = PF_PAGE_FULL;
        page.inTextObject = outer;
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
    // The page's own scan watches the streams of its /Contents one by one.
    const bool pageScan = block == page.pageBlock;
    char* const outerSlot = page.scanNameSlot;
    auto& watch = page.watch;
    if (pageScan) {
        page.scanNameSlot = ops[kNameSlot];
        if (page.namesPending) {
            takeNames(work, page.pendingNames);
            page.namesPending = false;
            page.pendingNames = TextFreeTD();
        }
        if (!page.spans.empty())
            watchStart(work, 0, block->data, true);
    }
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
        if (pageScan && !pending) {
            if (watch.startAtTop) {
                // A stream was loaded behind the token just dispatched.
                watchEnd(work, n == 0);
                watch.startAtTop = false;
                if (page.namesPending) {
                    takeNames(work, page.pendingNames);
                    page.namesPending = false;
                    page.pendingNames = TextFreeTD();
                }
                if (!page.spans.empty())
                    watchStart(work, 0, block->data, pos == 0 && n == 0 && !watch.startSpoiled);
            }
            while (watch.active && size_t(watch.span) < page.spans.size() &&
                   pos >= page.spans[size_t(watch.span)].end) {
                const int32_t next = watch.span + 1;
                watchEnd(work, n == 0);
                if (size_t(next) < page.spans.size())
                    watchStart(work, next, block->data, n == 0);
            }
        }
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
            page.scanOperands = n;
            if ((rc = GetBufcKeyHF(work, block, &pos, t)) != PF_OK)
                break;
        }
        pending = false;
        if (t.length() == 0 || t[0] == 0)
            break;
        if (t.length() > uint64_t(kMaxContentToken)) {
            // A hex string's digits, a name or a number of tens of
            // kilobytes is no operand the scan follows: it is passed over,
            // and the page's text goes on behind it.
            n = 0;
            continue;
        }
        const char c = t[0];
        if (c == '/') {
            setName(ops[kNameSlot], t, 1);
            setName(page.lastName, t, 1);
            queue.nameFrom = -1;
            n = 0;
        } else if (c == '(') {
            GetBufMatchKey(work, -1, reinterpret_cast<const char*>(block->data), "(", ")", body,
                           &pos, block->length);
            ++page.otherOperators;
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
            queue.nameFrom = -1;
            ++page.otherOperators;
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
            page.scanOperands = -1;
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
            page.scanOperands = -1;
            ++page.otherOperators;
            GetinlineImageLength(work, block, &pos);
            if ((rc = GetBufcKeyHF(work, block, &pos, t)) != PF_OK)
                break;
            n = 0;
        } else {
            if (t.length() < 256)
                setName(ops[kNameSlot], t, 0);
            if (!IsGraphMarker(t.c_str())) {
                setName(page.lastName, t, 0);
                queue.nameFrom = -1;
                ++page.otherOperators;
            }
            n = 0;
        }
    }
    if (pageScan) {
        // The last stream ends with the content, or where the scan stopped
        // (which tells nothing of it).
        if (watch.startAtTop)
            watchEnd(work, false);
        else if (watch.active && size_t(watch.span) < page.spans.size() &&
                 pos >= page.spans[size_t(watch.span)].end && rc == PF_OK && !page.stopped)
            watchEnd(work, n == 0);
        watch.active = false;
        watch.startAtTop = false;
        page.scanNameSlot = outerSlot;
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
    // last ten deferred runs is not run again, nor one known by now to
    // show no text. Each draw is followed until the draws it deferred in
    // turn are done, so that a chain of forms that shows no text is known
    // to, however deep.
    std::deque<int32_t> recent;
    std::map<int32_t, int32_t> lastRun; // form object -> its draw that ran last
    while (!queue.entries.empty()) {
        NextStatusOfProcAllContent e = std::move(queue.entries.front());
        queue.entries.pop_front();
        bool seen = rc != PF_OK;
        for (int32_t r : recent)
            seen = seen || r == e.objNum;
        if (seen) {
            const auto ran = lastRun.find(e.objNum);
            QueuedDrawNotRun(work, queue, e.draw,
                             rc == PF_OK && ran != lastRun.end() ? ran->second : -1);
        } else if (!TakeKnownQueuedDraw(work, queue, e.draw)) {
            recent.push_back(e.objNum);
            while (recent.size() > 10)
                recent.pop_front();
            lastRun[e.objNum] = e.draw;
            GrpStaStkTD saved = std::move(page.grpStack);
            page.grpStack = GrpStaStkTD();
            page.grpStack.pos = e.pos;
            page.grpStack.states = std::move(e.states);
            page.formPath.push_back(e.objNum);
            page.formDepth += 2;
            const int32_t savedNoCont = page.noContinuation;
            page.noContinuation = 1;
            PXObjRegistry* const savedRegistry = page.curXObjects;
            PropertyDictTD* const savedProperties = page.curProperties;
            const int32_t savedPage = work->curPageNo;
            if (e.registry)
                page.curXObjects = e.registry;
            page.curProperties = e.properties;
            work->curPageNo = e.pageNo;
            const QueuedRunMarkTD mark = MarkQueuedRun(work, queue);
            queue.running = e.draw;
            queue.nameFrom = -1;
            // Run after its drawer's scan, the form is outside the
            // sequences that were open where it was drawn.
            MarkedTD drawerMarks = std::move(page.marked);
            page.marked = MarkedTD();
            rc = ProcAllContent_Sub(work, &e.block, queue);
            page.marked = std::move(drawerMarks);
            QueuedDrawRan(work, queue, e.draw, mark, rc);
            queue.running = -1;
            page.curXObjects = savedRegistry;
            page.curProperties = savedProperties;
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
        page.pageBlock = &block;
        page.spans.clear();
        page.heldBefore = work->streamsHeld;
        page.scanOperands = 0;
        page.inTextObject = false;
        SkipTextFreeStreams(work, nullptr);
        // A stream known to show no text ends the first load, so that it is
        // passed over where the scan reaches it.
        while (page.nextContent < static_cast<int32_t>(page.contentRefs.size()) &&
               block.length < kContentChunk &&
               !(block.length > 0 && knownTextFree(work, page.nextContent))) {
            if ((rc = ProcPageContentStream(work, page.contentRefs[size_t(page.nextContent)],
                                            &one)) != PF_OK)
                break;
            const int32_t begin = block.length;
            ++page.nextContent;
            // A long stream is not copied into the block: the block's few
            // bytes go in front of it instead, so that a page never holds
            // a stream of hundreds of megabytes twice.
            if (one.length >= kContentChunk) {
                if ((rc = MemPrepend(&one, block.data, block.length)) != PF_OK)
                    break;
                MemExchange(&block, &one);
            } else if (one.length > 0 &&
                       (rc = MemWriteData(&block, one.data, one.length)) != PF_OK) {
                break;
            }
            page.spans.push_back(StreamSpanTD{page.nextContent - 1, begin,
                                              lastNonBlank(block, begin, block.length)});
            if ((rc = MemWriteData(&block, "\r", 1)) != PF_OK)
                break;
            // The rest of a stream read a window at a time follows at the
            // end of the block, before any later stream.
            if (ReadsContentWindow(work, &one) || ReadsContentWindow(work, &block)) {
                page.window->block = &block;
                break;
            }
        }
        MemClear(&one);
    } else {
        pfseek(s, start, 0);
        rc = ProcUncompressContent(work, &block, true);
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
    page.pageBlock = nullptr;
    page.spans.clear();
    page.namesPending = false;
    page.pendingNames = TextFreeTD();
    page.window.reset();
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
// counting the characters they give against the room in page.textRoom
// (the page's budget, or what the document has left of its own when that
// is less): the item that passes it keeps what fitted (the ToUnicode road
// stops at the code that would pass it) and the items after it are
// dropped. The room left stays in page.textRoom for the page's form
// fields.
int convertPageItems(WorkInfoTD* work, bool scaleSpacing)
{
    PageInfoTD& page = work->pageInfo;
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
    // The page's characters come out of what the document has left too.
    const int64_t docLeft = std::max<int64_t>(DocTextBudget(work) - work->docTextGiven, 0);
    const int64_t room = std::min(std::max<int64_t>(page.textBudget, 0), docLeft);
    page.textRoom = room;
    const int converted = convertPageItems(work, scaleSpacing);
    // The appearance text of the page's fields comes out with the page:
    // it takes what the page's own text left of the budget.
    if (converted == PF_OK && (page.pageOptions & 0x20))
        ChargeFormAppearances(work);
    work->docTextGiven += room - std::max<int64_t>(page.textRoom, 0);
    if (page.stopped == PF_PAGE_FULL && page.textRoom <= 0 && docLeft < page.textBudget)
        page.stopped = PF_DOC_TEXT;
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
