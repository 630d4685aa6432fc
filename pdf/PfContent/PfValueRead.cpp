// Readers the page-content code and the object layer share, called with the
// input at a value: a stream's data through decryption and the filter
// chain, /Length, /DecodeParms with the stage defaults, string values, and
// a content stream's dictionary and data, and a halftone's spot-function
// name.
#include "PdfColorSpace.h"
#include "PdfInterface.h"
#include "pf_internal.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

// Turns values met in the token stream into decoded data: filter parameters, strings, and whole
// stream objects. ProcUncompressContent reads a stream's dictionary, directly or through a
// reference, gathers the filter chain, and hands it to ProcStreamForCS, which locates the bytes,
// decrypts them and runs the filters. The string readers share one routine that reads, decrypts
// and unescapes. The functions take their input from the current position of work->stream, so a
// caller must stand exactly at the value, and a reader that follows a reference puts the position
// back behind it. Caps, failed streams and the page's decoding room are shared through WorkInfoTD.
static_assert(DER_OVOZOZUZU::kPageStreamBytes == PDF_PAGE_STREAM_BYTES &&
                  kFtMaxStreamBytes == PDF_STREAM_BYTES,
              "the room and the cap the filter reports");

namespace DER_OVOZOZUZU {

using ZtGraphicService_NS::FilterPropTD;

namespace {

// Grows the list with blank stages until index exists: with an empty list, index 2 adds three. The
// index must not be negative. Callers fetch the stage again after each read instead of holding a
// reference over calls that may grow the list.
FilterPropTD& stageAt(CFilterListTD* list, int32_t index)
{
    while (static_cast<int32_t>(list->stages.size()) <= index)
        list->stages.push_back(FilterPropTD{});
    return list->stages[static_cast<size_t>(index)];
}

} // namespace

// Doubles as the callback for GetObj, so its result travels through work->streamLength and not
// through the return value. A token that is no number leaves streamLength as it was.
int ProcLength(WorkInfoTD* work)
{
    BinaryBuffer t;
    if (int rc = GetKey(work->stream, t))
        return rc;
    if (!IsNum(t))
        return PF_ERR_READ;
    work->streamLength = toInt(t);
    return PF_OK;
}

// Must run before a stage's own entries are read. The EarlyChange assignments are unconditional,
// so running it afterwards would turn an EarlyChange of 0 read for an LZW stage back into 1. The
// other defaults replace only values of zero or less.
void SetDefaultPara(FilterPropTD* stage)
{
    if (stage->type < 1 || stage->type > 9)
        stage->EarlyChange = 1;
    if (stage->type == ZtGraphicService_NS::FILTER_FLATE ||
        stage->type == ZtGraphicService_NS::FILTER_LZW) {
        if (stage->Predictor <= 0)
            stage->Predictor = 1;
        if (stage->Colors <= 0)
            stage->Colors = 1;
        if (stage->BitsPerComponent <= 0)
            stage->BitsPerComponent = 8;
        if (stage->Columns <= 0)
            stage->Columns = 1;
        if (stage->type == ZtGraphicService_NS::FILTER_LZW)
            stage->EarlyChange = 1;
    }
}

namespace {

// A content stream cut at a cap, or one left undecoded past the cap (a
// stage that cannot keep the first part of its output, as LZW's), is told
// to the page's caller.
void noteCap(WorkInfoTD* work, const CFilterListTD& chain, int rc)
{
    // The streams the document keeps (a font's map) tell their own caps.
    if (!chain.keepPrefix || chain.forDocument)
        return;
    // A cut output is reported under the limit that stopped it. A chain that failed for want of
    // page room gets no flag here, because ProcStreamForCS sets that one itself.
    if (chain.cut)
        work->pageInfo.caps |= chain.heldByRoom ? PDF_CAP_STREAM_ROOM : PDF_CAP_STREAM_CUT;
    else if (rc == FT_ERR_MEMORY && !chain.heldByRoom)
        work->pageInfo.caps |= PDF_CAP_STREAM_CUT;
}

} // namespace

// Fills data with the stream's bytes, decoded in place when a chain is given. With a null chain
// the caller gets them decrypted but still encoded. With a null ref a failure is not remembered,
// since there is no object to file it under.
int ProcStreamForCS(WorkInfoTD* work, CMemBlockTD& data, CFilterListTD* chain, int findStream,
                    objrTDEx* ref)
{
    if (int rc = GetStreamStart(work, ref, data, work->stream, findStream))
        return rc;
    // A stream that did not decode before fails again without decoding.
    std::tuple<int64_t, int64_t, int64_t> known;
    if (chain && ref) {
        // Packs both numbers into one key, the generation in the low 32 bits: object 12,
        // generation 0 gives 51539607552. The stream position and the decoding limit complete the
        // key, so the same object read under another limit is tried afresh.
        const int64_t object = int64_t(ref->objNum) << 32 | uint32_t(ref->genNum);
        known = {object, int64_t(pftell(work->stream)), chain->decodedLimit};
        auto it = work->undecodedStreams.find(known);
        if (it != work->undecodedStreams.end()) {
            MemClear(&data);
            noteCap(work, *chain, it->second);
            return it->second;
        }
    }
    // Decryption has to come before the filters, as PDF encrypts the bytes that the filters have
    // already encoded. It works on a copy of the encryption state, so work->encrypt keeps its
    // values for the next stream.
    if (work->passWord.encryptState != 0) {
        EncryptInfo copy = work->encrypt;
        objrTDEx key{work->pageInfo.curObj.objNum, work->pageInfo.curObj.genNum};
        if (int rc = DecryptData(work, &copy, &key, data.data, &data.length)) {
            MemClear(&data);
            return rc;
        }
    }
    if (!chain)
        return PF_OK;
    // A page's streams share its room, so that a form drawn thousands of
    // times (or many forms) cannot make one page decode without end.
    int64_t& room = work->pageInfo.streamRoom;
    // The chain spends directly from the counter it points to, which is how one stream's output
    // shrinks what the next may use. A negative streamRoom hands over no counter at all. The
    // pointer is dropped again after filtering, so the chain does not keep it.
    chain->room = chain->forDocument ? chain->documentRoom : room < 0 ? nullptr : &room;
    CMemBlockTD scratch = {0, 0, 0, nullptr};
    const int rc = FilterMemBlock_Stream(data, scratch, *chain);
    MemClear(&scratch);
    chain->room = nullptr;
    work->decodedStreamBytes += chain->decoded;
    // A failure caused by the room says nothing about the stream itself, so it is not remembered:
    // with more room left, the same stream may decode.
    if (rc && ref && !chain->heldByRoom)
        work->undecodedStreams.emplace(known, rc);
    // Set here for chains of any kind, since noteCap stays silent for those that do not keep a
    // prefix.
    if (rc && chain->heldByRoom) {
        ++work->streamsHeld;
        work->pageInfo.caps |= PDF_CAP_STREAM_ROOM;
    }
    noteCap(work, *chain, rc);
    return rc;
}

// Accepts one dictionary, an array of them, or null, and writes entry by entry into the stage that
// list->nextStage points at. That index is advanced through a reference and set back to 0 on each
// way out, failures included. Running out of budget is no error: what was read so far stands.
int pfReadDecodeParm(WorkInfoTD* work, CFilterListTD* list)
{
    std::istream* s = work->stream;
    walkStart(work);
    BinaryBuffer t;
    bool isArray = false;
    int depth = 0;
    int32_t& cur = list->nextStage;
    auto openDict = [&] {
        FilterPropTD& st = stageAt(list, cur);
        SetDefaultPara(&st);
        ++depth;
    };
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKey(s, t)) {
            cur = 0;
            return rc;
        }
        if (tokenIs(t, "[")) {
            isArray = true;
        } else if (tokenIs(t, "null")) {
            list->stages.push_back(FilterPropTD{});
            ++cur;
            // A direct null is the whole value.
            if (!isArray)
                break;
            openDict();
        } else if (tokenIs(t, "<<")) {
            openDict();
        } else if (tokenIs(t, ">>")) {
            // The end of a dictionary moves on to the next stage. For a lone dictionary that ends
            // the value; in an array the next stage is created with defaults at once, so after the
            // first of two dictionaries the list already holds stage 1.
            ++cur;
            if (depth <= 1 && !isArray)
                break;
            --depth;
            if (static_cast<int32_t>(list->stages.size()) < cur + 1) {
                FilterPropTD& st = stageAt(list, cur);
                SetDefaultPara(&st);
            }
        } else if (tokenIs(t, "]") || tokenIs(t, "obj") || tokenIs(t, "endobj")) {
            break;
        } else if (IsKey(t, "K") || IsKey(t, "Colors") || IsKey(t, "Predictor")) {
            const char k = t[0];
            if (int rc = GetKey(s, t)) {
                cur = 0;
                return rc;
            }
            FilterPropTD& st = stageAt(list, cur);
            (k == 'K' ? st.K : k == 'C' ? st.Colors : st.Predictor) = toInt(t);
        } else if (IsKey(t, "Columns") || IsKey(t, "Rows")) {
            const bool columns = t[0] == 'C';
            // ProcLength delivers its number in streamLength, so the field is borrowed here. It is
            // put back before the error check, or a failed read would leave the stream's real
            // length overwritten.
            const int32_t saved = work->streamLength;
            const int rc = GetObj(work, ProcLength);
            FilterPropTD& st = stageAt(list, cur);
            if (rc == PF_OK)
                (columns ? st.Columns : st.Rows) = work->streamLength;
            work->streamLength = saved;
            if (rc) {
                cur = 0;
                return rc;
            }
        } else if (IsKey(t, "EarlyChange") || IsKey(t, "BitsPerComponent")) {
            const bool early = t[0] == 'E';
            if (int rc = GetKey(s, t)) {
                cur = 0;
                return rc;
            }
            if (IsNum(t)) {
                FilterPropTD& st = stageAt(list, cur);
                (early ? st.EarlyChange : st.BitsPerComponent) = toInt(t);
            }
        } else if (IsKey(t, "BlackIs1") || IsKey(t, "EncodedByteAlign") || IsKey(t, "EndOfLine")) {
            const char k = t[0];
            const bool black = k == 'B';
            // EncodedByteAlign and EndOfLine both start with "En", so the third letter decides. A
            // value other than true changes nothing.
            const bool align = k == 'E' && t[1] == 'n' && t[2] == 'c';
            if (int rc = GetKey(s, t)) {
                cur = 0;
                return rc;
            }
            if (tokenIs(t, "true")) {
                FilterPropTD& st = stageAt(list, cur);
                if (black)
                    st.BlackIs1 |= 0x1;
                else if (align)
                    st.EncodedByteAlign |= 0x1;
                else
                    st.ccittOptions |= 0x4;
            }
        } else if (IsKey(t, "JBIG2Globals")) {
            CMemBlockTD globals = {0, 0, 0, nullptr};
            const int rc = ProcUncompressCont(work, &globals);
            FilterPropTD& st = stageAt(list, cur);
            // The data pointer needs its own test because ProcUncompressContent returns PF_OK for
            // most streams that fail to decode. On success the stage takes over the buffer, after
            // the one it held is freed, so globals must not be cleared then. A failure leaves the
            // old globals and parsing goes on.
            if (rc == PF_OK && globals.data) {
                void* old = st.JBIG2Globals;
                FreeMemory(&old);
                st.JBIG2Globals = globals.data;
                st.JBIG2GlobalsLength = globals.length;
            } else {
                MemClear(&globals);
            }
        }
    }
    cur = 0;
    return PF_OK;
}

namespace {

// The body of a string value after its opener, as read and decrypted.
int readStringValue(WorkInfoTD* work, const objrTDEx* ref, BinaryBuffer& value,
                    bool binaryBufferForm, int& result)
{
    std::istream* s = work->stream;
    // Kept apart from the return value: a read error returns at once, while a decryption error is
    // stored here and the value is still processed and delivered.
    result = PF_OK;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    const bool encrypted = work->passWord.encryptState != 0;
    const objrTDEx* key = ref ? ref : &work->pageInfo.curStringObj;
    int len = 0;
    if (tokenIs(t, "(")) {
        if (int rc = encrypted ? GetMatchInfoKey(s, "(", ")", value, len)
                               : GetMatchNPKey(s, "(", ")", value, len))
            return rc;
        if (encrypted && value.length() > 0)
            result = decryptStringValue(work, key, value, '(', ')');
        len = static_cast<int>(value.length());
        // The choice shows on bytes such as \101: GetOctalCode turns them into A, GetNormalCode
        // leaves them as four characters.
        if (encrypted && binaryBufferForm)
            GetNormalCode(value, len);
        else
            GetOctalCode(value, len);
    } else if (tokenIs(t, "<")) {
        const int rc = binaryBufferForm ? GetMatchKey(s, "<", ">", value)
                                        : GetMatchNPKey(s, "<", ">", value, len);
        if (rc)
            return rc;
        result = hexStringValue(work, key, value);
    } else {
        // Neither a literal nor a hex string: no value, and nothing read
        // beyond the token.
        value.Empty();
    }
    len = static_cast<int>(value.length());
    FilterTheSpecialChar(value, len);
    return PF_OK;
}

} // namespace

// On entry length is the room in destination, on return the number of bytes written, with no
// terminator added. With room for 4, the value Hello gives Hell and length 4. A read error leaves
// both untouched; a decryption error is returned after the copy.
int GetStrContent(WorkInfoTD* work, const objrTDEx* ref, char* destination, int& length)
{
    const int size = std::max(length, 0);
    BinaryBuffer value;
    int result;
    if (int rc = readStringValue(work, ref, value, false, result))
        return rc;
    // Never beyond the caller's buffer: a longer value is cut.
    const int n = std::min(size, static_cast<int>(value.length()));
    if (n > 0)
        std::memcpy(destination, value.c_str(), static_cast<size_t>(n));
    length = n;
    return result;
}

int GetStrContent(WorkInfoTD* work, const objrTDEx* ref, BinaryBuffer& out)
{
    int result;
    if (int rc = readStringValue(work, ref, out, true, result))
        return rc;
    return result;
}

int ProcUncompressCont(WorkInfoTD* work, CMemBlockTD* block)
{
    return ProcUncompressContent(work, block, false);
}

// The content flag asks the chain to keep the first part of an output that is cut, and allows
// reading in pieces when a content window is configured.
int ProcUncompressContent(WorkInfoTD* work, CMemBlockTD* block, bool content)
{
    std::istream* s = work->stream;
    MemRewind(block, 1);
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    bool moved = false;
    std::streamoff behind = -1;
    objrTDEx ref{work->pageInfo.curObj.objNum, work->pageInfo.curObj.genNum};
    if (IsNum(t)) {
        objrTDEx r;
        r.objNum = toInt(t);
        *s >> r;
        if (r.objNum < 1)
            return 7000;
        // Taken after the whole reference has been read, so that the later restore lets the caller
        // continue with the token that follows it.
        behind = pftell(s);
        if (int rc = MovetoObj(work, r))
            return rc;
        moved = true;
        ref = r;
        if (int rc = FindKey(work->stream, "<<", 1)) {
            RestoreFileStatus(work, std::streampos(behind));
            return rc;
        }
        s = work->stream;
    } else if (!tokenIs(t, "<<")) {
        return 7000;
    }
    CFilterListTD chain;
    chain.keepPrefix = content;
    chain.pieces = content && work->contentWindowBytes > 0;
    // Starts at 1 because the opening << is already consumed on both paths. Only keys at depth 1
    // belong to the stream itself; string bodies are skipped whole, so that a >> inside one does
    // not close the dictionary.
    int depth = 1;
    BinaryBuffer body;
    int rc = PF_OK;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if ((rc = GetKey(s, t)) != PF_OK)
            break;
        if (tokenIs(t, "<<")) {
            ++depth;
        } else if (tokenIs(t, ">>")) {
            if (--depth == 0)
                break;
        } else if (tokenIs(t, "obj") || tokenIs(t, "endobj")) {
            break;
        } else if (opensString(t)) {
            if ((rc = readStringBody(s, t, body)) != PF_OK)
                break;
        } else if (depth == 1) {
            if ((rc = ReadFilterParameter(work, chain, t)) != PF_OK)
                break;
        }
    }
    if (rc == PF_OK)
        rc = ProcStreamForCS(work, *block, &chain, 1, ref.objNum > 0 ? &ref : nullptr);
    if (rc == PF_OK && chain.pieceReader)
        rc = OpenContentWindow(work, block, chain);
    if (moved)
        RestoreFileStatus(work, std::streampos(behind));
    if (rc) {
        MemClear(block);
        // A stream that does not decode leaves the page without its
        // content; a Flate failure is passed on.
        return rc == 8 ? 8 : PF_OK;
    }
    block->position = block->length;
    return PF_OK;
}

int ProcPageContentStream(WorkInfoTD* work, objrTDEx ref, CMemBlockTD* block)
{
    // One damaged stream of a page's /Contents (one that cannot be reached
    // or decoded, Flate included) counts as empty: the page's other streams
    // keep their text. Only exhausted memory ends the page.
    MemRewind(block, 1);
    // The caller's position is saved before the move and restored whether or not the stream
    // decoded.
    const std::streamoff here = pftell(work->stream);
    if (MovetoObj(work, ref) != PF_OK)
        return PF_OK;
    const int rc = ProcUncompressContent(work, block, true);
    RestoreFileStatus(work, std::streampos(here));
    if (rc == PF_ERR_MEMORY)
        return rc;
    if (rc != PF_OK)
        MemRewind(block, 1);
    return PF_OK;
}

// The place in the table plus one is the enum value, so Round, at index 10, gives 11; reordering
// the names would change results. Lengths are compared first, which keeps LineX from matching
// Line. An unknown name leaves type untouched, so the caller must set it beforehand.
void GetSpotFunctionType(const BinaryBuffer& name, SPOTFUNCTION_TYPE& type)
{
    // In the order of the values, from 1.
    static const char* const kNames[] = {"SimpleDot",
                                         "InvertedSimpleDot",
                                         "DoubleDot",
                                         "InvertedDoubleDot",
                                         "CosineDot",
                                         "Double",
                                         "InvertedDouble",
                                         "Line",
                                         "LineX",
                                         "LineY",
                                         "Round",
                                         "Ellipse",
                                         "EllipseA",
                                         "InvertedEllipseA",
                                         "EllipseB",
                                         "EllipseC",
                                         "InvertedEllipseC",
                                         "Square",
                                         "Cross",
                                         "Rhomboid",
                                         "Diamond"};
    for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
        if (name.length() == std::strlen(kNames[i]) &&
            std::memcmp(name.c_str(), kNames[i], name.length()) == 0) {
            type = static_cast<SPOTFUNCTION_TYPE>(i + 1);
            return;
        }
    }
}

} // namespace DER_OVOZOZUZU
