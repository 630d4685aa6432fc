// libvyr_txdocx2016: the plug-in entries of the docx filter.
#include "docx_internal.h"

#include "OoxOdfEntries.h"

namespace Vyr_Txdocx {
const OoxOdfEntries::XmlFilter kFilter = {"docx", GetTextContent, nullptr, false};
}

QF_XML_FILTER_EXPORTS(Vyr_Txdocx::kFilter)
