// The records of the PDF engine's document interface: what the caller
// fills (PDF_TEXTINFO) and what the engine hands out (page items, page
// boxes, document information, the font table, embedded files, outline
// entries with their actions and destinations), with the annotation and
// form-field records that page items carry.
//
// The PDF filter reads these records through this header; the engine fills
// them. Records that cross as bytes have their sizes and offsets pinned
// below; records that hold C++ containers (actions, outline entries, the
// per-kind form and annotation records) cross between the two only as
// these very types.
//
// Where the engine's descriptions of a record disagree, the layout of the
// document-interface description holds; each such choice is noted beside
// its record.
#ifndef PDF_PDFDOCRECORDS_H
#define PDF_PDFDOCRECORDS_H

#include "BinaryBuffer.h"
#include "PdfBaseTD.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace DER_OVOZOZUZU {

// ---- caller's options ------------------------------------------------------

// Filled by the caller (the PDF filter zeroes all 544 bytes first) and
// copied whole when a document is opened.
struct PDF_TEXTINFO {
    // Bit 0x1: full set-up at the begin step (page map, outlines, form
    // fields, name trees). Any of 0xF0000000: page coordinates as they
    // stand (no width/height swap for pages turned by 90 or 270 degrees).
    uint32_t version;
    char GroupName[256];   // output character set, NUL-terminated
    char DefLangName[256]; // document language, NUL-terminated
    int32_t bBigEndian;    // byte order of UTF-16 output
    uint32_t Option;       // 0x20000: structure walks stop after 0x80000 steps
    uint32_t Option1;
    int32_t Size; // low 32 bits of the caller's output limit
    int16_t Csv_c;
    // The record is 544 bytes as the filter clears it; the fields above
    // leave these bytes unused.
    char reserved[10];
};

// ---- page boxes ------------------------------------------------------------

struct PaperTD {
    int32_t rotation = 0;   // /Rotate in degrees; 0 to 359 once a page is set up
    float pageRect[4] = {}; // left, bottom, right, top of the normalised CropBox
    // 1 for an upright page (rotation not 90 or 270) and for a page given the
    // default size; 0 for a turned page.
    uint8_t orientation = 0;
    float MediaBox[4] = {}; // x0, y0, x1, y1 as stored
    float CropBox[4] = {};
    float BleedBox[4] = {};
    float TrimBox[4] = {};
    float ArtBox[4] = {};

    void Init() { *this = PaperTD(); }
};

struct PaperObjInfoTD {
    PaperTD paper;
    objrTDEx ref; // the object whose boxes these are
};

// ---- document information ----------------------------------------------------

// Text fields hold the converted bytes of their value (UTF-16 for the six
// texts, single-byte text for the dates) and are zero-filled behind them.
//
// Record decision: the page-size field is 258 bytes, as the document
// interface lays it out (the readers' descriptions give 257). Both widths
// put the permission word at the same offset (3872), so the choice changes
// only how many bytes the page-size text may use.
struct InfoDicTD {
    char version[16] = {}; // "1.0" to "1.7" from the header
    char author[514] = {};
    char creationDate[257] = {};
    char modDate[257] = {};
    char creator[514] = {};
    char producer[514] = {};
    char title[514] = {};
    char subject[514] = {};
    char keywords[514] = {};
    char pageSize[258] = {}; // "%.2f mm X %.2f mm", written when handed out
    int32_t permission = 0;  // /P of an encrypted document
};

// ---- font table ----------------------------------------------------------------

// One "Differences" slot of a font.
struct EncodingCodeTD {
    char name[32] = {}; // glyph name, NUL-terminated
    int32_t code = -1;  // the code "Differences" gave the name; -1: no name
    int32_t reserved = 0;
};

// The public part of a font record: what the font table hands to the caller
// for every font, so its fields, widths and order are an external format.
struct FontInfoTD {
    int32_t flags = -1; // -1 without descriptor, else its /Flags
    char baseFontName[32] = {};
    char subtypeName[16] = {};
    float ascent = 0;
    float reserved1 = 0;
    int16_t reserved2 = 0;
    int32_t reserved3 = 0;
    int32_t dw2Position = 880;                    // first number of /DW2
    int32_t dw2Advance = -1000;                   // second number of /DW2
    int32_t fontFileKind = 0;                     // 1 FontFile, 2 FontFile2, 3 FontFile3
    CMemBlockTD fontProgram = {0, 0, 0, nullptr}; // shared with the descriptor
    int32_t descriptorMark = 0;
    int32_t textKind = 0; // 1 the codes have a road to text, 2 they have none
    char encodingName[256] = {};
    EncodingCodeTD differences[256];
    float fontBBox[4] = {};
    float fontMatrix[6] = {1, 0, 0, 1, 0, 0};
    CMemBlockTD cidToGidMap = {0, 0, 0, nullptr};
};

struct FontInfoTbl {
    int32_t count = 0;
    int32_t capacity = 0;
    FontInfoTD* fonts = nullptr; // owned by whoever filled the table
};

// ---- embedded files ------------------------------------------------------------

struct EmbedFileTD {
    // The name in UCS-2, zero-filled behind it; null for an empty name.
    // Owned by the engine's list.
    unsigned char* name = nullptr;
    int32_t nameLength = 0;    // bytes
    int32_t sameNameCount = 0; // files listed earlier under the same name
};

struct EmbedFileListTD {
    int32_t capacity = 0;
    int32_t iCurSize = 0;
    EmbedFileTD* entries = nullptr;
};

struct EmbedFileContentTD {
    char fileName[256] = {};
    CMemBlockTD data = {0, 0, 0, nullptr}; // decoded bytes; the caller frees them (MemClear)
};

// ---- destinations, actions, outlines ---------------------------------------------

struct DataDest {
    // 1 XYZ, 2 Fit, 3 FitH, 4 FitV, 5 FitR, 6 FitB, 7 FitBH, 8 FitBV
    int32_t fitType = 1;
    int32_t page = 0;
    float left = 0, top = 0, right = 0, bottom = 0, zoom = 0;
};

struct DataLaunchWin {
    std::string file, directory, operation, parameters; // "F", "D", "O", "P"
};

// Copying copies the texts and the next actions deeply and the two memory
// blocks by their fields (the copy shares their data). The blocks are
// released only by the engine's action release, for the action and all its
// next actions at once.
struct DataAction {
    std::string name; // set by no reader
    // From "S": 1 GoTo, 2 GoToR, 3 GoToE, 4 Launch, 5 Thread, 6 URI, 7 Sound,
    // 8 Movie, 9 SetOCGState/Rendition/Trans/GoTo3DView, 10 Hide, 11 Named,
    // 12 SubmitForm, 13 ResetForm, 14 ImportData, 15 JavaScript.
    int32_t type = 0;
    uint8_t newWindow = 0;
    uint8_t isMap = 0;
    uint8_t hide = 1;
    CMemBlockTD value = {0, 0, 0, nullptr}; // "N", "Base", "URI" or the file of "F"
    std::string operation;
    DataLaunchWin launch;
    float real = 1.0f;
    uint8_t flags[3] = {};
    DataDest dest;
    CMemBlockTD script = {0, 0, 0, nullptr}; // "JS"
    std::vector<DataAction> next;            // "Next", in order
};

// Record decision: no reserved words between the colour and the flags. The
// outline reader's description places three int32, 16 bytes and 8 bytes
// there; the document interface, which hands these entries out, has none.
struct OutLineContentTD {
    unsigned char* title = nullptr; // "Title" in UTF-16, owned by the engine; null for none
    int32_t titleLength = 0;
    float color[3] = {};
    int32_t flags = 0; // "F": 1 italic, 2 bold
    DataDest dest;
    DataAction action;
    int32_t open = 0;   // 1 when "Count" is above 0
    int32_t key = 0;    // the item's object number
    int32_t parent = 0; // the parent's object number; -1 for the root
    // Object numbers of the children in reading order (empty for a leaf;
    // null for an outline without items). Owned by the engine.
    std::vector<int32_t>* children = nullptr;
};

// ---- text items ------------------------------------------------------------------

// Record decision: the document interface describes the first two names as
// the font name and the encoding or CMap name, and the four floats after the
// font index as the left x, a value, and (after the position) the right x;
// the text reader fills the same bytes with the source character-set name,
// the language name, the character and word spacing and the width. The
// bytes are the same; the text reader's names are used.
struct TxtPropTD {
    char charsetName[32] = {};
    char langName[32] = {};
    float fontSize = 0;
    int32_t fontIndex = -1; // index in the document's font table; -1 none
    float charSpace = 0;
    float wordSpace = 0;
    float x = 0, y = 0;
    float width = 0;
    CmTD matrix;
    uint8_t vertical = 0; // 1 vertical writing
};

// TxtTD::flags: the item stands where its text object's matrix puts it, not
// right after the item before it: a positioning operator (or ' or ") ran
// before it, or it is the first string its text object shows with Tj.
// Items handed out keep this bit, TXT_ACTUAL_TEXT, TXT_CHARS_READ,
// TXT_BLANKS_ONLY and TXT_INVISIBLE alone.
constexpr uint32_t TXT_OWN_POSITION = 0x200;
// TxtTD::flags of a stored item: its codes are the UTF-16BE text of the
// marked-content sequence it was drawn first in (its ActualText), which
// stands for every glyph drawn inside the sequence.
constexpr uint32_t TXT_ACTUAL_TEXT = 0x400;
// TxtTD::flags of a stored item: the adjustment after its last glyph takes
// that glyph's whole advance back, so the glyph takes no room on the line
// (see markTakenBack in PfTextShow.cpp).
constexpr uint32_t TXT_LAST_TAKEN_BACK = 0x800;
// TxtTD::flags of an item handed out: its characters were read before they
// were converted into the caller's set (TXT_CHARS_READ), and they are all
// white space (TXT_BLANKS_ONLY). A set that cannot write a no-break space
// writes its substitute, which a reader of the converted text takes for
// ink: whether a page holds text is told by the characters.
constexpr uint32_t TXT_CHARS_READ = 0x1000;
constexpr uint32_t TXT_BLANKS_ONLY = 0x2000;
// TxtTD::flags: drawn in a render mode that paints nothing (3 Tr or 7 Tr),
// as OCR layers draw their text over the scanned page.
constexpr uint32_t TXT_INVISIBLE = 0x4000;

struct TxtTD {
    int32_t seqNo = 0;
    int32_t codeCount = 0;
    int32_t spaceCount = 0;
    uint32_t flags = 0; // 0x100: a positioning operator ran since the last item; TXT_OWN_POSITION
    TxtPropTD prop;
    int32_t codeSet = 0; // charset-state id (the ISO-2022-JP state of the text)
    int32_t textObjectNo = 0;
    CMemBlockTD codes = {0, 0, 0, nullptr}; // the codes, then the converted text
    float* codeOffsets = nullptr;           // one per code; owned by the item
};

// ---- image and graphic-group parts of a page item (left empty in this build) ----

struct ImgTD {
    int32_t kind = 0;
    int32_t width = 0, height = 0, bitsPerComponent = 0, components = 0;
    int32_t colorSpace = 0, filter = 0, imageMask = 0, interpolate = 0;
    int32_t dataLength = 0, reserved = 0;
    CmTD matrix;
    char name[64] = {};
    unsigned char* data = nullptr;

    void Init() { *this = ImgTD(); }
};

struct GraphicGroupTD {
    int32_t kind = 0;
    float leadingMove = 0;
    int32_t count = 0;    // elements in use (40 bytes each)
    int32_t capacity = 0; // elements allocated
    void* elements = nullptr;
    void* extra = nullptr;

    void Init() { *this = GraphicGroupTD(); }
};

// ---- annotations -----------------------------------------------------------------

struct PageTD;

struct BorderTDEx {
    int32_t style = 0; // 0 S, 1 D, 2 B, 3 I, 4 U
    float hRadius = 0, vRadius = 0;
    float width = 1.0f;
    int32_t dashCount = 0; // at most 6
    float dashPhase = 0;
    float dash[6] = {};
};

struct AnnotsDefaultAPTD {
    BinaryBuffer fontName;
    int32_t fontIndex = -1;
    int32_t colorSet = 0;
    float fontSize = 0;
    int32_t reserved = 0;
    ColorTDEx color;
    int32_t Tc = 0, Tw = 0, Tz = 0, TL = 0, Ts = 0, Tr = 0;
};

struct AnnotPopupTD {
    int32_t flags = 0;
    int32_t open = 0;
    RectTD rect;
};

// One appearance stream. The item vector is owned; copies get their own.
struct APInfoTD {
    int32_t state = 0; // 1 the "Off" stream; set by the reader before storing
    float bbox[4] = {};
    float matrix[6] = {1, 0, 0, 1, 0, 0};
    std::vector<PageTD>* items;

    APInfoTD();
    APInfoTD(const APInfoTD& o);
    APInfoTD& operator=(const APInfoTD& o);
    ~APInfoTD();
};

struct AppearInfoTD {
    std::vector<APInfoTD> normal, rollover, down; // "N", "R", "D"
};

// The attributes every annotation record holds.
struct AnnotsAttributeTD {
    int32_t word1 = 0, word2 = 0;
    int32_t rotation = 0; // "Rotate"
    float reservedFloat = 1.0f;
    AnnotsDefaultAPTD defaultAP;
    BorderTDEx border;
    RectTD rect; // "Rect"
    ColorTDEx color;
    CMemBlockTD blocks1[3] = {};
    AppearInfoTD appearances;
    DataAction action;
    AnnotPopupTD popup;
    CMemBlockTD contents = {0, 0, 0, nullptr}; // "Contents" in the caller's character set
    CMemBlockTD blocks2[2] = {};
    BinaryBuffer name;
    CMemBlockTD blocks3[2] = {};
};

struct TextAnnotTD {
    int32_t word1 = 0;
    BinaryBuffer icon = "Note";
    int32_t word2 = 0;
    AnnotsAttributeTD attr;
};

struct SoundAnnotTD {
    BinaryBuffer name;
    CMemBlockTD data = {0, 0, 0, nullptr};
    AnnotsAttributeTD attr;
};

struct FreeTextAnnotTD {
    int32_t word1 = 0;
    std::vector<float> calloutLine;
    BinaryBuffer text;
    unsigned char reserved[8] = {};
    AnnotsAttributeTD attr;
    int32_t words[4] = {};
};

struct StampAnnotTD {
    BinaryBuffer name;
    AnnotsAttributeTD attr;
};

struct FileAttachAnnotTD {
    BinaryBuffer name;
    // The first block holds the attached file's name (written when the
    // attachment's dictionary is read).
    CMemBlockTD fileName = {0, 0, 0, nullptr};
    CMemBlockTD data = {0, 0, 0, nullptr};
    AnnotsAttributeTD attr;
};

struct LineAnnotTD {
    int32_t words[5] = {};
    int32_t unset[3] = {};
    ColorTDEx color;
    int32_t ends[2] = {}; // line-ending codes, start and end
    AnnotsAttributeTD attr;
};

struct SquareCircleAnnotTD {
    int32_t shape = 0; // 1 Square, 2 Circle
    int32_t word = 0;
    ColorTDEx interior;
    AnnotsAttributeTD attr;
    int32_t words[4] = {};
};

struct StrHighUnderAnnotTD {
    int32_t markup = 0; // 1 StrikeOut, 2 Highlight, 3 Underline, 4 Squiggly
    std::vector<QuadPointsTD> quads;
    AnnotsAttributeTD attr;
};

struct InkAnnotTD {
    std::vector<CoordTD> points;
    AnnotsAttributeTD attr;
};

// Records of subtypes that no reader of this build creates.
struct MovieActTD {
    BinaryBuffer name;
};
struct D3ViewTD {
    BinaryBuffer names[4];
};
struct MovieAnnotTD {
    MovieActTD movie;
    AnnotsAttributeTD attr;
};
struct D3AnnotTD {
    D3ViewTD view;
    AnnotsAttributeTD attr;
};
struct LinkAnnotTD {
    AnnotsAttributeTD attr;
};
struct TrappingAnnotTD {
    AnnotsAttributeTD attr;
};
struct WatermarkAnnotTD {
    AnnotsAttributeTD attr;
};
struct PrinterMarkAnnotTD {
    AnnotsAttributeTD attr;
};
struct ScreenAnnotTD {
    AnnotsAttributeTD attr;
};
struct CaretAnnotTD {
    AnnotsAttributeTD attr;
};
struct PolygonAnnotTD {
    AnnotsAttributeTD attr;
};

// Subtype codes of an annotation.
enum AnnotsType : int32_t {
    ANNOT_NONE = 0,
    ANNOT_POPUP = 1,
    ANNOT_SOUND = 2,
    ANNOT_3D = 3,
    ANNOT_MOVIE = 4,
    ANNOT_TEXT = 5,
    ANNOT_FREETEXT = 6,
    ANNOT_STAMP = 7,
    ANNOT_FILEATTACHMENT = 8,
    ANNOT_LINE = 9,
    ANNOT_SQUARE = 10,
    ANNOT_CIRCLE = 11,
    ANNOT_STRIKEOUT = 12,
    ANNOT_HIGHLIGHT = 13,
    ANNOT_UNDERLINE = 14,
    ANNOT_SQUIGGLY = 15,
    ANNOT_LINK = 16,
    ANNOT_POLYGON = 17,
    ANNOT_POLYLINE = 18,
    ANNOT_CARET = 19,
    ANNOT_SCREEN = 20,
    ANNOT_PRINTERMARK = 21,
    ANNOT_TRAPNET = 22,
    ANNOT_WATERMARK = 23,
    ANNOT_INK = 24,
    ANNOT_TRAPPING = 25,
    ANNOT_WIDGET = 26
};

// One annotation of the current page. Copies share the records; the
// engine's page list owns them. Only the slot of the subtype is set.
struct AnnotsTD {
    int32_t subtype = 0; // AnnotsType
    objrTDEx ref;
    TextAnnotTD* text = nullptr;
    SoundAnnotTD* sound = nullptr;
    FreeTextAnnotTD* freeText = nullptr;
    StampAnnotTD* stamp = nullptr;
    FileAttachAnnotTD* fileAttach = nullptr;
    LineAnnotTD* line = nullptr;
    SquareCircleAnnotTD* squareCircle = nullptr;
    StrHighUnderAnnotTD* markup = nullptr;
    MovieAnnotTD* movie = nullptr;
    LinkAnnotTD* link = nullptr;
    InkAnnotTD* ink = nullptr;
    TrappingAnnotTD* trapping = nullptr;
    WatermarkAnnotTD* watermark = nullptr;
    D3AnnotTD* d3 = nullptr;
    PrinterMarkAnnotTD* printerMark = nullptr;
    ScreenAnnotTD* screen = nullptr;
    CaretAnnotTD* caret = nullptr;
    PolygonAnnotTD* polygon = nullptr;
};

// ---- form fields -------------------------------------------------------------------

struct AcroDefaultAPTD {
    BinaryBuffer fontName; // resource name, without slash
    int32_t fontIndex = -1;
    float fontSize = 0;
    ColorTDEx color;
};

struct AcroActionTD {
    int32_t trigger = 0; // 2 D, 3 E, 4 X, 5 Fo, 6 Bl, 7 F
    int32_t chained = 0;
    int32_t submitFlags = 0;
    CMemBlockTD description = {0, 0, 0, nullptr};
};

struct ChBoxOptionListTD {
    CMemBlockTD exportValue = {0, 0, 0, nullptr};
    CMemBlockTD displayText = {0, 0, 0, nullptr};
};

struct AcroFieldFormatTD {
    int32_t scriptKind = 0; // 1 number, 2 percent, 3 date, 4 time, 5 special, 6 other
    int32_t num1 = 0, num2 = 0, num3 = 0, num4 = 0;
    CMemBlockTD dateFormat = {0, 0, 0, nullptr};
    int32_t timeOrSpecial = 0;
    CMemBlockTD otherKeystroke = {0, 0, 0, nullptr};
    CMemBlockTD otherFormat = {0, 0, 0, nullptr};
};

// The entries every field and widget dictionary shares.
struct AcroAttributeTD {
    int32_t annotFlags = 0;                   // "F"
    float opacity = 1.0f;                     // "CA"
    CMemBlockTD name = {0, 0, 0, nullptr};    // "T"
    CMemBlockTD tooltip = {0, 0, 0, nullptr}; // "TU"
    int32_t fieldFlags = 0;                   // "Ff"
    float rect[4] = {};
    int32_t rotation = 0; // "MK"/"R"
    int32_t hasDA = 0;
    int32_t borderStyle = 0;
    float borderWidth = 1.0f;
    ColorTDEx borderColor;
    ColorTDEx backgroundColor;
    // The text of the first appearance stream that shows any: what the
    // filter prints for the widget. Owned by the engine.
    char* appearanceText = nullptr;
    int32_t appearanceTextLength = 0;
    // The characters that text counts for against the budget of the page
    // that shows it, and whether its own run stopped at that budget.
    int64_t appearanceTextUnits = 0;
    int32_t appearanceTextCut = 0;
    AcroDefaultAPTD defaultAP;
    AppearInfoTD appearances;
    std::vector<AcroActionTD> actions;
    BinaryBuffer annotName; // "NM"
};

struct AcroButtonKidsTD {
    int32_t captionPosition = 0;
    int32_t hasPage = 0;
    objrTDEx page;
    CMemBlockTD normalCaption = {0, 0, 0, nullptr};
    CMemBlockTD downCaption = {0, 0, 0, nullptr};
    CMemBlockTD rolloverCaption = {0, 0, 0, nullptr};
    AcroAttributeTD attr;
};

struct AcroCheckKidsTD {
    int32_t selected = 0;
    int32_t hasPage = 0;
    objrTDEx page;
    BinaryBuffer checkStyle;
    CMemBlockTD stateNames = {0, 0, 0, nullptr};
    AcroAttributeTD attr;
};
using AcroRadioKidsTD = AcroCheckKidsTD;

struct AcroTextKidsTD {
    int32_t hasPage = 0;
    objrTDEx page;
    int32_t quadding = 0; // "Q"
    AcroAttributeTD attr;
};
using AcroChoiceKidsTD = AcroTextKidsTD;

struct AcroButtonTD {
    int32_t hasKids = 0;
    std::vector<AcroButtonKidsTD> kids;
    AcroAttributeTD attr;
};

struct AcroCheckTD {
    int32_t hasKids = 0;
    std::vector<AcroCheckKidsTD> kids;
    CMemBlockTD value = {0, 0, 0, nullptr};
    AcroAttributeTD attr;
};

struct AcroRadioTD {
    int32_t hasKids = 0;
    std::vector<AcroRadioKidsTD> kids;
    BinaryBuffer value;
    AcroAttributeTD attr;
};

struct AcroChoiceTD {
    int32_t selectedIndex = 0;
    CMemBlockTD value = {0, 0, 0, nullptr};
    CMemBlockTD defaultValue = {0, 0, 0, nullptr};
    AcroFieldFormatTD format;
    int32_t hasKids = 0;
    std::vector<AcroChoiceKidsTD> kids;
    std::vector<ChBoxOptionListTD> options;
    AcroAttributeTD attr;
};

struct AcroTextTD {
    AcroFieldFormatTD format;
    CMemBlockTD value = {0, 0, 0, nullptr}; // the field's own value text
    int32_t maxLength = 0;
    int32_t hasKids = 0;
    std::vector<AcroTextKidsTD> kids;
    AcroAttributeTD attr;
};

struct AcroSignatureTD {
    BinaryBuffer signingTime, filter, subFilter, byteRange;
    CMemBlockTD signerName = {0, 0, 0, nullptr};
    CMemBlockTD location = {0, 0, 0, nullptr};
    CMemBlockTD contactInfo = {0, 0, 0, nullptr};
    int32_t hasPage = 0;
    objrTDEx page;
    CMemBlockTD reason = {0, 0, 0, nullptr};
    CMemBlockTD contents = {0, 0, 0, nullptr};
    AcroAttributeTD attr;
};

// One visited field object. Copies share the per-kind record.
struct AcroFormTD {
    int32_t kind = 0; // 1 button, 2 check box, 3 radio, 4 choice, 8 text, 9 signature
    objrTDEx ref;
    AcroButtonTD* button = nullptr;
    AcroRadioTD* radio = nullptr;
    AcroCheckTD* check = nullptr;
    AcroChoiceTD* choice = nullptr;
    AcroSignatureTD* signature = nullptr;
    AcroTextTD* text = nullptr;
};

// ---- page items ----------------------------------------------------------------------

// The item part of a page item. Init resets it before every item.
struct CONTENT_TYPE_TD {
    ImgTD image;
    TxtTD text;
    AnnotsTD annot;
    AcroFormTD form;
    GraphicGroupTD group;
    float lineWidth = 0;
    ColorTDEx strokeColor;
    ColorTDEx fillColor;
    CmTD matrix;

    // Everything zero except the image matrix and the final matrix, which
    // become the identity (the text record is zeroed whole).
    void Init();
};

// Item kinds of a page item.
enum PageItemKind : int32_t {
    PAGEITEM_NONE = 0,
    PAGEITEM_TEXT = 1,
    PAGEITEM_ANNOT = 4,
    PAGEITEM_FORM = 5,
    PAGEITEM_PAGE_END = 254,
    PAGEITEM_DOC_END = 255
};

struct PageTD {
    int32_t kind = 0;
    int32_t itemNo = 0;
    PaperTD paper; // filled at the first item of a page
    // A text item one of whose glyphs gave several characters (a ligature
    // gives its letters): the UTF-16 units each of its glyphs gave, in
    // order, one byte a glyph, lent until the page ends; null and 0 for
    // any other item.
    union {
        int64_t word64 = 0;
        const uint8_t* glyphUnits;
    };
    int32_t glyphCount = 0;
    int32_t words[2] = {};
    CONTENT_TYPE_TD content;
};

inline void CONTENT_TYPE_TD::Init()
{
    image.Init();
    text = TxtTD();
    text.prop.fontIndex = 0;
    text.prop.matrix = CmTD{0, 0, 0, 0, 0, 0};
    annot = AnnotsTD();
    form = AcroFormTD();
    group.Init();
    lineWidth = 0;
    strokeColor.Init();
    fillColor.Init();
    matrix = CmTD();
}

inline APInfoTD::APInfoTD() : items(new std::vector<PageTD>()) {}
inline APInfoTD::APInfoTD(const APInfoTD& o)
    : state(o.state), items(new std::vector<PageTD>(*o.items))
{
    for (int i = 0; i < 4; ++i)
        bbox[i] = o.bbox[i];
    for (int i = 0; i < 6; ++i)
        matrix[i] = o.matrix[i];
}
inline APInfoTD& APInfoTD::operator=(const APInfoTD& o)
{
    if (this == &o)
        return *this;
    state = o.state;
    for (int i = 0; i < 4; ++i)
        bbox[i] = o.bbox[i];
    for (int i = 0; i < 6; ++i)
        matrix[i] = o.matrix[i];
    *items = *o.items;
    return *this;
}
inline APInfoTD::~APInfoTD()
{
    delete items;
}

// ---- layouts that cross to the filter as bytes ---------------------------------------

static_assert(sizeof(PDF_TEXTINFO) == 544, "PDF_TEXTINFO layout");
static_assert(offsetof(PDF_TEXTINFO, GroupName) == 4 &&
                  offsetof(PDF_TEXTINFO, DefLangName) == 260 &&
                  offsetof(PDF_TEXTINFO, bBigEndian) == 516 &&
                  offsetof(PDF_TEXTINFO, Option) == 520 && offsetof(PDF_TEXTINFO, Option1) == 524 &&
                  offsetof(PDF_TEXTINFO, Size) == 528 && offsetof(PDF_TEXTINFO, Csv_c) == 532,
              "PDF_TEXTINFO layout");

static_assert(sizeof(PaperTD) == 104 && offsetof(PaperTD, pageRect) == 4 &&
                  offsetof(PaperTD, orientation) == 20 && offsetof(PaperTD, MediaBox) == 24 &&
                  offsetof(PaperTD, CropBox) == 40 && offsetof(PaperTD, BleedBox) == 56 &&
                  offsetof(PaperTD, TrimBox) == 72 && offsetof(PaperTD, ArtBox) == 88,
              "PaperTD layout");

static_assert(sizeof(InfoDicTD) == 3876 && offsetof(InfoDicTD, author) == 16 &&
                  offsetof(InfoDicTD, creationDate) == 530 && offsetof(InfoDicTD, modDate) == 787 &&
                  offsetof(InfoDicTD, creator) == 1044 && offsetof(InfoDicTD, producer) == 1558 &&
                  offsetof(InfoDicTD, title) == 2072 && offsetof(InfoDicTD, subject) == 2586 &&
                  offsetof(InfoDicTD, keywords) == 3100 && offsetof(InfoDicTD, pageSize) == 3614 &&
                  offsetof(InfoDicTD, permission) == 3872,
              "InfoDicTD layout");

static_assert(sizeof(EncodingCodeTD) == 40, "EncodingCodeTD layout");
static_assert(
    sizeof(FontInfoTD) == 10672 && offsetof(FontInfoTD, baseFontName) == 4 &&
        offsetof(FontInfoTD, subtypeName) == 36 && offsetof(FontInfoTD, ascent) == 52 &&
        offsetof(FontInfoTD, reserved3) == 64 && offsetof(FontInfoTD, dw2Position) == 68 &&
        offsetof(FontInfoTD, fontFileKind) == 76 && offsetof(FontInfoTD, fontProgram) == 80 &&
        offsetof(FontInfoTD, descriptorMark) == 104 && offsetof(FontInfoTD, textKind) == 108 &&
        offsetof(FontInfoTD, encodingName) == 112 && offsetof(FontInfoTD, differences) == 368 &&
        offsetof(FontInfoTD, fontBBox) == 10608 && offsetof(FontInfoTD, fontMatrix) == 10624 &&
        offsetof(FontInfoTD, cidToGidMap) == 10648,
    "FontInfoTD layout: the public font record is 10672 bytes");
static_assert(sizeof(FontInfoTbl) == 16 && offsetof(FontInfoTbl, fonts) == 8, "FontInfoTbl layout");

static_assert(sizeof(EmbedFileTD) == 16 && offsetof(EmbedFileTD, nameLength) == 8 &&
                  offsetof(EmbedFileTD, sameNameCount) == 12,
              "EmbedFileTD layout");
static_assert(sizeof(EmbedFileListTD) == 16 && offsetof(EmbedFileListTD, iCurSize) == 4 &&
                  offsetof(EmbedFileListTD, entries) == 8,
              "EmbedFileListTD layout");
static_assert(sizeof(EmbedFileContentTD) == 280 && offsetof(EmbedFileContentTD, data) == 256,
              "EmbedFileContentTD layout");

static_assert(sizeof(DataDest) == 28 && offsetof(DataDest, page) == 4 &&
                  offsetof(DataDest, zoom) == 24,
              "DataDest layout");

static_assert(sizeof(TxtPropTD) == 120 && offsetof(TxtPropTD, langName) == 32 &&
                  offsetof(TxtPropTD, fontSize) == 64 && offsetof(TxtPropTD, fontIndex) == 68 &&
                  offsetof(TxtPropTD, charSpace) == 72 && offsetof(TxtPropTD, x) == 80 &&
                  offsetof(TxtPropTD, width) == 88 && offsetof(TxtPropTD, matrix) == 92 &&
                  offsetof(TxtPropTD, vertical) == 116,
              "TxtPropTD layout");
static_assert(sizeof(TxtTD) == 176 && offsetof(TxtTD, prop) == 16 &&
                  offsetof(TxtTD, codeSet) == 136 && offsetof(TxtTD, textObjectNo) == 140 &&
                  offsetof(TxtTD, codes) == 144 && offsetof(TxtTD, codeOffsets) == 168,
              "TxtTD layout");

static_assert(sizeof(AnnotsTD) == 160 && offsetof(AnnotsTD, ref) == 4 &&
                  offsetof(AnnotsTD, text) == 16 && offsetof(AnnotsTD, polygon) == 152,
              "AnnotsTD layout: subtype, reference, 18 record slots");
static_assert(sizeof(AcroFormTD) == 64 && offsetof(AcroFormTD, ref) == 4 &&
                  offsetof(AcroFormTD, button) == 16 && offsetof(AcroFormTD, text) == 56,
              "AcroFormTD layout: kind, reference, six record pointers");

static_assert(sizeof(ImgTD) == 144 && offsetof(ImgTD, matrix) == 44 &&
                  offsetof(ImgTD, name) == 68 && offsetof(ImgTD, data) == 136,
              "ImgTD layout");
static_assert(sizeof(GraphicGroupTD) == 32, "GraphicGroupTD layout");
static_assert(offsetof(CONTENT_TYPE_TD, text) == 144 && offsetof(CONTENT_TYPE_TD, annot) == 320 &&
                  offsetof(CONTENT_TYPE_TD, form) == 480 &&
                  offsetof(CONTENT_TYPE_TD, group) == 544 &&
                  offsetof(CONTENT_TYPE_TD, matrix) == 680 && sizeof(CONTENT_TYPE_TD) == 704,
              "CONTENT_TYPE_TD layout");
static_assert(sizeof(PageTD) == 840 && offsetof(PageTD, itemNo) == 4 &&
                  offsetof(PageTD, paper) == 8 && offsetof(PageTD, word64) == 112 &&
                  offsetof(PageTD, glyphCount) == 120 && offsetof(PageTD, content) == 136,
              "PageTD layout: kind, item number, paper, a text item's glyph units, two further "
              "words, the item part");

} // namespace DER_OVOZOZUZU

// The filter names the interface records without the engine's namespace.
using DER_OVOZOZUZU::CONTENT_TYPE_TD;
using DER_OVOZOZUZU::DataAction;
using DER_OVOZOZUZU::DataDest;
using DER_OVOZOZUZU::EmbedFileContentTD;
using DER_OVOZOZUZU::EmbedFileListTD;
using DER_OVOZOZUZU::EmbedFileTD;
using DER_OVOZOZUZU::FontInfoTbl;
using DER_OVOZOZUZU::FontInfoTD;
using DER_OVOZOZUZU::InfoDicTD;
using DER_OVOZOZUZU::OutLineContentTD;
using DER_OVOZOZUZU::PageTD;
using DER_OVOZOZUZU::PaperTD;
using DER_OVOZOZUZU::PDF_TEXTINFO;

#endif
