// The per-call context: its set-up for the three kinds of entry, its
// release, the access to the input (a file, or the stream "Contents" of a
// storage) and the log.
#include "dwg_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vyrdwg {

namespace {

// Copies at most 1023 characters and always ends the field with a zero; a longer path is cut. A
// null source gives an empty string.
void copyPath(char (&dst)[1024], const char* src)
{
    std::snprintf(dst, sizeof dst, "%s", src ? src : "");
}

} // namespace

DwgContext::DwgContext()
{
    // OwnFen stands in when the caller passes no record, so its path, count and log handle must
    // start as zero.
    std::memset(&OwnFen, 0, sizeof OwnFen);
}

DwgContext::~DwgContext()
{
    // After Dwg_Close this finds no converters left and does nothing; it matters for a context
    // that is destroyed without that call.
    ReleaseConverters(this);
}

void LogLine(DwgContext* ctx, const char* text)
{
    if (ctx->logOn())
        vyr_logfprintf(ctx->Option, ctx->LogP, "%s", text);
}

void LogPath(DwgContext* ctx, const char* label, const char* path)
{
    if (!ctx->logOn())
        return;
    vyr_logfprintf(ctx->Option, ctx->LogP, "%s", label);
    vyr_logfprint_path(ctx->Option, ctx->LogP, path ? path : "");
    vyr_logfprintf(ctx->Option, ctx->LogP, "\r\n");
}

// Reads a length of one or two words. Bit 15 of the first word says that a second follows, whose
// bits go above the low 15: words 0x8001 and 0x0002 give 0x10000 + 1 = 65537. The mask keeps the
// result within 30 bits, so it is never negative. The caller learns from twoWords whether 2 or 4
// bytes were used, and must have 4 readable when the bit is set.
int32_t GetMShort(const uint8_t* b, bool* twoWords)
{
    const uint16_t w1 = GetWord(b);
    *twoWords = false;
    if ((w1 & 0x8000) == 0)
        return w1;
    const uint32_t w2 = GetWord(b + 2);
    *twoWords = true;
    return static_cast<int32_t>(((w2 << 15) & 0x3FFFFFFFu) + (w1 & 0x7FFFu));
}

// Every multi-byte value of a drawing is little-endian; the readers take the
// byte order as given and the flag only records it.
void GetEndian(DwgContext* ctx)
{
    ctx->Flags |= 0x3;
}

// The set-up common to all entries; it opens no input. Build must be set beforehand, since the
// separator handling here depends on it.
int Initial3(DwgContext* ctx, TEXTINFO_V5* ti, VYR_DOCINFO* di)
{
    GetEndian(ctx);
    ctx->DocInfoP = di;
    ctx->TextP = ti;
    ctx->Option = ti->Option;
    ctx->Option1 = ti->Option1;
    qf_DecodeOptions(ti->Option, &ctx->Opts);
    ctx->InStream = 0;
    ctx->PropertyMode = 0;
    // The converter's destination: the caller's set name, read within its field.
    std::memcpy(ctx->OutSetName, ti->GroupName, 33);
    // The copy fills indexes 0 to 32, so this zero ends even a name that takes up the whole field.
    ctx->OutSetName[33] = '\0';
    ctx->ConvIn.assign(160, 0);
    ctx->ConvOut.assign(644, 0);
    ctx->ReadBuffer.assign(160, 0);
    ctx->AttValueBuf.reserve(160);
    ctx->AttTagBuf.reserve(160);
    ctx->ObjMap.reserve(160);
    ctx->SepLen = 0;
    std::memset(ctx->SepBytes, 0, sizeof ctx->SepBytes);
    ctx->CsvChar = static_cast<uint16_t>(ti->Csv_c);
    // The caller's separator, converted once from its 8-bit code.
    if (ctx->Build == kBuildR2010 && (ti->Option & QF_OPT_CSV_CHAR) && ti->Csv_c <= 256) {
        ctx->ConvIn[0] = static_cast<uint8_t>(ti->Csv_c & 0xFF);
        ctx->ConvInLen = 1;
        // The converter is opened from OutSetName, TextP and Option, so those are set first. The
        // last argument keeps CodeConv from marking the output as started; otherwise the separator
        // would use up the byte-order mark meant for the first real text. If nothing is produced,
        // SepLen stays 0.
        if (CodeConv(ctx, 1, 1, 1) == QF_OK) {
            const uint32_t n = std::min<uint32_t>(ctx->ConvOutLen, sizeof ctx->SepBytes);
            std::memcpy(ctx->SepBytes, ctx->ConvOut.data(), n);
            ctx->SepLen = static_cast<int32_t>(n);
        }
        ctx->ConvInLen = 0;
    }
    if (ctx->Build == kBuildR2000)
        return PrepareSeparator8(ctx);
    return QF_OK;
}

int Initial2(DwgContext* ctx, const char* src, TEXTINFO_V5* ti, VYR_DOCINFO* di)
{
    int st = Initial3(ctx, ti, di);
    if (st != QF_OK)
        return st;
    ctx->SrcFileP = src ? VYR_FileOpen(src, "rb") : nullptr;
    // A null path ends here too, as a failed open.
    if (!ctx->SrcFileP)
        return QF_ERR_OPEN_OUTPUT; // 23: the input cannot be opened either
    copyPath(ctx->SrcPath, src);
    // The path entries put a blank behind each text when the caller names
    // no separator; the caller's record itself stays as it is.
    if (ctx->Build == kBuildR2007 && ctx->CsvChar == 0)
        ctx->CsvChar = 32;
    return QF_OK;
}

int Initial(DwgContext* ctx, const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di,
            FEN* fen)
{
    int st = Initial2(ctx, src, ti, di);
    if (st != QF_OK)
        return st;
    if (fen) {
        ctx->Olefn = fen;
        // Marks the record and its log as the caller's, so that Dwg_Close leaves the log open.
        ctx->FenGiven = 1;
        if (ctx->Opts.ContinueParent && fen->OutBytes > 0) {
            // The parent's output is continued: its count goes on, and it has
            // its byte-order mark already.
            ctx->SharedBase = fen->OutBytes;
            ctx->BomAllowed = false;
        }
        ctx->LogP = fen->LogHandle;
    } else {
        ctx->Olefn = &ctx->OwnFen;
        if (dst)
            copyPath(ctx->OwnFen.OutPath, dst);
        ctx->FenGiven = 0;
        char name[1024];
        GetLogFileName(dst ? dst : src, kLogTag, name);
        ctx->LogP = vyr_logfopen(ctx->Option, name);
        ctx->OwnFen.LogHandle = ctx->LogP;
    }
    LogPath(ctx, "Open Source file:", src);
    // Without a destination the call succeeds with only the input open.
    if (!dst)
        return QF_OK;
    ctx->DestFileP = VYR_FileOpen(dst, "wb");
    if (!ctx->DestFileP)
        return QF_ERR_OPEN_OUTPUT;
    ctx->OwnDestFile = true;
    copyPath(ctx->DestPath, dst);
    LogPath(ctx, "Open TextFile:", dst);
    copyPath(ctx->Olefn->OutPath, dst);
    return QF_OK;
}

// Releases what the set-up and the reading acquired. Handles are set to null once closed, and the
// log goes after the last message. Assigning new vectors gives their memory back, which clear()
// would not do.
int Dwg_Close(DwgContext* ctx)
{
    LogLine(ctx, "Start Dwg_Close\r\n");
    ReleaseConverters(ctx);
    ctx->ConvIn = std::vector<uint8_t>();
    ctx->ConvOut = std::vector<uint8_t>();
    ctx->ReadBuffer = std::vector<uint8_t>();
    if (ctx->SrcFileP) {
        VYR_FileClose(ctx->SrcFileP);
        ctx->SrcFileP = nullptr;
        LogPath(ctx, "Close Source File: ", ctx->SrcPath);
    }
    if (ctx->OleStreamP) {
        VYR_2OLEcloseStream(ctx->OleStreamP);
        ctx->OleStreamP = nullptr;
    }
    if (ctx->DestFileP) {
        // A destination this context did not open is only let go, not closed.
        if (ctx->OwnDestFile)
            VYR_FileClose(ctx->DestFileP);
        ctx->DestFileP = nullptr;
        LogPath(ctx, "Close Text File: ", ctx->DestPath);
    }
    ctx->CompList = std::vector<DwgCompEntry>();
    ctx->Items = std::vector<DwgTextItem>();
    ctx->TextPool = std::vector<uint8_t>();
    ctx->ObjMap = std::vector<ObjMapEntry>();
    ctx->AttValueBuf = std::vector<uint8_t>();
    ctx->AttTagBuf = std::vector<uint8_t>();
    LogLine(ctx, "Dwg_Close Completed \r\n");
    if (ctx->FenGiven == 0 && ctx->LogP) {
        vyr_logfclose(ctx->Option, ctx->LogP);
        ctx->LogP = nullptr;
        ctx->OwnFen.LogHandle = nullptr;
    }
    ctx->FileBuf.reset();
    ctx->FileSize = 0;
    ctx->SectionMap = std::vector<uint8_t>();
    for (auto& s : ctx->Section)
        s = std::vector<uint8_t>();
    ctx->Page07Table = std::vector<Page07>();
    return QF_OK;
}

void VYR_DWG_FileSeek(DwgContext* ctx)
{
    if (ctx->InStream == 1)
        VYR_2OLEseekStream(ctx->OleStreamP, static_cast<long>(ctx->SeekPos), 0);
    else
        VYR_FileSeek(ctx->SrcFileP, ctx->SeekPos, 0);
}

// Reads n bytes from the current position into ReadBuffer, which grows but never shrinks. It is
// zeroed first, so bytes beyond n are 0; a short read zeroes it again, leaving no partial data.
int VYR_DWG_FileRead(DwgContext* ctx, size_t n)
{
    if (ctx->ReadBuffer.size() < n)
        ctx->ReadBuffer.resize(n);
    std::fill(ctx->ReadBuffer.begin(), ctx->ReadBuffer.end(), 0);
    size_t got = 0;
    if (ctx->InStream == 1) {
        int r = VYR_2OLEreadStream(ctx->OleStreamP, ctx->ReadBuffer.data(), static_cast<long>(n));
        got = r > 0 ? static_cast<size_t>(r) : 0;
    } else if (ctx->SrcFileP) {
        int r = VYR_FileRead(ctx->ReadBuffer.data(), 1, n, ctx->SrcFileP);
        got = r > 0 ? static_cast<size_t>(r) : 0;
    }
    if (got != n) {
        std::fill(ctx->ReadBuffer.begin(), ctx->ReadBuffer.end(), 0);
        return QF_ERR_READ;
    }
    return QF_OK;
}

int ReadInput(DwgContext* ctx, int64_t pos, uint8_t* dst, size_t n)
{
    ctx->SeekPos = pos;
    VYR_DWG_FileSeek(ctx);
    size_t got = 0;
    while (got < n) {
        // Steps of at most 1 GiB keep each count within the int result: 2.5 GiB takes at least
        // three reads. A short read just continues; zero or a negative result ends the loop.
        const size_t step = std::min<size_t>(n - got, 1u << 30);
        int r;
        if (ctx->InStream == 1)
            r = VYR_2OLEreadStream(ctx->OleStreamP, dst + got, static_cast<long>(step));
        else
            r = ctx->SrcFileP ? VYR_FileRead(dst + got, 1, step, ctx->SrcFileP) : 0;
        if (r <= 0)
            break;
        got += static_cast<size_t>(r);
    }
    return got == n ? QF_OK : QF_ERR_READ;
}

int LoadWholeFile(DwgContext* ctx, int64_t minSize)
{
    const int64_t size = InputSize(ctx);
    // With a non-negative minSize this also stops the -1 of a missing stream before it is cast to
    // an unsigned size.
    if (size < minSize)
        return QF_ERR_READ;
    ctx->FileBuf.reset(new uint8_t[static_cast<size_t>(size)]);
    ctx->FileSize = static_cast<size_t>(size);
    // The new buffer is not initialised, so its content counts only when this returns QF_OK.
    return ReadInput(ctx, 0, ctx->FileBuf.get(), ctx->FileSize);
}

int64_t InputSize(DwgContext* ctx)
{
    if (ctx->InStream == 1)
        return ctx->OleStreamP ? ctx->OleStreamP->Size : -1;
    return VYR_FileTellSize(ctx->SrcFileP);
}

} // namespace vyrdwg
