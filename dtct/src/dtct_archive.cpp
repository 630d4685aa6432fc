// Archive probes: RAR, ZIP (after the package probes had their chance), LZH,
// GZIP and TAR, and the encrypted-entry tests of ZIP and RAR.
#include "dtct_internal.h"

#include <cstring>

namespace {

bool headIs(const KvFileDetect* ctx, int offset, const char* bytes, int n)
{
    return offset + n <= kHeadSize &&
           std::memcmp(ctx->head + offset, bytes, static_cast<size_t>(n)) == 0;
}

int found(KvFileDetect* ctx, int id)
{
    ctx->state->adFormat = id;
    return 1;
}

// Reads n bytes at offset of the input; false when they are not all there.
bool readInput(KvFileDetect* ctx, int64_t offset, unsigned char* buf, int64_t n)
{
    VYR_DTCTFILE* f = ctx->state->file;
    if (!CommFileOpen(f))
        return false;
    bool ok = CommFileReadAt(f, offset, buf, n);
    CommFileClose(f);
    return ok;
}

} // namespace

int zipPassWord(KvFileDetect* ctx)
{
    // The general-purpose bit flag of the first local file header.
    unsigned char b[2];
    if (readInput(ctx, 6, b, 2) && ((b[0] | b[1] << 8) & 0x0001))
        ctx->state->isEncripted = 1;
    return 0;
}

int rarPassWord(KvFileDetect* ctx)
{
    // HEAD_FLAGS of the first block after the marker and archive headers
    // (RAR 1.5 to 4.x layout).
    unsigned char b[5];
    if (readInput(ctx, 20, b, 5) && ((b[3] | b[4] << 8) & 0x0004))
        ctx->state->isEncripted = 1;
    return 0;
}

int autoRAR(KvFileDetect* ctx)
{
    ctx->country = kCountryNone;
    if (!headIs(ctx, 0, "Rar!\x1A\x07\x00", 7) && !headIs(ctx, 0, "UniquE!", 7))
        return 0;
    found(ctx, 372);
    rarPassWord(ctx);
    return 1;
}

int autoZIP(KvFileDetect* ctx)
{
    ctx->country = kCountryNone;
    if (!headIs(ctx, 0, "PK\x03\x04", 4))
        return 0;
    if (autoMSOffice2007(ctx, nullptr) == 1 || autoOpenOffice(ctx) == 1 ||
        autoOpenOfficeV3(ctx, nullptr) == 1)
        return 1;
    found(ctx, 373);
    zipPassWord(ctx);
    return 1;
}

int autoGZIP(KvFileDetect* ctx)
{
    ctx->country = kCountryNone;
    // Only archives made on Unix (operating-system byte 3) are claimed.
    if (!headIs(ctx, 0, "\x1F\x8B\x08", 3) || ctx->head[9] != 3)
        return 0;
    return found(ctx, 375);
}

int autoTAR(KvFileDetect* ctx)
{
    ctx->country = kCountryNone;
    const char* path = ctx->state->file ? ctx->state->file->path : nullptr;
    if (!path || std::strlen(path) <= 4 || !endsWithNoCase(path, ".tar"))
        return 0;
    return found(ctx, 376);
}

int autoLZH(KvFileDetect* ctx)
{
    ctx->country = kCountryNone;
    // "-lh?-": the method character is not looked at.
    if (!headIs(ctx, 2, "-lh", 3) || ctx->head[6] != '-')
        return 0;
    return found(ctx, 374);
}
