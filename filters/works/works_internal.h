// The Works filters' shared unit: the per-call context, the conversion of a
// run of document text, the writing under the output limit, the layout of
// cells into rows and columns, and the entry skeleton. The spreadsheet,
// database and word-processor plug-ins each add their record walk.
#ifndef VYR_WORKS_INTERNAL_H
#define VYR_WORKS_INTERNAL_H

#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace vyrworks {

enum class Build { Sheet, Database, Words };

// The walks stop at this write result once the output limit is reached;
// the entries turn it into 3005 or 0.
constexpr int kLimitReached = -1;

constexpr size_t kCellBufSize = 8192;
constexpr size_t kMaxFormats = 4096;
constexpr size_t kLayoutMax = 20480;

struct FormatEntry {
    uint16_t kind;
    uint16_t variant;
};

struct WorksCtx {
    Build build = Build::Sheet;
    const char* tag = "wks";
    TEXTINFO_V5* ti = nullptr;
    VYR_DOCINFO* di = nullptr;
    uint32_t state = 0; // 0x4 first conversion made, 0x20 continues an output
    std::vector<uint8_t> conv;
    uint32_t convLen = 0;
    FEN fen{};
    bool limitState = false;
    FILE* log = nullptr;
    uint64_t total = 0;
    FILE* in = nullptr;
    tag_VYR_STORAGE* storage = nullptr;
    bool ownStorage = false;
    FILE* out = nullptr;
    bool ownOut = false;
    std::string outPath;
    std::ostream* os = nullptr;
    bool streamMode = false;
    OleErrCallback cb = nullptr;

    // spreadsheet and database
    std::vector<FormatEntry> formats;
    int16_t col = 0, row = 0;
    uint16_t fmt = 0;
    std::string cell;
    bool held = false;
    int lastCol = -1, lastRow = -1;
    int selector = 0;
    std::string closing;

    // database
    std::vector<std::string> names;
    std::vector<bool> nameUsed;
    int nameCount = 0;
    size_t nameLen = 0;
    int headerCount = 0;
    bool headerDone = false;

    // database and word processor: embedded objects
    int lastEmbed = 0;
    int32_t objectsHanded = 0; // objects handed to the dispatcher so far
    bool childFailed = false;
    int childStatus = 0;

    uint32_t option() const { return ti ? ti->Option : 0; }
    bool limitOn() const { return ti && (ti->Option & QF_OPT_LIMIT); }
    uint64_t size() const { return ti && ti->Size > 0 ? static_cast<uint64_t>(ti->Size) : 0; }
};

// A sequential reader of the record bytes: a plain file or a stream.
struct ByteSource {
    FILE* file = nullptr;
    VYR_2STREAM_STRUCT* stream = nullptr;
    // Exactly n bytes, or false.
    bool read(void* dst, size_t n);
    bool skip(size_t n);
};

// ---- conversion and output (works_common.cpp) ------------------------------
// The source set of a run: by language code (selector 0), Chinese GBK
// (selector 1), or a resource string of the runtime (other selectors).
void sourceOf(const WorksCtx* c, int selector, std::string& name, int& multibyte);
// 0, or 3000 when the converter refuses the run.
int CodeConv(WorksCtx* c, const uint8_t* run, size_t len, int selector);
// 0 written, kLimitReached (the limit is reached: stop), 3000 conversion
// failure, 24 write failure.
int comm_write(WorksCtx* c, const uint8_t* run, size_t len, int selector);
inline int comm_write(WorksCtx* c, const std::string& s, int selector)
{
    return comm_write(c, reinterpret_cast<const uint8_t*>(s.data()), s.size(), selector);
}
// The separators and line feeds before the pending cell, then the cell
// text (quoted unless 0x1000000); 0, kLimitReached, 3000, 24.
int writeCell(WorksCtx* c);
char separator(const WorksCtx* c);

// ---- numbers (works_numfmt.cpp) ----------------------------------------------
double GetBigEndianFloat(const uint8_t* bytes);
// The value as the format entry renders it into c->cell; 0 or 3000.
int GetFloatFormat(WorksCtx* c, double value);

// ---- record walks -------------------------------------------------------------
double GetSFloatNum(const uint8_t* body);
// One record of the spreadsheet or database stream: 0, 3000, or a write
// result that stops the walk.
int GetSSBody(WorksCtx* c, uint16_t type, const uint8_t* body, size_t len);
// The walk over a record stream up to its end record.
int walkSheet(WorksCtx* c, ByteSource& src);
int walkDatabase(WorksCtx* c, tag_VYR_STORAGE* root);
int walkWords(WorksCtx* c, tag_VYR_STORAGE* root);
// Embedded objects of the database and word-processor documents.
int passObject(WorksCtx* c, tag_VYR_STORAGE* object, int* stop);

// ---- entries (works_entry.cpp) --------------------------------------------------
int worksText(Build b, const char* src, const char* dst, std::ostream* os, TEXTINFO_V5* ti,
              VYR_DOCINFO* di, OleErrCallback cb);
int worksStorage(Build b, tag_VYR_STORAGE* storage, FILE* parentOut, std::ostream* os,
                 TEXTINFO_V5* ti, VYR_DOCINFO* di, FEN* fen, OleErrCallback cb);
int worksProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, VYR_DOCINFO* di);

} // namespace vyrworks

#endif
