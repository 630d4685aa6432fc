// Document properties: the header record's property chunks (keys named
// "%doc_att_..." and the values that follow them in key-number order) and
// the values it references through the part-offset table, each packed on
// its own. Every value is converted into the caller's set and stored in its
// slot, cut at a character boundary so that the slot keeps its NUL.
#include "xdw_internal.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

namespace vyrxdw {

namespace {

// storeSlot clears this many bytes, so each buffer returned by slotByName or slotByOrder must be
// at least this large.
constexpr size_t kSlot = 1028;

// One collected property chunk.
class PropChunk
{
public:
    PropChunk(int key, size_t pos) : key_(key), pos_(pos) {}
    // Compares keys only; with the stable sort below, chunks of equal key stay in record order.
    static bool Less(const PropChunk& a, const PropChunk& b) { return a.key_ < b.key_; }
    size_t pos() const { return pos_; }
    const std::string& name() const { return name_; }
    void setName(const std::string& n) { name_ = n; }

private:
    int key_;
    size_t pos_;
    std::string name_;
};

// Clears the whole slot first, which removes an older value and supplies the NUL. At most 1027
// bytes may follow: a 2000-byte value goes through CutStr with that limit, a 1027-byte one is
// copied whole.
void storeSlot(Context& c, char* slot, const std::string& converted)
{
    std::memset(slot, 0, kSlot);
    int keep = static_cast<int>(converted.size());
    if (converted.size() > kSlot - 1)
        keep = CutStr(converted.data(), static_cast<int>(converted.size()),
                      static_cast<int>(kSlot - 1), c.textInfo);
    if (keep > 0)
        std::memcpy(slot, converted.data(), static_cast<size_t>(keep));
}

// Names must match exactly. Null means there is no slot, and the caller then drops the value.
char* slotByName(VYR_PROPERTY* prop, const std::string& name)
{
    if (name == "%doc_att_title")
        return prop->title;
    if (name == "%doc_att_subject")
        return prop->subject;
    if (name == "%doc_att_author")
        return prop->author;
    if (name == "%doc_att_keywords")
        return prop->keyword;
    if (name == "%doc_att_comments")
        return prop->comment;
    if (name == "%doc_att_company")
        return prop->company;
    return nullptr;
}

// k is the number of referenced values stored so far; from 5 upward the slot is company.
char* slotByOrder(VYR_PROPERTY* prop, int k)
{
    switch (k) {
    case 0:
        return prop->title;
    case 1:
        return prop->subject;
    case 2:
        return prop->author;
    case 3:
        return prop->keyword;
    case 4:
        return prop->comment;
    default:
        return prop->company;
    }
}

// One referenced value: its packed text in the container, expanded,
// converted and stored in the next slot.
int propDeal64(uint32_t offset, Context& c, VYR_PROPERTY* prop)
{
    std::string rec;
    if (offset == 0 || !readContainerElement(c, offset, rec))
        return QF_ERR_IO;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(rec.data());
    const size_t n = rec.size();
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t p = 0;
    // Looks for the first non-empty 0x82 or 0x86 element whose value starts below 0x80. A first
    // byte of 0x80 or more is taken as a nested element, and the walk goes on inside it.
    while (p < n) {
        size_t hdr;
        uint64_t v;
        bool open;
        if (!lengthAt(b, n, p + 1, c.orderB, &hdr, &v, &open) || n - p - 1 - hdr < v)
            break;
        const size_t vp = p + 1 + hdr;
        if ((b[p] == 0x82 || b[p] == 0x86) && v > 0) {
            if (b[vp] < 0x80) {
                data = b + vp;
                size = static_cast<size_t>(v);
                break;
            }
            p = vp;
            continue;
        }
        // An open element gives no length to skip by, so the walk enters it.
        p = open ? vp : vp + static_cast<size_t>(v);
    }
    if (!data)
        return QF_ERR_OPEN_INPUT;
    std::string text;
    // The walk above gathers no expanded size, so 0 is passed, where the page code passes the size
    // it knows.
    if (expandPart(c, data, size, text, 0) != 0)
        return QF_ERR_DECOMPRESS;
    std::string converted;
    TransUCSChar(c, text.data(), text.size(), c.textIsUtf16, converted);
    storeSlot(c, slotByOrder(prop, c.propValueCount), converted);
    // Counted only after a value is stored, so a failed reference leaves its slot for the next
    // one.
    ++c.propValueCount;
    return QF_OK;
}

// Receives the callbacks of walkHeaderRecord. References are resolved during the walk, while
// chunks are only noted, since they must be sorted before names and values can be paired. It keeps
// a bare pointer to the record, which must outlive it.
struct Collector : HeaderHooks {
    Context& c;
    VYR_PROPERTY* prop;
    const uint8_t* rec;
    std::vector<PropChunk> chunks;
    int pending = 0;
    Collector(Context& cc, VYR_PROPERTY* p, const uint8_t* r) : c(cc), prop(p), rec(r) {}
    // The third tag byte is the key; the walker has checked that position pos + 3 exists before it
    // calls this.
    void chunk(size_t pos) override { chunks.emplace_back(rec[pos + 2], pos); }
    void reference(uint32_t index) override
    {
        pending =
            index < c.partOffsets.size() ? propDeal64(c.partOffsets[index], c, prop) : QF_ERR_IO;
    }
};

} // namespace

int dealproflag_deal(const uint8_t* b, size_t n, Context& c, VYR_PROPERTY* prop)
{
    Collector col(c, prop, b);
    const int walked = walkHeaderRecord(b, n, c, &col);
    if (walked != QF_OK)
        return walked;
    std::stable_sort(col.chunks.begin(), col.chunks.end(), PropChunk::Less);
    // Names still waiting for a value, oldest first: each value goes to the front name.
    std::deque<PropChunk> keys;
    bool utf16 = false;
    for (PropChunk& ch : col.chunks) {
        const size_t pos = ch.pos();
        if (pos + 3 >= n)
            continue;
        const uint8_t L = b[pos + 3];
        size_t hdr;
        uint64_t t;
        if (!lengthAt(b, n, pos + 3, c.orderB, &hdr, &t) || n - pos - 3 - hdr < t)
            continue;
        const uint8_t* v = b + pos + 3 + hdr;
        bool isValue = true;
        if (L != 0 && t > 0 && v[0] == '%') {
            char name[32] = {0};
            // A zero second byte marks a two-byte string, and every other byte is kept:
            // "%doc_att_title" takes 28 bytes and gives 14 characters. Longer names than the
            // buffer holds stay empty and so match nothing.
            if (L >= 2 && t >= 2 && v[1] == 0) {
                if (L / 2 < 32 && t >= L)
                    for (size_t k = 0; k < L / 2u; ++k)
                        name[k] = static_cast<char>(v[2 * k]);
                // Stays in force for the values that follow, until another chunk starting with '%'
                // sets it again.
                utf16 = true;
            } else {
                if (L < 32 && t >= L)
                    std::memcpy(name, v, L);
                utf16 = false;
            }
            const std::string nm(name);
            if (nm.size() > 9 && nm.compare(0, 9, "%doc_att_") == 0) {
                ch.setName(nm);
                keys.push_back(ch);
                isValue = false;
            }
        } else if (L == 2 && t > 0 && v[0] < 0x20) {
            // A two-byte value starting with a control byte is no text, and it must not use up a
            // waiting name.
            isValue = false;
        }
        if (!isValue || keys.empty())
            continue;
        std::string converted;
        if (t > 0)
            TransUCSChar(c, v, static_cast<size_t>(t), utf16 ? 1 : 0, converted);
        if (char* slot = slotByName(prop, keys.front().name()))
            storeSlot(c, slot, converted);
        // The name is used up even when it has no slot, or later values would be paired with the
        // wrong names.
        keys.pop_front();
    }
    return col.pending;
}

// The slots are filled from the first record; the second is read only to check that it carries a
// page count other than zero, so an error can still come back after values were stored.
int GetXdwProperty(Context& c, const std::string& stream, VYR_PROPERTY* prop)
{
    size_t pos = 0;
    const uint8_t* rec;
    size_t len;
    int rc = readStreamRecord(stream, pos, c.orderB, &rec, &len);
    if (rc != QF_OK)
        return rc;
    if ((rc = dealproflag_deal(rec, len, c, prop)) != QF_OK)
        return rc;
    if ((rc = readStreamRecord(stream, pos, c.orderB, &rec, &len)) != QF_OK)
        return rc;
    return XDWdeal_lastmid_a_Proper(rec, len, c);
}

} // namespace vyrxdw
