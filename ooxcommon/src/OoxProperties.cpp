// Package kind, application version and document properties.
#include "OoxDocument.h"
#include "ZtParser.h"
#include "ZtString.h"

namespace OoxCommon {

using namespace ZtCommonNS;

namespace {

// The content types of the main part, in the order of the kinds 1 to 22.
const char16_t* const kMainContentTypes[] = {
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    u"application/vnd.ms-word.document.macroEnabled.main+xml",
    u"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    u"application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
    u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
    u"application/vnd.ms-excel.sheet.macroEnabled.main+xml",
    u"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
    u"application/vnd.ms-excel.template.macroEnabled.main+xml",
    u"application/vnd.ms-excel.sheet.binary.macroEnabled.main",
    u"application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml",
    u"application/vnd.ms-powerpoint.presentation.macroEnabled.main+xml",
    u"application/vnd.openxmlformats-officedocument.presentationml.slideshow.main+xml",
    u"application/vnd.ms-powerpoint.slideshow.macroEnabled.main+xml",
    u"application/vnd.openxmlformats-officedocument.presentationml.template.main+xml",
    u"application/vnd.ms-powerpoint.template.macroEnabled.main+xml",
    u"application/vnd.openxmlformats-officedocument.themeManager+xml",
    u"application/vnd.ms-visio.drawing.main+xml",
    u"application/vnd.ms-visio.drawing.macroEnabled.main+xml",
    u"application/vnd.ms-visio.stencil.main+xml",
    u"application/vnd.ms-visio.stencil.macroEnabled.main+xml",
    u"application/vnd.ms-visio.template.main+xml",
    u"application/vnd.ms-visio.template.macroEnabled.main+xml"};

// The type under which LibreOffice's default workbook export relates the
// core properties ("officedocument" in lower case, below "relationships"):
// its workbooks name no part with the package's own type.
const char16_t kLibreOfficeCoreProperties[] =
    u"http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/"
    u"core-properties";

// The content types of the two property parts, which find them when a
// writer relates them under a type of its own (pandoc's presentations give
// the extended properties the package's namespace).
const char16_t kCorePropertiesType[] =
    u"application/vnd.openxmlformats-package.core-properties+xml";
const char16_t kExtendedPropertiesType[] =
    u"application/vnd.openxmlformats-officedocument.extended-properties+xml";

// The extended properties whose text is a string; the others of the 23 are
// numbers or flags and are parsed.
bool isTextProperty(OXNameEnum local)
{
    switch (local) {
    case OX_Application:
    case OX_AppVersion:
    case OX_Company:
    case OX_HyperlinkBase:
    case OX_Manager:
    case OX_PresentationFormat:
    case OX_Template:
        return true;
    default:
        return false;
    }
}

// The value of a property element of namespace ns; null for the elements
// that make none.
ZtValue propertyValue(OXName ns, OXName local, const UnicodeString& text)
{
    switch (ns.getID()) {
    case OXNS_EXTENDED_PROPERTIES:
    case OXNS_STRICT_EXTENDED_PROPERTIES:
        if (local.getID() < OX_Application || local.getID() > OX_Words)
            return ZtValue();
        if (isTextProperty(local.getID()))
            return ZtValue(text);
        return ZtParser::parse(text, ZtTokenizer::TOKENIZER_GENERIC);
    case OXNS_CORE_PROPERTIES:
    case OXNS_DC:
    case OXNS_DC_TERMS:
        return ZtValue(text);
    default:
        return ZtValue();
    }
}

} // namespace

// ---- Package kind -------------------------------------------------------------------------

OoxZipFile::OOXDOCUMENT_TYPE OoxZipFile::detectOOXDocument() const
{
    ZtZipFileEntry* main = getOfficeDocument(nullptr);
    if (!main || !main->isA(OoxZipFileEntry::TYPE_ID))
        return OOX_UNKNOWN;
    const UnicodeString& type = getContentType(main);
    for (size_t i = 0; i < sizeof kMainContentTypes / sizeof kMainContentTypes[0]; ++i) {
        if (type == UnicodeString(kMainContentTypes[i]))
            return static_cast<OOXDOCUMENT_TYPE>(i + 1);
    }
    return OOX_UNKNOWN;
}

OoxZipFile::OOXDOCUMENT_TYPE OoxZipFile::detectOOXDocument(const char* path)
{
    OoxZipFile package;
    package.open(path);
    return package.detectOOXDocument();
}

OoxZipFile::OOXDOCUMENT_TYPE OoxZipFile::detectOOXDocument(std::istream* in)
{
    if (!in)
        return OOX_UNKNOWN;
    StreamPositionKeeper keeper(in);
    OoxZipFile package;
    package.open(in, false);
    return package.detectOOXDocument();
}

UnicodeString OoxZipFile::getAppVersion() const
{
    ZtPtr<ZtXmlParser> parser =
        openPartParser(lookupOoxEntry(UnicodeString(u"docProps/app.xml")), false);
    if (!parser)
        return UnicodeString();
    const ZtName appVersion(UnicodeString(u"AppVersion"));
    for (;;) {
        ZtXmlParser::EventType event = parser->next();
        if (event == ZtXmlParser::END_DOCUMENT)
            break;
        if (event != ZtXmlParser::START_TAG || parser->getName() != appVersion)
            continue;
        // An empty version element is passed over: the search goes on.
        event = parser->next();
        if (event == ZtXmlParser::END_DOCUMENT)
            break;
        if (event == ZtXmlParser::TEXT)
            return parser->getText();
    }
    return UnicodeString();
}

// ---- Properties -----------------------------------------------------------------------------

ZtZipFileEntry* OoxDocument::getCoreDocument() const
{
    const OoxZipFile* package = getPackage();
    if (!package)
        return nullptr;
    const UnicodeString* target = &package->getRelationshipTargetFromType(
        OXName(OXREL_CORE_PROPERTIES).toString(), nullptr, false);
    if (target->isEmpty())
        target = &package->getRelationshipTargetFromType(UnicodeString(kLibreOfficeCoreProperties),
                                                         nullptr, false);
    if (!target->isEmpty())
        return package->getFileEntry(*target);
    return package->getRelatedPartOfContentType(UnicodeString(kCorePropertiesType), nullptr);
}

ZtZipFileEntry* OoxDocument::getAppDocument() const
{
    const OoxZipFile* package = getPackage();
    if (!package)
        return nullptr;
    const UnicodeString& target = package->getRelationshipTargetFromType(
        getStrictRelationshipNS(OXName(OXREL_EXTENDED_PROPERTIES)).toString(), nullptr, false);
    if (!target.isEmpty())
        return package->getFileEntry(target);
    return package->getRelatedPartOfContentType(UnicodeString(kExtendedPropertiesType), nullptr);
}

const ZtValue& OoxDocument::getCoreProperties() const
{
    OoxDocument* root = getPackageDocument();
    // Read once: a missing or empty part is not looked for again.
    if (!root->m_corePropertiesRead) {
        root->loadProperty(root->getCoreDocument(), root->m_coreProperties);
        root->m_corePropertiesRead = true;
    }
    return root->m_coreProperties;
}

const ZtValue& OoxDocument::getAppProperties() const
{
    OoxDocument* root = getPackageDocument();
    if (!root->m_appPropertiesRead) {
        root->loadProperty(root->getAppDocument(), root->m_appProperties);
        root->m_appPropertiesRead = true;
    }
    return root->m_appProperties;
}

void OoxDocument::loadProperty(ZtZipFileEntry* entry, ZtValue& out) const
{
    // The properties are the children of the root; members are named by the
    // table's names (a local name outside the table is the empty name).
    loadPropertyPart(entry, 2, out, [](ZtName& ns, ZtName& local, const UnicodeString& text) {
        OXName oxNs(ns), oxLocal(local);
        ns = static_cast<ZtName>(oxNs);
        local = static_cast<ZtName>(oxLocal);
        return propertyValue(oxNs, oxLocal, text);
    });
}

} // namespace OoxCommon
