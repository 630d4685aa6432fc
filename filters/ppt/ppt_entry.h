// The steps the entries share: the context set-up from the caller's
// records, the log, the format check and the closing of the compound file.
// Used by the file and storage entries (ppt_entry.cpp) and the stream
// entries (ppt_stream.cpp).
#ifndef VYR_PPT_ENTRY_H
#define VYR_PPT_ENTRY_H

#include "ppt_internal.h"

#include <functional>

namespace vyrppt {

// Runs f and turns whatever it throws into a status.
int Guarded(const std::function<int()>& f) noexcept;
void SetUp(PPTBUS* b, TEXTINFO_V5* ti, VYR_DOCINFO* di, OleErrCallback cb);
// The caller's FEN, or a zeroed one of the call's own naming outPath.
void UseFen(PPTBUS* b, FEN* parent, const char* outPath);
// The caller's log, or one named from the path when Option asks for it.
void OpenLog(PPTBUS* b, const char* namedFrom);
void CloseLog(PPTBUS* b);
void LogLine(PPTBUS* b, const char* text);
void SetKind(PPTBUS* b, int kind);
// Closes the document stream, the storage (dual) and the compound file;
// false when any of them failed.
bool CloseAll(PPTBUS* b, int dual);
// The format check, logged: 97 or 95 with the document stream open, else
// the status (3002, 3001, or an error of the decryption layer).
int CheckFormat(PPTBUS* b, const char* storageName, int* dual);
// The page entries' opening: the compound file, the check, and the
// document stream opened afresh. 0 or the status, everything closed.
int PageOpen(PPTBUS* b, const char* src, const char* password);
// initDocument and getPPToutline; on failure the file is closed and the
// status returned.
int PageOutline(PPTBUS* b, int dual);

} // namespace vyrppt

#endif
