// The Bento container both 1-2-3 filters read their workbook from: a table of
// contents (TOC) located by the file's last eight bytes, whose tokens name
// objects, properties and types and place each property value in one or more
// segments of the file.
#ifndef VYR_LOTUS_BENTO_H
#define VYR_LOTUS_BENTO_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vyrlotus {

// Random access to the container file.
class BentoInput
{
public:
    virtual ~BentoInput() = default;
    virtual uint64_t size() const = 0;
    // Reads exactly n bytes at offset; false when they are not all there.
    virtual bool readAt(uint64_t offset, void* buffer, size_t n) = 0;
};

// A BentoInput over bytes in memory.
class BentoMemoryInput : public BentoInput
{
public:
    BentoMemoryInput(const void* data, size_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(size)
    {}
    uint64_t size() const override { return size_; }
    bool readAt(uint64_t offset, void* buffer, size_t n) override;

private:
    const uint8_t* data_;
    size_t size_;
};

struct ObjRange {
    uint64_t offset;
    uint64_t length;
};

// One value found in the walk: the worksheet stream, its segments in TOC order.
struct ObjNode {
    std::string name; // the value's type name
    std::vector<ObjRange> ranges;
};

struct NameNode {
    uint32_t id;
    std::string name;
};
using NameArray = std::vector<NameNode>;

enum class BentoForm { k123, kWk4 };

// Receives a document-information value: the property name after "Doc Info "
// and the value's bytes after its first four. A non-zero return ends the walk.
using DocInfoSink = std::function<int(const std::string& name, const std::string& value)>;

struct BentoWalk {
    BentoForm form = BentoForm::k123;
    int pass = 1;                 // WK4: 0 collects the names, 1 reads with them
    bool walkLimit = false;       // Option 0x20000
    DocInfoSink docInfo;          // set to read the document information
    std::vector<ObjNode> objects; // kept across walks of one call
    // WK4: names kept from pass 0 for the lookups of pass 1.
    NameArray keptTypes;
    NameArray keptProps;
};

// Walks the TOC. Returns 0, 3002 for a damaged container, 3006 past the walk
// limit, or the sink's status; memory exhaustion throws std::bad_alloc.
int getBentoData(BentoInput& in, BentoWalk& walk);

uint32_t getULONG(const uint8_t* bytes);
const char* GetObjName(const NameArray& names, uint32_t id);

// The 10-byte date value (day, hour, minute, second) as
// "YYYY-MM-DD hh:mm:ss"; missing bytes count as zero.
std::string dateA(const uint8_t* value, size_t length);

// The text of a .123 document-information value.
std::string docInfoText123(const std::string& name, const std::string& value);

// Reads the worksheet stream: the segments of one object in order.
class BentoStream
{
public:
    BentoStream(BentoInput& in, const ObjNode& obj, bool walkLimit)
        : in_(in), obj_(obj), walkLimit_(walkLimit)
    {}
    // Bytes read (fewer at the stream's end, 0 on a short read of the file);
    // status() is 3006 when the walk limit stopped it.
    size_t read(void* buffer, size_t n);
    int status() const { return status_; }
    uint64_t position() const { return consumed_; }

private:
    BentoInput& in_;
    const ObjNode& obj_;
    bool walkLimit_;
    size_t seg_ = 0;
    uint64_t inSeg_ = 0;
    uint64_t consumed_ = 0;
    int status_ = 0;
};

} // namespace vyrlotus

#endif
