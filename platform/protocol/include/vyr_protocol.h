/*
 * The plug-in protocol shared by every filter library, the dispatcher and
 * the hosts: the records that cross the C boundary, the option bits, the
 * status codes, the error callback and the signatures of the export family.
 *
 * All records are plain fixed-layout structures in the host's byte order;
 * their sizes and offsets are part of the binary contract and are pinned by
 * static_asserts at the end of this header.
 */
#ifndef VYR_PROTOCOL_H
#define VYR_PROTOCOL_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
#include <iosfwd>
#endif

#if defined(__GNUC__)
#define QF_EXPORT __attribute__((visibility("default")))
#else
#define QF_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- records ----------------------------------------------------------- */

/* Conversion options handed to every entry; never changed by a filter.
 * TEXTINFO_V4 has the same layout and is accepted wherever V5 is. */
typedef struct TEXTINFO_V5 {
    char GroupName[256];    /* output character set ("UTF-8", "WINDOWS31J", ...) */
    char DefLangName[256];  /* default document language ("Japanese", ...) */
    int32_t bBigEndian;     /* non-zero: 16/32-bit output units most significant byte first */
    uint32_t Option;        /* QF_OPT_* bits and filter-specific bits */
    uint32_t Option1;       /* second option word */
    char Reserved1[4];
    int64_t Size;           /* output limit in bytes, in force with QF_OPT_LIMIT */
    int16_t Csv_c;          /* caller's cell separator (QF_OPT_CSV_CHAR) */
    char Reserved2[6];
} TEXTINFO_V5;
typedef TEXTINFO_V5 TEXTINFO_V4;

/* The detected-document record, filled by the dispatcher from detection. */
typedef struct VYR_DOCINFO {
    uint16_t FormatCode;   /* the dispatcher's number of the detected format */
    uint16_t SubFormat;    /* sub-format word; 0 where detection has none */
    int16_t LangCode;      /* 1000 ISO-8859-1, 2000 WINDOWS31J, 3000 ChineseGBK,
                              4000 ChineseBIG5, 5000 KoreanKSC, -1 none */
    char Reserved[10];
} VYR_DOCINFO;

/* Document properties: 67 NUL-terminated text slots in a fixed order. */
typedef struct VYR_PROPERTY {
    char title[1028];
    char author[1028];
    char keyword[1028];
    char subject[1028];
    char comment[1028];
    char manager[1028];
    char company[1028];
    char category[1028];
    char createdate[256];
    char revision[1028];
    char lastrevisor[1028];
    char revisioncount[256];
    char lastprintdate[256];
    char edittime[256];
    char creator[1028];
    char producer[1028];
    char encryptionflag[32];
    char slides[256];
    char paragraphs[256];
    char bytes[256];
    char notes[256];
    char presentation[1028];
    char doctype[256];
    char lastsavetime[256];
    char owner[256];
    char m_abstract[256];
    char account[256];
    char address[256];
    char attachments[256];
    char authorization[256];
    char bill_to[256];
    char blind_copy[256];
    char carbon_copy[256];
    char checked_by[256];
    char client[256];
    char department[256];
    char descriptive_name[256];
    char descriptive_type[256];
    char destination[256];
    char disposition[256];
    char division[256];
    char document_number[256];
    char editor[256];
    char forward_to[256];
    char group[256];
    char language[256];
    char mail_stop[256];
    char matter[256];
    char office[256];
    char project[256];
    char publisher[256];
    char purpose[256];
    char received_from[256];
    char recorded_by[256];
    char recorded_date[256];
    char reference[256];
    char revision_date[256];
    char revision_notes[256];
    char section[256];
    char security[256];
    char source[256];
    char status[256];
    char telephone_number[256];
    char typist[256];
    char version_date[256];
    char version_notes[256];
    char version_number[256];
} VYR_PROPERTY;

/* The record of the document whose output is being written; handed down to
 * every child the document converts. */
typedef struct FEN {
    char OutPath[1024];    /* output path (the input path when PathIsInput) */
    char EmbedLabel[52];   /* label of the children's results ("Attach", engine tag) */
    union {
        int32_t EmbedIndex; /* number of the embedded object being named */
        int32_t ChildNo;    /* 0-based number of the child among its parent's */
    };
    int32_t NestLevel;     /* nesting depth; the dispatcher gives a child parent + 1 */
    int32_t Reserved1;
    int64_t OutBytes;      /* bytes written to the shared output so far */
    FILE* LogHandle;       /* the top document's open log; only its owner closes it */
    int32_t PathIsInput;   /* 1 when OutPath holds the input path (stream output) */
    int32_t Reserved2;
} FEN;

/* The error report handed to the callback; valid only during the call. */
typedef struct LDVYR_OLEERR {
    int32_t LevNum;         /* NestLevel of the parent FEN of the failing document */
    char DtctResult[256];   /* engine tag of the reporting filter ("doc", "xls", ...) */
    int32_t ErrCode;        /* the status being reported */
} LDVYR_OLEERR;

typedef int (*OleErrCallback)(LDVYR_OLEERR*);

/* The dispatcher's file-information result. */
typedef struct VYR_FILEINFO {
    char DocFormat[128];
    char DocSubFormat[128];
    char DocCountry[32];
    int32_t FormatId;      /* detection's format id, 0 when unknown */
    int32_t DocClass;      /* detection's document class, -1 when unknown */
} VYR_FILEINFO;

/* Opaque handle of an open storage of the compound-file functions. */
typedef struct tag_VYR_STORAGE tag_VYR_STORAGE;

/* ---- option bits (Option) ---------------------------------------------- */

enum {
    QF_OPT_LINEEND_1 = 0x8,        /* line-end kinds 1..5; the lowest bit set wins */
    QF_OPT_LINEEND_2 = 0x10,
    QF_OPT_LINEEND_3 = 0x20,
    QF_OPT_LINEEND_4 = 0x40,
    QF_OPT_LINEEND_5 = 0x80,
    QF_OPT_EMBED = 0x1000,         /* extract embedded objects */
    QF_OPT_REFUSE_EMBED = 0x2000,  /* only without EMBED: refuse with 3004 */
    QF_OPT_CONTINUE = 0x4000,      /* only with EMBED: child continues parent's output */
    QF_OPT_GO_ON = 0x8000,         /* only with EMBED: go on after a child fails */
    QF_OPT_LOG = 0x10000,          /* write a log file */
    QF_OPT_WALK_LIMIT = 0x20000,   /* stop structure walks after QF_WALK_LIMIT steps */
    QF_OPT_LIMIT = 0x400000,       /* enforce Size */
    QF_OPT_CSV_CHAR = 0x2000000    /* spreadsheets: Csv_c separates cells */
};
enum {
    QF_OPT1_TMPNAM1 = 0x1          /* temporary names from the caller's FEN */
};
#define QF_WALK_LIMIT 0x80000

/* ---- status codes ------------------------------------------------------ */

enum {
    QF_OK = 0,
    QF_ERR_MEMORY = 12,
    QF_ERR_ARGUMENT = 21,
    QF_ERR_OPEN_INPUT = 22,
    QF_ERR_OPEN_OUTPUT = 23,
    QF_ERR_WRITE = 24,
    QF_ERR_READ = 25,
    QF_ERR_NO_FILTER = 1001,       /* dispatcher: no filter for this file's format */
    QF_ERR_NO_ENTRY_DOC = 1002,
    QF_ERR_OUTSTREAM = 1003,
    QF_ERR_ENCODING = 2001,
    QF_ERR_NO_ENTRY = 2002,
    QF_ERR_IO = 3000,
    QF_ERR_PASSWORD = 3001,
    QF_ERR_FORMAT = 3002,
    QF_ERR_NO_TEXT = 3003,
    QF_ERR_EMBED_REFUSED = 3004,
    QF_ERR_LIMIT = 3005,
    QF_ERR_WALK_LIMIT = 3006,
    QF_ERR_DECOMPRESS = 3007,
    /* Only ever reported through the error callback, never a call's answer:
     * a budget cut the document's text (the report names the page or
     * part); the text before the cut is kept and the call answers as the
     * document did. */
    QF_TEXT_CUT = 3008,
    /* Only ever reported through the error callback: a part of the
     * document is damaged where the damage cost no text (nothing after it
     * would have been read as text); the call answers as the document did. */
    QF_DAMAGE_WARNING = 3009,
    QF_CHILD_UNKNOWN = 4000,
    QF_CHILD_OPEN = 4001,
    QF_CHILD_PASSWORD = 4002,
    QF_CHILD_FAILED = 4003,
    QF_CHILD_NO_TEXT = 4004,
    QF_CHILD_LIMIT = 4005,
    QF_CHILD_LIMIT2 = 4006,
    QF_PDF_PASSWORD = 5000,
    QF_PDF_PASSWORD1 = 5001,
    QF_PDF_PASSWORD2 = 5002,
    QF_ACCESS_DENIED = 5003,
    QF_LIMIT_6005 = 6005
};

/* ---- the export family ------------------------------------------------- */

#ifdef __cplusplus
typedef std::ostream VYR_OSTREAM;
#else
typedef struct VYR_OSTREAM VYR_OSTREAM;
#endif

typedef int (*PFN_GetTextWithErrCallback)(const char* src, const char* dst, TEXTINFO_V5*,
                                          VYR_DOCINFO*, OleErrCallback);
typedef int (*PFN_GetText3WithErrCallback)(const char* src, const char* dst, TEXTINFO_V5*,
                                           VYR_DOCINFO*, const char* password, OleErrCallback);
typedef int (*PFN_GetText4WithErrCallback)(const char* src, const char* dst, TEXTINFO_V5*,
                                           VYR_DOCINFO*, FEN* parent, OleErrCallback);
typedef PFN_GetText4WithErrCallback PFN_GetText5WithErrCallback;
typedef int (*PFN_GetText2WithErrCallback)(tag_VYR_STORAGE* storage, FILE* parentOut,
                                           TEXTINFO_V5*, VYR_DOCINFO*, FEN* parent,
                                           OleErrCallback);
typedef int (*PFN_GetTextStreamWithErrCallback)(const char* src, VYR_OSTREAM* os, TEXTINFO_V5*,
                                                VYR_DOCINFO*, OleErrCallback);
typedef int (*PFN_GetText3StreamWithErrCallback)(const char* src, VYR_OSTREAM* os,
                                                 TEXTINFO_V5*, VYR_DOCINFO*, OleErrCallback,
                                                 const char* password);
typedef int (*PFN_GetText2StreamWithErrCallback)(tag_VYR_STORAGE* storage, VYR_OSTREAM* os,
                                                 TEXTINFO_V5*, VYR_DOCINFO*, FEN* parent,
                                                 OleErrCallback);
typedef int (*PFN_GetPageTextWithErrCallback)(const char* src, const char* dst, TEXTINFO_V5*,
                                              int* page, VYR_DOCINFO*, OleErrCallback);
typedef int (*PFN_GetPageText1WithErrCallback)(const char* src, const char* dst, TEXTINFO_V5*,
                                               int* page, VYR_DOCINFO*, const char* password,
                                               OleErrCallback);
typedef int (*PFN_GetPageTextStreamWithErrCallback)(const char* src, VYR_OSTREAM* os,
                                                    TEXTINFO_V5*, int* page, VYR_DOCINFO*,
                                                    OleErrCallback);
typedef int (*PFN_GetProperty)(const char* src, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*);
typedef int (*PFN_GetProperty1)(const char* src, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*,
                                const char* password);

/* ---- shared helpers ---------------------------------------------------- */

/* Line-end kind 1..5 from the line-end bits of Option: 0x8 gives 1, else 0x10
 * gives 2, ... else 0x80 gives 5; none set gives 1. This is the one
 * implementation; a filter that must export it re-declares it with QF_EXPORT. */
int GetSeparator(uint32_t option);

/* Option bits decoded by the shared rule: REFUSE_EMBED is void with EMBED,
 * CONTINUE and GO_ON are void without it. */
typedef struct QF_OPTIONS {
    int ExtractObjects;
    int RefuseObjects;
    int ContinueParent;
    int GoOnAfterChildError;
    int LineEndKind;
    int LimitOn;
    int Log;
    int WalkLimit;
} QF_OPTIONS;
void qf_DecodeOptions(uint32_t option, QF_OPTIONS* out);

/* A byte limit is in force when the limit bit is set; Size is compared in
 * full 64 bits (a "low 32 bits" reading would make 4 GiB a limit of 0). */
int qf_LimitOn(const TEXTINFO_V5* ti);

/* The error-callback rule of the embedded-document entries:
 *  - a code equal to lastChildResult was reported by the child already and is
 *    returned unchanged without calling the callback;
 *  - otherwise the callback (when given) receives {parent NestLevel, tag, code};
 *  - a callback answer of 0 turns the failure into 0, except for 3005;
 *  - 4005 is reported only at a parent NestLevel of 3 or more, below that it
 *    is passed up silently.
 * A 0 code is returned as is. */
int qf_ReportError(OleErrCallback cb, const FEN* parent, const char* engineTag, int code,
                   int lastChildResult);

/* Maps the status a child filter returned to what the parent sees:
 * 0 and 3005 unchanged; 2001/4000 -> 4000; 1001/1002/2002/4001 and a
 * source that cannot be opened -> 4001; 3001/4002/5000/5001/5003 -> 4002;
 * 3003/4004 -> 4004; 4005/4006/6005 unchanged; everything else -> 4003. */
int qf_MapChildStatus(int childStatus);

/* A short English text for a status code ("success", "password protected", ...). */
const char* qf_StatusText(int status);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(TEXTINFO_V5) == 544, "TEXTINFO_V5 layout");
static_assert(offsetof(TEXTINFO_V5, DefLangName) == 256, "TEXTINFO_V5 layout");
static_assert(offsetof(TEXTINFO_V5, bBigEndian) == 512, "TEXTINFO_V5 layout");
static_assert(offsetof(TEXTINFO_V5, Option) == 516, "TEXTINFO_V5 layout");
static_assert(offsetof(TEXTINFO_V5, Option1) == 520, "TEXTINFO_V5 layout");
static_assert(offsetof(TEXTINFO_V5, Size) == 528, "TEXTINFO_V5 layout");
static_assert(offsetof(TEXTINFO_V5, Csv_c) == 536, "TEXTINFO_V5 layout");

static_assert(sizeof(VYR_DOCINFO) == 16 && alignof(VYR_DOCINFO) == 2, "VYR_DOCINFO layout");
static_assert(offsetof(VYR_DOCINFO, SubFormat) == 2, "VYR_DOCINFO layout");
static_assert(offsetof(VYR_DOCINFO, LangCode) == 4, "VYR_DOCINFO layout");

static_assert(sizeof(VYR_PROPERTY) == 26964, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, author) == 1028, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, keyword) == 2056, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, subject) == 3084, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, comment) == 4112, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, manager) == 5140, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, company) == 6168, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, category) == 7196, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, createdate) == 8224, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, revision) == 8480, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, lastrevisor) == 9508, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, revisioncount) == 10536, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, lastprintdate) == 10792, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, edittime) == 11048, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, creator) == 11304, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, producer) == 12332, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, encryptionflag) == 13360, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, slides) == 13392, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, paragraphs) == 13648, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, bytes) == 13904, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, notes) == 14160, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, presentation) == 14416, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, doctype) == 15444, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, lastsavetime) == 15700, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, owner) == 15956, "VYR_PROPERTY layout");
static_assert(offsetof(VYR_PROPERTY, version_number) == 26708, "VYR_PROPERTY layout");

static_assert(sizeof(FEN) == 1112, "FEN layout");
static_assert(offsetof(FEN, EmbedLabel) == 1024, "FEN layout");
static_assert(offsetof(FEN, EmbedIndex) == 1076 && offsetof(FEN, ChildNo) == 1076, "FEN layout");
static_assert(offsetof(FEN, NestLevel) == 1080, "FEN layout");
static_assert(offsetof(FEN, OutBytes) == 1088, "FEN layout");
static_assert(offsetof(FEN, LogHandle) == 1096, "FEN layout");
static_assert(offsetof(FEN, PathIsInput) == 1104, "FEN layout");

static_assert(sizeof(LDVYR_OLEERR) == 264, "LDVYR_OLEERR layout");
static_assert(offsetof(LDVYR_OLEERR, DtctResult) == 4, "LDVYR_OLEERR layout");
static_assert(offsetof(LDVYR_OLEERR, ErrCode) == 260, "LDVYR_OLEERR layout");

static_assert(sizeof(VYR_FILEINFO) == 296, "VYR_FILEINFO layout");
static_assert(offsetof(VYR_FILEINFO, DocSubFormat) == 128, "VYR_FILEINFO layout");
static_assert(offsetof(VYR_FILEINFO, DocCountry) == 256, "VYR_FILEINFO layout");
static_assert(offsetof(VYR_FILEINFO, FormatId) == 288, "VYR_FILEINFO layout");
static_assert(offsetof(VYR_FILEINFO, DocClass) == 292, "VYR_FILEINFO layout");
#endif

#endif /* VYR_PROTOCOL_H */
