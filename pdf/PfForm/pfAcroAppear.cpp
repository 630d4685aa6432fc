// Default appearances ("DA"), the form's default resources ("DR"), border
// styles and appearance streams ("AP") of fields and widgets. Reading an
// appearance stream runs it through the content interpreter: the text it
// shows is the widget's appearance text, what the PDF filter prints.
#include "PdfAnnots.h"
#include "PdfFont.h"
#include "PdfPage.h"
#include "pf_form_internal.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace DER_OVOZOZUZU {

namespace {

constexpr size_t kMaxFontName = 1024;

// The operators and operands of one default-appearance string.
struct DAParser {
    AcroDefaultAPTD* da;
    bool full;      // the stream parser's operator set (GetAcroDA knows fewer)
    bool encrypted; // escapes resolved the way decrypted text needs
    float slot[4] = {};
    int count = 0;

    // 0, 1000 for an operand too many, 1 for an over-long font name.
    int token(BinaryBuffer& t)
    {
        if (tokenIs(t, "Tf")) {
            da->fontSize = slot[0] != 0 ? slot[0] : 12.0f;
            count = 0;
        } else if (full && (tokenIs(t, "Tc") || tokenIs(t, "Tz"))) {
            count = 0;
        } else if (tokenIs(t, "rg") || tokenIs(t, "RG")) {
            da->color.red = slot[0];
            da->color.green = slot[1];
            da->color.blue = slot[2];
            count = 0;
        } else if (tokenIs(t, "g") || (full && tokenIs(t, "G"))) {
            da->color.red = da->color.green = da->color.blue = slot[0];
            count = 0;
        } else if (tokenIs(t, "k") || tokenIs(t, "K")) {
            // A four-operand colour: DeviceCMYK, as producers write black
            // ("0 0 0 1 k").
            const float k = slot[3];
            auto part = [k](float c) { return 1 - std::min(1.0f, c * (1 - k) + k); };
            da->color.red = part(slot[0]);
            da->color.green = part(slot[1]);
            da->color.blue = part(slot[2]);
            count = 0;
        } else if (IsNum(t)) {
            if (count >= 4)
                return PF_ERR_SYNTAX;
            slot[count++] = toFloat(t);
        } else if (t.length() > 0) {
            int n = static_cast<int>(t.length());
            if (encrypted)
                GetNormalCode(t, n);
            else
                GetOctalCode(t, n);
            FilterTheSpecialChar(t, n);
            n = std::max(0, std::min(n, static_cast<int>(t.length())));
            if (static_cast<size_t>(n) > kMaxFontName)
                return 1;
            da->fontName = BinaryBuffer(t.c_str(), static_cast<unsigned long>(n));
        }
        return PF_OK;
    }
};

int parseBytes(DAParser& p, const BinaryBuffer& bytes)
{
    const int end = static_cast<int>(bytes.length());
    int pos = 0;
    BinaryBuffer t;
    for (int64_t budget = kLoopBudget; budget > 0 && pos < end; --budget) {
        const int before = pos;
        GetBufKeyHF(bytes.c_str(), &pos, end, t);
        if (pos <= before)
            break;
        if (int rc = p.token(t))
            return rc;
    }
    return PF_OK;
}

objrTDEx currentRef(WorkInfoTD* work)
{
    return objrTDEx{work->pageInfo.curObj.objNum, work->pageInfo.curObj.genNum};
}

// Reads the rest of a literal string up to its closing parenthesis, so that
// a parse that failed inside it leaves the input behind the value.
void skipRestOfString(std::istream* s)
{
    BinaryBuffer rest;
    GetMatchKey(s, "(", ")", rest);
}

} // namespace

int GetAcroDA(BinaryBuffer& text, AcroDefaultAPTD* da)
{
    DAParser p{da, false, false};
    return parseBytes(p, text);
}

int GetAcroDefaultAppear(WorkInfoTD* work, AcroDefaultAPTD* da)
{
    std::istream* s = work->stream;
    const bool encrypted = work->passWord.encryptState != 0;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    const objrTDEx key = currentRef(work);
    if (tokenIs(t, "<")) {
        BinaryBuffer hex;
        if (int rc = GetMatchKey(s, "<", ">", hex))
            return rc;
        if (int rc = hexStringValue(work, &key, hex))
            return rc;
        return GetAcroDA(hex, da);
    }
    DAParser p{da, true, encrypted};
    if (encrypted) {
        BinaryBuffer raw;
        int n = 0;
        if (int rc = GetMatchInfoKey(s, "(", ")", raw, n))
            return rc;
        if (raw.length() == 0)
            return PF_OK;
        if (int rc = decryptStringValue(work, &key, raw, '(', ')'))
            return rc;
        return parseBytes(p, raw);
    }
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, ")") || endsObject(t))
            break;
        if (int rc = p.token(t)) {
            skipRestOfString(s);
            return rc;
        }
    }
    return PF_OK;
}

int GetPDFAcroEncoding(WorkInfoTD* work)
{
    const AcroFormTblTD& tbl = work->acroForm;
    return scanDictionary(work, [&](const BinaryBuffer& t, bool& handled) -> int {
        handled = tokenIs(t, "PDFDocEncoding");
        if (handled && tbl.firstDRFont < tbl.endDRFont)
            return GetObj(work, ReadDifferentEncoding);
        return PF_OK;
    });
}

int GetAcroFormDRInfo(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    std::vector<FontTD*>& fonts = work->fontList;
    AcroFormTblTD& tbl = work->acroForm;
    // The scratch record carries the code table of an "Encoding" entry to
    // every DR font. It is owned here unless the list holds it.
    std::unique_ptr<FontTD> scratch(new FontTD());
    FontTD* listed = nullptr;
    const int32_t n0 = static_cast<int32_t>(fonts.size());
    tbl.firstDRFont = n0;
    tbl.endDRFont = 0;
    const std::streamoff start = pftell(s);
    auto pop = [&] {
        if (static_cast<int32_t>(fonts.size()) > n0 && tbl.endDRFont == 0 && listed &&
            fonts.back() == listed) {
            fonts.pop_back();
            scratch.reset(listed);
            listed = nullptr;
        }
    };
    bool patched = false;
    BinaryBuffer t;
    DictScan scan;
    int rc = PF_OK;
    for (int64_t budget = kLoopBudget; budget > 0 && rc == PF_OK; --budget) {
        if ((rc = GetKey(s, t)) != PF_OK)
            break;
        bool look;
        if (!scan.step(t, look))
            break;
        if (!look)
            continue;
        if (tokenIs(t, "Type")) {
            if ((rc = GetKey(s, t)) != PF_OK)
                break;
            if (tokenIs(t, "Font")) {
                s->clear();
                pfseek(s, start, 0);
                pop();
                tbl.firstDRFont = static_cast<int32_t>(fonts.size());
                rc = ReadFont(work);
                tbl.endDRFont = static_cast<int32_t>(fonts.size());
                break;
            }
        } else if (tokenIs(t, "Font")) {
            pop();
            tbl.firstDRFont = static_cast<int32_t>(fonts.size());
            rc = GetObj(work, ReadFontRef);
            tbl.endDRFont = static_cast<int32_t>(fonts.size());
        } else if (tokenIs(t, "Encoding")) {
            if (tbl.endDRFont < n0 && !listed) {
                listed = scratch.release();
                fonts.push_back(listed);
            }
            rc = GetObj(work, GetPDFAcroEncoding);
            FontTD* target = listed ? listed : scratch.get();
            if (rc == PF_OK && n0 < tbl.endDRFont && fonts[size_t(n0)]) {
                std::memcpy(target->codeTable, fonts[size_t(n0)]->codeTable,
                            sizeof target->codeTable);
                patched = true;
            }
        } else if (tokenIs(t, "XObject")) {
            rc = skipValue(work);
        } else {
            rc = skipStringAfter(s, t);
        }
        s = work->stream;
    }
    // Only a table that an "Encoding" after "Font" patched is handed on: a
    // resource font is the same record as the page font of that object, and
    // an empty table would take the text of every page that shows it.
    const FontTD* source = listed ? listed : scratch.get();
    const int32_t end =
        patched ? std::min<int32_t>(tbl.endDRFont, static_cast<int32_t>(fonts.size())) : n0;
    for (int32_t i = n0; i < end; ++i)
        if (fonts[size_t(i)] && fonts[size_t(i)] != source)
            std::memcpy(fonts[size_t(i)]->codeTable, source->codeTable, sizeof source->codeTable);
    return rc;
}

int GetAcroBorderStyle(WorkInfoTD* work, AcroAttributeTD* attr)
{
    return scanDictionary(work, [&](const BinaryBuffer& t, bool& handled) -> int {
        handled = tokenIs(t, "W") || tokenIs(t, "S");
        if (!handled)
            return PF_OK;
        const bool width = t[0] == 'W';
        BinaryBuffer v;
        if (int rc = GetKey(work->stream, v))
            return rc;
        if (width)
            attr->borderWidth = toFloat(v);
        else
            attr->borderStyle = GetBorderStyle(v);
        return PF_OK;
    });
}

int GetAcroFormAPInfo(WorkInfoTD* work, AcroAttributeTD* attr, APInfoTD* ap)
{
    std::istream* s = work->stream;
    const CurObjTD savedObj = work->pageInfo.curObj;
    const objrTDEx ref = readRef(s);
    // Only a stream object carries an appearance; anything else in its
    // place is left to the enclosing scan.
    if (ref.objNum < 1)
        return PF_OK;
    const std::streamoff behind = pftell(s);
    if (int rc = MovetoObj(work, ref))
        return rc;
    s = work->stream;
    PageInfoTD& page = work->pageInfo;
    PXObjRegistry* const savedRegistry = page.curXObjects;
    // The stream's names are its own resources' only.
    PropertyDictTD* const savedProperties = page.curProperties;
    page.curProperties = nullptr;
    const int32_t savedPage = work->curPageNo;
    const int32_t savedLength = work->streamLength;
    std::unique_ptr<PXObjRegistry> registry;
    CFilterListTD chain;
    chain.keepPrefix = true;
    CMemBlockTD data = {0, 0, 0, nullptr};
    // The stream is decoded only when its text is still wanted: the first
    // stream that shows text gives the appearance text.
    const bool wantText = !attr || attr->appearanceTextLength <= 0;
    bool decoded = false;
    int rc = PF_OK;
    BinaryBuffer t;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if ((rc = GetKey(s, t)) != PF_OK)
            break;
        if (endsObject(t))
            break;
        if (tokenIs(t, "BBox")) {
            rc = GetObjWithPara(work, reinterpret_cast<int*>(ap->bbox), GetBBoxInfo);
        } else if (tokenIs(t, "Matrix")) {
            rc = GetObjWithPara(work, reinterpret_cast<int*>(ap->matrix), GetMatrixInfo);
        } else if (tokenIs(t, "Resources")) {
            if (!registry) {
                registry = std::make_unique<PXObjRegistry>();
                page.curXObjects = registry.get();
                // The pseudo page number the stream's own resources are
                // registered under, as for Form XObjects.
                work->curPageNo = pseudoPageNo(work->pageCount, ref.objNum);
            }
            rc = ReadResource(work, true);
            page.curProperties = page.readProperties;
        } else if (tokenIs(t, "Type")) {
            rc = GetKey(s, t);
        } else if (tokenIs(t, "Filter")) {
            if (pfReadFilter(work, &chain) != PF_OK) {
                // A filter the engine cannot decode: no text, no error.
                rc = PF_OK;
                break;
            }
        } else if (tokenIs(t, "Length") || tokenIs(t, "DecodeParms")) {
            rc = ReadFilterParameter(work, chain, t);
        } else if (tokenIs(t, "stream")) {
            if (!wantText)
                break;
            objrTDEx key = ref;
            rc = ProcStreamForCS(work, data, &chain, 0, &key);
            if (rc == PF_OK)
                decoded = true;
            break;
        } else {
            rc = skipStringAfter(s, t);
        }
        if (rc != PF_OK)
            break;
        s = work->stream;
    }
    if (rc == PF_OK && decoded && data.length > 0) {
        CMemBlockTD text = {0, 0, 0, nullptr};
        const int32_t savedDepth = page.formDepth;
        page.formDepth = 1;
        RectTD box{ap->bbox[0], ap->bbox[1], ap->bbox[2], ap->bbox[3]};
        AppearanceChargeTD charge;
        rc = ProcAnnotsAPStream(work, *ap, data, box, &text, &charge);
        page.formDepth = savedDepth;
        if (rc == PF_OK && attr && wantText && charge.cut) {
            // Kept to be charged to the page that shows the field, which
            // then stops at its budget.
            attr->appearanceTextCut = 1;
        }
        if (rc == PF_OK && attr && text.length > 0 && text.data && wantText) {
            char* kept = static_cast<char*>(std::malloc(size_t(text.length) + 1));
            if (!kept) {
                rc = PF_ERR_MEMORY;
            } else {
                std::memcpy(kept, text.data, size_t(text.length));
                kept[text.length] = 0;
                attr->appearanceText = kept;
                attr->appearanceTextLength = text.length;
                attr->appearanceTextUnits = charge.units;
            }
        }
        MemClear(&text);
    }
    MemClear(&data);
    work->streamLength = savedLength;
    page.curXObjects = savedRegistry;
    page.curProperties = savedProperties;
    registry.reset();
    work->curPageNo = savedPage;
    RestoreFileStatus(work, std::streampos(behind));
    work->pageInfo.curObj = savedObj;
    return rc;
}

int GetAcroFormAP(WorkInfoTD* work, AcroAttributeTD* attr, AppearInfoTD* ap)
{
    return scanDictionary(work, [&](const BinaryBuffer& t, bool& handled) -> int {
        std::vector<APInfoTD>* list = tokenIs(t, "N")   ? &ap->normal
                                      : tokenIs(t, "R") ? &ap->rollover
                                      : tokenIs(t, "D") ? &ap->down
                                                        : nullptr;
        handled = list != nullptr;
        if (!list)
            return PF_OK;
        APInfoTD one;
        if (int rc = GetAcroFormAPInfo(work, attr, &one))
            return rc;
        one.state = 0;
        list->push_back(one);
        return PF_OK;
    });
}

int GetAPOnAndOffAP(WorkInfoTD* work, AcroAttributeTD& attr, std::vector<APInfoTD>& list,
                    CMemBlockTD& stateNames)
{
    std::istream* s = work->stream;
    // A single stream in place of the state dictionary is the one
    // appearance; the enclosing dictionary's scan goes on behind it.
    {
        const std::streamoff p0 = pftell(s);
        const objrTDEx r = readRef(s);
        pfseek(s, p0, 0);
        if (r.objNum > 0) {
            APInfoTD one;
            if (int rc = GetAcroFormAPInfo(work, &attr, &one))
                return rc;
            one.state = 0;
            list.push_back(one);
            return PF_OK;
        }
    }
    std::set<std::streamoff> seen;
    BinaryBuffer t;
    DictScan scan;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        s = work->stream;
        if (!seen.insert(pftell(s)).second)
            return PF_OK;
        if (int rc = GetKeyCSlash(s, t))
            return rc;
        bool look;
        if (!scan.step(t, look))
            break;
        if (!look)
            continue;
        if (t.length() > kMaxFontName)
            return 1;
        APInfoTD one;
        if (tokenIs(t, "/Off")) {
            if (int rc = GetAcroFormAPInfo(work, &attr, &one))
                return rc;
            one.state = 1;
        } else {
            if (t[0] != '/') {
                // Not a state name: a value the scan does not know.
                if (int rc = skipStringAfter(s, t))
                    return rc;
                continue;
            }
            if (int rc = MemWriteData(&stateNames, t.c_str(), static_cast<int64_t>(t.length())))
                return rc;
            if (int rc = GetAcroFormAPInfo(work, &attr, &one))
                return rc;
            one.state = 0;
        }
        list.push_back(one);
    }
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
