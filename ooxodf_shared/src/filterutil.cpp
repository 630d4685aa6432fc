// The converting stream, the log and the document bases of the XML-based
// filters, and the text-extraction driver of the OOXML filters.
#include "OoxUtilDoc.h"

#include "OoxOdfCrypt.h"
#include "vyr_comm.h"

#include <cstring>
#include <fstream>
#include <new>

namespace OoxOdfUtil {

using ZtCommonNS::ZtVYROStreamBuf;

// ---- withConvertStream ----------------------------------------------------------------

withConvertStream::withConvertStream(std::ostream* target, const TEXTINFO_V5& ti)
    : std::ostream(nullptr),
      m_buf(target, ti.GroupName, ti.bBigEndian != 0, TransCrlfOption(&ti), true)
{
    // The base class is built before m_buf exists, so it starts with a null buffer, and that sets
    // badbit. rdbuf installs the buffer and clears the state; without this call the stream would
    // refuse all output.
    rdbuf(&m_buf);
}

withConvertStream::~withConvertStream()
{
    // Members are destroyed after this body, so m_buf is still alive for the flush. The target
    // must outlive this object.
    flush();
}

ZtVYROStreamBuf::LF_CONVERT withConvertStream::TransCrlfOption(const TEXTINFO_V5* ti)
{
    return static_cast<ZtVYROStreamBuf::LF_CONVERT>(GetSeparator(ti ? ti->Option : 0));
}

namespace {

// Big-endian pairs in one write: a per-unit put would cost a virtual call
// per byte on the converter's hot path.
[[gnu::noinline]] void writeSwapped(std::ostream& out, const char16_t* text, int32_t length)
{
    // The buffer holds 2048 units, so a text of 5000 goes out as 2048, 2048 and 904. The high byte
    // comes first whatever the host's byte order: U+3042 becomes 0x30, 0x42.
    char buffer[4096];
    int32_t done = 0;
    while (done < length) {
        int32_t n = std::min<int32_t>(length - done, sizeof buffer / 2);
        for (int32_t i = 0; i < n; ++i) {
            char16_t c = text[done + i];
            buffer[2 * i] = static_cast<char>(c >> 8);
            buffer[2 * i + 1] = static_cast<char>(c & 0xFF);
        }
        out.write(buffer, 2 * static_cast<std::streamsize>(n));
        done += n;
    }
}

} // namespace

// Both paths below hand the stream the same bytes, high byte first. Up to 16 units may go through
// the buffer directly; 17 or more take writeSwapped, which also leaves a missing buffer or a bad
// state to ostream::write.
void writeText(std::ostream& out, const char16_t* text, int32_t length)
{
    if (length <= 0)
        return;
    // Straight into the stream's buffer where ostream::write would do
    // nothing else around the copy (a good stream, nothing tied to flush, no
    // flush after each write): a paragraph's line end or a short run of text
    // then costs a few stores instead of a sentry and a virtual call.
    std::streambuf* buf = out.rdbuf();
    if (length > 16 || !buf || !out.good() || out.tie() || (out.flags() & std::ios_base::unitbuf)) {
        writeSwapped(out, text, length);
        return;
    }
    using Traits = std::char_traits<char>;
    for (int32_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        // A failed high byte skips the low one, since || stops at the first true side. sputc
        // reports failure by its return value alone, so badbit has to be set by hand, as
        // ostream::write would have done.
        if (Traits::eq_int_type(buf->sputc(static_cast<char>(c >> 8)), Traits::eof()) ||
            Traits::eq_int_type(buf->sputc(static_cast<char>(c & 0xFF)), Traits::eof())) {
            out.setstate(std::ios_base::badbit);
            return;
        }
    }
}

// ---- Log ------------------------------------------------------------------------------

Log::Log() : m_handle(nullptr), m_option(0)
{
    m_name[0] = '\0';
}

Log::Log(const Log& other) : Log()
{
    dup(other);
}

Log& Log::operator=(const Log& other)
{
    dup(other);
    return *this;
}

bool Log::checkAndSetOption(unsigned option)
{
    // Without the log bit m_option keeps its former value, and the open calls that rely on this
    // test return false.
    if (!(option & QF_OPT_LOG))
        return false;
    m_option = option;
    return true;
}

// m_name must be filled before this call, as open with a base and a tag does. False covers both
// logging turned off and a file that did not open.
bool Log::openSub(unsigned option)
{
    if (!checkAndSetOption(option))
        return false;
    m_handle = vyr_logfopen(option, m_name);
    return m_handle != nullptr;
}

bool Log::open(const unsigned char* base, const std::string& tag, unsigned option)
{
    if (!(option & QF_OPT_LOG))
        return false;
    GetLogFileName(reinterpret_cast<const char*>(base), tag.c_str(), m_name);
    return openSub(option);
}

bool Log::open(const unsigned char* inPath, const unsigned char* outPath,
               const std::string& defaultBase, const std::string& tag, unsigned option)
{
    // The first non-empty path names the log: output, then input, then defaultBase. With outPath
    // "" and inPath "a.docx" the name is built from "a.docx".
    const unsigned char* base = outPath && *outPath ? outPath
                                : inPath && *inPath
                                    ? inPath
                                    : reinterpret_cast<const unsigned char*>(defaultBase.c_str());
    return open(base, tag, option);
}

// Takes a handle that someone else opened, such as the parent's in getTextContent. m_name is not
// touched, and a null handle gives false although the option has been stored.
bool Log::open(FILE* handle, unsigned option)
{
    if (!checkAndSetOption(option))
        return false;
    m_handle = handle;
    return m_handle != nullptr;
}

// Copies the handle, not the file behind it, so both objects then write to one FILE. Nothing
// counts the users: the file is to be closed once, by the object that opened it. The copy
// constructor and the assignment come through here too.
void Log::dup(const Log& other)
{
    // memcpy needs areas that do not overlap, so self-assignment leaves early.
    if (&other == this)
        return;
    m_handle = other.m_handle;
    std::memcpy(m_name, other.m_name, sizeof m_name);
    m_option = other.m_option;
}

void Log::close()
{
    if (m_handle)
        vyr_logfclose(m_option, m_handle);
    // A second close, or a later print on this object, then does nothing. Copies made by dup keep
    // their handle value.
    m_handle = nullptr;
}

void Log::print(const char* text) const
{
    // The text is an argument of "%s", so a percent sign in it is not read as a format.
    if (m_handle)
        vyr_logfprintf(m_option, m_handle, "%s", text);
}

void Log::printPath(const char* path) const
{
    if (m_handle)
        vyr_logfprint_path(m_option, m_handle, path ? path : "");
}

// ---- FilterCallState ------------------------------------------------------------------

FilterCallState::FilterCallState()
    : option(0), option1(0), out(nullptr), errCallback(nullptr), fen(nullptr)
{
    std::memset(&textInfo, 0, sizeof textInfo);
    docName[0] = '\0';
}

// The child gets the stream, the callback and fen as plain values, so what they point at must
// outlive its use of them. Its text then lands in the parent's output and its log lines in the
// parent's log.
void FilterCallState::copyCallState(const FilterCallState& parent)
{
    textInfo = parent.textInfo;
    option = parent.option;
    option1 = parent.option1;
    log.dup(parent.log);
    out = parent.out;
    errCallback = parent.errCallback;
    fen = parent.fen;
    std::memcpy(docName, parent.docName, sizeof docName);
}

void FilterCallState::noteTextCut(const char* engineTag, const std::string& line) const
{
    log.print((line + "\r\n").c_str());
    VYR_ReportTextCut(errCallback, fen, engineTag, line.c_str());
}

void DecodeCutNote::take(const OoxCommon::OoxZipFile* package)
{
    // ownCut can be set while parts stays empty, when the cuts listed are all embedded ones;
    // answerDecodeCut has a general line for that case.
    if (!package || !package->isOwnPartCut())
        return;
    ownCut = true;
    for (const OoxCommon::OoxZipFile::CutPart& p : package->getCutParts()) {
        if (p.embedded)
            continue;
        std::string name;
        p.name.toUTF8String(name);
        // A line end in a name would forge a line of the log.
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        parts.push_back(name);
    }
}

// Reports the cut, then settles the status by what was written. No text gives QF_ERR_DECOMPRESS,
// even from status 0. With text, an I/O, format or no-text error becomes 0: 1200 bytes written and
// QF_ERR_IO give 0. Other codes pass through when there is text.
void answerDecodeCut(const DecodeCutNote& note, unsigned long written, const Log& log, int& status,
                     bool& limitReached, OleErrCallback cb, const FEN* fen, const char* engineTag)
{
    if (!note.ownCut)
        return;
    auto tell = [&](const std::string& line) {
        log.print((line + "\r\n").c_str());
        VYR_ReportTextCut(cb, fen, engineTag, line.c_str());
    };
    if (note.parts.empty())
        tell("A part of the package decodes to too much.");
    for (const std::string& name : note.parts)
        tell("Part " + name + " of the package decodes to too much.");
    // Lack of memory stays the answer whatever was written; the cut has been reported by then.
    if (status == QF_ERR_MEMORY)
        return;
    if (written == 0) {
        status = QF_ERR_DECOMPRESS;
        // getTextContent returns QF_ERR_LIMIT ahead of its code, so the flag must drop for
        // QF_ERR_DECOMPRESS to reach the caller.
        limitReached = false;
    } else if (status == QF_ERR_IO || status == QF_ERR_FORMAT || status == QF_ERR_NO_TEXT) {
        log.print("The text before the cut is kept.\r\n");
        status = 0;
    }
}

namespace {

// A text of the document for one line of the log and of a report: control
// characters would forge lines.
std::string oneLine(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

} // namespace

// True means that text was lost: status is then QF_ERR_FORMAT, even with text written, and the
// caller looks at written to decide whether the output is kept. With ownCut set, answerDecodeCut
// has given the answer and the damage is not reported.
bool answerDamage(const OoxCommon::OoxZipFile* package, const DecodeCutNote& cut,
                  unsigned long written, const Log& log, int& status, OleErrCallback cb,
                  const FEN* fen, const char* engineTag)
{
    // The walk of a broken part ends at the break and the document goes
    // on (0, or 3003 when nothing came of it); a break that ended the
    // call (3000) leaves the text written before it.
    if (!package || !package->isDamaged() || cut.ownCut ||
        (status != 0 && status != QF_ERR_IO && status != QF_ERR_NO_TEXT))
        return false;
    const OoxCommon::OoxZipFile::DamagedPart& d = package->getDamagedPart();
    std::string line = "Part " + oneLine(d.name) + " is damaged";
    if (d.line > 0) {
        line += " at line " + std::to_string(d.line);
        if (d.column > 0)
            line += ", column " + std::to_string(d.column);
    }
    if (!d.reason.isEmpty()) {
        // The reason quotes the document (a name, an encoding): a line of
        // the log holds a few hundred characters of it.
        constexpr int32_t kReasonUnits = 240;
        icu::UnicodeString reason = d.reason;
        if (reason.length() > kReasonUnits) {
            // The cut must not split a surrogate pair. When units 239 and 240 are its lead and
            // trail, the cut moves to 239 and the pair is dropped whole.
            int32_t cut = kReasonUnits;
            if (U16_IS_TRAIL(reason.charAt(cut)) && U16_IS_LEAD(reason.charAt(cut - 1)))
                --cut;
            reason.truncate(cut);
            reason.append(u"...");
        }
        line += ": " + oneLine(reason);
    }
    // A reason that ends in a full stop, or in the dots of a shortened one, gets no second stop.
    if (line.back() != '.')
        line += '.';
    if (!d.costsText) {
        // Nothing after the break would have been read as text: the text is
        // whole, and the damage a warning.
        line += " Nothing after it is read as text: no text is lost.";
        log.print((line + "\r\n").c_str());
        VYR_ReportDamageWarning(cb, fen, engineTag, line.c_str());
        return false;
    }
    line += written > 0 ? " The text before the damage is kept." : " No text comes before it.";
    log.print((line + "\r\n").c_str());
    VYR_ReportDamage(cb, fen, engineTag, line.c_str());
    status = QF_ERR_FORMAT;
    return true;
}

// A null document skips just its own note, while a null package ends the call, as the list comes
// from it. The status is not changed: these cuts are told, not treated as errors.
void reportMarkupCuts(OoxCommon::PackageDocument* document, const OoxCommon::OoxZipFile* package,
                      const Log& log, OleErrCallback cb, const FEN* fen, const char* engineTag)
{
    if (!package)
        return;
    if (document)
        document->noteMarkupCut();
    for (const icu::UnicodeString& part : package->getMarkupCutParts()) {
        const std::string line = "Part " + oneLine(part) +
                                 " of the package holds more attributes or names than are kept: "
                                 "those past the budget were left out.";
        log.print((line + "\r\n").c_str());
        VYR_ReportTextCut(cb, fen, engineTag, line.c_str());
    }
}

// part is appended as a C string and must not be null.
void reportBlankCut(const Log& log, const char* part, OleErrCallback cb, const FEN* fen,
                    const char* engineTag)
{
    const std::string line = std::string("Part ") + part +
                             " of the package asks for too many blanks: each space element past "
                             "the budget gave one at most.";
    log.print((line + "\r\n").c_str());
    VYR_ReportTextCut(cb, fen, engineTag, line.c_str());
}

} // namespace OoxOdfUtil

// ---- OoxUtilDoc -------------------------------------------------------------------------

namespace OoxUtil {

using namespace OoxOdfUtil;

OoxUtilDoc::OoxUtilDoc()
{
    init(nullptr);
}

// Only the base class sees the parent here. The stream, the options and the log arrive when
// copyFromParent is called.
OoxUtilDoc::OoxUtilDoc(OoxCommon::OoxDocument* parent) : OoxCommon::OoxDocument(parent)
{
    init(nullptr);
}

// textInfo and log are left as they are. The stream is merely pointed at, not owned.
void OoxUtilDoc::init(withConvertStream* s)
{
    out = s;
    errCallback = nullptr;
    fen = nullptr;
    option = 0;
    option1 = 0;
    status = 0;
    docName[0] = '\0';
}

void OoxUtilDoc::copyFromParent(OoxUtilDoc* parent)
{
    if (!parent)
        return;
    copyCallState(*parent);
    status = parent->status;
}

bool OoxUtilDoc::isParseError()
{
    // Asked after every element event: without a size limit the text is
    // left to be converted as its buffer fills, not event by event.
    return out && out->hasLimit() && isOutputOver();
}

namespace {

// The engine tag of the reports (as objectFailed's): the log files keep
// the short tags they always had.
const char* engineTagOf(const char* logTag)
{
    // A tag outside the table comes back as the caller's own pointer. logTag must not be null,
    // since strcmp reads it.
    static const char* const kTags[][2] = {
        {"dcx", "docx"}, {"xlx", "xlsx"}, {"ptx", "pptx"}, {"vsdx", "vsdx"}};
    for (const auto& t : kTags)
        if (std::strcmp(logTag, t[0]) == 0)
            return t[1];
    return logTag;
}

bool nonEmpty(const unsigned char* s)
{
    return s && *s;
}

void copyPath(char* to, size_t room, const unsigned char* from)
{
    // snprintf cuts a path to room - 1 bytes and terminates it; a null path gives an empty string.
    std::snprintf(to, room, "%s", from ? reinterpret_cast<const char*>(from) : "");
}

// An OOXML package under password protection is a compound file holding
// the encrypted package; a ZIP archive starts with "PK".
bool isCompoundFile(std::istream& in)
{
    static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    unsigned char head[8] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    bool cfb = in.gcount() == 8 && std::memcmp(head, kSignature, 8) == 0;
    // A file shorter than eight bytes leaves failbit set, and the rewind would then fail. The
    // caller goes on to open this same stream from its first byte.
    in.clear();
    in.seekg(0);
    return cfb;
}

} // namespace

// Runs in three phases. The try block picks the target, puts a converting stream on it, then opens
// and walks the package; an exception there becomes a value of code. The cut and damage answers
// may then change code. Last, steps that the exception skipped are made up if text is kept, and
// the output file is removed after a failure. The result is QF_ERR_LIMIT if the limit was reached,
// else code, else the status member set during the walk.
int OoxUtilDoc::getTextContent(const char* logTag, const char* moduleName,
                               const unsigned char* inPath, ZtCommonNS::ZtMemStream* inStream,
                               const unsigned char* outPath, void* pOutStream, FILE* fpText,
                               TEXTINFO_V5& callerInfo, int* page, FEN* parentFen,
                               OleErrCallback callback, const unsigned char* password)
{
    if (!inStream && !nonEmpty(inPath))
        return QF_ERR_ARGUMENT;
    status = 0;

    EmbeddedPartScope embeddedParts;
    Log ownLog;
    // These streams and the file stand outside the try block because the converting stream flushes
    // into its target when it is destroyed, and because the steps after the handlers still read
    // them.
    ZtCommonNS::ZtMemStream fpTextStream(nullptr, 8192, false);
    ZtCommonNS::ZtMemStream decryptStream(nullptr, 8192, false);
    std::ofstream file;
    const uint32_t callerOption = callerInfo.Option;
    // Asks the caller's option, not local, which gains both bits when the output is a stream.
    const bool direct = fpText && (callerOption & QF_OPT_EMBED) && (callerOption & QF_OPT_CONTINUE);
    bool ownsLog = false;
    FEN ownFen;
    std::memset(&ownFen, 0, sizeof ownFen);
    int code = 0;
    bool limitReached = false;
    std::ostream* target = nullptr;
    unsigned long written = 0;
    bool continuesParent = false;

    try {
        if (parentFen) {
            // The handle is borrowed from the parent, so ownsLog stays false and the log is not
            // closed at the end.
            ownLog.open(parentFen->LogHandle, callerOption);
        } else {
            if (nonEmpty(outPath)) {
                copyPath(ownFen.OutPath, sizeof ownFen.OutPath, outPath);
            } else {
                // Marks that OutPath holds the input path, as there is no output path to give.
                ownFen.PathIsInput = 1;
                if (nonEmpty(inPath))
                    copyPath(ownFen.OutPath, sizeof ownFen.OutPath, inPath);
            }
            ownsLog = ownLog.open(inPath, outPath, moduleName, logTag, callerOption);
            ownFen.LogHandle = ownLog.handle();
        }

        // The option changes below go into this copy; callerInfo keeps what the caller set.
        TEXTINFO_V5 local = callerInfo;
        if (direct) {
            target = &fpTextStream;
        } else if (nonEmpty(outPath)) {
            file.open(reinterpret_cast<const char*>(outPath),
                      std::ios::binary | std::ios::out | std::ios::trunc);
            if (!file.is_open()) {
                ownLog.print("Create Output File failed.\r\n");
                throw OoxOdfError(QF_ERR_OPEN_OUTPUT);
            }
            target = &file;
        } else {
            // A cast from void* adjusts nothing: the caller must have converted a std::ostream*,
            // not a pointer to a derived stream.
            target = static_cast<std::ostream*>(pOutStream);
            if (!target) {
                ownLog.print("pOutStream is NULL.\r\n");
                throw OoxOdfError(QF_ERR_WRITE);
            }
            // A stream has no place for children's files of their own.
            local.Option |= QF_OPT_EMBED | QF_OPT_CONTINUE;
        }
        // Bit 0x40000 overrides bit 0x2: an option of 0x40002 becomes 0x40000.
        if (local.Option & 0x40000)
            local.Option &= ~0x2u;
        // Computed after the stream branch has set its bits, so a child that writes to a stream
        // counts as continuing its parent too.
        continuesParent =
            parentFen && (local.Option & QF_OPT_EMBED) && (local.Option & QF_OPT_CONTINUE);

        std::string start = nonEmpty(outPath) ? "Start GetTextContent(to File) in "
                            : pOutStream      ? "Start GetTextContent(to Stream) in "
                                              : "Start GetTextContent(to fpText) in ";
        ownLog.print((start + moduleName + ".\r\n").c_str());

        withConvertStream stream(target, local);
        if (!stream.is_open())
            throw OoxOdfError(QF_ERR_OUTSTREAM);
        // Declared after the stream and so destroyed before it, also when an exception unwinds the
        // block. Nothing else here is given written to fill, and the cut and damage answers depend
        // on that number.
        WrittenNote writtenNote(stream, written);
        // A negative Size becomes 0 instead of wrapping to a huge unsigned limit.
        if (callerOption & QF_OPT_LIMIT)
            stream.setLimit(callerInfo.Size > 0 ? static_cast<unsigned long>(callerInfo.Size) : 0);

        // out points at a local of this block. It is cleared at the normal end and in each
        // handler, so that no later step reaches the destroyed stream.
        out = &stream;
        setAutoRemove(true);
        textInfo = local;
        setOption(local, page ? *page : 0);
        copyPath(docName, sizeof docName, outPath ? outPath : inPath);
        errCallback = callback;
        fen = parentFen ? parentFen : &ownFen;
        log.dup(ownLog);

        ownLog.print("parse ");
        ownLog.printPath(reinterpret_cast<const char*>(inPath));
        ownLog.print(".\r\n");

        if (inStream) {
            // decryptPackage works from a path, so a protected package that comes as a stream is
            // refused, with or without a password.
            if (isCompoundFile(*inStream))
                throw OoxOdfError(QF_ERR_PASSWORD);
            open(inStream, false);
        } else {
            // If the probe cannot open the file, the plain open below deals with it.
            std::ifstream probe(reinterpret_cast<const char*>(inPath), std::ios::binary);
            if (probe && isCompoundFile(probe)) {
                // A protected package: decrypted into memory, or refused.
                probe.close();
                const char* pwd = reinterpret_cast<const char*>(password);
                int crypt = OoxCrypt::decryptPackage(reinterpret_cast<const char*>(inPath),
                                                     pwd ? pwd : "", decryptStream);
                if (crypt != 0)
                    throw OoxOdfError(crypt);
                decryptStream.begin();
                open(&decryptStream, false);
            } else {
                open(reinterpret_cast<const char*>(inPath));
            }
        }

        parse();
        outputText();
        // Flushed before the length is asked, so that text still in the buffer counts.
        stream.flush();
        if (stream.getOutputLength() == 0)
            throw OoxOdfError(QF_ERR_NO_TEXT);
        if (continuesParent)
            parentFen->OutBytes += static_cast<int64_t>(stream.getOutputLength());
        if (direct) {
            stream.flush();
            outputToFpTxt(fpTextStream, fpText);
        }
        ownLog.print("Text extraction was completed normally.\r\n");
        // A limit passed without an exception counts as well. The flag has to be read while the
        // stream exists.
        limitReached = (callerOption & QF_OPT_LIMIT) && stream.isLimitOver();
        // A non-zero value went to setOption above and is left alone; zero is replaced by the page
        // count.
        if (page && *page == 0)
            *page = getPageCount();
        out = nullptr;
    } catch (const OoxOdfError& e) {
        out = nullptr;
        code = e.getStatus();
        // Reaching a limit is no parse error: the text so far is kept. The converting stream is
        // already gone, so what remains is to flush the target, if one was chosen.
        if (code == QF_ERR_LIMIT || OleErrorUtil::isLimitError(code)) {
            if (target)
                target->flush();
        } else {
            ownLog.print("parse Error-1.\r\n");
        }
    } catch (const std::bad_alloc&) {
        out = nullptr;
        ownLog.print("parse Error-2.\r\n");
        code = QF_ERR_MEMORY;
    } catch (...) {
        out = nullptr;
        ownLog.print("parse Error-2.\r\n");
        code = QF_ERR_IO;
    }

    try {
        reportMarkupCuts(this, getPackage(), ownLog, callback, parentFen ? parentFen : &ownFen,
                         engineTagOf(logTag));
    } catch (const std::bad_alloc&) {
        code = QF_ERR_MEMORY;
    }
    DecodeCutNote cut;
    cut.take(getPackage());
    // Keeps the code from before the answers, to tell a rescued call from one that went well. A
    // walk ended by QF_ERR_IO at a cut, with text written, has failed non-zero and code 0.
    const int failed = code;
    answerDecodeCut(cut, written, ownLog, code, limitReached, callback,
                    parentFen ? parentFen : &ownFen, engineTagOf(logTag));
    // A damaged part keeps the text read before its break.
    const bool keptBeforeDamage =
        answerDamage(getPackage(), cut, written, ownLog, code, callback,
                     parentFen ? parentFen : &ownFen, engineTagOf(logTag)) &&
        written > 0;
    // With failed at 0 the try block has done these steps already, and a repeat would count
    // OutBytes and write fpText twice.
    if (failed != 0 && (code == 0 || keptBeforeDamage)) {
        // The walk ended at the cut or the damage: the text before it goes
        // on as a finished call's does.
        try {
            if (continuesParent)
                parentFen->OutBytes += static_cast<int64_t>(written);
            if (direct)
                outputToFpTxt(fpTextStream, fpText);
            if (page && *page == 0)
                *page = getPageCount();
        } catch (const OoxOdfError& e) {
            code = e.getStatus();
        } catch (...) {
            code = QF_ERR_IO;
        }
    }
    // Closed before the removal below, which some platforms refuse for an open file.
    if (file.is_open())
        file.close();
    if (ownsLog)
        ownLog.close();
    // The file stays after success, after a limit and when the text before a damage is kept. Other
    // errors remove it, so that a partial result is not taken for a finished one. Direct output
    // never went to outPath.
    if (code != 0 && !OleErrorUtil::isLimitError(code) && code != QF_ERR_LIMIT &&
        !(keptBeforeDamage && code == QF_ERR_FORMAT) && nonEmpty(outPath) && !direct)
        myRemoveFile(reinterpret_cast<const char*>(outPath));
    if (limitReached)
        return QF_ERR_LIMIT;
    return code != 0 ? code : status;
}

} // namespace OoxUtil

// ---- OdfUtilDoc -------------------------------------------------------------------------

namespace OdfUtil {

using namespace OoxOdfUtil;

OdfUtilDoc::OdfUtilDoc()
{
    init(nullptr);
}

void OdfUtilDoc::init(withConvertStream* s)
{
    out = s;
    option = 0;
    option1 = 0;
    errCallback = nullptr;
    fen = nullptr;
}

void OdfUtilDoc::copyFromParent(OdfUtilDoc* parent)
{
    if (parent)
        copyCallState(*parent);
}

bool OdfUtilDoc::isParseError()
{
    return isOutputOver();
}

// Lets a readable part be used although the body is encrypted. When open fails and content.xml is
// encrypted, the failure is dropped and the wanted part decides: a plain meta.xml goes on, an
// encrypted one ends in QF_ERR_PASSWORD. If content.xml is not encrypted, the exception goes on to
// the caller.
void openForPart(OdfCommon::OdfDocument& doc, const char* path, const icu::UnicodeString& part)
{
    const icu::UnicodeString content(u"content.xml");
    try {
        doc.open(path);
    } catch (const std::bad_alloc&) {
        // Passed on untested, so that lack of memory is not dropped as an encrypted body's failure
        // is.
        throw;
    } catch (...) {
        if (!OdfCommon::OdfDocument::isEncryptedEntry(doc.getPackage(), content))
            throw;
    }
    if (OdfCommon::OdfDocument::isEncryptedEntry(doc.getPackage(), part))
        throw OoxOdfError(QF_ERR_PASSWORD);
}

} // namespace OdfUtil
