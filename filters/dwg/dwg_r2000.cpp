// The structure of AC1015 drawings: the file header's section-locator
// records give the header variables, the class section and the object map;
// the objects stand at the absolute file offsets the map gives. The whole
// file becomes the objects section and the map bytes the handles section,
// so that the object map and the walk are those of the other versions.
#include "dwg_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrdwg {

namespace {

// The locator records end here; a shorter file has no structure to read.
constexpr size_t kLocatorBytes = 75;

} // namespace

int ReadHeadStrt(DwgContext* ctx)
{
    uint8_t head[kLocatorBytes];
    const int st = ReadInput(ctx, 0, head, sizeof head);
    if (st != QF_OK)
        return st;
    // The records are taken by position, whatever their numbers say.
    DwgSectionLocators& loc = ctx->Locators;
    loc.HeaderVarsAt = static_cast<uint32_t>(GetDWord(head + 26));
    loc.ClassAt = static_cast<uint32_t>(GetDWord(head + 35));
    loc.ClassSize = static_cast<uint32_t>(GetDWord(head + 39));
    loc.MapAt = static_cast<uint32_t>(GetDWord(head + 44));
    loc.MapSize = static_cast<uint32_t>(GetDWord(head + 48));
    return QF_OK;
}

int AnalysisFileStruct2000(DwgContext* ctx)
{
    int st = ReadHeadStrt(ctx);
    if (st != QF_OK)
        return st;
    const int64_t size = InputSize(ctx);
    if (size < static_cast<int64_t>(kLocatorBytes))
        return QF_ERR_READ;
    std::vector<uint8_t>& file = ctx->Section[kSecObjects];
    file.resize(static_cast<size_t>(size));
    if ((st = ReadInput(ctx, 0, file.data(), file.size())) != QF_OK)
        return st;
    const DwgSectionLocators& loc = ctx->Locators;
    if (loc.MapAt > size)
        return QF_ERR_READ;
    const int64_t take = std::min<int64_t>(loc.MapSize, size - loc.MapAt);
    ctx->Section[kSecHandles].assign(file.begin() + loc.MapAt, file.begin() + loc.MapAt + take);
    // Objects precede the map.
    ctx->ObjLimit = static_cast<uint64_t>(loc.MapAt);
    return QF_OK;
}

int ReadClass2000(DwgContext* ctx)
{
    if (!(ctx->Option & QF_OPT_EMBED))
        return QF_OK;
    const DwgSectionLocators& loc = ctx->Locators;
    // The class data lie between the 16-byte sentinel with the 4-byte size
    // in front and the check value and sentinel behind.
    const int64_t n = loc.ClassSize - 38;
    if (n < 0)
        return QF_ERR_FORMAT;
    const std::vector<uint8_t>& file = ctx->Section[kSecObjects];
    const int64_t from = loc.ClassAt + 20;
    if (from > static_cast<int64_t>(file.size()) || n > static_cast<int64_t>(file.size()) - from)
        return QF_ERR_READ;
    DwgBitReader r;
    r.reset(file.data() + from, static_cast<uint64_t>(n), n);
    while (r.consumed() < n) {
        ReadBS(r); // class number
        ReadBS(r); // version
        for (int k = 0; k < 3; ++k) {
            const int64_t count = ReadBS(r);
            if (count > r.left())
                return QF_ERR_FORMAT;
            if (k < 2 || count != 9) {
                r.skipBytes(static_cast<uint64_t>(count));
                continue;
            }
            char name[10] = {};
            for (int i = 0; i < 9; ++i) {
                uint8_t b = r.rc();
                if (b >= 'a' && b <= 'z')
                    b = static_cast<uint8_t>(b - 0x20);
                name[i] = static_cast<char>(b);
            }
            if (std::strcmp(name, "OLE2FRAME") == 0 && (ctx->Option & QF_OPT_REFUSE_EMBED))
                return QF_CHILD_LIMIT;
        }
        ReadBit(r);
        ReadBS(r);
    }
    return QF_OK;
}

} // namespace vyrdwg
