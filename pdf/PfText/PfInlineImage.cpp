// Inline-image parameters: filter names in their short and long forms,
// decode parameters and colour-space names. The engine extracts text only
// and passes inline images over, so the image operations are kept as
// entries that do nothing.
#include "PdfText.h"
#include "pf_internal.h"

#include <cstdlib>
#include <cstring>

namespace DER_OVOZOZUZU {

using ZtGraphicService_NS::FilterPropTD;

// Matching is by case-sensitive prefix, so one row can serve a short and a long name: "Fl"
// compares two bytes and takes both "Fl" and "FlateDecode". A null name or one that fits no row
// gives FILTER_UNKNOWN.
int GetFilterTypeInLineImg(const char* name)
{
    if (!name)
        return ZtGraphicService_NS::FILTER_UNKNOWN;
    static const struct {
        const char* text;
        size_t bytes;
        int type;
    } kPrefixes[] = {{"Fl", 2, 1}, {"LZW", 3, 2}, {"AHx", 3, 3}, {"A85", 3, 4},
                     {"RL", 2, 5}, {"CCF", 3, 6}, {"DCT", 3, 7}};
    // No prefix in the table begins another, so the order of the rows does not affect the result.
    for (const auto& p : kPrefixes)
        if (std::strncmp(name, p.text, p.bytes) == 0)
            return p.type;
    return ZtGraphicService_NS::FILTER_UNKNOWN;
}

namespace {

// Callers fetch the reference again for each token instead of keeping it across a later append.
FilterPropTD& appendStage(CFilterListTD* list)
{
    list->stages.push_back(FilterPropTD{});
    return list->stages.back();
}

FilterPropTD& stageAt(CFilterListTD* list)
{
    // Fills the list up to the cursor, so parameters may come before their stage exists: with
    // nextStage 2 and an empty list, three stages are added and the third is returned.
    while (list->nextStage >= static_cast<int32_t>(list->stages.size()))
        appendStage(list);
    return list->stages[size_t(list->nextStage)];
}

// The stream that "num gen R" in the source names, decoded.
int readGlobals(WorkInfoTD* work, CMemBlockTD* source, int* pos, FilterPropTD& stage)
{
    BinaryBuffer num, gen, r;
    const char* bytes = reinterpret_cast<const char*>(source->data);
    GetBufKeyHF(bytes, pos, source->length, num);
    GetBufKeyHF(bytes, pos, source->length, gen);
    GetBufKeyHF(bytes, pos, source->length, r);
    // All three tokens are consumed by now, so a value that is not a reference is skipped, the
    // stage stays unchanged and parsing goes on behind it.
    if (!IsNum(num) || !IsNum(gen) || !tokenIs(r, "R"))
        return PF_OK;
    objrTDEx ref;
    ref.objNum = std::atoi(num.c_str());
    ref.genNum = std::atoi(gen.c_str());
    // Object 0 heads the free list in a PDF and never holds a stream; atoi also gives 0 for a
    // number of no value.
    if (ref.objNum <= 0)
        return PF_OK;
    // Looking up the object moves the document's shared stream, so the position is saved here and
    // put back on both the failed and the successful path.
    const std::streamoff back = pftell(work->stream);
    if (MovetoObj(work, ref) != PF_OK) {
        RestoreFileStatus(work, std::streampos(back));
        return PF_OK;
    }
    CMemBlockTD block = {0, 0, 0, nullptr};
    const int rc = ProcUncompressCont(work, &block);
    RestoreFileStatus(work, std::streampos(back));
    if (rc) {
        MemClear(&block);
        return rc;
    }
    // A repeated key replaces the earlier globals, which must be released first or they would
    // leak.
    if (stage.JBIG2Globals) {
        void* old = stage.JBIG2Globals;
        FreeMemory(&old);
    }
    // The list releases globals of JBIG2 stages only.
    stage.type = ZtGraphicService_NS::FILTER_JBIG2;
    // Ownership of the decoded buffer passes to the stage, so block is not cleared on this path.
    stage.JBIG2Globals = block.data;
    stage.JBIG2GlobalsLength = block.length;
    return PF_OK;
}

} // namespace

// Parameters pair with filters by position, with nextStage as the cursor. In "[<< K -1 >> <<
// Columns 1728 >>]", K goes to stage 0, ">>" moves the cursor to 1, and Columns goes to stage 1. A
// null list, source or pos counts as having no parameters.
int GetFilterParameter(WorkInfoTD* work, CFilterListTD* list, CMemBlockTD* source, int* pos)
{
    if (!list || !source || !pos)
        return PF_OK;
    const char* bytes = reinterpret_cast<const char*>(source->data);
    bool array = false;
    int depth = 0;
    BinaryBuffer t, v;
    walkStart(work);
    // The loop budget and walkStep both bound the work on malformed input, besides the end of the
    // source.
    for (int64_t budget = kLoopBudget; budget > 0 && *pos < source->length; --budget) {
        if (!walkStep(work))
            break;
        const int before = *pos;
        if (int rc = GetBufKeyHF(bytes, pos, source->length, t))
            return rc;
        // A read that does not advance or gives an empty token would repeat forever, so it ends
        // the parse.
        if (*pos == before || t.length() == 0)
            break;
        auto next = [&]() { GetBufKeyHF(bytes, pos, source->length, v); };
        if (tokenIs(t, "[")) {
            array = true;
        } else if (tokenIs(t, "]")) {
            break;
        } else if (tokenIs(t, "<<") || tokenIs(t, "null")) {
            if (tokenIs(t, "null")) {
                appendStage(list);
                ++list->nextStage;
            }
            SetDefaultPara(&stageAt(list));
            ++depth;
        } else if (tokenIs(t, ">>")) {
            ++list->nextStage;
            // A lone dictionary ends at its own ">>"; inside an array, parsing continues to "]".
            if (depth <= 1 && !array)
                break;
            --depth;
            SetDefaultPara(&stageAt(list));
        } else if (tokenIs(t, "K") || tokenIs(t, "Columns") || tokenIs(t, "Rows") ||
                   tokenIs(t, "Colors") || tokenIs(t, "Predictor")) {
            next();
            FilterPropTD& s = stageAt(list);
            const int value = std::atoi(v.c_str());
            if (tokenIs(t, "K"))
                s.K = value;
            else if (tokenIs(t, "Columns"))
                s.Columns = value;
            else if (tokenIs(t, "Rows"))
                s.Rows = value;
            else if (tokenIs(t, "Colors"))
                s.Colors = value;
            else
                s.Predictor = value;
        } else if (tokenIs(t, "EarlyChange") || tokenIs(t, "BitsPerComponent")) {
            next();
            // Only a numeric token overwrites the value, so the stage otherwise keeps its default.
            if (IsNum(v)) {
                FilterPropTD& s = stageAt(list);
                (tokenIs(t, "EarlyChange") ? s.EarlyChange : s.BitsPerComponent) =
                    std::atoi(v.c_str());
            }
        } else if (tokenIs(t, "BlackIs1") || tokenIs(t, "EncodedByteAlign") ||
                   tokenIs(t, "EndOfLine")) {
            next();
            // Flags are only ever switched on here; "false" or any other token leaves the bits as
            // they were.
            if (tokenIs(v, "true")) {
                FilterPropTD& s = stageAt(list);
                if (tokenIs(t, "BlackIs1"))
                    s.BlackIs1 |= 0x1;
                else if (tokenIs(t, "EncodedByteAlign"))
                    s.EncodedByteAlign |= 0x1;
                else
                    s.ccittOptions |= 0x4;
            }
        } else if (tokenIs(t, "JBIG2Globals")) {
            // readGlobals advances pos past the reference itself. An unresolved reference returns
            // PF_OK, while a failed decode ends the whole parse.
            if (int rc = readGlobals(work, source, pos, stageAt(list)))
                return rc;
        }
        // An object boundary means the dictionary was never closed; stopping keeps the next
        // object's keys out of these stages.
        if (tokenIs(t, "endobj") || tokenIs(t, "obj"))
            break;
    }
    // Rewinds the cursor so that the next pass over the list starts at its first stage.
    list->nextStage = 0;
    return PF_OK;
}

// Names must match exactly, in abbreviated or full form. Any other name leaves type and components
// untouched, so the caller must set them beforehand.
void GetCSType(COLORSPACE_TYPE& type, int& components, const BinaryBuffer& name)
{
    if (tokenIs(name, "RGB") || tokenIs(name, "DeviceRGB")) {
        type = CS_RGB;
        components = 3;
    } else if (tokenIs(name, "I") || tokenIs(name, "Indexed")) {
        type = CS_INDEXED;
        components = 8;
    } else if (tokenIs(name, "CMYK") || tokenIs(name, "DeviceCMYK")) {
        type = CS_CMYK;
        components = 4;
    } else if (tokenIs(name, "G") || tokenIs(name, "DeviceGray")) {
        type = CS_GRAY;
        components = 1;
    }
}

int ReadFilterInLineImage(CMemBlockTD*, int&, CFilterListTD*)
{
    return 0;
}

int Content_GetImage(WorkInfoTD*, CMemBlockTD*, CmTD)
{
    return 0;
}

// The image record is left as the caller passed it, despite the 0 returned.
int Content_ImgInit(ImgTD*, const GrpStaTD*, const CmTD*)
{
    return 0;
}

} // namespace DER_OVOZOZUZU

// Image conversions of the engine's interface; the engine makes no images.
extern "C" {
// C linkage and default visibility keep this and the following entries exported under their plain
// names, even in a build that hides symbols by default.
__attribute__((visibility("default"))) int StenciltoPNG()
{
    return 0;
}
__attribute__((visibility("default"))) int ImageMasktoPNG()
{
    return 0;
}
__attribute__((visibility("default"))) int SoftMasktoPNG()
{
    return 0;
}
__attribute__((visibility("default"))) int ColorMaskIndexdBMPtoPNG()
{
    return 0;
}
__attribute__((visibility("default"))) int ColorMaskRGBBMPtoPNG()
{
    return 0;
}
}
