// Compound files: the streams present decide the format; the version,
// country and encryption probes refine it, or a per-format detector is
// handed the first bytes of the stream that holds the document. What the
// stream table does not settle falls to the Office classifier, which also
// opens password-protected OOXML packages.
#include "dtct_internal.h"
#include "dtct_storage.h"
#include "dtct_tables.h"

#include "OoxCrypt.h"
#include "VYR_dtctcomm.h"
#include "ZtMemStream.h"
#include "ZtOleCompFile.h"
#include "ZtUri.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>

namespace {

// Puts the input kind back on every way out of the decrypted-package probe.
class InputKindScope
{
public:
    // The constructor saves the current kind before overwriting it and the destructor writes it
    // back, so a return or an exception in between leaves the file record as it was. Only a
    // pointer is kept, so the VYR_DTCTFILE must outlive this object.
    InputKindScope(VYR_DTCTFILE* f, int32_t kind) : file_(f), saved_(f->kind) { f->kind = kind; }
    ~InputKindScope() { file_->kind = saved_; }

private:
    // Copying is barred because a second object would write the saved kind back again, at a moment
    // of its own.
    InputKindScope(const InputKindScope&) = delete;
    InputKindScope& operator=(const InputKindScope&) = delete;
    VYR_DTCTFILE* file_;
    int32_t saved_;
};

ZtCommonNS::ZtUri inputUri(const char* path)
{
    return ZtCommonNS::ZtUri(icu::UnicodeString::fromUTF8(path), ZtCommonNS::ZtUri::URISTR_AUTO);
}

// minorVersion is left alone here; a caller that needs it to be 0 sets it separately.
void setFormat(adDocDesc* st, int id, int major)
{
    st->adFormat = id;
    st->majorVersion = major;
}

// The candidate format of the first stream of the table that exists.
int candidateFormat(tag_VYR_STORAGE* storage, bool* unicodeMessage)
{
    // The scan stops at the first hit, so the order of kCompoundStreams is a priority order: a
    // document holding two listed streams gets the format of the earlier row. A null name or a
    // zero length ends the table.
    for (const dtct::StreamRow* row = dtct::kCompoundStreams; row->name && row->length != 0;
         ++row) {
        if (!hasStream(storage, row->name))
            continue;
        *unicodeMessage = std::strcmp(row->name, "__substg1.0_001A001F") == 0;
        // A row for 354 does not settle the matter: with a SlideShow storage beside the stream the
        // answer becomes 363, and autoOLE hands the same PerfectOffice_MAIN bytes to autoSHW
        // instead of autoWPD.
        if (row->formatId == 354 && hasOleStorage(storage, "SlideShow"))
            return 363;
        return row->formatId;
    }
    // Reached when no row matched. 309 leads to justSystemBranch, while 0 takes autoOLE to its
    // default case and so to the fallback.
    return hasStream(storage, "\x04JSRV_SegmentInformation") ? 309 : 0;
}

enum HandOver { kHandOverMissing, kHandOverDone };

// Puts the first n bytes of the stream at the start of the head buffer for
// a detector of single files.
HandOver handOver(KvFileDetect* ctx, tag_VYR_STORAGE* storage, const char* name, int n)
{
    // Only a negative count means missing. A stream shorter than n still counts as handed over,
    // and the detector has to judge what it got.
    const int got = readStreamHead(storage, name, ctx->head, n);
    return got < 0 ? kHandOverMissing : kHandOverDone;
}

// ---- Word ------------------------------------------------------------------------

// The fEncrypted bit is trusted in a "WordDocument" stream that holds the
// whole base of the file-information block (32 bytes). A short document
// keeps its stream in the mini stream, under 4,096 bytes, and is encrypted
// all the same.
constexpr int64_t kWordEncryptedThreshold = 32;

// Bytes 4 and 5 are matched as a pair: 0x39 0x20 gives 2000, 0x35 0x40 gives 2002, and 0x60 in
// byte 5 gives 2003 whatever byte 4 holds. The tests exclude one another, so their order does not
// matter. The caller clears its buffer first, so a very short stream shows zeros here.
int word97Major(const unsigned char* b, int64_t n, tag_VYR_STORAGE* storage, adDocDesc* st)
{
    const unsigned char b4 = b[4], b5 = b[5];
    if ((b4 == 0x59 || b4 == 0x4B || b4 == 0x47 || b4 == 0x4D) && b5 == 0)
        return 7;
    if ((b4 == 0x39 || b4 == 0x37) && b5 == 0x20)
        return 2000;
    if (b4 == 0x35 && b5 == 0x20)
        return 9;
    if (b4 == 0x35 && b5 == 0x40)
        return 2002;
    if (b5 == 0x60)
        return 2003;
    // This lookup is made only when no byte pair above has named a version.
    if (hasStream(storage, "\tDRMContent"))
        st->isEncripted = 1;
    // Byte 18 decides last: nonzero gives 9, while zero, or a stream too short to hold that byte,
    // gives 8.
    return n > 18 && b[18] != 0 ? 9 : 8;
}

// Every way out returns 1, so a Word candidate never reaches the fallback. The values set first,
// format 189 and version 6.0, are therefore the answer when the stream does not open, is empty or
// cannot be read in full.
int wordBranch(KvFileDetect* ctx, tag_VYR_STORAGE* storage)
{
    adDocDesc* st = ctx->state;
    st->adFormat = 189;
    st->majorVersion = 6;
    st->minorVersion = 0;
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, "WordDocument");
    if (!s)
        return 1;
    unsigned char b[4096];
    // The tests below look at fixed offsets; clearing the buffer makes those past the end of a
    // short stream read as zero.
    std::memset(b, 0, sizeof b);
    const int64_t size = s->Size;
    // The size is clamped at both ends: a negative one becomes 0 and skips the read, and one of
    // 10,000 becomes 4,096.
    const int want = static_cast<int>(std::min<int64_t>(std::max<int64_t>(size, 0), sizeof b));
    const int got = want > 0 ? VYR_2OLEreadStream(s, b, want) : 0;
    VYR_2OLEcloseStream(s);
    if (got != want || got == 0)
        return 1;
    // Byte 11 is the high half of the little-endian flag word at offset 10, so its lowest bit is
    // 0x0100 of that word.
    if (size >= kWordEncryptedThreshold && got > 11 && (b[11] & 1))
        st->isEncripted = 1;
    // A full 4,096-byte head whose 16-byte blocks all equal the first one has no readable header.
    // It is tested before the signatures and reported as format 390, version 2007, encrypted.
    bool repeated = got == 4096;
    for (int k = 16; repeated && k < 4096; k += 16)
        repeated = std::memcmp(b, b + k, 16) == 0;
    if (repeated) {
        setFormat(st, 390, 2007);
        st->isEncripted = 1;
    } else if ((b[0] == 0x97 && b[1] == 0xA6)) {
        st->adFormat = 304;
        st->charsetGroup = 101;
        st->charsetCode = 3;
        st->majorVersion = (b[4] == 0x5D && b[5] == 0xE0) ? 7 : 6;
    } else if ((b[0] == 0x98 && b[1] == 0xA6) || (b[0] == 0x99 && b[1] == 0xA6) ||
               (b[0] == 0xDC && b[1] == 0xA5)) {
        // These signatures keep format 189 and refine only the version: 0x57 0xE0 at offset 4
        // gives 7, anything else 6.
        st->majorVersion = (b[4] == 0x57 && b[5] == 0xE0) ? 7 : 6;
    } else if (b[0] == 0xEC && b[1] == 0xA5) {
        st->adFormat = 308;
        st->majorVersion = word97Major(b, got, storage, st);
    }
    ctx->country = GetWDCountry(b, got);
    return 1;
}

// ---- PowerPoint ------------------------------------------------------------------

int powerPointBranch(KvFileDetect* ctx, tag_VYR_STORAGE* storage)
{
    // The version is refined in layers, later ones overriding earlier ones: the Current User
    // stream, then the document summary, then PPT97VerChk.
    adDocDesc* st = ctx->state;
    st->adFormat = 316;
    if (VYR_2STREAM_STRUCT* user = VYR_2OLEopenStream(storage, "Current User")) {
        const int64_t size = user->Size;
        VYR_2OLEcloseStream(user);
        OleBytes whole;
        if (size <= 20)
            st->majorVersion = 5;
        else if (readWholeStream(ctx, storage, "Current User", whole) == kOleRead)
            st->majorVersion = 7;
    } else if (hasStream(storage, "PP97_DUALSTORAGE") ||
               hasOleStorage(storage, "PP97_DUALSTORAGE")) {
        st->majorVersion = 7;
    } else {
        // Without a Current User stream PPT97VerChk returns at once, so 183 stands.
        st->adFormat = 183;
    }
    if (st->adFormat == 316 && st->majorVersion == 7) {
        unsigned char b[5];
        if (readStreamHead(storage,
                           "\x05"
                           "DocumentSummaryInformation",
                           b, 5) == 5 &&
            b[4] == 3)
            st->majorVersion = 9;
    }
    PPT97VerChk(ctx, st, storage);
    // This must follow PPT97VerChk, because pptPassWord chooses its test by whether majorVersion
    // has become 2003.
    if (st->adFormat != 0)
        pptPassWord(ctx, storage, st);
    return 1;
}

// ---- Excel -----------------------------------------------------------------------

// 1 classified, 0 to the fallback, -1 out of memory.
int excelBranch(KvFileDetect* ctx, tag_VYR_STORAGE* storage)
{
    adDocDesc* st = ctx->state;
    // A nonzero answer means the Kingsoft ET marker was found; returning 0 leaves the document to
    // autoMSOffice2003.
    if (XLSChkMS(ctx, st, storage))
        return 0;
    setFormat(st, 321, 6);
    {
        // The block ends the life of this copy of the workbook before XLS97VerChk reads the stream
        // again.
        OleBytes book;
        const OleRead r = readWholeStream(ctx, storage, "Workbook", book);
        if (r == kOleNoMemory)
            return -1;
        if (r == kOleRead) {
            ctx->country = GetExlCountry(book.data, book.size);
            if (Exl98Check(book.data, book.size) == 1)
                st->majorVersion = 7;
        }
        // The summary is consulted even after a failed workbook read, but not when the stream is
        // missing or was skipped. Its byte 24 overrides the version found so far: 1 gives 8 and 2
        // gives 7.
        if (r == kOleRead || r == kOleFailed) {
            unsigned char b[25];
            if (readStreamHead(storage,
                               "\x05"
                               "DocumentSummaryInformation",
                               b, 25) == 25 &&
                b[4] == 3) {
                if (b[24] == 1)
                    st->majorVersion = 8;
                else if (b[24] == 2)
                    st->majorVersion = 7;
            }
        }
    }
    XLS97VerChk(ctx, st, storage);
    // XLS97VerChk has to run first, since xslPassWord looks for the DRM stream only under version
    // 2003. A nonzero answer is its out-of-memory code and becomes -1.
    if (st->adFormat == 321 && xslPassWord(ctx, storage, st) != 0)
        return -1;
    return 1;
}

// ---- Excel 5/95, OASYS and Just System -----------------------------------------

int bookBranch(KvFileDetect* ctx, tag_VYR_STORAGE* storage)
{
    adDocDesc* st = ctx->state;
    // The JSRV_ stream is tested first, so such a document gets 327 without its Book stream being
    // read.
    if (hasStream(storage, "\x04JSRV_")) {
        st->adFormat = 327;
        return 1;
    }
    OleBytes book;
    const OleRead r = readWholeStream(ctx, storage, "Book", book);
    if (r == kOleNoMemory)
        return -1;
    if (r != kOleRead)
        return 0;
    ctx->country = GetExlCountry(book.data, book.size);
    setFormat(st, 188, 5);
    return 1;
}

int oasysBranch(KvFileDetect* ctx, tag_VYR_STORAGE* storage)
{
    adDocDesc* st = ctx->state;
    char name[256];
    if (VYR_2STREAM_STRUCT* list = VYR_2OLEopenStream(storage, "OasysStreamFileList")) {
        // name is filled only when the result is 0. Otherwise the head buffer keeps its earlier
        // bytes, and the tests at offsets 238 and 564 run on those.
        const int found = oa3getFMTname(name, list);
        VYR_2OLEcloseStream(list);
        if (found == 0) {
            const int got = readStreamHead(storage, name, ctx->head, 8192);
            // bufLen only grows here: a short stream does not lower the count already recorded.
            if (got > ctx->bufLen)
                ctx->bufLen = got;
        }
    }
    ctx->country = kCountryJapanese;
    st->adFormat = 346;
    // The big-endian word at 238 carries the version, so the bytes 0xE0 0x70 give 7. An unlisted
    // value gives version 0 but still format 346.
    switch (be16(ctx->head + 238)) {
    case 0xE040:
    case 0xE050:
        st->majorVersion = 5;
        break;
    case 0xE060:
        st->majorVersion = 6;
        break;
    case 0xE070:
        st->majorVersion = 7;
        break;
    case 0xE080:
        st->majorVersion = 8;
        break;
    case 0xE090:
        st->majorVersion = 9;
        break;
    default:
        st->majorVersion = 0;
        break;
    }
    if (be16(ctx->head + 564) & 0x0008)
        st->isEncripted = 1;
    return 1;
}

int justSystemBranch(KvFileDetect* ctx, tag_VYR_STORAGE* storage, const unsigned char* clsid)
{
    adDocDesc* st = ctx->state;
    ctx->country = kCountryJapanese;
    st->adFormat = 309;
    unsigned char seg[96];
    // One nonzero byte among bytes 48 to 95 of the segment information is enough to report
    // encryption.
    if (readStreamHead(storage, "\x04JSRV_SegmentInformation", seg, 96) > 0)
        for (int k = 48; k < 96; ++k)
            if (seg[k] != 0)
                st->isEncripted = 1;
    static const unsigned char kClassTail[15] = {0x70, 0x59, 0x78, 0x84, 0x1D, 0xCF, 0x11, 0x97,
                                                 0x13, 0x00, 0x20, 0xAF, 0xD8, 0x06, 0xF4};
    // The last 15 bytes of the class ID mark the family and the first gives the version: 0x00 is
    // 7, 0x01 is 8, 0x02 is 9. Any other class ID turns the format into 183.
    const bool family = std::memcmp(clsid + 1, kClassTail, sizeof kClassTail) == 0;
    if (family && clsid[0] == 0x01)
        st->majorVersion = 8;
    else if (family && clsid[0] == 0x00)
        st->majorVersion = 7;
    else if (family && clsid[0] == 0x02)
        st->majorVersion = 9;
    else
        st->adFormat = 183;
    if (st->adFormat != 183)
        st->minorVersion = 0;
    return 1;
}

} // namespace

int checkPdf(tag_VYR_STORAGE* storage, KvFileDetect* ctx)
{
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, "Contents");
    if (!s)
        return 0;
    unsigned char scratch[16];
    std::memset(scratch, 0, sizeof scratch);
    // The size rule is checked before the read, so a stream it rejects is never read and the
    // answer is 0.
    const bool ok = sizeRuleAllows(ctx, s->Size) && VYR_2OLEreadStream(s, scratch, 10) > 0;
    VYR_2OLEcloseStream(s);
    return ok ? autoPDF2(ctx, scratch) : 0;
}

int checkOoxOdf(tag_VYR_STORAGE* storage, KvFileDetect* ctx)
{
    try {
        // One in-memory copy, held to wholeStreamLimit, serves both detectors. It is set back to
        // its start before each, as the first may have moved the position. An exception counts as
        // not recognised.
        ZtCommonNS::ZtMemStream package(nullptr, 64 * 1024, false);
        if (!VYR_dtctcomm_cpp::getOoxOdfDataAsMemStream(storage, package, wholeStreamLimit(ctx)))
            return 0;
        package.begin();
        if (autoMSOffice2007(ctx, &package) == 1)
            return 1;
        package.begin();
        return autoOpenOfficeV3(ctx, &package) == 1 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int autoMSOffice2003(KvFileDetect* ctx)
{
    VYR_DTCTFILE* f = ctx->state->file;
    if (!f || !f->path)
        return 0;
    switch (OleCompNS::ZtOleCompFile::detectOLEDocument(inputUri(f->path))) {
    case OleCompNS::OLEDOC_WORD:
        ctx->state->adFormat = 308;
        return 1;
    case OleCompNS::OLEDOC_EXCEL:
        ctx->state->adFormat = 321;
        return 1;
    case OleCompNS::OLEDOC_POWERPOINT:
        ctx->state->adFormat = 316;
        return 1;
    case OleCompNS::OLEDOC_ENCRYPTED_PACKAGE:
        break;
    default:
        return 0;
    }
    const char* password = ctx->state->password;
    // With no password the package cannot be opened, so it is reported as 443 and encrypted, and
    // that counts as recognised.
    if (password[0] == '\0') {
        ctx->state->adFormat = 443;
        ctx->state->isEncripted = 1;
        return 1;
    }
    // The package is decrypted into memory and classified from there; a
    // wrong password or a damaged package is not recognised at all.
    try {
        ZtCommonNS::ZtMemStream plain(nullptr, 64 * 1024, false);
        // The kind stays 1 through decryption and through autoMSOffice2007, whose answer is
        // computed before the destructor restores the old value.
        InputKindScope kind(f, 1);
        OoxCommon::ZtOOXDecrypt decrypt;
        // The length is bounded by the array, so a password that fills it without a terminating
        // NUL is still read within bounds.
        size_t n = strnlen(password, sizeof ctx->state->password);
        icu::UnicodeString pw = icu::UnicodeString::fromUTF8(icu::StringPiece(password, n));
        if (decrypt.OOXDocumentDecrypt(inputUri(f->path), pw, plain) != OoxCommon::OOX_DECRYPT_OK)
            return 0;
        plain.begin();
        return autoMSOffice2007(ctx, &plain);
    } catch (...) {
        return 0;
    }
}

int autoOLE(KvFileDetect* ctx)
{
    adDocDesc* st = ctx->state;
    ctx->country = kCountryNone;
    tag_VYR_STORAGE* storage = CommOLEOpen(st);
    if (!storage)
        return 0;
    unsigned char clsid[16];
    std::memset(clsid, 0, sizeof clsid);
    VYR_2OLEGetClassID(storage, clsid);

    bool unicodeMessage = false;
    const int candidate = candidateFormat(storage, &unicodeMessage);
    int result = 0;
    bool settled = true; // false: the fallback decides
    // A hand-over: the detector's nonzero answer is the result.
    auto handTo = [&](const char* stream, int n, auto detector) {
        if (handOver(ctx, storage, stream, n) == kHandOverDone)
            result = detector();
        settled = result != 0;
    };
    switch (candidate) {
    case 98:
        setFormat(st, 98, 4);
        result = 1;
        break;
    case 188:
        result = bookBranch(ctx, storage);
        // Running out of memory ends detection with 0 and skips the fallback; the storage still
        // has to be closed on this early way out.
        if (result < 0) {
            CommOLEClose(st, storage);
            return 0;
        }
        settled = result != 0;
        break;
    case 189:
        result = wordBranch(ctx, storage);
        break;
    case 200:
        result = checkPdf(storage, ctx);
        settled = result != 0;
        break;
    case 212:
        setFormat(st, 212, 5);
        st->minorVersion = 0;
        result = 1;
        break;
    case 227:
    case 358:
        handTo("MN0", 16, [&] { return autoMSWORKS(ctx); });
        break;
    case 309:
    case 379:
        result = justSystemBranch(ctx, storage, clsid);
        break;
    case 316:
        result = powerPointBranch(ctx, storage);
        break;
    case 321:
        result = excelBranch(ctx, storage);
        if (result < 0) {
            CommOLEClose(st, storage);
            return 0;
        }
        settled = result != 0;
        break;
    case 346:
        result = oasysBranch(ctx, storage);
        break;
    case 354:
        handTo("PerfectOffice_MAIN", 20, [&] { return autoWPD(ctx); });
        break;
    case 355:
        handTo("PageMaker", 112, [&] { return autoPM(ctx); });
        break;
    case 357:
        handTo("CONTENTS", 16, [&] { return autoMSWORKS(ctx); });
        break;
    case 361:
        setFormat(st, 361, 0);
        result = 1;
        break;
    case 363:
        handTo("PerfectOffice_MAIN", 20, [&] { return autoSHW(ctx); });
        break;
    case 368:
        // The flag from candidateFormat selects which property streams are searched, 16-bit text
        // or 8-bit text.
        setFormat(st, 368, checkMSGmajorVersion(storage, unicodeMessage ? 1 : 0));
        result = 1;
        break;
    case 371:
        handTo("WPSDoc", 50, [&] { return autoKSWPS(ctx, storage); });
        break;
    case 377:
        handTo("VisioDocument", 32, [&] { return autoVisio(ctx); });
        break;
    case 378:
    case 407:
    case 408:
        result = checkOoxOdf(storage, ctx);
        // The native-data stream is tried only after the package check has declined; handTo then
        // decides whether the fallback runs.
        if (result == 0)
            handTo("\x01Ole10Native", 1024, [&] { return autoPS(ctx); });
        break;
    default:
        settled = false;
        break;
    }
    // The fallback works from the file path, not from this storage, and its answer replaces the 0
    // left by the branch.
    if (!settled)
        result = autoMSOffice2003(ctx);
    CommOLEClose(st, storage);
    return result;
}
