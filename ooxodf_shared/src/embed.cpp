// Embedded objects of the XML-based filters: a package part copied to a
// private temporary file, classified by detection and converted through the
// dispatcher; and the error reports of the embedded-document entries.
#include "OoxOdfUtil.h"

#include "OoxDocument.h"
#include "vyr_comm.h"
#include "vyr_dtct.h"
#include "vyr_txif.h"

#include <cstdio>
#include <cstring>
#include <memory>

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
    char m_name[1024];
};

bool isLimit(int code)
{
    return OleErrorUtil::isLimitError(code);
}

} // namespace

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
    error = 0;
    std::istream* part = doc && !target.isEmpty() ? doc->getRelationshipStream(target) : nullptr;
    if (!part) {
        error = QF_CHILD_FAILED;
        return false;
    }
    char buffer[65536];
    {
        FILE* scratch = VYR_FileOpen(scratchFile, "wb");
        if (!scratch) {
            error = QF_ERR_OPEN_OUTPUT;
            return false;
        }
        while (*part) {
            part->read(buffer, sizeof buffer);
            std::streamsize n = part->gcount();
            if (n <= 0)
                break;
            if (VYR_FileWrite(buffer, 1, static_cast<size_t>(n), scratch) != n) {
                VYR_FileClose(scratch);
                error = QF_ERR_OPEN_OUTPUT;
                return false;
            }
        }
        VYR_FileClose(scratch);
    }

    // An OLE object wraps its document: the "Contents" or "Package" stream
    // of the compound file is what detection must see.
    std::unique_ptr<char, void (*)(void*)> payload(nullptr, VYR_free);
    int64_t payloadSize = -1;
    if (tag_VYR_STORAGE* root = VYR_2OLEopen(scratchFile)) {
        VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(root, "Contents");
        if (!s)
            s = VYR_2OLEopenStream(root, "Package");
        // The declared size is what the directory says; the stream can
        // hold no more than the file, so a larger claim is damage and the
        // whole file goes on instead.
        const int64_t fileSize = VYR_GetFileSizeByPath(scratchFile);
        if (s && s->Size > 0 && static_cast<int64_t>(s->Size) <= fileSize) {
            payload.reset(static_cast<char*>(VYR_malloc(static_cast<size_t>(s->Size))));
            if (payload && VYR_2OLEreadStream(s, payload.get(), s->Size) == s->Size)
                payloadSize = s->Size;
        }
        VYR_2OLEcloseStream(s);
        VYR_2OLEclose(root);
    }

    FILE* object = VYR_FileOpen(objectFile, "wb");
    if (!object) {
        error = QF_ERR_OPEN_OUTPUT;
    } else {
        bool ok = true;
        if (payloadSize >= 0) {
            ok = VYR_FileWrite(payload.get(), 1, static_cast<size_t>(payloadSize), object) ==
                 payloadSize;
        } else if (FILE* scratch = VYR_FileOpen(scratchFile, "rb")) {
            int n;
            while (ok && (n = VYR_FileRead(buffer, 1, sizeof buffer, scratch)) > 0)
                ok = VYR_FileWrite(buffer, 1, static_cast<size_t>(n), object) == n;
            VYR_FileClose(scratch);
        } else {
            ok = false;
        }
        if (VYR_FileClose(object) != 0 || !ok)
            error = QF_ERR_OPEN_OUTPUT;
    }
    myRemoveFile(scratchFile);
    return error == 0;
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

int getOleText(const OoxCommon::OoxDocument* doc, const char* parentName,
               const icu::UnicodeString& target, TEXTINFO_V5* textInfo, int& objectCount,
               withConvertStream& out, FEN* fen, OleErrCallback cb, unsigned option,
               unsigned option1, const char* engineTag, bool collectNames,
               std::vector<ZtCommonNS::ZtCStr>* names)
{
    const bool fromParent = (option1 & QF_OPT1_TMPNAM1) != 0;
    const bool tolerant = (option & QF_OPT_EMBED) && (option & QF_OPT_GO_ON);
    TempFile objectFile, scratchFile;
    if (!objectFile.create(parentName, fromParent) || !scratchFile.create(parentName, fromParent))
        return errorToOleError(tolerant ? 0 : QF_CHILD_FAILED);

    int error = 0;
    if (!writeEmbeddedDataToTempFile(doc, target, objectFile.name(), scratchFile.name(), error))
        return errorToOleError(tolerant ? 0 : error);
    scratchFile.remove();

    // The dispatcher's detection: it also tells the packages (ZIP
    // containers) that format detection alone leaves unnamed.
    VYR_FILEINFO fileInfo;
    std::memset(&fileInfo, 0, sizeof fileInfo);
    VYR_DTCTINFO detect;
    std::memset(&detect, 0, sizeof detect);
    if (VYR_GetFileDtctInfo(objectFile.name(), &fileInfo, &detect) != 0 || fileInfo.DocClass <= 0 ||
        std::strncmp(detect.adFormatString, "TEXT", sizeof detect.adFormatString) == 0)
        return QF_CHILD_OPEN;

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
        status = VYR_GetOleTextFromFileToFileWithErrCallback(objectFile.name(), childFile, &child,
                                                             fen, cb);
        const bool used = status == 0 || status == QF_CHILD_OPEN ||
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
        status = VYR_GetOleTextFromFileToFileWithErrCallback(objectFile.name(), childFile, textInfo,
                                                             fen, cb);
    }
    return status != 0 ? errorToOleError(status) : 0;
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
