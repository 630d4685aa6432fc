// The message body: HTML, else compressed RTF, else plain text. HTML and
// RTF go to the dispatcher through temporary files, whose child filter
// appends the text; plain text is converted here. A body the dispatcher
// cannot read falls back to the plain text.
#include "msg_internal.h"

#include <algorithm>

namespace vyrmsg {

namespace {

const char kHtmlHead[] =
    "<META http-equiv=content-Type content=\"text/html;charset=ISO-10646-UCS-2\">";

TEXTINFO_V5 childInfo(const MsgCtx* c)
{
    TEXTINFO_V5 t;
    std::memset(&t, 0, sizeof t);
    std::memcpy(t.GroupName, c->ti.GroupName, sizeof t.GroupName);
    std::memcpy(t.DefLangName, c->ti.DefLangName, sizeof t.DefLangName);
    t.bBigEndian = c->ti.bBigEndian;
    t.Option = c->ti.Option;
    t.Size = c->ti.Size;
    t.Option1 = 0x1B;
    return t;
}

// The FEN of a body child: its own label, the body marker 1 in the
// children's number, the running byte count; the log and the nesting level
// of the call go along.
FEN childFen(const MsgCtx* c, const char* path)
{
    FEN f;
    std::memset(&f, 0, sizeof f);
    std::snprintf(f.EmbedLabel, sizeof f.EmbedLabel, "%s", "Attach");
    std::snprintf(f.OutPath, sizeof f.OutPath, "%s", path);
    f.ChildNo = 1;
    f.OutBytes = static_cast<int64_t>(c->bytesWritten);
    if (c->fen) {
        f.LogHandle = c->fen->LogHandle;
        f.NestLevel = c->fen->NestLevel;
    }
    return f;
}

void takeCount(MsgCtx* c, const FEN& f)
{
    if (f.OutBytes >= 0)
        c->bytesWritten = static_cast<uint64_t>(f.OutBytes);
}

int iWriteFileFromStream(qfmail::TempFile& f, Stream& s, char* buf)
{
    s.rewind();
    for (;;) {
        int got = s.read(buf, 512);
        if (got > 0 &&
            std::fwrite(buf, 1, static_cast<size_t>(got), f.file()) != static_cast<size_t>(got))
            return QF_ERR_WRITE;
        if (got < 512)
            break;
    }
    return f.close() == 0 ? 1 : QF_ERR_WRITE;
}

int insertFile(MsgCtx* c, const char* path, FILE* out, TEXTINFO_V5* ti, FEN* fen)
{
    if (out)
        std::fflush(out);
    int st = VYR_GetInsertFileTextWithErrCallback(path, out, ti, fen, c->errCallback);
    c->lastChild = st;
    return st;
}

// The UTF-16LE text of an RTF body that wraps HTML, made into an HTML file
// again: byte-order mark, a declaration, the text without its own mark and
// without the closing brace the RTF reader leaves.
int addHtmlFile(const char* textPath, qfmail::TempFile& html)
{
    std::string text;
    if (!qfmail::readWholeFile(textPath, text, UINT64_MAX))
        return QF_ERR_OPEN_INPUT;
    std::string head = "\xFF\xFE";
    for (const char* p = kHtmlHead; *p; ++p) {
        head += *p;
        head += '\0';
    }
    size_t from = text.size() >= 2 ? 2 : text.size();
    size_t to = text.size();
    if (to >= 4 && text[to - 2] == '}' && text[to - 1] == '\0')
        to -= 2;
    std::string body = head + text.substr(from, to - from);
    if (std::fwrite(body.data(), 1, body.size(), html.file()) != body.size())
        return QF_ERR_WRITE;
    return html.close() == 0 ? QF_OK : QF_ERR_WRITE;
}

int htmlBody(MsgCtx* c, Stream& html, Stream& plain, FILE* out, char* buf, TextKind kind)
{
    qfmail::TempFile htm;
    if (!createTemp(c, htm, ".htm"))
        return QF_ERR_OPEN_INPUT;
    int w = iWriteFileFromStream(htm, html, buf);
    html.close();
    if (w != 1)
        return w;
    TEXTINFO_V5 ti = childInfo(c);
    FEN fen = childFen(c, htm.path());
    int st;
    if (c->streamMode) {
        // The HTML text reaches the caller's stream at once, ahead of the
        // header lines still waiting in the text file.
        st = VYR_GetInsertFileTextStreamWithErrCallback(htm.path(), c->outStream, &ti, &fen,
                                                        c->errCallback);
        c->lastChild = st;
    } else {
        st = insertFile(c, htm.path(), out, &ti, &fen);
    }
    takeCount(c, fen);
    if (st == QF_ERR_LIMIT) {
        c->limitHit = 1;
    } else if (st != QF_OK) {
        if (plain)
            writeStream2File(c, out, plain, buf, kind);
        // No filter reads the HTML: the plain text stands for it, as for an
        // RTF body.
        if (refusedByDispatcher(st))
            st = QF_OK;
    }
    return st;
}

int rtfBody(MsgCtx* c, Stream& rtf, Stream& plain, FILE* out, char* buf, TextKind kind)
{
    // The compressed stream: the size its header gives, never more than
    // the stream holds.
    uint8_t head[4] = {};
    if (rtf.read(head, 4) < 4) {
        if (plain)
            writeStream2File(c, out, plain, buf, kind);
        return QF_OK;
    }
    const uint64_t compSize =
        std::min<uint64_t>(static_cast<uint64_t>(head[0] | head[1] << 8 | head[2] << 16) |
                               static_cast<uint64_t>(head[3]) << 24,
                           rtf.size());
    std::string compressed;
    rtf.rewind();
    try {
        compressed = rtf.readUpTo(compSize);
    } catch (...) {
        return QF_ERR_MEMORY;
    }
    rtf.close();
    uint32_t rawSize = 0;
    bool ok = true;
    std::string decoded = lzfu_decompress(reinterpret_cast<const uint8_t*>(compressed.data()),
                                          compressed.size(), &rawSize, &ok);
    if (!ok)
        return QF_ERR_MEMORY;
    qfmail::TempFile rtfFile, rtfText, htmlInRtf;
    if (!createTemp(c, rtfFile, ".rtf") || !createTemp(c, rtfText, ".rtf"))
        return QF_ERR_OPEN_INPUT;
    const size_t length = std::min<size_t>(rawSize, decoded.size());
    if (std::fwrite(decoded.data(), 1, length, rtfFile.file()) != length || rtfFile.close() != 0)
        return QF_ERR_WRITE;

    // First the RTF's text as UTF-16LE, to see what the RTF holds.
    TEXTINFO_V5 ti = childInfo(c);
    TEXTINFO_V5 ucs = ti;
    std::snprintf(ucs.GroupName, sizeof ucs.GroupName, "%s", "ISO-10646-UCS-2");
    ucs.bBigEndian = 0;
    ucs.Size = 0x7FFFFFFF;
    FEN fen = childFen(c, rtfFile.path());
    fen.OutBytes = 0;
    int st = insertFile(c, rtfFile.path(), rtfText.file(), &ucs, &fen);
    rtfText.close();
    if (refusedByDispatcher(st)) {
        if (plain)
            writeStream2File(c, out, plain, buf, kind);
        return QF_OK;
    }
    VYR_FILEINFO info;
    std::memset(&info, 0, sizeof info);
    VYR_GetFileInfo_V4(rtfText.path(), &info);
    fen = childFen(c, rtfFile.path());
    if (std::strcmp(info.DocFormat, "HTML") == 0) {
        // The RTF wraps an HTML body: the HTML is read again as HTML.
        if (!createTemp(c, htmlInRtf, ".htm"))
            return QF_ERR_OPEN_INPUT;
        int a = addHtmlFile(rtfText.path(), htmlInRtf);
        if (a != QF_OK)
            return a;
        std::snprintf(fen.OutPath, sizeof fen.OutPath, "%s", htmlInRtf.path());
        st = insertFile(c, htmlInRtf.path(), out, &ti, &fen);
    } else {
        st = insertFile(c, rtfFile.path(), out, &ti, &fen);
    }
    if (refusedByDispatcher(st)) {
        if (plain)
            writeStream2File(c, out, plain, buf, kind);
        st = QF_OK;
    }
    takeCount(c, fen);
    return st;
}

} // namespace

bool refusedByDispatcher(int status)
{
    // No filter or no entry point for the file; the dispatcher hands these
    // on as 4001 (and a file of unknown format as 4000).
    return status == QF_ERR_NO_ENTRY || status == QF_ERR_NO_FILTER || status == QF_CHILD_OPEN ||
           status == QF_CHILD_UNKNOWN;
}

int writeBody(MsgCtx* c, tag_VYR_STORAGE* st, FILE* out, char* buf, TextKind kind)
{
    Stream plain = openProp(st, "1000", kind);
    Stream html(st, "__substg1.0_1013001E");
    if (!html)
        html = Stream(st, "__substg1.0_1013001F");
    if (html)
        return htmlBody(c, html, plain, out, buf, kind);
    Stream rtf(st, "__substg1.0_10090102");
    if (rtf)
        return rtfBody(c, rtf, plain, out, buf, kind);
    if (plain)
        writeStream2File(c, out, plain, buf, kind);
    return QF_OK;
}

} // namespace vyrmsg
