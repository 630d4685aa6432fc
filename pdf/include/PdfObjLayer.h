// The PDF engine's object layer: the byte source over the document's
// current input, memory blocks, tokenizers over the input and over memory,
// value readers, stream helpers, cross-reference tables and streams, object
// access, object streams, repair through the cross-reference checker and
// the stream filter chain; and the readers of the page-content code that
// the object layer calls back (string escapes, stream and string value
// readers, string conversion, the font lookup).
//
// The engine keeps no tree of objects. A reader stands the input in front
// of a value and parses it token by token; a reference is followed by
// moving the input to the object (MovetoObj), which may lie in the file or
// inside an object stream, and put back afterwards. Functions return int
// codes (below) and throw nothing but std::bad_alloc from the standard
// containers.
#ifndef PDF_PDFOBJLAYER_H
#define PDF_PDFOBJLAYER_H

#include "BinaryBuffer.h"
#include "GraphicService.h"
#include "WorkInfoTD.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <iosfwd>
#include <istream>
#include <map>
#include <streambuf>
#include <vector>

namespace DER_OVOZOZUZU {

// Result codes of the object layer. Codec and security results pass through.
enum PfResult {
    PF_OK = 0,
    PF_ENDOBJ = 1,        // a key search met "endobj" first
    PF_ERR_SYNTAX = 1000, // malformed data, no header
    PF_ERR_VERSION = 1001,
    PF_ERR_READ = 1002, // the input ended or failed, or an object is not where it should be
    PF_ERR_FILTER = 2000,
    PF_ERR_MEMORY = 5000,
    PF_ERR_ID = 6000 // an /ID element that is not a string
};

// The step limit of option 0x20000.
constexpr uint32_t PF_OPT_WALK_LIMIT = 0x20000;
constexpr int32_t PF_MAX_STEPS = 0x80000;

// Nesting of object reads (a reader that follows a reference inside an
// object it was moved to) stops at this depth: a damaged file whose values
// refer back to themselves ends with 1002 instead of recursing.
constexpr int PF_MAX_READ_DEPTH = 48;

// ---- byte source -------------------------------------------------------------------

// A read-only stream buffer over bytes in one contiguous block: every byte
// is in the get area, so reading costs no virtual call. Seeking beyond the
// end succeeds and the following read fails, as the engine expects of its
// input.
class PfMemBuf : public std::streambuf
{
public:
    PfMemBuf() = default;
    PfMemBuf(const char* data, size_t n) { reset(data, n); }
    void reset(const char* data, size_t n);

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    int_type pbackfail(int_type c) override;
    std::streamsize showmanyc() override;

private:
    pos_type moveTo(int64_t pos);
    char* base_ = nullptr;
    int64_t size_ = 0;
    int64_t beyond_ = 0; // bytes past the end the position stands at
};

// A memory stream that owns its bytes (an object cut out of an object
// stream); deleted through std::iostream's virtual destructor.
class PfMemStream : public std::iostream
{
public:
    PfMemStream(const char* data, size_t n);
    ~PfMemStream() override;
    const std::vector<char>& bytes() const { return bytes_; }

private:
    std::vector<char> bytes_;
    PfMemBuf buf_;
};

// The document's bytes, read once into memory.
class PfSource
{
public:
    PfSource();
    std::vector<char> bytes;
    PfMemBuf buf;
    std::istream in;
};

// Reads the caller's stream from its current position to its end into
// memory once, and makes that copy the document's input: entry 0 of the
// input-source stack and the current stream. The caller's stream is not
// read again. 0, 1002 when it cannot be read, 5000 when memory runs out.
int pfOpenSource(WorkInfoTD* work, std::istream* in);

int pgetc(std::istream* s, char& c);
int ppushc(std::istream* s, const char& c);
int pfread(void* buffer, const int& size, const int& count, std::istream* s);
int pfseek(std::istream* s, const std::streamoff& pos, const int& origin);
std::streamoff pftell(std::istream* s);
int CheckFile(WorkInfoTD* work, std::istream* s);
int FileIsMemoryStreamBuf(WorkInfoTD* work);

// ---- memory ----------------------------------------------------------------------------

int AllocMem(void** p, int64_t n);
void FreeMemory(void** p);
int ArrayRealloc(void** array, int32_t used, int32_t* capacity, int32_t size, int32_t step);
// Empties the block (its old bytes cleared) with room for n bytes.
int MemInitGrowing(CMemBlockTD* block, int64_t n);
inline int MemInit(CMemBlockTD* block, int64_t n)
{
    // A block already large enough, as text items' blocks mostly are: no
    // call.
    if (!block->data || block->capacity <= 0 || block->capacity <= n)
        return MemInitGrowing(block, n);
    if (block->length > 0)
        std::memset(block->data, 0, static_cast<size_t>(block->length));
    block->position = 0;
    block->length = 0;
    return PF_OK;
}
void MemClear(CMemBlockTD* block);
void MemExchange(CMemBlockTD* a, CMemBlockTD* b);
void MemRewind(CMemBlockTD* block, int flag);
int MemReadChar(CMemBlockTD* block);
// Writes n bytes at the position, the block grown as needed.
int MemWriteDataGrowing(CMemBlockTD* block, const void* bytes, int64_t n);
inline int MemWriteData(CMemBlockTD* block, const void* bytes, int64_t n)
{
    if (n < 1 || !block->data || n >= int64_t(block->capacity) - block->position)
        return MemWriteDataGrowing(block, bytes, n);
    std::memcpy(block->data + block->position, bytes, static_cast<size_t>(n));
    block->position = static_cast<int32_t>(block->position + n);
    block->length = block->position;
    return PF_OK;
}
// Puts n bytes before the block's contents, its storage grown in place
// (a block of hundreds of megabytes is not copied to a second one); the
// position goes to the end.
int MemPrepend(CMemBlockTD* block, const void* bytes, int64_t n);
// Room for n more bytes behind the position, the storage at least doubled
// when it grows (MemWriteData grows it by what is written).
int MemReserveFor(CMemBlockTD* block, int64_t n);
// The same for a writer that fills the room at once and ends what it
// wrote itself: the storage it adds is not cleared.
int MemReserveUncleared(CMemBlockTD* block, int64_t n);

// ---- stream tokenizers -------------------------------------------------------------------

int GetKey(std::istream* s, BinaryBuffer& out);
int GetKeyCSlash(std::istream* s, BinaryBuffer& out);
int GetLongKey(std::istream* s, BinaryBuffer& out, char end);
int FindKey(std::istream* s, const char* key, int stop);
int FindKeyCSlash(std::istream* s, const char* key, int stop);
int FindKeysCSlashInObject(std::istream* s, BinaryBuffer& out,
                           const std::vector<const char*>& keys);
// Literal and hex string bodies: called after the opening delimiter was read.
// A closer that returns the nesting to the depth the call started at ends
// the value; the closer is not part of it ("(a(b)c)" gives a(b)c).
int GetMatchKey(std::istream* s, const char* open, const char* close, BinaryBuffer& out);
int GetMatchNPKey(std::istream* s, const char* open, const char* close, BinaryBuffer& out,
                  int& length);
int GetMatchInfoKey(std::istream* s, const char* open, const char* close, BinaryBuffer& out,
                    int& length);
// The /ID reader's form: started at the opener itself, it returns the whole
// delimited string, both delimiters included.
int GetMatchDelimited(std::istream* s, const char* open, const char* close, BinaryBuffer& out);

int IsKey(const char* a, const char* b);
int IsKey(const BinaryBuffer& a, const char* b);
int IsNum(const char* s);
int IsNum(const BinaryBuffer& s);
int IsNumStr(const char* s, int kind);
int HasPreTag(const char* bytes, int index);
uint16_t GetWord(int order, const char* bytes);
int str2i(const char* s, int kind);
void LShiftOneBit(char* s);
void LShiftOneBit(BinaryBuffer& s);

// ---- value readers ------------------------------------------------------------------------

std::istream& operator>>(std::istream& s, objrTDEx& ref);
std::istream& operator>>(std::istream& s, RectTD& rect);
int ReadIntType(std::istream& s, int& value);
int ReadFloatType(std::istream& s, float& value);
enum ARRAY_TYPE { ARRAY_INT = 0, ARRAY_FLOAT = 1 };
int stringConvertToValue(std::istream* s, float* f, int* i, int kind);
int ReadArray(WorkInfoTD* work, float* values, int n);
// capacity bounds the numbers stored (the numbers beyond it are read over).
int GetArrayIntValue(WorkInfoTD* work, int* values, int capacity);
int GetArrayFloatValue(WorkInfoTD* work, float* values, int capacity);
int GetHexChar(BinaryBuffer& out, const BinaryBuffer& hex, int& length);
int GetContentInfo(WorkInfoTD* work, const objrTDEx* owner, const char* charset, char* destination,
                   int& length, const int& convert);
objrTDEx* getObjectInCatalog(WorkInfoTD* work, const BinaryBuffer& key);
int getObjectClippingPath(WorkInfoTD* work, int** list, int* count);
int GetMaxObjNumber(WorkInfoTD* work);
void StackSift(std::vector<int>& values, int index, int last);
void StackOrder(std::vector<int>& values, int last);
void AddGlobalIndex(WorkInfoTD* work, int kind);
const char* stringcpy(char* destination, const char* source, const unsigned long& n);
const char* stringcat(char* destination, const char* source, const unsigned long& n);
int strncmpnocase(const char* a, const char* b, int n);
int CalUShortLen(const uint16_t* s, int byteFlag);
int CalWcharLen(const uint16_t* s, int byteFlag);
uint16_t* WStrCpy(uint16_t* destination, const uint16_t* source);
int WStrCmp(const uint16_t* a, const uint16_t* b);
int WStrStr(const uint16_t* a, const uint16_t* b);

// ---- stream dictionary helpers --------------------------------------------------------------

int ReadFilterParameter(WorkInfoTD* work, CFilterListTD& list, const BinaryBuffer& key);
int GetStreamStart(WorkInfoTD* work, objrTDEx* ref, CMemBlockTD& block, std::istream* s,
                   int search);
int DelHeadMarkOfFilter(WorkInfoTD* work);
int GetStreamLength(WorkInfoTD* work, objrTDEx ref);
int GetinlineImageLength(WorkInfoTD* work, CMemBlockTD* block, int* position);
int SkipUnknownEntry(WorkInfoTD* work);
int GetAttachmentFileName(WorkInfoTD* work);
// Appends the path of a new, empty temporary file, created exclusively in
// the process's private temporary folder; the caller removes it. 0, or 1005
// when none could be made.
int stGetTempDirectory(BinaryBuffer& out);
int IsStrokeColorKey(const BinaryBuffer& token);
int IsFillColorKey(const BinaryBuffer& token);

// ---- buffer tokenizers -----------------------------------------------------------------------

int GetBufKeyHF(const char* bytes, int* position, int end, BinaryBuffer& out);
int GetBufKey(const char* bytes, int* position, int end, BinaryBuffer& out);
// The content tokenizer: comments are passed over to their line end. A
// token longer than kMaxContentToken (the digits of a hex string, a name or
// a number of 64 KB) is read past to its end, and only its first
// kMaxContentToken + 1 bytes are kept: no operand the page's text needs is
// that long, and the caller tells such a token by its length.
constexpr int kMaxContentToken = 32767;
int GetBufcKeyHF(WorkInfoTD* work, CMemBlockTD* block, int* position, BinaryBuffer& out);
int GetBufLongKey(const char* bytes, int* position, int end, BinaryBuffer& out, char endByte);
int FindBufKey(const char* bytes, int* position, int end, const char* key, int* found);
int GetBufMatchKey(WorkInfoTD* work, int fontIndex, const char* bytes, const char* open,
                   const char* close, BinaryBuffer& out, int* position, int end);

// ---- cross-reference tables and trailers --------------------------------------------------------

int GetXref(WorkInfoTD* work);
int ReadXref(WorkInfoTD* work, int offset, std::vector<XrefLoc>& done, std::deque<int>& pending);
int ReadXref2(WorkInfoTD* work, const XrefLoc& loc);
void TideSourceXref(WorkInfoTD* work);
void pfPutObjEnd(std::vector<VerXRefTD>& tables, std::map<int32_t, objrTDEx>& offsets);
int GetIDInfo(WorkInfoTD* work);

// ---- object access ------------------------------------------------------------------------------

int GetObj(WorkInfoTD* work, int (*reader)(WorkInfoTD*));
int GetObjWithPara(WorkInfoTD* work, int* para, int (*reader)(WorkInfoTD*, int*));
int GetObjWithFilter(WorkInfoTD* work, CFilterListTD* list,
                     int (*reader)(WorkInfoTD*, CFilterListTD*));
int MovetoObj(WorkInfoTD* work, objrTDEx ref);
int SaveFileStatus(WorkInfoTD* work, int push);
void RestoreFileStatus(WorkInfoTD* work, const std::streampos& pos);
int GetObjAryByKeyInSpecifyObj(WorkInfoTD* work, const char* key, objrTDEx obj);
void ProcString(BinaryBuffer& text, int& length);

// ---- cross-reference streams and object streams -------------------------------------------------

int ReadXRefObj(WorkInfoTD* work, std::deque<int>& pending);
int Str2Int(CMemBlockTD& data, int n, int& value);
int AnalySizeObjStream(WorkInfoTD* work);

// ---- repair
// ---------------------------------------------------------------------------------------

int RebuildErrorPDFXRef(WorkInfoTD* work, std::istream& file);

// ---- stream filter chain
// --------------------------------------------------------------------------

int pfReadFilter(WorkInfoTD* work, CFilterListTD* list);
ZtGraphicService_NS::FILTER_TYPE GetFilterType(const char* name);
int IsNeedCompType(int id);
int AddFilter(CFilterListTD* list, ZtGraphicService_NS::FILTER_TYPE id);
int FilterMemBlock_Stream(CMemBlockTD& data, CMemBlockTD& work, CFilterListTD& list);
// One stage, its output held to at most limit bytes (Ft_InflateStreamLimited;
// with cut given, Ft_InflateStreamPrefix, which sets it when the output was
// cut at limit).
int filterStream(CMemBlockTD* in, CMemBlockTD* out, ZtGraphicService_NS::FilterPropTD* stage,
                 ZtGraphicService_NS::GS_ColorSpace* colorSpace, int64_t limit = kFtMaxStreamBytes,
                 bool* cut = nullptr);
int DefilterStream(CMemBlockTD* in, CMemBlockTD* out, ZtGraphicService_NS::FilterPropTD* stage);
int FilterMemBlock_Image(CMemBlockTD& data, CMemBlockTD& work, CFilterListTD& list, void* image,
                         void* colorSpace, int width, int height);

// ---- security handler
// --------------------------------------------------------------------------

// Reads the /Encrypt value at the input (a reference or a direct
// dictionary) into the document's encryption record.
int pfReadEncrypt(WorkInfoTD* work);
int pfGetEncrypt(WorkInfoTD* work);

// Decodes one string written in PDF syntax (literal with escapes or hex)
// found in the first len bytes of src; dst receives at most len bytes.
// Returns the byte count (0 when no string opens before a NUL).
int ChgKeyWord(const unsigned char* src, unsigned char* dst, int len);
int GetASCIIStringD(const unsigned char* src, unsigned char* dst, int len);
int GetHexStringD(const unsigned char* src, unsigned char* dst, int len);

// The exported entries of the security handler (unmangled names; only the
// engine itself calls them). GetFileKey: 0 key stored or nothing to do,
// 1000 a value of the dictionary has a wrong length, 5002 no password
// matches, 3 no key without a password. calPassWordState: what the password
// is (1 to 8, see pcrypt::PDFPassWordTypeOU). DecryptData: stream bytes in
// place, *length the plain length; 0, or 1000 for AES data that does not
// decrypt. DecryptLongString, DecryptString: a string in PDF syntax
// (delimiters included) in str becomes its plain bytes and a NUL; 0, 1000
// no string or an empty one, 5000 out of memory.
extern "C" {
FT_EXPORT int GetFileKey(WorkInfoTD* work, EncryptInfo* info, int usePassword, int unused);
FT_EXPORT int calPassWordState(WorkInfoTD* work, const char* password, unsigned long length);
FT_EXPORT int DecryptData(WorkInfoTD* work, EncryptInfo* info, const objrTDEx* ref,
                          unsigned char* data, int* length);
FT_EXPORT int DecryptLongString(WorkInfoTD* work, EncryptInfo* info, const objrTDEx* ref, char* str,
                                int* length, int scanLimit);
FT_EXPORT int DecryptString(WorkInfoTD* work, EncryptInfo* info, const objrTDEx* ref, char* str,
                            int* length, int scanLimit);
}

// ---- readers of the page-content code
// --------------------------------------------------------------

void GetOctalCode(BinaryBuffer& s, int& length);
void GetNormalCode(BinaryBuffer& s, int& length);
void FilterTheSpecialChar(BinaryBuffer& s, int& length);
int UserDefstricmp(const char* a, const char* b);
int IsContainBuf(const char* text, const char* part);
float DeriveFloatMax(float a, float b);
float DeriveFloatMin(float a, float b);

int ProcUncompressCont(WorkInfoTD* work, CMemBlockTD* block);
// ProcUncompressCont; for content (a page's content stream) a stream that
// decodes past its cap or the page's room keeps what fits, which the page
// then reads (the page's caps say so).
int ProcUncompressContent(WorkInfoTD* work, CMemBlockTD* block, bool content);
// One stream of a page's /Contents array into block (left empty when the
// stream cannot be reached or decoded); 0, or 5000 when memory runs out.
int ProcPageContentStream(WorkInfoTD* work, objrTDEx ref, CMemBlockTD* block);
// A page's content stream read a window at a time (pfContentWindow.cpp).
// After a chain run that left its last stage to be read a piece at a time
// (CFilterListTD::pieces), the stream's first window into the empty block:
// the whole stream when it fits one, else the page's window is opened on
// the block for the rest. 0, or 5000 when memory runs out.
int OpenContentWindow(WorkInfoTD* work, CMemBlockTD* block, CFilterListTD& chain);
// Whether block is the one the page's window is read in.
bool ReadsContentWindow(const WorkInfoTD* work, const CMemBlockTD* block);
// The window's next bytes into block, from its start; the last window ends
// with the line end a loaded stream gets, and closes the window.
int NextContentWindow(WorkInfoTD* work, CMemBlockTD* block);
// Before the page's content block is refilled with its next stream: what
// the running scan has not charged of the block is charged against the
// document's content budget. False when that budget is spent, so that the
// page's content ends there.
bool ContentRefill(WorkInfoTD* work, const CMemBlockTD* block);
// For the tokenizer, before it loads the page's next content stream into
// the page's block: passes over the known text-free streams there (taking
// what they leave behind), as far as the scan's state lets them be passed
// over; pending is the token read ahead of the load, not yet dispatched
// (null when none). Then, once a stream is loaded, ContentStreamLoaded.
void SkipTextFreeStreams(WorkInfoTD* work, const BinaryBuffer* pending);
void ContentStreamLoaded(WorkInfoTD* work, const CMemBlockTD* block, const BinaryBuffer* pending);
int ProcLength(WorkInfoTD* work);
int ProcStreamForCS(WorkInfoTD* work, CMemBlockTD& data, CFilterListTD* chain, int findStream,
                    objrTDEx* ref);
int pfReadDecodeParm(WorkInfoTD* work, CFilterListTD* list);
void SetDefaultPara(ZtGraphicService_NS::FilterPropTD* stage);
int GetStrContent(WorkInfoTD* work, const objrTDEx* ref, char* destination, int& length);
int GetStrContent(WorkInfoTD* work, const objrTDEx* ref, BinaryBuffer& out);

int ConvertOtherCode(BinaryBuffer& text, void* doc, int& length, const char* outputGroup);
int ConvStringOtherA(TxtTD* item, const FontTD& font);
// A text string (UTF-16 with its mark in either byte order, UTF-8 with
// its mark, else PDFDocEncoding) as UTF-16BE units without a mark, for
// text that stands for glyphs and is converted with them. The language
// escapes of UTF-16 text (U+001B ... U+001B) are dropped.
void TextStringToUtf16(const unsigned char* bytes, size_t n, BinaryBuffer& out);
int CompareFontName(WorkInfoTD* work, objrTDEx ref);
// Indexes the font records read since the last call by reference and by
// name, all but the last record (its reader may still set its numbers and
// names); returns how many records the index covers. Whoever looks a font
// up through the index also looks at the records after that count.
size_t SyncFontIndex(WorkInfoTD* work);

// Tables of the engine's single-byte code set: PDFDocEncoding to the code
// set, and the code set to Unicode (the second for English documents).
extern const unsigned char PDFDOC_ENCODING[256];
extern const uint32_t GLYPH_TABLE[256];
extern const uint32_t GLYPH_TABLE_EN[256];

} // namespace DER_OVOZOZUZU

#endif
