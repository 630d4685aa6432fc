// The annotation list of a page: the page's "Annots" array read into one
// entry per annotation (its subtype, its reference and the record of its
// family with the text, rectangle and rotation), the reading order of the
// entries, and their release at the end of the page.
#include "PdfAnnots.h"
#include "PdfDocStructs.h"
#include "pf_internal.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <vector>

namespace DER_OVOZOZUZU {

namespace {

// Walks a page's annotation array and hangs a record on the list entry of an annotation.
// pfProcAnnotsCnts moves the input to the annotation; Annots_AddToWorkInfo finds its subtype,
// appends the entry, rewinds and calls the family's reader, which fills a new record through
// readAnnotation. These readers work on the last entry of work->pageInfo.annots, so the entry must
// be appended before they run. Entries hold plain pointers to their records, so copies made while
// sorting share them, and FreeAnnotsMem releases them through the list.
struct SubtypeName {
    const char* name;
    int32_t code;
};

// In the order the names are compared.
constexpr SubtypeName kSubtypes[] = {
    {"Text", ANNOT_TEXT},
    {"Link", ANNOT_LINK},
    {"FreeText", ANNOT_FREETEXT},
    {"Line", ANNOT_LINE},
    {"Square", ANNOT_SQUARE},
    {"Circle", ANNOT_CIRCLE},
    {"PolyLine", ANNOT_POLYLINE},
    {"Polygon", ANNOT_POLYGON},
    {"Highlight", ANNOT_HIGHLIGHT},
    {"Underline", ANNOT_UNDERLINE},
    {"Squiggly", ANNOT_SQUIGGLY},
    {"StrikeOut", ANNOT_STRIKEOUT},
    {"Stamp", ANNOT_STAMP},
    {"Caret", ANNOT_CARET},
    {"Ink", ANNOT_INK},
    {"Popup", ANNOT_POPUP},
    {"FileAttachment", ANNOT_FILEATTACHMENT},
    {"Sound", ANNOT_SOUND},
    {"Movie", ANNOT_MOVIE},
    {"RichMedia", ANNOT_MOVIE},
    {"Screen", ANNOT_SCREEN},
    {"PrinterMark", ANNOT_PRINTERMARK},
    {"TrapNet", ANNOT_TRAPNET},
    {"Watermark", ANNOT_WATERMARK},
    {"3D", ANNOT_3D},
    {"Trapping", ANNOT_TRAPPING},
    {"Widget", ANNOT_WIDGET},
};

// What a family does with a token before the common entries see it: -1
// not its token; 0 consumed, go on; anything else ends the reader with
// that result.
using Special = int (*)(WorkInfoTD*, const BinaryBuffer&, void*);

// The scheme every subtype reader follows over the annotation dictionary.
int readAnnotation(WorkInfoTD* work, AnnotsAttributeTD& attr, bool resetWalk, Special special,
                   void* ctx)
{
    // Without the reset, the steps taken here add to the walk already running; file attachments
    // are read that way.
    if (resetWalk)
        walkStart(work);
    BinaryBuffer t;
    // Running out of either bound is no error: the loop ends and what was read so far is kept.
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        if (int rc = GetKey(work->stream, t))
            return rc;
        const int sp = special ? special(work, t, ctx) : -1;
        if (sp > 0)
            return sp;
        // Only the answer 1, an unknown key, leads to the string skip. Another failure of the
        // common reader is dropped and the scan goes on with the next token, so one damaged entry
        // does not cost the annotation.
        if (sp < 0 && ReadAnnotCommAttribute(work, t, attr) == 1) {
            if (int rc = SkipStringValue(work->stream, t))
                return rc;
        }
        // The scan does not count brackets and does not stop at ">>", so it sees the keys of
        // nested dictionaries too and needs an object end to stop at. readDirectAnnotation adds
        // one to the text it cuts out for this reason.
        if (tokenIs(t, "endobj") || tokenIs(t, "obj"))
            break;
    }
    return PF_OK;
}

// Creates a zeroed record and stores it in the given slot of the last entry, which owns it until
// FreeAnnotsMem. A record already in the slot would be lost, so the entry must be a fresh one.
// With an empty list the result is null, and the readers then return PF_OK without reading.
template <class Rec> Rec* newRecord(WorkInfoTD* work, Rec* AnnotsTD::*slot)
{
    auto& list = work->pageInfo.annots;
    if (list.empty())
        return nullptr;
    Rec* r = new Rec();
    list.back().*slot = r;
    return r;
}

// The two shapes share a record type, so the subtype is read a second time to note which one it
// is: 1 for a square, 2 for a circle. For another key it returns -1 without touching the input,
// because the common reader still has to read that key's value.
int squareCircleSubtype(WorkInfoTD* work, const BinaryBuffer& t, void* ctx)
{
    if (!IsKey(t, "Subtype"))
        return -1;
    BinaryBuffer v;
    if (int rc = GetKey(work->stream, v))
        return rc;
    auto* rec = static_cast<SquareCircleAnnotTD*>(ctx);
    if (IsKey(v, "Square"))
        rec->shape = 1;
    else if (IsKey(v, "Circle"))
        rec->shape = 2;
    else
        return PF_ERR_SYNTAX;
    return 0;
}

// Same scheme as for squares and circles, with the four line styles numbered 1 to 4. The value is
// consumed here, so 0 is returned and the common reader does not see the key.
int markupSubtype(WorkInfoTD* work, const BinaryBuffer& t, void* ctx)
{
    if (!IsKey(t, "Subtype"))
        return -1;
    BinaryBuffer v;
    if (int rc = GetKey(work->stream, v))
        return rc;
    auto* rec = static_cast<StrHighUnderAnnotTD*>(ctx);
    if (IsKey(v, "StrikeOut") || IsKey(v, "Form"))
        rec->markup = 1;
    else if (IsKey(v, "Highlight"))
        rec->markup = 2;
    else if (IsKey(v, "Underline"))
        rec->markup = 3;
    else if (IsKey(v, "Squiggly"))
        rec->markup = 4;
    else
        return PF_ERR_SYNTAX;
    return 0;
}

// Carries what the scan finds about the attached file over to ReadFileAttachAnnots. The position
// behind "FS" is kept because the name is read only after the scan, once it is known whether the
// annotation has text.
struct FileSpecCtx {
    bool seen = false;
    std::streamoff at = 0;
    objrTDEx ref;
    // "Contents" as written (not converted): the name the file is listed
    // under, which the embedded-file list converts itself.
    BinaryBuffer rawContents;
};

int fileSpecEntry(WorkInfoTD* work, const BinaryBuffer& t, void* ctx)
{
    auto* c = static_cast<FileSpecCtx*>(ctx);
    if (IsKey(t, "Contents")) {
        // The text is read twice: once as written into rawContents, then, after going back to this
        // position, by the common reader, which the -1 below lets run.
        const std::streamoff at = pftell(work->stream);
        CMemBlockTD raw = {0, 0, 0, nullptr};
        const auto& list = work->pageInfo.annots;
        // The list cannot be empty here, because ReadFileAttachAnnots starts the scan only after
        // newRecord has found an entry.
        if (GetAnnotsMatchString(work, &raw, list.back().ref, 0) == PF_OK && raw.length > 0)
            c->rawContents.Append(reinterpret_cast<const char*>(raw.data), uint64_t(raw.length));
        MemClear(&raw);
        // The common entry reads it again, converted.
        work->stream->clear();
        pfseek(work->stream, at, 0);
        return -1;
    }
    if (!IsKey(t, "FS"))
        return -1;
    c->seen = true;
    c->at = pftell(work->stream);
    objrTDEx r;
    *work->stream >> r;
    // "FS" may hold a reference or the value itself. For 12 0 R the reference is kept; otherwise
    // the failed read is undone, with clear before the seek because a failed stream does not move,
    // and the scan goes on over the value.
    if (r.objNum < 1) {
        work->stream->clear();
        pfseek(work->stream, c->at, 0);
        r = objrTDEx();
    }
    c->ref = r;
    return 0;
}

} // namespace

// ---- reading -------------------------------------------------------------------------------

int SkipStringValue(std::istream* s, const BinaryBuffer& t)
{
    // The token must be the one just read. Without this skip, a text such as (see /Rect) would
    // offer its words as keys.
    if (!opensString(t))
        return PF_OK;
    BinaryBuffer body;
    return readStringBody(s, t, body);
}

// Looks for the first "Subtype" token of the object. A missing or unknown subtype is no error:
// code then keeps the value the caller gave it. The input is left wherever the search ended, so
// the caller has to go back itself.
int GetAnnotsType(WorkInfoTD* work, int32_t& code)
{
    std::istream* s = work->stream;
    BinaryBuffer t;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (GetKey(s, t) != PF_OK)
            return PF_OK; // not found
        if (tokenIs(t, "endobj"))
            return PF_OK;
        if (IsKey(t, "Subtype"))
            break;
        if (SkipStringValue(s, t) != PF_OK)
            return PF_OK;
    }
    // The loop also ends when its budget is spent, and t is then some other token whose successor
    // is no subtype.
    if (!IsKey(t, "Subtype"))
        return PF_OK;
    if (int rc = GetKey(s, t))
        return rc;
    for (const SubtypeName& n : kSubtypes) {
        if (IsKey(t, n.name)) {
            code = n.code;
            break;
        }
    }
    return PF_OK;
}

int ReadAnnotCommAttribute(WorkInfoTD* work, BinaryBuffer& token, AnnotsAttributeTD& attr)
{
    if (IsKey(token, "Contents")) {
        const auto& list = work->pageInfo.annots;
        // The reference names the object whose key decrypts the string. It comes from the last
        // entry, which is why that entry's ref must be set before its reader runs.
        const objrTDEx ref = list.empty() ? objrTDEx() : list.back().ref;
        // Writing continues behind the text already held: with 12 bytes present the position
        // becomes 12, and a negative length counts as 0.
        attr.contents.position = std::max(0, attr.contents.length);
        return GetAnnotsMatchString(work, &attr.contents, ref, 1);
    }
    if (IsKey(token, "Rect"))
        return GetObjWithPara(work, reinterpret_cast<int*>(&attr.rect), GetRectangleSize);
    if (IsKey(token, "Rotate")) {
        BinaryBuffer v;
        if (int rc = GetKey(work->stream, v))
            return rc;
        // A value that is not a number is consumed all the same, and the rotation stays as it was.
        if (IsNum(v))
            attr.rotation = toInt(v);
        return PF_OK;
    }
    return 1;
}

// Without a special handler, just the entries of ReadAnnotCommAttribute are kept: text, rectangle
// and rotation. The readers for free text, stamps, lines and ink work the same way and differ in
// the slot they fill.
int ReadTextAnnots(WorkInfoTD* work)
{
    TextAnnotTD* r = newRecord(work, &AnnotsTD::text);
    return r ? readAnnotation(work, r->attr, true, nullptr, nullptr) : PF_OK;
}

int ReadFreeTextAnnots(WorkInfoTD* work)
{
    FreeTextAnnotTD* r = newRecord(work, &AnnotsTD::freeText);
    return r ? readAnnotation(work, r->attr, true, nullptr, nullptr) : PF_OK;
}

int ReadRubberStampAnnots(WorkInfoTD* work)
{
    StampAnnotTD* r = newRecord(work, &AnnotsTD::stamp);
    return r ? readAnnotation(work, r->attr, true, nullptr, nullptr) : PF_OK;
}

int ReadLineAnnots(WorkInfoTD* work)
{
    LineAnnotTD* r = newRecord(work, &AnnotsTD::line);
    return r ? readAnnotation(work, r->attr, true, nullptr, nullptr) : PF_OK;
}

int ReadInkAnnots(WorkInfoTD* work)
{
    InkAnnotTD* r = newRecord(work, &AnnotsTD::ink);
    return r ? readAnnotation(work, r->attr, true, nullptr, nullptr) : PF_OK;
}

// The record is passed twice: its attributes to the common reader, and the record itself as
// context for the handler that stores the shape.
int ReadSquareAndCircleAnnots(WorkInfoTD* work)
{
    SquareCircleAnnotTD* r = newRecord(work, &AnnotsTD::squareCircle);
    return r ? readAnnotation(work, r->attr, true, squareCircleSubtype, r) : PF_OK;
}

int ReadStrikeoutAnnots(WorkInfoTD* work)
{
    StrHighUnderAnnotTD* r = newRecord(work, &AnnotsTD::markup);
    return r ? readAnnotation(work, r->attr, true, markupSubtype, r) : PF_OK;
}

// Works in three steps: scan the dictionary, take the file name as the text if there is none, then
// enter the file in the embedded-file list. An annotation that has neither text nor a file name
// ends with PF_OK and is not listed.
int ReadFileAttachAnnots(WorkInfoTD* work)
{
    FileAttachAnnotTD* r = newRecord(work, &AnnotsTD::fileAttach);
    if (!r)
        return PF_OK;
    FileSpecCtx fs;
    if (int rc = readAnnotation(work, r->attr, false, fileSpecEntry, &fs))
        return rc;
    CMemBlockTD& contents = r->attr.contents;
    if (contents.length <= 0 && fs.seen) {
        // Goes back to the value of "FS", which the scan has left behind. The result of GetObj is
        // not tested; a name that could not be read shows as an empty fileName.
        pfseek(work->stream, fs.at, 0);
        GetObj(work, GetAttachmentFileName);
        if (r->fileName.length > 0 && r->fileName.data) {
            // The file name stands in for the missing text, in the caller's
            // character set like any annotation text.
            BinaryBuffer name(reinterpret_cast<const char*>(r->fileName.data),
                              static_cast<unsigned long>(r->fileName.length));
            // The length goes in as that of the raw name and comes back as that of the converted
            // one, which is the number of bytes written below.
            int len = static_cast<int>(name.length());
            if (int rc = ConvertOtherCode(name, work, len, ""))
                return rc;
            contents.position = 0;
            if (int rc = MemWriteData(&contents, name.c_str(), len))
                return rc;
        }
    }
    // An attachment is listed only with a text and a reference to its file specification. One
    // whose "FS" holds the value directly has no object number to list.
    if (contents.length > 0 && fs.ref.objNum > 0) {
        // A page read again lists its attachments once.
        for (const auto& kv : work->embedNameIndex) {
            if (kv.second == fs.ref)
                return PF_OK;
        }
        // The name is passed on unconverted, because the list converts it itself; taking
        // attr.contents would convert it twice. Without a raw text, the file name as read takes
        // its place.
        BinaryBuffer name = fs.rawContents;
        if (name.length() == 0 && r->fileName.length > 0)
            name = BinaryBuffer(reinterpret_cast<const char*>(r->fileName.data),
                                static_cast<unsigned long>(r->fileName.length));
        return AddEmbeddedFilesWorkInfo(work, name, fs.ref);
    }
    return PF_OK;
}

// Expects the input at the start of the annotation's dictionary and reads it twice, first for the
// subtype and then for the entries. If the subtype cannot be read, the error is returned before
// anything is appended.
int Annots_AddToWorkInfo(WorkInfoTD* work, objrTDEx reference)
{
    const std::streamoff p0 = pftell(work->stream);
    AnnotsTD entry;
    if (int rc = GetAnnotsType(work, entry.subtype))
        return rc;
    auto& list = work->pageInfo.annots;
    list.push_back(entry);
    list.back().ref = reference;
    // The search may have run into the end of the input, and a stream in that state has to be
    // cleared before it can be moved back.
    work->stream->clear();
    pfseek(work->stream, p0, 0);
    const int32_t code = list.back().subtype;
    // The entry stays in the list without a record, and the item counter is not advanced.
    if (code == ANNOT_NONE || code == ANNOT_POPUP)
        return PF_OK;
    int rc = PF_OK;
    switch (code) {
    case ANNOT_TEXT:
        rc = ReadTextAnnots(work);
        break;
    case ANNOT_FREETEXT:
        rc = ReadFreeTextAnnots(work);
        break;
    case ANNOT_STAMP:
        rc = ReadRubberStampAnnots(work);
        break;
    case ANNOT_FILEATTACHMENT:
        rc = ReadFileAttachAnnots(work);
        break;
    case ANNOT_LINE:
        rc = ReadLineAnnots(work);
        break;
    case ANNOT_SQUARE:
    case ANNOT_CIRCLE:
        rc = ReadSquareAndCircleAnnots(work);
        break;
    case ANNOT_STRIKEOUT:
    case ANNOT_HIGHLIGHT:
    case ANNOT_UNDERLINE:
    case ANNOT_SQUIGGLY:
        rc = ReadStrikeoutAnnots(work);
        break;
    case ANNOT_INK:
        rc = ReadInkAnnots(work);
        break;
    // Subtypes without a reader here keep their entry with subtype and reference but no record, so
    // code that uses the list has to expect null slots.
    default:
        break;
    }
    // The index and the counter advance even when the reader has failed, so an annotation with an
    // error still takes up its number. Widgets do not count.
    if (code != ANNOT_WIDGET) {
        AddGlobalIndex(work, 4);
        ++work->pageInfo.itemCounter;
    }
    return rc;
}

namespace {

// An annotation dictionary standing in the /Annots array itself (the input
// just behind its "<<", which begins at from): its text is cut out and read
// from a source of its own, ended as an object is, so that the readers of
// referenced annotations read it unchanged and stop at its end. Its strings
// are decrypted with the key of the object that holds it (container); a
// container inside an object stream is read from memory, which nothing
// decrypts, and so is the cut-out text then.
int readDirectAnnotation(WorkInfoTD* work, std::streamoff from, objrTDEx container)
{
    // Kept because work->stream is exchanged further down, while this input must be brought behind
    // the dictionary.
    std::istream* in = work->stream;
    if (int rc = skipDictionary(work))
        return rc;
    const std::streamoff to = pftell(in);
    // Without a usable range nothing can be cut out. With from 500 and to 640, the text is 140
    // bytes long.
    if (from < 0 || to <= from)
        return PF_OK;
    std::vector<char> text(static_cast<size_t>(to - from));
    in->clear();
    pfseek(in, from, 0);
    in->read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short read would give a dictionary cut off in the middle, so it is passed over. The input
    // is moved behind the dictionary first, and the array can go on either way.
    const bool whole = static_cast<size_t>(in->gcount()) == text.size();
    in->clear();
    pfseek(in, to, 0);
    if (!whole)
        return PF_OK;
    static const char kEnd[] = "\r\nendobj ";
    // The end mark is added without the zero byte that closes the array kEnd, hence the length
    // less 1.
    text.insert(text.end(), kEnd, kEnd + sizeof kEnd - 1);
    // Asked while the container's source is still the current one; after the switch below the
    // answer would concern the cut-out text.
    const bool fromMemory = FileIsMemoryStreamBuf(work) != 0;
    auto* mem = new PfMemStream(text.data(), text.size());
    auto* source = new std::istream(mem->rdbuf());
    // The stack's size serves as the next key: with two sources under 0 and 1, the new one gets 2
    // and is on top. This holds as long as the keys run from 0 without gaps.
    const int32_t key = static_cast<int32_t>(work->streamStack.size());
    work->streamStack[key] = IStreamBuf{key, source, fromMemory ? mem : nullptr};
    work->stream = source;
    const int rc = Annots_AddToWorkInfo(work, container);
    // The source is the top one again: every reader pops what it pushed.
    RestoreFileStatus(work, std::streampos(0));
    // The pair is deleted here only if the stack entry was given null instead of the memory
    // stream. In the other case the entry named it, and it is not touched again after the pop.
    if (!fromMemory) {
        delete source;
        delete mem;
    }
    // The position 0 given to RestoreFileStatus does not matter, since the array's input is placed
    // behind the dictionary here.
    work->stream->clear();
    pfseek(work->stream, to, 0);
    return rc;
}

} // namespace

// Expects the input at the value of "Annots", which may be the array itself or a reference to it.
// An annotation reader's error ends the whole list, but entries already appended stay.
int pfProcAnnotsCnts(WorkInfoTD* work)
{
    std::istream* s = work->stream;
    const std::streamoff p0 = pftell(s);
    objrTDEx arrayRef;
    *s >> arrayRef;
    bool moved = false;
    std::streamoff behind = p0;
    // genNum is used as an index into xrefTables, so it is checked against both ends before the
    // table is looked at.
    if (arrayRef.objNum > 0 && arrayRef.genNum >= 0 &&
        arrayRef.genNum < static_cast<int32_t>(work->xrefTables.size()) &&
        !work->xrefTables[size_t(arrayRef.genNum)].entries.empty()) {
        behind = pftell(s);
        if (int rc = MovetoObj(work, arrayRef)) {
            // MovetoObj may have changed the input before it failed, so the old state is restored
            // before the error is returned.
            RestoreFileStatus(work, std::streampos(behind));
            return rc;
        }
        moved = true;
    } else if (arrayRef.objNum > 0) {
        return PF_OK; // a reference to nothing
    } else {
        s->clear();
        pfseek(s, p0, 0);
    }
    // Returns past this point must go through finish. After a reference it goes back to the
    // position behind that reference; for an array in place it returns to the array's start and
    // not to its end.
    auto finish = [&](int rc) {
        if (moved)
            RestoreFileStatus(work, std::streampos(behind));
        else
            pfseek(work->stream, p0, 0);
        return rc;
    };
    // The object whose strings a direct annotation dictionary shares.
    const objrTDEx container{work->pageInfo.curObj.objNum, work->pageInfo.curObj.genNum};
    BinaryBuffer t;
    if (int rc = GetKey(work->stream, t))
        return finish(rc);
    if (!tokenIs(t, "["))
        return finish(PF_OK);
    // An annotation listed twice is read once.
    std::set<int64_t> seen;
    // The step count is held in work, so an annotation reader that calls walkStart restarts it for
    // this loop as well. kLoopBudget counts the rounds of this loop independently.
    walkStart(work);
    for (int64_t budget = kLoopBudget; budget > 0 && walkStep(work); --budget) {
        std::istream* in = work->stream;
        const std::streamoff at = pftell(in);
        objrTDEx r;
        *in >> r;
        // A reference is tried first. If there is none, the input goes back and a single token
        // decides: a dictionary is read in place, an end mark stops the loop, and something else,
        // such as null, is passed over.
        if (r.objNum < 1) {
            in->clear();
            pfseek(in, at, 0);
            if (int rc = GetKey(in, t))
                return finish(rc);
            if (tokenIs(t, "<<")) {
                if (int rc = readDirectAnnotation(work, at, container))
                    return finish(rc);
                continue;
            }
            // An object end counts too, so an array without its "]" does not run on into the next
            // object.
            if (tokenIs(t, "]") || tokenIs(t, "endobj") || tokenIs(t, "obj"))
                break;
            continue;
        }
        // Object and generation are packed into one number: 1 and 2 give 4294967298. The unsigned
        // cast keeps a negative generation from spreading into the upper half, where the object
        // number stands.
        if (!seen.insert(int64_t(r.objNum) << 32 | uint32_t(r.genNum)).second)
            continue;
        // Taken before MovetoObj changes the input: it is the place in the array where the next
        // round has to start.
        const std::streamoff after = pftell(in);
        if (MovetoObj(work, r) != PF_OK) {
            // A dangling reference is passed over.
            work->stream->clear();
            pfseek(work->stream, after, 0);
            continue;
        }
        const int rc = Annots_AddToWorkInfo(work, r);
        // Restored before rc is tested, because finish assumes that the array's source is the
        // current one, on success and on error.
        RestoreFileStatus(work, std::streampos(after));
        if (rc)
            return finish(rc);
    }
    return finish(PF_OK);
}

// ---- order and release -----------------------------------------------------------------

namespace {

// Finds the attributes of those subtypes that take part in sorting with a rectangle. The subtype
// picks the slot, and the slot may still be null if no record was created. GetAnnotAttribute
// covers further subtypes, which get no rectangle here.
const AnnotsAttributeTD* rectAttr(const AnnotsTD& a)
{
    switch (a.subtype) {
    case ANNOT_SOUND:
        return a.sound ? &a.sound->attr : nullptr;
    case ANNOT_MOVIE:
        return a.movie ? &a.movie->attr : nullptr;
    case ANNOT_TEXT:
        return a.text ? &a.text->attr : nullptr;
    case ANNOT_FREETEXT:
        return a.freeText ? &a.freeText->attr : nullptr;
    case ANNOT_STAMP:
        return a.stamp ? &a.stamp->attr : nullptr;
    case ANNOT_FILEATTACHMENT:
        return a.fileAttach ? &a.fileAttach->attr : nullptr;
    case ANNOT_LINE:
        return a.line ? &a.line->attr : nullptr;
    case ANNOT_SQUARE:
    case ANNOT_CIRCLE:
        return a.squareCircle ? &a.squareCircle->attr : nullptr;
    case ANNOT_STRIKEOUT:
    case ANNOT_HIGHLIGHT:
    case ANNOT_UNDERLINE:
    case ANNOT_SQUIGGLY:
        return a.markup ? &a.markup->attr : nullptr;
    case ANNOT_LINK:
        return a.link ? &a.link->attr : nullptr;
    case ANNOT_INK:
        return a.ink ? &a.ink->attr : nullptr;
    case ANNOT_TRAPPING:
        return a.trapping ? &a.trapping->attr : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

AnnotsAttributeTD* GetAnnotAttribute(const AnnotsTD& a)
{
    switch (a.subtype) {
    case ANNOT_3D:
        return a.d3 ? &a.d3->attr : nullptr;
    case ANNOT_POLYGON:
    case ANNOT_POLYLINE:
        return a.polygon ? &a.polygon->attr : nullptr;
    case ANNOT_CARET:
        return a.caret ? &a.caret->attr : nullptr;
    case ANNOT_SCREEN:
        return a.screen ? &a.screen->attr : nullptr;
    case ANNOT_PRINTERMARK:
        return a.printerMark ? &a.printerMark->attr : nullptr;
    case ANNOT_WATERMARK:
        return a.watermark ? &a.watermark->attr : nullptr;
    default:
        // The cast is sound because the entry holds a plain pointer to its record: the entry being
        // const does not make the record const.
        return const_cast<AnnotsAttributeTD*>(rectAttr(a));
    }
}

// Copies just the two values AnnotsSorting compares, the left edge and y2. An entry without
// attributes leaves *rect as it was, so its earlier values stand.
void GetAnnotRect(AnnotsTD entry, RectTD* rect)
{
    const AnnotsAttributeTD* a = rectAttr(entry);
    if (!a || !rect)
        return;
    rect->x1 = a->rect.x1;
    rect->y2 = a->rect.y2;
}

// A quicksort over the inclusive range first to last, with larger y2 first, which puts the top of
// the page in front. For heights 100, 700, 400 the pivot is 700: the first pass swaps the first
// two, giving 700, 100, 400, and the call for the last two gives 700, 400, 100.
void AnnotsSorting(std::vector<AnnotsTD>& list, int first, int last)
{
    // Ranges of a thousand or more stay in "Annots" order; the bound also
    // keeps the recursion shallow.
    if (std::abs(last - first) >= 1000 || first < 0 || last >= static_cast<int>(list.size()))
        return;
    RectTD p, l, r;
    GetAnnotRect(list[size_t((first + last) / 2)], &p);
    // The pivot is kept as a value and not as an index, because the swaps below may move the entry
    // it came from.
    const float pivot = p.y2;
    int i = first, j = last;
    while (i <= j) {
        GetAnnotRect(list[size_t(i)], &l);
        GetAnnotRect(list[size_t(j)], &r);
        // The tests against last and first keep both indexes inside the range even when no entry
        // stops the search.
        while (l.y2 > pivot && i < last) {
            ++i;
            GetAnnotRect(list[size_t(i)], &l);
        }
        while (r.y2 < pivot && j > first) {
            --j;
            GetAnnotRect(list[size_t(j)], &r);
        }
        if (i <= j) {
            // Entries of equal height are left alone if the one in front already lies further
            // left, and are exchanged otherwise.
            if (!(l.y2 == r.y2 && l.x1 < r.x1))
                std::swap(list[size_t(i)], list[size_t(j)]);
            // Both indexes move on even without a swap; otherwise two entries of equal height
            // would keep the loop where it is.
            ++i;
            --j;
        }
    }
    if (first < j)
        AnnotsSorting(list, first, j);
    if (i < last)
        AnnotsSorting(list, i, last);
}

void AddStrikeoutUnderlineToText(WorkInfoTD*, StrHighUnderAnnotTD*, CoordTD*, CoordTD*, int,
                                 GraphicGroupTD)
{
    // What a matching text item should become is not settled: nothing is
    // changed.
}

void ProcStrAndUnd(WorkInfoTD* work)
{
    for (AnnotsTD& a : work->pageInfo.annots) {
        // The test for an empty list has to come last and must not be dropped, since the loop
        // below takes front() of the normal appearances.
        if ((a.subtype != ANNOT_STRIKEOUT && a.subtype != ANNOT_UNDERLINE) || !a.markup ||
            a.markup->attr.appearances.normal.empty())
            continue;
        for (PageTD& item : *a.markup->attr.appearances.normal.front().items) {
            if (item.kind != 6 || item.content.group.count <= 1)
                continue;
            CoordTD p1, p2;
            AddStrikeoutUnderlineToText(work, a.markup, &p1, &p2,
                                        a.subtype == ANNOT_UNDERLINE ? 2 : 1, item.content.group);
        }
    }
}

// Releases the memory behind the page items of an appearance; the items themselves stay in the
// vector. The kind decides which part of the content owns memory, so it must still be right at
// this point. Pointers are set to null after free, so a second call does no harm to them.
void FreeAnnotAPInfo(std::vector<PageTD>& items)
{
    for (PageTD& item : items) {
        CONTENT_TYPE_TD& c = item.content;
        switch (item.kind) {
        case 1:
            MemClear(&c.text.codes);
            std::free(c.text.codeOffsets);
            c.text.codeOffsets = nullptr;
            break;
        case 2:
            std::free(c.image.data);
            c.image.data = nullptr;
            break;
        case 6:
            std::free(c.group.elements);
            c.group.elements = nullptr;
            // Count and capacity go to zero along with the pointer, so that a later loop over the
            // group does not reach into released memory.
            c.group.count = c.group.capacity = 0;
            std::free(c.group.extra);
            c.group.extra = nullptr;
            break;
        case 8:
            std::free(c.group.extra);
            c.group.extra = nullptr;
            break;
        default:
            break;
        }
    }
}

// Releases what the attributes own but not the structure itself, which belongs to the record
// around it. The items pointer of an appearance is used without a test, so an appearance in these
// lists must have its item list.
void FreeAnnotAttribute(AnnotsAttributeTD& attr)
{
    for (CMemBlockTD& b : attr.blocks1)
        MemClear(&b);
    FreeActionMem(attr.action);
    MemClear(&attr.contents);
    for (CMemBlockTD& b : attr.blocks2)
        MemClear(&b);
    for (CMemBlockTD& b : attr.blocks3)
        MemClear(&b);
    for (APInfoTD& ap : attr.appearances.normal)
        FreeAnnotAPInfo(*ap.items);
    for (APInfoTD& ap : attr.appearances.down)
        FreeAnnotAPInfo(*ap.items);
    for (APInfoTD& ap : attr.appearances.rollover)
        FreeAnnotAPInfo(*ap.items);
}

namespace {

// Works for record types with a member attr. The attributes must go before the record, as delete
// alone would lose their blocks. The pointer comes in by reference so that the slot itself becomes
// null.
template <class Rec> void release(Rec*& r)
{
    if (!r)
        return;
    FreeAnnotAttribute(r->attr);
    delete r;
    r = nullptr;
}

} // namespace

// Ends the life of the records. Copies of entries made earlier hold the same pointers and must not
// be used after this call.
void FreeAnnotsMem(WorkInfoTD* work)
{
    for (AnnotsTD& a : work->pageInfo.annots) {
        // These blocks lie outside attr, so release does not free them; they have to go first,
        // while the slots still point to their records.
        if (a.sound)
            MemClear(&a.sound->data);
        if (a.fileAttach) {
            MemClear(&a.fileAttach->fileName);
            MemClear(&a.fileAttach->data);
        }
        // Every slot is looked at, whatever the subtype says, so that no
        // record is left behind.
        release(a.text);
        release(a.sound);
        release(a.freeText);
        release(a.stamp);
        release(a.fileAttach);
        release(a.line);
        release(a.squareCircle);
        release(a.markup);
        release(a.movie);
        release(a.link);
        release(a.ink);
        release(a.trapping);
        release(a.watermark);
        release(a.d3);
        release(a.printerMark);
        release(a.screen);
        release(a.caret);
        release(a.polygon);
        a.subtype = ANNOT_NONE;
    }
    work->pageInfo.annots.clear();
}

} // namespace DER_OVOZOZUZU
