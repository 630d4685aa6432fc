/*
 * dtctText: is a file text, and in which encoding? The answer is the
 * converter's encoding probe (cconvChkEncode) over the start of the file,
 * turned into the encoding codes that format detection and the plain-text
 * filter share. A MacBinary-wrapped file is judged by its data fork.
 * Beside the 8-bit code 0x200, bit 16 (0x10000) says that the text reads
 * best as windows-1254 (Turkish) and bit 17 (0x20000) as windows-874
 * (Thai), by the letters each decoding yields; the low 16 bits stay those
 * of 8-bit text, which format detection reads.
 */
#include "vyr_comm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The start of the file that decides; the same window format detection
// reads.
constexpr int kSample = 8192;

enum : int32_t {
    kUtf8 = 0x2,
    kUtf16 = 0x4,
    kUtf16Marked = 0x8,
    kUcs4 = 0x10,
    kIso2022Jp = 0x20,
    kEucJp = 0x40,
    kShiftJis = 0x100,
    kLatin1 = 0x200,
    kGbk = 0x400,
    kBig5 = 0x800,
    kKsc = 0x1000,
    kOtherEscapes = 0x4000,
    // Beside kLatin1: the 8-bit set that reads the text best, where it is
    // not windows-1252 (the low 16 bits stay those of 8-bit text, for
    // format detection).
    kEightBitWindows1254 = 0x10000,
    kEightBitWindows874 = 0x20000,
    kOrderKnown = 0x40000000,
    kBigEndian = 0x20000000
};

struct Name {
    const char* probe; // cconvChkEncode's name
    int32_t code;
};

const Name kNames[] = {
    {"UTF-8", kUtf8},
    {"US-ASCII", kUtf8},
    {"ISO-2022-JP", kIso2022Jp},
    {"EUC-JP", kEucJp},
    {"WINDOWS31J", kShiftJis},
    {"ChineseGBK", kGbk},
    {"ChineseBIG5", kBig5},
    {"KoreanKSC", kKsc},
    {"ISO-2022-KR", kOtherEscapes},
    {"ISO-2022-CN", kOtherEscapes},
};

// Reads up to n bytes from the start of a regular file; -1 when it is none
// or cannot be read. A FIFO or device is never opened for reading.
int readStart(const char* path, unsigned char* buf, int n, int64_t* size)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    *size = static_cast<int64_t>(st.st_size);
    int got = 0;
    while (got < n) {
        ssize_t r = read(fd, buf + got, static_cast<size_t>(n - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            close(fd);
            return -1;
        }
        if (r == 0)
            break;
        got += static_cast<int>(r);
    }
    close(fd);
    return got;
}

uint32_t be32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A MacBinary header (the Mac file wrapper that carries a file's type and
// resource fork to other systems): the text is its data fork, which starts
// right after the 128-byte header. The length of the fork, or 0.
int64_t macBinaryData(const unsigned char* h, int n, int64_t fileSize)
{
    if (n < 128 || h[0] != 0 || h[1] < 1 || h[1] > 63 || h[74] != 0 || h[81] > 136 || h[82] != 0 ||
        h[83] != 0)
        return 0;
    for (int i = 0; i < h[1]; ++i)
        if (h[2 + i] == 0)
            return 0;
    const int32_t data = static_cast<int32_t>(be32(h + 83));
    const int32_t resource = static_cast<int32_t>(be32(h + 87));
    if (data <= 0 || resource < 0 || int64_t(data) + resource > fileSize)
        return 0;
    return data;
}

// 8-bit text the probe does not name: no NUL and hardly a control code.
bool plainEightBit(const unsigned char* p, int n)
{
    int controls = 0;
    for (int i = 0; i < n; ++i) {
        unsigned char b = p[i];
        if (b == 0)
            return false;
        if ((b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D && b != 0x0C && b != 0x1B) ||
            b == 0x7F)
            ++controls;
    }
    return static_cast<int64_t>(controls) * 50 <= n;
}

// How well one 8-bit set reads a text, by the letters its decoding yields:
// each letter a byte above 0x7F gives counts by how common it is in the
// languages written in that set, within words of one script. Thai letters
// stand in words of their own; a Latin word of three or more letters
// beyond ASCII holds at least as many ASCII letters. A Thai text read as windows-1252 gives words
// of accented letters alone; a Latin text read as windows-874 gives Thai letters inside Latin
// words; a Turkish text read as windows-1252 gives the Icelandic letters eth, thorn and y acute
// where Turkish has its dotless i, g breve and s cedilla. Bytes the set leaves undefined, and the
// C1 controls, count against it.
struct EightBitSet {
    const char* icu;
    int32_t flag;
    const char16_t* rare; // letters it holds that its languages seldom use
    double rareWeight;    // what one of them counts
};

const EightBitSet kEightBitSets[] = {
    // Eth, thorn and y acute: Icelandic alone among its languages.
    {"windows-1252", 0, u"\u00D0\u00F0\u00DE\u00FE\u00DD\u00FD", 0.25},
    // Turkish has none of the acute vowels, ae or eth of its neighbours:
    // they tell a text in windows-1252 that has eth and thorn.
    {"windows-1254", kEightBitWindows1254,
     u"\u00C1\u00E1\u00C9\u00E9\u00CD\u00ED\u00D3\u00F3\u00DA\u00FA\u00C6\u00E6", -1.0},
    {"windows-874", kEightBitWindows874, u"", 0.0},
};

bool contains(const char16_t* set, UChar32 c)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

double readingScore(const EightBitSet& set, const unsigned char* p, int n)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(set.icu, &err);
    if (U_FAILURE(err)) {
        if (cnv)
            ucnv_close(cnv);
        return -1e9;
    }
    // Byte by byte: the three sets give one character per byte.
    double score = 0, word = 0;
    int ascii = 0, latin = 0, thai = 0;
    auto endWord = [&]() {
        // A word mixing scripts, or a Latin word of accented letters alone,
        // is no word of any language.
        if ((thai > 0 && (ascii > 0 || latin > 0)) || (latin >= 3 && latin > ascii))
            score -= latin + thai;
        else
            score += word;
        word = 0;
        ascii = latin = thai = 0;
    };
    for (int i = 0; i < n; ++i) {
        UChar32 c = p[i];
        if (c >= 0x80) {
            const char* src = reinterpret_cast<const char*>(p + i);
            UChar u[2];
            UChar* t = u;
            err = U_ZERO_ERROR;
            ucnv_toUnicode(cnv, &t, u + 2, &src, src + 1, nullptr, true, &err);
            c = (U_SUCCESS(err) && t > u) ? u[0] : 0xFFFD;
        }
        if (c < 0x80) {
            if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
                ++ascii;
                continue;
            }
            endWord();
            continue;
        }
        // Undefined bytes (ICU gives some of them private-use code points).
        if (c == 0xFFFD || (c >= 0x80 && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF)) {
            endWord();
            score -= 2;
            continue;
        }
        // Every character of the Thai block (its vowel and tone marks,
        // digits and signs too) belongs to a Thai word.
        if (c >= 0x0E00 && c <= 0x0E7F) {
            ++thai;
        } else if (u_isalpha(c)) {
            ++latin;
        } else {
            endWord();
            continue;
        }
        word += contains(set.rare, c) ? set.rareWeight : 1.0;
    }
    endWord();
    ucnv_close(cnv);
    return score;
}

// The flag of the 8-bit set that reads an unnamed 8-bit text best;
// windows-1252 (no flag) where none reads it better.
int32_t bestEightBitSet(const unsigned char* p, int n)
{
    const EightBitSet* best = &kEightBitSets[0];
    double bestScore = readingScore(*best, p, n);
    for (const EightBitSet& set : kEightBitSets) {
        const double score = readingScore(set, p, n);
        if (score > bestScore) {
            best = &set;
            bestScore = score;
        }
    }
    return best->flag;
}

int32_t classify(const unsigned char* p, int n, int langCode)
{
    if (n == 0)
        return kUtf8; // an empty file is text with nothing in it
    CCONV_ENCODE probe;
    std::memset(&probe, 0, sizeof probe);
    probe.Sample = p;
    probe.SampleLen = n;
    probe.Word4 = langCode > 0 ? langCode : 0;
    if (!cconvChkEncode(&probe))
        return plainEightBit(p, n) ? kLatin1 | bestEightBitSet(p, n) : -1;
    const int32_t order = kOrderKnown | (probe.BigEndian ? kBigEndian : 0);
    if (std::strcmp(probe.Name, "UTF-16") == 0) {
        bool marked = n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF));
        return (marked ? kUtf16Marked : kUtf16) | order;
    }
    if (std::strcmp(probe.Name, "ISO-10646-UCS-4") == 0)
        return kUcs4 | order;
    for (const Name& name : kNames)
        if (std::strcmp(probe.Name, name.probe) == 0)
            return name.code;
    return plainEightBit(p, n) ? kLatin1 | bestEightBitSet(p, n) : -1;
}

// The language a caller names in the area (the plain-text filter passes
// DefLangName there, format detection its working area, which names none).
int languageOf(const char* area)
{
    // Every name of a language is short: a longer text names none.
    if (!area || strnlen(area, 32) == 32)
        return 0;
    return VYR_GetLangCode(area);
}

} // namespace

extern "C" int32_t dtctText(const char* path, const char* area)
{
    if (!path || !*path)
        return -1;
    // The header of a MacBinary file and a full sample of its data fork.
    unsigned char sample[128 + kSample];
    int64_t fileSize = 0;
    int n = readStart(path, sample, sizeof sample, &fileSize);
    if (n < 0)
        return -1;
    const unsigned char* text = sample;
    if (int64_t fork = macBinaryData(sample, n, fileSize)) {
        text = sample + 128;
        n = static_cast<int>(std::min<int64_t>(fork, n - 128));
    } else {
        n = std::min(n, kSample);
    }
    try {
        return classify(text, n, languageOf(area));
    } catch (...) {
        return -1;
    }
}
