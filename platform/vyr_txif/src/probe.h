// The dispatcher's format probe and its format table.
//
// TEMPORARY: this small probe stands in for the detection library until that
// library exists; the detection library replaces probeFile (and settles the
// FormatCode numbers below). Until then the probe recognises only the formats
// whose filters are planned, by their signatures and container directories.
#ifndef VYR_TXIF_PROBE_H
#define VYR_TXIF_PROBE_H

#include "vyr_protocol.h"

#include <stdint.h>

namespace txif {

enum class Format {
    Unknown,
    Text,
    Html,
    Rtf,
    Pdf,
    Eml,
    Msg,
    Word,
    Excel,
    Excel95,
    PowerPoint,
    Compound,        // a compound file none of the filters serves
    ProtectedOffice, // an encrypted OOXML package inside a compound file
    Docx,
    Xlsx,
    Pptx,
    Vsdx,
    Odt,
    Ods,
    Odp,
    Zip
};

// One row of the format table: how the dispatcher routes a format and what
// it reports about it.
struct FormatRow {
    Format format;
    const char* filter;     // plug-in name: "doc" loads libvyr_txdoc.so; null: no filter
    uint16_t formatCode;    // VYR_DOCINFO.FormatCode handed to the filter
    const char* docFormat;  // VYR_FILEINFO.DocFormat (PDF: replaced by the version text)
    int32_t formatId;       // VYR_FILEINFO.FormatId, 0 when detection has none
    int32_t docClass;       // VYR_FILEINFO.DocClass
};

// The row of a format; never null (Unknown has a row without a filter).
const FormatRow* lookupFormat(Format format);

struct ProbeResult {
    Format format;
    char docFormat[128];   // DocFormat text of this file
    char subFormat[128];   // DocSubFormat text ("UTF-8" for UTF-8 text), else empty
};

// Probes the file at path. 0: recognised (out->format is not Unknown);
// QF_ERR_NO_FILTER: not recognised; QF_ERR_OPEN_INPUT: the path is no
// readable regular file; QF_ERR_ARGUMENT: null argument.
int probeFile(const char* path, ProbeResult* out);

// Probes the document held in a storage of an open compound file (an
// embedded object) by the streams the storage holds, with the rules the file
// probe applies to a compound file's root. 0: recognised as a format with a
// row; QF_ERR_NO_FILTER: not recognised (also a storage whose package stream
// holds a ZIP archive, which no filter takes yet); QF_ERR_OPEN_INPUT: no
// storage; QF_ERR_ARGUMENT: null result.
int probeStorage(tag_VYR_STORAGE* storage, ProbeResult* out);

// Bounds of the probe, shared with its tests.
constexpr uint64_t kHeadBytes = 8192;          // window read from the start of every file
constexpr uint64_t kSignatureWindow = 1024;    // "%PDF-" and HTML tags must start within it
constexpr uint32_t kMaxDirectoryEntries = 32768; // compound-file directory entries read
constexpr uint64_t kMaxCentralDirectory = 1 << 20; // ZIP central-directory bytes read

} // namespace txif

#endif
