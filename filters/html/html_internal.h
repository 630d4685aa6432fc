// The HTML filter's classes: the per-call driver HTMLDATA, the character
// reader and writer over the outside converter, the extractor with its tag
// readers, character references and list/table layout.
//
// A call guesses the page's character set (the caller's language code, a
// sniff of the first 64,000 bytes, then a META charset declaration), decodes
// the page into code points, walks them once and writes the text through a
// writer that converts into the caller's output set. Every routine returns
// 0 or a status code of the protocol.
//
// Code points are held as 32-bit units in the host's byte order: the
// converter reads and writes "ISO-10646-UCS-4" in that order on both sides.
#ifndef VYR_HTML_INTERNAL_H
#define VYR_HTML_INTERNAL_H

#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>

namespace vyrhtml {

constexpr char kLogTag[] = "htm";
constexpr uint16_t kHtmlFormatCode = 1000;

// Option bits of this filter beyond the common ones.
constexpr uint32_t kOptNulBeforeLineEnd = 0x4000000;

// ---- code-point text ----------------------------------------------------

class TUniChar
{
public:
    static int GetLength(const uint32_t* text);
    static int EqualsWithAscii(const uint32_t* text, const char* ascii, int n);
    static int EqualsWithAsciiNoCase(const uint32_t* text, const char* ascii, int n);

private:
    static int EqualsWithAsciiNoCaseSub(const uint32_t* text, const char* ascii, int n,
                                        bool noCase);
};

// A byte block obtained with new[], released with its holder.
class TBytesBlock
{
public:
    explicit TBytesBlock(size_t size) : m_block(new uint8_t[size]), m_size(size) {}
    ~TBytesBlock() { delete[] m_block; }
    uint8_t* Get() const { return m_block; }
    size_t Size() const { return m_size; }

private:
    TBytesBlock(const TBytesBlock&) = delete;
    TBytesBlock& operator=(const TBytesBlock&) = delete;
    uint8_t* m_block;
    size_t m_size;
};

// One use of the outside converter from a source to a destination set.
class TUniFileCConv
{
public:
    TUniFileCConv(const char* srcName, int32_t srcBigEndian, const char* dstName,
                  int32_t dstBigEndian);
    ~TUniFileCConv();
    int GetError() const { return m_error; }
    CCONV_ENCODE& Context() { return m_context; }

private:
    TUniFileCConv(const TUniFileCConv&) = delete;
    TUniFileCConv& operator=(const TUniFileCConv&) = delete;
    int32_t m_error;
    CCONV_ENCODE m_context;
    CCONV_DSTOPTION m_dstOption;
    CCONV_SRCOPTION m_srcOption;
};

// The name of code points in the host's byte order for the converter.
const char* UnitSetName();
int32_t HostIsBigEndian();

// Units of the reader's and writer's buffers: filled up to kBufFill, zero
// beyond (a read past the text sees 0), slid down by kBufSlide once the
// position passes kBufSlideAt.
constexpr int32_t kBufUnits = 0x48200 / 4;
constexpr int32_t kBufFill = 0x12000;
constexpr int32_t kBufSlideAt = 0xC000;
constexpr int32_t kBufSlide = 0x6000;
// Source bytes converted per step of the reader.
constexpr int32_t kReadBlock = 1024;

// Decodes the source file into a sliding window of code points.
class TUniFileReader
{
public:
    TUniFileReader();
    ~TUniFileReader();
    int Attach(const char* path, const char* srcName, int32_t srcBigEndian);
    int Detach();
    int Open(const char* path);
    int Close();
    int Reset(); // the converter's error for the current set
    int IsEOF() { return m_bytesRead >= m_fileSize && m_blockLen == 0 && m_pos >= m_count; }
    int GetUniChar(uint32_t* c);
    uint32_t GetUniChar()
    {
        uint32_t c;
        GetUniChar(&c);
        return c;
    }
    int IncPos(int n)
    {
        if (n == 1 && m_pos < m_count && m_pos < kBufSlideAt) {
            ++m_pos;
            ++m_absPos;
            return 1;
        }
        return IncPosSlow(n);
    }
    int DecPos(int n);
    const uint32_t* GetUniPtr()
    {
        if (m_pos >= m_count || m_pos >= kBufSlideAt)
            FillBuffer();
        return m_buffer + m_pos;
    }
    int64_t GetAbsolutePos() const { return m_absPos; }
    int GetCurrentRest() const { return m_count - m_pos; }
    int GetError() const { return m_error; }
    int IsOK() const { return m_error == 0; }
    int EqualsWithAscii(const char* ascii, int n)
    {
        return TUniChar::EqualsWithAscii(GetUniPtr(), ascii, n);
    }
    int EqualsWithAsciiNoCase(const char* ascii, int n)
    {
        return TUniChar::EqualsWithAsciiNoCase(GetUniPtr(), ascii, n);
    }
    void SetSrcGroupName(const char* name) { m_srcName = name ? name : ""; }
    void SetSrcBigEndian(int32_t bigEndian) { m_srcBigEndian = bigEndian; }
    const std::string& GetSrcGroupName() const { return m_srcName; }

private:
    TUniFileReader(const TUniFileReader&) = delete;
    TUniFileReader& operator=(const TUniFileReader&) = delete;
    void Init();
    void FillBuffer();
    int ConvertBlock();
    int IncPosSlow(int n);

    int32_t m_pos;
    int64_t m_absPos;
    int32_t m_count;
    int64_t m_bytesRead; // source bytes consumed by the conversion
    int64_t m_fileSize;
    FILE* m_file;
    std::string m_path;
    std::string m_srcName;
    int32_t m_srcBigEndian;
    int32_t m_error;
    uint32_t* m_buffer;
    TUniFileCConv* m_conv;
    // Source bytes read from the file but not yet consumed, from m_bytesRead.
    uint8_t m_block[kReadBlock];
    int32_t m_blockLen;
};

// Collects code points, turns line ends into the caller's kind, converts
// into the output set and writes to the output file or stream.
class TUniFileWriter
{
public:
    TUniFileWriter();
    ~TUniFileWriter();
    void setTextInfo(const TEXTINFO_V5* ti) { m_textInfo = ti; }
    int Attach(const char* path, const char* dstName, int32_t dstBigEndian, uint32_t option);
    int Attach(std::ostream* stream, const char* dstName, int32_t dstBigEndian, uint32_t option);
    int Detach();
    int PutUniChar(uint32_t c, int flush)
    {
        if (m_error)
            return m_error;
        m_justCRLF = c == 0x0A;
        m_justTab = c == 0x09;
        m_justAsteriskOrPeriod = c == '*' || c == '.';
        m_justSpace = c == ' ';
        m_buffer[m_count++] = c;
        ++m_absPos;
        if (flush && WriteBuffer(m_count) != 0)
            return m_error;
        if (m_count >= kBufSlideAt)
            FlushBuffer(0);
        return m_error;
    }
    int PutUniPtr(const uint32_t* text, int n);
    int PutAsciiPtr(const char* ascii, int n);
    int PutCRLF();
    int PutTab(int n);
    int IsJustCRLF() const { return m_justCRLF; }
    int IsJustTab() const { return m_justTab; }
    int IsJustAsteriskOrPeriod() const { return m_justAsteriskOrPeriod; }
    int IsJustSpace() const { return m_justSpace; }
    int GetCurrentCollect() const { return m_count; }
    const uint32_t* GetBackUniPtr(int n) const;
    int64_t GetAbsolutePos() const { return m_absPos; }
    int GetError() const { return m_error; }
    int IsOK() const { return m_error == 0; }
    bool CreatedFile() const { return m_createdFile; }
    int WriteBuffer(int n);
    int FlushBuffer(int final);

private:
    TUniFileWriter(const TUniFileWriter&) = delete;
    TUniFileWriter& operator=(const TUniFileWriter&) = delete;
    void Init();
    int SetupSub(const char* dstName, int32_t dstBigEndian, uint32_t option);
    int Open(const char* path);
    int Close();
    int Emit(const uint8_t* bytes, int32_t n);

    const TEXTINFO_V5* m_textInfo;
    int32_t m_count;
    int32_t m_written;
    int64_t m_absPos;
    int64_t m_total; // bytes the conversion produced
    FILE* m_file;
    std::ostream* m_stream;
    uint32_t* m_buffer;
    std::string m_path;
    std::string m_dstName;
    int32_t m_dstBigEndian;
    uint32_t m_option;
    int32_t m_error;
    TUniFileCConv* m_conv;
    int32_t m_justCRLF;
    int32_t m_justTab;
    int32_t m_justAsteriskOrPeriod;
    int32_t m_justSpace;
    int32_t m_startOfOutput;
    bool m_attached;
    bool m_createdFile; // an output file was created by this writer
    uint32_t m_lineEnd[2];
    int32_t m_lineEndLen;
};

// ---- character references ------------------------------------------------

struct CHARREFS {
    const char* name;
    uint16_t code;
};
extern const CHARREFS theChrefs[];
extern const int kChrefCount;

constexpr int kHashBuckets = 200;

struct node {
    node* left;
    node* right;
    char* name;
    uint16_t code;
};

int hash(const char* name);
int insertHash(node** buckets, const CHARREFS* row);
uint16_t srcHash(node** buckets, const char* name);
void KillHash(node* root);
int itoch(int value, char* out, int base, int radix);

// ---- lists ----------------------------------------------------------------

struct TStatusOfLI {
    int32_t indent;
    int32_t type;
    int32_t state;
    int32_t nextNumber;
    char digits[12];
    int32_t kind;
    int32_t compact;
    int32_t savedCompact;
    int32_t inTable;

    void Init();
    static void InitArray(TStatusOfLI* first, int count);
};

constexpr int kListLevels = 128;

// Element ids: positions in the alphabetical list of the HTML 4.01
// elements, and 92/93 for the comment delimiters.
enum ElemId {
    kElemNone = 0,
    kElemAddress = 4,
    kElemBlockquote = 12,
    kElemBr = 14,
    kElemCaption = 16,
    kElemCite = 18,
    kElemCode = 19,
    kElemCol = 20,
    kElemColgroup = 21,
    kElemDd = 22,
    kElemDir = 25,
    kElemDiv = 26,
    kElemDl = 27,
    kElemDt = 28,
    kElemFieldset = 30,
    kElemForm = 32,
    kElemH1 = 35,
    kElemH6 = 40,
    kElemHr = 42,
    kElemHtml = 43,
    kElemKbd = 50,
    kElemLegend = 52,
    kElemLi = 53,
    kElemLink = 54,
    kElemMenu = 56,
    kElemMeta = 57,
    kElemOl = 61,
    kElemOption = 63,
    kElemP = 64,
    kElemPre = 66,
    kElemScript = 70,
    kElemSpan = 73,
    kElemStyle = 76,
    kElemTable = 79,
    kElemTbody = 80,
    kElemTd = 81,
    kElemTextarea = 82,
    kElemTfoot = 83,
    kElemTh = 84,
    kElemThead = 85,
    kElemTitle = 86,
    kElemTr = 87,
    kElemUl = 90,
    kElemVar = 91,
    kElemComment = 92,
    kElemCommentEnd = 93
};

struct ELEMENT {
    const char* name;
    int id;
};
extern const ELEMENT theElements[];

class HTMLDATA;

// Walks the decoded page once and writes its text.
class THtmlExtractor
{
public:
    THtmlExtractor();
    ~THtmlExtractor();
    void Setup(HTMLDATA* driver);
    int Extract();

    // encoding declaration and tag readers
    int IrsFindCharset();
    int Htm_getcharset();
    void TakeDeclaredSet(const char* value);
    int GetElemType();
    void TakeCharsetLabel();
    std::string ReadXmlDeclarationEncoding();
    bool ReadMetaCharset();
    int SkipTagRest();
    int HtmlElemSeek(const char* text);
    int HtmlAttrSeek(const char* name);
    int ReaderPosEqualsAttributeName(const char* name, int* length);
    static int IsBlank(uint32_t c);

    // character references
    int CrStringToUCS4(node** buckets, uint32_t* code);
    int CvtDecChToUCS4(uint32_t* code);
    int CvtHexChToUCS4(uint32_t* code);
    static uint32_t GetDWordFromDec(const char* digits, int count);
    static uint32_t GetDWordFromHex(const char* digits, int count);
    static int IsReturnCode(uint32_t c);

private:
    THtmlExtractor(const THtmlExtractor&) = delete;
    THtmlExtractor& operator=(const THtmlExtractor&) = delete;
    void Init();

    int Walk();
    int Tag();
    int StartTag(int id);
    void EndTag(int id);
    int Reference();
    void PutVisible(uint32_t c);
    int StepCounter(int32_t* counter);
    void Log(const char* format, int value);
    void LogText(const char* text);
    int BuildHash();
    void ReleaseHash();

    // line ends
    void Break();
    void HardLineEnd();
    void SoftBreak();

    // layout (lists, tables, blockquotes)
    void ResetLists();
    // The current level's entry; whoever takes it may change it, so the
    // table is no longer in its reset state.
    TStatusOfLI& Current()
    {
        m_listsDirty = true;
        return m_lists[m_level];
    }
    const TStatusOfLI& Peek() const { return m_lists[m_level]; }
    void Paragraph();
    void LineBreak();
    void PreIndent();
    int QuoteIndent() const;
    void PutIndent(int tabs);
    void BlockquoteStart();
    void BlockquoteEnd();
    void TableStart();
    void TableEnd();
    void RowStart();
    void RowEnd();
    void CellStart();
    void ListPop();
    void ListPush(int id);
    void Item();
    void Term();
    void Definition();
    void ItemEnd();
    void ListEnd();
    void DefinitionListEnd();
    void WriteMarker(TStatusOfLI& li);
    int AttrFromTagStart(const char* name, int64_t tagStart);

    HTMLDATA* m_driver;
    TUniFileReader* m_reader;
    TUniFileWriter* m_writer;

    // walk
    int32_t m_afterTag; // the last thing read was a tag
    int32_t m_swallow;  // the last tag wrote something: white space after it vanishes
    int32_t m_pendingSpace;
    int32_t m_preDepth;
    int32_t m_textareaDepth;
    int32_t m_titleState; // 0 none, 1 open, 2 brace written
    int32_t m_hashBuilt;
    node* m_buckets[kHashBuckets];

    // layout
    TStatusOfLI m_lists[kListLevels];
    bool m_listsDirty; // an entry differs from its reset state
    int32_t m_level;
    int32_t m_listMode;
    int32_t m_cellListCount;
    int32_t m_tableDepth;
    int32_t m_cellCount;
    int32_t m_bqFlag;
    int32_t m_bqClosed;
    int32_t m_bqDepth;
};

// ---- encoding guess (raw bytes) -------------------------------------------

int CheckHtmlEncode(CCONV_ENCODE* record, HTMLDATA* driver);
int in(CCONV_ENCODE* record, uint8_t* c);
int isASCII(unsigned char c);
int is2022JP(CCONV_ENCODE* record);
void ToUpperString(char* text);

// ---- the driver -------------------------------------------------------------

class HTMLDATA
{
public:
    HTMLDATA();
    ~HTMLDATA();
    int Setup(const char* srcPath, const char* dstPath, const TEXTINFO_V5* ti, const char* langName,
              int langCode, OleErrCallback cb);
    int Setup(const char* srcPath, std::ostream* stream, const TEXTINFO_V5* ti,
              const char* langName, int langCode, OleErrCallback cb);
    int GetHtmTextCont();

    void Log(const char* format, int value);
    void LogText(const char* text);
    void SetSourceSet(const char* name)
    {
        std::snprintf(m_srcInfo->GroupName, sizeof m_srcInfo->GroupName, "%.*s",
                      static_cast<int>(sizeof m_srcInfo->GroupName) - 1, name);
    }
    bool SourceSetIs(const char* name) const
    {
        return VYR_stricmp(m_srcInfo->GroupName, name) == 0;
    }

    const char* m_srcPath;
    const char* m_dstPath;
    char m_charset[64];
    int32_t m_langCode;
    int32_t m_defaultLangCode; // the caller's DefLangName as a code, 0 none
    int32_t m_walkCounter;
    int32_t m_cellWalkCounter;
    FILE* m_log;
    char m_logName[1040];
    TEXTINFO_V5* m_srcInfo; // GroupName: the source set; bBigEndian its byte order
    const TEXTINFO_V5* m_textInfo;
    std::ostream* m_stream;
    TUniFileReader* m_reader;
    TUniFileWriter* m_writer;
    THtmlExtractor* m_extractor;
    uint32_t m_option;
    TEXTINFO_V5 m_ownInfo; // the caller's record with its names surely ended

private:
    HTMLDATA(const HTMLDATA&) = delete;
    HTMLDATA& operator=(const HTMLDATA&) = delete;
    void Init();
    int SetupSub(const char* srcPath, const TEXTINFO_V5* ti, const char* langName, int langCode,
                 OleErrCallback cb);
};

int kill0file(const char* path);

// Whether a set name is one of the names, without regard to ASCII case.
inline bool NameIsAnyOf(const char* value, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (VYR_stricmp(value, n) == 0)
            return true;
    return false;
}

} // namespace vyrhtml

#endif
