// The encapsulated content of a CMS SignedData (opaque signed messages).
#ifndef VYR_EML_BER_H
#define VYR_EML_BER_H

#include <string>

namespace vyreml {

// The bytes of a CMS SignedData's encapsulated content when ber is a
// ContentInfo holding a SignedData whose content is data (a MIME entity,
// in a signed message); false for anything else or damaged bytes.
bool signedContentOf(const std::string& ber, std::string& content);

} // namespace vyreml

#endif
