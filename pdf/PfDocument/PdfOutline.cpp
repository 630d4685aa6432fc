// The outline table: the catalog's "Outlines" tree read at set-up into one
// entry per item (title, colour, flags, open state, parent and children,
// destination and action), and the text-string reader its titles and the
// document information share.
#include "PdfDocStructs.h"
#include "PdfPage.h"
#include "pfdoc_struct_walk.h"
#include "pfdoc_walk.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

namespace DER_OVOZOZUZU {

namespace {

// A string value at the input: a literal or hexadecimal string, or a
// reference to one (chains of references are followed, each reference
// once). key names the object whose key decrypts it; a string read from a
// referenced object uses that object's key.
int readTextValue(WorkInfoTD* w, const objrTDEx* key, BinaryBuffer& out,
                  std::set<int32_t>& followed)
{
    std::istream* s = w->stream;
    objrTDEx ref;
    *s >> ref;
    // The failed extraction of a value that is no reference leaves error bits set, and GetKey
    // below could not read the string until they are cleared.
    s->clear();
    if (ref.objNum > 0) {
        // A cycle such as 5 to 7 to 5 ends here with PF_OK and whatever out holds, which is empty
        // text when the call came from readConvertedText.
        if (!followed.insert(ref.objNum).second)
            return PF_OK;
        // Taken behind the reference, so that the caller's walk goes on with the token that
        // follows it and not inside the object it names.
        const std::streamoff behind = pftell(s);
        const CurObjTD saved = w->pageInfo.curObj;
        if (int rc = MovetoObj(w, ref)) {
            pfseek(w->stream, behind, 0);
            return rc;
        }
        const int rc = readTextValue(w, &ref, out, followed);
        RestoreFileStatus(w, std::streampos(behind));
        w->pageInfo.curObj = saved;
        return rc;
    }
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    // Members of an object stream were decrypted with the stream.
    const bool encrypted = w->passWord.encryptState != 0 && !FileIsMemoryStreamBuf(w);
    // Without a key the string counts as part of the document information, so that object's number
    // decrypts it.
    const objrTDEx* owner = key ? key : &w->infoRef;
    int len = 0;
    int result = PF_OK;
    if (tokenIs(t, "(")) {
        if (int rc = encrypted ? GetMatchInfoKey(s, "(", ")", out, len)
                               : GetMatchNPKey(s, "(", ")", out, len))
            return rc;
        len = static_cast<int>(out.length());
        if (!encrypted) {
            GetOctalCode(out, len);
        } else if (len == 0) {
            GetNormalCode(out, len);
        } else {
            // A failed decryption is kept in result and not returned at once: the bytes in out
            // still go through GetNormalCode, and the caller gets both text and error.
            result = decryptStringValue(w, owner, out, '(', ')');
            len = static_cast<int>(out.length());
            GetNormalCode(out, len);
        }
    } else if (tokenIs(t, "<")) {
        if (int rc = GetMatchKey(s, "<", ">", out))
            return rc;
        if (encrypted && out.length() > 0) {
            result = decryptStringValue(w, owner, out, '<', '>');
        } else {
            BinaryBuffer bytes;
            len = static_cast<int>(out.length());
            GetHexChar(bytes, out, len);
            out = bytes;
        }
    } else {
        // A value that is no string, such as a number or a name, gives empty text and no error.
        out.Empty();
    }
    return result;
}

// Frees an entry that is not entered into the table.
void dropEntry(OutLineContentTD& e)
{
    // GetTitleContent allocates the title with calloc, so it needs free, while the children vector
    // comes from new.
    std::free(e.title);
    e.title = nullptr;
    delete e.children;
    e.children = nullptr;
    FreeActionMem(e.action);
}

// Reads "C" [r g b], the input behind the key.
int readColour(WorkInfoTD* w, float* rgb)
{
    BinaryBuffer t;
    if (int rc = GetKey(w->stream, t))
        return rc;
    if (!tokenIs(t, "["))
        return PF_OK;
    for (int i = 0; i < 3; ++i) {
        if (int rc = GetKey(w->stream, t))
            return rc;
        // A short array sets only what it has: [0.5] changes rgb[0] and leaves the other two as
        // they were.
        if (tokenIs(t, "]"))
            return PF_OK;
        rgb[i] = IsNum(t) ? toFloat(t) : 0.0f;
    }
    // Takes the closing bracket, so that the dictionary walk does not meet it.
    return GetKey(w->stream, t);
}

} // namespace

// Reads the string, then filters and converts whatever bytes came back, even if reading reported
// an error. A conversion error takes precedence over a reading error; empty text skips both steps.
int readConvertedText(WorkInfoTD* work, const objrTDEx* key, const char* group, BinaryBuffer& out)
{
    std::set<int32_t> followed;
    out.Empty();
    const int rc = readTextValue(work, key, out, followed);
    int len = static_cast<int>(out.length());
    if (len > 0) {
        FilterTheSpecialChar(out, len);
        if (int c = ConvertOtherCode(out, work, len, group))
            return c;
    }
    return rc;
}

// *text must be null or come from malloc or calloc, because it is freed here; the caller owns the
// new buffer. Two zero bytes end it, enough for a UTF-16 terminator, and length counts bytes
// without them. Empty text or a failed allocation leaves null and length 0, with the reading
// result as the answer.
int GetTitleContent(WorkInfoTD* work, const objrTDEx* key, const char* group, char** text,
                    int& length)
{
    BinaryBuffer value;
    const int rc = readConvertedText(work, key, group, value);
    // A second title replaces the first in a buffer of its own size.
    std::free(*text);
    *text = nullptr;
    length = 0;
    if (value.length() == 0)
        return rc;
    *text = static_cast<char*>(std::calloc(value.length() + 2, 1));
    if (!*text)
        return rc;
    std::memcpy(*text, value.c_str(), value.length());
    length = static_cast<int>(value.length());
    return rc;
}

// Reads one item, appends its entry and queues its unseen neighbours in list. item is taken by
// value on purpose: callers pass list[i], and the inserts at the end may reallocate the list.
int AddOutlineToWorkInfo(WorkInfoTD* work, const objrTDEx item, OutlineVisitTD& visit,
                         unsigned long& index, std::vector<objrTDEx>& list)
{
    if (item.objNum == 0 || visit.numbers.count(item.objNum))
        return PF_OK;
    if (int rc = MovetoObj(work, item))
        return rc;
    OutLineContentTD e;
    e.key = item.objNum;
    e.children = new std::vector<int32_t>();
    visit.list.push_back(objrTDEx{static_cast<int32_t>(work->outlineTbl.size()), item.objNum});
    // Marked before the dictionary is read, so an item that links to itself, or whose reading
    // fails, is not entered a second time.
    visit.numbers.insert(item.objNum);
    objrTDEx prev, next, first, last;
    DocDictWalk walk(work);
    BinaryBuffer t;
    int rc = PF_OK;
    try {
        while (walk.next(t, rc)) {
            std::istream* s = work->stream;
            // Nested dictionaries have keys of the same names, such as "Next" in an action, which
            // must not be taken for the item's own.
            if (walk.depth() != 1)
                continue;
            if (tokenIs(t, "Title")) {
                char* title = reinterpret_cast<char*>(e.title);
                // The result is ignored, so an unreadable title does not cost the item its place
                // in the tree.
                GetTitleContent(work, &item, "UTF-16", &title, e.titleLength);
                e.title = reinterpret_cast<unsigned char*>(title);
                // Titles are big-endian UTF-16 whatever the page text's order.
                if (title && !work->textInfo.bBigEndian)
                    for (int k = 0; k + 1 < e.titleLength; k += 2)
                        std::swap(title[k], title[k + 1]);
            } else if (tokenIs(t, "C")) {
                rc = readColour(work, e.color);
            } else if (tokenIs(t, "F") || tokenIs(t, "Count")) {
                // Noted before GetKey overwrites t with the value. Only a positive Count opens the
                // item; zero or a negative one leaves open unchanged.
                const bool flags = t[0] == 'F';
                if ((rc = GetKey(s, t)) == PF_OK) {
                    if (flags)
                        e.flags = toInt(t);
                    else if (toInt(t) > 0)
                        e.open = 1;
                }
            } else if (tokenIs(t, "Prev") || tokenIs(t, "Next") || tokenIs(t, "First") ||
                       tokenIs(t, "Last") || tokenIs(t, "Parent")) {
                objrTDEx r;
                *s >> r;
                s->clear();
                switch (t[0]) {
                case 'P':
                    // The second letter tells "Prev" from "Parent".
                    if (t[1] == 'r')
                        prev = r;
                    else if (r.objNum > 0)
                        e.parent = r.objNum;
                    break;
                case 'N':
                    next = r;
                    break;
                case 'F':
                    first = r;
                    break;
                default:
                    last = r;
                    break;
                }
            } else if (tokenIs(t, "A")) {
                // The field's address travels as int*, so the compiler cannot check that the
                // reader fits the field: ReadPDFAction belongs to action, ProcessPDFDest to dest.
                rc = GetObjWithPara(work, reinterpret_cast<int*>(&e.action), ReadPDFAction);
            } else if (tokenIs(t, "Dest")) {
                rc = GetObjWithPara(work, reinterpret_cast<int*>(&e.dest), ProcessPDFDest);
            }
            if (rc)
                break;
        }
    } catch (...) {
        RestoreFileStatus(work, std::streampos(0));
        dropEntry(e);
        throw;
    }
    RestoreFileStatus(work, std::streampos(0));
    if (rc) {
        // Returning here also skips the inserts below, so the neighbours of a dropped item are
        // reached only through other items.
        dropEntry(e);
        return rc;
    }
    // From here the table holds the title, children and action. key and parent are still read from
    // e below, so moving an entry must leave them intact.
    work->outlineTbl.push_back(std::move(e));
    visit.entryIndex.emplace(e.key, work->outlineTbl.size() - 1);
    if (e.parent > 0) {
        auto p = visit.entryIndex.find(e.parent);
        if (p != visit.entryIndex.end()) {
            // Looked up after the push_back, which may have moved the table's entries. The root is
            // entered without a children vector, hence the test.
            OutLineContentTD& parent = work->outlineTbl[p->second];
            if (!parent.children)
                parent.children = new std::vector<int32_t>();
            parent.children->push_back(e.key);
        }
    }
    // Children before the next sibling: First, Last and Prev right behind
    // this item, Next behind them.
    size_t at = size_t(index) + 1;
    auto insert = [&](const objrTDEx& r) {
        if (r.objNum <= 0 || visit.numbers.count(r.objNum))
            return;
        // The first item of a pass is not in the list itself, so at starts at 1 with an empty list
        // and is cut to 0. Later, with B at index 0 and D queued behind it, B's First C and Next D
        // give B, C, D, D; the second D is skipped when its turn comes.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(at, list.size())), r);
        ++at;
    };
    insert(first);
    insert(last);
    insert(prev);
    insert(next);
    return PF_OK;
}

void GetOutLinesContents(WorkInfoTD* work, const objrTDEx first, OutlineVisitTD& visit,
                         unsigned long& index)
{
    std::vector<objrTDEx> list;
    // Results are ignored here and in the loop: one bad item does not end the pass. The loop's
    // bound grows as items queue their neighbours.
    AddOutlineToWorkInfo(work, first, visit, index, list);
    for (unsigned long i = 0; i < list.size(); ++i)
        AddOutlineToWorkInfo(work, list[i], visit, i, list);
}

int File_AddOutLineToMap(WorkInfoTD* work)
{
    const objrTDEx* outlines = getObjectInCatalog(work, BinaryBuffer("Outlines"));
    // An outline dictionary given directly in the catalog has no object of
    // its own to stand for the root.
    if (!outlines || outlines->objNum == work->rootRef.objNum)
        return PF_OK;
    const objrTDEx root = *outlines;
    return docInfoGuard([&] {
        const std::streamoff back = pftell(work->stream);
        if (int rc = MovetoObj(work, root))
            return rc;
        objrTDEx first, last;
        DocDictWalk walk(work, false, true);
        BinaryBuffer t;
        int rc = PF_OK;
        while (walk.next(t, rc)) {
            if (walk.depth() != 1 || !(tokenIs(t, "First") || tokenIs(t, "Last")))
                continue;
            objrTDEx r;
            *work->stream >> r;
            work->stream->clear();
            // A link without a valid object number ends the search, and the links found before it
            // are still used.
            if (r.objNum < 1)
                break;
            (t[0] == 'F' ? first : last) = r;
        }
        RestoreFileStatus(work, std::streampos(back));
        OutlineVisitTD visit;
        visit.list.push_back(objrTDEx{static_cast<int32_t>(work->outlineTbl.size()), root.objNum});
        // Keeps an item that links back to the root from entering it again as an item.
        visit.numbers.insert(root.objNum);
        OutLineContentTD top;
        top.key = root.objNum;
        top.parent = -1;
        work->outlineTbl.push_back(top);
        visit.entryIndex.emplace(root.objNum, work->outlineTbl.size() - 1);
        unsigned long index = 0;
        GetOutLinesContents(work, first, visit, index);
        index = 0;
        // Usually returns at once, as the chain from First has met this item. If that chain is
        // broken, the pass gathers the rest through the Prev links.
        GetOutLinesContents(work, last, visit, index);
        // Reading items leaves the stream at position 0, so the caller's place is set again. rc
        // tells only how reading the root went.
        pfseek(work->stream, back, 0);
        return rc;
    });
}

} // namespace DER_OVOZOZUZU
