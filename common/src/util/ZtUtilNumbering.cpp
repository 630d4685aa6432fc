/*
 * Builds the numerals that number formatting asks for: Roman, alphabetic, Hebrew, Armenian,
 * Georgian, Ethiopic, Syriac and Tamil, besides digit grouping and the recognition of digit
 * families. The Roman and alphabetic makers write into a buffer of the caller, which must be large
 * enough because no size is passed. The others append to or insert into a UnicodeString and write
 * nothing when the number is outside their range. Callers therefore check the range first if they
 * want a different text for it.
 */
#include "ZtUtilNumbering.h"

#include <cstdlib>

namespace ZtCommonNS {

// Row i holds the signs for 1 and 5 times 10 to the power i, with 0 for a sign that does not
// exist. The last row is all zeros so that makeRoman can look one row above the place of 10000.
const UChar kRomanUpperLatin[6][2] = {
    {u'I', u'V'}, {u'X', u'L'}, {u'C', u'D'}, {u'M', 0x2181}, {0x2182, 0}, {0, 0}};
const UChar kRomanLowerLatin[6][2] = {{u'i', u'v'}, {u'x', u'l'}, {u'c', u'd'}, {u'm', 0}, {0, 0}, {0, 0}};
const UChar kRomanUpperFullwidth[6][2] = {
    {0xFF29, 0xFF36}, {0xFF38, 0xFF2C}, {0xFF23, 0xFF24}, {0xFF2D, 0x2181}, {0x2182, 0}, {0, 0}};
const UChar kRomanLowerFullwidth[6][2] = {
    {0xFF49, 0xFF56}, {0xFF58, 0xFF4C}, {0xFF43, 0xFF44}, {0xFF4D, 0}, {0, 0}, {0, 0}};
const UChar kRomanUpperSigns[6][2] = {
    {0x2160, 0x2164}, {0x2169, 0x216C}, {0x216D, 0x216E}, {0x216F, 0x2181}, {0x2182, 0}, {0, 0}};
const UChar kRomanLowerSigns[6][2] = {
    {0x2170, 0x2174}, {0x2179, 0x217C}, {0x217D, 0x217E}, {0x217F, 0}, {0, 0}, {0, 0}};

namespace {

// Roman places from 10000 down to 1, with the index of their pair.
const long long kRomanPlaces[5] = {10000, 1000, 100, 10, 1};

inline UChar* putLetter(UChar* p, UChar c)
{
    // An absent letter (NUL) writes nothing, so the text never holds a NUL.
    if (c != 0)
        *p++ = c;
    return p;
}

// Hebrew letters.
const UChar kHebrewTens[9] = {0x05D9, 0x05DB, 0x05DC, 0x05DE, 0x05E0, 0x05E1, 0x05E2, 0x05E4, 0x05E6};
const UChar kHebrewHundreds[4] = {0x05E7, 0x05E8, 0x05E9, 0x05EA};
const UChar kHebrewTet = 0x05D8;
const UChar kHebrewVav = 0x05D5;
const UChar kHebrewZayin = 0x05D6;
// The word for one thousand, and the plural word with a space before it.
const char16_t kHebrewThousand[] = u"\u05D0\u05DC\u05E3";
const char16_t kHebrewThousandsWord[] = u" \u05D0\u05DC\u05E4\u05D9";
const UChar kHebrewFinalMem = 0x05DD;

// h is a count of hundreds from 0 to 9; for 0 nothing is written.
void appendHebrewHundreds(UnicodeString& out, int h)
{
    // 500 to 900 are written as 400 and the rest: 900 is tav, tav, qof.
    while (h > 4) {
        out.append(kHebrewHundreds[3]);
        h -= 4;
    }
    if (h > 0)
        out.append(kHebrewHundreds[h - 1]);
}

// Georgian letters by place (ones, tens, hundreds, thousands) and digit.
const UChar kGeorgian[4][9] = {
    {0x10D0, 0x10D1, 0x10D2, 0x10D3, 0x10D4, 0x10D5, 0x10D6, 0x10F1, 0x10D7},
    {0x10D8, 0x10D9, 0x10DA, 0x10DB, 0x10DC, 0x10F2, 0x10DD, 0x10DE, 0x10DF},
    {0x10E0, 0x10E1, 0x10E2, 0x10F3, 0x10E4, 0x10E5, 0x10E6, 0x10E7, 0x10E8},
    {0x10E9, 0x10EA, 0x10EB, 0x10EC, 0x10ED, 0x10EE, 0x10F4, 0x10EF, 0x10F0}};
const UChar kGeorgianTenThousand = 0x10F5;

// Syriac letters.
const UChar kSyriacOnes[9] = {0x0710, 0x0712, 0x0713, 0x0715, 0x0717, 0x0718, 0x0719, 0x071A, 0x071B};
const UChar kSyriacTens[9] = {0x071D, 0x071F, 0x0720, 0x0721, 0x0722, 0x0723, 0x0726, 0x0727, 0x0728};
const UChar kSyriacHundreds[4] = {0x0729, 0x072A, 0x072B, 0x072C};

// The letters of a value below 1000, each followed by mark (0 for none).
void appendSyriacPart(UnicodeString& out, long long v, UChar mark)
{
    // The mark goes after the letter because combining characters follow their base.
    auto put = [&](UChar c) {
        out.append(c);
        if (mark != 0)
            out.append(mark);
    };
    int h = static_cast<int>(v / 100);
    int t = static_cast<int>(v / 10 % 10);
    int o = static_cast<int>(v % 10);
    // Only 100 to 400 have letters, so 500 becomes the letters for 400 and 100.
    while (h > 4) {
        put(kSyriacHundreds[3]);
        h -= 4;
    }
    if (h > 0)
        put(kSyriacHundreds[h - 1]);
    if (t > 0)
        put(kSyriacTens[t - 1]);
    if (o > 0)
        put(kSyriacOnes[o - 1]);
}

// Digit ones of the contiguous decimal families.
const UChar kDecimalOnes[] = {0x0031, 0x0661, 0x06F1, 0x0967, 0x09E7, 0x0A67, 0x0AE7, 0x0B67, 0x0C67, 0x0CE7,
                              0x0D67, 0x0E51, 0x0ED1, 0x0F21, 0x1041, 0x17E1, 0x1811, 0x2081, 0xFF11};

const UChar kKanjiDigits[10] = {0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};
const UChar kHangulDigits[10] = {0xC601, 0xC77C, 0xC774, 0xC0BC, 0xC0AC, 0xC624, 0xC721, 0xCE60, 0xD314, 0xAD6C};
const UChar kSuperscriptDigits[10] = {0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074,
                                      0x2075, 0x2076, 0x2077, 0x2078, 0x2079};

} // namespace

// Returns the position of the terminating NUL, unlike makeABCSeq and makeABCNum, which return the
// start of the buffer.
UChar* makeRoman(UChar* buffer, long long n, const UChar (*table)[2], int limit, UChar precomposedBase)
{
    UChar* p = buffer;
    // The callers keep to the limit; a number outside it writes nothing
    // rather than an unbounded run of letters.
    if (n < 1 || n > limit || limit > 39999) {
        *p = 0;
        return p;
    }
    long long rest = n;
    for (int i = 0; i < 5 && rest > 0; ++i) {
        // Tested before each place, so it also catches what is left of a larger number: 112 writes
        // the sign for 100 and then the single sign for 12.
        if (precomposedBase != 0 && rest <= 12) {
            *p++ = static_cast<UChar>(precomposedBase + rest - 1);
            rest = 0;
            break;
        }
        // Worked from the highest place down. For 1994 the digits 1, 9, 9 and 4 give M, CM, XC and
        // IV.
        long long place = kRomanPlaces[i];
        int pairIndex = 4 - i;
        const UChar* pair = table[pairIndex];
        const UChar* higher = table[pairIndex + 1];
        int d = static_cast<int>(rest / place);
        // 4 and 9 are written as a smaller sign before a larger one, and 5 to 8 start with the
        // five sign. Each case lowers d to the number of unit signs still to be written by the
        // loop below.
        if (pair[1] != 0) {
            if (d == 4) {
                p = putLetter(p, pair[0]);
                p = putLetter(p, pair[1]);
                d = 0;
            } else if (d == 9 && higher[0] != 0) {
                p = putLetter(p, pair[0]);
                p = putLetter(p, higher[0]);
                d = 0;
            } else if (d >= 5) {
                p = putLetter(p, pair[1]);
                d -= 5;
            }
        } else if (d == 9 && higher[0] != 0) {
            p = putLetter(p, pair[0]);
            p = putLetter(p, higher[0]);
            d = 0;
        }
        for (; d > 0; --d)
            p = putLetter(p, pair[0]);
        rest %= place;
    }
    *p = 0;
    return p;
}

UChar* makeABCSeq1(UChar* buffer, long long n, UChar first, int count)
{
    // A single letter would need n repetitions and overrun the array below, so at least two are
    // required. Returning buffer makes the wrapper write an empty string.
    if (n < 1 || count < 2)
        return buffer;
    // At most 63 letters for a 64-bit value over two or more letters.
    UChar reversed[64];
    int len = 0;
    unsigned long long k = static_cast<unsigned long long>(n);
    unsigned long long c = static_cast<unsigned long long>(count);
    while (k > 0) {
        // There is no zero letter, hence the k - 1. For 28 over 26 letters: 27 % 26 is 1, which is
        // B, then 27 / 26 is 1, which gives A, so the text is AB. The letters come out last first
        // and are turned round below.
        reversed[len++] = static_cast<UChar>(first + (k - 1) % c);
        k = (k - 1) / c;
    }
    while (len > 0)
        *buffer++ = reversed[--len];
    return buffer;
}

UChar* makeABCSeq(UChar* buffer, long long n, UChar first, int count)
{
    *makeABCSeq1(buffer, n, first, count) = 0;
    return buffer;
}

UChar* makeABCNum1(UChar* buffer, long long n, const UChar* alphabet, int count)
{
    // The same method as makeABCSeq1, but the letters come from a table and need not be
    // consecutive characters.
    if (n < 1 || count < 2 || !alphabet)
        return buffer;
    UChar reversed[64];
    int len = 0;
    unsigned long long k = static_cast<unsigned long long>(n);
    unsigned long long c = static_cast<unsigned long long>(count);
    while (k > 0) {
        reversed[len++] = alphabet[(k - 1) % c];
        k = (k - 1) / c;
    }
    while (len > 0)
        *buffer++ = reversed[--len];
    return buffer;
}

UChar* makeABCNum(UChar* buffer, long long n, const UChar* alphabet, int count)
{
    *makeABCNum1(buffer, n, alphabet, count) = 0;
    return buffer;
}

// Writes groups of three digits, the highest first through recursion. level is the number of
// thousands groups already cut off below n, so that a part ending in zeros still gets the right
// number of thousand words.
void makeHebrewNum(UnicodeString& out, long long n, const UnicodeString& groupingSeparator, int groupingSize,
                   int level)
{
    // Also protects the loop below, which would never end for 0.
    if (n < 1)
        return;
    int z = 0;
    long long m = n;
    // Moves trailing zero groups into z: 5000 becomes m = 5 and z = 1. Afterwards g is never 0.
    while (m % 1000 == 0) {
        m /= 1000;
        ++z;
    }
    int g = static_cast<int>(m % 1000);
    if (m >= 1000) {
        // The part above lies z + 1 groups higher than this level. In 5000001 the upper part is
        // 5000 at level 1, which has z = 1 and so gets the thousand word twice.
        makeHebrewNum(out, m / 1000, groupingSeparator, groupingSize, level + z + 1);
        out.append(static_cast<UChar>(u' '));
    }
    int k = 0;
    bool letters = true;
    // A bare one before thousands is written as the word for one thousand and uses up one power,
    // hence the - 1: 1000 is that word alone, 1000000 is that word and one plural word.
    if (z > 0 && g == 1) {
        out.append(UnicodeString(kHebrewThousand));
        k = z + level - 1;
        letters = false;
    } else if (z > 0) {
        k = z + level;
    }
    if (letters) {
        appendHebrewHundreds(out, g / 100);
        int rest = g % 100;
        // 15 and 16 are written as 9 + 6 and 9 + 7 by custom, because 10 + 5 and 10 + 6 would
        // spell forms of the divine name.
        if (rest == 15 || rest == 16) {
            out.append(kHebrewTet);
            out.append(rest == 15 ? kHebrewVav : kHebrewZayin);
        } else {
            if (rest / 10 > 0)
                out.append(kHebrewTens[rest / 10 - 1]);
            // The letters for 1 to 9 are consecutive from U+05D0.
            if (rest % 10 > 0)
                out.append(static_cast<UChar>(0x05D0 + rest % 10 - 1));
        }
    }
    if (k > 0) {
        // The word is stored without its last letter, so repeated words stay open and a single
        // final mem closes the row.
        for (int i = 0; i < k; ++i)
            out.append(UnicodeString(kHebrewThousandsWord));
        out.append(kHebrewFinalMem);
    }
}

void makeArmenianNum(UnicodeString& out, long long n, UChar first)
{
    if (n < 1 || n > 99999999)
        return;
    const UChar base = first == 0x0531 ? 0x0531 : 0x0561;
    // Each place owns nine consecutive letters, so 1234 gives base + 27, base + 19, base + 11 and
    // base + 3. digit must be 1 to 9, which is why zero digits are skipped by both loops.
    auto letter = [base](int place, int digit) { return static_cast<UChar>(base + place * 9 + digit - 1); };
    if (n >= 10000) {
        int m = static_cast<int>(n / 10000);
        for (int place = 3; place >= 0; --place) {
            int digit = m / (place == 3 ? 1000 : place == 2 ? 100 : place == 1 ? 10 : 1) % 10;
            if (digit != 0) {
                // A combining circumflex after the letter multiplies it by 10000, which lets the
                // same 36 letters reach 99999999.
                out.append(letter(place, digit));
                out.append(static_cast<UChar>(0x0302));
            }
        }
    }
    int r = static_cast<int>(n % 10000);
    for (int place = 3; place >= 0; --place) {
        int digit = r / (place == 3 ? 1000 : place == 2 ? 100 : place == 1 ? 10 : 1) % 10;
        if (digit == 0)
            continue;
        UChar c = letter(place, digit);
        // The letter for 7000 is written after its companion letter o.
        if (c == 0x0552)
            out.append(static_cast<UChar>(0x0548));
        else if (c == 0x0582)
            out.append(static_cast<UChar>(0x0578));
        out.append(c);
    }
}

void makeGeorgianNum(UnicodeString& out, long long n)
{
    if (n < 1 || n > 19999 || n % 100000 == 0)
        return;
    // The range check leaves at most one ten thousand, which has a letter outside the table.
    if (n / 10000 == 1)
        out.append(kGeorgianTenThousand);
    int rest = static_cast<int>(n % 10000);
    const int divisors[4] = {1000, 100, 10, 1};
    for (int i = 0; i < 4; ++i) {
        int digit = rest / divisors[i] % 10;
        // The rows go from ones up and the divisors from thousands down, hence 3 - i. 12345 gives
        // U+10F5, U+10EA, U+10E2, U+10DB and U+10D4.
        if (digit != 0)
            out.append(kGeorgian[3 - i][digit - 1]);
    }
}

void makeEthiopicNum(UnicodeString& out, long long n)
{
    if (n < 1)
        return;
    // The number is cut into groups of two digits, and the index of the highest group must be
    // known before the loop because a leading one is treated differently there.
    int groups = 0;
    for (long long m = n; m > 0; m /= 100)
        ++groups;
    long long m = n;
    for (int i = 0; i < groups; ++i, m /= 100) {
        int v = static_cast<int>(m % 100);
        bool odd = (i % 2) == 1;
        bool mostSignificant = i == groups - 1;
        UnicodeString piece;
        // An empty group normally disappears, but at an even position above the ones it keeps the
        // sign for 10000, as the groups above are counted in it. 1000000 thus gives the signs for
        // 100 and 10000.
        if (v == 0) {
            if (!odd && i > 0)
                piece.append(static_cast<UChar>(0x137C));
        } else {
            // A one is left out before the sign for 100, and at the head of the number before the
            // sign for 10000: 100 is U+137B alone and 10000 is U+137C alone.
            if (!(v == 1 && (odd || (mostSignificant && i > 0)))) {
                if (v / 10 > 0)
                    piece.append(static_cast<UChar>(0x1372 + v / 10 - 1));
                if (v % 10 > 0)
                    piece.append(static_cast<UChar>(0x1369 + v % 10 - 1));
            }
            if (odd)
                piece.append(static_cast<UChar>(0x137B));
            else if (i > 0)
                piece.append(static_cast<UChar>(0x137C));
        }
        // Groups arrive lowest first, so each goes to the front. Text already in out would end up
        // behind the numeral; the caller passes an empty string.
        out.insert(0, piece);
    }
}

void makeSyriacNum(UnicodeString& out, long long n, UChar mark)
{
    // Every caller passes U+FFFF, the only form there is.
    (void)mark;
    if (n < 1 || n > 9999999999LL)
        return;
    // The limit above keeps this part below 1000, as appendSyriacPart requires. The mark under the
    // letters tells ten millions from the ten thousands of the next call.
    appendSyriacPart(out, n / 10000000, 0x032D);
    appendSyriacPart(out, n % 10000000 / 10000, 0x0331);
    // The thousands are a single digit, written as a ones letter with an acute accent. 1234 gives
    // U+0710 and U+0301, then the letters for 200, 30 and 4.
    int c = static_cast<int>(n % 10000 / 1000);
    if (c > 0) {
        out.append(kSyriacOnes[c - 1]);
        out.append(static_cast<UChar>(0x0301));
    }
    appendSyriacPart(out, n % 1000, 0);
}

void makeTamilNum(UnicodeString& out, long long n)
{
    if (n < 1 || n > 9999)
        return;
    const int divisors[4] = {1000, 100, 10, 1};
    const UChar units[4] = {0x0BF2, 0x0BF1, 0x0BF0, 0};
    for (int i = 0; i < 4; ++i) {
        int digit = static_cast<int>(n / divisors[i] % 10);
        if (digit == 0)
            continue;
        // The digit is written even when it is 1, and its unit sign follows it: 2030 gives 2, the
        // thousand sign, 3 and the ten sign.
        out.append(static_cast<UChar>(0x0BE7 + digit - 1));
        if (units[i] != 0)
            out.append(units[i]);
    }
}

UnicodeString makeGrouping(const UnicodeString& digits, const UnicodeString& separator, int size)
{
    if (separator.isEmpty() || size == 0)
        return digits;
    // Widened before the absolute value is taken, since the lowest int has no positive counterpart
    // in int. A negative size therefore groups like its positive one.
    long long groupSize = std::llabs(static_cast<long long>(size));
    int32_t length = digits.length();
    int32_t start = 0;
    UnicodeString result;
    if (length > 0 && digits.charAt(0) == u'-') {
        // The sign is no digit: "-1,234", not "-,123".
        result.append(static_cast<UChar>(u'-'));
        start = 1;
    }
    for (int32_t i = start; i < length; ++i) {
        // Counts the characters from here to the end, so groups are formed from the right: in
        // 1234567 with size 3 a separator comes before the 2 and the 5. The test on i keeps 123
        // from starting with one.
        long long distance = length - i;
        if (i > start && distance % groupSize == 0)
            result.append(separator);
        result.append(digits.charAt(i));
    }
    return result;
}

// The match is on the digit one, not zero; formatNumber derives the other nine digits from it.
bool isDecimalOneCont(UChar c)
{
    for (UChar one : kDecimalOnes) {
        if (one == c)
            return true;
    }
    return false;
}

// The returned table has ten entries indexed by digit value, so its first entry is the family's
// zero; null means that c is not the one of such a family.
const UChar* isDecimalOneSeparate(UChar c)
{
    if (c == kKanjiDigits[1])
        return kKanjiDigits;
    if (c == kHangulDigits[1])
        return kHangulDigits;
    if (c == kSuperscriptDigits[1])
        return kSuperscriptDigits;
    return nullptr;
}

} // namespace ZtCommonNS
