// The exported entries of the WK4 filter libvyr_txwk4 (engine tag "wk4"):
// each opens the workbook, finds its record stream in the Bento container
// (two passes, so that names may follow their use), walks the records and
// writes the text through the LMBCS filter and one converter kept for the
// call into the caller's file or stream, counted against the caller's limit.
// GetProperty reads the container's document information. Nothing thrown
// crosses the C boundary.
#include "lotus_bento.h"
#include "lotus_numfmt.h"
#include "lotus_output.h"
#include "lotus_wk4.h"
#include "vyr_comm.h"
#include "vyr_oscomm.h"
#include "vyr_protocol.h"

#include <cstring>
#include <memory>
#include <string>

using namespace vyrlotus;

namespace {

constexpr char kEngineTag[] = "wk4";
// The highest sheet number a caller may ask for; runText checks it before any file is opened.
constexpr int kMaxPage = 256;

// The state of one call. writer.ti points at the ti member, so the object must not move once setUp
// has run.
struct ContextWk4 {
    TEXTINFO_V5 ti{};
    uint32_t option = 0;
    int lang = 0;
    FILE* in = nullptr;
    FILE* out = nullptr;
    std::string outPath;
    FILE* log = nullptr;
    OutputWriter writer;
    Converter conv;
    bool firstOutput = true; // the first conversion may carry a byte-order mark

    // The safety net for early returns and exceptions; finish nulls the handles it has closed, so
    // they are not closed again. The log is closed here and nowhere else, which lets finish and
    // the success messages still write to it.
    ~ContextWk4()
    {
        if (in)
            VYR_FileClose(in);
        if (out)
            VYR_FileClose(out);
        vyr_logfclose(option, log);
    }
    // line is itself the format string, so it must hold no percent sign; the callers pass plain
    // literals.
    void trace(const char* line) { vyr_logfprintf(option, log, line); }
};

// The document's character set; Taiwanese and Korean workbooks are read as
// Big5 and KS X 1001 text.
std::string sourceSet(int lang)
{
    char name[33] = {};
    VYR_GetResouceString(3, name, sizeof name, 0, 0, lang);
    return name;
}

// Opens the converter on first use and keeps it for the whole call, so a call that produces no
// text never opens one. An open that fails returns 3000.
int CodeConv(ContextWk4& c, const std::string& text, size_t* n)
{
    if (!c.conv.isOpen()) {
        const std::string source = sourceSet(c.lang);
        if (c.conv.open(c.ti, source.c_str(), c.firstOutput) != 0)
            return 3000;
    }
    return c.conv.convert(text, c.ti, n);
}

class OutputSink : public Wk4Sink
{
public:
    explicit OutputSink(ContextWk4& c) : c_(c) {}
    int put(const std::string& text, bool docText, bool* wrote) override
    {
        const bool noQuote = (c_.option & kWk4OptNoQuotes) != 0;
        size_t n = 0;
        // docText tells cell text from text that has to go out as it is, such as separators; only
        // the former goes through the quoting filter.
        if (int rc = CodeConv(c_, docText ? FilterWk4(text, c_.lang, noQuote) : text, &n))
            return rc;
        // Nothing is written and *wrote keeps its value, so the walk can tell that this text left
        // no bytes.
        if (n == 0)
            return 0;
        *wrote = true;
        return c_.writer.write(c_.conv.out(), n);
    }

private:
    ContextWk4& c_;
};

void setUp(ContextWk4& c, TEXTINFO_V5* ti, VYR_DOCINFO* di)
{
    // The copy gets its name arrays ended with a zero byte, and the caller's structure stays as it
    // was.
    c.ti = *ti;
    c.ti.GroupName[sizeof c.ti.GroupName - 1] = '\0';
    c.ti.DefLangName[sizeof c.ti.DefLangName - 1] = '\0';
    c.option = ti->Option;
    // Without document information the language is -1, where the .123 filter uses 0.
    c.lang = di ? di->LangCode : -1;
    c.writer.ti = &c.ti;
}

// Needs c.option, so it comes after setUp and before the first trace.
void openLog(ContextWk4& c, const char* base)
{
    char name[1024];
    GetLogFileName(base, kEngineTag, name);
    c.log = vyr_logfopen(c.option, name);
}

// Expects c.outPath to be set. The writer gets the file only when the open succeeded.
bool openOutput(ContextWk4& c)
{
    c.out = VYR_FileOpen(c.outPath.c_str(), "wb");
    if (!c.out)
        return false;
    c.writer.file = c.out;
    c.trace("\nopened Txtfile!");
    return true;
}

// Both Bento passes; the first collects the names the second looks up.
int readContainer(ContextWk4& c, BentoInput& in, BentoWalk& bento)
{
    bento.form = BentoForm::kWk4;
    bento.walkLimit = (c.option & kWk4OptWalkLimit) != 0;
    c.trace("\nFirst do getBentoData!");
    // Both passes have to share this one bento object, because the names found in pass 0 are kept
    // in it for pass 1. An error in the first pass skips the second.
    bento.pass = 0;
    if (int st = getBentoData(in, bento))
        return st;
    c.trace("\nSecond do getBentoData!");
    bento.pass = 1;
    return getBentoData(in, bento);
}

// Closes input and output: an empty output goes, and so does the output of
// a failed call unless the limit cut it after bytes were written.
int finish(ContextWk4& c, int status)
{
    // Flushed before the close and before the byte count is read. Its error replaces success or
    // 3005, but not another earlier error.
    int rc = c.writer.flush();
    if (status == 0 || status == 3005)
        status = rc ? rc : status;
    if (c.out) {
        const bool empty = c.writer.written == 0;
        // A failed close turns success into 3000. As keep is worked out afterwards, the file is
        // then removed as well.
        if (VYR_FileClose(c.out) != 0) {
            c.trace("\ncan't close Txtfile!");
            if (status == 0)
                status = 3000;
        } else {
            c.trace("\nclosed Txtfile!");
        }
        c.out = nullptr;
        // For example, 3005 with bytes written keeps the cut file, while 3000 removes it however
        // much was written.
        const bool keep = !empty && (status == 0 || status == 3005);
        if (!keep)
            VYR_FileRemove(c.outPath.c_str());
    }
    if (c.in) {
        const bool ok = VYR_FileClose(c.in) == 0;
        c.in = nullptr;
        c.trace(ok ? "\nclosed Appfile!" : "\ncan't close Appfile!");
        if (!ok && status == 0)
            status = 3000;
    }
    return status;
}

} // namespace

// The four text entries. page: null for the whole workbook; else in: the
// sheet wanted (1-based), and for 0 out: the sheet count.
int vyrlotus::runText(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti,
                      int* page, VYR_DOCINFO* di)
{
    if (!src || !ti || (!dst && !os))
        return 21;
    // For a call without page wanted is 0, which walk.run takes as the whole workbook.
    const int wanted = page ? *page : 0;
    if (page && (wanted > kMaxPage || wanted < 0))
        return 3000;
    auto owner = std::make_unique<ContextWk4>();
    ContextWk4& c = *owner;
    setUp(c, ti, di);
    const char* name = page ? "GETPAGETEXT()" : "GETTEXT()";
    openLog(c, dst ? dst : src);
    vyr_logfprintf(c.option, c.log, "\nLib VYR_TXWK4 export function:%s start!", name);
    c.in = VYR_FileOpen(src, "rb");
    if (!c.in)
        return 22;
    c.trace("\nopened Appfile!");
    if (dst) {
        c.outPath = dst;
        // A page call opens its output only after the sheet number has been checked. A count query
        // or a bad number thus leaves an existing file at dst untouched, where opening with "wb"
        // would have emptied it.
        if (!page && !openOutput(c))
            return finish(c, 23);
    } else {
        c.writer.stream = os;
        if (page)
            c.trace("\nopened Txtfile!");
    }
    FileInput in(c.in);
    BentoWalk bento;
    if (int st = readContainer(c, in, bento))
        return finish(c, st);
    // No first object with ranges means no record stream to walk.
    if (bento.objects.empty() || bento.objects[0].ranges.empty())
        return finish(c, 3002);
    Wk4Walk walk(in, bento.objects[0], c.option, c.lang, ti->Csv_c);
    if (c.option & QF_OPT_LOG)
        walk.log = [&c](const char* line, int v) { vyr_logfprintf(c.option, c.log, line, v); };
    if (page) {
        int last = 0;
        if (!walk.readLastSheet(&last))
            return finish(c, 3002);
        // last counts from 0 and wanted from 1. With last = 4 there are 5 sheets: 5 is accepted, 6
        // returns 3000 and leaves *page unchanged, and 0 sets *page to 5.
        if (wanted > last + 1)
            return finish(c, 3000);
        if (wanted == 0) {
            *page = last + 1;
            return finish(c, 0);
        }
        if (dst && !openOutput(c))
            return finish(c, 23);
    }
    OutputSink sink(c);
    // Finishing comes first, so the success message also covers the flush and both closes.
    const int st = finish(c, walk.run(sink, wanted));
    if (st == 0)
        vyr_logfprintf(c.option, c.log, "\n%s operate successful!", name);
    return st;
}

namespace {

// How the raw bytes of a document information entry become text; the docInfo callback in
// runProperty switches on it.
enum class Treat { kText, kDate, kEditTime, kInteger };

struct DocInfoSlot {
    PropertySlot slot;
    Treat treat;
};

// Entry names with their target fields and the treatment of their bytes. The callback stops at the
// first matching name, so a name can fill one field only.
const DocInfoSlot kSlotsWk4[] = {
    {QF_LOTUS_SLOT("Creation Date", createdate), Treat::kDate},
    {QF_LOTUS_SLOT("Last Revision Date", lastsavetime), Treat::kDate},
    {QF_LOTUS_SLOT("Editing Time", edittime), Treat::kEditTime},
    {QF_LOTUS_SLOT("Revisions Count", revisioncount), Treat::kInteger},
    {QF_LOTUS_SLOT("Title", title), Treat::kText},
    {QF_LOTUS_SLOT("Subject", subject), Treat::kText},
    {QF_LOTUS_SLOT("Author", author), Treat::kText},
    {QF_LOTUS_SLOT("Comments", comment), Treat::kText},
    {QF_LOTUS_SLOT("Keywords", keyword), Treat::kText},
    {QF_LOTUS_SLOT("Last Revisor", lastrevisor), Treat::kText},
    {QF_LOTUS_SLOT("Revisions", revision), Treat::kText},
};

// Converts one value and copies it into its field, with the field's width passed along to
// copySlot.
int putSlot(ContextWk4& c, VYR_PROPERTY* prop, const PropertySlot& s, const std::string& text)
{
    size_t n = 0;
    if (int rc = CodeConv(c, text, &n))
        return rc;
    copySlot(reinterpret_cast<char*>(prop) + s.offset, s.width, c.conv.out(), n, &c.ti);
    return 0;
}

} // namespace

int vyrlotus::runProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    if (!src || !ti || !prop)
        return 21;
    // The revision count test after the walk relies on this, as does a caller who reads a field
    // that had no entry.
    std::memset(prop, 0, sizeof *prop);
    auto owner = std::make_unique<ContextWk4>();
    ContextWk4& c = *owner;
    setUp(c, ti, di);
    // Set before the first conversion opens the converter, so that no field starts with a
    // byte-order mark.
    c.firstOutput = false;
    openLog(c, src);
    c.trace("Lib VYR_TXWK4 export function:GETPROPERTY() start!");
    c.in = VYR_FileOpen(src, "rb");
    if (!c.in)
        return 22;
    c.trace("\nopened Appfile!");
    FileInput in(c.in);
    BentoWalk bento;
    bento.docInfo = [&](const std::string& name, const std::string& value) -> int {
        const auto* p = reinterpret_cast<const uint8_t*>(value.data());
        for (const DocInfoSlot& d : kSlotsWk4) {
            if (name != d.slot.name)
                continue;
            std::string text;
            switch (d.treat) {
            case Treat::kDate:
                text = MakeTimeText(p, value.size(), c.lang);
                break;
            case Treat::kEditTime:
                text = EditTimeText(p, value.size());
                break;
            case Treat::kInteger:
                text = docInfoText123(name, value);
                break;
            case Treat::kText:
                // Cuts at the first zero byte; without one, find returns npos and the whole value
                // is kept. "Plan" followed by two zero bytes gives "Plan".
                text = value.substr(0, value.find('\0'));
                break;
            }
            // An empty text is no error and leaves the field as it is.
            return text.empty() ? 0 : putSlot(c, prop, d.slot, text);
        }
        return 0;
    };
    int st = readContainer(c, in, bento);
    if (st == 0 && prop->revisioncount[0] == '\0') {
        // Without the value, the file header's count stands in.
        uint8_t w[2] = {};
        if (in.readAt(16, w, sizeof w)) {
            // The count is stored low byte first: bytes 0x2C 0x01 give 300. The empty slot name is
            // not used, since putSlot needs only the offset and the width.
            st = putSlot(c, prop, QF_LOTUS_SLOT("", revisioncount),
                         std::to_string(w[0] | w[1] << 8));
            if (st == 0 && prop->edittime[0] == '\0')
                st = putSlot(c, prop, QF_LOTUS_SLOT("", edittime), "0 minutes");
        }
    }
    st = finish(c, st);
    if (st == 0)
        c.trace("\nGETPROPERTY() operate successful!");
    return st;
}
