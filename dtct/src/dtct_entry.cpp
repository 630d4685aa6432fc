// VYR_FileDtct: the one entry of format detection, the detection context
// and the reading of the head and tail that every detector shares.
#include "dtct_internal.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The context is larger than a stack frame should be; one allocation per
// call holds the context and its state.
struct ContextBlock {
    KvFileDetect ctx;
    adDocDesc state;
};

void emptyWindow(KvFileDetect* ctx)
{
    std::memset(ctx->head, 0, sizeof ctx->head);
    ctx->bufLen = ctx->headLen = ctx->tailLen = 0;
}

bool isString(const char* field, const char* text)
{
    return std::strcmp(field, text) == 0;
}

} // namespace

int CheckOver2GByte(const char* path, int* over)
{
    if (over)
        *over = 0;
    if (!path)
        return -1;
    // Only regular files are read: a FIFO or a device would block the read
    // or never end.
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    if (over)
        *over = static_cast<int64_t>(st.st_size) > INT32_MAX ? 1 : 0;
    return 0;
}

int getBuf(KvFileDetect* ctx)
{
    VYR_DTCTFILE* f = ctx->state->file;
    if (!CommFileOpen(f))
        return 0;
    ctx->fileSize = 0;
    if (CommFileSeek(f, 0, 2) == 0)
        ctx->fileSize = std::max<int64_t>(CommFileTell(f), 0);
    CommFileSeek(f, 0, 0);

    std::memset(ctx->head, 0, sizeof ctx->head);
    if (CommFileRead(f, ctx->head, kHeadSize) <= 0) {
        CommFileClose(f);
        return 0;
    }
    ctx->bufLen = kHeadSize;
    ctx->headLen = kProbeWindow;

    ContainerInfo& c = ctx->state->container;
    bool container = appleSingle(ctx) || appleDouble(ctx) || macBinary(ctx) || wangGDL(ctx);
    if (container) {
        ctx->bufLen =
            static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(c.dataLength, 0), kHeadSize));
        ctx->headLen = std::min(ctx->bufLen, kProbeWindow);
        std::memset(ctx->head, 0, sizeof ctx->head);
        if (c.kind != 3 && c.dataLength > 0) {
            if (!CommFileReadAt(f, c.dataOffset, ctx->head, ctx->bufLen)) {
                emptyWindow(ctx);
                CommFileClose(f);
                return 0;
            }
        }
    }

    ctx->tailLen = 0;
    if (ctx->headLen > 0 && ctx->headLen < kProbeWindow) {
        // A short data fork: it is all in head.
        ctx->fileSize = ctx->headLen;
        int n = std::min(ctx->headLen, kTailSize);
        std::memcpy(ctx->tail, ctx->head + ctx->headLen - n, n);
        ctx->tailLen = n;
    } else if (ctx->headLen > 0) {
        int64_t n = std::min(ctx->headLen, kTailSize);
        int64_t end = container ? c.dataOffset + c.dataLength : ctx->fileSize;
        bool read = container ? CommFileReadAt(f, end - n, ctx->tail, n)
                              : (CommFileSeek(f, -n, 2) == 0 && CommFileRead(f, ctx->tail, n) == n);
        if (read)
            ctx->tailLen = static_cast<int32_t>(n);
    }
    CommFileClose(f);
    return 1;
}

KvFileDetect* KvFileDetectCreate(VYR_DTCTINFO* info)
{
    if (!info || !info->file)
        return nullptr;
    auto* block = static_cast<ContextBlock*>(VYR_malloc(sizeof(ContextBlock)));
    if (!block)
        return nullptr;
    std::memset(block, 0, sizeof *block);
    KvFileDetect* ctx = &block->ctx;
    ctx->state = &block->state;
    ctx->state->file = info->file;
    // At most 255 bytes of the caller's password, always terminated.
    size_t n = strnlen(info->password, 255);
    std::memcpy(ctx->state->password, info->password, n);
    ctx->state->password[n] = '\0';
    if (!getBuf(ctx)) {
        ctx->state->docClass = -1;
        emptyWindow(ctx);
    }
    return ctx;
}

void KvFileDetectDestroy(KvFileDetect* ctx)
{
    if (!ctx)
        return;
    adDocDesc* state = ctx->state;
    if (state) {
        // Nothing stays open or behind once the call returns.
        if (state->container.tempName[0])
            VYR_ASC_remove(state->container.tempName);
        if (state->file)
            CommFileClose(state->file);
    }
    VYR_free(reinterpret_cast<ContextBlock*>(ctx));
}

extern "C" int VYR_FileDtct(VYR_DTCTINFO* info)
{
    if (!info || !info->file)
        return -1;
    VYR_DTCTFILE* f = info->file;
    int over = 0;
    if (f->kind == 0 && CheckOver2GByte(f->path, &over) < 0)
        return -1;
    KvFileDetect* ctx = KvFileDetectCreate(info);
    if (!ctx)
        return -1;

    int result;
    if (detectFormat(ctx)) {
        if (!setrc(ctx))
            result = 0;
        else if (!docDescSet(info, ctx))
            result = 0;
        else
            result = ctx->state->docClass;
        if (ctx->state->container.kind == 1)
            result = VYR_DTCT_MACBINARY;
    } else {
        result = dtctACAD(info, ctx);
        if (result == -1)
            result = dtctQXD(info, ctx);
        if (result == -1)
            result = dtctUnknown(info, ctx);
        if (result != -1) {
            if (ctx->state->container.kind == 1)
                result = VYR_DTCT_MACBINARY;
        } else {
            // A storage input has no file of its own for the text probe. An
            // image that only looks like text leaves the record as it was.
            char saved[kOutputEnd - kOutputStart];
            char* outputs = reinterpret_cast<char*>(info) + kOutputStart;
            std::memcpy(saved, outputs, sizeof saved);
            result = DtctTxt(info, f->kind == 0 ? f->path : nullptr);
            if (result != -1 && result != 0)
                result = re_check_text(info, ctx, result);
            if (result == -1)
                std::memcpy(outputs, saved, sizeof saved);
        }
    }
    KvFileDetectDestroy(ctx);

    // Files above 2 GB are only taken as markup or text, which filters read
    // as a stream.
    if (over && result != -1 && !isString(info->adFormatString, "XML") &&
        !isString(info->adFormatString, "HTML") && !isString(info->adFormatString, "TEXT")) {
        clearOutputs(info);
        result = -1;
    }
    return result;
}
