#ifndef ZTUTILCOUNTERSTYLE_H
#define ZTUTILCOUNTERSTYLE_H

#include <memory>
#include <utility>
#include <vector>

#include "ZtUtil.h"

namespace ZtCommonNS {

// A list-marker style after CSS Counter Styles Level 3: a system, symbols or
// additive tuples, a negative sign, prefix and suffix, ranges, a pad and a
// fallback. Besides the six CSS systems ("cyclic", "numeric", "alphabetic",
// "symbolic", "additive", "fixed") the constructor accepts the special
// systems "ethiopic-numeric", "simp-chinese-informal",
// "simp-chinese-formal", "trad-chinese-informal", "trad-chinese-formal" and
// "kansuji". A style is a copyable value; once built it is read-only, so one
// style (the predefined ones above all) may format from several threads at
// once.
class ZtUtil::CounterStyle {
public:
    // A symbol's text, with a flag that takes part only in comparisons
    // (every symbol the library builds has it false).
    class Symbol : public UnicodeString {
    public:
        Symbol() : m_flag(false) {}
        Symbol(const UnicodeString& text, bool flag = false) : UnicodeString(text), m_flag(flag) {}
        ~Symbol() override;

        bool getFlag() const { return m_flag; }

        bool operator==(const Symbol& other) const;
        bool operator!=(const Symbol& other) const { return !(*this == other); }
        // Unflagged symbols order before flagged ones; equal flags order by
        // the texts in code-unit order.
        bool operator<(const Symbol& other) const;

    private:
        bool m_flag;
    };

    // A weight (additive tuple) or width (pad) and its symbol.
    struct IntSymbol {
        int value;
        Symbol symbol;

        IntSymbol() : value(0) {}
        IntSymbol(int v, const Symbol& s) : value(v), symbol(s) {}

        bool operator==(const IntSymbol& other) const;
        bool operator<(const IntSymbol& other) const;
    };

    // Maps a fallback name to a style (or null); receives the context that
    // formatNumber was given. getPredefinedCounterStyle has this shape.
    typedef const CounterStyle* (*Resolver)(ZtName name, void* context);

    // One link of the chain of styles that a formatNumber call is falling
    // back through, kept on the stack of that call: a style already in the
    // chain is not entered again. Each call has its own chain, so threads
    // formatting through the same shared styles never see each other's.
    class Visit {
    public:
        Visit(const CounterStyle* style, const Visit* outer)
            : m_style(style), m_outer(outer), m_depth(outer ? outer->m_depth + 1 : 1)
        {
        }
        Visit(const Visit&) = delete;
        Visit& operator=(const Visit&) = delete;

        bool contains(const CounterStyle* style) const;
        int depth() const { return m_depth; }

    private:
        const CounterStyle* m_style;
        const Visit* m_outer;
        int m_depth;
    };

    // Every name is accepted as the system; one that is no system always
    // falls back.
    explicit CounterStyle(ZtName system);
    CounterStyle(const CounterStyle& other);
    CounterStyle& operator=(const CounterStyle& other);
    ~CounterStyle();

    // Only the six CSS systems; any other name leaves the system unchanged.
    void setSystem(ZtName system);
    void setFallback(ZtName fallback) { m_fallback = fallback; }
    void setFirst(int first) { m_first = first; }
    void setNegative(const Symbol& before, const Symbol& after);
    // The texts in ICU's default code page.
    void setNegative(const char* before, const char* after);
    void setPrefix(int codePoint);
    void setPrefix(const Symbol& prefix) { m_prefix = prefix; }
    // UTF-8.
    void setPrefix(const char* text);
    void setSuffix(int codePoint);
    void setSuffix(const Symbol& suffix) { m_suffix = suffix; }
    // UTF-8.
    void setSuffix(const char* text);

    void clrSymbols();
    void addSymbol(int codePoint);
    void addSymbol(const Symbol& symbol);
    // One symbol per code point of text.
    void addSymbols(const Symbol& text);
    // One symbol per code point; the list ends at the first 0.
    void addSymbols(int codePoint, ...);
    // One symbol per UTF-8 text; the list ends at a null or empty text.
    void addSymbols(const char* text, ...);

    void clrAdditiveSymbols();
    void addAdditiveSymbol(const IntSymbol& tuple);
    void addAdditiveSymbol(int weight, int codePoint);
    void addAdditiveSymbol(int weight, const Symbol& symbol);
    // UTF-8.
    void addAdditiveSymbol(int weight, const char* text);

    // Back to the system's default range.
    void clrRange();
    // An inclusive range; lower above upper contains nothing.
    void addRange(long long lower, long long upper);

    void setPad(const IntSymbol& pad) { m_pad = pad; }
    void setPad(int width, const Symbol& symbol) { m_pad = IntSymbol(width, symbol); }
    // The text in ICU's default code page.
    void setPad(int width, const char* text);

    // Set for the styles of the predefined table and their copies.
    void setPredefined(bool predefined) { m_predefined = predefined; }
    bool isPredefined() const { return m_predefined; }

    ZtName getSystem() const { return m_system; }
    ZtName getFallback() const { return m_fallback; }
    // Number of symbols (0 when there is no list) and of additive tuples.
    int getSymbolCount() const;
    int getAdditiveSymbolCount() const;

    // Whether the value lies in the style's ranges (or the system's default
    // range when it has none).
    bool checkRange(long long value) const;
    // Pad, negative sign and (unless bare) prefix and suffix around a
    // representation.
    UnicodeString finishString(const UnicodeString& representation, bool negative, bool bare) const;
    // The marker text of the value. resolve (may be null) maps the fallback
    // name to a style; the predefined "decimal" ends every chain. With bare
    // the result has no prefix and suffix of this style.
    UnicodeString formatNumber(long long value, Resolver resolve, void* context, bool bare) const;

    bool operator<(const CounterStyle& other) const;

private:
    typedef std::vector<Symbol> SymbolList;
    typedef std::vector<IntSymbol> AdditiveList;
    typedef std::vector<std::pair<long long, long long>> RangeList;

    UnicodeString formatNumber(long long value, Resolver resolve, void* context, bool bare,
                               const Visit* chain) const;
    UnicodeString fallBack(long long value, Resolver resolve, void* context, bool bare,
                           const Visit* chain) const;
    // Each builder returns false when the value has to fall back.
    bool buildRepresentation(long long value, UnicodeString& text, bool& negative) const;
    bool buildNumeric(long long value, UnicodeString& text) const;
    bool buildAlphabetic(long long value, UnicodeString& text) const;
    bool buildSymbolic(long long value, UnicodeString& text) const;
    bool buildAdditive(long long value, UnicodeString& text) const;
    bool buildChinese(long long value, UnicodeString& text) const;
    bool buildKansuji(long long value, UnicodeString& text) const;
    SymbolList& symbols();

    ZtName m_system;
    int m_first;
    std::unique_ptr<SymbolList> m_symbols;
    std::unique_ptr<AdditiveList> m_additiveSymbols;
    Symbol m_negativeBefore;
    Symbol m_negativeAfter;
    Symbol m_prefix;
    Symbol m_suffix;
    std::unique_ptr<RangeList> m_range;
    IntSymbol m_pad;
    ZtName m_extraName;
    ZtName m_fallback;
    bool m_predefined;
};

} // namespace ZtCommonNS

#endif
