// quillframe: prints the text, one page, the properties or the format of a
// document by calling the dispatcher's public entries as a host program does.
#include "texts.h"
#include "vyr_comm.h"
#include "vyr_property_slots.h"
#include "vyr_protocol.h"
#include "vyr_txif.h"
#include "workdir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace {

using namespace quillframe;

const char kUsage[] =
    "usage: quillframe FILE [options]\n"
    "\n"
    "Prints the text of FILE on standard output; FILE - is standard input.\n"
    "\n"
    "options:\n"
    "  -o, --output FILE   write the text to FILE instead of standard output (-o -\n"
    "                      is standard output)\n"
    "  --charset NAME      output character set (default UTF-8); a character it\n"
    "                      cannot hold is written as the set's substitute: the\n"
    "                      geta mark where the set has one, else ?\n"
    "  --crlf              CR LF line ends instead of LF\n"
    "  --bom               UTF-8 text begins with a byte-order mark\n"
    "  --separator CHAR    what stands between two texts of a drawing or two cells\n"
    "                      of a spreadsheet: \\n, \\t or one ASCII character (sets\n"
    "                      option 2000000). Without it drawings (DWG, DXF, IGES)\n"
    "                      get a line end between texts, and spreadsheets keep\n"
    "                      their comma\n"
    "  --lang NAME         default document language: English, Japanese,\n"
    "                      Simplified Chinese, Traditional Chinese or Korean\n"
    "                      (or en, jp, cn, tw, ko); it chooses the character\n"
    "                      set of 8-bit text that does not name its own\n"
    "  --big-endian        16- and 32-bit output units most significant byte first\n"
    "  --page N            only page, sheet or slide N (counted from 1); with 0\n"
    "                      print only the page count (\"pages: N\")\n"
    "  --password PW       password of a protected document\n"
    "  --properties        print the document properties, one \"name: value\" a line\n"
    "  --info              print the detected format: its strings, id, class,\n"
    "                      version and whether it is encrypted\n"
    "  --option HEX        option word (hexadecimal, 0x optional); 1000 extracts\n"
    "                      embedded objects\n"
    "  --option1 HEX       second option word (hexadecimal, 0x optional; default\n"
    "                      10000: plain text is converted into the output set).\n"
    "                      Bit 2 extracts the attachments of mail messages:\n"
    "                      --option1 10002 gives them with plain text converted\n"
    "  --limit BYTES       cut the output at BYTES bytes of what is printed (sets\n"
    "                      option 400000)\n"
    "  --input-limit BYTES the most a pipe, FIFO, device or standard input may\n"
    "                      give (default 1073741824, 1 GiB); such input is\n"
    "                      copied into a temporary folder first, and one that\n"
    "                      goes on past it ends the run with exit status 1\n"
    "  --log [LOGFILE]     write a log (sets option 10000) to LOGFILE, or else\n"
    "                      beside the output file, or else into the current\n"
    "                      folder; standard error says where it went. A word\n"
    "                      after --log is LOGFILE only when FILE is given too\n"
    "  -h, --help          print this help\n"
    "\n"
    "Output: UTF-8 without a byte-order mark, with LF line ends and a line end\n"
    "after the last line, as other Unix tools print (none is added to a text\n"
    "under --limit). --crlf and --bom give the library's own form: CR LF line\n"
    "ends, the last line as the document has it, the mark. Other character\n"
    "sets are written as the library writes them, with LF line ends unless\n"
    "--crlf or the option word chooses others. The texts of embedded\n"
    "documents (option 1000) follow the document's own text on standard output,\n"
    "one after the other; with -o they are files beside the output, named\n"
    "FILE.<kind><level>-<number>.txt.\n"
    "\n"
    "Exit status: 0 on success, 1 when the extraction fails (the reason, or the\n"
    "status code and its meaning, go to standard error; a text cut at --limit is\n"
    "still printed), 2 for a usage error. Text that one of the library's budgets\n"
    "cut (a page, part or sheet that stops early) is printed as far as it goes,\n"
    "and standard error says where it stopped (\"FILE: text cut: ...\"). A document\n"
    "whose XML breaks prints the text read before the break, standard error says\n"
    "where the damage is (\"FILE: damaged: ...\"), and the status is 3002; where\n"
    "nothing after the break would have been read as text (padding after the end,\n"
    "a note nothing refers to), the text is whole: standard error says where the\n"
    "damage is (\"FILE: warning: ...\") and the exit status is 0.\n"
    "\n"
    "Status codes:\n";

// The codes the entries can answer, in the order of the table in --help.
const int kStatuses[] = {12,   21,   22,   23,   24,   25,   1001, 1002, 1003, 2001, 2002,
                         3000, 3001, 3002, 3003, 3004, 3005, 3006, 3007, 4000, 4001, 4002,
                         4003, 4004, 4005, 4006, 5000, 5001, 5002, 5003, 6005};

constexpr uint32_t kLineEndBits =
    QF_OPT_LINEEND_1 | QF_OPT_LINEEND_2 | QF_OPT_LINEEND_3 | QF_OPT_LINEEND_4 | QF_OPT_LINEEND_5;

// Input that is not a regular file is copied before a filter reads it; an
// endless one (/dev/zero) would otherwise fill the disk.
constexpr uint64_t kDefaultInputLimit = uint64_t(1) << 30;

struct Options {
    const char* file = nullptr;
    const char* output = nullptr; // null or "-": standard output
    const char* charset = "UTF-8";
    const char* lang = "";
    const char* password = nullptr; // never echoed or logged
    const char* logFile = nullptr;
    bool bigEndian = false;
    bool properties = false;
    bool info = false;
    bool log = false;
    bool crlf = false;
    bool bom = false;
    bool hasSeparator = false;
    int16_t separator = 0;
    bool hasPage = false;
    int page = 0;
    uint32_t option = 0;
    uint32_t option1 = 0x10000; // the plain-text filter converts instead of copying bytes
    bool hasLimit = false;
    int64_t limit = 0;
    uint64_t inputLimit = kDefaultInputLimit;
    bool help = false;

    bool toStdout() const { return !output || std::strcmp(output, "-") == 0; }
    bool countOnly() const { return hasPage && page == 0; }
};

struct UsageError {
    std::string message;
};

// Hexadecimal with an optional 0x; the whole text must be the number.
bool parseHex32(const char* s, uint32_t* out)
{
    const char* p = s;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    const char* end = p + std::strlen(p);
    if (p == end)
        return false;
    auto r = std::from_chars(p, end, *out, 16);
    return r.ec == std::errc() && r.ptr == end;
}

// A decimal count from 0 to max; signs, blanks and trailing text are refused.
bool parseCount(const char* s, uint64_t max, uint64_t* out)
{
    const char* end = s + std::strlen(s);
    if (s == end)
        return false;
    auto r = std::from_chars(s, end, *out, 10);
    return r.ec == std::errc() && r.ptr == end && *out <= max;
}

// "\n", "\t" or one ASCII character: the filters take the separator as an
// 8-bit code, and some only ASCII.
bool parseSeparator(const char* s, int16_t* out)
{
    if (std::strcmp(s, "\\n") == 0)
        *out = '\n';
    else if (std::strcmp(s, "\\t") == 0)
        *out = '\t';
    else if (std::strlen(s) == 1 && static_cast<unsigned char>(s[0]) < 0x80 && s[0] != '\0')
        *out = s[0];
    else
        return false;
    return true;
}

Options parseArgs(int argc, char** argv)
{
    Options o;
    bool optionsEnded = false;
    // A word after --log that may yet turn out to be FILE.
    bool logMayBeFile = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            if (o.file)
                throw UsageError{"more than one FILE given"};
            o.file = argv[i];
            logMayBeFile = false;
            continue;
        }
        // The value is never shown in a message: it may be a password.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                throw UsageError{"option " + a + " needs a value"};
            return argv[++i];
        };
        if (a == "--") {
            optionsEnded = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "-o" || a == "--output") {
            o.output = value();
        } else if (a == "--charset") {
            o.charset = value();
            if (std::strlen(o.charset) >= sizeof(TEXTINFO_V5::GroupName) || !*o.charset)
                throw UsageError{"bad --charset name"};
        } else if (a == "--crlf") {
            o.crlf = true;
        } else if (a == "--bom") {
            o.bom = true;
        } else if (a == "--separator") {
            if (!parseSeparator(value(), &o.separator))
                throw UsageError{"bad --separator value (\\n, \\t or one ASCII character)"};
            o.hasSeparator = true;
        } else if (a == "--lang") {
            const char* lang = value();
            const int code = VYR_GetLangCode(lang);
            if (code < 0)
                throw UsageError{std::string("unknown language ") + lang +
                                 " (English, Japanese, Simplified Chinese, Traditional Chinese "
                                 "or Korean)"};
            // The filters compare the library's own spelling.
            o.lang = code > 0 ? VYR_GetLangName(code) : "";
        } else if (a == "--big-endian") {
            o.bigEndian = true;
        } else if (a == "--page") {
            uint64_t n;
            if (!parseCount(value(), INT32_MAX, &n))
                throw UsageError{"bad --page number (a count from 0)"};
            o.hasPage = true;
            o.page = static_cast<int>(n);
        } else if (a == "--password") {
            o.password = value();
        } else if (a == "--properties") {
            o.properties = true;
        } else if (a == "--info") {
            o.info = true;
        } else if (a == "--option") {
            if (!parseHex32(value(), &o.option))
                throw UsageError{"bad --option value (hexadecimal, at most 8 digits)"};
        } else if (a == "--option1") {
            if (!parseHex32(value(), &o.option1))
                throw UsageError{"bad --option1 value (hexadecimal, at most 8 digits)"};
        } else if (a == "--limit") {
            uint64_t n;
            if (!parseCount(value(), INT64_MAX, &n))
                throw UsageError{"bad --limit value (a byte count)"};
            o.hasLimit = true;
            o.limit = static_cast<int64_t>(n);
        } else if (a == "--input-limit") {
            if (!parseCount(value(), INT64_MAX, &o.inputLimit))
                throw UsageError{"bad --input-limit value (a byte count)"};
        } else if (a == "--log") {
            o.log = true;
            if (i + 1 < argc && argv[i + 1][0] != '\0' && argv[i + 1][0] != '-') {
                o.logFile = argv[++i];
                logMayBeFile = !o.file;
            }
        } else if (a.compare(0, 6, "--log=") == 0) {
            o.log = true;
            o.logFile = argv[i] + 6;
            if (!*o.logFile)
                throw UsageError{"--log= needs a file name"};
        } else {
            throw UsageError{"unknown option " + a};
        }
    }
    if (o.help)
        return o;
    if (o.option & QF_OPT_LOG)
        o.log = true;
    if (!o.file && logMayBeFile) {
        o.file = o.logFile;
        o.logFile = nullptr;
    }
    if (!o.file)
        throw UsageError{"no FILE given"};
    if (o.info + o.properties + o.hasPage > 1)
        throw UsageError{"--info, --properties and --page exclude each other"};
    return o;
}

// What detection named the input, for a format no filter reads ("AutoCAD
// 2013 DWG"); empty when it named nothing.
std::string detectedFormat(const char* input)
{
    if (!input)
        return std::string();
    VYR_FILEINFO info;
    static VYR_DTCTINFO detail; // 1 KiB: kept off the stack
    std::memset(&detail, 0, sizeof detail);
    if (VYR_GetFileDtctInfo(input, &info, &detail) != QF_OK)
        return std::string();
    return std::string(info.DocFormat, strnlen(info.DocFormat, sizeof info.DocFormat));
}

// input: the file the entry read, so that a format no filter reads is named.
int failure(const std::string& file, int status, const char* input = nullptr)
{
    // A filter that is there but cannot be loaded is no missing format.
    const char* load = status == QF_ERR_NO_FILTER ? VYR_GetLoadFailure() : "";
    const std::string format =
        status == QF_ERR_NO_FILTER && !(load && *load) ? detectedFormat(input) : std::string();
    if (load && *load)
        std::fprintf(stderr, "quillframe: %s: %s\n", file.c_str(), load);
    else if (!format.empty())
        std::fprintf(stderr, "quillframe: %s: status %d: %s (%s)\n", file.c_str(), status,
                     qf_StatusText(status), format.c_str());
    else
        std::fprintf(stderr, "quillframe: %s: status %d: %s\n", file.c_str(), status,
                     qf_StatusText(status));
    return 1;
}

int systemFailure(const std::string& what, int err)
{
    std::fprintf(stderr, "quillframe: %s: %s\n", what.c_str(), std::strerror(err));
    return 1;
}

int inputTooLarge(const std::string& what, uint64_t limit)
{
    std::fprintf(stderr,
                 "quillframe: %s: more than %llu bytes of input; --input-limit raises the limit\n",
                 what.c_str(), static_cast<unsigned long long>(limit));
    return 1;
}

// Whether the converter knows the set: an unknown one would otherwise come
// back from the filter as a status about the output stream.
bool knownCharset(const char* name)
{
    static CCONV_ENCODE state; // 4 KiB: kept off the stack
    std::memset(&state, 0, sizeof state);
    CCONV_DSTOPTION opt;
    std::memset(&opt, 0, sizeof opt);
    opt.One = 1;
    if (cconvInitConvert(&state, &opt, name) != 0)
        return false;
    cconvTermConvert(&state);
    return true;
}

// The name the filters compare for the set, whatever alias the user gave:
// latin1 behaves as ISO-8859-1 everywhere.
const char* libraryCharset(const char* name)
{
    static char buf[sizeof(TEXTINFO_V5::GroupName)];
    return VYR_GetGroupName(name, buf, sizeof buf) > 0 ? buf : name;
}

bool isUtf8(const char* set)
{
    return VYR_stricmp(set, "UTF-8") == 0;
}

// The input as the library reads it: a regular file by its path; a pipe,
// FIFO or device read once into the work folder, as standard input is.
// Empty after a message.
std::string openInput(const std::string& path, uint64_t limit, WorkDir& work)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        systemFailure(path, errno);
        return std::string();
    }
    struct stat st;
    int e = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    std::string input = path;
    if (!e && !S_ISREG(st.st_mode)) {
        input = work.saveInput(fd, limit);
        if (input.empty())
            e = errno;
    }
    close(fd);
    if (e) {
        if (e == EFBIG)
            inputTooLarge(path, limit);
        else
            systemFailure(path, e);
        return std::string();
    }
    return input;
}

// Why the output file cannot be written, asked before any filter runs.
int outputProblem(const char* path)
{
    struct stat st;
    if (stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        return access(path, W_OK) == 0 ? 0 : errno;
    }
    if (errno != ENOENT)
        return errno;
    std::string dir = path;
    size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    return access(dir.c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

// The base name the library's outputs get in the work folder: the output
// file's, else the input's, so that logs and the texts of embedded
// documents carry the names they would have beside them.
std::string outputName(const Options& o)
{
    std::string from = !o.toStdout() ? o.output : std::strcmp(o.file, "-") == 0 ? "stdin" : o.file;
    size_t slash = from.find_last_of('/');
    if (slash != std::string::npos)
        from.erase(0, slash + 1);
    if (from.empty() || from == "." || from == "..")
        from = "text";
    return from;
}

// Drawings whose filters write nothing between two texts unless a separator
// is asked for.
bool joinsTextsWithSeparatorOnly(const char* path)
{
    const std::string format = detectedFormat(path);
    return format == "IGES" || format.find(" DWG") != std::string::npos ||
           format.find(" DXF") != std::string::npos;
}

// The document as the host's messages name it, for the reports that come
// in through the callback.
std::string g_shown;

// Says a report that names where it applies on standard error: what it is
// (a cut, a warning, damage), and inEmbedded before "embedded pdf document
// (level 1)" when the report's level is past the top.
void sayReport(const LDVYR_OLEERR* e, const char* what, const char* inEmbedded, const char* message)
{
    const int tag = static_cast<int>(strnlen(e->DtctResult, sizeof e->DtctResult));
    if (e->LevNum > 0)
        std::fprintf(stderr, "quillframe: %s: %s embedded %.*s document (level %d): %s\n",
                     g_shown.c_str(), inEmbedded, tag, e->DtctResult, e->LevNum, message);
    else
        std::fprintf(stderr, "quillframe: %s: %s: %s\n", g_shown.c_str(), what, message);
}

// Embedded objects that fail are reported and keep their code, so the
// document's status shows that something inside it was lost. A text cut at
// a budget is said whatever --log says: what is printed is not all the
// document holds, and the exit status cannot tell. So is damage that cost
// no text: the text printed is whole, and the exit status 0.
int reportEmbedded(LDVYR_OLEERR* e)
{
    // Some filters report every object, those that went well with 0.
    if (!e || e->ErrCode == 0)
        return 1;
    if (e->ErrCode == QF_TEXT_CUT) {
        sayReport(e, "text cut", "text cut in an", VYR_TextCutMessage(e));
        return 1;
    }
    if (e->ErrCode == QF_DAMAGE_WARNING) {
        sayReport(e, "warning", "warning:", VYR_TextCutMessage(e));
        return 1;
    }
    // Damage inside a document says where it is; the call's own status
    // (3002) follows on its own line.
    const char* damage = e->ErrCode == QF_ERR_FORMAT ? VYR_TextCutMessage(e) : "";
    if (*damage) {
        sayReport(e, "damaged", "damaged", damage);
        return 1;
    }
    std::fprintf(stderr, "quillframe: embedded object failed: level %d, engine %.*s, status %d\n",
                 e->LevNum, static_cast<int>(strnlen(e->DtctResult, sizeof e->DtctResult)),
                 e->DtctResult, e->ErrCode);
    return 1;
}

void printSlot(const char* name, const char* value, size_t width)
{
    size_t n = strnlen(value, width);
    if (n > 0)
        std::printf("%s: %.*s\n", name, static_cast<int>(n), value);
}

void printField(const char* label, const char* field, size_t width)
{
    std::printf("%s: %.*s\n", label, static_cast<int>(strnlen(field, width)), field);
}

int showInfo(const Options& o, const char* input, const std::string& shown)
{
    VYR_FILEINFO info;
    static VYR_DTCTINFO detail; // 1 KiB: kept off the stack
    std::memset(&detail, 0, sizeof detail);
    if (o.password)
        std::snprintf(detail.password, sizeof detail.password, "%s", o.password);
    int st = VYR_GetFileDtctInfo(input, &info, &detail);
    if (st != QF_OK)
        return failure(shown, st);
    printField("format", info.DocFormat, sizeof info.DocFormat);
    printField("subformat", info.DocSubFormat, sizeof info.DocSubFormat);
    printField("country", info.DocCountry, sizeof info.DocCountry);
    std::printf("format id: %d\n", info.FormatId);
    std::printf("class: %d\n", info.DocClass);
    std::printf("version: %d.%d\n", detail.majorVersion, detail.minorVersion);
    if (detail.versStr[0])
        printField("version text", detail.versStr, sizeof detail.versStr);
    std::printf("encrypted: %s\n", detail.isEncripted ? "yes" : "no");
    return 0;
}

int showProperties(const Options& o, const char* input, const std::string& shown, TEXTINFO_V5* ti)
{
    static VYR_PROPERTY prop; // 26 KiB: kept off the stack
    int st = o.password ? VYR_GetPwdProperty_V5(input, ti, &prop, o.password)
                        : VYR_GetProperty_V5(input, ti, &prop);
    if (st != QF_OK)
        return failure(shown, st, input);
#define QF_CLI_PRINT(name) printSlot(#name, prop.name, sizeof prop.name);
    QF_PROPERTY_SLOTS(QF_CLI_PRINT)
#undef QF_CLI_PRINT
    return 0;
}

int callEntry(const Options& o, const char* src, const char* dst, TEXTINFO_V5* ti, int* page,
              OleErrCallback cb)
{
    if (o.hasPage)
        return o.password ? VYR_GetPwdPageText_V5(src, dst, ti, page, o.password, cb)
                          : VYR_GetPageText_V5(src, dst, ti, page, cb);
    return o.password ? VYR_GetPwdText_V5(src, dst, ti, o.password, cb)
                      : VYR_GetText_V5(src, dst, ti, cb);
}

// The page count, asked quietly (no log, no embedded objects) after a page
// call failed; -1 when the document does not say.
int countPages(const Options& o, const char* src, const TEXTINFO_V5& ti, const WorkDir& work)
{
    TEXTINFO_V5 quiet = ti;
    quiet.Option &= ~static_cast<uint32_t>(QF_OPT_LOG | QF_OPT_EMBED);
    Options count = o;
    count.page = 0;
    int pages = 0;
    const std::string dst = work.path() + "/count";
    int st = callEntry(count, src, dst.c_str(), &quiet, &pages, nullptr);
    return st == QF_OK ? pages : -1;
}

// Text bound for the null device is written straight to it (nothing of it
// can be seen, whatever the outcome), named through /proc, never as
// /dev/null itself: the entry removes its output when it fails, and /proc
// will not let it. Null when standard output is something else.
const char* nullDeviceOutput()
{
    struct stat out, null;
    if (fstat(STDOUT_FILENO, &out) != 0 || !S_ISCHR(out.st_mode) || stat("/dev/null", &null) != 0 ||
        !S_ISCHR(null.st_mode) || out.st_rdev != null.st_rdev)
        return nullptr;
    int probe = open("/proc/self/fd/1", O_WRONLY | O_CLOEXEC);
    if (probe < 0)
        return nullptr;
    close(probe);
    return "/proc/self/fd/1";
}

int openForWriting(const std::string& path, bool followLinks, bool append)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    if (!followLinks)
        flags |= O_NOFOLLOW;
    return open(path.c_str(), flags, 0666);
}

// Copies one text into a file of its own; 0 or 1 after a message.
int writeFile(const std::string& from, const std::string& to, bool followLinks, bool append,
              const TextForm& form, bool* cut = nullptr)
{
    int fd = openForWriting(to, followLinks, append);
    if (fd < 0)
        return systemFailure(to, errno);
    int err = copyText(from, fd, form, cut);
    if (close(fd) != 0 && err == 0)
        err = errno;
    if (err < 0)
        return systemFailure(from, -err);
    if (err > 0)
        return systemFailure(to, err);
    return 0;
}

// The text and the texts of embedded documents, where the user wants them;
// *cut tells whether the host cut one at the limit.
int deliver(const Options& o, const Results& res, const std::string& folder,
            const std::string& name, const TextForm& form, bool* cut)
{
    *cut = false;
    bool one = false;
    if (o.toStdout()) {
        if (std::fflush(stdout) != 0)
            return systemFailure("cannot write standard output", errno);
        std::vector<std::string> texts;
        if (!res.text.empty())
            texts.push_back(res.text);
        for (const std::string& child : res.children)
            texts.push_back(folder + "/" + name + child);
        for (const std::string& text : texts) {
            int err = copyText(text, STDOUT_FILENO, form, &one);
            *cut = *cut || one;
            if (err < 0)
                return systemFailure(text, -err);
            if (err > 0)
                return systemFailure("cannot write standard output", err);
        }
        return 0;
    }
    // The user's own file is opened as named, links included; the files
    // beside it, whose names the library makes, never through a link.
    if (!res.text.empty() && writeFile(res.text, o.output, true, false, form, cut) != 0)
        return 1;
    for (const std::string& child : res.children) {
        if (writeFile(folder + "/" + name + child, o.output + child, false, false, form, &one) != 0)
            return 1;
        *cut = *cut || one;
    }
    return 0;
}

// The log, where --log says, beside the output file, or in the current
// folder; standard error tells where. 0, or 1 after a message when a log
// cannot be written.
int placeLogs(const Options& o, const Results& res, const std::string& folder,
              const std::string& name)
{
    if (res.logs.empty()) {
        std::fprintf(stderr, "quillframe: no log was written\n");
        return 0;
    }
    int rc = 0;
    bool first = true;
    for (const std::string& log : res.logs) {
        const std::string to = o.logFile      ? o.logFile
                               : o.toStdout() ? name + log
                                              : std::string(o.output) + log;
        if (writeFile(folder + "/" + name + log, to, o.logFile != nullptr, o.logFile && !first,
                      TextForm()) != 0)
            rc = 1;
        else if (first || !o.logFile)
            std::fprintf(stderr, "quillframe: log written to %s\n", to.c_str());
        first = false;
    }
    return rc;
}

int extractText(const Options& o, const char* input, const std::string& shown, TEXTINFO_V5* ti,
                const WorkDir& work)
{
    int page = o.page;
    if (o.toStdout() && !o.hasPage && !(ti->Option & (QF_OPT_EMBED | QF_OPT_LOG))) {
        if (const char* null = nullDeviceOutput()) {
            int st = callEntry(o, input, null, ti, &page, reportEmbedded);
            return st == QF_OK ? 0 : failure(shown, st, input);
        }
    }
    // The last line gets its line end as Unix tools print it; a text cut at
    // the limit is shown as cut, nothing is added past it. The limit counts
    // what is printed: the library counts the byte-order mark the host
    // leaves out, so it is given the mark's room and the host cuts what a
    // text without a mark has beyond the limit.
    TextForm form;
    if (isUtf8(o.charset)) {
        form.dropMark = !o.bom;
        if (!o.hasLimit && GetSeparator(ti->Option) == 3)
            form.lastEnd = "\n";
        if (o.hasLimit && form.dropMark) {
            form.limit = o.limit;
            ti->Size = o.limit <= INT64_MAX - 3 ? o.limit + 3 : o.limit;
        }
    }
    const std::string folder = work.outputs(), name = outputName(o);
    const std::string dst = folder + "/" + name;
    int st = callEntry(o, input, dst.c_str(), ti, &page, reportEmbedded);
    const Results res = listResults(folder, name);
    const int logged = o.log ? placeLogs(o, res, folder, name) : 0;

    if (o.hasPage && (st == QF_ERR_NO_ENTRY || st == QF_ERR_NO_ENTRY_DOC)) {
        std::fprintf(stderr, "quillframe: %s: this format has no pages\n", shown.c_str());
        return 1;
    }
    if (o.hasPage && o.page > 0 && st != QF_ERR_LIMIT) {
        const int pages = st == QF_OK ? page : countPages(o, input, *ti, work);
        if (pages >= 0 && o.page > pages) {
            std::fprintf(stderr, "quillframe: %s: page %d of %d does not exist\n", shown.c_str(),
                         o.page, pages);
            return 1;
        }
    }
    if (o.countOnly()) {
        if (st != QF_OK)
            return failure(shown, st);
        std::printf("pages: %d\n", page);
        return 0;
    }

    // Whatever the entry kept is shown: it removes its output on every
    // failure but the limit, and a document whose embedded objects failed
    // under option 8000 keeps its text and the texts of the others.
    bool cut = false;
    int rc = deliver(o, res, folder, name, form, &cut);
    if (cut && st == QF_OK)
        st = QF_ERR_LIMIT;
    if (st == QF_ERR_OPEN_OUTPUT)
        return failure(o.toStdout() ? "standard output" : o.output, st);
    if (st != QF_OK)
        return failure(shown, st, input);
    return rc | logged;
}

void printHelp()
{
    std::fputs(kUsage, stdout);
    for (int s : kStatuses)
        std::printf("  %4d  %s\n", s, qf_StatusText(s));
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    try {
        o = parseArgs(argc, argv);
        if (!o.help && !o.info && !knownCharset(o.charset))
            throw UsageError{std::string("unknown character set ") + o.charset};
        if (!o.help)
            o.charset = libraryCharset(o.charset);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "quillframe: %s\nTry 'quillframe --help'.\n", e.message.c_str());
        return 2;
    }
    if (o.help) {
        printHelp();
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    WorkDir work;
    if (!work.create())
        return systemFailure("cannot make a temporary folder", errno);
    std::string input = o.file, shown = o.file;
    if (input == "-") {
        shown = "standard input";
        input = work.saveInput(STDIN_FILENO, o.inputLimit);
        if (input.empty())
            return errno == EFBIG ? inputTooLarge(shown, o.inputLimit)
                                  : systemFailure("cannot read standard input", errno);
    } else {
        input = openInput(input, o.inputLimit, work);
        if (input.empty())
            return 1;
    }
    g_shown = shown;
    const bool text = !o.info && !o.properties;
    if (text && !o.countOnly() && !o.toStdout())
        if (int e = outputProblem(o.output))
            return systemFailure(o.output, e);
    if (text && o.logFile)
        if (int e = outputProblem(o.logFile))
            return systemFailure(o.logFile, e);

    static TEXTINFO_V5 ti; // zero-filled
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", o.charset);
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", o.lang);
    ti.bBigEndian = o.bigEndian ? 1 : 0;
    ti.Option = o.option;
    ti.Option1 = o.option1;
    // Line ends as Unix tools write them, unless asked otherwise.
    if (!o.crlf && !(o.option & kLineEndBits))
        ti.Option |= QF_OPT_LINEEND_3;
    if (o.hasSeparator) {
        ti.Option |= QF_OPT_CSV_CHAR;
        ti.Csv_c = o.separator;
    } else if (text && !(o.option & QF_OPT_CSV_CHAR) &&
               joinsTextsWithSeparatorOnly(input.c_str())) {
        ti.Option |= QF_OPT_CSV_CHAR;
        ti.Csv_c = '\n';
    }
    if (o.hasLimit) {
        ti.Option |= QF_OPT_LIMIT;
        ti.Size = o.limit;
    }
    if (o.log)
        ti.Option |= QF_OPT_LOG;

    int rc;
    if (o.info)
        rc = showInfo(o, input.c_str(), shown);
    else if (o.properties)
        rc = showProperties(o, input.c_str(), shown, &ti);
    else
        rc = extractText(o, input.c_str(), shown, &ti, work);
    if (std::fflush(stdout) != 0 && rc == 0) {
        std::fprintf(stderr, "quillframe: cannot write standard output\n");
        rc = 1;
    }
    return rc;
}
