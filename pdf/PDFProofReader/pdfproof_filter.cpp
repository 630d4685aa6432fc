/*
 * Turns the value of a /Filter key into numbered decode stages and runs a stream's bytes through
 * them. ReadFilter has to come first: it resolves each name, picks up decode parameters and stores
 * the stage in stages_. filterStream then walks that map in index order, each stage's output
 * becoming the next one's input. filterStreamType wraps this for callers that know the encoded
 * length.
 */
#include "pdfproof_filter.h"

#include <cstring>

using namespace ZtGraphicService_NS;

namespace PDF_PROOF {

namespace {

FilterPropTD newStage()
{
    FilterPropTD s;
    std::memset(&s, 0, sizeof(s));
    // LZW codes change width early unless /EarlyChange says otherwise, hence 1 here; the other
    // fields start at zero.
    s.EarlyChange = 1;
    return s;
}

} // namespace

FILTER_TYPE CFilter::GetFilterType(const std::string& name)
{
    static const struct {
        const char* name;
        FILTER_TYPE id;
    } kNames[] = {
        {"/FlateDecode", FILTER_FLATE},
        {"/LZWDecode", FILTER_LZW},
        {"/ASCIIHexDecode", FILTER_ASCIIHEX},
        {"/ASCII85Decode", FILTER_ASCII85},
        {"/RunLengthDecode", FILTER_RUNLENGTH},
        {"/CCITTFaxDecode", FILTER_CCITTFAX},
        {"/DCTDecode", FILTER_DCT},
    };
    for (const auto& n : kNames)
        if (name == n.name)
            return n.id;
    return FILTER_UNKNOWN;
}

bool CFilter::IsNeedCompType(FILTER_TYPE id)
{
    // A range test on the enum order: the supported filters must stay together between these two,
    // with FILTER_UNKNOWN outside, because ReadFilter rejects unknown names through it.
    return id >= FILTER_FLATE && id <= FILTER_DCT;
}

bool CFilter::ReadParameter(CByteReader& in, FilterPropTD& rec)
{
    std::string t;
    in >> t;
    if (t != "<<")
        return false;
    for (;;) {
        in >> t;
        int32_t* field = nullptr;
        if (t == ">>")
            return true;
        if (t == "/Columns")
            field = &rec.Columns;
        else if (t == "/Predictor")
            field = &rec.Predictor;
        else if (t == "/Colors")
            field = &rec.Colors;
        else if (t == "/BitsPerComponent")
            field = &rec.BitsPerComponent;
        else if (t == "/EarlyChange")
            field = &rec.EarlyChange;
        if (field) {
            int v = 0;
            in >> v;
            *field = v;
        }
        if (!in.good())
            return false;
    }
}

bool CFilter::ReadFilter(CByteReader& in, long dictPos)
{
    FilterPropTD rec = newStage();
    std::string t;
    in >> t;
    if (t == "[") {
        int index = 0;
        in >> t;
        // Each round starts with t holding a filter name or "]". [ /ASCII85Decode /FlateDecode ]
        // gives stage 0 ASCII85 and stage 1 Flate; an empty array succeeds with no stages.
        for (;;) {
            if (t == "]")
                return true;
            rec.type = GetFilterType(t);
            if (!IsNeedCompType(rec.type))
                return false;
            in >> t;
            if (t == "/DecodeParms") {
                if (!ReadParameter(in, rec))
                    return false;
                in >> t;
            }
            // The record carries on: a stage's parameters stay in force for
            // the stages after it unless they set their own.
            // An array that never closes meets a token that names no
            // filter at the end of the input.
            stages_.insert({index++, rec});
        }
    }
    rec.type = GetFilterType(t);
    if (!IsNeedCompType(rec.type))
        return false;
    int64_t p = in.tellg();
    if (dictPos > 0)
        in.seekg(dictPos);
    // The search starts at dictPos if that was given, otherwise just after the name, and stops at
    // "stream" so that it does not run on into the data.
    while (t != "/DecodeParms" && t != "stream" && in.good())
        in >> t;
    if (t == "/DecodeParms" && !ReadParameter(in, rec))
        return false;
    // Back to just after the filter name, so the caller still meets the keys the search passed
    // over.
    in.seekg(p);
    stages_.insert({0, rec});
    return true;
}

int CFilter::filterStream(std::string& data, std::string& out)
{
    // Without stages data stays as it is, out is not written and the result is 0.
    for (auto& entry : stages_) {
        FilterPropTD& rec = entry.second;
        // The codec library borrows the string's bytes: it never grows or
        // frees an input block.
        FtMemBlockTD in;
        Ft_MemInit(&in);
        in.capacity = static_cast<int32_t>(data.size());
        in.length = static_cast<int32_t>(data.size());
        in.data = reinterpret_cast<unsigned char*>(&data[0]);
        FtMemBlockTD o;
        Ft_MemInit(&o);
        if (rec.type == FILTER_FLATE) {
            // rec refers to the stored stage, so these defaults stay in stages_ for later runs.
            if (rec.Colors <= 0)
                rec.Colors = 1;
            if (rec.BitsPerComponent <= 0)
                rec.BitsPerComponent = 8;
            if (rec.BlackIs1 <= 0)
                rec.BlackIs1 = 100;
            for (int32_t* f : {&rec.K, &rec.EncodedByteAlign, &rec.JBIG2GlobalsLength, &rec.gifMode,
                               &rec.gifParam})
                if (*f < 0)
                    *f = 0;
        }
        int rc = Ft_InflateStream(&in, &o, &rec);
        // Copied before Ft_MemClear releases the block and before rc is tested, so a failing stage
        // still hands over its partial output.
        data.assign(reinterpret_cast<const char*>(o.data),
                    o.data && o.length > 0 ? static_cast<size_t>(o.length) : 0);
        out = data;
        Ft_MemClear(&o);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int CFilter::filterStreamType(std::string& data, int& length)
{
    if (length >= 0 && static_cast<size_t>(length) < data.size())
        data.resize(static_cast<size_t>(length));
    std::string scratch;
    int rc = filterStream(data, scratch);
    // On failure length keeps the caller's value although data has already been replaced.
    if (rc == 0)
        length = static_cast<int>(data.size());
    return rc;
}

} // namespace PDF_PROOF
