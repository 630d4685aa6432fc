/*
 * Exercises the C-style helpers of vyr_comm.h against real memory, files, threads and locks, and
 * pins down their return codes as literal values. The file tests work mostly in the test temp
 * directory and delete what they create, so a new test should use a name of its own. The report
 * tests share g_cuts, which the callback seeCut fills and each test clears before it counts. The
 * naming tests rely on the name functions creating the file as they choose the name, which is why
 * such names have to be removed even when nothing was written to them.
 */
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Binary mode keeps "\r\n" as two bytes, so log text can be compared exactly. A file that cannot
// be opened gives an empty string, not a failure.
std::string readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(Memory, ZeroSizesStillGivePointers)
{
    void* p = VYR_malloc(0);
    ASSERT_NE(nullptr, p);
    // The pointer from a zero-size allocation has to be a real block, because it is handed on to
    // be resized and the result is then freed.
    p = VYR_realloc(p, 100);
    ASSERT_NE(nullptr, p);
    VYR_free(p);
    unsigned char* z = static_cast<unsigned char*>(VYR_calloc(16, 4));
    ASSERT_NE(nullptr, z);
    // 16 items of 4 bytes make 64 bytes, and all of them must read as zero.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(0, z[i]);
    VYR_free(z);
    // Resizing a null pointer acts as a fresh allocation.
    p = VYR_realloc(nullptr, 8);
    ASSERT_NE(nullptr, p);
    VYR_free(p);
}

TEST(Files, ReadWriteSeekAndSizes)
{
    std::string path = ::testing::TempDir() + "vyr_files.bin";
    FILE* f = VYR_FileOpen(path.c_str(), "wb+");
    ASSERT_NE(nullptr, f);
    // With an item size of 1 the returned item count equals the byte count.
    EXPECT_EQ(3, VYR_FileWrite("abc", 1, 3, f));
    // The word and byte calls return 1 for success, not a number of bytes. The file grows by 2 and
    // then by 1, so 3 + 2 + 1 gives the 6 checked below.
    EXPECT_EQ(1, VYR_FilePutWord(f, 0x1234));
    EXPECT_EQ(1, VYR_FilePutByte(f, 0x7F));
    EXPECT_EQ(6, VYR_FileTellSize(f));
    EXPECT_EQ(6, VYR_FileTell(f));
    EXPECT_EQ(0, VYR_FileSeek(f, 0, 0));
    char buf[8] = {};
    EXPECT_EQ(2, VYR_FileRead(buf, 1, 5, f, 2)); // bufSize caps the read
    EXPECT_EQ(std::string("ab"), std::string(buf, 2));
    // Offset 3 skips "abc" and lands on the word. Reading it back through the matching call checks
    // the round trip, not which of its two bytes comes first in the file.
    EXPECT_EQ(0, VYR_FileSeek(f, 3, 0));
    uint16_t w = 0;
    EXPECT_EQ(1, VYR_FileGetWord(f, &w));
    EXPECT_EQ(0x1234, w);
    unsigned char b = 0;
    EXPECT_EQ(1, VYR_FileGetByte(f, &b));
    EXPECT_EQ(0x7F, b);
    EXPECT_EQ(0, VYR_FileGetByte(f, &b)); // end of file
    uint32_t d = 0;
    EXPECT_EQ(0, VYR_FileGetDWord(f, &d));
    // Origin 2 counts from the end, so -2 in a file of 6 bytes lands on offset 4.
    EXPECT_EQ(0, VYR_FileSeek(f, -2, 2));
    EXPECT_EQ(4, VYR_FileTell(f));
    EXPECT_EQ(0, VYR_FileClose(f));
    EXPECT_EQ(6, VYR_GetFileSizeByPath(path.c_str()));
    EXPECT_TRUE(VYR_IsExist(path.c_str()));
    EXPECT_EQ(0, VYR_FindFile(path.c_str()));
    // A file with content is kept and the answer is 0. The successful removal on the next line
    // depends on the file still being there.
    EXPECT_EQ(0, VYR_FileRemoveIfSizeIsZero(path.c_str()));
    EXPECT_EQ(0, VYR_FileRemove(path.c_str()));
    // A missing file gives -1, which keeps it apart from an empty one, whose size is 0.
    EXPECT_EQ(-1, VYR_GetFileSizeByPath(path.c_str()));
    EXPECT_EQ(-1, VYR_FindFile(path.c_str()));
    EXPECT_EQ(-1, VYR_FileRemove(path.c_str()));
}

// Read and write return item counts, so their failure value is 0, while the position, size and
// close calls use -1. Callers have to test for the one that fits the call.
TEST(Files, NullHandlesFailSoftly)
{
    EXPECT_EQ(nullptr, VYR_FileOpen(nullptr, "rb"));
    EXPECT_EQ(nullptr, VYR_FileOpen("", "rb"));
    EXPECT_EQ(0, VYR_FileRead(nullptr, 1, 1, nullptr));
    EXPECT_EQ(0, VYR_FileWrite("a", 1, 1, nullptr));
    EXPECT_EQ(-1, VYR_FileSeek(nullptr, 0, 0));
    EXPECT_EQ(-1, VYR_FileTell(nullptr));
    EXPECT_EQ(-1, VYR_FileTellSize(nullptr));
    EXPECT_EQ(-1, VYR_FileClose(nullptr));
    // A directory is no file to measure.
    EXPECT_EQ(-1, VYR_GetFileSizeByPath("/"));
}

TEST(Files, EmptyFileRemovedOnlyWhenEmpty)
{
    std::string path = ::testing::TempDir() + "vyr_empty.bin";
    // Opening a temporary stream for output and closing it at once leaves a file of zero bytes.
    std::ofstream(path).close();
    EXPECT_EQ(0, VYR_GetFileSizeByPath(path.c_str()));
    // Here 1 means the file was removed; a file that holds data gives 0.
    EXPECT_EQ(1, VYR_FileRemoveIfSizeIsZero(path.c_str()));
    EXPECT_FALSE(VYR_IsExist(path.c_str()));
}

TEST(Strings, CaseBlindCompareAndMakePath)
{
    EXPECT_EQ(0, VYR_stricmp("Utf-8", "UTF-8"));
    EXPECT_LT(VYR_stricmp("abc", "abd"), 0);
    // The first three letters match without regard to case, so the longer string sorts after the
    // shorter one.
    EXPECT_GT(VYR_stricmp("abcd", "ABC"), 0);
    char out[1024];
    // The drive is dropped from the result, and the missing slash and dot are put in.
    VYR_makepath(out, "C:", "/tmp/dir", "name", "txt");
    EXPECT_STREQ("/tmp/dir/name.txt", out);
    // A slash that ends the directory and a dot that starts the extension are not doubled.
    VYR_makepath(out, nullptr, "/tmp/", "name", ".log");
    EXPECT_STREQ("/tmp/name.log", out);
    VYR_makepath(out, nullptr, nullptr, "name", nullptr);
    EXPECT_STREQ("name", out);
}

TEST(TempNames, FreshExclusivePrivateFiles)
{
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        char buf[256];
        ASSERT_NE(nullptr, VYR_ASC_tmpnam(buf));
        EXPECT_LT(std::strlen(buf), 256u);
        // The insert fails on a repeated name, so the set both proves that names differ and keeps
        // the list for removal. Files stay in place until the loop has ended, so all 20 exist side
        // by side.
        EXPECT_TRUE(names.insert(buf).second);
        // The call looks at the entry itself, so a symbolic link would show up as a link instead
        // of passing as the regular file it points to.
        struct stat st;
        ASSERT_EQ(0, lstat(buf, &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(0, st.st_size);
        EXPECT_EQ(0600u, st.st_mode & 0777);
        // The directory is ours alone.
        std::string dir(buf, std::strrchr(buf, '/') - buf);
        ASSERT_EQ(0, lstat(dir.c_str(), &st));
        EXPECT_EQ(0700u, st.st_mode & 0777);
    }
    for (const std::string& n : names)
        EXPECT_EQ(0, VYR_ASC_remove(n.c_str()));
    // A second removal of the same name reports -1, which also shows that the first one really
    // deleted the file.
    EXPECT_EQ(-1, VYR_ASC_remove(names.begin()->c_str()));
}

TEST(TempNames, DerivedFromBaseOrFen)
{
    char buf[256];
    // Only the last path component goes into the name and its space is dropped: "Report 2024.doc"
    // becomes "Report2024.doc_" plus a further part.
    ASSERT_NE(nullptr, VYR_ASC_tmpnam1("/some/dir/Report 2024.doc", buf));
    std::string name = buf;
    EXPECT_NE(std::string::npos, name.find("Report2024.doc_"));
    EXPECT_EQ(std::string::npos, name.find("/some/dir"));
    VYR_ASC_remove(buf);

    FEN fen = {};
    std::strcpy(fen.OutPath, "/out/parent.txt");
    // This overload takes the base from the FEN's OutPath, again without its directory.
    ASSERT_NE(nullptr, VYR_ASC_tmpnam1(&fen, buf));
    EXPECT_NE(std::string::npos, std::string(buf).find("parent.txt_"));
    VYR_ASC_remove(buf);
    EXPECT_EQ(nullptr, VYR_ASC_tmpnam(nullptr));
}

TEST(TempNames, ThreadsGetDistinctNames)
{
    // Each thread appends to its own vector, so no lock is needed here. The main thread reads them
    // only after the joins.
    std::vector<std::string> got[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&got, t] {
            for (int i = 0; i < 25; ++i) {
                char buf[256];
                // A failed call adds nothing, so it shows up later as a count below 25.
                if (VYR_ASC_tmpnam(buf))
                    got[t].push_back(buf);
            }
        });
    for (auto& th : threads)
        th.join();
    std::set<std::string> all;
    for (auto& v : got) {
        EXPECT_EQ(25u, v.size());
        for (auto& n : v) {
            all.insert(n);
            VYR_ASC_remove(n.c_str());
        }
    }
    // Four threads with 25 names each make 100; a name given out twice would collapse in the set
    // and lower the count.
    EXPECT_EQ(100u, all.size());
}

TEST(Logging, NothingWithoutTheLogBit)
{
    char name[1024];
    std::string base = ::testing::TempDir() + "vyr_log_out.txt";
    GetLogFileName(base.c_str(), "doc", name);
    EXPECT_EQ(base + ".doc.log", name);
    // Clears a leftover of an earlier run, so that the check for absence below speaks about this
    // call alone.
    std::remove(name);
    EXPECT_EQ(nullptr, vyr_logfopen(0, name));
    EXPECT_FALSE(VYR_IsExist(name));
    // Null handles are accepted everywhere.
    vyr_logfprintf(QF_OPT_LOG, nullptr, "x %d\r\n", 1);
    vyr_logfprint_path(QF_OPT_LOG, nullptr, "/p");
    vyr_logfclose(QF_OPT_LOG, nullptr);

    FILE* h = vyr_logfopen(QF_OPT_LOG, name);
    ASSERT_NE(nullptr, h);
    vyr_logfprintf(QF_OPT_LOG, h, "InitWordDoc completed %d\r\n", 0);
    // The log bit is tested on each print as well as on opening, so this line must not reach the
    // file although the handle is valid.
    vyr_logfprintf(0, h, "dropped\r\n");
    vyr_logfprint_path(QF_OPT_LOG, h, "/a/b.doc", 0);
    // Closing flushes the buffered text, so it has to come before the file is read back.
    vyr_logfclose(QF_OPT_LOG, h);
    EXPECT_EQ("InitWordDoc completed 0\r\n/a/b.doc", readAll(name));
    std::remove(name);
}

TEST(Logging, LogHandleClosesThroughFileClose)
{
    char name[1024];
    GetLogFileName((::testing::TempDir() + "vyr_log2").c_str(), "ppt", name);
    FILE* h = vyr_logfopen(QF_OPT_LOG, name);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(0, VYR_FileClose(h));
    std::remove(name);
}

// What a callback saw of each report: the report itself (copied, it lives
// only during the call) and the message behind the tag.
struct SeenCut {
    LDVYR_OLEERR report;
    std::string tag, message;
};
// The callback receives nothing but the report, so what it saw has to be kept in a global.
std::vector<SeenCut> g_cuts;

int seeCut(LDVYR_OLEERR* e)
{
    // The tag ends at the first NUL of DtctResult and the message lies behind it in the same
    // array. Both are copied into strings here, while the report is still valid.
    g_cuts.push_back({*e, e->DtctResult, VYR_TextCutMessage(e)});
    return 0;
}

// A cut goes to the callback once, as code 3008 at the FEN's level, the tag
// first (callers that read only the tag still read it), then the message in
// the bytes left: cut to fit on a character boundary, and one line.
TEST(TextCuts, OneReportBehindTheTag)
{
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    fen.NestLevel = 2;
    // "é" is two bytes: 250 of them cannot fit behind "pdf\0".
    std::string accents;
    for (int i = 0; i < 250; ++i)
        accents += "\xC3\xA9";
    // The last case fills the room exactly: 1 byte for "x" plus 125 characters of 2 bytes is 251.
    // Without the "x" one byte stays unused, because half a character must not be written.
    struct Case {
        const FEN* fen;
        const char* tag;
        std::string message, seen;
        int level;
    } cases[] = {
        {&fen, "pdf", "Page 82 stopped at the document's content budget",
         "Page 82 stopped at the document's content budget", 2},
        {nullptr, "docx", "Part word/a\nb.xml of the package decodes to too much.\r\n",
         "Part word/a?b.xml of the package decodes to too much.", 0},
        // 256 - 4 bytes - the final NUL leave 251: 125 whole characters.
        {nullptr, "pdf", accents, accents.substr(0, 250), 0},
        {nullptr, "pdf", "x" + accents, "x" + accents.substr(0, 250), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        g_cuts.clear();
        VYR_ReportTextCut(seeCut, c.fen, c.tag, c.message.c_str());
        ASSERT_EQ(1u, g_cuts.size());
        EXPECT_EQ(QF_TEXT_CUT, g_cuts[0].report.ErrCode);
        EXPECT_EQ(c.level, g_cuts[0].report.LevNum);
        EXPECT_EQ(c.tag, g_cuts[0].tag);
        EXPECT_EQ(c.seen, g_cuts[0].message);
    }
    // Without a callback nothing happens; a report of another kind has no
    // message.
    VYR_ReportTextCut(nullptr, &fen, "pdf", "Page 1");
    LDVYR_OLEERR other;
    std::memset(&other, 0, sizeof other);
    std::memcpy(other.DtctResult, "doc", 4);
    other.ErrCode = 4003;
    EXPECT_STREQ("", VYR_TextCutMessage(&other));
    // Now the array has no NUL to end even the tag. The answer must still be an empty string, not
    // a null pointer.
    std::memset(other.DtctResult, 'x', sizeof other.DtctResult);
    EXPECT_STREQ("", VYR_TextCutMessage(&other));
    EXPECT_STREQ("", VYR_TextCutMessage(nullptr));
}

// Damage inside a document is told the same way, as a damaged file (3002).
TEST(TextCuts, DamageIsReportedAsADamagedFileWithItsPlace)
{
    FEN fen;
    std::memset(&fen, 0, sizeof fen);
    fen.NestLevel = 1;
    g_cuts.clear();
    VYR_ReportDamage(seeCut, &fen, "odt",
                     "Part content.xml is damaged at line 3, column 9: End tag\n'a'.");
    ASSERT_EQ(1u, g_cuts.size());
    EXPECT_EQ(QF_ERR_FORMAT, g_cuts[0].report.ErrCode);
    EXPECT_EQ(1, g_cuts[0].report.LevNum);
    EXPECT_EQ("odt", g_cuts[0].tag);
    EXPECT_EQ("Part content.xml is damaged at line 3, column 9: End tag?'a'.", g_cuts[0].message);
    VYR_ReportDamage(nullptr, &fen, "odt", "nothing");
    // The list was not cleared in between, so a count still at 1 proves that the call without a
    // callback reported nothing.
    EXPECT_EQ(1u, g_cuts.size());
}

TEST(Lock, ReentrantAndExclusive)
{
    lockMutex();
    // The same thread takes the lock twice, so it has to release it twice before the other thread
    // can enter.
    lockMutex();
    std::atomic<int> stage{0};
    std::thread other([&stage] {
        lockMutex();
        stage = 2;
        unlockMutex();
    });
    // Written while the lock is held. The other thread can set 2 only after the second release,
    // and the join makes that final value certain to be seen.
    stage = 1;
    unlockMutex();
    EXPECT_EQ(1, stage.load()); // still held once
    unlockMutex();
    other.join();
    EXPECT_EQ(2, stage.load());
}

TEST(ChildNames, BesideParentOutputAndUnique)
{
    FEN fen = {};
    std::string out = ::testing::TempDir() + "parent_out.txt";
    std::strcpy(fen.OutPath, out.c_str());
    fen.NestLevel = 0;
    fen.EmbedIndex = 3;
    char name[1024];
    ASSERT_EQ(0, Fen2Name(&fen, name));
    // The number after "emb" is the nesting level plus one and the next is EmbedIndex: level 0 and
    // index 3 give "emb1-3".
    EXPECT_EQ(out + ".emb1-3.txt", name);
    std::ofstream(name).close();
    char second[1024];
    // The first name is taken by now, so a counter is added: "emb1-3" becomes "emb1-3-1".
    ASSERT_EQ(0, Fen2NameWithOption(&fen, second, 0, 0, 0));
    EXPECT_EQ(out + ".emb1-3-1.txt", second);
    std::remove(name);

    // A label takes the place of the default "emb"; the numbers stay the same.
    std::strcpy(fen.EmbedLabel, "Attach");
    ASSERT_EQ(0, Fen2Name(&fen, name));
    EXPECT_EQ(out + ".Attach1-3.txt", name);
    std::remove(name);
    std::remove(second);
}

// A link planted at a child's name, before the name is chosen or between
// the choice and the child opening its output, never redirects the text.
TEST(ChildNames, LinksAtTheNameAreNotFollowed)
{
    std::string dir = ::testing::TempDir() + "childlinks-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(&dir[0]));
    const std::string victim = dir + "/victim", out = dir + "/out.txt";
    std::ofstream(victim) << "keep";
    FEN fen = {};
    std::strcpy(fen.OutPath, out.c_str());
    // The link occupies the first choice for level 0 and index 0, so the name has to move on to
    // the one with "-1".
    ASSERT_EQ(0, symlink(victim.c_str(), (out + ".emb1-0.txt").c_str()));

    char name[1024];
    ASSERT_EQ(0, Fen2Name(&fen, name));
    EXPECT_EQ(out + ".emb1-0-1.txt", name);
    // Fails because Fen2Name has already created the file, which leaves no gap in which a link
    // could take the name.
    EXPECT_NE(0, symlink(victim.c_str(), name));
    FILE* f = VYR_FileOpen(name, "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("child text", f);
    std::fclose(f);
    EXPECT_EQ("keep", readAll(victim));
    EXPECT_EQ("child text", readAll(name));
    struct stat st;
    ASSERT_EQ(0, lstat(name, &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));

    // Removing a link deletes the link and not its target, so the victim is listed separately. The
    // directory has to be empty before it can be removed.
    for (const std::string& p : {std::string(name), out + ".emb1-0.txt", victim})
        std::remove(p.c_str());
    rmdir(dir.c_str());
}

TEST(ChildNames, StreamParentsUseThePrivateDirectory)
{
    FEN fen = {};
    std::strcpy(fen.OutPath, "/home/user/input.doc");
    // Marks OutPath as the input document's path, so the child must not be placed beside it.
    fen.PathIsInput = 1;
    char name[1024];
    ASSERT_EQ(0, Fen2Name(&fen, name));
    EXPECT_EQ(std::string::npos, std::string(name).find("/home/user"));
    VYR_ASC_remove(name);
    // An empty OutPath gives no place for the child either, yet a name is still found. Only a null
    // FEN is an error.
    FEN empty = {};
    ASSERT_EQ(0, Fen2Name(&empty, name));
    VYR_ASC_remove(name);
    EXPECT_EQ(-1, Fen2Name(nullptr, name));
}

} // namespace
