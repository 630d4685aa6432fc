// The trailer chain: startxref, classic tables with their trailers, and
// cross-reference streams. Every offset from the file is shifted by the
// scanner's headerPos (the offset of "%PDF-"), except the object-stream
// number of a compressed entry; sums are formed in 64 bits and entries whose
// shifted offset leaves the int32 range are not recorded.
#include "pdfproof_fileinfo.h"
#include "pdfproof_sourfile.h"

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace PDF_PROOF {

namespace {

// The value of a token that IsNum accepted (digits only), saturated.
int64_t numberOf(const std::string& t)
{
    int64_t v = 0;
    for (char c : t) {
        v = v * 10 + (c - '0');
        // Stopping at a twentieth of the range keeps the next multiplication from overflowing and
        // leaves room for adding headerPos later. An empty string gives 0.
        if (v > INT64_MAX / 20)
            return INT64_MAX / 20;
    }
    return v;
}

bool fitsInt32(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

// The position after the last "startxref" from the reader's position on,
// or -1.
int64_t lastStartxref(CSourFile& f)
{
    // The search runs until FindStr throws, so the last match wins; a file updated by appending
    // has one keyword per update. Clearing the stream afterwards makes it usable for the next
    // seek.
    int64_t found = -1;
    try {
        for (;;) {
            CFileBlock::FindStr(f, "startxref");
            found = f.tellg();
        }
    } catch (const CFileError&) {
        f.clear();
    }
    return found;
}

// After white space and comments: "[" or "<<" opens a dictionary (and is
// consumed); otherwise the bytes are put back.
bool openDictionary(CSourFile& f)
{
    f.skipComment();
    int c = f.get();
    if (c == '<') {
        // A single "<" starts a hex string, not a dictionary, so both bytes go back.
        if (f.get() == '<')
            return true;
        f.unget();
        f.unget();
        return false;
    }
    if (c != '[') {
        f.unget();
        return false;
    }
    return true;
}

} // namespace

// Finds the last startxref, then follows the sections from newest to oldest through /Prev. True is
// returned only when a section without a further /Prev is reached; entries recorded before a
// failure stay in objTable.
bool CFileInfo::Read(CSourFile& f)
{
    // The tail first; a file without the keyword there (or shorter than
    // 300 bytes) is searched as a whole.
    f.clear();
    int64_t found = -1;
    if (f.size() >= 300) {
        f.seekg(f.size() - 300);
        found = lastStartxref(f);
    }
    if (found < 0) {
        f.clear();
        f.seekg(0);
        found = lastStartxref(f);
    }
    if (found < 0 || !fitsInt32(found))
        return false;
    knownPositions.insert(static_cast<int32_t>(found));
    f.clear();
    f.seekg(found);
    std::string t;
    f >> t;
    if (t.empty() || !IsNum(t))
        return false;
    int64_t start = numberOf(t);
    if (start < 10)
        return false;

    // Sections already read: a /Prev back to one of them ends the chain as
    // a failure.
    std::set<int64_t> visited;
    // With headerPos 20, a startxref of 1000 means byte 1020. The set holds shifted positions, as
    // the check for /Prev does.
    int64_t target = start + f.headerPos;
    visited.insert(target);
    f.seekg(target);
    int prev = -1;
    for (int sections = 0;; ++sections) {
        // Bounds the chain even when every /Prev names a new position.
        if (sections >= kMaxSections)
            return false;
        // On the first pass prev is still -1 and the reader already stands at the startxref
        // target.
        if (prev != -1) {
            target = int64_t(prev) + f.headerPos;
            if (!visited.insert(target).second)
                return false;
            f.seekg(target);
            if (f.fail())
                return false;
        }
        f >> t;
        if (t == "xref") {
            if (!ReadCrt(f))
                return false;
            // ReadCrt has left the reader in front of "trailer", which GetPrev expects to read
            // first.
            prev = GetPrev(f);
        } else if (!t.empty() && IsNum(t)) {
            int64_t num = numberOf(t);
            if (num > INT32_MAX)
                return false;
            // prev has two roles here: it carries the stream's object number into ReadXRefObj and
            // comes back as the /Prev offset, or -1.
            prev = static_cast<int>(num);
            if (!ReadXRefObj(f, prev))
                return false;
        } else {
            return false;
        }
        if (prev == -1)
            return true;
    }
}

// Reads subsections, each a first number and a count followed by that many entries, until
// something other than a number appears. On success the reader stands before "trailer".
bool CFileInfo::ReadCrt(CSourFile& f)
{
    for (;;) {
        // Kept so that the token which fails to parse as a number can be read again as text.
        int64_t a = f.tellg();
        int first = 0;
        if (!(f >> first)) {
            // The end of the table: "trailer", or a comment before it.
            f.clear();
            f.seekg(a);
            std::string t;
            f >> t;
            if (t == "trailer") {
                f.seekg(a);
                return true;
            }
            if (t != "%")
                return false;
            for (;;) {
                int64_t p = f.tellg();
                f >> t;
                // A "trailer" that ends the file can set the fail state and still count.
                if (f.fail() && t != "trailer")
                    return false;
                if (t == "trailer") {
                    f.clear();
                    f.seekg(p);
                    return true;
                }
            }
        }
        int n = 0;
        if (!(f >> n))
            return false;
        for (int64_t i = 0; i < n; ++i) {
            int offset = 0, gen = 0;
            char type = 0;
            if (!(f >> offset) || !(f >> gen) || !(f >> type))
                return false;
            // Entries are numbered consecutively: in a subsection starting at 5, the third entry
            // is object 7.
            int64_t num = int64_t(first) + i;
            int64_t shifted = int64_t(offset) + f.headerPos;
            // A skipped entry has still been read in full, so the reader stays in step. The usual
            // head of the free list, with offset 0, is dropped here.
            if (offset <= 0 || !fitsInt32(num) || !fitsInt32(shifted))
                continue;
            SObjState st;
            st.pos = static_cast<int32_t>(shifted);
            st.state = type == 'f' ? 0 : 1;
            st.typeChar = type;
            SObj key{static_cast<int32_t>(num), gen, 0};
            // insert leaves an existing key alone. As newer sections are read first, their entry
            // for an object wins over an older one.
            objTable.insert({key, st});
            if (st.state == 1)
                knownPositions.insert(st.pos);
        }
    }
}

int CFileInfo::GetPrev(CSourFile& f)
{
    std::string t;
    f >> t;
    if (t != "trailer")
        return -1;
    // Only the first trailer met is recorded, which is that of the newest section.
    if (f.trailerPositions.empty())
        f.trailerPositions.push_back(static_cast<int32_t>(f.tellg()));
    if (!openDictionary(f))
        return -1;
    int result = -1;
    // Nested dictionaries raise the depth, so that their ">>" does not end the trailer.
    int depth = 1;
    while (f.good()) {
        f >> t;
        if (t == ">>") {
            if (depth == 1)
                break;
            --depth;
        } else if (t == "<<") {
            ++depth;
        } else if (t == "/Size") {
            // The values of this key and of /Root and /Info are read only to move past them.
            int x;
            f >> x;
        } else if (t == "/Prev") {
            f >> result;
        } else if (t == "/Root" || t == "/Info") {
            int a, b;
            char r;
            f >> a >> b >> r;
        }
    }
    return result;
}

// On entry prev is the object number already read by Read. It is replaced by the /Prev value only
// when "endobj" is reached; the false paths leave it alone.
bool CFileInfo::ReadXRefObj(CSourFile& f, int& prev)
{
    // Remembered in the member because the stream's table may contain an entry for the stream
    // object itself, which is marked further down.
    key.objNum = prev;
    int gen = 0;
    if (!(f >> gen))
        return false;
    key.genNum = gen;
    std::string t;
    f >> t;
    if (t != "obj")
        return false;
    // The stream's dictionary stands in for the trailer.
    if (f.trailerPositions.empty())
        f.trailerPositions.push_back(static_cast<int32_t>(f.tellg()));
    key.spare |= 1;
    f.xrefStreamSeen = 1;
    if (!openDictionary(f))
        return false;

    CStreamType stream;
    stream.flags = kBlockMadeByReader;
    int w[3] = {0, 0, 0};
    int prevValue = -1;
    int size = 0;
    std::vector<std::pair<int, int>> index;
    bool haveIndex = false;
    long dictPos = 0;
    for (;;) {
        int64_t before = f.tellg();
        f >> t;
        if (!f.good())
            return false;
        if (t == "endobj") {
            prev = prevValue;
            return true;
        }
        if (t == "/Type") {
            f >> t;
            if (t != "/XRef")
                return false;
        } else if (t == "/Size") {
            int x = 0;
            if (!(f >> x))
                return false;
            // The newest section comes first, so its /Size is kept; size below is the one
            // belonging to this stream.
            if (firstSize < 1)
                firstSize = x;
            size = x;
        } else if (t == "/Length") {
            // ReadLen may leave the reader elsewhere. Going back to the value is harmless, since
            // its tokens match no key and are passed over by the loop.
            int64_t after = f.tellg();
            if (!stream.ReadLen(f))
                return false;
            f.seekg(after);
        } else if (t == "/DecodeParms") {
            // The position before the key, handed to ReadFilter so that it can find the
            // parameters.
            dictPos = static_cast<long>(before);
        } else if (t == "/Filter") {
            if (!stream.ReadFilter(f, dictPos))
                return false;
        } else if (t == "/W") {
            f >> t;
            if (t != "[")
                return false;
            if (!(f >> w[0]) || !(f >> w[1]) || !(f >> w[2]))
                return false;
            f >> t;
            if (t != "]")
                return false;
        } else if (t == "/Index") {
            f >> t;
            if (t != "[")
                return false;
            f >> t;
            // Pairs of first number and count: [0 3 10 2] covers objects 0 to 2 and 10 to 11.
            for (;;) {
                if (t.empty() || !IsNum(t))
                    return false;
                int64_t first = numberOf(t);
                int count = 0;
                if (!(f >> count) || first > INT32_MAX)
                    return false;
                index.push_back({static_cast<int>(first), count});
                haveIndex = true;
                f >> t;
                if (t == "]")
                    break;
            }
        } else if (t == "/Prev") {
            if (!(f >> prevValue))
                return false;
        } else if (t == "/Root" || t == "/Info") {
            int a, b;
            char r;
            f >> a >> b >> r;
        } else if (t == "/ID") {
            // The two reads skip the "[" and fetch the opening mark of the first string; the
            // second string's mark is read inside the loop. The strings are parsed only to get
            // past them, because their bytes could look like keys.
            f >> t >> t;
            for (int k = 0; k < 2; ++k) {
                if (k == 1)
                    f >> t;
                if (t != "<" && t != "(")
                    return false;
                CStringType id;
                id.flags = kBlockMadeByReader;
                id.hex = t == "<";
                id.fromStream(f);
            }
        } else if (t == "stream") {
            // Relies on the length, filter, widths and index gathered from the dictionary before
            // this keyword. The filters leave the decoded table in stream.data.
            stream.fromStream(f);
            int length = stream.length;
            if (stream.filterStreamType(stream.data, length) != 0)
                return false;
            // Without /Index the table covers objects 0 to /Size - 1.
            if (!haveIndex)
                index.assign(1, {0, size});
            if (w[0] < 0 || w[1] < 0 || w[2] < 0 || w[0] > 8 || w[1] > 8 || w[2] > 8)
                return false;
            // Widths 1, 2, 1 make entries of 4 bytes; 10 bytes of data then hold two entries and
            // the remaining 2 bytes are ignored.
            const int64_t entry = int64_t(w[0]) + w[1] + w[2];
            const std::string& d = stream.data;
            int pos = 0;
            // Entries the decoded data does not hold are dropped; an entry
            // of no bytes holds nothing.
            for (const auto& sub : index) {
                for (int64_t i = 0; entry > 0 && i < sub.second; ++i) {
                    if (pos + entry > static_cast<int64_t>(d.size()))
                        break;
                    int64_t num = int64_t(sub.first) + i;
                    // A first width of 0 means that the type field is left out and each entry
                    // counts as type 1, an object in use.
                    int type = 1, f2 = 0, f3 = 0;
                    if (w[0] > 0)
                        ExtStr2Int(d.data(), pos, w[0], type);
                    ExtStr2Int(d.data(), pos, w[1], f2);
                    ExtStr2Int(d.data(), pos, w[2], f3);
                    if (!fitsInt32(num))
                        break;
                    SObjState st;
                    if (type == 0 || type == 1) {
                        // Wraps like the 32-bit original; such a position
                        // matches nothing in the file.
                        st.pos = static_cast<int32_t>(static_cast<uint32_t>(f2) +
                                                      static_cast<uint32_t>(f.headerPos));
                        st.aux = w[2] > 0 ? f3 : 0;
                    } else if (type == 2) {
                        // For a compressed object this is the number of the object stream that
                        // holds it, and aux is the index inside that stream.
                        st.pos = f2;
                        st.aux = w[2] > 0 ? f3 : 0;
                    }
                    // Entries of other types are recorded too, with default pos and aux, and so
                    // also keep older sections from supplying that object.
                    st.state = static_cast<uint8_t>(type);
                    if (num == key.objNum && key.genNum == 0)
                        st.selfFlags = static_cast<uint8_t>(key.spare);
                    // Entries from streams are keyed with generation 0; the third field survives
                    // only in aux.
                    objTable.insert({SObj{static_cast<int32_t>(num), 0, 0}, st});
                }
            }
        }
    }
}

SObjState CFileInfo::GetObjState(const int& objNum, const int& genNum) const
{
    return GetObjState(SObj{objNum, genNum, 0});
}

// An object that is not in the table yields a default SObjState. The lookup uses find, so asking
// never adds an entry.
SObjState CFileInfo::GetObjState(const SObj& k) const
{
    auto it = objTable.find(k);
    return it == objTable.end() ? SObjState() : it->second;
}

// Resetting firstSize lets the next stream read supply its /Size again.
void CFileInfo::Init()
{
    objTable.clear();
    firstSize = 0;
}

} // namespace PDF_PROOF
