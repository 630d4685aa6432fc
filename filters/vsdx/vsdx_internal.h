// The reader of the vsdx filter: the document part holds the drawing's
// header and footer; list readers read the masters, pages and comments
// parts; one page reader per master and page turns its shapes into
// records, from which the pages are written.
#ifndef VSDX_INTERNAL_H
#define VSDX_INTERNAL_H

#include "OoxDrawingML.h"
#include "OoxTextCollector.h"
#include "OoxUtilDoc.h"
#include "ZtPtr.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace Vyr_Txvsdx {

using icu::UnicodeString;
using OoxCommon::OoxElement;
typedef OoxOdfUtil::TextCollector vyr_txvsdxText;

struct RowTD {
    UnicodeString description, address, subAddress, extraInfo, fieldValue;
};

// One shape. Sub-shapes are indexes into the page's shape table, so a
// deep group is stored once, not once per level.
struct ShapeTD {
    int32_t id = 0;
    int32_t masterShape = -1;
    int32_t master = -1;
    UnicodeString text;
    std::vector<UnicodeString> cellComment;
    std::vector<RowTD> hyperlink;
    int32_t hasText = 0;
    int32_t type = -1;
    int32_t hideText = 0;
    std::vector<size_t> subShapes;
};

struct AuthorEntryTD {
    UnicodeString name, initials, resolutionId;
    int32_t id = 0;
};

struct CommentEntryTD {
    int32_t author = 0, pageId = 0, shapeId = 0, commentId = 0, autoCommentType = 0;
    UnicodeString date, editDate, text;
};

class vyr_txvsdxPage;
typedef ZtCommonNS::ZtPtr<vyr_txvsdxPage> PagePtr;
typedef std::map<int32_t, const vyr_txvsdxPage*> MasterMap;

class vyr_txvsdxPage : public VYR_DrawingML::OoxDrawingML
{
public:
    vyr_txvsdxPage(OoxCommon::OoxDocument* parent, const UnicodeString& partName, unsigned option,
                   unsigned option1);
    const OoxCommon::OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }

    // Reads the part once: a part that a master and a page both name is
    // read for the first of them.
    void parse();
    void ShapeHandler(OoxElement* e, bool end);
    void ForeignDataOLEHandler(OoxElement* e, bool end);

    // The text of the master's lowest-ID shape, or null.
    const UnicodeString* masterText() const;
    // The shape with that ID, or null.
    const ShapeTD* lookupShape(int32_t id) const;

    void OutputPageText(std::ostream& out, const MasterMap& masters) const;
    void outputComment(std::ostream& out, const CommentEntryTD& entry) const;

    static const OoxCommon::OOX_HANDLERENTRY handlerEntries[];
    static const OoxCommon::OOX_HANDLERMAP handlerMap;

    UnicodeString partName;
    unsigned option;
    unsigned option1;
    std::vector<ShapeTD> all;   // every shape of the part
    std::vector<size_t> shapes; // the top-level shapes, in document order
    std::map<int32_t, size_t> shapeMap;
    std::vector<UnicodeString> embeddedParts;

private:
    bool m_parsed = false;

    size_t readShape(OoxElement* e, std::map<int32_t, size_t>& map, int depth);
    void ReadSection(OoxElement* e, ShapeTD& shape);
    void checkEmbedding() const;
    void collectForeignData(OoxElement* e);
    void outputShapeGroupText(std::ostream& out, const std::vector<size_t>& list,
                              const vyr_txvsdxPage& master, int depth) const;
    void outputShapeGroupText2(std::ostream& out, const std::vector<size_t>& list,
                               const MasterMap& masters, int depth) const;
    static void outputHyperLink(std::ostream& out, const std::vector<RowTD>& rows);
};

// One Master or Page element of a list: its own ID, name and kind, the
// part it names and, once the part is read, its reader. Entries that name
// one part share its reader, which reads the part once; only the first
// entry of a list that names a part is a page of the full output
// (repeated is set on the others).
struct PageEntry {
    UnicodeString part;
    PagePtr reader;
    UnicodeString name;
    int32_t id = 0;
    bool isBackground = false;
    bool repeated = false;
};

class VsdxDocument : public OoxUtil::OoxUtilDoc
{
public:
    VsdxDocument();
    const OoxCommon::OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }
    void setOption(TEXTINFO_V5& ti, int page) override;
    void parse() override;
    void outputText() override;
    int getPageCount() const override { return pageCount; }

    void HeaderFooterHandler(OoxElement* e, bool end);

    static const OoxCommon::OOX_HANDLERENTRY handlerEntries[];
    static const OoxCommon::OOX_HANDLERMAP handlerMap;

    std::vector<PageEntry> masters;
    std::vector<PageEntry> pages;
    // The reader of each part a list names, by part name.
    std::map<UnicodeString, PagePtr> partReaders;
    vyr_txvsdxText header;
    vyr_txvsdxText footer;
    std::map<int32_t, CommentEntryTD> comments;
    std::map<int32_t, AuthorEntryTD> authors;
    MasterMap masterShapes;
    int32_t pageWanted;
    int32_t pageCount;
    int objectCount;
    // The comment entries looked at to place and write the comments: one
    // pass over them, whatever the number of pages.
    uint64_t commentVisits = 0;

private:
    void sortPage();
    std::vector<std::vector<const CommentEntryTD*>> placeComments();
    void writeComment(const vyr_txvsdxPage& page, const CommentEntryTD& comment);
    void getOLEtext(const UnicodeString& target);
    void writeLines(const vyr_txvsdxText& c);
};

// The list reader: the masters list, the pages list or the comments part.
class vyr_txvsdxPagesMastersComment : public VYR_DrawingML::OoxDrawingML
{
public:
    enum Kind { PAGES = 0, MASTERS = 1, COMMENTS = 2 };
    vyr_txvsdxPagesMastersComment(VsdxDocument* parent, const UnicodeString& partName, Kind kind);
    const OoxCommon::OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }

    void parse();
    void MasterPageList(OoxElement* e, bool end);
    void AuthorListHandle(OoxElement* e, bool end);
    void CommentListHandle(OoxElement* e, bool end);

    static const OoxCommon::OOX_HANDLERENTRY handlerEntries[];
    static const OoxCommon::OOX_HANDLERMAP handlerMap;

private:
    VsdxDocument* m_doc;
    UnicodeString m_partName;
    Kind m_kind;
    int32_t m_count;
    // The parts the entries of this list have named so far.
    std::set<UnicodeString> m_listed;
};

int GetTextContent(const unsigned char* inPath, ZtCommonNS::ZtMemStream* inStream,
                   const unsigned char* outPath, void* pOutStream, FILE* fpText, TEXTINFO_V5& ti,
                   int* page, FEN* fen, OleErrCallback cb, const unsigned char* password);

} // namespace Vyr_Txvsdx

#endif
