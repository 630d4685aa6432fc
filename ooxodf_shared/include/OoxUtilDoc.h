// The document bases of the XML-based filters: the per-call state every
// element handler needs (options, log, output, callback, FEN), and the one
// text-extraction driver of the OOXML filters.
#ifndef OOXUTILDOC_H
#define OOXUTILDOC_H

#include "OdfDocument.h"
#include "OoxDocument.h"
#include "OoxOdfUtil.h"
#include "vyr_protocol.h"

#include <cstdio>
#include <string>
#include <vector>

namespace OoxOdfUtil {

// The per-call state every document of a call carries: the caller's record
// and option words, the log, the output, the callback, the FEN and the
// document's name. Sub-documents copy it from their parent; nothing here
// owns the stream or the log.
struct FilterCallState {
    FilterCallState();
    void copyCallState(const FilterCallState& parent);
    // The size limit of the output also ends the walk.
    bool isOutputOver() const { return out && out->isLimitOver(); }
    // A budget of the filter's own cut the text: line (the page, sheet or
    // part, and the budget) goes to the log and, through VYR_ReportTextCut,
    // to the error callback. Once per cut.
    void noteTextCut(const char* engineTag, const std::string& line) const;

    TEXTINFO_V5 textInfo;
    unsigned option;
    unsigned option1;
    Log log;
    withConvertStream* out;
    OleErrCallback errCallback;
    FEN* fen;
    char docName[1024];
};

// An embedded object that failed (error: its object code) is left out
// alone: a document must not be able to keep its own text from an index by
// carrying one bad object. The failure is logged and reported once through
// the callback; the document and its other objects go on. A caller that
// asked to go on after failures (0x8000) also gets the last one kept in
// status, which the call answers when nothing else failed; any other caller
// gets the document's own answer.
void objectFailed(int error, const FilterCallState& call, const icu::UnicodeString& target,
                  const char* engineTag, int32_t& status);

// What the package's decode budget took from the document's own parts,
// noted before the package goes. A small package can be made to decode to
// far more than it holds (a bomb, members sharing their data); the parts of
// embedded objects are not counted here: such an object fails alone.
struct DecodeCutNote {
    bool ownCut = false;
    std::vector<std::string> parts; // the own parts named, UTF-8

    void take(const OoxCommon::OoxZipFile* package);
};

// When one of the document's own parts was cut or refused, what was written
// before stands and the call answers as it would have; only a call that
// wrote nothing answers as for a part that does not decode (3007, not as
// for the size limit), unless memory ran out. Failures the cut itself makes
// (the part's XML ending early, a part missing, no text) are not answered.
// written: the bytes of text the call wrote. The log names the parts, and
// so does a report of each to the error callback cb (VYR_ReportTextCut, at
// fen's level, with engineTag).
void answerDecodeCut(const DecodeCutNote& note, unsigned long written, const Log& log, int& status,
                     bool& limitReached, OleErrCallback cb, const FEN* fen, const char* engineTag);

// When one of the document's own parts broke (its XML is not well-formed
// from some point on: a writer closed an element with another's tag): the
// text written before the break stands (the walk of the part ended there
// and the document went on, status 0 or 3003, or the break ended the call,
// 3000), the log names the part with the line and column of the break, and
// so does one report to the error callback (3002 through VYR_ReportDamage,
// at fen's level, with engineTag); the call answers 3002, the damaged
// file's status, keeping what it wrote (written: its bytes). A break that
// cost the part no text (its reader found nothing it would have taken as
// text after it, or was passing over what follows) is told the same way
// as a warning (VYR_ReportDamageWarning, 3009) and the call's status stays
// as it is. Nothing is done when the call failed otherwise or when the
// decode budget cut the package (the XML a cut ends early is
// answerDecodeCut's). Whether the call answers 3002 for the damage.
bool answerDamage(const OoxCommon::OoxZipFile* package, const DecodeCutNote& cut,
                  unsigned long written, const Log& log, int& status, OleErrCallback cb,
                  const FEN* fen, const char* engineTag);

// The one report of a part whose space elements asked for more blanks than
// the document's budget pays for (each of them past it gave one blank at
// most):
// a line of the log naming the part. The text goes on and the call's
// status stays as it is.
void reportBlankCut(const Log& log, const char* part, OleErrCallback cb, const FEN* fen,
                    const char* engineTag);

// The one report of each part whose parser left attributes or names out
// past its budgets (a start tag of too many attributes, too many new
// names): a line of the log naming the part and a report to the error
// callback cb (VYR_ReportTextCut, at fen's level, with engineTag). The text
// after such markup was read as ever; the status stays as it is. document:
// the call's root document, whose part may still be open.
void reportMarkupCuts(OoxCommon::PackageDocument* document, const OoxCommon::OoxZipFile* package,
                      const Log& log, OleErrCallback cb, const FEN* fen, const char* engineTag);

// Notes, when it goes (on every way out of a walk), how many bytes the
// stream wrote.
class WrittenNote
{
public:
    WrittenNote(withConvertStream& stream, unsigned long& written)
        : m_stream(stream), m_written(written)
    {}
    ~WrittenNote()
    {
        m_stream.flush();
        m_written = m_stream.getOutputLength();
    }
    WrittenNote(const WrittenNote&) = delete;
    WrittenNote& operator=(const WrittenNote&) = delete;

private:
    withConvertStream& m_stream;
    unsigned long& m_written;
};

} // namespace OoxOdfUtil

namespace OoxUtil {

class OoxUtilDoc : public OoxCommon::OoxDocument, public OoxOdfUtil::FilterCallState
{
public:
    OoxUtilDoc();
    explicit OoxUtilDoc(OoxCommon::OoxDocument* parent);

    void init(OoxOdfUtil::withConvertStream* s);
    void copyFromParent(OoxUtilDoc* parent);
    void setOption(unsigned option, unsigned option1)
    {
        this->option = option;
        this->option1 = option1;
    }

    // The size limit of the output also ends the walk.
    bool isParseError() override;

    virtual void setOption(TEXTINFO_V5& ti, int page) = 0;
    virtual void parse() = 0;
    virtual void outputText() = 0;
    virtual int getPageCount() const = 0;

    // The driver: opens output, log and package, walks, answers a status.
    int getTextContent(const char* logTag, const char* moduleName, const unsigned char* inPath,
                       ZtCommonNS::ZtMemStream* inStream, const unsigned char* outPath,
                       void* pOutStream, FILE* fpText, TEXTINFO_V5& textInfo, int* page, FEN* fen,
                       OleErrCallback errCallback, const unsigned char* password);

    int32_t status;
};

} // namespace OoxUtil

namespace OdfUtil {

class OdfUtilDoc : public OdfCommon::OdfDocument, public OoxOdfUtil::FilterCallState
{
public:
    OdfUtilDoc();

    void init(OoxOdfUtil::withConvertStream* s);
    void copyFromParent(OdfUtilDoc* parent);
    bool isParseError() override;
    // After the walk: what a reader still holds back.
    void finish() {}
    // The page count handed back to a page entry asking with page 0.
    int getTotalPage() const { return 0; }
};

// Opens the package of doc on path for reading the entry named part. An
// entry that the manifest gives encryption data reads as noise without the
// password, which the ODF filters never take: when part is such an entry
// the call ends as password protected (OoxOdfError 3001), and an encrypted
// content.xml, whatever its noise made the opening raise, leaves the
// package open for the other entries.
void openForPart(OdfCommon::OdfDocument& doc, const char* path, const icu::UnicodeString& part);

// What the three ODF drivers share: output, log, converting stream, walk
// and status rules. makeDocument builds the filter's document on the
// stream; afterDocument reads the page count from it.
struct OdfDriverNames {
    const char* logName; // "vyr_txods"
    const char* logTag;  // "ods"
};

} // namespace OdfUtil

#endif
