// The format table and the description table turn the detection state into
// what the caller of VYR_FileDtct sees.
#include "dtct_internal.h"
#include "dtct_tables.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

int32_t clamp32(int64_t v)
{
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}

} // namespace

void copyField(char* dst, size_t room, const char* src)
{
    if (!dst || room == 0)
        return;
    size_t n = src ? strnlen(src, room - 1) : 0;
    if (n)
        std::memcpy(dst, src, n);
    dst[n] = '\0';
}

void clearOutputs(VYR_DTCTINFO* info)
{
    std::memset(reinterpret_cast<char*>(info) + kOutputStart, 0, kOutputEnd - kOutputStart);
}

int setrc(KvFileDetect* ctx)
{
    const int32_t id = ctx->state->adFormat;
    if (id == 0)
        return 0;
    for (const ADFORMATS* row = theADFormats; row->id != 0; ++row) {
        if (row->id == id) {
            ctx->state->docClass = row->docClass;
            return 1;
        }
    }
    return 0;
}

int docDescSet(VYR_DTCTINFO* info, KvFileDetect* ctx)
{
    const adDocDesc* st = ctx->state;
    info->adFormat = st->adFormat;
    copyField(info->versStr, sizeof info->versStr, st->versStr);
    info->majorVersion = st->majorVersion;
    info->minorVersion = st->minorVersion;
    const ContainerInfo& c = st->container;
    info->containerKind = c.kind;
    // The data fork's temporary copy is gone by the time the caller looks.
    std::memset(info->tempName, 0, sizeof info->tempName);
    info->dataOffset = clamp32(c.dataOffset);
    info->dataLength = clamp32(c.dataLength);
    info->resourceOffset = clamp32(c.resourceOffset);
    info->resourceLength = clamp32(c.resourceLength);
    info->isEncripted = st->isEncripted;

    int found = 0;
    for (const dtct::DescriptionRow* row = dtct::kDescriptions; row->id != 0; ++row) {
        if (row->id == st->adFormat && row->major == st->majorVersion) {
            copyField(info->adFormatString, sizeof info->adFormatString, row->format);
            copyField(info->adSubFormat, sizeof info->adSubFormat, row->subFormat);
            found = 1;
            break;
        }
    }

    // Word 6 documents written with the Simplified Chinese country carry a
    // language mark that is no sure sign of the text's language.
    if (std::strncmp(info->adFormatString, "Word Ver.6", 10) == 0 &&
        ctx->country == kCountrySimplifiedChinese)
        ctx->country = kCountryNone;
    for (int i = 0; i < dtct::kCountryRows; ++i) {
        if (dtct::kCountries[i].code == ctx->country) {
            copyField(info->adCountry, sizeof info->adCountry, dtct::kCountries[i].name);
            break;
        }
    }
    return found;
}
