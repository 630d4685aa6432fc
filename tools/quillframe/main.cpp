// quillframe: prints the text, one page, the properties or the format of a
// document by calling the dispatcher's public entries as a host program does.
#include "vyr_comm.h"
#include "vyr_property_slots.h"
#include "vyr_protocol.h"
#include "vyr_txif.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace {

const char kUsage[] =
    "usage: quillframe FILE [options]\n"
    "\n"
    "Prints the text of FILE on standard output.\n"
    "\n"
    "options:\n"
    "  -o, --output FILE   write the text to FILE instead of standard output\n"
    "  --charset NAME      output character set (default UTF-8)\n"
    "  --lang NAME         default document language (Japanese, English, ...)\n"
    "  --big-endian        16- and 32-bit output units most significant byte first\n"
    "  --page N            only page, sheet or slide N (counted from 1); with 0\n"
    "                      print the page count on standard error\n"
    "  --password PW       password of a protected document\n"
    "  --properties        print the document properties, one \"name: value\" a line\n"
    "  --info              print the detected format: its strings, id, class,\n"
    "                      version and whether it is encrypted\n"
    "  --option HEX        option word (hexadecimal, 0x optional)\n"
    "  --option1 HEX       second option word (hexadecimal, 0x optional; default\n"
    "                      10000: plain text is converted into the output set)\n"
    "  --limit BYTES       cut the output at BYTES bytes (sets option 0x400000)\n"
    "  --log               write a log file beside the output (sets option 0x10000)\n"
    "  -h, --help          print this help\n"
    "\n"
    "Exit status: 0 on success, 1 when the extraction fails (the status code and\n"
    "its meaning go to standard error; a text cut at --limit is still printed),\n"
    "2 for a usage error.\n";

struct Options {
    const char* file = nullptr;
    const char* output = nullptr;
    const char* charset = "UTF-8";
    const char* lang = "";
    const char* password = nullptr; // never echoed or logged
    bool bigEndian = false;
    bool properties = false;
    bool info = false;
    bool log = false;
    bool hasPage = false;
    int page = 0;
    uint32_t option = 0;
    uint32_t option1 = 0x10000; // the plain-text filter converts instead of copying bytes
    bool hasLimit = false;
    int64_t limit = 0;
    bool help = false;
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

Options parseArgs(int argc, char** argv)
{
    Options o;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            if (o.file)
                throw UsageError{"more than one FILE given"};
            o.file = argv[i];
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
        } else if (a == "--lang") {
            o.lang = value();
            if (std::strlen(o.lang) >= sizeof(TEXTINFO_V5::DefLangName))
                throw UsageError{"bad --lang name"};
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
        } else if (a == "--log") {
            o.log = true;
        } else {
            throw UsageError{"unknown option " + a};
        }
    }
    if (o.help)
        return o;
    if (!o.file)
        throw UsageError{"no FILE given"};
    if (o.info + o.properties + o.hasPage > 1)
        throw UsageError{"--info, --properties and --page exclude each other"};
    return o;
}

// Embedded objects that fail are reported and keep their code, so the
// document's status shows that something inside it was lost.
int reportEmbedded(LDVYR_OLEERR* e)
{
    if (!e)
        return 1;
    std::fprintf(stderr, "quillframe: embedded object failed: level %d, engine %.*s, status %d\n",
                 e->LevNum, static_cast<int>(strnlen(e->DtctResult, sizeof e->DtctResult)),
                 e->DtctResult, e->ErrCode);
    return 1;
}

int failure(const char* file, int status)
{
    std::fprintf(stderr, "quillframe: %s: status %d: %s\n", file, status, qf_StatusText(status));
    return 1;
}

bool copyToStdout(const char* path)
{
    FILE* in = std::fopen(path, "rb");
    if (!in)
        return true; // the entry removed its output: nothing to show
    char buf[65536];
    bool ok = true;
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
        if (std::fwrite(buf, 1, n, stdout) != n) {
            ok = false;
            break;
        }
    if (std::ferror(in))
        ok = false;
    std::fclose(in);
    return ok;
}

// Where the text waits until the entry has finished: an anonymous memory
// file, named for the entry through /proc (nothing on disk to create,
// write back and remove), or a temporary file where the system has no such
// files. The entry removes its output on every failure but the limit; it
// cannot remove a memory file, so the host then leaves it unshown itself.
// Text bound for the null device is not held at all: nothing of it can be
// seen, whatever the outcome.
class TextHolder
{
public:
    ~TextHolder()
    {
        if (fd_ >= 0)
            close(fd_);
        if (!tmp_.empty())
            VYR_ASC_remove(tmp_.c_str());
    }

    // The output path for the entry; null when none could be made. A log
    // file is named after the output, so with --log a real file is used.
    const char* open(bool wantLog)
    {
        // Named through /proc, never as /dev/null itself: the entry removes
        // its output when it fails, and /proc will not let it.
        struct stat out, null;
        if (fstat(STDOUT_FILENO, &out) == 0 && S_ISCHR(out.st_mode) &&
            stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) && out.st_rdev == null.st_rdev &&
            usable("/proc/self/fd/1")) {
            path_ = "/proc/self/fd/1";
            discard_ = true;
            return path_.c_str();
        }
        if (!wantLog) {
            int fd = memfd_create("quillframe-text", MFD_CLOEXEC);
            if (fd >= 0) {
                std::string path = "/proc/self/fd/" + std::to_string(fd);
                if (usable(path.c_str())) {
                    fd_ = fd;
                    path_ = path;
                    return path_.c_str();
                }
                ::close(fd);
            }
        }
        char tmp[256];
        if (!VYR_ASC_tmpnam(tmp))
            return nullptr;
        tmp_ = path_ = tmp;
        return path_.c_str();
    }

    // Copies what the entry kept to standard output.
    bool show() const
    {
        if (discard_)
            return true;
        if (fd_ < 0)
            return copyToStdout(path_.c_str());
        if (std::fflush(stdout) != 0)
            return false;
        const off_t size = lseek(fd_, 0, SEEK_END);
        if (size < 0)
            return false;
        off_t at = 0;
        while (at < size) {
            ssize_t n = sendfile(STDOUT_FILENO, fd_, &at, static_cast<size_t>(size - at));
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            if (n < 0 && at == 0 && (errno == EINVAL || errno == ENOSYS))
                break; // standard output takes no sendfile (opened for appending, say)
            return false;
        }
        char buf[65536];
        ssize_t got = 0;
        while (at < size && (got = pread(fd_, buf, sizeof buf, at)) > 0) {
            if (std::fwrite(buf, 1, static_cast<size_t>(got), stdout) != static_cast<size_t>(got))
                return false;
            at += got;
        }
        return at >= size;
    }

private:
    // Whether the entry will be able to open path for writing.
    static bool usable(const char* path)
    {
        int probe = ::open(path, O_WRONLY | O_CLOEXEC);
        if (probe < 0)
            return false;
        ::close(probe);
        return true;
    }

    int fd_ = -1;
    bool discard_ = false;
    std::string path_;
    std::string tmp_;
};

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

int showInfo(const Options& o)
{
    VYR_FILEINFO info;
    static VYR_DTCTINFO detail; // 1 KiB: kept off the stack
    std::memset(&detail, 0, sizeof detail);
    if (o.password)
        std::snprintf(detail.password, sizeof detail.password, "%s", o.password);
    int st = VYR_GetFileDtctInfo(o.file, &info, &detail);
    if (st != QF_OK)
        return failure(o.file, st);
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

int showProperties(const Options& o, TEXTINFO_V5* ti)
{
    static VYR_PROPERTY prop; // 26 KiB: kept off the stack
    int st = o.password ? VYR_GetPwdProperty_V5(o.file, ti, &prop, o.password)
                        : VYR_GetProperty_V5(o.file, ti, &prop);
    if (st != QF_OK)
        return failure(o.file, st);
#define QF_CLI_PRINT(name) printSlot(#name, prop.name, sizeof prop.name);
    QF_PROPERTY_SLOTS(QF_CLI_PRINT)
#undef QF_CLI_PRINT
    return 0;
}

int extractText(const Options& o, TEXTINFO_V5* ti)
{
    TextHolder holder;
    const char* dst = o.output;
    if (!dst && !(dst = holder.open(o.log))) {
        std::fprintf(stderr, "quillframe: cannot create a temporary file\n");
        return 1;
    }
    int page = o.page;
    int st;
    if (o.hasPage)
        st = o.password ? VYR_GetPwdPageText_V5(o.file, dst, ti, &page, o.password, reportEmbedded)
                        : VYR_GetPageText_V5(o.file, dst, ti, &page, reportEmbedded);
    else
        st = o.password ? VYR_GetPwdText_V5(o.file, dst, ti, o.password, reportEmbedded)
                        : VYR_GetText_V5(o.file, dst, ti, reportEmbedded);
    bool written = true;
    if (!o.output && (st == QF_OK || st == QF_ERR_LIMIT)) {
        // After 3005 the entry keeps the cut text, and it is shown.
        written = holder.show();
    }
    if (st == QF_OK && o.hasPage && o.page == 0)
        std::fprintf(stderr, "pages: %d\n", page);
    if (st != QF_OK)
        return failure(o.file, st);
    if (!written) {
        std::fprintf(stderr, "quillframe: cannot write standard output\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    try {
        o = parseArgs(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "quillframe: %s\nTry 'quillframe --help'.\n", e.message.c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    static TEXTINFO_V5 ti; // zero-filled
    std::snprintf(ti.GroupName, sizeof ti.GroupName, "%s", o.charset);
    std::snprintf(ti.DefLangName, sizeof ti.DefLangName, "%s", o.lang);
    ti.bBigEndian = o.bigEndian ? 1 : 0;
    ti.Option = o.option;
    ti.Option1 = o.option1;
    if (o.hasLimit) {
        ti.Option |= QF_OPT_LIMIT;
        ti.Size = o.limit;
    }
    if (o.log)
        ti.Option |= QF_OPT_LOG;

    int rc;
    if (o.info)
        rc = showInfo(o);
    else if (o.properties)
        rc = showProperties(o, &ti);
    else
        rc = extractText(o, &ti);
    if (std::fflush(stdout) != 0 && rc == 0) {
        std::fprintf(stderr, "quillframe: cannot write standard output\n");
        rc = 1;
    }
    return rc;
}
