// LMBCS text of the 1-2-3 workbooks: runs of one character set, the quoting
// of cell texts and the names of the converter's character sets.
#ifndef VYR_LOTUS_LMBCS_H
#define VYR_LOTUS_LMBCS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vyrlotus {

// Language index of a run: 0 is the document's code page, 10 ISO-8859-1 (the
// group runs); the others name the converter's character sets.
constexpr int kLanDocument = 0;
constexpr int kLanLatin1 = 10;
constexpr int kLanCount = 14;

// The LMBCS group-1 byte as its ISO-8859-1 code (128 where it has none).
uint8_t lmbcs01(uint8_t byte);
bool IsMblead(int langCode, uint8_t byte);
// The group of the control characters: 0x0F and one operand byte.
constexpr uint8_t kLmbcsControlGroup = 0x0F;
// The control character an operand of that group stands for (0x21-0x3F
// for U+0001-U+001F), -1 for the others (NUL, which would end the text,
// and the C1 controls no text shows).
int lmbcsControl(uint8_t operand);

// Character set of the document's code page, and whether it is double-byte.
const char* GetString_123(int langCode, bool* doubleByte);
// Character set of a language index, or "" outside the table.
const char* GetLanName(int index);

// Receives one decoded run with its language index; a non-zero return ends
// the decoding with that status.
using LmbcsSink = std::function<int(const std::string& run, int index)>;

struct LmbcsOptions {
    int langCode = 0;
    int codeByte = 0; // the workbook's code byte; below 16 maps 0x81-0xFF by group 1
    // With the walk limit, more than this many steps end the decoding with 3006.
    bool walkLimit = false;
    // Receives the decoder's trace line; may be empty.
    std::function<void(const char*)> log;
};

// Cuts LMBCS bytes into runs and hands each to the sink. Returns 0, the
// sink's status, or 3006 past the walk limit.
int ReadLmbcs(const uint8_t* text, size_t length, const LmbcsOptions& opt, const LmbcsSink& sink);

// The quoted form of a cell text: in double quotes, line feeds dropped,
// double quotes after a backslash, double-byte characters kept whole.
std::string Filter(const std::string& run, int langCode);

} // namespace vyrlotus

#endif
