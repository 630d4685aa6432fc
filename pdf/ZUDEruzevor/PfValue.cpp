// Typed value readers over the tokenizers: references, rectangles, numbers,
// number arrays and string values; the catalog lookup; and the helpers the
// engine uses for its fixed-size text fields.
//
// A reader saves the position first; when the bytes are not the value it
// expects, it clears the stream's error state and seeks back, so that the
// caller can read the same bytes another way.
#include "pf_internal.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdlib>

namespace DER_OVOZOZUZU {

// Takes the sign off first, since from_chars accepts no leading plus, then tries plainDecimal and
// falls back to from_chars. Parsing stops at the first byte that does not fit, so "1.2.3", which
// IsNum lets through, gives 1.2 by way of from_chars.
float toFloat(const char* s)
{
    if (!s)
        return 0;
    bool negative = false;
    if (*s == '-' || *s == '+') {
        negative = *s == '-';
        ++s;
    }
    double v = 0;
    if (plainDecimal(s, nullptr, v))
        return static_cast<float>(negative ? -v : v);
    const char* end = s + std::strlen(s);
    if (s < end && *s == '.') {
        // from_chars wants a digit before the point.
        std::string t = "0";
        t.append(s, end);
        std::from_chars(t.data(), t.data() + t.size(), v);
    } else {
        std::from_chars(s, end, v);
    }
    return static_cast<float>(negative ? -v : v);
}

// ---- references, rectangles, numbers ----------------------------------------------------

std::istream& operator>>(std::istream& s, objrTDEx& ref)
{
    const std::streamoff start = pftell(&s);
    BinaryBuffer t;
    bool ok = true;
    // A positive objNum on entry means the caller has already read the object number, so only the
    // generation and the keyword are read. To read a whole reference, pass a fresh objrTDEx.
    if (ref.objNum <= 0) {
        ok = GetKey(&s, t) == PF_OK && IsNum(t);
        if (ok)
            ref.objNum = toInt(t);
    }
    if (ok) {
        ok = GetKey(&s, t) == PF_OK && IsNum(t);
        if (ok)
            ref.genNum = toInt(t);
    }
    // The keyword is what tells a reference from plain numbers: "12 0 R" passes, while "10 20 30"
    // fails here and is given back to the caller unread. Accepting "obj" lets the same operator
    // read an object header.
    if (ok)
        ok = GetKey(&s, t) == PF_OK && (tokenIs(t, "R") || tokenIs(t, "obj"));
    if (!ok) {
        ref.objNum = 0;
        ref.genNum = 0;
        pfseek(&s, start, 0);
    }
    return s;
}

// Expects "[", four numbers and "]", but checks neither bracket. A token that is no number still
// uses up its slot and leaves that coordinate as it was. The corners are stored in file order, not
// sorted.
std::istream& operator>>(std::istream& s, RectTD& rect)
{
    const std::streamoff start = pftell(&s);
    BinaryBuffer t;
    GetKey(&s, t);
    // The position goes back in front of "null", so the caller will read that token again.
    if (tokenIs(t, "null")) {
        rect = RectTD();
        pfseek(&s, start, 0);
        return s;
    }
    float* v[4] = {&rect.x1, &rect.y1, &rect.x2, &rect.y2};
    for (float* p : v) {
        GetKey(&s, t);
        if (!s.fail() && IsNum(t))
            *p = toFloat(t);
    }
    GetKey(&s, t);
    if (s.fail()) {
        rect = RectTD();
        pfseek(&s, start, 0);
    }
    return s;
}

// Returns 0 on success and 1 otherwise. On failure value is untouched, so a default set by the
// caller survives, as locateStartxref relies on.
int ReadIntType(std::istream& s, int& value)
{
    const std::streamoff start = pftell(&s);
    BinaryBuffer t;
    if (GetKey(&s, t) == PF_OK && IsNum(t)) {
        value = toInt(t);
        return 0;
    }
    pfseek(&s, start, 0);
    return 1;
}

int ReadFloatType(std::istream& s, float& value)
{
    const std::streamoff start = pftell(&s);
    BinaryBuffer t;
    if (GetKey(&s, t) == PF_OK && IsNum(t)) {
        value = toFloat(t);
        return 0;
    }
    pfseek(&s, start, 0);
    return 1;
}

// Unlike ReadIntType, this does not seek back: the token is consumed whatever it is. A token that
// is no number still returns PF_OK with both outputs unchanged, so callers must preset them.
int stringConvertToValue(std::istream* s, float* f, int* i, int kind)
{
    BinaryBuffer t;
    const int rc = GetKey(s, t);
    if (rc == PF_OK && !tokenIs(t, "null") && IsNum(t)) {
        if (kind == ARRAY_FLOAT && f)
            *f = toFloat(t);
        else if (i)
            *i = toInt(t);
    }
    return rc;
}

// Fills at most n values from a direct or an indirect array and returns PF_OK even if fewer were
// found; the remaining slots keep their contents. The first "]" ends the walk, so "[1 [2 3] 4]"
// yields 1, 2, 3. Once n values are stored, reading stops without looking for the "]".
int ReadArray(WorkInfoTD* work, float* values, int n)
{
    objrTDEx ref;
    *work->stream >> ref;
    std::streamoff behind = -1;
    if (ref.objNum > 0) {
        behind = pftell(work->stream);
        if (MovetoObj(work, ref) != PF_OK)
            behind = -1;
    }
    walkStart(work);
    BinaryBuffer t;
    int stored = 0;
    for (int64_t budget = kLoopBudget; stored < n && budget > 0 && walkStep(work); --budget) {
        const int rc = GetKey(work->stream, t);
        if (rc == PF_OK && tokenIs(t, "]"))
            break;
        // Stored before rc is looked at: a number cut off by the end of the input comes back with
        // an error code but its digits are already in t.
        if (IsNum(t))
            values[stored++] = toFloat(t);
        if (rc)
            break;
    }
    // An indirect array: back to the caller's input, behind the reference,
    // so that the caller's dictionary walk goes on where it stood.
    if (behind >= 0)
        RestoreFileStatus(work, std::streampos(behind));
    if (work->stream->fail())
        work->stream->clear();
    return PF_OK;
}

namespace {

// Flattens nested arrays: "[1 [2 3] 4]" gives 1, 2, 3, 4. Numbers beyond capacity are dropped, but
// the walk goes on to the closing bracket, so the stream ends up behind the array. The number of
// values stored is not reported.
template <class T> int readNumbers(WorkInfoTD* work, T* values, int capacity, bool asFloat)
{
    BinaryBuffer t;
    int depth = 0;
    int stored = 0;
    for (int64_t budget = kLoopBudget; budget > 0; --budget) {
        if (int rc = GetKey(work->stream, t))
            return rc;
        if (tokenIs(t, "[")) {
            ++depth;
        } else if (tokenIs(t, "]")) {
            // Depth 1 is the outer array closing; depth 0 occurs when the caller had already
            // consumed the "[". Both end the walk.
            if (depth < 2)
                break;
            --depth;
        } else if (tokenIs(t, "obj") || tokenIs(t, "endobj")) {
            break;
        } else if (IsNum(t) && stored < capacity) {
            values[stored++] = asFloat ? static_cast<T>(toFloat(t)) : static_cast<T>(toInt(t));
        }
    }
    return PF_OK;
}

} // namespace

int GetArrayIntValue(WorkInfoTD* work, int* values, int capacity)
{
    return readNumbers(work, values, capacity, false);
}

int GetArrayFloatValue(WorkInfoTD* work, float* values, int capacity)
{
    return readNumbers(work, values, capacity, true);
}

// On entry length is the number of hex characters to look at; on return it is the number of bytes
// produced. Bytes are appended to out, which is not cleared. Characters that are not hex digits
// are skipped, even between the two halves of a pair.
int GetHexChar(BinaryBuffer& out, const BinaryBuffer& hex, int& length)
{
    const int64_t n = std::min<int64_t>(length, static_cast<int64_t>(hex.length()));
    int produced = 0;
    int high = -1;
    for (int64_t i = 0; i < n; ++i) {
        const char c = hex[static_cast<uint64_t>(i)];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = d;
        } else {
            out.Add(static_cast<char>(high * 16 + d));
            ++produced;
            high = -1;
        }
    }
    // An odd last digit counts as the high half with a zero behind it: "4A6" gives the bytes 4A
    // 60.
    if (high >= 0) {
        out.Add(static_cast<char>(high * 16));
        ++produced;
    }
    length = produced;
    return produced;
}

// ---- string values -------------------------------------------------------------------

int GetContentInfo(WorkInfoTD* work, const objrTDEx* owner, const char* charset, char* destination,
                   int& length, const int& convert)
{
    std::istream* s = work->stream;
    objrTDEx ref;
    *s >> ref;
    // The value sits in another object, so that object becomes the owner whose reference is used
    // for decryption. The position is restored afterwards, even if the inner read failed, so the
    // caller's dictionary walk can go on.
    if (ref.objNum > 0) {
        const std::streamoff behind = pftell(s);
        if (int rc = MovetoObj(work, ref))
            return rc;
        const int inner = GetContentInfo(work, &ref, charset, destination, length, convert);
        RestoreFileStatus(work, std::streampos(behind));
        return inner;
    }
    BinaryBuffer t;
    if (int rc = GetKey(s, t))
        return rc;
    const bool encrypted = work->passWord.encryptState != 0;
    // Without an owner the string belongs to the /Info dictionary, as when readDirectInfo calls.
    const objrTDEx* key = owner ? owner : &work->infoRef;
    BinaryBuffer value;
    int len = 0;
    int result = PF_OK;
    // Encrypted text is read in the mode that keeps every backslash, so the decryption gets the
    // bytes as they stand in the file; the other mode already drops the backslash before a
    // bracket.
    if (tokenIs(t, "(")) {
        if (int rc = encrypted ? GetMatchInfoKey(s, "(", ")", value, len)
                               : GetMatchNPKey(s, "(", ")", value, len))
            return rc;
        // At their size cap the readers report one byte less than they stored, so the length is
        // taken from the buffer.
        len = static_cast<int>(value.length());
        if (!encrypted) {
            GetOctalCode(value, len);
        } else if (len == 0) {
            GetNormalCode(value, len);
        } else {
            // A decryption error does not stop here: whatever came out is still converted and
            // copied, and the code is returned at the end.
            result = decryptStringValue(work, key, value, '(', ')');
            len = static_cast<int>(value.length());
            GetNormalCode(value, len);
        }
    } else if (tokenIs(t, "<")) {
        if (int rc = GetMatchKey(s, "<", ">", value))
            return rc;
        result = hexStringValue(work, key, value);
    }
    len = static_cast<int>(value.length());
    if (convert) {
        FilterTheSpecialChar(value, len);
        if (int rc = ConvertOtherCode(value, work, len, charset))
            return rc;
    }
    // The destination must have room for 512 bytes with conversion, 256 without. No NUL is
    // written, so callers must go by length.
    const int room = convert ? 512 : 256;
    const int n = std::min(room, std::min(len, static_cast<int>(value.length())));
    if (n > 0)
        std::memcpy(destination, value.c_str(), static_cast<size_t>(n));
    length = std::max(0, n);
    return result;
}

// The pointer leads into work->catalogMap itself: changes made through it alter the map, and it
// must not be kept once the entry is gone. An entry without a positive object number counts as
// absent.
objrTDEx* getObjectInCatalog(WorkInfoTD* work, const BinaryBuffer& key)
{
    auto it = work->catalogMap.find(key);
    if (it == work->catalogMap.end() || it->second.objNum <= 0)
        return nullptr;
    return &it->second;
}

// Gathers the clip objects of the saved graphics states from the bottom up to the current one,
// each number once, in the order first met.
int getObjectClippingPath(WorkInfoTD* work, int** list, int* count)
{
    std::vector<int> collected;
    const auto& st = work->pageInfo.grpStack;
    for (int i = 0; i <= st.pos && i < static_cast<int>(st.states.size()); ++i) {
        for (int32_t v : st.states[i].clipObjects) {
            if (std::find(collected.begin(), collected.end(), v) == collected.end())
                collected.push_back(v);
        }
    }
    // Room for the entries the count already names as well: they are
    // written from list[count] on.
    void* p;
    if (AllocMem(&p, (int64_t(*count) + static_cast<int64_t>(collected.size()) + 1) *
                         int64_t(sizeof(int))))
        return PF_ERR_MEMORY;
    *list = static_cast<int*>(p);
    // With *count at 2 and three numbers collected, these go to list[2] to list[4] and *count
    // becomes 5. The first two slots are not filled here.
    for (int v : collected)
        (*list)[(*count)++] = v;
    return PF_OK;
}

// There is one table per generation, so the maximum is taken over all of them. The last map entry
// suffices because entries are keyed by object number. Returns -1 when there are no entries.
int GetMaxObjNumber(WorkInfoTD* work)
{
    int best = -1;
    for (const auto& t : work->xrefTables) {
        if (!t.entries.empty())
            best = std::max(best, t.entries.rbegin()->second.objNumber);
    }
    return best;
}

// Sinks values[index] in a max-heap until neither child is larger. The subtrees below index must
// already be heaps; last is the final valid index, not a count.
void StackSift(std::vector<int>& values, int index, int last)
{
    for (;;) {
        int child = 2 * index + 1;
        if (child > last)
            return;
        if (child + 1 <= last && values[child + 1] > values[child])
            ++child;
        if (values[index] >= values[child])
            return;
        std::swap(values[index], values[child]);
        index = child;
    }
}

// Heap sort, ascending, of values[0] through values[last]. An index outside the vector leaves the
// order unchanged without notice.
void StackOrder(std::vector<int>& values, int last)
{
    if (last <= 0 || last >= static_cast<int>(values.size()))
        return;
    // Starts at the parent of the last element, as leaves are heaps already: for last = 5 that is
    // index 2.
    for (int i = (last - 1) / 2; i >= 0; --i)
        StackSift(values, i, last);
    // The largest value moves to the end of the shrinking heap: {3,1,2} becomes {2,1,3}, then
    // {1,2,3}.
    for (int end = last; end > 0; --end) {
        std::swap(values[0], values[end]);
        StackSift(values, 0, end - 1);
    }
}

void AddGlobalIndex(WorkInfoTD*, int) {}

// ---- fixed-size text fields -------------------------------------------------------------

const char* stringcpy(char* destination, const char* source, const unsigned long& n)
{
    // An empty source leaves the destination as it was rather than emptying it; the null result is
    // the only sign.
    if (!source || !*source)
        return nullptr;
    size_t len = std::strlen(source);
    // A limit of 0 means no limit. The limit leaves out the NUL, so the destination needs n + 1
    // bytes.
    if (n > 0 && len > n)
        len = n;
    std::memcpy(destination, source, len);
    destination[len] = 0;
    return destination;
}

const char* stringcat(char* destination, const char* source, const unsigned long& n)
{
    if (!destination)
        return nullptr;
    if (!source || !*source)
        return destination;
    // The limit applies to the appended part, not the total: "ab" plus "cdef" with n = 2 gives
    // "abcd".
    size_t len = std::strlen(source);
    if (n > 0 && len > n)
        len = n;
    const size_t at = std::strlen(destination);
    std::memcpy(destination + at, source, len);
    destination[at + len] = 0;
    return destination;
}

// Returns 0 for a match and 1 for everything else, so it cannot be used for ordering. A string
// shorter than n never matches.
int strncmpnocase(const char* a, const char* b, int n)
{
    if (n <= 0 || !a || !b)
        return 1;
    if (std::strlen(a) < static_cast<size_t>(n) || std::strlen(b) < static_cast<size_t>(n))
        return 1;
    for (int i = 0; i < n; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return 1;
    }
    return 0;
}

// Counts 16-bit units before the terminating zero, or bytes when byteFlag is 1: two characters
// give 2 or 4.
int CalUShortLen(const uint16_t* s, int byteFlag)
{
    if (!s)
        return 0;
    int n = 0;
    while (s[n])
        ++n;
    return byteFlag == 1 ? n * 2 : n;
}

int CalWcharLen(const uint16_t* s, int byteFlag)
{
    return CalUShortLen(s, byteFlag);
}

// Nothing bounds the copy: the destination must hold the source's units and the terminating zero.
uint16_t* WStrCpy(uint16_t* destination, const uint16_t* source)
{
    int i = 0;
    for (; source[i]; ++i)
        destination[i] = source[i];
    destination[i] = 0;
    return destination;
}

// Returns 1 when equal, the reverse of strcmp. Comparing lengths first keeps memcmp inside both
// strings.
int WStrCmp(const uint16_t* a, const uint16_t* b)
{
    const int n = CalUShortLen(a, 0);
    if (n != CalUShortLen(b, 0))
        return 0;
    return std::memcmp(a, b, static_cast<size_t>(n) * 2) == 0 ? 1 : 0;
}

// Tells only whether b occurs in a, not where; an empty b is found in any string.
int WStrStr(const uint16_t* a, const uint16_t* b)
{
    assert(a != nullptr && b != nullptr && "lpUStr1!=NULL && lpUStr2!=NULL");
    const int na = CalUShortLen(a, 0);
    const int nb = CalUShortLen(b, 0);
    if (nb == 0)
        return 1;
    for (int i = 0; i + nb <= na; ++i) {
        if (std::memcmp(a + i, b, static_cast<size_t>(nb) * 2) == 0)
            return 1;
    }
    return 0;
}

int decryptStringValue(WorkInfoTD* work, const objrTDEx* key, BinaryBuffer& value, char open,
                       char close)
{
    // The delimiters that the body readers left out are put back for DecryptLongString. A body of
    // 5 bytes gives a buffer of 8 and a len of 7, with one zero byte to spare.
    std::vector<char> text(value.length() + 3);
    text[0] = open;
    std::memcpy(text.data() + 1, value.c_str(), value.length());
    text[value.length() + 1] = close;
    int len = static_cast<int>(value.length()) + 2;
    const int result = DecryptLongString(work, &work->encrypt, key, text.data(), &len,
                                         static_cast<int>(text.size()));
    // The length comes back from the call, so it is held within the buffer before the bytes are
    // copied out. The value is replaced even when result is an error.
    len = std::max(0, std::min(len, static_cast<int>(text.size())));
    value = BinaryBuffer(text.data(), static_cast<unsigned long>(len));
    return result;
}

int hexStringValue(WorkInfoTD* work, const objrTDEx* key, BinaryBuffer& value)
{
    // Encrypted hex digits are passed on undecoded, between their angle brackets. An empty string
    // has nothing to decrypt and takes the plain path.
    if (work->passWord.encryptState != 0 && value.length() > 0)
        return decryptStringValue(work, key, value, '<', '>');
    BinaryBuffer bytes;
    int len = static_cast<int>(value.length());
    GetHexChar(bytes, value, len);
    value = bytes;
    return PF_OK;
}

} // namespace DER_OVOZOZUZU
