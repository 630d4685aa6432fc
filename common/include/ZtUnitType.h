#ifndef ZTUNITTYPE_H
#define ZTUNITTYPE_H

namespace ZtCommonNS {

// The unit of a typed value (6 bits of its tag). The numbers are part of the
// library's interface; 25, 48, 49 and 52 to 61 are unused.
enum ZtUnitType : int {
    ZtUNIT_NONE = 0,
    ZtUNIT_NUMBER = 1,   // plain number
    ZtUNIT_PERCENT = 2,  // "%"
    ZtUNIT_EM = 3,
    ZtUNIT_EX = 4,
    ZtUNIT_PX = 5,
    ZtUNIT_CM = 6,
    ZtUNIT_MM = 7,
    ZtUNIT_IN = 8,
    ZtUNIT_PT = 9,       // the base unit of all lengths
    ZtUNIT_PC = 10,
    ZtUNIT_JPT = 11,
    ZtUNIT_Q = 12,
    ZtUNIT_DEG = 13,
    ZtUNIT_RAD = 14,
    ZtUNIT_GRAD = 15,
    ZtUNIT_MS = 16,
    ZtUNIT_S = 17,
    ZtUNIT_HZ = 18,
    ZtUNIT_KHZ = 19,
    ZtUNIT_CHAR = 20,    // an integer that is a code point
    ZtUNIT_QUOTED = 21,  // quoted string
    ZtUNIT_URI = 22,
    ZtUNIT_NAME = 23,    // identifier
    ZtUNIT_COLOR = 24,
    ZtUNIT_DD = 26,
    ZtUNIT_CC = 27,
    ZtUNIT_DPI = 28,
    ZtUNIT_TWIP = 29,
    ZtUNIT_AREA = 30,    // square points
    ZtUNIT_VOLUME = 31,  // cubic points
    ZtUNIT_REM = 32,
    ZtUNIT_VW = 33,
    ZtUNIT_VH = 34,
    ZtUNIT_VMIN = 35,
    ZtUNIT_VMAX = 36,
    ZtUNIT_PVW = 37,
    ZtUNIT_PVH = 38,
    ZtUNIT_PVMIN = 39,
    ZtUNIT_PVMAX = 40,
    ZtUNIT_CH = 41,
    ZtUNIT_WCH = 42,
    ZtUNIT_FR = 43,
    ZtUNIT_GR = 44,
    ZtUNIT_LH = 45,
    ZtUNIT_RLH = 46,
    ZtUNIT_LINES = 47,
    ZtUNIT_EMU = 50,
    ZtUNIT_PI = 51,      // pica, as "pc"
    ZtUNIT_FORMAT = 62,  // text of a format() function
    ZtUNIT_LOCAL = 63    // text of a local() function
};

} // namespace ZtCommonNS

#endif
