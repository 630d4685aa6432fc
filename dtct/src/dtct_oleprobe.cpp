// Version, country and encryption probes of compound documents: a few
// records of a Word, Excel, PowerPoint, Outlook or OASYS document read once
// the classifier knows its family. They only look: protection is reported,
// never checked or removed.
#include "dtct_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Little-endian 32-bit words read one after the other.
bool readLe32(VYR_2STREAM_STRUCT* s, uint32_t* v)
{
    // On a short read *v keeps its old value, so callers must test the result before using the
    // word.
    unsigned char b[4];
    if (VYR_2OLEreadStream(s, b, 4) != 4)
        return false;
    *v = le32(b);
    return true;
}

// The BIFF record at pos: false when its header is not wholly there.
bool recordAt(const unsigned char* p, int64_t n, int64_t pos, unsigned* id, unsigned* len)
{
    // Only the four header bytes are checked against n. The body may run past the end, so a caller
    // that reads it needs a bound of its own. A negative n, as from a failed read, also gives
    // false.
    if (pos < 0 || pos + 4 > n)
        return false;
    *id = le16(p + pos);
    *len = le16(p + pos + 2);
    return true;
}

// Outlook versions by marker text, searched in this order.
struct VersionMarker {
    const char* text;
    int version;
};
// The order of the table decides, not the position in the text: a text holding both "14.0" and
// "12.0" yields 2007.
const VersionMarker kMsgMarkers[] = {
    {"9.0", 2003}, {"10.0", 2003}, {"11.0", 2003}, {"12.0", 2007}, {"14.0", 2010}};

const char* const kMsgPropertyStreams[] = {
    "__substg1.0_8005", "__substg1.0_8006", "__substg1.0_8015", "__substg1.0_8016",
    "__substg1.0_8003", "__substg1.0_8004", "__substg1.0_8013", "__substg1.0_8014",
    "__substg1.0_8002", "__substg1.0_8012"};

// A marker as NUL-terminated 8-bit or 16-bit text.
void markerText(const char* s, bool wide, unsigned char* out)
{
    // out must hold the terminator too: n + 1 bytes for 8-bit text, twice that for 16-bit. "11.0"
    // takes 10 bytes when wide and "X-Mailer:" takes 20, which fit the 16-byte and 32-byte buffers
    // of the callers.
    size_t n = std::strlen(s);
    if (!wide) {
        std::memcpy(out, s, n + 1);
        return;
    }
    for (size_t i = 0; i <= n; ++i) {
        // The low byte comes first, the order in which the 16-bit text lies in the stream.
        out[2 * i] = static_cast<unsigned char>(s[i]);
        out[2 * i + 1] = 0;
    }
}

// The version of the first marker found in the terminated text.
int markerVersion(const unsigned char* text, bool wide)
{
    for (const VersionMarker& m : kMsgMarkers) {
        alignas(2) unsigned char key[16];
        markerText(m.text, wide, key);
        const bool hit = wide ? findUStr(reinterpret_cast<const uint16_t*>(text),
                                         reinterpret_cast<const uint16_t*>(key)) != nullptr
                              : findStr(reinterpret_cast<const char*>(text),
                                        reinterpret_cast<const char*>(key)) != nullptr;
        if (hit)
            return m.version;
    }
    return 0;
}

} // namespace

// ---- PowerPoint ----------------------------------------------------------------

int PPT97VerChk(KvFileDetect* ctx, adDocDesc* state, tag_VYR_STORAGE* storage)
{
    // The result tells only whether the probe ran: 0 leaves the state unchanged, while 1 means the
    // version was examined, even if it kept its value.
    if (!state || !storage)
        return 0;
    VYR_2STREAM_STRUCT* user = VYR_2OLEopenStream(storage, "Current User");
    if (!user)
        return 0;
    VYR_2STREAM_STRUCT* doc = VYR_2OLEopenStream(storage, "PowerPoint Document");
    if (!sizeRuleAllows(ctx, user->Size) || (doc && !sizeRuleAllows(ctx, doc->Size))) {
        VYR_2OLEcloseStream(user);
        VYR_2OLEcloseStream(doc);
        return 0;
    }
    // This is provisional: a missing token below replaces it with 5, and a recognised edit atom
    // replaces it with 2003.
    if (hasOleStorage(storage, "PP97_DUALSTORAGE"))
        state->majorVersion = 7;
    // The current-user atom: its header token, plain or encrypted, is
    // followed by the offset of the current user-edit atom.
    uint32_t word = 0, editOffset = 0;
    bool found = false;
    // The atom is a few dozen bytes; a longer stream is not searched to its end.
    const int64_t scan = std::min<int64_t>(user->Size, 64 * 1024);
    // The stream is read in step with pos, one word at a time, and pos + 8 leaves room for the
    // offset after the token. With the token at 12, the next word read is the offset at 16.
    for (int64_t pos = 0; pos + 8 <= scan && readLe32(user, &word); pos += 4) {
        if (word == 0xE391C05F || word == 0xF3D1C4DF) {
            found = readLe32(user, &editOffset);
            break;
        }
    }
    VYR_2OLEcloseStream(user);
    if (!found) {
        state->majorVersion = 5;
        VYR_2OLEcloseStream(doc);
        return 1;
    }
    unsigned char edit[4];
    // The sum is made in 64 bits, so an offset near the top of the 32-bit range cannot wrap round
    // and pass the size test. The 12 bytes skipped are the 8-byte record header and one 4-byte
    // field.
    if (doc && int64_t(editOffset) + 12 + 4 <= doc->Size &&
        VYR_2OLEseekStream(doc, static_cast<long>(editOffset) + 12, 0) >= 0 &&
        VYR_2OLEreadStream(doc, edit, 4) == 4) {
        // The four bytes are a 16-bit version followed by two single bytes, and the last must be
        // 3. So 0x6A 0x12 0x00 0x03 reads as 4714 and gives 2003.
        const unsigned version = le16(edit);
        if (edit[3] == 3 && (version == 4714 || version == 4920 || version == 5529))
            state->majorVersion = 2003;
    }
    VYR_2OLEcloseStream(doc);
    return 1;
}

int pptPassWord(KvFileDetect*, tag_VYR_STORAGE* storage, adDocDesc* state)
{
    // PPT97VerChk must already have set the version. For 2003 either stream alone is enough to
    // report protection.
    if (state->majorVersion == 2003) {
        if (hasStream(storage, "\tDRMContent") || hasStream(storage, "EncryptedSummary"))
            state->isEncripted = 1;
        return 0;
    }
    // Below 2003, a Header stream ends the probe before EncryptedSummary is looked for, and
    // isEncripted keeps its value.
    if (hasStream(storage, "Header"))
        return 0;
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, "EncryptedSummary");
    if (s && VYR_2OLEcloseStream(s))
        state->isEncripted = 1;
    return 0;
}

// ---- Excel ---------------------------------------------------------------------

int XLSChkMS(KvFileDetect* ctx, adDocDesc*, tag_VYR_STORAGE* storage)
{
    OleBytes comp;
    if (readWholeStream(ctx, storage,
                        "\x01"
                        "CompObj",
                        comp) != kOleRead)
        return 0;
    // The ANSI user-type string at offset 32 names the writer.
    if (comp.size >= 32 + 11 && std::memcmp(comp.data + 32, "Kingsoft ET", 11) == 0)
        return 1;
    return 0;
}

// Returns 1 when the first BOF record has bit 0 clear in the word 8 bytes into its body, when that
// BOF is cut short, or when there is none; excelBranch then sets version 7. Only a set bit gives
// 0. For a BOF at 0 the bit is in byte 12.
int Exl98Check(const unsigned char* p, int64_t n)
{
    unsigned id = 0, len = 0;
    // Each step is at least the 4-byte header, so the walk ends even on records of length 0.
    for (int64_t pos = 0; recordAt(p, n, pos, &id, &len); pos += 4 + len) {
        if (id != 0x0809)
            continue;
        if (pos + 16 > n)
            return 1;
        return (le32(p + pos + 12) & 1) ? 0 : 1;
    }
    return 1;
}

int GetExlCountry(const unsigned char* p, int64_t n)
{
    unsigned id = 0, len = 0;
    for (int64_t pos = 0; recordAt(p, n, pos, &id, &len); pos += 4 + len) {
        // An empty record with id 0 is taken as padding after the real records, so the walk stops
        // there.
        if (id == 0 && len == 0)
            return kCountryNone;
        // The first word of the body is the one used, which is why only pos + 6 has to lie within
        // n even though the record is longer.
        if (id == 0x008C && len > 3) {
            if (pos + 6 > n)
                return kCountryNone;
            return countryOfCode(le16(p + pos + 4));
        }
    }
    return kCountryNone;
}

int XLS97VerChk(KvFileDetect* ctx, adDocDesc* state, tag_VYR_STORAGE* storage)
{
    if (!state || !storage)
        return 0;
    OleBytes book;
    const OleRead r = readWholeStream(ctx, storage, "Workbook", book);
    // A missing or skipped workbook gives 0 and a failed read gives 1; in both cases country and
    // version stay as the caller set them.
    if (r == kOleMissing || r == kOleSkipped)
        return 0;
    if (r != kOleRead)
        return 1;
    ctx->country = GetExlCountry(book.data, book.size);
    // Only a BOF at the very start counts. Its version is at offset 4 and its build at 8, so 10
    // bytes are needed. Version 0x0600 with build 4920 gives 2003, while an unlisted build keeps
    // the earlier version.
    if (book.size >= 10 && le16(book.data) == 0x0809) {
        const unsigned version = le16(book.data + 4);
        const unsigned build = le16(book.data + 8);
        if (version == 0x0600 && (build == 4624 || build == 4920 || build == 5612))
            state->majorVersion = 2003;
    }
    return 1;
}

int xslPassWord(KvFileDetect* ctx, tag_VYR_STORAGE* storage, adDocDesc* state)
{
    // Only version 2003, set earlier by XLS97VerChk, makes the DRM stream count; the record walk
    // is then not needed.
    if (state->majorVersion == 2003 && hasStream(storage, "\tDRMContent")) {
        state->isEncripted = 1;
        return 0;
    }
    // FILEPASS follows BOF at once: only the first three records are looked
    // at, so no more than three records of the longest kind are read.
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(storage, "Workbook");
    if (!s)
        return 0;
    // The cap is 3 * 65,539 = 196,617 bytes, so a large workbook costs no more than that here.
    const int64_t want = std::min<int64_t>(s->Size, 3 * (4 + 0xFFFF));
    if (!sizeRuleAllows(ctx, s->Size) || want <= 0) {
        VYR_2OLEcloseStream(s);
        return 0;
    }
    auto* head = static_cast<unsigned char*>(VYR_malloc(static_cast<size_t>(want)));
    if (!head) {
        VYR_2OLEcloseStream(s);
        // Nonzero is kept for a failed allocation, which excelBranch turns into -1; the other ways
        // out return 0, encrypted or not.
        return 12;
    }
    const int got = VYR_2OLEreadStream(s, head, static_cast<long>(want));
    VYR_2OLEcloseStream(s);
    unsigned id = 0, len = 0;
    int64_t pos = 0;
    // The walk is bounded by got, the bytes really read, so a short or failed read ends it early.
    for (int k = 0; k < 3 && recordAt(head, got, pos, &id, &len); ++k, pos += 4 + len) {
        if (id == 0x002F) {
            state->isEncripted = 1;
            break;
        }
    }
    VYR_free(head);
    return 0;
}

// ---- Word ----------------------------------------------------------------------

int GetWDCountry(const unsigned char* b, int64_t n)
{
    if (n < 2)
        return kCountryNone;
    // Either byte order of the signature is accepted, so 0xA6 0x97 counts the same as 0x97 0xA6.
    auto pair = [b](unsigned char x, unsigned char y) {
        return (b[0] == x && b[1] == y) || (b[0] == y && b[1] == x);
    };
    if (pair(0x97, 0xA6))
        return kCountryJapanese;
    if (pair(0x98, 0xA6))
        return kCountryKorean;
    if (pair(0x99, 0xA6))
        return kCountrySimplifiedChinese;
    if (pair(0xDC, 0xA5))
        return kCountryEnglish;
    // Without one of those signatures the word at 60 decides, but only if the word at 6 is 1033.
    // The 62 bytes are what reading that second word takes. With 1033 at 6 and 1041 at 60 the
    // answer is Japanese.
    if (n < 62 || le16(b + 6) != 1033)
        return kCountryNone;
    switch (le16(b + 60)) {
    case 1028:
        return kCountryTraditionalChinese;
    case 1033:
    case 2057:
        return kCountryEnglish;
    case 1041:
        return kCountryJapanese;
    case 1042:
        return kCountryKorean;
    case 2052:
        return kCountrySimplifiedChinese;
    default:
        return kCountryNone;
    }
}

// ---- Outlook messages ----------------------------------------------------------

const char* findStr(const char* text, const char* key)
{
    return std::strstr(text, key);
}

const uint16_t* findUStr(const uint16_t* text, const uint16_t* key)
{
    // An empty key matches at the start, as strstr does.
    if (!key[0])
        return text;
    for (; *text; ++text) {
        size_t i = 0;
        // The inner loop cannot run past the text: its terminating zero differs from a nonzero key
        // unit and ends the match.
        while (key[i] && text[i] == key[i])
            ++i;
        if (!key[i])
            return text;
    }
    return nullptr;
}

// Copies from the key itself up to the end of its line, so the key stays at the front of out. room
// is in bytes for both widths, and text and key must be terminated in the chosen width.
int GetLineOfIndex(const void* text, const void* key, void* out, size_t room, int wide)
{
    if (room == 0)
        return 0;
    std::memset(out, 0, room);
    if (wide) {
        const uint16_t* at =
            findUStr(static_cast<const uint16_t*>(text), static_cast<const uint16_t*>(key));
        if (!at)
            return 0;
        uint16_t* o = static_cast<uint16_t*>(out);
        const size_t units = room / 2;
        // Stopping one unit short of the room leaves the last one at the zero set by memset, so a
        // long line is cut but still terminated.
        for (size_t i = 0; i + 1 < units && at[i] && at[i] != '\r' && at[i] != '\n'; ++i)
            o[i] = at[i];
        return 1;
    }
    const char* at = findStr(static_cast<const char*>(text), static_cast<const char*>(key));
    if (!at)
        return 0;
    char* o = static_cast<char*>(out);
    for (size_t i = 0; i + 1 < room && at[i] && at[i] != '\r' && at[i] != '\n'; ++i)
        o[i] = at[i];
    return 1;
}

int checkMSGmajorVersion2(tag_VYR_STORAGE* storage)
{
    unsigned char b[4];
    // Without this stream there is nothing left to judge by, and version 0 is the final answer.
    if (readStreamHead(storage, "__substg1.0_00710102", b, 4) < 0)
        return 0;
    struct Prefix {
        unsigned char bytes[4];
        int n;
        int version;
    };
    // n is the number of bytes compared, so the unused fourth byte of a shorter entry plays no
    // part. No entry is the beginning of another, so their order is free. 01 CC 77 gives 2007; 01
    // CC 78 gives 2003 only when 24 follows.
    static const Prefix kPrefixes[] = {
        {{0x01, 0xCC, 0x78, 0x24}, 4, 2003},
        {{0x01, 0xCC, 0x7C}, 3, 2003},
        {{0x01, 0xCC, 0x86}, 3, 2003},
        {{0x01, 0xCC, 0x87}, 3, 2003},
        {{0x01, 0xCC, 0x8E}, 3, 2003},
        {{0x01, 0xCC, 0x76, 0xC5}, 4, 2003},
        {{0x01, 0xCC, 0x19, 0xBA}, 4, 2003},
        {{0x01, 0xCC, 0x99}, 3, 2003},
        {{0x01, 0xC6, 0x2D}, 3, 2003},
        {{0x01, 0xCC, 0x8B}, 3, 2003},
        {{0x01, 0xCC, 0xA2}, 3, 2003},
        {{0x01, 0xCC, 0x7D}, 3, 2007},
        {{0x01, 0xCC, 0x77}, 3, 2007},
        {{0x01, 0x00}, 2, 2010},
        {{0x01, 0x01}, 2, 2010},
        {{0x01, 0x02}, 2, 2010},
        {{0x01, 0x03}, 2, 2010},
    };
    for (const Prefix& p : kPrefixes)
        if (std::memcmp(b, p.bytes, static_cast<size_t>(p.n)) == 0)
            return p.version;
    return 0;
}

// Tries three sources and returns at the first version found: the listed property streams, the
// X-Mailer line in the 007D text, and last the leading bytes of the 00710102 stream. The suffix
// and the search width must agree, so both come from the same flag.
int checkMSGmajorVersion(tag_VYR_STORAGE* storage, int unicode)
{
    const bool wide = unicode != 0;
    const char* suffix = wide ? "001F" : "001E";
    char name[64];
    // Each buffer keeps two zero bytes after what was read: the text is
    // searched as terminated 8-bit or 16-bit text.
    alignas(2) unsigned char text[2048 + 2];
    for (const char* base : kMsgPropertyStreams) {
        std::snprintf(name, sizeof name, "%s%s", base, suffix);
        // The buffer is reused, so it is cleared each time; otherwise the tail of a longer
        // property could supply a marker to a shorter one.
        std::memset(text, 0, sizeof text);
        if (readStreamHead(storage, name, text, 512) < 0)
            continue;
        std::memset(text + 512, 0, 2);
        if (int v = markerVersion(text, wide))
            return v;
    }
    std::snprintf(name, sizeof name, "__substg1.0_007D%s", suffix);
    std::memset(text, 0, sizeof text);
    if (readStreamHead(storage, name, text, 2046) >= 0) {
        std::memset(text + 2046, 0, sizeof text - 2046);
        alignas(2) unsigned char key[32];
        markerText("X-Mailer:", wide, key);
        alignas(2) unsigned char line[2048];
        // Only the X-Mailer line is searched, so a number such as "12.0" in another header line
        // does not count. "X-Mailer: Microsoft Outlook 14.0" gives 2010.
        if (GetLineOfIndex(text, key, line, sizeof line, wide ? 1 : 0))
            if (int v = markerVersion(line, wide))
                return v;
    }
    return checkMSGmajorVersion2(storage);
}

// ---- OASYS ---------------------------------------------------------------------

int oa3getch(VYR_2STREAM_STRUCT* stream, char* ch)
{
    char c = 0;
    // CR and LF both become NUL, so a CR LF pair ends one string and then yields an empty one,
    // which oa3getFMTname skips.
    if (VYR_2OLEreadStream(stream, &c, 1) != 1)
        return -1;
    *ch = (c == '\r' || c == '\n') ? '\0' : c;
    return 0;
}

// buf must hold 256 bytes. The result is the length without the terminator; a line of 255
// characters still fits. A longer line, or one cut off by the end of the stream before its line
// end, gives -1 and an empty buf.
int oa3getstring(char* buf, VYR_2STREAM_STRUCT* stream)
{
    for (int n = 0; n < 256; ++n) {
        char c = 0;
        if (oa3getch(stream, &c) < 0) {
            buf[0] = '\0';
            return -1;
        }
        buf[n] = c;
        if (c == '\0')
            return n;
    }
    buf[0] = '\0';
    return -1;
}

int oa3getFMTname(char* name, VYR_2STREAM_STRUCT* stream)
{
    char line[256];
    char previous[256] = "";
    // The list names a few streams; a list of thousands of lines is damaged.
    for (int lines = 0; lines < 4096; ++lines) {
        const int n = oa3getstring(line, stream);
        if (n < 0)
            return -1;
        if (n == 0)
            continue;
        // The name stands on the nearest non-empty line before "FileType=2", so that line is kept
        // until the marker turns up.
        if (std::strcmp(line, "FileType=2") == 0) {
            // The first 11 characters are dropped and at least one must remain: a line of 14
            // characters yields a name of 3.
            if (std::strlen(previous) < 12)
                return -1;
            std::snprintf(name, 256, "%s", previous + 11);
            return 0;
        }
        // The count n + 1 takes the terminator along, so nothing of a longer earlier line shows
        // through.
        std::memcpy(previous, line, static_cast<size_t>(n) + 1);
    }
    return -1;
}

// ---- byte order ----------------------------------------------------------------

unsigned Exc_GetWord_dtct(int flags, const unsigned char* b)
{
    // Bit 0x2 asks for little-endian; without it the word is taken in the byte order of the
    // machine. The memcpy lets b sit at an odd address.
    if (flags & 0x2)
        return le16(b);
    uint16_t v;
    std::memcpy(&v, b, 2);
    return v;
}

int GetEndian_dtct(KvFileDetect*)
{
    // 3 has bit 0x2 set, which Exc_GetWord_dtct takes as little-endian.
    return 3;
}
