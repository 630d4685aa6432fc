/*
 * Locates PDF objects through the object table and reads single values straight from the scanner's
 * bytes. CObj::fromStream either reads at the current position or looks up key first; an object
 * kept in an object stream is decoded by ReadObjStream and rewritten as stand-alone text, which a
 * second reader then parses. Stream data needs its length first, so ReadLen has to run before
 * CStreamType::Read. The blocks share one reader, whose position, failure state and white-space
 * mode carry over from call to call, which is why many paths restore them.
 */
#include "pdfproof_obj.h"
#include "gsm_internal.h"
#include "pdfproof_sourfile.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace PDF_PROOF {

namespace {

// A length given by reference is followed at most this many references deep
// (a chain that returns to itself then fails instead of running forever).
constexpr int kMaxLengthDepth = 16;

int octal(int c)
{
    // Any other value, including the -1 of an ended input, counts as 0.
    return c >= '0' && c <= '7' ? c - '0' : 0;
}

} // namespace

void ExtStr2Int(const char* data, int& pos, int n, int& value)
{
    uint32_t v = 0;
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended into the higher
    // bits. The bytes 01 02 give 258, n = 0 gives 0, and the caller must make sure that n bytes
    // are there.
    for (int i = 0; i < n; ++i)
        v = (v << 8) | static_cast<unsigned char>(data[pos++]);
    value = static_cast<int>(v);
}

// ---- CFileBlock ----------------------------------------------------------------------

void CFileBlock::skipComment(CByteReader& in)
{
    char c = 0;
    in >> c;
    // A comment at the end of the input ends the loop with the input
    // failed (the extraction leaves c as it was).
    while (c == '%' && in.good()) {
        int x;
        do {
            x = in.get();
        } while (x != '\n' && x != '\r' && x != -1);
        if (!(in >> c))
            return;
    }
    in.putback(c);
}

bool CFileBlock::IsNum(const std::string& s)
{
    // Signs and decimal points are refused too: "12" passes, "-1" does not.
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool CFileBlock::FindStr(CByteReader& in, const std::string& s)
{
    // Words of one byte, or with a byte that is not regular, take the token loop further down.
    bool plainWord = s.size() >= 2;
    for (unsigned char c : s)
        plainWord = plainWord && tokenArray[c] == kRegular;
    if (plainWord && in.good()) {
        // A word of regular bytes is a token exactly where it is not
        // preceded by a regular byte or "/" (a name) and is followed by a
        // byte that ends it (at the very end it would carry a NUL): so the
        // whole-file searches run at memory speed.
        const unsigned char* b = in.bytes();
        const int64_t n = in.size();
        const int64_t from = in.tellg();
        const int64_t len = static_cast<int64_t>(s.size());
        for (int64_t i = from; i + len < n;) {
            const void* hit = memmem(b + i, static_cast<size_t>(n - i), s.data(), s.size());
            if (!hit)
                break;
            int64_t at = static_cast<const unsigned char*>(hit) - b;
            // A hit at from counts whatever precedes it, since a token read would start there too.
            // Searching "obj" in "endobj" hits after the "d", a regular byte, so that hit is
            // refused and the search goes on one byte later.
            bool starts = at == from || (tokenArray[b[at - 1]] != kRegular && b[at - 1] != '/');
            if (starts && at + len < n && tokenArray[b[at + len]] != kRegular) {
                in.seekg(at + len);
                return true;
            }
            i = at + 1;
        }
        // Leaves the reader at the end and failed before throwing, so whoever catches the error
        // must clear it before reading on.
        in.seekg(n);
        in.setstate(CByteReader::eofbit | CByteReader::failbit);
        throw CFileError();
    }
    while (in.good()) {
        int64_t start, length;
        bool nul;
        in.scanToken(&start, &length, &nul);
        if (!nul && length == static_cast<int64_t>(s.size()) &&
            std::memcmp(in.bytes() + start, s.data(), s.size()) == 0)
            return true;
    }
    throw CFileError();
}

bool CFileBlock::FindStrInObj(CByteReader& in, const std::string& s)
{
    std::string t;
    while (in.good()) {
        in >> t;
        // Tested before "endobj", so a search for "endobj" itself can succeed.
        if (t == s)
            return true;
        if (t == "endobj")
            return false;
    }
    return false;
}

SObjState CFileBlock::GetObjState(CSourFile& f, int num, int gen)
{
    return f.fileInfo.GetObjState(num, gen);
}

SObjState CFileBlock::GetObjState(CSourFile& f, const SObj& key)
{
    return f.fileInfo.GetObjState(key);
}

// ---- CObj ---------------------------------------------------------------------------------

bool CObj::IsObjStart(CByteReader& in)
{
    // A failed match does not put the reader back; a caller that wants to go on must seek, as
    // LocalObj does.
    int a = 0, b = 0;
    std::string t;
    if (!(in >> a) || !(in >> b))
        return false;
    in >> t;
    if (t != "obj")
        return false;
    skipComment(in);
    return true;
}

bool CObj::openBody(CByteReader& in)
{
    if (!IsObjStart(in))
        return false;
    char c = 0;
    if (!(in >> c))
        return false;
    // On success the opening bracket is consumed, so the next token is the first one inside the
    // array or dictionary, where ReadObjStream expects to start.
    if (c == '[')
        return true;
    if (c == '<') {
        char d = 0;
        if ((in >> d) && d == '<')
            return true;
        in.unget();
        in.unget();
        return false;
    }
    in.unget();
    return false;
}

void CObj::fromStream(CSourFile& f)
{
    if (!(flags & kBlockIndirect)) {
        if (!Read(f))
            throw CFileError();
        return;
    }
    SObjState st = GetObjState(f, key);
    if (st.state != 2) {
        f.seekg(st.pos);
        if (!openBody(f) || !Read(f))
            throw CFileError();
        return;
    }
    flags |= kBlockInObjStream;
    // For state 2, pos is no offset but the number of the containing object stream. That stream is
    // looked up with generation 0, and its own pos gives the place in the file.
    SObjState os = GetObjState(f, st.pos, 0);
    f.seekg(os.pos);
    std::string text;
    bool ok = openBody(f) && ReadObjStream(f, text, st);
    if (ok) {
        CSourFile local(std::move(text));
        ok = Read(local);
    }
    if (!ok) {
        // Decoding may have left the reader failed; it is cleared so that it stays usable after
        // the exception is caught.
        f.clear();
        throw CFileError();
    }
}

bool CObj::LocalObj(CSourFile& src)
{
    SObjState st = GetObjState(src, key);
    if (st.state == 2) {
        flags |= kBlockInObjStream;
        SObjState os = GetObjState(src, st.pos, 0);
        src.seekg(os.pos);
        std::string text;
        if (!openBody(src) || !ReadObjStream(src, text, st))
            return false;
        CByteReader t(std::move(text));
        // The text built by ReadObjStream is read through its own reader, so src stays where the
        // object stream's data ended.
        return IsObjStart(t);
    }
    src.seekg(st.pos);
    if (IsObjStart(src))
        return true;
    // No header at the offset: the failure is cleared and one token is read from there, so the
    // reader ends behind that token.
    src.clear();
    src.seekg(st.pos);
    std::string t;
    src >> t;
    return false;
}

bool CObj::ReadObjStream(CSourFile& src, std::string& out, const SObjState& st)
{
    CStreamType block;
    // Without kBlockIndirect, block.fromStream reads the data in place at the reader's position
    // and throws CFileError, instead of returning false, when that fails.
    block.flags = kBlockMadeByReader;
    int n = 0;
    int first = 0;
    bool haveData = false;
    std::string t;
    while (!haveData) {
        src >> t;
        if (src.fail())
            return false;
        if (t == "endobj")
            break;
        if (t == "/Type") {
            src >> t;
            if (t != "/ObjStm")
                return false;
        } else if (t == "/Length") {
            int64_t p = src.tellg();
            if (!block.ReadLen(src))
                return false;
            // ReadLen has stored the length in block; going back merely lets the loop pass over
            // the value's tokens, which match no key.
            src.seekg(p);
        } else if (t == "/Filter") {
            if (!block.ReadFilter(src, 0))
                return false;
        } else if (t == "/First") {
            src >> first;
            if (!src.good())
                return false;
        } else if (t == "/N") {
            src >> n;
            if (!src.good())
                return false;
        } else if (t == "stream") {
            block.fromStream(src);
            // filterStreamType overwrites its length argument with the decoded size, so it gets a
            // copy and block.length keeps the encoded one.
            int length = block.length;
            if (block.filterStreamType(block.data, length) != 0)
                return false;
            haveData = true;
        }
    }
    if (!haveData)
        return false;

    const std::string& data = block.data;
    CByteReader hdr(data);
    const int index = st.aux;
    // The decoded data starts with pairs of object number and offset, the offsets counted from
    // first. The pairs before index are skipped, and the next one must carry key's number or the
    // table entry does not fit this stream.
    for (int k = 0; k < index; ++k) {
        int a = 0, b = 0;
        hdr >> a >> b;
        if (hdr.fail())
            break;
    }
    int num = 0;
    int o = 0;
    hdr >> num;
    if (!hdr.good() || num != key.objNum)
        return false;
    hdr >> o;
    if (!hdr.good())
        return false;
    int64_t e;
    // An object ends where the next one starts, the last one at the end of the data. With the
    // header "11 0 12 9", first 10 and 40 decoded bytes, index 0 covers bytes 10 to 18 and index 1
    // bytes 19 to 39.
    if (index == n - 1) {
        e = static_cast<int64_t>(data.size()) - first;
    } else {
        int nextNum = 0, nextOff = 0;
        hdr >> nextNum >> nextOff;
        if (!hdr.good())
            return false;
        e = nextOff;
    }
    // The range comes from the file: it must lie within the decoded data.
    int64_t begin = int64_t(first) + o;
    // The sums are made in 64 bits because two large 32-bit values could overflow. Offsets that
    // run backwards fail, while e equal to o gives an empty object.
    int64_t end = int64_t(first) + e;
    if (first < 0 || o < 0 || e < o || end > static_cast<int64_t>(data.size()))
        return false;
    // The header and "endobj" around the bytes let IsObjStart and the readers treat the text like
    // an object in the file.
    out = std::to_string(key.objNum) + " " + std::to_string(key.genNum) + " obj\n";
    out.append(data, static_cast<size_t>(begin), static_cast<size_t>(end - begin));
    out += "\nendobj\r\n";
    return true;
}

// ---- CLength ------------------------------------------------------------------------------

bool CLength::ReadLen(CSourFile& f, int depth)
{
    int64_t p0 = f.tellg();
    int a = 0;
    if (!(f >> a))
        return false;
    int64_t p1 = f.tellg();
    int b = 0;
    // One integer alone is a direct length: in "42 /Filter" the second read fails, so the failure
    // is cleared and the reader returns to just after 42.
    if (!(f >> b)) {
        f.clear();
        f.seekg(p1);
        length = a;
        return true;
    }
    char r = 0;
    if (!(f >> r) || r != 'R') {
        f.seekg(p0);
        return false;
    }
    int64_t p2 = f.tellg();
    if (depth >= kMaxLengthDepth) {
        // Every enclosing level sees the failure.
        f.setstate(CByteReader::failbit);
        return false;
    }
    SObjState st = GetObjState(f, a, b);
    f.seekg(st.pos);
    if (!IsObjStart(f))
        return false;
    // For "7 0 R" the nested call reads the number in object 7 and stores it in length. Its result
    // is not looked at; a failure shows in the reader's state, tested after the return to just
    // behind the "R".
    ReadLen(f, depth + 1);
    f.seekg(p2);
    return f.good();
}

// ---- CStringType --------------------------------------------------------------------------

bool CStringType::RedHexString(CByteReader& in, std::string& value, int64_t& count)
{
    int pending = -1;
    for (;;) {
        int c = in.get();
        if (in.fail() || c == '>')
            break;
        if (c == '\r' || c == '\n')
            continue;
        int d = getHex(c);
        if (d < 0)
            continue;
        // Digits are paired across line ends and other skipped bytes. A last single digit counts
        // as the high half: "4E6>" gives the bytes 4E and 60.
        if (pending < 0) {
            pending = d;
        } else {
            value.push_back(static_cast<char>(pending * 16 + d));
            ++count;
            pending = -1;
        }
    }
    if (pending >= 0) {
        value.push_back(static_cast<char>(pending * 16));
        ++count;
    }
    return true;
}

bool CStringType::Read(CSourFile& f)
{
    // White space belongs to the string, so skipping is off while its bytes are read and is turned
    // on again before returning.
    f.setSkipWhite(false);
    if (hex) {
        RedHexString(f);
    } else {
        while (f.good()) {
            int c = f.get();
            // Tested before escapes are decoded, so an escaped ")" is stored and does not end the
            // string.
            if (c < 0 || c == ')')
                break;
            if (c == '\\') {
                int e = f.get();
                if (e < 0)
                    break;
                if (e == '\r')
                    continue;
                if (e == '\n') {
                    int n = f.get();
                    if (n >= 0 && n != '\r')
                        f.unget();
                    continue;
                }
                if (e >= '0' && e <= '7') {
                    int e2 = f.get();
                    int e3 = f.get();
                    // \101 gives 64 + 0 + 1 = 65, the letter A; \777 would be 511 and is cut to
                    // 255.
                    c = (64 * (e - '0') + 8 * octal(e2) + octal(e3)) & 0xFF;
                } else {
                    switch (e) {
                    case 'n':
                        c = '\n';
                        break;
                    case 'r':
                        c = '\r';
                        break;
                    case 't':
                        c = '\t';
                        break;
                    case 'b':
                        c = '\b';
                        break;
                    case 'f':
                        c = '\f';
                        break;
                    default:
                        c = e; // "\\", "(", ")" and unknown escapes: the byte itself
                        break;
                    }
                }
            }
            value.push_back(static_cast<char>(c));
            ++count;
        }
    }
    f.setSkipWhite(true);
    return f.good();
}

// ---- CStreamType --------------------------------------------------------------------------

bool CStreamType::Read(CSourFile& f)
{
    f.setSkipWhite(false);
    int c = f.get();
    if (c == '\r') {
        // The line end may be CR LF, LF or CR alone. After a lone CR the byte just read is already
        // data and goes back.
        int n = f.get();
        if (n >= 0 && n != '\n')
            f.unget();
    } else if (c != '\n') {
        f.setSkipWhite(true);
        return false;
    }
    // The declared length must be there: checked before anything is
    // allocated for it.
    int64_t here = f.tellg();
    // Comparing with the bytes left avoids an overflowing sum: in a file of 1000 bytes with the
    // reader at 900, a length of 100 passes and 101 fails.
    if (length < 0 || here < 0 || int64_t(length) > f.size() - here) {
        f.setstate(CByteReader::failbit);
        f.setSkipWhite(true);
        return false;
    }
    data.resize(static_cast<size_t>(length));
    if (length > 0)
        f.read(&data[0], length);
    f.setSkipWhite(true);
    return f.good();
}

// ---- CObjRef ------------------------------------------------------------------------------

bool CObjRef::Read(CSourFile& f)
{
    int64_t p0 = f.tellg();
    std::string t;
    // Matches an object header, two integers and "obj". After a mismatch refNum and refGen may
    // already hold what was read, so only found tells whether they count.
    bool ok = static_cast<bool>(f >> refNum) && static_cast<bool>(f >> refGen);
    if (ok) {
        f >> t;
        ok = t == "obj";
    }
    if (ok) {
        found = true;
        return true;
    }
    // Clears the failure and returns to the start, so the caller can try to read the same bytes as
    // something else.
    f.clear();
    f.seekg(p0);
    return false;
}

} // namespace PDF_PROOF
