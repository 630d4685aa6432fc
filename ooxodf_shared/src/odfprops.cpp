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
    // A package without meta.xml, or whose meta.xml names only its
    // generator (odfpy writes no more), has no properties to give: the
    // record stays empty and the call succeeds.
    const ZtCommonNS::ZtValue& meta = doc.getOdfProperties();
    if (meta.isNull())
        return 0;
    auto text = [&meta](const ZtCommonNS::ZtName& name) {
        const ZtCommonNS::ZtValue item = meta.getNamedItem(name);
        return item.isNull() ? icu::UnicodeString() : item.toString();
    };
    auto tableText = [&text](OdfCommon::ODFNameEnum name) {
        return text(static_cast<ZtCommonNS::ZtName>(ODFName(name)));
    };
    auto otherText = [&text](const char16_t* name) {
        return text(ZtCommonNS::ZtName(icu::UnicodeString(name)));
    };
    auto put = [this](const icu::UnicodeString& value, char* slot, int size) {
        OoxOdfUtil::setConvertedPropertyText(*m_textInfo, m_lineEnd, value, slot, size);
    };
    // The author is who made the document; the creator of the meta data
    // is who saved it last, the author too when nobody else is named.
    const icu::UnicodeString creator = tableText(OdfCommon::ODF_creator);
    icu::UnicodeString author = otherText(u"initial-creator");
    if (author.isEmpty())
        author = creator;
    put(tableText(OdfCommon::ODF_title), m_prop->title, sizeof m_prop->title);
    put(author, m_prop->author, sizeof m_prop->author);
    put(tableText(OdfCommon::ODF_keyword), m_prop->keyword, sizeof m_prop->keyword);
    put(tableText(OdfCommon::ODF_subject), m_prop->subject, sizeof m_prop->subject);
    put(tableText(OdfCommon::ODF_description), m_prop->comment, sizeof m_prop->comment);
    // The history, in the forms of the summary properties of the binary
    // files of the same document.
    put(creator, m_prop->lastrevisor, sizeof m_prop->lastrevisor);
    const icu::UnicodeString cycles = otherText(u"editing-cycles");
    put(cycles, m_prop->revision, sizeof m_prop->revision);
    put(cycles, m_prop->revisioncount, sizeof m_prop->revisioncount);
    put(OoxOdfUtil::propertyDateText(otherText(u"creation-date")), m_prop->createdate,
        sizeof m_prop->createdate);
    put(OoxOdfUtil::propertyDateText(otherText(u"date")), m_prop->lastsavetime,
        sizeof m_prop->lastsavetime);
    put(OoxOdfUtil::propertyDateText(otherText(u"print-date")), m_prop->lastprintdate,
        sizeof m_prop->lastprintdate);
    put(OoxOdfUtil::propertyMinutesText(otherText(u"editing-duration")), m_prop->edittime,
        sizeof m_prop->edittime);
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
