// Package kind from the "mimetype" entry, the entries the manifest says are
// encrypted, and the properties of "meta.xml".
#include <cstring>
#include <string>

#include "OdfDocument.h"
#include "ZtXmlParser.h"

namespace OdfCommon {

using namespace ZtCommonNS;
using OoxCommon::OoxZipFile;

namespace {

// The media types of the kinds 1 to 6.
const char* const kMediaTypes[] = {"application/vnd.oasis.opendocument.text",
                                   "application/vnd.oasis.opendocument.spreadsheet",
                                   "application/vnd.oasis.opendocument.presentation",
                                   "application/vnd.oasis.opendocument.graphics",
                                   "application/vnd.oasis.opendocument.base",
                                   "application/vnd.oasis.opendocument.formula"};

// Whether an element at depth 3 of meta.xml is a property this library keeps
// under a name of the table.
bool isProperty(ODFName ns, ODFName local)
{
    if (ns == ODFName(ODFNS_DC)) {
        ODFNameEnum id = local.getID();
        return id == ODF_title || id == ODF_creator || id == ODF_subject || id == ODF_description;
    }
    return ns == ODFName(ODFNS_META) && local == ODFName(ODF_keyword);
}

// The properties kept under names the table lacks: who made the document
// and when, when it was saved and printed, how often and how long it was
// edited, which the property records of the other formats carry too.
bool isDateOrHistory(ODFName ns, const UnicodeString& local)
{
    if (ns == ODFName(ODFNS_DC))
        return local == u"date";
    return ns == ODFName(ODFNS_META) &&
           (local == u"initial-creator" || local == u"creation-date" || local == u"print-date" ||
            local == u"editing-cycles" || local == u"editing-duration");
}

} // namespace

OdfDocument::ODFDOCUMENT_TYPE OdfDocument::detectOdfDocument(OoxZipFile* package)
{
    ZtZipFileEntry* entry = package ? package->getFileEntry(UnicodeString(u"mimetype")) : nullptr;
    std::istream* in = entry ? entry->getUncompressedStream(false) : nullptr;
    if (!in)
        return ODF_UNKNOWN;
    // The first line, up to a line feed, of at most 99 characters: a longer
    // line fails the read.
    char line[100];
    in->getline(line, sizeof line);
    if (in->fail())
        return ODF_UNKNOWN;
    std::streamsize length = in->gcount();
    if (length > 0 && !in->eof())
        --length; // the line feed
    std::string text(line, static_cast<size_t>(length));
    for (size_t i = 0; i < sizeof kMediaTypes / sizeof kMediaTypes[0]; ++i) {
        if (text == kMediaTypes[i])
            return static_cast<ODFDOCUMENT_TYPE>(i + 1);
    }
    return ODF_UNKNOWN;
}

OdfDocument::ODFDOCUMENT_TYPE OdfDocument::detectOdfDocument(std::istream* in)
{
    if (!in)
        return ODF_UNKNOWN;
    OoxCommon::StreamPositionKeeper keeper(in);
    OoxZipFile package;
    package.open(in, false);
    ODFDOCUMENT_TYPE type = detectOdfDocument(&package);
    return type;
}

OdfDocument::ODFDOCUMENT_TYPE OdfDocument::detectOdfDocument(const char* path)
{
    OoxZipFile package;
    package.open(path);
    return detectOdfDocument(&package);
}

OdfDocument::ODFDOCUMENT_TYPE OdfDocument::detectOdfDocument(const UnicodeString&)
{
    return ODF_UNKNOWN;
}

bool OdfDocument::isEncryptedEntry(const OoxZipFile* package, const UnicodeString& part)
{
    ZtZipFileEntry* manifest =
        package ? package->getFileEntry(UnicodeString(u"META-INF/manifest.xml")) : nullptr;
    ZtPtr<ZtXmlParser> parser = OoxCommon::openPartParser(manifest, false);
    if (!parser)
        return false;
    static const ZtName ns(UnicodeString(u"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"));
    static const ZtName fileEntry(UnicodeString(u"file-entry"));
    static const ZtName fullPath(UnicodeString(u"full-path"));
    static const ZtName encryptionData(UnicodeString(u"encryption-data"));
    // The encryption data of an entry is a child of the entry's file-entry
    // element in the manifest root.
    bool inPart = false;
    for (;;) {
        ZtXmlParser::EventType event = parser->next();
        if (event == ZtXmlParser::END_DOCUMENT)
            return false;
        if (event == ZtXmlParser::START_TAG && parser->getNamespace() == ns) {
            if (parser->getDepth() == 2 && parser->getName() == fileEntry)
                inPart = parser->getAttributeValue(ns, fullPath) == part;
            else if (inPart && parser->getDepth() == 3 && parser->getName() == encryptionData)
                return true;
        } else if (event == ZtXmlParser::END_TAG && parser->getDepth() == 2) {
            inPart = false;
        }
    }
}

const ZtValue& OdfDocument::getOdfProperties() const
{
    if (!m_propertiesRead) {
        const OoxZipFile* package = getPackage();
        loadProperty(package ? package->getFileEntry(UnicodeString(u"meta.xml")) : nullptr,
                     m_properties);
        m_propertiesRead = true;
    }
    return m_properties;
}

void OdfDocument::loadProperty(ZtZipFileEntry* entry, ZtValue& out) const
{
    // The properties are the children of the meta element below the root.
    // A document has one keyword element per keyword: they are gathered
    // here and kept as one list, so that many of them cost no more than
    // their text.
    const ZtName keywordNs = static_cast<ZtName>(ODFName(ODFNS_META));
    const ZtName keyword = static_cast<ZtName>(ODFName(ODF_keyword));
    UnicodeString keywords;
    OoxCommon::loadPropertyPart(
        entry, 3, out, [&keywords](ZtName& ns, ZtName& local, const UnicodeString& text) {
            ODFName odfNs(ns), odfLocal(local);
            if (odfLocal.getID() == 0) {
                if (!isDateOrHistory(odfNs, local.toString()))
                    return ZtValue();
                ns = static_cast<ZtName>(odfNs);
                return ZtValue(text);
            }
            if (!isProperty(odfNs, odfLocal))
                return ZtValue();
            if (odfLocal == ODFName(ODF_keyword)) {
                if (!keywords.isEmpty())
                    keywords.append(u", ");
                keywords.append(text);
                return ZtValue();
            }
            ns = static_cast<ZtName>(odfNs);
            local = static_cast<ZtName>(odfLocal);
            return ZtValue(text);
        });
    if (keywords.isEmpty())
        return;
    // Stored as the part's reader stores every property.
    const ZtValue value(keywords);
    out.setNamedItem(keyword, value);
    ZtValue group = out.getNamedItem(keywordNs);
    group.setNamedItem(keyword, value);
    out.setNamedItem(keywordNs, group);
}

} // namespace OdfCommon
