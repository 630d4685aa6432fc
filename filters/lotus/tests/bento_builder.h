// Builds Bento containers as bytes for the tests: data segments first, then
// the TOC tokens, then the 24-byte trailer whose last eight bytes locate it.
#ifndef VYR_LOTUS_BENTO_BUILDER_H
#define VYR_LOTUS_BENTO_BUILDER_H

#include <cstdint>
#include <string>

namespace lotustest {

constexpr uint32_t kTypeId = 0x10001;
constexpr uint32_t kPropId = 0x10002;
constexpr uint32_t kStreamObj = 0x10010;

class BentoBuilder
{
public:
    // Appends bytes to the data area and returns their offset.
    uint32_t put(const std::string& bytes)
    {
        uint32_t off = uint32_t(data_.size());
        data_ += bytes;
        return off;
    }
    void object(uint32_t obj, uint32_t prop, uint32_t type) { tok(1, {obj, prop, type}); }
    void property(uint32_t prop, uint32_t type) { tok(2, {prop, type}); }
    void segment(uint32_t off, uint32_t len) { tok(5, {off, len}); }
    void immediate(uint32_t v) { tok(13, {v}); }
    void raw(const std::string& b) { toc_ += b; }
    // Ends the current 1024-byte TOC block; the next tokens start the next one.
    void endBlock()
    {
        toc_ += char(24);
        while (toc_.size() % 1024)
            toc_ += char(0xEE);
    }
    // The TOC object with its smallest user id and limit.
    void header(uint32_t limit = 0x20000)
    {
        object(1, 2, 0);
        if (limit)
            immediate(limit);
        property(3, 0);
        immediate(0x10000);
    }
    // Names type kTypeId and property kPropId (the texts keep their NUL).
    void names(const std::string& type, const std::string& prop)
    {
        uint32_t t = put(type + '\0'), p = put(prop + '\0');
        object(kTypeId, 23, 0);
        segment(t, uint32_t(type.size() + 1));
        object(kPropId, 24, 0);
        segment(p, uint32_t(prop.size() + 1));
    }
    std::string finish() const
    {
        std::string f = data_;
        uint32_t off = uint32_t(f.size());
        f += toc_;
        f += std::string(16, '\0');
        le(f, off);
        le(f, uint32_t(toc_.size()));
        return f;
    }

private:
    static void le(std::string& s, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s += char(v >> (8 * i));
    }
    void tok(uint8_t code, std::initializer_list<uint32_t> ops)
    {
        toc_ += char(code);
        for (uint32_t v : ops)
            le(toc_, v);
    }
    std::string data_;
    std::string toc_;
};

} // namespace lotustest

#endif
