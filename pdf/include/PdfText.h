// The PDF engine's text road: the text-object interpreter and its operand
// stack, text showing and the page's text items, the code conversion of
// text items into the caller's character set, the item order and fake-bold
// removal, page item output, the conversion of text strings and blocks
// that do not come from a content stream, and the inline-image parameter
// readers.
#ifndef PDF_PDFTEXT_H
#define PDF_PDFTEXT_H

#include "PdfColorSpace.h"
#include "PdfPage.h"

namespace DER_OVOZOZUZU {

// ---- text objects ----------------------------------------------------------------

// The operand stack of one text object.
struct ParamTD {
    float values[7] = {};
    int32_t count = 0; // numbers seen since the last clear (keeps counting past six)
    CMemBlockTD nameBuf = {0, 0, 0, nullptr};
};

int Content_TextProp_InitParams(WorkInfoTD* work, TxtTD* item);
int SaveOperand(WorkInfoTD* work, ParamTD* stack, const char* token, int len, int kind);
// Resolves the backslash escapes of src into dst (at most dstSize bytes with
// the NUL); 1001 for a bad escape.
int SaveString(char* dst, const char* src, int* count, int dstSize);
int pfProcTState(WorkInfoTD* work, TxtPropTD* prop, const char* op, ParamTD* stack);
int pfProcTPos(WorkInfoTD* work, TxtPropTD* prop, const char* op, ParamTD* stack);
int pfProcGState(WorkInfoTD* work, TxtPropTD* prop, const char* op, ParamTD* stack);
int pfProcTColor(WorkInfoTD* work, TxtPropTD* prop, CMemBlockTD* block, int* pos, const char* op,
                 ParamTD* stack);
int IsTJContent(const char* s, int len);
// Hexadecimal text of a string operand to bytes (a simple-encoding font
// keeps a backslash byte escaped).
int GetHexString(const FontTD* font, BinaryBuffer& out, const BinaryBuffer& in, int n);

// ---- text showing --------------------------------------------------------------------

int pfProcTShow(WorkInfoTD* work, TxtTD* item, const char* op, ParamTD* stack);
void SendValue(WorkInfoTD* work, TxtTD* item, int withCtm);
void pfProcTextCoord(WorkInfoTD* work, TxtTD* item);
void ProcTextCoordAdd(WorkInfoTD* work, TxtTD* item);
// Stores a copy of the item; PF_PAGE_FULL, storing nothing, when the page's
// items would pass their budget (the page's scan then ends).
int AddTextToWorkInfo(WorkInfoTD* work, TxtTD* item, int& added);
// The bytes a stored item counts against its page's item budget.
int64_t TextItemBytes(const TxtTD& item);
void InitCurTxt(TxtTD* item);
int FreeTxtMem(WorkInfoTD* work);

// ---- code conversion ------------------------------------------------------------------

int DeriveTheNormalCode(WorkInfoTD* work, TxtTD* item);
// DeriveTheNormalCode under the room of pageInfo.textRoom (-1 none), which
// it spends: PF_PAGE_FULL, converting nothing and marking the page cut,
// when the room is spent and the item has codes.
int ConvertCountedItem(WorkInfoTD* work, TxtTD* item);

// Whether the output group shifts between its parts with SO and SI of its
// own (ISO-2022-KR, the stateful EBCDIC sets): text written in it loses its
// control characters before it is converted, since stripped from the output
// they would take the set's shift bytes with them. Asked once a group and
// document.
bool OutputGroupShifts(TextConvTD& tc, const CCONV_DSTOPTION& dst, const char* group);
// Strips the control characters from n bytes of text in the source set
// src, in place, where the set's units say what a control character is
// (UTF-16 and the byte sets); gives the length kept.
int StripSourceControls(unsigned char* text, int n, const char* src, bool bigEndian);
void SwapSpeUnicode(CMemBlockTD* block);

// ConvertOtherCode and ConvStringOtherA: PdfObjLayer.h.
// Writes at most 127 converted bytes back into text (capacity bytes are
// there); *length becomes their count.
int ConvertAcroOtherCode(void* doc, char* text, int* length, FontTD* font);
int ConvertAcroOtherBlockCode(void* doc, CMemBlockTD* block, FontTD* font);
int ConvertBlockOtherCode(void* doc, CMemBlockTD* block);
// Shift_JIS to UTF-16 into out, which has room for outSize bytes; length
// becomes the bytes written.
int Exper_sjis2ucsstr(WorkInfoTD* work, unsigned char* out, int outSize, const unsigned char* in,
                      int& length);
void GetUnicodeStr(WorkInfoTD* work, unsigned short* out, int outUnits, const char* in,
                   char* language);

// ---- ordering -------------------------------------------------------------------------

int OrderTextByYXAxis(WorkInfoTD* work);
int ProcBoldText(WorkInfoTD* work);

// ---- page item output -------------------------------------------------------------------

extern const FCMAP FCMAP_TABLE[FCMAP_ROWS];
void GetWModeFromFont(WorkInfoTD* work, TxtPropTD* prop);
void GetLangue(char* language);
void GetPaperInfoFromWorkInfo(WorkInfoTD* work, PageTD* page);
int GetVELQ2Contents(WorkInfoTD* work, PageTD* page, int* index);
int pfOutTxtToPageTD(WorkInfoTD* work, TxtTD* out, const TxtTD* item);
int pfOutImgToPageTD(ImgTD* out, const ImgTD* in);
void CoordinateTrans(const CmTD* m, CoordTD* point);

// ---- inline images ------------------------------------------------------------------------

int GetFilterTypeInLineImg(const char* name);
int GetFilterParameter(WorkInfoTD* work, CFilterListTD* list, CMemBlockTD* source, int* pos);
void GetCSType(COLORSPACE_TYPE& type, int& components, const BinaryBuffer& name);
int ReadFilterInLineImage(CMemBlockTD* block, int& pos, CFilterListTD* list);
int Content_GetImage(WorkInfoTD* work, CMemBlockTD* block, CmTD matrix);
int Content_ImgInit(ImgTD* image, const GrpStaTD* state, const CmTD* matrix);

} // namespace DER_OVOZOZUZU

#endif
