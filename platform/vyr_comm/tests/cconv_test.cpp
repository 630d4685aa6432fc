/*
 * Runs the character-set converter through its calls and compares the bytes, return codes and
 * record fields that come back. A Record wraps one zeroed CCONV_ENCODE: init names the output set,
 * source names the set to read, and step or all then convert, in that order. A return of 12 means
 * source is left over, either because the room is full or because the last character is
 * incomplete; 0 means the source is used up. Position, carry and pending byte-order mark stay in
 * the record between steps, so a second buffer continues the output of the first. Expected bytes
 * come partly from encode and decodeToBe16, which use the converter themselves, and partly from
 * literal tables that pin them down.
 */
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

/* ---- helpers ------------------------------------------------------------ */

struct Out {
    int bigEndian = 1;
    int bom = 0;
    // Substitutes are UTF-16 code units, and 0 asks for none. The converter tries subst2 before
    // subst1 and takes the first that the output set holds, so with both at 0 a legacy set simply
    // loses what it cannot write.
    uint16_t subst1 = 0;
    uint16_t subst2 = 0;
    // Conversion of line ends is on by default, so a test that needs CR, LF and CR LF to come
    // through unchanged has to set this to 0.
    int lineConv = 1;
    // Kinds 1 to 5 are CR LF, CR, LF, U+2028 and U+2029; 0 gives CR LF as well. The value has no
    // effect while lineConv is 0.
    int lineEnd = 1;
};

// Clears the whole option record before filling it, so a field without a counterpart in Out
// reaches the converter as zero and not as whatever was on the stack.
CCONV_DSTOPTION options(const Out& o)
{
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.BigEndian = o.bigEndian;
    opt.WriteBom = o.bom;
    opt.One = 1;
    opt.Subst1 = o.subst1;
    opt.Subst2 = o.subst2;
    opt.LineConv = o.lineConv;
    opt.LineEnd = o.lineEnd;
    return opt;
}

/* A converter record owned by a test. */
class Record {
public:
    // The zeroing is needed even for a test that never gets through init, because the destructor
    // hands the record to cconvTermConvert in every case and a zeroed record is one it accepts.
    Record() { std::memset(&st, 0, sizeof st); }
    ~Record() { cconvTermConvert(&st); }
    // One Record owns one converter state and terminates it once. The case of a byte copy is tried
    // by hand in the record life test.
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    int init(const char* out, const Out& o = Out())
    {
        CCONV_DSTOPTION opt = options(o);
        return cconvInitConvert(&st, &opt, out);
    }
    // Needs a successful init first, and converting before this call fails with Result 1. The flag
    // sets the byte order where the name leaves it open, as with UTF-16; a name such as UTF-16LE
    // keeps its own order even when 1 is passed.
    int source(const char* name, int bigEndian = 1)
    {
        CCONV_SRCOPTION so = {bigEndian, 0, 1};
        return cconvChgCharset(&st, &so, name);
    }
    /* One step over src[pos..) with the given room; appends to out. */
    int step(const std::string& src, int room, std::string& out)
    {
        // Eight bytes beyond the room are filled with 0xCC as well. They keep the buffer non-empty
        // when the room is 0, so that &buf[0] can be used, and let a test see that a byte was left
        // unwritten.
        buf.assign(static_cast<size_t>(room) + 8, '\xCC');
        st.Src = src.data();
        st.SrcLen = static_cast<int32_t>(src.size());
        st.Dst = &buf[0];
        // Writing starts at Produced, which goes back to 0 because the buffer is new. SrcPos is
        // deliberately left alone: repeated steps over the same source go on where the last one
        // stopped, and a test that wants to start over must reset it.
        st.Produced = 0;
        st.Room = room;
        int rc = cconvConvert(&st);
        out.append(buf, 0, static_cast<size_t>(st.Produced));
        return rc;
    }
    /* Converts all of src (new buffer, position 0) with ample room. */
    std::string all(const std::string& src, int* rc = nullptr)
    {
        st.SrcPos = 0;
        std::string out;
        // Eight bytes out for one byte in is the widest growth used here: a single LF from
        // ISO-8859-1 becomes CR LF in UCS-4, which is 2 times 4 bytes. The extra 16 leave space
        // for a byte-order mark, and for a source that is empty.
        int r = step(src, static_cast<int>(src.size()) * 8 + 16, out);
        if (rc)
            *rc = r;
        return out;
    }
    // Reads a 32-bit field by its byte offset in the record, for state words that callers reach by
    // position. The copy through memcpy avoids alignment and aliasing trouble; offset plus 4 must
    // lie inside CCONV_ENCODE, as nothing checks it.
    int32_t word(size_t offset) const
    {
        int32_t v;
        std::memcpy(&v, reinterpret_cast<const char*>(&st) + offset, sizeof v);
        return v;
    }
    // Counterpart of word, used to bring a saved state word into a new record or to ask for a
    // mark. It overwrites four bytes of the record without any check.
    void setWord(size_t offset, int32_t v)
    {
        std::memcpy(reinterpret_cast<char*>(&st) + offset, &v, sizeof v);
    }

    CCONV_ENCODE st;
    // Dst points into this string, and assign may move its storage, so step sets Dst again after
    // each assign. Its contents last until the next step.
    std::string buf;
};

// Works on code units, not characters, so lone surrogates pass through as they are and no mark is
// added. U+3042 gives the bytes 30 42, and U+1F600 gives D8 3D DE 00.
std::string be16(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c >> 8);
        out += static_cast<char>(c & 0xFF);
    }
    return out;
}

// The same units with the low byte first: U+3042 gives 42 30.
std::string le16(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

/* UTF-16BE text into a set, one step, no line-end conversion. */
std::string encode(const char* set, const std::u16string& text, int bigEndian = 1)
{
    Record r;
    Out o;
    o.bigEndian = bigEndian;
    o.lineConv = 0;
    // EXPECT is used here because the fatal ASSERT macros return without a value and so do not
    // compile in a function that returns a string. After a failed set-up the function therefore
    // runs on and gives whatever came out.
    EXPECT_EQ(0, r.init(set, o)) << set;
    EXPECT_EQ(0, r.source("UTF-16", 1));
    int rc = -1;
    std::string out = r.all(be16(text), &rc);
    EXPECT_EQ(0, rc) << set;
    return out;
}

/* Bytes of a set back into UTF-16BE. */
std::string decodeToBe16(const char* set, const std::string& bytes, int bigEndian = 1)
{
    Record r;
    // The bigEndian parameter concerns the bytes being read. The output keeps the default of Out,
    // high byte first, so that results can be compared with be16 whatever order the source had.
    Out o;
    o.lineConv = 0;
    EXPECT_EQ(0, r.init("UTF-16", o));
    EXPECT_EQ(0, r.source(set, bigEndian)) << set;
    int rc = -1;
    std::string out = r.all(bytes, &rc);
    EXPECT_EQ(0, rc) << set;
    return out;
}

std::string hex(const std::string& s)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The loop variable must be unsigned: with a signed char, 0xE3 >> 4 would be negative and
    // index before the digit table. Each byte ends in a blank, the last one too, so "\xE3\x81"
    // gives "E3 81 " and literal expectations must end the same way.
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

/* ---- step protocol ------------------------------------------------------- */

TEST(CconvConvert, WholeCharactersOnlyWithinRoom)
{
    Record r;
    ASSERT_EQ(0, r.init("UTF-8"));
    ASSERT_EQ(0, r.source("UTF-16", 1));
    // Four source bytes, 00 61 30 42. In UTF-8 the letter takes one byte and the kana three, so a
    // room of 2 holds the letter and leaves one byte free, which is too little; the position stops
    // at 2, and a room of 4 is enough for both.
    const std::string src = be16(u"a\u3042");
    std::string out;
    EXPECT_EQ(12, r.step(src, 2, out));
    EXPECT_EQ("a", out);
    EXPECT_EQ(2, r.st.SrcPos);
    // Stopping for lack of room is no error: Result stays 0 although the call returned 12. Real
    // failures set it to 1.
    EXPECT_EQ(0, r.st.Result);
    EXPECT_EQ('\xCC', r.buf[1]); // nothing of the kana written

    out.clear();
    r.st.SrcPos = 0;
    EXPECT_EQ(0, r.step(src, 4, out));
    EXPECT_EQ("a\xE3\x81\x82", out);
    EXPECT_EQ(4, r.st.SrcPos);
}

TEST(CconvConvert, RoomBelowOneCharacterMakesNoProgressAndStops)
{
    Record r;
    ASSERT_EQ(0, r.init("UTF-8"));
    ASSERT_EQ(0, r.source("UTF-16", 1));
    const std::string src = be16(u"\u3042\u3044");
    // Repeating a step whose room is too small changes nothing, so a caller that loops while it
    // gets 12 must also watch SrcPos or enlarge the room, or it would loop for ever.
    for (int i = 0; i < 3; ++i) {
        std::string out;
        EXPECT_EQ(12, r.step(src, 2, out));
        EXPECT_EQ("", out);
        EXPECT_EQ(0, r.st.SrcPos);
    }
    std::string out;
    EXPECT_EQ(12, r.step(src, 0, out));
    EXPECT_EQ(0, r.st.SrcPos);
    // stepping on with a room of 3 delivers one character per step
    EXPECT_EQ(12, r.step(src, 3, out));
    // The step before took the position from 0 to 2 and returned 12 because the second kana was
    // still unread. This one takes it to 4 and returns 0, and both pieces are appended to the same
    // out.
    EXPECT_EQ(0, r.step(src, 3, out));
    EXPECT_EQ("\xE3\x81\x82\xE3\x81\x84", out);
}

TEST(CconvConvert, ProducedAccumulatesAtTheDestinationOffset)
{
    Record r;
    ASSERT_EQ(0, r.init("UTF-8"));
    ASSERT_EQ(0, r.source("ISO-8859-1"));
    std::string src = "abc";
    char dst[16];
    std::memcpy(dst, "XY", 2);
    r.st.Src = src.data();
    r.st.SrcLen = 3;
    r.st.Dst = dst;
    // Dst stays at the start of the buffer and Produced says how much is already there. The three
    // letters go in behind "XY", and the count grows from 2 to 2 + 3 = 5 instead of starting
    // again.
    r.st.Produced = 2;
    r.st.Room = 8;
    EXPECT_EQ(0, cconvConvert(&r.st));
    EXPECT_EQ(5, r.st.Produced);
    EXPECT_EQ("XYabc", std::string(dst, 5));
}

TEST(CconvConvert, IncompleteCharacterAtTheEndStaysUnconsumed)
{
    struct Case {
        const char* set;
        std::string bytes;
        // The length of the letter "a" in the source set: two bytes for UTF-16 and one for the
        // others. The unfinished character behind it must not be counted.
        int32_t consumed;
        std::string rest; // completes the character
        std::u16string text;
    } cases[] = {
        {"UTF-8", std::string("a\xE3\x81", 3), 1, "\x82", u"a\u3042"},
        {"UTF-16", be16(u"a\xD83D"), 2, be16(u"\xDE00"), u"a\xD83D\xDE00"},
        {"WINDOWS31J", std::string("a\x82", 2), 1, "\xA0", u"a\u3042"},
        {"EUC-JP", std::string("a\x8F\xB0", 3), 1, "\xA1", u"a\u4E02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Record r;
        Out o;
        o.lineConv = 0;
        ASSERT_EQ(0, r.init("UTF-16", o));
        ASSERT_EQ(0, r.source(c.set, 1));
        std::string out;
        // A room of 64 is far more than needed, so the 12 here can come from nothing but the
        // unfinished character.
        EXPECT_EQ(12, r.step(c.bytes, 64, out));
        EXPECT_EQ(c.consumed, r.st.SrcPos);
        EXPECT_EQ(be16(c.text.substr(0, 1)), out);
        // the caller brings the rest: the character is decoded whole
        std::string whole = c.bytes + c.rest;
        // SrcPos still stands behind the "a", so the longer buffer is read from there and the
        // letter is not converted twice. For UTF-8 the first step stops at 1 of 61 E3 81, and the
        // second reads E3 81 82 as one kana.
        EXPECT_EQ(0, r.step(whole, 64, out));
        EXPECT_EQ(be16(c.text), out);
    }
}

TEST(CconvConvert, InvalidSourceIsConsumedAsReplacement)
{
    struct Case {
        const char* set;
        std::string bytes;
        // The literals are broken before the "b" because a hex escape takes as many hex digits as
        // follow: \xFFFDb would be read as one escape.
        std::u16string text;
    } cases[] = {
        {"UTF-8", std::string("a\xFF" "b", 3), u"a\xFFFD" "b"},
        {"UTF-8", std::string("a\xC0\xAF" "b", 4), u"a\xFFFD\xFFFD" "b"},
        {"UTF-16", be16(u"a\xDC00" "b"), u"a\xFFFD" "b"},
        {"UTF-16", be16(u"a\xD800" "b"), u"a\xFFFD" "b"},
        {"US-ASCII", std::string("a\x80" "b", 3), u"a\xFFFD" "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set + (" " + hex(c.bytes)));
        Record r;
        // No substitute is asked for, and U+FFFD still comes out, as the Unicode sets can hold it.
        // Bad source is no failure either: the return is 0 and the position reaches the end. C0 AF
        // gives two replacements since neither byte can start a UTF-8 character.
        ASSERT_EQ(0, r.init("UTF-16"));
        ASSERT_EQ(0, r.source(c.set));
        int rc = -1;
        EXPECT_EQ(be16(c.text), r.all(c.bytes, &rc));
        EXPECT_EQ(0, rc);
        EXPECT_EQ(static_cast<int32_t>(c.bytes.size()), r.st.SrcPos);
    }
}

TEST(CconvConvert, NulCharactersAreConverted)
{
    Record r;
    ASSERT_EQ(0, r.init("UTF-8"));
    ASSERT_EQ(0, r.source("UTF-16", 0));
    // Both strings are built with an explicit length of 3; without it they would end at the NUL,
    // and the test would compare just "a".
    EXPECT_EQ(std::string("a\0b", 3), r.all(le16(std::u16string(u"a\0b", 3))));
}

TEST(CconvConvert, FailsSoftlyWithoutSetUpOrWithBadFields)
{
    CCONV_ENCODE zero;
    // A zeroed record that never went through init must be refused with Result 1, although its
    // source and destination fields are all usable.
    std::memset(&zero, 0, sizeof zero);
    char dst[8];
    zero.Src = "ab";
    zero.SrcLen = 2;
    zero.Dst = dst;
    zero.Room = 8;
    EXPECT_NE(0, cconvConvert(&zero));
    EXPECT_EQ(1, zero.Result);
    EXPECT_NE(0, cconvConvert(nullptr));

    Record r;
    ASSERT_EQ(0, r.init("UTF-8"));
    std::string out;
    EXPECT_NE(0, r.step("ab", 8, out)); // no source set yet
    EXPECT_EQ(1, r.st.Result);
    ASSERT_EQ(0, r.source("ISO-8859-1"));
    r.st.SrcPos = 5; // beyond the length
    EXPECT_NE(0, r.step("ab", 8, out));
    EXPECT_EQ(1, r.st.Result);
    // A failed call does not spoil the record: once the position is valid again the same record
    // converts and Result returns to 0. As step appends to out, the final "ab" also shows that the
    // failed steps produced no bytes.
    r.st.SrcPos = 0;
    EXPECT_EQ(0, r.step("ab", 8, out));
    EXPECT_EQ(0, r.st.Result);
    EXPECT_EQ("ab", out);
}

TEST(CconvConvert, StepsOfAnyRoomAddUpToOneStep)
{
    // Holds CR LF, lone CR, doubled LF, CR followed by CR LF and a CR at the very end, next to a
    // character outside the BMP and scripts that several of the sets lack. Small rooms thus cut at
    // line ends, surrogate pairs and substitutes.
    const std::u16string text = u"Mixed\r\ntext 日本語\rかな\n\n中文 한국어 \u00E9\U0001F600\r\r\nend\r";
    const char* sets[] = {"UTF-8", "UTF-16", "UCS-4", "WINDOWS31J", "EUC-JP", "GB18030",
                          "ISO-8859-1", "ISO-2022-JP"};
    for (const char* set : sets) {
        // Takes the kinds 1, 3 and 5, which are CR LF, LF and U+2029: an end of two characters,
        // one of a single byte in most sets, and one the legacy sets may lack.
        for (int lineEnd = 1; lineEnd <= 5; lineEnd += 2) {
            SCOPED_TRACE(std::string(set) + " kind " + std::to_string(lineEnd));
            Out o;
            o.lineEnd = lineEnd;
            o.subst1 = '?';
            o.bom = 1;
            Record whole;
            ASSERT_EQ(0, whole.init(set, o));
            ASSERT_EQ(0, whole.source("UTF-16", 1));
            const std::string src = be16(text);
            const std::string want = whole.all(src);
            // rooms cycle from 1 up to at least the longest unit (CR LF in UCS-4)
            for (int maxRoom = 8; maxRoom <= 11; ++maxRoom) {
                Record r;
                ASSERT_EQ(0, r.init(set, o));
                ASSERT_EQ(0, r.source("UTF-16", 1));
                std::string got, decoded;
                int rc = 12;
                // The limit of 2000 steps turns a converter that no longer advances into a failed
                // check on rc instead of an endless loop. Rooms that are too small now and then do
                // no harm, as the cycle comes back to at least 8 bytes, the size of CR LF in
                // UCS-4.
                for (int i = 0; i < 2000 && rc == 12; ++i) {
                    // the first step has room for the mark and a character
                    int room = i == 0 ? 8 : 1 + i % maxRoom;
                    std::string stepOut;
                    rc = r.step(src, room, stepOut);
                    ASSERT_LE(stepOut.size(), static_cast<size_t>(room));
                    got += stepOut;
                    // ISO-2022-JP has escape sequences, and a step must end in a state that can be
                    // read alone, so many small steps hold more escapes than one large step. The
                    // bytes therefore differ, and the decoded text is compared instead.
                    if (!stepOut.empty() && std::string(set) == "ISO-2022-JP")
                        decoded += decodeToBe16(set, stepOut); // every step stands alone
                }
                EXPECT_EQ(0, rc);
                if (std::string(set) == "ISO-2022-JP")
                    EXPECT_EQ(decodeToBe16(set, want), decoded);
                else
                    EXPECT_EQ(hex(want), hex(got));
            }
        }
    }
    // and the other way: any set read back in small steps
    for (const char* set : sets) {
        SCOPED_TRACE(std::string("from ") + set);
        // No substitute is set in encode, so characters a set lacks are dropped here. What remains
        // is the source for both the single step and the small ones, whose rooms of 2 to 6 bytes
        // hold at least one UTF-16 unit each.
        const std::string bytes = encode(set, u"Mixed 日本語 かな 中文 \u00E9 end");
        const std::string want = decodeToBe16(set, bytes);
        Record r;
        Out o;
        o.lineConv = 0;
        ASSERT_EQ(0, r.init("UTF-16", o));
        ASSERT_EQ(0, r.source(set));
        std::string got;
        int rc = 12;
        for (int i = 0; i < 2000 && rc == 12; ++i)
            rc = r.step(bytes, 2 + i % 5, got);
        EXPECT_EQ(0, rc);
        EXPECT_EQ(hex(want), hex(got));
    }
}

/* UTF-16 sources into the Unicode sets take a path of their own: they must
 * give what the general path gives for the same characters, here read from
 * UTF-32 (whose decoder also turns a surrogate code point into U+FFFD), in
 * buffers cut anywhere between characters and steps of any room. */
TEST(CconvConvert, Utf16IntoUnicodeSetsAsTheGeneralPath)
{
    // The seed is fixed, so each run draws the same texts and a failure can be repeated from the
    // round number in the trace.
    uint64_t seed = 12345;
    auto next = [&seed]() {
        // A linear congruential step modulo 2 to the 64. The low bits of such a generator repeat
        // after short periods, so the shift by 33 keeps the 31 highest ones; "next() % 2" would
        // otherwise just alternate.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(seed >> 33);
    };
    // Surrogate halves, CR, LF, the mark U+FEFF and NUL are drawn as often as plain letters, so
    // joined pairs, lone halves and CR LF turn up in many of the short texts.
    const char16_t pool[] = {u'a', u'Z', u' ', u'\t', 0x0D, 0x0A, 0xE9, 0x65E5, 0xFEFF,
                             0xFFFD, 0xD83D, 0xDE00, 0xDC00, 0xD800, 0x2028, 0x0000};
    const char* sets[] = {"UTF-8", "UTF-16", "UCS-4"};
    for (int round = 0; round < 60; ++round) {
        std::u16string text;
        const int n = 1 + static_cast<int>(next() % 40);
        for (int i = 0; i < n; ++i)
            text += pool[next() % (sizeof pool / sizeof pool[0])];
        // the same characters in UTF-32BE: pairs joined, lone halves kept
        std::string utf32;
        // Two lists kept in step: entry k is the byte offset after k characters in either form.
        // For "a" and U+1F600 they are 0, 2, 6 in UTF-16 and 0, 4, 8 in UTF-32, so one index cuts
        // both texts between the same characters.
        std::vector<size_t> cuts16 = {0}, cuts32 = {0};
        for (size_t i = 0; i < text.size();) {
            uint32_t cp = text[i];
            size_t used = 1;
            if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] < 0xE000) {
                // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half without
                // its partner does not get here and goes into the UTF-32 text as its own value.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                used = 2;
            }
            for (int k = 3; k >= 0; --k)
                utf32 += static_cast<char>(cp >> (8 * k));
            i += used;
            cuts16.push_back(2 * i);
            cuts32.push_back(utf32.size());
        }
        if (!text.empty() && text.back() >= 0xD800 && text.back() < 0xDC00)
            continue; // a lead at the very end waits for more in UTF-16 only
        const std::string utf16 = be16(text);
        const int bigEndian16 = static_cast<int>(next() % 2);
        const std::string src16 = bigEndian16 ? utf16 : le16(text);
        for (const char* set : sets) {
            Out o;
            o.lineEnd = 1 + static_cast<int>(next() % 5);
            o.lineConv = static_cast<int>(next() % 4 != 0);
            o.bom = static_cast<int>(next() % 2);
            o.bigEndian = static_cast<int>(next() % 2);
            SCOPED_TRACE(std::string(set) + " round " + std::to_string(round));
            // both cut into the same characters and converted in small rooms;
            // a lead right before the cut waits for its trail in UTF-16 only
            size_t cut = next() % cuts16.size();
            // The number of code units before the cut. If the last of them is a lead, the first
            // UTF-16 part would stop with 12 and its two bytes would be lost when SrcPos returns
            // to 0 for the second part; cut 0 makes the first part empty and the second the whole
            // text.
            const size_t unit = cuts16[cut] / 2;
            if (unit > 0 && text[unit - 1] >= 0xD800 && text[unit - 1] < 0xDC00)
                cut = 0;
            std::string got[2];
            for (int which = 0; which < 2; ++which) {
                Record r;
                ASSERT_EQ(0, r.init(set, o));
                ASSERT_EQ(0, which == 0 ? r.source("UTF-16", bigEndian16) : r.source("UTF-32", 1));
                const std::string& src = which == 0 ? src16 : utf32;
                const size_t at = which == 0 ? cuts16[cut] : cuts32[cut];
                // Both parts go through one record, so a CR at the end of the first must still
                // take in an LF at the start of the second, and the mark must come out once. Just
                // the position is reset between them.
                for (const std::string& part : {src.substr(0, at), src.substr(at)}) {
                    r.st.SrcPos = 0;
                    int rc = 12;
                    // Rooms run from 4 to 12. As 7 and 9 have no common factor, nine steps in a
                    // row meet each of these sizes once, so 8 bytes come round soon enough for
                    // UCS-4, which needs them for its mark with the first character or for CR LF.
                    for (int i = 0; i < 400 && rc == 12; ++i)
                        rc = r.step(part, 4 + static_cast<int>((i * 7 + round) % 9), got[which]);
                    EXPECT_EQ(0, rc);
                }
            }
            EXPECT_EQ(hex(got[1]), hex(got[0]));
        }
    }
}

TEST(CconvConvert, AsciiRunsOfUtf16InBothByteOrders)
{
    // ASCII runs go the short way into UTF-8; line ends, the byte-order
    // mark and the other characters around them come out as always.
    const std::u16string text =
        u"plain ASCII, \"quoted\"\r\nline two\rthree\n\u00E9t\u00E9 4\u20AC\r\n\nend";
    // Line-end conversion is on with the default kind, so the lone CR and the lone LF each become
    // CR LF, while the CR LF already in the text is not doubled.
    const std::string want = "\xEF\xBB\xBFplain ASCII, \"quoted\"\r\nline two\r\nthree\r\n"
                             "\xC3\xA9t\xC3\xA9 4\xE2\x82\xAC\r\n\r\nend";
    for (int bigEndian = 0; bigEndian <= 1; ++bigEndian) {
        // A room of 4 holds the three-byte mark with the first letter, or the three bytes of the
        // euro sign; 5 and 9 end inside runs of ASCII at changing places; 4096 takes in the whole
        // text at once.
        for (int maxRoom : {4, 5, 9, 4096}) {
            SCOPED_TRACE(std::to_string(bigEndian) + " room " + std::to_string(maxRoom));
            Out o;
            o.bom = 1;
            Record r;
            ASSERT_EQ(0, r.init("UTF-8", o));
            ASSERT_EQ(0, r.source("UTF-16", bigEndian));
            const std::string src = bigEndian ? be16(text) : le16(text);
            std::string got;
            int rc = 12;
            for (int i = 0; i < 2000 && rc == 12; ++i)
                rc = r.step(src, i == 0 ? 4 : maxRoom, got);
            EXPECT_EQ(0, rc);
            EXPECT_EQ(hex(want), hex(got));
        }
    }
}

TEST(CconvConvert, Utf16IncompleteEndAndLoneSurrogates)
{
    Record r;
    Out o;
    o.lineConv = 0;
    ASSERT_EQ(0, r.init("UTF-8", o));
    ASSERT_EQ(0, r.source("UTF-16", 0));
    // a lone trail and a lead before a plain unit each become U+FFFD
    int rc = -1;
    // With line-end conversion off and UTF-8 as output, the broken halves are the one thing that
    // changes. The unit after a lone lead is not lost: D800 gives U+FFFD and the "c" behind it is
    // read as usual.
    EXPECT_EQ("a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c",
              r.all(le16(std::u16string(u"a") + char16_t(0xDC00) + u"b" + char16_t(0xD800) + u"c"),
                    &rc));
    EXPECT_EQ(0, rc);
    // a lead or a single byte at the very end is left for later
    std::string half = le16(std::u16string(u"x") + char16_t(0xD83D));
    EXPECT_EQ("x", r.all(half, &rc));
    EXPECT_EQ(12, rc);
    EXPECT_EQ(2, r.st.SrcPos);
    // The lead left over by the call before is not kept in the record: the output starts with "y"
    // and no U+FFFD. Unread bytes belong to the caller, who has to put them in front of the next
    // buffer. Here the odd third byte is left in the same way.
    EXPECT_EQ("y", r.all(le16(u"y") + "z", &rc));
    EXPECT_EQ(12, rc);
    EXPECT_EQ(2, r.st.SrcPos);
}

/* ---- names ---------------------------------------------------------------- */

TEST(CconvNames, KnownNamesOpenBothWays)
{
    const char* names[] = {"UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE", "UCS-2", "ISO-10646-UCS-2",
                           "UCS-4", "UTF-32", "ISO-10646-UCS-4", "ISO-8859-1", "ISO8859-1",
                           "iso-8859-15", "ISO-8859-2", "WINDOWS31J", "windows31j", "Shift_JIS",
                           "EUC-JP", "EUC-JP-FIX", "ISO-2022-JP", "ChineseGBK", "chinesegbk",
                           "ChineseBIG5", "KoreanKSC", "EUC-KR", "ISO-646IRV", "US-ASCII", "GB2312",
                           "GB18030", "Big5", "windows-1252", "windows-1251", "KOI8-R", "TIS-620",
                           "UTF-7", "ibm-943_P15A-2003"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Record r;
        EXPECT_EQ(0, r.init(name));
        EXPECT_EQ(0, r.source(name));
    }
}

TEST(CconvNames, UnknownNamesFail)
{
    std::string longName(300, 'A');
    // A slash makes a name unknown even if what stands before it is a known set, and the empty and
    // the very long name are refused as well. Failure must show as a non-zero return in both init
    // and source.
    const char* names[] = {"NO-SUCH-SET", "", "ISO-8859-12", "../../etc/passwd", "UTF-8/x",
                           longName.c_str()};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Record r;
        EXPECT_NE(0, r.init(name));
        Record s;
        ASSERT_EQ(0, s.init("UTF-8"));
        EXPECT_NE(0, s.source(name));
        std::string out;
        // The output set is good here, but the failed call left no source set, so converting still
        // fails with Result 1.
        EXPECT_NE(0, s.step("ab", 8, out));
        EXPECT_EQ(1, s.st.Result);
    }
    Record r;
    CCONV_DSTOPTION opt = options(Out());
    EXPECT_NE(0, cconvInitConvert(&r.st, nullptr, "UTF-8"));
    EXPECT_NE(0, cconvInitConvert(&r.st, &opt, nullptr));
    EXPECT_NE(0, cconvInitConvert(nullptr, &opt, "UTF-8"));
    // The three calls before were refused, two of them on this very record, and have not set it
    // up; changing the source must then fail too.
    EXPECT_NE(0, cconvChgCharset(&r.st, nullptr, "UTF-8")); // record not set up
}

TEST(CconvNames, TextInfoRecordNamesTheOutputSet)
{
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::strcpy(ti.GroupName, "WINDOWS31J");
    Record r;
    CCONV_DSTOPTION opt = options(Out());
    // The last argument is a text description this time and not a name string; the output set is
    // taken from its GroupName.
    ASSERT_EQ(0, cconvInitConvert(&r.st, &opt, &ti));
    ASSERT_EQ(0, r.source("UTF-16", 1));
    EXPECT_EQ("\x82\xA0", r.all(be16(u"\u3042")));
}

/* ---- the OASYS line units ------------------------------------------------ */

TEST(CconvOasys, SingleByteJisAndVendorUnits)
{
    struct Case {
        const char* out;
        std::string src;
        std::string want;
    } cases[] = {
        // 00 xx: the single-byte character, line ends included
        {"UTF-8", std::string("\x00H\x00i\x00\x0D\x00\x0A", 8), "Hi\r\n"},
        // hh ll: JIS X 0208 (0x467C is the character for "day", 0x2121 the
        // ideographic space)
        {"UTF-8", std::string("\x46\x7C\x21\x21", 4), "\xE6\x97\xA5\xE3\x80\x80"},
        {"WINDOWS31J", std::string("\x24\x22\x30\x21", 4), "\x82\xA0\x88\x9F"},
        // vendor units: ruled-line corners and the cross, an arrow
        {"UTF-8", std::string("\xAC\x61\xAC\x6B", 4), "\xE2\x94\x8C\xE2\x94\xBC"},
        {"WINDOWS31J", std::string("\xA2\x2A", 2), "\x81\xA8"},
        // codes outside every table: the output's substitute
        {"ISO-8859-1", std::string("\x00\x00\x7F\x7F\x01\x41", 6), "???"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.out) + ": " + hex(c.src));
        Record r;
        Out o;
        o.subst1 = o.subst2 = '?';
        ASSERT_EQ(0, r.init(c.out, o));
        ASSERT_EQ(0, r.source("OASYS_ONLINE", 1));
        int rc = -1;
        EXPECT_EQ(hex(c.want), hex(r.all(c.src, &rc)));
        EXPECT_EQ(0, rc);
    }
}

/* ---- the source sets decoded by our own tables ---------------------------- */

/* Bytes of a source set and what they give in an output set whose
 * substitute is '?'. */
struct SourceCase {
    const char* set;
    const char* out;
    std::string src;
    std::string want;
};

// Taking the array by reference lets the compiler work out N, so a case can be added to a table
// without changing a count. The sources are read with the default flag, high byte first.
template <size_t N> void expectSourceCases(const SourceCase (&cases)[N])
{
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " -> " + c.out + ": " + hex(c.src));
        Record r;
        Out o;
        o.subst1 = o.subst2 = '?';
        ASSERT_EQ(0, r.init(c.out, o));
        ASSERT_EQ(0, r.source(c.set));
        int rc = -1;
        EXPECT_EQ(hex(c.want), hex(r.all(c.src, &rc)));
        EXPECT_EQ(0, rc);
    }
}

/* src from a source set into UTF-8 in steps of the given room, until the
 * source position reaches end. */
std::string stepwise(const char* set, const std::string& src, int room, int32_t end)
{
    Record r;
    EXPECT_EQ(0, r.init("UTF-8"));
    EXPECT_EQ(0, r.source(set));
    r.st.SrcPos = 0;
    std::string out;
    // The loop ends on the position and not on the return code, because a lone byte at the end of
    // a two-byte source would give 12 for ever. The guard ends it after 64 steps if the position
    // stands still, and the comparison by the caller then fails.
    for (int guard = 0; guard < 64 && r.st.SrcPos < end; ++guard)
        r.step(src, room, out);
    return out;
}

/* ---- the WordPerfect source sets ------------------------------------------ */

TEST(CconvWordPerfect, SourceOnlyNamesThatIcuLacks)
{
    for (const char* name : {"JWPCODE", "JWP_SPEC_CODE", "jwpcode"}) {
        SCOPED_TRACE(name);
        Record r;
        EXPECT_NE(0, r.init(name)); // no output set
        Record s;
        ASSERT_EQ(0, s.init("UTF-8"));
        EXPECT_EQ(0, s.source(name));
        Record t;
        ASSERT_EQ(0, t.init("ISO-8859-1")); // an output set with a direct writer
        EXPECT_EQ(0, t.source(name));
        // An empty source gives an empty result, also through the output set that has its own
        // writer.
        EXPECT_EQ("", t.all(""));
    }
}

TEST(CconvWordPerfect, KnownCodesAndTheRest)
{
    // Each code is two bytes, with the character set first. The same code can differ between the
    // two names: 01 41 is "A" in JWPCODE but has no known character in JWP_SPEC_CODE. Literals are
    // split after an escape so that a following letter is not taken as a hex digit.
    const SourceCase cases[] = {
        // ASCII text of a two-byte document, with its inserted line end
        {"JWPCODE", "UTF-8", std::string("\x01H\x01i\x01\x0D\x01\x0A", 8), "Hi\r\n"},
        {"JWPCODE", "UTF-16",
         std::string("\x01"
                     "A",
                     2),
         std::string("\0A", 2)},
        // character set 0 is the single-byte set in both
        {"JWPCODE", "UTF-8", std::string("\x00\xE9", 2), "\xC3\xA9"},
        {"JWP_SPEC_CODE", "UTF-8",
         std::string("\x00"
                     "a\x00\xE9",
                     4),
         "a\xC3\xA9"},
        {"JWP_SPEC_CODE", "ISO-8859-1", std::string("\x00\xE9", 2), "\xE9"},
        // the typographic (4) and iconic (5) sets: curly quotes, a card suit
        {"JWP_SPEC_CODE", "UTF-8", std::string("\x04\x1D\x04\x1C\x05\x00", 6),
         "\xE2\x80\x98\xE2\x80\x99\xE2\x99\xA5"},
        // codes without a known character: U+FFFD, then the output's substitute
        {"JWP_SPEC_CODE", "UTF-8",
         std::string("\x01"
                     "A",
                     2),
         "\xEF\xBF\xBD"},
        {"JWP_SPEC_CODE", "ISO-8859-1",
         std::string("\x0B\x20\x00"
                     "b",
                     4),
         "?b"},
        {"JWPCODE", "ISO-8859-1", std::string("\x30\x21\x01\x80", 4), "??"},
        {"JWPCODE", "WINDOWS31J",
         std::string("\x01"
                     "x\x05\x05",
                     4),
         "x?"},
    };
    expectSourceCases(cases);
}

TEST(CconvWordPerfect, ByteOrderStepsAndALoneLastByte)
{
    // The flag 0 reads each code low byte first.
    Record le;
    ASSERT_EQ(0, le.init("UTF-8"));
    ASSERT_EQ(0, le.source("JWPCODE", 0));
    EXPECT_EQ("Ok", le.all(std::string("O\x01k\x01", 4)));

    // A lone byte at the end is left for the caller; steps of any room add
    // up to one step.
    const std::string src("\x01"
                          "a\x00\xFC\x01"
                          "b\x00",
                          7);
    Record whole;
    ASSERT_EQ(0, whole.init("UTF-8"));
    ASSERT_EQ(0, whole.source("JWPCODE"));
    std::string all = whole.all(src);
    EXPECT_EQ("a\xC3\xBC"
              "b",
              all);
    EXPECT_EQ(6, whole.st.SrcPos);
    // Rooms start at 2 because the middle character, code 00 FC, becomes the two bytes C3 BC; with
    // 1 the position would never pass it. The end is 6 of the 7 source bytes.
    for (int room = 2; room <= 4; ++room) {
        SCOPED_TRACE(room);
        EXPECT_EQ(all, stepwise("JWPCODE", src, room, 6));
    }
}

/* ---- ISO-8859-16, a single-byte set ICU's data lacks ----------------------- */

// Polish and Romanian text in ISO-8859-16 (as python3's iso8859_16 codec
// writes "Zażółć gęślą jaźń" and "Școală, țară"): under every one of its
// names, into Unicode and legacy output sets; the set is a source only.
TEST(CconvSingle, Latin10UnderItsNamesIntoEveryOutput)
{
    const std::string polish("Za\xBF\xF3\xB3\xE5 g\xFD\xF7l\xA2 ja\xAE\xF1", 17);
    const std::string romanian("\xAA"
                               "coal\xE3, \xFE"
                               "ar\xE3",
                               12);
    // The two legacy outputs show both ways a character can go: windows-1250 holds the Polish
    // letters at partly different codes, so E5 becomes E6, while ISO-8859-1 lacks three of the
    // Romanian ones and gets "?" for each.
    const SourceCase cases[] = {
        {"ISO-8859-16", "UTF-8", polish,
         "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 "
         "ja\xC5\xBA\xC5\x84"},
        {"latin10", "UTF-8", romanian,
         "\xC8\x98"
         "coal\xC4\x83, \xC8\x9B"
         "ar\xC4\x83"},
        {"iso8859-16", "UTF-16", std::string("\xA4\x41", 2), std::string("\x20\xAC\x00\x41", 4)},
        // the C1 range is itself; bytes below 0xA0 are as in Latin-1
        {"ISO_8859-16:2001", "UTF-8", std::string("a\x85\xA0", 3), "a\xC2\x85\xC2\xA0"},
        // into a legacy set: what the set lacks becomes its substitute
        {"ISO-8859-16", "windows-1250", polish, "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"},
        {"ISO-8859-16", "ISO-8859-1", romanian, "?coal?, ?ar?"},
    };
    expectSourceCases(cases);
    Record out;
    EXPECT_NE(0, out.init("ISO-8859-16")); // no output set
    EXPECT_EQ(1, VYR_GetGroupCharWidth("ISO-8859-16"));
    char name[32] = {};
    // The return value is the length of the name without its NUL, 11 for "ISO-8859-16".
    EXPECT_EQ(11, VYR_GetGroupName("latin10", name, sizeof name));
    EXPECT_STREQ("ISO-8859-16", name);
}

// Small rooms and a source switched between records give what one step
// gives.
TEST(CconvSingle, StepsOfAnyRoomAddUpToOneStep)
{
    const std::string src("\xAA\xE3\xFE x\xA4", 6);
    Record whole;
    ASSERT_EQ(0, whole.init("UTF-8"));
    ASSERT_EQ(0, whole.source("ISO-8859-16"));
    const std::string all = whole.all(src);
    EXPECT_EQ("\xC8\x98\xC4\x83\xC8\x9B x\xE2\x82\xAC", all);
    for (int room = 3; room <= 6; ++room) { // the euro sign takes three
        SCOPED_TRACE(room);
        EXPECT_EQ(all, stepwise("ISO-8859-16", src, room, static_cast<int32_t>(src.size())));
    }
}

/* ---- round trips ---------------------------------------------------------- */

TEST(CconvConvert, TextRoundTripsThroughEverySet)
{
    const std::u16string japanese = u"ASCII 123, 日本語のテキスト、カタカナとひらがな。";
    const std::u16string simplified = u"Hello 中文简体文本，汉字的世界。";
    const std::u16string traditional = u"Hello 中文繁體文本，漢字的世界。";
    const std::u16string korean = u"Hello 한국어 텍스트입니다. 漢字";
    const std::u16string latin = u"Caf\u00E9 cr\u00E8me \u00E0 la mode \u00A9 \u00FF";
    // Goes just to the sets that can hold every character of it. The national sets get text of
    // their own script, as a substituted character could not come back and would fail the
    // comparison.
    const std::u16string all = japanese + simplified + traditional + korean + latin +
                               u"\U0001F600 \u20AC";
    struct Case {
        const char* set;
        int bigEndian;
        std::u16string text;
    } cases[] = {
        {"WINDOWS31J", 1, japanese},     {"EUC-JP", 1, japanese},
        {"ISO-2022-JP", 1, japanese},    {"ChineseGBK", 1, simplified},
        {"GB18030", 1, all},             {"ChineseBIG5", 1, traditional},
        {"KoreanKSC", 1, korean},        {"EUC-KR", 1, korean},
        {"ISO-8859-1", 1, latin},        {"US-ASCII", 1, u"plain ASCII ~\\"},
        {"UTF-8", 1, all},               {"UTF-16", 1, all},
        {"UTF-16", 0, all},              {"UCS-2", 0, all},
        {"UCS-4", 1, all},               {"UCS-4", 0, all},
        {"UTF-16LE", 1, all},            {"UTF-7", 1, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + (c.bigEndian ? " BE" : " LE"));
        std::string bytes = encode(c.set, c.text, c.bigEndian);
        EXPECT_FALSE(bytes.empty());
        // UCS-2 also has to return U+1F600 whole, so it is written as a surrogate pair just as
        // UTF-16 is.
        EXPECT_EQ(be16(c.text), decodeToBe16(c.set, bytes, c.bigEndian));
    }
}

// Literal bytes tie down what the round trips cannot: two faults that cancel out in encode and
// decodeToBe16 would still show here. The cases UTF-16LE with flag 1 and UTF-16BE with flag 0 fix
// the rule that an order in the name wins over the flag.
TEST(CconvConvert, KnownBytesOfTheNamedSets)
{
    struct Case {
        const char* set;
        int bigEndian;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {"WINDOWS31J", 1, u"\u3042\uFF71\\~", "\x82\xA0\xB1\\~"},
        {"EUC-JP", 1, u"\u3042\uFF71", "\xA4\xA2\x8E\xB1"},
        {"EUC-JP-FIX", 1, u"\u3042", "\xA4\xA2"},
        {"ChineseGBK", 1, u"\u4E2D", "\xD6\xD0"},
        {"ChineseBIG5", 1, u"\u4E2D", "\xA4\xA4"},
        {"KoreanKSC", 1, u"\uD55C", "\xC7\xD1"},
        {"ISO-2022-JP", 1, u"a\u3042b", "a\x1B$B$\"\x1B(Bb"},
        {"UTF-8", 1, u"\u00E9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80"},
        {"UTF-16", 1, u"\u00E9\U0001F600", std::string("\x00\xE9\xD8\x3D\xDE\x00", 6)},
        {"UTF-16", 0, u"\u00E9", std::string("\xE9\x00", 2)},
        {"UTF-16LE", 1, u"\u00E9", std::string("\xE9\x00", 2)},
        {"UTF-16BE", 0, u"\u00E9", std::string("\x00\xE9", 2)},
        {"UCS-4", 1, u"\U0001F600", std::string("\x00\x01\xF6\x00", 4)},
        {"ISO-10646-UCS-4", 0, u"\u00E9", std::string("\xE9\x00\x00\x00", 4)},
        {"ISO-8859-1", 1, u"\u00E9", "\xE9"},
        // the controls that ICU's windows-31j table moves stay where they are
        {"WINDOWS31J", 1, u"\x1A\x1C\x7F", "\x1A\x1C\x7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(hex(c.bytes), hex(encode(c.set, c.text, c.bigEndian)));
        EXPECT_EQ(be16(c.text), decodeToBe16(c.set, c.bytes, c.bigEndian));
    }
}

/* ---- line ends -------------------------------------------------------------- */

TEST(CconvLineEnds, EveryKindInUnicodeAndLegacySets)
{
    // Indexed by the kind, so the order must follow the converter's numbering. The first two
    // entries are alike because 0 is treated as CR LF.
    const std::u16string ends[] = {u"\r\n", u"\r\n", u"\r", u"\n", u"\u2028", u"\u2029"};
    const char* sets[] = {"UTF-8", "UTF-16", "UTF-16LE", "WINDOWS31J", "ISO-2022-JP"};
    for (int kind = 0; kind <= 5; ++kind) {
        for (const char* set : sets) {
            for (int bigEndian = 0; bigEndian <= 1; ++bigEndian) {
                SCOPED_TRACE(std::string(set) + " kind " + std::to_string(kind) +
                             (bigEndian ? " BE" : " LE"));
                Record r;
                Out o;
                o.lineEnd = kind;
                o.bigEndian = bigEndian;
                ASSERT_EQ(0, r.init(set, o));
                ASSERT_EQ(0, r.source("UTF-16", 1));
                // The source has each form of line end. LF followed by CR is two line ends and not
                // a pair, which is why the expected text has le twice between "d" and "e".
                std::string got = r.all(be16(u"a\r\nb\rc\nd\n\re"));
                const std::u16string& le = ends[kind];
                std::u16string want = u"a" + le + u"b" + le + u"c" + le + u"d" + le + le + u"e";
                // The expected text goes through encode, which has line-end conversion off, so the
                // ends already put into it are not converted a second time.
                EXPECT_EQ(hex(encode(set, want, bigEndian)), hex(got));
            }
        }
    }
    // the expectation itself, spelt out for two sets
    Record r;
    Out o;
    o.lineEnd = 4;
    ASSERT_EQ(0, r.init("UTF-8", o));
    ASSERT_EQ(0, r.source("ISO-8859-1"));
    EXPECT_EQ("a\xE2\x80\xA8" "b", r.all("a\r\nb"));
    Record s;
    o.lineEnd = 1;
    o.bigEndian = 0;
    ASSERT_EQ(0, s.init("UTF-16", o));
    // A single LF grows into two UTF-16 units, low byte first: 0D 00 0A 00.
    ASSERT_EQ(0, s.source("ISO-8859-1"));
    EXPECT_EQ(std::string("\r\0\n\0", 4), s.all("\n"));
}

TEST(CconvLineEnds, LoneCrGivesTheLineEnd)
{
    for (int kind = 1; kind <= 5; ++kind) {
        Record r;
        Out o;
        o.lineEnd = kind;
        ASSERT_EQ(0, r.init("UTF-8", o));
        ASSERT_EQ(0, r.source("ISO-8859-1"));
        // Entry 0 is a filler, as the loop starts at kind 1. The CR is the last byte of the
        // source, and its line end is still written at once; the converter does not hold it back
        // to see whether an LF follows.
        const char* want[] = {"", "\r\n", "\r", "\n", "\xE2\x80\xA8", "\xE2\x80\xA9"};
        EXPECT_EQ(want[kind], r.all("\r"));
    }
}

TEST(CconvLineEnds, WithoutTheFlagLineEndsPassUnchanged)
{
    Record r;
    Out o;
    o.lineConv = 0;
    // Asks for LF, which must have no effect while the flag is off; the CR LF and the lone CR keep
    // their form.
    o.lineEnd = 3;
    o.bigEndian = 0;
    ASSERT_EQ(0, r.init("UTF-16", o));
    ASSERT_EQ(0, r.source("ISO-8859-1"));
    EXPECT_EQ(le16(u"a\r\nb\rc"), r.all("a\r\nb\rc"));
}

TEST(CconvLineEnds, CrLfSplitAcrossBuffersGivesOneLineEnd)
{
    Out o;
    o.lineEnd = 3;
    // separate records, the carry words saved and restored by the caller
    int32_t carry[2];
    {
        Record r;
        ASSERT_EQ(0, r.init("UTF-8", o));
        ASSERT_EQ(0, r.source("UTF-16", 1));
        EXPECT_EQ("a\n", r.all(be16(u"a\r")));
        std::memcpy(carry, r.st.Carry, sizeof carry);
    }
    {
        Record r;
        ASSERT_EQ(0, r.init("UTF-8", o));
        // Put back after init and before the source is named, so naming a source must leave these
        // words as they are. The first LF of the next buffer then belongs to the old CR and
        // disappears, and "\nb\n\n" gives "b\n\n".
        std::memcpy(r.st.Carry, carry, sizeof carry);
        ASSERT_EQ(0, r.source("UTF-16", 1));
        EXPECT_EQ("b\n\n", r.all(be16(u"\nb\n\n")));
    }
    // one record whose caller clears Carry before every step
    Record r;
    ASSERT_EQ(0, r.init("UTF-8", o));
    ASSERT_EQ(0, r.source("ISO-8859-1"));
    EXPECT_EQ("a\n", r.all("a\r"));
    r.st.Carry[0] = 0;
    r.st.Carry[1] = 0;
    // The LF is still swallowed, so the record must remember the CR in some place besides the two
    // cleared words.
    EXPECT_EQ("b", r.all("\nb"));
    // a full room right after the CR still swallows the LF behind it
    Record s;
    ASSERT_EQ(0, s.init("UTF-8", o));
    ASSERT_EQ(0, s.source("ISO-8859-1"));
    std::string out;
    EXPECT_EQ(12, s.step("a\r\nb", 2, out));
    EXPECT_EQ("a\n", out);
    // "a" and the line end fill the room of 2. The LF behind the CR needs no output, so it is
    // consumed in the same step and the position is 3, not 2; "b" alone is left.
    EXPECT_EQ(3, s.st.SrcPos);
    EXPECT_EQ(0, s.step("a\r\nb", 2, out));
    EXPECT_EQ("a\nb", out);
}

// Text of many short or empty lines (a part of empty paragraphs is one line
// end after another) goes through the runs of plain characters: every line
// end, a CR LF split between two buffers and a room that ends inside a run
// come out as they do one character at a time.
TEST(CconvLineEnds, RunsOfLineEnds)
{
    const char* ends[] = {"", "\r\n", "\r", "\n"};
    std::u16string text = u"a";
    std::string plain = "a";
    for (int i = 0; i < 40; ++i) {
        // a lone CR only where letters follow, so that it is no CR LF
        text += i % 7 == 3 ? u"\r\n" : i % 10 == 5 ? u"\r" : u"\n";
        // The bar stands for one line end of whatever kind is tested, and is replaced below. It
        // can serve because the text itself has no bar.
        plain += '|';
        if (i % 5 == 0) {
            text += u"xy";
            plain += "xy";
        }
    }
    text += u"\n\n\n\n\n\n\n\n\n\nb";
    plain += "||||||||||b";
    // Stops at kind 3, since the line ends U+2028 and U+2029 are not in ISO-8859-1 and the
    // expected bytes are the same for all three output sets.
    for (int kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        Out o;
        o.lineEnd = kind;
        std::string want;
        for (char c : plain) {
            if (c == '|')
                want += ends[kind];
            else
                want += c;
        }
        for (const char* set : {"UTF-8", "ISO-8859-1", "WINDOWS31J"}) {
            SCOPED_TRACE(set);
            Record whole;
            ASSERT_EQ(0, whole.init(set, o));
            ASSERT_EQ(0, whole.source("UTF-16", 1));
            EXPECT_EQ(want, whole.all(be16(text)));
            // The smallest limit is 2, the size of CR LF in these sets. The rooms of 1 that come
            // in between may produce nothing, and the following step has to make up for it.
            for (int maxRoom : {2, 3, 5, 8}) {
                Record r;
                ASSERT_EQ(0, r.init(set, o));
                ASSERT_EQ(0, r.source("UTF-16", 1));
                std::string got;
                int rc = 12;
                for (int i = 0; i < 1000 && rc == 12; ++i)
                    rc = r.step(be16(text), 1 + i % maxRoom, got);
                EXPECT_EQ(0, rc);
                EXPECT_EQ(want, got) << "rooms up to " << maxRoom;
            }
        }
        // The CR at the end of one buffer, its LF and more line ends in
        // the next: the LF is part of the CR's line end.
        int32_t carry[2];
        {
            Record r;
            ASSERT_EQ(0, r.init("UTF-8", o));
            ASSERT_EQ(0, r.source("UTF-16", 1));
            EXPECT_EQ(std::string("a") + ends[kind], r.all(be16(u"a\r")));
            std::memcpy(carry, r.st.Carry, sizeof carry);
        }
        Record r;
        ASSERT_EQ(0, r.init("UTF-8", o));
        std::memcpy(r.st.Carry, carry, sizeof carry);
        ASSERT_EQ(0, r.source("UTF-16", 1));
        std::string lines;
        // One line end fewer than the buffer has LFs: the first LF completes the CR carried over
        // from the record before, whose line end is already written.
        for (int i = 0; i < 20; ++i)
            lines += ends[kind];
        EXPECT_EQ(lines + "b", r.all(be16(u"\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nb")));
    }
}

TEST(CconvLineEnds, LineEndIsWholeOrNotAtAll)
{
    Record r;
    ASSERT_EQ(0, r.init("UTF-16", Out()));
    ASSERT_EQ(0, r.source("ISO-8859-1"));
    std::string out;
    EXPECT_EQ(12, r.step("a\r\n", 5, out)); // the CR LF needs 4 bytes, 3 are left
    EXPECT_EQ(be16(u"a"), out);
    // The position stays before the CR. Had the CR been consumed, half a line end would be in the
    // output or the next step would start at the LF with nothing to show for it.
    EXPECT_EQ(1, r.st.SrcPos);
    EXPECT_EQ(0, r.step("a\r\n", 4, out));
    EXPECT_EQ(be16(u"a\r\n"), out);
}

/* ---- byte-order marks --------------------------------------------------------- */

TEST(CconvBom, WrittenOnceBeforeTheFirstBytesForUnicodeSetsOnly)
{
    struct Case {
        const char* set;
        int bigEndian;
        std::string bom;
    } cases[] = {
        {"UTF-8", 1, "\xEF\xBB\xBF"},
        {"UTF-16", 1, "\xFE\xFF"},
        {"UTF-16", 0, "\xFF\xFE"},
        {"UCS-4", 1, std::string("\0\0\xFE\xFF", 4)},
        {"UCS-4", 0, std::string("\xFF\xFE\0\0", 4)},
        {"WINDOWS31J", 1, ""},
        {"ISO-8859-1", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Record r;
        Out o;
        o.bom = 1;
        o.bigEndian = c.bigEndian;
        ASSERT_EQ(0, r.init(c.set, o));
        ASSERT_EQ(0, r.source("UTF-16", 1));
        // Two calls on one record: all resets the position, but the record knows that output has
        // begun, so "cd" comes without a mark. For legacy sets WriteBom has no effect even on the
        // first bytes.
        std::string first = r.all(be16(u"ab"));
        std::string second = r.all(be16(u"cd"));
        EXPECT_EQ(hex(c.bom + encode(c.set, u"ab", c.bigEndian)), hex(first));
        EXPECT_EQ(hex(encode(c.set, u"cd", c.bigEndian)), hex(second));
    }
}

TEST(CconvBom, WaitsForTheFirstProducedBytes)
{
    Record r;
    Out o;
    o.bom = 1;
    ASSERT_EQ(0, r.init("UTF-8", o));
    ASSERT_EQ(0, r.source("UTF-16", 1));
    std::string out;
    // mark and character must fit together
    EXPECT_EQ(12, r.step(be16(u"\u3042"), 5, out));
    EXPECT_EQ("", out);
    // a step that produces nothing (an LF swallowed after a CR) leaves it pending
    r.st.SrcPos = 0;
    // Tells the converter that the buffer before ended in a CR. The LF is then consumed without
    // output, the step still returns 0, and the mark has to wait for real output.
    r.st.Carry[0] = 1;
    EXPECT_EQ(0, r.step(be16(u"\n"), 16, out));
    EXPECT_EQ("", out);
    r.st.SrcPos = 0;
    EXPECT_EQ(0, r.step(be16(u"\u3042"), 6, out));
    EXPECT_EQ("\xEF\xBB\xBF\xE3\x81\x82", out);
}

TEST(CconvBom, StartOfOutputWordSetByTheCaller)
{
    Record r;
    Out o;
    o.bigEndian = 0;
    ASSERT_EQ(0, r.init("UTF-16", o));
    ASSERT_EQ(0, r.source("ISO-8859-1"));
    EXPECT_EQ(le16(u"a"), r.all("a"));
    // WriteBom was 0 for this record, so the word at this offset is enough by itself to ask for a
    // mark before the next bytes. The converter sets it back to 0 once the mark is written, and
    // "c" comes without one.
    r.setWord(3248, 1);
    EXPECT_EQ("\xFF\xFE" + le16(u"b"), r.all("b"));
    EXPECT_EQ(0, r.word(3248));
    EXPECT_EQ(le16(u"c"), r.all("c"));
}

TEST(CconvBom, ByteOrderMarkCharacterOfTheWordFilter)
{
    // The Word filter converts U+FEFF to learn the mark of the output set.
    struct Case {
        const char* set;
        std::string bytes;
    } cases[] = {{"UTF-8", "\xEF\xBB\xBF"}, {"WINDOWS31J", ""}, {"ISO-8859-1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Record r;
        Out o;
        // Substitutes are set so that a mark counted as an unwritable character would show as "?".
        // The legacy sets must give nothing at all for it.
        o.subst1 = '?';
        o.subst2 = '?';
        ASSERT_EQ(0, r.init(c.set, o));
        ASSERT_EQ(0, r.source("UTF-16", 1));
        EXPECT_EQ(c.bytes, r.all(std::string("\xFE\xFF", 2)));
    }
}

/* ---- substitutes ---------------------------------------------------------------- */

// The substitutes every filter asks for give one rule per set, whatever
// name the set goes by: the geta mark where the set holds it, else '?'.
TEST(CconvSubstitutes, TheFiltersSubstitutesGiveOneRulePerSet)
{
    struct Case {
        const char* set;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {"ISO-8859-1", u"a\u3042b\u00E9", "a?b\xE9"},
        {"latin1", u"a\u3042b\u00E9", "a?b\xE9"},
        {"l1", u"a\u3042b\u00E9", "a?b\xE9"},
        {"ISO8859-1", u"a\u3042b\u00E9", "a?b\xE9"},
        {"iso_8859-1:1987", u"a\u3042b\u00E9", "a?b\xE9"},
        {"US-ASCII", u"a\u00E9z", "a?z"},
        {"ISO-646IRV", u"a\u00E9z", "a?z"},
        {"windows-1252", u"a\u3042z", "a?z"},
        {"WINDOWS31J", u"a\u00E9z", "a\x81\xACz"},
        {"Shift_JIS", u"a\u00E9z", "a\x81\xACz"},
        {"sjis", u"a\u00E9z", "a\x81\xACz"},
        {"cp932", u"a\u00E9z", "a\x81\xACz"},
        {"EUC-JP", u"a\U0001F600z", "a\xA2\xAEz"},
        {"ISO-2022-JP", u"\u3042\u00E9", "\x1B$B$\"\"\x2E\x1B(B"},
        {"ChineseGBK", u"a\U0001F600z", "a\xA1\xFEz"},
        {"KoreanKSC", u"a\U0001F600z", "a\xA1\xEBz"},
        {"ChineseBIG5", u"a\U0001F600z", "a?z"},
        // an undecodable source unit arrives as U+FFFD
        {"ISO-8859-1", u"a\xD800z", "a?z"},
        {"UTF-8", u"a\xD800z", "a\xEF\xBF\xBDz"},
        // a byte-order mark the set cannot hold is dropped
        {"ISO-8859-1", u"a\uFEFFz", "az"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " " + hex(be16(c.text)));
        CCONV_DSTOPTION filters = {};
        // Takes the substitutes from the function the filters share instead of repeating the
        // values. The result is then fixed by bytes: the geta mark is 81 AC in WINDOWS31J and A2
        // AE in EUC-JP, while ChineseBIG5 and the Latin sets fall back to "?".
        VYR_SetFilterSubstitutes(&filters);
        Record r;
        Out o;
        o.subst1 = filters.Subst1;
        o.subst2 = filters.Subst2;
        ASSERT_EQ(0, r.init(c.set, o));
        ASSERT_EQ(0, r.source("UTF-16", 1));
        int rc = -1;
        EXPECT_EQ(hex(c.bytes), hex(r.all(be16(c.text), &rc)));
        EXPECT_EQ(0, rc);
    }
}

// A direct caller gets the substitutes it asks for: the first of Subst2 and
// Subst1 that the set holds, and none when it asks for none. The Unicode
// sets hold every character and write U+FFFD for what cannot be converted.
TEST(CconvSubstitutes, TheCallerChoosesTheSubstitute)
{
    struct Case {
        const char* set;
        // Subst2 is tried first. With "?" and 0x3013, ISO-8859-1 lacks the geta mark and writes
        // "?", while WINDOWS31J holds it and writes 81 AC. With 0x3013 as the one request,
        // ISO-8859-1 has nothing to fall back on and drops the character.
        uint16_t subst1, subst2;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {"ISO-8859-1", 0, 0, u"a\u3042b\u00E9", "ab\xE9"},
        {"latin1", 0, 0, u"a\u3042b", "ab"},
        {"US-ASCII", 0, 0, u"a\u00E9z", "az"},
        {"WINDOWS31J", 0, 0, u"a\u00E9z", "az"},
        {"ChineseGBK", 0, 0, u"a\U0001F600z", "az"},
        {"ISO-8859-1", '*', 0, u"a\u3042b", "a*b"},
        {"WINDOWS31J", '*', 0, u"a\u00E9z", "a*z"},
        {"ISO-8859-1", '?', 0x3013, u"a\u3042b", "a?b"},
        {"WINDOWS31J", '?', 0x3013, u"a\u00E9z", "a\x81\xACz"},
        {"WINDOWS31J", 0x3013, '*', u"a\u00E9z", "a*z"},
        {"ISO-8859-1", 0x3013, 0, u"a\u3042b", "ab"},
        {"ISO-8859-1", 0, 0, u"a\xD800z", "az"},
        {"UTF-8", 0, 0, u"a\xD800z", "a\xEF\xBF\xBDz"},
    };
    for (const char* icuOnly : {"0", "1"}) {
        // The same table runs with the variable at 0 and at 1, since the choice must not show in
        // the output. It is set before init, so each record is set up under the value being
        // tested.
        setenv("QUILLFRAME_CCONV_ICU_ONLY", icuOnly, 1);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.set) + " " + hex(be16(c.text)) + " asked " +
                         std::to_string(c.subst1) + "/" + std::to_string(c.subst2) + " ICU only " +
                         icuOnly);
            Record r;
            Out o;
            o.subst1 = c.subst1;
            o.subst2 = c.subst2;
            ASSERT_EQ(0, r.init(c.set, o));
            ASSERT_EQ(0, r.source("UTF-16", 1));
            int rc = -1;
            EXPECT_EQ(hex(c.bytes), hex(r.all(be16(c.text), &rc)));
            EXPECT_EQ(0, rc);
        }
    }
    unsetenv("QUILLFRAME_CCONV_ICU_ONLY");
}

/* ---- record life ---------------------------------------------------------------- */

TEST(CconvRecord, TermIsSafeAndTheSourceCanBeSwitched)
{
    CCONV_ENCODE zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(0, cconvTermConvert(&zero));
    EXPECT_EQ(0, cconvTermConvert(&zero));
    EXPECT_EQ(0, cconvTermConvert(nullptr));

    // The Word filter: set up once, then per buffer switch the source,
    // convert and terminate.
    Record r;
    Out o;
    o.subst1 = '?';
    ASSERT_EQ(0, r.init("WINDOWS31J", o));
    ASSERT_EQ(0, r.source("UTF-16", 0));
    EXPECT_EQ("a\x82\xA0", r.all(le16(u"a\u3042")));
    EXPECT_EQ(0, cconvTermConvert(&r.st));
    EXPECT_EQ(0, cconvTermConvert(&r.st));
    // Terminating keeps the set-up: a new source is enough to go on, without another init. The "?"
    // for the byte E9 shows that output set and substitute have both survived.
    ASSERT_EQ(0, r.source("ISO-8859-1"));
    EXPECT_EQ("b?", r.all("b\xE9"));
    EXPECT_EQ(0, cconvTermConvert(&r.st));
    ASSERT_EQ(0, r.source("UTF-16", 1));
    EXPECT_EQ("c", r.all(be16(u"c")));

    // a byte copy of a live record never frees the original's state
    {
        CCONV_ENCODE copy;
        std::memcpy(&copy, &r.st, sizeof copy);
        EXPECT_EQ(0, cconvTermConvert(&copy));
        EXPECT_EQ("e", r.all(be16(u"e")));
    }

    // set up again on a live record (checked for leaks by the sanitizer)
    ASSERT_EQ(0, r.init("UTF-8"));
    // No terminate comes in between, so init itself has to release what the earlier one built up.
    ASSERT_EQ(0, r.init("UTF-16"));
    ASSERT_EQ(0, r.source("UTF-8"));
    EXPECT_EQ(be16(u"d"), r.all("d"));
}

/* ---- ISO-2022 state across steps and records --------------------------------------- */

TEST(CconvIso2022, ShiftStateSurvivesSmallRoomsAndSeparateRecords)
{
    const std::u16string text = u"abc 日本語の文章です。\nカタカナ。\r\nEnd 漢字";
    ASSERT_EQ(be16(text), decodeToBe16("ISO-2022-JP", encode("ISO-2022-JP", text)));
    // plus the single-byte sets (JIS-Roman keeps over a line end, katakana
    // does not) and a JIS X 0208 run that a line end ends
    const std::string jis = encode("ISO-2022-JP", text) +
                            "x\x1B(I12\n1\x1B(J\\~\n\\\x1B$B$\"\n$\"\x1B(B";
    const std::string want = decodeToBe16("ISO-2022-JP", jis);
    // After the katakana escape the bytes 1 and 2 are FF71 and FF72, but the 1 behind the line end
    // is a plain digit. After the JIS-Roman escape a backslash is the yen sign, on the next line
    // too. The last two bytes are the kana before the line end and plain $ and quote after it.
    ASSERT_EQ(be16(text + u"x\uFF71\uFF72\n1\u00A5\u203E\n\u00A5\u3042\n$\""), want);

    // one record, rooms of one character
    {
        Record r;
        Out o;
        o.lineConv = 0;
        ASSERT_EQ(0, r.init("UTF-16", o));
        ASSERT_EQ(0, r.source("ISO-2022-JP"));
        std::string out;
        int rc = 12;
        for (int i = 0; i < 1000 && rc == 12; ++i)
            rc = r.step(jis, 2, out);
        EXPECT_EQ(0, rc);
        EXPECT_EQ(want, out);
    }
    // fresh records per chunk carrying the state word, as the plain-text
    // filter does, with every chunk size from 1 to 9 bytes
    for (size_t chunk = 1; chunk < 10; ++chunk) {
        SCOPED_TRACE(chunk);
        std::string out, pending;
        // The shift state travels outside the records: read from offset 120 after a step and
        // written into the next record between init and source. Without it a chunk that begins
        // inside a kanji run would be read as ASCII.
        int32_t word = 0;
        size_t at = 0;
        while (at < jis.size() || !pending.empty()) {
            // Bytes the last step did not consume, such as the first half of a character cut by
            // the chunk, come before the new ones. With one-byte chunks this is how a two-byte
            // character ever becomes complete.
            std::string in = pending + jis.substr(at, chunk);
            // Held at the length, because substr throws when the start lies beyond the end, while
            // a start equal to the length gives an empty string.
            at = std::min(jis.size(), at + chunk);
            Record r;
            Out o;
            o.lineConv = 0;
            ASSERT_EQ(0, r.init("UTF-16", o));
            r.setWord(120, word);
            ASSERT_EQ(0, r.source("ISO-2022-JP"));
            int rc = r.step(in, 256, out);
            ASSERT_TRUE(rc == 0 || rc == 12);
            pending = in.substr(static_cast<size_t>(r.st.SrcPos));
            word = r.word(120);
            // The source is exhausted and the step took nothing, so further rounds would repeat
            // without end. The comparison below then reports the missing text.
            if (at >= jis.size() && rc == 12 && pending == in)
                break;
        }
        EXPECT_EQ(want, out);
    }
}

/* ---- detection -------------------------------------------------------------------------- */

struct Detected {
    int result;
    std::string name;
    int bigEndian;
};

Detected detect(const std::string& sample, int skipBom = 0, int32_t len = -1)
{
    // Smaller than a full CCONV_ENCODE, which reaches past offset 3248 as the mark test shows.
    // Detection may therefore touch just the fields at the front of the record.
    std::vector<char> rec(1064, 0); // the converting input stream's record size
    CCONV_ENCODE* r = reinterpret_cast<CCONV_ENCODE*>(rec.data());
    r->Sample = sample.data();
    // A negative length stands for the whole sample; 0 is passed on as a real length, to test an
    // empty sample.
    r->SampleLen = len >= 0 ? len : static_cast<int32_t>(sample.size());
    r->SkipBom = skipBom;
    // Neither of the two valid values, so a detection that forgets to set the byte order fails the
    // comparison.
    r->BigEndian = 7;
    Detected d;
    d.result = cconvChkEncode(r);
    d.name = r->Name;
    d.bigEndian = r->BigEndian;
    return d;
}

TEST(CconvChkEncode, RecognisesTheSets)
{
    const std::u16string japanese =
        u"<p>吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗い"
        u"じめじめした所でニャーニャー泣いていた事だけは記憶している。</p>";
    const std::u16string simplified =
        u"<p>中华人民共和国是一个历史悠久的国家。我们在学校里学习中文，老师说这是我们的"
        u"语言和文化，大家都要好好学习。</p>";
    const std::u16string traditional =
        u"<p>這是一個關於台灣的故事。我們在學校裡學習中文，老師說這是我們的語言和文化，"
        u"大家都要好好學習。</p>";
    const std::u16string korean =
        u"<p>대한민국은 동아시아에 있는 나라입니다. 우리는 학교에서 한국어를 공부하고 "
        u"선생님은 이것이 우리의 말과 문화라고 말했습니다.</p>";
    struct Case {
        std::string sample;
        const char* name;
        int bigEndian;
    } cases[] = {
        {encode("WINDOWS31J", japanese), "WINDOWS31J", 1},
        {encode("EUC-JP", japanese), "EUC-JP", 1},
        {encode("ISO-2022-JP", japanese), "ISO-2022-JP", 1},
        {encode("UTF-8", japanese), "UTF-8", 1},
        {encode("ChineseGBK", simplified), "ChineseGBK", 1},
        {encode("ChineseBIG5", traditional), "ChineseBIG5", 1},
        {encode("EUC-KR", korean), "KoreanKSC", 1},
        {encode("UTF-8", korean), "UTF-8", 1},
        {"\xEF\xBB\xBF" "abc", "UTF-8", 1},
        {"\xFE\xFF" + be16(u"abc"), "UTF-16", 1},
        {"\xFF\xFE" + le16(u"abc"), "UTF-16", 0},
        {be16(u"<html>plain text</html>"), "UTF-16", 1},
        {le16(u"<html>plain text</html>"), "UTF-16", 0},
        // markup among kana and kanji: 12 of 27 units have a NUL half
        {be16(u"<p id=1>日本語の本文です。漢字とかな。</p>"), "UTF-16", 1},
        {encode("UCS-4", u"<html>plain</html>", 0), "ISO-10646-UCS-4", 0},
        {"<html>plain 7-bit text\r\n</html>", "US-ASCII", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + hex(c.sample.substr(0, 16)));
        Detected d = detect(c.sample);
        EXPECT_EQ(1, d.result);
        // Detection reports its own name for a set, not the one used to encode: EUC-KR comes back
        // as KoreanKSC and UCS-4 as ISO-10646-UCS-4. The byte order is given as 1 for the
        // byte-oriented sets too.
        EXPECT_EQ(c.name, d.name);
        EXPECT_EQ(c.bigEndian, d.bigEndian);
        // the converting input stream checks the first 128 bytes again
        if (c.sample.size() > 128) {
            // The cut at 128 bytes can fall inside a character. It is enough here that some set is
            // still recognised; the name is not compared.
            EXPECT_NE(0, detect(c.sample, 0, 128).result);
        }
    }
}

TEST(CconvChkEncode, UnknownAndEmptySamples)
{
    // As 37 is odd, 256 steps in a row give each byte value once, so the 512 bytes hold each of
    // them twice and fit no text encoding.
    std::string binary;
    for (int i = 0; i < 512; ++i)
        binary += static_cast<char>((i * 37 + 11) & 0xFF);
    struct Case {
        std::string sample;
        int32_t len;
    } cases[] = {
        {binary, -1},
        {std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), -1},
        {"abc", 0},
        {"Fran\xE7" "ais \xE9t\xE9 \xE0 la for\xEAt", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.sample.substr(0, 16)));
        Detected d = detect(c.sample, 0, c.len);
        // Not knowing is answered with 0 and the name "unknown", not with an empty name. Text in a
        // Western single-byte set falls under this as well, so a caller needs a default of its own
        // for it.
        EXPECT_EQ(0, d.result);
        EXPECT_EQ("unknown", d.name);
    }
    EXPECT_EQ(0, cconvChkEncode(nullptr));
}

TEST(CconvChkEncode, SkipBomAndSampleBounds)
{
    // the caller's flag skips two bytes it knows to be a mark
    Detected d = detect("\x01\x02" "plain", 1);
    EXPECT_EQ(1, d.result);
    EXPECT_EQ("US-ASCII", d.name);
    // only SampleLen bytes are examined: the kana behind them do not count
    std::string sample = "plain text" + encode("UTF-8", u"\u3042");
    d = detect(sample, 0, 10);
    EXPECT_EQ("US-ASCII", d.name);
    // a character cut by the end of the sample is no fault
    std::string utf8 = encode("UTF-8", u"plain 日本語のテキスト");
    // Leaves out the last of the three bytes of the final kana; the sample must still count as
    // UTF-8.
    d = detect(utf8, 0, static_cast<int32_t>(utf8.size() - 1));
    EXPECT_EQ(1, d.result);
    EXPECT_EQ("UTF-8", d.name);
}

/* ---- text helpers ----------------------------------------------------------------------- */

TEST(CconvCutStr, NeverSplitsACharacter)
{
    struct Case {
        const char* set;
        int bigEndian;
        std::string bytes;
        int room;
        // The most bytes, up to room, that end on a character boundary. For 61 E3 81 82 62 a room
        // of 3 gives 1 and a room of 4 gives 4. A room beyond the text gives its length, a
        // negative one gives 0, and an unknown set is cut by bytes.
        int want;
    } cases[] = {
        {"UTF-8", 1, "a\xE3\x81\x82" "b", 3, 1},
        {"UTF-8", 1, "a\xE3\x81\x82" "b", 4, 4},
        {"UTF-8", 1, "\xF0\x9F\x98\x80", 3, 0},
        {"UTF-16", 1, be16(u"a\xD83D\xDE00" "b"), 4, 2},
        {"UTF-16", 1, be16(u"a\xD83D\xDE00" "b"), 5, 2},
        {"UTF-16", 1, be16(u"a\xD83D\xDE00" "b"), 6, 6},
        {"UTF-16", 0, le16(u"a\xD83D\xDE00" "b"), 4, 2},
        {"UTF-16BE", 0, be16(u"ab"), 3, 2},
        {"UTF-16LE", 1, le16(u"\xD83D\xDE00"), 3, 0},
        {"UCS-4", 1, std::string(8, 'x'), 7, 4},
        {"WINDOWS31J", 1, "a\x82\xA0\xB1" "b", 2, 1},
        {"WINDOWS31J", 1, "a\x82\xA0\xB1" "b", 3, 3},
        {"WINDOWS31J", 1, "a\x82\xA0\xB1" "b", 4, 4},
        {"EUC-JP", 1, "a\x8E\xB1\x8F\xB0\xA1" "b", 2, 1},
        {"EUC-JP", 1, "a\x8E\xB1\x8F\xB0\xA1" "b", 5, 3},
        {"EUC-JP", 1, "a\x8E\xB1\x8F\xB0\xA1" "b", 6, 6},
        {"ChineseGBK", 1, "\xD6\xD0\x81\x40" "a", 3, 2},
        {"ChineseBIG5", 1, "\xA4\xA4\xA4\x40", 3, 2},
        {"KoreanKSC", 1, "\xC7\xD1" "a", 1, 0},
        {"ISO-8859-1", 1, "abcdef", 4, 4},
        {"ISO-2022-JP", 1, "a\x1B$B$\"", 3, 1},
        {"ISO-2022-JP", 1, "a\x1B$B$\"", 5, 4},
        {"UTF-8", 1, "abc", 10, 3},
        {"UTF-8", 1, "abc", -1, 0},
        {"NO-SUCH-SET", 1, "abc", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " " + hex(c.bytes) + " room " + std::to_string(c.room));
        TEXTINFO_V5 ti;
        std::memset(&ti, 0, sizeof ti);
        std::strcpy(ti.GroupName, c.set);
        // The byte order decides which units count as surrogates: with a pair behind "a", 4 bytes
        // of UTF-16 must shrink to 2 in either order. Where the name fixes the order, as in
        // UTF-16BE, the flag is set the other way to show that the name wins.
        ti.bBigEndian = c.bigEndian;
        EXPECT_EQ(c.want, CutStr(c.bytes.data(), static_cast<int>(c.bytes.size()), c.room, &ti));
    }
}

TEST(CconvStrip, DropsControlsButKeepsTextControls)
{
    // Tab, LF, CR, ESC and 7F stay; ESC has to, since ISO-2022 text needs it. The test is on whole
    // units of the given width: U+0100 consists of the bytes 01 and 00, both controls if taken
    // singly, and must be kept.
    struct Case {
        std::string in;
        int width;
        int bigEndian;
        std::string out;
    } cases[] = {
        {std::string("a\0b\x01\t\n\r\x1B$B\x1F\x7F", 12), 1, 1, "ab\t\n\r\x1B$B\x7F"},
        {be16(std::u16string(u"a\0\x01\x1B\x0100\r", 6)), 2, 1, be16(u"a\x1B\x0100\r")},
        {le16(std::u16string(u"a\0\x01\x1B\x0100\r", 6)), 2, 0, le16(u"a\x1B\x0100\r")},
        {be16(u"a\x0B") + "z", 2, 1, be16(u"a") + "z"}, // a trailing half unit stays
        {std::string("\0\0\0a\0\0\0\x02\0\0\x01\0", 12), 4, 1, std::string("\0\0\0a\0\0\x01\0", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.in));
        std::string out(c.in.size() + 4, '\xCC');
        int n = VYR_CopyStripControlCode(&out[0], c.in.data(), static_cast<int>(c.in.size()),
                                         c.width, c.bigEndian);
        EXPECT_EQ(hex(c.out), hex(out.substr(0, static_cast<size_t>(n))));
        // in place
        std::string same = c.in;
        // Source and destination may be the same buffer. The result is never longer than the
        // input, and both ways of calling must give the same bytes.
        n = VYR_CopyStripControlCode(&same[0], &same[0], static_cast<int>(same.size()), c.width,
                                     c.bigEndian);
        EXPECT_EQ(hex(c.out), hex(same.substr(0, static_cast<size_t>(n))));
    }
    EXPECT_EQ(0, VYR_CopyStripControlCode(nullptr, "a", 1, 1, 1));
    char b[4];
    EXPECT_EQ(0, VYR_CopyStripControlCode(b, "a", -1, 1, 1));
}

TEST(CconvTextInfo, GroupCharWidth)
{
    struct Case {
        const char* set;
        // Bytes in the smallest unit of a set, not in a character: UTF-8 and WINDOWS31J have 1
        // although their characters can be longer. An unknown or null name gives 1 as well.
        int width;
    } cases[] = {{"UTF-16", 2},     {"UCS-2", 2},       {"ISO-10646-UCS-2", 2},
                 {"utf-16le", 2},   {"UCS-4", 4},       {"UTF-32", 4},
                 {"ISO-10646-UCS-4", 4}, {"UTF-8", 1},  {"WINDOWS31J", 1},
                 {"ISO-8859-1", 1}, {"NO-SUCH-SET", 1}, {nullptr, 1},
                 {"JWPCODE", 2},    {"JWP_SPEC_CODE", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(c.width, VYR_GetGroupCharWidth(c.set)) << (c.set ? c.set : "null");
}

// The mark each set is said to have is the one a conversion with WriteBom
// starts with.
TEST(CconvTextInfo, GroupByteOrderMark)
{
    struct Case {
        const char* set;
        int bigEndian;
        const char* mark;
    } cases[] = {{"UTF-8", 0, "EF BB BF "},
                 {"utf8", 1, "EF BB BF "},
                 {"UTF-16", 1, "FE FF "},
                 {"UTF-16", 0, "FF FE "},
                 {"UCS-2", 1, "FE FF "},
                 {"UTF-16LE", 1, "FF FE "},
                 {"UTF-16BE", 0, "FE FF "},
                 {"UCS-4", 1, "00 00 FE FF "},
                 {"UTF-32", 0, "FF FE 00 00 "},
                 {"UTF-32BE", 0, "00 00 FE FF "},
                 {"WINDOWS31J", 1, ""},
                 {"ISO-8859-1", 0, ""},
                 {"EUC-JP", 1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.set) + (c.bigEndian ? " big" : " little"));
        // Four bytes is the longest mark, that of UCS-4. The function returns how many it filled
        // in, and 0 for a set without a mark, an unknown name or a null pointer.
        unsigned char mark[4] = {};
        const int n = VYR_GetGroupByteOrderMark(c.set, c.bigEndian, mark);
        EXPECT_EQ(c.mark, hex(std::string(reinterpret_cast<char*>(mark), static_cast<size_t>(n))));

        Out o;
        o.bigEndian = c.bigEndian;
        o.bom = 1;
        Record r;
        ASSERT_EQ(0, r.init(c.set, o));
        ASSERT_EQ(0, r.source("UTF-8"));
        const std::string written = r.all("A");
        // What is left after the mark must be the letter alone. For little-endian UTF-32 the
        // output is FF FE 00 00 41 00 00 00, so n is 4 and four bytes remain, the width of the
        // set.
        const std::string plain = written.substr(static_cast<size_t>(n));
        EXPECT_EQ(c.mark, hex(written.substr(0, static_cast<size_t>(n))));
        // What follows the mark is the one character and nothing else.
        EXPECT_EQ(static_cast<size_t>(VYR_GetGroupCharWidth(c.set)), plain.size()) << hex(written);
    }
    unsigned char mark[4];
    EXPECT_EQ(0, VYR_GetGroupByteOrderMark("NO-SUCH-SET", 1, mark));
    EXPECT_EQ(0, VYR_GetGroupByteOrderMark(nullptr, 1, mark));
    EXPECT_EQ(0, VYR_GetGroupByteOrderMark("UTF-8", 1, nullptr));
}

// The name callers compare for a set, whatever alias it was given under.
TEST(CconvTextInfo, GroupNameOfAnAlias)
{
    struct Case {
        const char* set;
        const char* name;
    } cases[] = {
        {"ISO-8859-1", "ISO-8859-1"},
        {"latin1", "ISO-8859-1"},
        {"l1", "ISO-8859-1"},
        {"ISO8859-1", "ISO-8859-1"},
        {"iso_8859-1", "ISO-8859-1"},
        {"latin2", "ISO-8859-2"},
        {"Shift_JIS", "WINDOWS31J"},
        {"sjis", "WINDOWS31J"},
        {"cp932", "WINDOWS31J"},
        {"windows31j", "WINDOWS31J"},
        {"utf8", "UTF-8"},
        {"UCS-2", "UTF-16"},
        {"GB2312", "ChineseGBK"},
        {"big5", "ChineseBIG5"},
        {"ISO-646IRV", "US-ASCII"},
        {"euc-jp", "EUC-JP"},
        {"windows-1252", "windows-1252"},
        {"H", "H"},
    };
    for (const Case& c : cases) {
        char buf[64] = {};
        // The return value counts the characters of the name without the NUL. Aliases meet in one
        // name, as latin1 and l1 both do in ISO-8859-1, and a name such as "H" comes back as it
        // is.
        EXPECT_EQ(static_cast<int>(std::strlen(c.name)), VYR_GetGroupName(c.set, buf, sizeof buf))
            << c.set;
        EXPECT_STREQ(c.name, buf) << c.set;
    }
    // Too short for "ISO-8859-1"; the answer is 0 and not a shortened name, which a caller could
    // mistake for another set.
    char small[4];
    EXPECT_EQ(0, VYR_GetGroupName("latin1", small, sizeof small));
    EXPECT_EQ(0, VYR_GetGroupName("", small, sizeof small));
    EXPECT_EQ(0, VYR_GetGroupName(nullptr, small, sizeof small));
}

TEST(CconvTextInfo, ResourceStrings)
{
    struct Case {
        int id;
        int lang;
        const char* text;
    } cases[] = {{2, 0, "UTF-16"},          {3, 1000, "ISO-8859-1"}, {3, 2000, "WINDOWS31J"},
                 {3, 3000, "ChineseGBK"},   {3, 4000, "ChineseBIG5"}, {3, 5000, "KoreanKSC"},
                 {3, -1, "WINDOWS31J"},     {3, 1234, "WINDOWS31J"},  {1, 1000, nullptr},
                 {99, 1000, nullptr}};
    for (const Case& c : cases) {
        // Filled beforehand so that the text comparison cannot pass on a buffer the call left
        // alone. For id 3 the language picks the legacy set, and languages without an entry, such
        // as -1 and 1234, get WINDOWS31J.
        char buf[64] = "junk";
        int n = VYR_GetResouceString(c.id, buf, sizeof buf, 0, 0, c.lang);
        if (c.text) {
            EXPECT_EQ(static_cast<int>(std::strlen(c.text)), n);
            EXPECT_STREQ(c.text, buf);
        } else {
            EXPECT_EQ(0, n);
        }
    }
    char small[6];
    EXPECT_EQ(0, VYR_GetResouceString(2, small, sizeof small, 0, 0, 0)); // "UTF-16" + NUL needs 7
    char exact[7];
    EXPECT_EQ(6, VYR_GetResouceString(2, exact, sizeof exact, 0, 0, 0));
    EXPECT_EQ(0, VYR_GetResouceString(2, nullptr, 7, 0, 0, 0));
    VYR_setCharsetPath("/usr/share/some/tables");
    VYR_setCharsetPath(nullptr);
}

/* ---- threads ---------------------------------------------------------------------------- */

TEST(CconvThreads, RecordsOfTwoThreadsDoNotMeet)
{
    const std::u16string text = u"スレッド並行テスト line\r\nnext 中文 한국어";
    struct Job {
        const char* set;
        std::string want;
    } jobs[] = {{"WINDOWS31J", ""}, {"UTF-8", ""}};
    // The expected results are made on the main thread before the others start, so they come from
    // a run that nothing could disturb, and the workers just read them.
    for (Job& j : jobs) {
        Record r;
        ASSERT_EQ(0, r.init(j.set, Out()));
        ASSERT_EQ(0, r.source("UTF-16", 1));
        j.want = r.all(be16(text));
    }
    // Both threads count into this one variable, hence the atomic type. It is read after both
    // joins.
    std::atomic<int> failures{0};
    auto work = [&](const Job& j) {
        for (int i = 0; i < 300; ++i) {
            Record r;
            if (r.init(j.set, Out()) != 0 || r.source("UTF-16", 1) != 0) {
                ++failures;
                continue;
            }
            if (r.all(be16(text)) != j.want)
                ++failures;
            std::string steps;
            // The same record is used again after all, which works because the text does not end
            // in a CR and so leaves nothing to carry over. A room of 3 fits the longest character
            // here in UTF-8 as well as CR LF, so each step advances and 100 steps are plenty.
            r.st.SrcPos = 0;
            std::string src = be16(text);
            for (int k = 0; k < 100 && r.step(src, 3, steps) == 12; ++k) {
            }
            if (steps != j.want)
                ++failures;
        }
    };
    // A std::thread copies its arguments unless they are wrapped, so cref passes the job itself.
    // The jobs, the text and the counter live on this stack frame, and the joins must therefore
    // come before the function ends.
    std::thread a(work, std::cref(jobs[0]));
    std::thread b(work, std::cref(jobs[1]));
    a.join();
    b.join();
    EXPECT_EQ(0, failures.load());
}

} // namespace
