// The stream filter chain: /Filter read into a chain of stages, filter
// names mapped to the codec library's ids, and decoded data run through the
// stages one after the other (one codec call per stage, each stage's output
// the next one's input).
#include "pf_internal.h"

#include "CMemBlockTD.h"

#include <algorithm>

namespace DER_OVOZOZUZU {

using ZtGraphicService_NS::FILTER_TYPE;
using ZtGraphicService_NS::FilterPropTD;

CFilterListTD::~CFilterListTD()
{
    // The reader was opened over the bytes that pieceInput now holds, so it has to go before that
    // block is cleared.
    pieceReader.reset();
    MemClear(&pieceInput);
    for (FilterPropTD& st : stages) {
        if (st.type == ZtGraphicService_NS::FILTER_JBIG2 && st.JBIG2Globals) {
            // FreeMemory takes the address of a void pointer, so the field goes through a local
            // copy and is nulled separately.
            void* p = st.JBIG2Globals;
            FreeMemory(&p);
            st.JBIG2Globals = nullptr;
        }
    }
}

// Linear, case-sensitive search over full names and short forms; a null or unlisted name gives
// FILTER_UNKNOWN.
FILTER_TYPE GetFilterType(const char* name)
{
    struct Row {
        const char* full;
        // Null where the filter has no short form, which the search tests before comparing.
        const char* abbreviation;
        FILTER_TYPE id;
    };
    static const Row rows[] = {
        {"FlateDecode", "Fl", ZtGraphicService_NS::FILTER_FLATE},
        {"LZWDecode", "LZW", ZtGraphicService_NS::FILTER_LZW},
        {"ASCIIHexDecode", "AHx", ZtGraphicService_NS::FILTER_ASCIIHEX},
        {"ASCII85Decode", "A85", ZtGraphicService_NS::FILTER_ASCII85},
        {"RunLengthDecode", "RL", ZtGraphicService_NS::FILTER_RUNLENGTH},
        {"CCITTFaxDecode", "CCF", ZtGraphicService_NS::FILTER_CCITTFAX},
        {"DCTDecode", "DCT", ZtGraphicService_NS::FILTER_DCT},
        {"JBIG2Decode", nullptr, ZtGraphicService_NS::FILTER_JBIG2},
        {"JPXDecode", nullptr, ZtGraphicService_NS::FILTER_JPX},
    };
    if (name) {
        for (const Row& r : rows) {
            if (!std::strcmp(name, r.full) ||
                (r.abbreviation && !std::strcmp(name, r.abbreviation)))
                return r.id;
        }
    }
    return ZtGraphicService_NS::FILTER_UNKNOWN;
}

// Accepts ids 1 to 9 inclusive; pfReadFilter answers PF_ERR_FILTER for anything else.
int IsNeedCompType(int id)
{
    return id >= 1 && id <= 9 ? 1 : 0;
}

// nextStage is a cursor into stages. An entry already standing there gets only its type replaced
// and keeps its other parameters; past the end, a new stage with default parameters is appended.
// The cursor advances either way.
int AddFilter(CFilterListTD* list, FILTER_TYPE id)
{
    if (list->nextStage < static_cast<int32_t>(list->stages.size())) {
        list->stages[static_cast<size_t>(list->nextStage)].type = id;
    } else {
        FilterPropTD st = {};
        st.type = id;
        SetDefaultPara(&st);
        list->stages.push_back(st);
    }
    ++list->nextStage;
    return PF_OK;
}

int pfReadFilter(WorkInfoTD* work, CFilterListTD* list)
{
    std::istream* s = work->stream;
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    if (tokenIs(t, "[")) {
        // This blank stage is the slot the first name fills. From an empty list, [ASCII85Decode
        // FlateDecode] puts ASCII85 into slot 0 and moves the cursor to 1, which equals the size,
        // so Flate is appended as slot 1.
        list->stages.push_back(FilterPropTD{});
        // Running out of budget ends the loop just as "]" does, with the stages read so far.
        for (int64_t budget = kLoopBudget; budget > 0; --budget) {
            if (int rc = GetKey(s, t))
                return rc;
            if (tokenIs(t, "]"))
                break;
            const FILTER_TYPE id = GetFilterType(t.c_str());
            if (!IsNeedCompType(id))
                return PF_ERR_FILTER;
            AddFilter(list, id);
            SetDefaultPara(&list->stages.back());
        }
        // Back to the first stage: a later AddFilter call then sets types from there instead of
        // appending.
        list->nextStage = 0;
        return PF_OK;
    }
    if (IsNum(t)) {
        // An indirect /Filter: read from the object it names. A chain of
        // such references that comes back to itself ends at the nesting
        // bound of the object moves.
        objrTDEx ref;
        ref.objNum = toInt(t);
        *s >> ref;
        // A reference without a positive object number counts as no filter, not as an error; so
        // does an object that cannot be reached.
        if (ref.objNum < 1)
            return PF_OK;
        // The position after the reference, to which the stream must return whether or not the
        // move succeeds.
        const std::streamoff behind = pftell(s);
        if (MovetoObj(work, ref) != PF_OK) {
            pfseek(s, behind, 0);
            return PF_OK;
        }
        const int rc = pfReadFilter(work, list);
        RestoreFileStatus(work, std::streampos(behind));
        (void)rc; // a chain that cannot be read leaves the stages read so far
        return PF_OK;
    }
    // Taken before SetDefaultPara runs below. A stage already waiting at the cursor supplies its
    // own value; otherwise 1 is used with a fresh slot.
    int32_t earlyChange = 1;
    if (list->nextStage < static_cast<int32_t>(list->stages.size()))
        earlyChange = list->stages.back().EarlyChange;
    else
        list->stages.push_back(FilterPropTD{});
    const FILTER_TYPE id = GetFilterType(t.c_str());
    if (!IsNeedCompType(id))
        return PF_ERR_FILTER;
    AddFilter(list, id);
    SetDefaultPara(&list->stages.back());
    // An /EarlyChange read from /DecodeParms before /Filter survives.
    list->stages.back().EarlyChange = earlyChange;
    list->nextStage = 0;
    return PF_OK;
}

// Decodes one stage from in to out. A non-null cut selects the prefix call, which reports through
// past; cut is only ever set here, so it accumulates over a chain and the caller clears it first.
int filterStream(CMemBlockTD* in, CMemBlockTD* out, FilterPropTD* stage,
                 ZtGraphicService_NS::GS_ColorSpace*, int64_t limit, bool* cut)
{
    MemRewind(in, 0);
    MemRewind(out, 1);
    // 0 means the field was never set; 1 is the PDF value for no prediction. The change stays in
    // the stage record.
    if (stage->Predictor == 0)
        stage->Predictor = 1;
    ZtGraphicService_NS::FtMemBlockTD fin = FtBlockOf(*in);
    ZtGraphicService_NS::FtMemBlockTD fout = FtBlockOf(*out);
    int past = 0;
    const int rc = cut ? Ft_InflateStreamPrefix(&fin, &fout, stage, limit, &past)
                       : Ft_InflateStreamLimited(&fin, &fout, stage, limit);
    if (cut && past)
        *cut = true;
    if (rc) {
        TakeFtDataAfterFailure(*out, fout);
        return rc;
    }
    TakeFtBlock(*in, fin);
    TakeFtBlock(*out, fout);
    return PF_OK;
}

// Despite its name this encodes: it runs Ft_DeflateStream, the counterpart of the inflate calls in
// filterStream, with the same kind of stage record.
int DefilterStream(CMemBlockTD* in, CMemBlockTD* out, FilterPropTD* stage)
{
    MemRewind(in, 0);
    MemRewind(out, 1);
    ZtGraphicService_NS::FtMemBlockTD fin = FtBlockOf(*in);
    ZtGraphicService_NS::FtMemBlockTD fout = FtBlockOf(*out);
    const int rc = Ft_DeflateStream(&fin, &fout, stage, 0);
    if (rc)
        return rc;
    TakeFtBlock(*in, fin);
    TakeFtBlock(*out, fout);
    return PF_OK;
}

// The result ends up in data, with work as scratch space. list.room, when set, is a budget charged
// for every stage's output, intermediate ones included: with a room of 1000 and a larger
// decodedLimit, a first stage yielding 400 leaves the second a limit of 600.
int FilterMemBlock_Stream(CMemBlockTD& data, CMemBlockTD& work, CFilterListTD& list)
{
    list.decoded = 0;
    list.heldByRoom = false;
    list.cut = false;
    if (data.length <= 0)
        return PF_OK;
    // Stages of type 0 are placeholders; a list holding nothing else passes the data through
    // unchanged, though it is still charged to the room.
    const bool filtered = std::any_of(list.stages.begin(), list.stages.end(),
                                      [](const FilterPropTD& st) { return st.type != 0; });
    if (!filtered) {
        if (list.room && data.length > *list.room) {
            list.heldByRoom = true;
            if (list.keepPrefix) {
                // What fits in the room is read.
                data.length = static_cast<int32_t>(std::max<int64_t>(*list.room, 0));
                // Keeps the position inside the shortened block: with a room of 100, a length of
                // 250 and position 180 both become 100.
                data.position = std::min(data.position, data.length);
                list.cut = true;
            } else {
                MemClear(&data);
                return FT_ERR_MEMORY;
            }
        }
        list.decoded = data.length;
        if (list.room)
            *list.room -= data.length;
        return PF_OK;
    }
    // Only the final real stage may be left for piecewise reading, since earlier ones must be
    // fully decoded to supply its input.
    const FilterPropTD* last = nullptr;
    for (const FilterPropTD& st : list.stages)
        if (st.type != 0)
            last = &st;
    for (FilterPropTD& st : list.stages) {
        if (st.type == 0)
            continue;
        int64_t limit = list.decodedLimit;
        if (list.room && *list.room < limit) {
            limit = std::max<int64_t>(*list.room, 0);
            // Set as soon as the room is the tighter bound, before it is known whether the output
            // reaches it.
            list.heldByRoom = true;
        }
        if (list.pieces && &st == last && data.length > 0) {
            // The stage's input stays for the caller to decode a piece at
            // a time; nothing of it is decoded or counted here.
            list.pieceReader = ZtGraphicService_NS::Ft_OpenStageReader(st, data.data, data.length);
            // Without a reader for this stage, control falls through to the ordinary whole decode.
            if (list.pieceReader) {
                MemClear(&list.pieceInput);
                // The input moves to pieceInput and data receives the cleared block, so a PF_OK
                // with pieceReader set means the output is still to be decoded, up to pieceLimit.
                MemExchange(&list.pieceInput, &data);
                list.pieceLimit = limit;
                return PF_OK;
            }
        }
        const int rc =
            filterStream(&data, &work, &st, nullptr, limit, list.keepPrefix ? &list.cut : nullptr);
        // A stage stopped by FT_ERR_MEMORY is charged its whole limit, so repeated oversized
        // streams still use up the room; other failures cost nothing.
        const int64_t took = rc == PF_OK ? work.length : rc == FT_ERR_MEMORY ? limit : 0;
        list.decoded += took;
        if (list.room)
            *list.room -= took;
        if (rc) {
            MemClear(&data);
            MemClear(&work);
            return rc;
        }
        // The output becomes the next stage's input, or the final result; an empty one ends the
        // chain early.
        MemExchange(&data, &work);
        if (data.length <= 0)
            break;
    }
    return PF_OK;
}

int FilterMemBlock_Image(CMemBlockTD&, CMemBlockTD&, CFilterListTD&, void*, void*, int, int)
{
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
