// The multipart walkers: a nested alternative (Mix_Content_alter), a single
// text part (Mix_Content_OnePart) and the text parts of an alternative or
// related message (Mix_Content_Only). Each reads on from the read position,
// writes plain text into the output and hands HTML parts to the
// dispatcher; the driver goes on from where the walker stopped.
#include "eml_internal.h"

namespace vyreml {

namespace {

// The next line, after sliding the window when it runs low; false at the
// end of the file or when a window cannot be loaded.
bool nextLine(EmlHobj* h)
{
    // The absolute read position decides the end, not the window, which may run out earlier and be
    // loaded again.
    if (h->winBase + h->winPos >= h->fileSize)
        return false;
    // The window is refilled before the line is read, so that a line is not cut at the window's
    // edge. A failed load shows in ioStatus, which the walkers look at behind their loops to tell
    // an error from the end of the file.
    refillWindow(h);
    MemEveryLineRead(h, h->winLen);
    return h->ioStatus == 0;
}

// After a header line that ends a part's header, the empty line behind it
// is passed over; any other line stays to be read.
void skipEmptyLine(EmlHobj* h)
{
    if (h->winBase + h->winPos >= h->fileSize)
        return;
    refillWindow(h);
    // An empty window gives '\0', which is no line end, so nothing is consumed. Only the first
    // character is looked at: a line that starts with its line end is empty.
    char c = h->winPos < h->winLen ? h->buff[static_cast<size_t>(h->winPos)] : '\0';
    if (c == '\r' || c == '\n')
        MemEveryLineRead(h, h->winLen);
}

// The HTML element in front makes the file HTML to format detection
// whatever elements the part holds (a single DIV is as much HTML as a page).
const char kHtmlHead[] = "<HTML>";

std::string declaration(const char* head, const char* charset)
{
    std::string d = head;
    d += "<META CONTENT=\"text/html;charset=";
    // At most 32 bytes of charset are read, even if no terminator stands among them.
    d.append(charset, strnlen(charset, 32));
    d += "\">";
    return d;
}

int writeDeclaration(EmlHobj* h, qfmail::TempFile& f, const std::string& d)
{
    return std::fwrite(d.data(), 1, d.size(), f.file()) == d.size() ? QF_OK : QF_ERR_WRITE;
}

bool isKind(EmlHobj* h, int32_t k)
{
    return h->part[0].kind == k;
}

// The charset named on a "charset=" continuation line becomes current.
void takeCharset(EmlHobj* h, const char* value)
{
    findChartset_pre(h, value);
    setCurrentCharset(h, h->part[0].charset);
}

// Takes the whole header line, whereas takeCharset() gets only the text behind "charset=". Both
// leave the part's charset and the current one in step.
void takeTypeCharset(EmlHobj* h, const char* line)
{
    findChartset_pre_special(h, line);
    setCurrentCharset(h, h->part[0].charset);
}

// Keeps the plain text back until the alternative ends, because an HTML part may still replace it;
// HTML is handed over as soon as its part ends. Lines are collected only while inBody holds, which
// a Content-Transfer-Encoding line brings about. The walk ends at a closing delimiter, of the
// alternative or of the message around it, or at the end of the file.
int alternativeParts(EmlHobj* h)
{
    bool inBody = false;
    bool typeHeader = true; // called at the part's Content-Type line
    // Once set, this holds for the later parts of the alternative too, as nothing clears it.
    bool charsetSeen = holds(h->lineBuf, "charset=");
    bool declWritten = false;
    qfmail::TempFile plain, html;
    int st = QF_OK;
    while (nextLine(h)) {
        const char* line = h->lineBuf;
        const char* text = line;
        if (inBody) {
            if (VyrEmlCMPBuf(line, "Content-Type:", 13)) {
                typeHeader = true;
                continue;
            }
        } else if (IsSpace(static_cast<unsigned char>(line[0]))) {
            text = skipSpace(line);
            // An indented line continues the header above it. typeHeader stays set through a run
            // of such lines, so a boundary or charset folded onto a second or third line still
            // belongs to the Content-Type.
            if (VyrEmlCMPBuf(text, "Content-Type:", 13) || typeHeader) {
                if (startsWith(text, "boundary="))
                    findBoundary_pre(h, text + 9);
                if (startsWith(text, "charset=")) {
                    takeCharset(h, text + 8);
                    charsetSeen = true;
                }
                if (isKind(h, kKindHtml)) {
                    plain.discard(); // the plain alternative gives way to the HTML one
                    resetDecoders(h);
                }
                typeHeader = true;
                continue;
            }
        } else if (VyrEmlCMPBuf(line, "Content-Type:", 13)) {
            analyzeContentType_pre(h, line + 13);
            if (holds(line, "charset=")) {
                takeTypeCharset(h, line);
                charsetSeen = true;
            }
            if (isKind(h, kKindHtml)) {
                plain.discard();
                // The decoders may hold the unfinished rest of the plain part, which must not run
                // into the HTML.
                resetDecoders(h);
            }
            typeHeader = true;
            continue;
        }
        typeHeader = false;
        const int32_t kind = h->part[0].kind;
        if (VyrEmlCMPBuf(text, "Content-Transfer-Encoding:", 26)) {
            if (inBody) {
                inBody = false;
                continue;
            }
            findTransfer_pre(h, text + 26);
            // Without a known charset no file is opened and inBody stays false, so the lines that
            // follow are passed over.
            if (!charsetSeen)
                continue;
            if (kind == kKindPlain) {
                // The empty line between header and text is taken here, or it would become the
                // first line of the plain text.
                skipEmptyLine(h);
                if (!createTemp(h, plain, ""))
                    return QF_ERR_OPEN_INPUT;
                inBody = true;
            } else if (kind == kKindHtml) {
                if (!createTemp(h, html, ".htm"))
                    return QF_ERR_OPEN_INPUT;
                // Each new HTML file needs a declaration of its own.
                declWritten = false;
                inBody = true;
            }
            continue;
        }
        if (startsWith(text, "boundary=")) {
            findBoundary_pre(h, text + 9);
            continue;
        }
        // The delimiters of the alternative itself are looked for first: with
        // the boundary of the message around it, the innermost multipart that
        // is open owns the line, as mail readers take it.
        if (isDelimiter(text, h->part[0].boundary)) {
            if (!isClosingDelimiter(text, h->part[0].boundary)) {
                // HTML leaves for the dispatcher here, while plain text only has its decoders
                // finished and waits in its file for the end of the alternative.
                if (inBody && kind == kKindHtml && html.file())
                    st = htmlHandoff(h, html);
                else if (inBody && kind == kKindPlain && plain.file())
                    st = finishDecoders(h, plain.file());
                inBody = false;
                beginPart(h);
                if (st != QF_OK)
                    return st;
                continue;
            }
            // The end of the alternative: the plain text, or the HTML part
            // that took its place, is the alternative's text.
            h->nested = 1;
            // kind is that of the last part read. Plain text followed by an application part is
            // still written out; followed by HTML, an image or an enclosed message it is not.
            if (plain.exists() && kind != kKindHtml && kind != kKindJpeg && kind != kKindGif &&
                kind != kKindMessage && kind != kKindDeliveryStatus)
                st = flushTextFile(h, plain, true);
            if (st == QF_OK && kind == kKindHtml && html.file())
                st = htmlHandoff(h, html);
            skipEmptyLine(h);
            // Reaching the output limit does not fail the walk: QF_ERR_LIMIT becomes QF_OK, and
            // other errors are passed on.
            return st == QF_ERR_LIMIT ? QF_OK : st;
        }
        if (isDelimiter(text, h->boundary)) {
            if (isClosingDelimiter(text, h->boundary)) {
                h->nested = 1;
                if (plain.exists() && kind != kKindHtml)
                    st = flushTextFile(h, plain, true);
                skipEmptyLine(h);
                if (st == QF_OK && kind == kKindHtml && html.file())
                    st = htmlHandoff(h, html);
                return st == QF_ERR_LIMIT ? QF_OK : st;
            }
            if (inBody && kind == kKindPlain && plain.file())
                st = finishDecoders(h, plain.file());
            inBody = false;
            beginPart(h);
            if (st != QF_OK)
                return st;
            continue;
        }
        // A Content-Disposition line is kept out of the text even inside a body; outside one no
        // line is collected.
        if (VyrEmlCMPBuf(text, "Content-Disposition:", 20) || !inBody)
            continue;
        if (kind == kKindPlain && plain.file()) {
            st = writeBodyLine(h, line, h->lineLen, h->part[0].transfer, plain.file(),
                               h->lineEnded != 0);
        } else if (kind == kKindHtml && html.file()) {
            // The declaration goes in front of the first body line, once for each file, and names
            // the charset the part has by then.
            if (!declWritten) {
                st = writeDeclaration(h, html, declaration(kHtmlHead, h->part[0].charset));
                declWritten = true;
            }
            if (st == QF_OK)
                st = writeBodyLine(h, line, h->lineLen, h->part[0].transfer, html.file(),
                                   h->lineEnded != 0);
        }
        if (st != QF_OK)
            return st;
    }
    // The loop also ends when a window cannot be loaded; then nothing collected is handed on.
    if (h->ioStatus)
        return h->ioStatus;
    // The file ended inside the alternative: what was collected is kept.
    if (isKind(h, kKindHtml) && html.file())
        return htmlHandoff(h, html);
    if (plain.exists()) {
        st = flushTextFile(h, plain, true);
        return st == QF_ERR_LIMIT ? QF_OK : st;
    }
    return QF_OK;
}

// Reads one part whose kind is settled before the call; it is read once here, and no Content-Type
// line is evaluated. HTML is gathered in a file for the dispatcher. Plain text goes through a file
// if it is base64 or quoted-printable, and otherwise line by line into the output.
int onePart(EmlHobj* h)
{
    // ready means that a charset is known, from before the call or from a "charset=" line. Until
    // then an empty line does not open the body.
    bool ready = h->curCharset[0] != '\0';
    bool inBody = false;
    bool declWritten = false;
    const int32_t kind = h->part[0].kind;
    qfmail::TempFile plain, html;
    if (kind == kKindHtml && !createTemp(h, html, ".htm"))
        return QF_ERR_IO;
    int st = QF_OK;
    while (nextLine(h)) {
        const char* line = h->lineBuf;
        const int n = h->lineLen;
        // This empty line is not skipped but runs on through the code below, so plain text that
        // needs no decoding starts with a line end.
        if (n == 0 && ready && !inBody)
            inBody = true;
        else if (!inBody) {
            const char* text = skipSpace(line);
            if (startsWith(text, "charset=")) {
                takeCharset(h, text + 8);
                ready = true;
            } else if (VyrEmlCMPBuf(text, "Content-Transfer-Encoding:", 26)) {
                findTransfer_pre(h, text + 26);
                if (ready) {
                    // The body starts right behind this header line, and the empty line between
                    // them is dropped. Text marked kXferOther needs no file, as its lines go
                    // straight to the output.
                    skipEmptyLine(h);
                    if (kind != kKindHtml && h->part[0].transfer != kXferOther &&
                        !createTemp(h, plain, ""))
                        return QF_ERR_OPEN_INPUT;
                    inBody = true;
                }
            }
            continue;
        }
        if (VyrEmlCMPBuf(line, "Content-Transfer-Encoding:", 26) ||
            VyrEmlCMPBuf(line, "Content-description:", 20)) {
            inBody = false;
            continue;
        }
        const int32_t transfer = h->part[0].transfer;
        // Any delimiter of the message, opening or closing, ends the part. HTML leaves the loop to
        // be handed over below; plain text is written out here.
        if (isDelimiter(line, h->boundary)) {
            if (kind == kKindHtml)
                break;
            if (kind == kKindPlain && plain.exists())
                st = flushTextFile(h, plain, true);
            return st == QF_ERR_LIMIT ? QF_OK : st;
        }
        if (kind == kKindPlain) {
            // Encoded text is gathered whole and written out at the delimiter or the end of the
            // file.
            if (transfer == kXferBase64 || transfer == kXferQP) {
                if (!plain.file() && !createTemp(h, plain, ""))
                    return QF_ERR_OPEN_INPUT;
                st = writeBodyLine(h, line, n, transfer, plain.file(), false);
            } else if (n == 0) {
                st = WriteCRLFToFile(h);
            } else {
                st = WriteStrToFile(h, line, static_cast<size_t>(n));
                // A last line that the file leaves without a line end gets none here either.
                if (st == QF_OK && h->lineEnded)
                    st = WriteCRLFToFile(h);
            }
            // Past the output limit the part is still read to its delimiter, so that the driver
            // goes on behind it and not in the middle of the text.
            if (st == QF_ERR_LIMIT)
                st = QF_OK;
        } else if (kind == kKindHtml) {
            if (!declWritten) {
                st = writeDeclaration(h, html, declaration(kHtmlHead, h->part[0].charset));
                declWritten = true;
            }
            if (st == QF_OK)
                st = writeBodyLine(h, line, n, transfer, html.file(), h->lineEnded != 0);
        }
        if (st != QF_OK)
            return st;
    }
    if (h->ioStatus)
        return h->ioStatus;
    if (kind == kKindHtml && html.file())
        return htmlHandoff(h, html);
    if (plain.exists()) {
        st = flushTextFile(h, plain, true);
        return st == QF_ERR_LIMIT ? QF_OK : st;
    }
    return QF_OK;
}

// Uses one file for whichever text part is being read. A plain part gives way when another part
// follows it, HTML goes to the dispatcher, and the last part collected is dealt with behind the
// loop. Body lines count only when ready holds, that is, when a charset is known or one of the
// events below has stood in for it.
int textParts(EmlHobj* h)
{
    bool inBody = false;
    bool ready = h->curCharset[0] != '\0';
    bool declWritten = false;
    bool stop = false;
    bool afterType = true; // called at the part's Content-Type line
    qfmail::TempFile part;
    int st = QF_OK;
    // The names are compared exactly, so only these lower-case spellings count.
    auto special = [h] {
        return std::strcmp(h->part[0].charset, "utf-7") == 0 ||
               std::strcmp(h->part[0].charset, "hz-gb-2312") == 0;
    };
    while (nextLine(h)) {
        const char* line = h->lineBuf;
        const int n = h->lineLen;
        const char* text = line;
        bool headerDone = false;
        if (!inBody && n == 0) {
            inBody = true;
        } else if (!inBody) {
            const bool indented = IsSpace(static_cast<unsigned char>(line[0])) != 0;
            text = skipSpace(line);
            if (startsWith(text, "charset=")) {
                takeCharset(h, text + 8);
                ready = true;
                headerDone = true;
            } else if (VyrEmlCMPBuf(text, "Content-Transfer-Encoding:", 26)) {
                if (h->contentKind == kKindAlternative || ready)
                    inBody = true;
                findTransfer_pre(h, text + 26);
                // Looks ahead for the end of the header. After "CONTENT-ID: x" and an empty line,
                // the first extra read stops on the empty line and the second is not made, so the
                // next turn of the loop starts with the body.
                if (!nextLine(h))
                    break;
                const char* next = h->lineBuf;
                if (VyrEmlCMPBuf(next, "Content-Type:", 13)) {
                    analyzeContentType_pre(h, next + 13);
                    resetDecoders(h);
                } else {
                    // An HTML part whose header ends here is read even if it named no charset.
                    if (isKind(h, kKindHtml) && h->lineLen == 0)
                        ready = true;
                    if (VyrEmlCMPBuf(next, "CONTENT-", 8) && !nextLine(h))
                        break;
                    if (h->lineLen != 0 && !nextLine(h))
                        break;
                }
                headerDone = true;
            }
            (void)indented;
        }
        if (headerDone) {
            afterType = false;
            continue;
        }
        // Header lines met anywhere, the body included.
        if (inBody && VyrEmlCMPBuf(text, "Content-Transfer-Encoding:", 26)) {
            inBody = false;
            afterType = false;
            continue;
        }
        if (VyrEmlCMPBuf(text, "boundary=", 9)) {
            findBoundary_pre(h, text + 9);
            continue;
        }
        const bool indented = IsSpace(static_cast<unsigned char>(line[0])) != 0;
        // An indented line continues the header only directly behind a Content-Type and outside
        // the body; within the body it is text and must be kept.
        if (VyrEmlCMPBuf(text, "Content-Type:", 13) || (indented && afterType && !inBody)) {
            if (holds(text, "charset="))
                takeTypeCharset(h, text);
            if (VyrEmlCMPBuf(text, "Content-Type:", 13))
                analyzeContentType_pre(h, text + 13);
            resetDecoders(h);
            afterType = true;
            continue;
        }
        afterType = false;
        const int32_t kind = h->part[0].kind;
        if (isDelimiter(line, h->part[0].boundary)) {
            // From the first inner delimiter on, parts are collected even if they name no charset.
            ready = true;
            inBody = false;
            if (isClosingDelimiter(line, h->part[0].boundary))
                break;
            // Only HTML survives an opening delimiter; other collected text is dropped in favour
            // of the part that follows.
            if (kind == kKindHtml && part.file()) {
                st = htmlHandoff(h, part);
                if (st != QF_OK)
                    return st;
            } else {
                part.discard();
            }
            beginPart(h);
            declWritten = false;
            continue;
        }
        if (isDelimiter(line, h->boundary)) {
            inBody = false;
            if (isClosingDelimiter(line, h->boundary)) {
                if (kind != kKindPlain)
                    break;
                if (part.exists()) {
                    // The order matters: the decoders write their rest, then closing empties the
                    // stream's buffer, and only then does the size taken by path cover the whole
                    // text.
                    if ((st = finishPartFile(h, part)) != QF_OK)
                        return st;
                    part.close();
                    const int64_t size = VYR_GetFileSizeByPath(part.path());
                    if (size != 0 && size != 2) {
                        st = flushTextFile(h, part, true);
                        return st == QF_ERR_LIMIT ? QF_OK : st;
                    }
                    part.discard(); // a lone line end: the next part is read
                }
                beginPart(h);
                continue;
            }
            if (kind == kKindPlain) {
                part.discard(); // the plain alternative is dropped
                beginPart(h);
                declWritten = false;
                continue;
            }
            // An HTML part ends the walk at this delimiter and is handed over behind the loop.
            if (kind == kKindHtml)
                break;
            beginPart(h);
            continue;
        }
        // Recognises a delimiter by its usual form although its boundary is not known here:
        // "------=_NextPart_000" matches from its third character on. If a file is already open,
        // the text ends at this line.
        if (n >= 2 && startsWith(line + 2, "----=_NextPart_"))
            stop = true;
        if (!inBody || (kind != kKindPlain && kind != kKindHtml))
            continue;
        bool created = false;
        // The file is made at the first body line, not at the header, so a part without a body
        // leaves none. created lets that first line through the stop test below.
        if (ready && !part.exists()) {
            if (!createTemp(h, part, ".htm"))
                return QF_ERR_OPEN_INPUT;
            stop = false;
            created = true;
        }
        if (!part.file())
            continue;
        if (kind == kKindHtml && !declWritten) {
            // A page in one of the special charsets gets no declaration yet; it is converted
            // behind the loop and then declared as UTF-8.
            if (!special())
                st = writeDeclaration(h, part, declaration(kHtmlHead, h->part[0].charset));
            declWritten = true;
            if (st != QF_OK)
                return st;
        }
        if (n > 0 && stop && !created)
            break;
        st = writeBodyLine(h, line, n, h->part[0].transfer, part.file(), h->lineEnded != 0);
        if (st != QF_OK)
            return st;
    }
    if (h->ioStatus)
        return h->ioStatus;
    if (!part.file())
        return QF_OK;
    if (!isKind(h, kKindHtml)) {
        st = flushTextFile(h, part, true);
        return st == QF_ERR_LIMIT ? QF_OK : st;
    }
    if (special()) {
        // UTF-7 and HZ pages are handed over as UTF-8, which every HTML
        // reader knows.
        if ((st = finishPartFile(h, part)) != QF_OK)
            return st;
        // The file has to be complete and closed before it is read back by its path.
        part.close();
        std::string data;
        if (!qfmail::readWholeFile(part.path(), data, UINT64_MAX)) {
            part.discard();
            return QF_ERR_MEMORY;
        }
        part.discard();
        qfmail::TempFile utf8;
        if (!createTemp(h, utf8, ".htm"))
            return QF_ERR_OPEN_INPUT;
        st = writeDeclaration(h, utf8, declaration(kHtmlHead, "utf-8"));
        // Converted from the current charset, which takeCharset() and takeTypeCharset() set along
        // with the part's own.
        if (st == QF_OK)
            st = writeTextUtf8(h, h->curCharset, data.data(), data.size(), utf8.file());
        if (st != QF_OK)
            return st;
        return htmlHandoff(h, utf8);
    }
    return htmlHandoff(h, part);
}

} // namespace

// Each walker reads a part, or the parts of a multipart, up to a delimiter
// line it takes: the part behind that line starts afresh, and the text
// written ends its line.
int Mix_Content_alter(EmlHobj* h)
{
    // beginPart() runs after a failure as well, so no state of the last part is left to the next
    // one.
    int st = alternativeParts(h);
    beginPart(h);
    return st;
}

int Mix_Content_OnePart(EmlHobj* h)
{
    int st = onePart(h);
    // endPart() is called only when the part was read without an error; the new part is begun in
    // either case.
    if (st == QF_OK)
        st = endPart(h);
    beginPart(h);
    return st;
}

int Mix_Content_Only(EmlHobj* h)
{
    int st = textParts(h);
    beginPart(h);
    return st;
}

} // namespace vyreml
