// The rest of the document interface: the outline entries, the embedded
// file as a stream, the comment lines behind the header, the boxes of any page, and
// the entries that answer a fixed code in this build, which extracts text
// only.
#include "PdfDocStructs.h"
#include "PdfInterface.h"
#include "PdfPage.h"
#include "pfdoc_walk.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <ostream>
#include <set>
#include <utility>

namespace DER_OVOZOZUZU {

namespace {

// The page dictionary's own /Rotate (direct or indirect); 0 without one.
int readOwnRotation(WorkInfoTD* w, objrTDEx ref)
{
    int rotation = 0;
    walkObjectKeys(w, ref, [&](const BinaryBuffer& t) {
        if (!tokenIs(t, "/Rotate"))
            return true;
        std::istream* s = w->stream;
        const std::streamoff at = pftell(s);
        objrTDEx r;
        *s >> r;
        s->clear();
        if (r.objNum > 0) {
            if (MovetoObj(w, r) == PF_OK)
                ReadIntType(*w->stream, rotation);
        } else {
            pfseek(s, at, 0);
            ReadIntType(*s, rotation);
        }
        return false;
    });
    return rotation;
}

} // namespace

} // namespace DER_OVOZOZUZU

using namespace DER_OVOZOZUZU;

// ---- outlines ------------------------------------------------------------------

PDF_API int Pdf_GetOutlineCount(PDFHANDLE h, int* count)
{
    if (count)
        *count = 0;
    if (!h || !count)
        return PDF_ERR_HANDLE;
    // The list's first entry stands for the outline dictionary itself; the
    // count is of the items only, however often it is asked.
    const int n = h->outlineTbl.empty() ? 0 : int(h->outlineTbl.size()) - 1;
    *count = n;
    return n > 0xfffe ? 0xffff : PDF_OK;
}

namespace {

const OutLineContentTD* outlineItem(PDFHANDLE h, int index)
{
    if (index < 0 || size_t(index) + 1 >= h->outlineTbl.size())
        return nullptr;
    return &h->outlineTbl[size_t(index) + 1];
}

} // namespace

PDF_API int Pdf_GetOutline(PDFHANDLE h, OutLineContentTD* out, int index)
{
    if (!h || !out)
        return PDF_ERR_HANDLE;
    const OutLineContentTD* e = outlineItem(h, index);
    if (!e)
        return PDF_ERR_HANDLE;
    return docInfoGuard([&] {
        *out = *e;
        return PDF_OK;
    });
}

PDF_API int Pdf_GetOutlines(PDFHANDLE h, OutLineContentTD* out)
{
    if (!h)
        return PDF_ERR_HANDLE;
    const OutLineContentTD* e = outlineItem(h, 0);
    if (!e || !out)
        return PDF_OK;
    return docInfoGuard([&] {
        *out = *e;
        return PDF_OK;
    });
}

PDF_API int Pdf_GetOutlineContent(PDFHANDLE h, OutLineContentTD* out, int key)
{
    if (!h)
        return PDF_ERR_HANDLE;
    if (!out)
        return PDF_OK;
    for (size_t i = 1; i < h->outlineTbl.size(); ++i)
        if (h->outlineTbl[i].key == key)
            return docInfoGuard([&] {
                *out = h->outlineTbl[i];
                return PDF_OK;
            });
    return PDF_OK;
}

// ---- embedded files as a stream -------------------------------------------------

PDF_API int Pdf_GetEmbedFileStream(PDFHANDLE h, const EmbedFileTD* entry, std::ostream* os)
{
    if (!h || !entry || !os)
        return PDF_ERR_HANDLE;
    return docInfoGuard([&] {
        EmbedFileContentTD content;
        int rc = GetEmbedFileStream(h, entry, content);
        if (rc == PF_OK && content.data.length <= 0)
            rc = 7001;
        if (rc == PF_OK &&
            !os->write(reinterpret_cast<const char*>(content.data.data), content.data.length))
            rc = PF_ERR_READ;
        MemClear(&content.data);
        return rc;
    });
}

// ---- comment lines behind the header ---------------------------------------------

namespace {

// Walks the comment lines that follow the header line: every counted byte
// goes to sink (may be null). 0 at the first object's number, or the read
// error.
int walkHeaderComments(PDFHANDLE h, int* count, std::string* sink)
{
    std::istream* s = h->stream;
    if (!s)
        return PF_ERR_READ;
    const std::streamoff saved = pftell(s);
    pfseek(s, 8, 0);
    int marks = 0;
    auto take = [&](char c) {
        ++*count;
        if (sink)
            sink->push_back(c);
    };
    char c = 0;
    for (int64_t budget = int64_t(1) << 24; budget > 0; --budget) {
        if (int rc = pgetc(s, c)) {
            pfseek(s, saved, 0);
            return rc;
        }
        if (c == '%') {
            ++marks;
            take(c);
            continue;
        }
        if (marks > 0)
            take(c);
        if (c != '\n' && c != '\r')
            continue;
        if (marks == 0)
            continue;
        // A line end after a comment: blanks and line ends are counted,
        // the first object's number ends the walk.
        for (;;) {
            if (int rc = pgetc(s, c)) {
                pfseek(s, saved, 0);
                return rc;
            }
            const unsigned char u = static_cast<unsigned char>(c);
            if (c == '\n' || c == '\r' || c == ' ') {
                take(c);
                continue;
            }
            if (c >= '1' && c <= '9') {
                pfseek(s, saved, 0);
                return PF_OK;
            }
            take(c);
            if (c == '%')
                ++marks;
            (void)u;
            break;
        }
    }
    pfseek(s, saved, 0);
    return PF_ERR_READ;
}

} // namespace

PDF_API int Pdf_CheckHeaderComment(PDFHANDLE h, int* count)
{
    if (count)
        *count = 0;
    if (!h || !count)
        return PDF_ERR_HANDLE;
    return docInfoGuard([&] { return walkHeaderComments(h, count, nullptr); });
}

PDF_API int Pdf_GetHeaderComment(PDFHANDLE h, char* buffer, int length)
{
    if (!h || !buffer || length < 1)
        return PDF_ERR_HANDLE;
    return docInfoGuard([&] {
        std::istream* s = h->stream;
        if (!s)
            return int(PF_ERR_READ);
        const std::streamoff saved = pftell(s);
        std::memset(buffer, 0, size_t(length));
        pfseek(s, 8, 0);
        char c = 0;
        for (int64_t budget = int64_t(1) << 24; budget > 0; --budget) {
            if (int rc = pgetc(s, c)) {
                pfseek(s, saved, 0);
                return rc;
            }
            if (c == '%')
                break;
        }
        pfseek(s, -1, 1);
        s->read(buffer, length);
        pfseek(s, saved, 0);
        return int(PF_OK);
    });
}

PDF_API int Pdf_GetHeaderCommentStream(PDFHANDLE h, std::ostream* os)
{
    if (!h || !os)
        return PDF_ERR_HANDLE;
    return docInfoGuard([&] {
        int count = 0;
        std::string bytes;
        if (int rc = walkHeaderComments(h, &count, &bytes))
            return rc;
        if (bytes.empty())
            return int(PDF_ERR_HANDLE);
        os->write(bytes.data(), std::streamsize(bytes.size()));
        return int(PF_OK);
    });
}

// ---- the boxes of any page ---------------------------------------------------------

PDF_API int Pdf_GetPaperInfo(PDFHANDLE h, int page, PaperTD* out)
{
    if (!h || !out)
        return PDF_ERR_HANDLE;
    if (page < 1 || page > h->pageCount)
        return 0xffff;
    return docInfoGuard([&] {
        const int savedPage = h->curPageNo;
        const PaperTD savedPaper = h->pageInfo.paper;
        struct Restore {
            PDFHANDLE h;
            int page;
            PaperTD paper;
            ~Restore()
            {
                h->curPageNo = page;
                h->pageInfo.paper = paper;
            }
        } restore{h, savedPage, savedPaper};
        auto it = h->pageMap.find(page);
        if (it == h->pageMap.end()) {
            h->curPageNo = page;
            GetCurPageObj(h);
            it = h->pageMap.find(page);
            if (it == h->pageMap.end())
                return int(PF_OK);
        }
        PageNodeTD node;
        if (int rc = readPageNode(h, it->second, node, false))
            return rc;
        PaperTD p;
        const int parentPaper = FindPaperInfo(h, node.parent);
        if (parentPaper >= 0)
            p = h->paperList[size_t(parentPaper)].paper;
        else if (!h->paperList.empty())
            p = h->paperList.front().paper;
        else
            p = savedPaper;
        p.orientation = 1;
        const PaperTD& own = node.paper.paper;
        auto take = [](float* to, const float* from) {
            if (from[2] - from[0] != 0 || from[3] - from[1] != 0)
                std::memcpy(to, from, 4 * sizeof(float));
        };
        take(p.MediaBox, own.MediaBox);
        take(p.CropBox, own.CropBox);
        take(p.BleedBox, own.BleedBox);
        take(p.TrimBox, own.TrimBox);
        take(p.ArtBox, own.ArtBox);
        p.rotation = readOwnRotation(h, it->second);
        p.orientation = ((p.rotation / 90) % 2 == 0) ? 1 : 0;
        auto tooSmall = [](const float* b) {
            return std::fabs(b[2] - b[0]) < 0.1f || std::fabs(b[3] - b[1]) < 0.1f;
        };
        // The page's boxes join the document's list under the page's
        // reference, so that later lookups find them; a stored record whose
        // MediaBox is under one unit wide gives way to one that is wider.
        // The list also holds page-tree nodes, so the page is found by its
        // reference, not by its number.
        const int known = FindPaperInfo(h, it->second);
        if (known >= 0) {
            PaperTD& stored = h->paperList[size_t(known)].paper;
            auto wide = [](const float* b) { return std::fabs(b[2] - b[0]) >= 1.0f; };
            if (!wide(stored.MediaBox) && wide(p.MediaBox)) {
                stored = p;
                PaperInfoChanged(h, known);
            }
        } else if (it->second.objNum > 0 && !tooSmall(p.MediaBox)) {
            PaperObjInfoTD record;
            record.paper = p;
            record.ref = it->second;
            AddPaperInfo(h, record);
        }
        // Climb for an inherited MediaBox; the tree's depth is bounded and
        // every node is visited once.
        std::set<int32_t> visited;
        objrTDEx up = node.parent;
        for (int depth = 0; tooSmall(p.MediaBox) && depth < 64; ++depth) {
            if (up.objNum < 1 || !visited.insert(up.objNum).second) {
                p.orientation = 1;
                p.MediaBox[0] = p.MediaBox[1] = 0;
                p.MediaBox[2] = 612;
                p.MediaBox[3] = 792;
                break;
            }
            const PageNodeUpTD& n = PageNodeUp(h, up);
            if (n.status != PF_OK)
                break;
            if (n.hasBox)
                take(p.MediaBox, n.paper.paper.MediaBox);
            up = n.parent;
        }
        if (tooSmall(p.CropBox))
            std::memcpy(p.CropBox, p.MediaBox, sizeof p.CropBox);
        const float x0 = std::min(p.CropBox[0], p.CropBox[2]);
        const float x1 = std::max(p.CropBox[0], p.CropBox[2]);
        const float y0 = std::min(p.CropBox[1], p.CropBox[3]);
        const float y1 = std::max(p.CropBox[1], p.CropBox[3]);
        if (p.orientation)
            p.pageRect[0] = x0, p.pageRect[1] = y0, p.pageRect[2] = x1, p.pageRect[3] = y1;
        else
            p.pageRect[0] = y0, p.pageRect[1] = x0, p.pageRect[2] = y1, p.pageRect[3] = x1;
        for (float* b : {p.MediaBox, p.CropBox, p.BleedBox, p.TrimBox, p.ArtBox})
            std::swap(b[1], b[3]);
        *out = p;
        return int(PF_OK);
    });
}

// ---- entries that answer a fixed code in this build ------------------------------------

PDF_API int Pdf_GetThumbNailCount(...)
{
    return 0;
}
PDF_API int Pdf_GetThumbNail(PDFHANDLE h, ...)
{
    return h ? 0 : PDF_ERR_HANDLE;
}
PDF_API int Pdf_GetColorSpace(PDFHANDLE h, int, int* out)
{
    if (out)
        *out = 0;
    return h ? 0 : PDF_ERR_HANDLE;
}
#define QF_PDF_HANDLE_NOOP(name)                                                                   \
    PDF_API int name(PDFHANDLE h, ...)                                                             \
    {                                                                                              \
        return h ? 0 : PDF_ERR_HANDLE;                                                             \
    }
QF_PDF_HANDLE_NOOP(Pdf_GetFunction)
QF_PDF_HANDLE_NOOP(Pdf_GetShading)
QF_PDF_HANDLE_NOOP(Pdf_GetHalftone)
QF_PDF_HANDLE_NOOP(Pdf_GetSoftMask)
QF_PDF_HANDLE_NOOP(Pdf_SetFormXObjectExclusion)
#define QF_PDF_NOOP(name)                                                                          \
    PDF_API int name(...)                                                                          \
    {                                                                                              \
        return 0;                                                                                  \
    }
QF_PDF_NOOP(Pdf_PatternBegin)
QF_PDF_NOOP(Pdf_PatternEnd)
QF_PDF_NOOP(Pdf_Type3GlyphBegin)
QF_PDF_NOOP(Pdf_Type3GlyphEnd)
QF_PDF_NOOP(Pdf_GetBaseURI)
QF_PDF_NOOP(Pdf_GetShadingColor)
QF_PDF_NOOP(Pdf_SetUserInputColorSpaceRGB)
QF_PDF_NOOP(Pdf_SetUserInputColorSpaceGray)
QF_PDF_NOOP(Pdf_SetUserInputColorSpaceCMYK)
QF_PDF_NOOP(Pdf_SetUserOutputColorSpaceRGB)
QF_PDF_NOOP(Pdf_GetPDFFileOpenAction)
QF_PDF_NOOP(Pdf_GetSpecifyPageActions)
