// The dispatcher's last word on compound files and ZIP archives that format
// detection does not name: a compound file of no known kind (183), a
// workbook or message whose streams are empty or unlisted, a package stream
// that holds no package. It answers in detection's vocabulary (format id,
// version, format string), so the one route table serves both; it runs only
// when detection recognised nothing.
#ifndef VYR_TXIF_CONTAINERS_H
#define VYR_TXIF_CONTAINERS_H

#include "routes.h"

#include <stdint.h>

namespace txif {

// The file at path as a compound file or ZIP archive; false when it is
// neither (or cannot be read).
bool classifyContainerFile(const char* path, Detection* out);

// The document in a storage (an embedded object) by the streams it holds;
// false for a null storage.
bool classifyStorage(tag_VYR_STORAGE* storage, Detection* out);

// Bounds of the classification, shared with its tests.
constexpr uint32_t kMaxStorageChildren = 32768;    // children of a storage looked at
constexpr uint64_t kMaxCentralDirectory = 1 << 20; // ZIP central-directory bytes read

} // namespace txif

#endif
