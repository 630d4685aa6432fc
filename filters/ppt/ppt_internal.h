// The PowerPoint filter's per-call context PPTBUS and the routines that
// share it.
//
// A request opens the compound file (ppt_ole.cpp), tells PowerPoint
// 97-2003 from PowerPoint 95 (IsPPTFile), then runs either the PowerPoint
// 97 walk - initDocument and getPPToutline (ppt_persist.cpp), getPPTtext
// (ppt_text.cpp) - or the PowerPoint 95 reader (ppt95.cpp). Everything
// written goes through the writers of ppt_output.cpp; embedded objects go
// to the dispatcher through ppt_object.cpp. The entries around them are in
// ppt_entry.cpp and ppt_stream.cpp.
//
// Routines return 0 or a code: the internal codes below, which the entry
// translates (TransErrorCode), or a status of the protocol. Every offset and
// length read from the document is checked against the stream in 64-bit
// arithmetic before it is used; every record header a call reads counts
// against a budget proportional to the stream, so that no layout of
// references makes a walk run longer than a few passes over the stream.
#ifndef VYR_PPT_INTERNAL_H
#define VYR_PPT_INTERNAL_H

#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace MsOleCompNS {
class MsOleCompFile;
}
namespace OleCompNS {
class ZtOleCompStream;
}

namespace vyrppt {

constexpr char kEngineTag[] = "ppt";

// Internal codes of the walk; the entries turn them into statuses.
enum : int {
    kOutputFailed = 863, // the output failed to open or to close: 23
    kNoMemory = 864,     // 12
    kDamaged = 865,      // the records are not what the walk expects: 3002
    kNothing = 867       // no slide in the requested range: 3003
};

// The format check's answers and the FormatCode that overrides a 95 answer.
enum : int { kPpt95 = 95, kPpt97 = 97, kPpt7008 = 7008, kFormatCode7008 = 7008 };

// Record types of the PowerPoint 97-2003 walk.
enum : uint16_t {
    rtDocument = 1000,
    rtSlide = 1006,
    rtSlideAtom = 1007,
    rtNotes = 1008,
    rtNotesAtom = 1009,
    rtSlidePersistAtom = 1011,
    rtMainMaster = 1016,
    rtExObjList = 1033,
    rtDrawing = 1036,
    rtExObjRefAtom = 3009,
    rtOEPlaceholderAtom = 3011,
    rtTextCharsAtom = 4000,
    rtTextMasterStyleAtom = 4003,
    rtTextBytesAtom = 4008,
    rtCString = 4026,
    rtExOleObjAtom = 4035,
    rtHeadersFooters = 4057,
    rtSlideListWithText = 4080,
    rtUserEditAtom = 4085,
    rtExOleObjStg = 4113,
    rtProgTags = 5000,
    rtProgStringTag = 5001,
    rtBinaryTagDataBlob = 5003,
    rtPersistDirectoryAtom = 6002,
    rtDgContainer = 0xF002,
    rtSpgrContainer = 0xF003,
    rtSpContainer = 0xF004,
    rtFOPT = 0xF00B,
    rtClientTextbox = 0xF00D,
    rtClientData = 0xF011
};

// The caller's Option word, decoded once.
struct Options {
    int32_t tags = 0;               // 0x2
    int32_t embedded = 0;           // 0x1000
    int32_t refuseEmbedded = 0;     // 0x2000, only without 0x1000
    int32_t shareOutput = 0;        // 0x4000, only with 0x1000
    int32_t continueAfterChild = 0; // 0x8000, only with 0x1000
    int32_t limitOutput = 0;        // 0x400000
    int32_t pageMarks = 0;          // 0x40000
    int32_t noHeaderFooter = 0;     // 0x80000
    int32_t lineEndKind = 1;        // 1..5
    int32_t walkLimit = 0;          // 0x20000
};

void TransOption(Options* o, uint32_t option);
int TransErrorCode(int code);
int IsCPUBigEndian();
// Values of the document: with swap 1 assembled least significant byte
// first, with swap 0 in the machine's order (the format is little-endian,
// which the check confirms by the Current User token).
uint16_t PPTGetWord(const uint8_t* p, int swap);
uint32_t PPTGetDWord(const uint8_t* p, int swap);
inline uint16_t GetInt(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetLongInt(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A decoded PowerPoint 97-2003 record header.
struct RecordHeader {
    uint16_t recVer = 0;
    uint16_t recInstance = 0;
    uint16_t recType = 0;
    uint16_t recVerIns = 0;
    uint32_t recLen = 0;
};
inline bool isAtom(const RecordHeader& rh)
{
    return rh.recVer != 0xF;
}

// A PowerPoint 95 record header.
struct RecordHeader95 {
    uint32_t recType = 0;
    uint32_t recVerIns = 0;
    uint32_t recLen = 0;
    uint32_t recReserved = 0;
};

struct SlideEntry {
    uint32_t persistIdRef = 0;
    uint32_t slideId = 0;
    uint32_t masterIdRef = 0;
};

struct ObjNode {
    uint32_t exObjId;
    uint32_t persistIdRef;
};

// A cached page of the open stream.
constexpr size_t kStreamPage = 16 * 1024;
constexpr int kStreamPages = 6;
struct StreamPage {
    uint64_t start = UINT64_MAX;
    size_t len = 0;
    uint64_t used = 0;
    std::unique_ptr<uint8_t[]> data;
};

// The converter record of the outside converter, opened once per call.
struct Converter {
    CCONV_ENCODE State;
    bool Ready = false;
    bool Failed = false;
    int32_t Carry[2] = {2, 0};
    std::vector<uint8_t> Copy, Out;

    Converter() { std::memset(&State, 0, sizeof State); }
    ~Converter() { close(); }
    void close()
    {
        if (Ready)
            cconvTermConvert(&State);
        Ready = false;
    }
};

struct PPTBUS {
    PPTBUS() = default;
    ~PPTBUS();
    PPTBUS(const PPTBUS&) = delete;
    PPTBUS& operator=(const PPTBUS&) = delete;

    // ---- frame (entries) ----
    int32_t errorCode95 = 0;
    FEN* fen = nullptr;
    FEN ownFen = {};
    int32_t fenGiven = 0;
    FILE* outFile = nullptr;
    bool outFileBorrowed = false; // the parent's shared output: never closed here
    int32_t swapBytes = 0;
    int32_t cpuBigEndian = 0;
    int32_t textBigEndian = 0;
    int32_t bomDone = 0;
    int32_t written = 0;
    int32_t outLatin1 = 0;
    int32_t outOpenFailed = 0;
    int32_t docKind = 0;
    int32_t pageStatus95 = 0;
    uint32_t currentEditOffset = 0;
    int32_t slideCount = 0;
    Options options;
    uint32_t option = 0;  // the caller's Option word
    uint32_t option1 = 0; // and Option1
    // Output limit: Size is a 64-bit count, so 4 GiB is no limit of 0.
    uint64_t sizeLimit = 0;
    TEXTINFO_V5* textInfo = nullptr; // the caller's, handed on to children
    TEXTINFO_V5 ownTextInfo = {};    // a copy whose names surely end in their fields
    char docCharset[32] = {};
    std::string outPath;
    uint16_t langCode = 0;
    int32_t formatCode = 0;
    int32_t pageWanted = 0;
    uint64_t bytesWritten = 0;
    int32_t limitReached = 0;
    FILE* logHandle = nullptr;
    int32_t logBorrowed = 0;
    int32_t slideCount95 = 0;
    std::ostream* outStream = nullptr;
    int32_t streamMode = 0;
    OleErrCallback errCallback = nullptr;
    int32_t oleHandOver = 1;
    int32_t lastChildError = 0;
    // Set when the last object's own record could not be had (no persist
    // entry, a damaged record): that object fails, not the presentation.
    int32_t objectRecordFault = 0;
    int32_t objectsHanded = 0; // objects handed to the dispatcher so far

    // ---- compound file (ppt_ole.cpp) ----
    tag_VYR_STORAGE* oleRoot = nullptr;
    tag_VYR_STORAGE* oleStorage = nullptr;
    bool storageOpened = false; // oleStorage is a storage this call opened
    VYR_2STREAM_STRUCT* oleStream = nullptr;
    MsOleCompNS::MsOleCompFile* msFile = nullptr;
    OleCompNS::ZtOleCompStream* msStream = nullptr;
    int32_t decrypting = 0;
    std::string dualName; // the storage OLE_openStorageStream found, for the decrypting way
    // Cached pages of the open stream.
    StreamPage pages[kStreamPages];
    StreamPage* lastPage = nullptr; // the page read last, tried first
    uint64_t pageClock = 0;
    uint64_t streamPos = 0, streamSize = 0;
    bool streamOpen = false;

    // ---- records (ppt_record.cpp) ----
    uint64_t headerBudget = 0;
    bool budgetSet = false;
    bool textOverrunTold = false; // NoteOverrun told the caller of a damaged text record

    // ---- persist directory and outline (ppt_persist.cpp) ----
    uint32_t docPersistId = 0;
    // persist id -> stream offset, resolved newest directory first
    std::unordered_map<uint32_t, uint32_t> persist;
    std::vector<ObjNode> objChain;
    uint32_t slideListPos = 0, masterListPos = 0, notesListPos = 0;
    uint32_t slideHeaderFooterPos = 0, notesHeaderFooterPos = 0;
    uint32_t exObjListPos = 0;
    uint32_t documentPos = 0;
    std::vector<uint64_t> slideListMarks;
    std::vector<SlideEntry> slides, masters, notes;
    std::vector<uint32_t> slidePos, notesPos;
    int32_t masterCount = 0;
    uint32_t notesCount = 0;
    uint32_t walkSteps = 0;

    // ---- text walk (ppt_text.cpp) ----
    int32_t pageCounter = 0;

    // ---- PowerPoint 95 (ppt95.cpp) ----
    uint32_t currentSlide95 = 0;
    int32_t masterIndex95 = -1;
    int32_t notesCount95 = 0;
    std::vector<int64_t> slidePos95, notesPos95;
    uint64_t streamSize95 = 0;

    // ---- output (ppt_output.cpp) ----
    Converter conv;
    std::vector<uint8_t> crlfBytes;
    bool crlfReady = false;
    std::vector<uint8_t> gather; // 97 text not yet converted (UTF-16LE, CR LF line ends)

    // ---- compound-file access (ppt_ole.cpp) ----
    int OLE_open(const char* path, const char* password);
    bool OLE_close();
    bool OLE_openStream(const char* name);
    bool OLE_openStorageStream(const char* storage, const char* stream, int* dual);
    bool OLE_closeStorage();
    bool OLE_closeStream();
    // origin 0 start, 1 current position, 2 end; the target is clamped to
    // the stream. The new position, -1 for a target before the start.
    int64_t OLE_seekStream(int64_t offset, int origin);
    size_t OLE_readStream(void* buffer, size_t count);
    // The size of the open stream: as stated, until a read finds that its
    // sectors end earlier.
    uint64_t OLE_getStreamSize() const { return streamSize; }
    // Whether the stream really holds bytes up to end (reads the page of
    // the last one): lengths read from the document are checked with it
    // before they size anything.
    bool reaches(uint64_t end);
    bool checkStm() const { return streamOpen; }
    // Seeks to an absolute offset (clamped to the stream).
    bool seekTo(uint64_t offset);
    // The next n bytes at the position when the page read last holds
    // them all, else null (then read them with OLE_readStream).
    const uint8_t* peek(size_t n) const
    {
        const StreamPage* p = lastPage;
        return p && streamPos >= p->start && streamPos + n <= p->start + p->len
                   ? p->data.get() + (streamPos - p->start)
                   : nullptr;
    }
    uint64_t tell() const { return streamPos; }
};

// ---- compound files and the format check (ppt_ole.cpp) ----
// 97, 95, 3001 or 0; on 97 and 95 "PowerPoint Document" is left open.
int IsPPTFile(PPTBUS* b, const char* storageName, int* dual);
// A stream of that name exists in the storage in use (plain way only).
bool HasStream(PPTBUS* b, tag_VYR_STORAGE* storage, const char* name);

// ---- records (ppt_record.cpp) ----
// Counts one record header against the call's budget; false when spent.
bool SpendHeader(PPTBUS* b);
// Reads the header at the current position (zero fields at the end of the
// stream). 0, or 865 when the call's header budget is spent.
int ReadRH(PPTBUS* b, RecordHeader* rh);
// Seeks to pos and reads the header there.
int ReadRHAt(PPTBUS* b, uint64_t pos, RecordHeader* rh);
// The body after the header just read: 0, 865 when it does not lie wholly
// inside the stream (nothing is allocated for it then), 864.
int ReadRecord(PPTBUS* b, const RecordHeader& rh, std::vector<uint8_t>& body);
// Seeks to the end of the record whose body starts at bodyPos; 3000 when
// the stream cannot be positioned.
int SkipTo(PPTBUS* b, uint64_t pos);
struct UserEditAtom {
    uint32_t lastSlideIdRef, version, offsetLastEdit, offsetPersistDirectory, docPersistIdRef,
        persistIdSeed;
    uint16_t lastView;
};
int ReadUserEditAtom(PPTBUS* b, const RecordHeader& rh, UserEditAtom* out);
struct SlidePersistAtom {
    uint32_t persistIdRef, flags, numberTexts, slideId, reserved;
};
int ReadSlidePersistAtom(PPTBUS* b, const RecordHeader& rh, SlidePersistAtom* out);
int ReadNotesAtom(PPTBUS* b, const RecordHeader& rh, uint32_t* slideIdRef);
int ReadExOleObjAtom(PPTBUS* b, const RecordHeader& rh, ObjNode* out);
int ReadExObjRefAtom(PPTBUS* b, const RecordHeader& rh, uint32_t* exObjIdRef);
// The WordArt text of an OfficeArtFOPT body: 0 with dst (512 bytes) and
// *length set, 1 when there is none.
int GetArtWord(uint16_t recVerIns, const uint8_t* body, uint8_t* dst, int* length);

// A child record that does not end inside its container, at pos, where the
// container ends at bound: logged; an atom the walks read text or slides
// from also tells the caller, once a call, that its text may be cut or
// followed by bytes that are not its own (3002 through the error callback;
// the call goes on and answers as the document does).
void NoteOverrun(PPTBUS* b, const RecordHeader& rh, uint64_t pos, uint64_t bound);

// Walks the records of the container body [body, body + length), clipped
// to the stream: fn(header, offset of the header) answers 0 to go on past
// the record, kEnter to go on with its children, or a code that ends the
// walk. Each record is read at its absolute offset, so fn may leave the
// stream anywhere.
//
// A child ends where its container ends. Writers get a child's length
// wrong (Apache POI states 8 for the one-byte round-trip placeholder atom
// of every placeholder shape), and following such a length would carry the
// walk into the middle of the next record and lose all that follows. So a
// record that runs past the end of its container is read up to that end
// (fn sees the length cut to it) and the walk goes on with the container's
// next sibling; a header that the end cuts is passed over.
constexpr int kEnter = -1;
template <class F> int WalkRecords(PPTBUS* b, uint64_t body, uint64_t length, F&& fn)
{
    const uint64_t end = std::min<uint64_t>(body + length, b->OLE_getStreamSize());
    std::vector<uint64_t> ends; // of the containers entered, innermost last
    uint64_t pos = body;
    while (pos < end) {
        while (!ends.empty() && pos >= ends.back())
            ends.pop_back();
        const uint64_t bound = ends.empty() ? end : ends.back();
        RecordHeader rh;
        int st = ReadRHAt(b, pos, &rh);
        if (st != 0)
            return st;
        if (bound - pos < 8 || rh.recLen > bound - pos - 8) {
            NoteOverrun(b, rh, pos, bound);
            if (bound - pos < 8) {
                pos = bound;
                continue;
            }
            rh.recLen = static_cast<uint32_t>(bound - pos - 8);
        }
        st = fn(static_cast<const RecordHeader&>(rh), pos);
        if (st == kEnter) {
            ends.push_back(pos + 8 + uint64_t(rh.recLen));
            pos += 8;
            continue;
        }
        if (st != 0)
            return st;
        pos += 8 + uint64_t(rh.recLen);
    }
    return 0;
}

// ---- persist directory and outline (ppt_persist.cpp) ----
int initDocument(PPTBUS* b);
int getPPToutline(PPTBUS* b);
// The stream offset of a persist object, newest save first; false when no
// directory names it.
bool LookupPersist(const PPTBUS* b, uint32_t persistId, uint32_t* offset);
void myFreeMem(PPTBUS* b);

// ---- slide, notes and master text (ppt_text.cpp) ----
int getPPTtext(PPTBUS* b, int first, int last);
int GetMasterStylePostion(PPTBUS* b, uint32_t persistId);

// ---- embedded objects (ppt_object.cpp) ----
int GetOleText(PPTBUS* b, uint32_t persistId);
// Hands a storage to the dispatcher; the child's result.
int HandOverChild(PPTBUS* b, tag_VYR_STORAGE* storage);
// An object's failure r, which left the walk's child error at kept before
// the object: true when the object is left out alone (logged, reported
// once, kept restored) because the caller did not ask to go on after
// failures; false when r is to be handled as before (0, 0x8000, a limit,
// or a failure of the presentation's own output).
bool ObjectFailsAlone(PPTBUS* b, int r, int kept);

// ---- PowerPoint 95 (ppt95.cpp) ----
int ReadDocStream95(PPTBUS* b);
int ReadDocPage95(PPTBUS* b);
void CleanMem95(PPTBUS* b);
// Writes the byte-order mark of the output set now when it is still due
// (an open output or a stream); 0 or a write result.
int WriteBOM(PPTBUS* b);

// ---- output (ppt_output.cpp) ----
enum TextType { kText8 = 1, kText16 = 2 };
enum BlockType { kBlockSlide = 1, kBlockNotes = 2, kBlockHeaderFooter = 3 };
int WriteString(PPTBUS* b, const uint8_t* text, size_t length, int type);
int WriteStrToFile(PPTBUS* b, const char* run, size_t length);
// Converts and writes the text the writers gathered: 0 or a write result.
// Each walk step ends with it, and so does everything that writes around
// the writers (children in the shared output, the entries' own writes).
int FlushOutput(PPTBUS* b);
int WriteCRLFToFile(PPTBUS* b);
int WriteCRLFnToFile(PPTBUS* b);
int WriteBeginTag(PPTBUS* b, const RecordHeader* rh, int block);
int WriteEndTag(PPTBUS* b, int block);
int WriteSlideSharpTag(PPTBUS* b, int block);
int WriteNoteSharpTag(PPTBUS* b, const RecordHeader* rh, int block);
// Writes converted bytes: 0, 24 or 3005.
int myfwrite(PPTBUS* b, const void* bytes, uint64_t n);
// Opens the output file when it is not open yet (file entries): false when
// it cannot be opened, which also sets outOpenFailed.
bool OpenOutput(PPTBUS* b);
// Converts 8-bit text of the PowerPoint 95 document (docCharset) into the
// output set, line ends included; the bytes produced are in b->conv.Out.
size_t PPT_dbcs2mbstr(PPTBUS* b, const uint8_t* input, size_t length);
// Writes bytes of the PowerPoint 95 writers; sets written when any.
int Write95(PPTBUS* b, const uint8_t* bytes, size_t n);

// ---- log ----
void LogNumber(PPTBUS* b, const char* format, int value);

} // namespace vyrppt

#endif
