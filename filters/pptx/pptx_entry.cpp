// libvyr_txpptx2013 (and libvyr_txpptx): the plug-in entries of the pptx
// filter.
#include "pptx_internal.h"

#include "OoxOdfEntries.h"

namespace Vyr_Txpptx {
const OoxOdfEntries::XmlFilter kFilter = {"pptx", GetTextContent, nullptr, true};
}

QF_XML_FILTER_EXPORTS(Vyr_Txpptx::kFilter)
