// The field readers by kind: each makes its field record, reads the
// field-level entries and then one widget record per element of "Kids" (or
// the field dictionary itself, its single widget). Also the option list of
// a choice field.
#include "PdfAnnots.h"
#include "pf_form_internal.h"

#include <memory>

namespace DER_OVOZOZUZU {

namespace {

// The numbers of "I" kept while reading it; the record holds the first.
constexpr int kMaxSelected = 256;

// The field-level scan of a field dictionary; own() handles the kind's keys
// and sets kidsPos behind "Kids".
template <class Own>
int readFieldDict(WorkInfoTD* work, AcroAttributeTD& attr, int32_t* hasKids,
                  std::streamoff& kidsPos, Own own)
{
    // The field dictionary is scanned with the shared keys tested first and the kind's own keys
    // last, so own() never sees "DA", "DR", "Subtype" or "H", nor "Kids" when hasKids is given.
    // "Kids" is only noted here. Its widgets are built by readWidgets after this scan has ended.
    walkStart(work);
    return scanDictionary(
        work,
        [&](const BinaryBuffer& t, bool& handled) -> int {
            // Taken from work for every key, since a reader called for an earlier key may have
            // moved to another object and replaced work->stream.
            std::istream* s = work->stream;
            if (tokenIs(t, "DA")) {
                attr.hasDA = 1;
                return GetAcroDefaultAppear(work, &attr.defaultAP);
            }
            if (tokenIs(t, "DR"))
                return GetObj(work, GetAcroFormDRInfo);
            // The signature reader passes a null hasKids; "Kids" then falls through to its own()
            // and is not recorded. Otherwise the position directly behind the key is kept with the
            // value unread, and a second "Kids" would replace the first.
            if (hasKids && tokenIs(t, "Kids")) {
                *hasKids = 1;
                kidsPos = pftell(s);
                return PF_OK;
            }
            // The value has to be consumed with the key because names arrive without their slash.
            // In "/H /I" of a choice field the value would otherwise look like the key "I", and in
            // "/H /P" of a signature like the page entry "P".
            if (tokenIs(t, "Subtype") || tokenIs(t, "H")) {
                BinaryBuffer dropped;
                return GetKey(s, dropped);
            }
            // Cleared only for keys that are not shared, so own() sets it again for what it
            // consumes and leaves the rest to the scan.
            handled = false;
            return own(t, handled);
        },
        true);
}

// One element of "Kids": a reference is followed to its object (one that
// cannot be reached is passed over), a direct dictionary is read in place.
int readKid(WorkInfoTD* work, int* record, int (*builder)(WorkInfoTD*, int*))
{
    std::istream* s = work->stream;
    const std::streamoff start = pftell(s);
    const objrTDEx r = readRef(s);
    if (r.objNum > 0) {
        const std::streamoff behind = pftell(s);
        const CurObjTD saved = work->pageInfo.curObj;
        // An unreachable kid still returns PF_OK with the input behind its reference, so the loop
        // in readWidgets goes on to the next element.
        if (MovetoObj(work, r) != PF_OK) {
            pfseek(work->stream, behind, 0);
            return PF_OK;
        }
        // The result is held until position and curObj are put back. A builder that fails
        // therefore also leaves the input behind the reference, and the next direct dictionary is
        // attributed to the object that really holds it.
        const int rc = builder(work, record);
        RestoreFileStatus(work, std::streampos(behind));
        work->pageInfo.curObj = saved;
        return rc;
    }
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    // Neither a reference nor a dictionary: the element is stepped over and adds no widget record.
    if (!tokenIs(t, "<<"))
        return skipStringAfter(s, t);
    // The builder expects to read the "<<" itself, so the token that was only looked at is given
    // back. clear() comes first because an istream does not seek while its fail bit is set.
    s->clear();
    pfseek(s, start, 0);
    return builder(work, record);
}

// Steps 4 to 8 of every field reader but the signature's: the widgets.
int readWidgets(WorkInfoTD* work, int* record, int32_t hasKids, std::streamoff fieldStart,
                std::streamoff kidsPos, int (*builder)(WorkInfoTD*, int*))
{
    std::istream* s = work->stream;
    s->clear();
    pfseek(s, fieldStart, 0);
    // Without "Kids" the builder reads the field dictionary a second time from its start, now for
    // the widget entries, and its error code goes back unchanged.
    if (!hasKids || kidsPos < 0)
        return builder(work, record);
    pfseek(s, kidsPos, 0);
    const objrTDEx r = readRef(s);
    std::streamoff behind = -1;
    const CurObjTD saved = work->pageInfo.curObj;
    // "Kids" may itself be a reference to an array. Failing to reach that array is an error for
    // the whole field, unlike a single lost kid, which readKid passes over.
    if (r.objNum > 0) {
        behind = pftell(s);
        if (int rc = MovetoObj(work, r)) {
            pfseek(work->stream, fieldStart, 0);
            return rc;
        }
        s = work->stream;
    }
    BinaryBuffer t;
    int rc = GetKey(s, t);
    if (rc == PF_OK && tokenIs(t, "[")) {
        for (int64_t budget = kLoopBudget; budget > 0; --budget) {
            // The position is taken before the token so that readKid gets the whole element. In
            // "[12 0 R 15 0 R]" the first GetKey yields "12"; seeking back to q lets readRef see
            // "12 0 R".
            const std::streamoff q = pftell(s);
            if ((rc = GetKey(s, t)) != PF_OK)
                break;
            if (tokenIs(t, "]") || endsObject(t))
                break;
            if (tokenIs(t, "["))
                continue; // nested arrays hold no widgets of this field
            if (!walkStep(work))
                break;
            s->clear();
            pfseek(s, q, 0);
            if ((rc = readKid(work, record, builder)) != PF_OK)
                break;
            s = work->stream;
        }
    }
    if (behind >= 0) {
        RestoreFileStatus(work, std::streampos(behind));
        work->pageInfo.curObj = saved;
    }
    // A read error, from the array or from inside a widget, ends the list but not the field: the
    // widgets built so far stay and the caller sees success. Other errors are passed on.
    return rc == PF_ERR_READ ? PF_OK : rc;
}

// Attaches a new record to the last field and sets the field's kind; slot is the member pointer
// that selects where it goes. The slot is overwritten without looking at its old content, so it is
// meant to be filled once per field. Returns null when there is no field.
template <class Record>
Record* makeRecord(WorkInfoTD* work, int32_t kind, Record* AcroFormTD::*slot)
{
    AcroFormTD* f = lastField(work);
    if (!f)
        return nullptr;
    f->kind = kind;
    f->*slot = new Record();
    return f->*slot;
}

// The widget builders: a widget record with its defaults whose page is the
// object that holds it until "P" says otherwise.
template <class Kid, class Record>
int buildKid(WorkInfoTD* work, Record* rec, int (*reader)(Kid&, WorkInfoTD*))
{
    rec->kids.emplace_back();
    // Copied before the reader runs, because following references inside the widget changes
    // curObj.
    const objrTDEx own{work->pageInfo.curObj.objNum, work->pageInfo.curObj.genNum};
    rec->kids.back().page = own;
    const int rc = reader(rec->kids.back(), work);
    // The element is looked up again after the reader, since a reference into the vector would not
    // survive its growth. A widget whose reader failed stays in the list with the page it has by
    // then.
    Kid& kid = rec->kids.back();
    if (rc == PF_OK && !kid.hasPage)
        kid.page = own;
    return rc;
}

// A field reader: the record made and attached first, the field-level
// entries (own() the kind's keys), then the widgets.
template <class Record, class Own>
int readField(WorkInfoTD* work, int32_t kind, Record* AcroFormTD::*slot,
              int (*builder)(WorkInfoTD*, int*), Own own)
{
    Record* rec = makeRecord(work, kind, slot);
    if (!rec)
        return PF_OK;
    // Must be taken before the scan: readWidgets returns here when the field is its own widget.
    const std::streamoff start = pftell(work->stream);
    std::streamoff kids = -1;
    int rc = readFieldDict(
        work, rec->attr, &rec->hasKids, kids,
        [&](const BinaryBuffer& t, bool& handled) -> int { return own(*rec, t, handled); });
    // An error among the field-level entries means no widgets are built, but the record stays
    // attached with what was read up to then.
    if (rc)
        return rc;
    // The record travels as int* and the builder casts it back unchecked, so slot and builder in a
    // readField call must belong to the same kind.
    return readWidgets(work, reinterpret_cast<int*>(rec), rec->hasKids, start, kids, builder);
}

// Gives GetArrayIntValue its limit while keeping the signature GetObjWithPara calls. The target
// must hold kMaxSelected numbers.
int readSelected(WorkInfoTD* work, int* target)
{
    return GetArrayIntValue(work, target, kMaxSelected);
}

} // namespace

int GetPushButtonKidsInformation(WorkInfoTD* work, int* record)
{
    return buildKid(work, reinterpret_cast<AcroButtonTD*>(record), GetPushButtonKidsInfo);
}

int GetCheckBoxKidsInformation(WorkInfoTD* work, int* record)
{
    return buildKid(work, reinterpret_cast<AcroCheckTD*>(record), GetCheckBoxKidsInfo);
}

int GetRadioButtonKidsInformation(WorkInfoTD* work, int* record)
{
    return buildKid(work, reinterpret_cast<AcroRadioTD*>(record), GetRadioButtonKidsInfo);
}

int GetChoiceBoxKidsInformation(WorkInfoTD* work, int* record)
{
    return buildKid(work, reinterpret_cast<AcroChoiceTD*>(record), GetChoiceBoxKidsInfo);
}

int GetTextKidsInformation(WorkInfoTD* work, int* record)
{
    return buildKid(work, reinterpret_cast<AcroTextTD*>(record), GetTextKidsInfo);
}

// A push button has no field-level keys of its own, so only the shared ones are read before the
// widgets.
int AddPushButton(WorkInfoTD* work)
{
    return readField(work, ACRO_PUSHBUTTON, &AcroFormTD::button, GetPushButtonKidsInformation,
                     [](AcroButtonTD&, const BinaryBuffer&, bool& handled) -> int {
                         handled = false;
                         return PF_OK;
                     });
}

int AddCheckBox(WorkInfoTD* work)
{
    return readField(work, ACRO_CHECKBOX, &AcroFormTD::check, GetCheckBoxKidsInformation,
                     [&](AcroCheckTD& r, const BinaryBuffer& t, bool& handled) -> int {
                         handled = tokenIs(t, "V");
                         // The outcome is not passed on: whatever becomes of "V", the scan
                         // continues and the widgets are still read.
                         if (handled)
                             GetSimpleString(work, &r.value);
                         return PF_OK;
                     });
}

int AddRadioButton(WorkInfoTD* work)
{
    return readField(work, ACRO_RADIO, &AcroFormTD::radio, GetRadioButtonKidsInformation,
                     [&](AcroRadioTD& r, const BinaryBuffer& t, bool& handled) -> int {
                         handled = true;
                         if (tokenIs(t, "V")) {
                             BinaryBuffer v;
                             if (int rc = GetKey(work->stream, v))
                                 return rc;
                             r.value = v;
                             return PF_OK;
                         }
                         if (tokenIs(t, "Opt"))
                             return skipValue(work);
                         handled = false;
                         return PF_OK;
                     });
}

int AddChoiceBox(WorkInfoTD* work)
{
    return readField(work, ACRO_CHOICE, &AcroFormTD::choice, GetChoiceBoxKidsInformation,
                     [&](AcroChoiceTD& r, const BinaryBuffer& t, bool& handled) -> int {
                         handled = true;
                         if (tokenIs(t, "DV"))
                             return GetMatchString(work, &r.defaultValue, nullptr);
                         if (tokenIs(t, "V"))
                             return GetMatchString(work, &r.value, nullptr);
                         if (tokenIs(t, "I")) {
                             // The whole list is read; the record keeps the first.
                             std::unique_ptr<int[]> list(new int[kMaxSelected]());
                             // The buffer starts zeroed, so a list that yields no number gives
                             // index 0, the same as a chosen first option. For "[3 5]" the record
                             // keeps 3.
                             const int rc = GetObjWithPara(work, list.get(), readSelected);
                             r.selectedIndex = list[0];
                             return rc;
                         }
                         if (tokenIs(t, "Opt"))
                             return GetObjWithPara(work, reinterpret_cast<int*>(&r),
                                                   GetChoiceBoxOpt);
                         if (tokenIs(t, "BS"))
                             return skipValue(work);
                         handled = false;
                         return PF_OK;
                     });
}

int AddText(WorkInfoTD* work)
{
    return readField(work, ACRO_TEXT, &AcroFormTD::text, GetTextKidsInformation,
                     [&](AcroTextTD& r, const BinaryBuffer& t, bool& handled) -> int {
                         std::istream* s = work->stream;
                         handled = true;
                         BinaryBuffer v;
                         if (tokenIs(t, "FT")) {
                             if (int rc = GetKey(s, v))
                                 return rc;
                             // Any other type stops the reader before its widgets. The test runs
                             // only when the key is present, so a dictionary without "FT" passes.
                             return tokenIs(v, "Tx") ? PF_OK : int(PF_ERR_SYNTAX);
                         }
                         if (tokenIs(t, "V"))
                             return GetMatchString(work, &r.value, nullptr);
                         if (tokenIs(t, "MaxLen")) {
                             if (int rc = GetKey(s, v))
                                 return rc;
                             // Any other value, "null" included, leaves maxLength at its default.
                             if (IsNum(v) && !tokenIs(v, "null"))
                                 r.maxLength = toInt(v);
                             return PF_OK;
                         }
                         handled = false;
                         return PF_OK;
                     });
}

// Signatures do not go through readField: there is no widget pass, and page and colours are read
// from the field dictionary into the record itself.
int AddSignature(WorkInfoTD* work)
{
    AcroSignatureTD* rec = makeRecord(work, ACRO_SIGNATURE, &AcroFormTD::signature);
    if (!rec)
        return PF_OK;
    std::streamoff kids = -1;
    int rc = readFieldDict(
        work, rec->attr, nullptr, kids, [&](const BinaryBuffer& t, bool& handled) -> int {
            std::istream* s = work->stream;
            handled = true;
            BinaryBuffer v;
            if (tokenIs(t, "FT")) {
                if (int r = GetKey(s, v))
                    return r;
                return tokenIs(v, "Sig") ? PF_OK : int(PF_ERR_SYNTAX);
            }
            if (tokenIs(t, "P")) {
                rec->hasPage = 1;
                GetPageObj(work, &rec->page);
                return PF_OK;
            }
            if (tokenIs(t, "MK")) {
                // Only the two colours of the field.
                return scanDictionary(work, [&](const BinaryBuffer& k, bool& done) -> int {
                    ColorTDEx* c = tokenIs(k, "BC")   ? &rec->attr.borderColor
                                   : tokenIs(k, "BG") ? &rec->attr.backgroundColor
                                                      : nullptr;
                    // Tells the nested scan about the "MK" key only; the outer handled stays true
                    // for "MK" as a whole.
                    done = c != nullptr;
                    return c ? GetObjWithPara(work, reinterpret_cast<int*>(&c->red), GetColorInfo)
                             : PF_OK;
                });
            }
            // GetSignatureInfo is handed no record. It runs after makeRecord has attached rec to
            // the last field.
            if (tokenIs(t, "V"))
                return GetObj(work, GetSignatureInfo);
            handled = false;
            return PF_OK;
        });
    // Without "P" the field's own reference stands in for the page. This is done before rc is
    // returned, so a failed scan leaves it set too.
    if (!rec->hasPage)
        rec->page = lastField(work)->ref;
    return rc;
}

int GetChoiceBoxOpt(WorkInfoTD* work, int* record)
{
    auto* rec = reinterpret_cast<AcroChoiceTD*>(record);
    return GetAcroOption(work, rec->options);
}

// Appends to options without clearing it. A plain string fills only displayText, a pair fills
// exportValue and then displayText: "[(Red) [(us) (United States)]]" adds one entry showing "Red"
// and one exporting "us" and showing "United States". Running out of budget or walk steps returns
// PF_OK with the entries so far.
int GetAcroOption(WorkInfoTD* work, std::vector<ChBoxOptionListTD>& options)
{
    std::istream* s = work->stream;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    // This error passes up through the field scan, so a choice field with such an "Opt" gets no
    // widgets.
    if (!tokenIs(t, "["))
        return PF_ERR_SYNTAX;
    walkStart(work);
    // A string element at the input (its opener not yet read) into out.
    auto readString = [&](CMemBlockTD* out) {
        const std::streamoff p = pftell(s);
        BinaryBuffer open;
        if (int rc = GetKey(s, open))
            return rc;
        // GetMatchString needs the opener still unread, so the look ahead is undone. An element
        // that is not a string costs one token and leaves out untouched: "[1 (One)]" sets only
        // displayText.
        s->clear();
        pfseek(s, p, 0);
        if (!opensString(open))
            return GetKey(s, open);
        return GetMatchString(work, out, nullptr);
    };
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        const std::streamoff p = pftell(s);
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "]") || endsObject(t))
            break;
        ChBoxOptionListTD entry;
        int rc = PF_OK;
        if (tokenIs(t, "[")) {
            rc = readString(&entry.exportValue);
            if (rc == PF_OK)
                rc = readString(&entry.displayText);
            // Up to the pair's closing bracket.
            for (int64_t b = kLoopBudget; rc == PF_OK && b > 0; --b) {
                if ((rc = GetKey(s, t)) != PF_OK || tokenIs(t, "]") || endsObject(t))
                    break;
                // Further elements of the pair are dropped, strings as a whole, so that a bracket
                // inside one is not taken for the pair's end.
                rc = skipStringAfter(s, t);
            }
        } else if (opensString(t)) {
            s->clear();
            pfseek(s, p, 0);
            rc = readString(&entry.displayText);
        }
        // Added before rc is looked at, so a partly read entry is kept. A token that is neither
        // array nor string also adds an entry, with neither text read.
        options.push_back(entry);
        if (rc)
            return rc;
        s = work->stream;
    }
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
