// Drawing, painting and presentation data sets carry no text of their own:
// they are read to keep the walk in step, and the compound files embedded
// in drawings go to the dispatcher, whose filter writes their text into
// the same output.
#include "awj_internal.h"

#include "vyr_txif.h"

#include <cstring>

namespace vyrawj {

namespace {

enum ObjClass : uint8_t { kNone, kEmbedded, kBlocked, kPlain };

bool bothBits(uint32_t option)
{
    return (option & QF_OPT_LIMIT) && (option & QF_OPT_CONTINUE);
}

// The object's temporary copy: created exclusively (0600) by the runtime
// and removed on every way out.
class TempObject
{
public:
    ~TempObject()
    {
        if (file_)
            VYR_FileClose(file_);
        if (made_)
            VYR_ASC_remove(name_);
    }
    bool create(AwjFile* c)
    {
        const bool fromOutput = (c->TextInfo->Option1 & QF_OPT1_TMPNAM1) && !c->DstPath.empty();
        char* made =
            fromOutput ? VYR_ASC_tmpnam1(c->DstPath.c_str(), name_) : VYR_ASC_tmpnam(name_);
        if (!made)
            return false;
        made_ = true;
        file_ = VYR_FileOpen(name_, "wb");
        return file_ != nullptr;
    }
    FILE* file() const { return file_; }
    bool close()
    {
        const bool ok = VYR_FileClose(file_) == 0;
        file_ = nullptr;
        return ok;
    }
    const char* name() const { return name_; }

private:
    char name_[1024] = {};
    bool made_ = false;
    FILE* file_ = nullptr;
};

int64_t outputPosition(AwjFile* c)
{
    if (c->IsStream)
        return c->Stream ? static_cast<int64_t>(c->Stream->tellp()) : -1;
    return c->OutFile ? VYR_FileTell(c->OutFile) : -1;
}

} // namespace

int WrtOLEFile(uint64_t size, AwjFile* c)
{
    const AwjTraits& tr = *c->tr;
    const uint32_t option = c->option();
    TempObject tmp;
    if (static_cast<int64_t>(size) > RemainingBytes(c))
        return QF_ERR_IO;
    if (!tmp.create(c)) {
        // The object's bytes are passed over all the same: the walk goes on
        // at the next object.
        ReadFilePass(static_cast<int64_t>(size), c);
        return QF_ERR_IO;
    }
    uint8_t buf[4096];
    uint64_t left = size;
    while (left > 0) {
        const size_t k = static_cast<size_t>(std::min<uint64_t>(left, sizeof buf));
        if (Awj_read(buf, 1, k, c) != static_cast<int>(k))
            return QF_ERR_IO;
        if (VYR_FileWrite(buf, 1, k, tmp.file()) != static_cast<int>(k))
            return QF_ERR_IO;
        left -= k;
    }
    if (!tmp.close())
        return QF_ERR_IO;
    if (tr.spaceBeforeObject && !(c->Flags & kFlagConverted))
        Awj_write(" ", 1, c);
    tag_VYR_STORAGE* storage = VYR_2OLEopen(tmp.name());
    if (!storage)
        return QF_ERR_IO;
    const bool handOver = tr.alwaysHandOver || bothBits(option);
    if (handOver)
        c->Fen.OutBytes = c->OutCount;
    const int64_t before = outputPosition(c);
    // A child that writes an output of its own names it by this number, so
    // that the files list in the order of the objects: with one number for
    // all, the name claimed second ("-0-1") sorts before the first ("-0").
    if (c->IsStream || c->IsFile)
        c->Fen.ChildNo = c->objectsHanded++;
    int r = QF_OK;
    if (c->IsStream) {
        r = VYR_GetOleTextStreamWithErrCallback(storage, c->Stream, c->TextInfo, &c->Fen,
                                                c->ErrCallback);
    } else if (c->IsFile) {
        // A child that writes a file of its own (0x1000 without 0x4000)
        // names it after this path: without it the file would go to a
        // temporary name nobody reads or removes.
        std::memset(c->Fen.OutPath, 0, sizeof c->Fen.OutPath);
        std::memcpy(c->Fen.OutPath, c->DstPath.data(), c->DstPath.size());
        r = VYR_GetOleTextWithErrCallback(storage, c->OutFile, c->TextInfo, &c->Fen,
                                          c->ErrCallback);
    }
    VYR_2OLEReportCut(storage, c->ErrCallback, &c->Fen, c->tr->cwj ? "cwj" : "awj", c->option(),
                      c->LogFile);
    VYR_2OLEclose(storage);
    const int64_t after = outputPosition(c);
    if (before >= 0 && after > before)
        c->childWrote = true;
    if (r == QF_OK) {
        if (handOver)
            c->OutCount = static_cast<uint32_t>(c->Fen.OutBytes & 0xFFFFFFFF);
        return QF_OK;
    }
    if (r == QF_ERR_LIMIT && (option & QF_OPT_LIMIT) && !(option & QF_OPT_CONTINUE))
        return QF_OK;
    return r;
}

int GetDrDSET(AwjFile* c, const uint8_t* header, size_t headerLen)
{
    const uint32_t option = c->option();
    if (headerLen < 12)
        return QF_ERR_IO;
    const uint16_t N = Get2wc(header + 4);
    const size_t E = Get2wc(header + 10);
    std::vector<uint8_t> cls(static_cast<size_t>(N) + 1, kNone);
    bool anyEmbedded = false;
    for (size_t i = 0; i < N; ++i) {
        const size_t at = 88 + i * E;
        if (at + 3 > headerLen)
            return QF_ERR_IO;
        const uint8_t kind = header[at], sub = header[at + 2];
        if (kind == 8 && sub == 5) {
            cls[i] = kEmbedded;
            anyEmbedded = true;
        } else if (kind == 8 && sub == 0) {
            cls[i] = kBlocked;
        } else if (kind == 1 && sub == 1) {
            cls[i] = kPlain;
        }
    }
    if (!anyEmbedded)
        return QF_OK;
    uint8_t w[4];
    if (Awj_read(w, 1, 4, c) < 1)
        return QF_ERR_IO;
    const int32_t L = Get4wc(w);
    if (L < 1)
        return QF_ERR_IO;
    uint8_t mb[2];
    if (Awj_read(mb, 1, 2, c) < 1)
        return QF_ERR_IO;
    const uint16_t M = Get2wc(mb);
    if (M < 1)
        return QF_ERR_IO;
    int st = ReadFilePass(static_cast<int64_t>(L) - 2, c);
    if (st != QF_OK)
        return st;
    for (uint32_t i = 0; i < 2u * M; ++i)
        if (SkipCurBuff(c) != QF_OK)
            break;
    size_t k = 0;
    while (k < N) {
        if (Awj_read(w, 1, 4, c) < 1)
            return QF_ERR_IO;
        if (isTag(w, "DSET")) {
            ++c->DsetVisits;
            return c->DsetVisits <= c->DsetCount ? static_cast<int>(kNextDset)
                                                 : static_cast<int>(QF_ERR_IO);
        }
        const int32_t lead = Get4wc(w);
        if (lead > 0 && (st = ReadFilePass(lead, c)) != QF_OK)
            return st;
        while (k < N && cls[k] == kNone)
            ++k;
        if (k >= N)
            break;
        const uint8_t which = cls[k++];
        if (which == kPlain)
            continue;
        if (which == kBlocked) {
            if ((st = SkipCurBuff(c)) != QF_OK)
                return st;
            continue;
        }
        uint8_t head[28];
        if (Awj_read(head, 1, 28, c) < 1)
            return QF_ERR_IO;
        const int32_t L3 = Get4wc(head);
        if (L3 < 24)
            return QF_ERR_IO;
        if (c->LimitMark == kLimitMark)
            continue;
        if (option & QF_OPT_REFUSE_EMBED)
            return QF_ERR_EMBED_REFUSED;
        if (!(option & QF_OPT_EMBED)) {
            if ((st = ReadFilePass(L3 - 24, c)) != QF_OK)
                return st;
            continue;
        }
        const int r = WrtOLEFile(static_cast<uint64_t>(L3 - 24), c);
        if (r == QF_OK)
            continue;
        if (!(option & QF_OPT_GO_ON)) {
            if (r == QF_ERR_LIMIT && bothBits(option))
                return QF_ERR_LIMIT;
            // One bad object must not keep the document's own text from the
            // caller: it is left out, and the caller hears of it once.
            qf_ReportError(c->ErrCallback, &c->Fen, c->tr->cwj ? "cwj" : "awj",
                           qf_MapChildStatus(r), QF_OK);
        }
        if (bothBits(option)) {
            c->OutCount = static_cast<uint32_t>(c->Fen.OutBytes & 0xFFFFFFFF);
            if (c->TextInfo->Size < static_cast<int64_t>(c->OutCount) || r == QF_ERR_LIMIT) {
                c->LimitMark = kLimitMark;
                c->childLimit = true;
                return QF_OK;
            }
        }
    }
    return QF_OK;
}

int GetPtDSET(AwjFile* c)
{
    for (int i = 0; i < kMaxBlocks; ++i) {
        uint8_t w[4];
        const int tag = ReadBlockWord(c, w);
        if (tag != QF_OK)
            return tag;
        const int32_t n = Get4wc(w);
        if (VYR_FileSeek(c->InFile, n == 0 ? 4 : n, 1) != 0)
            return QF_ERR_IO;
    }
    return QF_ERR_IO;
}

int GetPrDSET(AwjFile* c)
{
    for (int i = 0; i < kMaxBlocks; ++i) {
        uint8_t w[4];
        const int tag = ReadBlockWord(c, w);
        if (tag != QF_OK)
            return tag;
        if (Get4wc(w) == 0)
            continue;
        uint8_t skip[8];
        if (Awj_read(skip, 1, 8, c) < 1)
            return QF_ERR_IO;
        const int inner = ReadBlockWord(c, w);
        if (inner != QF_OK)
            return inner;
        const int32_t b = Get4wc(w);
        if (b > 0) {
            if (b > RemainingBytes(c))
                return QF_ERR_IO;
            if (ReadFilePass(b, c) != QF_OK)
                return QF_ERR_IO;
        }
    }
    return QF_ERR_IO;
}

} // namespace vyrawj
