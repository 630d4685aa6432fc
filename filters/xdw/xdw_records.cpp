// The walk of the expanded record stream: records ('b', length, content),
// the header and page-count records, the page section (page, object header
// and object body records) and the trailing sections with the attachments.
// Every element's length is checked against the record before its value is
// touched; an element that runs past its record ends the walk with 3000.
#include "xdw_internal.h"

#include <cstring>

namespace vyrxdw {

namespace {

// How an element's length moves the walk on.
enum class Step {
    Skip,        // past the value; a length byte 0x80 counts as 128 bytes
    ShortOrInto, // a short length skips the value, a long one steps into it
    Ber,         // past the value; 0x80 (no length) steps into it
    Plain        // the length byte as a plain count
};

// The position after the element at p with a tag of t bytes; false when the
// element runs past n.
bool nextElement(const uint8_t* b, size_t n, size_t p, size_t t, int orderB, Step s, size_t* next)
{
    // The length byte itself must lie inside the record; this also keeps the subtractions below
    // from wrapping.
    if (p + t >= n)
        return false;
    const size_t lp = p + t;
    const uint8_t l = b[lp];
    // With p = 10, a one-byte tag and a length byte of 5, the length sits at 11, the value at 12
    // to 16, and the next element at 17.
    if (s == Step::Plain || l <= 0x80) {
        if (l == 0x80 && s == Step::Ber) {
            *next = lp + 1;
            return true;
        }
        if (n - lp - 1 < l)
            return false;
        *next = lp + 1 + l;
        return true;
    }
    size_t hdr;
    uint64_t v;
    if (!lengthAt(b, n, lp, orderB, &hdr, &v))
        return false;
    // The value has to fit even when the walk only steps into it. hdr counts the length byte and
    // the bytes that extend it.
    if (n - lp - hdr < v)
        return false;
    *next = s == Step::ShortOrInto ? lp + hdr : lp + hdr + static_cast<size_t>(v);
    return true;
}

// The value of the element at p with a tag of t bytes (short or long length).
bool valueOf(const uint8_t* b, size_t n, size_t p, size_t t, int orderB, size_t* vpos, size_t* vlen)
{
    // vpos and vlen are written only on success, so callers must test the result before they use
    // them.
    size_t hdr;
    uint64_t v;
    if (p + t >= n || !lengthAt(b, n, p + t, orderB, &hdr, &v))
        return false;
    if (n - p - t - hdr < v)
        return false;
    *vpos = p + t + hdr;
    *vlen = static_cast<size_t>(v);
    return true;
}

// A page number or count value: a count byte and an integer, the 16-bit
// integer when the value is three bytes with the count 2, else the last byte.
uint32_t smallNumber(const uint8_t* v, size_t len, int orderB)
{
    // An empty value reads as 0, which pageValid refuses as a page number.
    if (len == 0)
        return 0;
    // The bytes 2, 0, 5 are read as a 16-bit integer in the order orderB selects; the bytes 1, 7
    // simply give 7.
    if (len == 3 && v[0] == 2)
        return lengthField(v + 1, 2, orderB);
    return v[len - 1];
}

// A count byte n (1..4) and an n-byte integer.
bool countedInteger(const uint8_t* v, size_t len, int orderB, uint32_t* out)
{
    // The count must be backed by enough bytes: 2 with two bytes after it passes, 3 with two bytes
    // fails. On failure out is left alone, so callers preset it.
    if (len < 1 || v[0] < 1 || v[0] > 4 || len - 1 < v[0])
        return false;
    *out = lengthField(v + 1, v[0], orderB);
    return true;
}

// Swapping with an empty vector gives the memory back, which clear() would not do. The object
// counters of the page stay as they were.
void releaseObjects(PageInfo& p)
{
    std::vector<XdwObject>().swap(p.objects);
    p.allocated = false;
}

// Only one page's objects are kept at a time: a page is finished before the
// next page record is read.
void allocateObjects(Context& c, int page, uint32_t count)
{
    for (PageInfo& other : c.pages)
        if (other.allocated)
            releaseObjects(other);
    PageInfo& p = c.pages[static_cast<size_t>(page - 1)];
    // Only the low 16 bits of the count are kept, so the vector never grows past 65535 objects.
    // The caller must have checked page with pageValid, as it is used as an index here.
    p.objectCount = static_cast<uint16_t>(count);
    p.objects.assign(p.objectCount, XdwObject());
    p.allocated = true;
}

// Pages count from 1, and 0 stands for no current page. A negative number cast to unsigned becomes
// too large and is refused as well.
bool pageValid(const Context& c, uint32_t page)
{
    return page >= 1 && page <= c.pages.size();
}

// Walks the second record (and the page-count part of a section-end
// record): section-end marks (when counting) and the page count.
int walkCountRecord(const uint8_t* b, size_t n, size_t p, Context& c, bool count,
                    uint32_t* pageCount, bool* found)
{
    *found = false;
    // p is 0 for the second record, and 3 for a section-end record, whose kind element has been
    // read already.
    while (p < n) {
        const uint8_t t = b[p];
        size_t next;
        if (t == 0x80) {
            if (n - p < 3)
                return QF_ERR_IO;
            // Callers that have counted the mark themselves pass count as false, or it would be
            // counted twice.
            if (count && b[p + 2] == 1)
                ++c.sectionEnds;
            p += 3;
            continue;
        }
        // A missing second byte reads as 0, so a tag cut off at the end matches no longer form and
        // nextElement then refuses it.
        const uint8_t s = p + 1 < n ? b[p + 1] : 0;
        // The three-byte tag has to be tested before the general 0x9F 0x8F case below, which would
        // step over the page count unread. If several counts occur, the last one stands.
        if (t == 0x9F && s == 0x8F && p + 2 < n && b[p + 2] == 0x51) {
            size_t vp, vl;
            if (!valueOf(b, n, p, 3, c.orderB, &vp, &vl))
                return QF_ERR_IO;
            *pageCount = smallNumber(b + vp, vl, c.orderB);
            *found = true;
            if (!nextElement(b, n, p, 3, c.orderB, Step::ShortOrInto, &next))
                return QF_ERR_IO;
        } else if (t == 0x9F && s == 0x33) {
            if (!nextElement(b, n, p, 2, c.orderB, Step::Skip, &next))
                return QF_ERR_IO;
        } else if (t == 0x9F && s == 0x8F) {
            if (!nextElement(b, n, p, 3, c.orderB, Step::ShortOrInto, &next))
                return QF_ERR_IO;
        } else if (t < 0x70) {
            if (!nextElement(b, n, p, 1, c.orderB, Step::ShortOrInto, &next))
                return QF_ERR_IO;
        } else {
            if (!nextElement(b, n, p, 1, c.orderB, Step::Skip, &next))
                return QF_ERR_IO;
        }
        p = next;
    }
    return QF_OK;
}

// Page record (kind 2 of the page section).
int XDWdeal_lastmid2(const uint8_t* b, size_t n, Context& c)
{
    // The page number and the object count may come in either order. Each is remembered in the
    // context, and whichever comes second allocates the objects; XDWtype clears the count before
    // each page record.
    c.pageNumberSeen = 0;
    size_t p = 3;
    while (p < n) {
        const uint8_t t = b[p];
        const uint8_t s = p + 1 < n ? b[p + 1] : 0;
        const uint8_t u = p + 2 < n ? b[p + 2] : 0;
        size_t next;
        size_t vp, vl;
        if (t == 0x9F && s == 0x8F && (u == 0x51 || u == 0x52)) {
            if (!valueOf(b, n, p, 3, c.orderB, &vp, &vl))
                return QF_ERR_IO;
            uint32_t count = 0;
            // A malformed value leaves the count at 0, and the walk goes on.
            countedInteger(b + vp, vl, c.orderB, &count);
            c.pageObjectCount = count;
            if (pageValid(c, static_cast<uint32_t>(c.currentPage))) {
                c.pages[static_cast<size_t>(c.currentPage - 1)].objectCount =
                    static_cast<uint16_t>(count);
                if (c.pageNumberSeen)
                    allocateObjects(c, c.currentPage, count);
            }
            if (!nextElement(b, n, p, 3, c.orderB, Step::ShortOrInto, &next))
                return QF_ERR_IO;
        } else if (t == 0x83) {
            if (!valueOf(b, n, p, 1, c.orderB, &vp, &vl))
                return QF_ERR_IO;
            const uint32_t page = smallNumber(b + vp, vl, c.orderB);
            // A number outside the page table sets the current page to 0; pageValid then fails, so
            // later steps leave the table alone until a valid number comes.
            c.currentPage = pageValid(c, page) ? static_cast<int>(page) : 0;
            if (c.currentPage) {
                PageInfo& pi = c.pages[static_cast<size_t>(c.currentPage - 1)];
                pi.pageNo = static_cast<uint16_t>(page);
                c.pageNumberSeen = 1;
                // The count came first; otherwise it is still 0 here and the branch above
                // allocates once it is read.
                if (c.pageObjectCount != 0)
                    allocateObjects(c, c.currentPage, c.pageObjectCount);
            }
            if (!nextElement(b, n, p, 1, c.orderB, Step::ShortOrInto, &next))
                return QF_ERR_IO;
        } else if (t == 0xDF && s == 0x8F) {
            if (!valueOf(b, n, p, 3, c.orderB, &vp, &vl))
                return QF_ERR_IO;
            uint32_t f = 0, g = 0;
            size_t q;
            // The end of the value is given as the limit, so that sub-elements are looked for
            // inside this element only. A missing 0x82 leaves the size at 0.
            if (subInteger(b, vp + vl, vp, 0x81, c.orderB, &f, &q)) {
                size_t q2;
                subInteger(b, vp + vl, q, 0x82, c.orderB, &g, &q2);
                if (XdwObject* o = currentObjectOf(c)) {
                    // A part reference takes the place of inline data read before it.
                    o->hasInline = false;
                    o->inlineData.clear();
                    o->partOffset = partEntry(c, f);
                    o->partSize = g;
                }
                // Remembered as the default for the next object body that brings neither inline
                // data nor an index of its own.
                c.nextPartIndex = f + 1;
            }
            next = vp + vl;
        } else if (t == 0x9F && (s == 0x33 || s < 0x8F)) {
            if (!nextElement(b, n, p, 2, c.orderB, Step::ShortOrInto, &next))
                return QF_ERR_IO;
        } else if (t == 0x9F && s == 0x8F) {
            if (!nextElement(b, n, p, 3, c.orderB, Step::ShortOrInto, &next))
                return QF_ERR_IO;
        } else {
            if (!nextElement(b, n, p, 1, c.orderB, Step::ShortOrInto, &next))
                return QF_ERR_IO;
        }
        p = next;
    }
    return QF_OK;
}

// Object header (kind 3).
int XDWdeal_childmid(const uint8_t* b, size_t n, Context& c)
{
    size_t p = 3;
    while (p < n) {
        const uint8_t t = b[p];
        const uint8_t s = p + 1 < n ? b[p + 1] : 0;
        size_t next, vp, vl;
        if (t == 0x9F && s == 0x34) {
            if (!nextElement(b, n, p, 2, c.orderB, Step::Plain, &next))
                return QF_ERR_IO;
            // Two tag bytes and one length byte come before the value, because Step::Plain reads
            // the length as a single byte.
            vp = p + 3;
            const size_t end = next;
            size_t q = vp;
            // Pairs of counted integers, each pair followed by one byte.
            while (q < end) {
                const uint8_t k = b[q];
                // A bad count ends the pairs without failing the record; a placement already taken
                // from an earlier pair stays.
                if (k < 1 || k > 4 || end - q - 1 < k)
                    break;
                const uint32_t x = lengthField(b + q + 1, k, c.orderB);
                size_t r = q + 1 + k;
                if (r >= end)
                    break;
                const uint8_t m = b[r];
                if (m < 1 || m > 4 || end - r - 1 < m)
                    break;
                const uint32_t y = lengthField(b + r + 1, m, c.orderB);
                if (XdwObject* o = currentObjectOf(c)) {
                    // A coordinate stored in one byte does not change the placement; only wider
                    // ones are taken over.
                    if (k > 1)
                        o->placeX = static_cast<int32_t>(x);
                    if (m > 1)
                        o->placeY = static_cast<int32_t>(y);
                }
                // Steps over the second integer and the byte after the pair. With two-byte
                // coordinates a pair takes 3 + 3 + 1 = 7 bytes.
                q = r + 1 + m + 1;
            }
        } else if (t == 0x83) {
            if (!valueOf(b, n, p, 1, c.orderB, &vp, &vl))
                return QF_ERR_IO;
            const uint32_t page = smallNumber(b + vp, vl, c.orderB);
            // An object header can name its page too, and the rest of this record then belongs to
            // that page.
            c.currentPage = pageValid(c, page) ? static_cast<int>(page) : 0;
            if (!nextElement(b, n, p, 1, c.orderB, Step::Ber, &next))
                return QF_ERR_IO;
        } else if (t == 0x9F && s == 0x33) {
            if (!nextElement(b, n, p, 2, c.orderB, Step::Plain, &next))
                return QF_ERR_IO;
        } else if (t == 0x9F && s == 0x8F && p + 2 < n && b[p + 2] == 0x51) {
            if (!nextElement(b, n, p, 3, c.orderB, Step::ShortOrInto, &next))
                return QF_ERR_IO;
        } else if (t == 0x9F && s < 0x8F) {
            if (!nextElement(b, n, p, 2, c.orderB, Step::Ber, &next))
                return QF_ERR_IO;
        } else {
            if (!nextElement(b, n, p, 1, c.orderB, Step::Ber, &next))
                return QF_ERR_IO;
        }
        p = next;
    }
    return QF_OK;
}

// The objects of the page just finished are not needed any more.
void releasePage(Context& c)
{
    if (pageValid(c, static_cast<uint32_t>(c.currentPage)))
        releaseObjects(c.pages[static_cast<size_t>(c.currentPage - 1)]);
}

// A count of 0 is refused before anything is changed. Otherwise all page entries are replaced by
// fresh ones, so text still wanted from the old table must be written before this call.
int rebuildPageTable(Context& c, uint32_t count)
{
    if (count == 0)
        return QF_ERR_FORMAT;
    c.pageCount = count;
    std::vector<PageInfo>().swap(c.pages);
    c.pages.resize(count);
    return QF_OK;
}

// Reads one record: 3000 when it does not begin with 'b'; short content
// gives shortStatus (0 keeps what is there).
int readRecord(const std::string& s, size_t& pos, int orderB, int shortStatus, const uint8_t** rec,
               size_t* len)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(s.data());
    const size_t n = s.size();
    // Both the 'b' and a length byte must be there. On an error pos is not moved.
    if (pos >= n || b[pos] != 'b' || pos + 1 >= n)
        return QF_ERR_IO;
    const uint8_t l = b[pos + 1];
    size_t hdr = 1;
    uint64_t v = l;
    if (l >= 0x81 && l <= 0x84) {
        if (!lengthAt(b, n, pos + 1, orderB, &hdr, &v))
            return QF_ERR_IO;
    } else if (l > 0x84) {
        // Longer length forms are taken as an empty record: pos moves on by two bytes, and kindOf
        // gives -1 for it. A byte of 0x80 is not caught here and counts as 128.
        v = 0;
    }
    const size_t start = pos + 1 + hdr;
    const size_t avail = n - start;
    if (v > avail) {
        // With 300 bytes announced and 120 left, a caller with a shortStatus gets that status,
        // while one passing 0 gets the 120 bytes. With nothing left even the latter fails, so its
        // loop cannot run on at the end of the stream.
        if (shortStatus != 0 || avail == 0)
            return shortStatus != 0 ? shortStatus : QF_ERR_IO;
        v = avail;
    }
    *rec = b + start;
    *len = static_cast<size_t>(v);
    pos = start + static_cast<size_t>(v);
    return QF_OK;
}

int kindOf(const uint8_t* rec, size_t len)
{
    // The record must open with the element 0x80, 1, kind. That is why the record readers start at
    // position 3. Anything else gives -1, which the callers pass over.
    if (len < 3 || rec[0] != 0x80 || rec[1] != 1)
        return -1;
    return rec[2];
}

int finishPage(Context& c)
{
    // The objects are released even when writing fails, and the first error is still the one
    // returned.
    const int rc = dealpageoutline(c);
    releasePage(c);
    return rc;
}

int XDWtype(const std::string& s, size_t& pos, Context& c)
{
    const uint8_t* rec;
    size_t len;
    int rc = readRecord(s, pos, c.orderB, QF_ERR_READ, &rec, &len);
    if (rc != QF_OK)
        return rc;
    switch (kindOf(rec, len)) {
    case 1: {
        // Counted here, so walkCountRecord is told below not to count the same mark.
        ++c.sectionEnds;
        if (c.pageCount == 0)
            return QF_OK;
        // No page record follows the last page, so its text has to be written here, before
        // rebuildPageTable discards the objects. A pageWanted of -1 stands for all pages.
        if (c.pageWanted == -1 || (c.pageWanted > 0 && c.pageWanted == c.pageRecords))
            rc = finishPage(c);
        else
            releasePage(c);
        if (rc != QF_OK)
            return rc;
        uint32_t count = 0;
        bool found = false;
        rc = walkCountRecord(rec, len, 3, c, false, &count, &found);
        if (rc != QF_OK)
            return rc;
        return rebuildPageTable(c, found ? count : c.pageCount);
    }
    case 2:
        // The object and its count start over with each page, but currentPage must still name the
        // previous page until that page has been finished below.
        c.currentObject = 0;
        ++c.pageRecords;
        c.pageObjectCount = 0;
        // A page is known to be complete only when the next page record arrives. The first record
        // has no page before it.
        if (c.pageRecords > 1 && pageValid(c, static_cast<uint32_t>(c.currentPage))) {
            if (c.pageWanted == -1) {
                rc = finishPage(c);
            } else if (c.pageWanted > 0 && c.pageWanted == c.pageRecords - 1) {
                rc = finishPage(c);
                // The wanted page is done. Raising the count lets the loop in GetXDWoutlin leave
                // the page section without reading the remaining pages.
                ++c.sectionEnds;
            } else {
                releasePage(c);
            }
            if (rc != QF_OK)
                return rc;
        }
        return XDWdeal_lastmid2(rec, len, c);
    case 3:
        if (pageValid(c, static_cast<uint32_t>(c.currentPage))) {
            PageInfo& p = c.pages[static_cast<size_t>(c.currentPage - 1)];
            // Stops at the largest 16-bit value instead of wrapping to 0. It may still exceed the
            // objects allocated, so dealpageoutline takes the smaller of the two.
            if (p.objectsSeen < 0xFFFF)
                ++p.objectsSeen;
        }
        // Moved on before the header is read, so that its placement goes to the new object and not
        // to the one before.
        ++c.currentObject;
        return XDWdeal_childmid(rec, len, c);
    case 4:
        return XDWdeal_main(rec, len, c);
    default:
        return QF_OK;
    }
}

// Reads one record of the trailing sections. Unlike XDWtype it accepts content cut off by the end
// of the stream, and it has no case for object headers.
int XDWtype_3(const std::string& s, size_t& pos, Context& c)
{
    const uint8_t* rec;
    size_t len;
    int rc = readRecord(s, pos, c.orderB, 0, &rec, &len);
    if (rc != QF_OK)
        return rc;
    switch (kindOf(rec, len)) {
    case 1:
        ++c.sectionEnds;
        return QF_OK;
    case 2: {
        c.currentObject = 0;
        ++c.pageRecords;
        c.pageObjectCount = 0;
        bool pending = false;
        rc = XDWdeal_lastmid2_save(rec, len, c, &pending);
        // When the record is reported as pending, dealwithType3 is left out and the walk goes on
        // with the next record.
        if (rc != QF_OK || pending)
            return rc;
        return dealwithType3(c);
    }
    case 4:
        return XDWdeal_main(rec, len, c);
    default:
        return QF_OK;
    }
}

} // namespace

// Serves two callers. Without hooks it only keeps the counters up to date; with hooks it also
// reports property chunks and part references, and steps over long chunks whole instead of going
// into them.
int walkHeaderRecord(const uint8_t* b, size_t n, Context& c, HeaderHooks* hooks)
{
    size_t p = 0;
    while (p < n) {
        const uint8_t t = b[p];
        if (t == 0x80) {
            if (n - p < 3)
                return QF_ERR_IO;
            if (b[p + 2] == 1)
                ++c.sectionEnds;
            p += 3;
            continue;
        }
        if (p + 1 >= n)
            return QF_ERR_IO;
        const uint8_t s = b[p + 1];
        size_t next;
        bool ok;
        if (t < 0x70) {
            if (s <= 0x80) {
                ok = nextElement(b, n, p, 1, c.orderB, Step::Skip, &next);
            } else {
                // The low bits give the number of length bytes, and only these are skipped: for
                // 0x82 the walk goes on at p + 4, inside the value.
                next = p + 2 + (s - 0x80);
                ok = next <= n;
            }
        } else if (t <= 0x9E) {
            ok = nextElement(b, n, p, 1, c.orderB, Step::Skip, &next);
        } else if (t == 0x9F && s < 0x8F) {
            ok = nextElement(b, n, p, 2, c.orderB, Step::Skip, &next);
        } else if (t == 0x9F && s == 0x8F) {
            if (p + 3 >= n)
                return QF_ERR_IO;
            const uint8_t l = b[p + 3];
            if (hooks) {
                if (p + 2 >= n)
                    return QF_ERR_IO;
                // Only the position is passed on, before the length is checked, so the receiver
                // has to check the value again when it reads it.
                hooks->chunk(p);
                ok = nextElement(b, n, p, 3, c.orderB, Step::Skip, &next);
            } else if (l <= 0x80) {
                ok = nextElement(b, n, p, 3, c.orderB, Step::Skip, &next);
            } else {
                // Skips the three tag bytes, the length byte and the bytes extending it, so the
                // elements inside the chunk are walked as well.
                next = p + 4 + (l - 0x80);
                ok = next <= n;
            }
        } else if (t == 0x9F) {
            ok = nextElement(b, n, p, 1, c.orderB, Step::Skip, &next);
        } else if (t == 0xDF && s == 0x8F) {
            size_t vp, vl;
            ok = valueOf(b, n, p, 3, c.orderB, &vp, &vl) &&
                 nextElement(b, n, p, 3, c.orderB, Step::Skip, &next);
            uint32_t i;
            size_t q;
            if (ok && subInteger(b, vp + vl, vp, 0x81, c.orderB, &i, &q)) {
                if (hooks)
                    hooks->reference(i);
                c.nextPartIndex = i + 1;
            }
        } else if (s >= 0x8F) {
            // For the remaining tags the second byte decides the size: from 0x8F on the tag has
            // three bytes, below that two.
            ok = nextElement(b, n, p, 3, c.orderB, Step::Skip, &next);
        } else {
            ok = nextElement(b, n, p, 2, c.orderB, Step::Skip, &next);
        }
        if (!ok)
            return QF_ERR_IO;
        p = next;
    }
    return QF_OK;
}

int dealproflag(const uint8_t* b, size_t n, Context& c)
{
    return walkHeaderRecord(b, n, c, nullptr);
}

// A record without a page count leaves count at 0, so both a missing count and a zero one end as
// QF_ERR_FORMAT.
int XDWdeal_lastmid_a_Proper(const uint8_t* b, size_t n, Context& c)
{
    uint32_t count = 0;
    bool found = false;
    const int rc = walkCountRecord(b, n, 0, c, false, &count, &found);
    if (rc != QF_OK)
        return rc;
    return count == 0 ? QF_ERR_FORMAT : QF_OK;
}

int readStreamRecord(const std::string& s, size_t& pos, int orderB, const uint8_t** rec,
                     size_t* len)
{
    return readRecord(s, pos, orderB, QF_ERR_IO, rec, len);
}

// The order is fixed: the header sets the first part index, the second record sizes the page
// table, and only then can page records be read. Section-end marks from every step add to one
// counter, which decides when each loop stops.
int GetXDWoutlin(Context& c, const std::string& s)
{
    size_t pos = 0;
    // The header record: its section-end marks and part reference.
    {
        const uint8_t* rec;
        size_t len;
        int rc = readRecord(s, pos, c.orderB, QF_ERR_IO, &rec, &len);
        if (rc != QF_OK)
            return rc;
        // A header shorter than 13 bytes is not walked, and this is no error.
        if (len >= 13 && (rc = dealproflag(rec, len, c)) != QF_OK)
            return rc;
    }
    // The second record: the page count.
    {
        const uint8_t* rec;
        size_t len;
        int rc = readRecord(s, pos, c.orderB, QF_ERR_IO, &rec, &len);
        if (rc != QF_OK)
            return rc;
        uint32_t count = 0;
        bool found = false;
        if ((rc = walkCountRecord(rec, len, 0, c, true, &count, &found)) != QF_OK)
            return rc;
        // If the record held no page count, count is still 0 and the walk ends here with
        // QF_ERR_FORMAT.
        if ((rc = rebuildPageTable(c, count)) != QF_OK)
            return rc;
    }
    c.currentPage = 1;
    c.inPageSection = true;
    // Each turn either moves pos past a record or returns an error, so a stream without enough
    // section ends stops when its records run out.
    while (c.sectionEnds < 2) {
        const int rc = XDWtype(s, pos, c);
        if (rc != QF_OK)
            return rc;
    }
    c.inPageSection = false;
    while (c.sectionEnds < 4) {
        // Set again before every record, since reading one may have changed it.
        c.currentPage = 1;
        const int rc = XDWtype_3(s, pos, c);
        if (rc != QF_OK)
            return rc;
    }
    return QF_OK;
}

namespace {

bool startsWith(const uint8_t* v, size_t len, const char* lit)
{
    const size_t k = std::strlen(lit);
    return len >= k && std::memcmp(v, lit, k) == 0;
}

size_t tagSizeAt(const uint8_t* b, size_t n, size_t p)
{
    // Tags below 0x9F take one byte. From 0x9F on the second byte decides: 0x9F 0x33 is two bytes
    // long, 0xDF 0x8F three.
    const uint8_t t = b[p];
    if (t <= 0x9F && t != 0x9F)
        return 1;
    if (p + 1 >= n)
        return 1;
    return b[p + 1] < 0x80 ? 2 : 3;
}

} // namespace

int XDWdeal_main(const uint8_t* b, size_t n, Context& c)
{
    // Collected over the whole record, as the choice of the object's part at the end depends on
    // which of these elements occurred.
    bool inlineExpanded = false, explicitIndex = false, continues = false;
    uint32_t lastIndex = 0, continueIndex = 0;
    size_t p = 3;
    while (p < n) {
        const uint8_t t = b[p];
        const uint8_t s = p + 1 < n ? b[p + 1] : 0;
        size_t vp, vl, next;
        // May be null when there is no current object. The record is then still walked, because
        // the part index has to stay in step for later objects.
        XdwObject* o = currentObjectOf(c);
        // One-byte tags the body reader interprets come first.
        const size_t ts = (t == 0x87 || t == 0xC7) ? 1 : tagSizeAt(b, n, p);
        if (!nextElement(b, n, p, ts, c.orderB, Step::Ber, &next))
            return QF_ERR_IO;
        bool haveValue = valueOf(b, n, p, ts, c.orderB, &vp, &vl);
        // The step can succeed where no value can be measured. The branches below then see an
        // empty value at a position still inside the record.
        if (!haveValue) {
            vp = next;
            vl = 0;
        }
        if (t == 0x9F && s == 0x33) {
            // Each entry has nine bytes, a name length and the name: a name of 4 bytes puts the
            // next entry 14 bytes on. The loop condition ensures that the name length can be read.
            for (size_t q = 0; q + 9 < vl;) {
                const size_t k = b[vp + q + 9];
                if (startsWith(b + vp + q + 10, vl - q - 10, "%OLE")) {
                    if (o)
                        o->isOle = 1;
                    break;
                }
                q += 10 + k;
            }
        } else if (t == 0x9F && s == 0x3F) {
            // In the trailing sections a single wanted page never matches, since inPageSection is
            // off there; such text is written only when all pages are wanted.
            const bool wanted = c.pageWanted == -1 || (c.pageWanted > 0 && c.inPageSection &&
                                                       c.pageWanted == c.pageRecords);
            if (wanted && vl > 0) {
                // Without an output the rest of the record is dropped, yet the call counts as
                // successful.
                if (!openOutput(c))
                    return QF_OK;
                WriteStrToFile(c, b + vp, vl, c.textIsUtf16);
                WriteCRLFToFile(c);
            }
        } else if (t == 0x9F && s == 0x42) {
            // Only the start of the value is compared, so what follows the program's name does not
            // matter. The mark makes dealpageoutline write the part directly as text, and it
            // affects only the part references read after it.
            if (o && (startsWith(b + vp, vl, "Toshiba ExpressReader") ||
                      startsWith(b + vp, vl, "MDTOCR20") || startsWith(b + vp, vl, "MDTOCR4513")))
                o->isOcrText = 1;
        } else if (t == 0x87) {
            const size_t end = vp + vl;
            size_t q = vp;
            while (q < end) {
                if (b[q] == 0x80) {
                    // The value 7 ends the search for embedded data. With embedDone set, the end
                    // of this function leaves the object's part and the running index alone.
                    if (end - q >= 2 && b[q + 1] >= 1 && end - q >= 3 && b[q + 2] == 7) {
                        if (o)
                            o->embedDone = 1;
                        break;
                    }
                    q += 3;
                    continue;
                }
                size_t sp, sl, sn;
                if (!valueOf(b, end, q, 1, c.orderB, &sp, &sl) ||
                    !nextElement(b, end, q, 1, c.orderB, Step::Skip, &sn))
                    return QF_ERR_IO;
                if (b[q] == 0x86) {
                    std::string expanded;
                    if (expandPart(c, b + sp, sl, expanded, 0) != 0)
                        return QF_ERR_DECOMPRESS;
                    if (o) {
                        o->hasInline = true;
                        // The first 22 bytes of OLE data are cut off, as dealpageoutline does for
                        // parts: 100 bytes leave 78, and 22 or fewer leave nothing. The OLE mark
                        // must therefore have been read by now.
                        if (o->isOle)
                            o->inlineData = expanded.size() > 22 ? expanded.substr(22) : "";
                        else
                            o->inlineData.swap(expanded);
                    }
                    inlineExpanded = true;
                }
                q = sn;
            }
        } else if (t == 0xC7) {
            explicitIndex = true;
            uint32_t i;
            size_t q;
            // Without an 0x81 sub-element the last index from this record is used again, or 0 if
            // there was none.
            if (subInteger(b, vp + vl, vp, 0x81, c.orderB, &i, &q))
                lastIndex = i;
            // OCR objects keep the part they already have, but the running index below moves on
            // all the same.
            if (o && !o->isOcrText)
                o->partOffset = partEntry(c, lastIndex);
            c.nextPartIndex = lastIndex + 1;
        } else if (t == 0xDF && s == 0x3F) {
            uint32_t i = 0, sz = 0;
            size_t q, q2;
            if (subInteger(b, vp + vl, vp, 0x81, c.orderB, &i, &q)) {
                const bool hasSize = subInteger(b, vp + vl, q, 0x82, c.orderB, &sz, &q2);
                // Set to i and not to i + 1, because the end of the function takes this index once
                // more and then raises it. With i = 7 the object gets entry 7 both times, and the
                // next object starts at 8.
                c.nextPartIndex = i;
                if (o) {
                    o->partOffset = partEntry(c, i);
                    o->partSize = sz;
                }
                // The walk goes on after the 0x83 sub-element that follows.
                size_t vp3, vl3;
                if (hasSize && q2 < vp + vl && b[q2] == 0x83 &&
                    valueOf(b, vp + vl, q2, 1, c.orderB, &vp3, &vl3))
                    next = vp3 + vl3;
            }
        } else if (t == 0xDF && s == 0x3A) {
            uint32_t i;
            size_t q;
            if (subInteger(b, vp + vl, vp, 0x81, c.orderB, &i, &q)) {
                // Held back until the end, so that the steps in between cannot overwrite it.
                continues = true;
                continueIndex = i + 1;
            }
        } else if (t == 0xDF && s == 0x8F) {
            uint32_t i = 0, sz = 0;
            size_t q, q2;
            if (subInteger(b, vp + vl, vp, 0x81, c.orderB, &i, &q)) {
                subInteger(b, vp + vl, q, 0x82, c.orderB, &sz, &q2);
                if (o) {
                    o->hasInline = false;
                    o->inlineData.clear();
                    if (!o->isOcrText) {
                        o->partOffset = partEntry(c, i);
                        o->partSize = sz;
                    }
                }
                c.nextPartIndex = i + 1;
            }
        }
        p = next;
    }
    XdwObject* o = currentObjectOf(c);
    // OLE objects and those with embedDone set keep the part found in the record and do not draw
    // on the running index.
    if (o && !o->embedDone && !o->isOle) {
        // With neither inline data nor an explicit index, the object takes the next part in
        // sequence.
        if (!inlineExpanded && !explicitIndex) {
            o->partOffset = partEntry(c, c.nextPartIndex);
            ++c.nextPartIndex;
        }
        // Comes after the increment above so that the index named by the record wins.
        if (continues)
            c.nextPartIndex = continueIndex;
    }
    return QF_OK;
}

} // namespace vyrxdw
