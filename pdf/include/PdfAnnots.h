// The PDF engine's readers of form and annotation values, its annotation
// list of a page, and the text of appearance streams.
//
// The records these functions fill (ColorTDEx and QuadPointsTD in
// PdfBaseTD.h; BorderTDEx, AnnotsDefaultAPTD, APInfoTD, AppearInfoTD,
// AnnotsAttributeTD, AnnotsTD and the per-subtype annotation records,
// AcroDefaultAPTD in PdfDocRecords.h) cross to the PDF filter inside page
// items, so they stay with the other records of the document interface;
// this header is what the form and annotation readers share.
//
// Form strings are delivered as bytes (escapes resolved, decrypted, not
// converted: the field's font decides the conversion later); annotation
// strings are converted to the caller's character set at once. Readers of
// the form "(WorkInfoTD*, int* target)" are handed to GetObj/GetObjWithPara
// with the target record, so that a value given by reference is followed.
#ifndef PDF_PDFANNOTS_H
#define PDF_PDFANNOTS_H

#include "PdfPage.h"

#include <cstring>
#include <istream>
#include <vector>

namespace DER_OVOZOZUZU {

// ---- value readers -------------------------------------------------------------------

// One token of a walk over a nested value: the opener raises the depth, the
// closer ends the walk at the outermost level (1) or lowers the depth, and
// "obj" or "endobj" end the walk (1); 0 for these tokens, -1 for any other.
inline int NestStep(const BinaryBuffer& t, const char* open, const char* close, int& depth)
{
    const char* s = t.c_str();
    if (std::strcmp(s, open) == 0) {
        ++depth;
        return 0;
    }
    if (std::strcmp(s, close) == 0) {
        if (depth < 2)
            return 1;
        --depth;
        return 0;
    }
    return std::strcmp(s, "obj") == 0 || std::strcmp(s, "endobj") == 0 ? 1 : -1;
}

// Reads over the body of a string whose opening token t is (nothing for any
// other token), so that the words of a text are never taken for keys.
int SkipStringValue(std::istream* s, const BinaryBuffer& t);

// The index of the default appearance's font in fonts: an exact resource or
// base-font name first, then the first of the 14 standard fonts whose base
// font name holds the name's bytes in order. 6000 for an empty name or when
// no font fits.
int GetFontIndex(const std::vector<FontTD*>& fonts, AcroDefaultAPTD* da);
// An encoding dictionary of the form's resources: its "Differences" rewrite
// the code table of the form's first resource font. 1000 for a "Type" other
// than "Encoding".
int ReadDifferentEncoding(WorkInfoTD* work);

// A form string (literal, hexadecimal, or a reference to one) appended to
// out as bytes; font decides how hexadecimal digits become bytes (null: the
// plain rule).
int GetMatchString(WorkInfoTD* work, CMemBlockTD* out, const FontTD* font);
// An annotation string (literal, hexadecimal, or a reference to one),
// decrypted with the annotation's key and, when convert > 0, converted to
// the caller's character set; appended to out.
int GetAnnotsMatchString(WorkInfoTD* work, CMemBlockTD* out, const objrTDEx annot,
                         const int convert);
// The next token as a whole one-word value.
void GetSimpleString(WorkInfoTD* work, CMemBlockTD* out);
// The same for an annotation, converted; 1 (nothing stored) when the
// converted text is longer than 1024 bytes.
int GetAnnotsSimpleString(WorkInfoTD* work, CMemBlockTD* out, const objrTDEx annot);
// The next token normalised as a base font name.
void GetSimpleChar(WorkInfoTD* work, BinaryBuffer& out);

// A bracketed block (open/close are "(" ")" or "[" "]"). Form: mode 1
// replaces out, mode 2 appends, other modes store nothing. Annotation: out
// becomes the converted text.
int GetMatchBlock(WorkInfoTD* work, const char* open, const char* close, CMemBlockTD* out,
                  int mode);
int GetAnnotsMatchBlock(WorkInfoTD* work, const char* open, const char* close, CMemBlockTD* out);
// Raw bytes after the opening delimiter up to the matching closer (not
// stored), appended to out: plain documents (escapes of the delimiters and
// line continuations resolved), encrypted documents (bytes as read), and a
// third form without line continuations that skips zero bytes.
int GetMatchNPBlock(std::istream* s, const char* open, const char* close, CMemBlockTD* out);
int GetMatchInfoBlock(std::istream* s, const char* open, const char* close, CMemBlockTD* out);
int GetMatchBlockKey(std::istream* s, const char* open, const char* close, CMemBlockTD* out);

// In-place escape handling of a block (decrypted first for an encrypted
// document with the form's or the last annotation's key).
void GetAcroBlockConvertedCode(WorkInfoTD* work, CMemBlockTD* block);
void GetAnnotsBlockConvertedCode(WorkInfoTD* work, CMemBlockTD* block);
// \ddd (exactly three octal digits) becomes its byte; a value of 256 or
// more is dropped.
void GetBlockOctalCode(CMemBlockTD* block);
// \n \r \t \f \\ and \b become their bytes (\b\ stays as it is).
void FilterBlockSpecialChar(CMemBlockTD* block);
// A literal string's bytes decrypted with the form's (current object's) or
// the annotation's key; plain documents leave them unchanged.
void GetAcroPWConvertedCode(WorkInfoTD* work, BinaryBuffer& text, int& length);
void GetAnnotsPWConvertedCode(WorkInfoTD* work, BinaryBuffer& text, int& length,
                              const objrTDEx annot);

// Callback readers (GetBBoxInfo and GetMatrixInfo: PdfPage.h).
int GetRectangleSize(WorkInfoTD* work, int* target); // RectTD
int GetColorInfo(WorkInfoTD* work, int* target);     // ColorTDEx (red, green, blue)
// "S" 0, "D" 1, "B" 2, "I" 3, "U" 4; any other name 0.
int GetBorderStyle(const BinaryBuffer& name);
int GetAnnotsBorderStyle(WorkInfoTD* work, BorderTDEx* border);
int GetAnnotsBorderInfo(std::istream* s, BorderTDEx* border);
// The reference at the input; {0, 0} (input unmoved) for anything else.
void GetPageObj(WorkInfoTD* work, objrTDEx* ref);

// ---- the annotation list of a page ------------------------------------------------------

// With the input just after a page's "Annots" key: every annotation of the
// array appended to the page's list.
int pfProcAnnotsCnts(WorkInfoTD* work);
// Appends the annotation object at the input (reference: its own) and runs
// the reader of its subtype.
int Annots_AddToWorkInfo(WorkInfoTD* work, objrTDEx reference);
// The "Subtype" of the object at the input; code stays without one.
int GetAnnotsType(WorkInfoTD* work, int32_t& code);
// "Contents", "Rect" and "Rotate" after their key token; 1 for any other
// token (nothing consumed).
int ReadAnnotCommAttribute(WorkInfoTD* work, BinaryBuffer& token, AnnotsAttributeTD& attr);
// The subtype readers: each fills a new record of its family in the last
// entry of the list from the dictionary at the input.
int ReadTextAnnots(WorkInfoTD* work);
int ReadFreeTextAnnots(WorkInfoTD* work);
int ReadRubberStampAnnots(WorkInfoTD* work);
int ReadFileAttachAnnots(WorkInfoTD* work);
int ReadLineAnnots(WorkInfoTD* work);
int ReadSquareAndCircleAnnots(WorkInfoTD* work);
int ReadStrikeoutAnnots(WorkInfoTD* work);
int ReadInkAnnots(WorkInfoTD* work);

// The attributes of an entry's record, whatever its family; null without one.
AnnotsAttributeTD* GetAnnotAttribute(const AnnotsTD& entry);
// The first and fourth numbers of the entry's rectangle into rect (left and
// top); rect is unchanged for an entry without a rectangle.
void GetAnnotRect(AnnotsTD entry, RectTD* rect);
// Top to bottom (the fourth rectangle number, largest first); ranges of
// 1,000 entries or more keep their order.
void AnnotsSorting(std::vector<AnnotsTD>& list, int first, int last);
void ProcStrAndUnd(WorkInfoTD* work);
void AddStrikeoutUnderlineToText(WorkInfoTD* work, StrHighUnderAnnotTD* rec, CoordTD* p1,
                                 CoordTD* p2, int mode, GraphicGroupTD group);
// Release of the buffers of an appearance's items, of an attribute block,
// and of the whole list (which stays, empty).
void FreeAnnotAPInfo(std::vector<PageTD>& items);
void FreeAnnotAttribute(AnnotsAttributeTD& attr);
void FreeAnnotsMem(WorkInfoTD* work);

// ---- appearance streams ------------------------------------------------------------------

// Runs the decoded appearance stream content through the page interpreter
// in a clean text state and appends the text of its items to text (may be
// null), "\r\n" between items on different lines. The page's items, their
// count and its graphics state are as before afterwards. The caller has
// read the stream's resources.
//
// The characters the run gives count against one page's budget (the room
// of pageInfo.textRoom, or a whole page's budget outside a page's
// conversion): the item that passes it keeps what fitted and the items
// after it give nothing. charge (may be null) gets what was spent and
// whether the run stopped there, for the page that shows the text.
struct AppearanceChargeTD {
    int64_t units = 0;
    bool cut = false;
};
int ProcAnnotsAPStream(WorkInfoTD* work, APInfoTD& appearance, CMemBlockTD& content,
                       const RectTD& box, CMemBlockTD* text, AppearanceChargeTD* charge = nullptr);
// An "AP" dictionary (target: AppearInfoTD) into its normal, rollover and
// down appearances.
int ReadAnnotsAPType(WorkInfoTD* work, int* target);
// The bounding box and matrix of the appearance stream referenced at the
// input.
int GetAnnotsAPInfo(WorkInfoTD* work, APInfoTD& appearance);
// A default-appearance string: font name and size, colour, text state.
// 1000 for an array that brings the operands to five.
int ReadAnnotDefaultAppear(WorkInfoTD* work, CMemBlockTD& da, AnnotsDefaultAPTD* out);
void AdjustPoint(RectTD* rect, CoordTD* point);

// ---- single annotation entries ----------------------------------------------------------

// Line-ending codes of a line, start and end: 1 Butt, 2 Square, 3 Circle,
// 4 Diamond, 5 OpenArrow, 6 ClosedArrow, 7 ROpenArrow, 8 RClosedArrow,
// 9 Slash; 0 none.
struct LineEndStyle {
    int32_t start = 0;
    int32_t end = 0;
};

// The popup dictionary at the input into the last entry's popup record.
// 1000 when "Type" is not "Annot" or "Subtype" not "Popup".
int GetPopupInfo(WorkInfoTD* work);
// The action at the input (direct or by reference) into the last entry's
// record (a link gets its record here).
int GetAnnotsAction(WorkInfoTD* work);
// The action at the input into action.
int ReadAnnotAction(WorkInfoTD* work, DataAction& action);
// The next array as groups of eight numbers (a short last group is filled
// with zeros).
int GetAnnots_QuadPoints(WorkInfoTD* work, std::vector<QuadPointsTD>& quads);
// One line-ending name or an array of them ("None" keeps its slot).
int GetLineEndType(std::istream* s, LineEndStyle* ends);
// Value readers for GetObjWithPara: "RC" (nothing read), a callout line
// (target FreeTextAnnotTD), point pairs of a possibly nested array (target
// std::vector<CoordTD>).
int ReadAnnot_RC(WorkInfoTD* work, int* target);
int ReadAnnot_CL(WorkInfoTD* work, int* target);
int ReadAnnots_CoordTD(WorkInfoTD* work, int* target);
// The reader of the Sound family.
int ReadSoundAnnots(WorkInfoTD* work);

} // namespace DER_OVOZOZUZU

#endif
