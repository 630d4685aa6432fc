// The entries of the plug-in protocol as a host declares them, for the
// programs that link one filter and call it directly: the test suites,
// the libFuzzer entries and the benchmarks.
#ifndef QF_FILTER_ENTRIES_H
#define QF_FILTER_ENTRIES_H

#include "vyr_protocol.h"

#include <cstdio>
#include <ostream>

extern "C" {
int GetTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, OleErrCallback);
int GetText3WithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, const char*,
                            OleErrCallback);
int GetText5WithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                            OleErrCallback);
int GetText2WithErrCallback(tag_VYR_STORAGE*, FILE*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                            OleErrCallback);
int GetTextStreamWithErrCallback(const char*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*,
                                 OleErrCallback);
int GetText2StreamWithErrCallback(tag_VYR_STORAGE*, std::ostream*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                                  OleErrCallback);
int GetPageTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                               OleErrCallback);
int GetPageText1WithErrCallback(const char*, const char*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                                const char*, OleErrCallback);
int GetPageTextStreamWithErrCallback(const char*, std::ostream*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                                     OleErrCallback);
int GetProperty(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*);
int GetProperty1(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*, const char*);
}

#endif
