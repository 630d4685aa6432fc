// The exported entries of the .123 filter libvyr_tx123 (engine tag "123"):
// each opens the workbook, finds the worksheet stream in its Bento
// container, runs the two record walks and writes the text through the LMBCS
// decoder, the quoting filter and the outside converter into the caller's
// file or stream, counted against the caller's limit. GetProperty reads the
// container's document information. Nothing thrown crosses the C boundary.
#include "lotus_123.h"
#include "lotus_bento.h"
#include "lotus_lmbcs.h"
#include "lotus_numfmt.h"
#include "vyr_comm.h"
#include "vyr_oscomm.h"
#include "vyr_protocol.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace vyrlotus;

namespace {

constexpr char kEngineTag[] = "123";
constexpr uint32_t kOptNoQuotes = 0x1000000;

class FileInput : public BentoInput
{
public:
    explicit FileInput(FILE* f) : f_(f)
    {
        int64_t s = VYR_FileTellSize(f);
        size_ = s > 0 ? uint64_t(s) : 0;
    }
    uint64_t size() const override { return size_; }
    bool readAt(uint64_t offset, void* buffer, size_t n) override
    {
        if (offset > size_ || n > size_ - offset)
            return false;
        if (n == 0)
            return true;
        if (n > kWindow)
            return readFile(offset, buffer, n);
        // Records are a few bytes each: reads are served from a window of
        // the file, not one seek and read per record.
        if (offset < winStart_ || offset + n > winStart_ + window_.size()) {
            const size_t len = size_t(std::min<uint64_t>(kWindow, size_ - offset));
            window_.resize(len);
            if (!readFile(offset, window_.data(), len)) {
                window_.clear();
                return false;
            }
            winStart_ = offset;
        }
        std::memcpy(buffer, window_.data() + (offset - winStart_), n);
        return true;
    }

private:
    static constexpr size_t kWindow = 64 * 1024;
    bool readFile(uint64_t offset, void* buffer, size_t n)
    {
        if (VYR_FileSeek(f_, int64_t(offset), 0) != 0)
            return false;
        return VYR_FileRead(buffer, 1, n, f_) == int(n);
    }
    std::vector<uint8_t> window_;
    uint64_t winStart_ = 0;
    FILE* f_;
    uint64_t size_ = 0;
};

// One open converter from a source set into the caller's set, kept for the
// whole call: the workbook's runs come in two or three sets at most.
struct Converter {
    std::string source;
    CCONV_ENCODE state;
    bool open = false;
    ~Converter()
    {
        if (open)
            cconvTermConvert(&state);
    }
};

struct Context123 {
    TEXTINFO_V5 ti{};
    VYR_DOCINFO* di = nullptr;
    uint32_t option = 0;
    int lang = 0;
    int codeByte = 0;
    FILE* in = nullptr;
    FILE* out = nullptr;
    std::ostream* os = nullptr;
    std::string outPath;
    FILE* log = nullptr;
    uint64_t written = 0;
    bool textWritten = false;
    bool propertyCall = false;
    int quoting = 0;
    std::vector<std::unique_ptr<Converter>> convs;
    std::vector<uint8_t> convOut;
    std::vector<uint8_t> stripped;
    std::string pending; // output not yet handed to the file or stream

    ~Context123()
    {
        if (in)
            VYR_FileClose(in);
        if (out)
            VYR_FileClose(out);
        vyr_logfclose(option, log);
    }
};

Converter* converterFor(Context123& c, const char* source, bool doubleByte)
{
    for (auto& cv : c.convs)
        if (cv->source == source)
            return cv.get();
    auto cv = std::make_unique<Converter>();
    std::memset(&cv->state, 0, sizeof cv->state);
    cv->source = source;
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = c.ti.bBigEndian;
    opt.One = 1;
    // Latin-1 output shows a character it lacks as '?'; other sets leave it out.
    const bool latin1 = std::strcmp(c.ti.GroupName, "ISO-8859-1") == 0;
    opt.Subst1 = opt.Subst2 = latin1 ? 0x3F : 0;
    std::memcpy(opt.LangName, c.ti.DefLangName, sizeof c.ti.DefLangName);
    opt.LangName[sizeof opt.LangName - 1] = '\0';
    opt.LineConv = 1;
    opt.LineEnd = GetSeparator(c.option);
    if (cconvInitConvert(&cv->state, &opt, c.ti.GroupName) != 0)
        return nullptr;
    cv->open = true;
    CCONV_SRCOPTION so = {1, 0, 1};
    (void)doubleByte;
    if (cconvChgCharset(&cv->state, &so, source) != 0)
        return nullptr;
    c.convs.push_back(std::move(cv));
    return c.convs.back().get();
}

// Converts text of a language index; the result is in c.stripped[0..*n).
int CodeConv(Context123& c, const std::string& text, int index, size_t* n)
{
    *n = 0;
    bool dbcs = false;
    const char* source = index ? GetLanName(index) : GetString_123(c.lang, &dbcs);
    Converter* cv = converterFor(c, source, dbcs);
    if (!cv)
        return 3000;
    if (text.empty())
        return 0;
    if (text.size() > size_t(INT_MAX / 8 - 64))
        return 3000;
    const size_t room = text.size() * 8 + 16;
    if (c.convOut.size() < room)
        c.convOut.resize(room);
    CCONV_ENCODE& st = cv->state;
    st.Src = text.data();
    st.SrcPos = 0;
    st.SrcLen = int32_t(text.size());
    st.Dst = c.convOut.data();
    st.Produced = 0;
    st.Room = int32_t(room);
    st.StartOfOutput = 0;
    cconvConvert(&st);
    const int produced = st.Produced > 0 ? st.Produced : 0;
    if (c.stripped.size() < size_t(produced) + 4)
        c.stripped.resize(size_t(produced) + 4);
    const int kept =
        VYR_CopyStripControlCode(c.stripped.data(), c.convOut.data(), produced,
                                 VYR_GetGroupCharWidth(c.ti.GroupName), c.ti.bBigEndian);
    *n = kept > 0 ? size_t(kept) : 0;
    return 0;
}

// Cell texts are short: the output is handed on in pieces of this size.
constexpr size_t kFlushSize = 64 * 1024;

int flushOutput(Context123& c)
{
    if (c.pending.empty())
        return 0;
    const std::string data = std::move(c.pending);
    c.pending.clear();
    if (c.os) {
        if (VYR_WriteStream(c.os, uint32_t(data.size()), data.data()) != 0)
            return 24;
    } else if (c.out) {
        if (VYR_FileWrite(data.data(), 1, data.size(), c.out) != int(data.size()))
            return 24;
    }
    return 0;
}

int TextFileWrite(Context123& c, const uint8_t* bytes, size_t n)
{
    vyr_logfprintf(c.option, c.log, "Write Text File %d Bytes\n",
                   int(std::min<size_t>(n, INT_MAX)));
    int status = 0;
    if (qf_LimitOn(&c.ti)) {
        const int64_t limit = c.ti.Size;
        if (c.written + n > uint64_t(limit)) {
            const int64_t room = limit - int64_t(c.written);
            if (room <= 0)
                return 3005;
            n = size_t(CutStr(bytes, int(std::min<size_t>(n, INT_MAX)),
                              int(std::min<int64_t>(room, INT_MAX)), &c.ti));
            status = 3005;
        }
    }
    c.written += n;
    if (n == 0)
        return status;
    c.pending.append(reinterpret_cast<const char*>(bytes), n);
    if (c.pending.size() >= kFlushSize || status != 0) {
        if (int rc = flushOutput(c))
            return rc;
    }
    return status;
}

// Quotes (per the quoting state), converts and writes one run.
int CodeConvF(Context123& c, const std::string& run, int index)
{
    const bool quote = c.quoting == 0 && !(c.option & kOptNoQuotes);
    c.quoting = 0;
    size_t n = 0;
    if (int rc = CodeConv(c, quote ? Filter(run, c.lang) : run, index, &n))
        return rc;
    c.textWritten = true;
    return TextFileWrite(c, c.stripped.data(), n);
}

int ReadText(Context123& c, const std::string& lmbcs)
{
    LmbcsOptions o;
    o.langCode = c.lang;
    o.codeByte = c.codeByte;
    o.walkLimit = (c.option & kOptWalkLimit) != 0;
    return ReadLmbcs(reinterpret_cast<const uint8_t*>(lmbcs.data()), lmbcs.size(), o,
                     [&](const std::string& run, int index) { return CodeConvF(c, run, index); });
}

int PutEol(Context123& c, int n)
{
    if (!c.textWritten)
        return 0;
    while (n > 0) {
        const int part = std::min(n, 256);
        std::string crlf;
        for (int i = 0; i < part; ++i)
            crlf += "\r\n";
        size_t len = 0;
        if (int rc = CodeConv(c, crlf, 0, &len))
            return rc;
        if (int rc = TextFileWrite(c, c.stripped.data(), len))
            return rc;
        n -= part;
    }
    c.quoting = 0;
    return 0;
}

int PutComma(Context123& c, int n)
{
    char sep = ',';
    if (c.option & QF_OPT_CSV_CHAR) {
        const int v = c.ti.Csv_c;
        if (v != 9 && v != 10 && v != 13 && (v < 32 || v > 127))
            return 3000;
        sep = char(v);
    }
    if (n <= 0)
        return 0;
    c.quoting = 2;
    return ReadText(c, std::string(size_t(n), sep));
}

class OutputSink : public TextSink123
{
public:
    explicit OutputSink(Context123& c) : c_(c) {}
    int text(const std::string& t, int quoting) override
    {
        c_.quoting = quoting;
        return ReadText(c_, t);
    }
    int eol(int n) override { return PutEol(c_, n); }
    int comma(int n) override { return PutComma(c_, n); }

private:
    Context123& c_;
};

template <class F> int guarded(F&& f) noexcept
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return 12;
    } catch (...) {
        return 3000;
    }
}

int Initial(Context123& c, const char* src, TEXTINFO_V5* ti, VYR_DOCINFO* di, const char* logBase)
{
    c.ti = *ti;
    c.ti.GroupName[sizeof c.ti.GroupName - 1] = '\0';
    c.ti.DefLangName[sizeof c.ti.DefLangName - 1] = '\0';
    c.option = ti->Option;
    c.di = di;
    c.lang = di ? di->LangCode : 0;
    char name[1024];
    GetLogFileName(logBase, kEngineTag, name);
    c.log = vyr_logfopen(c.option, name);
    c.in = VYR_FileOpen(src, "rb");
    return c.in ? 0 : 22;
}

// Finishes the output: an empty one is removed; otherwise one last line end.
int Exc_Close(Context123& c, int status)
{
    vyr_logfprintf(c.option, c.log, "Free Memory in Close Function\n");
    if (c.in) {
        VYR_FileClose(c.in);
        c.in = nullptr;
        vyr_logfprintf(c.option, c.log, "Close Source File\n");
    }
    if (c.out) {
        int rc = 0;
        if (c.written > 0 && c.textWritten && status == 0)
            rc = PutEol(c, 1);
        if (int f = flushOutput(c))
            rc = rc ? rc : f;
        const bool empty = c.written == 0;
        VYR_FileClose(c.out);
        c.out = nullptr;
        vyr_logfprintf(c.option, c.log, "Close Text File\n");
        if (empty || !c.textWritten)
            VYR_FileRemove(c.outPath.c_str());
        if (status == 0)
            status = rc;
    } else if (c.os) {
        if (status == 0 && c.written > 0)
            status = PutEol(c, 1);
        if (int f = flushOutput(c))
            status = (status && status != 3005) ? status : f;
    }
    return status;
}

// Runs the Bento walk, both record walks and the close. page: null for the
// whole workbook, else in: the sheet wanted, out: the sheet count.
int runText(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti, int* page,
            VYR_DOCINFO* di)
{
    if (!src || !ti || (!dst && !os))
        return 21;
    auto owner = std::make_unique<Context123>();
    Context123& c = *owner;
    if (int rc = Initial(c, src, ti, di, dst ? dst : src))
        return rc;
    if (dst) {
        c.outPath = dst;
        c.out = VYR_FileOpen(dst, "wb");
        if (!c.out)
            return Exc_Close(c, 23);
    } else {
        c.os = os;
    }
    FileInput in(c.in);
    BentoWalk bento;
    bento.walkLimit = (c.option & kOptWalkLimit) != 0;
    vyr_logfprintf(c.option, c.log, "Get Bento Data\n");
    int st = getBentoData(in, bento);
    if (st)
        return Exc_Close(c, st);
    if (bento.objects.empty() || bento.objects[0].ranges.empty())
        return Exc_Close(c, 3002);
    Walk123 walk(in, bento.objects[0], c.option, c.lang);
    if (page)
        vyr_logfprintf(c.option, c.log, "Get Cell Format\n");
    st = walk.firstWalk();
    if (st)
        return Exc_Close(c, st);
    c.codeByte = walk.codeByte();
    int wanted = 0;
    if (page) {
        wanted = *page;
        *page = walk.sheetCount();
        if (wanted == 0)
            return Exc_Close(c, 0);
        if (wanted < 0 || wanted > walk.sheetCount())
            return Exc_Close(c, 3000);
    }
    OutputSink sink(c);
    st = walk.secondWalk(sink, wanted);
    return Exc_Close(c, st);
}

struct SlotName {
    const char* name;
    size_t offset;
    size_t width;
};

#define QF_SLOT(n, f)                                                                              \
    {                                                                                              \
        n, offsetof(VYR_PROPERTY, f), sizeof(VYR_PROPERTY::f)                                      \
    }
const SlotName kSlots123[] = {
    QF_SLOT("Title", title),
    QF_SLOT("Author", author),
    QF_SLOT("Subject", subject),
    QF_SLOT("Keywords", keyword),
    QF_SLOT("Comments", comment),
    QF_SLOT("Revisions", revision),
    QF_SLOT("Last Revisor", lastrevisor),
    QF_SLOT("Revisions Count", revisioncount),
    QF_SLOT("Last Printed Date", lastprintdate),
    QF_SLOT("Editing Time", edittime),
};
#undef QF_SLOT

int runProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    if (!src || !ti || !prop)
        return 21;
    std::memset(prop, 0, sizeof *prop);
    auto owner = std::make_unique<Context123>();
    Context123& c = *owner;
    c.propertyCall = true;
    if (int rc = Initial(c, src, ti, di, src))
        return Exc_Close(c, rc);
    FileInput in(c.in);
    uint8_t head[64] = {};
    in.readAt(0, head, std::min<uint64_t>(sizeof head, in.size()));
    c.codeByte = (head[0] | head[1]) ? 10 : head[20];
    BentoWalk bento;
    bento.walkLimit = (c.option & kOptWalkLimit) != 0;
    bento.docInfo = [&](const std::string& name, const std::string& value) -> int {
        const std::string text = docInfoText123(name, value);
        if (text.empty())
            return 0;
        size_t n = 0;
        if (int rc = CodeConv(c, text, 0, &n))
            return rc;
        for (const auto& s : kSlots123) {
            if (name != s.name)
                continue;
            const int keep = CutStr(c.stripped.data(), int(n), int(s.width - 1), &c.ti);
            char* slot = reinterpret_cast<char*>(prop) + s.offset;
            std::memcpy(slot, c.stripped.data(), size_t(keep > 0 ? keep : 0));
            slot[keep > 0 ? keep : 0] = '\0';
        }
        return 0;
    };
    vyr_logfprintf(c.option, c.log, "Get Bento Data\n");
    return Exc_Close(c, getBentoData(in, bento));
}

} // namespace

extern "C" {

QF_EXPORT int GetTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                     VYR_DOCINFO* di, OleErrCallback)
{
    return guarded([&] { return runText(src, dst, nullptr, ti, nullptr, di); });
}

QF_EXPORT int GetTextStreamWithErrCallback(const char* src, std::ostream* os, TEXTINFO_V5* ti,
                                           VYR_DOCINFO* di, OleErrCallback)
{
    return guarded([&] { return runText(src, nullptr, os, ti, nullptr, di); });
}

QF_EXPORT int GetPageTextWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                         int* page, VYR_DOCINFO* di, OleErrCallback)
{
    if (!page)
        return 21;
    return guarded([&] { return runText(src, dst, nullptr, ti, page, di); });
}

QF_EXPORT int GetPageTextStreamWithErrCallback(const char* src, std::ostream* os, TEXTINFO_V5* ti,
                                               int* page, VYR_DOCINFO* di, OleErrCallback)
{
    if (!page)
        return 21;
    return guarded([&] { return runText(src, nullptr, os, ti, page, di); });
}

QF_EXPORT int GetProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    return guarded([&] { return runProperty(src, ti, prop, di); });
}

} // extern "C"
