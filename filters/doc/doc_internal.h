// The Word filter's per-call context BIGBUS and the routines that share it.
//
// One request runs InitWordDoc, GetDocOutline, GetDocText and CleanAll in
// this order on one context (doc_walk.cpp); the entries around them are in
// doc_entry.cpp. Every routine returns 0 or a status code of the protocol;
// memory exhaustion surfaces as std::bad_alloc and becomes 12 at the entry.
//
// Positions: a CP counts characters of the document's text; an FC or "byte
// offset" is a position in the stream "WordDocument". Every offset, length
// and count read from the file is checked against what is really there in
// 64-bit arithmetic before it is used.
#ifndef VYR_DOC_INTERNAL_H
#define VYR_DOC_INTERNAL_H

#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

namespace MsOleCompNS {
class MsOleCompFile;
}

namespace vyrdoc {

constexpr char kEngineTag[] = "doc";

// The streams a Word document is read from.
enum WordStreamKind { kStreamMain = 1, kStreamData = 2, kStreamTable = 3 };

// Field collection buffers hold this many bytes at most; longer fields are cut.
constexpr uint32_t kFieldBufMax = 65536;
// Chunk of piece text handed to the text writer at once (bytes, even).
constexpr uint64_t kTextChunk = 256 * 1024;
// Word 97 chunks are read and written in slices of this size (dividing
// kTextChunk), so that the buffers the writer touches stay small.
constexpr uint64_t kTextSlice = 64 * 1024;
// Marks an absent story start, an unused header-table entry.
constexpr uint32_t kNone = 0xFFFFFFFF;

// Bytes for text on its way out: it grows without zeroing what it gains,
// because every byte is written before it is read, and a large buffer
// zeroed for every piece costs more than the conversion.
class TextBuffer
{
public:
    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    // Room for at least n bytes in all; the content is kept.
    void reserve(size_t n)
    {
        if (n <= capacity_)
            return;
        size_t cap = std::max(n, capacity_ + capacity_ / 2);
        std::unique_ptr<uint8_t[]> grown(new uint8_t[cap]);
        if (size_ > 0)
            std::memcpy(grown.get(), bytes_.get(), size_);
        bytes_ = std::move(grown);
        capacity_ = cap;
    }
    // The first n bytes, their content left to the caller.
    uint8_t* prepare(size_t n)
    {
        size_ = 0;
        reserve(n);
        size_ = n;
        return bytes_.get();
    }
    // Appends without checking: the caller reserved the room.
    void put(uint8_t c) { bytes_[size_++] = c; }
    void append(const uint8_t* p, size_t n)
    {
        std::memcpy(bytes_.get() + size_, p, n);
        size_ += n;
    }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

inline uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// One stream of the document, open on one of the two back ends.
class DocStream
{
public:
    virtual ~DocStream() = default;
    virtual int64_t size() const = 0;
    // Bytes read at offset (fewer at the end of the stream, -1 on failure).
    virtual int64_t readAt(uint64_t offset, void* buf, uint64_t n) = 0;
    virtual int number() const = 0;
};

// A copy of a bin table (PlcBteChpx or PlcBtePapx) with its geometry.
struct BinTable {
    std::vector<uint8_t> Table;
    uint32_t TableN = 0;   // bins the table's size lays out: (lcb - 4) / (4 + PnSize)
    uint32_t BinCount = 0; // bins in use (Word 6/95: also bounded by the FIB's count)
    uint32_t PnSize = 4;   // 4 (Word 97) or 2 (Word 6/95) bytes per page number
    uint32_t LastBin = 0;  // the bin found last, tried first by the next lookup

    uint32_t fcAt(uint32_t i) const { return Le32(&Table[4 * static_cast<size_t>(i)]); }
    uint32_t pageOf(uint32_t bin) const;
};

// A 512-byte formatted disk page of "WordDocument", remembered by number.
struct FkpPage {
    uint32_t Number = kNone;
    uint8_t Bytes[512];
};

// An embedded-object reference found in the character runs.
struct OLEtag {
    uint32_t Pos;      // byte offset of the end of the run that carries it
    uint32_t ObjectId; // names the object's storage "_<ObjectId>"
};

// One run of the outline: a byte range of "WordDocument".
struct OutlineRun {
    uint32_t Start;
    uint32_t End;
};

// One piece of the piece map of a complex document.
struct MapPieceEntry {
    int64_t RawFc;
    int32_t PrmComplex;
    int32_t PrmIsprm;
    int32_t PrmVal;
    int32_t PrmComplex2;
    int32_t PrmIgrpprl;
};

// One piece of a document that is not complex, as the header-table
// conversion sees it: its length in characters and their width.
struct HDFTLONG {
    uint32_t Length; // CP length of the piece
    int32_t Wide;    // 1: 16-bit characters
    int32_t IsPiece; // 1 for a piece; the story boundaries merged with them carry 0
};

// A converter record of the outside converter with its carried state.
struct Converter {
    CCONV_ENCODE State;
    bool Ready = false;
    std::string Source; // set name last given to cconvChgCharset
    int SourceBig = -1;
    int SourceWidth = 1;

    Converter() { std::memset(&State, 0, sizeof State); }
    ~Converter() { close(); }
    void close()
    {
        if (Ready)
            cconvTermConvert(&State);
        Ready = false;
        Source.clear();
        SourceBig = -1;
    }
};

struct BIGBUS {
    BIGBUS() = default;
    ~BIGBUS();
    BIGBUS(const BIGBUS&) = delete;
    BIGBUS& operator=(const BIGBUS&) = delete;

    // ---- entries (doc_entry.cpp) ----
    std::string InPath;
    std::string OutName;
    FILE* OutFile = nullptr;
    bool OwnOutFile = false;
    char CurCharset[32] = {};
    char GroupName[32] = {};
    char DefLangName[32] = {};
    int32_t BigEndian = 0;
    uint32_t Option = 0;
    uint32_t Option1 = 0;
    uint64_t OutBytes = 0;
    int32_t LimitHit = 0;
    FILE* LogHandle = nullptr;
    int32_t InStorage = 0;
    VYR_DOCINFO* DocInfo = nullptr;
    TEXTINFO_V5* TextInfo = nullptr; // the caller's, handed on to children
    TEXTINFO_V5 OwnTextInfo = {};    // a terminated copy for the converter
    int32_t ExtractObjects = 0;
    int32_t RefuseObjects = 0;
    int32_t ContinueParent = 0;
    int32_t GoOnAfterChildError = 0;
    int32_t LineEndKind = 1;
    int32_t LimitOn = 0;
    uint64_t Limit = 0;
    int32_t WalkLimit = 0;
    int32_t BomPending = 0;
    FEN* Fen = nullptr;
    int32_t HasParentFen = 0;
    int32_t ChildError = 0;
    int32_t TextWritten = 0;
    uint64_t InSize = 0;
    std::ostream* OutStream = nullptr;
    int32_t ToStream = 0;
    OleErrCallback Callback = nullptr;
    int32_t LastChildResult = 0;

    // ---- stream access (doc_stream.cpp) ----
    // Storage: the root storage of the outside back end, the storage a
    // parent handed in, or (password back end) the root opened only for
    // the embedded objects, which are stored unencrypted.
    tag_VYR_STORAGE* Storage = nullptr;
    bool OwnStorage = false;
    DocStream* Streams[4] = {}; // by WordStreamKind
    // The decrypting compound file of a document opened with a password.
    MsOleCompNS::MsOleCompFile* Decrypter = nullptr;
    // 1 when the streams come through the decrypting open of the
    // Decrypter, which hands encrypted streams back decrypted: a
    // little-endian Word 97-2003 document opened with a password. Other
    // documents opened with a password are read as stored (0).
    int32_t UseDecrypter = 0;
    int32_t OpenError = 0; // the decryption layer's error of the last failed stream open

    // ---- identification, FIB, piece table (doc_fib.cpp) ----
    int32_t WordVersion = 0;
    int32_t FileLittleEndian = 1;
    int32_t CpuBigEndian = 0;
    int32_t TextSwap = 0; // source byte order of 16-bit document text: 1 big-endian
    int32_t NarrowText95 = 0;
    char DocCharset[32] = {};
    // The set Word 6/95 one-byte text is read in: the one the document
    // names (ChooseNarrowCharset95), else the caller's.
    char NarrowCharset[32] = "ISO-8859-1";
    uint16_t FibChse = 0, FibLid = 0;
    uint32_t fcSttbfffn = 0, lcbSttbfffn = 0;
    // Text bytes of the runs that name a font (sprmCFtc) or a language
    // (sprmCLid), by font number and language id; filled by the outline.
    std::vector<std::pair<uint16_t, uint64_t>> RunFonts95, RunLids95;
    std::string TableName;
    uint32_t fcMin = 0, fcMac = 0;
    uint32_t ccpText = 0, ccpFtn = 0, ccpHdd = 0, ccpMcr = 0, ccpAtn = 0, ccpEdn = 0;
    uint32_t ccpTxbx = 0, ccpHdrTxbx = 0;
    // Where the story lengths the FIB states put the end of the stories,
    // when that passes the text the pieces hold (the lengths were cut to
    // end with the text, TextEnd characters); 0 otherwise.
    uint64_t StatedStoriesEnd = 0, TextEnd = 0;
    uint32_t fcClx = 0, lcbClx = 0, fcDggInfo = 0, lcbDggInfo = 0;
    uint32_t fcPlcfBteChpx = 0, lcbPlcfBteChpx = 0, fcPlcfBtePapx = 0, lcbPlcfBtePapx = 0;
    uint32_t fcPlfLst = 0, lcbPlfLst = 0, fcPlfLfo = 0, lcbPlfLfo = 0;
    uint32_t fcPlcfHdd = 0, lcbPlcfHdd = 0, fcStshf = 0, lcbStshf = 0;
    uint16_t FibFlags = 0;
    int32_t Complex = 0;
    int32_t WhichTable = 0;
    int32_t Encrypted95 = 0;
    uint32_t fcPlcfsed = 0, lcbPlcfsed = 0;
    uint16_t cpnBteChp = 0, cpnBtePap = 0;
    std::vector<uint32_t> PieceCp; // n + 1 boundaries
    std::vector<uint32_t> PieceFc; // n raw fc values
    uint32_t PieceCount = 0;
    uint64_t StoryCp[8] = {}; // first CP of each story, kNone when absent
    // The piece whose first CP is the story's first CP (0 when none is)
    uint32_t StoryPiece[8] = {};
    std::vector<uint32_t> MapStart, MapLength, MapFcSorted;
    std::vector<MapPieceEntry> MapPiece;
    uint32_t MapCount = 0;
    BinTable ChpBins, PapBins;
    uint32_t WalkSteps = 0;

    // ---- runs and outline (doc_runs.cpp) ----
    std::vector<OutlineRun> SpecialRuns;
    uint32_t SpecialCursor = 0;
    uint64_t SpecLastPos = 0;
    std::vector<OLEtag> ObjList;
    std::unordered_set<uint32_t> ObjSeen;
    // objects handed to the dispatcher so far: the number of the next one
    int32_t ObjHanded = 0;
    FkpPage PageCache[4];
    uint32_t PageCacheNext = 0;
    // the run that answered the last deleted-text question
    uint32_t DelRunStart = 1, DelRunEnd = 0;
    int32_t DelRunAnswer = 0;
    uint32_t LookupRunCount = 0, LookupRunIndex = 0;
    uint64_t LookupRunStart = 0, LookupRunEnd = 0;
    // The piece-modifier test of complex documents: the CLX read again on
    // the first piece that needs it, with the offsets of its Prc entries,
    // kept for the later pieces; the piece answered last and its answer,
    // which is set aside (text is judged by its character runs alone).
    std::vector<uint8_t> ClxCopy;
    std::vector<uint32_t> PrcAt;
    bool ClxLoaded = false;
    uint32_t CompPiece = kNone;
    int32_t CompAnswer = 0;
    // Per style index, 1 when the style's character properties mark
    // deletion. The style sheet is not read, so the table stays empty.
    std::vector<uint8_t> StyleDeleted;

    // ---- output (doc_output.cpp) ----
    Converter Conv; // document text
    TextBuffer ConvCopy, ConvOut;
    std::vector<uint8_t> ConvNarrow;
    int32_t ConvCarry[2] = {};
    bool CrlfReady = false; // the converted line end is cached
    std::vector<uint8_t> CrlfBytes;
    bool BomReady = false;
    std::vector<uint8_t> BomBytes;

    // ---- text writer (doc_writer.cpp) ----
    int32_t TextMode = 1;
    int32_t InCode = 0;
    int32_t Nested = 0;
    std::vector<uint8_t> ResultBuf, ResultSpec, CodeBuf, CodeSpec;
    uint32_t ResultLen = 0, CodeLen = 0;
    int32_t PieceWide = 0;
    int32_t HdrReady = 0;
    int32_t CurHdr = 0;
    int32_t InHdrSegment = 0;
    uint32_t HdrCharCount = 0;
    int32_t InHeaderStory = 0;
    int32_t PrevChar = -1;       // the character before the buffer, within one piece
    std::vector<uint8_t> Gather; // scratch of the Word 6/95 writers
    TextBuffer GatherText;       // ordinary text gathered for one conversion
    int32_t GatherPending = 0;   // text gathered since the last flush (part may be written)
    int32_t GatherWide = 0;

    // ---- document walk (doc_walk.cpp) ----
    std::vector<uint32_t> HdrLen;
    int32_t HdrCount = 0;
    std::vector<uint32_t> HdrAux;
    int32_t HdrAuxCount = 0;
    int32_t HdrMultiSection = 0;
    uint32_t HdrEntry7 = 0;
    // The byte range of the header stories of a document that is not
    // complex, in the positions the header-table conversion lays the text
    // out at (PieceTextPos).
    uint64_t HdrTextStart = 0, HdrTextEnd = 0;
    // Per piece of the main text and footnotes except the last piece, when
    // its CP length is not a multiple of 256: 256 minus the remainder,
    // summed for 8-bit and 16-bit pieces (GetHdftLong).
    uint32_t GapNarrow = 0, GapWide = 0;
    // Where the conversion lays each piece's text out: the first piece at
    // its byte offset, each next one behind the bytes and the gap of the
    // one before it. A document stored that way has its pieces there; one
    // stored otherwise is still measured consistently.
    std::vector<uint64_t> PieceTextPos;
    std::vector<char> HdrKind95;
    int32_t HdrKindCount95 = 0;
    uint32_t CurPiece = 0;
    uint64_t CurTextPos = 0; // byte offset of the buffer being written
    uint64_t CurCp = 0;      // character position of its first character
    std::vector<uint8_t> PieceText;

    // ---- Word 6/95 (doc_word6.cpp) ----
    std::vector<uint32_t> SedCp;
    struct Sed {
        uint32_t FcSepx;
        uint16_t FnMpr;
        uint32_t FcMpr;
    };
    std::vector<Sed> SedTable;
    uint32_t SedCount = 0;
    uint32_t CurSection = 0;

    // ---- WordArt (doc_wordart.cpp) ----
    int32_t DataOpen = 0;
    uint64_t DataLength = 0;

    bool isWord95() const { return WordVersion == 95; }
    bool walkStep()
    {
        // Under the walk-limit option a structure walk stops quietly after
        // QF_WALK_LIMIT steps; the caller resets WalkSteps when it starts.
        return !WalkLimit || ++WalkSteps <= QF_WALK_LIMIT;
    }
};

// ---- stream access (doc_stream.cpp) ----
int OLE_open(BIGBUS* b, const char* path, const char* password);
int OLE_close(BIGBUS* b);
// The storage the embedded objects are looked up in: the document's own
// storage, or for a document opened with a password the root storage of
// the same file, opened on first use; null when it cannot be opened.
tag_VYR_STORAGE* OLE_objectRoot(BIGBUS* b);
// Whether "WordDocument", as stored, starts with the identifier of a
// little-endian Word 97-2003 document, the one layout whose encryption the
// decryption layer reads.
bool IsLittleEndianWord97(const MsOleCompNS::MsOleCompFile& file);
bool OLE_openStream(BIGBUS* b, int kind, const char* name);
void OLE_closeStream(BIGBUS* b, int kind);
int64_t OLE_getStreamSize(BIGBUS* b, int kind);
// The length of the kind's stream, 0 when it is not open.
uint32_t GetStreamLength(int kind, BIGBUS* b);
// The size of the input file (InPath), negative when it cannot be measured.
int64_t VYR_GetFileSize(BIGBUS* b);
bool isStream(const BIGBUS* b, int kind);
bool checkStmTbl(const BIGBUS* b);
// Reads n bytes at offset of the kind's stream into out (resized to n).
// 0; 25 when the range is not wholly inside the stream or a read comes short.
int ReadBuf(BIGBUS* b, int kind, uint64_t offset, uint64_t n, std::vector<uint8_t>& out);
// As ReadBuf into a caller's buffer.
int ReadInto(BIGBUS* b, int kind, uint64_t offset, uint64_t n, uint8_t* out);

// ---- identification, FIB, piece table (doc_fib.cpp) ----
int IdentifyAndReadTables(BIGBUS* b);
int ReadFIB(BIGBUS* b);
int ReadPieceTable(BIGBUS* b);
int ReadPLCF(BIGBUS* b, const uint8_t* plcPcd, uint32_t n);
// Walks a CLX and decodes every Pcdt into the piece table; 0 or 3002.
int ParseClx(BIGBUS* b, const uint8_t* clx, uint32_t lcbClx, bool walkLimit);
uint32_t TransFC2Offset(uint32_t fc);
inline uint32_t pcd2fc(uint32_t fc)
{
    return TransFC2Offset(fc);
}
int IsFC2Unicode(uint32_t fc);
uint32_t vbfcget(uint32_t v);
int Getpcd(BIGBUS* b);
int GetChp97(BIGBUS* b);
int GetPAP97(BIGBUS* b);

// ---- story starts (doc_stories.cpp) ----
// Stories in the order of ccp: main text, footnotes, headers, macro,
// annotations, endnotes, text boxes, header text boxes.
// The first CP of each story from the story counts (kNone for a story
// without characters, and always for the macro story, whose count is not
// added into the starts behind it), and for each story the last piece
// boundary among pieceCp[0 .. pieceCount - 1] equal to its start (the
// first story in order taking a boundary that several starts share; 0 when
// none is equal, and always 0 for the main text).
void StoryStarts(const uint32_t ccp[8], const uint32_t* pieceCp, uint32_t pieceCount,
                 uint64_t storyCp[8], uint32_t storyPiece[8]);
// Fills StoryCp and StoryPiece; always 0.
int SetTextPos(BIGBUS* b);
uint64_t StoryLength(const BIGBUS* b, int story);
// First CP of a story, 0xFFFFFFFF when the document has none.
uint32_t GetMainTextCP(BIGBUS* b);
uint32_t GetFootNoteCP(BIGBUS* b);
uint32_t GetHeaderCP(BIGBUS* b);
uint32_t GetMacroCP(BIGBUS* b);
uint32_t GetAnnotationCP(BIGBUS* b);
uint32_t GetEndNoteCP(BIGBUS* b);
uint32_t GetTextBoxCP(BIGBUS* b);
uint32_t GetHeaderTextBoxCP(BIGBUS* b);
// The distance between two numbers.
uint32_t Max_Min(uint32_t a, uint32_t b);

// ---- runs and outline (doc_runs.cpp) ----
int GetDocOutline(BIGBUS* b);
int getsprm97(BIGBUS* b, const uint8_t* chpx, uint32_t avail, uint32_t fcEnd);
// The font (sprmCFtc) and language (sprmCLid) a Word 6/95 run names, -1
// for none.
struct RunFont95 {
    int32_t ftc = -1;
    int32_t lid = -1;
};
int getsprm95(BIGBUS* b, const uint8_t* chpx, uint32_t avail, uint32_t fcEnd,
              RunFont95* font = nullptr);
int GetMarkdel(BIGBUS* b, uint64_t offset);
// The piece-modifier test of complex documents, on piece CurPiece: 1 when
// its modifier marks the piece's text as deleted.
int GetComp(BIGBUS* b);
int GetComp95(BIGBUS* b);
// The same for a modifier that names a Prc of the CLX.
int seekcom(BIGBUS* b);
int seekcom95(BIGBUS* b);
uint16_t cbget(const uint8_t* p);
// 1 when the character properties of style istd mark deletion.
int PutStylechp(BIGBUS* b, uint16_t istd);
// The opcode that entry isprm of the single-property modifier's table
// stands for; 0 for entries the table leaves empty.
uint16_t Prm0Sprm(uint32_t isprm);
int GetChp95(BIGBUS* b);
int GetPAP95(BIGBUS* b);
// Operand bytes after a Word 6 sprm's opcode (0 for unknown sprms).
uint8_t Word6OperandLength(uint8_t sprm);
// Frees the list of embedded-object references.
void FreeOleTag(BIGBUS* b);
// A page of "WordDocument" by number, through the context's page cache;
// null when it does not lie wholly inside the stream.
const uint8_t* LoadPage(BIGBUS* b, uint32_t pageNumber, int* status);

// ---- output (doc_output.cpp) ----
int IsCPUBigEndian();
void SetGroupName(BIGBUS* b, const char* name);
int WriteDiskFile(BIGBUS* b, const uint8_t* bytes, uint64_t n);
// As WriteDiskFile; strip false for text that holds no control character
// but TAB, CR and LF already (the text writer's gathered runs).
int WriteText(BIGBUS* b, const uint8_t* bytes, uint64_t n, bool strip);
int myfwrite(BIGBUS* b, const void* data, uint64_t n);
int WriteBOM(BIGBUS* b);
int WriteCRLF(BIGBUS* b);
int WriteCRLF0x00(BIGBUS* b);
int WriteUCS(BIGBUS* b, uint16_t c);
// Converts units (16-bit, host order) and writes them as UTF-16 text.
int WriteHostUnits(BIGBUS* b, const uint16_t* units, size_t n);
int myutoa(char* buf, uint32_t v);

// ---- text writer (doc_writer.cpp) ----
void TransOption(BIGBUS* b);
// chunkEnds false: the next call goes on with the same chunk (a slice of
// it), and what ends a chunk waits for that call.
int WriteFileText(BIGBUS* b, const uint8_t* bytes, uint64_t n, int wide, uint64_t base,
                  bool chunkEnds = true);
int GetHFOffset(BIGBUS* b);
int WriteBeginSHFTagFile(BIGBUS* b, int k);
int WriteEndSHFTagFile(BIGBUS* b);
int IsSpecChar(BIGBUS* b, uint64_t p);
int FlushGather(BIGBUS* b);
// Appends one collected field character (two bytes, low first) to the
// buffer the field state selects; characters beyond the buffer are dropped.
void CollectFieldChar(BIGBUS* b, uint16_t c, int special);
void FieldBegin(BIGBUS* b);
int FieldEnd(BIGBUS* b, int wide);

// ---- document walk (doc_walk.cpp) ----
int InitWordDoc(BIGBUS* b);
int GetDocText(BIGBUS* b);
void CleanAll(BIGBUS* b);
int GetHdftLong95(BIGBUS* b);
// Header-table conversion of a Word 97 document that is not complex: the
// header story lengths from characters to bytes, the gap totals and the
// pieces' text positions.
int GetHdftLong(BIGBUS* b);
int CalHdftLongFromPCD(BIGBUS* b, uint32_t piece, HDFTLONG* table);
// Where the conversion lays out character position cp (PieceTextPos), of
// the given piece or of whichever piece holds it; cp itself before the
// conversion has run.
uint64_t HdftPiecePos(const BIGBUS* b, uint32_t piece, uint64_t cp);
uint64_t HdftTextPos(const BIGBUS* b, uint64_t cp);

// ---- fields (doc_fields.cpp) ----
int ReadField(BIGBUS* b, int wide);

// ---- Word 6/95 (doc_word6.cpp) ----
int ReadFIB95(BIGBUS* b);
int ReadPieceTable95(BIGBUS* b);
int Getpcd95(BIGBUS* b);
int GetSectionPos(BIGBUS* b);
int GetSection(BIGBUS* b);
int GetComplexSection(BIGBUS* b);
int sectch(BIGBUS* b, uint32_t cp, uint64_t pos);
// Sets NarrowCharset from the FIB, the font table and the runs' fonts and
// languages; a table that cannot be read names nothing. Always 0.
int ChooseNarrowCharset95(BIGBUS* b);
int WriteFileText95(BIGBUS* b, const uint8_t* text, uint64_t length, uint64_t pos);
int WriteFileText95E(BIGBUS* b, const uint8_t* text, uint64_t length, uint64_t pos);

// ---- WordArt (doc_wordart.cpp) ----
int GetWordArtText(BIGBUS* b, uint32_t fcDggInfo);
int GetWordArtXPText(BIGBUS* b);

// ---- log ----
void LogLine(BIGBUS* b, const char* text);
void LogNumber(BIGBUS* b, const char* format, int value);
void LogPath(BIGBUS* b, const char* before, const char* path);

} // namespace vyrdoc

// Plain exports of the filter (doc_fields.cpp, doc_word6.cpp, doc_wordart.cpp).
extern "C" {
QF_EXPORT int vbfieldget(const char* marks, const char* content, int length, int width,
                         uint16_t* out, int* outCount);
QF_EXPORT int control_28_29(const char* marks, const uint16_t* units, int count, uint16_t* out,
                            int* outCount, int mode);
QF_EXPORT void control_macrobutton(const char* marks, const uint16_t* units, int count,
                                   uint16_t* out, int* outCount, int mode);
QF_EXPORT uint16_t GetInt(const uint8_t* p);
QF_EXPORT uint32_t GetLongInt(const uint8_t* p);
QF_EXPORT int GetArtWord(uint16_t verInstance, const uint8_t* body, char* text, int* length,
                         int* kind, int* watermark);
QF_EXPORT uint16_t GetCHWord97(uint16_t code);
QF_EXPORT uint16_t GetCHWord95(uint16_t code);
}

#endif
