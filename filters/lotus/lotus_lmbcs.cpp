// LMBCS decoding and quoting of the 1-2-3 filters.
#include "lotus_lmbcs.h"

#include "lotus_numfmt.h"

namespace vyrlotus {
namespace {

// Code page 850 bytes as ISO-8859-1 codes; 0x80 marks a character that
// ISO-8859-1 lacks. Below 0x80 only the four group-1 accents are defined.
const uint8_t kLmbcs01[256] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0xA8, 0x80, 0x80, 0x80, 0x80, 0xB4, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xA0, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xAF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xF8, 0xA3, 0xD8, 0xD7, 0x80,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0xAE, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x80, 0x80, 0x80, 0x80, 0x80, 0xC1, 0xC2, 0xC0, 0xA9, 0x80, 0x80, 0x80, 0x80, 0xA2, 0xA5, 0x80,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xE3, 0xC3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xA4,
    0xF0, 0xD0, 0xCA, 0xCB, 0xC8, 0x80, 0xCD, 0xCE, 0xCF, 0x80, 0x80, 0x80, 0x80, 0xA6, 0xCC, 0x80,
    0xD3, 0xDF, 0xD4, 0xD2, 0xF5, 0xD5, 0xB5, 0xFE, 0xDE, 0xDA, 0xDB, 0xD9, 0xFD, 0xDD, 0x80, 0x80,
    0xAD, 0xB1, 0x80, 0xBE, 0xB6, 0xA7, 0xF7, 0xB8, 0xB0, 0x80, 0xB7, 0xB9, 0xB3, 0xB2, 0x80, 0x80,
};

// The position of each name is its language index, so the order must not change: kLanLatin1 is 10
// and has to land on ISO-8859-1. A new name also needs kLanCount raised.
const char* const kLanName[kLanCount] = {
    "",           "SHIFT-JIS",  "WINDOWS31J",  "ISO-10646-UCS-2", "ISO-10646-UCS-4",
    "UTF-16",     "UTF-8",      "EUC-JP",      "EUC-JP-FIX",      "ISO-2022-JP",
    "ISO-8859-1", "ChineseGBK", "ChineseBIG5", "KoreanKSC"};

// Decoder steps allowed when the caller asks for the walk limit.
constexpr uint64_t kWalkLimit = 0x80000;

} // namespace

uint8_t lmbcs01(uint8_t byte)
{
    return kLmbcs01[byte];
}

// Subtracting 0x20 gives the control code: operand 0x2A yields 10, a line feed, and 0x3F yields
// 31. Operand 0x20 would yield 0 and is therefore refused with -1.
int lmbcsControl(uint8_t operand)
{
    return operand > 0x20 && operand <= 0x3F ? operand - 0x20 : -1;
}

bool IsMblead(int langCode, uint8_t b)
{
    // Shift_JIS lead bytes lie in two ranges. The gap from 0xA0 to 0xDF holds single-byte
    // katakana, which must not swallow the byte after them.
    if (langCode == kLangJapanese)
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (langCode == kLangChinese || langCode == kLangTaiwanese || langCode == kLangKorean)
        return b >= 0x80;
    return false;
}

const char* GetString_123(int langCode, bool* doubleByte)
{
    const char* name = "ISO-8859-1";
    bool dbcs = true;
    switch (langCode) {
    case kLangJapanese:
        name = "WINDOWS31J";
        break;
    case kLangChinese:
        name = "ChineseGBK";
        break;
    case kLangKorean:
        name = "KoreanKSC";
        break;
    default:
        dbcs = false;
        break;
    }
    // A caller that needs just the name may pass null here.
    if (doubleByte)
        *doubleByte = dbcs;
    return name;
}

const char* GetLanName(int index)
{
    return index >= 0 && index < kLanCount ? kLanName[index] : "";
}

// Walks the bytes once, gathering text in run while group tells which kind of run is open, 0 being
// plain text. Bytes 'A', 0x01, 0x87, 'B' reach the sink as "A" with index 0, the byte 0xE7 with
// index 10, and "B" with index 0. A non-zero status from the sink stops the walk at once.
int ReadLmbcs(const uint8_t* p, size_t n, const LmbcsOptions& opt, const LmbcsSink& sink)
{
    if (opt.log)
        opt.log("Get LMBCS Information\n");
    std::string run;
    int group = 0;
    uint64_t steps = 0;
    // A run is converted from the set of its own group: ISO-8859-1 for the
    // group runs, the document's code page for plain text.
    auto flush = [&]() -> int {
        if (run.empty())
            return 0;
        // The index comes from the current group, so every branch that switches group must flush
        // before it assigns the new value; otherwise the old text would go out under the wrong
        // set.
        int rc = sink(run, group != 0 ? kLanLatin1 : kLanDocument);
        run.clear();
        return rc;
    };
    size_t i = 0;
    while (i < n) {
        // Steps count passes of the loop, not bytes: 0x80000 passes are allowed and the next one
        // returns 3006.
        if (opt.walkLimit && ++steps > kWalkLimit)
            return 3006;
        const uint8_t b = p[i];
        // A zero byte in lead position ends the text even when n reaches further. Breaking, unlike
        // returning, still hands over the pending run below.
        if (b == 0)
            break;
        if (b == 9 || b == 10 || b == 13 || b >= 32) {
            if (group != 0) {
                if (int rc = flush())
                    return rc;
                group = 0;
            }
            if ((b >= 0x81 && b <= 0x9F) || b >= 0xA1) {
                if (opt.codeByte < 16) {
                    run += char(lmbcs01(b));
                } else if (IsMblead(opt.langCode, b) && i + 1 < n) {
                    run += char(b);
                    // The second byte is taken together with its lead so that the next pass
                    // doesn't classify it as a character or group code of its own. A lead byte
                    // that ends the input is copied alone by the branch below.
                    run += char(p[++i]);
                } else {
                    run += char(b);
                }
            } else if (b == 0xA0) {
                run += ' ';
            } else {
                run += char(b);
            }
            ++i;
            continue;
        }
        if (b == kLmbcsControlGroup) {
            // A control character (a line break inside a cell) belongs to
            // the text around it, in whatever set that is.
            if (i + 1 >= n)
                break;
            // The control character is added to a plain run, so an open group run is closed first.
            // The pair 0x0F 0x2A then appends one line feed.
            if (group != 0) {
                if (int rc = flush())
                    return rc;
                group = 0;
            }
            const int ctrl = lmbcsControl(p[i + 1]);
            if (ctrl >= 0)
                run += char(ctrl);
            // Both bytes are consumed even when the operand maps to nothing, so a refused operand
            // is not read again as text.
            i += 2;
            continue;
        }
        if (b <= 8 || b == 11 || b == 12 || b == 14) {
            if (i + 1 >= n)
                break;
            // Neighbouring characters of the same group extend one run; a change of group byte
            // starts another.
            if (b != group) {
                if (int rc = flush())
                    return rc;
                group = b;
            }
            run += char(lmbcs01(p[i + 1]));
            i += 2;
            continue;
        }
        if (b >= 16 && b <= 23) {
            // This lead takes two operand bytes, copied unmapped. If the input ends before both
            // are present, the incomplete character is dropped and the text before it is still
            // delivered.
            if (i + 2 >= n)
                break;
            if (b != group) {
                if (int rc = flush())
                    return rc;
                group = b;
            }
            run += char(p[i + 1]);
            run += char(p[i + 2]);
            i += 3;
            continue;
        }
        // The open run continues across a skipped code. The index may pass n by one here, which
        // the loop condition tolerates.
        i += 2; // 24 to 31: a code with one operand byte, skipped
    }
    return flush();
}

std::string Filter(const std::string& run, int langCode)
{
    std::string out;
    // Worst case: every byte is a double quote and doubles, plus the two enclosing quotes.
    out.reserve(run.size() * 2 + 2);
    out += '"';
    for (size_t i = 0; i < run.size(); ++i) {
        const char c = run[i];
        if (c == '\n')
            continue;
        if (c == '"') {
            out += "\\\"";
        } else if (IsMblead(langCode, uint8_t(c)) && i + 1 < run.size()) {
            // Copying the pair in one step keeps its second byte from being tested as a lead. In
            // Japanese text 0x83 0x81 followed by a double quote, 0x81 would otherwise pair with
            // the quote and let it through without its backslash.
            out += c;
            out += run[++i];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

} // namespace vyrlotus
