// The package parts one conversion has read. A part may be named by any
// number of references (a slide list naming one slide again and again,
// every section of a document naming one header, a diagram naming its own
// data part); each part is read and written once per document, so the work
// and the output grow with the parts a package holds, not with how often
// they are named.
#ifndef OOXPARTSREAD_H
#define OOXPARTSREAD_H

#include "OoxDocument.h"

#include <unordered_set>

namespace OoxOdfUtil {

class PartsRead
{
public:
    // True the first time the part named target (a name as relationships
    // give it, resolved in doc's package) is offered, and for a name that
    // is no part of the package (there is nothing to read, so nothing to
    // repeat); false once the part has been offered.
    bool first(const OoxCommon::OoxDocument& doc, const icu::UnicodeString& target)
    {
        const OoxCommon::OoxZipFile* package = doc.getPackage();
        return first(package && !target.isEmpty() ? package->getFileEntry(target) : nullptr);
    }
    // The same for the entry of a part (null: no part).
    bool first(const ZtCommonNS::ZtZipFileEntry* entry)
    {
        return !entry || m_read.insert(entry).second;
    }

private:
    std::unordered_set<const ZtCommonNS::ZtZipFileEntry*> m_read;
};

} // namespace OoxOdfUtil

#endif
