#ifndef ZTUTILNUMBERING_H
#define ZTUTILNUMBERING_H

#include <map>

#include "ZtLang.h"
#include "ZtUtil.h"

// The numbering systems behind ZtUtil::formatNumber and the counter styles.
// Library-internal: nothing outside the library calls them.
//
// Buffer functions write UTF-16 units into a caller array of
// kNumberingBufferSize units. Each states the numbers it serves; the
// callers check the range first, and a number outside it writes nothing
// (an empty text), so no form can run past the array.
namespace ZtCommonNS {

constexpr int kNumberingBufferSize = 1024;

// Roman numerals: six (one-letter, five-letter) pairs for the places 1, 10,
// 100, 1000 and 10000, and an empty sixth pair; NUL for an absent letter.
extern const UChar kRomanUpperLatin[6][2];
extern const UChar kRomanLowerLatin[6][2];
extern const UChar kRomanUpperFullwidth[6][2];
extern const UChar kRomanLowerFullwidth[6][2];
extern const UChar kRomanUpperSigns[6][2];
extern const UChar kRomanLowerSigns[6][2];

// Roman numeral of n (1 to limit) with the closing NUL; returns the position
// of the NUL. A precomposed base (0 for none) writes the rest of n as one
// sign once it is 12 or less.
UChar* makeRoman(UChar* buffer, long long n, const UChar (*table)[2], int limit, UChar precomposedBase);
// Bijective numeration of n (1 and up) over count (2 or more) letters from
// first on, without a NUL; returns the position behind the last letter.
UChar* makeABCSeq1(UChar* buffer, long long n, UChar first, int count);
// The same with the closing NUL; returns buffer.
UChar* makeABCSeq(UChar* buffer, long long n, UChar first, int count);
// Bijective numeration over the first count (2 or more) letters of alphabet.
UChar* makeABCNum1(UChar* buffer, long long n, const UChar* alphabet, int count);
UChar* makeABCNum(UChar* buffer, long long n, const UChar* alphabet, int count);

// String forms: they append to out. The grouping arguments of the Hebrew
// form are carried through the recursion and play no part.
void makeHebrewNum(UnicodeString& out, long long n, const UnicodeString& groupingSeparator, int groupingSize,
                   int level);
// 1 to 99999999; upper case when first is U+0531.
void makeArmenianNum(UnicodeString& out, long long n, UChar first);
// 1 to 19999.
void makeGeorgianNum(UnicodeString& out, long long n);
// 1 and up (0 writes nothing); each piece goes in front of what out holds.
void makeEthiopicNum(UnicodeString& out, long long n);
// 1 to 9999999999; mark is U+FFFF.
void makeSyriacNum(UnicodeString& out, long long n, UChar mark);
// 1 to 9999.
void makeTamilNum(UnicodeString& out, long long n);

// The digits with the separator between groups of |size|, counted from the
// right. A leading minus sign stays out of the count.
UnicodeString makeGrouping(const UnicodeString& digits, const UnicodeString& separator, int size);

// True when c is the digit one of a contiguous decimal family.
bool isDecimalOneCont(UChar c);
// The ten digits (zero first) of the separate family whose digit one is c,
// else null.
const UChar* isDecimalOneSeparate(UChar c);

// ---- Alphabets --------------------------------------------------------------

struct FixedAlphabet {
    const UChar* letters;
    int count;
};

extern const FixedAlphabet s_Arabic;
extern const FixedAlphabet s_Zodiac10;
extern const FixedAlphabet s_Zodiac12;
extern const FixedAlphabet s_Aiueo_HIRAGANA;
extern const FixedAlphabet s_Iroha_HIRAGANA;
extern const FixedAlphabet s_Aiueo_KATAKANA;
extern const FixedAlphabet s_Iroha_KATAKANA;
extern const FixedAlphabet s_Aiueo_HALFWIDTH;
extern const FixedAlphabet s_Iroha_HALFWIDTH;
extern const FixedAlphabet s_Hangul_CHOSUNG;
extern const FixedAlphabet s_Hangul_GANADA;
// The defaults of the letter tokens Å/å, Α/α and А/а (the Danish, Greek and
// Russian rows of the per-language table).
extern const FixedAlphabet s_upperDanish;
extern const FixedAlphabet s_lowerDanish;
extern const FixedAlphabet s_upperGreek;
extern const FixedAlphabet s_lowerGreek;
extern const FixedAlphabet s_upperRussian;
extern const FixedAlphabet s_lowerRussian;

typedef std::map<ZtLang, UnicodeString> AlphabetMap;

enum AlphabetScript { ALPHABET_LATIN, ALPHABET_GREEK, ALPHABET_CYRILLIC };

// One row of the per-language table: a two-letter language code and its
// upper-case and lower-case letters (null when the language has none).
struct LanguageAlphabet {
    const char* language;
    AlphabetScript script;
    const char16_t* upper;
    const char16_t* lower;
};

constexpr int kLanguageAlphabetCount = 34;
extern const LanguageAlphabet kLanguageAlphabets[kLanguageAlphabetCount];

// The per-language alphabets: null until the first lettered format, and
// again after ZtUtil::cleanup.
extern AlphabetMap* s_upperAlphabetLatin;
extern AlphabetMap* s_lowerAlphabetLatin;
extern AlphabetMap* s_upperAlphabetGreek;
extern AlphabetMap* s_lowerAlphabetGreek;
extern AlphabetMap* s_upperAlphabetCyrillic;
extern AlphabetMap* s_lowerAlphabetCyrillic;

// Builds the six maps once per process (the flag is never cleared, so they
// are not built again after the clean-up).
void ensureAlphabets();
// Whether the maps were built.
bool alphabetsLoaded();
// Frees the six maps; the caller holds the global lock.
void freeAlphabets();

} // namespace ZtCommonNS

#endif
