// The choice of detector: by the signature at the start of the input, by the
// file name, by a markup or mail-header scan, or a fixed chain of detectors
// for inputs without a signature.
#include "dtct_internal.h"
#include "dtct_tables.h"

#include <algorithm>
#include <cstring>

namespace {

enum DetectorType {
    kTypeSgml = 1,
    kTypePdf = 2,
    kTypePs = 3,
    kTypeRtf = 4,
    kTypeLotus = 5,
    kTypeIchitaro = 6,
    kTypeOasysWin = 7,
    kTypeOasys = 8,
    kTypeExcel = 9,
    kTypeClaris = 10,
    kTypeWordPerfect = 11,
    kTypeWorks = 12,
    kTypeDrawing = 13, // no detector: the default chain, then the drawing detector
    kTypeSlideShow = 14,
    kTypeKingsoft = 15,
    kTypeRar = 16,
    kTypeZip = 17,
    kTypeLzh = 18,
    kTypeHelp = 19,
    kTypeMail = 20,
    kTypeGzip = 21,
    kTypeTar = 22
};

int runDetector(int type, KvFileDetect* ctx)
{
    switch (type) {
    case kTypeSgml:
        return autoSGML(ctx);
    case kTypePdf:
        return autoPDF(ctx);
    case kTypePs:
        return autoPS(ctx);
    case kTypeRtf:
        return autoMR(ctx);
    case kTypeLotus:
        return autoWK(ctx);
    case kTypeIchitaro:
        return autoJXW(ctx);
    case kTypeOasysWin:
        return autoOA2(ctx);
    case kTypeOasys:
        return autoOAS(ctx);
    case kTypeExcel:
        return autoXL(ctx);
    case kTypeClaris:
        return autoCW(ctx);
    case kTypeWordPerfect:
        return autoWPD(ctx);
    case kTypeWorks:
        return autoMSWORKS(ctx);
    case kTypeSlideShow:
        return autoSHW(ctx);
    case kTypeKingsoft:
        return autoKSWPS(ctx, nullptr);
    case kTypeRar:
        return autoRAR(ctx);
    case kTypeZip:
        return autoZIP(ctx);
    case kTypeLzh:
        return autoLZH(ctx);
    case kTypeHelp:
        return autoHLP(ctx);
    case kTypeMail:
        return autoEML(ctx);
    case kTypeGzip:
        return autoGZIP(ctx);
    case kTypeTar:
        return autoTAR(ctx);
    default:
        return -1; // no detector of its own
    }
}

int defaultChain(KvFileDetect* ctx)
{
    int r = autoOAWFMT(ctx);
    if (r == 0)
        r = autoPS(ctx);
    if (r == 0) {
        if (autoOAWDOC(ctx)) {
            r = oawDOCCheck(ctx);
        } else {
            r = autoOAWGRP(ctx);
            if (r == 0)
                r = autoOLE(ctx);
        }
    }
    if (r == 1)
        return 1;
    r = oawDOCCheck(ctx);
    if (r)
        return r;
    return autoDocuWorks(ctx);
}

// The bytes the markup and mail scans look at.
int scanLength(const KvFileDetect* ctx)
{
    return static_cast<int>(std::min<int64_t>(ctx->bufLen, ctx->fileSize));
}

bool keywordAt(const unsigned char* p, int room)
{
    for (int k = 0; k < dtct::kMarkupKeywordsCount; ++k) {
        const char* kw = dtct::kMarkupKeywords[k];
        int n = static_cast<int>(std::strlen(kw));
        if (n <= room && CmpCheckContent(reinterpret_cast<const char*>(p), kw, n))
            return true;
    }
    return false;
}

} // namespace

int AutoOthers(KvFileDetect* ctx)
{
    return autoOLE(ctx);
}

int DtctFileType(const char* path, KvFileDetect* ctx)
{
    for (const dtct::MagicRow* m = dtct::kMagic; m->type != 0; ++m) {
        bool match = true;
        for (int i = 0; i < m->count && match; ++i) {
            int b = ctx->head[i];
            match = b == m->bytes[i] || adUpper(b) == m->bytes[i];
        }
        if (match)
            return m->type;
    }
    // A PDF that bytes come before (a byte-order mark, a comment line) is
    // still one, and its source is no text.
    if (pdfHeaderOffset(ctx) > 0)
        return kTypePdf;
    if (!path)
        return 0;
    int type = 0;
    for (const char* ext : {".html", ".htm", ".xhtml", ".xhtm", ".xht"})
        if (endsWithNoCase(path, ext))
            type = kTypeSgml;
    if (endsWithNoCase(path, ".eml"))
        type = kTypeMail;
    if (endsWithNoCase(path, ".tar"))
        type = kTypeTar;
    if (endsWithNoCase(path, ".ps"))
        type = kTypePs;
    if (type)
        return type;
    if (ctx->head[3] == 'l' && ctx->head[4] == 'h')
        return kTypeLzh;
    return 0;
}

namespace {

// The header block at the start of a message, read a byte at a time so that
// it can run on past the head into the rest of the file: header fields
// ("Name:" and a value, continued on lines that begin with white space) up
// to the first empty line.
class HeaderBlockScan
{
public:
    enum Verdict { kGoOn, kEnded, kNotABlock };

    // Reads bytes of the block; kGoOn while it goes on past them.
    Verdict feed(const unsigned char* p, int64_t n)
    {
        for (int64_t i = 0; i < n; ++i) {
            const Verdict v = step(p[i]);
            if (v != kGoOn)
                return v;
        }
        return kGoOn;
    }

    // The end of the input: a last line without its line end counts as a
    // line, but a field name it cuts short is none.
    Verdict atEnd() const { return state_ == kName || state_ == kEnvelope ? kNotABlock : kEnded; }

    // Whether the fields seen so far make a message.
    bool namesAMessage() const { return type_ || (from_ && to_ && date_); }

private:
    enum State { kLineStart, kName, kEnvelope, kRest, kAfterCr };

    Verdict step(unsigned char c)
    {
        switch (state_) {
        case kAfterCr:
            state_ = kLineStart;
            if (c == '\n')
                return kGoOn; // CR LF
            return step(c);
        case kLineStart:
            if (c == '\r' || c == '\n')
                return kEnded; // the empty line that ends the block
            if (c == ' ' || c == '\t') {
                if (first_)
                    return kNotABlock; // a continuation of nothing
                state_ = kRest;
                return kGoOn;
            }
            state_ = kName;
            nameLen_ = 0;
            return step(c);
        case kName:
            if (c == ':') {
                if (nameLen_ == 0)
                    return kNotABlock;
                type_ = type_ || named("CONTENT-TYPE");
                from_ = from_ || named("FROM");
                to_ = to_ || named("TO");
                date_ = date_ || named("DATE");
                state_ = kRest;
                return kGoOn;
            }
            if (c > 32 && c < 127) {
                if (nameLen_ < kNameRoom)
                    name_[nameLen_] = static_cast<char>(c);
                ++nameLen_;
                return kGoOn;
            }
            // "From " opens the envelope line of a message saved from a
            // mailbox file, when something follows on that line.
            if (c == ' ' && first_ && nameLen_ == 4 && std::memcmp(name_, "From", 4) == 0) {
                state_ = kEnvelope;
                return kGoOn;
            }
            return kNotABlock;
        case kEnvelope:
            if (c == '\r' || c == '\n')
                return kNotABlock; // "From " alone is no envelope
            state_ = kRest;
            return kGoOn;
        case kRest:
            if (c == '\r' || c == '\n') {
                first_ = false;
                state_ = c == '\r' ? kAfterCr : kLineStart;
            }
            return kGoOn;
        }
        return kNotABlock;
    }

    bool named(const char* word) const
    {
        const int len = static_cast<int>(std::strlen(word));
        return nameLen_ == len && CmpCheckContent(name_, word, len);
    }

    static constexpr int kNameRoom = 16; // more than the longest name looked for
    State state_ = kLineStart;
    bool first_ = true;
    char name_[kNameRoom] = {};
    int nameLen_ = 0;
    bool type_ = false, from_ = false, to_ = false, date_ = false;
};

} // namespace

int mailHeaders(const KvFileDetect* ctx)
{
    // A message starts with its header block. Prose that names header
    // fields ("Content-Type tells ...", later a quoted "MIME-Version: 1.0")
    // is no such block. The block must name a Content-Type (mail written
    // before or without MIME-Version still has one; Python's email package
    // writes it before MIME-Version), or From, To and Date; MIME-Version
    // alone is no message.
    //
    // The block is read as far as it goes, not only as far as the head: a
    // field folded a few thousand times (a long recipient list, a chain of
    // Received lines) puts the fields that decide beyond it. Past
    // kMailHeaderScan bytes the fields seen so far decide.
    const int n = scanLength(ctx);
    const unsigned char* text = ctx->head;
    int pos = 0;
    if (n >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF)
        pos = 3; // a UTF-8 byte-order mark
    HeaderBlockScan scan;
    HeaderBlockScan::Verdict v = scan.feed(text + pos, n - pos);
    int64_t read = n;
    // The rest lies in the file only for a plain file input; a storage's
    // stream and a container's data fork are judged by their head.
    VYR_DTCTFILE* f = ctx->state->file;
    const bool more = v == HeaderBlockScan::kGoOn && read < ctx->fileSize && f && f->kind == 0 &&
                      ctx->state->container.kind == 0;
    if (more && CommFileOpen(f)) {
        unsigned char chunk[16384];
        const int64_t end = std::min<int64_t>(ctx->fileSize, kMailHeaderScan);
        bool cut = false;
        if (CommFileSeek(f, read, 0) != 0)
            cut = true;
        while (!cut && v == HeaderBlockScan::kGoOn && read < end) {
            const int64_t want = std::min<int64_t>(sizeof chunk, end - read);
            const int64_t got = CommFileRead(f, chunk, want);
            if (got <= 0) {
                cut = true; // the file shrank or failed: judged by what was read
                break;
            }
            v = scan.feed(chunk, got);
            read += got;
        }
        CommFileClose(f);
        // The end of the file ends the block's last line; the bound or a
        // failed read leaves the block unfinished, judged by its fields.
        if (v == HeaderBlockScan::kGoOn && !cut && read >= ctx->fileSize)
            v = scan.atEnd();
    } else if (v == HeaderBlockScan::kGoOn && read >= ctx->fileSize) {
        v = scan.atEnd();
    }
    if (v == HeaderBlockScan::kNotABlock)
        return 0;
    return scan.namesAMessage() ? 1 : 0;
}

int IsNoFileType(KvFileDetect* ctx)
{
    const int n = scanLength(ctx);
    const unsigned char* h = ctx->head;
    CCONV_ENCODE probe;
    std::memset(&probe, 0, sizeof probe);
    probe.Sample = h;
    probe.SampleLen = n;
    const int known = n > 0 ? cconvChkEncode(&probe) : 0;

    if (known && std::strcmp(probe.Name, "UTF-16") == 0) {
        const bool big = probe.BigEndian != 0;
        auto unit = [&](int i) { return big ? be16(h + 2 * i) : le16(h + 2 * i); };
        const int units = n / 2;
        for (int i = 0; i < units; ++i) {
            if (unit(i) != '<')
                continue;
            for (int k = 0; k < dtct::kMarkupKeywordsCount; ++k) {
                const char* kw = dtct::kMarkupKeywords[k];
                int len = static_cast<int>(std::strlen(kw));
                bool match = i + len < units;
                for (int j = 0; j < len && match; ++j) {
                    unsigned u = unit(i + 1 + j);
                    if (u > 0xFF)
                        return 0;
                    match = adUpper(static_cast<int>(u)) == static_cast<unsigned char>(kw[j]);
                }
                if (match)
                    return 1;
            }
            break; // only the first "<" counts
        }
    } else {
        for (int i = 0; i < n; ++i) {
            if (h[i] == 0) {
                if (!known)
                    break;
                if (i + 4 <= n && h[i + 1] == 0 && h[i + 2] == 0 && h[i + 3] == 0)
                    break;
                continue;
            }
            if (h[i] == '<') {
                if (keywordAt(h + i + 1, n - i - 1))
                    return 1;
                break;
            }
        }
    }
    return mailHeaders(ctx) ? kTypeMail : 0;
}

int oawDOCCheck(KvFileDetect* ctx)
{
    const VYR_DTCTFILE* file = ctx->state->file;
    const char* path = file ? file->path : nullptr;
    if (!path)
        return 0;
    size_t len = std::strlen(path);
    if (len > 1023 || len < 4 || !endsWithNoCase(path, ".doc"))
        return 0;
    char companion[1024];
    std::memcpy(companion, path, len + 1);

    // The companion is read through a request of its own; nothing of this
    // request is touched.
    VYR_DTCTFILE companionFile = *file;
    companionFile.path = companion;
    companionFile.handle = nullptr;
    companionFile.stream = nullptr;
    auto* request = static_cast<VYR_DTCTINFO*>(VYR_malloc(sizeof(VYR_DTCTINFO)));
    if (!request)
        return 0;
    KvFileDetect* other = nullptr;
    for (const char* ext : {"FMT", "fmt"}) {
        std::memcpy(companion + len - 3, ext, 3);
        std::memset(request, 0, sizeof *request);
        request->file = &companionFile;
        other = KvFileDetectCreate(request);
        if (other && other->state->docClass != -1)
            break;
        KvFileDetectDestroy(other);
        other = nullptr;
    }
    int r = 0;
    if (other) {
        r = autoOAWFMT(other);
        if (r == 1 && other->state->adFormat == 270) {
            ctx->state->adFormat = 271;
            ctx->state->majorVersion = other->state->majorVersion;
            ctx->state->isEncripted = other->state->isEncripted;
        }
        if (other->country != kCountryNone && ctx->country == kCountryNone)
            ctx->country = other->country;
        KvFileDetectDestroy(other);
    }
    VYR_free(request);
    return r;
}

int detectFormat(KvFileDetect* ctx)
{
    if (AutoOthers(ctx) == 1)
        return 1;
    const char* path = ctx->state->file ? ctx->state->file->path : nullptr;
    int type = DtctFileType(path, ctx);
    if (type == 0)
        type = IsNoFileType(ctx);
    int r = runDetector(type, ctx);
    if (r >= 0)
        return r;
    return defaultChain(ctx);
}

// ---- the Japanese charset probe --------------------------------------------

namespace {

enum CharsetBits { kJis = 1, kEuc = 2, kSjis = 4, kOther = 8, kNone = 16 };

} // namespace

int adCharset(KvFileDetect* ctx)
{
    int cand = kJis | kEuc | kSjis | kOther;
    int evid = 0;
    bool sevenBit = true;
    ctx->scanPos = 0;
    for (int c = GetNext(ctx); c != -1; c = GetNext(ctx)) {
        if (c <= 126) {
            if (c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x0E ||
                c == 0x0F || c == 0x1A)
                continue;
            if (c == 0x1B) {
                int a = GetNext(ctx), b = a == -1 ? -1 : GetNext(ctx);
                if ((a == 0x24 && (b == 0x40 || b == 0x42)) ||
                    (a == 0x28 && (b == 0x42 || b == 0x49 || b == 0x4A))) {
                    sevenBit = false;
                    cand &= kJis;
                    evid |= kJis;
                }
                continue;
            }
            sevenBit = false;
            evid |= kNone;
            continue;
        }
        sevenBit = false;
        if (c == 127 || c == 128 || c == 255) {
            cand = 0;
            evid |= kNone;
            continue;
        }
        int d = GetNext(ctx);
        if (c == 0x8E) {
            if ((d >= 64 && d <= 126) || (d >= 128 && d <= 160) || (d >= 224 && d <= 252)) {
                cand &= kSjis;
                evid |= kSjis;
            } else if (d >= 161 && d <= 223) {
                cand &= ~(kJis | kOther);
            } else {
                cand = 0;
                evid |= kNone;
            }
        } else if (c >= 129 && c <= 159) {
            if (d >= 64 && d <= 252 && d != 127) {
                cand &= kSjis;
                evid |= kSjis;
            } else {
                cand = 0;
                evid |= kNone;
            }
        } else if (c == 160) {
            cand &= kOther;
            if (d != -1)
                --ctx->scanPos; // not a lead byte: the next byte is read again
        } else if (c == 253 || c == 254) {
            if (d > 160) {
                cand &= kEuc | kOther;
            } else {
                if (d != -1)
                    --ctx->scanPos;
                cand &= kOther;
                evid |= kOther;
            }
        } else { // lead bytes 161 to 252
            if (d >= 64 && d <= 160 && d != 127)
                cand &= kSjis | kOther;
            else if (d == 253 || d == 254)
                cand &= kEuc | kOther;
            else if (d >= 161 && d <= 252)
                cand &= ~kJis;
        }
    }
    if (sevenBit)
        return 1;
    int group = 0, code = 0;
    if ((cand & evid) == 0) {
        if (evid & kNone)
            return 0;
        if (evid == 0) {
            if (cand & kJis)
                group = 1;
            else if (cand & kSjis)
                group = 101, code = 3;
            else if (cand & kEuc)
                group = 101, code = 2;
            else if (cand & kOther)
                group = 11;
            else
                return 0;
        }
    }
    if (group == 0) {
        switch (evid) {
        case kJis:
            group = 101, code = 1;
            break;
        case kEuc:
            group = 101, code = 2;
            break;
        case kSjis:
            group = 101, code = 3;
            break;
        case kOther:
            group = 11;
            break;
        default:
            return 0;
        }
    }
    ctx->state->charsetGroup = group;
    ctx->state->charsetCode = code;
    return 1;
}
