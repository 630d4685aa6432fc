// The page road of the PDF engine: the page tree and page boxes, the
// content-stream scanner, page resources and the XObject registry, Form
// XObjects, the graphics-state stack and the matrix functions. The text
// operators, fonts and code conversion plug into the hooks named below.
#ifndef PDF_PDFPAGE_H
#define PDF_PDFPAGE_H

#include "PdfObjLayer.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace DER_OVOZOZUZU {

// Result codes of the page road besides those of the object layer.
enum PfPageResult {
    PF_NOT_A_FORM = 5,     // no such XObject, no registry, or not a Form
    PF_ERR_CONTENT = 1006, // a content stream cannot be located or decoded
    PF_ERR_PAGE = 6000,    // page number outside 1 to the page count
    PF_ERR_STACK = 7000,   // graphics-state stack or stream-reference error
    PF_ERR_NO_FONT = 6001, // no usable font (kept apart from 6000)
    PF_PAGE_FULL = 6,      // the page's text items reached their budget (internal)
    PF_DOC_SPENT = 7,      // the document's content budget is spent (internal)
    PF_PAGE_TOKENS = 8,    // the page read its budget of tokens (internal)
    PF_DOC_TEXT = 9        // the document's text budget is spent (internal)
};

// Limits of one page's content, forms included. Nesting does not reset
// them, so a form that runs four forms at each of ten levels ends early
// (the page's tokens: kMaxPageTokens).
constexpr int32_t kMaxFormRuns = 4096;
constexpr int kMaxFormNesting = 10; // scans on the call stack; deeper forms wait
constexpr int kMaxTreeDepth = 256;  // page-tree levels
constexpr int kMaxNameBytes = 254;  // a name operand keeps this many bytes
// Graphics states one stack may have saved at once. Sound content nests a
// few dozen levels at most; each level is a copy of the state, so a page of
// nothing but q would otherwise hold gigabytes.
constexpr int32_t kMaxStateDepth = 256;

// ---- marked content (pfMarked.cpp) ------------------------------------------------

// At "<<" in content (pos just behind it): reads the dictionary and, when
// BDC follows it, the BDC too, opening a sequence with that property list.
// pos is left as it was when the dictionary does not close in the block.
void MarkedInlineProperties(WorkInfoTD* work, const CMemBlockTD* block, int* pos);
// BDC with a property list named in the resources' /Properties (name
// without its slash); BMC; EMC.
void MarkedBeginNamed(WorkInfoTD* work, const char* name);
void MarkedBeginPlain(WorkInfoTD* work);
void MarkedEnd(WorkInfoTD* work);
// A form's content is a scope of its own: the sequences it opens end with
// it, and its EMC do not close those of its drawer. Begin answers what End
// is to be given back.
int32_t MarkedScopeBegin(WorkInfoTD* work);
void MarkedScopeEnd(WorkInfoTD* work, int32_t outer);
// What becomes of an item about to be stored inside the sequences open.
enum MarkedTake {
    kMarkedOwnText = 0, // stored as it is
    kMarkedCarrier = 1, // stored with the sequence's text in its codes (TXT_ACTUAL_TEXT)
    kMarkedNoText = 2,  // not stored: the carrier stands for it
    kMarkedNoMemory = 3
};
int MarkedTakeItem(WorkInfoTD* work, TxtTD* item);
// The list index the carrier was stored at.
void MarkedCarried(WorkInfoTD* work, int32_t index);
// The value of /Properties in a resource dictionary at the input: the
// dictionary it gives, read into the document's dictionaries the first
// time it is met (a reference by its object, a dictionary in place by its
// place) and passed over after that.
int ReadPropertiesValue(WorkInfoTD* work, PropertyDictTD** out);
// The reader of a /Properties dictionary (GetObjWithPara) into the
// PropertyDictTD that target points to.
int ProcProperties(WorkInfoTD* work, int* target);

// ---- page tree and boxes --------------------------------------------------------

int GetCurPageObj(WorkInfoTD* work);
int GetKidsCount(WorkInfoTD* work, int* count);
int GetRectValue(WorkInfoTD* work, const BinaryBuffer& key, PaperTD& paper);
int GetPageMediaxBox(WorkInfoTD* work);
int SetCurrentPaperInfo(PaperTD& paper);
int FindPaperInfo(WorkInfoTD* work, objrTDEx node);
// Appends a record to the paper list; its index.
int AddPaperInfo(WorkInfoTD* work, const PaperObjInfoTD& record);
// To be called when the boxes of the record at index were replaced.
void PaperInfoChanged(WorkInfoTD* work, int index);
void ClearPaperInfo(WorkInfoTD* work);
// The parent and boxes of a page-tree node, read on the first request.
const PageNodeUpTD& PageNodeUp(WorkInfoTD* work, objrTDEx node);
bool isBoxKey(const BinaryBuffer& key);

// What one page-tree node says of itself.
struct PageNodeTD {
    bool leaf = false; // /Type /Page
    bool hasCount = false;
    int32_t count = 0;
    std::vector<objrTDEx> kids;
    PaperObjInfoTD paper; // the boxes the node itself carries
    bool hasBox = false;
    objrTDEx parent;
};
// Reads the node's dictionary, moving to it and back to where the input
// stood. With resources set, its /Resources are read as well.
int readPageNode(WorkInfoTD* work, objrTDEx node, PageNodeTD& info, bool resources);

// ---- content ------------------------------------------------------------------

struct NextStatusOfProcAllContent {
    CMemBlockTD block = {0, 0, 0, nullptr}; // owned until run
    int32_t objNum = 0;                     // the form the content came from
    int32_t pos = 0;
    std::vector<GrpStaTD> states;
    // The registry and page number the form's names resolve through (its
    // own resources', or those of what drew it), so that the names its
    // content uses still find them when it runs later from the queue. The
    // registry belongs to the document or the page.
    PXObjRegistry* registry = nullptr;
    PropertyDictTD* properties = nullptr; // belongs to the document
    int32_t pageNo = 0;
    int32_t draw = -1; // its draw in the queue's draws
};

// A draw of a form deferred to the queue, followed until its content and
// every draw that content deferred in turn are done: only then is it known
// whether the form shows text anywhere down its chain. One that shows none
// is known text-free as a form run on the call stack is, under the same
// key, and what a run of it leaves behind is that of a run on the call
// stack (its own run and those of the draws below it, one after another).
struct QueuedDrawTD {
    int32_t parent = -1; // the draw whose content made it; -1: the queue's own scan
    // The key it is known under: the form's object, the page number its
    // names resolve under and, for a form without resources, the key of
    // its drawer's font (when it looks up no name).
    int64_t form = 0;
    int32_t namesPage = 0;
    int32_t nameless = 0;
    bool ownNames = false;
    bool namesNothing = false;
    bool ran = false;     // its content ran from the queue
    bool settled = false; // its content is done, or it was taken as known
    bool done = false;    // ... and so is every draw below it
    bool clean = true;    // no glyph, cut or refused draw down its chain so far
    int32_t open = 0;     // draws its content made that are not done
    int32_t textObjects = 0;
    int32_t counterSteps = 2; // the page's item counter steps, its own two included
    std::string lastName;
    int32_t nameFrom = -1;        // the draw whose deferral left the last name its content left
    std::vector<int32_t> repeats; // draws of the same form not run, waiting for this one
};

// The forms a scan deferred below the nesting limit, run in the order met
// once the scan is done, and every draw deferred so far.
struct ContentQueue {
    std::deque<NextStatusOfProcAllContent> entries;
    std::vector<QueuedDrawTD> draws;
    int32_t running = -1;  // the draw whose content runs; -1: the scan's own content
    int32_t nameFrom = -1; // the draw deferred since the running content last set a name
};

// The page's counters as a queued draw's content begins.
struct QueuedRunMarkTD {
    size_t items = 0;
    size_t draws = 0;
    int32_t textObjects = 0, counter = 0, runs = 0;
    int64_t doubts = 0, others = 0, fontLookups = 0;
    float advance = 0;
};

int pfProcCurPageContents(WorkInfoTD* work, int contentsPos, int annotsPos);
int ProcContents(WorkInfoTD* work);
int ProcAllContent(WorkInfoTD* work, CMemBlockTD* block);
int ProcAllContent_Sub(WorkInfoTD* work, CMemBlockTD* block, ContentQueue& queue);
int IsGraphMarker(const char* op);
int ProcTState(WorkInfoTD* work, GrpStaTD& gs, const char* op, int n, const char operands[9][256]);
int ProcData(WorkInfoTD* work, CMemBlockTD* block, int* pos, int kind);
// The content bytes the document's scans may interpret between them,
// worked out from the document's size when first asked.
int64_t ContentBudget(WorkInfoTD* work);
// The characters the document's pages may give between them, likewise.
int64_t DocTextBudget(WorkInfoTD* work);
// One token of the running scan, which has reached pos in its block: its
// bytes are charged against the document's content budget and the token
// against the page's. False when the scan is to stop (a spent document
// budget stops this page and every later one).
bool ContentStep(WorkInfoTD* work, int pos);
int PageInit(WorkInfoTD* work);

// The text-object loop from just behind "BT" up to and including its "ET"
// (the text interpreter, PdfText.h).
int Content_GetText(WorkInfoTD* work, CMemBlockTD* block, int* pos);

// ---- resources ------------------------------------------------------------------

int ProcCurPageResource(WorkInfoTD* work);
// The resource dictionary at the input, for a form (read every time it is
// met) or a page-tree node (read once per document by reference); and a
// page's own (likewise once). The page's readProperties names its
// /Properties afterwards, read or not.
int ReadResource(WorkInfoTD* work, bool form);
int ReadPageResources(WorkInfoTD* work);
int Res_AddToWorkInfo(WorkInfoTD* work);
int ProcXobject(WorkInfoTD* work, int* forPage);
int XObjectInWorkInfo(WorkInfoTD* work, const PXObjTD& entry);
int FindObjNum(WorkInfoTD* work, const BinaryBuffer& kind, const unsigned long& number);
int pfGetFontInfoPoint(WorkInfoTD* work, const char* name, int page, FontTD** font, int* index);
// Registers a font's resource name on a page, unless a resource dictionary
// the page shares with an earlier one named it first (as that page's own
// registration would have stood first).
void RegisterFontName(WorkInfoTD* work, const BinaryBuffer& name, int32_t page, int32_t index);
// The "Font" resource dictionary at the input (direct or by reference):
// the font layer's reader (PdfFont.h).
int ReadFontRef(WorkInfoTD* work);

// ---- forms ----------------------------------------------------------------------

int ProcXObjectContent(WorkInfoTD* work, const char* name, objrTDEx* reference,
                       ContentQueue* queue);
// A queued draw about to run: true when its form has become known to show
// no text since it was deferred, which then leaves the page as a run
// would, and need not run.
bool TakeKnownQueuedDraw(WorkInfoTD* work, ContentQueue& queue, int32_t draw);
QueuedRunMarkTD MarkQueuedRun(WorkInfoTD* work, const ContentQueue& queue);
// A queued draw's content has run (rc what the scan answered), from mark.
void QueuedDrawRan(WorkInfoTD* work, ContentQueue& queue, int32_t draw, const QueuedRunMarkTD& mark,
                   int rc);
// A queued draw not run: a repeat of the form that ran last as ran (-1:
// none, or the page is failing); it is known text-free only when that
// form turns out to be.
void QueuedDrawNotRun(WorkInfoTD* work, ContentQueue& queue, int32_t draw, int32_t ran);
int GetBBoxInfo(WorkInfoTD* work, int* target);   // float[4]
int GetMatrixInfo(WorkInfoTD* work, int* target); // float[6]

// ---- graphics state and matrices --------------------------------------------------

int pushState(GrpStaStkTD& stack);
int pfProcDeviceState_q(WorkInfoTD* work, GrpStaStkTD* stack);
int pfProcDeviceState_Q(WorkInfoTD* work, GrpStaStkTD* stack);
int pfProcDeviceState_CM(WorkInfoTD* work, CmTD* ctm, const char operands[][256], int count);
int pfProcDeviceState_CMFloat(WorkInfoTD* work, CmTD* ctm, const float* values, int count);
int pfGetCm(CmTD* ctm, const char operands[][256], int count);
int pfGetCmFloat(CmTD* ctm, const float* values, int count);
void multimatrix(CmTD m1, CmTD m2, CmTD* out);
GrpStaTD& currentState(WorkInfoTD* work);
bool deviceRecordMode(const WorkInfoTD* work);

// Tr's operand: a mode out of 0..7 leaves the state as it was.
inline void setRenderMode(GrpStaTD& gs, float mode)
{
    if (mode >= 0 && mode <= 7 && mode == float(int32_t(mode)))
        gs.renderMode = int32_t(mode);
}

// Modes 3 (neither fill nor stroke) and 7 (clip only) paint no glyph.
inline bool paintsNothing(const GrpStaTD& gs)
{
    return gs.renderMode == 3 || gs.renderMode == 7;
}

// The matrix sums, inline: the text road runs them several times per item,
// where handing matrices over by value costs more than the sums.
// MultiCMAndCM, MultiPointFromCM and MultiCMAndPoint are these.
inline CmTD CmTimes(const CmTD& A, const CmTD& B)
{
    CmTD P;
    P.a = A.a * B.a + A.b * B.c;
    P.b = A.a * B.b + A.b * B.d;
    P.c = A.c * B.a + A.d * B.c;
    P.d = A.c * B.b + A.d * B.d;
    P.e = A.e * B.a + A.f * B.c + B.e;
    P.f = A.e * B.b + A.f * B.d + B.f;
    return P;
}
inline void CmPointFrom(const CmTD& m, float& x, float& y)
{
    const float nx = x * m.a + y * m.c + m.e;
    const float ny = x * m.b + y * m.d + m.f;
    x = nx;
    y = ny;
}
inline void CmMove(CmTD& m, float x, float y)
{
    m.e += x * m.a + y * m.c;
    m.f += x * m.b + y * m.d;
}

CmTD MultiCMAndCM(CmTD a, CmTD b);
void MultiCMAndPoint(CmTD& m, float x, float y);
void MultiPointFromCM(CmTD m, float& x, float& y);
float FastDistance2D(float x, float y);
void ConFile2DisplayLocal(WorkInfoTD* work, float& x, float& y);

// ---- page processing records ------------------------------------------------------

int PageInfoInit(WorkInfoTD* work);
int PageInfoEnd(WorkInfoTD* work);
// Reads the root's /Count (a negative one counts as 0) and boxes.
int File_AddPagesCount(WorkInfoTD* work, objrTDEx root);
// Enters the pages of the tree, at most the page count, in the page maps.
int File_AddPageObjToMap(WorkInfoTD* work, int* counter);
// count, or the number of objects in use when count is more than that.
int32_t PlausiblePageCount(WorkInfoTD* work, int32_t count);
// Reads the outline tree of the catalog's "Outlines" into the outline list.
int File_AddOutLineToMap(WorkInfoTD* work);
int File_InitParams(WorkInfoTD* work);
int InitMem(WorkInfoTD* work);
int InitPassword(WorkInfoTD* work);
int InitOther(WorkInfoTD* work);
int FreeWorkInfoMem(WorkInfoTD* work);
int FreePageInfoMem(PageInfoTD* page);
// Releases the two blocks of an action and of every action its "Next"
// lists reach.
void FreeActionMem(DataAction& action);
// The 14 standard fonts at the head of the font list (PdfFont.h).
int AddBaseFont(WorkInfoTD* work);

} // namespace DER_OVOZOZUZU

#endif
