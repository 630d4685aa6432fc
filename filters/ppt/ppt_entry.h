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
// The text entries' opening: the compound file (with the password), the
// encrypted-summary test, the log named from logFrom and the format check.
// 0 with the document stream open, or the status with everything closed.
int TextOpen(PPTBUS* b, const char* src, const char* password, const char* logFrom, int* dual);
// One step of a walk, guarded and logged with its result.
int RunStep(PPTBUS* b, const char* logFormat, const std::function<int()>& step);
// A PowerPoint 95 reader (ReadDocStream95 or ReadDocPage95), logged, its
// tables released: 1, 0 (errorCode95 set, or 0 for a damaged document) or
// 3000.
int Run95(PPTBUS* b, const char* logFormat, int (*reader)(PPTBUS*));
// The whole PowerPoint 97 walk, each step logged: the first code, or 0.
int Walk97(PPTBUS* b);

} // namespace vyrppt

#endif
