// Bento TOC walk, name arrays, date values and the worksheet stream reader.
#include "lotus_bento.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vyrlotus {
namespace {

// Walks the table of contents of a Bento container, collects the file ranges of the worksheet
// stream and turns document-information values into text. getBentoData finds the TOC from the
// trailer, decodes its tokens block by block and fills the name arrays that GetObjName later
// matches values against. Matching values go to the docInfo sink or to the objects list, whose
// ranges BentoStream::read joins into one run of bytes. The WK4 form needs two walks with the same
// BentoWalk, pass 0 before pass 1; the .123 form needs a name to come before its use.
constexpr uint64_t kTrailer = 24; // the TOC must end before the last 24 bytes
constexpr uint32_t kBlockSize = 1024;
constexpr size_t kNameMax = 63;
constexpr uint32_t kFirstUserObject = 0x10000;
constexpr uint32_t kTocObject = 1;
constexpr uint32_t kPropLimit = 2;
constexpr uint32_t kPropSmallestId = 3;
constexpr uint32_t kPropTypeName = 23;
constexpr uint32_t kPropPropertyName = 24;
constexpr uint64_t kWalkLimit = 0x80000;
// A document-information value is read up to this many bytes.
constexpr uint64_t kDocInfoMax = 65537;

constexpr char kDocInfoPrefix[] = "Doc Info ";

// Operand bytes of a TOC token, or -1 for a code that ends the walk.
int operandBytes(uint8_t code)
{
    switch (code) {
    case 1:
    case 7:
    case 8:
        return 12;
    case 2:
    case 5:
    case 6:
        return 8;
    case 3:
    case 4:
    case 15:
    case 10:
    case 11:
    case 12:
    case 13:
        return 4;
    case 9:
    case 255:
    case 24:
        return 0;
    default:
        return -1;
    }
}

// In the WK4 form either type name goes with either property name, so type WK3 with FM3 Property
// matches too.
bool isStream(BentoForm form, const char* type, const char* prop)
{
    if (form == BentoForm::k123)
        return std::strcmp(type, "123") == 0 && std::strcmp(prop, "123 Property") == 0;
    return (std::strcmp(type, "WK3") == 0 || std::strcmp(type, "FM3") == 0) &&
           (std::strcmp(prop, "WK3 Property") == 0 || std::strcmp(prop, "FM3 Property") == 0);
}

// 1900 counts as a leap year, as in the 1-2-3 serial calendar, so day 60 is 1900-02-29.
bool isLeap(int y)
{
    return y % 4 == 0 && (y == 1900 || y % 100 != 0 || y % 400 == 0);
}

} // namespace

// The length is compared with what is left after offset, because offset + n could wrap round.
bool BentoMemoryInput::readAt(uint64_t offset, void* buffer, size_t n)
{
    if (offset > size_ || n > size_ - offset)
        return false;
    if (n)
        std::memcpy(buffer, data_ + offset, n);
    return true;
}

// Little-endian whatever the host's byte order: 01 02 00 00 gives 513. The caller must supply four
// readable bytes.
uint32_t getULONG(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The first entry wins when an id occurs twice. The result points into the array's own string, so
// it holds only until the array changes; null means the id has no name.
const char* GetObjName(const NameArray& names, uint32_t id)
{
    for (const auto& n : names)
        if (n.id == id)
            return n.name.c_str();
    return nullptr;
}

// Day 1 is 1900-01-01. The loops compare with > because the remainder is a one-based day: 366
// stays 31 December 1900, and 367 becomes 1 January 1901. The zeroed ten-byte copy lets a short
// value be decoded without reading past its end.
std::string dateA(const uint8_t* value, size_t length)
{
    uint8_t v[10] = {};
    std::memcpy(v, value, std::min<size_t>(length, sizeof v));
    int64_t d = getULONG(v);
    const int hour = v[4] | v[5] << 8, minute = v[6] | v[7] << 8, second = v[8] | v[9] << 8;
    static const int kMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 1900;
    while (d > (isLeap(year) ? 366 : 365)) {
        d -= isLeap(year) ? 366 : 365;
        ++year;
    }
    int month = 0;
    while (month < 11 && d > kMonth[month] + (month == 1 && isLeap(year))) {
        d -= kMonth[month] + (month == 1 && isLeap(year));
        ++month;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4i-%02i-%02i %02i:%02i:%02i", year, month + 1, int(d), hour,
                  minute, second);
    return buf;
}

// A two-byte number is sign-extended, so FF FF gives -1; other lengths use up to four bytes with
// missing high bytes zero, so a single FF gives 255.
std::string docInfoText123(const std::string& name, const std::string& value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(value.data());
    if (name == "Editing Time" || name == "Revisions Count") {
        int v = 0;
        if (value.size() == 2) {
            v = int16_t(p[0] | p[1] << 8);
        } else {
            uint8_t b[4] = {};
            std::memcpy(b, p, std::min<size_t>(value.size(), 4));
            v = int32_t(getULONG(b));
        }
        return std::to_string(v);
    }
    if (name == "Last Printed Date")
        return dateA(p, value.size());
    return value;
}

// Once an object token has been seen, an unknown code or cut-off operands end the walk with status
// 0, and the objects found so far stay in w.
int getBentoData(BentoInput& in, BentoWalk& w)
{
    const uint64_t fileSize = in.size();
    if (fileSize < kTrailer)
        return 3002;
    uint8_t trailer[8];
    if (!in.readAt(fileSize - 8, trailer, sizeof trailer))
        return 3002;
    const uint64_t tocOffset = getULONG(trailer);
    const uint64_t tocSize = getULONG(trailer + 4);
    // Both numbers are 32-bit values held in 64 bits, so the sum cannot wrap; the size test above
    // does the same for the subtraction.
    if (tocOffset + tocSize > fileSize - kTrailer)
        return 3002;
    if (w.form == BentoForm::kWk4 && tocSize == 0)
        return 0;

    std::vector<uint8_t> block(kBlockSize);
    uint64_t remaining = tocSize;
    uint64_t blockLen = std::min<uint64_t>(remaining, kBlockSize);
    remaining -= blockLen;
    if (blockLen == 0)
        return 3002;
    if (!in.readAt(tocOffset, block.data(), blockLen))
        return 3002;
    uint64_t next = tocOffset + blockLen;

    NameArray types, props;
    // Pass 1 of the WK4 form looks names up in those of pass 0, so a name
    // object may follow its use.
    const bool kept = w.form == BentoForm::kWk4 && w.pass == 1;
    const NameArray& lookTypes = kept ? w.keptTypes : types;
    const NameArray& lookProps = kept ? w.keptProps : props;

    uint32_t obj = 0, prop = 0, type = 0, smallest = 0, limit = 0;
    int state = 0;
    // The ids of the last stream segment, and whether a new TOC block began
    // since the last id token: a value that runs on into the next block is
    // still one value.
    uint32_t streamObj = 0, streamProp = 0;
    bool blockRestart = false;
    uint64_t steps = 0;
    uint64_t i = 0;
    int status = 0;
    while (i < blockLen) {
        if (w.walkLimit && ++steps > kWalkLimit) {
            status = 3006;
            break;
        }
        const uint8_t code = block[i];
        // Code 24 moves to the next block, which follows directly in the file: a TOC of 2500 bytes
        // is read as 1024, 1024 and 452. The current ids stay in force. A block that runs out
        // without this code ends the walk with status 0.
        if (code == 24) {
            blockLen = std::min<uint64_t>(remaining, kBlockSize);
            remaining -= blockLen;
            if (blockLen == 0)
                break;
            if (!in.readAt(next, block.data(), blockLen)) {
                status = 3002;
                break;
            }
            next += blockLen;
            i = 0;
            state = 1;
            blockRestart = true;
            continue;
        }
        const int ops = operandBytes(code);
        const uint64_t left = blockLen - i - 1;
        // Codes 2 and 3 replace only some of the three ids, so code 1 has to set them all first.
        if (state == 0 && (code != 1 || left < 12)) {
            if (w.form == BentoForm::kWk4)
                status = 3002;
            break;
        }
        if (ops < 0 || left < uint64_t(ops))
            break;
        const uint8_t* op = block.data() + i + 1;
        i += 1 + uint64_t(ops);
        switch (code) {
        case 1:
            obj = getULONG(op);
            prop = getULONG(op + 4);
            type = getULONG(op + 8);
            state = 1;
            blockRestart = false;
            continue;
        case 2:
            prop = getULONG(op);
            type = getULONG(op + 4);
            state = 1;
            blockRestart = false;
            continue;
        case 3:
            type = getULONG(op);
            state = 1;
            blockRestart = false;
            continue;
        case 10:
        case 11:
        case 12:
        case 13: {
            if (state == 1 && obj == kTocObject) {
                const int bytes = code - 9;
                uint32_t v = getULONG(op);
                // Codes 10 to 13 carry 1 to 4 bytes in a four-byte operand, so code 11 keeps the
                // low 16 bits. Four bytes skip the mask, since a shift by 32 is undefined.
                if (bytes < 4)
                    v &= (uint32_t(1) << (8 * bytes)) - 1;
                if (prop == kPropSmallestId)
                    smallest = v;
                if (prop == kPropLimit)
                    limit = v;
            }
            state = 2;
            continue;
        }
        case 5:
        case 6:
        case 7:
        case 8:
            break;
        default:
            continue;
        }
        // A value segment.
        const uint64_t segOffset = getULONG(op);
        const uint64_t segLength = getULONG(op + (code >= 7 ? 8 : 4));
        const int segState = state;
        state = 2;
        // limit starts at 0, so user objects are skipped until the TOC object has given its limit.
        // The id range includes smallest and excludes limit.
        if (obj == kTocObject || obj < kFirstUserObject || obj < smallest || obj >= limit)
            continue;
        if (prop == kPropTypeName || prop == kPropPropertyName) {
            char name[kNameMax + 1] = {};
            const size_t n = size_t(std::min<uint64_t>(segLength, kNameMax));
            if (!in.readAt(segOffset, name, n)) {
                status = 3002;
                break;
            }
            (prop == kPropTypeName ? types : props).push_back({obj, std::string(name)});
            continue;
        }
        if (w.form == BentoForm::kWk4 && w.pass == 0)
            continue;
        const char* propName = GetObjName(lookProps, prop);
        const char* typeName = GetObjName(lookTypes, type);
        if (!propName || !typeName)
            continue;
        if (w.docInfo && std::strcmp(typeName, "Doc Info Object") == 0 &&
            std::strncmp(propName, kDocInfoPrefix, sizeof kDocInfoPrefix - 1) == 0) {
            // A shorter segment would make the subtraction below wrap.
            if (segLength < 4)
                continue;
            std::string value(size_t(std::min<uint64_t>(segLength - 4, kDocInfoMax)), '\0');
            if (!in.readAt(segOffset + 4, value.data(), value.size())) {
                status = 3002;
                break;
            }
            status = w.docInfo(propName + sizeof kDocInfoPrefix - 1, value);
            if (status)
                break;
            continue;
        }
        if (!isStream(w.form, typeName, propName))
            continue;
        // WK4 reads every matching value as one stream; .123 starts an entry
        // per value. A continuation with no entry yet starts one too.
        const bool sameValue =
            segState == 2 || (blockRestart && obj == streamObj && prop == streamProp);
        // In .123 a second segment with no id token in between sees segState 2 and extends the
        // last entry. A block change sets the state back to 1, so there the remembered ids decide.
        const bool append = !w.objects.empty() && (w.form == BentoForm::kWk4 || sameValue);
        streamObj = obj;
        streamProp = prop;
        if (append)
            w.objects.back().ranges.push_back({segOffset, segLength});
        else
            w.objects.push_back({typeName, {{segOffset, segLength}}});
    }
    if (w.form == BentoForm::kWk4) {
        if (w.pass == 0 && status == 0) {
            w.keptTypes = std::move(types);
            w.keptProps = std::move(props);
        } else if (w.pass == 1) {
            // Released only after the loop, because lookTypes and lookProps refer to these arrays
            // during pass 1.
            w.keptTypes.clear();
            w.keptProps.clear();
        }
    }
    return status;
}

// Continues from seg_ and inSeg_, so a call may cross segment borders: with segments of 10 and 5
// bytes, a read of 12 takes 10, steps on and takes 2. The step count restarts with each call. The
// input and the object are held by reference and must outlive the stream.
size_t BentoStream::read(void* buffer, size_t n)
{
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    uint64_t steps = 0;
    while (done < n) {
        if (walkLimit_ && ++steps > kWalkLimit) {
            status_ = 3006;
            return done;
        }
        if (seg_ >= obj_.ranges.size())
            return done;
        const ObjRange& r = obj_.ranges[seg_];
        if (inSeg_ >= r.length) {
            ++seg_;
            inSeg_ = 0;
            continue;
        }
        const size_t take = size_t(std::min<uint64_t>(r.length - inSeg_, n - done));
        if (!in_.readAt(r.offset + inSeg_, out + done, take))
            return 0;
        inSeg_ += take;
        consumed_ += take;
        done += take;
    }
    return done;
}

} // namespace vyrlotus
