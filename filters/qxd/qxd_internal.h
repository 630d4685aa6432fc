// The QuarkXPress filter's per-call context, the 256-byte block file with
// its chains, the search for text-block headers, and the assembly, clean-up,
// conversion and output of each text block.
#ifndef VYR_QXD_INTERNAL_H
#define VYR_QXD_INTERNAL_H

#include "qxd_transoption.h"
#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

namespace vyrqxd {

constexpr const char kEngineTag[] = "qxd";
constexpr size_t kPathSize = 1024;
constexpr int32_t kBlock = 256;
constexpr int32_t kPayload = 252; // a normal block: payload, then the link

using vyrdtp::TRANSOPT;
using vyrdtp::TransOption;

enum BlockType { kFree = 0, kChain = 1, kHeader = 2, kText = 3 };

struct Run {
    int64_t length;
    int64_t block;
};

struct BDATA {
    int32_t nHead = 0;
    uint32_t nTotal = 0;
    std::vector<Run> pRuns;
    int32_t nKind = 0;
};

struct QXDINFO {
    TEXTINFO_V5 textInfo{};
    VYR_DOCINFO docInfo{};
    char szInPath[kPathSize] = {};
    char szOutPath[kPathSize] = {};
    TRANSOPT opt{};
    uint64_t nLimit = 0;
    FILE* hIn = nullptr;
    FILE* hOutFile = nullptr;
    char szInCharset[32] = {};
    uint64_t nWritten = 0;
    std::vector<int32_t> pEntryIds;
    int32_t bMac = 0;
    int32_t bDataBig = 0;
    int32_t bStarted = 0;
    int32_t bLimitHit = 0;
    int32_t BlkCnt = 0;
    std::vector<uint8_t> aBlk; // the type of each block
    int32_t EntryPos = 0;
    int32_t bBull = 0;
    FILE* hLog = nullptr;
    std::ostream* pOutStream = nullptr;
    int32_t bStreamOut = 0;
    // Sound forms of what the output does: the first write failure and
    // the first conversion failure are reported at the end.
    int32_t writeFailed = 0;
    int32_t convertFailed = 0;

    uint32_t option() const { return textInfo.Option; }
};

// ---- blocks and the search (qxd_blocks.cpp) ------------------------------------
uint16_t wordAt(const QXDINFO* c, const uint8_t* p);
uint32_t dwordAt(const QXDINFO* c, const uint8_t* p);
// Block n whole into dst; false when it is not a block of the file.
bool ReadBlock(QXDINFO* c, int64_t n, uint8_t* dst);
void DetectLayout(QXDINFO* c);
int GetOutLine(QXDINFO* c);
void logf(const QXDINFO* c, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- text (qxd_text.cpp) ----------------------------------------------------------
int BusyBull(QXDINFO* c, const BDATA& b);
int WriteFileText(QXDINFO* c, std::vector<uint8_t>& bytes);

} // namespace vyrqxd

#endif
