// .123 records, the format tree and the cell layout.
#include "lotus_123.h"

#include "lotus_lmbcs.h"
#include "lotus_numfmt.h"

#include <cmath>
#include <cstring>

namespace vyrlotus {
namespace {

// Turns a .123 worksheet stream into text by walking its records twice. The first walk collects
// the file version, the sheet names, the number of print sections and the cell formats; the second
// lays cells, print strings and drawing texts out through a sink. It must run after the first on
// the same object, because numbers are formatted from the collected formats and sheets are titled
// from the collected names. Both walks pull records through one reader that leaves the current
// record in type_ and body_ and the nesting depth in level_. A status of -1 means the stream has
// ended, and the walks turn it into 0; other nonzero statuses stop the conversion.
enum : uint16_t {
    kRecBof = 0,
    kRecProtected = 2,
    kRecErr = 20,
    kRecNa = 21,
    kRecLabel = 22,
    kRecFormulaString = 26,
    kRecCompact = 37,
    kRecComment = 38,
    kRecNumber = 39,
    kRecNumber2 = 40,
    kRecSectionBegin = 260,
    kRecSectionEnd = 261,
    kRecLevelUp = 262,
    kRecLevelDown = 263,
    kRecTextCont = 269,
    kRecSheetTab = 516,
    kRecDefaults = 658,
    kRecFormats = 659,
    kRecDrawObject = 912,
    kRecPrintString = 1025,
    kRecSpan = 2048,
    kRecFmtWord = 2049,
    kRecKey = 2050,
    kRecKeyRef = 2051,
};

constexpr uint32_t kPrintSection = 0x1420800;
constexpr uint32_t kSheetDataEnd = 0x1320400;
// Steps allowed under kOptWalkLimit: 524288 pass, the next one fails with 3006.
constexpr uint64_t kWalkMax = 0x80000;
constexpr size_t kSheetNameMax = 16;
constexpr size_t kSheetTableMax = 256;

bool isCellRecord(uint16_t t)
{
    return t == kRecErr || t == kRecNa || t == kRecLabel || t == kRecFormulaString ||
           t == kRecCompact || t == kRecComment || t == kRecNumber || t == kRecNumber2;
}

} // namespace

// At least one digit is required, so "-" and the empty string fail, while "-.5" and "5." pass. A
// sign after a digit or point, an exponent or a thousands separator makes the text not plain.
bool IsNumber(const std::string& t)
{
    bool digit = false, point = false, sign = false;
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.') {
            if (point)
                return false;
            point = true;
        } else if (c == '-' || c == '+') {
            if (sign || digit || point)
                return false;
            sign = true;
        } else {
            return false;
        }
    }
    return digit;
}

// Little-endian read that yields 0 past the body's end, so callers can probe optional fields of
// short records without checking sizes.
uint16_t Walk123::word(size_t at) const
{
    return at + 2 <= body_.size() ? uint16_t(body_[at] | body_[at + 1] << 8) : 0;
}

uint32_t Walk123::dword(size_t at) const
{
    return at + 4 <= body_.size() ? getULONG(body_.data() + at) : 0;
}

// Up to maxLen bytes from `from`, ending at a NUL or the body's end.
std::string Walk123::bodyText(size_t from, size_t maxLen) const
{
    // This test must come before the subtraction below: the sizes are unsigned, and a larger
    // `from` would wrap to a huge length.
    if (from >= body_.size())
        return {};
    size_t end = from + std::min(maxLen, body_.size() - from);
    const auto* p = body_.data();
    const void* nul = std::memchr(p + from, 0, end - from);
    if (nul)
        end = size_t(static_cast<const uint8_t*>(nul) - p);
    return std::string(reinterpret_cast<const char*>(p + from), end - from);
}

bool Walk123::countStep()
{
    return !(option_ & kOptWalkLimit) || ++steps_ <= kWalkMax;
}

// Reads a four-byte header, type then body length, and the body after it. A short read without a
// stream error gives -1, so a record cut off in its body counts as the end of the stream.
int Walk123::readRecA()
{
    uint8_t head[4];
    if (stream_->read(head, 4) != 4)
        return stream_->status() ? stream_->status() : -1;
    type_ = uint16_t(head[0] | head[1] << 8);
    const size_t len = size_t(head[2] | head[3] << 8);
    if (len > kMaxRecord123)
        return 3002;
    body_.resize(len);
    if (stream_->read(body_.data(), len) != len)
        return stream_->status() ? stream_->status() : -1;
    return 0;
}

// Level records are consumed here and show only as changes of level_. With pending_ set, the
// record still held in type_ and body_ is handed out once more and nothing is read.
int Walk123::readRec()
{
    if (pending_) {
        pending_ = false;
        return 0;
    }
    for (;;) {
        if (int rc = readRecA())
            return rc;
        if (type_ == kRecLevelUp)
            ++level_;
        else if (type_ == kRecLevelDown)
            --level_;
        else
            return 0;
    }
}

// Builds run-length lists: sheets at level 2, their columns at level 3, rows at level 4, or one
// flat list at level 2 for the defaults. Nodes link by index into nodes_, so the links survive the
// vector's growth.
int Walk123::formatSection(bool defaults)
{
    struct Key {
        uint16_t key;
        int node;
    };
    // Keys live for one section only. A key's node stays -1 until the next span record supplies
    // it.
    std::vector<Key> keys;
    bool keyPending = false;
    // The section may start at level 1 or below, so a low level means its end only after the level
    // has once been above 1.
    bool risen = false;
    if (option_ & kOptWalkLimit)
        steps_ = 0;
    auto append = [&](int& head, int& tail, int n) {
        if (tail >= 0)
            nodes_[tail].next = n;
        else
            head = n;
        tail = n;
    };
    // Finds the node that a record at a given level applies to: the last sheet, its last column,
    // or that column's last row. It gives -1 below a shared node, whose list belongs to another
    // node.
    auto lastOf = [&](int lvl) -> int {
        if (defaults)
            return lvl == 2 ? defTail_ : -1;
        if (lvl == 2)
            return sheetTail_;
        int sheet = sheetTail_;
        if (sheet < 0)
            return -1;
        int col = nodes_[sheet].shared ? -1 : nodes_[sheet].lastChild;
        if (lvl == 3)
            return col;
        if (lvl == 4 && col >= 0 && !nodes_[col].shared)
            return nodes_[col].lastChild;
        return -1;
    };
    for (;;) {
        if (!countStep())
            return 3006;
        int rc = readRec();
        if (rc)
            return rc == -1 ? 0 : rc;
        if (level_ > 1)
            risen = true;
        if (risen && level_ <= 1) {
            // The record that closed the section belongs to the caller's walk.
            pending_ = true;
            return 0;
        }
        switch (type_) {
        case kRecSpan: {
            FmtNode n;
            // The span's width depends on version_, so the kRecBof record has to come before the
            // format sections.
            n.span = version_ == kRelease97 ? word(0) : dword(0);
            const int idx = int(nodes_.size());
            if (defaults) {
                if (level_ != 2)
                    return 3002;
                nodes_.push_back(n);
                append(defHead_, defTail_, idx);
            } else if (level_ == 2) {
                nodes_.push_back(n);
                append(sheetHead_, sheetTail_, idx);
            } else if (level_ == 3 || level_ == 4) {
                // A column needs a sheet and a row needs a column. A shared parent is refused
                // because appending to it would disturb the list it borrows.
                int parent = lastOf(level_ - 1);
                if (parent < 0 || nodes_[parent].shared)
                    return 3002;
                // Push before taking the reference p: growing nodes_ can move its elements.
                nodes_.push_back(n);
                FmtNode& p = nodes_[parent];
                int head = p.child, tail = p.lastChild;
                append(head, tail, idx);
                nodes_[parent].child = head;
                nodes_[parent].lastChild = tail;
            } else {
                return 3002;
            }
            if (keyPending)
                keys.back().node = idx;
            keyPending = false;
            break;
        }
        case kRecFmtWord: {
            int n = defaults ? defTail_ : lastOf(4);
            if (n < 0)
                return 3002;
            nodes_[n].word = dword(0);
            break;
        }
        case kRecKey:
            keys.push_back({word(0), -1});
            keyPending = true;
            break;
        case kRecKeyRef: {
            if (keys.empty())
                return 3002;
            const uint16_t k = word(0);
            // An unknown key falls back to the first key's node. With keys 5 and 7 stored, a
            // reference to 7 finds the second entry and one to 8 takes the first. Of duplicate
            // keys the earlier wins.
            int target = keys.front().node;
            for (const auto& e : keys)
                if (e.key == k) {
                    target = e.node;
                    break;
                }
            if (defaults && level_ != 2)
                return 3002;
            if (level_ < 2 || level_ > 4)
                return 3002;
            int n = defaults ? defTail_ : lastOf(level_);
            if (n < 0 || target < 0)
                return 3002;
            // The node borrows the list that starts at target and follows its next links; children
            // of its own are dropped from it.
            nodes_[n].child = target;
            nodes_[n].lastChild = -1;
            nodes_[n].shared = true;
            break;
        }
        default:
            break;
        }
    }
}

// Each list is searched by adding up spans. With spans 3, 2, 5 and index 4, the first node covers
// 0 to 2 and the second 3 to 4, so the second is returned with 3 as its first index. An index
// beyond the list finds nothing.
uint32_t Walk123::cellFormat(int s, int c, int r)
{
    auto find = [&](int head, uint64_t start, uint64_t want, uint64_t* first) -> int {
        uint64_t sum = start;
        for (int n = head; n >= 0; n = nodes_[n].next) {
            if (want < sum + nodes_[n].span) {
                if (first)
                    *first = sum;
                return n;
            }
            sum += nodes_[n].span;
        }
        return -1;
    };
    uint32_t w = 0;
    int sheet = find(sheetHead_, 0, uint64_t(s), nullptr);
    int col = sheet >= 0 ? find(nodes_[sheet].child, 0, uint64_t(c), nullptr) : -1;
    if (col >= 0) {
        FmtNode& cn = nodes_[col];
        // Rows of a column are asked for in ascending order: start at the last
        // row found, or from the top for a row above it.
        int head = cn.child;
        uint64_t start = 0;
        if (cn.cursor >= 0 && uint64_t(r) >= cn.cursorStart) {
            head = cn.cursor;
            start = cn.cursorStart;
        }
        uint64_t first = 0;
        int row = find(head, start, uint64_t(r), &first);
        if (row >= 0) {
            // The cursor is kept on the column, not on the row list, so columns sharing one list
            // keep separate places. cursorStart must be the node's first row, or the next sum
            // would start wrong.
            cn.cursor = row;
            cn.cursorStart = first;
            w = nodes_[row].word;
        }
    }
    // A word of 0 (also the result of a failed search) or 255 defers to the sheet's default;
    // without a default the result is 0.
    if (w == 0 || w == 255) {
        int d = find(defHead_, 0, uint64_t(s), nullptr);
        w = d >= 0 ? nodes_[d].word : 0;
    }
    return w;
}

int Walk123::firstWalk()
{
    stream_.reset(new BentoStream(in_, obj_, option_ & kOptWalkLimit));
    pending_ = false;
    steps_ = 0;
    level_ = 0;
    for (;;) {
        if (!countStep())
            return 3006;
        int rc = readRec();
        if (rc)
            return rc == -1 ? 0 : rc;
        int st = 0;
        switch (type_) {
        case kRecBof:
            if (body_.size() > 14)
                version_ = body_[14];
            if (body_.size() > 16)
                codeByte_ = body_[16];
            break;
        case kRecProtected:
            return 3001;
        case kRecSectionEnd:
            // Counted at the section's end record; the second walk counts this number down to find
            // the last print section.
            if (dword(0) == kPrintSection)
                ++printSections_;
            break;
        case kRecSheetTab:
            if (sheetNames_.size() < kSheetTableMax) {
                size_t n = word(8);
                // The stored length is one more than the name's: 6 gives 5 bytes. Zero is kept
                // apart so that it does not wrap.
                n = n ? n - 1 : 0;
                sheetNames_.push_back(bodyText(10, std::min(n, kSheetNameMax)));
            }
            break;
        case kRecDefaults:
            // The section may return with pending_ set; the next readRec then delivers its closing
            // record to this switch.
            st = formatSection(true);
            break;
        case kRecFormats:
            st = formatSection(false);
            break;
        default:
            break;
        }
        if (st)
            return st;
    }
}

int Walk123::sheetName(TextSink123& sink, int k)
{
    if (k < 0 || k >= int(sheetNames_.size()) || sheetNames_[size_t(k)].empty())
        return 0;
    return sink.text(sheetNames_[size_t(k)], 0);
}

// Moves the output from the last cell to this one by writing line ends and separators, so cells
// are expected in rising sheet, row and column order.
int Walk123::cellPosition(TextSink123& sink, int s, int r, int c)
{
    if (s != curSheet_) {
        if (s < curSheet_) {
            curSheet_ = s;
            curRow_ = curCol_ = -1;
            sheetChanged_ = true;
            return 0;
        }
        // Sheets passed over get their line ends and names too: going from sheet 0 to 2 names both
        // 1 and 2.
        for (int k = curSheet_ + 1; k <= s; ++k) {
            if (int rc = sink.eol(1))
                return rc;
            if (!(option_ & kOptNoSheetNames)) {
                if (int rc = sink.eol(1))
                    return rc;
                if (int rc = sheetName(sink, k))
                    return rc;
            }
        }
        curSheet_ = s;
        curRow_ = curCol_ = -1;
        sheetChanged_ = true;
    }
    if (r == curRow_) {
        if (c == curCol_)
            return 0;
        if (curCol_ >= 0) {
            // Going from column 1 to 4 writes three separators, or one with kOptOneSeparator.
            int n = (option_ & kOptOneSeparator) ? 1 : c - curCol_;
            if (n > 0)
                if (int rc = sink.comma(n))
                    return rc;
        }
        curCol_ = c;
        return 0;
    }
    // After a sheet change, empty rows above the cell count as well: row 0 gives one line end, row
    // 2 three. Within a sheet, row 2 to 5 gives three, and a step back gives none.
    int lines = sheetChanged_ ? 1 + r : (r > curRow_ ? r - curRow_ : 0);
    sheetChanged_ = false;
    if (lines > 0)
        if (int rc = sink.eol(lines))
            return rc;
    curRow_ = r;
    if (!(option_ & kOptOneSeparator) && c > 0)
        if (int rc = sink.comma(c))
            return rc;
    curCol_ = c;
    return 0;
}

// Unlike cellPosition, this drops empty rows above the sheet's first cell and empty columns left
// of a row's first cell. A first cell at row 5, column 3 gets one line end and no separators,
// where cellPosition writes six and three.
int Walk123::pageCellPosition(TextSink123& sink, int s, int r, int c)
{
    // Reached when pageRecord has not already set curSheet_ at a sheet tab, for example under
    // kOptNoSheetNames.
    if (s != curSheet_) {
        if (!(option_ & kOptNoSheetNames)) {
            if (int rc = sink.eol(1))
                return rc;
            if (int rc = sheetName(sink, s))
                return rc;
        }
        curSheet_ = s;
        curRow_ = curCol_ = -1;
        sheetChanged_ = true;
    }
    if (r == curRow_) {
        if (c == curCol_)
            return 0;
        int n = (option_ & kOptOneSeparator) ? 1 : c - curCol_;
        if (curCol_ >= 0 && n > 0)
            if (int rc = sink.comma(n))
                return rc;
        curCol_ = c;
        return 0;
    }
    int lines = sheetChanged_ ? 1 : (r > curRow_ ? r - curRow_ : 0);
    sheetChanged_ = false;
    if (lines > 0)
        if (int rc = sink.eol(lines))
            return rc;
    curRow_ = r;
    curCol_ = c;
    return 0;
}

int Walk123::cellText(TextSink123& sink)
{
    switch (type_) {
    case kRecErr:
        return sink.text("ERR", 0);
    case kRecNa:
        return sink.text("NA", 0);
    case kRecLabel:
        return sink.text(bodyText(5, body_.size()), 0);
    case kRecFormulaString:
        return sink.text(bodyText(4, body_.size()), 0);
    case kRecComment: {
        // Only comments of kinds 1 and 4 are written, each on a line of its own.
        const int kind = body_.size() > 4 ? body_[4] : 0;
        if (kind != 1 && kind != 4)
            return 0;
        if (int rc = sink.eol(1))
            return rc;
        return sink.text(bodyText(5, body_.size()), 0);
    }
    default:
        break;
    }
    double value = 0;
    if (type_ == kRecCompact) {
        // Packed number: the low four bits are a power of ten, 0x10 divides instead of
        // multiplying, 0x20 negates, and the rest is the magnitude. 78994 is 1234 * 64 + 0x12, so
        // 1234 is divided by ten twice, giving 12.34.
        const uint32_t w = dword(4);
        value = double(w >> 6);
        const int power = int(w & 0xF);
        for (int i = 0; i < power; ++i)
            value = (w & 0x10) ? value / 10 : value * 10;
        if (w & 0x20)
            value = -value;
    } else {
        // Covers the eight value bytes at offset 4, and with them the direct reads of body_[9]
        // below.
        if (body_.size() < 12)
            return 0;
        // A double with these top two bytes is a NaN; the byte below them tells ERR from NA, and
        // other values write nothing.
        if (word(10) == 0xFFFF) {
            if (body_[9] == 0xC0)
                return sink.text("ERR", 0);
            if (body_[9] == 0xD0)
                return sink.text("NA", 0);
            return 0;
        }
        std::memcpy(&value, body_.data() + 4, 8);
    }
    // The direct reads rely on wholeRecord and pageRecord, which let non-comment cells through
    // only with at least four body bytes.
    const uint32_t w = cellFormat(body_[2], body_[3], word(0));
    std::string t;
    fmt(version_, lang_, w, value, t);
    // A formatted "-12.5" goes out unquoted, while "1,234.50" is handed over as cell text because
    // of its comma.
    return sink.text(t, IsNumber(t) ? 1 : 0);
}

// Reads on by itself to the section's end record, so the caller's switch does not see that record.
// Each string that has text left gets its own line.
int Walk123::printSection(TextSink123& sink)
{
    for (;;) {
        if (!countStep())
            return 3006;
        if (log)
            log("Get Print Infromation\n");
        int rc = readRec();
        if (rc)
            return rc;
        if (type_ == kRecSectionEnd)
            return 0;
        if (type_ != kRecPrintString)
            continue;
        const size_t len = word(1);
        const std::string s = bodyText(3, len);
        if (s.empty() || s[0] == '\\')
            continue;
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            // A two-byte character is copied whole, because its second byte may equal a stripped
            // sign: in Shift-JIS 0x5C is both the backslash and a valid trail byte.
            if (IsMblead(lang_, uint8_t(c)) && i + 1 < s.size()) {
                out += c;
                out += s[++i];
            } else if (!std::strchr("#%+^@\\", c)) {
                out += c;
            }
        }
        if (out.empty())
            continue;
        if (int st = sink.eol(1))
            return st;
        if (int st = sink.text(out, 0))
            return st;
    }
}

// Writes two texts held in the record itself, then a longer one spread over the kRecTextCont
// records that follow.
int Walk123::drawText(TextSink123& sink)
{
    if (int rc = sink.eol(1))
        return rc;
    if (log)
        log("Get DrawText from record\n");
    const size_t l1 = word(14);
    if (l1) {
        if (int rc = sink.text(bodyText(16, l1 - 1), 0))
            return rc;
        if (int rc = sink.comma(1))
            return rc;
    }
    // Later offsets shift with the earlier lengths. With l1 = 5 and l2 = 0, a is 21, l2 is read at
    // 109 and the total at 115. A body too short for a field gives 0 and skips that part.
    const size_t a = 16 + l1;
    const size_t l2 = word(a + 88);
    if (l2) {
        if (int rc = sink.text(bodyText(a + 90, l2 - 1), 0))
            return rc;
        if (int rc = sink.comma(1))
            return rc;
    }
    // Must be read before the loop, since readRec replaces body_.
    const uint64_t total = word(a + 94 + l2);
    uint64_t got = 0;
    steps_ = 0;
    while (got < total) {
        if (!countStep())
            return 3006;
        int rc = readRec();
        if (rc)
            return rc;
        if (type_ != kRecTextCont)
            return 3002;
        // An empty record would add nothing to got, and the size less one below would wrap.
        if (body_.empty())
            return 0;
        got += body_.size();
        if (int st = sink.text(bodyText(0, body_.size() - 1), 0))
            return st;
    }
    return 0;
}

int Walk123::wholeRecord(TextSink123& sink)
{
    if (isCellRecord(type_)) {
        // The text starts at byte 5, so such a label has room for a single byte. It is passed over
        // without moving the position, and the next cell makes up the gap.
        if (type_ == kRecLabel && body_.size() == 6)
            return 0;
        // Comments leave the position alone; their text follows the cell written last.
        if (type_ != kRecComment) {
            if (body_.size() < 4)
                return 0;
            if (int rc = cellPosition(sink, body_[2], word(0), body_[3]))
                return rc;
        }
        return cellText(sink);
    }
    switch (type_) {
    case kRecSectionBegin:
        if (dword(0) != kPrintSection)
            return 0;
        // Only the last print section is written. With three counted, the first two lower the
        // count to 1 and the third is printed; the strings of skipped sections fall through to the
        // default case.
        if (printSections_ < 2)
            return printSection(sink);
        --printSections_;
        return 0;
    case kRecSectionEnd:
        // Sheets after the last one with cells still get their line ends and names. With three
        // sheets and cells only in sheet 0, sheets 1 and 2 are added here.
        if (dword(0) == kSheetDataEnd && curSheet_ < sheetCount()) {
            for (int k = curSheet_ + 1; k < sheetCount(); ++k) {
                if (int rc = sink.eol(1))
                    return rc;
                if (!(option_ & kOptNoSheetNames)) {
                    if (int rc = sink.eol(1))
                        return rc;
                    if (int rc = sheetName(sink, k))
                        return rc;
                }
            }
            // Keeps a repeated end record from writing the same sheets again.
            if (sheetCount() > 0)
                curSheet_ = sheetCount() - 1;
        }
        return 0;
    case 384:
    case 385:
    case 386:
    case 387:
    case 388:
    case 389:
    case 393:
        if (int rc = sink.eol(1))
            return rc;
        // The whole body is passed on, not cut at a NUL as bodyText would do.
        return sink.text(std::string(body_.begin(), body_.end()), 0);
    case kRecDrawObject:
        return drawText(sink);
    default:
        return 0;
    }
}

int Walk123::pageRecord(TextSink123& sink, int page)
{
    if (isCellRecord(type_)) {
        // The record's sheet number counts from 0, the page from 1.
        if (body_.size() < 4 || body_[2] != page - 1)
            return 0;
        if (type_ == kRecLabel && body_.size() == 6)
            return 0;
        if (type_ != kRecComment)
            if (int rc = pageCellPosition(sink, body_[2], word(0), body_[3]))
                return rc;
        return cellText(sink);
    }
    switch (type_) {
    case kRecSectionBegin:
        if (dword(0) != kPrintSection)
            return 0;
        if (printSections_ < 2)
            return printSection(sink);
        --printSections_;
        return 0;
    case kRecSheetTab:
        // At the first tab the requested sheet's name is written, whichever sheet the tab is for.
        // Setting curSheet_ keeps pageCellPosition from writing it again.
        if (curSheet_ == -1 && sheetsSeen_ == 0 && !(option_ & kOptNoSheetNames)) {
            if (int rc = sink.eol(1))
                return rc;
            if (int rc = sheetName(sink, page - 1))
                return rc;
            curSheet_ = page - 1;
            sheetChanged_ = true;
        }
        ++sheetsSeen_;
        return 0;
    case kRecDrawObject:
        // Drawings are assigned by position in the stream: one belongs to the page when exactly
        // `page` tabs have gone by.
        return sheetsSeen_ == page ? drawText(sink) : 0;
    default:
        return 0;
    }
}

int Walk123::secondWalk(TextSink123& sink, int page)
{
    stream_.reset(new BentoStream(in_, obj_, option_ & kOptWalkLimit));
    pending_ = false;
    steps_ = 0;
    level_ = 0;
    curSheet_ = curRow_ = curCol_ = -1;
    sheetChanged_ = false;
    sheetsSeen_ = 0;
    for (;;) {
        if (!countStep())
            return 3006;
        int rc = readRec();
        if (rc)
            return rc == -1 ? 0 : rc;
        const uint64_t saved = steps_;
        int st = page > 0 ? pageRecord(sink, page) : wholeRecord(sink);
        // The handlers that read on restart the counter; the walk keeps its own.
        if (steps_ < saved)
            steps_ = saved;
        // The stream ended while a handler was reading on, which is a normal end here.
        if (st == -1)
            return 0;
        if (st)
            return st;
    }
}

} // namespace vyrlotus
