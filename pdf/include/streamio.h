// A growable in-memory byte stream with a file-like function interface: the
// Flate encoder collects its output in one, the DCT codec hands JPEG data to
// libjpeg through one, MemWriteStream copies one into a block, and the
// document layer releases the memory streams of object streams with
// streamdestroy.
//
// A stream made here is the common library's ZtMemStream with no source; its
// read and write positions are separate. Once a read has met the end, the
// stream stays failed: seeking does not clear it and every later read
// returns 0.
#ifndef STREAMIO_H
#define STREAMIO_H

#include "GraphicService.h"

#include <iosfwd>

// The chunk size streamcreate gives a stream for a size hint n: 8192 for 0,
// else n rounded up past a multiple of 32, split into equal parts of at most
// about 8192 bytes.
unsigned long streamchunksize(unsigned long n);

// Throws std::bad_alloc when no stream can be made.
std::iostream* streamcreate(unsigned long n);
int streamdestroy(std::iostream* s);
unsigned long streamread(void* buffer, unsigned long size, unsigned long count, std::iostream* s);
unsigned long streamwrite(const void* buffer, unsigned long size, unsigned long count,
                          std::iostream* s);
// origin 0 start, 1 current, 2 end: 0; any other origin: 1 and no move.
int streamseek(std::iostream* s, long offset, int origin);
int streamseekp(std::iostream* s, long offset, int origin);
int streamtell(std::iostream* s);
int streamtellp(std::iostream* s);
int streamlength(std::iostream* s);
int streamlengthp(std::iostream* s);
int streamflush(std::iostream* s);
int streamerror(std::iostream* s);

extern "C" {
// The codec units' entries; c_streamcreate returns null instead of throwing.
FT_EXPORT std::iostream* c_streamcreate(void);
FT_EXPORT int c_streamdestroy(std::iostream* s);
FT_EXPORT unsigned long c_streamread(void* buffer, unsigned long size, unsigned long count,
                                     std::iostream* s);
FT_EXPORT unsigned long c_streamwrite(const void* buffer, unsigned long size, unsigned long count,
                                      std::iostream* s);
FT_EXPORT int c_streamseek(std::iostream* s, long offset, int origin);
FT_EXPORT int c_streamseekp(std::iostream* s, long offset, int origin);
FT_EXPORT int c_streamtell(std::iostream* s);
FT_EXPORT int c_streamtellp(std::iostream* s);
FT_EXPORT int c_streamlength(std::iostream* s);
FT_EXPORT int c_streamlengthp(std::iostream* s);
FT_EXPORT int c_streamflush(std::iostream* s);
FT_EXPORT int c_streamerror(std::iostream* s);
}

#endif
