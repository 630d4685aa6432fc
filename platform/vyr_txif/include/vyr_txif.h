/*
 * libvyr_txif: the dispatcher. Hosts call its public entries; filters call
 * its recursion entries for every embedded object or extracted file. It
 * detects the format, loads the filter plug-in for it and calls the entry.
 */
#ifndef VYR_TXIF_H
#define VYR_TXIF_H

#include "vyr_dtct.h"
#include "vyr_protocol.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- public entries (V4 and V5 take the same TEXTINFO_V5 layout) ------- */
QF_EXPORT int VYR_GetFileInfo_V4(const char* path, VYR_FILEINFO* info);
QF_EXPORT int VYR_GetText_V4(const char* src, const char* dst, TEXTINFO_V4* ti, OleErrCallback cb);
QF_EXPORT int VYR_GetPageText_V4(const char* src, const char* dst, TEXTINFO_V4* ti, int* page,
                                 OleErrCallback cb);
QF_EXPORT int VYR_GetProperty_V4(const char* src, TEXTINFO_V4* ti, VYR_PROPERTY* prop);
QF_EXPORT int VYR_GetPwdText_V4(const char* src, const char* dst, TEXTINFO_V4* ti,
                                const char* password, OleErrCallback cb);
QF_EXPORT int VYR_GetPwdPageText_V4(const char* src, const char* dst, TEXTINFO_V4* ti, int* page,
                                    const char* password, OleErrCallback cb);
QF_EXPORT int VYR_GetPwdProperty_V4(const char* src, TEXTINFO_V4* ti, VYR_PROPERTY* prop,
                                    const char* password);
QF_EXPORT int VYR_GetTextStream_V4(const char* src, VYR_OSTREAM* os, TEXTINFO_V4* ti,
                                   OleErrCallback cb);
QF_EXPORT int VYR_GetPageTextStream_V4(const char* src, VYR_OSTREAM* os, TEXTINFO_V4* ti, int* page,
                                       OleErrCallback cb);

QF_EXPORT int VYR_GetFileInfo_V5(const char* path, VYR_FILEINFO* info, TEXTINFO_V5* ti);
QF_EXPORT int VYR_GetText_V5(const char* src, const char* dst, TEXTINFO_V5* ti, OleErrCallback cb);
QF_EXPORT int VYR_GetPageText_V5(const char* src, const char* dst, TEXTINFO_V5* ti, int* page,
                                 OleErrCallback cb);
QF_EXPORT int VYR_GetProperty_V5(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop);
QF_EXPORT int VYR_GetPwdText_V5(const char* src, const char* dst, TEXTINFO_V5* ti,
                                const char* password, OleErrCallback cb);
QF_EXPORT int VYR_GetPwdPageText_V5(const char* src, const char* dst, TEXTINFO_V5* ti, int* page,
                                    const char* password, OleErrCallback cb);
QF_EXPORT int VYR_GetPwdProperty_V5(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop,
                                    const char* password);
QF_EXPORT int VYR_GetTextStream_V5(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                   OleErrCallback cb);
QF_EXPORT int VYR_GetPageTextStream_V5(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti, int* page,
                                       OleErrCallback cb);

/* The file information of VYR_GetFileInfo_V5 and, when detail is given, the
 * whole detection record behind it (versions, encryption flag, container;
 * its file member is null on return). detail's password is read first, as
 * the password of a protected package (empty: none), and is cleared on
 * return. Same statuses as VYR_GetFileInfo_V5: 0, 21, 22, or 1001 when no
 * format was recognised. */
QF_EXPORT int VYR_GetFileDtctInfo(const char* path, VYR_FILEINFO* info, VYR_DTCTINFO* detail);

/* Why the filter of the last public entry this thread called could not be
 * loaded, after that entry answered 1001: "the filter PATH cannot be
 * loaded: " and the system's reason; empty when no filter serves the
 * format. Valid until the thread's next call. */
QF_EXPORT const char* VYR_GetLoadFailure(void);

/* ---- recursion entries (called by filters) ----------------------------- */
/* The child's result comes back mapped to 0, 3005 or 4000..4006. A null
 * output file makes the child write a file of its own named from the FEN. */
QF_EXPORT int VYR_GetOleTextWithErrCallback(tag_VYR_STORAGE* storage, FILE* out, TEXTINFO_V5* ti,
                                            FEN* parent, OleErrCallback cb);
QF_EXPORT int VYR_GetOleTextStreamWithErrCallback(tag_VYR_STORAGE* storage, VYR_OSTREAM* os,
                                                  TEXTINFO_V5* ti, FEN* parent, OleErrCallback cb);
QF_EXPORT int VYR_GetInsertFileTextWithErrCallback(const char* path, FILE* out, TEXTINFO_V5* ti,
                                                   FEN* parent, OleErrCallback cb);
QF_EXPORT int VYR_GetInsertFileTextStreamWithErrCallback(const char* path, VYR_OSTREAM* os,
                                                         TEXTINFO_V5* ti, FEN* parent,
                                                         OleErrCallback cb);
QF_EXPORT int VYR_GetOleTextFromFileToFileWithErrCallback(const char* src, const char* dst,
                                                          TEXTINFO_V5* ti, FEN* parent,
                                                          OleErrCallback cb);

/* ---- the embedded-document budget (called by filters) ------------------ */
/* One top-level call hands on at most 1,000 embedded documents and 1 GiB of
 * their input, at all levels together; the recursion entries refuse the
 * ones past that with 4003. A filter that has to write an embedded object
 * out (and detect it) before it hands it on charges it first, so that an
 * object past the budget costs nothing: VYR_ChargeEmbeddedDocument counts
 * the document that may be handed on from the file path, whether or not it
 * is handed on in the end; VYR_ChargeEmbeddedBytes adds bytes of it before
 * they are written. Both answer 0, or 4003 when the budget is spent: the
 * object is then neither written further nor handed on. The recursion entry
 * that then takes path charges it no second time. parent and option only
 * serve the log of the refusal (parent may be null). Outside a dispatcher
 * call there is no budget and both answer 0. */
QF_EXPORT int VYR_ChargeEmbeddedDocument(const char* path, FEN* parent, uint32_t option);
QF_EXPORT int VYR_ChargeEmbeddedBytes(int64_t bytes, FEN* parent, uint32_t option);

#ifdef __cplusplus
}
#endif

#endif /* VYR_TXIF_H */
