// Document properties of ODF packages (meta.xml).
#include "OoxOdfProperty.h"

#include "OoxOdfUtil.h"
#include "OoxUtilDoc.h"

namespace VYR_ODFProperty {

using OdfCommon::ODFName;

vyr_odfProperty::vyr_odfProperty(TEXTINFO_V5* ti, VYR_PROPERTY* prop)
    : m_lineEnd(GetSeparator(ti ? ti->Option : 0)), m_prop(prop), m_textInfo(ti)
{}

int vyr_odfProperty::getDocumentProperty(const ZtCommonNS::ZtCStr& path)
{
    if (path.isEmpty())
        return QF_ERR_ARGUMENT;
    std::string file;
    path.toUTF8String(file);
    ZtCommonNS::ZtPtr<OdfCommon::OdfDocument> doc(new OdfCommon::OdfDocument());
    doc->setAutoRemove(true);
    OdfUtil::openForPart(*doc, file.c_str(), icu::UnicodeString(u"meta.xml"));
    return getDocumentProperty(*doc);
}

int vyr_odfProperty::getDocumentProperty(const OdfCommon::OdfDocument& doc)
{
    const ZtCommonNS::ZtValue& meta = doc.getOdfProperties();
    if (meta.isNull())
        return QF_ERR_OPEN_INPUT;
    struct Row {
        OdfCommon::ODFNameEnum name;
        char* slot;
        int size;
    };
    const Row rows[] = {
        {OdfCommon::ODF_title, m_prop->title, sizeof m_prop->title},
        {OdfCommon::ODF_creator, m_prop->author, sizeof m_prop->author},
        {OdfCommon::ODF_keyword, m_prop->keyword, sizeof m_prop->keyword},
        {OdfCommon::ODF_subject, m_prop->subject, sizeof m_prop->subject},
        {OdfCommon::ODF_description, m_prop->comment, sizeof m_prop->comment},
    };
    for (const Row& r : rows) {
        const ZtCommonNS::ZtValue item =
            meta.getNamedItem(static_cast<ZtCommonNS::ZtName>(ODFName(r.name)));
        if (!item.isNull())
            OoxOdfUtil::setConvertedPropertyText(*m_textInfo, m_lineEnd, item.toString(), r.slot,
                                                 r.size);
    }
    return 0;
}

} // namespace VYR_ODFProperty

int GetOdfProperty(const char* path, TEXTINFO_V5* textInfo, VYR_PROPERTY* prop)
{
    struct Call {
        VYR_ODFProperty::vyr_odfProperty reader;
        const char* path;
    } call{VYR_ODFProperty::vyr_odfProperty(textInfo, prop), path};
    return OoxOdfUtil::fillPropertyRecord(
        textInfo, prop,
        [](void* p) {
            Call* c = static_cast<Call*>(p);
            return c->reader.getDocumentProperty(ZtCommonNS::ZtCStr(c->path, "UTF-8"));
        },
        &call);
}
