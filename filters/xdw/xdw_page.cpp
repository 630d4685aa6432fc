// A page's text: every object's part is fetched from the container and
// expanded; OCR text is written at once, metafiles give positioned runs,
// OLE objects go to the dispatcher. The runs are then put into reading
// order (top to bottom, left to right) and written one line at a time.
#include "xdw_internal.h"

#include <algorithm>

#include <utility>

namespace vyrxdw {

bool readContainerElement(Context& c, uint64_t offset, std::string& content)
{
    if (!c.inFile || offset + 1 >= static_cast<uint64_t>(c.fileSize))
        return false;
    uint8_t head[5];
    if (VYR_FileSeek(c.inFile, static_cast<int64_t>(offset + 1), 0) != 0)
        return false;
    const uint64_t room = static_cast<uint64_t>(c.fileSize) - offset - 1;
    const int got = VYR_FileRead(head, 1, room < 5 ? static_cast<size_t>(room) : 5, c.inFile);
    if (got < 1)
        return false;
    size_t hdr;
    uint64_t len;
    if (!lengthAt(head, static_cast<size_t>(got), 0, c.orderB, &hdr, &len))
        return false;
    if (len > room - hdr || len > kMaxExpanded)
        return false;
    content.assign(static_cast<size_t>(len), '\0');
    if (VYR_FileSeek(c.inFile, static_cast<int64_t>(offset + 1 + hdr), 0) != 0)
        return false;
    return len == 0 || VYR_FileRead(&content[0], 1, static_cast<size_t>(len), c.inFile) ==
                           static_cast<int>(len);
}

namespace {

struct ObjectPart {
    bool noText = false; // kind 5 or 7
    const uint8_t* data = nullptr;
    size_t size = 0;
    uint64_t expanded = 0; // from the later 0x81 sub-elements
};

// Walks an object part's sub-elements; false when one runs past the part.
bool walkPart(const uint8_t* b, size_t n, int orderB, ObjectPart* out)
{
    size_t p = 0;
    int seen81 = 0;
    int budget = 4096;
    while (p < n && --budget > 0) {
        const uint8_t t = b[p];
        if (t == 0x80) {
            if (n - p < 3)
                return false;
            if (b[p + 2] == 5 || b[p + 2] == 7) {
                out->noText = true;
                return true;
            }
            p += 3;
            continue;
        }
        size_t hdr;
        uint64_t v;
        if (!lengthAt(b, n, p + 1, orderB, &hdr, &v) || n - p - 1 - hdr < v)
            return false;
        const size_t vp = p + 1 + hdr;
        if (t == 0x82 || t == 0x86) {
            if (v > 0 && b[vp] >= 0x80 && b[vp] <= 0x8F) {
                p = vp;
                continue;
            }
            out->data = b + vp;
            out->size = static_cast<size_t>(v);
            return true;
        }
        if (t == 0x81) {
            const uint8_t l = b[p + 1];
            uint64_t value = v;
            if (l >= 1 && l <= 4) {
                value = lengthField(b + p + 2, l, orderB);
                hdr = 1;
                v = l;
            }
            if (seen81++ > 0)
                out->expanded = value;
        }
        p = p + 1 + hdr + static_cast<size_t>(v);
    }
    return true;
}

void metafileRuns(Context& c, const XdwObject& o, const std::string& data)
{
    GetMetafilesText(data, c.orderB, o.placeX, o.placeY, &c.runs);
}

} // namespace

int dealpageoutline(Context& c)
{
    if (c.pageRecords == 0)
        return QF_ERR_NO_TEXT;
    c.runs = RunList();
    if (c.currentPage >= 1 && static_cast<size_t>(c.currentPage) <= c.pages.size()) {
        PageInfo& page = c.pages[static_cast<size_t>(c.currentPage - 1)];
        const size_t count = std::min<size_t>(page.objectsSeen, page.objects.size());
        for (size_t i = 0; i < count; ++i) {
            XdwObject& o = page.objects[i];
            if (o.partOffset != 0) {
                std::string element;
                ObjectPart part;
                // A part outside the file or with a damaged element is
                // passed over: the page keeps its other objects.
                if (!readContainerElement(c, o.partOffset, element) ||
                    !walkPart(reinterpret_cast<const uint8_t*>(element.data()), element.size(),
                              c.orderB, &part) ||
                    part.noText || !part.data)
                    continue;
                const uint64_t size =
                    part.expanded != 0 ? part.expanded : static_cast<uint64_t>(o.partSize);
                if (size == 0)
                    continue;
                std::string expanded;
                if (expandPart(c, part.data, part.size, expanded, size) != 0) {
                    c.deferredFailure = QF_ERR_DECOMPRESS;
                    continue;
                }
                if (o.isOcrText) {
                    if (!openOutput(c))
                        return QF_OK;
                    const size_t n =
                        std::min<uint64_t>(static_cast<uint64_t>(o.partSize), expanded.size());
                    WriteStrToFile(c, expanded.data(), n, c.textIsUtf16);
                    WriteCRLFToFile(c);
                }
                if (!o.isOle) {
                    metafileRuns(c, o, expanded);
                    if (o.hasInline)
                        metafileRuns(c, o, o.inlineData);
                } else {
                    const int rc =
                        handleOleObject(c, expanded.size() > 22 ? expanded.substr(22) : "");
                    if (rc != QF_OK)
                        return rc;
                }
            } else if (o.hasInline && !o.isOle) {
                metafileRuns(c, o, o.inlineData);
            }
        }
    }
    return putinorder(c);
}

// Top to bottom. Runs on one height keep the order their metafiles gave
// them; a sort in O(n log n), since a page can hold many thousand runs.
void txtArrange(std::vector<Recode>& r)
{
    std::stable_sort(r.begin(), r.end(),
                     [](const Recode& a, const Recode& b) { return a.y < b.y; });
}

void GetLineOrder(std::vector<Recode>& r)
{
    if (r.empty())
        return;
    uint16_t line = 1;
    int64_t m = int64_t(r[0].y) + r[0].height / 2;
    size_t s = 0;
    for (size_t k = 0; k < r.size(); ++k) {
        r[k].line = line;
        if (r[k].y > m) {
            int h = r[k].height;
            for (size_t j = s; j <= k; ++j) {
                if (r[j].y > m) {
                    ++line;
                    r[j].line = line;
                    h = r[j].height;
                    m = int64_t(r[j].y) + r[j].height / 2;
                }
                if (h > r[j].height) {
                    h = r[j].height;
                    m = int64_t(r[j].y) + r[j].height / 2;
                }
            }
            s = k;
        }
    }
}

void Xarrange(std::vector<Recode>& r)
{
    // Left to right within each line, then two spaces at every gap wider
    // than the run before it and one character.
    for (size_t i = 0; i < r.size();) {
        size_t j = i + 1;
        while (j < r.size() && r[j].line == r[i].line)
            ++j;
        std::stable_sort(r.begin() + static_cast<std::ptrdiff_t>(i),
                         r.begin() + static_cast<std::ptrdiff_t>(j),
                         [](const Recode& a, const Recode& b) { return a.x < b.x; });
        i = j;
    }
    for (size_t i = 1; i < r.size(); ++i) {
        if (r[i - 1].line == r[i].line &&
            int64_t(r[i].x) - r[i - 1].x > int64_t(r[i - 1].width) + int64_t(r[i - 1].charWidth)) {
            // Two spaces in the run's own width.
            if (r[i - 1].isUtf16)
                r[i - 1].text.append("\x20\x00\x20\x00", 4);
            else
                r[i - 1].text.append("\x20\x20", 2);
        }
    }
}

int putinorder(Context& c)
{
    std::vector<Recode> runs;
    runs.swap(c.runs.runs);
    if (runs.empty())
        return QF_OK;
    txtArrange(runs);
    GetLineOrder(runs);
    Xarrange(runs);
    uint16_t previous = runs[0].line;
    for (Recode& r : runs) {
        if (r.line > previous)
            WriteCRLFToFile(c);
        previous = r.line;
        WriteStrToFile(c, r.text.data(), r.text.size(), r.isUtf16);
        std::string().swap(r.text);
    }
    WriteCRLFToFile(c);
    return QF_OK;
}

} // namespace vyrxdw
