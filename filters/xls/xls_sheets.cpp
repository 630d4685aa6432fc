// Workbook-globals records: which sheets exist and under which names
// (BOF, BOUNDSHEET, the one-sheet label), and which number format each cell
// style uses (FORMAT, XF and the built-in format table).
#include "xls_internal.h"

#include <algorithm>

namespace vyrxls {

namespace {

// Format strings longer than this are replaced by GENERAL.
constexpr size_t kMaxFormat = 255;

// The built-in number formats by index. Entries in an East Asian code page
// are stored as its bytes; in 5 to 8, 42 and 44 the quoted byte 0x5C is the
// yen sign of code page 932.
const char* const kDefFmt[69] = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "\"\\\"#,##0;\"\\\"\\-#,##0",
    "\"\\\"#,##0;[Red]\"\\\"\\-#,##0",
    "\"\\\"#,##0.00;\"\\\"\\-#,##0.00",
    "\"\\\"#,##0.00;[Red]\"\\\"\\-#,##0.00",
    "0%",
    "0.00%",
    "0.00E+00",
    "#\\ ?/?",
    "#\\ ?\?/?\?",
    "yyyy/m/d",
    "d\\-mmm\\-yy",
    "d\\-mmm",
    "mmm\\-yy",
    "h:mm\\ AM/PM",
    "h:mm:ss\\ AM/PM",
    "h:mm",
    "h:mm:ss",
    "yyyy/m/d\\ h:mm",
    "\\$#,##0_);\\(\\$#,##0\\)",
    "\\$#,##0_);[Red]\\(\\$#,##0\\)",
    "\\$#,##0.00_);\\(\\$#,##0.00\\)",
    "\\$#,##0.00_);[Red]\\(\\$#,##0.00\\)",
    "#,##0.00_);(#,##0.00)",
    "m/d/yy h:mm",
    "#,##0.00_);[Red](#,##0.00)",
    "m/d/yy",
    "yyyy\x22\x94N\x22m\x22\x8C\x8E\x22"
    "d\x22\x93\xFA\x22",                   // 31, code page 932
    "h\x22\x8E\x9E\x22mm\x22\x95\xAA\x22", // 32, code page 932
    "h\x22\x8E\x9E\x22mm\x22\x95\xAA\x22ss\x22\x95"
    "b\x22", // 33, code page 932
    "#,##0_);(#,##0)",
    "",
    "",
    "#,##0;\\-#,##0",
    "#,##0;[Red]\\-#,##0",
    "#,##0.00;\\-#,##0.00",
    "#,##0.00;[Red]\\-#,##0.00",
    "_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ ",
    "_ \"\\\"* #,##0_ ;_ \"\\\"* \\-#,##0_ ;_ \"\\\"* \"-\"_ ;_ @_ ",
    "_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"?\?_ ;_ @_ ",
    "_ \"\\\"* #,##0.00_ ;_ \"\\\"* \\-#,##0.00_ ;_ \"\\\"* \"-\"?\?_ ;_ @_ ",
    "mm:ss",
    "[h]:mm:ss",
    "mm:ss.0",
    "##0.0E+0",
    "@",
    "yyyy\x22\xC4\xEA\x22m\x22\xD4\xC2\x22"
    "d\x22\xC8\xD5\x22",                                                    // 50, GBK
    "h\x22\xCA\xB1\x22mm\x22\xB7\xD6\x22",                                  // 51, GBK
    "h\x22\xCA\xB1\x22mm\x22\xB7\xD6\x22ss\x22\xC3\xEB\x22",                // 52, GBK
    "\xC9\xCF\xCE\xE7/\xCF\xC2\xCE\xE7h\x22\xCA\xB1\x22mm\x22\xB7\xD6\x22", // 53, GBK
    "\xC9\xCF\xCE\xE7/\xCF\xC2\xCE\xE7h\x22\xCA\xB1\x22mm\x22\xB7\xD6\x22ss\x22\xC3\xEB\x22", // 54
    "yyyy\x22\x94N\x22m\x22\x8C\x8E\x22", // 55, code page 932
    "m\x22\x8C\x8E\x22"
    "d\x22\x93\xFA\x22", // 56, code page 932
    "ge\\.m\\.d",
    "ggge\x22\x94N\x22m\x22\x8C\x8E\x22"
    "d\x22\x93\xFA\x22",                     // 58, code page 932
    "yyyy\x22\xC4\xEA\x22m\x22\xD4\xC2\x22", // 59, GBK
    "m\x22\xD4\xC2\x22"
    "d\x22\xC8\xD5\x22", // 60, GBK
    "yyyy\x22\xA6~\x22m\x22\xA4\xEB\x22"
    "d\x22\xA4\xE9\x22", // 61, Big5
    "ge/m/d",
    "ge\x22\xA6~\x22m\x22\xA4\xEB\x22"
    "d\x22\xA4\xE9\x22",                                     // 63, Big5
    "h\x22\xBD\xC3\x22mm\x22\xBA\xD0\x22",                   // 64, KS C 5601
    "h\x22\xBD\xC3\x22mm\x22\xBA\xD0\x22ss\x22\xC3\xCA\x22", // 65, KS C 5601
    "",
    "",
    "",
};

bool isBiff8(const COMDT* c)
{
    return c->biffVersion == 0x0600;
}

// Meant to be asked after sheetPos has been raised for the sheet at hand, since pageWanted counts
// sheets from 1.
bool pageSkips(const COMDT* c)
{
    return (c->flags & kFlagPageMode) && c->sheetPos != c->pageWanted;
}

// The tagged label "<SheetNN:name>" in the name's own form.
void WriteSHFtag(BNDSHT& sheet, int number)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "<Sheet%02d:", number);
    std::vector<uint8_t> tagged;
    if (sheet.nameFlags & 0x01) {
        std::vector<uint8_t> wide;
        AsciiToUnicode(wide, prefix);
        // AsciiToUnicode ends its result with a two-byte NUL, which is dropped so that the name
        // follows the colon directly. Sheet 3 named Data becomes <Sheet03:Data>.
        tagged.assign(wide.begin(), wide.end() - 2);
        tagged.insert(tagged.end(), sheet.name.begin(), sheet.name.end());
        tagged.insert(tagged.end(), {'>', 0});
    } else {
        tagged.assign(prefix, prefix + std::strlen(prefix));
        tagged.insert(tagged.end(), sheet.name.begin(), sheet.name.end());
        tagged.push_back('>');
    }
    sheet.name.swap(tagged);
}

// The label of the next sheet of the table, in page mode only for the
// wanted one. lineEnd: a line end goes first.
int writeNextLabel(COMDT* c, bool lineEnd)
{
    // sheetPos must be below sheets.size() here; both callers check it. Before the increment it is
    // the zero-based index of the next sheet, afterwards the one-based number that pageSkips
    // compares and the log shows. With page 2 wanted, the first call goes from 0 to 1 and writes
    // nothing, the second goes from 1 to 2 and writes the label.
    const BNDSHT& sheet = c->sheets[static_cast<size_t>(c->sheetPos)];
    c->sheetPos++;
    if (pageSkips(c))
        return QF_OK;
    if (lineEnd) {
        int rc = PutEol(c);
        if (rc != QF_OK)
            return rc;
    }
    LogNumber(c, "Begin Sheet %d\n", c->sheetPos);
    return WriteSheetName(c, sheet);
}

} // namespace

int WriteSheetName(COMDT* c, const BNDSHT& sheet)
{
    SetText(c, sheet.name.data(), sheet.name.size());
    c->noQuote = kCellText;
    // Bit 0 of nameFlags marks a name held as UTF-16LE; the other names are single bytes and are
    // converted as workbook text.
    return CodeConvF(c, (sheet.nameFlags & 0x01) ? kTypeUtf16 : kTypeWorkbook);
}

// Classifies the substream that begins, keeps bofDepth in step with the EOF case of dispatch, and
// starts the next sheet by advancing sheetPos and writing its label.
int BofRec(COMDT* c)
{
    c->curRow = -1;
    if (c->recLen < 4)
        return QF_OK;
    // Only the first BOF of sufficient length sets the version. The BOFs of later substreams leave
    // it alone, so the layout chosen by isBiff8 cannot change halfway through a workbook.
    if (!(c->flags & kFlagVersionKnown)) {
        c->biffVersion = Le16(&c->recData[0]);
        c->flags |= kFlagVersionKnown;
        if (c->biffVersion == 0x0600)
            c->flags |= kFlagBiff8;
    }
    const uint16_t type = Le16(&c->recData[2]);
    // Exactly one kind of substream is current, so the old marks go before the new one is set.
    // While kFlagChart stands, the walker drops everything but BOF and EOF.
    c->flags &= ~(kFlagGlobals | kFlagWorksheet | kFlagChart);
    switch (type) {
    case 0x20:
        c->flags |= kFlagChart;
        // At depth 0 the chart is a sheet of its own and goes on to take a label. Inside a
        // worksheet the depth is already 1, so the chart raises it to 2 and uses up no entry of
        // the sheet table.
        if (c->bofDepth++ != 0)
            return QF_OK; // a chart inside a sheet
        break;
    case 0x05:
        c->flags |= kFlagGlobals;
        c->bofDepth = 1;
        return QF_OK;
    case 0x10:
        c->bofDepth = 1;
        c->flags |= kFlagWorksheet;
        c->worksheetBofCount++;
        break;
    default:
        return QF_OK;
    }
    const int count = static_cast<int>(c->sheets.size());
    // Separates this sheet from the text of the one before. writeNextLabel adds a line end of its
    // own, so from the second labelled sheet on there are two PutEol calls, and only one before
    // the first.
    if (!(c->flags & kFlagPageMode) && c->sheetPos > 0 && count != 1) {
        int rc = PutEol(c);
        if (rc != QF_OK)
            return rc;
    }
    // With this option no labels are written, but sheetPos must still advance because the page
    // walk uses it to find and leave the wanted sheet.
    if (c->option & 0x100000) {
        // A one-sheet workbook was started at the globals' EOF already.
        if (!(count == 1 && c->oneSheetStarted))
            c->sheetPos++;
        return QF_OK;
    }
    // A one-sheet workbook normally ends here, its label having been written by write0aSheetName.
    // So does any sheet substream beyond the end of the table.
    if (c->sheetPos >= count)
        return QF_OK;
    return writeNextLabel(c, true);
}

// Appends one entry to the sheet table. The option word is at offset 4, the character count at 6;
// BIFF8 puts a flag byte at 7 and the name at 8, older versions start the name at 7.
int BoundSheet(COMDT* c)
{
    LogLine(c, "Begin At BoundSheet\n");
    if (c->recLen < 7)
        return QF_OK;
    BNDSHT sheet;
    sheet.options = Le16(&c->recData[4]);
    const size_t cch = c->recData[6];
    const size_t len = static_cast<size_t>(c->recLen);
    if (isBiff8(c)) {
        if (len < 8)
            return QF_OK;
        sheet.nameFlags = c->recData[7];
        size_t bytes = (sheet.nameFlags & 0x01) ? cch * 2 : cch;
        // The stated length is cut to what the record holds, and a wide name to whole UTF-16
        // units. A count of 5 wide characters asks for 10 bytes; if 7 are left, 6 are kept, giving
        // 3 characters.
        bytes = std::min(bytes, len - 8);
        if (sheet.nameFlags & 0x01)
            bytes &= ~size_t(1);
        sheet.name.assign(c->recData.begin() + 8, c->recData.begin() + 8 + bytes);
    } else {
        const size_t bytes = std::min(cch, len - 7);
        const uint8_t* p = &c->recData[7];
        // In the older layout a name that is a single NUL, or that has two NULs in a row, makes
        // the whole entry be passed over.
        if (bytes == 1 && p[0] == 0)
            return QF_OK;
        for (size_t i = 0; i + 1 < bytes; ++i)
            if (p[i] == 0 && p[i + 1] == 0)
                return QF_OK;
        sheet.name.assign(p, p + bytes);
    }
    if (c->option & 0x40000)
        WriteSHFtag(sheet, ++c->tagCount);
    // The order of this table is what pairs names with substreams: writeNextLabel takes entries by
    // position, and the stream offset in the record's first four bytes is not used.
    c->sheets.push_back(std::move(sheet));
    return QF_OK;
}

// Called at an EOF when the table holds exactly one sheet, so the label comes at the end of the
// globals and without a leading line end. Later EOFs find sheetPos already at 1 and do nothing.
int write0aSheetName(COMDT* c)
{
    if (c->sheetPos >= static_cast<int>(c->sheets.size()))
        return QF_OK;
    // Tells BofRec that this sheet is already counted, so that it does not advance sheetPos a
    // second time when labels are switched off.
    c->oneSheetStarted = true;
    if (c->option & 0x100000) {
        c->sheetPos++;
        return QF_OK;
    }
    writeNextLabel(c, false);
    return QF_OK;
}

// The position in xfFormats is the XF number by which GetFmtStr looks a cell's style up, so
// entries must be appended in record order.
int AddXf(COMDT* c)
{
    LogLine(c, "Begin At AddXf\n");
    if (c->xfFormats.size() >= 0xFFFF)
        return QF_OK;
    uint16_t index;
    if (c->formatCode == kRecordFile) {
        if (c->recLen < 2)
            return QF_OK;
        index = c->recData[1];
    } else {
        if (c->recLen < 4)
            return QF_OK;
        index = Le16(&c->recData[2]);
    }
    c->xfFormats.push_back(index);
    return QF_OK;
}

// Fills one slot of the format table. A later record with the same index replaces the earlier
// text.
int AddFormat(COMDT* c)
{
    const size_t len = static_cast<size_t>(c->recLen);
    size_t index;
    if (c->formatCode == kRecordFile) {
        // Formats of a plain record file carry no index that is used; their order numbers them.
        // The slot is taken even when the record is too short for a text, which keeps the numbers
        // of the formats after it.
        index = c->formats.size();
    } else {
        if (len < 2)
            return QF_OK;
        index = Le16(&c->recData[0]);
    }
    if (index >= c->formats.size())
        c->formats.resize(index + 1);
    FmtEntry& e = c->formats[index];
    e.flags = 0;
    e.text.clear();
    e.codePage = 0;
    if (c->formatCode == kRecordFile) {
        // BIFF2 and BIFF3 give the length at 0 (FORMAT 0x001E), BIFF4 after
        // the index it keeps (0x041E).
        const size_t at = c->recType == 0x001E ? 0 : 2;
        if (len >= at + 1) {
            size_t n = std::min<size_t>(c->recData[at], len - at - 1);
            e.text.assign(reinterpret_cast<const char*>(&c->recData[at + 1]), n);
            Excel4Fmt(e.text);
        }
    } else if (isBiff8(c)) {
        if (len >= 5) {
            const size_t cch = Le16(&c->recData[2]);
            const uint8_t opt = c->recData[4];
            const bool wide = (opt & 0x01) != 0;
            size_t bytes = std::min(wide ? cch * 2 : cch, len - 5);
            if (wide)
                bytes &= ~size_t(1);
            // The code is Unicode whatever the country: its literals keep
            // their characters.
            const uint8_t* chars = c->recData.data() + 5;
            std::vector<uint8_t> units;
            if (wide) {
                units.assign(chars, chars + bytes);
            } else {
                units.resize(bytes * 2);
                // A compressed character is the low byte of its UTF-16 unit and the high byte
                // stays zero from the resize: 0x41 becomes 41 00.
                for (size_t k = 0; k < bytes; ++k)
                    units[2 * k] = chars[k];
            }
            int rc = ConvertFormatCode(c, units.data(), static_cast<int>(units.size()), e.text,
                                       &e.codePage);
            if (rc != QF_OK)
                return rc;
            if (wide)
                e.flags |= 0x01;
        }
    } else if (len >= 3) {
        size_t n = std::min<size_t>(c->recData[2], len - 3);
        e.text.assign(reinterpret_cast<const char*>(&c->recData[3]), n);
    }
    // The engine works on bounded format codes; a NUL inside ends one.
    e.text.resize(std::strlen(e.text.c_str()));
    // Only converted BIFF8 text can be this long. The other layouts have a one-byte length, and
    // Excel4Fmt cuts its result to the same limit.
    if (e.text.size() > kMaxFormat)
        e.text = "GENERAL";
    // Marks the slot as filled by a record, even if its text is empty. GetFmtStrOfFormat uses the
    // built-in table for slots without this bit.
    e.flags |= 0x80;
    return QF_OK;
}

// Rewrites the era codes of the old formats in place, r as ge and rr as ggge, leaving quoted
// literals untouched, and returns the new length. For example rr"r"m becomes ggge"r"m.
int Excel4Fmt(std::string& s)
{
    std::string lower = s;
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The word General holds an r itself and would come out as Genegeal, so it is left as it
    // stands in any mix of case.
    if (s.empty() || lower == "general")
        return static_cast<int>(s.size());
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char ch = s[i];
        if (ch == '"') {
            size_t end = s.find('"', i + 1);
            // An opening quote without a partner makes the rest of the string a literal. The index
            // is then set to the last byte copied, because the loop steps past it.
            end = end == std::string::npos ? s.size() : end + 1;
            out.append(s, i, end - i);
            i = end - 1;
        } else if (ch == 'r' || ch == 'R') {
            if (i + 1 < s.size() && s[i + 1] == ch) {
                out += "ggge";
                ++i;
            } else {
                out += "ge";
            }
        } else {
            out += ch;
        }
    }
    if (out.size() > kMaxFormat)
        out.resize(kMaxFormat);
    s.swap(out);
    return static_cast<int>(s.size());
}

// Each row of kMaps gives a country, a format index and the table slot used instead. For country
// 1, index 14 leads to slot 30, m/d/yy rather than yyyy/m/d. A country without a row uses the
// table as it stands, and an index outside the table or with an empty entry gives General.
const char* GetDefaultFmt(const COMDT* c, int index)
{
    static const int kMaps[][3] = {
        {1, 14, 30},  {1, 22, 28},  {1, 37, 34},   {1, 39, 27},   {1, 40, 29},   {82, 32, 64},
        {82, 33, 65}, {86, 31, 50}, {86, 32, 51},  {86, 33, 52},  {86, 55, 53},  {86, 56, 54},
        {86, 57, 59}, {86, 58, 60}, {886, 31, 61}, {886, 54, 62}, {886, 57, 62}, {886, 58, 63},
    };
    for (const auto& m : kMaps) {
        if (m[0] == c->country && m[1] == index) {
            index = m[2];
            break;
        }
    }
    if (index < 0 || index > 68 || kDefFmt[index][0] == '\0')
        return "General";
    return kDefFmt[index];
}

const char* GetFmtStr(COMDT* c, uint16_t xfIndex, int* codePage)
{
    // This option makes every cell use the format of the first XF. An XF number beyond the list
    // falls back to format 0, which a FORMAT record may have redefined.
    if (c->option1 & 0x100000)
        xfIndex = 0;
    return GetFmtStrOfFormat(c, xfIndex < c->xfFormats.size() ? c->xfFormats[xfIndex] : 0,
                             codePage);
}

// A format from the file goes before the built-in one of the same number. codePage may be null; it
// receives 0 for a built-in format. The returned pointer belongs to the table, so it must not be
// kept across an AddFormat call, which may replace the text or move the entries.
const char* GetFmtStrOfFormat(COMDT* c, size_t format, int* codePage)
{
    if (codePage)
        *codePage = 0;
    if (format < c->formats.size() && (c->formats[format].flags & 0x80)) {
        if (codePage)
            *codePage = c->formats[format].codePage;
        return c->formats[format].text.c_str();
    }
    return GetDefaultFmt(c, static_cast<int>(format));
}

} // namespace vyrxls
