// The reader of the xlsx filter: one document class per part kind (the
// workbook and its sheets, the header/footer pass over a sheet, the
// drawings), all writing into the call's one converting stream.
#ifndef XLSX_INTERNAL_H
#define XLSX_INTERNAL_H

#include "OoxDrawingML.h"
#include "OoxPartsRead.h"
#include "OoxUtilDoc.h"
#include "ZtString.h"
#include "xls_format.h"

#include <cstdlib>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vyr_Txxlsx {

using icu::UnicodeString;
using OoxCommon::OoxElement;
using OoxCommon::OXName;

// A text kept for later in UTF-8, in chunks of about 64 KB: a shared string
// of hundreds of megabytes (white space inflates so) costs its UTF-8 length
// and no copy as it grows, and goes out piece by piece. Code units that
// pair with none are kept each on its own, so the text comes back exactly
// as it went in.
class OoxXlsText
{
public:
    void clear() { m_chunks.clear(); }
    bool isEmpty() const { return m_chunks.empty(); }
    void append(const UnicodeString& s);
    // The text in order, in pieces of at most about 64K code units.
    template <class Sink> void forEachPiece(Sink&& sink) const
    {
        UnicodeString piece;
        for (const std::string& chunk : m_chunks) {
            decode(chunk, piece);
            sink(static_cast<const UnicodeString&>(piece));
        }
    }
    UnicodeString toString() const;

private:
    static void decode(const std::string& chunk, UnicodeString& out);
    std::vector<std::string> m_chunks;
};

struct OoxXlsSst {
    OoxXlsText siText;
    OoxXlsText siPhonetic;
};

class OoxXlsDocument : public OoxUtil::OoxUtilDoc
{
public:
    OoxXlsDocument();
    // A reader of one more part of the creator's package, sharing its
    // stream, options and settings.
    explicit OoxXlsDocument(OoxXlsDocument* creator);
    ~OoxXlsDocument() override;

    void Init();

    const OoxCommon::OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }
    using OoxCommon::OoxDocument::createElementNS;
    // Counted into the root's elementsBuilt.
    ZtCommonNS::ZtPtr<ZtCommonNS::ZtElement> createElementNS(ZtCommonNS::ZtName namespaceUri,
                                                             ZtCommonNS::ZtName prefix,
                                                             ZtCommonNS::ZtName localName) override;
    void setOption(TEXTINFO_V5& ti, int page) override;
    void parse() override { parseDocument(); }
    void outputText() override {}
    int getPageCount() const override { return sheetIndex + 1; }

    // ---- handlers ----
    void valueHandler(OoxElement* e, bool end);
    void rowHandler(OoxElement* e, bool end);
    void cellHandler(OoxElement* e, bool end);
    void workbookHandler(OoxElement* e, bool end);
    void workbookprHandler(OoxElement* e, bool end);
    void worksheetHandler(OoxElement* e, bool end);
    void sheetHandler(OoxElement* e, bool end);
    void tHandler(OoxElement* e, bool end);
    void textHandler(OoxElement* e, bool end);
    void isHandler(OoxElement* e, bool end);
    void siHandler(OoxElement* e, bool end);
    void numFmtHandler(OoxElement* e, bool end);
    void xfHandler(OoxElement* e, bool end);
    void hyperlinksHandler(OoxElement* e, bool end);
    void sheetdataHandler(OoxElement* e, bool end);
    void drawingHandler(OoxElement* e, bool end);
    void oleObjectHandler(OoxElement* e, bool end);
    void choiceHandler(OoxElement* e, bool end);
    void fallbackHandler(OoxElement* e, bool end);

    static const OoxCommon::OOX_HANDLERENTRY handlerEntries[];
    static const OoxCommon::OOX_HANDLERMAP handlerMap;

    // ---- text helpers ----
    bool quoting() const;
    void putStringRC(const UnicodeString& text);
    // putStringRC of text quoted as FilterQuote quotes it.
    void putQuotedRC(const UnicodeString& text);
    // The same for a shared string, written piece by piece.
    void putQuotedRC(const OoxXlsText& text);
    static int getColNumber(const UnicodeString& ref);
    static int getColNumber(std::string_view ref);
    static bool isNumber(const UnicodeString& s);
    void FilterQuote(const UnicodeString& in, UnicodeString& out) const;
    void FilterCrlf(const UnicodeString& in, UnicodeString& out) const;
    static void FilterHeaderFooterCtrlCode(const UnicodeString& in, UnicodeString& out);
    static void parseHexCode(UnicodeString& s);
    // parseHexCode over s from its start into out; unless last, stops where
    // an escape could run past the end of s. Answers the units taken.
    static int32_t decodeHexCode(const UnicodeString& s, bool last, UnicodeString& out);
    void write(const UnicodeString& text);
    void OutputSheetName();
    // Walks target with a sub-document of this class (or of the
    // header/footer class).
    void parseSubPart(const UnicodeString& target, bool headerFooter);
    // Whether the part's raw bytes hold needle.
    bool partMentions(const UnicodeString& target, const char* needle) const;

    // A sheet part read into memory and split around its cells: the part
    // without the sheetData body (sheetData left empty), and the body.
    struct SheetPart {
        struct Free {
            void operator()(char* p) const { std::free(p); }
        };
        std::unique_ptr<char[], Free> data; // the part as read
        size_t size = 0;
        std::string skeleton;
        std::string prefix; // the namespace prefix of sheetData
        const char* bodyBegin = nullptr;
        const char* bodyEnd = nullptr;
    };
    // Reads and splits target; false when its body is not one the cell
    // reader takes (the part then goes through the tree whole).
    bool splitSheetPart(const UnicodeString& target, SheetPart& part) const;
    // Walks a split sheet part with a sub-document: the skeleton through
    // the tree, the body (cell pass only) through the cell reader.
    void parseSheetPart(const UnicodeString& target, const SheetPart& part, bool headerFooter);
    // The sub-document walk of both: part null for a part read whole.
    void parsePart(const UnicodeString& target, const SheetPart* part, bool headerFooter);
    void loadSkeleton(const UnicodeString& target, const std::string& skeleton);
    // Reads the cut-out sheetData body, as the handlers would walk it.
    void streamCells();
    void rowStart(bool hasNumber, std::string_view number);
    // A cell's value in UTF-8; wide, when set, is the same value in UTF-16.
    void cellValue(std::string_view v, const UnicodeString* wide);
    void textRun(const UnicodeString& s, OXName parent, OXName grandParent);
    // The shared string a text of this parent and grandparent belongs to,
    // or null.
    OoxXlsText* sharedText(OXName parent, OXName grandParent);
    void inlineEnd();

    UnicodeString comma;
    UnicodeString crlf;
    int32_t pageNo;
    // A cell's type and style, read from its attributes.
    enum CellKind : uint8_t { CELL_NUMBER, CELL_SHARED, CELL_TEXT, CELL_BOOL, CELL_OTHER };
    CellKind cellKind = CELL_NUMBER;
    int32_t cellStyleIndex = 0;
    void setCellType(std::string_view t);
    void setCellStyle(std::string_view s);
    UnicodeString sheetName;
    UnicodeString sheetLabel;
    UnicodeString pageName;
    UnicodeString commentText;
    int32_t sheetIndex;
    int32_t outRow;
    int32_t outCol;
    int32_t rowNo;
    int32_t colNo;
    bool sheetDataWritten;
    bool cellWritten;
    int32_t outputCells;
    UnicodeString inlineText;
    UnicodeString inlinePhonetic;
    std::vector<OoxXlsSst> sst;
    // A cell named a shared string the table does not have (logged once).
    bool missingStringLogged = false;
    // A number cell named a style the table does not have (logged once).
    bool missingStyleLogged = false;
    std::map<uint32_t, UnicodeString> numFmts;
    std::vector<UnicodeString> xfNumFmtIds;
    OoxXlsDocument* parentDoc;
    XlsFormatNS::XlsFormatString formatter;
    int objectCount;
    // The root's: the sheet, drawing and comments parts read so far, each
    // read once however many entries name it.
    OoxOdfUtil::PartsRead partsRead;
    // The root's: the elements the tree builder made for every part of the
    // conversion read through a tree (drawings included), what a tree of a
    // large part costs.
    uint64_t elementsBuilt = 0;

private:
    // The current sheet entry names a part read before.
    bool m_sheetRepeated = false;
    std::unique_ptr<std::istream> m_skeleton;
    const char* m_cellsBegin = nullptr;
    const char* m_cellsEnd = nullptr;
    std::string m_cellsPrefix;

    void SetBuiltInFormat();
    OoxXlsDocument* root() { return parentDoc ? parentDoc : this; }
    void numberCell(double value);
    // The front of a cell's line (row breaks, page name, separators) into
    // m_line; cellEnd writes the line.
    void cellStart();
    void cellEnd();
    // Writes what m_line holds.
    void flushLine();
    std::u16string m_line;
    // While the cell reader runs, lines gather in m_line and go out in
    // blocks; every other write flushes them first.
    bool m_batchLines = false;
    std::vector<std::shared_ptr<const XlsFormatNS::CompiledFormat>> m_styleFormats;

protected:
    bool keepsWithoutHandler(OXName ns, OXName local,
                             const ZtCommonNS::ZtNode* parent) const override;
};

// The header/footer pass over a sheet part: writes only the header and
// footer texts, which stand after the cells but come out before them.
class OoxHFDocument : public OoxXlsDocument
{
public:
    explicit OoxHFDocument(OoxXlsDocument* creator) : OoxXlsDocument(creator) {}
    const OoxCommon::OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }

    void headerFooterHandler(OoxElement* e, bool end);
    void headerHandler(OoxElement* e, bool end);
    void footerHandler(OoxElement* e, bool end);
    void OutputHeaderFooter(const UnicodeString& text, bool isHeader);

    static const OoxCommon::OOX_HANDLERENTRY handlerEntries[];
    static const OoxCommon::OOX_HANDLERMAP handlerMap;
};

// The text bodies of a sheet's drawing part: one line per shape text.
class OoxSSDrawing : public VYR_DrawingML::OoxDrawingML
{
public:
    // A sparse tree: the handlers read what the paragraph walk keeps.
    explicit OoxSSDrawing(OoxCommon::OoxDocument* parent, int depth = 0)
        : VYR_DrawingML::OoxDrawingML(parent), bodyHasText(false), m_depth(depth)
    {
        setSparseTree(true);
    }
    const OoxCommon::OOX_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }
    using OoxCommon::OoxDocument::createElementNS;
    ZtCommonNS::ZtPtr<ZtCommonNS::ZtElement> createElementNS(ZtCommonNS::ZtName namespaceUri,
                                                             ZtCommonNS::ZtName prefix,
                                                             ZtCommonNS::ZtName localName) override;

    void txBodyHandler(OoxElement* e, bool end);
    void pHandler(OoxElement* e, bool end);
    void diagramHandler(OoxElement* e, bool end);

    static const OoxCommon::OOX_HANDLERENTRY handlerEntries[];
    static const OoxCommon::OOX_HANDLERMAP handlerMap;

    bool bodyHasText;
    // The elements built for this part and the diagram parts it reads.
    uint64_t elementsBuilt = 0;

private:
    int m_depth;
};

int GetTextContent(const unsigned char* inPath, ZtCommonNS::ZtMemStream* inStream,
                   const unsigned char* outPath, void* pOutStream, FILE* fpText, TEXTINFO_V5& ti,
                   int* page, FEN* fen, OleErrCallback cb, const unsigned char* password);

} // namespace Vyr_Txxlsx

#endif
