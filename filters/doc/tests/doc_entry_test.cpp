// The entries as hosts and the dispatcher call them: status codes, output
// removal, the storage entries and their error-callback rule, properties,
// the command-line host, and calls on several threads.
#include "doc_builder.h"
#include "doc_test_support.h"
#include "vyr_comm.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

// Converts fixture documents through the different entries and compares the status, the bytes
// written and whether an output file remains. The storage cases open a root storage themselves,
// pass it on with a zeroed FEN in the parent's place and close it afterwards; failures come back
// through recordCallback, which finds the running fixture by the pointer SetUp stored. The
// command-line cases start a real process whose environment is copied from environ, which POSIX
// leaves to the program to declare. Many expected texts are themselves taken from extractFixture,
// so those cases prove that two routes agree, not what the text is.
extern char** environ;

using namespace doctest;

namespace {

struct StatusCase {
    const char* file;
    // Null calls without a password; "" is a password that happens to be empty, and the table
    // tries both.
    const char* password;
    int status;
};

// Every failure leaves no output file behind.
const StatusCase kStatusCases[] = {
    {"empty.doc", nullptr, QF_ERR_NO_TEXT},
    {"not_cfb.doc", nullptr, QF_ERR_FORMAT},
    {"drm.doc", nullptr, QF_ACCESS_DENIED},
    {"missing_table.doc", nullptr, QF_ERR_IO},
    {"bad_clx.doc", nullptr, QF_ERR_FORMAT},
    {"bad_clx_size.doc", nullptr, QF_ERR_FORMAT},
    {"fib_range.doc", nullptr, QF_ERR_FORMAT},
    {"encrypted_flag.doc", nullptr, QF_ERR_PASSWORD},
    {"encrypted_rc4.doc", nullptr, QF_ERR_PASSWORD},
    {"encrypted_rc4.doc", "", QF_ERR_PASSWORD},
    {"encrypted_rc4.doc", "wrong", QF_ERR_PASSWORD},
    {"word6_encrypted.doc", nullptr, QF_ERR_PASSWORD},
    {"no_such_file.doc", nullptr, QF_ERR_FORMAT},
};

class DocEntryStatus : public ::testing::TestWithParam<StatusCase>
{};

// Checks the status together with the absence of the output file, since a host could take a
// leftover file for a result.
TEST_P(DocEntryStatus, FailsWithoutOutput)
{
    const StatusCase& c = GetParam();
    Extracted r = extract(fixture(c.file), textInfo(), docInfo(), c.password);
    EXPECT_EQ(c.status, r.status);
    EXPECT_FALSE(r.exists);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DocEntryStatus, ::testing::ValuesIn(kStatusCases),
                         [](const ::testing::TestParamInfo<StatusCase>& i) {
                             // Test names must be unique within the suite, and encrypted_rc4.doc
                             // stands in the table three times. Null adds nothing, "" adds
                             // "_emptypassword" and "wrong" adds "_password"; a second non-empty
                             // password for the same file would clash.
                             std::string n = caseName(i.param.file);
                             if (i.param.password)
                                 n += *i.param.password ? "_password" : "_emptypassword";
                             return n;
                         });

// The password must have no effect at all: the bytes are compared with those of a run that had
// none.
TEST(DocEntries, PasswordOnAPlainDocumentIsNotNeeded)
{
    Extracted r = extract(fixture("basic.doc"), textInfo(), docInfo(), "secret");
    EXPECT_EQ(QF_OK, r.status);
    EXPECT_EQ(extractFixture("basic.doc").bytes, r.bytes);
}

// The codes match those of the file entry except for not_cfb.doc, which gives QF_ERR_OPEN_INPUT
// here and QF_ERR_FORMAT there. There is no file to remove, so the rule becomes that nothing has
// reached the stream.
TEST(DocEntries, StreamEntryStatuses)
{
    struct Case {
        const char* file;
        int status;
    } cases[] = {{"empty.doc", QF_ERR_NO_TEXT},
                 {"not_cfb.doc", QF_ERR_OPEN_INPUT},
                 {"drm.doc", QF_ACCESS_DENIED},
                 {"encrypted_flag.doc", QF_ERR_PASSWORD},
                 {"bad_clx.doc", QF_ERR_FORMAT}};
    for (const Case& c : cases) {
        std::ostringstream os;
        TEXTINFO_V5 ti = textInfo();
        VYR_DOCINFO di = docInfo();
        EXPECT_EQ(c.status,
                  GetTextStreamWithErrCallback(fixture(c.file).c_str(), &os, &ti, &di, nullptr))
            << c.file;
        EXPECT_EQ("", os.str()) << c.file;
    }
}

// The document is one that converts well elsewhere, so the status comes from the entry itself and
// not from the input. Neither form may create the output file.
TEST(DocEntries, PageEntriesAreNotSupported)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    int page = 1;
    TempDir dir;
    std::string out = dir.file("page.txt");
    EXPECT_EQ(QF_ERR_NO_ENTRY_DOC,
              GetPageTextWithErrCallback(fixture("basic.doc").c_str(), out.c_str(), &ti, &page, &di,
                                         nullptr));
    EXPECT_EQ(QF_ERR_NO_ENTRY_DOC,
              GetPageText1WithErrCallback(fixture("basic.doc").c_str(), out.c_str(), &ti, &page,
                                          &di, "pw", nullptr));
    EXPECT_FALSE(fileExists(out));
}

// One argument is null in each call and the others are usable, so the status can only be due to
// that one.
TEST(DocEntries, NullArgumentsAreRefused)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(QF_ERR_ARGUMENT, GetTextWithErrCallback(nullptr, "x", &ti, &di, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT,
              GetTextWithErrCallback(fixture("basic.doc").c_str(), nullptr, &ti, &di, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT,
              GetTextWithErrCallback(fixture("basic.doc").c_str(), "x", nullptr, &di, nullptr));
    EXPECT_EQ(QF_ERR_ARGUMENT, GetTextStreamWithErrCallback(fixture("basic.doc").c_str(), nullptr,
                                                            &ti, &di, nullptr));
}

TEST(DocEntries, OutputThatCannotBeOpenedGives23)
{
    // Converting the same document first shows that the input is good, which leaves the output
    // path as the only cause of the failure below.
    Extracted ok = extractFixture("basic.doc");
    ASSERT_EQ(QF_OK, ok.status);
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(QF_ERR_OPEN_OUTPUT,
              GetTextWithErrCallback(fixture("basic.doc").c_str(), "/nonexistent/dir/out.txt", &ti,
                                     &di, nullptr));
}

TEST(DocEntries, LogFileWhenAsked)
{
    TempDir dir;
    std::string out = dir.file("out.txt");
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LOG);
    VYR_DOCINFO di = docInfo();
    ASSERT_EQ(QF_OK,
              GetTextWithErrCallback(fixture("basic.doc").c_str(), out.c_str(), &ti, &di, nullptr));
    std::string log = readFile(out + ".doc.log");
    EXPECT_NE(std::string::npos, log.find("InitWordDoc completed 0\r\n"));
    EXPECT_NE(std::string::npos, log.find("GetDocText completed 0\r\n"));
    EXPECT_NE(std::string::npos, log.find("close Docfile\r\n"));
    // A fresh structure drops QF_OPT_LOG for the second run.
    ti = textInfo();
    // Without this the first run's log would still be there and the last check would fail whatever
    // the second run did.
    std::remove((out + ".doc.log").c_str());
    ASSERT_EQ(QF_OK,
              GetTextWithErrCallback(fixture("basic.doc").c_str(), out.c_str(), &ti, &di, nullptr));
    EXPECT_FALSE(fileExists(out + ".doc.log"));
}

// ---- the storage entries ----------------------------------------------------

struct Reported {
    // Copies of the records, so a test can read them after the call has returned.
    std::vector<LDVYR_OLEERR> calls;
    // What the callback returns: 1 lets the failure stand, 0 turns it into success.
    int answer = 1;
};
// The callback receives only the error record, with no pointer of the caller's, so it reaches the
// fixture through this variable. Being thread_local, it is set only on the thread that ran SetUp;
// a report made on another thread would find null.
thread_local Reported* g_reported = nullptr;

int recordCallback(LDVYR_OLEERR* e)
{
    g_reported->calls.push_back(*e);
    return g_reported->answer;
}

// GoogleTest builds a new fixture for each test, so the list of calls starts empty and the answer
// starts at 1 without a reset.
class DocStorageEntry : public ::testing::Test
{
protected:
    void SetUp() override { g_reported = &reported; }
    void TearDown() override { g_reported = nullptr; }

    // Runs GetText2WithErrCallback on the root storage of a fixture; the
    // child writes a file of its own beside the parent's output.
    int run(const std::string& path, uint32_t option, std::string* text = nullptr,
            bool* exists = nullptr)
    {
        tag_VYR_STORAGE* root = VYR_2OLEopen(path.c_str());
        // ASSERT_NE works only in functions returning void, so a null root is recorded as a
        // failure here but does not stop the run.
        EXPECT_NE(nullptr, root);
        FEN parent;
        std::memset(&parent, 0, sizeof parent);
        std::snprintf(parent.OutPath, sizeof parent.OutPath, "%s", dir.file("parent.txt").c_str());
        // Comes back as LevNum in the reports, where the failure test expects 1.
        parent.NestLevel = 1;
        TEXTINFO_V5 ti = textInfo("UTF-8", option);
        VYR_DOCINFO di = docInfo();
        // The null second argument means there is no open output to continue, so the child has to
        // name and open a file from parent.OutPath.
        int st = GetText2WithErrCallback(root, nullptr, &ti, &di, &parent, recordCallback);
        // The storage still belongs to the caller after the entry returns, whatever the status.
        VYR_2OLEclose(root);
        // The child's own output, named beside its parent's.
        std::string own = dir.file("parent.txt.emb2-0.txt");
        if (text)
            *text = readFile(own);
        if (exists)
            *exists = fileExists(own);
        return st;
    }

    TempDir dir;
    Reported reported;
};

TEST_F(DocStorageEntry, WritesItsOwnFileWithoutMark)
{
    std::string text;
    EXPECT_EQ(QF_OK, run(fixture("basic.doc"), 0, &text));
    // The main entry starts its output with the three-byte UTF-8 mark and a child does not, so
    // three bytes are skipped before comparing.
    EXPECT_EQ(extractFixture("basic.doc").bytes.substr(3), text);
    EXPECT_TRUE(reported.calls.empty());
}

TEST_F(DocStorageEntry, ContinuesItsParentsOpenOutput)
{
    std::string path = dir.file("shared.txt");
    FILE* shared = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, shared);
    std::fputs("parent:", shared);
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("complex.doc").c_str());
    ASSERT_NE(nullptr, root);
    FEN parent;
    std::memset(&parent, 0, sizeof parent);
    // The length of "parent:", already written. The entry adds its own bytes to this count, which
    // the last check reads back as 7 plus the child's size.
    parent.OutBytes = 7;
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_EMBED | QF_OPT_CONTINUE);
    VYR_DOCINFO di = docInfo();
    EXPECT_EQ(QF_OK, GetText2WithErrCallback(root, shared, &ti, &di, &parent, recordCallback));
    VYR_2OLEclose(root);
    // The child leaves the shared file open. Closing it flushes the buffered text, so this has to
    // come before readFile.
    std::fclose(shared);
    const std::string child = extractFixture("complex.doc").bytes.substr(3);
    EXPECT_EQ("parent:" + child, readFile(path));
    EXPECT_EQ(7 + static_cast<int64_t>(child.size()), parent.OutBytes);
}

TEST_F(DocStorageEntry, FailureIsReportedOnceThroughTheCallback)
{
    // Starts as true so that the final check can pass only if run() really looked for the file.
    bool exists = true;
    EXPECT_EQ(QF_ERR_PASSWORD, run(fixture("encrypted_flag.doc"), 0, nullptr, &exists));
    // ASSERT, because the lines below index the first element and an empty list must end the test
    // here.
    ASSERT_EQ(1u, reported.calls.size());
    EXPECT_EQ(1, reported.calls[0].LevNum);
    EXPECT_STREQ("doc", reported.calls[0].DtctResult);
    EXPECT_EQ(QF_ERR_PASSWORD, reported.calls[0].ErrCode);
    EXPECT_FALSE(exists);
}

// The answer changes the status only: the failure is still reported, once.
TEST_F(DocStorageEntry, CallbackAnsweringZeroTurnsAFailureIntoSuccess)
{
    reported.answer = 0;
    EXPECT_EQ(QF_OK, run(fixture("encrypted_flag.doc"), 0));
    EXPECT_EQ(1u, reported.calls.size());
}

TEST_F(DocStorageEntry, NothingWrittenGives4004AndKeepsTheEmptyFile)
{
    WordDoc doc;
    doc.pieces = {{u16("Unseen\r"), false}};
    std::string bytes = buildWord97(doc);
    patchFib32(bytes, 422, 0); // no CLX: no pieces, no text
    // Both variables start with the opposite of what is expected, so the checks cannot pass on
    // values nobody set. Unlike the file entry, which leaves no output for empty.doc, the child
    // keeps its empty file, and the callback is not called.
    std::string text = "x";
    bool exists = false;
    EXPECT_EQ(QF_CHILD_NO_TEXT, run(dir.write("empty_text.doc", bytes), 0, &text, &exists));
    EXPECT_TRUE(exists);
    EXPECT_EQ("", text);
    EXPECT_TRUE(reported.calls.empty());
}

TEST_F(DocStorageEntry, StreamFormReportsNoTextAndChildFailures)
{
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("encrypted_flag.doc").c_str());
    ASSERT_NE(nullptr, root);
    FEN parent;
    std::memset(&parent, 0, sizeof parent);
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    std::ostringstream os;
    EXPECT_EQ(QF_ERR_PASSWORD,
              GetText2StreamWithErrCallback(root, &os, &ti, &di, &parent, recordCallback));
    VYR_2OLEclose(root);
    ASSERT_EQ(1u, reported.calls.size());
    EXPECT_EQ(QF_ERR_PASSWORD, reported.calls[0].ErrCode);

    root = VYR_2OLEopen(fixture("basic.doc").c_str());
    std::ostringstream text;
    EXPECT_EQ(QF_OK, GetText2StreamWithErrCallback(root, &text, &ti, &di, &parent, recordCallback));
    VYR_2OLEclose(root);
    // A child writing to a stream leaves out the three-byte mark too.
    EXPECT_EQ(extractFixture("basic.doc").bytes.substr(3), text.str());
}

TEST_F(DocStorageEntry, LimitStaysALimitWhateverTheCallbackAnswers)
{
    // With this answer an ordinary failure would become QF_OK, as an earlier test shows; reaching
    // the limit must not.
    reported.answer = 0;
    tag_VYR_STORAGE* root = VYR_2OLEopen(fixture("basic.doc").c_str());
    FEN parent;
    std::memset(&parent, 0, sizeof parent);
    TEXTINFO_V5 ti = textInfo("UTF-8", QF_OPT_LIMIT);
    // Four lets through "Firs", the start of the text; what was written before the limit stays in
    // the stream.
    ti.Size = 4;
    VYR_DOCINFO di = docInfo();
    std::ostringstream os;
    EXPECT_EQ(QF_ERR_LIMIT,
              GetText2StreamWithErrCallback(root, &os, &ti, &di, &parent, recordCallback));
    VYR_2OLEclose(root);
    EXPECT_EQ("Firs", os.str());
}

// ---- properties -------------------------------------------------------------

TEST(DocProperties, TitleAuthorSubjectKeywords)
{
    struct Case {
        const char* file;
        const char *title, *author, *subject, *keywords;
    } cases[] = {{"basic.doc", "Basic title", "Ann Author", "Basic subject", "alpha, beta"},
                 {"japanese.doc", "日本語の題名", "山田太郎", "件名", "キーワード"}};
    for (const Case& c : cases) {
        TEXTINFO_V5 ti = textInfo();
        VYR_DOCINFO di = docInfo();
        // Static, so it starts zeroed and still holds the first document's strings in the second
        // round, where the checks pass only if all four fields are written anew.
        static VYR_PROPERTY prop;
        ASSERT_EQ(QF_OK, GetProperty(fixture(c.file).c_str(), &ti, &prop, &di)) << c.file;
        EXPECT_STREQ(c.title, prop.title);
        EXPECT_STREQ(c.author, prop.author);
        EXPECT_STREQ(c.subject, prop.subject);
        EXPECT_STREQ(c.keywords, prop.keyword);
    }
}

// Gives the same code as the file entry does for this document, not the stream entry's.
TEST(DocProperties, NotACompoundFile)
{
    TEXTINFO_V5 ti = textInfo();
    VYR_DOCINFO di = docInfo();
    static VYR_PROPERTY prop;
    EXPECT_EQ(QF_ERR_FORMAT, GetProperty(fixture("not_cfb.doc").c_str(), &ti, &prop, &di));
}

// ---- the command-line host --------------------------------------------------

struct CliRun {
    // The host's exit code, or -1 if it could not be started or did not exit normally.
    int exit;
    std::string out;
    std::string err;
};

// Runs the host to its end and returns what it printed. Output goes to files in dir, not pipes, so
// a long text cannot block the child while the parent waits. A later run with the same dir
// truncates those files, which is why their contents are returned as strings. The arguments are
// taken by value because argv needs writable characters.
CliRun runCli(const TempDir& dir, std::vector<std::string> args)
{
    std::string outPath = dir.file("cli.stdout");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string errPath = dir.file("cli.stderr");
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // By convention argv[0] is the program. It is inserted before pointers are taken, since
    // inserting moves the strings.
    args.insert(args.begin(), QF_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The host finds this build's filters beside its dispatcher.
    std::vector<std::string> envs;
    // The 22 characters compared include the "=", so only this exact variable is dropped and one
    // whose name merely begins the same way is kept.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QUILLFRAME_FILTER_DIR=", 22) != 0)
            envs.push_back(*e);
    std::vector<char*> envp;
    // A second loop, because pointers taken while envs was still growing could be left dangling
    // when it reallocates.
    for (std::string& e : envs)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, QF_CLI_PATH, &actions, nullptr, argv.data(), envp.data());
    // Comes before the check of rc so that the actions are released on both paths.
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return {-1, "", ""};
    int status = 0;
    // waitpid also returns -1 when a signal interrupts it, so it is called again until the child
    // has been collected.
    while (waitpid(pid, &status, 0) < 0) {
    }
    // WEXITSTATUS has a meaning only after a normal exit. The files are read here, after the child
    // has ended, so they are complete.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outPath), readFile(errPath)};
}

TEST(DocCommandLine, PrintsTheTextAndTheProperties)
{
    TempDir dir;
    // --crlf and --bom: the host prints the library's own form.
    CliRun text = runCli(dir, {fixture("basic.doc"), "--crlf", "--bom"});
    EXPECT_EQ(0, text.exit);
    EXPECT_EQ(extractFixture("basic.doc").bytes, text.out);
    CliRun props = runCli(dir, {"--properties", fixture("basic.doc")});
    EXPECT_EQ(0, props.exit);
    // Each line is searched for on its own, so neither the order nor further properties matter.
    for (const char* line : {"title: Basic title\n", "author: Ann Author\n",
                             "subject: Basic subject\n", "keyword: alpha, beta\n"})
        EXPECT_NE(std::string::npos, props.out.find(line)) << line;
    // A failed conversion must leave standard output empty, so that a script cannot mistake a
    // message for text.
    CliRun bad = runCli(dir, {fixture("bad_clx.doc")});
    EXPECT_EQ(1, bad.exit);
    EXPECT_EQ("", bad.out);
}

TEST(DocCommandLine, PasswordOpensAnEncryptedDocument)
{
    TempDir dir;
    CliRun text =
        runCli(dir, {"--password", "fixture", fixture("encrypted_rc4.doc"), "--crlf", "--bom"});
    EXPECT_EQ(0, text.exit) << text.err;
    EXPECT_EQ(utf8Output("Secret body text.\nSecond secret line.\n"), text.out);
    CliRun props =
        runCli(dir, {"--properties", "--password", "fixture", fixture("encrypted_rc4.doc")});
    EXPECT_EQ(0, props.exit) << props.err;
    EXPECT_NE(std::string::npos, props.out.find("title: Encrypted title\n"));

    // A wrong password: status 3001, nothing printed, the password nowhere.
    const std::string secret = "Wrong-Pass-4711";
    // Both modes take the password by their own route, so both are tried with the wrong one.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--password", secret, fixture("encrypted_rc4.doc")},
          std::vector<std::string>{"--properties", "--password", secret,
                                   fixture("encrypted_rc4.doc")}}) {
        CliRun wrong = runCli(dir, args);
        EXPECT_NE(0, wrong.exit);
        EXPECT_EQ("", wrong.out);
        EXPECT_NE(std::string::npos, wrong.err.find("3001")) << wrong.err;
        // The whole of standard error is searched for the password, which is distinctive enough
        // not to turn up there by chance.
        EXPECT_EQ(std::string::npos, wrong.err.find(secret)) << wrong.err;
    }
}

// ---- threads ------------------------------------------------------------------

TEST(DocThreads, DocumentsConvertIndependently)
{
    const char* files[] = {"basic.doc", "complex.doc", "word6.doc", "wordart_records.doc"};
    // Filled on one thread before the others start, as the reference for the concurrent runs.
    std::vector<std::string> expected;
    for (const char* f : files)
        expected.push_back(extractFixture(f).bytes);
    // Sized in full beforehand: each thread writes only its own four elements, so no lock is
    // needed as long as the vector never grows.
    std::vector<std::string> got(4 * 4);
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads, which are joined below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread goes through all four files from a different start: thread 2 takes 2, 3,
            // 0, 1. Different documents therefore tend to be converted side by side. Thread 3 at k
            // = 2 converts file 1 and stores it at 14.
            for (int k = 0; k < 4; ++k)
                got[4 * t + k] = extractFixture(files[(t + k) % 4]).bytes;
        });
    for (std::thread& t : threads)
        t.join();
    // Uses the same index arithmetic as the threads; if one changes, the other must too.
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(expected[(t + k) % 4], got[4 * t + k]);
}

} // namespace
