/* libvyr_oscomm: writing to and measuring a caller's output stream. */
#ifndef VYR_OSCOMM_H
#define VYR_OSCOMM_H

#include "vyr_protocol.h"

#include <ostream>

extern "C" {

/* Writes n bytes with the stream's unformatted write; 1 when the stream's
 * bad or fail bit is set afterwards, else 0. */
QF_EXPORT int VYR_WriteStream(std::ostream* os, uint32_t n, const char* bytes);

/* The stream's put position when above 0; otherwise, for a string stream, the
 * number of characters put into it when above 0; otherwise 0. */
QF_EXPORT long VYR_StreamTell(std::ostream* os);

}

#endif
