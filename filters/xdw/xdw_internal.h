// The DocuWorks filter's shared unit: the per-call context, the element
// readers, the -lh5- decoder, the record walk, page text, metafile text,
// objects and attachments, output and properties. Compiled once into an
// archive; libvyr_txxdw7 and libvyr_txxdw add their entries (xdw_plugin.cpp)
// and differ only in how record strings are read (UTF-16 or code page).
//
// The container's expanded parts are held in memory (bounded by
// kMaxExpanded); only what goes to the dispatcher is written to temporary
// files.
#ifndef QF_XDW_INTERNAL_H
#define QF_XDW_INTERNAL_H

#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace qfmail {
class ConvCache;
}

namespace vyrxdw {

// The most bytes one compressed part may expand to in memory; a part that
// claims or produces more is treated as undecodable (3007).
constexpr uint64_t kMaxExpanded = uint64_t(64) << 20;

// ---- byte order and elements ------------------------------------------------

// Length fields: big-endian in order A (orderB 0), little-endian in order B.
uint32_t lengthField(const uint8_t* p, int k, int orderB);
// Table fields (dirLen, part-offset entries): the other way round.
uint32_t tableField(const uint8_t* p, int orderB);

// The length at pos (the length byte) inside buf[0..n): *hdr = bytes of the
// length itself, *value = the length. A length byte 0x80 gives *value 0 and
// *open true (the bytes that follow are elements). False when the length
// byte is 0x85 or above or its bytes run past n.
bool lengthAt(const uint8_t* buf, size_t n, size_t pos, int orderB, size_t* hdr, uint64_t* value,
              bool* open = nullptr);

// A sub-element [tag k integer] at pos: tag byte, count byte k (1..4), k
// bytes of length field. False when absent or cut off.
bool subInteger(const uint8_t* buf, size_t n, size_t pos, uint8_t tag, int orderB, uint32_t* value,
                size_t* next);

// Every part of one call together may expand to no more than this: parts
// can be shared by many objects, and a few packed bytes can stand for
// megabytes.
constexpr uint64_t kMaxExpandedPerCall = uint64_t(256) << 20;
// Runs kept for one page; a page's metafiles give no more.
constexpr size_t kMaxRunsPerPage = size_t(1) << 18;

// ---- the -lh5- decoder -------------------------------------------------------

// Expands packed[0..packedSize) into out (appended). expanded: the bytes to
// produce, 0 when unknown (then decoding ends with the packed data). 0 on
// success, 1 on any failure (bad table, header out of range, more than
// kMaxExpanded bytes, packed size 0).
int decode_lzhuf(const uint8_t* packed, size_t packedSize, std::string& out, uint64_t expanded);

// ---- records of the context ---------------------------------------------------

struct Context;
// decode_lzhuf within the call's budget (kMaxExpandedPerCall); 1 when the
// part cannot be expanded or the budget is spent.
int expandPart(Context& c, const uint8_t* packed, size_t packedSize, std::string& out,
               uint64_t expanded);

struct XdwObject {
    int32_t placeX = 0, placeY = 0;
    int isOle = 0;
    int embedDone = 0;
    int isOcrText = 0;
    uint32_t partOffset = 0;
    int64_t partSize = 0;
    bool hasInline = false; // the body record carried the part inline (0x87)
    std::string inlineData; // that part, expanded (an OLE part without its 22-byte head)
};

struct PageInfo {
    uint16_t pageNo = 0;
    uint16_t objectCount = 0;
    uint16_t objectsSeen = 0;
    std::vector<XdwObject> objects; // empty while not allocated
    bool allocated = false;
};

struct Recode {
    int32_t x = 0, y = 0;
    uint32_t charWidth = 0;
    std::string text; // its size is the run's length
    int16_t height = 0, width = 0;
    uint16_t line = 0;
    int isUtf16 = 0;
};

struct RunList {
    int direction = 0; // 0 horizontal, 2 rotated
    std::vector<Recode> runs;
};

struct Context {
    FEN ownFen;
    FEN* fen = nullptr;
    int hasParentFen = 0;
    bool ownLog = false;
    FILE* logHandle = nullptr;

    // output
    FILE* outFile = nullptr;
    bool outputCreated = false;
    std::string outPath;
    std::ostream* outStream = nullptr;
    int streamMode = 0, fileMode = 0;
    int outputStarted = 0;
    int textWritten = 0;
    int writeFailed = 0;
    TEXTINFO_V5* textInfo = nullptr;
    OleErrCallback callback = nullptr;
    qfmail::ConvCache* conv = nullptr;

    // options
    int extractObjects = 0, refuseObjects = 0, continueParentCount = 0,
        continueAfterChildFailure = 0, limitOutput = 0, lineEndKind = 1;
    uint64_t sizeLimit = 0;
    uint64_t outBytes = 0;
    int limitReached = 0;

    // container
    FILE* inFile = nullptr;
    int64_t fileSize = 0;
    int orderB = 0;
    std::vector<uint32_t> partOffsets;
    bool hasPartTable = false;
    uint32_t packedSize = 0, expandedSize = 0;

    // record walk
    int pageWanted = -1;
    int sectionEnds = 0;
    int pageRecords = 0;
    int currentPage = 0;
    int currentObject = 0;
    uint32_t pageObjectCount = 0;
    int pageNumberSeen = 0;
    uint32_t pageCount = 0;
    bool inPageSection = false;
    std::vector<PageInfo> pages; // page n at pages[n - 1]
    uint32_t nextPartIndex = 0;
    int propValueCount = 0;
    uint64_t attachSize = 0;
    RunList runs;
    int childFailure = 0;
    int deferredFailure = 0;
    int textIsUtf16 = 0;
    uint64_t expandBudget = kMaxExpandedPerCall;

    Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

// The part-offset table entry i, 0 when the table lacks it.
uint32_t partEntry(const Context& c, uint64_t i);
// The current object, null when there is none (no page, no array, index
// past the array).
XdwObject* currentObjectOf(Context& c);

// Option1 0x2/0x4/0x8/0x10 act as Option 0x1000/0x2000/0x4000/0x8000.
void TransOption(Context& c, const TEXTINFO_V5* ti);

// ---- container ----------------------------------------------------------------

// Reads the element whose tag byte lies at offset in the container: its
// content (after tag and length). False when it does not lie inside the file.
bool readContainerElement(Context& c, uint64_t offset, std::string& content);

// ---- the record walk ------------------------------------------------------------

// Walks the expanded record stream; 0 or the first failure.
int GetXDWoutlin(Context& c, const std::string& stream);
// The header-record element walk of the text path: section-end marks and the
// part reference. 0, or 3000 when an element runs past the record.
int dealproflag(const uint8_t* rec, size_t n, Context& c);
// The header-record walk shared by the text path (hooks null) and the
// first pass of the property reader (every 9F 8F chunk and DF 8F reference).
struct HeaderHooks {
    virtual ~HeaderHooks() = default;
    virtual void chunk(size_t pos) = 0;
    virtual void reference(uint32_t index) = 0;
};
int walkHeaderRecord(const uint8_t* rec, size_t n, Context& c, HeaderHooks* hooks);
// The record after the header: 3002 when its page count is 0.
int XDWdeal_lastmid_a_Proper(const uint8_t* rec, size_t n, Context& c);
// Reads the record at pos ('b', length, content); 3000 when there is none.
int readStreamRecord(const std::string& s, size_t& pos, int orderB, const uint8_t** rec,
                     size_t* len);
// Reads one body record (kind 4) from content offset 3.
int XDWdeal_main(const uint8_t* rec, size_t n, Context& c);

// ---- page text ----------------------------------------------------------------------

int dealpageoutline(Context& c);
int putinorder(Context& c);
void txtArrange(std::vector<Recode>& runs);
void GetLineOrder(std::vector<Recode>& runs);
void Xarrange(std::vector<Recode>& runs);

// ---- metafiles --------------------------------------------------------------------------

// Appends the text runs of an EMF or WMF held in data to list. 0 success, 1
// failure (the runs appended before a failure stay in the list).
int GetMetafilesText(const std::string& data, int orderFlag, int32_t x0, int32_t y0, RunList* list);

// ---- objects and attachments ----------------------------------------------------------

// An embedded OLE object of a page (its part without the 22-byte head).
// 0, or the status that ends the page.
int handleOleObject(Context& c, const std::string& data);
// An attachment record of the trailing sections.
int XDWdeal_lastmid2_save(const uint8_t* rec, size_t n, Context& c, bool* pending);
int dealwithType3(Context& c);
// Writes data to a new temporary file named as the context says; the path
// is empty on failure.
std::string writeTempFile(Context& c, const std::string& data);
// Hands a file to the dispatcher (file or stream output); the child's status.
int handOff(Context& c, const char* path);

// ---- output ----------------------------------------------------------------------------------

void IsDstGroup(Context& c, bool v7);
const char* GetAEncodeName(const Context& c);
// Converts src into dst; the converted length, 0 when the converter cannot
// be set up.
size_t TransUCSChar(Context& c, const void* src, size_t length, int isUtf16, std::string& dst);
size_t WriteStrToFile(Context& c, const void* src, size_t length, int isUtf16);
void WriteCRLFToFile(Context& c);
// Opens the output file when the call writes to one and it is not open.
bool openOutput(Context& c);
int myfwrite(Context& c, const void* data, size_t bytes);

// ---- entries ----------------------------------------------------------------------------------

enum class Entry { Text, Text4, Page, Stream, PageStream };

struct CallArgs {
    Entry entry = Entry::Text;
    bool v7 = true;
    const char* in = nullptr;
    const char* out = nullptr;
    std::ostream* os = nullptr;
    TEXTINFO_V5* ti = nullptr;
    int* page = nullptr;
    FEN* fen = nullptr;
    OleErrCallback cb = nullptr;
};

int xdwText(const CallArgs& a);
int xdwProperty(bool v7, const char* in, TEXTINFO_V5* ti, VYR_PROPERTY* prop);

// Property helpers, exposed for the tests.
// Reads the header record's value into prop (key and value chunks, property
// references); the pending result of the references.
int dealproflag_deal(const uint8_t* rec, size_t n, Context& c, VYR_PROPERTY* prop);
// Reads the properties of an expanded record stream.
int GetXdwProperty(Context& c, const std::string& stream, VYR_PROPERTY* prop);

} // namespace vyrxdw

#endif
