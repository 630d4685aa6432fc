/*
 * Runs the engine's open sequence over bytes held in memory, then reads objects back as token
 * text, decoded stream data or a page list. The readers work on one shared work record: each moves
 * work.stream to an object, takes tokens from there and gives the input back with
 * RestoreFileStatus before the next move. The page walk begins with the catalog's /Pages value and
 * goes from node to node through /Kids. The readers are meant for a document whose status() is 0.
 */
#include "pdfobj_harness.h"

#include <cstring>
#include <fstream>
#include <set>

using namespace DER_OVOZOZUZU;

namespace pdftest {

namespace {

bool is(const BinaryBuffer& t, const char* s)
{
    return IsKey(t, s) == 1;
}

// The tokens of a value or a dictionary body, up to the end of the
// outermost container (or the single token of a simple value).
int readValueText(std::istream* s, std::string& text, bool toEndobj)
{
    BinaryBuffer t, body;
    // Dictionaries and arrays share one count: "<< /Kids [3 0 R] >>" goes 1, 2, 1, 0, and a single
    // value ends at that 0.
    int depth = 0;
    for (int guard = 0; guard < 1000000; ++guard) {
        if (int rc = GetKeyCSlash(s, t))
            return rc;
        // Stopping at "stream" as well keeps the raw data behind it from being read as tokens.
        if (toEndobj && (is(t, "endobj") || is(t, "stream")))
            return 0;
        if (!text.empty())
            text += ' ';
        // The token holds just the opening delimiter of a string. The body is fetched separately,
        // so a ">>" or "]" inside it does not reach the depth count.
        if (is(t, "(") || is(t, "<")) {
            const bool literal = t[0] == '(';
            if (int rc = GetMatchKey(s, literal ? "(" : "<", literal ? ")" : ">", body))
                return rc;
            text += literal ? "(" : "<";
            text.append(body.c_str(), body.length());
            text += literal ? ")" : ">";
        } else {
            text.append(t.c_str(), t.length());
            if (is(t, "<<") || is(t, "["))
                ++depth;
            else if (is(t, ">>") || is(t, "]"))
                --depth;
        }
        // A simple value leaves depth at 0 and so ends after its first token.
        if (!toEndobj && depth <= 0)
            return 0;
    }
    return 0;
}

} // namespace

PdfDoc::PdfDoc(const std::string& bytes, uint32_t option) : input_(bytes)
{
    work.textInfo.Option = option;
    std::strcpy(work.textInfo.GroupName, "UTF-8");
    std::strcpy(work.textInfo.DefLangName, "English");
    // A source that does not open leaves all three results at -1, and status() then answers -1.
    if (pfOpenSource(&work, &input_) != 0)
        return;
    checkStatus = CheckFile(&work, work.stream);
    if (checkStatus != 0)
        return;
    xrefStatus = GetXref(&work);
    if (xrefStatus != 0)
        repairStatus = RebuildErrorPDFXRef(&work, *work.streamStack[0].stream);
}

int PdfDoc::status() const
{
    if (checkStatus != 0)
        return checkStatus;
    // A failed cross-reference reading still counts as open when the repair answered 0.
    return xrefStatus == 0 ? 0 : repairStatus;
}

int PdfDoc::objectText(objrTDEx ref, std::string& text)
{
    text.clear();
    // Taken before the move, which changes the input; a negative position is replaced with 0 when
    // going back.
    const std::streamoff at = pftell(work.stream);
    if (int rc = MovetoObj(&work, ref))
        return rc;
    const int rc = readValueText(work.stream, text, true);
    RestoreFileStatus(&work, std::streampos(at > 0 ? at : 0));
    return rc;
}

int PdfDoc::dictValue(objrTDEx ref, const char* key, std::string& value)
{
    value.clear();
    if (int rc = MovetoObj(&work, ref))
        return rc;
    int rc = FindKeyCSlash(work.stream, key, 1);
    if (rc == 0) {
        // A reference is tried first; when none is read, objNum stays below 1 and the value is
        // taken as tokens instead.
        objrTDEx r;
        *work.stream >> r;
        if (r.objNum > 0)
            value = std::to_string(r.objNum) + " " + std::to_string(r.genNum) + " R";
        else
            rc = readValueText(work.stream, value, false);
    }
    RestoreFileStatus(&work, std::streampos(0));
    return rc;
}

int PdfDoc::streamData(objrTDEx ref, std::string& data)
{
    data.clear();
    if (int rc = MovetoObj(&work, ref))
        return rc;
    std::istream* s = work.stream;
    CFilterListTD chain;
    BinaryBuffer t;
    int depth = 0;
    int rc = 0;
    for (;;) {
        if ((rc = GetKey(s, t)) != 0)
            break;
        if (is(t, "<<")) {
            ++depth;
        } else if (is(t, ">>")) {
            // The input now stands behind the outermost ">>", which is where ProcStreamForCS takes
            // over.
            if (--depth == 0)
                break;
        } else if (depth == 1 && IsKey(t, "Filter")) {
            // The filter's own failure (2000) is reported here.
            if ((rc = pfReadFilter(&work, &chain)) != 0)
                break;
        } else if (depth == 1 && (rc = ReadFilterParameter(&work, chain, t)) != 0) {
            break;
        }
    }
    CMemBlockTD block = {0, 0, 0, nullptr};
    if (rc == 0)
        rc = ProcStreamForCS(&work, block, &chain, 1, &ref);
    if (rc == 0 && block.length > 0)
        data.assign(reinterpret_cast<char*>(block.data), static_cast<size_t>(block.length));
    // Reached on the failure paths too; data already holds its own copy of the bytes.
    MemClear(&block);
    RestoreFileStatus(&work, std::streampos(0));
    return rc;
}

int PdfDoc::pages(std::vector<objrTDEx>& out)
{
    out.clear();
    std::string v;
    if (int rc = dictValue(work.rootRef, "/Pages", v))
        return rc;
    std::istringstream rs(v);
    objrTDEx root;
    rs >> root.objNum >> root.genNum;
    std::vector<objrTDEx> todo{root};
    std::set<int> seen;
    while (!todo.empty()) {
        const objrTDEx node = todo.back();
        todo.pop_back();
        // Ends the walk on /Kids that lead back to an earlier node. Only the object number is
        // compared, not the generation.
        if (!seen.insert(node.objNum).second)
            continue;
        if (int rc = MovetoObj(&work, node))
            return rc;
        std::istream* s = work.stream;
        BinaryBuffer t;
        bool isPage = false;
        std::vector<objrTDEx> kids;
        int depth = 0;
        for (;;) {
            if (GetKeyCSlash(s, t) != 0 || is(t, "endobj"))
                break;
            if (is(t, "<<")) {
                ++depth;
            } else if (is(t, ">>")) {
                if (--depth == 0)
                    break;
            } else if (depth == 1 && is(t, "/Type")) {
                GetKeyCSlash(s, t);
                isPage = is(t, "/Page");
            } else if (depth == 1 && is(t, "/Kids")) {
                GetKey(s, t); // "["
                for (;;) {
                    objrTDEx r;
                    *s >> r;
                    // The closing "]" does not read as a reference, so objNum stays below 1 and
                    // the list ends.
                    if (r.objNum < 1)
                        break;
                    kids.push_back(r);
                }
            }
        }
        RestoreFileStatus(&work, std::streampos(0));
        if (isPage)
            out.push_back(node);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            todo.push_back(*it);
    }
    return 0;
}

#ifdef QF_PDF_FIXTURES
std::unique_ptr<PdfDoc> openFixture(const std::string& name, uint32_t option)
{
    std::ifstream f(std::string(QF_PDF_FIXTURES) + "/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A file that cannot be read gives empty bytes, so a wrong name shows up in status() and not
    // as an exception here.
    return std::make_unique<PdfDoc>(bytes, option);
}
#endif

} // namespace pdftest
