// The WPS 2002/2003 layout: a compound file whose "WPSDoc" stream holds a
// fixed head and, at the offsets it gives, the summary, the document-info,
// page-info and other-info records and the body text, and whose "Obj"
// stream holds the objects anchored to pages.
#include "kswps_internal.h"

#include <algorithm>
#include <cstring>

namespace vyrkswps {

namespace {

constexpr size_t kHeadSize = 200;

int ReadDocStreamHead(Source& s, WpsCtx* c)
{
    uint8_t head[kHeadSize];
    // Only a read that gives nothing fails here; a stream shorter than the head leaves the missing
    // fields zero.
    if (s.read(head, sizeof head) == 0)
        return QF_ERR_READ;
    if (GetWPSWord(head) != 0xFF90)
        return QF_ERR_PASSWORD;
    c->docInfoPos = GetWPSDWord(head + 50);
    c->textPos = GetWPSDWord(head + 54);
    c->pageInfoPos = GetWPSDWord(head + 58);
    c->summaryPos = GetWPSDWord(head + 70);
    c->summaryLen = GetWPSWord(head + 74);
    c->otherInfoPos = GetWPSDWord(head + 120);
    return 0;
}

int ReadSummary(Source& s, WpsCtx* c)
{
    // A document without a summary is still converted, but a call for the properties alone has
    // nothing to return.
    if (c->summaryLen == 0)
        return c->propertyOnly ? QF_ERR_NO_TEXT : 0;
    if (!s.seek(c->summaryPos))
        return QF_ERR_READ;
    const size_t len = c->summaryLen;
    // Zeroed beyond the record, so that a tag read at its last byte ends there.
    std::vector<uint8_t> rec(len + 4, 0);
    s.read(rec.data(), len);
    if (rec[0] != '[')
        return QF_ERR_ENCODING;
    c->summary.reset(new Summary);
    size_t pos = 10;
    while (pos < len) {
        const uint16_t tag = GetWPSWord(rec.data() + pos);
        if (tag >= 1 && tag <= 4) {
            const size_t n = GetWPSWord(rec.data() + pos + 2);
            const size_t start = std::min(pos + 4, len);
            // A length that overruns the record is cut for the text but not for the step: with len
            // 20, pos 10 and n 50, take is 6 and pos becomes 64, which ends the loop. A repeated
            // tag replaces the earlier string.
            const size_t take = std::min(n, len - start);
            c->summary->str[tag - 1].assign(reinterpret_cast<const char*>(rec.data() + start),
                                            take);
            pos += 4 + n;
        } else {
            pos += 2;
        }
    }
    return 0;
}

// Walks the record in sequence, since the text boxes and counted strings before the authors and
// the anchor count vary in length. Running out of bytes is no error here: the fields not reached
// read as zero.
int ReadDocInfo(Source& s, WpsCtx* c)
{
    c->docInfo.reset(new DocInfo);
    DocInfo& d = *c->docInfo;
    if (!s.seek(c->docInfoPos))
        return QF_ERR_READ;
    uint8_t lead[9];
    s.read(lead, sizeof lead);
    if (lead[0] != '[')
        return QF_ERR_ENCODING;
    uint8_t block[92];
    s.read(block, sizeof block);
    d.box3Used = GetWPSDWord(block + 8);
    d.box4Used = GetWPSDWord(block + 12);
    s.skip(16);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            s.skip(2);
        ReadTextBox(s, &d.pageBox[i], c, false);
    }
    // The page boxes imply the text-box class at the first index.
    c->classMap.clear();
    c->classMap.push_back({c->objIndex, 979});
    c->objIndex = 6;
    s.skip(168);
    s.skip(s.u8());
    s.skip(28);
    const uint16_t authors = s.u16();
    if (authors) {
        // The index moves past the authors' entries even if the loop below stops early; three
        // authors take it from 6 to 10.
        c->objIndex = static_cast<uint16_t>(c->objIndex + authors + 1);
        for (uint32_t i = 0; i < authors && !s.ended(); ++i) {
            // The first author's entry has a longer lead, 4 bytes and a counted string, where the
            // later ones have 2 bytes.
            if (i == 0) {
                s.skip(4);
                s.skip(s.u16());
            } else {
                s.skip(2);
            }
            s.skip(2);
            const uint8_t m = s.u8();
            // A one-byte length is at most 255, so the name fits; it is stored by count and needs
            // no terminator.
            char name[256];
            const size_t got = s.read(name, m);
            d.authors.emplace_back(name, got);
            s.skip(s.u8());
        }
    }
    d.anchorCount = s.u16();
    return 0;
}

int ReadPageInfo(Source& s, WpsCtx* c)
{
    c->pages.clear();
    if (!s.seek(c->pageInfoPos))
        return QF_ERR_READ;
    uint8_t lead[16];
    if (s.read(lead, sizeof lead) < sizeof lead)
        return QF_ERR_READ;
    uint8_t info[8];
    s.read(info, sizeof info);
    const uint16_t count = GetWPSWord(info + 2);
    // Tested before the vector is sized, so a damaged count is refused instead of filled with
    // zeros.
    if (4ull * count > s.remaining())
        return QF_ERR_READ;
    std::vector<uint32_t> offsets(count);
    // The whole offset table is read first, because the seeks below move the source away from it.
    for (uint32_t& o : offsets)
        o = s.u32();
    for (uint32_t off : offsets) {
        if (off == 0 || !s.seek(off))
            return QF_ERR_READ;
        ReadProperty(s);
        std::vector<uint32_t> objs;
        if (s.u16() == 3) {
            const uint16_t len = s.u16();
            s.skip(4);
            if (len > s.remaining())
                return QF_ERR_READ;
            // A length of 10 gives two offsets and leaves 2 bytes to skip. A page without this
            // record still gets an empty list, which keeps pages in step with the table.
            objs.resize(len / 4);
            for (uint32_t& o : objs)
                o = s.u32();
            s.skip(len % 4);
        }
        c->pages.push_back(std::move(objs));
    }
    return 0;
}

// Four strings: a 32-bit total length that counts a 13-byte header, the
// header's other 9 bytes, and GBK text ending with a NUL.
void ReadFootnotePrefixandSuffix(const std::vector<uint8_t>& bytes, OtherInfo* o)
{
    std::string* const dst[4] = {&o->notePrefix1, &o->noteSuffix1, &o->notePrefix2,
                                 &o->noteSuffix2};
    size_t pos = 0;
    for (std::string* d : dst) {
        if (bytes.size() - pos < 13)
            return;
        const uint32_t total = GetWPSDWord(bytes.data() + pos);
        // Both bounds matter: below 13 the text length total - 13 would wrap, and above the rest
        // pos would pass the end and break the subtraction in the next round. Strings not reached
        // stay empty.
        if (total < 13 || total > bytes.size() - pos)
            return;
        const char* text = reinterpret_cast<const char*>(bytes.data() + pos + 13);
        d->assign(text, strnlen(text, total - 13));
        pos += total;
    }
}

int ReadOtherInfo(Source& s, WpsCtx* c)
{
    c->otherInfo.reset(new OtherInfo);
    OtherInfo& o = *c->otherInfo;
    if (!s.seek(c->otherInfoPos))
        return QF_ERR_READ;
    s.skip(12);
    s.skip(s.u32());
    const uint32_t notes = s.u32();
    if (notes > s.remaining())
        return QF_ERR_READ;
    std::vector<uint8_t> bytes(notes);
    s.read(bytes.data(), bytes.size());
    ReadFootnotePrefixandSuffix(bytes, &o);
    s.skip(4);
    s.skip(s.u32());
    s.skip(4);
    const uint32_t r = s.u32();
    if (r < 4 || r - 4 > s.remaining())
        return QF_ERR_READ;
    // At least 15 bytes are held so that the count at 11 to 14 can be read from a short block;
    // with r at 10, 6 bytes are read and the count is zero.
    std::vector<uint8_t> header(std::max<size_t>(r - 4, 15), 0);
    s.read(header.data(), r - 4);
    o.postilCount = GetWPSDWord(header.data() + 11);
    for (int i = 0; i < 2; ++i) {
        const uint32_t len = s.u32();
        // The length counts its own 4 bytes, so a smaller value would wrap in the subtraction.
        if (len < 4)
            return QF_ERR_READ;
        s.skip(len - 4);
    }
    if (o.postilCount) {
        s.skip(4);
        s.skip(8);
        for (uint32_t i = 0; i < o.postilCount && !s.ended(); ++i) {
            Postil p;
            SkipClassTag(s, c, false);
            ReadTextBox(s, &p.text, c, true);
            SkipClassTag(s, c, false);
            ReadLineObj(s, c);
            SkipClassTag(s, c, false);
            p.position = s.u32();
            p.authorNo = s.u16();
            o.postils.push_back(std::move(p));
        }
    }
    return 0;
}

// A line end after a paragraph with cells; after an empty one only while
// fewer than two empty paragraphs have had theirs.
void blankRule(WpsCtx* c, int64_t cells, int* blank)
{
    // Five empty paragraphs after a filled one give two line ends; the next filled one resets the
    // count.
    if (cells > 0) {
        WriteEntertoText(c);
        *blank = 0;
    } else if (*blank < 2) {
        WriteEntertoText(c);
        ++*blank;
    }
}

int ReadWpsText(Source& s, WpsCtx* c)
{
    c->notesPending = 0;
    if (!s.seek(c->textPos))
        return QF_ERR_READ;
    s.skip(9);
    uint8_t block[28];
    s.read(block, sizeof block);
    const uint32_t paras = GetWPSDWord(block + 24);
    WriteMarker(c, "[WpsText]");
    int blank = 0;
    c->bodyRunCounts.clear();
    for (uint32_t i = 0; i < paras && !s.ended(); ++i) {
        Paragraph p;
        int64_t cells = 0;
        ReadParagraph(s, &p, c, true, &cells);
        c->bodyRunCounts.push_back(p.runCount);
        blankRule(c, cells, &blank);
    }
    // The property records follow all the paragraphs in the same order, and passing one needs its
    // paragraph's run count, hence the list kept above.
    for (uint32_t rc : c->bodyRunCounts)
        ReadParagraphProperty(s, rc);
    c->inNotes = true;
    WriteMarker(c, "[FootNote]");
    s.read(block, sizeof block);
    // Raised before the loop so that it is entered; the loop itself does not lower the count, so
    // it ends through ReadParagraph's work on the context or the end of the source.
    ++c->notesPending;
    blank = 0;
    while (c->notesPending != 0 && !s.ended()) {
        int64_t cells = 0;
        if (ReadParagraph(s, nullptr, c, true, &cells) == 2)
            cells = 0;
        blankRule(c, cells, &blank);
    }
    c->inNotes = false;
    return 0;
}

int ReadDocStream(Source& doc, Source& doc2, WpsCtx* c)
{
    int r = ReadDocStreamHead(doc, c);
    if (r == 0)
        r = ReadSummary(doc, c);
    if (r != 0 || c->propertyOnly)
        return r;
    // ReadDocInfo alone uses doc2, so that source keeps its place after the anchor count while doc
    // moves on; WPSWriteOthers later takes it up from there.
    if ((r = ReadDocInfo(doc2, c)) != 0)
        return r;
    if ((r = ReadPageInfo(doc, c)) != 0)
        return r;
    if ((r = ReadOtherInfo(doc, c)) != 0)
        return r;
    return ReadWpsText(doc, c);
}

// Whether an object's failure ends the document; the status to end with.
bool objectFailureEnds(WpsCtx* c, int* r)
{
    const uint32_t o1 = c->option1();
    // Extraction takes precedence over refusal: the status is recorded in either case, and the
    // go-on switch decides whether reading continues. With neither extraction nor refusal set,
    // object failures are passed over.
    if (o1 & kOpt1Extract) {
        c->oleStatus = *r;
        return !(o1 & kOpt1GoOn);
    }
    return (o1 & kOpt1Refuse) && *r == QF_ERR_EMBED_REFUSED;
}

int ReadObjStream(Source& s, WpsCtx* c)
{
    WriteMarker(c, "[Obj]");
    for (const std::vector<uint32_t>& page : c->pages) {
        // Class indexes are numbered afresh for each page, so entries from the page before must
        // not remain.
        c->classMap.clear();
        c->objIndex = 1;
        for (uint32_t off : page) {
            // Pages may list one record many times over: the walk counts
            // every object it starts.
            if (++c->steps > kStepBudget) {
                c->limitHit = true;
                // Running out of budget is not a failure: the text written so far stands and
                // limitHit records the cut.
                return 0;
            }
            if (!s.seek(off))
                continue;
            uint16_t type = 0;
            GetObjType(s, c, &type);
            int r = ReadObj(s, type, c);
            if (r != 0 && objectFailureEnds(c, &r))
                return r;
        }
    }
    return 0;
}

// Owns the handles and closes those that were opened on every return path; the StreamSource
// objects merely borrow them.
struct Streams {
    VYR_2STREAM_STRUCT* doc = nullptr;
    VYR_2STREAM_STRUCT* doc2 = nullptr;
    VYR_2STREAM_STRUCT* obj = nullptr;
    ~Streams()
    {
        for (VYR_2STREAM_STRUCT* s : {doc, doc2, obj})
            if (s)
                VYR_2OLEcloseStream(s);
    }
};

} // namespace

int ReadWpsFile(WpsCtx* c)
{
    Streams st;
    st.doc = VYR_2OLEopenStream(c->ole, "WPSDoc");
    // A second handle on the same stream gives the document-info walk a position of its own.
    st.doc2 = VYR_2OLEopenStream(c->ole, "WPSDoc");
    st.obj = VYR_2OLEopenStream(c->ole, "Obj");
    StreamSource doc(st.doc), doc2(st.doc2), obj(st.obj);
    c->objIndex = 1;
    int r = ReadDocStream(doc, doc2, c);
    if (r != 0 || c->propertyOnly)
        return r;
    r = WPSWriteOthers(c, doc2);
    if (r != 0 && objectFailureEnds(c, &r))
        return r;
    r = ReadObjStream(obj, c);
    // An exceeded output limit outranks the status of the object walk.
    return c->sizeOver ? QF_ERR_LIMIT : r;
}

} // namespace vyrkswps
