// The plain-text filter's per-call context TEXT_INFO and the routines that
// share it.
//
// A call detects the encoding of the file (dtctText), then either copies
// its bytes unchanged or, with Option1 bit 0x10000, converts them into the
// caller's output set: in one piece below 16384 bytes, else chunk by chunk
// through the same converter record, which carries an incomplete character,
// the ISO-2022 shift state and a pending CR from one chunk to the next.
// Every routine returns 0 or a status code of the protocol.
#ifndef VYR_TEXT_INTERNAL_H
#define VYR_TEXT_INTERNAL_H

#include "vyr_comm.h"
#include "vyr_protocol.h"

#include <cstdint>
#include <ostream>

namespace vyrtext {

// Option1 bits of this filter.
constexpr uint32_t kOpt1Convert = 0x10000;     // convert into GroupName (else copy the bytes)
constexpr uint32_t kOpt1SkipUnknown = 0x20000; // no encoding named: write nothing

constexpr int32_t kInCapacity = 16384;
// Room for any chunk: four bytes per input byte (UCS-4 from an 8-bit set)
// and a byte-order mark.
constexpr int32_t kOutCapacity = 65540;

// The detection code of dtctText.
constexpr int32_t kDtctOrderKnown = 0x40000000;
constexpr int32_t kDtctBigEndian = 0x20000000;
constexpr uint32_t kDtctExtension = 0x80000000u;

struct TEXT_INFO {
    const TEXTINFO_V5* TextInfo; // OwnInfo: the caller's record with its names surely ended
    int32_t SrcBigEndian;        // 1 unless detection knows better
    int32_t SrcExtension;        // handed to the converter with the source set
    const char* SrcPath;
    const char* DstPath; // file entry only
    FILE* InFile;
    FILE* OutFile;      // file entry only
    int32_t OutCreated; // the output file was created by this call
    int64_t FileSize;
    char SrcName[256]; // source set; empty when detection names none
    int32_t DtctCode;
    std::ostream* Stream; // stream entry only
    int32_t StreamFlag;
    uint8_t InBuf[kInCapacity];
    int32_t InCap;
    int32_t InLen;
    int32_t Leftover; // bytes at the end of InBuf the last conversion left
    uint8_t OutBuf[kOutCapacity];
    int32_t OutCap;
    int32_t OutLen;
    int32_t Started;   // the converter is set up (it writes the byte-order mark first)
    int32_t ConvState; // the converter's state word after the last step

    TEXTINFO_V5 OwnInfo;
    // One converter per call, set up with the first chunk.
    CCONV_ENCODE Conv;
    uint64_t Total;      // bytes written
    TEXTINFO_V5 CutInfo; // set and byte order CutStr cuts by
};

int InitText_Info(TEXT_INFO* t, const TEXTINFO_V5* ti);
// Closes the files; 24 when the output cannot be closed (its last bytes may
// be lost), else 0.
int Text_Free(TEXT_INFO* t);
int Kill0File(const char* path);
// Removes the output after a failure; a device or pipe stays.
int RemoveOutput(const char* path);

int DtctTextCode(TEXT_INFO* t, const char* langName);
int Text_GetSrcEndian(TEXT_INFO* t);
int Text_GetSrcExtension(TEXT_INFO* t);
int Text_GetSrcGroupName(TEXT_INFO* t);

int Text_GetTextDst(TEXT_INFO* t);
int Text_OneOperate(TEXT_INFO* t);
int Text_ManyOperate(TEXT_INFO* t);
int Text_Convert(TEXT_INFO* t);
int Text_WriteText(TEXT_INFO* t, const uint8_t* bytes, int32_t length, uint64_t* total);
int Text_Min(int a, int b);

} // namespace vyrtext

#endif
