// Attachments and digest entries: each is decoded into a file of its own
// named after the mail file, announced by two label lines and handed to
// the dispatcher, whose filter appends the attachment's text.
#include "eml_internal.h"

#include <strings.h>

namespace vyreml {

namespace {

bool holdsFilename(const char* line)
{
    return namesAFile(line);
}

bool labels(EmlHobj* h)
{
    return (h->option1() & kOpt1Attach) && !(h->option1() & kOpt1NoLabels);
}

bool nextLine(EmlHobj* h)
{
    if (h->winBase + h->winPos >= h->fileSize)
        return false;
    refillWindow(h);
    MemEveryLineRead(h, h->winLen);
    return h->ioStatus == 0;
}

// "<attachment name base><number><suffix>", made exclusively; the first
// number no file has yet.
bool GetAttachtempfile(EmlHobj* h, qfmail::TempFile& file, const char* suffix)
{
    resetDecoders(h);
    if (!h->attachBase[0])
        return false;
    return file.createNumbered(h->attachBase, false, suffix);
}

int numberLabel(EmlHobj* h)
{
    WriteCRLFToFile(h);
    WriteNum(h);
    std::string label = "Attach";
    label.append(h->numText, static_cast<size_t>(h->numLen));
    label += ":";
    int st = writeText(h, "ISO-8859-1", label.data(), label.size());
    return st == QF_ERR_LIMIT ? QF_OK : st;
}

// An attachment's name: RFC 2047 words in it decoded, or, given the set
// of an RFC 2231 name, its bytes in that set. A plain name of the same part
// stands in for an RFC 2231 name in a set the converter cannot read.
struct AttachName {
    std::string text;
    std::string set;
    std::string plain;
};

int nameLabel(EmlHobj* h, const AttachName& name)
{
    WriteCRLFToFile(h);
    int st = writeText(h, "ISO-8859-1", "attachmemt_name: ", 17);
    if (st != QF_OK && st != QF_ERR_LIMIT)
        return st;
    if (name.set.empty()) {
        st = analyzeSpecialName(h, name.text.c_str(), 1);
    } else {
        char set[32] = {};
        copyField(set, sizeof set, name.set.data(), name.set.size());
        TranType(h, set);
        bool known = false;
        st = writeTextInNamedSet(h, set, name.text.data(), name.text.size(), known);
        // Without a plain name the bytes are read as undeclared 8-bit
        // header text is: a name is never left empty.
        if (!known && !name.plain.empty())
            st = analyzeSpecialName(h, name.plain.c_str(), 1);
        else if (!known)
            st = writeText(h, undeclaredHeaderSet(h, name.text.data(), name.text.size()),
                           name.text.data(), name.text.size());
    }
    h->inHeaderValue = 0;
    if (st != QF_OK && st != QF_ERR_LIMIT)
        return st;
    WriteCRLFToFile(h);
    WriteCRLFToFile(h);
    return QF_OK;
}

// A plain filename= value.
std::string plainNameFromLine(EmlHobj* h, const char* line)
{
    char value[2048] = {};
    const char* key = std::strstr(line, "filename=");
    if (!key)
        key = std::strstr(line, "FileName=");
    if (!key || !paramValue(key, "filename", value, sizeof value))
        return std::string();
    std::string name = value;
    const char* q = key + 9;
    while (*q == ' ' || *q == '\t')
        ++q;
    if (*q == '"' && !std::strchr(q + 1, '"')) {
        char next[291] = {};
        peekLine(h, next, 290);
        const char* p = skipSpace(next);
        const char* close = std::strchr(p, '"');
        name.append(p, close ? static_cast<size_t>(close - p) : std::strlen(p));
    }
    if (name.size() > kLineMax)
        name.resize(kLineMax);
    return name;
}

// The name on a header line that carries a filename parameter; a quoted
// name the line leaves open goes on in the next line of the window. An
// RFC 2231 name, which mail programs give for names beyond ASCII, wins
// over a plain one, and may go on in the folded lines behind the line (a
// saved field holds its folded lines already).
AttachName nameFromLine(EmlHobj* h, const char* line, bool saved)
{
    AttachName extended;
    if (strcasestr(line, "filename*")) {
        const std::string field = saved ? std::string(line) : unfoldedField(h, line);
        if (extendedParamValue(field.c_str(), "filename", extended.text, extended.set)) {
            if (extended.text.size() > kLineMax)
                extended.text.resize(kLineMax);
            extended.plain = plainNameFromLine(h, field.c_str());
            char value[kLineMax + 1] = {};
            if (extended.plain.empty() &&
                paramValue(h->partType.c_str(), "name", value, sizeof value))
                extended.plain = value;
            return extended;
        }
    }
    return {plainNameFromLine(h, line), std::string(), std::string()};
}

// A name="..." parameter in the window before the read position, as a
// filename line: the name of an attachment whose only name is on its
// Content-Type line.
bool nameInWindow(EmlHobj* h, std::string& line)
{
    const char* w = h->buff.data();
    const size_t end = static_cast<size_t>(h->winPos);
    for (size_t i = 0; i + 6 <= end; ++i) {
        if (std::memcmp(w + i, "name=\"", 6) != 0)
            continue;
        size_t j = i;
        while (j < end && w[j] != '\r' && w[j] != '\n' && w[j] != ';' && j - i < kLineMax)
            ++j;
        line = "file";
        line.append(w + i, j - i);
        return true;
    }
    return false;
}

// One bad attachment must not keep the message's own text from the caller:
// it is left out, logged, and the caller hears of it once.
void attachmentLeftOut(EmlHobj* h, int code)
{
    vyr_logfprintf(h->ti.Option, h->logHandle,
                   "attachment failed with %d; the message goes on without it\r\n", code);
    qf_ReportError(h->errCallback, h->fen, kEngineTag, code, QF_OK);
}

int attachHandoff(EmlHobj* h, qfmail::TempFile& file)
{
    const int fin = finishPartFile(h, file);
    if (fin != QF_OK)
        return fin;
    if (file.close() != 0) {
        file.discard();
        return QF_ERR_WRITE;
    }
    h->fen->ChildNo = h->attachCount - 1;
    const uint32_t o1 = h->option1();
    if (o1 & kOpt1Count)
        h->fen->OutBytes = static_cast<int64_t>(h->bytesWritten);
    int st = QF_OK;
    if (!(o1 & kOpt1NoHandoff))
        st = insertChild(h, file.path(), h->ti);
    if (st == QF_ERR_LIMIT)
        h->limitHit = 1;
    if (st == QF_ERR_LIMIT && !(o1 & kOpt1Defer)) {
        file.discard();
        return st;
    }
    if (st != QF_OK) {
        if (o1 & kOpt1Defer)
            h->deferredStatus = st;
        else
            attachmentLeftOut(h, st);
    }
    file.discard();
    // The attachment's text ends its line; a limit reached here ends the
    // reading as it does anywhere else.
    return endPart(h);
}

int writeAttachLine(EmlHobj* h, qfmail::TempFile& file, const char* line, int n, int32_t transfer)
{
    if (!file.file())
        return QF_OK;
    return writeBodyLine(h, line, n, transfer, file.file(), h->lineEnded != 0);
}

} // namespace

void WriteNum(EmlHobj* h)
{
    std::memset(h->numText, 0, sizeof h->numText);
    h->numLen = 0;
    if (h->attachCount < 0 || h->attachCount > 9999)
        return;
    h->numLen = std::snprintf(h->numText, sizeof h->numText, "%d", h->attachCount);
}

namespace {

int attachPart(EmlHobj* h)
{
    bool inBody = false, headerDone = false, dispSeen = false;
    // The part's bytes are decoded into a file only when the caller asks for
    // attachments: a message of many attachments made and removed a file for
    // each one for nothing.
    qfmail::TempFile file;
    bool started = false;
    const bool wanted = (h->option1() & kOpt1Attach) != 0;
    const bool withLabels = labels(h);
    bool pending = h->attachLinePending != 0;
    bool fromSaved = false;
    std::string saved = h->attachLine;
    h->attachLinePending = 0;

    auto start = [&](const char* line, bool named) -> int {
        ++h->attachCount;
        if (withLabels) {
            int st = numberLabel(h);
            if (st != QF_OK)
                return st;
        }
        const bool message = h->part[0].kind == kKindMessage;
        if (!wanted)
            resetDecoders(h);
        else if (!GetAttachtempfile(h, file, message ? ".eml" : ""))
            return QF_ERR_OPEN_INPUT;
        started = true;
        if (withLabels) {
            AttachName name;
            if (named && holdsFilename(line))
                name = nameFromLine(h, line, fromSaved);
            else
                name.text = message ? "attachment.eml" : "attachment";
            int st = nameLabel(h, name);
            if (st != QF_OK)
                return st;
        }
        dispSeen = false;
        return QF_OK;
    };

    int st = QF_OK;
    for (;;) {
        std::string synth;
        const char* line;
        int n;
        fromSaved = pending;
        if (pending) {
            pending = false;
            line = saved.c_str();
            n = static_cast<int>(saved.size());
        } else {
            if (!nextLine(h))
                break;
            line = h->lineBuf;
            n = h->lineLen;
        }
        if (inBody) {
            if (isDelimiter(line, h->boundary))
                break;
            const char* nested = h->part[1].boundary;
            const size_t nl = std::strlen(nested);
            if (nl && strncasecmp(line, nested, nl) == 0) {
                if (startsWith(line + nl, "--"))
                    break;
                continue;
            }
            if (n > 0)
                setCurrentCharset(h, h->part[0].charset);
            const int32_t transfer = (h->contentKind == kKindMixed && h->nested)
                                         ? h->part[1].transfer
                                         : h->part[0].transfer;
            st = writeAttachLine(h, file, line, n, transfer);
            if (st != QF_OK)
                return st;
            continue;
        }
        const char* text = skipSpace(line);
        if (!*text && h->part[0].kind != kKindReport) {
            if (!started && nameInWindow(h, synth)) {
                st = start(synth.c_str(), true);
                if (st != QF_OK)
                    return st;
                inBody = true;
                headerDone = dispSeen = false;
                continue;
            }
            headerDone = true;
        }
        if (startsWith(text, "charset=")) {
            findChartset_pre(h, text + 8);
            setCurrentCharset(h, h->part[0].charset);
            headerDone = true;
            continue;
        }
        if (VyrEmlCMPBuf(text, "Content-Transfer-Encoding:", 26)) {
            findTransfer_pre(h, text + 26);
            continue;
        }
        if (headerDone) {
            if (!started &&
                (dispSeen || h->part[0].kind == kKindMessage || h->part[1].kind == kKindMessage)) {
                st = start(text, false);
                if (st != QF_OK)
                    return st;
            }
            inBody = true;
            headerDone = dispSeen = false;
            continue;
        }
        if (isDelimiter(text, h->boundary)) {
            beginPart(h);
            continue;
        }
        const size_t nl = std::strlen(h->part[1].boundary);
        if (nl && strncasecmp(text, h->part[1].boundary, nl) == 0)
            continue;
        if (VyrEmlCMPBuf(text, "Content-Disposition:", 20)) {
            // Any part of disposition "attachment" is one, named or not.
            dispSeen = h->part[0].kind == kKindMessage ? holds(text, "attachment")
                                                       : dispositionIsAttachment(text);
            if (!holdsFilename(text))
                continue;
        } else if (!holdsFilename(text) && !dispSeen) {
            continue;
        }
        if (started)
            continue; // one file per attachment part
        st = start(text, true);
        if (st != QF_OK)
            return st;
    }
    if (h->ioStatus)
        return h->ioStatus;
    if (!wanted)
        return QF_OK;
    h->fen->ChildNo = h->attachCount - 1;
    if (!file.exists())
        return QF_OK;
    return attachHandoff(h, file);
}

} // namespace

int Mix_attach(EmlHobj* h)
{
    int st = attachPart(h);
    beginPart(h); // the part behind the attachment starts afresh
    return st;
}

int Mix_attach_list(EmlHobj* h)
{
    // The entry is named after its Subject line.
    std::string name = "attachment";
    {
        const char* w = h->buff.data();
        const size_t from = static_cast<size_t>(h->winPos), end = static_cast<size_t>(h->winLen);
        for (size_t i = from; i + 8 <= end; ++i) {
            if (std::memcmp(w + i, "Subject:", 8) != 0)
                continue;
            size_t j = i + 8;
            while (j < end && w[j] != '\r' && w[j] != '\n' && j - i < kLineMax)
                ++j;
            if (j > i + 8)
                name.assign(w + i + 8, j - i - 8);
            break;
        }
    }
    name += ".eml";
    const bool withLabels = labels(h);
    if (withLabels) {
        int st = numberLabel(h);
        if (st != QF_OK)
            return st;
    }
    qfmail::TempFile file;
    const bool wanted = (h->option1() & kOpt1Attach) != 0;
    if (!wanted)
        resetDecoders(h);
    else if (!GetAttachtempfile(h, file, ".eml"))
        return QF_ERR_OPEN_INPUT;
    if (withLabels) {
        int st = nameLabel(h, {name, std::string(), std::string()});
        if (st != QF_OK)
            return st;
    }
    // The entry's own part header (often just its empty line) is not part
    // of the message the entry holds.
    {
        const int64_t at = h->winBase + h->winPos;
        refillWindow(h);
        char first[64] = {};
        peekLine(h, first, 63);
        if (!first[0] && at < h->fileSize) {
            MemEveryLineRead(h, h->winLen);
        } else if (VyrEmlCMPBuf(first, "Content-", 8)) {
            while (nextLine(h) && h->lineLen != 0) {
            }
        }
        if (h->ioStatus)
            return h->ioStatus;
    }
    if (h->attachLinePending) {
        h->attachLinePending = 0;
        int st = writeAttachLine(h, file, h->attachLine.c_str(),
                                 static_cast<int>(h->attachLine.size()), h->part[0].transfer);
        if (st != QF_OK)
            return st;
    }
    for (;;) {
        const int64_t lineAt = h->winBase + h->winPos;
        if (!nextLine(h))
            break;
        if (isDelimiter(h->lineBuf, h->boundary)) {
            // The delimiter is read again by the digest walk.
            if (lineAt >= h->winBase)
                h->winPos = static_cast<int32_t>(lineAt - h->winBase);
            else if (loadWindow(h, lineAt) != QF_OK)
                return QF_ERR_IO;
            break;
        }
        int st = writeAttachLine(h, file, h->lineBuf, h->lineLen, h->part[0].transfer);
        if (st != QF_OK)
            return st;
    }
    if (h->ioStatus)
        return h->ioStatus;
    if (!wanted)
        return 1;
    int st = attachHandoff(h, file);
    return st == QF_OK ? 1 : st;
}

} // namespace vyreml
