// Which text of a PowerPoint 97-2003 presentation is written, and in which
// order: the headers and footers, then the slides of the requested range,
// then their notes; the text that the used masters hold outside
// placeholders comes earlier, from the outline (GetMasterStylePostion).
#include "ppt_internal.h"

#include <unordered_set>

namespace vyrppt {

namespace {

// The names of the application's binary tags, stored as text.
bool isTagName(const std::vector<uint8_t>& body, const char* ascii)
{
    const size_t n = std::strlen(ascii);
    if (body.size() != 2 * n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (body[2 * i] != static_cast<uint8_t>(ascii[i]) || body[2 * i + 1] != 0)
            return false;
    return true;
}

// A text body written as one block of the slide walk: the text, then a line end.
int writeLine(PPTBUS* b, const std::vector<uint8_t>& body, int type)
{
    int st = WriteString(b, body.data(), body.size(), type);
    if (st == 0)
        st = WriteCRLFToFile(b);
    return st;
}

// One header, footer or date string: labelled or tagged as the options
// say, then one more line end.
int writeHeaderFooter(PPTBUS* b, const RecordHeader& rh, const std::vector<uint8_t>& body,
                      int isSlide)
{
    int st;
    if (b->options.pageMarks)
        st = isSlide ? WriteSlideSharpTag(b, kBlockHeaderFooter)
                     : WriteNoteSharpTag(b, &rh, kBlockHeaderFooter);
    else
        st = WriteBeginTag(b, &rh, kBlockHeaderFooter);
    if (st == 0)
        st = WriteString(b, body.data(), body.size(), kText16);
    if (st == 0)
        st = WriteEndTag(b, kBlockHeaderFooter);
    if (st == 0)
        st = WriteCRLFnToFile(b);
    return st;
}

// The strings of a HeadersFootersContainer whose header is at pos.
int headerFooterStrings(PPTBUS* b, const RecordHeader& container, uint64_t pos, int isSlide)
{
    return WalkRecords(b, pos + 8, container.recLen, [&](const RecordHeader& rh, uint64_t) {
        if (rh.recType != rtCString || !isAtom(rh))
            return 0;
        std::vector<uint8_t> body;
        int st = ReadRecord(b, rh, body);
        return st != 0 ? st : writeHeaderFooter(b, rh, body, isSlide);
    });
}

int ParseHeaderFooter(PPTBUS* b, uint32_t offset, int isSlide)
{
    if (b->outOpenFailed)
        return kOutputFailed;
    if (b->options.noHeaderFooter || offset == 0)
        return 0;
    RecordHeader rh;
    int st = ReadRHAt(b, offset, &rh);
    if (st != 0)
        return st;
    if (rh.recType != rtHeadersFooters)
        return kDamaged;
    return rh.recLen == 0 ? 0 : headerFooterStrings(b, rh, offset, isSlide);
}

// The text of a BinaryTagDataBlob, whatever its version: its body is a
// sequence of records.
int ParserBinaryTagData(PPTBUS* b, const RecordHeader& blob, uint64_t offset)
{
    return WalkRecords(b, offset + 8, blob.recLen, [b](const RecordHeader& rh, uint64_t) {
        if (!isAtom(rh))
            return kEnter;
        if (rh.recType != rtCString || rh.recVerIns == 0x20)
            return 0;
        std::vector<uint8_t> body;
        int st = ReadRecord(b, rh, body);
        if (st == 0)
            st = WriteString(b, body.data(), body.size(), kText16);
        if (st == 0)
            st = WriteCRLFnToFile(b);
        return st;
    });
}

int ParseSlide(PPTBUS* b, size_t i)
{
    if (b->outOpenFailed)
        return kOutputFailed;
    const uint32_t offset = b->slidePos[i];
    if (offset == 0)
        return 0;
    RecordHeader slide;
    int st = ReadRHAt(b, offset, &slide);
    if (st != 0)
        return st;
    if (slide.recType != rtSlide)
        return kDamaged;
    if (slide.recLen == 0)
        return 0;
    // The text of a program's string tags (a ProgStringTagContainer first
    // inside a ProgTagsContainer, and the string tags after it) is not
    // written, until a container of another type begins.
    bool afterTags = false, suppress = false;
    return WalkRecords(b, offset + 8ull, slide.recLen, [&](const RecordHeader& rh, uint64_t at) {
        std::vector<uint8_t> body;
        int s = 0;
        if (rh.recType == rtProgTags) {
            afterTags = true;
            suppress = false;
            return isAtom(rh) ? 0 : kEnter;
        }
        if (rh.recType == rtBinaryTagDataBlob)
            return ParserBinaryTagData(b, rh, at);
        if (!isAtom(rh)) {
            if (afterTags && rh.recType == rtProgStringTag)
                suppress = true;
            afterTags = false;
            if (rh.recType != rtProgStringTag)
                suppress = false;
            if (rh.recType == rtHeadersFooters) {
                // A slide's own headers and footers are header and footer
                // text, labelled or left out as the options say.
                return b->options.noHeaderFooter ? 0 : headerFooterStrings(b, rh, at, 1);
            }
            return kEnter;
        }
        switch (rh.recType) {
        case rtExObjRefAtom: {
            if (b->options.refuseEmbedded)
                return static_cast<int>(QF_ERR_EMBED_REFUSED);
            uint32_t ref = 0;
            if ((s = ReadExObjRefAtom(b, rh, &ref)) != 0)
                return s;
            if (!b->options.embedded)
                return 0;
            for (const ObjNode& node : b->objChain) {
                if (node.exObjId != ref)
                    continue;
                const int kept = b->lastChildError;
                int r = GetOleText(b, node.persistIdRef);
                if (r != 0 && !ObjectFailsAlone(b, r, kept)) {
                    if (!b->options.continueAfterChild)
                        return r;
                    // Kept as the call's answer: a status, never a code of
                    // the walk's own.
                    b->lastChildError = TransErrorCode(r);
                }
                break;
            }
            return 0;
        }
        case rtTextCharsAtom:
            if ((s = ReadRecord(b, rh, body)) != 0)
                return s;
            if (rh.recVer == 0 && isTagName(body, "___PPT9"))
                return 0;
            return suppress ? 0 : writeLine(b, body, kText16);
        case rtTextBytesAtom:
            if ((s = ReadRecord(b, rh, body)) != 0)
                return s;
            return writeLine(b, body, kText8);
        case rtCString:
            if ((s = ReadRecord(b, rh, body)) != 0)
                return s;
            if (rh.recVer == 0 && (isTagName(body, "___PPT10") || isTagName(body, "___PPT9") ||
                                   isTagName(body, "___PPT2001")))
                return 0;
            return suppress ? 0 : writeLine(b, body, kText16);
        case rtFOPT: {
            if ((s = ReadRecord(b, rh, body)) != 0)
                return s;
            uint8_t art[512];
            int length = static_cast<int>(rh.recLen);
            if (GetArtWord(rh.recVerIns, body.data(), art, &length) != 0)
                return 0;
            s = WriteString(b, art, static_cast<size_t>(length), kText16);
            return s != 0 ? s : WriteCRLFToFile(b);
        }
        default:
            if (afterTags && rh.recType == rtProgStringTag)
                suppress = true;
            return 0;
        }
    });
}

int ParseSlideList(PPTBUS* b, size_t i)
{
    if (b->slideCount == 0 || i >= static_cast<size_t>(b->slideCount) ||
        i + 1 >= b->slideListMarks.size())
        return 0;
    if (b->outOpenFailed)
        return kOutputFailed;
    const uint64_t offset = b->slideListMarks[i];
    if (offset == 0)
        return 0;
    RecordHeader atom;
    int st = ReadRHAt(b, offset, &atom);
    if (st != 0)
        return st;
    if (atom.recType != rtSlidePersistAtom)
        return kDamaged;
    if (b->options.pageMarks && ++b->pageCounter > 1) {
        // every slide of a whole-document call but the first
        if ((st = WriteStrToFile(b, "<page>", 6)) != 0 || (st = WriteCRLFToFile(b)) != 0)
            return st;
        b->written = 1;
    }
    if ((st = WriteBeginTag(b, &atom, kBlockSlide)) != 0)
        return st;
    // the slide's text in the slide list, up to the next SlidePersistAtom
    const uint64_t from = offset + 8 + uint64_t(atom.recLen);
    const uint64_t to = b->slideListMarks[i + 1];
    if (to > from) {
        st = WalkRecords(b, from, to - from, [b](const RecordHeader& rh, uint64_t) {
            if (!isAtom(rh))
                return 0;
            int type = rh.recType == rtTextBytesAtom                              ? kText8
                       : rh.recType == rtTextCharsAtom || rh.recType == rtCString ? kText16
                                                                                  : 0;
            if (type == 0)
                return 0;
            std::vector<uint8_t> body;
            int s = ReadRecord(b, rh, body);
            return s != 0 ? s : writeLine(b, body, type);
        });
        if (st != 0)
            return st;
    }
    if ((st = ParseSlide(b, i)) != 0)
        return st;
    return WriteEndTag(b, kBlockSlide);
}

int ParseNotes(PPTBUS* b, size_t i)
{
    if (b->outOpenFailed)
        return kOutputFailed;
    const uint32_t offset = i < b->notesPos.size() ? b->notesPos[i] : 0;
    if (offset == 0)
        return 0;
    RecordHeader notes;
    int st = ReadRHAt(b, offset, &notes);
    if (st != 0)
        return st;
    if (notes.recType != rtNotes)
        return kDamaged;
    bool begun = false;
    st = WalkRecords(b, offset + 8ull, notes.recLen, [&](const RecordHeader& rh, uint64_t) {
        if (!isAtom(rh))
            return kEnter;
        if (rh.recType != rtTextCharsAtom && rh.recType != rtTextBytesAtom)
            return 0;
        std::vector<uint8_t> body;
        int s = ReadRecord(b, rh, body);
        if (s != 0)
            return s;
        if (!begun) {
            begun = true;
            if ((s = WriteBeginTag(b, &rh, kBlockNotes)) != 0)
                return s;
        }
        return writeLine(b, body, rh.recType == rtTextBytesAtom ? kText8 : kText16);
    });
    if (st != 0)
        return st;
    return begun ? WriteEndTag(b, kBlockNotes) : 0;
}

// ---- the master walk: text outside placeholders, without tags ----
//
// No step examines the result of the one it calls: a failure ends the walk
// of that container and its caller goes on with its next record.

void ParseTextAtom(PPTBUS* b, const RecordHeader& box, uint64_t at, int placeholder)
{
    if (box.recLen == 0)
        return;
    WalkRecords(b, at + 8, box.recLen, [&](const RecordHeader& rh, uint64_t) {
        if ((rh.recType != rtTextCharsAtom && rh.recType != rtTextBytesAtom) || rh.recLen == 0)
            return 0;
        std::vector<uint8_t> body;
        int s = ReadRecord(b, rh, body);
        if (s != 0)
            return s;
        if (placeholder == 0)
            writeLine(b, body, rh.recType == rtTextBytesAtom ? kText8 : kText16);
        return 0;
    });
}

void ParseClientData(PPTBUS* b, const RecordHeader& data, uint64_t at, int* placeholder)
{
    WalkRecords(b, at + 8, data.recLen, [placeholder](const RecordHeader& rh, uint64_t) {
        if (rh.recType == rtOEPlaceholderAtom)
            *placeholder = 1;
        return 0;
    });
}

void ParseShapeAtom(PPTBUS* b, const RecordHeader& shape, uint64_t at)
{
    int placeholder = 0;
    WalkRecords(b, at + 8, shape.recLen, [&](const RecordHeader& rh, uint64_t pos) {
        if (rh.recType == rtClientData) {
            ParseClientData(b, rh, pos, &placeholder);
        } else if (rh.recType == rtClientTextbox) {
            ParseTextAtom(b, rh, pos, placeholder);
            placeholder = 0;
        }
        return 0;
    });
}

void ParseSpgrContainer(PPTBUS* b, const RecordHeader& group, uint64_t at)
{
    // Shapes of nested groups are not visited.
    WalkRecords(b, at + 8, group.recLen, [b](const RecordHeader& rh, uint64_t pos) {
        if (rh.recType == rtSpContainer)
            ParseShapeAtom(b, rh, pos);
        return 0;
    });
}

void ParseDgContainer(PPTBUS* b, const RecordHeader& dg, uint64_t at)
{
    WalkRecords(b, at + 8, dg.recLen, [b](const RecordHeader& rh, uint64_t pos) {
        if (rh.recType == rtSpgrContainer)
            ParseSpgrContainer(b, rh, pos);
        return 0;
    });
}

} // namespace

int GetMasterStylePostion(PPTBUS* b, uint32_t persistId)
{
    uint32_t offset = 0;
    if (!LookupPersist(b, persistId, &offset))
        return 0;
    RecordHeader master;
    int st = ReadRHAt(b, offset, &master);
    if (st != 0)
        return st;
    if (master.recType != rtMainMaster)
        return kDamaged;
    if (master.recLen == 0)
        return 0;
    return WalkRecords(b, offset + 8ull, master.recLen, [b](const RecordHeader& rh, uint64_t at) {
        if (rh.recType == rtDrawing) {
            RecordHeader first;
            int s = ReadRHAt(b, at + 8, &first);
            if (s != 0)
                return s;
            if (first.recType == rtDgContainer)
                ParseDgContainer(b, first, at + 8);
        }
        return 0;
    });
}

int getPPTtext(PPTBUS* b, int first, int last)
{
    if (first < 1 || last > b->slideCount || first > last)
        return kNothing;
    int st = ParseHeaderFooter(b, b->slideHeaderFooterPos, 1);
    if (st == 0)
        st = ParseHeaderFooter(b, b->notesHeaderFooterPos, 0);
    // A slide named again by a later entry of the slide list (a hostile
    // list can name one slide tens of thousands of times) adds nothing: its
    // text, tags and notes are written once, at its first entry. Every entry
    // keeps its number, so that page N is still the N-th entry.
    std::vector<bool> again(static_cast<size_t>(last - first + 1), false);
    std::unordered_set<uint32_t> slidesSeen, notesSeen;
    for (int i = first - 1; i < last; ++i) {
        const uint32_t at = static_cast<size_t>(i) < b->slidePos.size() ? b->slidePos[i] : 0;
        again[i - (first - 1)] = at != 0 && !slidesSeen.insert(at).second;
    }
    for (int i = first - 1; st == 0 && i < last; ++i)
        if (!again[i - (first - 1)])
            st = ParseSlideList(b, static_cast<size_t>(i));
    for (int i = first - 1; st == 0 && i < last; ++i) {
        // Slides that share a notes page write it once as well.
        const uint32_t at = static_cast<size_t>(i) < b->notesPos.size() ? b->notesPos[i] : 0;
        if (!again[i - (first - 1)] && (at == 0 || notesSeen.insert(at).second))
            st = ParseNotes(b, static_cast<size_t>(i));
    }
    const int flushed = FlushOutput(b);
    return st != 0 ? st : flushed;
}

} // namespace vyrppt
