// What tells the plug-ins of the DXF source tree apart. The reader is
// compiled once; each plug-in's entry file is compiled with one
// DXF_BUILD value and hands the matching trait record to the reader, so
// the tests can run every build from the one archive.
#ifndef VYR_DXF_BUILD_H
#define VYR_DXF_BUILD_H

#include <cstdint>

namespace vyrdxf {

enum class Build : int {
    Dxf2010 = 0, // libvyr_txdxf2010: ASCII DXF of 2007 and 2010, UTF-8 text
    Dxf2007 = 1, // libvyr_txdxf2007: ASCII DXF of 2007
    Dxf2k = 2,   // libvyr_txdxf2k: ASCII DXF of R2000, ANSI code page
    Dxf14 = 3,   // libvyr_txdxf14: ASCII DXF of R14
    Dxf14b = 4   // libvyr_txdxf14b: binary DXF
};

struct Traits {
    Build build;
    const char* library;
    bool utf8;         // values may be UTF-8 (2010, 2007)
    bool utf8For18008; // FormatCode 18008 also means UTF-8 (2010 only)
    bool ansiEncoding; // the source set follows the R2000 language table
    bool binary;       // groups instead of lines
    bool extEntities;  // ACAD_TABLE, the two extra dimension names, inserts in blocks
                       // by their AcDbBlockReference marker (2010, 2007)
    bool paperSpace;   // unplaced texts of "*paper_space" blocks are kept
    bool readObjects;  // the property pass reads the first XRECORD
    bool longEditTime; // editing time in days, hours, minutes and seconds
    bool logRowNo;     // "Con.RowNo: %i" after each line of a text pass
    const char* textStartLine;
    const char* propStartLine;
};

const Traits& traitsOf(Build b);

} // namespace vyrdxf

#endif
