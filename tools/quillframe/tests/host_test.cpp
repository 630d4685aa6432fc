// The command-line host as users run it, with the real filters: its output
// conventions, its messages, pages, logs, embedded documents, separators
// and its clean-up.
#include "ZipBuilder.h"
#include "host_run.h"
#include "vyr_txif.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace hosttest;

namespace {

std::string fixture(const std::string& name)
{
    return std::string(QF_HOST_FIXTURES) + "/" + name;
}
// A fixture of another part of the tree, by its path below filters/.
std::string filterFixture(const std::string& path)
{
    return std::string(QF_SOURCE_DIR) + "/filters/" + path;
}

// Writes bytes into a FIFO once the host has opened its reading end. A host
// that ends without opening it, or stops reading, would leave a plain
// blocking open or write waiting for ever: here the wait has a deadline and
// the write fails instead.
::testing::AssertionResult writeWhenTheHostReads(const std::string& fifo, const std::string& bytes,
                                                 pid_t host)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    int fd;
    while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        if (errno != ENXIO)
            return ::testing::AssertionFailure()
                   << "cannot open " << fifo << ": " << strerror(errno);
        siginfo_t info{};
        if (waitid(P_PID, host, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == host)
            return ::testing::AssertionFailure() << "the host ended without opening " << fifo;
        if (Clock::now() > deadline)
            return ::testing::AssertionFailure() << "the host did not open " << fifo << " in time";
        usleep(5000);
    }
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old); // a host that stops reading fails the write
    size_t done = 0;
    while (done < bytes.size() && Clock::now() <= deadline) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            break;
        }
    }
    sigaction(SIGPIPE, &old, nullptr);
    close(fd);
    if (done < bytes.size())
        return ::testing::AssertionFailure()
               << "the host took " << done << " of " << bytes.size() << " bytes from " << fifo;
    return ::testing::AssertionSuccess();
}

const std::string kCells = filterFixture("xls/tests/fixtures/cells.xls");
// cells.xls as the Excel filter prints it, lines ended by LF.
const std::string kCellsText =
    "\"Cells\"\n\"alpha\",,\"gamma\"\n1.5,2,3\n-5,123.45,12345678.9,\"1,234.50\"\n1,\"#DIV/0!\","
    "\"concat\"\n\"He said \\\"hi\\\"\",\"line1 line2\"\n\n\"Offset\"\n\n\n\n\"row three\"\n";

HostRun host(const std::vector<std::string>& args, const std::string& cwd = "")
{
    HostCall c;
    c.args = args;
    c.cwd = cwd;
    return runHost(c);
}

std::string withCrlf(const std::string& lf)
{
    std::string s;
    for (char ch : lf) {
        if (ch == '\n')
            s += '\r';
        s += ch;
    }
    return s;
}

int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// Plain UTF-8 without a mark, LF line ends and a final line end, on standard
// output and in a file; --crlf and --bom give the library's own form.
TEST(HostOutput, PlainUtf8WithLfLineEndsByDefault)
{
    TempDir dir;
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::vector<std::string> options;
        std::string want;
    } cases[] = {
        {{}, kCellsText},
        {{"--charset", "utf-8"}, kCellsText},
        {{"--crlf"}, withCrlf(kCellsText)},
        {{"--bom"}, bom + kCellsText},
        {{"--crlf", "--bom"}, bom + withCrlf(kCellsText)},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{kCells};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(::testing::PrintToString(c.options));
        HostRun r = host(args);
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ(c.want, r.out);
        EXPECT_EQ("", r.err);
        const std::string out = dir.file("out.txt");
        args.insert(args.end(), {"-o", out});
        r = host(args);
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.want, readFile(out));
    }
}

TEST(HostOutput, AFinalLineEndIsAddedOnlyWhereMissing)
{
    TempDir dir;
    // The plain-text filter copies the text's own last line as it is.
    const std::string open = dir.write("open.txt", "no line end at the end");
    const std::string closed = dir.write("closed.txt", "one\ntwo\n");
    EXPECT_EQ("no line end at the end\n", host({open}).out);
    EXPECT_EQ("no line end at the end", host({open, "--crlf"}).out);
    EXPECT_EQ("one\ntwo\n", host({closed}).out);
    // Other sets are written as the library writes them.
    EXPECT_EQ("no line end at the end", host({open, "--charset", "ISO-8859-1"}).out);
    // Under --limit nothing is added past the limit.
    EXPECT_EQ("no line", host({open, "--limit", "7"}).out);
}

// --limit counts what the user gets: the byte-order mark the host leaves
// out counts for nothing, whether the library wrote one or not, and the
// text is cut on a character boundary.
TEST(HostOutput, TheLimitCountsTheBytesPrinted)
{
    TempDir dir;
    const std::string text = dir.write("accents.txt", "caf\xC3\xA9 cr\xC3\xA8me\n");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{text, "--limit", "4"}, "caf"},
        {{text, "--limit", "5"}, "caf\xC3\xA9"},
        {{text, "--limit", "8"}, "caf\xC3\xA9 cr"},
        // copied as it is (option1 0): no mark from the library
        {{text, "--limit", "4", "--option1", "0"}, "caf"},
        {{text, "--limit", "5", "--option1", "0"}, "caf\xC3\xA9"},
        // with the mark the library's own count
        {{text, "--limit", "5", "--bom"},
         "\xEF\xBB\xBF"
         "ca"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        HostRun r = host(c.args);
        EXPECT_EQ(1, r.exit);
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ("quillframe: " + text + ": status 3005: output cut at the size limit\n", r.err);
    }
    HostRun r = host({text, "--limit", "13"});
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_EQ("caf\xC3\xA9 cr\xC3\xA8me\n", r.out);

    // A message whose HTML part the HTML filter writes: the limit holds
    // there too (it went 25 bytes past, and unreported past the end).
    const std::string mail = filterFixture("eml/tests/fixtures/composers/py_smtp_8bit.eml");
    const std::string whole = host({mail, "--bom"}).out;
    for (size_t limit : {60, 100, 140}) {
        SCOPED_TRACE(limit);
        r = host({mail, "--bom", "--limit", std::to_string(limit)});
        EXPECT_EQ(1, r.exit);
        // Cut on a character boundary, at most three bytes short of it.
        EXPECT_LE(r.out.size(), limit);
        EXPECT_GE(r.out.size() + 3, limit);
        EXPECT_EQ(whole.substr(0, r.out.size()), r.out);
        EXPECT_EQ("quillframe: " + mail + ": status 3005: output cut at the size limit\n", r.err);
    }
}

// A pipe, a FIFO or a character device is read as standard input is.
TEST(HostInput, PipesAndDevicesAreReadAsStandardInputIs)
{
    HostCall c;
    c.args = {"/dev/stdin"};
    c.input = readFile(kCells);
    c.pipeInput = true;
    HostRun r = runHost(c);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_EQ(kCellsText, r.out);

    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    HostCall f;
    f.args = {fifo, "--page", "1"};
    f.holdInput = true;
    RunningHost running(f);
    const ::testing::AssertionResult written =
        writeWhenTheHostReads(fifo, readFile(kCells), running.pid());
    EXPECT_TRUE(written);
    if (!written)
        kill(running.pid(), SIGKILL); // so that waiting for it cannot hang either
    r = running.finish();
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_EQ(kCellsText.substr(0, kCellsText.find("\n\n") + 1), r.out);

    r = host({"/dev/null"});
    EXPECT_EQ(1, r.exit);
    EXPECT_EQ(0u, r.err.find("quillframe: /dev/null: status ")) << r.err;
}

// Input that is not a regular file is copied before it is read; an endless
// one stops at the input limit instead of filling the disk, and the copy
// goes with the run. Should the limit ever break, the run still ends: no
// file it writes may pass 64 times the limit (the host dies of SIGXFSZ),
// and it is killed at a deadline, failing the test either way.
TEST(HostInput, AnEndlessSourceStopsAtTheInputLimit)
{
    const std::string cells = readFile(kCells);
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string shown;
    };
    const Case cases[] = {
        {{"/dev/zero", "--input-limit", "1048576"}, "", "/dev/zero"},
        {{"-", "--input-limit", std::to_string(cells.size() - 1)}, cells, "standard input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempDir tmp;
        HostCall call;
        call.args = c.args;
        call.input = c.input;
        call.pipeInput = !c.input.empty();
        call.env = {"TMPDIR=" + tmp.path()};
        call.deadlineSeconds = 120;
        call.fileSizeCap = 64ull << 20;
        HostRun r = runHost(call);
        EXPECT_EQ(0, r.signal);
        EXPECT_EQ(1, r.exit);
        EXPECT_EQ("quillframe: " + c.shown + ": more than " + c.args[2] +
                      " bytes of input; --input-limit raises the limit\n",
                  r.err);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(std::vector<std::string>(), tmp.names());
    }

    // Input of exactly the limit is read whole.
    HostCall call;
    call.args = {"-", "--input-limit", std::to_string(cells.size())};
    call.input = cells;
    call.pipeInput = true;
    HostRun r = runHost(call);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_EQ(kCellsText, r.out);

    r = host({"-", "--input-limit", "x"});
    EXPECT_EQ(2, r.exit);
}

// A Word package whose header part shares its data with another member:
// the package budget refuses to inflate it, so the document's text stops
// short of the header.
std::string docxWithHeader(bool shared)
{
    const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string header =
        "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:p><w:r><w:t>Head</w:t></w:r></w:p></w:hdr>";
    ziptest::ZipBuilder zip;
    zip.add("[Content_Types].xml",
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/"
            "vnd.openxmlformats-package.relationships+xml\"/>"
            "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>")
        .add("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                            "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                                rels +
                                "/officeDocument\" Target=\"word/document.xml\"/></Relationships>")
        .add("word/_rels/document.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
             "relationships\"><Relationship Id=\"rIdH\" Type=\"" +
                 rels + "/header\" Target=\"header1.xml\"/></Relationships>")
        .add("word/document.xml",
             "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
             "main\" xmlns:r=\"" +
                 rels +
                 "\"><w:body><w:p><w:r><w:t>Body</w:t></w:r></w:p><w:sectPr><w:headerReference "
                 "w:type=\"default\" r:id=\"rIdH\"/></w:sectPr></w:body></w:document>");
    if (shared)
        zip.addShared({"word/header1.xml", "word/header2.xml"}, header);
    else
        zip.add("word/header1.xml", header);
    return zip.bytes();
}

// Text that a budget cut is printed as far as it goes, and standard error
// names the page, part or sheet where it stopped, with or without --log;
// the exit status stays the extraction's. A whole document says nothing.
TEST(HostCuts, StandardErrorSaysWhereTheTextStopped)
{
    TempDir dir;
    const std::string cut = dir.write("cut.docx", docxWithHeader(true));
    const std::string whole = dir.write("whole.docx", docxWithHeader(false));
    HostRun r = host({cut});
    EXPECT_EQ(0, r.exit);
    EXPECT_EQ("Body\n", r.out);
    EXPECT_EQ("quillframe: " + cut +
                  ": text cut: Part word/header1.xml of the package decodes to too much.\n",
              r.err);
    // With a log as well, the same line (and where the log went).
    r = host({cut, "--log", dir.file("cut.log")});
    EXPECT_EQ(0, r.exit);
    EXPECT_EQ(1, countOf(r.err, "text cut: Part word/header1.xml")) << r.err;
    r = host({whole});
    EXPECT_EQ(0, r.exit);
    EXPECT_NE(std::string::npos, r.out.find("Head")) << r.out;
    EXPECT_EQ("", r.err);

    // The cut document embedded in another: the line says so and names the
    // engine and the level.
    const std::string ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/"
                           "main\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/"
                           "2006/relationships\" xmlns:v=\"urn:schemas-microsoft-com:vml\" "
                           "xmlns:o=\"urn:schemas-microsoft-com:office:office\"";
    ziptest::ZipBuilder outer;
    outer
        .add("[Content_Types].xml",
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/"
             "vnd.openxmlformats-package.relationships+xml\"/>"
             "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
             "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>")
        .add("_rels/.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
             "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats."
             "org/officeDocument/2006/relationships/officeDocument\" "
             "Target=\"word/document.xml\"/></Relationships>")
        .add("word/_rels/document.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
             "relationships\"><Relationship Id=\"rIdA\" Type=\"http://schemas.openxmlformats."
             "org/officeDocument/2006/relationships/package\" "
             "Target=\"embeddings/inner.docx\"/></Relationships>")
        .add("word/document.xml",
             "<w:document " + ns +
                 "><w:body><w:p><w:r><w:t>Outer</w:t></w:r></w:p><w:p><w:r><w:object><v:shape "
                 "id=\"sA\"/><o:OLEObject Type=\"Embed\" ProgID=\"Word.Document.12\" "
                 "ShapeID=\"sA\" r:id=\"rIdA\"/></w:object></w:r></w:p></w:body></w:document>")
        .add("word/embeddings/inner.docx", docxWithHeader(true));
    const std::string nested = dir.write("outer.docx", outer.bytes());
    r = host({nested, "--option", "1000"});
    EXPECT_EQ(0, r.exit);
    EXPECT_NE(std::string::npos, r.out.find("Body")) << r.out;
    EXPECT_EQ("quillframe: " + nested +
                  ": text cut in an embedded docx document (level 1): Part word/header1.xml of "
                  "the package decodes to too much.\n",
              r.err);

    // A spreadsheet whose repeated rows pass the repeat budget: its text so
    // far is printed, and the call answers the cut at a limit.
    const std::string bomb = filterFixture("odf/tests/fixtures/bomb_rows.ods");
    r = host({bomb, "-o", dir.file("bomb.txt")});
    EXPECT_EQ(1, r.exit);
    EXPECT_EQ("quillframe: " + bomb +
                  ": text cut: Sheet 1 stopped at the document's repeat budget (8388608 "
                  "characters of repeated cells and rows); the text so far is kept.\n"
                  "quillframe: " +
                  bomb + ": status 3005: output cut at the size limit\n",
              r.err);
    EXPECT_GT(readFile(dir.file("bomb.txt")).size(), 8000000u);
}

// A document whose XML breaks prints the text read before the break;
// standard error names the part, line and column, then the damaged file's
// status, and the exit status is a failure's.
TEST(HostCuts, DamageIsToldWhereItIs)
{
    TempDir dir;
    const std::string abiword = filterFixture("odf/tests/fixtures/abiword_damaged.odt");
    HostRun r = host({abiword});
    EXPECT_EQ(1, r.exit);
    EXPECT_EQ("Minutes of the meeting\nThe committee met on Monday.\nThree members sent their "
              "apologies.\nBudget\nThe budget was approved without changes.\nNext steps Ann "
              "1900-00-00\n",
              r.out);
    EXPECT_EQ("quillframe: " + abiword +
                  ": damaged: Part content.xml is damaged at line 19, column 190: End tag "
                  "'text:h' does not match the start tag 'office:annotation'. The text before "
                  "the damage is kept.\n"
                  "quillframe: " +
                  abiword + ": status 3002: not this filter's format, or damaged\n",
              r.err);
    // Into a file: the text is there too.
    r = host({abiword, "-o", dir.file("out.txt")});
    EXPECT_EQ(1, r.exit);
    EXPECT_EQ(0u, readFile(dir.file("out.txt")).find("Minutes of the meeting\n"));
}

// A break after which nothing would have been read as text costs no text:
// the text is printed whole, standard error says where the damage is as a
// warning, and the exit status is a success's.
TEST(HostCuts, DamageThatCostsNoTextIsAWarning)
{
    const std::string padded = filterFixture("odf/tests/fixtures/padded.ods");
    HostRun r = host({padded});
    EXPECT_EQ(0, r.exit);
    EXPECT_EQ("P\n\"kept\"\n", r.out);
    EXPECT_EQ("quillframe: " + padded +
                  ": warning: Part content.xml is damaged at line 1, column 645: Invalid Unicode "
                  "character: U+0000. Nothing after it is read as text: no text is lost.\n",
              r.err);
    // A part that ends inside its document element is cut short: the rest
    // of it is missing.
    const std::string broken = filterFixture("odf/tests/fixtures/broken.ods");
    r = host({broken});
    EXPECT_EQ(1, r.exit);
    EXPECT_EQ("\n", r.out);
    EXPECT_EQ("quillframe: " + broken +
                  ": damaged: Part content.xml is damaged at line 1, column 459: End tag "
                  "'office:body' does not match the start tag 'table:table'. The text before the "
                  "damage is kept.\nquillframe: " +
                  broken + ": status 3002: not this filter's format, or damaged\n",
              r.err);
}

TEST(HostOutput, DashReadsStandardInputAndWritesStandardOutput)
{
    TempDir dir;
    HostCall c;
    c.args = {"-", "-o", "-"};
    c.input = readFile(kCells);
    HostRun r = runHost(c);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_EQ(kCellsText, r.out);

    c.args = {"-", "-o", dir.file("out.txt"), "--page", "1"};
    r = runHost(c);
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_EQ(kCellsText.substr(0, kCellsText.find("\n\n") + 1), readFile(dir.file("out.txt")));

    c.args = {"-"};
    c.input = "";
    r = runHost(c);
    EXPECT_EQ(1, r.exit);
    EXPECT_EQ(0u, r.err.find("quillframe: standard input: status ")) << r.err;
}

// Messages say why, in the system's words, before any filter runs.
TEST(HostMessages, InputsAndOutputsThatCannotBeUsed)
{
    TempDir dir;
    dir.openToAll();
    const std::string missing = dir.file("missing.xls");
    const std::string folder = dir.file("folder");
    std::filesystem::create_directory(folder);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{missing}, "quillframe: " + missing + ": No such file or directory\n"},
        {{folder}, "quillframe: " + folder + ": Is a directory\n"},
        {{kCells, "-o", dir.file("none/out.txt")},
         "quillframe: " + dir.file("none/out.txt") + ": No such file or directory\n"},
        {{kCells, "-o", folder}, "quillframe: " + folder + ": Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        HostRun r = host(c.args);
        EXPECT_EQ(1, r.exit);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
    }
    EXPECT_FALSE(exists(dir.file("none")));

    HostRun r = host({kCells, "--charset", "NOSUCH"});
    EXPECT_EQ(2, r.exit);
    EXPECT_EQ("quillframe: unknown character set NOSUCH\nTry 'quillframe --help'.\n", r.err);
}

// A filter that cannot be loaded is named, with the system's reason.
TEST(HostMessages, APlugInThatCannotBeLoadedIsNamedWithTheReason)
{
    TempDir dir;
    const std::string text = dir.write("plain.txt", "plain text\n");
    for (const std::string& folder : {dir.file("missing"), dir.path()}) {
        SCOPED_TRACE(folder);
        HostCall c;
        c.args = {text};
        c.env = {"QUILLFRAME_FILTER_DIR=" + folder};
        HostRun r = runHost(c);
        EXPECT_EQ(1, r.exit);
        EXPECT_EQ("", r.out);
        EXPECT_EQ("quillframe: " + text + ": the filter " + folder +
                      "/libvyr_txtext.so cannot be loaded: " + folder +
                      "/libvyr_txtext.so: cannot open shared object file: No such file or "
                      "directory\n",
                  r.err);
    }
}

// A log that cannot be written is an error, told before any filter runs.
TEST(HostLog, ALogThatCannotBeWrittenIsAnError)
{
    TempDir dir;
    const std::string log = dir.file("none/x.log");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{kCells, "--log", log},
          std::vector<std::string>{kCells, "--log=" + log, "-o", dir.file("out.txt")}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        HostRun r = host(args);
        EXPECT_EQ(1, r.exit);
        EXPECT_EQ("", r.out);
        EXPECT_EQ("quillframe: " + log + ": No such file or directory\n", r.err);
        EXPECT_FALSE(exists(dir.file("out.txt")));
    }
}

TEST(HostMessages, PermissionDenied)
{
    TempDir dir;
    dir.openToAll();
    const std::string locked = dir.write("locked.xls", readFile(kCells));
    chmod(locked.c_str(), 0);
    const std::string shut = dir.file("shut");
    std::filesystem::create_directory(shut);
    chmod(shut.c_str(), 0555);
    const std::string readable = dir.write("open.xls", readFile(kCells));
    chmod(readable.c_str(), 0644);
    HostCall c;
    c.asNobody = runsAsRoot();
    c.args = {locked};
    HostRun r = runHost(c);
    if (r.exit == 126 || r.exit == 127)
        GTEST_SKIP() << "the unprivileged user cannot run the host here";
    EXPECT_EQ(1, r.exit);
    EXPECT_EQ("quillframe: " + locked + ": Permission denied\n", r.err);
    c.args = {readable, "-o", shut + "/out.txt"};
    r = runHost(c);
    EXPECT_EQ(1, r.exit);
    EXPECT_EQ("quillframe: " + shut + "/out.txt: Permission denied\n", r.err);
}

TEST(HostPages, CountOnlyAndPagesThatDoNotExist)
{
    const std::string book = filterFixture("xlsx/tests/fixtures/three_sheets.xlsx");
    HostRun r = host({book, "--page", "0"});
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_EQ("pages: 3\n", r.out);
    EXPECT_EQ("", r.err);

    r = host({book, "--page", "9"});
    EXPECT_EQ(1, r.exit);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("quillframe: " + book + ": page 9 of 3 does not exist\n", r.err);

    r = host({book, "--page", "2"});
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_NE("", r.out);

    TempDir dir;
    const std::string text = dir.write("plain.txt", "plain text\n");
    for (const char* page : {"0", "1"}) {
        r = host({text, "--page", page});
        EXPECT_EQ(1, r.exit);
        EXPECT_EQ("quillframe: " + text + ": this format has no pages\n", r.err);
    }
}

// The log goes where --log says, else beside the output file, else into the
// current folder, and standard error says where.
TEST(HostLog, WhereTheLogGoes)
{
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string log;
    } cases[] = {
        {{kCells, "--log", "run.log"}, "run.log"},
        {{"--log=named.log", kCells, "-o", "out.txt"}, "named.log"},
        {{kCells, "-o", "out.txt", "--log"}, "out.txt.xls.log"},
        {{kCells, "--log"}, "cells.xls.xls.log"},
        {{"--log", kCells}, "cells.xls.xls.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        HostRun r = host(c.args, dir.path());
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ("quillframe: log written to " + c.log + "\n", r.err);
        EXPECT_NE("", readFile(dir.file(c.log)));
        std::filesystem::remove(dir.file(c.log));
    }
}

// Password-protected workbooks (RC4, CryptoAPI, XOR) with a log beside
// their output.
TEST(HostLog, ProtectedWorkbooksWithALog)
{
    const std::string rc4 = filterFixture("xls/tests/fixtures/encrypted.xls");
    const std::string crypt = std::string(QF_SOURCE_DIR) + "/olecomp/tests/fixtures/crypt/";
    struct Case {
        std::string file, password;
    } cases[] = {
        {rc4, "fixture"},
        {filterFixture("xls/tests/fixtures/cells_rc4.xls"), "Cells pw"},
        {filterFixture("xls/tests/fixtures/cells_capi.xls"), "Cells pw"},
        {crypt + "xls_xor.xls", "xorpass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        HostRun r = host({c.file, "--password", c.password, "-o", "out.txt", "--log"}, dir.path());
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ("quillframe: log written to out.txt.xls.log\n", r.err);
        EXPECT_NE("", readFile(dir.file("out.txt")));
        EXPECT_NE("", readFile(dir.file("out.txt.xls.log")));
    }
    TempDir dir;
    host({rc4, "--password", "fixture", "-o", "out.txt", "--log"}, dir.path());
    EXPECT_EQ("\"Secret\"\n\"Top secret\",42\n\"Second line\"\n", readFile(dir.file("out.txt")));
}

// Embedded documents have somewhere to write in both modes; on standard
// output their texts follow the document's own.
TEST(HostEmbedded, ChildTextsOnStandardOutputAndBesideTheOutputFile)
{
    TempDir dir;
    const std::string doc = filterFixture("docx/tests/fixtures/embedded.docx");
    HostRun r = host({doc, "--option", "1000"});
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_EQ("", r.err);
    const size_t after = r.out.find("After"), cell = r.out.find("cell");
    EXPECT_NE(std::string::npos, after) << r.out;
    EXPECT_NE(std::string::npos, cell) << r.out;
    EXPECT_LT(after, cell);
    EXPECT_EQ(std::string::npos, r.out.find("\xEF\xBB\xBF"));

    r = host({doc, "--option", "1000", "-o", "out.txt"}, dir.path());
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_EQ(std::string::npos, readFile(dir.file("out.txt")).find("cell"));
    EXPECT_NE(std::string::npos, readFile(dir.file("out.txt.docx1-0.txt")).find("cell"));

    // Nested children come after their parent, in document order.
    r = host({fixture("nested.docx"), "--option", "1000"});
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_EQ("level 0\n\n\nlevel 1\n\n\nlevel 2\nlevel 2\nlevel 1\n\n\nlevel 2\nlevel 2\n", r.out);
}

// Objects whose text goes on inside the document's (0x5000), or follows it
// in the same output (attachments): one mark at the start under --bom, and
// no report for an object that went well.
TEST(HostEmbedded, InlineChildTextsKeepOneMarkAndReportOnlyFailures)
{
    struct {
        const char* file;
        const char* option;
        const char* text;
    } cases[] = {
        {"awj/tests/fixtures/embedded.cwj", "5000", "embedded words"},
        {"awj/tests/fixtures/embedded.awj", "5000", "embedded words"},
        {"pdf/tests/fixtures/embed_files.pdf", "1000", "Second attached file"},
        {"msg/tests/fixtures/html_rtf_plain.msg", "0", "HTML body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        HostRun r = host({filterFixture(c.file), "--option", c.option, "--bom"});
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ("", r.err);
        EXPECT_NE(std::string::npos, r.out.find(c.text)) << r.out;
        EXPECT_EQ(1, countOf(r.out, "\xEF\xBB\xBF")) << r.out;
        EXPECT_EQ(0u, r.out.find("\xEF\xBB\xBF"));
    }
}

// A package that embeds the next level twice, 31 levels deep: the call hands
// on a bounded number of embedded documents and the rest are refused. Every
// object the walk meets is charged before its part is written out, also one
// whose child output cannot be named deep down (the names grow with the
// depth), so at most 1,000 children write an output of their own.
TEST(HostEmbedded, DoublingPackageStopsAtTheCallsBudget)
{
    TempDir dir;
    HostRun r =
        host({fixture("doubling.docx"), "--option", "9000", "-o", "out.txt", "--log", "log.txt"},
             dir.path());
    EXPECT_EQ(1, r.exit);
    EXPECT_NE(std::string::npos, r.err.find("status 4003")) << r.err;
    EXPECT_NE(std::string::npos,
              readFile(dir.file("log.txt")).find("budget of 1000 embedded documents"));
    const size_t children = dir.names().size() - 2; // out.txt and log.txt
    EXPECT_LE(children, 1000u);
    EXPECT_GE(children, 256u);
}

// Drawings get a line end between their texts unless --separator says
// otherwise; a spreadsheet keeps its comma.
TEST(HostSeparator, DrawingTextsAreNotGlued)
{
    const std::string dxf = fixture("drawing.dxf");
    const std::string dwg2007 = filterFixture("dwg/tests/fixtures/order.dwg");
    const std::string dwg2000 = filterFixture("dwg/tests/fixtures/r2000_basic.dwg");
    struct Case {
        std::vector<std::string> args;
        std::string want;
    } cases[] = {
        {{dxf}, "Foundation plan revision seventeen\nStructural notes\n"},
        {{dxf, "--crlf"}, "Foundation plan revision seventeen\r\nStructural notes"},
        {{dxf, "--separator", "|"}, "Foundation plan revision seventeen|Structural notes\n"},
        {{dxf, "--separator", "\\t"}, "Foundation plan revision seventeen\tStructural notes\n"},
        {{dwg2007}, "C2\nA0\nB5\n"},
        {{dwg2000}, "first line\nsame line\nlower\ncaf\xC3\xA9 \xC2\xB0\n"},
        {{kCells, "--page", "2"}, "\"Offset\"\n\n\n\n\"row three\"\n"},
        {{kCells, "--separator", ";"},
         "\"Cells\"\n\"alpha\";;\"gamma\"\n1.5;2;3\n-5;123.45;12345678.9;\"1,234.50\"\n1;"
         "\"#DIV/0!\";\"concat\"\n\"He said \\\"hi\\\"\";\"line1 line2\"\n\n\"Offset\"\n\n\n\n"
         "\"row three\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        HostRun r = host(c.args);
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ(c.want, r.out);
    }
    EXPECT_EQ(kCellsText, host({kCells}).out);
    HostRun bad = host({dxf, "--separator", "ab"});
    EXPECT_EQ(2, bad.exit);
}

// Stopped by a signal, the host leaves nothing in the temporary folder.
TEST(HostCleanup, SignalsRemoveThePrivateFolder)
{
    struct Case {
        int sig;
        std::vector<std::string> args;
        bool holdInput;
    } cases[] = {
        {SIGTERM, {fixture("doubling.docx"), "--option", "9000", "-o", "out.txt"}, false},
        {SIGINT, {fixture("doubling.docx"), "--option", "9000"}, false},
        {SIGINT, {"-"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sig);
        TempDir tmp, work;
        HostCall call;
        call.args = c.args;
        call.cwd = work.path();
        call.holdInput = c.holdInput;
        call.env = {"TMPDIR=" + tmp.path()};
        RunningHost running(call);
        // Waits until the host has files of its own in the folder.
        bool started = false;
        for (int i = 0; i < 6000 && !started; ++i) {
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(tmp.path(), ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file(ec))
                    started = true;
            if (!started)
                usleep(10000);
            if (waitpid(running.pid(), nullptr, WNOHANG) != 0)
                break;
        }
        ASSERT_TRUE(started);
        kill(running.pid(), c.sig);
        HostRun r = running.finish();
        EXPECT_EQ(c.sig, r.signal) << r.err;
        EXPECT_EQ(std::vector<std::string>(), tmp.names());
    }
}

TEST(HostHelp, EndsWithTheStatusTable)
{
    HostRun r = host({"--help"});
    EXPECT_EQ(0, r.exit);
    EXPECT_EQ(0u, r.out.find("usage: quillframe FILE [options]\n"));
    for (const char* line :
         {"--separator CHAR", "--crlf", "--bom", "--log [LOGFILE]", "without a byte-order mark",
          "2 extracts the attachments of mail messages", "(\"FILE: damaged: ...\")",
          "\nStatus codes:\n", "    22  input cannot be opened\n",
          "  3001  password protected (no or wrong password)\n"})
        EXPECT_NE(std::string::npos, r.out.find(line)) << line;
    const std::string last = "  6005  a limit was reached\n";
    EXPECT_EQ(r.out.size() - last.size(), r.out.rfind(last));
    EXPECT_EQ(1, countOf(r.out, "  4003  "));
}

// ./quillframe.sh starts the built host at once unless a source or build
// file changed since the last build: new build folders and outputs at the
// top of the tree do not count, with git or without it (a tarball).
TEST(HostScript, OnlySourcesAndBuildFilesStartABuild)
{
    namespace fs = std::filesystem;
    const bool haveGit = std::system("git --version >/dev/null 2>&1") == 0;
    for (bool withGit : {false, true}) {
        if (withGit && !haveGit)
            continue;
        SCOPED_TRACE(withGit ? "git checkout" : "tree without git");
        TempDir tree;
        const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
        auto put = [&](const std::string& name, const std::string& bytes, bool exec = false) {
            fs::create_directories(fs::path(tree.file(name)).parent_path());
            tree.write(name, bytes);
            if (exec)
                chmod(tree.file(name).c_str(), 0755);
        };
        put("quillframe.sh", readFile(std::string(QF_SOURCE_DIR) + "/quillframe.sh"), true);
        put("CMakeLists.txt", "project(x)\n");
        put("common/src/a.cpp", "int a;\n");
        // What a build would run stands in for it: the run says which way
        // the script went.
        put("scripts/setup.sh", "#!/bin/sh\necho build\nexit 3\n", true);
        put("build/bin/quillframe", "#!/bin/sh\necho host \"$@\"\n", true);
        for (const char* f : {"quillframe.sh", "CMakeLists.txt", "common/src/a.cpp",
                              "scripts/setup.sh", "build/bin/quillframe"})
            fs::last_write_time(tree.file(f), old);
        if (withGit) {
            ASSERT_EQ(0, std::system(("cd '" + tree.path() +
                                      "' && git init -q && git add quillframe.sh CMakeLists.txt "
                                      "common scripts")
                                         .c_str()));
        }
        put("build/.quillframe-built", "");
        fs::last_write_time(tree.file("build/.quillframe-built"), old + std::chrono::minutes(1));

        auto run = [&]() {
            const std::string cmd = "bash '" + tree.file("quillframe.sh") + "' x.doc 2>&1";
            FILE* p = popen(cmd.c_str(), "r");
            std::string out;
            char buf[256];
            for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
                out.append(buf, n);
            if (p)
                pclose(p);
            return out;
        };
        EXPECT_EQ("host x.doc\n", run());
        put("build2/CMakeCache.txt", "");
        put("build2/bin/quillframe", "");
        put("out.txt", "text\n");
        put("samples-out/x.txt", "text\n");
        if (!withGit)
            fs::remove_all(tree.file("samples-out")); // without git any folder may hold sources
        EXPECT_EQ("host x.doc\n", run());
        tree.write("common/src/a.cpp", "int a = 1;\n");
        EXPECT_EQ("build\n", run());
    }
}

// The README's CMake steps run the tests in a folder of their own:
// ./quillframe.sh configures build/ without them. Mail attachments are
// explained where the option words are.
TEST(HostReadme, CMakeStepsAndOptionWords)
{
    const std::string readme = readFile(std::string(QF_SOURCE_DIR) + "/README.md");
    const size_t from = readme.find("## Building with CMake");
    ASSERT_NE(std::string::npos, from);
    const std::string section = readme.substr(from, readme.find("\n## ", from + 1) - from);
    const std::string configure = "cmake -S . -B ";
    int configured = 0;
    for (size_t at = section.find(configure); at != std::string::npos;
         at = section.find(configure, at + 1)) {
        const size_t start = at + configure.size();
        const std::string folder =
            section.substr(start, section.find_first_of(" \n", start) - start);
        EXPECT_NE("build", folder);
        EXPECT_NE(std::string::npos, section.find("ctest --test-dir " + folder)) << folder;
        ++configured;
    }
    EXPECT_LT(0, configured);
    EXPECT_NE(std::string::npos, readme.find("`--option1 2`")) << "mail attachments";
}

// Latin-1 bytes of UTF-8 text, '?' for each character Latin-1 lacks.
std::string latin1Of(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (size_t k = 1; k < len && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += cp <= 0xFF ? static_cast<char>(cp) : '?';
        i += len;
    }
    return out;
}

std::string withoutLeadingEnds(const std::string& s)
{
    return s.substr(std::min(s.find_first_not_of('\n'), s.size()));
}

// The text of a file in a set, through the dispatcher in this process as a
// host calls it: LF line ends, without the byte-order mark.
std::string textIn(const std::string& file, const char* set)
{
    TempDir dir;
    TEXTINFO_V5 ti;
    std::memset(&ti, 0, sizeof ti);
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", set);
    ti.Option = QF_OPT_LINEEND_3;
    ti.Option1 = 0x10000;
    const std::string out = dir.file("out.txt");
    const int st = VYR_GetText_V5(file.c_str(), out.c_str(), &ti, nullptr);
    EXPECT_EQ(0, st) << file << " in " << set;
    const std::string text = readFile(out);
    return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
}

// A character the output set lacks comes out the same way from every
// filter, whatever name the set goes by: '?' in Latin-1, the geta mark in
// Shift_JIS.
TEST(HostCharsets, OneSubstituteForEachSetInEveryFilter)
{
    TempDir dir;
    const std::string words = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC";
    // Each file with the number of characters of its text that Shift_JIS
    // lacks, as python3's cp932 codec counts them: the letters é, and also
    // € (book5.xls, cp1252.msg), the en dash (cp1252.msg), ß à ä ö ü
    // (plain_qp.eml) and the replacement character the slide-show filter
    // writes for a character it cannot read (show.shw).
    const struct {
        std::string file;
        int lacking;
    } files[] = {
        {dir.write("words.txt", words + "\n"), 1},
        {dir.write("words.html", "<html><head><meta charset=utf-8></head><body><p>" + words +
                                     "</p></body></html>\n"),
         1},
        {filterFixture("doc/tests/fixtures/complex.doc"), 2},
        {filterFixture("xlsx/tests/fixtures/cells_tree.xlsx"), 1},
        {filterFixture("pdf/tests/fixtures/accents.pdf"), 7},
        {filterFixture("lotus/tests/fixtures/basic.123"), 1},
        {filterFixture("xls/tests/fixtures/book5.xls"), 2},
        {filterFixture("ppt/tests/fixtures/writer.ppt"), 4},
        {filterFixture("shw/tests/fixtures/show.shw"), 2},
        {filterFixture("dwg/tests/fixtures/r2000_basic.dwg"), 1},
        {filterFixture("eml/tests/fixtures/plain_qp.eml"), 6},
        {filterFixture("msg/tests/fixtures/cp1252.msg"), 5},
    };
    const std::string geta = "\x81\xAC";
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string u8 = textIn(f.file, "UTF-8");
        ASSERT_NE(std::string::npos, u8.find("\xC3\xA9")) << u8;
        for (const char* set : {"ISO-8859-1", "latin1", "ISO8859-1", "l1"})
            EXPECT_EQ(latin1Of(u8), textIn(f.file, set)) << set;
        const std::string sjis = textIn(f.file, "WINDOWS31J");
        // Every character the set lacks stands as one geta mark, and no
        // text holds a geta mark of its own.
        EXPECT_EQ(0, countOf(u8, "\xE3\x80\x93")) << u8;
        EXPECT_EQ(f.lacking, countOf(sjis, geta)) << sjis;
        EXPECT_EQ(std::string::npos, sjis.find("caf\x81\x40")) << sjis;
        for (const char* set : {"Shift_JIS", "sjis", "cp932"})
            EXPECT_EQ(sjis, textIn(f.file, set)) << set;
    }
    EXPECT_EQ("caf" + geta + " \x93\xFA\x96\x7B\n", textIn(files[0].file, "Shift_JIS"));
    // The host names the set as the library does.
    EXPECT_EQ("caf\xE9 ??\n", host({files[0].file, "--charset", "latin1"}).out);
    EXPECT_EQ("caf" + geta + " \x93\xFA\x96\x7B\n", host({files[0].file, "--charset", "sjis"}).out);
}

// The default language steers the detection of a page's or a text's
// character set; a language the library does not know is a usage error.
TEST(HostLanguages, TheDefaultLanguageSteersDetection)
{
    TempDir dir;
    const std::string page =
        dir.write("latin1.html", "<html><body><p>Caf\xE9 d\xE9j\xE0 vu</p></body></html>\n");
    const std::string cafe = "Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{page}, std::vector<std::string>{page, "--lang", "English"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        HostRun r = host(args);
        EXPECT_EQ(0, r.exit) << r.err;
        EXPECT_EQ(cafe, withoutLeadingEnds(r.out));
    }
    // Two common kanji that could be Latin-1 letters too.
    const std::string keizai = dir.write("keizai.txt", "\x8C\x6F\x8D\xCF\n");
    HostRun r = host({keizai, "--lang", "Japanese"});
    EXPECT_EQ(0, r.exit) << r.err;
    EXPECT_EQ("\xE7\xB5\x8C\xE6\xB8\x88\n", r.out);
    EXPECT_EQ("\xE7\xB5\x8C\xE6\xB8\x88\n", host({keizai, "--lang", "japanese"}).out);
    // Latin-1 text is read as windows-1252: 8C is the OE ligature there
    EXPECT_EQ("\xC5\x92o\xC2\x8D\xC3\x8F\n", host({keizai, "--lang", "English"}).out);

    for (const char* lang : {"Klingon", "Japan", "-"}) {
        SCOPED_TRACE(lang);
        r = host({page, "--lang", lang});
        EXPECT_EQ(2, r.exit);
        EXPECT_EQ(std::string("quillframe: unknown language ") + lang +
                      " (English, Japanese, Simplified Chinese, Traditional Chinese or "
                      "Korean)\nTry 'quillframe --help'.\n",
                  r.err);
    }
}

} // namespace
