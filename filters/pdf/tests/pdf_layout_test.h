// The tests' blocks and collectors for the page-layout files of the PDF
// filter: a block as the driver marks it, and a collector's lines as text.
#ifndef QF_PDF_LAYOUT_TEST_H
#define QF_PDF_LAYOUT_TEST_H

#include "filter_test_support.h"
#include "pdf_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace pdftest {

using namespace vyrpdf;

struct B {
    const char* text;
    float x, y, w, size;
    int vertical = 0;
    float a = 1, b = 0;
    int turns = 0;
    int wideEnd = 0;
    int endsWithSpace = 0;
    int textObject = 0;
    int ownPosition = 0;
};

inline tagBLOCKINFONODE block(const B& in)
{
    tagBLOCKINFONODE n;
    n.text = reinterpret_cast<const unsigned char*>(in.text);
    n.length = int(std::strlen(in.text));
    n.x = in.x;
    n.y = in.y;
    n.width = in.w;
    n.fontSize = in.size;
    n.vertical = in.vertical;
    n.a = in.a;
    n.b = in.b;
    n.quarterTurns = in.turns;
    n.textObject = in.textObject;
    n.ownPosition = in.ownPosition;
    n.rightToLeft = holdsRightToLeft(n.text, n.length, UnitForm::Utf8);
    // As the driver marks them: by the first and the last character (a
    // case may mark an end wide or a blank besides).
    markStart(n, firstCharacter(n.text, n.length, UnitForm::Utf8));
    int32_t end = n.length;
    while (end > 0 && (n.text[end - 1] & 0xC0) == 0x80)
        --end;
    if (end > 0)
        markEnd(n, firstCharacter(n.text + end - 1, n.length - end + 1, UnitForm::Utf8));
    // As the engine counts them: a glyph a character.
    for (int32_t i = 0; i < n.length; ++i)
        n.shown += (n.text[i] & 0xC0) != 0x80;
    n.wideEnd = n.wideEnd || in.wideEnd;
    n.endsWithSpace = n.endsWithSpace || in.endsWithSpace;
    return n;
}

inline void add(CPdfPageBase& c, const B& in)
{
    tagBLOCKINFONODE n = block(in);
    c.AddBlock(n);
}

// The lines as text: blocks joined, "|" between lines.
inline std::string lines(const CPdfPageBase& c)
{
    std::string s;
    for (size_t i = 0; i < c.lines.size(); ++i) {
        if (i)
            s += "|";
        for (const tagBLOCKINFONODE& b : c.lines[i])
            s.append(reinterpret_cast<const char*>(c.lines.textOf(b)), size_t(b.length));
    }
    return s;
}

// The lines of a collector once its page is complete (the verdicts on a
// line's gaps wait for its end), without the last line's line end.
inline std::string ended(CPdfText& c)
{
    c.AddEnter();
    std::string s = lines(c);
    if (s.size() >= 2 && s.compare(s.size() - 2, 2, "\r\n") == 0)
        s.resize(s.size() - 2);
    return s;
}

inline void utf8Collector(CPdfPageBase& c)
{
    const TEXTINFO_V5 ti = qftest::textInfo("UTF-8");
    std::strcpy(c.charset, "UTF-8");
    ASSERT_EQ(c.GetCrlfData(ti), 1);
}

} // namespace pdftest

#endif
