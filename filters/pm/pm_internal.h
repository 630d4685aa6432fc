// The PageMaker filter's per-call context, its reader over the stream
// "PageMaker" (header, version tag, record index), the page walk that
// gathers, cleans, converts and writes story text, and the trace log.
#ifndef VYR_PM_INTERNAL_H
#define VYR_PM_INTERNAL_H

#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

namespace vyrpm {

constexpr const char kEngineTag[] = "pm";
constexpr const char kMainStream[] = "PageMaker";
constexpr const char kObjectPool[] = "ObjectPool";

constexpr size_t kPathSize = 1024;
constexpr int32_t kLineSize = 1024;
constexpr int32_t kInSize = 8192;
constexpr int32_t kOutSize = 8 * kInSize + 4;

// Index record types checked by the walk.
enum RecordType : uint8_t {
    kTypePageList = 5,
    kTypeRoot = 24,
    kTypeItemList = 25,
    kTypeMasterList = 47
};
constexpr uint8_t kListForm = 3;

struct BFILE {
    char szInPath[kPathSize] = {};
    char szOutPath[kPathSize] = {};
    int64_t nStreamSize = 0;
    tag_VYR_STORAGE* hOle = nullptr;
    VYR_2STREAM_STRUCT* hStream = nullptr;
    FILE* hOut = nullptr;
    TEXTINFO_V5* pTextInfo = nullptr;
    FILE* hLog = nullptr;
};

struct TEXTPOS {
    int32_t lKey;
    int32_t nTextRec;
    int32_t nAttrRec;
};

struct TEXTPOS_TABLE {
    int32_t nListOffset = 0;
    std::vector<TEXTPOS> pItems;
    int32_t nCapacity = 0;
};

// The stories and objects placed by one item-list run.
struct PMPAGE {
    std::vector<int32_t> pTextKeys; // no key twice
    std::vector<int32_t> pObjects;  // duplicates kept
};

struct PMINFO {
    int32_t bCpuBig = 0;
    int32_t bFileFlag = 0; // 1: numbers least-significant byte first
    int32_t nVariant = 0;
    std::vector<int64_t> pBlockOffsets; // -1 where the directory gave none
    int64_t nDirOffset = 0;
    int32_t nBlocks = 0;
    TEXTPOS_TABLE aSlide;
    TEXTINFO_V5* pTextInfo = nullptr;
    bool hOutFile = false; // an output file was created
    BFILE bfile;
    std::vector<uint8_t> pLineBuffer;
    std::vector<uint8_t> pBufferIn;
    int32_t nInLen = 0;
    uint8_t cCarry = 0;
    std::vector<uint8_t> pBufferOut;
    int32_t nOutLen = 0;
    FILE* hLog = nullptr;
    uint16_t wLangCode = 0;
    uint64_t nOutTotal = 0;
    int32_t bFacing = 0;
    int32_t nPageCount = 0;
    int32_t bPageMode = 0;
    int32_t nPageWanted = 0;
    int32_t bPageMissing = 0;
    std::ostream* pStream = nullptr;
    int32_t bStreamOut = 0;
    OleErrCallback pfnCallback = nullptr;
    int32_t nObjectsHanded = 0; // objects handed to the dispatcher so far
    int32_t bFileOut = 0;
    int32_t bFirstConvert = 1;

    uint32_t option() const { return pTextInfo ? pTextInfo->Option : 0; }
};

// ---- the stream and its index (pm_stream.cpp) -------------------------------
int IsFileBigEndian(const VYR_DOCINFO* di);
uint16_t GetWordX(const uint8_t* p, int cpuBig, int fileFlag);
uint32_t GetDWordX(const uint8_t* p, int cpuBig, int fileFlag);
int BFileOpen(BFILE* b, PMINFO* ctx);
void BFileClose(BFILE* b);
// The bytes read (== length), or 0 when the read does not lie inside the
// stream and the destination.
int64_t ReadBuf(BFILE* b, uint8_t* dest, int64_t capacity, int64_t offset, int64_t length);
bool ReadLine(PMINFO* ctx, int64_t offset, int64_t length);
bool ReadText(PMINFO* ctx, int64_t offset, int64_t length);
// Offset of index record n, or -1.
int64_t GetPosOffset(const PMINFO* ctx, uint32_t n);
// Reads index record n into the line buffer.
bool ReadRecord(PMINFO* ctx, uint32_t n);
int pmGetPMVirsion(PMINFO* ctx);
int pmBegin(PMINFO* ctx);
void pmFinish(PMINFO* ctx);

// Numbers of the line buffer and of other buffers in the file's order.
inline uint16_t wordAt(const PMINFO* c, const uint8_t* p)
{
    return GetWordX(p, c->bCpuBig, c->bFileFlag);
}
inline uint32_t dwordAt(const PMINFO* c, const uint8_t* p)
{
    return GetDWordX(p, c->bCpuBig, c->bFileFlag);
}

// ---- the walk (pm_walk.cpp) ---------------------------------------------------
int PMProcess(PMINFO* ctx);
int FilterText(PMINFO* ctx, int flag);
int pmConvertText(PMINFO* ctx);
int pmFileWrite(PMINFO* ctx, const uint8_t* bytes, int32_t n);
int WriteTxtStart(PMINFO* ctx);
const char* GetDefLan(uint16_t langCode);
int TransCrlfOption(uint32_t option);
int GetTotalPage(int32_t records, int32_t facing);

// ---- entries, objects, log (pm_entry.cpp) ---------------------------------------
int pmGetOleText(PMINFO* ctx, int32_t number);

enum LogKind {
    kLogBegin = 0,
    kLogFileOpen = 1,
    kLogFileClose = 2,
    kLogFileRead = 3,
    kLogFileWrite = 4,
    kLogMemAlloc = 5,
    kLogMemFree = 6,
    kLogFunBegin = 7,
    kLogFunEnd = 8,
    kLogLoopBegin = 9,
    kLogLoopEnd = 10,
    kLogStreamOpen = 11,
    kLogStreamClose = 12,
    kLogReturn = 13
};
void LOGWRITE(FILE* log, uint32_t option, const char* text, int64_t number, int kind);
inline void trace(const PMINFO* c, const char* text, int64_t number, int kind)
{
    LOGWRITE(c->hLog, c->option(), text, number, kind);
}

} // namespace vyrpm

#endif
