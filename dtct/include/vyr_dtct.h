/*
 * libvyr_dtct: format detection. The caller fills a VYR_DTCTINFO with a
 * reference to the input (and, where it has one, a password), calls
 * VYR_FileDtct and reads back the format id, version, encryption flag,
 * format and sub-format strings and country; the result is the document
 * class of the format.
 *
 * The records are exchanged with callers outside the library: their layout
 * is binary, pinned by the static_asserts at the end.
 */
#ifndef VYR_DTCT_H
#define VYR_DTCT_H

#include "vyr_protocol.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The caller's reference to the input. */
typedef struct VYR_DTCTFILE {
    const char* path;         /* 0: NUL-terminated path; its extension is consulted too */
    void* handle;             /* 8: open file while detection reads it; detection's own */
    tag_VYR_STORAGE* storage; /* 16: kind 1: the storage holding the document */
    void* stream;             /* 24: kind 1: the content stream opened in it; detection's own */
    int32_t kind;             /* 32: 0 the file at path, 1 the document in storage */
    int32_t reserved;         /* 36 */
} VYR_DTCTFILE;

/* Request and result record: zeroed by the caller before the call. */
typedef struct VYR_DTCTINFO {
    VYR_DTCTFILE* file;       /* 0: in; null makes the call fail */
    int32_t adFormat;         /* 8: out: format id, 0 when only a string names the format */
    char versStr[32];         /* 12: out: version text (RTF: the digits after the signature) */
    int32_t majorVersion;     /* 44 */
    int32_t minorVersion;     /* 48 */
    int32_t containerKind;    /* 52: 0 plain, 1 MacBinary, 2 AppleSingle, 3 AppleDouble, 4 Wang */
    char tempName[256];       /* 56: always empty once detection returns */
    int32_t dataOffset;       /* 312: data fork of a container */
    int32_t dataLength;       /* 316 */
    int32_t resourceOffset;   /* 320 */
    int32_t resourceLength;   /* 324 */
    int32_t isEncripted;      /* 328: 1 when password-protected or encrypted */
    char adFormatString[128]; /* 332: "Word 97", "PDF1.4", "HTML", "TEXT", ... */
    char adSubFormat[128];    /* 460: "V4", "WIN_V6", "UTF-8", ... */
    char adCountry[32];       /* 588: "Japanese", "English", ... or empty */
    char probeArea[260];      /* 620: working area of the text-encoding probe */
    char password[256];       /* 880: in: password of an encrypted package, may be empty */
    char reserved[8];         /* 1136 */
} VYR_DTCTINFO;

/* One row of the format table. */
typedef struct ADFORMATS {
    int32_t id;
    int32_t docClass;
    const char* shortName;
    const char* longName; /* Shift_JIS */
} ADFORMATS;

/* The format table: 461 rows and a terminating row whose id is 0. */
QF_EXPORT extern const ADFORMATS theADFormats[];

/* Results of VYR_FileDtct besides the document classes of the table. */
enum {
    VYR_DTCT_NONE = -1,       /* nothing detected, or the call failed */
    VYR_DTCT_NO_ROW = 0,      /* recognised, but the tables have no row for it */
    VYR_DTCT_STRING_ONLY = 1, /* also: formats named only by adFormatString */
    VYR_DTCT_MACBINARY = 26,  /* a MacBinary container, whatever its data fork holds */
    VYR_DTCT_TEXT = 27
};

/* The document class of the detected format, or one of the codes above. The
 * request fields (file, password) are never changed. */
QF_EXPORT int VYR_FileDtct(VYR_DTCTINFO* info);

/* The detection context of one call (the library's own). */
typedef struct KvFileDetect KvFileDetect;

/* Exported detector helpers that no caller of this system needs. */
QF_EXPORT int autoCAD(KvFileDetect* ctx);
QF_EXPORT int EPSclass(KvFileDetect* ctx);
QF_EXPORT int ExlV4Country(const unsigned char* bytes, int length);

/* ---- detector utilities -------------------------------------------------- */
QF_EXPORT int myGetLong(const unsigned char* bytes, int littleEndian);
QF_EXPORT int myGetShort(const unsigned char* bytes, int littleEndian);
QF_EXPORT int Htm_GetWord(const unsigned char* bytes, int littleEndian);
QF_EXPORT int Htm_GetDWord(const unsigned char* bytes, int littleEndian);
/* 1 on every host: callers pass it as the littleEndian flag of Htm_Get*. */
QF_EXPORT int IsCPUBigEndian(void);
QF_EXPORT int adUpper(int ch);
QF_EXPORT void adLtoUstring(char* destination, const char* source);
QF_EXPORT void adLtoUstring_1(char* destination, const unsigned char* source, int littleEndian,
                              int size);
QF_EXPORT int adUpperCaseCmp(const char* pattern, const char* text, unsigned short length);
QF_EXPORT int CmpCheckContent(const char* text, const char* pattern, int length);
QF_EXPORT int endsWithNoCase(const char* string, const char* suffix);
QF_EXPORT int t_search(const char* text, int textLength, const char* pattern, int patternLength);
QF_EXPORT int adSearchList(const char* const* list, unsigned short count, const char* key);
QF_EXPORT const char* adScanForLine(const char* text, const char* end, const char* pattern,
                                    int length, int oneLine, int noCase);
QF_EXPORT const char* adAsciiToInt(const char* text, const char* end, int* value);
QF_EXPORT char* adCnv_a2n(char* text);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(VYR_DTCTFILE) == 40, "VYR_DTCTFILE layout");
static_assert(offsetof(VYR_DTCTFILE, handle) == 8, "VYR_DTCTFILE layout");
static_assert(offsetof(VYR_DTCTFILE, storage) == 16, "VYR_DTCTFILE layout");
static_assert(offsetof(VYR_DTCTFILE, stream) == 24, "VYR_DTCTFILE layout");
static_assert(offsetof(VYR_DTCTFILE, kind) == 32, "VYR_DTCTFILE layout");

static_assert(sizeof(VYR_DTCTINFO) == 1144, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, adFormat) == 8, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, versStr) == 12, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, majorVersion) == 44, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, minorVersion) == 48, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, containerKind) == 52, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, tempName) == 56, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, dataOffset) == 312, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, resourceLength) == 324, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, isEncripted) == 328, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, adFormatString) == 332, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, adSubFormat) == 460, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, adCountry) == 588, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, probeArea) == 620, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, password) == 880, "VYR_DTCTINFO layout");
static_assert(offsetof(VYR_DTCTINFO, reserved) == 1136, "VYR_DTCTINFO layout");
#endif

#endif /* VYR_DTCT_H */
