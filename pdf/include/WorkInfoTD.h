// The PDF engine's per-document work record and the engine-side records it
// holds: cross-reference maps, the input-source stack, fonts, graphics
// states, form tables, page state, the password and encryption records and
// a stream's filter chain.
//
// One WorkInfoTD is one open document. It is constructed in the state the
// document opener starts from (every member empty or zero, the encryption
// record's encryptMetadata 1); the opener then prepares and fills it. The
// record never crosses to the PDF filter, which holds only its address.
#ifndef PDF_WORKINFOTD_H
#define PDF_WORKINFOTD_H

#include "BinaryBuffer.h"
#include "GraphicService.h"
#include "PdfBaseTD.h"
#include "PdfDocRecords.h"
#include "vyr_comm.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

struct ResCMapTD; // the predefined CMap descriptor of the CMap library

namespace DER_OVOZOZUZU {

class PfSource;

// ---- cross-reference data ------------------------------------------------------

struct XRefTD {
    // 0 for classic-table entries; for stream rows the row type 0, 1 or 2.
    int32_t entryType = 0;
    int32_t indexInStream = 0; // type 2: index inside the object stream
    // Types 0 and 1: file offset of the object header; type 2: the number of
    // the object stream.
    int32_t offset = 0;
    int32_t generation = 0;
    // The lowest entry of generation 0 carries -1 once the maps were rebuilt.
    int32_t objNumber = 0;
    int32_t endOffset = 0; // where the next object or section begins
    int32_t inUse = 0;
};

struct VerXRefTD {
    std::map<int32_t, XRefTD> entries; // by object number
};

struct XrefLoc {
    int32_t sectionPos = 0; // position of the section, header offset included
    int32_t encryptPos = 0; // just behind the trailer's /Encrypt key; 0 none
    int32_t infoPos = 0;    // just behind /Info; 0 none
};

// One entry of the input-source stack. An entry with a memory stream owns
// both the memory stream and the input stream over it.
struct IStreamBuf {
    int32_t key = 0;
    std::istream* stream = nullptr;
    std::iostream* mem = nullptr;
};

struct CurObjTD {
    int32_t objNum = 0;
    int32_t genNum = 0;
    int32_t pos = 0;
    void Init() { objNum = genNum = pos = 0; }
};

struct ContentTD {
    int32_t a = 0, b = 0, c = 0;
};

struct KeyTD {
    BinaryBuffer key;
    int32_t a = 0, b = 0, c = 0;
};

// The parse state of the page-content code.
struct StatusTD {
    int32_t scalars[8] = {};
    KeyTD keys[4];
    int32_t words[9] = {};
    int64_t word64 = 0;
    int32_t tail[2] = {};
};

// ---- graphics state --------------------------------------------------------------

struct GrpStaTD {
    CmTD ctm;
    std::vector<int32_t> clipObjects;
    float charSpace = 0;
    float wordSpace = 0;
    char fontName[64] = {};
    int32_t fontIndex = -1;
    float fontSize = 0;
    float leadingMove = 0; // the negated leading
    // Tz over 100: scales glyph advances, character and word spacing and
    // the numbers of a TJ array along the baseline.
    float horizontalScale = 1;
    // Tr: 3 and 7 paint no glyph (an OCR layer's text over its scan).
    int32_t renderMode = 0;
};

struct GrpStaStkTD {
    int32_t pos = 0; // index of the current state
    std::vector<GrpStaTD> states;
    // q met past the depth cap and not yet matched by their Q: each such
    // pair is ignored, so the levels below the cap keep their meaning.
    int32_t ignoredSaves = 0;
};

struct DeviceTD {
    int32_t kind = 21;
    CmTD matrix;
};

// ---- fonts -------------------------------------------------------------------------

struct EnCodingTD {
    BinaryBuffer type;
    BinaryBuffer name; // encoding or CMap name
    BinaryBuffer reserved;
};

struct CIDSystemInfoTD {
    BinaryBuffer registry;
    BinaryBuffer ordering;
    int32_t supplement = 0;
};

struct SubWTD {
    int32_t first = 0;
    int32_t last = 0; // 0 for the list form
    std::vector<int32_t> widths;
};

struct Type1FontDes {
    BinaryBuffer name;
    int32_t value = 0;
};

struct FontDescriptorTD {
    int32_t flags = 0;
    int32_t avgWidth = 0;
    int32_t maxWidth = 0;
    int32_t missingWidth = 0;
    int32_t embedded = 0;
    int32_t reserved[4] = {};
    int32_t fileKind = 1;
    int32_t mark = 1;
    CMemBlockTD program = {0, 0, 0, nullptr};
    std::vector<Type1FontDes> type1;
};

struct DescendantFontTD {
    int32_t reserved1 = 0;
    BinaryBuffer type;
    BinaryBuffer subtype;
    BinaryBuffer baseFont;
    CIDSystemInfoTD systemInfo;
    FontDescriptorTD* reserved2 = nullptr;
    int32_t dw = 1000;
    std::vector<SubWTD> w;
    int32_t reserved3[2] = {};
    std::vector<SubWTD> w2;
    int32_t reserved4 = 0;
    // The entries of w as (first CID, last CID, entry) sorted by first CID,
    // built once the font is read when no two entries overlap; lookups then
    // search it instead of walking w.
    std::vector<std::array<int64_t, 3>> wIndex;
};

// One entry of a ToUnicode map: the codes code .. code + count - 1.
// A string destination of one unit is dst, of several units dsts (a range
// raises its last unit by the code's offset). An array destination holds
// its strings' units in dsts: one unit each while starts is empty, else
// string i is dsts[starts[i]] .. dsts[starts[i + 1]].
struct CID_UNICODE {
    uint16_t code = 0;
    int32_t count = 0;
    uint32_t dst = 0;
    uint8_t srcDigits = 0;
    int32_t isArray = 0;
    std::vector<uint32_t> dsts;
    std::vector<uint32_t> starts;
};

// The "Differences" names of a font, in the order read. The 256 slots are
// most of the public font record's size and few fonts have any: they are
// made when the first name is stored, so that a page naming many fonts
// does not pay for them.
class FontDifferences
{
public:
    EncodingCodeTD& operator[](size_t i)
    {
        if (!slots_)
            slots_.reset(new EncodingCodeTD[kSlots]);
        return slots_[i < kSlots ? i : kSlots - 1];
    }
    // The slots, or null while no name was stored.
    const EncodingCodeTD* slots() const { return slots_.get(); }
    static constexpr size_t kSlots = sizeof(FontInfoTD::differences) / sizeof(EncodingCodeTD);

private:
    std::unique_ptr<EncodingCodeTD[]> slots_;
};

// A font record's public part: the fields of FontInfoTD, with the
// "Differences" slots made on demand. publish() writes the FontInfoTD that
// the font table hands out.
struct FontInfoRecord {
    int32_t flags = -1;
    char baseFontName[sizeof(FontInfoTD::baseFontName)] = {};
    char subtypeName[sizeof(FontInfoTD::subtypeName)] = {};
    float ascent = 0;
    int32_t dw2Position = 880;
    int32_t dw2Advance = -1000;
    int32_t fontFileKind = 0;
    CMemBlockTD fontProgram = {0, 0, 0, nullptr};
    int32_t descriptorMark = 0;
    int32_t textKind = 0;
    char encodingName[sizeof(FontInfoTD::encodingName)] = {};
    FontDifferences differences;
    float fontBBox[4] = {};
    float fontMatrix[6] = {1, 0, 0, 1, 0, 0};
    CMemBlockTD cidToGidMap = {0, 0, 0, nullptr};

    void publish(FontInfoTD& out) const;
};

// What the engine reads of an embedded font program, once per document
// whatever number of fonts embed it (a subset program is often shared by
// several font dictionaries, each encoding it its own way).
// The bytes the font programs of one document may decode to, and the
// most one program may: a subset program is tens of kilobytes, a whole
// CJK font some tens of megabytes.
constexpr int64_t kFontProgramRoom = int64_t(512) << 20;
constexpr int64_t kFontProgramBytes = int64_t(64) << 20;

// The most UTF-16 units one glyph name gives: a ligature of a few letters.
constexpr int kMaxNameUnits = 8;

// What a glyph name gives the code of a simple font it is given to: the
// engine code set's byte when the glyph-name table has one, else the
// characters the name stands for (none: byte 0 and count 0). given tells
// whether there was a name at all (.notdef is none).
struct NamedGlyph {
    bool given = false;
    // The name says its glyph draws no character (a music font's
    // noteheads.s2): the code reads as nothing rather than '?'.
    bool blank = false;
    uint8_t byte = 0;
    uint8_t count = 0;
    uint16_t units[kMaxNameUnits] = {};
};

// Glyphs first .. first + count - 1 of a program draw the characters c ..
// c + count - 1.
struct GlyphCharRun {
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t c = 0;
};

struct FontProgramTD {
    // TrueType (both tables read at once): the characters the "post"
    // table's glyph names give, by glyph id: the units of glyph g are
    // units[at[g]] .. units[at[g + 1]]; and the character the "cmap" table
    // maps to each glyph id (the first of several), as disjoint runs in
    // glyph order: a few for each range of the table, whatever number of
    // glyphs the ranges cover.
    bool tablesRead = false;
    std::vector<uint32_t> at;
    std::vector<uint16_t> units;
    std::vector<GlyphCharRun> glyphRuns;
    // Type 1: the program's own encoding, what the glyph name of each code
    // gives (resolved once, whatever number of fonts use it); standard
    // when it is StandardEncoding.
    bool encodingRead = false;
    bool hasEncoding = false;
    bool standardEncoding = false;
    std::vector<NamedGlyph> encoding;
};

struct FontTD {
    int32_t objNum = 0;
    int32_t genNum = 0;
    BinaryBuffer resName;
    uint32_t collection = 0;
    // 0 default by language, 1 ToUnicode, 2 symbol table, 3 simple-encoding
    // glyph table, 4 CMap or converter.
    int32_t method = 0;
    uint32_t kind = 0; // 1 Type0, 2 Type1, 3 Type3, 4 TrueType
    BinaryBuffer baseFont;
    int32_t firstChar = 0;
    int32_t lastChar = 0;
    int32_t* widths = nullptr;
    // The widths above are kept shifted right by this many bits: a Type 3
    // font of pixel glyphs at 1,200 dpi and more counts its widths past
    // 65,535 thousandths of text space.
    uint8_t widthShift = 0;
    EnCodingTD encoding;
    DescendantFontTD* cid = nullptr;
    int32_t wMode = 0;
    int32_t reserved = 0;
    ResCMapTD* cmap = nullptr;
    int32_t page = -1; // the page on which the font was last registered
    int32_t stdWidths = -1;
    // 0 none, 1 Japan1, 2 Japan2, 3 GB, 4 Korea, 5 CNS, 6 other
    int32_t cidClass = 0;
    FontDescriptorTD* descriptor = nullptr;
    FontInfoRecord info;
    uint8_t codeTable[256] = {};
    const uint32_t* glyphTable = nullptr;
    std::vector<CID_UNICODE> toUnicode;
    // What the widths array was allocated with: every lookup is checked
    // against widthsCount (a later FirstChar or LastChar does not resize it).
    int32_t widthsFirst = 0;
    int32_t widthsCount = 0;
    // Per entry of the sorted toUnicode list: the highest end (code +
    // count) of the entries up to it, so that a lookup by binary search
    // also finds a wide range that starts before narrower ones.
    std::vector<int64_t> toUnicodeReach;
    // What the ToUnicode conversion found for each one-byte code, filled as
    // codes are met: -1 not looked up yet, -2 several units, else the unit.
    // Kept for the toUnicode list it was filled from (its size).
    std::vector<int64_t> byteUnits;
    size_t byteUnitsFor = 0;
    // The embedded program (its stream object) and its kind (1 FontFile,
    // 2 FontFile2, 3 FontFile3), and what the engine read of it: shared by
    // every font that embeds the same program (FontProgramTD, read once
    // per document).
    objrTDEx programRef;
    int32_t programKind = 0;
    std::shared_ptr<FontProgramTD> program;
    // The descendant font's CIDToGIDMap stream, decoded into
    // info.cidToGidMap on first use (a glyph its program must name).
    objrTDEx cidToGidRef;
    bool cidToGidRead = false;
    // The UTF-16 text of codes whose glyph names (of the Differences array
    // or of the program's own encoding) stand for characters the engine
    // code set has no byte for: codeTextAt is empty, or holds per code
    // 0..255 where its units start in codeText (bits 8 on) and how many
    // there are (bits 0-7; 0: the code table answers).
    std::vector<uint16_t> codeText;
    std::vector<uint32_t> codeTextAt;
    // The codes whose glyph names say they draw no character (empty when
    // none do).
    std::vector<bool> blankCodes;
    // The codes the font dictionary leaves to the program's own encoding
    // when a ToUnicode map answers first: the program is read only once a
    // code the map lacks is met (bit c of the 256).
    std::vector<bool> programCodes;
    // A Type 3 font's FontMatrix, and its Widths as written, in its own
    // glyph space (the matrix may follow them): scaled into the widths
    // array once the dictionary is read, released once its codes are
    // (their widths tell a bitmap font's encoding).
    float glyphMatrix[6] = {0.001f, 0, 0, 0.001f, 0, 0};
    std::vector<float> type3Widths;
    // A Type 3 font's CharProcs dictionary (its glyphs' procedures), read
    // only where a glyph's box tells what its widths cannot.
    objrTDEx charProcsRef;
    // How many of its size a Type 3 font's em is: 1 but where its glyph
    // space is no em of the size (see scaleType3Widths), and how many
    // glyph widths that rests on.
    float emScale = 1;
    uint32_t emGlyphs = 0;
};

// A font resource by page: ordered by page, then by name.
struct IdxName {
    BinaryBuffer name;
    int32_t page = 0;

    bool operator<(const IdxName& o) const
    {
        return page != o.page ? page < o.page : name < o.name;
    }
    bool operator==(const IdxName& o) const { return page == o.page && name == o.name; }
};

// One entry of an XObject registry.
struct PXObjTD {
    BinaryBuffer name; // resource name, without its slash
    objrTDEx xobj;
    // The page the entry was registered for: a page number, or the pseudo
    // page number (page count + object number) of the Pages node, form or
    // appearance stream whose resources named it.
    int32_t page = 0;
    objrTDEx pageObj;
};

// Names to XObjects; entries of one name keep their insertion order.
using PXObjRegistry = std::multimap<BinaryBuffer, PXObjTD>;

struct TrailerTD {
    BinaryBuffer text;
};

// A row of the table of CMap and encoding names with their language and
// writing mode.
//
// Record decision: the table has 59 rows, as the document set-up counts
// them; the page-item description lists 58 named rows, and the 59th is the
// empty row that ends the table (its empty name matches no font).
struct FCMAP {
    char name[64];
    char language[16];
    uint8_t vertical; // 1 vertical writing
};
constexpr int FCMAP_ROWS = 65;

// ---- security ------------------------------------------------------------------------

struct PassWordTD {
    // 0 not encrypted; 1 /Encrypt indirect or the key not derived; 2
    // standard-handler data read. Any non-zero value means strings and
    // streams are decrypted.
    int32_t encryptState = 0;
    char buffer1[256] = {};
    char buffer2[256] = {};
    void Init() { *this = PassWordTD(); }
};

struct EncryptInfo {
    int32_t cryptMethod = 0; // 1 RC4, 2 AESV2, 3 AESV3
    objrTDEx encryptRef;
    char ownerRaw[255] = {};
    char userRaw[255] = {};
    char idRaw[255] = {}; // first /ID string as written
    uint8_t fileKey[33] = {};
    char userEncRaw[255] = {};
    char ownerEncRaw[255] = {};
    char permsRaw[256] = {};
    int32_t permissions = 0;
    int32_t revision = 0;
    int32_t version = 0;
    int32_t keyLength = 0; // bits
    int32_t encryptMetadata = 1;
    int32_t idLength = 0;
    char password[255] = {};
    char stringFilter[32] = {};
    char streamFilter[32] = {};
};

// The object keys of a document, derived once per object (one MD5 each) and
// kept while the file key they came from stays the same.
struct ObjKeyCacheTD {
    uint8_t fileKey[33] = {};
    int32_t keyBytes = -1;
    int32_t cryptMethod = 0;
    // (object number << 32 | generation) -> key bytes, the count in the last
    std::map<int64_t, std::array<uint8_t, 17>> keys;
};

// ---- stream filter chain ---------------------------------------------------------------

// The filter chain of one stream. The list owns the JBIG2Globals blocks of
// its stages. decodedLimit is the most bytes a stage may decode to: a
// stream whose data would decode to more does not decode (the readers of
// small structures, such as a font's ToUnicode map, lower it).
struct CFilterListTD {
    int32_t nextStage = 0;
    std::vector<ZtGraphicService_NS::FilterPropTD> stages;
    int64_t decodedLimit = kFtMaxStreamBytes;
    // The bytes the chain may still decode, each stage's output taken off
    // (null: decodedLimit alone holds it). Data that no stage decodes is
    // taken off as it is, and does not decode when it would pass the room.
    int64_t* room = nullptr;
    // Set by the readers of streams the document decodes once and keeps
    // (object streams, a font's maps and programs): no page's room pays
    // for them; documentRoom, when set, is the room of their kind that
    // does.
    bool forDocument = false;
    int64_t* documentRoom = nullptr;
    // Set by a run of the chain: the bytes its stages decoded, a stage
    // stopped at its limit counting the limit; and whether the room held
    // a stage to less than decodedLimit (a failure then says nothing of
    // the stream itself).
    int64_t decoded = 0;
    bool heldByRoom = false;
    // Set by the readers of content streams, whose first bytes are worth
    // having alone: a Flate or RunLength stage (or data no stage decodes)
    // that would pass its limit or the room keeps what fits, and the run
    // sets cut, instead of failing.
    bool keepPrefix = false;
    bool cut = false;
    // Set by the reader of a page's content streams: when the chain's last
    // stage can be read a piece at a time (Flate without a predictor,
    // RunLength), the run stops before it and leaves that stage's input,
    // a reader of it and the most it may decode here; the caller decodes
    // it a window at a time (ContentWindowTD).
    bool pieces = false;
    CMemBlockTD pieceInput = {0, 0, 0, nullptr};
    std::unique_ptr<ZtGraphicService_NS::FtStageReader> pieceReader;
    int64_t pieceLimit = 0;

    CFilterListTD() = default;
    CFilterListTD(const CFilterListTD&) = delete;
    CFilterListTD& operator=(const CFilterListTD&) = delete;
    ~CFilterListTD();
};

// ---- forms ---------------------------------------------------------------------------

struct PropertyDictTD;

// A form XObject's dictionary as read the first time the form ran: drawn
// again, the form is decoded and run without reading it again.
struct FormRecordTD {
    int status = 0; // what reading the dictionary answered
    bool typeOk = true;
    bool isForm = false;
    bool hasMatrix = false;
    float matrix[6] = {1, 0, 0, 1, 0, 0};
    float bbox[4] = {0, 0, 0, 0};
    CFilterListTD chain;
    // Where the object begins and where reading its dictionary ended, in
    // the input: the stream's data is looked for from there.
    int64_t start = 0, dictEnd = 0;
    // The registry and page number the form's names resolve through: its
    // own resources' (shared by every form built from the same resource
    // dictionary), or, for a form without resources (null), those of
    // whatever draws it.
    PXObjRegistry* registry = nullptr;
    int32_t namesPage = 0;
    // Whether it has /Resources, and the /Properties they name (null none):
    // a form without resources uses its drawer's.
    bool ownResources = false;
    PropertyDictTD* properties = nullptr;
};

// The names of a resource dictionary as forms use them: its XObjects, the
// page number its fonts were registered under, and its /Properties.
struct FormNamesTD {
    std::unique_ptr<PXObjRegistry> registry;
    int32_t page = 0;
    PropertyDictTD* properties = nullptr;
};

// What a form or content stream that shows no text leaves behind when it
// is not run again: the scanner's last name, the text objects it opened and
// the item-counter steps of the text-free forms it drew;
// for a content stream, the scanner's current name too, each only when the
// stream changed it, and the graphics-state stack it began with: what it
// does to the text state depends on the state it meets, so it is passed
// over only where it meets the same.
struct TextFreeTD {
    std::string lastName;
    int32_t textObjects = 0;
    int32_t counterSteps = 0; // steps of the page's item counter (a form's own two included)
    std::string nameSlot;
    bool setsLastName = true;
    bool setsNameSlot = false;
    std::vector<GrpStaTD> entryStates; // states 0 to the current one
    int32_t entryIgnoredSaves = 0;
};

// One content stream of the page's /Contents in the block the page's scan
// reads: its index in the page's list, where it begins and where its last
// byte that is not blank ends.
struct StreamSpanTD {
    int32_t index = 0;
    int32_t begin = 0, end = 0;
};

struct AcroFormTblTD {
    int32_t sigFlags = 0;
    AcroDefaultAPTD defaultAP;
    int32_t firstDRFont = 0;
    int32_t endDRFont = 0;
    std::vector<AcroFormTD> fields;
    std::vector<int32_t> convertedFields;
    // Fields whose fonts could not be resolved: never handed out.
    std::set<int32_t> skippedFields;
};

// The page number a Pages node, form or appearance stream registers its
// resources under: past every page, so they never mix with a page's. Object
// numbers within the page count of the largest share the last number rather
// than overflow.
inline int32_t pseudoPageNo(int32_t pageCount, int32_t objNum)
{
    const int64_t n = int64_t(pageCount) + int64_t(objNum);
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// ---- pages -------------------------------------------------------------------------------

// What a page-tree node hands down to the pages under it: its parent and
// the boxes it carries, with the status of reading it (the rest holds only
// when that is 0).
struct PageNodeUpTD {
    int32_t status = 0;
    objrTDEx parent;
    bool hasBox = false;
    PaperObjInfoTD paper;
};

// A pending state of the page-tree walk.
struct NextStatusOfAddPageObjToMap {
    std::istream* stream = nullptr;
    std::streampos pos = 0;
    objrTDEx ref;
    int32_t kidIndex = 0;
    int32_t kidCount = 0;
};

// The converter state of the page text (prepared once per document).
struct TextConvTD {
    PDF_TEXTINFO textInfo;
    CCONV_DSTOPTION dstOption;
    CCONV_SRCOPTION srcOption;
    CCONV_ENCODE request;
    int32_t carried[2] = {};
    int32_t ready = 0; // the converter has been started
    // The source set last selected (selected again only when it changes).
    bool sourceSet = false;
    char lastSource[64] = {};
    int32_t lastExt = 0;
    // The output group's character width and whether it is "UTF-16",
    // taken when the converter starts.
    int32_t groupWidth = 0;
    bool groupUtf16 = false;
    // Whether the output group shifts between its parts with SO and SI
    // (ISO-2022-KR, the stateful EBCDIC sets): control characters are then
    // stripped from the text before it is converted, never from the output.
    bool groupShifts = false;
    // The last group asked whether it shifts (OutputGroupShifts), and the
    // answer: the string converters ask for every string.
    bool shiftsAsked = false;
    bool shiftsAnswer = false;
    char shiftsGroup[64] = {};

    // The direct road of UTF-16 text into UTF-8 or UTF-16 (PfTextConv.cpp):
    // the output it writes (0 none), and the state word a converter step
    // of UTF-16 text leaves, once one has run.
    int32_t directOut = 0;
    bool directWordKnown = false;
    int32_t directWord = 0;
    // The units of the last ToUnicode look-up, reused from item to item.
    std::vector<uint32_t> units;
};

struct WorkInfoTD;

// The records of a page's text items. Records and their code buffers are
// kept from page to page and handed out again, so that the many short items
// of a text-heavy document do not each cost allocations.
class TxtPoolTD
{
public:
    TxtPoolTD() = default;
    TxtPoolTD(const TxtPoolTD&) = delete;
    TxtPoolTD& operator=(const TxtPoolTD&) = delete;
    ~TxtPoolTD();
    // A free record, its code buffer (possibly none) emptied but kept;
    // nullptr when memory runs out. Inline: the text road asks for a
    // record and its offsets once per item.
    TxtTD* take()
    {
        if (used_ == chunks_.size() * kChunk && !addChunk())
            return nullptr;
        TxtTD* t = &chunks_[used_ / kChunk][used_ % kChunk];
        ++used_;
        t->codes.length = t->codes.position = 0;
        return t;
    }
    // Every record becomes free again; code buffers stay for reuse.
    void release();
    // Room for n code offsets of a record, valid until release(); nullptr
    // when memory runs out.
    float* takeOffsets(size_t n)
    {
        if (offsetChunk_ < offsetChunks_.size() &&
            offsetChunks_[offsetChunk_].size - offsetUsed_ >= n) {
            float* p = offsetChunks_[offsetChunk_].data.get() + offsetUsed_;
            offsetUsed_ += n;
            return p;
        }
        return takeOffsetsFromNextChunk(n);
    }

private:
    bool addChunk();
    float* takeOffsetsFromNextChunk(size_t n);

    static constexpr size_t kChunk = 512;
    static constexpr size_t kOffsetChunk = size_t(1) << 15;
    std::vector<std::unique_ptr<TxtTD[]>> chunks_;
    size_t used_ = 0;
    // The code offsets of the page's records, carved one after another.
    struct OffsetChunk {
        std::unique_ptr<float[]> data;
        size_t size;
    };
    std::vector<OffsetChunk> offsetChunks_;
    size_t offsetChunk_ = 0, offsetUsed_ = 0;
};

// The most stream bytes one page decodes between all the streams it reads
// (its content, the forms it runs however often and deep, appearance
// streams): twice what one stream may decode to.
constexpr int64_t kPageStreamBytes = 2 * kFtMaxStreamBytes;

// The most of a page's content stream held at once: a longer stream (a few
// kilobytes of Flate data may inflate to the 256 MB cap) is decoded a
// window at a time as the scan reaches the end of the window before, so
// that a page's memory follows its file and not what its streams inflate
// to.
constexpr int64_t kContentWindowBytes = int64_t(16) << 20;

// A content stream of the page read a window at a time (pfContentWindow.cpp):
// the block the scan reads it in, its last stage's input and reader, the
// bytes decoded past the window's end (the window ends between two tokens,
// never inside a string, array, dictionary, comment or inline image), and
// what the stream may still decode (its cap, or the page's room for
// decoding streams when that is less).
struct ContentWindowTD {
    const CMemBlockTD* block = nullptr;
    CMemBlockTD input = {0, 0, 0, nullptr};
    std::unique_ptr<ZtGraphicService_NS::FtStageReader> reader;
    std::vector<unsigned char> tail;
    int64_t left = 0;
    bool heldByRoom = false;

    ContentWindowTD() = default;
    ContentWindowTD(const ContentWindowTD&) = delete;
    ContentWindowTD& operator=(const ContentWindowTD&) = delete;
    ~ContentWindowTD();
};

// The memory the text items of one page may hold (records, codes and code
// offsets, appearance streams' items included). A sound page keeps a few
// megabytes at most; a page that draws millions of strings stops here.
constexpr int64_t kPageItemBytes = int64_t(64) << 20;

// The characters (UTF-16 units) the text items of one page may give. A
// code's ToUnicode mapping may give many, so the items' memory alone does
// not bound the page's text; a sound page gives tens of thousands, and
// this is what the item budget holds of one-character codes.
constexpr int64_t kPageTextUnits = int64_t(8) << 20;

// The tokens one page's scans may read, in and out of text objects, over
// its content and every form it runs however deep (an appearance stream
// has a budget of its own).
constexpr int64_t kMaxPageTokens = int64_t(1) << 24;

// A scan running over a block of content and the bytes of the block it has
// charged against the document's content budget so far. The scans of forms
// and appearance streams stack on the page's; the page's block is the one
// that is refilled with its next content stream, which charges the rest of
// the old stream first.
struct ContentMeterTD {
    const CMemBlockTD* block;
    int charged;
    ContentMeterTD* outer;
};

// Marked content of the page being scanned (pfMarked.cpp): the sequences
// open, and the outermost open one that has an ActualText, whose text
// stands for the glyphs drawn inside it and is carried by the first of
// them.
struct MarkedTD {
    int32_t depth = 0;
    int32_t actualDepth = 0; // the depth that sequence opened at; 0 none
    BinaryBuffer actualText; // UTF-16BE without a mark
    int32_t carrier = -1;    // list index of the item carrying it; -1 none yet
    // The depth the running form began at: the sequences below it are its
    // drawer's, which the form's EMC does not close.
    int32_t floor = 0;
};

// A property list a resource dictionary names (/Properties): its object,
// and once looked at, its ActualText.
struct PropertyListTD {
    objrTDEx ref;
    bool known = false;
    bool hasText = false;
    BinaryBuffer text; // UTF-16BE without a mark
};

// A /Properties dictionary: its property lists by name. Read once per
// document and shared by every page and form whose resources name it.
struct PropertyDictTD {
    std::map<BinaryBuffer, PropertyListTD> lists;
};

struct PageInfoTD {
    // counters
    int32_t itemCounter = 0;
    int32_t btCount = 0;
    int32_t textShown = 0;
    int32_t carryState = 0;
    int32_t formDepth = 0; // Form XObject depth; 0 at page level
    int32_t* scanNesting = nullptr;
    int32_t maxObjNumber = 0; // highest object number plus one
    int32_t headerOffset = 0; // offset of "%PDF-"; 0 once offsets include it
    int32_t pageOptions = 0;  // options of the page begin step
    float pendingAdvance = 0;
    float pageWidth = 0, pageHeight = 0;
    BinaryBuffer scratch;
    std::vector<TxtTD*> txtList; // records of txtPool
    TxtPoolTD txtPool;
    // For the items one of whose glyphs gave several characters (a
    // ligature's letters, which a reader reordering the text must keep
    // together): the UTF-16 units each glyph gave, one byte a glyph, one
    // run per item in glyphUnits, found by the item's record.
    std::vector<uint8_t> glyphUnits;
    std::unordered_map<const TxtTD*, std::pair<uint32_t, uint32_t>> glyphRuns;
    // A TJ array's token buffers, reused from array to array (a page of
    // one-glyph arrays would allocate three at every glyph), and the codes
    // an item's text is converted from.
    BinaryBuffer arrayToken, arrayBody, arrayHex;
    std::vector<unsigned char> convertedCodes;
    // The standard font whose widths the last font without its own stood
    // in for, by that font and its name (GetBaseFontIdx compares names).
    const FontTD* standInFor = nullptr;
    std::string standInName;
    int32_t standIn = 0;
    size_t standInFonts = 0; // the standard fonts loaded then
    // By font index: the list index of the page's last item in that font
    // (-1 none), where a new text object takes its starting spacing from.
    std::vector<int32_t> lastItemOfFont;
    std::vector<DeviceTD> deviceList;
    std::vector<objrTDEx> contentRefs; // the page's content streams
    std::vector<objrTDEx> objRefs;
    int32_t nextContent = 0;    // next content stream to load
    int32_t noContinuation = 0; // a form or appearance stream is interpreted
    std::vector<AnnotsTD> annots;
    std::vector<int32_t> formIndex;
    // The references of the page's annotations, sorted: where the form
    // fields find their widgets that carry no "P" (built once per page).
    std::vector<int64_t> annotRefs;
    int32_t annotRefsPage = -1;
    CurObjTD curObj;
    objrTDEx curStringObj; // decryption key when none is given
    std::map<BinaryBuffer, std::set<int32_t>> processedObjs;
    GrpStaStkTD grpStack;
    int32_t word = 0;
    ContentTD content;
    StatusTD status;
    PaperTD paper;
    InfoDicTD info;
    BinaryBuffer groupName;
    BinaryBuffer langName;
    CMemBlockTD carryBlock = {0, 0, 0, nullptr};
    CMemBlockTD convBlock = {0, 0, 0, nullptr};
    BinaryBuffer curFontResName;
    std::map<int32_t, std::pair<int32_t, int32_t>> itemMap; // item number -> kind, index
    PXObjRegistry* curXObjects = nullptr;
    // The last name operand or operator of the content scanner.
    char lastName[256] = {};
    // The text-object loop a BT hands over to (the page code's own unless
    // a caller puts another in, as the tests do to watch the state a text
    // object meets).
    int (*textLoop)(WorkInfoTD*, CMemBlockTD*, int*) = nullptr;
    int32_t scanDepth = 0; // content scans on the call stack
    // Budgets of one page, over the page's content and every form it runs
    // however deep: forms run, and tokens scanned.
    int32_t formRuns = 0;
    // Draws of objects, still on the call stack or done, that are not known
    // to add no text whatever draws them: a form whose own draws all are
    // (its run leaves this as it found it) can be known text-free.
    int64_t formDoubts = 0;
    int64_t scanTokens = 0;
    int64_t tokenBudget = kMaxPageTokens; // tests lower it
    ContentMeterTD* meter = nullptr;      // the innermost scan running
    // The bytes the page's text items hold, and the most they may hold
    // (tests lower it): an item past it ends the page's scan as the walk
    // limit does, and the items kept so far are the page's text.
    int64_t itemBytes = 0;
    int64_t itemBudget = kPageItemBytes;
    // Why the page's scan stopped short, answered by Pdf_PageBegin once the
    // page is done: 0 (whole), PF_PAGE_FULL, PF_DOC_SPENT, PF_PAGE_TOKENS,
    // PF_DOC_TEXT.
    int32_t stopped = 0;
    // Caps the page met that changed how it was read without stopping it
    // (the PDF_CAP_* bits), answered by Pdf_GetPageCaps.
    int32_t caps = 0;
    // The characters the page's items may give (tests lower it), and while
    // they are converted the room left of it (-1 at any other time: the
    // texts of forms and annotations are not counted).
    int64_t textBudget = kPageTextUnits;
    int64_t textRoom = -1;
    // The stream bytes the page may still decode: streamBudget when it
    // begins (kPageStreamBytes; tests lower it), -1 while no page is begun
    // (each stream's own cap holds then).
    int64_t streamBudget = kPageStreamBytes;
    int64_t streamRoom = -1;
    // Object numbers of the forms on the current call path (a form that is
    // already running is not run again inside itself).
    std::vector<int32_t> formPath;

    // The page's own content scan, watched stream by stream so that a
    // stream of its /Contents that shows no text and leaves the state as
    // it found it is known to (pfContent.cpp): the block it reads and the
    // streams in it; the operands it holds before its next token (-1 while
    // an array or inline image is read) and whether a text object is
    // reading; its current name operand; the Do, inline images and
    // operators it does not follow, run so far.
    const CMemBlockTD* pageBlock = nullptr;
    std::vector<StreamSpanTD> spans;
    // The content stream the page reads a window at a time (at most one at
    // once: the next stream is loaded once it is done), and whether the
    // page has read one: a stream read so is never known to show no text,
    // nor are the streams watched beside it.
    std::unique_ptr<ContentWindowTD> window;
    bool windowed = false;
    int64_t heldBefore = 0; // the document's streamsHeld when the page's content began
    int32_t scanOperands = 0;
    bool inTextObject = false;
    char* scanNameSlot = nullptr;
    int64_t otherOperators = 0;
    // Marked-content operators met so far (a stream that met any is not
    // known text-free: its sequences reach the streams after it).
    int64_t markedOperators = 0;
    // Names a skipped stream left, for the page's scan to take before its
    // next token (the tokenizer skips streams ahead of the token it read).
    bool namesPending = false;
    TextFreeTD pendingNames;
    // The stream being watched: its index, where its bytes end in the
    // block, and the page as its first token found it.
    struct StreamWatchTD {
        bool active = false;
        bool clean = false;        // its first token met no operand and no text object
        bool startAtTop = false;   // loaded behind a token: it starts when that is done
        bool startSpoiled = false; // ... and was loaded inside a text object or array
        int32_t index = -1;
        int32_t span = 0;
        const unsigned char* data = nullptr;
        size_t items = 0;
        int32_t counter = 0, textObjects = 0;
        float advance = 0;
        int64_t others = 0, marked = 0;
        int32_t stackPos = 0, ignoredSaves = 0;
        std::vector<GrpStaTD> states;
        std::string lastName, nameSlot;
    } watch;
    MarkedTD marked;
    // The /Properties of the resources the running content's names resolve
    // through (the page's own, those of the page tree for a page without
    // resources, a form's own, or its drawer's for a form without them);
    // null when they name none. And the /Properties that the resource
    // dictionary read last names, for the reader's caller.
    PropertyDictTD* curProperties = nullptr;
    PropertyDictTD* readProperties = nullptr;
};

// An object stream as decoded once for the document.
struct ObjStmTD {
    int32_t status = 0; // 0 decoded; else the failure that every access reports
    // Set while the stream's own dictionary is read and its data decoded: a
    // /Length, /Filter or /DecodeParms that refers back into the stream
    // (directly or through other object streams) finds it so and reads as
    // a damaged object instead of decoding the stream again inside itself.
    bool decoding = false;
    std::vector<char> data; // the decoded stream
    // Object number -> its text's [start, end) in data.
    std::map<int32_t, std::pair<int32_t, int32_t>> members;
};

// ---- the document --------------------------------------------------------------------------

struct WorkInfoTD {
    WorkInfoTD();
    ~WorkInfoTD();
    WorkInfoTD(const WorkInfoTD&) = delete;
    WorkInfoTD& operator=(const WorkInfoTD&) = delete;

    // 1-2: the current input and the input-source stack (entry 0 the
    // document's own stream, never popped).
    std::istream* stream = nullptr;
    std::map<int32_t, IStreamBuf> streamStack;
    // The document's bytes in memory when the object layer loaded them
    // (entry 0 of the stack then reads them).
    std::unique_ptr<PfSource> source;

    // 3-4: graphics-item output
    std::map<int32_t, objrTDEx> grpItemMap1, grpItemMap2;
    int32_t grpWords[3] = {};
    char scratchText[256] = {};

    // 5: the name indexes of the predefined CMaps, the FCMAP table and the
    // glyph names are not kept per document: the tables are constant and
    // their names unique, so the indexes built once per process over them
    // (PfFontEncoding.cpp, PfItemOut.cpp, PfFontTables.cpp) give every
    // document the same rows.

    // 6: cross-reference maps, by generation; objects by position
    std::vector<VerXRefTD> xrefTables;
    VerXRefTD repairTable;
    std::map<int32_t, objrTDEx> offsetMap;

    // 7: trailer values
    objrTDEx rootRef;
    // Set when the chain of cross-reference sections was longer than the
    // reader follows: an object the sections read do not list is then
    // looked for by the repair.
    int32_t xrefSectionsCut = 0;
    objrTDEx infoRef;
    int32_t lastInfoPos = 0;
    BinaryBuffer secondId;

    // 8-9: catalog and pages
    std::map<BinaryBuffer, objrTDEx> catalogMap;
    std::map<int32_t, objrTDEx> pageMap;
    std::map<int32_t, int32_t> pageNumberMap;
    std::deque<NextStatusOfAddPageObjToMap> pageWalk;
    // The page-tree nodes met climbing from pages to the root, each read
    // once per document: a flat tree's root lists every page, and reading
    // it again for each page made the pages cost the square of their count.
    std::map<int64_t, PageNodeUpTD> pageNodesUp;
    // The tokens the page-tree node reads have taken (dictionary tokens and
    // kids references), so the cost of the page walks can be observed.
    int64_t pageTreeTokens = 0;

    // 10-11: fonts (the 14 standard fonts first)
    std::vector<FontTD*> fontList;
    // The em scale of the document's Type 3 font drawn in pixels that has
    // the most glyph widths (see scaleType3Widths), and their count.
    float pixelEmScale = 1;
    uint32_t pixelEmGlyphs = 0;
    std::map<IdxName, int32_t> fontNameMap;
    // The font records and resource-map entries that font look-ups and the
    // dropping of unreadable fonts have examined, so the cost of a page naming many fonts can be
    // observed.
    int64_t fontLookupSteps = 0;
    // The font records by reference (the first record of each (object,
    // generation)) and by name (every record whose resource name or base
    // font is the name, in list order), over the records before
    // fontsIndexed; fontsIndexedLast is the record that stood last in that
    // stretch, so a list cut back or refilled is seen.
    std::map<std::pair<int32_t, int32_t>, int32_t> fontByRef;
    std::map<BinaryBuffer, std::vector<int32_t>> fontsByName;
    size_t fontsIndexed = 0;
    const FontTD* fontsIndexedLast = nullptr;

    // 12-14
    std::vector<OutLineContentTD> outlineTbl;
    AcroFormTblTD acroForm;
    int32_t curPageNo = 0;
    int32_t pageCount = 0;

    // 15: page processing
    PageInfoTD pageInfo;

    // 16-18: security and the caller's options
    PassWordTD passWord;
    EncryptInfo encrypt;
    PDF_TEXTINFO textInfo = {};

    // 19-21. Records join the paper list only through AddPaperInfo, which
    // keeps the two look-ups beside it: the first record of each node, and
    // the first record whose MediaBox is more than a unit wide (-1 none),
    // which every page whose own start is narrow falls back on.
    std::vector<PaperObjInfoTD> paperList;
    std::map<int64_t, int32_t> paperIndex;
    int32_t firstWidePaper = -1;
    FontInfoTbl fontInfoTbl;
    PXObjRegistry* xobjRegistry = nullptr;

    // 22: the stream length of the stream being read, and the step counter
    // of option 0x20000
    int32_t streamLength = 0;
    int32_t words22[2] = {};
    int32_t stepCount = 0;

    // 23-24: embedded files
    std::multimap<BinaryBuffer, objrTDEx> embedNameIndex;
    EmbedFileListTD embedFiles;

    // 25: the text converter of the document
    TextConvTD textConv;

    // 26
    int32_t perPageCounter = 0;
    std::set<int64_t> nextActionPositions;
    // Set once a destination's page was looked for by walking the page
    // tree again: a page object the tree does not hold is not searched for
    // at every destination.
    int32_t destPageWalkDone = 0;

    // Object layer state: the checker's "sound" verdict once given (a later
    // failing move does not run it again), a repair under way (no move
    // inside it repairs again), and object streams decoded once per
    // document, by object-stream number.
    int32_t proofSound = 0;
    int32_t inRepair = 0;
    std::map<int32_t, std::unique_ptr<ObjStmTD>> objStmCache;
    // Object streams being decoded on the call stack: each is a level of
    // object-read nesting that pushes no input source.
    int32_t objStmDecoding = 0;
    ObjKeyCacheTD objKeys;
    // The bytes the document's streams have decoded to so far, counted as
    // the filter chains count them.
    int64_t decodedStreamBytes = 0;
    // The embedded font programs read so far, by their stream object, and
    // the bytes the document's font programs may still decode to: fonts
    // live as long as the document, so no page's room pays for them, and
    // a program is decoded once however many fonts embed it.
    std::map<int64_t, std::shared_ptr<FontProgramTD>> fontPrograms;
    int64_t fontProgramRoom = kFontProgramRoom;
    // The Type 3 glyph procedures of each CharProcs dictionary read so far
    // (by the dictionary's object), and the box each procedure opens with
    // (by the procedure's object; unset: it opens with none): fonts sharing
    // a dictionary of thousands of glyphs read it once, and a procedure
    // named by many glyphs is read once, as far as its first operator.
    std::map<int64_t, std::map<std::string, objrTDEx>> charProcsNames;
    struct Type3BoxTD {
        bool found = false;
        float llx = 0, urx = 0;
    };
    std::map<int64_t, Type3BoxTD> type3Boxes;
    // What the document's ToUnicode maps may still hold (PDF_MAP_ENTRIES at
    // first; tests lower it): maps live as long as their fonts, so no page
    // pays for them.
    int64_t mapEntryRoom = -1;
    // The glyphs of no character (NamedGlyph::blank) the pages drawn so
    // far read as nothing: the filter says how many once.
    int64_t blankGlyphs = 0;
    // The content bytes the scanner may interpret over the whole document
    // (-1 until the first page works it out from the document's size;
    // tests lower it), and those it has interpreted so far.
    int64_t contentBudget = -1;
    int64_t contentScanned = 0;
    // The most of a page's content stream held at once (tests lower it).
    int64_t contentWindowBytes = kContentWindowBytes;
    // The characters the document's pages may give between them (-1 until
    // the first page works it out from the document's size; tests lower
    // it), and those they have given so far.
    int64_t docTextBudget = -1;
    int64_t docTextGiven = 0;
    // Streams that did not decode, known by their object, where their data
    // ends in the input and the decodedLimit they were read with -> the
    // status they failed with: read again, such a stream fails the same
    // way at once instead of being decoded again (a form drawn thousands
    // of times, or on every page, whose data inflates past the cap).
    std::map<std::tuple<int64_t, int64_t, int64_t>, int> undecodedStreams;
    // Streams that did not decode because their page's room for decoded
    // bytes ran out (drawn elsewhere, they may decode).
    int64_t streamsHeld = 0;
    // Forms whose run showed no text and ran no form that could, known by
    // their object and the page number their names resolve under (their
    // own resources', or what drew them for a form without resources) ->
    // what the run left behind: drawn again, such a form is not run again,
    // so a background drawn on every page is interpreted (and charged to
    // the content budget) once.
    std::map<std::pair<int64_t, int32_t>, TextFreeTD> textFreeForms;
    // Content streams of pages' /Contents known the same way, by object:
    // met again, such a stream is not read, decoded or interpreted.
    std::map<int64_t, TextFreeTD> textFreeStreams;
    // The dictionaries of the forms run so far, by object, and the names
    // of their resource dictionaries, by the dictionary's object (a
    // dictionary written inside a form: by the form's, negated), each read
    // once per document however often the forms are drawn.
    std::map<int64_t, std::unique_ptr<FormRecordTD>> formRecords;
    std::map<int64_t, FormNamesTD> formNames;
    // The XObject entries read from resource dictionaries into registries,
    // so the cost of forms naming many XObjects can be observed.
    int64_t resourceEntries = 0;
    // The /Properties dictionaries read so far: by the dictionary's object,
    // or, for one written in place, by the object holding it (negated) and
    // its place there; and the property lists they hold in all.
    std::map<std::pair<int64_t, int64_t>, std::unique_ptr<PropertyDictTD>> propertyDicts;
    size_t propertyListCount = 0;
    // What /Properties each resource dictionary given by reference names
    // (null: none), so that resources read for an earlier page still give
    // theirs; and those of the page tree's resources, which pages without
    // resources of their own use.
    std::map<int64_t, PropertyDictTD*> propertiesOfResources;
    // The font names each resource dictionary given by reference registered
    // when it was read, with the fonts they name, and the dictionaries each
    // later page shares (in the order its resources named them): a shared
    // dictionary's names are held once and looked up from every page that
    // shares it, so that a font known by two names (pdfTeX's /F32 and /F46
    // for one object) answers to both on every page, and thousands of pages
    // sharing thousands of names cost no copy of them per page.
    std::map<int64_t, std::map<BinaryBuffer, int32_t>> fontNamesOfResources;
    std::map<int32_t, std::vector<int64_t>> sharedResourcesOfPage;
    PropertyDictTD* treeProperties = nullptr;

    // The input stream the document opened itself (opened by file name);
    // null for a caller's stream, which the engine never closes.
    std::unique_ptr<std::istream> ownedInput;
};

} // namespace DER_OVOZOZUZU

#endif
