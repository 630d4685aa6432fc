// The engine's growable byte block and its crossing to the codec library's
// block, which holds the same four values in another order.
//
// The engine's own block functions (MemInit, MemWriteData, ... with status
// 5000 for exhausted memory) belong to the object layer in DER_OVOZOZUZU;
// only the record and the crossing rule live here, beside the codecs.
#ifndef CMEMBLOCKTD_H
#define CMEMBLOCKTD_H

#include "GraphicService.h"

#include <cstdint>

// Assignment copies the four fields: the copy shares the data with its
// source. A zeroed record is an empty block.
struct CMemBlockTD {
    int32_t length;
    int32_t capacity;
    int32_t position;
    unsigned char* data;
};

// The codec library's view of an engine block (nothing is copied).
inline ZtGraphicService_NS::FtMemBlockTD FtBlockOf(const CMemBlockTD& b)
{
    return ZtGraphicService_NS::FtMemBlockTD{b.capacity, b.position, b.length, b.data};
}

// After a successful codec call: all four values come back.
inline void TakeFtBlock(CMemBlockTD& b, const ZtGraphicService_NS::FtMemBlockTD& f)
{
    b.length = f.length;
    b.capacity = f.capacity;
    b.position = f.position;
    b.data = f.data;
}

// After a failed codec call only the output's data pointer comes back (the
// codec may have moved the allocation). The codecs keep the capacity true
// even after a failed growth, so it comes back with the pointer; the caller
// then releases the block.
inline void TakeFtDataAfterFailure(CMemBlockTD& b, const ZtGraphicService_NS::FtMemBlockTD& f)
{
    b.data = f.data;
    b.capacity = f.capacity;
}

#endif
