/*
 * libvyr_comm: the runtime services every filter links: memory, files,
 * temporary names, logging, a process-wide lock, child output names,
 * compound files, document properties and the character-set converter.
 *
 * Handles: files and logs are both FILE*, so a log may also be closed with
 * VYR_FileClose. Every function accepts a null handle and fails softly.
 */
#ifndef VYR_COMM_H
#define VYR_COMM_H

#include "vyr_protocol.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- memory ------------------------------------------------------------ */
/* VYR_malloc(0) still gives a pointer; VYR_realloc(NULL, n) allocates. */
QF_EXPORT void* VYR_malloc(size_t n);
QF_EXPORT void* VYR_calloc(size_t count, size_t size);
QF_EXPORT void* VYR_realloc(void* p, size_t n);
QF_EXPORT void VYR_free(void* p);

/* ---- files ------------------------------------------------------------- */
QF_EXPORT FILE* VYR_FileOpen(const char* path, const char* mode);
/* Items read; bufSize, when given (>= 0), caps the bytes read. */
#ifdef __cplusplus
QF_EXPORT int VYR_FileRead(void* buf, size_t size, size_t count, FILE* fp, long bufSize = -1);
#else
QF_EXPORT int VYR_FileRead(void* buf, size_t size, size_t count, FILE* fp, long bufSize);
#endif
QF_EXPORT int VYR_FileWrite(const void* buf, size_t size, size_t count, FILE* fp);
/* 0 on success, -1 on failure; whence 0 start, 1 current, 2 end. */
QF_EXPORT int VYR_FileSeek(FILE* fp, int64_t offset, int whence);
QF_EXPORT int64_t VYR_FileTell(FILE* fp);       /* -1 on failure */
QF_EXPORT int64_t VYR_FileTellSize(FILE* fp);   /* size, -1 on failure; position kept */
QF_EXPORT int VYR_FileClose(FILE* fp);          /* 0 on success */
QF_EXPORT int VYR_FileRemove(const char* path); /* 0 on success */
/* 1 when it removed an existing empty file, else 0. */
QF_EXPORT int VYR_FileRemoveIfSizeIsZero(const char* path);
/* Size in bytes; -1 when the path cannot be examined or is no regular file. */
QF_EXPORT int64_t VYR_GetFileSizeByPath(const char* path);
QF_EXPORT int VYR_IsExist(const char* path);  /* non-zero when the file exists */
QF_EXPORT int VYR_FindFile(const char* path); /* 0 when the file exists, -1 when not */
/* Host-order byte helpers: non-zero when the item was transferred. */
QF_EXPORT int VYR_FileGetByte(FILE* fp, unsigned char* b);
QF_EXPORT int VYR_FilePutByte(FILE* fp, unsigned char b);
QF_EXPORT int VYR_FileGetWord(FILE* fp, uint16_t* w);
QF_EXPORT int VYR_FileGetDWord(FILE* fp, uint32_t* d);
QF_EXPORT int VYR_FilePutWord(FILE* fp, uint16_t w);
/* out = dir + name + ext (drive ignored on this platform); out holds 1024 bytes. */
QF_EXPORT void VYR_makepath(char* out, const char* drive, const char* dir, const char* name,
                            const char* ext);
QF_EXPORT int VYR_stricmp(const char* a, const char* b); /* ASCII case-blind */

/* ---- temporary names --------------------------------------------------- */
/* Each call creates a new empty file exclusively (O_CREAT|O_EXCL, mode 0600)
 * in the process's private temporary directory and writes its path (at most
 * 255 bytes) into buf; buf on success, null on failure. */
QF_EXPORT char* VYR_ASC_tmpnam(char* buf);
/* As VYR_ASC_tmpnam, the name derived from a base path; base may also be a
 * FEN*, whose OutPath comes first. */
QF_EXPORT char* VYR_ASC_tmpnam1(const void* base, char* buf);
QF_EXPORT int VYR_ASC_remove(const char* path); /* 0 on success */

/* ---- logging ----------------------------------------------------------- */
/* Nothing is opened or written without QF_OPT_LOG; a null handle is accepted. */
QF_EXPORT void GetLogFileName(const char* path, const char* tag, char* buf1024);
QF_EXPORT FILE* vyr_logfopen(uint32_t option, const char* name);
QF_EXPORT void vyr_logfprintf(uint32_t option, FILE* h, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
#ifdef __cplusplus
QF_EXPORT void vyr_logfprint_path(uint32_t option, FILE* h, const char* path, int reserved = 0);
#else
QF_EXPORT void vyr_logfprint_path(uint32_t option, FILE* h, const char* path, int reserved);
#endif
QF_EXPORT void vyr_logfclose(uint32_t option, FILE* h);

/* ---- text cut at a budget ---------------------------------------------- */
/* Tells the caller, through its error callback cb (nothing when null), that
 * a budget or cap cut the text of a document: ErrCode QF_TEXT_CUT (3008),
 * LevNum the NestLevel of fen (0 without one), DtctResult the engine tag as
 * a NUL-terminated string, so that callers reading the tag still read
 * "pdf" or "docx", followed by message, the page or part and the budget
 * ("Page 82 stopped at the document's content budget ..."), as a second
 * NUL-terminated string in the bytes left (cut to fit on a UTF-8 character
 * boundary; control characters become '?', so that it stays one line).
 * One call per cut, beside the cut's log line. The callback's answer
 * changes nothing: the call still answers as the document did. */
QF_EXPORT void VYR_ReportTextCut(OleErrCallback cb, const FEN* fen, const char* engineTag,
                                 const char* message);
/* The same report for damage inside a document that ends its text early
 * (a part whose XML breaks): ErrCode QF_ERR_FORMAT (3002), the message
 * naming the part and where the damage is ("Part content.xml is damaged at
 * line 433, column 7: ..."). The call itself answers 3002 and keeps the
 * text read before the damage. */
QF_EXPORT void VYR_ReportDamage(OleErrCallback cb, const FEN* fen, const char* engineTag,
                                const char* message);
/* The same report for damage that cost no text (a part whose XML breaks
 * where nothing after the break would have been read as text): ErrCode
 * QF_DAMAGE_WARNING (3009). The call answers as the document did. */
QF_EXPORT void VYR_ReportDamageWarning(OleErrCallback cb, const FEN* fen, const char* engineTag,
                                       const char* message);
/* The message of a report of QF_TEXT_CUT, of VYR_ReportDamage or of
 * VYR_ReportDamageWarning: the second string of DtctResult, "" when it
 * holds none. */
QF_EXPORT const char* VYR_TextCutMessage(const LDVYR_OLEERR* report);

/* ---- process-wide lock (re-entrant) ------------------------------------ */
QF_EXPORT void lockMutex(void);
QF_EXPORT void unlockMutex(void);

/* ---- output names of child documents ----------------------------------- */
/* A fresh output path for a child of the document whose FEN is given, beside
 * the parent's output; the file is created empty (exclusively, following no
 * link) before its name is handed out. buf holds 1024 bytes. 0 on success,
 * -1 on failure. */
QF_EXPORT int Fen2Name(const FEN* fen, char* buf);
QF_EXPORT int Fen2NameWithOption(const FEN* fen, char* buf, uint32_t option, uint32_t option1,
                                 int kind);

/* ---- compound files ----------------------------------------------------- */
/* Storage handles (tag_VYR_STORAGE) are opaque. Stream and storage names are
 * UTF-8 and match exactly, case included ("Contents" is not "CONTENTS").
 * Handles may be closed in any order: the file stays open until its last
 * handle is closed. Every function takes a null handle and fails softly:
 * null, 0 or -1. A handle is used by one thread at a time, together with
 * the other handles of its file. */

/* An open stream. Callers may read Number and Size. */
typedef struct VYR_2STREAM_STRUCT {
    void* Impl;          /* 0: the runtime's stream object */
    int32_t Number;      /* 8: the stream's number in the file's directory */
    int32_t Reserved[4]; /* 12 */
    int32_t Size;        /* 28: the stream's size in bytes */
} VYR_2STREAM_STRUCT;

/* The root storage of the compound file at path; null when it cannot be
 * opened or is no compound file. */
QF_EXPORT tag_VYR_STORAGE* VYR_2OLEopen(const char* path);
/* The child storage of that name; null when there is none. */
QF_EXPORT tag_VYR_STORAGE* VYR_2OLEopenStorage(tag_VYR_STORAGE* storage, const char* name);
/* The child stream of that name, at position 0; null when there is none.
 * A stream of size 0 opens too. */
QF_EXPORT VYR_2STREAM_STRUCT* VYR_2OLEopenStream(tag_VYR_STORAGE* storage, const char* name);
/* Reads up to count bytes (any count) at the position and advances; the
 * bytes read, 0 at the end or on failure. */
QF_EXPORT int VYR_2OLEreadStream(VYR_2STREAM_STRUCT* stream, void* buffer, long count);
/* whence 0 from the start, 1 from the position, 2 from the end (size +
 * offset); a target past the end stops at the end. The new position, or -1
 * for a target before the start, another whence or a damaged stream. */
QF_EXPORT int VYR_2OLEseekStream(VYR_2STREAM_STRUCT* stream, long offset, int whence);
/* Close a handle: non-zero on success, 0 for null. VYR_2OLEclose and
 * VYR_2OLEcloseStorage are the same. */
QF_EXPORT int VYR_2OLEcloseStream(VYR_2STREAM_STRUCT* stream);
QF_EXPORT int VYR_2OLEcloseStorage(tag_VYR_STORAGE* storage);
QF_EXPORT int VYR_2OLEclose(tag_VYR_STORAGE* storage);
/* The storage's 16-byte class id as stored; non-zero on success. */
QF_EXPORT int VYR_2OLEGetClassID(tag_VYR_STORAGE* storage, unsigned char* clsid16);
/* The index-th child (from 0, in the order of the file's sibling tree):
 * its name in UTF-8 into name (size bytes, NUL-terminated, cut at a
 * character boundary) and its type (1 storage, 2 stream, other values as
 * the file has them) into *type when given. 1 when the child exists, 0
 * past the last one. */
QF_EXPORT int VYR_2OLEenumChild(tag_VYR_STORAGE* storage, int index, char* name, int size,
                                int* type);
/* The one place where a filter tells of a compound file whose directory
 * walks were cut: a damaged directory, linking the same entries into many
 * sibling trees, makes the reader stop its walks at a budget linear in the
 * directory, and the children past that point are neither found nor
 * listed. Called where the filter has finished reading the file (any
 * handle of it): when a walk was cut and no call told of it yet, writes the
 * message as a line of the filter's log (vyr_logfprintf with option and
 * log) and reports the cut to cb (VYR_ReportTextCut, code QF_TEXT_CUT,
 * engineTag); 1 then, 0 otherwise. */
QF_EXPORT int VYR_2OLEReportCut(tag_VYR_STORAGE* storage, OleErrCallback cb, const FEN* fen,
                                const char* engineTag, uint32_t option, FILE* log);

/* ---- document properties ----------------------------------------------- */
/* Fills prop from the summary property sets of the compound file at source,
 * each slot in ti's output set (GroupName, bBigEndian), cut at a character
 * boundary so that it ends with its NUL inside its width. Dates
 * (createdate, lastsavetime, lastprintdate) are UTC as "YYYY-MM-DD
 * HH:MM:SS"; edittime is "<n> minutes". prop is zeroed first; missing
 * properties stay empty. 0 on success (also when there are no properties),
 * 3002 when source is no compound file, 22 when it cannot be opened, 21
 * for a null argument. docInfo is not used. */
QF_EXPORT int SummaryInfo(const char* source, TEXTINFO_V5* ti, VYR_PROPERTY* prop,
                          VYR_DOCINFO* docInfo);

/* ---- character-set converter ------------------------------------------- */

/* The state record of one conversion, owned by the caller and zero-filled
 * before cconvInitConvert. The caller sets the source/destination fields
 * before each cconvConvert; the rest belongs to the converter. The same
 * record type is the sample record of cconvChkEncode (second view). */
typedef struct CCONV_ENCODE {
    union {
        struct {
            const void* Src; /* 0: source bytes */
            int32_t SrcPos;  /* 8: bytes consumed; the converter advances it */
            int32_t SrcLen;  /* 12: source length in bytes */
            int32_t Word16;  /* 16: unused by callers (0) */
            int32_t Word20;
            void* Dst;        /* 24: destination bytes */
            int32_t Produced; /* 32: bytes in Dst; the converter adds what it writes */
            int32_t Room;     /* 36: the most bytes one step may add */
            int32_t Carry[2]; /* 40: state carried from one buffer to the next */
            int32_t Result;   /* 48: 1 when the last step failed */
            int32_t Word52;
            void* Impl; /* 56: converter-private state */
            char Private64[56];
            int32_t StateWord; /* 120: state a caller may carry from one call to the next */
            char Private124[3124];
            int32_t StartOfOutput; /* 3248: a byte-order mark is still to be written */
        };
        struct {
            const void* Sample; /* 0: bytes to examine */
            int32_t SamplePos;  /* 8 */
            int32_t SampleLen;  /* 12 */
            char Name[1024];    /* 16: detected set, or "unknown" */
            int32_t Word1;      /* 1040 */
            int32_t SkipBom;    /* 1044: the sample starts with a byte-order mark */
            int32_t BigEndian;  /* 1048: 16-bit text is big-endian */
            int32_t Word4;      /* 1052: the caller's language code, 0 none */
            int32_t Word5;      /* 1056 */
        };
        char Raw[4328];
    };
} CCONV_ENCODE;

/* Output options of cconvInitConvert; zero-filled, then set by the caller. */
typedef struct CCONV_DSTOPTION {
    int32_t BigEndian;   /* 0: non-zero writes 16/32-bit output units most significant byte first */
    int32_t WriteBom;    /* 4: write the set's byte-order mark before the first output */
    int32_t One;         /* 8: 1 */
    uint16_t Subst1;     /* 12: substitutes for a character the output set lacks: */
    uint16_t Subst2;     /* 14: the first of Subst2, Subst1 the set holds; 0 none */
    char LangName[1024]; /* 16: language of the text */
    int32_t LineConv;    /* 1040: 1 turns CR LF, CR and LF into the line end */
    int32_t LineEnd;     /* 1044: line-end kind 1..5 (0 is taken as 1) */
    int32_t Flag;        /* 1048 */
} CCONV_DSTOPTION;

/* The substitutes every filter asks for, so that a character a set lacks
 * reads the same from every format: the geta mark in the sets that hold it
 * (the Japanese and Korean sets, GBK, GB18030), else '?', else nothing. */
static inline void VYR_SetFilterSubstitutes(CCONV_DSTOPTION* opt)
{
    opt->Subst1 = 0x003F;
    opt->Subst2 = 0x3013;
}

/* Source options of cconvChgCharset. */
typedef struct CCONV_SRCOPTION {
    int32_t BigEndian; /* 16/32-bit source units most significant byte first */
    int32_t Ext;
    int32_t One;
} CCONV_SRCOPTION;

/* outName: a NUL-terminated set name, or a TEXTINFO_V5* (GroupName is first). 0 on success. */
QF_EXPORT int cconvInitConvert(CCONV_ENCODE* st, const CCONV_DSTOPTION* opt, const void* outName);
/* srcName: a NUL-terminated set name, or a record whose first field names it. 0 on success. */
QF_EXPORT int cconvChgCharset(CCONV_ENCODE* st, const CCONV_SRCOPTION* opt, const void* srcName);
/* Converts Src[SrcPos..SrcLen) into Dst + Produced within Room bytes; whole
 * characters only. 0 when all source was consumed; 12 when it stopped early
 * (room full, or the source ends inside a character); Result 1 on failure. */
QF_EXPORT int cconvConvert(CCONV_ENCODE* st);
QF_EXPORT int cconvTermConvert(CCONV_ENCODE* st);
/* Examines Sample[0..SampleLen): non-zero when it named the encoding in Name
 * ("unknown" otherwise); BigEndian set for big-endian 16-bit text. */
QF_EXPORT int cconvChkEncode(CCONV_ENCODE* rec);
QF_EXPORT void VYR_setCharsetPath(const char* path);
/* Bytes per code unit of a set: 1, 2 (UTF-16, UCS-2) or 4 (UCS-4). */
QF_EXPORT int VYR_GetGroupCharWidth(const char* set);
/* The byte-order mark the converter puts before output in set (16/32-bit
 * sets without a stated order: most significant byte first when bigEndian)
 * into mark; its length, 0 for the sets that have none and unknown names. */
QF_EXPORT int VYR_GetGroupByteOrderMark(const char* set, int bigEndian, unsigned char mark[4]);
/* The name the filters compare for the set that set names: "ISO-8859-1" for
 * any alias of Latin-1 (latin1, l1, ISO8859-1, ...), "WINDOWS31J" for
 * Shift_JIS, sjis or cp932, "UTF-16" for UCS-2, and so on; a set known under
 * none of those names keeps the name given. Into buf; its length, 0 when
 * the name is empty or does not fit. */
QF_EXPORT int VYR_GetGroupName(const char* set, char* buf, int size);
/* The decoder of text a sender labelled label (a mail part's or encoded
 * word's charset, a page's meta charset), by the label table of the WHATWG
 * Encoding Standard that browsers and mail programs share: each legacy
 * label reads as its superset (iso-8859-1, us-ascii and ascii as
 * "windows-1252", iso-8859-9 and latin5 as "windows-1254", iso-8859-11,
 * tis-620 and dos-874 as "windows-874", gb2312, gbk and their aliases as
 * "GB18030", every Big5 name as "Big5-HKSCS", euc-kr and ks_c_5601-1987 as
 * "KoreanKSC", unicode and utf-16 as "UTF-16LE", unicode-1-1-utf-8 as
 * "UTF-8"). Blanks around the label are ignored, letters compared
 * case-blind. A byte-order mark at the start of the text overrides the
 * label; the callers look for it. Returns a static set name the converter
 * opens, or null for a label the table does not hold. */
QF_EXPORT const char* VYR_LookupCharsetLabel(const char* label);
/* The set 8-bit source text named set is read in: the decoder of the label
 * table for a set that is a label there (or whose name the filters compare,
 * VYR_GetGroupName, is one), so that windows-1252 reads any name of
 * Latin-1, whose bytes 0x80-0x9F are control characters no text holds,
 * "Big5-HKSCS" reads "ChineseBIG5" and "GB18030" reads "ChineseGBK"; set
 * itself for every other name and for the 16- and 32-bit sets, which keep
 * the byte order their callers give. */
QF_EXPORT const char* VYR_ReadingSetOf(const char* set);
/* Copies n bytes of text in units of width bytes (byte order: 1 big-endian),
 * dropping NUL and the C0 controls other than TAB, LF, CR and ESC; returns
 * the kept length. */
QF_EXPORT int VYR_CopyStripControlCode(void* dst, const void* src, int n, int width, int bigEndian);
/* The longest leading part of bytes[0..n), at most room bytes, that ends on
 * a character boundary of ti->GroupName. */
QF_EXPORT int CutStr(const void* bytes, int n, int room, const TEXTINFO_V5* ti);
/* Named resources: id 2 the set of UTF-16 units ("UTF-16"); id 3 the 8-bit
 * set of a language code (1000 "ISO-8859-1", 2000 "WINDOWS31J", 3000
 * "ChineseGBK", 4000 "ChineseBIG5", 5000 "KoreanKSC", other "WINDOWS31J").
 * Returns the length copied, 0 when unknown or too long. */
#ifdef __cplusplus
QF_EXPORT int VYR_GetResouceString(int id, char* buf, int size, int reserved1 = 0,
                                   int reserved2 = 0, int langCode = -1);
#else
QF_EXPORT int VYR_GetResouceString(int id, char* buf, int size, int reserved1, int reserved2,
                                   int langCode);
#endif

/* ---- languages ----------------------------------------------------------- */
/* The language code of a default-language name (TEXTINFO_V5.DefLangName):
 * 1000 "English", 2000 "Japanese", 3000 "Simplified Chinese", 4000
 * "Traditional Chinese", 5000 "Korean", or their short forms "en", "jp",
 * "cn", "tw" and "ko", in any case; 0 for an empty name or null, -1 for any
 * other name. */
QF_EXPORT int VYR_GetLangCode(const char* name);
/* The name the filters know for a language code ("English" ... "Korean");
 * null for any other code. */
QF_EXPORT const char* VYR_GetLangName(int langCode);

/* ---- text detection ----------------------------------------------------- */
/* Examines the start of the regular file at path as text. -1 when it cannot
 * be read or holds no text; otherwise a code: the low 16 bits name the
 * encoding (0x2 UTF-8, also plain ASCII and empty files; 0x4 UTF-16 without
 * and 0x8 with a byte-order mark; 0x10 UCS-4; 0x20 ISO-2022-JP; 0x40 EUC-JP;
 * 0x100 WINDOWS31J; 0x200 ISO-8859-1; 0x400 GBK; 0x800 Big5; 0x1000 KS C
 * 5601; 0x4000 another 7-bit set with escapes), bit 30 (0x40000000) says
 * that the byte order of 16/32-bit text is known, bit 29 (0x20000000) that
 * it is big-endian. area (a language name or a 260-byte working area) is
 * only ever read: a language name among those of VYR_GetLangCode decides
 * where 8-bit text reads alike in several sets (cconvChkEncode). */
QF_EXPORT int32_t dtctText(const char* path, const char* area);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(CCONV_ENCODE) == 4328, "CCONV_ENCODE layout");
static_assert(offsetof(CCONV_ENCODE, SrcPos) == 8, "CCONV_ENCODE layout");
static_assert(offsetof(CCONV_ENCODE, SrcLen) == 12, "CCONV_ENCODE layout");
static_assert(offsetof(CCONV_ENCODE, Dst) == 24, "CCONV_ENCODE layout");
static_assert(offsetof(CCONV_ENCODE, Produced) == 32, "CCONV_ENCODE layout");
static_assert(offsetof(CCONV_ENCODE, Room) == 36, "CCONV_ENCODE layout");
static_assert(offsetof(CCONV_ENCODE, Carry) == 40, "CCONV_ENCODE layout");
static_assert(offsetof(CCONV_ENCODE, Result) == 48, "CCONV_ENCODE layout");
static_assert(offsetof(CCONV_ENCODE, StateWord) == 120, "CCONV_ENCODE layout");
static_assert(offsetof(CCONV_ENCODE, StartOfOutput) == 3248, "CCONV_ENCODE layout");
static_assert(offsetof(CCONV_ENCODE, Name) == 16, "CCONV_ENCODE layout");
static_assert(offsetof(CCONV_ENCODE, SkipBom) == 1044, "CCONV_ENCODE layout");
static_assert(offsetof(CCONV_ENCODE, BigEndian) == 1048, "CCONV_ENCODE layout");
static_assert(sizeof(CCONV_DSTOPTION) == 1052, "CCONV_DSTOPTION layout");
static_assert(offsetof(CCONV_DSTOPTION, Subst1) == 12, "CCONV_DSTOPTION layout");
static_assert(offsetof(CCONV_DSTOPTION, LangName) == 16, "CCONV_DSTOPTION layout");
static_assert(offsetof(CCONV_DSTOPTION, LineConv) == 1040, "CCONV_DSTOPTION layout");
static_assert(offsetof(CCONV_DSTOPTION, LineEnd) == 1044, "CCONV_DSTOPTION layout");
static_assert(sizeof(CCONV_SRCOPTION) == 12, "CCONV_SRCOPTION layout");
static_assert(offsetof(VYR_2STREAM_STRUCT, Number) == 8, "VYR_2STREAM_STRUCT layout");
static_assert(offsetof(VYR_2STREAM_STRUCT, Size) == 28, "VYR_2STREAM_STRUCT layout");
static_assert(sizeof(VYR_2STREAM_STRUCT) == 32, "VYR_2STREAM_STRUCT layout");
#endif

#endif /* VYR_COMM_H */
