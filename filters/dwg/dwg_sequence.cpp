// The version check and the reading sequence of one drawing: container,
// class list and object map, object walk, collection and output.
#include "dwg_internal.h"

#include <cstring>

namespace vyrdwg {

namespace {

struct Signature {
    char text[7];
    int32_t version;
    int (*reader)(DwgContext*);
};

// The signatures, compared over seven bytes (the zero byte included), and
// the container reader this build has for each; none: refused with -1.
const Signature kSignatures[] = {
    {{'A', 'C', '1', '0', '1', '5', 0}, 15, nullptr},
    {{'A', 'C', '1', '0', '1', '8', 0}, 18, nullptr},
    {{'A', 'C', '1', '0', '2', '1', 0}, 21, AnalysisFileStruct2007},
#ifdef DWG_R2007_ONLY
    {{'A', 'C', '1', '0', '2', '4', 0}, 24, nullptr},
#else
    {{'A', 'C', '1', '0', '2', '4', 0}, 24, AnalysisFileStruct2010},
#endif
};

} // namespace

int GetDwgText(DwgContext* ctx)
{
    int st = VYR_DWG_FileRead(ctx, 7);
    if (st != QF_OK)
        return st;
    const Signature* found = nullptr;
    for (const Signature& s : kSignatures) {
        if (std::memcmp(ctx->ReadBuffer.data(), s.text, 7) == 0) {
            found = &s;
            break;
        }
    }
    if (!found)
        return -1;
    ctx->Version = found->version;
    if (!found->reader)
        return -1;
    if ((st = found->reader(ctx)) != QF_OK)
        return st;
    if ((st = ReadClass(ctx)) != QF_OK)
        return st;
    if ((st = ReadObjMap(ctx)) != QF_OK)
        return st;
    if ((st = ReadObj(ctx)) != QF_OK)
        return st;
    if ((st = dwgWriteFile(ctx)) != QF_OK)
        return st;
    LogLine(ctx, "GetDwgText Completed!\r\n");
    return QF_OK;
}

} // namespace vyrdwg
