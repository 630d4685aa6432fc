// Embedded objects of the XML-based filters: a package part copied to a
// private temporary file, classified by detection and converted through the
// dispatcher; and the error reports of the embedded-document entries.
#include "OoxOdfUtil.h"
#include "OoxUtilDoc.h"

#include "OoxDocument.h"
#include "OoxZipFile.h"
#include "vyr_comm.h"
#include "vyr_dtct.h"
#include "vyr_txif.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace OoxOdfUtil {

namespace {

// A temporary file of this call, removed when the holder goes unless it
// was released to a caller.
class TempFile
{
public:
    TempFile() { m_name[0] = '\0'; }
    ~TempFile() { remove(); }
    bool create(const char* parentName, bool fromParent)
    {
        char* made = fromParent ? VYR_ASC_tmpnam1(parentName, m_name) : VYR_ASC_tmpnam(m_name);
        if (!made)
            m_name[0] = '\0';
        return made != nullptr;
    }
    const char* name() const { return m_name; }
    void remove()
    {
        if (m_name[0])
            myRemoveFile(m_name);
        m_name[0] = '\0';
    }

private:
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    char m_name[1024];
};

bool isLimit(int code)
{
    return OleErrorUtil::isLimitError(code);
}

// The copy-out was stopped by the call's budget of embedded documents.
constexpr int kBudgetSpent = -1;
// The part was cut or refused by the package's decode budget.
constexpr int kPartCut = -2;

// Copies the stream of a compound file in blocks into the file at path:
// false on a short read or a failed write.
bool copyStreamToFile(VYR_2STREAM_STRUCT* s, const char* path, char* buffer, size_t room)
{
    FILE* out = VYR_FileOpen(path, "wb");
    if (!out)
        return false;
    bool ok = true;
    for (int64_t left = s->Size; ok && left > 0;) {
        const long want = static_cast<long>(std::min<int64_t>(left, static_cast<int64_t>(room)));
        const int n = VYR_2OLEreadStream(s, buffer, want);
        ok = n == want && VYR_FileWrite(buffer, 1, static_cast<size_t>(n), out) == n;
        left -= want;
    }
    return VYR_FileClose(out) == 0 && ok;
}

// Writes the package part at target into objectFile and, when the part is
// an OLE object, replaces it by the document the object wraps (its
// "Contents" or "Package" stream, copied through scratchFile or a name made
// here). Every block of the part is charged against the call's budget of
// embedded documents before it is written. bytes: what the part inflated
// to. Returns 0, 4003 (no such part), 23 (a file not writable),
// kBudgetSpent or kPartCut; objectFile holds a whole object only after 0.
int writePartOut(const OoxCommon::OoxDocument* doc, const icu::UnicodeString& target,
                 const char* objectFile, const char* scratchFile, const char* parentName,
                 bool fromParent, FEN* fen, uint32_t logOption, int64_t& bytes)
{
    bytes = 0;
    const OoxCommon::OoxZipFile* package = doc ? doc->getPackage() : nullptr;
    ZtCommonNS::ZtZipFileEntry* entry =
        package && !target.isEmpty() ? package->getFileEntry(target) : nullptr;
    if (!entry)
        return QF_CHILD_FAILED;
    // A part that says it decodes to more than the package's budget has
    // left is not begun: decoding it would spend what the document's own
    // parts after it need, for an object that is cut in the end anyway.
    const uint64_t spent = package->getDecodedBytes(), budget = package->getDecodeBudget();
    if (entry->m_uncompressedSize > (spent < budget ? budget - spent : 0))
        return kPartCut;
    OoxCommon::PartCutWatch opening(package);
    std::istream* part = doc->getRelationshipStream(target);
    if (!part)
        return opening.cut() ? kPartCut : QF_CHILD_FAILED;
    std::unique_ptr<char[]> buffer(new char[65536]);
    const size_t room = 65536;
    {
        FILE* object = VYR_FileOpen(objectFile, "wb");
        if (!object)
            return QF_ERR_OPEN_OUTPUT;
        int st = 0;
        while (st == 0 && *part) {
            OoxCommon::PartCutWatch reading(package);
            part->read(buffer.get(), static_cast<std::streamsize>(room));
            const std::streamsize n = part->gcount();
            if (n < static_cast<std::streamsize>(room) && reading.cut())
                st = kPartCut;
            else if (n <= 0)
                break;
            else if (VYR_ChargeEmbeddedBytes(n, fen, logOption) != 0)
                st = kBudgetSpent;
            else if (VYR_FileWrite(buffer.get(), 1, static_cast<size_t>(n), object) != n)
                st = QF_ERR_OPEN_OUTPUT;
            else
                bytes += n;
        }
        if (VYR_FileClose(object) != 0 && st == 0)
            st = QF_ERR_OPEN_OUTPUT;
        if (st != 0)
            return st;
    }

    // An OLE object wraps its document: the "Contents" or "Package" stream
    // of the compound file is what detection must see. It is copied in
    // blocks (a stream may be as large as the part) and takes the object's
    // name; a stream that cannot be read whole leaves the part as it is.
    tag_VYR_STORAGE* root = VYR_2OLEopen(objectFile);
    if (!root)
        return 0;
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(root, "Contents");
    if (!s)
        s = VYR_2OLEopenStream(root, "Package");
    // The declared size is what the directory says; the stream can hold no
    // more than the file, so a larger claim is damage and the whole file
    // goes on instead.
    int st = 0;
    if (s && s->Size > 0 && static_cast<int64_t>(s->Size) <= bytes) {
        TempFile own;
        const bool given = scratchFile && *scratchFile;
        const char* payload = given                                ? scratchFile
                              : own.create(parentName, fromParent) ? own.name()
                                                                   : nullptr;
        if (!payload)
            st = QF_ERR_OPEN_OUTPUT;
        else if (copyStreamToFile(s, payload, buffer.get(), room) &&
                 std::rename(payload, objectFile) != 0)
            st = QF_ERR_OPEN_OUTPUT;
        // After the rename the name is free; after a failed copy the file
        // goes.
        if (given)
            myRemoveFile(scratchFile);
    }
    VYR_2OLEcloseStream(s);
    VYR_2OLEclose(root);
    return st;
}

thread_local EmbeddedPartScope* t_partScope = nullptr;

} // namespace

// The parts embedded objects of the driver call in progress were written
// out from, kept so that the objects naming one again write it no more,
// whatever other objects came between: per entry, what it inflated to,
// detection's verdict on it, or the object code of a part the package's
// decode budget cut. Only a part that was handed on keeps its object file
// (until the call ends): a repeat of any other one is answered from its
// verdict, so the files on disk at once are bounded by the call's budget of
// embedded documents. A part is written into the spare file; a part that is
// handed on takes it and the next part gets a new one, any other leaves it
// to be written over.
struct EmbeddedPartScope::Kept {
    struct Part {
        // Holds the entry, so that no other entry takes its address.
        ZtCommonNS::ZtPtr<ZtCommonNS::ZtZipFileEntry> entry;
        bool written = false;
        int64_t bytes = 0;
        int verdict = 0;
        std::unique_ptr<TempFile> file;
    };
    std::map<const ZtCommonNS::ZtZipFileEntry*, std::unique_ptr<Part>> parts;
    std::unique_ptr<TempFile> spare;
};

EmbeddedPartScope::EmbeddedPartScope() : m_kept(new Kept), m_outer(t_partScope)
{
    t_partScope = this;
}

EmbeddedPartScope::~EmbeddedPartScope()
{
    t_partScope = m_outer;
}

int errorToOleError(int status)
{
    switch (status) {
    case 0:
        return 0;
    case 2001:
    case 4000:
        return QF_CHILD_UNKNOWN;
    case 2002:
    case 4001:
        return QF_CHILD_OPEN;
    case 3001:
    case 4002:
    case 5000:
    case 5001:
    case 5003:
        return QF_CHILD_PASSWORD;
    case 3003:
    case 4004:
        return QF_CHILD_NO_TEXT;
    default:
        return QF_CHILD_FAILED;
    }
}

int myRemoveFile(const char* path)
{
    return path && *path ? std::remove(path) : -1;
}

bool writeEmbeddedDataToTempFile(const OoxCommon::OoxDocument* doc,
                                 const icu::UnicodeString& target, const char* objectFile,
                                 const char* scratchFile, int& error)
{
    int64_t bytes = 0;
    const int st =
        writePartOut(doc, target, objectFile, scratchFile, nullptr, false, nullptr, 0, bytes);
    error = st == kBudgetSpent || st == kPartCut ? QF_CHILD_FAILED : st;
    return st == 0;
}

int outputOleText(withConvertStream& out, const char* childFile, unsigned option)
{
    out.flush();
    if ((option & QF_OPT_LIMIT) && out.isLimitOver()) {
        myRemoveFile(childFile);
        return QF_ERR_LIMIT;
    }
    if (!VYR_IsExist(childFile))
        return 0;
    if (VYR_GetFileSizeByPath(childFile) <= 0) {
        myRemoveFile(childFile);
        return 0;
    }
    FILE* f = VYR_FileOpen(childFile, "rb");
    if (!f) {
        myRemoveFile(childFile);
        throw OoxOdfError(QF_ERR_OPEN_INPUT);
    }
    char buffer[65536];
    int n = VYR_FileRead(buffer, 1, 2, f);
    if (n == 2) {
        const unsigned char a = static_cast<unsigned char>(buffer[0]);
        const unsigned char b = static_cast<unsigned char>(buffer[1]);
        if (!((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)))
            out.write(buffer, 2);
    } else if (n > 0) {
        out.write(buffer, n);
    }
    while ((n = VYR_FileRead(buffer, 1, sizeof buffer, f)) > 0)
        out.write(buffer, n);
    out.flush();
    VYR_FileClose(f);
    myRemoveFile(childFile);
    return 0;
}

void outputToFpTxt(ZtCommonNS::ZtMemStream& text, FILE* fp)
{
    const unsigned long length = text.length();
    if (length == 0)
        throw OoxOdfError(QF_ERR_NO_TEXT);
    std::unique_ptr<char, void (*)(void*)> buffer(static_cast<char*>(VYR_malloc(length)), VYR_free);
    if (!buffer)
        throw OoxOdfError(QF_ERR_MEMORY);
    text.begin();
    text.read(buffer.get(), static_cast<std::streamsize>(length));
    const std::streamsize got = text.gcount();
    const int written = VYR_FileWrite(buffer.get(), 1, static_cast<size_t>(got), fp);
    buffer.reset();
    if (got != static_cast<std::streamsize>(length) || written != got)
        throw OoxOdfError(QF_ERR_WRITE);
}

namespace {

// The verdict of detection on an object file: 0 when the dispatcher can be
// asked to convert it, 4001 when no format was recognised or the file is
// plain text (which is not extracted as an object).
int detectObject(const char* objectFile)
{
    // The dispatcher's detection: it also tells the packages (ZIP
    // containers) that format detection alone leaves unnamed.
    VYR_FILEINFO fileInfo;
    std::memset(&fileInfo, 0, sizeof fileInfo);
    VYR_DTCTINFO detect;
    std::memset(&detect, 0, sizeof detect);
    if (VYR_GetFileDtctInfo(objectFile, &fileInfo, &detect) != 0 || fileInfo.DocClass <= 0 ||
        std::strncmp(detect.adFormatString, "TEXT", sizeof detect.adFormatString) == 0)
        return QF_CHILD_OPEN;
    return 0;
}

std::string utf8Of(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

// A part name as the log shows it: a name is the document's to choose, and
// a line end in it would forge a line of the log.
std::string logNameOf(const icu::UnicodeString& s)
{
    std::string out = utf8Of(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

} // namespace

int getOleText(const OoxCommon::OoxDocument* doc, const char* parentName,
               const icu::UnicodeString& target, TEXTINFO_V5* textInfo, int& objectCount,
               withConvertStream& out, FEN* fen, OleErrCallback cb, unsigned option,
               unsigned option1, const char* engineTag, bool collectNames,
               std::vector<ZtCommonNS::ZtCStr>* names)
{
    const bool fromParent = (option1 & QF_OPT1_TMPNAM1) != 0;
    const bool tolerant = (option & QF_OPT_EMBED) && (option & QF_OPT_GO_ON);
    const uint32_t logOption = textInfo ? textInfo->Option : option;
    FILE* log = fen ? fen->LogHandle : nullptr;

    const OoxCommon::OoxZipFile* package = doc ? doc->getPackage() : nullptr;
    ZtCommonNS::ZtZipFileEntry* entry =
        package && !target.isEmpty() ? package->getFileEntry(target) : nullptr;
    if (!entry)
        return errorToOleError(tolerant ? 0 : QF_CHILD_FAILED);

    // Outside a driver call the object has a file of its own, gone on return.
    EmbeddedPartScope::Kept own;
    EmbeddedPartScope::Kept& kept = t_partScope ? t_partScope->kept() : own;
    std::unique_ptr<EmbeddedPartScope::Kept::Part>& slot = kept.parts[entry];
    if (!slot) {
        slot.reset(new EmbeddedPartScope::Kept::Part);
        slot->entry = entry;
    }
    EmbeddedPartScope::Kept::Part& part = *slot;

    // The object is charged before anything is written, and whether or not
    // detection recognises it: a document naming one large part many times
    // then costs no more than the budget allows. A part written before is
    // charged under its own file when it keeps one (the hand-on then
    // charges it no second time), else it is not handed on and needs no
    // name. A new part is charged under the spare file it will be written
    // to, made only when there is none.
    if (part.written) {
        if (VYR_ChargeEmbeddedDocument(part.file ? part.file->name() : nullptr, fen, logOption) !=
                0 ||
            VYR_ChargeEmbeddedBytes(part.bytes, fen, logOption) != 0)
            return QF_CHILD_FAILED;
    } else {
        if (!kept.spare) {
            std::unique_ptr<TempFile> made(new TempFile);
            if (!made->create(parentName, fromParent))
                return errorToOleError(tolerant ? 0 : QF_CHILD_FAILED);
            kept.spare = std::move(made);
        }
        if (VYR_ChargeEmbeddedDocument(kept.spare->name(), fen, logOption) != 0)
            return QF_CHILD_FAILED;
        int64_t bytes = 0;
        const int st = writePartOut(doc, target, kept.spare->name(), nullptr, parentName,
                                    fromParent, fen, logOption, bytes);
        if (st == kBudgetSpent)
            return QF_CHILD_FAILED;
        if (st == kPartCut) {
            // The object fails, whatever 0x8000 says of parts that cannot be
            // copied out; the document's own parts are not touched. So do
            // the objects naming the part again, without decoding it again.
            package->noteCutPart(target, true);
            vyr_logfprintf(logOption, log,
                           "Embedded part %s decodes to too much: the object is left out.\r\n",
                           logNameOf(target).c_str());
            part.written = true;
            part.verdict = QF_CHILD_FAILED;
            return QF_CHILD_FAILED;
        }
        if (st != 0)
            return errorToOleError(tolerant ? 0 : st);
        vyr_logfprintf(logOption, log, "Embedded part %s written out: %lld bytes\r\n",
                       logNameOf(target).c_str(), static_cast<long long>(bytes));
        part.written = true;
        part.bytes = bytes;
        part.verdict = detectObject(kept.spare->name());
        if (part.verdict == 0)
            part.file = std::move(kept.spare);
    }
    if (part.verdict != 0)
        return part.verdict;
    const char* objectFile = part.file->name();

    FEN naming;
    if (fen)
        naming = *fen;
    else
        std::memset(&naming, 0, sizeof naming);
    naming.EmbedIndex = objectCount++;
    std::snprintf(naming.EmbedLabel, sizeof naming.EmbedLabel, "%s", engineTag ? engineTag : "");
    std::snprintf(naming.OutPath, sizeof naming.OutPath, "%s", parentName ? parentName : "");
    char childFile[1024];
    if (Fen2NameWithOption(&naming, childFile, option, option1, 3) != 0)
        return QF_CHILD_FAILED;

    int status;
    if ((option & QF_OPT_EMBED) && (option & QF_OPT_CONTINUE)) {
        TEXTINFO_V5 child = *textInfo;
        std::snprintf(child.GroupName, sizeof child.GroupName, "UTF-16");
        child.bBigEndian = 1;
        child.Option &= ~static_cast<uint32_t>(QF_OPT_LIMIT);
        if (fen)
            fen->OutBytes += static_cast<int64_t>(out.getOutputLength());
        status =
            VYR_GetOleTextFromFileToFileWithErrCallback(objectFile, childFile, &child, fen, cb);
        // A child that left one of its own objects out answers that
        // object's code and keeps its text (a failed child removes its
        // output): the text goes on here too, or a document could hide its
        // text one level down.
        const bool keptText = status >= QF_CHILD_UNKNOWN && status <= QF_CHILD_NO_TEXT &&
                              VYR_IsExist(childFile) && VYR_GetFileSizeByPath(childFile) > 0;
        const bool used = status == 0 || status == QF_CHILD_OPEN || keptText ||
                          (isLimit(status) && fen && fen->NestLevel < 3);
        if (!used) {
            myRemoveFile(childFile);
        } else if (collectNames) {
            if (names)
                names->push_back(ZtCommonNS::ZtCStr(childFile, "UTF-8"));
            else
                myRemoveFile(childFile);
        } else {
            int r = outputOleText(out, childFile, option);
            if (r != 0)
                status = r;
        }
    } else {
        status =
            VYR_GetOleTextFromFileToFileWithErrCallback(objectFile, childFile, textInfo, fen, cb);
    }
    return status != 0 ? errorToOleError(status) : 0;
}

void objectFailed(int error, const FilterCallState& call, const icu::UnicodeString& target,
                  const char* engineTag, int32_t& status)
{
    if (call.option & QF_OPT_GO_ON)
        status = error;
    call.log.print(("Embedded object " + logNameOf(target) + " failed with " +
                    std::to_string(error) + "; the document goes on without it.\r\n")
                       .c_str());
    OleErrorUtil::reportObjectError(error, call.fen, call.errCallback, engineTag);
}

// ---- error reports ----------------------------------------------------------------------

bool OleErrorUtil::isLimitError(int error)
{
    return error == QF_CHILD_LIMIT || error == QF_CHILD_LIMIT2 || error == QF_LIMIT_6005;
}

int OleErrorUtil::notifyOleErrIfNecessary(int error, FEN* fen, OleErrCallback cb,
                                          const std::string& engineTag)
{
    if (error == 0 || isLimitError(error) || !fen || !cb)
        return error;
    LDVYR_OLEERR report;
    std::memset(&report, 0, sizeof report);
    report.LevNum = fen->NestLevel;
    std::snprintf(report.DtctResult, sizeof report.DtctResult, "%s", engineTag.c_str());
    report.ErrCode = error;
    return cb(&report) == 0 ? 0 : error;
}

void OleErrorUtil::reportObjectError(int error, const FEN* fen, OleErrCallback cb,
                                     const char* engineTag)
{
    if (!cb)
        return;
    LDVYR_OLEERR report;
    std::memset(&report, 0, sizeof report);
    report.LevNum = fen ? fen->NestLevel : 0;
    std::snprintf(report.DtctResult, sizeof report.DtctResult, "%s", engineTag);
    report.ErrCode = error;
    cb(&report);
}

int OleErrorUtil::doDummyOleProcess(TEXTINFO_V5* textInfo, FEN* fen, OleErrCallback cb,
                                    const std::string& engineTag)
{
    if (!textInfo)
        return QF_ERR_IO;
    if (textInfo->Option & QF_OPT_EMBED)
        return notifyOleErrIfNecessary(QF_CHILD_OPEN, fen, cb, engineTag);
    if (textInfo->Option & QF_OPT_REFUSE_EMBED)
        return notifyOleErrIfNecessary(QF_ERR_EMBED_REFUSED, fen, cb, engineTag);
    return 0;
}

} // namespace OoxOdfUtil
