// The OASYS filter: the document layout (control bytes, 1024-byte blocks of
// line records, extended-field lines), the walk that turns each line into
// "OASYS_ONLINE" units and writes it converted, the entries and the
// properties of the header.
#include "jpwp_internal.h"
#include "oas_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vyroas {

using vyrjpwp::ConvertSpec;
using vyrjpwp::Input;
using vyrjpwp::Sink;

namespace {

// The format code that the caller's document info must carry; oasText and oasProperty refuse other
// codes with QF_ERR_FORMAT.
constexpr uint16_t kOnlineDocument = 10003;
// The header fields read by this filter lie below this offset; block b starts at 768 + b * 1024,
// so block 1 is at 1792.
constexpr int64_t kFirstBlock = 768;
constexpr int64_t kBlockSize = 1024;

// What one call works with. The pointers are borrowed: in and sink point to locals of the entry
// function, and oasProperty leaves sink null because it writes no text.
struct Ctx {
    Input* in = nullptr;
    Sink* sink = nullptr;
    const TEXTINFO_V5* ti = nullptr;
    uint32_t option = 0;
    FILE* log = nullptr;
    FEN* fen = nullptr; // the caller's, when given
    ConvertSpec spec;

    // The text goes through "%s", so a percent sign in it is not taken as a format.
    void logf(const char* text) const { vyr_logfprintf(option, log, "%s", text); }
};

// Both source sets are read high byte first, matching the order in which unit() stores them. With
// no line-end bit in the option word the kind is 0, not the 1 that ConvertSpec starts with.
void setSpec(ConvertSpec& spec, const TEXTINFO_V5* ti, const char* source)
{
    spec.source = source;
    spec.sourceBigEndian = 1;
    spec.output = ti;
    spec.language = ti->DefLangName;
    spec.lineEnd = vyrjpwp::lineEndKind(ti->Option, 0);
    spec.stripWidth = 0;
}

bool codeConvert(Ctx& c, const uint8_t* in, size_t n, bool first, std::vector<uint8_t>& out)
{
    // The cast holds because setSpec stores a set name in source; ConvertSpec would also allow a
    // record there, which could not be printed like this.
    vyr_logfprintf(c.option, c.log, "Codeconvert starting convert %s srcBuff( %i bytes ) to %s\r\n",
                   static_cast<const char*>(c.spec.source), static_cast<int>(n), c.ti->GroupName);
    return vyrjpwp::convert(c.spec, first, in, n, out);
}

void unit(Line& line, uint16_t u)
{
    line.push_back(static_cast<uint8_t>(u >> 8));
    line.push_back(static_cast<uint8_t>(u));
}

// A unit that counts as text: an ASCII character that is no blank, or a
// two-byte character outside the blanks of row 1.
bool checkValidCode(const Line& line)
{
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
        const uint8_t a = line[i], b = line[i + 1];
        // 0041 counts; 0020, 2121 and the line-end units 000D and 000A do not. A document that
        // yields only blanks and line ends is therefore reported as having no text.
        if (a == 0 ? (b >= 0x21 && b <= 0x7F) : (a != 0x21 && b != 0x21))
            return true;
    }
    return false;
}

// Codes that open a ruled part. getTextContent counts them against the isClosing codes to learn
// where the part ends.
bool isOpening(uint16_t code)
{
    return code == 0x2B62 || code == 0x2C21 || code == 0x2C41 || code == 0x2C61;
}

bool isClosing(uint16_t code)
{
    return code == 0x2C24 || code == 0x2C44 || code == 0x2C64 || code == 0x2D63;
}

// Control codes that may be followed by a parameter cell, which must be skipped and not written as
// text.
bool isParameterCode(uint16_t code)
{
    switch (code) {
    case 0x2F43:
    case 0x2F55:
    case 0x2F59:
    case 0x2F5D:
    case 0x2F7A:
    case 0x2F7D:
        return true;
    default:
        return false;
    }
}

// Walks the document in two stages: it first finds the run of text blocks and the character table,
// then builds each line in units, converts it and writes it. Kana mode and ruled state last across
// lines, while the line buffer and savedLen start afresh for each.
int getTextContent(Ctx& c)
{
    Input& in = *c.in;
    // In a continued extraction the total starts from the caller's count, so the size limit covers
    // the earlier calls as well.
    int64_t total = (c.fen && (c.option & QF_OPT_CONTINUE)) ? c.fen->OutBytes : 0;
    bool textFound = false, firstConversion = true;
    const bool rules = (c.option & 0x1) != 0;
    uint8_t lastLines = 0, W = 0, N = 0, kanaByte = 0;
    // A failed read leaves these bytes at 0, so a header cut short gives zero widths and no lines
    // in the last block.
    in.byteAt(512, lastLines);
    in.byteAt(628, W);
    in.byteAt(629, N);
    in.byteAt(631, kanaByte);
    // Cells past the line width would be read from the line's own words.
    N = std::min(N, W);
    // This is only the starting mode; codes 2F4B and 2F4C switch it during the walk, and the
    // switch holds for later lines.
    int kana = kanaByte == 1 ? 1 : 2;

    c.logf("GetDocAddr() starting\r\n");
    // Only whole blocks count: a 3000-byte file has (3000 - 768) / 1024 = 2, and the rest is
    // ignored.
    const int64_t blocks = in.size() > kFirstBlock ? (in.size() - kFirstBlock) / kBlockSize : 0;
    int64_t first = -1, counted = 0, tableBase = 0;
    bool runEnded = false;
    // Finds the first unbroken run of text blocks. With headers FF00, text, text, FF00, text the
    // result is first = 1 and counted = 2. The scan goes on after the run has ended because the
    // FE10 block, which holds the character table and stops the scan, may come later.
    for (int64_t b = 0; b < blocks; ++b) {
        uint8_t h[2];
        if (!in.read(kFirstBlock + b * kBlockSize, h, 2))
            break;
        if (h[0] == 0xFE && h[1] == 0x10) {
            tableBase = kFirstBlock + b * kBlockSize;
            break;
        }
        // FF blocks are passed over, except those with a second byte of 7A to 7F, which count as
        // text blocks.
        if (h[0] == 0xFF && !(h[1] >= 0x7A && h[1] <= 0x7F)) {
            if (first >= 0)
                runEnded = true;
            continue;
        }
        if (first < 0) {
            first = b;
            counted = 1;
        } else if (!runEnded) {
            ++counted;
        }
    }
    c.logf("GetDocAddr() end\r\n");

    // A line is W two-byte cells and five more bytes, of which the word at 2W and the byte at 2W +
    // 4 are used below. W = 40 gives 85 bytes and 12 lines per block; even W = 255 gives 515
    // bytes, so perBlock is at least 1.
    const int64_t lineSize = 2 * int64_t(W) + 5;
    const int64_t perBlock = kBlockSize / lineSize;
    Line line;
    line.reserve(1032);
    // Length of the line up to and including its latest explicit break. breakPending stays set
    // while only blanks and control codes have followed that break.
    size_t savedLen = 0;
    bool breakPending = false, ruled = false, wordAChecked = false, nextIsExt = false;
    int openCount = 0;
    int64_t startBlock = -1, startLine = -1;
    uint32_t steps = 0;
    std::vector<uint8_t> out;
    vyr_logfprintf(c.option, c.log, "LOOP(for) %i starting\r\n", 1);
    for (int64_t b = 0; b < counted; ++b) {
        vyr_logfprintf(c.option, c.log, "LOOP(for) %i starting\r\n", 2);
        const int64_t blockOff = kFirstBlock + (first + b) * kBlockSize;
        // Only the last block of the run may be partly filled. Its line count comes from the
        // header, so it is capped at what a block can hold.
        const int64_t lines = b == counted - 1 ? std::min<int64_t>(lastLines, perBlock) : perBlock;
        for (int64_t j = 0; j < lines; ++j) {
            const int64_t lineOff = blockOff + j * lineSize;
            const int64_t extOff = j + 1 < perBlock ? lineOff + lineSize : blockOff + kBlockSize;
            if (nextIsExt) {
                // An extended-field line holds no text. A pending break with a saved length of 0
                // makes the line end below cut it to nothing and add no CR LF.
                breakPending = true;
                savedLen = 0;
            } else {
            restart:
                // The count starts again for each line and each restart, so the limit applies to
                // one pass over the cells.
                if (c.option & QF_OPT_WALK_LIMIT)
                    steps = 0;
                vyr_logfprintf(c.option, c.log, "LOOP(while) %i starting\r\n", 3);
                for (int k = 0; k < N; ++k) {
                    if ((c.option & QF_OPT_WALK_LIMIT) && ++steps > QF_WALK_LIMIT)
                        return QF_ERR_WALK_LIMIT;
                    uint8_t cell[2] = {0, 0};
                    // The result is not tested: the zeros set above stand for a cell that lies
                    // past the end of the input.
                    in.read(lineOff + 2 * k, cell, 2);
                    const uint8_t c0 = cell[0], c1 = cell[1];
                    // The top bits only tell how a cell is to be read. They are removed to form
                    // the code, so A4 22 becomes 2422, while c0 and c1 keep them for the tests
                    // below.
                    const uint8_t h = c0 & 0x7F, l = c1 & 0x7F;
                    const uint16_t code = static_cast<uint16_t>(h << 8 | l);
                    // Anything but a blank or a control code means that text follows the break, so
                    // the line must not be cut back to it. This comes before the decoding, so that
                    // a new break in the cell can set the flag again.
                    if (breakPending && code != 0x2020 && code != 0x2121 && h != 0x2F)
                        breakPending = false;
                    // A set top bit in the second byte marks a cell that holds two half-width
                    // characters instead of one two-byte character.
                    if (c1 & 0x80) {
                        if (c0 & 0x80) {
                            // The word after the cells must be 1, which says that an
                            // extended-field line follows; without it the lookup would read an
                            // ordinary text line as fields. One check per line is enough.
                            if (!wordAChecked) {
                                uint16_t a = 0;
                                if (!in.u16be(lineOff + 2 * W, a) || a != 1)
                                    return QF_ERR_IO;
                                wordAChecked = true;
                            }
                            c.logf("GetExtField() starting\r\n");
                            // The field word stands in the same column as the cell. If it cannot
                            // be read it stays 0, which selects the fixed table.
                            uint16_t ext = 0;
                            in.u16be(extOff + 2 * k, ext);
                            c.logf("GetExtField() end\r\n");
                            // The low ten bits are the field code and the next three the type.
                            // 0x0F65 gives code 869 and type 3, hence table pages 3 and 5; 0x0F75
                            // gives code 885, hence pages 11 and 5.
                            const int fcode = ext & 0x3FF, type = (ext >> 10) & 0x7;
                            if (fcode == 0)
                                HanConvert(line, c0, c1, type, kana);
                            else if (fcode >= 864 && fcode <= 879)
                                GetJisHan(line, c0, c1, type, fcode - 864, tableBase, in);
                            else if (fcode >= 880 && fcode <= 895)
                                GetJisHan(line, c0, c1, type + 8, fcode - 880, tableBase, in);
                            else {
                                // Other field codes have no table here, so both characters are
                                // written as their plain seven-bit values.
                                unit(line, h);
                                unit(line, l);
                            }
                        } else if (c0 < 0x20) {
                            LowASCIIConvert(line, c0, c1);
                        } else {
                            // The first byte is already plain and only the second loses its top
                            // bit: 41 C2 becomes 0041 0042.
                            unit(line, c0);
                            unit(line, l);
                        }
                        continue;
                    }
                    if (h == 0x2F) {
                        switch (code) {
                        case 0x2F22:
                            unit(line, 0x000D);
                            unit(line, 0x000A);
                            // The break itself is kept. If nothing but blanks and controls
                            // follows, the line end cuts back to this point and adds no second CR
                            // LF.
                            savedLen = line.size();
                            breakPending = true;
                            break;
                        case 0x2F25:
                            break;
                        case 0x2F2B:
                            unit(line, 0x2121);
                            break;
                        case 0x2F4B:
                            kana = 1;
                            break;
                        case 0x2F4C:
                            kana = 2;
                            break;
                        default:
                            if (isParameterCode(code)) {
                                // The look-ahead stays inside the line's cells.
                                vyr_logfprintf(c.option, c.log, "LOOP(for) %i starting\r\n", 4);
                                // Passes over a run of 2F cells and then over one parameter cell.
                                // From k = 5, with a 2F code in cell 6 and a non-zero cell 7, at
                                // ends at 8 and decoding goes on there. The 2F codes passed over
                                // are not acted on.
                                int at = k + 1;
                                uint8_t next[2] = {0, 0};
                                bool have = false;
                                while (at < N && in.read(lineOff + 2 * at, next, 2)) {
                                    have = true;
                                    if ((next[0] & 0x7F) != 0x2F)
                                        break;
                                    have = false;
                                    // In a ruled part the skipped cells leave blanks behind;
                                    // elsewhere they vanish.
                                    if (ruled)
                                        unit(line, 0x2121);
                                    ++at;
                                }
                                vyr_logfprintf(c.option, c.log, "LOOP(for) %i end\r\n", 4);
                                if (ruled) {
                                    unit(line, 0x2121);
                                    unit(line, 0x2121);
                                }
                                // A 00 00 cell is not taken as the parameter; it is left for the
                                // main loop.
                                if (have && (next[0] | next[1]) != 0)
                                    ++at;
                                // One less than the next cell, because the for loop adds one.
                                k = at - 1;
                            } else if (ruled) {
                                unit(line, 0x2121);
                            }
                        }
                        continue;
                    }
                    if (isKEI(code)) {
                        if (!ruled) {
                            // Remembers where the part starts, since a closing code on this same
                            // line must not end it.
                            startBlock = b;
                            startLine = j;
                            if (isOpening(code)) {
                                // The first opening code turns ruled mode on and walks the line
                                // again from cell 0, so that control codes to its left leave
                                // blanks too. The second pass meets the same code with ruled set
                                // and counts it, giving openCount = 1, so there is no further
                                // restart.
                                line.clear();
                                savedLen = 0;
                                breakPending = false;
                                ruled = true;
                                openCount = 0;
                                goto restart;
                            }
                        } else if (isOpening(code)) {
                            ++openCount;
                        } else if (isClosing(code)) {
                            // The last open part ends only on a line other than the one it began
                            // on; a closing code on the starting line leaves the count at 1. With
                            // more parts open, a closing code just lowers the count.
                            if (openCount == 1) {
                                if (!(startBlock == b && startLine == j)) {
                                    ruled = false;
                                    openCount = 0;
                                }
                            } else if (openCount > 1) {
                                --openCount;
                            }
                        }
                    }
                    if (h == 0x7F)
                        unit(line, 0x2121);
                    else if (isKEI(code)) {
                        // Option bit 0x1 asks for the rules to be drawn; without it each rule cell
                        // becomes a blank, which keeps its place in the line.
                        if (rules)
                            KeitoJisKei(line, code);
                        else
                            unit(line, 0x2121);
                    } else if (isARROW(code))
                        ArtoJisAr(line, code);
                    else if (isOASEXT(code))
                        unit(line, static_cast<uint16_t>((h + 0x80) << 8 | l));
                    else if (code != 0)
                        unit(line, code);
                }
                vyr_logfprintf(c.option, c.log, "LOOP(while) %i end\r\n", 3);
            }
            // The line end.
            if (ruled && openCount == 0) {
                nextIsExt = false;
            } else {
                uint16_t a = 0;
                uint8_t flag = 0;
                // Word 1 here announces an extended-field line, remembered in nextIsExt for the
                // next turn.
                in.u16be(lineOff + 2 * W, a);
                in.byteAt(lineOff + 2 * W + 4, flag);
                // A non-zero byte at this place ends the walk with an error before the line is
                // written.
                if (flag != 0)
                    return QF_ERR_IO;
                if (breakPending) {
                    // Drops the padding after an explicit break: three two-byte characters and CR
                    // LF make savedLen 10, and blank units beyond that go. A line without a
                    // pending break gets its CR LF here instead.
                    line.resize(std::min(savedLen, line.size()));
                    breakPending = false;
                } else {
                    unit(line, 0x000D);
                    unit(line, 0x000A);
                }
                nextIsExt = a == 1;
            }
            const bool ok = codeConvert(c, line.data(), line.size(), firstConversion, out);
            // Tested on the units before conversion, so the result does not depend on the output
            // set.
            if (!textFound && checkValidCode(line))
                textFound = true;
            if (!ok)
                return QF_ERR_IO;
            vyr_logfprintf(c.option, c.log, "Codeconvert end , get dstBuff( %i bytes )\r\n",
                           static_cast<int>(out.size()));
            // Cleared after the first line even if that line was empty, so that a byte-order mark
            // can only stand at the start.
            firstConversion = false;
            const int64_t before = total;
            total += static_cast<int64_t>(out.size());
            // A total equal to the limit is still allowed. With Size 100 and 95 bytes before, a
            // 12-byte line is cut to at most 5 bytes, fewer if the fifth would split a character.
            if ((c.option & QF_OPT_LIMIT) && total > c.ti->Size) {
                c.logf("CutStr() starting\r\n");
                const size_t cut =
                    vyrjpwp::cutTo(out.data(), out.size(), c.ti->Size - before, c.ti);
                c.logf("CutStr() end\r\n");
                if (!c.sink->write(out.data(), cut))
                    return QF_ERR_WRITE;
                vyr_logfprintf(c.option, c.log, "FileWrite %ibytes\r\n", static_cast<int>(cut));
                return QF_ERR_LIMIT;
            }
            if (!c.sink->write(out.data(), out.size()))
                return QF_ERR_WRITE;
            vyr_logfprintf(c.option, c.log, "FileWrite %ibytes\r\n", static_cast<int>(out.size()));
            wordAChecked = false;
            line.clear();
            savedLen = 0;
        }
    }
    vyr_logfprintf(c.option, c.log, "LOOP(for) %i end\r\n", 1);
    if (!textFound)
        return QF_ERR_NO_TEXT;
    // The caller's total is updated only after a complete walk; limit and error returns leave it
    // as it was.
    if (c.fen && (c.option & QF_OPT_CONTINUE))
        c.fen->OutBytes = total;
    return QF_OK;
}

void logPath(const Ctx& c, const char* what, const char* path)
{
    c.logf(what);
    vyr_logfprint_path(c.option, c.log, path);
    c.logf("\r\n");
}

// Lack of memory is caught here and not left to the plug-in entry, so that oasText still gets to
// close its files and log and remove a partial output.
int guardedWalk(Ctx& c)
{
    try {
        return getTextContent(c);
    } catch (const std::bad_alloc&) {
        return QF_ERR_MEMORY;
    }
}

} // namespace

// Opens the log, the output and the input in that order, runs the walk, then closes all and
// decides whether the output file stays. As the output exists before the input is tried, each
// early exit after that must remove it again.
int oasText(const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti, VYR_DOCINFO* di,
            FEN* fen)
{
    if (!src || !ti || (!dst && !os))
        return QF_ERR_ARGUMENT;
    Ctx c;
    c.ti = ti;
    c.option = ti->Option;
    setSpec(c.spec, ti, "OASYS_ONLINE");
    // A log handle that came with the FEN belongs to the caller and is not closed here.
    const bool ownLog = !fen;
    if (fen) {
        c.fen = fen;
        c.log = fen->LogHandle;
    } else {
        char logName[1024] = {};
        GetLogFileName(dst ? dst : src, "oas", logName);
        c.log = vyr_logfopen(ti->Option, logName);
    }
    auto closeLog = [&] {
        if (ownLog && c.log)
            vyr_logfclose(ti->Option, c.log);
    };
    c.logf("vyr_txoas lib export function: GetText():\r\nStart operating\r\n");
    FILE* outFile = nullptr;
    if (dst) {
        outFile = VYR_FileOpen(dst, "wb");
        if (!outFile) {
            closeLog();
            return QF_ERR_OPEN_INPUT;
        }
        logPath(c, "Open Txtfile: ", dst);
    }
    FILE* inFile = VYR_FileOpen(src, "rb");
    if (!inFile) {
        if (outFile) {
            VYR_FileClose(outFile);
            VYR_FileRemove(dst);
        }
        closeLog();
        return QF_ERR_OPEN_INPUT;
    }
    logPath(c, "Open Appfile: ", src);
    // Missing document info is refused in the same way as a wrong format code.
    if (!di || di->FormatCode != kOnlineDocument) {
        VYR_FileClose(inFile);
        logPath(c, "Close Appfile: ", src);
        if (outFile) {
            VYR_FileClose(outFile);
            VYR_FileRemove(dst);
        }
        closeLog();
        return QF_ERR_FORMAT;
    }
    Input in(inFile);
    Sink sink;
    sink.file = outFile;
    sink.stream = os;
    c.in = &in;
    c.sink = &sink;
    c.logf("GetTextContent() starting\r\n");
    const int walk = guardedWalk(c);
    c.logf("GetTextContent() end\r\n");
    int st = walk;
    // Text already sent to a stream cannot be taken back, so only the result code matters here; a
    // failed close does not replace an earlier error.
    if (!outFile) {
        if (VYR_FileClose(inFile) != 0 && st == QF_OK)
            st = QF_ERR_IO;
        if (st == QF_OK)
            c.logf("GetText() end successfully\r\n");
        closeLog();
        return st;
    }
    if (VYR_FileClose(outFile) != 0) {
        VYR_FileClose(inFile);
        VYR_FileRemove(dst);
        closeLog();
        return QF_ERR_IO;
    }
    logPath(c, "Close Txtfile: ", dst);
    // Can only be done once the output is closed. An empty file is removed and the result becomes
    // QF_ERR_NO_TEXT whatever the walk returned, except for the limit code, which is kept.
    const bool removed = VYR_FileRemoveIfSizeIsZero(dst) != 0;
    if (removed) {
        c.logf("Kill 0K Txtfile\r\n");
        st = walk == QF_ERR_LIMIT ? QF_ERR_LIMIT : QF_ERR_NO_TEXT;
    }
    if (VYR_FileClose(inFile) != 0) {
        if (!removed)
            VYR_FileRemove(dst);
        closeLog();
        return QF_ERR_IO;
    }
    logPath(c, "Close Appfile: ", src);
    if (!removed) {
        // The file stays after a full walk or one stopped by the size limit. Other results, such
        // as a document of blanks only, remove it.
        if (walk != QF_OK && walk != QF_ERR_LIMIT) {
            VYR_FileRemove(dst);
            logPath(c, "Remove ", dst);
        } else if (walk == QF_OK) {
            c.logf("GetText() end successfully\r\n");
        }
    }
    closeLog();
    return st;
}

// Fills doctype, title and the two times from the header. Fields that cannot be read stay empty
// and are no error; a failed conversion is, and skips the slots after it.
int oasProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di)
{
    if (!src || !ti || !prop)
        return QF_ERR_ARGUMENT;
    Ctx c;
    c.ti = ti;
    c.option = ti->Option;
    // The texts built below are Shift_JIS bytes, not units as in the text walk, hence the other
    // source set.
    setSpec(c.spec, ti, "WINDOWS31J");
    char logName[1024] = {};
    GetLogFileName(src, "oas", logName);
    c.log = vyr_logfopen(ti->Option, logName);
    // Every return after this point goes through here so that the log gets closed.
    auto done = [&](int st) {
        if (c.log)
            vyr_logfclose(ti->Option, c.log);
        return st;
    };
    c.logf("vyr_txoas lib export function: GetProperty():\r\nStart operating");
    FILE* f = VYR_FileOpen(src, "rb");
    if (!f)
        return done(QF_ERR_OPEN_INPUT);
    logPath(c, "Open Appfile: ", src);
    if (!di || di->FormatCode != kOnlineDocument) {
        VYR_FileClose(f);
        logPath(c, "Close Appfile: ", src);
        return done(QF_ERR_FORMAT);
    }
    Input in(f);
    c.in = &in;
    c.logf("GetOasLProperty() starting\r\n ");
    // Cleared only after the format check, so earlier errors leave the caller's structure as it
    // was.
    std::memset(prop, 0, sizeof *prop);
    std::vector<uint8_t> out;
    bool ok = true;
    // The last argument is a log format and must take exactly one int.
    auto slot = [&](const std::vector<uint8_t>& text, char* dst, size_t width, const char* line) {
        if (!ok)
            return;
        // Property slots never start with a byte-order mark.
        if (!codeConvert(c, text.data(), text.size(), false, out)) {
            ok = false;
            return;
        }
        vyr_logfprintf(c.option, c.log, line, static_cast<int>(out.size()));
        vyrjpwp::copySlot(dst, width, out, ti);
    };
    static const uint8_t kDoctype[] = {'O', 'A', 'S', 'Y', 'S'};
    slot(std::vector<uint8_t>(kDoctype, kDoctype + 5), prop->doctype, sizeof prop->doctype,
         "Codeconvert end , get dstBuff( %i bytes )\r\n");
    // Starts as 1 so that a failed read skips the title, which is taken only when the marker is 0.
    uint8_t marker = 1;
    in.byteAt(522, marker);
    c.logf("FileRead 1byte TitleID\r\n");
    uint8_t cells[50];
    if (ok && marker == 0 && in.read(523, cells, 50)) {
        int kept = 25;
        // Only the first byte loses its top bit; that of the second is still needed to tell the
        // cell kinds apart.
        for (int i = 0; i < 25; ++i)
            cells[2 * i] &= 0x7F;
        // Drops trailing 2121 blanks but keeps at least one cell, even in an all-blank title.
        while (kept > 1 && cells[2 * (kept - 1)] == 0x21 && cells[2 * (kept - 1) + 1] == 0x21)
            --kept;
        std::vector<uint8_t> sjis;
        for (int i = 0; i < kept; ++i) {
            uint8_t pair[2] = {cells[2 * i], cells[2 * i + 1]};
            // Such a cell holds two half-width characters, so 41 C2 gives 41 42. Other cells are
            // rewritten as one character, and those that JistoSJis refuses are left out.
            if (pair[1] & 0x80) {
                sjis.push_back(pair[0]);
                sjis.push_back(pair[1] & 0x7F);
            } else if (JistoSJis(pair)) {
                sjis.push_back(pair[0]);
                sjis.push_back(pair[1]);
            }
        }
        slot(sjis, prop->title, sizeof prop->title, "Codeconvert end , get dstBuff( %ibytes )\r\n");
    }
    auto time = [&](int64_t at, char* dst, size_t width, const char* readLine, const char* line) {
        uint8_t bcd[5];
        if (!ok || !in.read(at, bcd, 5))
            return;
        vyr_logfprintf(c.option, c.log, readLine, 5);
        static const uint8_t kMarks[5][2] = {
            {0x94, 0x4E}, {0x8C, 0x8E}, {0x93, 0xFA}, {0x8E, 0x9E}, {0x95, 0xAA}};
        std::vector<uint8_t> text;
        for (int i = 0; i < 5; ++i) {
            // Each byte holds two decimal digits, one per half: 0x97 gives 39 37, the characters
            // "97". With its two mark bytes each value takes four bytes, so the whole text has 20.
            text.push_back(static_cast<uint8_t>((bcd[i] >> 4) | 0x30));
            text.push_back(static_cast<uint8_t>((bcd[i] & 0x0F) | 0x30));
            text.push_back(kMarks[i][0]);
            text.push_back(kMarks[i][1]);
        }
        slot(text, dst, width, line);
    };
    time(728, prop->lastsavetime, sizeof prop->lastsavetime,
         "FileRead %ibytes Lastsavetime data(YMDHM)\r\n",
         "Codeconvert end , get dstBuff( %ibytes )\r\n");
    time(733, prop->createdate, sizeof prop->createdate,
         "FileRead %ibytes Createtime data(YMDHM)\r\n",
         "Codeconvert end , get dstBuff( %i bytes )\r\n");
    c.logf("GetOasLProperty() end\r\n ");
    VYR_FileClose(f);
    logPath(c, "Close Appfile: ", src);
    // Tested only after the input is closed. Slots filled before the failure keep their text.
    if (!ok)
        return done(QF_ERR_IO);
    c.logf("GetProperty() end successfully\r\n");
    return done(QF_OK);
}

} // namespace vyroas
