// The slide-show filter's per-call context, the reading of the stream
// "PerfectOffice_MAIN" (text runs of the text area, text items of the object
// area), the character pass through the WordPerfect character conversion,
// and the embedded compound files handed to the dispatcher.
#ifndef VYR_SHW_INTERNAL_H
#define VYR_SHW_INTERNAL_H

#include "qxd_transoption.h"
#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace vyrshw {

constexpr const char kEngineTag[] = "SHW";
constexpr const char kMainStream[] = "PerfectOffice_MAIN";
constexpr size_t kPendingSize = 0x8400;
constexpr size_t kMaxObjects = 20;

using vyrdtp::TRANSOPT;
using vyrdtp::TransOption;

struct ShwCtx {
    tag_VYR_STORAGE* ole = nullptr;
    VYR_2STREAM_STRUCT* stream = nullptr;
    TEXTINFO_V5* ti = nullptr;
    TRANSOPT opt{};
    uint32_t option1 = 0;
    int64_t allowance = 0; // Size, for the whole call
    int16_t langCode = -1;
    std::string keptPath;
    FILE* log = nullptr;
    FEN fen{};
    int32_t objectsHanded = 0; // objects handed to the dispatcher so far
    FILE* out = nullptr;
    std::ostream* os = nullptr;
    bool streamOut = false;
    OleErrCallback cb = nullptr;
    bool limitHit = false;
    bool bigEndian = false; // the stream's numbers
    bool firstOutput = true;
    // the stream
    std::vector<uint8_t> data; // the whole stream
    std::vector<uint8_t> pending;

    uint32_t option() const { return ti ? ti->Option : 0; }
};

// Internal codes turned into statuses at the entry.
constexpr int kShortRead = 864;
constexpr int kCharPassFailed = 868;

uint32_t dwordAt(const ShwCtx* c, size_t at);
uint16_t wordAt(const ShwCtx* c, size_t at);
int IsSHWFile(ShwCtx* c);
int initDocument(ShwCtx* c);
int ConvertTEXT(ShwCtx* c);
int GetOleText(ShwCtx* c, bool searchOnly);
void logLine(const ShwCtx* c, const char* format, int value);

} // namespace vyrshw

#endif
