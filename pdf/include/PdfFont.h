// The PDF engine's font layer: font records and their loading from font
// resources, the simple-font encodings with the glyph names and the 14
// standard fonts, the CMap names and font kinds, CID collections, ToUnicode
// CMaps, and glyph widths and text advances. The text interpreter calls
// these; the page scanner reaches the loader through ReadFontRef.
#ifndef PDF_PDFFONT_H
#define PDF_PDFFONT_H

#include "PdfObjLayer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace DER_OVOZOZUZU {

// Result code of a damaged ToUnicode program (a bad hexadecimal digit).
constexpr int PF_ERR_TOUNICODE = 1006;

// The number of standard font records at the head of every font list.
constexpr int kStdFontCount = 14;

// The most bytes a font's ToUnicode map or CIDToGIDMap stream may decode
// to. Either describes at most 65,536 codes, well under a megabyte or two
// even written out longhand, so a small compressed stream cannot make the
// font reader hold gigabytes. A CIDToGIDMap that decodes past this is taken
// as damaged (one that cannot be decoded); a ToUnicode map is read up to it
// (PDF_MAP_BYTES).
constexpr int64_t kFontMapStreamBytes = int64_t(8) << 20;

// ---- tables ------------------------------------------------------------------------

struct GlyphNameRow {
    const char* name;
    unsigned char code; // byte of the engine code set; 0 none
};
constexpr int STR_TO_GL_TBL_SIZE = 378;
extern const GlyphNameRow STR_TO_GL_TBL[STR_TO_GL_TBL_SIZE];

extern const unsigned char STANDARD_ENCODING[256];
extern const unsigned char WINANSI_ENCODING[256];
extern const unsigned char MACROMAN_ENCODING[256];
extern const unsigned char MACEXPERT_ENCODING[256];
extern const uint16_t SYMBOL_TABLE[256];
// The glyph name of each code of the standard encoding (which the engine
// code set's table above folds) and of the Symbol font's own; "" none.
extern const char* const STANDARD_ENCODING_NAMES[256];
extern const char* const SYMBOL_ENCODING[256];

// The glyph-name table's row of a name, or -1.
int LookupGlyphName(const char* name);

// The longest glyph name read: a name in a font dictionary is cut there by
// the tokenizer, and no name of a list comes near it.
constexpr size_t kMaxGlyphNameBytes = 255;
// The UTF-16 units of the characters the glyph name (n bytes, read as far
// as kMaxGlyphNameBytes) stands for, at most room of them
// (PfGlyphList.cpp); 0 when it says nothing.
int GlyphNameUnits(const char* name, size_t n, uint16_t* out, int room);
// Whether the glyph name (n bytes) names a glyph of no character: the
// names of a music font's glyph groups (noteheads.s2, clefs.G, brace285).
bool GlyphNameOfNoCharacter(const char* name, size_t n);
// What the glyph name (n bytes) gives a code of a simple font; code is
// the code it is given to (-1 when unknown).
NamedGlyph ResolveGlyphName(const char* name, size_t n, int code = -1);
// Sets what code of a simple font gives by the name of its glyph: the
// engine code set's byte when the glyph-name table has one, else the
// characters the name stands for ('?' when it stands for none).
void SetCodeName(FontTD* font, int code, const char* name);
// The same with the name resolved.
void SetCodeText(FontTD* font, int code, const NamedGlyph& named);
// The UTF-16 units SetCodeName gave a code, in *units; 0 when the code
// table answers for it.
int CodeTextOf(const FontTD* font, int code, const uint16_t** units);
// The UTF-16 units code gives by the font's encoding and glyph names (a
// simple font's road without a ToUnicode map), at most kMaxNameUnits; 0
// when they give none, kBlankGlyph when its glyph's name says it draws no
// character (which the callers that draw it count in blankGlyphs).
constexpr int kBlankGlyph = -1;
int EncodedCodeText(WorkInfoTD* work, FontTD* font, int code, uint16_t* out);

// The UTF-16 units the name of the glyph of cid gives in the font's
// embedded TrueType program ("uni0E47.narrow": U+0E47), in *units; 0 none
// (PfFontProgram.cpp).
int GlyphNameText(WorkInfoTD* work, FontTD* font, uint32_t cid, const uint16_t** units);
// The character the embedded TrueType program's own cmap table maps to the
// glyph of cid (through the font's CIDToGIDMap), or 0.
uint32_t GlyphCmapChar(WorkInfoTD* work, FontTD* font, uint32_t cid);
// Whether the font embeds a TrueType program whose cmap table maps some
// glyph to a character.
bool HasGlyphCmap(WorkInfoTD* work, FontTD* font);
// The encoding the font's embedded Type 1 program defines, or null.
const FontProgramTD* ProgramEncoding(WorkInfoTD* work, FontTD* font);
// The horizontal extents (llx, urx of its d1 operator) of the Type 3
// glyphs of the given names, through the font's CharProcs dictionary;
// false for a glyph whose procedure is not found or does not open with
// d1.
void Type3GlyphExtents(WorkInfoTD* work, const FontTD* font,
                       const std::vector<std::string>& names, std::vector<bool>& found,
                       std::vector<std::pair<float, float>>& extents);

struct CMapRow {
    const char* name;
    uint8_t kind; // 0 horizontal, 1 vertical, 2 Identity H, 3 Identity V
    const char* converter;
};
constexpr int CMAP_LIST_SIZE = 58;
extern const CMapRow CMAP_LIST[CMAP_LIST_SIZE];

// One row of the standard font metrics.
struct StdFontMetrics {
    const char* name;
    float italicAngle;
    int32_t fixedPitch;
    int32_t bbox[4];
    int32_t capHeight, ascender, descender;
};
extern const StdFontMetrics kStdMetrics[kStdFontCount];
// The 256 widths of standard font i (0..13), by code.
void StdFontWidths(int i, int32_t out[256]);
// The width of the glyph the engine code set has at code, in Latin standard
// font i (0..11) whose widths by cp1252 code are byCode: the set differs
// from cp1252 at 16 codes (fi, fl, ring, the Polish L ...).
int StdEngineGlyphWidth(int i, const int32_t byCode[256], unsigned char code);
// Its encoding scheme name and the encoding the record gets.
const char* StdFontEncoding(int i);

// ---- records and loading ------------------------------------------------------------

int ReadFontRef(WorkInfoTD* work);
int ReadFont(WorkInfoTD* work);
int CheckFont(const std::vector<FontTD*>& fonts, const char* name, int* index);
int CompareFontName(WorkInfoTD* work, objrTDEx ref);
void GetFontEncoding(unsigned char* table, const unsigned char* source);
int ReadFontDescriptor(WorkInfoTD* work);
int Font_PfProcFontFile(WorkInfoTD* work);
int ReadWidths(WorkInfoTD* work);
int ReadFontMatrix(WorkInfoTD* work);
int ReadFontBBox(WorkInfoTD* work);
int ReadCIDFontType2(WorkInfoTD* work);
int ReadCIDToGIDMap(WorkInfoTD* work);
// The font's CIDToGIDMap (info.cidToGidMap), decoded on the first call
// from the stream its descendant font named; the read position and object
// are as they were afterwards.
const CMemBlockTD& CidToGidMapOf(WorkInfoTD* work, FontTD* font);
int ReadW(std::istream* s, std::vector<SubWTD>& list, int count);
// Builds the sorted index of a descendant font's W list.
void IndexWidths(DescendantFontTD* cid);
void FreeFontTD(FontTD* font);
int AddBaseFont(WorkInfoTD* work);

// ---- encodings and glyph names ----------------------------------------------------------

int ReadEncoding(WorkInfoTD* work);
int ReadDiffEncoding(WorkInfoTD* work);
void KnowSpeciBaseFont(BinaryBuffer& name);
int ConvStringA(TxtTD* item, WorkInfoTD* work);
int ConvStringC(TxtTD* item, WorkInfoTD* work);

// ---- CMap names and font kinds --------------------------------------------------------

int GetCMAPTable(WorkInfoTD* work, const char* name, FontTD* font);
int GetCMAPCodeTable(WorkInfoTD* work, char* converterName, const char* name, FontTD* font);
void KnowFontSubType(FontTD* font, const char* subtype);

// ---- CID collections -------------------------------------------------------------------------

int ReadCIDSystemInfo(WorkInfoTD* work);
void SetCIDClass(unsigned char* dst, int cidClass, const char* language);
void SetDefGroup(WorkInfoTD* work, FontTD* font, unsigned char* dst, const char* language);
void TransCrlfOption(PDF_TEXTINFO* info, CCONV_DSTOPTION* option);

// ---- ToUnicode ----------------------------------------------------------------------------------

int GetToUnicodeCmap(WorkInfoTD* work, FontTD* font);
int ProcToUnicode(WorkInfoTD* work, FontTD* font, CMemBlockTD data, objrTDEx ref);
int ReadCidCode(WorkInfoTD* work, CMemBlockTD data, int* pos, unsigned* value, int* digits);
int ReadCidCodeVec(WorkInfoTD* work, CMemBlockTD data, int* pos, std::vector<uint32_t>& units,
                   int* digits);
uint32_t GetCode(FontTD* font, const std::vector<CID_UNICODE>& list, int n, uint16_t code,
                 int width, uint16_t& alt);
uint32_t GetCode(FontTD* font, const std::vector<CID_UNICODE>& list, std::vector<uint32_t>& units,
                 int n, uint16_t code, int width, uint16_t& alt);
int ConvStringB(TxtTD* item, WorkInfoTD* work);
// ConvStringB with the UTF-16BE text written into out instead of the item,
// whose codes stay as they are.
int ConvStringBInto(TxtTD* item, WorkInfoTD* work, CMemBlockTD* out);
// Whether unit, the one UTF-16 unit the item's last glyph gave, is a blank
// that the adjustment after the glyph took back (TXT_LAST_TAKEN_BACK) and is
// left out of the text; the item then loses the glyph, its width with it.
bool DropTakenBackBlank(TxtTD* item, uint32_t unit);

// ---- widths and advances ------------------------------------------------------------------------

int pfGetFontW(FontTD* font, unsigned short code, int* width);
int IsMbLead(FontTD* font, int byte);
int pfGetStrLenG(WorkInfoTD* work, TxtPropTD* prop, FontTD* font, TxtTD* item, float* length,
                 float* maxAdvance);
int pfGetTrueValue(WorkInfoTD* work, const char* differences, unsigned short* code);
int pfGetValue(const char* encodingName, unsigned short* code);
int GetTheEncodeLength(WorkInfoTD* work, TxtTD* item);
int GetCodeWidth(WorkInfoTD* work, FontTD* font, int code, float& sum);
void GetBaseFontIdx(WorkInfoTD* work, int fontIndex, int& result);
// The advance of the font's blank as a fraction of its size: the glyph of
// the code the font reads as U+0020 (code 32 of a simple font, the code a
// two-byte font's ToUnicode map gives it), 0 where the font has none or
// its width is not known (a Type 3 font).
float FontBlankAdvance(WorkInfoTD* work, int fontIndex);

} // namespace DER_OVOZOZUZU

#endif
