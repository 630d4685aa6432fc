// libvyr_txxlsx (and libvyr_txxlsx2010): the plug-in entries of the xlsx
// filter.
#include "xlsx_internal.h"

#include "OoxOdfEntries.h"

namespace Vyr_Txxlsx {
const OoxOdfEntries::XmlFilter kFilter = {"xlsx", GetTextContent, nullptr, true};
}

QF_XML_FILTER_EXPORTS(Vyr_Txxlsx::kFilter)
