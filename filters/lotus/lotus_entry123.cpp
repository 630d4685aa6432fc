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
#include "lotus_output.h"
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

// Passed to GetLogFileName, so each plug-in's tag takes part in its log file's name.
constexpr char kEngineTag[] = "123";
// With this option bit set, CodeConvF passes every run on unfiltered, whatever the quoting state
// says.
constexpr uint32_t kOptNoQuotes = 0x1000000;

// The state of one call. writer.ti points at the ti member, so the object must stay where Initial
// set it up; runText and runProperty hold it by unique_ptr and pass references.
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
    OutputWriter writer;
    // Set by CodeConvF once a run has been converted. Until then PutEol drops line ends, and
    // Exc_Close removes the output file if it was never set.
    bool textWritten = false;
    bool propertyCall = false;
    // 0 lets CodeConvF filter the next run; any other value passes that one run unfiltered.
    // CodeConvF resets it to 0 each time, so it has to be set again for each text.
    int quoting = 0;
    // One converter per source set, kept for the call: the workbook's runs
    // come in two or three sets at most.
    std::vector<std::unique_ptr<Converter>> convs;
    // Borrowed from the converter that ran last, which convs keeps alive. CodeConv replaces it, so
    // the bytes have to be written or copied before the next conversion.
    const uint8_t* converted = nullptr;

    // Closes whatever an early return or an exception left open. Exc_Close nulls the handles it
    // closes, so none is closed twice, and the log goes last.
    ~Context123()
    {
        if (in)
            VYR_FileClose(in);
        if (out)
            VYR_FileClose(out);
        vyr_logfclose(option, log);
    }
};

Converter* converterFor(Context123& c, const char* source)
{
    for (auto& cv : c.convs)
        if (cv->source() == source)
            return cv.get();
    // Kept in unique_ptrs so that the raw pointers handed out stay valid when convs grows. A
    // converter that fails to open is not stored, so a later run of the same set tries again.
    auto cv = std::make_unique<Converter>();
    if (cv->open(c.ti, source, false) != 0)
        return nullptr;
    c.convs.push_back(std::move(cv));
    return c.convs.back().get();
}

// Converts text of a language index; the result is in c.converted[0..*n).
int CodeConv(Context123& c, const std::string& text, int index, size_t* n)
{
    *n = 0;
    // Index 0 means the document's own character set, chosen by c.lang; any other index names a
    // set of its own.
    const char* source = index ? GetLanName(index) : GetString_123(c.lang, nullptr);
    Converter* cv = converterFor(c, source);
    if (!cv)
        return 3000;
    int rc = cv->convert(text, c.ti, n);
    c.converted = cv->out();
    return rc;
}

int TextFileWrite(Context123& c, const uint8_t* bytes, size_t n)
{
    // The log format takes an int, so a larger count is capped at INT_MAX for the message only;
    // the write still gets the full n.
    vyr_logfprintf(c.option, c.log, "Write Text File %d Bytes\n",
                   int(std::min<size_t>(n, INT_MAX)));
    return c.writer.write(bytes, n);
}

// Quotes (per the quoting state), converts and writes one run.
int CodeConvF(Context123& c, const std::string& run, int index)
{
    // Read before the reset on the next line. The state covers one run only: when ReadLmbcs splits
    // a text into several runs, the second one already sees 0.
    const bool quote = c.quoting == 0 && !(c.option & kOptNoQuotes);
    c.quoting = 0;
    size_t n = 0;
    if (int rc = CodeConv(c, quote ? Filter(run, c.lang) : run, index, &n))
        return rc;
    // Set before the write, so a run counts as text even if the writer then reports an error such
    // as the limit.
    c.textWritten = true;
    return TextFileWrite(c, c.converted, n);
}

int ReadText(Context123& c, const std::string& lmbcs)
{
    LmbcsOptions o;
    o.langCode = c.lang;
    o.codeByte = c.codeByte;
    o.walkLimit = (c.option & kOptWalkLimit) != 0;
    if (c.option & QF_OPT_LOG)
        o.log = [&c](const char* line) { vyr_logfprintf(c.option, c.log, line); };
    return ReadLmbcs(reinterpret_cast<const uint8_t*>(lmbcs.data()), lmbcs.size(), o,
                     [&](const std::string& run, int index) { return CodeConvF(c, run, index); });
}

// Line ends before the first text are dropped, so leading empty rows give no output. The rest go
// out in blocks of at most 256: n = 600 is written as 256, 256 and 88.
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
        // Converted like text, so that the line end comes out in the target encoding, but through
        // CodeConv directly, which skips the quoting filter and leaves textWritten alone.
        if (int rc = CodeConv(c, crlf, 0, &len))
            return rc;
        if (int rc = TextFileWrite(c, c.converted, len))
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
        // Tab, line feed, carriage return and 32 to 127 are accepted. The check comes before the
        // test of n, so a bad separator fails the call even when no separator is due.
        if (v != 9 && v != 10 && v != 13 && (v < 32 || v > 127))
            return 3000;
        sep = char(v);
    }
    if (n <= 0)
        return 0;
    // Any nonzero state keeps the quoting filter off the separators. They still pass through
    // CodeConvF, so separators alone count as written text.
    c.quoting = 2;
    return ReadText(c, std::string(size_t(n), sep));
}

// Connects the second record walk to this call's output. It holds only a reference, so the context
// must outlive it.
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

int Initial(Context123& c, const char* src, TEXTINFO_V5* ti, VYR_DOCINFO* di, const char* logBase)
{
    // Works on a copy, so that ending the two name arrays with a zero byte does not touch the
    // caller's structure.
    c.ti = *ti;
    c.writer.ti = &c.ti;
    c.ti.GroupName[sizeof c.ti.GroupName - 1] = '\0';
    c.ti.DefLangName[sizeof c.ti.DefLangName - 1] = '\0';
    c.option = ti->Option;
    c.di = di;
    c.lang = di ? di->LangCode : 0;
    char name[1024];
    GetLogFileName(logBase, kEngineTag, name);
    c.log = vyr_logfopen(c.option, name);
    // Opened last, when the log is already set up. A failure gives 22, and the context's
    // destructor then closes the log.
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
        // Needs the converter and the writer, so it comes before the flush and the close. After an
        // error no final line end is added.
        if (c.writer.written > 0 && c.textWritten && status == 0)
            rc = PutEol(c, 1);
        // An error from the last line end wins over one from the flush.
        if (int f = c.writer.flush())
            rc = rc ? rc : f;
        const bool empty = c.writer.written == 0;
        VYR_FileClose(c.out);
        c.out = nullptr;
        vyr_logfprintf(c.option, c.log, "Close Text File\n");
        // The path is removed only after the close. This also clears the file that a sheet count
        // query created and left empty.
        if (empty || !c.textWritten)
            VYR_FileRemove(c.outPath.c_str());
        if (status == 0)
            status = rc;
    } else if (c.os) {
        if (status == 0 && c.writer.written > 0)
            status = PutEol(c, 1);
        // The flush result replaces success and 3005, while any other earlier error is kept. A
        // stream has nothing to close or remove here.
        if (int f = c.writer.flush())
            status = (status && status != 3005) ? status : f;
    }
    return status;
}

} // namespace

// Runs the Bento walk, both record walks and the close. page: null for the
// whole workbook, else in: the sheet wanted, out: the sheet count.
int vyrlotus::runText(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti,
                      int* page, VYR_DOCINFO* di)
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
        c.writer.file = c.out;
        if (!c.out)
            return Exc_Close(c, 23);
    } else {
        c.os = os;
        c.writer.stream = os;
    }
    FileInput in(c.in);
    BentoWalk bento;
    bento.walkLimit = (c.option & kOptWalkLimit) != 0;
    vyr_logfprintf(c.option, c.log, "Get Bento Data\n");
    int st = getBentoData(in, bento);
    if (st)
        return Exc_Close(c, st);
    // Without a first object that has ranges there is no worksheet stream to walk, which gives
    // 3002.
    if (bento.objects.empty() || bento.objects[0].ranges.empty())
        return Exc_Close(c, 3002);
    Walk123 walk(in, bento.objects[0], c.option, c.lang);
    if (c.option & QF_OPT_LOG)
        walk.log = [&c](const char* line) { vyr_logfprintf(c.option, c.log, line); };
    if (page)
        vyr_logfprintf(c.option, c.log, "Get Cell Format\n");
    // Has to run before the second walk: it supplies the code byte that ReadText hands to the
    // decoder and the sheet count checked below.
    st = walk.firstWalk();
    if (st)
        return Exc_Close(c, st);
    c.codeByte = walk.codeByte();
    int wanted = 0;
    if (page) {
        // Saved first, because *page is overwritten with the count even if the request then fails.
        // With 5 sheets, 0 returns 0 and sets *page to 5 without writing text; 6 also sets it to 5
        // but returns 3000.
        wanted = *page;
        *page = walk.sheetCount();
        if (wanted == 0)
            return Exc_Close(c, 0);
        if (wanted < 0 || wanted > walk.sheetCount())
            return Exc_Close(c, 3000);
    }
    OutputSink sink(c);
    // wanted is 0 here only for a call without page, and stands for the whole workbook.
    st = walk.secondWalk(sink, wanted);
    return Exc_Close(c, st);
}

namespace {

#define QF_SLOT QF_LOTUS_SLOT
// Ties an entry name in the container to the offset and width of its field in VYR_PROPERTY. Names
// have to match exactly.
const PropertySlot kSlots123[] = {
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

} // namespace

int vyrlotus::runProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    if (!src || !ti || !prop)
        return 21;
    // Fields whose entry is absent or empty stay zeroed, so the caller reads them as empty
    // strings.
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
    // Has to be set before getBentoData runs, since the properties are filled during that walk. It
    // captures prop and c by reference, and both outlive the walk.
    bento.docInfo = [&](const std::string& name, const std::string& value) -> int {
        const std::string text = docInfoText123(name, value);
        if (text.empty())
            return 0;
        size_t n = 0;
        // Uses CodeConv rather than CodeConvF, so property values are never quoted.
        if (int rc = CodeConv(c, text, 0, &n))
            return rc;
        for (const auto& s : kSlots123) {
            if (name != s.name)
                continue;
            copySlot(reinterpret_cast<char*>(prop) + s.offset, s.width, c.converted, n, &c.ti);
        }
        return 0;
    };
    vyr_logfprintf(c.option, c.log, "Get Bento Data\n");
    return Exc_Close(c, getBentoData(in, bento));
}
