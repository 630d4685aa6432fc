// The MIME mail filter libvyr_txeml: the per-call message context and the
// routines that share it. The filter reads the mail file through a window
// of at most 16384 bytes, writes the header block, the "Content: " label
// and the body, and hands HTML bodies and attachments to the dispatcher.
#ifndef VYR_EML_INTERNAL_H
#define VYR_EML_INTERNAL_H

#include "eml_ber.h"
#include "mail_conv.h"
#include "vyr_comm.h"
#include "vyr_protocol.h"
#include "vyr_txif.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vyreml {

constexpr int32_t kWindow = 16384; // bytes of the read window
constexpr int kLineMax = 2047;     // characters of one line
constexpr int kRefillBelow = 78;   // walkers slide the window below this
// The most of one line or header field held whole: far beyond any field a
// mail program writes, and any boundary such a field can hold. Longer lines
// come in pieces; a longer field is cut, and the caller hears of it.
constexpr size_t kLineCap = size_t(1) << 20;
// Decoded part bytes held in memory: per part, and for all parts held at
// once (the texts of alternatives wait until one is chosen). Beyond that a
// part's bytes go to a temporary file.
constexpr size_t kPartMemory = size_t(1) << 20;
constexpr uint64_t kCallMemory = uint64_t(16) << 20;
const char* const kEngineTag = "eml";

// Content kinds (message level and part level).
enum {
    kKindNone = 0,
    kKindPlain = 1,
    kKindHtml = 2,
    kKindApplication = 3,
    kKindMixed = 4,
    kKindAlternative = 5,
    kKindRelated = 6,
    kKindReport = 7,
    kKindJpeg = 8,
    kKindGif = 9,
    kKindDigest = 10,
    kKindMessage = 20,
    kKindDeliveryStatus = 30
};
// Transfer codes; 0: no Content-Transfer-Encoding seen.
enum { kXferNone = 0, kXferBase64 = 1, kXferQP = 2, kXferOther = 3, kXferUuencode = 4 };

// A uuencoded body: the lines between "begin <mode> <name>" and "end" are
// decoded; lines outside them are text and stay as they are.
struct UuState {
    bool begun = false;
    bool ended = false;
    void reset() { *this = UuState(); }
};

// Option1 bits this filter reads.
enum {
    kOpt1TmpFromFen = 0x1,
    kOpt1Attach = 0x2,
    kOpt1NoHandoff = 0x4,
    kOpt1Count = 0x8,
    kOpt1Defer = 0x10,
    kOpt1NoLabels = 0x8000
};

// RFC 2045 base64 decoding that runs across lines: up to three values of
// an unfinished group wait for the next line.
struct Base64State {
    uint32_t acc = 0;
    int count = 0;      // values held in acc (0..3)
    bool ended = false; // padding seen: the data has ended
    void reset() { *this = Base64State(); }
    // Appends the bytes of text to out.
    void decode(const char* text, size_t n, std::string& out);
    // The bytes of an unfinished last group (two or three values).
    void finish(std::string& out);
};

struct EmlHobj;

// The decoded bytes of one part, or the output itself for a body that goes
// out as it stands. A part's bytes stay in memory while they fit the
// budgets (a message of ten thousand small parts takes no file per part)
// and go to a temporary file beyond them; the dispatcher reads a file, so
// a part handed on is written to one then.
class PartData
{
public:
    PartData() = default;
    ~PartData() { discard(); }

    // Starts an empty part whose file, when it needs one, is a temporary
    // file with ext appended.
    void begin(EmlHobj* h, const char* ext);
    // The same for an attachment: its file is named after the mail file
    // ("<attachment name base><number><suffix>").
    void beginAttachment(EmlHobj* h, const char* suffix);
    // The output itself: bytes written go out as they are.
    void beginOutput(EmlHobj* h);
    bool exists() const { return h_ != nullptr; }
    bool isOutput() const { return output_; }
    // QF_OK, or the status of a write that failed.
    int write(const void* data, size_t n);
    uint64_t size() const { return spilled_ ? fileSize_ : mem_.size(); }
    // The bytes in a file of their own, whose path this returns (null when
    // it cannot be made); the part keeps the file and removes it.
    const char* toFile();
    // Reading from the start: up to n bytes into buf, 0 at the end.
    bool rewind();
    size_t read(char* buf, size_t n);
    // All the bytes.
    bool readAll(std::string& out);
    // Frees the memory, removes the file, and the part no longer exists.
    void discard();
    // Takes over what other holds; other no longer exists.
    void take(PartData& other);

private:
    PartData(const PartData&) = delete;
    PartData& operator=(const PartData&) = delete;
    bool spill();
    bool createFile();

    EmlHobj* h_ = nullptr;
    bool output_ = false;
    bool numbered_ = false;
    std::string ext_;
    std::string mem_;
    qfmail::TempFile file_;
    bool spilled_ = false;
    uint64_t fileSize_ = 0;
    size_t readAt_ = 0;
};

struct EmlHobj {
    FEN* fen = nullptr;
    FILE* outFile = nullptr;
    FILE* inFile = nullptr;
    int64_t fileSize = 0;
    int convStarted = 0;
    int outFailed = 0;
    uint32_t opt[10] = {};
    uint64_t sizeLimit = 0;
    TEXTINFO_V5 ti; // the caller's record, copied: never changed
    const char* outPath = nullptr;
    uint64_t bytesWritten = 0;
    int limitHit = 0;
    int writeFailed = 0; // a write to the output came short
    FILE* logHandle = nullptr;
    std::string qpBuf;      // quoted-printable lines joined by soft breaks
    std::vector<char> buff; // the read window, one NUL behind it
    char lineBuf[2048] = {};
    std::string line;   // readLine's line
    int64_t lineAt = 0; // the file offset where it began
    int64_t winBase = 0;
    int32_t winPos = 0;
    int32_t winLen = 0;
    int32_t lineStart = 0;
    int32_t lineLen = 0;
    char boundary[80] = {};
    int32_t contentKind = 0;
    char charset[32] = {};
    int32_t transferEnc = 0;
    char curCharset[32] = {};
    Base64State b64;
    UuState uu;
    int32_t attachCount = 0;
    char numText[10] = {};
    int32_t numLen = 0;
    int32_t lastWindow = 0;
    uint64_t memHeld = 0; // bytes of parts held in memory
    PartData pendingHtml; // the HTML body of earlier windows
    int32_t htmlPending = 0;
    int32_t inHeaderValue = 0;
    char defCharset[256] = {};
    // The sets the message labels its text with (its own Content-Type
    // first, then its parts' in the order they come), normalised: raw
    // 8-bit header text is read in the first that reads it whole.
    std::vector<std::string> ownLabels;
    // The current set stands in for one the part declares and the
    // converter cannot open (or for none of a single plain body): a text
    // whose bytes read as UTF-8 is UTF-8.
    bool sniffSet = false;
    // The set names asked of the converter, and its answers: a part's set
    // is made current again for each of its lines.
    std::vector<std::pair<std::string, bool>> readableSets;
    std::ostream* outStream = nullptr;
    int32_t streamMode = 0;
    OleErrCallback errCallback = nullptr;
    int32_t fileMode = 0;
    int32_t lineEnded = 0;
    char attachBase[1024] = {};
    int32_t deferredStatus = 0;
    // The message's boundary whole (boundary holds its first 79 bytes), and
    // whether the header block ended at the first delimiter line itself.
    std::string fullBoundary;
    bool headerAtDelimiter = false;
    // The message's first Content-Type and Content-Disposition fields,
    // unfolded (empty without them).
    std::string messageType;
    std::string messageDisposition;
    // A single body that is one part of its own (an attachment, a signed
    // message's envelope), gathered over the windows; the depth of signed
    // contents read inside one another.
    PartData pendingPart;
    int innerDepth = 0;
    bool signedCutReported = false;
    bool fieldCutReported = false;
    int32_t ioStatus = 0; // a window that could not be loaded: 3000
    qfmail::ConvCache conv;
    // The last bytes of the output, children's text included, and the
    // output's line end: whether the text written so far ends its line.
    std::string outTail;
    std::string lineEndBytes;
    bool lineEndKnown = false;

    EmlHobj() { std::memset(&ti, 0, sizeof ti); }
    ~EmlHobj()
    {
        pendingHtml.discard();
        pendingPart.discard();
    }
    bool canRead() const
    {
        return winPos < winLen && winBase < fileSize && winBase + winPos < fileSize;
    }
    uint32_t option1() const { return ti.Option1; }
};

// ---- option record and helpers (eml_entry.cpp) ----
int EmlStrCat(char* dest, const char* text);
void copyField(char* dst, size_t room, const char* src, size_t n);

// ---- line reading (eml_lines.cpp) ----
int loadWindow(EmlHobj* h, int64_t offset);
int MemEveryLineRead(EmlHobj* h, int32_t limit);
int MemLineRead(EmlHobj* h, int32_t limit);
// The next line whole into h->line, across windows: up to its line end
// (consumed; lineEnded 1), the end of the file (lineEnded 1) or cap bytes
// (lineEnded 0: the rest is the next call's). Its length, at most INT32_MAX.
int readLine(EmlHobj* h, size_t cap);
int peekLine(EmlHobj* h, char* buffer, int n);
int EmlReadAgain(EmlHobj* h);
void refillWindow(EmlHobj* h);
// ---- decoders and charset names (eml_decode.cpp) ----
int analyzeQF(EmlHobj* h, const char* text, int len, PartData* part);
int analyzeBase64_tmpfile(EmlHobj* h, const char* line, int len, PartData* part);
// One line of a uuencoded body into part; lineEndAfterRaw as writeBodyLine.
int analyzeUu(EmlHobj* h, const char* line, size_t n, PartData* part, bool lineEndAfterRaw);
// The bytes an RFC 2047 encoded word's text stands for, in its B ('B') or
// Q (any other) form.
std::string decodeWord(const char* text, size_t n, int form);
int atoi_my(const char* pair);
// The value of a hexadecimal digit, -1 for any other character.
int hexValue(unsigned char c);
int TranType(EmlHobj* h, char* name);
void normaliseCharset(char* name, size_t room);
void resetDecoders(EmlHobj* h);
// What the decoders still hold at the end of a part (quoted-printable text
// before a soft line break, the last bytes of unpadded base64) into part.
int finishDecoders(EmlHobj* h, PartData* part);

// ---- output (eml_output.cpp) ----
// Text a bound cut: the log and the caller (3008) hear of it, the first
// time told is false; format takes n.
void reportCut(EmlHobj* h, bool& told, const char* format, long long n);
int IsSpace(int c);
int writeText(EmlHobj* h, const char* set, const void* text, size_t n);
// As writeText, for a set named in the mail itself: known is false, and
// nothing is written, when the converter cannot read that set.
int writeTextInNamedSet(EmlHobj* h, const char* set, const void* text, size_t n, bool& known);
int writeTextUtf8(EmlHobj* h, const char* set, const void* text, size_t n, PartData* part);
int myfwrite(EmlHobj* h, const void* data, size_t n);
int WriteStrToFile(EmlHobj* h, const void* data, size_t n);
// A finished text part whose bytes are in set, made UTF-8 with its mark
// (the set the dispatcher's plain-text reader cannot mistake). Left as it
// is when the converter cannot read set, when the bytes read as
// themselves (ASCII in an ASCII-compatible set), or when they are no text.
int relabelToUtf8(EmlHobj* h, PartData& part, const char* set);
int WriteCRLFToFile(EmlHobj* h);
// A line end into part: the output's own when part is the output, else
// CR LF, which the conversion that finally writes the part turns into it.
int WriteCRLFToFile_tmp(EmlHobj* h, PartData* part);
// Bytes into part as they are; nothing without a part.
int writeRawTo(EmlHobj* h, PartData* part, const void* data, size_t n);
// The text of a part converted into the output; partEnds: the part holds
// the rest of its text, which then ends its line. The part is used up.
int flushTextFile(EmlHobj* h, PartData& part, bool partEnds);
// finishDecoders into a part; the part is given up when that fails.
int finishPartFile(EmlHobj* h, PartData& part);
bool ensureOutput(EmlHobj* h);
// Remembers the last bytes written to the output.
void noteOutput(EmlHobj* h, const void* data, size_t n);
// A line end into the output unless the output already ends its line.
int endPart(EmlHobj* h);
// The text of the file at path through the dispatcher into the output,
// with ti for the child (under a size limit, with the room left); the
// child's bytes are counted and the output's last bytes noted.
int insertChild(EmlHobj* h, const char* path, TEXTINFO_V5 ti);

// ---- header block (eml_header.cpp) ----
int EMLReadHeader(EmlHobj* h);
// The header block of a MIME entity (no labelled lines): its media type,
// boundary, charset, transfer encoding and disposition.
int readEntityHeader(EmlHobj* h);
// The charset labels of the Content-Type fields in the first read window
// into ownLabels.
void collectOwnLabels(EmlHobj* h);
int VyrEmlCMPBuf(const char* text, const char* name, int n);
int analyzeSpecialName(EmlHobj* h, const char* value, int flag);
// The set of undeclared 8-bit header text: UTF-8 when the bytes form it,
// else the first of the message's own labels that reads them whole, else
// the default set of the caller's language.
const char* undeclaredHeaderSet(EmlHobj* h, const void* bytes, size_t n);
int WriteHder(EmlHobj* h, const char* label);

// ---- header values (eml_values.cpp) ----
void analyzeContentType(EmlHobj* h, const char* value);
void findTransfer(EmlHobj* h, const char* value);
// The transfer code (kXfer*) of a Content-Transfer-Encoding value.
int32_t transferOf(const char* value);
void findBoundary(EmlHobj* h, const char* line);
void findChartset(EmlHobj* h, const char* line);
bool paramValue(const char* text, const char* name, char* out, size_t room);
// The media type of a "Content-Type:" field, lower case ("text/plain").
std::string mediaTypeOf(const std::string& field);
bool tokenValue(const char* text, char* out, size_t room);
// A header line that names a file: filename= or the RFC 2231 filename*.
bool namesAFile(const char* line);
// A Content-Disposition field whose disposition type is "attachment".
bool dispositionIsAttachment(const char* field);
// The RFC 2231 value of parameter name (name*=set'language'%XX..., or in
// numbered sections name*0*=..., name*1=...) as bytes, with the set its
// first section names (empty when none); false without such a parameter.
bool extendedParamValue(const char* text, const char* name, std::string& bytes, std::string& set);
// White space (IsSpace: blanks, tabs, CR and LF) skipped.
const char* skipSpace(const char* p);
bool holds(const char* text, const char* what);
bool startsWith(const char* text, const char* what);
// Whether line is a delimiter line of boundary: "--", the boundary, then
// "--" for the closing one (closing set), then only blanks and tabs.
bool isDelimiter(const std::string& line, const std::string& boundary, bool* closing = nullptr);
bool paramValue(const char* text, const char* name, std::string& out);

// ---- body (eml_entry.cpp, eml_body.cpp, eml_mime.cpp, eml_attach.cpp) ----
// The body window by window from the read position to the end of the file.
int readBody(EmlHobj* h);
int EMLReadContent(EmlHobj* h);
int htmlHandoff(EmlHobj* h, PartData& html);
// ---- single bodies that are parts of their own (eml_smime.cpp) ----
// Whether such a body is gathered: it is wanted as an attachment, or it
// may be a signed message whose content is read.
bool singlePartWanted(EmlHobj* h);
// The gathered body (h->pendingPart) at the end of the message: a signed
// message's content is read as the message's body; any other body is
// listed as an attachment (application data named as a message).
int singlePartBody(EmlHobj* h, bool application);
// The body of a multipart message, part by part (eml_mime.cpp).
int mimeWalk(EmlHobj* h);
// An attachment: its two label lines (named from its header block, or by
// name), its hand-off to the dispatcher.
int attachmentLabels(EmlHobj* h, const std::string& disposition, const std::string& type,
                     bool message);
int attachmentLabelsNamed(EmlHobj* h, const std::string& name);
int attachmentHandoff(EmlHobj* h, PartData& part);
int writeBodyLine(EmlHobj* h, const char* line, size_t n, int32_t transfer, PartData* part,
                  bool lineEndAfterRaw);
void setCurrentCharset(EmlHobj* h, const char* set);
// The part is read as if it declared no set: the caller's language's set,
// or UTF-8 when its bytes read as UTF-8.
void readAsUndeclared(EmlHobj* h);
// Whether set decodes bytes whole: every byte part of a character the set
// has.
bool readsWhole(EmlHobj* h, const char* set, const void* bytes, size_t n);
// Whether the converter reads set (asked once per name and call).
bool setReadable(EmlHobj* h, const char* set);
// A text in a set nobody knows: its ASCII as it is, every other byte the
// substitute of the output set.
int writeUnreadable(EmlHobj* h, const void* text, size_t n);
// The caller hears (once per call) that a header field was cut at kLineCap.
void reportFieldCut(EmlHobj* h);
void WriteNum(EmlHobj* h);

} // namespace vyreml

#endif
