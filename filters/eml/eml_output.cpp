// Character conversion and output writing of the MIME mail filter: every
// byte of the output passes through myfwrite, which enforces the size
// limit in file and stream mode alike and notices short writes.
#include "eml_internal.h"
#include "vyr_oscomm.h"

#include <algorithm>
#include <climits>

namespace vyreml {

namespace {

// Line ends inside temporary text files: the conversion that finally
// writes such a file turns them into the requested kind.
const char kTmpLineEnd[] = "\r\n";

qfmail::ConvSpec textSpec(EmlHobj* h, const char* from, const char* to)
{
    qfmail::ConvSpec s;
    s.dstSet = to;
    s.dstBigEndian = h->ti.bBigEndian;
    s.one = 1;
    s.lineConv = 1;
    s.lineEnd = static_cast<int32_t>(h->opt[9]);
    s.srcSet = from;
    s.srcOpt = {1, 0, 1};
    return s;
}

bool startOfOutput(EmlHobj* h)
{
    if (h->convStarted)
        return false;
    h->convStarted = 1;
    // A child that continues its parent's output (0x4000 with 0x1000)
    // writes no byte-order mark: the parent's output has one already.
    return !h->opt[3];
}

// Enough of the output's end to hold any line end of any output set.
constexpr size_t kTailBytes = 16;

const char* rawLineEnd(EmlHobj* h)
{
    static const char* const kRaw[] = {"\r\n", "\r\n", "\r", "\n", "\r\n", "\r\n"};
    return kRaw[std::min<uint32_t>(h->opt[9], 5)];
}

// The output's line end in the output set, as WriteCRLFToFile writes it.
const std::string& outputLineEnd(EmlHobj* h)
{
    if (!h->lineEndKnown) {
        qfmail::ConvSpec s = textSpec(h, "ISO-8859-1", h->ti.GroupName);
        s.one = 0;
        if (!h->conv.convert(s, "\r", 1, false, h->lineEndBytes))
            h->lineEndBytes.clear();
        h->lineEndKnown = true;
    }
    return h->lineEndBytes;
}

bool endsWith(const std::string& s, const std::string& end)
{
    return !end.empty() && s.size() >= end.size() &&
           s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Nothing written yet, or the last bytes are a line end (converted, or one
// written as it stands by the bodies that go out unconverted).
bool outputEndsItsLine(EmlHobj* h)
{
    return h->outTail.empty() || endsWith(h->outTail, outputLineEnd(h)) ||
           endsWith(h->outTail, rawLineEnd(h));
}

// Converts text[0..n) from set into the caller's output set (or into to)
// without its control codes. Nothing is produced when the conversion
// cannot be set up or fails.
bool convertText(EmlHobj* h, const char* set, const char* to, const void* text, size_t n,
                 std::string& out)
{
    out.clear();
    if (n == 0)
        return true;
    if (n > static_cast<size_t>(INT_MAX - 16))
        return false;
    std::string copy(n + 16, '\0');
    int kept = qfmail::stripControlCodes(&copy[0], text, static_cast<int>(n), set);
    bool sos = startOfOutput(h);
    if (kept <= 0)
        return true;
    if (!h->conv.convert(textSpec(h, set, to), copy.data(), static_cast<size_t>(kept), sos, out)) {
        out.clear();
        return false;
    }
    return true;
}

// The set of a part read as undeclared, from a sample of its bytes: UTF-8
// when they read as UTF-8; else the set of the caller's language; without
// a language, the default set only when the bytes read in it, else
// windows-1252 (the sniff decides there, as for an HTML page).
const char* undeclaredSet(EmlHobj* h, const void* bytes, size_t n, bool wholeText)
{
    qfmail::Utf8Sniff sniff;
    sniff.feed(bytes, n);
    if (sniff.isUtf8() && wholeText)
        return "UTF-8";
    if (h->ti.DefLangName[0] || n == 0)
        return h->curCharset;
    qfmail::ConvSpec s = textSpec(h, h->curCharset, "UTF-8");
    s.lineConv = 0;
    std::string out;
    const std::string bad = "\xEF\xBF\xBD";
    if (h->conv.convert(s, bytes, n, false, out) && out.find(bad) == std::string::npos)
        return h->curCharset;
    return "windows-1252";
}

} // namespace

bool readsWhole(EmlHobj* h, const char* set, const void* bytes, size_t n)
{
    qfmail::ConvSpec s = textSpec(h, set, "UTF-8");
    s.lineConv = 0;
    std::string out;
    size_t used = 0;
    // The bytes of an unfinished last character, which the converter
    // leaves unconverted, count as a failure here.
    return h->conv.begin(s, false) && h->conv.feed(bytes, n, out, &used) && used == n &&
           out.find("\xEF\xBF\xBD") == std::string::npos;
}

namespace {

int writeOut(EmlHobj* h, const void* data, size_t n)
{
    if (n == 0)
        return QF_OK;
    const char* p = static_cast<const char*>(data);
    if (h->streamMode) {
        while (n > 0) {
            uint32_t k = static_cast<uint32_t>(std::min<size_t>(n, 1u << 30));
            if (VYR_WriteStream(h->outStream, k, p) != 0) {
                h->writeFailed = QF_ERR_WRITE;
                return QF_ERR_WRITE;
            }
            p += k;
            n -= k;
        }
        return QF_OK;
    }
    if (!ensureOutput(h))
        return QF_OK;
    if (std::fwrite(p, 1, n, h->outFile) != n) {
        h->writeFailed = QF_ERR_WRITE;
        return QF_ERR_WRITE;
    }
    return QF_OK;
}

} // namespace

void reportCut(EmlHobj* h, bool& told, const char* format, long long n)
{
    if (told)
        return;
    told = true;
    char text[256];
    std::snprintf(text, sizeof text, format, n);
    vyr_logfprintf(h->ti.Option, h->logHandle, "%s\r\n", text);
    VYR_ReportTextCut(h->errCallback, h->fen, kEngineTag, text);
}

int IsSpace(int c)
{
    if (c == 9 || c == 32)
        return 1;
    if (c == 10 || c == 13)
        return 2;
    return 0;
}

bool ensureOutput(EmlHobj* h)
{
    if (h->streamMode)
        return true;
    if (h->outFile)
        return true;
    if (h->outFailed || !h->outPath)
        return false;
    h->outFile = VYR_FileOpen(h->outPath, "wb");
    if (!h->outFile)
        h->outFailed = 1;
    return h->outFile != nullptr;
}

int myfwrite(EmlHobj* h, const void* data, size_t n)
{
    auto count = [h](size_t k) {
        // The count runs with or without a limit: a parent that continues
        // it reads it back from the FEN.
        h->bytesWritten += k;
        if (h->opt[3] && h->fen)
            h->fen->OutBytes = static_cast<int64_t>(h->bytesWritten);
    };
    if (!h->opt[5]) {
        count(n);
        const int w = writeOut(h, data, n);
        if (w == QF_OK)
            noteOutput(h, data, n);
        return w;
    }
    if (h->limitHit)
        return QF_ERR_LIMIT;
    if (h->bytesWritten >= h->sizeLimit) {
        h->limitHit = 1;
        return QF_ERR_LIMIT;
    }
    const uint64_t room = h->sizeLimit - h->bytesWritten;
    size_t k = n;
    int st = QF_OK;
    if (n > room) {
        // The bytes that fit, without splitting a character of the output set.
        const int r = static_cast<int>(std::min<uint64_t>(room, INT_MAX - 64));
        const int m = static_cast<int>(std::min<size_t>(n, static_cast<size_t>(r) + 16));
        k = static_cast<size_t>(std::max(0, CutStr(data, m, r, &h->ti)));
        st = QF_ERR_LIMIT;
        h->limitHit = 1;
    }
    int w = writeOut(h, data, k);
    count(k);
    if (w == QF_OK)
        noteOutput(h, data, k);
    return w != QF_OK ? w : st;
}

void noteOutput(EmlHobj* h, const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    if (n >= kTailBytes) {
        h->outTail.assign(p + n - kTailBytes, kTailBytes);
        return;
    }
    h->outTail.append(p, n);
    if (h->outTail.size() > kTailBytes)
        h->outTail.erase(0, h->outTail.size() - kTailBytes);
}

int endPart(EmlHobj* h)
{
    return outputEndsItsLine(h) ? QF_OK : WriteCRLFToFile(h);
}

int writeText(EmlHobj* h, const char* set, const void* text, size_t n)
{
    if (set != h->curCharset)
        copyField(h->curCharset, sizeof h->curCharset, set, std::strlen(set));
    std::string out;
    convertText(h, h->curCharset, h->ti.GroupName, text, n, out);
    return out.empty() ? QF_OK : myfwrite(h, out.data(), out.size());
}

int writeTextInNamedSet(EmlHobj* h, const char* set, const void* text, size_t n, bool& known)
{
    if (set != h->curCharset)
        copyField(h->curCharset, sizeof h->curCharset, set, std::strlen(set));
    std::string out;
    known =
        convertText(h, h->curCharset, h->ti.GroupName, text, n, out) && (n == 0 || !out.empty());
    return known && !out.empty() ? myfwrite(h, out.data(), out.size()) : QF_OK;
}

int writeTextUtf8(EmlHobj* h, const char* set, const void* text, size_t n, PartData* part)
{
    std::string out;
    convertText(h, set, "UTF-8", text, n, out);
    return writeRawTo(h, part, out.data(), out.size());
}

bool setReadable(EmlHobj* h, const char* set)
{
    for (const auto& known : h->readableSets)
        if (known.first == set)
            return known.second;
    const bool reads = qfmail::converterReads(set);
    // A message names few sets; a hostile one may name thousands.
    if (h->readableSets.size() < 64)
        h->readableSets.emplace_back(set, reads);
    return reads;
}

int writeUnreadable(EmlHobj* h, const void* text, size_t n)
{
    // U+FFFD, which the converter writes as the output set's substitute.
    std::string u;
    u.reserve(n);
    const unsigned char* p = static_cast<const unsigned char*>(text);
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < 0x80)
            u += static_cast<char>(p[i]);
        else
            u += "\xEF\xBF\xBD";
    }
    return writeText(h, "UTF-8", u.data(), u.size());
}

int relabelToUtf8(EmlHobj* h, PartData& part, const char* set)
{
    if (!part.exists() || !set[0] || !setReadable(h, set) || !part.rewind())
        return QF_OK;
    qfmail::ConvSpec spec = textSpec(h, set, "UTF-8");
    spec.lineConv = 0; // the line ends stay as the sender wrote them
    if (!h->conv.begin(spec, false))
        return QF_OK;
    PartData utf8;
    utf8.beginAttachment(h, "");
    int st = utf8.write("\xEF\xBB\xBF", 3);
    bool same = true; // every byte converted to itself so far
    bool text = true; // no NUL, hardly a control: text, not data
    uint64_t controls = 0, total = 0;
    std::vector<char> chunk(65536);
    std::string pending, out;
    while (st == QF_OK) {
        const size_t got = part.read(chunk.data(), chunk.size());
        const bool last = got < chunk.size();
        pending.append(chunk.data(), got);
        out.clear();
        size_t used = 0;
        if (!pending.empty() && !h->conv.feed(pending.data(), pending.size(), out, &used)) {
            text = false;
            break;
        }
        same = same && out.size() == used && std::memcmp(out.data(), pending.data(), used) == 0;
        // The bytes of a character the chunk cut wait for the next chunk;
        // at the end they are no character.
        if (last && used < pending.size())
            same = false;
        pending.erase(0, last ? pending.size() : used);
        for (const char c : out) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (u == 0)
                text = false;
            else if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f') || u == 0x7F)
                ++controls;
        }
        total += out.size();
        if (!text)
            break;
        st = utf8.write(out.data(), out.size());
        if (last)
            break;
    }
    // Bytes that read as themselves need no mark, and bytes that are no
    // text in the labelled set (a label on data) are left to the guess.
    if (st != QF_OK || same || !text || controls * 50 > total) {
        utf8.discard();
        return st == QF_OK ? QF_OK : st;
    }
    part.take(utf8);
    return QF_OK;
}

int WriteStrToFile(EmlHobj* h, const void* data, size_t n)
{
    if (h->sniffSet) {
        // Text written line by line is sniffed line by line.
        const char* set = undeclaredSet(h, data, n, true);
        if (set != h->curCharset) {
            std::string out;
            convertText(h, set, h->ti.GroupName, data, n, out);
            return out.empty() ? QF_OK : myfwrite(h, out.data(), out.size());
        }
    }
    return writeText(h, h->curCharset, data, n);
}

int WriteCRLFToFile(EmlHobj* h)
{
    if (h->outFailed || !ensureOutput(h))
        return QF_OK;
    int st = QF_OK;
    if (h->ti.Option & (0x4000000 | 0x8000000)) {
        st = myfwrite(h, "", 1);
        if (st != QF_OK)
            return st;
    }
    qfmail::ConvSpec s = textSpec(h, "ISO-8859-1", h->ti.GroupName);
    s.one = 0;
    std::string out;
    if (!h->conv.convert(s, "\r", 1, startOfOutput(h), out))
        return QF_OK;
    return myfwrite(h, out.data(), out.size());
}

int writeRawTo(EmlHobj* h, PartData* part, const void* data, size_t n)
{
    if (n == 0 || !part)
        return QF_OK;
    return part->write(data, n);
}

int WriteCRLFToFile_tmp(EmlHobj* h, PartData* part)
{
    if (!part)
        return QF_OK;
    if (part->isOutput()) {
        const char* le = rawLineEnd(h);
        return writeRawTo(h, part, le, std::strlen(le));
    }
    return writeRawTo(h, part, kTmpLineEnd, 2);
}

int finishPartFile(EmlHobj* h, PartData& part)
{
    if (!part.exists())
        return QF_OK;
    const int st = finishDecoders(h, &part);
    if (st != QF_OK)
        part.discard();
    return st;
}

int flushTextFile(EmlHobj* h, PartData& part, bool partEnds)
{
    if (!part.exists())
        return QF_OK;
    if (partEnds) {
        const int fin = finishPartFile(h, part);
        if (fin != QF_OK)
            return fin;
    }
    if (!part.rewind()) {
        part.discard();
        return QF_ERR_OPEN_INPUT;
    }
    // Converted in chunks that continue one another: one converter for the
    // whole text, whatever its size.
    const char* set = h->curCharset;
    std::vector<char> chunk(65536);
    if (h->sniffSet) {
        qfmail::Utf8Sniff sniff;
        std::vector<char> sample;
        for (size_t got; (got = part.read(chunk.data(), chunk.size())) > 0;) {
            sniff.feed(chunk.data(), got);
            if (sample.empty())
                sample.assign(chunk.data(), chunk.data() + got);
        }
        if (!part.rewind()) {
            part.discard();
            return QF_ERR_OPEN_INPUT;
        }
        set = sniff.isUtf8() ? "UTF-8" : undeclaredSet(h, sample.data(), sample.size(), false);
    }
    // A byte-order mark at the start of the text names its set whatever the
    // label says, as mail programs and browsers read it, and is no
    // character of the text.
    size_t got = part.read(chunk.data(), chunk.size());
    size_t mark = 0;
    if (const char* marked = qfmail::byteOrderMarkSet(chunk.data(), got, &mark))
        set = marked;
    const bool sos = startOfOutput(h);
    if (!h->conv.begin(textSpec(h, set, h->ti.GroupName), sos)) {
        part.discard();
        return QF_OK;
    }
    const int width = std::max(1, VYR_GetGroupCharWidth(set));
    std::string pending, stripped, out;
    int st = QF_OK;
    for (;;) {
        const bool last = got < chunk.size();
        pending.append(chunk.data() + mark, got - mark);
        mark = 0;
        // Whole units only, so that control codes are judged per unit.
        size_t whole = pending.size() - pending.size() % static_cast<size_t>(width);
        if (last)
            whole = pending.size();
        stripped.resize(whole + 16);
        int kept = whole ? qfmail::stripControlCodes(&stripped[0], pending.data(),
                                                     static_cast<int>(whole), set)
                         : 0;
        pending.erase(0, whole);
        out.clear();
        size_t used = 0;
        if (kept > 0 && !h->conv.feed(stripped.data(), static_cast<size_t>(kept), out, &used))
            out.clear();
        // A character cut by the chunk waits for the next chunk.
        if (!last && kept > 0 && used < static_cast<size_t>(kept))
            pending.insert(0, stripped.data() + used, static_cast<size_t>(kept) - used);
        if (!out.empty()) {
            st = myfwrite(h, out.data(), out.size());
            if (st != QF_OK)
                break;
        }
        if (last)
            break;
        got = part.read(chunk.data(), chunk.size());
    }
    part.discard();
    if (st == QF_OK && partEnds)
        st = endPart(h);
    return st;
}

} // namespace vyreml
