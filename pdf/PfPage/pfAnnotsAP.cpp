// Appearance streams: the text an appearance stream shows (run through the
// page interpreter beside the page's own state), the "AP" dictionary and
// the bounding box and matrix of its streams, and default-appearance
// strings.
#include "PdfAnnots.h"
#include "PdfText.h"
#include "pf_internal.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace DER_OVOZOZUZU {

namespace {

// The page state an appearance run works beside. Everything is moved or
// swapped out and back: the page's own items are never copied.
struct SavedPageState {
    explicit SavedPageState(WorkInfoTD* w) : work(w)
    {
        PageInfoTD& p = w->pageInfo;
        itemCounter = p.itemCounter;
        p.itemCounter = 0;
        itemMap.swap(p.itemMap);
        txtList.swap(p.txtList);
        lastItemOfFont.swap(p.lastItemOfFont);
        grpStack = std::move(p.grpStack);
        p.grpStack = GrpStaStkTD();
        p.grpStack.states.emplace_back();
        p.grpStack.pos = 0;
        noContinuation = p.noContinuation;
        p.noContinuation = 1; // never the page's next content stream
        formRuns = p.formRuns;
        scanTokens = p.scanTokens;
        p.formRuns = 0;
        p.scanTokens = 0;
        carryState = p.carryState;
        p.carryState = 0;
        marked = std::move(p.marked);
        p.marked = MarkedTD();
    }
    ~SavedPageState()
    {
        PageInfoTD& p = work->pageInfo;
        p.itemCounter = itemCounter;
        p.itemMap.swap(itemMap);
        // The run's records stay taken in the page's pool and return to it
        // with the page's own when the page ends.
        p.txtList.swap(txtList);
        p.lastItemOfFont.swap(lastItemOfFont);
        p.grpStack = std::move(grpStack);
        p.noContinuation = noContinuation;
        p.formRuns = formRuns;
        p.scanTokens = scanTokens;
        p.carryState = carryState;
        p.marked = std::move(marked);
    }
    WorkInfoTD* work;
    int32_t itemCounter;
    std::map<int32_t, std::pair<int32_t, int32_t>> itemMap;
    std::vector<TxtTD*> txtList;
    std::vector<int32_t> lastItemOfFont;
    GrpStaStkTD grpStack;
    int32_t noContinuation;
    int32_t formRuns;
    int64_t scanTokens;
    int32_t carryState;
    MarkedTD marked;
};

// A line break between two items: by x for vertical writing, else by y,
// when they lie a font size or more apart.
bool newLine(const TxtTD& a, const TxtTD& next)
{
    const float size = next.prop.fontSize;
    if (next.prop.vertical)
        return std::fabs(a.prop.x - next.prop.x) >= size;
    return std::fabs(a.prop.y - next.prop.y) >= size;
}

} // namespace

namespace {

// The page's character room for the time an appearance's items are
// converted: the room left when a page's conversion is running, else a
// whole page's budget (set-up runs the appearances of form fields before
// any page). What the run spends is handed on; the page's cut mark is
// the page's own again afterwards.
class ChargedRun
{
public:
    explicit ChargedRun(PageInfoTD& p)
        : page_(p), outerRoom_(p.textRoom), outerStopped_(p.stopped),
          start_(p.textRoom >= 0 ? p.textRoom : std::max<int64_t>(p.textBudget, 0))
    {
        page_.textRoom = start_;
        page_.stopped = 0;
    }
    ~ChargedRun()
    {
        page_.textRoom = outerRoom_ >= 0 ? page_.textRoom : outerRoom_;
        page_.stopped = outerStopped_;
    }
    ChargedRun(const ChargedRun&) = delete;
    ChargedRun& operator=(const ChargedRun&) = delete;

    void report(AppearanceChargeTD* charge, bool dropped) const
    {
        if (!charge)
            return;
        charge->units = start_ - page_.textRoom;
        charge->cut = dropped || page_.stopped == PF_PAGE_FULL;
    }

private:
    PageInfoTD& page_;
    int64_t outerRoom_;
    int32_t outerStopped_;
    int64_t start_;
};

} // namespace

int ProcAnnotsAPStream(WorkInfoTD* work, APInfoTD&, CMemBlockTD& content, const RectTD&,
                       CMemBlockTD* text, AppearanceChargeTD* charge)
{
    SavedPageState saved(work);
    PageInfoTD& p = work->pageInfo;
    CMemBlockTD block = content;
    block.position = 0;
    int rc = ProcAllContent(work, &block);
    if (charge)
        *charge = AppearanceChargeTD();
    if (p.txtList.empty())
        return rc;
    rc = PF_OK;
    const bool scale = !deviceRecordMode(work);
    const size_t n = p.txtList.size();
    ChargedRun run(p);
    bool dropped = false;
    for (size_t i = 0; i < n; ++i) {
        TxtTD* item = p.txtList[i];
        if (!item)
            continue;
        TxtTD scratch;
        if ((rc = pfOutTxtToPageTD(work, &scratch, item)) != PF_OK)
            return rc;
        if (scale) {
            const CmTD& m = item->prop.matrix;
            const float a = std::fabs(m.a), c = std::fabs(m.c);
            const float s = (a > c ? a : c) * 100 / 100;
            item->prop.charSpace *= s;
            item->prop.wordSpace *= s;
        }
        if (scratch.prop.langName[0])
            stringcpy(item->prop.langName, scratch.prop.langName, sizeof item->prop.langName - 1);
        const int converted = ConvertCountedItem(work, item);
        if (converted == PF_PAGE_FULL) {
            // Nothing of this item or the ones after it.
            dropped = true;
            break;
        }
        if (converted == PF_ERR_MEMORY)
            return converted;
        if (!text)
            continue;
        if (item->codes.length > 0 && item->codes.data) {
            if ((rc = MemWriteData(text, item->codes.data, item->codes.length)) != PF_OK)
                return rc;
        }
        const TxtTD* next = nullptr;
        for (size_t k = i + 1; k < n && !next; ++k)
            next = p.txtList[k];
        if (next && newLine(*item, *next)) {
            if ((rc = MemWriteData(text, "\r\n", 2)) != PF_OK)
                return rc;
        }
    }
    run.report(charge, dropped);
    return PF_OK;
}

void AdjustPoint(RectTD* rect, CoordTD* point)
{
    if (!rect || !point)
        return;
    point->x += rect->x1;
    point->y += rect->y1;
}

int GetAnnotsAPInfo(WorkInfoTD* work, APInfoTD& appearance)
{
    // Only the stream's bounding box and matrix are kept: its data is not
    // read here.
    std::istream* s = work->stream;
    const std::streamoff p0 = pftell(s);
    objrTDEx ref;
    *s >> ref;
    if (ref.objNum < 1) {
        // A state dictionary: its entries are read over by the caller and
        // the "AP" entries after it still count.
        s->clear();
        pfseek(s, p0, 0);
        return PF_OK;
    }
    const std::streamoff behind = pftell(s);
    const CurObjTD savedObj = work->pageInfo.curObj;
    if (int rc = MovetoObj(work, ref)) {
        work->stream->clear();
        pfseek(work->stream, behind, 0);
        return rc;
    }
    walkStart(work);
    BinaryBuffer t;
    int rc = PF_OK;
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if ((rc = GetKey(work->stream, t)) != PF_OK)
            break;
        if (tokenIs(t, "stream") || tokenIs(t, "endobj") || tokenIs(t, "obj"))
            break;
        if (IsKey(t, "BBox"))
            rc = GetObjWithPara(work, reinterpret_cast<int*>(appearance.bbox), GetBBoxInfo);
        else if (IsKey(t, "Matrix"))
            rc = GetObjWithPara(work, reinterpret_cast<int*>(appearance.matrix), GetMatrixInfo);
        else
            rc = SkipStringValue(work->stream, t);
        if (rc != PF_OK)
            break;
    }
    RestoreFileStatus(work, std::streampos(behind));
    work->pageInfo.curObj = savedObj;
    return rc;
}

int ReadAnnotsAPType(WorkInfoTD* work, int* target)
{
    auto* info = reinterpret_cast<AppearInfoTD*>(target);
    walkStart(work);
    BinaryBuffer t;
    int depth = 0;
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKey(work->stream, t))
            return rc;
        const int nest = NestStep(t, "<<", ">>", depth);
        if (nest > 0)
            break;
        if (nest == 0)
            continue;
        if (depth == 1 && (IsKey(t, "N") || IsKey(t, "R") || IsKey(t, "D"))) {
            // Only the "AP" dictionary's own keys: the entries of a state
            // dictionary (depth 2) are read over.
            std::vector<APInfoTD>& list = t[0] == 'N'   ? info->normal
                                          : t[0] == 'R' ? info->rollover
                                                        : info->down;
            APInfoTD ap;
            const int rc = GetAnnotsAPInfo(work, ap);
            ap.state = 0;
            list.push_back(ap);
            if (rc)
                return rc;
        }
    }
    return PF_OK;
}

int ReadAnnotDefaultAppear(WorkInfoTD* work, CMemBlockTD& da, AnnotsDefaultAPTD* out)
{
    if (!out || !da.data || da.length <= 0)
        return PF_OK;
    const char* bytes = reinterpret_cast<const char*>(da.data);
    const int end = da.length;
    int pos = 0;
    std::vector<float> ops;
    BinaryBuffer t;
    walkStart(work);
    auto first = [&](float& v) {
        if (ops.empty())
            return false;
        v = ops[0];
        return true;
    };
    auto truncated = [&](int32_t& field) {
        float v;
        if (first(v) && std::isfinite(v) && std::fabs(v) < 2147483520.0f)
            field = static_cast<int32_t>(v);
    };
    while (pos < end && walkStep(work)) {
        if (int rc = GetBufKeyHF(bytes, &pos, end, t))
            return rc;
        if (IsNum(t)) {
            ops.push_back(toFloat(t));
            continue;
        }
        if (tokenIs(t, "[")) {
            for (;;) {
                if (pos >= end)
                    return PF_OK;
                if (int rc = GetBufKeyHF(bytes, &pos, end, t))
                    return rc;
                if (ops.size() >= 5)
                    return PF_ERR_SYNTAX;
                if (tokenIs(t, "]"))
                    break;
                if (IsNum(t))
                    ops.push_back(toFloat(t));
            }
            continue;
        }
        float v;
        if (tokenIs(t, "Tf")) {
            if (first(v))
                out->fontSize = v == 0 ? 12.0f : v;
            FontTD* font = nullptr;
            int index = -1;
            if (out->fontName.length() > 0)
                pfGetFontInfoPoint(work, out->fontName.c_str(), work->curPageNo, &font, &index);
            if (font)
                out->fontIndex = index;
        } else if (tokenIs(t, "rg")) {
            if (ops.size() >= 3) {
                out->color.red = ops[0];
                out->color.green = ops[1];
                out->color.blue = ops[2];
                out->colorSet = 1;
            }
        } else if (tokenIs(t, "g") || tokenIs(t, "G")) {
            if (first(v)) {
                out->color.red = out->color.green = out->color.blue = v;
                out->colorSet = 1;
            }
        } else if (tokenIs(t, "Tc")) {
            truncated(out->Tc);
        } else if (tokenIs(t, "Tw")) {
            truncated(out->Tw);
        } else if (tokenIs(t, "Tz")) {
            truncated(out->Tz);
        } else if (tokenIs(t, "TL")) {
            truncated(out->TL);
        } else if (tokenIs(t, "Ts")) {
            truncated(out->Ts);
        } else if (tokenIs(t, "Tr")) {
            truncated(out->Tr);
        } else if (out->fontSize < 0.01f) {
            if (t.length() == 0)
                break;
            BinaryBuffer name = t;
            int len = static_cast<int>(name.length());
            if (work->passWord.encryptState != 0)
                GetNormalCode(name, len);
            else
                GetOctalCode(name, len);
            FilterTheSpecialChar(name, len);
            out->fontName =
                BinaryBuffer(name.c_str(), static_cast<unsigned long>(std::max(0, len)));
        }
        ops.clear();
    }
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
