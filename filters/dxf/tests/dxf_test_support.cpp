/*
 * Turns lists of group-code and value pairs into the bytes of a drawing and runs one pass of a
 * chosen build over them. The pair builders compose the content, and ascii or binary gives it its
 * file form. The extraction helpers and properties write those bytes to a temporary directory,
 * call the pass and hand back its status with what it produced. Each call uses its own directory
 * and its own copies of the option records, so runs do not affect one another.
 */
#include "dxf_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace dxftest {

// The extern declarations in the header give these arrays external linkage; a const at namespace
// scope would otherwise be local to this file. Their sizes have to match the header's.
const Build kAllAscii[4] = {Build::Dxf2010, Build::Dxf2007, Build::Dxf2k, Build::Dxf14};
const Build kAll[5] = {Build::Dxf2010, Build::Dxf2007, Build::Dxf2k, Build::Dxf14, Build::Dxf14b};

const char* nameOf(Build b)
{
    return vyrdxf::traitsOf(b).library;
}

std::string ascii(const Pairs& pairs, const char* eol, bool padded)
{
    std::string out;
    char code[16];
    for (const auto& p : pairs) {
        // Three columns are a minimum: 0 becomes "  0", while 1071 keeps its four digits. Values
        // are written unchanged, so one holding a CR or LF puts it into the file as it is.
        std::snprintf(code, sizeof code, padded ? "%3d" : "%d", p.first);
        out += code;
        out += eol;
        out += p.second;
        out += eol;
    }
    return out;
}

namespace {

// Low byte first: 1071, which is 0x042F, becomes 2F 04.
void put16(std::string& out, int v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

} // namespace

std::string binary(const Pairs& pairs, bool r2000)
{
    // The length is given because the sentinel ends in a NUL, which a plain C string would lose:
    // 18 letters and blanks, CR, LF, 1A and 00 make 22 bytes.
    std::string out("AutoCAD Binary DXF\r\n\x1a\0", 22);
    auto in = [](int c, int lo, int hi) { return c >= lo && c <= hi; };
    for (const auto& p : pairs) {
        const int c = p.first;
        put16(out, c);
        const std::string& v = p.second;
        // The code alone fixes how many bytes a value takes, and nothing in the file marks its end
        // otherwise. A code put in the wrong group would therefore shift every pair after it.
        // Ranges that need r2000 fall through to the 16-bit form at the end when it is off.
        const bool string = in(c, 0, 9) || c == 100 || c == 102 || c == 105 || in(c, 300, 309) ||
                            in(c, 320, 369) || in(c, 390, 399) || in(c, 999, 1003) ||
                            in(c, 1005, 1009) ||
                            (r2000 && (in(c, 410, 419) || in(c, 430, 439) || in(c, 470, 481)));
        const bool dbl = in(c, 10, 59) || in(c, 110, 149) || in(c, 210, 233) || in(c, 1010, 1059) ||
                         (r2000 && (in(c, 234, 239) || in(c, 460, 469)));
        // 1071 is the one extended-data code with a 32-bit value; its neighbour 1070 takes the
        // 16-bit form.
        const bool int32 =
            in(c, 90, 99) || c == 1071 || (r2000 && (in(c, 420, 429) || in(c, 440, 459)));
        if (string) {
            out += v;
            out.push_back('\0');
        } else if (in(c, 310, 319) || c == 1004) {
            // One byte holds the length, so a value may have at most 255 bytes. The value's
            // characters are stored as they stand: "010203" is written as six bytes, not three.
            out.push_back(static_cast<char>(v.size()));
            out += v;
        } else if (dbl) {
            // The double is copied in the host's byte order, which agrees with the low-byte-first
            // integers on a little-endian host.
            const double d = vyrdxf::ParseDouble(v.c_str());
            char b[8];
            std::memcpy(b, &d, 8);
            out.append(b, 8);
        } else if (int32) {
            // 70000 is 0x00011170, so the low half goes out first and the bytes are 70 11 01 00.
            const int32_t n = static_cast<int32_t>(vyrdxf::ParseLong(v.c_str()));
            put16(out, n & 0xFFFF);
            put16(out, (n >> 16) & 0xFFFF);
        } else if (r2000 && in(c, 290, 299)) {
            out.push_back(static_cast<char>(vyrdxf::ParseLong(v.c_str())));
        } else if (r2000 && in(c, 160, 169)) {
            // 5000000000 needs more than 32 bits and becomes 00 F2 05 2A 01 00 00 00. The shift
            // works on the unsigned value so that a negative number yields its plain bit pattern.
            const int64_t n = vyrdxf::ParseLong(v.c_str());
            for (int k = 0; k < 8; ++k)
                out.push_back(static_cast<char>((static_cast<uint64_t>(n) >> (8 * k)) & 0xFF));
        } else {
            put16(out, static_cast<int>(vyrdxf::ParseLong(v.c_str())));
        }
    }
    return out;
}

Pairs entities(const Pairs& body)
{
    Pairs p{{0, "SECTION"}, {2, "ENTITIES"}};
    p.insert(p.end(), body.begin(), body.end());
    p.push_back({0, "ENDSEC"});
    p.push_back({0, "EOF"});
    return p;
}

// The coordinates get six decimals from std::to_string, enough to keep differences such as 10
// against 10.0005 in the ordering tests. The AcDbText marker has to come before the value, because
// a text without it is not collected.
Pairs textEntity(const std::string& value, double x, double y, const std::string& layer, double z)
{
    return {{0, "TEXT"},
            {100, "AcDbEntity"},
            {8, layer},
            {100, "AcDbText"},
            {10, std::to_string(x)},
            {20, std::to_string(y)},
            {30, std::to_string(z)},
            {1, value}};
}

Pairs r2000Drawing()
{
    // Pairs as "code value", separated by '|', a record a line.
    static const char kPairs[] = R"(0 SECTION|2 HEADER
9 $ACADVER|1 AC1015|9 $ACADMAINTVER|70 6|9 $DWGCODEPAGE|3 ANSI_1252
9 $INSBASE|10 0.0|20 0.0|30 0.0|9 $TDCREATE|40 2451544.5|9 $LWDISPLAY|290 0
9 $XCLIPFRAME|290 1|9 $HANDSEED|5 2000|9 $CMLSTYLE|2 Standard|9 $PSTYLEMODE|290 1
9 $INSUNITS|70 4|0 ENDSEC
0 SECTION|2 CLASSES
0 CLASS|1 ACDBDICTIONARYWDFLT|2 AcDbDictionaryWithDefault|3 ObjectDBX Classes|90 0|280 0|281 0
0 ENDSEC
0 SECTION|2 TABLES
0 TABLE|2 LAYER|5 2|330 0|100 AcDbSymbolTable|70 2
0 LAYER|5 10|330 2|100 AcDbSymbolTableRecord|100 AcDbLayerTableRecord|2 0|70 0|62 7
6 Continuous|290 1|370 -3|390 F
0 LAYER|5 11|330 2|100 AcDbSymbolTableRecord|100 AcDbLayerTableRecord|2 Notes|70 0|62 3
6 Continuous|290 0|370 25|390 F
0 ENDTBL|0 ENDSEC
0 SECTION|2 BLOCKS
0 BLOCK|5 20|330 1F|100 AcDbEntity|8 0|100 AcDbBlockBegin|2 TB|70 0|10 0|20 0|30 0|3 TB
0 TEXT|5 21|330 20|100 AcDbEntity|8 0|420 255|100 AcDbText|10 1|20 1|30 0|40 2.5
1 inside block|100 AcDbText
0 ENDBLK|5 22|330 20|100 AcDbEntity|8 0|100 AcDbBlockEnd
0 ENDSEC
0 SECTION|2 ENTITIES
0 TEXT|5 30|330 1F|100 AcDbEntity|8 Notes|370 -1|420 16711680|430 RED|440 33554687
100 AcDbText|10 0|20 10|30 0|40 2.5|1 Title|100 AcDbText
1001 ACAD|1000 note|1002 {|1070 1|1071 70000|1040 1.5|1010 1|1020 2|1030 3|1004 010203
1005 1A|1002 }
0 MTEXT|5 31|330 1F|100 AcDbEntity|67 0|410 Model|8 Notes|160 5000000000|100 AcDbMText
10 0|20 5|30 0|40 2.5|41 0|71 1|72 5|3 first chunk |1 last\Pline|73 1|44 1.0|441 0
421 65280|431 GREEN|450 1|460 0.5|470 LINEAR|480 2A|481 2B
0 INSERT|5 32|330 1F|100 AcDbEntity|8 0|100 AcDbBlockReference|66 1|2 TB|10 10|20 0|30 0
0 ATTRIB|5 33|330 32|100 AcDbEntity|8 0|100 AcDbText|10 12|20 -1|30 0|40 1|1 attr value
100 AcDbAttribute|2 TAG|70 0|280 0|290 1
0 SEQEND|5 34|330 32|100 AcDbEntity|8 0
0 ENDSEC
0 SECTION|2 OBJECTS
0 DICTIONARY|5 C|330 0|100 AcDbDictionary|281 1|3 ACAD_GROUP|350 D
0 LAYOUT|5 1E|102 {ACAD_REACTORS|330 1A|102 }|330 1A|100 AcDbPlotSettings|1 |2 none_device
4 |6 |40 0|70 1712|72 0|73 0|74 5|7 |75 16|147 1.0|76 0|77 2|78 300|148 0|149 0
100 AcDbLayout|1 Model|70 1|71 0|146 0|13 0|23 0|33 0|330 1F|345 0|346 0
0 ENDSEC
0 EOF)";
    Pairs pairs;
    std::string all(kPairs);
    size_t at = 0;
    while (at < all.size()) {
        // A bar or a line end closes an item, so no value in the table can contain either.
        size_t end = all.find_first_of("|\n", at);
        if (end == std::string::npos)
            end = all.size();
        const std::string item = all.substr(at, end - at);
        const size_t blank = item.find(' ');
        // Only the first blank separates code and value; later ones belong to the value, which is
        // why "3 first chunk " keeps its last blank and joins up as "first chunk last". An empty
        // value still needs its blank, as in "1 ": without one, npos + 1 is 0 and the code itself
        // would become the value.
        pairs.push_back({std::atoi(item.c_str()), item.substr(blank + 1)});
        at = end + 1;
    }
    return pairs;
}

// The binary form here is the one without the R2000 value sizes; a test of an AC1015 binary
// drawing calls binary with r2000 set and passes the bytes to extract.
std::string drawing(Build b, const Pairs& pairs)
{
    return b == Build::Dxf14b ? binary(pairs) : ascii(pairs);
}

namespace {

std::string strip(const std::string& s)
{
    return qftest::withoutUtf8Bom(s);
}

} // namespace

// The records are taken by value, so whatever the pass does with the pointers it gets, the
// caller's copies stay as they were. A run that leaves no output file gives exists false and an
// empty text, which tells it apart from an empty file.
Result extractFile(Build b, const std::string& path, TEXTINFO_V5 ti, VYR_DOCINFO di,
                   OleErrCallback cb)
{
    qftest::TempDir dir;
    const std::string out = dir.file("out.txt");
    Result r;
    r.status = vyrdxf::TextToFile(b, path.c_str(), out.c_str(), &ti, &di, cb);
    r.exists = qftest::fileExists(out);
    r.text = r.exists ? strip(qftest::readFile(out)) : std::string();
    return r;
}

// The directory with the input lives until extractFile has returned; the output goes to a second
// directory that extractFile makes.
Result extract(Build b, const std::string& bytes, TEXTINFO_V5 ti, VYR_DOCINFO di, OleErrCallback cb)
{
    qftest::TempDir dir;
    return extractFile(b, dir.write("in.dxf", bytes), ti, di, cb);
}

Result extractStream(Build b, const std::string& bytes, TEXTINFO_V5 ti, VYR_DOCINFO di,
                     OleErrCallback cb)
{
    qftest::TempDir dir;
    const std::string in = dir.write("in.dxf", bytes);
    std::ostringstream os;
    Result r;
    r.status = vyrdxf::TextToStream(b, in.c_str(), &os, &ti, &di, cb);
    // No output file is involved here, so exists means only that the stream is still in a good
    // state after the pass.
    r.exists = static_cast<bool>(os);
    r.text = strip(os.str());
    return r;
}

// The record is handed on without being cleared, so a test can fill it beforehand and see what the
// pass itself writes.
int properties(Build b, const std::string& bytes, VYR_PROPERTY* prop, TEXTINFO_V5 ti,
               VYR_DOCINFO di)
{
    qftest::TempDir dir;
    const std::string in = dir.write("in.dxf", bytes);
    return vyrdxf::PropertyOf(b, in.c_str(), &ti, prop, &di);
}

std::string fixture(const char* name)
{
    return std::string(QF_DXF_FIXTURES) + "/" + name;
}

} // namespace dxftest
