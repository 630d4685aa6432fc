// cconv_bench: throughput of the converter in process, UTF-16 text into
// UTF-8 through cconvConvert with CR LF line ends, the way the filters
// call it.
//
//   cconv_bench [MEGABYTES] [RUNS]
//
// MEGABYTES of UTF-16 text (default 100) are made in memory, once for each
// kind of text below and in both byte orders, then converted in buffers of
// 1 MB (the converter record set up once, as a text sink does); the best
// of RUNS (default 5) is reported as source bytes per second. Each kind is
// measured on the direct path and, for comparison, on the ICU road
// (QUILLFRAME_CCONV_ICU_ONLY=1). Then the cost of one terminate-and-switch
// cycle, the Word filter's contract for each buffer, for a few output sets.
#include "vyr_comm.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kWords[] = {
    "alpha",      "bravo",  "charlie",   "delta",     "echo",  "foxtrot", "golf",     "hotel",
    "india",      "juliet", "kilo",      "lima",      "mike",  "oscar",   "document", "filter",
    "extraction", "text",   "paragraph", "benchmark", "tango", "victor",  "whiskey",  "zulu"};
const char16_t kJapanese[] = u"日本語の文書から本文を取り出す速さを測ります。";

enum class Kind { Mixed, Ascii, Japanese };

// Paragraphs of words ending in CR LF; Mixed puts a Japanese sentence in
// every 10th paragraph, as the Word benchmark document does.
std::u16string makeText(Kind kind, size_t units)
{
    std::u16string text;
    text.reserve(units + 256);
    uint32_t x = 12345;
    for (int para = 1; text.size() < units; ++para) {
        if (kind == Kind::Japanese || (kind == Kind::Mixed && para % 10 == 0)) {
            for (int k = 0; k < (kind == Kind::Japanese ? 3 : 1); ++k)
                text += kJapanese;
        }
        if (kind != Kind::Japanese) {
            for (int w = 0; w < 8 + para % 9; ++w) {
                x = x * 1103515245u + 12345u;
                const char* word = kWords[(x >> 8) % (sizeof kWords / sizeof *kWords)];
                if (w > 0)
                    text += u' ';
                for (const char* p = word; *p; ++p)
                    text += static_cast<char16_t>(*p);
            }
            text += u'.';
        }
        text += u"\r\n";
    }
    text.resize(units);
    return text;
}

std::vector<uint8_t> toBytes(const std::u16string& text, bool bigEndian)
{
    std::vector<uint8_t> out(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        out[2 * i + (bigEndian ? 0 : 1)] = static_cast<uint8_t>(text[i] >> 8);
        out[2 * i + (bigEndian ? 1 : 0)] = static_cast<uint8_t>(text[i]);
    }
    return out;
}

// Sets a record up for the output set out, CR LF line ends, on the direct
// paths or (icuOnly) the ICU road; exits when it cannot.
void setUp(CCONV_ENCODE& st, const char* out, bool icuOnly)
{
    if (icuOnly)
        setenv("QUILLFRAME_CCONV_ICU_ONLY", "1", 1);
    else
        unsetenv("QUILLFRAME_CCONV_ICU_ONLY");
    std::memset(&st, 0, sizeof st);
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.One = 1;
    opt.LineConv = 1;
    opt.LineEnd = 1;
    if (cconvInitConvert(&st, &opt, out) != 0) {
        std::fprintf(stderr, "cconv_bench: the converter cannot be set up for %s\n", out);
        std::exit(1);
    }
}

// Seconds for one pass over src; out receives the byte count produced.
double convertAll(const std::vector<uint8_t>& src, bool bigEndian, bool icuOnly, size_t* out)
{
    const size_t chunk = 1 << 20;
    std::vector<uint8_t> dst(chunk * 3 / 2 * 2 + 64);
    auto begin = std::chrono::steady_clock::now();
    CCONV_ENCODE st;
    setUp(st, "UTF-8", icuOnly);
    CCONV_SRCOPTION so = {bigEndian ? 1 : 0, 0, 1};
    if (cconvChgCharset(&st, &so, "UTF-16") != 0) {
        std::fprintf(stderr, "cconv_bench: the source cannot be set\n");
        std::exit(1);
    }
    size_t produced = 0;
    for (size_t at = 0; at < src.size();) {
        size_t n = std::min(chunk, src.size() - at);
        st.Src = src.data() + at;
        st.SrcPos = 0;
        st.SrcLen = static_cast<int32_t>(n);
        st.Dst = dst.data();
        st.Produced = 0;
        st.Room = static_cast<int32_t>(dst.size());
        cconvConvert(&st);
        if (st.SrcPos <= 0) {
            std::fprintf(stderr, "cconv_bench: no progress\n");
            std::exit(1);
        }
        produced += static_cast<size_t>(st.Produced);
        at += static_cast<size_t>(st.SrcPos);
    }
    cconvTermConvert(&st);
    *out = produced;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Microseconds per cycle of the Word filter's contract for each buffer:
// switch the source, convert a few characters, terminate.
double cycleMicros(const char* out, const char* in, bool icuOnly)
{
    CCONV_ENCODE st;
    setUp(st, out, icuOnly);
    static const char src[] = {0, 'a', 0, 'b', 0, '\r', 0, '\n', 0x30, 0x42};
    char dst[64];
    const int cycles = 20000;
    auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < cycles; ++i) {
        CCONV_SRCOPTION so = {1, 0, 1};
        cconvChgCharset(&st, &so, in);
        st.Src = src;
        st.SrcPos = 0;
        st.SrcLen = sizeof src;
        st.Dst = dst;
        st.Produced = 0;
        st.Room = sizeof dst;
        cconvConvert(&st);
        cconvTermConvert(&st);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() * 1e6 /
           cycles;
}

} // namespace

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 100.0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const size_t units = static_cast<size_t>(megabytes * 1024 * 1024 / 2);
    struct {
        Kind kind;
        const char* name;
    } kinds[] = {{Kind::Mixed, "mixed"}, {Kind::Ascii, "ascii"}, {Kind::Japanese, "japanese"}};
    std::printf("%.0f MB of UTF-16 text into UTF-8, CR LF line ends, 1 MB buffers, best of %d\n",
                megabytes, runs);
    for (const auto& k : kinds) {
        const std::u16string text = makeText(k.kind, units);
        for (bool big : {false, true}) {
            const std::vector<uint8_t> src = toBytes(text, big);
            for (bool icu : {false, true}) {
                double best = 1e30;
                size_t produced = 0;
                for (int r = 0; r < (icu ? 1 : runs); ++r)
                    best = std::min(best, convertAll(src, big, icu, &produced));
                std::printf("%-9s %s %-6s %8.1f ms %7.2f GB/s (%zu bytes out)\n", k.name,
                            big ? "BE" : "LE", icu ? "ICU" : "direct", best * 1000,
                            static_cast<double>(src.size()) / best / 1e9, produced);
            }
        }
    }
    std::printf("\nswitch source, convert 5 characters, terminate: microseconds per cycle\n");
    for (const char* out : {"UTF-8", "WINDOWS31J", "ChineseGBK"}) {
        double direct = cycleMicros(out, "UTF-16", false);
        double icu = cycleMicros(out, "UTF-16", true);
        std::printf("%-11s <- UTF-16  %6.2f us (ICU road %6.2f us)\n", out, direct, icu);
    }
    return 0;
}
