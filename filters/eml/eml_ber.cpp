// The content a CMS SignedData (RFC 5652) carries inside it, for opaque
// signed messages (RFC 8551 3.5.2). Just enough BER is read to find it:
// the ContentInfo, the SignedData's version and digest algorithms, and its
// encapsulated content's OCTET STRING, whole or in pieces. Certificates
// and signatures behind it are not looked at; the signature is not checked.
#include "eml_ber.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace vyreml {

namespace {

// Constructed strings in pieces inside pieces, and elements skipped inside
// elements: far beyond what a signer writes.
constexpr int kMaxBerDepth = 32;
// Elements looked at in all: a budget against inputs made of millions of
// empty pieces.
constexpr long kMaxBerElements = 1L << 20;

const unsigned char kOidSignedData[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
const unsigned char kOidData[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};

struct Element {
    unsigned char tag = 0; // the identifier octet
    bool indefinite = false;
    size_t header = 0; // bytes of identifier and length
    size_t length = 0; // bytes of content (definite form)
    bool constructed() const { return (tag & 0x20) != 0; }
};

class BerReader
{
public:
    BerReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    // The element at pos, which must end by end; false when it does not fit
    // or uses a form this reader does not take (high tag numbers, lengths
    // beyond 8 bytes, an indefinite primitive element).
    bool element(size_t pos, size_t end, Element& e)
    {
        if (++elements_ > kMaxBerElements || end > size_ || pos >= end || end - pos < 2)
            return false;
        e = Element();
        e.tag = data_[pos];
        if ((e.tag & 0x1F) == 0x1F)
            return false;
        const unsigned char first = data_[pos + 1];
        size_t at = pos + 2;
        if (first == 0x80) {
            if (!e.constructed())
                return false;
            e.indefinite = true;
        } else if (first & 0x80) {
            const size_t bytes = first & 0x7F;
            if (bytes > 8 || end - at < bytes)
                return false;
            uint64_t len = 0;
            for (size_t i = 0; i < bytes; ++i)
                len = len << 8 | data_[at + i];
            at += bytes;
            if (len > end - at)
                return false;
            e.length = static_cast<size_t>(len);
        } else {
            e.length = first;
            if (e.length > end - at)
                return false;
        }
        e.header = at - pos;
        return true;
    }

    // Where the element at pos ends (behind its end-of-contents octets in
    // the indefinite form); 0 when it cannot be read.
    size_t endOf(size_t pos, size_t end, int depth)
    {
        Element e;
        if (depth > kMaxBerDepth || !element(pos, end, e))
            return 0;
        size_t at = pos + e.header;
        if (!e.indefinite)
            return at + e.length;
        for (;;) {
            if (end - at >= 2 && data_[at] == 0 && data_[at + 1] == 0)
                return at + 2;
            const size_t next = endOf(at, end, depth + 1);
            if (next == 0)
                return 0;
            at = next;
        }
    }

    // The children of the constructed element at pos, in order, each with
    // its position; false when one cannot be read. Stops early when visit
    // answers false.
    template <class F> bool children(size_t pos, size_t end, int depth, F&& visit)
    {
        Element e;
        if (depth > kMaxBerDepth || !element(pos, end, e) || !e.constructed())
            return false;
        size_t at = pos + e.header;
        const size_t stop = e.indefinite ? end : at + e.length;
        while (at < stop) {
            if (e.indefinite && stop - at >= 2 && data_[at] == 0 && data_[at + 1] == 0)
                return true;
            Element c;
            if (!element(at, stop, c))
                return false;
            if (!visit(at, c))
                return true;
            const size_t next = endOf(at, stop, depth + 1);
            if (next == 0)
                return false;
            at = next;
        }
        return !e.indefinite; // an indefinite element without its end
    }

    // The bytes of the OCTET STRING at pos: primitive, or constructed of
    // pieces (which may be constructed themselves).
    bool octets(size_t pos, size_t end, int depth, std::string& out)
    {
        Element e;
        if (depth > kMaxBerDepth || !element(pos, end, e) || (e.tag & 0xDF) != 0x04)
            return false;
        if (!e.constructed()) {
            out.append(reinterpret_cast<const char*>(data_ + pos + e.header), e.length);
            return true;
        }
        bool ok = true;
        const bool read = children(pos, end, depth, [&](size_t at, const Element&) {
            ok = octets(at, end, depth + 1, out);
            return ok;
        });
        return read && ok;
    }

    bool oidIs(size_t pos, const Element& e, const unsigned char* oid, size_t n) const
    {
        return e.tag == 0x06 && !e.indefinite && e.length == n &&
               std::memcmp(data_ + pos + e.header, oid, n) == 0;
    }

    // The first n children of the constructed element at pos (fewer when
    // it has fewer); false when they cannot be read.
    bool leading(size_t pos, size_t end, int depth, size_t n,
                 std::vector<std::pair<size_t, Element>>& out)
    {
        out.clear();
        return children(pos, end, depth, [&](size_t at, const Element& e) {
            out.emplace_back(at, e);
            return out.size() < n;
        });
    }

private:
    const unsigned char* data_;
    size_t size_;
    long elements_ = 0;
};

} // namespace

bool signedContentOf(const std::string& ber, std::string& content)
{
    content.clear();
    BerReader r(reinterpret_cast<const unsigned char*>(ber.data()), ber.size());
    const size_t end = ber.size();
    std::vector<std::pair<size_t, Element>> c;
    auto is = [&](size_t i, unsigned char tag) { return c.size() > i && c[i].second.tag == tag; };
    // ContentInfo ::= SEQUENCE { contentType OID, content [0] EXPLICIT ANY }
    Element top;
    if (!r.element(0, end, top) || top.tag != 0x30 || !r.leading(0, end, 0, 2, c) || !is(1, 0xA0) ||
        !r.oidIs(c[0].first, c[0].second, kOidSignedData, sizeof kOidSignedData))
        return false;
    // SignedData ::= SEQUENCE { version INTEGER, digestAlgorithms SET,
    //   encapContentInfo SEQUENCE { eContentType OID,
    //   eContent [0] EXPLICIT OCTET STRING OPTIONAL }, ... }
    if (!r.leading(c[1].first, end, 1, 1, c) || !is(0, 0x30))
        return false;
    if (!r.leading(c[0].first, end, 2, 3, c) || !is(0, 0x02) || !is(1, 0x31) || !is(2, 0x30))
        return false;
    if (!r.leading(c[2].first, end, 3, 2, c) || !is(1, 0xA0) ||
        !r.oidIs(c[0].first, c[0].second, kOidData, sizeof kOidData))
        return false; // detached, or content that is no MIME entity
    if (!r.leading(c[1].first, end, 4, 1, c) || c.empty())
        return false;
    return r.octets(c[0].first, end, 5, content);
}

} // namespace vyreml
