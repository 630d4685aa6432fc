// libvyr_txodp: the paragraphs of an OpenDocument presentation, one line
// each, for every slide or for the one asked for.
#include "OdfDriver.h"
#include "OoxOdfEntries.h"

namespace Vyr_Txodp {

using namespace OdfCommon;
using OoxOdfUtil::writeText;

class OdpDocument : public OdfUtil::OdfUtilDoc
{
public:
    explicit OdpDocument(OoxOdfUtil::withConvertStream* s)
    {
        init(s);
        crlf = UnicodeString(u"\n");
        pageWanted = -1;
        pageCounter = 0;
    }

    const ODF_HANDLERMAP* getHandlerMap() const override { return &handlerMap; }

    void setOption(uint32_t opt, uint32_t opt1, uint16_t, int page)
    {
        option = opt;
        option1 = opt1;
        pageWanted = page != 0 ? page : -1;
    }
    int getTotalPage() const { return pageCounter; }

    void pageHandler(OdfElement*, bool end)
    {
        if (!end)
            ++pageCounter;
    }
    void textHandler(OdfElement* e, bool end)
    {
        if (end || (pageWanted != -1 && pageWanted != pageCounter))
            return;
        writeText(*out, e->getInnerText());
        writeText(*out, crlf);
    }

    static const ODF_HANDLERENTRY handlerEntries[];
    static const ODF_HANDLERMAP handlerMap;

private:
    UnicodeString crlf;
    int pageWanted, pageCounter;
};

const ODF_HANDLERENTRY OdpDocument::handlerEntries[] = {
    ODF_HANDLER_ROW(ODFNS_TEXT, ODF_p, OdpDocument::textHandler),
    ODF_HANDLER_ROW(ODFNS_DRAWING, ODF_page, OdpDocument::pageHandler), ODF_HANDLER_END};
const ODF_HANDLERMAP OdpDocument::handlerMap = {&OdfDocument::handlerMap,
                                                OdpDocument::handlerEntries};

int GetTextContent(const unsigned char* inPath, const unsigned char* outPath, void* os,
                   TEXTINFO_V5& ti, int* page)
{
    static const OdfUtil::OdfDriverNames names = {"vyr_txodp", "odp"};
    return OdfUtil::runOdfDriver<OdpDocument>(names, inPath, outPath, os, ti, page);
}

const OoxOdfEntries::XmlFilter kFilter = {"odp", nullptr, GetTextContent, true};

} // namespace Vyr_Txodp

QF_XML_FILTER_EXPORTS(Vyr_Txodp::kFilter)
