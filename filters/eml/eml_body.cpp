// The body driver: for each read window it chooses the walk from the
// message's media type and boundary: a multipart body goes to the part
// walk (eml_mime.cpp); a single body it decodes itself: plain text
// collected in a text file and converted into the output, HTML collected
// in a ".htm" file that the dispatcher reads once the last window is done.
#include "eml_internal.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ostream>
#include <streambuf>

namespace vyreml {

namespace {

// The first non-empty line of an HTML body in this window: the HTML part is
// begun, or the one of the earlier windows goes on.
int openHtmlBody(EmlHobj* h)
{
    setCurrentCharset(h, h->charset);
    PartData& html = h->pendingHtml;
    if (h->htmlPending && html.exists())
        return QF_OK;
    html.begin(h, ".htm");
    // The HTML element in front makes the file HTML to format detection
    // whatever elements the body holds.
    std::string decl = "<HTML><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html;charset=";
    decl.append(h->charset, strnlen(h->charset, 58));
    decl += "\">";
    const int st = html.write(decl.data(), decl.size());
    if (st != QF_OK)
        html.discard();
    return st;
}

int singleBody(EmlHobj* h, bool withBoundary)
{
    setCurrentCharset(h, h->charset);
    const int32_t kind = h->contentKind;
    if (!h->charset[0] && kind == kKindPlain)
        readAsUndeclared(h);
    const int32_t transfer = h->transferEnc;
    PartData text;
    if (withBoundary || kind != kKindHtml)
        text.begin(h, "");
    PartData output;
    output.beginOutput(h);
    // A body that is no text: a part of its own, listed as an attachment
    // (or, signed, read for the content it carries) once it is whole.
    const bool ownPart =
        !withBoundary && (kind == kKindApplication || kind == kKindJpeg || kind == kKindGif);
    bool htmlOpen = false;
    int st = QF_OK;
    while (h->canRead()) {
        const int n = MemEveryLineRead(h, h->winLen);
        if (h->ioStatus)
            return h->ioStatus;
        const char* line = h->lineBuf;
        const size_t len = static_cast<size_t>(n);
        if (ownPart) {
            PartData& part = h->pendingPart;
            if (!part.exists()) {
                if (!singlePartWanted(h))
                    continue;
                part.beginAttachment(h, kind == kKindApplication ? ".eml" : "");
            }
            st = writeBodyLine(h, line, len, transfer, &part, h->lineEnded != 0);
            if (st != QF_OK) {
                part.discard();
                return st;
            }
            continue;
        }
        const bool html = (kind == kKindHtml || (!withBoundary && kind == kKindMixed));
        if (n == 0 && html && !withBoundary)
            continue; // empty lines of an HTML body mean nothing
        if (n == 0 && html) {
            WriteCRLFToFile_tmp(h, &text);
            continue;
        }
        if (html) {
            if (!htmlOpen) {
                st = openHtmlBody(h);
                if (st != QF_OK)
                    return st;
                htmlOpen = true;
            }
            st = writeBodyLine(h, line, len, transfer, &h->pendingHtml, h->lineEnded != 0);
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
            st = writeBodyLine(h, line, len, transfer, &output, h->lineEnded != 0);
            if (st != QF_OK)
                return st;
            continue;
        }
        if (kind == kKindPlain) {
            st = writeBodyLine(h, line, len, transfer, &text, h->lineEnded != 0);
            if (st != QF_OK)
                return st;
        }
    }
    // The finish: the plain text into the output, the HTML part kept for
    // the next window or handed to the dispatcher after the last one. A
    // line cut by the window's end goes on in the next window, so the body
    // ends only with the last window.
    const bool bodyEnds = h->lastWindow != 0;
    if (bodyEnds && kind == kKindNone && !withBoundary) {
        st = finishDecoders(h, &output);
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
        h->htmlPending = 1;
        if (!h->lastWindow)
            return QF_OK;
        st = htmlHandoff(h, h->pendingHtml);
        h->htmlPending = 0;
        return st;
    }
    if (ownPart && bodyEnds)
        return singlePartBody(h, kind == kKindApplication);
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
    if (copy[0] && !setReadable(h, copy)) {
        vyr_logfprintf(h->ti.Option, h->logHandle,
                       "charset \"%s\" unknown to the converter; the part is read as "
                       "undeclared\r\n",
                       copy);
        readAsUndeclared(h);
        return;
    }
    std::memcpy(h->curCharset, copy, sizeof copy);
}

// Raw lines keep their line end (unless the line goes on in the next
// piece): joining them would run the last word of one line into the first
// word of the next. An empty line is an empty raw or quoted-printable line;
// between base64 lines it means nothing, and adding a line end there would
// change a decoded binary attachment.
int writeBodyLine(EmlHobj* h, const char* line, size_t n, int32_t transfer, PartData* part,
                  bool lineEndAfterRaw)
{
    const int len = static_cast<int>(std::min<size_t>(n, INT_MAX));
    if (transfer == kXferBase64)
        return n > 0 ? analyzeBase64_tmpfile(h, line, len, part) : QF_OK;
    if (transfer == kXferQP)
        return analyzeQF(h, line, len, part);
    if (transfer == kXferUuencode)
        return analyzeUu(h, line, n, part, lineEndAfterRaw);
    if (n == 0)
        return WriteCRLFToFile_tmp(h, part);
    int st = writeRawTo(h, part, line, n);
    if (st == QF_OK && lineEndAfterRaw)
        st = WriteCRLFToFile_tmp(h, part);
    return st;
}

int htmlHandoff(EmlHobj* h, PartData& html)
{
    const int fin = finishPartFile(h, html);
    if (fin != QF_OK)
        return fin;
    const char* path = html.toFile();
    if (!path) {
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
    int st = insertChild(h, path, child);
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
    case kKindAlternative:
    case kKindRelated:
    case kKindDigest:
        return mimeWalk(h);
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
