// The PDF engine's document interface: the exported Pdf_ functions through
// which a caller opens a document, checks its security, walks its pages and
// their items, and closes it. Every function returns an int code (0
// success) and answers 5001 for a null handle.
#ifndef PDF_PDFINTERFACE_H
#define PDF_PDFINTERFACE_H

#include "PdfDocRecords.h"

#include <cstdint>
#include <istream>
#include <ostream>

namespace DER_OVOZOZUZU {
struct WorkInfoTD;
}
// The caller never looks inside the record behind a handle.
typedef DER_OVOZOZUZU::WorkInfoTD* PDFHANDLE;

#define PDF_API extern "C" __attribute__((visibility("default")))

// Engine codes the interface answers (besides those of its readers).
constexpr int PDF_OK = 0;
constexpr int PDF_ERR_SYNTAX = 1000;
constexpr int PDF_ERR_VERSION = 1001;
constexpr int PDF_ERR_READ = 1002;
constexpr int PDF_ERR_MEMORY = 5000;
constexpr int PDF_ERR_HANDLE = 5001;
constexpr int PDF_ERR_PASSWORD = 5002;
constexpr int PDF_ERR_PAGE = 6000;
constexpr int PDF_ERR_NO_FONT = 6001;
constexpr int PDF_PERMISSION_BASE = 3100; // plus the missing bits among 0x4, 0x8, 0x10, 0x20
// Pdf_PageBegin's answers for a page that was begun but stopped short: its
// items so far are there and are handed out as any page's are.
constexpr int PDF_PAGE_CUT = 6; // the page reached its budget of text
constexpr int PDF_DOC_CUT = 7;  // the document's content budget is spent: no later page has any
constexpr int PDF_PAGE_TOKEN_CUT = 8; // the page read its budget of content tokens
constexpr int PDF_DOC_TEXT_CUT = 9;   // the document's text budget is spent: no later page has any
// The budgets behind that answer, for the caller's messages: the memory a
// page's text items may hold, and the characters (UTF-16 units) they may
// give.
constexpr int64_t PDF_PAGE_ITEM_BYTES = int64_t(64) << 20;
constexpr int64_t PDF_PAGE_TEXT_UNITS = int64_t(8) << 20;
// The tokens (operators and operands) a page's content may have read, in
// and out of text objects, the forms it runs included.
constexpr int64_t PDF_PAGE_TOKENS = int64_t(1) << 24;
// The content (bytes of content streams, forms and appearance streams as
// they are interpreted, however often) a document may have interpreted:
// so many times its size, and never less than the floor.
constexpr int64_t PDF_DOC_CONTENT_PER_BYTE = 100;
constexpr int64_t PDF_DOC_CONTENT_FLOOR = int64_t(256) << 20;
// The characters (UTF-16 units) the pages of a document may give between
// them, ActualText and long ToUnicode mappings included: so many a byte of
// the file, and never fewer than the floor. This bounds the engine's work;
// what the characters write depends on the output set and on the lines
// they make, and the PDF filter holds the bytes it writes to max(64 MB,
// 100 times the file) itself.
constexpr int64_t PDF_DOC_TEXT_PER_BYTE = 25;
constexpr int64_t PDF_DOC_TEXT_FLOOR = int64_t(16) << 20;
// The graphics states a page's content (or a form's, each on a stack of its
// own) may have saved at once: a q past them is ignored with its matching
// Q, and the page says so through Pdf_GetPageCaps.
constexpr int PDF_MAX_STATE_DEPTH = 256;
// Pdf_GetPageCaps's bits: caps the begun page met that changed how it was
// read without stopping it.
constexpr int PDF_CAP_STATE_NESTING = 0x1; // q past PDF_MAX_STATE_DEPTH ignored
constexpr int PDF_CAP_STREAM_ROOM = 0x2;   // a stream cut or left undecoded at the page's room
constexpr int PDF_CAP_STREAM_CUT = 0x4;    // a content stream cut at PDF_STREAM_BYTES
constexpr int PDF_CAP_MAP_CUT = 0x8;       // a font's ToUnicode map cut at PDF_MAP_BYTES
constexpr int PDF_CAP_MAP_ROOM = 0x10;     // a ToUnicode map cut at PDF_MAP_ENTRIES
// The bytes a font's ToUnicode map may decode to: a map past them keeps the
// entries that stand before that point (none when its filter cannot be cut
// there), and the page whose text first uses the font says so.
constexpr int64_t PDF_MAP_BYTES = int64_t(8) << 20;
// The entries (and destination units past an entry's first) the ToUnicode
// maps of one document may hold between them: a map that would pass them
// keeps the entries before that point, later maps none, and the page whose
// text first uses such a font says so. Repeats of one code are held once.
constexpr int64_t PDF_MAP_ENTRIES = 4000000;
// The bytes the streams one page reads (its content, forms, appearance
// streams) may decode to between them; a content stream that would pass
// the room left is read up to it, any other stream as one that does not
// decode.
constexpr int64_t PDF_PAGE_STREAM_BYTES = int64_t(512) << 20;
// The bytes one stream may decode to: past them, a content stream (of a
// page, a form or an appearance) is read up to them when its filters can
// be cut there (Flate, RunLength, none), and left undecoded otherwise.
constexpr int64_t PDF_STREAM_BYTES = int64_t(256) << 20;

// Opens the document read from in (the caller keeps the stream until
// Pdf_FileClose). The handle is written as soon as the record exists, so
// every answer but 5000 needs Pdf_FileEnd and Pdf_FileClose. *encrypted is
// written only for an encrypted document.
PDF_API int Pdf_FileOpen(std::istream* in, PDFHANDLE* handle, const PDF_TEXTINFO* info,
                         int* encrypted);
PDF_API int Pdf_FileOpenFilename(const char* path, PDFHANDLE* handle, const PDF_TEXTINFO* info,
                                 int* encrypted);
PDF_API int Pdf_CheckPermission(PDFHANDLE h, int* permission);
PDF_API int Pdf_SetSourcePassword(PDFHANDLE h, const char* password);
PDF_API int Pdf_FileBegin(PDFHANDLE h, const char* password);
PDF_API int Pdf_FileEnd(PDFHANDLE h);
PDF_API int Pdf_FileClose(PDFHANDLE h);

PDF_API int Pdf_GetPagesNumber(PDFHANDLE h, int* count);
PDF_API int Pdf_GetPageCount(PDFHANDLE h, int* count);
// Page options: 0x2 order by lines, 0x8 remove fake bold, 0x10/0x40
// annotations, 0x20 form fields (the PDF filter passes 0x330). Besides 0
// and the failures, PDF_PAGE_CUT, PDF_DOC_CUT, PDF_PAGE_TOKEN_CUT and
// PDF_DOC_TEXT_CUT: the page is begun, and its items are the text it drew
// before a budget stopped it.
PDF_API int Pdf_PageBegin(PDFHANDLE h, int* pageNo, uint32_t options);
// Hands out the item at *index and advances it; start at 0, stop at kind
// 254 (end of page) or 255 (end of the last page).
PDF_API int Pdf_GetContent(PDFHANDLE h, PageTD* item, int* index);
PDF_API int Pdf_PageEnd(PDFHANDLE h);
// The PDF_CAP_* bits of the page begun last (0 once it has ended).
PDF_API int Pdf_GetPageCaps(PDFHANDLE h, int* caps);
// The glyphs the pages begun so far drew whose names say they stand for
// no character (a music font's noteheads.s2, clefs.G), which their text
// leaves out, into *count.
PDF_API int Pdf_GetBlankGlyphCount(PDFHANDLE h, int64_t* count);

// Copies the public part of every font read so far into the engine's
// table and hands that table (count, capacity, array) to the caller. The
// array stays the engine's and is valid until Pdf_FileEnd.
PDF_API int Pdf_MakeFontTblData(PDFHANDLE h, FontInfoTbl* table);
// The advance of the blank of the font at fontIndex (the index text items
// carry), as a fraction of the font's size, into *advance: 0 where the
// font has no blank or its width is not known.
PDF_API int Pdf_GetFontBlank(PDFHANDLE h, int fontIndex, float* advance);

// Reads the document information ("/Info") again, copies it and writes the
// current page's size as "%.2f mm X %.2f mm". Texts are big-endian UTF-16
// of at most 256 units; the dates single-byte text of at most 256 bytes.
PDF_API int Pdf_GetInfoDic(PDFHANDLE h, InfoDicTD* info);
// The embedded-file list (the "EmbeddedFiles" name tree, read at
// Pdf_FileBegin with version bit 0x1, and the files of file-attachment
// annotations); the array stays the engine's until Pdf_FileEnd.
PDF_API int Pdf_GetEmbedFilesList(PDFHANDLE h, EmbedFileListTD* list);
// Writes the entry's data to a new private temporary file (0600) and puts
// its path, NUL-terminated within size bytes, into path. The caller owns
// and removes the file. -1 for an entry without a name or not listed, 7001
// when the entry holds no data, 1005 when no temporary file can be made.
PDF_API int Pdf_GetEmbedFilePath(PDFHANDLE h, const EmbedFileTD* entry, char* path, int size);
PDF_API int Pdf_GetEmbedFileStream(PDFHANDLE h, const EmbedFileTD* entry, std::ostream* os);

// Outline items, read at Pdf_FileBegin (version bit 0x1). The count is of
// the items; Pdf_GetOutline answers 5001 for an index outside 0..count-1
// and leaves the output as it was. Copies point into engine memory, valid
// until Pdf_FileEnd.
PDF_API int Pdf_GetOutlineCount(PDFHANDLE h, int* count);
PDF_API int Pdf_GetOutline(PDFHANDLE h, OutLineContentTD* out, int index);
PDF_API int Pdf_GetOutlines(PDFHANDLE h, OutLineContentTD* out);
PDF_API int Pdf_GetOutlineContent(PDFHANDLE h, OutLineContentTD* out, int key);

// The comment lines behind the header line: their byte count, their first
// length bytes, or all of them into a stream.
PDF_API int Pdf_CheckHeaderComment(PDFHANDLE h, int* count);
PDF_API int Pdf_GetHeaderComment(PDFHANDLE h, char* buffer, int length);
PDF_API int Pdf_GetHeaderCommentStream(PDFHANDLE h, std::ostream* os);

// The boxes of any page (1-based) without reading its contents; each box
// reads x0, y1, x1, y0. 0xffff for a page outside 1..count. The page's boxes
// are added to the document's stored boxes on the way.
PDF_API int Pdf_GetPaperInfo(PDFHANDLE h, int page, PaperTD* out);

// Entries of the interface that answer a fixed code in this build, which
// extracts text only (5001 for a null handle where they take one).
PDF_API int Pdf_GetThumbNailCount(...);
PDF_API int Pdf_GetThumbNail(PDFHANDLE h, ...);
PDF_API int Pdf_GetColorSpace(PDFHANDLE h, int value, int* out);
PDF_API int Pdf_GetFunction(PDFHANDLE h, ...);
PDF_API int Pdf_GetShading(PDFHANDLE h, ...);
PDF_API int Pdf_GetHalftone(PDFHANDLE h, ...);
PDF_API int Pdf_GetSoftMask(PDFHANDLE h, ...);
PDF_API int Pdf_SetFormXObjectExclusion(PDFHANDLE h, ...);
PDF_API int Pdf_PatternBegin(...);
PDF_API int Pdf_PatternEnd(...);
PDF_API int Pdf_Type3GlyphBegin(...);
PDF_API int Pdf_Type3GlyphEnd(...);
PDF_API int Pdf_GetBaseURI(...);
PDF_API int Pdf_GetShadingColor(...);
PDF_API int Pdf_SetUserInputColorSpaceRGB(...);
PDF_API int Pdf_SetUserInputColorSpaceGray(...);
PDF_API int Pdf_SetUserInputColorSpaceCMYK(...);
PDF_API int Pdf_SetUserOutputColorSpaceRGB(...);
PDF_API int Pdf_GetPDFFileOpenAction(...);
PDF_API int Pdf_GetSpecifyPageActions(...);

#endif
