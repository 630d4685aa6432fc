// Character sets, the output writer and the text helpers of the Outlook
// message filter: the source charset chosen once per message, every text
// converted from it (8-bit text) or from UTF-16LE into the caller's set,
// and one writer that counts bytes against the size limit.
#include "msg_internal.h"
#include "vyr_oscomm.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace vyrmsg {

namespace {

struct Alias {
    const char* alias;
    const char* group;
};

// Shift_JIS and its aliases read as the converter's WINDOWS31J, the set
// mail programs write under those names.
const Alias kAliases[] = {
    {"csGB2312", "ChineseGBK"},
    {"GB2312", "ChineseGBK"},
    {"gb2312", "ChineseGBK"},
    {"Extended_UNIX_Code_Packed_Format_for_Japanese", "EUC-JP"},
    {"csEUCPkdFmtJapanese", "EUC-JP"},
    {"EUC-JP", "EUC-JP"},
    {"KS_C_5601-1987", "KoreanKSC"},
    {"ks_c_5601-1987", "KoreanKSC"},
    {"csBig5", "ChineseBIG5"},
    {"Big5", "ChineseBIG5"},
    {"UTF-8", "UTF-8"},
    {"UTF-16", "UTF-16"},
    {"Windows-31J", "WINDOWS31J"},
    {"csWindows31J", "WINDOWS31J"},
    {"Extended_UNIX_Code_Fixed_Width_for_Japanese", "EUC-JP-FIX"},
    {"csEUCFixWidJapanese", "EUC-JP-FIX"},
    {"Shift_JIS", "WINDOWS31J"},
    {"MS_Kanji", "WINDOWS31J"},
    {"csShiftJIS", "WINDOWS31J"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"csISO2022JP", "ISO-2022-JP"},
    {"ISO-10646-UCS-2", "ISO-10646-UCS-2"},
    {"csUnicode", "ISO-10646-UCS-2"},
    {"ISO-10646-UCS-4", "ISO-10646-UCS-4"},
    {"csUCS4", "ISO-10646-UCS-4"},
    {"ISO-8859-1:1987", "ISO-8859-1"},
    {"csISOLatin1", "ISO-8859-1"},
    {"CP819", "ISO-8859-1"},
    {"IBM819", "ISO-8859-1"},
    {"l1", "ISO-8859-1"},
    {"ISO-8859-1", "ISO-8859-1"},
    {"latin1", "ISO-8859-1"},
    {"iso-ir-100", "ISO-8859-1"},
};

struct Language {
    const char* key;
    const char* group;
};

const Language kLanguages[] = {
    {"Japanese", "Shift_JIS"}, {"Simplified Chinese", "ChineseGBK"},
    {"cn", "ChineseGBK"},      {"Traditional Chinese", "ChineseBIG5"},
    {"tw", "ChineseBIG5"},     {"Korean", "KoreanKSC"},
    {"ko", "KoreanKSC"},       {"English", "ISO-8859-1"},
    {"en", "ISO-8859-1"},
};

struct CodePage {
    uint16_t cp;
    const char* group;
};

// Code page 1252 is the Windows set, not ISO-8859-1: its 0x80..0x9F are
// the quotation marks, dashes and the euro sign Outlook writes.
const CodePage kCodePages[] = {
    {932, "Shift_JIS"}, {936, "ChineseGBK"},    {950, "ChineseBIG5"},
    {949, "KoreanKSC"}, {1252, "windows-1252"}, {65001, "UTF-8"},
};

// The 8-bit sets of Windows code pages beyond the table, by the numbers
// Windows gives them; empty for any other number.
std::string codePageSet(uint16_t cp)
{
    if (cp == 874)
        return "windows-874";
    if (cp >= 1250 && cp <= 1258)
        return "windows-" + std::to_string(cp);
    if (cp == 20866)
        return "KOI8-R";
    if (cp == 21866)
        return "KOI8-U";
    if (cp >= 28591 && cp <= 28599)
        return "ISO-8859-" + std::to_string(cp - 28590);
    if (cp == 28603)
        return "ISO-8859-13";
    if (cp == 28605)
        return "ISO-8859-15";
    if (cp == 28606)
        return "ISO-8859-16";
    return std::string();
}

// A set of one byte per unit that the converter reads under this name.
// ASCII is not counted: text declared so holds Latin-1 letters all the same.
bool readableEightBitSet(const char* name)
{
    char own[64] = {};
    if (!name[0] || VYR_GetGroupCharWidth(name) != 1 ||
        (VYR_GetGroupName(name, own, sizeof own) > 0 && std::strcmp(own, "US-ASCII") == 0))
        return false;
    return qfmail::converterReads(name);
}

void setField(char* dst, size_t room, const char* src)
{
    size_t n = std::min(std::strlen(src), room - 1);
    std::memmove(dst, src, n);
    dst[n] = '\0';
}

bool languageGroup(const char* lang, char* group, size_t room)
{
    for (const Language& l : kLanguages) {
        if (std::strncmp(lang, l.key, std::strlen(l.key)) == 0) {
            setField(group, room, l.group);
            return true;
        }
    }
    return false;
}

qfmail::ConvSpec textSpec(const MsgCtx* c, bool unicode)
{
    qfmail::ConvSpec s;
    s.dstSet = c->ti.GroupName;
    s.dstBigEndian = c->ti.bBigEndian;
    s.one = 1;
    s.lineConv = 1;
    s.lineEnd = static_cast<int32_t>(c->opt[9]);
    s.srcSet = unicode ? "ISO-10646-UCS-2" : c->srcCharset;
    s.srcOpt = unicode ? CCONV_SRCOPTION{0, 0, 1} : CCONV_SRCOPTION{1, 0, 1};
    return s;
}

bool startOfOutput(MsgCtx* c)
{
    if (c->convStarted)
        return false;
    c->convStarted = 1;
    return true;
}

int writeOut(MsgCtx* c, const char* p, size_t n, FILE* out, int streamFlag)
{
    if (n == 0)
        return QF_OK;
    if (c->streamMode && streamFlag) {
        while (n > 0) {
            uint32_t k = static_cast<uint32_t>(std::min<size_t>(n, 1u << 30));
            if (VYR_WriteStream(c->outStream, k, p) != 0) {
                c->writeFailed = QF_ERR_WRITE;
                return QF_ERR_WRITE;
            }
            p += k;
            n -= k;
        }
        return QF_OK;
    }
    if (!out || std::fwrite(p, 1, n, out) != n) {
        c->writeFailed = QF_ERR_WRITE;
        return QF_ERR_WRITE;
    }
    return QF_OK;
}

} // namespace

std::string propName(const char* tag, TextKind kind)
{
    return std::string("__substg1.0_") + tag + (kind == kUtf16 ? "001F" : "001E");
}

Stream openProp(tag_VYR_STORAGE* st, const char* tag, TextKind kind)
{
    return Stream(st, propName(tag, kind).c_str());
}

void initGroupName(const char* name, char* group, size_t room)
{
    for (const Alias& a : kAliases) {
        const size_t n = std::strlen(a.alias);
        // A name that continues an alias with a digit is another set
        // (ISO-8859-15 is not ISO-8859-1).
        if (std::strncmp(name, a.alias, n) == 0 &&
            !std::isdigit(static_cast<unsigned char>(name[n]))) {
            setField(group, room, a.group);
            return;
        }
    }
    setField(group, room, name);
}

namespace {

// The low 16 bits of the value of a 4-byte property of the message's
// property stream, found by its tag's id and the low half of its flags
// (readable 2, and writable 4 when flagsLow is 6): the id 0x3FDE with
// flags 6 reads DE 3F 06 00.
bool propertyValue(tag_VYR_STORAGE* st, uint16_t id, uint16_t flagsLow, uint16_t* value)
{
    Stream p(st, "__properties_version1.0");
    if (!p)
        return false;
    uint8_t b[4];
    if (p.read(b, 2) < 2)
        return false;
    const uint32_t wanted = static_cast<uint32_t>(flagsLow) << 16 | id;
    for (uint32_t steps = 0; steps < (1u << 24); ++steps) {
        if (p.read(b, 4) < 2)
            return false;
        const uint32_t w = static_cast<uint32_t>(b[0]) | b[1] << 8 | b[2] << 16 |
                           static_cast<uint32_t>(b[3]) << 24;
        if (p.read(b, 2) < 2)
            return false;
        if (w == wanted) {
            if (p.read(b, 2) < 2)
                return false;
            *value = static_cast<uint16_t>(b[0] | b[1] << 8);
            return true;
        }
        if (p.read(b, 2) < 2)
            return false;
    }
    return false;
}

// The code pages of UTF-16 and UTF-32 in either byte order.
bool widerUnitsPage(uint16_t cp)
{
    return cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001;
}

// The 8-bit set of a code page, or empty.
std::string eightBitPageSet(uint16_t cp)
{
    if (widerUnitsPage(cp))
        return std::string();
    for (const CodePage& c : kCodePages)
        if (c.cp == cp)
            return c.group;
    const std::string set = codePageSet(cp);
    return readableEightBitSet(set.c_str()) ? set : std::string();
}

} // namespace

const char* eightBitFallback(tag_VYR_STORAGE* st, std::string& keep)
{
    // The message code page (0x3FFD, readable or also writable) names the
    // set of the sender's 8-bit strings when the Internet one is Unicode.
    uint16_t cp = 0;
    if (propertyValue(st, 0x3FFD, 6, &cp) || propertyValue(st, 0x3FFD, 2, &cp))
        keep = eightBitPageSet(cp);
    if (keep.empty())
        keep = "windows-1252";
    return keep.c_str();
}

void initsCodeName(tag_VYR_STORAGE* st, const TEXTINFO_V5* ti, char* group, size_t room,
                   bool declared)
{
    // The caller's language stands in for a set the message does not
    // declare; it never overrides one the message declares.
    if (!declared)
        languageGroup(ti->DefLangName, group, room);
    // The Internet code page is property 0x3FDE.
    uint16_t cp = 0;
    if (!propertyValue(st, 0x3FDE, 6, &cp))
        return;
    // A Unicode code page says how the message's Unicode strings are
    // written, which are UTF-16LE whatever it says: the 8-bit strings are
    // in another set.
    if (widerUnitsPage(cp)) {
        if (!declared) {
            std::string keep;
            setField(group, room, eightBitFallback(st, keep));
        }
        return;
    }
    const std::string set = eightBitPageSet(cp);
    if (!set.empty()) {
        setField(group, room, set.c_str());
        return;
    }
    if (!declared)
        languageGroup(ti->DefLangName, group, room);
}

void chooseSourceCharset(MsgCtx* c, tag_VYR_STORAGE* st, TextKind kind, bool)
{
    char name[64] = {};
    Stream html = openProp(st, "1013", kind);
    if (html && kind == kEightBit) {
        std::vector<char> buf(kWorkBuffer, '\0');
        char line[528] = {};
        if (GetLineOfStream(html, buf.data(), "charset=", line, sizeof line)) {
            // The charset token behind "charset=", without the quotation
            // mark or the rest of the tag that follow it on the line.
            const char* p = line + 8;
            if (*p == '"' || *p == '\'')
                ++p;
            size_t n = 0;
            while (p[n] && n < sizeof name - 1 &&
                   (std::isalnum(static_cast<unsigned char>(p[n])) || std::strchr("-_.:", p[n])))
                ++n;
            std::memcpy(name, p, n);
        }
    }
    html.close();
    const bool named = name[0] != '\0';
    if (!named)
        setField(name, sizeof name, c->ti.GroupName);
    char group[64] = {};
    initGroupName(name, group, sizeof group);
    initsCodeName(st, &c->ti, group, sizeof group, named && readableEightBitSet(group));
    if (!group[0])
        setField(group, sizeof group, c->ti.GroupName);
    // 8-bit string properties are never read in a set of wider units (the
    // caller's output set may be one).
    if (VYR_GetGroupCharWidth(group) != 1) {
        std::string keep;
        setField(group, sizeof group, eightBitFallback(st, keep));
    }
    setField(c->srcCharset, sizeof c->srcCharset, group);
}

int myfwrite(MsgCtx* c, const void* bytes, size_t n, FILE* out, int streamFlag)
{
    const char* p = static_cast<const char*>(bytes);
    auto count = [c](size_t k) {
        // The count runs with or without a limit: a parent that continues
        // it reads it back from the FEN.
        c->bytesWritten += k;
        if ((c->opt[3] || (c->option1() & kOpt1Count)) && c->fen)
            c->fen->OutBytes = static_cast<int64_t>(c->bytesWritten);
    };
    if (!c->opt[5]) {
        count(n);
        return writeOut(c, p, n, out, streamFlag);
    }
    if (c->limitHit)
        return QF_ERR_LIMIT;
    if (c->bytesWritten >= c->sizeLimit) {
        c->limitHit = 1;
        return QF_ERR_LIMIT;
    }
    const uint64_t room = c->sizeLimit - c->bytesWritten;
    size_t k = n;
    int st = QF_OK;
    if (n > room) {
        const int r = static_cast<int>(std::min<uint64_t>(room, INT_MAX - 64));
        const int m = static_cast<int>(std::min<size_t>(n, static_cast<size_t>(r) + 16));
        k = static_cast<size_t>(std::max(0, CutStr(p, m, r, &c->ti)));
        st = QF_ERR_LIMIT;
        c->limitHit = 1;
    }
    int w = writeOut(c, p, k, out, streamFlag);
    count(k);
    return w != QF_OK ? w : st;
}

namespace {

int writeConverted(MsgCtx* c, const qfmail::ConvSpec& spec, const void* text, size_t n, FILE* out,
                   int streamFlag)
{
    if (n == 0)
        return 0;
    if (n > static_cast<size_t>(INT_MAX - 16))
        return 0;
    const bool sos = startOfOutput(c);
    std::string converted;
#if QF_MSG_SECOND_BUILD
    // The second build converts the text as it stands, control codes too.
    c->conv.convert(spec, text, n, sos, converted);
#else
    std::string copy(n + 16, '\0');
    int kept =
        VYR_CopyStripControlCode(&copy[0], text, static_cast<int>(n),
                                 VYR_GetGroupCharWidth(spec.srcSet.c_str()), spec.srcOpt.BigEndian);
    if (kept > 0)
        c->conv.convert(spec, copy.data(), static_cast<size_t>(kept), sos, converted);
#endif
    if (!converted.empty())
        myfwrite(c, converted.data(), converted.size(), out, streamFlag);
    return static_cast<int>(std::min<size_t>(converted.size(), INT_MAX));
}

} // namespace

int WriteStrToFile(MsgCtx* c, const void* text, size_t n, FILE* out, int streamFlag, int unicode)
{
    return writeConverted(c, textSpec(c, unicode != 0), text, n, out, streamFlag);
}

int writeLabel(MsgCtx* c, const char* label, FILE* out)
{
    // The filter's own labels are ASCII, whatever set the message's text is in.
    qfmail::ConvSpec spec = textSpec(c, false);
    spec.srcSet = "ISO-8859-1";
    return writeConverted(c, spec, label, std::strlen(label), out, 0);
}

int WriteCRLFToFile(MsgCtx* c, FILE* out, int streamFlag)
{
    if (c->ti.Option & (0x4000000 | 0x8000000)) {
        int st = myfwrite(c, "", 1, out, streamFlag);
        if (st != QF_OK)
            return st;
    }
    qfmail::ConvSpec s = textSpec(c, false);
    s.one = 0;
    s.srcSet = "ISO-8859-1";
    s.srcOpt = {1, 0, 1};
    std::string le;
    if (!c->conv.convert(s, "\r", 1, startOfOutput(c), le) || le.empty())
        return QF_OK;
    return myfwrite(c, le.data(), le.size(), out, streamFlag);
}

int writeStream2File(MsgCtx* c, FILE* out, Stream& s, char* buf, TextKind kind)
{
    if (!s)
        return 1;
    s.rewind();
#if QF_MSG_SECOND_BUILD
    // Chunks of 512 bytes; a character cut by a chunk waits for the next.
    // The last, short chunk loses one trailing NUL character.
    const qfmail::ConvSpec spec = textSpec(c, kind == kUtf16);
    if (!c->conv.begin(spec, startOfOutput(c)))
        return 1;
    std::string pending, converted;
    for (;;) {
        int got = s.read(buf, 512);
        if (got <= 0)
            break;
        size_t n = static_cast<size_t>(got);
        const bool last = got < 512;
        if (last) {
            if (kind == kUtf16 && n >= 2 && buf[n - 1] == 0 && buf[n - 2] == 0)
                n -= 2;
            else if (kind == kEightBit && buf[n - 1] == 0)
                n -= 1;
        }
        pending.append(buf, n);
        converted.clear();
        size_t used = 0;
        c->conv.feed(pending.data(), pending.size(), converted, &used);
        pending.erase(0, used);
        if (!converted.empty())
            myfwrite(c, converted.data(), converted.size(), out, 0);
        if (last)
            break;
    }
#else
    (void)buf;
    const uint64_t size = s.size();
    if (size == 0)
        return 1;
    std::string whole;
    try {
        whole = s.readUpTo(size);
    } catch (...) {
        return 1; // no buffer: nothing is written
    }
    WriteStrToFile(c, whole.data(), whole.size(), out, 0, kind == kUtf16);
#endif
    return 1;
}

size_t strlenWord(const char* text, size_t maxUnits)
{
    size_t n = 0;
    while (n < maxUnits && (text[2 * n] || text[2 * n + 1]))
        ++n;
    return n;
}

int countSeparators(const char* text, TextKind kind, size_t maxBytes)
{
    int n = 0;
    if (kind == kEightBit) {
        for (size_t i = 0; i < maxBytes && text[i]; ++i)
            n += text[i] == ';';
    } else {
        for (size_t i = 0; i + 1 < maxBytes && (text[i] || text[i + 1]); i += 2)
            n += text[i] == ';' && text[i + 1] == 0;
    }
    return n;
}

size_t GetLineOfSubStr(const char* text, size_t textBytes, const char* pattern, TextKind kind,
                       char* out, size_t room)
{
    const size_t plen = std::strlen(pattern);
    if (kind == kEightBit) {
        const size_t len = strnlen(text, textBytes);
        const char* p = static_cast<const char*>(memmem(text, len, pattern, plen));
        if (!p)
            return SIZE_MAX;
        size_t n = 0;
        while (p + n < text + len && n + 1 < room && p[n] != '\r' && p[n] != '\n')
            out[n] = p[n], ++n;
        return n;
    }
    // UTF-16LE: the pattern's characters as units.
    const size_t units = strlenWord(text, textBytes / 2);
    for (size_t i = 0; i + plen <= units; ++i) {
        bool match = true;
        for (size_t k = 0; k < plen && match; ++k)
            match = text[2 * (i + k)] == pattern[k] && text[2 * (i + k) + 1] == 0;
        if (!match)
            continue;
        size_t n = 0;
        while (i + n < units && 2 * n + 3 < room && text[2 * (i + n)] != '\r' &&
               text[2 * (i + n)] != '\n') {
            out[2 * n] = text[2 * (i + n)];
            out[2 * n + 1] = text[2 * (i + n) + 1];
            ++n;
        }
        return n;
    }
    return SIZE_MAX;
}

bool GetLineOfStream(Stream& s, char* buf, const char* pattern, char* out, size_t room)
{
    // A window of 2048 bytes over the stream; its last 512 bytes stay when
    // it moves on, so that a pattern cut by the move is still found.
    s.rewind();
    std::memset(buf, 0, 2049);
    int got = s.read(buf, 2048);
    if (got <= 0)
        return false;
    size_t have = static_cast<size_t>(got);
    for (uint32_t steps = 0; steps < (1u << 24); ++steps) {
        buf[have] = '\0';
        if (GetLineOfSubStr(buf, have, pattern, kEightBit, out, room) != SIZE_MAX)
            return true;
        if (have < 2048)
            return false;
        std::memmove(buf, buf + 1536, 512);
        std::memset(buf + 512, 0, 1537);
        got = s.read(buf + 512, 1536);
        if (got <= 0)
            return false;
        have = 512 + static_cast<size_t>(got);
    }
    return false;
}

std::string itoch(uint32_t value)
{
    char b[9];
    std::snprintf(b, sizeof b, "%08X", value);
    return b;
}

} // namespace vyrmsg
