// The two readers of DXF files: lines of an ASCII file (group-code line,
// value line, in turn) and groups of a binary file (a two-byte code and a
// value whose form the code's range fixes).
#include "dxf_internal.h"

#include <cstring>

namespace vyrdxf {

namespace {

constexpr size_t kAsciiBlock = 4096;
constexpr size_t kBinaryBlock = 2048;

bool leadByte(const DxfContext* c, uint8_t b)
{
    if (b < 0x80)
        return false;
    return c->B->utf8 || IsMulChar1(c->LangCode, b);
}

bool trailByte(const DxfContext* c, uint8_t b)
{
    if (c->B->utf8)
        return b >= 0x80;
    return IsMulChar2(c->LangCode, b);
}

// Keeps the unread bytes and reads behind them; false at the end of input.
bool refill(DxfContext* c, size_t block)
{
    if (c->InputDone)
        return false;
    if (c->ReadBuffer.size() < block)
        c->ReadBuffer.resize(block);
    const size_t kept = c->ReadLen - c->ReadPos;
    if (kept && c->ReadPos)
        std::memmove(c->ReadBuffer.data(), c->ReadBuffer.data() + c->ReadPos, kept);
    c->ReadPos = 0;
    c->ReadLen = kept;
    const int got = VYR_FileRead(c->ReadBuffer.data() + kept, 1, block - kept, c->In,
                                 static_cast<long>(block - kept));
    if (got <= 0) {
        c->InputDone = true;
        return false;
    }
    c->ReadLen = kept + static_cast<size_t>(got);
    return true;
}

inline void append(DxfContext* c, uint8_t b)
{
    // The rest of an overlong line is read and dropped.
    if (c->Line.size() < kMaxLine)
        c->Line.push_back(static_cast<char>(b));
}

// Reads n bytes of a binary value into out; the count read.
size_t readBytes(DxfContext* c, std::string* out, size_t n)
{
    size_t done = 0;
    while (done < n) {
        if (c->ReadPos >= c->ReadLen && !refill(c, kBinaryBlock))
            break;
        const size_t take = std::min(n - done, c->ReadLen - c->ReadPos);
        out->append(reinterpret_cast<const char*>(c->ReadBuffer.data() + c->ReadPos), take);
        c->ReadPos += take;
        done += take;
    }
    return done;
}

enum ValueForm { kString, kChunk, kDouble, kInt8, kInt16, kInt32, kInt64, kOther };

// The value forms of the group codes that drawings of R14 and before use.
ValueForm formOf(int32_t code)
{
    if ((code >= 0 && code <= 9) || code == 100 || code == 102 || code == 105 ||
        (code >= 300 && code <= 309) || (code >= 320 && code <= 369) ||
        (code >= 390 && code <= 399) || (code >= 999 && code <= 1003) ||
        (code >= 1005 && code <= 1009))
        return kString;
    if ((code >= 310 && code <= 319) || code == 1004)
        return kChunk;
    if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) ||
        (code >= 210 && code <= 233) || (code >= 1010 && code <= 1059))
        return kDouble;
    if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) ||
        (code >= 270 && code <= 289) || (code >= 370 && code <= 389) ||
        (code >= 1060 && code <= 1070))
        return kInt16;
    if ((code >= 90 && code <= 99) || code == 1071)
        return kInt32;
    return kOther;
}

// The codes that AC1015 drawings added, or read differently: booleans are
// one byte, 160-169 are 8-byte integers, and layout names, colour names,
// transparencies and the like have forms of their own.
ValueForm formOfR2000(int32_t code)
{
    if ((code >= 410 && code <= 419) || (code >= 430 && code <= 439) ||
        (code >= 470 && code <= 481))
        return kString;
    if ((code >= 210 && code <= 239) || (code >= 460 && code <= 469))
        return kDouble;
    if (code >= 290 && code <= 299)
        return kInt8;
    if (code >= 400 && code <= 409)
        return kInt16;
    if ((code >= 420 && code <= 429) || (code >= 440 && code <= 459))
        return kInt32;
    if (code >= 160 && code <= 169)
        return kInt64;
    return formOf(code);
}

// "AC1015" and every later version name.
bool r2000Version(const std::string& v)
{
    return v.size() == 6 && v.compare(0, 2, "AC") == 0 && v.compare(2, 4, "1015") >= 0 &&
           v.find_first_not_of("0123456789", 2) == std::string::npos;
}

} // namespace

int ReadContent(DxfContext* c)
{
    c->Line.clear();
    bool any = false;
    for (;;) {
        while (c->ReadPos < c->ReadLen) {
            const uint8_t* buf = c->ReadBuffer.data();
            const uint8_t b = buf[c->ReadPos];
            const bool haveNext = c->ReadPos + 1 < c->ReadLen;
            if ((b == 13 || leadByte(c, b)) && !haveNext && !c->InputDone) {
                if (refill(c, kAsciiBlock))
                    continue;
            }
            const bool next = c->ReadPos + 1 < c->ReadLen;
            const uint8_t nb = next ? buf[c->ReadPos + 1] : 0;
            any = true;
            if (leadByte(c, b) && next && trailByte(c, nb)) {
                // A double-byte character is never a line end.
                append(c, b);
                append(c, nb);
                c->ReadPos += 2;
                continue;
            }
            if (b == 13) {
                if (next && nb == 10) {
                    c->ReadPos += 2;
                    ++c->RowNo;
                    return 1;
                }
                ++c->ReadPos; // a carriage return alone is dropped
                continue;
            }
            if (b == 10) {
                // Line feeds alone end lines in every build: files written
                // on Unix-like systems are as common as CR LF ones.
                ++c->ReadPos;
                ++c->RowNo;
                return 1;
            }
            append(c, b);
            ++c->ReadPos;
        }
        if (!refill(c, kAsciiBlock)) {
            if (!any)
                return 0;
            // The last line without a line end keeps all its bytes and
            // counts as a line, so the pairing stays right.
            ++c->RowNo;
            c->FF.EndFlag = 1;
            return 1;
        }
    }
}

int32_t CodeOfLine(const std::string& line, long long* value)
{
    size_t i = 0;
    while (i < line.size() && line[i] == ' ')
        ++i;
    *value = ParseLong(line.c_str() + i);
    const size_t n = line.size() - i;
    if (n == 0 || n > 4)
        return -1;
    if (n > 1 && line[i] == '0')
        return -1;
    int32_t v = 0;
    for (size_t k = i; k < line.size(); ++k) {
        const char ch = line[k];
        if (ch < '0' || ch > '9')
            return -1;
        v = v * 10 + (ch - '0');
    }
    return v;
}

int ReadGroup(DxfContext* c, int32_t* code)
{
    std::string raw;
    if (readBytes(c, &raw, 2) != 2)
        return QF_ERR_READ;
    const int32_t g = GetWord(reinterpret_cast<const uint8_t*>(raw.data()));
    *code = g;
    if (g > 1071)
        return QF_ERR_FORMAT;
    ++c->RowNo;
    c->Line.clear();
    const ValueForm form = c->R2000Forms ? formOfR2000(g) : formOf(g);
    switch (form) {
    case kString: {
        // Up to the NUL; the first 256 bytes are the value.
        for (;;) {
            if (c->ReadPos >= c->ReadLen && !refill(c, kBinaryBlock))
                break;
            const uint8_t b = c->ReadBuffer[c->ReadPos++];
            if (b == 0)
                break;
            if (c->Line.size() < kMaxBinaryString)
                c->Line.push_back(static_cast<char>(b));
        }
        break;
    }
    case kChunk: {
        std::string len;
        if (readBytes(c, &len, 1) != 1)
            return QF_ERR_READ;
        c->ChunkLen = static_cast<uint8_t>(len[0]);
        if (readBytes(c, &c->Line, c->ChunkLen) != c->ChunkLen)
            return QF_ERR_READ;
        break;
    }
    case kDouble:
        if (readBytes(c, &c->Line, 8) != 8)
            return QF_ERR_FORMAT;
        break;
    case kInt8:
        if (readBytes(c, &c->Line, 1) != 1)
            return QF_ERR_FORMAT;
        break;
    case kInt32:
        if (readBytes(c, &c->Line, 4) != 4)
            return QF_ERR_FORMAT;
        break;
    case kInt64:
        if (readBytes(c, &c->Line, 8) != 8)
            return QF_ERR_FORMAT;
        break;
    case kInt16:
    case kOther:
        if (readBytes(c, &c->Line, 2) != 2)
            return QF_ERR_FORMAT;
        break;
    }
    ++c->RowNo;
    // The drawing's version, the header's first variable, fixes the value
    // forms of the groups that follow it.
    if (g == 1 && c->VersionNext)
        c->R2000Forms = r2000Version(c->Line);
    c->VersionNext = g == 9 && c->Line == "$ACADVER";
    // A string in the drawing's code page, as an ASCII file's values are.
    if (form == kString) {
        const int st = TakeLine(c, g);
        if (st != QF_OK)
            return st;
    }
    return 1;
}

} // namespace vyrdxf
