/* The converter's direct paths against its ICU road: the same calls on two
 * records, one of them opened with QUILLFRAME_CCONV_ICU_ONLY, must give the
 * same bytes and the same record fields after every step, on random valid
 * and damaged text, random buffer splits and rooms, every line-end kind,
 * marks, substitutes and terminate/switch cycles. */
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Rng = std::mt19937;

// Draws from lo to hi with both ends included, so lo must not exceed hi. The tests hand one engine
// down by reference, so an extra or reordered draw anywhere changes the data that follows it. The
// standard does not fix how uniform_int_distribution maps engine output, so a seed repeats the
// same cases only with the same standard library.
int pick(Rng& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// True for percent of the 100 equally likely values: with 20, the draws 0 to 19 pass and 20 to 99
// fail.
bool chance(Rng& rng, int percent)
{
    return pick(rng, 0, 99) < percent;
}

/* ---- random text ----------------------------------------------------------- */

/* A character of one of the kinds the converter treats apart. */
char32_t randomChar(Rng& rng)
{
    // Nine of the fourteen values pick a special kind; 9 to 13 fall to the default, so about a
    // third of the characters are printable ASCII. The ranges leave out the surrogates:
    // randomUtf16 relies on that to add lone ones itself, and putUtf8 does not check for them.
    switch (pick(rng, 0, 13)) {
    case 0:
        return U'\r';
    case 1:
        return U'\n';
    case 2:
        return static_cast<char32_t>(pick(rng, 0, 0x1F)); // controls, NUL included
    case 3:
        return static_cast<char32_t>(pick(rng, 0x80, 0xFF));
    case 4:
        return static_cast<char32_t>(pick(rng, 0x100, 0x7FF));
    case 5:
        return static_cast<char32_t>(pick(rng, 0x3000, 0x9FFF));
    case 6:
        return static_cast<char32_t>(pick(rng, 0xE000, 0xFFFD));
    case 7:
        return static_cast<char32_t>(pick(rng, 0x10000, 0x10FFFF));
    case 8: {
        // marks, line and paragraph separators, the replacement character,
        // non-characters and the default-ignorable characters
        static const char32_t special[] = {0xFEFF, 0x2028, 0x2029, 0xFFFD,  0xFFFF,  0x7F,
                                           0x3013, 0x00AD, 0x200B, 0x202E,  0xFE0F,  0x17B4,
                                           0x2060, 0xFFF8, 0xFFF9, 0x1D173, 0xE0001, 0xE1000};
        return special[pick(rng, 0, sizeof special / sizeof *special - 1)];
    }
    default:
        return static_cast<char32_t>(pick(rng, 0x20, 0x7E));
    }
}

// Here count is a minimum, not the length: a run is added whole once it is begun. With count 1 the
// result can hold 82 characters, from a plain run of 80 and its CR LF.
std::u32string randomText(Rng& rng, int count)
{
    std::u32string text;
    while (static_cast<int>(text.size()) < count) {
        if (chance(rng, 20)) {
            // a long plain run, so that the wide moves are taken too
            int n = pick(rng, 8, 80);
            for (int i = 0; i < n; ++i)
                text += static_cast<char32_t>(pick(rng, 0x20, 0x7E));
            if (chance(rng, 50))
                text += U"\r\n";
        } else if (chance(rng, 10)) {
            // a run of two- and three-byte characters
            int n = pick(rng, 8, 60);
            for (int i = 0; i < n; ++i)
                text += static_cast<char32_t>(chance(rng, 30) ? pick(rng, 0xA0, 0x7FF)
                                                              : pick(rng, 0x3000, 0x9FFF));
        } else {
            text += randomChar(rng);
        }
    }
    return text;
}

// Appends the low 16 bits of u in the given byte order: 0x3013 becomes 30 13 when big and 13 30
// when little. Values from 0x10000 up must be split into surrogates first.
void putUnit(std::string& out, uint32_t u, bool big)
{
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += big ? hi : lo;
    out += big ? lo : hi;
}

// Builds UTF-16 from randomText, puts unpaired surrogates in front of about 4 in 100 characters
// and may cut the end. Since randomText gives no surrogates, a trail put in here follows a
// complete character and stays unpaired.
std::string randomUtf16(Rng& rng, bool big, int count)
{
    std::string out;
    for (char32_t c : randomText(rng, count)) {
        if (chance(rng, 4)) {
            // damage: a lone trail, or a lead followed by something else
            if (chance(rng, 50)) {
                putUnit(out, static_cast<uint32_t>(pick(rng, 0xDC00, 0xDFFF)), big);
            } else {
                // The lead is unpaired because what follows is a second lead or the start of c,
                // which is either a plain unit or the lead of c's own pair.
                putUnit(out, static_cast<uint32_t>(pick(rng, 0xD800, 0xDBFF)), big);
                if (chance(rng, 30))
                    putUnit(out, static_cast<uint32_t>(pick(rng, 0xD800, 0xDBFF)), big);
            }
        }
        if (c >= 0x10000) {
            // U+1F600 gives 0xF600 >> 10 = 0x3D, so the lead is D83D, and 0x1F600 & 0x3FF = 0x200,
            // so the trail is DE00. The trail needs no subtraction, as 0x10000 has its low ten
            // bits clear.
            putUnit(out, 0xD800 + ((c - 0x10000) >> 10), big);
            putUnit(out, 0xDC00 + (c & 0x3FF), big);
        } else {
            putUnit(out, c, big);
        }
    }
    // Half of the draws leave the end whole. The others leave a single odd byte, a lead without
    // its trail, or a lead and one byte of the next unit.
    switch (pick(rng, 0, 5)) { // the end cuts a character
    case 0:
        out += '\x41';
        break;
    case 1:
        putUnit(out, 0xD83D, big);
        break;
    case 2:
        putUnit(out, 0xD83D, big);
        out += '\x00';
        break;
    default:
        break;
    }
    return out;
}

// Encodes by the size of the code point: U+3013 takes three bytes, E3 80 93, and U+1F600 takes
// four, F0 9F 98 80. A surrogate would be encoded like other three-byte values, so callers must
// pass none if they want valid text.
void putUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string randomUtf8(Rng& rng, int count)
{
    // ill-formed sequences: stray trails, bad leads, overlong forms,
    // surrogates, values past U+10FFFF and starts cut short
    static const char* const damage[] = {
        "\x80",         "\xBF",         "\xC0\xAF",
        "\xC1\xBF",     "\xE0\x80\x80", "\xE0\x9F\xBF",
        "\xED\xA0\x80", "\xED\xBF\xBF", "\xF0\x80\x80\x80",
        "\xF0\x8F\xBF", "\xF4\x90\x80", "\xF5\x80\x80\x80",
        "\xF8\x88",     "\xFE",         "\xFF",
        "\xC3",         "\xE3\x81",     "\xF0\x9F\x98",
        "\xE3",         "\xF4\x8F\xBF",
    };
    std::string out;
    for (char32_t c : randomText(rng, count)) {
        if (chance(rng, 5))
            out += damage[pick(rng, 0, static_cast<int>(sizeof damage / sizeof *damage) - 1)];
        putUtf8(out, c);
    }
    static const char* const cut[] = {"", "", "\xC3", "\xE3\x81", "\xF0\x9F\x98", "\xF0", "\xED"};
    // Both empty entries stand for a clean end, so two texts in seven are not cut. The upper bound
    // 6 is the last index of the table and has to move with it.
    out += cut[pick(rng, 0, 6)];
    return out;
}

// Makes single-byte text: highPercent of the bytes lie in 0x80 to 0xFF, and the rest are the low
// seven bits of random characters. CR and LF come through unchanged, while U+3013 turns into the
// control 0x13.
std::string randomBytes(Rng& rng, int count, int highPercent)
{
    std::string out;
    for (char32_t c : randomText(rng, count)) {
        if (chance(rng, highPercent))
            out += static_cast<char>(pick(rng, 0x80, 0xFF));
        else
            out += static_cast<char>(c & 0x7F);
    }
    return out;
}

/* ---- two records in lockstep -------------------------------------------------- */

struct Options {
    // The order of these fields matters: two tests fill the struct by position, so {"WINDOWS31J",
    // 1, 0, '?', 0, 1, 3} means big-endian, no mark, first substitute '?', line conversion on and
    // line end 3.
    const char* out;
    int outBig;
    int bom;
    uint16_t subst1, subst2;
    int lineConv;
    int lineEnd;
};

// Drives two converter records through identical calls and compares them after each step. The
// order is init, source, then steps; after terminate, source has to be called again before the
// next step. The constructor zeroes both records, so the destructor has defined contents to
// terminate even when init was not reached.
class Lockstep
{
public:
    Lockstep() : icu_(), direct_() {}
    ~Lockstep()
    {
        cconvTermConvert(&icu_);
        cconvTermConvert(&direct_);
    }

    // Meant for a fresh pair: the memsets wipe the records without terminating what they held.
    bool init(const Options& o)
    {
        CCONV_DSTOPTION opt;
        std::memset(&opt, 0, sizeof opt);
        opt.BigEndian = o.outBig;
        opt.WriteBom = o.bom;
        opt.One = 1;
        opt.Subst1 = o.subst1;
        opt.Subst2 = o.subst2;
        opt.LineConv = o.lineConv;
        opt.LineEnd = o.lineEnd;
        std::memset(&icu_, 0, sizeof icu_);
        std::memset(&direct_, 0, sizeof direct_);
        // The two records get the same options, so this variable is what sets them apart. It is
        // given "0" for the second rather than left alone, so that a value inherited from the
        // environment cannot put both on the same road, and it is removed afterwards.
        setenv("QUILLFRAME_CCONV_ICU_ONLY", "1", 1);
        int a = cconvInitConvert(&icu_, &opt, o.out);
        setenv("QUILLFRAME_CCONV_ICU_ONLY", "0", 1);
        int b = cconvInitConvert(&direct_, &opt, o.out);
        unsetenv("QUILLFRAME_CCONV_ICU_ONLY");
        return a == 0 && b == 0;
    }

    bool source(const char* name, int big)
    {
        CCONV_SRCOPTION so = {big, 0, 1};
        int a = cconvChgCharset(&icu_, &so, name);
        int b = cconvChgCharset(&direct_, &so, name);
        EXPECT_EQ(a, b);
        return a == 0 && b == 0;
    }

    void terminate()
    {
        cconvTermConvert(&icu_);
        cconvTermConvert(&direct_);
    }

    void clearCarry() { icu_.Carry[0] = direct_.Carry[0] = 0; }

    // Writes a 1 at the same place in both raw records; step compares these four bytes afterwards,
    // so a difference in how the two roads update them shows up. The memcpy avoids an int32_t
    // access through a byte array.
    void askForMark()
    {
        int32_t one = 1;
        std::memcpy(icu_.Raw + 3248, &one, 4);
        std::memcpy(direct_.Raw + 3248, &one, 4);
    }

    /* One step on both over buf from pos with the given room; false when
     * they differ. */
    bool step(const std::string& buf, int32_t pos, int room, int* rc)
    {
        std::string a, b;
        int ra = run(icu_, buf, pos, room, a);
        int rb = run(direct_, buf, pos, room, b);
        *rc = rb;
        // These checks are non-fatal, so one step reports every field that differs instead of just
        // the first.
        EXPECT_EQ(ra, rb);
        EXPECT_EQ(a, b);
        EXPECT_EQ(icu_.SrcPos, direct_.SrcPos);
        EXPECT_EQ(icu_.Produced, direct_.Produced);
        EXPECT_EQ(icu_.Result, direct_.Result);
        EXPECT_EQ(icu_.Carry[0], direct_.Carry[0]);
        EXPECT_EQ(icu_.StateWord, direct_.StateWord);
        EXPECT_EQ(0, std::memcmp(icu_.Raw + 3248, direct_.Raw + 3248, 4));
        // Collects the direct record's bytes over the whole life of the pair, across terminate and
        // source calls, which the cycle test relies on.
        out_ += b;
        // The result covers only the return code, the bytes and the source position, the things a
        // caller needs to go on. A difference in the other fields is recorded as a failure but
        // still returns true.
        return ra == rb && a == b && icu_.SrcPos == direct_.SrcPos;
    }

    int32_t position() const { return direct_.SrcPos; }
    const std::string& output() const { return out_; }

private:
    static int run(CCONV_ENCODE& st, const std::string& buf, int32_t pos, int room,
                   std::string& out)
    {
        // Sixteen bytes beyond the room and a known fill let the loop below notice writes past
        // Produced, whether they fall inside the room or just after it. In that case -100 takes
        // the place of the converter's own code. The buffer ends with this call, so the record is
        // pointed at a new one before each conversion.
        std::vector<char> dst(static_cast<size_t>(room) + 16, '\x5A');
        st.Src = buf.data();
        st.SrcPos = pos;
        st.SrcLen = static_cast<int32_t>(buf.size());
        st.Dst = dst.data();
        st.Produced = 0;
        st.Room = room;
        int rc = cconvConvert(&st);
        // A negative count is taken as no output, so it cannot turn into a huge size_t.
        out.assign(dst.data(), static_cast<size_t>(std::max(st.Produced, 0)));
        // nothing beyond what the step reports
        for (size_t i = out.size(); i < dst.size(); ++i)
            if (dst[i] != '\x5A')
                return -100;
        return rc;
    }

    CCONV_ENCODE icu_;
    CCONV_ENCODE direct_;
    std::string out_;
};

struct SourceSet {
    const char* name;
    int big;
};

std::string randomSource(Rng& rng, const SourceSet& s, int count)
{
    std::string n = s.name;
    if (n == "UTF-8")
        return randomUtf8(rng, count);
    if (n == "ISO-8859-1")
        return randomBytes(rng, count, 15);
    if (n == "US-ASCII")
        return randomBytes(rng, count, 5);
    // The byte order in a name wins over the flag; kSources pairs UTF-16BE with 0 and UTF-16LE
    // with 1 to exercise that. Names are matched by exact spelling, so those not handled above get
    // UTF-16 units.
    bool big = n == "UTF-16BE" || (n != "UTF-16LE" && s.big);
    return randomUtf16(rng, big, count);
}

/* Feeds the source through both records as a caller would: buffers cut
 * at random places (a cut character is brought again at the front of the
 * next buffer), random rooms, sometimes a terminate-and-switch cycle, a
 * cleared carry or a mark asked for in the middle. */
void feed(Rng& rng, Lockstep& pair, const SourceSet& s, const std::string& bytes)
{
    size_t start = 0;
    int guard = 0;
    // Each pass hands over one buffer and advances only by what was consumed, so an unread rest
    // starts the next one. A one-byte piece of a UTF-16 unit may consume nothing and is tried
    // again with a new random length; guard bounds such repeats.
    while (start < bytes.size() && ++guard < 10000) {
        size_t end = std::min(bytes.size(), start + static_cast<size_t>(pick(rng, 1, 200)));
        if (chance(rng, 20))
            end = bytes.size();
        const std::string buf = bytes.substr(start, end - start);
        if (chance(rng, 15)) {
            // The switch back to the source must follow at once, since the next step needs it.
            pair.terminate();
            ASSERT_TRUE(pair.source(s.name, s.big));
        }
        if (chance(rng, 10))
            pair.clearCarry();
        if (chance(rng, 3))
            pair.askForMark();
        int32_t pos = 0;
        int rc = 12;
        int stuck = 0;
        // Goes on with the same buffer and a new room as long as the step returns 12. A room may
        // be too small for even one character, so steps without progress are allowed, but three in
        // a row end the loop.
        while (rc == 12 && stuck < 3) {
            int room = chance(rng, 30)   ? pick(rng, 0, 9)
                       : chance(rng, 40) ? pick(rng, 10, 40)
                                         : pick(rng, 41, 4096);
            int32_t before = pos;
            ASSERT_TRUE(pair.step(buf, pos, room, &rc)) << "room " << room;
            pos = pair.position();
            stuck = pos == before ? stuck + 1 : 0;
        }
        start += static_cast<size_t>(pos);
        // Without this, a text whose last bytes are an unfinished character would be offered again
        // until guard ran out.
        if (end == bytes.size() && pos < static_cast<int32_t>(buf.size()) && stuck > 0)
            break; // the text ends inside a character
    }
}

const SourceSet kSources[] = {{"UTF-16", 1}, {"UTF-16", 0}, {"UTF-16BE", 0},   {"UTF-16LE", 1},
                              {"UCS-2", 0},  {"UTF-8", 1},  {"ISO-8859-1", 1}, {"US-ASCII", 1},
                              {"latin1", 1}, {"utf8", 1}};

const char* const kOutputs[] = {"UTF-8",    "UTF-16",     "UTF-16BE",   "UTF-16LE",
                                "UCS-4",    "UTF-32LE",   "ISO-8859-1", "ISO8859-1",
                                "US-ASCII", "ISO-646IRV", "utf8",       "latin1"};

TEST(CconvDirect, SameBytesAsTheIcuRoadOnRandomText)
{
    Rng rng(20240521);
    // Besides "none" and ordinary characters, the list holds 0xD800, a lone surrogate that is no
    // character by itself.
    const uint16_t substs[] = {0, '?', 0x3013, 0xE9, 0xD800};
    int cases = 0;
    for (const SourceSet& s : kSources) {
        for (const char* out : kOutputs) {
            for (int round = 0; round < 3; ++round, ++cases) {
                Options o;
                o.out = out;
                o.outBig = pick(rng, 0, 1);
                o.bom = chance(rng, 40);
                o.subst1 = substs[pick(rng, 0, 4)];
                o.subst2 = substs[pick(rng, 0, 4)];
                o.lineConv = chance(rng, 80);
                // The counter runs on across sources and outputs: the first output takes kinds 0,
                // 1 and 2 in its three rounds, the next one 3, 4 and 5.
                o.lineEnd = cases % 6; // every kind, 0 standing for 1
                SCOPED_TRACE(std::string(s.name) + (s.big ? " BE" : " LE") + " -> " + out +
                             (o.outBig ? " BE" : " LE") + " line end " + std::to_string(o.lineEnd) +
                             (o.lineConv ? "" : " off"));
                Lockstep pair;
                ASSERT_TRUE(pair.init(o));
                ASSERT_TRUE(pair.source(s.name, s.big));
                const std::string bytes = randomSource(rng, s, pick(rng, 1, 400));
                feed(rng, pair, s, bytes);
                // An ASSERT inside feed leaves only feed, and the EXPECTs in step leave nothing.
                // This check stops the test at the first failing case, so its trace is not buried
                // under later ones.
                if (HasFatalFailure() || HasFailure())
                    return;
            }
        }
    }
}

TEST(CconvDirect, AsciiPiecesIntoIcuSetsAsTheIcuRoad)
{
    // A document filter converts its text a piece at a time, most pieces
    // a few ASCII characters in UTF-16: such a step into a set that only
    // ICU writes is taken without ICU, and must give the ICU road's bytes
    // and record, shifted and EBCDIC sets included.
    Rng rng(20261217);
    const char* const outputs[] = {"ISO-2022-JP", "Shift_JIS",  "WINDOWS31J", "EUC-JP",
                                   "ChineseGBK",  "KoreanKSC",  "ibm-037",    "ibm-930",
                                   "IBM437",      "ISO-2022-KR", "UTF-7",     "ChineseBIG5"};
    const SourceSet sources[] = {
        {"ISO-10646-UCS-2", 1}, {"UTF-16", 0}, {"UTF-16BE", 0}, {"UTF-16LE", 1}};
    const uint16_t substs[] = {0, '?', 0x3013, 0xE9};
    for (const char* out : outputs) {
        for (const SourceSet& s : sources) {
            Options o;
            o.out = out;
            o.outBig = pick(rng, 0, 1);
            o.bom = chance(rng, 30);
            o.subst1 = substs[pick(rng, 0, 3)];
            o.subst2 = substs[pick(rng, 0, 3)];
            o.lineConv = chance(rng, 50);
            o.lineEnd = pick(rng, 0, 5);
            SCOPED_TRACE(std::string(s.name) + (s.big ? " BE" : " LE") + " -> " + out);
            Lockstep pair;
            ASSERT_TRUE(pair.init(o));
            ASSERT_TRUE(pair.source(s.name, s.big));
            // Must follow the same rule as randomSource, because the ASCII pieces are written here
            // directly and have to be in the order the source was opened with.
            const bool big =
                std::string(s.name) == "UTF-16BE" || (std::string(s.name) != "UTF-16LE" && s.big);
            // The pair lives through all 300 pieces, so shift state left by one piece is carried
            // into the next. A piece gets one step only, and what it leaves unread is dropped.
            for (int piece = 0; piece < 300; ++piece) {
                std::string buf;
                if (chance(rng, 75)) {
                    const int n = pick(rng, 0, 6);
                    for (int i = 0; i < n; ++i)
                        putUnit(buf, static_cast<uint32_t>(pick(rng, 0x20, 0x7E)), big);
                } else {
                    buf = randomUtf16(rng, big, pick(rng, 1, 5));
                }
                if (chance(rng, 5)) {
                    pair.terminate();
                    ASSERT_TRUE(pair.source(s.name, s.big));
                }
                if (chance(rng, 5))
                    pair.clearCarry();
                if (chance(rng, 3))
                    pair.askForMark();
                // Usually four bytes of room for each source byte plus four, so 28 for a piece of
                // three characters and 4 for an empty one. One piece in five gets 0 to 9 instead,
                // to stop the step in the middle.
                const int room = chance(rng, 20) ? pick(rng, 0, 9)
                                                 : static_cast<int>(buf.size()) * 4 + 4;
                int rc = 0;
                ASSERT_TRUE(pair.step(buf, 0, room, &rc)) << "piece " << piece << " room " << room;
            }
        }
    }
}

TEST(CconvDirect, WholeBuffersOfTheWordFilter)
{
    // Large buffers in one step, as the Word filter hands them over:
    // UTF-16LE text and Latin-1 text into UTF-8 with CR LF line ends.
    Rng rng(7);
    for (int round = 0; round < 20; ++round) {
        for (const SourceSet& s : {SourceSet{"UTF-16", 0}, SourceSet{"ISO-8859-1", 1}}) {
            // Only round 0 asks for a mark. The line end runs from 1 to 5 and starts over, so the
            // twenty rounds use each kind four times.
            Options o = {"UTF-8", 0, round == 0, 0, 0, 1, 1 + round % 5};
            Lockstep pair;
            ASSERT_TRUE(pair.init(o));
            ASSERT_TRUE(pair.source(s.name, s.big));
            const std::string bytes = randomSource(rng, s, 5000);
            int rc = 0;
            ASSERT_TRUE(pair.step(bytes, 0, static_cast<int>(bytes.size()) * 8 + 4, &rc));
        }
    }
}

TEST(CconvDirect, TerminateAndSwitchCyclesKeepTheirResults)
{
    // The Word filter's contract: terminate after every buffer, switch the
    // source again; converters come back from the thread's parked ones.
    const std::string text = "caf\xE9 \r\nline";
    std::string want;
    {
        Lockstep pair;
        ASSERT_TRUE(pair.init({"WINDOWS31J", 1, 0, '?', 0, 1, 3}));
        ASSERT_TRUE(pair.source("ISO-8859-1", 1));
        int rc = 0;
        ASSERT_TRUE(pair.step(text, 0, 64, &rc));
        want = pair.output();
    }
    // Pins the reference to a literal, as the lockstep comparison alone would accept two records
    // that were wrong in the same way. WINDOWS31J has no e acute, so byte E9 comes out as '?', and
    // line end 3 turns CR LF into LF.
    EXPECT_EQ("caf? \nline", want); // the substitute asked for
    for (int cycle = 0; cycle < 50; ++cycle) {
        Lockstep pair;
        ASSERT_TRUE(pair.init({"WINDOWS31J", 1, 0, '?', 0, 1, 3}));
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(pair.source(k == 1 ? "UTF-16" : "ISO-8859-1", 1));
            int rc = 0;
            // The explicit length 6 keeps the NUL bytes, at the first of which a plain literal
            // would end. The units are 'a', CR and LF in big-endian order and come out as "a\n".
            const std::string src = k == 1 ? std::string("\0a\0\r\0\n", 6) : text;
            ASSERT_TRUE(pair.step(src, 0, 64, &rc));
            EXPECT_EQ(0, rc);
            pair.terminate();
        }
        // Output from the three sources in turn must match what a fresh pair gave, so nothing may
        // leak from one source to the next through terminate.
        EXPECT_EQ(want + "a\n" + want, pair.output());
    }
}

} // namespace
