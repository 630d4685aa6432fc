// Document properties from the engine's document information.
#include "PdfInterface.h"
#include "pdf_internal.h"

#include <cstring>
#include <fstream>
#include <memory>

namespace vyrpdf {

using namespace DER_OVOZOZUZU;

namespace {

// Converts a value into a slot of the given width: the slot is cleared
// first and the value ends, with its NUL, inside it on a character
// boundary.
void fillSlot(char* slot, int width, const unsigned char* value, int length,
              const TEXTINFO_V5& source, const TEXTINFO_V5& ti)
{
    std::memset(slot, 0, size_t(width));
    if (length <= 0)
        return;
    // Four output bytes for each input byte, and five spare: a value of 10 bytes gets a buffer of
    // 45.
    std::vector<unsigned char> buf(size_t(length) * 4 + 5, 0);
    int n = 0;
    if (!CConvConvert(buf.data(), n, value, length, source, ti) || n <= 0)
        return;
    // The last byte of the slot stays out of reach, so the zero from the memset ends the value:
    // with a width of 64, a result of 70 bytes is cut to 63 at most. The cut follows the target
    // encoding, not the source's.
    if (n > width - 1)
        n = CutStr(buf.data(), n, width - 1, &ti);
    if (n > 0)
        std::memcpy(slot, buf.data(), size_t(n));
}

// Stops at max, so an array filled to its end without a NUL is not read past it.
size_t boundedLength(const char* s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n])
        ++n;
    return n;
}

} // namespace

// Returns 0 on success. Until the document is open and begun, prop is left as the caller passed
// it, so its contents mean nothing after an error.
int GetPropertyComm(const char* in, TEXTINFO_V5* tip, VYR_PROPERTY* prop, const char* password)
{
    const TEXTINFO_V5& ti = *tip;
    char logName[1024] = {};
    GetLogFileName(in, "pdf", logName);
    FILE* log = vyr_logfopen(ti.Option, logName);
    // Closes the log on every return path. Declared before the document, it is destroyed after it,
    // so the log handed to openDocument outlives the document.
    struct Closer {
        uint32_t o;
        FILE* h;
        ~Closer() { vyr_logfclose(o, h); }
    } closer{ti.Option, log};
    char pw[256] = {};
    if (password)
        copyBounded(pw, password, 255);

    Doc d;
    const int r = openDocument(d, in, ti, log);
    // openDocument gives this one code negated; it goes back positive and does not pass through
    // ErrorInfoMap.
    if (r == -QF_ERR_OPEN_INPUT)
        return QF_ERR_OPEN_INPUT;
    vyr_logfprintf(ti.Option, log, "GetPropertyComm: open PDF file.\n");
    // Permissions do not keep the properties back.
    if (r != 0 && !(r >= 3100 && r <= 3199)) {
        // Codes 3100 to 3199 go on to Pdf_FileBegin like a success: 3150 continues, 3200 ends
        // here.
        vyr_logfprintf(ti.Option, log, "PDF file Open Err %d\n", r);
        return ErrorInfoMap(r);
    }
    const PDFHANDLE h = d.h;
    const int encrypted = d.encrypted;
    vyr_logfprintf(ti.Option, log, "pdf-Pdf_FileBegin \n");
    const int b = Pdf_FileBegin(h, pw);
    if (b != 0) {
        // The encryption state changes only the log text; both branches return the same mapped
        // code.
        if (!encrypted) {
            vyr_logfprintf(ti.Option, log, "No password in PDF.\n");
            vyr_logfprintf(ti.Option, log,
                           "File initialization error. Error code returned from Pdf_FileBegin. "
                           "%d\n",
                           b);
        } else {
            vyr_logfprintf(ti.Option, log,
                           "PDF Password check: Error code returned from Pdf_FileBegin. %d\n", b);
        }
        return ErrorInfoMap(b);
    }
    std::unique_ptr<InfoDicTD> info(new InfoDicTD());
    Pdf_GetInfoDic(h, info.get());
    std::memset(prop, 0, sizeof *prop);

    TEXTINFO_V5 u16;
    std::memset(&u16, 0, sizeof u16);
    std::strcpy(u16.GroupName, "UTF-16");
    u16.bBigEndian = 1;
    // The field's size bounds the count in 16-bit units, while fillSlot takes bytes, hence the
    // doubling: a title of 5 units is passed as 10 bytes.
    auto wide = [&](char* slot, int width, const char* field, int units) {
        const int n = LengthOfUCharString(reinterpret_cast<const unsigned char*>(field), units);
        fillSlot(slot, width, reinterpret_cast<const unsigned char*>(field), n * 2, u16, ti);
    };
    wide(prop->author, sizeof prop->author, info->author, sizeof info->author / 2);
    wide(prop->creator, sizeof prop->creator, info->creator, sizeof info->creator / 2);
    wide(prop->keyword, sizeof prop->keyword, info->keywords, sizeof info->keywords / 2);
    wide(prop->producer, sizeof prop->producer, info->producer, sizeof info->producer / 2);
    wide(prop->title, sizeof prop->title, info->title, sizeof info->title / 2);
    wide(prop->subject, sizeof prop->subject, info->subject, sizeof info->subject / 2);

    TEXTINFO_V5 latin;
    std::memset(&latin, 0, sizeof latin);
    std::strcpy(latin.GroupName, "ISO-8859-1");
    latin.bBigEndian = 1;
    auto narrow = [&](char* slot, int width, const char* value, size_t max) {
        const size_t n = boundedLength(value, std::min<size_t>(max, 255));
        fillSlot(slot, width, reinterpret_cast<const unsigned char*>(value), int(n), latin, ti);
    };
    // Any other value of encrypted leaves the slot empty, as the memset of prop left it.
    if (encrypted == 1 || encrypted == 2)
        narrow(prop->security, sizeof prop->security, "UserPassword", 12);
    else if (encrypted == 0)
        narrow(prop->security, sizeof prop->security, "NoPassword", 10);
    // The version and both dates are converted as the engine wrote them, with no parsing, and at
    // most 255 bytes of each are read.
    narrow(prop->version_number, sizeof prop->version_number, info->version, sizeof info->version);
    narrow(prop->revision_date, sizeof prop->revision_date, info->modDate, sizeof info->modDate);
    narrow(prop->createdate, sizeof prop->createdate, info->creationDate,
           sizeof info->creationDate);
    vyr_logfprintf(ti.Option, log, "GetPropertyComm finished\n");
    return 0;
}

} // namespace vyrpdf
