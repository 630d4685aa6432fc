// libvyr_txods: the text of an OpenDocument spreadsheet as separated
// values, a label line per sheet and a line per row.
#include "OdfDriver.h"
#include "OdfNestedText.h"
#include "OoxOdfEntries.h"
#include "ZtParser.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Vyr_Txods {

using namespace OdfCommon;
using OoxOdfUtil::writeText;

namespace {

// A repeat never reaches past the edge of the largest sheet an application
// makes.
constexpr int64_t kMaxColumns = 16384;
constexpr int64_t kMaxRows = 1048576;
// What the copies that repeat counts make may add to a document's text, in
// UTF-16 units: real sheets stay below it (a column of a million equal
// short values takes half of it), and it keeps a package of a few hundred
// bytes from asking for gigabytes: 32 MB at most, even as UCS-4.
constexpr int64_t kRepeatBudget = int64_t(1) << 23;
// Copies are written in pieces of about this many units.
constexpr int32_t kChunkUnits = 4096;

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

// About kChunkUnits units of copies of unit, at least one copy.
UnicodeString chunkOf(const UnicodeString& unit)
{
    UnicodeString chunk(unit);
    for (int32_t n = kChunkUnits / std::max<int32_t>(1, unit.length()); n > 1; --n)
        chunk.append(unit);
    return chunk;
}

} // namespace

class OdsDocument : public OdfUtil::OdfReaderDoc
{
public:
    explicit OdsDocument(OoxOdfUtil::withConvertStream* s) : OdfReaderDoc(s)
    {
        // The blanks of a cell's text are copies that a count makes as
        // much as those of a repeated cell: one budget pays for both.
        blanks.shareWith(&budget);
    }

    const ODF_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }

    // Running out of the repeat budget ends the walk like the size limit.
    bool isParseError() override { return cut || OdfReaderDoc::isParseError(); }
    bool isCut() const { return cut; }

    void sheetHandler(OdfElement* e, bool end);
    void rowHandler(OdfElement* e, bool end);
    void cellHandler(OdfElement* e, bool end);
    void textHandler(OdfElement* e, bool end);

    static const ODF_HANDLERENTRY handlerEntries[];
    static const ODF_HANDLERMAP handlerMap;

private:
    // A text of the row being built, kept once however often it repeats:
    // the separators before it (repeatedGap of them made by the repeat
    // counts of empty cells) and the columns it fills.
    struct Run {
        int64_t gap;
        int64_t repeatedGap;
        UnicodeString text;
        int64_t repeat;
        // Copies of the separator and the text, made when first written.
        UnicodeString copies;
    };

    void FilterQuote(const UnicodeString& text, UnicodeString& to) const;
    void addRun(UnicodeString&& text, int64_t repeat);
    int64_t afford(int64_t count, int64_t units);
    void writeCopies(const UnicodeString& chunk, int32_t unit, int64_t count);
    void writeEmptyRows();
    int64_t rowLength() const;
    void writeRowCells(bool first);
    void writeRows();

    bool labelWritten = false, rowWritten = false, firstCell = false;

    bool inRow = false, inCell = false;
    std::vector<Run> runs;
    bool rowHasText = false;
    // Separators of the cells since the last text; written only when text
    // follows in the row.
    int64_t pendingSeparators = 0;
    int64_t pendingRepeatedSeparators = 0;
    int64_t rowColumns = 0;
    int64_t rowRepeat = 1;
    // The cell being read: its paragraphs joined by line feeds, quoted
    // once at its end; a repeat of 0 marks a cell past the last column.
    UnicodeString cellText;
    int64_t cellParagraphs = 0;
    bool cellHasText = false;
    int64_t cellRepeat = 1;
    // Empty rows since the last row with text: as row elements and as the
    // positions their repeats cover. They are written only when a row with
    // text follows in the sheet.
    int64_t pendingEmptyRows = 0;
    int64_t pendingEmptyPositions = 0;

    // Runs of separators and line breaks to write copies from.
    UnicodeString commas, lineBreaks;

    int64_t budget = kRepeatBudget;
    bool cut = false;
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

// How many of count copies of the given length the budget still pays for;
// when it falls short the text ends after them.
int64_t OdsDocument::afford(int64_t count, int64_t units)
{
    if (count <= 0)
        return 0;
    int64_t n = units > 0 ? std::min(count, budget / units) : count;
    budget -= n * units;
    if (n < count && !cut) {
        cut = true;
        noteTextCut("ods", "Sheet " + std::to_string(pageCounter) +
                               " stopped at the document's repeat budget (" +
                               std::to_string(kRepeatBudget) +
                               " characters of repeated cells and rows); the text so far is kept.");
    }
    return n;
}

// Writes count copies of a unit of the given length from chunk, which
// holds whole copies of it.
void OdsDocument::writeCopies(const UnicodeString& chunk, int32_t unit, int64_t count)
{
    const int64_t perChunk = unit > 0 ? chunk.length() / unit : 0;
    if (perChunk == 0)
        return;
    for (; count >= perChunk && !OdfReaderDoc::isParseError(); count -= perChunk)
        writeText(*out, chunk);
    if (count > 0 && count < perChunk)
        writeText(*out, chunk.getBuffer(), static_cast<int32_t>(count * unit));
}

void OdsDocument::writeEmptyRows()
{
    // Each empty row element keeps its line; the lines of its repeats are
    // copies.
    int64_t lines = std::min(pendingEmptyPositions, kMaxRows);
    int64_t own = std::min(pendingEmptyRows, lines);
    lines = own + afford(lines - own, crlf.length());
    pendingEmptyRows = pendingEmptyPositions = 0;
    if (lines == 0)
        return;
    if (lineBreaks.isEmpty())
        lineBreaks = chunkOf(crlf);
    writeCopies(lineBreaks, crlf.length(), rowWritten ? lines : lines - 1);
    rowWritten = true;
}

// The units of one line of the row being built, without its line break.
int64_t OdsDocument::rowLength() const
{
    int64_t units = 0;
    for (const Run& run : runs)
        units += run.gap * comma.length() + run.repeat * run.text.length() +
                 (run.repeat - 1) * comma.length();
    return units;
}

// The cells of one line. In the row's first line the cells are the
// document's own and only what their repeat counts add is paid for; a
// further line is paid for whole beforehand.
void OdsDocument::writeRowCells(bool first)
{
    if (commas.isEmpty())
        commas = chunkOf(comma);
    for (Run& run : runs) {
        int64_t separators = run.gap;
        if (first)
            separators += afford(run.repeatedGap, comma.length()) - run.repeatedGap;
        writeCopies(commas, comma.length(), separators);
        if (first && cut)
            return;
        writeText(*out, run.text);
        if (run.repeat > 1) {
            if (run.copies.isEmpty()) {
                UnicodeString unit(comma);
                unit.append(run.text);
                run.copies = chunkOf(unit);
            }
            const int32_t unit = comma.length() + run.text.length();
            writeCopies(run.copies, unit, first ? afford(run.repeat - 1, unit) : run.repeat - 1);
            if (first && cut)
                return;
        }
    }
}

void OdsDocument::writeRows()
{
    if (rowWritten)
        writeText(*out, crlf);
    rowWritten = true;
    writeRowCells(true);
    if (rowRepeat == 1 || isParseError())
        return;
    // Identical neighbouring rows are stored once with a repeat count.
    const int64_t line = crlf.length() + rowLength();
    const int64_t copies = afford(rowRepeat - 1, line);
    if (line > kChunkUnits) {
        for (int64_t i = 0; i < copies && !OdfReaderDoc::isParseError(); ++i) {
            writeText(*out, crlf);
            writeRowCells(false);
        }
        return;
    }
    UnicodeString one(crlf);
    for (const Run& run : runs) {
        for (int64_t i = 0; i < run.gap; ++i)
            one.append(comma);
        for (int64_t i = 0; i < run.repeat; ++i) {
            if (i > 0)
                one.append(comma);
            one.append(run.text);
        }
    }
    writeCopies(chunkOf(one), static_cast<int32_t>(line), copies);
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
    // Empty rows after a sheet's last text only fill it to its edge.
    pendingEmptyRows = pendingEmptyPositions = 0;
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
        runs.clear();
        rowHasText = false;
        pendingSeparators = pendingRepeatedSeparators = 0;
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
    writeEmptyRows();
    if (!isParseError())
        writeRows();
    runs.clear();
}

void OdsDocument::addRun(UnicodeString&& text, int64_t repeat)
{
    runs.push_back(
        {pendingSeparators, pendingRepeatedSeparators, std::move(text), repeat, UnicodeString()});
    pendingSeparators = pendingRepeatedSeparators = 0;
    rowHasText = true;
}

void OdsDocument::cellHandler(OdfElement* e, bool end)
{
    if (!pageSelected() || !inRow)
        return;
    if (!end) {
        // Each cell is one column, however many separators precede it.
        cellRepeat =
            std::min(repeatOf(e, columnsRepeatedAttr(), kMaxColumns), kMaxColumns - rowColumns);
        rowColumns += cellRepeat;
        if (!firstCell && cellRepeat > 0)
            ++pendingSeparators;
        firstCell = false;
        inCell = true;
        cellText.remove();
        cellParagraphs = 0;
        cellHasText = false;
        return;
    }
    inCell = false;
    if (cellRepeat == 0)
        return;
    // Quoted, any paragraph is text, an empty one too.
    if (!cellHasText && !(cellParagraphs > 0 && !(option & 0x1000000))) {
        pendingSeparators += cellRepeat - 1;
        pendingRepeatedSeparators += cellRepeat - 1;
        return;
    }
    // Each column of a repeated cell shows the cell's text.
    UnicodeString quoted;
    FilterQuote(cellText, quoted);
    addRun(std::move(quoted), cellRepeat);
}

void OdsDocument::textHandler(OdfElement* e, bool end)
{
    if (end || !pageSelected() || !inRow)
        return;
    const UnicodeString text = OdfFilter::nestedInnerText(e, OdfFilter::isParagraph, blanks);
    firstCell = false;
    if (inCell) {
        // A cell's paragraphs are the lines of one text, as a workbook
        // cell's line feeds are: one field, however many lines.
        if (cellRepeat > 0) {
            if (cellParagraphs++ > 0)
                cellText.append(u'\n');
            cellText.append(text);
            cellHasText = cellHasText || !text.isEmpty();
        }
        return;
    }
    UnicodeString quoted;
    FilterQuote(text, quoted);
    if (!quoted.isEmpty())
        addRun(std::move(quoted), 1);
}

int GetTextContent(const unsigned char* inPath, const unsigned char* outPath, void* os,
                   TEXTINFO_V5& ti, int* page, OleErrCallback cb)
{
    static const OdfUtil::OdfDriverNames names = {"vyr_txods", "ods"};
    return OdfUtil::runOdfDriver<OdsDocument>(names, inPath, outPath, os, ti, page, cb);
}

const OoxOdfEntries::XmlFilter kFilter = {"ods", nullptr, GetTextContent, true};

} // namespace Vyr_Txods

QF_XML_FILTER_EXPORTS(Vyr_Txods::kFilter)
