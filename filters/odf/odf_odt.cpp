// libvyr_txodt: the paragraphs and headings of an OpenDocument text, one
// line each, in document order.
#include "OdfDriver.h"
#include "OoxOdfEntries.h"

namespace Vyr_Txodt {

using namespace OdfCommon;
using OoxOdfUtil::writeText;

class OdtDocument : public OdfUtil::OdfReaderDoc
{
public:
    explicit OdtDocument(OoxOdfUtil::withConvertStream* s) : OdfReaderDoc(s) {}

    const ODF_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }

    void textHandler(OdfElement* e, bool end)
    {
        if (end)
            return;
        // The paragraphs of a note body or a text box are already part of
        // the paragraph that anchors the note or the frame.
        if (ZtCommonNS::ZtNode* parent = e->getParentNode()) {
            const UnicodeString& local = parent->getLocalName().toString();
            if (local == u"note-body" || local == u"text-box")
                return;
        }
        writeText(*out, e->getInnerText());
        writeText(*out, crlf);
    }
    void pageHandler(OdfElement*, bool) {}

    static const ODF_HANDLERENTRY handlerEntries[];
    static const ODF_HANDLERMAP handlerMap;
};

const ODF_HANDLERENTRY OdtDocument::handlerEntries[] = {
    ODF_HANDLER_ROW(ODFNS_TEXT, ODF_p, OdtDocument::textHandler),
    ODF_HANDLER_ROW(ODFNS_TEXT, ODF_h, OdtDocument::textHandler),
    ODF_HANDLER_ROW(ODFNS_DRAWING, ODF_page, OdtDocument::pageHandler), ODF_HANDLER_END};
const ODF_HANDLERMAP OdtDocument::handlerMap = {&OdfDocument::handlerMap,
                                                OdtDocument::handlerEntries};

int GetTextContent(const unsigned char* inPath, const unsigned char* outPath, void* os,
                   TEXTINFO_V5& ti, int* page)
{
    static const OdfUtil::OdfDriverNames names = {"vyr_txodt", "odt"};
    return OdfUtil::runOdfDriver<OdtDocument>(names, inPath, outPath, os, ti, page);
}

const OoxOdfEntries::XmlFilter kFilter = {"odt", nullptr, GetTextContent, false};

} // namespace Vyr_Txodt

QF_XML_FILTER_EXPORTS(Vyr_Txodt::kFilter)
