// The version check and the reading sequence of one drawing: container,
// class list and object map, object walk, collection and output.
#include "dwg_internal.h"

#include <cstring>

namespace vyrdwg {

namespace {

struct Signature {
    char text[7];
    int32_t version;
    int (*reader[3])(DwgContext*); // by build kind
};

// The signatures, compared over seven bytes (the zero byte included), and
// the container reader each build has for them; none: refused with -1.
const Signature kSignatures[] = {
    {{'A', 'C', '1', '0', '1', '5', 0}, 15, {nullptr, nullptr, AnalysisFileStruct2000}},
    {{'A', 'C', '1', '0', '1', '8', 0}, 18, {nullptr, nullptr, AnalysisFileStruct2010}},
    {{'A', 'C', '1', '0', '2', '1', 0},
     21,
     {AnalysisFileStruct2007, AnalysisFileStruct2007, nullptr}},
    {{'A', 'C', '1', '0', '2', '4', 0}, 24, {AnalysisFileStruct2010, nullptr, nullptr}},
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
    const int build = ctx->Build >= 0 && ctx->Build <= 2 ? ctx->Build : kBuildR2010;
    if (!found->reader[build])
        return -1;
    ctx->Version = found->version;
    if ((st = found->reader[build](ctx)) != QF_OK)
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
