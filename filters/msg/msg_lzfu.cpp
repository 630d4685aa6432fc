// The compressed RTF decoder: the LZ77 form of the Rich Text Format
// Compression Algorithm, a 4096-byte ring dictionary that starts with a
// fixed RTF prologue.
#include "msg_internal.h"

#include <algorithm>
#include <new>

namespace vyrmsg {

namespace {

// The dictionary's initial contents, 207 bytes.
const char kPrologue[] =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern "
    "\\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0"
    "\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(sizeof kPrologue - 1 == 207, "the dictionary prologue is 207 bytes");

constexpr size_t kHeader = 16;
constexpr uint32_t kRing = 4096;

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

std::string lzfu_decompress(const uint8_t* src, size_t avail, uint32_t* rawSize, bool* ok)
{
    *ok = true;
    *rawSize = 0;
    std::string out;
    if (avail < 8) {
        out = "}}";
        return out;
    }
    const uint32_t compSize = le32(src);
    *rawSize = le32(src + 4);
    // The data ends where the header says, and never behind what was read.
    const uint64_t bound = std::min<uint64_t>(compSize, avail);
    // The output never grows past RawSize, whatever the data asks for.
    const uint64_t cap = *rawSize;
    try {
        out.reserve(static_cast<size_t>(std::min<uint64_t>(cap, 8 * bound + 64)) + 2);
        uint8_t dict[kRing] = {};
        std::memcpy(dict, kPrologue, sizeof kPrologue - 1);
        uint32_t wpos = sizeof kPrologue - 1;
        const uint8_t* data = src + kHeader;
        uint64_t di = 0;
        bool full = false;
        auto emit = [&](uint8_t b) {
            if (out.size() >= cap) {
                full = true;
                return;
            }
            out += static_cast<char>(b);
            dict[wpos] = b;
            wpos = (wpos + 1) % kRing;
        };
        if (bound > 17) {
            while (di + 17 < bound && !full) {
                const uint8_t control = data[di++];
                for (int bit = 0; bit < 8 && di + 17 < bound && !full; ++bit) {
                    if (!(control & (1u << bit))) {
                        emit(data[di++]);
                        continue;
                    }
                    const uint32_t word = static_cast<uint32_t>(data[di]) << 8 | data[di + 1];
                    di += 2;
                    uint32_t rpos = word >> 4;
                    const uint32_t len = (word & 0xF) + 2;
                    for (uint32_t k = 0; k < len && !full; ++k) {
                        const uint8_t b = dict[rpos];
                        rpos = (rpos + 1) % kRing;
                        emit(b);
                    }
                }
            }
        }
        out += "}}";
    } catch (const std::bad_alloc&) {
        *ok = false;
        out.clear();
    }
    return out;
}

} // namespace vyrmsg
