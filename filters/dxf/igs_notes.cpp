// What the IGES filter takes from each section: the delimiters (and, for
// properties, the author and organisation) of the Global section, the
// Directory Entry records of General Notes (type 212), and the strings of
// those notes from the Parameter Data section with font, start point and
// text.
#include "igs_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrigs {

namespace {

constexpr size_t kMaxField = 64;
constexpr size_t kMaxHollerith = 1023;

// Past the end it gives '\0', so callers can probe fixed offsets of a short text without a length
// test of their own.
char at(const std::string& s, size_t i)
{
    return i < s.size() ? s[i] : '\0';
}

// Blanks around a parameter are no part of it: writers end a record after a
// delimiter and pad it to its last column, and the joined text keeps that.
size_t skipBlanks(const std::string& s, size_t pos)
{
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
    return pos;
}

// The field from pos up to the next delimiter, without the blanks around
// it; pos moves behind the delimiter (to the end when there is none). 3002
// for a field of 65 characters or more.
int nextField(const std::string& s, size_t* pos, char delim, std::string* field)
{
    // With "  12 ,5" and pos 0 the delimiter is at 5, the field is "12" and pos becomes 6. On
    // failure neither pos nor field is changed.
    const size_t end = s.find(delim, *pos);
    size_t stop = end == std::string::npos ? s.size() : end;
    const size_t from = std::min(skipBlanks(s, *pos), stop);
    while (stop > from && s[stop - 1] == ' ')
        --stop;
    if (stop - from > kMaxField)
        return QF_ERR_FORMAT;
    field->assign(s, from, stop - from);
    *pos = end == std::string::npos ? s.size() : end + 1;
    return QF_OK;
}

bool blank(const std::string& f)
{
    return f.find_first_not_of(' ') == std::string::npos;
}

// Taken by value because the exponent letter is rewritten in place: "1.5D2" is parsed as "1.5E2".
double procDouble(std::string f)
{
    for (char& ch : f)
        if (ch == 'D' || ch == 'd')
            ch = 'E'; // the Fortran exponent letter
    return vyrdxf::ParseDouble(f.c_str());
}

// A Hollerith string at pos: the length digits, 'H', the characters and a
// delimiter behind them; pos moves behind that delimiter. The length must
// stay inside the joined text.
int hollerith(IgsContext* c, const std::string& s, size_t* pos, size_t maxDigits, int64_t* len,
              std::string* value)
{
    // The text is taken by its count, so it may hold delimiters itself. For "5HHello," the digits
    // are "5", the text starts at 2, the delimiter is at 7 and pos becomes 8.
    const size_t first = skipBlanks(s, *pos);
    const size_t h = s.find('H', first);
    if (h == std::string::npos)
        return QF_ERR_FORMAT;
    const std::string digits = s.substr(first, h - first);
    // When the field at pos is no string, the 'H' found may belong to a much later one; the limit
    // on digits refuses most such spans.
    if (digits.empty() || digits.size() > maxDigits)
        return QF_ERR_FORMAT;
    int64_t n = vyrdxf::ParseLong(digits.c_str());
    if (n < 0)
        return QF_ERR_FORMAT;
    *len = n;
    const size_t start = h + 1;
    // The text and the delimiter behind it lie inside the joined text.
    if (start >= s.size() || n >= static_cast<int64_t>(s.size() - start))
        return QF_ERR_FORMAT;
    const size_t behind = skipBlanks(s, start + static_cast<size_t>(n));
    const char after = at(s, behind);
    // Either delimiter will do, as the string may be the last parameter of its record.
    if (after != c->ParaDelim && after != c->RecDelim)
        return QF_ERR_FORMAT;
    value->assign(s, start, static_cast<size_t>(n));
    *pos = behind + 1;
    return QF_OK;
}

// Numbers of the Global parameters that are read as Hollerith strings; the others are read as
// plain fields.
bool stringParameter(int n)
{
    switch (n) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 12:
    case 15:
    case 18:
    case 21:
    case 22:
    case 25:
        return true;
    default:
        return false;
    }
}

// Takes one Global parameter and raises ParaNo by one, which is how the caller knows what value
// belongs to. An empty value means a parameter that is no string, an omitted string or a string of
// length 0.
int schNextPara(IgsContext* c, const std::string& s, size_t* pos, std::string* value)
{
    value->clear();
    if (c->ParaNo >= 25)
        return QF_OK;
    const int n = ++c->ParaNo;
    if (!stringParameter(n)) {
        std::string f;
        // The field is read just to move pos; its content is dropped.
        return nextField(s, pos, c->ParaDelim, &f);
    }
    // A delimiter where the length should be means an omitted string. It is tested first, since
    // hollerith would refuse a string without digits.
    if (at(s, skipBlanks(s, *pos)) == c->ParaDelim) {
        *pos = skipBlanks(s, *pos) + 1;
        return QF_OK;
    }
    int64_t len = 0;
    // Longer strings are taken with their first 1,023 characters.
    std::string v;
    const int st = hollerith(c, s, pos, 7, &len, &v);
    if (st != QF_OK)
        return st;
    *value = v.substr(0, kMaxHollerith);
    return QF_OK;
}

// The text of a string (font decides its form); pos behind its delimiter.
int procTextCont(IgsContext* c, IgsTextItem& item, const std::string& s, size_t* pos, int64_t nc)
{
    int64_t len = 0;
    std::string text;
    int st = hollerith(c, s, pos, 8, &len, &text);
    if (st != QF_OK)
        return st;
    // The note gives the character count twice, as a parameter of its own and as the Hollerith
    // length, and the two must agree.
    if (len != nc)
        return QF_ERR_FORMAT;
    if (item.Font == 2001) {
        if (text.size() % 4 != 0)
            return QF_ERR_FORMAT;
        // Four hex digits make one character. "3441" adds the bytes 34 41 to Text and B4 C1 to
        // Euc, where the high bit of both bytes is set. A group with a zero high byte is dropped,
        // and one with a zero low byte, such as "4100", adds the single byte 41 to both.
        for (size_t i = 0; i < text.size(); i += 4) {
            const int v = vyrdxf::str2i(text.substr(i, 4).c_str(), 16);
            const uint8_t hi = static_cast<uint8_t>((v >> 8) & 0xFF);
            const uint8_t lo = static_cast<uint8_t>(v & 0xFF);
            if (hi == 0)
                continue;
            item.Text.push_back(static_cast<char>(hi));
            if (lo == 0) {
                item.Euc.push_back(static_cast<char>(hi));
                continue;
            }
            item.Text.push_back(static_cast<char>(lo));
            item.Euc.push_back(static_cast<char>(hi | 0x80));
            item.Euc.push_back(static_cast<char>(lo | 0x80));
        }
        item.Kind = kJis;
        return QF_OK;
    }
    if (item.Font == 1003) {
        // Just a single character is looked up. Longer texts and characters outside the table fall
        // through and are kept as plain text.
        const uint16_t code = text.size() == 1 ? SchInSymbol3(static_cast<uint8_t>(text[0])) : 0;
        if (code) {
            uint8_t b[2];
            vyrdxf::PutWord(code, b);
            item.Text.assign(reinterpret_cast<const char*>(b), 2);
            item.Kind = kSymbol;
            return QF_OK;
        }
    }
    item.Text = text;
    item.Kind = item.Font == 3001 ? kLatin1 : kPlain;
    return QF_OK;
}

// Reads the parameters of one string in their fixed order, each call of nextField moving pos to
// the next. A blank or zero count, or a blank coordinate, is no error: the item stays without
// text.
int procNodeCont(IgsContext* c, IgsTextItem& item, const std::string& s, size_t* pos)
{
    item.Pos[0] = item.Pos[1] = item.Pos[2] = 0;
    item.Text.clear();
    item.Euc.clear();
    std::string f;
    int st = nextField(s, pos, c->ParaDelim, &f);
    if (st != QF_OK)
        return st;
    if (blank(f))
        return QF_OK;
    // Checked before parsing, so the count has no more digits than the Hollerith length it is
    // compared with later.
    if (f.size() > 8)
        return QF_ERR_FORMAT;
    const int64_t nc = vyrdxf::ParseLong(f.c_str());
    if (nc == 0)
        return QF_OK;
    for (int k = 0; k < 3; ++k) // box width and height, then the font
        if ((st = nextField(s, pos, c->ParaDelim, &f)) != QF_OK)
            return st;
    // The box sizes may be blank but the font may not, because procTextCont chooses the form of
    // the text by it.
    if (blank(f))
        return QF_ERR_FORMAT;
    item.Font = vyrdxf::ParseLong(f.c_str());
    for (int k = 0; k < 4; ++k) // slant, rotation, mirror and rotate flags
        if ((st = nextField(s, pos, c->ParaDelim, &f)) != QF_OK)
            return st;
    for (int k = 0; k < 3; ++k) {
        if ((st = nextField(s, pos, c->ParaDelim, &f)) != QF_OK)
            return st;
        if (blank(f))
            return QF_OK;
        item.Pos[k] = procDouble(f);
    }
    return procTextCont(c, item, s, pos, nc);
}

int procCont(IgsContext* c, const std::string& s, size_t pos)
{
    for (int64_t k = 0; k < c->Note.StrCount; ++k) {
        // A count larger than the parameters that follow ends with them.
        if (pos >= s.size())
            break;
        // Each string gets a fresh item that carries the type, directory pointer and string count
        // of its note, so it can be traced back to the note from the pool.
        IgsTextItem item;
        item.EntType = c->Note.EntType;
        item.DirPtr = c->Note.DirPtr;
        item.StrCount = c->Note.StrCount;
        const int st = procNodeCont(c, item, s, &pos);
        if (st != QF_OK)
            return st;
        // Added only once it is read in full. Strings of the same note read before a failure stay
        // in the pool.
        c->TextPool.push_back(std::move(item));
    }
    return QF_OK;
}

struct Sym {
    uint8_t ch;
    uint16_t code;
};

// No entry has the code 0, which leaves 0 free to mean "not in the table". The letters f, g and t
// share one code.
const Sym kSym3Tbl[] = {{'~', 0x309C}, {'`', 0x00B1}, {'n', 0x03C6}, {'j', 0x2295}, {'m', 0x24C2},
                        {'l', 0x24C1}, {'s', 0x24C8}, {'p', 0x24C5}, {'r', 0x25CE}, {'b', 0x22A5},
                        {'u', 0xFF3F}, {'i', 0x2261}, {'a', 0x2220}, {'c', 0x2561}, {'e', 0x25CB},
                        {'k', 0x25E0}, {'h', 0x2197}, {'f', 0x81AC}, {'g', 0x81AC}, {'d', 0x2302},
                        {'t', 0x81AC}};

} // namespace

uint16_t SchInSymbol3(uint8_t ch)
{
    for (const Sym& s : kSym3Tbl)
        if (s.ch == ch)
            return s.code;
    return 0;
}

// Digits, signs, the point, the exponent letters and 'H' occur inside numbers and string lengths,
// so a delimiter of that kind could not be told from data. Blanks and control characters are
// refused as well.
bool IsValidDilim(uint8_t ch)
{
    if (!((ch >= 0x21 && ch <= 0x7E) || ch >= 0x80))
        return false;
    if (ch >= '0' && ch <= '9')
        return false;
    return !std::strchr("+-.DEH", ch);
}

// Four openings are accepted: ",," keeps both defaults, ",1H;," names the record delimiter,
// "1H,,," the parameter delimiter and "1H,,1H;," both. consumed is the length of the opening, 2,
// 5, 5 or 8.
int GetDilim(IgsContext* c, size_t* consumed)
{
    const std::string& t = c->GblText;
    char pd = ',', rd = ';';
    if (at(t, 0) == ',') {
        if (at(t, 1) == ',') {
            *consumed = 2;
        } else if (at(t, 1) == '1' && at(t, 2) == 'H' && at(t, 4) == ',' && t.size() > 4) {
            rd = t[3];
            *consumed = 5;
        } else {
            return QF_ERR_FORMAT;
        }
    } else if (at(t, 0) == '1' && at(t, 1) == 'H' && t.size() > 3 && t[3] == t[2]) {
        pd = t[2];
        // The size test is needed because at() gives '\0' past the end, which would match a '\0'
        // taken as delimiter.
        if (at(t, 4) == pd && t.size() > 4) {
            *consumed = 5;
        } else if (at(t, 4) == '1' && at(t, 5) == 'H' && t.size() > 7 && t[7] == pd) {
            rd = t[6];
            *consumed = 8;
        } else {
            return QF_ERR_FORMAT;
        }
    } else {
        return QF_ERR_FORMAT;
    }
    // The delimiters are parameters 1 and 2, so schNextPara goes on with 3. Callers set ParaNo to
    // 0 beforehand.
    c->ParaNo += 2;
    if (!IsValidDilim(static_cast<uint8_t>(pd)) || !IsValidDilim(static_cast<uint8_t>(rd)))
        return QF_ERR_FORMAT;
    // Stored only after both have passed, so a refused pair leaves the previous delimiters in
    // place.
    c->ParaDelim = pd;
    c->RecDelim = rd;
    return QF_OK;
}

int ProcGblSec(IgsContext* c, const std::string& rec)
{
    std::string part = rec.substr(0, 72);
    const size_t last = part.find_last_not_of(' ');
    part.resize(last == std::string::npos ? 0 : last + 1);
    c->GblText += part;
    // Records are only gathered until the last one of the section; GCount must therefore be known
    // from Prepare.
    if (SeqOf(rec) != c->GCount)
        return QF_OK;
    c->ParaNo = 0;
    size_t consumed = 0;
    return GetDilim(c, &consumed);
}

int ProcGblSecProP(IgsContext* c, const std::string& rec)
{
    // Trailing blanks are kept here, unlike in ProcGblSec: a string that runs over the end of a
    // record counts them in its length.
    c->GblText += rec.substr(0, 72);
    if (SeqOf(rec) != c->GCount)
        return QF_OK;
    c->ParaNo = 0;
    size_t pos = 0;
    int st = GetDilim(c, &pos);
    if (st != QF_OK)
        return st;
    std::string value;
    while (c->ParaNo < 25) {
        if ((st = schNextPara(c, c->GblText, &pos, &value)) != QF_OK)
            return st;
        char* slot = nullptr;
        if (c->ParaNo == 21)
            slot = c->Prop->author;
        else if (c->ParaNo == 22)
            slot = c->Prop->company;
        if (!slot || value.empty())
            continue;
        // Converted into the output set like every other property slot.
        std::string set;
        int flag = 0;
        GetSrcString(c->PlainLang, kPlain, &set, &flag);
        c->Out.OutText = value.substr(0, 255);
        if (vyrdxf::IsMultiByteUtf8(c->Out.OutText)) {
            set = "UTF-8";
            flag = 0;
        }
        // A value that cannot be converted leaves just its own slot unfilled; the loop goes on
        // with the next parameter.
        if (vyrdxf::Convert(c->Out, set.c_str(), flag) != QF_OK || c->Out.ConvLen == 0)
            continue;
        int n = static_cast<int>(c->Out.ConvLen);
        if (n > 1026)
            n = CutStr(c->Out.ConvText.data(), n, 1026, c->TextInfo);
        if (n > 0)
            std::memcpy(slot, c->Out.ConvText.data(), static_cast<size_t>(n));
    }
    return QF_OK;
}

int ProcDirSec(IgsContext* c, const std::string& rec)
{
    const int64_t type = Columns(rec, 1, 8);
    if (type != 212)
        return QF_OK;
    const int64_t seq = SeqOf(rec);
    // An entry takes two records. The odd one opens a slot with its sequence number and parameter
    // start, the even one adds the line count. DirCount rises only then, so half an entry is not
    // counted.
    if (seq & 1) {
        if (c->DirPool.size() <= c->DirCount)
            c->DirPool.emplace_back();
        IgsDirEntry& e = c->DirPool[c->DirCount];
        e.EntType = static_cast<int32_t>(type);
        e.DirSeq = seq;
        e.ParaStart = Columns(rec, 9, 16);
    } else if (c->DirPool.size() > c->DirCount) {
        IgsDirEntry& e = c->DirPool[c->DirCount];
        e.EntType = static_cast<int32_t>(type);
        e.ParaLines = Columns(rec, 25, 32);
        ++c->DirCount;
    }
    return QF_OK;
}

// Notes are taken in directory order, DirCursor naming the one awaited. With start 10 and 3 lines,
// record 9 is passed over, 10 starts the text, 11 adds to it and 12 completes and parses it.
int ProcParaSec(IgsContext* c, const std::string& rec)
{
    if (c->DirCursor >= c->DirCount)
        return QF_OK;
    const IgsDirEntry& e = c->DirPool[c->DirCursor];
    const int64_t s = SeqOf(rec);
    const int64_t b = e.ParaStart, n = e.ParaLines;
    if (s < b)
        return QF_OK;
    if (n < 1 || s > b + n - 1)
        return QF_ERR_FORMAT;
    if (s == b) {
        c->Note = IgsTextItem();
        c->Note.DirPtr = Columns(rec, 65, 72);
        // 1,023 lines give 65,473 and pass; 1,024 give 65,537 and are refused.
        c->ParaNo = 0;
        // The joined parameter text of one note stays within 64 KiB.
        if (n * 64 + 1 > 65536)
            return QF_ERR_FORMAT;
        c->ParaText.clear();
        c->ParaText.reserve(static_cast<size_t>(n * 64 + 1));
        // The first parameter record must point back to the odd directory record of its entry.
        if (c->Note.DirPtr != e.DirSeq)
            return QF_ERR_FORMAT;
    }
    if (rec[64] != ' ')
        return QF_ERR_FORMAT;
    // Columns 1 to 64 are joined with their blanks, since string lengths count across records.
    c->ParaText.append(rec, 0, 64);
    if (s != b + n - 1)
        return QF_OK;
    size_t pos = 0;
    std::string f;
    int st = nextField(c->ParaText, &pos, c->ParaDelim, &f);
    if (st != QF_OK)
        return st;
    if (blank(f) || vyrdxf::ParseLong(f.c_str()) != e.EntType)
        return QF_ERR_FORMAT;
    // Type and string count must be set before procCont, which copies them into each item.
    c->Note.EntType = e.EntType;
    if ((st = nextField(c->ParaText, &pos, c->ParaDelim, &f)) != QF_OK)
        return st;
    if (blank(f))
        return QF_ERR_FORMAT;
    c->Note.StrCount = vyrdxf::ParseLong(f.c_str());
    c->ParaNo = 2;
    if (c->Note.StrCount > 0 && (st = procCont(c, c->ParaText, pos)) != QF_OK)
        return st;
    // Moved only after the whole note was read; a note with no strings counts as read too.
    ++c->DirCursor;
    return QF_OK;
}

} // namespace vyrigs
