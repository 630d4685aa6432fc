// The text-extraction driver of the ODF filters, one design for the three
// of them: output, log, converting stream, walk of content.xml and status.
// Doc is the filter's document class: constructed on the stream, given the
// option words and the page wanted, walked, asked for its page count.
#ifndef ODFDRIVER_H
#define ODFDRIVER_H

#include "OoxUtilDoc.h"
#include "ZtPtr.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>

namespace OdfUtil {

// The blanks that the space elements of one document may add to its text.
// A space element is the one thing in a part that asks for more text than
// it holds: a package of a few hundred kilobytes of them asks for
// gigabytes. The budget pays for 64 MB of blanks, or 100 per byte of the
// package where that is more, and for the line ends of the paragraphs that
// hold nothing but such blanks (lines of one element each would otherwise
// write a line end per element past it). Past the budget an element gives
// one blank where it parts text, after a character that is no blank, and
// none at the start of a line or after a blank: runs of elements and lines
// of nothing else then add nothing. A spreadsheet pays its blanks from the
// budget of its repeated copies as well (shareWith).
class BlankBudget
{
public:
    static constexpr int64_t kFloor = int64_t(64) << 20;
    static constexpr int64_t kPerPackageByte = 100;
    // A line end as the widest of the caller's line ends writes it: CR LF.
    static constexpr int64_t kLineEnd = 2;

    void setPackageSize(int64_t bytes)
    {
        m_limit = std::max(kFloor,
                           std::min<int64_t>(bytes, INT64_MAX / kPerPackageByte) * kPerPackageByte);
    }
    void shareWith(int64_t* budget) { m_shared = budget; }
    // The blanks an element asking for count of them gives; afterBlank
    // when the line's text so far is empty or ends in white space.
    int32_t take(int32_t count, bool afterBlank)
    {
        if (count <= 0)
            return 0;
        ++m_elements;
        if (!m_cut) {
            if (count <= room()) {
                spend(count);
                m_given += count;
                return count;
            }
            m_cut = true;
        }
        if (afterBlank)
            return 0;
        ++m_given;
        return 1;
    }
    bool isCut() const { return m_cut; }

    // Where a line's text begins: what the elements gave so far.
    struct Mark {
        int64_t given, elements;
    };
    Mark mark() const { return {m_given, m_elements}; }
    // Whether the line that began at start and wrote units of text takes
    // its line end. One of nothing but the blanks of space elements pays
    // for it (the line that spends the last of the budget may pass it by
    // that line end); one that such elements left empty, past the budget,
    // has none. Any other line ends as ever.
    bool endsLine(const Mark& start, int64_t units)
    {
        if (m_elements == start.elements || units != m_given - start.given)
            return true;
        if (units == 0)
            return false;
        spend(kLineEnd);
        return true;
    }

private:
    int64_t room() const { return std::min(m_limit - m_spent, m_shared ? *m_shared : INT64_MAX); }
    void spend(int64_t n)
    {
        m_spent += n;
        if (m_shared)
            *m_shared -= n;
    }

    int64_t m_limit = kFloor;
    int64_t m_spent = 0;
    int64_t* m_shared = nullptr;
    bool m_cut = false;
    // Blanks given and elements met, for endsLine.
    int64_t m_given = 0;
    int64_t m_elements = 0;
};

// What the three ODF readers share: the line break and the separator they
// write, the option words, the page wanted (-1 for all) and the pages
// (sheets, slides) entered so far.
class OdfReaderDoc : public OdfUtilDoc
{
public:
    explicit OdfReaderDoc(OoxOdfUtil::withConvertStream* s)
    {
        init(s);
        Init();
    }

    void Init()
    {
        crlf = icu::UnicodeString(u"\n");
        comma = icu::UnicodeString(u",");
        pageWanted = -1;
        pageCounter = 0;
        option = option1 = 0;
    }
    // With Option 0x2000000 the caller's character separates cells.
    void setOption(uint32_t opt, uint32_t opt1, uint16_t csv, int page)
    {
        option = opt;
        option1 = opt1;
        if (opt & QF_OPT_CSV_CHAR)
            comma = icu::UnicodeString(static_cast<UChar>(csv));
        pageWanted = page != 0 ? page : -1;
    }
    int getTotalPage() const { return pageCounter; }
    const icu::UnicodeString& getCrlf() const { return crlf; }
    const icu::UnicodeString& getComma() const { return comma; }
    bool pageSelected() const { return pageWanted == -1 || pageWanted == pageCounter; }
    // A reader that ends its walk early on a budget of its own keeps what it
    // wrote, and the call answers as for the size limit.
    bool isCut() const { return false; }

    BlankBudget blanks;

protected:
    icu::UnicodeString crlf, comma;
    int pageWanted, pageCounter;
};

// The size of the package file, 0 when it cannot be had.
inline int64_t packageSize(const unsigned char* path)
{
    struct stat st;
    return path && ::stat(reinterpret_cast<const char*>(path), &st) == 0 ? int64_t(st.st_size) : 0;
}

template <class Doc>
int runOdfDriver(const OdfDriverNames& names, const unsigned char* inPath,
                 const unsigned char* outPath, void* pOutStream, TEXTINFO_V5& callerInfo, int* page,
                 OleErrCallback cb)
{
    using namespace OoxOdfUtil;
    if (!inPath || !*inPath)
        return QF_ERR_ARGUMENT;
    const bool toFile = outPath && *outPath;
    if (!toFile && !pOutStream)
        return QF_ERR_OPEN_OUTPUT;

    Log log;
    const bool ownsLog = log.open(inPath, outPath, names.logName, names.logTag, callerInfo.Option);
    TEXTINFO_V5 local = callerInfo;
    std::ofstream file;
    int status = 0;
    bool limitReached = false;
    DecodeCutNote decodeCut;
    unsigned long written = 0;
    // Both outlive the walk: a walk that ended at a cut of the document's
    // own parts is finished as a whole one is (the stream goes after the
    // document, which points to it).
    std::unique_ptr<withConvertStream> stream;
    ZtCommonNS::ZtPtr<Doc> doc;
    try {
        std::ostream* target;
        const std::string module = std::string(names.logName) + ".dll.\r\n";
        if (toFile) {
            file.open(reinterpret_cast<const char*>(outPath),
                      std::ios::binary | std::ios::out | std::ios::trunc);
            if (!file.is_open()) {
                log.print("Create Output File failed.\r\n");
                throw OoxOdfError(QF_ERR_OPEN_OUTPUT);
            }
            log.print(("Start GetTextContent(to File) in " + module).c_str());
            target = &file;
        } else {
            log.print(("Start GetTextContent(to Stream) in " + module).c_str());
            target = static_cast<std::ostream*>(pOutStream);
        }
        stream.reset(new withConvertStream(target, local));
        if (!stream->is_open())
            throw OoxOdfError(QF_ERR_OUTSTREAM);
        if (local.Option & QF_OPT_LIMIT)
            stream->setLimit(local.Size > 0 ? static_cast<unsigned long>(local.Size) : 0);
        doc = new Doc(stream.get());
        doc->setAutoRemove(true);
        doc->textInfo = local;
        doc->setOption(local.Option, local.Option1, static_cast<uint16_t>(local.Csv_c),
                       page ? *page : 0);
        std::snprintf(doc->docName, sizeof doc->docName, "%s",
                      reinterpret_cast<const char*>(outPath ? outPath : inPath));
        doc->log.dup(log);
        doc->errCallback = cb;

        log.print("parse ");
        log.printPath(reinterpret_cast<const char*>(inPath));
        log.print(".\r\n");
        doc->blanks.setPackageSize(packageSize(inPath));
        openForPart(*doc, reinterpret_cast<const char*>(inPath),
                    icu::UnicodeString(u"content.xml"));
        doc->parseDocument();
        doc->finish();
        stream->flush();
        if (stream->getOutputLength() == 0)
            throw OoxOdfError(QF_ERR_NO_TEXT);
        log.print("Text extraction was completed normally.\r\n");
        if (local.Option & QF_OPT_LIMIT)
            limitReached = stream->isLimitOver();
        limitReached = limitReached || doc->isCut();
        if (page && *page == 0)
            *page = doc->getTotalPage();
    } catch (const OoxOdfError& e) {
        log.print("parse Error-1.\r\n");
        status = e.getStatus();
    } catch (const std::bad_alloc&) {
        log.print("parse Error-2.\r\n");
        status = QF_ERR_MEMORY;
    } catch (...) {
        log.print("parse Error-2.\r\n");
        status = QF_ERR_IO;
    }
    if (doc && doc->blanks.isCut())
        reportBlankCut(log, "content.xml", cb, nullptr, names.logTag);
    try {
        if (doc)
            reportMarkupCuts(doc.get(), doc->getPackage(), log, cb, nullptr, names.logTag);
    } catch (const std::bad_alloc&) {
        status = QF_ERR_MEMORY;
    }
    if (doc)
        decodeCut.take(doc->getPackage());
    const int failed = status;
    bool keptBeforeDamage = false;
    try {
        // A break that ended the call: what the reader holds back of the
        // text before it (the cells of the row it stopped in) is text read.
        const bool brokeOff = doc && stream && status == QF_ERR_IO && !decodeCut.ownCut &&
                              doc->getPackage() && doc->getPackage()->isDamaged();
        if (brokeOff)
            doc->finish();
        if (stream) {
            stream->flush();
            written = stream->getOutputLength();
        }
        answerDecodeCut(decodeCut, written, log, status, limitReached, cb, nullptr, names.logTag);
        keptBeforeDamage = answerDamage(doc ? doc->getPackage() : nullptr, decodeCut, written, log,
                                        status, cb, nullptr, names.logTag) &&
                           written > 0;
        if (failed != 0 && doc && (status == 0 || keptBeforeDamage)) {
            // The walk ended at the cut or the damage: the text before it
            // goes on as a finished call's does.
            if (!brokeOff)
                doc->finish();
            stream->flush();
            if (page && *page == 0)
                *page = doc->getTotalPage();
        }
    } catch (const std::bad_alloc&) {
        status = QF_ERR_MEMORY;
    } catch (...) {
        status = QF_ERR_IO;
    }
    doc = nullptr;
    stream.reset();
    if (file.is_open())
        file.close();
    if (ownsLog)
        log.close();
    if (toFile && status != 0 && !(keptBeforeDamage && status == QF_ERR_FORMAT))
        myRemoveFile(reinterpret_cast<const char*>(outPath));
    return limitReached ? QF_ERR_LIMIT : status;
}

} // namespace OdfUtil

#endif
