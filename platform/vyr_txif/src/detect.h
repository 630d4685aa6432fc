// Format detection as the dispatcher runs it: the detection library first,
// then, for a container it does not name, the dispatcher's own container
// classification (containers.h).
#ifndef VYR_TXIF_DETECT_H
#define VYR_TXIF_DETECT_H

#include "routes.h"

namespace txif {

// Detects the file at path (password: for an encrypted package, may be
// null). QF_OK: recognised (d->result is not -1); QF_ERR_NO_FILTER: not
// recognised; QF_ERR_OPEN_INPUT: no readable regular file; QF_ERR_ARGUMENT:
// null argument. d->info.file is null on return.
int detectFile(const char* path, const char* password, Detection* d);

// Detects the document in a storage (an embedded object); the same
// statuses, QF_ERR_OPEN_INPUT for a null storage.
int detectStorage(tag_VYR_STORAGE* storage, Detection* d);

} // namespace txif

#endif
