// The interactive form's field table: the AcroForm dictionary's document
// entries and the breadth-first walk from "Fields" through "Kids".
//
// The walk keeps an explicit queue and a set of the object numbers it has
// visited, so cyclic or deep hierarchies cost no stack and every object is
// read once. A field that cannot be read is dropped and the walk goes on
// with the next one: one damaged field does not cost the document its
// form. Only memory exhaustion ends the walk.
#include "pf_form_internal.h"

#include <deque>
#include <unordered_set>

namespace DER_OVOZOZUZU {

// The record that holds the attributes depends on kind, so the union of field types is reached
// through this one switch. Null comes back for a kind outside the six and for a known kind whose
// record does not exist; convertField tests for it. The pointer leads into the record and dies
// with it in FreeAcroField.
AcroAttributeTD* fieldAttributes(AcroFormTD& f)
{
    switch (f.kind) {
    case ACRO_PUSHBUTTON:
        return f.button ? &f.button->attr : nullptr;
    case ACRO_CHECKBOX:
        return f.check ? &f.check->attr : nullptr;
    case ACRO_RADIO:
        return f.radio ? &f.radio->attr : nullptr;
    case ACRO_CHOICE:
        return f.choice ? &f.choice->attr : nullptr;
    case ACRO_TEXT:
        return f.text ? &f.text->attr : nullptr;
    case ACRO_SIGNATURE:
        return f.signature ? &f.signature->attr : nullptr;
    default:
        return nullptr;
    }
}

int fieldHasKids(const AcroFormTD& f)
{
    switch (f.kind) {
    case ACRO_PUSHBUTTON:
        return f.button ? f.button->hasKids : 0;
    case ACRO_CHECKBOX:
        return f.check ? f.check->hasKids : 0;
    case ACRO_RADIO:
        return f.radio ? f.radio->hasKids : 0;
    case ACRO_CHOICE:
        return f.choice ? f.choice->hasKids : 0;
    case ACRO_TEXT:
        return f.text ? f.text->hasKids : 0;
    default:
        return 0;
    }
}

// Consumes exactly one value from the stream: a string, a dictionary, an array with all it
// contains, or a single token.
int skipValue(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    if (opensString(t))
        return skipStringAfter(s, t);
    if (tokenIs(t, "<<"))
        return skipDictionary(work);
    if (tokenIs(t, "[")) {
        // depth counts open brackets: for "[ [ 1 ] 2 ]" it goes 1, 2, 1, 0 and the last bracket
        // returns. The end of the object also ends an unclosed array, without an error, so the
        // caller can go on.
        int depth = 1;
        for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
            if (int rc = GetKey(s, t))
                return rc;
            if (tokenIs(t, "["))
                ++depth;
            else if (tokenIs(t, "]") && --depth == 0)
                return PF_OK;
            else if (endsObject(t))
                return PF_OK;
            else if (tokenIs(t, "<<")) {
                if (int rc = skipDictionary(work))
                    return rc;
            } else if (int rc = skipStringAfter(s, t))
                return rc;
        }
    }
    return PF_OK;
}

namespace {

// A reference, or "[" and references up to the first item that is not one.
int readRefList(WorkInfoTD* work, std::vector<objrTDEx>& out)
{
    std::istream* s = work->stream;
    // A single reference is tried first. The "[" is read only after that attempt, so this relies
    // on readRef leaving an item that is no reference unread.
    objrTDEx r = readRef(s);
    if (r.objNum > 0) {
        out.push_back(r);
        return PF_OK;
    }
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    if (!tokenIs(t, "["))
        return PF_OK;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        // For "[5 0 R 7 0 R]" objects 5 and 7 are appended and the "]" yields no valid number,
        // which ends the loop. Entries are added to out, never cleared here; a caller that reuses
        // the vector empties it first.
        r = readRef(s);
        if (r.objNum < 1)
            break;
        out.push_back(r);
    }
    return PF_OK;
}

// Looks for the token "Kids" up to the end of the object.
bool findKids(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    BinaryBuffer t;
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (GetKey(s, t))
            return false;
        // Returning at once leaves the stream directly behind the key, where readRefList expects
        // the value to start. A read failure counts as "no kids", not as an error.
        if (tokenIs(t, "Kids"))
            return true;
        if (endsObject(t))
            return false;
        if (skipStringAfter(s, t))
            return false;
    }
    return false;
}

// The document entries of the AcroForm dictionary; the position behind
// "Fields" (-1 none).
int readFormDictionary(WorkInfoTD* work, std::streamoff& fieldsPos)
{
    std::istream* s = work->stream;
    AcroFormTblTD& tbl = work->acroForm;
    BinaryBuffer t;
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        if (endsObject(t))
            break;
        if (tokenIs(t, "Fields")) {
            // Only the position is kept. "DR" and "DA" may follow "Fields", and the walk over the
            // fields moves the stream to other objects, so the dictionary is read to its end
            // first.
            fieldsPos = pftell(s);
        } else if (tokenIs(t, "DR")) {
            if (int rc = GetObj(work, GetAcroFormDRInfo))
                return rc;
        } else if (tokenIs(t, "DA")) {
            // A default appearance the parser cannot use leaves the fields
            // readable: they resolve their fonts without it.
            const int rc = GetAcroDefaultAppear(work, &tbl.defaultAP);
            if (rc == PF_ERR_MEMORY)
                return rc;
        } else if (tokenIs(t, "SigFlags")) {
            if (int rc = GetKey(s, t))
                return rc;
            tbl.sigFlags = toInt(t);
        } else if (int rc = skipStringAfter(s, t)) {
            return rc;
        }
    }
    return PF_OK;
}

} // namespace

// Scans the object for its type and puts the stream back to where it began, because the parser
// chosen by DrawoutField reads the same object again. kind becomes -1 when no known "FT" is found
// in this object. On a read failure the stream is not put back and kind is not written.
int GetFieldType(WorkInfoTD* work, int* kind)
{
    std::istream* s = work->stream;
    const std::streamoff start = pftell(s);
    walkStart(work);
    int k = -1;
    bool button = false, flagsSeen = false;
    int flags = 0;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    // An array object has no type: its tokens are consumed and k stays -1.
    if (tokenIs(t, "[")) {
        for (int64_t budget = kLoopBudget; budget > 0 && !tokenIs(t, "]"); --budget) {
            if (int rc = GetKey(s, t))
                return rc;
            if (endsObject(t))
                break;
        }
    } else {
        for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
            if (endsObject(t))
                break;
            if (tokenIs(t, "FT")) {
                if (int rc = GetKey(s, t))
                    return rc;
                // "Btn" alone does not settle the kind, and "Ff" may stand before or after "FT",
                // so the decision waits until the scan is over. Each branch resets the other's
                // result, so a repeated "FT" lets the last known one win.
                if (tokenIs(t, "Btn")) {
                    button = true;
                    k = -1;
                } else if (tokenIs(t, "Ch") || tokenIs(t, "Sig") || tokenIs(t, "Tx")) {
                    button = false;
                    k = t[0] == 'C' ? ACRO_CHOICE : t[0] == 'S' ? ACRO_SIGNATURE : ACRO_TEXT;
                }
            } else if (tokenIs(t, "Ff")) {
                if (int rc = GetKey(s, t))
                    return rc;
                flags = toInt(t);
                flagsSeen = true;
            } else if (int rc = skipStringAfter(s, t)) {
                return rc;
            }
            if (int rc = GetKey(s, t))
                return rc;
        }
    }
    if (button) {
        // The pushbutton bit is tested first and wins when both are set. Flags of 65536 (0x10000)
        // give a pushbutton, 49152 (0xC000, which contains 0x8000) a radio button, and 0 or no
        // "Ff" a check box.
        if (flagsSeen && (flags & 0x10000))
            k = ACRO_PUSHBUTTON;
        else if (flagsSeen && (flags & 0x8000))
            k = ACRO_RADIO;
        else
            k = ACRO_CHECKBOX;
    }
    *kind = k;
    // The state bits go first: a scan that hit the end of the stream may have left it failed, and
    // a failed stream does not seek.
    s->clear();
    pfseek(s, start, 0);
    return PF_OK;
}

// Fills the last entry of the table, so the caller must have appended an empty one before the
// call. An object without a recognised type still returns PF_OK and keeps its entry, with only the
// reference set here.
int DrawoutField(WorkInfoTD* work)
{
    int kind = -1;
    if (int rc = GetFieldType(work, &kind))
        return rc;
    AcroFormTD* f = lastField(work);
    if (!f)
        return PF_OK;
    f->ref.objNum = work->pageInfo.curObj.objNum;
    f->ref.genNum = work->pageInfo.curObj.genNum;
    switch (kind) {
    case ACRO_PUSHBUTTON:
        return AddPushButton(work);
    case ACRO_CHECKBOX:
        return AddCheckBox(work);
    case ACRO_RADIO:
        return AddRadioButton(work);
    case ACRO_CHOICE:
        return AddChoiceBox(work);
    case ACRO_TEXT:
        return AddText(work);
    case ACRO_SIGNATURE:
        return AddSignature(work);
    default:
        return PF_OK;
    }
}

int AcroForm_AddToWorkInfo(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    std::streamoff fieldsPos = -1;
    if (int rc = readFormDictionary(work, fieldsPos))
        return rc;
    if (fieldsPos < 0)
        return PF_OK;
    // The dictionary scan has run past "Fields" to the end of the object, so the stream is cleared
    // and set back to the value.
    s->clear();
    pfseek(s, fieldsPos, 0);

    std::vector<objrTDEx> refs;
    if (int rc = readRefList(work, refs))
        return rc;
    std::deque<objrTDEx> queue(refs.begin(), refs.end());
    std::unordered_set<int32_t> visited;
    auto& fields = work->acroForm.fields;
    BinaryBuffer t;
    while (!queue.empty() && fields.size() < kMaxFormFields) {
        const objrTDEx r = queue.front();
        queue.pop_front();
        // The same object can be queued twice before it is read, since kids are checked against
        // visited only when they are pushed; the test is therefore repeated here.
        if (visited.count(r.objNum))
            continue;
        // Entered before the object is read: a reference that cannot be
        // reached is not tried again.
        visited.insert(r.objNum);
        if (MovetoObj(work, r) != PF_OK)
            continue;
        // Taken from work again after the move, because the stream that was current before
        // MovetoObj need not be the one the object is read from.
        s = work->stream;
        const std::streamoff start = pftell(s);
        refs.clear();
        int rc = GetKey(s, t);
        if (rc == PF_OK) {
            s->clear();
            pfseek(s, start, 0);
            // An object that is itself an array is read as a list of references from its start;
            // for a dictionary findKids first moves behind "Kids". The stream was rewound above so
            // that both see the whole object.
            if (tokenIs(t, "[") || findKids(work))
                rc = readRefList(work, refs);
        }
        // Kids are queued before the field itself is parsed, so they are still visited when their
        // parent is dropped below.
        for (const objrTDEx& k : refs)
            if (!visited.count(k.objNum))
                queue.push_back(k);
        s->clear();
        pfseek(s, start, 0);
        fields.emplace_back();
        rc = DrawoutField(work);
        if (rc != PF_OK) {
            // The records hang on plain pointers, so they must be released before the entry is
            // popped; popping alone would leak them.
            FreeAcroField(fields.back());
            fields.pop_back();
            RestoreFileStatus(work, std::streampos(0));
            if (rc == PF_ERR_MEMORY)
                return rc;
            continue;
        }
        const AcroFormTD& f = fields.back();
        // Widgets the field's parser has already taken in as kids are entered as visited, so their
        // queued references are passed over instead of becoming fields of their own. The lambda is
        // generic because the records have different types.
        auto enter = [&](const auto* rec) {
            if (rec)
                for (const auto& kid : rec->kids)
                    visited.insert(kid.page.objNum);
        };
        enter(f.button);
        enter(f.check);
        enter(f.radio);
        enter(f.choice);
        enter(f.text);
        RestoreFileStatus(work, std::streampos(0));
    }
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
