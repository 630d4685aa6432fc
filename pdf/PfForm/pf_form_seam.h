// SEAM: the value readers and the appearance-stream run the form readers
// use, declared here until their own header lands.
#ifndef PF_FORM_SEAM_H
#define PF_FORM_SEAM_H

#include "PdfObjLayer.h"

namespace DER_OVOZOZUZU {

// Declares the readers that take strings, names, rectangles, colours and page references from the
// current input of a WorkInfoTD into the caller's record. GetRectangleSize and GetColorInfo have
// the shape GetObjWithPara expects of a callback, so callers cast their rectangle or colour record
// to an int pointer.
int GetFontIndex(const std::vector<FontTD*>& fonts, AcroDefaultAPTD* da);
int ReadDifferentEncoding(WorkInfoTD* work);
int GetMatchString(WorkInfoTD* work, CMemBlockTD* out, const FontTD* font);
// Callers pass 0 in convert to get the bytes as written, and 1 for text in the caller's character
// set.
int GetAnnotsMatchString(WorkInfoTD* work, CMemBlockTD* out, const objrTDEx annot,
                         const int convert);
void GetSimpleString(WorkInfoTD* work, CMemBlockTD* out);
void GetSimpleChar(WorkInfoTD* work, BinaryBuffer& out);
int GetMatchBlock(WorkInfoTD* work, const char* open, const char* close, CMemBlockTD* out,
                  int mode);
int GetRectangleSize(WorkInfoTD* work, int* target);
int GetColorInfo(WorkInfoTD* work, int* target);
int GetBorderStyle(const BinaryBuffer& name);
void GetPageObj(WorkInfoTD* work, objrTDEx* out);
int ProcAnnotsAPStream(WorkInfoTD* work, APInfoTD& appearance, CMemBlockTD& content,
                       const RectTD& box, CMemBlockTD* text);
void FreeAnnotAPInfo(APInfoTD& ap);

} // namespace DER_OVOZOZUZU

#endif
