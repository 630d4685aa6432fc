/*
 * Reads the part of a link or destination that says where and how to open a document, and returns
 * it as a value with named members such as page, zoom and view. Most entry points split the text
 * at the first "#" and feed the rest to an ItemReader, which delivers key=value items one at a
 * time. parseView passes each item to a reader for its key, and these readers add members to one
 * shared result, so later items work on top of earlier ones. Some keys end the reading early,
 * which also decides whether a default page is added. Destination types are the exception: they
 * are read by position and not by key.
 */
#include <cmath>

#include "ZtChar.h"
#include "ZtNameTable.h"
#include "ZtParser.h"
#include "ZtUri.h"

namespace ZtCommonNS {

namespace {

UnicodeString lower(const UnicodeString& text)
{
    UnicodeString s(text);
    s.toLower(Locale::getRoot());
    return s;
}

ZtValue parseGeneric(const UnicodeString& text)
{
    return ZtParser::parse(text, ZtTokenizer::TOKENIZER_GENERIC);
}

// A coordinate text as points: a length in any absolute unit, or a bare
// number taken as points; NaN otherwise.
float pointsOf(const UnicodeString& text)
{
    ZtValue v = parseGeneric(text);
    // The length reading comes first, since a bare number has no length and gives NaN there; only
    // then is it read as a number of points.
    float points = v.getLengthValue().getRealValue(ZtUNIT_PT);
    if (std::isnan(points))
        points = v.getRealValue(ZtUNIT_NUMBER);
    return points;
}

void setMember(ZtValue& target, ZtNameEnum name, const ZtValue& value)
{
    target.setNamedItem(ZtName(name), value);
}

bool hasMember(const ZtValue& target, ZtNameEnum name)
{
    return !target.getNamedItem(ZtName(name)).isNull();
}

ZtValue pointsValue(float points)
{
    return ZtValue(points, ZtUNIT_PT);
}

// The parts of a comma-separated value, up to max; an empty part ends them.
int splitCommas(const UnicodeString& value, UnicodeString* parts, int max)
{
    ZtTokenizer t(value, ZtTokenizer::TOKENIZER_GENERIC);
    int n = 0;
    while (n < max) {
        // In "10,,20" the second part is empty, so only "10" is returned and the count is 1.
        UnicodeString part = t.nextSeparatedValue(u',');
        if (part.isEmpty())
            break;
        parts[n++] = part;
    }
    return n;
}

// The key=value items of a parameter text separated by "&"; an empty item
// or the end of the text ends them. Items without a key are passed over.
class ItemReader {
public:
    // The reader has no current item until next() has returned true, so next() must be called
    // before key(), value() or rest().
    explicit ItemReader(const UnicodeString& text) : m_tokenizer(text, ZtTokenizer::TOKENIZER_GENERIC) {}

    bool next()
    {
        for (;;) {
            const UChar* p = m_tokenizer.m_cur;
            while (ZtChar::isWhitespace(*p))
                ++p;
            // Remembered before the tokenizer moves past the item, so that rest() can go back to
            // it. It points into the tokenizer's own buffer and is valid only as long as
            // m_tokenizer lives.
            m_itemStart = p;
            UnicodeString item = m_tokenizer.nextSeparatedValue(u'&');
            if (item.isEmpty())
                return false;
            int eq = item.indexOf(static_cast<UChar>(u'='));
            // Covers both an item without "=" and one that starts with it. Splitting at the first
            // "=" keeps later ones in the value: "a=b=c" has the key "a" and the value "b=c".
            if (eq <= 0)
                continue;
            m_key.setTo(item, 0, eq);
            m_value.setTo(item, eq + 1);
            return true;
        }
    }

    // The text from the start of the current item to the end of the text.
    UnicodeString rest() const
    {
        const UChar* end = m_itemStart;
        // Relies on the terminating zero of the tokenizer's buffer.
        while (*end)
            ++end;
        return UnicodeString(m_itemStart, static_cast<int32_t>(end - m_itemStart));
    }

    const UnicodeString& key() const { return m_key; }
    const UnicodeString& value() const { return m_value; }

private:
    ZtTokenizer m_tokenizer;
    const UChar* m_itemStart = nullptr;
    UnicodeString m_key;
    UnicodeString m_value;
};

// Reads a page or a range. "3-5" sets page 3 and last page 5, and a single "4" sets both to 4.
// Numbers below 1 set nothing, so "0-4" gives only a last page.
void readPage(ZtValue& result, const UnicodeString& value)
{
    int hyphen = value.indexOf(static_cast<UChar>(u'-'));
    if (hyphen >= 0) {
        int first = parseGeneric(UnicodeString(value, 0, hyphen)).getIntegerValue();
        int second = parseGeneric(UnicodeString(value, hyphen + 1)).getIntegerValue();
        if (first >= 1)
            setMember(result, ZtNAME_page, ZtValue(first));
        if (second >= 1)
            setMember(result, ZtNAME_last_page, ZtValue(first > second ? first : second));
        return;
    }
    int page = parseGeneric(value).getIntegerValue();
    if (page >= 1) {
        setMember(result, ZtNAME_page, ZtValue(page));
        setMember(result, ZtNAME_last_page, ZtValue(page));
    }
}

// Reads zoom, left and top in that order: "50,10,20" gives zoom 50, left 10pt and top 20pt. A part
// that cannot be read is left out without shifting the others.
void readZoom(ZtValue& result, const UnicodeString& value)
{
    UnicodeString parts[3];
    int n = splitCommas(value, parts, 3);
    if (n >= 1) {
        float scale = parseGeneric(parts[0]).getRealValue(ZtUNIT_NUMBER);
        if (scale > 0.0f)
            setMember(result, ZtNAME_zoom, ZtValue(scale, ZtUNIT_NUMBER));
    }
    const ZtNameEnum coordinates[2] = {ZtNAME_left, ZtNAME_top};
    for (int i = 1; i < n; ++i) {
        // The parts are counted from the zoom, so parts[1] belongs to coordinates[0].
        float points = pointsOf(parts[i]);
        if (!std::isnan(points))
            setMember(result, coordinates[i - 1], pointsValue(points));
    }
    // Zoom 0 is written only if neither this item nor an earlier one has set a zoom.
    if (!hasMember(result, ZtNAME_zoom))
        setMember(result, ZtNAME_zoom, ZtValue(0));
    setMember(result, ZtNAME_view, ZtValue(ZtName(ZtNAME_xyz)));
}

// Takes a view keyword in any letter case and an optional offset: "FitH,100" gives the view fith
// with top 100pt. An unknown keyword changes nothing.
void readViewKeyword(ZtValue& result, const UnicodeString& value)
{
    UnicodeString parts[2];
    int n = splitCommas(value, parts, 2);
    if (n < 1)
        return;
    ZtNameEnum view;
    switch (ZtNameTable::getBuiltinNameEnum(lower(parts[0]))) {
    case ZtNAME_fit: view = ZtNAME_fit; break;
    case ZtNAME_fitb: view = ZtNAME_fitb; break;
    case ZtNAME_fitbh: view = ZtNAME_fitbh; break;
    case ZtNAME_fitbv: view = ZtNAME_fitbv; break;
    case ZtNAME_fith: view = ZtNAME_fith; break;
    case ZtNAME_fitv: view = ZtNAME_fitv; break;
    default:
        return;
    }
    setMember(result, ZtNAME_view, ZtValue(ZtName(view)));
    // A missing or unreadable offset counts as 0. It is stored as top for the horizontal fits and
    // as left for the vertical ones; fit and fitb ignore it.
    float points = n >= 2 ? pointsOf(parts[1]) : 0.0f;
    if (std::isnan(points))
        points = 0.0f;
    if (view == ZtNAME_fith || view == ZtNAME_fitbh)
        setMember(result, ZtNAME_top, pointsValue(points));
    else if (view == ZtNAME_fitv || view == ZtNAME_fitbv)
        setMember(result, ZtNAME_left, pointsValue(points));
}

// Reads left, top, width and height. Left and top fall back to 0, but without a positive width and
// height no member is set at all, so an earlier view stays in force.
void readViewRect(ZtValue& result, const UnicodeString& value)
{
    UnicodeString parts[4];
    int n = splitCommas(value, parts, 4);
    float left = n >= 1 ? pointsOf(parts[0]) : 0.0f;
    float top = n >= 2 ? pointsOf(parts[1]) : 0.0f;
    if (std::isnan(left))
        left = 0.0f;
    if (std::isnan(top))
        top = 0.0f;
    // NaN marks a missing size, and the negated comparisons below also reject NaN, because NaN > 0
    // is false.
    float width = n >= 3 ? pointsOf(parts[2]) : NAN;
    float height = n >= 4 ? pointsOf(parts[3]) : NAN;
    if (!(width > 0.0f) || !(height > 0.0f))
        return;
    setMember(result, ZtNAME_view, ZtValue(ZtName(ZtNAME_viewrect)));
    setMember(result, ZtNAME_left, pointsValue(left));
    setMember(result, ZtNAME_top, pointsValue(top));
    setMember(result, ZtNAME_width, pointsValue(width));
    setMember(result, ZtNAME_height, pointsValue(height));
}

// The open parameters of a fragment, added to target.
ZtValue parseView(const UnicodeString& text, const ZtValue& target, int defaultPage)
{
    ZtValue result(target);
    ItemReader items(text);
    while (items.next()) {
        const UnicodeString key = lower(items.key());
        const UnicodeString& value = items.value();
        switch (ZtNameTable::getBuiltinNameEnum(key)) {
        case ZtNAME_page:
            readPage(result, value);
            continue;
        case ZtNAME_zoom:
            readZoom(result, value);
            continue;
        case ZtNAME_view:
            readViewKeyword(result, value);
            continue;
        case ZtNAME_viewrect:
            readViewRect(result, value);
            continue;
        case ZtNAME_nameddest: {
            // A named destination replaces the need for a page, so reading stops here and no
            // default page is added. An empty name is passed over.
            ZtName name(parseGeneric(value).toString());
            if (name.isEmpty())
                continue;
            setMember(result, ZtNAME_nameddest, ZtValue(name));
            return result;
        }
        case ZtNAME_javascript: {
            // The script runs to the end of the text: it may hold "&".
            UnicodeString script = items.rest();
            int eq = script.indexOf(static_cast<UChar>(u'='));
            script.remove(0, eq + 1);
            script.trim();
            setMember(result, ZtNAME_javascript, ZtValue(script));
            return result;
        }
        default: {
            // A key without a reader of its own is stored in lower case with the first
            // comma-separated part of its value, and ends the reading: in "foo=a,b&page=3" foo
            // becomes "a" and the page item is not reached.
            UnicodeString first;
            if (splitCommas(value, &first, 1) < 1)
                continue;
            result.setNamedItem(ZtName(key), ZtValue(first));
            return result;
        }
        }
    }
    if (!hasMember(result, ZtNAME_page))
        setMember(result, ZtNAME_page, ZtValue(defaultPage));
    return result;
}

// A destination without a named destination opens page 1 in the xyz view.
void addDefaults(ZtValue& result)
{
    ZtValue dest = result.getNamedItem(ZtName(ZtNAME_nameddest));
    if (dest.isName() && !dest.getNameValue().isEmpty())
        return;
    if (!hasMember(result, ZtNAME_page))
        setMember(result, ZtNAME_page, ZtValue(1));
    if (!hasMember(result, ZtNAME_view))
        setMember(result, ZtNAME_view, ZtValue(ZtName(ZtNAME_xyz)));
}

ZtValue zoomOf(const ZtValue& v)
{
    float zoom = v.getUnit() == ZtUNIT_PERCENT ? v.getRealValue(ZtUNIT_PERCENT) : v.getRealValue(ZtUNIT_NUMBER);
    // Zero, negative and NaN zooms all fail this comparison and give a null value, which callers
    // take as no zoom.
    return zoom > 0.0f ? ZtValue(zoom, ZtUNIT_NUMBER) : ZtValue();
}

} // namespace

// Splits the text into a uri and its open parameters. A text that starts with "#" has no document
// and gives the null value, and so does a text without "#" when fragmentRequired is set.
ZtValue ZtParser::parsePDFOpenParameters(const UnicodeString& text, bool fragmentRequired)
{
    const int hash = text.indexOf(static_cast<UChar>(u'#'));
    if (hash == 0)
        return ZtValue::NULL_VALUE;
    ZtValue result;
    if (hash < 0) {
        if (fragmentRequired)
            return ZtValue::NULL_VALUE;
        setMember(result, ZtNAME_uri, ZtValue(text));
    } else {
        setMember(result, ZtNAME_uri, ZtValue(UnicodeString(text, 0, hash)));
        result = parseView(UnicodeString(text, hash + 1), result, 1);
        // The page is missing only if parseView stopped early at a named destination, a script or
        // a key without a reader. Such a fragment does not satisfy fragmentRequired unless a page
        // item came before it.
        if (fragmentRequired && !hasMember(result, ZtNAME_page))
            return ZtValue::NULL_VALUE;
    }
    addDefaults(result);
    return result;
}

// A fragment can be a plain name or a parameter text, and the character after the first name
// decides: "#page=3" goes to parseView, while "#intro" becomes a named destination. A fragment
// that does not start with a name adds nothing, leaving the defaults.
ZtValue ZtParser::parseXlinkHref(const UnicodeString& href)
{
    if (href.isEmpty())
        return ZtValue::NULL_VALUE;
    const int hash = href.indexOf(static_cast<UChar>(u'#'));
    UnicodeString before = hash < 0 ? href : UnicodeString(href, 0, hash);
    ZtValue result;
    if (!before.isEmpty())
        setMember(result, ZtNAME_uri, ZtValue(before));
    if (hash >= 0) {
        UnicodeString fragment(href, hash + 1);
        ZtTokenizer t(fragment, ZtTokenizer::TOKENIZER_GENERIC);
        ZtValue first = t.nextTokenValue();
        if (first.isName()) {
            if (t.scanSeparator(u'='))
                result = parseView(fragment, result, 1);
            else
                setMember(result, ZtNAME_nameddest, first);
        }
    }
    addDefaults(result);
    return result;
}

ZtValue ZtParser::parseInternalDestination(const UnicodeString& text, int defaultPage)
{
    return parseInternalDestination(text, defaultPage, false);
}

// The part before "#" is a page number or a name, and the part after it holds open parameters.
// With noFragment set, "#" is an ordinary character of the name.
ZtValue ZtParser::parseInternalDestination(const UnicodeString& text, int defaultPage, bool noFragment)
{
    UnicodeString destination(text);
    destination.trim();
    UnicodeString fragment;
    if (!noFragment) {
        int hash = destination.indexOf(static_cast<UChar>(u'#'));
        if (hash >= 0) {
            fragment.setTo(destination, hash + 1);
            destination.truncate(hash);
        }
    }
    ZtValue result;
    bool isPage = false;
    // Only a leading digit leads to a number, so "-3" is a name. A text such as "3a", which starts
    // with a digit but is not an integer, is also stored as a named destination below.
    if (!destination.isEmpty() && destination.charAt(0) >= u'0' && destination.charAt(0) <= u'9') {
        result = parseGeneric(destination);
        if (result.isInteger()) {
            // The integer remains the main value and is repeated as the page member: "12" is the
            // value 12 with page 12.
            setMember(result, ZtNAME_page, ZtValue(result.getIntegerValue()));
            isPage = true;
        }
    }
    if (!isPage && !destination.isEmpty())
        setMember(result, ZtNAME_nameddest, ZtValue(ZtName(destination)));
    // defaultPage takes effect only where no page is known: "12#zoom=50" keeps page 12, while
    // "intro#zoom=50" gets the default page beside its name.
    if (!fragment.isEmpty())
        result = parseView(fragment, result, defaultPage);
    return result;
}

// Reads a type word followed by its zoom and coordinates, separated by space. A missing or unknown
// word gives xyz_top, and a number alone is taken as the zoom of xyz_top. The order of reading
// matters because the values are known only by their position.
ZtValue ZtParser::parseDestinationType(const UnicodeString& text)
{
    const ZtValue xyzTop{ZtName(ZtNAME_xyz_top)};
    ZtTokenizer t(text, ZtTokenizer::TOKENIZER_GENERIC);
    UnicodeString word = t.nextSeparatedValue(u' ');
    if (word.isEmpty())
        return xyzTop;
    ZtValue v = parseGeneric(lower(word));
    if (v.isNumber()) {
        ZtValue result(xyzTop);
        ZtValue zoom = zoomOf(v);
        if (!zoom.isNull())
            setMember(result, ZtNAME_zoom, zoom);
        return result;
    }
    if (!v.isName())
        return xyzTop;

    const ZtNameEnum type = v.getNameValue().getID();
    ZtValue result(v);
    switch (type) {
    case ZtNAME_xyz:
    case ZtNAME_xyz_left:
    case ZtNAME_xyz_left_top:
    case ZtNAME_xyz_top: {
        // The zoom slot is consumed whatever it holds.
        ZtValue slot = t.nextTokenValue();
        if (slot.isNumber()) {
            ZtValue zoom = zoomOf(slot);
            if (!zoom.isNull())
                setMember(result, ZtNAME_zoom, zoom);
        }
        break;
    }
    case ZtNAME_fit:
    case ZtNAME_fitb:
    case ZtNAME_fitbh:
    case ZtNAME_fitbv:
    case ZtNAME_fith:
    case ZtNAME_fitr:
    case ZtNAME_fitv:
        break;
    default:
        return xyzTop;
    }

    // The array lists which members the next tokens fill, in order. fitr needs all four places;
    // xyz, fit and fitb take no coordinates.
    ZtNameEnum coordinates[4];
    int count = 0;
    switch (type) {
    case ZtNAME_fitbh:
    case ZtNAME_fith:
    case ZtNAME_xyz_top:
        coordinates[count++] = ZtNAME_top;
        break;
    case ZtNAME_fitbv:
    case ZtNAME_fitv:
    case ZtNAME_xyz_left:
        coordinates[count++] = ZtNAME_left;
        break;
    case ZtNAME_fitr:
        coordinates[count++] = ZtNAME_left;
        coordinates[count++] = ZtNAME_bottom;
        coordinates[count++] = ZtNAME_right;
        coordinates[count++] = ZtNAME_top;
        break;
    case ZtNAME_xyz_left_top:
        coordinates[count++] = ZtNAME_left;
        coordinates[count++] = ZtNAME_top;
        break;
    default:
        break;
    }
    for (int i = 0; i < count; ++i) {
        // One token is used for each coordinate even if it is not a length: in "fitr 10pt x 30pt
        // 40pt" bottom stays unset and right is still 30pt.
        ZtValue c = t.nextTokenValue();
        if (c.isAbsoluteLength())
            setMember(result, coordinates[i], c);
    }
    return result;
}

// Returns the null value without a "#". Otherwise it collects the sheet and chart numbers, where 0
// is allowed, and passes over other keys without ending the reading.
ZtValue ZtParser::parseExcelOpenParameters(const UnicodeString& text)
{
    const int hash = text.indexOf(static_cast<UChar>(u'#'));
    if (hash < 0)
        return ZtValue::NULL_VALUE;
    ZtValue result;
    ItemReader items(UnicodeString(text, hash + 1));
    while (items.next()) {
        const ZtNameEnum key = ZtNameTable::getBuiltinNameEnum(lower(items.key()));
        if (key != ZtNAME_sheet && key != ZtNAME_chart)
            continue;
        int n = parseGeneric(items.value()).getIntegerValue();
        if (n >= 0)
            setMember(result, key, ZtValue(n));
    }
    return result;
}

// The text before "#" becomes the main value, and each item of the fragment becomes a named item
// of it. With "#" at the start the main value is left unset.
ZtValue ZtParser::parseUriFragmentParameters(const UnicodeString& text, bool lowerCaseKeys)
{
    const int hash = text.indexOf(static_cast<UChar>(u'#'));
    if (hash < 0)
        return ZtValue(text);
    ZtValue result;
    if (hash > 0)
        result = ZtValue(UnicodeString(text, 0, hash));
    ItemReader items(UnicodeString(text, hash + 1));
    while (items.next()) {
        // Unescaping comes after the split at "&" and "=", so an escaped separator remains part of
        // the key or value instead of dividing it.
        UnicodeString key = ZtUri::unescape(items.key());
        key.trim();
        if (lowerCaseKeys)
            key.toLower(Locale::getRoot());
        // A key that is empty once unescaped and trimmed names nothing (it
        // must not replace the main item).
        if (key.isEmpty())
            continue;
        UnicodeString value = ZtUri::unescape(items.value());
        value.trim();
        result.setNamedItem(ZtName(key), ZtValue(value));
    }
    return result;
}

} // namespace ZtCommonNS
