// libvyr_txods: the text of an OpenDocument spreadsheet as separated
// values, a label line per sheet and a line per row.
#include "OdfDriver.h"
#include "OoxOdfEntries.h"
#include "ZtParser.h"

#include <algorithm>

namespace Vyr_Txods {

using namespace OdfCommon;
using OoxOdfUtil::writeText;

namespace {

// Repeat counts come from the file: a run is materialised only when it
// carries text, and never beyond the largest sheet an application makes.
constexpr int64_t kMaxColumns = 16384;
constexpr int64_t kMaxRows = 1048576;

const ZtCommonNS::ZtName& nameAttr()
{
    static const ZtCommonNS::ZtName n(UnicodeString(u"name"));
    return n;
}
const ZtCommonNS::ZtName& columnsRepeatedAttr()
{
    static const ZtCommonNS::ZtName n(UnicodeString(u"number-columns-repeated"));
    return n;
}
const ZtCommonNS::ZtName& rowsRepeatedAttr()
{
    static const ZtCommonNS::ZtName n(UnicodeString(u"number-rows-repeated"));
    return n;
}

// The repeat attribute as a count: absent or not a number is 1, a real is
// rounded, and the count stays within [1, limit].
int64_t repeatOf(OdfElement* element, const ZtCommonNS::ZtName& attr, int64_t limit)
{
    ZtCommonNS::ZtValue v =
        element->getAttributeNS(static_cast<ZtCommonNS::ZtName>(ODFName(ODFNS_TABLE)), attr);
    if (v.isNull())
        return 1;
    ZtCommonNS::ZtValue n =
        ZtCommonNS::ZtParser::parse(v.toString(), ZtCommonNS::ZtTokenizer::TOKENIZER_GENERIC);
    int64_t count = n.getIntegerValue();
    if (count <= 0)
        count += 1;
    return std::clamp<int64_t>(count, 1, limit);
}

} // namespace

class OdsDocument : public OdfUtil::OdfReaderDoc
{
public:
    explicit OdsDocument(OoxOdfUtil::withConvertStream* s) : OdfReaderDoc(s) {}

    const ODF_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }

    void finish() { flushEmptyRows(false); }

    void sheetHandler(OdfElement* e, bool end);
    void rowHandler(OdfElement* e, bool end);
    void cellHandler(OdfElement* e, bool end);
    void textHandler(OdfElement* e, bool end);

    static const ODF_HANDLERENTRY handlerEntries[];
    static const ODF_HANDLERMAP handlerMap;

private:
    void FilterQuote(const UnicodeString& text, UnicodeString& to) const;
    void writeLine(const UnicodeString& line);
    void flushEmptyRows(bool beforeText);
    void appendSeparators(int64_t n);

    bool labelWritten = false, rowWritten = false, firstCell = false;

    // The row being built: its text so far, the separators of empty cells
    // not yet written (they only appear when text follows), and its repeat.
    bool inRow = false, inCell = false;
    UnicodeString rowBuffer;
    bool rowHasText = false;
    int64_t pendingSeparators = 0;
    int64_t rowColumns = 0;
    int64_t rowRepeat = 1;
    // The cell being read.
    UnicodeString cellText;
    bool cellHasText = false;
    int64_t cellRepeat = 1;
    // Empty rows not yet written: as rows (each row element once) and as
    // positions (their repeats), which matter only when a row with text
    // follows.
    int64_t pendingEmptyRows = 0;
    int64_t pendingEmptyPositions = 0;
};

const ODF_HANDLERENTRY OdsDocument::handlerEntries[] = {
    ODF_HANDLER_ROW(ODFNS_TEXT, ODF_p, OdsDocument::textHandler),
    ODF_HANDLER_ROW(ODFNS_TABLE, ODF_table_row, OdsDocument::rowHandler),
    ODF_HANDLER_ROW(ODFNS_TABLE, ODF_table, OdsDocument::sheetHandler),
    ODF_HANDLER_ROW(ODFNS_TABLE, ODF_table_cell, OdsDocument::cellHandler),
    ODF_HANDLER_ROW(ODFNS_TABLE, ODF_covered_table_cell, OdsDocument::cellHandler),
    ODF_HANDLER_END};
const ODF_HANDLERMAP OdsDocument::handlerMap = {&OdfDocument::handlerMap,
                                                OdsDocument::handlerEntries};

void OdsDocument::writeLine(const UnicodeString& line)
{
    if (rowWritten)
        writeText(*out, crlf);
    writeText(*out, line);
    rowWritten = true;
}

void OdsDocument::flushEmptyRows(bool beforeText)
{
    // Before a row with text the empty rows keep its position; at the end
    // of a sheet a run of empty rows is one line, however long it is.
    int64_t n = beforeText ? std::min(pendingEmptyPositions, kMaxRows) : pendingEmptyRows;
    pendingEmptyRows = pendingEmptyPositions = 0;
    for (int64_t i = 0; i < n && !isParseError(); ++i)
        writeLine(UnicodeString());
}

void OdsDocument::appendSeparators(int64_t n)
{
    n = std::min(n, kMaxColumns - rowColumns);
    for (int64_t i = 0; i < n; ++i)
        rowBuffer.append(comma);
    if (n > 0)
        rowColumns += n;
}

void OdsDocument::FilterQuote(const UnicodeString& text, UnicodeString& to) const
{
    const bool quote = !(option & 0x1000000);
    if (quote)
        to.append(u'"');
    for (int32_t i = 0; i < text.length(); ++i) {
        UChar c = text.charAt(i);
        if (c == u'\n') {
            to.append(u' ');
        } else if (c == u'"' && quote) {
            to.append(u'\\').append(u'"');
        } else {
            to.append(c);
        }
    }
    if (quote)
        to.append(u'"');
}

void OdsDocument::sheetHandler(OdfElement* e, bool end)
{
    if (end)
        return;
    flushEmptyRows(false);
    firstCell = false;
    ++pageCounter;
    if (!pageSelected() || (option & 0x100000))
        return;
    UnicodeString label =
        e->getAttributeNS(static_cast<ZtCommonNS::ZtName>(ODFName(ODFNS_TABLE)), nameAttr())
            .toString();
    if (labelWritten)
        writeText(*out, crlf);
    writeText(*out, label);
    writeText(*out, crlf);
    labelWritten = true;
    rowWritten = false;
}

void OdsDocument::rowHandler(OdfElement* e, bool end)
{
    if (!pageSelected())
        return;
    if (!end) {
        inRow = true;
        firstCell = true;
        rowBuffer.remove();
        rowHasText = false;
        pendingSeparators = 0;
        rowColumns = 0;
        rowRepeat = repeatOf(e, rowsRepeatedAttr(), kMaxRows);
        return;
    }
    inRow = false;
    if (!rowHasText) {
        ++pendingEmptyRows;
        pendingEmptyPositions += rowRepeat;
        return;
    }
    flushEmptyRows(true);
    // Identical neighbouring rows are stored once with a repeat count.
    for (int64_t i = 0; i < rowRepeat && !isParseError(); ++i)
        writeLine(rowBuffer);
}

void OdsDocument::cellHandler(OdfElement* e, bool end)
{
    if (!pageSelected() || !inRow)
        return;
    if (!end) {
        if (!firstCell)
            ++pendingSeparators;
        firstCell = false;
        inCell = true;
        cellText.remove();
        cellHasText = false;
        cellRepeat = repeatOf(e, columnsRepeatedAttr(), kMaxColumns);
        return;
    }
    inCell = false;
    if (!cellHasText) {
        pendingSeparators += cellRepeat - 1;
        return;
    }
    // Each column of a repeated cell shows the cell's text.
    for (int64_t i = 0; i < cellRepeat && rowColumns < kMaxColumns; ++i) {
        if (i > 0)
            ++pendingSeparators;
        appendSeparators(pendingSeparators);
        pendingSeparators = 0;
        rowBuffer.append(cellText);
        ++rowColumns;
    }
    rowHasText = true;
}

void OdsDocument::textHandler(OdfElement* e, bool end)
{
    if (end || !pageSelected() || !inRow)
        return;
    UnicodeString quoted;
    FilterQuote(e->getInnerText(), quoted);
    firstCell = false;
    if (inCell) {
        cellText.append(quoted);
        cellHasText = cellHasText || !quoted.isEmpty();
    } else if (!quoted.isEmpty()) {
        appendSeparators(pendingSeparators);
        pendingSeparators = 0;
        rowBuffer.append(quoted);
        rowHasText = true;
    }
}

int GetTextContent(const unsigned char* inPath, const unsigned char* outPath, void* os,
                   TEXTINFO_V5& ti, int* page)
{
    static const OdfUtil::OdfDriverNames names = {"vyr_txods", "ods"};
    return OdfUtil::runOdfDriver<OdsDocument>(names, inPath, outPath, os, ti, page);
}

const OoxOdfEntries::XmlFilter kFilter = {"ods", nullptr, GetTextContent, true};

} // namespace Vyr_Txods

QF_XML_FILTER_EXPORTS(Vyr_Txods::kFilter)
