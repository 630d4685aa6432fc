/*
 * dtctText: is a file text, and in which encoding? The answer is the
 * converter's encoding probe (cconvChkEncode) over the start of the file,
 * turned into the encoding codes that format detection and the plain-text
 * filter share. A MacBinary-wrapped file is judged by its data fork.
 */
#include "vyr_comm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        return plainEightBit(p, n) ? kLatin1 : -1;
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
    return plainEightBit(p, n) ? kLatin1 : -1;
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
