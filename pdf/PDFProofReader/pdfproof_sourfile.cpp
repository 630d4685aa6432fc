/*
 * Loads a document into memory, checks its cross-reference data against the bytes, and works out
 * object positions by scanning when the two disagree. checkXref comes first: it finds the header
 * and loads fileInfo. checkObjPos then compares the table's entries with the object headers and
 * marks wrong ones with -1, and tidyXref writes the final map and trailer position. The steps
 * share the reader's offset and state, so each clears the state and seeks before it starts. Damage
 * that cannot be resolved is thrown as CFileError.
 */
#include "pdfproof_sourfile.h"
#include "pdfproof_objpos.h"

#include <cstring>
#include <exception>
#include <new>

namespace PDF_PROOF {

namespace {

// Positions travel in int32: larger documents are not checked.
constexpr int64_t kMaxSource = INT32_MAX;

// The length is compared first, so memcmp stays inside the token. A token that ran into the end of
// the data matches no word.
bool isToken(const CByteReader& r, int64_t start, int64_t length, bool nul, const char* word,
             int64_t wordLength)
{
    return !nul && length == wordLength &&
           std::memcmp(r.bytes() + start, word, static_cast<size_t>(wordLength)) == 0;
}

} // namespace

CSourFile::CSourFile(std::istream& src)
{
    std::streambuf* sb = src.rdbuf();
    if (!sb) {
        setstate(badbit);
        return;
    }
    // Works on the stream's buffer directly, so the size is known before anything is allocated and
    // the caller's stream flags do not change. The whole input is loaded from its start, wherever
    // the stream stood.
    std::streamoff end = sb->pubseekoff(0, std::ios_base::end, std::ios_base::in);
    if (end < 0 || end > kMaxSource || sb->pubseekpos(0, std::ios_base::in) != std::streampos(0)) {
        setstate(badbit);
        return;
    }
    char* p = allocate(end);
    if (!p)
        throw std::bad_alloc();
    std::streamsize got = end > 0 ? sb->sgetn(p, end) : 0;
    // After a short read only the bytes that arrived count as contents.
    setContents(got > 0 ? got : 0);
    source_ = sb;
}

CSourFile::CSourFile(std::string bytes) : CByteReader(std::move(bytes)) {}

// Uses position() because tellg() gives -1 on a failed reader, and this is also called after
// failures.
void CSourFile::syncSource()
{
    if (source_)
        source_->pubseekpos(position(), std::ios_base::in);
}

bool CSourFile::FindStr(const std::string& s)
{
    std::string t;
    while (good()) {
        *this >> t;
        if (t == s)
            return true;
    }
    return false;
}

// Reads a header such as "12 0 obj". The recorded position is where reading began, before white
// space is skipped. On false, out may be partly filled and the reader may have failed, so the
// caller has to restore it.
bool CSourFile::isValidObj(RObjTD& out)
{
    out.pos = static_cast<int32_t>(tellg());
    if (!(*this >> out.objNum) || !(*this >> out.genNum))
        return false;
    std::string t;
    *this >> t;
    if (t != "obj")
        return false;
    skipComment();
    return true;
}

bool CSourFile::FindObj(const std::string& kw, RObjTD& out)
{
    const int64_t p0 = tellg();
    if (p0 < 0)
        return false;
    // The positions before the last two tokens read in this call: the
    // token reader leaves the reader just after a token, so the position
    // before a token is the position after the one before it.
    int64_t beforePrev = p0;
    // In "endobj", LF, "12 0 obj" the offsets before the last three tokens are 6, 9 and 11. When
    // "obj" is met, beforePrev is 6, just after "endobj", and the header is read again from there.
    int64_t beforeLast = p0;
    int count = 0;
    while (good()) {
        const int64_t here = position();
        int64_t start, length;
        bool nul;
        scanToken(&start, &length, &nul);
        if (isToken(*this, start, length, nul, kw.data(), static_cast<int64_t>(kw.size()))) {
            const int64_t after = position();
            const bool wasGood = good();
            seekg(count >= 2 ? beforePrev : p0);
            if (isValidObj(out))
                return true;
            // Not an object header ("obj" inside stream data, say): the scan
            // goes on after this token.
            clear();
            seekg(after);
            // The clear() above also wiped the end state; without it the loop would go round
            // again.
            if (!wasGood)
                setstate(eofbit | failbit);
        } else if (isToken(*this, start, length, nul, "trailer", 7)) {
            // This is the offset just after the word, where getRoot expects "<<".
            trailerPositions.push_back(static_cast<int32_t>(position()));
        }
        beforePrev = beforeLast;
        beforeLast = here;
        ++count;
    }
    return false;
}

bool CSourFile::checkXref()
{
    clear();
    seekg(0);
    setSkipWhite(false);
    char line[1024];
    for (;;) {
        int64_t p = tellg();
        // The header stands in the first 1024 bytes, as the engine looks for
        // it: after a byte-order mark, or lines of comments a server wrote.
        if (p < 0 || p > 1024)
            throw CFileError();
        getline(line, sizeof(line));
        const char* hit = std::strstr(line, "%PDF-");
        if (!hit) {
            // A line longer than the buffer sets fail alone, with bytes counted, and the search
            // goes on behind them. The end of the data without a header is final.
            if (!good() && (eof() || gcount() == 0))
                throw CFileError();
            clear();
            continue;
        }
        // With a three-byte mark before the header, p is 0 and the result is 3.
        headerPos = static_cast<int32_t>(p + (hit - line));
        // 1.0 to 1.9, then 2.0 to 2.9: a 2.0 file is read as a 1.x one.
        version.clear();
        for (char major = '1'; major <= '2' && version.empty(); ++major) {
            for (char v = '0'; v <= '9' && version.empty(); ++v) {
                char candidate[] = "%PDF-1.0";
                candidate[5] = major;
                candidate[7] = v;
                if (std::strstr(line, candidate))
                    version = candidate;
            }
        }
        if (version.empty())
            throw CFileError();
        break;
    }
    setSkipWhite(true);
    clear();
    // A missing header throws, but a broken cross-reference only returns false, which lets the
    // caller rebuild.
    try {
        fileInfo.fromStream(*this);
    } catch (const CFileError&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
    if (good())
        return true;
    // The next step must not start from a failed reader.
    clear();
    return false;
}

bool CSourFile::checkObjPos()
{
    clear();
    seekg(0);
    setSkipWhite(true);
    // Must be created before the loop, which overwrites positions that its index is built from.
    CObjectPosition where(this);
    bool ok = true;
    std::string t;
    for (auto& entry : fileInfo.objTable) {
        const SObj& key = entry.first;
        SObjState& st = entry.second;
        if (st.state != 1 || (st.selfFlags & 1) || key.objNum == 0)
            continue;
        // A position of -1 or one past the data makes the seek fail, so the reads below fail too
        // and the entry counts as wrong.
        seekg(where.getBeginPosition(SObj{key.objNum, key.genNum, 0}));
        int num = 0, gen = 0;
        bool found = static_cast<bool>(*this >> num) && good() && num == key.objNum;
        found = found && static_cast<bool>(*this >> gen) && good() && gen == key.genNum;
        if (found) {
            *this >> t;
            found = good() && t == "obj";
        }
        if (!found) {
            // A failed reader ignores seekg, so without this every later entry would be reported
            // wrong as well.
            clear();
            st.pos = -1;
            ok = false;
        }
    }
    return ok;
}

bool CSourFile::getRoot(int pos, SObj& root)
{
    clear();
    seekg(pos);
    std::string t;
    *this >> t;
    if (t != "<<")
        return false;
    bool found = false;
    while (good()) {
        *this >> t;
        if (t == ">>")
            break;
        if (t == "/Size" || t == "/Prev") {
            int x;
            *this >> x;
        } else if (t == "/Root") {
            char r;
            *this >> root.objNum >> root.genNum >> r;
            found = true;
        } else if (t == "/Encrypt" || t == "/Info") {
            int a, b;
            char r;
            *this >> a >> b >> r;
        }
    }
    // An extraction that failed, or data that ended before ">>", rejects the trailer even if a
    // root was read.
    return found && good();
}

void CSourFile::tidyXref(XrefChgMode mode, std::map<ObjTD, int>& out, int& trailerPos)
{
    // insert keeps a key that is already in out, so the table never replaces an entry there.
    auto insertTable = [&] {
        for (const auto& e : fileInfo.objTable)
            out.insert({ObjTD{e.first.objNum, e.first.genNum}, e.second.pos});
    };
    if (mode == XrefSound) {
        insertTable();
        if (!trailerPositions.empty())
            trailerPos = trailerPositions.front();
        return;
    }

    clear();
    seekg(0);
    setSkipWhite(true);
    RObjTD r;
    // The last definition in file order wins.
    while (FindObj("obj", r)) {
        auto it = fileInfo.objTable.find(SObj{r.objNum, r.genNum, 0});
        if (it != fileInfo.objTable.end()) {
            // Objects the table knows are corrected in place and reach out through insertTable
            // below; the others go to out directly.
            it->second.pos = r.pos;
        } else {
            ObjTD key{r.objNum, r.genNum};
            out.erase(key);
            out.insert({key, r.pos});
        }
    }
    if (trailerPositions.empty())
        throw CFileError();
    // Has to follow the scan, or the old positions would be copied.
    insertTable();

    // The trailer: the first one that names the catalog; trailers that name
    // different catalogs are not chosen between.
    std::vector<SObj> catalogs;
    for (int32_t p : trailerPositions) {
        SObj root;
        if (!getRoot(p, root))
            continue;
        bool seen = false;
        for (const SObj& c : catalogs)
            seen = seen || (c.objNum == root.objNum && c.genNum == root.genNum);
        // A repeated catalog does not move trailerPos: if trailers at 500 and 900 both name 1 0,
        // it stays 500. If the second names 7 0, two catalogs are listed and the call throws.
        if (!seen) {
            catalogs.push_back(root);
            trailerPos = p;
        }
    }
    if (catalogs.size() > 1)
        throw CFileError();
}

} // namespace PDF_PROOF
