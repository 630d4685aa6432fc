// The readers of a document's descriptive structures: destinations and
// actions (shared by outline items and annotations), the name tree with the
// embedded-file list (which file-attachment annotations feed as well), the
// outline table and the document information dictionary.
//
// Readers named "reader callback" are handed to GetObj/GetObjWithPara with
// the input standing at a value; their int* argument is the record named
// beside them.
#ifndef PDF_PDFDOCSTRUCTS_H
#define PDF_PDFDOCSTRUCTS_H

#include "PdfObjLayer.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace DER_OVOZOZUZU {

// ---- destinations and actions ----------------------------------------------------

// Reader callback for a destination value (reference, name, string or
// array); dest is a DataDest. Named destinations stay unresolved.
int ProcessPDFDest(WorkInfoTD* work, int* dest);
// Reads the destination object ref (an array, or a dictionary with "D");
// the input returns to where it stood on every path.
int AddDestToWorkInfo(WorkInfoTD* work, DataDest* dest, objrTDEx ref);
// Reader callback for a destination array; dest is a DataDest.
int ReadPDFDestValue(WorkInfoTD* work, int* dest);
// page becomes the number of the page object pageRef when it is one; 0.
int GetPageNOFromWorkInfo(WorkInfoTD* work, int& page, const objrTDEx& pageRef);
// Reader callback for an action dictionary; action is a DataAction (its
// "Next" actions included). An action whose "Next" entry was read before
// ends there, which ends chains that lead back to themselves.
int ReadPDFAction(WorkInfoTD* work, int* action);
int GetActionType(WorkInfoTD* work, DataAction* action);
// Reader callback for a Filespec; appends the file name to the
// action's text.
int GetAction_FileSpecification(WorkInfoTD* work, int* action);
// Reader callback for "Win"; fills the action's launch parameters.
int GetLaunch_WinValue(WorkInfoTD* work, int* action);
// The value of "Next" as references of action dictionaries (a reference to
// an array gives the references it holds, in order).
int GetArrayObjs(WorkInfoTD* work, std::vector<objrTDEx>& refs);
int GetGoToE_TValue(WorkInfoTD* work, int* unused);

// ---- name tree and embedded files ------------------------------------------------

// Walks the name dictionary at the input (the catalog's "Names").
int Names_AddWorkInfo(WorkInfoTD* work);
// Finds the catalog's "Names" (by reference or direct) and walks it.
int File_AddNamesToMap(WorkInfoTD* work);
// Reader callback for one node of the "EmbeddedFiles" tree.
int EmbeddedFiles_AddWorkInfo(WorkInfoTD* work);
// Lists one file under name (converted in place to UCS-2) with its Filespec
// dictionary; 0, or 5000 when memory runs out (nothing listed then).
int AddEmbeddedFilesWorkInfo(WorkInfoTD* work, BinaryBuffer& name, objrTDEx fileSpec);
// Named destinations are not resolved: always 0, out unchanged.
int FindobjrTDByName(WorkInfoTD* work, const char* name, objrTDEx& out);
// Extracts one listed file into out (cleared by the caller; the caller
// frees out.data). 0, -1 for an entry without a name or with a name that is
// not listed, else the object layer's error.
int GetEmbedFileStream(void* work, const EmbedFileTD* entry, EmbedFileContentTD& out);
// Reader callback; target is a CMemBlockTD that receives a stream's decoded
// bytes or a string's UTF-16 text.
int GetFileStreamContent(WorkInfoTD* work, int* target);
// A PDF text string as UTF-16 in the caller's byte order, appended to out:
// with a byte-order mark the units (swapped when needed; text is replaced
// by them), otherwise the bytes read as Shift_JIS. 0, or 5000.
int GetUnicodeStreamWithSettingEndian(WorkInfoTD* work, BinaryBuffer& text, CMemBlockTD& out);

// ---- outlines ----------------------------------------------------------------------

// The items of one outline read so far: (table length at the visit, object
// number) in visiting order, the object numbers as a set (the visited test
// of every link), and each entry's place in the table by object number.
struct OutlineVisitTD {
    std::vector<objrTDEx> list;
    std::unordered_set<int32_t> numbers;
    std::unordered_map<int32_t, size_t> entryIndex;
};

// Reads the items reachable from first into the outline table, each item
// once; index is the position given to the first item.
void GetOutLinesContents(WorkInfoTD* work, const objrTDEx first, OutlineVisitTD& visit,
                         unsigned long& index);
// Reads one item into the table unless it was visited; its unvisited
// First, Last, Prev and Next links go into list behind position index. An
// item whose dictionary, action or destination cannot be read is left out
// (and not read again); its failure is returned.
int AddOutlineToWorkInfo(WorkInfoTD* work, const objrTDEx item, OutlineVisitTD& visit,
                         unsigned long& index, std::vector<objrTDEx>& list);
// Reads a text string at the input (given directly or through a chain of
// references, each followed once), decrypted with the key of key (else of
// the object it was read from, else of the information dictionary) and
// converted to group. *text is replaced by a new buffer of length + 2
// zero-ended bytes (std::malloc; null and length 0 when the text is empty).
int GetTitleContent(WorkInfoTD* work, const objrTDEx* key, const char* group, char** text,
                    int& length);
// The same text into out, whole.
int readConvertedText(WorkInfoTD* work, const objrTDEx* key, const char* group, BinaryBuffer& out);

// ---- document information ------------------------------------------------------------

// Reads the information dictionary into the work record's InfoDicTD.
int GetInfoDic(WorkInfoTD* work);

} // namespace DER_OVOZOZUZU

#endif
