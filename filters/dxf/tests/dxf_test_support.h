// What the DXF and IGES tests share: drawings written from group-code and
// value pairs, and one-call extraction through the passes that the
// plug-ins' exported entries call, for any build.
#ifndef QF_DXF_TEST_SUPPORT_H
#define QF_DXF_TEST_SUPPORT_H

#include "dxf_internal.h"
#include "filter_test_support.h"

#include <string>
#include <utility>
#include <vector>

namespace dxftest {

using vyrdxf::Build;
using Pairs = std::vector<std::pair<int, std::string>>;

extern const Build kAllAscii[4];
extern const Build kAll[5];
const char* nameOf(Build b);

// An ASCII drawing: each code right-aligned in three columns (or, not
// padded, as its plain number), then its value, each line ended by eol.
std::string ascii(const Pairs& pairs, const char* eol = "\r\n", bool padded = true);
// A binary drawing: the sentinel, then each code and its value in the form
// its range fixes (values of number codes are given as decimal text); r2000:
// the forms of AC1015 drawings (one-byte booleans, 8-byte integers, ...).
std::string binary(const Pairs& pairs, bool r2000 = false);
// The pairs of an ENTITIES section holding the given pairs, and "EOF".
Pairs entities(const Pairs& body);
// A TEXT entity of the ENTITIES section.
Pairs textEntity(const std::string& value, double x, double y, const std::string& layer = "0",
                 double z = 0);
// A drawing of the kind R2000 programs write, version AC1015: a header of
// many variables, classes, a layer table, a block with a text, a text with
// extended data, a multi-line text, an insert with an attribute, objects;
// every value form of the format is used somewhere.
Pairs r2000Drawing();
// The drawing in the build's own form (binary for the binary build).
std::string drawing(Build b, const Pairs& pairs);

struct Result {
    int status;
    bool exists;
    std::string text; // without the UTF-8 byte-order mark
};

Result extract(Build b, const std::string& bytes, TEXTINFO_V5 ti, VYR_DOCINFO di,
               OleErrCallback cb = nullptr);
Result extractFile(Build b, const std::string& path, TEXTINFO_V5 ti, VYR_DOCINFO di,
                   OleErrCallback cb = nullptr);
Result extractStream(Build b, const std::string& bytes, TEXTINFO_V5 ti, VYR_DOCINFO di,
                     OleErrCallback cb = nullptr);
int properties(Build b, const std::string& bytes, VYR_PROPERTY* prop, TEXTINFO_V5 ti,
               VYR_DOCINFO di);

std::string fixture(const char* name);

} // namespace dxftest

#endif
