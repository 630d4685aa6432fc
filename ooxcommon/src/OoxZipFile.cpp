/*
 * Answers questions about an OOXML package: which content type a part has, where a relationship
 * leads and which part is the main document. Nothing is parsed until the first question; then the
 * content types are read into the entries and each source's relationships into an
 * OoxRelationships, and later questions are answered from these. Since the questions are const
 * methods, the caches and the notes about damaged or cut parts are changed from const code. init()
 * drops the package-wide state. Parsers for single parts come from openPartParser, which treats a
 * missing part and an empty one alike.
 */
#include "OoxZipFile.h"

#include <set>

#include "ZtString.h"
#include "ZtValue.h"
#include "ZtXmlUtil.h"

namespace OoxCommon {

using namespace ZtCommonNS;

namespace {

const UnicodeString& emptyString()
{
    return ZtEmptyString::EMPTY_VALUE;
}

const UnicodeString kContentTypesPart(u"[Content_Types].xml");
const UnicodeString
    kContentTypesNS(u"http://schemas.openxmlformats.org/package/2006/content-types");
const UnicodeString
    kRelationshipsNS(u"http://schemas.openxmlformats.org/package/2006/relationships");
// The order matters: getOfficeDocument tries these from first to last and reports a strict package
// when the match is at index 1.
const UnicodeString kOfficeDocumentTypes[] = {
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
    u"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument",
    u"http://schemas.microsoft.com/visio/2010/relationships/document"};

// An attribute of the current start tag; the empty string when absent. The
// attributes of these parts have no prefix and are found by their name
// alone: whether the element's namespace is the default one (<Types
// xmlns="...">) or bound to a prefix (<ns0:Types xmlns:ns0="...">, as
// Python's ElementTree and the Open XML SDK write it) is the writer's
// choice. One written in the element's own namespace is taken too.
UnicodeString attribute(ZtXmlParser* parser, ZtName ns, const char16_t* name)
{
    const ZtName local{UnicodeString(name)};
    const int count = parser->getAttributeCount();
    for (int i = 0; i < count; ++i) {
        if (parser->getAttributeName(i) == local && parser->getAttributePrefix(i).isEmpty())
            return parser->getAttributeValue(i);
    }
    // Reached only when no attribute without a prefix has the name.
    UnicodeString value = parser->getAttributeValue(ns, local);
    // A lookup that finds nothing may give a bogus string; remove() turns it into an ordinary
    // empty one, so that callers need to test isEmpty() alone.
    if (value.isBogus())
        value.remove();
    return value;
}

// The text in a string of its exact length: a package of many parts keeps
// a target for each relationship, and a string built by appending holds a
// quarter and 128 characters more.
UnicodeString exactCopy(const UnicodeString& text)
{
    // This constructor reserves the capacity but puts in no characters, so the append fits without
    // growing the buffer.
    UnicodeString exact(text.length(), 0, 0);
    exact.append(text);
    return exact;
}

// Pulls events up to the next start tag; false at the end of the input.
bool nextStartTag(ZtXmlParser* parser)
{
    for (;;) {
        ZtXmlParser::EventType event = parser->next();
        if (event == ZtXmlParser::START_TAG)
            return true;
        if (event == ZtXmlParser::END_DOCUMENT)
            return false;
    }
}

// Whether text starts with a URI scheme ("http:", "mailto:").
bool hasScheme(const UnicodeString& text)
{
    // The scan stops at the first character a scheme cannot have: "word/a:b.xml" ends at the slash
    // and counts as a path, "mailto:x" reaches its colon. A colon in first place is no scheme.
    for (int32_t i = 0; i < text.length(); ++i) {
        UChar c = text.charAt(i);
        if (c == u':')
            return i > 0;
        bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return false;
}

} // namespace

// Gives an absolute target back unchanged and any other as a path with a leading slash, which
// callers strip before they look up an entry. With source "word/document.xml" and target
// "../media/a.png", the merged path is "/word/../media/a.png" and the result "/media/a.png".
UnicodeString OoxZipFile::resolvePartTarget(const UnicodeString& sourcePart,
                                            const UnicodeString& target)
{
    if (hasScheme(target))
        return target;
    // The path is merged with the source part's folder and its dot segments
    // removed as for any URI reference (a ".." above the package root goes);
    // a query or fragment stays as written.
    int32_t tail = target.length();
    // The query or fragment is split off first, so that slashes and dots in it are not taken for
    // path segments. For "a.xml#b", tail is 5.
    for (int32_t i = 0; i < target.length(); ++i) {
        if (target.charAt(i) == u'?' || target.charAt(i) == u'#') {
            tail = i;
            break;
        }
    }
    if (tail == 0) // only a query or fragment: the source part itself
        return UnicodeString(u"/").append(sourcePart).append(target);
    UnicodeString path;
    if (!target.startsWith(UnicodeString(u"/"))) {
        // The source's folder is kept with its slash: "word/document.xml" gives "/word/". A source
        // at the package root has no slash, and the path starts as "/" alone.
        int32_t slash = sourcePart.lastIndexOf(static_cast<UChar>(u'/'));
        path.append(u'/');
        if (slash >= 0)
            path.append(sourcePart, 0, slash + 1);
    }
    path.append(target, 0, tail);
    if (path.isEmpty() || path.charAt(0) != u'/')
        path.insert(0, u'/');
    // Dot-segment removal of a rooted path (RFC 3986, 5.2.4).
    UnicodeString output;
    int32_t pos = 0;
    const int32_t length = path.length();
    // True when the segment at this position is exactly the given dots, ended by a slash or the
    // end of the path. The check of the end keeps names such as ".rels" or "..a" from being taken
    // for dot segments.
    auto segmentIs = [&](int32_t at, const char16_t* dots, int32_t n) {
        return at + n <= length && path.compare(at, n, UnicodeString(dots)) == 0 &&
               (at + n == length || path.charAt(at + n) == u'/');
    };
    // At the top of each turn pos stands on a slash, and output holds the finished segments, each
    // with its slash in front.
    while (pos < length) {
        if (segmentIs(pos + 1, u".", 1)) {
            pos += 2; // "/." : the "/" that follows (or the end) stays
            if (pos >= length)
                output.append(u'/');
            continue;
        }
        if (segmentIs(pos + 1, u"..", 2)) {
            // Going up drops the last finished segment with its slash: in the example, output goes
            // from "/word" to empty. If output is already empty it stays so, which is how a
            // surplus ".." disappears.
            pos += 3;
            int32_t last = output.lastIndexOf(static_cast<UChar>(u'/'));
            output.truncate(last < 0 ? 0 : last);
            if (pos >= length)
                output.append(u'/');
            continue;
        }
        // An ordinary segment is copied with its leading slash, up to but without the next one.
        int32_t next = path.indexOf(static_cast<UChar>(u'/'), pos + 1);
        if (next < 0)
            next = length;
        output.append(path, pos, next - pos);
        pos = next;
    }
    if (output.isEmpty())
        output.append(u'/');
    // The count is pinned to the text that remains, so INT32_MAX means everything from tail on,
    // which may be nothing.
    return output.append(target, tail, INT32_MAX);
}

void OoxRelationships::clear()
{
    byId.clear();
    byType.clear();
    modeByTarget.clear();
    all.clear();
    read = false;
}

// ---- Parsers for package parts --------------------------------------------------------

void setPackageParserFeatures(ZtXmlParser* parser, bool noCharCheck)
{
    ZtXmlUtil::denyOutsideResources(parser);
    parser->setFeature(ZtXmlParser::FEATURE_NO_CHARACTER_CHECK, noCharCheck);
}

// Returns null when there is nothing to parse, which callers take as an answer and not as an
// error.
ZtPtr<ZtXmlParser> openPartParser(ZtZipFileEntry* entry, bool noCharCheck)
{
    if (!entry)
        return ZtPtr<ZtXmlParser>();
    // peek() finds an empty part without consuming a byte of one that has content. At the end it
    // also sets the stream's end flag, which clear() takes back so that the stream is left usable.
    std::istream* in = entry->getUncompressedStream(false);
    if (!in || in->peek() == std::char_traits<char>::eof()) {
        // An empty part has nothing to read: like a missing one.
        if (in)
            in->clear();
        return ZtPtr<ZtXmlParser>();
    }
    ZtPtr<ZtXmlParser> parser = ZtXmlUtil::createXmlParser();
    setPackageParserFeatures(parser.get(), noCharCheck);
    parser->setInput(*in, UnicodeString(), UnicodeString());
    return parser;
}

// Collects the text of each element at the given depth and hands it to makeValue when the element
// ends. An element without text adds nothing, and out is left as it was when the part is missing
// or empty.
void loadPropertyPart(ZtZipFileEntry* entry, int32_t depth, ZtValue& out,
                      const PropertyMaker& makeValue)
{
    ZtPtr<ZtXmlParser> parser = openPartParser(entry, false);
    if (!parser)
        return;
    UnicodeString text;
    for (;;) {
        ZtXmlParser::EventType event = parser->next();
        if (event == ZtXmlParser::END_DOCUMENT)
            break;
        // Starting afresh here also drops the white space between elements. Text of deeper
        // elements is not separated: it joins that of the element around it.
        if (event == ZtXmlParser::START_TAG && parser->getDepth() == depth) {
            text.remove();
        } else if (event == ZtXmlParser::TEXT) {
            text.append(parser->getText());
        } else if (event == ZtXmlParser::END_TAG && parser->getDepth() == depth &&
                   !text.isEmpty()) {
            ZtName ns = parser->getNamespace();
            ZtName local = parser->getName();
            // makeValue gets both names by reference and may replace them, so the names used below
            // are those it leaves behind.
            ZtValue value = makeValue(ns, local, text);
            if (value.isNull())
                continue;
            // The value is stored twice, directly under its local name and in a group under its
            // namespace, so it can be asked for either way.
            out.setNamedItem(local, value);
            ZtValue group = out.getNamedItem(ns);
            group.setNamedItem(local, value);
            out.setNamedItem(ns, group);
        }
    }
}

namespace {

// Notes, however the reading of a part ends, that its parser left
// attributes or names out.
class MarkupCutNote
{
public:
    // Keeps only references and pointers, so it must be declared after the parser it watches: it
    // is then destroyed first, while the parser still exists.
    MarkupCutNote(const OoxZipFile& package, const ZtXmlParser* parser, const ZtZipFileEntry* part)
        : m_package(package), m_parser(parser), m_part(part)
    {}
    ~MarkupCutNote()
    {
        // This can run while a parse error is unwinding the stack, where an exception leaving the
        // destructor would end the program.
        try {
            if (m_part && ZtXmlUtil::isMarkupCut(m_parser))
                m_package.noteMarkupCut(m_part->m_name);
        } catch (...) {
            // Out of memory for the note: the reading's own answer stands.
        }
    }
    MarkupCutNote(const MarkupCutNote&) = delete;
    MarkupCutNote& operator=(const MarkupCutNote&) = delete;

private:
    const OoxZipFile& m_package;
    const ZtXmlParser* m_parser;
    const ZtZipFileEntry* m_part;
};

} // namespace

// ---- Entries ----------------------------------------------------------------------------

OoxZipFileEntry::OoxZipFileEntry(std::istream& archive) : ZtZipFileEntry(archive) {}

OoxZipFileEntry::~OoxZipFileEntry() {}

unsigned OoxZipFileEntry::getTypeID() const
{
    return TYPE_ID;
}

bool OoxZipFileEntry::isA(unsigned id) const
{
    // Code in this file tests isA(TYPE_ID) before it casts an entry down to OoxZipFileEntry.
    return id == TYPE_ID || ZtZipFileEntry::isA(id);
}

UnicodeString OoxZipFileEntry::getTypeName() const
{
    return UnicodeString(u"OoxZipFileEntry");
}

// ---- The package --------------------------------------------------------------------------

OoxZipFile::OoxZipFile() : m_contentTypesRead(false) {}

OoxZipFile::~OoxZipFile() {}

void OoxZipFile::init()
{
    // These are the relationships of the package itself; those of a part are kept in its entry.
    m_relationships.clear();
    m_contentTypesRead = false;
    m_cutParts.clear();
    m_cutNames.clear();
    m_damaged = false;
    m_damagedPart = DamagedPart();
    m_markupCutParts.clear();
    m_markupCutNames.clear();
    // The next parser that asks for the budget starts a new account.
    m_expansionAccount.reset();
    ZtZipFile::init();
}

void OoxZipFile::shareExpansionBudget(ZtXmlParser* parser) const
{
    // The account is made on first use and then given to every parser passed in here, so what they
    // expand is counted for the package as a whole rather than part by part.
    if (!m_expansionAccount)
        m_expansionAccount = std::make_shared<ZtXmlExpansionAccount>();
    parser->shareExpansionAccount(m_expansionAccount);
}

void OoxZipFile::noteDamagedPart(const UnicodeString& name, int line, int column,
                                 const UnicodeString& reason) const
{
    // The first damage that costs text is kept against all later ones. A damage since marked as
    // costing none gives way to the next, so the report ends up naming a loss of text if there was
    // one.
    if (m_damaged && m_damagedPart.costsText)
        return;
    m_damaged = true;
    m_damagedPart.name = name;
    m_damagedPart.line = line;
    m_damagedPart.column = column;
    m_damagedPart.reason = reason;
    m_damagedPart.costsText = true;
}

void OoxZipFile::noteDamageCostsNoText(const UnicodeString& name) const
{
    // The name is compared because the damage on record may belong to an earlier part, which must
    // keep its mark.
    if (m_damaged && m_damagedPart.name == name)
        m_damagedPart.costsText = false;
}

bool OoxZipFile::noteDamagedPart(const ZtZipFileEntry* part, const ZtXmlParser* parser,
                                 const ZtError& error) const
{
    // Only the parser's own reports tell of the part's XML: a stream that
    // fails under it is the archive's business.
    static const UnicodeString kParser(u"ZtCommonNS::ZtXmlParserImpl");
    // False tells the caller that the error was not taken as damage to the part and has to travel
    // on.
    if (error.getSource() != kParser)
        return false;
    // True even though nothing new is recorded: the answer says what kind of error this is, not
    // whether it was stored.
    if (m_damaged && m_damagedPart.costsText)
        return true;
    // The thrown message carries the position as a line of its own.
    UnicodeString reason = error.getRawMessage();
    const int32_t end = reason.indexOf(static_cast<UChar>(u'\n'));
    if (end >= 0)
        reason.truncate(end);
    int line = error.getLineNumber(), column = error.getColumnNumber();
    // An error without a position of its own gets the place where the parser stopped.
    if (line <= 0 && parser) {
        line = parser->getLineNumber();
        column = parser->getColumnNumber();
    }
    noteDamagedPart(part ? part->m_name : UnicodeString(), line, column, reason);
    return true;
}

// Must be called from within a catch block, since the bare throw below passes on the exception
// being handled. It never returns, which is why its callers may use their variable "more" right
// after the try.
void OoxZipFile::throwPartDamage(const ZtZipFileEntry* part, const ZtXmlParser* parser,
                                 const ZtError& error) const
{
    if (!noteDamagedPart(part, parser, error))
        throw;
    // The package's own parts are read while a part document is walked:
    // their break is the package's, not one of the walked part.
    ZtError own(error);
    // With this source the error no longer passes the test in noteDamagedPart, so a part document
    // that is being loaded throws it on instead of noting it as its own damage.
    own.setSource(UnicodeString(u"OoxCommon::OoxZipFile"));
    throw own;
}

void OoxZipFile::noteCutPart(const UnicodeString& name, bool embedded) const
{
    // The set keeps each name to one record and the vector keeps the order of the cuts. For a name
    // noted twice, the embedded flag of the first note stays.
    if (m_cutNames.insert(name).second)
        m_cutParts.push_back({name, embedded});
}

void OoxZipFile::noteMarkupCut(const UnicodeString& name) const
{
    if (m_markupCutNames.insert(name).second)
        m_markupCutParts.push_back(name);
}

// Tells whether the decode budget cut something other than embedded objects. One part not marked
// embedded is enough; a cut for which no part was noted counts as well, and only a list made up of
// embedded parts alone gives false.
bool OoxZipFile::isOwnPartCut() const
{
    if (!isDecodeCut())
        return false;
    bool embedded = false;
    for (const CutPart& p : m_cutParts) {
        if (!p.embedded)
            return true;
        embedded = true;
    }
    return !embedded;
}

bool PartCutWatch::cut() const
{
    // Compares the package's count of cuts with the one held since the watch began, so earlier
    // cuts do not count. Without a package the answer is false.
    return m_package && m_package->getDecodeCuts() != m_cutsBefore;
}

ZtPtr<ZtZipFileEntry> OoxZipFile::createZipFileEntry()
{
    // Entries of this type have room for a content type and for relationships of their own.
    return ZtPtr<ZtZipFileEntry>(new OoxZipFileEntry(*m_stream));
}

OoxZipFileEntry* OoxZipFile::lookupOoxEntry(const UnicodeString& name) const
{
    ZtZipFileEntry* entry = getFileEntry(name);
    return entry && entry->isA(OoxZipFileEntry::TYPE_ID) ? static_cast<OoxZipFileEntry*>(entry)
                                                         : nullptr;
}

// ---- Content types ------------------------------------------------------------------------

const UnicodeString& OoxZipFile::getContentType(ZtZipFileEntry* entry) const
{
    // An entry of another type has nowhere to keep a content type, and a package without the
    // content types part has none to give.
    if (!entry || !entry->isA(OoxZipFileEntry::TYPE_ID) || !getFileEntry(kContentTypesPart))
        return emptyString();
    OoxZipFileEntry* ooxEntry = static_cast<OoxZipFileEntry*>(entry);
    // The part is read once per package: an entry it gives no type stays
    // without one.
    if (ooxEntry->m_contentType.isEmpty() && !m_contentTypesRead)
        setContentType();
    return ooxEntry->m_contentType;
}

// Overrides are written into the entries as they are met, while Defaults are gathered and applied
// at the end. Markup that does not fit returns early: the Overrides read so far stay, and no
// Default is applied.
void OoxZipFile::setContentType() const
{
    // Set before the reading, so a part that is missing or breaks off with an error is not tried
    // again at each question.
    m_contentTypesRead = true;
    ZtZipFileEntry* const part = getFileEntry(kContentTypesPart);
    ZtPtr<ZtXmlParser> parser = openPartParser(part, false);
    if (!parser)
        return;
    shareExpansionBudget(parser.get());
    // Its destructor covers every way out of this method, the early returns and the throw
    // included.
    MarkupCutNote cutNote(*this, parser.get(), part);
    const ZtName ns(kContentTypesNS);
    const ZtName types(UnicodeString(u"Types"));
    const ZtName defaultName(UnicodeString(u"Default"));
    const ZtName overrideName(UnicodeString(u"Override"));
    std::map<UnicodeString, UnicodeString> defaults;
    for (;;) {
        bool more;
        try {
            more = nextStartTag(parser.get());
        } catch (const ZtError& e) {
            throwPartDamage(getFileEntry(kContentTypesPart), parser.get(), e);
        }
        if (!more)
            break;
        if (parser->getNamespace() != ns)
            return;
        int depth = parser->getDepth();
        ZtName name = parser->getName();
        if (depth == 1) {
            if (name != types)
                return;
            continue;
        }
        if (depth != 2)
            return;
        UnicodeString contentType = attribute(parser.get(), ns, u"ContentType");
        if (contentType.isEmpty())
            return;
        if (name == defaultName) {
            UnicodeString extension = attribute(parser.get(), ns, u"Extension");
            if (extension.isEmpty())
                return;
            // The key gets its dot so that it matches the end of an entry's name as cut out below:
            // "png" is stored as ".png". Of two Defaults for one extension, the first stays.
            if (extension.charAt(0) != u'.')
                extension.insert(0, static_cast<UChar>(u'.'));
            defaults.emplace(extension, contentType);
        } else if (name == overrideName) {
            UnicodeString partName = attribute(parser.get(), ns, u"PartName");
            if (partName.isEmpty())
                return;
            // Part names are written from the package root, while entries are looked up without
            // the slash: "/word/document.xml" becomes "word/document.xml".
            if (partName.charAt(0) == u'/')
                partName.remove(0, 1);
            // An Override for a part that is not in the archive is passed over. Of two for the
            // same part, the later one wins.
            if (OoxZipFileEntry* entry = lookupOoxEntry(partName))
                entry->m_contentType = contentType;
        } else {
            return;
        }
    }
    // Defaults apply only after a complete reading, to the entries that no
    // Override gave a type. (Counting Overrides to skip this would leave
    // entries without their default when one part is overridden twice.)
    for (const ZtPtr<ZtZipFileEntry>& e : m_entries) {
        if (!e->isA(OoxZipFileEntry::TYPE_ID))
            continue;
        OoxZipFileEntry* entry = static_cast<OoxZipFileEntry*>(e.get());
        if (!entry->m_contentType.isEmpty())
            continue;
        int32_t dot = entry->m_name.lastIndexOf(static_cast<UChar>(u'.'));
        if (dot < 0)
            continue;
        // Takes the name from its last dot on: "word/media/image1.png" gives ".png".
        auto it = defaults.find(UnicodeString(entry->m_name, dot));
        if (it != defaults.end())
            entry->m_contentType = it->second;
    }
}

// ---- Relationships ------------------------------------------------------------------------

UnicodeString OoxZipFile::getRelationshipPartName(const UnicodeString& partName)
{
    // The empty name stands for the package itself. Otherwise "_rels" goes in beside the part:
    // "word/document.xml" gives "word/_rels/document.xml.rels", and "a.xml" gives
    // "_rels/a.xml.rels".
    if (partName.isEmpty())
        return UnicodeString(u"_rels/.rels");
    int32_t slash = partName.lastIndexOf(static_cast<UChar>(u'/'));
    UnicodeString name;
    if (slash < 0) {
        name.append(u"_rels/").append(partName);
    } else {
        name.append(partName, 0, slash).append(u"/_rels").append(partName, slash, INT32_MAX);
    }
    return name.append(u".rels");
}

// A part's set is created on first request and owned by its entry. A null source, or an entry of
// another type, shares the set of the package.
OoxRelationships& OoxZipFile::relationshipsOf(ZtZipFileEntry* source) const
{
    if (source && source->isA(OoxZipFileEntry::TYPE_ID)) {
        std::unique_ptr<OoxRelationships>& rels =
            static_cast<OoxZipFileEntry*>(source)->m_relationships;
        if (!rels)
            rels.reset(new OoxRelationships());
        return *rels;
    }
    return m_relationships;
}

// Fills the source's set once; the lookups below call it before they touch the set. Reading ends
// at the first element that does not fit, and the relationships found before it are kept.
void OoxZipFile::makeRelationships(ZtZipFileEntry* source, bool noCharCheck) const
{
    OoxRelationships& rels = relationshipsOf(source);
    if (rels.read)
        return;
    bool isPart = source && source->isA(OoxZipFileEntry::TYPE_ID);
    ZtZipFileEntry* part =
        getFileEntry(getRelationshipPartName(isPart ? source->m_name : UnicodeString()));
    ZtPtr<ZtXmlParser> parser = openPartParser(part, noCharCheck);
    if (!parser) {
        // Most parts may do without relationships, so their absence is remembered like a finished
        // reading.
        rels.read = true;
        return;
    }
    shareExpansionBudget(parser.get());
    MarkupCutNote cutNote(*this, parser.get(), part);
    const ZtName ns(kRelationshipsNS);
    const ZtName relationships(UnicodeString(u"Relationships"));
    const ZtName relationship(UnicodeString(u"Relationship"));
    const UnicodeString internal(u"Internal");
    // A package names few kinds of relationship, each many times: every
    // relationship of a kind shares one copy of its type.
    std::set<UnicodeString> types;
    for (;;) {
        bool more;
        try {
            more = nextStartTag(parser.get());
        } catch (const ZtError& e) {
            throwPartDamage(part, parser.get(), e);
        }
        if (!more)
            break;
        if (parser->getNamespace() != ns)
            break;
        int depth = parser->getDepth();
        if (depth == 1) {
            if (parser->getName() != relationships)
                break;
            continue;
        }
        // Unlike a wrong namespace or root, an unexpected element here is only skipped.
        if (depth != 2 || parser->getName() != relationship)
            continue;
        UnicodeString id = attribute(parser.get(), ns, u"Id");
        UnicodeString type = attribute(parser.get(), ns, u"Type");
        UnicodeString target = attribute(parser.get(), ns, u"Target");
        UnicodeString mode = attribute(parser.get(), ns, u"TargetMode");
        if (id.isEmpty() || type.isEmpty() || target.isEmpty())
            break;
        type = *types.insert(type).first;
        // This list keeps the target as written, before it is resolved below, and keeps repeated
        // types and ids too.
        rels.all.emplace_back(type, target);
        // A target with any other mode, such as an external address, is stored as written. So is
        // one that starts with "#".
        if (mode.isEmpty() || mode == internal) {
            if (target.charAt(0) != u'#') {
                // Targets of the package itself are not merged with a folder; they only lose a
                // leading slash.
                if (isPart)
                    target = resolvePartTarget(source->m_name, target);
                if (!target.isEmpty() && target.charAt(0) == u'/')
                    target.remove(0, 1);
                target = exactCopy(target);
            }
        }
        // emplace leaves an existing key alone, so the first relationship with an id, and the
        // first of a type, is the one the lookups return.
        rels.byId.emplace(id, target);
        rels.byType.emplace(type, target);
        // Only a mode that was written is stored, under the resolved target;
        // getRelationshipTargetMode answers "Internal" for the rest.
        if (!mode.isEmpty())
            rels.modeByTarget.emplace(target, mode);
    }
    rels.read = true;
}

// The reference points into the cached set or at the shared empty string, so it must not be kept
// past a clearing of the set.
const UnicodeString& OoxZipFile::getRelationshipTargetFromId(const UnicodeString& id,
                                                             ZtZipFileEntry* source,
                                                             bool noCharCheck) const
{
    makeRelationships(source, noCharCheck);
    const OoxRelationships& rels = relationshipsOf(source);
    auto it = rels.byId.find(id);
    return it == rels.byId.end() ? emptyString() : it->second;
}

const UnicodeString& OoxZipFile::getRelationshipTargetFromType(const UnicodeString& type,
                                                               ZtZipFileEntry* source,
                                                               bool noCharCheck) const
{
    makeRelationships(source, noCharCheck);
    const OoxRelationships& rels = relationshipsOf(source);
    auto it = rels.byType.find(type);
    return it == rels.byType.end() ? emptyString() : it->second;
}

const UnicodeString& OoxZipFile::getRelationshipTargetMode(const UnicodeString& target,
                                                           ZtZipFileEntry* source,
                                                           bool noCharCheck) const
{
    // Static because a reference to it is returned.
    static const UnicodeString internal(u"Internal");
    makeRelationships(source, noCharCheck);
    const OoxRelationships& rels = relationshipsOf(source);
    auto it = rels.modeByTarget.find(target);
    return it == rels.modeByTarget.end() ? internal : it->second;
}

// Appends to out without clearing it. The targets come as written in the part, neither resolved
// nor stripped of a leading slash, unlike those of the single lookups.
void OoxZipFile::getRelationshipListTargetFromType(const UnicodeString& type,
                                                   ZtZipFileEntry* source,
                                                   std::vector<UnicodeString>& out) const
{
    makeRelationships(source, false);
    for (const auto& relationship : relationshipsOf(source).all) {
        if (relationship.first == type)
            out.push_back(relationship.second);
    }
}

// Finds a part by what it contains when the type of its relationship is of no help. The first
// match in the order of the relationships part is returned.
ZtZipFileEntry* OoxZipFile::getRelatedPartOfContentType(const UnicodeString& contentType,
                                                        ZtZipFileEntry* source) const
{
    makeRelationships(source, false);
    const bool isPart = source && source->isA(OoxZipFileEntry::TYPE_ID);
    for (const auto& relationship : relationshipsOf(source).all) {
        UnicodeString target = relationship.second;
        if (target.isEmpty() || target.charAt(0) == u'#')
            continue;
        // The list holds targets as written, so they are resolved here in the same way as in
        // makeRelationships.
        if (isPart)
            target = resolvePartTarget(source->m_name, target);
        if (!target.isEmpty() && target.charAt(0) == u'/')
            target.remove(0, 1);
        ZtZipFileEntry* entry = lookupOoxEntry(target);
        // The list carries no modes, so external targets are tried too and drop out here if they
        // name no entry.
        if (entry && getContentType(entry) == contentType)
            return entry;
    }
    return nullptr;
}

ZtZipFileEntry* OoxZipFile::getOfficeDocument(bool* strict) const
{
    for (size_t i = 0; i < sizeof kOfficeDocumentTypes / sizeof kOfficeDocumentTypes[0]; ++i) {
        const UnicodeString& target =
            getRelationshipTargetFromType(kOfficeDocumentTypes[i], nullptr, false);
        if (target.isEmpty())
            continue;
        // A relationship whose target is not in the archive does not end the search; the next type
        // is tried.
        if (OoxZipFileEntry* entry = lookupOoxEntry(target)) {
            // Written only when a document is found, so a caller that gets null finds its own
            // value unchanged.
            if (strict)
                *strict = i == 1;
            return entry;
        }
    }
    return nullptr;
}

} // namespace OoxCommon
