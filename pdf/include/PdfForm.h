// The PDF engine's interactive form: the field table read once when a
// document is set up (the AcroForm dictionary, its fields breadth first
// through "Kids", each field's widgets with their default appearance,
// resources and the text their appearance streams show), and what each
// page needs of it (the fields with a widget on the page, ordered top to
// bottom, their texts converted once per document, the page's widgets moved
// to the front of each field handed out) and the release at close.
//
// The table itself (AcroFormTblTD) is a member of WorkInfoTD; its records
// are in PdfDocRecords.h. A field record is owned by the table entry whose
// pointer names it; every copy of an AcroFormTD (page items included)
// shares it, and FreeAcroFormMem releases each block exactly once.
#ifndef PDF_PDFFORM_H
#define PDF_PDFFORM_H

#include "PdfObjLayer.h"

#include <istream>
#include <vector>

namespace DER_OVOZOZUZU {

// Field kinds of AcroFormTD::kind.
enum AcroFieldKind : int32_t {
    ACRO_NONE = 0,
    ACRO_PUSHBUTTON = 1,
    ACRO_CHECKBOX = 2,
    ACRO_RADIO = 3,
    ACRO_CHOICE = 4,
    ACRO_TEXT = 8,
    ACRO_SIGNATURE = 9
};

// Bounds of the form walk: a document with more field objects than this is
// read up to the bound (the table stays usable).
constexpr size_t kMaxFormFields = 1 << 20;

// ---- the field table -------------------------------------------------------

// Reads the AcroForm dictionary at the input and walks its fields into the
// document's table. 0 or the error that ended the walk (the fields read
// before stay).
int AcroForm_AddToWorkInfo(WorkInfoTD* work);
// The kind of the field object at the input (-1 none); the input returns.
int GetFieldType(WorkInfoTD* work, int* kind);
// Fills the table's last entry from the field object at the input.
int DrawoutField(WorkInfoTD* work);

// ---- default appearance, resources, appearance streams ------------------------

int GetAcroDefaultAppear(WorkInfoTD* work, AcroDefaultAPTD* da);
int GetAcroDA(BinaryBuffer& text, AcroDefaultAPTD* da);
int GetAcroFormDRInfo(WorkInfoTD* work);
int GetPDFAcroEncoding(WorkInfoTD* work);
int GetAcroBorderStyle(WorkInfoTD* work, AcroAttributeTD* attr);
int GetAcroFormAP(WorkInfoTD* work, AcroAttributeTD* attr, AppearInfoTD* ap);
int GetAPOnAndOffAP(WorkInfoTD* work, AcroAttributeTD& attr, std::vector<APInfoTD>& list,
                    CMemBlockTD& stateNames);
int GetAcroFormAPInfo(WorkInfoTD* work, AcroAttributeTD* attr, APInfoTD* ap);

// ---- widget readers -----------------------------------------------------------------

// 0 the key was handled, 1 not a common key, else the error of its reader.
int GetAcroFormCommAttribute(WorkInfoTD* work, AcroAttributeTD& attr, BinaryBuffer& key,
                             const objrTDEx ref);
int GetPushButtonKidsInfo(AcroButtonKidsTD& kid, WorkInfoTD* work);
int GetCheckBoxKidsInfo(AcroCheckKidsTD& kid, WorkInfoTD* work);
int GetRadioButtonKidsInfo(AcroRadioKidsTD& kid, WorkInfoTD* work);
int GetChoiceBoxKidsInfo(AcroChoiceKidsTD& kid, WorkInfoTD* work);
int GetTextKidsInfo(AcroTextKidsTD& kid, WorkInfoTD* work);
int GetSignatureInfo(WorkInfoTD* work);
int Read_AcroSigProp_Build(WorkInfoTD* work);

// ---- options and text conversion ------------------------------------------------------

int GetAcroOption(WorkInfoTD* work, std::vector<ChBoxOptionListTD>& options);
void ProAcroCode(WorkInfoTD* work, BinaryBuffer& text, int* length, int fontIndex);
void ProAcroAPCode(WorkInfoTD* work, BinaryBuffer& text, int* length, int fontIndex);
void ProAcroBlockCode(WorkInfoTD* work, CMemBlockTD* block, int fontIndex);

// ---- actions and scripts (not called by the field walk) ---------------------------------

// An additional-actions dictionary at the input: for each of "D", "E", "X",
// "Fo", "Bl" and "F" an entry with its trigger (2 to 7, empty description)
// is appended to list, followed by the actions the key names.
int GetAcroActionTable(WorkInfoTD* work, std::vector<AcroActionTD>& list);
// The action dictionary at the input (and its "Next" chain, bounded, a
// chain that returns ends) appended to the action list of the last field:
// its last widget's for buttons, check boxes, radio buttons and choices,
// the field's own for text and signature fields. 1000 for another kind or
// a malformed "Launch", "JavaScript" or Filespec, 1 for a "Next"
// with nothing to chain to.
int GetAcroAction(WorkInfoTD* work);
// The array at the input as "(name)(name)...", the literal and hex strings
// in order, at most 1024 bytes (names whole). 1000 when no array is there.
int ReadFieldsSubmit(std::istream& in, BinaryBuffer& out);
// The keystroke or format script of the action dictionary at the input
// into the format record of the last field (text or choice; else 1000).
int GetAcroTextKeyStroke(WorkInfoTD* work);
int GetAcroTextFormat(WorkInfoTD* work);

// ---- field readers by kind ---------------------------------------------------------------

int AddPushButton(WorkInfoTD* work);
int AddCheckBox(WorkInfoTD* work);
int AddRadioButton(WorkInfoTD* work);
int AddChoiceBox(WorkInfoTD* work);
int AddText(WorkInfoTD* work);
int AddSignature(WorkInfoTD* work);
// Widget builders: callbacks of GetObjWithPara, the target the field record.
int GetPushButtonKidsInformation(WorkInfoTD* work, int* record);
int GetCheckBoxKidsInformation(WorkInfoTD* work, int* record);
int GetRadioButtonKidsInformation(WorkInfoTD* work, int* record);
int GetChoiceBoxKidsInformation(WorkInfoTD* work, int* record);
int GetTextKidsInformation(WorkInfoTD* work, int* record);
int GetChoiceBoxOpt(WorkInfoTD* work, int* record);

// ---- the fields of a page ---------------------------------------------------------------

// Enters in the page's form index every field with a widget on the page.
void GetAcroFormIndexTable(WorkInfoTD* work, const objrTDEx& page);
bool InAcroFormIndexTable(WorkInfoTD* work, int index);
void GetAcroRect(AcroFormTD field, RectTD* out);
// Orders index[left..right] top to bottom, then left to right.
void AcroFormSorting(WorkInfoTD* work, std::vector<int>& index, int left, int right);
// Converts the texts of the page's fields, once per field and document.
int ConvertAcroFormCode(WorkInfoTD* work, const char* language, const char* group);
// Moves the widgets of field that lie on the current page to its front.
void FilterCurPageAcroForm(WorkInfoTD* work, AcroFormTD* field);
// The form step of a page: select, order, convert.
int ProcCurPageAcroForm(WorkInfoTD* work);
// Spends the page's character room (pageInfo.textRoom) on the appearance
// text of its fields, in their order: the field that would pass it, and
// those after it, are left out and the page is marked cut.
void ChargeFormAppearances(WorkInfoTD* work);

// ---- release -----------------------------------------------------------------------------

void FreeAcroFormMem(WorkInfoTD* work);
void FreeAcroCommAttribute(AcroAttributeTD& attr);
// Releases one table entry's record (every block once) and nulls its pointer.
void FreeAcroField(AcroFormTD& field);

} // namespace DER_OVOZOZUZU

#endif
