// The document interface: open (header, cross-reference data or their
// rebuild, security state), the password entries, the catalog set-up, and
// the release of a document. Each exported entry turns every exception
// into a code in one place (docGuard), so nothing crosses the C boundary.
#include "PdfColorSpace.h"
#include "PdfDocStructs.h"
#include "PdfFont.h"
#include "PdfForm.h"
#include "PdfInterface.h"
#include "PdfPage.h"
#include "pf_internal.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

namespace DER_OVOZOZUZU {

// Holds one WorkInfoTD per handle and takes it through open, begin, end and close. openDocument
// resets it, reads the cross-reference data and needs a catalog reference from them. Pdf_FileBegin
// then derives the file key of an encrypted document and only afterwards lets File_InitParams read
// the catalog into the page, outline, form and name data. Pdf_FileEnd and Pdf_FileClose both
// release through FreeWorkInfoMem. The font table handed to a caller shares the document's own
// array, so its life is tied to the same release.
int InitMem(WorkInfoTD* work)
{
    work->xrefTables.resize(10);
    GrpStaStkTD& st = work->pageInfo.grpStack;
    st.states.clear();
    st.states.emplace_back(); // identity matrix, font index -1
    st.pos = 0;
    work->fontInfoTbl.count = 0;
    work->fontInfoTbl.capacity = 0;
    if (ArrayRealloc(reinterpret_cast<void**>(&work->fontInfoTbl.fonts), 0,
                     &work->fontInfoTbl.capacity, sizeof(FontInfoTD), 10))
        return PF_ERR_MEMORY;
    // Created only when there is none, so a repeated call does not lose the registry already held;
    // FreeWorkInfoMem deletes it.
    if (!work->xobjRegistry)
        work->xobjRegistry = new PXObjRegistry();
    return PF_OK;
}

// Has to run before GetXref in openDocument, because encryptState and the permissions are read
// right after the cross-reference data and a later reset would wipe them.
int InitPassword(WorkInfoTD* work)
{
    work->encrypt = EncryptInfo();
    work->passWord.Init();
    return PF_OK;
}

// rootRef must start out empty: openDocument tests it after the cross-reference data are read, and
// a stale reference would hide a missing catalog.
int InitOther(WorkInfoTD* work)
{
    work->secondId.Empty();
    work->lastInfoPos = 0;
    work->rootRef = objrTDEx();
    work->infoRef = objrTDEx();
    work->curPageNo = 0;
    work->pageCount = 0;
    return PF_OK;
}

void FreeActionMem(DataAction& action)
{
    // Breadth first through a work list: a long "Next" chain costs no
    // stack depth. The vectors themselves stay with their owners.
    std::vector<DataAction*> work{&action};
    // Walks by index because push_back may move the list's storage, which would break an iterator.
    // The pointers in the list stay good since no "next" vector is changed here. An action with
    // two followers grows the list from 1 to 3 entries, and the loop ends once no entry adds more.
    for (size_t i = 0; i < work.size(); ++i) {
        DataAction* a = work[i];
        MemClear(&a->value);
        MemClear(&a->script);
        for (DataAction& next : a->next)
            work.push_back(&next);
    }
}

int FreePageInfoMem(PageInfoTD* page)
{
    page->formIndex.clear();
    page->grpStack.states.clear();
    page->grpStack.pos = 0;
    page->objRefs.clear();
    MemClear(&page->convBlock);
    MemClear(&page->carryBlock);
    return PF_OK;
}

void FreeGroupGraphicMem(std::vector<GraphicGroupTD>& groups)
{
    for (GraphicGroupTD& g : groups) {
        g.count = 0;
        g.capacity = 0;
        FreeMemory(&g.elements);
        FreeMemory(&g.extra);
    }
    groups.clear();
}

// May run twice on one document, first from Pdf_FileEnd and then from Pdf_FileClose. Containers
// are therefore cleared and freed pointers set to null, so the second run finds nothing to release
// again. A new owning pointer added here needs the same treatment.
int FreeWorkInfoMem(WorkInfoTD* work)
{
    PageInfoEnd(work);
    FreeAcroFormMem(work);
    ClearPaperInfo(work);
    work->pageInfo.processedObjs.clear();
    for (FontTD* f : work->fontList)
        FreeFontTD(f);
    work->fontList.clear();
    work->fontNameMap.clear();
    work->fontNamesOfResources.clear();
    work->sharedResourcesOfPage.clear();
    for (OutLineContentTD& o : work->outlineTbl) {
        std::free(o.title);
        o.title = nullptr;
        delete o.children;
        o.children = nullptr;
        FreeActionMem(o.action);
    }
    work->outlineTbl.clear();
    FreePageInfoMem(&work->pageInfo);
    work->pageMap.clear();
    work->pageNumberMap.clear();
    std::free(work->fontInfoTbl.fonts);
    work->fontInfoTbl = FontInfoTbl();
    delete work->xobjRegistry;
    work->xobjRegistry = nullptr;
    work->pageInfo.curXObjects = nullptr;
    work->embedNameIndex.clear();
    // The names come from new[] in AddEmbeddedFilesWorkInfo and the array from ArrayRealloc, hence
    // delete[] for the one and free for the other. The names go first, as the array holds the
    // pointers to them.
    for (int32_t i = 0; i < work->embedFiles.iCurSize && work->embedFiles.entries; ++i)
        delete[] work->embedFiles.entries[i].name;
    std::free(work->embedFiles.entries);
    work->embedFiles.entries = nullptr;
    work->embedFiles.capacity = 0;
    return PF_OK;
}

namespace {

// The catalog entries the set-up keeps.
int readCatalog(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    BinaryBuffer t;
    walkStart(work);
    // Counts open dictionaries; only keys at depth 1 belong to the catalog itself. For "<< /A <<
    // /Names 5 0 R >> /Pages 3 0 R >>" the depth runs 1, 2, 1, 0: the inner Names is passed over,
    // Pages is kept, and the last ">>" ends the loop.
    int depth = 0;
    // The budget ends the loop on damaged input that never closes its dictionary.
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKey(s, t))
            return rc;
        if (tokenIs(t, "endobj") || tokenIs(t, "obj"))
            break;
        if (tokenIs(t, "<<")) {
            ++depth;
            continue;
        }
        if (tokenIs(t, ">>")) {
            if (--depth <= 0)
                break;
            continue;
        }
        if (depth != 1)
            continue;
        if (tokenIs(t, "Pages")) {
            objrTDEx r;
            *s >> r;
            // A value that is not a reference leaves the stream in a failed state, and without the
            // clear each later read would fail too.
            s->clear();
            // Pages is the one entry whose missing reference fails the set-up; the others are
            // optional.
            if (r.objNum < 1)
                return PF_ERR_SYNTAX;
            work->catalogMap[BinaryBuffer("Pages")] = r;
        } else if (tokenIs(t, "Outlines") || tokenIs(t, "Names") || tokenIs(t, "AcroForm")) {
            BinaryBuffer key(t);
            objrTDEx r;
            *s >> r;
            s->clear();
            if (r.objNum < 1) {
                // A direct dictionary: the catalog itself stands for it.
                if (int rc = SkipUnknownEntry(work))
                    return rc;
                r = work->rootRef;
            }
            // The entry also marks that the key is present. File_AddNamesToMap only asks whether
            // Names is in the map and then walks the catalog itself, so the catalog's own
            // reference is enough for a direct dictionary.
            work->catalogMap[key] = r;
        } else if (tokenIs(t, "Metadata")) {
            objrTDEx r;
            *s >> r;
            s->clear();
            if (r.objNum < 1)
                break;
        }
    }
    return PF_OK;
}

} // namespace

int File_InitParams(WorkInfoTD* work)
{
    const std::streamoff back = pftell(work->stream);
    if (int rc = MovetoObj(work, work->rootRef))
        return rc;
    int rc = readCatalog(work);
    // Runs before rc is tested, so a failed catalog read puts the input back as well.
    RestoreFileStatus(work, std::streampos(back));
    if (rc)
        return rc;
    work->pageInfo.maxObjNumber = GetMaxObjNumber(work);
    const objrTDEx* pages = getObjectInCatalog(work, BinaryBuffer("Pages"));
    if (pages) {
        // Copied out of catalogMap, so the page count does not depend on the map entry staying
        // where it is.
        const objrTDEx root = *pages;
        if ((rc = File_AddPagesCount(work, root)) != PF_OK)
            return rc;
        // Bit 0 of version selects the full set-up: the page map here, and the outline, form
        // fields and names below. Without it, only a page count is worked out.
        if (work->textInfo.version & 0x1) {
            // The pages the tree holds are the pages there are, however
            // many its /Count claims: a page missing from the tree would be
            // begun as an empty page, and looked for through the tree
            // again on every begin.
            int counter = 0;
            File_AddPageObjToMap(work, &counter);
            work->pageCount = counter;
        } else {
            work->pageCount = PlausiblePageCount(work, work->pageCount);
        }
    }
    // A damaged outline or name tree never fails the set-up.
    if (work->textInfo.version & 0x1) {
        // The results of these calls are dropped on purpose, so the set-up still returns PF_OK
        // when one of them reports an error.
        File_AddOutLineToMap(work);
        // The fields read before a damaged one stay.
        const objrTDEx* form = getObjectInCatalog(work, BinaryBuffer("AcroForm"));
        if (form && MovetoObj(work, *form) == PF_OK) {
            AcroForm_AddToWorkInfo(work);
            RestoreFileStatus(work, std::streampos(0));
        }
        File_AddNamesToMap(work);
    }
    return PF_OK;
}

} // namespace DER_OVOZOZUZU

using namespace DER_OVOZOZUZU;

namespace {

// bad_alloc must be caught ahead of the catch-all to keep its own code. Calls may nest, as
// Pdf_FileOpenFilename does around Pdf_FileOpen; the inner one has already turned its exception
// into a code.
template <class F> int docGuard(F f)
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return PF_ERR_MEMORY;
    } catch (...) {
        return PF_ERR_SYNTAX;
    }
}

// The four low bits are checked first, and the missing ones are added to the base. With 0x4 and
// 0x10 granted, 0x8 and 0x20 are missing and the result is the base plus 40. The sum is at most
// 60.
int permissionResult(int32_t p)
{
    int missing = 0;
    for (int bit : {0x4, 0x8, 0x10, 0x20})
        missing += (p & bit) ? 0 : bit;
    if (missing)
        return PDF_PERMISSION_BASE + missing;
    // With the low bits all granted, one missing bit of 0xF00 gives the bare base, so the caller
    // learns that something is denied but not which bit.
    return (p & 0xF00) == 0xF00 ? PDF_OK : PDF_PERMISSION_BASE;
}

int openDocument(WorkInfoTD* w, std::istream* in, const PDF_TEXTINFO* info, int* encrypted)
{
    if (info)
        w->textInfo = *info;
    // The caller's arrays may be filled to the last byte; ending them here bounds the string reads
    // that follow.
    w->textInfo.GroupName[sizeof w->textInfo.GroupName - 1] = 0;
    w->textInfo.DefLangName[sizeof w->textInfo.DefLangName - 1] = 0;
    w->pageInfo.groupName = BinaryBuffer(w->textInfo.GroupName);
    w->pageInfo.langName = BinaryBuffer(w->textInfo.DefLangName);
    if (int rc = InitMem(w))
        return rc;
    InitPassword(w);
    InitOther(w);
    if (!in)
        return PF_ERR_READ;
    if (int rc = pfOpenSource(w, in))
        return rc;
    if (int rc = CheckFile(w, w->stream))
        return rc;
    // When the cross-reference data cannot be read, they are rebuilt from the stream stored as
    // entry 0 of the stack, not from work->stream. Both ways must end with a catalog reference.
    if (GetXref(w) != PF_OK) {
        auto it = w->streamStack.find(0);
        if (it == w->streamStack.end() || !it->second.stream)
            return PF_ERR_READ;
        if (RebuildErrorPDFXRef(w, *it->second.stream) != PF_OK)
            return PF_ERR_READ;
    }
    if (w->rootRef.objNum < 1)
        return PF_ERR_READ;
    if (int rc = AddBaseFont(w))
        return rc;
    const int32_t flag = w->passWord.encryptState;
    if (flag == 0)
        return PF_OK;
    if (encrypted)
        *encrypted = flag;
    // An encrypted document can return a permission code instead of PDF_OK although it is fully
    // opened, so callers must not take each nonzero result as a failed open.
    return permissionResult(w->encrypt.permissions);
}

} // namespace

// The handle is stored before the document is read. A failed open therefore still leaves the
// caller a handle to pass to Pdf_FileClose, except when the handle pointer is null or the
// allocation fails.
PDF_API int Pdf_FileOpen(std::istream* in, PDFHANDLE* handle, const PDF_TEXTINFO* info,
                         int* encrypted)
{
    if (!handle)
        return PDF_ERR_HANDLE;
    WorkInfoTD* w = new (std::nothrow) WorkInfoTD();
    if (!w)
        return PF_ERR_MEMORY;
    *handle = w;
    return docGuard([&] { return openDocument(w, in, info, encrypted); });
}

PDF_API int Pdf_FileOpenFilename(const char* path, PDFHANDLE* handle, const PDF_TEXTINFO* info,
                                 int* encrypted)
{
    if (!handle || !path)
        return PDF_ERR_HANDLE;
    return docGuard([&] {
        auto file = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
        // The codes 3100 to 3160 accepted below are permission results of a document that did
        // open, so its stream must be kept just as for PDF_OK.
        const int rc = Pdf_FileOpen(file.get(), handle, info, encrypted);
        // The document read its bytes into memory at open, but keeps the
        // stream it was opened on until it is closed.
        if (*handle && (rc == PDF_OK || (rc >= 3100 && rc <= 3160)))
            (*handle)->ownedInput = std::move(file);
        return rc;
    });
}

// Gives the raw permission word, not a result code. Zero is also the answer for an unencrypted
// document, so it must not be read as "everything denied".
PDF_API int Pdf_CheckPermission(PDFHANDLE h, int* permission)
{
    if (!h || !permission)
        return PDF_ERR_HANDLE;
    *permission = 0;
    if (h->passWord.encryptState != 0)
        *permission = h->encrypt.permissions;
    return PDF_OK;
}

// Uses at most the first 32 bytes, while Pdf_FileBegin keeps up to 254. A null password is passed
// on with length 0. The return value is the state from calPassWordState, not an error code of the
// open.
PDF_API int Pdf_SetSourcePassword(PDFHANDLE h, const char* password)
{
    if (!h)
        return 1;
    return docGuard([&] {
        char buffer[256] = {};
        unsigned long n = 0;
        if (password) {
            n = std::strlen(password);
            if (n > 32)
                n = 32;
            std::memcpy(buffer, password, n);
        }
        const int state = calPassWordState(h, buffer, n);
        std::memset(buffer, 0, sizeof buffer);
        return state;
    });
}

PDF_API int Pdf_FileBegin(PDFHANDLE h, const char* password)
{
    if (!h)
        return PDF_ERR_HANDLE;
    return docGuard([&] {
        if (h->passWord.encryptState > 0) {
            // The password buffer holds 254 bytes and its NUL; a longer
            // password counts as its first 254 bytes.
            std::memset(h->encrypt.password, 0, sizeof h->encrypt.password);
            if (password) {
                size_t n = std::strlen(password);
                if (n > sizeof h->encrypt.password - 1)
                    n = sizeof h->encrypt.password - 1;
                std::memcpy(h->encrypt.password, password, n);
            }
            // The key has to exist before File_InitParams reads the document's objects. Code 3 is
            // reported as a wrong password; other codes pass through unchanged.
            if (int rc = GetFileKey(h, &h->encrypt, h->passWord.encryptState, 1))
                return rc == 3 ? PDF_ERR_PASSWORD : rc;
        }
        if (int rc = File_InitParams(h))
            return rc;
        h->curPageNo = 0;
        h->grpItemMap1.clear();
        return PDF_OK;
    });
}

PDF_API int Pdf_FileEnd(PDFHANDLE h)
{
    if (!h)
        return PDF_ERR_HANDLE;
    return docGuard([&] {
        // Resetting ready keeps a second Pdf_FileEnd from ending the same converter twice.
        if (h->textConv.ready > 0) {
            cconvTermConvert(&h->textConv.request);
            h->textConv.ready = 0;
            h->textConv.sourceSet = false;
        }
        return FreeWorkInfoMem(h);
    });
}

// The caller receives a copy of the table whose fonts pointer is the document's own array. It must
// not free that array, and the pointer goes stale when a later call enlarges the array or the
// document is ended or closed.
PDF_API int Pdf_MakeFontTblData(PDFHANDLE h, FontInfoTbl* table)
{
    if (!h || !table)
        return PDF_ERR_HANDLE;
    return docGuard([&] {
        FontInfoTbl& own = h->fontInfoTbl;
        const int32_t fonts = static_cast<int32_t>(h->fontList.size());
        if (table->count == fonts)
            return PDF_OK;
        if (ArrayRealloc(reinterpret_cast<void**>(&own.fonts), fonts, &own.capacity,
                         sizeof(FontInfoTD), 1))
            return PDF_ERR_MEMORY;
        // The caller's count says how many entries it already holds; a
        // count outside the list starts the copy over.
        const int32_t from = table->count >= 0 && table->count <= fonts ? table->count : 0;
        // Only entries the caller lacks are filled: with count 3 and 5 fonts, entries 3 and 4 are
        // published. A count of 9 with 5 fonts is out of range, so all 5 are written again.
        for (int32_t i = from; i < fonts; ++i) {
            FontInfoTD info;
            h->fontList[size_t(i)]->info.publish(info);
            std::memcpy(static_cast<void*>(&own.fonts[i]), &info, sizeof(FontInfoTD));
        }
        own.count = fonts;
        *table = own;
        return PDF_OK;
    });
}

PDF_API int Pdf_GetFontBlank(PDFHANDLE h, int fontIndex, float* advance)
{
    if (!h || !advance)
        return PDF_ERR_HANDLE;
    *advance = 0;
    // The zero set above remains the caller's answer if FontBlankAdvance throws.
    return docGuard([&] {
        *advance = FontBlankAdvance(h, fontIndex);
        return PDF_OK;
    });
}

PDF_API int Pdf_FileClose(PDFHANDLE h)
{
    if (!h)
        return PDF_ERR_HANDLE;
    // A document that was not ended still releases what it owns.
    docGuard([&] { return FreeWorkInfoMem(h); });
    // Runs whatever the release returned, so the handle is invalid afterwards in every case. An
    // input stream stored in ownedInput lives until this point.
    delete h;
    return PDF_OK;
}
