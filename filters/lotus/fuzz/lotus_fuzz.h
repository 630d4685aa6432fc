// What the two 1-2-3 fuzz entries share: each input is written to a file
// and converted as a host would convert it, with option words (quotes,
// separators, walk and size limits), the document's language and the entry
// (text, second page, properties) chosen by the input's length, so that the
// input itself stays the workbook.
#ifndef VYR_LOTUS_FUZZ_H
#define VYR_LOTUS_FUZZ_H

#include "fuzz_support.h"
#include "vyr_protocol.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace lotusfuzz {

inline int run(const uint8_t* data, size_t size, const char* ext, uint16_t formatCode,
               const int16_t (&langs)[4])
{
    std::string in, out;
    if (!qffuzz::writeInput(data, size, ext, &in, &out))
        return 0;
    static const uint32_t options[4][2] = {
        {0, 0},
        {0x1000000 | 0x200000, 0},
        {0x100000 | QF_OPT_CSV_CHAR, 0},
        {QF_OPT_LIMIT | QF_OPT_WALK_LIMIT, 0},
    };
    TEXTINFO_V5 ti = qffuzz::textInfoFor(size, options);
    ti.Csv_c = 9;
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = formatCode;
    di.LangCode = langs[(size / 8) % 4];
    switch ((size / 32) % 4) {
    case 1: {
        int page = 2;
        GetPageTextWithErrCallback(in.c_str(), out.c_str(), &ti, &page, &di, nullptr);
        break;
    }
    case 2: {
        VYR_PROPERTY prop;
        GetProperty(in.c_str(), &ti, &prop, &di);
        break;
    }
    default:
        GetTextWithErrCallback(in.c_str(), out.c_str(), &ti, &di, nullptr);
        break;
    }
    std::remove(out.c_str());
    return 0;
}

} // namespace lotusfuzz

#endif
