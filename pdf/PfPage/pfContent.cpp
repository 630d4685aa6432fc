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
#include "PdfPage.h"
#include "PdfText.h"
#include "pf_internal.h"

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

bool budgetLeft(WorkInfoTD* work)
{
    return ++work->pageInfo.scanTokens <= kMaxPageTokens && walkStep(work);
}

} // namespace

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
        auto loop = work->pageInfo.textLoop ? work->pageInfo.textLoop : Content_GetText;
        loop(work, block, pos);
    }
    return PF_OK;
}

int ProcAllContent_Sub(WorkInfoTD* work, CMemBlockTD* block, ContentQueue& queue)
{
    PageInfoTD& page = work->pageInfo;
    const int32_t savedLength = work->streamLength;
    work->streamLength = block->length;
    walkStart(work);
    char ops[9][256];
    ops[kNameSlot][0] = 0;
    int n = 0;
    int pos = 0;
    int rc = PF_OK;
    BinaryBuffer& t = page.scratch;
    BinaryBuffer body;
    bool pending = false; // t holds a token read ahead that still needs dispatching
    while (pending || pos < block->length) {
        if (!pending) {
            if (!budgetLeft(work))
                break;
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
            if (n == kNumSlots) {
                // Operators such as sc and scn may take more operands than
                // the slots hold: the oldest is dropped, the last ones are
                // what the operators read.
                std::memmove(ops[0], ops[1], sizeof ops[0] * (kNumSlots - 1));
                n = kNumSlots - 1;
            }
            std::memcpy(ops[n], t.c_str(), t.length());
            ops[n][t.length()] = 0;
            ++n;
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
                if (!budgetLeft(work))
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
    for (TxtTD* item : page.txtList) {
        if (scaleSpacing) {
            const CmTD& m = item->prop.matrix;
            const float a = m.a < 0 ? -m.a : m.a;
            const float c = m.c < 0 ? -m.c : m.c;
            const float scale = (a > c ? a : c) * 100 / 100;
            item->prop.charSpace *= scale;
            item->prop.wordSpace *= scale;
        }
        if (item->codes.length > 0) {
            const int rc = DeriveTheNormalCode(work, item);
            if (rc != 0 && rc != 1)
                return rc;
        }
    }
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
