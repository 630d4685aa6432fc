// The widget readers of each field kind, the entries every field and widget
// dictionary shares, and the signature dictionary.
//
// A widget dictionary is read up to its own closing ">>" (keys inside
// nested dictionaries are still taken as the widget's), so a widget given
// as a direct dictionary inside "Kids" does not run on into its
// neighbours.
#include "PdfAnnots.h"
#include "PdfFont.h"
#include "pf_form_internal.h"

#include <cstring>

namespace DER_OVOZOZUZU {

namespace {

// Reads a form widget's dictionary key by key into the record of its field kind. The reader of a
// kind hands its own key handler to readWidget, which offers a key first to an early hook, then to
// GetAcroFormCommAttribute, then to that handler. Handlers read the values themselves from
// work->stream, so the input position is the state they share, and a value left half read is
// looked at as further keys. Signature dictionaries take a separate path: GetSignatureInfo fills
// the record of the last field in the form table.
constexpr size_t kMaxByteRange = 1024;

// The colour record goes to GetColorInfo through the address of its first member, because
// GetObjWithPara hands its callback a plain int pointer. The target must therefore be a whole
// ColorTDEx and not a lone number.
int readColor(WorkInfoTD* work, ColorTDEx& c)
{
    return GetObjWithPara(work, reinterpret_cast<int*>(&c.red), GetColorInfo);
}

// Reads n tokens and drops them, stopping at the first failed read. Callers use it for values of
// known length: a name is one token, and a reference such as 12 0 R is three.
int skipTokens(std::istream* s, int n)
{
    BinaryBuffer t;
    for (int i = 0; i < n; ++i)
        if (int rc = GetKey(s, t))
            return rc;
    return PF_OK;
}

// The "MK" dictionary: the kind's handler sees every key inside it; the
// colours and the rotation are common to all kinds.
template <class Handler> int readMK(WorkInfoTD* work, AcroAttributeTD& attr, Handler handler)
{
    // The scan counts depth from zero for the "MK" value alone, so it ends at that dictionary's
    // own closing mark and the widget's scan goes on behind it.
    return scanDictionary(work, [&](const BinaryBuffer& t, bool& handled) -> int {
        if (tokenIs(t, "BC"))
            return readColor(work, attr.borderColor);
        if (tokenIs(t, "BG"))
            return readColor(work, attr.backgroundColor);
        if (tokenIs(t, "R")) {
            BinaryBuffer v;
            if (int rc = GetKey(work->stream, v))
                return rc;
            attr.rotation = toInt(v);
            return PF_OK;
        }
        // Cleared before the handler runs, so a handler that leaves the flag alone reports the key
        // as not its own and the scan then reads a string over whole.
        handled = false;
        return handler(t, handled);
    });
}

// The page reference of "P".
void readPage(WorkInfoTD* work, int32_t& hasPage, objrTDEx& page)
{
    // The flag records that a "P" key was met. GetPageObj returns nothing, so hasPage says nothing
    // about whether a page was found.
    hasPage = 1;
    GetPageObj(work, &page);
}

// The loop every widget reader shares: early keys, then the common
// entries, then the kind's own keys. An error of the common reader is not
// reported (the key is then offered to the kind's keys).
template <class Early, class Own>
int readWidget(WorkInfoTD* work, AcroAttributeTD& attr, objrTDEx ref, Early early, Own own)
{
    // The scan below runs with its limit on and counts tokens with walkStep, so the count is
    // started afresh for this widget.
    walkStart(work);
    return scanDictionary(
        work,
        [&](BinaryBuffer& t, bool& handled) -> int {
            handled = false;
            if (int rc = early(t, handled))
                return rc;
            // The common reader answers 1 for a key it does not know and an error code for a value
            // it cannot read. Both lead to the kind's own handler, which for that reason may see a
            // key such as "V" that the common reader tried first. Note that ref was copied at the
            // call: a "P" entry met during the scan changes the record's page but not this ref.
            if (handled || GetAcroFormCommAttribute(work, attr, t, ref) == PF_OK) {
                handled = true;
                return PF_OK;
            }
            return own(t, handled);
        },
        true);
}

// Stands in for the early hook in kinds that have no key to take before the common reader.
auto noEarly = [](const BinaryBuffer&, bool& handled) -> int {
    handled = false;
    return PF_OK;
};

// Checks that the next token is the wanted name. A mismatch is an error and not a skip: it passes
// up through scanDictionary and ends the whole widget, so a check box with "FT" Tx is refused with
// PF_ERR_SYNTAX.
int expectType(std::istream* s, const char* want)
{
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    return tokenIs(t, want) ? PF_OK : PF_ERR_SYNTAX;
}

// Check boxes and radio buttons share their widget record.
int readOnOffWidget(AcroCheckKidsTD& kid, WorkInfoTD* work, bool checkBox)
{
    AcroAttributeTD& attr = kid.attr;
    // "AP" has to be taken here, before the common reader, which would accept it through
    // GetAcroFormAP. On/off widgets need GetAPOnAndOffAP instead, as it also receives stateNames.
    auto early = [&](const BinaryBuffer& t, bool& handled) -> int {
        handled = tokenIs(t, "AP");
        if (!handled)
            return PF_OK;
        return scanDictionary(work, [&](const BinaryBuffer& k, bool& done) -> int {
            // "N" and "D" choose the list that receives the appearances. Another key gives a null
            // list and is passed over as unhandled.
            std::vector<APInfoTD>* list = tokenIs(k, "N")   ? &attr.appearances.normal
                                          : tokenIs(k, "D") ? &attr.appearances.down
                                                            : nullptr;
            done = list != nullptr;
            return list ? GetAPOnAndOffAP(work, attr, *list, kid.stateNames) : PF_OK;
        });
    };
    auto own = [&](const BinaryBuffer& t, bool& handled) -> int {
        std::istream* s = work->stream;
        handled = true;
        BinaryBuffer v;
        if (tokenIs(t, "FT"))
            return expectType(s, "Btn");
        // The value must be consumed although it is not kept. "H" may have the value P or T, which
        // would otherwise be taken for the page or the field name.
        if (tokenIs(t, "H") || tokenIs(t, "DV"))
            return skipTokens(s, 1);
        if (tokenIs(t, "P")) {
            readPage(work, kid.hasPage, kid.page);
            return PF_OK;
        }
        if (tokenIs(t, "MK")) {
            return readMK(work, attr, [&](const BinaryBuffer& k, bool& done) -> int {
                done = tokenIs(k, "CA");
                if (!done)
                    return PF_OK;
                // For the caption (4) the tokens are "(" and "4": the style becomes "check" and
                // the rest of the string is read up to its ")". For an empty caption the second
                // token is already ")", and reading on for another one would run into the keys
                // behind it.
                if (checkBox) {
                    // The ZapfDingbats character the box is checked with.
                    BinaryBuffer open, c;
                    if (int rc = GetKey(work->stream, open))
                        return rc;
                    if (int rc = GetKey(work->stream, c))
                        return rc;
                    static const struct {
                        const char* code;
                        const char* style;
                    } kStyles[] = {{"4", "check"},   {"8", "cross"},  {"l", "circle"},
                                   {"u", "diamond"}, {"n", "square"}, {"H", "star"}};
                    for (const auto& st : kStyles)
                        if (tokenIs(c, st.code))
                            kid.checkStyle = st.style;
                    if (tokenIs(open, "(") && !tokenIs(c, ")")) {
                        BinaryBuffer rest;
                        return GetMatchKey(work->stream, "(", ")", rest);
                    }
                    return PF_OK;
                }
                // A radio button's caption is not kept. Since done is already true, the scan will
                // not skip the string itself, so it is read over here; otherwise its words would
                // be taken for keys.
                BinaryBuffer open;
                if (int rc = GetKey(work->stream, open))
                    return rc;
                return skipStringAfter(work->stream, open);
            });
        }
        // Comes into play only after the common reader has failed on "V", since readWidget asks
        // that one first.
        if (tokenIs(t, "V")) {
            GetSimpleString(work, &kid.stateNames);
            return PF_OK;
        }
        if (tokenIs(t, "AS")) {
            if (int rc = GetKey(s, v))
                return rc;
            // A state other than Off marks the button as selected. Off leaves the flag as it is
            // and does not reset it, so the record has to start out unselected.
            if (!tokenIs(v, "Off"))
                kid.selected = 1;
            return PF_OK;
        }
        handled = false;
        return PF_OK;
    };
    return readWidget(work, attr, kid.page, early, own);
}

} // namespace

// Reads the value of one key, with the input standing just behind the key. PF_OK means the value
// was consumed, 1 that the key is unknown and nothing was read, and another result that reading
// failed, possibly partway through the value.
int GetAcroFormCommAttribute(WorkInfoTD* work, AcroAttributeTD& attr, BinaryBuffer& key,
                             const objrTDEx ref)
{
    std::istream* s = work->stream;
    BinaryBuffer t;
    if (tokenIs(key, "Rect"))
        return GetObjWithPara(work, reinterpret_cast<int*>(attr.rect), GetRectangleSize);
    // Both keys start with F, so the second character picks the target: "Ff" goes to fieldFlags
    // and "F" to annotFlags.
    if (tokenIs(key, "Ff") || tokenIs(key, "F")) {
        if (int rc = GetKey(s, t))
            return rc;
        (key[1] == 'f' ? attr.fieldFlags : attr.annotFlags) = toInt(t);
        return PF_OK;
    }
    if (tokenIs(key, "BS"))
        return GetAcroBorderStyle(work, &attr);
    if (tokenIs(key, "DA")) {
        // Set before the string is read, so the flag stays set even when GetAcroDefaultAppear
        // fails.
        attr.hasDA = 1;
        return GetAcroDefaultAppear(work, &attr.defaultAP);
    }
    if (tokenIs(key, "DR"))
        return GetObj(work, GetAcroFormDRInfo);
    if (tokenIs(key, "AP"))
        return GetAcroFormAP(work, &attr, &attr.appearances);
    if (tokenIs(key, "T"))
        return GetMatchString(work, &attr.name, nullptr);
    if (tokenIs(key, "TU"))
        return GetMatchString(work, &attr.tooltip, nullptr);
    // The value is read into a scratch block only to move the input past it. The block is released
    // on success and on failure alike, and the caller's record does not receive the value.
    if (tokenIs(key, "V")) {
        CMemBlockTD dropped = {0, 0, 0, nullptr};
        const int rc = GetMatchString(work, &dropped, nullptr);
        MemClear(&dropped);
        return rc;
    }
    // At widget level "CA" is the opacity. The caption of the same name lies inside "MK", which
    // the button readers scan separately through readMK.
    if (tokenIs(key, "CA")) {
        if (int rc = GetKey(s, t))
            return rc;
        attr.opacity = toFloat(t);
        return PF_OK;
    }
    // The last argument 0 asks for the bytes as written, without conversion. They are copied into
    // annotName before the scratch block is released; an empty name leaves annotName unchanged.
    if (tokenIs(key, "NM")) {
        CMemBlockTD name = {0, 0, 0, nullptr};
        const int rc = GetAnnotsMatchString(work, &name, ref, 0);
        if (rc == PF_OK && name.length > 0 && name.data)
            attr.annotName = BinaryBuffer(reinterpret_cast<const char*>(name.data),
                                          static_cast<unsigned long>(name.length));
        MemClear(&name);
        return rc;
    }
    // Not an error code: it tells the caller that the key is still unread and may be offered
    // elsewhere.
    return 1;
}

int GetPushButtonKidsInfo(AcroButtonKidsTD& kid, WorkInfoTD* work)
{
    AcroAttributeTD& attr = kid.attr;
    auto own = [&](const BinaryBuffer& t, bool& handled) -> int {
        std::istream* s = work->stream;
        handled = true;
        if (tokenIs(t, "FT"))
            return expectType(s, "Btn");
        if (tokenIs(t, "P")) {
            readPage(work, kid.hasPage, kid.page);
            return PF_OK;
        }
        if (tokenIs(t, "H"))
            return skipTokens(s, 1);
        if (tokenIs(t, "MK")) {
            // Captions of the three button states are stored apart. The handler claims the key
            // first and withdraws the claim at its end, so a new key needs a return of its own
            // above that point.
            return readMK(work, attr, [&](const BinaryBuffer& k, bool& done) -> int {
                done = true;
                BinaryBuffer v;
                if (tokenIs(k, "CA"))
                    return GetMatchString(work, &kid.normalCaption, nullptr);
                if (tokenIs(k, "AC"))
                    return GetMatchString(work, &kid.downCaption, nullptr);
                if (tokenIs(k, "RC"))
                    return GetMatchString(work, &kid.rolloverCaption, nullptr);
                if (tokenIs(k, "TP")) {
                    if (int rc = GetKey(work->stream, v))
                        return rc;
                    kid.captionPosition = toInt(v);
                    return PF_OK;
                }
                // These icons are references, such as 12 0 R. The three tokens must go together:
                // an R left in the input would be taken by readMK for the rotation key.
                if (tokenIs(k, "IX") || tokenIs(k, "RI"))
                    return skipTokens(work->stream, 3);
                done = false;
                return PF_OK;
            });
        }
        handled = false;
        return PF_OK;
    };
    return readWidget(work, attr, kid.page, noEarly, own);
}

// The flag passed on changes just the treatment of the "CA" caption in "MK": a check box derives
// its style from it, a radio button reads over it.
int GetCheckBoxKidsInfo(AcroCheckKidsTD& kid, WorkInfoTD* work)
{
    return readOnOffWidget(kid, work, true);
}

int GetRadioButtonKidsInfo(AcroRadioKidsTD& kid, WorkInfoTD* work)
{
    return readOnOffWidget(kid, work, false);
}

int GetChoiceBoxKidsInfo(AcroChoiceKidsTD& kid, WorkInfoTD* work)
{
    AcroAttributeTD& attr = kid.attr;
    auto own = [&](const BinaryBuffer& t, bool& handled) -> int {
        std::istream* s = work->stream;
        handled = true;
        if (tokenIs(t, "FT"))
            return expectType(s, "Ch");
        if (tokenIs(t, "P")) {
            readPage(work, kid.hasPage, kid.page);
            return PF_OK;
        }
        // The options are not stored here. skipValue passes the array as one unit, nested pairs
        // included, so nothing inside it reaches the key handler.
        if (tokenIs(t, "Opt"))
            return skipValue(work);
        // Claims no key of its own, so colours and rotation are kept and a caption string is read
        // over by the scan.
        if (tokenIs(t, "MK"))
            return readMK(work, attr, [](const BinaryBuffer&, bool& done) -> int {
                done = false;
                return PF_OK;
            });
        handled = false;
        return PF_OK;
    };
    return readWidget(work, attr, kid.page, noEarly, own);
}

int GetTextKidsInfo(AcroTextKidsTD& kid, WorkInfoTD* work)
{
    AcroAttributeTD& attr = kid.attr;
    auto own = [&](const BinaryBuffer& t, bool& handled) -> int {
        std::istream* s = work->stream;
        handled = true;
        if (tokenIs(t, "MK"))
            return readMK(work, attr, [](const BinaryBuffer&, bool& done) -> int {
                done = false;
                return PF_OK;
            });
        if (tokenIs(t, "P")) {
            readPage(work, kid.hasPage, kid.page);
            return PF_OK;
        }
        if (tokenIs(t, "Q")) {
            BinaryBuffer v;
            if (int rc = GetKey(s, v))
                return rc;
            // Values outside 0 to 2 are consumed but ignored: "Q" 1 sets quadding to 1, while "Q"
            // 5 leaves it unchanged.
            if (tokenIs(v, "0") || tokenIs(v, "1") || tokenIs(v, "2"))
                kid.quadding = toInt(v);
            return PF_OK;
        }
        handled = false;
        return PF_OK;
    };
    return readWidget(work, attr, kid.page, noEarly, own);
}

// Keeps nothing from the dictionary. The scan serves to bring the input to its end, with strings
// read over whole.
int Read_AcroSigProp_Build(WorkInfoTD* work)
{
    return scanDictionary(work, [](const BinaryBuffer&, bool& handled) -> int {
        handled = false;
        return PF_OK;
    });
}

// Needs the signature's field to be the last one in the table, with its record already created. In
// other cases it returns PF_OK without reading anything, so the input stays in front of the
// dictionary.
int GetSignatureInfo(WorkInfoTD* work)
{
    AcroFormTD* field = lastField(work);
    if (!field || field->kind != ACRO_SIGNATURE || !field->signature)
        return PF_OK;
    AcroSignatureTD& sig = *field->signature;
    const AcroFormTblTD& tbl = work->acroForm;
    return scanDictionary(work, [&](const BinaryBuffer& t, bool& handled) -> int {
        std::istream* s = work->stream;
        int rc = PF_OK;
        if (tokenIs(t, "Type")) {
            rc = expectType(s, "Sig");
        } else if (tokenIs(t, "Name")) {
            rc = GetMatchString(work, &sig.signerName, nullptr);
        } else if (tokenIs(t, "Location")) {
            rc = GetMatchString(work, &sig.location, nullptr);
        } else if (tokenIs(t, "ContactInfo")) {
            rc = GetMatchString(work, &sig.contactInfo, nullptr);
        } else if (tokenIs(t, "Contents")) {
            AcroDefaultAPTD da;
            bool use = true;
            // The field's own default appearance wins over the form's. The form's is used only
            // when the form has resource fonts: with firstDRFont and endDRFont both 0 the range is
            // empty and the text is skipped.
            if (sig.attr.hasDA)
                da = sig.attr.defaultAP;
            else if (tbl.firstDRFont >= tbl.endDRFont)
                use = false;
            else
                da = tbl.defaultAP;
            if (!use) {
                rc = skipValue(work);
            } else {
                // Font 0 is the fallback when the appearance names no font in the list. An empty
                // list has no font 0 either and ends the reader, which keeps the index used below
                // valid.
                int font = 0;
                if (GetFontIndex(work->fontList, &da) == PF_OK)
                    font = da.fontIndex;
                else if (work->fontList.empty())
                    return int(PF_ERR_ID);
                // Marks where the new text begins. With 10 bytes held before and 25 after, the 15
                // bytes from offset 10 are copied out and run through ProAcroAPCode; a negative
                // length counts as 0. The result is written back only if the code left something
                // in n.
                const int32_t before = std::max(sig.contents.length, 0);
                rc = GetMatchString(work, &sig.contents, work->fontList[size_t(font)]);
                const int32_t after = std::max(sig.contents.length, 0);
                if (rc == PF_OK && after > before && sig.contents.data) {
                    BinaryBuffer copy(reinterpret_cast<const char*>(sig.contents.data) + before,
                                      static_cast<unsigned long>(after - before));
                    int n = static_cast<int>(copy.length());
                    ProAcroAPCode(work, copy, &n, font);
                    if (n > 0)
                        rc = MemWriteData(&sig.contents, copy.c_str(), n);
                }
            }
        } else if (tokenIs(t, "Reason")) {
            rc = GetMatchBlock(work, "(", ")", &sig.reason, 1);
        } else if (tokenIs(t, "M")) {
            // The token that opens the date string is consumed first, so that GetSimpleChar starts
            // at the text behind it.
            if ((rc = skipTokens(s, 1)) == PF_OK)
                GetSimpleChar(work, sig.signingTime);
        } else if (tokenIs(t, "Filter")) {
            GetSimpleChar(work, sig.filter);
        } else if (tokenIs(t, "SubFilter")) {
            GetSimpleChar(work, sig.subFilter);
        } else if (tokenIs(t, "Prop_Build")) {
            // The result is dropped on purpose of the scan: trouble inside this dictionary does
            // not end the reading of the signature.
            GetObj(work, Read_AcroSigProp_Build);
        } else if (tokenIs(t, "ByteRange")) {
            BinaryBuffer range;
            if ((rc = skipTokens(s, 1)) == PF_OK && (rc = GetLongKey(s, range, ']')) == PF_OK) {
                // The range is kept as text without its brackets. Up to 1024 bytes are accepted; a
                // longer one ends the reader with 1 and leaves sig.byteRange untouched.
                if (range.length() > kMaxByteRange)
                    return 1;
                sig.byteRange = range;
            }
        } else {
            handled = false;
        }
        return rc;
    });
}

} // namespace DER_OVOZOZUZU
