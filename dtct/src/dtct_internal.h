// The detection context, the detection state and the detectors of
// libvyr_dtct. Everything here is internal to the library (hidden symbols);
// the tests compile the sources in and reach it directly.
#ifndef DTCT_INTERNAL_H
#define DTCT_INTERNAL_H

#include "vyr_comm.h"
#include "vyr_dtct.h"

namespace ZtCommonNS {
class ZtMemStream;
}

#include <stddef.h>
#include <stdint.h>

// What the container probes find; copied as one block into bytes 52 to 327
// of the request record. Offsets and lengths are 64-bit here and clamped
// to the record's 32 bits when they are copied.
struct ContainerInfo {
    int32_t kind;       // 0 plain, 1 MacBinary, 2 AppleSingle, 3 AppleDouble, 4 Wang GDL
    char tempName[256]; // MacBinary data fork copied out while a compound file is probed
    int64_t dataOffset;
    int64_t dataLength;
    int64_t resourceOffset;
    int64_t resourceLength;
};

// The detection state that the detectors fill.
struct adDocDesc {
    VYR_DTCTFILE* file;
    int32_t docClass; // from the format table; -1 when the input could not be read
    int32_t adFormat;
    char versStr[32];
    int32_t majorVersion;
    int32_t minorVersion;
    ContainerInfo container;
    int32_t isEncripted;
    int32_t charsetGroup; // hints of the charset probes; no result depends on them
    int32_t charsetCode;
    char password[256];
};

// Country codes of the context.
enum DtctCountry {
    kCountryNone = 0,
    kCountryJapanese = 1,
    kCountryEnglish = 2,
    kCountrySimplifiedChinese = 3,
    kCountryTraditionalChinese = 4,
    kCountryKorean = 5
};

constexpr int kHeadSize = 8192;
constexpr int kTailSize = 512;
constexpr int kProbeWindow = 1024;

// One detection call: the head and tail of the input, read once and shared
// by every detector.
struct KvFileDetect {
    unsigned char head[kHeadSize]; // zero-filled beyond what was read
    unsigned char tail[kTailSize];
    int32_t headLen; // probe window of most detectors, at most 1024
    int32_t bufLen;  // bytes of head that count as read, at most 8192
    int32_t tailLen;
    int64_t fileSize; // 4096 for a storage input
    adDocDesc* state;
    int32_t scanPos; // position of GetNext
    int32_t country;
};

// Sets the context's country for the length of a detector and puts the
// previous one back unless the detector keeps it: a detector that does not
// recognise the input leaves no trace in the country.
class CountryScope
{
public:
    CountryScope(KvFileDetect* ctx, int country) : ctx_(ctx), saved_(ctx->country)
    {
        ctx->country = country;
    }
    ~CountryScope()
    {
        if (!kept_)
            ctx_->country = saved_;
    }
    int keep(int result = 1)
    {
        kept_ = true;
        return result;
    }

private:
    CountryScope(const CountryScope&) = delete;
    CountryScope& operator=(const CountryScope&) = delete;
    KvFileDetect* ctx_;
    int saved_;
    bool kept_ = false;
};

// ---- entry, context and input (dtct_entry.cpp, dtct_input.cpp) ----------
KvFileDetect* KvFileDetectCreate(VYR_DTCTINFO* info);
void KvFileDetectDestroy(KvFileDetect* ctx);
int getBuf(KvFileDetect* ctx);
int appleSingle(KvFileDetect* ctx);
int appleDouble(KvFileDetect* ctx);
int macBinary(KvFileDetect* ctx);
int wangGDL(KvFileDetect* ctx);
// 0 with *over set when the file is larger than 2147483647 bytes; -1 when
// the path is null or cannot be examined.
int CheckOver2GByte(const char* path, int* over);

// A regular file opened for reading without ever blocking; null for a
// FIFO, a device, a folder or a file that cannot be opened.
FILE* openRegularFile(const char* path);
int CommFileOpen(VYR_DTCTFILE* file);
int64_t CommFileRead(VYR_DTCTFILE* file, void* buf, int64_t n);
int CommFileSeek(VYR_DTCTFILE* file, int64_t offset, int whence);
int64_t CommFileTell(VYR_DTCTFILE* file);
int CommFileClose(VYR_DTCTFILE* file);
// Reads exactly n bytes at offset; false on a short read or a bad offset.
bool CommFileReadAt(VYR_DTCTFILE* file, int64_t offset, void* buf, int64_t n);
tag_VYR_STORAGE* CommOLEOpen(adDocDesc* state);
int CommOLEClose(adDocDesc* state, tag_VYR_STORAGE* storage);
tag_VYR_STORAGE* MBinOLEOpen(adDocDesc* state);
int MBinOLEClose(adDocDesc* state, tag_VYR_STORAGE* storage);

// ---- format table and result (dtct_result.cpp) ---------------------------
// The output fields of the request record: everything between the input
// reference and the password.
constexpr size_t kOutputStart = offsetof(VYR_DTCTINFO, adFormat);
constexpr size_t kOutputEnd = offsetof(VYR_DTCTINFO, password);
int setrc(KvFileDetect* ctx);
int docDescSet(VYR_DTCTINFO* info, KvFileDetect* ctx);
// Clears the output fields of the request record (bytes 8 to 879); the
// input reference and the password stay.
void clearOutputs(VYR_DTCTINFO* info);
// Copies a NUL-terminated string into a fixed field, cut and terminated.
void copyField(char* dst, size_t room, const char* src);

// ---- magic-number dispatch (dtct_dispatch.cpp) ---------------------------
int detectFormat(KvFileDetect* ctx);
int AutoOthers(KvFileDetect* ctx);
int DtctFileType(const char* path, KvFileDetect* ctx);
int IsNoFileType(KvFileDetect* ctx);
int oawDOCCheck(KvFileDetect* ctx);
int adCharset(KvFileDetect* ctx);
// The mail-header test shared by IsNoFileType and autoEML: a header block
// at the start of the input that names a message's fields.
int mailHeaders(const KvFileDetect* ctx);
// How much of a plain file the mail-header test reads while the header
// block goes on. Mail transfer agents refuse or cut header blocks far
// smaller (100 KiB by Postfix's default, 256 KiB at the largest hosted
// services), so a real message's block ends well inside it; a file that is
// still a run of header lines past it is judged by the fields seen, at the
// cost of one bounded read.
constexpr int64_t kMailHeaderScan = int64_t(1) << 20;
// ---- compound files (dtct_ole.cpp) ----------------------------------------
// The classifier run before every other detector: the streams present
// decide the format, then the probes below refine it.
int autoOLE(KvFileDetect* ctx);
// Word, Excel and PowerPoint 97-2003 by their streams, and password-protected
// OOXML packages (443 without a password, decrypted and classified with one).
int autoMSOffice2003(KvFileDetect* ctx);
// A PDF kept in a "Contents" stream.
int checkPdf(tag_VYR_STORAGE* storage, KvFileDetect* ctx);
// An OOXML or ODF package held in the storage, classified.
int checkOoxOdf(tag_VYR_STORAGE* storage, KvFileDetect* ctx);

// ---- streams of a storage (dtct_olestream.cpp) ---------------------------
// A whole stream in memory from VYR_malloc, freed with the holder.
class OleBytes
{
public:
    OleBytes() = default;
    ~OleBytes();
    unsigned char* data = nullptr;
    int64_t size = 0;

private:
    OleBytes(const OleBytes&) = delete;
    OleBytes& operator=(const OleBytes&) = delete;
};
enum OleRead { kOleMissing, kOleSkipped, kOleNoMemory, kOleFailed, kOleRead };
// The largest stream detection reads whole from a storage input, whose
// file size it does not know.
constexpr int64_t kMaxWholeStream = int64_t(256) << 20;
// The largest stream that may be read whole: the input file's size (a
// storage input: kMaxWholeStream).
int64_t wholeStreamLimit(const KvFileDetect* ctx);
// Whether a stream of that size may be read whole: not empty, and no larger
// than wholeStreamLimit.
bool sizeRuleAllows(const KvFileDetect* ctx, int64_t size);
// Reads the named stream whole under the size rule.
OleRead readWholeStream(const KvFileDetect* ctx, tag_VYR_STORAGE* storage, const char* name,
                        OleBytes& out);
// Reads up to n bytes from the start of the stream into buf (the rest of
// the n bytes zeroed); the count read, or -1 when the stream is missing.
int readStreamHead(tag_VYR_STORAGE* storage, const char* name, unsigned char* buf, int n);
bool hasStream(tag_VYR_STORAGE* storage, const char* name);
bool hasOleStorage(tag_VYR_STORAGE* storage, const char* name);

// ---- compound-document probes (dtct_oleprobe.cpp) ------------------------
int PPT97VerChk(KvFileDetect* ctx, adDocDesc* state, tag_VYR_STORAGE* storage);
int XLSChkMS(KvFileDetect* ctx, adDocDesc* state, tag_VYR_STORAGE* storage);
int XLS97VerChk(KvFileDetect* ctx, adDocDesc* state, tag_VYR_STORAGE* storage);
int Exl98Check(const unsigned char* bytes, int64_t length);
int GetExlCountry(const unsigned char* bytes, int64_t length);
// bytes: the first n bytes of "WordDocument"; 0 below 62.
int GetWDCountry(const unsigned char* bytes, int64_t n);
int xslPassWord(KvFileDetect* ctx, tag_VYR_STORAGE* storage, adDocDesc* state);
int pptPassWord(KvFileDetect* ctx, tag_VYR_STORAGE* storage, adDocDesc* state);
int checkMSGmajorVersion(tag_VYR_STORAGE* storage, int unicode);
int checkMSGmajorVersion2(tag_VYR_STORAGE* storage);
// The OASYS document stream named by the stream list ("FileType=2" after
// the line naming it): 0 and name filled (256 bytes), or -1.
int oa3getFMTname(char* name, VYR_2STREAM_STRUCT* stream);
int oa3getstring(char* buf, VYR_2STREAM_STRUCT* stream);
int oa3getch(VYR_2STREAM_STRUCT* stream, char* ch);
const char* findStr(const char* text, const char* key);
const uint16_t* findUStr(const uint16_t* text, const uint16_t* key);
// Copies the text from the key to the end of its line into out (room bytes,
// always terminated); 1, or 0 when the key is absent. Wide: 16-bit units.
int GetLineOfIndex(const void* text, const void* key, void* out, size_t room, int wide);
unsigned Exc_GetWord_dtct(int flags, const unsigned char* bytes);
int GetEndian_dtct(KvFileDetect* ctx);

// ---- archives and packages (dtct_archive.cpp, dtct_package.cpp) ----------
int autoRAR(KvFileDetect* ctx);
int autoZIP(KvFileDetect* ctx);
int autoLZH(KvFileDetect* ctx);
int autoGZIP(KvFileDetect* ctx);
int autoTAR(KvFileDetect* ctx);
// 0; they only ever set the encrypted flag.
int zipPassWord(KvFileDetect* ctx);
int rarPassWord(KvFileDetect* ctx);
// The OOXML and ODF package probes, on the input file or on a package held
// in a memory stream (stream null: the input, when it is a file).
int autoMSOffice2007(KvFileDetect* ctx, ZtCommonNS::ZtMemStream* stream);
int autoOpenOfficeV3(KvFileDetect* ctx, ZtCommonNS::ZtMemStream* stream);

// ---- per-format detectors (dtct_formats.cpp, dtct_cad.cpp, dtct_oo.cpp) --
int autoXL(KvFileDetect* ctx);
int autoHLP(KvFileDetect* ctx);
int autoPDF2(KvFileDetect* ctx, const unsigned char* bytes);
int autoPDF(KvFileDetect* ctx);
// Where a PDF's header stands in the head: 0 at the start, further on
// after the bytes that may come before one (a byte-order mark, comment
// lines, other bytes when the file ends as a PDF does); -1 for no PDF, and
// for a file whose head is a mail header block.
int64_t pdfHeaderOffset(const KvFileDetect* ctx);
int autoPS(KvFileDetect* ctx);
int autoPM(KvFileDetect* ctx);
int autoMSWORKS(KvFileDetect* ctx);
int autoCW(KvFileDetect* ctx);
int autoSHW(KvFileDetect* ctx);
int autoWPD(KvFileDetect* ctx);
int autoVisio(KvFileDetect* ctx);
int autoMR(KvFileDetect* ctx);
int autoEML(KvFileDetect* ctx);
int autoSGML(KvFileDetect* ctx);
int autoWK(KvFileDetect* ctx);
int autoOpenOffice(KvFileDetect* ctx);
int GetOpenOfficeIDContent(KvFileDetect* ctx, int64_t position, int kind);
int GetCountry(const unsigned char* bytes, int length);
// The country word of a spreadsheet COUNTRY code (a telephone country code).
int countryOfCode(unsigned code);
int dtctACAD(VYR_DTCTINFO* info, KvFileDetect* ctx);
int dtctQXD(VYR_DTCTINFO* info, KvFileDetect* ctx);
void SetCADCountry(VYR_DTCTINFO* info, KvFileDetect* ctx);

// ---- Japanese-market detectors (dtct_japan.cpp) --------------------------
int autoOA2(KvFileDetect* ctx);
int autoOAS(KvFileDetect* ctx);
int autoOAWFMT(KvFileDetect* ctx);
int autoOAWDOC(KvFileDetect* ctx);
int autoOAWGRP(KvFileDetect* ctx);
int autoJXW(KvFileDetect* ctx);
int autoKSWPS(KvFileDetect* ctx, tag_VYR_STORAGE* storage);
void kswpsPassWord(KvFileDetect* ctx, tag_VYR_STORAGE* storage);
int autoDocuWorks(KvFileDetect* ctx);
void xdwPassWord(KvFileDetect* ctx);
int XDWGetWord(const unsigned char* bytes, int fileOrder, int flip);
int XDWGetThree(const unsigned char* bytes, int fileOrder, int flip);
uint32_t XDWGetDWord(const unsigned char* bytes, int fileOrder, int flip);
int GetWPSWord_dtct(const unsigned char* bytes, int littleEndian);
int GetWPSDWord_dtct(const unsigned char* bytes, int littleEndian);

// ---- text and unknown classification (dtct_text.cpp) ---------------------
int dtctUnknown(VYR_DTCTINFO* info, KvFileDetect* ctx);
int WordXMLChk(const unsigned char* bytes, int length);
int ExcelXMLChk(const unsigned char* bytes, int length);
int DtctTxt(VYR_DTCTINFO* info, const char* path);
void getadSubFormat(int32_t* code, char* name, size_t room);
int re_check_text(VYR_DTCTINFO* info, KvFileDetect* ctx, int result);
int is_formatBMP(KvFileDetect* ctx);
int is_formatRIFF(KvFileDetect* ctx);
int is_formatGIF(VYR_DTCTINFO* info, KvFileDetect* ctx);

// ---- utilities (dtct_util.cpp) -------------------------------------------
int GetNext(KvFileDetect* ctx);
// Bounds-checked little-endian readers over the head window: 0 when the
// value does not lie wholly inside the first `limit` bytes.
inline bool inWindow(int64_t offset, int64_t width, int64_t limit)
{
    return offset >= 0 && width >= 0 && offset <= limit && width <= limit - offset;
}
inline unsigned le16(const unsigned char* p)
{
    return p[0] | (unsigned(p[1]) << 8);
}
inline uint32_t le32(const unsigned char* p)
{
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline unsigned be16(const unsigned char* p)
{
    return (unsigned(p[0]) << 8) | p[1];
}
inline uint32_t be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

#endif
