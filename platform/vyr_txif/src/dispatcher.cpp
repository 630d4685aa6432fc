// libvyr_txif: the public entries that hosts call and the recursion entries
// that filters call for embedded objects. Each entry detects the input's
// format, loads the filter the route table names and calls the matching
// export.
//
// Top-level entries return the filter's status unchanged. Recursion entries
// return the child's status mapped by qf_MapChildStatus, so the parent only
// ever sees 0, 3005 or 4000..4006. The dispatcher never reports on its own:
// the child's entry reports by the rule of the protocol, through a stand-in
// that passes the host its failures only.
#include "vyr_txif.h"

#include "detect.h"
#include "plugins.h"
#include "vyr_property_slots.h"
#include "vyr_comm.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <string>

namespace txif {

namespace {

// A file that embeds itself (directly or through others) would otherwise
// recurse until the stack runs out.
constexpr int kMaxNestLevel = 32;

// The depth limit alone still lets a document that embeds the same package
// twice at every level hand on 2^32 documents. One budget per top-level call
// bounds what all its levels hand on together: past it every further
// embedded document is refused as a failed child, which the parent treats
// by its 0x8000 rule (go on to the next object, or stop). A child costs a
// few milliseconds and each may try more (a package filter extracts and
// detects an object before it hands it on), so the budget keeps such a
// document to seconds while leaving room for any real one.
constexpr int64_t kMaxChildren = 1000;
// Files a filter extracts (from a ZIP package, an attachment) can be far
// larger than the document that holds them.
constexpr int64_t kMaxChildBytes = int64_t(1) << 30;

struct ChildBudget {
    int64_t children = 0;
    int64_t bytes = 0;
    // A document a filter charged before writing it out (the recursion
    // entry that takes this file charges it no second time): its file and
    // the bytes charged for it so far.
    bool prepaid = false;
    std::string prepaidPath;
    int64_t prepaidBytes = 0;
};

// A call runs on the thread that made it, and its children on the same
// thread, so the budget of the call in progress is the thread's own; calls
// for other documents on other threads have theirs.
thread_local ChildBudget* t_budget = nullptr;

// Opens the budget of a top-level call, unless the thread is already inside
// one (a filter calling a public entry for a child shares its caller's). A
// filter called without the dispatcher's public entries gets a budget per
// outermost recursion call instead.
class BudgetScope
{
public:
    BudgetScope() : outer_(t_budget != nullptr)
    {
        if (!outer_)
            t_budget = &own_;
    }
    ~BudgetScope()
    {
        if (!outer_)
            t_budget = nullptr;
    }

private:
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;
    bool outer_;
    ChildBudget own_;
};

// Counts one more embedded document of the given size against the call's
// budget; false when the budget is spent.
bool chargeChild(int64_t bytes)
{
    ChildBudget* b = t_budget;
    if (!b)
        return true;
    if (b->children >= kMaxChildren || bytes > kMaxChildBytes - b->bytes)
        return false;
    ++b->children;
    b->bytes += bytes;
    return true;
}

// Adds bytes of a document already counted; false when the budget is spent.
bool chargeBytes(int64_t bytes)
{
    ChildBudget* b = t_budget;
    if (!b || bytes <= 0)
        return true;
    if (bytes > kMaxChildBytes - b->bytes)
        return false;
    b->bytes += bytes;
    if (b->prepaid)
        b->prepaidBytes += bytes;
    return true;
}

// Charges the document a recursion entry is about to hand on from src (null:
// a storage), of the given size. A document its filter charged before it
// wrote it out costs only the bytes it has grown by since; any other one
// is counted now. Either way the filter's charge is used up.
bool chargeHandOn(const char* src, int64_t bytes)
{
    ChildBudget* b = t_budget;
    if (!b)
        return true;
    const bool paid = b->prepaid && src && b->prepaidPath == src;
    const int64_t charged = b->prepaidBytes;
    b->prepaid = false;
    b->prepaidPath.clear();
    b->prepaidBytes = 0;
    if (paid)
        return bytes <= charged || chargeBytes(bytes - charged);
    return chargeChild(bytes);
}

void logBudgetSpent(uint32_t option, const FEN* parent)
{
    const int level = (parent && parent->NestLevel > 0) ? parent->NestLevel : 0;
    vyr_logfprintf(option, parent ? parent->LogHandle : nullptr,
                   "dispatcher: embedded object at level %d skipped: the call's budget of "
                   "%lld embedded documents or %lld bytes is spent\r\n",
                   level + 1, static_cast<long long>(kMaxChildren),
                   static_cast<long long>(kMaxChildBytes));
}

// The size of an embedded file handed on by path (0 when it cannot be
// examined: opening it will fail on its own).
int64_t childFileSize(const char* path)
{
    const int64_t size = VYR_GetFileSizeByPath(path);
    return size > 0 ? size : 0;
}

// Exceptions end here: nothing may unwind into a C caller.
template <class F>
int guarded(F&& f) noexcept
{
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return QF_ERR_MEMORY;
    } catch (...) {
        return QF_ERR_IO;
    }
}

VYR_DOCINFO docInfoFor(const RouteRow* row, const Detection& d)
{
    VYR_DOCINFO di;
    std::memset(&di, 0, sizeof di);
    di.FormatCode = row->formatCode;
    di.SubFormat = row->subFormat;
    di.LangCode = langCodeOf(d);
    return di;
}

// The filter that serves the input, loaded.
struct Route {
    const RouteRow* row = nullptr;
    void* filter = nullptr;
    VYR_DOCINFO docInfo;
};

int loadRoute(const Detection& d, Route* route)
{
    route->row = lookupRoute(d);
    if (!route->row)
        return QF_ERR_NO_FILTER;
    route->filter = loadFilter(route->row->filter);
    if (!route->filter)
        return QF_ERR_NO_FILTER;
    route->docInfo = docInfoFor(route->row, d);
    return QF_OK;
}

// 0, QF_ERR_OPEN_INPUT, QF_CHILD_UNKNOWN (format not recognised) or
// QF_ERR_NO_FILTER (recognised, but no filter serves it or its library is
// missing).
int openRoute(const char* src, const char* password, Route* route)
{
    Detection d;
    int st = detectFile(src, password, &d);
    if (st == QF_ERR_OPEN_INPUT || st == QF_ERR_ARGUMENT)
        return st;
    if (st != QF_OK)
        return QF_CHILD_UNKNOWN;
    return loadRoute(d, route);
}

// Top level: an unrecognised format is simply one no filter serves.
int openTopRoute(const char* src, Route* route, const char* password = nullptr)
{
    clearLoadFailure();
    int st = openRoute(src, password, route);
    return st == QF_CHILD_UNKNOWN ? QF_ERR_NO_FILTER : st;
}

template <class Fn>
Fn entryOf(const Route& route, const char* name)
{
    return lookupEntryAs<Fn>(route.filter, name);
}

// Whether the file at path begins with something else than a PDF header.
bool headerAfterOtherBytes(const char* path)
{
    FILE* in = path ? std::fopen(path, "rb") : nullptr;
    if (!in)
        return false;
    char head[5] = {};
    const size_t n = std::fread(head, 1, sizeof head, in);
    std::fclose(in);
    return n < sizeof head || std::memcmp(head, "%PDF-", sizeof head) != 0;
}

// Two routes detection takes by signs that text can show too, where the
// filter refuses the file (3002) and the file is read as the text it is,
// so that its words are not lost: mail, taken by its header block, which
// the mail filter refuses when the block names no From, To, Cc, Bcc or
// Subject field; and a PDF whose header other bytes come before (a note
// that quotes a header and the end of a file). With the text route in
// place of the refused one, true.
bool refusedTakeText(const char* src, Route* route, int st)
{
    if (st != QF_ERR_FORMAT || !route->row)
        return false;
    const uint16_t code = route->row->formatCode;
    if (code != 3000 && !(code == 2000 && headerAfterOtherBytes(src)))
        return false;
    Detection text;
    text.result = VYR_DTCT_TEXT;
    std::memcpy(text.info.adFormatString, "TEXT", 5);
    Route r;
    if (loadRoute(text, &r) != QF_OK)
        return false;
    *route = r;
    return true;
}

const char* orEmpty(const char* s) { return s ? s : ""; }

// Filters compare the output set's name as it stands, so a caller's alias
// (latin1, l1, ISO8859-1) is handed on as the set's own name: every alias
// then converts, and substitutes, as the set does.
struct OwnSetName {
    explicit OwnSetName(TEXTINFO_V5*& ti)
    {
        if (!ti)
            return;
        copy_ = *ti;
        char name[sizeof copy_.GroupName] = {};
        if (VYR_GetGroupName(ti->GroupName, name, sizeof name) > 0) {
            std::memcpy(copy_.GroupName, name, sizeof name);
            ti = &copy_;
        }
    }

private:
    TEXTINFO_V5 copy_;
};

// ---- public entries -------------------------------------------------------

int fileInfo(const char* path, VYR_FILEINFO* info, VYR_DTCTINFO* detail)
{
    if (!info)
        return QF_ERR_ARGUMENT;
    std::memset(info, 0, sizeof *info);
    info->DocClass = -1;
    // The detail record's password is the one input it carries: a protected
    // package is reported as its real kind when the password opens it.
    char password[sizeof detail->password] = "";
    if (detail) {
        std::memcpy(password, detail->password, sizeof password - 1);
        std::memset(detail, 0, sizeof *detail);
    }
    if (!path)
        return QF_ERR_ARGUMENT;
    Detection d;
    int st = detectFile(path, password, &d);
    explicit_bzero(password, sizeof password);
    if (st != QF_OK)
        return st;
    std::memcpy(info->DocFormat, d.info.adFormatString, sizeof info->DocFormat);
    std::memcpy(info->DocSubFormat, d.info.adSubFormat, sizeof info->DocSubFormat);
    std::memcpy(info->DocCountry, d.info.adCountry, sizeof info->DocCountry);
    info->DocFormat[sizeof info->DocFormat - 1] = '\0';
    info->DocSubFormat[sizeof info->DocSubFormat - 1] = '\0';
    info->DocCountry[sizeof info->DocCountry - 1] = '\0';
    info->FormatId = d.info.adFormat;
    info->DocClass = d.result;
    if (detail)
        *detail = d.info;
    return QF_OK;
}

int getText(const char* src, const char* dst, TEXTINFO_V5* ti, OleErrCallback cb)
{
    BudgetScope budget;
    if (!src || !dst || !ti)
        return QF_ERR_ARGUMENT;
    OwnSetName ownName(ti);
    Route r;
    int st = openTopRoute(src, &r);
    if (st != QF_OK)
        return st;
    auto fn = entryOf<PFN_GetTextWithErrCallback>(r, "GetTextWithErrCallback");
    st = fn ? fn(src, dst, ti, &r.docInfo, cb) : QF_ERR_NO_ENTRY;
    if (refusedTakeText(src, &r, st) &&
        (fn = entryOf<PFN_GetTextWithErrCallback>(r, "GetTextWithErrCallback")))
        st = fn(src, dst, ti, &r.docInfo, cb);
    return st;
}

int getPwdText(const char* src, const char* dst, TEXTINFO_V5* ti, const char* password,
               OleErrCallback cb)
{
    BudgetScope budget;
    if (!src || !dst || !ti)
        return QF_ERR_ARGUMENT;
    OwnSetName ownName(ti);
    Route r;
    int st = openTopRoute(src, &r, password);
    if (st != QF_OK)
        return st;
    if (auto fn = entryOf<PFN_GetText3WithErrCallback>(r, "GetText3WithErrCallback"))
        return fn(src, dst, ti, &r.docInfo, orEmpty(password), cb);
    // A filter without a password entry can still serve a call that has no
    // password; a real password must not be dropped silently.
    if (password && *password)
        return QF_ERR_NO_ENTRY;
    auto fn = entryOf<PFN_GetTextWithErrCallback>(r, "GetTextWithErrCallback");
    st = fn ? fn(src, dst, ti, &r.docInfo, cb) : QF_ERR_NO_ENTRY;
    if (refusedTakeText(src, &r, st) &&
        (fn = entryOf<PFN_GetTextWithErrCallback>(r, "GetTextWithErrCallback")))
        st = fn(src, dst, ti, &r.docInfo, cb);
    return st;
}

int getPageText(const char* src, const char* dst, TEXTINFO_V5* ti, int* page, OleErrCallback cb)
{
    BudgetScope budget;
    if (!src || !dst || !ti || !page)
        return QF_ERR_ARGUMENT;
    OwnSetName ownName(ti);
    Route r;
    int st = openTopRoute(src, &r);
    if (st != QF_OK)
        return st;
    auto fn = entryOf<PFN_GetPageTextWithErrCallback>(r, "GetPageTextWithErrCallback");
    return fn ? fn(src, dst, ti, page, &r.docInfo, cb) : QF_ERR_NO_ENTRY;
}

int getPwdPageText(const char* src, const char* dst, TEXTINFO_V5* ti, int* page,
                   const char* password, OleErrCallback cb)
{
    BudgetScope budget;
    if (!src || !dst || !ti || !page)
        return QF_ERR_ARGUMENT;
    OwnSetName ownName(ti);
    Route r;
    int st = openTopRoute(src, &r, password);
    if (st != QF_OK)
        return st;
    auto fn = entryOf<PFN_GetPageText1WithErrCallback>(r, "GetPageText1WithErrCallback");
    return fn ? fn(src, dst, ti, page, &r.docInfo, orEmpty(password), cb) : QF_ERR_NO_ENTRY;
}

int getTextStream(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti, OleErrCallback cb)
{
    BudgetScope budget;
    if (!src || !os || !ti)
        return QF_ERR_ARGUMENT;
    OwnSetName ownName(ti);
    Route r;
    int st = openTopRoute(src, &r);
    if (st != QF_OK)
        return st;
    auto fn = entryOf<PFN_GetTextStreamWithErrCallback>(r, "GetTextStreamWithErrCallback");
    st = fn ? fn(src, os, ti, &r.docInfo, cb) : QF_ERR_NO_ENTRY;
    if (refusedTakeText(src, &r, st) &&
        (fn = entryOf<PFN_GetTextStreamWithErrCallback>(r, "GetTextStreamWithErrCallback")))
        st = fn(src, os, ti, &r.docInfo, cb);
    return st;
}

int getPageTextStream(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti, int* page,
                      OleErrCallback cb)
{
    BudgetScope budget;
    if (!src || !os || !ti || !page)
        return QF_ERR_ARGUMENT;
    OwnSetName ownName(ti);
    Route r;
    int st = openTopRoute(src, &r);
    if (st != QF_OK)
        return st;
    auto fn = entryOf<PFN_GetPageTextStreamWithErrCallback>(r, "GetPageTextStreamWithErrCallback");
    return fn ? fn(src, os, ti, page, &r.docInfo, cb) : QF_ERR_NO_ENTRY;
}

int getPropertyBody(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, const char* password,
                    bool withPassword)
{
    if (!src || !ti || !prop)
        return QF_ERR_ARGUMENT;
    OwnSetName ownName(ti);
    Route r;
    int st = openTopRoute(src, &r, withPassword ? password : nullptr);
    if (st != QF_OK)
        return st;
    if (withPassword) {
        if (auto fn = entryOf<PFN_GetProperty1>(r, "GetProperty1"))
            return fn(src, ti, prop, &r.docInfo, orEmpty(password));
        if (password && *password)
            return QF_ERR_NO_ENTRY;
    }
    auto fn = entryOf<PFN_GetProperty>(r, "GetProperty");
    return fn ? fn(src, ti, prop, &r.docInfo) : QF_ERR_NO_ENTRY;
}

// Hosts copy every slot as a C string (the Java binding does so even after a
// failure), so every slot ends in a NUL whatever the filter left there.
int getProperty(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop, const char* password,
                bool withPassword)
{
    if (prop)
        std::memset(prop, 0, sizeof *prop);
    int st = guarded([&] { return getPropertyBody(src, ti, prop, password, withPassword); });
    if (prop) {
#define QF_TERMINATE(name) prop->name[sizeof prop->name - 1] = '\0';
        QF_PROPERTY_SLOTS(QF_TERMINATE)
#undef QF_TERMINATE
    }
    return st;
}

// ---- recursion entries ----------------------------------------------------

// Removes a temporary file on every way out of the scope.
class TempFile
{
public:
    TempFile() { name_[0] = '\0'; }
    ~TempFile()
    {
        if (name_[0])
            VYR_ASC_remove(name_);
    }
    bool create() { return VYR_ASC_tmpnam(name_) != nullptr; }
    const char* name() const { return name_; }

private:
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    char name_[256];
};

// The length of the byte-order mark of the output set that data starts
// with, 0 when it starts with none or the set has none. Either byte order
// of a 16/32-bit set counts.
size_t leadingMark(const TEXTINFO_V5& ti, const char* data, size_t n)
{
    char set[sizeof ti.GroupName + 1] = {};
    std::memcpy(set, ti.GroupName, sizeof ti.GroupName);
    for (int bigEndian : {1, 0}) {
        unsigned char mark[4];
        const size_t len = static_cast<size_t>(VYR_GetGroupByteOrderMark(set, bigEndian, mark));
        if (len > 0 && n >= len && std::memcmp(data, mark, len) == 0)
            return len;
    }
    return 0;
}

// Appends the bytes of the file at path to out. A missing file adds nothing:
// a child that failed has removed its output. With ti, a byte-order mark
// the child's text starts with is left out: the output it goes on has its
// mark at its start already.
template <class Sink>
int appendFile(const char* path, Sink&& sink, const TEXTINFO_V5* ti = nullptr)
{
    FILE* in = std::fopen(path, "rb");
    if (!in)
        return QF_OK;
    // On the heap: nested children keep every level's frames alive.
    const size_t size = 65536;
    std::unique_ptr<char[]> buf(new (std::nothrow) char[size]);
    if (!buf) {
        std::fclose(in);
        return QF_ERR_MEMORY;
    }
    int st = QF_OK;
    for (bool first = true;; first = false) {
        size_t n = std::fread(buf.get(), 1, size, in);
        const size_t skip = first && ti ? leadingMark(*ti, buf.get(), n) : 0;
        if (n > skip && !sink(buf.get() + skip, n - skip)) {
            st = QF_ERR_WRITE;
            break;
        }
        if (n < size) {
            if (std::ferror(in))
                st = QF_ERR_READ;
            break;
        }
    }
    std::fclose(in);
    return st;
}

// The host's error callback while children of its call run on this thread.
thread_local OleErrCallback t_hostCallback = nullptr;

// What children get in place of the host's callback: some filters report
// every embedded document, those that went well with 0. The host hears
// what went wrong only; a report of success is answered as forgiven, which
// leaves its result 0.
int reportFailures(LDVYR_OLEERR* e)
{
    if (!e || e->ErrCode == 0 || !t_hostCallback)
        return 0;
    return t_hostCallback(e);
}

// The host's callback for the children of one recursion entry (a child
// hands on the stand-in it was given; the host's stays).
class CallbackScope
{
public:
    explicit CallbackScope(OleErrCallback cb) : saved_(t_hostCallback), given_(cb)
    {
        if (cb && cb != reportFailures)
            t_hostCallback = cb;
    }
    ~CallbackScope() { t_hostCallback = saved_; }
    OleErrCallback forChild() const { return given_ ? reportFailures : nullptr; }

private:
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
    OleErrCallback saved_;
    OleErrCallback given_;
};

// Runs the child with a FEN of its own one level below the parent's and the
// callback that passes on its failures, hands its byte count back and maps
// its status for the parent. src and bytes: the file of the embedded
// document (null for a storage) and its size, counted against the call's
// budget.
template <class Run>
int runChild(FEN* parent, TEXTINFO_V5* ti, const char* src, int64_t bytes, OleErrCallback cb,
             Run&& run)
{
    FEN child;
    if (parent)
        child = *parent;
    else
        std::memset(&child, 0, sizeof child);
    int level = (parent && parent->NestLevel > 0) ? parent->NestLevel : 0;
    if (level >= kMaxNestLevel) {
        vyr_logfprintf(ti->Option, child.LogHandle,
                       "dispatcher: embedded object refused below nesting level %d\r\n",
                       kMaxNestLevel);
        return QF_CHILD_FAILED;
    }
    BudgetScope scope;
    if (!chargeHandOn(src, bytes)) {
        logBudgetSpent(ti->Option, parent);
        return QF_CHILD_FAILED;
    }
    child.NestLevel = level + 1;
    CallbackScope callback(cb);
    int st = guarded([&] { return run(&child, callback.forChild()); });
    // Under 0x4000 the child leaves its new total in its own FEN; otherwise
    // the copy still holds the parent's count.
    if (parent)
        parent->OutBytes = child.OutBytes;
    return qf_MapChildStatus(st);
}

// A child file converted by its filter into the file dst; the filter's FEN
// forms come first, because only they continue the parent's log and count.
int convertChildFile(const char* src, const char* dst, TEXTINFO_V5* ti, FEN* fen, OleErrCallback cb)
{
    Route r;
    int st = openRoute(src, nullptr, &r);
    if (st == QF_CHILD_UNKNOWN)
        vyr_logfprintf(ti->Option, fen->LogHandle,
                       "dispatcher: embedded file of unknown format at level %d\r\n",
                       fen->NestLevel);
    if (st != QF_OK)
        return st;
    vyr_logfprintf(ti->Option, fen->LogHandle,
                   "dispatcher: embedded file at level %d goes to filter %s\r\n", fen->NestLevel,
                   r.row->filter);
    if (auto fn = entryOf<PFN_GetText5WithErrCallback>(r, "GetText5WithErrCallback"))
        return fn(src, dst, ti, &r.docInfo, fen, cb);
    if (auto fn = entryOf<PFN_GetText4WithErrCallback>(r, "GetText4WithErrCallback"))
        return fn(src, dst, ti, &r.docInfo, fen, cb);
    if (auto fn = entryOf<PFN_GetTextWithErrCallback>(r, "GetTextWithErrCallback")) {
        st = fn(src, dst, ti, &r.docInfo, cb);
        if (refusedTakeText(src, &r, st) &&
            (fn = entryOf<PFN_GetTextWithErrCallback>(r, "GetTextWithErrCallback")))
            st = fn(src, dst, ti, &r.docInfo, cb);
        return st;
    }
    return QF_ERR_NO_ENTRY;
}

// The child converted into a temporary file whose bytes are then appended
// to the parent's output; the temporary file goes on every path.
// continues: the parent's output holds text already, so the child's text
// goes on in it without a byte-order mark of its own.
template <class Sink>
int convertChildAppending(const char* src, TEXTINFO_V5* ti, FEN* fen, OleErrCallback cb,
                          bool continues, Sink&& sink)
{
    TempFile tmp;
    if (!tmp.create())
        return QF_ERR_OPEN_OUTPUT;
    int st = convertChildFile(src, tmp.name(), ti, fen, cb);
    int ap = appendFile(tmp.name(), sink, continues ? ti : nullptr);
    if (ap != QF_OK && (st == QF_OK || st == QF_ERR_LIMIT))
        st = ap;
    return st;
}

// Child output names are claimed by creating the file; a child that fails or
// is refused before it opens its output would leave that empty file behind.
// st: the child's status, mapped or not.
int dropUnusedOutput(const char* dst, int st)
{
    if (st != QF_OK && st != QF_ERR_LIMIT)
        VYR_FileRemoveIfSizeIsZero(dst);
    return st;
}

int insertFileText(const char* path, FILE* out, TEXTINFO_V5* ti, FEN* parent, OleErrCallback cb)
{
    if (!path)
        return qf_MapChildStatus(QF_ERR_OPEN_INPUT);
    if (!ti)
        return qf_MapChildStatus(QF_ERR_ARGUMENT);
    return runChild(
        parent, ti, path, childFileSize(path), cb, [&](FEN* fen, OleErrCallback report) {
            if (!out) {
                // No open output: the child writes a file of its own beside the
                // parent's output, named as every child output is.
                FEN zero;
                std::memset(&zero, 0, sizeof zero);
                char name[1024];
                if (Fen2Name(parent ? parent : &zero, name) != 0)
                    return static_cast<int>(QF_ERR_OPEN_OUTPUT);
                return dropUnusedOutput(name, convertChildFile(path, name, ti, fen, report));
            }
            // A pipe cannot tell its position: the parent's count tells then.
            const long at = std::ftell(out);
            const bool continues = at > 0 || (at < 0 && parent && parent->OutBytes > 0);
            return convertChildAppending(
                path, ti, fen, report, continues,
                [out](const char* b, size_t n) { return std::fwrite(b, 1, n, out) == n; });
        });
}

int insertFileTextStream(const char* path, VYR_OSTREAM* os, TEXTINFO_V5* ti, FEN* parent,
                         OleErrCallback cb)
{
    if (!path)
        return qf_MapChildStatus(QF_ERR_OPEN_INPUT);
    if (!os || !ti)
        return qf_MapChildStatus(QF_ERR_ARGUMENT);
    return runChild(parent, ti, path, childFileSize(path), cb,
                    [&](FEN* fen, OleErrCallback report) {
                        const std::streamoff at = os->tellp();
                        const bool continues = at > 0 || (at < 0 && parent && parent->OutBytes > 0);
                        return convertChildAppending(
                            path, ti, fen, report, continues, [os](const char* b, size_t n) {
                                os->write(b, static_cast<std::streamsize>(n));
                                return static_cast<bool>(*os);
                            });
                    });
}

int oleTextFromFileToFile(const char* src, const char* dst, TEXTINFO_V5* ti, FEN* parent,
                          OleErrCallback cb)
{
    if (!src)
        return qf_MapChildStatus(QF_ERR_OPEN_INPUT);
    if (!dst || !ti)
        return qf_MapChildStatus(QF_ERR_ARGUMENT);
    return dropUnusedOutput(dst, runChild(parent, ti, src, childFileSize(src), cb,
                                          [&](FEN* fen, OleErrCallback report) {
                                              return convertChildFile(src, dst, ti, fen, report);
                                          }));
}

// The document in a storage (an embedded object) is detected through the
// storage; one no filter reads is 4000 for the parent.
int openStorageRoute(tag_VYR_STORAGE* storage, Route* route)
{
    Detection d;
    int st = detectStorage(storage, &d);
    if (st == QF_ERR_NO_FILTER)
        return QF_CHILD_UNKNOWN;
    if (st != QF_OK)
        return st;
    if (!lookupRoute(d))
        return QF_CHILD_UNKNOWN;
    return loadRoute(d, route);
}

int oleText(tag_VYR_STORAGE* storage, FILE* out, TEXTINFO_V5* ti, FEN* parent, OleErrCallback cb)
{
    if (!storage)
        return QF_CHILD_OPEN;
    if (!ti)
        return qf_MapChildStatus(QF_ERR_ARGUMENT);
    return runChild(parent, ti, nullptr, 0, cb, [&](FEN* fen, OleErrCallback report) {
        Route r;
        int st = openStorageRoute(storage, &r);
        if (st != QF_OK)
            return st;
        auto fn = entryOf<PFN_GetText2WithErrCallback>(r, "GetText2WithErrCallback");
        return fn ? fn(storage, out, ti, &r.docInfo, fen, report)
                  : static_cast<int>(QF_ERR_NO_ENTRY);
    });
}

int oleTextStream(tag_VYR_STORAGE* storage, VYR_OSTREAM* os, TEXTINFO_V5* ti, FEN* parent,
                  OleErrCallback cb)
{
    if (!storage)
        return QF_CHILD_OPEN;
    if (!os || !ti)
        return qf_MapChildStatus(QF_ERR_ARGUMENT);
    return runChild(parent, ti, nullptr, 0, cb, [&](FEN* fen, OleErrCallback report) {
        Route r;
        int st = openStorageRoute(storage, &r);
        if (st != QF_OK)
            return st;
        auto fn = entryOf<PFN_GetText2StreamWithErrCallback>(r, "GetText2StreamWithErrCallback");
        return fn ? fn(storage, os, ti, &r.docInfo, fen, report)
                  : static_cast<int>(QF_ERR_NO_ENTRY);
    });
}

// ---- budget charged by filters --------------------------------------------

int chargeEmbeddedDocument(const char* path, FEN* parent, uint32_t option)
{
    ChildBudget* b = t_budget;
    if (!b)
        return QF_OK;
    if (!chargeChild(0)) {
        logBudgetSpent(option, parent);
        return QF_CHILD_FAILED;
    }
    // Without a path no hand-on can claim the charge: the document is
    // counted all the same.
    b->prepaid = path != nullptr;
    b->prepaidPath = path ? path : "";
    b->prepaidBytes = 0;
    return QF_OK;
}

int chargeEmbeddedBytes(int64_t bytes, FEN* parent, uint32_t option)
{
    if (chargeBytes(bytes))
        return QF_OK;
    logBudgetSpent(option, parent);
    return QF_CHILD_FAILED;
}

// A recursion entry's own failure (memory, an exception) is a child failure
// for the parent too.
template <class F>
int guardedChild(F&& f) noexcept
{
    int st = guarded(f);
    return (st == QF_ERR_MEMORY || st == QF_ERR_IO) ? qf_MapChildStatus(st) : st;
}

} // namespace

} // namespace txif

using namespace txif;

extern "C" {

int VYR_GetFileInfo_V4(const char* path, VYR_FILEINFO* info)
{
    return guarded([&] { return fileInfo(path, info, nullptr); });
}

int VYR_GetText_V4(const char* src, const char* dst, TEXTINFO_V4* ti, OleErrCallback cb)
{
    return guarded([&] { return getText(src, dst, ti, cb); });
}

int VYR_GetPageText_V4(const char* src, const char* dst, TEXTINFO_V4* ti, int* page,
                       OleErrCallback cb)
{
    return guarded([&] { return getPageText(src, dst, ti, page, cb); });
}

int VYR_GetProperty_V4(const char* src, TEXTINFO_V4* ti, VYR_PROPERTY* prop)
{
    return getProperty(src, ti, prop, nullptr, false);
}

int VYR_GetPwdText_V4(const char* src, const char* dst, TEXTINFO_V4* ti, const char* password,
                      OleErrCallback cb)
{
    return guarded([&] { return getPwdText(src, dst, ti, password, cb); });
}

int VYR_GetPwdPageText_V4(const char* src, const char* dst, TEXTINFO_V4* ti, int* page,
                          const char* password, OleErrCallback cb)
{
    return guarded([&] { return getPwdPageText(src, dst, ti, page, password, cb); });
}

int VYR_GetPwdProperty_V4(const char* src, TEXTINFO_V4* ti, VYR_PROPERTY* prop,
                          const char* password)
{
    return getProperty(src, ti, prop, password, true);
}

int VYR_GetTextStream_V4(const char* src, VYR_OSTREAM* os, TEXTINFO_V4* ti, OleErrCallback cb)
{
    return guarded([&] { return getTextStream(src, os, ti, cb); });
}

int VYR_GetPageTextStream_V4(const char* src, VYR_OSTREAM* os, TEXTINFO_V4* ti, int* page,
                             OleErrCallback cb)
{
    return guarded([&] { return getPageTextStream(src, os, ti, page, cb); });
}

int VYR_GetFileInfo_V5(const char* path, VYR_FILEINFO* info, TEXTINFO_V5*)
{
    return guarded([&] { return fileInfo(path, info, nullptr); });
}

int VYR_GetFileDtctInfo(const char* path, VYR_FILEINFO* info, VYR_DTCTINFO* detail)
{
    return guarded([&] { return fileInfo(path, info, detail); });
}

const char* VYR_GetLoadFailure(void)
{
    return lastLoadFailure();
}

int VYR_GetText_V5(const char* src, const char* dst, TEXTINFO_V5* ti, OleErrCallback cb)
{
    return guarded([&] { return getText(src, dst, ti, cb); });
}

int VYR_GetPageText_V5(const char* src, const char* dst, TEXTINFO_V5* ti, int* page,
                       OleErrCallback cb)
{
    return guarded([&] { return getPageText(src, dst, ti, page, cb); });
}

int VYR_GetProperty_V5(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop)
{
    return getProperty(src, ti, prop, nullptr, false);
}

int VYR_GetPwdText_V5(const char* src, const char* dst, TEXTINFO_V5* ti, const char* password,
                      OleErrCallback cb)
{
    return guarded([&] { return getPwdText(src, dst, ti, password, cb); });
}

int VYR_GetPwdPageText_V5(const char* src, const char* dst, TEXTINFO_V5* ti, int* page,
                          const char* password, OleErrCallback cb)
{
    return guarded([&] { return getPwdPageText(src, dst, ti, page, password, cb); });
}

int VYR_GetPwdProperty_V5(const char* src, TEXTINFO_V5* ti, VYR_PROPERTY* prop,
                          const char* password)
{
    return getProperty(src, ti, prop, password, true);
}

int VYR_GetTextStream_V5(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti, OleErrCallback cb)
{
    return guarded([&] { return getTextStream(src, os, ti, cb); });
}

int VYR_GetPageTextStream_V5(const char* src, VYR_OSTREAM* os, TEXTINFO_V5* ti, int* page,
                             OleErrCallback cb)
{
    return guarded([&] { return getPageTextStream(src, os, ti, page, cb); });
}

int VYR_GetOleTextWithErrCallback(tag_VYR_STORAGE* storage, FILE* out, TEXTINFO_V5* ti, FEN* parent,
                                  OleErrCallback cb)
{
    return guardedChild([&] { return oleText(storage, out, ti, parent, cb); });
}

int VYR_GetOleTextStreamWithErrCallback(tag_VYR_STORAGE* storage, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                        FEN* parent, OleErrCallback cb)
{
    return guardedChild([&] { return oleTextStream(storage, os, ti, parent, cb); });
}

int VYR_GetInsertFileTextWithErrCallback(const char* path, FILE* out, TEXTINFO_V5* ti, FEN* parent,
                                         OleErrCallback cb)
{
    return guardedChild([&] { return insertFileText(path, out, ti, parent, cb); });
}

int VYR_GetInsertFileTextStreamWithErrCallback(const char* path, VYR_OSTREAM* os, TEXTINFO_V5* ti,
                                               FEN* parent, OleErrCallback cb)
{
    return guardedChild([&] { return insertFileTextStream(path, os, ti, parent, cb); });
}

int VYR_GetOleTextFromFileToFileWithErrCallback(const char* src, const char* dst, TEXTINFO_V5* ti,
                                                FEN* parent, OleErrCallback cb)
{
    return guardedChild([&] { return oleTextFromFileToFile(src, dst, ti, parent, cb); });
}

int VYR_ChargeEmbeddedDocument(const char* path, FEN* parent, uint32_t option)
{
    return guardedChild([&] { return chargeEmbeddedDocument(path, parent, option); });
}

int VYR_ChargeEmbeddedBytes(int64_t bytes, FEN* parent, uint32_t option)
{
    return guardedChild([&] { return chargeEmbeddedBytes(bytes, parent, option); });
}

} // extern "C"
