// The checker's reader of a stream's filter chain: /Filter (a name or an
// array) with its decode parameters into stages, run through the codec
// library's Ft_InflateStream.
#ifndef PDFPROOF_FILTER_H
#define PDFPROOF_FILTER_H

#include "GraphicService.h"
#include "pdfproof_reader.h"

#include <map>
#include <string>

namespace PDF_PROOF {

class CFilter
{
public:
    // The seven filters the codec library decodes, by their full names;
    // every other token (abbreviations, JBIG2Decode, JPXDecode, Crypt) is
    // FILTER_UNKNOWN.
    static ZtGraphicService_NS::FILTER_TYPE GetFilterType(const std::string& name);
    static bool IsNeedCompType(ZtGraphicService_NS::FILTER_TYPE id);

    // One decode-parameter dictionary: Columns, Predictor, Colors,
    // BitsPerComponent and EarlyChange; other keys are skipped token by
    // token; the first ">>" ends it.
    static bool ReadParameter(CByteReader& in, ZtGraphicService_NS::FilterPropTD& rec);
    // The value of /Filter that follows; dictPos > 0 is the position before
    // a /DecodeParms key met earlier in the dictionary.
    bool ReadFilter(CByteReader& in, long dictPos);
    // Runs every stage over data; data (and out) end as the last stage's
    // output, also when a stage fails (its partial output). 0 or the first
    // codec status.
    int filterStream(std::string& data, std::string& out);
    // data cut to length bytes (a negative or too large length keeps it all),
    // then filterStream; on success length becomes the decoded size.
    int filterStreamType(std::string& data, int& length);

    const std::map<int, ZtGraphicService_NS::FilterPropTD>& stages() const { return stages_; }

private:
    std::map<int, ZtGraphicService_NS::FilterPropTD> stages_;
};

} // namespace PDF_PROOF

#endif
