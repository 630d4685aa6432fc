// A text collector: the texts a reader meets while it walks a part, kept
// in order and written later, when the document's output order is known
// (the presentation writes its slides' headers, bodies and footers apart;
// the drawing filter repeats its header and footer on every page).
#ifndef OOXTEXTCOLLECTOR_H
#define OOXTEXTCOLLECTOR_H

#include "OoxDocument.h"
#include "OoxOdfUtil.h"

#include <ostream>
#include <vector>

namespace OoxOdfUtil {

class TextCollector
{
public:
    // 2: line feeds inside items are marked (a NUL before each) when
    // written; other values write items as they are.
    int32_t mode = 1;
    std::vector<icu::UnicodeString> items;

    void push_backText(OoxCommon::OoxElement* element, bool isEnd)
    {
        if (!isEnd)
            items.push_back(element->getInnerText());
    }
    void push_backText(const std::vector<icu::UnicodeString>& texts)
    {
        items.insert(items.end(), texts.begin(), texts.end());
    }
    bool empty() const { return items.empty(); }

    void outputTextStream(std::ostream& out)
    {
        for (icu::UnicodeString& item : items) {
            if (mode == 2)
                item.findAndReplace(icu::UnicodeString(u'\n'), icu::UnicodeString(u"\0\n", 2));
            writeText(out, item);
        }
    }
    // Nothing at all, not even the markers, for an empty collector.
    void outputTextStream(std::ostream& out, const icu::UnicodeString& before,
                          const icu::UnicodeString& after)
    {
        if (items.empty())
            return;
        if (!before.isEmpty())
            writeText(out, before);
        outputTextStream(out);
        if (!after.isEmpty())
            writeText(out, after);
    }
};

} // namespace OoxOdfUtil

#endif
