// libvyr_txvsd2013: the plug-in entries of the vsdx filter.
#include "vsdx_internal.h"

#include "OoxOdfEntries.h"

namespace Vyr_Txvsdx {
const OoxOdfEntries::XmlFilter kFilter = {"vsdx", GetTextContent, nullptr, true};
}

QF_XML_FILTER_EXPORTS(Vyr_Txvsdx::kFilter)
