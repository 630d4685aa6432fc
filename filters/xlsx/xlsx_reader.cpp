// The workbook walk: the workbook part names the shared strings, styles
// and sheets; each selected sheet gets a header/footer pass, then the cell
// pass, which also writes the drawings, embedded objects and comments.
#include "xlsx_internal.h"

#include "OoxOdfUtil.h"
#include "ZtTextNode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace Vyr_Txxlsx {

using namespace OoxCommon;
using OoxOdfUtil::OoxOdfError;
using OoxOdfUtil::writeText;
using ZtCommonNS::ZtName;
using ZtCommonNS::ZtValue;

namespace {

ZtName nameOf(OXNameEnum id)
{
    return static_cast<ZtName>(OXName(id));
}

// The names of plain attributes, looked up once.
struct AttrNames {
    ZtName r{UnicodeString(u"r")};
    ZtName t{UnicodeString(u"t")};
    ZtName s{UnicodeString(u"s")};
    ZtName name{UnicodeString(u"name")};
    ZtName numFmtId{UnicodeString(u"numFmtId")};
    ZtName formatCode{UnicodeString(u"formatCode")};
    ZtName date1904{UnicodeString(u"date1904")};
};

const AttrNames& attrs()
{
    static const AttrNames names;
    return names;
}

UnicodeString attributeText(OoxElement* e, ZtName name)
{
    ZtValue v = e->getAttribute(name);
    return v.isNull() ? UnicodeString() : v.toString();
}

OXName parentName(ZtCommonNS::ZtNode* n)
{
    ZtCommonNS::ZtNode* p = n ? n->getParentNode() : nullptr;
    return p ? OXName(p->getLocalName()) : OXName();
}

// The number a text holds, surrounding white space aside; false for any
// other text. Read in the C locale whatever the host's.
bool parseNumber(std::string_view s, double& d)
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t b = 0, e = s.size();
    while (b < e && space(s[b]))
        ++b;
    while (e > b && space(s[e - 1]))
        --e;
    if (b < e && s[b] == '+')
        ++b;
    d = 0;
    auto r = std::from_chars(s.data() + b, s.data() + e, d);
    return r.ec == std::errc() && r.ptr == s.data() + e && std::isfinite(d);
}

bool parseNumber(const UnicodeString& text, double& d)
{
    std::string s;
    text.toUTF8String(s);
    return parseNumber(std::string_view(s), d);
}

// The integer value of a text: an integer as it is, a real rounded half
// up and held to the int32 range, anything else 0.
template <class Text> int32_t integerValue(const Text& text)
{
    double d;
    if (!parseNumber(text, d))
        return 0;
    d = std::floor(d + 0.5);
    if (d > 2147483647.0)
        return 2147483647;
    if (d < -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(d);
}

template <class Text> double realValue(const Text& text)
{
    double d;
    return parseNumber(text, d) ? d : 0;
}

struct BuiltIn {
    uint32_t id;
    const char16_t* code;
};

// The built-in codes are those of the Japanese locale: the currency sign
// of ids 5 to 8 and 41 to 44 is the backslash of Japanese code pages.
const BuiltIn kBuiltIn[] = {
    {0, u"General"},
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {5, u"\"\\\"#,##0;\"\\\"\\-#,##0"},
    {6, u"\"\\\"#,##0;[Red]\"\\\"\\-#,##0"},
    {7, u"\"\\\"#,##0.00;\"\\\"\\-#,##0.00"},
    {8, u"\"\\\"#,##0.00;[Red]\"\\\"\\-#,##0.00"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"#\\ ?/?"},
    {13, u"#\\ ?\?/??"},
    {14, u"yyyy/m/d"},
    {15, u"d\\-mmm\\-yy"},
    {16, u"d\\-mmm"},
    {17, u"mmm\\-yy"},
    {18, u"h:mm\\ AM/PM"},
    {19, u"h:mm:ss\\ AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {22, u"yyyy/m/d\\ h:mm"},
    {23, u"\\$#,##0_);\\(\\$#,##0\\)"},
    {24, u"\\$#,##0_);[Red]\\(\\$#,##0\\)"},
    {25, u"\\$#,##0.00_);\\(\\$#,##0.00\\)"},
    {26, u"\\$#,##0.00_);[Red]\\(\\$#,##0.00\\)"},
    {30, u"m/d/yy"},
    {31, u"yyyy\"年\"m\"月\"d\"日\""},
    {32, u"h\"時\"mm\"分\""},
    {33, u"h\"時\"mm\"分\"ss\"秒\""},
    {37, u"#,##0;\\-#,##0"},
    {38, u"#,##0;[Red]\\-#,##0"},
    {39, u"#,##0.00;\\-#,##0.00"},
    {40, u"#,##0.00;[Red]\\-#,##0.00"},
    {41, u"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ "},
    {42, u"_ \"\\\"* #,##0_ ;_ \"\\\"* \\-#,##0_ ;_ \"\\\"* \"-\"_ ;_ @_ "},
    {43, u"_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"?\?_ ;_ @_ "},
    {44, u"_ \"\\\"* #,##0.00_ ;_ \"\\\"* \\-#,##0.00_ ;_ \"\\\"* \"-\"?\?_ ;_ @_ "},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mm:ss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
    {55, u"yyyy\"年\"m\"月\""},
    {56, u"m\"月\"d\"日\""},
    {57, u"ge\\.m\\.d"},
    {58, u"ggge\"年\"m\"月\"d\"日\""},
};

} // namespace

const OOX_HANDLERENTRY OoxXlsDocument::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_SML, OX_v, OoxXlsDocument::valueHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_row, OoxXlsDocument::rowHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_c, OoxXlsDocument::cellHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_workbook, OoxXlsDocument::workbookHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_workbookPr, OoxXlsDocument::workbookprHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_worksheet, OoxXlsDocument::worksheetHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_chartsheet, OoxXlsDocument::worksheetHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_sheet, OoxXlsDocument::sheetHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_t, OoxXlsDocument::tHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_text, OoxXlsDocument::textHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_is, OoxXlsDocument::isHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_si, OoxXlsDocument::siHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_numFmt, OoxXlsDocument::numFmtHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_xf, OoxXlsDocument::xfHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_hyperlinks, OoxXlsDocument::hyperlinksHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_sheetData, OoxXlsDocument::sheetdataHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_drawing, OoxXlsDocument::drawingHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_oleObject, OoxXlsDocument::oleObjectHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Choice, OoxXlsDocument::choiceHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Fallback, OoxXlsDocument::fallbackHandler),
    OOX_HANDLER_END};
const OOX_HANDLERMAP OoxXlsDocument::handlerMap = {&OoxDocument::handlerMap,
                                                   OoxXlsDocument::handlerEntries};

// The workbook part, a list of sheets, is read as a whole tree: reading
// on to the next element kept, a sparse tree would meet the damage of a
// damaged part already while a sheet entry is handled, and the entry's
// sheet would be lost where the whole tree writes it.
OoxXlsDocument::OoxXlsDocument() : parentDoc(nullptr)
{
    Init();
}

// The handlers read their own elements, the text below them and, by
// walking up, the names of a text's parent and grandparent, of a style's
// parent and of a comment text's parent: the other parts (sheets read
// through the tree, shared strings, styles, comments) are read as sparse
// trees, without the many property elements of runs, cells and styles.
OoxXlsDocument::OoxXlsDocument(OoxXlsDocument* creator)
    : OoxUtil::OoxUtilDoc(creator), parentDoc(creator->root())
{
    setSparseTree(true);
    OoxUtil::OoxUtilDoc::init(creator->out);
    OoxUtil::OoxUtilDoc::copyFromParent(creator);
    Init();
    outputCells = 1;
    comma = creator->comma;
    crlf = creator->crlf;
    pageNo = creator->pageNo;
    sheetIndex = creator->sheetIndex;
    pageName = creator->pageName;
    sheetLabel = creator->sheetLabel;
    objectCount = creator->objectCount;
    formatter = creator->formatter;
    option = creator->option;
    option1 = creator->option1;
}

OoxXlsDocument::~OoxXlsDocument()
{
    // Loading ends while the skeleton it reads from is still here.
    closePart();
}

void OoxXlsDocument::Init()
{
    pageNo = -1;
    comma = UnicodeString(u",");
    crlf = UnicodeString(u"\n");
    option = option1 = 0;
    formatter.date1904 = 0;
    objectCount = 0;
    outputCells = 0;
    sheetIndex = -1;
    outRow = outCol = 1;
    rowNo = 0;
    colNo = 1;
    sheetDataWritten = cellWritten = false;
}

namespace {

// The names whose elements a handler finds above a text, a style or a
// comment text (any namespace: the handlers compare local names).
bool walkedUpTo(OXName local)
{
    switch (local.getID()) {
    case OX_si:
    case OX_is:
    case OX_text:
    case OX_r:
    case OX_rPh:
    case OX_p:
    case OX_comment:
    case OX_cellXfs:
        return true;
    default:
        return false;
    }
}

} // namespace

bool OoxXlsDocument::keepsWithoutHandler(OXName, OXName local,
                                         const ZtCommonNS::ZtNode* parent) const
{
    // An element of those names keeps its place, and so does each element
    // directly inside one: an element left out gives its children the
    // nearest element kept as their parent, and that is one of those names
    // only where the left-out element's own parent was none of them. So a
    // handler walking up finds one of those names exactly where the whole
    // tree has it (and the same element), and another name where it has
    // another.
    return walkedUpTo(local) || (parent && walkedUpTo(OXName(parent->getLocalName())));
}

ZtCommonNS::ZtPtr<ZtCommonNS::ZtElement>
OoxXlsDocument::createElementNS(ZtName namespaceUri, ZtName prefix, ZtName localName)
{
    ++root()->elementsBuilt;
    return OoxDocument::createElementNS(namespaceUri, prefix, localName);
}

void OoxXlsDocument::setOption(TEXTINFO_V5& ti, int page)
{
    option = ti.Option;
    option1 = ti.Option1;
    if (option & 0x2000000)
        comma = UnicodeString(static_cast<UChar>(ti.Csv_c));
    pageNo = page != 0 ? page : -1;
}

void OoxXlsDocument::write(const UnicodeString& text)
{
    flushLine();
    if (out)
        writeText(*out, text);
}

void OoxXlsDocument::parseSubPart(const UnicodeString& target, bool headerFooter)
{
    parsePart(target, nullptr, headerFooter);
}

void OoxXlsDocument::parseSheetPart(const UnicodeString& target, const SheetPart& part,
                                    bool headerFooter)
{
    parsePart(target, &part, headerFooter);
}

void OoxXlsDocument::parsePart(const UnicodeString& target, const SheetPart* part,
                               bool headerFooter)
{
    ZtCommonNS::ZtPtr<OoxXlsDocument> sub(headerFooter ? new OoxHFDocument(this)
                                                       : new OoxXlsDocument(this));
    sub->outputCells = headerFooter ? 0 : 1;
    sub->outRow = sub->outCol = 1;
    sub->rowNo = 0;
    sub->cellWritten = false;
    sub->setAutoRemove(true);
    if (part) {
        if (!headerFooter) {
            sub->m_cellsBegin = part->bodyBegin;
            sub->m_cellsEnd = part->bodyEnd;
            sub->m_cellsPrefix = part->prefix;
        }
        sub->loadSkeleton(target, part->skeleton);
        sub->parseDocument();
    } else if (!target.isEmpty()) {
        sub->loadRelationship(target);
        sub->parseDocument();
    }
    if (sub->status)
        status = sub->status;
    // The objects of the next part count on from this one's: a part
    // numbering its objects from 0 again claims the names of the first
    // part's, and the name claimed second ("-0-1") sorts before the first
    // ("-0").
    objectCount = sub->objectCount;
}

// ---- workbook and sheets ----------------------------------------------------------------

bool OoxXlsDocument::partMentions(const UnicodeString& target, const char* needle) const
{
    std::istream* in = target.isEmpty() ? nullptr : getRelationshipStream(target);
    if (!in)
        return false;
    const size_t n = std::strlen(needle);
    std::vector<char> buf(65536 + n);
    size_t kept = 0;
    while (*in) {
        in->read(buf.data() + kept, static_cast<std::streamsize>(buf.size() - kept));
        const size_t got = kept + static_cast<size_t>(in->gcount());
        if (got < n)
            return false;
        if (std::search(buf.begin(), buf.begin() + static_cast<long>(got), needle, needle + n) !=
            buf.begin() + static_cast<long>(got))
            return true;
        // The last bytes stay, so that a name split between reads is found.
        std::memmove(buf.data(), buf.data() + got - (n - 1), n - 1);
        kept = n - 1;
        if (in->gcount() == 0)
            break;
    }
    return false;
}

void OoxXlsDocument::SetBuiltInFormat()
{
    for (const BuiltIn& b : kBuiltIn)
        numFmts.emplace(b.id, UnicodeString(b.code));
}

void OoxXlsDocument::workbookHandler(OoxElement*, bool end)
{
    if (end) {
        if (pageNo != -1 && pageNo > sheetIndex + 1)
            throw OoxOdfError(QF_ERR_NO_TEXT);
        return;
    }
    SetBuiltInFormat();
    // The workbook part is read: a sheet entry naming it reads nothing.
    root()->partsRead.first(getPartEntry());
    const UnicodeString strings = getRelationshipFromType(OXName(OXREL_SHARED_STRINGS));
    if (!strings.isEmpty() && !getRelationshipStream(strings))
        throw OoxOdfError(QF_ERR_FORMAT);
    parseSubPart(strings, false);
    parseSubPart(getRelationshipFromType(OXName(OXREL_STYLES)), false);
    sheetIndex = -1;
}

void OoxXlsDocument::workbookprHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    ZtValue v = e->getAttribute(attrs().date1904);
    if (v.isNull())
        return;
    const UnicodeString t = v.toString();
    formatter.date1904 = (t == UnicodeString(u"true") || t == UnicodeString(u"1")) ? 1 : 0;
}

void OoxXlsDocument::OutputSheetName()
{
    UnicodeString line;
    if (option & 0x40000) {
        line.append(sheetLabel).append(u':').append(sheetName).append(u'>');
    } else {
        FilterQuote(sheetName, line);
    }
    line.append(crlf);
    write(line);
}

void OoxXlsDocument::sheetHandler(OoxElement* e, bool end)
{
    if (end) {
        if (!m_sheetRepeated)
            write(crlf);
        m_sheetRepeated = false;
        return;
    }
    sheetName = attributeText(e, attrs().name);
    sheetIndex += 1;
    if (option & 0x40000)
        sheetLabel =
            UnicodeString(u"<Sheet") + UnicodeString::fromUTF8(std::to_string(sheetIndex + 1));
    setNextElement(e, true);
    if (pageNo == -1 || pageNo == sheetIndex + 1) {
        ZtValue id = e->getAttributeNS(OXNS_RELATIONSHIPS, nameOf(OX_id));
        const UnicodeString target =
            id.isNull() ? UnicodeString() : getRelationshipFromId(id.toString());
        // A sheet part that an earlier entry named adds nothing, not even a
        // label or a line end; the entry still counts, so that the numbers
        // of the sheets after it stay.
        if (!root()->partsRead.first(*this, target)) {
            m_sheetRepeated = true;
            return;
        }
        if (!(option & 0x100000))
            OutputSheetName();
        if (pageNo != -1 && (option & 0x100)) {
            if (option & 0x40000)
                pageName = sheetLabel + UnicodeString(u":") + sheetName + UnicodeString(u">");
            else
                pageName = UnicodeString(u"\"") + sheetName + UnicodeString(u"\"");
        }
        // The header/footer pass walks the sheet part again; a part whose
        // bytes never name the element has nothing for it. A split part is
        // walked without its cells both times.
        SheetPart part;
        if (splitSheetPart(target, part)) {
            if (!(option & 0x80000) && part.skeleton.find("headerFooter") != std::string::npos)
                parseSheetPart(target, part, true);
            parseSheetPart(target, part, false);
        } else {
            part = SheetPart();
            if (!(option & 0x80000) && partMentions(target, "headerFooter"))
                parseSubPart(target, true);
            parseSubPart(target, false);
        }
    }
}

void OoxXlsDocument::worksheetHandler(OoxElement*, bool end)
{
    if (!end || outputCells != 1)
        return;
    const UnicodeString comments = getRelationshipFromName(UnicodeString(u"comments"));
    if (!comments.isEmpty() && root()->partsRead.first(*this, comments))
        parseSubPart(comments, false);
}

void OoxXlsDocument::choiceHandler(OoxElement* e, bool end)
{
    if (!end)
        setNextElement(e, true);
}

void OoxXlsDocument::fallbackHandler(OoxElement*, bool) {}

// ---- cells --------------------------------------------------------------------------------

bool OoxXlsDocument::quoting() const
{
    return (option1 & 0x40000) || !(option & 0x1000000);
}

void OoxXlsDocument::sheetdataHandler(OoxElement*, bool end)
{
    if (!end) {
        sheetDataWritten = false;
        if (m_cellsBegin) {
            m_batchLines = true;
            try {
                streamCells();
            } catch (...) {
                m_batchLines = false;
                flushLine();
                throw;
            }
            m_batchLines = false;
            flushLine();
        }
        return;
    }
    if (sheetDataWritten)
        write(crlf);
}

void OoxXlsDocument::rowHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    if (outputCells == 0) {
        setAutoRemove(true);
        setNextElement(e, true);
        return;
    }
    ZtValue r = e->getAttribute(attrs().r);
    std::string number;
    if (!r.isNull())
        r.toString().toUTF8String(number);
    rowStart(!r.isNull(), number);
}

void OoxXlsDocument::rowStart(bool hasNumber, std::string_view number)
{
    if (hasNumber)
        rowNo = integerValue(number);
    else
        rowNo += 1;
    colNo = 1;
}

void OoxXlsDocument::cellHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    colNo = getColNumber(attributeText(e, attrs().r));
    std::string text;
    attributeText(e, attrs().t).toUTF8String(text);
    setCellType(text);
    text.clear();
    attributeText(e, attrs().s).toUTF8String(text);
    setCellStyle(text);
}

void OoxXlsDocument::setCellType(std::string_view t)
{
    if (t.empty() || t == "n")
        cellKind = CELL_NUMBER;
    else if (t == "s")
        cellKind = CELL_SHARED;
    else if (t == "e" || t == "str")
        cellKind = CELL_TEXT;
    else if (t == "b")
        cellKind = CELL_BOOL;
    else
        cellKind = CELL_OTHER;
}

void OoxXlsDocument::setCellStyle(std::string_view s)
{
    // The digits alone, as most are, read in place.
    if (s.size() <= 9) {
        int32_t v = 0;
        size_t i = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            v = v * 10 + (s[i] - '0');
        if (i == s.size()) {
            cellStyleIndex = v;
            return;
        }
    }
    cellStyleIndex = integerValue(s);
}

namespace {

// The column of a cell reference's letters, over its code units (UTF-16
// or UTF-8: only ASCII letters count, so both read alike).
template <class At> int columnOf(size_t length, At at)
{
    int64_t n = 0;
    size_t i = 0;
    for (; i < length; ++i) {
        const uint32_t c = at(i);
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            break;
        // Columns stop at XFD; longer letter runs are held, never wrapped.
        if (n < 100000)
            n = n * 26 + (c - 64);
    }
    if (i == length)
        return 0;
    return static_cast<int>(n > 100000 ? 100000 : n);
}

} // namespace

int OoxXlsDocument::getColNumber(const UnicodeString& ref)
{
    return columnOf(static_cast<size_t>(ref.length()),
                    [&ref](size_t i) { return ref.charAt(static_cast<int32_t>(i)); });
}

int OoxXlsDocument::getColNumber(std::string_view ref)
{
    return columnOf(ref.size(), [ref](size_t i) { return static_cast<unsigned char>(ref[i]); });
}

bool OoxXlsDocument::isNumber(const UnicodeString& s)
{
    bool point = false, sign = false, digit = false;
    for (int32_t i = 0; i < s.length(); ++i) {
        const UChar c = s.charAt(i);
        if (c >= u'0' && c <= u'9') {
            digit = true;
        } else if (c == u'.') {
            if (point)
                return false;
            point = true;
        } else if (c == u'-' || c == u'+') {
            if (sign || digit)
                return false;
            sign = true;
        } else {
            return false;
        }
    }
    return true;
}

namespace {

// The characters of a cell text as quoteInto writes them, without the
// quotes around them: a text can go through it in pieces.
template <class Out> void quoteBody(const UnicodeString& in, bool q, uint32_t option1, Out& out)
{
    const char16_t* p = in.getBuffer();
    const int32_t n = in.length();
    int32_t run = 0; // the start of the characters copied as they are
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c != u'\n' && !(c == u'"' && q))
            continue;
        out.append(p + run, static_cast<size_t>(i - run));
        run = i + 1;
        if (c == u'\n')
            out.append(1, (option1 & 0x40000) ? u'\n' : u' ');
        else if (option1 & 0x80000)
            out.append(u"\"\"", 2);
        else
            out.append(u"\\\"", 2);
    }
    out.append(p + run, static_cast<size_t>(n - run));
}

template <class Out> void quoteInto(const UnicodeString& in, bool q, uint32_t option1, Out& out)
{
    if (q)
        out.append(1, u'"');
    quoteBody(in, q, option1, out);
    if (q)
        out.append(1, u'"');
}

// UnicodeString with the append calls of std::u16string.
struct UnicodeAppender {
    UnicodeString& s;
    void append(size_t count, char16_t c)
    {
        for (size_t i = 0; i < count; ++i)
            s.append(c);
    }
    void append(const char16_t* p, size_t n) { s.append(p, static_cast<int32_t>(n)); }
};

} // namespace

void OoxXlsDocument::FilterQuote(const UnicodeString& in, UnicodeString& out) const
{
    UnicodeAppender a{out};
    quoteInto(in, quoting(), static_cast<uint32_t>(option1), a);
}

void OoxXlsDocument::FilterCrlf(const UnicodeString& in, UnicodeString& out) const
{
    for (int32_t i = 0; i < in.length(); ++i) {
        const UChar c = in.charAt(i);
        out.append(c == u'\n' && !(option1 & 0x40000) ? u' ' : c);
    }
}

namespace {

void appendText(std::u16string& to, const UnicodeString& text)
{
    to.append(text.getBuffer(), static_cast<size_t>(text.length()));
}

} // namespace

void OoxXlsDocument::cellStart()
{
    std::u16string& line = m_line;
    if (!m_batchLines)
        line.clear();
    // A damaged row number must not make millions of empty lines: the rows
    // count at most to the sheet's limit.
    if (rowNo > 1048576)
        rowNo = 1048576;
    while (outRow < rowNo) {
        appendText(line, crlf);
        ++outRow;
        outCol = 1;
        cellWritten = false;
    }
    if (pageNo != -1 && (option & 0x100) && !cellWritten)
        appendText(line, pageName);
    // The field this cell takes. A cell at or before the one written last
    // on its line (its row repeated a column, or a row given again after a
    // later one) follows it with one separator; nothing moves back, so the
    // separators of a line never outnumber its columns and its cells.
    int32_t field = colNo;
    if (cellWritten && (field <= outCol || (option & 0x200000)))
        field = outCol + 1;
    else if (field < 1 || (option & 0x200000))
        field = 1;
    while (outCol < field) {
        appendText(line, comma);
        ++outCol;
    }
    outCol = field;
}

void OoxXlsDocument::cellEnd()
{
    if (!m_batchLines || m_line.size() >= 4096)
        flushLine();
    sheetDataWritten = true;
    cellWritten = true;
}

void OoxXlsDocument::flushLine()
{
    if (out && !m_line.empty())
        writeText(*out, m_line.data(), static_cast<int32_t>(m_line.size()));
    m_line.clear();
}

void OoxXlsDocument::putStringRC(const UnicodeString& text)
{
    cellStart();
    appendText(m_line, text);
    cellEnd();
}

void OoxXlsDocument::putQuotedRC(const UnicodeString& text)
{
    cellStart();
    quoteInto(text, quoting(), static_cast<uint32_t>(option1), m_line);
    cellEnd();
}

void OoxXlsDocument::putQuotedRC(const OoxXlsText& text)
{
    cellStart();
    const bool q = quoting();
    if (q)
        m_line.append(1, u'"');
    text.forEachPiece([&](const UnicodeString& piece) {
        quoteBody(piece, q, static_cast<uint32_t>(option1), m_line);
        // The line goes out as it grows: the cell is never held whole.
        if (m_line.size() >= 65536)
            flushLine();
    });
    if (q)
        m_line.append(1, u'"');
    cellEnd();
}

void OoxXlsDocument::numberCell(double value)
{
    OoxXlsDocument* r = root();
    int32_t style = cellStyleIndex;
    if (style < 0 || static_cast<size_t>(style) >= r->xfNumFmtIds.size()) {
        // A style the table does not hold (a styles part cut before its
        // cell formats, one without them, or none at all, which minimal
        // writers leave out) costs the cell its format, not the sheet its
        // values: the number is written in General.
        if (!r->missingStyleLogged)
            log.print("A cell names a style the table does not have: such numbers are written "
                      "in General.\r\n");
        r->missingStyleLogged = true;
        style = -1;
    }
    // The compiled code of each style, found once per part; slot 0 holds
    // General for the styles the table lacks.
    const size_t slot = style < 0 ? 0 : static_cast<size_t>(style) + 1;
    if (m_styleFormats.size() <= slot)
        m_styleFormats.resize(slot + 1);
    std::shared_ptr<const XlsFormatNS::CompiledFormat>& f = m_styleFormats[slot];
    if (!f && style < 0) {
        f = r->formatter.compiled(UnicodeString(u"General"));
    } else if (!f) {
        int32_t id = integerValue(r->xfNumFmtIds[static_cast<size_t>(style)]);
        if ((option1 & 0x100000) || id < 0 || !r->numFmts.count(static_cast<uint32_t>(id)))
            id = 0;
        auto it = r->numFmts.find(static_cast<uint32_t>(id));
        f = r->formatter.compiled(it != r->numFmts.end() ? it->second : UnicodeString(u"General"));
    }
    const UnicodeString text = r->formatter.format(*f, value);
    if (!isNumber(text) && quoting())
        putQuotedRC(text);
    else
        putStringRC(text);
}

void OoxXlsDocument::valueHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    setNextElement(e, true);
    const UnicodeString v = e->getInnerText();
    std::string text;
    v.toUTF8String(text);
    cellValue(text, &v);
}

void OoxXlsDocument::cellValue(std::string_view v, const UnicodeString* wide)
{
    // A formula whose result was never computed (openpyxl writes <v></v>
    // for it) holds no value, as one without a value element: taken as a
    // number it would show 0 in the cell's format. Only a text may be empty.
    if (cellKind != CELL_TEXT && v.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return;
    if (cellKind == CELL_NUMBER) {
        numberCell(realValue(v));
    } else if (cellKind == CELL_SHARED) {
        OoxXlsDocument* r = root();
        // A text that is no number, or a negative one, names no string:
        // taken as an integer it would become 0 and show the first.
        double named;
        const bool isIndex = parseNumber(v, named) && named >= 0;
        const int32_t index = isIndex ? integerValue(v) : -1;
        if (index < 0 || static_cast<size_t>(index) >= r->sst.size()) {
            // One damaged cell: the others of the workbook are still whole.
            if (!r->missingStringLogged)
                log.print("A cell names a shared string the table does not have: such cells "
                          "are left out.\r\n");
            r->missingStringLogged = true;
            return;
        }
        const OoxXlsSst& entry = r->sst[static_cast<size_t>(index)];
        putQuotedRC(entry.siText);
        if ((option & 0x4) && !entry.siPhonetic.isEmpty()) {
            write(UnicodeString(u"{"));
            entry.siPhonetic.forEachPiece([this](const UnicodeString& piece) { write(piece); });
            write(UnicodeString(u"}"));
        }
    } else if (cellKind == CELL_TEXT) {
        putQuotedRC(wide ? *wide : UnicodeString::fromUTF8(v));
    } else if (cellKind == CELL_BOOL) {
        putQuotedRC(UnicodeString(integerValue(v) != 0 ? u"TRUE" : u"FALSE"));
    }
}

// ---- strings and comments ------------------------------------------------------------

void OoxXlsDocument::parseHexCode(UnicodeString& s)
{
    UnicodeString out;
    decodeHexCode(s, true, out);
    s = out;
}

int32_t OoxXlsDocument::decodeHexCode(const UnicodeString& s, bool last, UnicodeString& out)
{
    // _xHHHH_ stands for the code unit HHHH (_x005F_ for the underscore,
    // which keeps a following _xHHHH_ literal). C0 controls other than tab,
    // line feed and carriage return are dropped.
    int32_t i = 0;
    const int32_t n = s.length();
    while (i < n && (last || i + 6 < n)) {
        if (i + 6 < n && s.charAt(i) == u'_' && s.charAt(i + 1) == u'x' &&
            s.charAt(i + 6) == u'_') {
            uint32_t v = 0;
            bool hex = true;
            for (int32_t k = 2; k < 6; ++k) {
                const UChar c = s.charAt(i + k);
                v <<= 4;
                if (c >= u'0' && c <= u'9')
                    v |= c - u'0';
                else if (c >= u'A' && c <= u'F')
                    v |= c - u'A' + 10;
                else if (c >= u'a' && c <= u'f')
                    v |= c - u'a' + 10;
                else
                    hex = false;
            }
            if (hex) {
                if (v >= 0x20 || v == 0x9 || v == 0xA || v == 0xD)
                    out.append(static_cast<UChar>(v));
                i += 7;
                continue;
            }
        }
        out.append(s.charAt(i));
        ++i;
    }
    return i;
}

void OoxXlsText::append(const UnicodeString& s)
{
    if (s.isEmpty())
        return;
    // Chunks of about 64 KB, each the size it needs: a long text grows by
    // new chunks, never by copying what it holds.
    if (m_chunks.empty() || m_chunks.back().size() >= 65536) {
        if (!m_chunks.empty())
            m_chunks.back().shrink_to_fit();
        m_chunks.emplace_back();
    }
    std::string& to = m_chunks.back();
    const char16_t* p = s.getBuffer();
    const int32_t n = s.length();
    for (int32_t i = 0; i < n; ++i) {
        uint32_t c = p[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            to.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            to.push_back(static_cast<char>(0xC0 | (c >> 6)));
            to.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // A surrogate that pairs with none too: three bytes of its own.
            to.push_back(static_cast<char>(0xE0 | (c >> 12)));
            to.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            to.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            to.push_back(static_cast<char>(0xF0 | (c >> 18)));
            to.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            to.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            to.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

void OoxXlsText::decode(const std::string& chunk, UnicodeString& out)
{
    // Only what append wrote is read: every sequence is whole.
    out.remove();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(chunk.data());
    const size_t n = chunk.size();
    for (size_t i = 0; i < n;) {
        const uint32_t b = p[i];
        uint32_t c;
        if (b < 0x80) {
            c = b;
            i += 1;
        } else if (b < 0xE0 && i + 1 < n) {
            c = ((b & 0x1F) << 6) | (p[i + 1] & 0x3F);
            i += 2;
        } else if (b < 0xF0 && i + 2 < n) {
            c = ((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
            i += 3;
        } else if (i + 3 < n) {
            c = ((b & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) |
                (p[i + 3] & 0x3F);
            i += 4;
        } else {
            break;
        }
        if (c >= 0x10000) {
            out.append(static_cast<UChar>(0xD800 + ((c - 0x10000) >> 10)));
            out.append(static_cast<UChar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.append(static_cast<UChar>(c));
        }
    }
}

UnicodeString OoxXlsText::toString() const
{
    UnicodeString text;
    forEachPiece([&text](const UnicodeString& piece) { text.append(piece); });
    return text;
}

void OoxXlsDocument::siHandler(OoxElement*, bool end)
{
    if (!end)
        root()->sst.emplace_back();
}

void OoxXlsDocument::tHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    setNextElement(e, true);
    ZtCommonNS::ZtNode* parent = e->getParentNode();
    const OXName p = parent ? OXName(parent->getLocalName()) : OXName();
    const OXName gp = parentName(parent);
    OoxXlsText* shared = sharedText(p, gp);
    if (!shared) {
        UnicodeString s = e->getInnerText();
        parseHexCode(s);
        textRun(s, p, gp);
        return;
    }
    // A shared string is kept for the cells that name it: taken piece by
    // piece into its compact form, never held whole in UTF-16. An escape
    // cut by the end of a piece waits for the next.
    if (p == OXName(OX_si))
        shared->clear();
    UnicodeString carry;
    UnicodeString decoded;
    try {
        ZtCommonNS::ZtTextNode::forEachInnerTextPiece(e, [&](const UnicodeString& piece) {
            carry.append(piece);
            carry.remove(0, decodeHexCode(carry, false, decoded));
            shared->append(decoded);
            decoded.remove();
        });
    } catch (const ZtCommonNS::ZtError&) {
        // What the string holds of it before a break of the part stays, as
        // whole as the other strings.
        decodeHexCode(carry, true, decoded);
        shared->append(decoded);
        wroteBeforeBreak(e);
        throw;
    }
    decodeHexCode(carry, true, decoded);
    shared->append(decoded);
}

OoxXlsText* OoxXlsDocument::sharedText(OXName p, OXName gp)
{
    std::vector<OoxXlsSst>& table = root()->sst;
    if (table.empty())
        return nullptr;
    if (p == OXName(OX_si) || (p == OXName(OX_r) && gp == OXName(OX_si)))
        return &table.back().siText;
    if (p == OXName(OX_rPh) && gp == OXName(OX_si))
        return &table.back().siPhonetic;
    return nullptr;
}

void OoxXlsDocument::textRun(const UnicodeString& s, OXName p, OXName gp)
{
    std::vector<OoxXlsSst>& table = root()->sst;
    if (p == OXName(OX_si)) {
        if (!table.empty()) {
            table.back().siText.clear();
            table.back().siText.append(s);
        }
    } else if (p == OXName(OX_r)) {
        if (gp == OXName(OX_si)) {
            if (!table.empty())
                table.back().siText.append(s);
        } else if (gp == OXName(OX_text)) {
            commentText.append(s);
        } else if (gp == OXName(OX_p) || gp == OXName(OX_is)) {
            inlineText.append(s);
        }
    } else if (p == OXName(OX_rPh)) {
        if (gp == OXName(OX_si)) {
            if (!table.empty())
                table.back().siPhonetic.append(s);
        } else if (gp == OXName(OX_is)) {
            inlinePhonetic.append(s);
        }
    } else if (p == OXName(OX_is)) {
        inlineText.append(s);
    } else if (p == OXName(OX_text)) {
        // A comment text without runs holds its text directly.
        commentText.append(s);
    }
}

void OoxXlsDocument::isHandler(OoxElement*, bool end)
{
    if (!end) {
        inlineText.remove();
        inlinePhonetic.remove();
        return;
    }
    inlineEnd();
}

void OoxXlsDocument::inlineEnd()
{
    putQuotedRC(inlineText);
    if ((option & 0x4) && !inlinePhonetic.isEmpty())
        write(UnicodeString(u"{") + inlinePhonetic + UnicodeString(u"}"));
}

void OoxXlsDocument::textHandler(OoxElement* e, bool end)
{
    if (parentName(e) != OXName(OX_comment))
        return;
    if (!end) {
        commentText.remove();
        return;
    }
    UnicodeString line;
    FilterQuote(commentText, line);
    line.append(crlf);
    write(line);
}

// ---- formats --------------------------------------------------------------------------

void OoxXlsDocument::numFmtHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    const int32_t id = integerValue(attributeText(e, attrs().numFmtId));
    if (id < 0)
        return;
    root()->numFmts.emplace(static_cast<uint32_t>(id), attributeText(e, attrs().formatCode));
}

void OoxXlsDocument::xfHandler(OoxElement* e, bool end)
{
    if (end || parentName(e) != OXName(OX_cellXfs))
        return;
    root()->xfNumFmtIds.push_back(attributeText(e, attrs().numFmtId));
}

// ---- drawings, objects, links ----------------------------------------------------------

void OoxXlsDocument::hyperlinksHandler(OoxElement* e, bool end)
{
    if (!end)
        setNextElement(e, true);
}

void OoxXlsDocument::drawingHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    setNextElement(e, true);
    if (outputCells != 1 || !out)
        return;
    ZtValue id = e->getAttributeNS(OXNS_RELATIONSHIPS, nameOf(OX_id));
    if (id.isNull())
        return;
    const UnicodeString target = getRelationshipFromId(id.toString());
    if (target.isEmpty() || !root()->partsRead.first(*this, target))
        return;
    ZtCommonNS::ZtPtr<OoxSSDrawing> d(new OoxSSDrawing(this));
    d->partsRead = &root()->partsRead;
    d->paraBreak = true;
    d->spaceSeparated = true;
    d->quoteText = quoting();
    d->readDiagrams = false;
    d->out = out;
    d->loadRelationship(target);
    d->parseDocument();
    root()->elementsBuilt += d->elementsBuilt;
}

void OoxXlsDocument::oleObjectHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    setNextElement(e, true);
    if (outputCells != 1)
        return;
    if (!(option & QF_OPT_EMBED)) {
        if (option & QF_OPT_REFUSE_EMBED)
            throw OoxOdfError(QF_ERR_EMBED_REFUSED);
        return;
    }
    ZtValue id = e->getAttributeNS(OXNS_RELATIONSHIPS, nameOf(OX_id));
    if (id.isNull() || !out)
        return;
    const UnicodeString target = getRelationshipFromId(id.toString());
    const int c = OoxOdfUtil::getOleText(this, docName, target, &textInfo, objectCount, *out, fen,
                                         errCallback, option, option1, "xlsx", false, nullptr);
    if (c != 0)
        OoxOdfUtil::objectFailed(c, *this, target, "xlsx", status);
}

// ---- headers and footers --------------------------------------------------------------

const OOX_HANDLERENTRY OoxHFDocument::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_SML, OX_headerFooter, OoxHFDocument::headerFooterHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_evenHeader, OoxHFDocument::headerHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_evenFooter, OoxHFDocument::footerHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_firstHeader, OoxHFDocument::headerHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_firstFooter, OoxHFDocument::footerHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_oddHeader, OoxHFDocument::headerHandler),
    OOX_HANDLER_ROW(OXNS_SML, OX_oddFooter, OoxHFDocument::footerHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Choice, OoxXlsDocument::choiceHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Fallback, OoxXlsDocument::fallbackHandler),
    OOX_HANDLER_END};
const OOX_HANDLERMAP OoxHFDocument::handlerMap = {&OoxXlsDocument::handlerMap,
                                                  OoxHFDocument::handlerEntries};

void OoxHFDocument::headerFooterHandler(OoxElement*, bool end)
{
    if (!end && (option & 0x40000))
        sheetLabel =
            UnicodeString(u"<Sheet") + UnicodeString::fromUTF8(std::to_string(sheetIndex + 1));
}

void OoxHFDocument::headerHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    setNextElement(e, true);
    OutputHeaderFooter(e->getInnerText(), true);
}

void OoxHFDocument::footerHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    setNextElement(e, true);
    OutputHeaderFooter(e->getInnerText(), false);
}

void OoxHFDocument::OutputHeaderFooter(const UnicodeString& text, bool isHeader)
{
    // The control codes go before quoting, so that a font name's quote
    // never pairs with the quotes of the line: an opened quote always
    // closes and the line always ends.
    UnicodeString plain, line;
    FilterHeaderFooterCtrlCode(text, plain);
    if (option & 0x40000) {
        line.append(sheetLabel)
            .append(isHeader ? UnicodeString(u"_Header:") : UnicodeString(u"_Footer:"));
        FilterCrlf(plain, line);
        line.append(u'>');
    } else {
        FilterQuote(plain, line);
    }
    line.append(crlf);
    write(line);
}

void OoxXlsDocument::FilterHeaderFooterCtrlCode(const UnicodeString& in, UnicodeString& out)
{
    const int32_t n = in.length();
    int32_t i = 0;
    while (i < n) {
        const UChar c = in.charAt(i);
        if (c != u'&') {
            out.append(c);
            ++i;
            continue;
        }
        if (i + 1 < n && in.charAt(i + 1) == u'"') {
            // A font name in quotes; without its closing quote the rest of
            // the text is the name.
            const int32_t close = in.indexOf(u'"', i + 2);
            if (close < 0)
                return;
            i = close + 1;
            continue;
        }
        if (i + 1 < n && in.charAt(i + 1) >= u'0' && in.charAt(i + 1) <= u'9') {
            ++i;
            while (i < n && in.charAt(i) >= u'0' && in.charAt(i) <= u'9')
                ++i;
            continue;
        }
        i += (i + 1 < n) ? 2 : 1;
    }
}

// ---- drawings ---------------------------------------------------------------------------

const OOX_HANDLERENTRY OoxSSDrawing::handlerEntries[] = {
    OOX_HANDLER_ROW(OXNS_DML_MAIN, OX_p, OoxSSDrawing::pHandler),
    OOX_HANDLER_ROW(OXNS_DML_SPREADSHEET_DRAWING, OX_txBody, OoxSSDrawing::txBodyHandler),
    OOX_HANDLER_ROW(OXNS_DML_DIAGRAM, OX_relIds, OoxSSDrawing::diagramHandler),
    OOX_HANDLER_ROW(OXNS_DML_DIAGRAM, OX_t, OoxSSDrawing::txBodyHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Choice,
                    VYR_DrawingML::OoxDrawingML::choiceHandler),
    OOX_HANDLER_ROW(OXNS_MARKUP_COMPATIBILITY, OX_Fallback,
                    VYR_DrawingML::OoxDrawingML::fallbackHandler),
    OOX_HANDLER_END};
const OOX_HANDLERMAP OoxSSDrawing::handlerMap = {&VYR_DrawingML::OoxDrawingML::handlerMap,
                                                 OoxSSDrawing::handlerEntries};

ZtCommonNS::ZtPtr<ZtCommonNS::ZtElement>
OoxSSDrawing::createElementNS(ZtName namespaceUri, ZtName prefix, ZtName localName)
{
    ++elementsBuilt;
    return OoxDocument::createElementNS(namespaceUri, prefix, localName);
}

void OoxSSDrawing::txBodyHandler(OoxElement*, bool end)
{
    if (!end) {
        bodyHasText = false;
        if (quoteText) {
            quoteState = 1;
            separateEmptyParagraphs = false;
        }
        return;
    }
    if (bodyHasText) {
        if (quoteText)
            writeString(UnicodeString(u"\""));
        writeString(UnicodeString(u"\n"));
    } else if (quoteState == 2) {
        // The body opened its quote with separators only: close the line.
        writeString(UnicodeString(u"\"\n"));
    }
    quoteState = 0;
}

void OoxSSDrawing::pHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    DrawingMLParaHandler(e, false);
    if (paraHasText) {
        separateEmptyParagraphs = true;
        bodyHasText = true;
    } else if (!bodyHasText && emptyParagraph) {
        separateEmptyParagraphs = true;
    }
}

void OoxSSDrawing::diagramHandler(OoxElement* e, bool end)
{
    VYR_DrawingML::OoxDrawingML::diagramHandler(e, end);
    if (end || diagramTarget.isEmpty() || m_depth >= 8)
        return;
    ZtCommonNS::ZtPtr<OoxSSDrawing> d(new OoxSSDrawing(this, m_depth + 1));
    d->paraBreak = paraBreak;
    d->quoteText = quoteText;
    d->spaceSeparated = spaceSeparated;
    d->paraHasText = paraHasText;
    d->quoteState = quoteState;
    d->emptyParagraph = emptyParagraph;
    d->separateEmptyParagraphs = separateEmptyParagraphs;
    d->readDiagrams = readDiagrams;
    d->textList = textList;
    d->out = out;
    d->partsRead = partsRead;
    d->loadRelationship(diagramTarget);
    d->parseDocument();
    elementsBuilt += d->elementsBuilt;
}

// ---- driver ---------------------------------------------------------------------------

int GetTextContent(const unsigned char* inPath, ZtCommonNS::ZtMemStream* inStream,
                   const unsigned char* outPath, void* pOutStream, FILE* fpText, TEXTINFO_V5& ti,
                   int* page, FEN* fen, OleErrCallback cb, const unsigned char* password)
{
    ZtCommonNS::ZtPtr<OoxXlsDocument> doc(new OoxXlsDocument());
    doc->outputCells = 1;
    return doc->getTextContent("xlx", "vyr_txxlsx", inPath, inStream, outPath, pOutStream, fpText,
                               ti, page, fen, cb, password);
}

} // namespace Vyr_Txxlsx
