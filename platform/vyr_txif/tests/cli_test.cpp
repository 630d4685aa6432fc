// The command-line host run as a user runs it, against the test double
// filter (the child process inherits QUILLFRAME_FILTER_DIR).
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

using namespace txiftest;

namespace {

// Runs the host through runCli, which returns the exit code and what reached standard output and
// standard error, and checks all three against expected text. Inputs are small scripts written
// into a TempDir for the test double to act on: ECHO gives a line of text, STATUS ends with that
// status, RECORDS prints the records the filter received. Exit codes separate the outcomes: 0 for
// success, 1 for a document that failed or was cut, 2 for a command line that was refused. The
// null-device test spawns the host itself, because it needs descriptor 1 to be the device and not
// a capture.
TEST(Cli, PrintsTheText)
{
    TempDir dir;
    std::string doc = dir.write("doc.txt", "ECHO hello cli\nECHO second line\n");
    CliRun r = runCli(dir, {doc});
    EXPECT_EQ(0, r.exit);
    EXPECT_EQ("hello cli\nsecond line\n", r.out);
    EXPECT_EQ("", r.err);

    std::string out = dir.file("written.txt");
    r = runCli(dir, {"-o", out, doc});
    EXPECT_EQ(0, r.exit);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("hello cli\nsecond line\n", readFile(out));

    // a standard output opened for appending (no sendfile into it)
    r = runCli(dir, {doc}, nullptr, "before\n");
    EXPECT_EQ(0, r.exit);
    // The seeded "before" line must survive, so a host that truncated its output or wrote from
    // offset 0 would fail here.
    EXPECT_EQ("before\nhello cli\nsecond line\n", r.out);
}

// Text bound for the null device is written straight to it: a failing
// entry then removes its output through /proc, which must leave the device
// alone.
TEST(Cli, NullDeviceOutputSurvivesAFailure)
{
    TempDir dir;
    std::string damaged = dir.write("damaged.txt", "ECHO lost\nSTATUS 3002\n");
    std::string ok = dir.write("ok.txt", "ECHO fine\n");
    // The damaged document goes first, so the good one then shows that the device still takes
    // output after the failure's cleanup.
    for (const std::string& doc : {damaged, ok}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string exe = QF_CLI_PATH, arg = doc;
        char* argv[] = {&exe[0], &arg[0], nullptr};
        pid_t pid;
        ASSERT_EQ(0, posix_spawn(&pid, QF_CLI_PATH, &actions, nullptr, argv, environ));
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // A signal can interrupt waitpid, which then returns -1; waiting again makes sure status
        // is filled in before it is decoded.
        while (waitpid(pid, &status, 0) < 0) {
        }
        // A child killed by a signal has no exit code and becomes -1, which matches neither
        // expected value, so a crash cannot pass as the expected failure.
        EXPECT_EQ(doc == ok ? 0 : 1, WIFEXITED(status) ? WEXITSTATUS(status) : -1) << doc;
        struct stat st;
        ASSERT_EQ(0, stat("/dev/null", &st));
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

TEST(Cli, FailuresExitNonZeroWithStatusAndMeaning)
{
    TempDir dir;
    std::string damaged = dir.write("damaged.txt", "ECHO lost\nSTATUS 3002\n");
    CliRun r = runCli(dir, {damaged});
    EXPECT_EQ(1, r.exit);
    // "lost" was echoed before the status, yet nothing is printed: status 3002 discards partial
    // text, unlike 3005 below.
    EXPECT_EQ("", r.out);
    EXPECT_EQ("quillframe: " + damaged + ": status 3002: not this filter's format, or damaged\n",
              r.err);

    std::string binary = dir.write("blob.bin", binaryBytes(2000));
    r = runCli(dir, {binary});
    EXPECT_EQ(1, r.exit);
    EXPECT_EQ("quillframe: " + binary + ": status 1001: no filter for this file's format\n", r.err);

    // A drawing of a release no filter reads is named, never printed as text.
    std::string later = dir.write("later.dwg", std::string("AC1032", 6) + std::string(4000, '\0'));
    // The route table has DWG rows for 2000, 2007 and 2010 only, so lookupRoute finds none for
    // this one and the message adds the detected name in brackets.
    r = runCli(dir, {later});
    EXPECT_EQ(1, r.exit);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("quillframe: " + later +
                  ": status 1001: no filter for this file's format (AutoCAD 2018 DWG)\n",
              r.err);

    // Cut at the limit: the text so far is still printed.
    std::string longer = dir.write("long.txt", "ECHO abcdef\n");
    r = runCli(dir, {longer, "--limit", "3"});
    EXPECT_EQ(1, r.exit);
    EXPECT_EQ("abc", r.out);
    EXPECT_NE(std::string::npos, r.err.find("status 3005: output cut at the size limit"));

    // An embedded object's failure is reported through the callback.
    std::string child = dir.write("child.txt", "STATUS 3002\n");
    std::string parent = dir.write("parent.txt", "ECHO p\nEMBED " + child + "\n");
    r = runCli(dir, {parent});
    EXPECT_EQ(1, r.exit);
    EXPECT_NE(std::string::npos,
              r.err.find("quillframe: embedded object failed: level 1, engine text, status 3002\n"))
        << r.err;
    // The child's own 3002 appears only in the callback line; the parent document ends with 4003.
    EXPECT_NE(std::string::npos, r.err.find("status 4003"));
}

TEST(Cli, OptionsReachTheRecords)
{
    TempDir dir;
    std::string doc = dir.write("doc.txt", "RECORDS\n");
    CliRun r =
        runCli(dir, {doc, "--limit", "100000", "--charset", "WINDOWS31J", "--lang", "Japanese",
                     "--big-endian", "--option", "0x1000", "--option1", "A", "--log"});
    // Option words are read as hexadecimal with or without 0x (A gives 0000000a), while --limit is
    // decimal. In the option word, 0x1000 and 0x20 make 0x1020, and the host sets the remaining
    // 0x00410000. langcode stays -1 despite --lang, because langCodeOf looks only at what
    // detection found.
    EXPECT_EQ(0, r.exit) << r.err;
    // The host adds the bit of LF line ends (0x20) when no line-end bit is set.
    EXPECT_EQ("group=WINDOWS31J\nlang=Japanese\nbigendian=1\noption=00411020\n"
              "option1=0000000a\nsize=100000\ncsv=0\nformatcode=1100\nsubformat=0\n"
              "langcode=-1\nfen=own\n",
              r.out);
    // Eight digits in either case; 0xDEADBEEF leaves the limit bit clear.
    r = runCli(dir, {doc, "--option", "DEADbeef"});
    EXPECT_NE(std::string::npos, r.out.find("option=deadbeef\n")) << r.out << r.err;
    r = runCli(dir, {doc});
    EXPECT_NE(std::string::npos, r.out.find("group=UTF-8\n"));
    // By default plain text is converted into the output set.
    EXPECT_NE(std::string::npos, r.out.find("option1=00010000\n")) << r.out;
}

TEST(Cli, UsageErrorsExitWith2)
{
    TempDir dir;
    std::string doc = dir.write("doc.txt", "ECHO x\n");
    // Option words take one to eight hex digits without a sign, so a bare 0x and nine digits are
    // both refused. Numbers must be digits throughout: signs, leading blanks and trailing letters,
    // which strtol would let through, count as errors.
    const std::vector<std::vector<std::string>> bad = {
        {doc, "--option", "zz"},
        {doc, "--option", "0x"},
        {doc, "--option", "123456789"},
        {doc, "--option", "-1"},
        {doc, "--option1", "+5"},
        {doc, "--page", "-1"},
        {doc, "--page", "2x"},
        {doc, "--page", "99999999999"},
        {doc, "--limit", "12abc"},
        {doc, "--limit", " 5"},
        {doc, "--limit"},
        {},
        {doc, "--bogus"},
        {doc, doc},
        {doc, "--info", "--properties"},
    };
    for (const auto& args : bad) {
        std::string joined;
        for (const std::string& a : args)
            joined += a + " ";
        // All cases share the same checks, so the trace is what tells which command line failed.
        SCOPED_TRACE(joined);
        CliRun r = runCli(dir, args);
        EXPECT_EQ(2, r.exit);
        EXPECT_NE(std::string::npos, r.err.find("Try 'quillframe --help'."));
        EXPECT_EQ("", r.out);
    }
    CliRun help = runCli(dir, {"--help"});
    EXPECT_EQ(0, help.exit);
    EXPECT_EQ(0u, help.out.find("usage: quillframe FILE [options]\n"));
}

TEST(Cli, PropertiesInfoPagesAndPasswords)
{
    TempDir dir;
    std::string doc = dir.write("doc.txt", "TITLE My Title\nAUTHOR Me\nPAGES 4\nECHO body\n");
    CliRun r = runCli(dir, {doc, "--properties"});
    EXPECT_EQ(0, r.exit);
    EXPECT_EQ("title: My Title\nauthor: Me\n", r.out);

    r = runCli(dir, {"--info", doc});
    EXPECT_EQ(0, r.exit);
    EXPECT_EQ("format: TEXT\nsubformat: UTF-8\ncountry: \nformat id: 0\nclass: 27\nversion: 0.0\n"
              "encrypted: no\n",
              r.out);

    // Page 0 selects no page but asks for the page count, so no body text is printed.
    r = runCli(dir, {doc, "--page", "0"});
    EXPECT_EQ(0, r.exit);
    EXPECT_EQ("pages: 4\n", r.out);
    r = runCli(dir, {doc, "--page", "2"});
    EXPECT_EQ(0, r.exit);
    EXPECT_EQ("page 2\nbody\n", r.out);

    std::string locked = dir.write("locked.txt", "PASSWORD secret\nECHO opened\n");
    r = runCli(dir, {locked, "--password", "secret"});
    EXPECT_EQ(0, r.exit);
    EXPECT_EQ("opened\n", r.out);
    r = runCli(dir, {locked, "--password", "hunter2"});
    EXPECT_EQ(1, r.exit);
    EXPECT_NE(std::string::npos, r.err.find("status 3001"));
    // The rejected password must not be repeated in the error output, which may end up in logs.
    EXPECT_EQ(std::string::npos, r.err.find("hunter2"));
    // An option without its value is a usage error, hence 2 and not the 1 of a wrong password.
    r = runCli(dir, {locked, "--password"});
    EXPECT_EQ(2, r.exit);
}

} // namespace
