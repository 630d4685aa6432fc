// The body driver: for each read window it chooses the walk from the
// message's media type and boundary (mixed, alternative, digest, single
// body), hands text parts to the walkers and attachments to the
// attachment handlers, and decodes a single body itself: plain text
// collected in a text file and converted into the output, HTML collected
// in a ".htm" file that the dispatcher reads once the last window is done.
#include "eml_internal.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <streambuf>

namespace vyreml {

namespace {

void resetParts(EmlHobj* h)
{
    h->part[0].kind = 0;
    h->nested = 0;
    h->part[1].kind = 0;
    h->attachLinePending = 0; // a disposition of the part before
    beginPart(h);
}

// Whether the part whose type line was just read is an attachment by its
// Content-Disposition: the one met before the type line, or one among the
// header lines behind it. The look ahead stops at the header's end, at a
// delimiter or another type line, and after a few lines, so that no byte
// is looked at again and again.
bool dispositionSaysAttachment(EmlHobj* h)
{
    if (h->attachLinePending)
        return dispositionIsAttachment(h->attachLine.c_str());
    constexpr int kLinesAhead = 32;
    const char* w = h->buff.data();
    size_t i = static_cast<size_t>(h->winPos);
    const size_t end = static_cast<size_t>(h->winLen);
    for (int lines = 0; i < end && lines < kLinesAhead; ++lines) {
        size_t j = i;
        while (j < end && w[j] != '\r' && w[j] != '\n')
            ++j;
        const std::string line(w + i, j - i);
        if (line.empty() || startsWith(line.c_str(), "--") ||
            VyrEmlCMPBuf(line.c_str(), "Content-Type:", 13))
            return false;
        if (VyrEmlCMPBuf(line.c_str(), "Content-Disposition:", 20))
            return dispositionIsAttachment(line.c_str());
        if (j < end && w[j] == '\r')
            ++j;
        if (j < end && w[j] == '\n')
            ++j;
        i = j;
    }
    return false;
}

// The part-name flag: the part's Content-Type line or the line after it
// mentions a name.
void notePartName(EmlHobj* h, const char* line)
{
    char peek[256] = {};
    peekLine(h, peek, 255);
    const char* p = skipSpace(peek);
    h->hasName =
        (holds(p, "name") || holds(p, "Name") || holds(line, "Name") || holds(line, "name")) ? 1
                                                                                             : 0;
}

// Steps shared by the part Content-Type lines of the mixed and the
// alternative walk: decoders restart, charset, part name.
void partTypeStart(EmlHobj* h, const char* line)
{
    resetDecoders(h);
    if (holds(line, "charset=")) {
        findChartset_pre_special(h, line);
        setCurrentCharset(h, h->part[0].charset);
    }
}

int partTypeMixed(EmlHobj* h, const char* line, bool indented, int& marker)
{
    partTypeStart(h, line);
    if (!indented)
        h->partType = unfoldedField(h, line);
    if (holds(line, "boundary=") && h->contentKind == kKindMixed)
        findBoundary_pre(h, line);
    notePartName(h, line);
    analyzeContentType_pre(h, std::strlen(line) >= 13 ? line + 13 : "");
    int st = QF_OK;
    int32_t k = h->part[0].kind;
    if (k == kKindDeliveryStatus && h->part[1].kind != kKindMessage) {
        h->hasName = 0;
    } else if (k == kKindMessage || h->part[1].kind == kKindMessage || h->hasName ||
               (!indented && (k == kKindApplication || dispositionSaysAttachment(h)))) {
        h->hasName = 1;
        if (k == kKindApplication)
            h->part[0].kind = kKindMessage;
        st = Mix_attach(h);
    } else if (!indented) {
        if (k == kKindAlternative)
            st = Mix_Content_alter(h);
        else if (k == kKindPlain || k == kKindHtml)
            st = Mix_Content_OnePart(h);
        h->hasName = 1;
    }
    // A disposition met before the type line belongs to this part alone.
    h->attachLinePending = 0;
    marker = 5;
    return st;
}

int mixedWalk(EmlHobj* h)
{
    int marker = 0;
    int delimiters = 0;
    while (h->canRead()) {
        MemLineRead(h, h->winLen);
        if (h->ioStatus)
            return h->ioStatus;
        const char* line = h->lineBuf;
        if (std::strcmp(line, ".") == 0) {
            // A lone "." ends the message: nothing behind it is read.
            h->winBase = h->fileSize;
            h->winPos = 0;
            break;
        }
        const bool indented = IsSpace(static_cast<unsigned char>(line[0])) != 0;
        const char* text = line;
        if (indented) {
            text = skipSpace(line);
            if (!startsWith(text, "--") && marker != 1) {
                int st = QF_OK;
                if (VyrEmlCMPBuf(text, "Content-Type:", 13) || marker == 5) {
                    st = partTypeMixed(h, text, true, marker);
                } else if (VyrEmlCMPBuf(text, "Content-Transfer-Encoding:", 26)) {
                    findTransfer_pre(h, text + 26);
                }
                if (st != QF_OK)
                    return st;
                continue;
            }
        }
        if (indented || startsWith(text, "--")) {
            if (isDelimiter(text, h->boundary)) {
                resetParts(h);
                ++delimiters;
            } else if (delimiters == 1 && isDelimiter(text, h->part[0].boundary)) {
                h->nested = 1;
                beginPart(h);
            } else {
                // The delimiter line of a nested multipart.
                std::memset(h->part[1].boundary, 0, sizeof h->part[1].boundary);
                copyField(h->part[1].boundary, sizeof h->part[1].boundary, text, std::strlen(text));
            }
            marker = 1;
            continue;
        }
        if (VyrEmlCMPBuf(text, "Content-Type:", 13)) {
            int st = partTypeMixed(h, text, false, marker);
            if (st != QF_OK)
                return st;
            continue;
        }
        marker = 0;
        if (VyrEmlCMPBuf(text, "Content-Transfer-Encoding:", 26)) {
            findTransfer_pre(h, text + 26);
        } else if (VyrEmlCMPBuf(text, "Content-Disposition:", 20)) {
            // Read again, with the folded lines that continue it, by the
            // attachment walker when the part's type follows.
            std::string field = unfoldedField(h, text);
            if (namesAFile(field.c_str()) || dispositionIsAttachment(field.c_str())) {
                h->attachLinePending = 1;
                h->attachLine = std::move(field);
            }
        }
    }
    return QF_OK;
}

int alternativeWalk(EmlHobj* h)
{
    int marker = 0;
    while (h->canRead()) {
        MemLineRead(h, h->winLen);
        if (h->ioStatus)
            return h->ioStatus;
        const char* line = h->lineBuf;
        const bool indented = IsSpace(static_cast<unsigned char>(line[0])) != 0;
        const char* text = indented ? skipSpace(line) : line;
        bool partType = false;
        if (isDelimiter(text, h->boundary) || isDelimiter(text, h->part[0].boundary))
            beginPart(h);
        if (indented) {
            if (startsWith(text, "--") || marker == 1) {
                marker = 1;
                continue;
            }
            if (VyrEmlCMPBuf(text, "Content-Transfer-Encoding:", 26))
                findTransfer_pre(h, text + 26);
            else if (VyrEmlCMPBuf(text, "Content-Type:", 13) || marker == 5)
                partType = true;
        } else if (startsWith(text, "--")) {
            marker = 1; // delimiters are left to the walker
        } else if (VyrEmlCMPBuf(text, "Content-Transfer-Encoding:", 26)) {
            marker = 0;
            findTransfer_pre(h, text + 26);
        } else if (VyrEmlCMPBuf(text, "Content-Type:", 13)) {
            partType = true;
        } else {
            marker = 0;
        }
        if (!partType)
            continue;
        partTypeStart(h, text);
        notePartName(h, text);
        analyzeContentType_pre(h, std::strlen(text) >= 13 ? text + 13 : "");
        if (!h->hasName) {
            if (indented) {
                if (holds(text, "boundary=") &&
                    (h->contentKind == kKindAlternative || h->contentKind == kKindRelated))
                    findBoundary_pre(h, text);
            } else if (h->part[0].kind == kKindPlain || h->part[0].kind == kKindHtml) {
                int st = Mix_Content_Only(h);
                h->hasName = 1;
                if (st != QF_OK)
                    return st;
            }
        }
        marker = 5;
    }
    return QF_OK;
}

int digestWalk(EmlHobj* h)
{
    const size_t blen = std::strlen(h->boundary);
    while (h->canRead()) {
        MemEveryLineRead(h, h->winLen);
        if (h->ioStatus)
            return h->ioStatus;
        const char* line = h->lineBuf;
        if (!startsWith(line, "--"))
            continue;
        if (isClosingDelimiter(line, h->boundary) ||
            (static_cast<size_t>(h->lineLen) > blen + 3 && line[blen + 3] == '-' &&
             isDelimiter(line, h->boundary))) {
            h->winBase = h->fileSize; // the closing delimiter ends the digest
            h->winPos = 0;
            break;
        }
        if (isDelimiter(line, h->boundary)) {
            ++h->attachCount;
            resetParts(h);
            // An entry's own result ends nothing: the next entry is read.
            Mix_attach_list(h);
            if (h->ioStatus)
                return h->ioStatus;
        }
    }
    return QF_OK;
}

// The first non-empty line of an HTML body in this window: the HTML file
// is created, or the one of the earlier windows is continued in place.
int openHtmlBody(EmlHobj* h)
{
    setCurrentCharset(h, h->charset);
    qfmail::TempFile& html = h->pendingHtml;
    if (h->htmlPending && html.exists()) {
        if (!html.reopen("ab"))
            return QF_ERR_IO;
        return QF_OK;
    }
    if (!createTemp(h, html, ".htm"))
        return QF_ERR_IO;
    // The HTML element in front makes the file HTML to format detection
    // whatever elements the body holds.
    std::string decl = "<HTML><META CONTENT=\"text/html;charset=";
    decl.append(h->charset, strnlen(h->charset, 58));
    decl += "\">";
    if (std::fwrite(decl.data(), 1, decl.size(), html.file()) != decl.size()) {
        html.discard();
        return QF_ERR_WRITE;
    }
    return QF_OK;
}

int singleBody(EmlHobj* h, bool withBoundary)
{
    setCurrentCharset(h, h->charset);
    const int32_t kind = h->contentKind;
    if (!h->charset[0] && kind == kKindPlain)
        readAsUndeclared(h);
    const int32_t transfer = h->transferEnc;
    qfmail::TempFile text;
    if (withBoundary || kind != kKindHtml) {
        if (!createTemp(h, text, ""))
            return QF_ERR_OPEN_INPUT;
    }
    bool htmlOpen = false;
    int st = QF_OK;
    while (h->canRead()) {
        const int n = MemEveryLineRead(h, h->winLen);
        if (h->ioStatus)
            return h->ioStatus;
        const char* line = h->lineBuf;
        const bool html = (kind == kKindHtml || (!withBoundary && kind == kKindMixed));
        if (n == 0 && html && !withBoundary)
            continue; // empty lines of an HTML body mean nothing
        if (n == 0 && html) {
            WriteCRLFToFile_tmp(h, text.file());
            continue;
        }
        if (html) {
            if (!htmlOpen) {
                st = openHtmlBody(h);
                if (st != QF_OK)
                    return st;
                htmlOpen = true;
            }
            st = writeBodyLine(h, line, n, transfer, h->pendingHtml.file(), h->lineEnded != 0);
            if (st != QF_OK) {
                h->pendingHtml.discard();
                h->htmlPending = 0;
                return st;
            }
            continue;
        }
        if (n == 0 && kind != kKindNone && kind != kKindPlain)
            continue;
        if (kind == kKindNone && !withBoundary) {
            // No Content-Type: the body goes to the output as it stands.
            if (!h->streamMode && !ensureOutput(h))
                return QF_ERR_OPEN_INPUT;
            st = writeBodyLine(h, line, n, transfer, h->streamMode ? nullptr : h->outFile,
                               h->lineEnded != 0);
            if (st != QF_OK)
                return st;
            continue;
        }
        if (kind == kKindPlain) {
            st = writeBodyLine(h, line, n, transfer, text.file(), h->lineEnded != 0);
            if (st != QF_OK)
                return st;
        }
    }
    // The finish: the plain text into the output, the HTML file kept for
    // the next window or handed to the dispatcher after the last one. A
    // line cut by the window's end goes on in the next window, so the body
    // ends only with the last window.
    const bool bodyEnds = h->lastWindow != 0;
    if (bodyEnds && kind == kKindNone && !withBoundary) {
        st = finishDecoders(h, h->streamMode ? nullptr : h->outFile);
        if (st != QF_OK && st != QF_ERR_LIMIT)
            return st;
    }
    if (text.exists()) {
        st = flushTextFile(h, text, bodyEnds);
        if (st != QF_OK && st != QF_ERR_LIMIT)
            return st;
    }
    if (htmlOpen) {
        if (bodyEnds && (st = finishPartFile(h, h->pendingHtml)) != QF_OK) {
            h->htmlPending = 0;
            return st;
        }
        if (h->pendingHtml.close() != 0) {
            h->pendingHtml.discard();
            return QF_ERR_WRITE;
        }
        h->htmlPending = 1;
        if (!h->lastWindow)
            return QF_OK;
        st = htmlHandoff(h, h->pendingHtml);
        h->htmlPending = 0;
        return st;
    }
    return bodyEnds ? endPart(h) : QF_OK;
}

// Passes what is written to the caller's stream on and keeps its last
// bytes, so that the filter knows whether a child's text ended its line,
// and counts them.
class TailKeepingBuf : public std::streambuf
{
public:
    TailKeepingBuf(EmlHobj* h, std::ostream& target) : m_h(h), m_target(target) {}
    uint64_t passed() const { return m_passed; }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        m_target.write(s, n);
        if (!m_target)
            return 0;
        noteOutput(m_h, s, static_cast<size_t>(n));
        m_passed += static_cast<uint64_t>(n);
        return n;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    int sync() override
    {
        m_target.flush();
        return m_target ? 0 : -1;
    }

private:
    EmlHobj* m_h;
    std::ostream& m_target;
    uint64_t m_passed = 0;
};

// The last bytes of the output file after a child appended to it.
void noteFileTail(EmlHobj* h)
{
    if (!h->outFile || !h->outPath || std::fflush(h->outFile) != 0)
        return;
    const long end = std::ftell(h->outFile);
    if (end <= 0)
        return;
    FILE* f = VYR_FileOpen(h->outPath, "rb");
    if (!f)
        return;
    const long from = std::max<long>(0, end - 16);
    char tail[16];
    size_t got = 0;
    if (std::fseek(f, from, SEEK_SET) == 0)
        got = std::fread(tail, 1, static_cast<size_t>(end - from), f);
    VYR_FileClose(f);
    noteOutput(h, tail, got);
}

} // namespace

void beginPart(EmlHobj* h)
{
    // Each part is 7bit until its own Content-Transfer-Encoding says
    // otherwise; what the decoders held belongs to the part before.
    h->part[0].transfer = kXferNone;
    h->part[1].transfer = kXferNone;
    resetDecoders(h);
    h->qpBuf.clear();
}

int insertChild(EmlHobj* h, const char* path, TEXTINFO_V5 ti)
{
    // A child's filter counts its own bytes from nought: under a size limit
    // it is given the room this output has left, and its bytes count here.
    if (h->opt[5]) {
        if (h->limitHit || h->bytesWritten >= h->sizeLimit) {
            h->limitHit = 1;
            return QF_ERR_LIMIT;
        }
        ti.Option |= QF_OPT_LIMIT;
        ti.Size = static_cast<int64_t>(h->sizeLimit - h->bytesWritten);
    }
    auto count = [h](uint64_t added) {
        h->bytesWritten += added;
        if (h->opt[3] && h->fen)
            h->fen->OutBytes = static_cast<int64_t>(h->bytesWritten);
    };
    if (h->streamMode) {
        TailKeepingBuf buf(h, *h->outStream);
        std::ostream tracked(&buf);
        const int st =
            VYR_GetInsertFileTextStreamWithErrCallback(path, &tracked, &ti, h->fen, h->errCallback);
        count(buf.passed());
        return st;
    }
    if (!h->fileMode || !ensureOutput(h))
        return QF_OK;
    std::fflush(h->outFile);
    const long before = std::ftell(h->outFile);
    const int st =
        VYR_GetInsertFileTextWithErrCallback(path, h->outFile, &ti, h->fen, h->errCallback);
    std::fflush(h->outFile);
    const long after = std::ftell(h->outFile);
    if (before >= 0 && after > before)
        count(static_cast<uint64_t>(after - before));
    noteFileTail(h);
    return st;
}

void readAsUndeclared(EmlHobj* h)
{
    copyField(h->curCharset, sizeof h->curCharset, h->defCharset, std::strlen(h->defCharset));
    h->sniffSet = true;
}

void setCurrentCharset(EmlHobj* h, const char* set)
{
    char copy[32];
    std::memcpy(copy, set, sizeof copy);
    copy[31] = '\0';
    TranType(h, copy);
    h->sniffSet = false;
    // Mail programs write sets nobody knows ("unknown-8bit",
    // "x-user-defined", misspelt names): the text is not lost for that.
    if (copy[0] && h->checkedSet != copy) {
        h->checkedSet = copy;
        h->checkedReads = qfmail::converterReads(copy);
        if (!h->checkedReads)
            vyr_logfprintf(h->ti.Option, h->logHandle,
                           "charset \"%s\" unknown to the converter; the part is read as "
                           "undeclared\r\n",
                           copy);
    }
    if (copy[0] && !h->checkedReads) {
        readAsUndeclared(h);
        return;
    }
    std::memcpy(h->curCharset, copy, sizeof copy);
}

// Raw lines keep their line end (unless the line goes on in the next
// window): joining them would run the last word of one line into the first
// word of the next. An empty line is an empty raw or quoted-printable line;
// between base64 lines it means nothing, and adding a line end there would
// change a decoded binary attachment.
int writeBodyLine(EmlHobj* h, const char* line, int n, int32_t transfer, FILE* file,
                  bool lineEndAfterRaw)
{
    if (transfer == kXferBase64)
        return n > 0 ? analyzeBase64_tmpfile(h, line, n, file) : QF_OK;
    if (transfer == kXferQP)
        return analyzeQF(h, line, n, file, 0);
    if (n == 0)
        return WriteCRLFToFile_tmp(h, file);
    int st = writeRawTo(h, file, line, static_cast<size_t>(n));
    if (st == QF_OK && lineEndAfterRaw)
        st = WriteCRLFToFile_tmp(h, file);
    return st;
}

bool createTemp(EmlHobj* h, qfmail::TempFile& file, const char* ext)
{
    resetDecoders(h);
    return file.create((h->ti.Option1 & kOpt1TmpFromFen) ? h->fen : nullptr, ext);
}

int htmlHandoff(EmlHobj* h, qfmail::TempFile& html)
{
    const int fin = finishPartFile(h, html);
    if (fin != QF_OK)
        return fin;
    if (html.close() != 0) {
        html.discard();
        return QF_ERR_WRITE;
    }
    h->fen->OutBytes = static_cast<int64_t>(h->bytesWritten);
    TEXTINFO_V5 child;
    std::memset(&child, 0, sizeof child);
    std::memcpy(child.GroupName, h->ti.GroupName, sizeof child.GroupName);
    std::memcpy(child.DefLangName, h->ti.DefLangName, sizeof child.DefLangName);
    child.bBigEndian = h->ti.bBigEndian;
    // The child's text goes on in this filter's output, which has begun
    // (with its byte-order mark): it continues it.
    child.Option = h->ti.Option | QF_OPT_EMBED | QF_OPT_CONTINUE;
    child.Size = h->ti.Size;
    child.Option1 = kOpt1Attach | kOpt1Count;
    int st = insertChild(h, html.path(), child);
    html.discard();
    if (st == QF_ERR_LIMIT)
        h->limitHit = 1; // the child filled the output to the limit
    if (st != QF_OK) {
        if (h->ti.Option1 & kOpt1Defer) {
            h->deferredStatus = st;
            return endPart(h);
        }
        return st;
    }
    return endPart(h);
}

int EMLReadContent(EmlHobj* h)
{
    if (!h->boundary[0])
        return singleBody(h, false);
    switch (h->contentKind) {
    case kKindNone:
    case kKindMixed:
    case kKindReport:
        return mixedWalk(h);
    case kKindAlternative:
    case kKindRelated:
        return alternativeWalk(h);
    case kKindDigest:
        return digestWalk(h);
    case kKindPlain:
    case kKindHtml:
        return singleBody(h, true);
    default:
        // A multipart of a kind no walk reads: its lines are passed over.
        h->winPos = h->winLen;
        return QF_OK;
    }
}

} // namespace vyreml
