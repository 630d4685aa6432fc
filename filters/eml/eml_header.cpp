// The header block: one labelled line per From, To, Cc, Bcc and Subject
// field, the message's Date line, and the message-level media type,
// boundary, charset and transfer encoding. Header values are decoded by
// analyzeSpecialName: quoted display names, addresses in angle brackets,
// RFC 2047 encoded words and undeclared 8-bit text each in their set.
#include "eml_internal.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

namespace vyreml {

namespace {

enum Field { kNone = 0, kFrom = 1, kTo = 2, kSubject = 3, kContentType = 5, kCc = 9, kBcc = 10 };

struct HeaderState {
    bool written = false;
    int flags = 0; // 0x1 From, 0x2 To, 0x4 Cc, 0x8 Bcc, 0x10 Subject; 0x3F: Date written
    bool toLabel = false, ccLabel = false, bccLabel = false;
    char heldDate[80] = {};
};

// One header field, unfolded: its lines joined with their line ends taken
// out and nothing else (RFC 5322), so that the white space at each fold
// stays. Only the fields the header block reads are kept.
struct PendingField {
    bool open = false;
    bool kept = false; // one of the fields read below
    std::string text;
};

const char* const kReadFields[] = {"From:",
                                   "To:",
                                   "Cc:",
                                   "Bcc:",
                                   "Subject:",
                                   "Date:",
                                   "content-type:",
                                   "Content-Transfer-Encoding:",
                                   "Content-Disposition:"};
// The fields of a MIME entity's header block (the content of a signed
// message): no labelled lines.
const char* const kEntityFields[] = {
    "content-type:", "Content-Transfer-Encoding:", "Content-Disposition:"};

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

bool endsWithComma(const std::string& text)
{
    return !text.empty() && text.back() == ',';
}

// A header field's first line: a name of printable ASCII but the colon,
// then the colon.
bool isFieldLine(const std::string& line)
{
    size_t i = 0;
    while (i < line.size() && static_cast<unsigned char>(line[i]) > 32 &&
           static_cast<unsigned char>(line[i]) < 127 && line[i] != ':')
        ++i;
    return i > 0 && i < line.size() && line[i] == ':';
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
int listField(EmlHobj* h, HeaderState& s, const char* line, size_t len, int nameLen, int field,
              bool& labelled, const char* label)
{
    const bool named = VyrEmlCMPBuf(line, label, nameLen) != 0;
    if (labelled) {
        if (field == kTo || !named)
            analyzeAddress(h, skipBlanks(line)); // the line with its own "To:"
        else
            analyzeAddress(h, valueOf(line, nameLen));
        return QF_OK;
    }
    labelled = true;
    int st = lineEndThenLabel(h, s, label);
    if (st == QF_OK && len > static_cast<size_t>(nameLen))
        analyzeAddress(h, valueOf(line, nameLen));
    return st;
}

// Writes or records one whole field.
int readField(EmlHobj* h, HeaderState& s, const std::string& field)
{
    const char* line = field.c_str();
    const size_t len = field.size();
    int st = QF_OK;
    if (VyrEmlCMPBuf(line, "From:", 5)) {
        st = lineEndThenLabel(h, s, "From: ");
        if (st == QF_OK && len > 5)
            analyzeAddress(h, valueOf(line, 5));
        s.flags |= 0x1;
    } else if (VyrEmlCMPBuf(line, "To:", 3)) {
        st = listField(h, s, line, len, 3, kTo, s.toLabel, "To: ");
        s.flags |= 0x2;
    } else if (VyrEmlCMPBuf(line, "Subject:", 8)) {
        st = lineEndThenLabel(h, s, "Subject: ");
        if (st == QF_OK && len > 8)
            analyzeAddress(h, valueOf(line, 8));
        s.flags |= 0x10;
    } else if (VyrEmlCMPBuf(line, "Date:", 5)) {
        if (s.flags == 0x1F) {
            if (s.written)
                WriteCRLFToFile(h);
            st = writeText(h, "ISO-8859-1", line, len);
            if (st == QF_ERR_LIMIT)
                st = QF_OK;
            WriteCRLFToFile(h);
            s.flags = 0x3F;
            s.written = true;
        } else {
            std::memset(s.heldDate, 0, sizeof s.heldDate);
            std::memcpy(s.heldDate, line, std::min<size_t>(len, sizeof s.heldDate));
        }
    } else if (VyrEmlCMPBuf(line, "content-type:", 13)) {
        if (h->messageType.empty())
            h->messageType = field;
        analyzeContentType(h, valueOf(line, 13));
        if (holds(line, "boundary=") || holds(line, "Boundary="))
            findBoundary(h, line);
        if (holds(line, "charset="))
            findChartset(h, line);
    } else if (VyrEmlCMPBuf(line, "Content-Transfer-Encoding:", 26)) {
        findTransfer(h, line + 26);
    } else if (VyrEmlCMPBuf(line, "Content-Disposition:", 20)) {
        if (h->messageDisposition.empty())
            h->messageDisposition = field;
    } else if (VyrEmlCMPBuf(line, "Cc:", 3)) {
        st = listField(h, s, line, len, 3, kCc, s.ccLabel, "Cc: ");
        s.flags |= 0x4;
    } else if (VyrEmlCMPBuf(line, "Bcc:", 4)) {
        st = listField(h, s, line, len, 4, kBcc, s.bccLabel, "Bcc: ");
        s.flags |= 0x8;
    }
    return st;
}

// A list field whose text ends with a comma goes on in the next line even
// where that line is not indented, unless the line is a field of its own.
bool continuesList(const PendingField& f, const std::string& line)
{
    return f.kept && endsWithComma(f.text) && !isFieldLine(line) &&
           (VyrEmlCMPBuf(f.text.c_str(), "To:", 3) || VyrEmlCMPBuf(f.text.c_str(), "Cc:", 3) ||
            VyrEmlCMPBuf(f.text.c_str(), "Bcc:", 4));
}

void append(EmlHobj* h, PendingField& f, const std::string& piece)
{
    if (!f.kept)
        return;
    if (f.text.size() + piece.size() > kLineCap) {
        f.text.append(piece, 0, kLineCap - std::min(kLineCap, f.text.size()));
        reportFieldCut(h);
        return;
    }
    f.text += piece;
}

// Appends the bytes of an encoded word to those of the words before it.
// Each ISO 2022 word of a well-made header ends back in ASCII and begins
// with its own designation: the escape sequence back to ASCII right
// before another escape sequence is dropped, as a decoder refuses two
// designations with nothing between them.
void joinWord(std::string& held, const std::string& word)
{
    if (held.size() >= 3 && !word.empty() && word[0] == '\x1B' && held[held.size() - 3] == '\x1B' &&
        held[held.size() - 2] == '(')
        held.resize(held.size() - 3);
    held += word;
}

} // namespace

void reportFieldCut(EmlHobj* h)
{
    reportCut(h, h->fieldCutReported,
              "A header field or line longer than %lld bytes was cut there; the rest of it is "
              "missing.",
              static_cast<long long>(kLineCap));
}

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

namespace {

// A label of ASCII says that the text it labels has no 8-bit byte: it says
// nothing of the set of 8-bit bytes elsewhere in the message.
bool namesAscii(const std::string& label)
{
    for (const char* name : {"us-ascii", "ascii", "ansi_x3.4-1968", "iso646-us", "csascii"})
        if (strcasecmp(label.c_str(), name) == 0)
            return true;
    return false;
}

} // namespace

void collectOwnLabels(EmlHobj* h)
{
    // The window holds the start of the file: the header block and, in
    // most messages, the header blocks of the first parts. A label further
    // on is not looked for; the default guess stands in for it.
    const char* p = h->buff.data();
    const char* const end = p + std::max<int32_t>(0, h->winLen);
    // A message names few sets; a hostile one may name thousands.
    constexpr size_t kMaxLabels = 8;
    while (p < end && h->ownLabels.size() < kMaxLabels) {
        const char* eol = p;
        while (eol < end && *eol != '\r' && *eol != '\n')
            ++eol;
        if (end - p >= 13 && VyrEmlCMPBuf(p, "Content-Type:", 13)) {
            // The field with its folded lines.
            std::string field(p, eol);
            const char* q = eol;
            for (;;) {
                if (q < end && *q == '\r')
                    ++q;
                if (q < end && *q == '\n')
                    ++q;
                if (q >= end || (*q != ' ' && *q != '\t'))
                    break;
                const char* e = q;
                while (e < end && *e != '\r' && *e != '\n')
                    ++e;
                field.append(q, e);
                eol = e;
                q = e;
            }
            std::string set;
            const char* name = nullptr;
            if (paramValue(field.c_str(), "charset", set) && !namesAscii(set))
                name = VYR_LookupCharsetLabel(set.c_str());
            if (name &&
                std::find(h->ownLabels.begin(), h->ownLabels.end(), name) == h->ownLabels.end())
                h->ownLabels.emplace_back(name);
        }
        p = eol;
        while (p < end && (*p == '\r' || *p == '\n'))
            ++p;
    }
}

namespace {

int readHeaderBlock(EmlHobj* h, bool entity)
{
    HeaderState s;
    PendingField field;
    auto flush = [&]() {
        int st = QF_OK;
        if (field.open && field.kept) {
            h->inHeaderValue = 0;
            st = readField(h, s, field.text);
        }
        field = PendingField();
        return st == QF_ERR_LIMIT ? QF_OK : st;
    };
    bool atLineStart = true;
    while (h->winBase + h->winPos < h->fileSize) {
        readLine(h, kLineCap);
        if (h->ioStatus)
            return h->ioStatus;
        const std::string& line = h->line;
        const bool startsLine = atLineStart;
        atLineStart = h->lineEnded != 0;
        if (!startsLine) {
            append(h, field, line); // the rest of a line longer than the cap
            continue;
        }
        if (field.open && (line[0] == ' ' || line[0] == '\t' || continuesList(field, line))) {
            append(h, field, line);
            continue;
        }
        int st = flush();
        if (st != QF_OK)
            return st;
        if (line.empty()) {
            if (s.flags != 0 || entity)
                break;
            return QF_ERR_FORMAT; // an empty line before any of the five fields
        }
        if (line[0] == ' ' || line[0] == '\t')
            continue; // a continuation of nothing
        if (!h->fullBoundary.empty() && isDelimiter(line, h->fullBoundary)) {
            h->headerAtDelimiter = true;
            break; // the first part begins: the header block ends here
        }
        field.open = true;
        for (const char* name : kReadFields)
            field.kept =
                field.kept || VyrEmlCMPBuf(line.c_str(), name, static_cast<int>(std::strlen(name)));
        if (entity) {
            field.kept = false;
            for (const char* name : kEntityFields)
                field.kept = field.kept ||
                             VyrEmlCMPBuf(line.c_str(), name, static_cast<int>(std::strlen(name)));
        }
        if (field.kept)
            field.text = line;
    }
    int st = flush();
    if (st != QF_OK || entity) {
        h->inHeaderValue = 0;
        return st;
    }
    if (s.flags != 0x3F) {
        if (s.written)
            WriteCRLFToFile(h);
        const size_t n = strnlen(s.heldDate, 64);
        st = writeText(h, "ISO-8859-1", s.heldDate, n);
        if (st != QF_OK && st != QF_ERR_LIMIT)
            return st;
        WriteCRLFToFile(h);
    }
    h->inHeaderValue = 0;
    return QF_OK;
}

} // namespace

int EMLReadHeader(EmlHobj* h)
{
    if (h->fileMode && !ensureOutput(h))
        return QF_ERR_OPEN_OUTPUT;
    collectOwnLabels(h);
    return readHeaderBlock(h, false);
}

int readEntityHeader(EmlHobj* h)
{
    return readHeaderBlock(h, true);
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
    if (sniff.isUtf8())
        return "UTF-8";
    // Then the sets the sender labelled the message with: a program that
    // writes its header fields raw writes them in the set of its body.
    // A label whose decoding of the bytes fails is not the bytes' set.
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    if (std::find_if(b, b + n, [](unsigned char c) { return c >= 0x80; }) != b + n) {
        for (const std::string& label : h->ownLabels)
            if (setReadable(h, label.c_str()) && readsWhole(h, label.c_str(), bytes, n))
                return label.c_str();
    }
    return h->defCharset;
}

int analyzeSpecialName(EmlHobj* h, const char* value, int)
{
    h->inHeaderValue = 1;
    const size_t len = std::strlen(value);
    const char* const undeclared = undeclaredHeaderSet(h, value, len);
    std::string pending;
    int quote = 0;
    int lastDecoding = 0;   // 0 none chosen yet, 'B' or 'Q'
    bool afterWord = false; // pending follows an encoded word
    int st = QF_OK;
    // The bytes of adjacent encoded words in one set, joined before they
    // are converted: senders cut a character between two words (and an
    // ISO 2022 word goes on in the shift state the one before it left), so
    // a word read alone may end or begin inside a character.
    std::string wordBytes;
    std::string wordSetHeld;
    auto flushWord = [&]() {
        if (wordSetHeld.empty())
            return;
        copyField(h->curCharset, sizeof h->curCharset, wordSetHeld.data(), wordSetHeld.size());
        // A word in a set nobody knows keeps its text all the same.
        int r = setReadable(h, h->curCharset)
                    ? writeText(h, h->curCharset, wordBytes.data(), wordBytes.size())
                    : writeUnreadable(h, wordBytes.data(), wordBytes.size());
        if (r != QF_OK)
            st = r;
        wordBytes.clear();
        wordSetHeld.clear();
    };
    auto flush = [&](const char* set) {
        if (pending.empty())
            return;
        flushWord();
        int r = writeText(h, set, pending.data(), pending.size());
        if (r != QF_OK)
            st = r;
        pending.clear();
    };
    auto put = [&](const char* set, const char* text, size_t n) {
        flushWord();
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
            afterWord = false;
            ++i;
        } else if (c == '<') {
            flush(undeclared);
            afterWord = false;
            const char* close = std::strchr(value + i, '>');
            if (!close)
                break; // an address without its '>' is dropped
            put(undeclared, value + i, static_cast<size_t>(close - (value + i)));
            put(undeclared, ">", 1);
            i = static_cast<size_t>(close - value) + 1;
        } else if (c == '=' && value[i + 1] == '?') {
            // White space between two encoded words is no text of either
            // (RFC 2047, 6.2): a word cut in two at a fold stays whole.
            if (afterWord && pending.find_first_not_of(" \t") == std::string::npos)
                pending.clear();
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
            if (end && decoding) {
                // Joined with the word before it when both name one set,
                // whatever their encodings (as Python's email package
                // joins them).
                if (wordSetHeld != set)
                    flushWord();
                wordSetHeld = set;
                joinWord(wordBytes, decodeWord(text, static_cast<size_t>(end - text), decoding));
                afterWord = true;
            } else {
                flushWord();
                copyField(h->curCharset, sizeof h->curCharset, set, std::strlen(set));
            }
            lastDecoding = decoding;
            i = end ? static_cast<size_t>(end - value) + 2 : len;
        } else {
            if (c != ' ' && c != '\t')
                afterWord = false;
            pending += c;
            ++i;
        }
    }
    flushWord();
    flush(undeclared);
    if (st == QF_OK || st == QF_ERR_LIMIT)
        return st;
    return QF_ERR_IO;
}

} // namespace vyreml
