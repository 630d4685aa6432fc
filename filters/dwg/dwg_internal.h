// The DWG reader shared by the DWG plug-ins: the per-call context and the
// stages that one call runs through (entry, version check, container,
// class list and object map, object walk with the entity readers, text
// codes, conversion, ordering and writing).
//
// One source tree gives several plug-ins; a build differs from the
// R2007/R2010 plug-in only where its compile definition says so
// (dwg_build.h).
#ifndef VYR_DWG_INTERNAL_H
#define VYR_DWG_INTERNAL_H

#include "dwg_bits.h"
#include "dwg_build.h"
#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vyrdwg {

// The sections the container readers gather, in this order.
enum SectionIndex {
    kSecHeader = 0,
    kSecAuxHeader = 1,
    kSecClasses = 2,
    kSecHandles = 3,
    kSecObjects = 4,
    kSecCount = 5
};

// Object types the walk hands to a reader.
enum ObjectType {
    kTypeText = 1,
    kTypeAttrib = 2,
    kTypeAttDef = 3,
    kTypeInsert = 7,
    kTypeDimOrdinate = 20,
    kTypeDimLinear = 21,
    kTypeDimAligned = 22,
    kTypeDimAng3Pt = 23,
    kTypeDimAng2Ln = 24,
    kTypeDimRadius = 25,
    kTypeDimDiameter = 26,
    kTypeMText = 44,
    kTypeTolerance = 46,
    kTypeBlockHeader = 49,
    kTypeLayer = 51,
    kTypeDimStyle = 69,
    kTypeOle2Frame = 74
};

// What a string belongs to, for the text codes.
enum TextKinds { kKindOther = 0, kKindMText = 1, kKindTolerance = 2, kKindText = 3 };

// One page of an AC1021 file, by page id.
struct Page07 {
    int64_t id = 0;
    int64_t offset = 0; // from 0x480
    int64_t size = 0;
};

struct ObjMapEntry {
    int32_t handle = 0;
    uint32_t offset = 0; // in AcDb:AcDbObjects, never beyond its size
};

// One text string of the drawing. Its UTF-16LE text lives in the context's
// text pool at TextOff: TextLen bytes followed by two zero bytes.
struct DwgTextItem {
    int32_t TagText = 0;   // 1: an attribute's tag instead of its value
    int32_t ItemIndex = 0; // own index; -1 for an ATTRIB that holds its tag
    int32_t XrefText = 0;
    double PosX = 0, PosY = 0, PosZ = 0;
    size_t TextOff = 0;
    uint32_t TextLen = 0;
    uint32_t OwnHandle = 0;
    int32_t OwnerHandle = 0;
    int32_t ItemKind = 0; // 1 TEXT, 2 MTEXT, 4 ATTRIB/ATTDEF, 0 TOLERANCE
    int32_t AlignedText = 0;
    int32_t Placed = 0;
    int32_t StandAlone = 0;
    int32_t Owned = 0; // ATTRIB/ATTDEF: a reference before the first hard pointer
    int32_t BlockMember = 0;
};

// A block definition: its handle and the handles of the entities it owns.
struct DwgBlockRec {
    int32_t BlockHandle = 0;
    // AC1015: the first and last entity the block names (-1: none); the
    // collection turns the range into EntityList. AC1018: the first and
    // last listed entity, set by the collection.
    int32_t FirstEntity = -1, LastEntity = -1;
    std::vector<uint32_t> EntityList;
    // AC1018: the objects between the first and the last listed entity
    // that the list leaves out (collection); members all the same.
    std::vector<uint32_t> RangeEntities;
    int32_t PaperSpace = 0;
    std::vector<int32_t> TextList; // item indices (collection)
    std::vector<int32_t> DimList;  // dimension indices (collection)
};

// An INSERT: where it places which block, and its ATTRIB entities.
struct DwgInsertRec {
    int32_t InsertHandle = 0;
    int32_t BlockRef = 0;
    double InsX = 0, InsY = 0, InsZ = 0;
    std::vector<uint32_t> AttribList;
    int32_t TopLevel = 0;
    int32_t BlockIndex = -1;
    int32_t HasAttribs = 0;
    // AC1015: the first and last ATTRIB (-1: none); made into AttribList.
    // AC1018: the first and last listed one, for RangeAttribs.
    int32_t FirstAttrib = -1, LastAttrib = -1;
    std::vector<uint32_t> RangeAttribs;
    std::vector<int32_t> OwnTexts; // item indices (collection)
};

// A dimension: its text midpoint and its anonymous block.
struct DwgDimRec {
    int32_t DimHandle = 0;
    int32_t DimBlockRef = 0;
    double DimX = 0, DimY = 0, DimZ = 0;
    int32_t DimBlockIndex = -1;
    int32_t DimInBlock = 0;
};

// One entry of the ordering list: the position a text is ordered at.
struct DwgCompEntry {
    double CompX = 0, CompY = 0, CompZ = 0;
    int32_t CompItem = 0;
};

// A converter opened once per call for one source kind and destination.
struct CachedConverter {
    CCONV_ENCODE State;
    bool Ready = false;  // initialised and source set
    bool Failed = false; // the source set was refused: convert to nothing
};

// A converter between two named sets, for the 8-bit strings of AC1015 and
// AC1018 drawings (the document's code page to and from UTF-16LE).
struct NamedConverter {
    std::string Src, Dst;
    CCONV_ENCODE State;
    bool Ready = false;
};

// Where the parts of an AC1015 file are (its section-locator records).
struct DwgSectionLocators {
    int64_t HeaderVarsAt = 0;
    int64_t ClassAt = 0, ClassSize = 0;
    int64_t MapAt = 0, MapSize = 0;
};

constexpr uint32_t kFlagOutputStarted = 0x4;

struct DwgContext {
    DwgContext();
    ~DwgContext();
    DwgContext(const DwgContext&) = delete;
    DwgContext& operator=(const DwgContext&) = delete;

    uint32_t Flags = 0;
    int32_t Build = kBuildR2010; // set by the plug-in's entry file
    int32_t Version = 0;
    TEXTINFO_V5* TextP = nullptr;
    VYR_DOCINFO* DocInfoP = nullptr;
    uint32_t Option = 0;
    uint32_t Option1 = 0;
    QF_OPTIONS Opts{};

    // input
    FILE* SrcFileP = nullptr;
    int32_t InStream = 0;
    tag_VYR_STORAGE* OleStgStr = nullptr;
    VYR_2STREAM_STRUCT* OleStreamP = nullptr;
    int64_t SeekPos = 0;
    std::vector<uint8_t> ReadBuffer;

    // output
    FILE* DestFileP = nullptr;
    bool OwnDestFile = false; // closed by Dwg_Close
    std::ostream* OutStream = nullptr;
    int32_t StreamMode = 0;
    int32_t FileMode = 0;
    FILE* LogP = nullptr;
    FEN* Olefn = nullptr;
    FEN OwnFen{};
    int32_t FenGiven = 0;
    OleErrCallback ErrCallback = nullptr;
    int32_t OleCount = 0;
    int32_t ObjectsHanded = 0; // objects handed to the dispatcher so far
    // The shared output's count when this call began (0 unless a parent's
    // output is continued), and the bytes this drawing wrote itself.
    int64_t SharedBase = 0;
    uint64_t OwnWritten = 0;
    bool BomAllowed = true; // false when a parent's output already has its mark
    int32_t PropertyMode = 0;
    char SrcPath[1024] = {};
    char DestPath[1024] = {};
    char ChildOutPath[1024] = {};

    // container
    // The whole file while the container is decoded; filled by one read,
    // so it is not cleared first.
    std::unique_ptr<uint8_t[]> FileBuf;
    size_t FileSize = 0;
    uint8_t R2007Header[272] = {};
    std::vector<Page07> Page07Table;
    std::vector<uint8_t> SectionMap;
    std::vector<uint8_t> Section[kSecCount];

    // AC1015 structure; the limit of object offsets in the map
    DwgSectionLocators Locators;
    uint64_t ObjLimit = 0;

    // class list
    int32_t ArcDimClassSet = 0, ArcDimClass = 0;
    int32_t RadialLargeClassSet = 0, RadialLargeClass = 0;

    // object map and walk
    std::vector<ObjMapEntry> ObjMap;
    uint32_t WalkSteps = 0;
    uint64_t WalkBytes = 0;
    size_t ObjIndex = 0;
    DwgBitReader Bits;
    int32_t AttribMode = 0, AttribFlag = 0, AttDefFlag = 0, AttTagSlot = 0;

    // AC1024: the bits of the current object's handle stream
    uint32_t HandleStreamBits = 0;
    int32_t AngularKind = 0;

    // block, insert and dimension records
    std::vector<DwgBlockRec> Blocks;
    std::vector<DwgInsertRec> Inserts;
    std::vector<DwgDimRec> Dims;

    // AC1024 container
    uint8_t R2004Header[128] = {};
    std::vector<int64_t> PageTable;
    // Where each page's bytes end in the file, by page number.
    std::vector<int64_t> PageEnd;

    // embedded objects
    char TmpName[1024] = {};

    // summary properties
    int32_t DateYear = 0, DateMonth = 0, DateDay = 0;
    int32_t TimeHour = 0, TimeMinute = 0, TimeSecond = 0;

    // text items
    std::vector<DwgTextItem> Items;
    std::vector<uint8_t> TextPool;
    std::vector<uint8_t> AttValueBuf, AttTagBuf;
    int32_t TextKind = 0;
    int32_t GdtFlag = 0;
    std::vector<uint8_t> Work; // scratch of the text-code steps

    // ordering and output
    std::vector<DwgCompEntry> CompList;
    std::vector<uint8_t> ConvIn, ConvOut;
    uint32_t ConvInLen = 0, ConvOutLen = 0;
    std::unique_ptr<CachedConverter> Conv[2][8]; // [output flag][kind]
    std::vector<std::unique_ptr<NamedConverter>> Named;
    uint8_t SepBytes[12] = {};
    int32_t SepLen = 0;
    // The caller's separator character as this call uses it (the R2007
    // build gives the path entries a blank for 0).
    uint16_t CsvChar = 0;
    char OutSetName[34] = {};

    bool logOn() const { return (Option & QF_OPT_LOG) != 0; }
    bool r2010() const { return Version == 24; }
    // AC1015 and AC1018 drawings: 8-bit strings, the R2000/R2004 layouts.
    bool eightBit() const { return Version == 15 || Version == 18; }
};

// ---- context, input (dwg_context.cpp) -------------------------------------------

void GetEndian(DwgContext* ctx);
int Initial3(DwgContext* ctx, TEXTINFO_V5* ti, VYR_DOCINFO* di);
int Initial2(DwgContext* ctx, const char* src, TEXTINFO_V5* ti, VYR_DOCINFO* di);
int Initial(DwgContext* ctx, const char* src, const char* dst, TEXTINFO_V5* ti, VYR_DOCINFO* di,
            FEN* fen);
int Dwg_Close(DwgContext* ctx);
void VYR_DWG_FileSeek(DwgContext* ctx);
// Reads n bytes at SeekPos... into ReadBuffer (the input's current position).
int VYR_DWG_FileRead(DwgContext* ctx, size_t n);
// n bytes from input position pos into dst; 25 when fewer are there.
int ReadInput(DwgContext* ctx, int64_t pos, uint8_t* dst, size_t n);
// The whole input into FileBuf; 25 when it is shorter than minSize bytes or
// cannot be read.
int LoadWholeFile(DwgContext* ctx, int64_t minSize);
// The input's size in bytes; -1 when unknown.
int64_t InputSize(DwgContext* ctx);
void LogLine(DwgContext* ctx, const char* text);
void LogPath(DwgContext* ctx, const char* label, const char* path);

// Little-endian readers of the file's structures.
inline uint16_t GetWord(const uint8_t* b)
{
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline int32_t GetDWord(const uint8_t* b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) |
                                (static_cast<uint32_t>(b[3]) << 24));
}
inline int64_t GetQWord(const uint8_t* b)
{
    uint64_t lo = static_cast<uint32_t>(GetDWord(b)), hi = static_cast<uint32_t>(GetDWord(b + 4));
    return static_cast<int64_t>(lo | (hi << 32));
}
// A modular short: one 16-bit word, or two when bit 15 of the first is set.
int32_t GetMShort(const uint8_t* b, bool* twoWords);

// ---- version check and reading sequence (dwg_entry.cpp) ----------------------------

int GetDwgText(DwgContext* ctx);

// ---- AC1015 structure and class section (dwg_r2000.cpp) ------------------------------

// The locator records, then the file as the objects section and the map
// as the handles section.
int AnalysisFileStruct2000(DwgContext* ctx);
int ReadHeadStrt(DwgContext* ctx);
// Under 0x1000 and 0x2000, an OLE2FRAME class gives 4005.
int ReadClass2000(DwgContext* ctx);

// ---- 8-bit strings (dwg_text8.cpp) ------------------------------------------------

// The document's code page, from LangCode.
const char* DocCodePage(const DwgContext* ctx);
// Converts n bytes between two named sets into out; 3000 when a converter
// cannot be started. A character dst lacks becomes the filters' substitute.
int ConvertNamed(DwgContext* ctx, const char* src, const char* dst, const uint8_t* in, size_t n,
                 std::vector<uint8_t>& out);
// A TV whose byte count was just read (its code in LastCode): the cleaned
// text as UTF-16LE in Work (and the attribute slot).
int ReadWord8(DwgContext* ctx);
// The caller's separator byte, taken in the document's code page and
// converted once into the output set.
int PrepareSeparator8(DwgContext* ctx);
// AC1015: the block and insert ranges as entity and attribute lists.
void ExpandRanges(DwgContext* ctx);

// ---- AC1021 container (dwg_r2007.cpp, dwg_lz77.cpp) --------------------------------

int AnalysisFileStruct2007(DwgContext* ctx);
// c interleaved code words of 255 bytes into n data bytes, k per word.
// Reads c * 255 source bytes; writes n destination bytes.
void PrevTreatData(const uint8_t* src, uint8_t* dst, int64_t c, int64_t n, int64_t k);
// Offset of the first m bytes of name in buf that end before its last byte; -1.
int64_t FindString(const uint8_t* buf, int64_t len, const uint8_t* name, int64_t m);
// Decodes one R2007 LZ77 block; returns the bytes written.
size_t Lz77Decompress2007(const uint8_t* src, uint8_t* dst, size_t srcLen, size_t dstCap);
// One literal run in the shuffled order of the format.
void CopyBytes(uint8_t* dst, const uint8_t* src, size_t n);

// ---- AC1018 and AC1024 container (dwg_r2010.cpp) ----------------------------------

int AnalysisFileStruct2010(DwgContext* ctx);
// The 128-byte masking sequence of the header block.
void MaskSequence(uint8_t out[128]);
// Decodes one R2004 LZ77 block into dst[0..dstCap); returns the bytes
// written.
size_t DoDecode(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstCap);

// ---- classes and object map (dwg_objmap.cpp) ---------------------------------------

int ReadClass(DwgContext* ctx);
int ReadObjMap(DwgContext* ctx);
// Modular chars in buf[0..len) at *index; the index is left on the last byte.
int32_t ReadModularChar(const uint8_t* buf, size_t len, size_t* index, bool magnitude);
int32_t ReadUnsignedModularChar(const uint8_t* buf, size_t len, size_t* index);

// ---- object walk and entity readers (dwg_walk.cpp, dwg_text.cpp) --------------------

int ReadObj(DwgContext* ctx);
int ReadText(DwgContext* ctx);
int ReadAttrib(DwgContext* ctx);
// The R2000/R2004 layouts of TEXT and ATTRIB/ATTDEF.
int ReadText2004(DwgContext* ctx);
int ReadAttrib2004(DwgContext* ctx);
int ReadMText(DwgContext* ctx);
int ReadTolerance(DwgContext* ctx);
int ReadWord(DwgContext* ctx);
// Where the current object's handle stream starts, in bits from its origin:
// AC1024 from the size the walk read, AC1021 from the data-size field read
// at the cursor.
uint32_t HandleStreamStart(DwgContext* ctx);
// The common entity data after ReadObjHeader that the readers pass over.
void EntityTail(DwgContext* ctx);
// Seeks to the string data in front of the handle stream; false when their
// size does not fit in front of it.
bool SeekStrings(DwgContext* ctx, uint32_t h);
// Adds a text item with the given UTF-16LE bytes; returns its index.
int32_t AddTextItem(DwgContext* ctx, DwgTextItem& item, const uint8_t* text, uint32_t len);

// ---- block, insert and dimension readers (dwg_block.cpp) ------------------------------

int ReadBlockHeader(DwgContext* ctx);
int ReadInsert(DwgContext* ctx);
// Types 20 to 26 and the two dimension classes.
int ReadDimensionObject(DwgContext* ctx, int32_t type);
int ReadLayer(DwgContext* ctx);
int ReadDimStyle(DwgContext* ctx);

// ---- embedded objects (dwg_ole.cpp) ------------------------------------------------

int ReadOle(DwgContext* ctx);

// ---- summary properties (dwg_property.cpp) -------------------------------------------

int GetPropertySub(DwgContext* ctx, VYR_PROPERTY* prop);
// Fills the date parts from a day number and the milliseconds of the day.
void Get_Time(DwgContext* ctx, int64_t day, int64_t ms);
// The date parts as the property text (before conversion).
std::string DateText(const DwgContext* ctx);
// The editing time of days and milliseconds as text (before conversion).
std::string EditTimeText(uint32_t days, uint32_t ms);

// ---- text codes (dwg_codes.cpp) ----------------------------------------------------

// The steps work on a UTF-16LE string of *len bytes held in s, which has
// room for *len + 2 bytes and ends with a zero unit.
int RemoveAttrib(std::vector<uint8_t>& s, uint32_t* len, DwgContext* ctx);
int SearchEnter(std::vector<uint8_t>& s, uint32_t* len);
int SCodeChg(std::vector<uint8_t>& s, uint32_t* len);
int32_t str2i(const uint16_t* text, size_t n, int radix);
// The four text-code steps of one string, in order (ChangePageCode third).
int CleanText(DwgContext* ctx, std::vector<uint8_t>& s, uint32_t* len);

// ---- conversion (dwg_conv.cpp) -------------------------------------------------------

int CodeConv(DwgContext* ctx, int kind, int outputFlag, int noMarkFlag);
// The output set's byte-order mark (empty when it has none).
int OutputMark(DwgContext* ctx, std::vector<uint8_t>& mark);
int ChangePageCode(DwgContext* ctx, std::vector<uint8_t>& s, uint32_t* len);
void ReleaseConverters(DwgContext* ctx);

// ---- ordering and writing (dwg_write.cpp, dwg_sort.cpp) -------------------------------

int dwgWriteFile(DwgContext* ctx);
// Starts the output with its byte-order mark when nothing is in it yet, so
// that an embedded object's text can follow (0 or the write's status).
int WriteOutputMark(DwgContext* ctx);
// The collection passes (dwg_collect.cpp): which texts are written, at
// which positions.
int simpletext_process(DwgContext* ctx);
int inserttext_process(DwgContext* ctx);
int attribtext_process(DwgContext* ctx);
int writecomp(DwgContext* ctx, int32_t item);
int write_all(DwgContext* ctx);
int MakeOrder(DwgContext* ctx);
int order_comp(DwgContext* ctx);
int dwg_compare(const DwgCompEntry& a, const DwgCompEntry& b);
void dwg_qsort(std::vector<DwgCompEntry>& list, int32_t low, int32_t high);
void dwg_inssort(std::vector<DwgCompEntry>& list, int32_t count);
// The R2000/R2004 build's sort of list[lo..hi] and its steps; the sorts
// answer the comparisons they made.
int64_t dwg_sort(DwgCompEntry* list, int32_t lo, int32_t hi);
int64_t quick_sort(DwgCompEntry* list, int32_t lo, int32_t hi);
int64_t insert_sort(DwgCompEntry* list, int32_t lo, int32_t hi);
// The comparisons quick_sort may spend on a list of n entries before it
// sorts the ranges left at once.
int64_t SortBudget(int64_t n);
// quick_sort without a budget and with the comparison given (true when a
// sorts strictly before b): the plain passes, whatever they cost.
using EntryBefore = bool (*)(const DwgCompEntry& a, const DwgCompEntry& b, void* arg);
int64_t quick_sort_plain(DwgCompEntry* list, int32_t lo, int32_t hi, EntryBefore before, void* arg);
int32_t partition(DwgCompEntry* list, int32_t lo, int32_t hi);
int32_t partition_sub(DwgCompEntry* list, int32_t l, int32_t r, int32_t p);
int32_t get_pivot(DwgCompEntry* list, int32_t lo, int32_t hi);
// -1: a sorts first, 1: b first, 0: equal (also when a y is NaN).
int compare(const DwgCompEntry& a, const DwgCompEntry& b);
bool less(const DwgCompEntry& a, const DwgCompEntry& b);
void comp_exch(DwgCompEntry* list, int32_t a, int32_t b);
void exch(DwgCompEntry* list, int32_t a, int32_t b);

} // namespace vyrdwg

#endif
