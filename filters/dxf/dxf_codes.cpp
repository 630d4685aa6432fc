// The text codes of DXF values: the percent codes of single-line text, the
// format codes and braces of multi-line text, stacked fractions, Unicode
// and code-page escapes, and the line-break codes. RemoveAttrib and
// ChangePageCode clean a value when it is collected; SearchEnter cuts it
// into lines when it is written.
//
// Symbols that the codes produce (degree, plus-minus, diameter, the
// tolerance symbols) are written in the drawing's own character set, so
// that the conversion of the whole text into the output set turns them
// into the right characters whatever that set is.
#include "dxf_internal.h"

namespace vyrdxf {

namespace {

bool isMulChar1(const DxfContext* c, uint8_t b)
{
    return IsMulChar1(c->LangCode, b);
}

bool isMulChar2(const DxfContext* c, uint8_t b)
{
    return IsMulChar2(c->LangCode, b);
}

// The length of the character at i; trail: a double-byte character also
// needs a valid second byte.
size_t charLen(const DxfContext* c, const std::string& s, size_t i, bool trail)
{
    const uint8_t b = static_cast<uint8_t>(s[i]);
    if (b < 0x80)
        return 1;
    if (c->B->utf8 || c->Utf8Values) {
        const int n = GetUtf8ByteNumPerWord(b);
        // A byte that cannot start a UTF-8 sequence counts as one character, so every walk moves
        // on.
        if (n < 2)
            return 1;
        // A sequence cut off by the end of the value is clipped to the bytes that are left.
        return std::min(static_cast<size_t>(n), s.size() - i);
    }
    if (isMulChar1(c, b) && i + 1 < s.size() &&
        (!trail || isMulChar2(c, static_cast<uint8_t>(s[i + 1]))))
        return 2;
    return 1;
}

// Returns the index of the next ';', or the size of s when there is none. It steps by characters,
// so a second byte is not taken for the end of a parameter. A lead byte without a valid second
// byte is skipped alone, and the byte after it is still looked at.
size_t searchSemi(const DxfContext* c, const std::string& s, size_t i)
{
    while (i < s.size() && s[i] != ';')
        i += charLen(c, s, i, true);
    return std::min(i, s.size());
}

int hexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Appends the character cp in the drawing's set; on a failure out stays as it was.
int symbol(DxfContext* c, uint32_t cp, std::string& out)
{
    std::string bytes;
    const int st = EncodeInSource(c, cp, &bytes);
    if (st == QF_OK)
        out += bytes;
    return st;
}

// One pass over a value for RemoveAttrib. It reads s at i and writes to out, so what a code
// produces is not read again as a code. percent and format each handle one code and must leave i
// behind it, or run would not end.
struct Cleaner {
    DxfContext* c;
    const std::string& s;
    std::string out;
    bool isText, isMText, isAttDef, isTol;
    // stacked holds from \S to the next ';'. The other two note that the fraction's slash or its
    // caret has been seen.
    bool stacked = false, stackSlash = false, stackCaret = false;
    size_t i = 0;

    // Copies the character at this position and continues behind it. Whatever lies between i and
    // the position is dropped, which is how callers remove a backslash or percent signs.
    void copyChar(size_t at)
    {
        const size_t len = charLen(c, s, at, false);
        out.append(s, at, len);
        i = at + len;
    }

    // Handles "%%" and what follows it. run calls it only when a third character exists.
    int percent()
    {
        const size_t n = s.size();
        const char x = s[i + 2];
        switch (x) {
        case '%':
            out += '%';
            i += 3;
            return QF_OK;
        case 'c':
        case 'C':
            i += 3;
            return symbol(c, 0x03C6, out);
        case 'd':
        case 'D':
            i += 3;
            return symbol(c, 0x00B0, out);
        case 'p':
        case 'P':
            i += 3;
            return symbol(c, 0x00B1, out);
        case 'o':
        case 'O':
        case 'u':
        case 'U':
            i += 3;
            return QF_OK;
        // The tolerance flag is tested first: there the code vanishes, in single-line text its
        // letter stays, elsewhere the whole code stays.
        case 'v':
            if (isTol)
                ;
            else if (isText)
                out += 'v';
            else
                out += "%%v";
            i += 3;
            return QF_OK;
        default:
            break;
        }
        if (x >= '0' && x <= '9') {
            if (!isText) {
                out += "%%";
                out += x;
                i += 3;
                return QF_OK;
            }
            // Takes at most three digits: %%065 gives 'A', and %%1234 gives the character 123
            // followed by a plain 4. The value 0 writes nothing, and other values outside 32 to
            // 126 give '?'.
            size_t k = i + 2;
            int v = 0;
            while (k < n && k < i + 5 && s[k] >= '0' && s[k] <= '9')
                v = v * 10 + (s[k++] - '0');
            if (v >= 32 && v <= 126)
                out += static_cast<char>(v);
            else if (v != 0)
                out += '?';
            i = k;
            return QF_OK;
        }
        if (!isText)
            out += "%%";
        copyChar(i + 2);
        return QF_OK;
    }

    // Handles one backslash code. j is the index of its letter, while i still stands at the first
    // backslash of the run; run has already written the backslashes in front of the code.
    int format(size_t j)
    {
        const size_t n = s.size();
        const char ch = s[j];
        const bool utf8 = c->B->utf8;
        // In an attribute definition the other codes lose only their backslash, so \P becomes the
        // letter P and not a line break.
        if (isAttDef && ch != 'S' && ch != 'U' && !(utf8 && ch == 'p')) {
            copyChar(j);
            return QF_OK;
        }
        switch (ch) {
        case 'F':
            // The bound asks for one more character behind "gdt;", the letter that selects the
            // symbol. i stops at that letter, and run copies it after the code. Any other \F is a
            // font name and is skipped below.
            if (j + 5 < n && s.compare(j + 1, 4, "gdt;") == 0) {
                // A tolerance symbol: SearchEnter turns it into its glyph.
                out += "\\Fgdt;";
                i = j + 5;
                return QF_OK;
            }
            [[fallthrough]];
        case 'A':
        case 'C':
        case 'H':
        case 'T':
        case 'W':
        case 'f': {
            // The parameter goes with its ';', so \H2.5x;Lorem leaves Lorem. Without a ';' the
            // rest of the value is dropped.
            const size_t k = searchSemi(c, s, j + 1);
            i = k < n ? k + 1 : n;
            return QF_OK;
        }
        case 'p':
            if (utf8) {
                const size_t k = searchSemi(c, s, j + 1);
                i = k < n ? k + 1 : n;
            } else {
                out += 'p';
                i = j + 1;
            }
            return QF_OK;
        case 'P':
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'Q':
        case '^':
        case '~':
            // Kept with the backslash, because SearchEnter acts on these codes when the value is
            // cut into lines.
            out += '\\';
            out += ch;
            i = j + 1;
            return QF_OK;
        case 'S':
            // The fraction's text is cleaned by run: \S1#2; becomes 1/2, and \S+0.1^ -0.2; becomes
            // +0.1-0.2.
            stacked = true;
            stackSlash = stackCaret = false;
            i = j + 1;
            return QF_OK;
        case 'U':
            // Five characters are needed, the '+' and four hex digits: \U+00B0 gives the degree
            // sign.
            if (n - (j + 1) >= 5 && s[j + 1] == '+') {
                int v = 0;
                bool ok = true;
                for (size_t k = j + 2; k < j + 6; ++k) {
                    const int d = hexDigit(s[k]);
                    ok = ok && d >= 0;
                    v = v * 16 + (d < 0 ? 0 : d);
                }
                if (ok) {
                    i = j + 6;
                    return symbol(c, static_cast<uint32_t>(v), out);
                }
                out += '\\';
                i = j + 1;
                return QF_OK;
            }
            out += "\\U";
            i = j + 1;
            return QF_OK;
        default:
            // An unknown code loses its backslash and keeps its character. This also keeps \{ and
            // \} as braces, since the copied character does not pass the brace test in run.
            copyChar(j);
            return QF_OK;
        }
    }

    int run()
    {
        const size_t n = s.size();
        const bool binary = c->B->binary;
        while (i < n) {
            const char b = s[i];
            // Characters of several bytes are copied before any test for a code: in sets such as
            // Shift_JIS and Big5 the second byte can equal a backslash or a brace.
            const size_t len = charLen(c, s, i, false);
            if (len > 1) {
                out.append(s, i, len);
                i += len;
                continue;
            }
            if (b == '\\') {
                // The length of the backslash run decides. An even run holds only escaped
                // backslashes, and the character behind it is copied as it is. In an odd run the
                // last backslash starts a code.
                size_t j = i;
                while (j < n && s[j] == '\\')
                    ++j;
                const size_t r = j - i;
                if (j >= n) {
                    out.append(r, '\\');
                    i = j;
                    continue;
                }
                if (r % 2 == 0) {
                    out.append(isText ? r : r / 2, '\\');
                    copyChar(j);
                    continue;
                }
                out.append(isAttDef ? (r - 1) / 2 : r - 1, '\\');
                const int st = format(j);
                if (st != QF_OK) {
                    // format has already moved i behind the failed escape, so the rest of the
                    // value is kept uncleaned.
                    out.append(s, i, std::string::npos);
                    return st;
                }
                continue;
            }
            if (b == '{' || b == '}') {
                if (!(isMText || isTol))
                    out += b;
                ++i;
                continue;
            }
            if (b == '%' && i + 1 < n && s[i + 1] == '%') {
                // A "%%" that ends the value has no code letter and is dropped.
                if (i + 2 >= n) {
                    i = n;
                    continue;
                }
                const int st = percent();
                if (st != QF_OK)
                    return st;
                continue;
            }
            if (stacked) {
                if (b == ';') {
                    stacked = false;
                    ++i;
                    continue;
                }
                // Only the first separator of a fraction becomes '/'; a later '#' stays as it is.
                if ((b == '/' || b == '#') && !stackSlash) {
                    out += '/';
                    stackSlash = true;
                    ++i;
                    continue;
                }
                if (b == '^') {
                    // The first caret with a space separates the two parts of a tolerance, and
                    // both characters go.
                    if (i + 1 < n && s[i + 1] == ' ' && !stackCaret) {
                        stackCaret = true;
                        i += 2;
                        continue;
                    }
                    if (binary) {
                        ++i;
                        continue;
                    }
                }
            } else if (b == '^' && c->B->utf8 && i + 1 < n && s[i + 1] == 'I') {
                out += '\t';
                i += 2;
                continue;
            }
            out += b;
            ++i;
        }
        return QF_OK;
    }
};

// The set that the digit of an M+ escape names. ChangePageCode passes 1 to 5, and 4 takes the
// default.
const char* pageSet(int digit)
{
    switch (digit) {
    case 1:
        return "Shift_JIS";
    case 2:
        return "ChineseBIG5";
    case 3:
        return "KoreanKSC";
    case 5:
        return "ChineseGBK";
    default:
        return "WINDOWS31J";
    }
}

// Stricter than hexDigit: an M+ sequence with small letters stays plain text.
bool upperHex(char ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F');
}

} // namespace

// Appends v to text within kMaxString, the closing NUL counted, and returns false when v had to be
// cut. With two bytes of room left, a UTF-8 character of three bytes is left out whole.
bool AppendBounded(const DxfContext* c, std::string& text, const std::string& v)
{
    const size_t room = kMaxString - 1; // the NUL
    if (text.size() + v.size() <= room) {
        text += v;
        return true;
    }
    // Whole characters only: what came before is whole, so the walk starts
    // where the value does.
    size_t i = text.size();
    text += v;
    while (i < text.size()) {
        const size_t len = charLen(c, text, i, false);
        if (i + len > room)
            break;
        i += len;
    }
    text.resize(i);
    return false;
}

int RemoveAttrib(DxfContext* c, std::string& text)
{
    const EntityFlags& e = c->EF;
    // The cleaner reads text by reference, so the result may replace it only after run has ended.
    Cleaner k{
        c, text, std::string(), e.IsText != 0, e.IsMText != 0, e.IsAttDef != 0, e.IsTolerance != 0};
    k.out.reserve(text.size());
    const int st = k.run();
    text.swap(k.out);
    return st;
}

// Replaces M+, a set digit and four hex digits by the character they name: M+5B0A1 is the bytes B0
// A1 read as ChineseGBK. It looks for the code without a backslash, as format leaves it, so
// RemoveAttrib has to run first.
int ChangePageCode(DxfContext* c, std::string& text)
{
    const size_t n = text.size();
    if (n < 7 || text.find("M+") == std::string::npos)
        return QF_OK;
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        if (i + 7 <= n && text[i] == 'M' && text[i + 1] == '+' && text[i + 2] >= '1' &&
            text[i + 2] <= '5' && upperHex(text[i + 3]) && upperHex(text[i + 4]) &&
            upperHex(text[i + 5]) && upperHex(text[i + 6])) {
            const int digit = text[i + 2] - '0';
            uint8_t hi = static_cast<uint8_t>(16 * hexDigit(text[i + 3]) + hexDigit(text[i + 4]));
            uint8_t lo = static_cast<uint8_t>(16 * hexDigit(text[i + 5]) + hexDigit(text[i + 6]));
            std::string in;
            // A zero first byte means a single-byte character. With a zero second byte the escape
            // is removed and nothing is written.
            if (hi && lo) {
                if (digit == 1 && hi == 0x85)
                    lo = static_cast<uint8_t>(lo + 2);
                in.push_back(static_cast<char>(hi));
                in.push_back(static_cast<char>(lo));
            } else if (lo) {
                in.push_back(static_cast<char>(lo));
            }
            if (!in.empty()) {
                // Into the drawing's own set, like every other symbol.
                Output o;
                o.FirstDone = true;
                o.OutText = in;
                const int st = Convert(o, pageSet(digit), 1, c->SrcSet.c_str());
                // text is swapped only at the end, so a failed conversion leaves it unchanged.
                if (st != QF_OK)
                    return st;
                out.append(reinterpret_cast<const char*>(o.ConvText.data()), o.ConvLen);
            }
            i += 7;
            continue;
        }
        out += text[i++];
    }
    text.swap(out);
    return QF_OK;
}

// Moves the first line of text into line and removes it from text together with its break: a\Pb
// gives the line a and leaves b. An empty text afterwards means that nothing is left to cut.
void SearchEnter(DxfContext* c, std::string& text, std::string& line)
{
    line.clear();
    std::vector<size_t> starts; // where each written character begins
    const size_t n = text.size();
    const bool binary = c->B->binary;
    size_t i = 0;
    while (i < n) {
        const char b = text[i];
        const size_t len = charLen(c, text, i, false);
        // A backslash that ends the text starts no code and is copied below like any character.
        if (len == 1 && b == '\\' && i + 1 < n) {
            const char x = text[i + 1];
            switch (x) {
            case 'P':
                text.erase(0, i + 2);
                return;
            case 'L':
            case 'l':
            case 'O':
            case 'o':
            case 'Q':
                i += 2;
                continue;
            case '~':
                // A non-breaking space: the words on both sides stay apart.
                starts.push_back(line.size());
                line += ' ';
                i += 2;
                continue;
            case '^':
                i += 2;
                // Takes back the last written character with all its bytes: AB\^C gives AC. At the
                // start of a line there is nothing to take back.
                if (!starts.empty()) {
                    line.resize(starts.back());
                    starts.pop_back();
                }
                continue;
            case 'F':
                // The letter behind "gdt;" is consumed with the code, seven characters in all.
                // Letters without a case of their own give the geta mark U+3013.
                if (i + 6 < n && text.compare(i + 2, 4, "gdt;") == 0) {
                    uint32_t cp;
                    switch (text[i + 6]) {
                    case 'l':
                        cp = 0xFF2C;
                        break;
                    case 'm':
                        cp = 0xFF2D;
                        break;
                    case 'n':
                        cp = 0x03C6;
                        break;
                    case 'p':
                        cp = 0xFF30;
                        break;
                    case 's':
                        cp = 0xFF33;
                        break;
                    default:
                        cp = 0x3013;
                        break;
                    }
                    starts.push_back(line.size());
                    symbol(c, cp, line);
                    i += 7;
                    continue;
                }
                // Any other \F is no code here: the backslash is written, and the F follows as a
                // plain character in the next round.
                starts.push_back(line.size());
                line += '\\';
                ++i;
                continue;
            default: {
                // Two entries in starts, so that a following \^ removes only the character and not
                // the backslash. The character is not looked at as a code: after two backslashes a
                // P is a plain letter and breaks no line.
                starts.push_back(line.size());
                line += '\\';
                const size_t xl = charLen(c, text, i + 1, false);
                starts.push_back(line.size());
                line.append(text, i + 1, xl);
                i += 1 + xl;
                continue;
            }
            }
        }
        if (len == 1 && b == '^' && i + 1 < n) {
            if (text[i + 1] == 'J') {
                // In binary drawings ^J is dropped and the line goes on; elsewhere it ends the
                // line as \P does.
                if (binary) {
                    i += 2;
                    continue;
                }
                text.erase(0, i + 2);
                return;
            }
            if (text[i + 1] == ' ') {
                starts.push_back(line.size());
                line += '^';
                i += 2;
                continue;
            }
        }
        starts.push_back(line.size());
        line.append(text, i, len);
        i += len;
    }
    // No break was found, so the whole text has gone into line.
    text.clear();
}

} // namespace vyrdxf
