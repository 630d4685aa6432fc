// The export family of a filter plug-in as a host declares it when it links
// the plug-in directly: the tests, benchmarks and fuzz entries of the
// filters (the dispatcher finds the entries with dlsym instead).
#ifndef VYR_FILTER_EXPORTS_H
#define VYR_FILTER_EXPORTS_H

#include "vyr_protocol.h"

extern "C" {
int GetTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, OleErrCallback);
int GetText3WithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, const char*,
                            OleErrCallback);
int GetText5WithErrCallback(const char*, const char*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                            OleErrCallback);
int GetText2WithErrCallback(tag_VYR_STORAGE*, FILE*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                            OleErrCallback);
int GetTextStreamWithErrCallback(const char*, VYR_OSTREAM*, TEXTINFO_V5*, VYR_DOCINFO*,
                                 OleErrCallback);
int GetText2StreamWithErrCallback(tag_VYR_STORAGE*, VYR_OSTREAM*, TEXTINFO_V5*, VYR_DOCINFO*, FEN*,
                                  OleErrCallback);
int GetPageTextWithErrCallback(const char*, const char*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                               OleErrCallback);
int GetPageText1WithErrCallback(const char*, const char*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                                const char*, OleErrCallback);
int GetPageTextStreamWithErrCallback(const char*, VYR_OSTREAM*, TEXTINFO_V5*, int*, VYR_DOCINFO*,
                                     OleErrCallback);
int GetProperty(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*);
int GetProperty1(const char*, TEXTINFO_V5*, VYR_PROPERTY*, VYR_DOCINFO*, const char*);
}

#endif
