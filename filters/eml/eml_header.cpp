// The header block: one labelled line per From, To, Cc, Bcc and Subject
// field, the message's Date line, and the message-level media type,
// boundary, charset and transfer encoding. Header values are decoded by
// analyzeSpecialName: quoted display names, addresses in angle brackets,
// RFC 2047 encoded words and undeclared 8-bit text each in their set.
#include "eml_internal.h"

#include <cctype>

namespace vyreml {

namespace {

enum Field { kNone = 0, kFrom = 1, kTo = 2, kSubject = 3, kContentType = 5, kCc = 9, kBcc = 10 };

struct HeaderState {
    bool written = false;
    int flags = 0; // 0x1 From, 0x2 To, 0x4 Cc, 0x8 Bcc, 0x10 Subject; 0x3F: Date written
    int last = kNone;
    int listCont = 0;
    bool toLabel = false, ccLabel = false, bccLabel = false;
    char heldDate[80] = {};
};

const char* skipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// The value behind "Name:", and behind one blank after the colon.
const char* valueOf(const char* line, int nameLen)
{
    const char* v = line + nameLen;
    return *v == ' ' ? v + 1 : v;
}

bool endsWithComma(const char* line, int len)
{
    return len > 0 && line[len - 1] == ',';
}

int lineEndThenLabel(EmlHobj* h, HeaderState& s, const char* label)
{
    if (s.written)
        WriteCRLFToFile(h);
    s.written = true;
    return WriteHder(h, label);
}

void analyzeAddress(EmlHobj* h, const char* value)
{
    analyzeSpecialName(h, value, 1);
}

// A list field (To, Cc, Bcc): one label for all its lines.
int listField(EmlHobj* h, HeaderState& s, const char* line, int len, int nameLen, int field,
              bool& labelled, const char* label)
{
    const bool named = VyrEmlCMPBuf(line, label, nameLen) != 0;
    if (labelled) {
        if (field == kTo || !named)
            analyzeAddress(h, skipBlanks(line)); // the line with its own "To:"
        else
            analyzeAddress(h, valueOf(line, nameLen));
    } else {
        labelled = true;
        int st = lineEndThenLabel(h, s, label);
        if (st != QF_OK)
            return st;
        if (len > nameLen)
            analyzeAddress(h, valueOf(line, nameLen));
    }
    s.listCont = endsWithComma(line, len) ? field : 0;
    s.last = field;
    return QF_OK;
}

} // namespace

int VyrEmlCMPBuf(const char* text, const char* name, int n)
{
    if (n < 0)
        return 0;
    for (int i = 0; i < n; ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(name[i])))
            return 0;
        if (!text[i])
            return 0;
    }
    return 1;
}

int WriteHder(EmlHobj* h, const char* label)
{
    int st = writeText(h, "ISO-8859-1", label, std::strlen(label));
    return st == QF_ERR_LIMIT ? QF_OK : st;
}

int EMLReadHeader(EmlHobj* h)
{
    if (h->fileMode && !ensureOutput(h))
        return QF_ERR_OPEN_OUTPUT;
    HeaderState s;
    while (h->winBase + h->winPos < h->fileSize) {
        const int len = MemEveryLineRead(h, kWindow);
        if (h->ioStatus)
            return h->ioStatus;
        h->inHeaderValue = 0;
        const char* line = h->lineBuf;
        if (len == 0) {
            if (s.flags != 0)
                break;
            return QF_ERR_FORMAT; // an empty line before any of the five fields
        }
        const bool continuation = s.listCont == 0 && (line[0] == ' ' || line[0] == '\t');
        int st = QF_OK;
        if (continuation) {
            const char* rest = skipBlanks(line);
            switch (s.last) {
            case kFrom:
            case kSubject:
                analyzeAddress(h, rest);
                break;
            case kTo:
                analyzeAddress(h, rest);
                s.listCont = endsWithComma(line, len) ? kTo : 0;
                break;
            case kCc:
            case kBcc: {
                bool& labelled = s.last == kCc ? s.ccLabel : s.bccLabel;
                if (!labelled) {
                    labelled = true;
                    st = lineEndThenLabel(h, s, s.last == kCc ? "Cc: " : "Bcc: ");
                }
                analyzeAddress(h, rest);
                break;
            }
            case kContentType:
                analyzeContentType(h, line);
                if (holds(line, "boundary=") || holds(line, "Boundary="))
                    findBoundary(h, line);
                if (holds(line, "charset="))
                    findChartset(h, line);
                break;
            default:
                break;
            }
        } else if (VyrEmlCMPBuf(line, "From:", 5)) {
            st = lineEndThenLabel(h, s, "From: ");
            if (st == QF_OK && len > 5)
                analyzeAddress(h, valueOf(line, 5));
            s.flags |= 0x1;
            s.last = kFrom;
        } else if (VyrEmlCMPBuf(line, "To:", 3) || s.listCont == kTo) {
            st = listField(h, s, line, len, 3, kTo, s.toLabel, "To: ");
            s.flags |= 0x2;
        } else if (VyrEmlCMPBuf(line, "Subject:", 8)) {
            st = lineEndThenLabel(h, s, "Subject: ");
            if (st == QF_OK && len > 8)
                analyzeAddress(h, valueOf(line, 8));
            s.flags |= 0x10;
            s.last = kSubject;
        } else if (VyrEmlCMPBuf(line, "Date:", 5)) {
            if (s.flags == 0x1F) {
                if (s.written)
                    WriteCRLFToFile(h);
                st = writeText(h, "ISO-8859-1", line, static_cast<size_t>(len));
                if (st == QF_ERR_LIMIT)
                    st = QF_OK;
                WriteCRLFToFile(h);
                s.flags = 0x3F;
                s.written = true;
            } else {
                std::memset(s.heldDate, 0, sizeof s.heldDate);
                std::memcpy(s.heldDate, line, std::min<size_t>(static_cast<size_t>(len), 80));
            }
            s.last = kNone;
        } else if (VyrEmlCMPBuf(line, "content-type:", 13)) {
            analyzeContentType(h, valueOf(line, 13));
            if (holds(line, "boundary=") || holds(line, "Boundary="))
                findBoundary(h, line);
            if (holds(line, "charset="))
                findChartset(h, line);
            s.last = kContentType;
        } else if (VyrEmlCMPBuf(line, "Content-Transfer-Encoding:", 26)) {
            findTransfer(h, line + 26);
            s.last = kNone;
        } else if (VyrEmlCMPBuf(line, "Cc:", 3) || s.listCont == kCc) {
            st = listField(h, s, line, len, 3, kCc, s.ccLabel, "Cc: ");
            s.flags |= 0x4;
        } else if (VyrEmlCMPBuf(line, "Bcc:", 4) || s.listCont == kBcc) {
            st = listField(h, s, line, len, 4, kBcc, s.bccLabel, "Bcc: ");
            s.flags |= 0x8;
        } else if (VyrEmlCMPBuf(line, "X-MimeOLE:", 10)) {
            s.last = kNone;
        } else if (isDelimiter(line, h->boundary)) {
            h->headerAtDelimiter = true;
            break; // the first part begins: the header block ends here
        } else {
            s.last = kNone;
        }
        if (st != QF_OK && st != QF_ERR_LIMIT)
            return st;
    }
    if (s.flags != 0x3F) {
        if (s.written)
            WriteCRLFToFile(h);
        const size_t n = strnlen(s.heldDate, 64);
        int st = writeText(h, "ISO-8859-1", s.heldDate, n);
        if (st != QF_OK && st != QF_ERR_LIMIT)
            return st;
        WriteCRLFToFile(h);
    }
    h->inHeaderValue = 0;
    return QF_OK;
}

const char* undeclaredHeaderSet(EmlHobj* h, const void* bytes, size_t n)
{
    // 7-bit text with the escape sequences of an ISO 2022 set is in that
    // set (mail programs write ISO-2022-JP and ISO-2022-KR raw into header
    // fields). Current mail programs write header fields in raw UTF-8 (RFC
    // 6532): bytes that form UTF-8 are read as UTF-8, others in the set of
    // the caller's language.
    if (const char* iso = qfmail::iso2022SetOf(bytes, n))
        return iso;
    qfmail::Utf8Sniff sniff;
    sniff.feed(bytes, n);
    return sniff.isUtf8() ? "UTF-8" : h->defCharset;
}

int analyzeSpecialName(EmlHobj* h, const char* value, int)
{
    h->inHeaderValue = 1;
    const size_t len = std::strlen(value);
    const char* const undeclared = undeclaredHeaderSet(h, value, len);
    std::string pending;
    int quote = 0;
    int lastDecoding = 0; // 0 none chosen yet, 'B' or 'Q'
    int st = QF_OK;
    auto flush = [&](const char* set) {
        if (pending.empty())
            return;
        int r = writeText(h, set, pending.data(), pending.size());
        if (r != QF_OK)
            st = r;
        pending.clear();
    };
    auto put = [&](const char* set, const char* text, size_t n) {
        int r = writeText(h, set, text, n);
        if (r != QF_OK)
            st = r;
    };
    size_t i = 0;
    while (i < len) {
        const char c = value[i];
        if (c == '"') {
            if (quote == 0) {
                flush("ISO-8859-1");
                put("ISO-8859-1", "\"", 1);
                quote = 1;
            } else {
                flush(undeclared);
                put("ISO-8859-1", "\"", 1);
                quote = 0;
            }
            ++i;
        } else if (c == '<') {
            flush(undeclared);
            const char* close = std::strchr(value + i, '>');
            if (!close)
                break; // an address without its '>' is dropped
            put(undeclared, value + i, static_cast<size_t>(close - (value + i)));
            put(undeclared, ">", 1);
            i = static_cast<size_t>(close - value) + 1;
        } else if (c == '=' && value[i + 1] == '?') {
            flush("ISO-8859-1");
            size_t k = i + 2;
            char wordSet[32] = {};
            size_t w = 0;
            while (k < len && value[k] != '?') {
                if (w < sizeof wordSet - 1)
                    wordSet[w++] = value[k];
                ++k;
            }
            // RFC 2231 language suffix ("utf-8*en") is not part of the set.
            if (char* star = std::strchr(wordSet, '*'))
                *star = '\0';
            TranType(h, wordSet);
            int decoding = lastDecoding;
            if (k < len && value[k] == '?') {
                decoding = (value[k + 1] == 'B' || value[k + 1] == 'b') ? 'B' : 'Q';
                k += 3;
                if (k > len)
                    k = len;
            }
            const char* text = value + k;
            const char* end = std::strstr(text, "?=");
            // An encoded word without a set name is read in the default set.
            const char* set = wordSet[0] ? wordSet : h->defCharset;
            copyField(h->curCharset, sizeof h->curCharset, set, std::strlen(set));
            if (end && decoding) {
                const std::string bytes =
                    decodeWord(text, static_cast<size_t>(end - text), decoding);
                // A word in a set nobody knows keeps its text all the same.
                st = setReadable(h, h->curCharset)
                         ? writeText(h, h->curCharset, bytes.data(), bytes.size())
                         : writeUnreadable(h, bytes.data(), bytes.size());
            }
            lastDecoding = decoding;
            i = end ? static_cast<size_t>(end - value) + 2 : len;
        } else {
            if (pending.size() < kLineMax)
                pending += c;
            ++i;
        }
    }
    flush(undeclared);
    if (st == QF_OK || st == QF_ERR_LIMIT)
        return st;
    return QF_ERR_IO;
}

} // namespace vyreml
