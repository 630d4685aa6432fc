// libvyr_txodp: the paragraphs of an OpenDocument presentation, one line
// each, for every slide or for the one asked for.
#include "OdfDriver.h"
#include "OdfNestedText.h"
#include "OoxOdfEntries.h"

namespace Vyr_Txodp {

using namespace OdfCommon;
using OoxOdfUtil::writeText;

// Turns a presentation into lines of text through two handlers that share the slide counter:
// pageHandler advances it as a slide opens, and textHandler writes a paragraph only while
// pageSelected() accepts the current slide. A paragraph goes straight to the output stream, so
// nothing is held back until the slide ends.
class OdpDocument : public OdfUtil::OdfReaderDoc
{
public:
    explicit OdpDocument(OoxOdfUtil::withConvertStream* s) : OdfReaderDoc(s) {}

    const ODF_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }

    void pageHandler(OdfElement*, bool end)
    {
        // Counting at the start, for unselected slides too, gives a slide's paragraphs its number
        // before they are handled: those of the second slide see 2.
        if (!end)
            ++pageCounter;
    }
    void textHandler(OdfElement* e, bool end)
    {
        if (end || !pageSelected())
            return;
        // Must be taken before the paragraph is written, as endsLine() weighs the blanks from this
        // mark on.
        const OdfUtil::BlankBudget::Mark start = blanks.mark();
        int64_t units;
        try {
            units = OdfFilter::writeNestedText(e, OdfFilter::isParagraph, blanks, *out);
        } catch (const ZtCommonNS::ZtError&) {
            // Reported before the error goes on to the caller; the rethrow also skips the line
            // break below.
            wroteBeforeBreak(e);
            throw;
        }
        if (blanks.endsLine(start, units))
            writeText(*out, crlf);
    }

    static const ODF_HANDLERENTRY handlerEntries[];
    static const ODF_HANDLERMAP handlerMap;
};

const ODF_HANDLERENTRY OdpDocument::handlerEntries[] = {
    ODF_HANDLER_ROW(ODFNS_TEXT, ODF_p, OdpDocument::textHandler),
    ODF_HANDLER_ROW(ODFNS_DRAWING, ODF_page, OdpDocument::pageHandler), ODF_HANDLER_END};
const ODF_HANDLERMAP OdpDocument::handlerMap = {&OdfDocument::handlerMap,
                                                OdpDocument::handlerEntries};

int GetTextContent(const unsigned char* inPath, const unsigned char* outPath, void* os,
                   TEXTINFO_V5& ti, int* page, OleErrCallback cb)
{
    static const OdfUtil::OdfDriverNames names = {"vyr_txodp", "odp"};
    return OdfUtil::runOdfDriver<OdpDocument>(names, inPath, outPath, os, ti, page, cb);
}

const OoxOdfEntries::XmlFilter kFilter = {"odp", nullptr, GetTextContent, true};

} // namespace Vyr_Txodp

QF_XML_FILTER_EXPORTS(Vyr_Txodp::kFilter)
