// Readers of single annotation entries for callers that stand the input at
// the entry's value: the popup, a link's action, quadrilaterals, line
// endings, a callout line, point lists, and the Sound family's reader.
#include "PdfAnnots.h"
#include "PdfDocStructs.h"
#include "pf_internal.h"

#include <cstdlib>

namespace DER_OVOZOZUZU {

namespace {

// Gives the attributes of the annotation appended last, the one whose entries are being read, or
// null when the page has none yet, so callers must test the result.
AnnotsAttributeTD* lastAttr(WorkInfoTD* work)
{
    auto& list = work->pageInfo.annots;
    return list.empty() ? nullptr : GetAnnotAttribute(list.back());
}

} // namespace

int GetPopupInfo(WorkInfoTD* work)
{
    AnnotsAttributeTD* attr = lastAttr(work);
    if (!attr)
        return PF_OK; // no record to hold it
    AnnotPopupTD& popup = attr->popup;
    walkStart(work);
    BinaryBuffer t;
    // The budget and walkStep bound the loop on damaged input; running out is no error, and the
    // fields read so far stay.
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKey(work->stream, t))
            return rc;
        if (tokenIs(t, "endobj") || tokenIs(t, "obj"))
            break;
        // Which key was met has to be noted before the next GetKey overwrites t with the value.
        if (IsKey(t, "Type") || IsKey(t, "Subtype")) {
            const bool type = IsKey(t, "Type");
            if (int rc = GetKey(work->stream, t))
                return rc;
            if (!IsKey(t, type ? "Annot" : "Popup"))
                return PF_ERR_SYNTAX;
        } else if (IsKey(t, "Rect")) {
            // The shared reader interface takes its target as int*; GetRectangleSize must match
            // the type of popup.rect.
            if (int rc =
                    GetObjWithPara(work, reinterpret_cast<int*>(&popup.rect), GetRectangleSize))
                return rc;
        } else if (IsKey(t, "F")) {
            if (int rc = GetKey(work->stream, t))
                return rc;
            popup.flags = toInt(t);
        } else if (IsKey(t, "Open")) {
            if (int rc = GetKey(work->stream, t))
                return rc;
            // The token false leaves the flag as the record had it; any other value sets 1.
            popup.open = IsKey(t, "false") ? popup.open : 1;
        } else if (int rc = SkipStringValue(work->stream, t)) {
            // Reached only when passing over an unused key's value fails; a skip that returns 0
            // lets the loop go on.
            return rc;
        }
    }
    return PF_OK;
}

int ReadAnnotAction(WorkInfoTD* work, DataAction& action)
{
    return GetObjWithPara(work, reinterpret_cast<int*>(&action), ReadPDFAction);
}

int GetAnnotsAction(WorkInfoTD* work)
{
    auto& list = work->pageInfo.annots;
    if (list.empty())
        return PF_OK;
    AnnotsTD& a = list.back();
    // No reader of the list makes a link record; the action gets one.
    if (a.subtype == ANNOT_LINK && !a.link)
        a.link = new LinkAnnotTD();
    // Looked up after the link record is made, so that a link's new record can supply the
    // attributes.
    AnnotsAttributeTD* attr = GetAnnotAttribute(a);
    if (!attr)
        return PF_OK;
    return ReadAnnotAction(work, attr->action);
}

// Cuts the array into groups of eight numbers, one record each, and appends them to quads. Ten
// numbers give two records, the second holding the last two and six zeros.
int GetAnnots_QuadPoints(WorkInfoTD* work, std::vector<QuadPointsTD>& quads)
{
    std::istream* s = work->stream;
    if (int rc = FindKey(s, "[", 0))
        return rc;
    BinaryBuffer t;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        float v[8] = {};
        bool closed = false;
        int read = 0;
        for (int i = 0; i < 8; ++i, ++read) {
            if (int rc = GetKey(s, t))
                return rc;
            if (tokenIs(t, "]")) {
                // A short last group is filled with zeros; the array ends.
                closed = true;
                break;
            }
            // A token that is no number still uses up its place, which stays 0, so the later
            // coordinates keep their positions.
            if (IsNum(t))
                v[i] = toFloat(t);
        }
        // Zero when the bracket closes at once, so an empty array adds no record.
        if (read > 0)
            quads.push_back(QuadPointsTD{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
        if (closed)
            return PF_OK;
        // After a full group one token is read ahead to see whether the array ends; the position
        // lets it be read again as the next group's first number.
        const std::streamoff at = pftell(s);
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "]"))
            return PF_OK;
        // The read ahead may have hit the end of the input, and a stream in a failed state would
        // not seek.
        s->clear();
        pfseek(s, at, 0);
        // Tested after seeking back, so the object's end is left unread for the caller.
        if (tokenIs(t, "endobj") || tokenIs(t, "obj"))
            return PF_OK;
    }
    return PF_OK;
}

int GetLineEndType(std::istream* s, LineEndStyle* ends)
{
    // The stored code is the name's position plus one (Circle is 3), so the order must not change,
    // and the loop's bound of 9 must match the table.
    static const char* const kNames[] = {"Butt",       "Square",       "Circle",
                                         "Diamond",    "OpenArrow",    "ClosedArrow",
                                         "ROpenArrow", "RClosedArrow", "Slash"};
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    const bool array = tokenIs(t, "[");
    int index = 0;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (array) {
            if (int rc = GetKey(s, t))
                return rc;
            if (tokenIs(t, "]") || tokenIs(t, "endobj") || tokenIs(t, "obj"))
                break;
        }
        int code = 0;
        for (int k = 0; k < 9 && !code; ++k) {
            if (IsKey(t, kNames[k]))
                code = k + 1;
        }
        if (code && index < 2)
            (index == 0 ? ends->start : ends->end) = code;
        // None takes a place without storing a code: [/None /Slash] leaves start as it was and
        // sets end to 9.
        if (code || IsKey(t, "None"))
            ++index; // names beyond the second are read over
        if (!array)
            break;
    }
    return PF_OK;
}

int ReadAnnot_RC(WorkInfoTD*, int*)
{
    return PF_OK;
}

// The target must be the FreeTextAnnotTD itself, not its list. An opening bracket is simply passed
// over as no number, so reading may begin before or behind it.
int ReadAnnot_CL(WorkInfoTD* work, int* target)
{
    auto* rec = reinterpret_cast<FreeTextAnnotTD*>(target);
    BinaryBuffer t;
    int depth = 0;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (int rc = GetKey(work->stream, t))
            return rc;
        if (tokenIs(t, "<<")) {
            ++depth;
        } else if (tokenIs(t, ">>")) {
            // Ends at the close of the outermost dictionary opened here, or of one enclosing the
            // value; only deeper ones are stepped out of.
            if (depth < 2)
                break;
            --depth;
        } else if (tokenIs(t, "obj") || tokenIs(t, "endobj") || tokenIs(t, "]")) {
            break;
        } else if (IsNum(t)) {
            rec->calloutLine.push_back(toFloat(t));
        }
    }
    return PF_OK;
}

int ReadAnnots_CoordTD(WorkInfoTD* work, int* target)
{
    auto* points = reinterpret_cast<std::vector<CoordTD>*>(target);
    BinaryBuffer t;
    int depth = 0;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (int rc = GetKey(work->stream, t))
            return rc;
        // A positive result ends the list, zero means the token was only a bracket to count, and
        // anything else is content to read.
        const int nest = NestStep(t, "[", "]", depth);
        if (nest > 0)
            break;
        if (nest == 0)
            continue;
        if (IsNum(t)) {
            // Numbers are taken in pairs: 1 2 3 4 gives the points (1, 2) and (3, 4).
            CoordTD p;
            p.x = toFloat(t);
            if (int rc = GetKey(work->stream, t))
                return rc;
            p.y = toFloat(t);
            points->push_back(p);
        }
    }
    return PF_OK;
}

int ReadSoundAnnots(WorkInfoTD* work)
{
    auto& list = work->pageInfo.annots;
    if (list.empty())
        return PF_OK;
    auto* r = new SoundAnnotTD();
    // Attached before anything is read, so that an early return on an error leaves the record with
    // its annotation.
    list.back().sound = r;
    walkStart(work);
    BinaryBuffer t;
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKey(work->stream, t))
            return rc;
        // A result of 1 leaves the key's value to be skipped here, which keeps the next token read
        // a key.
        if (ReadAnnotCommAttribute(work, t, r->attr) == 1) {
            if (int rc = SkipStringValue(work->stream, t))
                return rc;
        }
        if (tokenIs(t, "endobj") || tokenIs(t, "obj"))
            break;
    }
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
