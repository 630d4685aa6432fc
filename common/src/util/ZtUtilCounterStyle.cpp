/*
 * Turns an integer into list-marker text under a configurable style. Setters fill the symbol,
 * weight, range, pad, sign, prefix and suffix fields; formatNumber then tests the range, lets the
 * builder for the style's system write the bare text, and finishString adds pad, sign, prefix and
 * suffix. When the range or the builder refuses a value, fallBack hands it to another style and
 * threads a chain of Visit records through the nested calls so that cycles end. The lists are
 * allocated on first use, and an absent list can mean something other than an empty one. Copying
 * and ordering name the fields one by one, so a new field has to be added to both.
 */
#include "ZtUtil.h"

#include <climits>
#include <cstdarg>

#include "ZtKansuji.h"
#include "ZtUtilInternal.h"
#include "ZtUtilNumbering.h"

namespace ZtCommonNS {

namespace {

// The numeric, alphabetic, symbolic and additive builders give up once
// their text reaches this many code units, and the symbolic and additive
// ones once they would write more symbols than this (symbols of empty text
// never reach the text limit).
constexpr int32_t kMaxText = 1000;
constexpr long long kMaxSymbols = 1000;
// A pad never makes the bare text longer than this many code points.
constexpr int kMaxPadWidth = 1000;
// Fallback chains are followed at most this deep; a resolver that keeps
// answering new styles ends in "decimal" as a cycle does.
constexpr int kMaxFallbackDepth = 64;

typedef ZtUtil::CounterStyle::Symbol Symbol;

// These four systems share buildChinese; buildRepresentation recognises them in its default branch
// through this test.
bool isChineseSystem(ZtNameEnum id)
{
    return id == ZtNAME_simp_chinese_informal || id == ZtNAME_simp_chinese_formal
           || id == ZtNAME_trad_chinese_informal || id == ZtNAME_trad_chinese_formal;
}

// The absolute value; false for the most negative value, which has none in
// 64 bits.
bool magnitude(long long value, long long& abs)
{
    if (value == LLONG_MIN)
        return false;
    abs = value < 0 ? -value : value;
    return true;
}

// An out-of-range code point such as -1 gives empty text, so adding one as a symbol still takes up
// a position in the list. 0 is in range and gives the one character U+0000, not empty text.
UnicodeString fromCodePoint(int codePoint)
{
    UnicodeString text;
    if (codePoint >= 0 && codePoint <= 0x10FFFF)
        text.append(static_cast<UChar32>(codePoint));
    return text;
}

// Null becomes empty text. The bytes are read in ICU's default code page, so non-ASCII text can
// depend on the platform; fromUtf8 does not have that dependence.
UnicodeString fromDefaultCodePage(const char* text)
{
    return text ? UnicodeString(text) : UnicodeString();
}

UnicodeString fromUtf8(const char* text)
{
    return text ? UnicodeString::fromUTF8(text) : UnicodeString();
}

// Deep copy, so two styles never share a list. Absent stays absent: checkRange and compareLists
// both tell an absent list from an empty one.
template <typename T>
std::unique_ptr<T> copyList(const std::unique_ptr<T>& list)
{
    return list ? std::unique_ptr<T>(new T(*list)) : std::unique_ptr<T>();
}

// Lists compare as absent before present, then shorter before longer, then
// by the first unequal pair. Returns -1, 0 or 1.
template <typename T, typename Less>
int compareLists(const std::unique_ptr<T>& a, const std::unique_ptr<T>& b, Less less)
{
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    // Size decides before content, so a list holding only 9 sorts before one holding 1 and 2.
    if (a->size() != b->size())
        return a->size() < b->size() ? -1 : 1;
    for (size_t i = 0; i < a->size(); ++i) {
        // Only less is needed from the element type: a pair that is smaller in neither direction
        // counts as equal and the scan moves on.
        if (less((*a)[i], (*b)[i]))
            return -1;
        if (less((*b)[i], (*a)[i]))
            return 1;
    }
    return 0;
}

// Three-way form of the Symbol operators, letting operator< move on to its next field when the
// result is 0.
int compareSymbols(const Symbol& a, const Symbol& b)
{
    if (a == b)
        return 0;
    return a < b ? -1 : 1;
}

} // namespace

// ---- Symbol, IntSymbol, Visit -------------------------------------------------

ZtUtil::CounterStyle::Symbol::~Symbol() {}

bool ZtUtil::CounterStyle::Symbol::operator==(const Symbol& other) const
{
    // The casts select UnicodeString's own comparison; without them this operator would call
    // itself without end.
    return m_flag == other.m_flag
           && static_cast<const UnicodeString&>(*this) == static_cast<const UnicodeString&>(other);
}

bool ZtUtil::CounterStyle::Symbol::operator<(const Symbol& other) const
{
    // A symbol with the flag unset sorts first whatever its text, which keeps this order
    // consistent with operator==.
    if (m_flag != other.m_flag)
        return !m_flag;
    return static_cast<const UnicodeString&>(*this) < static_cast<const UnicodeString&>(other);
}

bool ZtUtil::CounterStyle::IntSymbol::operator==(const IntSymbol& other) const
{
    return value == other.value && symbol == other.symbol;
}

bool ZtUtil::CounterStyle::IntSymbol::operator<(const IntSymbol& other) const
{
    if (value != other.value)
        return value < other.value;
    return symbol < other.symbol;
}

// Walks from the innermost visit outwards and compares addresses, not contents. Two equal styles
// held as separate objects therefore do not count as a cycle; the depth limit in fallBack ends
// such chains.
bool ZtUtil::CounterStyle::Visit::contains(const CounterStyle* style) const
{
    for (const Visit* v = this; v; v = v->m_outer) {
        if (v->m_style == style)
            return true;
    }
    return false;
}

// ---- Construction and setters -----------------------------------------------

ZtUtil::CounterStyle::CounterStyle(ZtName system)
    : m_system(system),
      m_first(1),
      m_negativeBefore(UnicodeString(u"-")),
      m_suffix(UnicodeString(u". ")),
      m_fallback(ZtNAME_decimal),
      m_predefined(false)
{
}

// Delegates to assignment because the unique_ptr lists cannot be copied member by member. The
// initialisers only give the plain fields a value until then.
ZtUtil::CounterStyle::CounterStyle(const CounterStyle& other) : m_system(0), m_first(1), m_predefined(false)
{
    *this = other;
}

ZtUtil::CounterStyle& ZtUtil::CounterStyle::operator=(const CounterStyle& other)
{
    // This only saves work: copyList finishes its copy before the old list is released, so
    // assigning a style to itself would give the same result.
    if (this == &other)
        return *this;
    m_system = other.m_system;
    m_first = other.m_first;
    m_symbols = copyList(other.m_symbols);
    m_additiveSymbols = copyList(other.m_additiveSymbols);
    m_negativeBefore = other.m_negativeBefore;
    m_negativeAfter = other.m_negativeAfter;
    m_prefix = other.m_prefix;
    m_suffix = other.m_suffix;
    m_range = copyList(other.m_range);
    m_pad = other.m_pad;
    m_extraName = other.m_extraName;
    m_fallback = other.m_fallback;
    m_predefined = other.m_predefined;
    return *this;
}

ZtUtil::CounterStyle::~CounterStyle() {}

// Any system outside these six is silently ignored and the earlier one stays. The kansuji,
// ethiopic-numeric and Chinese systems can thus be chosen through the constructor, which does not
// filter, but not here.
void ZtUtil::CounterStyle::setSystem(ZtName system)
{
    switch (system.getID()) {
    case ZtNAME_cyclic:
    case ZtNAME_numeric:
    case ZtNAME_alphabetic:
    case ZtNAME_symbolic:
    case ZtNAME_additive:
    case ZtNAME_fixed:
        m_system = system;
        break;
    default:
        break;
    }
}

void ZtUtil::CounterStyle::setNegative(const Symbol& before, const Symbol& after)
{
    m_negativeBefore = before;
    m_negativeAfter = after;
}

// Replaces both parts, and null clears a part. These texts are read in the default code page,
// unlike those of setPrefix and setSuffix, which are read as UTF-8.
void ZtUtil::CounterStyle::setNegative(const char* before, const char* after)
{
    m_negativeBefore = Symbol(fromDefaultCodePage(before));
    m_negativeAfter = Symbol(fromDefaultCodePage(after));
}

void ZtUtil::CounterStyle::setPrefix(int codePoint)
{
    m_prefix = Symbol(fromCodePoint(codePoint));
}

void ZtUtil::CounterStyle::setPrefix(const char* text)
{
    m_prefix = Symbol(fromUtf8(text));
}

void ZtUtil::CounterStyle::setSuffix(int codePoint)
{
    m_suffix = Symbol(fromCodePoint(codePoint));
}

void ZtUtil::CounterStyle::setSuffix(const char* text)
{
    m_suffix = Symbol(fromUtf8(text));
}

// Creates the list on demand, so even a caller that adds nothing leaves an empty list behind. Such
// a style formats like one without symbols but sorts after it.
ZtUtil::CounterStyle::SymbolList& ZtUtil::CounterStyle::symbols()
{
    if (!m_symbols)
        m_symbols.reset(new SymbolList());
    return *m_symbols;
}

// Goes back to absent, not to empty, and ends the life of any reference obtained from symbols().
void ZtUtil::CounterStyle::clrSymbols()
{
    m_symbols.reset();
}

void ZtUtil::CounterStyle::addSymbol(int codePoint)
{
    symbols().push_back(Symbol(fromCodePoint(codePoint)));
}

void ZtUtil::CounterStyle::addSymbol(const Symbol& symbol)
{
    symbols().push_back(symbol);
}

void ZtUtil::CounterStyle::addSymbols(const Symbol& text)
{
    SymbolList& list = symbols();
    // Steps by code point, so a surrogate pair such as 𥝱 stays one symbol. A base letter and its
    // combining mark become two.
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
        list.push_back(Symbol(fromCodePoint(text.char32At(i))));
}

// The arguments must end with an int 0; without it va_arg would read past the last one. U+0000 can
// therefore not be added through this overload.
void ZtUtil::CounterStyle::addSymbols(int codePoint, ...)
{
    SymbolList& list = symbols();
    va_list args;
    va_start(args, codePoint);
    for (int c = codePoint; c != 0; c = va_arg(args, int))
        list.push_back(Symbol(fromCodePoint(c)));
    va_end(args);
}

// Null or an empty string ends the list, so an empty symbol cannot be added here. The terminator
// has to be passed as a pointer, since a bare 0 would travel as an int.
void ZtUtil::CounterStyle::addSymbols(const char* text, ...)
{
    SymbolList& list = symbols();
    va_list args;
    va_start(args, text);
    for (const char* t = text; t && *t; t = va_arg(args, const char*))
        list.push_back(Symbol(fromUtf8(t)));
    va_end(args);
}

void ZtUtil::CounterStyle::clrAdditiveSymbols()
{
    m_additiveSymbols.reset();
}

// Tuples keep the order of the calls, and buildAdditive walks them in that order, so callers
// should add the largest weight first. With 1 placed before 5, the value 5 would come out as five
// symbols of weight 1.
void ZtUtil::CounterStyle::addAdditiveSymbol(const IntSymbol& tuple)
{
    if (!m_additiveSymbols)
        m_additiveSymbols.reset(new AdditiveList());
    m_additiveSymbols->push_back(tuple);
}

void ZtUtil::CounterStyle::addAdditiveSymbol(int weight, int codePoint)
{
    addAdditiveSymbol(IntSymbol(weight, Symbol(fromCodePoint(codePoint))));
}

void ZtUtil::CounterStyle::addAdditiveSymbol(int weight, const Symbol& symbol)
{
    addAdditiveSymbol(IntSymbol(weight, symbol));
}

void ZtUtil::CounterStyle::addAdditiveSymbol(int weight, const char* text)
{
    addAdditiveSymbol(IntSymbol(weight, Symbol(fromUtf8(text))));
}

void ZtUtil::CounterStyle::clrRange()
{
    m_range.reset();
}

// Both ends are inclusive, and a value needs to lie in just one of the added ranges. A range with
// lower above upper matches nothing, yet its presence still switches off the system's default
// range.
void ZtUtil::CounterStyle::addRange(long long lower, long long upper)
{
    if (!m_range)
        m_range.reset(new RangeList());
    m_range->emplace_back(lower, upper);
}

// The width counts code points of the number without its sign. Null or empty text turns padding
// off.
void ZtUtil::CounterStyle::setPad(int width, const char* text)
{
    m_pad = IntSymbol(width, Symbol(fromDefaultCodePage(text)));
}

// Absent and empty both count as 0, so the builders can test this number before they dereference
// m_symbols.
int ZtUtil::CounterStyle::getSymbolCount() const
{
    return m_symbols ? static_cast<int>(m_symbols->size()) : 0;
}

int ZtUtil::CounterStyle::getAdditiveSymbolCount() const
{
    return m_additiveSymbols ? static_cast<int>(m_additiveSymbols->size()) : 0;
}

// ---- Formatting ---------------------------------------------------------------

bool ZtUtil::CounterStyle::checkRange(long long value) const
{
    // An explicit range replaces the system's default instead of narrowing it. It may admit 0 to
    // an alphabetic style, but buildAlphabetic then refuses the value and the fallback still takes
    // over.
    if (m_range) {
        for (const auto& range : *m_range) {
            if (range.first <= value && value <= range.second)
                return true;
        }
        return false;
    }
    switch (m_system.getID()) {
    case ZtNAME_alphabetic:
    case ZtNAME_symbolic:
        return value >= 1;
    case ZtNAME_additive:
        return value >= 0;
    default:
        return true;
    }
}

UnicodeString ZtUtil::CounterStyle::finishString(const UnicodeString& representation, bool negative,
                                                 bool bare) const
{
    UnicodeString text;
    int32_t n = representation.countChar32();
    int32_t k = m_pad.symbol.countChar32();
    int width = m_pad.value < kMaxPadWidth ? m_pad.value : kMaxPadWidth;
    if (n < width && k > 0) {
        // Rounds up to whole pad symbols, so a long pad can overshoot the width: width 4, one
        // digit and a two-character pad give (4 - 1 + 2 - 1) / 2 = 2 pads, five characters in all.
        int32_t times = (width - n + k - 1) / k;
        for (int32_t i = 0; i < times; ++i)
            text.append(m_pad.symbol);
    }
    text.append(representation);
    // The sign goes outside the pad: -7 with width 3, pad "0" and sign "-" becomes "-007". The
    // sign texts do not count towards the width.
    if (negative)
        text = UnicodeString(m_negativeBefore).append(text).append(m_negativeAfter);
    if (bare)
        return text;
    return UnicodeString(m_prefix).append(text).append(m_suffix);
}

UnicodeString ZtUtil::CounterStyle::formatNumber(long long value, Resolver resolve, void* context, bool bare) const
{
    // A null chain marks the first style; only fallBack passes a longer one.
    return formatNumber(value, resolve, context, bare, nullptr);
}

UnicodeString ZtUtil::CounterStyle::formatNumber(long long value, Resolver resolve, void* context, bool bare,
                                                 const Visit* chain) const
{
    UnicodeString text;
    bool negative = false;
    // The range test runs first, but a builder can still refuse, for example when symbols are
    // missing or the text grows too long. A refused builder may leave partial text behind, which
    // is dropped because fallBack starts again from the value.
    if (!checkRange(value) || !buildRepresentation(value, text, negative))
        return fallBack(value, resolve, context, bare, chain);
    return finishString(text, negative, bare);
}

UnicodeString ZtUtil::CounterStyle::fallBack(long long value, Resolver resolve, void* context, bool bare,
                                             const Visit* chain) const
{
    // The record lives on this stack frame and links to the caller's, so it is valid only during
    // the nested call. It includes this style, which is how a style that names itself as fallback
    // is caught.
    Visit visit(this, chain);
    const CounterStyle* style = nullptr;
    if (resolve && visit.depth() < kMaxFallbackDepth) {
        style = resolve(m_fallback, context);
        // With A falling back to B and B to A, the second step finds A in the chain, drops it and
        // goes on to "decimal".
        if (style && visit.contains(style))
            style = nullptr;
    }
    if (!style) {
        style = getPredefinedCounterStyle(ZtName(ZtNAME_decimal), nullptr);
        // "decimal" itself cannot show the value (the most negative one):
        // the plain digits end the chain.
        if (style && visit.contains(style))
            style = nullptr;
    }
    // The nested call is always bare, so prefix and suffix come from the first style alone, while
    // sign and pad come from the style that finally shows the number. Thus 4000, beyond the 3999
    // limit of "upper-roman", gets decimal digits with the roman style's suffix.
    UnicodeString text = style ? style->formatNumber(value, resolve, context, true, &visit) : ZtUtil::toString(value);
    if (bare)
        return text;
    return UnicodeString(m_prefix).append(text).append(m_suffix);
}

bool ZtUtil::CounterStyle::buildRepresentation(long long value, UnicodeString& text, bool& negative) const
{
    const int n = getSymbolCount();
    negative = false;
    switch (m_system.getID()) {
    case ZtNAME_cyclic: {
        if (n < 1)
            return false;
        // The remainder takes the sign of the value, so it is first moved into 0 to n - 1 and then
        // shifted, because value 1 means the first symbol. With three symbols, 1 gives index 0, 0
        // gives index 2 and -1 gives index 1.
        long long r = value % n;
        if (r < 0)
            r += n;
        text = (*m_symbols)[static_cast<size_t>((r + n - 1) % n)];
        return true;
    }
    case ZtNAME_fixed: {
        long long offset;
        // The subtraction is checked because a value near either 64-bit limit could overflow.
        // "decimal-leading-zero" starts at -9 with 19 symbols: 0 has offset 9 and shows "00",
        // while 10 has offset 19 and falls back. The negative flag stays false here, so the symbol
        // has to carry its own sign.
        if (n < 1 || __builtin_sub_overflow(value, static_cast<long long>(m_first), &offset) || offset < 0
            || offset >= n)
            return false;
        text = (*m_symbols)[static_cast<size_t>(offset)];
        return true;
    }
    case ZtNAME_numeric:
        negative = value < 0;
        return buildNumeric(value, text);
    case ZtNAME_alphabetic:
        return buildAlphabetic(value, text);
    case ZtNAME_symbolic:
        return buildSymbolic(value, text);
    case ZtNAME_additive:
        negative = value < 0;
        return buildAdditive(value, text);
    case ZtNAME_ethiopic_numeric:
        // Undefined below 0; 0 gives an empty text.
        if (value < 0)
            return false;
        makeEthiopicNum(text, value);
        return true;
    case ZtNAME_kansuji:
        negative = value < 0;
        return buildKansuji(value, text);
    default:
        // Any system not handled above or here returns false, which sends the value to the
        // fallback.
        if (isChineseSystem(m_system.getID())) {
            negative = value < 0;
            return buildChinese(value, text);
        }
        return false;
    }
}

bool ZtUtil::CounterStyle::buildNumeric(long long value, UnicodeString& text) const
{
    const long long n = getSymbolCount();
    long long a;
    // A base of 0 would divide by zero, and a base of 1 would never shrink the value.
    if (n < 2 || !magnitude(value, a))
        return false;
    if (a == 0) {
        text = (*m_symbols)[0];
        return true;
    }
    while (a > 0) {
        // Digits come out lowest first, so each goes in front: 6 with two symbols yields 0, 1, 1
        // and reads "110".
        text.insert(0, (*m_symbols)[static_cast<size_t>(a % n)]);
        if (text.length() >= kMaxText)
            return false;
        a /= n;
    }
    return true;
}

bool ZtUtil::CounterStyle::buildAlphabetic(long long value, UnicodeString& text) const
{
    const long long n = getSymbolCount();
    if (n < 2 || value < 1)
        return false;
    // There is no zero digit here, so counting starts from value - 1, and each carry takes off one
    // more. With 26 letters, 28 gives k = 27 and "b", then k = 27 / 26 - 1 = 0 and "a", which
    // reads "ab".
    long long k = value - 1;
    for (;;) {
        text.insert(0, (*m_symbols)[static_cast<size_t>(k % n)]);
        if (text.length() >= kMaxText)
            return false;
        if (k / n == 0)
            break;
        k = k / n - 1;
    }
    return true;
}

bool ZtUtil::CounterStyle::buildSymbolic(long long value, UnicodeString& text) const
{
    const long long n = getSymbolCount();
    if (n < 1 || value < 1)
        return false;
    // The symbol repeats once more after each full pass through the list: with three symbols, 5
    // gives 4 / 3 + 1 = 2 copies of index 4 % 3 = 1, the second symbol. Testing the count before
    // the loop refuses huge values at once.
    long long times = (value - 1) / n + 1;
    if (times > kMaxSymbols)
        return false;
    const Symbol& symbol = (*m_symbols)[static_cast<size_t>((value - 1) % n)];
    for (long long i = 0; i < times; ++i) {
        text.append(symbol);
        if (text.length() >= kMaxText)
            return false;
    }
    return true;
}

bool ZtUtil::CounterStyle::buildAdditive(long long value, UnicodeString& text) const
{
    long long rest;
    if (!m_additiveSymbols || m_additiveSymbols->empty() || !magnitude(value, rest))
        return false;
    // Zero can be shown only when the last tuple has weight 0, which is one more reason for
    // descending order.
    if (rest == 0) {
        const IntSymbol& last = m_additiveSymbols->back();
        if (last.value != 0)
            return false;
        text = last.symbol;
        return true;
    }
    long long written = 0;
    for (const IntSymbol& tuple : *m_additiveSymbols) {
        // Weights of 0 or less are skipped because the inner loop would never bring the rest down
        // with them.
        if (tuple.value <= 0 || tuple.value > rest)
            continue;
        // Greedy: each weight is used as often as it fits before the next is tried. With the
        // "upper-roman" tuples, 1994 takes 1000, 900, 90 and 4 and reads "MCMXCIV".
        while (rest >= tuple.value) {
            text.append(tuple.symbol);
            rest -= tuple.value;
            if (text.length() >= kMaxText || ++written > kMaxSymbols)
                return false;
        }
        if (rest == 0)
            return true;
    }
    // Something is left that no remaining weight fits. There is no backtracking, so weights 5 and
    // 3 cannot show 6: 5 is taken, 1 remains, and 3 + 3 is not tried.
    return false;
}

bool ZtUtil::CounterStyle::buildChinese(long long value, UnicodeString& text) const
{
    const int n = getSymbolCount();
    long long a;
    if (n < 1 || !magnitude(value, a))
        return false;
    if (a == 0) {
        text = (*m_symbols)[0];
        return true;
    }
    const ZtNameEnum id = m_system.getID();
    // Worked out before the loop, which uses up a. In the informal systems 12 reads 十二, but 112
    // keeps its digit and reads 一百一十二.
    const bool omitTensOne = (id == ZtNAME_simp_chinese_informal || id == ZtNAME_trad_chinese_informal)
                             && a >= 10 && a <= 19;
    bool previousZero = false;
    for (int p = 0; a > 0; ++p, a /= 10) {
        int d = static_cast<int>(a % 10);
        if (d != 0) {
            // A digit or position marker beyond the list: the style cannot
            // show the value.
            if (d >= n || (p >= 1 && 9 + p >= n))
                return false;
            // Symbols 0 to 9 are the digits and 9 + p is the marker for position p: ten at 10,
            // hundred at 11, thousand at 12. A list of 13 symbols thus ends at 9999. The marker
            // goes in before the digit because text grows from the front.
            if (p >= 1)
                text.insert(0, (*m_symbols)[static_cast<size_t>(9 + p)]);
            if (!(omitTensOne && p == 1))
                text.insert(0, (*m_symbols)[static_cast<size_t>(d)]);
        } else if (!text.isEmpty() && !previousZero) {
            // A run of zeros writes one zero symbol, and trailing zeros write none because text is
            // still empty. For 1005 the loop puts down 五, one 零, skips the second zero and adds
            // 一千, giving 一千零五.
            text.insert(0, (*m_symbols)[0]);
        }
        previousZero = d == 0;
    }
    return true;
}

bool ZtUtil::CounterStyle::buildKansuji(long long value, UnicodeString& text) const
{
    const int n = getSymbolCount();
    long long a;
    if (n < Kansuji::DIGIT_COUNT || !magnitude(value, a))
        return false;
    // The list length alone picks the mode: 22 symbols mean grouping, 25 readable, and any other
    // sufficient length simple, where symbols after the digits are not used.
    Kansuji kansuji(ZtName(n == 22 ? ZtNAME_grouping : n == 25 ? ZtNAME_readable : ZtNAME_simple));
    for (int d = 0; d < Kansuji::DIGIT_COUNT; ++d) {
        const Symbol& symbol = (*m_symbols)[static_cast<size_t>(d)];
        // Only the first code point of a symbol is used. An empty symbol makes no setDigit call,
        // so the converter keeps the digit it already has.
        UChar32 c = symbol.isEmpty() ? 0 : symbol.char32At(0);
        if (c != 0)
            kansuji.setDigit(d, c);
    }
    // Grouping takes the twelve myriad units from symbol 10 on; readable
    // takes ten, hundred and thousand and then the myriad units.
    int firstUnit = n == 22 ? 3 : n == 25 ? 0 : -1;
    if (firstUnit >= 0) {
        for (int s = Kansuji::DIGIT_COUNT; s < n; ++s) {
            const Symbol& symbol = (*m_symbols)[static_cast<size_t>(s)];
            UChar32 c = symbol.isEmpty() ? 0 : symbol.char32At(0);
            // In both modes the first myriad unit lands in slot 3: symbol 10 when grouping, symbol
            // 13 when readable, whose slots 0 to 2 hold ten, hundred and thousand.
            if (c != 0)
                kansuji.setUnit(firstUnit + s - Kansuji::DIGIT_COUNT, c);
        }
    }
    // Only the absolute value is converted; finishString adds the sign from the negative flag.
    text = kansuji.convert(ZtUtil::toString(a));
    return true;
}

// ---- Ordering -------------------------------------------------------------------

bool ZtUtil::CounterStyle::operator<(const CounterStyle& other) const
{
    // The first differing field decides. Each field that operator= copies takes part, so two
    // styles are equivalent only when all of them match; leaving one out would make an ordered
    // container treat different styles as the same key.
    if (m_system != other.m_system)
        return m_system < other.m_system;
    if (int c = compareSymbols(m_prefix, other.m_prefix))
        return c < 0;
    if (int c = compareSymbols(m_suffix, other.m_suffix))
        return c < 0;
    if (m_fallback != other.m_fallback)
        return m_fallback < other.m_fallback;
    if (int c = compareLists(m_symbols, other.m_symbols, [](const Symbol& a, const Symbol& b) { return a < b; }))
        return c < 0;
    if (int c = compareLists(m_additiveSymbols, other.m_additiveSymbols,
                             [](const IntSymbol& a, const IntSymbol& b) { return a < b; }))
        return c < 0;
    if (int c = compareLists(m_range, other.m_range,
                             [](const std::pair<long long, long long>& a, const std::pair<long long, long long>& b) {
                                 // Pairs compare by lower bound and then by upper bound. Ranges
                                 // are compared in the order they were added, so the same ranges
                                 // added in another order make a different style.
                                 return a < b;
                             }))
        return c < 0;
    if (int c = compareSymbols(m_negativeBefore, other.m_negativeBefore))
        return c < 0;
    if (int c = compareSymbols(m_negativeAfter, other.m_negativeAfter))
        return c < 0;
    if (m_first != other.m_first)
        return m_first < other.m_first;
    if (m_extraName != other.m_extraName)
        return m_extraName < other.m_extraName;
    // Styles not marked predefined sort first.
    if (m_predefined != other.m_predefined)
        return !m_predefined;
    if (m_pad.value != other.m_pad.value)
        return m_pad.value < other.m_pad.value;
    return m_pad.symbol < other.m_pad.symbol;
}

} // namespace ZtCommonNS
