// The compound-file functions as filters call them, on the compound-file
// fixtures of olecomp/tests/fixtures (made by make_cfb.py there).
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// QF_OLECOMP_FIXTURES must be a macro that expands to a string with the fixture directory. An
// empty name gives that directory with a trailing slash, which is how one test passes a path that
// is no file.
std::string fixture(const std::string& name)
{
    return std::string(QF_OLECOMP_FIXTURES) + "/" + name;
}

// The content of the fixture streams (pattern() of cfbwriter.py).
std::string pattern(int seed, size_t n)
{
    // The shifted terms keep the bytes from repeating every 256 positions. With seed 1, position 0
    // holds 29 but position 256 holds 29 + 256 + 7 = 292, cut to 36, so a read that takes the
    // wrong sector shows up as a mismatch. The formula must stay equal to the one the fixtures
    // were written with.
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((seed * 29 + i + 7 * (i >> 8) + 3 * (i >> 16)) & 0xFF);
    return s;
}

// Reads the rest of a stream in chunks of 0x7FFF, as the filters do.
std::string readChunks(VYR_2STREAM_STRUCT* s, long chunk = 0x7FFF)
{
    std::string out;
    std::vector<char> buf(static_cast<size_t>(chunk));
    for (;;) {
        // Zero ends the loop at the end of the stream and a negative result ends it too, so the
        // cast to size_t below sees positive counts only. A failed read therefore looks like a
        // short stream, and callers notice it by comparing the content.
        int n = VYR_2OLEreadStream(s, buf.data(), chunk);
        if (n <= 0)
            break;
        out.append(buf.data(), static_cast<size_t>(n));
    }
    return out;
}

int32_t sizeAt28(const VYR_2STREAM_STRUCT* s)
{
    int32_t size;
    // The size is read by its byte offset, not through the member, so a change in the struct's
    // layout fails the tests. memcpy makes the read free of alignment and aliasing trouble.
    std::memcpy(&size, reinterpret_cast<const char*>(s) + 28, 4);
    return size;
}

TEST(CompoundFiles, NullInNullOut)
{
    char buf[16];
    int type = 0;
    EXPECT_EQ(nullptr, VYR_2OLEopen(nullptr));
    EXPECT_EQ(nullptr, VYR_2OLEopenStorage(nullptr, "ObjectPool"));
    EXPECT_EQ(nullptr, VYR_2OLEopenStream(nullptr, "WordDocument"));
    EXPECT_EQ(0, VYR_2OLEreadStream(nullptr, buf, 16));
    // Seek is the one call here that answers -1 for null, since 0 is a valid position.
    EXPECT_EQ(-1, VYR_2OLEseekStream(nullptr, 0, 0));
    EXPECT_EQ(0, VYR_2OLEcloseStream(nullptr));
    EXPECT_EQ(0, VYR_2OLEcloseStorage(nullptr));
    EXPECT_EQ(0, VYR_2OLEclose(nullptr));
    EXPECT_EQ(0, VYR_2OLEGetClassID(nullptr, reinterpret_cast<unsigned char*>(buf)));
    EXPECT_EQ(0, VYR_2OLEenumChild(nullptr, 0, buf, sizeof buf, &type));
    EXPECT_EQ(0, VYR_2OLEReportCut(nullptr, nullptr, nullptr, "doc", 0, nullptr));

    // With a live root, the null name and the null output buffer are what make the next calls
    // fail.
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("basic.cfb").c_str());
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, VYR_2OLEopenStorage(root, nullptr));
    EXPECT_EQ(nullptr, VYR_2OLEopenStream(root, nullptr));
    EXPECT_EQ(0, VYR_2OLEGetClassID(root, nullptr));
    // A sound directory's walks cut nothing: nothing to tell.
    EXPECT_EQ(0, VYR_2OLEReportCut(root, nullptr, nullptr, "doc", 0, nullptr));
    EXPECT_NE(0, VYR_2OLEclose(root));

    // Files that are none, or not compound files.
    for (const char* name : {"no_such.cfb", "make_cfb.py", "dirloop.cfb", ""})
        EXPECT_EQ(nullptr, VYR_2OLEopen(fixture(name).c_str())) << name;
}

TEST(CompoundFiles, NamesMatchExactlyCaseIncluded)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("upper_contents.cfb").c_str());
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, VYR_2OLEopenStream(root, "Contents"));
    EXPECT_EQ(nullptr, VYR_2OLEopenStream(root, "contents"));
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(root, "CONTENTS");
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(300, sizeAt28(s));
    EXPECT_EQ(pattern(71, 300), readChunks(s));
    EXPECT_NE(0, VYR_2OLEcloseStream(s));
    EXPECT_NE(0, VYR_2OLEclose(root));

    // The second half needs a file with both kinds of entry: a lookup must match the kind as well
    // as the name, and it does not descend. CONTENTS exists in this file, but under
    // ObjectPool/_1234, so the root does not find it.
    root = VYR_2OLEopen(fixture("basic.cfb").c_str());
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, VYR_2OLEopenStream(root, "worddocument"));
    EXPECT_EQ(nullptr, VYR_2OLEopenStorage(root, "objectpool"));
    EXPECT_EQ(nullptr, VYR_2OLEopenStream(root, "ObjectPool")) << "a storage is no stream";
    EXPECT_EQ(nullptr, VYR_2OLEopenStorage(root, "WordDocument")) << "a stream is no storage";
    EXPECT_EQ(nullptr, VYR_2OLEopenStream(root, "CONTENTS")) << "only the storage's own children";
    EXPECT_NE(0, VYR_2OLEclose(root));
}

TEST(CompoundFiles, StreamsReadExactlyAndCarryTheirSize)
{
    // The storages are opened one inside the other, starting at the root, before the stream is
    // opened in the last one. Seed and size rebuild the expected content through pattern().
    struct Case {
        const char* file;
        std::vector<const char*> storages;
        const char* stream;
        int seed;
        int size;
    };
    // Sizes 4095 and 4096 lie on either side of the format's usual cutoff, below which a stream is
    // kept in the small sectors of the mini stream. The octal escape in "\001CompObj" stops after
    // three digits, whereas a hexadecimal one would swallow the C that follows.
    const Case cases[] = {
        {"basic.cfb", {}, "WordDocument", 1, 5000},
        {"basic.cfb", {}, "Data", 2, 9000},
        {"basic.cfb", {}, "Small", 3, 100},
        {"basic.cfb", {}, "AtCutoff", 4, 4096},
        {"basic.cfb", {}, "BelowCutoff", 5, 4095},
        {"basic.cfb", {"ObjectPool", "_1234"}, "CONTENTS", 6, 700},
        {"basic.cfb", {"ObjectPool", "_1234"}, "\001CompObj", 7, 50},
        {"basic.cfb", {}, "Empty", 0, 0},
        {"shift12.cfb", {}, "Big", 11, 20000},
        {"shift12.cfb", {"S"}, "Inner", 14, 5000},
        {"bigendian.cfb", {"Store"}, "Deep", 23, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream);
        tag_VYR_STORAGE* root = VYR_2OLEopen(fixture(c.file).c_str());
        ASSERT_NE(nullptr, root);
        // The root goes in first, so back() is the parent for the next open and, with no storages
        // listed, for the stream itself.
        std::vector<tag_VYR_STORAGE*> opened{root};
        for (const char* name : c.storages) {
            opened.push_back(VYR_2OLEopenStorage(opened.back(), name));
            ASSERT_NE(nullptr, opened.back()) << name;
        }
        VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(opened.back(), c.stream);
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(c.size, sizeAt28(s));
        EXPECT_EQ(c.size, s->Size);
        EXPECT_GT(s->Number, 0);
        const std::string expected = pattern(c.seed, static_cast<size_t>(c.size));
        EXPECT_EQ(expected, readChunks(s));
        EXPECT_EQ(0, VYR_2OLEseekStream(s, 0, 0));
        // Chunks of 1000 bytes don't divide evenly into 512-byte sectors, so reads begin and end
        // inside sectors and the stream must keep its position between calls.
        EXPECT_EQ(expected, readChunks(s, 1000));
        EXPECT_EQ(0, VYR_2OLEseekStream(s, 0, 0));
        // The ten spare bytes let the read ask for more than is left, and they keep the buffer
        // non-empty for the stream of size 0.
        std::string whole(static_cast<size_t>(c.size) + 10, '\0');
        EXPECT_EQ(c.size, VYR_2OLEreadStream(s, &whole[0], c.size + 10)) << "any count";
        EXPECT_EQ(0, VYR_2OLEreadStream(s, &whole[0], 10)) << "the end";
        EXPECT_EQ(0, VYR_2OLEreadStream(s, &whole[0], 0));
        EXPECT_EQ(0, VYR_2OLEreadStream(s, &whole[0], -5));
        EXPECT_NE(0, VYR_2OLEcloseStream(s));
        // Children are closed before their parents. The last handle closed is the root, so
        // VYR_2OLEcloseStorage has to accept it as well as VYR_2OLEclose does.
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            EXPECT_NE(0, VYR_2OLEcloseStorage(*it));
    }
}

TEST(CompoundFiles, SeeksReturnTheNewPosition)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("basic.cfb").c_str());
    ASSERT_NE(nullptr, root);
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(root, "Data");
    ASSERT_NE(nullptr, s);
    struct Seek {
        long offset;
        int whence;
        int expected;
    };
    // The rows depend on each other, because the read moves the position. Seeking to 100 and
    // reading 8 gives 108, so 50 from there is 158; after 8 more, -30 from 166 is 136. Targets
    // past the end stop at 9000, while targets before the start and unknown origins give -1. The
    // last row needs a 64-bit long: its low 32 bits are zero, so cutting it to an int would land
    // on 0 instead of 9000.
    const Seek seeks[] = {
        // Each seek is followed by a read of up to 8 bytes.
        {0, 2, 9000},    {-10, 2, 8990},   {10, 2, 9000},  {100, 0, 100},  {50, 1, 158},
        {-30, 1, 136},   {20000, 0, 9000}, {-1, 0, -1},    {-20000, 1, -1}, {-9001, 2, -1},
        {0, 3, -1},      {0, -1, -1},      {0, 0, 0},      {1L << 40, 0, 9000},
    };
    const std::string data = pattern(2, 9000);
    int position = 0;
    for (const Seek& k : seeks) {
        SCOPED_TRACE(std::to_string(k.offset) + "," + std::to_string(k.whence));
        ASSERT_EQ(position, VYR_2OLEseekStream(s, 0, 1)) << "a failed seek moves nothing";
        int got = VYR_2OLEseekStream(s, k.offset, k.whence);
        EXPECT_EQ(k.expected, got);
        if (got >= 0)
            position = got;
        char buf[8];
        int n = VYR_2OLEreadStream(s, buf, 8);
        // At position 9000 substr returns an empty string, which matches a read of 0 bytes; a
        // larger position would make it throw.
        EXPECT_EQ(data.substr(static_cast<size_t>(position), 8), std::string(buf, static_cast<size_t>(n)));
        position += n;
    }
    EXPECT_NE(0, VYR_2OLEcloseStream(s));
    VYR_2STREAM_STRUCT* e = VYR_2OLEopenStream(root, "Empty");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(0, VYR_2OLEseekStream(e, 0, 2));
    EXPECT_EQ(0, VYR_2OLEseekStream(e, 5, 0));
    EXPECT_EQ(-1, VYR_2OLEseekStream(e, -1, 0));
    EXPECT_NE(0, VYR_2OLEcloseStream(e));
    EXPECT_NE(0, VYR_2OLEclose(root));
}

TEST(CompoundFiles, StoragesClassIdsAndChildren)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("basic.cfb").c_str());
    ASSERT_NE(nullptr, root);
    unsigned char id[16];
    ASSERT_NE(0, VYR_2OLEGetClassID(root, id));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0x10 + i, id[i]);
    tag_VYR_STORAGE* pool = VYR_2OLEopenStorage(root, "ObjectPool");
    ASSERT_NE(nullptr, pool);
    tag_VYR_STORAGE* obj = VYR_2OLEopenStorage(pool, "_1234");
    ASSERT_NE(nullptr, obj);
    ASSERT_NE(0, VYR_2OLEGetClassID(obj, id));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0xA0 + i, id[i]);

    std::vector<std::string> names;
    char name[64];
    int type = -1;
    // The index runs up until the call returns 0, which is the only end signal. Type 2 stands for
    // a stream and type 1 for a storage.
    for (int i = 0; VYR_2OLEenumChild(obj, i, name, sizeof name, &type); ++i) {
        names.push_back(name);
        EXPECT_EQ(2, type);
    }
    // The vectors are compared in order, so the sequence of the children is checked as well as
    // their names.
    EXPECT_EQ((std::vector<std::string>{"\001CompObj", "CONTENTS"}), names);
    EXPECT_EQ(1, VYR_2OLEenumChild(root, 0, nullptr, 0, &type)) << "the type alone";
    int storages = 0, streams = 0;
    for (int i = 0; VYR_2OLEenumChild(root, i, name, sizeof name, &type); ++i)
        (type == 1 ? storages : streams) += 1;
    EXPECT_EQ(1, storages);
    EXPECT_EQ(9, streams);
    // A name longer than the buffer is cut at a character boundary.
    char small[4];
    // Four bytes hold three characters and the terminator, so "_1234" becomes "_12" and the call
    // still succeeds. The type pointer may be null.
    ASSERT_EQ(1, VYR_2OLEenumChild(pool, 0, small, sizeof small, nullptr));
    EXPECT_STREQ("_12", small);
    EXPECT_EQ(0, VYR_2OLEenumChild(pool, 1, name, sizeof name, &type));
    EXPECT_EQ(0, VYR_2OLEenumChild(pool, -1, name, sizeof name, &type));

    // Handles close in any order: the file stays until the last one goes.
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(obj, "CONTENTS");
    ASSERT_NE(nullptr, s);
    EXPECT_NE(0, VYR_2OLEclose(root));
    EXPECT_NE(0, VYR_2OLEcloseStorage(pool));
    EXPECT_NE(0, VYR_2OLEcloseStorage(obj));
    // The stream must still reach the file's data after the root and both storages above it were
    // closed.
    EXPECT_EQ(pattern(6, 700), readChunks(s));
    EXPECT_NE(0, VYR_2OLEcloseStream(s));
}

TEST(CompoundFiles, DamagedChainsReadWhatTheyCanAndCycleFree)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("fatloop.cfb").c_str());
    ASSERT_NE(nullptr, root);
    VYR_2STREAM_STRUCT* s = VYR_2OLEopenStream(root, "Loop");
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(5000, s->Size);
    // The entry claims 5000 bytes, but only seven sectors of 512, or 3584 bytes, can be read
    // before the chain fails. The reader must stop there instead of going round the loop.
    EXPECT_EQ(pattern(41, 5000).substr(0, 7 * 512), readChunks(s));
    // 4000 is within the claimed size but past the 3584 readable bytes, so the seek fails rather
    // than stopping at the end. The handle stays usable, as the next seek shows.
    EXPECT_EQ(-1, VYR_2OLEseekStream(s, 4000, 0));
    EXPECT_EQ(100, VYR_2OLEseekStream(s, 100, 0));
    EXPECT_NE(0, VYR_2OLEcloseStream(s));
    EXPECT_NE(0, VYR_2OLEclose(root));

    root = VYR_2OLEopen(fixture("dircycle.cfb").c_str());
    ASSERT_NE(nullptr, root);
    // Looking for a name that isn't there has to visit every reachable entry, so this returns only
    // if the search copes with the cycle.
    EXPECT_EQ(nullptr, VYR_2OLEopenStream(root, "Missing"));
    tag_VYR_STORAGE* self = VYR_2OLEopenStorage(root, "Self");
    ASSERT_NE(nullptr, self);
    tag_VYR_STORAGE* again = VYR_2OLEopenStorage(self, "Self");
    ASSERT_NE(nullptr, again) << "a storage that is its own child";
    char name[64];
    int n = 0;
    // The loop has no limit of its own and relies on the enumeration ending. The bounds below
    // leave room for how many entries a damaged tree yields.
    while (VYR_2OLEenumChild(root, n, name, sizeof name, nullptr))
        ++n;
    EXPECT_GE(n, 4);
    EXPECT_LT(n, 10);
    EXPECT_NE(0, VYR_2OLEcloseStorage(again));
    EXPECT_NE(0, VYR_2OLEcloseStorage(self));
    EXPECT_NE(0, VYR_2OLEclose(root));
}

} // namespace
