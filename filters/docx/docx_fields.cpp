// Field instructions of docx documents: what an instruction itself shows
// (equations, macro buttons, hyperlink switches, symbols with a font
// switch); most instructions show nothing and leave it to their result.
#include "docx_internal.h"

namespace Vyr_Txdocx {

namespace {

bool is(const UnicodeString& s, const char16_t* a, const char16_t* b)
{
    return s == a || s == b;
}

} // namespace

// Copies the instruction from start on into result, dropping parentheses and commas and turning
// 0x1E into a hyphen. In mode 0 a backslash also drops everything up to the next opening
// parenthesis: "\r(2,x)" read from 0 gives "2x", and a switch with no parenthesis behind it drops
// the rest. A negative start counts as 0.
int WordprocessingML::control_28_29(const UnicodeString& instr, int32_t start,
                                    UnicodeString& result, int controlMode)
{
    bool skip = false;
    int32_t i = start < 0 ? 0 : start;
    for (; i < instr.length(); ++i) {
        const UChar c = instr.charAt(i);
        if (c == u'\\' && controlMode == 0)
            skip = true;
        if (c == u'(')
            skip = false;
        if (c == u'(' || c == u')' || c == u',')
            continue;
        if (!skip)
            result.append(c == 0x1E ? u'-' : c);
    }
    return i;
}

// The keyword ends at the first space behind it, but the loop runs on to a backslash or the 255th
// unit, which leaves r just past the last unit read. Keywords match in all upper or all lower case
// only. An instruction with nothing to show leaves result as it was; the return value is 0 either
// way.
int WordprocessingML::vbfieldget(const UnicodeString& instr, UnicodeString& result)
{
    const int32_t length = instr.length();
    UnicodeString keyword;
    bool stop = false;
    UChar last = 0;
    int32_t r = 0;
    for (int32_t p = 0; p < length && p < 255; ++p) {
        const UChar c = instr.charAt(p);
        last = c;
        r = p + 1;
        if (c == u' ') {
            if (!keyword.isEmpty())
                stop = true;
            continue;
        }
        if (c == u'\\')
            break;
        // Only a switch may follow EQ: any unit here other than a space or a backslash means there
        // is no equation to show.
        if (is(keyword, u"EQ", u"eq"))
            return 0;
        if (!stop)
            keyword.append(c);
        // These two stop right behind the keyword, so r still points at their arguments.
        if (is(keyword, u"SYMBOL", u"symbol") || is(keyword, u"MACROBUTTON", u"macrobutton"))
            break;
    }

    if (is(keyword, u"SEQ", u"seq") || is(keyword, u"DATE", u"date") ||
        is(keyword, u"FORMTEXT", u"formtext") || is(keyword, u"PAGE", u"page"))
        return 0;
    if (is(keyword, u"HYPERLINK", u"hyperlink")) {
        // r stands behind the first backslash, so the address in front of it is not shown:
        // HYPERLINK "a" \l "b" gives l "b".
        control_28_29(instr, r, result, 2);
        return 0;
    }
    if (fieldKeywords.count(keyword))
        return 0;

    // A font switch (\f) among the first switches makes the instruction
    // show its own text.
    if (r < length) {
        // The unit before r goes in first, as it may be the backslash that ended the loop. Spaces
        // are left out: SYMBOL 108 \f "X" probes as L108\f"X", and then shows " 108 ", the text in
        // front of the switch.
        UnicodeString probe(last);
        for (int32_t i = r; i < length && probe.length() < 250; ++i) {
            const UChar c = instr.charAt(i);
            if (c == u' ')
                continue;
            if (c == u'(' || c > 0x7F)
                break;
            probe.append(c);
        }
        for (int32_t i = 0; i + 1 < probe.length(); ++i) {
            if (probe.charAt(i) == u'\\' &&
                (probe.charAt(i + 1) == u'F' || probe.charAt(i + 1) == u'f')) {
                control_28_29(instr, r, result, 0);
                return 0;
            }
        }
    }

    if (is(keyword, u"EQ", u"eq")) {
        inEqField = 1;
        bool backslash = false;
        // Starts one unit back to see the backslash the loop stopped at. In "EQ \r(2,x)" r is 4,
        // the scan meets the backslash at 3 and the parenthesis at 5, and "2x" is the result.
        for (int32_t i = r > 0 ? r - 1 : 0; i < length && i <= 251; ++i) {
            const UChar c = instr.charAt(i);
            if (c == u'\\')
                backslash = true;
            else if (c == u'(' && backslash) {
                control_28_29(instr, i + 1, result, 0);
                return 0;
            }
        }
        return 0;
    }

    if (is(keyword, u"MACROBUTTON", u"macrobutton")) {
        // Skips the macro name and the spaces around it: "MACROBUTTON Run Click here" shows "Click
        // here".
        int32_t i = r;
        while (i < length && instr.charAt(i) == u' ')
            ++i;
        while (i < length && instr.charAt(i) != u' ')
            ++i;
        while (i < length && instr.charAt(i) == u' ')
            ++i;
        result.append(instr, i, length - i);
    }
    return 0;
}

void WordprocessingML::instrTextHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    // Bounded: an instruction is scanned in its first 255 units only.
    if (fieldInstr.length() < 65536)
        fieldInstr.append(e->getInnerText());
    setNextElement(e, true);
}

void WordprocessingML::fldCharHandler(OoxElement* e, bool end)
{
    if (end)
        return;
    ZtCommonNS::ZtValue typeValue = e->getAttributeNS(
        OoxCommon::OXNS_WML,
        static_cast<ZtCommonNS::ZtName>(OoxCommon::OXName(OoxCommon::OX_fldCharType)));
    if (!typeValue.isNull()) {
        const UnicodeString type = typeValue.toString();
        if (type != u"begin") {
            if (!fieldInstr.isEmpty() && inEqField == 0) {
                UnicodeString result;
                vbfieldget(fieldInstr, result);
                // The call above may just have set inEqField. The equation's own text is then held
                // back at a separate mark, because the field's stored result follows; without a
                // separate mark it is written at the end mark.
                if (!(type == u"separate" && inEqField == 1))
                    outputText(result);
                fieldInstr.remove();
            }
            if (type == u"end")
                inEqField = 0;
        }
    }
    outputText(e->getInnerText());
    setNextElement(e, true);
}

void WordprocessingML::init()
{
    // EQ, SYMBOL and MACROBUTTON are absent on purpose of the lookup in vbfieldget: a keyword
    // found in this set shows nothing.
    static const char16_t* const kKeywords[] = {
        u"ADVANCE",        u"ASK",          u"AUTHOR",       u"AUTOTEXT",    u"COMMENTS",
        u"COMPARE",        u"CREATEDATE",   u"DATABASE",     u"DATE",        u"DOCPROPERTY",
        u"EDITTIME",       u"EMBED",        u"FILENAME",     u"FILESIZE",    u"FILLIN",
        u"FORMCHECKBOX",   u"FORMDROPDOWN", u"FORMTEXT",     u"GOTOBUTTON",  u"IF",
        u"INCLUDEPICTURE", u"INCLUDETEXT",  u"INDEX",        u"INFO",        u"KEYWORDS",
        u"LASTSAVEDBY",    u"LINK",         u"MERGEFIELD",   u"MERGEREC",    u"MERGESEQ",
        u"NEXT",           u"NEXTIF",       u"NOTEREF",      u"NUMCHARS",    u"NUMPAGES",
        u"NUMWORDS",       u"PAGE",         u"PAGEREF",      u"PRINT",       u"PRINTDATE",
        u"PRIVATE",        u"QUOTE",        u"RD",           u"REF",         u"REVNUM",
        u"SAVEDATE",       u"SECTION",      u"SECTIONPAGES", u"SEQ",         u"SET",
        u"SKIPIF",         u"STYLEREF",     u"SUBJECT",      u"TC",          u"TEMPLATE",
        u"TIME",           u"TITLE",        u"TOC",          u"USERADDRESS", u"USERINITIALS",
        u"USERNAME",       u"XE",           u"AUTONUM",      u"AUTONUMLGL",  u"AUTONUMOUT"};
    fieldKeywords.clear();
    fieldKeywords.insert(UnicodeString(u"="));
    for (const char16_t* k : kKeywords) {
        UnicodeString upper(k);
        fieldKeywords.insert(upper);
        fieldKeywords.insert(UnicodeString(upper).toLower(icu::Locale::getRoot()));
    }
    inPicture = 0;
    objectCount = 0;
    inEqField = 0;
}

} // namespace Vyr_Txdocx
